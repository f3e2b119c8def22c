// The run values that keyword links read beside the run record (MergeRunState.h): page sets and
// left-out pages of the build tables (BuildTables.h, whose page rows are the built document's
// pages and whose record sets are its page sets), the job counters and the sheet counters. The
// overset stories and missing assets the merge walkers find are counted per built page here too.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

#include <string>
#include <vector>

// Whether the run has built pages: the build tables hold page rows.
bool HasBuildPageTable();

// The page's number within its page set (the page rows of its record set), counted from 0 over the
// set's rows that are not left out before it: -2 when the page's own row is left out (its row mark
// is set), -1 for a page outside the table; without a table the page index itself. *offset is the
// row's offset within its set (the index without a table, 0 outside it).
void GetPageSetPosition(int32 pageIndex, int32* position, int32* offset);
// The rows of the page's set that are not left out. False without a table or for a page beyond it.
bool CountPageSetPages(int32 pageIndex, int32* count);

// Results of OmitBuildPage.
constexpr int32 kOmitBuildPageDone = 0;
constexpr int32 kOmitBuildPageRefused = 1;  // no such row, or the renumbering section was refused

// Leaves page `pageIndex` of the built document out of print when `mark` is set (bit 0 into the
// row mark of its page row, as an output module's mark). With `renumber` set too, the page after
// it takes its number (StartSectionAfterPageRow, BuildTables.h: when the next row belongs to the
// same record set, or whatever set it belongs to when the section preference, 8630 of the main
// preferences, is off). A section of the user's that starts at the next page and sets its own
// start number is left as it is. kOmitBuildPageRefused, the table unchanged, for a page outside
// the page rows; kOmitBuildPageRefused, the row marked, when the section cannot be made.
[[nodiscard]] int32 OmitBuildPage(const UIDRef& document, int32 pageIndex, int16 mark, int16 renumber);

// The job count and the jobs-to-process count of the run (both 1 at the start of a run); the sheet
// and job-sheet bases are the run's two copy totals (MergeRunState.h, 0 at the start of a run),
// which AccumulateCopies (BuildTables.h) raises after each record range.
void ResetRunCounters();
void SetJobCounts(int32 jobCount, int32 jobsToProcess);
int32 GetJobCount();
int32 GetJobsToProcess();
void SetSheetBases(int32 sheetBase, int32 jobSheetBase);
// The base plus, for each page row from the first to the page's row that is not left out and whose
// record set is not marked, the copies of its record set (the run's copies list; a set past its
// end takes the last value, 1 before any). A page outside the table gives the base alone.
int32 GetSheetCounter(int32 pageIndex);
int32 GetJobSheetCounter(int32 pageIndex);

// ---- Overset stories the merge walkers find ------------------------------------------------------

// Adds an overset story to the run's overset list: its frame `item`, the page the frame lies on
// (-1 and no name on the pasteboard) and the record merged into it.
void RecordOverset(const UIDRef& item, int32 recordNumber);
// A build-document run's overset story on built page `pageIndex`: counted for the page (when the
// build tables have its row) and added to the overset list with that page, the
// frame and the record. A non-zero status is returned at once; else 0.
[[nodiscard]] int16 RecordPageOverset(int32 pageIndex, const UIDRef& item, int32 recordNumber, int16 status);
// The overset stories counted on the page's row; 0 without a table or for a page outside it.
int32 GetPageOversetCount(int32 pageIndex);

// ---- Missing and damaged assets the merge walkers find -------------------------------------------

// One entry of the run's asset list: the page the frame lies on (-1 on none), the frame, the record
// merged into it, the asset's path or name (UTF-8) and whether the file was there but damaged.
struct RunAssetProblem {
    int32 pageIndex = -1;
    UIDRef item;
    int32 recordNumber = -1;
    std::string path;
    bool damaged = false;
};

// Adds a missing asset of `item` and `recordNumber` to the run's asset list with the page the item
// stood on when it was merged (`pageIndex`, -1 on none; the merge may have deleted the item since):
// `path` of `length` bytes (none for a null path or a length below 1).
void RecordMissingAsset(int32 pageIndex, const UIDRef& item, int32 recordNumber, const char* path, int32 length);
// A build-document run's missing or damaged asset on built page `pageIndex`: counted for the page
// (when the build tables have its row) and added to the asset list with that
// page. A non-zero status is returned at once; else 0.
[[nodiscard]] int16 RecordPageMissingAsset(int32 pageIndex, const UIDRef& item, int32 recordNumber, const char* path,
                                           int32 length, int16 status);
[[nodiscard]] int16 RecordPageDamagedAsset(int32 pageIndex, const UIDRef& item, int32 recordNumber, const char* path,
                                           int32 length, int16 status);
// The run's asset list, in the order recorded; emptied by ResetRunCounters.
const std::vector<RunAssetProblem>& GetRunAssetProblems();
// The missing and the damaged assets counted on the page's row; 0 without a table or outside it.
int32 GetPageMissingAssetCount(int32 pageIndex);
int32 GetPageDamagedAssetCount(int32 pageIndex);
