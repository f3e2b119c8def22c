// The sequence tagger's cell grids (tab-delimited text and table cells) and key-column tagging
// through the data tag manager of a session with the data-merge plug-ins loaded.
#include "host/document/TextFixture.h"

#include "DataTagManager.h"
#include "EngineState.h"
#include "ISelectionManager.h"
#include "ITableModel.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "SequenceTagger.h"
#include "TagTestSupport.h"

#include <string>
#include <vector>

namespace {

class SequenceTaggerTest : public TextFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    std::vector<std::string> PlugInFolders() const override { return {}; }
    void SetUp() override {
        TextFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        MainPrefs.Clear();
        MainPrefs.Set(kPrefSequencePrefixMode, int16(1));
        MainPrefs.Set(kPrefSequenceSuffixMode, int16(1));
        MainPrefs.Set(kPrefSequenceTaggerOption20554, uint16(1));
    }
    void TearDown() override {
        MainPrefs.Clear();
        TextFixture::TearDown();
    }

    // "start-end/separator" per cell, rows separated by " | ".
    static std::string Show(const CellRangeGrid* grid) {
        std::string out;
        for (int32 r = 0; r < grid->rowCount; ++r) {
            if (r) out += " | ";
            for (int32 c = 0; c < grid->rows[r].cellCount; ++c) {
                const CellRange& cell = grid->rows[r].cells[c];
                out += (c ? " " : "") + std::to_string(cell.start) + "-" + std::to_string(cell.end) + "/" +
                       std::to_string(cell.separator);
            }
        }
        return out;
    }
    // The tag runs of the story as "start+length:key".
    std::vector<std::string> Tags(const UIDRef& story) const {
        InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
        std::vector<std::string> runs;
        InterfacePtr<ITextModel> model = Model(story);
        for (int32 at = 0; at < model->TotalLength(); ++at) {
            tagDataRec names;
            GetSlugNames(names.table, names.key, names.field, names.value, kProductModeMerge);
            int32 start = at, length = 0, outStart = -1, outLength = -1;
            void* block = nullptr;
            (void)manager->GetTagRunAt(model, names, start, length, &block, &outStart, &outLength);
            if (!block) continue;
            dbLinkRec link{};
            EXPECT_EQ(ParseLinkRecord(block, true, &link, 0), 0);
            const std::string run = std::to_string(outStart) + "+" + std::to_string(outLength) + ":" +
                                    std::string(reinterpret_cast<const char*>(link.searchKey) + 1, link.searchKey[0]);
            if (runs.empty() || runs.back() != run) runs.push_back(run);
        }
        return runs;
    }
};

TEST_F(SequenceTaggerTest, TabbedTextSplitsIntoRowsAndCells) {
    const UIDRef story = NewStory("a\tbb\rc\r\rd");
    CellRangeGrid* grid = nullptr;
    ASSERT_EQ(CollectTabbedTextCellRanges(Model(story), 0, 9, &grid, 0), 0);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(Show(grid), "0-2/9 2-5/13 | 5-7/13 | 7-8/13 | 8-9/0");
    FreeCellRangeGrid(&grid);
    EXPECT_EQ(grid, nullptr);

    EXPECT_EQ(CollectTabbedTextCellRanges(Model(story), 0, 9, &grid, 7), 7);
    EXPECT_EQ(CollectTabbedTextCellRanges(Model(story), 0, 9, nullptr, 0), kSequenceTaggerCannotRun);
    // One character past the story's text is refused with its alert.
    const int32 total = Model(story)->TotalLength();
    EXPECT_EQ(CollectTabbedTextCellRanges(Model(story), 0, total + 1, &grid, 0), 1);
    EXPECT_EQ(grid, nullptr);
    EXPECT_EQ(CollectTabbedTextCellRanges(Model(story), 0, total, &grid, 0), 0);
    FreeCellRangeGrid(&grid);
}

// A merged cell comes once (at its anchor); the positions it covers stay empty.
TEST_F(SequenceTaggerTest, TableCellsGiveOneRangePerCell) {
    const UIDRef story = NewStory("x");
    const UIDRef table = TextUtils::InsertTable(story, 0, 2, 3);
    ASSERT_EQ(TextUtils::MergeCells(table, 0, 1, 1, 2), kSuccess);
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    CellRangeGrid* grid = nullptr;
    ASSERT_EQ(CollectTableCellTextRanges(model, GridArea{0, 0, 2, 3}, &grid, 0), 0);
    ASSERT_EQ(grid->rowCount, 2);
    ASSERT_EQ(grid->rows[0].cellCount, 3);
    int32 start = 0, span = 0;
    ASSERT_TRUE(model->GetCellTextRange(0, 1, &start, &span));
    EXPECT_EQ(grid->rows[0].cells[1].start, start);
    EXPECT_EQ(grid->rows[0].cells[1].end, start + span);
    EXPECT_EQ(grid->rows[0].cells[1].separator, 1);
    EXPECT_EQ(grid->rows[0].cells[2].separator, 0);  // covered by the merged cell
    EXPECT_EQ(grid->rows[0].cells[2].end, 0);
    EXPECT_EQ(grid->rows[1].cells[2].separator, 1);
    FreeCellRangeGrid(&grid);
}

TEST_F(SequenceTaggerTest, KeyColumnTaggingPutsEachRowsKeyOnItsTargetCell) {
    // Row 0: the target holds one word between spaces; row 1: the key is cleaned to its digits;
    // row 2: an empty key cell; row 3: an empty target.
    const UIDRef story = NewStory("k1\t  one  \r  Item 12\tTwo\r\tThree\rk4\t\r");
    MainPrefs.Bytes(kPrefSequenceTaggerChars)[0] = 1;  // keep digits
    CellRangeGrid* grid = nullptr;
    InterfacePtr<ITextModel> model = Model(story);
    ASSERT_EQ(CollectTabbedTextCellRanges(model, 0, model->TotalLength() - 1, &grid, 0), 0);
    const dbLinkRec link = tag_testing::MakeLink("", "Name");
    EXPECT_EQ(RunSequenceTagger(model, grid, &link, 1, 0, -1, 0), 0);
    EXPECT_EQ(Tags(story), (std::vector<std::string>{"5+3:1", "21+3:12"}));

    // Modes not built answer -1, unknown modes and a running status come back as they came.
    EXPECT_EQ(RunSequenceTagger(model, grid, &link, 2, 0, -1, 0), kSequenceTaggerCannotRun);
    EXPECT_EQ(RunSequenceTagger(model, grid, &link, 7, 0, -1, 0), kSequenceTaggerCannotRun);
    EXPECT_EQ(RunSequenceTagger(model, grid, &link, 8, 0, -1, 0), 0);
    EXPECT_EQ(RunSequenceTagger(model, grid, &link, 1, 0, -1, 5), 5);
    FreeCellRangeGrid(&grid);
}

// A row of one cell takes its own text as key with both columns -1, unless the switch skips it.
TEST_F(SequenceTaggerTest, SingleCellRowsFollowTheSkipSwitch) {
    for (uint8 skip : {uint8(0), uint8(1)}) {
        SCOPED_TRACE(int(skip));
        MainPrefs.Set(kPrefSequenceTaggerOption20566, skip);
        const UIDRef story = NewStory("solo\r");
        InterfacePtr<ITextModel> model = Model(story);
        CellRangeGrid* grid = nullptr;
        ASSERT_EQ(CollectTabbedTextCellRanges(model, 0, 5, &grid, 0), 0);
        const dbLinkRec link = tag_testing::MakeLink("", "Name");
        EXPECT_EQ(RunSequenceTagger(model, grid, &link, 1, -1, -1, 0), 0);
        EXPECT_EQ(Tags(story), skip ? std::vector<std::string>{} : std::vector<std::string>{"0+4:solo"});
        FreeCellRangeGrid(&grid);
    }
}

}  // namespace
