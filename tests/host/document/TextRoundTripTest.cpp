// Stories survive save and reopen in a fresh session: text, threads, runs with shared plug-in
// attribute objects, styles, owned items, tables with merged cells and overrides, and frames; and
// plug-in attributes outlive a session that lacks their plug-in.
#include "TextFixture.h"

#include "IStyleTable.h"
#include "ITextAttributes.h"
#include "WorkspaceUtils.h"

namespace {

class TextRoundTrip : public TextFixture {};

TEST_F(TextRoundTrip, AStoryWithRunsItemsAndATableReopensEqual) {
    const UIDRef story = NewStory("Heading\rBody text with an item and a table.");
    const UIDRef frame = NewFrame();
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story, 2, 20).IsValid());
    const UID heading = WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Heading"));
    ASSERT_EQ(TextUtils::ApplyParaStyle(story, 0, 1, heading), kSuccess);
    // One plug-in attribute object, split into three runs by other formatting.
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 8, 20, TestAttr(42, "tag")), kSuccess);
    ASSERT_EQ(
        TextAttrUtils::ApplyAttribute(story, 12, 4, Attr(TextAttrUtils::CreateRealAttr(kTextAttrPointSizeBoss, 9))),
        kSuccess);
    ASSERT_EQ(
        TextAttrUtils::ApplyAttribute(story, 0, 3, Attr(TextAttrUtils::CreateUIDAttr(kTextAttrFillColorBoss,
                                                                   WorkspaceUtils::FindSwatch(fDB, PMString("Black"))))),
        kSuccess);
    ASSERT_TRUE(TextUtils::AnchorItem(story, 26, NewFrame(PMRect(0, 0, 12, 12))).IsValid());
    const UIDRef table = TextUtils::InsertTable(story, 40, 3, 2, 1, 0);
    ASSERT_TRUE(table.IsValid());
    ASSERT_EQ(TextUtils::SetCellText(table, 1, 0, WideString("left")), kSuccess);
    ASSERT_EQ(TextUtils::SetCellText(table, 1, 1, WideString("right")), kSuccess);
    ASSERT_EQ(TextUtils::MergeCells(table, 1, 0, 2, 2), kSuccess);
    {
        AttributeBossList overrides;  // released before the session ends
        ASSERT_TRUE(overrides.ApplyAttribute(TestAttr(3, "table")));
        ASSERT_EQ(TextUtils::ApplyTableAttributes(table, overrides), kSuccess);
    }
    // Line spacing, a row's height and the frame's inset.
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 8, 4, Attr(TextAttrUtils::CreateRealAttr(kTextAttrLeadingBoss, 18))),
              kSuccess);
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 8, 1, Attr(TextAttrUtils::CreateRealAttr(kTextAttrSpaceBeforeBoss, 6)),
                                            kParaAttrStrandBoss),
              kSuccess);
    ASSERT_EQ(TextUtils::SetRowHeight(table, 0, 1, RowHeight{10, 20}), kSuccess);
    ASSERT_EQ(TextUtils::SetTextInset(frame, TextInset{1, 2, 3, 4}), kSuccess);
    const std::string text = Describe(story);
    ASSERT_NE(text.find("; row 0 10..20"), std::string::npos) << text;
    ASSERT_NE(text.find("inset 1,2,3,4"), std::string::npos) << text;
    const std::string layout = LayoutUtils::DescribeLayout(fDB);
    // Object #2 is the plug-in attribute, printed once per run that holds it.
    size_t shared = 0;
    for (size_t at = text.find("#2 0x7E0010"); at != std::string::npos; at = text.find("#2 0x7E0010", at + 1)) ++shared;
    ASSERT_EQ(shared, 3u) << text;

    Reopen();
    const UIDRef reopened = TextUtils::GetNthStory(fDB, 0);
    ASSERT_TRUE(reopened.IsValid());
    EXPECT_EQ(Describe(reopened), text);  // the printed object numbers show the sharing came back
    EXPECT_EQ(LayoutUtils::DescribeLayout(fDB), layout);
    InterfacePtr<ITestTextAttr> a(
        static_cast<ITestTextAttr*>(RunAt(reopened, 9).QueryByClassID(kTestTextAttrBoss, IID_ITESTTEXTATTR)));
    InterfacePtr<ITestTextAttr> b(
        static_cast<ITestTextAttr*>(RunAt(reopened, 20).QueryByClassID(kTestTextAttrBoss, IID_ITESTTEXTATTR)));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(SameBoss(a, b));
    EXPECT_EQ(a->GetNumber(), 42);
    EXPECT_EQ(a->GetName(), PMString("tag"));
    // The reopened story edits and undoes like a new one.
    ASSERT_EQ(TextUtils::InsertText(reopened, 0, WideString("New ")), kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(reopened).substr(0, 11), "New Heading");
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(reopened), text);
}

TEST_F(TextRoundTrip, PlugInAttributesOutliveASessionWithoutTheirPlugIn) {
    const UIDRef story = NewStory("tagged text");
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 6, TestAttr(5, "kept")), kSuccess);
    const std::string text = Describe(story);

    Reopen({});  // no plug-ins: the attribute is only its stored form now
    UIDRef reopened = TextUtils::GetNthStory(fDB, 0);
    ASSERT_TRUE(reopened.IsValid());
    const AttributeBossList kept = RunAt(reopened, 2);
    EXPECT_TRUE(kept.ContainsClass(kTestTextAttrBoss));
    EXPECT_EQ(kept.QueryByClassID(kTestTextAttrBoss, IID_ITESTTEXTATTR), nullptr);
    EXPECT_EQ(Runs(reopened), (std::vector<std::string>{"0+6", "6+6"}));
    // Editing around it keeps it, and it is written back unchanged.
    ASSERT_EQ(TextUtils::InsertText(reopened, 3, WideString("--")), kSuccess);
    ASSERT_EQ(TextUtils::DeleteText(reopened, 3, 2), kSuccess);

    Reopen();
    reopened = TextUtils::GetNthStory(fDB, 0);
    EXPECT_EQ(Describe(reopened), text);
    InterfacePtr<ITestTextAttr> attr(
        static_cast<ITestTextAttr*>(RunAt(reopened, 2).QueryByClassID(kTestTextAttrBoss, IID_ITESTTEXTATTR)));
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr->GetNumber(), 5);
    EXPECT_EQ(attr->GetName(), PMString("kept"));
}

}  // namespace
