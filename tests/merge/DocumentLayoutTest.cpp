// Where page items and text lie: stories of frames, pages in spreads, owner pages of nested items,
// item rectangles on pages and spreads, the frames and bounds of composed text, and the text of a
// story range copied whole characters at a time.
#include "host/document/LayoutFixture.h"

#include "DocumentLayout.h"
#include "ITextModel.h"
#include "TextComposer.h"
#include "TextUtils.h"

namespace {

class DocumentLayoutTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }

    // A text frame on `page` showing `story` in a column of `capacity` characters.
    UIDRef TextFrame(const UIDRef& page, const UIDRef& story, PMReal left, int32 capacity) {
        UIDRef frame = LayoutUtils::CreateFrame(page, PMRect(left, 10, left + 200, 200));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, capacity).IsValid());
        return frame;
    }
};

TEST_F(DocumentLayoutTest, PagesAreFoundInTheirSpreads) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 2).IsValid());
    struct Case {
        int32 page, spread, inSpread;
    };
    const int32 pages = LayoutUtils::GetPageCount(fDB);
    ASSERT_EQ(pages, 3);
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 1, 1}, Case{pages, -1, -1}, Case{-1, -1, -1}}) {
        SCOPED_TRACE(c.page);
        int32 spread = 99, inSpread = 99;
        FindPagePositionInSpread(fDB, c.page, &spread, &inSpread);
        EXPECT_EQ(spread, c.spread);
        EXPECT_EQ(inSpread, c.inSpread);
    }
}

TEST_F(DocumentLayoutTest, StoriesOfFramesAndOwnerPagesOfNestedItems) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 1).IsValid());
    UIDRef story = TextUtils::CreateStory(fDB, WideString("Hello world"));
    UIDRef frame = TextFrame(Page(1), story, 10, kUnlimitedCapacity);
    UIDRef graphic = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 50, 50), FrameContent::kGraphic);
    UIDRef anchored = LayoutUtils::CreateFrame(Page(0), PMRect(300, 10, 320, 30), FrameContent::kGraphic);
    ASSERT_TRUE(TextUtils::AnchorItem(story, 3, anchored).IsValid());
    UIDRef onPasteboard =
        LayoutUtils::CreateFrame(Spread(0), PMRect(-5000, -5000, -4990, -4990), FrameContent::kGraphic);
    ASSERT_TRUE(onPasteboard.IsValid());

    UIDRef found, multiColumn;
    GetStoryOfPageItem(&found, frame, kStoryOfFrameText, &multiColumn);
    EXPECT_EQ(found, story);
    EXPECT_EQ(multiColumn, TextUtils::GetMultiColumnItem(frame));
    GetStoryOfPageItem(&found, graphic, kStoryOfFrameText, &multiColumn);
    EXPECT_FALSE(found.IsValid());
    EXPECT_FALSE(multiColumn.IsValid());
    UIDRef pathStory = TextComposer::CreatePathText(graphic, WideString("On a path"));
    ASSERT_TRUE(pathStory.IsValid());
    GetStoryOfPageItem(&found, graphic, kStoryOfPathText, nullptr);
    EXPECT_EQ(found, pathStory);

    EXPECT_EQ(GetOwnerPageUID(graphic), Page(0).GetUID());
    EXPECT_EQ(GetOwnerPageUID(anchored), Page(1).GetUID()) << "the page of the frame that holds it";
    EXPECT_EQ(GetOwnerPageUID(onPasteboard), kInvalidUID);
    EXPECT_EQ(GetOwnerPageUID(UIDRef()), kInvalidUID);
}

TEST_F(DocumentLayoutTest, FramesAndBoundsOfComposedText) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 1).IsValid());
    UIDRef story = TextUtils::CreateStory(fDB, WideString("abcdefghijklmnop"));
    UIDRef first = TextFrame(Page(0), story, 10, 5);
    UIDRef second = TextFrame(Page(1), story, 10, 5);
    const UIDRef firstColumns = TextUtils::GetMultiColumnItem(first);
    const UIDRef secondColumns = TextUtils::GetMultiColumnItem(second);

    struct Case {
        int32 index;
        UIDRef expected;
    };
    const UIDRef untouched(fDB, UID(424242));
    for (const Case& c : {Case{0, firstColumns}, Case{4, firstColumns}, Case{5, secondColumns},
                          Case{9, secondColumns}, Case{10, untouched}, Case{-1, untouched}}) {
        SCOPED_TRACE(c.index);
        UIDRef frame = untouched;
        GetFrameContainingTextIndex(story, c.index, &frame);
        EXPECT_EQ(frame, c.expected);
    }

    PMRect bounds(1, 2, 3, 4);
    ASSERT_EQ(GetTextRangeBounds(story, 5, 8, &bounds), 0);
    const auto boxes = TextComposer::GetRangeBounds(story, 5, 3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].frame, second);
    EXPECT_EQ(bounds, boxes[0].bounds) << "in the second frame's inner coordinates";
    const PMRect before(1, 2, 3, 4);
    for (auto [start, end] : {std::pair{3, 3}, std::pair{4, 3}, std::pair{10, 12}}) {
        SCOPED_TRACE(start);
        bounds = before;
        EXPECT_EQ(GetTextRangeBounds(story, start, end, &bounds), 1);
        EXPECT_EQ(bounds, before);
    }

    // The item's rectangle on its page and in its spread.
    const PMRect inner = LayoutUtils::GetItemBounds(second, CoordinateSpace::kInner);
    PMRect out;
    ASSERT_TRUE(TransformItemRect(kItemRectPage, second, inner, &out));
    EXPECT_EQ(out, LayoutUtils::GetItemBoundsOnPage(second));
    ASSERT_TRUE(TransformItemRect(kItemRectSpread, second, inner, &out));
    EXPECT_EQ(out, LayoutUtils::GetItemBoundsInSpread(second));
    out = before;
    EXPECT_FALSE(TransformItemRect(4, second, inner, &out));
    EXPECT_FALSE(TransformItemRect(1, second, inner, &out));
    EXPECT_EQ(out, before);
}

TEST_F(DocumentLayoutTest, CopyTextRangeTakesWholeCharacters) {
    // "a", U+1F600 (a surrogate pair), "b", then the closing return.
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("a\xF0\x9F\x98\x80" "b"));
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    struct Case {
        int32 start, end;
        std::u16string expected;
    };
    const Case cases[] = {
        {0, 4, u"a\U0001F600b"},
        {1, 2, u"\U0001F600"},  // a pair starting before the end is copied whole
        {2, 3, u"\xDE00"},      // a lone second half stands as it is
        {3, 99, u"b\r"},        // clamped to the text
        {-5, 1, u"a"},
        {2, 2, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        WideString copied(std::u16string(u">"));
        EXPECT_EQ(CopyTextRange(copied, text, c.start, c.end).GetUTF16String(), u">" + c.expected)
            << "appended to what the string held";
    }
    WideString none;
    EXPECT_TRUE(CopyTextRange(none, nullptr, 0, 5).IsEmpty());
}

}  // namespace
