// Dialog widgets drawn through a recording graphics port: what a person would see of them.
#include "../../HostFixture.h"
#include "../testplugin/TestPlugInDialogs.h"
#include "../testplugin/TestPlugInInterfaces.h"

#include "GraphicsPort.h"
#include "IDialog.h"
#include "IWidgets.h"

#include <algorithm>

namespace {

class WidgetDrawingTest : public HostFixture {};

TEST_F(WidgetDrawingTest, ShownWidgetsDrawTheirEdgeAndTitleAndHiddenOnesNothing) {
    InterfacePtr<IDialog> dialog(
        DialogManager::CreateNewDialog(kTestPluginID, kTestExampleDialogRsrc, DialogModality::kModeless));
    ASSERT_TRUE(dialog) << DialogManager::LastProblem();
    InterfacePtr<IControlView> root(dialog, UseDefaultIID());
    InterfacePtr<IPanelControlData> panel(dialog, UseDefaultIID());
    ASSERT_TRUE(root && panel);
    IControlView* ok = panel->FindWidget(kOKButtonWidgetID);
    IControlView* cancel = panel->FindWidget(kCancelButtonWidgetID);
    ASSERT_TRUE(ok && cancel);
    ok->Enable(false);
    cancel->Show(false);

    RecordingPort port;
    WidgetDrawing::DrawWidgets(root, &port);
    const std::vector<std::string> calls = port.Describe();
    auto has = [&](const std::vector<std::string>& run) {
        return std::search(calls.begin(), calls.end(), run.begin(), run.end()) != calls.end();
    };
    // The disabled OK button in grey with its title; the hidden Cancel button not at all.
    EXPECT_TRUE(has({"save", "color 0.6 0.6 0.6", "line-width 1", "rect 300 260 390 290 stroke",
                     "font \"Helvetica\" 9", "text 302 271 \"OK\"", "restore"}))
        << ::testing::PrintToString(calls);
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const std::string& c) { return c.find("Cancel") != std::string::npos; }));
    EXPECT_TRUE(has({"color 0 0 0", "line-width 1", "rect 110 10 300 30 stroke", "restore"}));  // the empty name box
    // Every save has its restore.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "save"), std::count(calls.begin(), calls.end(), "restore"));
}

}  // namespace
