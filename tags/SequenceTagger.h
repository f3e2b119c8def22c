// Staged: the sequence tagger, until the tagging palettes that own it are built: both cell
// collectors, FreeCellRangeGrid and key-column tagging (mode 1); the auxiliary-key taggers
// (modes 2 to 7) answer -1.
//
// The text and table selection suites turn a selection into a grid of cell text ranges and hand
// it, with a template link record, to RunSequenceTagger, which tags the cells through the data
// tag manager: in key-column tagging each row's key cell gives the key of a new tag on the row's
// target cell.
#pragma once

#include "LinkRecord.h"
#include "PMTypes.h"

class ITextModel;
class ITableModel;
struct GridArea;

// One cell: story indexes [start, end), end one past the separator when there is one. separator:
// the character that ended the cell in tab-delimited text (9, 8, 13, 10); 1 for a table cell,
// whose range ends with the cell's closing return; 0 for none (the last cell of a text range, or
// an empty table position, whose start and end are both 0).
struct CellRange {
    int32 start = 0;
    int32 end = 0;
    int32 separator = 0;
};
struct CellRangeRow {
    int32 cellCount = 0;
    CellRange* cells = nullptr;
};
struct CellRangeGrid {
    int32 rowCount = 0;
    CellRangeRow* rows = nullptr;
};

// Out of memory while building a grid or running the tagger.
constexpr int16 kSequenceTaggerNoMemory = 102;
// The answer of a tagger that cannot run (no grid or template, or a mode not built yet).
constexpr int16 kSequenceTaggerCannotRun = -1;

// Frees every array of the grid and the grid, and sets *grid to null; nothing for null.
void FreeCellRangeGrid(CellRangeGrid** grid);

// The grid of [start, start + length) of the story: rows end at a return or line feed, cells at
// a tab or right-indent tab. Cell threads of tables inside the range are left out. A non-zero
// status comes back at once; -1 without `grid`; 102 when memory runs out; 1 (after the alert
// "0x1B9B00kTGPXErrorInsertSequenceFailed") for a range outside the story. *grid is null unless
// the answer is 0.
[[nodiscard]] int16 CollectTabbedTextCellRanges(ITextModel* story, int32 start, int32 length, CellRangeGrid** grid,
                                                int16 status);
// The grid of the area of a table: one row per area row and one cell per area column; a
// position covered by a merged cell from another position stays (0, 0, 0), so a merged cell
// comes once. Status, -1 and 102 as above.
[[nodiscard]] int16 CollectTableCellTextRanges(ITableModel* table, const GridArea& area, CellRangeGrid** grid,
                                               int16 status);

// Narrows [*start, *start + *length) of `text` (the story's whole text) past returns, line feeds,
// tabs, right-indent tabs, white space (when `trimWhiteSpace`) and, as the main preferences say,
// '$' and non-digits at either end. Returns 0.
int16 TrimCellTextRange(const char16_t* text, int32 textLength, int32* start, int32* length, bool trimWhiteSpace);
// Cleans a length-prefixed key in place as the main preferences' tagger options say: digits or
// letters kept, the prefix and suffix added or removed, angle codes removed.
void CleanKeyText(unsigned char* key);

// Tags the grid's cells. Mode 1: in each row, from the last to the first, the text of cell
// `keyColumn` (cleaned) becomes the key of a copy of `link` applied to cell `tagColumn` (-1: the
// row's last cell) trimmed of white space; rows without either cell, with an empty key or target,
// or of one cell when the skip-single-cell-rows switch is on, are skipped. Modes 2 to 7: -1.
// Other modes: the status as it came. A non-zero status comes back at once; mode 1 without a grid
// or link answers 0. A tag that cannot be applied is alerted and the run goes on; a link that
// cannot be serialised ends it with its status.
[[nodiscard]] int16 RunSequenceTagger(ITextModel* story, const CellRangeGrid* grid, const dbLinkRec* link, int32 mode,
                                      int32 keyColumn, int32 tagColumn, int16 status);
