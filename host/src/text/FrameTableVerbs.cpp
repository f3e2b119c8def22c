// Command-file verbs for a text frame's inset and a table's rows: setting them, and where the
// composer put the rows.
#include "TextInternal.h"

#include "CommandFile.h"
#include "TextComposer.h"
#include "TextUtils.h"

#include <cstdio>
#include <ostream>

namespace hostimpl {

namespace {

using Args = std::vector<std::string>;

// Checks only that the text parses as a UID, not that such an object exists or is of the right
// kind, so each verb tests that itself afterwards. On failure `ref` is left as it was.
bool Ref(IDataBase* db, const std::string& text, UIDRef& ref) {
    UID uid;
    if (!CommandFile::ParseUID(text, uid)) return false;
    ref = UIDRef(db, uid);
    return true;
}

// inset FRAME TOP LEFT BOTTOM RIGHT
ErrorCode Inset(const Args& a, std::ostream& out) {
    IDataBase* db = CommandFile::FrontDataBase(out);
    if (!db) return kFailure;
    UIDRef frame;
    TextInset inset;
    // The size test must stay first: `||` stops there on a short command, before `a[1]` to `a[5]`
    // are read. Six entries are the verb itself and its five arguments.
    if (a.size() != 6 || !Ref(db, a[1], frame) || !CommandFile::ParseReal(a[2], inset.top) ||
        !CommandFile::ParseReal(a[3], inset.left) || !CommandFile::ParseReal(a[4], inset.bottom) ||
        !CommandFile::ParseReal(a[5], inset.right)) {
        return CommandFile::Usage(out, "inset FRAME TOP LEFT BOTTOM RIGHT");
    }
    if (!TextUtils::GetMultiColumnItem(frame).IsValid()) {
        out << "inset failed: " << a[1] << " is not a text frame\n";
        return kFailure;
    }
    // Tested before anything is set, so a bad side leaves the frame untouched and gets a message
    // naming the range.
    if (!ValidTextInset(inset)) {
        out << "inset failed: each side is a number of points from 0 to 8640\n";
        return kFailure;
    }
    const ErrorCode err = TextUtils::SetTextInset(frame, inset);
    if (err != kSuccess) out << "inset failed\n";
    return err;
}

// row-height TABLE ROW COUNT MINIMUM [MAXIMUM]; without a maximum the rows are fixed at MINIMUM.
ErrorCode RowHeightVerb(const Args& a, std::ostream& out) {
    IDataBase* db = CommandFile::FrontDataBase(out);
    if (!db) return kFailure;
    UIDRef table;
    int32 row = 0, count = 0;
    RowHeight height;
    // The maximum is read from the last argument, whichever that is. With five entries this is
    // `a[4]` again, so "row-height 12 0 3 20" gives minimum 20 and maximum 20, a fixed height;
    // with six it is `a[5]`.
    if ((a.size() != 5 && a.size() != 6) || !Ref(db, a[1], table) || !CommandFile::ParseInt(a[2], row) ||
        !CommandFile::ParseInt(a[3], count) || !CommandFile::ParseReal(a[4], height.minimum) ||
        !CommandFile::ParseReal(a[a.size() - 1], height.maximum)) {
        return CommandFile::Usage(out, "row-height TABLE ROW COUNT MINIMUM [MAXIMUM]");
    }
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    if (!model) {
        out << "row-height failed: " << a[1] << " is not a table\n";
        return kFailure;
    }
    // The sum is widened to 64 bits because row 2147483647 with count 1 would overflow an int32.
    // In a table of 5 rows, row 2 with count 3 passes (5 is not above 5) and covers rows 2 to 4.
    if (row < 0 || count < 1 || static_cast<int64>(row) + count > model->GetRowCount()) {
        out << "row-height failed: the table has rows 0 to " << model->GetRowCount() - 1 << "\n";
        return kFailure;
    }
    if (!ValidRowHeight(height)) {
        out << "row-height failed: heights are points from 0 to 8640, the minimum not above the maximum\n";
        return kFailure;
    }
    const ErrorCode err = TextUtils::SetRowHeight(table, row, count, height);
    if (err != kSuccess) out << "row-height failed\n";
    return err;
}

// table-rows TABLE: each row a frame holds, then the cells whose text is overset.
ErrorCode TableRows(const Args& a, std::ostream& out) {
    IDataBase* db = CommandFile::FrontDataBase(out);
    if (!db) return kFailure;
    UIDRef table;
    if (a.size() != 2 || !Ref(db, a[1], table)) return CommandFile::Usage(out, "table-rows TABLE");
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    if (!model) {
        out << "table-rows failed: " << a[1] << " is not a table\n";
        return kFailure;
    }
    const std::vector<ComposedRow> rows = TextComposer::GetTableRows(table);
    for (const ComposedRow& row : rows) {
        char text[160];
        // The format must follow the field types: a signed row, an unsigned UID and floating-point
        // bounds.
        std::snprintf(text, sizeof text, "row %d frame %u top %.2f height %.2f\n", row.row, row.frame.GetUID().Get(),
                      row.bounds.Top(), row.bounds.Height());
        out << text;
    }
    // The number of composed rows doubles as the index of the first one left out: 3 composed out
    // of 5 prints "overset from row 3".
    if (static_cast<int32>(rows.size()) < model->GetRowCount()) out << "overset from row " << rows.size() << "\n";
    for (const OversetCell& cell : TextComposer::GetOversetCells(table)) {
        // Stopping rather than skipping relies on the cells coming in row order.
        if (cell.row >= static_cast<int32>(rows.size())) break;  // the rows left out, said above
        out << "cell " << cell.row << " " << cell.column << " overset from " << cell.index << "\n";
    }
    return kSuccess;
}

}  // namespace

void RegisterFrameTableVerbs() {
    CommandFile::Register("inset", &Inset);
    CommandFile::Register("row-height", &RowHeightVerb);
    CommandFile::Register("table-rows", &TableRows);
}

}  // namespace hostimpl
