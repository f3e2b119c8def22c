// Page items: geometry and coordinate conversions, frames and placed graphics, duplicate, group
// and ungroup with undo and redo, lock, adornments through their commands, and bad input.
#include "LayoutFixture.h"

#include "IAdornmentList.h"
#include "IGeometry.h"
#include "ISpreadList.h"
#include "LayoutCmds.h"
#include "WorkspaceUtils.h"
#include "TestHelpers.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Spread 1 has two Letter pages; the tests' items sit on its "Layer 1".
class LayoutItems : public LayoutFixture {
protected:
    // The base SetUp comes first because Spread(0) is looked up in the document it prepares. The
    // added page gives the spread a second Letter page at x = 612, which the conversion table and
    // the frame at x = 700 in the pasteboard test rely on.
    void SetUp() override {
        LayoutFixture::SetUp();
        ASSERT_TRUE(LayoutUtils::AddPage(Spread(0)).IsValid());
    }
    // The parent is the spread, so the bounds are spread coordinates; a frame for page 2 needs x
    // values from 612 up. The result is not checked here, so a test whose later steps need a valid
    // frame has to assert it itself.
    UIDRef Frame(const PMRect& spreadBounds, FrameContent content = FrameContent::kUnassigned) {
        return LayoutUtils::CreateFrame(Spread(0), spreadBounds, content);
    }
    // Goes from a layer name to the document's layer and from there to the object that stands for
    // that layer on spread 0. Page items are children of this second object, so its UID, not the
    // layer's, is what ParentOf returns and what stacking order is read from.
    UIDRef ContentLayer(const char* name = "Layer 1") {
        return LayoutUtils::GetSpreadLayer(Spread(0), LayerNamed(name).GetUID());
    }
};

// --- Geometry -----------------------------------------------------------------------------------

struct Conversion {
    const char* what;
    // Used as an index into the objects array of the test, so a new row must keep to 0, 1 or 2
    // unless that array grows with it.
    int32 object;  // 0: the frame on page 2, 1: page 2, 2: the spread
    PMRect in;
    CoordinateSpace from, to;
    PMRect out;
};
// Printed by its description in the case listing, not as raw bytes.
void PrintTo(const Conversion& c, std::ostream* os) { *os << c.what; }

// Joins the layout fixture with a table row as parameter, so each row runs as its own test on a
// freshly set up document and one failing conversion does not stop the others.
class LayoutGeometry : public LayoutItems, public ::testing::WithParamInterface<Conversion> {};

TEST_P(LayoutGeometry, ConvertsBetweenSpaces) {
    // A 100 x 50 frame at (10, 20) on page 2, which starts at x = 612 in the spread.
    const UIDRef frame = LayoutUtils::CreateFrame(Page(1), PMRect(10, 20, 110, 70));
    ASSERT_TRUE(frame.IsValid());
    const UIDRef objects[] = {frame, Page(1), Spread(0)};
    const Conversion& c = GetParam();
    // The comparison has a tolerance because the rectangle goes through floating-point matrices.
    // With 1e-8 points, rounding passes while a wrong origin or a skipped parent still fails.
    EXPECT_TRUE(LayoutUtils::TransformItemRect(objects[c.object], c.in, c.from, c.to).ApproxEqual(c.out, 1e-8))
        << c.what;
}

constexpr auto kInner = CoordinateSpace::kInner;
constexpr auto kPageSpace = CoordinateSpace::kPage;
constexpr auto kSpread = CoordinateSpace::kSpread;
constexpr auto kPasteboard = CoordinateSpace::kPasteboard;

// Expected values add up the origins between the two spaces. The frame sits at x = 10 on page 2,
// so its left edge is 612 + 10 = 622 in the spread and 622 + 144 = 766 on the pasteboard; its top
// is 20, then 20 + 72 = 92. The other way round, pasteboard x = 144 is spread x = 0, which page 2
// sees as 0 - 612 = -612. The last row gives numbers unrelated to the frame, since equal spaces
// must hand the input back.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutGeometry,
    ::testing::Values(
        Conversion{"frame inner to spread", 0, {0, 0, 100, 50}, kInner, kSpread, {622, 20, 722, 70}},
        Conversion{"frame inner to page", 0, {0, 0, 100, 50}, kInner, kPageSpace, {10, 20, 110, 70}},
        // The pasteboard starts 144 pt left of and 72 pt above the first page.
        Conversion{"frame inner to pasteboard", 0, {0, 0, 100, 50}, kInner, kPasteboard, {766, 92, 866, 142}},
        Conversion{"frame page to inner", 0, {10, 20, 110, 70}, kPageSpace, kInner, {0, 0, 100, 50}},
        Conversion{"frame pasteboard to page", 0, {144, 72, 244, 172}, kPasteboard, kPageSpace, {-612, 0, -512, 100}},
        Conversion{"page inner to spread", 1, {0, 0, 612, 792}, kInner, kSpread, {612, 0, 1224, 792}},
        Conversion{"spread to pasteboard", 2, {0, 0, 10, 10}, kSpread, kPasteboard, {144, 72, 154, 82}},
        Conversion{"same space", 0, {1, 2, 3, 4}, kSpread, kSpread, {1, 2, 3, 4}}),
    testing_helpers::CaseName());

// Each step works on the result of the one before, so the expected numbers carry over: the scale
// by 2, then b's shift of 10, then the group's shift of 5. Changing one step means recomputing
// those below it.
TEST_F(LayoutItems, NestedItemsFollowTheirGroupThroughResizeMoveAndUngroup) {
    const UIDRef a = Frame(PMRect(0, 0, 100, 100));
    const UIDRef b = Frame(PMRect(100, 100, 200, 200));
    const UIDRef group = LayoutUtils::CreateGroup(List({a, b}));
    ASSERT_TRUE(group.IsValid());
    InterfacePtr<IGeometry> groupGeo(group, UseDefaultIID());
    // The group's bounds are the union of its children's: (0, 0, 100, 100) and (100, 100, 200,
    // 200) give (0, 0, 200, 200).
    EXPECT_EQ(groupGeo->GetInnerBounds(), PMRect(0, 0, 200, 200));

    // Resizing the group scales its children into the new bounds.
    ASSERT_EQ(LayoutUtils::ResizeItem(group, PMRect(0, 0, 400, 400)), kSuccess);
    // The group goes from 200 to 400 points in both directions, a factor of 2 about its top-left
    // corner, so a grows from 100 to 200 points and b, which began at 100, now begins at 200.
    EXPECT_TRUE(LayoutUtils::GetItemBoundsInSpread(a).ApproxEqual(PMRect(0, 0, 200, 200)));
    EXPECT_TRUE(LayoutUtils::GetItemBoundsInSpread(b).ApproxEqual(PMRect(200, 200, 400, 400)));
    // A move is in spread coordinates even for an item inside the scaled group.
    ASSERT_EQ(LayoutUtils::MoveItems(List({b}), PMPoint(10, 0)), kSuccess);
    // The offset is not multiplied by the scale: b's left edge goes from 200 to 210, not to 220.
    EXPECT_TRUE(LayoutUtils::GetItemBoundsInSpread(b).ApproxEqual(PMRect(210, 200, 410, 400)));
    // Moving the group and one of its children moves that child once.
    ASSERT_EQ(LayoutUtils::MoveItems(List({group, a}), PMPoint(0, 5)), kSuccess);
    // The child a is in the list itself and also inside the listed group. Applying the offset for
    // both would put its top at 10; it has to end at 5.
    EXPECT_TRUE(LayoutUtils::GetItemBoundsInSpread(a).ApproxEqual(PMRect(0, 5, 200, 205)));
    // A frame resizes in its parent's space (here the group's, where it is drawn twice as
    // large): its inner bounds change, its matrix stays.
    ASSERT_EQ(LayoutUtils::ResizeItem(a, PMRect(0, 0, 50, 25)), kSuccess);
    // The rectangle asks for 50 x 25 points, and a is drawn at twice its inner size, so the inner
    // bounds become 50 / 2 = 25 by 25 / 2 = 12.5. On the spread the group's earlier move by 5 is
    // added, which gives a top of 5 and a bottom of 30.
    EXPECT_TRUE(LayoutUtils::GetItemBounds(a, kInner).ApproxEqual(PMRect(0, 0, 25, 12.5)));
    EXPECT_TRUE(LayoutUtils::GetItemBoundsInSpread(a).ApproxEqual(PMRect(0, 5, 50, 30)));

    // Ungrouping keeps every child where it was on the spread.
    const PMRect aBefore = LayoutUtils::GetItemBoundsInSpread(a), bBefore = LayoutUtils::GetItemBoundsInSpread(b);
    // The children held their place through the group's transform as well as their own, so
    // ungrouping has to fold the group's part into each child. That is why the bounds were read
    // before the call and are compared after it.
    ASSERT_EQ(LayoutUtils::Ungroup(group).Length(), 2);
    EXPECT_TRUE(LayoutUtils::GetItemBoundsInSpread(a).ApproxEqual(aBefore));
    EXPECT_TRUE(LayoutUtils::GetItemBoundsInSpread(b).ApproxEqual(bBefore));
    // The former children move up to the group's own parent, the spread layer, and do not stay
    // attached to the deleted group.
    EXPECT_EQ(ParentOf(a), ContentLayer().GetUID());
}

// --- Frames, hierarchy ---------------------------------------------------------------------------

TEST_F(LayoutItems, FramesHoldTheirContentAsChildren) {
    const UIDRef text = Frame(PMRect(0, 0, 100, 100), FrameContent::kText);
    const UIDRef graphic = Frame(PMRect(0, 200, 100, 300));
    // A text frame has the general spline class; what it holds is told by its IGraphicFrameData,
    // not by the class of the frame.
    EXPECT_EQ(fDB->GetClass(text.GetUID()), kSplineItemBoss);
    InterfacePtr<IGraphicFrameData> textData(text, UseDefaultIID());
    InterfacePtr<IGraphicFrameData> graphicData(graphic, UseDefaultIID());
    EXPECT_TRUE(textData->HasTextContent());
    // A frame made without a content kind does not count as a graphic frame until something is
    // placed in it. The same interface pointer is asked again after the placing, so it has to read
    // the current state.
    EXPECT_FALSE(graphicData->IsGraphicFrame());

    const UIDRef image = LayoutUtils::PlaceGraphic(graphic, PMString(Placeable("a.png")));
    ASSERT_TRUE(image.IsValid());
    EXPECT_TRUE(graphicData->IsGraphicFrame());
    EXPECT_EQ(graphicData->GetContentUID(), image.GetUID());
    EXPECT_EQ(graphicData->GetTextContentUID(), kInvalidUID);
    // A 30 x 20 pixel picture at 72 dpi, at full size in the frame's top-left corner.
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(image), PMRect(0, 200, 30, 220));
    // Placing again replaces the graphic; a PDF keeps its page.
    const std::string pdfPath = Placeable("b.pdf");
    const UIDRef pdf = LayoutUtils::PlaceGraphic(graphic, PMString(pdfPath), PlacedKind::kPDF, 4);
    // The replaced image is deleted from the database and not just unhooked from the frame, so a
    // UID kept from the first placing no longer names an object.
    EXPECT_FALSE(ExistsInDB(image));
    EXPECT_EQ(ChildrenOf(graphic), std::vector<UID>{pdf.GetUID()});
    InterfacePtr<IPlacedGraphicData> link(pdf, UseDefaultIID());
    EXPECT_EQ(link->GetLinkPath(), PMString(pdfPath));
    EXPECT_EQ(link->GetPageNumber(), 4);
    EXPECT_EQ(fDB->GetClass(pdf.GetUID()), kPDFItemBoss);

    // The hierarchy of a nested item, and index-based access out of range.
    InterfacePtr<IHierarchy> h(pdf, UseDefaultIID());
    EXPECT_EQ(h->GetParentUID(), graphic.GetUID());
    EXPECT_EQ(h->GetSpreadUID(), Spread(0).GetUID());
    EXPECT_EQ(h->GetLayerUID(), ContentLayer().GetUID());
    // For an item on a spread the root of the hierarchy is the spread itself, so GetRootUID and
    // GetSpreadUID agree even for a graphic two levels below the layer.
    EXPECT_EQ(h->GetRootUID(), Spread(0).GetUID());
    InterfacePtr<IHierarchy> layer(ContentLayer(), UseDefaultIID());
    EXPECT_EQ(layer->GetChildUID(-1), kInvalidUID);
    // Valid indices run from 0 to the count minus 1. The count itself and -1 are the nearest wrong
    // values on each side, and both give kInvalidUID instead of failing.
    EXPECT_EQ(layer->GetChildUID(layer->GetChildCount()), kInvalidUID);
    // The PDF lies inside the frame and is a grandchild of the layer. GetChildIndex looks at
    // direct children, so it answers -1.
    EXPECT_EQ(layer->GetChildIndex(pdf.GetUID()), -1);
    // A walker visiting children last to first may delete each as it goes.
    for (int32 i = layer->GetChildCount() - 1; i >= 0; --i) {
        // Deleting the child at index i shifts those behind it down by one. Counting down leaves
        // the indices still to be visited untouched; counting up would skip a child after each
        // deletion.
        ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(Ref(layer->GetChildUID(i)))), kSuccess);
    }
    EXPECT_EQ(layer->GetChildCount(), 0);
    // The PDF was not in a delete list itself; it goes with the frame that holds it.
    EXPECT_FALSE(ExistsInDB(pdf));
}

// --- Duplicate, group, ungroup ------------------------------------------------------------------

TEST_F(LayoutItems, DuplicateCopiesEveryPersistentInterfaceAndTheChildren) {
    const UIDRef frame = Frame(PMRect(50, 50, 150, 150), FrameContent::kGraphic);
    const std::string tiffPath = Placeable("logo.tif");
    const UIDRef image = LayoutUtils::PlaceGraphic(frame, PMString(tiffPath));
    GraphicAttributes attr;
    attr.strokeSwatch = WorkspaceUtils::FindSwatch(fDB, PMString("Black"));
    // An invalid swatch would leave the stroke unset, and the comparison of the copy's attributes
    // further down would then prove much less.
    ASSERT_TRUE(attr.strokeSwatch.IsValid());
    attr.strokeWeight = 4;
    // The mask names which fields of attr are applied. The copy is later compared with the whole
    // struct, so the fields not named must still have their defaults on a new frame.
    ASSERT_EQ(LayoutUtils::SetGraphicAttributes(List({frame}), attr,
                                                GraphicAttributes::kStroke | GraphicAttributes::kStrokeWeight),
              kSuccess);
    ASSERT_EQ(LayoutUtils::AddAdornment(List({frame}), ClassID(0xE2B07)), kSuccess);
    // The lock is put on after the other edits, as locked items refuse moves, resizes and deletes.
    // It does not stop the frame from being duplicated, and the copy comes out locked too.
    ASSERT_EQ(LayoutUtils::SetLocked(List({frame}), true), kSuccess);
    ASSERT_TRUE(LayoutUtils::AddLayer(fDB, PMString("Top")).IsValid());
    const UIDRef one = Frame(PMRect(300, 300, 320, 320)), two = Frame(PMRect(400, 300, 420, 320));
    const UIDRef group = LayoutUtils::CreateGroup(List({one, two}));
    // Holds one description of the document for each undo step, starting with the state before the
    // first. A command added to the test needs its own push_back, or the walk back and forth at
    // the end no longer lines up.
    std::vector<std::string> states = {Describe()};

    // Through the command, as a plug-in does it: item list [0] is the copy afterwards.
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kDuplicateCmdBoss));
    InterfacePtr<ILayoutCmdData> data(cmd, UseDefaultIID());
    data->Params().offset = PMPoint(10, 20);
    // The target is the layer's object on this spread, as returned by ContentLayer, and not the
    // UID of the document's layer.
    data->Params().other = ContentLayer("Top").GetUID();
    cmd->SetItemList(List({frame}));
    ASSERT_EQ(CmdUtils::ProcessCommand(cmd), kSuccess);
    ASSERT_EQ(cmd->GetItemList().Length(), 1);
    const UIDRef copy = cmd->GetItemList().GetRef(0);
    states.push_back(Describe());

    EXPECT_NE(copy, frame);
    EXPECT_EQ(ParentOf(copy), ContentLayer("Top").GetUID());
    // The offset (10, 20) is added to the original's bounds: 50 + 10 = 60 on the left and 50 + 20
    // = 70 at the top.
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(copy), PMRect(60, 70, 160, 170));
    InterfacePtr<IGraphicStyle> style(copy, UseDefaultIID());
    EXPECT_EQ(style->GetAttributes(), attr);
    EXPECT_TRUE(LayoutUtils::HasAdornment(copy, ClassID(0xE2B07)));
    InterfacePtr<IItemLockData> lock(copy, UseDefaultIID());
    EXPECT_TRUE(lock->GetLocked());
    const std::vector<UID> children = ChildrenOf(copy);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_NE(children[0], image.GetUID());
    EXPECT_EQ(ParentOf(Ref(children[0])), copy.GetUID());  // the copy's child points at the copy
    InterfacePtr<IPlacedGraphicData> link(fDB, children[0], UseDefaultIID());
    EXPECT_EQ(link->GetLinkPath(), PMString(tiffPath));
    // The original must still own its own image and nothing more; a copy that shared or took over
    // the child would show up here.
    EXPECT_EQ(ChildrenOf(frame), std::vector<UID>{image.GetUID()});

    // A group duplicated in place: a new group whose children are new, beside the original.
    const UIDList groupCopies = LayoutUtils::Duplicate(List({group}));
    ASSERT_EQ(groupCopies.Length(), 1);
    states.push_back(Describe());
    EXPECT_EQ(ParentOf(groupCopies.GetRef(0)), ParentOf(group));
    const std::vector<UID> copiedChildren = ChildrenOf(groupCopies.GetRef(0));
    ASSERT_EQ(copiedChildren.size(), 2u);
    for (UID child : copiedChildren) {
        EXPECT_NE(child, one.GetUID());
        EXPECT_NE(child, two.GetUID());
        EXPECT_EQ(ParentOf(Ref(child)), groupCopies[0]);
    }
    // Without an offset argument the copy lands exactly on the original, so equal bounds are
    // expected although all its objects are new.
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(groupCopies.GetRef(0)), LayoutUtils::GetItemBoundsInSpread(group));
    ExpectUndoRedoRestores(states);
}

TEST_F(LayoutItems, GroupAndUngroupKeepStackingOrderThroughUndoAndRedo) {
    const UIDRef a = Frame(PMRect(0, 0, 10, 10)), b = Frame(PMRect(20, 0, 30, 10)), c = Frame(PMRect(40, 0, 50, 10));
    std::vector<std::string> states = {Describe()};
    // The items are listed front to back on purpose. The group's children come out as a, c because
    // their stacking order decides and not their order in the list.
    const UIDRef group = LayoutUtils::CreateGroup(List({c, a}));
    ASSERT_TRUE(group.IsValid());
    states.push_back(Describe());
    // The group takes the place of its frontmost item; its children keep their order.
    EXPECT_EQ(ChildrenOf(ContentLayer()), (std::vector<UID>{b.GetUID(), group.GetUID()}));
    EXPECT_EQ(ChildrenOf(group), (std::vector<UID>{a.GetUID(), c.GetUID()}));
    EXPECT_EQ(fDB->GetClass(group.GetUID()), kGroupItemBoss);
    // The union of x 0 to 10 and x 40 to 50 is 0 to 50, so the group's bounds span b as well,
    // though b is not a member.
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(group), PMRect(0, 0, 50, 10));

    ASSERT_EQ(LayoutUtils::MoveItems(List({group}), PMPoint(100, 100)), kSuccess);
    states.push_back(Describe());

    // Ungroup by its class number, as a plug-in does: the item list holds the former children.
    InterfacePtr<ICommand> ungroup(CmdUtils::CreateCommand(ClassID(0x404)));
    ASSERT_TRUE(ungroup);
    ungroup->SetItemList(List({group}));
    ASSERT_EQ(CmdUtils::ProcessCommand(ungroup), kSuccess);
    // The command's item list is input and output at once: it goes in with the group and comes
    // back with the two children, back to front.
    EXPECT_EQ(ungroup->GetItemList(), List({a, c}));
    states.push_back(Describe());
    EXPECT_FALSE(ExistsInDB(group));
    // The order is not the a, b, c of the beginning. Grouping took a out from behind b, and
    // ungrouping puts the children where the group stood, in front of b.
    EXPECT_EQ(ChildrenOf(ContentLayer()), (std::vector<UID>{b.GetUID(), a.GetUID(), c.GetUID()}));
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(c), PMRect(140, 100, 150, 110));

    ExpectUndoRedoRestores(states);
}

TEST_F(LayoutItems, MoveToIndexChangesOnlyTheStackingOrderThroughUndoAndRedo) {
    const UIDRef a = Frame(PMRect(0, 0, 10, 10)), b = Frame(PMRect(20, 0, 30, 10)), c = Frame(PMRect(40, 0, 50, 10));
    // A lambda and not a stored vector, since the children have to be read again after each
    // command.
    const auto order = [&] { return ChildrenOf(ContentLayer()); };
    std::vector<std::string> states = {Describe()};
    // Back to front a, b, c; c goes between a and b, then a to the front (an index past the end).
    ASSERT_EQ(LayoutUtils::MoveToIndex(c, 1), kSuccess);
    states.push_back(Describe());
    EXPECT_EQ(order(), (std::vector<UID>{a.GetUID(), c.GetUID(), b.GetUID()}));
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(c), PMRect(40, 0, 50, 10));
    // The layer has three children, so 3 is one past the last index. The move is accepted and puts
    // a in front, as an index of 2 would.
    ASSERT_EQ(LayoutUtils::MoveToIndex(a, 3), kSuccess);
    states.push_back(Describe());
    EXPECT_EQ(order(), (std::vector<UID>{c.GetUID(), b.GetUID(), a.GetUID()}));
    ASSERT_EQ(LayoutUtils::MoveToIndex(a, 0), kSuccess);
    states.push_back(Describe());
    EXPECT_EQ(order(), (std::vector<UID>{a.GetUID(), c.GetUID(), b.GetUID()}));
    // Onto another layer's spread layer, at its place in spread coordinates.
    const UIDRef upper = LayoutUtils::GetSpreadLayer(Spread(0), LayoutUtils::AddLayer(fDB, PMString("Upper")).GetUID());
    ASSERT_TRUE(upper.IsValid());
    states.push_back(Describe());
    const UIDRef d = LayoutUtils::CreateFrame(upper, PMRect(60, 0, 70, 10));
    states.push_back(Describe());
    // Index 0 is the back of the target layer, so c ends up behind d, which was there first.
    // Without the third argument the earlier calls kept the item on its own layer.
    ASSERT_EQ(LayoutUtils::MoveToIndex(c, 0, upper.GetUID()), kSuccess);
    states.push_back(Describe());
    EXPECT_EQ(ChildrenOf(upper), (std::vector<UID>{c.GetUID(), d.GetUID()}));
    EXPECT_EQ(order(), (std::vector<UID>{a.GetUID(), b.GetUID()}));
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(c), PMRect(40, 0, 50, 10));
    ExpectUndoRedoRestores(states);

    // A locked item, a layer, a missing item, an item of a group into a layer, the pages layer:
    // refused, nothing changed.
    const UIDRef group = LayoutUtils::CreateGroup(List({c, d}));
    ASSERT_TRUE(group.IsValid());
    ASSERT_EQ(LayoutUtils::SetLocked(List({b}), true), kSuccess);
    const std::string before = Describe();
    // The layer now holds a, b, so moving b to index 0 would change the order if the lock were
    // ignored. A move that left things as they were would prove nothing.
    EXPECT_EQ(LayoutUtils::MoveToIndex(b, 0), kFailure);
    EXPECT_EQ(LayoutUtils::MoveToIndex(ContentLayer(), 0), kFailure);
    EXPECT_EQ(LayoutUtils::MoveToIndex(Ref(UID(999999)), 0), kFailure);
    EXPECT_EQ(LayoutUtils::MoveToIndex(c, 0, ContentLayer().GetUID()), kFailure);
    EXPECT_EQ(LayoutUtils::MoveToIndex(a, 0, ChildrenOf(Spread(0)).front()), kFailure);  // the pages' spread layer
    EXPECT_EQ(Describe(), before);
}

TEST_F(LayoutItems, PasteboardLeftEdgeOfTheSpreadOfAnyObject) {
    // The pasteboard reaches 144 pt left of the first page, whatever object of the spread is asked.
    const UIDRef frame = Frame(PMRect(700, 0, 710, 10));
    for (const UIDRef& object : {frame, Page(1), Spread(0)}) {
        // Set to a value that is not the answer, so the check below passes just when the call has
        // written to it.
        PMReal left = 1;
        ASSERT_TRUE(LayoutUtils::GetPasteboardLeftEdge(object, left));
        EXPECT_EQ(left, -144);
    }
    PMReal untouched = 7;
    // Unlike GetTransform, which resets its matrix when it fails, this query leaves the caller's
    // variable as it was. The 7 has to survive both an unknown UID and an empty reference.
    EXPECT_FALSE(LayoutUtils::GetPasteboardLeftEdge(Ref(UID(999999)), untouched));
    EXPECT_FALSE(LayoutUtils::GetPasteboardLeftEdge(UIDRef(), untouched));
    EXPECT_EQ(untouched, 7);
}

TEST_F(LayoutItems, LockedItemsAndTheirChildrenRefuseEdits) {
    const UIDRef a = Frame(PMRect(0, 0, 10, 10)), b = Frame(PMRect(20, 0, 30, 10));
    const UIDRef group = LayoutUtils::CreateGroup(List({a, b}));
    ASSERT_EQ(LayoutUtils::SetLocked(List({group}), true), kSuccess);
    InterfacePtr<ILockUtils> lockUtils(GetExecutionContextSession(), UseDefaultIID());
    EXPECT_TRUE(lockUtils->IsItemLocked(b));  // through its group
    EXPECT_FALSE(lockUtils->IsItemLocked(Ref(UID(999999))));
    const std::string before = Describe();
    EXPECT_EQ(LayoutUtils::MoveItems(List({b}), PMPoint(1, 1)), kFailure);
    EXPECT_EQ(LayoutUtils::ResizeItem(group, PMRect(0, 0, 5, 5)), kFailure);
    EXPECT_EQ(LayoutUtils::DeleteItems(List({a})), kFailure);
    // Ungroup has no error code to return, so a refusal shows as an empty list. The comparison
    // with the earlier description confirms that nothing was taken apart.
    EXPECT_TRUE(LayoutUtils::Ungroup(group).IsEmpty());
    EXPECT_EQ(Describe(), before);
    ASSERT_EQ(LayoutUtils::SetLocked(List({group}), false), kSuccess);
    EXPECT_EQ(LayoutUtils::DeleteItems(List({group})), kSuccess);
    // Once the group is unlocked it can be deleted, and its children go with it.
    EXPECT_FALSE(ExistsInDB(a));
}

// --- Adornments ---------------------------------------------------------------------------------

ErrorCode RunAdornmentCmd(ClassID cmdClass, const UIDList& items, ClassID adornment) {
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(cmdClass));
    InterfacePtr<IClassIDData> data(cmd, InterfaceID(0x16C));
    // Both pointers are tested before use, so a class number without a command, or a command
    // without this data interface, ends as kFailure in the calling test and not as a crash.
    if (!cmd || !data) return kFailure;
    data->Set(adornment);
    cmd->SetItemList(items);
    return CmdUtils::ProcessCommand(cmd);
}

TEST_F(LayoutItems, AdornmentsAttachAndDetachThroughTheirCommands) {
    const UIDRef frame = Frame(PMRect(0, 0, 10, 10)), other = Frame(PMRect(20, 0, 30, 10));
    const ClassID merge{0xE2C07}, catalog{0xE2B07};
    ASSERT_EQ(RunAdornmentCmd(ClassID(0x2C3B), List({frame, other}), merge), kSuccess);
    // Attaching the same class twice succeeds but adds no second entry, which is why the count
    // below is 2, one for each class, and not 3.
    ASSERT_EQ(RunAdornmentCmd(ClassID(0x2C3B), List({frame}), merge), kSuccess);  // attached already
    ASSERT_EQ(RunAdornmentCmd(ClassID(0x2C3B), List({frame}), catalog), kSuccess);
    InterfacePtr<IAdornmentList> list(frame, InterfaceID(0x2C25));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetCount(), 2);
    // The second argument narrows the question to certain drawing stages. The wide mask finds the
    // adornment, while asking for the stage before the shape does not.
    EXPECT_TRUE(list->HasAdornment(merge, 0x3FFF));
    EXPECT_FALSE(list->HasAdornment(merge, kAdornmentBeforeShape));
    EXPECT_FALSE(list->HasAdornment(ClassID(0xC3908)));

    ASSERT_EQ(RunAdornmentCmd(ClassID(0x2C3C), List({frame}), merge), kSuccess);
    EXPECT_FALSE(list->HasAdornment(merge));
    EXPECT_TRUE(list->HasAdornment(catalog));
    // The command touches just the items in its list: the second frame got the adornment in the
    // same command as the first and still has it.
    EXPECT_TRUE(LayoutUtils::HasAdornment(other, merge));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_TRUE(list->HasAdornment(merge));

    // No class, no items, or an object without an adornment list: refused.
    EXPECT_EQ(RunAdornmentCmd(ClassID(0x2C3B), List({frame}), kInvalidClass), kFailure);
    EXPECT_EQ(RunAdornmentCmd(ClassID(0x2C3B), UIDList(fDB), merge), kFailure);
    // A page is a valid object in the database, so this fails for lack of an adornment list and
    // not for a bad UID.
    EXPECT_EQ(RunAdornmentCmd(ClassID(0x2C3B), List({Page(0)}), merge), kFailure);
    // Refused commands must leave the global error code at kSuccess, so that one failed call
    // cannot be mistaken for a failure of the next.
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

// --- Bad input ----------------------------------------------------------------------------------

TEST_F(LayoutItems, BadInputIsRefusedWithoutChangingAnything) {
    const UIDRef text = Frame(PMRect(0, 0, 100, 100), FrameContent::kText);
    const UIDRef graphic = Frame(PMRect(200, 0, 300, 100));
    LayoutUtils::PlaceGraphic(graphic, PMString(Placeable("x.png")));
    const UIDRef group =
        LayoutUtils::CreateGroup(List({Frame(PMRect(0, 300, 10, 310)), Frame(PMRect(20, 300, 30, 310))}));
    const UIDRef master = LayoutUtils::FindMasterSpread(fDB, PMString("A"));
    const UIDRef nowhere = Ref(UID(987654));
    const std::string before = Describe();
    const UIDRef pagesLayer = Ref(ChildrenOf(Spread(0))[0]);

    struct Case {
        const char* what;
        // Returns true when the call was refused. The layout functions report this in different
        // ways, by an error code, an invalid reference or an empty list, and each lambda turns its
        // own form into one answer.
        std::function<bool()> refused;
    };
    const Case cases[] = {
        {"delete a page as an item", [&] { return LayoutUtils::DeleteItems(List({Page(0)})) != kSuccess; }},
        {"delete nothing", [&] { return LayoutUtils::DeleteItems(UIDList(fDB)) != kSuccess; }},
        {"delete an unknown UID",
         [&] {
             // The first UID is a real frame. One bad entry must stop the whole list, otherwise
             // the text frame would be gone and the comparison below would fail.
             return LayoutUtils::DeleteItems(List({text, nowhere})) != kSuccess;
         }},
        {"group items of two parents",
         [&] {
             // The text frame is a child of the layer and the other item a child of the group.
             // Items can be grouped when they share one parent.
             return !LayoutUtils::CreateGroup(List({text, Ref(ChildrenOf(group)[0])})).IsValid();
         }},
        {"ungroup a frame", [&] { return LayoutUtils::Ungroup(text).IsEmpty(); }},
        {"place into a text frame", [&] { return !LayoutUtils::PlaceGraphic(text, PMString(Placeable("a.png"))).IsValid(); }},
        {"place without a path", [&] { return !LayoutUtils::PlaceGraphic(graphic, PMString()).IsValid(); }},
        {"place into a page", [&] { return !LayoutUtils::PlaceGraphic(Page(0), PMString(Placeable("a.png"))).IsValid(); }},
        {"resize to a negative width", [&] { return LayoutUtils::ResizeItem(text, PMRect(10, 0, 0, 10)) != kSuccess; }},
        {"duplicate onto the pages layer",
         [&] { return LayoutUtils::Duplicate(List({text}), PMPoint(), pagesLayer.GetUID()).IsEmpty(); }},
        {"duplicate a page", [&] { return LayoutUtils::Duplicate(List({Page(0)})).IsEmpty(); }},
        {"move an unknown UID", [&] { return LayoutUtils::MoveItems(List({nowhere}), PMPoint(1, 1)) != kSuccess; }},
        {"frame on an unknown object",
         [&] { return !LayoutUtils::CreateFrame(nowhere, PMRect(0, 0, 1, 1)).IsValid(); }},
        {"frame into a frame", [&] { return !LayoutUtils::CreateFrame(text, PMRect(0, 0, 1, 1)).IsValid(); }},
        {"text content for a frame with an image",
         [&] { return LayoutUtils::SetFrameContent(List({graphic}), FrameContent::kText) != kSuccess; }},
        {"apply a master to a frame", [&] { return LayoutUtils::ApplyMaster(text, master.GetUID()) != kSuccess; }},
        {"page position out of range", [&] { return !LayoutUtils::AddPage(Spread(0), 5).IsValid(); }},
        {"spread without pages", [&] { return !LayoutUtils::AddSpread(fDB, 0).IsValid(); }},
        {"duplicate a master as a spread", [&] { return !LayoutUtils::DuplicateSpread(master).IsValid(); }},
        {"no attributes named", [&] { return LayoutUtils::SetGraphicAttributes(List({text}), {}, 0) != kSuccess; }},
        {"a fill that is a page",
         [&] {
             GraphicAttributes a;
             // The page's UID exists, so testing for a live object is not enough to refuse it;
             // what counts is that it is no swatch. The next case covers a UID with no object at
             // all.
             a.fillSwatch = Page(0).GetUID();
             return LayoutUtils::SetGraphicAttributes(List({text}), a, GraphicAttributes::kFill) != kSuccess;
         }},
        {"a stroke that does not exist",
         [&] {
             GraphicAttributes a;
             a.strokeSwatch = UID(999999);
             return LayoutUtils::SetGraphicAttributes(List({text}), a, GraphicAttributes::kStroke) != kSuccess;
         }},
        {"a stroke type that is no stroke-type class",
         [&] {
             GraphicAttributes a;
             a.strokeType = ClassID(kDashedPathStrokerBoss.Get() + 1);
             return LayoutUtils::SetGraphicAttributes(List({text}), a, GraphicAttributes::kStrokeType) != kSuccess;
         }},
        {"an attribute bit the host does not know",
         [&] {
             return LayoutUtils::SetGraphicAttributes(List({text}), {}, GraphicAttributes::kAll + 1) != kSuccess;
         }},
        {"no database",
         [&] { return !LayoutUtils::AddSpread(nullptr).IsValid() && LayoutUtils::GetPageCount(nullptr) == 0; }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.refused()) << c.what;
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess) << c.what;
        // As each case must leave the document unchanged, one description taken before the loop
        // serves them all. A case that did change it would make the later ones fail as well, so
        // read the first failure first.
        EXPECT_EQ(Describe(), before) << c.what;
    }
    // Queries answer their documented "nothing" for objects of the wrong kind.
    int32 index = 7;
    EXPECT_FALSE(LayoutUtils::GetOwnerPage(nowhere, &index).IsValid());
    // The index is overwritten with -1 even though no page was found, so a caller does not go on
    // with an old value.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(LayoutUtils::GetPageIndex(text), -1);
    EXPECT_TRUE(LayoutUtils::GetPageName(text).IsEmpty());
    PMMatrix m(2, 0, 0, 2, 1, 1);
    EXPECT_FALSE(LayoutUtils::GetTransform(nowhere, kInner, kSpread, m));
    // A failed query leaves the identity matrix behind and not the caller's scale by 2, so
    // coordinates run through it come out unchanged.
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_EQ(LayoutUtils::TransformItemRect(text, PMRect(1, 2, 3, 4), static_cast<CoordinateSpace>(9), kSpread),
              PMRect(1, 2, 3, 4));
}

// Numbers a document could not be read back with are refused where they come in, at the exact
// edge of their bounds: coordinates and offsets within a million points, tints 0 to 100, stroke
// weights 0 to 1000 points.
TEST_F(LayoutItems, GeometryNumbersAreRefusedPastTheirBounds) {
    const UIDRef frame = Frame(PMRect(0, 0, 100, 100));
    ASSERT_TRUE(frame.IsValid());
    const PMReal nan = std::numeric_limits<PMReal>::quiet_NaN(), inf = std::numeric_limits<PMReal>::infinity();
    // The next double above the bound is the smallest value that has to be refused. A comparison
    // off by even one rounding step at 1.0e6 shows up this way.
    const PMReal edge = 1.0e6, past = std::nextafter(edge, inf);
    // This and the lambdas below return true when the value was accepted, the reverse of the
    // refused functions in the test above.
    auto weight = [&](PMReal w) {
        GraphicAttributes a;
        a.strokeWeight = w;
        return LayoutUtils::SetGraphicAttributes(List({frame}), a, GraphicAttributes::kStrokeWeight) == kSuccess;
    };
    auto fillTint = [&](PMReal t) {
        GraphicAttributes a;
        a.fillTint = t;
        return LayoutUtils::SetGraphicAttributes(List({frame}), a, GraphicAttributes::kFill) == kSuccess;
    };
    auto move = [&](PMReal dx, PMReal dy) { return LayoutUtils::MoveItems(List({frame}), PMPoint(dx, dy)) == kSuccess; };
    auto newFrame = [&](const PMRect& r) { return LayoutUtils::CreateFrame(Spread(0), r).IsValid(); };
    auto duplicate = [&](PMReal dx) { return !LayoutUtils::Duplicate(List({frame}), PMPoint(dx, 0)).IsEmpty(); };
    auto resize = [&](PMReal right) { return LayoutUtils::ResizeItem(frame, PMRect(0, 0, right, 10)) == kSuccess; };
    auto spread = [&](PMReal width) { return LayoutUtils::AddSpread(fDB, 1, -1, PMPoint(width, 792)).IsValid(); };

    struct Case {
        const char* what;
        std::function<bool()> taken;
        bool expected;
    };
    const Case cases[] = {
        {"move by NaN", [&] { return move(nan, 0); }, false},
        {"move by infinity", [&] { return move(0, -inf); }, false},
        {"move just past the bound", [&] { return move(past, 0); }, false},
        {"move by the bound and back", [&] { return move(-edge, 0) && move(edge, 0); }, true},
        {"frame with a NaN edge", [&] { return newFrame(PMRect(0, 0, nan, 10)); }, false},
        {"frame on a page with a NaN edge",
         [&] { return LayoutUtils::CreateFrame(Page(1), PMRect(0, 0, nan, 10)).IsValid(); }, false},
        {"frame with an infinite edge", [&] { return newFrame(PMRect(-inf, 0, 10, 10)); }, false},
        {"frame just past the bound", [&] { return newFrame(PMRect(0, 0, 10, past)); }, false},
        {"duplicate offset NaN", [&] { return duplicate(nan); }, false},
        {"duplicate offset just past the bound", [&] { return duplicate(-past); }, false},
        {"resize to an infinite edge", [&] { return resize(inf); }, false},
        {"resize just past the bound", [&] { return resize(past); }, false},
        {"page width infinite", [&] { return spread(inf); }, false},
        {"stroke weight NaN", [&] { return weight(nan); }, false},
        {"stroke weight infinite", [&] { return weight(inf); }, false},
        {"stroke weight below 0", [&] { return weight(-0.001); }, false},
        {"stroke weight just past 1000", [&] { return weight(std::nextafter(1000.0, inf)); }, false},
        {"stroke weight 1000", [&] { return weight(1000); }, true},
        {"fill tint NaN", [&] { return fillTint(nan); }, false},
        {"fill tint just past 100", [&] { return fillTint(std::nextafter(100.0, inf)); }, false},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, because the accepted ones do change the document, the stroke
        // weight for example.
        const std::string before = Describe();
        EXPECT_EQ(c.taken(), c.expected) << c.what;
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess) << c.what;
        if (!c.expected) {
            EXPECT_EQ(Describe(), before) << c.what;
        }
    }

    // What was taken saves and reads back.
    const std::string path = (fRoot / "bounds.pmh").string();
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
    const std::string saved = Describe();
    // Ends the session that owned the document, so fDoc and fDB are fetched again before anything
    // reads through them. The description was taken before this and is plain text, so it can still
    // be compared.
    RestartSession();
    fDoc = DocumentManager::OpenDocument(path);
    ASSERT_NE(fDoc, nullptr) << DocumentManager::GetLastErrorText();
    fDB = fDoc->GetDocDataBase();
    EXPECT_EQ(Describe(), saved);
}

}  // namespace
