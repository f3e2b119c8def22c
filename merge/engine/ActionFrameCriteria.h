// The criteria of action frames and variable tables: a frame's or a cell's merged text against
// the criteria of its record, and whether a run of qualifying table rows is deleted by an action.
#pragma once

#include "ActionFrameRecords.h"

// Whether every character of the text is Unicode white space (White_Space property: tab to
// carriage return, space, U+0085, U+00A0, U+1680, U+2000 to U+200A, line and paragraph
// separators, U+202F, U+205F, U+3000). An empty text is white space.
bool IsWhiteSpaceText(const PMString& text);

// Whether a frame's text passes any of the criteria: 1 and 3 empty or white space only, 2 holds
// the (non-empty) argument; other codes never pass.
bool MatchActionFrameText(const PMString& text, const std::vector<AttrItemRec>& criteria);

// Per-row state of a variable table's walk: a row qualifies when mode is 1 and every cell passed,
// or mode is 0 and one cell passed.
struct RowMatchState {
    int16 everyCell = 1;
    int16 oneCell = 0;
    int16 mode = 0;
    bool Qualifies() const { return mode == 1 ? everyCell == 1 : oneCell == 1; }
};

// Tests one cell's text with the criteria in order, updating the row's state.
void MatchCellText(const PMString& text, const std::vector<AttrItemRec>& criteria, RowMatchState& row);

// Whether the first action deletes a run of qualifying rows lowest..highest of a table whose row
// range starts at `firstRow` and holds `rowCount` rows: 1 when it starts at the first row, 2 when it
// ends at the last, 3 either, 4 always, other codes never. An empty run (-1) is never deleted.
bool RowRunIsDeleted(int32 actionCode, int32 lowest, int32 highest, int32 firstRow, int32 rowCount);
