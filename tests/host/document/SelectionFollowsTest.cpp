// The selection follows the document: text selections and insertion points move with inserts and
// deletes of their story (cell text included); deleted stories, tables, cells and page items leave
// it; a rolled-back command or sequence puts it back; undo and redo carry it along. Each change
// that moves the selection is heard once by the extension of its kind.
#include "ErrorUtils.h"
#include "CommandFile.h"
#include "ICommand.h"
#include "ITableModel.h"
#include "SelectionFixture.h"

#include <sstream>

namespace {

const std::vector<std::string> kNothing;
const std::vector<std::string> kTextChanged{"changed 1 0"};

enum class Edit { kInsert, kDelete, kReplace };

struct EditCase {
    const char* what;
    Edit edit;
    int32 at, count;   // count: characters deleted or replaced
    const char* text;  // inserted
    int32 rangeStart, rangeLength;
    size_t rangeNotices;  // for "world" (6, 5) of "Hello world\r..." selected
    int32 caret;
    size_t caretNotices;  // for an insertion point at 6
};

ErrorCode Apply(const UIDRef& story, const EditCase& c) {
    switch (c.edit) {
        case Edit::kInsert:
            return TextUtils::InsertText(story, c.at, WideString(c.text));
        case Edit::kDelete:
            return TextUtils::DeleteText(story, c.at, c.count);
        case Edit::kReplace:
            return TextUtils::ReplaceText(story, c.at, c.count, WideString(c.text));
    }
    return kFailure;
}

TEST_F(SelectionTest, TextSelectionAndInsertionPointFollowEachEdit) {
    const std::string original = TextUtils::GetText(fStory).GetUTF8String();
    const EditCase cases[] = {
        {"insert before", Edit::kInsert, 2, 0, "XYZ", 9, 5, 1, 9, 1},
        {"insert at the start (typing at an insertion point)", Edit::kInsert, 6, 0, "XYZ", 9, 5, 1, 9, 1},
        {"insert inside", Edit::kInsert, 8, 0, "XYZ", 6, 8, 1, 6, 0},
        {"insert at the end", Edit::kInsert, 11, 0, "XYZ", 6, 5, 0, 6, 0},
        {"insert after", Edit::kInsert, 14, 0, "XYZ", 6, 5, 0, 6, 0},
        {"delete before", Edit::kDelete, 1, 2, "", 4, 5, 1, 4, 1},
        {"delete up to the start", Edit::kDelete, 3, 3, "", 3, 5, 1, 3, 1},
        {"delete over the start", Edit::kDelete, 4, 4, "", 4, 3, 1, 4, 1},
        {"delete inside", Edit::kDelete, 7, 2, "", 6, 3, 1, 6, 0},
        {"delete over the end", Edit::kDelete, 9, 4, "", 6, 3, 1, 6, 0},
        {"delete the selection", Edit::kDelete, 6, 5, "", 6, 0, 1, 6, 0},
        {"delete around it", Edit::kDelete, 5, 8, "", 5, 0, 1, 5, 1},
        {"delete from the end", Edit::kDelete, 11, 2, "", 6, 5, 0, 6, 0},
        {"delete after", Edit::kDelete, 14, 3, "", 6, 5, 0, 6, 0},
        // A replace is one command: one notice, however the delete and insert in it moved it.
        {"replace before", Edit::kReplace, 0, 5, "Hi", 3, 5, 1, 3, 1},
        {"replace the selection (typing over it)", Edit::kReplace, 6, 5, "there!", 12, 0, 1, 12, 1},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool caret : {false, true}) {
            SCOPED_TRACE(caret ? "insertion point" : "range");
            ASSERT_TRUE(Manager()->SelectText(fStory, 6, caret ? 0 : 5));
            TakeHeard(SelectionKind::kText);
            ASSERT_EQ(Apply(fStory, c), kSuccess);
            const TextTarget now = TextSelection();
            EXPECT_EQ(now.story, fStory);
            EXPECT_EQ(now.start, caret ? c.caret : c.rangeStart);
            EXPECT_EQ(now.length, caret ? 0 : c.rangeLength);
            EXPECT_EQ(TakeHeard(SelectionKind::kText).size(), caret ? c.caretNotices : c.rangeNotices);
            ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
            ASSERT_EQ(TextUtils::GetText(fStory).GetUTF8String(), original);
        }
    }
    // The layout extension heard nothing of it.
    EXPECT_EQ(TakeHeard(), kNothing);
}

TEST_F(SelectionTest, SelectionInCellTextFollowsEditsOfItsThreadAndOfTextBeforeIt) {
    const UIDRef table = TextUtils::InsertTable(fStory, 0, 2, 2);
    ASSERT_EQ(TextUtils::SetCellText(table, 1, 1, WideString("cell text")), kSuccess);
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    int32 cell = 0;
    ASSERT_TRUE(model->GetCellTextRange(1, 1, &cell, nullptr));
    ASSERT_TRUE(Manager()->SelectText(fStory, cell + 5, 4));  // "text"
    TakeHeard(SelectionKind::kText);

    ASSERT_EQ(TextUtils::InsertText(fStory, cell, WideString("A ")), kSuccess);
    EXPECT_EQ(TextSelection().start, cell + 7);
    ASSERT_EQ(TextUtils::InsertText(fStory, 1, WideString("main ")), kSuccess);  // the main text lies before the cells
    EXPECT_EQ(TextSelection().start, cell + 12);
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 0, WideString("first")), kSuccess);  // an earlier cell
    EXPECT_EQ(TextSelection().start, cell + 17);
    ASSERT_EQ(TextUtils::DeleteText(fStory, cell + 15, 4), kSuccess);  // "A te" of "A text"
    EXPECT_EQ(TextSelection().start, cell + 15);
    EXPECT_EQ(TextSelection().length, 2);
    EXPECT_EQ(TakeHeard(SelectionKind::kText).size(), 4u);
    ASSERT_TRUE(model->GetCellTextRange(1, 1, &cell, nullptr));
    EXPECT_EQ(TextUtils::GetText(fStory).GetUTF16String().substr(static_cast<size_t>(TextSelection().start), 2),
              u"xt");

    // Text of a cell whose row goes leaves the selection.
    ASSERT_EQ(TextUtils::DeleteRows(table, 1, 1), kSuccess);
    EXPECT_EQ(Manager()->GetSelectionKind(), SelectionKind::kNone);
    EXPECT_EQ(TakeHeard(SelectionKind::kText), std::vector<std::string>{"changed 0 0"});
}

TEST_F(SelectionTest, EditsOfASequenceAreHeardOnceWhenItEnds) {
    ASSERT_TRUE(Manager()->SelectText(fStory, 6, 5));
    TakeHeard(SelectionKind::kText);
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(TextUtils::InsertText(fStory, 0, WideString("XYZ")), kSuccess);
    ASSERT_EQ(TextUtils::InsertText(fStory, 0, WideString("ab")), kSuccess);
    EXPECT_EQ(TextSelection().start, 11);  // asked during the sequence, it is where the text is
    EXPECT_EQ(TakeHeard(SelectionKind::kText), kNothing);
    ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
    EXPECT_EQ(TakeHeard(SelectionKind::kText), kTextChanged);

    // A sequence whose edits cancel out leaves the selection where it was, unheard.
    sequence = CmdUtils::BeginCommandSequence();
    ASSERT_EQ(TextUtils::InsertText(fStory, 0, WideString("Q")), kSuccess);
    ASSERT_EQ(TextUtils::DeleteText(fStory, 0, 1), kSuccess);
    ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
    EXPECT_EQ(TextSelection().start, 11);
    EXPECT_EQ(TakeHeard(SelectionKind::kText), kNothing);
}

TEST_F(SelectionTest, RolledBackSequencePutsTheSelectionBackUnheard) {
    const std::string original = TextUtils::GetText(fStory).GetUTF8String();
    ASSERT_TRUE(Manager()->SelectText(fStory, 6, 5));
    TakeHeard(SelectionKind::kText);

    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(TextUtils::InsertText(fStory, 0, WideString("XYZ")), kSuccess);
    ASSERT_EQ(TextUtils::DeleteText(fStory, 5, 10), kSuccess);  // covers the selection: an insertion point
    EXPECT_EQ(TextSelection().start, 5);
    EXPECT_EQ(TextSelection().length, 0);
    CmdUtils::AbortCommandSequence(sequence);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);

    ASSERT_EQ(TextUtils::GetText(fStory).GetUTF8String(), original);
    EXPECT_EQ(TextSelection().start, 6);
    EXPECT_EQ(TextSelection().length, 5);
    EXPECT_EQ(TakeHeard(SelectionKind::kText), kNothing);
    EXPECT_FALSE(UndoManager::CanRedo(fDB));

    // Items deleted in a sequence that fails come back into the selection with it.
    ASSERT_TRUE(Manager()->SelectPageItems(Items({fA, fB})));
    TakeHeard();
    sequence = CmdUtils::BeginCommandSequence();
    ASSERT_EQ(LayoutUtils::DeleteItems(Items({fA})), kSuccess);
    EXPECT_EQ(Manager()->GetSelectedItems(), Items({fB}));
    ErrorUtils::PMSetGlobalErrorCode(kFailure);
    EXPECT_EQ(CmdUtils::EndCommandSequence(sequence), kFailure);
    EXPECT_EQ(Manager()->GetSelectedItems(), Items({fA, fB}));
    EXPECT_EQ(TakeHeard(), kNothing);
}

TEST_F(SelectionTest, UndoAndRedoCarryTheTextSelectionAlong) {
    ASSERT_TRUE(Manager()->SelectText(fStory, 6, 5));
    ASSERT_EQ(TextUtils::InsertText(fStory, 0, WideString("XYZ")), kSuccess);
    ASSERT_EQ(TextSelection().start, 9);
    TakeHeard(SelectionKind::kText);

    // Undo takes the insert away again, and the selection moves back with the text.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TextSelection().start, 6);
    EXPECT_EQ(TextSelection().length, 5);
    EXPECT_EQ(TakeHeard(SelectionKind::kText), kTextChanged);
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(TextSelection().start, 9);
    EXPECT_EQ(TakeHeard(SelectionKind::kText), kTextChanged);

    // Selected text that undo takes away leaves an insertion point where it was.
    ASSERT_EQ(TextUtils::InsertText(fStory, 2, WideString("inserted")), kSuccess);
    ASSERT_TRUE(Manager()->SelectText(fStory, 4, 3));  // "ser"
    TakeHeard(SelectionKind::kText);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TextSelection().start, 2);
    EXPECT_EQ(TextSelection().length, 0);
    EXPECT_EQ(TakeHeard(SelectionKind::kText), kTextChanged);

    // An undo that does not touch the selection's story is not heard.
    const UIDRef other = TextUtils::CreateStory(fDB, WideString("Other"));
    ASSERT_TRUE(Manager()->SelectText(fStory, 6, 5));
    ASSERT_EQ(TextUtils::InsertText(other, 0, WideString("An ")), kSuccess);
    TakeHeard(SelectionKind::kText);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TextSelection().start, 6);
    EXPECT_EQ(TakeHeard(SelectionKind::kText), kNothing);
}

TEST_F(SelectionTest, DeletedItemsLeaveTheSelectionWithOneNotice) {
    ASSERT_TRUE(Manager()->SelectPageItems(Items({fA, fB})));
    TakeHeard();
    // By a command.
    ASSERT_EQ(LayoutUtils::DeleteItems(Items({fA})), kSuccess);
    EXPECT_EQ(Manager()->GetSelectedItems(), Items({fB}));
    EXPECT_EQ(TakeHeard(), std::vector<std::string>{"changed 3 1"});
    // Undo brings the item back but not into the selection: the selection is not undone.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Manager()->GetSelectedItems(), Items({fB}));
    EXPECT_EQ(TakeHeard(), kNothing);
    // By redo of the deletion.
    ASSERT_TRUE(Manager()->SelectPageItems(Items({fA, fB})));
    TakeHeard();
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(Manager()->GetSelectedItems(), Items({fB}));
    EXPECT_EQ(TakeHeard(), std::vector<std::string>{"changed 3 1"});
    // By undo of the creation.
    const UID c = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(0, 200, 50, 250)).GetUID();
    ASSERT_TRUE(Manager()->SelectPageItems(Items({c, fB})));
    TakeHeard();
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Manager()->GetSelectedItems(), Items({fB}));
    EXPECT_EQ(TakeHeard(), std::vector<std::string>{"changed 3 1"});
    // Several selected items deleted in one command: one notice.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);  // the deletion of fA once more
    ASSERT_TRUE(Manager()->SelectPageItems(Items({fA, fB})));
    TakeHeard();
    ASSERT_EQ(LayoutUtils::DeleteItems(Items({fA, fB})), kSuccess);
    EXPECT_EQ(Manager()->GetSelectionKind(), SelectionKind::kNone);
    EXPECT_EQ(TakeHeard(), std::vector<std::string>{"changed 0 0"});
}

TEST_F(SelectionTest, DeletedStoryOrTableLeavesTheSelection) {
    ASSERT_TRUE(Manager()->SelectText(fStory, 6, 5));
    TakeHeard(SelectionKind::kText);
    ASSERT_EQ(TextUtils::DeleteStory(fStory), kSuccess);
    EXPECT_EQ(Manager()->GetSelectionKind(), SelectionKind::kNone);
    EXPECT_EQ(TakeHeard(SelectionKind::kText), std::vector<std::string>{"changed 0 0"});
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Manager()->GetSelectionKind(), SelectionKind::kNone);
    // Redo of the deletion.
    ASSERT_TRUE(Manager()->SelectText(fStory, 6, 5));
    TakeHeard(SelectionKind::kText);
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(Manager()->GetSelectionKind(), SelectionKind::kNone);
    EXPECT_EQ(TakeHeard(SelectionKind::kText), std::vector<std::string>{"changed 0 0"});
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);

    const UIDRef table = TextUtils::InsertTable(fStory, 0, 2, 2);
    ASSERT_TRUE(Manager()->SelectTableCells(table, {0, 0, 2, 1}));
    TakeHeard(SelectionKind::kTable);
    ASSERT_EQ(TextUtils::DeleteTable(table), kSuccess);
    EXPECT_EQ(Manager()->GetSelectionKind(), SelectionKind::kNone);
    EXPECT_EQ(TakeHeard(SelectionKind::kTable), std::vector<std::string>{"changed 0 0"});
    // Undo of the table's insertion takes it (and a selection of its cells) away too.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ASSERT_TRUE(Manager()->SelectTableCells(table, {1, 1, 1, 1}));
    TakeHeard(SelectionKind::kTable);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Manager()->GetSelectionKind(), SelectionKind::kNone);
    EXPECT_EQ(TakeHeard(SelectionKind::kTable), std::vector<std::string>{"changed 0 0"});
}

TEST_F(SelectionTest, RevertedDocumentKeepsNoSelection) {
    IDocument* doc = GetDocument(fDB);
    const std::string path = (fRoot / "Reverted.pmd").string();
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, path), kSuccess);
    ASSERT_TRUE(Manager()->SelectPageItems(Items({fA, fB})));
    TakeHeard();
    ASSERT_EQ(DocumentManager::RevertDocument(doc), kSuccess);
    EXPECT_EQ(Manager()->GetSelectionKind(), SelectionKind::kNone);
    EXPECT_EQ(TakeHeard(), std::vector<std::string>{"changed 0 0"});
}

TEST_F(SelectionTest, CellSelectionFollowsItsRowsAndColumns) {
    const UIDRef table = TextUtils::InsertTable(fStory, 0, 4, 3);
    ASSERT_TRUE(Manager()->SelectTableCells(table, {1, 1, 2, 2}));
    TakeHeard(SelectionKind::kTable);
    struct Step {
        const char* what;
        ErrorCode (*edit)(const UIDRef& table);
        GridArea cells;  // rowCount 0: nothing selected any more
        size_t notices;
    } const steps[] = {
        {"a row inserted before", [](const UIDRef& t) { return TextUtils::InsertRows(t, 0, 1); }, {2, 1, 2, 2}, 1},
        {"a row inserted inside", [](const UIDRef& t) { return TextUtils::InsertRows(t, 3, 1); }, {2, 1, 3, 2}, 1},
        {"a row inserted after", [](const UIDRef& t) { return TextUtils::InsertRows(t, 5, 1); }, {2, 1, 3, 2}, 0},
        {"a column deleted before", [](const UIDRef& t) { return TextUtils::DeleteColumns(t, 0, 1); }, {2, 0, 3, 2}, 1},
        {"selected rows deleted", [](const UIDRef& t) { return TextUtils::DeleteRows(t, 3, 2); }, {2, 0, 1, 2}, 1},
        {"the selected row deleted", [](const UIDRef& t) { return TextUtils::DeleteRows(t, 2, 1); }, {0, 0, 0, 0}, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(step.edit(table), kSuccess);
        TableTarget now;
        if (step.cells.rowCount == 0) {
            EXPECT_EQ(Manager()->GetSelectionKind(), SelectionKind::kNone);
        } else {
            ASSERT_TRUE(Manager()->GetTableSelection(now));
            EXPECT_EQ(now.cells, step.cells);
        }
        EXPECT_EQ(TakeHeard(SelectionKind::kTable).size(), step.notices);
    }
}

TEST_F(SelectionTest, CommandFilePrintsTheSelectionAfterEdits) {
    const std::string story = std::to_string(fStory.GetUID().Get());
    std::ostringstream out;
    ASSERT_EQ(CommandFile::RunText("select-text " + story + " 6 5\n"
                                  "insert-text " + story + " 0 XYZ\n"
                                  "selection\n"
                                  "delete-text " + story + " 0 5\n"
                                  "selection\n"
                                  "undo\n"
                                  "selection\n"
                                  "insert-text " + story + " 10 \"ly good\"\n"
                                  "selection\n"
                                  "delete-text " + story + " 8 14\n"
                                  "selection\n",
                                  out),
              kSuccess)
        << out.str();
    EXPECT_EQ(out.str(), "selection text " + story + " 9 5\n"   // shifted by the insert
                         "selection text " + story + " 4 5\n"   // shifted back by the delete
                         "selection text " + story + " 9 5\n"   // undo of the delete
                         "selection text " + story + " 9 12\n"  // widened by an insert inside
                         "selection text " + story + " 8 0\n"); // collapsed by a delete over it
}

}  // namespace
