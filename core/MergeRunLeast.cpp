/*
 * Stores a single run result code that can be set, read and reset; the page, slot and asset
 * queries give fixed answers or hand the caller's status back.
 */
#include "MergeRunLeast.h"

void ResetMergeRunLeastState() { gMergeRunLeast = MergeRunLeastState(); }

int16 SetRunResultCode(int16 code) {
    gMergeRunLeast.RunResultCode = code;
    return 1;
}

int16 GetRunResultCode() { return gMergeRunLeast.RunResultCode; }

int32 GetPageFirstRecord(int32) { return -1; }

int32 GetSlotRecordOffset(int32) { return 0; }

int16 RegisterPageRecord(int32, int32, int16 status) { return status; }

bool IsCollectingAssets() { return false; }
