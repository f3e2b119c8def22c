// Staged: the build page table and the run counters; see RunCounters.h.
#include "RunCounters.h"

#include "MergeRunState.h"

namespace {

// Answers page-set and sheet-number queries from one function-local static that the setters fill
// and the getters read. The page table and the counters live side by side but are reset
// separately: clearing the table keeps the counts and bases, and resetting the counters keeps the
// table. Sheet numbers are not stored; each query adds them up again from the table and the copies
// and skip lists of the current run record, so a change to either shows at the next call.
struct RunCounters {
    bool hasTable = false;
    BuildPageTable table;
    int32 jobCount = 1;
    int32 jobsToProcess = 1;
    int32 sheetBase = 0;
    int32 jobSheetBase = 0;
};

RunCounters& Counters() {
    static RunCounters counters;
    return counters;
}

// A page count of zero or less becomes 1, since callers use the result as a divisor.
int32 SetSize(const BuildPageTable& table) { return table.pagesPerSet > 0 ? table.pagesPerSet : 1; }

bool InTable(int32 pageIndex) {
    const RunCounters& c = Counters();
    return c.hasTable && pageIndex >= 0 && pageIndex < static_cast<int32>(c.table.rows.size());
}

// The copies of a record set from the run's copies list, and whether the run skips the set.
int32 CopiesOfSet(int32 set, bool* skipped) {
    const MergeRunRecord& run = EditMergeRunState();
    *skipped = set >= 0 && set < static_cast<int32>(run.recordSetEmpty.size()) && run.recordSetEmpty[set] != 0;
    int32 copies = 1;
    // The loop keeps the last entry it reaches: with copies {2, 3}, set 1 and set 5 both give 3,
    // and a negative set keeps 1.
    for (int32 i = 0; i <= set && i < static_cast<int32>(run.recordSetCopies.size()); ++i) copies = run.recordSetCopies[i];
    return copies;
}

// With base 10, copies {2, 3} and rows of sets 0, 0 and 1 whose middle row is omitted, page 2
// gives 10 + 2 + 3 = 15. An omitted page repeats the sum of the page before it.
int32 SheetSum(int32 base, int32 pageIndex) {
    if (!InTable(pageIndex)) return base;
    int32 sum = base;
    for (int32 i = 0; i <= pageIndex; ++i) {
        const BuildPageRow& row = Counters().table.rows[i];
        bool skipped = false;
        const int32 copies = CopiesOfSet(row.recordSet, &skipped);
        if (!row.omitted && !skipped) sum += copies;
    }
    return sum;
}

}  // namespace

void SetBuildPageTable(const BuildPageTable& table) {
    Counters().table = table;
    Counters().hasTable = true;
}

void ClearBuildPageTable() {
    Counters().table = BuildPageTable();
    Counters().hasTable = false;
}

bool HasBuildPageTable() { return Counters().hasTable; }

int16 GetPageSetPosition(int32 pageIndex, int32* position, int32* offset) {
    int32 where = pageIndex, within = pageIndex;
    if (Counters().hasTable) {
        if (!InTable(pageIndex)) {
            where = -1;
            within = 0;
        } else {
            const BuildPageTable& table = Counters().table;
            // Rounds down to the set's first row: with sets of 4, page 6 starts at row 4, so its
            // offset is 2; if row 4 is omitted, its position is 1.
            const int32 first = pageIndex - pageIndex % SetSize(table);
            within = pageIndex - first;
            where = 0;
            for (int32 i = first; i < pageIndex; ++i)
                if (!table.rows[i].omitted) ++where;
            if (table.rows[pageIndex].omitted) where = -2;
        }
    }
    if (position) *position = where;
    if (offset) *offset = within;
    return 1;
}

bool CountPageSetPages(int32 pageIndex, int32* count) {
    if (!InTable(pageIndex)) return false;
    const BuildPageTable& table = Counters().table;
    const int32 first = pageIndex - pageIndex % SetSize(table);
    // The last set may be short: 10 rows in sets of 4 end the third set at 10, not 12.
    const int32 end = first + SetSize(table) < static_cast<int32>(table.rows.size()) ? first + SetSize(table)
                                                                                  : static_cast<int32>(table.rows.size());
    int32 pages = 0;
    for (int32 i = first; i < end; ++i)
        if (!table.rows[i].omitted) ++pages;
    if (count) *count = pages;
    return true;
}

void ResetRunCounters() {
    RunCounters& c = Counters();
    c.jobCount = 1;
    c.jobsToProcess = 1;
    c.sheetBase = 0;
    c.jobSheetBase = 0;
}

void SetJobCounts(int32 jobCount, int32 jobsToProcess) {
    Counters().jobCount = jobCount;
    Counters().jobsToProcess = jobsToProcess;
}

int32 GetJobCount() { return Counters().jobCount; }
int32 GetJobsToProcess() { return Counters().jobsToProcess; }

void SetSheetBases(int32 sheetBase, int32 jobSheetBase) {
    Counters().sheetBase = sheetBase;
    Counters().jobSheetBase = jobSheetBase;
}

// Both counters share one sum and differ only in their base.
int32 GetSheetCounter(int32 pageIndex) { return SheetSum(Counters().sheetBase, pageIndex); }
int32 GetJobSheetCounter(int32 pageIndex) { return SheetSum(Counters().jobSheetBase, pageIndex); }
