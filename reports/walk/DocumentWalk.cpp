#include "DocumentWalk.h"

#include "DocumentLayout.h"
#include "DocumentUtilities.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "IItemListUtils.h"
#include "ILayerList.h"
#include "IMasterSpreadList.h"
#include "ISession.h"
#include "ISpreadList.h"
#include "ITextFrame.h"
#include "ITextModel.h"
#include "LayoutUtils.h"
#include "MainPrefsBlock.h"
#include "PageItemInfo.h"
#include "PreflightAssets.h"
#include "TextIDs.h"

#include <vector>

namespace {

// The parameters of one walk, handed down to every visit.
struct WalkParams {
    IDocument* document;
    IFrameCallback* frameCallback;
    IStoryCallback* storyCallback;
    int32 firstPage;
    int32 lastPage;
    int32 scope;
    bool skipHiddenLayers;
    bool skipPasteboardItems;
    bool includeHiddenLayers;
    int32* frameCount;
    int32* textCount;
    int16* status;
    const UIDList& createdItems;  // empty when no merge run publishes created items
};

bool Stopped(const WalkParams& walk) { return walk.status && *walk.status != 0; }

void CountFrame(const WalkParams& walk) {
    if (walk.frameCount) ++*walk.frameCount;
}

bool IsCreatedItem(const WalkParams& walk, UID uid) {
    return walk.createdItems.Contains(uid);
}

// The frame walker's answer for `item`; it may replace *item.
int32 CallFrameWalker(const WalkParams& walk, UIDRef* item) {
    if (!walk.frameCallback) return 0;
    return walk.frameCallback->ProcessFrame(item, walk.status);
}

int32 VisitInlineItem(const WalkParams& walk, const UIDRef& item);

// Visits the page items anchored in the story, in text order, each with VisitInlineItem (their
// answers are not used). 1 when the story's text cannot be read.
int32 ProcessInlineItemsOfStory(const WalkParams& walk, const UIDRef& story) {
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    if (!text) return 1;
    for (const UIDRef& anchored : GetAnchoredItemsOfStory(story)) {
        if (Stopped(walk)) break;
        (void)VisitInlineItem(walk, anchored);
    }
    return 0;
}

// Hands a story to the story walker from 0 over its length less one and counts that length. The
// walker's answer; 1 when the story cannot be read.
int32 VisitStory(const WalkParams& walk, const UIDRef& story, const UIDRef& frame) {
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    if (!text) return 1;
    int32 start = 0;
    int32 length = text->TotalLength() - 1;
    if (walk.textCount) *walk.textCount += length;
    if (!walk.storyCallback) return 0;
    return walk.storyCallback->ProcessStory(text.get(), &start, &length, frame, walk.status);
}

// The story set along the frame's path, or an invalid reference.
UIDRef PathStoryOf(const UIDRef& frame) {
    UIDRef story;
    GetStoryOfPageItem(&story, frame, kStoryOfPathText, nullptr);
    return story;
}

int32 VisitInlineItem(const WalkParams& walk, const UIDRef& item) {
    if ((walk.status && *walk.status == 1) || !item.IsValid() || !ExistsInDB(item)) return 0;
    const ClassID cls = item.GetDataBase()->GetClass(item.GetUID());
    if (cls == kGroupItemBoss) {
        std::vector<UIDRef> members;
        InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
        if (hierarchy)
            for (int32 i = 0; i < hierarchy->GetChildCount(); ++i)
                members.emplace_back(item.GetDataBase(), hierarchy->GetChildUID(i));
        for (const UIDRef& member : members) (void)VisitInlineItem(walk, member);
        return 0;
    }
    if (cls != kSplineItemBoss) return 0;
    CountFrame(walk);
    UIDRef frame = item;
    int32 result = CallFrameWalker(walk, &frame);
    UIDRef story;
    UIDRef multiColumn;
    GetStoryOfPageItem(&story, frame, kStoryOfFrameText, &multiColumn);
    if (story.IsValid()) {
        result = VisitStory(walk, story, multiColumn);
        if (result != 0) return result;
        result = ProcessInlineItemsOfStory(walk, story);
    }
    if (const UIDRef pathStory = PathStoryOf(frame); pathStory.IsValid()) {
        result = VisitStory(walk, pathStory, frame);
        if (result == 0) result = ProcessInlineItemsOfStory(walk, pathStory);
    }
    return result;
}

// Where a frame or text-column item lies: whether on a master page, and its document page index
// (-1 for a master page or the pasteboard).
struct ItemPlace {
    bool onMaster = false;
    int32 pageIndex = -1;
    UIDRef page;
};

ItemPlace PlaceOf(const UIDRef& item) {
    ItemPlace place;
    place.page = LayoutUtils::GetOwnerPage(item, &place.pageIndex);
    place.onMaster = place.page.IsValid() && LayoutUtils::IsMasterPage(place.page);
    if (place.onMaster) place.pageIndex = -1;
    return place;
}

// Whether the filters leave a frame or text-column item out.
bool IsFilteredOut(const WalkParams& walk, const UIDRef& item) {
    const ItemPlace place = PlaceOf(item);
    if (place.onMaster) {
        if (walk.scope == kWalkDocumentPages) return true;
        if (walk.scope == kWalkDocumentAndUsedMasters && !IsPageMasterInUse(walk.document, place.page.GetUID()))
            return true;
        return false;
    }
    if (walk.scope == kWalkMasterPages) return true;
    if (place.pageIndex < 0) return walk.skipPasteboardItems;
    if (walk.firstPage == 0 && walk.lastPage == 0) return false;
    const int32 number = place.pageIndex + 1;
    return number < walk.firstPage || number > walk.lastPage;
}

// A text-column item: its story when its text begins there, then the story's inline items.
int32 VisitTextColumnItem(const WalkParams& walk, const UIDRef& item) {
    InterfacePtr<IMultiColumnTextFrame> columns(item, UseDefaultIID());
    if (!columns) return 1;
    const UIDRef story(item.GetDataBase(), columns->GetStoryUID());
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    if (!text) return 1;
    if (columns->GetTextStart() != 0) return 0;
    (void)VisitStory(walk, story, item);  // the walker stops the walk through the status word
    return ProcessInlineItemsOfStory(walk, story);
}

// A frame: the frame walker, then the story set along its path.
int32 VisitFrame(const WalkParams& walk, UIDRef* item) {
    CountFrame(walk);
    const UIDRef before = *item;
    int32 result = CallFrameWalker(walk, item);
    if (*item != before && !InterfacePtr<IHierarchy>(*item, UseDefaultIID())) return result;
    if (const UIDRef pathStory = PathStoryOf(*item); pathStory.IsValid()) {
        (void)VisitStory(walk, pathStory, *item);
        result = ProcessInlineItemsOfStory(walk, pathStory);
    }
    return result;
}

int32 VisitPageItem(const WalkParams& walk, UIDRef item, bool createdPass) {
    if (!item.IsValid() || !ExistsInDB(item)) return 0;
    InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
    if (!hierarchy) return 0;
    IDataBase* db = item.GetDataBase();
    if (!db) return 1;
    const ClassID cls = db->GetClass(item.GetUID());

    if (!createdPass) {
        if (IsCreatedItem(walk, item.GetUID())) return 0;  // visited in the created-items pass
        if (cls == kGroupItemBoss && IsPreflightCloneGroup(item)) return 0;
    }

    int32 result = 0;
    if (cls == kGroupItemBoss) {
        CountFrame(walk);
        result = CallFrameWalker(walk, &item);
    } else if (cls == kSplineItemBoss || cls == kMultiColumnItemBoss) {
        if (IsFilteredOut(walk, item)) return 0;
        result = cls == kMultiColumnItemBoss ? VisitTextColumnItem(walk, item) : VisitFrame(walk, &item);
    }

    if (result != 0 || Stopped(walk) || !ExistsInDB(item)) return result;
    // The children are taken before any of them is visited: a walker may replace or remove them.
    std::vector<UIDRef> children;
    InterfacePtr<IHierarchy> parent(item, UseDefaultIID());
    if (!parent) return 0;
    for (int32 i = parent->GetChildCount() - 1; i >= 0; --i) children.emplace_back(db, parent->GetChildUID(i));
    for (const UIDRef& child : children) {
        if (VisitPageItem(walk, child, false) != 0 || Stopped(walk)) break;
    }
    return 0;
}

// Unlocks a locked document layer for the life of the object and locks it again when it goes,
// on every path out of the layer's visit.
class LayerUnlock {
public:
    explicit LayerUnlock(const UIDRef& layer) {
        InterfacePtr<IDocumentLayer> docLayer(layer, UseDefaultIID());
        if (docLayer && docLayer->IsLocked() && LayoutUtils::SetLayerLockedForPass(layer, false) == kSuccess)
            fLayer = layer;
    }
    ~LayerUnlock() {
        // Restoring what the constructor changed cannot fail for a layer that still exists; a
        // layer a walker deleted has no lock left to restore.
        if (fLayer.IsValid() && ExistsInDB(fLayer)) (void)LayoutUtils::SetLayerLockedForPass(fLayer, true);
    }
    LayerUnlock(const LayerUnlock&) = delete;
    LayerUnlock& operator=(const LayerUnlock&) = delete;

private:
    UIDRef fLayer;
};

int32 WalkSpreadLayers(const WalkParams& walk, const UIDRef& spread) {
    IDataBase* db = spread.GetDataBase();
    InterfacePtr<ILayerList> layers(walk.document, UseDefaultIID());
    if (!layers) return 1;
    // The layer UIDs are taken first: a walker may add or delete layers as it goes.
    std::vector<UID> layerUIDs;
    for (int32 i = 1; i < layers->GetCount(); ++i) layerUIDs.push_back(layers->GetNthLayerUID(i));
    for (const UID layerUID : layerUIDs) {
        const UIDRef layer(db, layerUID);
        const UIDRef spreadLayer = LayoutUtils::GetSpreadLayer(spread, layerUID);
        InterfacePtr<IDocumentLayer> docLayer(layer, UseDefaultIID());
        InterfacePtr<ISpreadLayer> content(spreadLayer, UseDefaultIID());
        if (!docLayer || !content || !InterfacePtr<IHierarchy>(spreadLayer, UseDefaultIID())) return 1;
        if (walk.skipHiddenLayers && !walk.includeHiddenLayers && !content->IsVisible()) continue;
        LayerUnlock unlock(layer);
        if (VisitPageItem(walk, spreadLayer, false) != 0 || Stopped(walk)) break;
    }
    return 0;
}

std::vector<UIDRef> SpreadsOf(IDocument* document) {
    std::vector<UIDRef> spreads;
    IDataBase* db = document->GetDocDataBase();
    InterfacePtr<ISpreadList> list(document, UseDefaultIID());
    if (list)
        for (int32 i = 0; i < list->GetSpreadCount(); ++i) spreads.emplace_back(db, list->GetNthSpreadUID(i));
    return spreads;
}

std::vector<UIDRef> MasterSpreadsOf(IDocument* document) {
    std::vector<UIDRef> spreads;
    IDataBase* db = document->GetDocDataBase();
    InterfacePtr<IMasterSpreadList> list(document, UseDefaultIID());
    if (list)
        for (int32 i = 0; i < list->GetMasterSpreadCount(); ++i)
            spreads.emplace_back(db, list->GetNthMasterSpreadUID(i));
    return spreads;
}

// The items the current merge run created or placed, as the run publishes them on the host's item
// list utility; empty outside a run.
UIDList CreatedItemsOf(IDataBase* db) {
    InterfacePtr<IItemListUtils> lists(GetExecutionContextSession(), UseDefaultIID());
    return lists ? lists->GetItemList(db) : UIDList(db);
}

}  // namespace

int32 WalkDocumentWithCallbacks(IDocument* document, IFrameCallback* frameCallback, IStoryCallback* storyCallback,
                                int32 firstPage, int32 lastPage, int32 scope, int16 skipHiddenLayers,
                                int16 skipPasteboardItems, int32* frameCount, int32* textCount, int16* status,
                                int16 includeHiddenLayers) {
    if (frameCount) *frameCount = 0;
    if (!document || !document->GetDocDataBase()) return 0;
    if (frameCallback)
        if (const int32 notReady = frameCallback->GetStatus(); notReady != 0) return notReady;
    if (storyCallback)
        if (const int32 notReady = storyCallback->GetStatus(); notReady != 0) return notReady;

    IDataBase* db = document->GetDocDataBase();
    const UIDList created = CreatedItemsOf(db);
    const WalkParams walk{document,
                          frameCallback,
                          storyCallback,
                          firstPage,
                          lastPage,
                          scope,
                          skipHiddenLayers != 0,
                          skipPasteboardItems != 0,
                          includeHiddenLayers != 0,
                          frameCount,
                          textCount,
                          status,
                          created};

    for (const UIDRef& spread : SpreadsOf(document)) {
        if (const int32 result = WalkSpreadLayers(walk, spread); result != 0) return result;
        if (Stopped(walk)) return 0;
    }
    for (const UIDRef& master : MasterSpreadsOf(document)) {
        if (WalkSpreadLayers(walk, master) != 0 || Stopped(walk)) break;
    }
    // The created items are left out where they lie even when the preference keeps them from a pass
    // of their own.
    if (Stopped(walk) || created.IsEmpty() || MainPrefs.Get(kPrefUseRunItemList) == 0) return 0;
    // The entries were taken at the start: a walker may add to the list as it goes.
    const std::vector<UID> entries(created.begin(), created.end());
    for (const UID uid : entries) {
        const UIDRef item(db, uid);
        if (!ExistsInDB(item) || !InterfacePtr<IHierarchy>(item, UseDefaultIID())) continue;
        if (const int32 result = VisitPageItem(walk, item, true); result != 0) return result;
        if (Stopped(walk)) break;
    }
    return 0;
}

int32 ForEachStory(IDocument* document, IStoryCallback* storyCallback) {
    if (!document || !document->GetDocDataBase() || !storyCallback) return 0;
    if (const int32 notReady = storyCallback->GetStatus(); notReady != 0) return notReady;
    IDataBase* db = document->GetDocDataBase();
    InterfacePtr<IStoryList> stories(document, UseDefaultIID());
    if (!stories) return 0;
    // The story UIDs are taken first: a walker may add or delete stories as it goes.
    std::vector<UID> uids;
    for (int32 i = 0; i < stories->GetStoryCount(); ++i) uids.push_back(stories->GetNthStoryUID(i));
    for (const UID uid : uids) {
        InterfacePtr<ITextModel> text(UIDRef(db, uid), UseDefaultIID());
        if (!text) continue;
        int32 start = 0;
        int32 length = text->TotalLength();
        if (const int32 answer = storyCallback->ProcessStory(text.get(), &start, &length, UIDRef(), nullptr);
            answer != 0)
            return answer;
    }
    return 0;
}

int32 WalkWholeDocument(IDataBase* db, IFrameCallback* frameCallback, IStoryCallback* storyCallback,
                        int32* frameCount) {
    int16 status = 0;
    return WalkDocumentWithCallbacks(db ? db->GetDocument() : nullptr, frameCallback, storyCallback, 0, 0,
                                     kWalkAllPages, 0, 0, frameCount, nullptr, &status, 0);
}

int32 WalkInlineItemsOfStory(const UIDRef& story, IFrameCallback* frameCallback, IStoryCallback* storyCallback,
                             int16* status) {
    const UIDList noCreatedItems;
    const WalkParams walk{nullptr, frameCallback, storyCallback, 0,       0,      kWalkAllPages, false,
                          false,   false,         nullptr,       nullptr, status, noCreatedItems};
    return ProcessInlineItemsOfStory(walk, story);
}
