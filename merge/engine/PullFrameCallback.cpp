// The frame merge walker; see PullFrameCallback.h.
#include "PullFrameCallback.h"

#include "BuildTables.h"

#include "CatalogRunner.h"

#include "AssetHelpers.h"
#include "BarcodeLinks.h"
#include "DataSourceInfo.h"
#include "DocumentLayout.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "IDataBase.h"
#include "IPageItemData.h"
#include "ITextAttributes.h"
#include "ITextModel.h"
#include "LayoutUtils.h"
#include "LinkDeletion.h"
#include "LinkKeySteps.h"
#include "LinkRecordForm.h"
#include "LinkSteps.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "ModuleClients.h"
#include "PageItemCommands.h"
#include "PageItemInfo.h"
#include "PageItemQueries.h"
#include "PriceFormatting.h"
#include "PullStoryCallback.h"
#include "Reports.h"
#include "RequestRecords.h"
#include "RuleEvaluation.h"
#include "RunCounters.h"
#include "RunFlags.h"
#include "RunStateHelpers.h"
#include "StoryText.h"
#include "TagCommands.h"
#include "TextEncoding.h"
#include "TextUtils.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The text that replaces a link deleted by the user's answer.
constexpr const char* kLinkDeletedKey = "0x1B9B00kTGPXLinkDeletedStringKey";

// A C text of at most `size` bytes that reads as a whole number: blanks around, an optional
// sign, at least one digit, within an int32.
bool ReadNumber(const char* text, size_t size, int32* number) {
    const size_t length = strnlen(text, size);
    size_t i = 0;
    while (i < length && text[i] == ' ') ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64 value = 0;
    size_t digits = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX) return false;
    }
    while (i < length && text[i] == ' ') ++i;
    if (digits == 0 || i != length) return false;
    *number = static_cast<int32>(negative ? -value : value);
    return true;
}

// The key-carrying runs of a 2D-barcode frame: the module takes its data through a flag that says
// whether the run makes the document (catalog processing, a line test, and the merge-mode jobs that
// build, fill, preview or test it).
uint8 TwoDBarcodeRunFlag(int16 mergeKind) {
    if (mergeKind == kMergeKindCatalog || mergeKind == kMergeKindLineTest) return 1;
    return mergeKind == kMergeKindMerge && IsPlacingMergeJob() ? 1 : 0;
}

// What the frame asset placement gives a frame (its result code): missing, and damaged (the file
// could not be placed); the run records both for the frame.

PMString Translated(const char* key) {
    PMString text(key);
    (void)text.Translate();  // a key without a translation shows as it stands
    return text;
}

// The kerning the character at `index` is set with (0 without one of its own).
double KerningAt(const UIDRef& story, int32 index) {
    AttributeBossList overrides;
    PMReal kern = 0;
    if (TextAttrUtils::GetRunAt(story, index, nullptr, nullptr, &overrides) >= 0 &&
        TextAttrUtils::GetReal(overrides, kTextAttrKerningBoss, &kern))
        return kern;
    return 0.0;
}

}  // namespace

bool FindRulePdfPage(const unsigned char* actions, int32* page) {
    if (!actions) return false;
    const int32 entries = RuleActionBlock::EntryCount(actions);
    bool found = false;
    for (int32 i = 0; i < entries; ++i) {
        if (RuleActionBlock::EntryCode(actions, i) != RuleActionBlock::kActionPdfPage) continue;
        const std::string argument = RuleActionBlock::EntryArgument(actions, i);
        int32 number = 0;
        if (!ReadNumber(argument.data(), argument.size(), &number)) continue;
        *page = number;
        found = true;
    }
    return found;
}

TGPXPullFrameCallback::TGPXPullFrameCallback(int16 show, int32 total, PMString text, int32 filter, int16* pass,
                                             int16* picturePrompt, int16* articlePrompt,
                                             RecordDefinition* givenDefinition, OpenDataSource* givenSource,
                                             int16 givenState, const unsigned char* givenText, int16 givenUTF8)
    : passFlag(pass) {
    status = 1;
    asset.picturePromptFlag = picturePrompt;
    asset.articlePromptFlag = articlePrompt;
    asset.totalCount = &totalCount;
    passOption = filter;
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
    if (!PrepareWalkerLinkState(source, 1, linkRecord, state)) return;
    updateContent = state.updateContent;
    collectingAssets = state.collectingAssets;
    mergeKind = state.mergeKind;
    frameRuleActions = static_cast<unsigned char*>(AllocateMemoryBlock(static_cast<int32>(RuleActionBlock::kSize)));
    if (!frameRuleActions) return;
    std::memset(frameRuleActions, 0, RuleActionBlock::kSize);

    StartProgress(show, total, text);
    status = 0;
}

TGPXPullFrameCallback::~TGPXPullFrameCallback() {
    FreeLinkStepData(state);
    if (linkRecord.auxiliaryKeys) FreeMemoryHandle(linkRecord.auxiliaryKeys);
    if (frameRuleActions) FreeMemoryBlock(frameRuleActions);
    if (state.ruleActions) FreeMemoryBlock(state.ruleActions);
}

void TGPXPullFrameCallback::GetSourceInfo(int16* stateWord, unsigned char* text) const {
    if (stateWord) *stateWord = sourceState;
    if (text) std::memcpy(text, sourceText, static_cast<size_t>(sourceText[0]) + 1);
}

void TGPXPullFrameCallback::Stop() {
    if (stopFlag) *stopFlag |= 1;
}

bool TGPXPullFrameCallback::ItemExists() const {
    IDataBase* db = item.GetDataBase();
    return db && item.IsValid() && db->IsValidUID(item.GetUID());
}

FirstOnLinkTracker& TGPXPullFrameCallback::TrackerFor(const UIDRef& frame) {
    IDataBase* db = frame.GetDataBase();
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

int16 TGPXPullFrameCallback::CanProcessFrame(UIDRef* frame, int16* stop) {
    asset.rulePdfPage = -1;
    if (passFlag) *passFlag = 0;
    const bool textFrame = frame && TextUtils::GetStoryOfFrame(*frame).IsValid();
    const bool passes = textFrame ? passOption == kPassTextFrames || passOption == kPassAllFrames
                                  : passOption == kPassOtherFrames || passOption == kPassAllFrames;
    if (!passes) return 0;
    if (!updateContent || MainPrefs.Get(kPrefRulesOn) == 0) return 1;

    std::memset(frameRuleActions, 0, sizeof(int16));  // no actions yet
    if (EvaluateFrameRule(*frame, mergeKind, dataSource, frameRuleActions, collectingAssets ? 1 : 0) < 0 && stop)
        *stop |= 1;
    IDataBase* db = frame->GetDataBase();
    if (!db || !db->IsValidUID(frame->GetUID())) return 0;  // the rule deleted the frame
    if (collectingAssets) (void)FindRulePdfPage(frameRuleActions, &asset.rulePdfPage);  // none: the frame's own page
    return 1;
}

int16 TGPXPullFrameCallback::OnFrameData(void* block) {
    if (!block) return 0;
    if (IsContentChangedFrame(item)) return 0;
    int16& running = gEngineState.RunStatus;
    running = ParseLinkRecord(block, false, &linkRecord, running);
    FreeLinkStepData(state);
    state.fetchedData = state.deleteLink = state.linkLocked = state.associated = false;
    state.fetchStatus = kFetchFound;
    state.extractionRecord = nullptr;
    state.styleRecord = nullptr;
    state.stopFlag = 0;
    if (state.ruleActions) std::memset(state.ruleActions + RuleActionBlock::kCount, 0, sizeof(int16));  // no actions yet
    // The asset's state starts afresh; the key stays until the fetch sets it.
    ResetFrameAsset(asset);
    barcodeStatus = 0;
    isBarcode = 0;
    // Each frame starts with the document's text option left alone: only a barcode link's own
    // replacement may switch it off.
    textOption = 0;
    return 1;
}

void TGPXPullFrameCallback::TakeKeyText() {
    if (mergeKind == kMergeKindLineTest) {
        asset.keyText[0] = 1;
        asset.keyText[1] = '1';
    } else if (mergeKind == kMergeKindCatalog || mergeKind == kMergeKindMerge) {
        std::memcpy(asset.keyText, linkRecord.searchKey,
                    std::min<size_t>(sizeof asset.keyText, sizeof linkRecord.searchKey));
    }
}

int16 TGPXPullFrameCallback::FetchConvertedData(int16 running) {
    if (running != 0 || !state.extractionRecord || state.extractionRecord->type != kExtractionTypeConverted)
        return running;
    void* data = state.data;
    int32 length = state.dataLength;
    int32 record = state.recordNumber;
    if (FetchAqmpDataParts(&item, &record, &data, &length) != 0) {
        // The module's answer is no data for the link: the record's own field is not the value.
        FreeLinkStepData(state);
        state.fetchStatus = kFetchNoData;
        return running;
    }
    state.data = static_cast<uint8*>(data);
    state.dataLength = length;
    state.fetchStatus = kFetchFound;
    return running;
}

WideString TGPXPullFrameCallback::DataText() const {
    const std::string bytes = state.data ? std::string(reinterpret_cast<const char*>(state.data),
                                                       static_cast<size_t>(std::max<int32>(state.dataLength, 0)))
                                         : std::string();
    if (sourceIsUTF8 == 1 && !isBarcode) return WideString(UTF8ToWide(bytes));
    return WideString(Windows1252ToUTF16(bytes));
}

int32 TGPXPullFrameCallback::ProcessFrameData() {
    int16& running = gEngineState.RunStatus;
    processed |= 1;
    state.item = item;
    pageIndex = PageIndexOfItem(item);
    bool process = false;
    running = PrepareFrameLinkRun(state, TrackerFor(item), &process, running);
    if (!process) return 0;
    const bool takesText = FrameTakesText(item, state.extractionRecord);

    TakeKeyText();
    if (running == 0) running = FetchLinkStepData(state, running);
    running = FetchConvertedData(running);
    running = FinishLinkStepData(state, running);
    running = RunLinkRuleStep(state, running);
    running = AnalyseLinkStatus(state, running);
    if (state.stopFlag & 1) Stop();

    if (running == 0 && state.extractionRecord && state.data) {
        int32 length = state.dataLength;
        void* data = state.data;
        barcodeStatus = ApplyBarcodeKeyword(state.extractionRecord, &data, &length, &textOption, state.fetchStatus, 1,
                                            sourceIsUTF8 == 1 ? 1 : 0, &isBarcode, 0);
        state.data = static_cast<uint8*>(data);
        state.dataLength = length;
    }

    if (takesText) {
        running = PutTextContent(running);
    } else {
        // The value names an asset: resolved, then placed (both do nothing in a line test).
        running = ResolveFrameAsset(asset, state, running);
        running = PlaceFrameAsset(asset, state, running);
        if (state.stopFlag & 1) Stop();
    }

    running = ReportFrame(running);
    FreeLinkStepData(state);
    isBarcode = 0;
    return 0;
}

int16 TGPXPullFrameCallback::ConfirmDeletion() {
    int16 action = kLinkDeletionDelete;
    PageInfo page;
    (void)GetPageInfoOfItem(item, &page);  // an item on no page names none
    if (ConfirmLinkDeletion(&action, state.extractionRecord, page.pageName) == 0) action = kLinkDeletionDelete;
    return action;
}

int16 TGPXPullFrameCallback::PutTextContent(int16 running) {
    if (running != 0 || !updateContent || !state.fetchedData || collectingAssets || state.linkLocked) return running;
    if (!TextUtils::GetStoryOfFrame(item).IsValid()) {
        // A frame without content becomes a text frame of a story of its own.
        if (const ErrorCode err = LayoutUtils::SetFrameContent(UIDList(item), FrameContent::kText); err != kSuccess)
            return static_cast<int16>(err);
        const UIDRef story = TextUtils::CreateStory(item.GetDataBase());
        if (!story.IsValid() || !TextUtils::CreateTextFrame(item, story).IsValid()) {
            const ErrorCode err = ErrorUtils::PMGetGlobalErrorCode();
            return static_cast<int16>(err != kSuccess ? err : kFailure);
        }
    }
    InterfacePtr<ITextModel> story(TextUtils::GetStoryOfFrame(item), UseDefaultIID());
    if (!story) return running;
    textStart = 0;
    textLength = story->TotalLength() - 1;
    asset.currentPath = PMString(TextUtils::GetText(::GetUIDRef(story), 0, textLength));
    if (textLength > 0) {
        if (const ErrorCode err = ClearTextAttribute(story, textStart, textLength, GetTagAttributeClass(nullptr));
            err != kSuccess)
            return static_cast<int16>(err);
    }
    const bool twoD = MainPrefs.Get(kPrefModuleFlagTwoDBarcode) != 0 && Is2DBarcodeFrame(item, 0, nullptr);
    if (const int16 err = twoD ? PutTwoDBarcode(story) : PutStoryText(story); err != 0) return err;
    if (!ItemExists()) return 0;
    asset.value = PMString(TextUtils::GetText(::GetUIDRef(story), 0, story->TotalLength() - 1));
    // Bar text that could not be made is an error text: shown in a font that can show it.
    if (barcodeStatus != 0 && textLength > 1) {
        if (const ErrorCode err = ApplyDefaultFontToTextRange(story, textStart + 1, textLength - 1); err != kSuccess)
            return static_cast<int16>(err);
    }
    const int16 styled = ApplyRuleStyleActions(state, story, textStart, textLength, 0);
    if (state.stopFlag & 1) Stop();
    return styled;
}

int16 TGPXPullFrameCallback::ReplaceStory(ITextModel* story, const WideString& text) {
    const int32 length = story->TotalLength() - 1;
    if (length <= 0) {
        if (text.GetUTF16String().empty()) return 0;
        const ErrorCode err = InsertStoryText(story, 0, text.GetUTF8String());
        return static_cast<int16>(err);
    }
    int32 at = 1;
    if (const ErrorCode err = DeleteStoryText(story, &at, length - 1); err != kSuccess) return static_cast<int16>(err);
    at = 0;
    return static_cast<int16>(ReplaceStoryText(story, &at, 1, text));
}

int16 TGPXPullFrameCallback::ResetPriceFormattingOfStory(ITextModel* story) {
    PriceRun price;
    price.story = story;
    price.start = 0;
    price.length = story->TotalLength();
    price.atThreadEnd = 1;
    price.style = state.styleRecord;
    price.oldText = asset.currentPath.GetUTF16String();
    CapturePriceFormatting(price, 0);
    capturedSize = price.capturedSize;
    capturedBaseline = price.capturedBaseline;
    // The kerning is taken where the size was: at the old value's first digit or separator.
    int32 at = 0;
    for (size_t i = 0; i < price.oldText.size(); ++i) {
        const char16_t c = price.oldText[i];
        if ((c < u'0' || c > u'9') && c != u'.' && c != u',') continue;
        at = static_cast<int32>(i);
        break;
    }
    capturedKern = KerningAt(::GetUIDRef(story), at);
    if (const ErrorCode err = ResetPriceFormatting(price, 0); err != kSuccess) return static_cast<int16>(err);
    if (textLength <= 0) return 0;
    AttributeBossList kern;
    (void)TextAttrUtils::AddReal(kern, kTextAttrKerningBoss, capturedKern);  // host class
    return static_cast<int16>(TextAttrUtils::ApplyAttributes(::GetUIDRef(story), 0, textLength, kern));
}

int16 TGPXPullFrameCallback::PutStoryText(ITextModel* story) {
    if (state.deleteLink) {
        const int16 action = ConfirmDeletion();
        if (action == kLinkDeletionKeep) return 0;
        if (action == kLinkDeletionReplace) return ReplaceStory(story, WideString(Translated(kLinkDeletedKey)));
        return static_cast<int16>(DeletePageItem(item));
    }
    if (state.styleRecord) {
        if (const int16 err = ResetPriceFormattingOfStory(story); err != 0) return err;
    }
    const WideString text = DataText();
    const ExtractionRecord* extraction = state.extractionRecord;
    if (extraction && extraction->importFilter != 0) {
        int32 at = textStart;
        int16 inserted = 0;
        int32 insertedLength = 0;
        int16 addedReturn = 0;
        if (InsertTaggedTextData(story, &at, textLength, text, extraction->importFilter, &inserted, &insertedLength,
                                 &addedReturn) != kSuccess) {
            if (ErrorUtils::PMGetGlobalErrorCode() != 2) return kTaggedDataImportFailed;
            Stop();  // the user cancelled the import: the merge stops after this frame
            return 0;
        }
        if (inserted) {
            if (insertedLength > 0 && addedReturn) {
                int32 last = textStart + insertedLength - 1;
                if (const ErrorCode err = DeleteStoryText(story, &last, 1); err != kSuccess)
                    return static_cast<int16>(err);
                --insertedLength;
            }
            textLength = insertedLength;
            return 0;
        }
    }
    if (const int16 err = ReplaceStory(story, text); err != 0) return err;
    textLength = static_cast<int32>(text.GetUTF16String().size());
    return 0;
}

int16 TGPXPullFrameCallback::PutTwoDBarcode(ITextModel* story) {
    if (state.deleteLink) {
        const int16 action = ConfirmDeletion();
        if (action == kLinkDeletionKeep) return 0;
        if (action != kLinkDeletionReplace) return static_cast<int16>(DeletePageItem(item));
        if (const ErrorCode err = ClearFrameTextDataTags(item); err != kSuccess) return static_cast<int16>(err);
        return TwoDBarcodeSetFrameText(item, Translated(kLinkDeletedKey));
    }
    // The module reads UTF-8 whatever the source delivers.
    if (sourceIsUTF8 != 1) {
        uint8* data = state.data;
        int32 length = state.dataLength;
        ConvertBufferToUTF8(&data, &length);
        state.data = data;
        state.dataLength = length;
    }
    if (const ErrorCode err = ClearFrameTextDataTags(item); err != kSuccess) return static_cast<int16>(err);
    if (const int16 err = TwoDBarcodeSetFrameData(item, reinterpret_cast<const char*>(state.data), state.dataLength,
                                                  TwoDBarcodeRunFlag(mergeKind), nullptr);
        err != 0)
        return err;
    textLength = story->TotalLength() - 1;
    return 0;
}

int16 TGPXPullFrameCallback::ReportFrame(int16 running) {
    if (running != 0 || !IsLinkReportActive()) return running;
    FrameLinkReportEntry entry;
    auto Text = [](const unsigned char* field) {
        return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
    };
    entry.extractionRecord = Text(linkRecord.extractionRecord);
    entry.searchKey = Text(linkRecord.searchKey);
    entry.ruleName = Text(linkRecord.ruleName);
    const bool changed = asset.currentPath != asset.value;
    entry.changeCode = state.deleteLink ? kLinkReportDeleted : (changed ? kLinkReportChanged : kLinkReportUnchanged);
    unsigned char utf8[256] = {};
    (void)PMStringToUTF8PStr(asset.currentPath, utf8, sizeof utf8);  // a longer text is cut on a character
    entry.oldText = Text(utf8);
    (void)PMStringToUTF8PStr(asset.value, utf8, sizeof utf8);  // likewise
    entry.newText = Text(utf8);
    entry.fetchStatus = state.fetchStatus;
    entry.resultCode = asset.resultCode;
    PMString pageName;
    if (!ItemExists()) {
        // A frame the merge deleted is reported on the page it stood on.
        if (pageIndex >= 0)
            (void)GetPageNameOfPage(LayoutUtils::GetNthPage(item.GetDataBase(), pageIndex), nullptr, &pageName,
                                    {});  // a page that is gone too names none
    } else {
        pageName = GetReportedPageName(item);
    }
    entry.pageName = pageName.GetUTF8String();
    entry.update = updateContent;
    entry.locked = state.linkLocked;
    entry.associated = state.associated;
    entry.frame = item;
    entry.keyCase = definition && definition->Get(kDefUseKeyfieldCase) != 0;
    return AddFrameLinkToReport(entry, 0);
}

int32 TGPXPullFrameCallback::OnFrameDone() {
    if (passFlag) *passFlag |= processed;
    if (processed) {
        if (mergeKind == kMergeKindMerge) {
            if ((asset.resultCode == kFrameAssetMissing || asset.resultCode == kFrameAssetDamaged) &&
                MainPrefs.Get(kPrefPicturePlacementOption) != 0) {
                // Recorded for the frame's page (an item on no page counts for the first) and record.
                const std::string path = asset.value.GetUTF8String();
                const int32 page = std::max(pageIndex, 0);
                int16& running = gEngineState.RunStatus;
                running = asset.resultCode == kFrameAssetMissing
                              ? RecordPageMissingAsset(page, item, state.recordNumber, path.c_str(),
                                                       static_cast<int32>(path.size()), running)
                              : RecordPageDamagedAsset(page, item, state.recordNumber, path.c_str(),
                                                       static_cast<int32>(path.size()), running);
            }
        } else if (asset.resultCode == kFrameAssetMissing) {
            const std::string path = asset.value.GetUTF8String();
            RecordMissingAsset(pageIndex, item, state.recordNumber, path.c_str(), static_cast<int32>(path.size()));
        }
    }
    processed = 0;
    int32 kind = 0;
    if (GetControlBoxesFound() && ItemExists() && GetControlBoxKind(item, &kind)) {
        int16& running = gEngineState.RunStatus;
        // The file-name box is the set's first item, the copies box its second (other kinds are ignored).
        running = SetLinkUsageItem(PageIndexOfItem(item), item, kind, running);
    }
    return 0;
}
