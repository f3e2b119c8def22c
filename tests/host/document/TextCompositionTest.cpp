// Line composition over real font metrics: measuring, breaking, overset, threading, lazy
// recomposition, range bounds in every space, autoflow, the fonts a document uses, and drawing
// pages through a recording port.
#include "TextFixture.h"

#include "FontFacts.h"

#include "FontManager.h"
#include "GraphicsPort.h"
#include "CommandFile.h"
#include "IAdornmentList.h"
#include "IGeometry.h"
#include "ITextAttributes.h"
#include "ITextFrame.h"
#include "TextComposer.h"
#include "WorkspaceUtils.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

// Forty words of plain text.
const char* const kFortyWords =
    "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen "
    "seventeen eighteen nineteen twenty one two three four five six seven eight nine ten eleven twelve "
    "thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty";

class Composition : public TextFixture {
protected:
    // A story of `text` in `font` at `size`, shown by a new frame of `bounds` (page coordinates).
    UIDRef SetStory(const char* text, const char* font, PMReal size, const PMRect& bounds, UIDRef* frame = nullptr) {
        const UIDRef story = NewStory(text);
        AttributeBossList attrs;
        EXPECT_TRUE(TextAttrUtils::AddFontFamily(attrs, fDB, PMString(font)));
        TextAttrUtils::AddReal(attrs, kTextAttrPointSizeBoss, size);
        EXPECT_EQ(TextAttrUtils::ApplyAttributes(story, 0, TextUtils::GetTotalLength(story), attrs), kSuccess);
        const UIDRef f = NewFrame(bounds);
        EXPECT_TRUE(TextUtils::CreateTextFrame(f, story).IsValid());
        if (frame) *frame = f;
        return story;
    }
    ErrorCode SetSize(const UIDRef& story, PMReal size) {
        return TextAttrUtils::ApplyAttribute(
            story, 0, TextUtils::GetTotalLength(story),
            InterfacePtr<IPMUnknown>(TextAttrUtils::CreateRealAttr(kTextAttrPointSizeBoss, size)).get());
    }
    ErrorCode SetAlign(const UIDRef& story, TextAlignment align) {
        return TextAttrUtils::ApplyAttribute(
            story, 0, TextUtils::GetTotalLength(story),
            InterfacePtr<IPMUnknown>(TextAttrUtils::CreateInt32Attr(kTextAttrAlignmentBoss, align)).get(),
            kParaAttrStrandBoss);
    }
    // Lines as "start+span".
    static std::vector<std::string> Spans(const std::vector<ComposedLine>& lines) {
        std::vector<std::string> out;
        for (const ComposedLine& l : lines) out.push_back(std::to_string(l.start) + "+" + std::to_string(l.span));
        return out;
    }
};

TEST_F(Composition, HelloAtNinePointsIsTheSumOfTheHelveticaStandInsAdvances) {
    EXPECT_TRUE(FontManager::IsAvailable(PMString("Helvetica")));
    EXPECT_EQ(FontManager::GetFaceName(PMString("Helvetica")), "Nimbus Sans Regular");
    PMReal sum = 0;
    for (char c : std::string("Hello")) sum += FontManager::GetAdvance(PMString("Helvetica"), PMString("Regular"), c, 9);
    const PMReal width = FontManager::MeasureText(PMString("Helvetica"), PMString("Regular"), 9, WideString("Hello"));
    EXPECT_DOUBLE_EQ(width, sum);
    // H 722, e 556, l 222, l 222, o 556 units of a 1000-unit em.
    EXPECT_NEAR(width, 2278 * 9 / 1000.0, 1e-9);
    EXPECT_DOUBLE_EQ(FontManager::MeasureText(PMString("Helvetica"), PMString("Regular"), 9, WideString("Hello")),
                     width);
    EXPECT_EQ(FontManager::GetFaceName(PMString("Helvetica"), PMString("Bold")), "Nimbus Sans Bold");
    EXPECT_EQ(FontManager::GetFaceName(PMString("Times"), PMString("Oblique")), "Nimbus Roman Italic");
    EXPECT_EQ(FontManager::GetFaceName(FontManager::GetDefaultFamily()), "Nimbus Roman Regular");
    // The same width through a story's own formatting, with a bold run measured in its own face;
    // a story sets text with the face's pair kerning ("el" is kerned in both faces).
    const UIDRef story = SetStory("Hello Hello", "Helvetica", 9, PMRect(36, 36, 300, 200));
    const FontFacts regular(FontManager::GetFontFile(PMString("Helvetica")));
    const FontFacts boldFace(FontManager::GetFontFile(PMString("Helvetica"), PMString("Bold")));
    ASSERT_NE(regular.Pairs("Hello", 9), 0);
    EXPECT_NEAR(TextComposer::MeasureRange(story, 0, 5), width + regular.Pairs("Hello", 9), 1e-9);
    AttributeBossList bold;
    TextAttrUtils::AddString(bold, kTextAttrFontStyleBoss, PMString("Bold"));
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 6, 5, bold), kSuccess);
    EXPECT_NEAR(TextComposer::MeasureRange(story, 6, 5),
                FontManager::MeasureText(PMString("Helvetica"), PMString("Bold"), 9, WideString("Hello")) +
                    boldFace.Pairs("Hello", 9),
                1e-9);
    EXPECT_DOUBLE_EQ(TextComposer::MeasureRange(story, 0, 100), 0);  // past the text
}

TEST_F(Composition, AMissingFamilyIsReportedAndNeverReplaced) {
    const PMString missing("No Such Family");
    EXPECT_FALSE(FontManager::IsAvailable(missing));
    EXPECT_EQ(FontManager::GetFaceName(missing), "");
    EXPECT_EQ(FontManager::GetFontFile(missing), "");
    // Half an em a character, whatever the character.
    EXPECT_DOUBLE_EQ(FontManager::MeasureText(missing, PMString("Regular"), 10, WideString("iW")), 10);
    // A style the family does not have is missing too.
    EXPECT_FALSE(FontManager::IsAvailable(PMString("Helvetica"), PMString("Black Condensed")));

    const UIDRef story = SetStory("abc def", "No Such Family", 10, PMRect(36, 36, 300, 200));
    AttributeBossList bold;
    TextAttrUtils::AddString(bold, kTextAttrFontStyleBoss, PMString("Bold"));
    TextAttrUtils::AddFontFamily(bold, fDB, PMString("Helvetica"));
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 4, 3, bold), kSuccess);
    const std::vector<UsedFont> used = FontManager::GetUsedFonts(fDB);
    const std::vector<UsedFont> expected = {{PMString("Helvetica"), PMString("Bold"), false},
                                            {PMString("No Such Family"), PMString("Regular"), true}};
    EXPECT_EQ(used, expected);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1);
}

// The document's used-font list: the text's fonts with the document's family objects, then the
// faces the styles name that no text uses (a character style naming no family sets none), the
// missing ones flagged as the machine stands. Making a font object is one undo step; one the
// document has is given back without a command.
TEST_F(Composition, TheUsedFontListEnumeratesTheTextsAndTheStylesFonts) {
    const UIDRef story = SetStory("abc def", "No Such Family", 10, PMRect(36, 36, 300, 200));
    AttributeBossList bold;
    TextAttrUtils::AddString(bold, kTextAttrFontStyleBoss, PMString("Bold"));
    TextAttrUtils::AddFontFamily(bold, fDB, PMString("Helvetica"));
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 4, 3, bold), kSuccess);
    StyleAttributes head;
    head.fontFamily = PMString("Courier");
    head.fontStyle = PMString("Bold");
    ASSERT_TRUE(WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Head"), kInvalidUID, head).IsValid());
    StyleAttributes gone;
    gone.fontFamily = PMString("Gone Family");
    gone.fontStyle = PMString("Italic");
    ASSERT_TRUE(WorkspaceUtils::CreateStyle(fDB, StyleKind::kCharacter, PMString("Gone"), kInvalidUID, gone).IsValid());
    StyleAttributes styleOnly;
    styleOnly.fontStyle = PMString("Bold");
    ASSERT_TRUE(WorkspaceUtils::CreateStyle(fDB, StyleKind::kCharacter, PMString("Strong"), kInvalidUID, styleOnly).IsValid());

    const UID helvetica = TextAttrUtils::FindFontFamily(fDB, PMString("Helvetica"));
    const UID noSuch = TextAttrUtils::FindFontFamily(fDB, PMString("No Such Family"));
    ASSERT_TRUE(helvetica.IsValid());
    UsedFontList::Refresh(fDB);
    EXPECT_EQ(UsedFontList::GetTextFonts(fDB),
              (std::vector<DocumentFontInfo>{{helvetica, PMString("Helvetica"), PMString("Bold"), false},
                                             {noSuch, PMString("No Such Family"), PMString("Regular"), true}}));
    EXPECT_EQ(UsedFontList::GetStyleFonts(fDB),
              (std::vector<DocumentFontInfo>{{kInvalidUID, PMString("Courier"), PMString("Bold"), false},
                                             {kInvalidUID, PMString("Gone Family"), PMString("Italic"), true},
                                             {kInvalidUID, PMString("Times"), PMString("Regular"), false}}));
    FontManager::SetFamilyHidden(PMString("Helvetica"), true);
    EXPECT_TRUE(UsedFontList::GetTextFonts(fDB).front().missing);
    FontManager::SetFamilyHidden(PMString("Helvetica"), false);

    const size_t steps = UndoManager::UndoNames(fDB).size();
    UID courier;
    ASSERT_EQ(FontManager::MakeDocumentFont(fDB, PMString("Courier"), &courier), kSuccess);
    EXPECT_TRUE(courier.IsValid());
    EXPECT_EQ(TextAttrUtils::FindFontFamily(fDB, PMString("Courier")), courier);
    EXPECT_EQ(UsedFontList::GetStyleFonts(fDB).front().fontId, courier);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    UID again;
    ASSERT_EQ(FontManager::MakeDocumentFont(fDB, PMString("Courier"), &again), kSuccess);
    EXPECT_EQ(again, courier);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1) << "an object the document has takes no command";
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_FALSE(TextAttrUtils::FindFontFamily(fDB, PMString("Courier")).IsValid());
    EXPECT_NE(FontManager::MakeDocumentFont(fDB, PMString(), &again), kSuccess);
    EXPECT_NE(FontManager::MakeDocumentFont(nullptr, PMString("Courier"), &again), kSuccess);
}

TEST_F(Composition, FortyWordsOversetASmallFrameUntilItGrowsOrASecondFrameTakesTheRest) {
    UIDRef frame;
    const UIDRef story = SetStory(kFortyWords, "Helvetica", 12, PMRect(36, 36, 136, 86), &frame);
    // 50 pt hold three lines of 14.4 pt.
    const std::vector<ComposedLine> lines = TextComposer::GetLines(frame);
    EXPECT_EQ(Spans(lines), (std::vector<std::string>{"0+19", "19+15", "34+15"}));
    EXPECT_EQ(TextComposer::GetOversetIndex(story), 49);
    InterfacePtr<ITextFrameList> list(story, UseDefaultIID());
    EXPECT_TRUE(list->IsOverset());
    EXPECT_EQ(list->GetFrameIndexAt(48), 0);
    EXPECT_EQ(list->GetFrameIndexAt(49), -1);
    // The same text, fonts and geometry give the same lines.
    EXPECT_EQ(Spans(TextComposer::GetLines(frame)), Spans(lines));

    // A second frame threaded after the first takes the overset text.
    const UIDRef second = NewFrame(PMRect(36, 200, 336, 500));
    ASSERT_TRUE(TextUtils::CreateTextFrame(second, story).IsValid());
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1);
    EXPECT_EQ(TextComposer::GetLines(second).front().start, 49);
    EXPECT_EQ(list->GetFrameIndexAt(49), 1);
    int32 lineInFrame = -1;
    EXPECT_EQ(TextComposer::GetFrameAt(story, 49, &lineInFrame), second);
    EXPECT_EQ(lineInFrame, 0);
    EXPECT_EQ(TextComposer::GetFrameAt(story, 40, &lineInFrame), frame);
    EXPECT_EQ(lineInFrame, 2);
    ComposedLine line;
    ASSERT_TRUE(TextComposer::GetLineAt(story, 20, &line));
    EXPECT_EQ(line.start, 19);
    EXPECT_EQ(line.span, 15);
    EXPECT_DOUBLE_EQ(line.bounds.Top(), 14.4);
    ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(second)), kSuccess);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), 49);

    // Enlarging the frame clears the overset; 18 pt then needs more lines than 12 pt.
    ASSERT_EQ(LayoutUtils::ResizeItem(frame, PMRect(36, 36, 136, 636)), kSuccess);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1);
    const size_t at12 = TextComposer::GetLines(frame).size();
    ASSERT_EQ(SetSize(story, 18), kSuccess);
    const std::vector<ComposedLine> at18 = TextComposer::GetLines(frame);
    EXPECT_GT(at18.size(), at12);
    EXPECT_DOUBLE_EQ(at18[1].bounds.Top() - at18[0].bounds.Top(), 21.6);
    EXPECT_DOUBLE_EQ(at18[0].baseline - at18[0].bounds.Top(), 18);
}

TEST_F(Composition, LinesBreakAtSpacesReturnsAndForcedBreaksAndInsideOverlongWords) {
    // 60 pt of Courier at 10 pt hold exactly ten characters (600 units each).
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"ten characters fit exactly", "abcdefghij", {"0+11"}},
        {"one more breaks inside the word", "abcdefghijk", {"0+10", "10+2"}},
        {"a space that overhangs stays on its line", "abcdefghij klm", {"0+11", "11+4"}},
        {"after the last space", "abc defghijk", {"0+4", "4+9"}},
        {"a return ends the paragraph", "ab\rcd", {"0+3", "3+3"}},
        {"a forced break ends the line", "ab\ncd", {"0+3", "3+3"}},
        {"an empty paragraph is a line", "ab\r\rcd", {"0+3", "3+1", "4+3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIDRef frame;
        SetStory(c.text, "Courier", 10, PMRect(36, 36, 96, 400), &frame);
        EXPECT_EQ(Spans(TextComposer::GetLines(frame)), c.lines);
    }
}

TEST_F(Composition, AlignmentPlacesTheLineInsideTheColumnLessTheIndent) {
    // Courier at 10 pt sets 6 pt a character: in a 60 pt column "ab cd efghij" breaks after
    // "cd ", leaving 30 pt of room beside the 30 pt of "ab cd".
    struct Case {
        TextAlignment align;
        PMReal firstLeft;   // x of the first character of the first line
        PMReal secondLeft;  // x of "c" on the first line
    };
    const Case cases[] = {
        {kTextAlignLeft, 0, 18},
        {kTextAlignCenter, 15, 33},
        {kTextAlignRight, 30, 48},
        {kTextAlignJustify, 0, 48},  // the first line is not the paragraph's last: its one space takes the 30 pt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        UIDRef frame;
        const UIDRef story = SetStory("ab cd efghij", "Courier", 10, PMRect(0, 0, 60, 200), &frame);
        ASSERT_EQ(SetAlign(story, c.align), kSuccess);
        const std::vector<TextRangeBounds> a = TextComposer::GetRangeBounds(story, 0, 1);
        const std::vector<TextRangeBounds> b = TextComposer::GetRangeBounds(story, 3, 1);
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_NEAR(a[0].bounds.Left(), c.firstLeft, 1e-9);
        EXPECT_NEAR(b[0].bounds.Left(), c.secondLeft, 1e-9);
    }
    // A left indent of 12 pt moves the line and narrows it to 48 pt: still "ab cd " first.
    UIDRef frame;
    const UIDRef story = SetStory("ab cd efghij", "Courier", 10, PMRect(0, 0, 60, 200), &frame);
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(
                  story, 0, 1, InterfacePtr<IPMUnknown>(TextAttrUtils::CreateRealAttr(kTextAttrLeftIndentBoss, 12)).get(),
                  kParaAttrStrandBoss),
              kSuccess);
    EXPECT_NEAR(TextComposer::GetRangeBounds(story, 0, 1)[0].bounds.Left(), 12, 1e-9);
    EXPECT_EQ(Spans(TextComposer::GetLines(frame)), (std::vector<std::string>{"0+6", "6+7"}));
}

TEST_F(Composition, RecomposingThroughAnIndexStopsAtTheFrameHoldingIt) {
    UIDRef first;
    const UIDRef story = SetStory(kFortyWords, "Helvetica", 12, PMRect(36, 36, 136, 86), &first);
    const UIDRef second = NewFrame(PMRect(36, 200, 136, 250));
    ASSERT_TRUE(TextUtils::CreateTextFrame(second, story).IsValid());
    EXPECT_TRUE(TextComposer::NeedsRecompose(first));
    EXPECT_TRUE(TextComposer::NeedsRecompose(second));

    ASSERT_EQ(TextComposer::RecomposeThrough(story, 5), kSuccess);
    EXPECT_FALSE(TextComposer::NeedsRecompose(first));
    EXPECT_TRUE(TextComposer::NeedsRecompose(second));
    ASSERT_EQ(TextComposer::RecomposeThrough(story, 60), kSuccess);
    EXPECT_FALSE(TextComposer::NeedsRecompose(second));

    // A change makes every frame out of date; the whole document composes at once.
    ASSERT_EQ(TextUtils::InsertText(story, 0, WideString("x")), kSuccess);
    EXPECT_TRUE(TextComposer::NeedsRecompose(first));
    EXPECT_EQ(TextComposer::RecomposeDocument(fDB), 1);
    EXPECT_FALSE(TextComposer::NeedsRecompose(first));
    EXPECT_FALSE(TextComposer::NeedsRecompose(second));
    EXPECT_EQ(TextComposer::RecomposeThrough(story, TextUtils::GetTotalLength(story)), kFailure);
}

TEST_F(Composition, RangeBoundsAgreeInInnerPageAndSpreadSpaceAfterAMove) {
    UIDRef frame;
    const UIDRef story = SetStory(kFortyWords, "Helvetica", 12, PMRect(36, 36, 236, 136), &frame);
    const std::vector<TextRangeBounds> before = TextComposer::GetRangeBounds(story, 0, 5, CoordinateSpace::kInner);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].frame, frame);
    // "one t" in Nimbus Sans at 12 pt on the first line, kerned; the box is the glyphs' ink
    // rectangles, from the face's ascent above the baseline (12 pt below the line's top) to its
    // descent below.
    const FontFacts facts(FontManager::GetFontFile(PMString("Helvetica")));
    EXPECT_NEAR(before[0].bounds.Width(), facts.Advances("one t", 12) + facts.Pairs("one t", 12), 1e-9);
    EXPECT_NEAR(before[0].bounds.Top(), 12 - facts.Ascent(12), 1e-9);
    EXPECT_NEAR(before[0].bounds.Height(), facts.Ascent(12) + facts.Descent(12), 1e-9);

    ASSERT_EQ(LayoutUtils::MoveItems(UIDList(frame), PMPoint(10, 20)), kSuccess);
    for (CoordinateSpace space : {CoordinateSpace::kInner, CoordinateSpace::kPage, CoordinateSpace::kSpread}) {
        const std::vector<TextRangeBounds> now = TextComposer::GetRangeBounds(story, 0, 5, space);
        ASSERT_EQ(now.size(), 1u);
        const PMRect expected = space == CoordinateSpace::kInner
                                    ? before[0].bounds
                                    : LayoutUtils::TransformItemRect(frame, before[0].bounds, CoordinateSpace::kInner, space);
        EXPECT_TRUE(now[0].bounds.ApproxEqual(expected)) << static_cast<int>(space);
    }
    const PMRect page = TextComposer::GetRangeBounds(story, 0, 5, CoordinateSpace::kPage)[0].bounds;
    const PMRect frameOnPage = LayoutUtils::GetItemBounds(frame, CoordinateSpace::kPage);
    EXPECT_NEAR(page.Left(), frameOnPage.Left(), 1e-9);
    EXPECT_NEAR(page.Top(), frameOnPage.Top() + 12 - facts.Ascent(12), 1e-9);
    EXPECT_NEAR(frameOnPage.Left(), 46, 1e-9);
    EXPECT_NEAR(frameOnPage.Top(), 56, 1e-9);
    // Overset characters have no bounds; a range past the main text none either.
    EXPECT_TRUE(TextComposer::GetRangeBounds(story, 0, TextUtils::GetTotalLength(story) + 1).empty());
}

TEST_F(Composition, AutoflowAddsThreadedFramesOnNewPagesAsOneUndoStep) {
    std::string text;
    for (int i = 0; i < 6; ++i) text += std::string(kFortyWords) + " ";
    const UIDRef story = SetStory(text.c_str(), "Helvetica", 12, PMRect(36, 36, 136, 86));
    const int32 pages = LayoutUtils::GetPageCount(fDB);
    const std::string described = Describe(story);
    ASSERT_GT(TextComposer::GetOversetIndex(story), 0);

    int32 added = 0;
    ASSERT_EQ(TextComposer::Autoflow(story, &added), kSuccess);
    EXPECT_GT(added, 1);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), pages + added);
    InterfacePtr<ITextFrameList> list(story, UseDefaultIID());
    EXPECT_EQ(list->GetFrameCount(), 1 + added);
    // Each new frame sits where the first sits on its page.
    const UIDRef last = TextUtils::GetFrameShowing(story, TextUtils::GetTotalLength(story) - 2);
    EXPECT_TRUE(LayoutUtils::GetItemBounds(last, CoordinateSpace::kPage).ApproxEqual(PMRect(36, 36, 136, 86)));

    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), pages);
    EXPECT_EQ(list->GetFrameCount(), 1);
    EXPECT_EQ(Describe(story), described);
    EXPECT_GT(TextComposer::GetOversetIndex(story), 0);
}

TEST_F(Composition, AutoflowRefusesAFrameThatHoldsNoLineAndChangesNothing) {
    // A 10 pt deep frame cannot hold one 14.4 pt line: every new frame would stay empty.
    const UIDRef story = SetStory("some words", "Helvetica", 12, PMRect(36, 36, 136, 46));
    const int32 pages = LayoutUtils::GetPageCount(fDB);
    const bool couldUndo = UndoManager::CanUndo(fDB);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), 0);
    EXPECT_EQ(TextComposer::Autoflow(story), kFailure);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), pages);
    EXPECT_EQ(UndoManager::CanUndo(fDB), couldUndo);
    // A story without frames has nothing to flow from.
    EXPECT_EQ(TextComposer::Autoflow(NewStory("x")), kFailure);
}

TEST_F(Composition, CapacityColumnsKeepTheirCharacterCountInsteadOfTheGeometry) {
    // A 1 pt deep frame holds no composed line, but a capacity says how many characters it shows.
    const UIDRef story = NewStory("0123456789");
    ASSERT_TRUE(TextUtils::CreateTextFrame(NewFrame(PMRect(36, 36, 300, 37)), story, 1, 4).IsValid());
    EXPECT_EQ(TextComposer::GetOversetIndex(story), 4);
    const UIDRef frame = NewFrame(PMRect(36, 36, 300, 37));
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
    EXPECT_EQ(TextComposer::GetOversetIndex(story), 4);
    ASSERT_EQ(TextUtils::SetColumnCapacity(frame, kUnlimitedCapacity), kSuccess);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1);
    ASSERT_EQ(TextUtils::SetColumnCapacity(frame, kComposedCapacity), kSuccess);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), 4);
}

TEST_F(Composition, ARecordingPortListsWhatATestAdornmentDraws) {
    const UIDRef frame = NewFrame(PMRect(36, 36, 136, 86));
    ASSERT_EQ(LayoutUtils::AddAdornment(UIDList(frame), kTestAdornmentBoss), kSuccess);
    RecordingPort port;
    ASSERT_EQ(PageDrawing::DrawPage(LayoutUtils::GetNthPage(fDB, 0), &port), kSuccess);
    const std::vector<std::string> calls = port.Describe();
    const std::vector<std::string> adornment = {"save", "color 1 0 0", "rect 0 0 40 20 fill", "font \"Helvetica\" 18",
                                                "text 2 18 \"Tag\"", "restore"};
    auto at = std::search(calls.begin(), calls.end(), adornment.begin(), adornment.end());
    ASSERT_NE(at, calls.end()) << ::testing::PrintToString(calls);
    // The host draws it inside the item's own save and restore, in the item's inner space.
    EXPECT_EQ(*(at - 1), "save");
    EXPECT_EQ(*(at + static_cast<long>(adornment.size())), "restore");
    EXPECT_EQ(DocumentManager::GetFrontDocument(), fDoc);  // drawing changed nothing: strict session
}

TEST_F(Composition, APageOfTextDrawsItsLinesAndRendersToPNG) {
    UIDRef frame;
    const UIDRef story = SetStory("Hello\rworld", "Helvetica", 18, PMRect(36, 36, 236, 136), &frame);
    RecordingPort port;
    ASSERT_EQ(PageDrawing::DrawPage(LayoutUtils::GetNthPage(fDB, 0), &port), kSuccess);
    const std::vector<std::string> calls = port.Describe();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "font \"Helvetica\" 18"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "text 0 18 \"Hello\""), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "text 0 39.6 \"world\""), calls.end());
    EXPECT_EQ(PageDrawing::DrawPage(story, &port), kFailure);

    const std::string png = (fRoot / "page.png").string();
    std::ostringstream out;
    ASSERT_EQ(CommandFile::RunText("render 1 " + png, out), kSuccess) << out.str();
    std::ifstream in(png, std::ios::binary);
    std::string head(8, '\0');
    in.read(&head[0], 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
    std::ostringstream bad;
    EXPECT_NE(CommandFile::RunText("render 99 " + png, bad), kSuccess);
    EXPECT_NE(bad.str().find("the document has no page 99"), std::string::npos);
}

TEST_F(Composition, ARenderedPictureIsAtMost4096PixelsASide) {
    RecordingPort port;
    port.Rectangle(PMRect(0, 0, 5, 5), true);
    std::string problem;
    const std::string png = (fRoot / "edge.png").string();
    EXPECT_EQ(port.RenderPNG(PMRect(0, 0, kMaxRenderPixels, 1), 1, png, &problem), kSuccess) << problem;
    EXPECT_EQ(port.RenderPNG(PMRect(0, 0, kMaxRenderPixels + 1, 1), 1, png, &problem), kFailure);
    EXPECT_NE(problem.find("more than 4096 a side"), std::string::npos) << problem;
    EXPECT_EQ(port.RenderPNG(PMRect(0, 0, 0, 1), 1, png, &problem), kFailure);
    EXPECT_EQ(port.RenderPNG(PMRect(0, 0, 5, 5), 1, (fRoot / "no/such/folder/x.png").string(), &problem), kFailure);
    EXPECT_NE(problem.find("cannot write"), std::string::npos) << problem;
    // A pipe is not written into (nobody reads it: the host would wait), nor a device.
    const std::string pipe = (fRoot / "pipe.png").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(port.RenderPNG(PMRect(0, 0, 5, 5), 1, pipe, &problem), kFailure);
    EXPECT_NE(problem.find("pipe.png: it is a pipe"), std::string::npos) << problem;
    EXPECT_EQ(port.RenderPNG(PMRect(0, 0, 5, 5), 1, "/dev/null", &problem), kFailure);
    EXPECT_NE(problem.find("/dev/null: it is a device"), std::string::npos) << problem;
}

}  // namespace

namespace {

class PathText : public Composition {};

TEST_F(PathText, TextRunsAlongTheFramesOutlineAndOversetsPastItsEnd) {
    // A 30 by 12 pt frame: 84 pt of path. Courier 10 sets 6 pt a character.
    const UIDRef frame = NewFrame(PMRect(100, 100, 130, 112));
    const UIDRef story = TextComposer::CreatePathText(frame, WideString("abcdefg"));
    ASSERT_TRUE(story.IsValid());
    EXPECT_EQ(TextComposer::GetPathStory(frame), story);
    EXPECT_DOUBLE_EQ(TextComposer::GetPathLength(frame), 84);
    AttributeBossList courier;
    TextAttrUtils::AddFontFamily(courier, fDB, PMString("Courier"));
    TextAttrUtils::AddReal(courier, kTextAttrPointSizeBoss, 10);
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 0, TextUtils::GetTotalLength(story), courier), kSuccess);

    int32 overset = 0;
    std::vector<PathGlyph> glyphs = TextComposer::ComposePathText(frame, &overset);
    // Five characters fill the 30 pt top side; the sixth turns down the right side.
    ASSERT_EQ(glyphs.size(), 7u);
    EXPECT_EQ(overset, -1);
    EXPECT_TRUE(glyphs[4].origin.ApproxEqual(PMPoint(24, 0)));
    EXPECT_DOUBLE_EQ(glyphs[4].angle, 0);
    EXPECT_TRUE(glyphs[5].origin.ApproxEqual(PMPoint(30, 0)));
    EXPECT_DOUBLE_EQ(glyphs[5].angle, 90);
    EXPECT_TRUE(glyphs[6].origin.ApproxEqual(PMPoint(30, 6)));

    // 14 characters are exactly 84 pt: all fit; one more is overset.
    ASSERT_EQ(TextUtils::ReplaceText(story, 0, 7, WideString("abcdefghijklmn")), kSuccess);
    EXPECT_EQ(TextComposer::ComposePathText(frame, &overset).size(), 14u);
    EXPECT_EQ(overset, -1);
    ASSERT_EQ(TextUtils::InsertText(story, 14, WideString("o")), kSuccess);
    EXPECT_EQ(TextComposer::ComposePathText(frame, &overset).size(), 14u);
    EXPECT_EQ(overset, 14);

    RecordingPort port;
    ASSERT_EQ(PageDrawing::DrawPage(LayoutUtils::GetNthPage(fDB, 0), &port), kSuccess);
    const std::vector<std::string> calls = port.Describe();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "text 0 0 \"n\""), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "text 0 0 \"o\""), calls.end());
    // A second path story is refused, and so is filling a text frame with the path story.
    EXPECT_FALSE(TextComposer::CreatePathText(frame, WideString("again")).IsValid());
    EXPECT_FALSE(TextUtils::CreateTextFrame(NewFrame(), story).IsValid());
}

TEST_F(PathText, APathStorySurvivesSaveAndReopenAndUndo) {
    const UIDRef frame = NewFrame(PMRect(100, 100, 200, 150));
    const int32 stories = TextUtils::GetStoryCount(fDB);
    ASSERT_TRUE(TextComposer::CreatePathText(frame, WideString("round we go")).IsValid());
    EXPECT_EQ(TextUtils::GetStoryCount(fDB), stories + 1);
    const size_t glyphs = TextComposer::ComposePathText(frame).size();

    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_FALSE(TextComposer::GetPathStory(frame).IsValid());
    EXPECT_EQ(TextUtils::GetStoryCount(fDB), stories);
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(TextComposer::GetPathStory(frame)), "round we go");

    const UID frameUID = frame.GetUID();
    Reopen();
    const UIDRef reopened(fDB, frameUID);
    const UIDRef story = TextComposer::GetPathStory(reopened);
    ASSERT_TRUE(story.IsValid());
    EXPECT_EQ(TextUtils::GetMainText(story), "round we go");
    EXPECT_EQ(TextComposer::ComposePathText(reopened).size(), glyphs);

    // Deleting the frame deletes its path story; undo brings both back.
    ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(reopened)), kSuccess);
    EXPECT_EQ(TextUtils::GetStoryCount(fDB), stories);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(TextComposer::GetPathStory(reopened)), "round we go");
    // Removing it is one step of its own.
    ASSERT_EQ(TextComposer::RemovePathText(reopened), kSuccess);
    EXPECT_EQ(TextUtils::GetStoryCount(fDB), stories);
    EXPECT_EQ(TextComposer::RemovePathText(reopened), kFailure);
    // A path story deleted on its own leaves the frame naming nothing, and the file still opens.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ASSERT_EQ(TextUtils::DeleteStory(TextComposer::GetPathStory(reopened)), kSuccess);
    EXPECT_FALSE(TextComposer::GetPathStory(reopened).IsValid());
    Reopen();
    EXPECT_FALSE(TextComposer::GetPathStory(UIDRef(fDB, frameUID)).IsValid());
}

TEST_F(PathText, ACopiedFrameGetsACopyOfItsPathStory) {
    const UIDRef frame = NewFrame(PMRect(100, 100, 200, 150));
    const UIDRef story = TextComposer::CreatePathText(frame, WideString("copied"));
    const UIDList copies = LayoutUtils::Duplicate(UIDList(frame), PMPoint(10, 10));
    ASSERT_EQ(copies.Length(), 1);
    const UIDRef copy = TextComposer::GetPathStory(copies.GetRef(0));
    ASSERT_TRUE(copy.IsValid());
    EXPECT_NE(copy, story);
    EXPECT_EQ(TextUtils::GetMainText(copy), "copied");
    ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(frame)), kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(TextComposer::GetPathStory(copies.GetRef(0))), "copied");
}

TEST_F(Composition, AFramesTextRangesAreItsMainSpanThenItsTablesCells) {
    const UIDRef story = NewStory("ab\rcd");
    const UIDRef first = NewFrame(), second = NewFrame(PMRect(36, 450, 300, 700));
    ASSERT_TRUE(TextUtils::CreateTextFrame(first, story, 1, 3).IsValid());
    ASSERT_TRUE(TextUtils::CreateTextFrame(second, story).IsValid());
    const UIDRef table = TextUtils::InsertTable(story, 4, 1, 2);
    ASSERT_TRUE(table.IsValid());
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 1, WideString("xyz")), kSuccess);
    using Ranges = std::vector<std::pair<int32, int32>>;
    // Main text "ab\rc<table>d\r" (7), then the cells' threads "\r" and "xyz\r".
    EXPECT_EQ(TextComposer::GetFrameTextRanges(first), (Ranges{{0, 3}}));
    EXPECT_EQ(TextComposer::GetFrameTextRanges(second), (Ranges{{3, 4}, {7, 1}, {8, 4}}));
    EXPECT_TRUE(TextComposer::GetFrameTextRanges(NewFrame()).empty());
    // Along a path: the whole main text, then its tables' cells.
    const UIDRef round = NewFrame(PMRect(36, 36, 100, 100));
    const UIDRef path = TextComposer::CreatePathText(round, WideString("pq"));
    ASSERT_TRUE(TextUtils::InsertTable(path, 1, 1, 1).IsValid());
    EXPECT_EQ(TextComposer::GetFrameTextRanges(round, TextComposer::FrameText::kPath), (Ranges{{0, 4}, {4, 1}}));
    EXPECT_TRUE(TextComposer::GetFrameTextRanges(round).empty());
}

}  // namespace
