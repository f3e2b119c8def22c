// Commands that change page items for the merge engine, each run on the document of the items it
// is given. None but ThreadTextFrames opens a command sequence of its own, so that callers run
// them inside theirs.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

class IDataBase;

// The answer of a page-item command that could not be made or has nothing to work on (an item
// without a database, an item without a spread layer, a text frame without a story).
constexpr int32 kPageItemCommandUnavailable = 1;

// Deletes the page item through the host's delete command. The command's error code;
// kPageItemCommandUnavailable when no command can be made for it (an item without a database).
[[nodiscard]] int32 DeletePageItem(const UIDRef& item);

// Deletes the items of `items` (page items of `db`) in one delete command. The document's list of
// used fonts needs no refresh afterwards: the host answers it from the text as it stands. The
// command's error code; kPageItemCommandUnavailable without a database or for a list of another
// database.
[[nodiscard]] int32 DeletePageItems(IDataBase* db, const UIDList& items);

// Copies the item onto the spread layer that holds it, at the same place, and gives the copy's
// UID (`*copy`, left alone when no copy was made). An item anchored in text is held by the layer
// of the frame that shows its anchor; its copy is then anchored in the same story, directly after
// the original's anchor, through the host's anchored-object utility, whose code is the answer
// (the copy stays on the layer when that fails). kPageItemCommandUnavailable for an item on no
// spread layer (anchored in overset text) or without the utility; else the duplicate command's
// error.
[[nodiscard]] int32 DuplicatePageItem(const UIDRef& item, UID* copy);

// Appends to `items`, in child order, the frames among the group's children; a child group is
// appended itself, or with `descend` walked for its own frames in its place. Other children are
// passed over. `items` must be a list of the group's database.
void CollectGroupSplines(const UIDRef& group, UIDList* items, bool descend);

// Turns a selection into the items the frame operations work on, changing `items` in place (each
// entry from the last to the first): a group stays when `keepGroups` is non-zero; a frame (an
// item with graphic-frame data) stays; anything else is replaced by the nearest frame among its
// ancestors (a picture by the frame that holds it), or removed when no ancestor is a frame. The
// host sets text on a path along the frame itself, so a selection of path text is its frame,
// which stays.
void ResolveSelectionToPageItems(UIDList& items, int16 keepGroups);

// (The ungrouping of the merge's marked created groups, UngroupCreatedGroups, stands with the
// created-items list in merge/engine/CatalogRunner: it reads the pre-flight clone marks of reports/.)

// Ungroups every group of `items` and, in turn, every group among what each ungroup gives back,
// until no group is left. The first ungroup that fails ends the whole walk, the rest left grouped;
// its error code is the answer (0 when every ungroup succeeded).
[[nodiscard]] ErrorCode UngroupRecursively(UIDList items);

// Threads the text frame `second` after `first` (both frames of `db`), in one command sequence:
// text that `second`'s own story held moves to the end of `first`'s story, then `second` continues
// `first`'s thread, so that no text is lost. The error code; a failure is also left as the host's
// global error code, so that a sequence the caller runs this in fails with it, while success
// leaves that code as it was (an earlier failure of the caller's sequence must survive).
// kPageItemCommandUnavailable when a frame or its story is missing.
[[nodiscard]] ErrorCode ThreadTextFrames(IDataBase* db, UID first, UID second);

// ---- Putting pre-flight's clones in place ----------------------------------------------------------

// Moves `item` with one move command so that the top-left corner of its bounds in spread
// coordinates lands on that of `target`'s. The command's error code (an item aligned onto itself
// moves by nothing and answers it too); kPageItemCommandUnavailable when either item is missing.
[[nodiscard]] int32 AlignItemTopLeftTo(const UIDRef& item, const UIDRef& target);

// Parks `item` on the pasteboard left of its spread with one move command: its left edge one
// item-width left of the pasteboard's left edge, its top edge at 0 (spread coordinates). The
// command's error code; kPageItemCommandUnavailable when the item or its spread is missing.
[[nodiscard]] int32 MoveItemToLeftPasteboard(const UIDRef& item);

// Stacks the item `uid` directly above `reference`: right after it in the child list of
// `reference`'s parent (one undoable command; nothing when it is there already). A top-level item
// may change spread layers for it, keeping its place; an item inside a group stays where it is.
// 0 or the command's error code; kPageItemCommandUnavailable when an item is missing or the
// reference's parent cannot take the item.
[[nodiscard]] int32 PlaceItemAfter(UID uid, const UIDRef& reference);

// 1 when both page items are of one class and the four values of their item transforms differ by
// less than 1e-8 each; 0 otherwise, also when an item is missing or has no transform.
int16 HaveSameClassAndTransform(const UIDRef& itemA, const UIDRef& itemB);

// Deselects everything in the session's active selection.
void DeselectAll();
