// The smart-tags walker.
#include "SmartTagsCallback.h"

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

// Neither counter is reset here. ProcessTagRange only adds to one and raises the other, so the
// caller sets both start values.
TGPXSmartTagsCallback::TGPXSmartTagsCallback(int16 show, int32* tags, int32* highest, const PMString& text)
    : TGPXTextCallback(show, 0, text, Options{true, true}), tagCount(tags), highestKey(highest) {}

int32 TGPXSmartTagsCallback::WalkPageItem(IDataBase* db, UID item, IStoryCallback* storyWalker) {
    PageItemWalkOptions options;
    options.returnOnNoItem = false;
    options.returnOnStop = false;
    options.lengthLessOne = true;
    options.passFrame = true;
    options.passStopFlag = true;
    return TGPXTextCallback::WalkPageItem(db, item, storyWalker, nullptr, options);
}

int16 TGPXSmartTagsCallback::OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) {
    return AcceptOwnerExtentAndParse(story, tag);
}

int32 TGPXSmartTagsCallback::ProcessTagRange(ITextModel* story) {
    int32 key = 0;
    PStrToNum(linkRecord.searchKey, &key);
    if (tagCount) ++*tagCount;
    // With 12 stored, a key of 7 changes nothing and a key of 15 replaces it.
    if (highestKey && key > *highestKey) *highestKey = key;

    int32 moved = 0;
    // The trim gets the addresses of tagStart and tagLength, so the end computed below is that of
    // the trimmed run.
    if (const ErrorCode trimmed =
            TrimTagRangeWhitespace(story, &tagStart, &tagLength, tagAtThreadEnd, openTag.get(), &moved);
        trimmed != kSuccess)
        return trimmed;
    // ProcessStory compares currentPos with where it last read and reads again if they differ. A
    // run at 10 of length 8 that loses its last return ends at 17, so the walk meets that return
    // next.
    currentPos = tagStart + tagLength;
    return 0;
}
