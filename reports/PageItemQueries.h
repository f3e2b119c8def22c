// Questions about page items and story text that the menu actions, the requests and the merge
// engine ask, each answered on its own from the host's document; none keeps state.
#pragma once

#include "ILayoutView.h"
#include "ITextModel.h"
#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

class IDocument;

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
// byte order) then in *kind when asked for. False, *kind untouched, for an item without the
// record or with one under four bytes, which holds no kind.
[[nodiscard]] bool GetControlBoxKind(const UIDRef& item, int32* kind);

// Whether the page item is marked as a variable item: its merge-mode tag data holds the record
// "zazH". False for an invalid reference or an item without tag data.
[[nodiscard]] bool IsMarkedAsVariable(const UIDRef& item);

// Whether the image frame carries the pass-through mark (the output hands its picture on as it
// is): its merge-mode tag data holds the record "zazL". False for an invalid reference or an item
// without tag data.
[[nodiscard]] bool IsImagePassThrough(const UIDRef& item);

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

// The name of the character style in effect at `position` of the story (empty when the story has
// no character runs there or the run's style is no style). *runLength (when given) becomes the
// number of characters from `position` to the end of that run; it is left alone when there is no
// run.
PMString GetCharStyleNameAt(ITextModel* story, int32 position, int32* runLength);

// The text attributes in effect at `position`: each value from the character's own settings, else
// its character style, else its paragraph's own settings, else its paragraph style (alignment:
// paragraph settings, then paragraph style). Each output may be null; one whose value nothing
// sets is left as it was. *postScriptName, when given, gets the PostScript name of the face that
// serves the family in the style appended (nothing when the family is not one of the document's).
struct TextAttributesAt {
    PMString* fontFamily = nullptr;
    PMString* fontStyle = nullptr;
    PMString* colorSwatch = nullptr;
    PMReal* pointSize = nullptr;
    int32* alignment = nullptr;  // a TextAlignment
    PMString* postScriptName = nullptr;
};
void GetTextAttributesAt(ITextModel* story, int32 position, const TextAttributesAt& out);

// Sets the document's text setting (the yes-or-no setting of its workspace that story-wide text
// replacement switches off while it works) through the host's command, one undo step. The
// command's status; kFailure without a document or when the command cannot be made.
[[nodiscard]] ErrorCode SetDocumentTextSetting(IDocument* document, bool on);

// The UID of the page that the context's layout view shows as current; kInvalidUID without a
// context or a document.
UID GetCurrentPageUID(IActiveContext* context);
