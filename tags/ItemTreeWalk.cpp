// One page item and its children through a frame walker and a story walker; see ItemTreeWalk.h.
#include "ItemTreeWalk.h"

#include "IDataBase.h"
#include "IHierarchy.h"
#include "ITextFrame.h"
#include "ITextModel.h"
#include "LayoutIDs.h"

namespace {
// The story walked whole, less its closing character, with `frame` as the item that shows it.
int32 WalkWholeStory(IStoryCallback& walker, ITextModel* story, const UIDRef& frame) {
    int32 start = 0;
    int32 length = story->TotalLength() - 1;
    if (length < 0) length = 0;
    return walker.ProcessStory(story, &start, &length, frame, nullptr);
}

bool Ready(const ItemTreeWalkers& walkers, bool frames, bool stories) {
    if (frames && (!walkers.frames || walkers.frames->GetStatus() != 0)) return false;
    if (stories && (!walkers.stories || walkers.stories->GetStatus() != 0)) return false;
    return true;
}

int32 WalkOwnItem(IDataBase* db, UID uid, ClassID cls, const std::function<ItemTreeWalkers(bool, bool)>& makeWalkers) {
    UIDRef item(db, uid);
    if (cls == kMultiColumnItemBoss) {
        const ItemTreeWalkers walkers = makeWalkers(false, true);
        if (!Ready(walkers, false, true)) return 1;
        InterfacePtr<IMultiColumnTextFrame> columns(item, UseDefaultIID());
        if (!columns) return 0;
        InterfacePtr<ITextModel> story(db, columns->GetStoryUID(), UseDefaultIID());
        if (!story) return 1;
        return WalkWholeStory(*walkers.stories, story, item);
    }
    InterfacePtr<ITextOnPath> path(item, UseDefaultIID());
    const bool pathText = path && path->GetPathStoryUID().IsValid();
    const ItemTreeWalkers walkers = makeWalkers(true, pathText);
    if (!Ready(walkers, true, pathText)) return 1;
    if (pathText) {
        InterfacePtr<ITextModel> story(db, path->GetPathStoryUID(), UseDefaultIID());
        if (!story) return 0;  // a path without its story: nothing of this item is walked
        (void)WalkWholeStory(*walkers.stories, story, item);  // the frame walker's answer is the item's
    }
    return walkers.frames->ProcessFrame(&item, nullptr);
}
}  // namespace

int32 WalkItemTree(IHierarchy* item, const std::function<ItemTreeWalkers(bool, bool)>& makeWalkers) {
    if (!item) return 0;
    const UIDRef ref = ::GetUIDRef(item);
    IDataBase* db = ref.GetDataBase();
    if (!db || !db->IsValidUID(ref.GetUID())) return 0;
    const ClassID cls = db->GetClass(ref.GetUID());
    int32 result = 0;
    if (cls == kSplineItemBoss || cls == kMultiColumnItemBoss) {
        result = WalkOwnItem(db, ref.GetUID(), cls, makeWalkers);
        if (result != 0) return result;
    }
    for (int32 i = item->GetChildCount() - 1; i >= 0; --i) {
        InterfacePtr<IHierarchy> child(db, item->GetChildUID(i), UseDefaultIID());
        if (!child) continue;
        result = WalkItemTree(child, makeWalkers);
        if (result != 0) break;
    }
    return result;
}
