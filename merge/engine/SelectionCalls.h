// The entry points through which dialogs, palettes, actions and module requests act on the current
// selection without knowing whether it is text, table cells or frames: each takes the caller's
// selection manager, reaches the suite of the selection's kind and calls one slot.
//
// Common shape of the single-suite wrappers: a running status that is not 0 comes back at once,
// nothing done; when the selection offers no such suite the wrapper answers 0 and does nothing;
// otherwise the slot runs with the wrapper's other arguments and 0 as its status, and its answer
// comes back.
#pragma once

#include "ActionFrameRecords.h"
#include "ISelectionManager.h"
#include "LinkRecord.h"
#include "PMString.h"
#include "UIDRef.h"

class ITextModel;
struct GridArea;

// The kind of the selection as the suites see it.
constexpr int16 kSelectionKindNone = 1;
constexpr int16 kSelectionKindText = 2;
constexpr int16 kSelectionKindTable = 3;
constexpr int16 kSelectionKindFrames = 5;

// kSelectionKindText when the text suite is available, else kSelectionKindTable when the table
// suite is, else kSelectionKindFrames when the frame suite is, else kSelectionKindNone.
[[nodiscard]] int16 GetSelectionKind(ISelectionManager* manager);

// ---- Text ----
[[nodiscard]] int16 SequenceTagTextSelection(ISelectionManager* manager, int32 start, int32 length, int32 select,
                                             const dbLinkRec* link, int32 mode, int32 keyColumn, int32 tagColumn,
                                             int16 status);
[[nodiscard]] int16 ChangeTextSelectionKeys(ISelectionManager* manager, int32 start, int32 length, int16 select,
                                            const unsigned char* newKey, int16 status);
// Nothing, and 0, while the trim option of the current mode is off.
[[nodiscard]] int16 TrimTextSelection(ISelectionManager* manager, int32& start, int32& length, int16 select,
                                      int16 status);
// With length 0, the whole tag at `start`; else the tag attributes of the range only.
[[nodiscard]] int16 RemoveTextSelectionLinks(ISelectionManager* manager, int32 start, int32 length, int16 select,
                                             int16 status);
// The link readers set the found flag to -1 first (0 without a manager).
[[nodiscard]] int16 GetTextSelectionLink(ISelectionManager* manager, int32 start, int32 length, int16 select,
                                         dbLinkRec* link, int32& runStart, int32& runLength, int16 status);
[[nodiscard]] int16 GetNextTextSelectionLink(ISelectionManager* manager, int32 start, int32 length, int16 select,
                                             dbLinkRec* link, int32& runStart, int32& runLength, int16 status);
[[nodiscard]] int16 GetPreviousTextSelectionLink(ISelectionManager* manager, int32 start, int32 length, int16 select,
                                                 dbLinkRec* link, int32& runStart, int32& runLength, int16 status);
// Sets start and length to -1 first and hands out only them; answers the status as it came.
[[nodiscard]] int16 GetTextSelectionRange(ISelectionManager* manager, int32& start, int32& length, int16 status);
[[nodiscard]] int16 ProofTextSelection(ISelectionManager* manager, int32 start, int32 length, int16 select,
                                       int16 status);
[[nodiscard]] int16 InsertLinkedTextAtSelection(ISelectionManager* manager, int32 start, int32 length,
                                                const PMString* text, int16 wholeLength, const dbLinkRec* link,
                                                int32& tagStart, int32& tagLength, int16 status);
[[nodiscard]] int16 PullTextSelection(ISelectionManager* manager, int32 start, int32 length, int16 select,
                                      int16 status);

// ---- Table cells ----
[[nodiscard]] int16 SequenceTagTableSelection(ISelectionManager* manager, const GridArea& area, int16 select,
                                              const dbLinkRec* link, int32 mode, int32 keyColumn, int32 tagColumn,
                                              int16 status);
[[nodiscard]] int16 ChangeTableSelectionKeys(ISelectionManager* manager, const GridArea& area, int16 select,
                                             const unsigned char* newKey, int16 status);
[[nodiscard]] int16 RemoveTableSelectionLinks(ISelectionManager* manager, const GridArea& area, int16 select,
                                              int16 status);
[[nodiscard]] int16 GetTableSelectionLink(ISelectionManager* manager, const GridArea& area, int16 select,
                                          dbLinkRec* link, int32& runStart, int32& runLength, int16 status);
// Sets the four sides of the area to -1 first; answers the status as it came.
[[nodiscard]] int16 GetTableSelectionArea(ISelectionManager* manager, GridArea& area, int16 status);
[[nodiscard]] int16 ProofTableSelection(ISelectionManager* manager, const GridArea& area, int16 select, int16 status);
[[nodiscard]] int16 ApplyLinkToTableSelection(ISelectionManager* manager, const GridArea& area, int16 select,
                                              const dbLinkRec* link, int32& firstStart, int32& firstLength,
                                              int16 status);
[[nodiscard]] int16 PullTableSelection(ISelectionManager* manager, const GridArea& area, int16 select, int16 status);

// Give the selection's links a new key, or merge the current record into them, whatever the
// selection's kind: the text range, the cell area or the frames (groups kept) read through their
// suite and handed on with select 1. The outcome is left in the running status; a selection of
// no kind leaves it as it was.
void ChangeSelectionKeys(ISelectionManager* manager, const unsigned char* newKey);
void PullSelection(ISelectionManager* manager);

// ---- Frames ----
[[nodiscard]] int16 ChangeFrameSelectionKeys(ISelectionManager* manager, const UIDList& items, int16 select,
                                             const unsigned char* newKey, int16 status);
[[nodiscard]] int16 RemoveFrameSelectionLinks(ISelectionManager* manager, const UIDList& items, int16 select,
                                              int16 status);
// Sets the found flag to -1 first (0 without a manager).
[[nodiscard]] int16 GetFrameSelectionLink(ISelectionManager* manager, const UIDList& items, int16 select,
                                          dbLinkRec* link, int16 status);
// Clears `items`, then fills it with the selection as frames; runs whatever the status and
// answers the status as it came.
[[nodiscard]] int16 GetSelectedFrames(ISelectionManager* manager, UIDList& items, int16 keepGroups, int16 status);
[[nodiscard]] int16 ProofFrameSelection(ISelectionManager* manager, const UIDList& items, int16 select, int16 status);
[[nodiscard]] int16 ApplyLinkToFrameSelection(ISelectionManager* manager, const UIDList& items, int16 select,
                                              const dbLinkRec* link, int16 status);
[[nodiscard]] int16 PullFrameSelection(ISelectionManager* manager, const UIDList& items, int16 select, int16 status);

// Links every item of `items` to the extraction record `extractionRecord` through the frame suite of
// the current selection: a frame link (kind 0) with the search key `fieldNumber` as decimal text
// ("1" when null), the style record and rule name when given (length-prefixed, each may be null),
// `locked` as its lk flag. 0 without items or without an extraction record name; otherwise
// ApplyLinkToFrameSelection's answer.
[[nodiscard]] int16 ApplyFrameLinkToItems(const UIDList* items, const unsigned char* extractionRecord,
                                          const unsigned char* styleRecord, const unsigned char* ruleName,
                                          uint8 locked, const int32* fieldNumber);
// Takes the frame links off every item of `items` through the frame suite of the current
// selection: 0 without items; otherwise RemoveFrameSelectionLinks's answer.
[[nodiscard]] int16 RemoveFrameLinksFromItems(const UIDList* items);

// Tags text of a story that is not selected: replaces [position, position + length) with `text`
// when one is given and not empty (the length becomes the inserted text's length in story
// characters), then tags the range, one character less when `flag` is not 0, with `link`, and
// hands out the tagged range. 0 (an apply failure is alerted and the range still handed out); a
// failed replacement's or serialisation's status, nothing tagged.
[[nodiscard]] int16 InsertLinkedTextIntoStory(ITextModel* story, int32 position, int32 length, const PMString* text,
                                              int16 flag, const dbLinkRec* link, int32* outStart, int32* outLength,
                                              int16 status);
