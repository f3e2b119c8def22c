// The key change of a page item; see PageItemKeys.h.
// Staged: the frame walkers do not exist yet; a frame's link record is changed here directly.
#include "PageItemKeys.h"

#include "DocumentUtilities.h"
#include "FrameLinkRecord.h"
#include "IHierarchy.h"
#include "IPageItemData.h"
#include "ITextFrame.h"
#include "MemoryShims.h"
#include "PageItemInfo.h"
#include "TextCallbacks.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The key-change text walker over the whole story.
int32 ChangeStoryKeys(const UIDRef& story, const unsigned char* newKey) {
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    if (!text) return 0;
    TGPXChangeKeysTextCallback walker(0, 0, PMString());
    if (walker.GetStatus() != 0) return 1;
    walker.SetNewKey(newKey);
    int32 start = 0;
    int32 length = text->TotalLength();
    return walker.ProcessStory(text.get(), &start, &length, UIDRef(), nullptr);
}

// The frame's own link record takes the key; an item without one is left alone.
int32 ChangeFrameRecordKey(const UIDRef& item, const unsigned char* newKey) {
    dbLinkRec link;
    std::memset(&link, 0, sizeof link);
    int32 status = ReadFrameLinkRecord(item, &link, 0);
    if (status == 0 && link.foundFlag == 0) {
        // The key field holds fewer characters than a key handed in may have: it is cut to fit.
        const int32 length = std::min<int32>(newKey[0], kLinkKeySize - 1);
        link.searchKey[0] = static_cast<unsigned char>(length);
        std::memcpy(link.searchKey + 1, newKey + 1, static_cast<size_t>(length));
        status = WriteFrameLinkRecord(item, &link, 0);
    }
    if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
    return status;
}

// Whether a frame's own record takes the key under `changeType`.
bool FrameRecordTakesKey(const UIDRef& item, const IGraphicFrameData* frame, int16 changeType) {
    switch (changeType) {
        case kChangeKeysAll:
        case kChangeKeysEverything: return true;
        case kChangeKeysGraphics: return frame->IsGraphicFrame();
        case kChangeKeysEmptyFrames: return IsNonTextGraphicFrame(item);
        default: return false;
    }
}

// What the item itself holds, before its children.
int32 ChangeOwnKeys(const UIDRef& item, const unsigned char* newKey, int16 changeType) {
    if (changeType < kChangeKeysAll || changeType > kChangeKeysEverything) return 0;
    if (InterfacePtr<IMultiColumnTextFrame> textArea(item, UseDefaultIID()); textArea) {
        // A text frame's story is walked here, by its text-holding child, and not again by the
        // frame: once, with the items anchored in it.
        if (changeType == kChangeKeysEmptyFrames) return 0;
        const UIDRef story(item.GetDataBase(), textArea->GetStoryUID());
        if (const int32 result = ChangeStoryKeys(story, newKey)) return result;
        for (const UIDRef& anchored : GetAnchoredItemsOfStory(story))
            if (const int32 result = ChangeKeysInPageItem(anchored, newKey, changeType)) return result;
        return 0;
    }
    InterfacePtr<IGraphicFrameData> frame(item, UseDefaultIID());
    if (!frame) return 0;
    if (changeType != kChangeKeysEmptyFrames) {
        InterfacePtr<ITextOnPath> path(item, UseDefaultIID());
        if (path && path->GetPathStoryUID() != kInvalidUID) {
            if (const int32 result = ChangeStoryKeys(UIDRef(item.GetDataBase(), path->GetPathStoryUID()), newKey))
                return result;
        }
    }
    if (!FrameRecordTakesKey(item, frame.get(), changeType)) return 0;
    return ChangeFrameRecordKey(item, newKey);
}

}  // namespace

int32 ChangeKeysInPageItem(const UIDRef& item, const unsigned char* newKey, int16 changeType) {
    if (!item.IsValid() || !newKey) return 0;
    if (const int32 result = ChangeOwnKeys(item, newKey, changeType)) return result;
    InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
    if (!hierarchy) return 0;
    for (int32 i = hierarchy->GetChildCount() - 1; i >= 0; --i) {
        if (const int32 result = ChangeKeysInPageItem(UIDRef(item.GetDataBase(), hierarchy->GetChildUID(i)), newKey,
                                                      changeType))
            return result;
    }
    return 0;
}
