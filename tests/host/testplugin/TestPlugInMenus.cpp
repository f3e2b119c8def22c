// The test plug-in's action component and dynamic menu: the example of docs/host.md.
#include "TestPlugInMenus.h"

#include "IDocument.h"
#include "ILayoutView.h"
#include "ISession.h"
#include "PlugIn.h"
#include "ProgressRun.h"

#include <sstream>

namespace {

// The prefix is streamed as plain text, so std::uppercase changes only the digits: the merge
// action's ID is logged as "0x7E0850", the form in which tests compare it.
std::string Hex(ActionID id) {
    std::ostringstream s;
    s << "0x" << std::uppercase << std::hex << id.Get();
    return s.str();
}

// Holds what the tests, the action component and the dynamic menu share. The accessors return
// references to the members, so a change made by one side is seen by the others at their next
// call, with no setter or notification between them.
class TestMenuControl : public CPMUnknown<ITestMenuControl> {
public:
    explicit TestMenuControl(BossObject* boss) : CPMUnknown<ITestMenuControl>(boss) {}
    std::map<ActionID, ActionState>& States() override { return fStates; }
    std::vector<Option>& Options() override { return fOptions; }
    std::vector<std::string>& Log() override { return fLog; }

private:
    std::map<ActionID, ActionState> fStates;
    std::vector<Option> fOptions;
    std::vector<std::string> fLog;
};

// Looks the control up on the session at each call and hands out a plain pointer. Callers use the
// result without a null check, so the session must carry the add-in that AddMenuTestTables
// declares.
ITestMenuControl* Control() {
    InterfacePtr<ITestMenuControl> control(GetExecutionContextSession(), UseDefaultIID());
    return control.get();  // the session keeps it alive
}

class TestActionComponent : public CActionComponent {
public:
    explicit TestActionComponent(BossObject* boss) : CActionComponent(boss) {}

    // The log line is written before the action runs, so a "do" line comes ahead of any "progress
    // cancelled" line the same action causes. The entries of the dynamic menu are registered with
    // this same component class as the static actions.
    void DoAction(IActiveContext* ac, ActionID id, const PMPoint&, IPMUnknown*) override {
        // A missing context and a context without a document are both logged as "none".
        IDocument* front = ac ? ac->GetContextDocument() : nullptr;
        Control()->Log().push_back("do " + Hex(id) + " front=" + (front ? front->GetName().GetUTF8String() : "none"));
        if (id == kTestBuildIndexAction) BuildIndex();
    }

    // Answers from the control's map. An action without an entry there is passed over, so the list
    // keeps the state it came with.
    void UpdateActionStates(IActiveContext*, IActionStateList* list, const PMPoint&, IPMUnknown*) override {
        Control()->Log().push_back("update " + std::to_string(list->Length()));
        for (int32 n = 0; n < list->Length(); ++n) {
            auto it = Control()->States().find(list->GetNthAction(n));
            if (it != Control()->States().end()) list->SetNthActionState(n, it->second);
            // The name is replaced only while the stored state has the selected bit. The text is a
            // key that the string table in AddMenuTestTables turns into "Hide Tags".
            if (list->GetNthAction(n) == kTestShowTagsAction && (it != Control()->States().end()) &&
                (it->second & kSelectedAction)) {
                list->SetNthActionName(n, "0x7E0000kTestHideTagsMenuKey");
            }
        }
    }

private:
    // Ten steps, stopping when the user presses Cancel.
    static void BuildIndex() {
        ProgressRun progress("0x7E0000kTestBuildIndexKey", 0, 10);
        for (int32 step = 1; step <= 10; ++step) {
            // The test comes before the step is set, so a cancel found when step is 4 is logged
            // after position 3 was the last one set. A cancel that arrives after step 10 is set
            // leaves no line, because the loop has ended.
            if (progress.WasCancelled()) {
                Control()->Log().push_back("progress cancelled at " + std::to_string(progress.GetPosition()));
                return;
            }
            progress.SetPosition(step);
        }
    }
};

// Rebuilds the Options menu from the control's entries: removes the entries and actions it
// made last time, then registers one action per entry and adds it at its position.
class TestDynamicMenu : public CPMUnknown<IDynamicMenu> {
public:
    explicit TestDynamicMenu(BossObject* boss) : CPMUnknown<IDynamicMenu>(boss) {}

    void RebuildMenu(ActionID dynamicActionID, IPMUnknown*) override {
        IActionManager* actions = GetActionManager();
        IMenuManager* menus = GetMenuManager();
        // No list of last time's entries is kept. They are found by walking the IDs from the first
        // option on until one is not registered, which works because the IDs are given out without
        // gaps.
        for (ActionID id = kTestFirstOptionAction; actions->IsValidAction(id); id = id + 1) {
            // Whether the old entry was a separator is not remembered either, so removal is tried
            // under both paths it may have been added with.
            menus->RemoveMenuItem(PMString(kTestOptionsMenu), id);
            menus->RemoveMenuItem(PMString(std::string(kTestOptionsMenu) + ":-"), id);
            actions->RemoveAction(id);
        }
        // Numbering starts over at each rebuild: three options take 0x7E0860, 0x7E0861 and
        // 0x7E0862.
        ActionID id = kTestFirstOptionAction;
        for (const ITestMenuControl::Option& option : Control()->Options()) {
            // A separator still gets an action of its own, one that is never enabled, and its path
            // ends in ":-".
            const bool separator = option.name == "-";
            (void)actions->AddAction(kTestMenuComponentBoss, id, PMString(option.name), PMString("Test:Options"),
                                     kNormalAction, separator ? kNeverEnabled : kAlwaysEnabled);
            const std::string path = std::string(kTestOptionsMenu) + (separator ? ":-" : "");
            (void)menus->AddMenuItem(id, PMString(path), option.position);
            // Separators use up an ID as well, so the run stays unbroken for the removal walk of
            // the next rebuild.
            id = id + 1;
        }
        Control()->Log().push_back("rebuild " + Hex(dynamicActionID));
    }
};

}  // namespace

// The action component and the dynamic menu go on one class, while the control is added to the
// session, where Control() looks for it. Implementations, classes and add-ins are appended to the
// tables; actions and menu items are assigned and so replace what the resources held.
void AddMenuTestTables(std::vector<ImplementationDef>& impls, PluginResources& res) {
    impls.push_back(Impl<TestActionComponent>(kTestActionComponentImpl));
    impls.push_back(Impl<TestDynamicMenu>(kTestDynamicMenuImpl));
    impls.push_back(Impl<TestMenuControl>(kTestMenuControlImpl));
    res.classes.push_back({kTestMenuComponentBoss,
                           kInvalidClass,
                           {{IID_IACTIONCOMPONENT, kTestActionComponentImpl}, {IID_IDYNAMICMENU, kTestDynamicMenuImpl}},
                           {}});
    res.addIns.push_back({kSessionBoss, {{IID_ITESTMENUCONTROL, kTestMenuControlImpl}}});
    res.actions = {
        {kTestMergeAction, kTestMenuComponentBoss, "0x7E0000kTestMergeMenuKey", "Test", kNormalAction, kCustomEnabling},
        {kTestSeparatorAction, kTestMenuComponentBoss, "-", "Test", kNormalAction, kNeverEnabled},
        {kTestShowTagsAction, kTestMenuComponentBoss, "0x7E0000kTestShowTagsMenuKey", "Test", kNormalAction,
         kCustomEnabling},
        {kTestBuildIndexAction, kTestMenuComponentBoss, "Build Index", "Test", kNormalAction, kAlwaysEnabled},
        {kTestAboutAction, kTestMenuComponentBoss, "About Test...", "Test", kNormalAction, kAlwaysEnabled},
        {kTestOptionsDynamicAction, kTestMenuComponentBoss, "Options", "Test", kDynamicMenuAction, kAlwaysEnabled},
    };
    const std::string dataMerge = kTestDataMergeMenu;
    // Static, because the menu items below are given c_str() pointers, which have to stay valid
    // after this function returns.
    static const std::string separatorPath = dataMerge + ":-";
    static const std::string optionsSubmenu = dataMerge + ":&Options:";
    res.menuItems = {
        {kTestMergeAction, kTestDataMergeMenu, 1.0},
        {kTestSeparatorAction, separatorPath.c_str(), 2.0},
        {kTestShowTagsAction, kTestDataMergeMenu, 3.0},
        {kTestBuildIndexAction, kTestDataMergeMenu, 4.0},
        {ActionID(), optionsSubmenu.c_str(), 5.0},
        {kTestOptionsDynamicAction, kTestOptionsMenu, 0.0},
        {kTestAboutAction, "Main:&Plug-Ins", 9.0},
    };
    // The keys are added to the English tables only; tables of other languages are left as they
    // are.
    for (StringTableDef& table : res.strings) {
        if (std::string(table.language) != "English") continue;
        table.entries.push_back({"0x7E0000kTestMergeMenuKey", "Merge..."});
        table.entries.push_back({"0x7E0000kTestShowTagsMenuKey", "Show Tags"});
        table.entries.push_back({"0x7E0000kTestHideTagsMenuKey", "Hide Tags"});
        table.entries.push_back({"0x7E0000kTestBuildIndexKey", "Building the index"});
    }
}
