// The main merge dialog of merge mode, and the three dialogs that start a catalog-mode merge or
// report: the single-document merge dialog, the batch merge dialog and the variable-link report.
// A catalog merge dialog that is not cancelled sets
// the catalog run's options and leaves the merge pending, and the idle task starts it.
#pragma once

#include "PMTypes.h"

#include <string>

class IDialog;

constexpr int32 kMergeDialogRsrcID = 262;
constexpr int32 kBatchMergeDialogRsrcID = 270;
constexpr int32 kVarLinkReportDialogRsrcID = 281;
constexpr int32 kChartDialogRsrcID = 285;
constexpr int32 kChartPageListDialogRsrcID = 286;
constexpr int32 kPreflightResultsDialogRsrcID = 299;

// Opens the single-document merge dialog modally; unless cancelled: the catalog run's options
// become (preference 19654, 1, 0), the batch preference 0, and the merge is pending.
void ShowMergeDialog();
// Opens the batch merge dialog modally; unless cancelled: the options become (preference 19654,
// preference 19702, 1: the setup is not stored with each document), the batch preference 1,
// and the merge is pending.
void ShowBatchMergeDialog();
// With a front document: clears the variable-link report, collects the document's variable-link
// usage with the report's pass choice and opens the report dialog modeless. Nothing without one.
void RunVarLinkReport();

// The two dialogs of the chart pre-pass: the chart dialog shows the chart name and page list taken
// from the document's name (length-prefixed, 256 bytes each) for the user to confirm or edit; the
// page-list dialog shows that page list beside the document's own page names (`documentPages`, the
// names joined by ',', held whole however long) and gives back the page list chosen in `answer`.
// Each answers false, and sets `*cancelled` (may be null) to 1, when the user cancels.
// Staged: the chart dialog is an empty view with OK and Cancel; OK leaves the chart name and page
// list as they were shown.
bool ShowChartDialog(unsigned char* chartName, unsigned char* pageList, int16* cancelled);
// Staged: the page-list dialog is an empty view with OK and Cancel; OK answers the page list it
// showed. The document's page names it was handed last are kept for GetChartPageListDialogPages.
bool ShowChartPageListDialog(const unsigned char* pageList, const std::string& documentPages, unsigned char* answer,
                             int16* cancelled);
// The document's page names the page-list dialog was handed last (empty before the first).
const std::string& GetChartPageListDialogPages();

// The main merge dialog of merge mode: made by the dialog-creator service kMainMergeDialogService,
// shown at its panel kMainMergeDialogPanel of the panel set kMainMergeDialogPanels.
constexpr ServiceID kMainMergeDialogService{0x1B9D02};
constexpr WidgetID kMainMergeDialogPanels{0x1B9D19};
constexpr PluginID kMainMergeDialogPlugin{0x1B9B01};
constexpr WidgetID kMainMergeDialogPanel{0x1B9D17};

// What the main merge dialog leaves behind: whether it was cancelled, and the result word the run
// set-up sets to 1 once the run is set up.
struct MainMergeDialogResult {
    int16 cancelled = 0;
    int32 resultWord = 0;
};
MainMergeDialogResult& GetMainMergeDialogResult();

// Opens the main merge dialog; true when it closed with OK. A dialog that cannot be made or
// opened counts as cancelled.
// Staged: no dialog-creator service makes the main merge dialog yet, so it never opens and every
// call answers cancelled.
[[nodiscard]] bool ShowMainMergeDialog();

// What the pre-flight results dialog is opened for.
constexpr int16 kPreflightDialogForMerge = 1;
constexpr int16 kPreflightDialogForRequest = 2;
// The pre-flight results dialog: opened after a pre-flight run for a merge (use 1) or as the run of
// a pre-flight request (use 2). Modal: true when it closed with OK. Modeless: opened and answered
// with one reference the caller keeps (null when it cannot be made).
// Staged: the dialog holds OK and Cancel alone; its rows and buttons come with the dialog itself.
// The use it was opened for last is read back through GetPreflightResultsDialogUse.
[[nodiscard]] bool ShowPreflightResultsDialog(int16 use);
[[nodiscard]] IDialog* OpenPreflightResultsDialog(int16 use);
int16 GetPreflightResultsDialogUse();
