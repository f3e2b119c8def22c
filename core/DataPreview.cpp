// The data preview's state and its navigation over the run's record range; see DataPreview.h.
#include "DataPreview.h"

#include "MergeRunState.h"

namespace {

// The preview dialog's open state and document, which tests set until the dialog exists.
struct DataPreviewState {
    bool open = false;
    UIDRef document = kInvalidUIDRef;
};

DataPreviewState gPreview;

// Whether a current record of `record` (0-based, wide enough for any move of int32 steps) lies
// inside the run's range.
bool InsideRange(int64 record) {
    const MergeRunRecord& run = EditMergeRunState();
    return record >= int64(run.firstRangeRecord) - 1 && record < int64(run.lastRangeRecord);
}

bool MoveBy(int64 step) {
    MergeRunRecord& run = EditMergeRunState();
    const int64 target = int64(run.currentRecordIndex) + step;
    if (!InsideRange(target)) return false;
    run.currentRecordIndex = static_cast<int32>(target);
    return true;
}

}  // namespace

bool IsDataPreviewOpen() { return gPreview.open; }

void CloseDataPreview() { gPreview.open = false; }

UIDRef GetDataPreviewDocument() { return gPreview.document; }

void SetDataPreviewState(bool open, const UIDRef& document, bool runActive) {
    gPreview = DataPreviewState{open, document};
    EditMergeRunState().preview = runActive ? 1 : 0;
}

bool CanPreviewForward(int32 n) { return InsideRange(int64(EditMergeRunState().currentRecordIndex) + n); }

bool CanPreviewBack(int32 n) { return InsideRange(int64(EditMergeRunState().currentRecordIndex) - n); }

bool PreviewNextRecord(int32 n) { return MoveBy(n); }

bool PreviewPreviousRecord(int32 n) { return MoveBy(-int64(n)); }

bool SetPreviewRecord(int32 n) {
    if (!InsideRange(int64(n) - 1)) return false;
    EditMergeRunState().currentRecordIndex = n - 1;
    return true;
}

void ResetPreviewPageSet() {
    MergeRunRecord& run = EditMergeRunState();
    run.runProgress = 0;
    if (run.sequencingMode == kSequenceCopies)
        run.runRecordCount = run.recordsPerPage * run.recordSets;
    else if (run.sequencingMode >= kSequenceCutAndStack && run.sequencingMode <= kSequenceStackSubset)
        run.runRecordCount = 1;
}
