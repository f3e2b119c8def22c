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

// The kind of the selection as the suites see it.
constexpr int16 kSelectionKindNone = 1;
constexpr int16 kSelectionKindText = 2;
constexpr int16 kSelectionKindTable = 3;
constexpr int16 kSelectionKindFrames = 5;

// kSelectionKindText when the text suite is available, else kSelectionKindTable when the table
// suite is, else kSelectionKindFrames when the frame suite is, else kSelectionKindNone.
[[nodiscard]] int16 GetSelectionKind(ISelectionManager* manager);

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

// Tags text of a story that is not selected: replaces [position, position + length) with `text`
// when one is given and not empty (the length becomes the inserted text's length in story
// characters), then tags the range, one character less when `flag` is not 0, with `link`, and
// hands out the tagged range. 0 (an apply failure is alerted and the range still handed out); a
// failed replacement's or serialisation's status, nothing tagged.
[[nodiscard]] int16 InsertLinkedTextIntoStory(ITextModel* story, int32 position, int32 length, const PMString* text,
                                              int16 flag, const dbLinkRec* link, int32* outStart, int32* outLength,
                                              int16 status);
