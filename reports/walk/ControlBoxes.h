// Control boxes of a document: marking a frame as one (kinds 0 and 1, the output file's name and
// the number of copies, exist once in a document) and finding them before a merge. The marks
// themselves are core/ItemMarks.h; this is where the document is walked for them.
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

#include <vector>

class IDataBase;
class IDocument;
class UIDList;

// Questions and errors of the control boxes.
constexpr int16 kControlBoxReplaceMessage = 117;   // another frame is already that kind: Continue, Abort
constexpr int16 kControlBoxMasterPageMessage = 118;  // the boxes lie on a master page: Continue, Abort
constexpr int16 kControlBoxDuplicateError = 334;   // two boxes of kind 0, or of kind 1
// SetControlBoxType's answer when the user chose Abort.
constexpr int32 kControlBoxAborted = -1;

// Every control box of the document in `db`, in the document walk's order.
std::vector<UIDRef> CollectControlBoxes(IDataBase* db);

// Makes `item` a control box of `kind`. For kinds 0 and 1, every other frame of its document that
// is already that kind is asked about first (message 117, Continue or Abort): Continue takes that
// frame's mark off, Abort stops with nothing more changed (the item keeps any mark it had). Then
// the item's old mark, when it has one, gives way to the new one. Kinds 2 to 5 never ask. 0;
// kControlBoxAborted; or the first failing mark's status (core/ItemMarks.h).
[[nodiscard]] int32 SetControlBoxType(const UIDRef& item, int32 kind);

// Before a merge: with the control-box option of the preferences on, finds the boxes of kinds 0
// and 1 of the document in `db` (the last of each in walk order into *fileNameBox and *copiesBox,
// each may be null). Two of either kind: error 334, *stopFlag = 1, answers 0. When the first box
// found lies on a master page, message 118 asks whether to go on (Abort sets *stopFlag) and the
// answer is 0. 1 when the caller may go on without a question; 0 when the option is off or the
// document has no control box.
[[nodiscard]] int16 FindControlBoxes(IDataBase* db, int16* stopFlag, UIDRef* fileNameBox, UIDRef* copiesBox);

// The control boxes of the whole document (master pages and pasteboard included, hidden layers
// left out) into *items, replacing what it held; *items is not touched while the preferences do
// not honour control boxes. -1 without a list; otherwise 0.
[[nodiscard]] int32 CollectNameBoxItems(IDocument* document, UIDList* items);
