// Where page items and text lie: stories of frames, pages in spreads, owner pages of nested items,
// item rectangles on pages and spreads, the frames and bounds of composed text, and the text of a
// story range copied whole characters at a time; the bounds of a line, the text frame that holds an
// item and whether its lines are out of date, the nearest page of an item on the pasteboard, and
// the application's default font given to a range.
#include "host/document/LayoutFixture.h"

#include "DocumentLayout.h"
#include "DocumentUtilities.h"
#include "FontManager.h"
#include "ILayoutView.h"
#include "IStyleTable.h"
#include "ITextModel.h"
#include "PageItemInfo.h"
#include "PageItemQueries.h"
#include "TextComposer.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"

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
        EXPECT_EQ(FindPagePositionInSpread(fDB, c.page, &spread, &inSpread), c.spread >= 0);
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
    GetStoryOfPageItem(&found, graphic, kStoryOfPathText, &multiColumn);
    EXPECT_EQ(found, pathStory);
    EXPECT_EQ(multiColumn, graphic) << "path text is set along the frame itself";
    GetStoryOfPageItem(&found, frame, kStoryOfPathText, &multiColumn);
    EXPECT_FALSE(found.IsValid());
    GetStoryOfPageItem(&found, TextUtils::GetMultiColumnItem(frame), kStoryOfFrameText, &multiColumn);
    EXPECT_FALSE(found.IsValid()) << "the story of a frame's first child, not of the text area itself";

    EXPECT_EQ(GetOwnerPageUID(graphic), Page(0).GetUID());
    EXPECT_EQ(GetOwnerPageUID(anchored), Page(1).GetUID()) << "the page of the frame that holds it";
    EXPECT_EQ(GetOwnerPageUID(onPasteboard), Spread(0).GetUID()) << "the host's owner of a pasteboard item";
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
    // A range that runs on into the next frame, or into overset text, answers 1 with the bounds
    // of the part that the frame showing its start holds; nothing found leaves the inverted box.
    struct Part {
        int32 start, end;
        PMRect expected;
    };
    const Part parts[] = {
        {3, 7, TextComposer::GetRangeBounds(story, 3, 2)[0].bounds},
        {8, 12, TextComposer::GetRangeBounds(story, 8, 2)[0].bounds},
        {3, 3, kNoTextBounds},
        {4, 3, kNoTextBounds},
        {10, 12, kNoTextBounds},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(std::to_string(p.start) + ".." + std::to_string(p.end));
        bounds = before;
        EXPECT_EQ(GetTextRangeBounds(story, p.start, p.end, &bounds), 1);
        EXPECT_EQ(bounds, p.expected);
    }
    EXPECT_LT(kNoTextBounds.Right(), kNoTextBounds.Left()) << "inverted";
    bounds = before;
    EXPECT_EQ(GetTextRangeBounds(UIDRef(), 0, 1, &bounds), 1);
    EXPECT_EQ(bounds, before) << "no story: untouched";

    // The item's rectangle in each space, written to the rectangle, the output and the edges.
    const PMRect inner = LayoutUtils::GetItemBounds(second, CoordinateSpace::kInner);
    struct Space {
        int32 kind;
        PMRect expected;
    };
    for (const Space& space : {Space{kItemRectInner, inner}, Space{kItemRectPage, LayoutUtils::GetItemBoundsOnPage(second)},
                               Space{kItemRectSpread, LayoutUtils::GetItemBoundsInSpread(second)},
                               Space{kItemRectPasteboard, LayoutUtils::GetItemBounds(second, CoordinateSpace::kPasteboard)}}) {
        SCOPED_TRACE(space.kind);
        PMRect rect = inner, out = before;
        PMReal left = -1, right = -1, top = -1, bottom = -1;
        ASSERT_EQ(TransformItemRect(space.kind, second, &rect, &out, &left, &right, &top, &bottom), 0);
        EXPECT_EQ(rect, space.expected);
        EXPECT_EQ(out, space.expected);
        EXPECT_EQ(PMRect(left, top, right, bottom), space.expected);
    }
    struct Refused {
        const char* name;
        int32 kind;
        UIDRef item;
        int16 status;
    };
    for (const Refused& refused : {Refused{"kind 0 succeeds writing nothing", kItemRectNone, second, 0},
                                   Refused{"kind 5", 5, second, 1}, Refused{"kind -1", -1, second, 1},
                                   Refused{"no item", kItemRectSpread, UIDRef(), 1}}) {
        SCOPED_TRACE(refused.name);
        PMRect rect = before, out = before;
        PMReal left = -1;
        EXPECT_EQ(TransformItemRect(refused.kind, refused.item, &rect, &out, &left), refused.status);
        EXPECT_EQ(rect, before);
        EXPECT_EQ(out, before);
        EXPECT_EQ(left, -1);
    }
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

namespace {

TEST_F(DocumentLayoutTest, LineBoundsRunFromTheBreakBeforeToTheirOwn) {
    // "ab", CR, "cdef", CR, "gh" and the closing return; then a forced line break inside a paragraph
    // of a second story.
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("ab\rcdef\rgh"));
    const UIDRef broken = TextUtils::CreateStory(fDB, WideString("ab\ncd\ref"));
    // The same text set in runs that cross its breaks: "a", "b\rcd", "e", "f\rg", "h".
    const UIDRef runs = TextUtils::CreateStory(fDB, WideString("ab\rcdef\rgh"));
    for (const int32 at : {1, 6}) {
        AttributeBossList size;
        ASSERT_TRUE(TextAttrUtils::AddReal(size, kTextAttrPointSizeBoss, 20));
        ASSERT_EQ(TextAttrUtils::ApplyAttributes(runs, at, 3 + (at == 1 ? 1 : 0), size), kSuccess);
    }
    struct Case {
        const UIDRef* story;
        int32 position, start, length;
    };
    const Case cases[] = {
        {&story, 4, 3, 5},   // "cdef" with its return
        {&story, 3, 3, 5},
        {&story, 7, 3, 5},   // the return itself
        {&story, 0, 0, 3},
        {&story, 8, 8, 2},   // the last line stops before the closing return
        {&story, 10, 8, 2},  // the closing return belongs to the last line
        {&broken, 4, 3, 3},  // after the line feed, up to the return
        {&broken, 1, 0, 3},  // up to and with the line feed
        {&runs, 4, 3, 5},
        {&runs, 5, 3, 5},
        {&runs, 7, 3, 5},
        {&runs, 1, 0, 3},
        {&runs, 8, 8, 2},
        {&runs, 9, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        InterfacePtr<ITextModel> text(*c.story, UseDefaultIID());
        int32 start = -5, length = -5, threadStart = -5, threadSpan = -5;
        ASSERT_EQ(FindLineBoundsAt(text, c.position, &start, &length, &threadStart, &threadSpan), 0);
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(threadStart, 0);
        EXPECT_EQ(threadSpan, text->TotalLength());
    }
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    int32 start = 5, length = 5;
    EXPECT_EQ(FindLineBoundsAt(text, text->TotalLength(), &start, &length, nullptr, nullptr), 1) << "past the text";
    EXPECT_EQ(start, -1);
    EXPECT_EQ(length, 0);

    // A table cell is a thread of its own: its line stops at the cell's closing return.
    const UIDRef table = TextUtils::InsertTable(story, 0, 1, 1);
    ASSERT_TRUE(table.IsValid());
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 0, WideString("xy")), kSuccess);
    int32 cellStart = 0, cellSpan = 0;
    ASSERT_TRUE(text->GetNthThread(1, &cellStart, &cellSpan));
    int32 threadStart = 0;
    ASSERT_EQ(FindLineBoundsAt(text, cellStart + 1, &start, &length, &threadStart, nullptr), 0);
    EXPECT_EQ(start, cellStart);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(threadStart, cellStart);
}

TEST_F(DocumentLayoutTest, TheTextFrameOfAnItemAndWhetherItsLinesAreOutOfDate) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("Hello"));
    const UIDRef frame = TextFrame(Page(0), story, 10, kComposedCapacity);
    const UIDRef multiColumn = TextUtils::GetMultiColumnItem(frame);
    InterfacePtr<IHierarchy> columns(multiColumn, UseDefaultIID());
    ASSERT_TRUE(columns && columns->GetChildCount() > 0);
    const UIDRef column(fDB, columns->GetChildUID(0));
    const UIDRef graphic = LayoutUtils::CreateFrame(Page(0), PMRect(300, 10, 350, 50), FrameContent::kGraphic);
    for (const UIDRef& item : {frame, multiColumn, column}) {
        UIDRef found(fDB, UID(4242));
        GetTextFrameOfItem(item, &found);
        EXPECT_EQ(found, frame);
    }
    UIDRef found(fDB, UID(4242));
    GetTextFrameOfItem(graphic, &found);
    EXPECT_FALSE(found.IsValid());
    EXPECT_FALSE(TextFrameNeedsRecompose(graphic));

    EXPECT_EQ(RecomposeDocumentOfItem(multiColumn, 1), 0);
    EXPECT_FALSE(TextFrameNeedsRecompose(multiColumn));
    ASSERT_EQ(TextUtils::InsertText(story, 0, WideString("Oh, ")), kSuccess);
    EXPECT_TRUE(TextFrameNeedsRecompose(multiColumn));
    EXPECT_TRUE(TextFrameNeedsRecompose(frame));
    EXPECT_EQ(RecomposeDocumentOfItem(graphic, 0), 0) << "any item of the document";
    EXPECT_FALSE(TextFrameNeedsRecompose(frame));
    // Unchanged, the story is set again only when every story is marked.
    const uint64 composed = TextComposer::GetCompositionCount(story);
    EXPECT_EQ(RecomposeDocumentOfItem(graphic, 0), 0);
    EXPECT_EQ(TextComposer::GetCompositionCount(story), composed);
    EXPECT_EQ(RecomposeDocumentOfItem(graphic, 1), 0);
    EXPECT_EQ(TextComposer::GetCompositionCount(story), composed + 1);
    EXPECT_EQ(RecomposeDocumentOfItem(UIDRef(), 1), 0);
}

// The attributes in effect at a position come from the character's own settings, its character
// style, its paragraph's settings and its paragraph style, in that order; an output nothing sets
// is left as it was. The character style's name comes with the rest of its run.
TEST_F(DocumentLayoutTest, TextAttributesInEffectAtAPosition) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("abcdef"));
    StyleAttributes body;
    body.fontFamily = PMString("Helvetica");
    body.pointSize = 10;
    body.alignment = ParagraphAlignment::kCenter;
    const UID bodyStyle = WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Body"), kInvalidUID, body);
    StyleAttributes emph;
    emph.fontStyle = PMString("Bold");
    emph.pointSize = 14;
    const UID emphStyle = WorkspaceUtils::CreateStyle(fDB, StyleKind::kCharacter, PMString("Emph"), kInvalidUID, emph);
    ASSERT_TRUE(bodyStyle.IsValid() && emphStyle.IsValid());
    ASSERT_EQ(TextUtils::ApplyParaStyle(story, 0, 6, bodyStyle), kSuccess);
    ASSERT_EQ(TextUtils::ApplyCharStyle(story, 0, 3, emphStyle), kSuccess);
    AttributeBossList own;
    ASSERT_TRUE(TextAttrUtils::AddReal(own, kTextAttrPointSizeBoss, 30));
    ASSERT_TRUE(TextAttrUtils::AddFontFamily(own, fDB, PMString("Times")));
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 1, 1, own), kSuccess);
    const StyleAttributes bodyInEffect = WorkspaceUtils::GetEffectiveAttributes(fDB, bodyStyle);
    const PMString bodyFace = bodyInEffect.fontStyle;
    ASSERT_TRUE(bodyInEffect.fillColor.IsValid()) << "a paragraph style sets every value";
    const std::string bodySwatch = WorkspaceUtils::GetSwatchName(fDB, bodyInEffect.fillColor).GetUTF8String();
    InterfacePtr<ITextModel> text(story, UseDefaultIID());

    struct Case {
        int32 position;
        std::string family, style;
        double size;
        std::string postScript;
    };
    const Case cases[] = {
        {1, "Times", "Bold", 30, "ps:" + FontManager::GetPostScriptName(PMString("Times"), PMString("Bold"))},
        {2, "Helvetica", "Bold", 14, "ps:"},  // no family object of the document: no face name
        {4, "Helvetica", bodyFace.GetUTF8String(), 10, "ps:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        PMString family("-"), style("-"), swatch("unset"), postScript("ps:");
        PMReal size = -1;
        int32 alignment = -7;
        GetTextAttributesAt(text, c.position, {&family, &style, &swatch, &size, &alignment, &postScript});
        EXPECT_EQ(family.GetUTF8String(), c.family);
        EXPECT_EQ(style.GetUTF8String(), c.style);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(alignment, static_cast<int32>(ParagraphAlignment::kCenter));
        EXPECT_EQ(postScript.GetUTF8String(), c.postScript);
        EXPECT_EQ(swatch.GetUTF8String(), bodySwatch);
    }
    PMString untouched("keep");
    GetTextAttributesAt(text, 99, {&untouched, nullptr, nullptr, nullptr, nullptr, nullptr});
    EXPECT_EQ(untouched.GetUTF8String(), "keep") << "outside the text";

    int32 runLength = -1;
    EXPECT_EQ(GetCharStyleNameAt(text, 2, &runLength).GetUTF8String(), "Emph");
    EXPECT_EQ(runLength, 1);
    runLength = -1;
    EXPECT_EQ(GetCharStyleNameAt(text, 99, &runLength).GetUTF8String(), "");
    EXPECT_EQ(runLength, -1);
}

// The current page is the one the front view shows.
TEST_F(DocumentLayoutTest, TheCurrentPageIsTheOneTheViewShows) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 1).IsValid());
    EXPECT_EQ(GetCurrentPageUID(GetActiveContext()), Page(0).GetUID());
    InterfacePtr<ILayoutControlData> view(LayoutViews::GetFrontView(), UseDefaultIID());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->SetPage(Page(1).GetUID()));
    EXPECT_EQ(GetCurrentPageUID(GetActiveContext()), Page(1).GetUID());
    EXPECT_EQ(GetCurrentPageUID(nullptr), kInvalidUID);
}

TEST_F(DocumentLayoutTest, TheDefaultFontGoesOnARangeInOneStep) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("Bar text"));
    AttributeBossList bold;
    ASSERT_TRUE(TextAttrUtils::AddFontFamily(bold, fDB, PMString("Helvetica")));
    ASSERT_TRUE(TextAttrUtils::AddString(bold, kTextAttrFontStyleBoss, PMString("Bold")));
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 0, 8, bold), kSuccess);
    const std::string before = TextUtils::DescribeStory(story);
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    ASSERT_EQ(ApplyDefaultFontToTextRange(text, 1, 3), kSuccess);
    const auto FontAt = [&](int32 index) {
        AttributeBossList overrides;
        EXPECT_GE(TextAttrUtils::GetRunAt(story, index, nullptr, nullptr, &overrides), 0);
        PMString family, style;
        EXPECT_TRUE(TextAttrUtils::GetFontFamilyName(overrides, fDB, &family));
        EXPECT_TRUE(TextAttrUtils::GetString(overrides, kTextAttrFontStyleBoss, &style));
        return family.GetUTF8String() + " " + style.GetUTF8String();
    };
    EXPECT_EQ(FontAt(0), "Helvetica Bold");
    EXPECT_EQ(FontAt(1), FontManager::GetDefaultFamily().GetUTF8String() + " Regular");
    EXPECT_EQ(FontAt(3), "Times Regular");
    EXPECT_EQ(FontAt(4), "Helvetica Bold");
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TextUtils::DescribeStory(story), before) << "one undo step";
    EXPECT_EQ(ApplyDefaultFontToTextRange(text, 1, 0), 1);
    EXPECT_EQ(ApplyDefaultFontToTextRange(nullptr, 0, 1), 1);
}

}  // namespace

namespace {

// A story's text read by frame and by range: the end-of-story character is never copied, a start
// before the text copies from its beginning up to start + count, and a start at or past the text's
// end copies nothing.
TEST_F(DocumentLayoutTest, StoryTextOfARangeIsClampedToTheText) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("ABCDEFGHIJKLMNOPQRST"));  // 20 characters
    const UIDRef frame = TextFrame(Page(0), story, 10, kUnlimitedCapacity);
    struct Case {
        int32 start, count;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, "ABCDEFGHIJKLMNOPQRST"},
        {0, -1, "ABCDEFGHIJKLMNOPQRST"},
        {5, 3, "FGH"},
        {5, 0, "FGHIJKLMNOPQRST"},
        {-2, 5, "ABC"},
        {-5, 3, ""},
        {18, 2, "ST"},
        {18, 3, "ST"},  // one past the text: to its end, never the closing character
        {19, 1, "T"},
        {20, 1, ""},    // at the text's end
        {25, 3, ""},
        {1, 2147483647, "BCDEFGHIJKLMNOPQRST"},
    };
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.count));
        PMString text("left over");
        GetFrameStoryText(frame, &text, c.start, c.count);
        EXPECT_EQ(text.GetUTF8String(), c.expected);
        PMString ranged("left over");
        EXPECT_EQ(GetStoryTextRange(model, &ranged, c.start, c.count), 0);
        EXPECT_EQ(ranged, text);
    }

    // With bounds asked for, those of the same range.
    PMString text;
    PMRect bounds;
    ASSERT_EQ(GetStoryTextRange(model, &text, 5, 3, &bounds), 0);
    EXPECT_EQ(bounds, TextComposer::GetRangeBounds(story, 5, 3)[0].bounds);
    EXPECT_EQ(GetStoryTextRange(nullptr, &text, 0, 0, &bounds), 1);
    EXPECT_TRUE(text.IsEmpty());

    // An item that shows no story gives the empty string.
    const UIDRef graphic = LayoutUtils::CreateFrame(Page(0), PMRect(300, 10, 350, 50), FrameContent::kGraphic);
    for (const UIDRef& item : {graphic, UIDRef()}) {
        PMString none("left over");
        GetFrameStoryText(item, &none, 0, 0);
        EXPECT_TRUE(none.IsEmpty());
    }

    WideString copied(std::u16string(u"left over"));
    CopyStoryRangeText(model, 2, 4, &copied);
    EXPECT_EQ(copied.GetUTF16String(), u"CD") << "the string is emptied first";
}

// Frames of a thread: the first, next and previous frame (through the columns of a frame of two),
// the frame that holds a text area, and the small tests on page items.
TEST_F(DocumentLayoutTest, FramesOfAThreadAndKindsOfItems) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 2).IsValid());
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("abcdefghijklmnopqrstuvwxyz"));
    const UIDRef first = TextFrame(Page(0), story, 10, 5);
    const UIDRef middle = LayoutUtils::CreateFrame(Page(1), PMRect(10, 10, 210, 200));
    ASSERT_TRUE(TextUtils::CreateTextFrame(middle, story, 2, 5).IsValid());
    const UIDRef last = TextFrame(Page(2), story, 10, 5);
    const UIDRef alone = TextFrame(Page(0), TextUtils::CreateStory(fDB, WideString("alone")), 300, 5);
    const UIDRef graphic = LayoutUtils::CreateFrame(Page(0), PMRect(300, 300, 350, 350), FrameContent::kGraphic);
    const UIDRef empty = LayoutUtils::CreateFrame(Page(0), PMRect(400, 300, 450, 350), FrameContent::kUnassigned);

    struct Case {
        const char* name;
        UIDRef frame, next, previous;
    };
    const Case cases[] = {
        {"first", first, middle, UIDRef()},
        {"of two columns", middle, last, first},
        {"last", last, UIDRef(), middle},
        {"a thread of one", alone, UIDRef(), UIDRef()},
        {"a graphic frame", graphic, UIDRef(), UIDRef()},
        {"none", UIDRef(), UIDRef(), UIDRef()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIDRef next(fDB, UID(4242)), previous(fDB, UID(4242));
        GetNextThreadedFrame(&next, c.frame);
        GetPreviousThreadedFrame(&previous, c.frame);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(previous, c.previous);
    }

    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    EXPECT_EQ(GetFirstFrameOfTextModel(model), first);
    EXPECT_EQ(GetFirstFrameOfStory(story), first);
    const UIDRef pathStory = TextComposer::CreatePathText(graphic, WideString("On a path"));
    ASSERT_TRUE(pathStory.IsValid());
    EXPECT_FALSE(GetFirstFrameOfStory(pathStory).IsValid()) << "text on a path has no column";
    EXPECT_FALSE(GetFirstFrameOfTextModel(nullptr).IsValid());

    // The frame that holds a text area; a frame with text on its path answers itself.
    struct Owner {
        const char* name;
        UIDRef item;
        int32 status;
        UIDRef owner;
    };
    const Owner owners[] = {
        {"a text area", TextUtils::GetMultiColumnItem(middle), 0, middle},
        {"a frame with path text", graphic, 0, graphic},
        {"a text frame itself", middle, kNoOwnerFrame, UIDRef()},
        {"an empty frame", empty, kNoOwnerFrame, UIDRef()},
        {"none", UIDRef(), kNoOwnerFrame, UIDRef()},
    };
    for (const Owner& o : owners) {
        SCOPED_TRACE(o.name);
        UIDRef owner(fDB, UID(4242));
        EXPECT_EQ(GetOwnerFrameOfTextFrame(o.item, &owner), o.status);
        EXPECT_EQ(owner, o.owner);
    }

    const UIDRef anchored = LayoutUtils::CreateFrame(Page(0), PMRect(500, 10, 520, 30), FrameContent::kGraphic);
    const UIDRef group = LayoutUtils::CreateGroup(List({empty, alone}));
    ASSERT_TRUE(group.IsValid());
    struct Kind {
        const char* name;
        UIDRef item;
        bool nonTextGraphic, spline, insideSpline;
    };
    const Kind kinds[] = {
        {"a graphic frame", graphic, true, true, false},
        {"an unassigned frame", empty, false, true, false},
        {"a text frame", first, false, true, false},
        {"a text area", TextUtils::GetMultiColumnItem(first), false, false, true},
        {"a group", group, false, false, false},
        {"none", UIDRef(), false, false, false},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(IsNonTextGraphicFrame(k.item), k.nonTextGraphic);
        EXPECT_EQ(IsSplineItem(k.item), k.spline);
        EXPECT_EQ(IsInsideSplineItem(k.item), k.insideSpline);
    }
    // An item anchored in text lies in its story, not in a frame.
    ASSERT_TRUE(TextUtils::AnchorItem(story, 3, anchored).IsValid());
    EXPECT_FALSE(IsInsideSplineItem(anchored));
    EXPECT_TRUE(IsNonTextGraphicFrame(anchored));
}

}  // namespace
