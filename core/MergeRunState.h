// The merge run's state and the run services that rule evaluation calls.
// Staged: no merge run, build document or asset collection exists yet. The values a run would keep
// are held here and reached only through the functions below, so that rule evaluation reads them
// as it will read the run's, and tests can set them as a run would (a build document of N template
// pages, a run set up); the page-table and asset services answer as with no run.
#pragma once

#include "PMTypes.h"

// What a merge run is doing (its run state).
enum MergeRunPhase : int32 {
    kMergeRunIdle = 0,
    kMergeRunSetUp = 1,
    kMergeRunRecordSets = 2,
    kMergeRunFinishing = 3,
};

// Back to no run: idle, no build document, no result code.
void ResetMergeRunState();

// The run's state (a MergeRunPhase).
int32 GetRunState();
void SetRunState(int32 phase);
// Template pages of the build document, 0 without one; returns 1.
int16 GetTemplatePageCount(int32* count);
void SetTemplatePageCount(int32 count);
// The run's sequencing mode (the preference a run copies when it is set up); returns 1.
int16 GetSequencingMode(int32* mode);
void SetSequencingMode(int32 mode);
// While the run's record-number offset option is set, the rules count records from 0.
bool IsRecordNumberOffsetSet();
void SetRecordNumberOffset(bool on);

// Stores the merge run's result code; returns 1.
int16 SetRunResultCode(int16 code);
int16 GetRunResultCode();
// Number of the first record placed on built page `pageIndex`; -1 without a page table (there
// is none yet).
int32 GetPageFirstRecord(int32 pageIndex);
// Record offset of a slot on a built page; 0 without a page table.
int32 GetSlotRecordOffset(int32 slot);
// Notes `record` for page `pageIndex` of the run: returns a non-zero status at once, and does
// nothing more while no merge run is set up (none can be yet).
int16 RegisterPageRecord(int32 pageIndex, int32 record, int16 status);
// True while an asset collection runs (none can yet).
bool IsCollectingAssets();

// ---- The run range -----------------------------------------------------------------------------
//
// The records a run covers: the plain range from the first to the last record (one-based; 0 and
// 0 mean all records) unless the run's selected records (zero-based, ascending) hold them. The
// merge dialog, the record-range requests and the merge validation set them before a run.
class RecordNumberList;

// Back to all records, no selected records, no range text; the skip flag cleared.
void ResetRunRange();
int32 GetRunFirstRecord();
int32 GetRunLastRecord();
void SetRunRange(int32 first, int32 last);
RecordNumberList& RunSelectedRecords();
// The data's first record holds the field names and is not a data record.
bool IsSkipFirstRecord();
void SetSkipFirstRecord(bool skip);
// The range text the run carries, or null when it carries none; null clears it.
const char* GetRunRangeText();
void SetRunRangeText(const char* text);
