// The tag commands and text helpers on a document with the real plug-ins loaded: character and
// paragraph styles by name, anchoring a page item in text (one U+FFFC, one undo step each),
// comparing item positions in 16.16 fixed point and showing an item's spread in the layout view.
#include "model/DataTagAttrTestSupport.h"

#include "../../model/DataTagAttrIDs.h"
#include "EngineState.h"
#include "ICommand.h"
#include "ILayoutView.h"
#include "ITextStrands.h"
#include "LayoutUtils.h"
#include "TagCommands.h"
#include "WorkspaceUtils.h"

#include <string>

namespace {

class TagCommandsTest : public DataTagFixture {
protected:
    UID CharStyleAt(const UIDRef& story, int32 index) const {
        InterfacePtr<IAttributeStrand> runs(
            static_cast<IAttributeStrand*>(Model(story)->QueryStrand(kCharAttrStrandBoss, IID_IATTRIBUTESTRAND)));
        return runs->GetStyleUID(index);
    }
    int32 OwnedItems(const UIDRef& story) const {
        InterfacePtr<IOwnedItemStrand> owned(
            static_cast<IOwnedItemStrand*>(Model(story)->QueryStrand(kOwnedItemStrandBoss, IID_IOWNEDITEMSTRAND)));
        return owned->GetOwnedItemCount();
    }
    std::u16string Text16(const UIDRef& story) const { return TextUtils::GetText(story).GetUTF16String(); }
};

TEST_F(TagCommandsTest, StylesByNameApplyTheRootStyleFirstAndTheNamedOneWhenItExists) {
    const UIDRef story = NewStory("abcdef");
    const UID bold = WorkspaceUtils::CreateStyle(fDB, StyleKind::kCharacter, PMString("Bold"));
    ASSERT_TRUE(bold.IsValid());
    const UID root = WorkspaceUtils::GetRootStyle(fDB, StyleKind::kCharacter);
    const unsigned char boldName[] = "\x04" "Bold";
    const unsigned char unknownName[] = "\x07" "Missing";

    ASSERT_EQ(ApplyCharStyleByName(Model(story), 1, 3, boldName), kSuccess);
    EXPECT_EQ(CharStyleAt(story, 2), bold);
    // An unknown name, or none, still leaves the range in the root style.
    ASSERT_EQ(ApplyCharStyleByName(Model(story), 1, 2, unknownName), kSuccess);
    EXPECT_EQ(CharStyleAt(story, 2), root);
    EXPECT_EQ(CharStyleAt(story, 3), bold);
    ASSERT_EQ(ApplyCharStyleByName(Model(story), 3, 1, nullptr), kSuccess);
    EXPECT_EQ(CharStyleAt(story, 3), root);

    const UID heading = WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Head"));
    const unsigned char headName[] = "\x04" "Head";
    ASSERT_EQ(ApplyParaStyleByName(Model(story), 0, 2, headName), kSuccess);
    InterfacePtr<IAttributeStrand> paras(
        static_cast<IAttributeStrand*>(Model(story)->QueryStrand(kParaAttrStrandBoss, IID_IATTRIBUTESTRAND)));
    EXPECT_EQ(paras->GetStyleUID(0), heading);
    EXPECT_NE(ApplyCharStyleByName(nullptr, 0, 1, boldName), kSuccess);
}

TEST_F(TagCommandsTest, AnchoringInsertsOneReplacementCharacterAndAnchorsTheItemAtIt) {
    const UIDRef story = NewStory("abc");
    const UIDRef frame = NewFrame();
    ASSERT_EQ(AnchorItemAtTextPosition(story, 1, frame), kSuccess);
    EXPECT_EQ(Text16(story), u"a\uFFFCbc\r");
    EXPECT_EQ(OwnedItems(story), 1);
    UIDRef anchorStory;
    int32 index = -1;
    anchorStory = TextUtils::GetAnchorStory(frame, &index);
    EXPECT_EQ(anchorStory, story);
    EXPECT_EQ(index, 1);
    // Insert and anchor are two undo steps: undoing the anchor leaves the free character.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Text16(story), u"a\uFFFCbc\r");
    EXPECT_EQ(OwnedItems(story), 0);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Text16(story), u"abc\r");

    // Not a page item, or not a story: 1 and nothing changes.
    EXPECT_NE(AnchorItemAtTextPosition(story, 1, story), kSuccess);
    EXPECT_NE(AnchorItemAtTextPosition(frame, 1, frame), kSuccess);
    EXPECT_EQ(Text16(story), u"abc\r");
}

TEST_F(TagCommandsTest, TheHostsAnchorCommandTakesAFreeReplacementCharacterAtTheInsertionPoint) {
    const UIDRef story = NewStory("abc");
    ASSERT_EQ(TextUtils::InsertText(story, 2, WideString(std::u16string(1, kTextChar_ObjectReplacementCharacter))),
              kSuccess);
    const UIDRef first = NewFrame(), second = NewFrame(PMRect(36, 420, 300, 500));
    ASSERT_TRUE(TextUtils::AnchorItem(story, 2, first).GetUID().IsValid());
    EXPECT_EQ(Text16(story), u"ab\uFFFCc\r");
    // At a character that anchors something already, a new one is inserted.
    ASSERT_TRUE(TextUtils::AnchorItem(story, 2, second).GetUID().IsValid());
    EXPECT_EQ(Text16(story), u"ab\uFFFC\uFFFCc\r");
    EXPECT_EQ(OwnedItems(story), 2);
}

TEST_F(TagCommandsTest, PositionsCompareInFixedPointRoundedHalfUp) {
    const UIDRef a = NewFrame(PMRect(36, 36, 100, 100));
    const UIDRef b = NewFrame(PMRect(36.5, 36.5, 100, 100));
    const UIDRef c = NewFrame(PMRect(36.5 + 1.0 / 131072, 36, 100, 100));  // half a unit further
    // 32,768 points further along both axes (a wide spread, the pasteboard): 2^31 in 16.16, the
    // first distance past what 32 bits hold.
    const UIDRef far = NewFrame(PMRect(32804, 32804, 32900, 32900));
    struct Case {
        UIDRef first, second;
        int32 direction, axis;
        int64 expected;
    };
    const int64 farApart = int64(32768) * 65536;
    const Case cases[] = {
        {a, b, 1, 0, 32768},  {a, b, 0, 0, -32768}, {a, b, 0, 3, 32768},
        {a, b, 1, 1, -32768}, {b, a, 1, 0, -32768}, {a, c, 1, 0, 32769},
        {a, a, 1, 0, 0},      {a, far, 1, 0, farApart}, {far, a, 1, 0, -farApart},
        {a, far, 0, 3, farApart}, {a, far, 0, 1, -farApart},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.direction << " " << k.axis << " " << k.expected);
        EXPECT_EQ(ComparePageItemPositions(k.first, k.second, k.direction, k.axis), k.expected);
    }
}

// Clearing a frame's data tags takes only the current mode's tags off, from the first character
// over every one but the story's last.
TEST_F(TagCommandsTest, ClearingAFramesDataTagsTakesTheCurrentModesOffAllButTheLastCharacter) {
    const UIDRef story = NewStory("Price Size");
    const UIDRef frame = NewFrame();
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
    const int32 last = Model(story)->TotalLength() - 1;
    auto merge = NewTag(kTGPXDataTagTextAttrBoss, "Price", 1);
    auto catalog = NewTag(kTGDataTagTextAttrBoss, "Size", 2);
    ASSERT_EQ(ApplyTextAttribute(Model(story), 0, last + 1, merge), kSuccess);  // the last character too
    ASSERT_EQ(ApplyTextAttribute(Model(story), 6, 4, catalog), kSuccess);

    const int16 mode = gEngineState.ProductMode;
    gEngineState.ProductMode = kProductModeMerge;
    EXPECT_EQ(ClearFrameTextDataTags(frame), kSuccess);
    for (int32 i = 0; i < last; ++i) EXPECT_FALSE(TagAt(story, i, kTGPXDataTagTextAttrBoss)) << i;
    EXPECT_TRUE(TagAt(story, last, kTGPXDataTagTextAttrBoss)) << "the story's last character is left";
    EXPECT_TRUE(TagAt(story, 6, kTGDataTagTextAttrBoss)) << "the other mode's tags are left";

    gEngineState.ProductMode = kProductModeCatalog;
    EXPECT_EQ(ClearFrameTextDataTags(frame), kSuccess);
    EXPECT_FALSE(TagAt(story, 6, kTGDataTagTextAttrBoss));
    gEngineState.ProductMode = mode;
}

TEST_F(TagCommandsTest, TheViewIsToldToShowTheItemsSpread) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB).GetUID().IsValid());
    const UIDRef spread = LayoutUtils::GetNthSpread(fDB, 1);
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(fDB, 1), PMRect(36, 36, 100, 100));
    IPMUnknown* view = LayoutViews::GetView(fDB);
    ASSERT_NE(view, nullptr);
    InterfacePtr<ILayoutControlData> control(view, IID_ILAYOUTCONTROLDATA);
    ASSERT_TRUE(control);
    ASSERT_NE(control->GetSpreadRef(), spread);
    EXPECT_EQ(ShowItemSpreadInView(frame, view), 0);
    EXPECT_EQ(control->GetSpreadRef(), spread);
    // A story lies on no spread.
    EXPECT_EQ(ShowItemSpreadInView(NewStory("x"), view), 1);
    EXPECT_EQ(control->GetSpreadRef(), spread);
}

}  // namespace
