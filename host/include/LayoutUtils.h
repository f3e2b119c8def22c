// Building and reading layouts in a few lines. Each changing call processes one layout command
// (LayoutCmds.h), so it is one undo step (or part of the caller's command sequence) and fails
// without changing anything.
//
// Failures: calls that make something answer an invalid UIDRef (IsValid() false) or an empty
// list; calls that change something answer an ErrorCode; queries answer -1, kInvalidUID, an
// empty string or false for bad input (wrong class, unknown UID, out-of-range index).
//
// Coordinates follow IGeometry.h: spread coordinates have their origin at the top-left corner of
// the spread's first page; pasteboard coordinates are spread coordinates shifted so that the
// pasteboard's top-left corner is (0, 0).
#pragma once

#include "HostAPI.h"
#include "IPageItemData.h"
#include "ISectionList.h"
#include "LayoutIDs.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "UIDRef.h"

#include <string>

class IDataBase;

// The spaces TransformItemRect converts between.
enum class CoordinateSpace : int32 {
    kInner = 1,  // the item's own space
    kPage = 2,   // its owner page's (the spread's first page for a pasteboard item)
    kSpread = 3,
    kPasteboard = 4,
};

class LayoutUtils {
public:
    // --- Spreads and pages ----------------------------------------------------------------------
    HOST_API static int32 GetSpreadCount(IDataBase* db);
    HOST_API static UIDRef GetNthSpread(IDataBase* db, int32 index);
    HOST_API static int32 GetSpreadIndex(const UIDRef& spread);  // -1 for a master spread
    HOST_API static int32 GetPageCount(IDataBase* db);
    HOST_API static UIDRef GetNthPage(IDataBase* db, int32 index);
    HOST_API static int32 GetPageIndex(const UIDRef& page);  // -1 for a master page
    // The page's name: its number in its section's style, after the section's prefix when the
    // section includes it and `includeSectionPrefix` ("A-3", "iv", "C"); for a master page its
    // master's prefix. What a U+0018 page-number character shows on the page.
    HOST_API static PMString GetPageName(const UIDRef& page, bool includeSectionPrefix = true);
    // The marker of the section a document page belongs to (empty before the first section or for
    // anything else): what a U+0019 section-marker character shows on the page.
    HOST_API static PMString GetSectionMarker(const UIDRef& page);
    // `number` (>= 1) written in a numbering style ("xiv", "BB"); empty for a number below 1.
    HOST_API static PMString FormatPageNumber(int32 number, SectionNumbering style);
    HOST_API static bool IsMasterPage(const UIDRef& page);
    // The spread (or master spread) an object lies in.
    HOST_API static UIDRef GetSpread(const UIDRef& object);
    // The page that owns an item (the page its top-level item overlaps most). For an item on the
    // pasteboard: its spread, with *pageIndex -1. *pageIndex is the document page index (-1 for
    // master pages too).
    HOST_API static UIDRef GetOwnerPage(const UIDRef& item, int32* pageIndex = nullptr);

    // Commands. Sizes are page sizes in points; (0, 0) takes the document's first page's size.
    HOST_API static UIDRef AddSpread(IDataBase* db, int32 pages = 1, int32 index = -1,
                                     const PMPoint& pageSize = PMPoint());
    HOST_API static UIDRef DuplicateSpread(const UIDRef& spread, int32 index = -1);
    HOST_API static ErrorCode DeleteSpread(const UIDRef& spread);
    // Into a spread or a master spread; `index` is the position in it (-1 appends).
    HOST_API static UIDRef AddPage(const UIDRef& spread, int32 index = -1, const PMPoint& pageSize = PMPoint());
    HOST_API static ErrorCode DeletePage(const UIDRef& page);

    // --- Masters --------------------------------------------------------------------------------
    // `prefix` empty takes the next free letter; `name` empty gives "Parent".
    HOST_API static UIDRef CreateMasterSpread(IDataBase* db, const PMString& prefix = PMString(),
                                              const PMString& name = PMString(), int32 pages = 1,
                                              UID basedOn = kInvalidUID);
    HOST_API static ErrorCode SetMasterBasedOn(const UIDRef& master, UID basedOn);
    HOST_API static ErrorCode RenameMaster(const UIDRef& master, const PMString& prefix, const PMString& name);
    HOST_API static ErrorCode DeleteMasterSpread(const UIDRef& master);
    // `master` kInvalidUID applies "[None]". On a master page it sets its master's based-on master.
    HOST_API static ErrorCode ApplyMaster(const UIDRef& page, UID master);
    // By full name ("A-Parent") or prefix ("A").
    HOST_API static UIDRef FindMasterSpread(IDataBase* db, const PMString& nameOrPrefix);
    HOST_API static UID GetAppliedMaster(const UIDRef& page);
    // "A-Parent"; "[None]" for kInvalidUID; empty for a UID that is no master.
    HOST_API static PMString GetMasterName(IDataBase* db, UID master);
    // The master items a document page shows, master chain order (its own master's first), each
    // master page's items back to front by layer; overridden master items are left out. Empty for
    // anything else.
    HOST_API static UIDList GetShownMasterItems(const UIDRef& page);
    // Makes local copies of master items the page shows; they hide the master items on it.
    HOST_API static UIDList OverrideMasterItems(const UIDRef& page, const UIDList& masterItems);
    // The master item a local item overrides (kInvalidUID for any other item).
    HOST_API static UID GetOverriddenMasterItem(const UIDRef& item);
    HOST_API static ErrorCode DetachOverrides(const UIDList& items);
    HOST_API static ErrorCode RemoveLocalOverrides(const UIDList& pages);
    // Gives each document page of `pages` plain local copies of the master items it shows (its
    // whole master chain), as overriding and detaching them would, in one step; the page keeps its
    // master, which no longer adds anything the page does not already hold. Master items whose
    // master-item flag is set (IMasterItemData) stay on the master. `options` and `itemKinds` are
    // the host's own arguments: the stand-in knows kDetachMasterItemsDefault with
    // kDetachAllMasterItemKinds and refuses any other pair with kInvalidParameterError; an empty
    // list, a page that is no document page or a copy that cannot be made (its layer is locked)
    // fails with nothing changed.
    static constexpr int32 kDetachMasterItemsDefault = 0;
    static constexpr int32 kDetachAllMasterItemKinds = 14;
    HOST_API static ErrorCode DetachMasterItems(const UIDList& pages, int32 options, int32 itemKinds);
    // The master-item flag of a page item (IMasterItemData); false for anything else.
    HOST_API static bool IsMasterItemFlagSet(const UIDRef& item);
    HOST_API static ErrorCode SetMasterItemFlag(const UIDList& items, bool set);
    // `master` is `ancestor` or based on it, directly or through other masters.
    HOST_API static bool IsBasedOn(IDataBase* db, UID master, UID ancestor);
    // Document pages whose master is one of `masters`.
    HOST_API static int32 CountPagesUsingMasters(const UIDList& masters);
    // Where a master page is: index of its master spread and its position in it. False (both -1)
    // for anything else.
    HOST_API static bool FindMasterPage(const UIDRef& page, int32* masterIndex, int32* pageInSpread);

    // --- Layers ---------------------------------------------------------------------------------
    // `index` 1..count (-1 appends: frontmost); `name` empty gives "Layer N".
    HOST_API static UIDRef AddLayer(IDataBase* db, const PMString& name = PMString(), int32 index = -1);
    HOST_API static UIDRef FindLayer(IDataBase* db, const PMString& name);
    HOST_API static ErrorCode SetLayerVisible(const UIDRef& layer, bool visible);
    HOST_API static ErrorCode SetLayerLocked(const UIDRef& layer, bool locked);
    // Sets a user layer's lock for the time of a pass over its items, without a command: no undo
    // step, no modified mark, no notices. The pass puts the lock back itself when it ends (a
    // layer unlocked and locked again leaves the document as it was). kFailure for layer 0 or
    // anything that is no document layer.
    HOST_API static ErrorCode SetLayerLockedForPass(const UIDRef& layer, bool locked);
    HOST_API static ErrorCode SetActiveLayer(const UIDRef& layer);
    HOST_API static ErrorCode RenameLayer(const UIDRef& layer, const PMString& name);
    HOST_API static ErrorCode DeleteLayer(const UIDRef& layer);
    // Moves page items (with their groups and children) to a user layer, in front of its items.
    HOST_API static ErrorCode MoveToLayer(const UIDList& items, UID docLayer);
    // The spread layer of document layer `docLayer` in a spread or master spread.
    HOST_API static UIDRef GetSpreadLayer(const UIDRef& spread, UID docLayer);
    // The content spread layers of a spread, back to front (the pages layer's only when asked).
    // kFailure when `spread` is no spread.
    HOST_API static ErrorCode GetSpreadLayers(const UIDRef& spread, UIDList& layers, bool includePagesLayer = false);

    // --- Sections -------------------------------------------------------------------------------
    // Starts a section at a document page (or changes the one starting there).
    HOST_API static UIDRef AddSection(const UIDRef& startPage, const PMString& prefix = PMString(),
                                      int32 startNumber = 1, bool continueNumbering = false,
                                      SectionNumbering style = SectionNumbering::kArabic,
                                      const PMString& marker = PMString(), bool includePrefix = true);
    HOST_API static ErrorCode DeleteSection(const UIDRef& section);

    // --- Page items -----------------------------------------------------------------------------
    // A frame on `where`: a page (bounds in page coordinates), a spread (spread coordinates) or a
    // content spread layer (spread coordinates), on document layer `layer` (kInvalidUID: the
    // active layer); or inside a group (the group's inner coordinates; `layer` is ignored).
    HOST_API static UIDRef CreateFrame(const UIDRef& where, const PMRect& bounds,
                                       FrameContent content = FrameContent::kUnassigned, UID layer = kInvalidUID);
    // Places a file into a frame (not a text frame), replacing what it showed (kPlaceGraphicCmdBoss:
    // the file's format decides the kind; `pdfPage` 0 is the page of the PDF place preferences).
    // A file that cannot be placed answers an invalid reference and the reader's error code.
    HOST_API static UIDRef PlaceGraphic(const UIDRef& frame, const PMString& path, PlacedKind kind = PlacedKind::kImage,
                                        int32 pdfPage = 0, const PMString& assetName = PMString());
    HOST_API static UIDRef CreateGroup(const UIDList& items);
    HOST_API static UIDList Ungroup(const UIDRef& group);
    // Copies with everything they carry; `offset` in spread coordinates; `targetSpreadLayer`
    // kInvalidUID keeps each copy beside its original.
    HOST_API static UIDList Duplicate(const UIDList& items, const PMPoint& offset = PMPoint(),
                                      UID targetSpreadLayer = kInvalidUID);
    HOST_API static ErrorCode DeleteItems(const UIDList& items);
    HOST_API static ErrorCode MoveItems(const UIDList& items, const PMPoint& offsetInSpread);
    // New bounds in the item's parent's coordinates (spread coordinates for a top-level item).
    HOST_API static ErrorCode ResizeItem(const UIDRef& item, const PMRect& boundsInParent);
    // Moves the item to `index` among the children of its parent, or of `spreadLayer` when one is
    // given (kMoveToIndexCmdBoss): its stacking order, nothing else.
    HOST_API static ErrorCode MoveToIndex(const UIDRef& item, int32 index, UID spreadLayer = kInvalidUID);
    HOST_API static ErrorCode SetLocked(const UIDList& items, bool locked);
    // The item's label (IItemLabelData); empty for an object that is no page item.
    HOST_API static PMString GetItemLabel(const UIDRef& item);
    HOST_API static ErrorCode SetItemLabel(const UIDList& items, const PMString& label);
    HOST_API static ErrorCode SetGraphicAttributes(const UIDList& items, const GraphicAttributes& attributes,
                                                   uint32 mask = GraphicAttributes::kAll);
    HOST_API static ErrorCode SetFrameContent(const UIDList& frames, FrameContent content);
    HOST_API static ErrorCode AddAdornment(const UIDList& items, ClassID adornment);
    HOST_API static ErrorCode RemoveAdornment(const UIDList& items, ClassID adornment);
    HOST_API static bool HasAdornment(const UIDRef& item, ClassID adornment);
    // The item or an ancestor is locked, or its layer is.
    HOST_API static bool IsLocked(const UIDRef& item);

    // --- Geometry -------------------------------------------------------------------------------
    // The matrix from one space to another for an object (page item, page or spread). False
    // (identity) for a UID outside a spread.
    HOST_API static bool GetTransform(const UIDRef& object, CoordinateSpace from, CoordinateSpace to, PMMatrix& matrix);
    HOST_API static PMMatrix GetInnerToSpreadMatrix(const UIDRef& object);
    HOST_API static PMMatrix GetInnerToPageMatrix(const UIDRef& object);
    HOST_API static PMMatrix GetInnerToPasteboardMatrix(const UIDRef& object);
    // The bounding box of `rect` carried from one space to another (unchanged for bad input).
    HOST_API static PMRect TransformItemRect(const UIDRef& object, const PMRect& rect, CoordinateSpace from,
                                             CoordinateSpace to);
    // The object's inner bounds carried into a space.
    HOST_API static PMRect GetItemBounds(const UIDRef& object, CoordinateSpace space);
    HOST_API static PMRect GetItemBoundsInSpread(const UIDRef& object);
    // The left edge, in spread coordinates, of the pasteboard of a spread or master spread (the
    // spread of any object given). False, `left` left alone, for an object on no spread.
    HOST_API static bool GetPasteboardLeftEdge(const UIDRef& object, PMReal& left);
    HOST_API static PMRect GetItemBoundsOnPage(const UIDRef& object);

    // --- Printing -------------------------------------------------------------------------------
    // The whole layout as text: layers, masters, spreads with pages and items (UIDs, bounds in
    // spread coordinates, content, links, lock, attributes, adornments) and sections. Two
    // documents with equal layouts print equal text; the print-layout command prints it.
    HOST_API static std::string DescribeLayout(IDataBase* db);
};
