// Page-item commands; see PageItemCommands.h.
#include "PageItemCommands.h"

#include "DocumentLayout.h"

#include "ErrorUtils.h"
#include "ICommand.h"
#include "IDataBase.h"
#include "IHierarchy.h"
#include "IItemTransform.h"
#include "IPageItemData.h"
#include "ISelectionManager.h"
#include "ISession.h"
#include "ITextFrame.h"
#include "ITextModel.h"
#include "ITextStrands.h"
#include "LayoutCmds.h"
#include "LayoutIDs.h"
#include "LayoutUtils.h"
#include "TextUtils.h"

#include <cmath>
#include <vector>

namespace {
// Runs a layout command on `items`; its error code, and what it made or gave back into `*result`
// (when given) on success.
ErrorCode RunLayoutCommand(ClassID cls, const UIDList& items, const LayoutCmdParams& params, UIDList* result) {
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(cls));
    InterfacePtr<ILayoutCmdData> data(cmd, UseDefaultIID());
    if (!cmd || !data || !items.GetDataBase()) return kPageItemCommandUnavailable;
    cmd->SetItemList(items);
    cmd->SetTargetDataBase(items.GetDataBase());
    data->Params() = params;
    const ErrorCode err = CmdUtils::ProcessCommand(cmd);
    if (err == kSuccess && result) *result = cmd->GetItemList();
    return err;
}

bool HasGraphicFrameData(IDataBase* db, UID uid) {
    InterfacePtr<IGraphicFrameData> frame(db, uid, UseDefaultIID());
    return frame != nullptr;
}

// The nearest ancestor of `uid` with graphic-frame data; kInvalidUID when none has it.
UID EnclosingFrame(IDataBase* db, UID uid) {
    InterfacePtr<IHierarchy> hierarchy(db, uid, UseDefaultIID());
    // A parent chain that names an item as its own parent must not loop.
    for (UID parent = hierarchy ? hierarchy->GetParentUID() : kInvalidUID; parent.IsValid() && db->IsValidUID(parent);) {
        if (HasGraphicFrameData(db, parent)) return parent;
        InterfacePtr<IHierarchy> up(db, parent, UseDefaultIID());
        const UID next = up ? up->GetParentUID() : kInvalidUID;
        if (next == parent) break;
        parent = next;
    }
    return kInvalidUID;
}

// The spread layer that holds `item`. An item anchored in text lies in its story: it is held by the
// layer of the frame that shows its anchor (through every level of anchors in anchored frames).
UID SpreadLayerOf(UIDRef item) {
    // A chain of anchors is as deep as the frames nested in one another's text; it cannot loop
    // (a frame never anchors in a story it shows), the bound only guards a damaged document.
    for (int32 depth = 0; depth < 64 && item.IsValid(); ++depth) {
        InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
        const UID layer = hierarchy ? hierarchy->GetLayerUID() : kInvalidUID;
        if (layer.IsValid() || !IsAnchoredItem(item)) return layer;
        item = TextUtils::GetOwnerPageItem(item);
    }
    return kInvalidUID;
}

bool IsGroup(IDataBase* db, UID uid) { return db->IsValidUID(uid) && db->GetClass(uid) == kGroupItemBoss; }

// The text content (the multi-column item) of a text frame and the story it shows.
struct FrameText {
    UID columns;
    UIDRef story;
};
bool GetFrameText(IDataBase* db, UID frame, FrameText* text) {
    InterfacePtr<IGraphicFrameData> data(db, frame, UseDefaultIID());
    text->columns = data ? data->GetTextContentUID() : kInvalidUID;
    InterfacePtr<IMultiColumnTextFrame> columns(db, text->columns, UseDefaultIID());
    if (!columns) return false;
    text->story = UIDRef(db, columns->GetStoryUID());
    InterfacePtr<ITextModel> model(text->story, UseDefaultIID());
    return model != nullptr;
}

// The steps of ThreadTextFrames inside its sequence.
ErrorCode ThreadFrameTexts(IDataBase* db, UID first, UID second) {
    FrameText head, tail;
    if (!GetFrameText(db, first, &head) || !GetFrameText(db, second, &tail)) return kPageItemCommandUnavailable;
    // The second frame's own text goes after the first's; a frame of the same story has none of
    // its own to move.
    if (tail.story != head.story && TextUtils::GetTotalLength(tail.story) >= 2) {
        if (const ErrorCode moved = TextUtils::MoveStoryText(tail.story, head.story); moved != kSuccess) return moved;
    }
    return TextUtils::ThreadFrames(UIDRef(db, head.columns), UIDRef(db, tail.columns));
}
}  // namespace

int32 DeletePageItem(const UIDRef& item) {
    if (!item.GetDataBase() || !item.IsValid()) return kPageItemCommandUnavailable;
    return static_cast<int32>(LayoutUtils::DeleteItems(UIDList(item)));
}

int32 DeletePageItems(IDataBase* db, const UIDList& items) {
    if (!db || items.GetDataBase() != db) return kPageItemCommandUnavailable;
    return static_cast<int32>(RunLayoutCommand(kDeleteCmdBoss, items, LayoutCmdParams(), nullptr));
}

int32 DuplicatePageItem(const UIDRef& item, UID* copy) {
    if (!item.GetDataBase()) return kPageItemCommandUnavailable;
    const UID layer = SpreadLayerOf(item);
    if (!layer.IsValid()) return kPageItemCommandUnavailable;
    LayoutCmdParams params;
    params.other = layer;  // the copy goes onto the original's spread layer, offset 0, 0
    UIDList copies(item.GetDataBase());
    const ErrorCode err = RunLayoutCommand(kDuplicateCmdBoss, UIDList(item), params, &copies);
    if (err != kSuccess || copies.IsEmpty()) return static_cast<int32>(err);
    if (copy) *copy = copies[0];
    if (!IsAnchoredItem(item)) return static_cast<int32>(err);
    // The copy of an anchored item belongs in the text beside its original, as the host places a
    // duplicated inline object; left on the layer it would float over the page.
    InterfacePtr<IAnchoredObjectUtils> anchoring(GetExecutionContextSession(), UseDefaultIID());
    if (!anchoring) return kPageItemCommandUnavailable;
    return static_cast<int32>(anchoring->AnchorCopyAfterOriginal(item, UIDRef(item.GetDataBase(), copies[0])));
}

void CollectGroupSplines(const UIDRef& group, UIDList* items, bool descend) {
    IDataBase* db = group.GetDataBase();
    InterfacePtr<IHierarchy> hierarchy(group, UseDefaultIID());
    if (!items || !hierarchy || items->GetDataBase() != db) return;
    for (int32 i = 0; i < hierarchy->GetChildCount(); ++i) {
        const UID child = hierarchy->GetChildUID(i);
        if (!db->IsValidUID(child)) continue;
        const ClassID cls = db->GetClass(child);
        if (cls == kSplineItemBoss) {
            items->Append(child);
        } else if (cls == kGroupItemBoss) {
            if (descend) {
                CollectGroupSplines(UIDRef(db, child), items, true);
            } else {
                items->Append(child);
            }
        }
    }
}

void ResolveSelectionToPageItems(UIDList& items, int16 keepGroups) {
    IDataBase* db = items.GetDataBase();
    if (!db) return;
    std::vector<UID> resolved;  // last entry first
    for (int32 i = items.Length() - 1; i >= 0; --i) {
        const UID uid = items[i];
        if ((keepGroups != 0 && IsGroup(db, uid)) || HasGraphicFrameData(db, uid)) {
            resolved.push_back(uid);
            continue;
        }
        const UID frame = EnclosingFrame(db, uid);
        if (frame.IsValid()) resolved.push_back(frame);
    }
    items.Clear();
    for (auto it = resolved.rbegin(); it != resolved.rend(); ++it) items.Append(*it);
}

ErrorCode UngroupRecursively(UIDList items) {
    IDataBase* db = items.GetDataBase();
    if (!db) return kSuccess;
    for (int32 i = 0; i < items.Length(); ++i) {
        if (!IsGroup(db, items[i])) continue;
        UIDList children(db);
        if (const ErrorCode err = RunLayoutCommand(kUngroupCmdBoss, UIDList(UIDRef(db, items[i])), LayoutCmdParams(),
                                                   &children);
            err != kSuccess)
            return err;
        if (const ErrorCode err = UngroupRecursively(children); err != kSuccess) return err;
    }
    return kSuccess;
}

ErrorCode ThreadTextFrames(IDataBase* db, UID first, UID second) {
    // An earlier failure of the caller's sequence stands: nothing runs while it is set.
    if (const ErrorCode pending = ErrorUtils::PMGetGlobalErrorCode(); pending != kSuccess) return pending;
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    ErrorCode result = sequence && db ? ThreadFrameTexts(db, first, second) : kPageItemCommandUnavailable;
    // A failure found before any command ran must still end the sequence as failed.
    if (result != kSuccess && ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(result);
    if (sequence) {
        const ErrorCode ended = CmdUtils::EndCommandSequence(sequence);
        if (result == kSuccess) result = ended;
    }
    if (result != kSuccess) ErrorUtils::PMSetGlobalErrorCode(result);
    return result;
}

void DeselectAll() { SelectionManager::DeselectAll(); }

// ---- Putting pre-flight's clones in place ----------------------------------------------------------

namespace {

bool IsPresent(const UIDRef& item) { return item.GetDataBase() && item.GetDataBase()->IsValidUID(item.GetUID()); }

}  // namespace

int32 AlignItemTopLeftTo(const UIDRef& item, const UIDRef& target) {
    if (!IsPresent(item) || !IsPresent(target)) return kPageItemCommandUnavailable;
    const PMRect from = LayoutUtils::GetItemBoundsInSpread(item);
    const PMRect to = LayoutUtils::GetItemBoundsInSpread(target);
    return static_cast<int32>(
        LayoutUtils::MoveItems(UIDList(item), PMPoint(to.Left() - from.Left(), to.Top() - from.Top())));
}

int32 MoveItemToLeftPasteboard(const UIDRef& item) {
    PMReal pasteboardLeft = 0;
    if (!IsPresent(item) || !LayoutUtils::GetPasteboardLeftEdge(item, pasteboardLeft))
        return kPageItemCommandUnavailable;
    const PMRect bounds = LayoutUtils::GetItemBoundsInSpread(item);
    const PMReal left = pasteboardLeft - bounds.Width();
    return static_cast<int32>(
        LayoutUtils::MoveItems(UIDList(item), PMPoint(left - bounds.Left(), PMReal(0) - bounds.Top())));
}

int32 PlaceItemAfter(UID uid, const UIDRef& reference) {
    IDataBase* db = reference.GetDataBase();
    const UIDRef item(db, uid);
    if (!IsPresent(item) || !IsPresent(reference)) return kPageItemCommandUnavailable;
    InterfacePtr<IHierarchy> referenceNode(reference, UseDefaultIID());
    InterfacePtr<IHierarchy> itemNode(item, UseDefaultIID());
    if (!referenceNode || !itemNode) return kPageItemCommandUnavailable;
    const UID parent = referenceNode->GetParentUID();
    InterfacePtr<IHierarchy> parentNode(db, parent, UseDefaultIID());
    if (!parentNode) return kPageItemCommandUnavailable;
    const int32 referenceIndex = parentNode->GetChildIndex(reference.GetUID());
    const int32 itemIndex = parentNode->GetChildIndex(uid);
    if (itemIndex >= 0 && itemIndex == referenceIndex + 1) return 0;
    // Counted without the item: the reference moves down one when the item stood before it.
    const int32 target = itemIndex >= 0 && itemIndex < referenceIndex ? referenceIndex : referenceIndex + 1;
    const UID layer = itemNode->GetParentUID() == parent ? kInvalidUID : parent;
    return static_cast<int32>(LayoutUtils::MoveToIndex(item, target, layer));
}

int16 HaveSameClassAndTransform(const UIDRef& itemA, const UIDRef& itemB) {
    if (!IsPresent(itemA) || !IsPresent(itemB)) return 0;
    if (itemA.GetDataBase()->GetClass(itemA.GetUID()) != itemB.GetDataBase()->GetClass(itemB.GetUID())) return 0;
    InterfacePtr<IItemTransform> transformA(itemA, UseDefaultIID());
    InterfacePtr<IItemTransform> transformB(itemB, UseDefaultIID());
    if (!transformA || !transformB) return 0;
    PMReal a[kTransformValueCount];
    PMReal b[kTransformValueCount];
    transformA->GetTransformValues(a);
    transformB->GetTransformValues(b);
    for (int32 i = 0; i < kTransformValueCount; ++i) {
        if (!(std::fabs(a[i] - b[i]) < 1e-8)) return 0;
    }
    return 1;
}
