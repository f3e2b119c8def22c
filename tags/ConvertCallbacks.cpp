// The conversion walkers; see ConvertCallbacks.h.
#include "ConvertCallbacks.h"

#include "DataTagManager.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "PlainTextTags.h"
#include "Progress.h"
#include "RunStateHelpers.h"
#include "TagCommands.h"
#include "TextEncoding.h"

// ---- Links to plain-text tags ------------------------------------------------------------------

TGPXConvertLinksToTagsCallback::TGPXConvertLinksToTagsCallback(int16 show, int32 total, PMString text)
    : TGPXTextCallback(show, total, text, Options{}) {}

int32 TGPXConvertLinksToTagsCallback::WalkPageItem(IDataBase* db, UID item) {
    return WalkPageItem(db, item, this, nullptr, kWalkOptions);
}

int16 TGPXConvertLinksToTagsCallback::OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) {
    return AcceptOwnerExtentAndParse(story, tag);
}

int32 TGPXConvertLinksToTagsCallback::ProcessTagRange(ITextModel* story) {
    // A failed command leaves the global error code set, and the host refuses a new sequence then.
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    if (!sequence) return kCommandSequenceFailed;
    const int32 textLength = tagLength - tagAtThreadEnd;
    int32 opening = 0, ending = 0;
    ErrorCode result = WritePlainTextTag(story, tagStart, textLength, linkRecord, &opening, &ending);
    // Inserted text takes the formatting of the character before it: the end marker took this tag
    // and the opening tag may have taken a neighbour's. The tag comes off the whole written span,
    // and off the thread's closing character when the run held it, so no piece of it stays.
    if (result == kSuccess)
        result = ClearTextAttribute(story, tagStart, opening + textLength + ending + tagAtThreadEnd,
                                    GetTagAttributeClass(nullptr));
    if (result != kSuccess) {
        if (ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(result);
        (void)CmdUtils::EndCommandSequence(sequence);  // rolls back; the failing step's status is the answer
        return result;
    }
    if (const ErrorCode ended = CmdUtils::EndCommandSequence(sequence); ended != kSuccess) return ended;
    rangeEnd += opening + ending;
    currentPos = tagStart + tagLength + opening + ending;
    return 0;
}

// ---- Plain-text tags to links ------------------------------------------------------------------

TGPXConvertStoryCallback::TGPXConvertStoryCallback(int16 show, int32 total, PMString text)
    : TGPXTextCallback(show, total, text, Options{false}) {}

int32 TGPXConvertStoryCallback::WalkPageItem(IDataBase* db, UID item) {
    return WalkPageItem(db, item, this, nullptr, kWalkOptions);
}

int32 TGPXConvertStoryCallback::ProcessStory(ITextModel* story, int32* start, int32* length, const UIDRef&,
                                             const int16*) {
    if (!story || !start || !length) return 1;
    const int32 before = story->TotalLength();
    // The range's own end: a walked range that does not begin at 0 is scanned as given.
    const ErrorCode converted = ConvertPlainTextTags(story, *start, *start + *length);
    // The tag characters deleted shorten the range by as much as the story.
    const int32 walked = *length;
    *length += story->TotalLength() - before;

    doneCount += walked;
    if (showProgress) {
        percent = totalCount == 0 ? 100 : static_cast<int32>(static_cast<int64>(doneCount) * 100 / totalCount);
        unsigned char text[256];  // translated once when the display was opened
        PMStringGetPString(progressText, text, sizeof text, kPStrSystemEncoding);
        const int16 bar = percent > 100 ? int16(100) : static_cast<int16>(percent < 0 ? 0 : percent);
        (void)UpdateProgressDialog(text, bar, 1, 0, 0, 0);  // given 0 it answers 0
        lastPercent = percent;
    }
    // A tag whose conversion failed was told and rolled back, and the conversion stopped there,
    // answering 0; the failure it leaves for the surrounding sequence stops the walk too, so that
    // the rest of the document is not tried tag by tag, each with its alert.
    const ErrorCode pending = ErrorUtils::PMGetGlobalErrorCode();
    return converted == kSuccess && pending != kSuccess ? pending : converted;
}
