// The merge-mode run state machine: the idle task carries a validated run (run state 1, see
// MergeValidation.h) through set-up, the record-set loop and the finish, one call of
// RunPostMergeSteps per tick. Each step acts only in its own run state, so a tick goes from set-up
// to the finish when nothing has to wait; an output-format module still working, or a report,
// preview or pre-flight dialog still open, keeps the run in state 2 across ticks until the module
// reports that it is done or the dialog calls MarkPostMergeDialogDone.
//
// The run's module-level flags (may finish, cancel, pre-flight dialog shown, preview refresh, set
// processing, pending mode, the saved host setting, the open preview dialog, the pre-flight output
// requests) live in one struct in MergeRun.cpp and are reached only through the functions below.
#pragma once

#include "IDialog.h"
#include "PMString.h"
#include "PMTypes.h"

// The status a run stops with after it has told the user why itself (a command sequence that
// could not begin, kTGPXErrorMergeSequenceFailedKey): no numbered message goes with it.
constexpr int16 kMergeStoppedStatus = -1;
// Shown at the finish when a set had records and pad text beside each other.
constexpr int16 kPadTextBesideRecordsMessage = 198;

// One idle step: a non-zero status is returned unchanged; else the finish of the record-set loop
// of the set-up, each acting only in its own run state.
[[nodiscard]] int16 RunPostMergeSteps(int16 status);

// The three steps; each returns the status unchanged while the run state is not its own. A
// non-zero status sends the run to its finish (the set-up and the loop then do nothing more), and
// the finish always runs to its end, returning what closing the data sources answers.
[[nodiscard]] int16 SetUpMergeRun(int16 status);
[[nodiscard]] int16 RunMergeRecordSets(int16 status);
[[nodiscard]] int16 FinishMergeRun(int16 status);

// Processes the run's record sets by mode (the record range for the merging modes, the proof
// passes, the variable-link usage, the overset-report pass). A non-zero status is returned; 0 with
// no target document. `cancelFlag` is the run's stop flag, which the walkers may set.
[[nodiscard]] int16 ProcessNextRecordSet(int16* cancelFlag, int16 status);

// The report, preview and pre-flight dialogs call it when applied or cancelled: the run may finish.
void MarkPostMergeDialogDone();

// Runs the overset-report pass on the front document, opens the overset report dialog modally in
// `mode` (1: after a line test, its OK undoes the test) and answers the dialog's answer.
[[nodiscard]] int16 ShowOversetReport(int16 mode);

// What a module-requested pre-flight run asked to be written when it ends.
struct PreflightOutputRequests {
    PMString reportPath;   // the pre-flight report file (UTF-8 path; empty: none)
    PMString assetFolder;  // the folder to copy the assets into, beside their manifest (empty: none)
    int32 assetCopyOption = -1;  // 0 or more: copy the assets with this download option
    bool manifest = false;       // write the assets manifest
    bool resultsJson = false;    // store the results JSON with the target document
};
void SetPreflightOutputRequests(const PreflightOutputRequests& requests);
const PreflightOutputRequests& GetPreflightOutputRequests();
// The two paths a requester names for a module-requested pre-flight run (UTF-8; null or empty: not
// asked for): the report file and the folder the assets are copied into. Each must be absolute and
// be, or become, a regular file (the report) or a folder (the assets) reached through no symbolic
// link (IsTakeableOutputPath, util/PathUtils.h); nothing that is there is deleted. 0 with both
// taken into the run's requests; kRequestedPathRefused (-1), nothing set, when either is refused.
constexpr int16 kRequestedPathRefused = -1;
[[nodiscard]] int16 TakePreflightOutputPaths(const char* reportPath, const char* assetFolder);

// Writes what the module-requested pre-flight run asked for, forgets each request it served and
// lets the run finish.
void WritePreflightOutputs();

// ---- The run's flags -----------------------------------------------------------------------

// Back to no run: may finish, nothing cancelled, no pending mode, nothing saved, no dialog.
// Start-up, shut-down and tests call it.
void ResetMergeRunFlags();

// 1 when nothing outside the loop is pending.
int16 GetMayFinishFlag();
// The run's stop flag: the progress display or a dialog sets it when the user stops; it is tested
// before every record set and cleared at the finish.
int16* MergeRunCancelFlag();
void CancelMergeRun();
// Whether the pre-flight results dialog has been opened for this run.
bool IsPreflightDialogShown();
// The data preview must redraw its record display; the preview clears it when it has.
uint8 GetPreviewRefreshFlag();
void ClearPreviewRefreshFlag();
// True while ProcessNextRecordSet runs.
bool IsProcessingRecordSet();
// A processing mode to restore at the finish (-1: none); module requests set it.
int32 GetPendingProcessingMode();
void SetPendingProcessingMode(int32 mode);

// ---- The dialogs ---------------------------------------------------------------------------

// The class of the dialogs a run waits for: the data preview (278), the variable-link report (281),
// the pre-flight results (299) and the overset report (309).
constexpr ClassID kTGPXPostMergeDialogBoss{0x1B9B70};
constexpr ImplementationID kTGPXPostMergeDialogControllerImpl{0x1B9B70};

// Their controller: closing the dialog (OK, Cancel, or closed from code) lets the run finish
// (MarkPostMergeDialogDone); OK in the overset report answers 1. Until each dialog is built it
// holds OK and Cancel alone (plugins/px_tag_display/PXTagDisplayViews.cpp).
class TGPXPostMergeDialogController : public CDialogController {
public:
    using CDialogController::CDialogController;
    void ApplyDialogFields(WidgetID widget) override;
    void ClosingDialog() override;
};
