// Stories through the host's text API as plug-ins use it: the text model and its threads, text
// edits and their refusals, owned items, undo of every text command, and the command file.
#include "TextFixture.h"

#include "CommandFile.h"
#include "IHierarchy.h"
#include "IStyleTable.h"
#include "ITextAttributes.h"
#include "ITextCmdData.h"
#include "WorkspaceUtils.h"

#include <functional>
#include <sstream>

namespace {

// Adds nothing to the fixture; the separate name gives these tests their own suite. The helpers
// they call (NewStory, NewFrame, Text, Describe, Runs, RunAt) and the document database fDB come
// from TextFixture.
class TextStory : public TextFixture {};

TEST_F(TextStory, AnEmptyStoryIsItsClosingReturn) {
    const UIDRef story = NewStory();
    ASSERT_TRUE(story.IsValid());
    InterfacePtr<ITextModel> model = Model(story);
    EXPECT_EQ(model->TotalLength(), 1);
    EXPECT_EQ(model->GetChar(0), kTextChar_CR);
    // Both start at -1, so a GetThreadAt that returned the right thread but left its outputs
    // unwritten would still fail. Index 1 is already past the end of a one-character story, and
    // there the thread lookup answers -1 and GetChar answers 0.
    int32 start = -1, span = -1;
    EXPECT_EQ(model->GetThreadAt(0, &start, &span), 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(span, 1);
    EXPECT_EQ(model->GetThreadAt(1), -1);
    EXPECT_EQ(model->GetChar(1), 0);
    EXPECT_EQ(Runs(story), (std::vector<std::string>{"0+1"}));

    // NewStory takes the text without its closing return and the story adds it, so 14 characters
    // go in and 15 come back. The first story is still in the document, which makes this one
    // number 1 in story order.
    const UIDRef second = NewStory("Two\rparagraphs");
    EXPECT_EQ(Text(second), "Two\rparagraphs\r");
    EXPECT_EQ(TextUtils::GetStoryCount(fDB), 2);
    EXPECT_EQ(TextUtils::GetNthStory(fDB, 1), second);
    EXPECT_FALSE(TextUtils::GetNthStory(fDB, 2).IsValid());
    // Each paragraph starts with the root paragraph style.
    const UID rootPara = WorkspaceUtils::GetRootStyle(fDB, StyleKind::kParagraph);
    // QueryStrand returns the strand for the given boss class and interface ID, so the cast must
    // name the same interface as the ID. Index 5 below is the "a" of "paragraphs" (the inner
    // return is at 3), so the second paragraph is the one being read.
    InterfacePtr<IAttributeStrand> paras(
        static_cast<IAttributeStrand*>(Model(second)->QueryStrand(kParaAttrStrandBoss, IID_IATTRIBUTESTRAND)));
    EXPECT_TRUE(rootPara.IsValid());
    EXPECT_EQ(paras->GetStyleUID(5), rootPara);
}

TEST_F(TextStory, EditsKeepEveryClosingReturnAndRefuseBadRanges) {
    struct Case {
        const char* what;
        std::function<ErrorCode(const UIDRef&)> edit;
        const char* result;  // nullptr: refused, text unchanged
    };
    // The inner lambdas capture by value because they run long after these helpers have returned.
    // Only the pointer of the text is copied, which is enough as long as the cases pass string
    // literals.
    const auto insert = [](int32 at, const char* text) {
        return [=](const UIDRef& s) { return TextUtils::InsertText(s, at, WideString(text)); };
    };
    const auto erase = [](int32 at, int32 n) {
        return [=](const UIDRef& s) { return TextUtils::DeleteText(s, at, n); };
    };
    const auto replace = [](int32 at, int32 n, const char* text) {
        return [=](const UIDRef& s) { return TextUtils::ReplaceText(s, at, n, WideString(text)); };
    };
    // The ranges are for "Hello world" plus its closing return: 12 characters, with that return at
    // index 11. Inserting at 11 therefore lands before the return, while 12 lies after it.
    // Deleting 5 from 6 covers 6 to 10 and is allowed; deleting 6 from 6 would also take index 11
    // and is refused, as is a replace over the same range.
    const Case cases[] = {
        {"insert inside", insert(5, ", big"), "Hello, big world\r"},
        {"insert at the start", insert(0, ">"), ">Hello world\r"},
        {"insert before the closing return", insert(11, "!"), "Hello world!\r"},
        {"insert after the closing return", insert(12, "!"), nullptr},
        {"insert before the start", insert(-1, "!"), nullptr},
        {"insert nothing", insert(3, ""), nullptr},
        {"insert a table character", insert(3, "\x16"), nullptr},
        {"delete a word", erase(0, 6), "world\r"},
        {"delete up to the closing return", erase(6, 5), "Hello \r"},
        {"delete the closing return", erase(6, 6), nullptr},
        {"delete a negative length", erase(3, -1), nullptr},
        {"delete nothing", erase(3, 0), nullptr},
        {"replace a word", replace(6, 5, "there"), "Hello there\r"},
        {"replace nothing: insert", replace(0, 0, "A"), "AHello world\r"},
        {"replace by nothing: delete", replace(5, 6, ""), "Hello\r"},
        {"replace the closing return", replace(6, 6, "x"), nullptr},
    };
    for (const Case& c : cases) {
        // A new story for each case keeps the cases independent, so their order does not matter.
        // The undo steps are counted after it is made, so that its own creation is not mistaken
        // for the edit's step.
        const UIDRef story = NewStory("Hello world");
        const size_t steps = UndoManager::UndoNames(fDB).size();
        const ErrorCode err = c.edit(story);
        EXPECT_EQ(err == kSuccess, c.result != nullptr) << c.what;
        EXPECT_EQ(Text(story), c.result ? c.result : "Hello world\r") << c.what;
        // A successful edit adds exactly one undo step, including a replace that both removes and
        // inserts text. A refused edit adds none, so the user never meets an undo that does
        // nothing.
        EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + (c.result ? 1 : 0)) << c.what;
        // This holds for refused cases too: the failure is reported through the return value, and
        // the global error code is back at kSuccess before the next case runs.
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess) << c.what;
    }
    // A UID with no object behind it and an empty reference must both come back as an error code
    // from the same call.
    EXPECT_NE(TextUtils::InsertText(UIDRef(fDB, UID(999999)), 0, WideString("x")), kSuccess);
    EXPECT_NE(TextUtils::InsertText(UIDRef(), 0, WideString("x")), kSuccess);
}

TEST_F(TextStory, CharactersReadAsUTF32AndSpecialCharactersArePlainText) {
    const UIDRef story = NewStory();
    // Indexes count UTF-16 units: "A" at 0, a surrogate pair at 1 and 2, the two special
    // characters at 3 and 4, a low surrogate without its partner at 5, and the closing return at
    // 6.
    const std::u16string text = {u'A', 0xD83D, 0xDE00, kTextChar_PageNumber, kTextChar_SectionName, 0xDE00};
    ASSERT_EQ(TextUtils::InsertText(story, 0, WideString(text)), kSuccess);
    InterfacePtr<ITextModel> model = Model(story);
    int32 units = 0;
    // The pair combines as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 and reports two units, which
    // is how far a caller must step to reach the next character.
    EXPECT_EQ(model->GetUTF32Char(1, &units), 0x1F600u);
    EXPECT_EQ(units, 2);
    EXPECT_EQ(model->GetUTF32Char(5, &units), 0xDE00u);  // a lone half stays itself
    EXPECT_EQ(units, 1);
    // Index 7 is just past the closing return. Zero units marks the end, so a loop that advances
    // by the unit count must test for 0 or it would stay here.
    EXPECT_EQ(model->GetUTF32Char(7, &units), 0u);
    EXPECT_EQ(units, 0);
    EXPECT_EQ(model->GetChar(3), kTextChar_PageNumber);
    EXPECT_EQ(model->GetChar(4), kTextChar_SectionName);
    EXPECT_NE(Describe(story).find("<page><section>"), std::string::npos) << Describe(story);
}

// --- Owned items ----------------------------------------------------------------------------------

TEST_F(TextStory, AnAnchoredItemLivesAtItsObjectCharacterAndDiesWithIt) {
    const UIDRef story = NewStory("ab");
    const UIDRef item = NewFrame(PMRect(0, 0, 20, 20));
    // AnchorItem returns the inline object, not the item. The inline sits between the two: it
    // belongs to the object character in the text, and the item hangs below it in the hierarchy.
    // That is why the checks below look at both links, child and parent.
    const UIDRef inlineItem = TextUtils::AnchorItem(story, 1, item);
    ASSERT_TRUE(inlineItem.IsValid());
    EXPECT_EQ(Model(story)->GetChar(1), kTextChar_ObjectReplacementCharacter);
    InterfacePtr<IHierarchy> tree(inlineItem, UseDefaultIID());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->GetChildUID(0), item.GetUID());  // the anchored item is the inline's first child
    InterfacePtr<IHierarchy> itemTree(item, UseDefaultIID());
    EXPECT_EQ(itemTree->GetParentUID(), inlineItem.GetUID());
    EXPECT_TRUE(TextUtils::IsAnchored(item));

    // Text inserted before moves the anchor; the strand lists items in text order.
    ASSERT_EQ(TextUtils::InsertText(story, 0, WideString("xx")), kSuccess);
    InterfacePtr<IOwnedItemStrand> owned(
        static_cast<IOwnedItemStrand*>(Model(story)->QueryStrand(kOwnedItemStrandBoss, IID_IOWNEDITEMSTRAND)));
    ASSERT_TRUE(owned);
    // An end of -1 means up to the end of the text. With "xx" in front, the text is x, x, a,
    // object character, b, so the anchor has moved from 1 to 3. The later query from 0 to 3 covers
    // only indexes 0 to 2 and so finds nothing.
    const auto items = owned->GetOwnedItems(0, -1);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].index, 3);
    EXPECT_EQ(items[0].item, inlineItem.GetUID());
    EXPECT_EQ(items[0].cls, kInlineBoss);
    EXPECT_TRUE(owned->GetOwnedItems(0, 3).empty());
    // The inline reports its text index too, and that must agree with the strand after an edit
    // that moved the text.
    InterfacePtr<IInlineData> data(inlineItem, UseDefaultIID());
    EXPECT_EQ(data->GetTextIndex(), 3);

    // Deleting the character deletes the item; undo brings both back.
    ASSERT_EQ(TextUtils::DeleteText(story, 2, 2), kSuccess);
    EXPECT_EQ(Text(story), "xxb\r");
    EXPECT_FALSE(ExistsInDB(inlineItem));
    EXPECT_FALSE(ExistsInDB(item));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    // The literal is split after \xBC because a hex escape takes every hex digit that follows, and
    // "b" is one. Joined, it would be read as the single escape \xBCb.
    EXPECT_EQ(Text(story), "xxa\xEF\xBF\xBC" "b\r");
    EXPECT_TRUE(ExistsInDB(item));
    EXPECT_TRUE(TextUtils::IsAnchored(item));

    // Deleting the item through the layout takes its character out of the text.
    ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(item)), kSuccess);
    EXPECT_EQ(Text(story), "xxab\r");
    EXPECT_FALSE(ExistsInDB(inlineItem));
    EXPECT_EQ(owned->GetOwnedItemCount(), 0);
}

TEST_F(TextStory, TheOwnerOfAnAnchoredItemIsTheFrameShowingItsAnchor) {
    // A text frame anchored in the story of another frame, with an item anchored in its own story.
    const UIDRef outerStory = NewStory("outer");
    // Both frames show all their text, whatever their lines would hold, so that no anchor is overset.
    const UIDRef outerFrame = NewFrame();
    ASSERT_TRUE(TextUtils::CreateTextFrame(outerFrame, outerStory, 1, kUnlimitedCapacity).IsValid());
    const UIDRef innerStory = NewStory("inner");
    const UIDRef innerFrame = NewFrame(PMRect(0, 0, 50, 50));
    ASSERT_TRUE(TextUtils::CreateTextFrame(innerFrame, innerStory, 1, kUnlimitedCapacity).IsValid());
    const UIDRef item = NewFrame(PMRect(0, 0, 10, 10));
    // Two levels of anchoring are built: item sits in the text of innerStory, which innerFrame
    // shows, and innerFrame sits in the text of outerStory, which outerFrame shows.
    ASSERT_TRUE(TextUtils::AnchorItem(innerStory, 2, item).IsValid());
    ASSERT_TRUE(TextUtils::AnchorItem(outerStory, 0, innerFrame).IsValid());

    // The owner is found one level at a time: the result for item is the inner frame, not the
    // outermost one. A caller that wants the outermost frame has to repeat the call until the
    // result is invalid.
    EXPECT_EQ(TextUtils::GetOwnerPageItem(item), innerFrame);
    EXPECT_EQ(TextUtils::GetOwnerPageItem(innerFrame), outerFrame);
    EXPECT_FALSE(TextUtils::GetOwnerPageItem(outerFrame).IsValid());  // not anchored
    // An anchor no frame shows has no owner.
    ASSERT_EQ(TextUtils::SetColumnCapacity(outerFrame, 0), kSuccess);
    // The frame has a single column, so a capacity of 0 leaves no text shown and the anchor at
    // index 0 is overset. The inner frame is still anchored, so an invalid owner does not prove
    // that an item is free.
    EXPECT_FALSE(TextUtils::GetOwnerPageItem(innerFrame).IsValid());

    // Deleting the outer anchor deletes the anchored frame, whose story goes with its last frame.
    ASSERT_EQ(TextUtils::DeleteText(outerStory, 0, 1), kSuccess);
    EXPECT_FALSE(ExistsInDB(innerFrame));
    EXPECT_FALSE(ExistsInDB(innerStory));
    EXPECT_FALSE(ExistsInDB(item));
    EXPECT_EQ(TextUtils::GetStoryCount(fDB), 1);
}

TEST_F(TextStory, TheAnchorCommandRefusesWhatCannotBeAnchored) {
    const UIDRef story = NewStory("abc");
    const UIDRef item = NewFrame(PMRect(0, 0, 10, 10));
    ASSERT_TRUE(TextUtils::AnchorItem(story, 0, item).IsValid());
    IDocument* other = DocumentManager::NewDocument(PMString("Other"));
    // The foreign frame lives in the other document's database. Its UID alone could also exist in
    // fDB, so a check has to compare databases as well as UIDs.
    const UIDRef foreign = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(other->GetDocDataBase(), 0),
                                                    PMRect(0, 0, 10, 10));
    const UIDRef free = NewFrame(PMRect(0, 0, 10, 10));
    const std::string before = Text(story);
    struct Case {
        const char* what;
        int32 index;
        UIDRef item;
    };
    // Each case has one thing wrong. The first four use index 1, which is valid, with an
    // unsuitable item; the last two use a free item with a bad index. The text is the object
    // character, "abc" and the closing return, so its indexes run from 0 to 4 and 5 is past the
    // end.
    const Case cases[] = {
        {"an item anchored already", 1, item},
        {"an item of another document", 1, foreign},
        {"the story itself", 1, story},
        {"no item", 1, UIDRef(fDB, UID(999999))},
        {"an index past the end", 5, free},
        {"a negative index", -1, free},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(TextUtils::AnchorItem(story, c.index, c.item).IsValid()) << c.what;
        EXPECT_EQ(Text(story), before) << c.what;
    }

    // The command itself also takes an existing U+FFFC, but only a free one.
    ASSERT_EQ(TextUtils::InsertText(story, 2, WideString(std::u16string(1, kTextChar_ObjectReplacementCharacter))),
              kSuccess);
    // Builds a new command for each try: the story goes in the item list, the range picks the
    // character, and the UID data names the item to anchor. After the insertion the text is object
    // character, a, object character, b, c, return, so 0 is taken, 1 is a letter and 2 is free.
    const auto anchorAt = [&](int32 start, int32 end) {
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kAnchorCmdBoss));
        InterfacePtr<IRangeData> range(cmd, UseDefaultIID());
        InterfacePtr<IUIDData> data(cmd, UseDefaultIID());
        cmd->SetItemList(UIDList(story));
        range->Set(start, end);
        data->Set(free);
        return CmdUtils::ProcessCommand(cmd);
    };
    EXPECT_NE(anchorAt(0, 1), kSuccess);  // taken
    EXPECT_NE(anchorAt(1, 2), kSuccess);  // not a U+FFFC
    EXPECT_EQ(anchorAt(2, 3), kSuccess);
    EXPECT_EQ(TextUtils::GetTotalLength(story), 6);  // no character was added
    EXPECT_TRUE(TextUtils::IsAnchored(free));
}

// An item that shows the story, itself or through the text of what it holds, cannot sit in that
// story's text: the story would hold itself, and copying the item would never end.
TEST_F(TextStory, AnItemShowingTheStoryCannotBeAnchoredInIt) {
    const UIDRef story = NewStory("abc");
    const UIDRef own = NewFrame(PMRect(0, 0, 50, 50));
    ASSERT_TRUE(TextUtils::CreateTextFrame(own, story).IsValid());
    // A frame of another story whose text holds a frame of this one.
    const UIDRef other = NewStory("xy");
    const UIDRef outer = NewFrame(PMRect(0, 0, 60, 60));
    ASSERT_TRUE(TextUtils::CreateTextFrame(outer, other).IsValid());
    const UIDRef inner = NewFrame(PMRect(0, 0, 20, 20));
    ASSERT_TRUE(TextUtils::CreateTextFrame(inner, story).IsValid());
    // This closes the indirect route: outer shows other, other holds inner at index 1, and inner
    // shows story. A check that looked only at the story an item shows itself would let outer
    // through.
    ASSERT_TRUE(TextUtils::AnchorItem(other, 1, inner).IsValid());
    const UIDRef loose = NewFrame(PMRect(100, 100, 120, 120));
    UIDList pair(own);
    pair.Append(loose.GetUID());
    // The second frame shows no text and is there only to make a group. The refusal has to come
    // from looking inside the group, since the group itself is no text frame.
    const UIDRef group = LayoutUtils::CreateGroup(pair);
    ASSERT_TRUE(group.IsValid());
    const std::string before = Describe(story);
    struct Case {
        const char* what;
        UIDRef item;
    };
    const Case cases[] = {
        {"a frame of the story", own},
        {"a frame whose text holds a frame of the story", outer},
        {"a group holding a frame of the story", group},
    };
    // The whole description is compared, not just the return value, so a refusal that had already
    // added an object character or a strand entry would be caught.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(TextUtils::AnchorItem(story, 1, c.item).IsValid());
        EXPECT_EQ(Describe(story), before);
        EXPECT_FALSE(TextUtils::IsAnchored(c.item));
    }
    // Nor may an anchored frame come to show the story, by being made its frame, threaded into
    // it, or by moving text that holds a frame of a story into that story.
    const UIDRef spline = NewFrame(PMRect(0, 0, 10, 10));
    // Anchoring comes first here and is allowed, because spline shows no text yet. The danger
    // arises afterwards, so the commands that give a frame its text must make the same check as
    // the anchor command.
    ASSERT_TRUE(TextUtils::AnchorItem(story, 0, spline).IsValid());
    const std::string mainText = TextUtils::GetMainText(story);
    EXPECT_FALSE(TextUtils::CreateTextFrame(spline, story).IsValid());
    const UIDRef lone = NewStory("q");
    ASSERT_TRUE(TextUtils::CreateTextFrame(spline, lone).IsValid());
    // Threading spline after own would make it show story, in which it is anchored. After the
    // refusal it must still belong to lone, not be left without a story.
    EXPECT_NE(TextUtils::ThreadFrames(own, spline), kSuccess);
    EXPECT_EQ(TextUtils::GetStoryOfFrame(spline), lone);
    // The text of other carries the anchor of inner, and inner shows story. Moved there, inner
    // would sit in the very text it shows, so both texts must stay as they were.
    EXPECT_NE(TextUtils::MoveStoryText(other, story), kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(other), "x\xEF\xBF\xBCy");
    EXPECT_EQ(TextUtils::GetMainText(story), mainText);

    // Refused items still copy, and an item that does not show the story is anchored and copied.
    EXPECT_EQ(LayoutUtils::Duplicate(UIDList(group)).Length(), 1);
    const UIDRef third = NewFrame(PMRect(0, 0, 30, 30));
    ASSERT_TRUE(TextUtils::CreateTextFrame(third, NewStory("z")).IsValid());
    ASSERT_TRUE(TextUtils::AnchorItem(story, 1, third).IsValid());
    // Copying outer leads through other and inner to story, and from there to spline and third,
    // whose stories hold no items. The chain ends there, which is what the refusals above protect.
    // The result counts 1 because only the top item is listed.
    EXPECT_EQ(LayoutUtils::Duplicate(UIDList(outer)).Length(), 1);
}

TEST_F(TextStory, MovingAndDeletingStoriesTakeFormattingAndItemsAlong) {
    const UIDRef from = NewStory("moved");
    const UIDRef to = NewStory("kept ");
    // The attribute covers only "mo", and the item goes in at 3, giving m, o, v, object character,
    // e, d. The move can then be checked for both the edge of the run and the place of the anchor.
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(from, 0, 2, TestAttr(8, "eight")), kSuccess);
    const UIDRef item = NewFrame(PMRect(0, 0, 4, 4));
    const UIDRef inlineItem = TextUtils::AnchorItem(from, 3, item);
    ASSERT_TRUE(inlineItem.IsValid());
    const std::string before = Describe(from) + Describe(to);

    // "kept " is 5 characters long, so everything moved shifts by 5: the attribute run 0 to 1
    // becomes 5 to 6, which leaves 7 plain, and the anchor goes from 3 to 8. The source story is
    // emptied down to its closing return but not deleted.
    ASSERT_EQ(TextUtils::MoveStoryText(from, to), kSuccess);
    EXPECT_EQ(Text(from), "\r");
    EXPECT_EQ(TextUtils::GetMainText(to), "kept mov\xEF\xBF\xBC" "ed");
    EXPECT_TRUE(RunAt(to, 6).ContainsClass(kTestTextAttrBoss));
    EXPECT_FALSE(RunAt(to, 7).ContainsClass(kTestTextAttrBoss));
    int32 index = -1;
    EXPECT_EQ(TextUtils::GetAnchorStory(item, &index), to);
    EXPECT_EQ(index, 8);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(from) + Describe(to), before);

    // Tables stay where they are: a story holding one does not move.
    ASSERT_TRUE(TextUtils::InsertTable(to, 0, 1, 1).IsValid());
    EXPECT_NE(TextUtils::MoveStoryText(to, from), kSuccess);
    EXPECT_NE(TextUtils::MoveStoryText(from, from), kSuccess);

    ASSERT_EQ(TextUtils::DeleteStory(from), kSuccess);
    EXPECT_FALSE(ExistsInDB(from));
    EXPECT_FALSE(ExistsInDB(item));
    EXPECT_EQ(TextUtils::GetStoryCount(fDB), 1);
    // Undo must also restore the story's place in the order: from was made first, so it has to be
    // number 0 again and not be appended after to.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TextUtils::GetNthStory(fDB, 0), from);
    EXPECT_TRUE(TextUtils::IsAnchored(item));
    EXPECT_NE(TextUtils::DeleteStory(item), kSuccess);
}

// --- Undo -----------------------------------------------------------------------------------------

TEST_F(TextStory, EveryTextCommandUndoesAndRedoesExactly) {
    const UID charStyle = WorkspaceUtils::CreateStyle(fDB, StyleKind::kCharacter, PMString("Emphasis"));
    const UID paraStyle = WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Heading"));
    ASSERT_TRUE(charStyle.IsValid() && paraStyle.IsValid());
    // Made before the first state is recorded, so the frame exists in every state and undoing back
    // to the first one does not remove it.
    const UIDRef anchored = NewFrame(PMRect(0, 0, 5, 5));
    std::vector<std::string> states;
    UIDRef story;
    // Captures by reference, so it sees the story assigned later; the first state is taken while
    // the reference is still empty. The layout is part of the state because anchoring an item
    // changes the layout as well as the text.
    const auto describe = [&] {
        return std::to_string(TextUtils::GetStoryCount(fDB)) + "\n" + Describe(story) +
               LayoutUtils::DescribeLayout(fDB);
    };
    states.push_back(describe());
    story = NewStory("one two three\rfour");
    states.push_back(describe());
    // Order matters, as each step's indexes assume the text left by the one before. After the
    // first three steps it is "AND two three\rfour", so 16 falls in the second paragraph. The last
    // step deletes 1 to 3, which includes the item anchored at 2, so undoing it has to bring back
    // an item as well as text. A new text command belongs in this list.
    const std::vector<std::function<ErrorCode()>> steps = {
        [&] { return TextUtils::InsertText(story, 4, WideString("and ")); },
        [&] { return TextUtils::DeleteText(story, 0, 4); },
        [&] { return TextUtils::ReplaceText(story, 0, 3, WideString("AND")); },
        [&] {
            InterfacePtr<IPMUnknown> size(TextAttrUtils::CreateRealAttr(kTextAttrPointSizeBoss, 14));
            return TextAttrUtils::ApplyAttribute(story, 2, 6, size);
        },
        [&] { return TextAttrUtils::ApplyAttribute(story, 0, 10, TestAttr(7, "seven")); },
        [&] { return TextAttrUtils::ClearAttributes(story, 4, 2, {kTextAttrPointSizeBoss}); },
        [&] {
            InterfacePtr<IPMUnknown> align(TextAttrUtils::CreateInt32Attr(kTextAttrAlignmentBoss, kTextAlignCenter));
            return TextAttrUtils::ApplyAttribute(story, 1, 1, align, kParaAttrStrandBoss);
        },
        [&] { return TextUtils::ApplyCharStyle(story, 3, 3, charStyle); },
        [&] { return TextUtils::ApplyParaStyle(story, 16, 1, paraStyle); },
        [&] { return TextUtils::AnchorItem(story, 2, anchored).IsValid() ? kSuccess : kFailure; },
        [&] { return TextUtils::InsertTable(story, 5, 2, 2).IsValid() ? kSuccess : kFailure; },
        [&] { return TextUtils::SetCellText(TextUtils::GetNthTable(story, 0), 1, 1, WideString("cell")); },
        [&] { return TextUtils::DeleteText(story, 1, 3); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        ASSERT_EQ(steps[i](), kSuccess) << "step " << i;
        states.push_back(describe());
        // A step that changed nothing would leave two equal states, and the undo check would then
        // pass without testing that command.
        ASSERT_NE(states.back(), states[states.size() - 2]) << "step " << i << " changed nothing";
    }
    ExpectUndoRedoRestores(states, describe);
}

// --- Command file ---------------------------------------------------------------------------------

TEST_F(TextStory, VerbsBuildAStoryWithAFrameAttributesAndATable) {
    const UIDRef frame = NewFrame();
    std::ostringstream out;
    ASSERT_EQ(CommandFile::RunText("new-story \"Hello world\\rSecond\"\n", out), kSuccess) << out.str();
    const UIDRef story = TextUtils::GetNthStory(fDB, 0);
    ASSERT_TRUE(story.IsValid());
    const std::string s = std::to_string(story.GetUID().Get());
    // In this form "#" names an existing frame by UID, followed by 2 columns of 8 characters each.
    // The underline is set on 0 to 4 and then cleared on 0 and 1, so the first character run
    // printed below is 0+2 with only size and font. The alignment is a paragraph attribute and
    // shows up on the first paragraph, 0+12.
    const std::string script = "text-frame " + s + " #" + std::to_string(frame.GetUID().Get()) + " 2 8\n" +
                               "insert-text " + s + " end \"!\"\n" +
                               "apply-attr " + s + " 0 5 size=18 font=Times underline=1 align=center\n" +
                               "clear-attr " + s + " 0 2 underline\n" +
                               "table " + s + " end 2 3\n";
    ASSERT_EQ(CommandFile::RunText(script, out), kSuccess) << out.str();
    const UIDRef table = TextUtils::GetNthTable(story, 0);
    ASSERT_TRUE(table.IsValid());
    EXPECT_NE(out.str().find("table " + std::to_string(table.GetUID().Get())), std::string::npos);
    const std::string t = std::to_string(table.GetUID().Get());
    ASSERT_EQ(CommandFile::RunText(
                  "cell-text " + t + " 0 1 \"a\\u00E9\"\nmerge-cells " + t + " 1 0 1 2\nprint-story " + s + "\n", out),
              kSuccess)
        << out.str();
    // The stream has collected the output of all three scripts. The length 21 is "Hello world"
    // (11), a return, "Second" (6), "!", one character for the table and the closing return.
    // Merging 1 row by 2 columns at 1,0 takes in cell 1,1, which is why the list goes from 1,0 to
    // 1,2.
    const std::string printed = out.str();
    EXPECT_NE(printed.find("thread 0 [0+21] main: \"Hello world\\rSecond!<table>\\r\""), std::string::npos) << printed;
    EXPECT_NE(printed.find("table 0 cell 0,1: \"a\xC3\xA9\\r\""), std::string::npos) << printed;
    EXPECT_NE(printed.find("char [0+2] style \"[No character style]\": #1 size=18 #2 font=\"Times\""),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("para [0+12] style \"[Basic Paragraph]\": #"), std::string::npos) << printed;
    EXPECT_NE(printed.find("cells 0,0 0,1 0,2 1,0(1x2) 1,2"), std::string::npos) << printed;
    EXPECT_NE(printed.find("frame 0: [0+8 of 8] [8+8 of 8]"), std::string::npos) << printed;

    // A text frame made on a page, threaded after the first one.
    std::ostringstream made;
    ASSERT_EQ(CommandFile::RunText("text-frame " + s + " 1 0 0 100 100\n", made), kSuccess) << made.str();
    ASSERT_EQ(made.str().rfind("frame ", 0), 0u) << made.str();
    // The output begins with "frame ", which is 6 characters, so the UID starts at offset 6; stoul
    // stops at the first character that is not a digit.
    const UIDRef second = Ref(UID(static_cast<uint32>(std::stoul(made.str().substr(6)))));
    EXPECT_EQ(TextUtils::GetStoryOfFrame(second), story);
    // The first frame's two columns show 0 to 15, so index 17 can only appear in the frame
    // threaded after it.
    EXPECT_EQ(TextUtils::GetFrameShowing(story, 17), second);

    // A bad line stops the file and says why.
    std::ostringstream bad;
    // The two failures read differently: a well-formed line whose range runs past the text reports
    // that the verb failed, while an unknown attribute key is answered with the usage text.
    EXPECT_NE(CommandFile::RunText("delete-text " + s + " 0 999\n", bad), kSuccess);
    EXPECT_NE(bad.str().find("delete-text failed"), std::string::npos) << bad.str();
    EXPECT_NE(CommandFile::RunText("apply-attr " + s + " 0 1 colour=red\n", bad), kSuccess);
    EXPECT_NE(bad.str().find("usage: apply-attr"), std::string::npos) << bad.str();
}

}  // namespace
