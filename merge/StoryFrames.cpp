// The frame that shows a text index; see StoryFrames.h.
#include "StoryFrames.h"

#include "ITextFrame.h"

// Looks the index up in the story's frame list and pairs the found item's UID with the story's own
// database; each early return comes before the one assignment to `frame`.
void GetFrameContainingTextIndex(ITextModel* story, int32 index, UIDRef& frame) {
    if (!story) return;
    InterfacePtr<ITextFrameList> frames(story, UseDefaultIID());
    if (!frames) return;
    const int32 frameIndex = frames->GetFrameIndexAt(index);
    if (frameIndex < 0) return;
    const UID multiColumn = frames->GetNthFrameUID(frameIndex);
    if (!multiColumn.IsValid()) return;
    frame = UIDRef(::GetDataBase(story), multiColumn);
}
