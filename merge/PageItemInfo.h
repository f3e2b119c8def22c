// Where a page item lies: on which page and spread, whether on a master, beside which page on the
// pasteboard, with which page name, and where its rectangles lie in inner, page, spread or
// pasteboard coordinates. Answered from the host's
// hierarchy, geometry, spread, page and master-spread lists and layout utilities. Nothing here
// changes a document (ScrollViewToItem changes only the view) or reports to the user; a question
// without an answer gives the none values each function names. An item anchored in text has no
// page of its own: the functions that say so climb first to the page item that owns its text.
#pragma once

#include "PMGeometry.h"
#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

class IDataBase;
class IDocument;
class ILayoutView;

// How a document's page list writes a page's name: with its section prefix, as its absolute
// number, with its master's prefix.
struct PageNameOptions {
    bool sectionPrefix = false;
    bool absoluteNumber = false;
    bool masterPrefix = false;
};
// The page name as a page shows it in its section: with the section's prefix.
constexpr PageNameOptions kSectionPageName{true, false, false};

// What the page information functions tell about a page. The names are length-prefixed strings
// of at most 255 characters, empty when there is none.
struct PageInfo {
    int32 pageIndex = -1;    // in the document's page list; -1 when none (a master page, the pasteboard)
    int32 ordinal = 0;       // the page index plus 1; 0 when none
    int32 spreadIndex = -1;  // the spread whose pages hold the page; -1 for a master page or none
    bool isMaster = false;   // the page is a master page
    unsigned char pageName[256] = {};
    unsigned char documentName[256] = {};
};

// The page that owns `item` (for an item anchored in text, the page of the page item that owns
// its text, climbing as long as there is an owner) into *info through GetPageInfo: the host's
// owner of an item on the pasteboard is its spread, which gives index -1 and no page name. An
// invalid item, or one without a hierarchy, leaves every field at its none value. True when the
// item lies on a document page.
bool GetPageInfoOfItem(const UIDRef& item, PageInfo* info, const PageNameOptions& options = kSectionPageName);
// The page index alone of GetPageInfoOfItem: -1 when the item lies on no document page.
int32 PageIndexOfItem(const UIDRef& item);

// What a page is: its index in the document's page list, the index of the spread that holds it
// (-1 for a master page), the page list's string for it under `options`, the document's name and
// whether it is a master page. True for a document page.
bool GetPageInfo(const UIDRef& page, PageInfo* info, const PageNameOptions& options);

// The page index and page name of GetPageInfoOfItem and GetPageInfo as a host string, whole and
// in every character it holds (the length-prefixed names are cut to 255 platform characters): for
// a caller that writes the name in another encoding. The name is empty when there is no document
// page.
bool GetPageNameOfItem(const UIDRef& item, int32* pageIndex, PMString* pageName);
bool GetPageNameOfPage(const UIDRef& page, int32* pageIndex, PMString* pageName, const PageNameOptions& options);

// The UID of the page that owns the item, after climbing from an anchored item to the page item
// that owns its text; for an item on the pasteboard the host gives its spread's UID. kInvalidUID
// for an invalid reference.
UID GetOwnerPageUID(const UIDRef& item);

// The bounding box of the item's geometry in pasteboard coordinates into *bounds; left unchanged
// when the item has no geometry. False then.
bool GetItemPasteboardBounds(const UIDRef& item, PMRect* bounds);

// The master spread and the position in it of the master page `page`: true with both indexes at
// the first match of the master spreads in list order; false (outputs untouched) otherwise.
bool FindMasterPage(IDocument* document, UID page, int32* masterIndex, int32* pageInSpread);
// The spread that holds the document page of index `pageIndex` (its position in the spread list)
// and the page's position inside that spread. The spread index is -1 until found; false when the
// document has no such page or there is no document.
bool FindPagePositionInSpread(IDataBase* db, int32 pageIndex, int32* spreadIndex, int32* pageInSpread);
bool FindSpreadOfPage(IDataBase* db, int32 pageIndex, int32* spreadIndex);

// Whether the front layout view of `document` shows a master page: 0 with *onMaster set, or 1
// (*onMaster false) when there is no document or it has no view.
[[nodiscard]] int16 IsFrontViewOnMaster(IDocument* document, bool* onMaster);
// The front view of the active context as its layout view, with a reference added; null when
// there is none.
ILayoutView* QueryFrontLayoutView();
// Scrolls `view` so that the item's top-left corner comes to the view's origin. False for a null
// view or an item without geometry.
bool ScrollViewToItem(ILayoutView* view, const UIDRef& item);

// The outermost page item that holds the item (the item directly below a spread layer): an
// anchored item is taken from its inline holder, a non-group is taken as its frame first; the
// spread layer, spread, master spread and page are returned as they are. The invalid reference
// when the item has no hierarchy.
void GetTopLevelPageItem(UIDRef* topLevel, const UIDRef& item);

// The page item that `item` stands for: the item itself when it is a page item (a frame, group,
// text area or placed content); else, for an inline holder, the item anchored in it; else the
// nearest ancestor that is a page item; else the item itself (also for an invalid reference).
UIDRef ResolveToPageItem(const UIDRef& item);

// Whether the master of the master page `masterPage`, or a master based on it, is applied to at
// least one page of the document. False for a page that is no master page of the document.
bool IsPageMasterInUse(IDocument* document, UID masterPage);

// Whether the item's UID is in the list the host's item list utility holds for its database; false
// when the utility is missing or the list is empty.
bool IsItemInHostItemList(const UIDRef& item);

// For an item on the pasteboard beside the pages of its spread: the index of the side page in the
// document's page list (the spread's first page when the item's left edge lies left of the first
// page, its last page when the left edge lies right of the last page) and the translated label of
// that side into `label` (length-prefixed, 256 bytes; may be null; cleared first). -1 for an item
// on a page, above, below or over the pages, or in no spread.
int32 GetPasteboardItemPage(const UIDRef& item, unsigned char* label);

// The page name a link report gives an item: the name of the page it lies on, else, beside the
// pages on the pasteboard, the side page's name (GetPasteboardItemPage); empty when it has neither.
PMString GetReportedPageName(const UIDRef& item);

// The kinds of TransformItemRect: what the rectangle is carried into.
enum ItemRectKind : int32 {
    kItemRectNone = 0,        // nothing is done
    kItemRectInner = 1,       // the rectangle as it is
    kItemRectPage = 2,        // the coordinates of the item's owner page
    kItemRectSpread = 3,
    kItemRectPasteboard = 4,
};
// Carries `*rect`, in the item's inner coordinates, into the space of `kind`: on status 0 with
// kinds 1 to 4 the result is written to *rect, *out and each edge output that is given. Kind 0:
// status 0 and nothing is written. Status 1 for another kind, an item without a hierarchy, or (kind
// 2) an owner page without geometry.
[[nodiscard]] int16 TransformItemRect(int32 kind, const UIDRef& item, PMRect* rect, PMRect* out,
                                      PMReal* left = nullptr, PMReal* right = nullptr, PMReal* top = nullptr,
                                      PMReal* bottom = nullptr);
