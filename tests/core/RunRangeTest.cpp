// The run range as the engine reads it: positions of a run mapped through its selected records,
// a stored range text tested against the run, the run's range as text, and the record count that
// op 529 reports (the run's selection, or the records of the current definition's data source).
#include "HostFixture.h"
#include "MainPrefsBlock.h"
#include "MergeRunState.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "RecordRanges.h"
#include "RequestRecords.h"
#include "RunRange.h"

#include <string>
#include <vector>


namespace {

// A small-form request as a sender builds it: a zeroed status record.
struct CountRequest {
    alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
    TGPXModuleRequest block{kModuleAbsentResult, kReqGetRecordCount, status, nullptr};
    int32 Status() const { return RecordBytes::Get<int32>(status, ModuleStatusRecord::kStatus); }
    int32 Count() const { return RecordBytes::Get<int32>(status, SmallForm::kRecordCount); }
    int16 SkipFirst() const { return RecordBytes::Get<int16>(status, SmallForm::kSkipFirstRecord); }
    uint8 Selection() const { return RecordBytes::Get<uint8>(status, SmallForm::kRecordSelection); }
};

class RunRangeTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void SetUp() override {
        HostFixture::SetUp();
        ResetMergeRunState();
        AlertLog::Clear();
    }
    void TearDown() override {
        ResetMergeRunState();
        HostFixture::TearDown();
    }
    static void Select(const std::vector<int32>& records) {
        ClearRecordNumberList(&RunSelectedRecords());
        for (int32 record : records) ASSERT_TRUE(RunSelectedRecords().Append(record));
    }
};

}  // namespace

TEST_F(RunRangeTest, PositionsMapThroughTheSelectedRecordsOnlyInsideThem) {
    struct Case {
        int32 position, offset, record;
    };
    // Without selected records every position is its own record.
    for (int32 position : {-1, 0, 5}) EXPECT_EQ(MapSelectedRecordIndex(position, 1), position);

    Select({4, 9, 12, -2});
    const std::vector<Case> cases = {
        {0, 0, 4},  {1, 0, 9},  {2, 0, 12}, {3, 0, -2},  // an empty layout slot stays -2
        {4, 0, 4},  {-1, 0, -1}, {-5, 0, -5},             // outside the list: unchanged
        {2, 1, 10}, {1, 1, 5},  {0, 1, 0},  {4, 1, -2}, {5, 1, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapSelectedRecordIndex(c.position, c.offset), c.record) << c.position << " offset " << c.offset;
}

// A stored range text is valid when every record of the run is among the records it names: the
// run's range 2 to 9, or its selected records (zero-based) when it has any.
TEST_F(RunRangeTest, AStoredRangeTextIsValidWhenItNamesEveryRecordOfTheRun) {
    const int32 first = 2, last = 9;
    struct Case {
        const char* text;
        std::vector<int32> selected;
        bool valid;
    };
    const Case cases[] = {
        {"1-10", {}, true},
        {"2-9", {}, true},
        {"3-10", {}, false},
        {"1-8", {}, false},
        {"", {}, false},
        // Texts with commas name their records, not as many records as they hold entries.
        {"1-9,100", {}, true},
        {"2-8,100", {}, false},
        {"1-3,100", {}, false},
        {"1-3,100,200,300,400,500,600", {}, false},
        {"1,2-5,7-9,20,21", {}, false},
        {"1,2-5,6,7-9", {}, true},
        {"1-20,22", {}, true},
        // With selected records (1 and 3, zero-based 0 and 2) each must be named.
        {"1,3", {0, 2}, true},
        {"1-3", {0, 2}, true},
        {"7-8", {0, 2}, false},
        {"1,4", {0, 2}, false},
        {"3", {0, 2}, false},
        // An empty slot of a build-document layout is no record.
        {"5", {4, -2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " over " + ::testing::PrintToString(c.selected));
        Select(c.selected);
        EXPECT_EQ(IsRecordRangeTextValid(PMString(c.text), &first, &last), c.valid);
    }
    EXPECT_TRUE(AlertLog::Entries().empty()) << "a range that does not cover the run is no error";

    Select({});
    EXPECT_FALSE(IsRecordRangeTextValid(PMString("1-10"), nullptr, &last));
    EXPECT_FALSE(IsRecordRangeTextValid(PMString("1-10"), &first, nullptr));
    EXPECT_FALSE(IsRecordRangeTextValid(PMString("5-3"), &first, &last));
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
    Select({0, 2});
    AlertLog::Clear();
    EXPECT_FALSE(IsRecordRangeTextValid(PMString("1,1"), &first, &last));
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
}

TEST_F(RunRangeTest, TheRunsRangeTextIsTheStoredTextOrFirstAndLast) {
    PMString text("stale");
    GetRecordRangeText(text);
    EXPECT_EQ(text.GetUTF8String(), "0-0");
    SetRunRange(3, 9);
    GetRecordRangeText(text);
    EXPECT_EQ(text.GetUTF8String(), "3-9");
    SetRunRangeText("1,4-6");
    GetRecordRangeText(text);
    EXPECT_EQ(text.GetUTF8String(), "1,4-6");
    SetRunRangeText("");
    GetRecordRangeText(text);
    EXPECT_TRUE(text.IsEmpty()) << "an empty stored text is still the run's text";
    SetRunRangeText(nullptr);
    GetRecordRangeText(text);
    EXPECT_EQ(text.GetUTF8String(), "3-9");

    // A new run starts from all records with nothing selected.
    Select({1});
    SetSkipFirstRecord(true);
    SetRunRangeText("2");
    ResetMergeRunState();
    EXPECT_EQ(GetRunFirstRecord(), 0);
    EXPECT_EQ(GetRunLastRecord(), 0);
    EXPECT_TRUE(RunSelectedRecords().IsEmpty());
    EXPECT_FALSE(IsSkipFirstRecord());
    EXPECT_EQ(GetRunRangeText(), nullptr);
}

// This program's own copy of the engine, driven through its dispatcher: the run's selection is
// reported as such, with the header flag of the preferences.
TEST_F(RunRangeTest, RecordCountRequestReportsTheSelection) {
    MainPrefs.Set(kPrefSkipHeaderRecord, uint8(1));
    Select({0, 2, 4});
    CountRequest request;
    DispatchModuleRequest(request.block.Bytes());
    EXPECT_EQ(request.block.GetResult(), 0);
    EXPECT_EQ(request.Status(), 0);
    EXPECT_EQ(request.Selection(), 1);
    EXPECT_EQ(request.Count(), 3);
    EXPECT_EQ(request.SkipFirst(), 1);

    // Without a selection nor a current definition: no records, no selection.
    ResetMergeRunState();
    MainPrefs.Set(kPrefSkipHeaderRecord, uint8(0));
    CountRequest none;
    RecordBytes::Set<uint8>(none.status, SmallForm::kRecordSelection, 7);
    RecordBytes::Set<int32>(none.status, SmallForm::kRecordCount, 7);
    DispatchModuleRequest(none.block.Bytes());
    EXPECT_EQ(none.Status(), 0);
    EXPECT_EQ(none.Selection(), 0);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.SkipFirst(), 0);
    InitModuleRequestService();
}
