// Walking and changing the layout tree: the operations commands (and a new document) are built
// from. Every change goes through the persistent implementations' setters, which PreDirty.
#include "LayoutInternal.h"

#include "IGeometry.h"
#include "ILayerList.h"
#include "IMasterSpreadList.h"
#include "IPMStream.h"
#include "IPageItemData.h"
#include "IPageList.h"
#include "ISectionList.h"
#include "ISpreadList.h"
#include "WorkspaceIDs.h"
#include "WorkspaceUtils.h"

#include <algorithm>
#include <set>

namespace hostimpl {
namespace layout {

namespace {

// Bounds the walks up and down the tree, so a parent or child cycle in damaged data cannot loop or
// recurse without end.
constexpr int32 kMaxDepth = 256;

// The list is built on the first call, so hooks may be registered from static initialisers in any
// order. The callers below iterate over this same vector, so a hook that adds hooks while it runs
// would invalidate their iterators.
std::vector<LayoutItemHooks>& Hooks() {
    static std::vector<LayoutItemHooks> hooks;
    return hooks;
}

// Two sets are the same only when all three callbacks match; sharing one or two still makes them
// different.
bool SameHooks(const LayoutItemHooks& a, const LayoutItemHooks& b) {
    return a.afterCopy == b.afterCopy && a.beforeDelete == b.beforeDelete && a.afterResize == b.afterResize;
}

// Gives null for a null database, an invalid UID or one the database does not hold. The pointer is
// borrowed: callers must not release it, nor use it after the object is deleted.
BossObject* BossAt(IDataBase* db, UID uid) {
    if (!db || !uid.IsValid() || !db->IsValidUID(uid)) return nullptr;
    IPMUnknown* boss = db->Instantiate(uid, IID_IBOSSOBJECT);
    if (!boss) return nullptr;
    boss->Release();  // the database keeps it
    return static_cast<BossObject*>(boss);
}

// Reads every UID through a map, so that a copy refers to copies.
class RemapReadStream : public MemoryReadStream {
public:
    // Both arguments are held by reference or pointer, not copied, so they must outlive the
    // stream.
    RemapReadStream(const std::vector<uint8>& bytes, const std::map<UID, UID>& map)
        : MemoryReadStream(bytes.data(), bytes.size()), fMap(map) {}

protected:
    // A UID missing from the map is left as it is, so a copy still refers to the same objects
    // outside the tree. With the map {10 to 20}, a stored 10 is read as 20 and a stored 7 stays 7.
    void UIDMoved(UID& uid) override {
        auto it = fMap.find(uid);
        if (it != fMap.end()) uid = it->second;
    }

private:
    const std::map<UID, UID>& fMap;
};

// Lists a parent before its children: root 5 with children 6 and 7, where 6 holds 8, gives 5, 6,
// 8, 7. The search through the list keeps an object reached twice from being listed twice. The
// database must not be null.
void CollectTree(IDataBase* db, UID uid, std::vector<UID>& out, int32 depth) {
    if (depth > kMaxDepth || !db->IsValidUID(uid) || std::find(out.begin(), out.end(), uid) != out.end()) return;
    out.push_back(uid);
    for (UID child : ChildrenOf(db, uid)) CollectTree(db, child, out, depth + 1);
}

}  // namespace

void AddLayoutItemHooks(const LayoutItemHooks& hooks) {
    // Registering the same set again has no effect; otherwise its callbacks would run twice for
    // each copy or deletion.
    for (const LayoutItemHooks& h : Hooks()) {
        if (SameHooks(h, hooks)) return;
    }
    Hooks().push_back(hooks);
}

const std::vector<LayoutItemHooks>& GetLayoutItemHooks() { return Hooks(); }

// --- Access -------------------------------------------------------------------------------------

bool IsA(IDataBase* db, UID uid, ClassID cls) {
    BossObject* boss = BossAt(db, uid);
    return boss && boss->IsInstanceOf(cls);
}

bool IsPageItem(IDataBase* db, UID uid) { return IsA(db, uid, kPageItemBoss); }
// An invalid UID stands for none and passes. A swatch object that is not in the swatch list is
// refused, even though its class is right.
bool IsNoneOrSwatch(IDataBase* db, UID uid) {
    if (!uid.IsValid()) return true;
    InterfacePtr<ISwatchList> swatches(WorkspaceUtils::QuerySwatchList(db));
    return IsA(db, uid, kSwatchBoss) && swatches && swatches->GetSwatchIndex(uid) >= 0;
}
bool IsSpread(IDataBase* db, UID uid) { return IsA(db, uid, kSpreadBoss); }
bool IsMasterSpread(IDataBase* db, UID uid) { return IsA(db, uid, kMasterPagesBoss); }

UID ParentOf(IDataBase* db, UID uid) {
    InterfacePtr<IHierarchy> h = Get<IHierarchy>(db, uid);
    return h ? h->GetParentUID() : kInvalidUID;
}

// The result is a snapshot, so callers can delete, detach or move children while they loop over
// it.
std::vector<UID> ChildrenOf(IDataBase* db, UID uid) {
    std::vector<UID> children;
    InterfacePtr<IHierarchy> h = Get<IHierarchy>(db, uid);
    for (int32 i = 0; h && i < h->GetChildCount(); ++i) children.push_back(h->GetChildUID(i));
    return children;
}

UID SpreadOf(IDataBase* db, UID uid) {
    InterfacePtr<IHierarchy> h = Get<IHierarchy>(db, uid);
    return h ? h->GetSpreadUID() : kInvalidUID;
}

// Climbs until the parent is a spread layer, so an item nested in a group gives the outermost
// group. Anything that is not a page item, or whose chain never meets a spread layer, gives
// kInvalidUID.
UID TopLevelItem(IDataBase* db, UID uid) {
    for (int32 depth = 0; depth < kMaxDepth && IsPageItem(db, uid); ++depth) {
        const UID parent = ParentOf(db, uid);
        if (IsA(db, parent, kSpreadLayerBoss)) return uid;
        uid = parent;
    }
    return kInvalidUID;
}

// The layer at index 0 is the one that holds pages. BuildSpread depends on the same rule when it
// fills the spread's child at index 0.
UID PagesLayer(IDataBase* db) {
    InterfacePtr<ILayerList> layers = GetDocList<ILayerList>(db);
    return layers ? layers->GetNthLayerUID(0) : kInvalidUID;
}

std::vector<UID> PagesOf(IDataBase* db, UID spread) {
    InterfacePtr<ISpread> s = Get<ISpread>(db, spread);
    if (!s) return {};
    return ChildrenOf(db, s->GetPagesLayerUID());
}

// Pages in spread order, then in order within the spread. Pages of master spreads are left out.
std::vector<UID> DocumentPages(IDataBase* db) {
    std::vector<UID> pages;
    InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(db);
    for (int32 i = 0; spreads && i < spreads->GetSpreadCount(); ++i) {
        for (UID page : PagesOf(db, spreads->GetNthSpreadUID(i))) pages.push_back(page);
    }
    return pages;
}

std::vector<UID> AllSpreadsAndMasters(IDataBase* db) {
    std::vector<UID> result;
    InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(db);
    for (int32 i = 0; spreads && i < spreads->GetSpreadCount(); ++i) result.push_back(spreads->GetNthSpreadUID(i));
    InterfacePtr<IMasterSpreadList> masters = GetDocList<IMasterSpreadList>(db);
    for (int32 i = 0; masters && i < masters->GetMasterSpreadCount(); ++i) {
        result.push_back(masters->GetNthMasterSpreadUID(i));
    }
    return result;
}

// --- Geometry -----------------------------------------------------------------------------------

PMMatrix InnerToParent(IDataBase* db, UID uid) {
    InterfacePtr<IGeometry> geo = Get<IGeometry>(db, uid);
    return geo ? geo->GetInnerToParentMatrix() : PMMatrix();
}

PMRect InnerBounds(IDataBase* db, UID uid) {
    InterfacePtr<IGeometry> geo = Get<IGeometry>(db, uid);
    return geo ? geo->GetInnerBounds() : PMRect();
}

// Multiplies the matrices from the item upwards and stops before the spread's own. An item at (10,
// 20) in a group at (100, 0) has its origin at (110, 20). Objects without geometry, such as a
// layer that has none, add the identity.
PMMatrix InnerToSpread(IDataBase* db, UID uid) {
    PMMatrix m;
    for (int32 depth = 0; depth < kMaxDepth && uid.IsValid() && !IsSpread(db, uid); ++depth) {
        m.Concat(InnerToParent(db, uid));
        uid = ParentOf(db, uid);
    }
    return m;
}

PMRect BoundsInSpread(IDataBase* db, UID uid) { return InnerToSpread(db, uid).TransformRect(InnerBounds(db, uid)); }

// Puts the top left corner of the pasteboard at the origin. With a pasteboard starting at (-100,
// -50), the spread's point (0, 0) becomes (100, 50).
PMMatrix SpreadToPasteboard(IDataBase* db, UID spread) {
    InterfacePtr<ISpread> s = Get<ISpread>(db, spread);
    PMMatrix m;
    if (s) {
        const PMRect pb = s->GetPasteboardBounds();
        m.Translate(-pb.Left(), -pb.Top());
    }
    return m;
}

// Ownership is worked out from geometry at each call, not stored, so moving a page or an item can
// change the answer. A nested item belongs to the page of its top-level item; an item that touches
// no page belongs to none.
UID OwnerPage(IDataBase* db, UID uid) {
    if (IsA(db, uid, kPageBoss)) return uid;
    const UID top = TopLevelItem(db, uid);
    if (!top.IsValid()) return kInvalidUID;
    const PMRect bounds = BoundsInSpread(db, top);
    UID best;
    PMReal bestArea = 0;
    for (UID page : PagesOf(db, SpreadOf(db, top))) {
        const PMRect pageRect = BoundsInSpread(db, page);
        // A straight horizontal or vertical line has no area and could never win below, so the
        // first page that contains its centre owns it.
        if (bounds.Width() <= 0 || bounds.Height() <= 0) {
            if (!best.IsValid() && pageRect.Contains(bounds.Center())) best = page;
            continue;
        }
        const PMRect common = pageRect.Intersection(bounds);
        const PMReal area = common.IsEmpty() ? 0 : common.Width() * common.Height();
        // The largest overlap wins, and the strict comparison leaves a tie with the earlier page.
        // On two pages 600 wide, an item 10 high from x 550 to 700 covers 500 on the first and
        // 1000 on the second, so the second owns it.
        if (area > bestArea) {
            bestArea = area;
            best = page;
        }
    }
    return best;
}

// --- Lock ---------------------------------------------------------------------------------------

bool IsItemLocked(IDataBase* db, UID uid) {
    // A lock on any enclosing item counts as well. The climb ends at the first object that is not
    // a page item, so a locked layer goes unnoticed here; IsLayerLocked answers for that.
    for (int32 depth = 0; depth < kMaxDepth && IsPageItem(db, uid); ++depth) {
        InterfacePtr<IItemLockData> lock = Get<IItemLockData>(db, uid);
        if (lock && lock->GetLocked()) return true;
        uid = ParentOf(db, uid);
    }
    return false;
}

bool IsLayerLocked(IDataBase* db, UID uid) {
    InterfacePtr<IHierarchy> h = Get<IHierarchy>(db, uid);
    InterfacePtr<ISpreadLayer> layer = Get<ISpreadLayer>(db, h ? h->GetLayerUID() : kInvalidUID);
    return layer && layer->IsLocked();
}

// --- Structure changes --------------------------------------------------------------------------

UID NewSpreadLayer(IDataBase* db, UID docLayer) {
    const UID uid = db->NewUID(kSpreadLayerBoss);
    if (InterfacePtr<ISpreadLayer> layer = Get<ISpreadLayer>(db, uid)) layer->SetDocLayerUID(docLayer);
    return uid;
}

// The page has no parent yet and no offset of its own; BuildSpread adds it to the pages layer and
// LayOutPages then places it.
UID NewPage(IDataBase* db, PMReal width, PMReal height) {
    const UID uid = db->NewUID(kPageBoss);
    if (InterfacePtr<IGeometry> geo = Get<IGeometry>(db, uid)) geo->SetInnerBounds(PMRect(0, 0, width, height));
    return uid;
}

// Makes one spread layer for each document layer in the same order, so child i of the spread
// matches layer i. The document layers must therefore exist first. The caller still has to insert
// the spread into the spread or master list.
UID BuildSpread(IDataBase* db, ClassID cls, int32 pages, PMReal width, PMReal height) {
    const UID spread = db->NewUID(cls);
    InterfacePtr<IHierarchy> h = Get<IHierarchy>(db, spread);
    InterfacePtr<ILayerList> layers = GetDocList<ILayerList>(db);
    if (!h || !layers) return spread;
    for (int32 i = 0; i < layers->GetCount(); ++i) h->AddChild(NewSpreadLayer(db, layers->GetNthLayerUID(i)));
    InterfacePtr<IHierarchy> pagesLayer = Get<IHierarchy>(db, h->GetChildUID(0));
    for (int32 i = 0; pagesLayer && i < pages; ++i) pagesLayer->AddChild(NewPage(db, width, height));
    // The new pages all start at the same position; this sets them side by side. There are no
    // items to carry along yet.
    LayOutPages(db, spread);
    return spread;
}

// Take this before pages are added, removed, resized or moved: ownership comes from overlap, and
// afterwards the items may lie over other pages. Only top-level items are listed, since nested
// ones follow their parent. Items off every page are left out and so stay put in LayOutPages.
ItemsByPage ItemsOwnedByPages(IDataBase* db, UID spread) {
    ItemsByPage owned;
    for (UID layer : ChildrenOf(db, spread)) {
        for (UID item : ChildrenOf(db, layer)) {
            if (!IsPageItem(db, item)) continue;
            const UID page = OwnerPage(db, item);
            if (page.IsValid()) owned[page].push_back(item);
        }
    }
    return owned;
}

// Sets pages edge to edge from x 0, so widths 600, 400 and 600 start at 0, 600 and 1000. If the
// first is removed, the second goes from 600 to 0 and its items in the map move by -600 too,
// keeping their place on the page.
void LayOutPages(IDataBase* db, UID spread, const ItemsByPage& owned) {
    PMReal x = 0;
    for (UID page : PagesOf(db, spread)) {
        InterfacePtr<IGeometry> geo = Get<IGeometry>(db, page);
        if (!geo) continue;
        const PMMatrix old = geo->GetInnerToParentMatrix();
        PMMatrix next;
        next.Translate(x, 0);
        // The width is added before the unchanged check, because later pages need it even when
        // this one stays where it is.
        x += geo->GetInnerBounds().Width();
        // Skipping the setter keeps an unmoved page from being marked as changed.
        if (next == old) continue;
        geo->SetInnerToParentMatrix(next);
        const PMReal dx = next.Tx() - old.Tx(), dy = next.Ty() - old.Ty();
        auto items = owned.find(page);
        if (items == owned.end()) continue;
        for (UID item : items->second) {
            InterfacePtr<IGeometry> itemGeo = Get<IGeometry>(db, item);
            if (!itemGeo) continue;
            PMMatrix m = itemGeo->GetInnerToParentMatrix();
            // The shift is applied after the item's own matrix, in its parent's coordinates, so a
            // rotated or scaled item still moves by exactly dx and dy.
            m.Translate(dx, dy);
            itemGeo->SetInnerToParentMatrix(m);
        }
    }
}

// Only takes the object out of its parent's child list; it stays in the database, and DeleteTree
// is a separate step. Without a parent nothing happens.
void Detach(IDataBase* db, UID uid) {
    InterfacePtr<IHierarchy> parent = Get<IHierarchy>(db, ParentOf(db, uid));
    if (parent) parent->RemoveChild(uid);
}

namespace {

// A page item about to go leaves no override entry pointing at it: a deleted override copy leaves
// its master item hidden (as a detached one does); a deleted master item is forgotten by every
// page, whose copies become plain local items.
void ForgetOverridesOf(IDataBase* db, UID item) {
    if (!IsPageItem(db, item)) return;
    for (UID page : DocumentPages(db)) {
        InterfacePtr<IPageOverrides> overrides = Get<IPageOverrides>(db, page);
        if (!overrides || overrides->GetCount() == 0) continue;
        const int32 local = overrides->FindLocalItem(item);
        if (local >= 0) overrides->SetLocalItem(local, kInvalidUID);
        const int32 master = overrides->FindMasterItem(item);
        if (master >= 0) overrides->Remove(master);
    }
}

void DeleteTreeAt(IDataBase* db, UID uid, int32 depth) {
    if (!db || !db->IsValidUID(uid) || depth > kMaxDepth) return;
    // Children go first, so a hook called for a parent finds its descendants already deleted. The
    // root is not taken out of its parent's child list here; Detach does that.
    for (UID child : ChildrenOf(db, uid)) DeleteTreeAt(db, child, depth + 1);
    // Hooks run while the object still exists and before its override entries are changed, so they
    // can read both.
    for (const LayoutItemHooks& hooks : Hooks()) {
        if (hooks.beforeDelete) hooks.beforeDelete(db, uid);
    }
    ForgetOverridesOf(db, uid);
    // Checked again because a hook may already have deleted the object.
    if (db->IsValidUID(uid)) db->DeleteUID(uid);
}
}  // namespace

void DeleteTree(IDataBase* db, UID uid) { DeleteTreeAt(db, uid, 0); }

// Stores the tree as class IDs and raw bytes for each persistent implementation, without pointers
// into the originals, which are left unchanged. Objects are listed parent first.
ItemScrap TakeScrap(IDataBase* db, UID root) {
    ItemScrap scrap;
    std::vector<UID> originals;
    if (!db) return scrap;
    CollectTree(db, root, originals, 0);
    // Notes every UID the data names, so that those outside the tree can be told apart.
    class NamingWriteStream : public MemoryWriteStream {
    public:
        explicit NamingWriteStream(std::set<UID>& named) : fNamed(named) {}

    protected:
        // Only records the UID and never changes it, so the bytes hold the original UIDs until
        // RemapReadStream translates them.
        void UIDMoved(UID& uid) override {
            if (uid.IsValid()) fNamed.insert(uid);
        }

    private:
        std::set<UID>& fNamed;
    };
    std::set<UID> named;
    for (UID uid : originals) {
        HostBoss* boss = static_cast<HostBoss*>(BossAt(db, uid));
        if (!boss) continue;
        ScrapObject object{uid, db->GetClass(uid), {}};
        for (ImplementationID id : boss->PersistentImplementations()) {
            PMImplBase* impl = boss->GetImplementation(id);
            if (!impl) continue;
            NamingWriteStream out(named);
            impl->ReadWrite(&out, id);
            object.data.emplace_back(id, out.TakeData());
        }
        scrap.objects.push_back(std::move(object));
    }
    // If the tree is {5, 6} and its data names 6 and 9, only 9 is outside. A copy keeps referring
    // to such objects directly.
    for (UID uid : named) {
        if (std::find(originals.begin(), originals.end(), uid) == originals.end()) scrap.outside.insert(uid);
    }
    return scrap;
}

// Returns original to copy. All objects are created before any data is read, because an object may
// name one that comes later in the list. The new root is not added to any parent's child list and
// no hooks are run; the caller does both.
std::map<UID, UID> MakeFromScrap(IDataBase* db, const ItemScrap& scrap) {
    std::map<UID, UID> map;
    if (!db) return map;
    for (const ScrapObject& object : scrap.objects) {
        const UID copy = db->NewUID(object.cls);
        // All or nothing: if one object cannot be made, those already made are deleted and the map
        // comes back empty. Callers must check for an empty map before they look up the root.
        if (!copy.IsValid()) {
            for (auto& [orig, made] : map) db->DeleteUID(made);
            return {};
        }
        map[object.original] = copy;
    }
    // Implementation by implementation, so that every UID the data holds goes through the map.
    for (const ScrapObject& object : scrap.objects) {
        HostBoss* to = static_cast<HostBoss*>(BossAt(db, map[object.original]));
        if (!to) continue;
        for (const auto& [id, bytes] : object.data) {
            PMImplBase* target = to->GetImplementation(id);
            if (!target) continue;
            RemapReadStream in(bytes, map);
            target->ReadWrite(&in, id);
        }
    }
    return map;
}

std::map<UID, UID> CopyTree(IDataBase* db, UID root) { return MakeFromScrap(db, TakeScrap(db, root)); }

// Each hook is called once with the whole map, unlike beforeDelete, which is called for each
// object. Call this when the copies are complete, so that hooks can follow references between
// them.
void RunAfterCopy(IDataBase* db, const std::map<UID, UID>& copies) {
    for (const LayoutItemHooks& hooks : Hooks()) {
        if (hooks.afterCopy) hooks.afterCopy(db, copies);
    }
}

// --- Master items -------------------------------------------------------------------------------

UID CorrespondingMasterPage(IDataBase* db, UID master, int32 position) {
    const std::vector<UID> pages = PagesOf(db, master);
    // The clamp below needs at least one page; with none it would give index -1.
    if (pages.empty()) return kInvalidUID;
    // A position past the end takes the last page and a negative one the first: position 3 on a
    // two-page master gives index 1.
    return pages[static_cast<size_t>(std::min<int32>(std::max<int32>(position, 0), static_cast<int32>(pages.size()) - 1))];
}

std::vector<UID> ItemsOfMasterPage(IDataBase* db, UID masterPage) {
    std::vector<UID> items;
    for (UID layer : ChildrenOf(db, SpreadOf(db, masterPage))) {
        for (UID item : ChildrenOf(db, layer)) {
            if (IsPageItem(db, item) && OwnerPage(db, item) == masterPage) items.push_back(item);
        }
    }
    return items;
}

// Lists the items of the page's own master first, then those of the master it is based on, and so
// on. Each item is paired with the master page it lies on. A master page itself gets an empty
// list.
std::vector<MasterItemSource> MasterChainItems(IDataBase* db, UID page) {
    std::vector<MasterItemSource> result;
    InterfacePtr<IPageMaster> pm = Get<IPageMaster>(db, page);
    if (!pm || pm->IsMasterPage()) return result;
    InterfacePtr<ISpread> spread = Get<ISpread>(db, SpreadOf(db, page));
    int32 position = spread ? spread->GetPageIndex(page) : 0;
    std::set<UID> seen;  // a damaged chain must not loop
    for (UID master = pm->GetMasterSpreadUID(); master.IsValid() && seen.insert(master).second;) {
        const UID masterPage = CorrespondingMasterPage(db, master, position);
        if (!masterPage.IsValid()) break;
        for (UID item : ItemsOfMasterPage(db, masterPage)) result.push_back({item, masterPage});
        InterfacePtr<ISpread> ms = Get<ISpread>(db, master);
        // The position is taken anew at each step, from the page actually used. A page at index 1
        // whose master has one page uses index 0 there, and so index 0 in the next master too,
        // even if that one has two pages.
        position = ms ? ms->GetPageIndex(masterPage) : 0;
        InterfacePtr<IMasterSpread> data = Get<IMasterSpread>(db, master);
        master = data ? data->GetBasedOnUID() : kInvalidUID;
    }
    return result;
}

std::vector<MasterItemSource> ShownMasterItems(IDataBase* db, UID page) {
    std::vector<MasterItemSource> shown;
    InterfacePtr<IPageOverrides> overrides = Get<IPageOverrides>(db, page);
    for (const MasterItemSource& source : MasterChainItems(db, page)) {
        // Any entry for the master item hides it, even one whose local item is invalid. That is
        // why ForgetOverridesOf keeps the entry when an override copy is deleted: the master item
        // does not reappear.
        if (!overrides || overrides->FindMasterItem(source.item) < 0) shown.push_back(source);
    }
    return shown;
}

void RemoveSectionsAt(IDataBase* db, UID page) {
    InterfacePtr<ISectionList> sections = GetDocList<ISectionList>(db);
    if (!sections) return;
    // Repeats until no section starts at the page, in case several do. Each section leaves the
    // list before it is deleted, so the next search cannot find it again.
    for (UID section = sections->FindSectionStartingAt(page); section.IsValid();
         section = sections->FindSectionStartingAt(page)) {
        sections->RemoveSection(section);
        db->DeleteUID(section);
    }
}

}  // namespace layout

void InitNewDocumentLayout(IDataBase* db, int32 pages) {
    using namespace layout;
    InterfacePtr<ILayerList> layers = GetDocList<ILayerList>(db);
    InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(db);
    InterfacePtr<IMasterSpreadList> masters = GetDocList<IMasterSpreadList>(db);
    // A document that already has layers is left alone, so a second call adds nothing.
    if (!layers || !spreads || !masters || layers->GetCount() > 0) return;

    const UID pagesLayer = db->NewUID(kLayerBoss);
    const UID layer1 = db->NewUID(kLayerBoss);
    Get<IDocumentLayer>(db, pagesLayer)->SetName(PMString(kPagesLayerName));
    Get<IDocumentLayer>(db, layer1)->SetName(PMString("Layer 1"));
    // The pages layer goes in first because PagesLayer and BuildSpread expect it at index 0. Both
    // layers must be in the list before the first BuildSpread, which makes its spread layers from
    // that list.
    layers->InsertLayer(pagesLayer);
    layers->InsertLayer(layer1);
    layers->SetActiveLayerUID(layer1);

    // The master is made before the spreads because their pages need its UID.
    const UID master = BuildSpread(db, kMasterPagesBoss, 1, kLetterWidth, kLetterHeight);
    InterfacePtr<IMasterSpread> masterData = Get<IMasterSpread>(db, master);
    masterData->SetPrefix(PMString("A"));
    masterData->SetBaseName(PMString("Parent"));
    masters->InsertMasterSpread(master);

    // Makes one single-page spread for each page, and at least one: 3 gives three spreads, while 0
    // or a negative count gives one.
    for (int32 i = 0; i < std::max<int32>(pages, 1); ++i) {
        const UID spread = BuildSpread(db, kSpreadBoss, 1, kLetterWidth, kLetterHeight);
        for (UID page : PagesOf(db, spread)) Get<IPageMaster>(db, page)->SetMasterSpreadUID(master);
        spreads->InsertSpread(spread);
    }
}

}  // namespace hostimpl
