// The build tables as the walkers, the rules and the output modules use them: first records and
// slot offsets by layout, records past the end of the data and their pad texts, the saved copy,
// and the module requests that read and mark the rows.
#include "BuildTableRows.h"
#include "HostFixture.h"
#include "PlacedFiles.h"

#include "BuildTables.h"
#include "DataSource.h"
#include "IDocument.h"
#include "ISpreadList.h"
#include "LayoutUtils.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "ResourceLists.h"
#include "ITextFrame.h"
#include "TextUtils.h"
#include "WideString.h"

#include <cstdlib>
#include <string>

namespace {

class BuildTablesTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        ResetMergeRunState();
        ASSERT_EQ(AllocBuildDocumentTables(0), 0);
    }
    void TearDown() override {
        ::unsetenv("VRQ_MEMORY_FAULT");
        ResetMergeRunState();
        (void)FreeBuildDocumentTables(0);  // answers the status it is given
        HostFixture::TearDown();
    }

    // A run of `records` data records (after a header record when `skip`) in layout `kind` with
    // N records a set, slots 1 to N in use, stack window 0 to `records`.
    static MergeRunRecord& Run(int32 kind, int32 n, int32 records, int32 skip = 0) {
        MergeRunRecord& run = EditMergeRunState();
        run.runState = kMergeRunRecordSets;
        run.sequencingMode = kind;
        run.recordsPerPage = n;
        run.totalRecords = records;
        run.firstRecordOffset = skip;
        run.stackSubsetFirst = 0;
        run.stackSubsetLast = records;
        run.usedSequenceNumbers.clear();
        for (int32 slot = 1; slot <= n; ++slot) AddUsedSequenceNumber(slot);
        return run;
    }

    static void PadTexts(const char* endOfData, const char* stackPad) {
        MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextEndOfFile), uint8(endOfData ? 1 : 0));
        MainPrefs.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextEndOfFile), endOfData ? endOfData : "");
        MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextStackPad), uint8(stackPad ? 1 : 0));
        MainPrefs.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextStackPad), stackPad ? stackPad : "");
    }

    struct Registered {
        int16 status;
        int16 code;
        std::string text;
    };
    static Registered Register(int32 row, int32 record) {
        uint8* text = nullptr;
        int32 length = 0;
        int16 code = 99;
        Registered r{RegisterPageRecord(row, record, &text, &length, &code, 0), code, {}};
        if (text) r.text.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
        FreeMemoryBlock(text);
        return r;
    }

    static RecordSetRow Set(int32 set) {
        RecordSetRow row;
        EXPECT_TRUE(GetRecordSetRow(set, &row));
        return row;
    }

    const UIDRef kJob{reinterpret_cast<IDataBase*>(1), UID(1)};  // any valid reference: the run has a job
};

TEST_F(BuildTablesTest, FirstRecordsAndSlotOffsetsFollowTheLayout) {
    ScopedBuildTables::Install({0, 0, 1, 1, 2, 2}, 2);
    struct Case {
        const char* what;
        int32 kind, n, skip, current, stackFirst, stackLast;
        int32 row, firstRecord;
        int32 slot, offset;
    };
    const Case cases[] = {
        // Set 2 of a page layout of 4 from record 8 after a header: 4 x 2 + 1 + 8.
        {"kind 1", kSequenceCopies, 4, 1, 8, 0, 0, 4, 17, 3, 3},
        // A stacked window of 10 over 4 stacks: stacks of 3, slot 3 starts at offset 7.
        {"kind 3", kSequenceCutAndStack, 4, 0, 0, 0, 10, 4, 2, 3, 7},
        {"kind 5", kSequenceStackSubset, 4, 0, 0, 0, 10, 1, 0, 1, 1},
        {"no slots of kind 2", 2, 4, 0, 0, 0, 10, 2, 1, 3, -1},
        // Fewer than one record a page divides nothing: refused, not a division by zero.
        {"kind 1, N 0", kSequenceCopies, 0, 0, 0, 0, 0, 2, -1, 2, 2},
        {"kind 3, N 0", kSequenceCutAndStack, 0, 0, 0, 0, 10, 2, 1, 2, -1},
        {"kind 4, N -1", kSequenceStackRange, -1, 0, 0, 0, 10, 2, 1, 2, -1},
        {"a row past the table", kSequenceCopies, 4, 0, 0, 0, 0, 6, -1, 1, 1},
        {"no row", kSequenceCopies, 4, 0, 0, 0, 0, -1, -1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MergeRunRecord& run = EditMergeRunState();
        run.sequencingMode = c.kind;
        run.recordsPerPage = c.n;
        run.firstRecordOffset = c.skip;
        run.currentRecordIndex = c.current;
        run.stackSubsetFirst = c.stackFirst;
        run.stackSubsetLast = c.stackLast;
        EXPECT_EQ(GetPageFirstRecord(c.row), c.firstRecord);
        EXPECT_EQ(GetSlotRecordOffset(c.slot), c.offset);
    }
}

TEST_F(BuildTablesTest, RecordsInsideTheDataMarkTheirSetAndThoseBeyondTakeAPadText) {
    PadTexts("END", "PAD");
    Run(kSequenceCopies, 4, 6, 1);  // records 1 to 6 after the header
    ScopedBuildTables::Install({0, 1}, 1);
    EXPECT_EQ(Register(0, 3).code, 0);
    EXPECT_EQ(Register(0, 1).code, 0);
    EXPECT_EQ(Set(0).inDataFlag, 1);
    EXPECT_EQ(Set(0).smallestRecord, 1);
    EXPECT_EQ(Set(0).largestRecord, 3);

    // Past the data in a page layout: the end-of-data text with code -2, in a slot of its own.
    const Registered past = Register(1, 8);
    EXPECT_EQ(past.status, 0);
    EXPECT_EQ(past.code, kPastEndRecordCode);
    EXPECT_EQ(past.text, "END");
    EXPECT_EQ(Set(1).inDataFlag, 0);
    EXPECT_EQ(Set(1).largestRecord, 8);
    EXPECT_EQ(CountUsedRecords(1), 1);
    // The same record again takes the same slot.
    EXPECT_EQ(Register(1, 8).code, kPastEndRecordCode);
    EXPECT_EQ(CountUsedRecords(1), 1);
    // Three more fill the set's four slots; the next finds none: 342, and no text to free.
    for (const int32 record : {9, 10, 11}) EXPECT_EQ(Register(1, record).status, 0);
    const Registered full = Register(1, 12);
    EXPECT_EQ(full.status, kNoFreeSlotEntry);
    EXPECT_TRUE(full.text.empty());
    EXPECT_EQ(CountUsedRecords(-1), 4);

    // A stacked layout pads with the stack pad text even past the data; with its flag off no
    // text comes, the code does.
    Run(kSequenceStackSubset, 4, 6, 1);
    EXPECT_EQ(Register(-1, 20).text, "PAD");
    EXPECT_EQ(Register(-1, 20).code, kPastEndRecordCode);
    PadTexts("END", nullptr);
    EXPECT_EQ(Register(-1, 20).text, "");
    EXPECT_EQ(Register(-1, 20).code, kPastEndRecordCode);
    // Inside the data but beyond the stack window: the stack pad as well.
    PadTexts("END", "PAD");
    Run(kSequenceCopies, 4, 6, 1).stackSubsetLast = 2;
    EXPECT_EQ(Register(-1, 4).text, "PAD");

    // Without a run nothing is registered and nothing comes back.
    SetRunState(kMergeRunIdle);
    EXPECT_EQ(Register(0, 50).code, 0);
    EXPECT_EQ(Register(0, 50).text, "");
    EXPECT_EQ(Set(0).largestRecord, 3);
}

TEST_F(BuildTablesTest, TheSetsPadFlagsReachTheRunAndMarkedSetsKeepTheirCopiesOut) {
    MergeRunRecord& run = Run(kSequenceCopies, 2, 3);
    ScopedBuildTables::Install({0, 0, 1, 1, 2}, 2);
    MainPrefs.Set(kPrefNoDataHandling, uint8(1));  // the pad marking
    EXPECT_EQ(Register(0, 2).code, 0);
    OrPadFlags();
    EXPECT_EQ(run.overflowFlag, 0) << "no set has pad text yet";
    EXPECT_EQ(Register(0, 5).code, kPastEndRecordCode);
    EXPECT_EQ(Set(0).pastEndFlag, 1);
    OrPadFlags();
    EXPECT_EQ(run.overflowFlag, 1);

    // Copies: set 1 is marked by a text item under the text-marking preference; set 2 lies beyond
    // the copies list and repeats the value of the last row counted.
    MainPrefs.Set(kPrefBuildDocPageOption, int16(1));
    EXPECT_EQ(NoteSetTextAsset(2, UIDRef(), 0, 0), 0);
    EXPECT_EQ(Set(1).textItems, 1);
    EXPECT_EQ(Set(1).markedFlag, 1);
    MainPrefs.Set(kPrefBuildDocPageOption, int16(2));
    const uint8 path[] = {'a', '.', 'p', 'n', 'g'};
    EXPECT_EQ(NoteSetFrameAsset(4, UIDRef(), 20, path, 5, 0), 0);
    EXPECT_EQ(Set(2).otherFrameItems, 1);
    EXPECT_EQ(Set(2).markedFlag, 0) << "the frame-marking preference is not 1";
    EXPECT_EQ(NoteSetMissingFrameAsset(9, UIDRef(), 20, path, 5, 0), 0) << "a row past the table: listed only";
    // Each note goes into its resource list too, with its value and data text.
    EXPECT_EQ(GetResourceItemCount(kResourceTextAsset), 1);
    ASSERT_EQ(GetResourceItemCount(kResourceFrameAsset), 2);
    PMString dataText;
    int32 value = 0;
    ASSERT_TRUE(GetResourceItem(kResourceFrameAsset, 0, nullptr, nullptr, &value, &dataText));
    EXPECT_EQ(value, 20);
    EXPECT_EQ(dataText.GetUTF8String(), "a.png");
    ClearResourceItems(kResourceFrameAsset);
    ClearResourceItems(kResourceTextAsset);
    run.recordSetCopies = {3, 7};
    run.sheetCopyTotal = 10;
    AccumulateCopies();
    EXPECT_EQ(run.sheetCopyTotal, 10 + 3 + 3 + 3) << "set 2 takes the value of the last row counted";
    EXPECT_EQ(run.jobSheetCopyTotal, 3 + 3 + 3);
}

TEST_F(BuildTablesTest, TheSavedCopyIsADeepCopyAndGrowthKeepsRows) {
    Run(kSequenceCopies, 2, 100);
    for (int32 i = 0; i < kBuildTableGrowth + 1; ++i) {
        ASSERT_EQ(AppendRecordSetRow(0), 0);
        ASSERT_EQ(AppendPageRow(i, 0, 0), 0);
    }
    EXPECT_EQ(GetRecordSetRowCount(), kBuildTableGrowth + 1);
    EXPECT_EQ(Set(kBuildTableGrowth).setIndex, kBuildTableGrowth);
    EXPECT_EQ(Register(kBuildTableGrowth, 150).code, kPastEndRecordCode);
    ASSERT_EQ(SnapshotBuildTables(0), 0);

    ASSERT_EQ(ResetBuildTables(UIDRef(), 0), 0);
    EXPECT_EQ(GetRecordSetRowCount(), 0);
    ASSERT_EQ(RestoreBuildTables(0), 0);
    EXPECT_EQ(GetPageRowCount(), kBuildTableGrowth + 1);
    EXPECT_EQ(CountUsedRecords(kBuildTableGrowth), 1);
    // The restored slots are the rows' own: registering there leaves the saved copy as it was.
    EXPECT_EQ(Register(kBuildTableGrowth, 151).code, kPastEndRecordCode);
    ASSERT_EQ(RestoreBuildTables(0), 0);
    EXPECT_EQ(CountUsedRecords(kBuildTableGrowth), 1);
}

// A copy that cannot be allocated says which table failed and leaves the target without rows.
TEST_F(BuildTablesTest, ACopyThatCannotBeAllocatedNamesItsTable) {
    Run(kSequenceCopies, 1, 10);
    // One row past what the saved copy holds from start-up, so that the copy must allocate.
    for (int32 i = 0; i < kBuildTableGrowth + 1; ++i) {
        ASSERT_EQ(AppendRecordSetRow(0), 0);
        ASSERT_EQ(AppendPageRow(i, 0, 0), 0);
    }
    struct Case {
        const char* fault;
        int16 status;
    } cases[] = {{"1", kRecordSetTableFullError}, {"2", kPageTableFullError}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ::setenv("VRQ_MEMORY_FAULT", c.fault, 1);
        EXPECT_EQ(SnapshotBuildTables(0), c.status);
        ::unsetenv("VRQ_MEMORY_FAULT");
        ASSERT_EQ(ResetBuildTables(UIDRef(), 0), 0);
        ASSERT_EQ(RestoreBuildTables(0), 0);
        EXPECT_EQ(GetRecordSetRowCount(), 0);
        EXPECT_EQ(GetPageRowCount(), 0);
        for (int32 i = 0; i < kBuildTableGrowth + 1; ++i) {
            ASSERT_EQ(AppendRecordSetRow(0), 0);
            ASSERT_EQ(AppendPageRow(i, 0, 0), 0);
        }
    }
    EXPECT_EQ(CopyBuildTables(BuildTableSet::kCurrent, BuildTableSet::kSaved, 0), 0);
}

// A record-set row whose slot block cannot be had would take no past-end record: the row is
// refused with 306 instead, and the table keeps what it had.
TEST_F(BuildTablesTest, ARowWithoutItsSlotBlockIsRefused) {
    Run(kSequenceCopies, 4, 10);
    ASSERT_EQ(AppendRecordSetRow(0), 0);
    ::setenv("VRQ_MEMORY_FAULT", "1", 1);
    EXPECT_EQ(AppendRecordSetRow(0), kRecordSetTableFullError);
    ::unsetenv("VRQ_MEMORY_FAULT");
    EXPECT_EQ(GetRecordSetRowCount(), 1);
    EXPECT_EQ(AppendRecordSetRow(0), 0);
    EXPECT_EQ(Set(1).slotCount, 4);
}

TEST_F(BuildTablesTest, ModuleRequestsReadAndMarkTheRows) {
    IDocument* document = DocumentManager::NewDocument(PMString("Built"));
    IDataBase* db = document->GetDocDataBase();
    for (int32 i = 0; i < 3; ++i) ASSERT_TRUE(LayoutUtils::AddSpread(db, 1).IsValid());
    const UIDRef doc = ::GetUIDRef(document);
    Run(kSequenceCopies, 2, 3, 1);
    ScopedBuildTables::Install({0, 0, 1, 1}, 2);
    EXPECT_EQ(Register(0, 2).code, 0);
    EXPECT_EQ(Register(1, 3).code, 0);
    EXPECT_EQ(Register(2, 4).code, kPastEndRecordCode);

    // Without a job document every request is refused.
    int32 counted = -1, fromFirst = -1, unmarked = -1;
    EXPECT_EQ(CountBuildRecordSets(UIDRef(), 0, 9, &counted, &fromFirst, &unmarked), kBuildRequestRefused);
    EXPECT_EQ(FlagBuildPageRow(UIDRef(), 0), kBuildRequestRefused);
    EXPECT_EQ(MarkBuildPageRow(UIDRef(), doc, 0, 1, 0), kBuildRequestRefused);

    // Op 539: counting only sets with data (first option) gives 1 from either set 0.
    MainPrefs.Set(kPrefCountOnlyUsedSets, uint8(1));
    EXPECT_EQ(CountBuildRecordSets(kJob, 0, 9, &counted, &fromFirst, &unmarked), kBuildRequestDone);
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(fromFirst, 1);
    EXPECT_EQ(CountBuildRecordSets(kJob, 2, 9, &counted, &fromFirst, &unmarked), kBuildRequestRefused)
        << "the first set at the row count";
    MainPrefs.Set(kPrefCountOnlyUsedSets, uint8(0));
    EXPECT_EQ(CountBuildRecordSets(kJob, 1, 9, &counted, &fromFirst, &unmarked), kBuildRequestDone);
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(fromFirst, 1);

    // Op 541 and 540: a row mark shows in the flags of the rows listed (sets with data only).
    EXPECT_EQ(MarkBuildPageRow(kJob, doc, 1, 1, 0), kBuildRequestDone);
    EXPECT_EQ(MarkBuildPageRow(kJob, doc, 4, 1, 0), kBuildRequestRefused) << "one past the last row";
    int32* rows = nullptr;
    int32* flags = nullptr;
    int32 listed = 0;
    UIDRef job;
    ASSERT_EQ(ListBuildPagesForSets(kJob, 0, 2, &rows, &flags, &listed, &job), kBuildRequestDone);
    ASSERT_EQ(listed, 2);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 1);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(job, kJob);
    FreeMemoryBlock(rows);
    FreeMemoryBlock(flags);

    // Op 542 and 543: records 1-based without the header.
    uint8 marked = 9;
    int32 first = 0, last = 0, text = -1, missing = -1, used = -1, other = -1;
    EXPECT_EQ(GetBuildRecordSetInfo(kJob, 0, &marked, &first, &last, &text, &missing, &used, &other),
              kBuildRequestDone);
    EXPECT_EQ(marked, 0);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(GetBuildRecordSetInfo(kJob, 1, &marked, &first, &last, &text, &missing, &used, &other),
              kBuildRequestDone);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(GetBuildRecordSetInfo(kJob, 2, &marked, &first, &last, &text, &missing, &used, &other),
              kBuildRequestRefused);
    int32 set = -1, templatePage = -1;
    EXPECT_EQ(GetBuildPageRowInfo(kJob, 3, &set, &templatePage, &first, &last), kBuildRequestDone);
    EXPECT_EQ(set, 1);
    EXPECT_EQ(templatePage, 1);
    EXPECT_EQ(first, 4);

    // Op 579 flags a row; op 547 gives the set's items' text.
    EXPECT_EQ(FlagBuildPageRow(kJob, 3), kBuildRequestDone);
    EXPECT_EQ(FlagBuildPageRow(kJob, 4), kBuildRequestRefused);
    PageRow page;
    ASSERT_TRUE(GetPageRow(3, &page));
    EXPECT_EQ(page.rowFlag, 1);
    const UIDRef box = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(db, 2), PMRect(0, 0, 100, 50));
    ASSERT_TRUE(TextUtils::CreateTextFrame(box, TextUtils::CreateStory(db, WideString("file-7")), 1, kUnlimitedCapacity)
                    .IsValid());
    EXPECT_EQ(SetLinkUsageItem(2, box, 0, 0), 0);
    EXPECT_EQ(SetLinkUsageItem(2, box, 2, 0), 0) << "another which is ignored";
    uint8* block = nullptr;
    int32 length = 0;
    int16 noText = 9;
    ASSERT_EQ(GetSetItemText(kJob, 3, 0, &block, &length, &noText, &job), kBuildRequestDone);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), static_cast<size_t>(length)), "file-7");
    EXPECT_EQ(noText, 0);
    FreeMemoryBlock(block);
    EXPECT_EQ(GetSetItemText(kJob, 3, 1, &block, &length, &noText, &job), kBuildRequestRefused) << "no second item";
    EditMergeRunState().copiesFromDialog = true;
    EXPECT_EQ(GetSetItemText(kJob, 3, 1, &block, &length, &noText, &job), kBuildRequestDone);
    EXPECT_EQ(noText, 1);
    EXPECT_EQ(length, 0);
    ASSERT_NE(block, nullptr) << "an empty C string, not none";
    EXPECT_EQ(block[0], 0);
    FreeMemoryBlock(block);
    (void)DocumentManager::CloseDocument(document);
}

// Linked graphics count for the page rows of their pages; one on a master page for every page that
// uses the master.
TEST_F(BuildTablesTest, LinkedGraphicsAreCountedPerPage) {
    IDocument* document = DocumentManager::NewDocument(PMString("Graphics"));
    IDataBase* db = document->GetDocDataBase();
    for (int32 i = 0; i < 2; ++i) ASSERT_TRUE(LayoutUtils::AddSpread(db, 1).IsValid());
    const std::string path = (fRoot / "dot.png").string();
    placedfiles::WriteFile(path, placedfiles::PNG(4, 4));
    InterfacePtr<ISpread> master(LayoutUtils::FindMasterSpread(db, PMString("A")), UseDefaultIID());
    ASSERT_TRUE(master);
    const UIDRef onMaster = LayoutUtils::CreateFrame(UIDRef(db, master->GetNthPageUID(0)), PMRect(0, 0, 40, 40));
    ASSERT_TRUE(LayoutUtils::PlaceGraphic(onMaster, PMString(path.c_str())).IsValid());
    const UIDRef onPage = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(db, 1), PMRect(0, 0, 40, 40));
    ASSERT_TRUE(LayoutUtils::PlaceGraphic(onPage, PMString(path.c_str())).IsValid());
    ASSERT_EQ(LayoutUtils::ApplyMaster(LayoutUtils::GetNthPage(db, 2), kInvalidUID), kSuccess);
    ScopedBuildTables::Install({0, 1}, 1);  // the third page has no row
    EXPECT_EQ(CountPageGraphics(::GetUIDRef(document), 0), 0);
    PageRow row;
    ASSERT_TRUE(GetPageRow(0, &row));
    EXPECT_EQ(row.linkedGraphics, 1);
    ASSERT_TRUE(GetPageRow(1, &row));
    EXPECT_EQ(row.linkedGraphics, 2);
    EXPECT_EQ(CountPageGraphics(::GetUIDRef(document), 5), 5) << "a running status passes";
    (void)DocumentManager::CloseDocument(document);
}

}  // namespace
