// The host's clipboard inside the process: one content at a time, in one of a few flavours.
//
// Copying page items takes them as they are at that moment (with their children and everything
// they carry, plug-in data included); the document does not change and later edits do not reach
// the clipboard. Pasting is an undoable command:
//
// kPasteCmdBoss      target: the database; other: a content spread layer; offset (spread
//                    coordinates) -> the pasted items, each where its original lay on its spread,
//                    moved by the offset
// kPasteIntoCmdBoss  items: one frame without text, the clipboard holding one page item -> the
//                    pasted item, now the frame's content (the frame's old content is deleted),
//                    where its original lay on the spread
//
// Items refer to objects of their document (a story, a swatch). Pasting them into that document
// again is refused once one of those objects is gone; pasting them into another document is
// refused when they refer to any: the references would name unrelated objects there.
#pragma once

#include "HostAPI.h"
#include "PMGeometry.h"
#include "UIDRef.h"

// What the clipboard holds. Text is set and read through HostSettings (GetClipboardText); further
// flavours (an image) join this list with their own setters.
enum class ClipboardFlavor : int32 { kText = 0, kPageItems = 1 };

constexpr ClassID kPasteCmdBoss{0x7F020610};
constexpr ClassID kPasteIntoCmdBoss{0x7F020611};

class ClipboardUtils {
public:
    HOST_API static bool HasFlavor(ClipboardFlavor flavor);
    // The number of top-level page items the clipboard holds (0 without page items).
    HOST_API static int32 GetPageItemCount();
    // Replaces what the clipboard holds by copies of the items. kFailure (the clipboard unchanged)
    // for an empty list or one naming anything but page items of the list's database.
    HOST_API static ErrorCode CopyItems(const UIDList& items);
    // Pastes onto a content spread layer; one undo step. Empty on refusal.
    HOST_API static UIDList Paste(const UIDRef& spreadLayer, const PMPoint& offset = PMPoint());
    // Pastes the clipboard's one page item into a frame; one undo step. Invalid on refusal.
    HOST_API static UIDRef PasteInto(const UIDRef& frame);
};
