#include "MasterPageHelpers.h"

#include "IDocument.h"
#include "IHierarchy.h"
#include "ILayerList.h"
#include "ILayoutView.h"
#include "IMasterSpreadList.h"
#include "ISpreadList.h"
#include "LayoutUtils.h"
#include "MergeLaunch.h"
#include "MergePasses.h"
#include "MergeRunState.h"
#include "ModuleClients.h"
#include "PageItemQueries.h"
#include "RulesClient.h"

#include <vector>

namespace {

// The runs that keep the document's pages on their masters.
bool RunKeepsMasters(int32 jobCode) {
    switch (jobCode) {
    case kMergeResultMergeCurrentDocument:
    case kMergeResultPreview:
    case kMergeResultShortestLineTest:
    case kMergeResultLongestLineTest:
    case kMergeResultPreflightReport:
    case kMergeResultTest: return true;
    default: return false;
    }
}

// Appends `uid` and every item inside it.
void AppendItemTree(IDataBase* db, UID uid, UIDList* items) {
    items->Append(uid);
    InterfacePtr<IHierarchy> hierarchy(UIDRef(db, uid), UseDefaultIID());
    for (int32 i = 0; hierarchy && i < hierarchy->GetChildCount(); ++i) AppendItemTree(db, hierarchy->GetChildUID(i), items);
}

// The document layers locked now, each unlocked for the time of the object's life and locked
// again when it goes, whatever path the caller leaves by.
class LayersUnlocked {
public:
    explicit LayersUnlocked(IDataBase* db) {
        InterfacePtr<ILayerList> layers(UIDRef(db, db->GetRootUID()), UseDefaultIID());
        for (int32 i = 0; layers && i < layers->GetCount(); ++i) {
            const UIDRef layer(db, layers->GetNthLayerUID(i));
            InterfacePtr<IDocumentLayer> data(layer, UseDefaultIID());
            if (!data || !data->IsLocked()) continue;
            if (LayoutUtils::SetLayerLockedForPass(layer, false) == kSuccess) fUnlocked.push_back(layer);
        }
    }
    ~LayersUnlocked() {
        // Puts back what this object changed; there is nothing to report a refusal to.
        for (const UIDRef& layer : fUnlocked) (void)LayoutUtils::SetLayerLockedForPass(layer, true);
    }
    LayersUnlocked(const LayersUnlocked&) = delete;
    LayersUnlocked& operator=(const LayersUnlocked&) = delete;

private:
    std::vector<UIDRef> fUnlocked;
};

}  // namespace

ErrorCode ClearMasterItemFlags(IDocument* document) {
    if (!document) return kSuccess;
    IDataBase* db = document->GetDocDataBase();
    InterfacePtr<IMasterSpreadList> masters(UIDRef(db, db->GetRootUID()), UseDefaultIID());
    UIDList flagged(db);
    for (int32 m = 0; masters && m < masters->GetMasterSpreadCount(); ++m) {
        const UIDRef master(db, masters->GetNthMasterSpreadUID(m));
        UIDList layers(db);
        if (LayoutUtils::GetSpreadLayers(master, layers) != kSuccess) continue;
        for (UID layerUID : layers) {
            InterfacePtr<IHierarchy> layer(UIDRef(db, layerUID), UseDefaultIID());
            UIDList items(db);
            for (int32 i = 0; layer && i < layer->GetChildCount(); ++i) AppendItemTree(db, layer->GetChildUID(i), &items);
            for (UID item : items) {
                if (LayoutUtils::IsMasterItemFlagSet(UIDRef(db, item))) flagged.Append(item);
            }
        }
    }
    if (flagged.IsEmpty()) return kSuccess;
    return LayoutUtils::SetMasterItemFlag(flagged, false);
}

ErrorCode DetachPagesFromMasters(IDocument* document) {
    if (!document || RunKeepsMasters(GetRunJobCode())) return kSuccess;
    IDataBase* db = document->GetDocDataBase();
    if (const ErrorCode cleared = ClearMasterItemFlags(document); cleared != kSuccess) return cleared;

    UIDList pages(db);
    for (int32 i = 0; i < LayoutUtils::GetPageCount(db); ++i) {
        if (!PageRulesHaveCode23Or24(document, i)) pages.Append(LayoutUtils::GetNthPage(db, i).GetUID());
    }
    if (pages.IsEmpty()) return kSuccess;

    {
        const LayersUnlocked unlocked(db);
        const ErrorCode detached = LayoutUtils::DetachMasterItems(pages, LayoutUtils::kDetachMasterItemsDefault,
                                                                  LayoutUtils::kDetachAllMasterItemKinds);
        if (detached != kSuccess) return detached;
    }
    for (UID page : pages) {
        if (const ErrorCode applied = LayoutUtils::ApplyMaster(UIDRef(db, page), kInvalidUID); applied != kSuccess)
            return applied;
    }
    InterfacePtr<IDocumentViewRefresh> views(UIDRef(db, db->GetRootUID()), UseDefaultIID());
    if (views) views->RefreshViews();
    return kSuccess;
}

// ---- The master-spread link table ---------------------------------------------------------------

namespace {

// The table of the document built last; one per plug-in.
struct MasterSpreadLinkTable {
    std::vector<MasterSpreadLinkEntry> entries;
};
MasterSpreadLinkTable& LinkTable() {
    static MasterSpreadLinkTable table;
    return table;
}

// Whether the page item, or anything inside it, carries links: the one question the merge asks
// of an item tree (its marks, frame rules and generated pictures as much as the link walkers).
// An item the walkers could not be made for counts as linked: its content is then kept, never lost.
bool ItemCarriesLinks(const UIDRef& item) {
    int16 hasLinks = 0;
    return PageItemHasLinks(item, &hasLinks) != 0 || hasLinks != 0;
}

// Whether a page item on one of the master's pages (not its pasteboard) carries links or is a
// control box.
bool MasterHoldsLinkedItem(IDataBase* db, const UIDRef& master) {
    UIDList layers(db);
    if (LayoutUtils::GetSpreadLayers(master, layers) != kSuccess) return false;
    for (UID layerUID : layers) {
        InterfacePtr<IHierarchy> layer(UIDRef(db, layerUID), UseDefaultIID());
        for (int32 i = 0; layer && i < layer->GetChildCount(); ++i) {
            const UIDRef item(db, layer->GetChildUID(i));
            if (LayoutUtils::GetOwnerPage(item) == master) continue;  // on the pasteboard
            if (GetControlBoxKind(item, nullptr) || ItemCarriesLinks(item)) return true;
        }
    }
    return false;
}

}  // namespace

void BuildMasterSpreadLinkTable(IDocument* document) {
    std::vector<MasterSpreadLinkEntry>& entries = LinkTable().entries;
    entries.clear();
    if (!document) return;
    IDataBase* db = document->GetDocDataBase();
    InterfacePtr<IMasterSpreadList> masters(UIDRef(db, db->GetRootUID()), UseDefaultIID());
    for (int32 m = 0; masters && m < masters->GetMasterSpreadCount(); ++m) {
        const UIDRef master(db, masters->GetNthMasterSpreadUID(m));
        MasterSpreadLinkEntry entry;
        entry.name = LayoutUtils::GetMasterName(db, master.GetUID());
        entry.masterSpread = master.GetUID();
        entry.hasLinks = MasterHoldsLinkedItem(db, master) ? 1 : 0;
        entries.push_back(entry);
    }
    // A master shows what the masters it builds on hold, down the whole chain.
    for (MasterSpreadLinkEntry& entry : entries) {
        if (entry.hasLinks) continue;
        for (const MasterSpreadLinkEntry& other : entries) {
            if (other.hasLinks && other.masterSpread != entry.masterSpread &&
                LayoutUtils::IsBasedOn(db, entry.masterSpread, other.masterSpread)) {
                entry.hasLinks = 1;
                break;
            }
        }
    }
}

void ClearMasterSpreadLinkTable() { LinkTable().entries.clear(); }

int16 MasterSpreadHasLinks(UID masterSpread) {
    for (const MasterSpreadLinkEntry& entry : LinkTable().entries) {
        if (entry.masterSpread == masterSpread) return entry.hasLinks;
    }
    return 0;
}

const std::vector<MasterSpreadLinkEntry>& GetMasterSpreadLinkTable() { return LinkTable().entries; }

int32 CountCopyFitFramesWithLinks(IDocument* document) {
    if (!document) return 0;
    IDataBase* db = document->GetDocDataBase();
    int32 count = 0;
    for (int32 s = 0; s < LayoutUtils::GetSpreadCount(db); ++s) {
        UIDList layers(db);
        if (LayoutUtils::GetSpreadLayers(LayoutUtils::GetNthSpread(db, s), layers) != kSuccess) continue;
        for (UID layerUID : layers) {
            InterfacePtr<IHierarchy> layer(UIDRef(db, layerUID), UseDefaultIID());
            UIDList items(db);
            for (int32 i = 0; layer && i < layer->GetChildCount(); ++i) AppendItemTree(db, layer->GetChildUID(i), &items);
            for (UID uid : items) {
                const UIDRef item(db, uid);
                if (CopyFitIsFitFrame(item) && ItemCarriesLinks(item)) ++count;
            }
        }
    }
    return count;
}
