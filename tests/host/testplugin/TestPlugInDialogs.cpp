// The test plug-in's example dialog (edit box, check box, drop-down, list box, numeric box), a
// confirmation dialog its apply can open, and a palette: the way a plug-in describes its views
// as tables and writes a controller and observers for them.
#include "TestPlugInDialogs.h"

#include "IDialog.h"
#include "IEventHandler.h"
#include "ISession.h"
#include "PlugIn.h"
#include "TestPlugInInterfaces.h"

#include <cstdio>

namespace {

// One log for every controller, observer and event handler here, so its order is the order of
// calls across objects. It lives outside the dialogs, so entries such as "closing" can still be
// read once a dialog is gone.
std::vector<std::string> gEvents;
// Stays as last set; taking the events does not reset it.
bool gConfirmOnApply = false;

// Upper-case digits without padding. The longest result, "0xFFFFFFFF", needs 11 bytes with its
// terminator, so 16 are enough.
std::string Hex(uint32 v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

class TestExampleController : public CDialogController {
public:
    explicit TestExampleController(BossObject* boss) : CDialogController(boss) {}
    void InitializeDialogFields() override { gEvents.push_back("init"); }
    // Returns the widget that refuses its contents. An empty name is refused here and logged;
    // otherwise the base class decides and its answer is passed on with no log entry.
    WidgetID ValidateDialogFields() override {
        if (GetTextControlData(kTestNameEdit).IsEmpty()) {
            gEvents.push_back("validate refused");
            return kTestNameEdit;
        }
        return CDialogController::ValidateDialogFields();
    }
    // Writes all field values into one entry: name "Bob" with the box ticked and selections 1 and
    // 2 gives "apply Bob checked 1 2". Both list controllers are used unchecked, so the two
    // widgets must be in the dialog.
    void ApplyDialogFields(WidgetID) override {
        InterfacePtr<IDropDownListController> kind(FindWidget(kTestKindDropDown), UseDefaultIID());
        InterfacePtr<IListBoxController> rows(FindWidget(kTestRowsList), UseDefaultIID());
        gEvents.push_back("apply " + GetTextControlData(kTestNameEdit).GetUTF8String() + " " +
                          (GetTriStateControlData(kTestShowBox) ? "checked" : "unchecked") + " " +
                          std::to_string(kind->GetSelected()) + " " + std::to_string(rows->GetSelected()));
        // The apply entry is already logged at this point, so the confirmation's result follows
        // it.
        if (!gConfirmOnApply) return;
        InterfacePtr<IDialog> confirm(
            DialogManager::CreateNewDialog(kTestPluginID, kTestConfirmDialogRsrc, DialogModality::kModal));
        // The result is read straight after Open, which relies on the modal dialog being finished
        // when Open returns. The answer is only logged; cancelling the confirmation does not stop
        // or undo the apply.
        confirm->Open();
        gEvents.push_back(confirm->WasCancelled() ? "confirm cancelled" : "confirm ok");
    }
    void UserCancelled() override { gEvents.push_back("cancelled"); }
    void ClosingDialog() override { gEvents.push_back("closing"); }
};

// Attaching and detaching both walk this table, so a widget added here is covered in both. The
// copies box and the Cancel button are not listed, so this observer does not attach to them.
const std::vector<std::pair<WidgetID, ProtocolID>> kWatched = {
    {kTestNameEdit, kTextControlProtocol},
    {kTestShowBox, kTriStateControlProtocol},
    {kTestKindDropDown, kDropDownListProtocol},
    {kTestRowsList, kListBoxProtocol},
    {kOKButtonWidgetID, kBooleanControlProtocol},
};

class TestExampleObserver : public CDialogObserver {
public:
    explicit TestExampleObserver(BossObject* boss) : CDialogObserver(boss) {}
    void AutoAttach() override {
        // The results are discarded, so a failed attachment shows only as missing "heard" entries
        // later.
        for (const auto& [widget, protocol] : kWatched) (void)AttachToWidget(widget, protocol);
    }
    void AutoDetach() override {
        for (const auto& [widget, protocol] : kWatched) (void)DetachFromWidget(widget, protocol);
    }
    // The void pointer is cast without a check, so the sender must have passed an IControlView
    // pointer. The widget ID is logged in hex but the change in decimal: "heard 0x1F 5" for widget
    // 31 and change 5.
    void Update(ClassID change, ISubject*, ProtocolID, void* changedBy) override {
        auto* view = static_cast<IControlView*>(changedBy);
        gEvents.push_back("heard " + Hex(view->GetWidgetID().Get()) + " " + std::to_string(change.Get()));
    }
};

// Unlike the example dialog's observer, this one also logs its own attaching and detaching, which
// shows when the palette connects and lets go.
class TestPaletteObserver : public CDialogObserver {
public:
    explicit TestPaletteObserver(BossObject* boss) : CDialogObserver(boss) {}
    void AutoAttach() override {
        gEvents.push_back("palette attach");
        (void)AttachToWidget(kTestPaletteButton, kBooleanControlProtocol);
        (void)AttachToWidget(kTestPalettePicture, kBooleanControlProtocol);
    }
    // Has to name the same widget and protocol pairs as AutoAttach; there is no shared table here
    // to keep the two in step.
    void AutoDetach() override {
        gEvents.push_back("palette detach");
        (void)DetachFromWidget(kTestPaletteButton, kBooleanControlProtocol);
        (void)DetachFromWidget(kTestPalettePicture, kBooleanControlProtocol);
    }
    // The same cast rule applies as in TestExampleObserver, and the "palette" prefix separates
    // these entries from the dialog's in the shared log.
    void Update(ClassID change, ISubject*, ProtocolID, void* changedBy) override {
        auto* view = static_cast<IControlView*>(changedBy);
        gEvents.push_back("palette heard " + Hex(view->GetWidgetID().Get()) + " " + std::to_string(change.Get()));
    }
};

class TestPictureButtonEH : public CControlEH {
public:
    explicit TestPictureButtonEH(BossObject* boss) : CControlEH(boss) {}
    // Every press is logged, including the ones that are then dropped. When the button is already
    // selected the base class is not called, so a second press does not reach its handling;
    // otherwise the base class deals with the press.
    bool LButtonDn(const WidgetEvent& event) override {
        gEvents.push_back("picture click");
        InterfacePtr<IBooleanControlData> state(this, UseDefaultIID());
        if (state->IsSelected()) return false;
        return CControlEH::LButtonDn(event);
    }
};

// A panel of the tabbed dialog: its own controller and observer, as a tabbed preferences dialog's
// panels have. Its first child is its text box.
class TestPanelController : public CDialogController {
public:
    explicit TestPanelController(BossObject* boss) : CDialogController(boss) {}
    void InitializeDialogFields() override { Log("init"); }
    // Refuses only the exact text "bad". The box is found as child 0 and not by a fixed ID, so one
    // class serves both tabs although their boxes have different IDs. The text box must therefore
    // stay the first child of each tab.
    WidgetID ValidateDialogFields() override {
        InterfacePtr<IPanelControlData> panel(this, UseDefaultIID());
        IControlView* edit = panel->GetWidget(0);
        // kInvalidWidgetID means that nothing is refused, and this case leaves no entry.
        if (GetTextControlData(edit->GetWidgetID()).GetUTF8String() != "bad") return kInvalidWidgetID;
        Log("refused");
        return edit->GetWidgetID();
    }
    void ApplyDialogFields(WidgetID) override {
        InterfacePtr<IPanelControlData> panel(this, UseDefaultIID());
        Log("apply " + GetTextControlData(panel->GetWidget(0)->GetWidgetID()).GetUTF8String());
    }
    void UserCancelled() override { Log("cancelled"); }
    void ClosingDialog() override { Log("closing"); }

private:
    // Starts each entry with the panel's own widget ID, since two panels run this class and their
    // entries would otherwise look alike: "0x1F init" for a panel with ID 31.
    void Log(const std::string& what) {
        InterfacePtr<IControlView> view(this, UseDefaultIID());
        gEvents.push_back(Hex(view->GetWidgetID().Get()) + " " + what);
    }
};

// Attaches to no widget; it only records when its panel is told to attach and detach, with the
// same ID prefix as the controller.
class TestPanelObserver : public CDialogObserver {
public:
    explicit TestPanelObserver(BossObject* boss) : CDialogObserver(boss) {}
    void AutoAttach() override { Log("attach"); }
    void AutoDetach() override { Log("detach"); }

private:
    void Log(const char* what) {
        InterfacePtr<IControlView> view(this, UseDefaultIID());
        gEvents.push_back(Hex(view->GetWidgetID().Get()) + " " + what);
    }
};

class TestTabbedDialogCreator : public CPMUnknown<IDialogCreator> {
public:
    explicit TestTabbedDialogCreator(BossObject* boss) : CPMUnknown<IDialogCreator>(boss) {}
    // Only creates the dialog. Opening it is left to the caller, unlike the confirmation above,
    // which is opened where it is made.
    IDialog* CreateDialog() override {
        return DialogManager::CreateNewDialog(kTestPluginID, kTestTabbedDialogRsrc, DialogModality::kModal);
    }
};

class TestDialogLog : public CPMUnknown<ITestDialogLog> {
public:
    explicit TestDialogLog(BossObject* boss) : CPMUnknown<ITestDialogLog>(boss) {}
    // Hands over the events and leaves the log empty in one step, so a second call returns only
    // what happened since the first.
    std::vector<std::string> TakeEvents() override { return std::exchange(gEvents, {}); }
    void SetConfirmOnApply(bool confirm) override { gConfirmOnApply = confirm; }
};

// Builds the views as plain data. Rectangles run left, top, right, bottom. Texts beginning with
// "0x7E0000" are keys into the string table added below, while others, such as "OK", are written
// out directly.
std::vector<ViewResourceDef> Views() {
    const PMRect row{0, 0, 200, 20};
    ViewResourceDef example{
        kTestExampleDialogRsrc, ViewKind::kDialog, kTestExampleDialogBoss,
        Panel(kTestExampleDialogWidget, {0, 0, 400, 300}, "0x7E0000kTestExampleTitleKey",
              {StaticText(WidgetID(0x7E0D17), {10, 10, 100, 30}, "0x7E0000kTestNameLabelKey"),
               TextEdit(kTestNameEdit, {110, 10, 300, 30}, ""),
               CheckBox(kTestShowBox, {10, 40, 300, 60}, "0x7E0000kTestShowKey"),
               DropDown(kTestKindDropDown, {10, 70, 300, 90}, {"One", "Two", "Three"}, 0),
               ListBox(kTestRowsList, {10, 100, 300, 200}, {kTestRowText}, false,
                       {{{"Alpha"}, 1}, {{"Beta"}, 2}, {{"Gamma"}, 3}}),
               NumericEdit(kTestCopiesEdit, {10, 210, 100, 230}, 1, 1, 10),
               Button(kOKButtonWidgetID, {300, 260, 390, 290}, "OK"),
               Button(kCancelButtonWidgetID, {200, 260, 290, 290}, "Cancel")})};
    // Names no class of its own, so neither the example controller nor its observer is attached to
    // it and it adds no entries itself; its outcome is logged by the code that opens it.
    ViewResourceDef confirm{kTestConfirmDialogRsrc, ViewKind::kDialog, kInvalidClass,
                            Panel(kTestConfirmDialogWidget, {0, 0, 200, 100}, "Confirm",
                                  {StaticText(WidgetID(0x7E0D21), row, "Go on?"),
                                   Button(kOKButtonWidgetID, {100, 60, 190, 90}, "OK"),
                                   Button(kCancelButtonWidgetID, {10, 60, 90, 90}, "Cancel")})};
    ViewResourceDef palette{kTestPaletteRsrc, ViewKind::kPalette, kTestPaletteBoss,
                            Panel(kTestPalettePanel, {0, 0, 200, 400}, "Test Palette",
                                  {TreeView(kTestPaletteTree, {0, 0, 200, 300}),
                                   ProgressBar(kTestPaletteProgress, {0, 310, 200, 330}, 0, 10),
                                   Button(kTestPaletteButton, {0, 340, 100, 370}, "Refresh"),
                                   PictureButton(kTestPalettePicture, {110, 340, 140, 370}, 0)})};
    // Relies on the picture button being the last child: a widget listed after it would receive
    // these settings instead. The reference points into the palette's own vector, so no child may
    // be added while it is in use.
    WidgetDef& picture = palette.root.children.back();
    // Swaps in the class whose event handler is TestPictureButtonEH; without it, presses would not
    // be logged.
    picture.cls = kTestPictureButtonBoss;
    picture.offValue = 3;
    picture.onValue = 7;
    WidgetDef tabOne = Panel(kTestTabOne, {0, 0, 200, 100}, "One", {TextEdit(kTestTabOneEdit, row, "one")});
    WidgetDef tabTwo = Panel(kTestTabTwo, {0, 0, 200, 100}, "Two", {TextEdit(kTestTabTwoEdit, row, "two")});
    // Must come before the tabs are placed in the panel set, which takes copies; a class set later
    // would not reach them.
    tabOne.cls = tabTwo.cls = kTestPanelBoss;
    ViewResourceDef tabbed{kTestTabbedDialogRsrc, ViewKind::kDialog, kInvalidClass,
                           Panel(kTestTabbedDialogWidget, {0, 0, 300, 200}, "Tabs",
                                 {PanelSet(kTestTabs, {0, 0, 200, 100}, {tabOne, tabTwo}),
                                  Button(kOKButtonWidgetID, {100, 160, 190, 190}, "OK"),
                                  Button(kCancelButtonWidgetID, {10, 160, 90, 190}, "Cancel")})};
    return {example, confirm, tabbed, palette};
}

}  // namespace

// Called from the plug-in's entry function in TestPlugIn.cpp while the tables are still being
// filled. An implementation ID used in a class or add-in below must be among those pushed here.
void AddDialogTestTables(std::vector<ImplementationDef>& impls, PluginResources& res) {
    impls.push_back(Impl<TestExampleController>(kTestExampleControllerImpl));
    impls.push_back(Impl<TestExampleObserver>(kTestExampleObserverImpl));
    impls.push_back(Impl<TestPaletteObserver>(kTestPaletteObserverImpl));
    impls.push_back(Impl<TestDialogLog>(kTestDialogLogImpl));
    impls.push_back(Impl<TestPanelController>(kTestPanelControllerImpl));
    impls.push_back(Impl<TestPanelObserver>(kTestPanelObserverImpl));
    impls.push_back(Impl<TestTabbedDialogCreator>(kTestTabbedDialogCreatorImpl));
    impls.push_back(Impl<TestPictureButtonEH>(kTestPictureButtonEHImpl));
    // Replaces only the event handler; everything else comes from the parent picture button class.
    res.classes.push_back({kTestPictureButtonBoss, kPictureButtonWidgetBoss, {{IID_IEVENTHANDLER, kTestPictureButtonEHImpl}}, {}});
    // The service ID in the last list is what lets the host find this creator without knowing its
    // class.
    res.classes.push_back({kTestTabbedDialogCreatorBoss,
                           kInvalidClass,
                           {{IID_IDIALOGCREATOR, kTestTabbedDialogCreatorImpl}},
                           {kTestTabbedDialogService}});
    res.classes.push_back({kTestExampleDialogBoss,
                           kDialogBoss,
                           {{IID_IDIALOGCONTROLLER, kTestExampleControllerImpl},
                            {IID_IWIDGETOBSERVER, kTestExampleObserverImpl}},
                           {}});
    // The class given to both tabs in Views, so each tab gets a controller and observer of its own
    // beside those of the dialog.
    res.classes.push_back({kTestPanelBoss,
                           kPanelWidgetBoss,
                           {{IID_IDIALOGCONTROLLER, kTestPanelControllerImpl},
                            {IID_IWIDGETOBSERVER, kTestPanelObserverImpl}},
                           {}});
    res.classes.push_back({kTestPaletteBoss, kPaletteBoss, {{IID_IWIDGETOBSERVER, kTestPaletteObserverImpl}}, {}});
    // Being on the session, the log can be reached by a test when no dialog is open.
    res.addIns.push_back({kSessionBoss, {{IID_ITESTDIALOGLOG, kTestDialogLogImpl}}});
    // A further "English" entry beside the one TestPlugIn.cpp starts with. These keys must match
    // the ones used in Views.
    res.strings.push_back({"English",
                           {{"0x7E0000kTestExampleTitleKey", "Example"},
                            {"0x7E0000kTestNameLabelKey", "Name:"},
                            {"0x7E0000kTestShowKey", "Show"}}});
    // Assigns the whole list instead of appending, so a function that adds views of its own has to
    // run after this one.
    res.views = Views();
}
