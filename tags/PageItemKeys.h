// The key change of a page item: every link that the item holds, in its own link record, its rule
// record, the label the scripting-support module keeps for it and the text it shows, groups and
// anchored items included, takes one new key. Like the tag commands it opens no command sequence
// of its own: callers wrap it in their named sequence.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

// Change types: which parts of an item take the key.
constexpr int16 kChangeKeysAll = 1;          // text and frame records
constexpr int16 kChangeKeysGraphics = 2;     // text, and the records of graphic frames
constexpr int16 kChangeKeysNonTextFrames = 3;  // only the records of graphic frames that hold no text
constexpr int16 kChangeKeysEverything = 4;   // as 1

// Gives every link of `item` the length-prefixed `newKey` (cut to each field):
//   - a text frame's text-holding child: unless the type is 3, the story's links through the text
//     key-change walker, then the items anchored in the story (each as a page item of its own);
//   - a frame: unless the type is 3, the links of text set on its path; then the frame key-change
//     walker (its link record, its rule record, a "SEQ-" label of the scripting module) for types
//     1 and 4, for type 2 when it is a graphic frame, for type 3 when it has no content;
//   - then, whatever the item, its children from the last to the first.
// Types outside 1 to 4 change nothing of the item itself, only of its children. 0, or the first
// status that is not 0 (the rest is left alone): a walker's (1 when it cannot start), or the
// running status a frame walker set (a damaged link record's, kFrameLinkNotStored, 335 for a rule
// record not taken back, the scripting module's refusal).
[[nodiscard]] int32 ChangeKeysInPageItem(const UIDRef& item, const unsigned char* newKey, int16 changeType);
