/*
 * Turns the page, crop and background settings of a placed PDF into a small JSON text and back,
 * and looks them up in the data stored with a page item. Parsing reads the whole text first and
 * passes values on only if it is well formed and marked as version 2. The lookup starts from
 * defaults, lets the current record or, failing that, the older one replace them, and hands out
 * the result together with a status. A number that is absent, not an integer or out of range
 * leaves the earlier value standing.
 */
#include "PdfPlaceOptions.h"

#include "CommandSequences.h"
#include "EngineState.h"
#include "ItemDataBlocks.h"
#include "LayoutUtils.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "TagBlocks.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Compared as text, so a JSON number 2 does not match. FormatPdfPlaceOptions spells the same
// version out in its template; the two must change together, or texts written here would no longer
// be read.
constexpr const char* kOptionsVersion = "2";
// An old record of exactly this many bytes is a bare page number, not text.
constexpr int32 kOldFormLength = 4;

// A small reader of the one JSON object the record holds, whole JSON: objects, arrays, strings
// with their escapes, numbers, true, false and null. Every read is bounded by the text; nesting
// deeper than kPdfPlaceOptionsMaxDepth is refused. Only the members of "pdfImportOptions" are
// noted; everything else is read to be passed over.
class OptionsReader {
public:
    // Keeps a reference, not a copy: the string must outlive the reader.
    explicit OptionsReader(const std::string& text) : fText(text) {}

    // The `has` flags tell a member that was absent from one that was given as 0 or false.
    struct Found {
        bool versionTwo = false;
        bool hasPage = false, hasCrop = false, hasTransparent = false;
        int64 page = 0, crop = 0;
        bool transparent = false;
    };

    // The object must be the whole text; only white space may follow it. Members are noted while
    // reading, so after false `found` may be partly filled and must not be used.
    bool Read(Found* found) {
        if (!Object(1, found, false)) return false;
        Space();
        return fAt == fText.size();
    }

private:
    // Integers and reals are kept apart so that 1.5, or even 1.0, is never taken for a page
    // number.
    enum class Kind { kString, kInteger, kReal, kTrue, kFalse, kNull, kObject, kArray };
    // An integer of more digits than this stands for one out of every range the record uses.
    static constexpr size_t kMaxIntegerDigits = 18;

    bool AtEnd() const { return fAt >= fText.size(); }
    void Space() {
        while (!AtEnd() && (fText[fAt] == ' ' || fText[fAt] == '\t' || fText[fAt] == '\n' || fText[fAt] == '\r')) ++fAt;
    }
    // White space is skipped even when the character does not match. That does no harm, because
    // between tokens it has no meaning.
    bool Take(char c) {
        Space();
        if (AtEnd() || fText[fAt] != c) return false;
        ++fAt;
        return true;
    }
    // Four hex digits of a \u escape.
    bool Hex4(uint32* unit) {
        // fAt never passes the end of the text, so the unsigned subtraction cannot wrap.
        if (fText.size() - fAt < 4) return false;
        *unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = fText[fAt++];
            const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                              : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                          : -1;
            // Leaves fAt in the middle of the digits; the caller either gives up or sets it back.
            if (digit < 0) return false;
            *unit = *unit * 16 + static_cast<uint32>(digit);
        }
        return true;
    }
    // Expects a real code point: Escape replaces lone surrogate halves before calling.
    static void PutUTF8(uint32 cp, std::string* out) {
        if (cp < 0x80) {
            out->push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // Two bytes: U+00E9 becomes C3 A9.
            out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three bytes: U+20AC becomes E2 82 AC, four bits in the first byte and six in each of
            // the others.
            out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    // The text after a backslash; false for an escape JSON has not.
    bool Escape(std::string* out) {
        if (AtEnd()) return false;
        const char c = fText[fAt++];
        switch (c) {
            case '"': case '\\': case '/': out->push_back(c); return true;
            case 'b': out->push_back('\b'); return true;
            case 'f': out->push_back('\f'); return true;
            case 'n': out->push_back('\n'); return true;
            case 'r': out->push_back('\r'); return true;
            case 't': out->push_back('\t'); return true;
            case 'u': break;
            default: return false;
        }
        uint32 unit = 0;
        if (!Hex4(&unit)) return false;
        // A surrogate pair is one character; a half alone stands for the replacement character.
        if (unit >= 0xD800 && unit < 0xDC00 && fText.compare(fAt, 2, "\\u") == 0) {
            // Remembered because the second escape may turn out not to be the low half.
            const size_t back = fAt;
            uint32 low = 0;
            fAt += 2;
            if (Hex4(&low) && low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits: D83D and DE00 give 10000 + F400 + 200, which is
                // U+1F600 (all hexadecimal).
                PutUTF8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
                return true;
            }
            fAt = back;
        }
        PutUTF8(unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit, out);
        return true;
    }
    bool String(std::string* out) {
        if (!Take('"')) return false;
        out->clear();
        while (!AtEnd() && fText[fAt] != '"') {
            if (fText[fAt] != '\\') {
                // Bytes outside escapes are copied as they are. In UTF-8 no byte of a multibyte
                // character equals a quote or a backslash, so such characters pass through whole.
                out->push_back(fText[fAt++]);
                continue;
            }
            ++fAt;
            if (!Escape(out)) return false;
        }
        // The text ended before the closing quote.
        if (AtEnd()) return false;
        ++fAt;
        return true;
    }
    bool Word(const char* word) {
        const size_t n = std::strlen(word);
        // Near the end of the text the compared piece is shorter and simply differs. What follows
        // the word is not looked at here: in "truex" the x fails as soon as a comma or a closing
        // bracket is expected.
        if (fText.compare(fAt, n, word) != 0) return false;
        fAt += n;
        return true;
    }
    size_t Digits() {
        const size_t start = fAt;
        while (!AtEnd() && std::isdigit(static_cast<unsigned char>(fText[fAt]))) ++fAt;
        return fAt - start;
    }
    // A number: an integer (its value, or one out of every int32 range when it has too many
    // digits), or a real (a fraction or an exponent) that is no integer.
    bool Number(Kind* kind, int64* number) {
        const size_t start = fAt;
        const bool negative = fText[fAt] == '-';
        if (negative) ++fAt;
        // The sign is not counted. Up to 18 digits fit an int64, so the conversion below cannot
        // overflow and throw; longer numbers become the int64 extremes, which FitsInt32 later
        // turns away.
        const size_t digits = Digits();
        // Also the end for any character that starts no JSON value, since Value tries a number
        // last.
        if (digits == 0) return false;
        *kind = Kind::kInteger;
        *number = digits > kMaxIntegerDigits ? (negative ? INT64_MIN : INT64_MAX)
                                             : std::stoll(fText.substr(start, fAt - start));
        if (!AtEnd() && fText[fAt] == '.') {
            ++fAt;
            if (Digits() == 0) return false;
            *kind = Kind::kReal;
        }
        // An exponent makes the number a real even when its value is whole, so 1e2 is not accepted
        // as page 100.
        if (!AtEnd() && (fText[fAt] == 'e' || fText[fAt] == 'E')) {
            ++fAt;
            if (!AtEnd() && (fText[fAt] == '+' || fText[fAt] == '-')) ++fAt;
            if (Digits() == 0) return false;
            *kind = Kind::kReal;
        }
        return true;
    }
    // A value at nesting `depth` (the level an object or array there would be).
    bool Value(int32 depth, Kind* kind, std::string* text, int64* number, Found* found, bool options) {
        Space();
        if (AtEnd()) return false;
        const char c = fText[fAt];
        if (c == '"') {
            *kind = Kind::kString;
            return String(text);
        }
        if (c == '{') {
            *kind = Kind::kObject;
            // `options` reaches only an object that is the member's direct value.
            return Object(depth, found, options);
        }
        if (c == '[') {
            *kind = Kind::kArray;
            // Arrays take no `options`, so objects inside an array are checked for form but never
            // noted.
            return Array(depth, found);
        }
        if (Word("true")) return *kind = Kind::kTrue, true;
        if (Word("false")) return *kind = Kind::kFalse, true;
        if (Word("null")) return *kind = Kind::kNull, true;
        return Number(kind, number);
    }
    bool Array(int32 depth, Found* found) {
        // Tested before going deeper, which bounds the recursion, and so the stack, however many
        // brackets the text opens.
        if (depth > kPdfPlaceOptionsMaxDepth || !Take('[')) return false;
        // The empty array is settled here because the loop demands a value each time; for the same
        // reason a comma before the closing bracket is refused.
        if (Take(']')) return true;
        do {
            Kind kind = Kind::kNull;
            std::string text;
            int64 number = 0;
            if (!Value(depth + 1, &kind, &text, &number, found, false)) return false;
        } while (Take(','));
        return Take(']');
    }
    // An object; inside "pdfImportOptions" (`options`) its members are noted.
    bool Object(int32 depth, Found* found, bool options) {
        if (depth > kPdfPlaceOptionsMaxDepth || !Take('{')) return false;
        if (Take('}')) return true;
        do {
            std::string name, text;
            if (!String(&name) || !Take(':')) return false;
            Kind kind = Kind::kNull;
            int64 number = 0;
            // Only a member of the outermost object qualifies; the same name deeper down is read
            // and passed over.
            const bool inner = depth == 1 && name == "pdfImportOptions";
            if (!Value(depth + 1, &kind, &text, &number, found, inner)) return false;
            // Comes after the value has been read, so members nobody asks for must still be well
            // formed.
            if (!options) continue;
            // Assigned at each occurrence, so the last "version" decides: "2" followed by "3"
            // counts as not version 2.
            if (name == "version") found->versionTwo = kind == Kind::kString && text == kOptionsVersion;
            if (name == "pageNumber" && kind == Kind::kInteger) found->hasPage = true, found->page = number;
            if (name == "cropTo" && kind == Kind::kInteger) found->hasCrop = true, found->crop = number;
            // Unlike the two numbers, a value of any kind counts as given, and everything but true
            // means false; null therefore turns the background off instead of keeping the default.
            if (name == "transparentBackground") found->hasTransparent = true, found->transparent = kind == Kind::kTrue;
        } while (Take(','));
        return Take('}');
    }

    const std::string& fText;
    size_t fAt = 0;
};

// Keeps the cast to int32 from changing a value: 4294967297 would otherwise arrive as page 1.
bool FitsInt32(int64 v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The length is passed along because the block need not end in a zero byte. It must be positive,
// which both callers check; a negative one would become a huge size_t.
void ParseBytes(const void* bytes, int32 length, int32* page, int32* crop, int16* transparent) {
    ParsePdfPlaceOptions(PMString(std::string(static_cast<const char*>(bytes), static_cast<size_t>(length))), page,
                         crop, transparent);
}

}  // namespace

void FormatPdfPlaceOptions(int32 pageNumber, int32 crop, int16 transparent, PMString& text) {
    // The longest text has two numbers of 11 characters and "false": 112 characters and the
    // terminator, which fits.
    char json[160];
    std::snprintf(json, sizeof json,
                  "{\"pdfImportOptions\":{\"version\":\"2\",\"pageNumber\":%d,\"cropTo\":%d,\"transparentBackground\":%s}}",
                  static_cast<int>(pageNumber), static_cast<int>(crop), transparent ? "true" : "false");
    text = PMString(json);
}

void ParsePdfPlaceOptions(const PMString& text, int32* pageNumber, int32* crop, int16* transparent) {
    // A named copy, since the reader only refers to the string.
    const std::string utf8 = text.GetUTF8String();
    OptionsReader::Found found;
    // Nothing has been written yet, so a malformed text or another version leaves all outputs as
    // the caller set them.
    if (!OptionsReader(utf8).Read(&found) || !found.versionTwo) return;
    // Each value stands alone: a page out of range is dropped while the crop and the background
    // still apply.
    if (found.hasPage && FitsInt32(found.page) && pageNumber) *pageNumber = static_cast<int32>(found.page);
    if (found.hasCrop && FitsInt32(found.crop) && crop) *crop = static_cast<int32>(found.crop);
    if (found.hasTransparent && transparent) *transparent = found.transparent ? 1 : 0;
}

int32 GetPdfPlaceOptionsOfFrame(const UIDRef& item, int32* pageNumber, int32* crop, uint16* transparent,
                                int16* newForm) {
    // These defaults go out unchanged when no record is found, and singly for each value a record
    // does not give.
    int32 page = 1;
    int32 cropTo = static_cast<int32>(MainPrefs.Get(kPrefPdfCropKind));
    int16 background = static_cast<int16>(MainPrefs.Get(kPrefPdfTransparentBackground));
    int16 json = 0;
    int32 result = kPdfPlaceOptionsMissing;
    const int16 mode = gEngineState.ProductMode;
    void* block = nullptr;
    int32 length = 0;
    // The current key is tried first; the old one is looked at only if this lookup fails, so an
    // old record never overrides a current one.
    if (item.IsValid() && GetItemDataBlock(item, kItemDataPageItem, kPDFPlaceOptionsTagKey, &block, &length, mode)) {
        if (block && length > 0) {
            ParseBytes(block, length, &page, &cropTo, &background);
            // Tells which form the record has, not that it could be parsed: with unreadable text
            // the defaults remain, yet the status is still kPdfPlaceOptionsRead.
            json = 1;
            result = kPdfPlaceOptionsRead;
        } else if (block) {
            result = kPdfPlaceOptionsRead;  // a record without text changes nothing
        }
    } else if (item.IsValid() &&
               GetItemDataBlock(item, kItemDataPageItem, kOldPDFPlaceOptionsTagKey, &block, &length, mode) && block &&
               length > 0) {
        if (length == kOldFormLength) {
            const uint8* b = static_cast<const uint8*>(block);
            // Lowest byte first, put together by shifts so that the host's byte order does not
            // matter: 2C 01 00 00 gives page 300. Crop and background keep their defaults.
            page = static_cast<int32>(uint32(b[0]) | uint32(b[1]) << 8 | uint32(b[2]) << 16 | uint32(b[3]) << 24);
        } else if (length > kOldFormLength) {
            // Old records longer than four bytes hold the same JSON text. Shorter ones change no
            // value but still count as read below.
            ParseBytes(block, length, &page, &cropTo, &background);
            json = 1;
        }
        result = kPdfPlaceOptionsRead;
    }
    // One release serves both lookups, as at most one of them has supplied a block that is used.
    if (block) FreeMemoryBlock(block);
    // Written whatever the status is, so a caller that must tell stored values from defaults has
    // to look at the result.
    if (pageNumber) *pageNumber = page;
    if (crop) *crop = cropTo;
    if (transparent) *transparent = static_cast<uint16>(background);
    if (newForm) *newForm = json;
    return result;
}
