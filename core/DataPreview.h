// The data preview: the modeless dialog that shows the current definition's records in a
// document of their own, and the preview or proof run that fills that document.
// Staged: the preview dialog and its run are not built; the preview is never open and no preview
// run is active until then, unless a test puts the preview into a state (SetDataPreviewState).
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

// True while the preview dialog is open.
bool IsDataPreviewOpen();
// Closes the preview dialog when it is open.
void CloseDataPreview();
// The document the preview shows; invalid when none.
UIDRef GetDataPreviewDocument();
// True while a preview or proof run fills the preview document.
bool IsPreviewRunActive();

// The state the preview is in: the dialog open or not, the document it shows, a run active or
// not. Start-up and shut-down clear it (all false, no document).
void SetDataPreviewState(bool open, const UIDRef& document, bool runActive);
