// The edit operations through which dialogs, module requests and the default records change the
// record definitions: never in place, but through an exchange record that carries a name, an image
// of the thing edited, an operation and a result.
//
// Four exchange records, one per kind: definitions (operations on the definition set), search
// criteria, extraction records and style records (operations on one definition, normally the
// current one). Every operation gets, adds or replaces, or deletes; it keeps the tables of the
// definition dense and marks the set for the next idle tick's save. Names are found without
// regard to the case of ASCII letters.
//
// All take the running status last and return it unchanged when it is not 0; a null exchange
// record does nothing. The result is set to 0 before every operation, and to kEditNotDone when
// the operation could not be done as asked:
// - a get that finds nothing (the body is then left as it was);
// - an add, replace or rename without the name it needs;
// - an add of a sub-record to a full table (the set is still marked dirty: the table is as the
//   caller last saw it, and saving it again costs nothing);
// - an operation code that is not one of the kind's, or no definition to work on.
// A delete of a name that is not there is done (nothing of that name is left).
#pragma once

#include "PMTypes.h"
#include "RecordDefinition.h"

struct DefinitionSet;

// Operation codes of the exchange records.
enum DefinitionEditOp : int16 {
    kEditGet = 1,
    kEditAddOrReplace = 2,  // for definitions: kEditRename
    kEditDelete = 3,
    kEditAddOrReplaceKeepingSource = 4,  // definitions only
};
// Op 2 of a definition: add or replace under the exchange name, then remove the definition the
// body was read from.
constexpr int16 kEditRename = kEditAddOrReplace;

// Results.
constexpr int16 kEditDone = 0;
constexpr int16 kEditNotDone = -1;

// A get could not have a memory block for the copy of the rule-set block it hands out.
constexpr int16 kRuleSetHandOutNoMemory = 316;

// ---- Exchange records (in memory only) ---------------------------------------------------------

// The body of a definition's exchange record: the engine form of RecordDefinition.h from its
// signature slot up to and including the picture-search block, at the same offsets. Two slots mean
// something of their own here:
// - the signature slot points to the signature text a definition made from the body receives;
// - the `ruleSetData2` slot holds null or the address of a caller-owned `void*` variable: a get
//   puts into it a new memory block (MemoryShims.h) with a copy of the definition's rule-set block
//   (the caller frees it with FreeMemoryBlock; null when the definition has none), and an add or
//   replace copies the memory block it holds, when it holds one, as the definition's rule set.
struct DefinitionBody : ByteRecord<kDefinitionBodySize> {
    unsigned char* Name() { return Text(kDefName); }
    const unsigned char* Name() const { return Text(kDefName); }
    const unsigned char* Signature() const { return static_cast<const unsigned char*>(GetPointer(kDefSignature)); }
    void SetSignature(const unsigned char* text) { SetPointer(kDefSignature, text); }
    void** RuleSetVariable() const { return static_cast<void**>(GetPointer(kDefRuleSetData2)); }
    void SetRuleSetVariable(void** variable) { SetPointer(kDefRuleSetData2, variable); }
    int16 FieldNumberAt(int32 index) const { return Get(FieldEntryNumber(index)); }
    const unsigned char* FieldNameAt(int32 index) const { return Text(FieldEntryName(index)); }
    void SetFieldEntry(int32 index, int16 number, const unsigned char* name) {
        Set(FieldEntryNumber(index), number);
        SetText(FieldEntryName(index), name);
    }
};
static_assert(sizeof(DefinitionBody) == kDefinitionBodySize, "the body is its bytes and nothing else");
static_assert(kDefName.offset + kDefName.size <= kDefinitionBodySize &&
                  kDefRuleSetData2.offset + BytePointer::size <= kDefinitionBodySize &&
                  kDefFieldTable.offset + kDefFieldTable.size <= kDefinitionBodySize,
              "the body's own slots lie inside it");

// A definition's exchange record (about 58 KB: make it on the heap). It is not copied: a get leaves
// the body's signature slot pointing at `signature`, the record's own copy of the definition's
// signature, which a later delete or rename of the definition cannot free under the caller.
// The result starts at kEditNotDone: an entry point that finds no current definition leaves the
// record as it was, and an operation that never ran must not read as done.
struct DefinitionEdit {
    DefinitionEdit() = default;
    DefinitionEdit(const DefinitionEdit&) = delete;
    DefinitionEdit& operator=(const DefinitionEdit&) = delete;

    unsigned char name[kRecordNameSize] = {};
    DefinitionBody body;
    int16 op = 0;
    int16 result = kEditNotDone;
    unsigned char signature[kRecordTextSize] = {};
};

struct SearchCriteriaEdit {
    unsigned char name[kRecordNameSize];
    SearchCriteria body;
    int16 op;
    int16 result;
};

struct ExtractionRecordEdit {
    unsigned char name[kRecordNameSize];
    ExtractionRecord body;
    int16 op;
    int16 result;
};

struct StyleRecordEdit {
    unsigned char name[kRecordNameSize];
    StyleRecord body;
    int16 op;
    int16 result;
};

// ---- Sub-record operations ---------------------------------------------------------------------
//
// Tables: search criteria 500, extraction records 1,500, style records 100.
// - Get: the first record of the exchange name is copied into the body.
// - Add or replace, only with a name: a record of that name gets the body, named by the exchange
//   name. Otherwise a new record from the set's pool gets the same; a new search-criteria or style
//   record goes after the last used entry, a new extraction record into byte order of its name.
//   The set is marked dirty, except when the new record cannot be allocated (43 search criteria,
//   44 extraction record, 98 style record; nothing changes then).
// - Delete: the first record of the name is freed and the following ones move down one place; the
//   set is marked dirty, also when there was none.

// On the given definition of the given set (which owns its pool).
[[nodiscard]] int16 ApplySearchCriteriaEditTo(DefinitionSet* set, RecordDefinition* definition,
                                              SearchCriteriaEdit* edit, int16 status);
[[nodiscard]] int16 ApplyExtractionRecordEditTo(DefinitionSet* set, RecordDefinition* definition,
                                                ExtractionRecordEdit* edit, int16 status);
[[nodiscard]] int16 ApplyStyleRecordEditTo(DefinitionSet* set, RecordDefinition* definition, StyleRecordEdit* edit,
                                           int16 status);

// On the current definition (CurrentDefinitionState.h) of the definition set.
[[nodiscard]] int16 ApplySearchCriteriaEdit(SearchCriteriaEdit* edit, int16 status);
[[nodiscard]] int16 ApplyExtractionRecordEdit(ExtractionRecordEdit* edit, int16 status);
[[nodiscard]] int16 ApplyStyleRecordEdit(StyleRecordEdit* edit, int16 status);

// ---- Definition operations on the definition set -----------------------------------------------
//
// - Get (op 1): the body receives the definition of the exchange name (its signature as a copy in
//   the exchange record, the caller's rule-set variable kept and filled). 316 when the rule-set
//   copy cannot be had (the result is then kEditNotDone and the body as it was).
// - Add or replace (op 4) and rename (op 2; it also needs a name in the body): a new definition of
//   the exchange name is built whole, from the definition of the body's name (the source) with
//   all its sub-records and rule-set blocks when there is one, else with the default sub-records
//   (messages 19, 20, 32); the body is copied over it, keeping its name, signature (the body's)
//   and rule-set block unless the body gives one; its field table is the body's named entries,
//   sorted, without gaps (at most 1,500). Only then does it enter the set, and the definition that
//   had the exchange name before is removed; a rename also removes the source. A failure (41, 317,
//   43, 44, 98) leaves the set as it was. A rename of the current definition carries the current
//   name along.
// - Delete (op 3): the definition of the exchange name goes; the built-in definition is added
//   again when it is missing.
// Ops 2, 3 and 4 that end with status 0 mark the set dirty. The current definition is looked up
// again by name afterwards: pointers to definitions held elsewhere are stale.
[[nodiscard]] int16 ApplyDefinitionEdit(DefinitionEdit* edit, int16 status);

// ---- The dialogs' entry points -----------------------------------------------------------------
//
// Each looks the current definition up again by its name; when there is one, the operation above
// is applied, otherwise the status is returned and the exchange record left as it was.
[[nodiscard]] int16 ApplySearchCriteriaToCurrent(SearchCriteriaEdit* edit, int16 status);
[[nodiscard]] int16 ApplyExtractionRecordToCurrent(ExtractionRecordEdit* edit, int16 status);
[[nodiscard]] int16 ApplyStyleRecordToCurrent(StyleRecordEdit* edit, int16 status);
[[nodiscard]] int16 ApplyDefinitionEditToStore(DefinitionEdit* edit, int16 status);
