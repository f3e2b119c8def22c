// What the merge engine tells about a page item: the page it lies on, and whether it is an empty
// frame. (Whether it is a frame of the 2D-barcode module is the module's answer: core's
// Is2DBarcodeFrame.)
// Staged: the merge engine's item services do not exist yet. The page information is read from
// the host's layout as the engine will read it (the three page-name options are not applied yet:
// the name is the host's page name with its section prefix); the empty-frame test reads the
// frame's content type.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

// The page that owns `item`: its index in the document's page list (-1 when none: a master page,
// the pasteboard, an invalid item), its ordinal (the index plus 1, 0 when none), its name and the
// document's name (length-prefixed strings of at most 255 characters, 256-byte destinations,
// empty when none). Every output may be null; `*result` (when given) is set to 0. Answers true
// when the item lies on a document page.
bool GetPageInfoOfItem(const UIDRef& item, int32* pageIndex, int32* ordinal, unsigned char* pageName,
                       unsigned char* documentName, int16 nameOption1, int16 nameOption2, int16 nameOption3,
                       int16* result);

// The same for a page of a document: its index in the document's page list (-1 when it is no page
// of it, a master page), the page string that the document's page list gives with the three
// options (section prefix, absolute number, master prefix; not 0 is on), the document's name and
// the index of the spread that holds the page. Every output may be null and is preset to -1 or
// empty. Answers true for a document page.
bool GetPageInfoOfPage(const UIDRef& page, int32* pageIndex, int32* spare, unsigned char* pageName,
                       unsigned char* documentName, int16 sectionPrefix, int16 absoluteNumber, int16 masterPrefix,
                       int32* spreadIndex);

// The page index and page name of GetPageInfoOfItem and GetPageInfoOfPage as a host string, whole
// and in every character it holds (the length-prefixed names are cut to 255 platform characters):
// for a caller that writes the name in another encoding. The name is empty when there is none.
bool GetPageNameOfItem(const UIDRef& item, int32* pageIndex, PMString* pageName);
bool GetPageNameOfPage(const UIDRef& page, int32* pageIndex, PMString* pageName, int16 sectionPrefix,
                       int16 absoluteNumber, int16 masterPrefix);

// True for a frame that is neither a text frame nor a graphic frame (its content is not assigned
// yet): any kind of data can go into it.
bool IsNonTextGraphicFrame(const UIDRef& item);
