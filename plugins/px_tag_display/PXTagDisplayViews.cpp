// The data-merge plug-in's dialogs and palettes, as the host builds them.
#include "MergeDialogs.h"
#include "PlugInEntry.h"
#include "PromptDialog.h"

namespace {

// The prompt: a message and four buttons in a row. Its controller fills the title, the message
// and the button titles and hides a button without a title; no OK or Cancel: the button pressed
// is the answer.
ViewResourceDef PromptDialog() {
    std::vector<WidgetDef> widgets = {StaticText(kPromptMessageWidgetID, {10, 10, 470, 110}, "")};
    for (int32 i = 0; i < kPromptButtonCount; ++i) {
        const PMReal left = 10 + 115 * i;
        widgets.push_back(Button(kPromptButtonWidgetIDs[i], {left, 120, left + 105, 145}, ""));
    }
    return {kPromptDialogRsrcID, ViewKind::kDialog, kTGPXPromptDialogBoss,
            Panel(kPromptDialogWidgetID, {0, 0, 480, 155}, "", std::move(widgets))};
}

// Staged: the merge dialogs, the variable-link report and the two chart dialogs are empty views
// with OK and Cancel, so that what opens them can be driven (OK starts or confirms, Cancel leaves
// everything as it was).
ViewResourceDef EmptyMergeDialog(int32 rsrcID) {
    return {rsrcID, ViewKind::kDialog, ClassID(),
            Panel(WidgetID(0x1B9B00 + rsrcID), {0, 0, 300, 80}, "",
                  {Button(kOKButtonWidgetID, {120, 45, 200, 70}, "OK"), Button(kCancelButtonWidgetID, {210, 45, 290, 70}, "Cancel")})};
}

}  // namespace

std::vector<ViewResourceDef> ViewTable() {
    return {PromptDialog(), EmptyMergeDialog(kMergeDialogRsrcID), EmptyMergeDialog(kBatchMergeDialogRsrcID),
            EmptyMergeDialog(kVarLinkReportDialogRsrcID), EmptyMergeDialog(kChartDialogRsrcID),
            EmptyMergeDialog(kChartPageListDialogRsrcID)};
}
