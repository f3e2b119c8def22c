// Whether a page item tree carries links; see PageItemLinks.h.
#include "PageItemLinks.h"

#include "DocumentLayout.h"
#include "DocumentWalk.h"
#include "GraphicLinks.h"
#include "IDataBase.h"
#include "IHierarchy.h"
#include "ITextModel.h"
#include "PageItemQueries.h"
#include "RulesClient.h"

#include <cctype>
#include <vector>

namespace {

// Whether the length-prefixed name begins with `prefix` (ASCII letters compared without regard to
// case) and is longer than `minLength` characters.
bool NameBeginsWith(const unsigned char* name, const char* prefix, int32 minLength) {
    const int32 length = name[0];
    if (length <= minLength) return false;
    for (int32 i = 0; prefix[i] != 0; ++i) {
        if (i >= length) return false;
        if (std::toupper(name[1 + i]) != std::toupper(static_cast<unsigned char>(prefix[i]))) return false;
    }
    return true;
}

// A graphic frame showing one of the pictures the system generates for its links (barcodes and
// charts keep their links in the file's name).
bool ShowsGeneratedPicture(const UIDRef& item) {
    if (!IsNonTextGraphicFrame(item)) return false;
    int16 linkStatus = 0;
    unsigned char name[256] = {};
    if (GetGraphicLinkStatus(item, &linkStatus, name) != 0) return false;
    return NameBeginsWith(name, "KVZ", 2) || NameBeginsWith(name, "PLOTWYRM", 7);
}

std::vector<UIDRef> ChildrenOf(const UIDRef& item) {
    std::vector<UIDRef> children;
    InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
    if (!hierarchy) return children;
    for (int32 i = 0; i < hierarchy->GetChildCount(); ++i)
        children.emplace_back(item.GetDataBase(), hierarchy->GetChildUID(i));
    return children;
}

bool Found(const int16* found) { return found && *found == 1; }

// The story walker over the whole story (its closing return left out) with the item's reference.
int32 WalkStory(const UIDRef& story, const UIDRef& item, IStoryCallback* storyWalker) {
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    if (!text || !storyWalker) return 1;
    int32 start = 0;
    int32 length = text->TotalLength() - 1;
    return storyWalker->ProcessStory(text.get(), &start, &length, item, nullptr);
}

// The links of a frame's own text: its story and the items anchored there, else the frame walker
// over every frame of its thread from the first on.
bool TextFrameHasLinks(const UIDRef& item, const UIDRef& story, IFrameCallback* frameWalker,
                       IStoryCallback* storyWalker, const int16* found) {
    if (WalkStory(story, item, storyWalker) == 0 &&
        WalkInlineItemsOfStory(story, frameWalker, storyWalker, nullptr) == 0 && Found(found))
        return true;
    if (!frameWalker) return false;
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    UIDRef frame = GetFirstFrameOfTextModel(text.get());
    while (frame.IsValid() && !Found(found)) {
        UIDRef walked = frame;
        (void)frameWalker->ProcessFrame(&walked, nullptr);  // only the flag is asked for
        UIDRef next;
        GetNextThreadedFrame(&next, frame);
        frame = next;
    }
    return Found(found);
}

// The item's own links, not those of its children.
bool ItemHasOwnLinks(const UIDRef& item, IFrameCallback* frameWalker, IStoryCallback* storyWalker,
                     const int16* found) {
    if (IsMarkedAsVariable(item) || IsFrameRuleStatusOk(item) || ShowsGeneratedPicture(item)) return true;
    if (frameWalker) {
        UIDRef walked = item;
        if (frameWalker->ProcessFrame(&walked, nullptr) == 0 && Found(found)) return true;
    }
    UIDRef story;
    GetStoryOfPageItem(&story, item, kStoryOfFrameText, nullptr);
    if (story.IsValid() && TextFrameHasLinks(item, story, frameWalker, storyWalker, found)) return true;
    UIDRef pathStory;
    GetStoryOfPageItem(&pathStory, item, kStoryOfPathText, nullptr);
    return pathStory.IsValid() && WalkStory(pathStory, item, storyWalker) == 0 && Found(found);
}

}  // namespace

int16 PageItemTreeHasLinks(const UIDRef& item, IFrameCallback* frameWalker, IStoryCallback* storyWalker,
                           const int16* found) {
    if (!item.IsValid() || !ExistsInDB(item)) return 0;
    const std::vector<UIDRef> children = ChildrenOf(item);
    if (item.GetDataBase()->GetClass(item.GetUID()) == kGroupItemBoss) {
        for (const UIDRef& member : children)
            if (PageItemTreeHasLinks(member, frameWalker, storyWalker, found) == 1) return 1;
        return 0;
    }
    if (ItemHasOwnLinks(item, frameWalker, storyWalker, found)) return 1;
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (PageItemTreeHasLinks(*child, frameWalker, storyWalker, found) == 1) return 1;
    return 0;
}
