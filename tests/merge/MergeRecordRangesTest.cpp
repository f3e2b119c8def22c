// Record ranges over documents as the host holds them, with a record definition loaded as start-up
// loads it and its comma data file: how a range advances the run (by layout kind, records per
// page and preview), a merged range's passes and clean-up, a range whose walkers cannot start, the
// pages flagged for deletion, and the set-up of a module-requested run with its refusals.
#include "host/document/LayoutFixture.h"

#include "BuildTables.h"
#include "AssetCollection.h"
#include "CatalogRunner.h"
#include "CurrentDefinitionState.h"
#include "DataConnection.h"
#include "DataSource.h"
#include "DefinitionSet.h"
#include "DialogHelpers.h"
#include "EngineAccessors.h"
#include "EngineState.h"
#include "IDialog.h"
#include "IndexScan.h"
#include "ItemDataBlocks.h"
#include "ItemMarks.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeDialogs.h"
#include "MergeLaunch.h"
#include "MergeRecordRanges.h"
#include "MergeRunState.h"
#include "Progress.h"
#include "RecordDefinition.h"
#include "RecordRanges.h"
#include "RunFlags.h"
#include "TagBlocks.h"
#include "TestHelpers.h"
#include "TransTables.h"
#include "MergeEngineSetUp.h"
#include "../tags/TagTestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n";

constexpr const char* kRows = "k1,Ann\nk2,Bob\nk3,Cy\nk4,Di\nk5,Ed\nk6,Fay\nk7,Gus\n";
constexpr int32 kRecordCount = 7;

class MergeRecordRangesTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        merge_testing::StartEngine();
        MainPrefs.Set(kPrefProcessingMode, int32(kMergeResultBuildDocument));
        fDefinition = tag_testing::LoadDefinitionsText(fRoot, kDefinitions);
        ASSERT_NE(fDefinition, nullptr);
        // The user opened the data once (its index built), as before any module runs a job.
        OpenDataSource* source = nullptr;
        ASSERT_EQ(data_engine_testing::OpenCommaDataFile(fDefinition, fRoot / "Data" / "people.csv", kRows, &source), 0);
        ASSERT_NE(source, nullptr);
        EditMergeRunState().runDocument = UIDRef(fDB, fDB->GetRootUID());
    }
    void TearDown() override {
        merge_testing::StopEngine();
        LayoutFixture::TearDown();
    }
    // The run of `kind` over the seven records, N records per page, one record set per range.
    static void RunOf(int32 kind, int32 n, int16 preview) {
        MergeRunRecord& run = EditMergeRunState();
        run.totalRecords = kRecordCount;
        run.runRecordCount = kRecordCount;
        run.runProgress = 0;
        run.currentRecordIndex = 0;
        run.sequencingMode = kind;
        run.recordsPerPage = n;
        run.recordSets = 1;
        SetBuildTemplatePageCount(1);
        run.preview = preview;
    }
    RecordDefinition* fDefinition = nullptr;
};

}  // namespace

// A range without merging (op 504's merge flag 0) only advances the run: N records per set in
// layout kind 1, one per set in the stacked kinds, none in any other kind (whose current record
// still moves by the sets), never past the records to process; in preview the current record stays.
TEST_F(MergeRecordRangesTest, ARangeAdvancesByItsRecordSets) {
    struct Case {
        const char* name;
        int32 kind;
        int16 preview;
        std::vector<int32> processed;
        std::vector<int32> current;
    };
    const Case cases[] = {
        {"kind 1, N = 3", kSequenceCopies, 0, {3, 6, 7}, {3, 6, 7}},
        {"preview", kSequenceCopies, 1, {3, 6, 7}, {0, 0, 0}},
        {"stacked", kSequenceCutAndStack, 0, {1, 2, 3}, {1, 2, 3}},
        {"no slots", 0, 0, {0, 0, 0}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOf(c.kind, 3, c.preview);
        for (size_t i = 0; i < c.processed.size(); ++i) {
            EXPECT_EQ(ProcessRecordRange(fDoc, 0, 0, 0, nullptr, 0), 0);
            int32 processed = 0, current = 0;
            GetRunProgress(&processed);
            GetCurrentRecordNumber(&current);
            EXPECT_EQ(processed, c.processed[i]);
            EXPECT_EQ(current - 1, c.current[i]);
        }
    }
    EXPECT_FALSE(fDB->IsModified());

    // Processed records already past the records to process are not taken back.
    RunOf(kSequenceCopies, 3, 0);
    EditMergeRunState().runProgress = 9;
    EXPECT_EQ(ProcessRecordRange(fDoc, 0, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(EditMergeRunState().runProgress, 9);

    // A running status, or no document, leaves the run as it is.
    RunOf(kSequenceCopies, 3, 0);
    EXPECT_EQ(ProcessRecordRange(fDoc, 0, 0, 0, nullptr, 12), 12);
    EXPECT_EQ(ProcessRecordRange(nullptr, 0, 1, 0, nullptr, 0), 0);
    EXPECT_EQ(EditMergeRunState().runProgress, 0);
}

// A merged range walks its passes with the item lists published and the run's page range set,
// leaves both behind and advances; a range whose walkers cannot start (no definition to merge
// from, data that has gone, a table that does not load) is aborted, does not advance and answers
// the failure: for the data, the message of the walkers' outcome; else the failure the walkers
// left in the running status. A stop is no failure.
TEST_F(MergeRecordRangesTest, AMergedRangeAdvancesAndAnAbortedOneDoesNot) {
    RunOf(kSequenceCopies, 3, 0);
    int16 abort = 0;
    EXPECT_EQ(ProcessRecordRange(fDoc, 0, 1, 0, &abort, 0), 0);
    EXPECT_EQ(abort, 0);
    EXPECT_EQ(GetLastRangeOutcome(), 0);
    EXPECT_EQ(EditMergeRunState().runProgress, 3);
    EXPECT_EQ(GetMergeCreatedItems(), nullptr) << "the item lists are unpublished";
    EXPECT_EQ(gEngineState.MergeFirstPage, 0);
    EXPECT_EQ(gEngineState.MergeLastPage, 0);

    // The user's stop before the passes.
    abort = 1;
    EXPECT_EQ(ProcessRecordRange(fDoc, 0, 1, 0, &abort, 0), 0);
    EXPECT_EQ(EditMergeRunState().runProgress, 3);

    SetUpdateContentFlag(1);
    SetCurrentDefinitionName(fDefinition->Name());
    SetCurrentDefinition(fDefinition);

    // A walker that cannot start for a failure of its own (a translation table the definition
    // names does not load) leaves it in the running status, and the range answers it.
    ASSERT_NO_FATAL_FAILURE(merge_testing::NameBrokenTransTable(fDefinition));
    abort = 0;
    EXPECT_EQ(ProcessRecordRange(fDoc, 0, 1, 0, &abort, 0), kTransTablesNotLoaded);
    EXPECT_EQ(gEngineState.RunStatus, kTransTablesNotLoaded);
    EXPECT_EQ(EditMergeRunState().runProgress, 3);
    fDefinition->Set(kDefTransTableFlag1, uint8(0));
    gEngineState.RunStatus = 0;
    AlertLog::Clear();

    // The data file goes away under the run and the user chooses none in its place: the open
    // gives no source (outcome -1, message 122).
    ASSERT_EQ(CloseAllDataSources(0), 0);
    std::filesystem::remove(fDefinition->CString(kDefDatabaseFullPath));
    abort = 0;
    EXPECT_EQ(ProcessRecordRange(fDoc, 0, 1, 0, &abort, 0), 122);
    EXPECT_EQ(GetLastRangeOutcome(), -1);
    EXPECT_EQ(abort, 1);
    EXPECT_EQ(EditMergeRunState().runProgress, 3);
    EXPECT_EQ(gEngineState.RunStatus, 0);
    EXPECT_EQ(GetMergeCreatedItems(), nullptr);

    ClearCurrentDefinition();
    abort = 0;
    EXPECT_NE(ProcessRecordRange(fDoc, 0, 1, 0, &abort, 0), 0);
    EXPECT_EQ(abort, 1);
    EXPECT_EQ(EditMergeRunState().runProgress, 3);
    EXPECT_EQ(GetMergeCreatedItems(), nullptr);
}

// The page table's rows flagged for deletion go with their pages once the range has merged, last
// first, the rows after them moving up; a table that does not match the document's pages is left.
TEST_F(MergeRecordRangesTest, FlaggedPagesGoWithTheirRowsAfterTheRange) {
    for (int32 i = 0; i < 2; ++i)
        ASSERT_EQ(InSequence([&] { (void)LayoutUtils::AddPage(Spread(0)); }), kSuccess);
    ASSERT_EQ(LayoutUtils::GetPageCount(fDB), 3);
    const UIDRef job(fDB, fDB->GetRootUID());
    for (int32 row = 0; row < 3; ++row) ASSERT_EQ(AppendPageRow(0, row, 0), 0);
    ASSERT_EQ(GetPageRowCount(), 3);
    const UID last = Page(2).GetUID();
    EXPECT_EQ(FlagBuildPageRow(job, 1), 0);
    EXPECT_EQ(FlagBuildPageRow(job, 3), 1) << "one past the last row";

    RunOf(kSequenceCopies, 3, 0);
    EXPECT_EQ(ProcessRecordRange(fDoc, 0, 1, 0, nullptr, 0), 0);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), 2);
    EXPECT_EQ(Page(1).GetUID(), last);
    EXPECT_EQ(GetPageRowCount(), 2);
    PageRow row;
    ASSERT_TRUE(GetPageRow(1, &row));
    EXPECT_EQ(row.templatePage, 2);

    // Rows that no longer match the pages delete nothing.
    ASSERT_EQ(AppendPageRow(0, 3, 0), 0);
    EXPECT_EQ(FlagBuildPageRow(job, 0), 0);
    EXPECT_EQ(DeleteFlaggedBuildPages(fDoc), kSuccess);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), 2);
    EXPECT_EQ(EmptyBuildTables(0), 0);
}

// The set-up of a module-requested run settles the data and the range as the validation does, and
// answers each refusal with its own code without starting the run.
TEST_F(MergeRecordRangesTest, AModuleRunIsPreparedOrRefusedWithItsCode) {
    ClearCurrentDefinition();
    EXPECT_EQ(PrepareModuleMergeRun(), kModuleRunNoDefinition);
    SetCurrentDefinitionName(fDefinition->Name());
    SetCurrentDefinition(fDefinition);

    SetRunRange(2, 10);
    EXPECT_EQ(PrepareModuleMergeRun(), 0);
    const MergeRunRecord& run = EditMergeRunState();
    EXPECT_EQ(run.totalRecords, kRecordCount);
    EXPECT_NE(run.dataSource, nullptr);
    EXPECT_EQ(GetRunFirstRecord(), 2);
    EXPECT_EQ(GetRunLastRecord(), kRecordCount) << "the range's end is held to the data";
    EXPECT_TRUE(IsMergeRunIdle());

    // The range's first record at the data's edge, and one past it.
    SetRunRange(kRecordCount, kRecordCount);
    EXPECT_EQ(PrepareModuleMergeRun(), 0);
    SetRunRange(kRecordCount + 1, kRecordCount + 1);
    EXPECT_EQ(PrepareModuleMergeRun(), kModuleRunRangeBeyondData);

    // With a record-number list the range's first entry must be one of the list (its index is
    // checked before the entry is read) and name a record of the data.
    struct ListCase {
        std::vector<int32> records;
        int32 first;
        int32 answer;
    };
    const ListCase lists[] = {
        {{4, 1}, 2, 0},
        {{4, 1}, 3, kModuleRunRangeBeyondData},
        {{kRecordCount - 1}, 1, 0},
        {{kRecordCount}, 1, kModuleRunRangeBeyondData},
    };
    for (const ListCase& c : lists) {
        SCOPED_TRACE(c.first);
        RunSelectedRecords().Clear();
        for (int32 record : c.records) ASSERT_TRUE(RunSelectedRecords().Append(record));
        SetRunRange(c.first, c.first);
        EXPECT_EQ(PrepareModuleMergeRun(), c.answer);
    }
    RunSelectedRecords().Clear();
    SetRunRange(0, 0);

    // A translation table the definition names that does not load.
    ASSERT_NO_FATAL_FAILURE(merge_testing::NameBrokenTransTable(fDefinition));
    EXPECT_EQ(PrepareModuleMergeRun(), kModuleRunTransTablesFailed);
    fDefinition->Set(kDefTransTableFlag1, uint8(0));
    AlertLog::Clear();
}

// Record duplication copies each record of the range; the label order needs the settings the
// target document stores, and orders the records for stacked labels with them.
TEST_F(MergeRecordRangesTest, AModuleRunDuplicatesAndOrdersItsRecords) {
    MainPrefs.Set(kPrefRecordDuplicationOn, uint8(1));
    EditMergeRunState().dialogCopies = 2;
    SetRunRange(1, 3);
    EXPECT_EQ(PrepareModuleMergeRun(), 0);
    ASSERT_EQ(RunSelectedRecords().Count(), 6);
    EXPECT_EQ(RunSelectedRecords().At(1), 0);
    EXPECT_EQ(RunSelectedRecords().At(2), 1);
    MainPrefs.Set(kPrefRecordDuplicationOn, uint8(0));
    RunSelectedRecords().Clear();

    MainPrefs.Set(kPrefLabelSortOn, int16(1));
    SetRunRange(1, 4);
    EXPECT_EQ(PrepareModuleMergeRun(), kModuleRunLabelSortFailed) << "the document stores no label settings";

    // Two columns, one row, runs of one record: 1 2 3 4 print as 1 3 2 4.
    unsigned char record[LabelSortRecord::kSize] = {};
    const int32 columns = 2, rows = 1, order = 0;
    const int16 balance = 1;
    std::memcpy(record + LabelSortRecord::kColumns, &columns, 4);
    std::memcpy(record + LabelSortRecord::kRows, &rows, 4);
    std::memcpy(record + LabelSortRecord::kOrder, &order, 4);
    std::memcpy(record + LabelSortRecord::kFirstOption, &balance, 2);
    void* block = AllocateMemoryBlock(LabelSortRecord::kSize);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, record, sizeof record);
    bool stored = false;
    ASSERT_EQ(InSequence([&] {
                  stored = SetItemDataBlock(UIDRef(fDB, fDB->GetRootUID()), kItemDataDocument, kLabelSortTagKey, block,
                                            LabelSortRecord::kSize, kProductModeMerge);
              }),
              kSuccess);
    ASSERT_TRUE(stored);
    LabelSortSettings settings;
    ASSERT_EQ(GetLabelSortSettings(UIDRef(), &settings), 0) << "the front document's";
    EXPECT_EQ(settings.columns, 2);

    RunSelectedRecords().Clear();
    SetRunRange(1, 4);
    EXPECT_EQ(PrepareModuleMergeRun(), 0);
    ASSERT_EQ(RunSelectedRecords().Count(), 4);
    EXPECT_EQ(RunSelectedRecords().At(0), 0);
    EXPECT_EQ(RunSelectedRecords().At(1), 2);
    EXPECT_EQ(RunSelectedRecords().At(2), 1);
    EXPECT_EQ(RunSelectedRecords().At(3), 3);
    MainPrefs.Set(kPrefLabelSortOn, int16(0));
}

// A pre-flight over a record range leaves the run at rest whatever it found: records processed 0,
// the current record back at the range's first (when that is a record of the data), no target, no
// record sets or records to process, the output variant on, and the asset collection ended; its
// progress display opens with the pre-flight text and closes. An empty range processes nothing.
TEST_F(MergeRecordRangesTest, APreflightOverAnEmptyRangeLeavesTheRunAtRest) {
    struct Case {
        int32 first, last;
        int32 current;  // the current record index afterwards (it starts at 5)
    };
    const Case cases[] = {{3, 2, 2}, {kRecordCount, kRecordCount - 1, kRecordCount - 1}, {kRecordCount + 1, 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        InitProgressState();
        MergeRunRecord& run = EditMergeRunState();
        run.totalRecords = kRecordCount;
        run.currentRecordIndex = 5;
        run.runProgress = 4;
        run.overflowFlag = 1;
        int16 cancelled = 7;
        EXPECT_EQ(RunPreflightForRecordRange(fDoc, c.first, c.last, 2, kSequenceCopies, &cancelled), 0);
        EXPECT_EQ(cancelled, 0);
        EXPECT_EQ(run.currentRecordIndex, c.current);
        EXPECT_EQ(run.runProgress, 0);
        EXPECT_EQ(run.runRecordCount, 0);
        EXPECT_EQ(run.recordSets, 0);
        EXPECT_EQ(run.recordsPerPage, 2);
        EXPECT_EQ(run.outputVariant, 1);
        EXPECT_EQ(run.overflowFlag, 0);
        EXPECT_FALSE(run.runDocument.GetDataBase());
        EXPECT_FALSE(IsCollectingAssets());
        const std::vector<ProgressStep>& steps = GetProgressSteps();
        ASSERT_GE(steps.size(), 3u);
        EXPECT_EQ(steps.front().text, PMString("0x1B9B00kTGPXExecutingPreFlightMessageStringKey",
                                               PMString::kTranslateDuringCall).GetUTF8String());
        EXPECT_FALSE(steps.back().open);
    }
}

// A pre-flight whose records were all processed ends with the pre-flight results dialog, modal and
// opened as the run of the request: its Cancel is the request's cancelled answer, its OK is not.
TEST_F(MergeRecordRangesTest, APreflightOfItsRecordsEndsWithTheResultsDialog) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        DialogManager::ForgetShown();
        DialogManager::QueueAnswer(kTGPXDialogPluginID, kPreflightResultsDialogRsrcID, {{}, ok});
        EditMergeRunState().totalRecords = kRecordCount;
        int16 cancelled = 7;
        EXPECT_EQ(RunPreflightForRecordRange(fDoc, 1, 3, 3, kSequenceCopies, &cancelled), 0);
        EXPECT_EQ(cancelled, ok ? 0 : 1);
        const std::vector<DialogRecord>& shown = DialogManager::Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rsrcID, kPreflightResultsDialogRsrcID);
        EXPECT_TRUE(shown[0].modal);
        EXPECT_EQ(shown[0].outcome, ok ? "ok" : "cancelled");
        EXPECT_EQ(GetPreflightResultsDialogUse(), kPreflightDialogForRequest);
        EXPECT_EQ(EditMergeRunState().runProgress, 0) << "the run is back at rest";
    }
}
