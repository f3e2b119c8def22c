// Staged: the merge run services before a run exists; see MergeRunState.h.
#include "MergeRunState.h"

namespace {

struct MergeRunState {
    int32 TemplatePageCount = 0;  // template pages of the build document; 0 without one
    int32 SequencingMode = 0;     // the run's mode
    int32 RunState = kMergeRunIdle;
    int16 RunResultCode = 0;      // the code the run reports when it ends
    bool RecordNumberOffset = false;  // the rules count records from 0 while it is set
};
MergeRunState gMergeRunState;

}  // namespace

void ResetMergeRunState() { gMergeRunState = MergeRunState(); }

int32 GetRunState() { return gMergeRunState.RunState; }
void SetRunState(int32 phase) { gMergeRunState.RunState = phase; }

int16 GetTemplatePageCount(int32* count) {
    if (count) *count = gMergeRunState.TemplatePageCount;
    return 1;
}
void SetTemplatePageCount(int32 count) { gMergeRunState.TemplatePageCount = count; }

int16 GetSequencingMode(int32* mode) {
    if (mode) *mode = gMergeRunState.SequencingMode;
    return 1;
}
void SetSequencingMode(int32 mode) { gMergeRunState.SequencingMode = mode; }

bool IsRecordNumberOffsetSet() { return gMergeRunState.RecordNumberOffset; }
void SetRecordNumberOffset(bool on) { gMergeRunState.RecordNumberOffset = on; }

int16 SetRunResultCode(int16 code) {
    gMergeRunState.RunResultCode = code;
    return 1;
}

int16 GetRunResultCode() { return gMergeRunState.RunResultCode; }

int32 GetPageFirstRecord(int32) { return -1; }

int32 GetSlotRecordOffset(int32) { return 0; }

int16 RegisterPageRecord(int32, int32, int16 status) { return status; }

bool IsCollectingAssets() { return false; }
