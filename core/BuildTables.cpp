/*
 * Holds the record-set rows and page rows of a merge run, together with a saved copy of both, in
 * one module-level state that the functions here share. A page row refers to its set by index, so
 * a note or query made for a page goes from page row to set index to set row, with both indexes
 * range-checked on the way. Sets and pages are appended while the document is built, records and
 * assets are then noted on them, and graphics and copies are totalled before the module requests
 * read the result. Functions taking a status usually hand a non-zero one straight back, so calls
 * can be chained. Row pointers last only until a table grows, is emptied or is copied over, so
 * they are fetched anew for each operation.
 */
#include "BuildTables.h"

#include "LinkData.h"
#include "MergeRunState.h"
#include "ResourceLists.h"

#include "DataSource.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "ISectionList.h"
#include "ITextModel.h"
#include "LayoutUtils.h"
#include "Links.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "TextUtils.h"
#include "WideString.h"

#include <cstring>
#include <string>

namespace {

// One set of the two tables with their counts: the tables in use, or their saved copy.
struct TableBlocks {
    RecordSetRow* sets = nullptr;
    // Rows in use, not rows allocated; the allocated number is worked out from the block size by
    // Capacity.
    int32 setRows = 0;
    PageRow* pages = nullptr;
    int32 pageRows = 0;
    int32 templatePages = 0;
};

struct BuildTablesState {
    TableBlocks current;
    TableBlocks saved;
    int32 templatePagesUsed = 0;  // the duplication counter of the build loop
    int16 snapshotTaken = 0;
};

BuildTablesState gBuild;

// Derives the row capacity from the block's byte size each time, so there is no separate capacity
// field to keep in step when a block is replaced.
template <typename Row>
int32 Capacity(const Row* block) {
    return GetMemoryBlockSize(block) / static_cast<int32>(sizeof(Row));
}

// A block of `rows` rows (at least one growth step), zero-filled; null when it cannot be had.
template <typename Row>
Row* AllocateRows(int32 rows) {
    // A request for 0 rows gives 256 and one for 300 gives exactly 300; larger requests are not
    // rounded up to a multiple of the growth step.
    const int32 wanted = rows < kBuildTableGrowth ? kBuildTableGrowth : rows;
    // Zero bytes are not the default row: smallestRecord would be 0 instead of 0x7FFFFFFF. Rows
    // behind the count therefore have to be assigned whole before they are counted.
    return static_cast<Row*>(AllocateClearedMemoryBlock(wanted * static_cast<int32>(sizeof(Row))));
}

// Makes room for one more row behind `used`: the rows move into a block one growth step larger
// and the old block is freed. False, the table unchanged, when the block cannot be had.
template <typename Row>
bool Grow(Row** block, int32 used) {
    // With 256 rows used in a 256-row block the test fails and a 512-row block is requested. A
    // null block takes the same path, so a table can start without one.
    if (*block && used < Capacity(*block)) return true;
    Row* larger = AllocateRows<Row>(used + kBuildTableGrowth);
    if (!larger) return false;
    // The byte copy carries the slotRecords pointers over, and with them the ownership of the slot
    // blocks; that is why only the row block itself is freed next.
    if (*block && used > 0) std::memcpy(larger, *block, static_cast<size_t>(used) * sizeof(Row));
    // From here any pointer into the old rows dangles, so a RecordSetRow pointer must not be held
    // across an append.
    FreeMemoryBlock(*block);
    *block = larger;
    return true;
}

// Visits only the rows below setRows, so it has to run before that count is cleared; otherwise the
// slot blocks would be lost. Clearing pointer and count keeps a row from releasing its block
// twice.
void FreeSlotBlocks(TableBlocks& tables) {
    for (int32 i = 0; i < tables.setRows; ++i) {
        FreeMemoryBlock(tables.sets[i].slotRecords);
        tables.sets[i].slotRecords = nullptr;
        tables.sets[i].slotCount = 0;
    }
}

// Empties the tables, keeping their blocks.
void EmptyTables(TableBlocks& tables) {
    FreeSlotBlocks(tables);
    tables.setRows = 0;
    tables.pageRows = 0;
    tables.templatePages = 0;
}

// The slot blocks go first because their pointers are stored in the sets block. Assigning a
// default TableBlocks then leaves null pointers and zero counts, so the tables can be freed or
// allocated again.
void FreeTables(TableBlocks& tables) {
    FreeSlotBlocks(tables);
    FreeMemoryBlock(tables.sets);
    FreeMemoryBlock(tables.pages);
    tables = TableBlocks();
}

// Deep copy of `from` into `to` (slot blocks too). 306 when the record-set rows cannot be had, 305
// when the page rows cannot; `to` is then empty. A slot block that cannot be copied leaves its row
// without one, as a row whose block could not be allocated.
int16 CopyTables(const TableBlocks& from, TableBlocks& to) {
    // Releases the target's own slot blocks before the byte copy overwrites their pointers, and
    // zeroes the counts so that an early return leaves an empty target. The source must be a
    // different object, since it would be emptied here.
    EmptyTables(to);
    // A block that is already large enough is reused. A new one needs nothing copied out of the
    // old, because the target has just been emptied.
    if (Capacity(to.sets) < from.setRows) {
        RecordSetRow* sets = AllocateRows<RecordSetRow>(from.setRows);
        if (!sets) return kRecordSetTableFullError;
        FreeMemoryBlock(to.sets);
        to.sets = sets;
    }
    if (Capacity(to.pages) < from.pageRows) {
        PageRow* pages = AllocateRows<PageRow>(from.pageRows);
        if (!pages) return kPageTableFullError;
        FreeMemoryBlock(to.pages);
        to.pages = pages;
    }
    // The count is tested first because a table without rows may also have no block to copy from.
    if (from.setRows > 0) std::memcpy(to.sets, from.sets, static_cast<size_t>(from.setRows) * sizeof(RecordSetRow));
    if (from.pageRows > 0) std::memcpy(to.pages, from.pages, static_cast<size_t>(from.pageRows) * sizeof(PageRow));
    for (int32 i = 0; i < from.setRows; ++i) {
        RecordSetRow& row = to.sets[i];
        const int32 bytes = row.slotCount * static_cast<int32>(sizeof(int32));
        // After the byte copy this still points at the source's slot block. It is cleared at once
        // so that two rows never own the same block, even when the allocation below fails.
        row.slotRecords = nullptr;
        if (!from.sets[i].slotRecords || bytes <= 0) {
            row.slotCount = 0;
            continue;
        }
        row.slotRecords = static_cast<int32*>(AllocateMemoryBlock(bytes));
        if (row.slotRecords)
            std::memcpy(row.slotRecords, from.sets[i].slotRecords, static_cast<size_t>(bytes));
        else
            row.slotCount = 0;
    }
    // The counts are set last, once each copied row has either its own slot block or none with a
    // slotCount of 0.
    to.setRows = from.setRows;
    to.pageRows = from.pageRows;
    to.templatePages = from.templatePages;
    return 0;
}

// Both checks look at the tables in use, not at the saved copy.
bool ValidSet(int32 set) { return set >= 0 && set < gBuild.current.setRows; }
bool ValidPageRow(int32 row) { return row >= 0 && row < gBuild.current.pageRows; }

// The record-set row of page row `row`; null for a row outside the page table or a set outside
// its table.
RecordSetRow* SetOfPageRow(int32 row) {
    if (!ValidPageRow(row)) return nullptr;
    const int32 set = gBuild.current.pages[row].setIndex;
    return ValidSet(set) ? &gBuild.current.sets[set] : nullptr;
}

bool RunIsIdle() { return GetRunState() == kMergeRunIdle; }

// Two separate tests rather than an else, because the first record has to set both ends: starting
// from 0x7FFFFFFF and 0, record 7 gives 7 and 7.
void NoteRecordInSet(RecordSetRow& set, int32 record) {
    if (record < set.smallestRecord) set.smallestRecord = record;
    if (record > set.largestRecord) set.largestRecord = record;
}

// The set's records 1-based with the skip offset removed; 0 and 0 while no record was placed.
void SetRecordRange(const RecordSetRow& set, int32* first, int32* last) {
    // A fresh row has its smallest record above its largest, which serves as the sign that nothing
    // was placed.
    const bool placed = set.smallestRecord <= set.largestRecord;
    const int32 skip = EditMergeRunState().firstRecordOffset;
    // With a skip offset of 1, records 1 to 4 are reported as 1 to 4; with an offset of 0, records
    // 0 to 3 give the same answer.
    if (first) *first = placed ? set.smallestRecord - skip + 1 : 0;
    if (last) *last = placed ? set.largestRecord - skip + 1 : 0;
}

// Lets callers pass null for any output they do not want.
template <typename T>
void Put(T* out, T value) {
    if (out) *out = value;
}

// The number a document page shows: counted from its section's start number, or, in a section that
// continues the numbering, from the number of the page before the section. Pages before the first
// section count from 1. Walks back section by section, never forward.
int32 PageNumberOf(IDataBase* db, ISectionList* sections, int32 pageIndex) {
    // offset collects the pages walked back so far. For page index 7 in a continuing section that
    // starts at 5, after a section starting at 0 with number 10, it goes 2, then 3, then 7, and
    // the result is 17.
    int32 offset = 0;
    while (pageIndex >= 0) {
        const UID page = LayoutUtils::GetNthPage(db, pageIndex).GetUID();
        InterfacePtr<ISection> section(db, sections->GetSectionOfPage(page), UseDefaultIID());
        if (!section) return offset + pageIndex + 1;
        const int32 start = LayoutUtils::GetPageIndex(UIDRef(db, section->GetStartPageUID()));
        // A start outside 0 to pageIndex would not take the walk backwards and the loop might not
        // end, so counting falls back to page 1 of the document.
        if (start < 0 || start > pageIndex) return offset + pageIndex + 1;
        offset += pageIndex - start;
        if (!section->GetContinueNumbering()) return offset + section->GetStartNumber();
        offset += 1;
        pageIndex = start - 1;
    }
    // Reached when a continuing section starts at page 0 and there is nothing before it. Page
    // index 2 then has offset 2 + 1 = 3, which is its number counted from 1.
    return offset;
}

// Shared by the three asset notes; `count` selects the counter of the set row to raise. A row
// without a set gives 0 rather than an error, so the caller still enters the asset in the resource
// lists.
int16 NoteSetAsset(int32 row, int32 RecordSetRow::*count, PrefInt16 marking, int16 status) {
    if (status != 0 || RunIsIdle()) return status;
    RecordSetRow* set = SetOfPageRow(row);
    if (!set) return 0;
    ++(set->*count);
    // Only the value 1 marks the set; other preference values just count. A marked set is left out
    // of the totals in AccumulateCopies.
    if (MainPrefs.Get(marking) == 1) set->markedFlag |= 1;
    return 0;
}

}  // namespace

// ---- The tables ------------------------------------------------------------------------------

int16 AllocBuildDocumentTables(int16 status) {
    if (status != 0) return status;
    // Frees what an earlier call may have left, so that start-up can be repeated without losing
    // blocks.
    FreeTables(gBuild.current);
    FreeTables(gBuild.saved);
    gBuild.current.sets = AllocateRows<RecordSetRow>(0);
    gBuild.current.pages = AllocateRows<PageRow>(0);
    gBuild.saved.sets = AllocateRows<RecordSetRow>(0);
    gBuild.saved.pages = AllocateRows<PageRow>(0);
    gBuild.templatePagesUsed = 0;
    gBuild.snapshotTaken = 0;
    const bool all = gBuild.current.sets && gBuild.current.pages && gBuild.saved.sets && gBuild.saved.pages;
    return all ? int16(0) : kMemoryFullError;
}

// Does its work whatever the incoming status is and hands that status back, so it can end a chain
// that has already failed.
int16 FreeBuildDocumentTables(int16 status) {
    FreeTables(gBuild.current);
    FreeTables(gBuild.saved);
    gBuild.templatePagesUsed = 0;
    gBuild.snapshotTaken = 0;
    return status;
}

// Touches only the tables in use. The saved copy and the snapshot flag survive, which lets a
// restore follow.
int16 EmptyBuildTables(int16 status) {
    if (status != 0) return status;
    EmptyTables(gBuild.current);
    gBuild.templatePagesUsed = 0;
    return 0;
}

int16 ResetBuildTables(const UIDRef& document, int16 status) {
    status = EmptyBuildTables(status);
    if (status != 0) return status;
    IDataBase* db = document.GetDataBase();
    // A document reference without a database counts as having no template pages.
    gBuild.current.templatePages = db ? LayoutUtils::GetPageCount(db) : 0;
    return 0;
}

int16 CopyBuildTables(BuildTableSet from, BuildTableSet to, int16 status) {
    // Copying a set onto itself has to stop here, because CopyTables empties its target before it
    // reads the source.
    if (status != 0 || from == to) return status;
    auto tables = [](BuildTableSet which) -> TableBlocks& {
        return which == BuildTableSet::kCurrent ? gBuild.current : gBuild.saved;
    };
    return CopyTables(tables(from), tables(to));
}

int16 SnapshotBuildTables(int16 status) { return CopyBuildTables(BuildTableSet::kCurrent, BuildTableSet::kSaved, status); }

int16 RestoreBuildTables(int16 status) { return CopyBuildTables(BuildTableSet::kSaved, BuildTableSet::kCurrent, status); }

int16 RestoreBuildTablesForDocument(const UIDRef& document, int16 status) {
    if (status != 0) return status;
    // A document that is no longer open is not an error: the tables stay as they are and the
    // status is 0.
    if (!document.GetDataBase() || !DocumentManager::FindDocument(document.GetDataBase())) return 0;
    // Not made redundant by the restore: this also resets templatePagesUsed, which lies outside
    // TableBlocks and is not copied back.
    status = EmptyBuildTables(status);
    return RestoreBuildTables(status);
}

// SnapshotBuildTables does not set this flag, so whoever takes the snapshot sets it; allocating or
// freeing the tables returns it to 0.
int16 GetBuildSnapshotTaken() { return gBuild.snapshotTaken; }
void SetBuildSnapshotTaken(int16 taken) { gBuild.snapshotTaken = taken; }

int16 AppendRecordSetRow(int16 status) {
    if (status != 0) return status;
    TableBlocks& tables = gBuild.current;
    // Room is made before the slot block is allocated, so a failure here leaves no block to
    // release.
    if (!Grow(&tables.sets, tables.setRows)) return kRecordSetTableFullError;
    // Building the row from its defaults gives smallestRecord its 0x7FFFFFFF start, which the
    // zero-filled table block does not have.
    RecordSetRow row;
    row.setIndex = tables.setRows;
    // Entries of 0 get no slot, so a list of 0, 1, 2, 0 gives a block of two entries.
    for (const int32 slot : GetUsedSequenceNumbers())
        if (slot != 0) ++row.slotCount;
    if (row.slotCount > 0) {
        // A row without its slot block could take no past-end record: the set would be built and
        // its registrations refused one by one. The row is not added instead.
        row.slotRecords = static_cast<int32*>(AllocateMemoryBlock(row.slotCount * static_cast<int32>(sizeof(int32))));
        if (!row.slotRecords) return kRecordSetTableFullError;
        // Empty entries are -1 because 0 is a valid record number.
        for (int32 i = 0; i < row.slotCount; ++i) row.slotRecords[i] = -1;
    }
    tables.sets[tables.setRows++] = row;
    return 0;
}

int16 AppendPageRow(int32 setIndex, int32 templatePage, int16 status) {
    if (status != 0) return status;
    TableBlocks& tables = gBuild.current;
    if (!Grow(&tables.pages, tables.pageRows)) return kPageTableFullError;
    PageRow row;
    // The set index is stored unchecked; the readers test it with ValidSet before they use it.
    row.setIndex = setIndex;
    row.templatePage = templatePage;
    tables.pages[tables.pageRows++] = row;
    return 0;
}

bool RemovePageRow(int32 row) {
    if (!ValidPageRow(row)) return false;
    TableBlocks& tables = gBuild.current;
    const int32 after = tables.pageRows - row - 1;
    // The ranges overlap, hence memmove. Removing row 1 of 5 moves three rows, and any row number
    // a caller holds for a later row is then one too high.
    if (after > 0) std::memmove(&tables.pages[row], &tables.pages[row + 1], static_cast<size_t>(after) * sizeof(PageRow));
    --tables.pageRows;
    return true;
}

bool OrPageRowMark(int32 row, int16 bits) {
    if (!ValidPageRow(row)) return false;
    // Bits are only added, so marks from several requests accumulate.
    gBuild.current.pages[row].rowMark |= bits;
    return true;
}

int32 GetRecordSetRowCount() { return gBuild.current.setRows; }
int32 GetPageRowCount() { return gBuild.current.pageRows; }
int32 GetBuildTemplatePageCount() { return gBuild.current.templatePages; }
void SetBuildTemplatePageCount(int32 count) { gBuild.current.templatePages = count; }
int32 GetTemplatePagesUsed() { return gBuild.templatePagesUsed; }
void CountTemplatePageUsed() { ++gBuild.templatePagesUsed; }

bool GetRecordSetRow(int32 row, RecordSetRow* out) {
    if (!ValidSet(row)) return false;
    // The copy shares its slotRecords pointer with the table: the caller must not free it, nor use
    // it after the tables are emptied or copied over.
    if (out) *out = gBuild.current.sets[row];
    return true;
}

bool GetPageRow(int32 row, PageRow* out) {
    if (!ValidPageRow(row)) return false;
    if (out) *out = gBuild.current.pages[row];
    return true;
}

int32 CountUsedRecords(int32 row) {
    int32 used = 0;
    for (int32 i = 0; i < gBuild.current.setRows; ++i) {
        // Any other number outside the table matches no row and gives 0. With -1, a record held by
        // two sets counts twice.
        if (row != -1 && i != row) continue;
        const RecordSetRow& set = gBuild.current.sets[i];
        for (int32 j = 0; set.slotRecords && j < set.slotCount; ++j)
            if (set.slotRecords[j] != -1) ++used;
    }
    return used;
}

// ---- Walkers and rules -----------------------------------------------------------------------

int32 GetPageFirstRecord(int32 row) {
    if (!ValidPageRow(row)) return -1;
    const int32 set = gBuild.current.pages[row].setIndex;
    if (!ValidSet(set)) return -1;
    const MergeRunRecord& run = EditMergeRunState();
    int32 perSet = 1;
    if (run.sequencingMode == kSequenceCopies) {
        // N records per page: fewer than one would put every set's first record on the same one.
        if (run.recordsPerPage < 1) return -1;
        perSet = run.recordsPerPage;
    }
    // With four records per page, set 2, a skip offset of 1 and current record 0, layout kind 1
    // gives 4 x 2 + 1 = 9; the other kinds advance one record per set and give 3.
    return perSet * set + run.firstRecordOffset + run.currentRecordIndex;
}

int32 GetSlotRecordOffset(int32 slot) {
    const MergeRunRecord& run = EditMergeRunState();
    if (run.sequencingMode == kSequenceCopies) return slot;
    // A range test on the constants, so the stacked kinds must keep values that lie between these
    // two.
    if (run.sequencingMode < kSequenceCutAndStack || run.sequencingMode > kSequenceStackSubset) return -1;
    // The stack height divides the window among the N stacks; no stacks, no height.
    if (run.recordsPerPage < 1) return -1;
    const int32 window = run.stackSubsetLast - run.stackSubsetFirst;
    // Rounded up so that a part-filled stack still counts. A window of 10 over 4 stacks gives
    // height 3, and slots 1, 2 and 3 start at offsets 1, 4 and 7. An empty window gives 1 for
    // every slot.
    const int32 height = window <= 0 ? 0 : (window + run.recordsPerPage - 1) / run.recordsPerPage;
    return height * (slot - 1) + 1;
}

int16 RegisterPageRecord(int32 row, int32 record, uint8** text, int32* length, int16* code, int16 status) {
    if (status != 0) return status;
    // Outputs are cleared before the idle test, so a caller sees no text and code 0 when nothing
    // is done. With a non-zero incoming status they are left untouched.
    Put(text, static_cast<uint8*>(nullptr));
    Put(length, 0);
    Put(code, int16(0));
    if (RunIsIdle()) return 0;
    const MergeRunRecord& run = EditMergeRunState();
    const int32 skip = run.firstRecordOffset;
    // Both limits are shifted by the skip offset. With offset 1, 10 records and a window end of 8,
    // record 8 is inside, 9 and 10 are past the window only, and 11 is past the data. The window
    // test applies in every sequencing mode.
    const bool pastData = record >= skip + run.totalRecords;
    const bool pastWindow = record >= skip + run.stackSubsetLast;
    // Without a set the pad text and code are still produced; only the notes on the row are
    // skipped.
    RecordSetRow* set = row == -1 ? nullptr : SetOfPageRow(row);
    if (!pastData && !pastWindow) {
        if (!set) return 0;
        set->inDataFlag |= 1;
        NoteRecordInSet(*set, record);
        return 0;
    }

    Put(code, kPastEndRecordCode);
    if (text && length) {
        // The end of the data shows the end-of-data text in a page layout; a stacked layout, or a
        // blank beyond the stack window, shows the stack pad.
        const int32 entry = pastData && run.sequencingMode == kSequenceCopies ? kDefaultTextEndOfFile
                                                                                : kDefaultTextStackPad;
        // Runs before the set row is touched, so a text that cannot be converted leaves the row
        // unchanged.
        if (CopyDefaultText(kDefaultTextGroupText, entry, run.openSecondCode, text, length, 0) != 0)
            return kPadTextNotConvertible;
    }
    if (!set) return 0;
    if (MainPrefs.Get(kPrefNoDataHandling) != 0) set->pastEndFlag |= 1;  // the pad-marking preference
    // One pass looks for the record itself and remembers the first empty entry. With 12, -1, -1
    // stored, record 12 is found and takes no second slot, while record 13 goes into entry 1.
    int32 free = -1;
    bool found = false;
    for (int32 i = 0; set->slotRecords && i < set->slotCount && !found; ++i) {
        if (set->slotRecords[i] == record) found = true;
        else if (free < 0 && set->slotRecords[i] == -1) free = i;
    }
    if (!found) {
        if (free < 0) {
            // The caller gets no text with a refusal: it would have nothing to free it for.
            if (text && *text) FreeMemoryBlock(*text);
            Put(text, static_cast<uint8*>(nullptr));
            Put(length, 0);
            return kNoFreeSlotEntry;
        }
        set->slotRecords[free] = record;
    }
    // Past-end records widen the range too, so the last record reported for a set can lie beyond
    // the data.
    NoteRecordInSet(*set, record);
    return 0;
}

int16 SetLinkUsageItem(int32 row, const UIDRef& item, int32 which, int16 status) {
    if (status != 0 || RunIsIdle()) return status;
    RecordSetRow* set = SetOfPageRow(row);
    // The set is shared by all its page rows, so an item stored through one page replaces the item
    // stored through another page of the same set.
    if (!set || (which != 0 && which != 1)) return 0;
    (which == 0 ? set->firstItem : set->secondItem) = item;
    return 0;
}

bool GetLinkUsageItem(int32 row, int32 which, UIDRef* item) {
    const RecordSetRow* set = SetOfPageRow(row);
    if (!set || (which != 0 && which != 1)) return false;
    const UIDRef& stored = which == 0 ? set->firstItem : set->secondItem;
    if (!stored.IsValid()) return false;
    Put(item, stored);
    return true;
}

int16 NoteSetFrameAsset(int32 row, const UIDRef& item, int32 value, const uint8* data, int32 length, int16 status) {
    // The set is noted first and the resource list second. While a run is set up, the list entry
    // is made even when the row has no set.
    status = NoteSetAsset(row, &RecordSetRow::otherFrameItems, kPrefBuildDocRecordOption, status);
    return NoteFrameAsset(item, value, data, length, status);
}

int16 NoteSetMissingFrameAsset(int32 row, const UIDRef& item, int32 value, const uint8* data, int32 length,
                               int16 status) {
    status = NoteSetAsset(row, &RecordSetRow::missingFrameItems, kPrefBuildDocRecordOption, status);
    return NoteFrameAsset(item, value, data, length, status);
}

int16 NoteSetTextAsset(int32 row, const UIDRef& item, int32 value, int16 status) {
    // Text assets follow a different marking preference from the two frame kinds.
    status = NoteSetAsset(row, &RecordSetRow::textItems, kPrefBuildDocPageOption, status);
    return NoteTextAsset(item, value, status);
}

int16 NoteFrameAsset(const UIDRef& item, int32 value, const uint8* data, int32 length, int16 status) {
    if (status != 0 || RunIsIdle()) return status;
    // The data text comes in the run's data type.
    const PMString text = data && length > 0 ? FetchedDataToPMString(data, length, EditMergeRunState().openSecondCode)
                                             : PMString();
    AddResourceItem(kResourceFrameAsset, item, value, text);
    return 0;
}

int16 NoteTextAsset(const UIDRef& item, int32 value, int16 status) {
    if (status != 0 || RunIsIdle()) return status;
    AddResourceItem(kResourceTextAsset, item, value, PMString());
    return 0;
}

// ---- After a record range --------------------------------------------------------------------

void OrPadFlags() {
    // Needs both flags on one set, meaning it mixes data with padding; a set wholly past the end
    // does not count. pastEndFlag is raised only while the no-data preference is non-zero, so with
    // it at 0 the run flag stays as it was.
    for (int32 i = 0; i < gBuild.current.setRows; ++i) {
        const RecordSetRow& set = gBuild.current.sets[i];
        if ((set.inDataFlag & 1) && (set.pastEndFlag & 1)) EditMergeRunState().overflowFlag = 1;
    }
}

int16 CountPageGraphics(const UIDRef& document, int16 status) {
    if (status != 0) return status;
    IDataBase* db = document.GetDataBase();
    if (!db) return 0;
    const int32 pageCount = LayoutUtils::GetPageCount(db);
    for (const LinkEntry& link : LinkUtils::ListLinks(db)) {
        const UIDRef item(db, link.item);
        int32 pageIndex = -1;
        (void)LayoutUtils::GetOwnerPage(item, &pageIndex);  // only the index is wanted
        if (pageIndex >= 0) {
            // The page index doubles as the page row number, so the rows must be in the order of
            // the document's pages. Counts are added to what the row holds, so a repeated call on
            // the same rows adds them again.
            if (ValidPageRow(pageIndex)) ++gBuild.current.pages[pageIndex].linkedGraphics;
            continue;
        }
        // An item of a master spread shows on every page that uses the master.
        const UIDRef spread = LayoutUtils::GetSpread(item);
        // A spread index of 0 or more is an ordinary spread: an item there without an owner page
        // shows on no page and is not counted.
        if (!spread.IsValid() || LayoutUtils::GetSpreadIndex(spread) >= 0) continue;
        for (int32 i = 0; i < pageCount && i < gBuild.current.pageRows; ++i)
            if (LayoutUtils::GetAppliedMaster(LayoutUtils::GetNthPage(db, i)) == spread.GetUID())
                ++gBuild.current.pages[i].linkedGraphics;
    }
    return 0;
}

void AccumulateCopies() {
    MergeRunRecord& run = EditMergeRunState();
    // Copies for a set that has no entry of its own: the last number used, or 1 before any. With
    // entries 2 and 3 and unmarked pages of sets 0, 0, 1 and 2, the totals grow by 2 + 2 + 3 + 3 =
    // 10.
    int32 previous = 1;
    for (int32 i = 0; i < gBuild.current.pageRows; ++i) {
        const PageRow& page = gBuild.current.pages[i];
        // Rows skipped here or by the next test do not update `previous`, so the number carried on
        // comes from a page that was counted.
        if (page.rowMark != 0) continue;
        if (ValidSet(page.setIndex) && (gBuild.current.sets[page.setIndex].markedFlag & 1)) continue;
        if (page.setIndex >= 0 && page.setIndex < static_cast<int32>(run.recordSetCopies.size()))
            previous = run.recordSetCopies[static_cast<size_t>(page.setIndex)];
        run.sheetCopyTotal += previous;
        run.jobSheetCopyTotal += previous;
    }
}

// ---- Module requests -------------------------------------------------------------------------

int32 CountBuildRecordSets(const UIDRef& job, int32 firstSet, int32 limit, int32* counted, int32* countedFromFirst,
                           int32* unmarked) {
    // An empty table refuses even firstSet 0.
    if (!job.IsValid() || firstSet < 0 || firstSet >= gBuild.current.setRows) return kBuildRequestRefused;
    const bool onlyUsed = MainPrefs.Get(kPrefCountOnlyUsedSets) != 0;
    const bool skipMarked = MainPrefs.Get(kPrefSkipFlaggedSets) != 0;
    int32 all = 0, fromFirst = 0, open = 0;
    for (int32 i = 0; i < gBuild.current.setRows; ++i) {
        const RecordSetRow& set = gBuild.current.sets[i];
        if (onlyUsed && !(set.inDataFlag & 1)) continue;
        ++all;
        // The limit stops the two later counts but not `all`. With five sets holding data, set 1
        // marked and skipped, firstSet 0 and limit 2, the answers are 5 in all, 3 from the first
        // and 2 open.
        if (i < firstSet || open >= limit) continue;
        ++fromFirst;
        if (!(set.markedFlag & 1) || !skipMarked) ++open;
    }
    Put(counted, all);
    Put(countedFromFirst, fromFirst);
    Put(unmarked, open);
    return kBuildRequestDone;
}

int32 ListBuildPagesForSets(const UIDRef& job, int32 firstSet, int32 setCount, int32** rows, int32** flags,
                            int32* count, UIDRef* jobOut) {
    if (!job.IsValid() || !rows || !flags) return kBuildRequestRefused;
    *rows = nullptr;
    *flags = nullptr;
    Put(count, 0);
    auto listed = [&](const PageRow& page) {
        // Compares the difference because the sum of firstSet and setCount could overflow for a
        // large setCount. ValidSet has to come before the table access that follows it.
        return page.setIndex >= firstSet && page.setIndex - firstSet < setCount && ValidSet(page.setIndex) &&
               (gBuild.current.sets[page.setIndex].inDataFlag & 1);
    };
    // Counts with the same test that the filling loop uses, so the block size and the entries
    // written agree.
    int32 n = 0;
    for (int32 i = 0; i < gBuild.current.pageRows; ++i)
        if (listed(gBuild.current.pages[i])) ++n;
    // An empty list still comes as two blocks (of size 0), so that the requester always has two to free.
    const int32 bytes = n * static_cast<int32>(sizeof(int32));
    int32* rowBlock = static_cast<int32*>(AllocateClearedMemoryBlock(bytes));
    int32* flagBlock = static_cast<int32*>(AllocateClearedMemoryBlock(bytes));
    // If either block is missing both are released, and the requester sees null pointers and a
    // count of 0.
    if (!rowBlock || !flagBlock) {
        FreeMemoryBlock(rowBlock);
        FreeMemoryBlock(flagBlock);
        return kBuildRequestRefused;
    }
    int32 at = 0;
    for (int32 i = 0; i < gBuild.current.pageRows; ++i) {
        const PageRow& page = gBuild.current.pages[i];
        if (!listed(page)) continue;
        rowBlock[at] = i;
        // A page with linked graphics in a marked set whose own mark is clear gets 4 + 2 = 6.
        flagBlock[at] = (page.linkedGraphics != 0 ? 4 : 0) | ((gBuild.current.sets[page.setIndex].markedFlag & 1) ? 2 : 0) |
                        (page.rowMark != 0 ? 1 : 0);
        ++at;
    }
    *rows = rowBlock;
    *flags = flagBlock;
    Put(count, n);
    Put(jobOut, job);
    return kBuildRequestDone;
}

int32 MarkBuildPageRow(const UIDRef& job, const UIDRef& document, int32 row, int16 bits, int16 startSection) {
    // The mark is set before the section is tried, so it stays on the row even when the section
    // step then refuses.
    if (!job.IsValid() || !OrPageRowMark(row, bits)) return kBuildRequestRefused;
    if (bits == 0 || startSection == 0) return kBuildRequestDone;
    return StartSectionAfterPageRow(document, row) == 0 ? kBuildRequestDone : kBuildRequestRefused;
}

int32 GetBuildRecordSetInfo(const UIDRef& job, int32 set, uint8* marked, int32* firstRecord, int32* lastRecord,
                            int32* textItems, int32* missingFrameItems, int32* usedSlots, int32* otherFrameItems) {
    if (!job.IsValid() || !ValidSet(set)) return kBuildRequestRefused;
    const RecordSetRow& row = gBuild.current.sets[set];
    Put(marked, static_cast<uint8>(row.markedFlag & 1));
    SetRecordRange(row, firstRecord, lastRecord);
    Put(textItems, row.textItems);
    Put(missingFrameItems, row.missingFrameItems);
    // Only past-end records are stored in slots, so this is the number of different padded records
    // of the set. The range check above keeps out -1, which would count all rows.
    Put(usedSlots, CountUsedRecords(set));
    Put(otherFrameItems, row.otherFrameItems);
    return kBuildRequestDone;
}

int32 GetBuildPageRowInfo(const UIDRef& job, int32 row, int32* set, int32* templatePage, int32* firstRecord,
                          int32* lastRecord) {
    if (!job.IsValid() || !ValidPageRow(row)) return kBuildRequestRefused;
    const PageRow& page = gBuild.current.pages[row];
    Put(set, page.setIndex);
    Put(templatePage, page.templatePage);
    // Zeroes cover a page row whose set is outside the table; that request still answers done.
    Put(firstRecord, 0);
    Put(lastRecord, 0);
    if (ValidSet(page.setIndex)) SetRecordRange(gBuild.current.sets[page.setIndex], firstRecord, lastRecord);
    return kBuildRequestDone;
}

int32 GetSetItemText(const UIDRef& job, int32 row, int32 which, uint8** text, int32* length, int16* noText,
                     UIDRef* jobOut) {
    if (!job.IsValid() || !text || !length) return kBuildRequestRefused;
    *text = nullptr;
    *length = 0;
    Put(noText, int16(0));
    // `row` is a page row here, whereas GetBuildRecordSetInfo takes the set number itself.
    const RecordSetRow* set = SetOfPageRow(row);
    if (!set || (which != 0 && which != 1)) return kBuildRequestRefused;
    std::string utf8;
    // Comes before the idle and item tests, so with copies from the dialog the second item answers
    // with an empty text even when none is stored.
    if (which == 1 && EditMergeRunState().copiesFromDialog) {
        // The second item carries the copies, which the record duplication gives instead.
        Put(noText, int16(1));
    } else {
        // The items are the run's: between runs they name nothing the requester may read.
        const UIDRef item = which == 0 ? set->firstItem : set->secondItem;
        if (IsMergeRunIdle() || !item.IsValid()) return kBuildRequestRefused;
        const UIDRef story = TextUtils::GetStoryOfFrame(item);
        InterfacePtr<ITextModel> model(story, UseDefaultIID());
        // A frame that shows no text gives an empty text.
        if (model) {
            const int32 span = model->GetPrimaryStoryThreadSpan();
            utf8 = model->GetText(0, span > 0 ? span - 1 : 0).GetUTF8String();  // without the closing return
        }
    }
    // The extra byte holds the closing zero, so an empty text still gets a block of one byte for
    // the requester to free.
    uint8* block = static_cast<uint8*>(AllocateMemoryBlock(static_cast<int32>(utf8.size() + 1)));
    if (!block) return kBuildRequestRefused;
    std::memcpy(block, utf8.c_str(), utf8.size() + 1);
    *text = block;
    *length = static_cast<int32>(utf8.size());
    Put(jobOut, job);
    return kBuildRequestDone;
}

int32 FlagBuildPageRow(const UIDRef& job, int32 row) {
    if (!job.IsValid() || !ValidPageRow(row)) return kBuildRequestRefused;
    gBuild.current.pages[row].rowFlag |= 1;
    return kBuildRequestDone;
}

int32 StartSectionAfterPageRow(const UIDRef& document, int32 row) {
    if (!ValidPageRow(row)) return 1;
    // The last row has no page after it to renumber, which counts as success.
    if (row + 1 >= gBuild.current.pageRows) return 0;
    const bool sameSet = gBuild.current.pages[row + 1].setIndex == gBuild.current.pages[row].setIndex;
    // When the next page begins another set and the preference is on, no section is added and the
    // answer is success.
    if (!sameSet && MainPrefs.Get(kPrefMergeOption8630) != 0) return 0;
    IDataBase* db = document.GetDataBase();
    // The table can have more rows than the document has pages, so the next page is checked
    // against the document as well.
    if (!db || row + 1 >= LayoutUtils::GetPageCount(db)) return 1;
    InterfacePtr<ISectionList> sections(db, db->GetRootUID(), UseDefaultIID());
    if (!sections) return 1;
    const UIDRef page = LayoutUtils::GetNthPage(db, row);
    const UIDRef next = LayoutUtils::GetNthPage(db, row + 1);
    // The next page takes the marked page's number: numbering runs on across the page left out.
    const int32 number = PageNumberOf(db, sections, row);
    // A section of the user's already starting at the next page with its own number keeps it.
    InterfacePtr<ISection> own(db, sections->FindSectionStartingAt(next.GetUID()), UseDefaultIID());
    // A section that only continues the numbering does not stop here; it supplies the settings for
    // the new section instead.
    if (own && !own->GetContinueNumbering()) return 0;
    // Prefix, numbering style and marker come from the section already starting at the next page,
    // or else from the one holding the marked page, so only the number changes. If the marked page
    // shows 5, the next page starts at 5.
    InterfacePtr<ISection> look(db, own ? sections->FindSectionStartingAt(next.GetUID())
                                        : sections->GetSectionOfPage(page.GetUID()),
                                UseDefaultIID());
    const UIDRef made = look ? LayoutUtils::AddSection(next, look->GetPrefix(), number, false, look->GetNumbering(),
                                                       look->GetMarker(), look->GetIncludePrefix())
                             : LayoutUtils::AddSection(next, PMString(), number);
    return made.IsValid() ? 0 : 1;
}
