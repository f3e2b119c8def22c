// The data-merge plug-in's dialogs and palettes, as the host builds them.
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

}  // namespace

std::vector<ViewResourceDef> ViewTable() { return {PromptDialog()}; }
