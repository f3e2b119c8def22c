// The layout area's internals, shared by its source files and by the host's other areas.
#pragma once

#include "../HostInternal.h"
#include "IDataBase.h"
#include "IHierarchy.h"
#include "ISectionList.h"
#include "LayoutCmds.h"
#include "LayoutIDs.h"
#include "PMGeometry.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace hostimpl {

// Builds the layout of a document being made: the pages layer and "Layer 1", the master
// "A-Parent" with one page, and `pages` spreads of one Letter page each, using A-Parent. Runs
// inside the new database before it joins the document list (no command, no undo step).
void InitNewDocumentLayout(IDataBase* db, int32 pages);

// Sends a signal boss to every responder class listing `signal`, through the responders the
// document signals use (one per class and session; Documents.cpp). Returns the global error
// code a responder left, and clears it.
ErrorCode SendResponderSignal(ServiceID signal, IPMUnknown* signalBoss);

namespace layout {

// Implementations only the layout area aggregates (kHierarchyImpl and kPageItemGeometryImpl are
// public, in LayoutIDs.h).
constexpr ImplementationID kGroupGeometryImpl{0x7F020203};
constexpr ImplementationID kSpreadGeometryImpl{0x7F020204};
constexpr ImplementationID kSpreadListImpl{0x7F020205};
constexpr ImplementationID kSpreadImpl{0x7F020206};
constexpr ImplementationID kSpreadLayerImpl{0x7F020207};
constexpr ImplementationID kPageListImpl{0x7F020208};
constexpr ImplementationID kPageMasterImpl{0x7F020209};
constexpr ImplementationID kMasterSpreadListImpl{0x7F02020A};
constexpr ImplementationID kMasterSpreadImpl{0x7F02020B};
constexpr ImplementationID kLayerListImpl{0x7F02020C};
constexpr ImplementationID kDocumentLayerImpl{0x7F02020D};
constexpr ImplementationID kSectionListImpl{0x7F02020E};
constexpr ImplementationID kSectionImpl{0x7F02020F};
constexpr ImplementationID kGraphicFrameDataImpl{0x7F020210};
constexpr ImplementationID kGraphicStyleImpl{0x7F020211};
constexpr ImplementationID kItemLockImpl{0x7F020212};
constexpr ImplementationID kPlacedGraphicImpl{0x7F020213};
constexpr ImplementationID kAdornmentListImpl{0x7F020214};
constexpr ImplementationID kClassIDDataImpl{0x7F020215};
constexpr ImplementationID kLayoutCmdDataImpl{0x7F020216};
constexpr ImplementationID kLockUtilsImpl{0x7F020217};
constexpr ImplementationID kPageOverridesImpl{0x7F020218};
constexpr ImplementationID kDuplicateSpreadSignalDataImpl{0x7F020219};
constexpr ImplementationID kItemTransformImpl{0x7F02021A};
constexpr ImplementationID kPageBoundsUtilityImpl{0x7F02021B};
constexpr ImplementationID kPlacedContentAttributesImpl{0x7F02021C};
constexpr ImplementationID kItemLabelImpl{0x7F02021D};
constexpr ImplementationID kItemListUtilsImpl{0x7F02021E};
constexpr ImplementationID kMasterItemDataImpl{0x7F02021F};
// Command implementations: kFirstLayoutCmdImpl onwards, one per command class (LayoutCommands.cpp).
constexpr uint32 kFirstLayoutCmdImpl = 0x7F020240;

constexpr PMReal kLetterWidth = 612;
constexpr PMReal kLetterHeight = 792;

// Other areas follow page items through layout commands with these. Each runs inside the command
// (so what it changes is undone with it); a hook added twice runs once.
struct LayoutItemHooks {
    // After a duplicate (of items or of a spread): `copies` maps every copied object, descendants
    // included, to its copy. Copies keep UIDs that point outside the copied trees (a story, a
    // swatch) as they were; a hook may give a copy its own.
    void (*afterCopy)(IDataBase* db, const std::map<UID, UID>& copies) = nullptr;
    // Before an object of the layout tree is deleted (each descendant first, then the object).
    void (*beforeDelete)(IDataBase* db, UID item) = nullptr;
    // After a page item's inner bounds changed (resize).
    void (*afterResize)(IDataBase* db, UID item) = nullptr;
};
void AddLayoutItemHooks(const LayoutItemHooks& hooks);
const std::vector<LayoutItemHooks>& GetLayoutItemHooks();

// Registration of the layout area's pieces (one per source file).
void RegisterLayoutObjects(Registry& reg);  // hierarchy, geometry, spreads, pages, layers, masters, sections
void RegisterPageItemData(Registry& reg);   // frame data, style, lock, placed graphics, adornments, utilities
void RegisterLayoutCommands(Registry& reg);
void RegisterLayoutVerbs();
void RegisterFitting(Registry& reg);    // fitting and clipping paths (Fitting.cpp)
void RegisterClipboard(Registry& reg);  // the clipboard's page items and their paste commands

// --- Stored forms -------------------------------------------------------------------------------

// A list of UIDs: a count, then each UID. Reading replaces the list; a count the rest of the
// stream cannot hold marks it damaged and leaves the list empty. Every area's persistent UID
// lists use this one form.
void XferUIDs(IPMStream* s, std::vector<UID>& uids);
// While reading, marks the stream damaged when `damaged` (a no-op while writing).
void MarkDamagedIf(IPMStream* s, bool damaged);
// The layout's own lists: XferUIDs, and damaged unless every UID is valid and none repeats.
void XferUIDList(IPMStream* s, std::vector<UID>& uids);

// `number` in a section numbering style (empty below 1).
PMString FormatPageNumber(int32 number, SectionNumbering style);

// --- Numbers taken from outside ------------------------------------------------------------------

// Every coordinate, offset and size the layout takes (from a command's data, the command file or a
// plug-in) is a finite number within these bounds, checked where it comes in: a value past them
// would be kept, saved, and make the file unreadable, or overflow the geometry computed from it.
// A million points (about 350 metres) is far past any pasteboard.
constexpr PMReal kMaxLayoutCoordinate = 1.0e6;
constexpr PMReal kMaxTint = 100;             // percent
constexpr PMReal kMaxStrokeWeight = 1000;    // points
// Empty when `value` is a finite number from `least` to `most`; otherwise says so, naming `what`
// ("the move's horizontal offset nan is not a finite number from -1000000 to 1000000").
std::string NumberProblem(PMReal value, PMReal least, PMReal most, const std::string& what);
inline std::string CoordinateProblem(PMReal value, const std::string& what) {
    return NumberProblem(value, -kMaxLayoutCoordinate, kMaxLayoutCoordinate, what);
}
// The first problem of a rectangle's edges, or empty.
std::string RectProblem(const PMRect& r);
// The first problem of the coordinates a layout command takes (its bounds and offset), or empty.
// Every layout command checks this before it runs.
std::string LayoutParamsProblem(const LayoutCmdParams& p);
// The first problem of the graphic attributes `mask` names (tints 0 to 100, stroke weight 0 to
// 1000 points), or empty.
std::string GraphicAttributesProblem(const GraphicAttributes& a, uint32 mask);

// --- Access -------------------------------------------------------------------------------------

template <class T>
InterfacePtr<T> Get(IDataBase* db, UID uid) {
    return (db && uid.IsValid()) ? InterfacePtr<T>(db, uid, UseDefaultIID()) : InterfacePtr<T>();
}
template <class T>
InterfacePtr<T> GetDocList(IDataBase* db) {
    return db ? Get<T>(db, db->GetRootUID()) : InterfacePtr<T>();
}
// The object exists and its class is `cls` or derives from it.
bool IsA(IDataBase* db, UID uid, ClassID cls);
// The most pages a new spread or master is made with: a spread is a few pages side by side, and
// a count past this is a mistake that would make the host build pages for hours.
constexpr int32 kMaxSpreadPages = 100;

bool IsPageItem(IDataBase* db, UID uid);
// True for kInvalidUID (no swatch) and for a swatch of the document's swatch list.
bool IsNoneOrSwatch(IDataBase* db, UID uid);
bool IsSpread(IDataBase* db, UID uid);  // a spread or a master spread
bool IsMasterSpread(IDataBase* db, UID uid);
UID ParentOf(IDataBase* db, UID uid);
std::vector<UID> ChildrenOf(IDataBase* db, UID uid);
UID SpreadOf(IDataBase* db, UID uid);
// The ancestor (or the item itself) that sits directly on a spread layer.
UID TopLevelItem(IDataBase* db, UID uid);

// The document's pages in order, and its spreads, masters and layers.
std::vector<UID> DocumentPages(IDataBase* db);
std::vector<UID> AllSpreadsAndMasters(IDataBase* db);
UID PagesLayer(IDataBase* db);
// A spread's page row; `spread` may be a master.
std::vector<UID> PagesOf(IDataBase* db, UID spread);
// The document keeps its pages' order, numbers and sections between calls, so that a page's
// name or index costs the same in a long document as in a short one. Whatever changes what they
// follow (the spread list, a spread's layers, the pages on a pages layer, the layer list, the
// section list or a section) calls this, in commands and when undo, redo or reading restores it.
void PageNumberingChanged(IDataBase* db);
// A change to the page row of one spread (its layers, or the pages on its pages layer): only a
// spread of the document's spread list changes what the pages follow. A spread not listed (a copy
// being made, a master, one on its way out) changes nothing, and no spread at all means none is
// listed.
void SpreadPagesChanged(IDataBase* db, UID spread);

// --- Geometry -----------------------------------------------------------------------------------

PMMatrix InnerToParent(IDataBase* db, UID uid);
PMRect InnerBounds(IDataBase* db, UID uid);
PMMatrix InnerToSpread(IDataBase* db, UID uid);
PMRect BoundsInSpread(IDataBase* db, UID uid);
PMMatrix SpreadToPasteboard(IDataBase* db, UID spread);
// The page that owns the item: the page its top-level item overlaps most (for an item without
// area, the page holding its centre). kInvalidUID when it lies on the pasteboard.
UID OwnerPage(IDataBase* db, UID uid);

// --- Lock ---------------------------------------------------------------------------------------

bool IsItemLocked(IDataBase* db, UID uid);   // own lock or an ancestor's
bool IsLayerLocked(IDataBase* db, UID uid);  // its document layer
inline bool IsEditable(IDataBase* db, UID uid) { return !IsItemLocked(db, uid) && !IsLayerLocked(db, uid); }

// --- Structure changes (inside commands, or while a document is built) --------------------------

UID NewSpreadLayer(IDataBase* db, UID docLayer);
UID NewPage(IDataBase* db, PMReal width, PMReal height);
// A spread (kSpreadBoss) or master (kMasterPagesBoss) with a spread layer for every document layer
// and `pages` pages; not yet in any list.
UID BuildSpread(IDataBase* db, ClassID cls, int32 pages, PMReal width, PMReal height);
// The top-level items of a spread by the page that owns them, taken before pages are added or
// removed so that LayOutPages can carry each item along with its page.
using ItemsByPage = std::map<UID, std::vector<UID>>;
ItemsByPage ItemsOwnedByPages(IDataBase* db, UID spread);
// Puts the spread's pages side by side from x = 0; the items in `owned` move with their page.
void LayOutPages(IDataBase* db, UID spread, const ItemsByPage& owned = {});
// Takes the object out of its parent's children.
void Detach(IDataBase* db, UID uid);
// Deletes the object and its descendants (hooks first). Does not detach it.
void DeleteTree(IDataBase* db, UID uid);
inline void DetachAndDelete(IDataBase* db, UID uid) {
    Detach(db, uid);
    DeleteTree(db, uid);
}
// Copies the object and its descendants with all their persistent data; UIDs inside the copied
// tree are mapped to the copies. The copy of `root` keeps its original's parent link and is in no
// parent's children yet. Returns the map original -> copy (empty on failure).
std::map<UID, UID> CopyTree(IDataBase* db, UID root);
// The same in two halves, for copies that outlive their original (the clipboard): the object and
// its descendants taken as bytes (class and persistent data of each), and those bytes made into
// objects of a database. `outside` lists the UIDs the data names that lie outside the tree (a
// story, a swatch): they mean something only in the database the scrap was taken from.
struct ScrapObject {
    UID original;
    ClassID cls;
    std::vector<std::pair<ImplementationID, std::vector<uint8>>> data;
};
struct ItemScrap {
    std::vector<ScrapObject> objects;  // the root first
    std::set<UID> outside;
};
ItemScrap TakeScrap(IDataBase* db, UID root);
// Original UID -> new object; the new root is in no parent's children yet. Empty on failure.
std::map<UID, UID> MakeFromScrap(IDataBase* db, const ItemScrap& scrap);
void RunAfterCopy(IDataBase* db, const std::map<UID, UID>& copies);
// Master items (IPageList.h). The master page a page at `position` of its spread corresponds to
// in `master` (its last page when the master has fewer).
UID CorrespondingMasterPage(IDataBase* db, UID master, int32 position);
// The top-level items of a master spread that its page `masterPage` owns, layer by layer.
std::vector<UID> ItemsOfMasterPage(IDataBase* db, UID masterPage);
struct MasterItemSource {
    UID item;
    UID masterPage;
};
// Every master item a document page's master chain gives it, overridden or not.
std::vector<MasterItemSource> MasterChainItems(IDataBase* db, UID page);
// The same without the ones the page overrides.
std::vector<MasterItemSource> ShownMasterItems(IDataBase* db, UID page);

// Reads the layout of a document just read as a whole: that every list, tree, master chain,
// section and override agrees with the objects it names. False with `message` set (in words for
// the user) when the document is inconsistent. (LayoutCheck.cpp)
bool CheckLayoutAfterRead(IDataBase* db, std::string& message);

// Removes sections starting at `page`.
void RemoveSectionsAt(IDataBase* db, UID page);

}  // namespace layout
}  // namespace hostimpl
