// The link data steps of the merge walkers without a data source: the slot record of a merge-mode
// key on its page, the no-match handling option, a link rule's outcome, the status analysis with
// its counters and run flags, and the key cut from a run's text.
#include "../../data/RecordDefinition.h"
#include "CAlert.h"
#include "HostFixture.h"
#include "LinkSteps.h"
#include "MainPrefs.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "PStrings.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Writes a length byte and then the text, with no terminator. The text may be at most 255 bytes,
// and the destination needs room for one byte more than the text.
void SetPStr(unsigned char* destination, const std::string& text) {
    destination[0] = static_cast<unsigned char>(text.size());
    std::memcpy(destination + 1, text.data(), text.size());
}
// Takes the length from the first byte, so nothing needs to end the text and whatever lies behind
// it in the field is not read.
std::string Str(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Holds the link record and the extraction record that the step state points to. The link record
// is attached for every test; a test that needs the extraction record attaches it itself, so the
// others run without one.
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
        // The steps leave their data block in the state between calls, so it is released here,
        // while the host is still up.
        FreeLinkStepData(fState);
        ResetMergeRunState();
        HostFixture::TearDown();
    }
    std::string Data() const {
        return fState.data ? std::string(reinterpret_cast<const char*>(fState.data), size_t(fState.dataLength)) : "<none>";
    }
    void SetData(const std::string& text) {
        int32 length = fState.dataLength;
        // The length goes through a local int32 and reaches the state only after the replacement
        // succeeded. A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(ReplaceMemoryBlockBytes(reinterpret_cast<void**>(&fState.data), &length, text));
        fState.dataLength = length;
    }
    std::unique_ptr<ExtractionRecord> fExtraction;
    dbLinkRec fLink;
    LinkStepState fState;
};

// A slot key counts from 1 within its page, so the record is the page's first record plus the slot
// minus 1. Page 1 starts at record 11, and key "2" gives 11 + 2 - 1 = 12. Page -1 is expected to
// count like the first page.
TEST_F(LinkStepsTest, SlotKeysNameRecordsOfTheirPage) {
    SetPageTable({1, 11}, 1);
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
        // Starts at -1 so that a failed lookup shows whether it left a record number behind.
        int32 record = -1;
        EXPECT_EQ(SlotKeyRecord(c.page, key, &record), c.result) << c.page << " '" << c.key << "'";
        EXPECT_EQ(record, c.record) << c.page << " '" << c.key << "'";
    }
    SetPageTable({11}, 2);
    unsigned char key[kLinkKeySize] = {};
    SetPStr(key, "2");
    int32 record = -1;
    // Under kind 1 the same key would give 12; here the result is 10, one below the page's first
    // record, whatever slot the key names.
    ASSERT_EQ(SlotKeyRecord(0, key, &record), 0);
    EXPECT_EQ(record, 10) << "another layout kind gives no slot offset yet";
}

TEST_F(LinkStepsTest, NoMatchHandlingOptionDecidesWhetherTheLinkCountsUnmatched) {
    SetPageTable({11}, 1);
    MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextNoMatch), uint8(1));
    MainPrefs.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextNoMatch), "NOMATCH");
    fState.mergeKind = kMergeKindMerge;
    // Key "0" names no slot, so the fetch ends without a match and needs no data source.
    SetPStr(fLink.searchKey, "0");
    // The order matters: the counters are not reset between the passes. The first pass, with the
    // option on, raises the count to 1, and the second must leave it there. The other way round,
    // the first pass would still read 0.
    for (const uint8 option : {uint8(1), uint8(0)}) {
        MainPrefs.Set(kPrefNoDataHandling, option);
        ASSERT_EQ(FetchLinkStepData(fState, 0), 0);
        EXPECT_EQ(Data(), "NOMATCH");
        // With the option off the link passes as found although its data is the default text,
        // which is why the analysis does not count it.
        EXPECT_EQ(fState.fetchStatus, option ? kFetchNoMatch : kFetchFound);
        ASSERT_EQ(AnalyseLinkStatus(fState, 0), 0);
        EXPECT_TRUE(fState.fetchedData);
        int32 unmatched = -1;
        GetLinkFailureCounts(nullptr, nullptr, &unmatched);
        EXPECT_EQ(unmatched, 1) << "only the pass with the option on counts";
    }
    EXPECT_EQ(FetchLinkStepData(fState, 7), 7) << "a running status passes through";
}

// The calls build on each other: each one starts from the status and data the previous one left,
// unless the test sets them again.
TEST_F(LinkStepsTest, RuleOutcomes) {
    fState.extractionRecord = fExtraction.get();
    fExtraction->nodata = kNoDataUseString;
    SetPStr(fExtraction->nodatastring, "none here");
    // A rule that empties the data makes a no-data link with the record's no-data text.
    SetData("Ann");
    // A null result of length 0 with no error stands for a rule that emptied the data.
    ASSERT_EQ(ApplyLinkRuleOutcome(fState, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(fState.fetchStatus, kFetchNoData);
    EXPECT_EQ(Data(), "none here");
    // Without that text the text no-data default stands in when it is on, else nothing.
    fExtraction->nodata = 0;
    MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextNoData), uint8(1));
    MainPrefs.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextNoData), "NODATA");
    // The call before left the status at no-data; it goes back to found so that the rule again
    // empties a link that had data.
    fState.fetchStatus = kFetchFound;
    ASSERT_EQ(ApplyLinkRuleOutcome(fState, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(Data(), "NODATA");
    MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextNoData), uint8(0));
    fState.fetchStatus = kFetchFound;
    ASSERT_EQ(ApplyLinkRuleOutcome(fState, 0, nullptr, 0, 0), 0);
    // The old block has to be gone, not just shortened to length 0.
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
    // Even an error that stops the walk returns 0; the caller learns of it from stopFlag alone.
    // The data "xy" survives both errors.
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
    // With no data, the record's nodata value decides: 0 keeps the link and counts it, 1 makes it
    // not fetched, 2 marks it for deletion, 3 keeps it. Only 0 adds to the count.
    for (const Case& c : {Case{kFetchFound, 0, true, false, 0}, Case{kFetchNoData, 0, true, false, 1},
                          Case{kFetchNoData, 1, false, false, 0}, Case{kFetchNoData, 2, true, true, 0},
                          Case{kFetchNoData, 3, true, false, 0}}) {
        // Each row is counted from zero; otherwise the 1 from the second row would show up in the
        // later ones.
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
    // The bad tag is still in the state from the catalog pass, so only the merge kind differs
    // between the two results.
    ASSERT_EQ(AnalyseLinkStatus(fState, 0), 0);
    EXPECT_EQ(fState.stopFlag, 1);
    EXPECT_EQ(GetRunResultCode(), -6029);
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
    AlertLog::Clear();
    int32 errors = -1;
    GetLinkFailureCounts(&errors, nullptr, nullptr);
    // Both bad-tag passes count, the silent catalog one and the reported merge one, since the
    // counters were last reset in the loop above.
    EXPECT_EQ(errors, 2);
    // Cleared by hand, because the flag is still 1 from the bad tag and would make the last check
    // pass by itself.
    fState.stopFlag = 0;
    fState.fetchStatus = kFetchModuleFailure;
    ASSERT_EQ(AnalyseLinkStatus(fState, 0), 0);
    EXPECT_EQ(fState.stopFlag, 1);
}

// The key holds at most 64 bytes, counted in bytes and not in characters, and a cut must never
// split a UTF-8 character.
TEST_F(LinkStepsTest, RunTextKeysFitTheKeyField) {
    const std::string e = "\xC3\xA9";  // one character, two bytes
    std::string twoByteCharacters;
    // 40 characters make 80 bytes; the cut keeps 64 of them, which is 32 whole characters.
    for (int i = 0; i < 40; ++i) twoByteCharacters += e;
    struct Case {
        std::string text;
        std::string key;
    };
    for (const Case& c : {Case{std::string(64, 'a'), std::string(64, 'a')},
                          Case{std::string(65, 'a'), std::string(64, 'a')},
                          Case{twoByteCharacters, twoByteCharacters.substr(0, 64)},
                          // A character that would end one byte past the field is left out whole.
                          Case{std::string(63, 'a') + e, std::string(63, 'a')},
                          Case{std::string(62, 'a') + e, std::string(62, 'a') + e},
                          Case{"<0041>Key", "Key"}, Case{"", ""}}) {
        unsigned char key[kLinkKeySize];
        // Filled with a non-zero byte so that the empty text passes only if the cut really writes
        // a length of 0.
        std::memset(key, 0xEE, sizeof key);
        CutTextToLinkKey(c.text, key);
        EXPECT_EQ(Str(key), c.key) << c.text;
    }
}

}  // namespace
