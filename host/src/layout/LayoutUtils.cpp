// LayoutUtils: one call per layout command, and the queries built on the layout lists.
#include "LayoutUtils.h"

#include "ErrorUtils.h"
#include "IAdornmentList.h"
#include "ICommand.h"
#include "IPageItemData.h"
#include "IGeometry.h"
#include "ILayerList.h"
#include "IMasterSpreadList.h"
#include "IPageList.h"
#include "ISectionList.h"
#include "ISpreadList.h"
#include "LayoutCmds.h"
#include "../DataBase.h"
#include "LayoutInternal.h"
#include "Links.h"
#include "PlaceIDs.h"

#include <algorithm>
#include <functional>
#include <set>

using namespace hostimpl::layout;

namespace {

// Processes one layout command and answers its item list afterwards (empty on failure).
UIDList Process(ClassID cls, IDataBase* db, const UIDList& items, const std::function<void(LayoutCmdParams&)>& fill,
                ErrorCode* error = nullptr) {
    // Starts as failure, so a null database, a command that can't be created or one without
    // ILayoutCmdData is reported as kFailure with an empty list.
    ErrorCode err = kFailure;
    UIDList result(db);
    if (db) {
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(cls));
        InterfacePtr<ILayoutCmdData> data(cmd, UseDefaultIID());
        if (cmd && data) {
            // Items, database and parameters must all be in place before ProcessCommand. fill runs
            // synchronously inside this call, which is why the callers' lambdas can capture their
            // arguments by reference.
            cmd->SetItemList(items);
            cmd->SetTargetDataBase(db);
            // Callers pass nullptr when the item list is the command's whole input; an empty
            // std::function tests false and is skipped.
            if (fill) fill(data->Params());
            err = CmdUtils::ProcessCommand(cmd);
            // The list is read back from the command after it ran, not taken from the argument.
            // Creating calls such as AddSpread and CreateGroup depend on this: they start from
            // other items or none and return what the command left there.
            if (err == kSuccess) result = cmd->GetItemList();
        }
    }
    if (error) *error = err;
    return result;
}

// Runs the same path as Process but keeps the status and drops the resulting list, for commands
// whose outcome is only success or failure.
ErrorCode ProcessForError(ClassID cls, IDataBase* db, const UIDList& items,
                          const std::function<void(LayoutCmdParams&)>& fill) {
    ErrorCode err = kFailure;
    Process(cls, db, items, fill, &err);
    return err;
}

// An empty list becomes a reference with the list's database and kInvalidUID. The creating calls
// return this on failure and carry no error code, so their callers have to test the UID.
UIDRef First(const UIDList& list) { return list.IsEmpty() ? UIDRef(list.GetDataBase(), kInvalidUID) : list.GetRef(0); }

// A reference without a database gives a list without one. Process is then handed the same null
// database and fails before it creates a command.
UIDList One(const UIDRef& ref) { return ref.GetDataBase() ? UIDList(ref) : UIDList(); }

// Puts a width and height at the origin, since LayoutCmdParams carries sizes as bounds: a size of
// 612 by 792 becomes the rectangle 0, 0, 612, 792.
PMRect SizeRect(const PMPoint& size) { return PMRect(0, 0, size.X(), size.Y()); }

// Goes around Process because these commands take their argument through IClassIDData, not through
// ILayoutCmdData. The database comes from the item list, so a list without one fails at once.
ErrorCode AdornmentCommand(ClassID cmdClass, const UIDList& items, ClassID adornment) {
    IDataBase* db = items.GetDataBase();
    if (!db) return kFailure;
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(cmdClass));
    InterfacePtr<IClassIDData> data(cmd, UseDefaultIID());
    if (!cmd || !data) return kFailure;
    cmd->SetItemList(items);
    data->Set(adornment);
    return CmdUtils::ProcessCommand(cmd);
}

// The page whose space "page coordinates" means for an object.
UID PageFor(IDataBase* db, UID uid) {
    // The owning page wins. An object that no page owns is measured from the first page of its
    // spread, and kInvalidUID is left only when the spread has no pages.
    const UID owner = OwnerPage(db, uid);
    if (owner.IsValid()) return owner;
    const std::vector<UID> pages = PagesOf(db, SpreadOf(db, uid));
    return pages.empty() ? kInvalidUID : pages.front();
}

// Gives the matrix that takes coordinates in the given space to the object's spread. Spread space
// is the common middle step, so GetTransform can join two of these matrices instead of needing one
// for each pair of spaces.
PMMatrix ToSpread(IDataBase* db, UID uid, CoordinateSpace space) {
    switch (space) {
        case CoordinateSpace::kInner:
            return InnerToSpread(db, uid);
        case CoordinateSpace::kPage:
            // Page coordinates are the page's own inner space, so the page found by PageFor stands
            // in for the object.
            return InnerToSpread(db, PageFor(db, uid));
        case CoordinateSpace::kSpread:
            return PMMatrix();
        case CoordinateSpace::kPasteboard:
            // SpreadToPasteboard runs the opposite way, so its inverse is what leads back to the
            // spread.
            return SpreadToPasteboard(db, SpreadOf(db, uid)).Inverse();
    }
    // Reached only by a value outside the four cases, which GetTransform has already refused
    // through ValidSpace.
    return PMMatrix();
}

// Relies on kInner being the first enumerator and kPasteboard the last. A space added outside that
// range would be refused until this test and the switch in ToSpread are both extended.
bool ValidSpace(CoordinateSpace space) {
    return space >= CoordinateSpace::kInner && space <= CoordinateSpace::kPasteboard;
}

}  // namespace

// --- Spreads and pages --------------------------------------------------------------------------

int32 LayoutUtils::GetSpreadCount(IDataBase* db) {
    InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(db);
    return spreads ? spreads->GetSpreadCount() : 0;
}

UIDRef LayoutUtils::GetNthSpread(IDataBase* db, int32 index) {
    InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(db);
    // Keeps the database even when there is no spread list, so the result differs from a valid one
    // only in its UID.
    return UIDRef(db, spreads ? spreads->GetNthSpreadUID(index) : kInvalidUID);
}

int32 LayoutUtils::GetSpreadIndex(const UIDRef& spread) {
    InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(spread.GetDataBase());
    // Answers -1 when the database has no spread list, because 0 would be a real position.
    return spreads ? spreads->GetSpreadIndex(spread.GetUID()) : -1;
}

int32 LayoutUtils::GetPageCount(IDataBase* db) {
    InterfacePtr<IPageList> pages = GetDocList<IPageList>(db);
    return pages ? pages->GetPageCount() : 0;
}

UIDRef LayoutUtils::GetNthPage(IDataBase* db, int32 index) {
    InterfacePtr<IPageList> pages = GetDocList<IPageList>(db);
    return UIDRef(db, pages ? pages->GetNthPageUID(index) : kInvalidUID);
}

int32 LayoutUtils::GetPageIndex(const UIDRef& page) {
    InterfacePtr<IPageList> pages = GetDocList<IPageList>(page.GetDataBase());
    return pages ? pages->GetPageIndex(page.GetUID()) : -1;
}

PMString LayoutUtils::GetPageName(const UIDRef& page, bool includeSectionPrefix) {
    PMString name;
    InterfacePtr<IPageList> pages = GetDocList<IPageList>(page.GetDataBase());
    if (pages) pages->GetPageString(page.GetUID(), name, includeSectionPrefix, false, true);
    // The name is document data, so it is marked untranslatable to keep it from being looked up as
    // a user interface string.
    name.SetTranslatable(false);
    return name;
}

PMString LayoutUtils::GetSectionMarker(const UIDRef& page) {
    IDataBase* db = page.GetDataBase();
    InterfacePtr<ISectionList> sections = GetDocList<ISectionList>(db);
    // A missing section list turns into kInvalidUID for the lookup, so having no list and having
    // no section both end in an empty marker.
    InterfacePtr<ISection> section = Get<ISection>(db, sections ? sections->GetSectionOfPage(page.GetUID()) : kInvalidUID);
    PMString marker = section ? section->GetMarker() : PMString();
    marker.SetTranslatable(false);
    return marker;
}

PMString LayoutUtils::FormatPageNumber(int32 number, SectionNumbering style) {
    // The qualification is needed: an unqualified call would find this member function first and
    // recurse without end.
    return hostimpl::layout::FormatPageNumber(number, style);
}

bool LayoutUtils::IsMasterPage(const UIDRef& page) {
    InterfacePtr<IPageMaster> pm = Get<IPageMaster>(page.GetDataBase(), page.GetUID());
    return pm && pm->IsMasterPage();
}

UIDRef LayoutUtils::GetSpread(const UIDRef& object) {
    return UIDRef(object.GetDataBase(), SpreadOf(object.GetDataBase(), object.GetUID()));
}

// Answers the owning page or, for an item that no page owns, its spread. The caller must therefore
// not assume that the reference is a page.
UIDRef LayoutUtils::GetOwnerPage(const UIDRef& item, int32* pageIndex) {
    IDataBase* db = item.GetDataBase();
    // Set before anything can return, so the spread fallback and a missing item both leave -1 in
    // the caller's variable.
    if (pageIndex) *pageIndex = -1;
    const UID page = ExistsInDB(item) ? OwnerPage(db, item.GetUID()) : kInvalidUID;
    if (page.IsValid()) {
        if (pageIndex) *pageIndex = GetPageIndex(UIDRef(db, page));
        return UIDRef(db, page);
    }
    return UIDRef(db, ExistsInDB(item) ? SpreadOf(db, item.GetUID()) : kInvalidUID);
}

UIDRef LayoutUtils::AddSpread(IDataBase* db, int32 pages, int32 index, const PMPoint& pageSize) {
    // The item list starts empty but still carries the database. The new spread is taken from the
    // list after the command has run.
    return First(Process(kNewSpreadCmdBoss, db, UIDList(db), [&](LayoutCmdParams& p) {
        p.count = pages;
        p.index = index;
        p.bounds = SizeRect(pageSize);
    }));
}

UIDRef LayoutUtils::DuplicateSpread(const UIDRef& spread, int32 index) {
    return First(Process(kDuplicateSpreadCmdBoss, spread.GetDataBase(), One(spread),
                         [&](LayoutCmdParams& p) { p.index = index; }));
}

ErrorCode LayoutUtils::DeleteSpread(const UIDRef& spread) {
    return ProcessForError(kDeleteSpreadCmdBoss, spread.GetDataBase(), One(spread), nullptr);
}

UIDRef LayoutUtils::AddPage(const UIDRef& spread, int32 index, const PMPoint& pageSize) {
    IDataBase* db = spread.GetDataBase();
    return First(Process(kNewPageCmdBoss, db, UIDList(db), [&](LayoutCmdParams& p) {
        // The spread that receives the page travels in target, not in the item list, because the
        // first entry of that list is what gets returned as the new page.
        p.target = spread.GetUID();
        p.index = index;
        p.bounds = SizeRect(pageSize);
    }));
}

ErrorCode LayoutUtils::DeletePage(const UIDRef& page) {
    return ProcessForError(kDeletePageCmdBoss, page.GetDataBase(), One(page), nullptr);
}

// --- Masters ------------------------------------------------------------------------------------

UIDRef LayoutUtils::CreateMasterSpread(IDataBase* db, const PMString& prefix, const PMString& name, int32 pages,
                                       UID basedOn) {
    return First(Process(kNewMasterSpreadCmdBoss, db, UIDList(db), [&](LayoutCmdParams& p) {
        p.prefix = prefix;
        p.name = name;
        p.count = pages;
        // The master to build on travels in other, the same field SetMasterBasedOn uses, so both
        // calls hand it over in the same way.
        p.other = basedOn;
    }));
}

ErrorCode LayoutUtils::SetMasterBasedOn(const UIDRef& master, UID basedOn) {
    return ProcessForError(kSetMasterSpreadCmdBoss, master.GetDataBase(), One(master), [&](LayoutCmdParams& p) {
        // RenameMaster uses the same command, so the mask has to say which fields this call means.
        // Prefix and name stay unflagged, as they hold nothing meant for the master.
        p.mask = LayoutCmdParams::kBasedOn;
        p.other = basedOn;
    });
}

ErrorCode LayoutUtils::RenameMaster(const UIDRef& master, const PMString& prefix, const PMString& name) {
    return ProcessForError(kSetMasterSpreadCmdBoss, master.GetDataBase(), One(master), [&](LayoutCmdParams& p) {
        // Both bits are set, so prefix and name are always given together. A caller who wants to
        // change one must pass the current value of the other.
        p.mask = LayoutCmdParams::kPrefix | LayoutCmdParams::kName;
        p.prefix = prefix;
        p.name = name;
    });
}

ErrorCode LayoutUtils::DeleteMasterSpread(const UIDRef& master) {
    return ProcessForError(kDeleteMasterSpreadCmdBoss, master.GetDataBase(), One(master), nullptr);
}

ErrorCode LayoutUtils::ApplyMaster(const UIDRef& page, UID master) {
    return ProcessForError(kApplyMasterCmdBoss, page.GetDataBase(), One(page),
                           [&](LayoutCmdParams& p) { p.other = master; });
}

// Compares name and prefix master by master in list order, so the first master matching either way
// wins. If the first master has the prefix "B" and the second is named "B", a search for "B" finds
// the first.
UIDRef LayoutUtils::FindMasterSpread(IDataBase* db, const PMString& nameOrPrefix) {
    InterfacePtr<IMasterSpreadList> masters = GetDocList<IMasterSpreadList>(db);
    for (int32 i = 0; masters && i < masters->GetMasterSpreadCount(); ++i) {
        const UID uid = masters->GetNthMasterSpreadUID(i);
        InterfacePtr<IMasterSpread> m = Get<IMasterSpread>(db, uid);
        if (m && (m->GetName() == nameOrPrefix || m->GetPrefix() == nameOrPrefix)) return UIDRef(db, uid);
    }
    return UIDRef(db, kInvalidUID);
}

UID LayoutUtils::GetAppliedMaster(const UIDRef& page) {
    InterfacePtr<IPageMaster> pm = Get<IPageMaster>(page.GetDataBase(), page.GetUID());
    return pm ? pm->GetMasterSpreadUID() : kInvalidUID;
}

PMString LayoutUtils::GetMasterName(IDataBase* db, UID master) {
    PMString name;
    // An invalid UID means that no master is applied and has its own name. A valid UID without an
    // IMasterSpread leaves the string empty, so the two cases can be told apart.
    if (!master.IsValid()) {
        name = PMString(kNoMasterName);
    } else if (InterfacePtr<IMasterSpread> m = Get<IMasterSpread>(db, master)) {
        name = m->GetName();
    }
    name.SetTranslatable(false);
    return name;
}

UIDList LayoutUtils::GetShownMasterItems(const UIDRef& page) {
    IDataBase* db = page.GetDataBase();
    UIDList items(db);
    // Only the item of each source is kept, in the order ShownMasterItems gives them. These are
    // UIDs of the master's items, not of copies on the page.
    for (const MasterItemSource& source : ShownMasterItems(db, page.GetUID())) items.Append(source.item);
    return items;
}

UIDList LayoutUtils::OverrideMasterItems(const UIDRef& page, const UIDList& masterItems) {
    // The page goes in target while the list holds master items. DetachMasterItems issues the same
    // command and treats the list it leaves as the copies made on the page.
    return Process(kOverrideMasterItemCmdBoss, page.GetDataBase(), masterItems,
                   [&](LayoutCmdParams& p) { p.target = page.GetUID(); });
}

// Works backwards from a local item to its master item. The link is looked up in the pages'
// override lists, so the search walks the document pages until one list knows the item, and its
// cost grows with the page count.
UID LayoutUtils::GetOverriddenMasterItem(const UIDRef& item) {
    IDataBase* db = item.GetDataBase();
    if (!IsPageItem(db, item.GetUID())) return kInvalidUID;
    for (UID page : DocumentPages(db)) {
        InterfacePtr<IPageOverrides> overrides = Get<IPageOverrides>(db, page);
        const int32 at = overrides ? overrides->FindLocalItem(item.GetUID()) : -1;
        if (at >= 0) return overrides->GetNth(at).masterItem;
    }
    return kInvalidUID;
}

ErrorCode LayoutUtils::DetachOverrides(const UIDList& items) {
    return ProcessForError(kDetachOverrideCmdBoss, items.GetDataBase(), items, nullptr);
}

ErrorCode LayoutUtils::DetachMasterItems(const UIDList& pages, int32 options, int32 itemKinds) {
    // Only the default options together with all item kinds are supported; any other combination
    // is refused before the document is touched.
    if (options != kDetachMasterItemsDefault || itemKinds != kDetachAllMasterItemKinds) return kInvalidParameterError;
    IDataBase* db = pages.GetDataBase();
    if (!db || pages.IsEmpty()) return kFailure;
    const std::vector<UID> documentPages = DocumentPages(db);
    // All pages are checked before the sequence begins. With three pages of which the third is not
    // a document page, the call fails without having changed the first two.
    for (UID page : pages) {
        if (std::find(documentPages.begin(), documentPages.end(), page) == documentPages.end()) return kFailure;
    }
    // The sequence binds the override and detach commands of all pages into one unit. From here
    // on, each way out has to pass through EndCommandSequence.
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    // A specific error that is already recorded globally is preferred to the plain kFailure.
    if (!sequence) return ErrorUtils::PMGetGlobalErrorCode() != kSuccess ? ErrorUtils::PMGetGlobalErrorCode() : kFailure;
    for (UID page : pages) {
        UIDList items(db);
        for (UID item : GetShownMasterItems(UIDRef(db, page))) {
            // Flagged items are left out, so they are neither copied to the page nor detached and
            // go on being shown from the master.
            if (!IsMasterItemFlagSet(UIDRef(db, item))) items.Append(item);
        }
        // A page with nothing left to detach is skipped, so an empty list is not sent to the
        // override command, nor counted as a failure.
        if (items.IsEmpty()) continue;
        ErrorCode err = kSuccess;
        // Detaching takes two steps: the override puts copies on the page, then the second command
        // detaches those. The second must get copies and not items, since items are the master's
        // own objects.
        const UIDList copies = Process(kOverrideMasterItemCmdBoss, db, items,
                                       [&](LayoutCmdParams& p) { p.target = page; }, &err);
        if (err == kSuccess) err = ProcessForError(kDetachOverrideCmdBoss, db, copies, nullptr);
        if (err != kSuccess) {
            // err is not returned, so a failure must be in the global error code by the time the
            // sequence ends. A code that is already set is kept, as it comes from nearer the
            // cause.
            if (ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(err);
            // Leaves the loop instead of returning, so that the open sequence is still closed
            // below.
            break;
        }
    }
    return CmdUtils::EndCommandSequence(sequence);
}

bool LayoutUtils::IsMasterItemFlagSet(const UIDRef& item) {
    IDataBase* db = item.GetDataBase();
    // A missing database or a UID that is not a page item counts as not flagged, so callers can
    // test any reference without checking it first.
    if (!db || !IsPageItem(db, item.GetUID())) return false;
    InterfacePtr<IMasterItemData> flag = Get<IMasterItemData>(db, item.GetUID());
    return flag && flag->IsFlagSet();
}

ErrorCode LayoutUtils::SetMasterItemFlag(const UIDList& items, bool set) {
    return ProcessForError(kSetMasterItemFlagCmdBoss, items.GetDataBase(), items,
                           [&](LayoutCmdParams& p) { p.flag = set; });
}

ErrorCode LayoutUtils::RemoveLocalOverrides(const UIDList& pages) {
    return ProcessForError(kRemoveLocalOverridesCmdBoss, pages.GetDataBase(), pages, nullptr);
}

// Follows the based-on chain upwards from master itself, so a master counts as based on itself. An
// invalid starting master gives false, even when ancestor is invalid too.
bool LayoutUtils::IsBasedOn(IDataBase* db, UID master, UID ancestor) {
    // The step limit ends the walk if the chain loops back on itself, for example A based on B and
    // B based on A, when looking for a third master.
    for (int32 guard = 0; master.IsValid() && guard < 10000; ++guard) {
        if (master == ancestor) return true;
        InterfacePtr<IMasterSpread> m = Get<IMasterSpread>(db, master);
        master = m ? m->GetBasedOnUID() : kInvalidUID;
    }
    return false;
}

int32 LayoutUtils::CountPagesUsingMasters(const UIDList& masters) {
    IDataBase* db = masters.GetDataBase();
    int32 count = 0;
    for (UID page : DocumentPages(db)) {
        InterfacePtr<IPageMaster> pm = Get<IPageMaster>(db, page);
        // The validity test keeps pages without a master out of the count, even if the given list
        // happens to contain kInvalidUID.
        if (pm && pm->GetMasterSpreadUID().IsValid() && masters.Contains(pm->GetMasterSpreadUID())) ++count;
    }
    return count;
}

bool LayoutUtils::FindMasterPage(const UIDRef& page, int32* masterIndex, int32* pageInSpread) {
    IDataBase* db = page.GetDataBase();
    // Results are gathered in locals and written once at the end, so the caller's variables get
    // either a matching pair or -1 in both. The second page of the third master spread gives 2 and
    // 1.
    int32 mi = -1, pi = -1;
    InterfacePtr<IMasterSpreadList> masters = GetDocList<IMasterSpreadList>(db);
    // The page test sits in the loop condition, so a UID that is not a page makes no pass and
    // falls through to the -1 results.
    for (int32 i = 0; masters && IsA(db, page.GetUID(), kPageBoss) && i < masters->GetMasterSpreadCount(); ++i) {
        InterfacePtr<ISpread> spread = Get<ISpread>(db, masters->GetNthMasterSpreadUID(i));
        const int32 at = spread ? spread->GetPageIndex(page.GetUID()) : -1;
        if (at >= 0) {
            mi = i;
            pi = at;
            break;
        }
    }
    if (masterIndex) *masterIndex = mi;
    if (pageInSpread) *pageInSpread = pi;
    return mi >= 0;
}

// --- Layers -------------------------------------------------------------------------------------

UIDRef LayoutUtils::AddLayer(IDataBase* db, const PMString& name, int32 index) {
    return First(Process(kNewLayerCmdBoss, db, UIDList(db), [&](LayoutCmdParams& p) {
        p.name = name;
        p.index = index;
    }));
}

UIDRef LayoutUtils::FindLayer(IDataBase* db, const PMString& name) {
    InterfacePtr<ILayerList> layers = GetDocList<ILayerList>(db);
    for (int32 i = 0; layers && i < layers->GetCount(); ++i) {
        InterfacePtr<IDocumentLayer> layer = Get<IDocumentLayer>(db, layers->GetNthLayerUID(i));
        // Names are compared exactly and the first layer in list order wins, so a later layer with
        // the same name is not found.
        if (layer && layer->GetName() == name) return UIDRef(db, layers->GetNthLayerUID(i));
    }
    return UIDRef(db, kInvalidUID);
}

ErrorCode LayoutUtils::SetLayerVisible(const UIDRef& layer, bool visible) {
    return ProcessForError(kSetLayerCmdBoss, layer.GetDataBase(), One(layer), [&](LayoutCmdParams& p) {
        // All the layer setters share one command, and the mask tells it which property is meant.
        // Visibility travels in flag.
        p.mask = LayoutCmdParams::kVisible;
        p.flag = visible;
    });
}

ErrorCode LayoutUtils::SetLayerLocked(const UIDRef& layer, bool locked) {
    return ProcessForError(kSetLayerCmdBoss, layer.GetDataBase(), One(layer), [&](LayoutCmdParams& p) {
        // The lock state has its own field, flag2, because flag belongs to visibility. Putting it
        // in flag would leave the flagged property without its value.
        p.mask = LayoutCmdParams::kLocked;
        p.flag2 = locked;
    });
}

// Writes the lock straight to the layer instead of processing a command as SetLayerLocked does,
// with recording switched off for that one write.
ErrorCode LayoutUtils::SetLayerLockedForPass(const UIDRef& layer, bool locked) {
    IDataBase* db = layer.GetDataBase();
    InterfacePtr<ILayerList> layers(db ? UIDRef(db, db->GetRootUID()) : UIDRef(), UseDefaultIID());
    // Accepts only layers at index 1 or above, which shuts out the entry at index 0 as well as a
    // UID for which the list gives a negative index.
    if (!layers || layers->GetLayerIndex(layer.GetUID()) < 1) return kFailure;
    InterfacePtr<IDocumentLayer> docLayer(layer, UseDefaultIID());
    hostimpl::HostDataBase* hostDB = hostimpl::AsHostDataBase(db);
    if (!docLayer || !hostDB) return kFailure;
    // All checks come before this switch, and no return may be placed between the two calls, or
    // later changes to the database would stay unrecorded.
    hostDB->SetUnrecorded(true);
    docLayer->SetLocked(locked);
    hostDB->SetUnrecorded(false);
    return kSuccess;
}

ErrorCode LayoutUtils::SetActiveLayer(const UIDRef& layer) {
    // Being active needs no value, so the mask bit alone is the request. No counterpart exists to
    // deactivate a layer; another one is made active instead.
    return ProcessForError(kSetLayerCmdBoss, layer.GetDataBase(), One(layer),
                           [&](LayoutCmdParams& p) { p.mask = LayoutCmdParams::kActive; });
}

ErrorCode LayoutUtils::RenameLayer(const UIDRef& layer, const PMString& name) {
    return ProcessForError(kSetLayerCmdBoss, layer.GetDataBase(), One(layer), [&](LayoutCmdParams& p) {
        p.mask = LayoutCmdParams::kName;
        p.name = name;
    });
}

ErrorCode LayoutUtils::DeleteLayer(const UIDRef& layer) {
    return ProcessForError(kDeleteLayerCmdBoss, layer.GetDataBase(), One(layer), nullptr);
}

ErrorCode LayoutUtils::MoveToLayer(const UIDList& items, UID docLayer) {
    return ProcessForError(kMoveToLayerCmdBoss, items.GetDataBase(), items,
                           [&](LayoutCmdParams& p) { p.other = docLayer; });
}

// Maps a document layer to the layer that represents it in one spread. Page items live under the
// latter, which is why CreateFrame makes the same step.
UIDRef LayoutUtils::GetSpreadLayer(const UIDRef& spread, UID docLayer) {
    InterfacePtr<ISpread> s = Get<ISpread>(spread.GetDataBase(), spread.GetUID());
    return UIDRef(spread.GetDataBase(), s ? s->GetSpreadLayerUID(docLayer) : kInvalidUID);
}

ErrorCode LayoutUtils::GetSpreadLayers(const UIDRef& spread, UIDList& layers, bool includePagesLayer) {
    IDataBase* db = spread.GetDataBase();
    // Replaces whatever the caller's list held, even when the call then fails, and ties the list
    // to the spread's database.
    layers = UIDList(db);
    if (!IsSpread(db, spread.GetUID())) return kFailure;
    for (UID child : ChildrenOf(db, spread.GetUID())) {
        InterfacePtr<ISpreadLayer> layer = Get<ISpreadLayer>(db, child);
        // Every child of a spread is expected to be a spread layer. One that isn't ends the call
        // with kFailure, and the list then holds only the layers gathered before it.
        if (!layer) return kFailure;
        if (includePagesLayer || !layer->IsPagesLayer()) layers.Append(child);
    }
    return kSuccess;
}

// --- Sections -----------------------------------------------------------------------------------

UIDRef LayoutUtils::AddSection(const UIDRef& startPage, const PMString& prefix, int32 startNumber,
                               bool continueNumbering, SectionNumbering style, const PMString& marker,
                               bool includePrefix) {
    IDataBase* db = startPage.GetDataBase();
    return First(Process(kSetSectionCmdBoss, db, UIDList(db), [&](LayoutCmdParams& p) {
        // The start page goes in target and the item list begins empty, so the section returned is
        // the one the command leaves there.
        p.target = startPage.GetUID();
        p.prefix = prefix;
        p.number = startNumber;
        p.flag = continueNumbering;
        // kind is a plain int32 whose meaning depends on the command: the numbering style for a
        // section, the content type in CreateFrame and the placed kind in PlaceGraphic.
        p.kind = static_cast<int32>(style);
        p.name = marker;
        p.includePrefix = includePrefix;
    }));
}

ErrorCode LayoutUtils::DeleteSection(const UIDRef& section) {
    return ProcessForError(kDeleteSectionCmdBoss, section.GetDataBase(), One(section), nullptr);
}

// --- Page items ---------------------------------------------------------------------------------

UIDRef LayoutUtils::CreateFrame(const UIDRef& where, const PMRect& bounds, FrameContent content, UID layer) {
    IDataBase* db = where.GetDataBase();
    const UID uid = where.GetUID();
    // A UID that is neither a page nor a spread is used directly as the parent, with bounds
    // already taken to be in its space.
    UID parent = uid;
    PMRect parentBounds = bounds;
    // Checked as given: taken into the parent's space, a NaN edge would vanish in the bounds of
    // the corners instead of being refused.
    if (!RectProblem(bounds).empty()) return UIDRef(db, kInvalidUID);
    if (IsA(db, uid, kPageBoss) || IsSpread(db, uid)) {
        InterfacePtr<ILayerList> layers = GetDocList<ILayerList>(db);
        InterfacePtr<ISpread> spread = Get<ISpread>(db, SpreadOf(db, uid));
        if (!layers || !spread) return UIDRef(db, kInvalidUID);
        // The layer argument is a document layer, with the active layer as default. Either has to
        // be turned into this spread's own layer, which becomes the frame's parent.
        parent = spread->GetSpreadLayerUID(layer.IsValid() ? layer : layers->GetActiveLayerUID());
        // Bounds given for a page are in page coordinates and must be moved into the parent's
        // space; for a spread they pass unchanged. If the page's matrix shifts x by 612, a left
        // edge of 36 becomes 648.
        if (IsA(db, uid, kPageBoss)) parentBounds = InnerToParent(db, uid).TransformRect(bounds);
    }
    return First(Process(kNewFrameCmdBoss, db, UIDList(db), [&](LayoutCmdParams& p) {
        p.target = parent;
        p.bounds = parentBounds;
        p.kind = static_cast<int32>(content);
    }));
}

UIDRef LayoutUtils::PlaceGraphic(const UIDRef& frame, const PMString& path, PlacedKind kind, int32 pdfPage,
                                 const PMString& assetName) {
    return First(Process(kPlaceGraphicCmdBoss, frame.GetDataBase(), One(frame), [&](LayoutCmdParams& p) {
        // The file path travels in name and the page of a PDF in number, because the parameter
        // block is shared by all layout commands.
        p.name = path;
        p.kind = static_cast<int32>(kind);
        p.number = pdfPage;
        p.assetName = assetName;
    }));
}

ErrorCode LinkUtils::UpdateLink(const UIDRef& item) {
    return ProcessForError(kUpdateLinkCmdBoss, item.GetDataBase(), One(item), nullptr);
}

ErrorCode LinkUtils::Relink(const UIDRef& item, const PMString& path, const PMString& assetName) {
    return ProcessForError(kRelinkCmdBoss, item.GetDataBase(), One(item), [&](LayoutCmdParams& p) {
        p.name = path;
        p.assetName = assetName;
    });
}

UIDRef LayoutUtils::CreateGroup(const UIDList& items) {
    return First(Process(kGroupCmdBoss, items.GetDataBase(), items, nullptr));
}

UIDList LayoutUtils::Ungroup(const UIDRef& group) {
    // Returns the list that the command leaves, which is empty on failure. No error code is given,
    // so an empty list is the only sign that it failed.
    return Process(kUngroupCmdBoss, group.GetDataBase(), One(group), nullptr);
}

UIDList LayoutUtils::Duplicate(const UIDList& items, const PMPoint& offset, UID targetSpreadLayer) {
    return Process(kDuplicateCmdBoss, items.GetDataBase(), items, [&](LayoutCmdParams& p) {
        p.offset = offset;
        p.other = targetSpreadLayer;
    });
}

ErrorCode LayoutUtils::DeleteItems(const UIDList& items) {
    return ProcessForError(kDeleteCmdBoss, items.GetDataBase(), items, nullptr);
}

ErrorCode LayoutUtils::MoveItems(const UIDList& items, const PMPoint& offsetInSpread) {
    return ProcessForError(kMoveItemsCmdBoss, items.GetDataBase(), items,
                           [&](LayoutCmdParams& p) { p.offset = offsetInSpread; });
}

ErrorCode LayoutUtils::MoveToIndex(const UIDRef& item, int32 index, UID spreadLayer) {
    return ProcessForError(kMoveToIndexCmdBoss, item.GetDataBase(), One(item), [&](LayoutCmdParams& p) {
        p.index = index;
        p.other = spreadLayer;
    });
}

ErrorCode LayoutUtils::ResizeItem(const UIDRef& item, const PMRect& boundsInParent) {
    return ProcessForError(kResizeItemCmdBoss, item.GetDataBase(), One(item),
                           [&](LayoutCmdParams& p) { p.bounds = boundsInParent; });
}

ErrorCode LayoutUtils::SetLocked(const UIDList& items, bool locked) {
    return ProcessForError(kSetLockCmdBoss, items.GetDataBase(), items, [&](LayoutCmdParams& p) { p.flag = locked; });
}

ErrorCode LayoutUtils::SetGraphicAttributes(const UIDList& items, const GraphicAttributes& attributes, uint32 mask) {
    return ProcessForError(kSetGraphicAttrCmdBoss, items.GetDataBase(), items, [&](LayoutCmdParams& p) {
        p.attributes = attributes;
        // The mask comes from the caller, unlike in the layer and master setters, which fix it
        // themselves. It has to match the attributes that were really filled in.
        p.mask = mask;
    });
}

ErrorCode LayoutUtils::SetFrameContent(const UIDList& frames, FrameContent content) {
    return ProcessForError(kSetFrameContentCmdBoss, frames.GetDataBase(), frames,
                           [&](LayoutCmdParams& p) { p.kind = static_cast<int32>(content); });
}

ErrorCode LayoutUtils::AddAdornment(const UIDList& items, ClassID adornment) {
    return AdornmentCommand(kAddAdornmentCmdBoss, items, adornment);
}

ErrorCode LayoutUtils::RemoveAdornment(const UIDList& items, ClassID adornment) {
    return AdornmentCommand(kRemoveAdornmentCmdBoss, items, adornment);
}

bool LayoutUtils::HasAdornment(const UIDRef& item, ClassID adornment) {
    InterfacePtr<IAdornmentList> list = Get<IAdornmentList>(item.GetDataBase(), item.GetUID());
    return list && list->HasAdornment(adornment);
}

PMString LayoutUtils::GetItemLabel(const UIDRef& item) {
    IDataBase* db = item.GetDataBase();
    // The UID is checked before an interface is requested on the reference, so a stale item gives
    // an empty label, the same answer as an item without label data.
    if (!db || !db->IsValidUID(item.GetUID())) return PMString();
    InterfacePtr<IItemLabelData> label(item, UseDefaultIID());
    return label ? label->GetLabel() : PMString();
}

ErrorCode LayoutUtils::SetItemLabel(const UIDList& items, const PMString& label) {
    return ProcessForError(kSetItemLabelCmdBoss, items.GetDataBase(), items, [&](LayoutCmdParams& p) { p.name = label; });
}

// Judged by IsEditable instead of by reading a lock flag directly. An item that doesn't exist is
// reported as not locked, so false does not prove that it can be edited.
bool LayoutUtils::IsLocked(const UIDRef& item) {
    return ExistsInDB(item) && !IsEditable(item.GetDataBase(), item.GetUID());
}

// --- Geometry -----------------------------------------------------------------------------------

bool LayoutUtils::GetTransform(const UIDRef& object, CoordinateSpace from, CoordinateSpace to, PMMatrix& matrix) {
    // Set to identity before any check, because the matrix getters below ignore the return value
    // and hand this out on failure.
    matrix = PMMatrix();
    IDataBase* db = object.GetDataBase();
    if (!ExistsInDB(object) || !SpreadOf(db, object.GetUID()).IsValid() || !ValidSpace(from) || !ValidSpace(to)) {
        return false;
    }
    // Goes from the source space to the spread and then back out to the target space; the left
    // factor applies first. If the item's origin lies at x 700 in the spread and its page at 612,
    // inner to page gives 700 - 612 = 88.
    matrix = ToSpread(db, object.GetUID(), from) * ToSpread(db, object.GetUID(), to).Inverse();
    return true;
}

// A failed lookup gives the identity matrix, which looks the same as a real one for an unmoved
// object. Callers who must tell them apart need GetTransform.
PMMatrix LayoutUtils::GetInnerToSpreadMatrix(const UIDRef& object) {
    PMMatrix m;
    GetTransform(object, CoordinateSpace::kInner, CoordinateSpace::kSpread, m);
    return m;
}

PMMatrix LayoutUtils::GetInnerToPageMatrix(const UIDRef& object) {
    PMMatrix m;
    GetTransform(object, CoordinateSpace::kInner, CoordinateSpace::kPage, m);
    return m;
}

PMMatrix LayoutUtils::GetInnerToPasteboardMatrix(const UIDRef& object) {
    PMMatrix m;
    GetTransform(object, CoordinateSpace::kInner, CoordinateSpace::kPasteboard, m);
    return m;
}

PMRect LayoutUtils::TransformItemRect(const UIDRef& object, const PMRect& rect, CoordinateSpace from,
                                      CoordinateSpace to) {
    PMMatrix m;
    // On failure the rectangle comes back unchanged, still in the coordinates of the source space.
    if (!GetTransform(object, from, to, m)) return rect;
    // The result is the upright box around the transformed corners, so for a rotated item it is
    // larger than the item, and transforming it back does not restore the original rectangle.
    return m.TransformRect(rect);
}

PMRect LayoutUtils::GetItemBounds(const UIDRef& object, CoordinateSpace space) {
    // A missing object gives an empty rectangle, but one that exists without a spread gets its
    // inner bounds back untransformed, through the fallback in TransformItemRect.
    if (!ExistsInDB(object)) return PMRect();
    return TransformItemRect(object, InnerBounds(object.GetDataBase(), object.GetUID()), CoordinateSpace::kInner,
                             space);
}

PMRect LayoutUtils::GetItemBoundsInSpread(const UIDRef& object) {
    return GetItemBounds(object, CoordinateSpace::kSpread);
}

// Writes left only on success, so a caller's default value survives when the object is missing or
// belongs to no spread.
bool LayoutUtils::GetPasteboardLeftEdge(const UIDRef& object, PMReal& left) {
    IDataBase* db = object.GetDataBase();
    if (!db || !ExistsInDB(object)) return false;
    InterfacePtr<ISpread> spread = Get<ISpread>(db, SpreadOf(db, object.GetUID()));
    if (!spread) return false;
    left = spread->GetPasteboardBounds().Left();
    return true;
}

// For an item that no page owns, the bounds are relative to the first page of its spread, as
// PageFor decides, so they can lie wholly outside that page.
PMRect LayoutUtils::GetItemBoundsOnPage(const UIDRef& object) { return GetItemBounds(object, CoordinateSpace::kPage); }
