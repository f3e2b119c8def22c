// The layout commands (see LayoutCmds.h for what each reads and answers). Each checks all of its
// input before it changes anything; a refusal sets the global error code.
#include "LayoutInternal.h"

#include "ErrorUtils.h"
#include "FrameFitting.h"
#include "IAdornmentList.h"
#include "IGeometry.h"
#include "ILayerList.h"
#include "IMasterSpreadList.h"
#include "IPageItemData.h"
#include "IPageList.h"
#include "IPlacedContentAttributes.h"
#include "ISectionList.h"
#include "ISpreadList.h"
#include "LayoutCmds.h"
#include "PlaceIDs.h"
#include "../place/PlaceInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>

namespace hostimpl {
namespace layout {

// An empty string means the value is fine, and callers chain on that. NaN and infinities are
// refused along with values outside the range, both ends of which are allowed. For example, -1
// checked against 0 to 100 as "the fill tint" gives "the fill tint -1 is not a finite number from
// 0 to 100". Text beyond the buffer's 159 characters is cut off.
std::string NumberProblem(PMReal value, PMReal least, PMReal most, const std::string& what) {
    if (std::isfinite(value) && value >= least && value <= most) return std::string();
    char text[160];
    std::snprintf(text, sizeof text, "%s %g is not a finite number from %g to %g", what.c_str(), value, least, most);
    return text;
}

// Checks the four edges one by one and reports the first bad one. It does not compare them with
// each other, so an empty or inverted rectangle passes here; commands that need a positive or
// non-negative size test for that themselves.
std::string RectProblem(const PMRect& r) {
    const std::pair<PMReal, const char*> edges[] = {
        {r.Left(), "the left edge"}, {r.Top(), "the top edge"}, {r.Right(), "the right edge"}, {r.Bottom(), "the bottom edge"}};
    for (const auto& e : edges) {
        std::string problem = CoordinateProblem(e.first, e.second);
        if (!problem.empty()) return problem;
    }
    return std::string();
}

// Keeps the first problem found, since each later check runs only while the text is still empty.
// Bounds and offset are looked at whatever the command is, so a command that reads neither is
// still refused if they hold a bad number.
std::string LayoutParamsProblem(const LayoutCmdParams& p) {
    std::string problem = RectProblem(p.bounds);
    if (problem.empty()) problem = CoordinateProblem(p.offset.X(), "the horizontal offset");
    if (problem.empty()) problem = CoordinateProblem(p.offset.Y(), "the vertical offset");
    return problem;
}

// Looks only at the attributes named in the mask, so a field outside it may hold anything; the
// setter is later given the same mask. Swatches are not checked here because that takes a
// database: SetGraphicAttrCmd does it.
std::string GraphicAttributesProblem(const GraphicAttributes& a, uint32 mask) {
    std::string problem;
    if (mask & GraphicAttributes::kFillTint) problem = NumberProblem(a.fillTint, 0, kMaxTint, "the fill tint");
    if (problem.empty() && (mask & GraphicAttributes::kStrokeTint))
        problem = NumberProblem(a.strokeTint, 0, kMaxTint, "the stroke tint");
    if (problem.empty() && (mask & GraphicAttributes::kStrokeWeight))
        problem = NumberProblem(a.strokeWeight, 0, kMaxStrokeWeight, "the stroke weight");
    if (problem.empty() && (mask & GraphicAttributes::kStrokeType) && !IsStrokeType(a.strokeType))
        problem = "the stroke type is no stroke type";
    return problem;
}

namespace {

// Base of the commands that take LayoutCmdParams. Do() checks the coordinates and then hands over
// to DoLayout(), which reads its input from Params() and fItemList. fItemList is input and output
// at once: the commands that make or release objects overwrite it with them through SetResult().
class LayoutCommand : public Command {
public:
    explicit LayoutCommand(BossObject* boss) : Command(boss) {}

protected:
    // Coordinates from outside are checked before anything changes, for every layout command
    // alike: a value the document keeps must be one its file can be read back with.
    void Do() final {
        // Do() is final so that a derived command cannot bypass this check. Nothing has been
        // touched yet when it refuses.
        if (!LayoutParamsProblem(Params()).empty()) return Fail();
        DoLayout();
    }
    virtual void DoLayout() = 0;
    // Falls back to default parameters when the command's boss has no layout data, so callers need
    // no null test. The reference points into the command's own data and must not be kept beyond
    // the command.
    const LayoutCmdParams& Params() const {
        static const LayoutCmdParams kNone;
        InterfacePtr<ILayoutCmdData> data(static_cast<const ICommand*>(this), UseDefaultIID());
        return data ? data->Params() : kNone;  // the command's boss keeps the data alive
    }
    IDataBase* DB() const { return GetTargetDataBase(); }
    // Only records the error; it does not stop the command. Callers therefore write `return
    // Fail();`, which C++ allows because both functions return void.
    void Fail() const { ErrorUtils::PMSetGlobalErrorCode(kFailure); }
    // Replaces the input list with the result. Call it last: after it, fItemList no longer holds
    // the items the command was given.
    void SetResult(const std::vector<UID>& uids) {
        UIDList result(DB());
        for (UID uid : uids) result.Append(uid);
        fItemList = result;
    }
    // Every item exists and passes `test`; an empty list fails.
    template <class Test>
    bool ItemsAre(Test test) const {
        // The test runs only on a UID the database knows, so the predicates passed in may query it
        // directly. Duplicates pass, which is why commands that delete, reparent or count copy the
        // list into a std::set first.
        if (fItemList.IsEmpty() || !DB()) return false;
        for (UID uid : fItemList) {
            if (!DB()->IsValidUID(uid) || !test(uid)) return false;
        }
        return true;
    }
};

// --- Shared checks and steps --------------------------------------------------------------------

bool IsListedSpread(IDataBase* db, UID uid) {
    // Master spreads are kept in a list of their own, so commands that accept pages of either kind
    // ask this and IsListedMaster().
    InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(db);
    return spreads && spreads->GetSpreadIndex(uid) >= 0;
}

bool IsListedMaster(IDataBase* db, UID uid) {
    InterfacePtr<IMasterSpreadList> masters = GetDocList<IMasterSpreadList>(db);
    return masters && masters->GetMasterSpreadIndex(uid) >= 0;
}

bool IsUserLayer(IDataBase* db, UID uid) {
    InterfacePtr<ILayerList> layers = GetDocList<ILayerList>(db);
    // Strictly greater than 0: the layer at index 0 is not a user layer. NewLayerCmd refuses to
    // insert at 0 and DeleteLayerCmd leaves that layer out of its count, so all three must change
    // together.
    return layers && layers->GetLayerIndex(uid) > 0;
}

// A spread layer page items may go on.
bool IsItemLayer(IDataBase* db, UID uid) {
    InterfacePtr<ISpreadLayer> layer = Get<ISpreadLayer>(db, uid);
    return layer && !layer->IsPagesLayer() && IsA(db, uid, kSpreadLayerBoss);
}

// Takes the requested size, else that of the first document page, else Letter, and returns it as a
// rectangle at the origin. A request counts only when both sides are positive: 300 by 0 is ignored
// as a whole, not completed from a page.
PMRect PageSize(IDataBase* db, const PMRect& requested) {
    if (requested.Width() > 0 && requested.Height() > 0) return PMRect(0, 0, requested.Width(), requested.Height());
    const std::vector<UID> pages = DocumentPages(db);
    if (!pages.empty()) {
        const PMRect r = InnerBounds(db, pages.front());
        if (r.Width() > 0 && r.Height() > 0) return PMRect(0, 0, r.Width(), r.Height());
    }
    return PMRect(0, 0, kLetterWidth, kLetterHeight);
}

// New pages are like their neighbour: the nearest older page before them in `order` (else after
// them) gives its size, unless a size was asked for, and for document pages its master.
void MakeLikeNeighbours(IDataBase* db, const std::vector<UID>& order, const std::vector<UID>& fresh, bool sizeGiven,
                        bool documentPages) {
    // Fresh pages must not serve as models for each other: they were all made with the same size,
    // and their masters have not been set yet.
    auto isFresh = [&](UID uid) { return std::find(fresh.begin(), fresh.end(), uid) != fresh.end(); };
    for (UID page : fresh) {
        const auto at = std::find(order.begin(), order.end(), page);
        // A page that is not in `order` has no neighbours to look at and keeps the size it was
        // made with.
        if (at == order.end()) continue;
        UID neighbour;
        // Walks back from the page past other fresh ones. With order [A, x, y, B] and x and y
        // fresh, both take after A; with [x, A] nothing stands before x, so the forward search
        // below finds A.
        for (auto it = at; it != order.begin();) {
            --it;
            if (!isFresh(*it)) {
                neighbour = *it;
                break;
            }
        }
        // Runs only if the backward walk found nothing. It starts at the page itself, which is
        // fresh and so is passed over.
        for (auto it = at; !neighbour.IsValid() && it != order.end(); ++it) {
            if (!isFresh(*it)) neighbour = *it;
        }
        // No older page exists in this order, so the page keeps its size and master as they are.
        if (!neighbour.IsValid()) continue;
        if (!sizeGiven) {
            const PMRect size = InnerBounds(db, neighbour);
            InterfacePtr<IGeometry> geo = Get<IGeometry>(db, page);
            if (geo && size.Width() > 0 && size.Height() > 0) {
                geo->SetInnerBounds(PMRect(0, 0, size.Width(), size.Height()));
            }
        }
        InterfacePtr<IPageMaster> from = Get<IPageMaster>(db, neighbour);
        InterfacePtr<IPageMaster> to = Get<IPageMaster>(db, page);
        // Done even when a size was asked for: the request decides the size, not the master. Pages
        // of a master spread get none here, since for them the master is the based-on link of the
        // whole spread.
        if (documentPages && from && to) to->SetMasterSpreadUID(from->GetMasterSpreadUID());
    }
}

// Must accept exactly the requests PageSize() accepts. If the two disagreed, a page made at a
// requested size would be resized to its neighbour's, or one made at a fallback size would keep
// it.
bool SizeGiven(const PMRect& requested) { return requested.Width() > 0 && requested.Height() > 0; }

// `master` based on `basedOn` would close a cycle.
bool MakesCycle(IDataBase* db, UID master, UID basedOn) {
    // Follows the based-on links upwards from `basedOn`. If B is based on A, then basing A on B
    // walks B, then A, and finds the cycle; basing a master on itself is caught at the first step.
    // The guard ends the walk if the stored links already form a loop that does not contain
    // `master`.
    UID uid = basedOn;
    for (int32 guard = 0; uid.IsValid() && guard < 10000; ++guard) {
        if (uid == master) return true;
        InterfacePtr<IMasterSpread> m = Get<IMasterSpread>(db, uid);
        uid = m ? m->GetBasedOnUID() : kInvalidUID;
    }
    return false;
}

bool IsValidBasedOn(IDataBase* db, UID master, UID basedOn) {
    // An invalid `basedOn` means "based on nothing" and is allowed. For a master still to be made,
    // kInvalidUID is passed as `master`; the walk compares only valid UIDs, so no cycle is
    // reported.
    return !basedOn.IsValid() || (IsListedMaster(db, basedOn) && !MakesCycle(db, master, basedOn));
}

// `except` lets a master keep the prefix it already has; kInvalidUID leaves none out. With no
// master list the loop does not run and the prefix counts as free.
bool PrefixInUse(IDataBase* db, const PMString& prefix, UID except) {
    InterfacePtr<IMasterSpreadList> masters = GetDocList<IMasterSpreadList>(db);
    for (int32 i = 0; masters && i < masters->GetMasterSpreadCount(); ++i) {
        const UID uid = masters->GetNthMasterSpreadUID(i);
        InterfacePtr<IMasterSpread> m = Get<IMasterSpread>(db, uid);
        if (uid != except && m && m->GetPrefix() == prefix) return true;
    }
    return false;
}

// "A", "B", ... "Z", "AA", "AB", ...
PMString NextFreePrefix(IDataBase* db) {
    for (int32 n = 0;; ++n) {
        std::string text;
        // Writes n in letters from the last one forward. For n = 27: 27 % 26 gives 'B', v becomes
        // 27 / 26 - 1 = 0, which puts 'A' in front, then v becomes -1 and the text is "AB". The -1
        // is what makes "AA" follow "Z" (n = 26) without skipping a name.
        for (int32 v = n; v >= 0; v = v / 26 - 1) text.insert(text.begin(), static_cast<char>('A' + v % 26));
        PMString prefix(text);
        prefix.SetTranslatable(false);
        if (!PrefixInUse(db, prefix, kInvalidUID)) return prefix;
    }
}

// Moves an item by `offset` given in spread coordinates, whatever its parent's space is.
void MoveBy(IDataBase* db, UID uid, const PMPoint& offset) {
    InterfacePtr<IGeometry> geo = Get<IGeometry>(db, uid);
    if (!geo) return;
    // Goes to spread space, moves there and comes back. Matrix products apply the left factor
    // first. If the parent scales by 2, an offset of 10 in the spread becomes 5 in the parent's
    // space, so the item still moves by 10 as seen on the spread. The item must already be in the
    // hierarchy, because its parent is looked up here.
    const PMMatrix parentToSpread = InnerToSpread(db, ParentOf(db, uid));
    PMMatrix m = geo->GetInnerToParentMatrix() * parentToSpread;
    m.Translate(offset.X(), offset.Y());
    geo->SetInnerToParentMatrix(m * parentToSpread.Inverse());
}

bool HasAncestorIn(IDataBase* db, UID uid, const UIDList& list) {
    // Starts at the parent, so an item being in the list itself does not count. The walk ends at
    // the first parent that is no page item, such as a spread layer.
    for (UID p = ParentOf(db, uid); IsPageItem(db, p); p = ParentOf(db, p)) {
        if (list.Contains(p)) return true;
    }
    return false;
}

// The common test of the commands that move, resize, delete or regroup items. Commands that must
// also work on locked items use IsPageItem() alone.
bool EditablePageItem(IDataBase* db, UID uid) { return IsPageItem(db, uid) && IsEditable(db, uid); }

// --- Spreads and pages --------------------------------------------------------------------------

class NewSpreadCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const LayoutCmdParams& p = Params();
        InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(db);
        // An index equal to the spread count is allowed and means after the last spread; -1 is
        // handed to InsertSpread() as it is.
        if (!spreads || p.count < 1 || p.count > kMaxSpreadPages || p.index < -1 ||
            p.index > spreads->GetSpreadCount()) {
            return Fail();
        }
        const PMRect size = PageSize(db, p.bounds);
        const UID spread = BuildSpread(db, kSpreadBoss, p.count, size.Width(), size.Height());
        // The order of these steps matters. The spread goes into the list first, because
        // MakeLikeNeighbours() looks its pages up in the document's page order and skips those it
        // cannot find. That call may change page sizes, so the pages are laid out after it.
        spreads->InsertSpread(spread, p.index);
        MakeLikeNeighbours(db, DocumentPages(db), PagesOf(db, spread), SizeGiven(p.bounds), true);
        LayOutPages(db, spread);
        SetResult({spread});
    }
    PMString CreateName() const override { return PMString("New Spread"); }
};

// Deletes whole spreads with their pages and the sections starting on them. The document must be
// left with at least one spread.
class DeleteSpreadCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(db);
        // Without the set, a spread listed twice would be deleted twice and would also count twice
        // against the spreads that must remain.
        std::set<UID> unique(fItemList.begin(), fItemList.end());
        if (!spreads || !ItemsAre([&](UID uid) { return IsListedSpread(db, uid); }) ||
            static_cast<int32>(unique.size()) >= spreads->GetSpreadCount()) {
            return Fail();
        }
        for (UID spread : unique) {
            // Sections are removed while the pages they start on can still be found through the
            // spread. The spread then leaves the list before its tree is deleted, so the list does
            // not name a deleted object.
            for (UID page : PagesOf(db, spread)) RemoveSectionsAt(db, page);
            spreads->RemoveSpread(spread);
            DeleteTree(db, spread);
        }
    }
    PMString CreateName() const override { return PMString("Delete Spread"); }
};

// Carries the UIDs of the duplicated spread and its copy to the responders. DuplicateSpreadCmd
// creates it, fills it and sends it within one run.
class DuplicateSpreadSignalData : public CPMUnknown<IDuplicateSpreadSignalData> {
public:
    explicit DuplicateSpreadSignalData(BossObject* boss) : CPMUnknown<IDuplicateSpreadSignalData>(boss) {}
    const UIDList& GetSourceSpreads() const override { return fSources; }
    const UIDList& GetNewSpreads() const override { return fCopies; }
    // Not part of the interface responders see, so they can only read the lists. The command
    // reaches it by casting to this class and must call it before the signal goes out.
    void Set(const UIDList& sources, const UIDList& copies) {
        fSources = sources;
        fCopies = copies;
    }

private:
    UIDList fSources;
    UIDList fCopies;
};

// Copies one spread with everything below it, puts the copy in the spread list, lets the copy
// hooks run and then tells the responders.
class DuplicateSpreadCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(db);
        const LayoutCmdParams& p = Params();
        if (!spreads || fItemList.Length() != 1 || !IsListedSpread(db, fItemList[0]) || p.index < -1 ||
            p.index > spreads->GetSpreadCount()) {
            return Fail();
        }
        const UID original = fItemList[0];
        // Maps each original in the tree to its copy; an empty map means that copying failed. The
        // spread's own copy is looked up in it below.
        const std::map<UID, UID> copies = CopyTree(db, original);
        if (copies.empty()) return Fail();
        const UID copy = copies.at(original);
        // Without an index the copy goes right after its original: an original at 2 puts the copy
        // at 3.
        spreads->InsertSpread(copy, p.index < 0 ? spreads->GetSpreadIndex(original) + 1 : p.index);
        RunAfterCopy(db, copies);
        // Responders hear of it inside the command, so what they change is undone with it; one
        // that sets the global error code refuses the duplication.
        InterfacePtr<IDuplicateSpreadSignalData> signal(
            CreateObject2<IDuplicateSpreadSignalData>(kDuplicateSpreadSignalBoss));
        if (!signal) return Fail();
        // The cast holds only because RegisterLayoutCommands() registers DuplicateSpreadSignalData
        // as this boss's implementation of the interface. Registering another class there would
        // break it.
        static_cast<DuplicateSpreadSignalData*>(signal.get())->Set(UIDList(UIDRef(db, original)),
                                                                   UIDList(UIDRef(db, copy)));
        if (SendResponderSignal(kDuplicateSpreadSignalResponderService, signal) != kSuccess) return Fail();
        SetResult({copy});
    }
    PMString CreateName() const override { return PMString("Duplicate Spread"); }
};

// Adds pages to one existing spread, which may be a document spread or a master spread. The index
// counts the pages of that spread, not those of the document.
class NewPageCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const LayoutCmdParams& p = Params();
        const UID spread = p.target;
        InterfacePtr<ISpread> s = Get<ISpread>(db, spread);
        if (!s || !(IsListedSpread(db, spread) || IsListedMaster(db, spread)) || p.count < 1 || p.index < -1 ||
            p.index > s->GetNumPages()) {
            return Fail();
        }
        InterfacePtr<IHierarchy> pagesLayer = Get<IHierarchy>(db, s->GetPagesLayerUID());
        if (!pagesLayer) return Fail();
        const PMRect size = PageSize(db, p.bounds);
        // Which page owns which items is noted before the new pages arrive, and LayOutPages() is
        // given this record at the end. Asked for later, the answer would come from a spread that
        // already contains the new pages.
        const ItemsByPage owned = ItemsOwnedByPages(db, spread);
        std::vector<UID> pages;
        for (int32 i = 0; i < p.count; ++i) {
            const UID page = NewPage(db, size.Width(), size.Height());
            // Adding i keeps the new pages in the order they are made: index 1 with a count of 3
            // puts them at 1, 2 and 3.
            pagesLayer->AddChild(page, p.index < 0 ? -1 : p.index + i);
            pages.push_back(page);
        }
        const bool documentPages = IsListedSpread(db, spread);
        // For a document spread the neighbours are sought through the whole document, so a page
        // added at the front of a spread can take after the last page of the spread before. For a
        // master only its own pages count.
        MakeLikeNeighbours(db, documentPages ? DocumentPages(db) : PagesOf(db, spread), pages, SizeGiven(p.bounds),
                           documentPages);
        LayOutPages(db, spread, owned);
        SetResult(pages);
    }
    PMString CreateName() const override { return PMString("New Page"); }
};

// Deletes pages with the items they own and the sections starting on them, lays out what is left
// of each spread, and removes a document spread that has lost its last page.
class DeletePageCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        // A set, so that a page listed twice is counted once below and deleted once.
        const std::set<UID> pages(fItemList.begin(), fItemList.end());
        auto listedPage = [&](UID uid) {
            const UID spread = SpreadOf(db, uid);
            return IsA(db, uid, kPageBoss) && (IsListedSpread(db, spread) || IsListedMaster(db, spread));
        };
        if (!ItemsAre(listedPage)) return Fail();
        // A document keeps a page; a master spread keeps a page.
        std::map<UID, int32> removedPerMaster;
        int32 removedDocPages = 0;
        for (UID page : pages) {
            const UID spread = SpreadOf(db, page);
            if (IsMasterSpread(db, spread)) {
                ++removedPerMaster[spread];
            } else {
                ++removedDocPages;
            }
        }
        // Document pages are counted over all spreads, masters one by one. In a document of 5
        // pages, deleting 5 is refused and deleting 4 is not; deleting both pages of a two-page
        // master is refused however many other masters there are.
        if (removedDocPages > 0 && removedDocPages >= static_cast<int32>(DocumentPages(db).size())) return Fail();
        for (const auto& [master, n] : removedPerMaster) {
            if (n >= static_cast<int32>(PagesOf(db, master).size())) return Fail();
        }

        InterfacePtr<ISpreadList> spreads = GetDocList<ISpreadList>(db);
        for (UID page : pages) {
            const UID spread = SpreadOf(db, page);
            // Read again for each page, because deleting the one before may have laid the same
            // spread out anew.
            const ItemsByPage owned = ItemsOwnedByPages(db, spread);
            if (owned.count(page)) {
                for (UID item : owned.at(page)) DetachAndDelete(db, item);
            }
            RemoveSectionsAt(db, page);
            DetachAndDelete(db, page);
            // Only a document spread can be empty here, since the counts above leave every master
            // a page. That is why the spread goes out of the spread list without asking which kind
            // it is.
            if (PagesOf(db, spread).empty()) {
                spreads->RemoveSpread(spread);
                DeleteTree(db, spread);
            } else {
                LayOutPages(db, spread, owned);
            }
        }
    }
    PMString CreateName() const override { return PMString("Delete Page"); }
};

// --- Masters ------------------------------------------------------------------------------------

class NewMasterSpreadCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const LayoutCmdParams& p = Params();
        InterfacePtr<IMasterSpreadList> masters = GetDocList<IMasterSpreadList>(db);
        // A prefix that is given must be free; an empty one is no error and asks for the next free
        // one. The new master has no UID yet, hence kInvalidUID for the cycle check.
        if (!masters || p.count < 1 || p.count > kMaxSpreadPages || (!p.prefix.IsEmpty() && PrefixInUse(db, p.prefix, kInvalidUID)) ||
            !IsValidBasedOn(db, kInvalidUID, p.other)) {
            return Fail();
        }
        const PMRect size = PageSize(db, p.bounds);
        const UID master = BuildSpread(db, kMasterPagesBoss, p.count, size.Width(), size.Height());
        InterfacePtr<IMasterSpread> data = Get<IMasterSpread>(db, master);
        // The free prefix is sought while the new master is not in the list. It is inserted only
        // after its prefix, name and based-on link are set.
        data->SetPrefix(p.prefix.IsEmpty() ? NextFreePrefix(db) : p.prefix);
        data->SetBaseName(p.name.IsEmpty() ? PMString("Parent") : p.name);
        data->SetBasedOnUID(p.other);
        masters->InsertMasterSpread(master);
        SetResult({master});
    }
    PMString CreateName() const override { return PMString("New Master"); }
};

// Changes the fields of one master that the mask names and leaves the others alone. Both the
// prefix and the based-on link are checked before the first setter runs, so a refusal changes
// nothing.
class SetMasterSpreadCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const LayoutCmdParams& p = Params();
        if (fItemList.Length() != 1 || !IsListedMaster(db, fItemList[0])) return Fail();
        const UID master = fItemList[0];
        // An empty prefix is refused here, while NewMasterSpreadCmd takes it as a request to
        // choose one. Passing `master` as the exception lets the master be given the prefix it
        // already has.
        if ((p.mask & LayoutCmdParams::kPrefix) && (p.prefix.IsEmpty() || PrefixInUse(db, p.prefix, master))) {
            return Fail();
        }
        if ((p.mask & LayoutCmdParams::kBasedOn) && !IsValidBasedOn(db, master, p.other)) return Fail();
        InterfacePtr<IMasterSpread> data = Get<IMasterSpread>(db, master);
        if (p.mask & LayoutCmdParams::kPrefix) data->SetPrefix(p.prefix);
        if (p.mask & LayoutCmdParams::kName) data->SetBaseName(p.name);
        if (p.mask & LayoutCmdParams::kBasedOn) data->SetBasedOnUID(p.other);
    }
    PMString CreateName() const override { return PMString("Master Options"); }
};

// Deletes masters after clearing the references that document pages and other masters hold to
// them, so that none is left naming a deleted spread.
class DeleteMasterSpreadCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        InterfacePtr<IMasterSpreadList> masters = GetDocList<IMasterSpreadList>(db);
        if (!masters || !ItemsAre([&](UID uid) { return IsListedMaster(db, uid); })) return Fail();
        const std::set<UID> doomed(fItemList.begin(), fItemList.end());
        for (UID page : DocumentPages(db)) {
            InterfacePtr<IPageMaster> pm = Get<IPageMaster>(db, page);
            if (pm && doomed.count(pm->GetMasterSpreadUID())) pm->SetMasterSpreadUID(kInvalidUID);
        }
        for (int32 i = 0; i < masters->GetMasterSpreadCount(); ++i) {
            InterfacePtr<IMasterSpread> m = Get<IMasterSpread>(db, masters->GetNthMasterSpreadUID(i));
            // The link is cleared, not passed up the chain: if C is based on B and B on A,
            // deleting B leaves C based on nothing rather than on A.
            if (m && doomed.count(m->GetBasedOnUID())) m->SetBasedOnUID(kInvalidUID);
        }
        for (UID master : doomed) {
            masters->RemoveMasterSpread(master);
            DeleteTree(db, master);
        }
    }
    PMString CreateName() const override { return PMString("Delete Master"); }
};

// Applies a master to pages, or takes it away when `other` is invalid. A document page stores its
// master itself; for a page of a master spread the whole spread becomes based on the given master.
class ApplyMasterCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const UID master = Params().other;
        if (master.IsValid() && !IsListedMaster(db, master)) return Fail();
        auto ok = [&](UID page) {
            const UID spread = SpreadOf(db, page);
            if (!IsA(db, page, kPageBoss)) return false;
            if (IsListedSpread(db, spread)) return true;
            // Only master spreads can form a cycle, so only for them is the based-on chain
            // checked. Applying a master to one of its own pages is refused this way.
            return IsListedMaster(db, spread) && IsValidBasedOn(db, spread, master);
        };
        if (!ItemsAre(ok)) return Fail();
        for (UID page : fItemList) {
            const UID spread = SpreadOf(db, page);
            if (IsMasterSpread(db, spread)) {
                // The link belongs to the spread, so listing several pages of the same master just
                // sets the same value again.
                Get<IMasterSpread>(db, spread)->SetBasedOnUID(master);
            } else {
                Get<IPageMaster>(db, page)->SetMasterSpreadUID(master);
                // Must come after the new master is set, because the items to keep are read from
                // the page's new chain.
                DropForeignOverrides(db, page);
            }
        }
    }
    // Overrides of items the page's new master chain does not give are forgotten: their copies
    // stay as plain local items.
    static void DropForeignOverrides(IDataBase* db, UID page) {
        InterfacePtr<IPageOverrides> overrides = Get<IPageOverrides>(db, page);
        if (!overrides) return;
        std::set<UID> given;
        for (const MasterItemSource& source : MasterChainItems(db, page)) given.insert(source.item);
        // Goes backwards, because Remove(i) shifts the entries after i; those still to be visited
        // keep their index.
        for (int32 i = overrides->GetCount() - 1; i >= 0; --i) {
            if (!given.count(overrides->GetNth(i).masterItem)) overrides->Remove(i);
        }
    }
    PMString CreateName() const override { return PMString("Apply Master"); }
};

// --- Layers -------------------------------------------------------------------------------------

bool LayerNameInUse(IDataBase* db, const PMString& name, UID except) {
    InterfacePtr<ILayerList> layers = GetDocList<ILayerList>(db);
    for (int32 i = 0; layers && i < layers->GetCount(); ++i) {
        const UID uid = layers->GetNthLayerUID(i);
        InterfacePtr<IDocumentLayer> layer = Get<IDocumentLayer>(db, uid);
        if (uid != except && layer && layer->GetName() == name) return true;
    }
    return false;
}

// Adds a document layer together with its counterpart in every spread and master. Other code finds
// that counterpart through ISpread::GetSpreadLayerUID(), so a spread left out would have no place
// for items of this layer.
class NewLayerCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const LayoutCmdParams& p = Params();
        InterfacePtr<ILayerList> layers = GetDocList<ILayerList>(db);
        // Index 0 is refused because the layer there has to stay first. An index equal to the
        // count is allowed.
        if (!layers || layers->GetCount() < 1 || p.index == 0 || p.index < -1 || p.index > layers->GetCount() ||
            (!p.name.IsEmpty() && LayerNameInUse(db, p.name, kInvalidUID))) {
            return Fail();
        }
        PMString name = p.name;
        // A given name was found to be free above, so the loop ends at once for it. Otherwise
        // counting starts at the current number of layers: with two layers the first try is "Layer
        // 2", and it goes on while the name is taken.
        for (int32 n = layers->GetCount(); name.IsEmpty() || LayerNameInUse(db, name, kInvalidUID); ++n) {
            name = PMString("Layer ");
            name.AppendNumber(n);
        }
        const UID layer = db->NewUID(kLayerBoss);
        Get<IDocumentLayer>(db, layer)->SetName(name);
        layers->InsertLayer(layer, p.index);
        // The same index is used in the layer list and among each spread's children, which keeps
        // the two orders in step.
        for (UID spread : AllSpreadsAndMasters(db)) {
            if (InterfacePtr<IHierarchy> h = Get<IHierarchy>(db, spread))
                h->AddChild(NewSpreadLayer(db, layer), p.index);
        }
        SetResult({layer});
    }
    PMString CreateName() const override { return PMString("New Layer"); }
};

// Changes the layer options named in the mask: `flag` gives visibility and `flag2` the lock, the
// same for all the listed layers. The layer at index 0 cannot be changed here.
class SetLayerCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const LayoutCmdParams& p = Params();
        if (!ItemsAre([&](UID uid) { return IsUserLayer(db, uid); })) return Fail();
        // Layer names are unique, so a name can go to a single layer only.
        if ((p.mask & LayoutCmdParams::kName) &&
            (p.name.IsEmpty() || fItemList.Length() != 1 || LayerNameInUse(db, p.name, fItemList[0]))) {
            return Fail();
        }
        for (UID uid : fItemList) {
            InterfacePtr<IDocumentLayer> layer = Get<IDocumentLayer>(db, uid);
            if (p.mask & LayoutCmdParams::kName) layer->SetName(p.name);
            if (p.mask & LayoutCmdParams::kVisible) layer->SetVisible(p.flag);
            if (p.mask & LayoutCmdParams::kLocked) layer->SetLocked(p.flag2);
        }
        // One layer is active at a time, so the first of the list is taken.
        if (p.mask & LayoutCmdParams::kActive) GetDocList<ILayerList>(db)->SetActiveLayerUID(fItemList[0]);
    }
    PMString CreateName() const override { return PMString("Layer Options"); }
};

// Deletes user layers with everything on them in all spreads and masters. At least one user layer
// has to remain.
class DeleteLayerCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        InterfacePtr<ILayerList> layers = GetDocList<ILayerList>(db);
        const std::set<UID> doomed(fItemList.begin(), fItemList.end());
        if (!layers || !ItemsAre([&](UID uid) { return IsUserLayer(db, uid); }) ||
            static_cast<int32>(doomed.size()) >= layers->GetCount() - 1) {
            return Fail();
        }
        for (UID layer : doomed) {
            for (UID spread : AllSpreadsAndMasters(db)) {
                InterfacePtr<ISpread> s = Get<ISpread>(db, spread);
                // The spread layers go first, because each is found through the document layer it
                // belongs to. The items on them are deleted along with them.
                if (s) DetachAndDelete(db, s->GetSpreadLayerUID(layer));
            }
            // Read before the layer leaves the list; afterwards its old position could not be
            // asked for.
            const int32 index = layers->GetLayerIndex(layer);
            layers->RemoveLayer(layer);
            if (layers->GetActiveLayerUID() == layer) {
                // The layer that moved into the freed position becomes active, or the last one if
                // there is none, but not the one at index 0. Removing index 3 of 4 leaves a count
                // of 3 and gives min(3, 2) = 2. Should that layer be doomed as well, its own turn
                // moves the choice on again.
                layers->SetActiveLayerUID(layers->GetNthLayerUID(std::min(std::max(index, 1), layers->GetCount() - 1)));
            }
            db->DeleteUID(layer);
        }
    }
    PMString CreateName() const override { return PMString("Delete Layer"); }
};

// --- Sections -----------------------------------------------------------------------------------

class SetSectionCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const LayoutCmdParams& p = Params();
        InterfacePtr<ISectionList> sections = GetDocList<ISectionList>(db);
        const std::vector<UID> pages = DocumentPages(db);
        // The start number matters only when numbering does not continue from the section before,
        // so a number below 1 is refused only when `flag` is off.
        if (!sections || std::find(pages.begin(), pages.end(), p.target) == pages.end() || (!p.flag && p.number < 1) ||
            p.kind < 0 || p.kind > kLastSectionNumbering) {
            return Fail();
        }
        // A page starts at most one section: if there is one already it is changed, otherwise one
        // is made. All of its fields are overwritten, as there is no mask, so the caller has to
        // send the values it wants kept.
        UID section = sections->FindSectionStartingAt(p.target);
        const bool made = !section.IsValid();
        if (made) section = db->NewUID(kSectionBoss);
        InterfacePtr<ISection> data = Get<ISection>(db, section);
        data->SetStartPageUID(p.target);
        data->SetPrefix(p.prefix);
        // A continuing section may come with a number of 0 or less; 1 is stored for it.
        data->SetStartNumber(std::max<int32>(p.number, 1));
        data->SetContinueNumbering(p.flag);
        data->SetNumbering(static_cast<SectionNumbering>(p.kind));
        data->SetMarker(p.name);
        data->SetIncludePrefix(p.includePrefix);
        if (made) sections->AddSection(section);  // placed by its start page
        SetResult({section});
    }
    PMString CreateName() const override { return PMString("Section Options"); }
};

// Deletes the listed sections. The pages are not touched.
class DeleteSectionCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        InterfacePtr<ISectionList> sections = GetDocList<ISectionList>(db);
        auto listed = [&](UID uid) {
            InterfacePtr<ISection> s = Get<ISection>(db, uid);
            // A section counts as listed when the section list gives this very UID for its start
            // page, which rules out a section object the list does not hold.
            return s && sections && sections->FindSectionStartingAt(s->GetStartPageUID()) == uid;
        };
        if (!ItemsAre(listed)) return Fail();
        // The set keeps a section that is listed twice from being removed and deleted a second
        // time.
        for (UID section : std::set<UID>(fItemList.begin(), fItemList.end())) {
            sections->RemoveSection(section);
            db->DeleteUID(section);
        }
    }
    PMString CreateName() const override { return PMString("Delete Section"); }
};

// --- Page items ---------------------------------------------------------------------------------

class NewFrameCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const LayoutCmdParams& p = Params();
        // A new frame goes on an unlocked spread layer or into an editable group. Its bounds are
        // read in the space of that parent.
        const bool parentOk = (IsItemLayer(db, p.target) && !IsLayerLocked(db, p.target)) ||
                              (IsA(db, p.target, kGroupItemBoss) && IsEditable(db, p.target));
        if (!parentOk || p.bounds.Width() < 0 || p.bounds.Height() < 0 || p.kind < 0 ||
            p.kind > static_cast<int32>(FrameContent::kText)) {
            return Fail();
        }
        const UID frame = db->NewUID(kSplineItemBoss);
        InterfacePtr<IGeometry> geo = Get<IGeometry>(db, frame);
        // The size goes into the inner bounds and the position into the matrix. Bounds from (100,
        // 50) to (300, 150) give inner bounds of 200 by 100 at the origin and a translation by
        // (100, 50). A width or height of 0 is allowed.
        geo->SetInnerBounds(PMRect(0, 0, p.bounds.Width(), p.bounds.Height()));
        PMMatrix m;
        m.Translate(p.bounds.Left(), p.bounds.Top());
        geo->SetInnerToParentMatrix(m);
        Get<IGraphicFrameData>(db, frame)->SetContentType(static_cast<FrameContent>(p.kind));
        Get<IHierarchy>(db, p.target)->AddChild(frame);
        SetResult({frame});
    }
    PMString CreateName() const override { return PMString("New Frame"); }
};

// Reads the file a place, relink or update names and makes its link; on failure sets the error
// code the reader answered (kFileNotFoundError for a missing file) and answers false.
bool ReadLinkedFile(const PMString& path, int32 page, PDFCrop crop, bool transparent, const PMString& assetName,
                    PlaceableFile& file, PlacedLink& link) {
    std::string problem;
    // The file's time and size are taken before its header is read: a file that changes while it
    // is read then shows as modified, instead of its new state standing for what was read.
    int64 modTime = 0, size = 0;
    const bool stamped = FileTimeAndSize(path.GetUTF8String(), modTime, size);
    const ErrorCode err = ImportProviders::ReadPlaceable(path.GetUTF8String(), page, crop, file, problem);
    if (err != kSuccess) {
        // The reader's own code is passed on, so a caller that gets false just returns; calling
        // Fail() then would replace it with a general failure.
        ErrorUtils::PMSetGlobalErrorCode(err);
        return false;
    }
    if (!MakeLink(path.GetUTF8String(), file, crop, transparent, assetName, link, problem)) {
        ErrorUtils::PMSetGlobalErrorCode(kFileNotFoundError);
        return false;
    }
    // If the time and size could not be had before reading, the link keeps what MakeLink() put
    // into it.
    if (stamped) {
        link.modTime = modTime;
        link.size = size;
    }
    return true;
}

// Puts an image or a PDF page into a frame, replacing the graphic it holds. The file is read
// before the frame is touched, so a file that cannot be read leaves the old graphic in place.
class PlaceGraphicCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const LayoutCmdParams& p = Params();
        // `name` is the path of the file and `number` the page, where 0 means that no page is
        // named.
        if (fItemList.Length() != 1 || !IsA(db, fItemList[0], kSplineItemBoss) || p.name.IsEmpty() || p.number < 0 ||
            (p.kind != static_cast<int32>(PlacedKind::kImage) && p.kind != static_cast<int32>(PlacedKind::kPDF))) {
            return Fail();
        }
        const UID frame = fItemList[0];
        InterfacePtr<IGraphicFrameData> data = Get<IGraphicFrameData>(db, frame);
        // A frame that is set to text or has text content is refused. Other frames are accepted,
        // and their content type is set to graphic at the end.
        if (!data || data->HasTextContent() || data->GetTextContentUID().IsValid() || !IsEditable(db, frame)) {
            return Fail();
        }
        // The application's PDF place preferences give the page when none is named, the box and
        // the background.
        InterfacePtr<IPDFPlacePrefs> prefs(QueryPDFPlacePrefs());
        // The page asked for wins, then the one in the preferences, then 1. Without preferences
        // the defaults are page 1, PDFCrop::kCrop and a transparent background.
        const int32 page = p.number != 0 ? p.number : prefs ? prefs->GetPageNumber() : 1;
        const PDFCrop crop = prefs ? prefs->GetCrop() : PDFCrop::kCrop;
        PlaceableFile file;
        PlacedLink link;
        if (!ReadLinkedFile(p.name, page, crop, !prefs || prefs->GetTransparentBackground(), p.assetName, file, link)) {
            // ReadLinkedFile() has already set the error code.
            return;
        }
        for (UID child : ChildrenOf(db, frame)) {
            if (IsA(db, child, kImageItemBoss) || IsA(db, child, kPDFItemBoss)) DetachAndDelete(db, child);
        }
        // The kind found in the file decides which item is made; `kind` in the parameters is only
        // checked above.
        const UID graphic = db->NewUID(file.kind == PlacedKind::kPDF ? kPDFItemBoss : kImageItemBoss);
        // The item keeps the file's natural bounds; its matrix puts them at the frame's top-left
        // corner at full size, or maps them onto the bounds asked for.
        InterfacePtr<IGeometry> geo = Get<IGeometry>(db, graphic);
        geo->SetInnerBounds(file.bounds);
        const PMRect target = p.bounds.IsEmpty() ? InnerBounds(db, frame) : p.bounds;
        // For a file of 400 by 200: bounds of 200 by 200 give scales of 0.5 and 1, which distorts
        // it. A frame of 200 by 200 with auto-fit gives min(0.5, 1) = 0.5 both ways, so it shows
        // at 200 by 100. With neither, the scale stays 1 and the graphic may be larger than its
        // frame.
        PMReal sx = 1, sy = 1;
        if (!p.bounds.IsEmpty()) {
            sx = target.Width() / file.bounds.Width();
            sy = target.Height() / file.bounds.Height();
        } else if (InterfacePtr<IFrameAutoFit> autoFit = Get<IFrameAutoFit>(db, frame);
                   autoFit && autoFit->IsOn() && file.bounds.Width() > 0 && file.bounds.Height() > 0) {
            // The frame fits what it is given: proportionally, inside it.
            sx = sy = std::min(target.Width() / file.bounds.Width(), target.Height() / file.bounds.Height());
        }
        geo->SetInnerToParentMatrix(PMMatrix(sx, 0, 0, sy, target.Left(), target.Top()));
        Get<IPlacedGraphicData>(db, graphic)->SetLink(link);
        Get<IHierarchy>(db, frame)->AddChild(graphic);
        data->SetContentType(FrameContent::kGraphic);
        SetResult({graphic});
    }
    PMString CreateName() const override { return PMString("Place"); }
};

// Updating and relinking read the file again and give the item the file's natural bounds; its
// matrix, and so where and how large it shows, stays.
class LinkCmd : public LayoutCommand {
public:
    // The flag is the whole difference between the two link commands. Relinking takes the path
    // from the parameters and works on exactly one item; updating reads each item's own path again
    // and takes any number of items.
    LinkCmd(BossObject* boss, bool relink) : LayoutCommand(boss), fRelink(relink) {}

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const LayoutCmdParams& p = Params();
        auto placed = [&](UID uid) { return IsA(db, uid, kImageItemBoss) || IsA(db, uid, kPDFItemBoss); };
        if (!ItemsAre(placed) || (fRelink && (fItemList.Length() != 1 || p.name.IsEmpty()))) return Fail();
        // Every file is read before any item changes, so that one that cannot be read changes none.
        std::vector<std::pair<PlaceableFile, PlacedLink>> read;
        for (UID uid : fItemList) {
            // Page, crop and background come from the link the item already has, also when
            // relinking, so a new file is read with the old settings.
            const PlacedLink old = Get<IPlacedGraphicData>(db, uid)->GetLink();
            // An embedded picture has no file to read again; relinking gives it one.
            if (!fRelink && Get<IPlacedGraphicData>(db, uid)->IsEmbedded()) return Fail();
            PlaceableFile file;
            PlacedLink link;
            if (!ReadLinkedFile(fRelink ? p.name : old.path, old.page, static_cast<PDFCrop>(old.crop), old.transparent,
                                fRelink ? p.assetName : old.assetName, file, link)) {
                // The reader's error code is already set, and no item has been changed so far.
                return;
            }
            // An image item shows an image and a PDF item a PDF page: another kind is placed anew.
            if ((file.kind == PlacedKind::kPDF) != IsA(db, uid, kPDFItemBoss)) return Fail();
            read.emplace_back(file, link);
        }
        // `read` has one entry per item in list order, so the same index fits both.
        for (int32 i = 0; i < fItemList.Length(); ++i) {
            Get<IGeometry>(db, fItemList[i])->SetInnerBounds(read[static_cast<size_t>(i)].first.bounds);
            Get<IPlacedGraphicData>(db, fItemList[i])->SetLink(read[static_cast<size_t>(i)].second);
            // The item now goes by its link, so a picture that was embedded in it is dropped.
            Get<IPlacedGraphicData>(db, fItemList[i])->SetEmbeddedPicture(nullptr);
        }
    }
    PMString CreateName() const override { return PMString(fRelink ? "Relink" : "Update Link"); }

private:
    const bool fRelink;
};

// Fixes the mode, which leaves a constructor that takes the boss alone like those of the other
// commands.
class RelinkCmd : public LinkCmd {
public:
    explicit RelinkCmd(BossObject* boss) : LinkCmd(boss, true) {}
};

class UpdateLinkCmd : public LinkCmd {
public:
    explicit UpdateLinkCmd(BossObject* boss) : LinkCmd(boss, false) {}
};

// Deletes page items with everything below them. All items are tested before the first is deleted.
class DeleteCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        if (!ItemsAre([&](UID uid) { return EditablePageItem(db, uid); })) return Fail();
        for (UID uid : fItemList) {
            // The same test also skips an item that is listed twice.
            if (db->IsValidUID(uid)) DetachAndDelete(db, uid);  // gone already with an ancestor
        }
    }
    PMString CreateName() const override { return PMString("Delete"); }
};

// Copies items, either next to their originals or, when `other` names a spread layer, onto that
// layer. The copies become the result, in the order of the originals.
class DuplicateCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const LayoutCmdParams& p = Params();
        const UID target = p.other;
        if (target.IsValid() && (!IsItemLayer(db, target) || IsLayerLocked(db, target))) return Fail();
        // The original need not be editable, as it is only read. It must have a parent, because
        // without a target layer the copy goes there.
        if (!ItemsAre([&](UID uid) { return IsPageItem(db, uid) && ParentOf(db, uid).IsValid(); })) return Fail();
        std::map<UID, UID> all;
        std::vector<UID> copies;
        for (UID original : fItemList) {
            const std::map<UID, UID> map = CopyTree(db, original);
            if (map.empty()) return Fail();
            const UID copy = map.at(original);
            if (target.IsValid()) {
                // Into a spread layer: the copy's matrix maps straight to spread coordinates.
                Get<IGeometry>(db, copy)->SetInnerToParentMatrix(InnerToSpread(db, original));
                Get<IHierarchy>(db, target)->AddChild(copy);
            } else {
                Get<IHierarchy>(db, ParentOf(db, original))->AddChild(copy);
            }
            // Comes after the copy has its parent, because MoveBy() converts the offset through
            // the parent's space.
            MoveBy(db, copy, p.offset);
            all.insert(map.begin(), map.end());
            copies.push_back(copy);
        }
        // Runs once with the maps of all the copies joined, after the last one is in place. Run
        // per item, it would not know the copies of items that were duplicated together with it.
        RunAfterCopy(db, all);
        SetResult(copies);
    }
    PMString CreateName() const override { return PMString("Duplicate"); }
};

// Moves items by an offset in spread coordinates, each at most once however often it is listed.
class MoveItemsCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        if (!ItemsAre([&](UID uid) { return EditablePageItem(db, uid); })) return Fail();
        const std::set<UID> unique(fItemList.begin(), fItemList.end());
        for (UID uid : unique) {
            // An item inside a listed group is carried along by it. Moved on its own as well, it
            // would go twice as far: 20 for an offset of 10.
            if (!HasAncestorIn(db, uid, fItemList)) MoveBy(db, uid, Params().offset);
        }
    }
    PMString CreateName() const override { return PMString("Move"); }
};

// Changes where an item stands among its siblings, and can move a top-level item to another spread
// layer. Without `other` it stays with its parent.
class MoveToIndexCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        if (fItemList.Length() != 1 || !ItemsAre([&](UID uid) { return EditablePageItem(db, uid); })) return Fail();
        const UID item = fItemList[0];
        const UID from = ParentOf(db, item);
        // Another spread layer takes a top-level item with its spread coordinates unchanged (the
        // matrices of spread layers are the identity); nothing else changes parents here.
        const UID to = Params().other.IsValid() ? Params().other : from;
        // Staying with the same parent needs no further check, since the item was found to be
        // editable.
        if (to != from && (!IsA(db, from, kSpreadLayerBoss) || !IsItemLayer(db, to) || IsLayerLocked(db, to)))
            return Fail();
        InterfacePtr<IHierarchy> source = Get<IHierarchy>(db, from);
        InterfacePtr<IHierarchy> target = Get<IHierarchy>(db, to);
        if (!source || !target) return Fail();
        const int32 index = Params().index;
        // The item is taken out first, so the index counts the siblings without it: in [a, b, c],
        // moving a to 2 gives [b, c, a]. The child count below is also read after the removal.
        source->RemoveChild(item);
        target->AddChild(item, index < 0 || index > target->GetChildCount() ? -1 : index);
    }
    PMString CreateName() const override { return PMString("Arrange"); }
};

// Gives each listed item the same bounds, stated in the space of its parent. The matrix stays and
// the inner bounds change.
class ResizeItemCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const PMRect bounds = Params().bounds;
        // A group scales its children into the new bounds, which therefore need an area.
        auto ok = [&](UID uid) {
            return EditablePageItem(db, uid) && (!IsA(db, uid, kGroupItemBoss) || !bounds.IsEmpty());
        };
        if (bounds.Width() < 0 || bounds.Height() < 0 || !ItemsAre(ok)) return Fail();
        for (UID uid : fItemList) {
            InterfacePtr<IGeometry> geo = Get<IGeometry>(db, uid);
            bool invertible = false;
            // Brings the bounds into the item's own space. With a scale of 2 and a translation by
            // (10, 10), bounds from (10, 10) to (110, 60) become inner bounds of 50 by 25 at the
            // origin. A matrix without an inverse, such as one with a scale of 0, offers no way
            // back, so the command fails.
            const PMMatrix toInner = geo->GetInnerToParentMatrix().Inverse(&invertible);
            if (!invertible) return Fail();
            geo->SetInnerBounds(toInner.TransformRect(bounds));
            // The hooks run after the bounds of the item are set, so they see its new size. A hook
            // entry may leave this function out.
            for (const LayoutItemHooks& hooks : GetLayoutItemHooks()) {
                if (hooks.afterResize) hooks.afterResize(db, uid);
            }
        }
    }
    PMString CreateName() const override { return PMString("Resize"); }
};

// Puts items with the same parent into a new group on the place of the topmost one. Their matrices
// are not changed, which holds as long as a new group's space coincides with its parent's.
class GroupCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        if (!ItemsAre([&](UID uid) { return EditablePageItem(db, uid); })) return Fail();
        const UID parent = ParentOf(db, fItemList[0]);
        InterfacePtr<IHierarchy> parentH = Get<IHierarchy>(db, parent);
        if (!parentH || !(IsItemLayer(db, parent) || IsA(db, parent, kGroupItemBoss))) return Fail();
        std::vector<std::pair<int32, UID>> ordered;
        for (UID uid : std::set<UID>(fItemList.begin(), fItemList.end())) {
            if (ParentOf(db, uid) != parent) return Fail();
            ordered.emplace_back(parentH->GetChildIndex(uid), uid);
        }
        // Sorting by child index keeps the stacking order inside the group, whatever order the
        // items were listed in.
        std::sort(ordered.begin(), ordered.end());
        // The topmost index less the other items taken out from below it. In [a, b, c, d, e],
        // grouping b and d gives 3 - 1 = 2; with both gone the parent holds [a, c, e], and the
        // group at 2 makes [a, c, group, e].
        const int32 slot = ordered.back().first - static_cast<int32>(ordered.size() - 1);
        const UID group = db->NewUID(kGroupItemBoss);
        InterfacePtr<IHierarchy> groupH = Get<IHierarchy>(db, group);
        for (const auto& entry : ordered) {
            parentH->RemoveChild(entry.second);
            groupH->AddChild(entry.second);
        }
        parentH->AddChild(group, slot);
        SetResult({group});
    }
    PMString CreateName() const override { return PMString("Group"); }
};

// Dissolves groups: the children move to the group's parent without moving on the page, and the
// emptied group is deleted. The released children are the result.
class UngroupCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        auto ok = [&](UID uid) {
            return IsA(db, uid, kGroupItemBoss) && IsEditable(db, uid) && ParentOf(db, uid).IsValid();
        };
        if (!ItemsAre(ok)) return Fail();
        std::vector<UID> released;
        for (UID group : std::set<UID>(fItemList.begin(), fItemList.end())) {
            InterfacePtr<IHierarchy> parentH = Get<IHierarchy>(db, ParentOf(db, group));
            InterfacePtr<IHierarchy> groupH = Get<IHierarchy>(db, group);
            // Matrix, position and children are read before the hierarchy changes. The list of
            // children is a copy, so taking them out of the group does not disturb the loop.
            const PMMatrix groupMatrix = InnerToParent(db, group);
            const int32 slot = parentH->GetChildIndex(group);
            parentH->RemoveChild(group);
            const std::vector<UID> children = ChildrenOf(db, group);
            for (size_t i = 0; i < children.size(); ++i) {
                groupH->RemoveChild(children[i]);
                InterfacePtr<IGeometry> geo = Get<IGeometry>(db, children[i]);
                // The child's matrix led into the group's space; multiplied by the group's it
                // leads straight to the parent, so the child stays where it was seen.
                if (geo) geo->SetInnerToParentMatrix(geo->GetInnerToParentMatrix() * groupMatrix);
                // The children fill the group's place in order: a group of [p, q] in [x, group, y]
                // leaves [x, p, q, y].
                parentH->AddChild(children[i], slot + static_cast<int32>(i));
                released.push_back(children[i]);
            }
            // Only now, with the children out of it; DeleteTree() would otherwise take them too.
            DeleteTree(db, group);
        }
        SetResult(released);
    }
    PMString CreateName() const override { return PMString("Ungroup"); }
};

// Locks or unlocks items. It asks only for page items, not editable ones, since otherwise a locked
// item could not be unlocked.
class SetLockCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        if (!ItemsAre([&](UID uid) { return IsPageItem(db, uid); })) return Fail();
        for (UID uid : fItemList) Get<IItemLockData>(db, uid)->SetLocked(Params().flag);
    }
    PMString CreateName() const override { return PMString(Params().flag ? "Lock" : "Unlock"); }
};

// Sets the same label on all listed items. As with locking, the item need not be editable.
class SetItemLabelCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        if (!ItemsAre([&](UID uid) { return IsPageItem(db, uid); })) return Fail();
        for (UID uid : fItemList) Get<IItemLabelData>(db, uid)->SetLabel(Params().name);
    }
    PMString CreateName() const override { return PMString("Set Label"); }
};

// Sets or clears the flag that OverrideMasterItemCmd reads: an item that has it set is refused
// there.
class SetMasterItemFlagCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        if (!ItemsAre([&](UID uid) { return IsPageItem(db, uid); })) return Fail();
        for (UID uid : fItemList) Get<IMasterItemData>(db, uid)->SetFlag(Params().flag);
    }
    PMString CreateName() const override { return PMString("Set Master Item Flag"); }
};

// The placed-content attributes of placed images and PDF pages, replaced whole.
class SetPlacedContentAttrCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        // Having the attributes interface is the whole test for an item that can take them.
        if (!ItemsAre([&](UID uid) { return Get<IPlacedContentAttributes>(db, uid) != nullptr; })) return Fail();
        for (UID uid : fItemList) Get<IPlacedContentAttributes>(db, uid)->SetAttributes(Params().placed);
    }
    PMString CreateName() const override { return PMString("Set Placed Content Attributes"); }
};

// Changes the fill and stroke attributes named in the mask. Apart from the coordinate check in
// Do(), its refusals give kInvalidParameterError instead of the general failure.
class SetGraphicAttrCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const LayoutCmdParams& p = Params();
        // Attributes the host cannot give, or items that take none, are refused as parameters.
        const auto refuse = [] { ErrorUtils::PMSetGlobalErrorCode(kInvalidParameterError); };
        // An empty mask is refused as well as one with unknown bits: the first would change
        // nothing, and the second asks for something SetAttributes() has no attribute for.
        if (p.mask == 0 || (p.mask & ~static_cast<uint32>(GraphicAttributes::kAll)) != 0 ||
            !GraphicAttributesProblem(p.attributes, p.mask).empty() ||
            !ItemsAre([&](UID uid) { return IsPageItem(db, uid); })) {
            return refuse();
        }
        // A fill or stroke names no swatch or one of the document's swatches.
        if (((p.mask & GraphicAttributes::kFillColor) && !IsNoneOrSwatch(db, p.attributes.fillSwatch)) ||
            ((p.mask & GraphicAttributes::kStrokeColor) && !IsNoneOrSwatch(db, p.attributes.strokeSwatch))) {
            return refuse();
        }
        for (UID uid : fItemList) Get<IGraphicStyle>(db, uid)->SetAttributes(p.attributes, p.mask);
    }
    PMString CreateName() const override { return PMString("Graphic Attributes"); }
};

// Declares what kind of content frames hold, without adding or removing content.
class SetFrameContentCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const int32 kind = Params().kind;
        auto ok = [&](UID uid) {
            InterfacePtr<IGraphicFrameData> data = Get<IGraphicFrameData>(db, uid);
            // A frame that holds content can only be set to the kind it already has; to change the
            // kind it must be emptied first.
            return data && (static_cast<int32>(data->GetContentType()) == kind || !data->GetContentUID().IsValid());
        };
        if (kind < 0 || kind > static_cast<int32>(FrameContent::kText) || !ItemsAre(ok)) return Fail();
        for (UID uid : fItemList) Get<IGraphicFrameData>(db, uid)->SetContentType(static_cast<FrameContent>(kind));
    }
    PMString CreateName() const override { return PMString("Content"); }
};

// Moves items to another document layer. Each stays on its own spread and goes to the spread layer
// which stands for that document layer there.
class MoveToLayerCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const UID docLayer = Params().other;
        InterfacePtr<IDocumentLayer> layer = Get<IDocumentLayer>(db, docLayer);
        if (!IsUserLayer(db, docLayer) || !layer || layer->IsLocked()) return Fail();
        if (!ItemsAre([&](UID uid) { return EditablePageItem(db, uid); })) return Fail();
        // The items that move are the top-level ones (an item of a group moves with the group),
        // taken back to front so that they keep their order among themselves.
        struct Move {
            UID spread;
            int32 layerIndex;
            int32 index;
            UID item;
            UID target;
            // Orders the moves by spread, then by layer within it, then by place on the layer. An
            // item at place 4 of layer 1 thus comes before one at place 0 of layer 2.
            bool operator<(const Move& o) const {
                return std::tie(spread, layerIndex, index) < std::tie(o.spread, o.layerIndex, o.index);
            }
        };
        std::vector<Move> moves;
        std::set<UID> tops;
        for (UID uid : fItemList) {
            const UID top = TopLevelItem(db, uid);
            // The listed item was tested above, but it is its top-level ancestor that moves, so
            // that one must be editable too.
            if (!top.IsValid() || !IsEditable(db, top)) return Fail();
            // Several listed items of one group lead to the same ancestor, which moves once.
            if (!tops.insert(top).second) continue;
            const UID spread = SpreadOf(db, top);
            const UID spreadLayer = ParentOf(db, top);
            InterfacePtr<ISpread> s = Get<ISpread>(db, spread);
            InterfacePtr<IHierarchy> sh = Get<IHierarchy>(db, spread);
            InterfacePtr<IHierarchy> lh = Get<IHierarchy>(db, spreadLayer);
            const UID target = s ? s->GetSpreadLayerUID(docLayer) : kInvalidUID;
            if (!sh || !lh || !target.IsValid()) return Fail();
            // The places are recorded for all items before any moves; detaching one would shift
            // the indices of those behind it.
            moves.push_back({spread, sh->GetChildIndex(spreadLayer), lh->GetChildIndex(top), top, target});
        }
        std::sort(moves.begin(), moves.end());
        for (const Move& m : moves) {
            // An item that is already on the target layer is taken off and added again like the
            // others, so it keeps its order relative to them.
            Detach(db, m.item);
            Get<IHierarchy>(db, m.target)->AddChild(m.item);
        }
    }
    PMString CreateName() const override { return PMString("Move to Layer"); }
};

// --- Master items --------------------------------------------------------------------------------

bool IsDocumentPage(IDataBase* db, UID uid) {
    // Pages of master spreads are not among the document's pages and so give false, which keeps
    // overrides to document pages.
    const std::vector<UID> pages = DocumentPages(db);
    return uid.IsValid() && std::find(pages.begin(), pages.end(), uid) != pages.end();
}

// The document page whose override list names `item` as a local item, and the entry's index.
UID PageOverriding(IDataBase* db, UID item, int32* index) {
    // Looks through the document's pages in order and stops at the first match. `index` may be
    // null, and it is left as it was when no page is found.
    for (UID page : DocumentPages(db)) {
        InterfacePtr<IPageOverrides> overrides = Get<IPageOverrides>(db, page);
        const int32 at = overrides ? overrides->FindLocalItem(item) : -1;
        if (at >= 0) {
            if (index) *index = at;
            return page;
        }
    }
    return kInvalidUID;
}

class OverrideMasterItemCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        const UID page = Params().target;
        if (!IsDocumentPage(db, page)) return Fail();
        std::map<UID, UID> shown;  // master item -> its master page
        // Keyed by item because a page can show items of several masters along the based-on chain,
        // and each must be placed relative to the master page it comes from.
        for (const MasterItemSource& source : ShownMasterItems(db, page)) shown[source.item] = source.masterPage;
        const UID spread = SpreadOf(db, page);
        InterfacePtr<ISpread> s = Get<ISpread>(db, spread);
        std::vector<std::pair<UID, UID>> plan;  // master item -> spread layer of the copy
        std::set<UID> unique;
        // A master item whose master-item flag is set stays on its master.
        auto overridable = [&](UID uid) {
            InterfacePtr<IMasterItemData> flag = Get<IMasterItemData>(db, uid);
            return !flag || !flag->IsFlagSet();
        };
        // Unlike the other item commands this one refuses a list with duplicates, since each entry
        // would make another copy of the same master item. Items that the page does not show are
        // refused too.
        if (!s || !ItemsAre([&](UID uid) {
                return shown.count(uid) != 0 && overridable(uid) && unique.insert(uid).second;
            })) {
            return Fail();
        }
        for (UID item : fItemList) {
            // Only an item that sits directly on a spread layer can be overridden: for a member of
            // a group the parent is no spread layer, and the command refuses. The copy goes to the
            // same document layer on the page's spread.
            InterfacePtr<ISpreadLayer> from = Get<ISpreadLayer>(db, ParentOf(db, item));
            const UID target = from ? s->GetSpreadLayerUID(from->GetDocLayerUID()) : kInvalidUID;
            if (!target.IsValid() || IsLayerLocked(db, target)) return Fail();
            plan.emplace_back(item, target);
        }
        InterfacePtr<IPageOverrides> overrides = Get<IPageOverrides>(db, page);
        const PMRect pageRect = BoundsInSpread(db, page);
        std::map<UID, UID> all;
        std::vector<UID> copies;
        for (const auto& [item, target] : plan) {
            const std::map<UID, UID> map = CopyTree(db, item);
            if (map.empty()) return Fail();
            const UID copy = map.at(item);
            // Same place relative to the page as the master item has relative to its master page.
            const PMRect masterRect = BoundsInSpread(db, shown.at(item));
            // Shifts the copy by the distance between the two pages. If the master page starts at
            // x = 0 and the document page at x = 612, an item at 50 on the master is copied to
            // 662.
            PMMatrix m = InnerToParent(db, item);
            m.Translate(pageRect.Left() - masterRect.Left(), pageRect.Top() - masterRect.Top());
            Get<IGeometry>(db, copy)->SetInnerToParentMatrix(m);
            Get<IHierarchy>(db, target)->AddChild(copy);
            // This entry ties the copy to its master item; PageOverriding(), detaching and
            // removing overrides all go by it.
            overrides->Add(item, copy);
            all.insert(map.begin(), map.end());
            copies.push_back(copy);
        }
        // As in DuplicateCmd, once for all copies, when each has its place.
        RunAfterCopy(db, all);
        SetResult(copies);
    }
    PMString CreateName() const override { return PMString("Override Master Item"); }
};

// Cuts copies loose from the master items they override. The copies stay on the page as plain
// items.
class DetachOverrideCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        if (!ItemsAre([&](UID uid) { return PageOverriding(db, uid, nullptr).IsValid(); })) return Fail();
        for (UID item : fItemList) {
            int32 index = -1;
            const UID page = PageOverriding(db, item, &index);
            // The entry stays with its master item but no longer names a copy. An item listed
            // twice is not found the second time, which is why the page is tested here.
            if (page.IsValid()) Get<IPageOverrides>(db, page)->SetLocalItem(index, kInvalidUID);
        }
    }
    PMString CreateName() const override { return PMString("Detach"); }
};

// Takes all overrides off document pages and deletes the copies that are still tied to them.
// Detached copies stay, as no entry names them.
class RemoveLocalOverridesCmd : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;

protected:
    void DoLayout() override {
        IDataBase* db = DB();
        auto copiesOf = [&](UID page) {
            std::vector<UID> copies;
            InterfacePtr<IPageOverrides> overrides = Get<IPageOverrides>(db, page);
            for (int32 i = 0; overrides && i < overrides->GetCount(); ++i) {
                const UID local = overrides->GetNth(i).localItem;
                // A detached entry has no local item, and a copy may have been deleted since; both
                // are passed over.
                if (local.IsValid() && db->IsValidUID(local)) copies.push_back(local);
            }
            return copies;
        };
        auto ok = [&](UID page) {
            if (!IsDocumentPage(db, page)) return false;
            // One copy that cannot be edited refuses the command for the whole list, before any
            // page is changed.
            for (UID copy : copiesOf(page)) {
                if (!IsEditable(db, copy)) return false;
            }
            return true;
        };
        if (!ItemsAre(ok)) return Fail();
        for (UID page : std::set<UID>(fItemList.begin(), fItemList.end())) {
            for (UID copy : copiesOf(page)) DetachAndDelete(db, copy);
            // Also drops the entries that had no copy left, such as those of detached items.
            Get<IPageOverrides>(db, page)->Clear();
        }
    }
    PMString CreateName() const override { return PMString("Remove All Local Overrides"); }
};

// --- Adornments ---------------------------------------------------------------------------------

class AdornmentCmd : public Command {
public:
    // Derives from Command and not from LayoutCommand because its input is a class ID and not
    // layout parameters. The flag chooses between adding and removing, which are otherwise alike.
    AdornmentCmd(BossObject* boss, bool add) : Command(boss), fAdd(add) {}

protected:
    void Do() override {
        IDataBase* db = GetTargetDataBase();
        InterfacePtr<IClassIDData> data(static_cast<const ICommand*>(this), UseDefaultIID());
        const ClassID cls = data ? data->GetClassID() : kInvalidClass;
        bool ok = cls.IsValid() && db && !fItemList.IsEmpty();
        // Once `ok` is false the query is skipped, so a missing database is not used. All items
        // are tested before the first list changes.
        for (UID uid : fItemList) ok = ok && Get<IAdornmentList>(db, uid) != nullptr;
        if (!ok) return ErrorUtils::PMSetGlobalErrorCode(kFailure);
        for (UID uid : fItemList) {
            InterfacePtr<IAdornmentList> list = Get<IAdornmentList>(db, uid);
            if (fAdd) {
                list->AddAdornment(cls);
            } else {
                list->RemoveAdornment(cls);
            }
        }
    }
    PMString CreateName() const override { return PMString(fAdd ? "Add Adornment" : "Remove Adornment"); }

private:
    bool fAdd;
};

class AddAdornmentCmd : public AdornmentCmd {
public:
    explicit AddAdornmentCmd(BossObject* boss) : AdornmentCmd(boss, true) {}
};
class RemoveAdornmentCmd : public AdornmentCmd {
public:
    explicit RemoveAdornmentCmd(BossObject* boss) : AdornmentCmd(boss, false) {}
};

template <class T>
void RegisterCommand(Registry& reg, ClassID cls, uint32 n, InterfaceID dataIID = IID_ILAYOUTCMDDATA,
                     ImplementationID dataImpl = kLayoutCmdDataImpl) {
    const PluginID host{};
    // `n` must be unique among the layout commands: it is the offset of the implementation ID, so
    // two commands with the same number would claim the same one.
    const ImplementationID impl{kFirstLayoutCmdImpl + n};
    reg.RegisterImplementation(Impl<T>(impl), host);
    // A command boss has two interfaces: the command itself and the data it reads. The defaults
    // supply LayoutCmdParams; a command that reads something else names its own data interface and
    // implementation.
    reg.RegisterClass({cls, kInvalidClass, {{ICommand::kDefaultIID, impl}, {dataIID, dataImpl}}, {}}, host);
}

}  // namespace

// The command classes above are local to this file, so this is where they become reachable: each
// is tied to the boss ID under which it is created. A new command needs a line here with a number
// of its own.
void RegisterLayoutCommands(Registry& reg) {
    RegisterCommand<NewSpreadCmd>(reg, kNewSpreadCmdBoss, 0);
    RegisterCommand<DeleteSpreadCmd>(reg, kDeleteSpreadCmdBoss, 1);
    RegisterCommand<DuplicateSpreadCmd>(reg, kDuplicateSpreadCmdBoss, 2);
    RegisterCommand<NewPageCmd>(reg, kNewPageCmdBoss, 3);
    RegisterCommand<DeletePageCmd>(reg, kDeletePageCmdBoss, 4);
    RegisterCommand<NewMasterSpreadCmd>(reg, kNewMasterSpreadCmdBoss, 5);
    RegisterCommand<SetMasterSpreadCmd>(reg, kSetMasterSpreadCmdBoss, 6);
    RegisterCommand<DeleteMasterSpreadCmd>(reg, kDeleteMasterSpreadCmdBoss, 7);
    RegisterCommand<ApplyMasterCmd>(reg, kApplyMasterCmdBoss, 8);
    RegisterCommand<NewLayerCmd>(reg, kNewLayerCmdBoss, 9);
    RegisterCommand<SetLayerCmd>(reg, kSetLayerCmdBoss, 10);
    RegisterCommand<DeleteLayerCmd>(reg, kDeleteLayerCmdBoss, 11);
    RegisterCommand<SetSectionCmd>(reg, kSetSectionCmdBoss, 12);
    RegisterCommand<DeleteSectionCmd>(reg, kDeleteSectionCmdBoss, 13);
    RegisterCommand<NewFrameCmd>(reg, kNewFrameCmdBoss, 14);
    RegisterCommand<PlaceGraphicCmd>(reg, kPlaceGraphicCmdBoss, 15);
    RegisterCommand<DeleteCmd>(reg, kDeleteCmdBoss, 16);
    RegisterCommand<DuplicateCmd>(reg, kDuplicateCmdBoss, 17);
    RegisterCommand<MoveItemsCmd>(reg, kMoveItemsCmdBoss, 18);
    RegisterCommand<ResizeItemCmd>(reg, kResizeItemCmdBoss, 19);
    RegisterCommand<GroupCmd>(reg, kGroupCmdBoss, 20);
    RegisterCommand<UngroupCmd>(reg, kUngroupCmdBoss, 21);
    RegisterCommand<SetLockCmd>(reg, kSetLockCmdBoss, 22);
    RegisterCommand<SetGraphicAttrCmd>(reg, kSetGraphicAttrCmdBoss, 23);
    RegisterCommand<SetFrameContentCmd>(reg, kSetFrameContentCmdBoss, 24);
    // The two adornment commands read a class ID, so they replace the default data interface; with
    // the default one their query would find nothing and they would fail.
    RegisterCommand<AddAdornmentCmd>(reg, kAddAdornmentCmdBoss, 25, IID_ICLASSIDDATA, kClassIDDataImpl);
    RegisterCommand<RemoveAdornmentCmd>(reg, kRemoveAdornmentCmdBoss, 26, IID_ICLASSIDDATA, kClassIDDataImpl);
    RegisterCommand<MoveToLayerCmd>(reg, kMoveToLayerCmdBoss, 27);
    RegisterCommand<OverrideMasterItemCmd>(reg, kOverrideMasterItemCmdBoss, 28);
    RegisterCommand<DetachOverrideCmd>(reg, kDetachOverrideCmdBoss, 29);
    RegisterCommand<RemoveLocalOverridesCmd>(reg, kRemoveLocalOverridesCmdBoss, 30);
    RegisterCommand<SetItemLabelCmd>(reg, kSetItemLabelCmdBoss, 31);
    RegisterCommand<SetMasterItemFlagCmd>(reg, kSetMasterItemFlagCmdBoss, 32);
    // The numbers are not consecutive from here on, so the next free one cannot be told from the
    // number of lines.
    RegisterCommand<MoveToIndexCmd>(reg, kMoveToIndexCmdBoss, 35);
    RegisterCommand<SetPlacedContentAttrCmd>(reg, kSetPlacedContentAttrCmdBoss, 40);
    // The link commands take implementation numbers well past the others, so that commands added
    // beside them meanwhile do not collide.
    RegisterCommand<RelinkCmd>(reg, kRelinkCmdBoss, 48);
    RegisterCommand<UpdateLinkCmd>(reg, kUpdateLinkCmdBoss, 49);
    const PluginID host{};
    // DuplicateSpreadCmd casts what it creates from this boss to DuplicateSpreadSignalData, so the
    // class registered here and the cast must stay the same.
    reg.RegisterImplementation(Impl<DuplicateSpreadSignalData>(kDuplicateSpreadSignalDataImpl), host);
    reg.RegisterClass({kDuplicateSpreadSignalBoss,
                       kInvalidClass,
                       {{IID_IDUPLICATESPREADSIGNALDATA, kDuplicateSpreadSignalDataImpl}},
                       {}},
                      host);
}

}  // namespace layout
}  // namespace hostimpl
