// Staged: the merge run services before a run exists; see MergeRunState.h.
#include "MergeRunState.h"

void ResetMergeRunState() { gMergeRunState = MergeRunState(); }

int16 SetRunResultCode(int16 code) {
    gMergeRunState.RunResultCode = code;
    return 1;
}

int16 GetRunResultCode() { return gMergeRunState.RunResultCode; }

int32 GetPageFirstRecord(int32) { return -1; }

int32 GetSlotRecordOffset(int32) { return 0; }

int16 RegisterPageRecord(int32, int32, int16 status) { return status; }

bool IsCollectingAssets() { return false; }
