// Merge validation and start; see MergeValidation.h.
#include "MergeValidation.h"

#include "AssetCollection.h"
#include "CAlert.h"
#include "ControlBoxes.h"
#include "CurrentDefinitionState.h"
#include "DataSource.h"
#include "DataSourceInfo.h"
#include "DefinitionSet.h"
#include "DocumentSetup.h"
#include "DocumentWalk.h"
#include "EngineAccessors.h"
#include "EngineState.h"
#include "FileLayer.h"
#include "FilteredRecordRange.h"
#include "FrameCallbacks.h"
#include "FrameLinkRecord.h"
#include "IDocument.h"
#include "KeywordLinks.h"
#include "LinkData.h"
#include "IPageList.h"
#include "LinkStepState.h"
#include "MasterPageHelpers.h"
#include "MemoryShims.h"
#include "MergeDialogs.h"
#include "MainPrefsBlock.h"
#include "MergeLaunch.h"
#include "MergeParamsCallback.h"
#include "MergePasses.h"
#include "MergeRunState.h"
#include "Messages.h"
#include "ModuleClients.h"
#include "ModuleRequest.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "RecordRanges.h"
#include "ResourceLists.h"
#include "ResolvedAssets.h"
#include "RunCounters.h"
#include "RunFlags.h"
#include "RulesClient.h"
#include "RunRange.h"
#include "SessionScripts.h"
#include "SetupDialogs.h"
#include "StackedRecordOrder.h"
#include "SystemServices.h"
#include "TextLinkRecord.h"
#include "TextUtils.h"
#include "TransTables.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The barcode module's answer when it has no symbol support at all (besides kModuleAbsentResult).
constexpr int16 kBarcodeModuleUnusable = -5001;

DocumentMergeSurvey gSurvey;

PMString Translated(const char* key) { return PMString(key, PMString::kTranslateDuringCall); }

void WarnKey(const char* key, const PMString* arg = nullptr) {
    PMString text = Translated(key);
    if (arg) ReplaceCaretArgs(text, arg);
    CAlert::WarningAlert(text);
}

PMString NumberText(int32 number) { return PMString(std::to_string(number)); }

// The invalid-data alert of the copies of a record: the field and the record's number as the
// record range numbers it (a skipped header record is not counted).
void ReportInvalidCopies(const char* key, const PMString& fieldName, int32 position) {
    const int32 skipped = IsSkipFirstRecord() ? 1 : 0;
    const PMString record = NumberText(MapSelectedRecordIndex(position, skipped) - skipped + 1);
    ReportErrorKeyWithArgs(key, &fieldName, &record);
}

bool IsKnownMode(int32 mode) {
    switch (mode) {
    case kMergeResultOutputFormat:
    case kMergeResultBuildDocument:
    case kMergeResultMergeCurrentDocument:
    case kProcessingModeOutputVariant:
    case kMergeResultPreview:
    case kMergeResultProofLinks:
    case kMergeResultLinkReport:
    case kMergeResultShortestLineTest:
    case kMergeResultLongestLineTest:
    case kMergeResultPreflightReport:
    case kMergeResultTest:
    case kMergeResultOversetTextReport: return true;
    default: return false;
    }
}

// The document's pages whose page rules hide or show layers.
int32 CountLayerRulePages(IDocument* document) {
    if (!document) return 0;
    InterfacePtr<IPageList> pages(document, UseDefaultIID());
    if (!pages) return 0;
    int32 count = 0;
    for (int32 i = 0; i < pages->GetPageCount(); ++i)
        if (PageRulesHaveLayerCodes(document, i)) ++count;
    return count;
}

bool IsLineTest(int32 mode) { return mode == kMergeResultShortestLineTest || mode == kMergeResultLongestLineTest; }

// The first part of a run's set-up: counters, lists and tables of the last run go.
void ResetForValidation() {
    MergeRunRecord& run = EditMergeRunState();
    SetRunMergeKind(kMergeKindMerge);
    // A merge puts its data into the document; a catalog run that only reported may have left the
    // flag off, and the walkers would then fetch without changing what the links show.
    SetUpdateContentFlag(1);
    ClearModuleResults();
    ClearRunReportLists();
    ClearSixStringRecords();
    // The resource check's lists are answered to their requesters from the last run's document; a
    // new run starts them empty.
    ClearMissingFontList();
    ClearLinkProblemList();
    ClearOversetTextList();
    RunSelectedRecords().Clear();
    run.recordSetCopies.clear();
    run.copiesFromDialog = false;
    run.dialogCopies = 0;
    run.dialogCopiesField.Clear();
    ClearKeywordStamps();
    // The keyword links count sheets and jobs from the run's start: no sheets yet, one job of one.
    SetSheetBases(0, 0);
    SetJobCounts(1, 1);
    ClearResolvedAssets();
}

}  // namespace

int16 LoadDefinitionTables(RecordDefinition* definition) {
    unsigned char name[256] = {};
    if (definition->Get(kDefTransTableFlag1)) definition->GetText(kDefTransTableName1, name);
    if (LoadTransTable(name) != 0) return kTransTablesNotLoaded;
    name[0] = 0;
    if (definition->Get(kDefTransTableFlag2)) definition->GetText(kDefTransTableName2, name);
    if (LoadExportTransTable(name) != 0) return kTransTablesNotLoaded;
    return 0;
}

namespace {

// The value of the copies field at run position `position`: true when it is a whole number of 1 or
// more, which is then in *value; *kind receives the read's outcome.
bool ReadCopiesValue(RecordDefinition* definition, OpenDataSource* source, const PMString& fieldName,
                     int32 position, int32* value, int16* kind) {
    *value = 0;
    return !GetFieldValueAsNumber(definition, source, fieldName, position, 0, value, kind) && *value >= 1;
}

// Record duplication and control-frame copies of the validation. *cancelled is set when the user
// cancelled the record duplication dialog (the run then ends quietly, 0).
int16 SettleCopies(MergeRunRecord& run, int32 mode, const UIDRef& copiesBox, bool* cancelled) {
    if (MainPrefs.Get(kPrefRecordDuplicationOn) != 0) {
        if (copiesBox.IsValid()) {
            ReportErrorKey(kDuplicationWithControlFrameKey);
            return 1;
        }
        if (mode == kMergeResultOutputFormat || mode == kMergeResultBuildDocument || mode == kMergeResultPreview ||
            mode == kMergeResultPreflightReport) {
            RecordDuplicationChoice choice;
            if (!ShowRecordDuplicationDialog(&choice)) {
                *cancelled = true;
                return 0;
            }
            if (run.recordsPerPage <= 1 && mode == kMergeResultOutputFormat) {
                run.copiesFromDialog = true;
                run.dialogCopies = choice.copies;
                run.dialogCopiesField = choice.fieldName;
            } else {
                const int16 status = DuplicateRecords(run.definition, run.dataSource, choice.copies, choice.fieldName);
                if (status != 0) return status;
            }
        }
    }
    // Only a copies box gives copies: a file-name box alone leaves the sets without a copies list.
    if (mode != kMergeResultOutputFormat || (!copiesBox.IsValid() && !run.copiesFromDialog)) return 0;
    int32 copies = 0;
    PMString field;
    int32 slot = 1;
    if (run.copiesFromDialog) {
        copies = run.dialogCopies;
        field = run.dialogCopiesField;
    } else {
        const int16 status = ReadCopiesControlBox(copiesBox, &copies, &field, &slot);
        if (status != 0) return status;
    }
    return BuildCopiesList(run.definition, run.dataSource, run.sequencingMode, copies, field, slot);
}

}  // namespace

const DocumentMergeSurvey& GetDocumentMergeSurvey() { return gSurvey; }

int16 StartMergeWithOutput(int32 mode, int32 outputCode) {
    if (!GetFrontDocument()) {
        CAlert::InformationAlert(Translated(kNoOpenDocumentKey));
        return 0;
    }
    MainPrefs.Set(kPrefProcessingMode, mode);
    if (mode == kMergeResultOutputFormat) {
        MainPrefs.Set(kPrefOutputFormatCode, outputCode);
        MainPrefs.Set(kPrefOutputFormatVariant, outputCode);
    }
    if (MainPrefs.Get(kPrefSavedRangeSet) != 0)
        SetRunRange(MainPrefs.Get(kPrefSavedRangeFirst), MainPrefs.Get(kPrefSavedRangeLast));
    else
        SetRunRange(0, 0);
    EngineState& state = gEngineState;
    state.CatalogOpenDataFirst = 1;
    state.CatalogRunOptions[kCatalogReportsOption] = 0;
    MainPrefs.Set(kPrefCatalogBatchRun, uint8(0));
    EditMergeRunState().goFlag = true;
    return ValidateMergeSetup(state.RunStatus, 0);
}

int16 ValidateMergeSetup(int16 status, int16 showDialog) {
    if (status != 0) return status;
    MergeRunRecord& run = EditMergeRunState();
    ResetForValidation();
    // The early exits answer what ending the asset collection answered.
    const int16 early = EndAssetCollection(0);

    IDocument* document = GetFrontDocument();
    run.runDocument = document ? ::GetUIDRef(document) : kInvalidUIDRef;
    run.layerRulePages = CountLayerRulePages(document);
    status = CollectDocumentMergeParams(document);
    if (status != 0) return status;
    const DocumentMergeSurvey& survey = gSurvey;
    run.textFrameParams = survey.textFrameParameter;

    // Picture and frame links are resolved against the document's folder.
    if ((survey.frameLinks > 0 || survey.kind2Links > 0) && document->GetFilePath().empty()) {
        ReportErrorKey(kDocumentNotSavedKey);
        return early;
    }
    if (survey.consecutiveNumbers && !AskConsecutiveNumbering()) return early;
    if (survey.barcodeModuleNeeded) {
        const int16 answer = IsBarcodeModulePresent();
        if (answer == kModuleAbsentResult || answer == kBarcodeModuleUnusable) WarnKey(kNoBarcodeModuleKey);
    }
    if (survey.groupPictures) {
        int32 first = 0, second = 0, third = 0;
        if (GroupPictureQueryState(nullptr, &first, &second, &third) == kModuleAbsentResult)
            WarnKey(kNoGroupPictureModuleKey);
    }
    if (!survey.twoDBarcodeMisuse.IsEmpty()) WarnKey(kRead2DBarcodeMisuseKey, &survey.twoDBarcodeMisuse);
    status = RunPreprocessingScript();
    if (status != 0) return status;

    if (showDialog) {
        if (ShowMainMergeDialog()) {
            gEngineState.CatalogOpenDataFirst = 1;
            gEngineState.CatalogRunOptions[kCatalogReportsOption] = 0;
            MainPrefs.Set(kPrefCatalogBatchRun, uint8(0));
            run.goFlag = true;
            if (MainPrefs.Get(kPrefRulesOn) == 0 && !ConfirmAlertKey(kRulesDisabledKey, 0, 0)) return early;
            if (MainPrefs.Get(kPrefCopyFitModulePresent) != 0 && MainPrefs.Get(kPrefCopyFitOn) == 0 &&
                survey.copyFitItems > 0 && !ConfirmAlertKey(kCopyFitDisabledKey, 0, 0))
                return early;
        }
    }
    if (!run.goFlag) return early;
    run.goFlag = false;

    RecordDefinition* definition = nullptr;
    status = FindDefinitionByName(GetCurrentDefinitionName(), &definition, 0);
    if (status != 0 || !definition) return status;
    run.definition = definition;

    const int32 mode = MainPrefs.Get(kPrefProcessingMode);
    const bool skipFirst = MainPrefs.Get(kPrefSkipHeaderRecord) != 0;
    SetSkipFirstRecord(skipFirst);
    run.firstRecordOffset = skipFirst ? 1 : 0;
    run.sequencingMode = MainPrefs.Get(kPrefSequencingMode);
    run.recordsPerPage = survey.highestSlot;
    if (IsLineTest(mode)) {
        SetRunMergeKind(kMergeKindLineTest);
        run.sequencingMode = kSequenceCopies;
        run.recordsPerPage = 1;
    }
    run.totalRecords = 0;
    run.outputVariant = mode == kProcessingModeOutputVariant ? 1 : 0;

    if (mode != kMergeResultLinkReport && mode != kMergeResultOversetTextReport && IsKnownMode(mode)) {
        const int16 order = MainPrefs.Get(kPrefPassOrder);
        int16 message = 0;
        if (survey.allLinks == 0 && order == kPassOrderBoth) message = kNoLinksMessage;
        else if (order == kPassOrderFrames && survey.frameLinks == 0) message = kNoFrameLinksMessage;
        else if (order == kPassOrderText && survey.textLinks == 0) message = kNoTextLinksMessage;
        if (message != 0) {
            (void)ReportError(nullptr, message);  // answers 0 for every message in range
            return 0;
        }

        int16 stop = 0;
        UIDRef fileNameBox = kInvalidUIDRef, copiesBox = kInvalidUIDRef;
        (void)FindControlBoxes(document->GetDocDataBase(), &stop, &fileNameBox, &copiesBox);  // the boxes say it
        if (stop) return 0;
        run.controlBoxesFound = fileNameBox.IsValid() || copiesBox.IsValid();
        if (UseAlternateDataFileIfMissing(GetCurrentDefinitionName(), &definition, 0) != 0) return 1;
        if (!definition) return 1;
        run.definition = definition;

        // The definition's own data file is proposed, so that an index built anew takes it.
        const char* dataPath = definition->CString(kDefDatabaseFullPath);
        DataSourceOpenOptions options;
        options.alerts = true;
        options.storedDataPath = dataPath[0] != 0 ? dataPath : nullptr;
        if (MainPrefs.Get(kPrefVerifyDataFile) != 0 && dataPath[0] != 0 && FileExists(dataPath)) {
            PMString sourceName;
            GetDataSourceDisplayName(sourceName);
            if (!sourceName.IsEmpty()) {
                const VerifyDataFileAnswer answer = ShowVerifyDataFileDialog();
                if (answer == kVerifyDataFileCancel) return early;
                options.force = answer == kVerifyDataFileRebuild;
            }
        }
        int16 dataType = 0;
        run.dataSource = nullptr;
        status = OpenDefinitionDataSource(definition, options, &run.dataSource, &run.openOutcome, &dataType,
                                          run.openOutcomeText, 0);
        if (status != 0 || !run.dataSource) return status;
        run.openSecondCode = dataType;  // the data type pad texts are made in
        status = ReindexAttachedDataIfNeeded(GetCurrentDefinitionName(), &definition, 0);
        if (status != 0) return status;
        if (definition) run.definition = definition;
        status = GetRecordsToProcessCount(run.dataSource, run.firstRecordOffset, &run.runRecordCount,
                                          &run.totalRecords, 0);
        if (status != 0) return status;
        status = SettleRecordRange();
        if (status != 0) return status;

        if (mode != kMergeResultProofLinks) {
            status = LoadDefinitionTables(run.definition);
            if (status != 0) return status;
        }
        if (mode == kMergeResultBuildDocument && run.layerRulePages > 0 && !ConfirmAlertKey(kBuildDocWithPageRulesKey, 1, 0))
            return 0;
        bool cancelled = false;
        status = SettleCopies(run, mode, copiesBox, &cancelled);
        if (status != 0 || cancelled) return status;
        if (MainPrefs.Get(kPrefLabelSortOn) != 0) {
            if (!ShowLabelSortDialog()) return 0;
            status = OrderRecordsForStackedLayout(nullptr);
            if (status != 0) return status;
            SetRunRecordRange(GetRunFirstRecord(), GetRunLastRecord());
        }
        StampDateTimeVariables(run.runDocument);
    }
    run.runState = kMergeRunSetUp;
    GetMainMergeDialogResult().resultWord = 1;
    return 0;
}

namespace {
// A walk of the survey: the whole document (no page range), document and master pages, the
// preferences' walk options, and hidden layers too when page rules may show them.
int32 WalkSurvey(IDocument* document, IFrameCallback* frames, IStoryCallback* stories) {
    PassWalkOptions options = MergePassWalkOptions(kWalkAllPages);
    options.firstPage = 0;
    options.lastPage = 0;
    options.includeHiddenLayers = GetLayerRulePageCount() > 0 ? 1 : 0;
    return WalkDocumentWithCallbacks(document, frames, stories, options.firstPage, options.lastPage, options.scope,
                                     options.skipHiddenLayers, options.skipPasteboardItems, nullptr, nullptr,
                                     nullptr, options.includeHiddenLayers);
}
}  // namespace

int16 CollectDocumentMergeParams(IDocument* document) {
    gSurvey = DocumentMergeSurvey();
    EditMergeRunState().usedSequenceNumbers.clear();
    if (!document) return 1;
    DocumentMergeSurvey& survey = gSurvey;
    survey.copyFitItems = CountCopyFitFramesWithLinks(document);
    PMString importFilterName;
    int32 importFilters = 0;

    FrameParamsOutputs frames;
    frames.linkCount = &survey.frameLinks;
    frames.highestSequence = &survey.highestSlot;
    frames.consecutiveNumbers = &survey.consecutiveNumbers;
    frames.barcodes = &survey.barcodeModuleNeeded;
    frames.type3Links = &survey.groupPictures;
    frames.type2Count = &survey.kind2Links;
    frames.importFilterCount = &importFilters;
    frames.firstImportFilterName = &importFilterName;
    frames.rule29Count = &survey.rule29Frames;
    frames.twoDBarcodeDataName = &survey.twoDBarcodeMisuse;
    frames.insideSpline = &survey.insideSpline;
    frames.ruleCodes14To18 = &survey.ruleCodes14To18;
    frames.textFrameWithoutColumn = &survey.textFrameWithoutColumn;
    {
        TGPXGetPxFrameParamsCallback walker(0, PMString(), TGPXFrameCallback::kPassOtherFrames, frames);
        const int32 status = walker.GetStatus() != 0 ? walker.GetStatus() : WalkSurvey(document, &walker, nullptr);
        if (status != 0) return static_cast<int16>(status);
    }

    // Text links: those of the stories, and frame links on text frames.
    PMString type2Name;
    TGPXGetPxTextParamsCallback text(0, &survey.textLinks, &survey.highestSlot, &survey.consecutiveNumbers,
                                     &survey.barcodeModuleNeeded, PMString(), &survey.kind2Links,
                                     &survey.textFrameParameter, &importFilters, &type2Name, &importFilterName);
    FrameParamsOutputs textFrames;
    textFrames.linkCount = &survey.textLinks;
    textFrames.highestSequence = &survey.highestSlot;
    TGPXGetPxFrameParamsCallback textFrameWalker(0, PMString(), TGPXFrameCallback::kPassTextFrames, textFrames);
    int32 status = text.GetStatus() != 0 ? text.GetStatus() : textFrameWalker.GetStatus();
    if (status == 0) status = WalkSurvey(document, &textFrameWalker, &text);
    if (status != 0) return static_cast<int16>(status);

    survey.allLinks = survey.frameLinks + survey.textLinks;
    survey.highestSlot = std::max(survey.highestSlot, 1);
    return 0;
}

int32 CountDocumentLinks(IDocument* document) {
    // The survey and the slot-number table belong to the run being set up: this count leaves both
    // as they were.
    const DocumentMergeSurvey kept = gSurvey;
    const std::vector<int32> keptSlots = GetUsedSequenceNumbers();
    const int16 status = CollectDocumentMergeParams(document);
    const int32 links = status == 0 ? gSurvey.frameLinks + gSurvey.textLinks + gSurvey.kind2Links : 0;
    gSurvey = kept;
    EditMergeRunState().usedSequenceNumbers = keptSlots;
    return links;
}

int32 GetRecordSelectionEntry(int32 index) {
    const std::vector<int32>& table = GetUsedSequenceNumbers();
    if (index < 0 || index >= kUsedSequenceNumberSlots || static_cast<size_t>(index) >= table.size()) return 0;
    return table[static_cast<size_t>(index)];
}

bool CountRecordSelection(int32* count) {
    int32 used = 0;
    bool gap = false;
    for (int32 i = 0; i < kUsedSequenceNumberSlots; ++i) {
        const int32 entry = GetRecordSelectionEntry(i);
        if (entry == 0) break;
        ++used;
        const int32 next = GetRecordSelectionEntry(i + 1);
        if (next != 0 && next != entry + 1) gap = true;
    }
    if (count) *count = used;
    return gap;
}

int16 SettleRecordRange() {
    MergeRunRecord& run = EditMergeRunState();
    int32 first = GetRunFirstRecord();
    int32 last = GetRunLastRecord();
    const int32 available = run.totalRecords;
    if (first == 0 && last == 0) {
        first = 1;
        last = available;
    }
    RecordNumberList& list = RunSelectedRecords();
    if (!list.IsEmpty()) {
        // A range that starts outside the list names no record of it; the list's records are
        // records of the data, so they are held to the data's count.
        if (first < 1 || first > list.Count()) return kRangeBeyondDataMessage;
        if (list.At(first - 1) + 1 > available) return kRangeBeyondDataMessage;
        (void)DropRecordNumbersBeyond(&list, available);  // how many went is of no further use
        run.totalRecords = list.Count();
        last = std::min(last, run.totalRecords);
    } else {
        if (first < 1 || first > available) return kRangeBeyondDataMessage;
        last = std::min(last, available);
    }
    SetRunRecordRange(first, last);
    return 0;
}

int16 DuplicateRecords(RecordDefinition* definition, OpenDataSource* source, int32 copies, const PMString& fieldName) {
    if (copies == 1) return 0;
    RecordNumberList& list = RunSelectedRecords();
    if (copies <= 0 && (fieldName.IsEmpty() || !definition || !source)) return 1;

    // The records to repeat: the list, or the run range when there is none.
    std::vector<int32> records;
    if (list.IsEmpty()) {
        const int32 first = GetRunFirstRecord(), last = GetRunLastRecord();
        if (first < 1 || last - first + 1 > kMaxRecordNumberListCount) {
            PMString range = NumberText(first);
            range += "-";
            range += NumberText(last);
            ReportErrorKeyWithArgs(kDuplicationInvalidDataKey, &fieldName, &range);
            return 1;
        }
        for (int32 record = first - 1; record < last; ++record) records.push_back(record);
    } else {
        for (int32 i = 0; i < list.Count(); ++i) records.push_back(list.At(i));
    }

    // Each record's copies; the repeated list may not pass the bound every record list keeps. Run
    // positions count a header record that the run skips: the first record merged is at the offset.
    const int32 skipped = EditMergeRunState().firstRecordOffset;
    std::vector<int32> repeats(records.size(), copies);
    int64 total = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (copies <= 0) {
            int16 kind = 0;
            // With no list yet the positions are the records themselves.
            const int32 position = (list.IsEmpty() ? records[i] : static_cast<int32>(i)) + skipped;
            if (!ReadCopiesValue(definition, source, fieldName, position, &repeats[i], &kind)) {
                ReportInvalidCopies(kDuplicationInvalidDataKey, fieldName, position);
                return 1;
            }
        }
        total += repeats[i];
        if (total > kMaxRecordNumberListCount) {
            const int32 position = (list.IsEmpty() ? records[i] : static_cast<int32>(i)) + skipped;
            ReportInvalidCopies(kDuplicationInvalidDataKey, fieldName, position);
            return 1;
        }
    }

    std::vector<int32> repeated;
    repeated.reserve(static_cast<size_t>(total));
    for (size_t i = 0; i < records.size(); ++i) repeated.insert(repeated.end(), static_cast<size_t>(repeats[i]), records[i]);
    list.Clear();
    for (int32 record : repeated) {
        if (!list.Append(record)) {
            list.Clear();
            return kMemoryFullError;
        }
    }
    SetRunRecordRange(1, list.Count());
    EditMergeRunState().totalRecords = list.Count();
    return 0;
}

int16 ReadCopiesControlBox(const UIDRef& box, int32* copies, PMString* fieldName, int32* slot) {
    if (!box.IsValid()) return 1;
    dbLinkRec link{};
    int16 status = ReadFrameLinkRecord(box, &link, 0);
    if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
    link.auxiliaryKeys = nullptr;
    if (status != 0) return status;
    bool linked = link.foundFlag == 0;

    // The box's text: its one text link, or a whole number.
    const UIDRef storyRef = TextUtils::GetStoryOfFrame(box);
    std::string text = storyRef.IsValid() ? TextUtils::GetMainText(storyRef) : std::string();
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (!linked && storyRef.IsValid()) {
        InterfacePtr<ITextModel> story(storyRef, UseDefaultIID());
        int32 links = 0, linkedLength = 0;
        for (int32 start = 0; story;) {
            dbLinkRec found{};
            int32 runStart = -1, runLength = -1;
            const int16 read = GetNextTextLinkInStory(story, start, 0, &found, &runStart, &runLength);
            if (found.auxiliaryKeys) FreeMemoryHandle(found.auxiliaryKeys);
            found.auxiliaryKeys = nullptr;
            if (read == kTextLinkNotFound || runStart < start || runLength <= 0) break;
            if (read != 0) return read;
            if (links++ == 0) link = found;
            linkedLength += runLength;
            start = runStart + runLength;
        }
        if (links > 1) {
            ReportErrorKey(kControlFrameMultipleLinksKey);
            return 1;
        }
        if (links == 1 && static_cast<int32>(PMString(text).GetUTF16String().size()) > linkedLength) {
            ReportErrorKey(kControlFrameLinkAndTextKey);
            return 1;
        }
        linked = links == 1;
    }
    if (linked) {
        if (link.ruleName[0] != 0) {
            ReportErrorKey(kControlFrameRuleKey);
            return 1;
        }
        if (fieldName) *fieldName = PMString(std::string(reinterpret_cast<const char*>(link.extractionRecord + 1), link.extractionRecord[0]));
        int32 number = 0;
        PStrToNum(link.searchKey, &number);
        if (slot) *slot = number;
        if (copies) *copies = 0;
        return 0;
    }
    // At most nine digits: every such number is an int32. No copies at all is no count either: a
    // count of 0 would send the copies list to a field the box does not name.
    bool whole = !text.empty() && text.size() <= 9;
    for (char c : text) whole = whole && c >= '0' && c <= '9';
    if (!whole || std::stoi(text) < 1) {
        ReportErrorKey(kControlFrameInvalidNumberKey);
        return 1;
    }
    if (copies) *copies = std::stoi(text);
    if (fieldName) fieldName->Clear();
    if (slot) *slot = 0;
    return 0;
}

int16 BuildCopiesList(RecordDefinition* definition, OpenDataSource* source, int32 layoutKind, int32 copies,
                      const PMString& fieldName, int32 slot) {
    MergeRunRecord& run = EditMergeRunState();
    const int32 first = run.firstRangeRecord, last = run.lastRangeRecord;
    const int32 perPage = std::max(run.recordsPerPage, 1);
    const int32 count = last - first + 1;
    const int32 stacks = (count + perPage - 1) / perPage;
    std::vector<int32> starts;
    if (layoutKind == kSequenceCopies) {
        for (int64 start = first - 1; start < last; start += perPage) starts.push_back(static_cast<int32>(start));
    } else {
        for (int32 position = first - 1; position < stacks; ++position) starts.push_back(position);
    }
    run.recordSetCopies.clear();
    if (copies > 0) {
        run.recordSetCopies.assign(starts.size(), copies);
        return 0;
    }
    if (fieldName.IsEmpty() || !definition || !source) return 1;
    int32 offset = -1;
    if (layoutKind == kSequenceCopies) offset = slot;
    else if (layoutKind >= kSequenceCutAndStack && layoutKind <= kSequenceStackSubset) offset = stacks * (slot - 1) + 1;
    for (int32 start : starts) {
        // A header record the run skips is counted in the run position.
        const int32 index = start + offset - 1;
        const int32 position = index + run.firstRecordOffset;
        int32 value = 0;
        int16 kind = 0;
        // A layout without record slots has no record to read for a set: the read fails rather
        // than asking for a record before the data's first.
        if (index < 0 || !ReadCopiesValue(definition, source, fieldName, position, &value, &kind)) {
            if (kind == -1) (void)ReportError(nullptr, kCopiesFieldUnreachableMessage);  // answers 0 for a message in range
            else ReportInvalidCopies(run.copiesFromDialog ? kDuplicationInvalidDataKey : kControlFrameInvalidDataKey,
                                     fieldName, position);
            return 1;
        }
        run.recordSetCopies.push_back(value);
    }
    return 0;
}
