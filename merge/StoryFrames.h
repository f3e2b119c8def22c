// Which frame of a story shows a text index: the merge engine's link to the layout for a place
// in the text.
#pragma once

#include "ITextModel.h"
#include "PMTypes.h"
#include "UIDRef.h"

// Sets `frame` to the multi-column item of the story's text frame that shows `index` (a table
// cell's text is shown where its table's anchor is); leaves it unchanged when no frame shows the
// index (overset text, a story without frames, an index outside the text) or `story` is null.
void GetFrameContainingTextIndex(ITextModel* story, int32 index, UIDRef& frame);
