// Questions about page items and story text that the menu actions, the requests and the merge
// engine ask, each answered on its own from the host's document; none keeps state.
#pragma once

#include "ITextModel.h"
#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

// Where the line that holds `position` lies: it runs from the character after the previous return
// or line feed (or its story thread's start) to its own return or line feed, which it includes,
// unless that is its thread's closing return: a line that ends its thread leaves that character
// out. Also the thread's start and span (closing return included). The line is joined from whole
// runs of the story's run strand (a run cut after a line feed inside it), from the run that holds
// the position back to the break before it and on to its own; without the strand, character by
// character. 0, or 1 (the outputs -1, 0, 0, 0) when no story thread holds the position. Any output
// may be null.
[[nodiscard]] int16 FindLineBoundsAt(const ITextModel* story, int32 position, int32* lineStart, int32* lineLength,
                                     int32* threadStart, int32* threadSpan);

// Whether the page item is a control box: true when its merge-mode tag data holds a control-box
// record ("zazG"), the kind (the record's first four bytes, a signed integer in the machine's
// byte order) then in *kind when asked for. A record too short to hold a kind still marks a
// control box; *kind is left alone then. False, *kind untouched, for an item without the record.
[[nodiscard]] bool GetControlBoxKind(const UIDRef& item, int32* kind);

// Whether the page item is marked as a variable item: its merge-mode tag data holds the record
// "zazH". False for an invalid reference or an item without tag data.
[[nodiscard]] bool IsMarkedAsVariable(const UIDRef& item);

// Whether `name` is, letter for letter and case included, one of the keywords of the keyword links
// the merge engine fills itself (date, long date, time, document name, page number, page name,
// record number, consecutive number, page number and page count of the page set, job count, day,
// month, month name, start time), each as translated now. The other keywords (year, sheet
// counters, barcodes ...) do not count.
[[nodiscard]] bool IsKeywordLinkName(const PMString& name);

// Fills *found with the items of *items that are control boxes of `kind` and lie on a document
// page whose index is from firstPage to lastPage (0-based, both included), in list order. *found
// is cleared first. -1 when either list is missing (nothing changed); otherwise 0, *found left
// empty while the preferences do not honour control boxes.
[[nodiscard]] int32 FindItemsWithControlBoxKind(const UIDList* items, int32 kind, int32 firstPage, int32 lastPage,
                                                UIDList* found);
