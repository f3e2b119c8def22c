// The run counters; see RunCounters.h.
#include "RunCounters.h"

#include "BuildTables.h"
#include "IDataBase.h"
#include "LayoutUtils.h"
#include "MergeRunState.h"
#include "ResourceLists.h"
#include "PageItemInfo.h"

#include <utility>

namespace {

// What a built page collected of problems, by page row.
struct PageProblems {
    int32 oversetStories = 0;
    int32 missingAssets = 0;
    int32 damagedAssets = 0;
};

// One instance of this holds the job counts, the per-page problem counts and the asset list for
// the whole process, so values stay from one run to the next until ResetRunCounters puts them
// back. The two copy totals behind the sheet counters are not in it: they live in the merge run
// state.
struct RunCounters {
    int32 jobCount = 1;
    int32 jobsToProcess = 1;
    std::vector<PageProblems> pages;  // by page row, grown as rows are counted
    std::vector<RunAssetProblem> assetProblems;
};

RunCounters& Counters() {
    static RunCounters counters;
    return counters;
}

// Without build tables the row count is 0 and every index fails here, so callers treat "no table"
// and "no such page" alike.
bool InTable(int32 pageIndex) { return pageIndex >= 0 && pageIndex < GetPageRowCount(); }

PageRow RowOf(int32 pageIndex) {
    PageRow row;
    (void)GetPageRow(pageIndex, &row);  // callers ask inside the table
    return row;
}

// Any non-zero mark leaves the row out, not only bit 0, the one bit OmitBuildPage sets.
bool IsLeftOut(const PageRow& row) { return row.rowMark != 0; }

// A set that has no row counts as not marked, so its pages still add to the sheet counters.
bool IsSetMarked(int32 set) {
    RecordSetRow row;
    return GetRecordSetRow(set, &row) && (row.markedFlag & 1) != 0;
}

// The first page row of the record set that holds row `pageIndex`, and the row after its last.
void SetRows(int32 pageIndex, int32* first, int32* end) {
    // Walks outwards from the row while the neighbours carry the same set index, so it relies on
    // the rows of a set standing next to each other. With set indices 0, 0, 1, 1, 1, 2 and row 3
    // it gives first 2 and end 5. The row itself must be in the table.
    const int32 set = RowOf(pageIndex).setIndex;
    int32 a = pageIndex, b = pageIndex + 1;
    while (a > 0 && RowOf(a - 1).setIndex == set) --a;
    while (b < GetPageRowCount() && RowOf(b).setIndex == set) ++b;
    *first = a;
    *end = b;
}

// Example: base 10, copies {2, 3} and four plain rows of sets 0, 0, 1, 2 give 10 + 2 + 2 + 3 + 3 =
// 20 for page 3; set 2 is past the end of the list and takes the 3 before it.
int32 SheetSum(int32 base, int32 pageIndex) {
    if (!InTable(pageIndex)) return base;
    const std::vector<int32>& copies = EditMergeRunState().recordSetCopies;
    int32 sum = base;
    int32 previous = 1;
    for (int32 i = 0; i <= pageIndex; ++i) {
        // The copies value is taken up before the row is tested, so a left-out row adds nothing
        // itself but still sets the value that a later set past the end of the list inherits.
        const PageRow row = RowOf(i);
        if (row.setIndex >= 0 && row.setIndex < static_cast<int32>(copies.size()))
            previous = copies[static_cast<size_t>(row.setIndex)];
        if (!IsLeftOut(row) && !IsSetMarked(row.setIndex)) sum += previous;
    }
    return sum;
}

// The pointer leads into the vector, which a later call may enlarge and move, so use it at once
// and do not keep it. Growing keeps the counts already made and gives new rows zeros; the getters
// grow it too.
PageProblems* ProblemsOf(int32 pageIndex) {
    if (!InTable(pageIndex)) return nullptr;
    std::vector<PageProblems>& pages = Counters().pages;
    if (pages.size() < static_cast<size_t>(GetPageRowCount())) pages.resize(static_cast<size_t>(GetPageRowCount()));
    return &pages[static_cast<size_t>(pageIndex)];
}

}  // namespace

bool HasBuildPageTable() { return GetPageRowCount() > 0; }

int32 OmitBuildPage(const UIDRef& document, int32 pageIndex, int16 mark, int16 renumber) {
    if (!InTable(pageIndex)) return kOmitBuildPageRefused;
    if (!OrPageRowMark(pageIndex, static_cast<int16>(mark & 1))) return kOmitBuildPageRefused;
    // Only bit 0 of the mark matters: a mark of 2 reaches the row as 0, and the call ends here
    // without a section even when renumbering is asked for.
    if (!(mark & 1) || !renumber) return kOmitBuildPageDone;
    return StartSectionAfterPageRow(document, pageIndex) == 0 ? kOmitBuildPageDone : kOmitBuildPageRefused;
}

void GetPageSetPosition(int32 pageIndex, int32* position, int32* offset) {
    int32 where = pageIndex, within = pageIndex;
    if (HasBuildPageTable()) {
        if (!InTable(pageIndex)) {
            where = -1;
            within = 0;
        } else {
            int32 first = 0, end = 0;
            SetRows(pageIndex, &first, &end);
            within = pageIndex - first;
            where = 0;
            // Example: in a set of rows 4 to 7 with row 5 left out, page 7 gets offset 3 but
            // position 2, since only rows 4 and 6 count before it. Page 5 itself gets offset 1 and
            // position -2.
            for (int32 i = first; i < pageIndex; ++i)
                if (!IsLeftOut(RowOf(i))) ++where;
            if (IsLeftOut(RowOf(pageIndex))) where = -2;
        }
    }
    if (position) *position = where;
    if (offset) *offset = within;
}

bool CountPageSetPages(int32 pageIndex, int32* count) {
    if (!InTable(pageIndex)) return false;
    int32 first = 0, end = 0;
    SetRows(pageIndex, &first, &end);
    int32 pages = 0;
    // A set whose rows are all left out gives 0 with a true result; on false the caller's count is
    // not written.
    for (int32 i = first; i < end; ++i)
        if (!IsLeftOut(RowOf(i))) ++pages;
    if (count) *count = pages;
    return true;
}

// The sheet bases are not touched here; they are set through SetSheetBases.
void ResetRunCounters() {
    RunCounters& c = Counters();
    c.jobCount = 1;
    c.jobsToProcess = 1;
    c.pages.clear();
    c.assetProblems.clear();
}

void SetJobCounts(int32 jobCount, int32 jobsToProcess) {
    Counters().jobCount = jobCount;
    Counters().jobsToProcess = jobsToProcess;
}

int32 GetJobCount() { return Counters().jobCount; }
int32 GetJobsToProcess() { return Counters().jobsToProcess; }

void SetSheetBases(int32 sheetBase, int32 jobSheetBase) {
    EditMergeRunState().sheetCopyTotal = sheetBase;
    EditMergeRunState().jobSheetCopyTotal = jobSheetBase;
}

// Both sheet counters add the same copies to different bases, so for one page they differ by
// exactly the difference of the bases.
int32 GetSheetCounter(int32 pageIndex) { return SheetSum(EditMergeRunState().sheetCopyTotal, pageIndex); }
int32 GetJobSheetCounter(int32 pageIndex) { return SheetSum(EditMergeRunState().jobSheetCopyTotal, pageIndex); }

// Adds to the list only: the count that GetPageOversetCount gives does not rise.
void RecordOverset(const UIDRef& item, int32 recordNumber) {
    PageInfo page;
    (void)GetPageInfoOfItem(item, &page);  // an item on no page is listed with index -1
    AddOversetStoryEntry(page.pageIndex, page.pageName, item, recordNumber);
}

int16 RecordPageOverset(int32 pageIndex, const UIDRef& item, int32 recordNumber, int16 status) {
    // Tested before anything is counted, so a failed step leaves both the page count and the list
    // as they were.
    if (status != 0) return status;
    if (PageProblems* page = ProblemsOf(pageIndex)) ++page->oversetStories;
    PageInfo info;
    IDataBase* db = item.GetDataBase();
    // Without a database, or for an index that is no page of the document, the story is still
    // listed, with the page name left at its default.
    if (db && pageIndex >= 0 && pageIndex < LayoutUtils::GetPageCount(db))
        (void)GetPageInfo(LayoutUtils::GetNthPage(db, pageIndex), &info, PageNameOptions{});  // a document page
    AddOversetStoryEntry(pageIndex, info.pageName, item, recordNumber);
    return 0;
}

int32 GetPageOversetCount(int32 pageIndex) {
    const PageProblems* page = ProblemsOf(pageIndex);
    return page ? page->oversetStories : 0;
}

namespace {

void AddAssetProblem(int32 pageIndex, const UIDRef& item, int32 recordNumber, const char* path, int32 length,
                     bool damaged) {
    RunAssetProblem problem;
    problem.pageIndex = pageIndex;
    problem.item = item;
    problem.recordNumber = recordNumber;
    // Copied by length, so the path needs no terminating zero.
    if (path && length > 0) problem.path.assign(path, static_cast<size_t>(length));
    problem.damaged = damaged;
    Counters().assetProblems.push_back(std::move(problem));
}

int16 RecordPageAsset(int32 pageIndex, const UIDRef& item, int32 recordNumber, const char* path, int32 length,
                      bool damaged, int16 status) {
    if (status != 0) return status;
    // One flag picks the counter here and is stored in the list entry below, so counts and list
    // agree on the kind.
    if (PageProblems* page = ProblemsOf(pageIndex)) ++(damaged ? page->damagedAssets : page->missingAssets);
    AddAssetProblem(pageIndex, item, recordNumber, path, length, damaged);
    return 0;
}

}  // namespace

void RecordMissingAsset(int32 pageIndex, const UIDRef& item, int32 recordNumber, const char* path, int32 length) {
    AddAssetProblem(pageIndex, item, recordNumber, path, length, false);
}

int16 RecordPageMissingAsset(int32 pageIndex, const UIDRef& item, int32 recordNumber, const char* path,
                             int32 length, int16 status) {
    return RecordPageAsset(pageIndex, item, recordNumber, path, length, false, status);
}

int16 RecordPageDamagedAsset(int32 pageIndex, const UIDRef& item, int32 recordNumber, const char* path,
                             int32 length, int16 status) {
    return RecordPageAsset(pageIndex, item, recordNumber, path, length, true, status);
}

// This is the live list, not a copy: recording another asset while walking it can move the
// entries.
const std::vector<RunAssetProblem>& GetRunAssetProblems() { return Counters().assetProblems; }

int32 GetPageMissingAssetCount(int32 pageIndex) {
    const PageProblems* page = ProblemsOf(pageIndex);
    return page ? page->missingAssets : 0;
}

int32 GetPageDamagedAssetCount(int32 pageIndex) {
    const PageProblems* page = ProblemsOf(pageIndex);
    return page ? page->damagedAssets : 0;
}
