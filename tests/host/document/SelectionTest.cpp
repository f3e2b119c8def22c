// The selection as plug-ins see it: the three kinds and their targets, a plug-in suite reached
// through the abstract selection boss and forwarded to its concrete layout implementation, the
// notices a selection extension hears, the front-document rule, closing, and the command-file
// verbs. How the selection follows edits, deletions, rollback and undo: SelectionFollowsTest.cpp.
#include "ErrorUtils.h"
#include "CommandFile.h"
#include "ICommand.h"
#include "ITableModel.h"
#include "SelectionFixture.h"
#include "WorkspaceUtils.h"

#include <sstream>

namespace {

TEST_F(SelectionTest, EachKindHoldsItsTargetAndReplacesTheOthers) {
    ISelectionManager* manager = Manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetSelectionKind(), SelectionKind::kNone);
    EXPECT_EQ(manager->GetDataBase(), nullptr);

    ASSERT_TRUE(manager->SelectPageItems(Items({fB, fA, fB})));
    EXPECT_EQ(manager->GetSelectionKind(), SelectionKind::kLayout);
    EXPECT_EQ(manager->GetSelectedItems(), Items({fB, fA}));  // in the order given, repeats dropped
    EXPECT_EQ(manager->GetDataBase(), fDB);

    ASSERT_TRUE(manager->SelectText(fStory, 6, 5));
    TextTarget text;
    ASSERT_TRUE(manager->GetTextSelection(text));
    EXPECT_EQ(text.story, fStory);
    EXPECT_EQ(text.start, 6);
    EXPECT_EQ(text.length, 5);
    EXPECT_TRUE(manager->GetSelectedItems().IsEmpty());
    TableTarget table;
    EXPECT_FALSE(manager->GetTableSelection(table));
    EXPECT_FALSE(table.table.IsValid());

    const UIDRef tableRef = TextUtils::InsertTable(fStory, 0, 3, 4);
    ASSERT_TRUE(tableRef.IsValid());
    ASSERT_TRUE(manager->SelectTableCells(tableRef, {1, 2, 2, 2}));
    ASSERT_TRUE(manager->GetTableSelection(table));
    EXPECT_EQ(table.table, tableRef);
    EXPECT_EQ(table.cells, (GridArea{1, 2, 2, 2}));
    EXPECT_FALSE(manager->GetTextSelection(text));
    EXPECT_EQ(SelectionManager::GetSelectionKind(), SelectionKind::kTable);

    // Each concrete boss knows its kind and answers its target only while current.
    InterfacePtr<IConcreteSelection> tableBoss(
        static_cast<IConcreteSelection*>(manager->QueryConcreteSelection(IID_ICONCRETESELECTION)));
    InterfacePtr<IConcreteSelection> textBoss(
        static_cast<IConcreteSelection*>(manager->QueryConcreteBoss(SelectionKind::kText, IID_ICONCRETESELECTION)));
    ASSERT_TRUE(tableBoss && textBoss);
    EXPECT_EQ(tableBoss->GetKind(), SelectionKind::kTable);
    EXPECT_TRUE(tableBoss->IsCurrent());
    EXPECT_EQ(tableBoss->GetTableTarget().cells, (GridArea{1, 2, 2, 2}));
    EXPECT_FALSE(textBoss->IsCurrent());
    EXPECT_FALSE(textBoss->GetTextTarget().story.IsValid());
    // The cell selection's text target: the table's story at the first selected cell's text.
    InterfacePtr<ITableModel> tableModel(tableRef, UseDefaultIID());
    int32 cellStart = -1, cellSpan = 0;
    ASSERT_TRUE(tableModel && tableModel->GetCellTextRange(1, 2, &cellStart, &cellSpan));
    EXPECT_EQ(tableBoss->GetTextTarget().story, fStory);
    EXPECT_EQ(tableBoss->GetTextTarget().start, cellStart);
    EXPECT_EQ(tableBoss->GetTextTarget().length, 0);
    EXPECT_EQ(manager->QueryConcreteBoss(SelectionKind::kNone, IID_ICONCRETESELECTION), nullptr);

    manager->DeselectAll();
    EXPECT_EQ(manager->GetSelectionKind(), SelectionKind::kNone);
    EXPECT_EQ(manager->QueryConcreteSelection(IID_ICONCRETESELECTION), nullptr);
}

TEST_F(SelectionTest, RefusedTargetsLeaveTheSelectionAsItWas) {
    ISelectionManager* manager = Manager();
    ASSERT_TRUE(manager->SelectPageItems(Items({fA})));
    const UIDRef tableRef = TextUtils::InsertTable(fStory, 0, 2, 2);
    const int32 length = TextUtils::GetTotalLength(fStory);
    const UIDRef page = LayoutUtils::GetNthPage(fDB, 0);
    const UIDRef spread = LayoutUtils::GetNthSpread(fDB, 0);
    const UID style = WorkspaceUtils::GetRootStyle(fDB, StyleKind::kParagraph);

    struct Case {
        const char* why;
        bool selected;
    } const cases[] = {
        {"a page", manager->SelectPageItems(Items({fA, page.GetUID()}))},
        {"a spread", manager->SelectPageItems(Items({spread.GetUID()}))},
        {"a style", manager->SelectPageItems(Items({style}))},
        {"a deleted UID", manager->SelectPageItems(Items({UID(99999)}))},
        {"items without a database", manager->SelectPageItems([&] {
             UIDList list;
             list.Append(fA);
             return list;
         }())},
        {"text of a frame", manager->SelectText(UIDRef(fDB, fA), 0, 0)},
        {"text before the start", manager->SelectText(fStory, -1, 1)},
        {"a negative length", manager->SelectText(fStory, 0, -1)},
        {"text past the end", manager->SelectText(fStory, 2, length - 1)},
        {"a caret past the end", manager->SelectText(fStory, length + 1, 0)},
        {"text of no database", manager->SelectText(UIDRef(nullptr, fStory.GetUID()), 0, 0)},
        {"cells of a story", manager->SelectTableCells(fStory, {0, 0, 1, 1})},
        {"no cells", manager->SelectTableCells(tableRef, {0, 0, 0, 1})},
        {"cells past the last row", manager->SelectTableCells(tableRef, {1, 0, 2, 1})},
        {"cells past the last column", manager->SelectTableCells(tableRef, {0, 2, 1, 1})},
        {"a negative row", manager->SelectTableCells(tableRef, {-1, 0, 1, 1})},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.selected) << c.why;
    EXPECT_EQ(manager->GetSelectedItems(), Items({fA}));

    // The whole story, its closing return included, and a caret at its end are fine.
    EXPECT_TRUE(manager->SelectText(fStory, 0, TextUtils::GetTotalLength(fStory)));
    EXPECT_TRUE(manager->SelectText(fStory, TextUtils::GetTotalLength(fStory), 0));
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

TEST_F(SelectionTest, SuiteReachedThroughTheAbstractBossForwardsToTheConcreteLayoutSuite) {
    // Callers ask the manager for the suite: it answers with the abstract implementation.
    InterfacePtr<ITestSelectionSuite> suite(Manager(), IID_ITESTSELECTIONSUITE);
    ASSERT_TRUE(suite);
    EXPECT_EQ(GetClass(suite), kAbstractSelectionBoss);
    EXPECT_EQ(suite->CountSelectedItems(), -1);  // nothing selected

    ASSERT_TRUE(Manager()->SelectPageItems(Items({fA, fB})));
    EXPECT_EQ(suite->CountSelectedItems(), 2);
    InterfacePtr<ITestSelectionSuite> concrete(
        static_cast<ITestSelectionSuite*>(Manager()->QueryConcreteSelection(IID_ITESTSELECTIONSUITE)));
    ASSERT_TRUE(concrete);
    EXPECT_EQ(GetClass(concrete), kLayoutSelectionBoss);

    // The plug-in has no text implementation: with text selected the suite is not available.
    ASSERT_TRUE(Manager()->SelectText(fStory, 0, 3));
    EXPECT_EQ(suite->CountSelectedItems(), -1);
    EXPECT_EQ(Manager()->QueryConcreteSelection(IID_ITESTSELECTIONSUITE), nullptr);
}

TEST_F(SelectionTest, ExtensionHearsChangesOnceAndAttributeChangesOfItsKind) {
    ISelectionManager* manager = Manager();
    manager->SelectPageItems(Items({fA}));
    manager->SelectPageItems(Items({fA, fB}));
    manager->SelectPageItems(Items({fA, fB}));  // no change, no notice
    manager->NotifySelectionAttributeChanged();
    // Each notice comes after the change: "<notice> <kind now> <items now>".
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"changed 3 1", "changed 3 2", "attributes 3 2"}));

    // Moving to text tells the layout extension that it lost the selection; text notices go to
    // the text boss's extension.
    manager->SelectText(fStory, 6, 5);
    EXPECT_TRUE(SelectionManager::NotifySelectionAttributeChanged(fStory, 0, 7));
    EXPECT_EQ(TakeHeard(), std::vector<std::string>{"changed 1 0"});

    // Which text changes touch the selection [6, 11) or a caret at 6.
    struct Range {
        int32 start, length;
        bool touchesRange, touchesCaret;
    } const ranges[] = {{0, 6, false, true}, {0, 7, true, true},   {10, 3, true, false},
                        {11, 2, false, false}, {6, 0, true, true}, {3, 10, true, true}};
    for (const Range& r : ranges) {
        manager->SelectText(fStory, 6, 5);
        EXPECT_EQ(manager->NotifySelectionAttributeChanged(fStory, r.start, r.length), r.touchesRange)
            << r.start << "+" << r.length;
        manager->SelectText(fStory, 6, 0);
        EXPECT_EQ(manager->NotifySelectionAttributeChanged(fStory, r.start, r.length), r.touchesCaret)
            << "caret, " << r.start << "+" << r.length;
    }
    const UIDRef other = TextUtils::CreateStory(fDB, WideString("Other"));
    EXPECT_FALSE(manager->NotifySelectionAttributeChanged(other, 0, 3));

    // A table selection hears of changes to its cells' text in the table's story.
    const UIDRef table = TextUtils::InsertTable(fStory, 0, 2, 2);
    ASSERT_EQ(TextUtils::SetCellText(table, 1, 1, WideString("cell")), kSuccess);
    ASSERT_TRUE(manager->SelectTableCells(table, {1, 1, 1, 1}));
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    int32 cellStart = 0, cellSpan = 0, otherStart = 0, otherSpan = 0;
    ASSERT_TRUE(model->GetCellTextRange(1, 1, &cellStart, &cellSpan));
    ASSERT_TRUE(model->GetCellTextRange(0, 0, &otherStart, &otherSpan));
    EXPECT_TRUE(manager->NotifySelectionAttributeChanged(fStory, cellStart, 2));
    EXPECT_FALSE(manager->NotifySelectionAttributeChanged(fStory, otherStart, otherSpan - 1));

    manager->SelectPageItems(Items({fB}));
    manager->DeselectAll();
    manager->DeselectAll();
    manager->NotifySelectionAttributeChanged();  // nothing selected: nobody to tell
    EXPECT_EQ(TakeHeard(), (std::vector<std::string>{"changed 3 1", "changed 0 0"}));
}

TEST_F(SelectionTest, SelectionBelongsToTheFrontDocumentAndGoesWhenItCloses) {
    ISelectionManager* manager = Manager();
    ASSERT_TRUE(manager->SelectPageItems(Items({fA, fB})));
    TakeHeard();

    // Another document in front hides the selection; coming back shows it again.
    IDataBase* other = NewDocument("Other");
    EXPECT_EQ(manager->GetSelectionKind(), SelectionKind::kNone);
    DocumentManager::SetFrontDocument(GetDocument(fDB));
    EXPECT_EQ(manager->GetSelectedItems(), Items({fA, fB}));

    // Selecting in a document behind brings it to the front, as a click into its window does.
    const UID otherFrame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(other, 0), PMRect(0, 0, 50, 50)).GetUID();
    UIDList otherItems(other);
    otherItems.Append(otherFrame);
    ASSERT_TRUE(manager->SelectPageItems(otherItems));
    EXPECT_EQ(DocumentManager::GetFrontDocument(), GetDocument(other));

    // Closing the front document with its selection tells the extension.
    ASSERT_TRUE(manager->SelectPageItems(Items({fA})));
    TakeHeard();
    ASSERT_EQ(DocumentManager::CloseDocument(GetDocument(fDB)), kSuccess);
    EXPECT_EQ(TakeHeard(), std::vector<std::string>{"changed 0 0"});
    EXPECT_EQ(manager->GetSelectionKind(), SelectionKind::kNone);

    // A selection left in a document behind the front one is forgotten when that document
    // closes: a later document (possibly at the same address) does not inherit it.
    IDataBase* third = NewDocument("Third");
    const UID thirdFrame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(third, 0), PMRect(0, 0, 50, 50)).GetUID();
    UIDList thirdItems(third);
    thirdItems.Append(thirdFrame);
    ASSERT_TRUE(manager->SelectPageItems(thirdItems));
    DocumentManager::SetFrontDocument(GetDocument(other));
    ASSERT_EQ(DocumentManager::CloseDocument(GetDocument(third)), kSuccess);
    IDataBase* fourth = NewDocument("Fourth");
    LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fourth, 0), PMRect(0, 0, 50, 50));
    EXPECT_EQ(manager->GetSelectionKind(), SelectionKind::kNone);
}

TEST_F(SelectionTest, CommandFileSelectsAndReports) {
    const UIDRef table = TextUtils::InsertTable(fStory, 0, 2, 3);
    auto run = [](const std::string& line, ErrorCode expected = kSuccess) {
        std::ostringstream out;
        EXPECT_EQ(CommandFile::RunText(line, out), expected) << line << ": " << out.str();
        return out.str();
    };
    const std::string a = std::to_string(fA.Get()), b = std::to_string(fB.Get());
    const std::string story = std::to_string(fStory.GetUID().Get()), t = std::to_string(table.GetUID().Get());
    EXPECT_EQ(run("selection"), "selection none\n");
    EXPECT_EQ(run("select-items " + b + " " + a + "\nselection"), "selection items " + b + " " + a + "\n");
    EXPECT_EQ(run("select-text " + story + " 2 3\nselection"), "selection text " + story + " 2 3\n");
    EXPECT_EQ(run("select-cells " + t + " 1 2\nselection"), "selection cells " + t + " 1 2 1 1\n");
    EXPECT_EQ(run("select-cells " + t + " 0 0 2 3\nselection"), "selection cells " + t + " 0 0 2 3\n");
    EXPECT_EQ(run("deselect\nselection"), "selection none\n");
    for (const std::string& bad : std::vector<std::string>{"select-items", "select-items x", "select-items 99999", "select-text " + story,
                                   "select-text " + a + " 0 0", "select-cells " + t + " 2 0",
                                   "select-cells " + t + " 0 0 1"}) {
        run(bad, kFailure);
    }
}

}  // namespace
