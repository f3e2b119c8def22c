// The run range as the engine reads it: mapping a position of a run to a record through the run's
// selected records, testing a stored range text against the run, the run's range as text, and
// the record count that module requests report. The range itself lives in the merge run state
// (MergeRunState.h); the texts and lists in util/RecordRanges.h.
#pragma once

#include "PMString.h"
#include "PMTypes.h"

// Maps a position of the run to a record index of the data (0 the file's first record). With no
// selected records, or a position that does not fall inside them (position or position - offset
// negative, or not below their count), the position is returned unchanged. Otherwise the entry at
// position - offset, plus offset; an entry -2 (an empty slot of a build-document layout) stays -2.
// `offset` is 1 when the data's first record holds the field names, else 0.
int32 MapSelectedRecordIndex(int32 position, int32 offset);

// Turns a 1-based position of the data preview into a record: *position - 1 is mapped through the
// run's selected records (MapSelectedRecordIndex, the field-names record as offset). Unless
// `noStepping` is given and set, a position that lands on an empty slot moves by `step` and is
// mapped again, until it lands on a record; a position outside the selected records (with the
// offset), or a step of 0, ends the walk on the empty slot. *position becomes the record + 1: -1
// when there is no record in that direction.
void ResolveRecordPosition(int32* position, int32 step, const uint8* noStepping);

// True when `text` parses and names every record of the run: each of the run's selected records
// when it has any, else every record from *runFirst to *runLast (a run of all records, 0 to 0, is
// never named). The records are those the text names ('1-3,100': 1, 2, 3 and 100), never a count of
// its entries. False for an empty text, a missing bound, a parse error (the parser shows its alert)
// or a text that leaves a record of the run out (no alert).
[[nodiscard]] bool IsRecordRangeTextValid(const PMString& text, const int32* runFirst, const int32* runLast);

// The run's range as text: the text the run carries, else first "-" last.
void GetRecordRangeText(PMString& text);

// The records a module request reports: with selected records their count and *selection 1;
// else the record count of the current definition's data source (GetDataSourceRecordCount without
// dialogs: 0 when there is no current definition or its source does not open), and *selection 0.
// Returns the count's status (0 when the count is the selection's).
[[nodiscard]] int16 GetRunRecordCountForRequest(int32* count, uint8* selection);
