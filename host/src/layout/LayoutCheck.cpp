// The layout's checks across objects, run once a document has been read whole. Each object has
// already refused bytes that are wrong in themselves (its ReadWrite marks the stream damaged);
// what is left is whether the objects agree: the lists name objects of the right classes, the
// trees hang together without cycles, master chains end, sections start at pages, overrides name
// master items. A document that fails is refused whole, so no later code meets a broken layout.
#include "LayoutInternal.h"

#include "ILayerList.h"
#include "IMasterSpreadList.h"
#include "IPageItemData.h"
#include "IPageList.h"
#include "ISectionList.h"
#include "ISpreadList.h"

#include <algorithm>
#include <set>

namespace hostimpl {
namespace layout {

namespace {

constexpr int32 kMaxDepth = 256;

std::string Of(UID uid) { return " (UID " + std::to_string(uid.Get()) + ")"; }

class Checker {
public:
    explicit Checker(IDataBase* db) : fDB(db) {}

    bool Run(std::string& message) {
        InterfacePtr<ILayerList> layers = GetDocList<ILayerList>(fDB);
        InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(fDB);
        InterfacePtr<IMasterSpreadList> masters = GetDocList<IMasterSpreadList>(fDB);
        InterfacePtr<ISectionList> sections = GetDocList<ISectionList>(fDB);
        if (!layers || !spreads || !masters || !sections) return true;  // no document object: refused elsewhere
        const bool ok = Layers(layers) && Spreads(spreads, masters, layers) && Trees() && Masters(masters) &&
                        Sections(sections) && Overrides();
        if (!ok) message = "its layout is inconsistent: " + fWhy;
        return ok;
    }

private:
    bool Fail(const std::string& why) {
        fWhy = why;
        return false;
    }

    bool Layers(ILayerList* layers) {
        if (layers->GetCount() < 2) return Fail("it has no user layer");
        for (int32 i = 0; i < layers->GetCount(); ++i) {
            const UID uid = layers->GetNthLayerUID(i);
            if (!IsA(fDB, uid, kLayerBoss)) return Fail("the layer list names an object that is not a layer" + Of(uid));
        }
        return true;
    }

    // Every spread and master is built like the layer list says: one spread layer per document
    // layer in its order, the first holding pages and at least one of them, the others page items.
    bool Spreads(ISpreadList* spreads, IMasterSpreadList* masters, ILayerList* layers) {
        if (spreads->GetSpreadCount() < 1) return Fail("it has no spread");
        for (int32 i = 0; i < spreads->GetSpreadCount(); ++i) {
            const UID uid = spreads->GetNthSpreadUID(i);
            if (!IsSpread(fDB, uid) || IsMasterSpread(fDB, uid)) {
                return Fail("the spread list names an object that is not a spread" + Of(uid));
            }
            fSpreads.push_back(uid);
        }
        for (int32 i = 0; i < masters->GetMasterSpreadCount(); ++i) {
            const UID uid = masters->GetNthMasterSpreadUID(i);
            if (!IsMasterSpread(fDB, uid))
                return Fail("the master list names an object that is not a master" + Of(uid));
            fSpreads.push_back(uid);
        }
        for (UID spread : fSpreads) {
            if (ParentOf(fDB, spread).IsValid()) return Fail("a spread has a parent" + Of(spread));
            const std::vector<UID> children = ChildrenOf(fDB, spread);
            if (static_cast<int32>(children.size()) != layers->GetCount()) {
                return Fail("a spread's layers do not match the layer list" + Of(spread));
            }
            for (size_t i = 0; i < children.size(); ++i) {
                InterfacePtr<ISpreadLayer> sl = Get<ISpreadLayer>(fDB, children[i]);
                if (!sl || !IsA(fDB, children[i], kSpreadLayerBoss) ||
                    sl->GetDocLayerUID() != layers->GetNthLayerUID(static_cast<int32>(i))) {
                    return Fail("a spread's layers do not match the layer list" + Of(spread));
                }
                const std::vector<UID> held = ChildrenOf(fDB, children[i]);
                if (i == 0 && held.empty()) return Fail("a spread has no page" + Of(spread));
                for (UID item : held) {
                    const bool right = i == 0 ? IsA(fDB, item, kPageBoss) : IsPageItem(fDB, item);
                    if (!right) return Fail("a spread layer holds an object of the wrong kind" + Of(item));
                }
            }
        }
        return true;
    }

    // Parents and children name each other, every child exists, no object is its own ancestor,
    // and pages and spread layers lie in a listed spread.
    bool Trees() {
        const std::set<UID> listed(fSpreads.begin(), fSpreads.end());
        for (UID uid : fDB->GetAllUIDs()) {
            InterfacePtr<IHierarchy> h = Get<IHierarchy>(fDB, uid);
            if (!h) continue;
            const bool pageItem = IsPageItem(fDB, uid);
            for (int32 i = 0; i < h->GetChildCount(); ++i) {
                const UID child = h->GetChildUID(i);
                if (!fDB->IsValidUID(child)) return Fail("an object names a child that does not exist" + Of(uid));
                if (ParentOf(fDB, child) != uid) return Fail("a child does not name its parent" + Of(child));
                // A spread's children are checked with the spread; a page item holds page items only.
                if (pageItem && !IsPageItem(fDB, child)) {
                    return Fail("a page item holds an object that is not a page item" + Of(child));
                }
            }
            if (pageItem && !Swatches(uid)) return false;
            const UID parent = h->GetParentUID();
            if (parent.IsValid()) {
                InterfacePtr<IHierarchy> ph = Get<IHierarchy>(fDB, parent);
                if (!ph || ph->GetChildIndex(uid) < 0) return Fail("a parent does not hold its child" + Of(uid));
            }
            std::set<UID> chain{uid};
            UID up = parent;
            for (int32 depth = 0; up.IsValid(); ++depth, up = ParentOf(fDB, up)) {
                if (depth > kMaxDepth || !chain.insert(up).second) {
                    return Fail("the layout tree has a cycle" + Of(uid));
                }
            }
            const bool mustBeInSpread = IsA(fDB, uid, kPageBoss) || IsA(fDB, uid, kSpreadLayerBoss);
            if (mustBeInSpread && !listed.count(h->GetRootUID()))
                return Fail("a page or layer lies in no spread" + Of(uid));
        }
        return true;
    }

    // A page item's fill and stroke are no swatch or a swatch of the document.
    bool Swatches(UID item) {
        InterfacePtr<IGraphicStyle> style = Get<IGraphicStyle>(fDB, item);
        if (!style) return true;
        const GraphicAttributes a = style->GetAttributes();
        if (!IsNoneOrSwatch(fDB, a.fillSwatch) || !IsNoneOrSwatch(fDB, a.strokeSwatch)) {
            return Fail("a page item's fill or stroke names no swatch" + Of(item));
        }
        return true;
    }

    bool IsListedMaster(UID uid) const {
        InterfacePtr<IMasterSpreadList> masters = GetDocList<IMasterSpreadList>(fDB);
        return masters && masters->GetMasterSpreadIndex(uid) >= 0;
    }

    bool Masters(IMasterSpreadList* masters) {
        for (int32 i = 0; i < masters->GetMasterSpreadCount(); ++i) {
            std::set<UID> chain;
            for (UID m = masters->GetNthMasterSpreadUID(i); m.IsValid();) {
                if (!chain.insert(m).second) return Fail("masters are based on each other in a cycle" + Of(m));
                InterfacePtr<IMasterSpread> data = Get<IMasterSpread>(fDB, m);
                m = data ? data->GetBasedOnUID() : kInvalidUID;
                if (m.IsValid() && !IsListedMaster(m)) return Fail("a master is based on no master" + Of(m));
            }
        }
        for (UID page : DocumentPages(fDB)) {
            InterfacePtr<IPageMaster> pm = Get<IPageMaster>(fDB, page);
            const UID master = pm ? pm->GetMasterSpreadUID() : kInvalidUID;
            if (master.IsValid() && !IsListedMaster(master)) return Fail("a page uses no master" + Of(page));
        }
        return true;
    }

    // Each section starts at a page of the document, no two at the same page. The list is kept in
    // the order of the start pages, but files written before that rule may hold it in the order
    // the sections were made; lookups go by start page, so either order reads the same.
    bool Sections(ISectionList* sections) {
        const std::vector<UID> pages = DocumentPages(fDB);
        std::set<UID> starts;
        for (int32 i = 0; i < sections->GetSectionCount(); ++i) {
            const UID uid = sections->GetNthSectionUID(i);
            InterfacePtr<ISection> section = Get<ISection>(fDB, uid);
            if (!section || !IsA(fDB, uid, kSectionBoss)) return Fail("the section list names no section" + Of(uid));
            const UID start = section->GetStartPageUID();
            if (std::find(pages.begin(), pages.end(), start) == pages.end()) {
                return Fail("a section starts at no page of the document" + Of(uid));
            }
            if (!starts.insert(start).second) return Fail("two sections start at the same page" + Of(uid));
        }
        return true;
    }

    bool Overrides() {
        const std::vector<UID> pages = DocumentPages(fDB);
        const std::set<UID> docPages(pages.begin(), pages.end());
        for (UID uid : fDB->GetAllUIDs()) {
            InterfacePtr<IPageOverrides> overrides = Get<IPageOverrides>(fDB, uid);
            if (!overrides || overrides->GetCount() == 0) continue;
            if (!docPages.count(uid))
                return Fail("a master page or a page outside the document has overrides" + Of(uid));
            for (int32 i = 0; i < overrides->GetCount(); ++i) {
                const IPageOverrides::Entry e = overrides->GetNth(i);
                if (!IsPageItem(fDB, e.masterItem) || !IsListedMaster(SpreadOf(fDB, e.masterItem))) {
                    return Fail("a page overrides an item that is no master item" + Of(uid));
                }
                if (e.localItem.IsValid() &&
                    (!IsPageItem(fDB, e.localItem) || IsMasterSpread(fDB, SpreadOf(fDB, e.localItem)) ||
                     !SpreadOf(fDB, e.localItem).IsValid())) {
                    return Fail("a page's override is no item of the document's spreads" + Of(uid));
                }
            }
        }
        return true;
    }

    IDataBase* fDB;
    std::vector<UID> fSpreads;  // spreads, then masters
    std::string fWhy;
};

}  // namespace

bool CheckLayoutAfterRead(IDataBase* db, std::string& message) { return !db || Checker(db).Run(message); }

}  // namespace layout
}  // namespace hostimpl
