// Tables in stories: cells as threads of the story, merged cells visited once, rows and columns
// with merged cells, table attribute overrides through the table interfaces, deleting tables, and
// undo of every table command.
#include "TextFixture.h"

#include "ITextAttributes.h"

#include <functional>

namespace {

// Checks how tables live inside a story, through the text utilities, the table model and the undo
// stack. The helpers build a table filled with "row,column" texts and flatten a table into a list
// of strings, so one comparison covers cell order, anchors and spans. A typical test builds a
// story, edits its table, then reads the result back from both sides: as cells through the table
// model and as characters and threads through the text model. Where undo matters, a description of
// the whole story is taken before the edit and compared afterwards, so these checks depend on the
// order of the commands.
class Tables : public TextFixture {
protected:
    InterfacePtr<ITableModel> TableModel(const UIDRef& table) const {
        return InterfacePtr<ITableModel>(table, UseDefaultIID());
    }
    // The cells in iteration order, "row,column" with "(rows x columns)" for merged ones.
    std::vector<std::string> Cells(const UIDRef& table) const {
        std::vector<std::string> out;
        InterfacePtr<ITableModel> model = TableModel(table);
        // The count and index run over cells rather than grid positions, so a merged cell yields
        // one entry and the positions it covers yield none. A 3x3 table with a 2x2 merge gives six
        // entries.
        for (int32 n = 0; n < model->GetCellCount(); ++n) {
            int32 row = 0, col = 0, rows = 0, cols = 0;
            model->GetNthCell(n, &row, &col);
            model->GetCellSpan(row, col, &rows, &cols);
            std::string cell = std::to_string(row) + "," + std::to_string(col);
            // Only cells spanning more than one row or column get the suffix, so a cell that
            // shrinks back to 1x1 must read as a plain "1,0" in the expected lists.
            if (rows > 1 || cols > 1) cell += "(" + std::to_string(rows) + "x" + std::to_string(cols) + ")";
            out.push_back(cell);
        }
        return out;
    }
    // A table whose cells hold "row,column".
    UIDRef FilledTable(const UIDRef& story, int32 rows, int32 cols) const {
        // The table goes in at index 0, ahead of whatever text the story has. The numbers stored
        // in the cells are their starting positions, so after rows move or cells merge the text
        // still tells where it came from.
        const UIDRef table = TextUtils::InsertTable(story, 0, rows, cols);
        for (int32 r = 0; r < rows; ++r) {
            for (int32 c = 0; c < cols; ++c) {
                const std::string text = std::to_string(r) + "," + std::to_string(c);
                // EXPECT rather than ASSERT, because a fatal googletest assertion can only be used
                // in a function returning void.
                EXPECT_EQ(TextUtils::SetCellText(table, r, c, WideString(text.c_str())), kSuccess);
            }
        }
        return table;
    }
};

TEST_F(Tables, CellsAreThreadsOfTheStoryAfterItsMainText) {
    const UIDRef story = NewStory("ab");
    const UIDRef table = TextUtils::InsertTable(story, 1, 2, 3);
    ASSERT_TRUE(table.IsValid());
    InterfacePtr<ITextModel> model = Model(story);
    // The literal is split after \x16 because b is a hex digit and would be read as part of the
    // escape. The text is four characters of main text (a, the table anchor, b, return) followed
    // by one return for each of the six empty cells.
    EXPECT_EQ(Text(story), "a\x16" "b\r\r\r\r\r\r\r");
    EXPECT_EQ(model->GetThreadCount(), 7);
    EXPECT_EQ(model->GetPrimaryStoryThreadSpan(), 4);
    InterfacePtr<ITableModel> tm = TableModel(table);
    EXPECT_EQ(tm->GetAnchorIndex(), 1);
    EXPECT_EQ(tm->GetStoryUID(), story.GetUID());
    EXPECT_EQ(TextUtils::GetNthTable(story, 0), table);

    ASSERT_EQ(TextUtils::SetCellText(table, 0, 1, WideString("hello")), kSuccess);
    EXPECT_EQ(TextUtils::GetCellText(table, 0, 1), "hello");
    int32 start = 0, span = 0;
    // The main text fills 0 to 3 and the empty cell 0,0 is the return at 4, so this cell starts at
    // 5. Its span of 6 is the five letters plus the closing return at index 10.
    ASSERT_TRUE(tm->GetCellTextRange(0, 1, &start, &span));
    EXPECT_EQ(start, 5);
    EXPECT_EQ(span, 6);
    // Any index of the cell, its closing return included, names the cell's thread.
    for (int32 index : {5, 8, 10}) {
        int32 ts = 0, tspan = 0;
        // Thread 0 is the main text and thread 1 is cell 0,0, which makes cell 0,1 thread 2.
        const int32 n = model->GetThreadAt(index, &ts, &tspan);
        EXPECT_EQ(n, 2) << index;
        EXPECT_EQ(ts, 5);
        EXPECT_EQ(tspan, 6);
        int32 row = -1, col = -1;
        EXPECT_EQ(model->GetThreadTable(n, &row, &col), table.GetUID());
        EXPECT_EQ(row, 0);
        EXPECT_EQ(col, 1);
    }
    // The main text belongs to no table, so it gives the invalid UID instead of a cell.
    EXPECT_EQ(model->GetThreadTable(0), kInvalidUID);

    // Text may not cross threads or take a cell's closing return, and tables sit in the main text.
    const std::string before = Text(story);
    // Indices 2 to 4 are b, the main text's return and the return of cell 0,0, so the range spans
    // two threads.
    EXPECT_NE(TextUtils::DeleteText(story, 2, 3), kSuccess);
    // Index 10 is the return that closes "hello"; a cell must keep it even when the range stays
    // inside one thread.
    EXPECT_NE(TextUtils::DeleteText(story, 10, 1), kSuccess);
    // Indices 9 to 11 are the o, its cell's return and the return of cell 0,2.
    EXPECT_NE(TextUtils::ReplaceText(story, 9, 3, WideString("x")), kSuccess);
    // Index 6 lies within "hello", and a table cannot be inserted in another table's cell.
    EXPECT_FALSE(TextUtils::InsertTable(story, 6, 1, 1).IsValid());
    EXPECT_FALSE(TextUtils::InsertTable(story, 0, 2, 1, 1, 1).IsValid());  // no body row left
    EXPECT_FALSE(TextUtils::InsertTable(story, 0, 0, 1).IsValid());
    EXPECT_EQ(Text(story), before);
    // Text typed at a cell's start takes the cell's format, not the main text's.
    InterfacePtr<IPMUnknown> size(TextAttrUtils::CreateRealAttr(kTextAttrPointSizeBoss, 30));
    // The four characters are the whole main text, its return included, so the character just
    // before cell 0,0 carries the size. Taking the format from the preceding character would then
    // leak it into the cell.
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 4, size), kSuccess);
    ASSERT_EQ(TextUtils::InsertText(story, 4, WideString("c")), kSuccess);
    EXPECT_FALSE(RunAt(story, 4).ContainsClass(kTextAttrPointSizeBoss));

    // A table anchored earlier has its cells earlier.
    const UIDRef first = TextUtils::InsertTable(story, 0, 1, 1);
    ASSERT_TRUE(first.IsValid());
    ASSERT_EQ(TextUtils::SetCellText(first, 0, 0, WideString("first")), kSuccess);
    // The new anchor at 0 precedes the older table's, so its cell becomes thread 1 and the older
    // cells move back. Thread numbers and table indexes therefore shift when a table is inserted,
    // while the older UIDRef still finds its own cells.
    EXPECT_EQ(model->GetThreadTable(1), first.GetUID());
    EXPECT_EQ(TextUtils::GetNthTable(story, 0), first);
    EXPECT_EQ(TextUtils::GetCellText(table, 0, 1), "hello");
    EXPECT_EQ(TextUtils::GetCellText(table, 0, 0), "c");
}

// A table is made with, and grows to, at most 10000 cells: an edit with a count past that is
// refused at once instead of building cells for hours. (A table of the full 10000 takes too long
// to build here; the edges are one past it.)
TEST_F(Tables, ATableHoldsAtMostTenThousandCells) {
    const UIDRef story = NewStory("t");
    // 100 x 101 is 10100 cells, past the limit at creation.
    EXPECT_FALSE(TextUtils::InsertTable(story, 0, 100, 101).IsValid());
    const UIDRef table = TextUtils::InsertTable(story, 0, 1, 1);
    ASSERT_TRUE(table.IsValid());
    EXPECT_NE(TextUtils::InsertRows(table, 0, 10000), kSuccess);  // 10001 cells
    EXPECT_NE(TextUtils::InsertColumns(table, 0, 10000), kSuccess);
    EXPECT_NE(TextUtils::InsertRows(table, 0, 2000000000), kSuccess);
    // A small insert still works after the refusals, and the final count of 2 x 1 shows that the
    // refused edits added nothing.
    ASSERT_EQ(TextUtils::InsertRows(table, 0, 1), kSuccess);
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    EXPECT_EQ(model->GetRowCount(), 2);
    EXPECT_EQ(model->GetColumnCount(), 1);
}

TEST_F(Tables, MergedCellsAreVisitedOnceThroughTheirAnchor) {
    const UIDRef table = FilledTable(NewStory(), 3, 3);
    ASSERT_EQ(TextUtils::MergeCells(table, 0, 0, 2, 2), kSuccess);
    EXPECT_EQ(Cells(table), (std::vector<std::string>{"0,0(2x2)", "0,2", "1,2", "2,0", "2,1", "2,2"}));
    InterfacePtr<ITableModel> tm = TableModel(table);
    int32 row = -1, col = -1;
    ASSERT_TRUE(tm->GetCellAnchor(1, 1, &row, &col));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    // The other cells' text follows the anchor's, a paragraph each; the merged cell is one thread.
    EXPECT_EQ(TextUtils::GetCellText(table, 1, 1), "0,0\r0,1\r1,0\r1,1");
    // Nine cells less the three absorbed by the merge leave six threads, plus the main text.
    EXPECT_EQ(Model(Ref(tm->GetStoryUID()))->GetThreadCount(), 7);

    // A rectangle that cuts a merged cell is refused; one that holds it whole is fine.
    EXPECT_NE(TextUtils::MergeCells(table, 1, 1, 2, 2), kSuccess);
    EXPECT_NE(TextUtils::MergeCells(table, 2, 2, 2, 1), kSuccess);  // outside the table
    ASSERT_EQ(TextUtils::MergeCells(table, 0, 0, 2, 3), kSuccess);
    EXPECT_EQ(Cells(table), (std::vector<std::string>{"0,0(2x3)", "2,0", "2,1", "2,2"}));
    // The text already merged stays together and the newly absorbed cells are appended, so 0,2
    // comes after 1,1 instead of in row order. Asking at the covered position 1,2 returns the
    // anchor's text.
    EXPECT_EQ(TextUtils::GetCellText(table, 1, 2), "0,0\r0,1\r1,0\r1,1\r0,2\r1,2");
    EXPECT_FALSE(tm->GetCellAnchor(3, 0, &row, &col));
    EXPECT_TRUE(TextUtils::GetCellText(table, 0, 3).empty());
}

TEST_F(Tables, RowsAndColumnsFollowMergedCells) {
    const UIDRef story = NewStory();
    const UIDRef table = FilledTable(story, 4, 2);
    ASSERT_EQ(TextUtils::SetHeaderFooterRows(table, 1, 1), kSuccess);
    // With one header and one footer row, rows 1 and 2 are the body, and the merge fills column 0
    // of both. The cases below start from this table of seven cells.
    ASSERT_EQ(TextUtils::MergeCells(table, 1, 0, 2, 1), kSuccess);
    struct Case {
        const char* what;
        // Run only when the loop reaches the case, after the previous case has been undone, so the
        // positions in each edit refer to the same 4x2 table.
        std::function<ErrorCode()> edit;
        std::vector<std::string> cells;
        int32 header, footer;
    };
    const Case cases[] = {
        {"a row inside the merged cell widens it", [&] { return TextUtils::InsertRows(table, 2, 1); },
         {"0,0", "0,1", "1,0(3x1)", "1,1", "2,1", "3,1", "4,0", "4,1"}, 1, 1},
        {"a row inside the header joins it", [&] { return TextUtils::InsertRows(table, 0, 1); },
         {"0,0", "0,1", "1,0", "1,1", "2,0(2x1)", "2,1", "3,1", "4,0", "4,1"}, 2, 1},
        {"a row at the end joins the footer", [&] { return TextUtils::InsertRows(table, 4, 1); },
         {"0,0", "0,1", "1,0(2x1)", "1,1", "2,1", "3,0", "3,1", "4,0", "4,1"}, 1, 2},
        {"deleting the merged cell's first row moves its anchor", [&] { return TextUtils::DeleteRows(table, 1, 1); },
         {"0,0", "0,1", "1,0", "1,1", "2,0", "2,1"}, 1, 1},
        {"deleting the header row", [&] { return TextUtils::DeleteRows(table, 0, 1); },
         {"0,0(2x1)", "0,1", "1,1", "2,0", "2,1"}, 0, 1},
        {"a column beside the merged cell", [&] { return TextUtils::InsertColumns(table, 1, 1); },
         {"0,0", "0,1", "0,2", "1,0(2x1)", "1,1", "1,2", "2,1", "2,2", "3,0", "3,1", "3,2"}, 1, 1},
        {"deleting the merged cell's column", [&] { return TextUtils::DeleteColumns(table, 0, 1); },
         {"0,0", "1,0", "2,0", "3,0"}, 1, 1},
    };
    const std::string before = Describe(story);
    for (const Case& c : cases) {
        ASSERT_EQ(c.edit(), kSuccess) << c.what;
        // For example, a row inserted at 2 falls between the merged cell's rows 1 and 2, so its
        // span grows to 3x1 and the new row adds one cell, in column 1.
        EXPECT_EQ(Cells(table), c.cells) << c.what;
        InterfacePtr<ITableModel> tm = TableModel(table);
        EXPECT_EQ(tm->GetHeaderRowCount(), c.header) << c.what;
        EXPECT_EQ(tm->GetFooterRowCount(), c.footer) << c.what;
        // One thread per cell, no more.
        EXPECT_EQ(Model(story)->GetThreadCount(), static_cast<int32>(c.cells.size()) + 1) << c.what;
        // Each edit must be a single undo step; otherwise the description would differ here and
        // the next case would start from the wrong table.
        ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
        EXPECT_EQ(Describe(story), before) << c.what;
    }
    // The merged cell keeps its text when its first row goes; deleted rows take theirs along.
    ASSERT_EQ(TextUtils::DeleteRows(table, 1, 1), kSuccess);
    // Position 1,0 is now the former row 2. The surviving cell holds both texts because the merge
    // had joined them.
    EXPECT_EQ(TextUtils::GetCellText(table, 1, 0), "1,0\r2,0");
    EXPECT_EQ(Text(story).find("1,1"), std::string::npos);
    // What cannot be done.
    EXPECT_NE(TextUtils::DeleteRows(table, 0, 3), kSuccess);  // every row
    // Both columns, which would leave no cells.
    EXPECT_NE(TextUtils::DeleteColumns(table, 0, 2), kSuccess);
    // Three rows remain, so 3 is the last position for an insert. The same call with 4 succeeded
    // above, when the table had four rows.
    EXPECT_NE(TextUtils::InsertRows(table, 4, 1), kSuccess);
    EXPECT_NE(TextUtils::InsertRows(table, 0, 0), kSuccess);
    // Two header rows and one footer row would use up all three rows and leave no body.
    EXPECT_NE(TextUtils::SetHeaderFooterRows(table, 2, 1), kSuccess);
    EXPECT_NE(TextUtils::InsertRows(story, 0, 1), kSuccess);  // not a table
}

TEST_F(Tables, TableOverridesApplyAndClearThroughTheTableInterfaces) {
    const UIDRef story = NewStory("x");
    const UIDRef table = TextUtils::InsertTable(story, 0, 1, 1);
    InterfacePtr<ITableCommands> commands(table, UseDefaultIID());
    ASSERT_TRUE(commands);
    EXPECT_TRUE(commands->CanApplyTableOverrides());
    AttributeBossList list;
    InterfacePtr<ITestTextAttr> mine = TestAttr(11, "table tag");
    ASSERT_TRUE(list.ApplyAttribute(mine));
    ASSERT_TRUE(TextAttrUtils::AddReal(list, kTextAttrPointSizeBoss, 6));
    ASSERT_EQ(commands->ApplyTableOverrides(list), kSuccess);
    // Changed after the apply, so a table that kept a reference to this object would show 12
    // below.
    mine->SetNumber(12);

    InterfacePtr<ITableModel> tm = TableModel(table);
    InterfacePtr<ITestTextAttr> stored(
        static_cast<ITestTextAttr*>(tm->GetTableAttributes().QueryByClassID(kTestTextAttrBoss, IID_ITESTTEXTATTR)));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetNumber(), 11);  // the table holds a copy
    EXPECT_EQ(stored->GetName(), PMString("table tag"));
    const std::string applied = Describe(story);

    // Naming a class clears only that override; the call further down without a list clears them
    // all.
    ASSERT_EQ(commands->ClearTableOverrides({kTestTextAttrBoss}), kSuccess);
    EXPECT_FALSE(tm->GetTableAttributes().ContainsClass(kTestTextAttrBoss));
    EXPECT_TRUE(tm->GetTableAttributes().ContainsClass(kTextAttrPointSizeBoss));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(story), applied);
    EXPECT_EQ(TextUtils::ClearTableAttributes(table), kSuccess);
    EXPECT_TRUE(tm->GetTableAttributes().IsEmpty());
    // An empty list is refused as an error rather than accepted as an edit that changes nothing.
    EXPECT_NE(commands->ApplyTableOverrides(AttributeBossList()), kSuccess);

    // The modifier changes the overrides directly, inside a command sequence of the caller.
    InterfacePtr<ITableAttrModifier> modifier(table, UseDefaultIID());
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    ASSERT_NE(sequence, nullptr);
    modifier->ApplyOverrides(list);
    EXPECT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
    // The table had no overrides after the clear above, so both the test attribute and the point
    // size come from the modifier.
    EXPECT_EQ(tm->GetTableAttributes().CountBosses(), 2);
}

TEST_F(Tables, DeletingATableTakesItsCellsAndTheirItemsAlong) {
    const UIDRef story = NewStory("before after");
    const UIDRef table = TextUtils::InsertTable(story, 7, 2, 2);
    ASSERT_EQ(TextUtils::SetCellText(table, 1, 0, WideString("cell")), kSuccess);
    int32 start = 0, span = 0;
    // The main text with the anchor takes 14 characters and cells 0,0 and 0,1 one return each, so
    // the cell starts at 16. The item is then anchored at 18, in the middle of "cell".
    TableModel(table)->GetCellTextRange(1, 0, &start, &span);
    const UIDRef item = NewFrame(PMRect(0, 0, 5, 5));
    ASSERT_TRUE(TextUtils::AnchorItem(story, start + 2, item).IsValid());
    const std::string before = Describe(story);

    ASSERT_EQ(TextUtils::DeleteTable(table), kSuccess);
    EXPECT_EQ(Text(story), "before after\r");
    EXPECT_EQ(Model(story)->GetThreadCount(), 1);
    EXPECT_FALSE(ExistsInDB(table));
    EXPECT_FALSE(ExistsInDB(item));
    EXPECT_EQ(TextUtils::GetTableCount(story), 0);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(story), before);
    EXPECT_TRUE(ExistsInDB(item));
    // Deleting a range of the main text that holds the anchor does the same.
    ASSERT_EQ(TextUtils::DeleteText(story, 5, 4), kSuccess);
    EXPECT_EQ(Text(story), "beforfter\r");
    EXPECT_FALSE(ExistsInDB(table));
}

TEST_F(Tables, EveryTableCommandUndoesAndRedoesExactly) {
    const UIDRef story = NewStory("table here");
    UIDRef table;
    // The first entry is the story before any step, so entry i + 1 describes it after step i.
    std::vector<std::string> states{Describe(story)};
    // The edits build on each other: the 2x2 merge at 1,1 grows to 4x2 when two rows go in at row
    // 2, moves up with the header row's deletion, moves right with the new column, and narrows to
    // 4x1 when column 3 goes. Reordering steps changes what the later positions mean.
    const std::vector<std::function<ErrorCode()>> steps = {
        [&] {
            // The steps capture the table by reference because it is only set here, when the first
            // step runs.
            table = TextUtils::InsertTable(story, 6, 3, 3, 1, 0);
            return table.IsValid() ? kSuccess : kFailure;
        },
        [&] { return TextUtils::SetCellText(table, 1, 1, WideString("middle")); },
        [&] { return TextUtils::SetCellText(table, 2, 2, WideString("corner")); },
        [&] { return TextUtils::MergeCells(table, 1, 1, 2, 2); },
        [&] { return TextUtils::InsertRows(table, 2, 2); },
        [&] { return TextUtils::DeleteRows(table, 0, 1); },
        [&] { return TextUtils::InsertColumns(table, 0, 1); },
        [&] { return TextUtils::DeleteColumns(table, 3, 1); },
        [&] { return TextUtils::SetHeaderFooterRows(table, 1, 1); },
        [&] { return TextUtils::SetRowHeight(table, 1, 2, RowHeight{12, 30}); },
        [&] {
            // The list must hold something to be accepted, and its class is the one the next step
            // clears, so both steps change the story.
            AttributeBossList list;
            list.ApplyAttribute(TestAttr(1, "one"));
            return TextUtils::ApplyTableAttributes(table, list);
        },
        [&] { return TextUtils::ClearTableAttributes(table, {kTestTextAttrBoss}); },
        [&] { return TextUtils::DeleteTable(table); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        ASSERT_EQ(steps[i](), kSuccess) << "step " << i;
        states.push_back(Describe(story));
        // Compared with the state just before only, so that a step without effect cannot pass as
        // undone and redone. The last step removes the table again and may legitimately match the
        // first state.
        ASSERT_NE(states.back(), states[states.size() - 2]) << "step " << i << " changed nothing";
    }
    ExpectUndoRedoRestores(states, [&] { return Describe(story); });
}

}  // namespace
