// The data-merge plug-in's dialogs and palettes, as the host builds them.
#include "AttrEditDialogs.h"
#include "DataPreview.h"
#include "MergeRun.h"
#include "OversetReport.h"
#include "MergeDialogs.h"
#include "PlugInEntry.h"
#include "PromptDialog.h"
#include "SetupDialogs.h"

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

// Staged: the merge dialogs, the two chart dialogs and the merge setup
// dialogs that the validation opens are empty views with OK and Cancel, so that what opens them can be driven (OK starts or confirms, Cancel leaves
// everything as it was).
ViewResourceDef EmptyMergeDialog(int32 rsrcID) {
    return {rsrcID, ViewKind::kDialog, ClassID(),
            Panel(WidgetID(0x1B9B00 + rsrcID), {0, 0, 300, 80}, "",
                  {Button(kOKButtonWidgetID, {120, 45, 200, 70}, "OK"), Button(kCancelButtonWidgetID, {210, 45, 290, 70}, "Cancel")})};
}

// Staged: the dialogs a merge-mode run waits for (the data preview, the variable-link report, the
// pre-flight results and the overset report) are views with OK and Cancel whose controller lets
// the run finish when they close.
ViewResourceDef PostMergeDialog(int32 rsrcID) {
    return {rsrcID, ViewKind::kDialog, kTGPXPostMergeDialogBoss,
            Panel(WidgetID(0x1B9B00 + rsrcID), {0, 0, 300, 80}, "",
                  {Button(kOKButtonWidgetID, {120, 45, 200, 70}, "OK"), Button(kCancelButtonWidgetID, {210, 45, 290, 70}, "Cancel")})};
}

// A record editor: the criterion with its compare text, the action, the defaults button, OK and
// Cancel. The drop-downs' item i stands for code i + 1.
ViewResourceDef AttrEditDialog(AttrEditKind kind, std::vector<std::string> criteria) {
    const AttrEditDialogKind& d = GetAttrEditDialogKind(kind);
    const ClassID boss = kind == AttrEditKind::kActionFrame ? kTGPXActionFrameEditAttrDialogBoss : kTGPXVarTableEditAttrDialogBoss;
    std::vector<std::string> actions = kind == AttrEditKind::kActionFrame
                                           ? std::vector<std::string>{"Leave the Page Out", "Keep the Page (2)", "Keep the Page (3)",
                                                                      "Keep the Page (4)"}
                                           : std::vector<std::string>{"Delete Them at the Start", "Delete Them at the End",
                                                                      "Delete Them at the Start or End", "Delete Them"};
    return {d.rsrcID, ViewKind::kDialog, boss,
            Panel(d.panel, {0, 0, 420, 150}, "",
                  {StaticText(WidgetID(d.panel.Get() + 0x10), {10, 10, 90, 30}, "When"),
                   DropDown(d.criterion, {95, 10, 410, 30}, std::move(criteria)),
                   TextEdit(d.compareText, {95, 40, 410, 60}, ""),
                   StaticText(WidgetID(d.panel.Get() + 0x11), {10, 70, 90, 90}, "Then"),
                   DropDown(d.action, {95, 70, 410, 90}, std::move(actions)),
                   Button(d.defaultsButton, {10, 115, 120, 140}, "Set Defaults"),
                   Button(kOKButtonWidgetID, {240, 115, 320, 140}, "OK"),
                   Button(kCancelButtonWidgetID, {330, 115, 410, 140}, "Cancel")})};
}

}  // namespace

std::vector<ViewResourceDef> ViewTable() {
    return {PromptDialog(), EmptyMergeDialog(kMergeDialogRsrcID), EmptyMergeDialog(kBatchMergeDialogRsrcID),
            PostMergeDialog(kVarLinkReportDialogRsrcID), EmptyMergeDialog(kChartDialogRsrcID),
            EmptyMergeDialog(kChartPageListDialogRsrcID), EmptyMergeDialog(kConsecutiveNumberingDialogRsrcID),
            EmptyMergeDialog(kLabelSortDialogRsrcID), EmptyMergeDialog(kRecordDuplicationDialogRsrcID),
            PostMergeDialog(kDataPreviewDialogRsrcID), PostMergeDialog(kPreflightResultsDialogRsrcID),
            PostMergeDialog(kOversetReportDialogRsrcID),
            AttrEditDialog(AttrEditKind::kVarTable,
                           {"Every Cell Is Empty", "One Cell Is Empty", "Every Cell Contains", "One Cell Contains",
                            "One Cell Is Empty (5)", "One Cell Is Empty (6)"}),
            AttrEditDialog(AttrEditKind::kActionFrame, {"The Text Is Empty", "The Text Contains", "The Text Is Empty (3)"})};
}
