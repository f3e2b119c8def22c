// Page-item geometry and placed content over the host's layout, and the placed-picture reuse
// lookup with its frame mark: frames made, moved, rotated and filled through layout commands as a
// merge finds them, the mark kept in the model plug-in's tag data.
#include "BuildTables.h"
#include "host/document/LayoutFixture.h"

#include "EngineState.h"
#include "IGeometry.h"
#include "IItemTransform.h"
#include "IPlacedContentAttributes.h"
#include "ItemDataBlocks.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "PageItemGeometry.h"
#include "PlacedPictureTable.h"
#include "PlacedPictures.h"
#include "RecordDefinition.h"
#include "TagBlocks.h"

#include <cstring>
#include <string>

namespace {

// Multiplying points by this gives the integer form in which the engine state holds the offsets:
// 18 pt becomes 18 * 65536 = 1179648.
constexpr int32 kFixed = 65536;  // one point in 16.16

// Fixture for geometry, placed content, marks and the document command. The offsets, the box size,
// the product mode and the merge run state are global to the process rather than part of the
// document, so they are reset around every test and set by a test before it measures anything.
class PageItemGeometryTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Ostrel"), PlugIn("VRQ Plexora Pro")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        ResetMergeRunState();
        // Zero offsets and a zero box are the starting point. A test that measures against the
        // centred box has to give the box a size first.
        SetOverhang(0, 0, 0, 0, 0, 0);
    }
    void TearDown() override {
        ResetMergeRunState();
        // The mark test ends in catalog mode, and without this line that mode would carry over to
        // whichever test runs next.
        gEngineState.ProductMode = kProductModeMerge;
        LayoutFixture::TearDown();
    }

    // Offsets and box size in points.
    static void SetOverhang(PMReal top, PMReal left, PMReal bottom, PMReal right, PMReal width, PMReal height) {
        // The array order is the order of the engine's parameters: top, left, bottom, right, then
        // width and height. PMRect takes left before top, so the two must not be mixed up.
        const PMReal values[kOverhangParamCount] = {top, left, bottom, right, width, height};
        // The cast truncates toward zero, so whole points are stored exactly and a finer fraction
        // loses whatever lies below 1/65536 pt.
        for (int32 i = 0; i < kOverhangParamCount; ++i)
            gEngineState.OverhangParams[i] = static_cast<int32>(values[i] * kFixed);
    }
    // The bounds are in the coordinates of the page, not of the spread; on a right-hand page the
    // two differ by the width of the page before it.
    UIDRef Frame(int32 page, const PMRect& bounds, FrameContent content = FrameContent::kGraphic) {
        return LayoutUtils::CreateFrame(Page(page), bounds, content);
    }
    // Changes the item's matrix inside a command sequence of its own. The helper returns void
    // because the ASSERT macros need that; a failed assertion leaves only this helper, and the
    // calling test goes on.
    void SetMatrix(const UIDRef& item, const PMMatrix& matrix) {
        ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
        ASSERT_NE(sequence, nullptr);
        Query<IGeometry>(item)->SetInnerToParentMatrix(matrix);
        ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
    }
    // The placed content is the frame's first child. at() throws for a frame without children, so
    // call this only after something has been placed.
    UIDRef FirstChild(const UIDRef& frame) const { return UIDRef(fDB, ChildrenOf(frame).at(0)); }
    static PMRect Margins(const UIDRef& item) {
        // The rectangle starts with nines so that a measurement that writes nothing cannot pass
        // for an overhang of zero.
        PMRect r(9, 9, 9, 9);
        MeasureItemOverhangBeyondMargins(&r, item);
        return r;
    }
    static PMRect Box(const UIDRef& item) {
        // Filled with nines for the same reason as above, which matters most for the items
        // expected to measure zero.
        PMRect r(9, 9, 9, 9);
        MeasureItemOverhangBeyondCenteredBox(&r, item);
        return r;
    }
};

// ---- Geometry ---------------------------------------------------------------------------------

TEST_F(PageItemGeometryTest, BoundsInSpreadAndOnThePageThatOwnsTheItem) {
    (void)LayoutUtils::AddSpread(fDB, 2);
    const UIDRef frame = Frame(2, PMRect(10, 20, 110, 70));  // second page of the new spread
    PMRect bounds(1, 1, 1, 1);
    GetItemBoundsInSpread(&bounds, frame);
    // The frame lies on the right-hand page, which begins one page width into the spread: 10 + 612
    // = 622 and 110 + 612 = 722. The vertical values stay as they are.
    EXPECT_EQ(bounds, PMRect(622, 20, 722, 70));
    GetItemBoundsOnPage(&bounds, frame);
    EXPECT_EQ(bounds, PMRect(10, 20, 110, 70));

    // Without geometry (a page list has none), or on the pasteboard: zero.
    const UIDRef pasteboard = LayoutUtils::CreateFrame(Spread(0), PMRect(-100, 10, -20, 50));
    // Both items must have the output overwritten with zeros, so it is set to ones again before
    // each call.
    for (const UIDRef& item : {UIDRef(fDB, fDB->GetRootUID()), pasteboard}) {
        bounds = PMRect(1, 1, 1, 1);
        GetItemBoundsOnPage(&bounds, item);
        EXPECT_EQ(bounds, PMRect());
    }
    // Only the item without geometry is tried here. The pasteboard frame was created directly on a
    // spread, so having no page is no obstacle to bounds in spread coordinates.
    GetItemBoundsInSpread(&bounds, UIDRef(fDB, fDB->GetRootUID()));
    EXPECT_EQ(bounds, PMRect());
}

// Each case sets the offsets and then measures a new frame, since the offsets are read at the time
// of measuring. Frames of earlier cases stay on the page without effect, because a measurement
// looks at one item.
TEST_F(PageItemGeometryTest, OverhangBeyondThePageGrownByTheOffsets) {
    struct Case {
        const char* what;
        PMReal top, left, bottom, right;  // offsets in points
        PMRect item;                      // page coordinates on a 612 x 792 page
        PMRect expected;                  // left, top, right, bottom overhang
    };
    // The expected values fix which side an offset acts on. A left offset of 18 absorbs the 3 pt
    // beyond the right edge at 612, while an item at -3 still measures 3 on the left with all four
    // offsets set, and one at -2 still measures 2 at the top. The bottom offset acts on the
    // bottom: 792 + 4 = 796 just holds an item ending at 796, and 792 + 3 = 795 leaves 1.
    const Case cases[] = {
        {"wholly on the page", 0, 0, 0, 0, PMRect(10, 10, 100, 100), PMRect()},
        {"3 pt past the right edge, left offset 18", 0, 18, 0, 0, PMRect(500, 10, 615, 100), PMRect()},
        {"3 pt past the right edge, no offsets", 0, 0, 0, 0, PMRect(500, 10, 615, 100), PMRect(0, 0, 3, 0)},
        {"3 pt past the left edge, left offset 18", 0, 18, 0, 0, PMRect(-3, 10, 100, 100), PMRect(3, 0, 0, 0)},
        {"3 pt past the left edge, all offsets", 5, 18, 5, 5, PMRect(-3, 10, 100, 100), PMRect(3, 0, 0, 0)},
        {"2 pt above the top, top offset 2", 2, 0, 0, 0, PMRect(10, -2, 100, 100), PMRect(0, 2, 0, 0)},
        {"bottom offset reaching exactly", 0, 0, 4, 0, PMRect(10, 700, 100, 796), PMRect()},
        {"bottom offset a point short", 0, 0, 3, 0, PMRect(10, 700, 100, 796), PMRect(0, 0, 0, 1)},
        {"past every side", 0, 0, 0, 0, PMRect(-1, -2, 615, 796), PMRect(1, 2, 3, 4)},
    };
    const UIDRef page = Page(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetOverhang(c.top, c.left, c.bottom, c.right, 0, 0);
        const UIDRef item = LayoutUtils::CreateFrame(page, c.item);
        const PMRect r = Margins(item);
        // The sides are compared one by one with a small tolerance, so a failure names the side
        // and rounding in the real arithmetic does not count.
        EXPECT_NEAR(r.Left(), c.expected.Left(), 1e-9);
        EXPECT_NEAR(r.Top(), c.expected.Top(), 1e-9);
        EXPECT_NEAR(r.Right(), c.expected.Right(), 1e-9);
        EXPECT_NEAR(r.Bottom(), c.expected.Bottom(), 1e-9);
    }
}

TEST_F(PageItemGeometryTest, OverhangBeyondTheCentredBox) {
    const UIDRef onPage = Frame(0, PMRect(10, 10, 100, 100));
    const UIDRef pastRight = Frame(0, PMRect(500, 10, 615, 100));
    // A box of the page's own size measures as the page does.
    SetOverhang(0, 0, 0, 0, 612, 792);
    EXPECT_EQ(Box(onPage), PMRect());
    // The two measurements agree here because the four offsets are zero as well as the box having
    // the page's size.
    EXPECT_EQ(Box(pastRight), Margins(pastRight));
    EXPECT_EQ(Box(pastRight), PMRect(0, 0, 3, 0));

    // A 300 x 400 box in the middle of the page: 156 pt in from the sides, 196 from top and bottom.
    SetOverhang(0, 0, 0, 0, 300, 400);
    // The box runs from (156, 196) to (456, 596). The item starts at (10, 10), so it sticks out by
    // 156 - 10 = 146 on the left and 196 - 10 = 186 at the top; its right and bottom edges at 100
    // lie short of the box's and count as zero, not as negative values.
    EXPECT_EQ(Box(onPage), PMRect(146, 186, 0, 0));
    // An item that coincides with the box has no overhang: touching an edge is not passing it.
    EXPECT_EQ(Box(Frame(0, PMRect(156, 196, 456, 596))), PMRect());
    // The left edge at 500 is inside the box, the top gives 196 - 10 = 186 and the right 615 - 456
    // = 159.
    EXPECT_EQ(Box(pastRight), PMRect(0, 186, 159, 0));

    // An item without a page measures nothing.
    const UIDRef pasteboard = LayoutUtils::CreateFrame(Spread(0), PMRect(-100, 10, -20, 50));
    EXPECT_EQ(Box(pasteboard), PMRect());
    EXPECT_EQ(Margins(pasteboard), PMRect());
}

TEST_F(PageItemGeometryTest, SameContentPlacementComparesTheFirstChildren) {
    (void)LayoutUtils::AddSpread(fDB, 1);
    // The two frames differ in page and position on purpose: what is compared is the content's
    // placement relative to its own frame, so they can still be alike.
    const UIDRef a = Frame(0, PMRect(10, 10, 110, 110));
    const UIDRef b = Frame(1, PMRect(200, 300, 300, 400));
    // Neither frame holds anything: alike.
    EXPECT_TRUE(HaveSameContentPlacement(a, b));
    (void)LayoutUtils::PlaceGraphic(a, PMString(Placeable("one.jpg")));
    // One frame with content and one without are different, whichever class the content has.
    EXPECT_FALSE(HaveSameContentPlacement(a, b));
    (void)LayoutUtils::PlaceGraphic(b, PMString(Placeable("one.jpg")));
    EXPECT_TRUE(HaveSameContentPlacement(a, b));

    // The picture moved by a point inside its frame.
    ASSERT_EQ(LayoutUtils::MoveItems(List({FirstChild(b)}), PMPoint(1, 0)), kSuccess);
    EXPECT_FALSE(HaveSameContentPlacement(a, b));
    // Moving the picture back restores equality first, so that the rotation below is the one
    // difference left to detect.
    ASSERT_EQ(LayoutUtils::MoveItems(List({FirstChild(b)}), PMPoint(-1, 0)), kSuccess);
    EXPECT_TRUE(HaveSameContentPlacement(a, b));

    // Rotated, or of another class (a PDF page).
    PMMatrix rotated = Query<IGeometry>(FirstChild(b))->GetInnerToParentMatrix();
    rotated.Rotate(90);
    SetMatrix(FirstChild(b), rotated);
    EXPECT_FALSE(HaveSameContentPlacement(a, b));
    (void)LayoutUtils::PlaceGraphic(b, PMString(Placeable("one.pdf")), PlacedKind::kPDF);
    EXPECT_FALSE(HaveSameContentPlacement(a, b));
}

// ---- Placed content ---------------------------------------------------------------------------

TEST_F(PageItemGeometryTest, PlacedContentInfoAndAttributesOfTheFirstChild) {
    const UIDRef empty = Frame(0, PMRect(10, 10, 110, 110));
    const UIDRef frame = Frame(0, PMRect(200, 10, 300, 110));
    (void)LayoutUtils::PlaceGraphic(frame, PMString(Placeable("one.jpg")));

    PlacedContentAttributes out;
    // Values that no call should produce are put into both outputs. For an empty frame the
    // functions return 0 and must leave the outputs alone, so a caller has to test the return
    // value before using them.
    out.firstValue = 99;
    uint8 flag = 7;
    EXPECT_EQ(GetPlacedContentInfo(empty, &flag), 0);
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(GetPlacedContentAttributes(empty, &out), 0);
    EXPECT_EQ(out.firstValue, 99);

    // The 64-bit values do not fit into 32 bits and the flags and shorts are set at uneven places,
    // so truncation or swapped fields would show in the comparison at the end.
    PlacedContentAttributes set;
    set.firstValue = 42;
    set.longValue = 0x123456789ALL;
    set.pointerValue = 0xFEDCBA9876543210ULL;
    set.flags[0] = 1;
    set.flags[3] = 5;
    set.shorts[1] = -2;
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    // The attributes belong to the placed content, not to the frame, so they are set on the child
    // while the functions under test are given the frame.
    Query<IPlacedContentAttributes>(FirstChild(frame))->SetAttributes(set);
    ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);

    // The return value is the first attribute value and the output byte is the first flag, 1; the
    // 5 in the fourth flag does not reach it.
    EXPECT_EQ(GetPlacedContentInfo(frame, &flag), 42);
    EXPECT_EQ(flag, 1);
    // A caller that wants only the value may pass null for the flag.
    EXPECT_EQ(GetPlacedContentInfo(frame, nullptr), 42);
    EXPECT_EQ(GetPlacedContentAttributes(frame, &out), 42);
    EXPECT_EQ(out, set);
}

// Writing the attributes back: the kind chooses the one int16 written, each into the place it is
// read back from (B for kind 3, A for kind 2, -1 into A otherwise), the other int16 stays; one
// undo step takes it back. A frame without a child is left alone.
TEST_F(PageItemGeometryTest, PlacedContentAttributesAreWrittenBackByKind) {
    const UIDRef empty = Frame(0, PMRect(10, 10, 110, 110));
    const UIDRef frame = Frame(0, PMRect(200, 10, 300, 110));
    ASSERT_TRUE(LayoutUtils::PlaceGraphic(frame, PMString(Placeable("one.jpg"))).IsValid());
    // 66 and 77 are the int16 values present before each write. Neither occurs among the values
    // written, so the table can tell a kept value from a written one.
    PlacedContentAttributes before;
    before.shorts[0] = 66;
    before.shorts[1] = 77;

    PlacedContentValues values;
    values.value8 = 0x1122334455LL;
    values.pointerValue = 0xABCDEF;
    values.flags[1] = 1;
    values.flags[4] = 9;
    values.int16A = 5;
    values.int16B = 7;
    const std::vector<PMString> undoBefore = UndoManager::UndoNames(fDB);
    // Having no child counts as success rather than as an error, so the undo list is compared to
    // show that nothing was done.
    EXPECT_EQ(SetPlacedContentAttributes(empty, values), kSuccess);
    EXPECT_TRUE(ChildrenOf(empty).empty());
    EXPECT_EQ(UndoManager::UndoNames(fDB), undoBefore) << "nothing done for a frame without a child";

    const struct {
        int32 kind;
        int16 a, b;  // the two int16 values read back
    } cases[] = {{3, 66, 7}, {2, 5, 77}, {1, -1, 77}, {0, -1, 77}, {4, -1, 77}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The attributes are put back before each case. Otherwise a -1 written for one kind would
        // still be there when the next kind is checked.
        ASSERT_EQ(InSequence([&] { Query<IPlacedContentAttributes>(FirstChild(frame))->SetAttributes(before); }), kSuccess);
        values.kind = c.kind;
        ASSERT_EQ(SetPlacedContentAttributes(frame, values), kSuccess);
        PlacedContentAttributes out;
        // The kind is stored as the first attribute value, which is also what the reading function
        // returns.
        EXPECT_EQ(GetPlacedContentAttributes(frame, &out), c.kind);
        EXPECT_EQ(out.shorts[0], c.a);
        EXPECT_EQ(out.shorts[1], c.b);
        EXPECT_EQ(out.longValue, values.value8);
        EXPECT_EQ(out.pointerValue, values.pointerValue);
        // All five flags are replaced together: those not set in the new values come back as 0.
        EXPECT_EQ(std::vector<int>(out.flags, out.flags + kPlacedContentFlagCount), (std::vector<int>{0, 1, 0, 0, 9}));

        // What is read back is written back unchanged.
        PlacedContentValues again = values;
        // Both int16 values are handed back although the kind selects one. For kind 3 this passes
        // 66 and 7: the 7 is written again and the 66 stays untouched, so the result equals the
        // first reading.
        again.int16A = out.shorts[0];
        again.int16B = out.shorts[1];
        ASSERT_EQ(SetPlacedContentAttributes(frame, again), kSuccess);
        PlacedContentAttributes reread;
        (void)GetPlacedContentAttributes(frame, &reread);
        EXPECT_EQ(reread, out);
    }
    // Undo takes back one write.
    values.kind = 2;
    ASSERT_EQ(SetPlacedContentAttributes(frame, values), kSuccess);
    // The loop ended with kind 4, which had put -1 into the first int16. Undoing the kind 2 write
    // must bring back both the 4 and the -1, and one undo must be enough for all the fields.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    PlacedContentAttributes out;
    EXPECT_EQ(GetPlacedContentAttributes(frame, &out), 4);
    EXPECT_EQ(out.shorts[kPlacedShortA], -1);
}

// Bounds given in spread coordinates land there, for a top-level frame and for the placed content
// inside a moved frame; undo takes them back.
TEST_F(PageItemGeometryTest, ItemBoundsAreSetInSpreadCoordinates) {
    const UIDRef frame = Frame(0, PMRect(200, 10, 300, 110));
    ASSERT_TRUE(LayoutUtils::PlaceGraphic(frame, PMString(Placeable("one.jpg"))).IsValid());
    // The frame is moved after the picture is placed, so the content's own coordinates and the
    // spread's no longer line up and a missing conversion would give wrong bounds.
    ASSERT_EQ(LayoutUtils::MoveItems(List({frame}), PMPoint(15, 25)), kSuccess);
    const UIDRef content = FirstChild(frame);
    const PMRect wanted(220, 40, 270, 90);
    // Taken after the move, because the two undo steps below go back to this state and not to the
    // one before the move.
    const PMRect before = LayoutUtils::GetItemBoundsInSpread(content);
    ASSERT_EQ(SetItemBoundsInSpread(content, wanted), kSuccess);
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(content), wanted);
    // Resizing the parent frame is a second write and a second undo step. The content's bounds are
    // compared only after both have been undone.
    ASSERT_EQ(SetItemBoundsInSpread(frame, PMRect(10, 10, 60, 30)), kSuccess);
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(frame), PMRect(10, 10, 60, 30));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(content), before);
    // An item that does not exist is reported as a failure, unlike a frame without content in the
    // attribute functions.
    EXPECT_NE(SetItemBoundsInSpread(UIDRef(fDB, kInvalidUID), wanted), kSuccess);
}

TEST_F(PageItemGeometryTest, PlacedPictureMarkIsMergeModeDataOfExactlyEightBytes) {
    const UIDRef frame = Frame(0, PMRect(10, 10, 110, 110));
    // Without a mark both outputs must keep their values, so they start at a number that is not a
    // valid result here.
    int32 index = 77;
    int16 flag = 77;
    EXPECT_FALSE(GetPlacedPictureIndex(frame, &index, &flag));
    EXPECT_EQ(index, 77);
    EXPECT_EQ(flag, 77);

    // Written in merge mode, read back in either mode.
    ASSERT_TRUE(SetPlacedPictureIndex(frame, 123456, kPlacedPictureRecorded));
    for (int16 mode : {kProductModeMerge, kProductModeCatalog}) {
        SCOPED_TRACE(mode);
        gEngineState.ProductMode = mode;
        index = flag = 0;
        ASSERT_TRUE(GetPlacedPictureIndex(frame, &index, &flag));
        EXPECT_EQ(index, 123456);
        EXPECT_EQ(flag, kPlacedPictureRecorded);
        // Both outputs may be null, which makes the call a plain test for whether the frame has a
        // mark.
        EXPECT_TRUE(GetPlacedPictureIndex(frame, nullptr, nullptr));
    }
    // Its bytes: the index and the flag in machine order, two zero bytes.
    void* block = nullptr;
    int32 length = 0;
    // The mode is named explicitly because the loop above left the engine in catalog mode, while
    // the mark is kept in the merge-mode data. The block returned belongs to the caller, who frees
    // it below.
    ASSERT_TRUE(GetItemDataBlock(frame, kItemDataPageItem, kPlacedPictureTagKey, &block, &length, kProductModeMerge));
    ASSERT_EQ(length, kPlacedPictureMarkSize);
    // Starting from zeros supplies the last two bytes of the expected record: four for the index,
    // two for the flag and two left at zero.
    unsigned char expected[kPlacedPictureMarkSize] = {};
    const int32 wantIndex = 123456;
    const int16 wantFlag = kPlacedPictureRecorded;
    std::memcpy(expected, &wantIndex, 4);
    std::memcpy(expected + 4, &wantFlag, 2);
    EXPECT_EQ(std::memcmp(block, expected, sizeof expected), 0);
    FreeMemoryBlock(block);

    // A record of another size is no mark, one byte either way; nor is one in catalog-mode data.
    for (int32 size : {kPlacedPictureMarkSize - 1, kPlacedPictureMarkSize + 1, 0}) {
        SCOPED_TRACE(size);
        // The sizes tried are 7, 9 and 0. For size 0 one byte is still allocated, so that there is
        // a real block to pass, but the length stored is 0.
        void* bytes = AllocateMemoryBlock(size > 0 ? size : 1);
        // The bytes are ones, so a record wrongly taken for a mark would put something other than
        // 55 into the outputs.
        std::memset(bytes, 1, static_cast<size_t>(size > 0 ? size : 1));
        ASSERT_TRUE(SetItemDataBlock(frame, kItemDataPageItem, kPlacedPictureTagKey, bytes, size, kProductModeMerge));
        index = flag = 55;
        EXPECT_FALSE(GetPlacedPictureIndex(frame, &index, &flag));
        EXPECT_EQ(index, 55);
        EXPECT_EQ(flag, 55);
    }
    const UIDRef other = Frame(0, PMRect(200, 10, 300, 110));
    void* mark = AllocateMemoryBlock(kPlacedPictureMarkSize);
    std::memset(mark, 0, kPlacedPictureMarkSize);
    // This record has the right size and differs from a mark only in being stored as catalog-mode
    // data.
    ASSERT_TRUE(SetItemDataBlock(other, kItemDataPageItem, kPlacedPictureTagKey, mark, kPlacedPictureMarkSize,
                               kProductModeCatalog));
    // The engine is switched to catalog mode to show that the lookup does not follow the current
    // mode: even now the catalog-mode record is not found.
    gEngineState.ProductMode = kProductModeCatalog;
    EXPECT_FALSE(GetPlacedPictureIndex(other, nullptr, nullptr));
}

// ---- Frames and links, master spreads ------------------------------------------------------------

TEST_F(PageItemGeometryTest, FrameFieldKindMarksLinksTheFrameCannotTake) {
    const UIDRef empty = Frame(0, PMRect(10, 10, 50, 50), FrameContent::kUnassigned);
    const UIDRef graphic = Frame(0, PMRect(60, 10, 100, 50), FrameContent::kGraphic);
    const UIDRef text = Frame(0, PMRect(110, 10, 150, 50), FrameContent::kText);
    const UIDRef group = LayoutUtils::CreateGroup(List({Frame(0, PMRect(160, 10, 200, 50), FrameContent::kText)}));
    struct Case {
        const char* what;
        UIDRef frame;
        int16 type;  // -1: no extraction record
        int16 expected;
    };
    // A graphic frame gives 0 for every record. A text frame gives 0 for types 2 and 3 and 1
    // otherwise, also without a record. The empty frame gives 1 for a text link and 0 without a
    // record, and a group holding a text frame gives 1 for text and 0 for type 3.
    const Case cases[] = {
        {"empty frame, text link", empty, 0, 1},   {"empty frame, no record", empty, -1, 0},
        {"graphic frame, no record", graphic, -1, 0}, {"graphic frame, text", graphic, 0, 0},
        {"graphic frame, picture", graphic, 2, 0}, {"graphic frame, group picture", graphic, 3, 0},
        {"graphic frame, type 4", graphic, 4, 0},  {"text frame, text", text, 0, 1},
        {"text frame, picture", text, 2, 0},       {"text frame, group picture", text, 3, 0},
        {"text frame, type 4", text, 4, 1},        {"text frame, no record", text, -1, 1},
        {"group, text", group, 0, 1},              {"group, picture", group, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the type is filled in. For -1 the record is still built but a null pointer is
        // passed in its place.
        ExtractionRecord record{};
        record.type = c.type;
        for (int16 barcode : {0, 1})  // no frame here is a 2D-barcode frame
            EXPECT_EQ(CheckFrameFieldKind(c.frame, c.type < 0 ? nullptr : &record, barcode), c.expected);
    }
}

TEST_F(PageItemGeometryTest, MasterSpreadFoundByItsExactName) {
    (void)LayoutUtils::CreateMasterSpread(fDB, PMString("B"), PMString("Cover"));
    int32 index = 5;
    EXPECT_TRUE(FindMasterSpreadByName(fDoc, "B-Cover", &index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(FindMasterSpreadByName(fDoc, "A-Parent", &index));
    EXPECT_EQ(index, 0);
    // These names differ from an existing one in case, by a trailing space, by the missing prefix,
    // or are empty. Each failed search must set the index to -1 instead of leaving the 5.
    for (const char* name : {"a-parent", "B-Cover ", "Cover", ""}) {
        SCOPED_TRACE(name);
        index = 5;
        EXPECT_FALSE(FindMasterSpreadByName(fDoc, name, &index));
        EXPECT_EQ(index, -1);
    }
    EXPECT_FALSE(FindMasterSpreadByName(nullptr, "A-Parent", nullptr));
}

// ---- The reuse lookup -----------------------------------------------------------------------------

class PlacedPictureReuseTest : public PageItemGeometryTest {
protected:
    // Records the placement of `path` into `frame` as the merge engine does.
    int32 Record(const UIDRef& frame, const char* path, int32 kind, int32 option = 0) {
        // The frame is measured with the offsets and box size in force at this moment, so a test
        // has to call SetOverhang before it records anything and keep those values for the
        // lookups.
        PlacedPictureEntry entry;
        entry.kind = kind;
        entry.option = option;
        GetItemBoundsInSpread(&entry.frameBounds, frame);
        MeasureItemOverhangBeyondMargins(&entry.marginOverhang, frame);
        MeasureItemOverhangBeyondCenteredBox(&entry.boxOverhang, frame);
        entry.filePath = PMString(path);
        // Stays -1 for a frame that lies on no page.
        int32 pageIndex = -1;
        (void)LayoutUtils::GetOwnerPage(frame, &pageIndex);
        entry.pageIndex = pageIndex;
        entry.frameClass = static_cast<int32>(fDB->GetClass(frame.GetUID()).Get());
        Query<IItemTransform>(frame)->GetTransformValues(entry.frameTransform.values);
        const std::vector<UID> children = ChildrenOf(frame);
        // For an empty frame the content fields keep their defaults, which is how an entry without
        // placed content is recorded.
        if (!children.empty()) {
            const UIDRef child(fDB, children[0]);
            entry.contentClass = static_cast<int32>(fDB->GetClass(child.GetUID()).Get());
            PMRect childBounds;
            GetItemBoundsInSpread(&childBounds, child);
            // The content's position is stored relative to the frame: content at (20, 25) in a
            // frame at (10, 10) gives (10, 15). That lets frames at different places on the page
            // be compared; the right and bottom values are left at zero.
            entry.contentBounds = PMRect(childBounds.Left() - entry.frameBounds.Left(),
                                         childBounds.Top() - entry.frameBounds.Top(), 0, 0);
            Query<IItemTransform>(child)->GetTransformValues(entry.contentTransform.values);
        }
        return AppendPlacedPictureEntry(entry);
    }
    int32 Find(const UIDRef& frame, const char* path, int32 kind, int32 option = 0) {
        int32 index = 99;
        // The result and the index must agree: a hit gives an index of 0 or more and a miss has to
        // replace the 99 with a negative one.
        const bool found = FindPlacedPictureEntryByPath(frame, path, kind, &index, option);
        EXPECT_EQ(found, index >= 0);
        return index;
    }
};

TEST_F(PlacedPictureReuseTest, EmptyTableFindsNothing) {
    const UIDRef frame = Frame(0, PMRect(10, 10, 110, 110));
    EXPECT_EQ(Find(frame, "/p/one.jpg", kPlacementGraphic), -1);
    int32 index = 99;
    EXPECT_FALSE(FindPlacedPictureEntry(frame, "/p/one.jpg", 3, &index, 0));
    EXPECT_EQ(index, -1);
    // Asking about entry 0 of an empty table is an index out of range and must answer false.
    EXPECT_FALSE(MatchesPlacedPicture(0, frame, PMString("/p/one.jpg"), kPlacementGraphic, 0));
}

TEST_F(PlacedPictureReuseTest, WithoutGeometryMatchingOnlyTheSamePlaceOfTheTemplateMatches) {
    SetBuildTemplatePageCount(1);
    const UIDRef frame = Frame(0, PMRect(10, 10, 110, 110));
    // The path is compared as text, so no such file has to exist. The option value 2 is recorded
    // with it and has to be the same in a lookup.
    ASSERT_EQ(Record(frame, "/Pictures/One.JPG", kPlacementGraphic, 2), 0);

    EXPECT_EQ(Find(frame, "/Pictures/One.JPG", kPlacementGraphic, 2), 0);
    EXPECT_EQ(Find(frame, "/Pictures/One.JPG", kPlacementWithGraphic, 2), 0);  // the kind does not count
    EXPECT_EQ(Find(frame, "/Pictures/Two.JPG", kPlacementGraphic, 2), -1);
    EXPECT_EQ(Find(frame, "/Pictures/One.JPG", kPlacementGraphic, 3), -1);
    // A case-sensitive file system holds "One.JPG" and "one.jpg" as two files: neither takes the
    // other's placement, whichever letter differs.
    for (const char* other : {"/pictures/one.jpg", "/Pictures/One.jpg", "/Pictures/one.JPG"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(Find(frame, other, kPlacementGraphic, 2), -1);
    }

    // The same place on the first page of another spread is the same page of a one-page template,
    // not of a two-page one.
    (void)LayoutUtils::AddSpread(fDB, 1);
    // This page has index 1. With one template page it repeats the template's first page; with two
    // it is the second page and no longer the recorded place.
    const UIDRef later = Frame(1, PMRect(10, 10, 110, 110));
    EXPECT_EQ(Find(later, "/Pictures/One.JPG", kPlacementGraphic, 2), 0);
    SetBuildTemplatePageCount(2);
    EXPECT_EQ(Find(later, "/Pictures/One.JPG", kPlacementGraphic, 2), -1);
    SetBuildTemplatePageCount(1);

    // Moved by any amount: no match.
    for (PMReal dx : {1.0, 1e-6}) {
        SCOPED_TRACE(dx);
        const UIDRef moved = Frame(0, PMRect(10 + dx, 10, 110 + dx, 110));
        EXPECT_EQ(Find(moved, "/Pictures/One.JPG", kPlacementGraphic, 2), -1);
    }
}

TEST_F(PlacedPictureReuseTest, GeometryMatchingTakesFramesOfTheSameSizeAndTransformElsewhere) {
    // The box has the page's size, so the overhang on the right is the distance past 612: 650 -
    // 612 = 38 for the recorded frame.
    SetOverhang(0, 0, 0, 0, 612, 792);
    const UIDRef original = Frame(0, PMRect(550, 10, 650, 110));  // 38 pt past the right edge
    ASSERT_EQ(Record(original, "/p/one.jpg", kPlacementGraphic), 0);
    SetGeometryMatching(true);

    // The right overhangs of these lookups are 48, 38 and 37 against the recorded 38: an equal or
    // larger one matches, a smaller one does not. The fourth frame is 101 wide instead of 100, and
    // the fifth shows that the kind counts once geometry matching is on.
    EXPECT_EQ(Find(Frame(0, PMRect(560, 300, 660, 400)), "/p/one.jpg", kPlacementGraphic), 0);  // further out
    EXPECT_EQ(Find(Frame(0, PMRect(550, 300, 650, 400)), "/p/one.jpg", kPlacementGraphic), 0);  // as far out
    EXPECT_EQ(Find(Frame(0, PMRect(549, 300, 649, 400)), "/p/one.jpg", kPlacementGraphic), -1);  // less far
    EXPECT_EQ(Find(Frame(0, PMRect(560, 300, 661, 400)), "/p/one.jpg", kPlacementGraphic), -1);  // wider
    EXPECT_EQ(Find(Frame(0, PMRect(560, 300, 660, 400)), "/p/one.jpg", kPlacementWithGraphic), -1);  // kind
    EXPECT_EQ(Find(Frame(0, PMRect(560, 300, 660, 400), FrameContent::kText), "/p/one.jpg", kPlacementGraphic),
              0);  // same class: every frame is a spline

    // Rotated by another angle never matches, even when its bounds are the same.
    const UIDRef rotated = Frame(0, PMRect(560, 300, 660, 400));
    PMMatrix matrix = Query<IGeometry>(rotated)->GetInnerToParentMatrix();
    PMMatrix turn;
    // (610, 350) is the centre of the frame, halfway between 560 and 660 and between 300 and 400.
    // A square turned by 90 degrees about its centre keeps its bounds, which leaves the transform
    // as the only difference.
    turn.Translate(-610, -350);
    turn.Rotate(90);
    turn.Translate(610, 350);
    SetMatrix(rotated, matrix * turn);
    PMRect bounds;
    GetItemBoundsInSpread(&bounds, rotated);
    EXPECT_NEAR(bounds.Width(), 100, 1e-9);
    EXPECT_EQ(Find(rotated, "/p/one.jpg", kPlacementGraphic), -1);

    // Off: the moved frames no longer match.
    SetGeometryMatching(false);
    EXPECT_EQ(Find(Frame(0, PMRect(560, 300, 660, 400)), "/p/one.jpg", kPlacementGraphic), -1);
}

TEST_F(PlacedPictureReuseTest, KindFourComparesThePlacedGraphicAndTheLowerIndexWins) {
    SetOverhang(0, 0, 0, 0, 612, 792);  // every frame here lies within the box
    const UIDRef first = Frame(0, PMRect(10, 10, 110, 110));
    (void)LayoutUtils::PlaceGraphic(first, PMString(Placeable("group.pdf")), PlacedKind::kPDF);
    const UIDRef second = Frame(0, PMRect(10, 200, 110, 300));
    (void)LayoutUtils::PlaceGraphic(second, PMString(Placeable("group.pdf")), PlacedKind::kPDF);
    // Both placements are equal apart from where their frames lie, so either entry can serve the
    // target and the order of recording decides.
    ASSERT_EQ(Record(first, "/p/group.pdf", kPlacementWithGraphic), 0);
    ASSERT_EQ(Record(second, "/p/group.pdf", kPlacementWithGraphic), 1);
    SetGeometryMatching(true);

    const UIDRef target = Frame(0, PMRect(300, 400, 400, 500));
    (void)LayoutUtils::PlaceGraphic(target, PMString(Placeable("group.pdf")), PlacedKind::kPDF);
    EXPECT_EQ(Find(target, "/p/group.pdf", kPlacementWithGraphic), 0);
    // The second entry matches as well when asked about directly, so the lookup's answer of 0
    // comes from taking the first match, not from the other entry failing.
    EXPECT_TRUE(MatchesPlacedPicture(1, target, PMString("/p/group.pdf"), kPlacementWithGraphic, 0));

    // The picture at another offset inside its frame.
    ASSERT_EQ(LayoutUtils::MoveItems(List({FirstChild(target)}), PMPoint(0, 1)), kSuccess);
    EXPECT_EQ(Find(target, "/p/group.pdf", kPlacementWithGraphic), -1);
    // The offset is put right again, so the next lookup can fail only because of the graphic's
    // class.
    ASSERT_EQ(LayoutUtils::MoveItems(List({FirstChild(target)}), PMPoint(0, -1)), kSuccess);
    // Another class of graphic, or none at all.
    (void)LayoutUtils::PlaceGraphic(target, PMString(Placeable("group.jpg")));
    EXPECT_EQ(Find(target, "/p/group.pdf", kPlacementWithGraphic), -1);
    EXPECT_EQ(Find(Frame(0, PMRect(300, 600, 400, 700)), "/p/group.pdf", kPlacementWithGraphic), -1);
}

}  // namespace

// ---- The document command -----------------------------------------------------------------------

// The build-document loop's command runs as a command of the open document it names, inside the
// caller's sequence too; it changes nothing the document keeps, so it leaves no step to undo.
TEST_F(PageItemGeometryTest, DocumentCommandRunsOnTheOpenDocumentItNames) {
    // The undo list and the modified flag are noted before the first run and compared after both,
    // so a trace left by either run is found.
    const size_t steps = UndoManager::UndoNames(fDB).size();
    const bool modified = fDB->IsModified();
    EXPECT_EQ(RunDocumentCommand(GetUIDRef(fDoc)), kSuccess);

    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    ASSERT_NE(sequence, nullptr);
    // Inside an open sequence the command must neither break the sequence, which still has to end
    // with success, nor give it anything to undo.
    EXPECT_EQ(RunDocumentCommand(GetUIDRef(fDoc)), kSuccess);
    ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);

    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
    EXPECT_EQ(fDB->IsModified(), modified);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

TEST_F(PageItemGeometryTest, DocumentCommandNamingNoOpenDocumentFailsAndLeavesNothing) {
    IDocument* other = DocumentManager::NewDocument(PMString("Other"));
    ASSERT_NE(other, nullptr);
    // The reference is taken while the document is open, because the document pointer may not be
    // used after closing. It then names a document that is no longer there, which is a different
    // case from the empty reference.
    const UIDRef closed = GetUIDRef(other);
    ASSERT_EQ(DocumentManager::CloseDocument(other), kSuccess);
    // Counted after the other document has been made and closed, so only the failing commands can
    // change the number.
    const size_t steps = UndoManager::UndoNames(fDB).size();

    for (const UIDRef& document : {UIDRef(), closed}) {
        EXPECT_EQ(RunDocumentCommand(document), kFailure);
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess) << "a failed command leaves no error behind";
    }
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
}
