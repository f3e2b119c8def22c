// The catalog-mode runner; see CatalogRunner.h.
#include "CatalogRunner.h"

#include "ChartSortPass.h"
#include "CommandSequences.h"
#include "DataSource.h"
#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "ResourceLists.h"
#include "DocumentLayout.h"
#include "DocumentSetup.h"
#include "DocumentUtilities.h"
#include "DocumentWalk.h"
#include "EngineState.h"
#include "FirstOnLinkTracker.h"
#include "FrontDocument.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IItemListUtils.h"
#include "IPageItemData.h"
#include "ISession.h"
#include "ISpreadList.h"
#include "IVLMBatchProcessor.h"
#include "LinkStepState.h"
#include "LinkSteps.h"
#include "MainPrefsBlock.h"
#include "MergeLaunch.h"
#include "Messages.h"
#include "PageItemCommands.h"
#include "PageItemInfo.h"
#include "PreflightAssets.h"
#include "PStrings.h"
#include "ProcessDocCallback.h"
#include "PullFrameCallback.h"
#include "PullStoryCallback.h"
#include "Reports.h"
#include "RuleEvaluation.h"
#include "RulesClient.h"
#include "RunFlags.h"
#include "RunReport.h"
#include "SessionScripts.h"
#include "UIDRef.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kMergeSequenceKey = "0x1B9B00kTGPXPriceDocumentStringKey";
constexpr const char* kMergeSequenceFailedKey = "0x1B9B00kTGPXErrorMergeSequenceFailed";
constexpr const char* kFramesProgressKey = "0x1B9B00kTGPXProcessingDocumentFramesMessageStringKey";
constexpr const char* kTextProgressKey = "0x1B9B00kTGPXProcessingDocumentTextMessageStringKey";

constexpr int16 kPageRulesAbort = -2000;
// The batch processor's owner: the data-merge plug-in.
constexpr PluginID kCatalogBatchOwnerID{0x1B9B00};
constexpr int32 kMaxSweeps = 2;
// The document outcome class of a document that failed before it was merged.
constexpr int16 kDocumentFailed = -1;

// What a merge publishes for its walkers while one document is merged.
struct PublishedMerge {
    std::unique_ptr<FirstOnLinkTracker> tracker;
    std::unique_ptr<UIDList> replacedItems;
    std::unique_ptr<UIDList> createdItems;
    int32 lastSweepCount = 0;
};

PublishedMerge gMerge;

// The created items are published on the host's item list utility, where every walk of the
// document finds them.
void PublishCreatedItems(IDataBase* db) {
    InterfacePtr<IItemListUtils> lists(GetExecutionContextSession(), UseDefaultIID());
    if (!lists) return;
    if (gMerge.createdItems && !gMerge.createdItems->IsEmpty())
        lists->SetItemList(*gMerge.createdItems);
    else
        lists->ClearItemList(db);
}

void UnpublishCreatedItems(IDataBase* db) {
    InterfacePtr<IItemListUtils> lists(GetExecutionContextSession(), UseDefaultIID());
    if (lists) lists->ClearItemList(db);
}

bool BatchFlag() { return MainPrefs.Get(kPrefCatalogBatchRun) != 0; }

// Walk scope of the passes: master pages only when the document's view shows one outside a
// batch; otherwise document pages, and master pages too with the preference.
int32 PassScope(IDocument* document) {
    bool onMaster = false;
    if (!BatchFlag() && IsFrontViewOnMaster(document, &onMaster) == 0 && onMaster) return kWalkMasterPages;
    return MainPrefs.Get(kPrefPassOption) != 0 ? kWalkAllPages : kWalkDocumentPages;
}

void SetPStr(unsigned char* to, const unsigned char* from) {
    if (!from) {
        to[0] = 0;
        return;
    }
    std::memcpy(to, from, static_cast<size_t>(from[0]) + 1);
}

// The definition's name between double quotes, then a full stop; held to 255 characters.
void QuotedName(const unsigned char* name, unsigned char* text) {
    text[0] = 0;
    auto put = [text](unsigned char c) {
        if (text[0] < 255) text[++text[0]] = c;
    };
    put('"');
    for (int32 i = 1; name && i <= name[0]; ++i) put(name[i]);
    put('"');
    put('.');
}

// The walk of a merge pass over a document: the run's page range, the scope of the passes and
// the two walk filters of the preferences. Hidden layers are walked all the same when a page's
// rules carry a layer action, which may show them during the merge.
struct PassWalk {
    explicit PassWalk(IDocument* doc)
        : document(doc), scope(PassScope(doc)), includeHidden(AnyPageRulesHaveLayerCodes(doc) ? 1 : 0) {}
    int32 Walk(IFrameCallback* frames, IStoryCallback* stories, int32 walkScope, int32* frameCount, int32* textCount,
               int16* stop) const {
        const EngineState& state = gEngineState;
        const int16 skipHidden = MainPrefs.Get(kPrefWalkerOption19698) != 0 ? 1 : 0;
        const int16 skipPasteboard = MainPrefs.Get(kPrefMergeWalkerOption) != 0 ? 1 : 0;
        return WalkDocumentWithCallbacks(document, frames, stories, state.MergeFirstPage, state.MergeLastPage,
                                         walkScope, skipHidden, skipPasteboard, frameCount, textCount, stop,
                                         includeHidden);
    }
    IDocument* document;
    int32 scope;
    int16 includeHidden;
};

// A walk that failed without the walkers saying why leaves its answer as the running status.
int32 KeepWalkFailure(int32 walked) {
    if (walked != 0 && gEngineState.RunStatus == 0) gEngineState.RunStatus = static_cast<int16>(walked);
    return walked;
}

// What the run report of a merged document gets: the document outcome class, the message and the
// outcome text.
struct MergeReport {
    int16 outcomeClass = kDocumentFailed;
    int32 message = 0;
    unsigned char text[kEnginePStrSize] = {};
};

// The passes of one sweep in the preferences' order; the outcomes of the passes that ran are
// written, the others left.
int32 RunSweep(IDocument* document, int16* frameOutcome, unsigned char* frameText, int16* textOutcome,
               unsigned char* textText, int16* abortFlag, bool* morePasses) {
    const int16 order = MainPrefs.Get(kPrefPassOrder);
    *morePasses = true;
    switch (order) {
    case kPassOrderText:
        return RunTextPass(document, textOutcome, textText, abortFlag);
    case kPassOrderFrames:
        return RunFramesPass(document, frameOutcome, frameText, abortFlag);
    case kPassOrderBoth:
        break;
    default:
        *morePasses = false;
        return 0;
    }
    if (MainPrefs.Get(kPrefFramesPassFirst) != 0) {
        const int32 walked = RunFramesPass(document, frameOutcome, frameText, abortFlag);
        if (walked != 0 || *abortFlag != 0) return walked;
        return RunTextPass(document, textOutcome, textText, abortFlag);
    }
    const int32 walked = RunTextPass(document, textOutcome, textText, abortFlag);
    if (walked != 0 || *abortFlag != 0) return walked;
    return RunFramesPass(document, frameOutcome, frameText, abortFlag);
}

// Whether the merge opens the definition's data source before its passes: when the run asks for
// it, or when a run that writes a report lists the unassigned keys, which the report can only tell
// from the data as it is now.
bool OpensDataFirst() {
    const EngineState& state = gEngineState;
    if (state.CatalogOpenDataFirst != 0) return true;
    return state.CatalogRunOptions[kCatalogReportsOption] != 0 && MainPrefs.Get(kPrefReportUnassignedKeys) != 0;
}

// The merge of a document up to its outcome: true when the reports are to be written.
bool MergeDocument(IDocument* document, const unsigned char* documentName, MergeReport& report, int16& running,
                   int16& abortFlag, int16* result) {
    EngineState& state = gEngineState;
    const bool batch = BatchFlag();
    IDataBase* db = document->GetDocDataBase();
    gMerge.lastSweepCount = 0;
    PublishMergeItemLists(db);

    RecordDefinition* definition = nullptr;
    const unsigned char* definitionName = GetActiveDDFName();
    running = FindDefinitionByName(definitionName, &definition, running);
    if (running != 0 || !definition) {
        if (batch && MainPrefs.Get(kPrefPullWalkerOption20028) != 0)
            (void)ReportErrorWithArgs(nullptr, kBatchDefinitionMissingMessage, definitionName, nullptr, nullptr);
        QuotedName(definitionName, report.text);
        report.message = kMergeNoDefinitionMessage;
        report.outcomeClass = kDocumentFailed;
        return true;
    }

    RunTolveSortPass(document, documentName, state.CatalogRunOptions[kCatalogReportsOption], batch ? 1 : 0,
                     &abortFlag);
    gMerge.tracker = std::make_unique<FirstOnLinkTracker>(UIDRef(db, db->GetRootUID()));
    if (abortFlag != 0) {
        // The user cancelled a chart dialog: the document stays as it is and counts as done.
        if (result) *result = 1;
        return false;
    }

    OpenDataSource* source = nullptr;
    if (OpensDataFirst()) {
        running = UseAlternateDataFileIfMissing(definitionName, &definition, running);
        if (running != 0) return false;
        int16 answer = 0;
        int16 dataType = 0;
        unsigned char openText[kEnginePStrSize] = {};
        running = OpenDefinitionDataSource(definition, PullWalkerSourceOptions(batch), &source, &answer, &dataType,
                                           openText, running);
        if (running != 0) return false;
        if (!source) {
            // An open that gives no source and no status has found no data: the document is not
            // merged, and the report says so.
            report.message = MergeOutcomeMessage(kOpenAnswerNothing);
            SetPStr(report.text, openText);
            report.outcomeClass = 0;
            return true;
        }
        running = ReindexAttachedDataIfNeeded(definitionName, &definition, running);
        if (running != 0) return false;
    }

    ICommandSequence* sequence = BeginNamedCommandSequence(kMergeSequenceKey);
    if (!sequence) {
        ReportErrorKey(kMergeSequenceFailedKey);
        return false;
    }

    if (state.CatalogOpenDataFirst != 0 && MainPrefs.Get(kPrefRulesOn) != 0) {
        InterfacePtr<ISpreadList> spreads(db, db->GetRootUID(), UseDefaultIID());
        const int32 spreadCount = spreads ? spreads->GetSpreadCount() : 0;
        if (EvaluatePageRules(document, 1, spreadCount, state.MergeFirstPage, state.MergeLastPage,
                              GetRunMergeKind(), source, 1) == kPageRulesAbort)
            abortFlag = 1;
    }

    int16 frameOutcome = 0;
    int16 textOutcome = 0;
    unsigned char frameText[kEnginePStrSize] = {};
    unsigned char textText[kEnginePStrSize] = {};
    for (int32 sweep = 1; sweep <= kMaxSweeps && abortFlag == 0; ++sweep) {
        SetFirstOnLinkCount(0);
        SetSecondPassFlag(sweep == 2 ? 1 : 0);
        bool morePasses = true;
        const int32 walked = RunSweep(document, &frameOutcome, frameText, &textOutcome, textText, &abortFlag,
                                      &morePasses);
        if (!morePasses) break;
        ++gMerge.lastSweepCount;
        if (walked != 0 || GetFirstOnLinkCount() == 0) break;
    }
    SetSecondPassFlag(0);
    // The walkers leave their failures in the running status; a walker that could not be made
    // (no data found) leaves its outcome instead, which the report tells.
    if (running == 0) running = state.RunStatus;
    const ErrorCode ended = EndCommandSequenceIfAny(sequence);
    if (ended != kSuccess && running == 0) running = static_cast<int16>(ended);
    if (abortFlag != 0) return false;

    bool fromText = false;
    const int16 outcome = MergeOutcomeOfPasses(frameOutcome, textOutcome, &fromText);
    if (outcome != 0) SetPStr(report.text, fromText ? textText : frameText);
    report.message = MergeOutcomeMessage(outcome);
    if (result) *result = outcome >= 0 ? 1 : 0;
    CollectDocumentFonts(document, documentName);
    RefreshDocumentViews(document);
    report.outcomeClass = 0;
    return true;
}

// Ends a run: closes the report file, tells the user of a problem a walker noted and clears the
// run's flags.
void EndCatalogRun(int16 message) {
    EngineState& state = gEngineState;
    CloseReportFile();
    if (state.CatalogProblemNoted != 0) {
        (void)ReportError(nullptr, message);  // always 0; the message is the notice
        state.CatalogProblemNoted = 0;
    }
    MainPrefs.Set(kPrefCatalogBatchRun, uint8(0));
    std::memset(state.CatalogRunOptions, 0, sizeof state.CatalogRunOptions);
    state.CatalogOpenDataFirst = 0;
    state.MergeRunning = 0;
    SetUpdateContentFlag(0);
    SetKeySearchFlag(0);
    SetRunMergeKind(0);
}

}  // namespace

int16 MergeOutcomeOfPasses(int16 frameOutcome, int16 textOutcome, bool* fromText) {
    if (fromText) *fromText = false;
    if (textOutcome != 0) {
        if (fromText) *fromText = textOutcome <= frameOutcome;
        return std::min(frameOutcome, textOutcome);
    }
    return frameOutcome;
}

int32 MergeOutcomeMessage(int16 outcome) {
    const int16 mode = MainPrefs.Get(kPrefPullWalkerOption20026);
    const bool switchOn = MainPrefs.Get(kPrefCatalogUsesDocDefinition) != 0;
    switch (outcome) {
    case 0: return 0;
    case -3: return 120;
    case -2: return mode == 1 ? 122 : 124;
    case -1: return switchOn && mode != 1 ? 123 : 122;
    case -4:
    case 1: return 125;
    default: return 121;
    }
}

void CollectDocumentFonts(IDocument* document, const unsigned char* /*documentName*/) {
    gMerge.tracker.reset();
    ClearTolveChartSelection();
    AddDocumentFontsToList(document);
}

FirstOnLinkTracker* GetMergeFirstOnLinkTracker() { return gMerge.tracker.get(); }
UIDList* GetMergeReplacedItems() { return gMerge.replacedItems.get(); }
UIDList* GetMergeCreatedItems() { return gMerge.createdItems.get(); }

bool AddMergeCreatedItem(const UIDRef& item) {
    if (!gMerge.createdItems || !gMerge.createdItems->Append(item)) return false;
    PublishCreatedItems(item.GetDataBase());
    return true;
}
int32 GetLastMergeSweepCount() { return gMerge.lastSweepCount; }

void PublishMergeItemLists(IDataBase* db) {
    gMerge.replacedItems = std::make_unique<UIDList>(db);
    gMerge.createdItems = std::make_unique<UIDList>(db);
    PublishCreatedItems(db);
}

void UnpublishMergeItemLists(IDataBase* db) {
    if (db) UnpublishCreatedItems(db);
    gMerge.replacedItems.reset();
    gMerge.createdItems.reset();
}

ErrorCode UngroupCreatedGroups() {
    const UIDList* created = gMerge.createdItems.get();
    IDataBase* db = created ? created->GetDataBase() : nullptr;
    if (!db || created->IsEmpty()) return kSuccess;
    InterfacePtr<ILockUtils> locks(GetExecutionContextSession(), UseDefaultIID());
    // The merge publishes its created items on the host's item list for the walks; only a list
    // another plug-in put there names items that must stay grouped.
    InterfacePtr<IItemListUtils> lists(GetExecutionContextSession(), UseDefaultIID());
    const bool ownPublication = lists && lists->GetItemList(db) == *created;
    ErrorCode result = kSuccess;
    for (int32 i = 0; i < created->Length(); ++i) {
        const UIDRef item(db, (*created)[i]);
        if (!db->IsValidUID(item.GetUID()) || db->GetClass(item.GetUID()) != kGroupItemBoss) continue;
        if (GetPreflightCloneGroupMark(item.GetUID()) == 0) continue;
        if (!locks || locks->IsItemLocked(item) || locks->IsLayerLocked(item)) continue;
        if (!ownPublication && IsItemInHostItemList(item)) continue;
        const ErrorCode err = UngroupRecursively(UIDList(item));
        if (result == kSuccess) result = err;
    }
    return result;
}

int32 RunFramesPass(IDocument* document, int16* outcome, unsigned char* outcomeText, int16* abortFlag) {
    const PassWalk walk(document);
    const int16 show = MainPrefs.Get(kPrefShowProgress) != 0 ? 1 : 0;
    int32 frames = 0;
    if (show) {
        const int32 counted = walk.Walk(nullptr, nullptr, walk.scope, &frames, nullptr, nullptr);
        if (counted != 0) return counted;
    }
    TGPXPullFrameCallback walker(show, frames, PMString(kFramesProgressKey), TGPXFrameCallback::kPassOtherFrames,
                                 nullptr, PictureQuestionFlag(), ArticleQuestionFlag(), nullptr, nullptr, 0, nullptr, 0);
    walker.GetSourceInfo(outcome, outcomeText);
    if (walker.GetStatus() != 0) return walker.GetStatus();
    return KeepWalkFailure(walk.Walk(&walker, nullptr, walk.scope, nullptr, nullptr, abortFlag));
}

int32 RunTextPass(IDocument* document, int16* outcome, unsigned char* outcomeText, int16* abortFlag) {
    const PassWalk walk(document);
    const int16 show = MainPrefs.Get(kPrefShowProgress) != 0 ? 1 : 0;
    int32 frames = 0;
    int32 text = 0;
    if (show) {
        const int32 counted = walk.Walk(nullptr, nullptr, kWalkAllPages, &frames, &text, nullptr);
        if (counted != 0) return counted;
    }
    TGPXPullStoryCallback stories(show, text, PMString(kTextProgressKey), nullptr, PictureQuestionFlag(),
                                  ArticleQuestionFlag(), nullptr, nullptr, 0, nullptr, 0);
    stories.GetSourceInfo(outcome, outcomeText);
    if (stories.GetStatus() != 0) return stories.GetStatus();
    TGPXPullFrameCallback textFrames(show, frames, PMString(kTextProgressKey), TGPXFrameCallback::kPassTextFrames,
                                     nullptr, PictureQuestionFlag(), ArticleQuestionFlag(), nullptr, nullptr, 0,
                                     nullptr, 0);
    textFrames.GetSourceInfo(outcome, outcomeText);
    if (textFrames.GetStatus() != 0) return textFrames.GetStatus();
    SetRecomposeFlag(0);
    const int32 walked = walk.Walk(&textFrames, &stories, walk.scope, nullptr, nullptr, abortFlag);
    if (stories.GetStopFlag() & 1) *abortFlag = 1;
    if (GetRecomposeFlag() != 0) {
        IDataBase* db = document->GetDocDataBase();
        (void)RecomposeDocument(UIDRef(db, db->GetRootUID()), 1);  // always 0
        SetRecomposeFlag(0);
    }
    return KeepWalkFailure(walked);
}

int16 RunMergeOnDocument(IDocument* document, const unsigned char* documentName, int16 lastItem,
                         const int16* noDocumentReason, int16* result, int16 status) {
    if (status != 0) return status;
    EngineState& state = gEngineState;
    if (result) *result = 0;
    state.MergeOnDocumentRunning = 1;
    const bool batch = BatchFlag();
    int16 running = 0;
    int16 abortFlag = 0;
    MergeReport report;
    bool writeReports = true;
    if (!document) {
        report.message = noDocumentReason && *noDocumentReason != 0 ? kMergeDocumentNotOpenedMessage
                                                                      : kMergeNoDocumentMessage;
        report.outcomeClass = kDocumentFailed;
    } else {
        writeReports = MergeDocument(document, documentName, report, running, abortFlag, result);
    }

    int16 reportStatus = 0;
    if (writeReports && running == 0 && abortFlag == 0 && !batch && report.outcomeClass < 0) {
        // A single document that failed before it was merged gets no report: the user is told here,
        // or would never hear of it.
        (void)ReportErrorWithArgs(nullptr, static_cast<int16>(report.message), report.text, nullptr,
                                  nullptr);  // 0 only for a number outside the table
    }
    if (writeReports && running == 0 && abortFlag == 0) {
        const bool onePerBatch = batch && MainPrefs.Get(kPrefCatalogMergeOption) != 0;
        if ((report.outcomeClass >= 0 || batch) && (!onePerBatch || lastItem != 0 || report.message != 0)) {
            unsigned char definitionName[kEnginePStrSize];
            SetPStr(definitionName, GetActiveDDFName());
            reportStatus = WriteRunReport(report.outcomeClass, report.message != 0 ? report.message : running,
                                          report.text, definitionName, documentName);
            if (!onePerBatch || lastItem != 0) reportStatus = WriteUnassignedKeysReport(reportStatus);
        }
    }

    state.MergeOnDocumentRunning = 0;
    gMerge.tracker.reset();
    UnpublishMergeItemLists(document ? document->GetDocDataBase() : nullptr);
    return running != 0 ? running : reportStatus;
}

int16 RunPendingMerge(int16 status) {
    if (status != 0) return status;
    EngineState& state = gEngineState;
    if (state.MergeRunning != 0) {
        // A single-document run ends within the tick that started it.
        if (!BatchFlag()) return 0;
        // Without a batch processor on the session no batch can run: the run ends rather than
        // stay active for good.
        InterfacePtr<IVLMBatchProcessor> processor(GetExecutionContextSession(), UseDefaultIID());
        int16 running = 0;
        // What a document's step answers stays with that document (its run report): the batch goes on.
        if (processor) (void)processor->Step(kCatalogBatchOwnerID, running);
        if (running != 0) return 0;
        int16 stopped = 0;
        if (processor) (void)processor->Stop(kCatalogBatchOwnerID, 1, stopped);  // always 0
        const int16 closed = CloseAllDataSources(0);
        EndCatalogRun(kBatchRunEndedMessage);
        ResetMissingFileQuestions();
        state.CatalogProgress = 100;
        return closed;
    }
    if (state.MergePending == 0) return 0;
    state.MergePending = 0;
    state.MergeRunning = 1;
    state.CatalogProgress = 0;
    // A script that fails or is missing does not keep the run from starting.
    (void)RunSessionScripts();
    int16 cancelled = 0;
    const int16 opened = OpenRunReportFile(&cancelled);
    if (opened != 0 || cancelled != 0) {
        ClearTolveChartSelection();
        MainPrefs.Set(kPrefCatalogBatchRun, uint8(0));
        std::memset(state.CatalogRunOptions, 0, sizeof state.CatalogRunOptions);
        state.CatalogOpenDataFirst = 0;
        state.MergeRunning = 0;
        state.CatalogRequestKind = kCatalogRequestNone;
        return opened;
    }
    SetRunMergeKind(kMergeKindCatalog);
    SetUpdateContentFlag(state.CatalogRunOptions[kCatalogUpdateOption] != 0 ? 1 : 0);
    SetKeySearchFlag(state.CatalogRunOptions[kCatalogUpdateOption] != 0 ? 0 : 1);

    if (BatchFlag()) {
        InterfacePtr<IVLMBatchProcessor> processor(GetExecutionContextSession(), UseDefaultIID());
        if (!processor) return 0;
        std::unique_ptr<IVLMBatchItemCallback> callback = std::make_unique<TGPXProcessDocCallback>();
        const int16 openWindow = MainPrefs.Get(kPrefBatchStartOption) != 0 ? 0 : 1;
        (void)processor->Start(kCatalogBatchOwnerID, openWindow, 1, callback);  // always 0
        return 0;
    }

    int16 merged = 0;
    unsigned char frontName[kEnginePStrSize];
    SetPStr(frontName, GetFrontDocumentName());
    merged = SelectLinkReportDocument(frontName, 0);
    if (merged == 0) {
        IDocument* target = DocumentOrFront(state.CatalogRequestedDocument);
        const int16 noDocumentReason = 0;
        merged = RunMergeOnDocument(target, frontName, 1, &noDocumentReason, nullptr, 0);
        ClearLinkReport();
    }
    merged = CloseAllDataSources(merged);
    EndCatalogRun(kSingleRunEndedMessage);
    ResetMissingFileQuestions();
    state.RequestRunActive = 0;
    state.CatalogRequestedDocument = UIDRef();
    state.CatalogRequestKind = kCatalogRequestNone;
    state.CatalogProgress = 100;
    return merged;
}
