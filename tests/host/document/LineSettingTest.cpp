// What happens inside a line: pair kerning, manual kerning and tracking, tab stops, baseline
// shift with superscript and subscript, breaks after hyphens and dashes, inline items, and how
// set lines are drawn (their characters' places and colours) and bounded (ink boxes). Widths are
// checked against the fonts' own facts (FontFacts.h), read without the composer.
#include "TextFixture.h"

#include "CommandFile.h"
#include "FontFacts.h"
#include "FontManager.h"
#include "GraphicsPort.h"
#include "IPMStream.h"
#include "ITextAttributes.h"
#include "ITextPrefs.h"
#include "TextComposer.h"
#include "WorkspaceUtils.h"

#include <cairo.h>

#include <algorithm>
#include <sstream>

namespace {

class LineSetting : public TextFixture {
protected:
    // A story of `text` in `font` at `size`, shown by a new frame of `bounds` (page coordinates).
    UIDRef SetStory(const char* text, const char* font, PMReal size, const PMRect& bounds = PMRect(0, 0, 400, 300),
                    UIDRef* frame = nullptr) {
        const UIDRef story = NewStory(text);
        AttributeBossList attrs;
        EXPECT_TRUE(TextAttrUtils::AddFontFamily(attrs, story.GetDataBase(), PMString(font)));
        TextAttrUtils::AddReal(attrs, kTextAttrPointSizeBoss, size);
        EXPECT_EQ(TextAttrUtils::ApplyAttributes(story, 0, TextUtils::GetTotalLength(story), attrs), kSuccess);
        const UIDRef f = NewFrame(bounds);
        EXPECT_TRUE(TextUtils::CreateTextFrame(f, story).IsValid());
        if (frame) *frame = f;
        return story;
    }
    static ErrorCode Apply(const UIDRef& story, int32 start, int32 length, IPMUnknown* adopt,
                           ClassID strand = kCharAttrStrandBoss) {
        return TextAttrUtils::ApplyAttribute(story, start, length, InterfacePtr<IPMUnknown>(adopt).get(), strand);
    }
    static ErrorCode SetTabs(const UIDRef& story, const std::vector<TabStop>& stops) {
        AttributeBossList list;
        if (!TextAttrUtils::AddTabStops(list, stops)) return kFailure;
        return TextAttrUtils::ApplyAttributes(story, 0, TextUtils::GetTotalLength(story), list, kParaAttrStrandBoss);
    }
    // The box of one character, in its frame's inner space.
    static PMRect Box(const UIDRef& story, int32 index) {
        const std::vector<TextRangeBounds> boxes = TextComposer::GetRangeBounds(story, index, 1);
        return boxes.empty() ? PMRect(-1, -1, -1, -1) : boxes[0].bounds;
    }
    static ComposedLine Line(const UIDRef& story, int32 index) {
        ComposedLine line;
        EXPECT_TRUE(TextComposer::GetLineAt(story, index, &line));
        return line;
    }
    static std::vector<std::string> Spans(const std::vector<ComposedLine>& lines) {
        std::vector<std::string> out;
        for (const ComposedLine& l : lines) out.push_back(std::to_string(l.start) + "+" + std::to_string(l.span));
        return out;
    }
    // The text calls a drawing of the first page makes.
    std::vector<PortCall> TextCalls() const {
        RecordingPort port;
        EXPECT_EQ(PageDrawing::DrawPage(LayoutUtils::GetNthPage(fDB, 0), &port), kSuccess);
        std::vector<PortCall> texts;
        for (const PortCall& c : port.GetCalls()) {
            if (c.kind == PortCall::kText) texts.push_back(c);
        }
        return texts;
    }
    std::string Run(const std::string& commands) {
        std::ostringstream out;
        EXPECT_EQ(CommandFile::RunText(commands, out), kSuccess) << out.str();
        return out.str();
    }
};

const PMString kHelvetica("Helvetica");

TEST_F(LineSetting, PairKerningIsOnByDefaultAndNarrowsAvatarWaveByTheFontsPairValues) {
    const char* text = "AVATAR WAVE";
    const FontFacts facts(FontManager::GetFontFile(kHelvetica));
    ASSERT_TRUE(facts.HasKerning());
    const PMReal plain = facts.Advances(text, 12), pairs = facts.Pairs(text, 12);
    ASSERT_LT(pairs, -1);  // AV, VA, AT, TA, WA, AV, VE

    UIDRef frame;
    const UIDRef story = SetStory(text, "Helvetica", 12, PMRect(0, 0, 400, 300), &frame);
    EXPECT_NEAR(TextComposer::MeasureRange(story, 0, 11), plain + pairs, 1e-9);
    EXPECT_NEAR(TextComposer::GetLines(frame)[0].width, plain + pairs, 1e-9);
    // Each character sits after the kerned advances of those before it.
    const PMReal left = Box(story, 0).Left();
    EXPECT_NEAR(Box(story, 2).Left() - left,
                facts.Advances("AV", 12) + facts.Pair('A', 'V', 12) + facts.Pair('V', 'A', 12), 1e-9);

    // Switched off, the line is the plain sum of the advances; undo brings the kerning back, and
    // the switch is saved with the document.
    ASSERT_EQ(Apply(story, 0, 11, TextAttrUtils::CreateBoolAttr(kTextAttrPairKerningBoss, false)), kSuccess);
    EXPECT_NEAR(TextComposer::MeasureRange(story, 0, 11), plain, 1e-9);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_NEAR(TextComposer::MeasureRange(story, 0, 11), plain + pairs, 1e-9);
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    const UID storyUID = story.GetUID();
    Reopen();
    EXPECT_NEAR(TextComposer::MeasureRange(Ref(storyUID), 0, 11), plain, 1e-9);
}

TEST_F(LineSetting, ManualKerningReplacesThePairValueAndTrackingFollowsEveryCharacter) {
    const FontFacts facts(FontManager::GetFontFile(kHelvetica));
    const PMReal plain = facts.Advances("AVA", 12);
    const PMReal av = facts.Pair('A', 'V', 12), va = facts.Pair('V', 'A', 12);
    struct Case {
        const char* what;
        ClassID cls;
        PMReal value;
        int32 start, length;
        PMReal width;  // of "AVA"
    };
    const Case cases[] = {
        {"kerning after the A takes the place of the AV pair", kTextAttrKerningBoss, -50, 0, 1, plain - 0.6 + va},
        {"a kerning of 0 turns the pair off there", kTextAttrKerningBoss, 0, 0, 1, plain + va},
        {"kerning after the last character of the line counts for nothing", kTextAttrKerningBoss, 200, 2, 1,
         plain + av + va},
        {"tracking follows every character but the line's last", kTextAttrTrackingBoss, 100, 0, 3,
         plain + av + va + 2 * 1.2},
        {"negative tracking", kTextAttrTrackingBoss, -25, 0, 3, plain + av + va - 2 * 0.3},
        // Stored values count only within the host's ranges: -1000 to 10000 thousandths.
        {"tracking of 10000", kTextAttrTrackingBoss, 10000, 0, 3, plain + av + va + 2 * 120},
        {"tracking past 10000 counts as 10000", kTextAttrTrackingBoss, 10000.5, 0, 3, plain + av + va + 2 * 120},
        {"kerning of -1000", kTextAttrKerningBoss, -1000, 0, 1, plain - 12 + va},
        {"kerning below -1000 counts as -1000", kTextAttrKerningBoss, -1000.5, 0, 1, plain - 12 + va},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIDRef frame;
        const UIDRef story = SetStory("AVA", "Helvetica", 12, PMRect(0, 0, 400, 300), &frame);
        ASSERT_EQ(Apply(story, c.start, c.length, TextAttrUtils::CreateRealAttr(c.cls, c.value)), kSuccess);
        EXPECT_NEAR(TextComposer::GetLines(frame)[0].width, c.width, 1e-9);
    }

    // Through the command file, as a script would: saved, described and undone.
    const UIDRef story = SetStory("AVA", "Helvetica", 12);
    const std::string id = std::to_string(story.GetUID().Get());
    Run("apply-attr " + id + " 0 1 kerning=-50 tracking=10");
    EXPECT_NE(Describe(story).find("kerning=-50"), std::string::npos) << Describe(story);
    EXPECT_NE(Describe(story).find("tracking=10"), std::string::npos) << Describe(story);
    EXPECT_NEAR(TextComposer::MeasureRange(story, 0, 3), plain - 0.6 + 0.12 + va, 1e-9);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_NEAR(TextComposer::MeasureRange(story, 0, 3), plain + av + va, 1e-9);
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    const UID storyUID = story.GetUID();
    Reopen();
    EXPECT_NEAR(TextComposer::MeasureRange(Ref(storyUID), 0, 3), plain - 0.6 + 0.12 + va, 1e-9);
    ASSERT_EQ(TextAttrUtils::ClearAttributes(Ref(storyUID), 0, 3, {kTextAttrKerningBoss, kTextAttrTrackingBoss}),
              kSuccess);
    EXPECT_NEAR(TextComposer::MeasureRange(Ref(storyUID), 0, 3), plain + av + va, 1e-9);
    std::ostringstream bad;
    EXPECT_NE(CommandFile::RunText("apply-attr " + id + " 0 1 kerning=wide", bad), kSuccess);
}

// Courier sets 6 pt a character at 10 pt and has no kerning pairs: tab positions are exact.
TEST_F(LineSetting, ATabGoesToItsStopOrTheNextDefaultStopFromTheColumnsEdge) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<TabStop> stops;
        PMReal indent;
        int32 index;  // the character whose left edge is checked
        PMReal x;     // from the column's left edge
    };
    const Case cases[] = {
        {"no stops: the first default stop", "ab\tc", {}, 0, 3, 36},
        {"past the first default stop: the next", "abcdefg\tc", {}, 0, 8, 72},
        {"standing on a default stop: the next one", "abcdef\tc", {}, 0, 7, 72},
        {"default stops count from the column's edge, not the indent", "a\tb", {}, 10, 2, 36},
        {"an indent past the first default stop", "a\tb", {}, 40, 2, 72},
        {"a left stop", "a\tb", {{100, kTabAlignLeft}}, 0, 2, 100},
        {"past the last stop: default stops again", "a\tb\tc", {{100, kTabAlignLeft}}, 0, 4, 108},
        {"a right stop ends the text at it", "a\tbcd", {{100, kTabAlignRight}}, 0, 2, 82},
        {"a centre stop centres it", "a\tbcd", {{100, kTabAlignCenter}}, 0, 2, 91},
        {"a decimal stop puts the point on it", "a\t12.5", {{100, kTabAlignDecimal}}, 0, 4, 100},
        {"a decimal stop ends text without a point at it", "a\t125", {{100, kTabAlignDecimal}}, 0, 2, 82},
        {"the aligned text ends at the next tab", "a\tbc\td", {{100, kTabAlignRight}, {200, kTabAlignLeft}}, 0, 2, 88},
        {"text too wide for a right stop starts at the tab", "abc\tdefg", {{20, kTabAlignRight}}, 0, 4, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UIDRef story = SetStory(c.text, "Courier", 10, PMRect(0, 0, 400, 300));
        if (!c.stops.empty()) {
            ASSERT_EQ(SetTabs(story, c.stops), kSuccess);
        }
        if (c.indent > 0) {
            ASSERT_EQ(Apply(story, 0, 1, TextAttrUtils::CreateRealAttr(kTextAttrLeftIndentBoss, c.indent),
                            kParaAttrStrandBoss),
                      kSuccess);
        }
        const PMReal edge = Box(story, 0).Left() - c.indent;
        EXPECT_NEAR(Box(story, c.index).Left() - edge, c.x, 1e-9);
    }
}

TEST_F(LineSetting, ADecimalStopLinesUpPricesAndColumnsOfMergedData) {
    // "Name" TAB "Price" over rows of data: "Price" has no point and ends at the stop; each price
    // has its point on it.
    const UIDRef story = SetStory("Name\tPrice\rWidget\t9.99\rGadget\t12.50\rBolt\t0.5", "Courier", 10);
    ASSERT_EQ(SetTabs(story, {{200, kTabAlignDecimal}}), kSuccess);
    const PMReal edge = Box(story, 0).Left();
    EXPECT_NEAR(Box(story, 9).Right() - edge, 200, 1e-9);  // the "e" of "Price"
    for (int32 point : {19, 32, 42}) {
        SCOPED_TRACE(point);
        ASSERT_EQ(TextUtils::GetText(story).GetUTF16String()[static_cast<size_t>(point)], u'.');
        EXPECT_NEAR(Box(story, point).Left() - edge, 200, 1e-9);
    }
    // The stops are the paragraph's: saved, shown by DescribeStory, and undone.
    EXPECT_NE(Describe(story).find("tabs=200D"), std::string::npos) << Describe(story);
    const UID storyUID = story.GetUID();
    Reopen();
    const UIDRef reopened = Ref(storyUID);
    EXPECT_NEAR(Box(reopened, 32).Left() - Box(reopened, 0).Left(), 200, 1e-9);
    Run("apply-attr " + std::to_string(storyUID.Get()) + " 0 1 tabs=100L");
    EXPECT_NEAR(Box(reopened, 5).Left() - Box(reopened, 0).Left(), 100, 1e-9);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_NEAR(Box(reopened, 5).Left() - Box(reopened, 0).Left(), 170, 1e-9);
}

TEST_F(LineSetting, TabStopsAreRefusedPastTheirBoundsBothWhenSetAndWhenRead) {
    AttributeBossList list;
    std::vector<TabStop> stops;
    for (int32 n = 0; n < kMaxTabStops; ++n) stops.push_back({PMReal(n), kTabAlignLeft});
    EXPECT_TRUE(TextAttrUtils::AddTabStops(list, stops));
    std::vector<TabStop> tooMany = stops;
    tooMany.push_back({PMReal(kMaxTabStops), kTabAlignLeft});
    EXPECT_FALSE(TextAttrUtils::AddTabStops(list, tooMany));
    EXPECT_TRUE(TextAttrUtils::AddTabStops(list, {{kMaxTabPosition, kTabAlignRight}}));
    EXPECT_FALSE(TextAttrUtils::AddTabStops(list, {{std::nextafter(kMaxTabPosition, 1e9), kTabAlignRight}}));
    EXPECT_FALSE(TextAttrUtils::AddTabStops(list, {{-0.001, kTabAlignLeft}}));
    EXPECT_FALSE(TextAttrUtils::AddTabStops(list, {{50, kTabAlignLeft}, {50, kTabAlignRight}}));  // not ascending
    EXPECT_FALSE(TextAttrUtils::AddTabStops(list, {{50, static_cast<TabAlignment>(4)}}));

    // A stored list of 101 stops (the data there to hold them) is damage, not a list. The stored
    // form: the boss's implementation count, then this one's ID and byte length, then the stop
    // count and 12 bytes a stop; the form of 100 stops is made one longer by hand.
    InterfacePtr<ITextAttrTabStops> attr(CreateObject2<ITextAttrTabStops>(kTextAttrTabStopsBoss));
    ASSERT_TRUE(attr && attr->Set(stops));
    MemoryWriteStream out;
    ASSERT_EQ(ReadWriteBoss(attr.get(), &out), kSuccess);
    const std::vector<uint8> kept = out.GetData();
    auto read = [](const std::vector<uint8>& bytes, std::vector<TabStop>* got) {
        MemoryReadStream in(bytes);
        InterfacePtr<ITextAttrTabStops> back(CreateObject2<ITextAttrTabStops>(kTextAttrTabStopsBoss));
        const ErrorCode err = ReadWriteBoss(back.get(), &in);
        *got = back->Get();
        return std::make_pair(err, in.GetDamage());
    };
    std::vector<TabStop> got;
    EXPECT_EQ(read(kept, &got).first, kSuccess);
    EXPECT_EQ(got, stops);
    // Each int32 as the stream wrote it.
    auto encode = [](int32 value) {
        MemoryWriteStream w;
        w.XferInt32(value);
        return w.GetData();
    };
    auto replace = [](std::vector<uint8>& bytes, const std::vector<uint8>& from, const std::vector<uint8>& to) {
        auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
        ASSERT_NE(at, bytes.end());
        std::copy(to.begin(), to.end(), at);
    };
    std::vector<uint8> longer = kept;
    replace(longer, encode(4 + 12 * kMaxTabStops), encode(4 + 12 * (kMaxTabStops + 1)));
    replace(longer, encode(kMaxTabStops), encode(kMaxTabStops + 1));
    longer.insert(longer.end(), kept.end() - 12, kept.end());
    const auto [err, damage] = read(longer, &got);
    EXPECT_EQ(err, kDocumentDamagedError);
    EXPECT_NE(damage.find("101 tab stops"), std::string::npos) << damage;
    EXPECT_TRUE(got.empty());
}

TEST_F(LineSetting, SuperscriptCentsAreSmallerRaisedCountedAndDrawnSo) {
    // "$9.99" with the cents superscript: 58.3 % of 12 pt, raised 33.3 % of 12 pt.
    UIDRef frame;
    const UIDRef story = SetStory("$9.99", "Helvetica", 12, PMRect(0, 0, 400, 300), &frame);
    const ComposedLine plainLine = TextComposer::GetLines(frame)[0];
    ASSERT_EQ(Apply(story, 3, 2, TextAttrUtils::CreateInt32Attr(kTextAttrPositionBoss, kTextPositionSuperscript)),
              kSuccess);
    const FontFacts facts(FontManager::GetFontFile(kHelvetica));
    const PMReal small = 12 * 0.583, raised = 12 * 0.333;
    const ComposedLine line = TextComposer::GetLines(frame)[0];
    EXPECT_NEAR(line.width,
                facts.Advances("$9.", 12) + facts.Pairs("$9.", 12) + facts.Advances("99", small) +
                    facts.Pairs("99", small),
                1e-9);
    // Raised text that stays under the line's own size moves neither the baseline nor the depth.
    EXPECT_DOUBLE_EQ(line.baseline, plainLine.baseline);
    EXPECT_DOUBLE_EQ(line.bounds.Height(), plainLine.bounds.Height());
    const PMRect cent = Box(story, 3);
    EXPECT_NEAR(cent.Top(), line.baseline - raised - facts.Ascent(small), 1e-9);
    EXPECT_NEAR(cent.Bottom(), line.baseline - raised + facts.Descent(small), 1e-9);
    EXPECT_NEAR(cent.Width(), facts.Advance('9', small), 1e-9);
    // Drawn at that size on the raised baseline.
    bool drawn = false;
    for (const PortCall& c : TextCalls()) {
        if (c.text.GetUTF8String() != "99") continue;
        drawn = true;
        EXPECT_NEAR(c.values[1], line.baseline - raised, 1e-9);
        EXPECT_NEAR(c.xs.at(0), cent.Left(), 1e-9);
    }
    EXPECT_TRUE(drawn);

    // The document's own settings decide size and offset; they are kept with it.
    {
        InterfacePtr<ITextPrefs> prefs(static_cast<ITextPrefs*>(WorkspaceUtils::QueryDocWorkspace(fDB, IID_ITEXTPREFS)));
        ASSERT_TRUE(prefs);
        EXPECT_EQ(prefs->GetSuperscript(), (ScriptSetting{58.3, 33.3}));
        EXPECT_EQ(prefs->GetSubscript(), (ScriptSetting{58.3, 33.3}));
        ASSERT_EQ(InSequence([&] { EXPECT_TRUE(prefs->SetSuperscript({50, 40})); }), kSuccess);
    }
    EXPECT_NEAR(Box(story, 3).Top(), line.baseline - 4.8 - facts.Ascent(6), 1e-9);
    const UID storyUID = story.GetUID();
    Reopen();
    EXPECT_NEAR(Box(Ref(storyUID), 3).Width(), facts.Advance('9', 6), 1e-9);
}

TEST_F(LineSetting, BaselineShiftAndSubscriptMoveTheTextAndDeepenTheLineWhereTheyReachPastIt) {
    const FontFacts facts(FontManager::GetFontFile(kHelvetica));
    struct Case {
        const char* what;
        ClassID cls;
        PMReal value;  // shift in points, or a position
        PMReal rise;   // of the character
        PMReal size;   // it is set at
        PMReal above;  // the line's baseline below its top
        PMReal depth;
    };
    const Case cases[] = {
        {"a shift of 10 pt raises the baseline's room", kTextAttrBaselineShiftBoss, 10, 10, 12, 22, 24.4},
        {"a shift down deepens the line below", kTextAttrBaselineShiftBoss, -3, -3, 12, 12, 12 + 2.4 + 3},
        {"a shift counts up to 5000 pt", kTextAttrBaselineShiftBoss, 5000, 5000, 12, 5012, 5014.4},
        {"and no further", kTextAttrBaselineShiftBoss, 5000.5, 5000, 12, 5012, 5014.4},
        {"subscript", kTextAttrPositionBoss, kTextPositionSubscript, -12 * 0.333, 12 * 0.583, 12,
         12 + 0.2 * 12 * 0.583 + 12 * 0.333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UIDRef story = SetStory("H2O", "Helvetica", 12, PMRect(0, 0, 400, 6000));
        IPMUnknown* attr = c.cls == kTextAttrPositionBoss ? TextAttrUtils::CreateInt32Attr(c.cls, static_cast<int32>(c.value))
                                                          : TextAttrUtils::CreateRealAttr(c.cls, c.value);
        ASSERT_EQ(Apply(story, 1, 1, attr), kSuccess);
        const ComposedLine line = Line(story, 1);
        EXPECT_NEAR(line.baseline - line.bounds.Top(), c.above, 1e-9);
        EXPECT_NEAR(line.bounds.Height(), c.depth, 1e-9);
        EXPECT_NEAR(Box(story, 1).Top(), line.baseline - c.rise - facts.Ascent(c.size), 1e-9);
        bool drawn = false;
        for (const PortCall& call : TextCalls()) {
            if (call.text.GetUTF8String() != "2") continue;
            drawn = true;
            EXPECT_NEAR(call.values[1], line.baseline - c.rise, 1e-9);
        }
        EXPECT_TRUE(drawn);
        ASSERT_EQ(TextUtils::DeleteStory(story), kSuccess);
    }
}

TEST_F(LineSetting, TextPreferencesAreCheckedAtTheirEdgesAndNewDocumentsTakeTheSessions) {
    InterfacePtr<ITextPrefs> session(GetSessionWorkspace(), UseDefaultIID());
    ASSERT_TRUE(session);
    struct Case {
        ScriptSetting setting;
        bool accepted;
    };
    const Case cases[] = {
        {{1, 0}, true},
        {{200, 0}, true},
        {{std::nextafter(1.0, 0.0), 0}, false},
        {{std::nextafter(200.0, 1e9), 0}, false},
        {{50, -500}, true},
        {{50, 500}, true},
        {{50, std::nextafter(-500.0, -1e9)}, false},
        {{50, std::nextafter(500.0, 1e9)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.setting.size << " " << c.setting.position);
        EXPECT_EQ(session->SetSubscript(c.setting), c.accepted);
        EXPECT_EQ(session->GetSubscript() == c.setting, c.accepted);
        ASSERT_TRUE(session->SetSubscript(ScriptSetting()));
    }
    // Stored settings are read under the same rules: a size of 200 % reads back, one just past it
    // is damage and leaves the defaults.
    for (const PMReal size : {200.0, std::nextafter(200.0, 1000.0)}) {
        SCOPED_TRACE(size);
        InterfacePtr<ITextPrefs> stored(CreateObject2<ITextPrefs>(kWorkspaceBoss));
        ASSERT_TRUE(stored && stored->SetSuperscript({200, 10}));
        MemoryWriteStream out;
        ASSERT_EQ(ReadWriteBoss(stored.get(), &out), kSuccess);
        std::vector<uint8> bytes = out.GetData();
        MemoryWriteStream from, to;
        PMReal was = 200, now = size;
        from.XferReal(was);
        to.XferReal(now);
        auto at = std::search(bytes.begin(), bytes.end(), from.GetData().begin(), from.GetData().end());
        ASSERT_NE(at, bytes.end());
        std::copy(to.GetData().begin(), to.GetData().end(), at);
        MemoryReadStream in(bytes);
        InterfacePtr<ITextPrefs> back(CreateObject2<ITextPrefs>(kWorkspaceBoss));
        const ErrorCode err = ReadWriteBoss(back.get(), &in);
        const bool valid = size <= 200;
        EXPECT_EQ(err, valid ? kSuccess : kDocumentDamagedError);
        EXPECT_EQ(back->GetSuperscript(), valid ? (ScriptSetting{200, 10}) : ScriptSetting());
        if (!valid) {
            EXPECT_NE(in.GetDamage().find("superscript"), std::string::npos) << in.GetDamage();
        }
    }

    ASSERT_TRUE(session->SetSuperscript({70, 30}));
    IDocument* doc = DocumentManager::NewDocument(PMString("Second"));
    ASSERT_NE(doc, nullptr);
    InterfacePtr<ITextPrefs> prefs(
        static_cast<ITextPrefs*>(WorkspaceUtils::QueryDocWorkspace(doc->GetDocDataBase(), IID_ITEXTPREFS)));
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->GetSuperscript(), (ScriptSetting{70, 30}));
    ASSERT_EQ(DocumentManager::CloseDocument(doc), kSuccess);
}

TEST_F(LineSetting, LinesBreakAfterHyphensAndDashesInsideWords) {
    // 60 pt of Courier at 10 pt hold ten characters.
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"after a hyphen", "abcd-efghij", {"0+5", "5+7"}},
        {"after U+2010", "abcd\xE2\x80\x90" "efghij", {"0+5", "5+7"}},
        {"after an en dash", "abcd\xE2\x80\x93" "efghij", {"0+5", "5+7"}},
        {"after an em dash", "abcd\xE2\x80\x94" "efghij", {"0+5", "5+7"}},
        {"not before a digit", "abcd-5fghij", {"0+10", "10+2"}},
        {"not after a hyphen opening a word", "-bcdefghijk", {"0+10", "10+2"}},
        {"a space after the hyphen breaks there anyway", "abcd- fghijk", {"0+6", "6+7"}},
        {"a discretionary hyphen takes no room inside a line", "abcd\xC2\xAD" "efghij", {"0+12"}},
        {"... and breaks with its hyphen shown", "abcde\xC2\xAD" "fghijk", {"0+6", "6+7"}},
        {"... where that hyphen still fits", "abcdefghi\xC2\xAD" "jk", {"0+10", "10+3"}},
        {"... and not where it would not", "abcdefghij\xC2\xAD" "k", {"0+11", "11+2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIDRef frame;
        SetStory(c.text, "Courier", 10, PMRect(0, 0, 60, 400), &frame);
        EXPECT_EQ(Spans(TextComposer::GetLines(frame)), c.lines);
        ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(frame)), kSuccess);
    }

    // The hyphen a line breaks at is counted, bounded and drawn; an unused one is not drawn.
    UIDRef frame;
    const UIDRef story = SetStory("abcde\xC2\xAD" "fghijk", "Courier", 10, PMRect(0, 0, 60, 400), &frame);
    EXPECT_DOUBLE_EQ(TextComposer::GetLines(frame)[0].width, 36);
    EXPECT_DOUBLE_EQ(Box(story, 5).Width(), 6);
    std::vector<std::string> drawn;
    for (const PortCall& c : TextCalls()) drawn.push_back(c.text.GetUTF8String());
    EXPECT_EQ(drawn, (std::vector<std::string>{"abcde-", "fghijk"}));
    ASSERT_EQ(LayoutUtils::ResizeItem(frame, PMRect(0, 0, 200, 400)), kSuccess);
    drawn.clear();
    for (const PortCall& c : TextCalls()) drawn.push_back(c.text.GetUTF8String());
    EXPECT_EQ(drawn, (std::vector<std::string>{"abcde", "fghijk"}));
}

TEST_F(LineSetting, AnInlineItemTakesItsWidthOnTheLineAndItsHeightAboveTheBaseline) {
    const UIDRef story = SetStory("ab\xEF\xBF\xBC" "cd", "Courier", 10);
    const ComposedLine before = Line(story, 0);
    // A U+FFFC that anchors nothing takes no room.
    EXPECT_DOUBLE_EQ(before.width, 24);
    EXPECT_DOUBLE_EQ(before.baseline - before.bounds.Top(), 10);

    const UIDRef item = NewFrame(PMRect(300, 300, 320, 330));  // 20 by 30
    ASSERT_TRUE(TextUtils::AnchorItem(story, 2, item).IsValid());
    const ComposedLine line = Line(story, 0);
    EXPECT_DOUBLE_EQ(line.width, 44);
    EXPECT_DOUBLE_EQ(line.baseline - line.bounds.Top(), 30);
    EXPECT_DOUBLE_EQ(line.bounds.Height(), 32);  // and the text's fifth of a size below
    EXPECT_DOUBLE_EQ(Box(story, 3).Left() - Box(story, 0).Left(), 32);
    const PMRect box = Box(story, 2);
    EXPECT_DOUBLE_EQ(box.Width(), 20);
    EXPECT_DOUBLE_EQ(box.Top(), line.baseline - 30);
    EXPECT_DOUBLE_EQ(box.Bottom(), line.baseline);
    // Undoing the anchoring gives the character back its nothing.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_DOUBLE_EQ(Line(story, 0).width, 24);
}

// --- Drawing --------------------------------------------------------------------------------

struct Ink {
    int left = -1, right = -1;  // columns holding ink
    int reddish = 0, darkGrey = 0;
};

// The ink of the pixels [left, right) x [top, bottom) of a PNG: its leftmost and rightmost
// non-white columns, and how many pixels are clearly red or clearly black-grey.
Ink InkOf(const std::string& png, int left, int top, int right, int bottom) {
    Ink ink;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const int width = cairo_image_surface_get_width(s), height = cairo_image_surface_get_height(s);
        for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
            for (int x = std::max(left, 0); x < std::min(right, width); ++x) {
                const int r = row[x] >> 16 & 0xFF, g = row[x] >> 8 & 0xFF, b = row[x] & 0xFF;
                if (r > 200 && g > 200 && b > 200) continue;
                if (ink.left < 0) ink.left = x;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                if (r > 150 && g < 100 && b < 100) ++ink.reddish;
                if (r < 100 && g < 100 && b < 100) ++ink.darkGrey;
            }
        }
    }
    cairo_surface_destroy(s);
    return ink;
}

TEST_F(LineSetting, AJustifiedLineIsDrawnAtItsComposedWidth) {
    // A frame away from the page's edges; rendered at 4 pixels a point without screen marks the
    // frame's edge would confuse, so a snapshot-like render through a recording port.
    UIDRef frame;
    const UIDRef story = SetStory("one two three four five six seven eight nine ten", "Helvetica", 12,
                                  PMRect(100, 100, 300, 300), &frame);
    ASSERT_EQ(Apply(story, 0, 1, TextAttrUtils::CreateInt32Attr(kTextAttrAlignmentBoss, kTextAlignJustify),
                    kParaAttrStrandBoss),
              kSuccess);
    const ComposedLine first = TextComposer::GetLines(frame)[0];
    EXPECT_DOUBLE_EQ(first.width, 200);
    // The first line's characters are drawn where the line put them: its last word ends at the
    // column's right edge.
    const std::vector<PortCall> texts = TextCalls();
    ASSERT_FALSE(texts.empty());
    ASSERT_EQ(texts[0].xs.size(), static_cast<size_t>(first.span));
    const FontFacts facts(FontManager::GetFontFile(kHelvetica));
    // The last character before the space the line breaks after.
    const size_t last = static_cast<size_t>(first.span) - 2;
    const char16_t ch = TextUtils::GetText(story).GetUTF16String()[static_cast<size_t>(first.start) + last];
    EXPECT_NEAR(texts[0].xs[last] + facts.Advance(ch, 12) - Box(story, first.start).Left(), 200, 1e-9);

    RecordingPort port;
    PageDrawingOptions options;
    options.screenMarks = false;
    ASSERT_EQ(PageDrawing::DrawPage(LayoutUtils::GetNthPage(fDB, 0), &port, options), kSuccess);
    const std::string png = (fRoot / "justified.png").string();
    std::string problem;
    ASSERT_EQ(port.RenderPNG(PMRect(0, 0, 400, 400), 4, png, &problem), kSuccess) << problem;
    const Ink ink = InkOf(png, 0, 4 * 100, 4 * 400, 4 * (100 + static_cast<int>(first.bounds.Height())));
    // The ink spans the column, less the side bearings of the first and last glyphs (under a point).
    EXPECT_GE(ink.left, 4 * 100);
    EXPECT_LE(ink.left, 4 * 101);
    EXPECT_LE(ink.right, 4 * 300 + 1);
    EXPECT_GE(ink.right, 4 * 299);
}

TEST_F(LineSetting, TextIsDrawnInItsFillColour) {
    UIDRef frame;
    const UIDRef story = SetStory("RED", "Helvetica", 48, PMRect(100, 100, 300, 200), &frame);
    const UID red = WorkspaceUtils::CreateProcessSwatch(fDB, {0, 100, 100, 0});
    ASSERT_TRUE(red.IsValid());
    const std::string id = std::to_string(story.GetUID().Get());
    // Rendered through the host's own verb, as a person would look at the page.
    auto render = [&](const char* name) {
        const std::string png = (fRoot / name).string();
        Run("render 1 " + png);
        return InkOf(png, 101, 105, 299, 160);
    };
    const Ink black = render("black.png");
    EXPECT_GT(black.darkGrey, 100);
    EXPECT_EQ(black.reddish, 0);
    Run("apply-attr " + id + " 0 3 color=" + std::to_string(red.Get()));
    const Ink coloured = render("red.png");
    EXPECT_GT(coloured.reddish, 100);
    EXPECT_EQ(coloured.darkGrey, 0);
    // Text in the None swatch shows nothing.
    Run("apply-attr " + id + " 0 3 color=None");
    EXPECT_TRUE(TextCalls().empty());
}

}  // namespace
