// The merge-mode run state machine; see MergeRun.h.
#include "MergeRun.h"

#include "PathUtils.h"

#include "AssetCopy.h"
#include "AssetCollection.h"
#include "BuildDocument.h"
#include "BuildTables.h"
#include "CatalogRunner.h"
#include "CommandSequences.h"
#include "DataPreview.h"
#include "DataSource.h"
#include "DataTagManager.h"
#include "DialogHelpers.h"
#include "DocumentDefinitions.h"
#include "EngineState.h"
#include "IDataBase.h"
#include "IDialog.h"
#include "IDocument.h"
#include "IDocumentLayoutUpdate.h"
#include "IPDFPlacePrefs.h"
#include "ItemMarks.h"
#include "JobDocuments.h"
#include "KeywordLinks.h"
#include "LineLengthTest.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MasterPageHelpers.h"
#include "MergeDialogs.h"
#include "MergeLaunch.h"
#include "MergePasses.h"
#include "MergeRecordRanges.h"
#include "MergeRunState.h"
#include "MergeValidation.h"
#include "Messages.h"
#include "ModuleClients.h"
#include "OutputFormats.h"
#include "OversetReport.h"
#include "PStrings.h"
#include "PageItemCommands.h"
#include "PreflightAssets.h"
#include "PreflightReport.h"
#include "PreflightResults.h"
#include "Progress.h"
#include "ReportPasses.h"
#include "Reports.h"
#include "ResourceLists.h"
#include "RunFlags.h"
#include "RunStateHelpers.h"
#include "SessionScripts.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <cstring>

namespace {

// The progress texts of the record-set loop.
constexpr const char* kLoopProgressKey = "0x1B9B00kTGPXExecutingPreFlightMessageStringKey";
constexpr const char* kLoopDoneProgressKey = "0x1B9B00kTGPXLoadingPreFlightRptDlgMessageStringKey";
// The encoding a requested pre-flight report is written in.
constexpr int32 kPreflightReportEncoding = 0;
// The asset copy of a requested pre-flight run verifies the copies and shows no progress.
constexpr int16 kAssetCopyVerify = 1;
constexpr int16 kAssetCopyNoProgress = 0;
// A closed percent: bit 15 closes the progress display.
constexpr int16 kCloseProgress = -1;

struct SavedHostSetting {
    bool saved = false;
    int32 first = 0;
    int16 second = 0;
};

struct MergeRunFlags {
    int16 mayFinish = 1;
    int16 cancel = 0;
    int16 preflightDialogShown = 0;
    uint8 previewRefresh = 0;
    uint8 setProcessing = 0;
    int32 pendingMode = -1;
    SavedHostSetting hostSetting;
    PreflightOutputRequests preflightOutputs;
    // The modeless report dialog the run waits for (one reference): once it is no longer open the
    // run may finish, whether or not its controller said so.
    IDialog* waitingDialog = nullptr;
};

MergeRunFlags gFlags;

int32 ProcessingMode() { return MainPrefs.Get(kPrefProcessingMode); }

bool IsLineTest(int32 mode) { return mode == kMergeResultShortestLineTest || mode == kMergeResultLongestLineTest; }
bool IsOutputMode(int32 mode) { return mode == kMergeResultOutputFormat || mode == kProcessingModeOutputVariant; }
// The modes whose record sets run through the record-set loop.
bool IsLoopMode(int32 mode) {
    return mode == kMergeResultBuildDocument || mode == kMergeResultMergeCurrentDocument || mode == kMergeResultPreview ||
           IsLineTest(mode) || mode == kMergeResultPreflightReport || mode == kMergeResultTest;
}
// The modes that merge records (their finish tells of pad text beside records).
bool IsMergingMode(int32 mode) {
    return IsOutputMode(mode) || IsLoopMode(mode) || mode == kMergeResultProofLinks;
}
bool IsStackedKind(int32 kind) { return kind >= kSequenceCutAndStack && kind <= kSequenceStackSubset; }

// The host's PDF place setting (crop and transparent background) as one two-value setting.
InterfacePtr<IPDFPlaceSetting> HostPdfSetting() {
    return InterfacePtr<IPDFPlaceSetting>(GetSessionWorkspace(), UseDefaultIID());
}

// Saves the host setting and, when the preferences name a default PDF crop, sets it from them.
void SaveAndSetHostSetting() {
    InterfacePtr<IPDFPlaceSetting> setting = HostPdfSetting();
    gFlags.hostSetting = SavedHostSetting();
    if (!setting) return;
    setting->GetValues(&gFlags.hostSetting.first, &gFlags.hostSetting.second);
    gFlags.hostSetting.saved = true;
    if (MainPrefs.Get(kPrefPdfCropKind) == 0) return;
    // Every mapped crop is a box the host knows: the set cannot be refused.
    (void)setting->SetValues(MapPdfCropSetting(), static_cast<int16>(MainPrefs.Get(kPrefPdfTransparentBackground)));
}

void RestoreHostSetting() {
    if (!gFlags.hostSetting.saved) return;
    InterfacePtr<IPDFPlaceSetting> setting = HostPdfSetting();
    // The values were read from the host itself, so it takes them back.
    if (setting) (void)setting->SetValues(gFlags.hostSetting.first, gFlags.hostSetting.second);
    gFlags.hostSetting = SavedHostSetting();
}

// Waits for `dialog` (taking over its reference); without one nothing would let the run finish.
void WaitForDialog(IDialog* dialog) {
    if (!dialog) {
        gFlags.mayFinish = 1;
        return;
    }
    if (gFlags.waitingDialog) gFlags.waitingDialog->Release();
    gFlags.waitingDialog = dialog;
}

// The dialog the run waited for has closed: the run may finish.
void NoteClosedDialog() {
    if (!gFlags.waitingDialog || gFlags.waitingDialog->IsOpen()) return;
    gFlags.waitingDialog->Release();
    gFlags.waitingDialog = nullptr;
    MarkPostMergeDialogDone();
}

void ForgetWaitingDialog() {
    if (gFlags.waitingDialog) gFlags.waitingDialog->Release();
    gFlags.waitingDialog = nullptr;
}

// Opens (or updates) the progress display of the loop with the translation of `key`.
int16 ShowLoopProgress(const char* key, int16 percent, int16 modal, int16 status) {
    unsigned char text[256] = {};
    if (key) GetTranslatedPStr(key, text);
    return UpdateProgressDialog(key ? text : nullptr, percent, 1, 1, status, modal);
}

// Some record-set row had both a record inside the data and a slot past its end.
bool AnySetHasRecordsAndPad() {
    for (int32 row = 0; row < GetRecordSetRowCount(); ++row) {
        RecordSetRow set;
        if (GetRecordSetRow(row, &set) && (set.inDataFlag & 1) && (set.pastEndFlag & 1)) return true;
    }
    return false;
}

// Step 2 of the record-set loop's modes: the passes over the run's record sets in one command
// sequence, behind the progress display.
int16 RunRecordSetLoop(MergeRunRecord& run, int32 mode, int16 status) {
    const int16 modal = CountsBeforePasses() && IsCollectingAssets() && gFlags.preflightDialogShown == 0 ? 1 : 0;
    status = ShowLoopProgress(kLoopProgressKey, 0, modal, status);
    const bool displayOpened = status == 0;

    ICommandSequence* sequence = nullptr;
    bool sequenceBegun = false;
    if (displayOpened && run.runProgress != run.runRecordCount && gFlags.cancel == 0) {
        PMString name;
        GetMergeResultsPopupKey(mode, name);
        // The earlier preview's changes go first, so that previews do not pile up. No earlier
        // preview step (1) leaves the document as it is.
        if (mode == kMergeResultPreview && MainPrefs.Get(kPrefPreviewPrintSimulation) != 0) {
            PMString previewName;
            GetMergeResultsPopupKey(kMergeResultPreview, previewName);
            (void)UndoToNamedStep(previewName, GetFrontDocument());
        }
        sequence = BeginCommandSequenceForString(name, name.IsEmpty() ? 0 : 1);
        // Merging without a sequence would leave changes no undo step can take back: stop.
        if (!sequence) {
            ReportErrorKey(kTGPXErrorMergeSequenceFailedKey);
            status = kMergeStoppedStatus;
        }
        sequenceBegun = sequence != nullptr;
    }

    bool firstPass = true;
    const int32 step = std::max(run.runRecordCount / 10, 1);
    while (status == 0 && run.runProgress != run.runRecordCount && gFlags.cancel == 0) {
        const int32 processedBefore = run.runProgress;
        int16 pass = PrepareSetDocument(firstPass && mode != kMergeResultPreflightReport, 0);
        firstPass = false;
        pass = ProcessNextRecordSet(&gFlags.cancel, pass);
        if (pass == 0 && mode == kMergeResultBuildDocument) pass = RemoveUnusedBuildPages(run.runDocument, pass);
        run.pagesBuilt += run.recordSets;
        run.recordsUsed += CountUsedRecords(-1);
        if (pass == 0 && AnySetHasRecordsAndPad()) run.overflowFlag = 1;
        status = FinishSetDocument(pass);
        // A range its walkers refused leaves it unadvanced: merging it again would refuse it again.
        if (status == 0 && gFlags.cancel == 0 && run.runProgress == processedBefore) status = RefusedRangeStatus();
        if (status != 0) break;

        if (MainPrefs.Get(kPrefPreviewEndOption) != 0 && (mode == kMergeResultPreview || mode == kMergeResultTest)) {
            const int32 walk = RunOversetReportPass(GetFrontDocument(), &gFlags.cancel);
            gFlags.previewRefresh = 1;
            status = static_cast<int16>(walk);
            break;
        }
        if (run.runRecordCount > 0 && run.runProgress % step == 0)
            status = ShowLoopProgress(kLoopProgressKey, static_cast<int16>(int64(run.runProgress) * 100 / run.runRecordCount),
                                      modal, status);
        if (IsDataPreviewOpen()) {
            gFlags.previewRefresh = 1;
            DeselectAll();
        }
    }

    if (sequenceBegun) {
        const ErrorCode ended = EndCommandSequenceIfAny(sequence);
        // The host took the sequence's changes back: the merge did not happen.
        if (ended != kSuccess && status == 0) {
            ReportErrorKey(kTGPXErrorMergeSequenceFailedKey);
            status = kMergeStoppedStatus;
        }
    }
    if (gFlags.cancel != 0 && IsDataPreviewOpen()) CloseDataPreview();
    status = ShowLoopProgress(kLoopDoneProgressKey, 100, modal, status);
    return UpdateProgressDialog(nullptr, kCloseProgress, 0, 0, status, 0);
}

}  // namespace

// ---- The steps -------------------------------------------------------------------------------

int16 RunPostMergeSteps(int16 status) {
    if (status != 0) return status;
    return FinishMergeRun(RunMergeRecordSets(SetUpMergeRun(0)));
}

int16 SetUpMergeRun(int16 status) {
    MergeRunRecord& run = EditMergeRunState();
    if (run.runState != kMergeRunSetUp) return status;
    // A run that cannot be set up is finished at once, so that what it holds is let go.
    if (status != 0) {
        run.runState = kMergeRunFinishing;
        return status;
    }
    const int32 mode = ProcessingMode();
    int16 finishNow = 0;

    // A missing scripts folder is no failure, and a script that failed has had its alert.
    (void)RunSessionScripts();
    gEngineState.MergeOnDocumentRunning = 1;
    DeselectAll();
    NotifyOutputPhase(true);
    // The 2D-barcode module may be absent; the run goes on without it.
    (void)TwoDBarcodeResetRun();
    MainPrefs.Set(kPrefModuleFlagStyles, uint8(IsStylesEnablerPresent() == 0 ? 1 : 0));
    SaveAndSetHostSetting();

    // The stack window.
    const int32 kind = run.sequencingMode;
    const int32 first = run.firstRangeRecord;
    int32 last = run.lastRangeRecord;
    if (kind == kSequenceCopies) {
        run.stackSubsetFirst = first - 1;
        run.stackSubsetLast = run.totalRecords;
    } else if (kind == kSequenceCutAndStack || kind == kSequenceStackRange) {
        run.stackSubsetFirst = 0;
        run.stackSubsetLast = run.totalRecords;
    } else if (kind == kSequenceStackSubset) {
        run.stackSubsetFirst = first - 1;
        run.stackSubsetLast = last;
    }

    // Records per page, at least 1: every count below divides by it.
    const int32 perPage = IsLineTest(mode) ? 1 : std::max(GetDocumentMergeSurvey().highestSlot, 1);
    run.recordsPerPage = perPage;

    // The range: a stacked layout takes one record per stack position.
    if (kind == kSequenceCutAndStack || kind == kSequenceStackSubset)
        last = (first - 1) + static_cast<int32>((int64(last) - first + 1 + perPage - 1) / perPage);
    run.lastRangeRecord = last;
    run.rangeStartIndex = first - 1;
    run.currentRecordIndex = first - 1;
    run.runRecordCount = std::max(last - first + 1, 0);
    run.runProgress = 0;

    if (kind == kSequenceCopies) run.recordSets = (run.runRecordCount + perPage - 1) / perPage;
    else if (IsStackedKind(kind)) run.recordSets = run.runRecordCount;

    const int16 padPreference = MainPrefs.Get(kPrefNoDataHandling) == 1 ? 1 : 0;
    switch (mode) {
    case kMergeResultBuildDocument:
        if (kind == kSequenceCopies) run.overflowWarningFlag = padPreference;
        break;
    case kMergeResultMergeCurrentDocument:
        run.singleSet = 1;
        run.recordSets = 1;
        if (kind == kSequenceCopies) {
            run.runRecordCount = perPage;
            run.overflowWarningFlag = padPreference;
        } else if (IsStackedKind(kind)) {
            run.runRecordCount = 1;
        }
        break;
    case kProcessingModeOutputVariant:
    case kMergeResultOutputFormat:
        if (mode == kProcessingModeOutputVariant) {
            run.recordSets = 1;
            run.outputVariant = 1;
        }
        if (kind == kSequenceCopies) run.overflowWarningFlag = padPreference;
        run.processedDocument = run.runDocument;
        if (HandOffOutputJob(MainPrefs.Get(kPrefOutputFormatCode)) == 0) gFlags.mayFinish = 0;
        run.runDocument = kInvalidUIDRef;
        break;
    case kMergeResultPreview: {
        gFlags.mayFinish = 0;
        run.preview = 1;
        run.singleSet = 1;
        run.runRecordCount = 0;
        run.recordSets = 1;
        if (!OpenRunDataPreview(MainPrefs.Get(kPrefPreviewValue1), MainPrefs.Get(kPrefPreviewValue2), run.runDocument))
            gFlags.mayFinish = 1;  // without its dialog nothing would ever let the run finish
        break;
    }
    case kMergeResultProofLinks:
        run.recordSets = 0;
        run.runRecordCount = 0;
        break;
    case kMergeResultLinkReport:
    case kMergeResultOversetTextReport:
        gFlags.mayFinish = 0;
        run.recordSets = 0;
        run.runRecordCount = 0;
        break;
    case kMergeResultShortestLineTest:
    case kMergeResultLongestLineTest:
        status = RunLineLengthTest(run.definition, run.dataSource, run.openSecondCode,
                                   run.firstRecordOffset + first - 1, run.runRecordCount, 1,
                                   mode == kMergeResultLongestLineTest ? 1 : 0, &finishNow, status);
        run.runRecordCount = 1;
        run.recordSets = 1;
        break;
    case kMergeResultPreflightReport: {
        status = BeginAssetCollection(&finishNow, status);
        gFlags.mayFinish = 0;
        run.recordSets = 1;
        const DocumentMergeSurvey& survey = GetDocumentMergeSurvey();
        if (survey.frameLinks == 0 && survey.kind2Links == 0 && survey.groupPictures == 0) run.runRecordCount = 0;
        break;
    }
    default: break;
    }

    run.reportPasses = 0;
    run.runState = finishNow != 0 || status != 0 ? kMergeRunFinishing : kMergeRunRecordSets;
    if (run.moduleJobState == kModuleJobBegun) run.moduleJobState = kModuleJobRunSetUp;
    return status;
}

int16 RunMergeRecordSets(int16 status) {
    MergeRunRecord& run = EditMergeRunState();
    if (run.runState != kMergeRunRecordSets) return status;
    const int32 mode = ProcessingMode();

    if (status == 0) {
        if (IsOutputMode(mode)) {
            // The stop the requester asked for goes to the module with this poll; the module
            // answers in the same byte whether it still works.
            uint8 busy = run.stopRequest;
            run.stopRequest = 0;
            void* const values[7] = {&run.moduleProgress, &run.moduleCounts[0], &run.moduleCounts[1],
                                     &run.moduleCounts[2], &run.moduleCounts[3], &run.moduleCountFlag,
                                     &run.moduleStatusText};
            // A module that no longer answers works no more either: the run must not wait for it.
            if (PollOutputModule(MainPrefs.Get(kPrefOutputFormatCode), &busy, values) != 0 || busy == 0)
                gFlags.mayFinish = 1;
        } else if (IsLoopMode(mode)) {
            status = RunRecordSetLoop(run, mode, status);
        } else if (mode == kMergeResultProofLinks) {
            PMString name;
            GetMergeResultsPopupKey(mode, name);
            ICommandSequence* sequence = BeginCommandSequenceForString(name, name.IsEmpty() ? 0 : 1);
            if (!sequence) {
                ReportErrorKey(kTGPXErrorMergeSequenceFailedKey);
                status = kMergeStoppedStatus;
            } else {
                status = ProcessNextRecordSet(&gFlags.cancel, status);
                const ErrorCode ended = EndCommandSequenceIfAny(sequence);
                if (ended != kSuccess && status == 0) {
                    ReportErrorKey(kTGPXErrorMergeSequenceFailedKey);
                    status = kMergeStoppedStatus;
                }
            }
        } else if (mode == kMergeResultLinkReport) {
            if (run.reportPasses == 0) {
                status = ProcessNextRecordSet(&gFlags.cancel, status);
                WaitForDialog(OpenKeptModelessPluginDialog(kVarLinkReportDialogRsrcID));
            }
        } else if (mode == kMergeResultOversetTextReport) {
            if (run.reportPasses == 0) {
                status = ProcessNextRecordSet(&gFlags.cancel, status);
                SetOversetReportDialogMode(0);
                WaitForDialog(OpenOversetReportDialog());
            }
        }
        if (mode == kMergeResultPreflightReport && run.runProgress == run.runRecordCount && gFlags.cancel == 0 &&
            gFlags.preflightDialogShown == 0 && status == 0) {
            if (gEngineState.RequestRunActive != 0) {
                WritePreflightOutputs();
            } else {
                gFlags.preflightDialogShown = 1;
                WaitForDialog(OpenPreflightResultsDialog(kPreflightDialogForMerge));
            }
        }
    }

    NoteClosedDialog();
    // The preview's dialog closed: nothing is left to preview.
    if (mode == kMergeResultPreview && !IsDataPreviewOpen()) MarkPostMergeDialogDone();
    if (status != 0 || gFlags.cancel == 1) {
        gFlags.mayFinish = 1;
        run.runState = kMergeRunFinishing;
    } else if (gFlags.mayFinish == 1) {
        run.runState = kMergeRunFinishing;
    }
    return status;
}

int16 FinishMergeRun(int16 status) {
    MergeRunRecord& run = EditMergeRunState();
    if (run.runState != kMergeRunFinishing) return status;
    const int32 mode = ProcessingMode();

    if (IDocument* target = GetDocument(run.runDocument.GetDataBase())) {
        InterfacePtr<IDocumentLayoutUpdate> layout(target, UseDefaultIID());
        if (layout) (void)layout->UpdateLayout();  // the count of stories composed is of no use here
    }
    RestoreHostSetting();

    if (IsMergingMode(mode) && run.overflowFlag == 1 && run.overflowWarningFlag == 1)
        (void)ReportError(nullptr, kPadTextBesideRecordsMessage);  // answers 0 for a message in range
    // What the run held goes whatever its mode: a report run keeps no definition or document for
    // later readers to trust.
    run.runDocument = kInvalidUIDRef;
    run.overflowFlag = 0;
    run.overflowWarningFlag = 0;
    run.outputVariant = 0;
    run.runRecordCount = 0;
    run.runProgress = 0;
    run.preview = 0;
    run.singleSet = 0;
    run.pagesBuilt = 0;
    run.recordsUsed = 0;
    run.definition = nullptr;
    run.dataSource = nullptr;
    run.openOutcome = 0;
    run.openSecondCode = 0;
    std::memset(run.openOutcomeText, 0, sizeof run.openOutcomeText);
    ResetMissingFileQuestions();
    ClearFontInventory();
    gFlags.preflightDialogShown = 0;
    gFlags.preflightOutputs = PreflightOutputRequests();
    ClearJobCopyFlag();
    // The saved copy of the tables was this run's: the next run's first pass takes its own.
    SetBuildSnapshotTaken(0);
    ClearMasterSpreadLinkTable();
    ClearPreflightAssetList();
    if (mode == kMergeResultLinkReport) ClearVariableLinkReport();
    if (mode == kMergeResultOversetTextReport) ClearOversetReportEntries();

    status = CloseAllDataSources(status);

    ClearOutputJobParameters();
    gFlags.mayFinish = 1;
    run.reportPasses = 0;
    run.runState = kMergeRunIdle;
    if (run.moduleJobState == kModuleJobRunSetUp) run.moduleJobState = kModuleJobNone;
    gEngineState.RequestRunActive = 0;
    GetMainMergeDialogResult().resultWord = 1;
    NotifyOutputPhase(false);
    // The 2D-barcode module may be absent; the run has ended either way.
    (void)TwoDBarcodeResetRun();
    gFlags.cancel = 0;
    gEngineState.MergeOnDocumentRunning = 0;
    SetSmartTagsFlag(0);

    ForgetWaitingDialog();
    if (mode == kMergeResultPreview) CloseDataPreview();
    if (mode == kMergeResultPreview || mode == kMergeResultTest) LoadDocumentMergeSetup(GetFrontDocument());
    if (mode != kMergeResultOutputFormat && mode != kProcessingModeOutputVariant) run.moduleProgress = 100;

    if (IsLineTest(mode)) {
        if (ShowOversetReport(1) != 0) {
            PMString name;
            GetMergeResultsPopupKey(mode, name);
            // 1: the document has no step of that name, and nothing is undone.
            (void)UndoToNamedStep(name, GetFrontDocument());
        }
        ClearLineTestResults();
    } else if ((mode == kMergeResultBuildDocument || mode == kMergeResultMergeCurrentDocument) &&
               MainPrefs.Get(kPrefPreviewEndOption) != 0) {
        (void)ShowOversetReport(0);  // the report only informs
    }

    ClearKeywordStamps();
    if (gFlags.pendingMode != -1) {
        MainPrefs.Set(kPrefProcessingMode, gFlags.pendingMode);
        (void)SavePrefsFile();  // a failed save has shown its own alert
        gFlags.pendingMode = -1;
    }
    DeselectAll();
    return status;
}

int16 ProcessNextRecordSet(int16* cancelFlag, int16 status) {
    if (status != 0) return status;
    const MergeRunRecord& run = EditMergeRunState();
    IDocument* document = GetDocument(run.runDocument.GetDataBase());
    if (!document) return 0;
    struct Processing {
        Processing() { gFlags.setProcessing = 1; }
        ~Processing() { gFlags.setProcessing = 0; }
    } processing;

    const int32 mode = ProcessingMode();
    const int16 passOrder = MainPrefs.Get(kPrefPassOrder);
    if (IsOutputMode(mode) || IsLoopMode(mode) || mode == kMergeResultMergeCurrentDocument)
        return ProcessRecordRange(document, passOrder, 1, 1, cancelFlag, 0);
    if (mode == kMergeResultProofLinks) {
        int32 slots = 0;
        (void)CountRecordSelection(&slots);  // whether the slots are consecutive does not matter here
        SetShowSequenceNumbersFlag(slots > 1 ? 1 : 0);
        const bool framesFirst = passOrder == kPassOrderFrames ||
                                 (passOrder != kPassOrderText && MainPrefs.Get(kPrefFramesPassFirst) != 0);
        int32 walk = framesFirst ? RunFrameProofPass(document, cancelFlag) : RunTextProofPass(document, cancelFlag);
        const bool both = passOrder != kPassOrderText && passOrder != kPassOrderFrames;
        if (walk == 0 && both && (!cancelFlag || *cancelFlag == 0))
            walk = framesFirst ? RunTextProofPass(document, cancelFlag) : RunFrameProofPass(document, cancelFlag);
        return static_cast<int16>(walk);
    }
    if (mode == kMergeResultLinkReport) {
        bool abort = cancelFlag && *cancelFlag != 0;
        status = CollectVariableLinkUsage(document, passOrder, &abort, 0);
        if (abort && cancelFlag) *cancelFlag = 1;
        return status;
    }
    if (mode == kMergeResultOversetTextReport) {
        const int32 walk = RunOversetReportPass(document, cancelFlag);
        CountReportPass();
        return static_cast<int16>(walk);
    }
    return 0;
}

void MarkPostMergeDialogDone() { gFlags.mayFinish = 1; }

int16 ShowOversetReport(int16 mode) {
    if (IDocument* front = GetFrontDocument()) {
        int16 abort = 0;
        const int32 walk = RunOversetReportPass(front, &abort);
        // The dialog lists what the pass found; a failed pass reaches the user at the next tick.
        if (walk != 0 && gEngineState.RunStatus == 0) gEngineState.RunStatus = static_cast<int16>(walk);
    }
    SetOversetReportDialogMode(mode);
    if (!ShowOversetReportDialog()) return 0;
    return GetOversetReportAnswer();
}

void SetPreflightOutputRequests(const PreflightOutputRequests& requests) { gFlags.preflightOutputs = requests; }
const PreflightOutputRequests& GetPreflightOutputRequests() { return gFlags.preflightOutputs; }

int16 TakePreflightOutputPaths(const char* reportPath, const char* assetFolder) {
    const bool report = reportPath && reportPath[0];
    const bool assets = assetFolder && assetFolder[0];
    // Both are written after the run, by the report writer and the asset copy: a path through a
    // link, or onto something that is not of its kind, would send them elsewhere.
    if (report && !IsTakeableOutputPath(reportPath, RequestedPathKind::RegularFile)) return kRequestedPathRefused;
    if (assets && !IsTakeableOutputPath(assetFolder, RequestedPathKind::Folder)) return kRequestedPathRefused;
    PreflightOutputRequests& requests = gFlags.preflightOutputs;
    requests.reportPath.Clear();
    requests.assetFolder.Clear();
    if (report) requests.reportPath.SetUTF8String(reportPath);
    if (assets) requests.assetFolder.SetUTF8String(assetFolder);
    return 0;
}

void WritePreflightOutputs() {
    PreflightOutputRequests& requests = gFlags.preflightOutputs;
    if (!requests.reportPath.IsEmpty()) {
        WritePreflightReportFile(requests.reportPath.GetUTF8String().c_str(), kPreflightReportEncoding);
        requests.reportPath.Clear();
    }
    if (!requests.assetFolder.IsEmpty() || requests.assetCopyOption >= 0 || requests.manifest) {
        const int16 copied = CopyAssetsWithManifest(requests.assetFolder.GetUTF8String().c_str(),
                                                    requests.assetCopyOption, kAssetCopyVerify, kAssetCopyNoProgress);
        // The manifest could not be started: the requester learns it from the missing manifest,
        // and the user at the next tick.
        if (copied != 0 && gEngineState.RunStatus == 0) gEngineState.RunStatus = copied;
        requests.assetFolder.Clear();
    }
    if (requests.resultsJson) {
        PMString json;
        if (WritePreflightResultsJson(&json, kPreflightAssetsFromResolvedTable, nullptr) == 0)
            (void)SetPreflightInfoData(EditMergeRunState().runDocument, json);  // 1 only without a document
        requests.resultsJson = false;
    }
    gFlags.mayFinish = 1;
}

// ---- The run's flags -----------------------------------------------------------------------

void ResetMergeRunFlags() {
    RestoreHostSetting();
    ForgetWaitingDialog();
    gFlags = MergeRunFlags();
}

int16 GetMayFinishFlag() { return gFlags.mayFinish; }
int16* MergeRunCancelFlag() { return &gFlags.cancel; }
void CancelMergeRun() { gFlags.cancel = 1; }
bool IsPreflightDialogShown() { return gFlags.preflightDialogShown != 0; }
uint8 GetPreviewRefreshFlag() { return gFlags.previewRefresh; }
void ClearPreviewRefreshFlag() { gFlags.previewRefresh = 0; }
bool IsProcessingRecordSet() { return gFlags.setProcessing != 0; }
int32 GetPendingProcessingMode() { return gFlags.pendingMode; }
void SetPendingProcessingMode(int32 mode) { gFlags.pendingMode = mode; }

// ---- The dialogs ---------------------------------------------------------------------------

void TGPXPostMergeDialogController::ApplyDialogFields(WidgetID) {
    InterfacePtr<IDialog> dialog(this, UseDefaultIID());
    if (dialog && dialog->GetResourceID() == kOversetReportDialogRsrcID) SetOversetReportAnswer(1);
}

void TGPXPostMergeDialogController::ClosingDialog() { MarkPostMergeDialogDone(); }
