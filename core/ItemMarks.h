// Item marks. Control boxes: frames that control a merge's output (the output file's name, the number of
// copies, PostScript to insert). A frame is one when its merge-mode tag data holds the kind
// ("zazG", a signed 32-bit integer in the machine's byte order); the mark shows as a coloured,
// non-printing frame with the control-box adornment, and the scripting-support module keeps the
// kind's name as the frame's label. Each operation here changes the frame in its own undo steps;
// callers that want one step wrap it in their command sequence.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "PageItemQueries.h"
#include "UIDRef.h"

// The kinds, named by GetControlBoxKindName.
enum ControlBoxKind : int32 {
    kControlBoxFileName = 0,
    kControlBoxCopies = 1,
    kControlBoxPostScriptDocumentStart = 2,
    kControlBoxPostScriptDocumentEnd = 3,
    kControlBoxPostScriptPageStart = 4,
    kControlBoxPostScriptPageEnd = 5,
};

// The adornment class that draws a control box's kind.
constexpr ClassID kControlBoxAdornmentClass{0xE2C18};

// "File Name", "Number of Copies", "Insert PostScript At Document Start", "... Document End",
// "... Page Start", "... Page End" (plain texts, not translated); empty for any other kind.
PMString GetControlBoxKindName(int32 kind);
// The swatch name a kind's frame is stroked and filled with: "Magenta" (0 and any unknown kind),
// "Cyan" (1), "Yellow" (2 to 5).
const char* GetControlBoxSwatchName(int32 kind);
// The item's control-box kind is read with GetControlBoxKind (PageItemQueries.h).

// Makes the frame a control box of `kind`: stores the record, fills the frame with the kind's
// swatch at 20 % and strokes it with it at 100 %, 5 points, dashed (VLMGraphicHelper, one step
// for the tints and one for the rest), makes it non-printing, adds the
// control-box adornment and, when the kind has a name, hands the name to the scripting-support
// module as the frame's label (nothing when the module is absent). 0, or the first step's failure:
// kControlBoxNotStored when the record cannot be stored (nothing else is done then), else the
// host's error of the failing graphic or adornment command.
[[nodiscard]] int32 MakeControlBox(const UIDRef& frame, uint32 kind);
// Makes the frame an ordinary frame again: removes the record, sets fill and stroke to the "None"
// swatch (tints and weight 0, a solid stroke), printing again, removes the adornment. The label is left as it was. 0 or
// the first failure, as MakeControlBox.
[[nodiscard]] int32 RemoveControlBox(const UIDRef& frame);

constexpr int32 kControlBoxNotStored = 1;

// Stores the PDF place options of the page item in one undo step named for the menu item: the
// record "zazQ" as JSON text with `pageNumber`, `*crop` and `*transparent` (a missing one taken
// from the item's current options), the older "zazM" replaced by the page number only when the
// item has one, and the PDF page label adornment. Nothing for an invalid reference; a step that
// fails is rolled back whole.
void SetPdfPageNumber(const UIDRef& item, int32 pageNumber, const int32* crop, const int16* transparent);

// The adornment class that draws the pass-through icon.
constexpr ClassID kPassThroughAdornmentClass{0xE2C15};

// Switches the image frame's pass-through mark (read with IsImagePassThrough, PageItemQueries.h):
// a marked frame loses the record "zazL" and the icon adornment, another one gets a record of
// four zero bytes and the adornment, in one undo step named after the menu item that does it. 0;
// kControlBoxNotStored for an invalid reference or a record that cannot be stored or removed
// (nothing changed then); else the host's error of the adornment command (rolled back with the
// record when the step could be made one sequence).
[[nodiscard]] int32 TogglePassThroughMark(const UIDRef& frame);

// ---- Pre-flight information ----------------------------------------------------------------------

// The record "zazO" (kPreflightInfoTagKey) of the document data block: the results text of the
// document's last pre-flight (PreflightResults.h), UTF-8 without a terminator.
// A document reference whose database is missing means the front document. Both answer 0, or
// kPreflightInfoNotStored: for the getter when there is no document or it holds no record (the
// text is then left alone), for the setter when there is no document or the record could not be
// stored (the document keeps what it had). The setter stores in one undo step of its own unless a
// command sequence is already open, and an empty text removes the record.
constexpr int16 kPreflightInfoNotStored = 1;
// Staged: reads the record as the pre-flight requests need it.
[[nodiscard]] int16 GetPreflightInfoData(const UIDRef& document, PMString* text);
// Staged: stores the record as the pre-flight requests and the pre-flight run need it.
[[nodiscard]] int16 SetPreflightInfoData(const UIDRef& document, const PMString& text);

// ---- Label-sort settings of a document ---------------------------------------------------------

// The label-sort settings a document stores ("zazN", 20 bytes in the machine's byte order, as the
// control-box kind): columns and rows of labels (int32 each), the order chosen (int32), two option
// flags (int16 each) and 4 reserved bytes that are never read.
namespace LabelSortRecord {
constexpr int32 kColumns = 0;
constexpr int32 kRows = 4;
constexpr int32 kOrder = 8;
constexpr int32 kFirstOption = 12;
constexpr int32 kSecondOption = 14;
constexpr int32 kReserved = 16;
constexpr int32 kSize = 20;
static_assert(kRows == kColumns + 4 && kOrder == kRows + 4 && kFirstOption == kOrder + 4 &&
                  kSecondOption == kFirstOption + 2 && kReserved == kSecondOption + 2 && kSize == kReserved + 4,
              "each field follows the one before");
}  // namespace LabelSortRecord

struct LabelSortSettings {
    int32 columns = 1;
    int32 rows = 1;
    int32 order = 0;
    int16 firstOption = 0;
    int16 secondOption = 0;
};

// The label-sort settings stored with `document` (an invalid reference: the front document). 0
// with *settings filled; 1, *settings untouched, when there is no document or no settings output,
// or the document stores no record of the full size.
[[nodiscard]] int16 GetLabelSortSettings(const UIDRef& document, LabelSortSettings* settings);
// Stores the 20-byte settings record with `document` (an invalid reference: the front document),
// in one undo step. 0 when stored; 1 when no settings are given, there is no document or the
// record could not be stored.
[[nodiscard]] int16 SetLabelSortSettings(const UIDRef& document, const LabelSortSettings* settings);
