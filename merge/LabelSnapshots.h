// A frame's label as a picture: the proof and pull walkers show a graphic frame's text this way.
// Staged: the label picture is not rendered yet; the label placed in each frame is kept, in the
// order placed, and read back through GetLabelSnapshot.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

// Shows `label` as a picture in the frame; `colour` 1 Magenta, 0 Black; `shrink` fits the text.
void PlaceLabelSnapshotInFrame(const UIDRef& frame, const PMString& label, int32 unused, uint8 colour, int32 shrink);
// The last label placed in the frame; false when none was.
[[nodiscard]] bool GetLabelSnapshot(const UIDRef& frame, PMString* label);
// Forgets every label placed (the run state's reset and tests).
void ClearLabelSnapshots();
