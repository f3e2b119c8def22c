#include "TagDisplayOperations.h"

#include "CAlert.h"
#include "CommandSequences.h"
#include "ConvertCallbacks.h"
#include "DocumentUtilities.h"
#include "DocumentWalk.h"
#include "ErrorUtils.h"
#include "FrameCallbacks.h"
#include "IDocument.h"
#include "Messages.h"
#include "TagsDisplayed.h"
#include "TextCallbacks.h"

namespace {

constexpr const char* kDisplaySequenceKey = "0x1B9B00kTGPXDisplaySequenceStringKey";
constexpr const char* kDisplayFailedKey = "0x1B9B00kTGPXErrorDisplaySequenceFailed";
constexpr const char* kConvertToLinksSequenceKey = "0x1B9B00kTGPXConvertTextTagsToVarLinksMenuKey";
constexpr const char* kConvertToTagsSequenceKey = "0x1B9B00kTGPXConvertVarLinksToTextTagsMenuKey";
constexpr const char* kConvertFailedKey = "0x1B9B00kTGPXErrorConvertSequenceFailed";
constexpr const char* kConvertingTagsProgressKey = "0x1B9B00kTGPXConvertingTaggedTextMessageStringKey";
constexpr const char* kConvertingLinksProgressKey = "0x1B9B00kTGPXConvertingVariableLinksMessageStringKey";

// With progress shown (the walkers' first argument).
constexpr int16 kShowProgress = 1;

// Ends an operation's sequence. A step that failed (`failed` not 0) is told with the operation's
// alert and everything the sequence did is rolled back: the global error code, when no command
// set one, makes the host undo the whole sequence and keep no step. The host's result of ending.
int32 EndOperation(ICommandSequence* sequence, int32 failed, const char* alertKey) {
    if (failed != 0) {
        CAlert::ErrorAlert(PMString(alertKey));
        if (ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(kFailure);
    }
    return EndCommandSequenceIfAny(sequence);
}

ICommandSequence* BeginOperation(const char* name, const char* alertKey) {
    ICommandSequence* sequence = BeginNamedCommandSequence(name);
    if (!sequence) CAlert::ErrorAlert(PMString(alertKey));
    return sequence;
}

IDataBase* DataBaseOf(IDocument* document) { return document ? document->GetDocDataBase() : nullptr; }

// The toggle's work inside its sequence: the setting flipped, then every tag run rewritten.
int32 ToggleInSequence(IDataBase* db) {
    const int32 set = SetTagsDisplayed(GetTagsDisplayed() ? 0 : 1);
    if (set != 0) return set;
    // The walker reads the new setting as it is made.
    TGPXToggleStoryCallback walker;
    if (walker.GetStatus() != 0) return walker.GetStatus();
    return ForEachStory(db->GetDocument(), &walker);
}

int32 ConvertTagsInSequence(IDataBase* db) {
    int32 total = 0;
    (void)GetDocumentTextLength(&total);  // always 0
    {
        TGPXConvertStoryCallback walker(kShowProgress, total, PMString(kConvertingTagsProgressKey));
        if (walker.GetStatus() != 0) return walker.GetStatus();
        const int32 walked = ForEachStory(db->GetDocument(), &walker);
        if (walked != 0) return walked;
    }
    return ConvertTagFramesToLinks(db);
}

int32 ConvertLinksInSequence(IDataBase* db) {
    int32 total = 0;
    (void)GetDocumentTextLength(&total);  // always 0
    TGPXConvertLinksToTagsCallback walker(kShowProgress, total, PMString(kConvertingLinksProgressKey));
    if (walker.GetStatus() != 0) return walker.GetStatus();
    return ForEachStory(db->GetDocument(), &walker);
}

}  // namespace

int32 ToggleTagTextDisplay() {
    IDocument* document = GetFrontDocument();
    ICommandSequence* sequence = BeginOperation(kDisplaySequenceKey, kDisplayFailedKey);
    if (!sequence) return 0;
    const int32 failed = DataBaseOf(document) ? ToggleInSequence(DataBaseOf(document)) : 1;
    return EndOperation(sequence, failed, kDisplayFailedKey);
}

int32 ConvertTextTagsToVarLinks(IDocument* document) {
    ICommandSequence* sequence = BeginOperation(kConvertToLinksSequenceKey, kConvertFailedKey);
    if (!sequence) return 0;
    const int32 failed = DataBaseOf(document) ? ConvertTagsInSequence(DataBaseOf(document)) : 1;
    return EndOperation(sequence, failed, kConvertFailedKey);
}

int32 ConvertVarLinksToTextTags(IDocument* document) {
    ICommandSequence* sequence = BeginOperation(kConvertToTagsSequenceKey, kConvertFailedKey);
    if (!sequence) return 0;
    const int32 failed = DataBaseOf(document) ? ConvertLinksInSequence(DataBaseOf(document)) : 1;
    return EndOperation(sequence, failed, kConvertFailedKey);
}

void TraceTags() {
    IDataBase* db = DataBaseOf(GetFrontDocument());
    if (!db) return;
    TGPXTraceStoryCallback walker;
    if (walker.GetStatus() != 0) return;
    // The trace changes nothing; a story it could not read only ends the trace.
    (void)ForEachStory(db->GetDocument(), &walker);
}

int32 ConvertTagFramesToLinks(IDataBase* db) {
    // Every frame that is no tag frame, then the tag frames matched against that list: each gives
    // its link and rule to the standard frame it lies over and is deleted.
    UIDList frames(db);
    TGPXCreateFrameListCallback list(0, &frames, PMString());
    const int32 listed = WalkWholeDocument(db, &list);
    if (listed != 0 || frames.IsEmpty()) return listed;
    TGPXConvertFrameTagsToLinksCallback convert(0, &frames, PMString());
    return WalkWholeDocument(db, &convert);
}
