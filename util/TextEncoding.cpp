// Text conversions and encoding detection; see TextEncoding.h.
#include "TextEncoding.h"

#include <algorithm>
#include <cstring>

namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 marks the five bytes the code page leaves undefined, which
// travel as the C1 control of the same value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

char16_t DecodeWindows1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F && kHighControls[byte - 0x80] != 0) return kHighControls[byte - 0x80];
    return static_cast<char16_t>(byte);
}

// The Windows-1252 byte of a code point, or the unmappable character.
char EncodeWindows1252(uint32 cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i) {
        const char16_t mapped = kHighControls[i];
        // A defined slot matches only its table value, an undefined one only the C1 control of its
        // own number. So U+0081 goes back to 0x81, while U+0080 matches no slot (slot 0 is U+20AC)
        // and ends as '?'.
        if (mapped != 0 ? mapped == cp : cp == static_cast<uint32>(0x80 + i)) return static_cast<char>(0x80 + i);
    }
    return kUnmappableChar;
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// One row of the accent repair: base letter + combining mark -> precomposed letter.
struct AccentRow {
    // The base is one byte in UTF-8, the mark and the composed letter two each, so a match turns
    // three bytes into two. PrecomposeUTF8Accents counts on these widths.
    char base;
    char16_t mark;
    char16_t composed;
};

// The canonical compositions, in the order they are tried.
constexpr AccentRow kAccentRows[] = {
    // grave U+0300
    {'A', 0x0300, 0x00C0}, {'E', 0x0300, 0x00C8}, {'I', 0x0300, 0x00CC}, {'O', 0x0300, 0x00D2}, {'U', 0x0300, 0x00D9},
    {'a', 0x0300, 0x00E0}, {'e', 0x0300, 0x00E8}, {'i', 0x0300, 0x00EC}, {'o', 0x0300, 0x00F2}, {'u', 0x0300, 0x00F9},
    // acute U+0301
    {'A', 0x0301, 0x00C1}, {'E', 0x0301, 0x00C9}, {'I', 0x0301, 0x00CD}, {'O', 0x0301, 0x00D3}, {'U', 0x0301, 0x00DA},
    {'a', 0x0301, 0x00E1}, {'e', 0x0301, 0x00E9}, {'i', 0x0301, 0x00ED}, {'o', 0x0301, 0x00F3}, {'u', 0x0301, 0x00FA},
    // circumflex U+0302
    {'A', 0x0302, 0x00C2}, {'E', 0x0302, 0x00CA}, {'I', 0x0302, 0x00CE}, {'O', 0x0302, 0x00D4}, {'U', 0x0302, 0x00DB},
    {'a', 0x0302, 0x00E2}, {'e', 0x0302, 0x00EA}, {'i', 0x0302, 0x00EE}, {'o', 0x0302, 0x00F4}, {'u', 0x0302, 0x00FB},
    // tilde U+0303
    {'A', 0x0303, 0x00C3}, {'N', 0x0303, 0x00D1}, {'O', 0x0303, 0x00D5},
    {'a', 0x0303, 0x00E3}, {'n', 0x0303, 0x00F1}, {'o', 0x0303, 0x00F5},
    // diaeresis U+0308
    {'A', 0x0308, 0x00C4}, {'E', 0x0308, 0x00CB}, {'I', 0x0308, 0x00CF}, {'O', 0x0308, 0x00D6}, {'U', 0x0308, 0x00DC},
    {'Y', 0x0308, 0x0178},
    {'a', 0x0308, 0x00E4}, {'e', 0x0308, 0x00EB}, {'i', 0x0308, 0x00EF}, {'o', 0x0308, 0x00F6}, {'u', 0x0308, 0x00FC},
    {'y', 0x0308, 0x00FF},
    // ring above U+030A
    {'A', 0x030A, 0x00C5}, {'a', 0x030A, 0x00E5},
    // cedilla U+0327
    {'C', 0x0327, 0x00C7}, {'c', 0x0327, 0x00E7},
};
static_assert(sizeof(kAccentRows) / sizeof(kAccentRows[0]) == 52, "one row per composition");

// The two UTF-8 bytes of a code point from U+0080 to U+07FF.
void TwoByteUTF8(char16_t cp, unsigned char out[2]) {
    // No range check is made, so the caller must stay within U+0080 to U+07FF. U+00E9 gives C3 A9:
    // 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29.
    out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
}

// 200 * count compared with share * total: exact percent tests of "twice the count over the total".
bool ShareBelow(int64 count, int64 total, int32 percent) { return count * 200 < static_cast<int64>(percent) * total; }
// The even or odd offsets make up about half of the total, so twice the count over the total is
// the share of that half. With 8 NULs in 20 bytes and 70 percent, 1600 > 1400 holds. A share equal
// to the limit is neither below nor above.
bool ShareAbove(int64 count, int64 total, int32 percent) { return count * 200 > static_cast<int64>(percent) * total; }

}  // namespace

// ---- The platform 8-bit encoding -------------------------------------------------------------

std::string UTF16ToWindows1252(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            out += kUnmappableChar;  // one character outside the code page
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            out += kUnmappableChar;
        } else {
            out += EncodeWindows1252(u);
        }
    }
    return out;
}

std::u16string Windows1252ToUTF16(const std::string& bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes) out += DecodeWindows1252(static_cast<unsigned char>(c));
    return out;
}

int32 GetPlatformTextLength(const PMString& text) {
    const std::u16string& units = text.GetUTF16String();
    size_t count = 0;
    // The pair test must stay the same as in UTF16ToWindows1252, or this length no longer matches
    // the bytes made there. A letter, a surrogate pair and a letter are 4 units and count as 3.
    for (size_t i = 0; i < units.size(); ++i, ++count)
        if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) ++i;
    return static_cast<int32>(std::min<size_t>(count, INT32_MAX));
}

void PMStringGetPString(const PMString& text, unsigned char* destination, int32 size, int32 /*encoding*/) {
    if (!destination || size < 1) return;
    const std::string bytes = UTF16ToWindows1252(text.GetUTF16String());
    // One byte of the destination goes to the length, and that byte can hold no more than 255. The
    // size check above keeps size - 1 from wrapping when it is taken as unsigned. A size of 32
    // leaves room for 31 characters.
    const size_t n = std::min<size_t>({bytes.size(), static_cast<size_t>(size) - 1, 255});
    destination[0] = static_cast<unsigned char>(n);
    if (n) std::memcpy(destination + 1, bytes.data(), n);
}

void PMStringSetPString(PMString& text, const unsigned char* source, int32 /*encoding*/) {
    if (!source) {
        text.SetUTF16String(std::u16string());
        return;
    }
    text.SetUTF16String(Windows1252ToUTF16(std::string(reinterpret_cast<const char*>(source + 1), source[0])));
}

// ---- UTF-8 -----------------------------------------------------------------------------------

int16 PMStringToUTF8PStr(const PMString& text, unsigned char* destination, int32 size) {
    const std::string utf8 = text.GetUTF8String();
    // The conversion comes first because the result depends on it: with nowhere to write, a text
    // that is not empty counts as cut.
    if (!destination || size < 1) return utf8.empty() ? 0 : -1;
    const size_t room = static_cast<size_t>(std::min(size, 256)) - 1;
    // utf8[n] is the first byte left out. While it is a continuation byte the cut lies inside a
    // character, so n moves back to that character's lead byte. For 61 C3 A9 with room for 2, n
    // goes from 2 to 1 and only 61 is kept.
    size_t n = std::min(utf8.size(), room);
    // A cut text ends before the character it would split, never inside it.
    if (n < utf8.size())
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    destination[0] = static_cast<unsigned char>(n);
    if (n) std::memcpy(destination + 1, utf8.data(), n);
    return n < utf8.size() ? -1 : 0;
}

void UTF8PStrToPMString(PMString& text, const unsigned char* source) {
    text.SetUTF8String(source ? std::string(reinterpret_cast<const char*>(source + 1), source[0]) : std::string());
}

void PMStringToUTF8CStr(const PMString& text, char* destination, int32 size) {
    if (!destination || size < 1) return;
    const std::string utf8 = text.GetUTF8String();
    const size_t n = std::min(utf8.size(), static_cast<size_t>(size) - 1);
    std::memcpy(destination, utf8.data(), n);
    // n is at most size - 1, so at least one NUL is written, and that one ends the string.
    std::memset(destination + n, 0, static_cast<size_t>(size) - n);
}

int32 GetUTF8Length(const PMString& text) {
    return static_cast<int32>(std::min<size_t>(text.GetUTF8String().size(), INT32_MAX));
}

void UTF8CStrToPMString(const char* source, PMString& text) { text.SetUTF8String(source ? std::string(source) : std::string()); }

void StdStringUTF8ToPMString(const std::string& source, PMString& text) { text.SetUTF8String(source); }

std::u16string UTF8ToWide(const std::string& utf8) { return ConvertUTF8ToUTF16(utf8); }

std::string WideToUTF8(const std::u16string& wide) { return ConvertUTF16ToUTF8(wide); }

void PrecomposeUTF8Accents(unsigned char* buffer) {
    if (!buffer) return;
    const size_t length = buffer[0];
    const unsigned char* text = buffer + 1;
    std::string composed;
    composed.reserve(length);
    size_t i = 0;
    while (i < length) {
        const AccentRow* match = nullptr;
        if (i + 2 < length) {
            for (const AccentRow& row : kAccentRows) {
                unsigned char mark[2];
                TwoByteUTF8(row.mark, mark);
                // 65 CC 81 (e and U+0301) matches an acute row and becomes C3 A9. The base is
                // ASCII, so in valid UTF-8 a match cannot begin inside a multi-byte character.
                if (text[i] == static_cast<unsigned char>(row.base) && text[i + 1] == mark[0] && text[i + 2] == mark[1]) {
                    match = &row;
                    break;
                }
            }
        }
        if (match) {
            unsigned char letter[2];
            TwoByteUTF8(match->composed, letter);
            composed += static_cast<char>(letter[0]);
            composed += static_cast<char>(letter[1]);
            // The composed letter is not tried again as a base, so a second mark after it is
            // copied as it is and ends as '?'.
            i += 3;
        } else {
            composed += static_cast<char>(text[i]);
            ++i;
        }
    }
    PMString result;
    result.SetUTF8String(composed);
    // The pointer text looks into buffer, so the result is built apart and written only when all
    // reading is done. C3 A9 ends here as the single byte E9.
    PMStringGetPString(result, buffer, 256, kPStrSystemEncoding);
}

// ---- Encoding detection ----------------------------------------------------------------------

void InitTextEncodingOptions(TextEncodingOptions* options) {
    if (!options) return;
    // These values must stay equal to the member initialisers of TextEncodingOptions, which
    // DetectTextEncoding uses when it is given no options.
    options->nulSuggestsBinary = 1;
    options->expectedNulShare = 70;
    options->unexpectedNulShare = 10;
}

// The tests run in a fixed order and the first that fits decides: byte-order mark, UTF-8 form,
// UTF-16 line breaks, share of NULs. What none of them claims is 8-bit text or binary.
int32 DetectTextEncoding(const TextEncodingOptions* options, const void* bytes, int32 count) {
    TextEncodingOptions defaults;
    const TextEncodingOptions& opt = options ? *options : defaults;
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    const int64 n = (b && count > 0) ? count : 0;

    // Byte-order marks.
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return kTextEncodingUTF16LEBOM;
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return kTextEncodingUTF16BEBOM;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return kTextEncodingUTF8BOM;
    if (n == 0) return kTextEncodingASCII;

    // UTF-8: lead bytes with their continuation bytes; a sequence cut off by the end is accepted.
    bool isUTF8 = true;
    bool onlyASCII = true;
    for (int64 i = 0; i < n && isUTF8;) {
        const unsigned char c = b[i++];
        if (c == 0) {
            // Clearing the flag also ends the outer loop, and the bytes go on to the UTF-16 tests.
            // With the option off a NUL passes as an ASCII character.
            if (opt.nulSuggestsBinary) isUTF8 = false;
            continue;
        }
        if (c <= 0x7F) continue;
        int need = 0;
        if (c >= 0xC2 && c <= 0xDF)
            need = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            need = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            need = 3;
        else {
            // Left for this branch are 80 to BF without a lead byte, C0 and C1, which could only
            // start overlong forms, and F5 to FF, which lie beyond U+10FFFF.
            isUTF8 = false;
            break;
        }
        for (int k = 0; k < need && i < n; ++k, ++i) {
            if (b[i] < 0x80 || b[i] > 0xBF) {
                // The break below leaves only the inner loop; the cleared flag ends the outer one.
                // Windows-1252 text such as 63 61 66 E9 73 stops here, since E9 asks for two
                // continuation bytes and 73 is none.
                isUTF8 = false;
                break;
            }
            onlyASCII = false;
        }
    }
    if (isUTF8) return onlyASCII ? kTextEncodingASCII : kTextEncodingUTF8;

    // UTF-16 line breaks: CR or LF with a zero byte after it (little-endian) or before it
    // (big-endian). Both kinds at once decide nothing.
    if (n >= 2) {
        bool little = false, big = false;
        // The step of 2 keeps to whole UTF-16 units. In little-endian 61 00 0A 00 the middle bytes
        // 00 0A would look like a big-endian line feed if pairs were also read at odd offsets.
        for (int64 i = 0; i + 1 < n && !(little && big); i += 2) {
            const unsigned char first = b[i], second = b[i + 1];
            if ((first == 0x0A || first == 0x0D) && second == 0) little = true;
            if (first == 0 && (second == 0x0A || second == 0x0D)) big = true;
        }
        if (!(little && big)) {
            if (little) return kTextEncodingUTF16LE;
            if (big) return kTextEncodingUTF16BE;
        }
    }

    // NUL distribution over the even and odd offsets.
    int64 evenNuls = 0, oddNuls = 0;
    for (int64 i = 0; i < n; ++i)
        if (b[i] == 0) ++((i & 1) ? oddNuls : evenNuls);
    // Characters below U+0100 have a zero high byte, which lies at the odd offsets in
    // little-endian text (41 00) and at the even ones in big-endian text (00 41). Both shares must
    // agree, so with the initial limits NULs spread evenly over the two halves do not pass as
    // UTF-16.
    if (ShareBelow(evenNuls, n, opt.unexpectedNulShare) && ShareAbove(oddNuls, n, opt.expectedNulShare))
        return kTextEncodingUTF16LE;
    if (ShareBelow(oddNuls, n, opt.unexpectedNulShare) && ShareAbove(evenNuls, n, opt.expectedNulShare))
        return kTextEncodingUTF16BE;

    // Without NULs the bytes got this far only by failing the UTF-8 form, so they count as 8-bit
    // text.
    if (evenNuls + oddNuls == 0) return kTextEncodingEightBit;
    return opt.nulSuggestsBinary ? kTextEncodingBinary : kTextEncodingEightBit;
}
