// Character and paragraph formatting: runs that split and merge while plug-in attribute objects
// keep their identity, inserted text taking its neighbour's format, clearing overrides, whole
// paragraphs, and styles.
#include "TextFixture.h"

#include "IStyleTable.h"
#include "ITextAttributes.h"
#include "WorkspaceUtils.h"

namespace {

class TextAttributes : public TextFixture {
protected:
    PMReal SizeAt(const UIDRef& story, int32 index) const {
        PMReal size = -1;
        TextAttrUtils::GetReal(RunAt(story, index), kTextAttrPointSizeBoss, &size);
        return size;
    }
    // The plug-in attribute object on the run at `index`.
    InterfacePtr<ITestTextAttr> TestAttrAt(const UIDRef& story, int32 index) const {
        return InterfacePtr<ITestTextAttr>(
            static_cast<ITestTextAttr*>(RunAt(story, index).QueryByClassID(kTestTextAttrBoss, IID_ITESTTEXTATTR)));
    }
    ErrorCode ApplySize(const UIDRef& story, int32 start, int32 length, PMReal size) const {
        InterfacePtr<IPMUnknown> attr(TextAttrUtils::CreateRealAttr(kTextAttrPointSizeBoss, size));
        return TextAttrUtils::ApplyAttribute(story, start, length, attr);
    }
};

TEST_F(TextAttributes, InsertedTextTakesTheFormatOfTheCharacterBeforeIt) {
    const UIDRef story = NewStory("abcdef");
    ASSERT_EQ(ApplySize(story, 0, 3, 12), kSuccess);
    ASSERT_EQ(ApplySize(story, 3, 4, 20), kSuccess);  // "def" and the closing return
    struct Case {
        int32 at;
        PMReal size;
    };
    // At a run boundary the run before wins; at the start of the text, the run after.
    for (const Case& c : {Case{3, 12}, Case{0, 12}, Case{6, 20}, Case{1, 12}}) {
        ASSERT_EQ(TextUtils::InsertText(story, c.at, WideString("X")), kSuccess);
        EXPECT_EQ(SizeAt(story, c.at), c.size) << "inserted at " << c.at;
        ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    }
    EXPECT_EQ(Runs(story), (std::vector<std::string>{"0+3", "3+4"}));
}

TEST_F(TextAttributes, SplitRunsShareThePlugInAttributeAndMergeBackAroundIt) {
    const UIDRef story = NewStory("0123456789");
    InterfacePtr<ITestTextAttr> mine = TestAttr(5, "five");
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 10, mine), kSuccess);
    InterfacePtr<ITestTextAttr> applied = TestAttrAt(story, 0);
    ASSERT_TRUE(applied);
    EXPECT_FALSE(SameBoss(applied, mine));  // the text holds a copy: the caller may reuse its object
    mine->SetNumber(99);
    EXPECT_EQ(applied->GetNumber(), 5);
    EXPECT_EQ(applied->GetName(), PMString("five"));

    // Other formatting splits the run; every piece holds the very same object.
    ASSERT_EQ(ApplySize(story, 3, 2, 30), kSuccess);
    EXPECT_EQ(Runs(story), (std::vector<std::string>{"0+3", "3+2", "5+5", "10+1"}));
    for (int32 index : {0, 3, 4, 9}) EXPECT_TRUE(SameBoss(TestAttrAt(story, index), applied)) << index;
    // Clearing it merges the pieces again around the same object.
    ASSERT_EQ(TextAttrUtils::ClearAttributes(story, 0, 11, {kTextAttrPointSizeBoss}), kSuccess);
    EXPECT_EQ(Runs(story), (std::vector<std::string>{"0+10", "10+1"}));
    EXPECT_TRUE(SameBoss(TestAttrAt(story, 6), applied));

    // An equal object (same class, equal stored form) merges; a different value does not.
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 2, TestAttr(5, "five")), kSuccess);
    EXPECT_EQ(Runs(story), (std::vector<std::string>{"0+10", "10+1"}));
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 2, TestAttr(6, "five")), kSuccess);
    EXPECT_EQ(Runs(story), (std::vector<std::string>{"0+2", "2+8", "10+1"}));
    // Deleting the text between two runs of equal objects joins them.
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 4, 2, TestAttr(1, "other")), kSuccess);
    ASSERT_EQ(TextUtils::DeleteText(story, 4, 2), kSuccess);
    EXPECT_EQ(Runs(story), (std::vector<std::string>{"0+2", "2+6", "8+1"}));
}

TEST_F(TextAttributes, ClearingRemovesTheListedClassesOrEveryOverride) {
    const UIDRef story = NewStory("formatted");
    AttributeBossList list;
    ASSERT_TRUE(TextAttrUtils::AddReal(list, kTextAttrPointSizeBoss, 9));
    ASSERT_TRUE(TextAttrUtils::AddFontFamily(list, fDB, PMString("Times")));
    ASSERT_TRUE(list.ApplyAttribute(TestAttr(3, "three")));
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 0, 9, list), kSuccess);
    ASSERT_EQ(TextAttrUtils::ClearAttributes(story, 2, 3, {kTextAttrFontFamilyBoss, kTestTextAttrBoss}), kSuccess);
    EXPECT_EQ(RunAt(story, 1).CountBosses(), 3);
    const AttributeBossList middle = RunAt(story, 3);
    EXPECT_EQ(middle.CountBosses(), 1);
    EXPECT_TRUE(middle.ContainsClass(kTextAttrPointSizeBoss));
    ASSERT_EQ(TextAttrUtils::ClearAttributes(story, 0, 10), kSuccess);
    EXPECT_EQ(Runs(story), (std::vector<std::string>{"0+10"}));
    EXPECT_TRUE(RunAt(story, 0).IsEmpty());

    // Nothing to apply, a bad strand or a bad range is refused.
    EXPECT_NE(TextAttrUtils::ApplyAttributes(story, 0, 3, AttributeBossList()), kSuccess);
    EXPECT_NE(TextAttrUtils::ApplyAttributes(story, 0, 3, list, kOwnedItemStrandBoss), kSuccess);
    EXPECT_NE(TextAttrUtils::ApplyAttributes(story, 5, 6, list), kSuccess);
    EXPECT_NE(TextAttrUtils::ClearAttributes(story, -1, 2), kSuccess);
    EXPECT_EQ(TextAttrUtils::GetRunAt(story, 10), -1);
}

TEST_F(TextAttributes, ParagraphFormatCoversWholeParagraphs) {
    const UIDRef story = NewStory("one\rtwo\rthree");
    InterfacePtr<IPMUnknown> center(TextAttrUtils::CreateInt32Attr(kTextAttrAlignmentBoss, kTextAlignCenter));
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 5, 1, center, kParaAttrStrandBoss), kSuccess);
    EXPECT_EQ(Runs(story, kParaAttrStrandBoss), (std::vector<std::string>{"0+4", "4+4", "8+6"}));
    const auto alignAt = [&](int32 index) {
        int32 align = -1;
        TextAttrUtils::GetInt32(RunAt(story, index, nullptr, nullptr, kParaAttrStrandBoss), kTextAttrAlignmentBoss,
                                &align);
        return align;
    };
    EXPECT_EQ(alignAt(4), kTextAlignCenter);
    EXPECT_EQ(alignAt(7), kTextAlignCenter);
    EXPECT_EQ(alignAt(8), -1);

    // A return typed inside the paragraph makes two paragraphs of its format, at its start too.
    ASSERT_EQ(TextUtils::InsertText(story, 5, WideString("\r")), kSuccess);
    ASSERT_EQ(TextUtils::InsertText(story, 4, WideString("new\r")), kSuccess);
    EXPECT_EQ(Text(story), "one\rnew\rt\rwo\rthree\r");
    EXPECT_EQ(Runs(story, kParaAttrStrandBoss), (std::vector<std::string>{"0+4", "4+9", "13+6"}));
    // Joining two paragraphs gives the joined one the first one's format.
    ASSERT_EQ(TextUtils::DeleteText(story, 3, 1), kSuccess);
    EXPECT_EQ(Runs(story, kParaAttrStrandBoss), (std::vector<std::string>{"0+7", "7+5", "12+6"}));
    EXPECT_EQ(alignAt(5), -1);
    ASSERT_EQ(TextUtils::DeleteText(story, 11, 1), kSuccess);
    EXPECT_EQ(alignAt(15), kTextAlignCenter);
}

TEST_F(TextAttributes, StylesAreAppliedByUIDOverRunsAndParagraphs) {
    const UID emphasis = WorkspaceUtils::CreateStyle(fDB, StyleKind::kCharacter, PMString("Emphasis"));
    const UID heading = WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Heading"));
    const UID rootChar = WorkspaceUtils::GetRootStyle(fDB, StyleKind::kCharacter);
    const UID rootPara = WorkspaceUtils::GetRootStyle(fDB, StyleKind::kParagraph);
    const UIDRef story = NewStory("title\rbody text");
    InterfacePtr<IAttributeStrand> chars(
        static_cast<IAttributeStrand*>(Model(story)->QueryStrand(kCharAttrStrandBoss, IID_IATTRIBUTESTRAND)));
    InterfacePtr<IAttributeStrand> paras(
        static_cast<IAttributeStrand*>(Model(story)->QueryStrand(kParaAttrStrandBoss, IID_IATTRIBUTESTRAND)));

    ASSERT_EQ(TextUtils::ApplyCharStyle(story, 7, 3, emphasis), kSuccess);
    ASSERT_EQ(TextUtils::ApplyParaStyle(story, 2, 0, heading), kSuccess);
    EXPECT_EQ(chars->GetStyleUID(6), rootChar);
    EXPECT_EQ(chars->GetStyleUID(8), emphasis);
    EXPECT_EQ(paras->GetStyleUID(0), heading);
    EXPECT_EQ(paras->GetStyleUID(5), heading);
    EXPECT_EQ(paras->GetStyleUID(6), rootPara);
    // Local overrides stay under a new style; kInvalidUID brings back the root style.
    ASSERT_EQ(ApplySize(story, 7, 1, 8), kSuccess);
    ASSERT_EQ(TextUtils::ApplyCharStyle(story, 6, 4, kInvalidUID), kSuccess);
    EXPECT_EQ(chars->GetStyleUID(8), rootChar);
    EXPECT_EQ(SizeAt(story, 7), 8);

    // A style of the other kind, or no style at all, is refused.
    EXPECT_NE(TextUtils::ApplyCharStyle(story, 0, 2, heading), kSuccess);
    EXPECT_NE(TextUtils::ApplyParaStyle(story, 0, 2, emphasis), kSuccess);
    EXPECT_NE(TextUtils::ApplyParaStyle(story, 0, 2, story.GetUID()), kSuccess);
    EXPECT_EQ(paras->GetStyleUID(0), heading);
}

TEST_F(TextAttributes, AttributeListsCompareByObjectOrStoredForm) {
    AttributeBossList a, b;
    InterfacePtr<ITestTextAttr> first = TestAttr(1, "one");
    ASSERT_TRUE(a.ApplyAttribute(first));
    ASSERT_TRUE(b.ApplyAttribute(TestAttr(1, "one")));
    EXPECT_EQ(a, b);
    ASSERT_TRUE(b.ApplyAttribute(TestAttr(1, "One")));
    EXPECT_NE(a, b);
    AttributeBossList shared = a;  // shares: a change shows through both
    first->SetNumber(2);
    EXPECT_EQ(shared, a);
    InterfacePtr<ITestTextAttr> viaList(static_cast<ITestTextAttr*>(shared.QueryByClassID(kTestTextAttrBoss,
                                                                                           IID_ITESTTEXTATTR)));
    EXPECT_TRUE(SameBoss(viaList, first));
    InterfacePtr<ITestTextAttr> copy(
        static_cast<ITestTextAttr*>(TextAttrUtils::CopyAttribute(first, IID_ITESTTEXTATTR)));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(SameBoss(copy, first));
    EXPECT_EQ(copy->GetNumber(), 2);
    EXPECT_FALSE(a.ApplyAttribute(nullptr));
    EXPECT_EQ(a.QueryByClassID(kTextAttrPointSizeBoss, IID_ITEXTATTRREAL), nullptr);
    EXPECT_EQ(a.QueryByClassID(kTestTextAttrBoss, IID_ITEXTATTRREAL), nullptr);
}

}  // namespace
