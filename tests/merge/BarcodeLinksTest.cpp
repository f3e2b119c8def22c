// Barcode links as the link fetch applies them, with the string texts of the loaded plug-ins:
// PostNet from a zip code, Intelligent Mail, bar-font PostNet and the barcode module's formats
// (the stand-in "AQMk" module answers "BARCODE"), their messages, and the dialog's format popup.
#include "../../data/RecordDefinition.h"
#include "BarcodeLinks.h"
#include "Barcodes.h"
#include "CAlert.h"
#include "HostFixture.h"
#include "MemoryShims.h"
#include "PMString.h"
#include "../host/testplugin/TestOutsideModules.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Must match the loaded plug-ins' string character for character. It replaces the link's data when
// a PostNet conversion fails, and it also ends the alert for a bad zip code.
constexpr const char* kBadZip = "** Bad Zip Code **";

// Writes a length byte followed by the characters, with no terminator. The text may have at most
// 255 bytes, and the destination needs room for one byte more than the text.
void SetPStr(unsigned char* destination, const std::string& text) {
    destination[0] = static_cast<unsigned char>(text.size());
    std::memcpy(destination + 1, text.data(), text.size());
}

class BarcodeLinksTest : public HostFixture {
protected:
    // The "outside" folder supplies the barcode module that the QRCODE and "Format 1" checks
    // depend on; the built-in formats work without it.
    std::vector<std::string> PlugInFolders() const override {
        return {VRQ_PLUGINS_DIR, std::string(VRQ_TEST_PLUGINS_DIR) + "/outside"};
    }
    void SetUp() override {
        HostFixture::SetUp();
        AlertLog::Clear();
        fExtraction = std::make_unique<ExtractionRecord>();
        // The name serves as the keyword when dataFormat is empty, so it must not look like a
        // barcode keyword, or the empty-keyword case below would be converted. The Intelligent
        // Mail alerts are also expected to quote it.
        SetPStr(fExtraction->name, "Zip");
    }

    struct Outcome {
        int16 result;
        std::string value;
        int16 applied;
        int16 isBarcode;
    };
    // Runs ApplyBarcodeKeyword for a link with `keyword` on `value` in a memory block.
    Outcome Apply(const std::string& keyword, const std::string& value, int16 fetchStatus = 0, int16 checkDigit = 0,
                  int16 report = 1, int16 utf8 = 0) {
        SetPStr(fExtraction->dataFormat, keyword);
        // The check digit request travels in the record, not as an argument, so it is set again on
        // each call and cannot leak from an earlier one.
        fExtraction->dataFormatFlag = static_cast<uint8>(checkDigit);
        void* data = AllocateMemoryBlock(static_cast<int32>(value.size()));
        EXPECT_NE(data, nullptr);
        if (!value.empty()) std::memcpy(data, value.data(), value.size());
        int32 length = static_cast<int32>(value.size());
        // Both flags start at 0, so a 1 in the outcome can only have come from the call.
        Outcome outcome{0, "", 0, 0};
        // Data and length go in by address because the result can differ in size: "60173" has 5
        // bytes and "/601733/" has 8. From here on, the block must be read and freed through the
        // updated pointer.
        outcome.result = ApplyBarcodeKeyword(fExtraction.get(), &data, &length, &outcome.applied, fetchStatus, report,
                                             utf8, &outcome.isBarcode, 0);
        outcome.value.assign(static_cast<const char*>(data), static_cast<size_t>(length));
        FreeMemoryBlock(data);
        return outcome;
    }
    // Joins the alerts with a newline after each, so comparing with one text plus "\n" also proves
    // that exactly one alert was shown.
    std::string Alerts() const {
        std::string text;
        for (const AlertRecord& alert : AlertLog::Entries()) text += alert.text + "\n";
        return text;
    }

    std::unique_ptr<ExtractionRecord> fExtraction;
};

TEST_F(BarcodeLinksTest, PostNetFromAZipCodeTakesItsDigitsAndTheCheckDigit) {
    struct Case {
        std::string data;
        int16 result;
        std::string value;
    };
    // The check digit brings the digit sum up to a multiple of ten: 6+0+1+7+3 is 17, so 3 follows;
    // 27 also gives 3, and 38 gives 2. The cases accept 5, 9 or 11 digits. The 255-byte limit
    // applies to the raw data, spaces included, so the same five digits pass with 250 spaces and
    // fail with 251.
    const Case cases[] = {
        {"60173-1234", 0, "/6017312343/"},  // the digits add up to 27
        {"60173", 0, "/601733/"},
        {"60173-1234-56", 0, "/60173123456" "2/"},  // 11 digits add up to 38
        {"6017312", kBarcodeBadZipCode, kBadZip},  // 7 digits
        {"", kBarcodeBadZipCode, kBadZip},
        {"60173" + std::string(250, ' '), 0, "/601733/"},  // 255 bytes
        {"60173" + std::string(251, ' '), kBarcodeBadZipCode, kBadZip},  // 256 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        AlertLog::Clear();
        const Outcome outcome = Apply("_BARCODE_POSTNET_ZIP", c.data);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.value, c.value);
        // Set for refused zip codes too, because the data was still replaced, by the error text.
        EXPECT_EQ(outcome.applied, 1);
        EXPECT_EQ(outcome.isBarcode, 1);
        if (c.result == 0) {
            EXPECT_TRUE(AlertLog::Entries().empty()) << Alerts();
        } else {
            EXPECT_EQ(Alerts(), std::string("A zip code could not be made into a PostNet barcode: ") + kBadZip + "\n");
        }
    }
    AlertLog::Clear();
    EXPECT_EQ(Apply("_BARCODE_POSTNET_ZIP", "123", 0, 0, /*report*/ 0).result, kBarcodeBadZipCode);
    EXPECT_TRUE(AlertLog::Entries().empty()) << "without the report flag a bad zip code is not reported";
}

TEST_F(BarcodeLinksTest, IntelligentMailChecksLengthAndDigitsAndReportsWhy) {
    struct Case {
        std::string data;
        int16 result;
        std::string value;
        std::string detail;  // the message's end; empty for success
    };
    const std::string bars = "DTTAFADDTTFTDTFTFDTDDADADAFADFATDDFTAAAFDTTADFAAATDFDTDFADDDTDFFT";
    const std::string digits19 = "0123456709498765432";
    // The cases also fix the order of the checks. Overall length comes first: 19 or 32 characters
    // fail there, while 19 digits plus "x" make 20 and get as far as the digit check. The text
    // with an inner space has 21 characters, which would leave a one-digit routing code, yet it is
    // reported as not being digits, so that check precedes the routing length. 22 digits leave a
    // two-digit routing code and fail on that.
    const Case cases[] = {
        {"01234567094987654321" "01234", 0, bars, ""},
        {"  01234567094987654321" "01234 ", 0, bars, ""},  // spaces around go first
        {std::string(22, '1'), kBarcodeBadLength, kIMbLengthErrorText, "The routing code must be 0, 5, 9 or 11 digits."},
        {digits19, kBarcodeBadLength, kIMbLengthErrorText, "The data must be 20 to 31 characters long."},
        {std::string(32, '1'), kBarcodeBadLength, kIMbLengthErrorText, "The data must be 20 to 31 characters long."},
        {digits19 + "x", kBarcodeInvalidData, kIMbDataErrorText, "The data must be digits only."},
        {"0123456709 4987654321", kBarcodeInvalidData, kIMbDataErrorText, "The data must be digits only."},
        {"01234567094987654321" "01234567891", 0, "AADTFFDFTDADTAADAATFDTDDAAADDTDTTDAFADADDDTFFFDDTTTADFAAADFTDAADA", ""},
        {"05234567094987654321", kBarcodeInternalError, kIMbProcessErrorText,
         "The tracking code's second digit must be 0 to 4."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        AlertLog::Clear();
        const Outcome outcome = Apply("_BARCODE_USPS_IM", c.data);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.value, c.value);
        EXPECT_EQ(outcome.applied, 1);
        if (c.detail.empty()) {
            EXPECT_TRUE(AlertLog::Entries().empty()) << Alerts();
            continue;
        }
        // An assertion that ends the test, since the next line reads the first entry.
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        const std::string& text = AlertLog::Entries()[0].text;
        EXPECT_NE(text.find("\"Zip\""), std::string::npos) << text;
        EXPECT_NE(text.find("USPS Intelligent Mail"), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - c.detail.size()), c.detail) << text;
    }
}

// Each digit becomes three letters between an opening and a closing "n": 1 is "jkn" and 2 is
// "jln". With the check digit, 1+2 needs 7, "ljn", which gives "njknjlnljnn". Characters other
// than digits are dropped.
TEST_F(BarcodeLinksTest, BarFontPostNetRendersDigitsAndRefusesWhatWouldNotFit) {
    EXPECT_EQ(Apply("_BARCODE_POSTNET_FONT", " 12 ", 0, /*checkDigit*/ 1).value, "njknjlnljnn");
    EXPECT_EQ(Apply("_BARCODE_POSTNET_FONT", "1-2").value, "njknjlnn");
    // 255 bytes are still read; spaces around do not count.
    EXPECT_EQ(Apply("_BARCODE_POSTNET_FONT", "  1" + std::string(253, 'x') + "2  ").value, "njknjlnn");

    // 168 digits with the check digit make 509 letters; one more digit would pass the 511 the
    // output holds.
    const Outcome fits = Apply("_BARCODE_POSTNET_FONT", std::string(168, '0'), 0, 1);
    // 168 digits and the check digit make 169 groups: 169 * 3 + 2 = 509. The digits add up to 0,
    // so the check digit is 0 as well and the text ends with "mjo" and the closing "n".
    EXPECT_EQ(fits.result, 0);
    EXPECT_EQ(fits.value.size(), 509u);
    EXPECT_EQ(fits.value.substr(fits.value.size() - 4), "mjon");
    struct Case {
        std::string data;
        int16 result;
    };
    // 169 digits would need 170 * 3 + 2 = 512 letters, one more than fits. Unlike the zip code
    // format, the 255-byte limit here counts what is left after trimming. Empty data has its own
    // result code but leaves the same error text.
    const Case refused[] = {
        {std::string(169, '0'), kBarcodeBadZipCode},
        {std::string(255, '0'), kBarcodeBadZipCode},
        {"1" + std::string(254, 'x') + "2", kBarcodeBadZipCode},  // 256 bytes after trimming
        {"", kBarcodeEmptyText},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.data.size());
        const Outcome outcome = Apply("_BARCODE_POSTNET_FONT", c.data, 0, 1);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.value, kBadZip);
        EXPECT_EQ(outcome.applied, 1);
    }
    // Apply asks for reports by default, so this shows that the bar-font format stays silent even
    // when it refuses the data.
    EXPECT_TRUE(AlertLog::Entries().empty()) << Alerts();
}

TEST_F(BarcodeLinksTest, LinksThatAreNoBarcodeOrHaveNoDataStayAsTheyAre) {
    struct Case {
        std::string keyword;
        int16 fetchStatus;
    };
    const Case cases[] = {
        {"_BARCODE_POSTNET_ZIP", -3},  // no data for the link
        {"BARCODE_POSTNET_ZIP", 0},    // no leading "_"
        {"_POSTNET", 0},               // no "_BARCODE_"
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        // "6017" has only four digits, so a conversion attempted by mistake would replace it and
        // be noticed.
        const Outcome outcome = Apply(c.keyword, "6017", c.fetchStatus);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.value, "6017");
        EXPECT_EQ(outcome.applied, 0);
        EXPECT_EQ(outcome.isBarcode, 0);
    }
    // Without a barcode format, the link's name is the keyword.
    fExtraction->dataFormat[0] = 0;
    SetPStr(fExtraction->name, "_BARCODE_POSTNET_ZIP");
    // Called directly rather than through Apply, because the second call must work on the same
    // block and pass a running status, which Apply fixes at 0.
    void* data = AllocateMemoryBlock(5);
    std::memcpy(data, "60173", 5);
    int32 length = 5;
    int16 applied = 0, isBarcode = 0;
    EXPECT_EQ(ApplyBarcodeKeyword(fExtraction.get(), &data, &length, &applied, 0, 1, 0, &isBarcode, 0), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(length)), "/601733/");
    // Status 7 must leave the block alone: converting "/601733/" again would change it, as its old
    // check digit would be read as a sixth digit.
    EXPECT_EQ(ApplyBarcodeKeyword(fExtraction.get(), &data, &length, &applied, 0, 1, 0, &isBarcode, 7), 7)
        << "a running status comes back at once";
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(length)), "/601733/");
    FreeMemoryBlock(data);
}

// The literal is split after \xA0 because the following "73" would otherwise be read as part of
// the hex escape.
TEST_F(BarcodeLinksTest, UTF8DataIsNarrowedForTheBuiltInFormats) {
    // "60173" with a non-breaking space (two UTF-8 bytes) that is no digit.
    const Outcome outcome = Apply("_BARCODE_POSTNET_ZIP", "601\xC2\xA0" "73", 0, 0, 1, /*utf8*/ 1);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.value, "/601733/");
    // Empty UTF-8 data reaches the check as empty data.
    const Outcome empty = Apply("_BARCODE_USPS_IM", "", 0, 0, 1, /*utf8*/ 1);
    EXPECT_EQ(empty.result, kBarcodeBadLength);
    EXPECT_EQ(empty.value, kIMbLengthErrorText);
    // The log is not cleared between the two calls, so a single entry means that the zip code
    // raised no alert and the empty data raised one.
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
}

TEST_F(BarcodeLinksTest, OtherFormatsGoToTheBarcodeModule) {
    InterfacePtr<ITestOutsideModules> modules(Session(), UseDefaultIID());
    ASSERT_TRUE(modules);
    const Outcome outcome = Apply("_BARCODE_QRCODE", "hello", 0, 1);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.value, "BARCODE");
    EXPECT_EQ(outcome.applied, 1);
    EXPECT_EQ(outcome.isBarcode, 1);
    bool asked = false;
    // The module must receive the keyword whole, with its leading underscore, and the length of
    // the original data, 5 for "hello".
    for (const std::string& line : modules->Log()) asked |= line == "AQMk symbol in length 5 keyword _BARCODE_QRCODE";
    EXPECT_TRUE(asked);
}

// Without the barcode module a module format changes nothing and says nothing.
class BarcodeLinksWithoutModuleTest : public BarcodeLinksTest {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_PLUGINS_DIR}; }
};

TEST_F(BarcodeLinksWithoutModuleTest, AModuleFormatLeavesTheDataAsItIs) {
    const Outcome outcome = Apply("_BARCODE_QRCODE", "hello");
    // Only a nonzero result is required, not a particular code. In contrast to a built-in format
    // that refuses its data, no error text is written and both flags stay 0.
    EXPECT_NE(outcome.result, 0);
    EXPECT_EQ(outcome.value, "hello");
    EXPECT_EQ(outcome.applied, 0);
    EXPECT_EQ(outcome.isBarcode, 0);
    EXPECT_TRUE(AlertLog::Entries().empty()) << Alerts();
    // The built-in formats need no module.
    EXPECT_EQ(Apply("_BARCODE_POSTNET_ZIP", "60173-1234").value, "/6017312343/");
}

TEST_F(BarcodeLinksTest, ThePopupMapsToAndFromTheStoredKeyword) {
    struct Case {
        std::string keyword;
        std::string popup;
    };
    const Case cases[] = {
        {"", "None"},
        {"_BARCODE_USPS_IM", "USPS Intelligent Mail"},
        {"_BARCODE_POSTNET_FONT", "PostNet (bar font)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        unsigned char keyword[256];
        PMString popup;
        popup.SetUTF8String(c.popup);
        // The buffer is not initialised, so the test must end here on failure, before the length
        // byte is read.
        ASSERT_EQ(BarcodePopupItemToKeyword(popup, keyword), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(keyword + 1), keyword[0]), c.keyword);
        if (c.keyword.empty()) continue;  // an empty keyword is no barcode link
        unsigned char stored[256];
        SetPStr(stored, c.keyword);
        PMString shown;
        ASSERT_EQ(BarcodeKeywordToPopupItem(stored, &shown), 0);
        EXPECT_EQ(shown.GetUTF8String(), c.popup);
    }
    // A module format: the module's keyword, cut to 31 characters.
    unsigned char keyword[256];
    PMString popup;
    popup.SetUTF8String("Format 1");
    ASSERT_EQ(BarcodePopupItemToKeyword(popup, keyword), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(keyword + 1), keyword[0]), "K-Format 1");
    // The cut applies to the whole keyword, prefix included: "K-" takes 2 of the 31 characters,
    // which leaves 29 of the 40.
    popup.SetUTF8String(std::string(40, 'x'));
    ASSERT_EQ(BarcodePopupItemToKeyword(popup, keyword), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(keyword + 1), keyword[0]), "K-" + std::string(29, 'x'));
}

}  // namespace
