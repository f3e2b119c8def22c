// The table selection suite: tagging the selected cells (trimmed or whole, empty and merged cells),
// the first tagged cell's link and the other mode's tags, the next and previous tag from a text
// position of the table's story, the progress of the cell walkers, a tag inserted from a cell
// selection, and which suite a caret in a cell reaches.
#include "host/document/LayoutFixture.h"

#include "DataTagManager.h"
#include "EngineState.h"
#include "ISelectionManager.h"
#include "ITableModel.h"
#include "ITextModel.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "Progress.h"
#include "TableSelectionSuite.h"
#include "TagCommands.h"
#include "TextSelectionSuite.h"
#include "TextUtils.h"
#include "../tags/TagTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each test gets a fresh story whose text ends in a table of two rows and three columns, in merge
// mode with empty preferences. Some tests call fSuite, built straight on the table selection's
// boss; others query the suite from the selection manager, so the call depends on what is
// selected. A GridArea reads as top row, left column, number of rows, number of columns: {0, 1, 2,
// 1} is the whole of column 1.
class TableSelectionSuiteTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    // The base fixture comes first because it provides the document database that the story is
    // created in.
    void SetUp() override {
        LayoutFixture::SetUp();
        InitProgressState();
        // The preferences are global, so a trimming or progress switch set by one test would
        // otherwise reach the next.
        MainPrefs.Clear();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        // Six letters and a return make seven characters, so index 7 below puts the table at the
        // end of the text.
        fStory = TextUtils::CreateStory(fDB, WideString("Before\r"));
        ASSERT_TRUE(fStory.IsValid());
        fTable = TextUtils::InsertTable(fStory, 7, 2, 3);
        ASSERT_TRUE(fTable.IsValid());
        fLink = tag_testing::MakeLink("K1", "Name");
        fBoss = static_cast<BossObject*>(
            GetSelectionManager()->QueryConcreteBoss(SelectionKind::kTable, IID_IBOSSOBJECT));
        ASSERT_NE(fBoss, nullptr);
        fSuite = std::make_unique<TGPXSuiteTableCSB>(fBoss);
    }
    // The suite was built on fBoss, so it goes before the reference is released, and the document
    // goes last. fBoss is still null when SetUp stopped at an earlier assertion.
    void TearDown() override {
        fSuite.reset();
        if (fBoss) fBoss->Release();
        LayoutFixture::TearDown();
    }

    // Changing a cell's text moves the start of the cells after it, so positions are read with
    // Cell() once the texts are set.
    void SetCell(int32 row, int32 column, const char* text) const {
        ASSERT_EQ(TextUtils::SetCellText(fTable, row, column, WideString(text)), kSuccess);
    }
    // The cell's text start and span (closing return included).
    std::pair<int32, int32> Cell(int32 row, int32 column) const {
        // Cell text lives in the table's story, so the start returned here is an index into fStory
        // that TagAt and TagAs can take directly. A cell holding "abc" has a span of 4. A failed
        // lookup also fails the test and gives {-1, -1}.
        InterfacePtr<ITableModel> table(fTable, UseDefaultIID());
        int32 start = -1, span = -1;
        EXPECT_TRUE(table && table->GetCellTextRange(row, column, &start, &span));
        return {start, span};
    }
    static InterfacePtr<ITGPXDataTagManager> Manager() {
        return InterfacePtr<ITGPXDataTagManager>(GetExecutionContextSession(), UseDefaultIID());
    }
    // The tag run of the current mode at `position`: start and length, -1 for none.
    std::pair<int32, int32> TagAt(int32 position) const {
        InterfacePtr<ITextModel> model(fStory, UseDefaultIID());
        tagDataRec names;
        // The query is a caret: a zero length at the position. The outputs start at -1, which is
        // what callers compare with when no tag of the current mode is there.
        int32 start = position, length = 0, outStart = -1, outLength = -1;
        void* block = nullptr;
        (void)Manager()->GetTagRunAt(model.get(), names, start, length, &block, &outStart, &outLength);
        // Just the start and length are wanted here, so the link block handed back is freed at
        // once.
        if (block) FreeMemoryBlock(block);
        return {outStart, outLength};
    }
    // Tags [start, start + length) with the test link as a tag of `mode`.
    void TagAs(int16 mode, int32 start, int32 length) const {
        // The mode is passed on its own, so a test can place a tag of a mode other than the
        // current one.
        ASSERT_TRUE(tag_testing::TagStoryRange(fStory, start, length, fLink, mode));
    }
    void SelectCells(const GridArea& area) const { ASSERT_TRUE(GetSelectionManager()->SelectTableCells(fTable, area)); }

    UIDRef fStory;
    UIDRef fTable;
    dbLinkRec fLink{};
    BossObject* fBoss = nullptr;
    std::unique_ptr<TGPXSuiteTableCSB> fSuite;
};

TEST_F(TableSelectionSuiteTest, ApplyLinkToCellsTrimsWithTheSwitchAndSkipsEmptyCells) {
    struct Case {
        uint8 trimSwitch;
        int32 offset, length;  // the expected tag of cell (0, 1) relative to its text
    };
    // "  word  " is eight characters. With the switch on, the tag starts two in and covers the
    // four letters; with it off, it covers all eight from the cell's start.
    for (const Case& c : {Case{1, 2, 4}, Case{0, 0, 8}}) {
        SCOPED_TRACE(int(c.trimSwitch));
        SetCell(0, 0, "");
        SetCell(0, 1, "  word  ");
        SetCell(0, 2, " \t ");
        InterfacePtr<ITextModel> model(fStory, UseDefaultIID());
        // The range runs from the start of cell (0, 0) to the end of cell (0, 2), closing return
        // included: spans of 1, 9 and 4 make 14 characters.
        int32 all = Cell(0, 0).first, allLength = Cell(0, 2).first + Cell(0, 2).second - all;
        // Clears the row, so that a tag left by the first case cannot pass for a result of the
        // second.
        ASSERT_EQ(Manager()->RemoveTagRuns(model.get(), all, allLength), kSuccess);
        MainPrefs.Set(kPrefTaggingOption, c.trimSwitch);
        SelectCells({0, 0, 1, 3});

        // -5 is neither a valid position nor the -1 used for "no tag", so it shows whether the
        // call wrote its outputs.
        int32 firstStart = -5, firstLength = -5;
        EXPECT_EQ(fSuite->ApplyLinkToCells({0, 0, 1, 3}, 0, &fLink, firstStart, firstLength, 0), 0);
        const int32 word = Cell(0, 1).first;
        EXPECT_EQ(firstStart, word + c.offset);
        EXPECT_EQ(firstLength, c.length);
        EXPECT_EQ(TagAt(word + c.offset), std::make_pair(word + c.offset, c.length));
        // Checked when trimming only: without it the tag starts at the cell's first character, and
        // a lookup there finds it.
        if (c.offset > 0) {
            EXPECT_EQ(TagAt(word), std::make_pair(-1, -1));  // the leading spaces
        }
        EXPECT_EQ(TagAt(Cell(0, 0).first), std::make_pair(-1, -1));
        // A cell of nothing but white space trims down to nothing and is then skipped like an
        // empty one.
        if (c.trimSwitch) {
            EXPECT_EQ(TagAt(Cell(0, 2).first), std::make_pair(-1, -1));
        }
    }

    // Nothing tagged: the caller's first range stays.
    int32 firstStart = -5, firstLength = -5;
    // Row 1 was never given text, so all three cells are empty. That counts as success, with a
    // result of 0.
    EXPECT_EQ(fSuite->ApplyLinkToCells({1, 0, 1, 3}, 0, &fLink, firstStart, firstLength, 0), 0);
    EXPECT_EQ(firstStart, -5);
    EXPECT_EQ(firstLength, -5);
}

TEST_F(TableSelectionSuiteTest, AMergedCellIsTaggedOnceThroughItsAnchor) {
    SetCell(0, 0, "AB");
    // Merges two rows and two columns from (0, 1), so four grid positions of the selected area now
    // share one cell. Its text is set afterwards, through the anchor.
    ASSERT_EQ(TextUtils::MergeCells(fTable, 0, 1, 2, 2), kSuccess);
    SetCell(0, 1, "merged");
    SelectCells({0, 0, 2, 3});
    int32 firstStart = -1, firstLength = -1;
    // The second argument, 1, asks for the area to be selected again after tagging.
    EXPECT_EQ(fSuite->ApplyLinkToCells({0, 0, 2, 3}, 1, &fLink, firstStart, firstLength, 0), 0);
    EXPECT_EQ(firstStart, Cell(0, 0).first);
    // The run is 6 long, the letters of "merged" without the closing return.
    EXPECT_EQ(TagAt(Cell(0, 1).first), std::make_pair(Cell(0, 1).first, 6));
    // The area is selected again when asked.
    TableTarget selected;
    ASSERT_TRUE(GetSelectionManager()->GetTableSelection(selected));
    EXPECT_EQ(selected.cells, (GridArea{0, 0, 2, 3}));
}

TEST_F(TableSelectionSuiteTest, GetCellLinkReadsTheFirstTaggedCellOfThisModeOnly) {
    SetCell(0, 0, "other");
    SetCell(0, 1, "mine");
    SelectCells({0, 0, 1, 3});
    // The engine is in merge mode, so this catalog tag is one that the lookups below must pass
    // over.
    TagAs(kProductModeCatalog, Cell(0, 0).first, 5);

    dbLinkRec link{};
    int32 runStart = 0, runLength = 0;
    EXPECT_EQ(fSuite->GetCellLink({0, 0, 1, 1}, 0, &link, runStart, runLength, 0), 0);
    // Finding no link is no error: the call still returns 0, and foundFlag tells the two apart, -1
    // for none and 0 for found.
    EXPECT_EQ(link.foundFlag, -1);

    TagAs(kProductModeMerge, Cell(0, 1).first, 4);
    // The area starts at the cell with the catalog tag, so the walk has to go on to the second
    // cell to find its link.
    EXPECT_EQ(fSuite->GetCellLink({0, 0, 1, 3}, 0, &link, runStart, runLength, 0), 0);
    EXPECT_EQ(link.foundFlag, 0);
    EXPECT_EQ(runStart, Cell(0, 1).first);
    EXPECT_EQ(runLength, 4);
}

TEST_F(TableSelectionSuiteTest, NextAndPreviousTagFromATextPositionOfTheTablesStory) {
    SetCell(0, 0, "alpha");
    SetCell(0, 1, "beta");
    // "alpha" and its return take six characters, so b is a + 6.
    const int32 a = Cell(0, 0).first, b = Cell(0, 1).first;
    TagAs(kProductModeMerge, a, 5);
    // Tagged through its closing return: the run reaches its thread's end.
    TagAs(kProductModeMerge, b, Cell(0, 1).second);
    SelectCells({0, 0, 1, 1});
    InterfacePtr<ITGPXSuiteTable> suite(GetSelectionManager(), IID_ITGPXSUITETABLE);
    ASSERT_TRUE(suite);

    struct Case {
        const char* what;
        int32 start, length;
        bool next;
        int32 tagStart, tagLength;
    };
    // The tag on "beta" was applied over five characters, return included, but is reported with a
    // length of 4. A caret inside a tag skips that tag in both directions, while a caret exactly
    // at a tag's start gets that tag when going forward.
    const Case cases[] = {
        {"caret inside a tag: the one after", a + 2, 0, true, b, 4},  // one short of the thread's end
        {"caret at a tag's start: that tag", a, 0, true, a, 5},
        {"range over a tag: the next", a, 5, true, b, 4},
        {"caret inside a tag: the one before", b + 1, 0, false, a, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tagDataRec tag;
        // A non-null start value shows that the call really sets the pointer, above all in the
        // last check, where it must come back null.
        uint8* data = reinterpret_cast<uint8*>(1);
        int32 tagStart = -9, tagLength = -9;
        const int32 result = c.next ? suite->GetNextTagFromTextPosition(tag, c.start, c.length, 0, &data, tagStart,
                                                                        tagLength)
                                    : suite->GetPreviousTagFromTextPosition(tag, c.start, c.length, 0, &data,
                                                                            tagStart, tagLength);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(tagStart, c.tagStart);
        EXPECT_EQ(tagLength, c.tagLength);
        EXPECT_EQ(tag.table.GetUTF8String(), "Plexora");
        ASSERT_NE(data, nullptr);
        dbLinkRec link{};
        // The data returned must be a whole link record that parses without error.
        EXPECT_EQ(ParseLinkRecord(data, true, &link, 0), 0);
    }

    // Nothing after the last tag: outputs untouched, no data.
    tagDataRec tag;
    uint8* data = reinterpret_cast<uint8*>(1);
    int32 tagStart = -9, tagLength = -9;
    EXPECT_EQ(suite->GetNextTagFromTextPosition(tag, b + 2, 0, 0, &data, tagStart, tagLength), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(tagStart, -9);
    EXPECT_TRUE(tag.table.IsEmpty());
}

TEST_F(TableSelectionSuiteTest, CellWalkersShowProgressFromTheirCellTextAloneWhateverThePreference) {
    struct Case {
        int32 characters;
        uint8 showSwitch;
        bool shown;
    };
    // The threshold is 1024 characters. 1023 shows nothing even with the preference on, and 1024
    // shows progress even with it off.
    for (const Case& c : {Case{1023, 1, false}, Case{1024, 0, true}, Case{1024, 1, true}}) {
        SCOPED_TRACE(c.characters);
        SetCell(0, 0, std::string(512, 'x').c_str());
        // The text is split between the first and last cell, 512 + 511 or 512 + 512, so the total
        // counts and not one cell. The closing returns cannot be included, or 1023 would already
        // pass the threshold.
        SetCell(1, 2, std::string(static_cast<size_t>(c.characters - 512), 'y').c_str());
        MainPrefs.Set(kPrefShowProgress, c.showSwitch);
        SelectCells({0, 0, 2, 3});
        // Progress steps recorded by the previous case would otherwise be read as this one's.
        InitProgressState();
        EXPECT_EQ(fSuite->ProofCells({0, 0, 2, 3}, 0, 0), 0);
        EXPECT_EQ(!GetProgressSteps().empty(), c.shown);
    }
}

TEST_F(TableSelectionSuiteTest, InsertTagFromACellSelectionGoesIntoTheFirstSelectedCell) {
    // Selects two cells of row 1, columns 1 and 2; the tag has to land in the first.
    SelectCells({1, 1, 1, 2});
    InterfacePtr<ITGPXSuiteTable> suite(GetSelectionManager(), IID_ITGPXSUITETABLE);
    ASSERT_TRUE(suite);
    tagDataRec tag;
    GetSlugNames(tag.table, tag.key, tag.field, tag.value, kProductModeMerge);
    EXPECT_EQ(suite->InsertTag(tag, nullptr), 0);
    EXPECT_FALSE(TextUtils::GetCellText(fTable, 1, 1).empty());
    // Only the start is compared, as the length depends on the text inserted for the tag.
    EXPECT_EQ(TagAt(Cell(1, 1).first).first, Cell(1, 1).first);
    EXPECT_EQ(suite->RefreshPanel(nullptr), 0);
}

TEST_F(TableSelectionSuiteTest, RemovalAndKeyChangeReachTheAreasCellsOnly) {
    SetCell(0, 0, "one");
    SetCell(0, 1, "two");
    SetCell(1, 1, "three");
    TagAs(kProductModeMerge, Cell(0, 0).first, 3);
    TagAs(kProductModeMerge, Cell(0, 1).first, 3);
    TagAs(kProductModeMerge, Cell(1, 1).first, 5);
    // Takes in (0, 1) and (1, 1) and leaves out (0, 0), whose tag serves as the control for both
    // calls.
    SelectCells({0, 1, 2, 1});
    InterfacePtr<ITGPXSuiteTable> suite(GetSelectionManager(), IID_ITGPXSUITETABLE);
    ASSERT_TRUE(suite);

    // A new key for the cells of column 1; the tag of cell (0, 0) keeps its own.
    const uint8 newKey[] = {2, 'Z', '9'};
    // The key is a length byte followed by its characters: 2, 'Z', '9' is read back as "Z9".
    EXPECT_EQ(suite->ChangeCellKeys({0, 1, 2, 1}, 0, newKey, 0), 0);
    // Answers "none" where no tag or no readable link is found, so a lost tag is not mistaken for
    // an unchanged key.
    auto keyAt = [&](int32 position) {
        InterfacePtr<ITextModel> model(fStory, UseDefaultIID());
        tagDataRec names;
        int32 start = position, length = 0;
        void* block = nullptr;
        (void)Manager()->GetTagRunAt(model.get(), names, start, length, &block, nullptr, nullptr);
        dbLinkRec link{};
        if (!block || ParseLinkRecord(block, true, &link, 0) != 0) return std::string("none");
        return std::string(reinterpret_cast<const char*>(link.searchKey) + 1, link.searchKey[0]);
    };
    EXPECT_EQ(keyAt(Cell(0, 1).first), "Z9");
    EXPECT_EQ(keyAt(Cell(1, 1).first), "Z9");
    EXPECT_EQ(keyAt(Cell(0, 0).first), "K1");

    EXPECT_EQ(suite->RemoveCellLinks({0, 1, 2, 1}, 0, 0), 0);
    EXPECT_EQ(TagAt(Cell(0, 1).first), std::make_pair(-1, -1));
    EXPECT_EQ(TagAt(Cell(1, 1).first), std::make_pair(-1, -1));
    EXPECT_EQ(TagAt(Cell(0, 0).first), std::make_pair(Cell(0, 0).first, 3));
    // Removing the link takes the tag away and leaves the text in place.
    EXPECT_EQ(TextUtils::GetCellText(fTable, 1, 1), "three");
}

TEST_F(TableSelectionSuiteTest, VariableTableRecordIsWrittenReadAndRemovedThroughTheSelection) {
    SelectCells({0, 0, 1, 1});
    InterfacePtr<ITGPXSuiteTable> suite(GetSelectionManager(), IID_ITGPXSUITETABLE);
    ASSERT_TRUE(suite);
    VarTableAttrRec record;
    record.critList.push_back({3, PMString("abc"), 0});
    record.actionList.push_back({7, PMString(), 0});
    // The area is left empty here and in the calls below; the table is reached through the
    // selection alone.
    EXPECT_EQ(suite->ApplyVarTableAttr({}, 0, &record, 0), 0);

    VarTableAttrRec read;
    EXPECT_EQ(suite->GetVarTableAttr({}, 0, &read, 0), 0);
    EXPECT_EQ(read.foundFlag, 0);
    ASSERT_EQ(read.critList.size(), 1u);
    EXPECT_EQ(read.critList[0].arg.GetUTF8String(), "abc");
    ASSERT_EQ(read.actionList.size(), 1u);
    EXPECT_EQ(read.actionList[0].item, 7);

    EXPECT_EQ(suite->ClearVarTableAttr({}, 0, 0), 0);
    // Read into a new record, so that foundFlag cannot be left over from the earlier read.
    VarTableAttrRec gone;
    (void)suite->GetVarTableAttr({}, 0, &gone, 0);
    EXPECT_EQ(gone.foundFlag, -1);
    // A null record does nothing; a status passed in comes back.
    EXPECT_EQ(suite->ApplyVarTableAttr({}, 0, nullptr, 0), 0);
    EXPECT_EQ(suite->ApplyVarTableAttr({}, 0, &record, 9), 9);
}

TEST_F(TableSelectionSuiteTest, ACaretInACellReachesTheTextSuiteNotTheTableSuite) {
    SetCell(0, 0, "cell");
    ASSERT_TRUE(GetSelectionManager()->SelectText(fStory, Cell(0, 0).first + 1, 0));
    InterfacePtr<ITGPXSuiteText> text(GetSelectionManager(), IID_ITGPXSUITETEXT);
    InterfacePtr<ITGPXSuiteTable> table(GetSelectionManager(), IID_ITGPXSUITETABLE);
    // Both suites can be queried whatever is selected, so having the interface proves nothing; the
    // focus answers below make the difference.
    ASSERT_TRUE(text && table);
    EXPECT_EQ(text->HasTextFocus(), 1);
    EXPECT_EQ(table->HasTableSelection(), 0);
    // The same two interface pointers now give the opposite answers, so the suites look at the
    // selection at the time of the call.
    SelectCells({0, 0, 1, 1});
    EXPECT_EQ(table->HasTableSelection(), 1);
    EXPECT_EQ(text->HasTextFocus(), 0);
}

// A merge of the cells whose walker cannot start (no definition chosen) answers a failure and
// leaves the cells' tags as they were.
TEST_F(TableSelectionSuiteTest, PullCellsWithAWalkerThatCannotStartReportsAFailure) {
    SetCell(0, 0, "abc");
    const auto [start, span] = Cell(0, 0);
    // The span counts the closing return, so span - 1 tags just the three letters of "abc".
    TagAs(kProductModeMerge, start, span - 1);
    SelectCells({0, 0, 1, 1});
    EXPECT_NE(fSuite->PullCells({0, 0, 1, 1}, 1, 0), 0);
    EXPECT_EQ(TagAt(start), std::make_pair(start, span - 1));
}

}  // namespace
