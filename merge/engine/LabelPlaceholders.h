// Texts that stand in a frame for what the merge could not place: a frame's whole story replaced by
// a text (SetTextFrameText), and a text shown in a graphic frame as a picture of the text
// (PlaceTextInGraphicFrame): the "<MISSING!> " and "<DAMAGED!> " markers, no-data and no-match texts.
//
// Staged: the label placement with its own label layout does not exist yet. The picture is made
// through the host's snapshot: the text is set in a scratch text frame of the graphic frame's
// size on its spread (left and deleted again within the caller's command sequence), snapshot as a
// TIFF picture and pasted into the frame through the clipboard, where the picture stays.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

// The frame is not a text frame, has no story, or a host command failed.
constexpr int16 kFrameTextRefused = 1;

// Replaces the whole story of the text frame `frame` (its closing character kept) by `text`: 0, or
// kFrameTextRefused, the story unchanged, for a frame without a story.
[[nodiscard]] int16 SetTextFrameText(const UIDRef& frame, const PMString& text);

// Puts `text` into the graphic frame `frame` as a picture of the text, replacing what the frame
// showed. `notBatch` is set outside batch runs (kept for the label placement to come); `pdfPage`
// is the frame's PDF page (likewise). 0, or kFrameTextRefused with the frame unchanged.
[[nodiscard]] int16 PlaceTextInGraphicFrame(const UIDRef& frame, const PMString& text, bool notBatch, int32 pdfPage);
