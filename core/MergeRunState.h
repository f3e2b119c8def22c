// The merge run's state and the run services that rule evaluation calls.
// Staged: no merge run, build document or asset collection exists yet; the values a run would keep
// live in one struct, so that rule evaluation can be driven as a run would drive it (a build
// document of N template pages, a stored run result code), and the services answer as with no run.
#pragma once

#include "PMTypes.h"

struct MergeRunState {
    int32 TemplatePageCount = 0;  // template pages of the build document; 0 without one
    int32 SequencingMode = 0;     // the run's mode
    int32 RunState = 0;           // 0 idle, 1 set up, 2 record sets, 3 finishing
    int16 RunResultCode = 0;      // the code the run reports when it ends
    uint8 RecordNumberOffsetOption = 0;  // the rules count records from 0 while it is set
};
inline MergeRunState gMergeRunState;
void ResetMergeRunState();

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
