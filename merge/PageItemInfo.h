// What the merge engine tells about a page item: the page it lies on. (What kind of frame it is:
// DocumentLayout.h; whether it is a frame of the 2D-barcode module is the module's answer: core's
// Is2DBarcodeFrame.)
// Staged: the merge engine's item services do not exist yet. The page information is read from
// the host's layout as the engine will read it (the three page-name options are not applied yet:
// the name is the host's page name with its section prefix); the nearest page of an item on the
// pasteboard is the first or last page of its spread, by the side its centre lies on.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

// How a document's page list writes a page's name: with its section prefix, as its absolute
// number, with its master's prefix.
struct PageNameOptions {
    bool sectionPrefix = false;
    bool absoluteNumber = false;
    bool masterPrefix = false;
};

// What the page information functions tell about a page. The names are length-prefixed strings
// of at most 255 characters, empty when there is none.
struct PageInfo {
    int32 pageIndex = -1;  // in the document's page list; -1 when none (a master page, the pasteboard)
    int32 ordinal = 0;     // the page index plus 1; 0 when none
    int32 spreadIndex = -1;  // the spread that holds the page (GetPageInfoOfPage only)
    unsigned char pageName[256] = {};
    unsigned char documentName[256] = {};
};

// The page that owns `item` and the document's name into *info (an invalid item lies on no page).
// `options` are for the engine to apply to the name: the host's page name, with its section
// prefix, stands for now. Answers true when the item lies on a document page.
bool GetPageInfoOfItem(const UIDRef& item, PageInfo* info, const PageNameOptions& options = {});
// The page index alone of GetPageInfoOfItem: -1 when the item lies on no document page.
int32 PageIndexOfItem(const UIDRef& item);

// The same for a page of a document: its index (-1 when it is no page of it, a master page), the
// page string that the document's page list gives under `options`, the document's name and the
// index of the spread that holds the page. Answers true for a document page.
bool GetPageInfoOfPage(const UIDRef& page, PageInfo* info, const PageNameOptions& options);

// The page index and page name of GetPageInfoOfItem and GetPageInfoOfPage as a host string, whole
// and in every character it holds (the length-prefixed names are cut to 255 platform characters):
// for a caller that writes the name in another encoding. The name is empty when there is none.
bool GetPageNameOfItem(const UIDRef& item, int32* pageIndex, PMString* pageName);
bool GetPageNameOfPage(const UIDRef& page, int32* pageIndex, PMString* pageName, const PageNameOptions& options);

// For an item on the pasteboard of a spread (on none of its pages): the index of the nearest page
// of that spread, the first when the item's centre lies left of the pages' centre, else the last,
// and that page's name into `pageName` (length-prefixed, 256 bytes; may be null). -1 (the name
// left alone) for an item that lies on a page, in no spread, or in a spread without pages.
int32 GetPasteboardItemPage(const UIDRef& item, unsigned char* pageName);

// The page name a link report gives an item: the name of the page it lies on, else, on the
// pasteboard, the nearest page's (GetPasteboardItemPage); empty when it has neither.
PMString GetReportedPageName(const UIDRef& item);
