// The host's text objects as plug-ins reach them by number: each attribute class with its value
// interface, applied through the apply command, undone and redone, saved and reopened, and seen by
// composition; the strands, the style information and the multi-column frame; the document's
// font family objects that the font attribute names.
#include "TextFixture.h"

#include "FontManager.h"
#include "IFontFamily.h"
#include "IStyleTable.h"
#include "ITextAttributes.h"
#include "ITextFrame.h"
#include "TextComposer.h"
#include "WorkspaceUtils.h"

#include <cstdio>
#include <functional>

namespace {

// The numbers as plug-ins write them, not the SDK's names.
constexpr ClassID kFillColorClass{0x1B01};
constexpr ClassID kFontStyleClass{6914};  // 0x1B02
constexpr ClassID kPointSizeClass{6915};  // 0x1B03
constexpr ClassID kFontClass{6955};       // 0x1B2B
constexpr ClassID kAlignmentClass{0x1B7E};
constexpr InterfaceID kUIDValue{0x1B01};
constexpr InterfaceID kRealValue{0x1B06};
constexpr InterfaceID kInt32Value{0x1B09};
constexpr InterfaceID kStringValue{0x1B0D};
constexpr InterfaceID kFontFamilyInterface{0x3E03};

std::string Number(PMReal value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    return buf;
}

class TextAttributeIDs : public TextFixture {
protected:
    // A story of "ab cd" in the root style (Times 12) in a frame 120 pt wide at the page's origin.
    UIDRef NewSetStory() {
        const UIDRef story = NewStory("ab cd");
        EXPECT_TRUE(TextUtils::CreateTextFrame(NewFrame(PMRect(0, 0, 120, 200)), story).IsValid());
        return story;
    }

    // The value of the attribute of `cls` on the story's first character, read through the
    // interface `iid` and shown as text; "-" when the text has none.
    std::string ValueAt(const UIDRef& story, ClassID cls, InterfaceID iid, ClassID strand) const {
        const AttributeBossList list = RunAt(story, 0, nullptr, nullptr, strand);
        InterfacePtr<IPMUnknown> attr(list.QueryByClassID(cls, iid));
        if (!attr) return "-";
        if (iid == kRealValue) return Number(static_cast<ITextAttrReal*>(attr.get())->Get());
        if (iid == kInt32Value) return std::to_string(static_cast<ITextAttrInt32*>(attr.get())->Get());
        if (iid == kStringValue) return static_cast<ITextAttrString*>(attr.get())->Get().GetUTF8String();
        const UID uid = static_cast<ITextAttrUID*>(attr.get())->Get();
        if (cls == kFillColorClass) return WorkspaceUtils::GetSwatchName(fDB, uid).GetUTF8String();
        // The font: its family object gives the family and the face's PostScript name.
        InterfacePtr<IFontFamily> family(static_cast<IFontFamily*>(fDB->Instantiate(uid, kFontFamilyInterface)));
        if (!family) return "font " + std::to_string(uid.Get()) + " is no family";
        return family->GetFamilyName().GetUTF8String() + " / " + family->GetFaceName(PMString("Bold")).GetUTF8String();
    }

    int32 FamilyObjects() const {
        int32 n = 0;
        for (const UID uid : fDB->GetAllUIDs()) n += fDB->GetClass(uid) == kFontFamilyBoss ? 1 : 0;
        return n;
    }
};

// What composition makes of the story: its first line's width and depth, and where its first
// character stands; the character runs as the attribute report prints them.
std::string Composed(const UIDRef& story) {
    ComposedLine line;
    if (!TextComposer::GetLineAt(story, 0, &line)) return "overset";
    const std::vector<TextRangeBounds> first = TextComposer::GetRangeBounds(story, 0, 1);
    return "width " + Number(line.width) + " depth " + Number(line.bounds.Height()) + " left " +
           (first.size() == 1 ? Number(first[0].bounds.Left()) : std::string("?"));
}
std::string Reported(const UIDRef& story) {
    const std::string text = TextUtils::DescribeStory(story);
    const size_t at = text.find("char [0+");
    return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
}

// Advances from the faces' own metrics (1000-unit ems): Times Roman a 444, b 500, space 250,
// c 444, d 500 (2138); Times Bold a 500, b 556, space 250, c 444, d 556 (2306); Courier 600 each.
// At 12 pt: 25.656, 27.672 and 36. A line is 1.2 sizes deep.
TEST_F(TextAttributeIDs, EachAttributeByNumberIsAppliedUndoneSavedAndComposed) {
    struct Case {
        const char* name;
        ClassID cls;
        InterfaceID iid;
        ClassID strand;
        std::function<IPMUnknown*(IDataBase*)> make;
        std::string value;  // read back through the interface
        std::string seen;   // what composition or the report shows
        bool reported;      // seen in the attribute report rather than in the lines
    };
    const std::string plain = "width 25.656 depth 14.400 left 0.000";
    const Case cases[] = {
        {"font 6955 (0x1B2B)", kFontClass, kUIDValue, kCharAttrStrandBoss,
         [](IDataBase* db) { return TextAttrUtils::CreateFontFamilyAttr(db, PMString("Courier")); },
         "Courier / NimbusMonoPS-Bold", "width 36.000 depth 14.400 left 0.000", false},
        {"font style 6914 (0x1B02)", kFontStyleClass, kStringValue, kCharAttrStrandBoss,
         [](IDataBase*) { return TextAttrUtils::CreateStringAttr(kTextAttrFontStyleBoss, PMString("Bold")); }, "Bold",
         "width 27.672 depth 14.400 left 0.000", false},
        {"point size 6915 (0x1B03)", kPointSizeClass, kRealValue, kCharAttrStrandBoss,
         [](IDataBase*) { return TextAttrUtils::CreateRealAttr(kTextAttrPointSizeBoss, 20); }, "20.000",
         "width 42.760 depth 24.000 left 0.000", false},
        {"paragraph alignment 0x1B7E centred", kAlignmentClass, kInt32Value, kParaAttrStrandBoss,
         [](IDataBase*) { return TextAttrUtils::CreateInt32Attr(kTextAttrAlignmentBoss, kTextAlignCenter); }, "1",
         "width 25.656 depth 14.400 left 47.172", false},
        {"fill colour 0x1B01", kFillColorClass, kUIDValue, kCharAttrStrandBoss,
         [](IDataBase* db) {
             return TextAttrUtils::CreateUIDAttr(kTextAttrFillColorBoss, WorkspaceUtils::FindSwatch(db, PMString("Black")));
         },
         "Black", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIDRef story = NewSetStory();
        const std::string reportBefore = Reported(story);
        EXPECT_EQ(Composed(story), plain);
        EXPECT_EQ(ValueAt(story, c.cls, c.iid, c.strand), "-");

        {
            InterfacePtr<IPMUnknown> attr(c.make(fDB));
            ASSERT_NE(attr, nullptr);
            ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, TextUtils::GetTotalLength(story), attr, c.strand),
                      kSuccess);
        }
        const auto expectApplied = [&]() {
            EXPECT_EQ(ValueAt(story, c.cls, c.iid, c.strand), c.value);
            if (c.reported) {
                EXPECT_NE(Reported(story), reportBefore);
                EXPECT_NE(Reported(story).find("color="), std::string::npos) << Reported(story);
                EXPECT_EQ(Composed(story), plain);
            } else {
                EXPECT_EQ(Composed(story), c.seen);
            }
        };
        expectApplied();
        const std::string report = Reported(story);

        ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
        EXPECT_EQ(ValueAt(story, c.cls, c.iid, c.strand), "-");
        EXPECT_EQ(Composed(story), plain);
        EXPECT_EQ(Reported(story), reportBefore);
        ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
        expectApplied();

        const UID uid = story.GetUID();
        Reopen();
        story = Ref(uid);
        expectApplied();
        EXPECT_EQ(Reported(story), report);
    }
}

// The font names a family object of the document: one per family, made by the command that
// first applies the family, so one undo takes both away; saved with the document.
TEST_F(TextAttributeIDs, AFontFamilyObjectIsMadeOncePerFamilyInsideTheApplyCommand) {
    const UIDRef story = NewSetStory();
    const auto apply = [&](int32 start, int32 length, const char* family) {
        AttributeBossList list;
        EXPECT_TRUE(TextAttrUtils::AddFontFamily(list, fDB, PMString(family)));
        return TextAttrUtils::ApplyAttributes(story, start, length, list);
    };
    EXPECT_EQ(FamilyObjects(), 0);
    ASSERT_EQ(apply(0, 2, "Courier"), kSuccess);
    const UID courier = TextAttrUtils::FindFontFamily(fDB, PMString("Courier"));
    ASSERT_TRUE(courier.IsValid());
    EXPECT_EQ(fDB->GetClass(courier), kFontFamilyBoss);
    // The same family again: the same object, held by the new attribute from the start.
    ASSERT_EQ(apply(3, 2, "Courier"), kSuccess);
    EXPECT_EQ(FamilyObjects(), 1);
    UID held;
    EXPECT_TRUE(TextAttrUtils::GetUID(RunAt(story, 4), kTextAttrFontFamilyBoss, &held));
    EXPECT_EQ(held, courier);
    // A second family makes a second object; case counts, as in the family names applied.
    ASSERT_EQ(apply(2, 1, "Helvetica"), kSuccess);
    EXPECT_EQ(FamilyObjects(), 2);
    PMString name;
    ASSERT_TRUE(TextAttrUtils::GetFontFamilyName(RunAt(story, 2), fDB, &name));
    EXPECT_EQ(name.GetUTF8String(), "Helvetica");
    // Composition reads each run's family: Courier "ab", a Helvetica space (278), Courier "cd".
    ComposedLine line;
    ASSERT_TRUE(TextComposer::GetLineAt(story, 0, &line));
    EXPECT_NEAR(line.width, 4 * 7.2 + 0.278 * 12, 1e-9);

    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(FamilyObjects(), 1);
    EXPECT_FALSE(TextAttrUtils::FindFontFamily(fDB, PMString("Helvetica")).IsValid());
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(FamilyObjects(), 0);
    EXPECT_FALSE(TextAttrUtils::GetFontFamilyName(RunAt(story, 0), fDB, &name));
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(TextAttrUtils::FindFontFamily(fDB, PMString("Courier")), courier);

    {
        // A list made before the family existed asks for it by name: applied later, it takes
        // the object that exists by then rather than making another.
        AttributeBossList early;
        ASSERT_TRUE(TextAttrUtils::AddFontFamily(early, fDB, PMString("Times")));
        ASSERT_TRUE(TextAttrUtils::GetFontFamilyName(early, fDB, &name));
        EXPECT_EQ(name.GetUTF8String(), "Times");
        ASSERT_EQ(apply(4, 1, "Times"), kSuccess);
        ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 3, 1, early), kSuccess);
        EXPECT_EQ(FamilyObjects(), 2);
        // Runs of the same family hold equal attributes and merge.
        EXPECT_EQ(Runs(story), (std::vector<std::string>{"0+2", "2+1", "3+2", "5+1"}));

        // An empty family name makes no attribute.
        EXPECT_EQ(TextAttrUtils::CreateFontFamilyAttr(fDB, PMString()), nullptr);
        EXPECT_FALSE(TextAttrUtils::AddFontFamily(early, fDB, PMString()));
    }

    const UID uid = story.GetUID();
    Reopen();
    EXPECT_EQ(FamilyObjects(), 2);
    EXPECT_EQ(TextAttrUtils::FindFontFamily(fDB, PMString("Courier")), courier);
    ASSERT_TRUE(TextAttrUtils::GetFontFamilyName(RunAt(Ref(uid), 3), fDB, &name));
    EXPECT_EQ(name.GetUTF8String(), "Times");
}

// The strands, styles and frames by the numbers plug-ins query them with.
TEST_F(TextAttributeIDs, StrandsStylesAndFramesAnswerToTheirNumbers) {
    // "ab", CR, "cdef", CR, "gh" and the story's closing return: 11 characters.
    const UIDRef story = NewStory("ab\rcdef\rgh");
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    ASSERT_NE(model, nullptr);

    // The run strand 0x228 (interface 0x247): how far an index lies into its run, and the run's
    // length. Runs are paragraphs, also where equal paragraphs stand side by side.
    InterfacePtr<ITextRunStrand> runs(static_cast<ITextRunStrand*>(model->QueryStrand(ClassID{0x228}, InterfaceID{0x247})));
    ASSERT_NE(runs, nullptr);
    struct RunCase {
        int32 index;
        bool found;
        int32 offset, length;
    };
    const RunCase runCases[] = {
        {0, true, 0, 3}, {2, true, 2, 3}, {3, true, 0, 5}, {4, true, 1, 5}, {7, true, 4, 5},
        {8, true, 0, 3}, {10, true, 2, 3}, {11, false, 0, 0}, {-1, false, 0, 0},
    };
    for (const RunCase& c : runCases) {
        SCOPED_TRACE(c.index);
        int32 offset = -7, length = -7;
        EXPECT_EQ(runs->GetRunOffset(c.index, &offset, &length), c.found);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(length, c.length);
    }

    // The character strand 0x235 (interface 0x20A) names the style of a run; the style object
    // (class 0x218) gives its name through interface 0x218.
    const UID hot = WorkspaceUtils::CreateStyle(fDB, StyleKind::kCharacter, PMString("Hot"));
    ASSERT_TRUE(hot.IsValid());
    ASSERT_EQ(TextUtils::ApplyCharStyle(story, 4, 2, hot), kSuccess);
    InterfacePtr<IAttributeStrand> chars(
        static_cast<IAttributeStrand*>(model->QueryStrand(ClassID{0x235}, InterfaceID{0x20A})));
    ASSERT_NE(chars, nullptr);
    const UID style = chars->GetStyleUID(5);
    EXPECT_EQ(fDB->GetClass(style), ClassID{0x218});
    InterfacePtr<IStyleInfo> info(static_cast<IStyleInfo*>(fDB->Instantiate(style, InterfaceID{0x218})));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetName().GetUTF8String(), "Hot");
    InterfacePtr<IAttributeStrand> paras(
        static_cast<IAttributeStrand*>(model->QueryStrand(ClassID{0x236}, InterfaceID{0x20A})));
    ASSERT_NE(paras, nullptr);
    // Its three equal paragraphs are one run of the paragraph strand, which the run strand cut.
    EXPECT_EQ(paras->GetRunCount(), 1);

    // The text frame item (class 0x263) shows its story through interface 0xCA12.
    const UIDRef mc = TextUtils::CreateTextFrame(NewFrame(), story);
    ASSERT_TRUE(mc.IsValid());
    EXPECT_EQ(fDB->GetClass(mc.GetUID()), ClassID{0x263});
    InterfacePtr<IMultiColumnTextFrame> frame(static_cast<IMultiColumnTextFrame*>(fDB->Instantiate(mc.GetUID(), InterfaceID{0xCA12})));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetStoryUID(), story.GetUID());

    // The run strand knows its story again after the document is reopened.
    const UID uid = story.GetUID();
    runs.reset();
    chars.reset();
    paras.reset();
    info.reset();
    frame.reset();
    model.reset();
    Reopen();
    InterfacePtr<ITextModel> reopened(Ref(uid), UseDefaultIID());
    ASSERT_NE(reopened, nullptr);
    runs.reset(static_cast<ITextRunStrand*>(reopened->QueryStrand(kRunStrandBoss, IID_ITEXTRUNSTRAND)));
    ASSERT_NE(runs, nullptr);
    int32 offset = 0, length = 0;
    EXPECT_TRUE(runs->GetRunOffset(4, &offset, &length));
    EXPECT_EQ(offset, 1);
    EXPECT_EQ(length, 5);
}

}  // namespace
