// PMString and WideString, the UTF-8/UTF-16 conversions and the stream form of host strings.
#include "PMString.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

#include "IPMStream.h"
#include "WideString.h"

namespace {

// Keeps text as UTF-16 and converts at the edges: UTF-8 comes in and goes out through the two
// converters, and streams carry counted UTF-16 units. Positions and counts therefore mean UTF-16
// units, not characters, and most editing calls clamp them instead of failing. A PMString also
// carries a flag saying whether it may still be translated; Translate uses it up, and text that is
// already final clears it. The translator is one process-wide function pointer, atomic so that it
// can be set and read from different threads.
std::atomic<PMStringTranslator> gTranslator{nullptr};

constexpr char16_t kReplacementChar = 0xFFFD;

// Past U+FFFF a pair of surrogates is needed. U+1F600 less 0x10000 is 0xF600; its upper ten bits,
// 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
void AppendCodePoint(std::u16string& out, uint32 cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Expects a valid code point up to U+10FFFF and does not check; the caller replaces lone
// surrogates first. U+20AC becomes E2 82 AC.
void AppendUTF8(std::string& out, uint32 cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char16_t FoldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
    // 0xD7 is the multiplication sign and has no lower case. Letters beyond Latin-1 are not
    // folded, so they compare as they stand.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);  // Latin-1
    return c;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; }

// Clamps a position into [0, size].
size_t ClampPos(int32 pos, size_t size) {
    if (pos <= 0) return 0;
    return std::min(static_cast<size_t>(pos), size);
}

// Clamps a count starting at `pos`; negative means "to the end".
size_t ClampCount(size_t pos, int32 count, size_t size) {
    // `pos` must already be clamped to the size, or this unsigned subtraction would wrap around.
    const size_t avail = size - pos;
    if (count < 0) return avail;
    return std::min(static_cast<size_t>(count), avail);
}

// The stream form shared by PMString and WideString.
void ReadWriteUTF16(IPMStream* stream, std::u16string& text) {
    if (!stream) return;
    const bool big = stream->GetByteOrder() == IPMStream::ByteOrder::kBigEndian;
    if (stream->IsReading()) {
        // Emptied first, so a read that fails anywhere below leaves an empty string and not the
        // old text.
        text.clear();
        int32 count = 0;
        stream->XferInt32(count);
        if (stream->GetError() != kSuccess || count == 0) return;
        // Two bytes for each unit; checked before the buffer is sized from the count.
        if (!stream->ReadableCount(count, 2, "a string")) return;
        std::vector<uint8> bytes(static_cast<size_t>(count) * 2);
        stream->XferBytes(bytes.data(), bytes.size());
        if (stream->GetError() != kSuccess) return;
        text.resize(static_cast<size_t>(count));
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8 b0 = bytes[2 * i], b1 = bytes[2 * i + 1];
            // Units are put together byte by byte, so the result depends on the stream's byte
            // order and not on the machine's.
            text[i] = static_cast<char16_t>(big ? (b0 << 8) | b1 : (b1 << 8) | b0);
        }
    } else {
        // The count is stored as an int32; a longer text is refused before anything is written.
        if (text.size() > static_cast<size_t>(std::numeric_limits<int32>::max())) {
            stream->SetError(kFailure);
            return;
        }
        int32 count = static_cast<int32>(text.size());
        stream->XferInt32(count);
        std::vector<uint8> bytes(text.size() * 2);
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8 hi = static_cast<uint8>(text[i] >> 8), lo = static_cast<uint8>(text[i] & 0xFF);
            bytes[2 * i] = big ? hi : lo;
            bytes[2 * i + 1] = big ? lo : hi;
        }
        if (!bytes.empty()) stream->XferBytes(bytes.data(), bytes.size());
    }
}

}  // namespace

void SetPMStringTranslator(PMStringTranslator translator) { gTranslator.store(translator); }

PMStringTranslator GetPMStringTranslator() { return gTranslator.load(); }

// Malformed input does not stop the conversion: each bad sequence becomes U+FFFD and decoding goes
// on after it.
std::u16string ConvertUTF8ToUTF16(const std::string& in) {
    std::u16string out;
    // Enough for any input, since no UTF-8 sequence yields more UTF-16 units than it has bytes.
    out.reserve(in.size());
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        const unsigned c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            out += static_cast<char16_t>(c);
            ++i;
            continue;
        }
        // Lead byte: number of continuation bytes, and the allowed range of the first one
        // (which excludes overlong forms, surrogates and values past U+10FFFF).
        int need = 0;
        uint32 cp = 0;
        unsigned lo = 0x80, hi = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only begin overlong forms; they fall to
        // the last branch together with stray continuation bytes and anything above 0xF4.
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0;
            // ED A0 80 would decode to the surrogate U+D800. A0 is above this limit, so the
            // sequence is refused and each of its three bytes ends up as U+FFFD.
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            out += kReplacementChar;
            ++i;
            continue;
        }
        ++i;
        bool valid = true;
        for (int k = 0; k < need; ++k) {
            if (i >= n) {
                valid = false;
                break;
            }
            const unsigned b = static_cast<unsigned char>(in[i]);
            // `i` is not advanced, so the byte gets its own turn: E2 41 gives U+FFFD followed by
            // A, and the A is not lost.
            if (b < lo || b > hi) {
                valid = false;  // the offending byte starts the next sequence
                break;
            }
            // The narrowed range holds for the first continuation byte only.
            lo = 0x80;
            hi = 0xBF;
            cp = (cp << 6) | (b & 0x3F);
            ++i;
        }
        if (valid)
            AppendCodePoint(out, cp);
        else
            out += kReplacementChar;
    }
    return out;
}

std::string ConvertUTF16ToUTF8(const std::u16string& in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t u = in[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            // Reverses AppendCodePoint: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
            // U+1F600.
            AppendUTF8(out, 0x10000 + ((static_cast<uint32>(u) - 0xD800) << 10) + (in[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form.
            AppendUTF8(out, kReplacementChar);
        } else {
            AppendUTF8(out, u);
        }
    }
    return out;
}

// ---- PMString ----

PMString::PMString(const char* utf8) { SetCString(utf8); }

PMString::PMString(const std::string& utf8) : fText(ConvertUTF8ToUTF16(utf8)) {}

PMString::PMString(const char* utf8, TranslateDuringCall translate) {
    SetCString(utf8);
    if (translate == kTranslateDuringCall) Translate();
}

// Text given as UTF-16 counts as final, so Translate leaves it alone.
PMString::PMString(const std::u16string& utf16) : fText(utf16), fTranslatable(false) {}

PMString::PMString(const WideString& text) : fText(text.GetUTF16String()), fTranslatable(false) {}

// Null gives an empty string. The translatable flag is not touched, unlike in SetTranslatedString.
void PMString::SetCString(const char* utf8) {
    fText = utf8 ? ConvertUTF8ToUTF16(std::string(utf8)) : std::u16string();
}

void PMString::SetUTF8String(const std::string& utf8) { fText = ConvertUTF8ToUTF16(utf8); }

std::string PMString::GetUTF8String() const { return ConvertUTF16ToUTF8(fText); }

void PMString::Append(const char* utf8) {
    if (utf8) fText += ConvertUTF8ToUTF16(std::string(utf8));
}

void PMString::AppendNumber(int32 number) {
    // to_string yields just ASCII digits and a minus sign, so each char widens directly to one
    // unit.
    for (char c : std::to_string(number)) fText += static_cast<char16_t>(c);
}

// Accepts white space around an optional sign and decimal digits, and nothing else. Failure
// returns 0, so a caller that must tell it from a real zero has to pass `ok`.
int32 PMString::AsNumber(bool* ok) const {
    if (ok) *ok = false;
    size_t i = 0, end = fText.size();
    while (i < end && IsSpace(fText[i])) ++i;
    while (end > i && IsSpace(fText[end - 1])) --end;
    bool negative = false;
    if (i < end && (fText[i] == u'+' || fText[i] == u'-')) negative = fText[i++] == u'-';
    // Nothing is left after the spaces and the sign: the text was blank or a lone sign.
    if (i == end) return 0;
    // Widened before negating, because 2147483648 does not fit an int32. This way "-2147483648" is
    // accepted and "2147483648" is not.
    const int64 limit = negative ? -static_cast<int64>(std::numeric_limits<int32>::min())
                                 : std::numeric_limits<int32>::max();
    int64 value = 0;
    for (; i < end; ++i) {
        const char16_t c = fText[i];
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + (c - u'0');
        // Tested after each digit, so `value` stays far below the int64 limit however long the
        // text is.
        if (value > limit) return 0;
    }
    if (ok) *ok = true;
    return static_cast<int32>(negative ? -value : value);
}

char16_t PMString::operator[](int32 index) const {
    return index >= 0 && index < CharCount() ? fText[static_cast<size_t>(index)] : u'\0';
}

// A negative position inserts at the start and one past the end appends.
void PMString::Insert(const PMString& text, int32 position) {
    fText.insert(ClampPos(position, fText.size()), text.fText);
}

void PMString::Insert(char16_t unit, int32 position) {
    fText.insert(ClampPos(position, fText.size()), 1, unit);
}

// A negative count removes everything from the position to the end.
void PMString::Remove(int32 position, int32 count) {
    const size_t pos = ClampPos(position, fText.size());
    fText.erase(pos, ClampCount(pos, count, fText.size()));
}

PMString PMString::Substring(int32 position, int32 count) const {
    const size_t pos = ClampPos(position, fText.size());
    PMString result(fText.substr(pos, ClampCount(pos, count, fText.size())));
    // The UTF-16 constructor used above clears the flag, so the part has to take it over from the
    // whole.
    result.fTranslatable = fTranslatable;
    return result;
}

int32 PMString::IndexOf(const PMString& text, int32 start) const {
    if (start < 0) start = 0;
    // A start equal to the length is allowed, because an empty text is found there; the search for
    // a single unit below rejects it.
    if (static_cast<size_t>(start) > fText.size()) return -1;
    const size_t found = fText.find(text.fText, static_cast<size_t>(start));
    return found == std::u16string::npos ? -1 : static_cast<int32>(found);
}

int32 PMString::IndexOf(char16_t unit, int32 start) const {
    if (start < 0) start = 0;
    if (static_cast<size_t>(start) >= fText.size()) return -1;
    const size_t found = fText.find(unit, static_cast<size_t>(start));
    return found == std::u16string::npos ? -1 : static_cast<int32>(found);
}

int32 PMString::LastIndexOf(char16_t unit) const {
    const size_t found = fText.rfind(unit);
    return found == std::u16string::npos ? -1 : static_cast<int32>(found);
}

// Orders by the value of the units, not by any language's rules. When one text begins the other,
// the shorter comes first.
int32 PMString::Compare(bool caseSensitive, const PMString& other) const {
    const size_t n = std::min(fText.size(), other.fText.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t a = fText[i], b = other.fText[i];
        if (!caseSensitive) {
            a = FoldCase(a);
            b = FoldCase(b);
        }
        if (a != b) return a < b ? -1 : 1;
    }
    if (fText.size() == other.fText.size()) return 0;
    return fText.size() < other.fText.size() ? -1 : 1;
}

bool PMString::Translate() {
    if (!fTranslatable) return false;
    const PMStringTranslator translator = gTranslator.load();
    // Without a translator the flag stays set, so the string can still be translated once one is
    // installed.
    if (!translator) return false;
    // Cleared before the lookup, so a string is looked up once, even if the translator does not
    // know it.
    fTranslatable = false;
    // The translator writes to a separate string, so a failed lookup leaves the text as it was.
    std::u16string translated;
    if (!translator(fText, translated)) return false;
    fText = std::move(translated);
    return true;
}

void PMString::SetTranslatedString(const PMString& text) {
    fText = text.fText;
    fTranslatable = false;
}

void PMString::SetTranslatedString(const char* utf8) {
    SetCString(utf8);
    fTranslatable = false;
}

void PMString::ReadWrite(IPMStream* stream) {
    ReadWriteUTF16(stream, fText);
    // The stream does not carry the flag; text that was read counts as final.
    if (stream && stream->IsReading()) fTranslatable = false;
}

// ---- WideString ----

WideString::WideString(const char* utf8) : fText(utf8 ? ConvertUTF8ToUTF16(std::string(utf8)) : std::u16string()) {}

WideString::WideString(const std::string& utf8) : fText(ConvertUTF8ToUTF16(utf8)) {}

std::string WideString::GetUTF8String() const { return ConvertUTF16ToUTF8(fText); }

// Shares its stored form with PMString, so either type can read what the other wrote.
void WideString::ReadWrite(IPMStream* stream) { ReadWriteUTF16(stream, fText); }
