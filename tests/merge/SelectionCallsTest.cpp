// The selection call helpers as dialogs and requests call them, with the data-merge plug-ins
// loaded: the kind of the selection, the key change of whatever is selected, links removed at a
// caret or over a range, the trim switch, linked text tagged in a story that is not selected, and
// sequence tagging of table cells through the table suite.
#include "host/document/LayoutFixture.h"

#include "DataTagManager.h"
#include "EngineState.h"
#include "FrameLinkRecord.h"
#include "ISelectionManager.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "SelectionCalls.h"
#include "TextUtils.h"
#include "../tags/TagTestSupport.h"

#include <string>
#include <vector>

namespace {

class SelectionCallsTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        MainPrefs.Clear();
        MainPrefs.Set(kPrefSequencePrefixMode, int16(1));
        MainPrefs.Set(kPrefSequenceSuffixMode, int16(1));
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        fStory = TextUtils::CreateStory(fDB, WideString("aaa bbb ccc"));
    }
    void TearDown() override {
        gEngineState.RunStatus = 0;
        MainPrefs.Clear();
        LayoutFixture::TearDown();
    }
    static InterfacePtr<ITGPXDataTagManager> Manager() {
        return InterfacePtr<ITGPXDataTagManager>(GetExecutionContextSession(), UseDefaultIID());
    }
    static ISelectionManager* Selection() { return GetSelectionManager(); }
    void Tag(const UIDRef& story, int32 start, int32 length, const char* key) const {
        InterfacePtr<ITextModel> model(story, UseDefaultIID());
        const dbLinkRec link = tag_testing::MakeLink(key, "Name");
        void* blob = nullptr;
        ASSERT_EQ(SerializeLinkRecord(&link, &blob, 0), 0);
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, kProductModeMerge);
        ASSERT_EQ(Manager()->ApplyTagToText(model.get(), names, blob, start, length), kSuccess);
    }
    // The tag runs of the story as "start+length:key".
    static std::vector<std::string> Tags(const UIDRef& story) {
        InterfacePtr<ITextModel> model(story, UseDefaultIID());
        std::vector<std::string> runs;
        for (int32 at = 0; at < model->TotalLength(); ++at) {
            tagDataRec names;
            int32 start = at, length = 0, outStart = -1, outLength = -1;
            void* block = nullptr;
            (void)Manager()->GetTagRunAt(model.get(), names, start, length, &block, &outStart, &outLength);
            if (!block) continue;
            dbLinkRec link{};
            EXPECT_EQ(ParseLinkRecord(block, true, &link, 0), 0);
            const std::string run = std::to_string(outStart) + "+" + std::to_string(outLength) + ":" +
                                    std::string(reinterpret_cast<const char*>(link.searchKey) + 1, link.searchKey[0]);
            if (runs.empty() || runs.back() != run) runs.push_back(run);
        }
        return runs;
    }

    UIDRef fStory;
};

TEST_F(SelectionCallsTest, TheKindOfTheSelectionFollowsItsSuites) {
    const UIDRef table = TextUtils::InsertTable(fStory, 0, 2, 2);
    ASSERT_TRUE(table.IsValid());
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    int32 cellStart = 0, cellSpan = 0;
    ASSERT_TRUE(model->GetCellTextRange(1, 1, &cellStart, &cellSpan));
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100), FrameContent::kGraphic);

    EXPECT_EQ(GetSelectionKind(Selection()), kSelectionKindNone);
    EXPECT_EQ(GetSelectionKind(nullptr), kSelectionKindNone);
    ASSERT_TRUE(Selection()->SelectText(fStory, 1, 2));
    EXPECT_EQ(GetSelectionKind(Selection()), kSelectionKindText);
    ASSERT_TRUE(Selection()->SelectText(fStory, cellStart, 0));  // a caret in a cell is text
    EXPECT_EQ(GetSelectionKind(Selection()), kSelectionKindText);
    ASSERT_TRUE(Selection()->SelectTableCells(table, GridArea{0, 0, 1, 2}));
    EXPECT_EQ(GetSelectionKind(Selection()), kSelectionKindTable);
    ASSERT_TRUE(Selection()->SelectPageItems(UIDList(frame)));
    EXPECT_EQ(GetSelectionKind(Selection()), kSelectionKindFrames);
}

// The selected range goes on as its start and length: the tag after it keeps its key.
TEST_F(SelectionCallsTest, ChangeSelectionKeysReachesOnlyTheSelectedTags) {
    Tag(fStory, 0, 3, "k1");
    Tag(fStory, 4, 3, "k2");
    Tag(fStory, 8, 3, "k3");
    ASSERT_TRUE(Selection()->SelectText(fStory, 4, 3));
    ChangeSelectionKeys(Selection(), testing_helpers::P("NEW"));
    EXPECT_EQ(gEngineState.RunStatus, 0);
    EXPECT_EQ(Tags(fStory), (std::vector<std::string>{"0+3:k1", "4+3:NEW", "8+3:k3"}));

    // A running status already set: nothing changes and it stays.
    gEngineState.RunStatus = 9;
    ChangeSelectionKeys(Selection(), testing_helpers::P("LATER"));
    EXPECT_EQ(gEngineState.RunStatus, 9);
    EXPECT_EQ(Tags(fStory)[1], "4+3:NEW");
}

TEST_F(SelectionCallsTest, RemovingLinksAtACaretTakesTheWholeTagAndOverARangeOnlyTheRange) {
    Tag(fStory, 0, 7, "k1");
    ASSERT_TRUE(Selection()->SelectText(fStory, 2, 0));
    EXPECT_EQ(RemoveTextSelectionLinks(Selection(), 2, 0, 0, 0), 0);
    EXPECT_TRUE(Tags(fStory).empty());

    Tag(fStory, 0, 7, "k1");
    EXPECT_EQ(RemoveTextSelectionLinks(Selection(), 4, 3, 0, 0), 0);
    EXPECT_EQ(Tags(fStory), std::vector<std::string>{"0+4:k1"});

    // A running status comes back; the link readers start with the found flag -1.
    EXPECT_EQ(RemoveTextSelectionLinks(Selection(), 0, 0, 0, 6), 6);
    dbLinkRec link = tag_testing::MakeLink("", "");
    link.foundFlag = 4;
    int32 runStart = 0, runLength = 0;
    EXPECT_EQ(GetTextSelectionLink(nullptr, 0, 0, 0, &link, runStart, runLength, 0), 0);
    EXPECT_EQ(link.foundFlag, -1);
}

TEST_F(SelectionCallsTest, TrimmingTheSelectionFollowsTheTrimOption) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("  word  "));
    ASSERT_TRUE(Selection()->SelectText(story, 0, 8));
    int32 start = 0, length = 8;
    MainPrefs.Set(kPrefTaggingOption, uint8(0));
    EXPECT_EQ(TrimTextSelection(Selection(), start, length, 1, 0), 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 8);
    TextTarget target;
    ASSERT_TRUE(Selection()->GetTextSelection(target));
    EXPECT_EQ(target.length, 8);

    MainPrefs.Set(kPrefTaggingOption, uint8(1));
    EXPECT_EQ(TrimTextSelection(Selection(), start, length, 1, 0), 0);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(length, 4);
}

// The tagged length counts story characters: a character outside the basic plane is two.
TEST_F(SelectionCallsTest, LinkedTextInsertedIntoAStoryIsTaggedOverWhatWasInserted) {
    const dbLinkRec link = tag_testing::MakeLink("k9", "Name");
    InterfacePtr<ITextModel> model(fStory, UseDefaultIID());
    const PMString text(u"x\U0001F600y");  // 4 story characters, 3 in the platform encoding
    struct Case {
        int16 flag;
        int32 tagged;
    } const cases[] = {{0, 4}, {1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        int32 start = -1, length = -1;
        EXPECT_EQ(InsertLinkedTextIntoStory(model, 0, 3, &text, c.flag, &link, &start, &length, 0), 0);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(length, c.tagged);
        EXPECT_EQ(Tags(fStory).front(), "0+" + std::to_string(c.tagged) + ":k9");
        ASSERT_EQ(TextUtils::GetText(fStory).GetUTF16String().substr(0, 4), text.GetUTF16String());
    }

    // Nothing to insert or tag; a range outside the story is refused and nothing is tagged.
    int32 start = -5, length = -5;
    const PMString empty;
    EXPECT_EQ(InsertLinkedTextIntoStory(model, 0, 0, &empty, 0, &link, &start, &length, 0), 0);
    EXPECT_EQ(start, -5);
    const std::vector<std::string> before = Tags(fStory);
    EXPECT_NE(InsertLinkedTextIntoStory(model, model->TotalLength() + 1, 0, &text, 0, &link, &start, &length, 0), 0);
    EXPECT_EQ(Tags(fStory), before);
    EXPECT_EQ(start, -5);
}

// Key column 0 and tag column -1 (the area's last column): each row's key goes on its last cell,
// trimmed to its word; an empty key cell leaves its row untouched.
TEST_F(SelectionCallsTest, SequenceTaggingOfCellsPutsEachRowsKeyOnItsLastCell) {
    const UIDRef table = TextUtils::InsertTable(fStory, 0, 3, 2);
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 0, WideString("k1")), kSuccess);
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 1, WideString(" one ")), kSuccess);
    ASSERT_EQ(TextUtils::SetCellText(table, 1, 1, WideString("two")), kSuccess);
    ASSERT_EQ(TextUtils::SetCellText(table, 2, 0, WideString("k3")), kSuccess);
    ASSERT_EQ(TextUtils::SetCellText(table, 2, 1, WideString("three")), kSuccess);
    ASSERT_TRUE(Selection()->SelectTableCells(table, GridArea{0, 0, 3, 2}));
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    int32 one = 0, three = 0, span = 0;
    ASSERT_TRUE(model->GetCellTextRange(0, 1, &one, &span));
    ASSERT_TRUE(model->GetCellTextRange(2, 1, &three, &span));

    const dbLinkRec link = tag_testing::MakeLink("", "Name");
    EXPECT_EQ(SequenceTagTableSelection(Selection(), GridArea{0, 0, 3, 2}, 0, &link, 1, 0, -1, 0), 0);
    EXPECT_EQ(Tags(fStory), (std::vector<std::string>{std::to_string(one + 1) + "+3:k1",
                                                      std::to_string(three) + "+5:k3"}));
}

// Key column -1 is the last column of the area, not of the table, for cells; for tab-separated
// text it is each row's last cell. The key cell's text goes on the first cell of its row.
TEST_F(SelectionCallsTest, SequenceTaggingWithKeyColumnMinusOneTakesTheKeyFromTheLastColumn) {
    const UIDRef table = TextUtils::InsertTable(fStory, 0, 2, 3);
    ASSERT_TRUE(table.IsValid());
    const char* cells[2][3] = {{"one", "k1", "x"}, {"two", "k2", "y"}};
    for (int32 row = 0; row < 2; ++row)
        for (int32 column = 0; column < 3; ++column)
            ASSERT_EQ(TextUtils::SetCellText(table, row, column, WideString(cells[row][column])), kSuccess);
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    int32 one = 0, two = 0, span = 0;
    ASSERT_TRUE(model->GetCellTextRange(0, 0, &one, &span));
    ASSERT_TRUE(model->GetCellTextRange(1, 0, &two, &span));
    const dbLinkRec link = tag_testing::MakeLink("", "Name");
    ASSERT_TRUE(Selection()->SelectTableCells(table, GridArea{0, 0, 2, 2}));
    EXPECT_EQ(SequenceTagTableSelection(Selection(), GridArea{0, 0, 2, 2}, 0, &link, 1, -1, 0, 0), 0);
    EXPECT_EQ(Tags(fStory), (std::vector<std::string>{std::to_string(one) + "+3:k1", std::to_string(two) + "+3:k2"}));

    const UIDRef text = TextUtils::CreateStory(fDB, WideString("one\tk1\rtwo\tk2"));
    ASSERT_TRUE(Selection()->SelectText(text, 0, 13));
    EXPECT_EQ(SequenceTagTextSelection(Selection(), 0, 13, 0, &link, 1, -1, 0, 0), 0);
    EXPECT_EQ(Tags(text), (std::vector<std::string>{"0+3:k1", "7+3:k2"}));
}

// Items linked by list through the frame suite: without a field number the link is to field "1",
// with one to its decimal text; the names given are kept. Without items or an extraction record
// nothing is linked; removal takes the links off again.
TEST_F(SelectionCallsTest, ItemsOfAListAreLinkedToAFieldAndUnlinked) {
    const UIDRef a = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100), FrameContent::kGraphic);
    const UIDRef b = LayoutUtils::CreateFrame(Page(0), PMRect(110, 10, 200, 100), FrameContent::kGraphic);
    ASSERT_TRUE(Selection()->SelectPageItems(UIDList(a)));
    UIDList items(a);
    items.Append(b.GetUID());
    auto linkOf = [](const UIDRef& item) {
        dbLinkRec link{};
        EXPECT_EQ(ReadFrameLinkRecord(item, &link, 0), 0);
        if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
        if (link.foundFlag != 0) return std::string("-");
        auto text = [](const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); };
        return text(link.searchKey) + "/" + text(link.extractionRecord) + "/" + text(link.styleRecord) + "/" +
               text(link.ruleName) + "/" + std::to_string(link.locked) + "/" + std::to_string(link.linkKind);
    };

    const UIDList none(fDB);
    EXPECT_EQ(ApplyFrameLinkToItems(nullptr, testing_helpers::P("Name"), nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(ApplyFrameLinkToItems(&none, testing_helpers::P("Name"), nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(ApplyFrameLinkToItems(&items, nullptr, nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(ApplyFrameLinkToItems(&items, testing_helpers::P(""), nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(linkOf(a), "-");

    EXPECT_EQ(ApplyFrameLinkToItems(&items, testing_helpers::P("Name"), nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(linkOf(a), "1/Name///0/0");
    EXPECT_EQ(linkOf(b), "1/Name///0/0");
    const int32 field = 42;
    EXPECT_EQ(ApplyFrameLinkToItems(&items, testing_helpers::P("Photo"), testing_helpers::P("Bold"),
                                    testing_helpers::P("Rule"), 1, &field),
              0);
    EXPECT_EQ(linkOf(b), "42/Photo/Bold/Rule/1/0");

    EXPECT_EQ(RemoveFrameLinksFromItems(nullptr), 0);
    EXPECT_EQ(RemoveFrameLinksFromItems(&items), 0);
    EXPECT_EQ(linkOf(a), "-");
    EXPECT_EQ(linkOf(b), "-");
}

}  // namespace
