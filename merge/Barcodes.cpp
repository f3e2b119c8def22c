// PostNet, Intelligent Mail and bar-font PostNet texts of field data.
#include "Barcodes.h"

#include "IntelligentMail.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "PMString.h"

#include <cstring>
#include <string>

namespace {

// Looks the key up in the string table during the call, and returns the text as UTF-8 bytes so it
// can go into a data block.
std::string Translated(const char* key) {
    PMString text(key, PMString::kTranslateDuringCall);
    return text.GetUTF8String();
}

// Callers may pass no `detail`. The status and the replaced data are then all they learn of a
// failure.
void SetDetail(PMString* detail, const char* key) {
    if (detail) *detail = PMString(key, PMString::kTranslateDuringCall);
}

// The letters of each digit in a bar font.
constexpr const char* kPostnetFontDigits[10] = {"mjo", "jkn", "jln", "jmo", "kjn", "kko", "klo", "ljn", "lko", "llo"};
// Opens and closes the rendered text, one letter at each end.
constexpr char kPostnetFontFrame = 'n';

// The reason shown for an encoder result.
const char* IntelligentMailErrorKey(int16 result) {
    // Results without a reason of their own fall to the general encoding message, so a caller
    // always has a key to show.
    switch (result) {
    case kIMbByteConversionFailed: return "0x1B9E00kTGPXErrorUSPSIMByteConversionFailed";
    case kIMbTableFailed: return "0x1B9E00kTGPXErrorUSPSIMRetrieveTableFailed";
    case kIMbCodewordFailed: return "0x1B9E00kTGPXErrorUSPSIMCodewordConversionFailed";
    case kIMbCharacterRange: return "0x1B9E00kTGPXErrorUSPSIMCharacterRangeError";
    case kIMbTrackingLength: return kIMbTrackingLengthKey;
    case kIMbTrackingNotDigits: return "0x1B9E00kTGPXErrorUSPSIMTrackingStringNotDigits";
    case kIMbTrackingDigit2: return "0x1B9E00kTGPXErrorUSPSIMTrackingStringInvalidDigit2";
    case kIMbRoutingLength: return kIMbRoutingLengthKey;
    case kIMbRoutingNotDigits: return "0x1B9E00kTGPXErrorUSPSIMRoutingStringNotDigits";
    default: return "0x1B9E00kTGPXErrorUSPSIMEncoding";
    }
}

// Gives the digit that raises the sum to a multiple of ten: 27 gives 3. The outer remainder turns
// the 10 that a sum of 30 would give into 0.
int CheckDigitOf(int sum) { return (10 - sum % 10) % 10; }

}  // namespace

// Collects the digits and their sum in one pass, then replaces the block either with the framed
// digits or with the bad-zip text. "12345-6789" keeps nine digits with sum 45, so the check digit
// is 5 and the data becomes "/1234567895/".
int16 PostNetFromZipCode(void** data, int32* length, int16 report) {
    if (!data || !length) return kBarcodeBadZipCode;
    const std::string text = MemoryBlockBytes(data, length);
    std::string digits;
    int sum = 0;
    // Oversized data is not scanned; `digits` stays empty and the call ends in the bad-zip branch.
    if (*length < kBarcodeDataLimit) {
        for (char c : text) {
            if (c < '0' || c > '9') continue;
            digits += c;
            sum += c - '0';
        }
    }
    const size_t count = digits.size();
    if (*length < kBarcodeDataLimit && (count == 5 || count == 9 || count == 11)) {
        const std::string bars = "/" + digits + static_cast<char>('0' + CheckDigitOf(sum)) + "/";
        return ReplaceMemoryBlockBytes(data, length, bars) ? 0 : kBarcodeMemoryError;
    }
    const std::string badZip = Translated(kBadZipCodeKey);
    // `report` decides only whether the user is told. The data is replaced by the error text
    // either way.
    if (report) {
        PMString argument;
        argument.SetCString(badZip.c_str());
        ReportErrorKeyWithArgs(kPostNetErrorKey, &argument);
    }
    // A failed replacement outranks the bad zip code, because the caller must know that the block
    // still holds its old data.
    return ReplaceMemoryBlockBytes(data, length, badZip) ? kBarcodeBadZipCode : kBarcodeMemoryError;
}

// Tests length, then characters, then the exact digit count, and encodes only what passes all
// three. Each branch sets `result` and `status`, and the single replacement at the end writes
// whichever text was chosen.
int16 CheckIntelligentMailData(void** data, int32* length, PMString* detail) {
    if (detail) detail->Clear();
    if (!data || !length) return kBarcodeInternalError;
    const std::string text = MemoryBlockBytes(data, length);
    std::string result;
    int16 status = 0;
    // This is only the outer range. 22 digits pass here and are refused by the exact count below.
    if (*length < 20 || *length > 31) {
        if (detail) {
            *detail = PMString(kIMbLengthBetweenKey, PMString::kTranslateDuringCall);
            PMString low, high;
            low.SetCString("20");
            high.SetCString("31");
            ReplaceCaretArgs(*detail, &low, &high);
        }
        result = kIMbLengthErrorText;
        status = kBarcodeBadLength;
    } else if (text.find_first_not_of("0123456789") != std::string::npos) {
        SetDetail(detail, kIMbDigitsOnlyKey);
        result = kIMbDataErrorText;
        status = kBarcodeInvalidData;
    } else {
        const size_t count = text.size();
        // The accepted counts are 20 tracking digits plus a routing code of 0, 5, 9 or 11.
        if (count != 20 && count != 25 && count != 29 && count != 31) {
            SetDetail(detail, count > 19 ? kIMbRoutingLengthKey : kIMbTrackingLengthKey);
            result = kIMbLengthErrorText;
            status = kBarcodeBadLength;
        } else {
            const std::string tracking = text.substr(0, 20);
            // With exactly 20 digits this yields an empty routing code; `substr` accepts a start
            // equal to the size.
            const std::string routing = text.substr(20);
            // One place more than the bars, for the NUL that the assignment to `result` relies on.
            char bars[kIMbBarCount + 1];
            const int16 encoded = EncodeIntelligentMailBarcode(tracking.c_str(), routing.c_str(), bars);
            if (encoded == kIMbOk) {
                result = bars;
            } else {
                // Every encoder failure gives the same status and data text; only `detail` tells
                // them apart.
                SetDetail(detail, IntelligentMailErrorKey(encoded));
                result = kIMbProcessErrorText;
                status = kBarcodeInternalError;
            }
        }
    }
    return ReplaceMemoryBlockBytes(data, length, result) ? status : kBarcodeMemoryError;
}

// Builds the letters in a string first and copies them out at the end, so each refusal leaves
// `output` untouched. "12" with a check digit has sum 3 and check digit 7, giving "n", "jkn",
// "jln", "ljn", "n".
int16 RenderPostnetFontText(const char* text, int16 checkDigit, char* output, int32 /*spare*/) {
    if (!text) return kBarcodeMissingText;
    if (text[0] == '\0') return kBarcodeEmptyText;
    std::string digits;
    // Reading stops after 512 characters even if no NUL has come; digits beyond that are ignored.
    for (size_t i = 0; i < 512 && text[i] != '\0'; ++i) {
        if (text[i] >= '0' && text[i] <= '9') digits += text[i];
    }
    // Up to 512 digits would render three times as many letters: refuse what the output cannot hold.
    if (static_cast<int32>(digits.size()) > kPostnetFontMaxDigits) return kBarcodeBadZipCode;
    if (!output) return kBarcodeMissingText;
    std::string letters(1, kPostnetFontFrame);
    int sum = 0;
    for (char digit : digits) {
        letters += kPostnetFontDigits[digit - '0'];
        sum += digit - '0';
    }
    if (checkDigit) letters += kPostnetFontDigits[CheckDigitOf(sum)];
    letters += kPostnetFontFrame;
    // Copies the NUL too. At 168 digits with a check digit that is 509 letters and the NUL, which
    // fits the 512 bytes.
    std::memcpy(output, letters.c_str(), letters.size() + 1);
    return 0;
}
