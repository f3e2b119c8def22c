// The key change of a page item; see PageItemKeys.h.
#include "PageItemKeys.h"

#include "DocumentUtilities.h"
#include "EngineState.h"
#include "FrameCallbacks.h"
#include "FrameLinkRecord.h"
#include "IHierarchy.h"
#include "IPageItemData.h"
#include "ITextFrame.h"
#include "MemoryShims.h"
#include "DocumentLayout.h"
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

// The frame key-change walker on the frame: its link record, rule record and label. The walker
// reports through the running status; a failure it set is the answer (and stays set).
int32 ChangeFrameRecordKey(const UIDRef& item, const unsigned char* newKey) {
    TGPXChangeKeysFrameCallback walker(0, 0, PMString());
    if (walker.GetStatus() != 0) return 1;
    walker.SetNewKey(newKey);
    const int16 before = gEngineState.RunStatus;
    gEngineState.RunStatus = 0;
    UIDRef frame = item;
    int16 stop = 0;
    int32 result = walker.ProcessFrame(&frame, &stop);
    const int16 set = gEngineState.RunStatus;
    gEngineState.RunStatus = set != 0 ? set : before;
    if (result == 0) result = set;
    return result;
}

// Whether a frame's own record takes the key under `changeType`.
bool FrameRecordTakesKey(const UIDRef& item, const IGraphicFrameData* frame, int16 changeType) {
    switch (changeType) {
        case kChangeKeysAll:
        case kChangeKeysEverything: return true;
        case kChangeKeysGraphics: return frame->IsGraphicFrame();
        case kChangeKeysNonTextFrames: return IsNonTextGraphicFrame(item);
        default: return false;
    }
}

// What the item itself holds, before its children.
int32 ChangeOwnKeys(const UIDRef& item, const unsigned char* newKey, int16 changeType) {
    if (changeType < kChangeKeysAll || changeType > kChangeKeysEverything) return 0;
    if (InterfacePtr<IMultiColumnTextFrame> textArea(item, UseDefaultIID()); textArea) {
        // A text frame's story is walked here, by its text-holding child, and not again by the
        // frame: once, with the items anchored in it.
        if (changeType == kChangeKeysNonTextFrames) return 0;
        const UIDRef story(item.GetDataBase(), textArea->GetStoryUID());
        if (const int32 result = ChangeStoryKeys(story, newKey)) return result;
        for (const UIDRef& anchored : GetAnchoredItemsOfStory(story))
            if (const int32 result = ChangeKeysInPageItem(anchored, newKey, changeType)) return result;
        return 0;
    }
    InterfacePtr<IGraphicFrameData> frame(item, UseDefaultIID());
    if (!frame) return 0;
    if (changeType != kChangeKeysNonTextFrames) {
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
