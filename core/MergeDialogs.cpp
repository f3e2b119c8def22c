// The merge dialogs and the variable-link report; see MergeDialogs.h.
#include "MergeDialogs.h"

#include "DialogHelpers.h"
#include "EngineState.h"
#include "IDialog.h"
#include "MainPrefsBlock.h"
#include "EngineHooks.h"
#include "Messages.h"
#include "Reports.h"

#include <cstring>

namespace {

// Opens the plug-in's modal dialog; true when it closed with OK. A dialog the plug-in lacks
// counts as cancelled: nothing may start without the user's choice.
bool ConfirmedModalDialog(int32 rsrcID) {
    // Open returns once the modal dialog has closed, so the cancelled state is read after it.
    InterfacePtr<IDialog> dialog(DialogManager::CreateNewDialog(kTGPXDialogPluginID, rsrcID, DialogModality::kModal));
    if (!dialog) return false;
    dialog->Open();
    return !dialog->WasCancelled();
}

// Nothing is merged here: the options are recorded and the pending mark is set last, once they are
// complete. The batch preference changes in memory; no preferences file is written here.
void SetCatalogRun(uint8 first, uint8 second, uint8 third, uint8 batch) {
    EngineState& state = gEngineState;
    state.CatalogRunOptions[0] = first;
    state.CatalogRunOptions[1] = second;
    state.CatalogRunOptions[2] = third;
    MainPrefs.Set(kPrefCatalogBatchRun, batch);
    state.MergePending = 1;
}

}  // namespace

void ShowMergeDialog() {
    if (!ConfirmedModalDialog(kMergeDialogRsrcID)) return;
    SetCatalogRun(MainPrefs.Get(kPrefReportOption19654), 1, 0, 0);
}

void ShowBatchMergeDialog() {
    if (!ConfirmedModalDialog(kBatchMergeDialogRsrcID)) return;
    SetCatalogRun(MainPrefs.Get(kPrefReportOption19654), MainPrefs.Get(kPrefBatchDialogOption), 1, 1);
}

void RunVarLinkReport() {
    IDocument* document = GetFrontDocument();
    if (!document) return;
    EngineState& state = gEngineState;
    ClearVariableLinkReport();
    bool abort = false;
    // The report was cleared first, so it holds this document's usage alone. The current run
    // status goes in and the returned one replaces it.
    state.RunStatus = EngineHook::CollectVariableLinkUsage(document, state.VarLinkReportPass, &abort, state.RunStatus);
    (void)OpenModelessPluginDialog(kVarLinkReportDialogRsrcID, 0, 0);  // the plug-in's view table always holds it
}

// On OK `*cancelled` is left untouched, so the caller must set it to 0 beforehand if it reads it.
bool ShowChartDialog(unsigned char* /*chartName*/, unsigned char* /*pageList*/, int16* cancelled) {
    if (ConfirmedModalDialog(kChartDialogRsrcID)) return true;
    if (cancelled) *cancelled = 1;
    return false;
}

namespace {
std::string gChartPageListDialogPages;
}  // namespace

const std::string& GetChartPageListDialogPages() { return gChartPageListDialogPages; }

bool ShowChartPageListDialog(const unsigned char* pageList, const std::string& documentPages, unsigned char* answer,
                             int16* cancelled) {
    // Stored before the dialog opens so that it can be read while the dialog is up; it stays after
    // a Cancel.
    gChartPageListDialogPages = documentPages;
    if (!ConfirmedModalDialog(kChartPageListDialogRsrcID)) {
        if (cancelled) *cancelled = 1;
        return false;
    }
    // Copies the length byte and the characters: a list of length 5 takes 6 bytes, the longest
    // 256, and `answer` must have that room. After a Cancel `answer` is unchanged.
    if (answer && pageList) std::memcpy(answer, pageList, static_cast<size_t>(pageList[0]) + 1);
    return true;
}

// One object lives for the whole run of the program and is handed out by reference, so callers
// share what is written to it.
MainMergeDialogResult& GetMainMergeDialogResult() {
    static MainMergeDialogResult result;
    return result;
}

bool ShowMainMergeDialog() {
    MainMergeDialogResult& result = GetMainMergeDialogResult();
    // Assumes a cancel first, so the failure path can simply return. The result word is not reset
    // here.
    result.cancelled = 1;
    if (!OpenDialogAtPanel(kMainMergeDialogService, kMainMergeDialogPanels, kMainMergeDialogPlugin,
                           kMainMergeDialogPanel, 0))
        return false;
    result.cancelled = 0;
    return true;
}

namespace {
int16 gPreflightDialogUse = 0;
}  // namespace

bool ShowPreflightResultsDialog(int16 use) {
    // Set before opening so that the use can be read while the dialog is up; it keeps its value
    // until the next opening, modal or modeless.
    gPreflightDialogUse = use;
    return ConfirmedModalDialog(kPreflightResultsDialogRsrcID);
}

IDialog* OpenPreflightResultsDialog(int16 use) {
    gPreflightDialogUse = use;
    return OpenKeptModelessPluginDialog(kPreflightResultsDialogRsrcID);
}

int16 GetPreflightResultsDialogUse() { return gPreflightDialogUse; }
