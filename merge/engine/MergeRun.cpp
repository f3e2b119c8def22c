// The merge-mode run state machine; see MergeRun.h.
#include "MergeRun.h"

namespace {

struct MergeRunFlags {
    int16 mayFinish = 1;
    int16 cancel = 0;
    int16 preflightDialogShown = 0;
    uint8 previewRefresh = 0;
    uint8 setProcessing = 0;
    int32 pendingMode = -1;
    PreflightOutputRequests preflightOutputs;
};

MergeRunFlags gFlags;

}  // namespace

// TODO: the steps come next; until then each passes the status on.
int16 RunPostMergeSteps(int16 status) { return status; }
int16 SetUpMergeRun(int16 status) { return status; }
int16 RunMergeRecordSets(int16 status) { return status; }
int16 FinishMergeRun(int16 status) { return status; }
int16 ProcessNextRecordSet(int16*, int16 status) { return status; }
void MarkPostMergeDialogDone() { gFlags.mayFinish = 1; }
int16 ShowOversetReport(int16) { return 0; }
void SetPreflightOutputRequests(const PreflightOutputRequests& requests) { gFlags.preflightOutputs = requests; }
const PreflightOutputRequests& GetPreflightOutputRequests() { return gFlags.preflightOutputs; }
void WritePreflightOutputs() {}
void ResetMergeRunFlags() { gFlags = MergeRunFlags(); }
int16 GetMayFinishFlag() { return gFlags.mayFinish; }
int16* MergeRunCancelFlag() { return &gFlags.cancel; }
void CancelMergeRun() { gFlags.cancel = 1; }
bool IsPreflightDialogShown() { return gFlags.preflightDialogShown != 0; }
uint8 GetPreviewRefreshFlag() { return gFlags.previewRefresh; }
void ClearPreviewRefreshFlag() { gFlags.previewRefresh = 0; }
bool IsProcessingRecordSet() { return gFlags.setProcessing != 0; }
int32 GetPendingProcessingMode() { return gFlags.pendingMode; }
void SetPendingProcessingMode(int32 mode) { gFlags.pendingMode = mode; }
