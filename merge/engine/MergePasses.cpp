// The merge-mode passes, the proof passes and the document utilities; see MergePasses.h.
#include "MergePasses.h"

#include "ActionFrames.h"
#include "AssetCollection.h"
#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "DocumentLayout.h"
#include "DocumentUtilities.h"
#include "DocumentWalk.h"
#include "MasterPageHelpers.h"
#include "EngineState.h"
#include "FrameLinkRecord.h"
#include "FrameCallbacks.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "MainPrefsBlock.h"
#include "MergeLaunch.h"
#include "MergePassCallbacks.h"
#include "MergeRunState.h"
#include "OversetReport.h"
#include "OversetReportCallback.h"
#include "MemoryShims.h"
#include "PageItemLinks.h"
#include "PageItemQueries.h"
#include "PStrings.h"
#include "SmartTagsCallback.h"
#include "PullFrameCallback.h"
#include "PullStoryCallback.h"
#include "RecordDefinition.h"
#include "RunFlags.h"
#include "TextCallbacks.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kFramesProgressKey = "0x1B9B00kTGPXProcessingDocumentFramesMessageStringKey";
constexpr const char* kTextProgressKey = "0x1B9B00kTGPXProcessingDocumentTextMessageStringKey";
// Answered when the document, the name or the result pointer is missing, or the name is empty. A
// search that ran and found nothing does not give this code.
constexpr int32 kFindNamedObjectRefused = 1;
constexpr int16 kNoItemToAsk = 1;
constexpr int32 kNothingToCount = 1;
constexpr int16 kNoStringList = -1;
constexpr int16 kNoExtractionRecord = 1;
// The text pass walks twice when the survey found text-pass parameters: the counter the story
// walker reads is 2 in the first walk and 1 in the second.
constexpr int32 kTwoTextWalks = 2;

// The document must not be null. When it has no database the reference carries a null database and
// kInvalidUID.
UIDRef DocumentRef(IDocument* document) {
    IDataBase* db = document->GetDocDataBase();
    return UIDRef(db, db ? db->GetRootUID() : kInvalidUID);
}

// What a merge-mode pass counts before its walk: the frames, and the text for the text pass.
struct PassCount {
    // Set to 1 only when a counting walk is made. Otherwise it and both totals stay 0 and go to
    // the walkers that way.
    int16 show = 0;
    int32 frames = 0;
    int32 text = 0;
};

// Counting is skipped, with 0 and an untouched `count`, when the caller did not ask for it, when
// progress is off, or while assets are being collected. A non-zero answer comes from the counting
// walk, and both merge passes return it before they build a walker, so the abort flag is not set
// on that path.
[[nodiscard]] int32 CountForMergePass(IDocument* document, const PassWalkOptions& options, int16 countFlag,
                                      PassCount* count) {
    if (!countFlag || !CountsBeforePasses() || IsCollectingAssets()) return 0;
    count->show = 1;
    return CountPassItems(document, options, &count->frames, &count->text);
}

// With count-before-passes on, counts what a walk with `options` visits (the stories' text too when
// `text` is given) so that the walkers can show their progress. The counting walk's answer.
[[nodiscard]] int32 CountForProgress(IDocument* document, const PassWalkOptions& options, PassCount* count,
                                     bool text) {
    if (!CountsBeforePasses()) return 0;
    count->show = 1;
    return CountPassItems(document, options, &count->frames, text ? &count->text : nullptr);
}

// The options shared by the merge frames and text passes, used for both counting and walking so
// that the totals match what is visited. Hidden layers are included only when both conditions
// hold: there are layer rule pages and assets are being collected.
PassWalkOptions MergeModeWalk() {
    PassWalkOptions options = MergePassWalkOptions(MergePassScope());
    options.includeHiddenLayers = GetLayerRulePageCount() > 0 && IsCollectingAssets() ? 1 : 0;
    return options;
}

// A walker that is not ready ends the pass: the abort flag is set and its status answered.
int32 NotReady(int32 walkerStatus, int16* abortFlag) {
    *abortFlag = 1;
    return walkerStatus;
}

}  // namespace

// The page range is read from the engine state at the time of the call, so it must be set before a
// pass starts. Preference values are reduced to 0 or 1. `includeHiddenLayers` keeps its default
// here; MergeModeWalk sets it afterwards.
PassWalkOptions MergePassWalkOptions(int32 scope) {
    PassWalkOptions options;
    options.firstPage = gEngineState.MergeFirstPage;
    options.lastPage = gEngineState.MergeLastPage;
    options.scope = scope;
    options.skipHiddenLayers = MainPrefs.Get(kPrefWalkerOption19698) != 0 ? 1 : 0;
    options.skipPasteboardItems = MainPrefs.Get(kPrefMergeWalkerOption) != 0 ? 1 : 0;
    return options;
}

bool CountsBeforePasses() { return MainPrefs.Get(kPrefShowProgress) != 0; }

// The walk gets null callbacks and no abort flag, so it only counts. It bypasses WalkPass, so a
// failure is just returned and not written to the engine's run status here.
int32 CountPassItems(IDocument* document, const PassWalkOptions& options, int32* frameCount, int32* textCount) {
    return WalkDocumentWithCallbacks(document, nullptr, nullptr, options.firstPage, options.lastPage, options.scope,
                                     options.skipHiddenLayers, options.skipPasteboardItems, frameCount, textCount,
                                     nullptr, options.includeHiddenLayers);
}

// The walk that acts on items, in contrast to CountPassItems: it passes callbacks and no counters.
int32 WalkPass(IDocument* document, const PassWalkOptions& options, IFrameCallback* frames, IStoryCallback* stories,
               int16* abortFlag) {
    const int32 walked =
        WalkDocumentWithCallbacks(document, frames, stories, options.firstPage, options.lastPage, options.scope,
                                  options.skipHiddenLayers, options.skipPasteboardItems, nullptr, nullptr, abortFlag,
                                  options.includeHiddenLayers);
    // The first failure wins. With RunStatus already 5, a walk that answers 7 leaves 5 in place,
    // while the caller still gets 7 back.
    if (walked != 0 && gEngineState.RunStatus == 0) gEngineState.RunStatus = static_cast<int16>(walked);
    return walked;
}

// The number of record sets is tested first, so two or more give document pages even in a proof or
// report mode. With fewer, the processing mode decides.
int32 MergePassScope() {
    int32 recordSets = 0;
    GetRecordSetCount(&recordSets);
    if (recordSets >= 2) return kWalkDocumentPages;
    // As unsigned, a negative mode does not pass for a small one: -1 is compared as 4294967295.
    const auto mode = static_cast<uint32>(MainPrefs.Get(kPrefProcessingMode));
    if (mode >= uint32(kMergeResultProofLinks) && mode <= uint32(kMergeResultPreflightReport)) return kWalkAllPages;
    return kWalkDocumentAndUsedMasters;
}

int32 RunMergeFramesPass(IDocument* document, int16* outcome, unsigned char* outcomeText, int16 countFlag,
                         int16* abortFlag) {
    if (!document) return 0;
    const PassWalkOptions options = MergeModeWalk();
    PassCount count;
    if (const int32 counted = CountForMergePass(document, options, countFlag, &count)) return counted;
    // The walker finds the run's definition and its open data source itself.
    TGPXPullFrameCallback walker(count.show, count.frames, PMString(kFramesProgressKey),
                                 TGPXFrameCallback::kPassOtherFrames, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                 nullptr, 0);
    // Asked before the status test, so the source's outcome is requested even when the walker
    // turns out not to be ready.
    walker.GetSourceInfo(outcome, outcomeText);
    if (walker.GetStatus() != 0) return NotReady(walker.GetStatus(), abortFlag);
    return WalkPass(document, options, &walker, nullptr, abortFlag);
}

// Walks frames and stories together, once or twice. Both walkers are built before the loop and
// serve every round, so whatever they hold carries over from the first walk to the second. Each
// must report status 0 before the document is walked.
int32 RunMergeTextPass(IDocument* document, int16* outcome, unsigned char* outcomeText, int16 countFlag,
                       int16* abortFlag) {
    if (!document) return 0;
    const PassWalkOptions options = MergeModeWalk();
    PassCount count;
    if (const int32 counted = CountForMergePass(document, options, countFlag, &count)) return counted;
    TGPXPullFrameCallback textFrames(count.show, count.frames, PMString(kFramesProgressKey),
                                     TGPXFrameCallback::kPassTextFrames, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     0, nullptr, 0);
    textFrames.GetSourceInfo(outcome, outcomeText);
    if (textFrames.GetStatus() != 0) return NotReady(textFrames.GetStatus(), abortFlag);
    TGPXPullStoryCallback stories(count.show, count.text, PMString(kTextProgressKey), nullptr, nullptr, nullptr,
                                  nullptr, nullptr, 0, nullptr, 0);
    // Receives the same two pointers as the frame walker did, so the story walker's answer is the
    // later one.
    stories.GetSourceInfo(outcome, outcomeText);
    if (stories.GetStatus() != 0) return NotReady(stories.GetStatus(), abortFlag);

    const UIDRef documentRef = DocumentRef(document);
    // 0 still gives one walk, because the loop tests its condition at the end.
    int32 repeats = GetTextFrameParamCount() > 0 ? kTwoTextWalks : 0;
    int32 walked = 0;
    do {
        SetPassRepeatCount(repeats);
        // Cleared before each walk so that the test below sees only a request raised during this
        // round.
        SetRecomposeFlag(0);
        walked = WalkPass(document, options, &textFrames, &stories, abortFlag);
        // Only the lowest bit of the stop flag ends the pass. The current round still finishes its
        // recomposition and, after a walk that answered 0, its action frames; the loop condition
        // then prevents another walk.
        if (stories.GetStopFlag() & 1) *abortFlag = 1;
        if (GetRecomposeFlag() != 0) {
            (void)RecomposeDocument(documentRef, 1);  // always 0
            SetRecomposeFlag(0);
        }
        // Runs after any recomposition and only when the walk succeeded. Its status replaces
        // `walked`, so a failure here prevents the second walk and becomes the pass's answer.
        if (walked == 0) walked = ApplyActionFrames(documentRef);
        // Starting from 2, the counter becomes 1 and a second walk follows, then 0 and the loop
        // ends. Starting from 0 it becomes -1, which also ends it.
        --repeats;
    } while (repeats > 0 && walked == 0 && *abortFlag == 0);
    // The repeat count is shared state, so it is reset however the loop ended. The earlier returns
    // happen before it is first set.
    SetPassRepeatCount(0);
    return walked;
}

// Covers all pages whatever MergePassScope would choose, and counts frames only, since no story
// walker takes part.
int32 RunFrameProofPass(IDocument* document, int16* abortFlag) {
    if (!document) return 0;
    const PassWalkOptions options = MergePassWalkOptions(kWalkAllPages);
    PassCount count;
    if (const int32 counted = CountForProgress(document, options, &count, false)) return counted;
    TGPXProofFrameCallback walker(count.show, count.frames, PMString(kFramesProgressKey),
                                  TGPXFrameCallback::kPassOtherFrames);
    if (walker.GetStatus() != 0) return NotReady(walker.GetStatus(), abortFlag);
    return WalkPass(document, options, &walker, nullptr, abortFlag);
}

// Both walkers must be ready before anything is walked; the first that is not sets the abort flag
// and supplies the answer.
int32 RunTextProofPass(IDocument* document, int16* abortFlag) {
    if (!document) return 0;
    const PassWalkOptions options = MergePassWalkOptions(kWalkAllPages);
    PassCount count;
    if (const int32 counted = CountForProgress(document, options, &count, true)) return counted;
    TGPXProofFrameCallback textFrames(count.show, count.frames, PMString(kFramesProgressKey),
                                      TGPXFrameCallback::kPassTextFrames);
    if (textFrames.GetStatus() != 0) return NotReady(textFrames.GetStatus(), abortFlag);
    TGPXProofStoryCallback stories(count.show, count.text, PMString(kTextProgressKey));
    if (stories.GetStatus() != 0) return NotReady(stories.GetStatus(), abortFlag);
    return WalkPass(document, options, &textFrames, &stories, abortFlag);
}

int32 RunOversetReportPass(IDocument* document, int16* abortFlag) {
    if (!document) return 0;
    // Cleared before counting, so a pass that stops early leaves an empty report and not the
    // previous one. A null document returns before this and keeps the old entries.
    ClearOversetReportEntries();
    const PassWalkOptions options = MergePassWalkOptions(kWalkAllPages);
    PassCount count;
    if (const int32 counted = CountForProgress(document, options, &count, false)) return counted;
    TGPXOversetTxtRptFrameCallback walker(count.show, count.frames, PMString(kFramesProgressKey),
                                          TGPXFrameCallback::kPassTextFrames);
    if (walker.GetStatus() != 0) return NotReady(walker.GetStatus(), abortFlag);
    return WalkPass(document, options, &walker, nullptr, abortFlag);
}

// Does nothing and answers 0 when the preferences select the frames pass order. There is no abort
// flag to set for the caller, so a walker that is not ready only returns its status.
int32 OptimizeDocument(IDocument* document) {
    if (!document || MainPrefs.Get(kPrefPassOrder) == kPassOrderFrames) return 0;
    const PassWalkOptions options = MergePassWalkOptions(kWalkAllPages);
    PassCount count;
    if (const int32 counted = CountForProgress(document, options, &count, true)) return counted;
    TGPXOptimizeTextFrameCallback textFrames(count.show, count.frames, PMString(kFramesProgressKey),
                                             TGPXFrameCallback::kPassTextFrames);
    TGPXOptimizeStoryCallback stories(count.show, count.text, PMString(kTextProgressKey));
    if (textFrames.GetStatus() != 0) return textFrames.GetStatus();
    if (stories.GetStatus() != 0) return stories.GetStatus();
    int16 stop = 0;
    // The recomposition that follows happens even if this walk fails; the walk's own status is
    // still what is returned.
    const int32 walked = WalkPass(document, options, &textFrames, &stories, &stop);
    (void)RecomposeDocument(DocumentRef(document), 1);  // always 0
    return walked;
}

// A return of 0 means the search ran, not that something was found: the caller must check whether
// `item` is still kInvalidUIDRef.
int32 FindNamedObject(IDocument* document, const unsigned char* name, int32 page, UIDRef* item) {
    if (item) *item = kInvalidUIDRef;
    if (!document || !name || name[0] == 0 || !item) return kFindNamedObjectRefused;
    IDataBase* db = document->GetDocDataBase();
    // Starts from default options, so the merge run's page range and the walker preferences do not
    // influence the search. Only the given page is searched, hidden layers and pasteboard items
    // are skipped.
    PassWalkOptions options;
    options.firstPage = options.lastPage = page;
    options.scope = kWalkDocumentAndUsedMasters;
    options.skipHiddenLayers = options.skipPasteboardItems = 1;
    UIDList found(db);
    TGPXNamedObjectCallback walker(0, name, &found, PMString());
    if (walker.GetStatus() != 0) return walker.GetStatus();
    int16 stop = 0;
    const int32 walked = WalkPass(document, options, &walker, nullptr, &stop);
    // Several items may carry the name; the first one collected is the answer.
    if (!found.IsEmpty()) *item = found.GetRef(0);
    return walked;
}

// Both walkers and the tree walk share `found` through its address, so a link in a frame or in
// text ends up in one place. Only an answer of 1 from the tree walk sets the flag; any other
// answer leaves it 0, and the method still returns 0.
int16 PageItemHasLinks(const UIDRef& item, int16* flag) {
    if (flag) *flag = 0;
    if (!item.IsValid() || !flag) return kNoItemToAsk;
    int16 found = 0;
    TGPXCheckForFrameLinksCallback frames(0, 0, PMString(), &found);
    TGPXCheckForTextLinksCallback text(0, 0, PMString(), &found);
    if (frames.GetStatus() != 0) return frames.GetStatus();
    if (text.GetStatus() != 0) return text.GetStatus();
    const int16 answer = PageItemTreeHasLinks(item, &frames, &text, &found);
    *flag = answer == 1 ? 1 : 0;
    return 0;
}

// Visits stories directly, without a page range or scope, and not through WalkPass.
int32 RunSmartTagsPass(IDocument* document) {
    if (!document) return 0;
    TGPXSmartTagsCallback walker(0, nullptr, nullptr, PMString());
    if (walker.GetStatus() != 0) return walker.GetStatus();
    return ForEachStory(document, &walker);
}

// The walker gets `count` itself as its counter, which is why it is zeroed first. A missing
// document or counter is refused before that, leaving `count` as it was.
int32 CountTarrigoFrameLinks(IDocument* document, const unsigned char* extractionName, int32* count) {
    if (!document || !count) return kNothingToCount;
    *count = 0;
    PassWalkOptions options;
    options.scope = kWalkDocumentPages;
    int32 frames = 0;
    if (const int32 counted = CountPassItems(document, options, &frames, nullptr)) return counted;
    TGPXGetTgFrameLinkCountCallback walker(0, count, PMString(kFramesProgressKey), TGPXFrameCallback::kPassAllFrames,
                                           extractionName);
    if (walker.GetStatus() != 0) return walker.GetStatus();
    int16 stop = 0;
    return WalkPass(document, options, &walker, nullptr, &stop);
}

int32 CountTarrigoTextLinks(IDocument* document, const unsigned char* extractionName, int32* count) {
    if (!document || !count) return kNothingToCount;
    *count = 0;
    TGPXGetTgTextLinkCountCallback walker(0, count, PMString(kTextProgressKey), extractionName);
    if (walker.GetStatus() != 0) return walker.GetStatus();
    return ForEachStory(document, &walker);
}

// Every failure answers 0, the same as no matching frame, so the return value cannot tell them
// apart. A failed walk is still noted in the engine's run status by WalkPass.
int32 CountChartTagFrames(IDocument* document, const PMString& chartTag, int32 firstPage, int32 lastPage,
                          int16 clear) {
    if (!document) return 0;
    PassWalkOptions options;
    options.firstPage = firstPage;
    options.lastPage = lastPage;
    options.scope = kWalkAllPages;
    options.skipHiddenLayers = 1;
    UIDList frames(document->GetDocDataBase());
    TGPXTolveChartTagFrameCallback walker(chartTag, clear, 0, &frames, PMString());
    if (walker.GetStatus() != 0) return 0;
    int16 stop = 0;
    if (WalkPass(document, options, &walker, nullptr, &stop) != 0) return 0;
    return frames.Length();
}

void GetControlBoxInfo(const UIDRef& item, int16* isBox, int32* kind) {
    const bool box = GetControlBoxKind(item, kind);
    if (isBox) *isBox = box ? 1 : 0;
}

void GetMasterTableValue(const UIDRef& item, int16* flag) {
    // Asks about links on the master spread, passing only the item's UID and not its database.
    if (flag) *flag = MasterSpreadHasLinks(item.GetUID());
}

// The block is a run of strings, each a length byte followed by that many bytes. `text` is
// assigned only at the end, so a refused call leaves it unchanged.
int16 JoinPascalStringList(const void* block, PMString* text) {
    if (!block || !text) return kNoStringList;
    PMString joined;
    joined.SetTranslatable(false);
    const auto* bytes = static_cast<const unsigned char*>(block);
    const int32 size = GetMemoryBlockSize(block);
    // The second test stops at a string that would run past the block and keeps those before it.
    // For the five bytes 2 'A' 'B' 1 'C', `at` goes 0, 3, 5 and the result is "AB, C". A zero
    // length byte is an empty entry and advances by one.
    for (int32 at = 0; at < size && at + 1 + bytes[at] <= size; at += 1 + bytes[at]) {
        if (at > 0) joined.Append(", ");
        PMString one;
        PStrToPMString(one, bytes + at, 0);
        joined.Append(one);
    }
    *text = joined;
    return 0;
}

// Extends PageItemHasLinks to all the frames collected for the story of `frame`. An item that is
// not a text frame answers 0 with the flag 0.
int16 ThreadedFramesHaveLinks(const UIDRef& frame, int16* flag) {
    if (!flag) return kNoItemToAsk;
    *flag = 0;
    if (!IsTextFrameItem(frame)) return 0;
    UIDRef story;
    GetStoryOfPageItem(&story, frame, kStoryOfFrameText, nullptr);
    std::vector<UIDRef> thread;
    const int32 collected = CollectStoryFrames(story, &thread);
    for (const UIDRef& each : thread) {
        // PageItemHasLinks clears the flag on each call, so the loop has to stop at the first
        // linked frame or the next one would erase the result.
        if (const int16 asked = PageItemHasLinks(each, flag)) return asked;
        if (*flag) return 0;
    }
    // The collecting status counts only when no collected frame has a link; a link found earlier
    // has already answered 0.
    return static_cast<int16>(collected);
}

// Goes from the item's link record to the active definition and then to the extraction record of
// that name. A failure at any step gives the same code and leaves `kind` and `name` untouched.
int16 GetFrameExtractionRecordInfo(const UIDRef& item, int16* kind, unsigned char* name) {
    if (!kind || !name || !item.IsValid()) return kNoExtractionRecord;
    dbLinkRec link{};
    if (ReadFrameLinkRecord(item, &link, 0) != 0 || link.extractionRecord[0] == 0) return kNoExtractionRecord;
    RecordDefinition* definition = nullptr;
    if (FindDefinitionByName(GetActiveDDFName(), &definition, 0) != 0 || !definition) return kNoExtractionRecord;
    ExtractionRecord* record = nullptr;
    if (FindExtractionRecord(definition, link.extractionRecord, &record, 0) != 0 || !record) return kNoExtractionRecord;
    *kind = record->type;
    // The name is written as a length byte and its characters, without a terminating zero. The cap
    // keeps the total within kRecordNameSize bytes, which is the room `name` must offer; a length
    // of 5 writes 6 bytes.
    const int32 length = std::min<int32>(record->name[0], kRecordNameSize - 1);
    name[0] = static_cast<unsigned char>(length);
    std::memcpy(name + 1, record->name + 1, static_cast<size_t>(length));
    return 0;
}
