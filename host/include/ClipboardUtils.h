// The host's clipboard inside the process: one content at a time, in one of a few flavours.
//
// Copying page items takes them as they are at that moment (with their children and everything
// they carry, plug-in data included); the document does not change and later edits do not reach
// the clipboard. Pasting is an undoable command:
//
// kPasteCmdBoss      target: the database; other: a content spread layer; offset (spread
//                    coordinates) -> the pasted items, each where its original lay on its spread,
//                    moved by the offset
// kPasteIntoCmdBoss  items: one frame without text, the clipboard holding one page item or a
//                    TIFF picture -> the pasted item, now the frame's content (the frame's old
//                    content is deleted): a page item where its original lay on the spread; a
//                    picture as an image item at its natural size on the frame's top-left corner,
//                    its bytes embedded in the document (its link names no file)
//
// Items refer to objects of their document (a story, a swatch). Pasting them into that document
// again is refused once one of those objects is gone; pasting them into another document is
// refused when they refer to any: the references would name unrelated objects there.
#pragma once

#include "HostAPI.h"
#include "PMGeometry.h"
#include "UIDRef.h"

#include <string>
#include <vector>

// What the clipboard holds. Text is set and read through HostSettings (GetClipboardText); page
// items through CopyItems, a TIFF picture through SetTIFF or CopySnapshot.
enum class ClipboardFlavor : int32 { kText = 0, kPageItems = 1, kTIFF = 2 };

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
    // Pastes the clipboard's one page item, or its picture, into a frame; one undo step. Invalid
    // on refusal.
    HOST_API static UIDRef PasteInto(const UIDRef& frame);
    // Whether the clipboard holds exactly one thing (one page item, or a picture) that the frame
    // takes: a frame without text, editable, in a document where the item's references hold.
    HOST_API static bool CanPasteInto(const UIDRef& frame);

    // Replaces what the clipboard holds by a TIFF picture. kFailure, the clipboard unchanged and
    // the reason in `*problem`, for bytes that are no TIFF picture that can be placed.
    HOST_API static ErrorCode SetTIFF(const std::vector<uint8>& tiff, std::string* problem = nullptr);
    // The clipboard's TIFF picture; false when it holds none.
    HOST_API static bool GetTIFF(std::vector<uint8>& tiff);
    // A snapshot of a page item (PageDrawing::SnapshotItem at `dpi`) put on the clipboard as a
    // TIFF picture. The document does not change; on failure the clipboard does not either.
    HOST_API static ErrorCode CopySnapshot(const UIDRef& item, PMReal dpi = 72, std::string* problem = nullptr);
};
