// The text merge walker; see PullStoryCallback.h.
#include "PullStoryCallback.h"

#include "CatalogRunner.h"

#include "ActionFrames.h"
#include "AssetCollection.h"
#include "BarcodeLinks.h"
#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "DocumentLayout.h"
#include "DocumentSetup.h"
#include "DocumentUtilities.h"
#include "EngineAccessors.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "IDataBase.h"
#include "LinkDeletion.h"
#include "LinkKeySteps.h"
#include "LinkSteps.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "ModuleClients.h"
#include "PageItemInfo.h"
#include "PageItemQueries.h"
#include "Reports.h"
#include "RequestRecords.h"
#include "RunCounters.h"
#include "RunFlags.h"
#include "RunStateHelpers.h"
#include "StoryText.h"
#include "TagCommands.h"
#include "TextEncoding.h"
#include "TextUtils.h"
#include "TransTables.h"
#include "VariableTables.h"

#include <algorithm>
#include <cstring>

namespace {

// The copy-fit mode that fits a frame before processing it.
constexpr int16 kCopyFitFitMode = 12;

bool IsLineBreak(textchar c) { return c == kTextChar_CR || c == kTextChar_LF; }

// Text in the form the report keeps for the definition's data type: platform bytes for
// single-byte data, UTF-8 otherwise.
std::string ReportBytes(const std::u16string& text, int16 dataType) {
    return dataType == kDataSingleByte ? UTF16ToWindows1252(text) : WideToUTF8(text);
}

}  // namespace

TGPXPullStoryCallback::TGPXPullStoryCallback(int16 show, int32 total, PMString text, int16* pass,
                                             int16* picturePrompt, int16* articlePrompt,
                                             RecordDefinition* givenDefinition, OpenDataSource* givenSource,
                                             int16 givenState, const unsigned char* givenText, int16 givenUTF8)
    : passFlag(pass), picturePromptFlag(picturePrompt), articlePromptFlag(articlePrompt) {
    status = 1;
    WalkerSource source =
        GivenWalkerSource(givenDefinition, givenSource, givenState, givenText, givenUTF8, sourceText);
    const bool opened = OpenWalkerDefinitionAndSource(source);
    // What the open answered is the pass's outcome, also when it gave no source: the merge reports
    // a document whose data could not be opened as not merged.
    sourceState = source.sourceState;
    if (!opened) return;
    definition = source.definition;
    dataSource = source.dataSource;
    sourceIsUTF8 = source.sourceIsUTF8;
    if (!PrepareWalkerLinkState(source, 0, linkRecord, state)) return;
    updateContent = state.updateContent;
    collectingAssets = state.collectingAssets;
    mergeKind = state.mergeKind;

    showProgress = show;
    totalCount = total;
    progressText = text;
    if (showProgress) OpenProgress();
    status = 0;
}

TGPXPullStoryCallback::~TGPXPullStoryCallback() {
    FreeLinkStepData(state);
    if (state.ruleActions) FreeMemoryBlock(state.ruleActions);
}

void TGPXPullStoryCallback::GetSourceInfo(int16* stateWord, unsigned char* text) const {
    if (stateWord) *stateWord = sourceState;
    if (text) std::memcpy(text, sourceText, static_cast<size_t>(sourceText[0]) + 1);
}

int32 TGPXPullStoryCallback::WalkPageItem(IDataBase* db, UID item, IStoryCallback* storyWalker,
                                          IFrameCallback* frameWalker) {
    PageItemWalkOptions options;
    options.lengthLessOne = true;
    options.passFrame = true;
    options.passStopFlag = true;
    options.stopFlagToFrameWalker = true;
    const int16* driverStop = stopFlag;
    stopFlag = &stopWord;
    const int32 result = TGPXTextCallback::WalkPageItem(db, item, storyWalker, frameWalker, options);
    stopFlag = driverStop;
    return result;
}

FirstOnLinkTracker& TGPXPullStoryCallback::TrackerFor(ITextModel* story) {
    IDataBase* db = ::GetUIDRef(story).GetDataBase();
    const UIDRef document(db, db ? db->GetRootUID() : kInvalidUID);
    // During a catalog merge the merge's tracker serves every walker of every sweep.
    FirstOnLinkTracker* published = GetMergeFirstOnLinkTracker();
    if (published && published->GetDocument() == document) return *published;
    if (!tracker || trackerDocument != document) {
        tracker = std::make_unique<FirstOnLinkTracker>(document);
        trackerDocument = document;
    }
    return *tracker;
}

int16 TGPXPullStoryCallback::CanProcess(ITextModel* story, int32*, int32*) {
    const int32 repeats = GetPassRepeatCount();
    if (repeats == 0) return 1;
    int32 found = 0;
    if (const int32 err = EvaluateActionFrames(::GetUIDRef(story), repeats == 2 ? 1 : 0, &found); err != 0) {
        gEngineState.RunStatus = static_cast<int16>(err);
        return 0;
    }
    return (found > 0 && repeats == 2) || (found == 0 && repeats == 1) ? 1 : 0;
}

int16 TGPXPullStoryCallback::OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) {
    // A link that asked the merge to stop ends it after its own run.
    if (stopWord & 1) return 0;
    if (AcceptOwnerExtentAndParse(story, tag) != 1) return 0;
    FreeLinkStepData(state);
    state.fetchedData = state.deleteLink = state.linkLocked = state.associated = false;
    state.fetchStatus = kFetchFound;
    state.extractionRecord = nullptr;
    state.styleRecord = nullptr;
    state.stopFlag = 0;
    if (state.ruleActions) std::memset(state.ruleActions + RuleActionBlock::kCount, 0, sizeof(int16));  // no actions yet
    replacePending = false;
    barcodeStatus = 0;
    isBarcode = 0;
    // Each run starts with the document's text option left alone: only a barcode link's own
    // replacement may switch it off.
    textOption = 0;
    assetStatus = AssetInfo();
    assetIndex = -1;
    price = PriceRun();
    oldText.clear();
    newText.clear();
    return 1;
}

std::u16string TGPXPullStoryCallback::RunText(ITextModel* story) const {
    return TextUtils::GetText(::GetUIDRef(story), tagStart, tagLength - tagAtThreadEnd).GetUTF16String();
}

WideString TGPXPullStoryCallback::DataText() const {
    const std::string bytes = state.data ? std::string(reinterpret_cast<const char*>(state.data),
                                                       static_cast<size_t>(std::max<int32>(state.dataLength, 0)))
                                         : std::string();
    if (sourceIsUTF8 == 1 && !isBarcode) return WideString(UTF8ToWide(bytes));
    return WideString(Windows1252ToUTF16(bytes));
}

void TGPXPullStoryCallback::SyncPriceRun(ITextModel* story) {
    price.story = story;
    price.start = tagStart;
    price.length = tagLength;
    price.atThreadEnd = tagAtThreadEnd;
    price.tag = openTag.get();
    price.style = state.styleRecord;
    price.fetchStatus = state.fetchStatus;
    price.replacePending = replacePending;
    price.oldText = oldText;
    price.newText = newText;
}

int32 TGPXPullStoryCallback::ProcessTagRange(ITextModel* story) {
    int16& running = gEngineState.RunStatus;
    storyTouched |= 1;
    state.item = tagFrame;
    TextLinkRun run;
    run.start = tagStart;
    run.length = tagLength;
    run.atThreadEnd = tagAtThreadEnd;
    run.tag = openTag.get();
    bool process = false;
    running = PrepareTextLinkRun(state, story, run, TrackerFor(story), &process, running);
    tagStart = run.start;
    tagLength = run.length;
    tagAtThreadEnd = run.atThreadEnd;
    if (process) {
        if (running == 0) running = FetchLinkStepData(state, running);
        running = FinishLinkStepData(state, running);
        running = RunLinkRuleStep(state, running);
        running = AnalyseLinkStatus(state, running);
        stopWord |= state.stopFlag;

        if ((state.styleRecord || IsLinkReportActive()) && oldText.empty()) oldText = RunText(story);
        SyncPriceRun(story);
        CapturePriceFormatting(price, running);

        if (running == 0 && state.extractionRecord && state.data) {
            int32 length = state.dataLength;
            void* data = state.data;
            barcodeStatus = ApplyBarcodeKeyword(state.extractionRecord, &data, &length, &textOption, state.fetchStatus,
                                                1, sourceIsUTF8 == 1 ? 1 : 0, &isBarcode, 0);
            state.data = static_cast<uint8*>(data);
            state.dataLength = length;
        }

        running = ReplaceRunText(story, running);

        SyncPriceRun(story);
        int32 change = 0;
        running = FormatPriceText(price, &change, running);
        totalCount += change;
        rangeEnd += change;
        tagLength = price.length;

        // Bar text that could not be made is an error text: shown in a font that can show it. Text
        // the walker did not replace (a locked link) keeps its font.
        if (running == 0 && barcodeStatus != 0 && !replacePending && tagLength - tagAtThreadEnd > 1)
            running = static_cast<int16>(ApplyDefaultFontToTextRange(story, tagStart + 1, tagLength - tagAtThreadEnd - 1));
        running = FormatPriceCharacters(price, running);

        running = ApplyRuleStyleActions(state, story, tagStart, tagLength, running);
        stopWord |= state.stopFlag;

        running = ReportLink(running);
        FreeLinkStepData(state);
        isBarcode = 0;
    }
    currentPos = tagStart + tagLength;
    return 0;
}

void TGPXPullStoryCallback::TakeNewLength(int32 inserted) {
    const int32 change = inserted + tagAtThreadEnd - tagLength;
    totalCount += change;
    rangeEnd += change;
    tagLength = inserted + tagAtThreadEnd;
}

int16 TGPXPullStoryCallback::ReplaceRunByText(ITextModel* story, const WideString& text, int32* inserted) {
    *inserted = 0;
    if (tagLength - tagAtThreadEnd <= 0) {
        // Nothing of the run is its own text: the value goes in before the thread's closing return.
        if (text.GetUTF16String().empty()) return 0;
        if (const ErrorCode err = InsertStoryText(story, tagStart, text.GetUTF8String()); err != kSuccess)
            return static_cast<int16>(err);
        *inserted = static_cast<int32>(text.GetUTF16String().size());
        return 0;
    }
    int32 at = tagStart + 1;
    if (const ErrorCode err = DeleteStoryText(story, &at, tagLength - tagAtThreadEnd - 1); err != kSuccess) {
        *inserted = tagLength - tagAtThreadEnd;
        return static_cast<int16>(err);
    }
    at = tagStart;
    if (const ErrorCode err = ReplaceStoryText(story, &at, 1, text); err != kSuccess) {
        *inserted = 1;  // the run's first character is all that is left of it
        return static_cast<int16>(err);
    }
    *inserted = static_cast<int32>(text.GetUTF16String().size());
    return 0;
}

int16 TGPXPullStoryCallback::ReplaceRunText(ITextModel* story, int16 status) {
    if (status != 0) return status;
    replacePending = true;
    // Only text the walker replaced is the merged value that the price formatting may shape: a
    // locked link, a link that keeps its text and a walk that only fetches leave it pending.
    if (updateContent && state.fetchedData && !state.linkLocked) {
        if (!state.deleteLink) {
            if (const int16 err = PutDataIntoRun(story); err != 0) return err;
        } else if (!collectingAssets) {
            if (const int16 err = DeleteRunText(story); err != 0) return err;
        }
        if (!collectingAssets) replacePending = false;
    }
    if (IsLinkReportActive() || state.styleRecord) newText = RunText(story);
    return 0;
}

int16 TGPXPullStoryCallback::PutDataIntoRun(ITextModel* story) {
    const WideString text = DataText();
    if (!collectingAssets && state.styleRecord) {
        if (const ErrorCode err = ResetPriceFormatting(price, 0); err != kSuccess) return static_cast<int16>(err);
    }
    const ExtractionRecord* extraction = state.extractionRecord;
    const bool plain = !extraction || (extraction->importFilter == 0 && !extraction->isafile);
    int16 inserted = 0;
    int32 insertedLength = 0;
    int16 addedReturn = 0;
    if (!plain && state.fetchStatus == kFetchFound) {
        const int32 runText = tagLength - tagAtThreadEnd;
        int32 at = tagStart;
        if (extraction->isafile) {
            // A line test measures the run with the value it shows: a linked file's name stands in
            // for the file, as plain text. Data with markup is imported there too: its markup is
            // never shown.
            if (mergeKind != kMergeKindLineTest)
                ImportLinkedTextFile(story, text.GetUTF8String(), &inserted, &insertedLength);
        } else if (!collectingAssets &&
                   InsertTaggedTextData(story, &at, runText, text, extraction->importFilter, &inserted,
                                        &insertedLength, &addedReturn) != kSuccess) {
            if (ErrorUtils::PMGetGlobalErrorCode() != 2) return kTaggedDataImportFailed;
            stopWord |= 1;  // the user cancelled the import: the merge stops after this run
            return 0;
        }
    }
    // While assets are collected the document stays as it is.
    if (collectingAssets) return 0;
    // The run takes the length of what went in even when a later edit fails.
    int16 err = 0;
    if (inserted) {
        if (insertedLength != 0 && addedReturn && !extraction->isafile) {
            int32 at = tagStart + insertedLength - 1;
            err = static_cast<int16>(DeleteStoryText(story, &at, 1));
            if (err == 0) --insertedLength;
        }
        if (err == 0 && insertedLength > 0 && openTag)
            err = static_cast<int16>(ApplyTagAttributeToRange(story, tagStart, insertedLength, openTag.get()));
    } else {
        err = ReplaceRunByText(story, text, &insertedLength);
    }
    TakeNewLength(insertedLength);
    return err;
}

void TGPXPullStoryCallback::ImportLinkedTextFile(ITextModel* story, const std::string& name, int16* inserted,
                                                 int32* insertedLength) {
    LinkedTextFileImport options;
    options.checkOnly = collectingAssets;
    if (definition && definition->Get(kDefPictureSearchEnable)) {
        options.search.searchFolder = definition->CString(kDefPictureSearchPath);
        options.search.searchSubfolders = definition->Get(kDefPictureSearchSubDirs) != 0;
    }
    options.linkName = state.extractionRecord ? state.extractionRecord->name : nullptr;
    options.promptSwitch = articlePromptFlag;
    int16 abort = 0;
    options.abortFlag = &abort;
    options.fetch = &assetStatus;
    options.tableIndex = &assetIndex;
    int32 at = tagStart;
    // A file that cannot be found or read leaves the run showing its name.
    (void)ImportTextFileIntoStory(story, &at, tagLength - tagAtThreadEnd, name, options, inserted, insertedLength);
    // The user's Abort at the missing-file question ends the merge after this run.
    if (abort) stopWord |= 1;
}

int16 TGPXPullStoryCallback::DeleteRunText(ITextModel* story) {
    int16 action = kLinkDeletionDelete;
    PageInfo page;
    (void)GetPageInfoOfItem(tagFrame, &page);  // an item on no page names none
    if (ConfirmLinkDeletion(&action, state.extractionRecord, page.pageName) == 0) action = kLinkDeletionDelete;
    if (action == kLinkDeletionKeep) return 0;
    if (action == kLinkDeletionReplace) {
        PMString deleted(kTGPXLinkDeletedStringKey);
        (void)deleted.Translate();  // a key without a translation shows as it stands
        int32 inserted = 0;
        const int16 err = ReplaceRunByText(story, WideString(deleted), &inserted);
        TakeNewLength(inserted);
        return err;
    }
    const int32 runText = tagLength - tagAtThreadEnd;
    // A run that holds its line's break takes the line's end with it: what is left of its line then
    // begins the next line, and is dealt with here (RemoveLineRemnant).
    const bool takesLineEnd = runText > 0 && IsLineBreak(story->GetChar(tagStart + runText - 1));
    int32 runLineStart = -1;
    if (takesLineEnd && state.deleteLineMode != 0 &&
        FindLineBoundsAt(story, tagStart, &runLineStart, nullptr, nullptr, nullptr) != 0)
        runLineStart = -1;
    if (const ErrorCode err = ClearTextAttribute(story, tagStart, runText, GetTagAttributeClass(nullptr));
        err != kSuccess)
        return static_cast<int16>(err);
    int32 at = tagStart;
    if (const ErrorCode err = DeleteStoryText(story, &at, runText); err != kSuccess) return static_cast<int16>(err);
    totalCount -= runText;
    rangeEnd -= runText;
    tagLength = tagAtThreadEnd;
    if (state.deleteLineMode == 0) return 0;
    if (takesLineEnd) return runLineStart >= 0 ? RemoveLineRemnant(story, runLineStart) : 0;
    int32 lineStart = -1;
    if (FindLineBoundsAt(story, tagStart, &lineStart, nullptr, nullptr, nullptr) == 0) {
        if (pendingLines.empty() || pendingLines.back().start != lineStart)
            pendingLines.push_back(PendingLine{lineStart, false});
        pendingLines.back().always = pendingLines.back().always || state.deleteLineMode == 2;
    }
    return 0;
}

int16 TGPXPullStoryCallback::RemoveLineRemnant(ITextModel* story, int32 lineStart) {
    // Deleting the whole line at the story's end would take the line after it too, so the part of
    // the line before the run goes now, as the line would have gone: always, or when it is blank.
    // An earlier run of the same line that asked for its line is answered by this too.
    bool always = state.deleteLineMode == 2;
    if (!pendingLines.empty() && pendingLines.back().start == lineStart) {
        always = always || pendingLines.back().always;
        pendingLines.pop_back();
    }
    const int32 remnant = tagStart - lineStart;
    if (remnant <= 0) return 0;
    bool blank = true;
    for (int32 i = lineStart; blank && !always && i < tagStart; ++i) blank = TextUtils::IsWhiteSpace(story->GetChar(i));
    if (!always && !blank) return 0;
    int32 at = lineStart;
    if (const ErrorCode err = DeleteStoryText(story, &at, remnant); err != kSuccess) return static_cast<int16>(err);
    totalCount -= remnant;
    rangeEnd -= remnant;
    rangeStart = std::min(rangeStart, lineStart);
    tagStart = lineStart;
    return 0;
}

int16 TGPXPullStoryCallback::ReportLink(int16 status) {
    if (status != 0) return status;
    const int16 dataType = definition ? definition->Get(kDefDataType) : int16(kDataSingleByte);
    const unsigned char* extraction = state.extractionRecord ? state.extractionRecord->name : nullptr;
    const int32 recordType = state.extractionRecord ? state.extractionRecord->type : 0;
    if (const int16 err = CollectAsset(extraction, recordType, kCollectedTextAsset,
                                       reinterpret_cast<const char*>(state.data), state.data ? state.dataLength : 0,
                                       dataType, assetIndex, nullptr, 0);
        err != 0)
        return err;
    if (!IsLinkReportActive()) return 0;
    TextLinkReportEntry entry;
    entry.changeCode = state.deleteLink ? kLinkReportDeleted
                                        : (oldText != newText ? kLinkReportChanged : kLinkReportUnchanged);
    entry.oldText = ReportBytes(oldText, dataType);
    entry.newText = ReportBytes(newText, dataType);
    entry.fetchStatus = state.fetchStatus;
    entry.pageName = GetReportedPageName(tagFrame).GetUTF8String();
    entry.update = updateContent;
    entry.locked = state.linkLocked;
    entry.associated = state.associated;
    entry.start = tagStart;
    entry.frame = tagFrame;
    entry.keyCase = definition && definition->Get(kDefUseKeyfieldCase) != 0;
    return AddTextLinkToReport(entry, 0);
}

int32 TGPXPullStoryCallback::OnStoryDone(ITextModel* story) {
    if (passFlag) *passFlag |= storyTouched;
    if (updateContent && !collectingAssets) {
        const bool smartTags = MainPrefs.Get(kPrefTaggingOption) != 0;
        for (auto entry = pendingLines.rbegin(); entry != pendingLines.rend(); ++entry) {
            int32 lineStart = 0, lineLength = 0, threadStart = 0, threadSpan = 0;
            if (FindLineBoundsAt(story, entry->start, &lineStart, &lineLength, &threadStart, &threadSpan) != 0)
                continue;
            const bool lastOfThread = threadSpan == lineStart + lineLength - threadStart + 1;
            const bool endsInBreak = lineLength > 0 && IsLineBreak(story->GetChar(lineStart + lineLength - 1));
            bool deleted = false;
            if (lineLength != 0) {
                bool blank = true;
                for (int32 i = 0; blank && !entry->always && i < lineLength; ++i)
                    blank = TextUtils::IsWhiteSpace(story->GetChar(lineStart + i));
                if (entry->always || blank) {
                    int32 at = lineStart;
                    if (const ErrorCode err = DeleteStoryText(story, &at, lineLength); err != kSuccess)
                        return static_cast<int32>(err);
                    totalCount -= lineLength;
                    rangeEnd -= lineLength;
                    rangeStart = std::min(rangeStart, rangeEnd);
                    deleted = true;
                }
            }
            // The last line of a thread gone, the break before it would leave an empty last
            // paragraph.
            if (smartTags && (deleted || lineLength == 0) && lastOfThread && !endsInBreak &&
                lineStart - threadStart >= 2 && IsLineBreak(story->GetChar(lineStart - 1)) &&
                !IsLineBreak(story->GetChar(lineStart - 2))) {
                int32 at = lineStart - 1;
                if (const ErrorCode err = DeleteStoryText(story, &at, 1); err != kSuccess) return static_cast<int32>(err);
                --totalCount;
                --rangeEnd;
                rangeStart = std::min(rangeStart, rangeEnd);
            }
        }
        pendingLines.clear();
    }
    const int16 touched = passFlag ? *passFlag : storyTouched;
    storyTouched = 0;
    if (touched != 1) return 0;

    const UIDRef storyRef = ::GetUIDRef(story);
    if (const int32 err = EvaluateVariableTables(storyRef); err != 0) return err;
    UIDRef textFrame;
    GetTextFrameOfItem(tagFrame, &textFrame);
    if (textFrame.IsValid() && TextFrameNeedsRecompose(tagFrame)) SetRecomposeFlag(static_cast<uint8>(GetRecomposeFlag() | 1));
    if (textFrame.IsValid() && MainPrefs.Get(kPrefCopyFitModulePresent) && MainPrefs.Get(kPrefCopyFitOn)) {
        int16 fitted = 0;
        if (MainPrefs.Get(kPrefCopyFitMethod) == kCopyFitFitMode) {
            if (CopyFitIsFitFrame(textFrame)) {
                fitted = CopyFitFitTextFrame(textFrame);
                if (fitted == 0) fitted = CopyFitProcessFrame(textFrame);
            }
        } else {
            fitted = CopyFitProcessFrame(textFrame);
        }
        if (fitted != 0) return fitted;
    }
    int16 overset = 0;
    // Text on a path has no text frame: the frame that carries it answers for it.
    const UIDRef shownBy = textFrame.IsValid() ? textFrame : tagFrame;
    if (CheckStoryOverset(storyRef, 1, &overset, shownBy) == 0 && overset) {
        if (mergeKind == kMergeKindMerge) {
            // A frame on the pasteboard counts for the first page.
            const int32 page = std::max(PageIndexOfItem(tagFrame), 0);
            if (const int16 err = RecordPageOverset(page, tagFrame, state.recordNumber, 0); err != 0) return err;
        } else {
            RecordOverset(tagFrame, state.recordNumber);
        }
    }
    return KeepEvaluatedActionFrames();
}
