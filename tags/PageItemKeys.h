// The key change of a page item: every link that the item holds, in its own link record and in the
// text it shows, groups and anchored items included, takes one new key. Like the tag commands it
// opens no command sequence of its own: callers wrap it in their named sequence.
//
// Staged: the frame walkers do not exist yet. The text of a text frame (its text-holding child)
// and the text set on a frame's path go through the text key-change walker; a frame's own link
// record (its "AQMp" record) is read, given the key and written back directly; the frame's rule
// record and the scripting module's item text are not changed.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

// Change types: which parts of an item take the key.
constexpr int16 kChangeKeysAll = 1;          // text and frame records
constexpr int16 kChangeKeysGraphics = 2;     // text, and the records of graphic frames
constexpr int16 kChangeKeysEmptyFrames = 3;  // only the records of frames without content
constexpr int16 kChangeKeysEverything = 4;   // as 1

// Gives every link of `item` the length-prefixed `newKey` (cut to the key field):
//   - a text frame's text-holding child: unless the type is 3, the story's links, then the items
//     anchored in the story (each as a page item of its own);
//   - a frame: unless the type is 3, the links of text set on its path; then its own link record,
//     for types 1 and 4, for type 2 when it is a graphic frame, for type 3 when it has no content;
//   - then, whatever the item, its children from the last to the first.
// Types outside 1 to 4 change nothing of the item itself, only of its children. 0, or the first
// status that is not 0: a walker's (1 when it cannot start), a damaged link record's, or
// kFrameLinkNotStored.
[[nodiscard]] int32 ChangeKeysInPageItem(const UIDRef& item, const unsigned char* newKey, int16 changeType);
