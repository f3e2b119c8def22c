// The objects of the layout tree and the document's layout lists: hierarchy, geometry, spreads,
// spread layers, pages, masters, document layers and sections.
#include "LayoutInternal.h"

#include "IDocument.h"
#include "IGeometry.h"
#include "ILayerList.h"
#include "IMasterSpreadList.h"
#include "IPMStream.h"
#include "IPageList.h"
#include "ISectionList.h"
#include "ISpreadList.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>

namespace hostimpl {
namespace layout {

namespace {

// A damaged count must not make a reader allocate: each entry takes at least `entryBytes`.
bool ReadableCount(IPMStream* s, int32 n, uint64 entryBytes) {
    // The sign is tested before the cast, so a negative count cannot turn into a huge unsigned
    // one, and the product is taken in 64 bits. With 4 bytes an entry, a count of 1000 needs 4000
    // bytes left; with 3999 left it is refused. Zero passes even at the end of the stream.
    if (n >= 0 && static_cast<uint64>(n) * entryBytes <= s->Remaining()) return true;
    s->SetError(kDocumentDamagedError);
    return false;
}

}  // namespace

// Does nothing while writing, so a ReadWrite can run one check for both directions. It only sets
// the error: the caller goes on, and must itself stay within bounds with the value it has just
// read.
void MarkDamagedIf(IPMStream* s, bool damaged) {
    if (damaged && s->IsReading()) s->SetError(kDocumentDamagedError);
}

// Needed besides checks on width and height: a NaN compares false with everything, so a test such
// as `Width() < 0` would let it through.
bool IsFinite(const PMRect& r) {
    return std::isfinite(r.Left()) && std::isfinite(r.Top()) && std::isfinite(r.Right()) && std::isfinite(r.Bottom());
}

bool IsFinite(const PMMatrix& m) {
    for (int32 i = 0; i < 6; ++i) {
        if (!std::isfinite(m[i])) return false;
    }
    return true;
}

// `insert` reports false in `second` for a UID already seen, which ends the walk at the first
// repeat. An empty list passes.
bool AllValidAndDistinct(const std::vector<UID>& uids) {
    std::set<UID> seen;
    for (UID uid : uids) {
        if (!uid.IsValid() || !seen.insert(uid).second) return false;
    }
    return true;
}

// XferUIDs with the rule of the layout lists added: no invalid UID and none twice. A refused count
// leaves the list empty, which passes this check, while the error set by the count stands.
void XferUIDList(IPMStream* s, std::vector<UID>& uids) {
    XferUIDs(s, uids);
    // Only what is read can be damaged; the check would cost every undo record of a long list.
    if (s->IsReading()) MarkDamagedIf(s, !AllValidAndDistinct(uids));
}

// Gives empty text for numbers below 1. A style that cannot write the number leaves `out` empty
// and falls through to arabic, so any number from 1 up gets some text.
PMString FormatPageNumber(int32 number, SectionNumbering style) {
    PMString text;
    text.SetTranslatable(false);
    if (number < 1) return text;
    std::string out;
    switch (style) {
        case SectionNumbering::kUpperRoman:
        case SectionNumbering::kLowerRoman: {
            if (number > 3999) break;  // no roman numeral; written in arabic below
            // Values run from large to small with the subtractive pairs among them, so taking the
            // largest that fits gives the usual form: 1994 is M (994 left), CM (94 left), XC (4
            // left), IV, thus MCMXCIV. The order of the rows must be kept.
            static const struct {
                int32 value;
                const char* text;
            } kRoman[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                          {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},   {4, "IV"},  {1, "I"}};
            int32 rest = number;
            for (const auto& r : kRoman) {
                for (; rest >= r.value; rest -= r.value) out += r.text;
            }
            if (style == SectionNumbering::kLowerRoman) {
                // Shifting by the distance from 'A' to 'a' is enough, as `out` holds only capitals
                // from the table.
                for (char& c : out) c = static_cast<char>(c - 'A' + 'a');
            }
            break;
        }
        case SectionNumbering::kUpperLetters:
        case SectionNumbering::kLowerLetters: {
            // 1..26 one letter, 27..52 the letter twice, and so on; the run is kept to a size
            // a page name can show.
            const int32 repeat = (number - 1) / 26 + 1;
            // 2600 still has a run of 100 letters, since 2599 / 26 + 1 is 100; 2601 would need 101
            // and is written in arabic instead.
            if (repeat > 100) break;
            const char first = style == SectionNumbering::kUpperLetters ? 'A' : 'a';
            // Both divisions work on number - 1, so that 26 is still Z. For 28: 27 / 26 + 1 is 2
            // and 27 % 26 is 1, which gives BB.
            out.assign(static_cast<size_t>(repeat), static_cast<char>(first + (number - 1) % 26));
            break;
        }
        case SectionNumbering::kArabic:
            break;
    }
    // Reached with nothing written by the arabic style and by the numbers the other styles gave up
    // on.
    if (out.empty()) out = std::to_string(number);
    text = PMString(out);
    // Set again because the assignment above replaced the string that was prepared at the start.
    text.SetTranslatable(false);
    return text;
}

// Stores a count followed by the UIDs. One routine serves both directions: when reading, the
// vector is first brought to the stored size so that the array transfer has room to fill.
void XferUIDs(IPMStream* s, std::vector<UID>& uids) {
    int32 n = static_cast<int32>(uids.size());
    s->XferInt32(n);
    if (s->IsReading()) {
        // Cleared before the count is judged, so a refused count leaves an empty list and not the
        // one from before the read.
        uids.clear();
        if (!ReadableCount(s, n, 4)) return;
        uids.resize(static_cast<size_t>(n));
    }
    // One transfer for the whole list: a call for each UID was most of what recording a command
    // cost in a long document.
    s->XferUIDArray(uids.data(), uids.size());
}

namespace {

// The flag is set after the transfer in both directions: such text is the user's own and must be
// shown as typed, not looked up as a key for translation.
void XferText(IPMStream* s, PMString& text) {
    text.ReadWrite(s);
    text.SetTranslatable(false);
}

// Works on a copy, as the caller's string is const and its flag must stay as it is. The setters
// below store names, prefixes and markers through this.
PMString UserText(const PMString& text) {
    PMString copy(text);
    copy.SetTranslatable(false);
    return copy;
}

int32 IndexIn(const std::vector<UID>& uids, UID uid) {
    auto it = std::find(uids.begin(), uids.end(), uid);
    // An invalid UID is answered with -1 even if the list should hold one, so callers need not
    // test for it first. The search is linear.
    return (it == uids.end() || !uid.IsValid()) ? -1 : static_cast<int32>(it - uids.begin());
}

UID At(const std::vector<UID>& uids, int32 index) {
    // Any index may be asked for: one outside the list gives kInvalidUID, which is what the GetNth
    // methods below hand on to their callers.
    return (index >= 0 && static_cast<size_t>(index) < uids.size()) ? uids[static_cast<size_t>(index)] : kInvalidUID;
}

void InsertAt(std::vector<UID>& uids, UID uid, int32 index) {
    // A negative index or one past the end means append: with three entries, -1 and 7 both become
    // 3. Repeats are not looked for here, though a list with a repeat is refused when it is read
    // back.
    if (index < 0 || static_cast<size_t>(index) > uids.size()) index = static_cast<int32>(uids.size());
    uids.insert(uids.begin() + index, uid);
}

// The union of rectangles, counting lines and points (a plain PMRect union passes them over).
class BoundsAccumulator {
public:
    void Add(const PMRect& r) {
        // The first rectangle is taken as it is, so the starting value of fBounds does not join
        // the union. Spans of 10 to 20 and 30 to 40 give 10 to 40; without fAny the origin could
        // be drawn in.
        fBounds = fAny ? PMRect(std::min(fBounds.Left(), r.Left()), std::min(fBounds.Top(), r.Top()),
                                std::max(fBounds.Right(), r.Right()), std::max(fBounds.Bottom(), r.Bottom()))
                       : r;
        fAny = true;
    }
    // With nothing added this is a default PMRect, which is what a spread without pages or a group
    // without children reports.
    PMRect Get() const { return fBounds; }

private:
    PMRect fBounds;
    bool fAny = false;
};

PMRect PagesUnion(IDataBase* db, UID spread) {
    BoundsAccumulator acc;
    // Each page's bounds are taken through its own matrix into the space of its parent. The spread
    // layer between page and spread is registered without a geometry, so that space is the
    // spread's.
    for (UID page : PagesOf(db, spread)) acc.Add(InnerToParent(db, page).TransformRect(InnerBounds(db, page)));
    return acc.Get();
}

// --- Hierarchy ----------------------------------------------------------------------------------

constexpr int32 kMaxDepth = 256;  // guards walks against a cycle in a damaged document

// One node of the layout tree. The link is kept on both sides, as a child list in the parent and a
// parent UID in the child. AddChild and RemoveChild update both sides; SetParentUID changes only
// the child's side. Links are UIDs looked up in the database, so holding one does not keep an
// object alive.
class Hierarchy : public CPMUnknown<IHierarchy> {
public:
    explicit Hierarchy(BossObject* boss) : CPMUnknown<IHierarchy>(boss) {}

    UID GetParentUID() const override { return fParent; }
    int32 GetChildCount() const override { return static_cast<int32>(fChildren.size()); }
    UID GetChildUID(int32 index) const override { return At(fChildren, index); }
    int32 GetChildIndex(UID child) const override { return IndexIn(fChildren, child); }

    // The walk starts at the object itself, so a spread answers with its own UID. It ends with
    // kInvalidUID when the parents run out or the depth limit is reached, as for an item not yet
    // placed in a spread.
    UID GetSpreadUID() const override {
        IDataBase* db = fBoss->GetDataBase();
        UID uid = fBoss->GetUID();
        for (int32 depth = 0; db && uid.IsValid() && depth < kMaxDepth; ++depth) {
            if (IsSpread(db, uid)) return uid;
            uid = ParentOf(db, uid);
        }
        return kInvalidUID;
    }
    // Climbs like GetSpreadUID but stops at a spread layer. Asked of a spread it finds none, as
    // its layers lie below it.
    UID GetLayerUID() const override {
        IDataBase* db = fBoss->GetDataBase();
        UID uid = fBoss->GetUID();
        for (int32 depth = 0; db && uid.IsValid() && depth < kMaxDepth; ++depth) {
            if (IsA(db, uid, kSpreadLayerBoss)) return uid;
            uid = ParentOf(db, uid);
        }
        return kInvalidUID;
    }
    // Climbs while the parent is valid and still exists in the database, so an object without a
    // parent is its own root. Unlike the two walks above it has no failure value: it answers with
    // the last object reached.
    UID GetRootUID() const override {
        IDataBase* db = fBoss->GetDataBase();
        UID uid = fBoss->GetUID();
        for (int32 depth = 0; db && depth < kMaxDepth; ++depth) {
            const UID parent = ParentOf(db, uid);
            if (!parent.IsValid() || !db->IsValidUID(parent)) break;
            uid = parent;
        }
        return uid;
    }

    void AddChild(UID child, int32 index) override {
        // The child is not taken out of a former parent's list here. A later RemoveChild on that
        // parent leaves the new link alone, because it clears only a link that still points to
        // itself.
        if (!child.IsValid()) return;
        // PreDirty comes before the change, while the old value still stands. The other setters
        // follow the same order, and return before it when there is nothing to change.
        PreDirty();
        InsertAt(fChildren, child, index);
        // Only a spread or its pages layer affects page numbers, so adding an item to a group or
        // to another layer keeps the numbering built so far.
        if (HoldsPageRow()) SpreadPagesChanged(fBoss->GetDataBase(), RowSpread());
        if (InterfacePtr<IHierarchy> h = Get<IHierarchy>(fBoss->GetDataBase(), child)) h->SetParentUID(fBoss->GetUID());
    }
    void RemoveChild(UID child) override {
        const int32 index = IndexIn(fChildren, child);
        if (index < 0) return;
        PreDirty();
        fChildren.erase(fChildren.begin() + index);
        if (HoldsPageRow()) SpreadPagesChanged(fBoss->GetDataBase(), RowSpread());
        InterfacePtr<IHierarchy> h = Get<IHierarchy>(fBoss->GetDataBase(), child);
        // A child that has meanwhile been given to another parent keeps that parent; only a link
        // still pointing here is cleared.
        if (h && h->GetParentUID() == fBoss->GetUID()) h->SetParentUID(kInvalidUID);
    }
    void SetParentUID(UID parent) override {
        if (parent == fParent) return;
        PreDirty();
        fParent = parent;
    }

    // A damaged tree must not be read: no invalid or repeated child, nor the object as its own
    // child or parent. Whether parents and children agree is checked across objects
    // (CheckLayoutAfterRead).
    void ReadWrite(IPMStream* s, ImplementationID) override {
        // Kept because the read overwrites fParent, and an undo may move a spread layer between
        // spreads: both the old and the new spread need their page numbers redone.
        const UID parentBefore = fParent;
        fParent.ReadWrite(s);
        XferUIDList(s, fChildren);
        const UID self = fBoss->GetUID();
        // Without a valid UID of its own an object cannot be compared: an unset parent would equal
        // an unset self and be taken for damage.
        if (s->IsReading() && self.IsValid() &&
            (fParent == self || std::find(fChildren.begin(), fChildren.end(), self) != fChildren.end())) {
            s->MarkDamaged("the object is its own parent or child");
        }
        // Undo and redo restore children without the calls above. Which spread layer holds the
        // pages may itself be restored later in the same step, so every spread layer counts: of
        // the spread it belonged to and of the one it belongs to now. A copy being read is in no
        // listed spread yet.
        IDataBase* db = fBoss->GetDataBase();
        if (!s->IsReading()) return;
        if (IsSpread(db, self)) {
            SpreadPagesChanged(db, self);
        } else if (IsA(db, self, kSpreadLayerBoss)) {
            // The two are often the same spread. The second call then costs little, as forgetting
            // a numbering that is already gone does nothing, and an invalid parent is ignored.
            SpreadPagesChanged(db, parentBefore);
            SpreadPagesChanged(db, fParent);
        }
    }

private:
    // The spread whose page row this object holds: itself, or the spread of its pages layer.
    UID RowSpread() const { return IsSpread(fBoss->GetDataBase(), fBoss->GetUID()) ? fBoss->GetUID() : fParent; }
    // A spread (its layers decide which one holds its pages) or the pages layer of a spread.
    bool HoldsPageRow() const {
        IDataBase* db = fBoss->GetDataBase();
        const UID self = fBoss->GetUID();
        if (IsSpread(db, self)) return true;
        // Objects without the spread layer interface, such as pages, yield null here and so do not
        // count as holding pages.
        InterfacePtr<ISpreadLayer> layer = Get<ISpreadLayer>(db, self);
        return layer && layer->IsPagesLayer();
    }

    UID fParent;
    std::vector<UID> fChildren;
};

// --- Geometry -----------------------------------------------------------------------------------

class PageItemGeometry : public CPMUnknown<IGeometry> {
public:
    explicit PageItemGeometry(BossObject* boss) : CPMUnknown<IGeometry>(boss) {}
    // The bounds are in the item's own space; the matrix next to them takes that space to the
    // parent's. Moving an item therefore changes only the matrix.
    PMRect GetInnerBounds() const override { return fBounds; }
    void SetInnerBounds(const PMRect& bounds) override {
        if (bounds == fBounds) return;
        PreDirty();
        fBounds = bounds;
    }
    PMMatrix GetInnerToParentMatrix() const override { return fMatrix; }
    void SetInnerToParentMatrix(const PMMatrix& matrix) override {
        if (matrix == fMatrix) return;
        PreDirty();
        fMatrix = matrix;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        // Bounds first, then matrix: this order is the stored format. GroupGeometry stores the
        // matrix alone, so the two are not interchangeable for the same data.
        fBounds.ReadWrite(s);
        fMatrix.ReadWrite(s);
        // A width or height of zero passes, as lines and points have it; only negative sizes are
        // refused. The finite checks catch NaN, which the comparisons with zero would not.
        MarkDamagedIf(s, !IsFinite(fBounds) || !IsFinite(fMatrix) || fBounds.Width() < 0 || fBounds.Height() < 0);
    }

protected:
    PMRect fBounds;
    PMMatrix fMatrix;
};

// A group's bounds are those of its children; it keeps only its matrix.
class GroupGeometry : public PageItemGeometry {
public:
    explicit GroupGeometry(BossObject* boss) : PageItemGeometry(boss) {}
    // Worked out at each call and not stored, so it follows any change to a child at once. A group
    // within a group is measured by the same method, one level further down.
    PMRect GetInnerBounds() const override {
        IDataBase* db = fBoss->GetDataBase();
        BoundsAccumulator acc;
        for (UID child : ChildrenOf(db, fBoss->GetUID())) {
            acc.Add(InnerToParent(db, child).TransformRect(InnerBounds(db, child)));
        }
        return acc.Get();
    }
    // Scales and moves the children so that their union becomes `bounds`.
    void SetInnerBounds(const PMRect& bounds) override {
        const PMRect old = GetInnerBounds();
        // A union without width or height gives nothing to divide by, so the children are left as
        // they are. The same happens for bounds that are already met.
        if (old.Width() <= 0 || old.Height() <= 0 || bounds == old) return;
        PMMatrix map;
        // Old corner to the origin, scale, then origin to the new corner. If the left and right
        // edges go from 10 and 30 to 50 and 90, the factor is 2, and x = 20 becomes 10, then 20,
        // then 70: the middle before and after. Scaling before the first move would shift the
        // children as well.
        map.Translate(-old.Left(), -old.Top());
        map.Scale(bounds.Width() / old.Width(), bounds.Height() / old.Height());
        map.Translate(bounds.Left(), bounds.Top());
        IDataBase* db = fBoss->GetDataBase();
        for (UID child : ChildrenOf(db, fBoss->GetUID())) {
            InterfacePtr<IGeometry> geo = Get<IGeometry>(db, child);
            // The child's own matrix acts first and `map` second, because `map` is expressed in
            // the group's space. The child's inner bounds stay untouched; only its placement
            // changes.
            if (geo) geo->SetInnerToParentMatrix(geo->GetInnerToParentMatrix() * map);
        }
    }
    // Replaces the inherited version and must not call it: the inherited fBounds is not used by a
    // group and is not in its stored data.
    void ReadWrite(IPMStream* s, ImplementationID) override {
        fMatrix.ReadWrite(s);
        MarkDamagedIf(s, !IsFinite(fMatrix));
    }
};

// A spread's inner space is spread coordinates; its extent is that of its pages.
class SpreadGeometry : public CPMUnknown<IGeometry> {
public:
    explicit SpreadGeometry(BossObject* boss) : CPMUnknown<IGeometry>(boss) {}
    PMRect GetInnerBounds() const override { return PagesUnion(fBoss->GetDataBase(), fBoss->GetUID()); }
    // Setting is ignored, as the extent follows from the pages: to change it, pages must be moved,
    // resized, added or removed.
    void SetInnerBounds(const PMRect&) override {}
    // The identity, since a spread's inner space is taken as spread coordinates already. With no
    // state of its own, this class needs no ReadWrite.
    PMMatrix GetInnerToParentMatrix() const override { return PMMatrix(); }
    void SetInnerToParentMatrix(const PMMatrix&) override {}
};

// --- Spreads ------------------------------------------------------------------------------------

// The spread list tells the page list of a spread put last (defined with the page list).
void SpreadAppended(IDataBase* db, UID spread);

// The order of the document's spreads. Page numbers follow from this order, so each change here
// tells the page list, either to add the new pages at the end or to start over.
class SpreadList : public CPMUnknown<ISpreadList> {
public:
    explicit SpreadList(BossObject* boss) : CPMUnknown<ISpreadList>(boss) {}
    int32 GetSpreadCount() const override { return static_cast<int32>(fSpreads.size()); }
    UID GetNthSpreadUID(int32 index) const override { return At(fSpreads, index); }
    int32 GetSpreadIndex(UID spread) const override { return IndexIn(fSpreads, spread); }
    void InsertSpread(UID spread, int32 index) override {
        PreDirty();
        // Must be worked out before the insertion, which changes the size. With three spreads, -1
        // and 3 mean last, while 2 puts the new one before the third.
        const bool last = index < 0 || static_cast<size_t>(index) >= fSpreads.size();
        InsertAt(fSpreads, spread, index);
        // A spread put last adds its pages after the others: the numbers before stay as they are.
        if (last) {
            // Counts the pages the spread has at this moment. Pages added to it later arrive
            // through Hierarchy::AddChild, which drops the numbering now that the spread is
            // listed.
            SpreadAppended(fBoss->GetDataBase(), spread);
        } else {
            PageNumberingChanged(fBoss->GetDataBase());
        }
    }
    void RemoveSpread(UID spread) override {
        const int32 index = IndexIn(fSpreads, spread);
        if (index < 0) return;
        PreDirty();
        fSpreads.erase(fSpreads.begin() + index);
        PageNumberingChanged(fBoss->GetDataBase());
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        XferUIDList(s, fSpreads);
        // Undo restores the list through this read and not through InsertSpread or RemoveSpread,
        // so the numbering has to be dropped here too.
        if (s->IsReading()) PageNumberingChanged(fBoss->GetDataBase());
    }

private:
    std::vector<UID> fSpreads;
};

// Answers questions about a spread from the tree and holds nothing itself. The page list is
// collected anew at each call, so a loop over GetNthPageUID walks the layers each time round.
class Spread : public CPMUnknown<ISpread> {
public:
    explicit Spread(BossObject* boss) : CPMUnknown<ISpread>(boss) {}
    int32 GetNumPages() const override { return static_cast<int32>(Pages().size()); }
    UID GetNthPageUID(int32 index) const override { return At(Pages(), index); }
    int32 GetPageIndex(UID page) const override { return IndexIn(Pages(), page); }
    // Found by way of the document's pages layer: it is the spread layer that belongs to that
    // document layer, or kInvalidUID if the spread has none.
    UID GetPagesLayerUID() const override { return GetSpreadLayerUID(PagesLayer(fBoss->GetDataBase())); }
    UID GetSpreadLayerUID(UID docLayer) const override {
        IDataBase* db = fBoss->GetDataBase();
        // Without this test an unset UID could match a spread layer whose document layer has not
        // been set yet.
        if (!docLayer.IsValid()) return kInvalidUID;
        for (UID child : ChildrenOf(db, fBoss->GetUID())) {
            InterfacePtr<ISpreadLayer> layer = Get<ISpreadLayer>(db, child);
            if (layer && layer->GetDocLayerUID() == docLayer) return child;
        }
        return kInvalidUID;
    }
    PMRect GetPagesBounds() const override { return PagesUnion(fBoss->GetDataBase(), fBoss->GetUID()); }
    PMRect GetPasteboardBounds() const override {
        PMRect r = GetPagesBounds();
        // A negative inset moves the edges outward, so the result is the pages' bounds with the
        // margin added on all four sides.
        r.Inset(-kPasteboardMarginX, -kPasteboardMarginY);
        return r;
    }

private:
    std::vector<UID> Pages() const { return PagesOf(fBoss->GetDataBase(), fBoss->GetUID()); }
};

// Joins one child of a spread to a document layer. Visibility and locking are asked of the
// document layer each time, so changing a flag there takes effect on every spread with no notice
// sent.
class SpreadLayer : public CPMUnknown<ISpreadLayer> {
public:
    explicit SpreadLayer(BossObject* boss) : CPMUnknown<ISpreadLayer>(boss) {}
    UID GetDocLayerUID() const override { return fDocLayer; }
    void SetDocLayerUID(UID docLayer) override {
        if (docLayer == fDocLayer) return;
        PreDirty();
        fDocLayer = docLayer;
        // Which spread layer holds the pages depends on this link, so changing it can give the
        // spread another row of pages.
        SpreadPagesChanged(fBoss->GetDataBase(), ParentOf(fBoss->GetDataBase(), fBoss->GetUID()));
    }
    bool IsVisible() const override {
        InterfacePtr<IDocumentLayer> layer = Get<IDocumentLayer>(fBoss->GetDataBase(), fDocLayer);
        // The pages layer counts as visible whatever its document layer says. For other layers a
        // missing document layer means hidden.
        return IsPagesLayer() || (layer && layer->IsVisible());
    }
    bool IsLocked() const override {
        InterfacePtr<IDocumentLayer> layer = Get<IDocumentLayer>(fBoss->GetDataBase(), fDocLayer);
        // The pages layer is reported as unlocked whatever its own flag says, and so is a layer
        // whose document layer cannot be found.
        return !IsPagesLayer() && layer && layer->IsLocked();
    }
    // The validity test keeps an unset layer from matching a document whose pages layer is also
    // unset, as two invalid UIDs would be equal.
    bool IsPagesLayer() const override { return fDocLayer.IsValid() && fDocLayer == PagesLayer(fBoss->GetDataBase()); }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        fDocLayer.ReadWrite(s);
        MarkDamagedIf(s, !fDocLayer.IsValid());
        // The layer's parent is that of its hierarchy, whose own reading tells of it too.
        if (s->IsReading()) SpreadPagesChanged(fBoss->GetDataBase(), ParentOf(fBoss->GetDataBase(), fBoss->GetUID()));
    }

private:
    UID fDocLayer;
};

// --- Pages --------------------------------------------------------------------------------------

class PageMaster : public CPMUnknown<IPageMaster> {
public:
    explicit PageMaster(BossObject* boss) : CPMUnknown<IPageMaster>(boss) {}
    UID GetMasterSpreadUID() const override {
        // A page of a master spread has no choice of its own: it follows the master its whole
        // spread is based on. The stored fMaster is used only by document pages.
        if (!IsMasterPage()) return fMaster;
        IDataBase* db = fBoss->GetDataBase();
        InterfacePtr<IMasterSpread> master = Get<IMasterSpread>(db, SpreadOf(db, fBoss->GetUID()));
        return master ? master->GetBasedOnUID() : kInvalidUID;
    }
    void SetMasterSpreadUID(UID master) override {
        // Ignored on a master page, in step with the getter; there the change has to be made with
        // SetBasedOnUID on the master spread.
        if (IsMasterPage() || master == fMaster) return;
        PreDirty();
        fMaster = master;
    }
    bool IsMasterPage() const override {
        IDataBase* db = fBoss->GetDataBase();
        return IsMasterSpread(db, SpreadOf(db, fBoss->GetUID()));
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { fMaster.ReadWrite(s); }

private:
    UID fMaster;
};

// Gives document pages their index, number and section. The whole numbering is built at the first
// question and kept until something that could change it calls PageNumberingChanged. New state
// that affects pages, spreads or sections has to make that call as well, or old names will be
// shown. Nothing is stored in the document.
class PageList : public CPMUnknown<IPageList> {
public:
    explicit PageList(BossObject* boss) : CPMUnknown<IPageList>(boss) {}
    int32 GetPageCount() const override { return static_cast<int32>(Numbers().pages.size()); }
    UID GetNthPageUID(int32 index) const override { return At(Numbers().pages, index); }
    int32 GetPageIndex(UID page) const override { return Numbers().IndexOf(page); }

    // Returns false with an empty name for a page that is neither in a listed master spread nor in
    // the numbering. For a document page that is fifth, the absolute number is 5; otherwise a
    // section prefix "A-" and the number 3 in lower roman make "A-iii".
    bool GetPageString(UID page, PMString& name, bool includeSectionPrefix, bool wantAbsoluteNumber,
                       bool includeMasterPrefix) const override {
        name.Clear();
        name.SetTranslatable(false);
        IDataBase* db = fBoss->GetDataBase();
        if (!IsA(db, page, kPageBoss)) return false;
        const UID spread = SpreadOf(db, page);
        if (IsMasterSpread(db, spread)) {
            InterfacePtr<IMasterSpreadList> masters = GetDocList<IMasterSpreadList>(db);
            // A master spread that is not in the list, for instance one taken out of it, has no
            // page names.
            if (!masters || masters->GetMasterSpreadIndex(spread) < 0) return false;
            InterfacePtr<IMasterSpread> master = Get<IMasterSpread>(db, spread);
            // Asked for with its prefix, every page of a master spread gets the bare prefix;
            // otherwise it gets its place in the spread, counted from 1.
            if (includeMasterPrefix && master) {
                name = master->GetPrefix();
            } else {
                name.AppendNumber(IndexIn(PagesOf(db, spread), page) + 1);
            }
            name.SetTranslatable(false);
            return true;
        }
        const Numbering& numbers = Numbers();
        const int32 index = numbers.IndexOf(page);
        if (index < 0) return false;
        // The absolute number is the place in the document, so it ignores both the section's start
        // number and its prefix, even if a prefix was asked for.
        if (wantAbsoluteNumber) {
            name.AppendNumber(index + 1);
            return true;
        }
        const PageNumber& n = numbers.numbers[static_cast<size_t>(index)];
        const SectionEntry* section = numbers.SectionAt(n.section);
        if (includeSectionPrefix && section) name = section->prefix;
        // A page before the first section has no entry, and so gets no prefix and arabic digits.
        name.Append(FormatPageNumber(n.number, section ? section->style : SectionNumbering::kArabic));
        name.SetTranslatable(false);
        return true;
    }

    // The section whose numbering a document page follows: the last one starting at or before it.
    UID SectionOf(UID page) const {
        const Numbering& numbers = Numbers();
        const int32 index = numbers.IndexOf(page);
        if (index < 0) return kInvalidUID;
        const SectionEntry* section = numbers.SectionAt(numbers.numbers[static_cast<size_t>(index)].section);
        return section ? section->uid : kInvalidUID;
    }

    // Only drops the result, so several calls in a row during one change cost no more than one.
    // References obtained from Numbers() end here.
    void Forget() { fNumbering.reset(); }

    // The pages of `spread`, just put last in the spread list, numbered on from the last page as
    // a walk from the first page would number them. Nothing is kept yet: the next question walks.
    void AppendSpread(UID spread) {
        if (!fNumbering) return;
        IDataBase* db = fBoss->GetDataBase();
        const std::vector<UID> pages = PagesOf(db, spread);
        for (UID page : pages) {
            // A page listed twice (a damaged document) is left to the walk, which keeps its first place.
            if (!page.IsValid() || fNumbering->index.count(page.Get()) != 0) return Forget();
        }
        // Looked up once for the whole spread and limited to its pages, as the sections starting
        // elsewhere have had their effect already or have none.
        const std::unordered_map<uint32, UID> startingAt = SectionStarts(db, &pages);
        for (UID page : pages) NumberNext(*fNumbering, db, page, startingAt);
    }

private:
    // What a page's name needs besides its place: the number counted within the sections and the
    // entry whose style and prefix apply.
    struct PageNumber {
        int32 number;
        int32 section;  // index into `sections`; -1 before the first section
    };
    // The values are copied from the section, so naming a page needs no lookup of it. For this
    // reason the setters of Section drop the numbering.
    struct SectionEntry {
        UID uid;
        PMString prefix;  // empty when the section leaves its prefix out of page names
        SectionNumbering style;
    };
    // `pages` and `numbers` run in parallel, and `index` is the way back from a page to its place.
    // The last two fields are where the count stands, which lets AppendSpread go on without
    // starting at the first page.
    struct Numbering {
        std::vector<UID> pages;
        std::unordered_map<uint32, int32> index;  // page UID -> its place in `pages`
        std::vector<PageNumber> numbers;         // one per page
        std::vector<SectionEntry> sections;      // in the order they take effect
        int32 number = 0;                        // the last page's number
        int32 current = -1;                      // the last page's section

        int32 IndexOf(UID page) const {
            // An invalid UID is sent straight to the not-found answer and is not looked up.
            auto it = page.IsValid() ? index.find(page.Get()) : index.end();
            return it == index.end() ? -1 : it->second;
        }
        const SectionEntry* SectionAt(int32 i) const {
            return i < 0 ? nullptr : &sections[static_cast<size_t>(i)];
        }
    };

    const Numbering& Numbers() const {
        // Const methods may build, as the field is mutable. The reference holds only until the
        // next Forget, so it must not be kept across a change to the document.
        if (!fNumbering) fNumbering = Build();
        return *fNumbering;
    }

    // The sections with a start page, by start page; the first listed where two start at one page
    // (a damaged list), as the section list's own search finds it. With `only`, only those
    // starting at one of its pages.
    static std::unordered_map<uint32, UID> SectionStarts(IDataBase* db, const std::vector<UID>* only) {
        std::unordered_map<uint32, UID> startingAt;
        // Without a section list the map stays empty, and the pages are then counted from 1 with
        // no prefix.
        InterfacePtr<ISectionList> list = GetDocList<ISectionList>(db);
        for (int32 i = 0; list && i < list->GetSectionCount(); ++i) {
            const UID uid = list->GetNthSectionUID(i);
            InterfacePtr<ISection> section = Get<ISection>(db, uid);
            if (!section || !section->GetStartPageUID().IsValid()) continue;
            const UID start = section->GetStartPageUID();
            if (only && std::find(only->begin(), only->end(), start) == only->end()) continue;
            // `emplace` does not replace an existing key, which is what keeps the first listed
            // section for a page.
            startingAt.emplace(start.Get(), uid);
        }
        return startingAt;
    }

    // Numbers `page` after the pages `numbers` holds: a section starting there restarts or
    // continues the numbering. The style of a section applies to its pages only: a continuing
    // section counts on from the number before it whatever style wrote that.
    static void NumberNext(Numbering& numbers, IDataBase* db, UID page,
                           const std::unordered_map<uint32, UID>& startingAt) {
        // Must come before the push, as the size at this point is the place the page is about to
        // take. For a page met twice, `emplace` keeps the first place.
        numbers.index.emplace(page.Get(), static_cast<int32>(numbers.pages.size()));
        numbers.pages.push_back(page);
        auto found = startingAt.find(page.Get());
        InterfacePtr<ISection> section =
            found == startingAt.end() ? InterfacePtr<ISection>() : Get<ISection>(db, found->second);
        if (section) {
            // After a page numbered 4, a continuing section goes on with 5, while one with start
            // number 1 goes back to 1. `number` begins at 0, so a continuing section on the very
            // first page gives 1.
            numbers.number = section->GetContinueNumbering() ? numbers.number + 1 : section->GetStartNumber();
            // Taken before the push for the same reason as the page index: it points to the entry
            // added next.
            numbers.current = static_cast<int32>(numbers.sections.size());
            numbers.sections.push_back({found->second, section->GetIncludePrefix() ? section->GetPrefix() : PMString(),
                                        section->GetNumbering()});
        } else {
            ++numbers.number;
        }
        numbers.numbers.push_back({numbers.number, numbers.current});
    }

    // Walks the numbering from the first page.
    std::unique_ptr<Numbering> Build() const {
        // Uses the same NumberNext as AppendSpread, so numbering on from the end and walking from
        // the start follow one set of rules.
        IDataBase* db = fBoss->GetDataBase();
        auto result = std::make_unique<Numbering>();
        const std::vector<UID> pages = DocumentPages(db);
        const std::unordered_map<uint32, UID> startingAt = SectionStarts(db, nullptr);
        result->pages.reserve(pages.size());
        result->index.reserve(pages.size());
        result->numbers.reserve(pages.size());
        for (UID page : pages) NumberNext(*result, db, page, startingAt);
        return result;
    }

    mutable std::unique_ptr<Numbering> fNumbering;  // built on first use after a change
};

PageList* DocumentPageList(IDataBase* db) {
    // The cast reaches SectionOf, AppendSpread and Forget, which are not part of IPageList. It
    // gives null when there is no page list or it is of another class, so callers test the result.
    InterfacePtr<IPageList> list = GetDocList<IPageList>(db);
    return dynamic_cast<PageList*>(list.get());  // the document boss keeps it alive
}

}  // namespace

void PageNumberingChanged(IDataBase* db) {
    // If no page list is found there is nothing to forget. A numbering not built yet stays
    // unbuilt, so this can be called freely.
    if (PageList* list = DocumentPageList(db)) list->Forget();
}

void SpreadPagesChanged(IDataBase* db, UID spread) {
    if (!spread.IsValid()) return;
    InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(db);
    // A spread outside the list, such as a master or one still being put together, has no part in
    // the numbering. If there is no spread list to ask, the numbering is dropped anyway.
    if (spreads && spreads->GetSpreadIndex(spread) < 0) return;
    PageNumberingChanged(db);
}

namespace {

void SpreadAppended(IDataBase* db, UID spread) {
    // Defined down here because it needs the complete PageList, while SpreadList above uses it
    // through its declaration.
    if (PageList* list = DocumentPageList(db)) list->AppendSpread(spread);
}

}  // namespace

namespace {

// --- Masters ------------------------------------------------------------------------------------

class MasterSpreadList : public CPMUnknown<IMasterSpreadList> {
public:
    explicit MasterSpreadList(BossObject* boss) : CPMUnknown<IMasterSpreadList>(boss) {}
    int32 GetMasterSpreadCount() const override { return static_cast<int32>(fMasters.size()); }
    UID GetNthMasterSpreadUID(int32 index) const override { return At(fMasters, index); }
    int32 GetMasterSpreadIndex(UID master) const override { return IndexIn(fMasters, master); }
    // Unlike the spread list, this one sends no notice: master pages are not numbered with the
    // document's, and GetPageString names them straight from the tree.
    void InsertMasterSpread(UID master, int32 index) override {
        PreDirty();
        InsertAt(fMasters, master, index);
    }
    void RemoveMasterSpread(UID master) override {
        const int32 index = IndexIn(fMasters, master);
        if (index < 0) return;
        PreDirty();
        fMasters.erase(fMasters.begin() + index);
    }
    void ReadWrite(IPMStream* s, ImplementationID) override { XferUIDList(s, fMasters); }

private:
    std::vector<UID> fMasters;
};

class MasterSpread : public CPMUnknown<IMasterSpread> {
public:
    explicit MasterSpread(BossObject* boss) : CPMUnknown<IMasterSpread>(boss) {}
    PMString GetPrefix() const override { return fPrefix; }
    PMString GetBaseName() const override { return fBaseName; }
    // Prefix "A" and base name "Master" give "A-Master"; with no base name it is just "A", without
    // the hyphen.
    PMString GetName() const override {
        PMString name = fPrefix;
        if (!fBaseName.IsEmpty()) {
            name.Append(u'-');
            name.Append(fBaseName);
        }
        name.SetTranslatable(false);
        return name;
    }
    UID GetBasedOnUID() const override { return fBasedOn; }
    void SetPrefix(const PMString& prefix) override {
        if (prefix == fPrefix) return;
        PreDirty();
        fPrefix = UserText(prefix);
    }
    void SetBaseName(const PMString& name) override {
        if (name == fBaseName) return;
        PreDirty();
        fBaseName = UserText(name);
    }
    void SetBasedOnUID(UID master) override {
        if (master == fBasedOn) return;
        PreDirty();
        fBasedOn = master;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        XferText(s, fPrefix);
        XferText(s, fBaseName);
        fBasedOn.ReadWrite(s);
        // The prefix may not be empty, as it is the whole name of a master page in GetPageString.
        // An unset base is fine and means based on nothing; a master based on itself is refused.
        MarkDamagedIf(s, fPrefix.IsEmpty() || (fBasedOn.IsValid() && fBasedOn == fBoss->GetUID()));
    }

private:
    PMString fPrefix;
    PMString fBaseName;
    UID fBasedOn;
};

// --- Layers -------------------------------------------------------------------------------------

class LayerList : public CPMUnknown<ILayerList> {
public:
    explicit LayerList(BossObject* boss) : CPMUnknown<ILayerList>(boss) {}
    int32 GetCount() const override { return static_cast<int32>(fLayers.size()); }
    UID GetNthLayerUID(int32 index) const override { return At(fLayers, index); }
    int32 GetLayerIndex(UID layer) const override { return IndexIn(fLayers, layer); }
    UID GetActiveLayerUID() const override { return fActive; }
    // Place 0 is that of the pages layer, as the check in ReadWrite shows, so user layers belong
    // at 1 or higher. The numbering is dropped because the spreads find their pages by way of the
    // document's pages layer.
    void InsertLayer(UID layer, int32 index) override {
        PreDirty();
        InsertAt(fLayers, layer, index);
        PageNumberingChanged(fBoss->GetDataBase());
    }
    void RemoveLayer(UID layer) override {
        const int32 index = IndexIn(fLayers, layer);
        if (index < 0) return;
        PreDirty();
        // fActive is left as it is. If the active layer is the one removed, the caller has to
        // choose another, as ReadWrite takes an active layer missing from the list for damage.
        fLayers.erase(fLayers.begin() + index);
        PageNumberingChanged(fBoss->GetDataBase());
    }
    void SetActiveLayerUID(UID layer) override {
        if (layer == fActive) return;
        PreDirty();
        fActive = layer;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        XferUIDList(s, fLayers);
        fActive.ReadWrite(s);
        // The pages layer and at least one user layer, the active one among the user layers.
        MarkDamagedIf(s, fLayers.size() < 2 || IndexIn(fLayers, fActive) < 1);
        if (s->IsReading()) PageNumberingChanged(fBoss->GetDataBase());
    }

private:
    std::vector<UID> fLayers;
    UID fActive;
};

// Name and flags of one layer across the whole document. The layers of the spreads read the flags
// from here when asked, so the setters have nobody to tell.
class DocumentLayer : public CPMUnknown<IDocumentLayer> {
public:
    explicit DocumentLayer(BossObject* boss) : CPMUnknown<IDocumentLayer>(boss) {}
    PMString GetName() const override { return fName; }
    bool IsVisible() const override { return fVisible; }
    bool IsLocked() const override { return fLocked; }
    void SetName(const PMString& name) override {
        if (name == fName) return;
        PreDirty();
        fName = UserText(name);
    }
    void SetVisible(bool visible) override {
        if (visible == fVisible) return;
        PreDirty();
        fVisible = visible;
    }
    void SetLocked(bool locked) override {
        if (locked == fLocked) return;
        PreDirty();
        fLocked = locked;
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        // Name, visible, locked: the order is the stored format and has to stay the same for
        // reading and writing.
        XferText(s, fName);
        s->XferBool(fVisible);
        s->XferBool(fLocked);
    }

private:
    PMString fName;
    bool fVisible = true;
    bool fLocked = false;
};

// --- Sections -----------------------------------------------------------------------------------

class SectionList : public CPMUnknown<ISectionList> {
public:
    explicit SectionList(BossObject* boss) : CPMUnknown<ISectionList>(boss) {}
    int32 GetSectionCount() const override { return static_cast<int32>(fSections.size()); }
    UID GetNthSectionUID(int32 index) const override { return At(fSections, index); }
    // Matches only the first page of a section; GetSectionOfPage is the one for a page in the
    // middle. Where two sections start at one page the first listed is given, as in the page
    // list's numbering.
    UID FindSectionStartingAt(UID page) const override {
        IDataBase* db = fBoss->GetDataBase();
        if (!page.IsValid()) return kInvalidUID;
        for (UID uid : fSections) {
            InterfacePtr<ISection> section = Get<ISection>(db, uid);
            if (section && section->GetStartPageUID() == page) return uid;
        }
        return kInvalidUID;
    }
    UID GetSectionOfPage(UID page) const override {
        // Goes through the numbering already built, so after the first question this is a lookup
        // and not a search through the sections.
        PageList* pages = DocumentPageList(fBoss->GetDataBase());
        return pages ? pages->SectionOf(page) : kInvalidUID;
    }
    // The stored list stays in the order of the start pages (a new section's start page must be
    // set first); pages never change order, so it stays ordered.
    void AddSection(UID section) override {
        if (IndexIn(fSections, section) >= 0) return;
        IDataBase* db = fBoss->GetDataBase();
        // Fetched once and shared by the comparisons below, so that the document is not walked
        // again for each section.
        const std::vector<UID> pages = DocumentPages(db);
        auto pageIndex = [&](UID uid) {
            InterfacePtr<ISection> s = Get<ISection>(db, uid);
            // A section that is gone or has no listed start page sorts as -1, before those with
            // one.
            return s ? IndexIn(pages, s->GetStartPageUID()) : -1;
        };
        // With sections starting at places 0, 4 and 9, a new one at 6 goes before the last, and a
        // new one at 4 goes after the one already there.
        const int32 at = pageIndex(section);
        auto it = fSections.begin();
        while (it != fSections.end() && pageIndex(*it) <= at) ++it;
        PreDirty();
        fSections.insert(it, section);
        PageNumberingChanged(db);
    }
    void RemoveSection(UID section) override {
        const int32 index = IndexIn(fSections, section);
        if (index < 0) return;
        PreDirty();
        fSections.erase(fSections.begin() + index);
        PageNumberingChanged(fBoss->GetDataBase());
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        // The order is not checked on reading. The numbering finds sections by their start page,
        // so it does not depend on the order of this list.
        XferUIDList(s, fSections);
        if (s->IsReading()) PageNumberingChanged(fBoss->GetDataBase());
    }

private:
    std::vector<UID> fSections;
};

// One run of page numbering. The page list keeps copies of these values, so the setters drop the
// numbering after a change; a new setter for a value that affects page names must do the same.
class Section : public CPMUnknown<ISection> {
public:
    explicit Section(BossObject* boss) : CPMUnknown<ISection>(boss) {}
    UID GetStartPageUID() const override { return fStartPage; }
    PMString GetPrefix() const override { return fPrefix; }
    // Has no effect while the section continues the numbering, but is kept for when that is turned
    // off.
    int32 GetStartNumber() const override { return fStartNumber; }
    bool GetContinueNumbering() const override { return fContinue; }
    SectionNumbering GetNumbering() const override { return fNumbering; }
    PMString GetMarker() const override { return fMarker; }
    bool GetIncludePrefix() const override { return fIncludePrefix; }
    void SetNumbering(SectionNumbering style) override {
        if (style == fNumbering) return;
        PreDirty();
        fNumbering = style;
        PageNumberingChanged(fBoss->GetDataBase());
    }
    void SetMarker(const PMString& marker) override {
        if (marker == fMarker) return;
        PreDirty();
        fMarker = UserText(marker);
        PageNumberingChanged(fBoss->GetDataBase());
    }
    void SetIncludePrefix(bool include) override {
        if (include == fIncludePrefix) return;
        PreDirty();
        fIncludePrefix = include;
        PageNumberingChanged(fBoss->GetDataBase());
    }
    void SetStartPageUID(UID page) override {
        if (page == fStartPage) return;
        PreDirty();
        // The section list does not sort itself again after this, so the page is to be set before
        // AddSection puts the section in its place.
        fStartPage = page;
        PageNumberingChanged(fBoss->GetDataBase());
    }
    void SetPrefix(const PMString& prefix) override {
        if (prefix == fPrefix) return;
        PreDirty();
        fPrefix = UserText(prefix);
        PageNumberingChanged(fBoss->GetDataBase());
    }
    void SetStartNumber(int32 number) override {
        if (number == fStartNumber) return;
        PreDirty();
        fStartNumber = number;
        PageNumberingChanged(fBoss->GetDataBase());
    }
    void SetContinueNumbering(bool continueNumbering) override {
        if (continueNumbering == fContinue) return;
        PreDirty();
        fContinue = continueNumbering;
        PageNumberingChanged(fBoss->GetDataBase());
    }
    // Start page, prefix, start number, continue; then numbering style, marker and include-prefix,
    // which files written before sections had them lack (read as arabic, no marker, prefix on).
    void ReadWrite(IPMStream* s, ImplementationID) override {
        fStartPage.ReadWrite(s);
        XferText(s, fPrefix);
        s->XferInt32(fStartNumber);
        s->XferBool(fContinue);
        // Having nothing left is what marks the older, shorter form. The three later values must
        // all be set here: the object may be read over an existing state, and leftovers would stay
        // otherwise.
        if (s->IsReading() && s->Remaining() == 0) {
            fNumbering = SectionNumbering::kArabic;
            fMarker.Clear();
            fMarker.SetTranslatable(false);
            fIncludePrefix = true;
        } else {
            // Passed through an int32 so that a number outside the enum can be seen and refused
            // before it becomes a style.
            int32 style = static_cast<int32>(fNumbering);
            s->XferInt32(style);
            XferText(s, fMarker);
            s->XferBool(fIncludePrefix);
            MarkDamagedIf(s, style < 0 || style > kLastSectionNumbering);
            // The error alone does not stop the method, so the range is tested again: fNumbering
            // keeps its former style and does not take on a value FormatPageNumber has no case
            // for.
            if (style >= 0 && style <= kLastSectionNumbering) fNumbering = static_cast<SectionNumbering>(style);
        }
        // A section without a start page takes no part in the numbering, and a number below 1
        // would give an empty page name, so neither is accepted from a stream.
        MarkDamagedIf(s, !fStartPage.IsValid() || fStartNumber < 1);
        if (s->IsReading()) PageNumberingChanged(fBoss->GetDataBase());
    }

private:
    UID fStartPage;
    PMString fPrefix;
    int32 fStartNumber = 1;
    bool fContinue = false;
    SectionNumbering fNumbering = SectionNumbering::kArabic;
    PMString fMarker;
    bool fIncludePrefix = true;
};

// --- Master item overrides ------------------------------------------------------------------------

class PageOverrides : public CPMUnknown<IPageOverrides> {
public:
    explicit PageOverrides(BossObject* boss) : CPMUnknown<IPageOverrides>(boss) {}
    int32 GetCount() const override { return static_cast<int32>(fEntries.size()); }
    Entry GetNth(int32 index) const override {
        // An index out of range gives a fresh Entry, so a caller must check its UIDs or keep
        // within GetCount.
        return (index >= 0 && index < GetCount()) ? fEntries[static_cast<size_t>(index)] : Entry{};
    }
    int32 FindMasterItem(UID masterItem) const override {
        for (size_t i = 0; masterItem.IsValid() && i < fEntries.size(); ++i) {
            if (fEntries[i].masterItem == masterItem) return static_cast<int32>(i);
        }
        return -1;
    }
    int32 FindLocalItem(UID item) const override {
        // Detached entries hold kInvalidUID as their local item, so searching for that value must
        // not find one of them; the test in the loop condition sees to it.
        for (size_t i = 0; item.IsValid() && i < fEntries.size(); ++i) {
            if (fEntries[i].localItem == item) return static_cast<int32>(i);
        }
        return -1;
    }
    void Add(UID masterItem, UID localItem) override {
        if (!masterItem.IsValid()) return;
        PreDirty();
        // The master item is the key: adding it a second time replaces the local item in the
        // existing entry, so one master item does not get two entries.
        const int32 at = FindMasterItem(masterItem);
        if (at >= 0) {
            fEntries[static_cast<size_t>(at)].localItem = localItem;
        } else {
            fEntries.push_back({masterItem, localItem});
        }
    }
    void SetLocalItem(int32 index, UID localItem) override {
        if (index < 0 || index >= GetCount() || fEntries[static_cast<size_t>(index)].localItem == localItem) return;
        PreDirty();
        // Setting kInvalidUID detaches the entry, which keeps its master item and its place in the
        // list.
        fEntries[static_cast<size_t>(index)].localItem = localItem;
    }
    void Remove(int32 index) override {
        if (index < 0 || index >= GetCount()) return;
        PreDirty();
        // The entries after this one move down by one, so a loop that removes several should run
        // from the end.
        fEntries.erase(fEntries.begin() + index);
    }
    void Clear() override {
        if (fEntries.empty()) return;
        PreDirty();
        fEntries.clear();
    }
    // A count, then per entry the master item and the local item (kInvalidUID when detached).
    void ReadWrite(IPMStream* s, ImplementationID) override {
        // Entries are laid out as pairs for the transfer: two entries become four UIDs, while the
        // count that goes first is that of the entries, 2.
        std::vector<UID> flat;
        for (const Entry& e : fEntries) {
            flat.push_back(e.masterItem);
            flat.push_back(e.localItem);
        }
        int32 n = static_cast<int32>(fEntries.size());
        s->XferInt32(n);
        if (s->IsReading()) {
            fEntries.clear();
            flat.clear();
            // Eight bytes an entry, for two UIDs of four. The old entries are already gone, so a
            // refused count leaves the page without overrides.
            if (n < 0 || static_cast<uint64>(n) * 8 > s->Remaining()) return s->SetError(kDocumentDamagedError);
            flat.resize(static_cast<size_t>(n) * 2);
        }
        for (UID& uid : flat) s->XferUID(uid);
        if (!s->IsReading()) return;
        std::set<UID> masters, locals;
        for (size_t i = 0; i + 1 < flat.size(); i += 2) {
            const Entry e{flat[i], flat[i + 1]};
            // Master items must be valid and differ from each other. Local items must differ only
            // where valid, since any number of entries may be detached.
            MarkDamagedIf(s, !e.masterItem.IsValid() || !masters.insert(e.masterItem).second ||
                                 (e.localItem.IsValid() && !locals.insert(e.localItem).second));
            fEntries.push_back(e);
        }
    }

private:
    std::vector<Entry> fEntries;
};

}  // namespace

void RegisterLayoutObjects(Registry& reg) {
    const PluginID host{};
    // Classes with a ReadWrite go in as PersistentImpl. SpreadGeometry, Spread and PageList work
    // out their answers from other objects and go in as plain Impl. A class given stored state
    // later has to change its registration too.
    reg.RegisterImplementation(PersistentImpl<Hierarchy>(kHierarchyImpl), host);
    reg.RegisterImplementation(PersistentImpl<PageItemGeometry>(kPageItemGeometryImpl), host);
    reg.RegisterImplementation(PersistentImpl<GroupGeometry>(kGroupGeometryImpl), host);
    reg.RegisterImplementation(Impl<SpreadGeometry>(kSpreadGeometryImpl), host);
    reg.RegisterImplementation(PersistentImpl<SpreadList>(kSpreadListImpl), host);
    reg.RegisterImplementation(Impl<Spread>(kSpreadImpl), host);
    reg.RegisterImplementation(PersistentImpl<SpreadLayer>(kSpreadLayerImpl), host);
    reg.RegisterImplementation(Impl<PageList>(kPageListImpl), host);
    reg.RegisterImplementation(PersistentImpl<PageMaster>(kPageMasterImpl), host);
    reg.RegisterImplementation(PersistentImpl<MasterSpreadList>(kMasterSpreadListImpl), host);
    reg.RegisterImplementation(PersistentImpl<MasterSpread>(kMasterSpreadImpl), host);
    reg.RegisterImplementation(PersistentImpl<LayerList>(kLayerListImpl), host);
    reg.RegisterImplementation(PersistentImpl<DocumentLayer>(kDocumentLayerImpl), host);
    reg.RegisterImplementation(PersistentImpl<SectionList>(kSectionListImpl), host);
    reg.RegisterImplementation(PersistentImpl<Section>(kSectionImpl), host);
    reg.RegisterImplementation(PersistentImpl<PageOverrides>(kPageOverridesImpl), host);

    reg.RegisterClass(
        {kSpreadBoss,
         kInvalidClass,
         {{IID_IHIERARCHY, kHierarchyImpl}, {IID_IGEOMETRY, kSpreadGeometryImpl}, {IID_ISPREAD, kSpreadImpl}},
         {}},
        host);
    // Takes hierarchy, geometry and spread interfaces from kSpreadBoss as its parent class and
    // adds only what makes it a master, so code written for spreads works on masters too.
    reg.RegisterClass({kMasterPagesBoss, kSpreadBoss, {{IID_IMASTERSPREAD, kMasterSpreadImpl}}, {}}, host);
    // Without a geometry on purpose of the coordinates: what lies in a layer is placed directly in
    // spread coordinates, as PagesUnion relies on.
    reg.RegisterClass(
        {kSpreadLayerBoss, kInvalidClass, {{IID_IHIERARCHY, kHierarchyImpl}, {IID_ISPREADLAYER, kSpreadLayerImpl}}, {}},
        host);
    reg.RegisterClass(
        {kPageBoss,
         kInvalidClass,
         {{IID_IHIERARCHY, kHierarchyImpl},
          {IID_IGEOMETRY, kPageItemGeometryImpl},
          {IID_IPAGEMASTER, kPageMasterImpl},
          {IID_IPAGEOVERRIDES, kPageOverridesImpl}},
         {}},
        host);
    reg.RegisterClass({kLayerBoss, kInvalidClass, {{IID_IDOCUMENTLAYER, kDocumentLayerImpl}}, {}}, host);
    reg.RegisterClass({kSectionBoss, kInvalidClass, {{IID_ISECTION, kSectionImpl}}, {}}, host);

    // Adds the five lists to the document object itself, each found there by its own interface.
    // The lists hold UIDs, while the spreads, layers and sections they name are objects of the
    // classes above.
    reg.RegisterAddIn({kDocBoss,
                       {{IID_ISPREADLIST, kSpreadListImpl},
                        {IID_IMASTERSPREADLIST, kMasterSpreadListImpl},
                        {IID_ILAYERLIST, kLayerListImpl},
                        {IID_ISECTIONLIST, kSectionListImpl},
                        {IID_IPAGELIST, kPageListImpl}}});
}

}  // namespace layout
}  // namespace hostimpl
