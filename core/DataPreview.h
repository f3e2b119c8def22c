// The data preview: the modeless dialog that shows the current definition's records in a
// document of their own, the preview run that fills that document, and the navigation that moves
// the run's current record for the dialog's buttons. A test may also put the preview into a state
// (SetDataPreviewState).
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

// The data preview dialog's resource.
constexpr int32 kDataPreviewDialogRsrcID = 278;

// Opens the preview dialog of a data preview run, modeless, at (x, y) (-1 and -1: where it last
// stood) for the run's document, and keeps it until CloseDataPreview. False when it cannot be made.
// Staged: the dialog holds OK and Cancel alone; its record display and buttons come with the
// dialog itself (the navigation below is real).
[[nodiscard]] bool OpenRunDataPreview(int32 x, int32 y, const UIDRef& document);
// True while the preview dialog is open.
bool IsDataPreviewOpen();
// Closes the preview dialog when it is open, and lets go of it.
void CloseDataPreview();
// Staged: the document the preview shows; invalid when none.
UIDRef GetDataPreviewDocument();

// Staged: the state the preview is in: the dialog open or not, the document it shows, and the run's
// preview flag (core/MergeRunState.h, IsPreviewRun). Start-up and shut-down clear it (all false,
// no document).
void SetDataPreviewState(bool open, const UIDRef& document, bool runActive);

// ---- Navigation ------------------------------------------------------------------------------
// The run's current record (0-based) moves only inside [range first - 1, range last), the run's
// 1-based record range: a move that would leave it is refused and changes nothing.

// Whether moving `n` records forward (back) keeps the current record inside the range.
bool CanPreviewForward(int32 n);
bool CanPreviewBack(int32 n);
// Moves the current record `n` forward (back); true when it moved.
bool PreviewNextRecord(int32 n);
bool PreviewPreviousRecord(int32 n);
// Makes record `n` (1-based) the current one; true when it lies inside the range.
bool SetPreviewRecord(int32 n);
// Starts the page set at the current record again: nothing processed yet, and the records to
// process are the records per page times the record sets in layout kind 1, one record in layout
// kinds 3 to 5 (other kinds keep theirs). The next idle tick then merges one page set.
void ResetPreviewPageSet();
