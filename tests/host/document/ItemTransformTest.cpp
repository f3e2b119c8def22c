// The item transform's four values, the page-bounds utility, and the attributes the host keeps
// with placed content, saved with the document and undone with it.
#include "LayoutFixture.h"

#include "IGeometry.h"
#include "IItemTransform.h"
#include "IPlacedContentAttributes.h"
#include "LayoutCmds.h"
#include "ISession.h"

#include <cstdint>

namespace {

// Works on real documents built by the layout fixture: a test creates frames or placed graphics,
// edits them inside a command sequence or through a command, and reads the result back through the
// interfaces of the same objects. SetMatrix and Values are the write and read halves for the
// transform test. The attribute tests carry one set of values through copying, saving, reopening,
// undo and redo. After a reopen, fDoc and fDB have to be set again before anything else is looked
// up, because references made earlier still name the closed database.
class ItemTransformTest : public LayoutFixture {
protected:
    // Sets an item's inner-to-parent matrix inside a sequence, as a transform command would.
    void SetMatrix(const UIDRef& item, const PMMatrix& matrix) {
        // An ASSERT in a helper returns from the helper only, so a failure here is reported but
        // the calling test runs on.
        ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
        ASSERT_NE(sequence, nullptr);
        Query<IGeometry>(item)->SetInnerToParentMatrix(matrix);
        ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
    }
    // The interface fills a plain array of kTransformValueCount values; a vector lets a test
    // compare them in one step. The order is rotation, skew, x scale, y scale.
    std::vector<PMReal> Values(const UIDRef& item) {
        PMReal values[kTransformValueCount];
        Query<IItemTransform>(item)->GetTransformValues(values);
        return {values, values + kTransformValueCount};
    }
};

TEST_F(ItemTransformTest, FourValuesFollowTheItemsMatrixInAFixedOrder) {
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 110, 60), FrameContent::kGraphic);
    // The frame sits at (10, 10), yet a new item reads as untransformed: position never shows in
    // these values.
    EXPECT_EQ(Values(frame), (std::vector<PMReal>{0, 0, 1, 1}));

    struct Case {
        const char* what;
        PMMatrix matrix;
        PMReal rotation, skew, xScale, yScale;
    };
    // Row by row, the skewed matrix has x axis (2, 0) and y axis (1.5, 3). The lean is atan(1.5 /
    // 3) = 26.565 degrees, and the y scale is 3, the part of the y axis at right angles to the x
    // axis, not its length of about 3.354.
    PMMatrix rotated;
    rotated.Rotate(30);
    rotated.Translate(5, 7);  // moving does not change the four values
    PMMatrix scaledAndSkewed(2, 0, 1.5, 3, 0, 0);  // y axis leaning by 1.5 / 3
    // A mirror is reported as a negative y scale with no rotation, and the all-zero matrix must
    // give four zeros rather than a NaN from dividing by a zero length.
    const Case cases[] = {
        {"rotated 30 degrees", rotated, 30, 0, 1, 1},
        {"scaled 2 by 3, skewed", scaledAndSkewed, 0, 26.565051177077990, 2, 3},
        {"mirrored", PMMatrix(1, 0, 0, -1, 0, 0), 0, 0, 1, -1},
        {"degenerate", PMMatrix(0, 0, 0, 0, 0, 0), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The matrix is replaced, not multiplied in, so the one frame serves all cases without
        // carrying over the case before.
        SetMatrix(frame, c.matrix);
        const std::vector<PMReal> v = Values(frame);
        EXPECT_NEAR(v[0], c.rotation, 1e-9);
        EXPECT_NEAR(v[1], c.skew, 1e-9);
        EXPECT_NEAR(v[2], c.xScale, 1e-9);
        EXPECT_NEAR(v[3], c.yScale, 1e-9);
    }
}

TEST_F(ItemTransformTest, PageBoundsUtilityAnswersTheOwnerPageInSpreadCoordinates) {
    InterfacePtr<IPageBoundsUtility> utility(GetExecutionContextSession(), UseDefaultIID());
    ASSERT_NE(utility, nullptr);
    // The new spread has two pages and page indexes start at 0, so index 2 is its right-hand page,
    // after the one page of the first spread. With pages 612 wide it spans 612 to 1224 in spread
    // coordinates.
    const UIDRef spread = LayoutUtils::AddSpread(fDB, 2);
    const UIDRef second = LayoutUtils::GetNthPage(fDB, 2);
    const UIDRef onSecond = LayoutUtils::CreateFrame(second, PMRect(10, 10, 50, 50));
    // Its parent is the spread itself and it ends at x = -20, left of the pages, so no page owns
    // it.
    const UIDRef onPasteboard = LayoutUtils::CreateFrame(spread, PMRect(-120, 10, -20, 50));

    // Recognisable start values show that the call really wrote its answer.
    PMRect bounds(1, 2, 3, 4);
    ASSERT_TRUE(utility->GetPageBoundsInSpread(onSecond, bounds));
    EXPECT_EQ(bounds, PMRect(612, 0, 1224, 792));
    ASSERT_TRUE(utility->GetPageBoundsInSpread(second, bounds));
    EXPECT_EQ(bounds, PMRect(612, 0, 1224, 792));

    // Reset so that the last check can prove the three refusals left the caller's rectangle
    // untouched: an item off the pages, a spread, and a UID with no object.
    bounds = PMRect(1, 2, 3, 4);
    EXPECT_FALSE(utility->GetPageBoundsInSpread(onPasteboard, bounds));
    EXPECT_FALSE(utility->GetPageBoundsInSpread(spread, bounds));
    EXPECT_FALSE(utility->GetPageBoundsInSpread(UIDRef(fDB, UID(999999)), bounds));
    EXPECT_EQ(bounds, PMRect(1, 2, 3, 4));
}

TEST_F(ItemTransformTest, PlacedContentAttributesAreSavedCopiedAndUndone) {
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 110, 60), FrameContent::kGraphic);
    const UIDRef image = LayoutUtils::PlaceGraphic(frame, PMString(Placeable("a.jpg")));
    const UIDRef pdf =
        LayoutUtils::PlaceGraphic(LayoutUtils::CreateFrame(Page(0), PMRect(200, 10, 300, 60)), PMString(Placeable("b.pdf")),
                                  PlacedKind::kPDF, 2);
    // The attributes belong to the placed item inside the frame; the frame answers null for the
    // interface.
    EXPECT_EQ(Query<IPlacedContentAttributes>(frame), nullptr);
    ASSERT_NE(Query<IPlacedContentAttributes>(pdf), nullptr);
    EXPECT_EQ(Query<IPlacedContentAttributes>(image)->GetAttributes(), PlacedContentAttributes());

    PlacedContentAttributes set;
    // Values near the ends of their ranges expose narrowing: passed through a double, INT64_MIN +
    // 3 would come back as INT64_MIN. The flags run from 0xF0 upwards, so swapped bytes or flags
    // reduced to 0 and 1 would show too.
    set.firstValue = -7;
    set.longValue = INT64_MIN + 3;
    set.pointerValue = UINT64_MAX - 1;
    for (int32 i = 0; i < kPlacedContentFlagCount; ++i) set.flags[i] = static_cast<uint8>(0xF0 + i);
    set.shorts[0] = -32768;
    set.shorts[1] = 32767;
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    Query<IPlacedContentAttributes>(image)->SetAttributes(set);
    ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);

    // A copy of the frame carries them.
    const UIDList copies = LayoutUtils::Duplicate(List({frame}), PMPoint(0, 100));
    ASSERT_EQ(copies.Length(), 1);
    // Only the frame was given to Duplicate, so the image comes along as its child, under a UID of
    // its own.
    const UID copiedImage = ChildrenOf(UIDRef(fDB, copies[0])).at(0);
    EXPECT_EQ(Query<IPlacedContentAttributes>(UIDRef(fDB, copiedImage))->GetAttributes(), set);

    // Saved and read back exactly.
    const std::string path = Root() + "/placed.pmh";
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    fDoc = DocumentManager::OpenDocument(path);
    ASSERT_NE(fDoc, nullptr);
    fDB = fDoc->GetDocDataBase();
    // UIDs survive saving, so the image is found again by its old UID, but paired with the
    // reopened document's database.
    InterfacePtr<IPlacedContentAttributes> reread(UIDRef(fDB, image.GetUID()), UseDefaultIID());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->GetAttributes(), set);

    // Undone and redone with the step that set them.
    PlacedContentAttributes changed = set;
    // Only one byte differs (0xF4 becomes 0), so undo and redo must restore the values exactly to
    // pass.
    changed.flags[4] = 0;
    sequence = CmdUtils::BeginCommandSequence();
    reread->SetAttributes(changed);
    ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(reread->GetAttributes(), set);
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(reread->GetAttributes(), changed);
}

// The attribute command replaces the attributes of every placed item it is given, in one undo
// step; an item that is no placed content refuses the whole command.
TEST_F(ItemTransformTest, TheAttributeCommandSetsPlacedItemsOnly) {
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 110, 60), FrameContent::kGraphic);
    const UIDRef image = LayoutUtils::PlaceGraphic(frame, PMString(Placeable("a.jpg")));
    ASSERT_TRUE(image.IsValid());
    PlacedContentAttributes set;
    set.firstValue = 3;
    set.shorts[1] = 9;
    // Builds a fresh command for each call. The lambda returns a value, which rules out ASSERT, so
    // it uses EXPECT and reports a missing command or missing data as kFailure.
    auto run = [&](const UIDList& items) {
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kSetPlacedContentAttrCmdBoss));
        InterfacePtr<ILayoutCmdData> data(cmd, UseDefaultIID());
        EXPECT_TRUE(cmd && data);
        if (!cmd || !data) return kFailure;
        cmd->SetItemList(items);
        data->Params().placed = set;
        return CmdUtils::ProcessCommand(cmd);
    };
    // The valid image comes first in the list, so the check below proves it was not changed before
    // the frame was refused.
    EXPECT_NE(run(List({image, frame})), kSuccess);
    // The failure was expected; the global error code it may have set is cleared before the next
    // command.
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    EXPECT_EQ(Query<IPlacedContentAttributes>(image)->GetAttributes(), PlacedContentAttributes());
    ASSERT_EQ(run(List({image})), kSuccess);
    EXPECT_EQ(Query<IPlacedContentAttributes>(image)->GetAttributes(), set);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Query<IPlacedContentAttributes>(image)->GetAttributes(), PlacedContentAttributes());
}

}  // namespace
