// Staged: the document drivers before reports exist; see DocumentWalk.h.
#include "DocumentWalk.h"

#include "DocumentUtilities.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "IMasterSpreadList.h"
#include "ISpreadList.h"
#include "ITextModel.h"
#include "IPMUnknown.h"
#include "LayoutUtils.h"
#include "TextIDs.h"
#include "TextUtils.h"

#include <functional>
#include <vector>

namespace {

// The spreads of the document, then its master spreads.
std::vector<UIDRef> DocumentSpreads(IDataBase* db) {
    std::vector<UIDRef> spreads;
    const int32 count = LayoutUtils::GetSpreadCount(db);
    for (int32 i = 0; i < count; ++i) spreads.push_back(LayoutUtils::GetNthSpread(db, i));
    IDocument* document = db->GetDocument();
    InterfacePtr<IMasterSpreadList> masters(document, UseDefaultIID());
    if (masters)
        for (int32 i = 0; i < masters->GetMasterSpreadCount(); ++i)
            spreads.emplace_back(db, masters->GetNthMasterSpreadUID(i));
    return spreads;
}

// The children of `parent`, last to first, taken before any of them is walked.
std::vector<UIDRef> ChildrenLastToFirst(const UIDRef& parent) {
    std::vector<UIDRef> children;
    InterfacePtr<IHierarchy> hierarchy(parent, UseDefaultIID());
    if (!hierarchy) return children;
    for (int32 i = hierarchy->GetChildCount() - 1; i >= 0; --i)
        children.emplace_back(parent.GetDataBase(), hierarchy->GetChildUID(i));
    return children;
}

// Calls `visit` on every layer of every spread, back to front.
void ForEachSpreadLayer(IDataBase* db, const std::function<bool(const UIDRef&)>& visit) {
    for (const UIDRef& spread : DocumentSpreads(db)) {
        UIDList layers(db);
        if (LayoutUtils::GetSpreadLayers(spread, layers) != kSuccess) continue;
        for (int32 i = 0; i < layers.Length(); ++i)
            if (!visit(layers.GetRef(i))) return;
    }
}

// The page items anchored in the story of `item`, in text order, when `item` is the story's first
// frame (a story's inline items are visited once, with the frame where it begins).
std::vector<UIDRef> InlineItemsOfFirstFrame(const UIDRef& item) {
    const UIDRef story = TextUtils::GetStoryOfFrame(item);
    if (!story.IsValid() || TextUtils::GetFirstFrameOfStory(story) != item) return {};
    return GetAnchoredItemsOfStory(story);
}

int32 CountItems(const UIDRef& parent) {
    int32 count = 0;
    for (const UIDRef& child : ChildrenLastToFirst(parent)) count += 1 + CountItems(child);
    for (const UIDRef& inlineItem : InlineItemsOfFirstFrame(parent)) count += 1 + CountItems(inlineItem);
    return count;
}

// The walkers of one document walk and the state they share.
struct Walk {
    IFrameCallback* frameWalker;
    IStoryCallback* storyWalker;
    int16 stopFlag = 0;
    int32 result = 0;
};

// Walks the story of `item` whole with the story walker when `item` is the story's first frame;
// false ends the whole walk.
bool WalkStoryOfFirstFrame(const UIDRef& item, Walk& walk) {
    if (!walk.storyWalker) return true;
    const UIDRef story = TextUtils::GetStoryOfFrame(item);
    if (!story.IsValid() || TextUtils::GetFirstFrameOfStory(story) != item) return true;
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    if (!text) return true;
    int32 start = 0;
    int32 length = text->TotalLength();
    const int32 answer = walk.storyWalker->ProcessStory(text.get(), &start, &length, item, &walk.stopFlag);
    if (answer != 0 || walk.stopFlag != 0) {
        walk.result = answer;
        return false;
    }
    return true;
}

// Walks `item`, its story when it begins there, then its children; false ends the whole walk.
bool WalkItem(UIDRef item, Walk& walk) {
    const int32 answer = walk.frameWalker->ProcessFrame(&item, &walk.stopFlag);
    if (answer != 0 || walk.stopFlag != 0) {
        walk.result = answer;
        return false;
    }
    if (!WalkStoryOfFirstFrame(item, walk)) return false;
    for (const UIDRef& child : ChildrenLastToFirst(item))
        if (!WalkItem(child, walk)) return false;
    for (const UIDRef& inlineItem : InlineItemsOfFirstFrame(item))
        if (!WalkItem(inlineItem, walk)) return false;
    return true;
}

}  // namespace

int32 WalkDocumentWithCallbacks(IDataBase* db, IFrameCallback* frameWalker, IStoryCallback* storyWalker) {
    if (!db || !frameWalker) return 1;
    if (const int32 status = frameWalker->GetStatus(); status != 0) return status;
    if (storyWalker)
        if (const int32 status = storyWalker->GetStatus(); status != 0) return status;
    Walk walk{frameWalker, storyWalker};
    ForEachSpreadLayer(db, [&](const UIDRef& layer) {
        for (const UIDRef& item : ChildrenLastToFirst(layer))
            if (!WalkItem(item, walk)) return false;
        return true;
    });
    return walk.result;
}

int32 ForEachStory(IDataBase* db, IStoryCallback* storyWalker) {
    if (!db || !storyWalker) return 1;
    if (const int32 status = storyWalker->GetStatus(); status != 0) return status;
    InterfacePtr<IStoryList> stories(db->GetDocument(), UseDefaultIID());
    if (!stories) return 0;
    // The story UIDs are taken first: a walker may add or delete stories as it goes.
    std::vector<UID> uids;
    for (int32 i = 0; i < stories->GetStoryCount(); ++i) uids.push_back(stories->GetNthStoryUID(i));
    for (const UID uid : uids) {
        InterfacePtr<ITextModel> text(UIDRef(db, uid), UseDefaultIID());
        if (!text) continue;
        int32 start = 0;
        int32 length = text->TotalLength();
        if (const int32 answer = storyWalker->ProcessStory(text.get(), &start, &length, UIDRef(), nullptr);
            answer != 0)
            return answer;
    }
    return 0;
}

int32 CountDocumentPageItems(IDataBase* db) {
    if (!db) return 0;
    int32 count = 0;
    ForEachSpreadLayer(db, [&](const UIDRef& layer) {
        count += CountItems(layer);
        return true;
    });
    return count;
}
