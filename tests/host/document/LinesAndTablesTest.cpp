// How lines stack in columns and how tables take their height: leading, paragraph spacing and
// indents, a frame's inset, column and frame breaks, row heights and what is overset of a table.
// Courier (Nimbus Mono PS) sets 6 pt a character at 10 pt, so every position is plain arithmetic.
#include "TextFixture.h"

#include "CommandFile.h"
#include "DocumentFileForms.h"
#include "GraphicsPort.h"
#include "IPMStream.h"
#include "IWorkspacePrefs.h"
#include "IGeometry.h"
#include "ITextAttributes.h"
#include "ITextFrame.h"
#include "TextComposer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace {

constexpr PMReal kNaN = std::numeric_limits<PMReal>::quiet_NaN();

PMReal Above(PMReal v) { return std::nextafter(v, std::numeric_limits<PMReal>::infinity()); }
PMReal Below(PMReal v) { return std::nextafter(v, -std::numeric_limits<PMReal>::infinity()); }

class LinesAndTables : public TextFixture {
protected:
    // A story of `text` in Courier 10 shown by a new frame of `bounds` (page coordinates).
    UIDRef Courier(const char* text, const PMRect& bounds, UIDRef* frame = nullptr, int32 columns = 1) {
        const UIDRef story = NewStory(text);
        AttributeBossList attrs;
        EXPECT_TRUE(TextAttrUtils::AddFontFamily(attrs, story.GetDataBase(), PMString("Courier")));
        TextAttrUtils::AddReal(attrs, kTextAttrPointSizeBoss, 10);
        EXPECT_EQ(TextAttrUtils::ApplyAttributes(story, 0, TextUtils::GetTotalLength(story), attrs), kSuccess);
        const UIDRef f = NewFrame(bounds);
        EXPECT_TRUE(TextUtils::CreateTextFrame(f, story, columns).IsValid());
        if (frame) *frame = f;
        return story;
    }
    static ErrorCode SetReal(const UIDRef& story, int32 start, int32 length, ClassID cls, PMReal value,
                             ClassID strand = kCharAttrStrandBoss) {
        return TextAttrUtils::ApplyAttribute(
            story, start, length, InterfacePtr<IPMUnknown>(TextAttrUtils::CreateRealAttr(cls, value)).get(), strand);
    }
    static ErrorCode SetPara(const UIDRef& story, ClassID cls, PMReal value) {
        return SetReal(story, 0, TextUtils::GetTotalLength(story), cls, value, kParaAttrStrandBoss);
    }
    static std::vector<PMReal> Tops(const std::vector<ComposedLine>& lines) {
        std::vector<PMReal> out;
        for (const ComposedLine& l : lines) out.push_back(l.bounds.Top());
        return out;
    }
    static std::vector<PMReal> Baselines(const std::vector<ComposedLine>& lines) {
        std::vector<PMReal> out;
        for (const ComposedLine& l : lines) out.push_back(l.baseline);
        return out;
    }
    static std::vector<std::string> Spans(const std::vector<ComposedLine>& lines) {
        std::vector<std::string> out;
        for (const ComposedLine& l : lines) out.push_back(std::to_string(l.start) + "+" + std::to_string(l.span));
        return out;
    }
    static void ExpectNear(const std::vector<PMReal>& actual, const std::vector<PMReal>& expected) {
        ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
        for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "at " << i;
    }
    static UIDRef ColumnOf(const UIDRef& frame, int32 n) {
        InterfacePtr<IMultiColumnTextFrame> mc(TextUtils::GetMultiColumnItem(frame), UseDefaultIID());
        return UIDRef(frame.GetDataBase(), mc ? mc->GetNthColumnUID(n) : kInvalidUID);
    }
    static PMRect ColumnBounds(const UIDRef& frame, int32 n) {
        InterfacePtr<IGeometry> geo(ColumnOf(frame, n), UseDefaultIID());
        return geo ? geo->GetInnerBounds() : PMRect();
    }
    // Row numbers of a table's rows that frames hold, each with its frame's place and top.
    std::vector<std::string> Rows(const UIDRef& table, const std::vector<UIDRef>& frames) const {
        std::vector<std::string> out;
        for (const ComposedRow& row : TextComposer::GetTableRows(table)) {
            const auto at = std::find(frames.begin(), frames.end(), row.frame) - frames.begin();
            char text[64];
            std::snprintf(text, sizeof text, "%d@%d:%g+%g", row.row, static_cast<int>(at), row.bounds.Top(),
                          row.bounds.Height());
            out.push_back(text);
        }
        return out;
    }
};

// --- Leading ---------------------------------------------------------------------------------

TEST_F(LinesAndTables, TheFirstBaselineSitsOneSizeDownAndEachNextOneItsLeadingBelow) {
    // "a\nb\nc" and its closing return: three lines at 0..1, 2..3 and 4..5.
    struct Apply {
        int32 start, length;
        PMReal leading;
        ClassID strand;
    };
    struct Case {
        const char* what;
        std::vector<Apply> applies;
        std::vector<PMReal> tops, baselines;
    };
    const Case cases[] = {
        {"auto: 1.2 times the size", {}, {0, 12, 24}, {10, 22, 34}},
        {"fixed on every character", {{0, 6, 20, kCharAttrStrandBoss}}, {0, 20, 40}, {10, 30, 50}},
        {"fixed on the second line only", {{2, 2, 20, kCharAttrStrandBoss}}, {0, 12, 32}, {10, 30, 42}},
        {"tighter than the size", {{0, 6, 8, kCharAttrStrandBoss}}, {0, 8, 16}, {10, 18, 26}},
        {"the paragraph's, with auto again on the last line's characters",
         {{0, 6, 20, kParaAttrStrandBoss}, {4, 2, kAutoLeading, kCharAttrStrandBoss}},
         {0, 20, 40},
         {10, 30, 42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIDRef frame;
        const UIDRef story = Courier("a\nb\nc", PMRect(36, 36, 236, 336), &frame);
        for (const Apply& a : c.applies) {
            ASSERT_EQ(SetReal(story, a.start, a.length, kTextAttrLeadingBoss, a.leading, a.strand), kSuccess);
        }
        const std::vector<ComposedLine> lines = TextComposer::GetLines(frame);
        ExpectNear(Tops(lines), c.tops);
        ExpectNear(Baselines(lines), c.baselines);
    }
}

TEST_F(LinesAndTables, AFrameHoldsTheLinesItsDepthHasLeadingFor) {
    // 30 pt hold three lines of 10 pt leading exactly; at auto (12 pt) the third is overset.
    struct Case {
        PMReal leading;
        int32 overset;
    };
    UIDRef story;
    for (const Case& c : {Case{kAutoLeading, 4}, Case{10.01, 4}, Case{10, -1}}) {
        SCOPED_TRACE(c.leading);
        story = Courier("a\nb\nc", PMRect(36, 36, 236, 66));
        ASSERT_EQ(SetReal(story, 0, 6, kTextAttrLeadingBoss, c.leading), kSuccess);
        EXPECT_EQ(TextComposer::GetOversetIndex(story), c.overset);
    }
    // The leading is undone, and kept in the file.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), 4);
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    const UID storyUID = story.GetUID();
    Reopen();
    EXPECT_EQ(TextComposer::GetOversetIndex(UIDRef(fDB, storyUID)), -1);
}

// A line whose baseline lies deeper than its leading reaches (raised text on a column's first
// line, a leading tighter than the size) fits only where its baseline is inside the column: its
// text is never drawn below the frame while the story counts as fitting.
TEST_F(LinesAndTables, ALineFitsOnlyWhereItsBaselineIsInsideTheColumn) {
    struct Case {
        const char* what;
        PMReal leading, shift;  // on every character; the shift on the first only
        PMReal depth;           // of the frame
        int32 overset;
    };
    const Case cases[] = {
        {"raised 8 pt: baselines at 18, 28 and 38", 10, 8, 38, -1},
        {"the last one just past the bottom", 10, 8, 37.99, 4},
        {"leading 8 under a 10 pt size: baselines at 10, 18 and 26", 8, 0, 26, -1},
        {"the last one just past the bottom", 8, 0, 25.99, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << " " << c.depth);
        UIDRef frame;
        const UIDRef story = Courier("a\nb\nc", PMRect(36, 36, 236, 36 + c.depth), &frame);
        ASSERT_EQ(SetReal(story, 0, 6, kTextAttrLeadingBoss, c.leading), kSuccess);
        if (c.shift != 0) {
            ASSERT_EQ(SetReal(story, 0, 1, kTextAttrBaselineShiftBoss, c.shift), kSuccess);
        }
        EXPECT_EQ(TextComposer::GetOversetIndex(story), c.overset);
        for (const ComposedLine& line : TextComposer::GetLines(frame)) {
            EXPECT_LE(line.baseline, c.depth) << "line at " << line.start;
        }
    }
}

TEST_F(LinesAndTables, SpacingValuesOutsideTheirRangesAreRefusedAndChangeNothing) {
    const UIDRef story = Courier("ab\rcd", PMRect(36, 36, 236, 336));
    const PMReal inf = std::numeric_limits<PMReal>::infinity();
    struct Case {
        ClassID cls;
        PMReal value;
        bool taken;
    };
    const Case cases[] = {
        {kTextAttrLeadingBoss, 0, false},
        {kTextAttrLeadingBoss, Above(0), true},
        {kTextAttrLeadingBoss, kMaxLeading, true},
        {kTextAttrLeadingBoss, Above(kMaxLeading), false},
        {kTextAttrLeadingBoss, -2, false},
        {kTextAttrLeadingBoss, kAutoLeading, true},
        {kTextAttrLeadingBoss, kNaN, false},
        {kTextAttrSpaceBeforeBoss, 0, true},
        {kTextAttrSpaceBeforeBoss, Below(0), false},
        {kTextAttrSpaceAfterBoss, kMaxParagraphMeasure, true},
        {kTextAttrSpaceAfterBoss, Above(kMaxParagraphMeasure), false},
        {kTextAttrRightIndentBoss, Below(0), false},
        {kTextAttrRightIndentBoss, inf, false},
        {kTextAttrFirstLineIndentBoss, -kMaxParagraphMeasure, true},
        {kTextAttrFirstLineIndentBoss, Below(-kMaxParagraphMeasure), false},
        {kTextAttrLeftIndentBoss, 0, true},
        {kTextAttrLeftIndentBoss, Below(0), false},
        {kTextAttrLeftIndentBoss, kMaxParagraphMeasure, true},
        {kTextAttrLeftIndentBoss, Above(kMaxParagraphMeasure), false},
        {kTextAttrLeftIndentBoss, kNaN, false},
        // The point size (a character attribute) takes the sizes text may have.
        {kTextAttrPointSizeBoss, kMinTextSize, true},
        {kTextAttrPointSizeBoss, Below(kMinTextSize), false},
        {kTextAttrPointSizeBoss, kMaxTextSize, true},
        {kTextAttrPointSizeBoss, Above(kMaxTextSize), false},
        {kTextAttrPointSizeBoss, inf, false},
        {kTextAttrPointSizeBoss, kNaN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.cls.Get() << std::dec << " " << c.value);
        const std::string before = Describe(story);
        const bool para = c.cls != kTextAttrLeadingBoss && c.cls != kTextAttrPointSizeBoss;
        const ErrorCode err =
            SetReal(story, 0, 2, c.cls, c.value, para ? kParaAttrStrandBoss : kCharAttrStrandBoss);
        EXPECT_EQ(err == kSuccess, c.taken);
        if (!c.taken) {
            EXPECT_EQ(Describe(story), before);
        }
    }
}

// --- Paragraph spacing and indents ---------------------------------------------------------------

TEST_F(LinesAndTables, SpaceBeforeAndAfterParagraphsButNotBeforeAColumnsFirstLine) {
    UIDRef frame;
    const UIDRef story = Courier("abc\rdef\rghi", PMRect(36, 36, 236, 336), &frame);
    {
        AttributeBossList spacing;  // let go before the session ends
        TextAttrUtils::AddReal(spacing, kTextAttrSpaceBeforeBoss, 6);
        TextAttrUtils::AddReal(spacing, kTextAttrSpaceAfterBoss, 4);
        ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 0, 11, spacing, kParaAttrStrandBoss), kSuccess);
    }
    // 12 pt lines; after each paragraph 4 pt, before each but the column's first 6 pt.
    std::vector<ComposedLine> lines = TextComposer::GetLines(frame);
    ExpectNear(Tops(lines), {0, 22, 44});
    ExpectNear(Baselines(lines), {10, 32, 54});
    // Undo takes the spacing away.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ExpectNear(Tops(TextComposer::GetLines(frame)), {0, 12, 24});
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    ExpectNear(Tops(TextComposer::GetLines(frame)), {0, 22, 44});

    // A 20 pt frame holds the first paragraph; the second starts at the top of the next frame
    // without its space before.
    ASSERT_EQ(LayoutUtils::ResizeItem(frame, PMRect(36, 36, 236, 56)), kSuccess);
    const UIDRef second = NewFrame(PMRect(36, 100, 236, 300));
    ASSERT_TRUE(TextUtils::CreateTextFrame(second, story).IsValid());
    EXPECT_EQ(Spans(TextComposer::GetLines(frame)), (std::vector<std::string>{"0+4"}));
    lines = TextComposer::GetLines(second);
    EXPECT_EQ(Spans(lines), (std::vector<std::string>{"4+4", "8+4"}));
    ExpectNear(Tops(lines), {0, 22});
    ExpectNear(Baselines(lines), {10, 32});

    // Saved and reopened, the spacing stays.
    const UID secondUID = second.GetUID();
    Reopen();
    ExpectNear(Tops(TextComposer::GetLines(UIDRef(fDB, secondUID))), {0, 22});
}

TEST_F(LinesAndTables, FirstLineLeftAndRightIndentsNarrowTheLines) {
    // A 60 pt column: ten Courier characters.
    struct Case {
        const char* what;
        PMReal left, first, right;
        std::vector<std::string> lines;
        std::vector<PMReal> lefts;  // x of each line's first character
    };
    const Case cases[] = {
        {"first line further in, right indent", 6, 12, 18, {"0+5", "5+5", "10+5"}, {18, 6, 6}},
        {"hanging first line", 12, -12, 0, {"0+10", "10+5"}, {0, 12}},
        {"a first line hanging past the column's edge starts at it", 6, -20, 0, {"0+10", "10+5"}, {0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIDRef frame;
        const UIDRef story = Courier("aaaa bbbb cccc", PMRect(0, 0, 60, 200), &frame);
        ASSERT_EQ(SetPara(story, kTextAttrLeftIndentBoss, c.left), kSuccess);
        ASSERT_EQ(SetPara(story, kTextAttrFirstLineIndentBoss, c.first), kSuccess);
        ASSERT_EQ(SetPara(story, kTextAttrRightIndentBoss, c.right), kSuccess);
        const std::vector<ComposedLine> lines = TextComposer::GetLines(frame);
        EXPECT_EQ(Spans(lines), c.lines);
        std::vector<PMReal> lefts;
        for (const ComposedLine& l : lines) lefts.push_back(TextComposer::GetRangeBounds(story, l.start, 1)[0].bounds.Left());
        ExpectNear(lefts, c.lefts);
    }
}

// A left indent or a point size that a damaged file holds as no number, or past what text may
// have, sets the lines as if the indent were not there and the size at its nearest bound: the
// lines stay inside their column and every place drawn is a number.
TEST_F(LinesAndTables, ADamagedIndentOrSizeInTheFileSetsNothingOutsideTheColumn) {
    const PMReal inf = std::numeric_limits<PMReal>::infinity();
    struct Case {
        const char* what;
        PMReal indent, size;  // as the file holds them
        std::vector<std::string> lines;
    };
    // A 60 pt column holds ten characters of 10 pt Courier, eight of 12 pt; 12 pt in, eight of
    // 10 pt.
    const std::vector<std::string> fives = {"0+5", "5+5", "10+5", "15+5"}, tens = {"0+10", "10+10"};
    const Case cases[] = {
        {"a sound file: 12 pt in, 10 pt Courier", 12, 10, fives},
        {"an indent that is no number: none", kNaN, 10, tens},
        {"an endless indent: none", inf, 10, tens},
        {"a size that is no number: the root style's 12 pt", 0, kNaN, fives},
        {"an endless size: the same", 0, inf, fives},
        {"a size past the most: 1296 pt, which the frame holds no line of", 0, 5000, {}},
        {"a size below the least: 0.1 pt", 0, 0.01, {"0+20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIDRef frame;
        const UIDRef story = Courier("aaaa bbbb cccc dddd", PMRect(0, 0, 60, 200), &frame);
        ASSERT_EQ(SetPara(story, kTextAttrLeftIndentBoss, 12), kSuccess);
        const UID storyUID = story.GetUID(), frameUID = frame.GetUID();
        const std::string path = (fRoot / "sound.doc").string();
        ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
        // The values' stored forms: big-endian reals in the strands' attribute objects.
        const auto patch = [](std::vector<uint8>& form, PMReal from, PMReal to) {
            MemoryWriteStream was, now;
            was.XferReal(from);
            now.XferReal(to);
            const auto at = std::search(form.begin(), form.end(), was.GetData().begin(), was.GetData().end());
            ASSERT_NE(at, form.end());
            std::copy(now.GetData().begin(), now.GetData().end(), at);
        };
        testing_helpers::DocumentFile file(path);
        InterfacePtr<ITextModel> model(story, UseDefaultIID());
        patch(file.Form(model->GetStrandUID(kParaAttrStrandBoss), kAttributeStrandImpl), 12, c.indent);
        patch(file.Form(model->GetStrandUID(kCharAttrStrandBoss), kAttributeStrandImpl), 10, c.size);
        const std::string damaged = (fRoot / "damaged.doc").string();
        file.Write(damaged);
        ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
        ErrorCode err = kFailure;
        fDoc = DocumentManager::OpenDocument(damaged, &err);
        ASSERT_EQ(err, kSuccess);
        fDB = fDoc->GetDocDataBase();

        const std::vector<ComposedLine> lines = TextComposer::GetLines(UIDRef(fDB, frameUID));
        EXPECT_EQ(Spans(lines), c.lines);
        for (const ComposedLine& line : lines) {
            EXPECT_TRUE(std::isfinite(line.baseline) && std::isfinite(line.width)) << line.start;
            EXPECT_LE(line.width, 60 + 1e-9) << line.start;
        }
        RecordingPort port;
        ASSERT_EQ(PageDrawing::DrawPage(LayoutUtils::GetNthPage(fDB, 0), &port), kSuccess);
        for (const PortCall& call : port.GetCalls()) {
            for (PMReal x : call.xs) EXPECT_TRUE(std::isfinite(x));
            for (PMReal v : call.values) EXPECT_TRUE(std::isfinite(v));
        }
        EXPECT_TRUE(std::isfinite(TextComposer::MeasureRange(UIDRef(fDB, storyUID), 0, 19)));
        ASSERT_EQ(TextUtils::DeleteStory(UIDRef(fDB, storyUID)), kSuccess);
    }
}

// --- Frame insets ----------------------------------------------------------------------------------

TEST_F(LinesAndTables, AnInsetMovesTheColumnsInwardAsOneUndoStepAndIsSaved) {
    UIDRef frame;
    const UIDRef story = Courier("abc", PMRect(36, 36, 136, 136), &frame, 2);
    EXPECT_TRUE(ColumnBounds(frame, 1).ApproxEqual(PMRect(56, 0, 100, 100)));
    const TextInset inset{10, 5, 20, 15};
    ASSERT_EQ(TextUtils::SetTextInset(frame, inset), kSuccess);
    // 80 pt left between the sides: two columns of 34 pt and the 12 pt gutter.
    EXPECT_TRUE(ColumnBounds(frame, 0).ApproxEqual(PMRect(5, 10, 39, 80)));
    EXPECT_TRUE(ColumnBounds(frame, 1).ApproxEqual(PMRect(51, 10, 85, 80)));
    const ComposedLine first = TextComposer::GetLines(frame).front();
    EXPECT_NEAR(first.bounds.Top(), 10, 1e-9);
    EXPECT_NEAR(first.baseline, 20, 1e-9);
    EXPECT_NEAR(TextComposer::GetRangeBounds(story, 0, 1)[0].bounds.Left(), 5, 1e-9);

    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TextUtils::GetTextInset(frame), TextInset());
    EXPECT_TRUE(ColumnBounds(frame, 0).ApproxEqual(PMRect(0, 0, 44, 100)));
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    // A copy of the frame has the inset too.
    const UIDList copies = LayoutUtils::Duplicate(UIDList(frame), PMPoint(0, 200));
    ASSERT_EQ(copies.Length(), 1);
    EXPECT_EQ(TextUtils::GetTextInset(copies.GetRef(0)), inset);
    EXPECT_TRUE(ColumnBounds(copies.GetRef(0), 1).ApproxEqual(PMRect(51, 10, 85, 80)));
    const UID frameUID = frame.GetUID();
    Reopen();
    const UIDRef reopened(fDB, frameUID);
    EXPECT_EQ(TextUtils::GetTextInset(reopened), inset);
    // A resize lays the columns out again inside the inset.
    ASSERT_EQ(LayoutUtils::ResizeItem(reopened, PMRect(36, 36, 236, 136)), kSuccess);
    EXPECT_TRUE(ColumnBounds(reopened, 1).ApproxEqual(PMRect(101, 10, 185, 80)));
}

TEST_F(LinesAndTables, AnInsetSideOutsideItsRangeIsRefusedAndAnInsetLargerThanTheFrameLeavesNoRoom) {
    UIDRef frame;
    const UIDRef story = Courier("abc", PMRect(36, 36, 136, 136), &frame);
    ASSERT_EQ(TextUtils::SetTextInset(frame, TextInset{1, 2, 3, 4}), kSuccess);
    const PMRect column = ColumnBounds(frame, 0);
    for (const TextInset& bad : {TextInset{Below(0), 0, 0, 0}, TextInset{0, Above(kMaxTextInset), 0, 0},
                                 TextInset{0, 0, kNaN, 0}, TextInset{0, 0, 0, -5}}) {
        EXPECT_EQ(TextUtils::SetTextInset(frame, bad), kFailure);
        EXPECT_EQ(TextUtils::GetTextInset(frame), (TextInset{1, 2, 3, 4}));
        EXPECT_TRUE(ColumnBounds(frame, 0).ApproxEqual(column));
    }
    EXPECT_EQ(TextUtils::SetTextInset(NewFrame(), TextInset{}), kFailure);  // no text frame
    // The largest inset is taken; the column has no room and everything is overset.
    ASSERT_EQ(TextUtils::SetTextInset(frame, TextInset{0, kMaxTextInset, 0, 0}), kSuccess);
    EXPECT_DOUBLE_EQ(ColumnBounds(frame, 0).Width(), 0);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1) << "one character a line, at least";
    ASSERT_EQ(TextUtils::SetTextInset(frame, TextInset{kMaxTextInset, 0, 0, 0}), kSuccess);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), 0);
}

// --- Column and frame breaks -------------------------------------------------------------------

TEST_F(LinesAndTables, TextAfterAColumnBreakStartsTheNextColumnAndAfterAFrameBreakTheNextFrame) {
    // a b <column> c d <frame> e f <return>
    UIDRef frame;
    const UIDRef story = Courier("ab\x1D" "cd\x1E" "ef", PMRect(36, 36, 336, 236), &frame, 3);
    ASSERT_EQ(Text(story), std::string("ab\x1D" "cd\x1E" "ef\r"));
    const UIDRef second = NewFrame(PMRect(36, 300, 336, 500));
    ASSERT_TRUE(TextUtils::CreateTextFrame(second, story).IsValid());
    InterfacePtr<ITextFrameList> list(story, UseDefaultIID());
    std::vector<std::string> columns;
    for (int32 c = 0; c < list->GetColumnCount(); ++c) {
        int32 start = 0, span = 0;
        ASSERT_TRUE(list->GetColumnRange(c, &start, &span));
        columns.push_back(std::to_string(start) + "+" + std::to_string(span));
    }
    // The frame break leaves the first frame's third column empty.
    EXPECT_EQ(columns, (std::vector<std::string>{"0+3", "3+3", "6+0", "6+3"}));
    EXPECT_EQ(list->GetFrameIndexAt(6), 1);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1);

    // With no column after it, the text after a break is overset.
    ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(second)), kSuccess);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), 6);
    // A column of a number of characters takes a break as a forced line break.
    ASSERT_EQ(TextUtils::SetColumnCapacity(frame, kUnlimitedCapacity), kSuccess);
    EXPECT_EQ(Spans(TextComposer::GetLines(ColumnOf(frame, 0))), (std::vector<std::string>{"0+3", "3+3", "6+3"}));
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1);
}

// --- Tables ------------------------------------------------------------------------------------

TEST_F(LinesAndTables, RowsPastTheFramesBottomGoOnInTheNextFrameOrAreOverset) {
    // Main text "<table>\rafter\r", then the 30 empty cells' threads from index 8.
    UIDRef frame;
    const UIDRef story = Courier("\rafter", PMRect(36, 36, 336, 100), &frame);
    const UIDRef table = TextUtils::InsertTable(story, 0, 10, 3);
    ASSERT_TRUE(table.IsValid());
    ASSERT_EQ(TextUtils::SetRowHeight(table, 0, 10, RowHeight{20, 20}), kSuccess);
    // 64 pt hold three 20 pt rows; the rest of the table and the text after it are overset.
    EXPECT_EQ(Rows(table, {frame}), (std::vector<std::string>{"0@0:0+20", "1@0:20+20", "2@0:40+20"}));
    EXPECT_EQ(TextComposer::GetOversetIndex(story), 8 + 9) << "the first cell of row 3";
    InterfacePtr<ITextFrameList> list(story, UseDefaultIID());
    EXPECT_TRUE(list->IsOverset());
    EXPECT_EQ(TextComposer::GetCellOversetIndex(table, 3, 1), 8 + 10);
    EXPECT_EQ(TextComposer::GetCellOversetIndex(table, 2, 1), -1);
    // A cell shows where its row is: no frame for a row left out.
    EXPECT_EQ(list->GetFrameIndexAt(8 + 8), 0);
    EXPECT_EQ(list->GetFrameIndexAt(8 + 9), -1);
    EXPECT_FALSE(TextComposer::GetFrameAt(story, 8 + 9).IsValid());
    // The anchor's line is as deep as the rows it holds.
    ComposedLine line;
    ASSERT_TRUE(TextComposer::GetLineAt(story, 0, &line));
    EXPECT_EQ(line.span, 2) << "the table and the return after it";
    EXPECT_NEAR(line.bounds.Height(), 60, 1e-9);

    // A frame threaded after it takes the other seven rows, then the text. Composing through a
    // cell of a row there composes that frame.
    const UIDRef second = NewFrame(PMRect(36, 200, 336, 500));
    ASSERT_TRUE(TextUtils::CreateTextFrame(second, story).IsValid());
    ASSERT_EQ(TextComposer::RecomposeThrough(story, 8 + 2), kSuccess);
    EXPECT_TRUE(TextComposer::NeedsRecompose(second));
    ASSERT_EQ(TextComposer::RecomposeThrough(story, 8 + 9), kSuccess);
    EXPECT_FALSE(TextComposer::NeedsRecompose(second));
    const std::vector<std::string> rows = Rows(table, {frame, second});
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[3], "3@1:0+20");
    EXPECT_EQ(rows[9], "9@1:120+20");
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1);
    EXPECT_FALSE(list->IsOverset());
    ASSERT_TRUE(TextComposer::GetLineAt(story, 2, &line));
    EXPECT_NEAR(line.bounds.Top(), 140, 1e-9);
    EXPECT_NEAR(line.baseline, 150, 1e-9) << "text after a table starts as at a column's top";
    EXPECT_EQ(TextComposer::GetFrameAt(story, 2), second);
    // Each frame's text: its main text, then the cells of the rows it holds.
    EXPECT_EQ(list->GetFrameIndexAt(8 + 9), 1);
    int32 lineInFrame = 0;
    EXPECT_EQ(TextComposer::GetFrameAt(story, 8 + 9, &lineInFrame), second);
    EXPECT_EQ(lineInFrame, -1) << "the table's line is in the first frame";
    EXPECT_EQ(TextComposer::GetFrameAt(story, 8 + 8, &lineInFrame), frame);
    EXPECT_EQ(lineInFrame, 0);
    using Ranges = std::vector<std::pair<int32, int32>>;
    Ranges firstRanges{{0, 2}}, secondRanges{{2, 6}};
    for (int32 cell = 0; cell < 30; ++cell) (cell < 9 ? firstRanges : secondRanges).emplace_back(8 + cell, 1);
    EXPECT_EQ(TextComposer::GetFrameTextRanges(frame), firstRanges);
    EXPECT_EQ(TextComposer::GetFrameTextRanges(second), secondRanges);

    // Autoflow makes frames until the rows and the text fit.
    ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(second)), kSuccess);
    int32 added = 0;
    ASSERT_EQ(TextComposer::Autoflow(story, &added), kSuccess);
    EXPECT_EQ(added, 3) << "3 + 3 + 3 + 1 rows, the last frame with the text";
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1);
}

TEST_F(LinesAndTables, ACellWhoseTextItsRowCannotHoldIsOversetWhileTheTableIsNot) {
    // Cell (0, 0) holds three lines of 12 pt Times (14.4 pt each): "one\r", "two\r", "three\r".
    const UIDRef story = NewStory("");
    const UIDRef frame = NewFrame(PMRect(36, 36, 336, 400));
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
    const UIDRef table = TextUtils::InsertTable(story, 0, 10, 3);
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 0, WideString("one\rtwo\rthree")), kSuccess);
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    int32 start = 0, span = 0;
    ASSERT_TRUE(model->GetCellTextRange(0, 0, &start, &span));
    ASSERT_EQ(TextUtils::SetRowHeight(table, 0, 10, RowHeight{20, 20}), kSuccess);
    struct Case {
        const char* what;
        RowHeight first;
        int32 overset;        // the cell's, from its start; -1 none
        PMReal firstHeight;   // row 0 as set
    };
    const Case cases[] = {
        {"fixed at 20 pt: the second line is overset", {20, 20}, 4, 20},
        {"at most 30 pt: the third", {20, 30}, 8, 30},
        {"at most 43.2 pt: all of it", {20, 43.2}, -1, 43.2},
        {"free to grow", {0, 600}, -1, 43.2},
        {"at least 50 pt", {50, 600}, -1, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(TextUtils::SetRowHeight(table, 0, 1, c.first), kSuccess);
        const std::vector<ComposedRow> rows = TextComposer::GetTableRows(table);
        ASSERT_EQ(rows.size(), 10u) << "the table is not overset";
        EXPECT_NEAR(rows[0].bounds.Height(), c.firstHeight, 1e-9);
        EXPECT_NEAR(rows[1].bounds.Top(), c.firstHeight, 1e-9);
        const int32 expected = c.overset < 0 ? -1 : start + c.overset;
        EXPECT_EQ(TextComposer::GetCellOversetIndex(table, 0, 0), expected);
        EXPECT_EQ(TextComposer::GetOversetIndex(story), expected);
        const std::vector<OversetCell> overset = TextComposer::GetOversetCells(table);
        EXPECT_EQ(overset.size(), c.overset < 0 ? 0u : 1u);
        if (!overset.empty()) {
            EXPECT_EQ(overset[0].index, expected);
        }
        // The cell's text shows up to where it is overset.
        InterfacePtr<ITextFrameList> list(story, UseDefaultIID());
        EXPECT_EQ(list->GetFrameIndexAt(start + 3), 0);
        EXPECT_EQ(list->GetFrameIndexAt(start + 4), c.overset == 4 ? -1 : 0);
    }
}

// Autoflow gives frames to the text and the rows that no frame holds; a cell whose text its row
// cannot hold stays overset, since no frame added would show it, and does not stop the flow.
TEST_F(LinesAndTables, AutoflowFlowsTheTextAfterATableWhoseCellStaysOverset) {
    UIDRef frame;
    const UIDRef story =
        Courier("\raaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk", PMRect(36, 36, 96, 96), &frame);
    const UIDRef table = TextUtils::InsertTable(story, 0, 1, 1);
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 0, WideString("a\rb\rc")), kSuccess);
    ASSERT_EQ(TextUtils::SetRowHeight(table, 0, 1, RowHeight{20, 20}), kSuccess);
    const int32 cell = TextComposer::GetCellOversetIndex(table, 0, 0);
    ASSERT_GT(cell, 0);
    ASSERT_EQ(TextComposer::GetOversetIndex(story), cell);
    const int32 pages = LayoutUtils::GetPageCount(fDB);

    int32 added = 0;
    ASSERT_EQ(TextComposer::Autoflow(story, &added), kSuccess);
    EXPECT_EQ(added, 1) << "six 12 pt lines: three below the row's 20 pt, three on the next page";
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), pages + 1);
    InterfacePtr<ITextFrameList> list(story, UseDefaultIID());
    EXPECT_EQ(list->GetFrameIndexAt(Model(story)->GetPrimaryStoryThreadSpan() - 2), 1) << "the text's end is shown";
    EXPECT_EQ(TextComposer::GetOversetIndex(story), cell) << "the cell is overset still";

    // With nothing left to flow but the cell there is nothing to add.
    added = -1;
    EXPECT_EQ(TextComposer::Autoflow(story, &added), kSuccess);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), pages + 1);
}

// A table stands on a line of its own: a right or decimal stop before it aligns the text up to
// the table, none of what follows it.
TEST_F(LinesAndTables, ATabBeforeATableAlignsNothingAfterIt) {
    for (const TabAlignment alignment : {kTabAlignRight, kTabAlignDecimal}) {
        SCOPED_TRACE(alignment);
        const UIDRef story = Courier("a\t1.5", PMRect(0, 0, 300, 300));
        AttributeBossList stops;
        ASSERT_TRUE(TextAttrUtils::AddTabStops(stops, {{100, alignment}}));
        ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 0, 5, stops, kParaAttrStrandBoss), kSuccess);
        ASSERT_TRUE(TextUtils::InsertTable(story, 2, 1, 1).IsValid());
        const std::vector<TextRangeBounds> tab = TextComposer::GetRangeBounds(story, 1, 1);
        ASSERT_EQ(tab.size(), 1u);
        EXPECT_NEAR(tab[0].bounds.Right(), 100, 1e-9) << "nothing after the tab on its line";
        const std::vector<TextRangeBounds> after = TextComposer::GetRangeBounds(story, 3, 1);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_NEAR(after[0].bounds.Left(), 0, 1e-9) << "the text after the table starts its own line";
        ASSERT_EQ(TextUtils::DeleteStory(story), kSuccess);
    }
}

// A line that ends before a table did not break at the discretionary hyphen in front of it:
// the hyphen takes no room and is not drawn.
TEST_F(LinesAndTables, ADiscretionaryHyphenBeforeATableIsNotShown) {
    UIDRef frame;
    const UIDRef story = Courier("ab\u00AD", PMRect(0, 0, 300, 300), &frame);
    ASSERT_TRUE(TextUtils::InsertTable(story, 3, 1, 1).IsValid());
    const std::vector<ComposedLine> lines = TextComposer::GetLines(frame);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].span, 3);
    EXPECT_NEAR(lines[0].width, 12, 1e-9);
    RecordingPort port;
    ASSERT_EQ(PageDrawing::DrawPage(LayoutUtils::GetNthPage(fDB, 0), &port), kSuccess);
    std::vector<std::string> texts;
    for (const PortCall& call : port.GetCalls()) {
        if (call.kind == PortCall::kText) texts.push_back(call.text.GetUTF8String());
    }
    EXPECT_EQ(texts, std::vector<std::string>{"ab"});
}

TEST_F(LinesAndTables, AMergedCellGrowsTheLastOfItsRows) {
    const UIDRef story = NewStory("");
    const UIDRef frame = NewFrame(PMRect(36, 36, 336, 400));
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
    const UIDRef table = TextUtils::InsertTable(story, 0, 3, 2);
    ASSERT_EQ(TextUtils::MergeCells(table, 0, 0, 2, 1), kSuccess);
    // Four lines of 14.4 pt beside rows of one line each: row 1 takes what row 0 leaves.
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 0, WideString("a\rb\rc\rd")), kSuccess);
    const std::vector<ComposedRow> rows = TextComposer::GetTableRows(table);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NEAR(rows[0].bounds.Height(), 14.4, 1e-9);
    EXPECT_NEAR(rows[1].bounds.Height(), 43.2, 1e-9);
    EXPECT_NEAR(rows[2].bounds.Height(), 14.4, 1e-9);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1);
    // Columns share the column's width: a cell as wide as half of it breaks its words there.
    ASSERT_EQ(TextUtils::SetCellText(table, 2, 1, WideString("one two three four five six seven")), kSuccess);
    EXPECT_GT(TextComposer::GetTableRows(table)[2].bounds.Height(), 14.4 + 1e-9);
}

TEST_F(LinesAndTables, RowHeightsFollowRowEditsAndAreSavedUndoneAndCopied) {
    const UIDRef story = NewStory("");
    const UIDRef frame = NewFrame(PMRect(36, 36, 336, 400));
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
    const UIDRef table = TextUtils::InsertTable(story, 0, 4, 1);
    const RowHeight tall{30, 40};
    const auto heights = [&](const UIDRef& t) {
        std::vector<std::string> out;
        InterfacePtr<ITableModel> model(t, UseDefaultIID());
        for (int32 r = 0; model && r < model->GetRowCount(); ++r) {
            const RowHeight h = TextUtils::GetRowHeight(t, r);
            out.push_back(h == RowHeight() ? "-" : h == tall ? "tall" : "other");
        }
        return out;
    };
    ASSERT_EQ(TextUtils::SetRowHeight(table, 1, 2, tall), kSuccess);
    EXPECT_EQ(heights(table), (std::vector<std::string>{"-", "tall", "tall", "-"}));
    EXPECT_NEAR(TextComposer::GetTableRows(table)[1].bounds.Height(), 30, 1e-9);
    ASSERT_EQ(TextUtils::InsertRows(table, 2, 1), kSuccess);
    EXPECT_EQ(heights(table), (std::vector<std::string>{"-", "tall", "-", "tall", "-"}));
    ASSERT_EQ(TextUtils::DeleteRows(table, 0, 2), kSuccess);
    EXPECT_EQ(heights(table), (std::vector<std::string>{"-", "tall", "-"}));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(heights(table), (std::vector<std::string>{"-", "tall", "tall", "-"}));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(heights(table), (std::vector<std::string>(4, "-")));
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);

    // A copied frame's story copies its table with the heights.
    const UIDList copies = LayoutUtils::Duplicate(UIDList(frame), PMPoint(0, 400));
    ASSERT_EQ(copies.Length(), 1);
    const UIDRef copiedTable = TextUtils::GetNthTable(TextUtils::GetStoryOfFrame(copies.GetRef(0)), 0);
    EXPECT_EQ(heights(copiedTable), (std::vector<std::string>{"-", "tall", "tall", "-"}));
    const UID tableUID = table.GetUID();
    Reopen();
    EXPECT_EQ(heights(UIDRef(fDB, tableUID)), (std::vector<std::string>{"-", "tall", "tall", "-"}));
    EXPECT_NEAR(TextComposer::GetTableRows(UIDRef(fDB, tableUID))[2].bounds.Height(), 30, 1e-9);
}

TEST_F(LinesAndTables, RowHeightsOutsideTheTableOrTheirRangeAreRefused) {
    const UIDRef story = NewStory("");
    const UIDRef table = TextUtils::InsertTable(story, 0, 4, 1);
    struct Case {
        const char* what;
        int32 row, count;
        RowHeight height;
        bool taken;
    };
    const Case cases[] = {
        {"the last rows", 2, 2, {10, 20}, true},
        {"one row past the table", 2, 3, {10, 20}, false},
        {"a row before the first", -1, 1, {10, 20}, false},
        {"no rows", 0, 0, {10, 20}, false},
        {"a fixed height", 0, 1, {15, 15}, true},
        {"a minimum above the maximum", 0, 1, {Above(15), 15}, false},
        {"the largest maximum", 0, 1, {0, kMaxRowHeight}, true},
        {"past it", 0, 1, {0, Above(kMaxRowHeight)}, false},
        {"below 0", 0, 1, {Below(0), 10}, false},
        {"not a number", 0, 1, {kNaN, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Describe(story);
        const RowHeight first = TextUtils::GetRowHeight(table, 0);
        EXPECT_EQ(TextUtils::SetRowHeight(table, c.row, c.count, c.height) == kSuccess, c.taken);
        if (!c.taken) {
            EXPECT_EQ(TextUtils::GetRowHeight(table, 0), first);
        }
    }
    EXPECT_EQ(TextUtils::SetRowHeight(story, 0, 1, RowHeight{}), kFailure);  // no table
}

TEST_F(LinesAndTables, TheCommandFileSetsSpacingInsetsAndRowHeightsAndPrintsWhereRowsFall) {
    UIDRef frame;
    const UIDRef story = Courier("ab\rcd", PMRect(36, 36, 336, 100), &frame);
    const UIDRef table = TextUtils::InsertTable(story, 3, 4, 2);
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 1, WideString("x\ry")), kSuccess);
    const std::string s = std::to_string(story.GetUID().Get()), f = std::to_string(frame.GetUID().Get()),
                      t = std::to_string(table.GetUID().Get());
    std::ostringstream out;
    const std::string script = "apply-attr " + s + " 0 1 leading=20 space-after=4\n" +
                               "inset " + f + " 2 0 0 0\n" +
                               "row-height " + t + " 0 4 18\n" +
                               "lines " + f + "\n" +
                               "table-rows " + t + "\n" +
                               "overset " + s + "\n";
    ASSERT_EQ(CommandFile::RunText(script, out), kSuccess) << out.str();
    // "ab" 20 pt deep and 4 pt after it from the 2 pt inset; the table's rows from 26 pt, 18 pt
    // each: 64 pt less the inset hold two of them, and "cd" after the table waits for the rest.
    // Cell (0, 1) from index 8 holds "x\ry\r": the second line does not fit its row.
    EXPECT_EQ(out.str(),
              "line 0+3 top 2.00 baseline 12.00 width 12.00\n"
              "line 3+1 top 26.00 baseline 62.00 width 0.00\n"
              "row 0 frame " + f + " top 26.00 height 18.00\n"
              "row 1 frame " + f + " top 44.00 height 18.00\n"
              "overset from row 2\n"
              "cell 0 1 overset from 10\n"
              "overset from 10\n");
    std::ostringstream bad;
    EXPECT_NE(CommandFile::RunText("row-height " + t + " 3 2 18\n", bad), kSuccess);
    EXPECT_NE(bad.str().find("the table has rows 0 to 3"), std::string::npos) << bad.str();
    EXPECT_NE(CommandFile::RunText("inset " + f + " -1 0 0 0\n", bad), kSuccess);
    EXPECT_NE(bad.str().find("from 0 to 8640"), std::string::npos) << bad.str();
    EXPECT_NE(CommandFile::RunText("apply-attr " + s + " 0 1 leading=0\n", bad), kSuccess);
    const std::string before = Describe(story);
    EXPECT_NE(CommandFile::RunText("apply-attr " + s + " 0 1 size=9 space-before=8640.001\n", bad), kSuccess);
    EXPECT_NE(bad.str().find("spaces and indents 0 to 8640 points"), std::string::npos) << bad.str();
    EXPECT_EQ(Describe(story), before) << "nothing of the line applied";
    for (const char* word : {"indent=nan", "size=inf"}) {
        SCOPED_TRACE(word);
        std::ostringstream refused;
        EXPECT_NE(CommandFile::RunText("apply-attr " + s + " 0 1 " + word + "\n", refused), kSuccess);
        EXPECT_NE(refused.str().find("a size 0.1 to 1296 points"), std::string::npos) << refused.str();
        EXPECT_EQ(Describe(story), before);
    }
}

}  // namespace
