// Recomposition per story: a change (and its undo and redo) puts out of date the stories whose
// text, formatting, styles, frames, tables or anchored items it touched, and leaves every other
// story's lines as they were; the overset asked without composing answers the last composition.
#include "TextFixture.h"

#include "IFontFamily.h"
#include "IStyleTable.h"
#include "ITextAttributes.h"
#include "ITextPrefs.h"
#include "TextComposer.h"
#include "WorkspaceUtils.h"

#include <functional>

namespace {

const char* const kWords =
    "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen";

class Recomposition : public TextFixture {
protected:
    // A story of kWords in 12 pt Helvetica, shown by two threaded frames, holding a 2 x 2 table
    // and an anchored frame; and a second story of one frame that no case touches.
    struct Stories {
        UIDRef a, first, second, table, anchored;
        UIDRef b, bFrame;
    };

    Stories Build() {
        Stories s;
        s.a = StoryInFrames(kWords, {PMRect(36, 36, 156, 96), PMRect(36, 300, 156, 360)});
        s.first = TextUtils::GetFirstFrameOfStory(s.a);
        s.second = TextUtils::GetFrameShowing(s.a, TextUtils::GetTotalLength(s.a) - 1);
        s.table = TextUtils::InsertTable(s.a, 4, 2, 2);
        const UIDRef item = NewFrame(PMRect(400, 400, 420, 420));
        EXPECT_TRUE(TextUtils::AnchorItem(s.a, 8, item).IsValid());
        s.anchored = item;
        s.b = StoryInFrames(kWords, {PMRect(200, 36, 320, 96)});
        s.bFrame = TextUtils::GetFirstFrameOfStory(s.b);
        EXPECT_TRUE(s.first.IsValid() && s.second.IsValid() && s.table.IsValid() && s.bFrame.IsValid());
        EXPECT_NE(s.first, s.second) << "the text runs into the second frame";
        return s;
    }

    UIDRef StoryInFrames(const char* text, const std::vector<PMRect>& frames) {
        const UIDRef story = NewStory(text);
        AttributeBossList attrs;
        EXPECT_TRUE(TextAttrUtils::AddFontFamily(attrs, story.GetDataBase(), PMString("Helvetica")));
        TextAttrUtils::AddReal(attrs, kTextAttrPointSizeBoss, 12);
        EXPECT_EQ(TextAttrUtils::ApplyAttributes(story, 0, TextUtils::GetTotalLength(story), attrs), kSuccess);
        for (const PMRect& bounds : frames) EXPECT_TRUE(TextUtils::CreateTextFrame(NewFrame(bounds), story).IsValid());
        return story;
    }

    // Asks every story of the document for its overset, as a report of the whole document does.
    void AskEveryStory() const {
        for (int32 s = 0; s < TextUtils::GetStoryCount(fDB); ++s) {
            (void)TextComposer::GetOversetIndex(TextUtils::GetNthStory(fDB, s));
        }
    }

    // Changes `style` inside a command sequence, as a plug-in's command would.
    ErrorCode ChangeStyle(UID style, PMReal size) const {
        ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
        if (!sequence) return kFailure;
        InterfacePtr<IStyleInfo> info(fDB, style, UseDefaultIID());
        if (info) {
            StyleAttributes attrs = info->GetAttributes();
            attrs.pointSize = size;
            info->Set(info->GetKind(), info->GetName(), info->GetBasedOn(), attrs);
        }
        return CmdUtils::EndCommandSequence(sequence);
    }
};

// Each change, and its undo and redo, puts story A out of date and leaves story B's lines, the
// very ones composed before, current.
TEST_F(Recomposition, AChangeMarksOnlyTheStoryItTouchedAndUndoAndRedoMarkItAgain) {
    struct Case {
        const char* what;
        std::function<ErrorCode(const Stories&)> change;
    };
    const Case cases[] = {
        {"text inserted", [](const Stories& s) { return TextUtils::InsertText(s.a, 0, WideString("new ")); }},
        {"text deleted", [](const Stories& s) { return TextUtils::DeleteText(s.a, 0, 4); }},
        {"text replaced", [](const Stories& s) { return TextUtils::ReplaceText(s.a, 0, 3, WideString("1")); }},
        {"a character attribute",
         [](const Stories& s) {
             return TextAttrUtils::ApplyAttribute(
                 s.a, 0, 3, InterfacePtr<IPMUnknown>(TextAttrUtils::CreateRealAttr(kTextAttrPointSizeBoss, 20)).get());
         }},
        {"a paragraph style applied",
         [this](const Stories& s) {
             const UID body = WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Body"));
             return TextUtils::ApplyParaStyle(s.a, 0, 1, body);
         }},
        {"a cell's text", [](const Stories& s) { return TextUtils::SetCellText(s.table, 1, 1, WideString("x")); }},
        {"rows inserted", [](const Stories& s) { return TextUtils::InsertRows(s.table, 1, 2); }},
        {"a table deleted", [](const Stories& s) { return TextUtils::DeleteTable(s.table); }},
        {"a table inserted",
         [](const Stories& s) { return TextUtils::InsertTable(s.a, 0, 1, 1).IsValid() ? kSuccess : kFailure; }},
        {"an item anchored",
         [this](const Stories& s) {
             return TextUtils::AnchorItem(s.a, 0, NewFrame(PMRect(400, 500, 410, 510))).IsValid() ? kSuccess
                                                                                                      : kFailure;
         }},
        {"the anchored item resized",
         [](const Stories& s) { return LayoutUtils::ResizeItem(s.anchored, PMRect(0, 0, 30, 30)); }},
        {"the first frame resized",
         [](const Stories& s) { return LayoutUtils::ResizeItem(s.first, PMRect(36, 36, 200, 96)); }},
        {"the second frame moved",
         [](const Stories& s) { return LayoutUtils::MoveItems(UIDList(s.second), PMPoint(0, 20)); }},
        {"the second frame deleted", [](const Stories& s) { return LayoutUtils::DeleteItems(UIDList(s.second)); }},
        {"the page holding a third frame deleted",
         [this](const Stories& s) {
             const UIDRef spread = LayoutUtils::AddSpread(fDB, 1);
             const UIDRef page = LayoutUtils::GetNthPage(fDB, LayoutUtils::GetPageCount(fDB) - 1);
             const UIDRef frame = LayoutUtils::CreateFrame(page, PMRect(36, 36, 156, 96));
             if (!spread.IsValid() || !TextUtils::CreateTextFrame(frame, s.a).IsValid()) return kFailure;
             return LayoutUtils::DeletePage(page);
         }},
        {"a column capacity", [](const Stories& s) { return TextUtils::SetColumnCapacity(s.first, 5); }},
        {"a row's height", [](const Stories& s) { return TextUtils::SetRowHeight(s.table, 0, 1, RowHeight{30, 30}); }},
        {"the first frame's inset",
         [](const Stories& s) { return TextUtils::SetTextInset(s.first, TextInset{2, 3, 4, 5}); }},
        {"a leading",
         [](const Stories& s) {
             return TextAttrUtils::ApplyAttribute(
                 s.a, 0, 3, InterfacePtr<IPMUnknown>(TextAttrUtils::CreateRealAttr(kTextAttrLeadingBoss, 30)).get());
         }},
        {"tab stops",
         [](const Stories& s) {
             AttributeBossList stops;
             if (!TextAttrUtils::AddTabStops(stops, {{100, kTabAlignDecimal}})) return kFailure;
             return TextAttrUtils::ApplyAttributes(s.a, 0, 3, stops, kParaAttrStrandBoss);
         }},
        {"a frame threaded after the last",
         [this](const Stories& s) {
             const UIDRef frame = NewFrame(PMRect(36, 500, 156, 560));
             if (!TextUtils::CreateTextFrame(frame, NewStory()).IsValid()) return kFailure;
             return TextUtils::ThreadFrames(s.second, frame);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Stories s = Build();
        AskEveryStory();
        ASSERT_FALSE(TextComposer::NeedsRecompose(s.first));
        ASSERT_FALSE(TextComposer::NeedsRecompose(s.bFrame));
        const uint64 aCount = TextComposer::GetCompositionCount(s.a);
        const uint64 bCount = TextComposer::GetCompositionCount(s.b);
        const std::vector<ComposedLine> bLines = TextComposer::GetLines(s.bFrame);

        ASSERT_EQ(c.change(s), kSuccess);
        uint64 expectA = aCount;
        for (const char* step : {"done", "undone", "redone"}) {
            SCOPED_TRACE(step);
            if (std::string(step) == "undone") {
                ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
            } else if (std::string(step) == "redone") {
                ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
            }
            EXPECT_TRUE(TextComposer::NeedsRecompose(s.first));
            EXPECT_FALSE(TextComposer::NeedsRecompose(s.bFrame));
            AskEveryStory();
            EXPECT_EQ(TextComposer::GetCompositionCount(s.a), ++expectA) << "A composed once again";
            EXPECT_EQ(TextComposer::GetCompositionCount(s.b), bCount) << "B's lines kept";
            EXPECT_FALSE(TextComposer::NeedsRecompose(s.first));
        }
        EXPECT_EQ(TextComposer::GetLines(s.bFrame).size(), bLines.size());
    }
}

// A style reaches the stories whose runs name it or a style based on it; the root paragraph style
// reaches every story whose paragraphs name no style, and every style is based on it.
TEST_F(Recomposition, AStyleChangeMarksTheStoriesThatUseItThroughTheirRunsOrTheBasedOnChain) {
    const UID body = WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Body"));
    const UID caption = WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Caption"), body);
    const UID emphasis = WorkspaceUtils::CreateStyle(fDB, StyleKind::kCharacter, PMString("Emphasis"));
    const UID root = WorkspaceUtils::GetRootStyle(fDB, StyleKind::kParagraph);
    ASSERT_TRUE(body.IsValid() && caption.IsValid() && emphasis.IsValid() && root.IsValid());

    const UIDRef plain = StoryInFrames(kWords, {PMRect(36, 36, 156, 96)});
    const UIDRef inBody = StoryInFrames(kWords, {PMRect(36, 136, 156, 196)});
    const UIDRef inCaption = StoryInFrames(kWords, {PMRect(36, 236, 156, 296)});
    const UIDRef emphasised = StoryInFrames(kWords, {PMRect(36, 336, 156, 396)});
    ASSERT_EQ(TextUtils::ApplyParaStyle(inBody, 0, 1, body), kSuccess);
    ASSERT_EQ(TextUtils::ApplyParaStyle(inCaption, 0, 1, caption), kSuccess);
    ASSERT_EQ(TextUtils::ApplyCharStyle(emphasised, 4, 3, emphasis), kSuccess);
    const std::vector<UIDRef> stories = {plain, inBody, inCaption, emphasised};

    struct Case {
        const char* what;
        UID style;
        std::vector<bool> marked;  // plain, in Body, in Caption, emphasised
    };
    const Case cases[] = {
        {"Body, used by one story and based on by another's", body, {false, true, true, false}},
        {"Caption, used by one story", caption, {false, false, true, false}},
        {"a character style", emphasis, {false, false, false, true}},
        {"the root paragraph style", root, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)TextComposer::RecomposeDocument(fDB);
        ASSERT_EQ(ChangeStyle(c.style, 30), kSuccess);
        for (const char* step : {"changed", "undone"}) {
            SCOPED_TRACE(step);
            if (std::string(step) == "undone") {
                (void)TextComposer::RecomposeDocument(fDB);
                ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
            }
            for (size_t i = 0; i < stories.size(); ++i) {
                EXPECT_EQ(TextComposer::NeedsRecompose(TextUtils::GetFirstFrameOfStory(stories[i])), c.marked[i])
                    << "story " << i;
            }
        }
    }
}

// Document objects that the lines read besides the story's own: the document's superscript
// setting reaches the stories set in superscript, a font family object the stories whose text
// names it; their undo does too.
TEST_F(Recomposition, TheScriptSettingsAndAFontFamilyObjectMarkTheStoriesThatReadThem) {
    const UIDRef cents = StoryInFrames("$9.99", {PMRect(36, 36, 156, 96)});
    const UIDRef plain = StoryInFrames("$9.99", {PMRect(36, 136, 156, 196)});
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(
                  cents, 3, 2,
                  InterfacePtr<IPMUnknown>(TextAttrUtils::CreateInt32Attr(kTextAttrPositionBoss, kTextPositionSuperscript))
                      .get()),
              kSuccess);
    const UIDRef centsFrame = TextUtils::GetFirstFrameOfStory(cents), plainFrame = TextUtils::GetFirstFrameOfStory(plain);
    const auto width = [](const UIDRef& frame) { return TextComposer::GetLines(frame).at(0).width; };
    const PMReal plainWidth = width(plainFrame), centsWidth = width(centsFrame);
    ASSERT_LT(centsWidth, plainWidth);

    InterfacePtr<ITextPrefs> prefs(static_cast<ITextPrefs*>(WorkspaceUtils::QueryDocWorkspace(fDB, IID_ITEXTPREFS)));
    ASSERT_TRUE(prefs);
    ASSERT_EQ(InSequence([&] { EXPECT_TRUE(prefs->SetSuperscript({100, 33.3})); }), kSuccess);
    EXPECT_TRUE(TextComposer::NeedsRecompose(centsFrame));
    EXPECT_FALSE(TextComposer::NeedsRecompose(plainFrame)) << "no superscript in it";
    EXPECT_NEAR(width(centsFrame), plainWidth, 1e-9) << "cents at full size";
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_TRUE(TextComposer::NeedsRecompose(centsFrame));
    EXPECT_NEAR(width(centsFrame), centsWidth, 1e-9);

    // The font names Helvetica through the document's family object; renamed, the text is set in
    // the family it now names.
    UID family;
    ASSERT_TRUE(TextAttrUtils::GetUID(RunAt(plain, 0), kTextAttrFontFamilyBoss, &family));
    InterfacePtr<IFontFamily> object(fDB, family, UseDefaultIID());
    ASSERT_TRUE(object);
    ASSERT_EQ(InSequence([&] { object->SetFamilyName(PMString("Courier")); }), kSuccess);
    EXPECT_TRUE(TextComposer::NeedsRecompose(plainFrame));
    EXPECT_NEAR(width(plainFrame), 5 * 7.2, 1e-9) << "Courier sets 600 units a character";
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_TRUE(TextComposer::NeedsRecompose(plainFrame));
    EXPECT_NEAR(width(plainFrame), plainWidth, 1e-9);
}

// The overset asked without composing sees what the last composition left of a table: rows no
// frame held, and a cell whose text its row could not hold.
TEST_F(Recomposition, TheOversetAskedWithoutComposingSeesATablesRowsAndCells) {
    const UIDRef story = StoryInFrames("", {PMRect(36, 36, 336, 100)});
    const UIDRef table = TextUtils::InsertTable(story, 0, 10, 3);
    ASSERT_TRUE(table.IsValid());
    ASSERT_EQ(TextUtils::SetRowHeight(table, 0, 10, RowHeight{20, 20}), kSuccess);
    const int32 rows = TextComposer::GetOversetIndex(story);
    ASSERT_GT(rows, 0) << "seven rows left out";
    EXPECT_EQ(TextComposer::GetComposedOversetIndex(story), rows);

    ASSERT_EQ(TextUtils::DeleteRows(table, 3, 7), kSuccess);
    ASSERT_EQ(TextUtils::SetCellText(table, 1, 1, WideString("one\rtwo")), kSuccess);
    const int32 cell = TextComposer::GetOversetIndex(story);
    ASSERT_GT(cell, 0) << "the cell's second line";
    EXPECT_EQ(TextComposer::GetComposedOversetIndex(story), cell);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TextComposer::GetComposedOversetIndex(story), cell) << "as last composed";
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1);
    EXPECT_EQ(TextComposer::GetComposedOversetIndex(story), -1);
}

// Without composing, the overset is what the last composition left; asking with composition
// brings it up to date. A story never composed has no last composition and is composed.
TEST_F(Recomposition, TheOversetAskedWithoutComposingIsTheLastCompositions) {
    const UIDRef story = StoryInFrames("short", {PMRect(36, 36, 156, 96)});
    const UIDRef frame = TextUtils::GetFirstFrameOfStory(story);
    EXPECT_EQ(TextComposer::GetCompositionCount(story), 0u);
    EXPECT_EQ(TextComposer::GetComposedOversetIndex(story), -1);
    EXPECT_EQ(TextComposer::GetCompositionCount(story), 1u) << "never composed: composed now";

    ASSERT_EQ(TextUtils::InsertText(story, 0, WideString(kWords)), kSuccess);
    EXPECT_EQ(TextComposer::GetComposedOversetIndex(story), -1) << "as composed before the edit";
    EXPECT_TRUE(TextComposer::NeedsRecompose(frame));
    EXPECT_EQ(TextComposer::GetCompositionCount(story), 1u);

    const int32 overset = TextComposer::GetOversetIndex(story);
    EXPECT_GT(overset, 0);
    EXPECT_EQ(TextComposer::GetComposedOversetIndex(story), overset);
    EXPECT_FALSE(TextComposer::NeedsRecompose(frame));

    // Undone, the text fits again, but the last composition still shows it overset; so does a
    // story marked for recomposition until it is composed.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TextComposer::GetComposedOversetIndex(story), overset);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1);
    TextComposer::MarkForRecompose(story);
    EXPECT_TRUE(TextComposer::NeedsRecompose(frame));
    EXPECT_EQ(TextComposer::GetComposedOversetIndex(story), -1);
    EXPECT_EQ(TextComposer::GetCompositionCount(story), 3u);
    EXPECT_EQ(TextComposer::RecomposeDocument(fDB), 1);
    EXPECT_EQ(TextComposer::GetCompositionCount(story), 4u) << "a marked story composes again";
    EXPECT_FALSE(TextComposer::NeedsRecompose(frame));
}

// Compositions are not stored: a document opened again starts with every story uncomposed.
TEST_F(Recomposition, AReopenedDocumentStartsWithEveryStoryUncomposed) {
    const Stories before = Build();
    AskEveryStory();
    const UID a = before.a.GetUID(), b = before.b.GetUID();
    Reopen();
    const UIDRef first = TextUtils::GetFirstFrameOfStory(Ref(a)), bFrame = TextUtils::GetFirstFrameOfStory(Ref(b));
    EXPECT_TRUE(TextComposer::NeedsRecompose(first));
    EXPECT_TRUE(TextComposer::NeedsRecompose(bFrame));
    EXPECT_EQ(TextComposer::GetCompositionCount(Ref(a)), 0u);
    AskEveryStory();
    EXPECT_FALSE(TextComposer::NeedsRecompose(first));
    EXPECT_EQ(TextComposer::GetCompositionCount(Ref(b)), 1u);
}

}  // namespace
