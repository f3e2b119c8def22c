// Staged: the data preview's state before the preview dialog exists; see DataPreview.h.
#include "DataPreview.h"

namespace {

struct DataPreviewState {
    bool open = false;
    UIDRef document = kInvalidUIDRef;
    bool runActive = false;
};

DataPreviewState gPreview;

}  // namespace

bool IsDataPreviewOpen() { return gPreview.open; }

void CloseDataPreview() { gPreview.open = false; }

UIDRef GetDataPreviewDocument() { return gPreview.document; }

bool IsPreviewRunActive() { return gPreview.runActive; }

void SetDataPreviewState(bool open, const UIDRef& document, bool runActive) {
    gPreview = DataPreviewState{open, document, runActive};
}
