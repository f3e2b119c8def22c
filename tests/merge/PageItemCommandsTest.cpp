// Page-item commands of the merge engine: threading two text frames (their texts kept, one undo
// step, failures left as the global error code while an earlier failure stands), collecting the
// frames of a group, ungrouping nested groups (a failure stops the rest), duplicating and deleting
// items, a selection turned into frames, and clearing the selection.
#include "host/document/LayoutFixture.h"

#include "CatalogRunner.h"
#include "DocumentLayout.h"
#include "ErrorUtils.h"
#include "IItemListUtils.h"
#include "ISelectionManager.h"
#include "IGeometry.h"
#include "ISession.h"
#include "PageItemCommands.h"
#include "PreflightAssets.h"
#include "TextComposer.h"
#include "TextUtils.h"

namespace {

class PageItemCommandsTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }

    void TearDown() override {
        // A failed thread leaves its error as the global error code, as its callers' sequences
        // need; no test may hand it on to the next.
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        LayoutFixture::TearDown();
    }

    // A text frame on the first page showing a new story of `text`.
    UIDRef TextFrame(const char* text, PMReal top) {
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, top, 200, top + 40));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, TextUtils::CreateStory(fDB, WideString(text)), 1,
                                               kUnlimitedCapacity)
                        .IsValid());
        return frame;
    }
    static UIDRef StoryOf(const UIDRef& frame) { return TextUtils::GetStoryOfFrame(frame); }
    static std::string TextOf(const UIDRef& frame) { return TextUtils::GetMainText(StoryOf(frame)); }
    UIDRef Group(std::initializer_list<UIDRef> items) {
        const UIDRef group = LayoutUtils::CreateGroup(List(items));
        EXPECT_TRUE(group.IsValid());
        return group;
    }
    bool IsGroup(const UIDRef& item) const {
        return fDB->IsValidUID(item.GetUID()) && fDB->GetClass(item.GetUID()) == kGroupItemBoss;
    }
};

TEST_F(PageItemCommandsTest, ThreadingKeepsBothTextsTheFirstFramesFirstInOneUndoStep) {
    const UIDRef first = TextFrame("Hello ", 10);
    const UIDRef second = TextFrame("world", 60);
    const UIDRef empty = TextFrame("", 110);
    const std::string before = Describe();
    ASSERT_EQ(ThreadTextFrames(fDB, first.GetUID(), second.GetUID()), kSuccess);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    EXPECT_EQ(TextOf(first), "Hello world");
    EXPECT_EQ(StoryOf(second), StoryOf(first));
    UIDRef next;
    GetNextThreadedFrame(&next, first);
    EXPECT_EQ(next, second);

    // A frame without text of its own just continues the thread.
    ASSERT_EQ(ThreadTextFrames(fDB, second.GetUID(), empty.GetUID()), kSuccess);
    EXPECT_EQ(TextOf(empty), "Hello world");
    GetNextThreadedFrame(&next, second);
    EXPECT_EQ(next, empty);

    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TextOf(first), "Hello ");
    EXPECT_EQ(TextOf(second), "world") << "one step took back both the move and the link";
    EXPECT_EQ(Describe(), before);
}

// A thread that cannot be made changes nothing and leaves its error as the global error code; an
// enclosing sequence that failed before keeps its failure and is rolled back whole.
TEST_F(PageItemCommandsTest, AFailedThreadLeavesItsErrorAndAnEarlierFailureStands) {
    const UIDRef first = TextFrame("Hello", 10);
    const UIDRef second = TextFrame("cells", 60);
    ASSERT_TRUE(TextUtils::InsertTable(StoryOf(second), 0, 1, 1).IsValid());  // tables do not move
    const UIDRef graphic = LayoutUtils::CreateFrame(Page(0), PMRect(300, 10, 350, 50), FrameContent::kGraphic);
    const std::string before = Describe();
    const std::string secondText = TextOf(second);

    struct Case {
        const char* name;
        UID second;
    };
    for (const Case& c : {Case{"a story with a table", second.GetUID()}, Case{"a graphic frame", graphic.GetUID()},
                          Case{"the same frame twice", first.GetUID()}, Case{"no frame", kInvalidUID}}) {
        SCOPED_TRACE(c.name);
        const ErrorCode err = ThreadTextFrames(fDB, first.GetUID(), c.second);
        EXPECT_NE(err, kSuccess);
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), err);
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        EXPECT_EQ(TextOf(first), "Hello");
        EXPECT_EQ(TextOf(second), secondText);
        EXPECT_EQ(Describe(), before);
    }
    EXPECT_EQ(ThreadTextFrames(nullptr, first.GetUID(), second.GetUID()), kPageItemCommandUnavailable);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);

    // Inside a sequence whose earlier step failed (a text change, then the caller cancels), the
    // thread changes nothing and the sequence ends with the earlier failure, its code intact.
    const UIDRef other = TextFrame("world", 110);
    const size_t steps = UndoManager::UndoNames(fDB).size();
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(TextUtils::InsertText(StoryOf(first), 0, WideString(">")), kSuccess);
    const ErrorCode earlier = kCancel;
    ASSERT_NE(earlier, kPageItemCommandUnavailable);
    ErrorUtils::PMSetGlobalErrorCode(earlier);
    EXPECT_EQ(ThreadTextFrames(fDB, first.GetUID(), other.GetUID()), earlier);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), earlier);
    EXPECT_EQ(CmdUtils::EndCommandSequence(sequence), earlier);
    EXPECT_EQ(TextOf(first), "Hello");
    EXPECT_EQ(TextOf(other), "world");
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps) << "no undo step";

    // A thread that succeeds inside a sequence leaves its state to the sequence: one step.
    sequence = CmdUtils::BeginCommandSequence();
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(TextUtils::InsertText(StoryOf(first), 0, WideString(">")), kSuccess);
    ASSERT_EQ(ThreadTextFrames(fDB, first.GetUID(), other.GetUID()), kSuccess);
    EXPECT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
    EXPECT_EQ(TextOf(first), ">Helloworld");
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
}

TEST_F(PageItemCommandsTest, GroupsGiveTheirFramesAndUngroupAllTheWayDown) {
    const auto Frame = [this](PMReal left) {
        return LayoutUtils::CreateFrame(Page(0), PMRect(left, 10, left + 20, 30), FrameContent::kGraphic);
    };
    const UIDRef a = Frame(10), b = Frame(40), c = Frame(70), d = Frame(100);
    const UIDRef nested = Group({b, c});
    const UIDRef outer = Group({a, nested, d});

    UIDList flat(fDB);
    CollectGroupSplines(outer, &flat, false);
    EXPECT_EQ(flat, List({a, nested, d}));
    UIDList deep(List({d}));
    CollectGroupSplines(outer, &deep, true);
    EXPECT_EQ(deep, List({d, a, b, c, d})) << "appended to what the list held";

    ASSERT_EQ(UngroupRecursively(List({outer, a})), kSuccess);
    EXPECT_FALSE(IsGroup(outer));
    EXPECT_FALSE(IsGroup(nested));
    for (const UIDRef& frame : {a, b, c, d}) EXPECT_FALSE(IsGroup(Ref(ParentOf(frame))));
}

// The first ungroup that fails (a locked group) ends the whole call: groups after it, and groups
// inside the ones already taken apart, stay.
TEST_F(PageItemCommandsTest, AFailingUngroupStopsTheRestOfTheCall) {
    const auto Frame = [this](PMReal left) {
        return LayoutUtils::CreateFrame(Page(0), PMRect(left, 10, left + 20, 30), FrameContent::kGraphic);
    };
    const UIDRef locked = Group({Frame(10), Frame(40)});
    const UIDRef outer = Group({Frame(70), locked});
    const UIDRef later = Group({Frame(100), Frame(130)});
    ASSERT_EQ(LayoutUtils::SetLocked(UIDList(locked), true), kSuccess);

    EXPECT_NE(UngroupRecursively(List({outer, later})), kSuccess);
    EXPECT_FALSE(IsGroup(outer)) << "taken apart before the locked group inside it";
    EXPECT_TRUE(IsGroup(locked));
    EXPECT_TRUE(IsGroup(later)) << "never reached";
}

TEST_F(PageItemCommandsTest, DuplicatesLieOnTheOriginalsLayerAndDeletesTakeALists) {
    const UIDRef frame = TextFrame("copied", 10);
    UID copy = kInvalidUID;
    ASSERT_EQ(DuplicatePageItem(frame, &copy), kSuccess);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_NE(copy, frame.GetUID());
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(Ref(copy)), LayoutUtils::GetItemBoundsInSpread(frame));
    EXPECT_EQ(ParentOf(Ref(copy)), ParentOf(frame)) << "the same spread layer";
    EXPECT_EQ(TextOf(Ref(copy)), "copied");

    UID none = UID(4242);
    EXPECT_EQ(DuplicatePageItem(UIDRef(), &none), kPageItemCommandUnavailable);
    EXPECT_EQ(none, UID(4242));

    ASSERT_EQ(DeletePageItems(fDB, List({frame, Ref(copy)})), kSuccess);
    EXPECT_FALSE(fDB->IsValidUID(frame.GetUID()));
    EXPECT_FALSE(fDB->IsValidUID(copy));
    const UIDRef kept = TextFrame("kept", 60);
    EXPECT_EQ(DeletePageItems(nullptr, List({kept})), kPageItemCommandUnavailable);
    EXPECT_NE(DeletePageItems(fDB, List({kept, Ref(UID(987654))})), kSuccess);
    EXPECT_TRUE(fDB->IsValidUID(kept.GetUID())) << "a refused delete takes nothing";
}

// After a merge's passes, the created groups that pre-flight marked are taken apart all the way
// down; unmarked, locked and non-group items stay, and so does a group that another plug-in holds
// in the host's item list. The merge's own publication of its created items holds none.
TEST_F(PageItemCommandsTest, MarkedCreatedGroupsAreUngrouped) {
    const auto Frame = [this](PMReal left) {
        return LayoutUtils::CreateFrame(Page(0), PMRect(left, 10, left + 20, 30), FrameContent::kGraphic);
    };
    const UIDRef inner = Group({Frame(10), Frame(40)});
    const UIDRef marked = Group({inner, Frame(70)});
    const UIDRef unmarked = Group({Frame(100), Frame(130)});
    const UIDRef locked = Group({Frame(160), Frame(190)});
    const UIDRef held = Group({Frame(220), Frame(250)});
    const UIDRef frame = Frame(280);
    ASSERT_EQ(LayoutUtils::SetLocked(UIDList(locked), true), kSuccess);
    for (const UIDRef& item : {marked, locked, held, frame}) RecordPreflightCloneGroupMark(item.GetUID(), 1);
    RecordPreflightCloneGroupMark(unmarked.GetUID(), 0);

    PublishMergeItemLists(fDB);
    for (const UIDRef& item : {marked, unmarked, locked, frame}) ASSERT_TRUE(AddMergeCreatedItem(item));
    const UIDList created = *GetMergeCreatedItems();
    EXPECT_EQ(UngroupCreatedGroups(), kSuccess);
    EXPECT_FALSE(IsGroup(marked));
    EXPECT_FALSE(IsGroup(inner)) << "all the way down";
    EXPECT_TRUE(IsGroup(unmarked));
    EXPECT_TRUE(IsGroup(locked));
    EXPECT_TRUE(fDB->IsValidUID(frame.GetUID()));
    EXPECT_EQ(*GetMergeCreatedItems(), created) << "the list itself is not changed";

    // Another plug-in's list on the host names the group: it stays.
    UnpublishMergeItemLists(fDB);
    PublishMergeItemLists(fDB);
    ASSERT_TRUE(AddMergeCreatedItem(held));
    InterfacePtr<IItemListUtils> lists(GetExecutionContextSession(), UseDefaultIID());
    ASSERT_TRUE(lists);
    lists->SetItemList(List({held, frame}));
    EXPECT_EQ(UngroupCreatedGroups(), kSuccess);
    EXPECT_TRUE(IsGroup(held));
    lists->ClearItemList(fDB);
    EXPECT_EQ(UngroupCreatedGroups(), kSuccess);
    EXPECT_FALSE(IsGroup(held));
    UnpublishMergeItemLists(fDB);
    ClearPreflightFrameAssets();
    EXPECT_EQ(GetPreflightCloneGroupMark(marked.GetUID()), 0) << "emptied with the pre-flight tables";
    EXPECT_EQ(UngroupCreatedGroups(), kSuccess) << "no merge runs: nothing to do";
}

// The copy of an item anchored in text is anchored in the same story, right after its original,
// as a duplicated inline object is; an anchor in overset text has no layer to copy onto.
TEST_F(PageItemCommandsTest, TheCopyOfAnAnchoredItemIsAnchoredBesideIt) {
    const UIDRef frame = TextFrame("abcdef", 10);
    const UIDRef story = StoryOf(frame);
    const UIDRef anchored = LayoutUtils::CreateFrame(Page(0), PMRect(300, 10, 320, 30), FrameContent::kGraphic);
    EXPECT_FALSE(IsAnchoredItem(anchored)) << "a frame on a spread";
    ASSERT_TRUE(TextUtils::AnchorItem(story, 2, anchored).IsValid());
    EXPECT_TRUE(IsAnchoredItem(anchored));

    UID copy = kInvalidUID;
    ASSERT_EQ(DuplicatePageItem(anchored, &copy), kSuccess);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_TRUE(IsAnchoredItem(Ref(copy)));
    int32 index = -1;
    EXPECT_EQ(TextUtils::GetAnchorStory(Ref(copy), &index), story);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(TextUtils::GetAnchorStory(anchored, &index), story);
    EXPECT_EQ(index, 2) << "the original keeps its place";
    EXPECT_EQ(TextUtils::GetText(story, 0, 8), WideString(u"ab\uFFFC\uFFFCcdef"));
    for (UID item : ChildrenOf(Ref(ParentOf(frame)))) EXPECT_NE(item, copy) << "not left on the layer";

    // Anchored in overset text: no frame shows the anchor, so no layer holds the item.
    const UIDRef small = LayoutUtils::CreateFrame(Page(0), PMRect(10, 200, 200, 240));
    const UIDRef longStory = TextUtils::CreateStory(fDB, WideString("0123456789"));
    ASSERT_TRUE(TextUtils::CreateTextFrame(small, longStory, 1, 4).IsValid());
    const UIDRef hidden = LayoutUtils::CreateFrame(Page(0), PMRect(300, 60, 320, 80), FrameContent::kGraphic);
    ASSERT_TRUE(TextUtils::AnchorItem(longStory, 8, hidden).IsValid());
    UID none = UID(4242);
    EXPECT_EQ(DuplicatePageItem(hidden, &none), kPageItemCommandUnavailable);
    EXPECT_EQ(none, UID(4242));
}

// Text columns, text areas and pictures stand for their frame; a frame with text on its path is the path's
// item itself; groups stay only when asked.
TEST_F(PageItemCommandsTest, ASelectionBecomesItsFrames) {
    const UIDRef text = TextFrame("text", 10);
    const UIDRef area = TextUtils::GetMultiColumnItem(text);
    const UIDRef column(fDB, ChildrenOf(area).at(0));
    const UIDRef path = LayoutUtils::CreateFrame(Page(0), PMRect(300, 10, 350, 50), FrameContent::kGraphic);
    ASSERT_TRUE(TextComposer::CreatePathText(path, WideString("On a path")).IsValid());
    const UIDRef group = Group({LayoutUtils::CreateFrame(Page(0), PMRect(10, 300, 30, 320), FrameContent::kGraphic),
                                LayoutUtils::CreateFrame(Page(0), PMRect(40, 300, 60, 320), FrameContent::kGraphic)});
    const UIDRef holder = LayoutUtils::CreateFrame(Page(0), PMRect(100, 300, 160, 340), FrameContent::kGraphic);
    const UIDRef picture = LayoutUtils::PlaceGraphic(holder, PMString(Placeable("picture.png")));
    ASSERT_TRUE(picture.IsValid());
    UIDList items = List({column, path, group, area, Page(0), picture});
    ResolveSelectionToPageItems(items, 1);
    EXPECT_EQ(items, List({text, path, group, text, holder})) << "a picture stands for its frame";
    items = List({column, group});
    ResolveSelectionToPageItems(items, 0);
    EXPECT_EQ(items, List({text}));

    ASSERT_TRUE(GetSelectionManager()->SelectPageItems(List({text, path})));
    DeselectAll();
    EXPECT_EQ(GetSelectionManager()->GetSelectionKind(), SelectionKind::kNone);
    EXPECT_TRUE(GetSelectionManager()->GetSelectedItems().IsEmpty());
}

}  // namespace

// ---- Putting pre-flight's clones in place ----------------------------------------------------------

TEST_F(PageItemCommandsTest, ClonesAreAlignedParkedOnThePasteboardAndStackedAboveTheirFrame) {
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(100, 200, 180, 260), FrameContent::kGraphic);
    const UIDRef clone = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 40, 30), FrameContent::kGraphic);
    const UIDRef other = LayoutUtils::CreateFrame(Page(0), PMRect(300, 10, 340, 30), FrameContent::kGraphic);

    // Parked one width (30) left of the pasteboard's left edge (144 left of the page), top at 0.
    ASSERT_EQ(MoveItemToLeftPasteboard(clone), 0);
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(clone), PMRect(-174, 0, -144, 20));
    // Its top-left corner onto the frame's, size kept; onto itself nothing moves.
    ASSERT_EQ(AlignItemTopLeftTo(clone, frame), 0);
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(clone), PMRect(100, 200, 130, 220));
    const std::string before = Describe();
    EXPECT_EQ(AlignItemTopLeftTo(frame, frame), 0);
    EXPECT_EQ(Describe(), before);

    // Back to front: frame, clone, other. `other` goes right after the frame; there already, it
    // stays, and no undo step is made for it.
    const UIDRef layer = Ref(ParentOf(frame));
    ASSERT_EQ(PlaceItemAfter(other.GetUID(), frame), 0);
    EXPECT_EQ(ChildrenOf(layer), (std::vector<UID>{frame.GetUID(), other.GetUID(), clone.GetUID()}));
    const size_t steps = UndoManager::UndoNames(fDB).size();
    ASSERT_EQ(PlaceItemAfter(other.GetUID(), frame), 0);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
    // An item in front of the reference comes back to right after it.
    ASSERT_EQ(PlaceItemAfter(frame.GetUID(), clone), 0);
    EXPECT_EQ(ChildrenOf(layer), (std::vector<UID>{other.GetUID(), clone.GetUID(), frame.GetUID()}));

    // A reference on another layer takes the item onto its layer, in place.
    const UIDRef upper = LayoutUtils::AddLayer(fDB, PMString("Upper"));
    const UIDRef onUpper = LayoutUtils::CreateFrame(Page(0), PMRect(0, 400, 10, 410), FrameContent::kGraphic, upper.GetUID());
    ASSERT_TRUE(onUpper.IsValid());
    ASSERT_EQ(PlaceItemAfter(clone.GetUID(), onUpper), 0);
    EXPECT_EQ(ChildrenOf(Ref(ParentOf(onUpper))), (std::vector<UID>{onUpper.GetUID(), clone.GetUID()}));
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(clone), PMRect(100, 200, 130, 220));

    // Missing items change nothing.
    const std::string untouched = Describe();
    EXPECT_EQ(AlignItemTopLeftTo(Ref(UID(999999)), frame), kPageItemCommandUnavailable);
    EXPECT_EQ(AlignItemTopLeftTo(frame, Ref(UID(999999))), kPageItemCommandUnavailable);
    EXPECT_EQ(MoveItemToLeftPasteboard(Ref(UID(999999))), kPageItemCommandUnavailable);
    EXPECT_EQ(PlaceItemAfter(UID(999999), frame), kPageItemCommandUnavailable);
    EXPECT_EQ(PlaceItemAfter(frame.GetUID(), Ref(UID(999999))), kPageItemCommandUnavailable);
    EXPECT_EQ(Describe(), untouched);
}

TEST_F(PageItemCommandsTest, SameClassAndTransformIgnoresPlaceButNotTurnOrKind) {
    const UIDRef a = LayoutUtils::CreateFrame(Page(0), PMRect(0, 0, 50, 50), FrameContent::kGraphic);
    const UIDRef b = LayoutUtils::CreateFrame(Page(0), PMRect(300, 300, 350, 350), FrameContent::kGraphic);
    const UIDRef turned = LayoutUtils::CreateFrame(Page(0), PMRect(0, 100, 50, 150), FrameContent::kGraphic);
    const UIDRef group = Group({LayoutUtils::CreateFrame(Page(0), PMRect(0, 200, 50, 250), FrameContent::kGraphic)});
    ASSERT_EQ(InSequence([&] {
                  InterfacePtr<IGeometry> geometry = Query<IGeometry>(turned);
                  const PMMatrix m = geometry->GetInnerToParentMatrix();
                  // A quarter turn about the frame's origin.
                  geometry->SetInnerToParentMatrix(PMMatrix(0, 1, -1, 0, m.Tx(), m.Ty()));
              }),
              kSuccess);
    EXPECT_EQ(HaveSameClassAndTransform(a, b), 1);
    EXPECT_EQ(HaveSameClassAndTransform(a, turned), 0);
    EXPECT_EQ(HaveSameClassAndTransform(a, group), 0);
    EXPECT_EQ(HaveSameClassAndTransform(a, Ref(UID(999999))), 0);
}
