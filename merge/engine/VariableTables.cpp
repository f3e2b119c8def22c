// The evaluation of variable tables; see VariableTables.h.
#include "VariableTables.h"

#include "ActionFrameCriteria.h"
#include "DocumentLayout.h"
#include "ITableModel.h"
#include "ITextModel.h"
#include "TextUtils.h"

namespace {

int16 gRowsDeleted = 0;

struct RowRun {
    int32 lowest = -1;
    int32 highest = -1;
};

// Deletes the run when the first action says so: the whole table when it covers the body.
int32 DeleteTableRowRun(const UIDRef& table, ITableModel* model, const RowRun& run, int32 actionCode) {
    const int32 firstRow = model->GetHeaderRowCount();
    const int32 rowCount = model->GetRowCount() - firstRow - model->GetFooterRowCount();
    if (!RowRunIsDeleted(actionCode, run.lowest, run.highest, firstRow, rowCount)) return 0;
    const bool whole = run.lowest == firstRow && run.highest == firstRow + rowCount - 1;
    const ErrorCode status = whole ? TextUtils::DeleteTable(table)
                                   : TextUtils::DeleteRows(table, run.lowest, run.highest - run.lowest + 1);
    if (status != kSuccess) return 1;
    gRowsDeleted = 1;
    return 0;
}

}  // namespace

int16 GetVarTableRowsDeleted() { return gRowsDeleted; }
void SetVarTableRowsDeleted(int16 flag) { gRowsDeleted = flag; }

int32 EvaluateVariableTable(const UIDRef& table) {
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    if (!model) return 1;
    VarTableAttrRec record;
    if (const int32 status = ReadVarTableAttr(model, &record); status != 0) return status;
    if (record.foundFlag != 0) return 0;
    const int32 action = record.actionList.empty() ? 0 : record.actionList.front().item;

    // The cells' text lives in the table's story.
    InterfacePtr<ITextModel> text(table.GetDataBase(), model->GetStoryUID(), UseDefaultIID());
    if (!text) return 1;

    const int32 firstRow = model->GetHeaderRowCount();
    const int32 endRow = model->GetRowCount() - model->GetFooterRowCount();
    RowRun pending;
    RowMatchState row;
    int32 current = -1;
    // A finished row joins the pending run or, when it does not qualify, the pending run is acted
    // on and emptied.
    const auto finishRow = [&]() -> int32 {
        if (current < 0) return 0;
        if (row.Qualifies()) {
            if (pending.highest < 0) pending.highest = current;
            pending.lowest = current;
            return 0;
        }
        const int32 status = DeleteTableRowRun(table, model, pending, action);
        pending = RowRun();
        return status;
    };
    for (int32 n = model->GetCellCount() - 1; n >= 0; --n) {
        int32 r = -1, c = -1;
        int32 start = 0, span = 0;
        // A cell that cannot be reached ends the walk: its row and the pending run are not fully
        // tested, so nothing more is deleted.
        if (!model->GetNthCell(n, &r, &c) || !model->GetCellTextRange(r, c, &start, &span)) return 1;
        if (r < firstRow || r >= endRow) continue;
        if (r != current) {
            if (finishRow() != 0) return 1;
            row = RowMatchState();
            current = r;
        }
        // The cell's thread without its closing return.
        WideString cell;
        MatchCellText(CopyTextRange(cell, text, start, start + span - 1).GetPMString(), record.critList, row);
    }
    if (finishRow() != 0) return 1;
    return DeleteTableRowRun(table, model, pending, action);
}

int32 EvaluateVariableTables(const UIDRef& story) {
    for (int32 n = TextUtils::GetTableCount(story) - 1; n >= 0; --n) {
        const UIDRef table = TextUtils::GetNthTable(story, n);
        if (const int32 status = EvaluateVariableTable(table); status != 0) return status;
    }
    return 0;
}
