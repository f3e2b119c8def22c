// The marks that show tags on screen, drawn as the host draws a page: the underlines of tagged
// runs in their link's colour with their rule and style marks, the control-box label and the
// frame-tag icon, each ruled in or out by the drawing's draw flags.
#include "model/DataTagAttrTestSupport.h"

#include "DataTagAttrIDs.h"
#include "DataTagManager.h"
#include "EngineState.h"
#include "FontManager.h"
#include "FrameTagData.h"
#include "GraphicsPort.h"
#include "IGeometry.h"
#include "TextComposer.h"
#include "ITextAdornment.h"
#include "ITextAttributes.h"
#include "ItemDataBlocks.h"
#include "LayoutUtils.h"
#include "LinkRecordForm.h"
#include "MainPrefs.h"
#include "ItemMarks.h"
#include "PdfPlaceOptions.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "RunStateHelpers.h"
#include "TagAdornments.h"
#include "TagBlocks.h"
#include "TagCommands.h"
#include "TagTestSupport.h"
#include "TestHelpers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

// Under the built-in definition's name, so that the plug-in starts with it.
const char kDefinitions[] =
    "\"Default Definition\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Blue\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\t0 0 65535 true useColorAttr;\r\n"
    "\t\"Locked\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\tlocked;\r\n";

void SetName(unsigned char* field, const char* text) {
    field[0] = static_cast<unsigned char>(std::strlen(text));
    std::memcpy(field + 1, text, field[0]);
}

struct LinkSpec {
    const char* extraction = "Name";
    const char* rule = "";
    const char* style = "";
    bool locked = false;
};

class TagAdornmentsTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        Relaunch({});
    }

    // The adornments run in the data-merge plug-in, which reads its preferences and definitions
    // when it starts: the settings are saved, the session started again and a fresh document
    // made, with "ab word cd" in a frame.
    void Relaunch(const std::vector<std::pair<PrefByte, uint8>>& prefs) {
        SetDefaultPrefs(0);
        for (const auto& [field, value] : prefs) MainPrefs.Set(field, value);
        std::string prefsPath;
        ASSERT_TRUE(GetPrefsFilePath(prefsPath, true));
        // Both files are written while the plug-in is not running: it saves its own as it stops.
        StopSession();
        std::ofstream(prefsPath, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(&MainPrefs), sizeof MainPrefs);
        const std::filesystem::path folder = fRoot / "UserData" / "Velmora" / "PX Tag Display";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Record Definitions", std::ios::binary | std::ios::trunc) << kDefinitions;
        ASSERT_EQ(HostSession::Start(fOptions), kSuccess);
        gEngineState.ProductMode = kProductModeMerge;
        InitTagStamps();
        fDoc = DocumentManager::NewDocument(PMString("Text"));
        ASSERT_NE(fDoc, nullptr);
        fDB = fDoc->GetDocDataBase();
        fStory = NewStory("ab word cd");
        fFrame = NewFrame(PMRect(36, 36, 300, 200));
        ASSERT_TRUE(TextUtils::CreateTextFrame(fFrame, fStory).IsValid());
    }

    // A tag of `mode` (its attribute class and product word); `table` names another word.
    void Tag(int32 start, int32 length, const LinkSpec& wanted, UIDRef story = UIDRef(),
             int16 mode = kProductModeMerge, const char* table = nullptr) const {
        if (!story.IsValid()) story = fStory;
        dbLinkRec link = tag_testing::MakeLink("1", wanted.extraction);
        SetName(link.ruleName, wanted.rule);
        SetName(link.styleRecord, wanted.style);
        link.locked = wanted.locked ? 1 : 0;
        const InterfacePtr<ITGPXDataTagTextAttr> tag = tag_testing::MakeTextTag(link, mode);
        ASSERT_NE(tag, nullptr);
        if (table) tag->SetTable(PMString(table));
        ASSERT_EQ(ApplyTagAttributeToRange(Model(story), start, length, tag.get()), kSuccess);
    }

    std::vector<std::string> Draw(uint32 flags = kDrawFlagScreen) const {
        RecordingPort port;
        PageDrawingOptions options;
        options.drawFlags = flags;
        EXPECT_EQ(PageDrawing::DrawPage(LayoutUtils::GetNthPage(fDB, 0), &port, options), kSuccess);
        return port.Describe();
    }

    // What a page drew, carried into the page's coordinates through the transforms in force: each
    // drawn character at its place on its baseline, and the ends of each line.
    struct PageDrawn {
        struct Char {
            char16_t ch;
            PMPoint at;
        };
        std::vector<Char> chars;
        std::vector<std::pair<PMPoint, PMPoint>> lines;
    };
    PageDrawn DrawnOnPage(uint32 flags = kDrawFlagScreen) const {
        RecordingPort port;
        PageDrawingOptions options;
        options.drawFlags = flags;
        EXPECT_EQ(PageDrawing::DrawPage(LayoutUtils::GetNthPage(fDB, 0), &port, options), kSuccess);
        PageDrawn drawn;
        std::vector<PMMatrix> saved;
        PMMatrix current;
        for (const PortCall& c : port.GetCalls()) {
            const PMReal* v = c.values;
            if (c.kind == PortCall::kSave) saved.push_back(current);
            if (c.kind == PortCall::kRestore && !saved.empty()) {
                current = saved.back();
                saved.pop_back();
            }
            if (c.kind == PortCall::kConcat) current = PMMatrix(v[0], v[1], v[2], v[3], v[4], v[5]) * current;
            if (c.kind == PortCall::kLine) {
                drawn.lines.emplace_back(current.TransformPoint(PMPoint(v[0], v[1])),
                                         current.TransformPoint(PMPoint(v[2], v[3])));
            }
            if (c.kind != PortCall::kText) continue;
            const std::u16string text = c.text.GetUTF16String();
            for (size_t i = 0; i < text.size() && i < c.xs.size(); ++i)
                drawn.chars.push_back({text[i], current.TransformPoint(PMPoint(c.xs[i], v[1]))});
        }
        return drawn;
    }

    // Each line drawn, with the colour and width in force: "color R G B | line-width W | line X1 Y1
    // X2 Y2". Only adornments draw lines on a page.
    static std::vector<std::string> Lines(const std::vector<std::string>& calls) {
        std::vector<std::string> lines;
        std::string colour, width;
        for (const std::string& call : calls) {
            if (call.rfind("color ", 0) == 0) colour = call;
            if (call.rfind("line-width ", 0) == 0) width = call;
            if (call.rfind("line ", 0) == 0) lines.push_back(colour + " | " + width + " | " + call);
        }
        return lines;
    }

    static std::vector<std::string> Matching(const std::vector<std::string>& calls, const std::string& start) {
        std::vector<std::string> found;
        for (const std::string& call : calls)
            if (call.rfind(start, 0) == 0) found.push_back(call);
        return found;
    }

    // The merge-mode underline's run in the frame, and what drawing hands it.
    TextAdornmentCall Run() const {
        const std::vector<TextAdornmentCall> runs = TextAdornments::GetRuns(fFrame, kTGPXDataTagAdornmentBoss);
        EXPECT_EQ(runs.size(), 1u);
        return runs.empty() ? TextAdornmentCall() : runs[0];
    }

    static std::string Number(PMReal v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", v);
        std::string s = text;
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
        return s;
    }

    UIDRef fStory, fFrame;
};

// The underline of "word" (3..6): one 2-unit line just under the baseline in the tag's colour, then
// the marks of a rule (green) and a style (blue) at 3.5 and 4.5.
TEST_F(TagAdornmentsTest, UnderlineColourAndMarksFollowTheLink) {
    const std::string green = "color 0.06 1 0.06", blue = "color 0.01 0.67 0.92";
    const struct {
        const char* what;
        LinkSpec link;
        std::vector<std::pair<PrefByte, uint8>> prefs;
        std::string colour;              // of line 1
        std::string second, third;       // empty: no marks drawn
    } cases[] = {
        {"plain", {}, {}, green, "", ""},
        {"extraction colour", {"Blue"}, {}, "color 0 0 1", "", ""},
        {"locked link", {"Blue", "", "", true}, {}, "color 1 0 0", "", ""},
        {"locked extraction record", {"Locked"}, {}, "color 1 0 0", "", ""},
        {"colour switch off", {"Blue", "", "", true}, {{kPrefTagColourByLink, 0}}, green, "", ""},
        {"rule", {"Name", "Rule1"}, {}, green, green, green},
        {"style", {"Name", "", "Bold"}, {}, green, blue, blue},
        {"rule and style", {"Name", "Rule1", "Bold"}, {}, green, green, blue},
        {"marks switched off", {"Name", "Rule1", "Bold"}, {{kPrefTagMarksShown, 0}}, green, "", ""},
        {"extraction record missing", {"Gone", "Rule1", "Bold", true}, {}, green, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.prefs.empty()) Relaunch(c.prefs);
        Tag(3, 4, c.link);
        const TextAdornmentCall run = Run();
        EXPECT_EQ(run.run.start, 3);
        EXPECT_EQ(run.run.length, 4);
        const std::string from = Number(run.run.x), to = Number(run.run.x + run.glyphs.TotalWidth());
        auto line = [&](const std::string& colour, const char* width, const char* y) {
            return colour + " | line-width " + width + " | line " + from + " " + y + " " + to + " " + y;
        };
        std::vector<std::string> expected = {line(c.colour, "2", "1")};
        if (!c.second.empty()) expected.push_back(line(c.second, "1", "3.5"));
        if (!c.third.empty()) expected.push_back(line(c.third, "1", "4.5"));
        EXPECT_EQ(Lines(Draw()), expected);
        if (!c.prefs.empty()) Relaunch({});
    }
}

// Each mode's underline takes its own tags only: the catalog mode's in its blue, and a tag whose
// product word is another mode's keeps the default colour without marks.
TEST_F(TagAdornmentsTest, EachModesUnderlineKnowsItsOwnTags) {
    const std::string green = "color 0.06 1 0.06", blue = "color 0.01 0.67 0.92";
    const struct {
        const char* what;
        int16 mode;
        const char* table;  // null: the mode's own word
        ClassID adornment;
        std::vector<std::string> colours;  // of the lines drawn, in order
    } cases[] = {
        {"catalog", kProductModeCatalog, nullptr, kTGDataTagAdornmentBoss, {blue, green, green}},
        {"catalog class, merge word", kProductModeCatalog, "Plexora", kTGDataTagAdornmentBoss, {blue}},
        {"merge class, catalog word", kProductModeMerge, "Tarrigo", kTGPXDataTagAdornmentBoss, {green}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Relaunch({});
        Tag(3, 4, {"Name", "Rule1"}, fStory, c.mode, c.table);
        ASSERT_EQ(TextAdornments::GetRuns(fFrame, c.adornment).size(), 1u);
        std::vector<std::string> colours;
        for (const std::string& line : Lines(Draw())) colours.push_back(line.substr(0, line.find(" |")));
        EXPECT_EQ(colours, c.colours);
    }
}

// The ink bounds reach 5 below the baseline with a rule or style mark, shown or not, else 2.
TEST_F(TagAdornmentsTest, InkBoundsAreTwoOrFiveDeep) {
    InterfacePtr<ITextAdornment> adornment(CreateObject2<ITextAdornment>(kTGPXDataTagAdornmentBoss));
    ASSERT_TRUE(adornment);
    EXPECT_EQ(adornment->GetDrawPriority(), -1073777213.0);
    adornment.reset();
    Relaunch({{kPrefTagMarksShown, 0}});
    adornment = InterfacePtr<ITextAdornment>(CreateObject2<ITextAdornment>(kTGPXDataTagAdornmentBoss));
    for (const auto& [link, depth] : {std::pair<LinkSpec, PMReal>{{}, 2}, {{"Name", "Rule1"}, 5}, {{"Name", "", "B"}, 5}}) {
        SCOPED_TRACE(depth);
        Tag(3, 4, link);
        TextAdornmentCall run = Run();
        PMRect bounds(-1, -1, -1, -1);
        adornment->GetInkBounds(&bounds, kTGPXDataTagAdornmentBoss, &run.run, &run.render, &run.glyphs);
        EXPECT_EQ(bounds, PMRect(run.run.x, run.run.y, run.run.x + run.glyphs.TotalWidth(), run.run.y + depth));
        // Without glyph data nothing is written.
        PMRect untouched(-1, -1, -1, -1);
        adornment->GetInkBounds(&untouched, kTGPXDataTagAdornmentBoss, &run.run, &run.render, nullptr);
        EXPECT_EQ(untouched, PMRect(-1, -1, -1, -1));
    }
}

// A snapshot draws no underline; an exported page only with the output switch (byte 3159) set; the
// underline switch turns them all off.
TEST_F(TagAdornmentsTest, DrawFlagsAndSwitchesRuleTheUnderlineOut) {
    const struct {
        uint32 flags;
        uint8 inOutput, shown;
        size_t lines;
    } cases[] = {
        {kDrawFlagScreen, 0, 1, 1}, {kDrawFlagSnapshot, 1, 1, 0}, {kDrawFlagOutput, 0, 1, 0},
        {kDrawFlagOutput, 1, 1, 1}, {kDrawFlagScreen, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << int(c.inOutput) << int(c.shown));
        Relaunch({{kPrefTagUnderlinesInOutput, c.inOutput}, {kPrefTagUnderlinesShown, c.shown}});
        Tag(3, 4, {});
        EXPECT_EQ(Lines(Draw(c.flags)).size(), c.lines);
    }
}

// A run holding an inline frame is underlined in the default colour without marks; a run whose
// last character is a return that draws nothing is underlined without it.
TEST_F(TagAdornmentsTest, OwnedItemsAndUndrawnEndsAreLeftOut) {
    const UIDRef inline_ = TextUtils::AnchorItem(fStory, 4, NewFrame(PMRect(0, 0, 8, 8)));
    ASSERT_TRUE(inline_.IsValid());
    Tag(3, 5, {"Blue", "Rule1"});
    const std::vector<std::string> lines = Lines(Draw());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("color 0.06 1 0.06", 0), 0u) << lines[0];

    const UIDRef story = NewStory("xy\rzz");
    const UIDRef frame = NewFrame(PMRect(36, 300, 300, 400));
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
    InterfacePtr<ITGPXDataTagTextAttr> tag = TagAt(fStory, 3, kTGPXDataTagTextAttrBoss);
    ASSERT_EQ(ApplyTextAttribute(Model(story), 0, 3, tag.get()), kSuccess);
    const std::vector<TextAdornmentCall> runs = TextAdornments::GetRuns(frame, kTGPXDataTagAdornmentBoss);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].glyphs.ids.back(), -1);
    const PMReal shown = runs[0].glyphs.TotalWidth() - runs[0].glyphs.widths.back();
    const std::string expected = "line " + Number(runs[0].run.x) + " 1 " + Number(runs[0].run.x + shown) + " 1";
    std::vector<std::string> drawn = Matching(Draw(), "line ");
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), expected), drawn.end()) << expected;
}

// Text on a frame's path is underlined glyph by glyph along the path.
TEST_F(TagAdornmentsTest, PathTextIsUnderlinedGlyphByGlyph) {
    const UIDRef path = TextComposer::CreatePathText(fFrame, WideString("ab"));
    ASSERT_TRUE(path.IsValid());
    InterfacePtr<ITGPXDataTagTextAttr> tag;
    Tag(3, 4, {});
    tag = TagAt(fStory, 3, kTGPXDataTagTextAttrBoss);
    ASSERT_EQ(ApplyTextAttribute(Model(path), 0, 2, tag.get()), kSuccess);
    const std::vector<TextAdornmentCall> runs = TextAdornments::GetRuns(fFrame, kTGPXDataTagAdornmentBoss);
    ASSERT_EQ(runs.size(), 2u);
    const TextAdornmentCall& onPath = runs[1];
    ASSERT_TRUE(onPath.run.IsPerGlyph());
    ASSERT_EQ(onPath.run.glyphTransforms.size(), 2u);
    // The path starts at the frame's top-left corner and runs right: each glyph's segment lies one
    // unit under the path, from its own start to its own width.
    InterfacePtr<IGeometry> geometry(fFrame, UseDefaultIID());
    const PMRect inner = geometry->GetInnerBounds();
    const PMReal a = onPath.glyphs.widths[0], b = onPath.glyphs.widths[1];
    const std::string x0 = Number(inner.Left()), x1 = Number(inner.Left() + a), x2 = Number(inner.Left() + a + b);
    const std::string y = Number(inner.Top() + 1);
    const std::vector<std::string> lines = Matching(Draw(), "line ");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "line " + x0 + " " + y + " " + x1 + " " + y);
    EXPECT_EQ(lines[2], "line " + x1 + " " + y + " " + x2 + " " + y);
}

// The underline lies where composition set the run: from its first character's place to the next
// character's (tracking, justified spaces and tabs count), one unit under the baseline its
// characters stand on (a raised run's own, that of a line after a table).
TEST_F(TagAdornmentsTest, TheUnderlineFollowsTheComposedRun) {
    const std::string filler = " cd ef gh ij kl mn op qr st uv wx yz ab cd ef gh ij kl mn op qr st uv wx yz ab cd";
    const struct {
        const char* what;
        std::string text;
        const char* tagged;  // its first occurrence in the text is tagged
        std::function<void(const UIDRef& story)> set;
    } cases[] = {
        {"tracking", "ab tracked cd", "tracked",
         [](const UIDRef& story) {
             ASSERT_EQ(TextAttrUtils::ApplyAttribute(
                           story, 0, 13,
                           InterfacePtr<IPMUnknown>(TextAttrUtils::CreateRealAttr(kTextAttrTrackingBoss, 200)).get()),
                       kSuccess);
         }},
        {"justified spaces", "ab justified" + filler, "ab justified",
         [](const UIDRef& story) {
             ASSERT_EQ(TextAttrUtils::ApplyAttribute(
                           story, 0, 1,
                           InterfacePtr<IPMUnknown>(TextAttrUtils::CreateInt32Attr(kTextAttrAlignmentBoss,
                                                                                   kTextAlignJustify))
                               .get(),
                           kParaAttrStrandBoss),
                       kSuccess);
         }},
        {"superscript", "ab raised cd", "raised",
         [](const UIDRef& story) {
             ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 3, 6,
                                                     InterfacePtr<IPMUnknown>(TextAttrUtils::CreateInt32Attr(
                                                                                  kTextAttrPositionBoss,
                                                                                  kTextPositionSuperscript))
                                                         .get()),
                       kSuccess);
         }},
        {"after a tab", "ab\ttabbed cd", "tabbed", [](const UIDRef&) {}},
        {"after a table", "ab\rtabled cd", "tabled",
         [](const UIDRef& story) { ASSERT_TRUE(TextUtils::InsertTable(story, 3, 2, 2).IsValid()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Relaunch({});
        const UIDRef story = NewStory(c.text.c_str());
        ASSERT_TRUE(TextUtils::CreateTextFrame(NewFrame(PMRect(36, 250, 300, 500)), story).IsValid());
        c.set(story);
        const std::string tagged = c.tagged;
        const size_t start = Text(story).find(tagged);
        ASSERT_NE(start, std::string::npos);
        Tag(static_cast<int32>(start), static_cast<int32>(tagged.size()), {}, story);

        const PageDrawn drawn = DrawnOnPage();
        ASSERT_EQ(drawn.lines.size(), 1u);
        const std::u16string wanted(tagged.begin(), tagged.end());
        size_t at = 0;
        while (at + wanted.size() < drawn.chars.size()) {
            bool same = true;
            for (size_t i = 0; i < wanted.size() && same; ++i) same = drawn.chars[at + i].ch == wanted[i];
            if (same) break;
            ++at;
        }
        ASSERT_LT(at + wanted.size(), drawn.chars.size());
        const PMPoint first = drawn.chars[at].at, next = drawn.chars[at + wanted.size()].at;
        const auto& [from, to] = drawn.lines[0];
        EXPECT_NEAR(from.X(), first.X(), 1e-6);
        EXPECT_NEAR(to.X(), next.X(), 1e-6);
        EXPECT_NEAR(from.Y(), first.Y() + 1, 1e-6);
        EXPECT_NEAR(to.Y(), first.Y() + 1, 1e-6);
    }
}

// A discretionary hyphen that a line breaks at shows as a hyphen, and is underlined with its run.
TEST_F(TagAdornmentsTest, AShownDiscretionaryHyphenIsUnderlined) {
    const PMString times("Times"), regular("Regular");
    const PMReal shown = FontManager::MeasureText(times, regular, 12, WideString("hy-"));
    const PMReal dash = FontManager::MeasureText(times, regular, 12, WideString("-"));
    const UIDRef story = NewStory("hy\u00ADphen");
    ASSERT_TRUE(TextUtils::CreateTextFrame(NewFrame(PMRect(36, 250, 36 + shown + 1, 300)), story).IsValid());
    Tag(0, 3, {}, story);
    const PageDrawn drawn = DrawnOnPage();
    ASSERT_EQ(drawn.lines.size(), 1u);
    auto dashAt = std::find_if(drawn.chars.begin(), drawn.chars.end(), [](const auto& c) { return c.ch == u'-'; });
    ASSERT_NE(dashAt, drawn.chars.end());
    ASSERT_GE(dashAt - drawn.chars.begin(), 2);
    EXPECT_NEAR(drawn.lines[0].first.X(), (dashAt - 2)->at.X(), 1e-6);
    EXPECT_NEAR(drawn.lines[0].second.X(), dashAt->at.X() + dash, 1e-6);
}

// Text no frame shows draws no underline: the overset end of a story, and of a path's text.
TEST_F(TagAdornmentsTest, TextNotShownIsNotUnderlined) {
    const UIDRef story = NewStory("ab\rcd\ref\rgh\rij\rkl\rmn\rop\rword");
    const UIDRef frame = NewFrame(PMRect(36, 250, 300, 280));
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
    ASSERT_GE(TextComposer::GetOversetIndex(story), 0);
    ASSERT_LE(TextComposer::GetOversetIndex(story), 24);
    Tag(24, 4, {}, story);
    std::string longPath;
    for (int i = 0; i < 200; ++i) longPath += "m";
    const UIDRef path = TextComposer::CreatePathText(frame, WideString((longPath + "word").c_str()));
    ASSERT_TRUE(path.IsValid());
    InterfacePtr<ITGPXDataTagTextAttr> tag = TagAt(story, 24, kTGPXDataTagTextAttrBoss);
    ASSERT_EQ(ApplyTextAttribute(Model(path), 200, 4, tag.get()), kSuccess);
    EXPECT_TRUE(TextAdornments::GetRuns(frame, kTGPXDataTagAdornmentBoss).empty());
    EXPECT_TRUE(Lines(Draw()).empty());
}

// ---- Page-item marks --------------------------------------------------------------------------

class PageItemMarksTest : public TagAdornmentsTest {
protected:
    void SetKind(const UIDRef& item, int32 kind) const {
        void* block = AllocateMemoryBlock(sizeof kind);
        ASSERT_NE(block, nullptr);
        std::memcpy(block, &kind, sizeof kind);
        ASSERT_TRUE(SetItemDataBlock(item, kItemDataPageItem, kControlBoxTagKey, block, sizeof kind, kProductModeMerge));
    }
    static std::string Hex(uint32 v) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%X", v);
        return text;
    }
};

// Kind 1 shows " Number of Copies " in yellow on a black box standing on the frame's top-left
// corner; on screen only.
TEST_F(PageItemMarksTest, AControlBoxShowsItsKindOnItsTopLeftCorner) {
    const UIDRef box = NewFrame(PMRect(100, 300, 200, 400));
    SetKind(box, 1);
    ASSERT_EQ(LayoutUtils::AddAdornment(UIDList(box), kTGPXControlBoxAdornmentBoss), kSuccess);
    const FontMetrics m = FontManager::GetMetrics(PMString("Helvetica"), PMString("Regular"), 18);
    const PMReal width =
        FontManager::MeasureText(PMString("Helvetica"), PMString("Regular"), 18, WideString(" Number of Copies "));
    InterfacePtr<IGeometry> geometry(box, UseDefaultIID());
    const PMRect inner = geometry->GetInnerBounds();
    const PMReal baseline = inner.Top() - m.descent;
    const std::vector<std::string> calls = Draw();
    const std::vector<std::string> expected = {
        "font \"Helvetica\" 18",
        "color 0 0 0",
        "rect " + Number(inner.Left()) + " " + Number(baseline - m.ascent) + " " + Number(inner.Left() + width) + " " +
            Number(inner.Top()) + " fill",
        "color 1 1 0",
        "text " + Number(inner.Left()) + " " + Number(baseline) + " \" Number of Copies \"",
    };
    auto at = std::search(calls.begin(), calls.end(), expected.begin(), expected.end());
    EXPECT_NE(at, calls.end()) << testing::PrintToString(calls);
    for (uint32 flags : {uint32(kDrawFlagOutput), uint32(kDrawFlagSnapshot), uint32(kDrawFlagScreen | kDrawFlagSnapshot)}) {
        SCOPED_TRACE(flags);
        EXPECT_TRUE(Matching(Draw(flags), "font \"Helvetica\" 18").empty());
    }
}

// No kind (or one out of range) draws nothing, but the painted bounds are as wide as the
// 255-digit text, so that any label there could be is repainted.
TEST_F(PageItemMarksTest, AControlBoxWithoutAKindDrawsNothingButKeepsRoomForAnyLabel) {
    const UIDRef box = NewFrame(PMRect(100, 300, 200, 400));
    ASSERT_EQ(LayoutUtils::AddAdornment(UIDList(box), kTGPXControlBoxAdornmentBoss), kSuccess);
    InterfacePtr<IAdornmentShape> shape(CreateObject2<IAdornmentShape>(kTGPXControlBoxAdornmentBoss));
    ASSERT_TRUE(shape);
    std::string digits;
    for (int i = 0; i < 255; ++i) digits += char('1' + (i % 10 == 9 ? -1 : i % 10));
    const FontMetrics m = FontManager::GetMetrics(PMString("Helvetica"), PMString("Regular"), 18);
    const PMReal wide = FontManager::MeasureText(PMString("Helvetica"), PMString("Regular"), 18, WideString(digits));
    PMMatrix toView;
    toView.Scale(2, 2);
    toView.Translate(10, 20);
    const PMRect itemBounds = toView.TransformRect(PMRect(0, 0, 100, 100));
    for (int32 kind : {-1, 6}) {
        SCOPED_TRACE(kind);
        if (kind >= 0) SetKind(box, kind);
        EXPECT_TRUE(Matching(Draw(), "font \"Helvetica\" 18").empty());
        const PMRect painted = shape->GetPaintedBounds(box, kAdornmentOverItem, itemBounds, toView);
        EXPECT_TRUE(painted.ApproxEqual(toView.TransformRect(PMRect(0, -(m.ascent + m.descent), wide, 100))))
            << painted.Left() << " " << painted.Top() << " " << painted.Right() << " " << painted.Bottom();
    }
    SetKind(box, 0);
    EXPECT_EQ(Matching(Draw(), "text 0 -").size(), 1u);  // " File Name" on the frame's top edge
}

// The frame tag icon: 20024 on a picture frame, 20025 on a text frame, two icon widths (and two
// units) left of the top-right corner and two units down; on screen only.
TEST_F(PageItemMarksTest, TheFrameTagIconNamesTheFramesKind) {
    const UIDRef picture =
        LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(100, 300, 200, 400), FrameContent::kGraphic);
    ASSERT_EQ(LayoutUtils::AddAdornment(UIDList(picture), kTGPXFrameTagAdornmentBoss), kSuccess);
    ASSERT_EQ(LayoutUtils::AddAdornment(UIDList(fFrame), kTGPXCatalogFrameTagAdornmentBoss), kSuccess);
    auto iconAt = [](const PMRect& inner, int32 id) {
        const PMReal left = inner.Right() - (2 * 16 + 2), top = inner.Top() + 2;
        return "icon " + Number(left) + " " + Number(top) + " " + Number(left + 16) + " " + Number(top + 16) +
               " 0x1B9B00 " + std::to_string(id);
    };
    // The icon is drawn in the page's own units: the frame's inner box moved onto the page.
    const PMRect pictureBox = LayoutUtils::GetItemBounds(picture, CoordinateSpace::kPage);
    const PMRect textBox = LayoutUtils::GetItemBounds(fFrame, CoordinateSpace::kPage);
    EXPECT_EQ(Matching(Draw(), "icon "), (std::vector<std::string>{iconAt(textBox, 20025), iconAt(pictureBox, 20024)}));
    for (uint32 flags : {uint32(kDrawFlagOutput | kDrawFlagScreen), uint32(kDrawFlagSnapshot | kDrawFlagScreen), 0u}) {
        SCOPED_TRACE(flags);
        EXPECT_TRUE(Matching(Draw(flags), "icon ").empty());
    }
}

// The pass-through mark stands five icon widths (and five units) left of the corner.
TEST_F(PageItemMarksTest, ThePassThroughIconStandsFiveIconsLeftOfTheCorner) {
    const UIDRef picture =
        LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 0), PMRect(100, 300, 200, 400), FrameContent::kGraphic);
    ASSERT_EQ(LayoutUtils::AddAdornment(UIDList(picture), kTGPXPassThruImageAdornmentBoss), kSuccess);
    const PMRect box = LayoutUtils::GetItemBounds(picture, CoordinateSpace::kPage);
    const PMReal left = box.Right() - (5 * 16 + 5), top = box.Top() + 2;
    EXPECT_EQ(Matching(Draw(), "icon "),
              (std::vector<std::string>{"icon " + Number(left) + " " + Number(top) + " " + Number(left + 16) + " " +
                                        Number(top + 16) + " 0x1B9B00 20100"}));
}

}  // namespace

namespace {

class PdfPageLabelTest : public PageItemMarksTest {
protected:
    void SetRecord(const UIDRef& item, uint32 key, const std::string& bytes) const {
        void* block = AllocateMemoryBlock(static_cast<int32>(bytes.size()));
        ASSERT_NE(block, nullptr);
        std::memcpy(block, bytes.data(), bytes.size());
        ASSERT_TRUE(SetItemDataBlock(item, kItemDataPageItem, key, block, static_cast<int32>(bytes.size()),
                                     kProductModeMerge));
    }
    std::vector<std::string> Labels(uint32 flags = kDrawFlagScreen) const { return Matching(Draw(flags), "text 0 -"); }
};

// The older record holds a bare page number (little-endian): the label shows it without a crop
// part; the JSON record adds the crop setting's name. Black text on a blue box, on screen only.
TEST_F(PdfPageLabelTest, ThePageOfAPlacedPdfStandsOnTheFramesTopEdge) {
    const UIDRef frame = NewFrame(PMRect(100, 300, 200, 400));
    ASSERT_EQ(LayoutUtils::AddAdornment(UIDList(frame), kTGPXPDFPageAdornmentBoss), kSuccess);
    EXPECT_TRUE(Labels().empty());  // no options: nothing to show

    SetRecord(frame, kOldPDFPlaceOptionsTagKey, std::string("\x05\x00\x00\x00", 4));
    const FontMetrics m = FontManager::GetMetrics(PMString("Helvetica"), PMString("Regular"), 12);
    const std::string old = " Page 5 ";
    const PMReal width = FontManager::MeasureText(PMString("Helvetica"), PMString("Regular"), 12, WideString(old));
    const std::vector<std::string> calls = Draw();
    const std::vector<std::string> expected = {
        "font \"Helvetica\" 12", "color 0 0.62 0.93",
        "rect 0 " + Number(-m.descent - m.ascent) + " " + Number(width) + " 0 fill", "color 0 0 0",
        "text 0 " + Number(-m.descent) + " \"" + old + "\""};
    EXPECT_NE(std::search(calls.begin(), calls.end(), expected.begin(), expected.end()), calls.end())
        << testing::PrintToString(calls);

    SetRecord(frame, kPDFPlaceOptionsTagKey,
              R"({"pdfImportOptions":{"version":"2","pageNumber":3,"cropTo":1,"transparentBackground":false}})");
    EXPECT_EQ(Labels(), (std::vector<std::string>{"text 0 " + Number(-m.descent) +
                                                  " \" Page 3 [Bounding Box (Visible Layers Only)] \""}));
    for (uint32 flags : {uint32(kDrawFlagOutput | kDrawFlagScreen), uint32(kDrawFlagSnapshot | kDrawFlagScreen), 0u}) {
        SCOPED_TRACE(flags);
        EXPECT_TRUE(Labels(flags).empty());
    }

    // The painted bounds: the label's box above the item's top edge.
    InterfacePtr<IAdornmentShape> shape(CreateObject2<IAdornmentShape>(kTGPXPDFPageAdornmentBoss));
    ASSERT_TRUE(shape);
    const PMReal wide = FontManager::MeasureText(PMString("Helvetica"), PMString("Regular"), 12,
                                                 WideString(" Page 3 [Bounding Box (Visible Layers Only)] "));
    EXPECT_TRUE(shape->GetPaintedBounds(frame, kAdornmentOverItem, PMRect(0, 0, 100, 100), PMMatrix())
                    .ApproxEqual(PMRect(0, -(m.ascent + m.descent), wide, 0)));
}

// A frame's records at their edges: no record gives the defaults and -1; the older record gives
// its page from exactly 4 bytes, nothing from 1 to 3, and is read as text from 5; the JSON record
// wins over it, and an empty one is read but gives nothing.
TEST_F(PdfPageLabelTest, TheFramesRecordsAreReadAtTheirEdges) {
    const std::string json = R"({"pdfImportOptions":{"version":"2","pageNumber":3,"cropTo":1}})";
    const int32 crop = static_cast<int32>(MainPrefs.Get(kPrefPdfCropKind));
    const struct {
        const char* what;
        std::vector<std::pair<uint32, std::string>> records;
        int32 result, page, crop;
        int16 newForm;
    } cases[] = {
        {"none", {}, kPdfPlaceOptionsMissing, 1, crop, 0},
        {"older, empty", {{kOldPDFPlaceOptionsTagKey, ""}}, kPdfPlaceOptionsMissing, 1, crop, 0},
        {"older, 3 bytes", {{kOldPDFPlaceOptionsTagKey, std::string("\x05\x00\x00", 3)}}, kPdfPlaceOptionsRead, 1,
         crop, 0},
        {"older, 4 bytes", {{kOldPDFPlaceOptionsTagKey, std::string("\x05\x01\x00\x00", 4)}}, kPdfPlaceOptionsRead,
         261, crop, 0},
        {"older, 5 bytes", {{kOldPDFPlaceOptionsTagKey, std::string("\x05\x00\x00\x00\x00", 5)}},
         kPdfPlaceOptionsRead, 1, crop, 1},
        {"older, JSON", {{kOldPDFPlaceOptionsTagKey, json}}, kPdfPlaceOptionsRead, 3, 1, 1},
        {"JSON, empty", {{kPDFPlaceOptionsTagKey, ""}}, kPdfPlaceOptionsRead, 1, crop, 0},
        {"JSON of version 1", {{kPDFPlaceOptionsTagKey, R"({"pdfImportOptions":{"version":"1","pageNumber":3}})"}},
         kPdfPlaceOptionsRead, 1, crop, 1},
        {"both", {{kOldPDFPlaceOptionsTagKey, std::string("\x05\x00\x00\x00", 4)}, {kPDFPlaceOptionsTagKey, json}},
         kPdfPlaceOptionsRead, 3, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const UIDRef frame = NewFrame(PMRect(100, 300, 200, 400));
        for (const auto& [key, bytes] : c.records) SetRecord(frame, key, bytes);
        int32 page = -5, cropTo = -5;
        uint16 transparent = 7;
        int16 newForm = -5;
        EXPECT_EQ(GetPdfPlaceOptionsOfFrame(frame, &page, &cropTo, &transparent, &newForm), c.result);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(cropTo, c.crop);
        EXPECT_EQ(transparent, MainPrefs.Get(kPrefPdfTransparentBackground));
        EXPECT_EQ(newForm, c.newForm);
    }
}

// Storing a frame's PDF page: the JSON record with the values given (a crop not given taken from
// the frame's record), the older record replaced by the page number only on a frame that has one,
// the label shown, and undone in one step.
TEST_F(PdfPageLabelTest, StoringAPdfPageKeepsTheOlderRecordOnlyWhereItWas) {
    const UIDRef jsonOnly = NewFrame(PMRect(100, 300, 200, 400));
    SetRecord(jsonOnly, kPDFPlaceOptionsTagKey, R"({"pdfImportOptions":{"version":"2","pageNumber":3,"cropTo":2}})");
    const int16 transparent = 1;
    SetPdfPageNumber(jsonOnly, 7, nullptr, &transparent);
    EXPECT_FALSE(GetItemDataBlock(jsonOnly, kItemDataPageItem, kOldPDFPlaceOptionsTagKey, nullptr, nullptr,
                                  kProductModeMerge));
    int32 page = 0, crop = 0;
    uint16 background = 0;
    int16 newForm = 0;
    EXPECT_EQ(GetPdfPlaceOptionsOfFrame(jsonOnly, &page, &crop, &background, &newForm), kPdfPlaceOptionsRead);
    EXPECT_EQ(page, 7);
    EXPECT_EQ(crop, 2) << "taken from the frame's record";
    EXPECT_EQ(background, 1);
    EXPECT_EQ(newForm, 1);
    EXPECT_FALSE(Labels().empty()) << "the label shows";

    const UIDRef older = NewFrame(PMRect(300, 300, 400, 400));
    SetRecord(older, kOldPDFPlaceOptionsTagKey, std::string("\x05\x00\x00\x00", 4));
    const int32 cropTo = 1;
    SetPdfPageNumber(older, 258, &cropTo, nullptr);
    void* block = nullptr;
    int32 length = 0;
    ASSERT_TRUE(GetItemDataBlock(older, kItemDataPageItem, kOldPDFPlaceOptionsTagKey, &block, &length, kProductModeMerge));
    EXPECT_EQ(std::string(static_cast<const char*>(block), static_cast<size_t>(length)), std::string("\x02\x01\x00\x00", 4));
    FreeMemoryBlock(block);
    EXPECT_EQ(GetPdfPlaceOptionsOfFrame(older, &page, &crop, &background, &newForm), kPdfPlaceOptionsRead);
    EXPECT_EQ(page, 258);
    EXPECT_EQ(crop, 1);

    // One step undoes the second store whole; the first frame keeps its own.
    const std::vector<PMString> steps = UndoManager::UndoNames(fDB);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ASSERT_TRUE(GetItemDataBlock(older, kItemDataPageItem, kOldPDFPlaceOptionsTagKey, &block, &length, kProductModeMerge));
    EXPECT_EQ(std::string(static_cast<const char*>(block), static_cast<size_t>(length)), std::string("\x05\x00\x00\x00", 4));
    FreeMemoryBlock(block);
    EXPECT_FALSE(GetItemDataBlock(older, kItemDataPageItem, kPDFPlaceOptionsTagKey, nullptr, nullptr, kProductModeMerge));
    EXPECT_EQ(GetPdfPlaceOptionsOfFrame(jsonOnly, &page, &crop, &background, &newForm), kPdfPlaceOptionsRead);
    EXPECT_EQ(page, 7);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size() + 1, steps.size());

    // Nothing for no item: no step.
    SetPdfPageNumber(UIDRef(), 3, nullptr, nullptr);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size() + 1, steps.size());
}

// What the JSON record gives: only a sound object of version "2" changes the values, each member
// that is present and of its kind.
TEST(PdfPlaceOptionsTest, OnlyASoundRecordOfVersionTwoGivesValues) {
    const struct {
        const char* text;
        int32 page, crop;
        int16 transparent;
    } cases[] = {
        {R"({"pdfImportOptions":{"version":"2","pageNumber":3,"cropTo":1,"transparentBackground":true}})", 3, 1, 1},
        {R"({"pdfImportOptions":{"version":"2","pageNumber":4}})", 4, 7, 1},
        {R"({"pdfImportOptions":{"version":"2","transparentBackground":"yes"}})", 9, 7, 0},
        {R"({"pdfImportOptions":{"version":"1","pageNumber":3}})", 9, 7, 1},
        {R"({"pdfImportOptions":{"version":2,"pageNumber":3}})", 9, 7, 1},
        {R"({"pdfImportOptions":{"version":"2","pageNumber":3.5,"cropTo":2147483648}})", 9, 7, 1},
        // int32's own ends are read; one past is no value, and leaves the rest of the record read
        {R"({"pdfImportOptions":{"version":"2","pageNumber":2147483647,"cropTo":-2147483648}})", 2147483647,
         INT32_MIN, 1},
        {R"({"pdfImportOptions":{"version":"2","pageNumber":-2147483649,"cropTo":2}})", 9, 2, 1},
        // an integer of 18 digits, or of 19 and more, is still JSON: the other members count
        {R"({"pdfImportOptions":{"version":"2","pageNumber":3,"cropTo":999999999999999999}})", 3, 7, 1},
        {R"({"pdfImportOptions":{"version":"2","pageNumber":3,"cropTo":1000000000000000000}})", 3, 7, 1},
        {R"({"pdfImportOptions":{"version":"2","pageNumber":3,"cropTo":-99999999999999999999999}})", 3, 7, 1},
        // escapes are read as JSON reads them; a member of any JSON kind is passed over
        {R"({"pdfImportOptions":{"version":"\u0032","page\u004Eumber":4,"x":"a\"b\\\/\n\ud83d\ude00"}})", 4, 7,
         1},
        {R"({"pdfImportOptions":{"version":"2","pages":[1,[2,"]"],{"a":[]},-0.5e3,true,null],"pageNumber":6}})", 6, 7,
         1},
        {R"({"pdfImportOptions":{"version":"2","pageNumber":3,"x":"\q"}})", 9, 7, 1},       // no such escape
        {R"({"pdfImportOptions":{"version":"2","pageNumber":3,"x":"\u00G1"}})", 9, 7, 1},   // not hex
        {R"({"pdfImportOptions":{"version":"2","pageNumber":3,"x":[1,]}})", 9, 7, 1},
        {R"({"pdfImportOptions":{"version":"2","pageNumber":3,"x":[1 2]}})", 9, 7, 1},
        {R"({"pdfImportOptions":{"version":"2","pageNumber":3})", 9, 7, 1},  // cut short
        {R"({"pdfImportOptions":{"version":"2","pageNumber":3}} x)", 9, 7, 1},
        {"", 9, 7, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int32 page = 9, crop = 7;
        int16 transparent = 1;
        ParsePdfPlaceOptions(PMString(c.text), &page, &crop, &transparent);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(crop, c.crop);
        EXPECT_EQ(transparent, c.transparent);
    }
    PMString written;
    FormatPdfPlaceOptions(12, 3, 1, written);
    EXPECT_EQ(written.GetUTF8String(),
              R"({"pdfImportOptions":{"version":"2","pageNumber":12,"cropTo":3,"transparentBackground":true}})");
    int32 page = 0, crop = 0;
    int16 transparent = 0;
    ParsePdfPlaceOptions(written, &page, &crop, &transparent);
    EXPECT_EQ(page, 12);
    EXPECT_EQ(crop, 3);
    EXPECT_EQ(transparent, 1);
    // Deep nesting is refused, not followed.
    std::string deep = R"({"pdfImportOptions":{"version":"2","pageNumber":5,"x":)";
    for (int i = 0; i < 10000; ++i) deep += "{\"a\":";
    page = 9;
    ParsePdfPlaceOptions(PMString(deep), &page, &crop, &transparent);
    EXPECT_EQ(page, 9);
}

// Nesting is followed to kPdfPlaceOptionsMaxDepth objects and arrays, the record's own object
// and "pdfImportOptions" counted; one level more and the record gives nothing.
TEST(PdfPlaceOptionsTest, NestingIsReadToItsLimitAndRefusedOnePast) {
    for (const bool array : {false, true}) {
        for (const int32 levels : {kPdfPlaceOptionsMaxDepth, kPdfPlaceOptionsMaxDepth + 1}) {
            SCOPED_TRACE(testing::Message() << (array ? "arrays " : "objects ") << levels);
            std::string text = R"({"pdfImportOptions":{"version":"2","pageNumber":5,"x":)";
            const int32 inner = levels - 2;
            for (int32 i = 0; i < inner; ++i) text += array ? "[" : "{\"a\":";
            text += "1";
            for (int32 i = 0; i < inner; ++i) text += array ? "]" : "}";
            text += "}}";
            int32 page = 9, crop = 7;
            int16 transparent = 1;
            ParsePdfPlaceOptions(PMString(text), &page, &crop, &transparent);
            EXPECT_EQ(page, levels == kPdfPlaceOptionsMaxDepth ? 5 : 9);
        }
    }
}

// A record cut short anywhere is no JSON and gives nothing: every read stays inside the text.
TEST(PdfPlaceOptionsTest, ARecordCutShortAnywhereGivesNothing) {
    const std::string whole =
        R"({"pdfImportOptions":{"version":"\u0032","x":["a\"\ud83d\ude00",-12.5e+3,{"b":null}],"pageNumber":4,)"
        R"("cropTo":2,"transparentBackground":false}})";
    int32 page = 9, crop = 7;
    int16 transparent = 1;
    ParsePdfPlaceOptions(PMString(whole), &page, &crop, &transparent);
    ASSERT_EQ(page, 4);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        page = 9, crop = 7, transparent = 1;
        ParsePdfPlaceOptions(PMString(whole.substr(0, cut)), &page, &crop, &transparent);
        EXPECT_EQ(page, 9);
        EXPECT_EQ(crop, 7);
        EXPECT_EQ(transparent, 1);
    }
}

}  // namespace
