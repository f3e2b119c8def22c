// The run-state setters that module requests and walkers use, each at the edges of what it takes:
// the current record inside the run's records, the records to process held to the record count,
// records per page below 1 refused (the run divides by it), and the idle test.
#include "MergeRunState.h"

#include <gtest/gtest.h>

namespace {

class MergeRunStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMergeRunState();
        EditMergeRunState().totalRecords = 7;
    }
    void TearDown() override { ResetMergeRunState(); }
};

}  // namespace

TEST_F(MergeRunStateTest, TheCurrentRecordIsARecordOfTheRun) {
    struct Case {
        int32 number;
        int32 answer;
        int32 index;  // the current record index afterwards (it starts at 2)
    };
    const Case cases[] = {{0, 0, 2}, {1, 1, 0}, {7, 1, 6}, {8, 0, 2}, {-1, 0, 2}, {INT32_MIN, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EditMergeRunState().currentRecordIndex = 2;
        EXPECT_EQ(SetCurrentRecordNumber(c.number), c.answer);
        EXPECT_EQ(EditMergeRunState().currentRecordIndex, c.index);
    }
}

TEST_F(MergeRunStateTest, RecordsToProcessAreHeldToTheRecordCount) {
    EXPECT_EQ(SetRecordsToProcess(6), 1);
    EXPECT_EQ(EditMergeRunState().runRecordCount, 6);
    EXPECT_EQ(SetRecordsToProcess(8), 1);
    EXPECT_EQ(EditMergeRunState().runRecordCount, 7);
}

TEST_F(MergeRunStateTest, FewerThanOneRecordPerPageIsRefused) {
    EXPECT_EQ(SetRecordsPerPage(3), 1);
    EXPECT_EQ(SetRecordsPerPage(0), 0);
    EXPECT_EQ(SetRecordsPerPage(-4), 0);
    EXPECT_EQ(EditMergeRunState().recordsPerPage, 3);
    EXPECT_EQ(SetRecordsPerPage(1), 1);
    EXPECT_EQ(EditMergeRunState().recordsPerPage, 1);
}

TEST_F(MergeRunStateTest, EachSetterStoresItsOwnField) {
    EXPECT_EQ(SetRecordsProcessed(4), 1);
    EXPECT_EQ(SetLayoutKind(kSequenceCutAndStack), 1);
    EXPECT_EQ(SetPadPrefFlag(1), 1);
    EXPECT_EQ(SetRecordSetCount(5), 1);
    EXPECT_EQ(SetStackWindowStart(2), 1);
    EXPECT_EQ(SetStackWindowEnd(9), 1);
    EXPECT_EQ(SetRunResult(-6029), 1);
    const MergeRunRecord& run = EditMergeRunState();
    EXPECT_EQ(run.runProgress, 4);
    EXPECT_EQ(run.sequencingMode, kSequenceCutAndStack);
    EXPECT_EQ(run.overflowWarningFlag, 1);
    EXPECT_EQ(run.overflowFlag, 0);
    EXPECT_EQ(run.recordSets, 5);
    int32 first = 0, last = 0;
    GetStackSubsetFirst(&first);
    GetStackSubsetLast(&last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 9);
    EXPECT_EQ(GetRunResult(), -6029);

    EXPECT_TRUE(IsMergeRunIdle());
    SetRunState(kMergeRunRecordSets);
    EXPECT_FALSE(IsMergeRunIdle());
}
