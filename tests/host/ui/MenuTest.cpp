// Menus and actions through the test plug-in as the host loads it: static menus from its
// resources, a dynamic menu rebuilt when shown, action states asked of its component, and
// choosing entries from tests and from the command file.
#include "HostFixture.h"
#include "CommandFile.h"
#include "IActionManager.h"
#include "IDocument.h"
#include "../testplugin/TestPlugInMenus.h"

#include <cmath>
#include <sstream>

namespace {

class MenuTest : public HostFixture {
protected:
    ITestMenuControl* Control() const {
        InterfacePtr<ITestMenuControl> control(Session(), UseDefaultIID());
        return control.get();  // the session keeps it
    }
    // Runs command-file text; answers its output, failing the test when it fails unless told.
    std::string Run(const std::string& text, ErrorCode expected = kSuccess) {
        std::ostringstream out;
        EXPECT_EQ(CommandFile::RunText(text, out), expected) << out.str();
        return out.str();
    }
    std::vector<std::string> TakeLog() { return std::exchange(Control()->Log(), {}); }
};

TEST_F(MenuTest, StaticMenusComeFromThePlugInsResourcesInPositionOrder) {
    // The separator is shown disabled, Merge... is disabled until its component enables it, the
    // submenus made on the way to Merge... show "*" after the positioned entries, the dynamic
    // menu's own item is not shown.
    // The data-merge plug-in's menus are there too, its Options menus empty without files.
    EXPECT_EQ(DescribeMenus(),
              "Main\n"
              "  * PX Tag Display >\n"
              "    20.0 Preferences... [0x1B9C36]\n"
              "    * Options >\n"
              "  * Plug-Ins >\n"
              "    9.0 About Test... [0x7E0854]\n"
              "    * Data Merge >\n"
              "      1.0 Merge... [0x7E0850] disabled\n"
              "      2.0 - [0x7E0851] disabled\n"
              "      3.0 Show Tags [0x7E0852] disabled\n"
              "      4.0 Build Index [0x7E0853]\n"
              "      5.0 Options >\n"
              "0x1B9B00kTGPXInternalPopupMenuNameKey\n"
              "  * Options >\n");
    EXPECT_TRUE(GetActionManager()->IsValidAction(kTestMergeAction));
    EXPECT_EQ(GetActionManager()->GetActionArea(kTestMergeAction).GetUTF8String(), "Test");
}

TEST_F(MenuTest, MenuDumpListsDynamicEntriesByPositionWithSeparatorsDisabled) {
    // Added in the order 12.3, 7.2, 11.0; shown in position order.
    Control()->Options() = {{"Twelve", 12.3}, {"-", 7.2}, {"Eleven", 11.0}};
    EXPECT_EQ(Run(std::string("menu-dump \"") + kTestOptionsMenu + "\"\n"),
              "7.2 - [0x7E0861] disabled\n"
              "11.0 Eleven [0x7E0862]\n"
              "12.3 Twelve [0x7E0860]\n");
    EXPECT_EQ(TakeLog(), std::vector<std::string>({"rebuild 0x7E0855"}));

    // Each showing rebuilds: entries removed and added again give the same entries and IDs.
    Control()->Options() = {{"Only", 3.0}};
    EXPECT_EQ(Run(std::string("menu-dump \"") + kTestOptionsMenu + "\"\n"), "3.0 Only [0x7E0860]\n");
    EXPECT_FALSE(GetActionManager()->IsValidAction(kTestFirstOptionAction + 1));

    // A dynamic entry runs its component like any other.
    Run(std::string("menu-choose \"") + kTestOptionsMenu + ":Only\"\n");
    EXPECT_EQ(TakeLog(), std::vector<std::string>({"rebuild 0x7E0855", "rebuild 0x7E0855", "do 0x7E0860 front=none"}));
}

TEST_F(MenuTest, ActionStateFollowsWhatTheComponentAnswers) {
    IActionManager* actions = GetActionManager();
    struct Case {
        ActionState answer;
        ActionState state;
        const char* dumpLine;
    };
    const Case cases[] = {
        {kEnabledAction, kEnabledAction, "3.0 Show Tags [0x7E0852]\n"},
        {kDisabled_Unselected, kDisabled_Unselected, "3.0 Show Tags [0x7E0852] disabled\n"},
        {kEnabledAction | kSelectedAction, kEnabledAction | kSelectedAction, "3.0 Hide Tags [0x7E0852] ticked\n"},
        // A tick without enabling shows disabled.
        {kSelectedAction, kSelectedAction, "3.0 Hide Tags [0x7E0852] disabled\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Control()->States()[kTestShowTagsAction] = c.answer;
        actions->UpdateActionStates({kTestShowTagsAction});
        EXPECT_EQ(actions->GetActionState(kTestShowTagsAction), c.state);
        const std::string dump = DescribeMenus(PMString(kTestDataMergeMenu));
        EXPECT_NE(dump.find(c.dumpLine), std::string::npos) << dump;
    }
    // The component is asked once per update, with only its custom-enabled actions.
    Control()->Log().clear();
    actions->UpdateActionStates({kTestShowTagsAction, kTestAboutAction, kTestMergeAction, kTestShowTagsAction});
    EXPECT_EQ(TakeLog(), std::vector<std::string>({"update 2"}));
    // Without an answer an action with custom enabling goes back to disabled.
    Control()->States().clear();
    actions->UpdateActionStates({kTestShowTagsAction});
    EXPECT_EQ(actions->GetActionState(kTestShowTagsAction), kDisabled_Unselected);
    EXPECT_EQ(actions->GetActionName(kTestShowTagsAction).GetUTF8String(), "Show Tags");
}

TEST_F(MenuTest, ChoosingAnEnabledEntryRunsTheComponentWithTheActiveContext) {
    DocumentManager::NewDocument(PMString("Catalog"));
    Control()->States()[kTestMergeAction] = kEnabledAction;
    // "&" and the translated names or the path's keys all find the entry.
    Run("menu-choose \"Main:&Plug-Ins:Data Merge:Merge...\"\n"
        "menu-choose \"Main:Plug-Ins:Data Merge:&Merge...\"\n"
        "action 0x7E0854\n");
    // Opening the menu rebuilds its Options submenu and asks for the states of Merge... and Show
    // Tags; choosing asks for Merge... alone before running it.
    EXPECT_EQ(TakeLog(), std::vector<std::string>({"rebuild 0x7E0855", "update 2", "update 1", "do 0x7E0850 front=Catalog",
                                                   "rebuild 0x7E0855", "update 2", "update 1", "do 0x7E0850 front=Catalog",
                                                   "do 0x7E0854 front=Catalog"}));
}

TEST_F(MenuTest, EntriesThatCannotBeChosenSayWhyAndRunNothing) {
    struct Case {
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {"menu-choose \"Main:Plug-Ins:Data Merge:Merge...\"", "is disabled"},
        {"menu-choose \"Main:Plug-Ins:Data Merge:-\"", "is a separator"},
        {"menu-choose \"Main:Plug-Ins:Data Merge\"", "is a submenu"},
        {"menu-choose \"Main:Plug-Ins:Data Merge:Nothing\"", "no entry \"Nothing\""},
        {"menu-choose \"Main:Nowhere:Merge...\"", "no menu \"Main:Nowhere\""},
        {"menu-choose Main", "names no menu entry"},
        {"action 0x7E0850", "action 0x7E0850 is disabled"},
        {"action 0x7E08FF", "no action 0x7E08FF"},
        {"menu-dump \"Main:Nowhere\"", "no menu \"Main:Nowhere\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string out = Run(std::string(c.line) + "\n", kFailure);
        EXPECT_NE(out.find(c.why), std::string::npos) << out;
    }
    for (const std::string& entry : TakeLog()) EXPECT_EQ(entry.rfind("do ", 0), std::string::npos) << entry;
}

TEST_F(MenuTest, MenuItemsAreAddedMovedAndRemovedByPathAndAction) {
    IActionManager* actions = GetActionManager();
    IMenuManager* menus = GetMenuManager();
    const ActionID first(0x7E08A0), second(0x7E08A1);
    ASSERT_EQ(actions->AddAction(kTestMenuComponentBoss, first, "First", "Test", kNormalAction, kAlwaysEnabled),
              kSuccess);
    ASSERT_EQ(actions->AddAction(kTestMenuComponentBoss, second, "Second", "Test", kNormalAction, kAlwaysEnabled),
              kSuccess);
    // Refused: a known ID, ID 0, an unknown component; an item of an unknown action, empty parts,
    // a position that is no number.
    EXPECT_EQ(actions->AddAction(kTestMenuComponentBoss, first, "Again", "Test"), kFailure);
    EXPECT_EQ(actions->AddAction(kTestMenuComponentBoss, ActionID(), "None", "Test"), kFailure);
    EXPECT_EQ(actions->AddAction(ClassID(0x7E08FF), ActionID(0x7E08A2), "No class", "Test"), kFailure);
    EXPECT_EQ(menus->AddMenuItem(ActionID(0x7E08A2), "Pop", 1.0), kFailure);
    EXPECT_EQ(menus->AddMenuItem(first, "Pop::Sub", 1.0), kFailure);
    EXPECT_EQ(menus->AddMenuItem(first, "", 1.0), kFailure);
    EXPECT_EQ(menus->AddMenuItem(first, "Pop:&:", 1.0), kFailure);
    EXPECT_EQ(menus->AddMenuItem(first, "Pop", std::nan("")), kFailure);
    EXPECT_EQ(menus->AddMenuItem(first, "Pop", HUGE_VAL), kFailure);
    EXPECT_FALSE(menus->HasMenu("Pop"));

    ASSERT_EQ(menus->AddMenuItem(first, "Pop", 2.0), kSuccess);
    ASSERT_EQ(menus->AddMenuItem(second, "Pop", 2.0), kSuccess);  // equal positions keep their order
    ASSERT_EQ(menus->AddMenuItem(ActionID(), "Pop:-", 1.5), kSuccess);
    ASSERT_EQ(menus->AddMenuItem(ActionID(), "Pop:-", 3.0), kSuccess);  // separators without action add up
    ASSERT_EQ(menus->AddMenuItem(ActionID(), "Pop:&Sub:", 0.5), kSuccess);
    ASSERT_EQ(menus->AddMenuItem(first, "Pop:Sub", 1.0), kSuccess);
    EXPECT_EQ(DescribeMenus("Pop"),
              "0.5 Sub >\n"
              "  1.0 First [0x7E08A0]\n"
              "1.5 - disabled\n"
              "2.0 First [0x7E08A0]\n"
              "2.0 Second [0x7E08A1]\n"
              "3.0 - disabled\n");

    // Adding an item again moves it; a submenu again takes the new position.
    ASSERT_EQ(menus->AddMenuItem(first, "Pop", 4.0), kSuccess);
    ASSERT_EQ(menus->AddMenuItem(ActionID(), "Pop:Sub:", 2.5), kSuccess);
    // Removing an action leaves its items unnamed and disabled until they go.
    actions->RemoveAction(second);
    EXPECT_EQ(DescribeMenus("Pop"),
              "1.5 - disabled\n"
              "2.0  [0x7E08A1] disabled\n"
              "2.5 Sub >\n"
              "  1.0 First [0x7E08A0]\n"
              "3.0 - disabled\n"
              "4.0 First [0x7E08A0]\n");
    menus->RemoveMenuItem("Pop", second);
    menus->RemoveMenuItem("Pop:-", ActionID());
    menus->RemoveMenuItem("Pop:&Sub:", ActionID());  // with what it holds
    menus->RemoveMenuItem("Pop:Nowhere", first);     // nothing there: nothing happens
    EXPECT_EQ(DescribeMenus("Pop"),
              "3.0 - disabled\n"
              "4.0 First [0x7E08A0]\n");
    EXPECT_FALSE(menus->HasMenu("Pop:Sub"));
}

// Everything the menus made (the component object, the dynamic entries) goes with the session;
// the fixture checks that no object is left alive.
TEST_F(MenuTest, ComponentsAndDynamicEntriesAreReleasedAtSessionEnd) {
    Control()->Options() = {{"One", 1.0}};
    Control()->States()[kTestMergeAction] = kEnabledAction;
    Run("menu-dump\nmenu-choose \"Main:Plug-Ins:Data Merge:Merge...\"\n");
    EXPECT_GT(HostSession::GetLiveBossCount(), 0);
    StopSession();
    EXPECT_EQ(HostSession::GetLiveBossCount(), 0);
    // A new session starts with the declared menus only.
    RestartSession();
    EXPECT_FALSE(GetActionManager()->IsValidAction(kTestFirstOptionAction));
    EXPECT_TRUE(GetMenuManager()->HasMenu(kTestOptionsMenu));
}

}  // namespace
