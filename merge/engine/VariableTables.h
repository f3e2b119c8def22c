// The evaluation of variable tables after their story was merged: each table with a record loses
// the runs of consecutive qualifying rows its first action deletes (the whole table when a run
// covers its row range). The row range is the table's body: header and footer rows repeat on each
// frame, are never tested and never deleted.
#pragma once

#include "ActionFrameRecords.h"

// Set whenever an evaluation deleted rows or a table; the selection suites clear it before a
// record is merged and read it afterwards.
int16 GetVarTableRowsDeleted();
void SetVarTableRowsDeleted(int16 flag);

// Evaluates the table's record (none: 0). Cells are walked from the last to the first, so each
// deletion leaves the rows still to be visited where they were. 1 when a deletion failed or a
// cell's text could not be reached (then nothing more is deleted: rows not fully tested stay);
// a failing read's status; else 0.
[[nodiscard]] int32 EvaluateVariableTable(const UIDRef& table);
// Evaluates every table of the story, the last first; the first non-zero status ends it.
[[nodiscard]] int32 EvaluateVariableTables(const UIDRef& story);
