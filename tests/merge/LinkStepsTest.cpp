// The link data steps of the merge walkers: without a data source the slot record of a merge-mode
// key on its page, the no-match handling option, the data finishing (trim, keyword value, prefix
// and suffix, running out of memory), a link rule's outcome, the status analysis with its counters
// and run flags, and the key cut from a run's text; over a data file the placeholders of finished
// data and the link rule step through the rules route of the test plug-ins.
#include "BuildTableRows.h"
#include "../../data/RecordDefinition.h"
#include "CAlert.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "HostFixture.h"
#include "HostSettings.h"
#include "LineLengthTest.h"
#include "LinkFieldData.h"
#include "LinkSteps.h"
#include "MainPrefs.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "PStrings.h"
#include "RequestRecords.h"
#include "RuleEvaluation.h"
#include "RulesClient.h"
#include "data/DataEngineFixture.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void SetPStr(unsigned char* destination, const std::string& text) {
    destination[0] = static_cast<unsigned char>(text.size());
    std::memcpy(destination + 1, text.data(), text.size());
}
std::string Str(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

class LinkStepsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void SetUp() override {
        HostFixture::SetUp();
        ResetMergeRunState();
        AlertLog::Clear();
        fExtraction = std::make_unique<ExtractionRecord>();
        std::memset(fExtraction.get(), 0, sizeof(ExtractionRecord));
        std::memset(&fLink, 0, sizeof(fLink));
        fState.linkRecord = &fLink;
    }
    void TearDown() override {
        FreeLinkStepData(fState);
        ResetMergeRunState();
        HostFixture::TearDown();
    }
    std::string Data() const {
        return fState.data ? std::string(reinterpret_cast<const char*>(fState.data), size_t(fState.dataLength)) : "<none>";
    }
    void SetData(const std::string& text) {
        int32 length = fState.dataLength;
        ASSERT_TRUE(ReplaceMemoryBlockBytes(reinterpret_cast<void**>(&fState.data), &length, text));
        fState.dataLength = length;
    }
    std::unique_ptr<ExtractionRecord> fExtraction;
    dbLinkRec fLink;
    LinkStepState fState;
};

TEST_F(LinkStepsTest, SlotKeysNameRecordsOfTheirPage) {
    // Two page sets of ten records from record 1: the pages start at records 1 and 11.
    ScopedBuildTables tables({0, 1}, 1);
    UsePageLayout(10, 1);
    struct Case {
        int32 page;
        const char* key;
        int16 result;
        int32 record;
    };
    for (const Case& c : {Case{1, "2", 0, 12}, Case{1, "1", 0, 11}, Case{0, "3", 0, 3}, Case{-1, "1", 0, 1},
                          Case{1, " 2", 0, 12},
                          // No slot number: no record before the page's first.
                          Case{1, "0", kFetchNoMatch, -1}, Case{1, "abc", kFetchNoMatch, -1},
                          Case{1, "2x", kFetchNoMatch, -1}, Case{1, "", kFetchNoMatch, -1},
                          Case{1, "-1", kFetchNoMatch, -1},
                          // A page outside the table has no first record.
                          Case{2, "1", kFetchNoMatch, -1}}) {
        unsigned char key[kLinkKeySize] = {};
        SetPStr(key, c.key);
        int32 record = -1;
        EXPECT_EQ(SlotKeyRecord(c.page, key, &record), c.result) << c.page << " '" << c.key << "'";
        EXPECT_EQ(record, c.record) << c.page << " '" << c.key << "'";
    }
    // A layout whose slots have no record offset names no record of the page either: its first
    // record less one is the page before's.
    EditMergeRunState().sequencingMode = 2;
    unsigned char key[kLinkKeySize] = {};
    SetPStr(key, "2");
    int32 record = -1;
    EXPECT_EQ(SlotKeyRecord(1, key, &record), kFetchNoMatch);
    EXPECT_EQ(record, -1);
}

// A slot past the end of the data takes the end-of-data text with the past-end outcome, and its
// record takes a slot of its page's set.
TEST_F(LinkStepsTest, ASlotPastTheDataTakesTheEndOfDataText) {
    MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextEndOfFile), uint8(1));
    MainPrefs.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextEndOfFile), "END");
    UsePageLayout(4, 8);
    MergeRunRecord& run = EditMergeRunState();
    run.runState = kMergeRunRecordSets;
    run.totalRecords = 10;
    run.stackSubsetLast = 10;
    for (int32 slot = 1; slot <= 4; ++slot) AddUsedSequenceNumber(slot);
    ScopedBuildTables tables({0}, 1);
    fState.mergeKind = kMergeKindMerge;
    SetPStr(fLink.searchKey, "3");  // record 8 + 3 - 1 = 10, the first past the data
    ASSERT_EQ(FetchLinkStepData(fState, 0), 0);
    EXPECT_EQ(fState.fetchStatus, kPastEndRecordCode);
    EXPECT_EQ(fState.recordNumber, 10);
    EXPECT_EQ(Data(), "END");
    EXPECT_EQ(CountUsedRecords(0), 1);
}

TEST_F(LinkStepsTest, NoMatchHandlingOptionDecidesWhetherTheLinkCountsUnmatched) {
    ScopedBuildTables tables({0}, 1);
    UsePageLayout(1, 11);
    MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextNoMatch), uint8(1));
    MainPrefs.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextNoMatch), "NOMATCH");
    fState.mergeKind = kMergeKindMerge;
    SetPStr(fLink.searchKey, "0");
    for (const uint8 option : {uint8(1), uint8(0)}) {
        MainPrefs.Set(kPrefNoDataHandling, option);
        fState.recordNumber = 11;  // the record of the item before
        ASSERT_EQ(FetchLinkStepData(fState, 0), 0);
        EXPECT_EQ(Data(), "NOMATCH");
        EXPECT_EQ(fState.recordNumber, -1) << "no record: rules and placeholders must not see the one before";
        EXPECT_EQ(fState.fetchStatus, option ? kFetchNoMatch : kFetchFound);
        ASSERT_EQ(AnalyseLinkStatus(fState, 0), 0);
        EXPECT_TRUE(fState.fetchedData);
        int32 unmatched = -1;
        GetLinkFailureCounts(nullptr, nullptr, &unmatched);
        EXPECT_EQ(unmatched, 1) << "only the pass with the option on counts";
    }
    // A frame's link takes the picture links' own no-match text.
    MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupPicture, kDefaultTextNoMatch), uint8(1));
    MainPrefs.SetText(DefaultText(kDefaultTextGroupPicture, kDefaultTextNoMatch), "PICTURE NOMATCH");
    fState.linkKind = 1;
    ASSERT_EQ(FetchLinkStepData(fState, 0), 0);
    EXPECT_EQ(Data(), "PICTURE NOMATCH");
    EXPECT_EQ(FetchLinkStepData(fState, 7), 7) << "a running status passes through";
}

TEST_F(LinkStepsTest, RuleOutcomes) {
    fState.extractionRecord = fExtraction.get();
    fExtraction->nodata = kNoDataUseString;
    SetPStr(fExtraction->nodatastring, "none here");
    // A rule that empties the data makes a no-data link with the record's no-data text.
    SetData("Ann");
    ASSERT_EQ(ApplyLinkRuleOutcome(fState, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(fState.fetchStatus, kFetchNoData);
    EXPECT_EQ(Data(), "none here");
    // Without that text the text no-data default stands in when it is on, else nothing.
    fExtraction->nodata = 0;
    MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextNoData), uint8(1));
    MainPrefs.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextNoData), "NODATA");
    fState.fetchStatus = kFetchFound;
    ASSERT_EQ(ApplyLinkRuleOutcome(fState, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(Data(), "NODATA");
    // A frame's link takes the text links' no-data default too, not the picture links' own.
    MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupPicture, kDefaultTextNoData), uint8(1));
    MainPrefs.SetText(DefaultText(kDefaultTextGroupPicture, kDefaultTextNoData), "PICTURE NODATA");
    fState.linkKind = 1;
    fState.fetchStatus = kFetchFound;
    SetData("Ann");
    ASSERT_EQ(ApplyLinkRuleOutcome(fState, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(Data(), "NODATA");
    fState.linkKind = 0;
    MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextNoData), uint8(0));
    fState.fetchStatus = kFetchFound;
    ASSERT_EQ(ApplyLinkRuleOutcome(fState, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(Data(), "<none>");
    // Data a rule makes for a no-data link makes it found.
    const uint8 made[] = {'x', 'y'};
    ASSERT_EQ(ApplyLinkRuleOutcome(fState, 0, made, 2, 0), 0);
    EXPECT_EQ(fState.fetchStatus, kFetchFound);
    EXPECT_EQ(Data(), "xy");
    // Errors: -1014 is a bad tag, any other stops the walk.
    ASSERT_EQ(ApplyLinkRuleOutcome(fState, -1014, nullptr, 0, 0), 0);
    EXPECT_EQ(fState.fetchStatus, kFetchBadTag);
    EXPECT_EQ(fState.stopFlag, 0);
    ASSERT_EQ(ApplyLinkRuleOutcome(fState, -5, nullptr, 0, 0), 0);
    EXPECT_EQ(fState.stopFlag, 1);
    EXPECT_EQ(Data(), "xy");
}

TEST_F(LinkStepsTest, StatusAnalysis) {
    fState.extractionRecord = fExtraction.get();
    struct Case {
        int16 fetchStatus;
        int16 nodata;
        bool fetched;
        bool deleteLink;
        int32 withoutData;
    };
    SetData("v");
    for (const Case& c : {Case{kFetchFound, 0, true, false, 0}, Case{kFetchNoData, 0, true, false, 1},
                          Case{kFetchNoData, 1, false, false, 0}, Case{kFetchNoData, 2, true, true, 0},
                          Case{kFetchNoData, 3, true, false, 0}}) {
        ResetLinkFailureCounters();
        fExtraction->nodata = c.nodata;
        fState.fetchStatus = c.fetchStatus;
        ASSERT_EQ(AnalyseLinkStatus(fState, 0), 0);
        int32 withoutData = -1;
        GetLinkFailureCounts(nullptr, &withoutData, nullptr);
        EXPECT_EQ(fState.fetchedData, c.fetched) << c.fetchStatus << "/" << c.nodata;
        EXPECT_EQ(fState.deleteLink, c.deleteLink) << c.fetchStatus << "/" << c.nodata;
        EXPECT_EQ(withoutData, c.withoutData) << c.fetchStatus << "/" << c.nodata;
    }
    // Flags of the link or of its extraction record.
    fExtraction->deleteline = 2;
    fExtraction->locked = 1;
    fLink.flagAm = 1;
    ASSERT_EQ(AnalyseLinkStatus(fState, 0), 0);
    EXPECT_EQ(fState.deleteLineMode, 2);
    EXPECT_TRUE(fState.linkLocked);
    EXPECT_TRUE(fState.associated);

    // A bad tag in catalog processing marks the run; in a merge-mode job it is reported and stops.
    fState.fetchStatus = kFetchBadTag;
    fState.mergeKind = kMergeKindCatalog;
    ASSERT_EQ(AnalyseLinkStatus(fState, 0), 0);
    EXPECT_TRUE(GetRunDefinitionError());
    EXPECT_EQ(fState.stopFlag, 0);
    EXPECT_TRUE(AlertLog::Entries().empty());
    fState.mergeKind = kMergeKindMerge;
    ASSERT_EQ(AnalyseLinkStatus(fState, 0), 0);
    EXPECT_EQ(fState.stopFlag, 1);
    EXPECT_EQ(GetRunResult(), -6029);
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
    AlertLog::Clear();
    int32 errors = -1;
    GetLinkFailureCounts(&errors, nullptr, nullptr);
    EXPECT_EQ(errors, 2);
    fState.stopFlag = 0;
    fState.fetchStatus = kFetchModuleFailure;
    ASSERT_EQ(AnalyseLinkStatus(fState, 0), 0);
    EXPECT_EQ(fState.stopFlag, 1);
}

// A key taken from a run's text is compared with the data source's keys byte for byte: it is
// written in the source's encoding, UTF-8 or the platform's single-byte one.
TEST_F(LinkStepsTest, RunTextKeysFitTheKeyField) {
    const std::string e = "\xC3\xA9";  // one character, two bytes in UTF-8
    std::string twoByteCharacters;
    for (int i = 0; i < 40; ++i) twoByteCharacters += e;
    struct Case {
        std::string text;
        int16 utf8;
        std::string key;
    };
    for (const Case& c : {Case{std::string(64, 'a'), 1, std::string(64, 'a')},
                          Case{std::string(65, 'a'), 1, std::string(64, 'a')},
                          Case{twoByteCharacters, 1, twoByteCharacters.substr(0, 64)},
                          // A character that would end one byte past the field is left out whole.
                          Case{std::string(63, 'a') + e, 1, std::string(63, 'a')},
                          Case{std::string(62, 'a') + e, 1, std::string(62, 'a') + e},
                          Case{"<0041>Key", 1, "Key"}, Case{"", 1, ""},
                          // A single-byte source: one byte a character, 64 characters.
                          Case{"Caf" + e, 0, "Caf\xE9"},
                          Case{twoByteCharacters + twoByteCharacters, 0, std::string(64, '\xE9')},
                          Case{std::string(65, 'a'), 0, std::string(64, 'a')},
                          Case{"<0041>Key", 0, "Key"}}) {
        unsigned char key[kLinkKeySize];
        std::memset(key, 0xEE, sizeof key);
        CutTextToLinkKey(c.text, c.utf8, key);
        EXPECT_EQ(Str(key), c.key) << c.text << " utf8 " << c.utf8;
    }
}

// ---- Data finishing ---------------------------------------------------------------------------

TEST_F(LinkStepsTest, FinishingTrimsSpacesAndEmptiedFoundDataHasNoData) {
    fState.extractionRecord = fExtraction.get();
    struct Case {
        uint8 trim;
        const char* data;
        int16 fetchIn;
        const char* finished;
        int16 fetchOut;
    };
    for (const Case& c : {Case{1, "  Ann  ", kFetchFound, "Ann", kFetchFound},
                          Case{0, "  Ann  ", kFetchFound, "  Ann  ", kFetchFound},
                          Case{1, "\tAnn ", kFetchFound, "\tAnn", kFetchFound},  // only spaces go
                          Case{1, " ", kFetchFound, "", kFetchNoData},
                          Case{0, " ", kFetchFound, " ", kFetchFound},
                          // A bad tag or a key without a match keeps its outcome.
                          Case{1, "  ", kFetchBadTag, "", kFetchBadTag},
                          Case{1, "  ", kFetchNoMatch, "", kFetchNoMatch}}) {
        SCOPED_TRACE(std::string("'") + c.data + "' trim " + std::to_string(c.trim));
        MainPrefs.Set(kPrefTrimFieldSpaces, c.trim);
        SetData(c.data);
        fState.fetchStatus = c.fetchIn;
        ASSERT_EQ(FinishLinkStepData(fState, 0), 0);
        EXPECT_EQ(Data(), c.finished);
        EXPECT_EQ(fState.fetchStatus, c.fetchOut);
    }
}

TEST_F(LinkStepsTest, FinishingWithoutExtractionRecordOrDataOnlyCopies) {
    MainPrefs.Set(kPrefTrimFieldSpaces, uint8(1));
    SetData(" Ann ");
    const uint8* before = fState.data;
    fState.fetchStatus = kFetchNoData;
    ASSERT_EQ(FinishLinkStepData(fState, 0), 0);
    EXPECT_NE(fState.data, before) << "a new block";
    EXPECT_EQ(Data(), " Ann ") << "unchanged without an extraction record";
    EXPECT_EQ(fState.fetchStatus, kFetchNoData);

    FreeLinkStepData(fState);
    fState.extractionRecord = fExtraction.get();
    fExtraction->prefixFlag = 1;
    SetPStr(fExtraction->prefix, "P");
    fState.fetchStatus = kFetchFound;
    ASSERT_EQ(FinishLinkStepData(fState, 0), 0);
    EXPECT_EQ(Data(), "<none>") << "no data, no prefix";
    EXPECT_EQ(FinishLinkStepData(fState, 7), 7) << "a running status passes through";
}

TEST_F(LinkStepsTest, AKeywordLinkTakesItsValueAndClearsNoData) {
    HostSettings::SetFakeDateTime(HostDateTime{2025, 7, 4, 13, 5, 0});
    fState.extractionRecord = fExtraction.get();
    SetPStr(fExtraction->dataFunction, "_YEAR");
    MainPrefs.Set(kPrefTrimFieldSpaces, uint8(1));
    SetData("   ");
    ASSERT_EQ(FinishLinkStepData(fState, 0), 0);
    EXPECT_EQ(Data(), "25");
    EXPECT_EQ(fState.fetchStatus, kFetchFound) << "the keyword's value is data";
    // A link that is no keyword link keeps its emptied data as no data.
    SetPStr(fExtraction->dataFunction, "YEAR");
    SetData("   ");
    ASSERT_EQ(FinishLinkStepData(fState, 0), 0);
    EXPECT_EQ(Data(), "");
    EXPECT_EQ(fState.fetchStatus, kFetchNoData);
}

TEST_F(LinkStepsTest, PrefixAndSuffixFollowTheirFlagsTheOutcomeAndTheStyleRecord) {
    fState.extractionRecord = fExtraction.get();
    SetPStr(fExtraction->prefix, "<");
    SetPStr(fExtraction->suffix, ">");
    StyleRecord style{};
    struct Case {
        uint8 prefix;
        uint8 suffix;
        int16 fetchStatus;
        uint8 withStyleOption;
        bool style;
        const char* finished;
    };
    for (const Case& c : {Case{1, 1, kFetchFound, 0, false, "<v>"}, Case{1, 0, kFetchFound, 0, false, "<v"},
                          Case{0, 1, kFetchFound, 0, false, "v>"}, Case{0, 0, kFetchFound, 1, false, "v"},
                          Case{1, 1, kFetchNoData, 1, false, "v"}, Case{1, 1, kFetchNoMatch, 1, false, "v"},
                          Case{1, 1, kFetchBadTag, 1, false, "v"},
                          // A style record applies: only with the option on.
                          Case{1, 1, kFetchFound, 0, true, "v"}, Case{1, 1, kFetchFound, 1, true, "<v>"}}) {
        SCOPED_TRACE(std::to_string(c.prefix) + std::to_string(c.suffix) + " fetch " + std::to_string(c.fetchStatus) +
                     " option " + std::to_string(c.withStyleOption) + (c.style ? " style" : ""));
        fExtraction->prefixFlag = c.prefix;
        fExtraction->suffixFlag = c.suffix;
        fState.fetchStatus = c.fetchStatus;
        MainPrefs.Set(kPrefAffixWithStyleRecord, c.withStyleOption);
        fState.styleRecord = c.style ? &style : nullptr;
        SetData("v");
        ASSERT_EQ(FinishLinkStepData(fState, 0), 0);
        EXPECT_EQ(Data(), c.finished);
    }

    // A platform-text prefix ("\xE9", e acute) joins UTF-8 data as UTF-8, other data as it is.
    fState.styleRecord = nullptr;
    fState.fetchStatus = kFetchFound;
    fExtraction->prefixFlag = 1;
    fExtraction->suffixFlag = 0;
    SetPStr(fExtraction->prefix, "\xE9 ");
    for (const int16 utf8 : {int16(1), int16(0)}) {
        fState.sourceIsUTF8 = utf8;
        SetData("\xC3\xBC");  // u umlaut in UTF-8
        ASSERT_EQ(FinishLinkStepData(fState, 0), 0);
        EXPECT_EQ(Data(), utf8 ? "\xC3\xA9 \xC3\xBC" : "\xE9 \xC3\xBC");
    }
}

TEST_F(LinkStepsTest, FinishingOutOfMemoryGives113AndLeavesTheData) {
    struct Unset {
        ~Unset() { ::unsetenv("VRQ_MEMORY_FAULT"); }
    } unset;
    // Without an extraction record: the copy fails.
    SetData("Ann");
    const uint8* before = fState.data;
    ::setenv("VRQ_MEMORY_FAULT", "1", 1);
    EXPECT_EQ(FinishLinkStepData(fState, 0), kLinkValueMemoryError);
    ::unsetenv("VRQ_MEMORY_FAULT");
    EXPECT_EQ(fState.data, before);
    EXPECT_EQ(Data(), "Ann");
    // With a prefix to add: the data is left as the trim made it.
    fState.extractionRecord = fExtraction.get();
    fExtraction->prefixFlag = 1;
    SetPStr(fExtraction->prefix, "P:");
    MainPrefs.Set(kPrefTrimFieldSpaces, uint8(1));
    SetData(" Ann ");
    ::setenv("VRQ_MEMORY_FAULT", "1", 1);
    EXPECT_EQ(FinishLinkStepData(fState, 0), kLinkValueMemoryError);
    ::unsetenv("VRQ_MEMORY_FAULT");
    EXPECT_EQ(Data(), "Ann");
    EXPECT_EQ(fState.fetchStatus, kFetchFound);
}

}  // namespace

// ---- Over a data file: placeholders and the link rule --------------------------------------

namespace {

const std::string kShopDefinitions =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" 3:\"Price\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Price\" extractionRecord;\r\n\t\t\"Price\" field;\r\n";
const char kShopData[] = "k0,Ann,9.90\nk1,Bob,1.00\n";

// With the test plug-ins, whose rules route answers link rules as a test tells it.
class LinkStepsDataTest : public DataEngineFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {}; }
    void SetUp() override {
        DataEngineFixture::SetUp();
        ResetMergeRunState();
        ResetRuleEvaluationState();
        gEngineState.RunStatus = 0;
        std::string name;
        ASSERT_EQ(LoadDefinitionsFile(kShopDefinitions, name), 0);
        RecordDefinition* definition = RefreshCurrentDefinition();
        ASSERT_NE(definition, nullptr);
        OpenDataSource* source = nullptr;
        ASSERT_EQ(OpenCommaData(definition, "shop.csv", kShopData, &source), 0);
        std::memset(&fExtraction, 0, sizeof fExtraction);
        std::memset(&fLink, 0, sizeof fLink);
        fState.linkRecord = &fLink;
        fState.extractionRecord = &fExtraction;
        fState.recordNumber = 1;
        fState.updateContent = true;
        MainPrefs.Set(kPrefRulesOn, uint8(1));
        SetPStr(fLink.ruleName, "Rule");
        if (InterfacePtr<ITestService> service(Session(), UseDefaultIID()); service) service->Log().clear();
        Control()->SetRulesAnswer(kRulesEvaluateLinkRuleOp, 0);
    }
    void TearDown() override {
        FreeLinkStepData(fState);
        ResetMergeRunState();
        gEngineState.RunStatus = 0;
        FreeDataSourceState();
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        DataEngineFixture::TearDown();
    }
    InterfacePtr<ITestModuleControl> Control() const { return InterfacePtr<ITestModuleControl>(Session(), UseDefaultIID()); }
    size_t RuleRequests() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        size_t count = 0;
        for (const std::string& line : service->Log())
            count += line.rfind("AQMw request " + std::to_string(kRulesEvaluateLinkRuleOp) + " ", 0) == 0;
        return count;
    }
    void SetData(const std::string& text) {
        int32 length = fState.dataLength;
        ASSERT_TRUE(ReplaceMemoryBlockBytes(reinterpret_cast<void**>(&fState.data), &length, text));
        fState.dataLength = length;
    }
    std::string Data() const {
        return fState.data ? std::string(reinterpret_cast<const char*>(fState.data), size_t(fState.dataLength)) : "<none>";
    }

    ExtractionRecord fExtraction;
    dbLinkRec fLink;
    LinkStepState fState;
};

TEST_F(LinkStepsDataTest, FinishedDataHasItsPlaceholdersExpandedForTheRecord) {
    fExtraction.suffixFlag = 1;
    SetPStr(fExtraction.suffix, " <$Name>");
    SetData("<$Price>");
    ASSERT_EQ(FinishLinkStepData(fState, 0), 0);
    EXPECT_EQ(Data(), "1.00 Bob") << "the suffix is added before the placeholders are expanded";
    // A placeholder that finds nothing stays and does not fail the link.
    fExtraction.suffixFlag = 0;
    SetData("<$Nope>");
    ASSERT_EQ(FinishLinkStepData(fState, 0), 0);
    EXPECT_EQ(Data(), "<$Nope>");
    EXPECT_EQ(fState.fetchStatus, kFetchFound);
    // Also without an extraction record.
    fState.extractionRecord = nullptr;
    SetData("[$Name]");
    ASSERT_EQ(FinishLinkStepData(fState, 0), 0);
    EXPECT_EQ(Data(), "Bob");
}

TEST_F(LinkStepsDataTest, TheRuleStepRunsOnlyForUpdatesWithRulesOnAndANamedRule) {
    Control()->SetLinkRuleData("", -1);  // a rule that runs empties the data
    struct Case {
        const char* what;
        int16 fetchStatus;
        bool update;
        uint8 rulesOn;
        const char* rule;
    };
    for (const Case& c : {Case{"bad tag", kFetchBadTag, true, 1, "Rule"}, Case{"no match", kFetchNoMatch, true, 1, "Rule"},
                          Case{"no update", kFetchFound, false, 1, "Rule"}, Case{"rules off", kFetchFound, true, 0, "Rule"},
                          Case{"no rule", kFetchFound, true, 1, ""}}) {
        SCOPED_TRACE(c.what);
        fState.fetchStatus = c.fetchStatus;
        fState.updateContent = c.update;
        MainPrefs.Set(kPrefRulesOn, c.rulesOn);
        SetPStr(fLink.ruleName, c.rule);
        SetData("Ann");
        ASSERT_EQ(RunLinkRuleStep(fState, 0), 0);
        EXPECT_EQ(Data(), "Ann");
        EXPECT_EQ(fState.fetchStatus, c.fetchStatus);
        EXPECT_EQ(RuleRequests(), 0u);
    }
    EXPECT_EQ(RunLinkRuleStep(fState, 7), 7) << "a running status passes through";

    // Data the rule's 16-bit length holds goes to the rule; one byte more does not, and is kept.
    fState.fetchStatus = kFetchFound;
    fState.updateContent = true;
    MainPrefs.Set(kPrefRulesOn, uint8(1));
    SetPStr(fLink.ruleName, "Rule");
    Control()->SetLinkRuleData("short", -1);
    SetData(std::string(size_t(kLinkRuleDataMax), 'a'));
    ASSERT_EQ(RunLinkRuleStep(fState, 0), 0);
    EXPECT_EQ(Data(), "short");
    EXPECT_EQ(RuleRequests(), 1u);
    const std::string tooLong(size_t(kLinkRuleDataMax) + 1, 'a');
    SetData(tooLong);
    ASSERT_EQ(RunLinkRuleStep(fState, 0), 0);
    EXPECT_EQ(Data(), tooLong);
    EXPECT_EQ(RuleRequests(), 1u);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_NE(AlertLog::Entries()[0].text.find("too long for its rule \"Rule\""), std::string::npos)
        << AlertLog::Entries()[0].text;
    AlertLog::Clear();
}

TEST_F(LinkStepsDataTest, ARuleThatEmptiesTheDataMakesANoDataLinkWithItsNoDataString) {
    fExtraction.nodata = kNoDataUseString;
    SetPStr(fExtraction.nodatastring, "none here");
    SetPStr(fLink.searchKey, "k1");
    Control()->SetLinkRuleData("", -1);
    SetData("Ann");
    ASSERT_EQ(RunLinkRuleStep(fState, 0), 0);
    EXPECT_EQ(RuleRequests(), 1u);
    EXPECT_EQ(fState.fetchStatus, kFetchNoData);
    EXPECT_EQ(Data(), "none here");
    // The rule was asked for the record counted from 1, with the link's value and key.
    const unsigned char* context = GetRuleContextRecord();
    EXPECT_EQ(RecordBytes::Get<int32>(context, RuleContext::kRecordNumber), 2);
    EXPECT_EQ(Str(context + RuleContext::kCallerText), "Ann");
    EXPECT_EQ(Str(context + RuleContext::kKeyText), "k1");
    ASSERT_EQ(AnalyseLinkStatus(fState, 0), 0);
    EXPECT_TRUE(fState.fetchedData) << "no-data text 3 keeps the link's text";
}

TEST_F(LinkStepsDataTest, WhatARuleGivesIsTakenWithItsPlaceholdersExpanded) {
    // A rule that leaves the data alone (a rules plug-in that does not answer) keeps it.
    SetData("Ann");
    ASSERT_EQ(RunLinkRuleStep(fState, 0), 0);
    EXPECT_EQ(Data(), "Ann");
    EXPECT_EQ(fState.fetchStatus, kFetchFound);
    // A rule's text for a no-data link makes it found; its placeholders are expanded.
    Control()->SetLinkRuleData("at <$Price>", -1);
    fState.fetchStatus = kFetchNoData;
    SetData("");
    ASSERT_EQ(RunLinkRuleStep(fState, 0), 0);
    EXPECT_EQ(fState.fetchStatus, kFetchFound);
    EXPECT_EQ(Data(), "at 1.00");
    // A rule that states more bytes than its block holds is read up to the block's end.
    Control()->SetLinkRuleData("abc", 4);
    ASSERT_EQ(RunLinkRuleStep(fState, 0), 0);
    EXPECT_EQ(Data(), "abc");
    Control()->SetLinkRuleData("abc", 3);
    ASSERT_EQ(RunLinkRuleStep(fState, 0), 0);
    EXPECT_EQ(Data(), "abc");
    Control()->SetLinkRuleData("abc", 2);
    ASSERT_EQ(RunLinkRuleStep(fState, 0), 0);
    EXPECT_EQ(Data(), "ab");
    // A rule error that stops the merge sets the stop flag and leaves the data.
    Control()->SetRulesAnswer(kRulesEvaluateLinkRuleOp, -1066);
    ASSERT_EQ(RunLinkRuleStep(fState, 0), 0);
    EXPECT_EQ(fState.stopFlag, 1);
    EXPECT_EQ(Data(), "ab");
    EXPECT_TRUE(AlertLog::Entries().empty());
}

}  // namespace

namespace {

// A line test's link fetches the record the test found for its extraction record; a link whose
// record the test has no result for fetches the first.
TEST_F(LinkStepsDataTest, ALineTestLinkFetchesTheRecordTheTestFound) {
    RecordDefinition* definition = RefreshCurrentDefinition();
    ASSERT_NE(definition, nullptr);
    OpenDataSource* source = nullptr;
    ASSERT_EQ(OpenCommaData(definition, "tested.csv", "k0,Al,9.90\nk1,Bobby,1.00\n", &source), 0);
    fState.definition = definition;
    fState.dataSource = source;
    fState.extractionRecord = nullptr;
    fState.mergeKind = kMergeKindLineTest;
    // The longest names are on record 1; the prices are as long on both, so record 0 keeps them.
    int16 stopped = -1;
    ASSERT_EQ(RunLineLengthTest(definition, source, 0, 0, 2, 0, 1, &stopped, 0), 0);
    struct Case {
        const char* link;
        int32 record;
        const char* data;
    };
    for (const Case& c : {Case{"Name", 1, "Bobby"}, Case{"Price", 0, "9.90"}}) {
        SCOPED_TRACE(c.link);
        SetPStr(fLink.extractionRecord, c.link);
        fState.extractionRecord = nullptr;  // the link's own, as preparing the item finds it
        ASSERT_EQ(FetchLinkStepData(fState, 0), 0);
        EXPECT_EQ(fState.recordNumber, c.record);
        EXPECT_EQ(Data(), c.data);
    }
    ClearLineTestResults();
    SetPStr(fLink.extractionRecord, "Name");
    fState.extractionRecord = nullptr;
    ASSERT_EQ(FetchLinkStepData(fState, 0), 0);
    EXPECT_EQ(Data(), "Al");
}

// The line test keeps, per extraction record, the record of the longest or shortest finished text
// of the range; a tie keeps the earlier record, and a field empty in every record its first.
TEST_F(LinkStepsDataTest, TheLineTestKeepsEachFieldsExtremeRecord) {
    RecordDefinition* definition = RefreshCurrentDefinition();
    ASSERT_NE(definition, nullptr);
    OpenDataSource* source = nullptr;
    ASSERT_EQ(OpenCommaData(definition, "range.csv", "k0,Ann,9.90\nk1,Bobby,1.0\nk2,Al,12.50\nk3,Berta,3\nk4,,\n",
                            &source),
              0);
    struct Case {
        int32 first, count;
        int16 longest;
        int32 name, price;  // the records found
    } cases[] = {
        {0, 4, 1, 1, 2},  // Bobby and Berta tie: the earlier stays
        {0, 4, 0, 2, 3},
        {1, 3, 1, 1, 2},
        {4, 1, 1, 4, 4},  // empty in every record: the first record of the range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << "+" << c.count << " longest " << c.longest);
        int16 stopped = -1;
        ASSERT_EQ(RunLineLengthTest(definition, source, 0, c.first, c.count, 0, c.longest, &stopped, 0), 0);
        EXPECT_EQ(stopped, 0);
        unsigned char name[] = "\x04Name";
        unsigned char price[] = "\x05Price";
        EXPECT_EQ(FindLineTestRecord(name), c.name);
        EXPECT_EQ(FindLineTestRecord(price), c.price);
    }
    int16 stopped = 0;
    EXPECT_EQ(RunLineLengthTest(definition, source, 0, 0, 4, 0, 1, &stopped, 5), 5);
    ClearLineTestResults();
}

// A merge-mode link's key is a slot of its page: slot 2 on a page whose first record is 11 merges
// record 12; a key that names no slot merges the no-match text, no other record's data.
TEST_F(LinkStepsDataTest, AMergeModeSlotKeyFetchesItsPagesRecord) {
    std::string rows;
    for (int i = 0; i < 15; ++i) rows += "k" + std::to_string(i) + ",R" + std::to_string(i) + ",1\n";
    RecordDefinition* definition = RefreshCurrentDefinition();
    ASSERT_NE(definition, nullptr);
    OpenDataSource* source = nullptr;
    ASSERT_EQ(OpenCommaData(definition, "pages.csv", rows, &source), 0);
    ScopedBuildTables tables({0}, 1);
    UsePageLayout(1, 11);
    fState.definition = definition;
    fState.dataSource = source;
    fState.extractionRecord = nullptr;
    fState.mergeKind = kMergeKindMerge;
    fState.updateContent = false;
    MainPrefs.Set(kPrefNoDataHandling, uint8(1));
    SetPStr(fLink.extractionRecord, "Name");
    struct Case {
        const char* key;
        int16 fetchStatus;
        int32 record;
        const char* data;
    };
    // The state goes from item to item: the style record of the link fetched before is not this
    // link's, which names none.
    StyleRecord before{};
    for (const Case& c : {Case{"1", kFetchFound, 11, "R11"}, Case{"2", kFetchFound, 12, "R12"},
                          Case{"0", kFetchNoMatch, -1, "NOMATCH"}}) {
        SCOPED_TRACE(c.key);
        SetPStr(fLink.searchKey, c.key);
        fState.styleRecord = &before;
        ASSERT_EQ(FetchLinkStepData(fState, 0), 0);
        EXPECT_EQ(fState.styleRecord, nullptr);
        EXPECT_EQ(fState.fetchStatus, c.fetchStatus);
        EXPECT_EQ(fState.recordNumber, c.record);
        EXPECT_EQ(Data(), c.data);
    }
}

}  // namespace
