// Keyword links as the link fetch applies them, with the keyword texts of the loaded plug-ins: the
// date and time keywords on the fake clock and the run's stamps, page and page-set numbers over a
// build page table, the sheet counters' duplex rule, blank positions of a stacked layout, the
// stamps cut on a character boundary, and the dialog's text-link functions.
#include "host/document/LayoutFixture.h"

#include "../../data/RecordDefinition.h"
#include "BarcodeLinks.h"
#include "EngineStateReset.h"
#include "HostSettings.h"
#include "BuildTableRows.h"
#include "KeywordLinks.h"
#include "LinkFieldData.h"
#include "LinkSteps.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "RecordRanges.h"
#include "RunCounters.h"
#include "../host/testplugin/TestOutsideModules.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

void SetPStr(unsigned char* destination, const std::string& text) {
    destination[0] = static_cast<unsigned char>(text.size());
    std::memcpy(destination + 1, text.data(), text.size());
}

class KeywordLinksTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFolders() const override {
        return {VRQ_PLUGINS_DIR, std::string(VRQ_TEST_PLUGINS_DIR) + "/outside"};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        ResetMergeRunState();
        InitEngineState();  // the month names, as start-up reads them
        HostSettings::SetFakeDateTime(HostDateTime{2025, 7, 4, 13, 5, 0});
        fExtraction = std::make_unique<ExtractionRecord>();
        SetPStr(fExtraction->name, "Field");
    }
    void TearDown() override {
        ResetMergeRunState();
        (void)FreeBuildDocumentTables(0);  // answers the status it is given
        ConsecutiveNumberPrefs() = ConsecutiveNumberSettings();
        FreeEngineState();
        LayoutFixture::TearDown();
    }

    struct Outcome {
        int16 result;
        std::string value;
        int16 fetchStatus;
    };
    // Evaluates a link with data function `keyword` (and duplex option `number`) on the value
    // "old" (UTF-8 data unless `utf8` is 0) for record position `position`, placed at `item` (or
    // on `page`).
    Outcome Evaluate(const std::string& keyword, const UIDRef& item, int32 position = 0, int16 number = 0,
                     const UIDRef& page = UIDRef(), int16 fetchStatus = 0, int16 utf8 = 1) {
        SetPStr(fExtraction->dataFunction, keyword);
        fExtraction->dataFunctionNumber = number;
        void* data = AllocateMemoryBlock(3);
        EXPECT_NE(data, nullptr);
        std::memcpy(data, "old", 3);
        int32 length = 3;
        Outcome outcome{0, "", fetchStatus};
        outcome.result = EvaluateKeywordLink(fExtraction.get(), &data, &length, &position, item, page,
                                             &outcome.fetchStatus, utf8, 0);
        if (data) outcome.value.assign(static_cast<const char*>(data), static_cast<size_t>(length));
        FreeMemoryBlock(data);
        return outcome;
    }
    std::string Value(const std::string& keyword, int32 position = 0) { return Evaluate(keyword, FrameOn(0), position).value; }
    UIDRef FrameOn(int32 page) { return LayoutUtils::CreateFrame(Page(page), PMRect(10, 10, 50, 50), FrameContent::kGraphic); }
    // Pages added after the first, as spreads of two.
    void AddPages(int32 pairs) {
        for (int32 i = 0; i < pairs; ++i) (void)LayoutUtils::AddSpread(fDB, 2);
    }

    std::unique_ptr<ExtractionRecord> fExtraction;
};

TEST_F(KeywordLinksTest, DateAndTimeKeywordsFollowTheClockAndLongerKeywordsStillMatch) {
    const struct {
        const char* keyword;
        const char* value;
    } cases[] = {
        {"_DATE", "7/4/2025"},         {"_DATE_LONG", "July 4, 2025"}, {"_TIME", "1:05 PM"},
        {"_TIME_START", "1:05 PM"},    {"_YEAR", "25"},                {"_YEAR_LONG", "2025"},
        {"_MONTH", "7"},               {"_MONTH_NAME", "July"},        {"_DAY", "4"},
        {"_DATE and more", "7/4/2025"}, {"_YEAR_LONGER", "2025"},      {"_MONTHS", "7"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Evaluate(c.keyword, FrameOn(0));
        EXPECT_EQ(outcome.result, 0) << c.keyword;
        EXPECT_EQ(outcome.value, c.value) << c.keyword;
    }

    // Noon and midnight on the twelve-hour dial.
    HostSettings::SetFakeDateTime(HostDateTime{2025, 7, 4, 12, 5, 0});
    EXPECT_EQ(Value("_TIME"), "12:05 PM");
    HostSettings::SetFakeDateTime(HostDateTime{2025, 7, 5, 0, 7, 0});
    EXPECT_EQ(Value("_TIME"), "12:07 AM");
}

TEST_F(KeywordLinksTest, ALinkThatIsNoKeywordLinkKeepsItsDataAndItsFetchStatus) {
    for (const char* keyword : {"DATE", "_NOTHING", "_DAT", "_BARCODE_POSTNET_ZIP"}) {
        const Outcome outcome = Evaluate(keyword, FrameOn(0), 0, 0, UIDRef(), -3);
        EXPECT_EQ(outcome.result, 0) << keyword;
        EXPECT_EQ(outcome.value, "old") << keyword;
        EXPECT_EQ(outcome.fetchStatus, -3) << keyword;
    }
    // A keyword link supplies the data that the fetch did not find.
    EXPECT_EQ(Evaluate("_DAY", FrameOn(0), 0, 0, UIDRef(), -3).fetchStatus, 0);
    // Without a data function the extraction record's name is the keyword.
    SetPStr(fExtraction->name, "_YEAR");
    fExtraction->dataFunction[0] = 0;
    void* data = AllocateMemoryBlock(1);
    int32 length = 1;
    int32 position = 0;
    int16 fetch = 0;
    EXPECT_EQ(EvaluateKeywordLink(fExtraction.get(), &data, &length, &position, FrameOn(0), UIDRef(), &fetch, 1, 0), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(length)), "25");
    // A running status is returned at once.
    EXPECT_EQ(EvaluateKeywordLink(fExtraction.get(), &data, &length, &position, FrameOn(0), UIDRef(), &fetch, 1, 7), 7);
    EXPECT_EQ(length, 2);
    FreeMemoryBlock(data);
}

TEST_F(KeywordLinksTest, TheRunsStampsKeepTheStartWhileTheTimeKeywordFollowsTheClock) {
    StampDateTimeVariables(UIDRef(fDB, fDB->GetRootUID()));
    HostSettings::SetFakeDateTime(HostDateTime{2025, 7, 5, 0, 20, 0});  // past midnight
    EXPECT_EQ(Value("_TIME_START"), "1:05 PM");
    EXPECT_EQ(Value("_TIME"), "12:20 AM");
    EXPECT_EQ(Value("_DATE"), "7/4/2025");
    EXPECT_EQ(Value("_DAY"), "4");
    EXPECT_EQ(Value("_DOC_NAME"), "Layout");

    // Once the run ends every keyword computes its value again.
    ClearKeywordStamps();
    EXPECT_EQ(Value("_TIME_START"), "12:20 AM");
    EXPECT_EQ(Value("_DATE"), "7/5/2025");
}

TEST_F(KeywordLinksTest, PageKeywordsReadThePageOfTheItemOrTheGivenPage) {
    AddPages(1);
    const UIDRef frame = FrameOn(2);
    EXPECT_EQ(Evaluate("_PAGE_NUM", frame).value, "3");
    EXPECT_EQ(Evaluate("_PAGE_NAME", frame).value, "3");
    EXPECT_EQ(Evaluate("_DOC_NAME", frame).value, "Layout");
    // A page given wins over the item's page.
    EXPECT_EQ(Evaluate("_PAGE_NUM", frame, 0, 0, Page(1)).value, "2");
    // Without a build page table the page-set number is the page's, and the page-set count is the
    // document's only for a page the caller names: the walkers name none, and their link keeps its
    // data, as the fetch status says (a count of no value is no data of the keyword's).
    EXPECT_EQ(Evaluate("_PAGESET_PAGE_NUM", frame).value, "3");
    const Outcome unnamed = Evaluate("_PAGESET_PAGE_COUNT", frame, 0, 0, UIDRef(), -3);
    EXPECT_EQ(unnamed.value, "old");
    EXPECT_EQ(unnamed.fetchStatus, -3);
    EXPECT_EQ(unnamed.result, 0);
    EXPECT_EQ(Evaluate("_PAGESET_PAGE_COUNT", frame, 0, 0, Page(1)).value, "3");
}

// Every value goes into the link in the encoding of the data it replaces: a platform-encoded
// value and a UTF-8 one never share a block. The document name and the stack pad text come from
// sources of either encoding; a page name keeps every character UTF-8 data can hold (a section
// prefix outside the platform code page).
TEST_F(KeywordLinksTest, ValuesAreInTheEncodingOfTheLinksData) {
    IDocument* document = DocumentManager::NewDocument(PMString("Caf\xC3\xA9"));
    ASSERT_NE(document, nullptr);
    IDataBase* db = document->GetDocDataBase();
    const UIDRef page = LayoutUtils::GetNthPage(db, 0);
    ASSERT_TRUE(LayoutUtils::AddSection(page, PMString("\xCE\xA9-")).GetDataBase());  // an omega
    const UIDRef frame = LayoutUtils::CreateFrame(page, PMRect(10, 10, 50, 50), FrameContent::kGraphic);
    ASSERT_TRUE(RunSelectedRecords().Append(-2));  // the first position is a blank of a stacked layout
    const PrefText pad = DefaultText(0, kDefaultTextStackPad);
    unsigned char oldPad[256] = {}, newPad[256] = {};
    std::memcpy(oldPad, MainPrefs.Text(pad), 256);
    SetPStr(newPad, "L\xFC" "cke");  // platform text
    MainPrefs.SetText(pad, newPad);
    const struct {
        const char* keyword;
        int16 utf8;
        const char* value;
    } cases[] = {
        {"_DOC_NAME", 1, "Caf\xC3\xA9"},   {"_DOC_NAME", 0, "Caf\xE9"},
        {"_RECORD_NUM", 1, "L\xC3\xBC" "cke"}, {"_RECORD_NUM", 0, "L\xFC" "cke"},
        {"_PAGE_NAME", 1, "\xCE\xA9-1"},     {"_PAGE_NAME", 0, "?-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + (c.utf8 ? " UTF-8" : " platform"));
        EXPECT_EQ(Evaluate(c.keyword, frame, 0, 0, UIDRef(), 0, c.utf8).value, c.value);
        EXPECT_EQ(Evaluate(c.keyword, frame, 0, 0, page, 0, c.utf8).value, c.value) << "the page named";
    }
    MainPrefs.SetText(pad, oldPad);
    (void)DocumentManager::CloseDocument(document);
}

TEST_F(KeywordLinksTest, PageSetNumbersComeFromTheBuildPageTable) {
    AddPages(3);  // 7 pages
    ScopedBuildTables::Install({0, 0, 0, 1, 1}, 3);
    ASSERT_TRUE(OrPageRowMark(2, 1));  // offset 2 of the first set
    ASSERT_TRUE(OrPageRowMark(3, 1));  // offset 0 of the second

    const struct {
        int32 page;
        const char* number;
        const char* count;
    } cases[] = {
        {0, "1", "2"}, {1, "2", "2"}, {2, "OMITTED(3)", "2"}, {3, "OMITTED(1)", "1"}, {4, "1", "1"}, {5, "PP", "old"},
    };
    for (const auto& c : cases) {
        const UIDRef frame = FrameOn(c.page);
        EXPECT_EQ(Evaluate("_PAGESET_PAGE_NUM", frame).value, c.number) << "page " << c.page;
        EXPECT_EQ(Evaluate("_PAGESET_PAGE_COUNT", frame).value, c.count) << "page " << c.page;
    }
}

TEST_F(KeywordLinksTest, SheetCountersFollowTheDuplexOption) {
    AddPages(3);  // 7 pages
    ScopedBuildTables::Install({0, 1, 2, 3, 4, 5, 6}, 1);
    SetSheetBases(10, 4);
    const UIDRef frame = FrameOn(2);  // three rows up to it: 13 sheets, 7 job sheets
    const struct {
        int16 option;
        const char* sheet;
        const char* jobSheet;
        const char* side;
    } odd[] = {{0, "13", "7", "1"}, {1, "7", "4", "1"}, {2, "13", "7", "1"}};
    for (const auto& c : odd) {
        EXPECT_EQ(Evaluate("_SHEET_COUNTER", frame, 0, c.option).value, c.sheet) << c.option;
        EXPECT_EQ(Evaluate("_JOB_SHEET_COUNTER", frame, 0, c.option).value, c.jobSheet) << c.option;
        EXPECT_EQ(Evaluate("_SIDE_NUMBER", frame, 0, c.option).value, c.side) << c.option;
    }
    // With an even page count option 2 takes two pages a sheet; an even job sheet is side 2.
    (void)LayoutUtils::AddPage(Spread(0));  // the frame's page is now the fourth: 14 sheets, 8 job sheets
    SetSheetBases(10, 4);
    EXPECT_EQ(Evaluate("_SHEET_COUNTER", frame, 0, 2).value, "7");
    EXPECT_EQ(Evaluate("_SIDE_NUMBER", frame, 0, 2).value, "2");

    SetJobCounts(3, 2);
    EXPECT_EQ(Value("_JOB_COUNT"), "3");
    EXPECT_EQ(Value("_JOBS_TO_PROCESS"), "2");
}

TEST_F(KeywordLinksTest, SheetCountersAddTheCopiesOfTheirRecordSetsAndSkipOmittedRowsAndMarkedSets) {
    AddPages(2);  // 5 pages
    ScopedBuildTables::Install({0, 1, 1, 2, 3}, 1);
    ASSERT_TRUE(OrPageRowMark(1, 1));
    MergeRunRecord& run = EditMergeRunState();
    run.recordSetCopies = {2, 3, 4};  // set 3 lies past the list: 4 again
    // Set 2 is marked: a text asset noted on its page while the text-marking preference is on.
    MainPrefs.Set(kPrefBuildDocPageOption, int16(1));
    SetRunState(kMergeRunRecordSets);
    ASSERT_EQ(NoteSetTextAsset(3, UIDRef(), 0, 0), 0);
    SetRunState(kMergeRunIdle);
    MainPrefs.Set(kPrefBuildDocPageOption, int16(0));
    const char* sheets[] = {"2", "2", "5", "5", "9"};
    for (int32 page = 0; page < 5; ++page)
        EXPECT_EQ(Evaluate("_SHEET_COUNTER", FrameOn(page)).value, sheets[page]) << "page " << page;
    // A page outside the table gives the base alone.
    ScopedBuildTables::Install({0, 1, 1}, 1);
    SetSheetBases(6, 0);
    EXPECT_EQ(Evaluate("_SHEET_COUNTER", FrameOn(4)).value, "6");
}

TEST_F(KeywordLinksTest, TheLinkFetchPutsTheKeywordsValueBetweenTheLinksPrefixAndSuffix) {
    SetPStr(fExtraction->dataFunction, "_MONTH_NAME");
    fExtraction->prefixFlag = 1;
    SetPStr(fExtraction->prefix, "<");
    fExtraction->suffixFlag = 1;
    SetPStr(fExtraction->suffix, ">");
    void* data = AllocateMemoryBlock(3);
    ASSERT_NE(data, nullptr);
    std::memcpy(data, "old", 3);
    int32 length = 3;
    int16 outcome = 0;
    EXPECT_EQ(ApplyLinkPrefixSuffix(fExtraction.get(), nullptr, 0, &outcome, &data, &length, FrameOn(0), 0, nullptr, 0,
                                    0, 0),
              0);
    EXPECT_EQ(std::string(static_cast<const char*>(data), static_cast<size_t>(length)), "<July>");
    FreeMemoryBlock(data);
}

TEST_F(KeywordLinksTest, RecordKeywordsGiveTheStackPadTextAtABlankPosition) {
    for (int32 record : {4, -2, 9}) ASSERT_TRUE(RunSelectedRecords().Append(record));
    const PrefText pad = DefaultText(0, kDefaultTextStackPad);
    unsigned char oldPad[256] = {}, newPad[256] = {};
    std::memcpy(oldPad, MainPrefs.Text(pad), 256);
    SetPStr(newPad, "Stack Pad");
    MainPrefs.SetText(pad, newPad);
    ConsecutiveNumberPrefs().start = "100";
    ConsecutiveNumberPrefs().prefix = "N";
    ConsecutiveNumberPrefs().minimumWidth = 5;
    const struct {
        int32 position;
        const char* record;
        const char* consecutive;
    } cases[] = {{0, "4", "N00100"}, {1, "Stack Pad", "Stack Pad"}, {2, "9", "N00105"}};  // counted from record 4
    for (const auto& c : cases) {
        EXPECT_EQ(Value("_RECORD_NUM", c.position), c.record) << c.position;
        EXPECT_EQ(Value("_CONSECUTIVE_NUM", c.position), c.consecutive) << c.position;
    }
    MainPrefs.SetText(pad, oldPad);
}

TEST_F(KeywordLinksTest, TwoDBarcodeDataComesFromTheModuleAndAFailureLeavesTheLinkEmpty) {
    InterfacePtr<ITestOutsideModules> modules(Session(), UseDefaultIID());
    ASSERT_TRUE(modules);
    const UIDRef frame = FrameOn(0);
    const Outcome found = Evaluate("_2D_CODE_DATA", frame, 0, 0, UIDRef(), -3);
    EXPECT_EQ(found.result, 0);
    EXPECT_EQ(found.value, "2D " + std::to_string(frame.GetUID().Get()));
    EXPECT_EQ(found.fetchStatus, 0);

    // Without a page item the module is not asked and the link keeps its data.
    EXPECT_EQ(Evaluate("_2D_CODE_DATA", UIDRef()).value, "old");

    modules->SetAnswer(1338, 0, -5);
    const Outcome failed = Evaluate("_2D_CODE_DATA", frame, 0, 0, UIDRef(), -3);
    EXPECT_EQ(failed.result, -5);
    EXPECT_EQ(failed.value, "");
    EXPECT_EQ(failed.fetchStatus, -3);
}

// The merge walkers' data finishing takes a failing keyword as an empty link, not as a failure of
// the walk: the module's status goes no further, so that one failing barcode never stops a merge.
// The descriptor fetch, which answers with the keyword's status, is the other caller.
TEST_F(KeywordLinksTest, TheWalkersFinishingTakesAFailingKeywordAsAnEmptyLink) {
    InterfacePtr<ITestOutsideModules> modules(Session(), UseDefaultIID());
    ASSERT_TRUE(modules);
    modules->SetAnswer(1338, 0, -5);
    SetPStr(fExtraction->dataFunction, "_2D_CODE_DATA");
    fExtraction->prefixFlag = 1;
    SetPStr(fExtraction->prefix, "P");
    LinkStepState state;
    state.extractionRecord = fExtraction.get();
    state.item = FrameOn(0);
    state.recordNumber = 0;
    state.data = static_cast<uint8*>(AllocateMemoryBlock(3));
    ASSERT_NE(state.data, nullptr);
    std::memcpy(state.data, "old", 3);
    state.dataLength = 3;
    EXPECT_EQ(FinishLinkStepData(state, 0), 0);
    EXPECT_EQ(state.dataLength, 0) << "the link stays empty, without its prefix";
    EXPECT_EQ(state.fetchStatus, kFetchFound);
    FreeLinkStepData(state);
}

// No keyword text holds the barcode marker, and no barcode keyword begins with a keyword text:
// a keyword link is never also taken as a barcode link, nor a barcode link as a keyword link.
TEST_F(KeywordLinksTest, KeywordAndBarcodeTextsNeverTakeEachOthersLinks) {
    const char* const keywordKeys[] = {
        "0x1B9D00kTGPXKeywordLinksDravikKeywordStringKey", "0x1B9D00kTGPXKeywordLinksTimeStartKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksTimeKeywordStringKey", "0x1B9D00kTGPXKeywordLinksDateLongKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksDateKeywordStringKey", "0x1B9D00kTGPXKeywordLinksCurDocNameKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksPageNameKeywordStringKey", "0x1B9D00kTGPXKeywordLinksPageNumKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksRecordNumKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksConsecutiveNumberKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksPageSetPageNumberKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksPageSetPageCountKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksJobCountKeywordStringKey", "0x1B9D00kTGPXKeywordLinksJobsToProcessKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksDayKeywordStringKey", "0x1B9D00kTGPXKeywordLinksMonthNameKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksMonthKeywordStringKey", "0x1B9D00kTGPXKeywordLinksYearLongKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksYearKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksRead2DBarcodeDataKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksSheetCounterKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksJobSheetCounterKeywordStringKey",
        "0x1B9D00kTGPXKeywordLinksSideNumberKeywordStringKey"};
    const char* const barcodeKeys[] = {kBarcodePostnetKeywordKey, kBarcodeUSPSIMKeywordKey,
                                       kBarcodeFontPostnetKeywordKey};
    for (const char* key : keywordKeys) {
        const std::string text = PMString(key, PMString::kTranslateDuringCall).GetUTF8String();
        SCOPED_TRACE(text);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find("_BARCODE_"), std::string::npos);
        for (const char* barcode : barcodeKeys)
            EXPECT_FALSE(KeywordMatches(PMString(barcode, PMString::kTranslateDuringCall).GetUTF8String(), key));
        // Through the barcode step as the walkers run it: the keyword's link is no barcode link.
        SetPStr(fExtraction->name, text);
        void* data = AllocateMemoryBlock(3);
        ASSERT_NE(data, nullptr);
        std::memcpy(data, "old", 3);
        int32 length = 3;
        int16 applied = 0, isBarcode = 0;
        EXPECT_EQ(ApplyBarcodeKeyword(fExtraction.get(), &data, &length, &applied, 0, 0, 0, &isBarcode, 0), 0);
        EXPECT_EQ(isBarcode, 0);
        EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(length)), "old");
        FreeMemoryBlock(data);
    }
}

TEST_F(KeywordLinksTest, StampsCutTheDocumentNameOnACharacterBoundary) {
    // 127 two-byte characters and one more: 256 bytes, one past the limit.
    std::string name;
    for (int32 i = 0; i < 128; ++i) name += "\xC3\xA9";
    IDocument* other = DocumentManager::NewDocument(PMString(name));
    ASSERT_NE(other, nullptr);
    IDataBase* db = other->GetDocDataBase();
    StampDateTimeVariables(UIDRef(db, db->GetRootUID()));
    const std::string stamped = Value("_DOC_NAME");
    EXPECT_EQ(stamped, name.substr(0, 254));
    (void)DocumentManager::CloseDocument(other);

    // A name of 255 bytes (an ASCII byte and 127 characters) is kept whole.
    ClearKeywordStamps();
    const std::string fits = "a" + name.substr(0, 254);
    IDocument* third = DocumentManager::NewDocument(PMString(fits));
    ASSERT_NE(third, nullptr);
    StampDateTimeVariables(UIDRef(third->GetDocDataBase(), third->GetDocDataBase()->GetRootUID()));
    EXPECT_EQ(Value("_DOC_NAME"), fits);
    (void)DocumentManager::CloseDocument(third);
}

TEST_F(KeywordLinksTest, TheDialogsTextLinkFunctionsReadBackAndTheEngineKnowsWhatTheyStore) {
    const struct {
        const char* popup;
        const char* engineValue;  // what the engine makes of the stored keyword on the fake clock
    } cases[] = {
        {"Page Number", "1"}, {"Date", "7/4/2025"}, {"Long Date", "July 4, 2025"}, {"Time", "1:05 PM"},
        {"Document Name", "Layout"}, {"Job Count", "1"}, {"Year", "2025"},
        // No build page table and no page named: no page set, the link keeps its data.
        {"Page-Set Page Count", "old"},
    };
    for (const auto& c : cases) {
        std::string keyword;
        ASSERT_FALSE(TextLinkFunctionToKeyword(PMString(c.popup), keyword)) << c.popup;
        EXPECT_LE(keyword.size(), 31u);
        PMString popup;
        ASSERT_FALSE(KeywordToTextLinkFunction(keyword, popup)) << keyword;
        EXPECT_EQ(popup.GetUTF8String(), c.popup);
        EXPECT_EQ(Value(keyword), c.engineValue) << keyword;
    }
    std::string keyword = "kept";
    PMString popup;
    EXPECT_TRUE(TextLinkFunctionToKeyword(PMString("No Such Function"), keyword));
    EXPECT_EQ(keyword, "kept");
    EXPECT_TRUE(KeywordToTextLinkFunction("_DATE and more", popup));  // the dialog compares whole keywords
}

}  // namespace
