// The conversion walkers and the page-item key change over documents as the host holds them:
// links written as plain-text tags and read back through both walkers (also across saving and
// reopening), a conversion stopped by a failing command in either direction, and the keys of text
// frames, frames and groups changed with ChangeKeysInPageItem.
#include "model/DataTagAttrTestSupport.h"

#include "CAlert.h"
#include "ConvertCallbacks.h"
#include "DataTagManager.h"
#include "EngineState.h"
#include "FrameLinkRecord.h"
#include "ItemDataBlocks.h"
#include "LinkRecordForm.h"
#include "PageItemKeys.h"
#include "PlainTextTags.h"
#include "Progress.h"
#include "RunStateHelpers.h"
#include "TagBlocks.h"
#include "TagCommands.h"
#include "TestHelpers.h"
#include "TagTestSupport.h"

#include <cstring>
#include <string>

namespace {

using tag_testing::FailNthCommand;
using testing_helpers::P;

std::string Str(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void SetName(unsigned char* field, const std::string& text) {
    field[0] = static_cast<unsigned char>(text.size());
    std::memcpy(field + 1, text.data(), text.size());
}

// A link's names as a test compares them.
struct Names {
    std::string key, extraction, third, style;
    bool operator==(const Names& o) const {
        return key == o.key && extraction == o.extraction && third == o.third && style == o.style;
    }
};
std::ostream& operator<<(std::ostream& out, const Names& n) {
    return out << "{" << n.key << "|" << n.extraction << "|" << n.third << "|" << n.style << "}";
}

class ConvertCallbacksTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        InitTagStamps();
    }
    void TearDown() override {
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        DataTagFixture::TearDown();
    }

    static dbLinkRec Link(const std::string& key, const std::string& extraction, const std::string& third = "",
                          const std::string& style = "") {
        dbLinkRec link;
        std::memset(&link, 0, sizeof link);
        SetName(link.searchKey, key);
        SetName(link.extractionRecord, extraction);
        SetName(gEngineState.ProductMode == kProductModeCatalog ? link.searchCriteria : link.ruleName, third);
        SetName(link.styleRecord, style);
        return link;
    }

    // Tags [start, start + length) with a product link. The tag is made here, not through the
    // plug-in's manager, so that its id comes from the same stamps as the ids the walkers give.
    void TagText(const UIDRef& story, int32 start, int32 length, const dbLinkRec& link) const {
        ASSERT_TRUE(tag_testing::TagStoryRange(story, start, length, link, gEngineState.ProductMode));
    }

    // The names of the link tagged at `index` in the current mode; "-" as key when untagged.
    Names NamesAt(const UIDRef& story, int32 index) const {
        Names names{"-", "", "", ""};
        InterfacePtr<ITGPXDataTagTextAttr> tag = TagAt(story, index, GetTagAttributeClass(nullptr));
        if (!tag) return names;
        dbLinkRec link;
        std::memset(&link, 0, sizeof link);
        EXPECT_EQ(ParseLinkRecord(tag->CopyBlock(), true, &link, 0), 0);
        if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
        const unsigned char* third =
            gEngineState.ProductMode == kProductModeCatalog ? link.searchCriteria : link.ruleName;
        return Names{Str(link.searchKey), Str(link.extractionRecord), Str(third), Str(link.styleRecord)};
    }
    int32 IdAt(const UIDRef& story, int32 index) const {
        InterfacePtr<ITGPXDataTagTextAttr> tag = TagAt(story, index, GetTagAttributeClass(nullptr));
        return tag ? tag->GetID() : 0;
    }
    // Every character of the story with the tag id it carries, so that a test sees any change.
    std::string TagMap(const UIDRef& story) const {
        std::string map;
        for (int32 i = 0; i < TextUtils::GetTotalLength(story); ++i) map += std::to_string(IdAt(story, i)) + ",";
        return map;
    }

    // A text frame on the first page showing `text`.
    UIDRef TextFrame(const char* text, UIDRef* story, const PMRect& bounds = PMRect(36, 36, 300, 400)) const {
        *story = NewStory(text);
        const UIDRef frame = NewFrame(bounds);
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, *story).IsValid());
        return frame;
    }

    UIDList List(std::initializer_list<UIDRef> refs) const {
        UIDList list(fDB);
        for (const UIDRef& r : refs) list.Append(r.GetUID());
        return list;
    }

    std::string FrameKey(const UIDRef& item) const {
        dbLinkRec link;
        std::memset(&link, 0, sizeof link);
        EXPECT_EQ(ReadFrameLinkRecord(item, &link, 0), 0);
        if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
        return link.foundFlag == 0 ? Str(link.searchKey) : "-";
    }
};

// ---- Links to plain-text tags and back ---------------------------------------------------------

// In merge mode the third name is the link's rule name.

TEST_F(ConvertCallbacksTest, LinksBecomePlainTextTagsAndComeBackWithTheirNamesAlsoAfterReopening) {
    UIDRef story;
    const UIDRef frame = TextFrame("Buy one and two now", &story);
    const Names one{"K1", "Name", "Third", "Bold"}, two{"K;2", "Pri:ce", "", ""};
    TagText(story, 4, 3, Link(one.key, one.extraction, one.third, one.style));
    TagText(story, 12, 3, Link(two.key, two.extraction, two.third, two.style));

    {
        TGPXConvertLinksToTagsCallback walker(0, 0, PMString());
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(walker.WalkPageItem(fDB, frame.GetUID()), 0);
    }
    // Names that would change meaning are written percent-encoded; no data tag is left.
    EXPECT_EQ(Text(story), "Buy <!$K1; Name; Third; Bold; : >one<!!> and <!$K%3B2; Pri%3Ace; ; ; : >two<!!> now\r");
    EXPECT_EQ(TagMap(story).find_first_not_of("0,"), std::string::npos) << TagMap(story);

    Reopen(AllPlugIns());
    const UIDRef reopened(fDB, story.GetUID());
    {
        TGPXConvertStoryCallback walker(0, 0, PMString());
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(walker.WalkPageItem(fDB, frame.GetUID()), 0);
    }
    EXPECT_EQ(Text(reopened), "Buy one and two now\r");
    EXPECT_EQ(NamesAt(reopened, 4), one);
    EXPECT_EQ(NamesAt(reopened, 6), one);
    EXPECT_EQ(NamesAt(reopened, 12), two);
    EXPECT_EQ(NamesAt(reopened, 7).key, "-");
    EXPECT_NE(IdAt(reopened, 4), IdAt(reopened, 12));

    Reopen(AllPlugIns());
    EXPECT_EQ(NamesAt(UIDRef(fDB, story.GetUID()), 12), two);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// Only the product's own tags with text of their own are written out; other owners' tags, a
// tag holding an anchored frame and the walk of UID 0 stay as they are.
TEST_F(ConvertCallbacksTest, OnlyTheProductsTagsWithTextOfTheirOwnAreWritten) {
    UIDRef story;
    const UIDRef frame = TextFrame("ab cd ef", &story);
    const UIDRef item = NewFrame(PMRect(400, 10, 450, 60));
    ASSERT_EQ(AnchorItemAtTextPosition(story, 1, item), kSuccess);  // "a" U+FFFC "b cd ef"
    TagText(story, 0, 3, Link("1", "Name"));
    {
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
        void* block = nullptr;
        const dbLinkRec link = Link("2", "Name");
        ASSERT_EQ(SerializeLinkRecord(&link, &block, 0), 0);
        InterfacePtr<ITGPXDataTagTextAttr> other(CreateTagRecord(PMString("Elsewhere"), names.key, names.field,
                                                                 names.value, block, gEngineState.ProductMode));
        ASSERT_EQ(ApplyTagAttributeToRange(Model(story), 4, 2, other.get()), kSuccess);
    }
    TagText(story, 7, 2, Link("3", "Name"));
    TGPXConvertLinksToTagsCallback walker(0, 0, PMString());
    EXPECT_EQ(walker.WalkPageItem(fDB, kInvalidUID), 0);
    EXPECT_EQ(walker.WalkPageItem(fDB, frame.GetUID()), 0);
    const std::string anchor = "\xEF\xBF\xBC";
    EXPECT_EQ(Text(story), "a" + anchor + "b cd <!$3; Name; ; ; : >ef<!!>\r");
    EXPECT_EQ(NamesAt(story, 0).key, "1");
    EXPECT_NE(IdAt(story, 4), 0);
}

// A tag that runs to a cell's end, its closing character included, is written around the cell's
// text; no piece of the tag stays on the closing character, and reading the cell back tags its text.
TEST_F(ConvertCallbacksTest, ATagEndingAtACellsEndLeavesNothingOnTheCellsClosingCharacter) {
    const UIDRef story = NewStory("x");
    const UIDRef table = TextUtils::InsertTable(story, 0, 1, 1);
    ASSERT_TRUE(table.IsValid());
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 0, WideString("cell")), kSuccess);
    const size_t at = TextUtils::GetText(story).GetUTF16String().find(u"cell");
    ASSERT_NE(at, std::u16string::npos);
    const int32 cell = static_cast<int32>(at);
    {
        void* block = nullptr;
        const dbLinkRec link = Link("K1", "Name");
        ASSERT_EQ(SerializeLinkRecord(&link, &block, 0), 0);
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
        InterfacePtr<ITGPXDataTagTextAttr> tag(CreateTagRecord(names.table, names.key, names.field, names.value,
                                                               block, gEngineState.ProductMode));
        ASSERT_EQ(ApplyTextAttribute(Model(story), cell, 5, tag.get()), kSuccess);  // "cell" and its closing character
    }
    int32 start = 0, length = TextUtils::GetTotalLength(story);
    TGPXConvertLinksToTagsCallback out(0, 0, PMString());
    EXPECT_EQ(out.ProcessStory(Model(story), &start, &length, UIDRef(), nullptr), 0);
    EXPECT_EQ(TextUtils::GetCellText(table, 0, 0), "<!$K1; Name; ; ; : >cell<!!>");
    EXPECT_EQ(length, TextUtils::GetTotalLength(story)) << "the range grew by the written characters";
    EXPECT_EQ(TagMap(story).find_first_not_of("0,"), std::string::npos) << TagMap(story);

    start = 0;
    length = TextUtils::GetTotalLength(story);
    TGPXConvertStoryCallback in(0, 0, PMString());
    EXPECT_EQ(in.ProcessStory(Model(story), &start, &length, UIDRef(), nullptr), 0);
    EXPECT_EQ(TextUtils::GetCellText(table, 0, 0), "cell");
    EXPECT_EQ(length, TextUtils::GetTotalLength(story)) << "the range shrank by the deleted characters";
    EXPECT_EQ(NamesAt(story, cell).key, "K1");
    EXPECT_EQ(NamesAt(story, cell + 3).key, "K1");
    EXPECT_EQ(NamesAt(story, cell + 4).key, "-");
}

// A command failing anywhere in one tag's conversion rolls that tag back whole: the link stays a
// data tag over its text and no marker is left; the failure stops the walk.
TEST_F(ConvertCallbacksTest, AFailedWriteOrRemovalLeavesTheLinkAsItWas) {
    const struct {
        const char* what;
        ClassID cls;
        int32 nth;
    } cases[] = {
        {"end marker inserted", kInsertTextCmdBoss, 1},
        {"opening tag inserted", kInsertTextCmdBoss, 2},
        {"appearance applied", kApplyTextAttrCmdBoss, 1},
        {"data tag removed", kClearTextAttrCmdBoss, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UIDRef story;
        const UIDRef frame = TextFrame("ab word cd", &story);
        TagText(story, 3, 4, Link("K1", "Name"));
        const std::string before = TagMap(story);
        int32 answer = 0;
        {
            FailNthCommand failing(c.cls, c.nth);
            TGPXConvertLinksToTagsCallback walker(0, 0, PMString());
            answer = walker.WalkPageItem(fDB, frame.GetUID());
        }
        EXPECT_NE(answer, 0);
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
        EXPECT_EQ(Text(story), "ab word cd\r");
        EXPECT_EQ(TagMap(story), before);
        EXPECT_EQ(NamesAt(story, 3).key, "K1");
    }
}

// In the other direction a failing apply or deletion leaves the plain-text tag as it stood, with
// an error alert, and the visit stops; a faulty tag is asked about and left too.
TEST_F(ConvertCallbacksTest, AFailedConversionLeavesThePlainTextTagAsItWas) {
    const std::string text = "ab <!$K1; Name; ; ; : >word<!!> cd";
    const struct {
        const char* what;
        ClassID cls;
        int32 nth;
    } cases[] = {
        {"tag applied", kApplyTextAttrCmdBoss, 1},
        {"end marker deleted", kDeleteTextCmdBoss, 1},
        {"opening tag deleted", kDeleteTextCmdBoss, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlertLog::Clear();
        UIDRef story;
        const UIDRef frame = TextFrame(text.c_str(), &story);
        {
            FailNthCommand failing(c.cls, c.nth);
            TGPXConvertStoryCallback walker(0, 0, PMString());
            EXPECT_EQ(walker.WalkPageItem(fDB, frame.GetUID()), 0);
        }
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
        EXPECT_EQ(Text(story), text + "\r");
        EXPECT_EQ(TagMap(story).find_first_not_of("0,"), std::string::npos);
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_TRUE(AlertLog::Entries()[0].buttons.size() <= 1) << "an error alert, not a question";
    }

    AlertLog::Clear();
    UIDRef story;
    const UIDRef frame = TextFrame("[!$; N: one] [!$K2; N: two]", &story);
    AlertLog::QueueAnswer(1);  // Continue after the tag without a key
    TGPXConvertStoryCallback walker(0, 0, PMString());
    EXPECT_EQ(walker.WalkPageItem(fDB, frame.GetUID()), 0);
    EXPECT_EQ(Text(story), "[!$; N: one] two\r");
    EXPECT_EQ(NamesAt(story, 13).key, "K2");
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
}

// With progress shown, the display opens at 0 % and is updated after every story with the share
// of the total walked so far; it closes with the walker.
TEST_F(ConvertCallbacksTest, StoryConversionShowsProgressAfterEveryStory) {
    UIDRef first, second;
    const UIDRef one = TextFrame("abcd", &first);
    const UIDRef two = TextFrame("abcdefghijklmno", &second, PMRect(36, 420, 300, 500));
    InitProgressState();
    {
        TGPXConvertStoryCallback walker(1, 20, PMString("Converting"));
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(walker.WalkPageItem(fDB, one.GetUID()), 0);
        EXPECT_EQ(walker.WalkPageItem(fDB, two.GetUID()), 0);
    }
    std::vector<int16> percents;
    for (const ProgressStep& step : GetProgressSteps()) percents.push_back(step.percent);
    EXPECT_EQ(percents, (std::vector<int16>{0, 25, 100, -1}));
    EXPECT_EQ(GetProgressSteps()[1].text, "Converting");
}

// ---- Key change of page items ------------------------------------------------------------------

// ChangeTextFrameKeys: both links of the frame's story, the frame's own record and the links of a
// frame anchored in the story take the key; a page item without text is left alone.
TEST_F(ConvertCallbacksTest, TextFrameKeysChangeInItsStoryItsRecordAndItsAnchoredItems) {
    UIDRef story, inner;
    const UIDRef frame = TextFrame("one two three", &story);
    TagText(story, 0, 3, Link("5", "Name"));
    TagText(story, 4, 3, Link("6", "Price"));
    const dbLinkRec own = Link("7", "Frame");
    ASSERT_EQ(WriteFrameLinkRecord(frame, &own, 0), 0);
    const UIDRef anchored = TextFrame("inner", &inner, PMRect(400, 10, 500, 60));
    TagText(inner, 0, 5, Link("8", "Note"));
    ASSERT_EQ(AnchorItemAtTextPosition(story, 8, anchored), kSuccess);  // "one two " U+FFFC "three"
    const int32 firstId = IdAt(story, 0), secondId = IdAt(story, 4);

    EXPECT_EQ(ChangeTextFrameKeys(frame, P("42")), 0);
    EXPECT_EQ(NamesAt(story, 0), (Names{"42", "Name", "", ""}));
    EXPECT_EQ(NamesAt(story, 4), (Names{"42", "Price", "", ""}));
    EXPECT_NE(IdAt(story, 0), firstId);
    EXPECT_NE(IdAt(story, 4), secondId);
    EXPECT_NE(IdAt(story, 0), IdAt(story, 4)) << "adjacent links stay two tags";
    EXPECT_EQ(FrameKey(frame), "42");
    EXPECT_EQ(NamesAt(inner, 0).key, "42");
    EXPECT_EQ(NamesAt(story, 10).key, "-");

    const UIDRef graphic = NewFrame(PMRect(400, 100, 450, 150));
    ASSERT_EQ(WriteFrameLinkRecord(graphic, &own, 0), 0);
    EXPECT_EQ(ChangeTextFrameKeys(graphic, P("43")), 0);
    EXPECT_EQ(FrameKey(graphic), "7");
}

// Which parts of an item each change type reaches: text, and the records of text, graphic and
// empty frames (type 3: only graphic frames without text). A type outside 1 to 4 changes nothing.
TEST_F(ConvertCallbacksTest, ChangeTypesChooseTextAndFrameRecords) {
    const struct {
        int16 type;
        const char* text;  // the key of the story's link afterwards
        const char* textFrame;
        const char* graphicFrame;
        const char* emptyFrame;
    } cases[] = {
        {1, "N", "N", "N", "N"}, {4, "N", "N", "N", "N"}, {2, "N", "1", "N", "1"},
        {3, "1", "1", "N", "1"}, {0, "1", "1", "1", "1"}, {5, "1", "1", "1", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        UIDRef story;
        const UIDRef text = TextFrame("word", &story);
        TagText(story, 0, 4, Link("1", "Name"));
        const UIDRef graphic =
            LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(400, 10, 450, 60), FrameContent::kGraphic);
        const UIDRef empty = NewFrame(PMRect(400, 100, 450, 150));
        const dbLinkRec link = Link("1", "Frame");
        for (const UIDRef& item : {text, graphic, empty}) ASSERT_EQ(WriteFrameLinkRecord(item, &link, 0), 0);
        const UIDRef group = LayoutUtils::CreateGroup(List({text, graphic, empty}));
        ASSERT_TRUE(group.IsValid());

        EXPECT_EQ(ChangeKeysInPageItem(group, P("N"), c.type), 0);
        EXPECT_EQ(NamesAt(story, 0).key, c.text);
        EXPECT_EQ(FrameKey(text), c.textFrame);
        EXPECT_EQ(FrameKey(graphic), c.graphicFrame);
        EXPECT_EQ(FrameKey(empty), c.emptyFrame);
    }
}

// Children are visited from the last to the first: a damaged record stops the change with the
// reader's status, before the children in front of it.
TEST_F(ConvertCallbacksTest, AGroupStopsAtTheFirstChildThatFailsFromTheLast) {
    for (const int32 damaged : {2, 1}) {
        SCOPED_TRACE(damaged);
        UIDRef story;
        const UIDRef first = TextFrame("word", &story);
        TagText(story, 0, 4, Link("1", "Name"));
        const UIDRef second = NewFrame(PMRect(400, 10, 450, 60));
        const UIDRef third = NewFrame(PMRect(400, 100, 450, 150));
        const UIDRef children[] = {first, second, third};
        const dbLinkRec link = Link("1", "Frame");
        for (const UIDRef& item : {second, third}) ASSERT_EQ(WriteFrameLinkRecord(item, &link, 0), 0);
        // A record whose type code (7) no link has.
        void* bad = NewBlock("00 00 00 08 00 01 00 07");
        ASSERT_TRUE(SetItemDataBlock(children[damaged], kItemDataPageItem, kFrameLinkTagKey, bad, 8,
                                   gEngineState.ProductMode));
        const UIDRef group = LayoutUtils::CreateGroup(List({first, second, third}));
        ASSERT_TRUE(group.IsValid());

        EXPECT_EQ(ChangeKeysInPageItem(group, P("N"), kChangeKeysAll), kLinkRecordBadEntry);
        EXPECT_EQ(NamesAt(story, 0).key, "1") << "the first child comes last and is not reached";
        if (damaged == 1) {
            EXPECT_EQ(FrameKey(third), "N");
        } else {
            EXPECT_EQ(FrameKey(second), "1");
        }
    }
}

}  // namespace
