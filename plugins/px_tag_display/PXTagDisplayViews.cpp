// The data-merge plug-in's dialogs and palettes, as the host builds them.
#include "AttrEditDialogs.h"
#include "DataPreview.h"
#include "GetNameDialog.h"
#include "MainPrefsDialog.h"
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

// Staged: the merge dialogs, the two chart dialogs, the merge setup dialogs that the validation
// opens, the process-document dialog of catalog mode, the definitions and choose-definition dialogs and the six further preference dialogs of
// the main preferences dialog are empty views with OK and Cancel, so that what opens them can be
// driven (OK starts or confirms, Cancel leaves everything as it was).
ViewResourceDef EmptyMergeDialog(int32 rsrcID) {
    return {rsrcID, ViewKind::kDialog, ClassID(),
            Panel(WidgetID(0x1B9B00 + rsrcID), {0, 0, 300, 80}, "",
                  {Button(kOKButtonWidgetID, {120, 45, 200, 70}, "OK"), Button(kCancelButtonWidgetID, {210, 45, 290, 70}, "Cancel")})};
}

// The main preferences dialog: the default texts of the group shown on the left, the options on
// the right; the controller hides what the product mode does not show and sizes the dialog.
ViewResourceDef MainPrefsDialog() {
    std::vector<WidgetDef> texts = {DropDown(kPrefsGroupPopup, {10, 20, 200, 40}, {"Text Links", "Picture Links"}, 0)};
    const char* entryTitles[4] = {"No Data", "No Match", "Bad Tag", "Missing"};
    for (int32 entry = 0; entry < 4; ++entry) {
        const PMReal top = 50 + 30 * entry;
        texts.push_back(CheckBox(kPrefsUseTextBoxes[entry], {10, top, 110, top + 20}, entryTitles[entry]));
        texts.push_back(TextEdit(kPrefsEntryTexts[entry], {115, top, 320, top + 20}, ""));
    }
    texts.push_back(StaticText(WidgetID{0x1B9C83}, {10, 170, 110, 190}, "End of File"));
    texts.push_back(TextEdit(kPrefsEndOfFileText, {115, 170, 320, 190}, ""));
    texts.push_back(StaticText(WidgetID{0x1B9C81}, {10, 200, 110, 220}, "Stack Pad"));
    texts.push_back(TextEdit(kPrefsStackPadText, {115, 200, 320, 220}, ""));

    std::vector<WidgetDef> options;
    PMReal top = 20;
    const auto next = [&top]() {
        const PMRect row{340, top, 650, top + 18};
        top += 19;
        return row;
    };
    for (const PrefsByteBox& box : kMainPrefsByteBoxes) options.push_back(CheckBox(box.widget, next(), ""));
    options.push_back(CheckBox(kPrefsWarnMissingFilesBox, next(), "Warn About Missing Files"));
    options.push_back(CheckBox(kPrefsPassOptionBox, next(), ""));
    options.push_back(CheckBox(kPrefsPdfPlacementBox, next(), ""));

    std::vector<WidgetDef> widgets = {GroupFrame(kPrefsFirstPanelTitle, {0, 0, 330, 240}, "", std::move(texts)),
                                      GroupFrame(kPrefsSecondPanelTitle, {330, 0, 668, 400}, "", std::move(options)),
                                      StaticText(WidgetID{0x1B9B44}, {10, 250, 110, 270}, "Number"),
                                      TextEdit(kPrefsNumberText, {115, 250, 160, 270}, ""),
                                      StaticText(kPrefsChoiceLabel, {10, 280, 110, 300}, ""),
                                      DropDown(kPrefsChoicePopup, {115, 280, 320, 300}, {"1", "2", "3"}),
                                      RadioCluster(kPrefsPassOrderCluster, {10, 310, 320, 330},
                                                   {RadioButton(kPrefsPassOrderRadios[0], {10, 310, 110, 330}, "Both Passes"),
                                                    RadioButton(kPrefsPassOrderRadios[1], {115, 310, 215, 330}, "Text Pass"),
                                                    RadioButton(kPrefsPassOrderRadios[2], {220, 310, 320, 330}, "Frames Pass")}),
                                      StaticText(kPrefsModeLabel, {10, 340, 110, 360}, "Product Mode"),
                                      DropDown(kPrefsModePopup, {115, 340, 320, 360}, {"Merge", "Catalog"})};
    PMReal left = 10;
    for (const PrefsSubDialog& sub : kMainPrefsSubDialogs) {
        widgets.push_back(Button(sub.button, {left, 370, left + 50, 390}, "..."));
        left += 55;
    }
    widgets.push_back(Button(kPrefsRestoreDefaultsButton, {340, 405, 480, 430}, "Restore Defaults"));
    widgets.push_back(Button(kOKButtonWidgetID, {580, 405, 660, 430}, "OK"));
    widgets.push_back(Button(kCancelButtonWidgetID, {490, 405, 570, 430}, "Cancel"));
    return {kMainPrefsDialogRsrcID, ViewKind::kDialog, kTGPXMainPrefsDialogBoss,
            Panel(kPrefsDialogPanel, {0, 0, kMainPrefsDialogWidth, kMainPrefsDialogHeightCatalog}, "Preferences",
                  std::move(widgets))};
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
    std::vector<ViewResourceDef> views = {PromptDialog(), GetNameDialogView(), EmptyMergeDialog(kMergeDialogRsrcID), EmptyMergeDialog(kBatchMergeDialogRsrcID),
            PostMergeDialog(kVarLinkReportDialogRsrcID), EmptyMergeDialog(kChartDialogRsrcID),
            EmptyMergeDialog(kChartPageListDialogRsrcID), EmptyMergeDialog(kConsecutiveNumberingDialogRsrcID),
            EmptyMergeDialog(kLabelSortDialogRsrcID), EmptyMergeDialog(kRecordDuplicationDialogRsrcID),
            EmptyMergeDialog(kDefinitionsDialogRsrcID), EmptyMergeDialog(kChooseDefinitionDialogRsrcID),
            EmptyMergeDialog(kProcessDocumentDialogRsrcID),
            PostMergeDialog(kDataPreviewDialogRsrcID), PostMergeDialog(kPreflightResultsDialogRsrcID),
            PostMergeDialog(kOversetReportDialogRsrcID),
            AttrEditDialog(AttrEditKind::kVarTable,
                           {"Every Cell Is Empty", "One Cell Is Empty", "Every Cell Contains", "One Cell Contains",
                            "One Cell Is Empty (5)", "One Cell Is Empty (6)"}),
            AttrEditDialog(AttrEditKind::kActionFrame, {"The Text Is Empty", "The Text Contains", "The Text Is Empty (3)"}),
            MainPrefsDialog()};
    for (const PrefsSubDialog& sub : kMainPrefsSubDialogs) views.push_back(EmptyMergeDialog(sub.rsrcID));
    return views;
}
