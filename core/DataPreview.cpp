// The data preview's state and its navigation over the run's record range; see DataPreview.h.
#include "DataPreview.h"

#include "DialogHelpers.h"
#include "IDialog.h"
#include "MergeRunState.h"

namespace {

// The preview dialog the run opened (one reference kept), the open state a test set, and the
// document the preview shows.
struct DataPreviewState {
    bool open = false;
    UIDRef document = kInvalidUIDRef;
    IDialog* dialog = nullptr;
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

bool OpenRunDataPreview(int32 x, int32 y, const UIDRef& document) {
    CloseDataPreview();
    gPreview.dialog = OpenDataPreviewDialog(kDataPreviewDialogRsrcID, 0, x, y, 0);
    if (!gPreview.dialog) return false;
    gPreview.document = document;
    return true;
}

bool IsDataPreviewOpen() { return gPreview.open || (gPreview.dialog && gPreview.dialog->IsOpen()); }

void CloseDataPreview() {
    gPreview.open = false;
    IDialog* dialog = gPreview.dialog;
    gPreview.dialog = nullptr;
    if (!dialog) return;
    if (dialog->IsOpen()) dialog->Close(true);
    dialog->Release();
}

UIDRef GetDataPreviewDocument() { return gPreview.document; }

void SetDataPreviewState(bool open, const UIDRef& document, bool runActive) {
    CloseDataPreview();
    gPreview = DataPreviewState{open, document, nullptr};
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
