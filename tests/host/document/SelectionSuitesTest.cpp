// What selection suites rely on: the target list, the unnamed sequence context that rolls back
// under the global error code, the suite broadcast after commands change observed data, and the
// scroll option of a selection as the view records it.
#include "ErrorUtils.h"
#include "ICommand.h"
#include "IGeometry.h"
#include "ILayoutView.h"
#include "SelectionFixture.h"

namespace {

PMRect BoundsOf(const UIDRef& item) { return LayoutUtils::GetItemBounds(item, CoordinateSpace::kPasteboard); }

TEST_F(SelectionTest, TargetListHoldsTheConcreteSuitesOfTheSelectionThatImplementTheInterface) {
    EXPECT_TRUE(Manager()->GetTargetSuites(IID_ITESTSELECTIONSUITE).empty());  // nothing selected

    ASSERT_TRUE(Manager()->SelectPageItems(Items({fA, fB})));
    {
        TargetSuiteList list = Manager()->GetTargetSuites(IID_ITESTSELECTIONSUITE);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(GetClass(list[0].get()), kLayoutSelectionBoss);
        EXPECT_EQ(static_cast<ITestSelectionSuite*>(list[0].get())->CountSelectedItems(), 2);
    }
    // The text boss carries the plug-in's extension but not its suite.
    ASSERT_TRUE(Manager()->SelectText(fStory, 0, 3));
    EXPECT_TRUE(Manager()->GetTargetSuites(IID_ITESTSELECTIONSUITE).empty());
    TargetSuiteList extensions = Manager()->GetTargetSuites(IID_ISELECTIONEXTENSION);
    ASSERT_EQ(extensions.size(), 1u);
    EXPECT_EQ(GetClass(extensions[0].get()), kTextSelectionBoss);
}

TEST_F(SelectionTest, SequenceContextEndedWithTheErrorCodeSetRollsBackEverythingInIt) {
    const UIDRef a(fDB, fA), b(fDB, fB);
    const PMRect aBefore = BoundsOf(a), bBefore = BoundsOf(b);
    const size_t stepsBefore = UndoManager::UndoNames(fDB).size();
    struct Case {
        ErrorCode endWith;
        bool kept;
    } const cases[] = {{kSuccess, true}, {375, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endWith);
        {
            CmdUtils::SequenceContext context;
            ASSERT_TRUE(context.IsOpen());
            ASSERT_EQ(LayoutUtils::MoveItems(UIDList(a), PMPoint(5, 0)), kSuccess);
            ASSERT_EQ(LayoutUtils::MoveItems(UIDList(b), PMPoint(0, 5)), kSuccess);
            if (c.endWith != kSuccess) ErrorUtils::PMSetGlobalErrorCode(c.endWith);
            EXPECT_EQ(context.GetState(), c.endWith);
        }
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
        if (c.kept) {
            EXPECT_EQ(BoundsOf(a).Left(), aBefore.Left() + 5);
            EXPECT_EQ(UndoManager::UndoNames(fDB).size(), stepsBefore + 1);  // one step for both
            ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
        } else {
            EXPECT_EQ(UndoManager::UndoNames(fDB).size(), stepsBefore);
        }
        // The first item is as it was too, not only the one changed last.
        EXPECT_EQ(BoundsOf(a), aBefore);
        EXPECT_EQ(BoundsOf(b), bBefore);
    }

    // With the code already set no sequence opens, and ending the context ends nothing.
    ErrorUtils::PMSetGlobalErrorCode(375);
    {
        CmdUtils::SequenceContext context;
        EXPECT_FALSE(context.IsOpen());
    }
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), 375);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
}

TEST_F(SelectionTest, CommandsChangingObservedDataAreToldToTheExtensionInOneBroadcast) {
    const UIDRef a(fDB, fA), b(fDB, fB);
    ASSERT_TRUE(Manager()->SelectPageItems(Items({fA})));
    TakeHeard();
    const std::string heard = "data " + std::to_string(kSelectionDataChangedMessage) + " " +
                              std::to_string(IID_IGEOMETRY.Get()) + " " + std::to_string(kCommandStateDone) +
                              " command";

    ASSERT_EQ(LayoutUtils::MoveItems(UIDList(a), PMPoint(5, 0)), kSuccess);
    EXPECT_EQ(TakeHeard(), std::vector<std::string>{heard});
    EXPECT_EQ(Manager()->CountSuiteBroadcasts(), 1);
    SuiteBroadcastList list = Manager()->GetLastSuiteBroadcast();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].interfaceID, IID_ITESTSELECTIONSUITE.Get());

    // Two commands in one sequence: both are told, into one list that keeps one entry.
    {
        CmdUtils::SequenceContext context;
        ASSERT_EQ(LayoutUtils::MoveItems(UIDList(a), PMPoint(5, 0)), kSuccess);
        ASSERT_EQ(LayoutUtils::MoveItems(UIDList(b), PMPoint(5, 0)), kSuccess);
        EXPECT_TRUE(TakeHeard().empty());  // not before the sequence ends
    }
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{heard, heard}));
    EXPECT_EQ(Manager()->CountSuiteBroadcasts(), 2);
    EXPECT_EQ(Manager()->GetLastSuiteBroadcast().size(), 1u);

    // A sequence rolled back tells nothing; neither does a change while nothing is selected.
    {
        CmdUtils::SequenceContext context;
        ASSERT_EQ(LayoutUtils::MoveItems(UIDList(a), PMPoint(5, 0)), kSuccess);
        ErrorUtils::PMSetGlobalErrorCode(375);
    }
    Manager()->DeselectAll();
    TakeHeard();
    ASSERT_EQ(LayoutUtils::MoveItems(UIDList(a), PMPoint(5, 0)), kSuccess);
    EXPECT_EQ(Manager()->CountSuiteBroadcasts(), 2);
    EXPECT_TRUE(TakeHeard().empty());
}

TEST_F(SelectionTest, SelectingWithAScrollOptionIsRecordedByTheView) {
    InterfacePtr<ILayoutView> view(LayoutViews::GetView(fDB), UseDefaultIID());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->GetLastSelectionScroll(), -1);
    LayoutViews::TakeLog();
    ASSERT_TRUE(Manager()->SelectText(fStory, 0, 5, 1));
    EXPECT_EQ(view->GetLastSelectionScroll(), 1);
    ASSERT_TRUE(Manager()->SelectPageItems(Items({fA}), 0));
    EXPECT_EQ(view->GetLastSelectionScroll(), 0);
    // A refused selection records nothing.
    EXPECT_FALSE(Manager()->SelectText(fStory, 0, 10'000, 1));
    EXPECT_EQ(view->GetLastSelectionScroll(), 0);
    EXPECT_EQ(Manager()->GetSelectionKind(), SelectionKind::kLayout);
    const std::vector<std::string> log = LayoutViews::TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Layout: select scroll 1"), log.end());
}

}  // namespace
