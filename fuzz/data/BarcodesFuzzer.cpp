// Field data that barcode links turn into bar text: whatever a data source holds reaches the
// PostNet, Intelligent Mail and bar-font PostNet builders and the Intelligent Mail encoder.
//
// Input: one selector byte (bits 0-1 the format: PostNet, Intelligent Mail, bar-font PostNet, the
// encoder alone; bit 2 the check-digit flag; bit 3 the UTF-8 flag), then the field data. For the
// encoder alone the data splits at its first ';' into tracking and routing code. Each builder
// answers one of its statuses and leaves bar text of its own shape or an error text; the bar-font
// output never passes the 511 characters its buffer holds, and the encoder writes 65 bar letters
// or nothing.
#include "../../data/RecordDefinition.h"
#include "BarcodeLinks.h"
#include "Barcodes.h"
#include "CAlert.h"
#include "FuzzSession.h"
#include "IntelligentMail.h"
#include "MemoryShims.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char* kKeywords[3] = {"_BARCODE_POSTNET_ZIP", "_BARCODE_USPS_IM", "_BARCODE_POSTNET_FONT"};

bool AllOf(const std::string& text, const char* letters) { return text.find_first_not_of(letters) == std::string::npos; }

void FuzzEncoder(const std::string& input) {
    const size_t split = input.find(';');
    const std::string tracking = input.substr(0, split);
    const std::string routing = split == std::string::npos ? std::string() : input.substr(split + 1);
    // The output lies in a block of exactly 66 bytes, so that a longer write is caught.
    std::unique_ptr<char[]> bars(new char[kIMbBarCount + 1]);
    std::memset(bars.get(), '?', kIMbBarCount + 1);
    const int16 result = EncodeIntelligentMailBarcode(tracking.c_str(), routing.c_str(), bars.get());
    FUZZ_CHECK(result >= kIMbOk && result <= kIMbRoutingNotDigits, "an encoder result outside its list");
    if (result == kIMbOk) {
        const std::string text(bars.get());
        FUZZ_CHECK(text.size() == size_t(kIMbBarCount) && AllOf(text, "FADT"), "the bars are no 65 bar letters");
    } else {
        FUZZ_CHECK(bars[0] == '?', "a refused code wrote bars");
    }
}

void FuzzFontText(const std::string& input, int16 checkDigit) {
    std::unique_ptr<char[]> output(new char[kPostnetFontOutputMax + 1]);
    const int16 result = RenderPostnetFontText(input.c_str(), checkDigit, output.get(), 0);
    FUZZ_CHECK(result == 0 || result == kBarcodeEmptyText || result == kBarcodeBadZipCode,
               "a bar-font result outside its list");
    if (result == 0) {
        const std::string text(output.get());
        FUZZ_CHECK(text.size() <= size_t(kPostnetFontOutputMax) && text.front() == 'n' && text.back() == 'n' &&
                       AllOf(text, "jklmno"),
                   "bar-font text of the wrong shape");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrq_fuzz::StartSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const uint8 selector = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const int format = selector & 3;
    const int16 checkDigit = (selector >> 2) & 1;
    const int16 utf8 = (selector >> 3) & 1;
    if (format == 3) {
        FuzzEncoder(input);
        return 0;
    }
    FuzzFontText(input, checkDigit);

    ExtractionRecord extraction{};
    const std::string keyword = kKeywords[format];
    extraction.dataFormat[0] = static_cast<unsigned char>(keyword.size());
    std::memcpy(extraction.dataFormat + 1, keyword.data(), keyword.size());
    extraction.dataFormatFlag = static_cast<uint8>(checkDigit);
    void* block = AllocateMemoryBlock(static_cast<int32>(input.size()));
    if (!block) return 0;
    if (!input.empty()) std::memcpy(block, input.data(), input.size());
    int32 length = static_cast<int32>(input.size());
    int16 applied = 0;
    int16 isBarcode = 0;
    const int16 result = ApplyBarcodeKeyword(&extraction, &block, &length, &applied, 0, 1, utf8, &isBarcode, 0);
    const std::string text(static_cast<const char*>(block), static_cast<size_t>(length));
    FreeMemoryBlock(block);
    AlertLog::Clear();
    FUZZ_CHECK(isBarcode == 1 && applied == 1, "a built-in format was not marked as applied");
    if (format == 0) {
        FUZZ_CHECK(result == 0 || result == kBarcodeBadZipCode, "a PostNet result outside its list");
        if (result == 0)
            FUZZ_CHECK((text.size() == 8 || text.size() == 12 || text.size() == 14) && text.front() == '/' &&
                           text.back() == '/',
                       "PostNet text of the wrong shape");
    } else if (format == 1) {
        FUZZ_CHECK(result == 0 || result == kBarcodeBadLength || result == kBarcodeInvalidData ||
                       result == kBarcodeInternalError,
                   "an Intelligent Mail result outside its list");
        if (result == 0) FUZZ_CHECK(text.size() == size_t(kIMbBarCount) && AllOf(text, "FADT"), "no 65 bar letters");
    } else {
        FUZZ_CHECK(text.size() <= size_t(kPostnetFontOutputMax), "bar-font text past its output");
    }
    return 0;
}
