// Tables: the cell grid (each position holds the key of the cell covering it, so a merged cell is
// a rectangle of one key), the cells' text threads in the story, and table attribute overrides.
#include "TextInternal.h"

#include "ErrorUtils.h"
#include "ICommand.h"
#include "ISelectionManager.h"
#include "IPMStream.h"
#include "ITextCmdData.h"
#include "TextUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <set>

namespace hostimpl {

// --- Reading ---------------------------------------------------------------------------------

TextModel* TableModel::Story() const { return StoryModel(fBoss->GetDataBase(), fStory); }

// The position of the table's own character in the story, or -1 when the story, its table strand
// or the anchor is not found.
int32 TableModel::GetAnchorIndex() const {
    TextModel* model = Story();
    AnchorStrand* tables = model ? model->Anchors(kTableStrandBoss) : nullptr;
    return tables ? tables->GetOwnedItemIndex(fBoss->GetUID()) : -1;
}

int32 TableModel::KeyAt(int32 row, int32 column) const {
    // Positions outside the grid answer 0, which no valid cell uses, since CheckGrid demands keys
    // of at least 1. The walks in GetCellSpan rely on this to stop at the table's edge.
    if (row < 0 || row >= fRows || column < 0 || column >= fCols) return 0;
    return CellAt(row, column);
}

// The search goes row by row, so the first hit is the top left position of a merged cell, which
// GetCellAnchor takes as its anchor. The outputs stay untouched when the key is not found.
bool TableModel::FindKey(int32 key, int32* row, int32* column) const {
    for (int32 r = 0; r < fRows; ++r) {
        for (int32 c = 0; c < fCols; ++c) {
            if (CellAt(r, c) != key) continue;
            if (row) *row = r;
            if (column) *column = c;
            return true;
        }
    }
    return false;
}

// Lists each key once, where it first appears reading row by row: a grid of 1 1 over 2 3 gives 1,
// 2, 3. GetNthCell counts in this order and AddThreads places the cells' threads by it.
std::vector<int32> TableModel::CellOrder() const {
    std::vector<int32> order;
    std::set<int32> seen;
    for (int32 key : fGrid) {
        if (seen.insert(key).second) order.push_back(key);
    }
    return order;
}

// Finds the anchor and span of each cell in one walk over the grid, instead of a FindKey search
// per cell.
std::vector<TableModel::CellBox> TableModel::CellBoxes() const {
    std::vector<CellBox> boxes;
    std::map<int32, size_t> at;
    for (int32 r = 0; r < fRows; ++r) {
        for (int32 c = 0; c < fCols; ++c) {
            const int32 key = CellAt(r, c);
            // The map remembers where a key's box stands in boxes. For a new key, boxes.size() is
            // the slot the push_back below will fill.
            auto [it, fresh] = at.emplace(key, boxes.size());
            if (fresh) {
                boxes.push_back({key, r, c, 1, 1});
                continue;
            }
            CellBox& box = boxes[it->second];
            // The box's corner is the first position met, so the span grows with the distance from
            // it: for a cell anchored at (1, 1), position (2, 2) gives 2 rows and 2 columns. This
            // relies on a key's positions forming a filled rectangle.
            box.rows = std::max(box.rows, r - box.row + 1);
            box.columns = std::max(box.columns, c - box.column + 1);
        }
    }
    return boxes;
}

bool TableModel::GetCellAnchor(int32 row, int32 column, int32* anchorRow, int32* anchorColumn) const {
    const int32 key = KeyAt(row, column);
    // Key 0 is tested first, so a position outside the table is not searched for.
    return key != 0 && FindKey(key, anchorRow, anchorColumn);
}

bool TableModel::GetCellSpan(int32 row, int32 column, int32* rows, int32* columns) const {
    int32 ar = 0, ac = 0;
    if (!GetCellAnchor(row, column, &ar, &ac)) return false;
    const int32 key = CellAt(ar, ac);
    // The span is counted down the anchor's column and along its row, which is enough because a
    // cell is a filled rectangle.
    int32 nr = 0, nc = 0;
    while (KeyAt(ar + nr, ac) == key) ++nr;
    while (KeyAt(ar, ac + nc) == key) ++nc;
    if (rows) *rows = nr;
    if (columns) *columns = nc;
    return true;
}

bool TableModel::GetNthCell(int32 n, int32* row, int32* column) const {
    const std::vector<int32> order = CellOrder();
    if (n < 0 || n >= static_cast<int32>(order.size())) return false;
    return FindKey(order[static_cast<size_t>(n)], row, column);
}

bool TableModel::GetCellTextRange(int32 row, int32 column, int32* start, int32* span) const {
    TextModel* model = Story();
    const int32 key = KeyAt(row, column);
    if (!model || key == 0) return false;
    // A thread is found by the table's UID together with the key, as keys are unique only within
    // one table. The span includes the character that ends the cell's text.
    return model->GetNthThread(model->FindThread(fBoss->GetUID(), key), start, span);
}

WideString TableModel::GetCellText(int32 row, int32 column) const {
    int32 start = 0, span = 0;
    if (!GetCellTextRange(row, column, &start, &span)) return WideString();
    // The thread's last character ends the cell and is left out, so an empty cell, whose span is
    // 1, gives an empty string. Story() cannot be null here, because GetCellTextRange has just
    // used it.
    return Story()->GetText(start, span - 1);
}

void TableModel::ReadWrite(IPMStream* s, ImplementationID) {
    s->XferUID(fStory);
    s->XferInt32(fRows);
    s->XferInt32(fCols);
    s->XferInt32(fHeader);
    s->XferInt32(fFooter);
    s->XferInt32(fNextKey);
    // The grid's size is stored besides the rows and columns, so that a read can compare the two
    // before it makes room.
    int32 cells = static_cast<int32>(fGrid.size());
    s->XferInt32(cells);
    if (s->IsReading()) {
        fGrid.clear();
        // The product is taken in 64 bits: 65536 rows by 65536 columns would wrap to 0 in 32 bits
        // and seem to match an empty grid.
        if (s->GetError() == kSuccess && (fRows < 0 || fCols < 0 || static_cast<int64>(fRows) * fCols != cells)) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "the table's %d cells do not fill its %d rows and %d columns", cells, fRows,
                          fCols);
            s->MarkDamaged(buf);
        }
        if (s->GetError() != kSuccess || !s->ReadableCount(cells, 4, "the table's cell grid")) {
            // Rows and columns go to 0 together with the emptied grid; otherwise lookups by row
            // and column would index cells that do not exist.
            fRows = fCols = 0;
            return;
        }
        fGrid.resize(static_cast<size_t>(cells));
    }
    for (int32& key : fGrid) s->XferInt32(key);
    AttributeListIO::TransferList(s, fAttrs);
    // The check needs the rows, the header counts, fNextKey and the full grid, so it comes last.
    // It reports damage through the stream and changes nothing in the table.
    if (s->IsReading() && s->GetError() == kSuccess) CheckGrid(s);
}

// Header and footer rows fit in the table, every position holds the key of a cell made so far,
// and the positions of one key form a filled rectangle (a cell, merged or not). A table being
// made has no rows yet; that a table has cells at all is checked with the whole document.
void TableModel::CheckGrid(IPMStream* s) const {
    char buf[160];
    // The sum is taken in 64 bits, so that two large counts cannot wrap into a small one.
    if (fHeader < 0 || fFooter < 0 || static_cast<int64>(fHeader) + fFooter > fRows) {
        std::snprintf(buf, sizeof buf, "the table's %d header and %d footer rows do not fit its %d rows", fHeader,
                      fFooter, fRows);
        return s->MarkDamaged(buf);
    }
    struct Box {
        int32 top, left, bottom, right;
        int64 count;
    };
    std::map<int32, Box> boxes;
    for (int32 r = 0; r < fRows; ++r) {
        for (int32 c = 0; c < fCols; ++c) {
            const int32 key = CellAt(r, c);
            // New cells take their keys from fNextKey, so a key at or above it could later be
            // handed out a second time.
            if (key < 1 || key >= fNextKey) {
                std::snprintf(buf, sizeof buf, "cell (%d, %d) of the table holds key %d, not one of 1..%d", r, c, key,
                              fNextKey - 1);
                return s->MarkDamaged(buf);
            }
            // emplace keeps an existing box, so the count starts at 0 once per key and the
            // increment below covers the first position as well.
            Box& b = boxes.emplace(key, Box{r, c, r, c, 0}).first->second;
            b.top = std::min(b.top, r);
            b.left = std::min(b.left, c);
            b.bottom = std::max(b.bottom, r);
            b.right = std::max(b.right, c);
            ++b.count;
        }
    }
    for (const auto& [key, b] : boxes) {
        const int64 area = static_cast<int64>(b.bottom - b.top + 1) * (b.right - b.left + 1);
        // A key at (0, 0), (0, 1) and (1, 0) has a box of 2 by 2, area 4, but a count of 3, and is
        // refused.
        if (b.count != area) {
            std::snprintf(buf, sizeof buf, "the cells of key %d do not form a rectangle of the table", key);
            return s->MarkDamaged(buf);
        }
        for (int32 r = b.top; r <= b.bottom; ++r) {
            for (int32 c = b.left; c <= b.right; ++c) {
                if (CellAt(r, c) != key) {
                    std::snprintf(buf, sizeof buf, "the cells of key %d do not form a rectangle of the table", key);
                    return s->MarkDamaged(buf);
                }
            }
        }
    }
}

// --- Edits -----------------------------------------------------------------------------------

void TableModel::AddThreads(const std::vector<int32>& newKeys) {
    TextModel* model = Story();
    if (!model) return;
    const UID self = fBoss->GetUID();
    // The order is read from the grid, so callers must store the new grid, rows and columns before
    // they call this.
    const std::vector<int32> order = CellOrder();
    const std::set<int32> added(newKeys.begin(), newKeys.end());
    bool any = false;
    for (size_t i = 0; i < order.size(); ++i) {
        if (added.count(order[i]) == 0) continue;
        // Cells keep the row-by-row order of the table: after the previous cell's thread, or
        // after the threads of the tables anchored earlier.
        const int32 n = i == 0 ? model->FirstThreadForTableAt(GetAnchorIndex(), self)
                               : model->FindThread(self, order[i - 1]) + 1;
        // Working in cell order means that a new cell's predecessor already has its thread, even
        // if it is new itself: with new keys 7 and 8 side by side, the thread of 8 is placed after
        // the one just made for 7.
        model->InsertThread(n, self, order[i], false);
        any = true;
    }
    // The runs of all new threads are merged once, over the whole text (one pass).
    if (any) model->Tidy(0, model->TotalLength() - 1);
}

// Called after the grid has changed, with the cell order taken before the change. A merged cell
// that lost just some of its positions is still in the grid and keeps its text.
void TableModel::DropThreadsOfMissingKeys(const std::vector<int32>& before) {
    TextModel* model = Story();
    if (!model) return;
    const std::set<int32> now(fGrid.begin(), fGrid.end());
    for (int32 key : before) {
        // The thread number is looked up for each key, since a removal shifts the numbers of the
        // threads behind it.
        if (now.count(key) == 0) model->RemoveThread(model->FindThread(fBoss->GetUID(), key));
    }
}

// Gives each position a cell of its own, keyed row by row from fNextKey. The arguments are not
// checked here: the caller must pass counts whose product fits an int32 and header and footer rows
// that fit in the table.
void TableModel::Init(UID story, int32 rows, int32 cols, int32 header, int32 footer) {
    PreDirty();
    fStory = story;
    fRows = rows;
    fCols = cols;
    fHeader = header;
    fFooter = footer;
    fGrid.resize(static_cast<size_t>(rows * cols));
    std::vector<int32> keys;
    for (int32& key : fGrid) {
        key = fNextKey++;
        keys.push_back(key);
    }
    // The threads come last, as AddThreads needs both the story and the finished grid.
    AddThreads(keys);
}

// New rows or columns need keys of their own: refused when the keys or the grid's positions would
// run past what an int32 counts, as a table read from a file may have used up most of them.
bool TableModel::CanAdd(int32 rows, int32 cols) const {
    constexpr int64 kMost = std::numeric_limits<int32>::max();
    // Each new position is counted as if it needed a key, though those inside a merged cell take
    // none. Adding 2 rows to a table of 10 by 4 gives 48 positions, so 8 keys are reckoned with.
    const int64 positions = (static_cast<int64>(fRows) + rows) * (static_cast<int64>(fCols) + cols);
    return positions <= kMaxTableCells && fNextKey + (positions - static_cast<int64>(fRows) * fCols) <= kMost;
}

// Position at counts rows before the insertion, so 0 puts the new rows on top and fRows appends
// them. A refusal comes before the first change and leaves the table as it was.
ErrorCode TableModel::InsertRows(int32 at, int32 count) {
    if (at < 0 || at > fRows || count <= 0 || !CanAdd(count, 0)) return kFailure;
    PreDirty();
    // The stored heights shift with the rows, so that a height stays with its row.
    if (TableRowHeights* heights = RowHeights()) heights->InsertRows(at, count);
    std::vector<int32> fresh;
    std::vector<int32> grid;
    for (int32 r = 0; r < fRows + count; ++r) {
        for (int32 c = 0; c < fCols; ++c) {
            if (r < at) {
                grid.push_back(CellAt(r, c));
            } else if (r >= at + count) {
                // Rows behind the gap are copied from count rows further up in the old grid, which
                // CellAt still reads because fGrid and fRows are not replaced until after the
                // loops.
                grid.push_back(CellAt(r - count, c));
            } else if (at > 0 && at < fRows && CellAt(at - 1, c) == CellAt(at, c)) {
                grid.push_back(CellAt(at, c));  // inside a merged cell: it grows
            } else {
                // The same key goes into the grid and the list of new cells, and is then used up.
                // Inserting one row at 1 into rows 1 2, 3 4 and 5 6 gives 1 2, 7 8, 3 4 and 5 6,
                // with 7 and 8 fresh.
                grid.push_back(fNextKey);
                fresh.push_back(fNextKey++);
            }
        }
    }
    // A row put right after the header or right before the footer joins the body. With 5 rows and
    // 1 footer row, at 4 adds a body row and at 5 a footer row. The footer test needs the old
    // fRows, so it must stay above the line that raises it.
    if (at < fHeader) {
        fHeader += count;
    } else if (at > fRows - fFooter) {
        fFooter += count;
    }
    fGrid = std::move(grid);
    fRows += count;
    AddThreads(fresh);
    return kSuccess;
}

ErrorCode TableModel::DeleteRows(int32 at, int32 count) {
    // Deleting all the rows is refused; at least one must remain.
    if (at < 0 || count <= 0 || at + count > fRows || count >= fRows) return kFailure;
    PreDirty();
    if (TableRowHeights* heights = RowHeights()) heights->DeleteRows(at, count);
    // The cell order is taken before the grid shrinks, as DropThreadsOfMissingKeys compares it
    // with what is left.
    const std::vector<int32> before = CellOrder();
    // The grid is stored row by row, so the deleted rows are one contiguous block.
    fGrid.erase(fGrid.begin() + at * fCols, fGrid.begin() + (at + count) * fCols);
    // Counts how many of the deleted rows fall in the half-open range from..to, and gives 0 when
    // they do not meet.
    const auto overlap = [&](int32 from, int32 to) {
        return std::max(0, std::min(to, at + count) - std::max(from, at));
    };
    // Both counts are worked out while fRows still has its old value. With 6 rows, 1 header row
    // and 2 footer rows, deleting rows 3 and 4 meets the footer range 4..5 in one row, leaving 1
    // header row, 1 footer row and 4 rows in all.
    const int32 header = fHeader - overlap(0, fHeader);
    const int32 footer = fFooter - overlap(fRows - fFooter, fRows);
    fHeader = header;
    fFooter = footer;
    fRows -= count;
    DropThreadsOfMissingKeys(before);
    return kSuccess;
}

// Works like InsertRows along the other axis, without row heights or header and footer counts,
// which columns do not affect. Inserting one column at 1 into rows 1 2 and 3 4 gives 1 5 2 and 3 6
// 4.
ErrorCode TableModel::InsertColumns(int32 at, int32 count) {
    if (at < 0 || at > fCols || count <= 0 || !CanAdd(0, count)) return kFailure;
    PreDirty();
    std::vector<int32> fresh;
    std::vector<int32> grid;
    for (int32 r = 0; r < fRows; ++r) {
        for (int32 c = 0; c < fCols + count; ++c) {
            if (c < at) {
                grid.push_back(CellAt(r, c));
            } else if (c >= at + count) {
                grid.push_back(CellAt(r, c - count));
            } else if (at > 0 && at < fCols && CellAt(r, at - 1) == CellAt(r, at)) {
                grid.push_back(CellAt(r, at));
            } else {
                grid.push_back(fNextKey);
                fresh.push_back(fNextKey++);
            }
        }
    }
    fGrid = std::move(grid);
    fCols += count;
    // The new cells lie between old ones in the row-by-row order, so their threads are spread
    // among the existing ones and not appended as a block.
    AddThreads(fresh);
    return kSuccess;
}

ErrorCode TableModel::DeleteColumns(int32 at, int32 count) {
    // As with rows, a deletion that would leave no column is refused.
    if (at < 0 || count <= 0 || at + count > fCols || count >= fCols) return kFailure;
    PreDirty();
    const std::vector<int32> before = CellOrder();
    // A column's positions are scattered through the grid, so the positions that stay are copied
    // into a new one.
    std::vector<int32> grid;
    for (int32 r = 0; r < fRows; ++r) {
        for (int32 c = 0; c < fCols; ++c) {
            if (c < at || c >= at + count) grid.push_back(CellAt(r, c));
        }
    }
    fGrid = std::move(grid);
    fCols -= count;
    // A merged cell that still has a column left keeps its key and therefore its thread.
    DropThreadsOfMissingKeys(before);
    return kSuccess;
}

// Joins the cells of a rectangle into the one at its top left and moves the others' text there.
// The checks come before the first edit, so a refused merge changes nothing.
ErrorCode TableModel::MergeCells(int32 row, int32 col, int32 rows, int32 cols) {
    if (row < 0 || col < 0 || rows <= 0 || cols <= 0 || row + rows > fRows || col + cols > fCols) return kFailure;
    // Every cell touched must lie wholly inside the rectangle.
    std::vector<int32> covered;
    for (int32 key : CellOrder()) {
        int32 inside = 0, total = 0;
        for (int32 r = 0; r < fRows; ++r) {
            for (int32 c = 0; c < fCols; ++c) {
                if (CellAt(r, c) != key) continue;
                ++total;
                if (r >= row && r < row + rows && c >= col && c < col + cols) ++inside;
            }
        }
        // A cell partly inside would stop being a rectangle. Merging columns 0 and 1 fails when
        // the cell at column 1 also covers column 2, as 1 of its 2 positions is inside.
        if (inside > 0 && inside != total) return kFailure;
        if (inside > 0) covered.push_back(key);
    }
    const int32 anchorKey = CellAt(row, col);
    TextModel* model = Story();
    if (!model) return kFailure;
    PreDirty();
    const UID self = fBoss->GetUID();
    // The other cells' text joins the anchor cell's, each as paragraphs of its own.
    for (int32 key : covered) {
        if (key == anchorKey) continue;
        int32 start = 0, span = 0;
        // Thread numbers and text positions are looked up anew for each cell, because the removal
        // and insertions of the previous round moved them.
        const int32 n = model->FindThread(self, key);
        model->GetNthThread(n, &start, &span);
        TextSlice slice;
        // A span of 1 is just the ending character, so there is no text to move. The slice must be
        // taken before the thread is removed.
        const bool hasText = span > 1 && model->ExtractSlice(start, span - 1, &slice);
        // The items anchored in the text are kept when a slice was taken, since the slice goes
        // into the anchor cell below.
        model->RemoveThread(n, /*keepItems=*/hasText);
        if (!hasText) continue;
        int32 astart = 0, aspan = 0;
        model->GetNthThread(model->FindThread(self, anchorKey), &astart, &aspan);
        // This is the position of the anchor cell's ending character, so the insertions go in
        // front of it and stay inside the cell.
        int32 end = astart + aspan - 1;
        // A paragraph break separates the texts, unless the anchor cell is still empty. For a
        // thread at 100 with span 4, end is 103: the break goes in at 103 and the slice at 104.
        if (aspan > 1) model->InsertText(end++, std::u16string(1, kTextChar_CR));
        model->InsertSlice(end, slice);
    }
    // The covered keys vanish from the grid here. Later cells do not take them over, as new keys
    // come from fNextKey.
    for (int32 r = row; r < row + rows; ++r) {
        for (int32 c = col; c < col + cols; ++c) Cell(r, c) = anchorKey;
    }
    return kSuccess;
}

ErrorCode TableModel::SetHeaderFooter(int32 header, int32 footer) {
    if (header < 0 || footer < 0 || header + footer >= fRows) return kFailure;  // one body row stays
    PreDirty();
    fHeader = header;
    fFooter = footer;
    return kSuccess;
}

void TableModel::ApplyOverrides(const AttributeBossList& attrs) {
    if (attrs.IsEmpty()) return;
    PreDirty();
    // The copy gives the table attribute objects of its own, so a later change to the caller's
    // objects does not reach the table.
    fAttrs.ApplyAttributes(AttributeListIO::DeepCopy(attrs));
}

void TableModel::ClearOverrides(const std::vector<ClassID>& classes) {
    if (fAttrs.IsEmpty()) return;
    PreDirty();
    // An empty list means that all overrides go, as in AttributeStrand::Clear.
    if (classes.empty()) {
        fAttrs.ClearAllOverrides();
    } else {
        fAttrs.ClearOverrides(classes);
    }
}

// --- Row heights -----------------------------------------------------------------------------

TableRowHeights* TableModel::RowHeights() const {
    InterfacePtr<ITableRowHeights> heights(static_cast<const ITableModel*>(this), UseDefaultIID());
    // The InterfacePtr gives up its reference on return, so callers get a borrowed pointer that
    // they must not release. It is null when the boss has no such interface, and they test for
    // that.
    return static_cast<TableRowHeights*>(heights.get());  // the boss keeps it
}

// Minimum and maximum may be equal, which fixes the row's height. The finite tests turn away NaN
// and infinity, and the chain of comparisons implies that the maximum is not negative.
bool ValidRowHeight(const RowHeight& height) {
    return std::isfinite(height.minimum) && std::isfinite(height.maximum) && height.minimum >= 0 &&
           height.minimum <= height.maximum && height.maximum <= kMaxRowHeight;
}

void TableRowHeights::ReadWrite(IPMStream* s, ImplementationID) {
    int32 count = StoredCount();
    s->XferInt32(count);
    if (s->IsReading()) {
        fRows.clear();
        // The 16 is two reals of 8 bytes each, as the loop below transfers them. A refused count
        // leaves the list empty.
        if (!s->ReadableCount(count, 16, "the table's row heights")) return;
        fRows.resize(static_cast<size_t>(count));
    }
    for (RowHeight& row : fRows) {
        s->XferReal(row.minimum);
        s->XferReal(row.maximum);
    }
    if (!s->IsReading() || s->GetError() != kSuccess) return;
    for (size_t r = 0; r < fRows.size(); ++r) {
        if (ValidRowHeight(fRows[r])) continue;
        char buf[128];
        std::snprintf(buf, sizeof buf, "row %zu of the table has a height other than 0 <= minimum <= maximum <= 8640",
                      r);
        return s->MarkDamaged(buf);
    }
}

void TableRowHeights::InsertRows(int32 at, int32 count) {
    // An empty list means that no height has been set for this table; it stays empty instead of
    // being filled with defaults. Once there are entries, the new rows get the default height.
    if (fRows.empty() || at < 0 || at > StoredCount() || count <= 0) return;
    PreDirty();
    fRows.insert(fRows.begin() + at, static_cast<size_t>(count), RowHeight());
}

void TableRowHeights::DeleteRows(int32 at, int32 count) {
    if (fRows.empty() || at < 0 || count <= 0 || at + count > StoredCount()) return;
    PreDirty();
    fRows.erase(fRows.begin() + at, fRows.begin() + at + count);
}

// The caller must make sure that row and count lie within rowCount, as the fill does not check;
// SetRowHeightCmd::Do does so.
void TableRowHeights::Set(int32 row, int32 count, int32 rowCount, const RowHeight& height) {
    PreDirty();
    // The first height set makes the list one entry per row, the rest at their defaults. Setting
    // row 2 of a table of 5 rows with no heights yet stores 5 entries.
    if (StoredCount() != rowCount) fRows.resize(static_cast<size_t>(rowCount));
    std::fill(fRows.begin() + row, fRows.begin() + row + count, height);
}

void TableRowHeights::CopyFrom(const TableRowHeights& src) {
    PreDirty();
    fRows = src.fRows;
}

namespace {

// Carries the height from TextUtils::SetRowHeight to the command. It is registered without
// persistence, so Set has no need of PreDirty.
class RowHeightData : public CPMUnknown<IRowHeightData> {
public:
    explicit RowHeightData(BossObject* boss) : CPMUnknown<IRowHeightData>(boss) {}
    void Set(const RowHeight& height) override { fHeight = height; }
    RowHeight Get() const override { return fHeight; }

private:
    RowHeight fHeight;
};

// Item list: the table. Numbers 0 and 1 of its ITextCmdData: the first row and the count; its
// IRowHeightData: the height they get.
class SetRowHeightCmd : public Command {
public:
    explicit SetRowHeightCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override {
        TableModel* table = TableAt(fItemList.GetDataBase(), fItemList.At(0));
        InterfacePtr<ITextCmdData> rows(static_cast<const ICommand*>(this), UseDefaultIID());
        InterfacePtr<IRowHeightData> height(static_cast<const ICommand*>(this), UseDefaultIID());
        TableRowHeights* heights = table ? table->RowHeights() : nullptr;
        // Without the command data, row becomes -1 and count 0, which the test below refuses.
        const int32 row = rows ? rows->GetNumber(0) : -1, count = rows ? rows->GetNumber(1) : 0;
        // The sum is taken in 64 bits, so that a row and count near the int32 limit cannot wrap
        // and pass.
        if (!heights || !height || row < 0 || count < 1 || static_cast<int64>(row) + count > table->GetRowCount() ||
            !ValidRowHeight(height->Get())) {
            // Do has no return value, so failure is reported through the global error code.
            ErrorUtils::PMSetGlobalErrorCode(kFailure);
            return;
        }
        heights->Set(row, count, table->GetRowCount(), height->Get());
    }
    // Cells of this table that are selected hear of it, as of other table formatting.
    void DoNotify() override {
        ISelectionManager* manager = GetSelectionManager();  // no reference added
        TableTarget target;
        // The notice goes out only when the selection lies in the table whose rows changed; with
        // no selection manager or another table selected, nothing is sent.
        if (manager && manager->GetTableSelection(target) && target.table == fItemList.GetRef(0)) {
            manager->NotifySelectionAttributeChanged();
        }
    }
    PMString CreateName() const override { return PMString("Row Height"); }
};

}  // namespace

// --- Table interfaces for plug-ins -----------------------------------------------------------

namespace {

// Goes from one interface of the table boss to its model. The downcast holds because
// RegisterTableInterfaces binds IID_ITABLEMODEL to TableModel on that boss.
TableModel* TableOf(const IPMUnknown* iface) {
    InterfacePtr<ITableModel> model(iface, UseDefaultIID());
    return static_cast<TableModel*>(model.get());  // the boss outlives the call
}

// Runs a table attribute command on the table that owns the given interface. Callers pass either
// attributes to apply or classes to clear, and null for the other, which then stays unset in the
// command data.
ErrorCode ProcessTableCmd(ClassID cls, const IPMUnknown* table, const AttributeBossList* attrs,
                          const std::vector<ClassID>* classes) {
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(cls));
    InterfacePtr<ITextCmdData> data(cmd, UseDefaultIID());
    if (!cmd || !data) return kFailure;
    cmd->SetItemList(UIDList(GetUIDRef(table)));
    if (attrs) data->SetAttributes(*attrs);
    if (classes) data->SetClasses(*classes);
    return CmdUtils::ProcessCommand(cmd);
}

}  // namespace

// Edits made here run as commands. TableAttrModifier below changes the model directly, without
// one.
class TableCommands : public CPMUnknown<ITableCommands> {
public:
    explicit TableCommands(BossObject* boss) : CPMUnknown<ITableCommands>(boss) {}
    ErrorCode ApplyTableOverrides(const AttributeBossList& attributes) override {
        return ProcessTableCmd(kApplyTableAttrCmdBoss, this, &attributes, nullptr);
    }
    bool CanApplyTableOverrides() const override {
        TableModel* model = TableOf(this);
        // Overrides can be applied to a table that lives in a database and is anchored in its
        // story.
        return model && fBoss->GetDataBase() && model->GetAnchorIndex() >= 0;
    }
    ErrorCode ClearTableOverrides(const std::vector<ClassID>& classes) override {
        return ProcessTableCmd(kClearTableAttrCmdBoss, this, nullptr, &classes);
    }
};

// The direct way to the model: ApplyOverrides and ClearOverrides there mark the table as changed
// themselves. If the boss has no model, the call does nothing.
class TableAttrModifier : public CPMUnknown<ITableAttrModifier> {
public:
    explicit TableAttrModifier(BossObject* boss) : CPMUnknown<ITableAttrModifier>(boss) {}
    void ApplyOverrides(const AttributeBossList& attributes) override {
        if (TableModel* model = TableOf(this)) model->ApplyOverrides(attributes);
    }
    void ClearOverrides(const std::vector<ClassID>& classes) override {
        if (TableModel* model = TableOf(this)) model->ClearOverrides(classes);
    }
};

void RegisterTableInterfaces() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    // The model and the row heights are persistent, as both have stored state; the commands, the
    // modifier and the command's data do not.
    reg.RegisterImplementation(PersistentImpl<TableModel>(kTableModelImpl), host);
    reg.RegisterImplementation(Impl<TableCommands>(kTableCommandsImpl), host);
    reg.RegisterImplementation(Impl<TableAttrModifier>(kTableAttrModifierImpl), host);
    reg.RegisterImplementation(PersistentImpl<TableRowHeights>(kTableRowHeightsImpl), host);
    reg.RegisterImplementation(Impl<RowHeightData>(kRowHeightCmdDataImpl), host);
    reg.RegisterImplementation(Impl<SetRowHeightCmd>(kSetRowHeightCmdImpl), host);
    reg.RegisterClass({kTableModelBoss,
                       kInvalidClass,
                       {{IID_ITABLEMODEL, kTableModelImpl},
                        {IID_ITABLECOMMANDS, kTableCommandsImpl},
                        {IID_ITABLEATTRMODIFIER, kTableAttrModifierImpl},
                        {IID_ITABLEROWHEIGHTS, kTableRowHeightsImpl}},
                       {}},
                      host);
    // The command boss carries both data interfaces that Do asks for: the numbers for row and
    // count, and the height.
    reg.RegisterClass({kSetRowHeightCmdBoss,
                       kInvalidClass,
                       {{ICommand::kDefaultIID, kSetRowHeightCmdImpl},
                        {IID_ITEXTCMDDATA, kTextCmdDataImpl},
                        {IID_IROWHEIGHTDATA, kRowHeightCmdDataImpl}},
                       {}},
                      host);
}

}  // namespace hostimpl

using namespace hostimpl;

ErrorCode TextUtils::SetRowHeight(const UIDRef& table, int32 row, int32 count, const RowHeight& height) {
    // Only the table's existence is tested here; the row range and the height are checked in
    // SetRowHeightCmd::Do, whose failure comes back through ProcessCommand.
    if (!TableAt(table.GetDataBase(), table.GetUID())) return kFailure;
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kSetRowHeightCmdBoss));
    InterfacePtr<ITextCmdData> rows(cmd, UseDefaultIID());
    InterfacePtr<IRowHeightData> data(cmd, UseDefaultIID());
    if (!cmd || !rows || !data) return kFailure;
    cmd->SetItemList(UIDList(table));
    // The slots must match those Do reads: 0 for the first row and 1 for the count.
    rows->SetNumber(0, row);
    rows->SetNumber(1, count);
    data->Set(height);
    return CmdUtils::ProcessCommand(cmd);
}

RowHeight TextUtils::GetRowHeight(const UIDRef& table, int32 row) {
    InterfacePtr<ITableRowHeights> heights(table, UseDefaultIID());
    // A reference without row heights, such as one that is not a table, gives the default height
    // instead of an error.
    return heights ? heights->GetRowHeight(row) : RowHeight();
}
