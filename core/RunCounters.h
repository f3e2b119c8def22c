// The run values that keyword links read beside the run record (MergeRunState.h): the build page
// table with its page sets, omitted rows and copies, the job counters and the sheet counters.
// Staged: the build-document steps that fill the page table and the output-format requests that
// set the counters do not exist yet; tests and later steps set them through the setters below.
#pragma once

#include "PMTypes.h"

#include <vector>

// One row of the build page table: one page of the merged document.
struct BuildPageRow {
    bool omitted = false;   // the row's page is left out of its page set
    int32 recordSet = 0;    // the record set the page belongs to
};

// The build page table: its rows in page order and the pages of one page set.
struct BuildPageTable {
    std::vector<BuildPageRow> rows;
    int32 pagesPerSet = 1;
};

// Installs the run's build page table (replacing the one before); ClearBuildPageTable removes it.
void SetBuildPageTable(const BuildPageTable& table);
void ClearBuildPageTable();
bool HasBuildPageTable();

// The page's number within its page set, counted from 0 over the set's rows that are not omitted
// before it: -2 when the page's own row is omitted, -1 for a page outside the table; without a
// table the page index itself. *offset is the row's offset within its set (the index without a
// table, 0 outside it). Returns 1.
int16 GetPageSetPosition(int32 pageIndex, int32* position, int32* offset);
// The rows of the page's set that are not omitted. False without a table or for a page beyond it.
bool CountPageSetPages(int32 pageIndex, int32* count);

// The job count and the jobs-to-process count of the run (both 1 at the start of a run), and the
// sheet and job-sheet bases (both 0 at the start of a run).
void ResetRunCounters();
void SetJobCounts(int32 jobCount, int32 jobsToProcess);
int32 GetJobCount();
int32 GetJobsToProcess();
void SetSheetBases(int32 sheetBase, int32 jobSheetBase);
// The base plus, for each row of the table from the first to the page's row that is not omitted
// and whose record set is not skipped, the copies of its record set (the run's copies list; a set
// past its end takes the last value, 1 before any). A page outside the table gives the base alone.
int32 GetSheetCounter(int32 pageIndex);
int32 GetJobSheetCounter(int32 pageIndex);
