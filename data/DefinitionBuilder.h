// The definitions a set is given whole: a new definition with its default sub-records, the
// built-in definition, a duplicate of another definition, and the default records the set's first
// definition must hold. Every definition, sub-record and rule-set block comes from the set's pool
// (DefinitionSet.h).
//
// Every function taking a status takes it last and returns it unchanged when it is not 0.
#pragma once

#include "DefinitionSet.h"
#include "PMTypes.h"

struct RecordDefinition;

// The name of the built-in definition: message 18, cut to a definition name (31 characters).
void GetBuiltInDefinitionName(unsigned char* name);

// The names of the sub-records a new definition starts with; an empty (or null) name gives none
// of that kind.
struct DefaultSubRecordNames {
    const unsigned char* criteria;          // search criteria
    const unsigned char* extraction;        // extraction record of type 0
    const unsigned char* secondExtraction;  // extraction record of type 1
    const unsigned char* style;             // style record, checkPrice set, default currency blocks
};

// Definitions are built whole from the set's pool before anything enters the ring, so that a
// failure never leaves a definition with part of its data in the set. Each Build function hands
// out a definition that is in no ring (the caller inserts it with AddDefinitionToSet or frees it
// with FreeRecordDefinition); on failure nothing is left allocated and the output is null.
//
// A definition named `newName` with `signature`, holding copies of the source's fields up to and
// including the picture-search block, of its rule-set blocks and of every sub-record. 41, 317, 43,
// 44, 98 when memory is short.
[[nodiscard]] int16 BuildDuplicateDefinition(DefinitionSet* set, const RecordDefinition* source,
                                             const unsigned char* newName, const unsigned char* signature,
                                             RecordDefinition** outDefinition, int16 status);
// A definition with the defaults of a new one and the sub-records `names` gives. 41, 317, 43, 44, 98.
[[nodiscard]] int16 BuildNewDefinition(DefinitionSet* set, const unsigned char* name, const unsigned char* signature,
                                       const DefaultSubRecordNames& names, RecordDefinition** outDefinition,
                                       int16 status);
// BuildNewDefinition with the default sub-records: search criteria named by message 19, extraction
// record by message 20, style record by message 32.
[[nodiscard]] int16 BuildDefaultDefinition(DefinitionSet* set, const unsigned char* name,
                                           const unsigned char* signature, RecordDefinition** outDefinition,
                                           int16 status);
// BuildDuplicateDefinition of the source's definition, inserted into the set in name order. On any
// failure nothing enters the set.
[[nodiscard]]
int16 DuplicateDefinition(DefinitionSet* set, DefinitionNode* source, const unsigned char* newName,
                          const unsigned char* signature, DefinitionNode** outNode, int16 status);
// BuildNewDefinition with these sub-record names, inserted in name order. On any failure nothing
// enters the set.
[[nodiscard]]
int16 CreateDefinition(DefinitionSet* set, const unsigned char* name, const unsigned char* signature,
                       const unsigned char* criteriaName, const unsigned char* extractionName,
                       const unsigned char* secondExtractionName, const unsigned char* styleName,
                       DefinitionNode** outNode, int16 status);
// Adds the built-in definition (named by message 18) when the set has none of that name; then
// marks the set dirty, also when an allocation failed.
[[nodiscard]] int16 AddBuiltInDefinition(DefinitionSet* set, int16 status);
// Gives the first definition of the set the default extraction record (message 20, type 0),
// search-criteria record (message 19) and style record (message 32, checkPrice set, all else zero)
// of each kind it has none of, each through the sub-record edit add or replace
// (DefinitionEdits.h); each addition marks the set dirty. The current definition is looked up
// again by name afterwards.
[[nodiscard]] int16 EnsureDefaultSubRecords(DefinitionSet* set, int16 status);
