// The optimize and variable-link report walkers; see MergePassCallbacks.h.
#include "MergePassCallbacks.h"

#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "EngineState.h"
#include "ModuleClients.h"
#include "PageItemInfo.h"
#include "RecordDefinition.h"
#include "Reports.h"
#include "RunStateHelpers.h"
#include "StoryText.h"
#include "TagCommands.h"
#include "TextUtils.h"

#include <cstring>

// ---- Optimize ----------------------------------------------------------------------------------

TGPXOptimizeStoryCallback::TGPXOptimizeStoryCallback(int16 show, int32 total, PMString text)
    : TGPXTextCallback(show, total, text, Options{true, true}) {}

// Ownership is checked before the frame lookup, so foreign tags cost no lookup. A 0 from here
// passes the run over before its link record is parsed.
int16 TGPXOptimizeStoryCallback::OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) {
    if (!story || !AcceptOwner(tag)) return 0;
    const UIDRef firstFrame = TextUtils::GetFirstFrameOfStory(::GetUIDRef(story));
    // Only the story's first frame is tested and it decides for the whole story. A story without a
    // valid first frame is still optimized.
    if (firstFrame.IsValid() && Is2DBarcodeFrame(firstFrame, 0, nullptr)) return 0;
    return AcceptOwnerExtentAndParse(story, tag);
}

int32 TGPXOptimizeStoryCallback::ProcessTagRange(ITextModel* story) {
    if (gEngineState.RunStatus != 0) return 0;
    // A failed lookup is no error of the walk: the link is merely left as it is.
    ExtractionRecord* extraction = nullptr;
    const bool found = FindExtractionRecord(definition, linkRecord.extractionRecord, &extraction, 0) == 0 &&
                       extraction != nullptr;
    // Both locks count, the link's own and the record's, and either one keeps the text whole.
    if (found && linkRecord.locked == 0 && extraction->locked == 0 && extraction->nodata != 1) {
        // All but the first character go; the thread's closing character stays outside the cut.
        const int32 cut = tagLength - tagAtThreadEnd - 1;
        ErrorCode result = kSuccess;
        if (cut >= 1) {
            // Starting one past the run's start leaves the tag attribute on the first character,
            // so the shortened text is still a link. The deletion runs only if the clearing
            // succeeded, and gets its position through a local copy, so `tagStart` stays intact.
            result = ClearTextAttribute(story, tagStart + 1, cut, GetTagAttributeClass(nullptr));
            int32 from = tagStart + 1;
            if (result == kSuccess) result = DeleteStoryText(story, &from, cut);
        }
        // A run of 12 characters that ends its thread has a cut of 10: `moved` is -10 and the new
        // length 2, the first character and the closing one. The total and the range end shrink by
        // the same amount, or the walk would run past the shortened text.
        if (result == kSuccess) {
            const int32 moved = tagAtThreadEnd - tagLength + 1;
            totalCount += moved;
            rangeEnd += moved;
            tagLength = tagAtThreadEnd + 1;
        }
    }
    // Uses the length as updated above, so the next search starts behind what is left of the run.
    currentPos = tagStart + tagLength;
    return 0;
}

// ---- Variable-link report ----------------------------------------------------------------------

TGPXVarLnkRptTextCallback::TGPXVarLnkRptTextCallback(int16 show, int32 total, PMString text)
    : TGPXTextCallback(show, total, text, Options{true, true}) {}

int16 TGPXVarLnkRptTextCallback::OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) {
    return AcceptOwnerExtentAndParse(story, tag);
}

// Once the running status is not 0 no further entries are added, but the walk still steps over
// each run and reports 0; a failure is visible only in the running status.
int32 TGPXVarLnkRptTextCallback::ProcessTagRange(ITextModel*) {
    if (gEngineState.RunStatus == 0) {
        PageInfo page;
        (void)GetPageInfoOfItem(tagFrame, &page);  // an item on no page gives index -1 and no name
        VariableLinkPlace place;
        place.item = tagFrame;
        place.pageIndex = page.pageIndex;
        std::memcpy(place.pageName, page.pageName, sizeof place.pageName);
        // The entry's status becomes the running status, which is what holds back later entries
        // after a failure.
        gEngineState.RunStatus =
            AddVariableLinkReportEntry(definition, linkRecord, place, tagStart, tagLength, nullptr, gEngineState.RunStatus);
    }
    currentPos = tagStart + tagLength;
    return 0;
}
