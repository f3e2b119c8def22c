// Page-item geometry and placed content; see PageItemGeometry.h.
#include "PageItemGeometry.h"

#include "DocumentCmds.h"
#include "EngineState.h"
#include "ICommand.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IGeometry.h"
#include "IHierarchy.h"
#include "IItemTransform.h"
#include "IMasterSpreadList.h"
#include "IPageItemData.h"
#include "ISession.h"
#include "ItemDataBlocks.h"
#include "LayoutCmds.h"
#include "LayoutIDs.h"
#include "LayoutUtils.h"
#include "MemoryShims.h"
#include "ModuleClients.h"
#include "DocumentLayout.h"
#include "PageItemInfo.h"
#include "PlacedPictures.h"
#include "RecordDefinition.h"
#include "TagBlocks.h"

#include <cmath>
#include <cstring>

namespace {

constexpr PMReal kFixedOne = 65536.0;  // 16.16 fixed point

// Extraction record types that bring pictures (3: placed as a group picture).
constexpr int16 kExtractionTypeText = 0;
constexpr int16 kExtractionTypePicture = 2;
constexpr int16 kExtractionTypeGroupPicture = 3;

// The divisor is a real, so the fraction survives: a stored 98304 gives 1.5.
PMReal Fixed(OverhangParam which) { return gEngineState.OverhangParams[which] / kFixedOne; }

bool HasGeometry(const UIDRef& item) {
    InterfacePtr<IGeometry> geometry(item, UseDefaultIID());
    return geometry != nullptr;
}

// Only child 0 counts as the frame's content. An item without a hierarchy and one without children
// both give kInvalidUID, so callers need test nothing but IsValid().
UID FirstChild(const UIDRef& item) {
    InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
    return hierarchy && hierarchy->GetChildCount() > 0 ? hierarchy->GetChildUID(0) : kInvalidUID;
}

// The bounds of the page that owns the item, in spread coordinates, from the page-bounds utility.
bool GetOwnerPageBounds(const UIDRef& item, PMRect& page) {
    // `page` has a meaning only after true; without the utility it keeps whatever the caller had
    // in it.
    InterfacePtr<IPageBoundsUtility> utility(GetExecutionContextSession(), UseDefaultIID());
    return utility && utility->GetPageBoundsInSpread(item, page);
}

// By how much `bounds` pass beyond `page` on each side.
void MeasureOverhang(PMRect* overhang, const PMRect& bounds, const PMRect& page) {
    // Writes a side only when it is passed by more than the tolerance, so the caller must hand in
    // a zeroed rectangle. The amounts are positive on every side: with a page from 0 to 100, an
    // item from -5 to 112 gives Left 5 and Right 12.
    if (bounds.Top() < page.Top() - kGeometryTolerance) overhang->Top(page.Top() - bounds.Top());
    if (bounds.Left() < page.Left() - kGeometryTolerance) overhang->Left(page.Left() - bounds.Left());
    if (bounds.Right() > page.Right() + kGeometryTolerance) overhang->Right(bounds.Right() - page.Right());
    if (bounds.Bottom() > page.Bottom() + kGeometryTolerance) overhang->Bottom(bounds.Bottom() - page.Bottom());
}

// The item's spread bounds and its page's bounds, when it has geometry, hierarchy and a page.
bool GetBoundsAndPage(const UIDRef& item, PMRect& bounds, PMRect& page) {
    InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
    // Geometry is tested here because GetItemBoundsInSpread returns no status: its zero rectangle
    // would otherwise be measured as if it were a real item at the origin.
    if (!hierarchy || !HasGeometry(item)) return false;
    GetItemBoundsInSpread(&bounds, item);
    return GetOwnerPageBounds(item, page);
}

// What HaveSameContentPlacement compares of a frame's placed content.
struct ContentPlacement {
    // Stays false when the frame has no child or the child has no transform; the other members
    // then hold nothing to compare.
    bool found = false;
    ClassID cls;
    PMPoint offset;  // the child's top-left relative to the frame's top-left, spread coordinates
    PMReal transform[kTransformValueCount] = {};
};

// Gathers everything before any comparison, so that HaveSameContentPlacement can treat both frames
// alike. `found` is set only once the child's transform interface is in hand.
ContentPlacement ReadContentPlacement(const UIDRef& frame) {
    ContentPlacement placement;
    const UID child = FirstChild(frame);
    if (!child.IsValid()) return placement;
    const UIDRef childRef(frame.GetDataBase(), child);
    InterfacePtr<IItemTransform> transform(childRef, UseDefaultIID());
    if (!transform) return placement;
    PMRect frameBounds;
    PMRect childBounds;
    // Both rectangles are taken in the same space, so their difference does not depend on where
    // the frame lies in the spread: a frame at left 100 with content at left 90 gives -10, as does
    // the same pair moved to 300 and 290.
    GetItemBoundsInSpread(&frameBounds, frame);
    GetItemBoundsInSpread(&childBounds, childRef);
    placement.found = true;
    placement.cls = frame.GetDataBase()->GetClass(child);
    placement.offset = PMPoint(childBounds.Left() - frameBounds.Left(), childBounds.Top() - frameBounds.Top());
    transform->GetTransformValues(placement.transform);
    return placement;
}

// An absolute distance, not a relative one; exact equality would let rounding in the matrix
// arithmetic make equal placements look different.
bool Near(PMReal a, PMReal b) { return std::fabs(a - b) < kGeometryTolerance; }

// The attributes sit on the child, not on the frame. A missing child and a child without the
// interface both come back as an empty pointer, which is the one thing callers have to test.
InterfacePtr<IPlacedContentAttributes> QueryPlacedContent(const UIDRef& frame) {
    const UID child = FirstChild(frame);
    if (!child.IsValid()) return InterfacePtr<IPlacedContentAttributes>();
    return InterfacePtr<IPlacedContentAttributes>(frame.GetDataBase(), child, UseDefaultIID());
}

}  // namespace

void GetItemBoundsInSpread(PMRect* bounds, const UIDRef& item) {
    *bounds = PMRect();
    InterfacePtr<IGeometry> geometry(item, UseDefaultIID());
    if (!geometry) return;
    *bounds = LayoutUtils::GetInnerToSpreadMatrix(item).TransformRect(geometry->GetInnerBounds());
}

void GetItemBoundsOnPage(PMRect* bounds, const UIDRef& item) {
    *bounds = PMRect();
    InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
    InterfacePtr<IGeometry> geometry(item, UseDefaultIID());
    if (!hierarchy || !geometry) return;
    const UIDRef page = LayoutUtils::GetOwnerPage(item);
    // The database is tested first because the class is asked through it. The class test then
    // keeps out an owner that is not a page, whose matrix would give coordinates of some other
    // space.
    if (!page.GetDataBase() || page.GetDataBase()->GetClass(page.GetUID()) != kPageBoss) return;
    InterfacePtr<IGeometry> pageGeometry(page, UseDefaultIID());
    if (!pageGeometry) return;
    bool invertible = false;
    // Item and page meet in pasteboard space: the item's matrix leads into it, the inverse of the
    // page's leads out again. In the product below the item's matrix stands on the left because it
    // applies first.
    const PMMatrix pageFromPasteboard = LayoutUtils::GetInnerToPasteboardMatrix(page).Inverse(&invertible);
    // The zero rectangle set at the start is then the answer, as for the other early returns.
    if (!invertible) return;
    *bounds = (LayoutUtils::GetInnerToPasteboardMatrix(item) * pageFromPasteboard).TransformRect(geometry->GetInnerBounds());
}

void MeasureItemOverhangBeyondMargins(PMRect* overhang, const UIDRef& item) {
    *overhang = PMRect();
    PMRect bounds;
    PMRect page;
    if (!GetBoundsAndPage(item, bounds, page)) return;
    // Both horizontal offsets go to the right edge. With a page from 0 to 600 and offsets 10 and
    // 20, the edge moves to 630, so an item ending at 640 measures 10, while one starting at -5
    // still measures 5 on the left.
    page.Right(page.Right() + Fixed(kOverhangLeft) + Fixed(kOverhangRight));
    page.Bottom(page.Bottom() + Fixed(kOverhangTop) + Fixed(kOverhangBottom));
    MeasureOverhang(overhang, bounds, page);
}

void MeasureItemOverhangBeyondCenteredBox(PMRect* overhang, const UIDRef& item) {
    *overhang = PMRect();
    PMRect bounds;
    PMRect page;
    if (!GetBoundsAndPage(item, bounds, page)) return;
    // Half of the width left over goes to each side: a 500 wide box on a page from 0 to 600 has
    // inset 50 and runs from 50 to 550. A box wider than the page gets a negative inset and
    // reaches past it: 700 runs from -50 to 650.
    const PMReal insetX = (page.Width() - Fixed(kOverhangBoxWidth)) / 2;
    const PMReal insetY = (page.Height() - Fixed(kOverhangBoxHeight)) / 2;
    const PMRect box(page.Left() + insetX, page.Top() + insetY, page.Right() - insetX, page.Bottom() - insetY);
    MeasureOverhang(overhang, bounds, box);
}

bool HaveSameContentPlacement(const UIDRef& frameA, const UIDRef& frameB) {
    const ContentPlacement a = ReadContentPlacement(frameA);
    const ContentPlacement b = ReadContentPlacement(frameB);
    if (!a.found && !b.found) return true;
    // From here on at least one frame has content; content in only one of them is a difference.
    // The values below are compared only when both sides were really read.
    if (!a.found || !b.found || a.cls != b.cls) return false;
    for (int32 i = 0; i < kTransformValueCount; ++i)
        if (!Near(a.transform[i], b.transform[i])) return false;
    return Near(a.offset.X(), b.offset.X()) && Near(a.offset.Y(), b.offset.Y());
}

int32 GetPlacedContentInfo(const UIDRef& frame, uint8* flag) {
    InterfacePtr<IPlacedContentAttributes> placed = QueryPlacedContent(frame);
    // The 0 returned here cannot be told from a first value that is itself 0, and `flag` is left
    // unwritten, so a caller that reads the flag must set it beforehand.
    if (!placed) return 0;
    const PlacedContentAttributes attributes = placed->GetAttributes();
    if (flag) *flag = attributes.flags[0];
    return attributes.firstValue;
}

int32 GetPlacedContentAttributes(const UIDRef& frame, PlacedContentAttributes* attributes) {
    InterfacePtr<IPlacedContentAttributes> placed = QueryPlacedContent(frame);
    if (!placed) return 0;
    // A copy is taken once, so the returned value and the attributes handed out come from the same
    // reading.
    const PlacedContentAttributes held = placed->GetAttributes();
    if (attributes) *attributes = held;
    return held.firstValue;
}

ErrorCode SetPlacedContentAttributes(const UIDRef& frame, const PlacedContentValues& values) {
    // May be empty while the frame does have a child. The command is then still sent, starting
    // from the attributes its own data holds, and its status tells the outcome.
    InterfacePtr<IPlacedContentAttributes> placed = QueryPlacedContent(frame);
    const UID child = FirstChild(frame);
    if (!child.IsValid()) return kSuccess;
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kSetPlacedContentAttrCmdBoss));
    InterfacePtr<ILayoutCmdData> data(cmd, UseDefaultIID());
    if (!cmd || !data) return kFailure;
    // A reference into the command's data: the assignments below fill the command directly, so
    // they must all come before ProcessCommand.
    PlacedContentAttributes& attributes = data->Params().placed;
    // Must come before the single assignments, which it would otherwise overwrite. With kind 3 and
    // int16B 7, shorts[1] becomes 7 and shorts[0] stays; with kind 5, shorts[0] becomes -1 and
    // shorts[1] stays.
    if (placed) attributes = placed->GetAttributes();  // the int16 the kind does not choose stays
    attributes.firstValue = values.kind;
    // Each value goes where GetPlacedContentAttributes reads it from, so that what is read is
    // written back unchanged (ImportFileIntoFrame carries the attributes over a new picture so).
    if (values.kind == kPlacedKindWithValueB)
        attributes.shorts[kPlacedShortB] = values.int16B;
    else
        attributes.shorts[kPlacedShortA] = values.kind == kPlacedKindWithValueA ? values.int16A : kPlacedKindNoValue;
    attributes.longValue = values.value8;
    attributes.pointerValue = values.pointerValue;
    // The length is that of the destination, so both flag arrays must keep the same element count.
    std::memcpy(attributes.flags, values.flags, sizeof attributes.flags);
    // The command works on the placed child; naming the frame here would address the wrong item.
    cmd->SetItemList(UIDList(UIDRef(frame.GetDataBase(), child)));
    cmd->SetTargetDataBase(frame.GetDataBase());
    return CmdUtils::ProcessCommand(cmd);
}

ErrorCode SetItemBoundsInSpread(const UIDRef& item, const PMRect& boundsInSpread) {
    InterfacePtr<IGeometry> geometry(item, UseDefaultIID());
    PMMatrix innerToSpread;
    // Checked before the inversion, since a failed lookup leaves no matrix worth inverting.
    if (!geometry || !LayoutUtils::GetTransform(item, CoordinateSpace::kInner, CoordinateSpace::kSpread, innerToSpread))
        return kFailure;
    bool invertible = false;
    // The rectangle goes from spread to inner space by this inverse and then from inner to parent
    // space, so the item's own transform is taken into account on both steps.
    const PMMatrix spreadToInner = innerToSpread.Inverse(&invertible);
    if (!invertible) return kFailure;
    // The resize command takes the bounds in the parent's space.
    const PMRect inner = spreadToInner.TransformRect(boundsInSpread);
    return LayoutUtils::ResizeItem(item, geometry->GetInnerToParentMatrix().TransformRect(inner));
}

bool GetPlacedPictureIndex(const UIDRef& item, int32* index, int16* flag) {
    // The merge engine writes the mark into the merge-mode tag data whatever mode runs, so it is
    // read there too.
    void* block = nullptr;
    int32 length = 0;
    // A true return hands over a block that this function must free, so there is no early return
    // between here and the release.
    if (!GetItemDataBlock(item, kItemDataPageItem, kPlacedPictureTagKey, &block, &length, kProductModeMerge))
        return false;
    // The size is settled before any byte is read; a block of another length counts as no mark,
    // and the outputs keep their values.
    const bool isMark = block && length == kPlacedPictureMarkSize;
    if (isMark) {
        const auto* bytes = static_cast<const unsigned char*>(block);
        int32 storedIndex = 0;
        int16 storedFlag = 0;
        // Copied bytewise because the fields lie at byte offsets in a raw block, where a cast
        // pointer could be misaligned.
        std::memcpy(&storedIndex, bytes + kPlacedPictureMarkIndex, sizeof storedIndex);
        std::memcpy(&storedFlag, bytes + kPlacedPictureMarkFlag, sizeof storedFlag);
        if (index) *index = storedIndex;
        if (flag) *flag = storedFlag;
    }
    // Reached with and without a valid mark, so that a block of the wrong size is released too.
    FreeMemoryBlock(block);
    return isMark;
}

int16 CheckFrameFieldKind(const UIDRef& frame, const ExtractionRecord* record, int16 barcode) {
    // Comes first, so neither the barcode setting nor the link's type can make such a frame take
    // text.
    if (IsNonTextGraphicFrame(frame)) return 0;
    // Of the frames with content, the graphic ones were answered above: what is left is text.
    InterfacePtr<IGraphicFrameData> frameData(frame, UseDefaultIID());
    if (frameData && frameData->HasTextContent()) {
        // Asked before the link's type: a 2D-barcode frame answers 1 even for a picture link,
        // because the link's value is what the code encodes.
        if (barcode && Is2DBarcodeFrame(frame, barcode, nullptr)) return 1;
        // A text frame without a record counts as taking text; only the two picture types turn it
        // down.
        if (!record || (record->type != kExtractionTypePicture && record->type != kExtractionTypeGroupPicture))
            return 1;
        return 0;
    }
    // Here a missing record gives 0, the opposite of the text frame above: without a text link
    // nothing says that this item will hold text.
    return record && record->type == kExtractionTypeText ? 1 : 0;
}

bool FindMasterSpreadByName(IDocument* document, const char* name, int32* index) {
    // Set before every early return, so a caller that looks only at the index still sees that
    // nothing was found.
    if (index) *index = -1;
    IDataBase* db = document ? document->GetDocDataBase() : nullptr;
    if (!db || !name) return false;
    // The list of masters hangs on the database's root item, not on the document interface that
    // was passed in.
    InterfacePtr<IMasterSpreadList> masters(db, db->GetRootUID(), UseDefaultIID());
    if (!masters) return false;
    const PMString wanted(name);
    for (int32 i = 0; i < masters->GetMasterSpreadCount(); ++i) {
        InterfacePtr<IMasterSpread> master(db, masters->GetNthMasterSpreadUID(i), UseDefaultIID());
        // A master whose interface cannot be had is passed over but keeps its position, so the
        // index stays valid for GetNthMasterSpreadUID.
        if (master && master->GetName() == wanted) {
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

ErrorCode RunDocumentCommand(const UIDRef& document) {
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kDocumentCmdBoss));
    InterfacePtr<IDocumentCmdData> data(cmd, UseDefaultIID());
    if (!cmd || !data) return kFailure;
    // The document travels in the command's data, not in an item list, so this must precede
    // ProcessCommand.
    data->Set(document, 0, 1);
    return CmdUtils::ProcessCommand(cmd);
}
