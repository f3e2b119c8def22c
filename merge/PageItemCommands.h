// Commands that change page items for the merge engine, each one host command on the document of
// the item it is given; none opens a command sequence of its own, so that callers run them inside
// theirs.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

// Deletes the page item through the host's delete command. The command's error code;
// kPageItemCommandUnavailable when no command can be made for it (an item without a database).
constexpr int32 kPageItemCommandUnavailable = 1;
[[nodiscard]] int32 DeletePageItem(const UIDRef& item);

// Turns a selection into the items the frame operations work on, changing `items` in place (each
// entry from the last to the first): a group stays when `keepGroups` is non-zero; a frame (an
// item with graphic-frame data) stays; anything else is replaced by the nearest frame among its
// ancestors (a picture by the frame that holds it), or removed when no ancestor is a frame. The
// host sets text on a path along the frame itself, so no selected item stands for a path apart
// from its frame.
void ResolveSelectionToPageItems(UIDList& items, int16 keepGroups);
