// Variable tables evaluated through the plug-ins as the host loads them: qualifying row runs
// deleted by the first action, a whole table deleted, header and footer rows left out of the row
// range, and the tables of a story taken last first.
#include "model/DataTagAttrTestSupport.h"

#include "DataTagManager.h"
#include "EngineState.h"
#include "ITableModel.h"
#include "MemoryShims.h"
#include "VariableTables.h"

#include <string>

namespace {

class VariableTablesTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        InitTagStamps();
        SetVarTableRowsDeleted(0);
    }

    // A table of `rows` x 2 in `story`, every cell "r<row>", with the record {criterion, action}.
    UIDRef NewVarTable(const UIDRef& story, int32 rows, int32 criterion, int32 action, int32 header = 0,
                       int32 footer = 0) {
        const UIDRef table = TextUtils::InsertTable(story, 0, rows, 2, header, footer);
        for (int32 r = 0; r < rows; ++r)
            for (int32 c = 0; c < 2; ++c)
                EXPECT_EQ(TextUtils::SetCellText(table, r, c, WideString(("r" + std::to_string(r)).c_str())), kSuccess);
        VarTableAttrRec record;
        record.critList.resize(1);
        record.critList[0].item = criterion;
        record.actionList.resize(1);
        record.actionList[0].item = action;
        InterfacePtr<ITableModel> model(table, UseDefaultIID());
        EXPECT_EQ(WriteVarTableAttr(model, &record), 0);
        return table;
    }

    // The first column of every row, as "r0 r1 ...".
    static std::string Rows(const UIDRef& table) {
        InterfacePtr<ITableModel> model(table, UseDefaultIID());
        if (!model || model->GetAnchorIndex() < 0) return "deleted";
        std::string text;
        for (int32 r = 0; r < model->GetRowCount(); ++r)
            text += (r ? " " : "") + TextUtils::GetCellText(table, r, 0);
        return text;
    }
};

TEST_F(VariableTablesTest, RowsWithAnEmptyCellAreDeletedByTheirPlaceAndAction) {
    struct Case {
        int32 action;
        std::string rows;
    };
    const Case cases[] = {
        {4, "r0 r1 r4 r5"},
        {1, "r0 r1 r2 r3 r4 r5"},  // the run does not start at the first row
        {2, "r0 r1 r2 r3 r4 r5"},
        {0, "r0 r1 r2 r3 r4 r5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        SetVarTableRowsDeleted(0);
        const UIDRef story = NewStory("x");
        const UIDRef table = NewVarTable(story, 6, 2, c.action);
        ASSERT_EQ(TextUtils::SetCellText(table, 2, 1, WideString("")), kSuccess);
        ASSERT_EQ(TextUtils::SetCellText(table, 3, 1, WideString(" \t")), kSuccess);
        EXPECT_EQ(EvaluateVariableTables(story), 0);
        EXPECT_EQ(Rows(table), c.rows);
        EXPECT_EQ(GetVarTableRowsDeleted(), c.action == 4 ? 1 : 0);
    }
}

// A cell's text is what the cell shows, without the closing return of its thread: a compare text
// that ends in a return is never found in it.
TEST_F(VariableTablesTest, ACellsTextLeavesItsClosingReturnOut) {
    struct Case {
        const char* arg;
        std::string rows;
    };
    for (const Case& c : {Case{"1", "r0 r2"}, Case{"1\r", "r0 r1 r2"}}) {
        SCOPED_TRACE(c.arg);
        const UIDRef story = NewStory("x");
        const UIDRef table = NewVarTable(story, 3, 4, 4);
        VarTableAttrRec record;
        record.critList.resize(1);
        record.critList[0].item = 4;  // a cell of the row contains the argument
        record.critList[0].arg = PMString(c.arg, PMString::kDontTranslateDuringCall);
        record.actionList.resize(1);
        record.actionList[0].item = 4;
        InterfacePtr<ITableModel> model(table, UseDefaultIID());
        ASSERT_EQ(WriteVarTableAttr(model, &record), 0);
        EXPECT_EQ(EvaluateVariableTables(story), 0);
        EXPECT_EQ(Rows(table), c.rows);
    }
}

TEST_F(VariableTablesTest, ATableWhoseEveryBodyRowQualifiesIsDeletedWholeAndHeadersAreNotTested) {
    const UIDRef story = NewStory("x");
    // Criterion 3 with an empty compare text never passes; criterion 1 (every cell empty) on a
    // table whose body cells are all emptied.
    const UIDRef table = NewVarTable(story, 5, 1, 4, 1, 1);
    for (int32 r = 1; r < 4; ++r)
        for (int32 c = 0; c < 2; ++c) ASSERT_EQ(TextUtils::SetCellText(table, r, c, WideString("")), kSuccess);
    EXPECT_EQ(EvaluateVariableTables(story), 0);
    EXPECT_EQ(Rows(table), "deleted");
    EXPECT_EQ(TextUtils::GetTableCount(story), 0);

    // Empty header and footer rows alone delete nothing: they are outside the row range.
    const UIDRef kept = NewVarTable(story, 4, 1, 4, 1, 1);
    for (int32 r : {0, 3})
        for (int32 c = 0; c < 2; ++c) ASSERT_EQ(TextUtils::SetCellText(kept, r, c, WideString("")), kSuccess);
    SetVarTableRowsDeleted(0);
    EXPECT_EQ(EvaluateVariableTables(story), 0);
    EXPECT_EQ(Rows(kept), " r1 r2 ");
    EXPECT_EQ(GetVarTableRowsDeleted(), 0);
}

TEST_F(VariableTablesTest, EveryVariableTableOfAStoryIsEvaluatedAndATableWithoutRecordIsLeft) {
    const UIDRef story = NewStory("ab");
    // Two tables each wholly qualifying (criterion 2 on rows with an empty cell), and a plain one.
    const UIDRef second = NewVarTable(story, 2, 2, 4);
    const UIDRef plain = TextUtils::InsertTable(story, 0, 2, 2);
    const UIDRef first = NewVarTable(story, 2, 2, 4);
    for (const UIDRef& t : {first, second, plain})
        for (int32 r = 0; r < 2; ++r) ASSERT_EQ(TextUtils::SetCellText(t, r, 0, WideString("")), kSuccess);
    ASSERT_EQ(TextUtils::GetTableCount(story), 3);
    EXPECT_EQ(EvaluateVariableTables(story), 0);
    // Both variable tables go (the last is taken first, so each deletion leaves the earlier ones in place).
    EXPECT_EQ(TextUtils::GetTableCount(story), 1);
    EXPECT_EQ(TextUtils::GetNthTable(story, 0), plain);
}

TEST_F(VariableTablesTest, ADamagedRecordOfTheLastTableStopsTheStoryBeforeTheEarlierTables) {
    const UIDRef story = NewStory("ab");
    const UIDRef damaged = TextUtils::InsertTable(story, 0, 2, 2);
    const UIDRef first = NewVarTable(story, 2, 2, 4);
    for (int32 r = 0; r < 2; ++r) ASSERT_EQ(TextUtils::SetCellText(first, r, 0, WideString("")), kSuccess);
    tagDataRec names;
    GetSlugNames(names.table, names.key, names.field, names.value, kProductModeMerge);
    InterfacePtr<ITableCommands> commands(damaged, UseDefaultIID());
    void* block = AllocateMemoryBlock(1);
    ASSERT_NE(block, nullptr);
    static_cast<char*>(block)[0] = '{';
    ASSERT_EQ(TGPXDataTagManager(nullptr).ApplyTableTag(commands, names, block), kSuccess);
    AlertLog::Clear();

    EXPECT_EQ(EvaluateVariableTables(story), 1);
    // The last table was read first; the earlier one, which would go whole, is untouched.
    EXPECT_EQ(TextUtils::GetTableCount(story), 2);
    EXPECT_EQ(GetVarTableRowsDeleted(), 0);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].text, "DecodeVarTableAttrRec(): Cannot parse VarTableAttrRec JSON buffer.");
    AlertLog::Clear();
}

}  // namespace
