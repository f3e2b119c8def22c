// The text walkers over stories as the host holds them: tags applied through the tag manager,
// walked story by story, and the text's tags read back from its character runs.
#include "host/document/LayoutFixture.h"

#include "CAlert.h"
#include "DataTagManager.h"
#include "DocumentLayout.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "ISession.h"
#include "ITextStrands.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "ResourceLists.h"
#include "RunFlags.h"
#include "RunStateHelpers.h"
#include "TagCommands.h"
#include "TestHelpers.h"
#include "TextComposer.h"
#include "TextUtils.h"
#include "TextCallbacks.h"
#include "TagTestSupport.h"

#include <cstring>
#include <string>

namespace {

using tag_testing::FailNthCommand;
using testing_helpers::P;

struct TagSeen {
    int32 id = 0;
    std::string key;         // the link's search key
    std::string extraction;  // the link's extraction record
};

class TextCallbacksTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
    }

    static void* LinkBlock(const char* key, const char* extraction) {
        dbLinkRec link = tag_testing::MakeLink(key, extraction);
        void* block = nullptr;
        EXPECT_EQ(SerializeLinkRecord(&link, &block, 0), 0);
        return block;
    }

    // Tags [start, start + length) of the story with a text link of the product. The tag is made
    // here, not through the plug-in's manager, so that its id comes from the same stamps as the
    // ids the walkers give.
    void TagText(const UIDRef& story, int32 start, int32 length, const char* key, const char* extraction,
                 const char* owner = nullptr, bool withClosingCharacter = false) {
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
        if (owner) names.table = PMString(owner);
        InterfacePtr<ITGPXDataTagTextAttr> tag(CreateTagRecord(names.table, names.key, names.field, names.value,
                                                               LinkBlock(key, extraction), gEngineState.ProductMode));
        ASSERT_NE(tag, nullptr);
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        // The apply of tags drops a story's final return; the closing character of a thread is
        // reached through the plain attribute apply.
        ASSERT_EQ(withClosingCharacter ? ApplyTextAttribute(text, start, length, tag.get())
                                       : ApplyTagAttributeToRange(text, start, length, tag.get()),
                  kSuccess);
    }

    // The tag on the character at `index`; id 0 when it has none.
    static TagSeen TagAt(const UIDRef& story, int32 index) {
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        InterfacePtr<IAttributeStrand> strand(
            static_cast<IAttributeStrand*>(text->QueryStrand(kCharAttrStrandBoss, IID_IATTRIBUTESTRAND)));
        int32 runStart = 0, runLength = 0;
        const AttributeBossList* overrides = strand->GetLocalOverrides(index, &runStart, &runLength);
        TagSeen seen;
        if (!overrides) return seen;
        InterfacePtr<ITGPXDataTagTextAttr> tag(static_cast<ITGPXDataTagTextAttr*>(
            overrides->QueryByClassID(GetTagAttributeClass(nullptr), IID_ITGPXDATATAGTEXTATTR)));
        if (!tag) return seen;
        seen.id = tag->GetID();
        dbLinkRec link;
        std::memset(&link, 0, sizeof link);
        void* block = tag->CopyBlock();
        if (block && ParseLinkRecord(block, true, &link, 0) == 0) {
            seen.key.assign(reinterpret_cast<const char*>(link.searchKey + 1), link.searchKey[0]);
            seen.extraction.assign(reinterpret_cast<const char*>(link.extractionRecord + 1), link.extractionRecord[0]);
        }
        if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
        return seen;
    }

    static int32 Walk(IStoryCallback& walker, const UIDRef& story) {
        InterfacePtr<ITextModel> text(story, UseDefaultIID());
        int32 start = 0, length = TextUtils::GetTotalLength(story);
        return walker.ProcessStory(text, &start, &length, UIDRef(), nullptr);
    }
};

TEST_F(TextCallbacksTest, KeyChangeRecreatesAdjacentTagsWithNewIdsAndOneKey) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("onetwo three"));
    TagText(story, 0, 3, "5", "Name");
    TagText(story, 3, 3, "6", "Price");
    const int32 firstId = TagAt(story, 0).id, secondId = TagAt(story, 3).id;
    ASSERT_NE(firstId, 0);
    ASSERT_NE(firstId, secondId);

    TGPXChangeKeysTextCallback walker(0, 0, PMString());
    ASSERT_EQ(walker.GetStatus(), 0);
    walker.SetNewKey(P("77"));
    EXPECT_EQ(Walk(walker, story), 0);

    const TagSeen first = TagAt(story, 0), firstEnd = TagAt(story, 2), second = TagAt(story, 3);
    EXPECT_EQ(first.key, "77");
    EXPECT_EQ(second.key, "77");
    EXPECT_EQ(first.extraction, "Name");
    EXPECT_EQ(second.extraction, "Price");
    // New ids, still two tags, each whole.
    EXPECT_NE(first.id, firstId);
    EXPECT_NE(second.id, secondId);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(firstEnd.id, first.id);
    EXPECT_EQ(TagAt(story, 6).id, 0);
}

// The key change and the display toggle answer the apply command's status: a failed apply stops
// the walk, and the tag after it is not reached.
TEST_F(TextCallbacksTest, AFailedApplyStopsTheKeyChangeAndTheToggle) {
    for (const bool toggle : {false, true}) {
        SCOPED_TRACE(toggle ? "toggle" : "key change");
        const UIDRef story = TextUtils::CreateStory(fDB, WideString("one two six"));
        TagText(story, 0, 3, "5", "Name");
        TagText(story, 8, 3, "6", "Name");
        const int32 secondId = TagAt(story, 8).id;
        TGPXChangeKeysTextCallback keys(0, 0, PMString());
        keys.SetNewKey(P("77"));
        TGPXToggleStoryCallback display;
        int32 answer = 0;
        {
            FailNthCommand failing(kApplyTextAttrCmdBoss, 1);
            answer = toggle ? Walk(display, story) : Walk(keys, story);
        }
        EXPECT_NE(answer, 0);
        EXPECT_EQ(TextUtils::GetText(story).GetUTF8String(), toggle ? "Spare two six\r" : "one two six\r");
        const int32 six = TextUtils::GetTotalLength(story) - 2;  // the second tag's last character
        EXPECT_EQ(TagAt(story, six).id, secondId);
        EXPECT_EQ(TagAt(story, six).key, "6");
    }
}

TEST_F(TextCallbacksTest, KeyChangeCutsAKeyLongerThanTheKeyFieldToFit) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("one two"));
    TagText(story, 0, 3, "5", "Name");
    const std::string longKey(200, 'k');
    TGPXChangeKeysTextCallback walker(0, 0, PMString());
    walker.SetNewKey(P(longKey.c_str()));
    EXPECT_EQ(walker.GetNewKey()[0], 200);
    EXPECT_EQ(Walk(walker, story), 0);
    EXPECT_EQ(TagAt(story, 0).key, std::string(kLinkKeySize - 1, 'k'));
}

// Variant A takes a tag whose run holds an anchored item; variant B leaves it, and a tag on only
// the story's closing character.
TEST_F(TextCallbacksTest, AcceptanceVariantsOnAnchoredItemsAndClosingCharacters) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("ab cd"));
    const UIDRef item = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 60, 60), FrameContent::kGraphic);
    ASSERT_EQ(AnchorItemAtTextPosition(story, 1, item), kSuccess);  // "a" U+FFFC "b cd"
    TagText(story, 0, 3, "1", "Name");

    int32 counted = 0;
    int16 hasLinks = 0;
    {
        TGPXGetTgTextLinkCountCallback counter(0, &counted, PMString(), nullptr);
        ASSERT_EQ(counter.GetStatus(), 0);
        EXPECT_EQ(Walk(counter, story), 0);
        TGPXCheckForTextLinksCallback checker(0, 0, PMString(), &hasLinks);
        EXPECT_EQ(Walk(checker, story), 0);
    }
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(hasLinks, 1);

    // The closing return alone, tagged by hand (the tag manager never tags it).
    const UIDRef plain = TextUtils::CreateStory(fDB, WideString("xy"));
    const int32 last = TextUtils::GetTotalLength(plain) - 1;
    {
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
        InterfacePtr<ITGPXDataTagTextAttr> tag(CreateTagRecord(names.table, names.key, names.field, names.value,
                                                               LinkBlock("2", "Name"), gEngineState.ProductMode));
        ASSERT_NE(tag, nullptr);
        InterfacePtr<ITextModel> text(plain, UseDefaultIID());
        ASSERT_EQ(ApplyTextAttribute(text, last, 1, tag.get()), kSuccess);
    }
    counted = 0;
    hasLinks = 0;
    TGPXGetTgTextLinkCountCallback counter(0, &counted, PMString(), nullptr);
    EXPECT_EQ(Walk(counter, plain), 0);
    EXPECT_EQ(counted, 0);
    TGPXCheckForTextLinksCallback checker(0, 0, PMString(), &hasLinks);
    EXPECT_EQ(Walk(checker, plain), 0);
    EXPECT_EQ(hasLinks, 1);
}

// The special characters are looked for only in text without links, only when asked, and up to
// the story's last character.
TEST_F(TextCallbacksTest, ResourceCheckFindsPageNumberAndSectionCharactersInTextWithoutLinks) {
    struct Case {
        std::u16string text;
        bool linked;
        int16 check;
        int16 found;
        int16 hasLinks;
    };
    const Case cases[] = {{u"page \u0018 x", false, 1, 1, 0}, {u"sect \u0019 x", false, 1, 1, 0},
                          {u"page \u0018 x", false, 0, 0, 0}, {u"page \u0018 x", true, 1, 0, 1},
                          {u"plain text", false, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(ConvertUTF16ToUTF8(c.text));
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(c.text));
        if (c.linked) TagText(story, 0, 4, "1", "Name");
        int16 hasLinks = 0;
        TGPXCheckRsrcsTextCallback walker(0, 0, PMString(), &hasLinks, c.check);
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(Walk(walker, story), 0);
        EXPECT_EQ(walker.GetSpecialCharacterFound(), c.found);
        EXPECT_EQ(hasLinks, c.hasLinks);
    }
}

// The overset half of the resource check, through its page item walk as its driver hands it the
// frames: only a story without links (in its text or, as the frame walker says, on its frame)
// whose text runs past its frames is listed, with the page of the frame walked.
TEST_F(TextCallbacksTest, ResourceCheckListsOversetStoriesWithoutLinksWithTheirPage) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 1).IsValid());
    struct Case {
        const char* name;
        int32 capacity;     // characters the frame's one column shows
        bool linkedText;    // a link in the story
        int16 frameLinked;  // the caller's flag as the frame walker left it; -1: no caller flag
        int32 entries;
    };
    const Case cases[] = {
        {"overset, no link: listed with its page", 3, false, 0, 1},
        {"overset with a link in its text: not listed", 3, true, 0, 0},
        {"overset in a tagged frame: not listed", 3, false, 1, 0},
        {"all text shown: not listed", kUnlimitedCapacity, false, 0, 0},
        {"no caller flag, no link: listed", 3, false, -1, 1},
        {"no caller flag, a link: not listed", 3, true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetMergeRunState();
        const UIDRef story = TextUtils::CreateStory(fDB, WideString("one two three"));
        const UIDRef frame = LayoutUtils::CreateFrame(Page(1), PMRect(10, 10, 300, 100));
        ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, c.capacity).IsValid());
        if (c.linkedText) TagText(story, 0, 3, "1", "Name");
        int16 hasLinks = c.frameLinked;
        TGPXCheckRsrcsTextCallback walker(0, 0, PMString(), c.frameLinked < 0 ? nullptr : &hasLinks, 0);
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(walker.WalkPageItem(fDB, frame.GetUID(), &walker, nullptr), 0);
        int32 count = -1;
        GetOversetTextCount(&count);
        ASSERT_EQ(count, c.entries);
        if (c.entries == 0) continue;
        int32 pageIndex = -1;
        unsigned char pageName[256] = {};
        ASSERT_TRUE(GetOversetTextEntry(0, &pageIndex, pageName));
        EXPECT_EQ(pageIndex, 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pageName + 1), pageName[0]), "2");
        EXPECT_FALSE(GetOversetTextEntry(1, &pageIndex, pageName)) << "one entry only";
    }
    ResetMergeRunState();
}

// How the overset question is answered for stories that frames show, text on a path, and text no
// frame shows.
TEST_F(TextCallbacksTest, StoryOversetIsAskedOfTheColumnsOrOfThePath) {
    // "one two" and its closing return: eight characters, which a column of capacity 8 shows whole.
    const auto inColumnOf = [this](int32 capacity, PMReal top) {
        const UIDRef story = TextUtils::CreateStory(fDB, WideString("one two"));
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, top, 300, top + 40));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, capacity).IsValid());
        return story;
    };
    const UIDRef shown = inColumnOf(7, 10);
    const UIDRef exact = inColumnOf(8, 60);
    const UIDRef pathFrame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 200, 20, 210));
    const UIDRef path = TextComposer::CreatePathText(pathFrame, WideString("far too long for a tiny path"));
    ASSERT_TRUE(path.IsValid());
    const UIDRef loose = TextUtils::CreateStory(fDB, WideString("in no frame"));
    // Tables: 20 pt rows in a 64 pt frame; a cell whose fixed row cannot hold its two lines.
    const auto withTable = [this](PMReal top, int32 rows, RowHeight height) {
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(""));
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(300, top, 500, top + 64));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
        const UIDRef table = TextUtils::InsertTable(story, 0, rows, 3);
        EXPECT_EQ(TextUtils::SetRowHeight(table, 0, rows, height), kSuccess);
        EXPECT_EQ(TextUtils::SetCellText(table, 0, 0, WideString("one\rtwo")), kSuccess);
        return story;
    };
    const UIDRef tallTable = withTable(10, 10, RowHeight{20, 20});
    const UIDRef fullCell = withTable(100, 2, RowHeight{20, 20});
    const UIDRef grownCell = withTable(200, 2, RowHeight{20, 600});

    struct Case {
        const char* name;
        UIDRef story;
        UIDRef pathFrame;
        int16 recompose;
        int16 status;
        int16 overset;
    };
    const Case cases[] = {
        {"a column one character short", shown, UIDRef(), 0, 0, 1},
        {"the same, composed first", shown, UIDRef(), 1, 0, 1},
        {"a column that holds the text exactly", exact, UIDRef(), 0, 0, 0},
        {"the same, composed first", exact, UIDRef(), 1, 0, 0},
        {"a path too short for its text", path, pathFrame, 0, 0, 1},
        {"a path story asked without its frame", path, UIDRef(), 0, 0, 0},
        {"a story no frame shows", loose, pathFrame, 0, 0, 0},
        {"no story: the answer left as it was", UIDRef(), UIDRef(), 0, 1, -1},
        {"a table whose rows run past its frame", tallTable, UIDRef(), 1, 0, 1},
        {"a cell whose fixed row cannot hold its text", fullCell, UIDRef(), 1, 0, 1},
        {"the same cell in a row that grows", grownCell, UIDRef(), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int16 overset = -1;
        EXPECT_EQ(CheckStoryOverset(c.story, c.recompose, &overset, c.pathFrame), c.status);
        EXPECT_EQ(overset, c.overset);
    }
}

// Asked without composing, the answer is the story's last composition, even when an edit since
// has pushed text out of the frame (or back in); asked with composing, it is brought up to date.
TEST_F(TextCallbacksTest, StoryOversetAskedWithoutComposingIsTheLastComposition) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("short"));
    ASSERT_TRUE(TextUtils::CreateTextFrame(LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 40)), story)
                    .IsValid());
    const auto asked = [&story](int16 recompose) {
        int16 overset = -1;
        EXPECT_EQ(CheckStoryOverset(story, recompose, &overset), 0);
        return overset;
    };
    EXPECT_EQ(asked(1), 0);
    ASSERT_EQ(TextUtils::InsertText(story, 0, WideString("far more text than a small frame holds, line after line ")),
              kSuccess);
    EXPECT_EQ(asked(0), 0) << "as composed before the edit";
    EXPECT_EQ(asked(1), 1);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(asked(0), 1) << "as composed before the undo";
    EXPECT_EQ(asked(1), 0);
    EXPECT_EQ(asked(0), 0);
}

TEST_F(TextCallbacksTest, CountOfOneExtractionRecordComparesWholeNames) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("aa bb cc dd"));
    TagText(story, 0, 2, "1", "Name");
    TagText(story, 3, 2, "2", "Names");
    TagText(story, 6, 2, "3", "Nam");
    TagText(story, 9, 2, "4", "Name");
    struct Case {
        const char* name;  // null: every link
        int32 expected;
    };
    for (const Case& c : {Case{nullptr, 4}, Case{"Name", 2}, Case{"Nam", 1}, Case{"Other", 0}}) {
        SCOPED_TRACE(c.name ? c.name : "(all)");
        int32 counted = 0;
        const P name(c.name ? c.name : "");
        TGPXGetTgTextLinkCountCallback counter(0, &counted, PMString(),
                                               c.name ? static_cast<const unsigned char*>(name) : nullptr);
        EXPECT_EQ(Walk(counter, story), 0);
        EXPECT_EQ(counted, c.expected);
    }
}

TEST_F(TextCallbacksTest, ProofShowsTheExtractionRecordAndTheKeyWhenItTells) {
    struct Case {
        const char* key;
        int16 showSequence;
        const char* expected;
    };
    const Case cases[] = {{"1", 0, "a \u00ABName\u00BB b"},
                          {"1", 1, "a \u00ABName(1)\u00BB b"},
                          {"12", 0, "a \u00ABName(12)\u00BB b"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        SetShowSequenceNumbersFlag(c.showSequence);
        const UIDRef story = TextUtils::CreateStory(fDB, WideString("a tagged b"));
        TagText(story, 2, 6, c.key, "Name");
        TGPXProofStoryCallback walker(0, 0, PMString());
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(Walk(walker, story), 0);
        EXPECT_EQ(TextUtils::GetText(story).GetUTF8String(), std::string(c.expected) + "\r");
        // The proof text carries the tag on.
        EXPECT_EQ(TagAt(story, 2).key, c.key);
    }
    SetShowSequenceNumbersFlag(0);
}

TEST_F(TextCallbacksTest, ProofOfATagEndingAtACellsEndKeepsTheCellsClosingReturn) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("x"));
    const UIDRef table = TextUtils::InsertTable(story, 0, 1, 1);
    ASSERT_TRUE(table.IsValid());
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 0, WideString("cell")), kSuccess);
    const std::u16string all = TextUtils::GetText(story).GetUTF16String();
    const size_t at = all.find(u"cell");
    ASSERT_NE(at, std::u16string::npos);
    const int32 cellStart = static_cast<int32>(at);
    const int32 before = TextUtils::GetTotalLength(story);
    // The whole cell thread, its closing character too.
    TagText(story, cellStart, 5, "1", "Name", nullptr, true);
    TGPXProofStoryCallback walker(0, 0, PMString());
    EXPECT_EQ(Walk(walker, story), 0);
    EXPECT_EQ(TextUtils::GetCellText(table, 0, 0), "\u00ABName\u00BB");
    EXPECT_EQ(TextUtils::GetTotalLength(story), before - 4 + 6);
}

// Search and replace keeps a whole link under its tag's id; a link without a key keeps its tag
// unless the remove-emptied-links setting is on.
TEST_F(TextCallbacksTest, SearchReplaceKeepsWholeLinksAndRemovesEmptiedOnesOnlyWhenSet) {
    struct Case {
        const char* key;
        uint8 removeEmptied;
        bool tagStays;
    };
    for (const Case& c : {Case{"5", 1, true}, Case{"", 0, true}, Case{"", 1, false}}) {
        SCOPED_TRACE(std::string("key '") + c.key + "' remove " + std::to_string(c.removeEmptied));
        MainPrefs.Set(kPrefSearchReplaceRemoveEmptied, c.removeEmptied);
        const UIDRef story = TextUtils::CreateStory(fDB, WideString("one two"));
        TagText(story, 0, 3, c.key, "Name");
        const int32 id = TagAt(story, 0).id;
        TGPXSrchRplcPhTextCallback walker(0, 0, PMString());
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(Walk(walker, story), 0);
        const TagSeen after = TagAt(story, 0);
        EXPECT_EQ(after.id, c.tagStays ? id : 0);
        if (c.tagStays) {
            EXPECT_EQ(after.key, c.key);
            EXPECT_EQ(after.extraction, "Name");
            EXPECT_EQ(TagAt(story, 2).id, id);
        }
    }
    MainPrefs.Set(kPrefSearchReplaceRemoveEmptied, uint8(0));
}

// With tags not displayed, each tag's text becomes its value, still under the tag.
TEST_F(TextCallbacksTest, ToggleShowsEachTagsValueUnderTheTag) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("ab one cd two"));
    TagText(story, 3, 3, "1", "Name");
    TagText(story, 10, 3, "2", "Name", "Elsewhere");
    const int32 first = TagAt(story, 3).id, second = TagAt(story, 10).id;
    TGPXToggleStoryCallback walker;
    ASSERT_EQ(walker.GetStatus(), 0);
    EXPECT_EQ(Walk(walker, story), 0);
    EXPECT_EQ(TextUtils::GetText(story).GetUTF8String(), "ab Spare cd Spare\r");
    EXPECT_EQ(TagAt(story, 3).id, first);
    EXPECT_EQ(TagAt(story, 7).id, first);
    EXPECT_EQ(TagAt(story, 8).id, 0);
    EXPECT_EQ(TagAt(story, 12).id, second);  // every owner's tag
    EXPECT_EQ(TagAt(story, 16).id, second);
}

// A key change leaves a tag without a value; hiding tags then has nothing to show in the run's
// place, and the run keeps its text and its tag.
TEST_F(TextCallbacksTest, ToggleKeepsTheTextAndTagOfALinkWithoutAValue) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("ab one cd"));
    TagText(story, 3, 3, "1", "Name");
    TGPXChangeKeysTextCallback keys(0, 0, PMString());
    keys.SetNewKey(P("2"));
    ASSERT_EQ(Walk(keys, story), 0);
    const int32 id = TagAt(story, 3).id;
    ASSERT_NE(id, 0);

    TGPXToggleStoryCallback walker;
    EXPECT_EQ(Walk(walker, story), 0);
    EXPECT_EQ(TextUtils::GetText(story).GetUTF8String(), "ab one cd\r");
    EXPECT_EQ(TagAt(story, 3).id, id);
    EXPECT_EQ(TagAt(story, 5).id, id);
    EXPECT_EQ(TagAt(story, 5).key, "2");
}

// A tag that runs to a cell's end, its closing character included, has only the cell's text
// replaced: the cell keeps its closing return, still under the tag, and the story its other text.
// The walk goes on past the closing return whether the new text is shorter, as long as or longer
// than the old: left at the return, it would take it for a tag run of its own and fill it again
// without end.
TEST_F(TextCallbacksTest, ToggleOfATagEndingAtACellsEndKeepsTheCellsClosingReturn) {
    for (const char* old : {"cell", "ce", "cellar"}) {
        SCOPED_TRACE(old);
        const UIDRef story = TextUtils::CreateStory(fDB, WideString("x"));
        const UIDRef table = TextUtils::InsertTable(story, 0, 1, 2);
        ASSERT_TRUE(table.IsValid());
        ASSERT_EQ(TextUtils::SetCellText(table, 0, 0, WideString(old)), kSuccess);
        ASSERT_EQ(TextUtils::SetCellText(table, 0, 1, WideString("next")), kSuccess);
        const size_t found = TextUtils::GetText(story).GetUTF16String().find(u"next");
        ASSERT_NE(found, std::u16string::npos);
        const int32 oldLength = static_cast<int32>(std::strlen(old));
        const int32 at = static_cast<int32>(found) - oldLength - 1;  // the first cell's text
        const int32 before = TextUtils::GetTotalLength(story);
        TagText(story, at, oldLength + 1, "1", "Name", nullptr, true);
        const int32 id = TagAt(story, at).id;
        TGPXToggleStoryCallback walker;
        EXPECT_EQ(Walk(walker, story), 0);
        EXPECT_EQ(TextUtils::GetCellText(table, 0, 0), "Spare");
        EXPECT_EQ(TextUtils::GetCellText(table, 0, 1), "next");
        EXPECT_EQ(TextUtils::GetTotalLength(story), before + 5 - oldLength);
        EXPECT_EQ(TagAt(story, at + 4).id, id);
        EXPECT_EQ(TagAt(story, at + 5).id, id);  // the closing return
    }
}

// A tag on nothing but a closing return (a cell's, the story's: what is left of a tag once its
// text is deleted or its trailing breaks trimmed off) has no text to show its description or value
// in place of: the toggle leaves it as it stands and puts no text into the cell or story.
TEST_F(TextCallbacksTest, ToggleLeavesATagOnNothingButAClosingReturnAlone) {
    for (const bool inCell : {true, false}) {
        SCOPED_TRACE(inCell ? "a cell's closing return" : "the story's closing return");
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(inCell ? "x" : "ab"));
        if (inCell) {
            const UIDRef table = TextUtils::InsertTable(story, 0, 1, 2);
            ASSERT_TRUE(table.IsValid());
            ASSERT_EQ(TextUtils::SetCellText(table, 0, 0, WideString("ab")), kSuccess);
            ASSERT_EQ(TextUtils::SetCellText(table, 0, 1, WideString("next")), kSuccess);
        }
        const std::string before = TextUtils::GetText(story).GetUTF8String();
        const size_t found = before.find("ab");
        ASSERT_NE(found, std::string::npos);
        const int32 closing = inCell ? static_cast<int32>(found) + 2 : TextUtils::GetTotalLength(story) - 1;
        TagText(story, closing, 1, "1", "Name", nullptr, true);
        const int32 id = TagAt(story, closing).id;
        ASSERT_NE(id, 0);
        TGPXToggleStoryCallback walker;
        EXPECT_EQ(Walk(walker, story), 0);
        EXPECT_EQ(TextUtils::GetText(story).GetUTF8String(), before);
        EXPECT_EQ(TagAt(story, closing).id, id);
    }
}

// A page item walk reaches the text of a frame inside a group.
TEST_F(TextCallbacksTest, PageItemWalkReachesTheTextOfGroupedFrames) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("one two"));
    const UIDRef textFrame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 300, 100));
    ASSERT_TRUE(TextUtils::CreateTextFrame(textFrame, story, 1).IsValid());
    const UIDRef other = LayoutUtils::CreateFrame(Page(0), PMRect(400, 10, 450, 60), FrameContent::kGraphic);
    const UIDRef group = LayoutUtils::CreateGroup(List({textFrame, other}));
    ASSERT_TRUE(group.IsValid());
    TagText(story, 0, 3, "5", "Name");
    TGPXChangeKeysTextCallback walker(0, 0, PMString());
    walker.SetNewKey(P("9"));
    EXPECT_EQ(walker.WalkPageItem(fDB, group.GetUID(), &walker, nullptr, PageItemWalkOptions{}), 0);
    EXPECT_EQ(TagAt(story, 0).key, "9");
    EXPECT_EQ(walker.WalkPageItem(fDB, kInvalidUID, &walker, nullptr, PageItemWalkOptions{}), 0);
}

TEST_F(TextCallbacksTest, RemoveTakesOnlyTheProductsTags) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("one two six"));
    TagText(story, 0, 3, "1", "Name");
    TagText(story, 4, 3, "2", "Name", "Elsewhere");
    TagText(story, 8, 3, "3", "Name");
    TGPXRemoveInfoCallback walker(0, 0, PMString());
    ASSERT_EQ(walker.GetStatus(), 0);
    EXPECT_EQ(Walk(walker, story), 0);
    EXPECT_EQ(TagAt(story, 0).id, 0);
    EXPECT_NE(TagAt(story, 5).id, 0);  // another owner's tag stays
    EXPECT_EQ(TagAt(story, 9).id, 0);
}

TEST_F(TextCallbacksTest, TraceAnsweredNoShowsNoFurtherAlert) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("one two six"));
    TagText(story, 0, 3, "1", "Name");
    TagText(story, 4, 3, "2", "Name");
    TagText(story, 8, 3, "3", "Name");
    AlertLog::Clear();
    AlertLog::QueueAnswer(1);  // Yes
    AlertLog::QueueAnswer(2);  // No
    TGPXTraceStoryCallback walker;
    ASSERT_EQ(walker.GetStatus(), 0);
    EXPECT_EQ(Walk(walker, story), 0);
    ASSERT_EQ(AlertLog::Entries().size(), 2u);
    EXPECT_EQ(AlertLog::PendingAnswers(), 0);
    const std::string& second = AlertLog::Entries()[1].text;
    EXPECT_NE(second.find(" at 4, 3 characters"), std::string::npos) << second;
    EXPECT_EQ(AlertLog::Entries()[1].buttons, (std::vector<std::string>{"Yes", "No"}));
}

}  // namespace
