// Text frames: how a story's main text is shared out among the columns of its frames, the frame
// tree, linking frames, and text frames following the layout's deletes, copies and resizes.
#include "TextFixture.h"

#include "IGeometry.h"
#include "IHierarchy.h"
#include "IPageItemData.h"
#include "ITextAttributes.h"
#include "ITextFrame.h"

namespace {

// Checks how a story's text is shared out over the columns of its frames, and what linking,
// deleting, duplicating and resizing those frames does to the story. Each test makes its own
// stories and frames in the fixture's new document, then reads the result through the story's
// frame list, the layout tree or the text descriptions. Ranges count the story's closing return,
// so a story of "text" fills five places. Several tests take a description first and compare it
// again after undo, which works because stories and frames come back under their old UIDs.
class TextFrames : public TextFixture {
protected:
    // The list is queried on the story's own object, and the callers use the result without a null
    // check, so pass the ref of an existing story.
    InterfacePtr<ITextFrameList> Frames(const UIDRef& story) const {
        return InterfacePtr<ITextFrameList>(story, UseDefaultIID());
    }
    // Every column's range as "start+span".
    std::vector<std::string> Columns(const UIDRef& story) const {
        // Columns are numbered through all frames in list order, not per frame: "4+7" covers
        // indices 4 to 10, and "11+0" is a column that text never reaches.
        std::vector<std::string> out;
        InterfacePtr<ITextFrameList> frames = Frames(story);
        for (int32 c = 0; c < frames->GetColumnCount(); ++c) {
            int32 start = 0, span = 0;
            frames->GetColumnRange(c, &start, &span);
            out.push_back(std::to_string(start) + "+" + std::to_string(span));
        }
        return out;
    }
};

TEST_F(TextFrames, MainTextFlowsThroughTheColumnsUpToTheirCapacity) {
    struct Frame {
        int32 columns;
        // Capacity counts characters for each column, not for the whole frame: {2, 3} gives two
        // columns of 3, so 6 characters in that frame.
        int32 capacity;
    };
    struct Case {
        const char* what;
        std::vector<Frame> frames;
        std::vector<std::string> columns;
        // An entry of -1 means that no frame shows that index, because the text ran out of room
        // before it.
        std::vector<int32> frameAt;  // the frame showing indices 0, 4, 8 and 10
        bool overset;
    };
    // The ten digits and the closing return make 11 characters, so index 10 is the return. In the
    // fourth case the columns take 0-2, 3-5 and 6-8; indices 9 and 10 find no place, which gives
    // -1 at index 10 and an overset story. In the last case the first frame takes all 11 and both
    // columns of the second start at 11 with nothing to show.
    const Case cases[] = {
        {"one unlimited frame", {{1, kUnlimitedCapacity}}, {"0+11"}, {0, 0, 0, 0}, false},
        {"one small frame", {{1, 4}}, {"0+4"}, {0, -1, -1, -1}, true},
        {"small then unlimited", {{1, 4}, {1, kUnlimitedCapacity}}, {"0+4", "4+7"}, {0, 1, 1, 1}, false},
        {"two columns, then a frame", {{2, 3}, {1, 3}}, {"0+3", "3+3", "6+3"}, {0, 0, 1, -1}, true},
        {"an empty first frame", {{1, 0}, {1, 20}}, {"0+0", "0+11"}, {1, 1, 1, 1}, false},
        {"frames past the end", {{1, 11}, {2, 5}}, {"0+11", "11+0", "11+0"}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const UIDRef story = NewStory("0123456789");
        for (const Frame& f : c.frames) {  // each new frame goes to the end of the story's list
            ASSERT_TRUE(TextUtils::CreateTextFrame(NewFrame(), story, f.columns, f.capacity).IsValid()) << c.what;
        }
        EXPECT_EQ(Columns(story), c.columns) << c.what;
        InterfacePtr<ITextFrameList> frames = Frames(story);
        const int32 indices[] = {0, 4, 8, 10};
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(frames->GetFrameIndexAt(indices[i]), c.frameAt[i]) << c.what;
        // Index 11 is the text's length, one past the closing return, so even an unlimited frame
        // does not show it.
        EXPECT_EQ(frames->GetFrameIndexAt(11), -1) << c.what;
        EXPECT_EQ(frames->IsOverset(), c.overset) << c.what;
    }
}

TEST_F(TextFrames, AFrameHoldsAMultiColumnItemNamingTheStoryAndItsColumns) {
    const UIDRef story = NewStory("abcdefgh");
    const UIDRef frame = NewFrame(PMRect(0, 0, 212, 100));
    const UIDRef mcRef = TextUtils::CreateTextFrame(frame, story, 2, 5);
    ASSERT_TRUE(mcRef.IsValid());
    EXPECT_EQ(fDB->GetClass(mcRef.GetUID()), kMultiColumnItemBoss);
    InterfacePtr<IGraphicFrameData> data(frame, UseDefaultIID());
    EXPECT_TRUE(data->HasTextContent());
    EXPECT_EQ(data->GetTextContentUID(), mcRef.GetUID());
    InterfacePtr<IHierarchy> frameTree(frame, UseDefaultIID());
    // The layout tree has three levels: the frame, its one multi-column item, and below that one
    // child for each column.
    EXPECT_EQ(frameTree->GetChildUID(0), mcRef.GetUID());

    InterfacePtr<IMultiColumnTextFrame> mc(mcRef, UseDefaultIID());
    EXPECT_EQ(mc->GetStoryUID(), story.GetUID());
    EXPECT_EQ(mc->GetFrameIndex(), 0);
    EXPECT_EQ(mc->GetTextStart(), 0);
    // Eight letters and the closing return make 9. With 5 to a column the first shows 0-4 and the
    // second 5-8, hence start 5 and span 4 below.
    EXPECT_EQ(mc->GetTextSpan(), 9);
    ASSERT_EQ(mc->GetColumnCount(), 2);
    InterfacePtr<IHierarchy> mcTree(mcRef, UseDefaultIID());
    ASSERT_EQ(mcTree->GetChildCount(), 2);
    const UIDRef second = Ref(mc->GetNthColumnUID(1));
    EXPECT_EQ(mcTree->GetChildUID(1), second.GetUID());
    InterfacePtr<ITextFrameColumn> column(second, UseDefaultIID());
    EXPECT_EQ(column->GetMultiColumnUID(), mcRef.GetUID());
    EXPECT_EQ(column->GetTextStart(), 5);
    EXPECT_EQ(column->GetTextSpan(), 4);
    // Both ways between text and frame, from any part of it.
    for (const UIDRef& part : {frame, mcRef, second}) EXPECT_EQ(TextUtils::GetStoryOfFrame(part), story);
    EXPECT_EQ(TextUtils::GetFirstFrameOfStory(story), frame);
    // Index 7 lies in the second column, yet the answer is the frame on the page, not the column
    // or the multi-column item.
    EXPECT_EQ(TextUtils::GetFrameShowing(story, 7), frame);

    // Columns split the frame with a gutter, and follow it when it is resized.
    InterfacePtr<IGeometry> geo(second, UseDefaultIID());
    // Two columns in a width of 212 leave 100 each beside a gutter of 12, so the second runs from
    // 112 to 212.
    EXPECT_EQ(geo->GetInnerBounds(), PMRect(112, 0, 212, 100));
    ASSERT_EQ(LayoutUtils::ResizeItem(frame, PMRect(0, 0, 312, 100)), kSuccess);
    // The gutter keeps its 12 while the columns grow: (312 - 12) / 2 is 150, so the second starts
    // at 162. The geometry was queried before the resize, so this reads the same column object,
    // adjusted in place.
    EXPECT_EQ(geo->GetInnerBounds(), PMRect(162, 0, 312, 100));

    // What cannot become a text frame.
    const UIDRef other = NewStory("other");
    EXPECT_FALSE(TextUtils::CreateTextFrame(frame, other).IsValid());  // has text already
    EXPECT_FALSE(TextUtils::CreateTextFrame(LayoutUtils::GetNthPage(fDB, 0), other).IsValid());
    EXPECT_FALSE(TextUtils::CreateTextFrame(NewFrame(), other, -1).IsValid());
    EXPECT_FALSE(TextUtils::CreateTextFrame(NewFrame(), frame).IsValid());  // not a story
    const UIDRef graphic = NewFrame();
    // An empty graphic frame is not what is tested here; the frame must really hold a placed
    // graphic before the text is refused.
    ASSERT_EQ(LayoutUtils::SetFrameContent(UIDList(graphic), FrameContent::kGraphic), kSuccess);
    ASSERT_TRUE(LayoutUtils::PlaceGraphic(graphic, PMString(Placeable("picture.png"))).IsValid());
    EXPECT_FALSE(TextUtils::CreateTextFrame(graphic, other).IsValid());
}

TEST_F(TextFrames, LinkingAFrameOfAnotherStoryJoinsTheStories) {
    const UIDRef first = NewStory("first");
    const UIDRef second = NewStory("second");
    const UIDRef a = NewFrame(), b = NewFrame();
    ASSERT_TRUE(TextUtils::CreateTextFrame(a, first, 1, 4).IsValid());
    // The second frame takes all the rest, whatever its lines would hold.
    ASSERT_TRUE(TextUtils::CreateTextFrame(b, second, 1, kUnlimitedCapacity).IsValid());
    InterfacePtr<IPMUnknown> size(TextAttrUtils::CreateRealAttr(kTextAttrPointSizeBoss, 7));
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(second, 0, 3, size), kSuccess);
    // Taken after all the setup, so that one undo of the linking has to lead back to exactly this
    // layout.
    const std::string layout = LayoutUtils::DescribeLayout(fDB);

    ASSERT_EQ(TextUtils::ThreadFrames(a, b), kSuccess);
    EXPECT_FALSE(ExistsInDB(second));
    EXPECT_EQ(TextUtils::GetStoryCount(fDB), 1);
    // Only one closing return is left: 5 letters, 6 letters and the return make 12, which the
    // frames share as 4 and 8.
    EXPECT_EQ(Text(first), "firstsecond\r");
    EXPECT_EQ(TextUtils::GetStoryOfFrame(b), first);
    EXPECT_EQ(Columns(first), (std::vector<std::string>{"0+4", "4+8"}));
    // Index 6 was index 1 of the second story, moved along by the 5 letters before it. It lies
    // inside the three characters that were given size 7.
    EXPECT_EQ(TextUtils::GetFrameShowing(first, 6), b);
    PMReal moved = 0;
    EXPECT_TRUE(TextAttrUtils::GetReal(RunAt(first, 6), kTextAttrPointSizeBoss, &moved));  // formatting came along
    EXPECT_EQ(moved, 7);

    // A single undo has to bring back the deleted story, its text and the frame's tie to it.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Text(second), "second\r");
    EXPECT_EQ(Text(first), "first\r");
    EXPECT_EQ(TextUtils::GetStoryOfFrame(b), second);
    EXPECT_EQ(LayoutUtils::DescribeLayout(fDB), layout);
    EXPECT_NE(TextUtils::ThreadFrames(a, a), kSuccess);
    EXPECT_NE(TextUtils::ThreadFrames(a, NewFrame()), kSuccess);  // not a text frame

    // Linking frames of one story reorders them.
    const UIDRef c = NewFrame(), d = NewFrame();
    ASSERT_TRUE(TextUtils::CreateTextFrame(c, first, 1, 1).IsValid());
    ASSERT_TRUE(TextUtils::CreateTextFrame(d, first, 1, 2).IsValid());
    // The first story is alone again with "first" and its return, 6 characters. The frames take 4
    // and 1, and the last shows the one that is left although it could hold 2.
    EXPECT_EQ(Columns(first), (std::vector<std::string>{"0+4", "4+1", "5+1"}));
    // Linking puts the last frame straight after the first. It now takes 2 characters from index
    // 4, and the frame that stood between them moves behind it with nothing to show.
    ASSERT_EQ(TextUtils::ThreadFrames(a, d), kSuccess);
    EXPECT_EQ(TextUtils::GetFrameShowing(first, 5), d);
    EXPECT_EQ(Columns(first), (std::vector<std::string>{"0+4", "4+2", "6+0"}));
}

TEST_F(TextFrames, DeletingFramesLeavesTheStoryOnlyWhileItHasOne) {
    const UIDRef story = NewStory("text");
    const UIDRef a = NewFrame(), b = NewFrame();
    ASSERT_TRUE(TextUtils::CreateTextFrame(a, story, 1, 2).IsValid());
    // This frame gets an empty story of its own only so that it can be linked; the linking then
    // joins that story to the first.
    ASSERT_TRUE(TextUtils::CreateTextFrame(b, NewStory()).IsValid());
    ASSERT_EQ(TextUtils::ThreadFrames(a, b), kSuccess);
    const std::string before = Describe(story);

    ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(a)), kSuccess);
    EXPECT_EQ(Frames(story)->GetFrameCount(), 1);
    // The remaining frame takes over from index 0 and shows all 5 characters; deleting a frame
    // removes no text while another one is left.
    EXPECT_EQ(Columns(story), (std::vector<std::string>{"0+5"}));
    ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(b)), kSuccess);
    EXPECT_FALSE(ExistsInDB(story));
    EXPECT_EQ(TextUtils::GetStoryCount(fDB), 0);

    // Each deletion is one undo step, so the first undo brings back the story with its last frame
    // and the second the other frame.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(story), before);
    EXPECT_EQ(TextUtils::GetStoryCount(fDB), 1);
}

TEST_F(TextFrames, DuplicatedFramesShowACopyOfTheirStory) {
    const UIDRef story = NewStory("copy me\rtwice");
    const UIDRef a = NewFrame(), b = NewFrame();
    ASSERT_TRUE(TextUtils::CreateTextFrame(a, story, 1, 6).IsValid());
    ASSERT_TRUE(TextUtils::CreateTextFrame(b, NewStory()).IsValid());
    ASSERT_EQ(TextUtils::ThreadFrames(a, b), kSuccess);
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 2, 5, TestAttr(4, "four")), kSuccess);
    ASSERT_TRUE(TextUtils::AnchorItem(story, 1, NewFrame(PMRect(0, 0, 9, 9))).IsValid());
    ASSERT_TRUE(TextUtils::InsertTable(story, 3, 1, 2).IsValid());

    // Both frames go into one call, so that the copies can share one new story.
    UIDList both(fDB);
    both.Append(a.GetUID());
    both.Append(b.GetUID());
    const UIDList copies = LayoutUtils::Duplicate(both);
    ASSERT_EQ(copies.Length(), 2);
    const UIDRef copy = TextUtils::GetStoryOfFrame(copies.GetRef(0));
    ASSERT_TRUE(copy.IsValid());
    EXPECT_NE(copy, story);
    EXPECT_EQ(TextUtils::GetStoryOfFrame(copies.GetRef(1)), copy);  // still threaded, in the copy
    EXPECT_EQ(Describe(copy), Describe(story));
    EXPECT_EQ(TextUtils::GetStoryCount(fDB), 2);  // b's own empty story went when it was linked
    // The copy is a story of its own: its anchored item and table are copies too.
    ASSERT_EQ(TextUtils::DeleteText(copy, 0, 5), kSuccess);
    // The five characters deleted from the copy cover both index 1, where the item was anchored,
    // and index 3, where the table went in. Had the copy shared them with the original, the table
    // or the item would now be missing here.
    EXPECT_EQ(TextUtils::GetTableCount(story), 1);
    InterfacePtr<IOwnedItemStrand> owned(
        static_cast<IOwnedItemStrand*>(Model(story)->QueryStrand(kOwnedItemStrandBoss, IID_IOWNEDITEMSTRAND)));
    ASSERT_EQ(owned->GetOwnedItemCount(), 1);
    EXPECT_TRUE(ExistsInDB(Ref(owned->GetOwnedItems(0, -1)[0].item)));
}

}  // namespace
