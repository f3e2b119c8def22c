// The smart-tags walker.
#include "SmartTagsWalker.h"

#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "ITextStrands.h"
#include "LinkRecordForm.h"
#include "MemoryShims.h"
#include "RunStateHelpers.h"
#include "SystemServices.h"
#include "TagCommands.h"
#include "TextIDs.h"

TGPXSmartTagsCallback::TGPXSmartTagsCallback(int16 show, int32* tags, int32* highest, const PMString& text)
    : productName(GetProductModeName()), tagCount(tags), highestKey(highest) {
    // Set before the first early return, so that GetStatus keeps the drivers from walking with a
    // half-built walker.
    status = 1;
    if (FindDefinitionByName(GetActiveDDFName(), &definition, 0) != 0 || !definition) return;
    linkRecord.auxiliaryKeys = AllocateMemoryHandle(0);
    if (!linkRecord.auxiliaryKeys) return;
    // Set only once nothing can fail any more: the base destructor closes the progress display
    // whenever showProgress is set, and after an early return none was opened.
    showProgress = show;
    progressText = text;
    status = 0;
    if (showProgress) OpenProgress();
}

TGPXSmartTagsCallback::~TGPXSmartTagsCallback() {
    if (linkRecord.auxiliaryKeys) FreeMemoryHandle(linkRecord.auxiliaryKeys);
}

int16 TGPXSmartTagsCallback::OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) {
    if (!story || !tag || tag->GetTable() != productName) return 0;
    // Relies on currentPos and runLength, which ReadRun has just set for this run.
    if (!RunCarriesOwnText(story)) return 0;
    void* block = tag->CopyBlock();
    if (!block) return 0;
    // The parse frees the copy; a blob it cannot read stops the walk through the running status.
    if (const int16 parsed = ParseLinkRecord(block, true, &linkRecord, 0); parsed != 0) {
        // The 0 returned next only declines the tag. ProcessStory tests RunStatus straight after
        // this hook and ends the walk with it.
        gEngineState.RunStatus = parsed;
        return 0;
    }
    return 1;
}

int32 TGPXSmartTagsCallback::ProcessTagRange(ITextModel* story) {
    int32 key = 0;
    // linkRecord still holds what OnTagRun parsed when the run opened; runs joined to it later
    // carry the same tag id and are not parsed again.
    PStrToNum(linkRecord.searchKey, &key);
    if (tagCount) ++*tagCount;
    if (highestKey && key > *highestKey) *highestKey = key;

    int32 moved = 0;
    if (const ErrorCode trimmed =
            TrimTagRangeWhitespace(story, &tagStart, &tagLength, tagAtThreadEnd, openTag.get(), &moved);
        trimmed != kSuccess)
        return trimmed;
    // The walker needs the run's new end here, because characters trimmed off the tail now lie
    // after the tag and have to be read again as untagged text.
    currentPos = tagStart + tagLength;
    return 0;
}
