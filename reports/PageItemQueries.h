// Questions about page items and story text that the menu actions, the requests and the merge
// engine ask, each answered on its own from the host's document; none keeps state.
#pragma once

#include "ITextModel.h"
#include "PMTypes.h"
#include "UIDRef.h"

// Where the line that holds `position` lies: it runs from the character after the previous return
// or line feed (or its story thread's start) to its own return or line feed, which it includes,
// unless that is its thread's closing return: a line that ends its thread leaves that character
// out. Also the thread's start and span (closing return included). The line is joined from whole
// runs of the story's run strand (a run cut after a line feed inside it), from the run that holds
// the position back to the break before it and on to its own; without the strand, character by
// character. 0, or 1 (the outputs -1, 0, 0, 0) when no story thread holds the position. Any output
// may be null.
[[nodiscard]] int16 FindLineBoundsAt(const ITextModel* story, int32 position, int32* lineStart, int32* lineLength,
                                     int32* threadStart, int32* threadSpan);

// Whether the page item is a control box: true when its merge-mode tag data holds a control-box
// record ("zazG"), the kind (the record's first four bytes, a signed integer in the machine's
// byte order) then in *kind when asked for. False, *kind untouched, for an item without the
// record or with one under four bytes, which holds no kind.
[[nodiscard]] bool GetControlBoxKind(const UIDRef& item, int32* kind);
