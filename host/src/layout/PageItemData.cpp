// Data of page items (frame content, graphic attributes, lock, placed graphics and the attributes
// of placed content, adornments, the item transform), the layout commands' data interfaces, and
// the lock and page-bounds utilities.
#include "LayoutInternal.h"

#include "../place/MemoryTIFF.h"

#include "IAdornmentList.h"
#include "IGeometry.h"
#include "IItemListUtils.h"
#include "IItemTransform.h"
#include "IPMStream.h"
#include "IPageItemData.h"
#include "IPDFPlacePrefs.h"
#include "IPlacedContentAttributes.h"
#include "ISession.h"
#include "LayoutCmds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace hostimpl {
namespace layout {

namespace {

// The stored content type and the child that holds the content are kept apart: the type is a
// field, while the UIDs are looked up among the frame's children at each call. Setting the type
// therefore moves or removes no child.
class GraphicFrameData : public CPMUnknown<IGraphicFrameData> {
public:
    explicit GraphicFrameData(BossObject* boss) : CPMUnknown<IGraphicFrameData>(boss) {}
    FrameContent GetContentType() const override { return fContent; }
    void SetContentType(FrameContent content) override {
        // An equal value returns before PreDirty, so setting what is already there does not count
        // as a change. The other persistent setters here follow the same order: compare, PreDirty,
        // then assign.
        if (content == fContent) return;
        PreDirty();
        fContent = content;
    }
    // Walks the children in order and answers the first that is text, image or PDF, or kInvalidUID
    // when none is. Children of other classes are passed over.
    UID GetContentUID() const override {
        IDataBase* db = fBoss->GetDataBase();
        for (UID child : ChildrenOf(db, fBoss->GetUID())) {
            if (IsA(db, child, kMultiColumnItemBoss) || IsA(db, child, kImageItemBoss) ||
                IsA(db, child, kPDFItemBoss)) {
                return child;
            }
        }
        return kInvalidUID;
    }
    // As GetContentUID, but an image or PDF child does not count, so a graphic frame answers
    // kInvalidUID here.
    UID GetTextContentUID() const override {
        IDataBase* db = fBoss->GetDataBase();
        for (UID child : ChildrenOf(db, fBoss->GetUID())) {
            if (IsA(db, child, kMultiColumnItemBoss)) return child;
        }
        return kInvalidUID;
    }
    // One body serves both directions: the Xfer calls take a reference, writing from it or reading
    // into it. The enum goes through an int32 so that a number outside its range can be caught
    // before it is cast back.
    void ReadWrite(IPMStream* s, ImplementationID) override {
        int32 content = static_cast<int32>(fContent);
        s->XferInt32(content);
        // A stored 3 or -1 is reported as damage when reading and replaced by 0, so fContent does
        // not end up holding a value that is no enumerator.
        if (content < 0 || content > static_cast<int32>(FrameContent::kText)) {
            if (s->IsReading()) s->MarkDamaged("the frame's content type " + std::to_string(content) + " is none of 0..2");
            content = 0;
        }
        fContent = static_cast<FrameContent>(content);
    }

private:
    FrameContent fContent = FrameContent::kUnassigned;
};

class GraphicStyle : public CPMUnknown<IGraphicStyle> {
public:
    explicit GraphicStyle(BossObject* boss) : CPMUnknown<IGraphicStyle>(boss) {}
    GraphicAttributes GetAttributes() const override { return fAttr; }
    // Merges instead of replacing: only the fields whose bit is in the mask are taken from `a`.
    // With kFillTint | kStrokeWeight the two colours, the stroke tint, the stroke type and the
    // printing flag stay as they were.
    void SetAttributes(const GraphicAttributes& a, uint32 mask) override {
        GraphicAttributes next = fAttr;
        if (mask & GraphicAttributes::kFillColor) next.fillSwatch = a.fillSwatch;
        if (mask & GraphicAttributes::kFillTint) next.fillTint = a.fillTint;
        if (mask & GraphicAttributes::kStrokeColor) next.strokeSwatch = a.strokeSwatch;
        if (mask & GraphicAttributes::kStrokeTint) next.strokeTint = a.strokeTint;
        if (mask & GraphicAttributes::kStrokeWeight) next.strokeWeight = a.strokeWeight;
        if (mask & GraphicAttributes::kNonPrinting) next.nonPrinting = a.nonPrinting;
        if (mask & GraphicAttributes::kStrokeType) next.strokeType = a.strokeType;
        // Compared after the merge, so a mask of 0, or masked fields that equal the present ones,
        // leave without PreDirty.
        if (next == fAttr) return;
        PreDirty();
        fAttr = next;
    }
    // The order of the calls is the stored form, so a field moved or inserted here changes how
    // existing data is read.
    void ReadWrite(IPMStream* s, ImplementationID) override {
        fAttr.fillSwatch.ReadWrite(s);
        s->XferReal(fAttr.fillTint);
        fAttr.strokeSwatch.ReadWrite(s);
        s->XferReal(fAttr.strokeTint);
        s->XferReal(fAttr.strokeWeight);
        s->XferBool(fAttr.nonPrinting);
        // The class ID travels as a plain uint32 through a local; when writing, the assignment
        // after it puts the same value back.
        uint32 strokeType = fAttr.strokeType.Get();
        s->XferUInt32(strokeType);
        fAttr.strokeType = ClassID(strokeType);
        // Checked only while the stream has no error yet, so a read that already failed keeps its
        // first cause. NaN and infinity are refused here, before they can reach a drawing or size
        // calculation.
        if (s->IsReading() && s->GetError() == kSuccess &&
            !(std::isfinite(fAttr.fillTint) && std::isfinite(fAttr.strokeTint) && std::isfinite(fAttr.strokeWeight))) {
            s->MarkDamaged("the item's tints or stroke weight are not finite numbers");
        }
        // Runs after the whole record is transferred and again asks GetError, so a record with a
        // bad tint is not reported a second time for its stroke type.
        if (s->IsReading() && s->GetError() == kSuccess && !IsStrokeType(fAttr.strokeType))
            s->MarkDamaged("the item's stroke type is no stroke type");
    }

private:
    GraphicAttributes fAttr;
};

// Keeps one string per item; ReadWrite fills the field directly, without the comparison and
// PreDirty that SetLabel makes.
class ItemLabel : public CPMUnknown<IItemLabelData> {
public:
    explicit ItemLabel(BossObject* boss) : CPMUnknown<IItemLabelData>(boss) {}
    PMString GetLabel() const override { return fLabel; }
    void SetLabel(const PMString& label) override {
        if (label == fLabel) return;
        PreDirty();
        fLabel = label;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { s->XferString(fLabel); }

private:
    PMString fLabel;
};

// A single stored flag, false until it is set or read.
class MasterItemFlag : public CPMUnknown<IMasterItemData> {
public:
    explicit MasterItemFlag(BossObject* boss) : CPMUnknown<IMasterItemData>(boss) {}
    bool IsFlagSet() const override { return fSet; }
    void SetFlag(bool set) override {
        if (set == fSet) return;
        PreDirty();
        fSet = set;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { s->XferBool(fSet); }

private:
    bool fSet = false;
};

// Holds the item's own lock flag and nothing else. Whether a layer is locked is asked through
// LockUtils.
class ItemLock : public CPMUnknown<IItemLockData> {
public:
    explicit ItemLock(BossObject* boss) : CPMUnknown<IItemLockData>(boss) {}
    bool GetLocked() const override { return fLocked; }
    void SetLocked(bool locked) override {
        if (locked == fLocked) return;
        PreDirty();
        fLocked = locked;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { s->XferBool(fLocked); }

private:
    bool fLocked = false;
};

class PlacedGraphic : public CPMUnknown<IPlacedGraphicData> {
public:
    explicit PlacedGraphic(BossObject* boss) : CPMUnknown<IPlacedGraphicData>(boss) {}
    PlacedLink GetLink() const override { return fLink; }
    // The comparison uses the link as the caller passed it; the strings are marked untranslatable
    // only on the stored copy.
    void SetLink(const PlacedLink& link) override {
        if (link == fLink) return;
        PreDirty();
        fLink = link;
        // A path and an asset name are literal text. Marked this way they are not taken for string
        // keys and replaced by a translation.
        fLink.path.SetTranslatable(false);
        fLink.assetName.SetTranslatable(false);
    }
    // Path, page, modification time, size, asset name, crop, transparent background.
    void ReadWrite(IPMStream* s, ImplementationID) override {
        fLink.path.ReadWrite(s);
        // The mark is set again after the transfer, so a link that was read behaves like one that
        // came through SetLink.
        fLink.path.SetTranslatable(false);
        s->XferInt32(fLink.page);
        s->XferInt64(fLink.modTime);
        s->XferInt64(fLink.size);
        fLink.assetName.ReadWrite(s);
        fLink.assetName.SetTranslatable(false);
        s->XferInt32(fLink.crop);
        s->XferBool(fLink.transparent);
        // Comes last in the stored form and after the path, because XferEmbedded looks at
        // fLink.path to refuse a picture that also names a file.
        XferEmbedded(s);
        // The range checks below are for data coming in; writing, or a read that already failed,
        // ends here.
        if (s->IsWriting() || s->GetError() != kSuccess) return;
        // The place command takes page 1 for images and a page from 1 on for PDF files, and keeps
        // what it read of a real file.
        if (fLink.page < 1) {
            // The checks are chained, so a record with several bad values is reported for the
            // first one only.
            s->MarkDamaged("the placed graphic's page number " + std::to_string(fLink.page) + " is below 1");
        } else if (fLink.size < 0) {
            s->MarkDamaged("the placed graphic's file size " + std::to_string(fLink.size) + " is below 0");
        } else if (fLink.crop < 0 || fLink.crop >= kPDFCropCount) {
            s->MarkDamaged("the placed graphic's PDF box " + std::to_string(fLink.crop) + " is none of 0..7");
        }
    }

    // Hands out shared ownership of constant bytes: a caller's pointer stays good after the item
    // gets another picture, and nobody can alter the bytes through it. Null means no embedded
    // picture.
    std::shared_ptr<const std::vector<uint8>> GetEmbeddedPicture() const override { return fEmbedded; }
    // Compares pointers, not bytes, so an equal picture in a new buffer counts as a change. The
    // link's path has to be empty while a picture is set, as reading the item back refuses the two
    // together.
    void SetEmbeddedPicture(std::shared_ptr<const std::vector<uint8>> tiff) override {
        if (tiff == fEmbedded) return;
        PreDirty();
        fEmbedded = std::move(tiff);
    }

private:
    // The embedded picture: a uint32 byte count (0: none, the link names the file), then the
    // bytes, a TIFF image that reads as a picture and whose link names no file.
    void XferEmbedded(IPMStream* s) {
        // A null pointer and an empty vector both write a count of 0, and both come back as null.
        uint32 count = fEmbedded ? static_cast<uint32>(fEmbedded->size()) : 0;
        s->XferUInt32(count);
        if (s->IsWriting()) {
            // XferBytes takes a mutable pointer because it serves both directions; in this branch
            // the stream is writing, so the constant bytes are only read.
            if (count) s->XferBytes(const_cast<uint8*>(fEmbedded->data()), count);
            return;
        }
        // The old picture goes first, so each early return below, whether for a count of 0 or for
        // damage, leaves the item without one.
        fEmbedded.reset();
        if (count == 0 || s->GetError() != kSuccess) return;
        // The limit and the stream's own ReadableCount are both asked before the vector is
        // allocated, so a damaged count does not lead to a huge allocation.
        if (count > kMaxEmbeddedPictureBytes) {
            return s->MarkDamaged("the embedded picture's " + std::to_string(count) + " bytes are more than " +
                                  std::to_string(kMaxEmbeddedPictureBytes));
        }
        if (!s->ReadableCount(count, 1, "the embedded picture")) return;
        auto bytes = std::make_shared<std::vector<uint8>>(count);
        s->XferBytes(bytes->data(), count);
        if (s->GetError() != kSuccess) return;
        PlaceableFile read;
        std::string problem;
        if (!fLink.path.IsEmpty()) return s->MarkDamaged("the placed graphic has an embedded picture and a file");
        // The bytes go through the same header reading and size check as a picture being placed.
        // What it reads is dropped; only the verdict matters here.
        if (ReadTIFFBytes(*bytes, read, problem) != kSuccess) {
            return s->MarkDamaged("the embedded picture is damaged: " + problem);
        }
        // Assigned last, so fEmbedded holds bytes only after they passed every check above.
        fEmbedded = std::move(bytes);
    }

    PlacedLink fLink;
    std::shared_ptr<const std::vector<uint8>> fEmbedded;
};

class PlacedContentAttrs : public CPMUnknown<IPlacedContentAttributes> {
public:
    explicit PlacedContentAttrs(BossObject* boss) : CPMUnknown<IPlacedContentAttributes>(boss) {}
    PlacedContentAttributes GetAttributes() const override { return fAttr; }
    void SetAttributes(const PlacedContentAttributes& attributes) override {
        if (attributes == fAttr) return;
        PreDirty();
        fAttr = attributes;
    }
    // Every value is as good as any other: the host keeps them for whoever placed the content.
    void ReadWrite(IPMStream* s, ImplementationID) override {
        // The order and widths are the stored form. The flags go as raw bytes, so the length of
        // that array, like the number of shorts, is part of it.
        s->XferInt32(fAttr.firstValue);
        s->XferInt64(fAttr.longValue);
        s->XferUInt64(fAttr.pointerValue);
        s->XferBytes(fAttr.flags, sizeof fAttr.flags);
        for (int16& value : fAttr.shorts) s->XferInt16(value);
    }

private:
    PlacedContentAttributes fAttr;
};

// Told from the geometry's inner-to-parent matrix, so it needs no data of its own.
class ItemTransform : public CPMUnknown<IItemTransform> {
public:
    explicit ItemTransform(BossObject* boss) : CPMUnknown<IItemTransform>(boss) {}
    // Splits the matrix anew at each call, so the answer follows the geometry without any notice
    // of change. Angles are in degrees.
    PMReal GetTransformValue(TransformValue which) const override {
        const PMMatrix m = InnerToParent(fBoss->GetDataBase(), fBoss->GetUID());
        constexpr PMReal kDegrees = 180.0 / 3.14159265358979323846;
        // The length of the inner x axis after the transform. For A = 0 and B = 2 it is 2, while A
        // alone would say 0 for this quarter turn.
        const PMReal xScale = std::hypot(m.A(), m.B());
        if (which == TransformValue::kXScale) return xScale;
        // An item squashed to no width has no direction for its x axis, and the y scale would
        // divide by 0; everything but the x scale itself answers 0.
        if (xScale == 0) return 0;
        switch (which) {
            // The direction of the transformed x axis: A = 0 and B = 2 give atan2(2, 0), which is
            // 90 degrees.
            case TransformValue::kRotationAngle: return std::atan2(m.B(), m.A()) * kDegrees;
            // For A = 1, B = 0, C = 1, D = 1 the sum is 1 and the determinant 1, so the skew is
            // atan(1), 45 degrees. A zero determinant answers 0 instead of dividing.
            case TransformValue::kSkewAngle:
                // Along the x axis over across it; a mirrored item leans the same way.
                return m.Determinant() == 0 ? 0 : std::atan((m.A() * m.C() + m.B() * m.D()) / m.Determinant()) * kDegrees;
            // The determinant is the area scale, so dividing by the x scale leaves the y scale
            // across the x axis. A = 2 and D = 3 without skew give 6 / 2 = 3; a mirrored item with
            // D = -3 gives -3, so mirroring shows in the sign here and not in the x scale.
            case TransformValue::kYScale: return m.Determinant() / xScale;
            default: return 0;
        }
    }
};

class PageBoundsUtility : public CPMUnknown<IPageBoundsUtility> {
public:
    explicit PageBoundsUtility(BossObject* boss) : CPMUnknown<IPageBoundsUtility>(boss) {}
    // Takes a page or an item on a page. On false, `bounds` is left untouched, so a caller must
    // look at the result first.
    bool GetPageBoundsInSpread(const UIDRef& item, PMRect& bounds) const override {
        if (!ExistsInDB(item)) return false;
        IDataBase* db = item.GetDataBase();
        // A page stands for itself and a page item for the page that OwnerPage names; an object of
        // another kind gives kInvalidUID and so false.
        const UID page = IsA(db, item.GetUID(), kPageBoss) ? item.GetUID()
                         : IsPageItem(db, item.GetUID()) ? OwnerPage(db, item.GetUID())
                                                          : kInvalidUID;
        if (!page.IsValid()) return false;
        bounds = BoundsInSpread(db, page);
        return true;
    }
};

class AdornmentList : public CPMUnknown<IAdornmentList> {
public:
    explicit AdornmentList(BossObject* boss) : CPMUnknown<IAdornmentList>(boss) {}
    int32 GetCount() const override { return static_cast<int32>(fEntries.size()); }
    // An index below 0 or past the end answers kInvalidClass, so a caller may also loop until it
    // meets that.
    ClassID GetNthClass(int32 index) const override {
        return (index >= 0 && static_cast<size_t>(index) < fEntries.size()) ? fEntries[static_cast<size_t>(index)].cls
                                                                            : kInvalidClass;
    }
    // One shared bit is enough: an adornment kept with draw order bits 1 and 2 matches a mask of
    // 2. A mask of 0 matches nothing.
    bool HasAdornment(ClassID cls, uint32 mask) const override {
        auto it = Find(cls);
        return it != fEntries.end() && (it->drawOrder & mask) != 0;
    }
    // Each class is kept once. Adding a class again is ignored and does not change its draw order;
    // remove it first to do that.
    void AddAdornment(ClassID cls, uint32 drawOrder) override {
        if (!cls.IsValid() || Find(cls) != fEntries.end()) return;
        PreDirty();
        fEntries.push_back({cls, drawOrder});
    }
    void RemoveAdornment(ClassID cls) override {
        auto it = Find(cls);
        if (it == fEntries.end()) return;
        PreDirty();
        fEntries.erase(it);
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        int32 n = static_cast<int32>(fEntries.size());
        s->XferInt32(n);
        if (s->IsReading()) {
            fEntries.clear();
            // Each entry takes 8 stored bytes, four for the class and four for the draw order, and
            // the count is checked against that before the vector is resized. On refusal the list
            // stays empty.
            if (!s->ReadableCount(n, 8, "the adornment list")) return;
            fEntries.resize(static_cast<size_t>(n));
        }
        for (Entry& e : fEntries) {
            s->XferID(e.cls);
            s->XferUInt32(e.drawOrder);
        }
        if (s->IsWriting() || s->GetError() != kSuccess) return;
        // Adding an adornment takes a class and keeps each class once.
        for (size_t i = 0; i < fEntries.size(); ++i) {
            const ClassID cls = fEntries[i].cls;
            // Find answers the first entry of a class, so an entry whose own position differs
            // repeats an earlier one. For classes A, B, A the third entry finds position 0 instead
            // of 2 and the list is damaged.
            if (!cls.IsValid() || Find(cls) != fEntries.begin() + static_cast<std::ptrdiff_t>(i)) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "the adornment list holds class 0x%X %s", cls.Get(),
                              cls.IsValid() ? "twice" : "(no class)");
                return s->MarkDamaged(buf);
            }
        }
    }

private:
    struct Entry {
        ClassID cls;
        uint32 drawOrder = kAdornmentAfterContent;
    };
    // Linear search in insertion order; end() means the class is not in the list.
    std::vector<Entry>::const_iterator Find(ClassID cls) const {
        return std::find_if(fEntries.begin(), fEntries.end(), [cls](const Entry& e) { return e.cls == cls; });
    }

    std::vector<Entry> fEntries;
};

// Command data that lives with its boss object: it has no ReadWrite and is registered as a plain
// Impl, so Set needs no PreDirty.
class ClassIDData : public CPMUnknown<IClassIDData> {
public:
    explicit ClassIDData(BossObject* boss) : CPMUnknown<IClassIDData>(boss) {}
    ClassID GetClassID() const override { return fClass; }
    void Set(ClassID cls) override { fClass = cls; }

private:
    ClassID fClass;
};

// Callers fill the parameters in place through the mutable reference; there is no setter, and so
// no notice of a change.
class LayoutCmdData : public CPMUnknown<ILayoutCmdData> {
public:
    explicit LayoutCmdData(BossObject* boss) : CPMUnknown<ILayoutCmdData>(boss) {}
    LayoutCmdParams& Params() override { return fParams; }
    const LayoutCmdParams& Params() const override { return fParams; }

private:
    LayoutCmdParams fParams;
};

class LockUtils : public CPMUnknown<ILockUtils> {
public:
    explicit LockUtils(BossObject* boss) : CPMUnknown<ILockUtils>(boss) {}
    bool IsItemLocked(const UIDRef& item) const override {
        // The namespace qualifier is needed: without it the name would find this member instead of
        // the free function. An item that is not in its database answers false, that is, not
        // locked.
        return ExistsInDB(item) && layout::IsItemLocked(item.GetDataBase(), item.GetUID());
    }
    bool IsLayerLocked(const UIDRef& item) const override {
        return ExistsInDB(item) && layout::IsLayerLocked(item.GetDataBase(), item.GetUID());
    }
};

// The published lists, by database; a closing document's goes with it.
std::map<IDataBase*, UIDList>& PublishedItemLists() {
    // Made at the first call and shared by the utility and the close hook, so both work on the
    // same lists.
    static std::map<IDataBase*, UIDList> lists;
    return lists;
}

// The key is a bare pointer. Were the entry to stay, a later document given the same address would
// inherit the closed one's list.
void ForgetItemListOfClosingDocument(IDataBase* db) { PublishedItemLists().erase(db); }

class ItemListUtils : public CPMUnknown<IItemListUtils> {
public:
    explicit ItemListUtils(BossObject* boss) : CPMUnknown<IItemListUtils>(boss) {}
    // Answers a copy, so the caller's list does not follow later changes. A database without an
    // entry gives an empty list that still names the database, and the lookup adds no entry.
    UIDList GetItemList(IDataBase* db) const override {
        const auto it = PublishedItemLists().find(db);
        return it == PublishedItemLists().end() ? UIDList(db) : it->second;
    }
    void SetItemList(const UIDList& items) override {
        if (!items.GetDataBase()) return;
        // An empty list is stored as no entry at all, so the map holds only lists with items in
        // them. A list without a database was already ignored, as it has no key.
        if (items.IsEmpty()) return ClearItemList(items.GetDataBase());
        PublishedItemLists()[items.GetDataBase()] = items;
    }
    void ClearItemList(IDataBase* db) override { PublishedItemLists().erase(db); }
};

}  // namespace

// Classes with a ReadWrite are registered through PersistentImpl, the others through Impl; moving
// one from the first group to the second would take its data out of what is stored. The
// implementations come first, then the boss classes that name them.
void RegisterPageItemData(Registry& reg) {
    const PluginID host{};
    reg.RegisterImplementation(PersistentImpl<GraphicFrameData>(kGraphicFrameDataImpl), host);
    reg.RegisterImplementation(PersistentImpl<GraphicStyle>(kGraphicStyleImpl), host);
    reg.RegisterImplementation(PersistentImpl<ItemLock>(kItemLockImpl), host);
    reg.RegisterImplementation(PersistentImpl<ItemLabel>(kItemLabelImpl), host);
    reg.RegisterImplementation(PersistentImpl<MasterItemFlag>(kMasterItemDataImpl), host);
    reg.RegisterImplementation(PersistentImpl<PlacedGraphic>(kPlacedGraphicImpl), host);
    reg.RegisterImplementation(PersistentImpl<AdornmentList>(kAdornmentListImpl), host);
    reg.RegisterImplementation(Impl<ClassIDData>(kClassIDDataImpl), host);
    reg.RegisterImplementation(Impl<LayoutCmdData>(kLayoutCmdDataImpl), host);
    reg.RegisterImplementation(Impl<LockUtils>(kLockUtilsImpl), host);
    reg.RegisterImplementation(Impl<ItemListUtils>(kItemListUtilsImpl), host);
    reg.RegisterImplementation(PersistentImpl<PlacedContentAttrs>(kPlacedContentAttributesImpl), host);
    reg.RegisterImplementation(Impl<ItemTransform>(kItemTransformImpl), host);
    reg.RegisterImplementation(Impl<PageBoundsUtility>(kPageBoundsUtilityImpl), host);

    reg.RegisterClass({kPageItemBoss,
                       kInvalidClass,
                       {{IID_IHIERARCHY, kHierarchyImpl},
                        {IID_IGEOMETRY, kPageItemGeometryImpl},
                        {IID_IGRAPHICSTYLE, kGraphicStyleImpl},
                        {IID_IITEMLOCKDATA, kItemLockImpl},
                        {IID_IITEMLABELDATA, kItemLabelImpl},
                        {IID_IMASTERITEMDATA, kMasterItemDataImpl},
                        {IID_IADORNMENTLIST, kAdornmentListImpl},
                        {IID_IITEMTRANSFORM, kItemTransformImpl},
                        // Observers hear of changes to what plug-ins keep on the item.
                        {IID_ISUBJECT, kSubjectImpl}},
                       {}},
                      host);
    // Inherits the page item's interfaces and adds the content type, so of the classes here only a
    // spline item is a frame.
    reg.RegisterClass({kSplineItemBoss, kPageItemBoss, {{IID_IGRAPHICFRAMEDATA, kGraphicFrameDataImpl}}, {}}, host);
    // Names the geometry interface again to put the group's own implementation in place of the
    // inherited one.
    reg.RegisterClass({kGroupItemBoss, kPageItemBoss, {{IID_IGEOMETRY, kGroupGeometryImpl}}, {}}, host);
    // Image and PDF items carry the same two interfaces. They stay separate classes because code
    // such as GetContentUID tells content by its class.
    reg.RegisterClass({kImageItemBoss,
                       kPageItemBoss,
                       {{IID_IPLACEDGRAPHICDATA, kPlacedGraphicImpl},
                        {IID_IPLACEDCONTENTATTRIBUTES, kPlacedContentAttributesImpl}},
                       {}},
                      host);
    reg.RegisterClass({kPDFItemBoss,
                       kPageItemBoss,
                       {{IID_IPLACEDGRAPHICDATA, kPlacedGraphicImpl},
                        {IID_IPLACEDCONTENTATTRIBUTES, kPlacedContentAttributesImpl}},
                       {}},
                      host);
    // The utilities hold no document of their own, so one set on the session serves every database
    // passed to them.
    reg.RegisterAddIn({kSessionBoss,
                       {{IID_ILOCKUTILS, kLockUtilsImpl},
                        {IID_IPAGEBOUNDSUTILITY, kPageBoundsUtilityImpl},
                        {IID_IITEMLISTUTILS, kItemListUtilsImpl}}});
    // Ties the published lists to the documents' lifetime; ItemListUtils itself does not notice a
    // close.
    AddDocumentCloseHook(&ForgetItemListOfClosingDocument);
}

}  // namespace layout
}  // namespace hostimpl
