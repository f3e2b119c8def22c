#include "PdfPlaceOptions.h"

#include "EngineState.h"
#include "ItemDataBlocks.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "TagBlocks.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kOptionsVersion = "2";
constexpr int32 kOldFormLength = 4;

// A small reader of the one JSON object the record holds: objects, strings, integers, true, false
// and null. Every read is bounded by the text; nesting deeper than kMaxDepth is refused.
class OptionsReader {
public:
    explicit OptionsReader(const std::string& text) : fText(text) {}

    struct Found {
        bool versionTwo = false;
        bool hasPage = false, hasCrop = false, hasTransparent = false;
        int64 page = 0, crop = 0;
        bool transparent = false;
    };

    bool Read(Found* found) {
        if (!Object(0, found, false)) return false;
        Space();
        return fAt == fText.size();
    }

private:
    static constexpr int kMaxDepth = 16;

    void Space() {
        while (fAt < fText.size() && std::isspace(static_cast<unsigned char>(fText[fAt]))) ++fAt;
    }
    bool Take(char c) {
        Space();
        if (fAt >= fText.size() || fText[fAt] != c) return false;
        ++fAt;
        return true;
    }
    bool String(std::string* out) {
        if (!Take('"')) return false;
        out->clear();
        while (fAt < fText.size() && fText[fAt] != '"') {
            if (fText[fAt] == '\\') {
                if (++fAt >= fText.size()) return false;
            }
            out->push_back(fText[fAt++]);
        }
        return Take('"');
    }
    bool Word(const char* word) {
        const size_t n = std::strlen(word);
        if (fText.compare(fAt, n, word) != 0) return false;
        fAt += n;
        return true;
    }
    // A value; `kind` says what it was: 's' string, 'i' integer, 't' true, 'f' false, 'n' null,
    // 'o' object.
    bool Value(int depth, char* kind, std::string* text, int64* number, Found* found, bool options) {
        Space();
        if (fAt >= fText.size()) return false;
        const char c = fText[fAt];
        if (c == '"') {
            *kind = 's';
            return String(text);
        }
        if (c == '{') {
            *kind = 'o';
            return Object(depth + 1, found, options);
        }
        if (Word("true")) return *kind = 't', true;
        if (Word("false")) return *kind = 'f', true;
        if (Word("null")) return *kind = 'n', true;
        // An integer within int64; a fraction or exponent is a number but no integer.
        const size_t start = fAt;
        if (fText[fAt] == '-') ++fAt;
        size_t digits = 0;
        while (fAt < fText.size() && std::isdigit(static_cast<unsigned char>(fText[fAt]))) ++fAt, ++digits;
        if (digits == 0 || digits > 18) return false;
        *kind = 'i';
        *number = std::stoll(fText.substr(start, fAt - start));
        if (fAt < fText.size() && (fText[fAt] == '.' || fText[fAt] == 'e' || fText[fAt] == 'E')) {
            *kind = 'd';
            if (fText[fAt] == '.') ++fAt;
            while (fAt < fText.size() && (std::isdigit(static_cast<unsigned char>(fText[fAt])) ||
                                          std::strchr("eE+-", fText[fAt]))) ++fAt;
        }
        return true;
    }
    // An object; inside "pdfImportOptions" (`options`) its members are noted.
    bool Object(int depth, Found* found, bool options) {
        if (depth > kMaxDepth || !Take('{')) return false;
        if (Take('}')) return true;
        do {
            std::string name, text;
            if (!String(&name) || !Take(':')) return false;
            char kind = 0;
            int64 number = 0;
            const bool inner = depth == 0 && name == "pdfImportOptions";
            if (!Value(depth, &kind, &text, &number, found, inner)) return false;
            if (!options) continue;
            if (name == "version") found->versionTwo = kind == 's' && text == kOptionsVersion;
            if (name == "pageNumber" && kind == 'i') found->hasPage = true, found->page = number;
            if (name == "cropTo" && kind == 'i') found->hasCrop = true, found->crop = number;
            if (name == "transparentBackground") found->hasTransparent = true, found->transparent = kind == 't';
        } while (Take(','));
        return Take('}');
    }

    const std::string& fText;
    size_t fAt = 0;
};

bool FitsInt32(int64 v) { return v >= INT32_MIN && v <= INT32_MAX; }

void ParseBytes(const void* bytes, int32 length, int32* page, int32* crop, int16* transparent) {
    ParsePdfPlaceOptions(PMString(std::string(static_cast<const char*>(bytes), static_cast<size_t>(length))), page,
                         crop, transparent);
}

}  // namespace

void FormatPdfPlaceOptions(int32 pageNumber, int32 crop, int16 transparent, PMString& text) {
    char json[160];
    std::snprintf(json, sizeof json,
                  "{\"pdfImportOptions\":{\"version\":\"2\",\"pageNumber\":%d,\"cropTo\":%d,\"transparentBackground\":%s}}",
                  static_cast<int>(pageNumber), static_cast<int>(crop), transparent ? "true" : "false");
    text = PMString(json);
}

void ParsePdfPlaceOptions(const PMString& text, int32* pageNumber, int32* crop, int16* transparent) {
    const std::string utf8 = text.GetUTF8String();
    OptionsReader::Found found;
    if (!OptionsReader(utf8).Read(&found) || !found.versionTwo) return;
    if (found.hasPage && FitsInt32(found.page) && pageNumber) *pageNumber = static_cast<int32>(found.page);
    if (found.hasCrop && FitsInt32(found.crop) && crop) *crop = static_cast<int32>(found.crop);
    if (found.hasTransparent && transparent) *transparent = found.transparent ? 1 : 0;
}

int32 GetPdfPlaceOptionsOfFrame(const UIDRef& item, int32* pageNumber, int32* crop, uint16* transparent,
                                int16* newForm) {
    int32 page = 1;
    int32 cropTo = static_cast<int32>(MainPrefs.Get(kPrefPdfCropKind));
    int16 background = static_cast<int16>(MainPrefs.Get(kPrefPdfTransparentBackground));
    int16 json = 0;
    int32 result = kPdfPlaceOptionsMissing;
    const int16 mode = gEngineState.ProductMode;
    void* block = nullptr;
    int32 length = 0;
    if (item.IsValid() && GetItemDataBlock(item, kItemDataPageItem, kPDFPlaceOptionsTagKey, &block, &length, mode)) {
        if (block && length > 0) {
            ParseBytes(block, length, &page, &cropTo, &background);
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
            page = static_cast<int32>(uint32(b[0]) | uint32(b[1]) << 8 | uint32(b[2]) << 16 | uint32(b[3]) << 24);
        } else if (length > kOldFormLength) {
            ParseBytes(block, length, &page, &cropTo, &background);
            json = 1;
        }
        result = kPdfPlaceOptionsRead;
    }
    if (block) FreeMemoryBlock(block);
    if (pageNumber) *pageNumber = page;
    if (crop) *crop = cropTo;
    if (transparent) *transparent = static_cast<uint16>(background);
    if (newForm) *newForm = json;
    return result;
}
