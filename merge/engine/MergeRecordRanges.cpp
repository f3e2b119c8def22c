#include "MergeRecordRanges.h"

#include "AssetCollection.h"
#include "BuildDocument.h"
#include "BuildTables.h"
#include "CatalogRunner.h"
#include "ControlBoxes.h"
#include "CurrentDefinitionState.h"
#include "DataSource.h"
#include "DefinitionSet.h"
#include "DocumentSetup.h"
#include "EngineState.h"
#include "FilteredRecordRange.h"
#include "ICommand.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "ISpreadList.h"
#include "ItemMarks.h"
#include "KeywordLinks.h"
#include "LayoutCmds.h"
#include "LayoutIDs.h"
#include "LayoutUtils.h"
#include "MainPrefs.h"
#include "PreflightAssets.h"
#include "Progress.h"
#include "PStrings.h"
#include "ResolvedAssets.h"
#include "MergeDialogs.h"
#include "MergeLaunch.h"
#include "MergePasses.h"
#include "MergeRun.h"
#include "MergeRunState.h"
#include "MergeValidation.h"
#include "RecordRanges.h"
#include "ResourceLists.h"
#include "RuleEvaluation.h"
#include "RunFlags.h"
#include "StackedRecordOrder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int16 kPageRulesAbort = -2000;
constexpr int16 kPassOrderBoth = 0;
constexpr int16 kPassOrderText = 1;
constexpr int16 kPassOrderFrames = 2;

struct RangeOutcome {
    int16 outcome = 0;
    unsigned char text[256] = {};
};
RangeOutcome gRangeOutcome;

bool IsStackedKind(int32 kind) { return kind >= kSequenceCutAndStack && kind <= kSequenceStackSubset; }

// The last page the range's passes walk: its record sets' pages of every template page.
int32 RangeLastPage(const MergeRunRecord& run) {
    int64 sets = run.runRecordCount;
    if (run.sequencingMode == kSequenceCopies) {
        const int64 n = std::max(run.recordsPerPage, 1);
        sets = (sets + n - 1) / n;
    }
    const int64 last = sets * std::max(GetBuildTemplatePageCount(), 0);
    return static_cast<int32>(std::clamp<int64>(last, 0, INT32_MAX));
}

// The passes of a range in `passOrder`; the frame pass's outcome and text, and the text pass's,
// go to their own outputs. The first walk that fails gives the answer; a pass that set the abort
// flag ends them.
int32 RunRangePasses(IDocument* document, int16 passOrder, int16 count, int16* abortFlag, int16* frameOutcome,
                     unsigned char* frameText, int16* textOutcome, unsigned char* textText) {
    auto frames = [&] { return RunMergeFramesPass(document, frameOutcome, frameText, count, abortFlag); };
    auto text = [&] { return RunMergeTextPass(document, textOutcome, textText, count, abortFlag); };
    switch (passOrder) {
    case kPassOrderText: return text();
    case kPassOrderFrames: return frames();
    case kPassOrderBoth: break;
    default: return 0;
    }
    const bool framesFirst = MainPrefs.Get(kPrefFramesPassFirst) != 0;
    const int32 first = framesFirst ? frames() : text();
    if (first != 0 || *abortFlag != 0) return first;
    return framesFirst ? text() : frames();
}

// Records processed, and unless in preview the current record, move past the range's record sets,
// never past the records to process.
void AdvanceRange(MergeRunRecord& run) {
    const int64 sets = run.recordSets;
    int64 taken = 0;
    if (run.sequencingMode == kSequenceCopies)
        taken = sets * run.recordsPerPage;
    else if (IsStackedKind(run.sequencingMode))
        taken = sets;
    const int64 left = std::max<int64>(int64(run.runRecordCount) - run.runProgress, 0);
    taken = std::clamp<int64>(taken, 0, left);
    run.runProgress += static_cast<int32>(taken);
    if (run.preview != 0) return;
    const int64 step = run.sequencingMode == kSequenceCopies ? taken : sets;
    run.currentRecordIndex = static_cast<int32>(std::clamp<int64>(run.currentRecordIndex + step, INT32_MIN, INT32_MAX));
}

}  // namespace

int16 ProcessRecordRange(IDocument* document, int16 passOrder, int16 merge, int16 count, int16* abortFlag,
                         int16 status) {
    if (status != 0) return status;
    gRangeOutcome = RangeOutcome();
    if (!document) return 0;
    IDataBase* db = document->GetDocDataBase();
    MergeRunRecord& run = EditMergeRunState();
    if (merge != 0) {
        PublishMergeItemLists(db);
        EngineState& state = gEngineState;
        // The walkers leave their failures in the running status; one left before the range is
        // not the range's.
        const int16 runningBefore = state.RunStatus;
        state.MergeFirstPage = 1;
        state.MergeLastPage = RangeLastPage(run);
        int16 localAbort = 0;
        int16* abort = abortFlag ? abortFlag : &localAbort;
        if (abortFlag) {
            InterfacePtr<ISpreadList> spreads(db, db->GetRootUID(), UseDefaultIID());
            const int32 spreadCount = spreads ? spreads->GetSpreadCount() : 0;
            if (EvaluatePageRules(document, 1, spreadCount, 1, state.MergeLastPage, GetRunMergeKind(), nullptr,
                                  run.recordSets > 1 ? 1 : 0) == kPageRulesAbort)
                *abort = 1;
        }
        int16 frameOutcome = 0;
        int16 textOutcome = 0;
        unsigned char frameText[256] = {};
        unsigned char textText[256] = {};
        bool walkersFailed = false;
        if (*abort == 0) {
            const int32 walked =
                RunRangePasses(document, passOrder, count, abort, &frameOutcome, frameText, &textOutcome, textText);
            if (walked != 0) status = static_cast<int16>(walked);
            walkersFailed = runningBefore == 0 && state.RunStatus != 0;
            if (walkersFailed) status = state.RunStatus;
        }
        // The outcome is kept also for an aborted range: a walker that could not start because
        // the data could not be opened says so in it.
        bool fromText = false;
        gRangeOutcome.outcome = MergeOutcomeOfPasses(frameOutcome, textOutcome, &fromText);
        if (gRangeOutcome.outcome != 0) {
            const unsigned char* text = fromText ? textText : frameText;
            std::memcpy(gRangeOutcome.text, text, static_cast<size_t>(text[0]) + 1);
        }
        const ErrorCode ungrouped = UngroupCreatedGroups();
        if (ungrouped != kSuccess && status == 0) status = static_cast<int16>(ungrouped);
        if (UIDList* created = GetMergeCreatedItems()) created->Clear();
        state.MergeFirstPage = 0;
        state.MergeLastPage = 0;
        // A stop (the user's, the page rules') ends the range where it is and is no failure. A
        // walker that could not start stops the passes too, and that is a failure: its own, or
        // the outcome of the data it could not open.
        if (*abort != 0) {
            UnpublishMergeItemLists(db);
            if (status != 0 && !walkersFailed && gRangeOutcome.outcome < 0) return RefusedRangeStatus();
            return status;
        }
        const ErrorCode deleted = DeleteFlaggedBuildPages(document);
        if (deleted != kSuccess && status == 0) status = static_cast<int16>(deleted);
        status = CountPageGraphics(UIDRef(db, db->GetRootUID()), status);
        AddDocumentFontsToList(document);
        RefreshDocumentViews(document);
        if (status != 0 || gRangeOutcome.outcome < 0) {
            UnpublishMergeItemLists(db);
            return status;
        }
    }
    AdvanceRange(run);
    if (merge != 0) UnpublishMergeItemLists(db);
    return 0;
}

int16 GetLastRangeOutcome() { return gRangeOutcome.outcome; }
const unsigned char* GetLastRangeOutcomeText() { return gRangeOutcome.text; }

int16 RefusedRangeStatus() {
    const int32 message = MergeOutcomeMessage(gRangeOutcome.outcome);
    if (unsigned char* parameter = gEngineState.MessageParamText)
        std::memcpy(parameter, gRangeOutcome.text, static_cast<size_t>(gRangeOutcome.text[0]) + 1);
    return static_cast<int16>(message != 0 ? message : kRangeNotAdvancedMessage);
}

ErrorCode DeleteFlaggedBuildPages(IDocument* document) {
    if (!document) return kSuccess;
    IDataBase* db = document->GetDocDataBase();
    const int32 rows = GetPageRowCount();
    if (rows == 0 || LayoutUtils::GetPageCount(db) != rows) return kSuccess;
    UIDList pages(db);
    for (int32 row = rows - 1; row >= 0; --row) {
        PageRow page;
        if (!GetPageRow(row, &page) || (page.rowFlag & 1) == 0) continue;
        pages.Append(LayoutUtils::GetNthPage(db, row).GetUID());
        (void)RemovePageRow(row);  // a row inside the table is always removed
    }
    if (pages.IsEmpty()) return kSuccess;
    InterfacePtr<ICommand> command(CmdUtils::CreateCommand(kDeletePageCmdBoss));
    if (!command) return kFailure;
    command->SetItemList(pages);
    return CmdUtils::ProcessCommand(command);
}

namespace {

// Record duplication, control-frame copies and the label order of a module-requested run.
int32 SettleModuleRunCopies(MergeRunRecord& run, int32 mode) {
    if (MainPrefs.Get(kPrefRecordDuplicationOn) != 0 &&
        (mode == kMergeResultOutputFormat || mode == kMergeResultBuildDocument || mode == kMergeResultPreview ||
         mode == kMergeResultPreflightReport)) {
        if (run.recordsPerPage <= 1 && mode == kMergeResultOutputFormat)
            run.copiesFromDialog = true;
        else if (DuplicateRecords(run.definition, run.dataSource, run.dialogCopies, run.dialogCopiesField) != 0)
            return kModuleRunDuplicationFailed;
    }
    if (mode == kMergeResultOutputFormat) {
        UIDRef fileNameBox = kInvalidUIDRef, copiesBox = kInvalidUIDRef;
        int16 stop = 0;
        if (IDataBase* db = run.runDocument.GetDataBase())
            (void)FindControlBoxes(db, &stop, &fileNameBox, &copiesBox);  // the boxes found say it
        if (copiesBox.IsValid() || run.copiesFromDialog) {
            int32 copies = run.dialogCopies;
            PMString field = run.dialogCopiesField;
            int32 slot = 1;
            if (!run.copiesFromDialog && ReadCopiesControlBox(copiesBox, &copies, &field, &slot) != 0)
                return kModuleRunCopiesFailed;
            if (BuildCopiesList(run.definition, run.dataSource, run.sequencingMode, copies, field, slot) != 0)
                return kModuleRunCopiesFailed;
        }
    }
    if (MainPrefs.Get(kPrefLabelSortOn) != 0) {
        LabelSortSettings settings;
        if (GetLabelSortSettings(run.runDocument, &settings) != 0) return kModuleRunLabelSortFailed;
        StackedLayoutOptions options;
        options.firstCount = settings.columns;
        options.secondCount = settings.rows;
        options.orientation = settings.order;
        options.balanceBlanks = settings.firstOption;
        options.reverse = settings.secondOption;
        if (OrderRecordsForStackedLayout(&options) != 0) return kModuleRunLabelSortFailed;
        run.firstRangeRecord = GetRunFirstRecord();
        run.lastRangeRecord = GetRunLastRecord();
        run.rangeStartIndex = run.firstRangeRecord - 1;
    }
    return 0;
}

}  // namespace

int32 PrepareModuleMergeRun() {
    MergeRunRecord& run = EditMergeRunState();
    RecordDefinition* definition = nullptr;
    const unsigned char* name = GetCurrentDefinitionName();
    if (FindDefinitionByName(name, &definition, 0) != 0 || !definition) return kModuleRunNoDefinition;
    run.definition = definition;
    // A merge-mode run puts its data into the document, as the validation's run does: a catalog
    // run that only reported may have left the flag off, and the walkers would then leave the
    // links showing what they showed.
    SetUpdateContentFlag(1);

    DataSourceOpenOptions options;
    options.noDialog = true;
    options.alerts = true;
    int16 dataType = 0;
    run.dataSource = nullptr;
    if (OpenDefinitionDataSource(definition, options, &run.dataSource, &run.openOutcome, &dataType,
                                 run.openOutcomeText, 0) != 0 ||
        !run.dataSource)
        return kModuleRunNoDataSource;
    if (ReindexAttachedDataIfNeeded(name, &definition, 0) != 0) return kModuleRunReindexFailed;
    if (definition) run.definition = definition;
    const bool skipFirst = MainPrefs.Get(kPrefSkipHeaderRecord) != 0;
    SetSkipFirstRecord(skipFirst);
    run.firstRecordOffset = skipFirst ? 1 : 0;
    if (GetRecordsToProcessCount(run.dataSource, run.firstRecordOffset, &run.runRecordCount, &run.totalRecords, 0) !=
        0)
        return kModuleRunCountFailed;
    // The range is settled as the validation settles it, the list's entry read only once the range
    // is known to name one.
    if (SettleRecordRange() != 0) return kModuleRunRangeBeyondData;
    if (LoadDefinitionTables(run.definition) != 0) return kModuleRunTransTablesFailed;
    const int32 settled = SettleModuleRunCopies(run, MainPrefs.Get(kPrefProcessingMode));
    if (settled != 0) return settled;
    StampDateTimeVariables(run.runDocument);
    return 0;
}

namespace {

constexpr const char* kPreflightProgressKey = "0x1B9B00kTGPXExecutingPreFlightMessageStringKey";
constexpr const char* kPreflightDoneProgressKey = "0x1B9B00kTGPXLoadingPreFlightRptDlgMessageStringKey";
constexpr int16 kCloseProgressPercent = -1;

int16 ShowPreflightProgress(const char* key, int16 percent, int16 status) {
    unsigned char text[256] = {};
    GetTranslatedPStr(key, text);
    return UpdateProgressDialog(text, percent, 1, 1, status, 0);
}

// Some record-set row had both a record inside the data and a slot past its end.
bool AnySetHasRecordsAndPad() {
    for (int32 row = 0; row < GetRecordSetRowCount(); ++row) {
        RecordSetRow set;
        if (GetRecordSetRow(row, &set) && (set.inDataFlag & 1) && (set.pastEndFlag & 1)) return true;
    }
    return false;
}

// The passes of the record-set loop over the pre-flight's range, until every record is processed,
// a step fails or the user cancels.
int16 RunPreflightPasses(MergeRunRecord& run, int16* cancel, int16 status) {
    const int32 step = std::max(run.runRecordCount / 10, 1);
    while (status == 0 && run.runProgress != run.runRecordCount && *cancel == 0) {
        const int32 processedBefore = run.runProgress;
        int16 pass = PrepareSetDocument(false, 0);
        pass = ProcessNextRecordSet(cancel, pass);
        if (pass == 0 && MainPrefs.Get(kPrefProcessingMode) == kMergeResultBuildDocument)
            pass = RemoveUnusedBuildPages(run.runDocument, pass);
        run.pagesBuilt += run.recordSets;
        run.recordsUsed += CountUsedRecords(-1);
        if (pass == 0 && AnySetHasRecordsAndPad()) run.overflowFlag = 1;
        status = FinishSetDocument(pass);
        // A range its walkers refused stays where it was; taking it again would refuse it again.
        if (status == 0 && *cancel == 0 && run.runProgress == processedBefore) status = RefusedRangeStatus();
        if (status == 0 && run.runRecordCount > 0 && run.runProgress % step == 0)
            status = ShowPreflightProgress(
                kPreflightProgressKey, static_cast<int16>(int64(run.runProgress) * 100 / run.runRecordCount), status);
    }
    return status;
}

}  // namespace

int16 RunPreflightForRecordRange(IDocument* document, int32 first, int32 last, int32 recordsPerPage,
                                 int32 layoutKind, int16* cancelled) {
    int16 localCancel = 0;
    int16* cancel = cancelled ? cancelled : &localCancel;
    *cancel = 0;
    MergeRunRecord& run = EditMergeRunState();
    ClearPreflightFrameAssets();
    IDataBase* db = document ? document->GetDocDataBase() : nullptr;
    run.runDocument = db ? UIDRef(db, db->GetRootUID()) : UIDRef();
    const int32 count = run.totalRecords;
    const bool firstInside = first - 1 >= 0 && first - 1 < count;
    if (firstInside) run.currentRecordIndex = first - 1;
    // Fewer than one record per page is refused: the run keeps the records per page it had.
    (void)SetRecordsPerPage(recordsPerPage);
    run.sequencingMode = layoutKind;
    run.runProgress = 0;
    run.outputVariant = 0;
    run.runRecordCount = static_cast<int32>(std::clamp<int64>(int64(last) - first + 1, 0, count));

    int16 noMemory = 0;
    int16 status = BeginAssetCollection(&noMemory, 0);
    if (noMemory != 0) {
        *cancel = 1;
    } else {
        run.recordSets = 1;
        status = ShowPreflightProgress(kPreflightProgressKey, 0, status);
        status = RunPreflightPasses(run, cancel, status);
        status = ShowPreflightProgress(kPreflightDoneProgressKey, 100, status);
        status = UpdateProgressDialog(nullptr, kCloseProgressPercent, 0, 0, status, 0);
        // The results go to the user as the run of this request; a range of no records has none.
        if (status == 0 && *cancel == 0 && run.runRecordCount > 0 && run.runProgress == run.runRecordCount)
            *cancel = ShowPreflightResultsDialog(kPreflightDialogForRequest) ? 0 : 1;
    }

    run.runProgress = 0;
    if (firstInside) run.currentRecordIndex = first - 1;
    run.runDocument = UIDRef();
    ClearResolvedAssets();
    status = EndAssetCollection(status);
    run.outputVariant = 1;
    run.overflowFlag = 0;
    run.overflowWarningFlag = 0;
    run.preview = 0;
    run.pagesBuilt = 0;
    run.recordsUsed = 0;
    run.reportPasses = 0;
    run.recordSets = 0;
    run.runRecordCount = 0;
    return status;
}
