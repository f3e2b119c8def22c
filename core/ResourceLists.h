// The resource lists: what output-format modules and other plug-ins ask the data-merge plug-in
// about a document before output. The resource check (merge/engine/ResourceCheck.h) and its
// walkers fill the missing-font, link-problem and overset lists and the two link counters; the
// merges fill the document font list (after every catalog merge and every merged record range);
// the merge walkers fill the frame-asset and text-asset lists; the font inventory keeps the fonts
// it wrote; requesters add six-string report records. The module request service reads them and
// clears what it read.
//
// Every list is module-level state of this file, reached only through the functions below. A list
// starts with room for kResourceListFirstCapacity entries and grows by half again whenever it is
// full, so that a long merge does not copy its lists at every entry.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

class IDocument;

constexpr size_t kResourceListFirstCapacity = 8;
// The room a list takes when it is full at `capacity` entries.
constexpr size_t NextResourceListCapacity(size_t capacity) {
    return capacity < kResourceListFirstCapacity ? kResourceListFirstCapacity : capacity + capacity / 2;
}

// The lists that the resource index records, by the kind it stores with each entry.
enum ResourceListKind : int32 {
    kResourceDocumentFont = 1,
    kResourceTextAsset = 2,
    kResourceFrameAsset = 3,
};

// The lists whose entries are a name, a second text and two values.
enum ResourceCheckList : int32 {
    kMissingFontList = 0,   // font name, the page (or other place) it was found on
    kLinkProblemList = 1,   // file path, the page's name
    kDocumentFontList = 2,  // font name, style name
};

// Every missing-font entry is of kind kMissingFontKind; its value tells where the font was found:
// the document's used-font list (the check itself) or a placed graphic (the frame walker).
constexpr int32 kMissingFontKind = 1;
constexpr int32 kMissingFontOfDocument = 0;
constexpr int32 kMissingFontOfPlacedGraphic = 2;

// The title of every overset entry of the resource check (translated when it is read).
constexpr const char* kOversetTextMessageKey = "0x1B9B00kTGPXCheckRsrcsTextFrameMessageStringKey";

// ---- The resource check's lists ----------------------------------------------------------------

// Appends an entry to one of the name-and-text lists (the texts are copied). Every writer of
// those lists goes through it.
void AppendResourceCheckEntry(ResourceCheckList list, const PMString& name, const PMString& text, int32 value,
                              int32 kind);

// A font that is missing: its name, a second text (the page of the placed graphic, the style of a
// document font; length-prefixed, null for none), a value and a kind (see kMissingFontKind).
void AddMissingFontEntry(const PMString& fontName, const unsigned char* pageName, int32 value, int32 kind);
void GetMissingFontCount(int32* count);
// The missing-font entry at `index`: its two texts as length-prefixed strings of at most 255
// characters (256-byte destinations) and its two values; any output may be null. False, every
// output left alone, for an index that is negative or not below the count.
[[nodiscard]] bool GetMissingFontEntry(int32 index, unsigned char* fontName, unsigned char* text, int32* value,
                                       int32* kind);

// A graphic whose link has a problem: its file name, the page's name (length-prefixed, null for
// none), a value and the link status (1 modified, 2 missing, 3 other).
void AddLinkProblemEntry(const unsigned char* fileName, const unsigned char* pageName, int32 value, int32 kind);
void GetLinkProblemCount(int32* count);
// As GetMissingFontEntry, for the link-problem list.
[[nodiscard]] bool GetLinkProblemEntry(int32 index, unsigned char* name, unsigned char* secondName, int32* value,
                                       int32* kind);
// The number of link-problem entries of `kind`.
int32 CountLinkProblemsOfKind(int32 kind);

// The overset list. Each entry carries the translated kOversetTextMessageKey, the name of the page
// its frame lies on, value 0 and kind 0, the page's index in the document's page list (-1 when it
// lies on none) and, for an entry a merge walker made, the frame and the record merged (else an
// invalid frame and -1).
//
// The resource check of a document's text adds an overset story's page (`pageName`
// length-prefixed, null for none).
void AddOversetTextEntry(int32 pageIndex, const unsigned char* pageName);
// A merge walker adds an overset story: its page as above, its frame and the record merged.
void AddOversetStoryEntry(int32 pageIndex, const unsigned char* pageName, const UIDRef& frame, int32 recordNumber);
void GetOversetTextCount(int32* count);
// The entry's page index and page name (a 256-byte destination); either output may be null.
// False, outputs left alone, outside the list.
[[nodiscard]] bool GetOversetTextEntry(int32 index, int32* pageIndex, unsigned char* pageName);
// The entry's title (the translated message) and its frame's page name as host strings; false,
// outputs left alone, outside the list.
[[nodiscard]] bool GetOversetTextTexts(int32 index, PMString* message, PMString* pageName);
// The frame and record of the entry (an invalid frame and -1 for an entry of the resource check);
// false, outputs left alone, outside the list.
[[nodiscard]] bool GetOversetStoryEntry(int32 index, UIDRef* frame, int32* recordNumber);

// The check's two counters: the graphic links of the document, and the links with a problem
// (missing, or else modified) whose page item carries variable links.
void SetLinkCounts(int32 links, int32 problemLinks);
void GetResourceCheckCounts(int32* links, int32* problemLinks);

// The requesters clear each list after reading it; each clearer leaves the others alone.
void ClearMissingFontList();
void ClearLinkProblemList();
void ClearOversetTextList();
void ClearLinkCounts();

// ---- Document fonts ----------------------------------------------------------------------------

// Adds each font of the document's used-font list that the document font list does not hold yet
// (by name): first the fonts its text is set in, then the fonts of its second enumeration (the
// styles' fonts) that it flags. Each added font is also recorded in the resource index (kind
// kResourceDocumentFont). The list is refreshed first, so that it tells what the document uses
// now. Nothing for no document.
void AddDocumentFontsToList(IDocument* document);
int32 GetDocumentFontCount();
// The font name and style of entry `index`; false, outputs left alone, outside the list.
[[nodiscard]] bool GetDocumentFontEntry(int32 index, PMString* fontName, PMString* styleName);
void ClearDocumentFontList();

// ---- Font inventory ----------------------------------------------------------------------------

// The fonts the font inventory has written, each by the document's font id, style and name.
[[nodiscard]] bool IsInFontInventory(int32 fontId, const PMString& styleName, const PMString& fontName);
void AddFontInventoryEntry(int32 fontId, const PMString& styleName, const PMString& fontName);
int32 GetFontInventoryCount();
// Keeps the first `count` entries (the inventory as it was before a request that failed).
void TrimFontInventory(int32 count);
void ClearFontInventory();

// ---- Linked assets and the resource index -------------------------------------------------------

// Appends an asset entry to the frame-asset list (kResourceFrameAsset) or the text-asset list
// (kResourceTextAsset) and records it in the resource index. A text frame's text area (the host's
// multi-column item) is entered as the frame that holds it. The entry keeps the scripting-support
// module's label for the item (empty when the module does not know the item or is absent), the
// value and the data text. Nothing for another list kind.
void AddResourceItem(ResourceListKind list, const UIDRef& item, int32 value, const PMString& dataText);
// The number of entries of the frame-asset or text-asset list (0 for another kind).
int32 GetResourceItemCount(ResourceListKind list);
// Entry `index` of that list; any output may be null. False, outputs left alone, outside it.
[[nodiscard]] bool GetResourceItem(ResourceListKind list, int32 index, UIDRef* item, PMString* moduleAnswer,
                                   int32* value, PMString* dataText);
void ClearResourceItems(ResourceListKind list);

// Appends a pair {list kind, entry index} to the resource index.
void AppendResourceIndex(int32 kind, int32 index);
int32 GetResourceIndexCount();
// Pair `position` of the index; false, outputs left alone, outside it.
[[nodiscard]] bool GetResourceIndexEntry(int32 position, int32* kind, int32* index);
void ClearResourceIndex();

// ---- Six-string report records --------------------------------------------------------------------

constexpr int32 kSixStringCount = 6;
struct SixStringRecord {
    PMString texts[kSixStringCount];
};
void AddSixStringRecord(const SixStringRecord& record);
int32 GetSixStringRecordCount();
// A copy of record `index`; false, *record left alone, outside the list (and for no record).
[[nodiscard]] bool GetSixStringRecord(int32 index, SixStringRecord* record);
void ClearSixStringRecords();

// ---- What a run reports ------------------------------------------------------------------------

// The document fonts, the frame-asset and text-asset lists and the resource index (the result
// journal's entries) emptied, as a new run or job starts; the resource check's lists stay.
void ClearRunReportLists();

// ---- All at once ---------------------------------------------------------------------------------

// Every list emptied and both counters 0 (start-up, shut-down and the reset of the run state).
void ClearResourceLists();
