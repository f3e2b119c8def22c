// The records of action frames and variable tables: a list of criteria and a list of actions,
// kept as compact JSON text in the document. An action frame's record is the record "zazP" of
// the frame's merge-mode tag data (in both product modes); a variable table's record is the
// block of the table tag attribute applied to the table (docs/formats.md).
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <vector>

class ITableCommands;
class ITableModel;

// One criterion or one action. `context` is carried through every form; nothing reads it.
struct AttrItemRec {
    int32 item = 0;  // the criterion or action code; 0 none
    PMString arg;    // the compare text of a contained-text criterion, else empty
    int32 context = 0;
};

// Found flag: 0 once read or written successfully; -1 when there is no record or the last read
// or write failed. Records are values: a copy copies both lists and their strings.
struct ActionFrameAttrRec {
    int16 foundFlag = -1;
    std::vector<AttrItemRec> critList;
    std::vector<AttrItemRec> actionList;
};
struct VarTableAttrRec {
    int16 foundFlag = -1;
    std::vector<AttrItemRec> critList;
    std::vector<AttrItemRec> actionList;
};

// Encoding: 0 and a new memory block holding exactly the JSON text (no NUL), the caller's; 1 when
// an argument is missing or the block cannot be allocated (after the alert).
[[nodiscard]] int32 EncodeActionFrameAttrRec(const ActionFrameAttrRec* record, void** block);
[[nodiscard]] int32 EncodeVarTableAttrRec(const VarTableAttrRec* record, void** block);

// Decoding: 1 without a block (the record untouched). Otherwise the record (when given) is
// emptied with found flag -1 and, with `freeBlock` set, the block is freed on every path. An
// empty text: 0 and no alert. A text that does not parse as one JSON object, is not valid UTF-8,
// or holds a list element whose "item" or "context" is not an integer or whose "arg" is not a
// string: alert, 1. A missing member: alert, 0, found flag -1 (criteria read before a missing
// action list stay). Success: 0, found flag 0. Parsing is iterative: no nesting exhausts the stack.
[[nodiscard]] int32 DecodeActionFrameAttrRec(void* block, int16 freeBlock, ActionFrameAttrRec* record);
[[nodiscard]] int32 DecodeVarTableAttrRec(void* block, int16 freeBlock, VarTableAttrRec* record);

// Page items, through the data tag manager of the session (none: 1 for reads and writes, 0 for
// removal). Reads set the found flag; no record is 0 with found flag -1.
[[nodiscard]] int32 ReadActionFrameAttr(const UIDRef& item, ActionFrameAttrRec* record);
[[nodiscard]] int32 WriteActionFrameAttr(const UIDRef& item, ActionFrameAttrRec* record);
[[nodiscard]] int32 RemoveActionFrameAttr(const UIDRef& item);

// Tables, through the table tag attribute. A table tag of another product word holds no record.
// RemoveVarTableAttr answers the clear-overrides command's status (after an alert when it fails).
[[nodiscard]] int32 ReadVarTableAttr(ITableModel* table, VarTableAttrRec* record);
[[nodiscard]] int32 WriteVarTableAttr(ITableModel* table, VarTableAttrRec* record);
[[nodiscard]] int32 RemoveVarTableAttr(ITableModel* table);
