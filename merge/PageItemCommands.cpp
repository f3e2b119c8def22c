// Page-item commands; see PageItemCommands.h.
#include "PageItemCommands.h"

#include "IDataBase.h"
#include "IHierarchy.h"
#include "IPageItemData.h"
#include "LayoutIDs.h"
#include "LayoutUtils.h"

#include <vector>

int32 DeletePageItem(const UIDRef& item) {
    if (!item.GetDataBase() || !item.IsValid()) return kPageItemCommandUnavailable;
    return static_cast<int32>(LayoutUtils::DeleteItems(UIDList(item)));
}

namespace {
bool HasGraphicFrameData(IDataBase* db, UID uid) {
    InterfacePtr<IGraphicFrameData> frame(db, uid, UseDefaultIID());
    return frame != nullptr;
}

// The nearest ancestor of `uid` with graphic-frame data; kInvalidUID when none has it.
UID EnclosingFrame(IDataBase* db, UID uid) {
    InterfacePtr<IHierarchy> hierarchy(db, uid, UseDefaultIID());
    // A corrupt parent chain must not loop: no item has more ancestors than the database has objects.
    for (UID parent = hierarchy ? hierarchy->GetParentUID() : kInvalidUID; parent.IsValid() && db->IsValidUID(parent);) {
        if (HasGraphicFrameData(db, parent)) return parent;
        InterfacePtr<IHierarchy> up(db, parent, UseDefaultIID());
        const UID next = up ? up->GetParentUID() : kInvalidUID;
        if (next == parent) break;
        parent = next;
    }
    return kInvalidUID;
}
}  // namespace

void ResolveSelectionToPageItems(UIDList& items, int16 keepGroups) {
    IDataBase* db = items.GetDataBase();
    if (!db) return;
    std::vector<UID> resolved;  // last entry first
    for (int32 i = items.Length() - 1; i >= 0; --i) {
        const UID uid = items[i];
        if ((keepGroups != 0 && db->GetClass(uid) == kGroupItemBoss) || HasGraphicFrameData(db, uid)) {
            resolved.push_back(uid);
            continue;
        }
        const UID frame = EnclosingFrame(db, uid);
        if (frame.IsValid()) resolved.push_back(frame);
    }
    items.Clear();
    for (auto it = resolved.rbegin(); it != resolved.rend(); ++it) items.Append(*it);
}
