// The story walker base; see StoryCallback.h.
#include "StoryCallback.h"

#include "DocumentLayout.h"
#include "EngineState.h"
#include "ITextStrands.h"
#include "Progress.h"
#include "RunStateHelpers.h"
#include "TagsDisplayed.h"
#include "TextEncoding.h"

#include <algorithm>

namespace {

// End (start + span) of the story thread that holds `index`; -1 outside the text.
int32 ThreadEndAt(const ITextModel* story, int32 index) {
    int32 start = 0, span = 0;
    if (story->GetThreadAt(index, &start, &span) < 0) return -1;
    return start + span;
}

}  // namespace

TGPXStoryCallback::TGPXStoryCallback() : tagsDisplayed(GetTagsDisplayed()) {}

TGPXStoryCallback::~TGPXStoryCallback() {
    openTag.reset();
    if (showProgress) (void)UpdateProgressDialog(nullptr, -1, 1, 0, 0, 0);  // given 0 it answers 0
}

void TGPXStoryCallback::OpenProgress() {
    // Drivers hand a string key; the display shows its translation, from the opening step on.
    (void)progressText.Translate();  // a text without translation is shown as it stands
    unsigned char text[256];
    PMStringGetPString(progressText, text, sizeof text, kPStrSystemEncoding);
    (void)UpdateProgressDialog(text, 0, 1, 0, 0, 0);  // given 0 it answers 0
    percent = lastPercent = 0;
}

int16 TGPXStoryCallback::CanProcess(ITextModel*, int32*, int32*) { return 1; }
int32 TGPXStoryCallback::OnStoryDone(ITextModel*) { return 0; }
int16 TGPXStoryCallback::OnTagRun(ITextModel*, ITGPXDataTagTextAttr*) { return 0; }
int32 TGPXStoryCallback::ProcessTagRange(ITextModel*) { return 0; }

InterfacePtr<ITGPXDataTagTextAttr> TGPXStoryCallback::ReadRun(ITextModel* story, const IAttributeStrand* strand,
                                                              ClassID tagClass) {
    int32 runStart = 0, length = 0;
    const AttributeBossList* overrides = strand->GetLocalOverrides(currentPos, &runStart, &length);
    // A range may begin inside a run: only the rest of it from currentPos is this step's.
    runLength = length > 0 ? runStart + length - currentPos : 0;
    if (runLength < 0) runLength = 0;
    const int32 threadEnd = ThreadEndAt(story, currentPos);
    if (threadEnd >= 0 && currentPos + runLength > threadEnd) runLength = threadEnd - currentPos;
    if (!overrides) return InterfacePtr<ITGPXDataTagTextAttr>();
    return InterfacePtr<ITGPXDataTagTextAttr>(
        static_cast<ITGPXDataTagTextAttr*>(overrides->QueryByClassID(tagClass, IID_ITGPXDATATAGTEXTATTR)));
}

int32 TGPXStoryCallback::CloseTagRun(ITextModel* story) {
    closePending = 0;
    tagAtThreadEnd = tagStart + tagLength == ThreadEndAt(story, tagStart) ? 1 : 0;
    GetFrameContainingTextIndex(::GetUIDRef(story), tagStart, &tagFrame);
    const int32 result = ProcessTagRange(story);
    openTag.reset();
    return result;
}

void TGPXStoryCallback::UpdateProgress(int64 walked) {
    if (!showProgress) return;
    // In 64 bits: a document of some 21 million characters would overflow `walked` x 100.
    percent = totalCount == 0 ? 100 : static_cast<int32>(walked * 100 / totalCount);
    if (percent - lastPercent < 10) return;
    unsigned char text[256];
    PMStringGetPString(progressText, text, sizeof text, kPStrSystemEncoding);
    const int16 shown = percent > 100 ? int16(100) : static_cast<int16>(percent < 0 ? 0 : percent);
    (void)UpdateProgressDialog(text, shown, 1, 0, 0, 0);  // given 0 it answers 0
    lastPercent = percent;
}

int32 TGPXStoryCallback::ProcessStory(ITextModel* story, int32* start, int32* length, const UIDRef& frame,
                                      const int16* stop) {
    if (!story || !start || !length) return 1;
    if (!CanProcess(story, start, length)) return 0;
    InterfacePtr<IAttributeStrand> strand(
        static_cast<IAttributeStrand*>(story->QueryStrand(kCharAttrStrandBoss, IID_IATTRIBUTESTRAND)));
    if (!strand) return 1;
    const ClassID tagClass = GetTagAttributeClass(nullptr);

    stopFlag = stop;
    rangeStart = currentPos = *start;
    rangeEnd = *start + *length;
    runLength = 0;
    openTag.reset();
    tagStart = tagLength = 0;
    closePending = 0;
    tagFrame = frame;

    // A tag run a hook closed without moving past its start (its text gone, or a hook that changed
    // nothing) is not opened again at that place: the walk cannot meet the same run forever.
    int32 closedStart = -1;
    int32 closedId = 0;
    while (currentPos < rangeEnd) {
        if (stopFlag && *stopFlag) break;
        const int32 readAt = currentPos;
        InterfacePtr<ITGPXDataTagTextAttr> tag = ReadRun(story, strand.get(), tagClass);
        if (openTag) {
            closePending = !tag || tagStart + tagLength == ThreadEndAt(story, tagStart) ||
                           tag->GetID() != openTag->GetID();
            if (!closePending) {
                tagLength += runLength;
            } else {
                const int32 startBefore = tagStart;
                const int32 idBefore = openTag->GetID();
                const int32 result = CloseTagRun(story);
                if (result != 0) return result;
                // A hook that changed the text left currentPos at the tag run's new end: what was
                // read at readAt may no longer lie there (a break trimmed out of the run now
                // stands before it). The walk goes on from currentPos as the text now stands.
                if (currentPos != readAt) {
                    if (currentPos <= startBefore) {
                        closedStart = startBefore;
                        closedId = idBefore;
                    }
                    continue;
                }
            }
        }
        if (tag && !openTag && (currentPos > closedStart || tag->GetID() != closedId)) {
            if (OnTagRun(story, tag.get()) == 1) {
                openTag = tag;
                tagStart = currentPos;
                tagLength = runLength;
            }
            // A hook may have set the running status (a link record it could not read ...).
            if (gEngineState.RunStatus != 0) {
                openTag.reset();
                return gEngineState.RunStatus;
            }
        }
        currentPos += runLength > 0 ? runLength : 1;
        // A run may reach past the range; only the range's own characters count as walked.
        UpdateProgress(static_cast<int64>(doneCount) + (std::min(currentPos, rangeEnd) - rangeStart));
    }
    // The range is done or the driver asked to stop: the open tag run is still processed, and
    // the walk ends with OnStoryDone whatever it answers.
    if (openTag) (void)CloseTagRun(story);

    doneCount += rangeEnd - rangeStart;
    const int32 result = OnStoryDone(story);
    *start = rangeStart;
    *length = rangeEnd - rangeStart;
    UpdateProgress(doneCount);
    return result;
}

bool TGPXStoryCallback::RunCarriesOwnText(ITextModel* story) const {
    if (!story) return false;
    int32 threadStart = 0, threadSpan = 0;
    if (story->GetThreadAt(currentPos, &threadStart, &threadSpan) >= 0 &&
        currentPos + runLength == threadStart + threadSpan && runLength <= 1)
        return false;
    InterfacePtr<IOwnedItemStrand> owned(
        static_cast<IOwnedItemStrand*>(story->QueryStrand(kOwnedItemStrandBoss, IID_IOWNEDITEMSTRAND)));
    return !(owned && !owned->GetOwnedItems(currentPos, runLength).empty());
}
