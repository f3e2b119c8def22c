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

namespace {
namespace local {

bool IsTagBreak(textchar c) { return c == 0x09 || c == 0x0D || c == 0x0A; }

// Moves the tab, return and line-feed characters at the two ends of the tag run [*start, *start +
// *length) out of the tag. `threadEnd` is 1 when the run's last character is its thread's closing
// character: that character is neither counted nor touched. The run is untagged and, when text is
// left between the breaks, tagged again with `tag` (the same names and id). `moved` receives the
// number of characters taken out of the tag. The first failing command's status; the range is
// updated only when everything succeeded.
[[nodiscard]] ErrorCode TrimTagRangeWhitespace(ITextModel* story, int32* start, int32* length, int32 threadEnd,
                                               const ITGPXDataTagTextAttr* tag, int32* moved) {
    *moved = 0;
    const int32 textLength = *length - threadEnd;
    int32 lead = 0;
    while (lead < textLength && IsTagBreak(story->GetChar(*start + lead))) ++lead;
    int32 trail = 0;
    while (trail < textLength - lead && IsTagBreak(story->GetChar(*start + textLength - 1 - trail))) ++trail;
    if (lead == 0 && trail == 0) return kSuccess;

    // Untagging and tagging again are one unit: when the second fails the sequence rolls the
    // first back, so the run never loses its tag to a half-done trim.
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    if (!sequence) return kFailure;
    const int32 newStart = *start + lead;
    const int32 newLength = *length - lead - trail;
    ErrorCode result = ClearTextAttribute(story, *start, textLength, GetTagAttributeClass(nullptr));
    if (result == kSuccess && newLength - threadEnd > 0)
        result = ApplyTagAttributeToRange(story, newStart, newLength - threadEnd, tag);
    if (result != kSuccess) {
        if (ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(result);
        (void)CmdUtils::EndCommandSequence(sequence);  // rolls back; the command's status is the answer
        return result;
    }
    if (const ErrorCode ended = CmdUtils::EndCommandSequence(sequence); ended != kSuccess) return ended;
    *start = newStart;
    *length = newLength;
    *moved = lead + trail;
    return kSuccess;
}

}  // namespace local
}  // namespace

TGPXSmartTagsCallback::TGPXSmartTagsCallback(int16 show, int32* tags, int32* highest, const PMString& text)
    : productName(GetProductModeName()), tagCount(tags), highestKey(highest) {
    status = 1;
    if (FindDefinitionByName(GetActiveDDFName(), &definition, 0) != 0 || !definition) return;
    linkRecord.auxiliaryKeys = AllocateMemoryHandle(0);
    if (!linkRecord.auxiliaryKeys) return;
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
    if (!RunCarriesOwnText(story)) return 0;
    void* block = tag->CopyBlock();
    if (!block) return 0;
    // The parse frees the copy; a blob it cannot read stops the walk through the running status.
    if (const int16 parsed = ParseLinkRecord(block, true, &linkRecord, 0); parsed != 0) {
        gEngineState.RunStatus = parsed;
        return 0;
    }
    return 1;
}

int32 TGPXSmartTagsCallback::ProcessTagRange(ITextModel* story) {
    int32 key = 0;
    PStrToNum(linkRecord.searchKey, &key);
    if (tagCount) ++*tagCount;
    if (highestKey && key > *highestKey) *highestKey = key;

    int32 moved = 0;
    if (const ErrorCode trimmed =
            local::TrimTagRangeWhitespace(story, &tagStart, &tagLength, tagAtThreadEnd, openTag.get(), &moved);
        trimmed != kSuccess)
        return trimmed;
    currentPos = tagStart + tagLength;
    return 0;
}
