// Barcode links: which format a link's keyword names, and the data of the current record as that
// format's barcode text.
#include "BarcodeLinks.h"

#include "KeywordLinks.h"

#include "../../data/RecordDefinition.h"
#include "Barcodes.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "ModuleClients.h"
#include "PMString.h"
#include "PStrings.h"
#include "TextEncoding.h"

#include <cstring>
#include <string>

namespace {

// Converts the field data of a link into barcode text in place, and maps format keywords to popup
// texts and back. The conversion takes its keyword from the link's own format or else from its
// name, then picks one of three built-in formats; a keyword that matches none of them goes to the
// barcode module. Both popup mappings follow the same order, built-in items first and the module
// second. Keywords are length-prefixed strings, and built-in names are compared as translated
// text, not as keys.
constexpr const char* kBarcodeMarker = "_BARCODE_";
// Indexed by the distance of a status below kBarcodeBadLength, so the order here must follow the
// order of the status values.
constexpr const char* kBarcodeErrorKeys[3] = {"0x1DB400kTGPXErrorBarCodeBadLength",
                                              "0x1DB400kTGPXErrorBarCodeInvalidData",
                                              "0x1DB400kTGPXErrorBarCodeInternal"};

std::string Translated(const char* key) { return PMString(key, PMString::kTranslateDuringCall).GetUTF8String(); }

// The first byte is the length and the text starts after it: the bytes 3, A, B, C give "ABC". A
// null pointer gives an empty string.
std::string PStrText(const unsigned char* text) {
    return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

// UTF-8 data as single bytes (Windows-1252), as the built-in formats read it.
bool NarrowUtf8Block(void** data, int32* length) {
    // An empty block counts as success and stays as it is; false is left for a failed replacement,
    // which the caller turns into a memory error.
    if (!*data || *length <= 0) return true;
    return ReplaceMemoryBlockBytes(data, length, UTF16ToWindows1252(UTF8ToWide(MemoryBlockBytes(data, length))));
}

PMString Utf8String(const std::string& text) {
    PMString string;
    string.SetUTF8String(text);
    return string;
}

// The name a message shows for the format of the keyword.
PMString FormatDisplayName(const std::string& keyword, const unsigned char* keywordPStr) {
    // The first item is compared with its own popup text, while the next two are compared with
    // their keyword and shown under their popup text.
    if (keyword == Translated(kBarcodePopupItemKeys[0])) return Utf8String(Translated(kBarcodePopupItemKeys[0]));
    if (keyword == Translated(kBarcodeUSPSIMKeywordKey)) return Utf8String(Translated(kBarcodePopupItemKeys[1]));
    if (keyword == Translated(kBarcodeFontPostnetKeywordKey)) return Utf8String(Translated(kBarcodePopupItemKeys[2]));
    PMString name;
    (void)BarcodeGetFormatName(keywordPStr, &name);  // an unknown format shows without a name
    return name;
}

// The bad-length, invalid-data and internal statuses are reported with the link's name, the
// format's name and the detail.
void ReportBarcodeError(int16 result, const ExtractionRecord* extraction, const std::string& keyword,
                        const unsigned char* keywordPStr, const PMString& detail) {
    // This filter also keeps the subtraction below inside the three-entry key array.
    if (result != kBarcodeBadLength && result != kBarcodeInvalidData && result != kBarcodeInternalError) return;
    PMString message(kBarcodeErrorKeys[kBarcodeBadLength - result], PMString::kTranslateDuringCall);
    PMString name;
    PStrToPMString(name, extraction->name, 0);
    const PMString format = FormatDisplayName(keyword, keywordPStr);
    ReplaceCaretArgs(message, &name, &format, &detail);
    ReportErrorString(message);
}

}  // namespace

// The early returns leave applied and isBarcode unwritten, so a caller that reads them must set
// them beforehand.
int16 ApplyBarcodeKeyword(const ExtractionRecord* extraction, void** data, int32* length, int16* applied,
                          int16 fetchStatus, int16 report, int16 utf8, int16* isBarcode, int16 status) {
    if (status != 0) return status;
    if (!extraction || !data || !length) return 0;

    // A format set on the link wins over its name; without one, the name is the keyword, there is
    // no check digit and the size factor is 2.
    const bool ownFormat = extraction->dataFormat[0] != 0;
    const unsigned char* keywordPStr = ownFormat ? extraction->dataFormat : extraction->name;
    const std::string keyword = PStrText(keywordPStr);
    const int16 checkDigit = ownFormat ? extraction->dataFormatFlag : 0;
    const double sizeFactor = ownFormat ? BarcodeSizeFactor(extraction->dataFormatNumber) : 2;

    // The marker may stand anywhere, but the keyword must begin with an underscore: "_X_BARCODE_"
    // passes, "X_BARCODE_" does not.
    if (keyword.empty() || keyword[0] != '_' || keyword.find(kBarcodeMarker) == std::string::npos) return 0;
    if (fetchStatus != 0) return 0;

    int16 result = 0;
    const bool postnet = KeywordMatches(keyword, kBarcodePostnetKeywordKey);
    const bool intelligentMail = !postnet && KeywordMatches(keyword, kBarcodeUSPSIMKeywordKey);
    const bool fontPostnet = !postnet && !intelligentMail && KeywordMatches(keyword, kBarcodeFontPostnetKeywordKey);
    if (postnet || intelligentMail || fontPostnet) {
        if (isBarcode) *isBarcode = 1;
        // Narrowing comes before trimming and rendering, because the built-in formats read single
        // bytes.
        if (utf8 && !NarrowUtf8Block(data, length)) return kBarcodeMemoryError;
        if (!postnet) TrimMemoryBlockSpaces(reinterpret_cast<char**>(data), length);
        if (postnet) {
            result = PostNetFromZipCode(data, length, report);
        } else if (intelligentMail) {
            PMString detail;
            result = CheckIntelligentMailData(data, length, &detail);
            ReportBarcodeError(result, extraction, keyword, keywordPStr, detail);
        } else {
            std::string text;
            // Data whose length equals the limit is already refused and replaced by the bad-zip
            // text.
            if (*length < kBarcodeDataLimit) {
                const std::string data8 = MemoryBlockBytes(data, length);
                char output[kPostnetFontOutputMax + 1];
                result = RenderPostnetFontText(data8.c_str(), checkDigit, output, 0);
                // A failed rendering puts the error text into the data, while its status is still
                // returned.
                text = result == 0 ? std::string(output) : Translated(kBadZipCodeKey);
            } else {
                text = Translated(kBadZipCodeKey);
                result = kBarcodeBadZipCode;
            }
            if (!ReplaceMemoryBlockBytes(data, length, text)) return kBarcodeMemoryError;
        }
        // Only a memory error skips the applied flag; other failures still set it and return their
        // status.
        if (result == kBarcodeMemoryError) return result;
        if (applied) *applied = 1;
        return result;
    }

    BarcodeSymbolRequest request;
    // The data goes to the module without narrowing; this flag passes on whether the caller gave
    // UTF-8.
    request.callerFlag = static_cast<uint8>(utf8 != 0);
    request.option = static_cast<uint8>(checkDigit != 0);
    request.sizeFactor = sizeFactor;
    request.keyword = keywordPStr;
    int16 handled = 0;
    PMString detail;
    result = BarcodeBuildSymbol(request, data, length, &handled, &detail);
    if (isBarcode) *isBarcode = handled;
    // Needs both a handled keyword and a non-empty result; otherwise applied keeps the caller's
    // value.
    if (handled && *data && *length >= 1 && applied) *applied = 1;
    ReportBarcodeError(result, extraction, keyword, keywordPStr, detail);
    return result;
}

int16 BarcodeKeywordToPopupItem(const unsigned char* keyword, PMString* popup) {
    if (!popup) return 1;
    const std::string text = PStrText(keyword);
    const char* const itemKeywords[3] = {kBarcodePopupItemKeys[0], kBarcodeUSPSIMKeywordKey,
                                         kBarcodeFontPostnetKeywordKey};
    for (int i = 0; i < 3; ++i) {
        if (text == Translated(itemKeywords[i])) {
            *popup = Utf8String(Translated(kBarcodePopupItemKeys[i]));
            return 0;
        }
    }
    const int16 result = BarcodeGetFormatName(keyword, popup);
    if (result != 0) return result;
    // A module success with an empty name counts as not found.
    return popup->GetUTF8String().empty() ? 1 : 0;
}

int16 BarcodePopupItemToKeyword(const PMString& popup, unsigned char* keyword) {
    if (!keyword) return 1;
    // Cleared first, so the first popup item can return at once with an empty keyword.
    keyword[0] = 0;
    const std::string text = popup.GetUTF8String();
    std::string stored;
    if (text == Translated(kBarcodePopupItemKeys[0])) {
        return 0;
    } else if (text == Translated(kBarcodePopupItemKeys[1])) {
        stored = Translated(kBarcodeUSPSIMKeywordKey);
    } else if (text == Translated(kBarcodePopupItemKeys[2])) {
        stored = Translated(kBarcodeFontPostnetKeywordKey);
    } else {
        const int16 result = BarcodeGetFormatKeyword(popup, keyword);
        if (result != 0) return result;
        if (keyword[0] == 0) return 1;
        // Shortens the text by lowering its length byte: 40 becomes 31, and the bytes beyond are
        // ignored.
        if (keyword[0] > kBarcodeKeywordMax) keyword[0] = kBarcodeKeywordMax;
        return 0;
    }
    // Cut before the copy, so at most 32 bytes are written, length byte included, and no NUL
    // follows.
    if (stored.size() > static_cast<size_t>(kBarcodeKeywordMax)) stored.resize(kBarcodeKeywordMax);
    keyword[0] = static_cast<unsigned char>(stored.size());
    std::memcpy(keyword + 1, stored.data(), stored.size());
    return 0;
}
