/*
 * Carries out the selection operations on table cells: tagging, reading and removing links,
 * changing keys, merging and proofing. The abstract half forwards its calls through TableCall; the
 * concrete half opens the selected table and its story with OpenTableTarget and treats each cell
 * as a range of that story, found by VisitCells. Merging, key changing and proofing share
 * WalkCells, which exchanges counters and flags with the walk through global run state, so these
 * are reset before the walk and read after it. The variable table record belongs to the table as a
 * whole and bypasses the cell visit.
 */
#include "TableSelectionSuite.h"

#include "SequenceTagger.h"

#include "DocumentLayout.h"
#include "EngineState.h"
#include "ITableModel.h"
#include "ITextModel.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "PullStoryCallback.h"
#include "RunFlags.h"
#include "SuiteDispatch.h"
#include "TextCallbacks.h"
#include "TextSelectionSuite.h"
#include "TextTrim.h"
#include "VariableTables.h"

#include <memory>
#include <utility>

using text_suite::Alert;
using text_suite::BlockHolder;
using text_suite::IsCurrentModeTag;
using text_suite::SlugNames;
using text_suite::TagManager;

namespace {

// Cell walkers show progress from this many characters of cell text on, whatever the
// show-progress preference says.
constexpr int32 kCellProgressThreshold = 1024;

// One cell's text in the table's story: [start, start + span), its closing return included.
struct CellText {
    int32 start = 0;
    int32 span = 0;
    // Leaves out the closing return: a cell holding three characters has a span of 4 and a length
    // of 3, so a tag laid over this length does not take in the return.
    int32 Length() const { return span - 1; }
};

// Visits the cells of `area` that hold text, rows top to bottom and columns left to right, each
// cell once at its anchor. Rows and columns outside the table are skipped; a cell whose text
// cannot be reached ends its row. `fn(CellText)` answers false to end the row, true to go on.
template <class Fn>
void VisitCells(const ITableModel* table, const GridArea& area, Fn&& fn) {
    // The row count is asked for again at each step, so rows that the callback deletes shorten the
    // visit. An area of 3 rows from row 2 covers rows 2 to 4; in a table of 4 rows, row 4 is
    // skipped.
    for (int32 row = area.firstRow; row < area.firstRow + area.rowCount; ++row) {
        if (row < 0 || row >= table->GetRowCount()) continue;
        for (int32 column = area.firstColumn; column < area.firstColumn + area.columnCount; ++column) {
            if (column < 0 || column >= table->GetColumnCount()) continue;
            int32 anchorRow = -1, anchorColumn = -1;
            // A merged cell is handled through its anchor only. If columns 1 and 2 are merged,
            // column 2 answers column 1 as its anchor and is skipped, so the text is not processed
            // twice. An area that covers only column 2 therefore does not reach that cell.
            if (!table->GetCellAnchor(row, column, &anchorRow, &anchorColumn) || anchorRow != row ||
                anchorColumn != column) {
                continue;
            }
            CellText cell;
            // The range is read just before the callback runs, not collected in advance. When work
            // on one cell lengthens its text by 4 characters, the next cell's start already
            // includes the shift.
            if (!table->GetCellTextRange(row, column, &cell.start, &cell.span)) break;
            // A span of 1 is the closing return alone, so the cell is empty and has nothing to tag
            // or walk.
            if (cell.span <= 1) continue;
            // This leaves the column loop only, and the next row calls the callback again. A
            // callback that wants to stop the whole visit has to keep a flag outside itself and
            // test it on entry, as ApplyLinkToCells and GetCellLink do.
            if (!fn(cell)) break;
        }
    }
}

// What a cell slot works on, filled by OpenTableTarget. After a false answer some members may be
// set and others not, so the slots return without using them.
struct TableTargetModels {
    TableTarget target;
    InterfacePtr<ITableModel> table;
    InterfacePtr<ITextModel> story;  // the story that holds the table (the cells' text)
};

// Steps 2 and 3 of the cell slots: false when the slot must return 0 (no target; no table model,
// with the alert when `alerts`).
bool OpenTableTarget(const IPMUnknown* boss, bool alerts, TableTargetModels* out) {
    // The selection target is an interface of the suite's own boss, which is why the slots pass
    // themselves in.
    InterfacePtr<IConcreteSelection> target(boss, UseDefaultIID());
    if (!target) return false;
    out->target = target->GetTableTarget();
    out->table = InterfacePtr<ITableModel>(out->target.table, UseDefaultIID());
    if (!out->table) {
        if (alerts) Alert(kTGPXErrorInsertSequenceFailedKey);
        return false;
    }
    // A UID has meaning only within its database, so the story is opened in the database of the
    // table rather than in that of whichever document is in front.
    out->story = InterfacePtr<ITextModel>(UIDRef(out->target.table.GetDataBase(), out->table->GetStoryUID()),
                                          UseDefaultIID());
    if (!out->story) {
        if (alerts) Alert(kTGPXErrorInsertSequenceFailedKey);
        return false;
    }
    return true;
}

using TableCall = AbstractSuiteCall<ITGPXSuiteTable>;

}  // namespace

// ---- The abstract suite ----------------------------------------------------------------------------

int16 TGPXSuiteTableASB::HasTableSelection() const {
    return TableCall(this).AnyTrue([](ITGPXSuiteTable* s) { return s->HasTableSelection(); });
}
int32 TGPXSuiteTableASB::GetTableSelection(GridArea& area) {
    return TableCall(this).ErrorCodeResult([&](ITGPXSuiteTable* s) { return s->GetTableSelection(area); });
}
int16 TGPXSuiteTableASB::ApplyLinkToCells(GridArea area, int16 select, const dbLinkRec* link, int32& firstStart,
                                          int32& firstLength, int16 status) {
    // The lambda captures by reference, so the slot it calls writes firstStart and firstLength
    // straight into the caller's variables. The other forwarders with output arguments work the
    // same way.
    return TableCall(this).Status(status, [&](ITGPXSuiteTable* s) {
        return s->ApplyLinkToCells(area, select, link, firstStart, firstLength, status);
    });
}
int16 TGPXSuiteTableASB::SequenceTagCells(GridArea area, int16 select, const dbLinkRec* link, int32 mode,
                                          int32 keyColumn, int32 tagColumn, int16 status) {
    return TableCall(this).Status(status, [&](ITGPXSuiteTable* s) {
        return s->SequenceTagCells(area, select, link, mode, keyColumn, tagColumn, status);
    });
}
int16 TGPXSuiteTableASB::GetCellLink(GridArea area, int16 unused, dbLinkRec* link, int32& runStart,
                                     int32& runLength, int16 status) {
    return TableCall(this).Status(status, [&](ITGPXSuiteTable* s) {
        return s->GetCellLink(area, unused, link, runStart, runLength, status);
    });
}
int32 TGPXSuiteTableASB::GetNextTagFromTextPosition(tagDataRec& tag, int32 start, int32 length, int16 select,
                                                    uint8** data, int32& tagStart, int32& tagLength) {
    return TableCall(this).ErrorCodeResult([&](ITGPXSuiteTable* s) {
        return s->GetNextTagFromTextPosition(tag, start, length, select, data, tagStart, tagLength);
    });
}
int32 TGPXSuiteTableASB::GetPreviousTagFromTextPosition(tagDataRec& tag, int32 start, int32 length, int16 select,
                                                        uint8** data, int32& tagStart, int32& tagLength) {
    return TableCall(this).ErrorCodeResult([&](ITGPXSuiteTable* s) {
        return s->GetPreviousTagFromTextPosition(tag, start, length, select, data, tagStart, tagLength);
    });
}
int16 TGPXSuiteTableASB::RemoveCellLinks(GridArea area, int16 select, int16 status) {
    return TableCall(this).Status(status,
                                  [&](ITGPXSuiteTable* s) { return s->RemoveCellLinks(area, select, status); });
}
int16 TGPXSuiteTableASB::PullCells(GridArea area, int16 select, int16 status) {
    return TableCall(this).Status(status, [&](ITGPXSuiteTable* s) { return s->PullCells(area, select, status); });
}
int16 TGPXSuiteTableASB::ApplyVarTableAttr(GridArea unused, int16 unusedFlag, VarTableAttrRec* record,
                                           int16 status) {
    return TableCall(this).Status(
        status, [&](ITGPXSuiteTable* s) { return s->ApplyVarTableAttr(unused, unusedFlag, record, status); });
}
int16 TGPXSuiteTableASB::GetVarTableAttr(GridArea unused, int16 unusedFlag, VarTableAttrRec* record,
                                         int16 status) {
    return TableCall(this).Status(
        status, [&](ITGPXSuiteTable* s) { return s->GetVarTableAttr(unused, unusedFlag, record, status); });
}
int16 TGPXSuiteTableASB::ClearVarTableAttr(GridArea unused, int16 unusedFlag, int16 status) {
    return TableCall(this).Status(
        status, [&](ITGPXSuiteTable* s) { return s->ClearVarTableAttr(unused, unusedFlag, status); });
}
int16 TGPXSuiteTableASB::ChangeCellKeys(GridArea area, int16 select, const uint8* newKey, int16 status) {
    return TableCall(this).Status(
        status, [&](ITGPXSuiteTable* s) { return s->ChangeCellKeys(area, select, newKey, status); });
}
int16 TGPXSuiteTableASB::ProofCells(GridArea area, int16 select, int16 status) {
    return TableCall(this).Status(status, [&](ITGPXSuiteTable* s) { return s->ProofCells(area, select, status); });
}
int32 TGPXSuiteTableASB::InsertTag(tagDataRec& tag, uint8* data) {
    return TableCall(this).ErrorCodeResult([&](ITGPXSuiteTable* s) { return s->InsertTag(tag, data); });
}
int32 TGPXSuiteTableASB::RefreshPanel(IPanelControlData* panel) {
    return TableCall(this).ErrorCodeResult([&](ITGPXSuiteTable* s) { return s->RefreshPanel(panel); });
}

// ---- The concrete suite ----------------------------------------------------------------------------

void TGPXSuiteTableCSB::SelectCellArea(int16 select, const GridArea& area) const {
    // With select 0 the user's selection stays as it is. The slots call this after their cell
    // work, because the area and the target table are taken from the selection being replaced
    // here.
    if (select == 0) return;
    InterfacePtr<IConcreteSelection> target(this, UseDefaultIID());
    ISelectionManager* manager = GetSelectionManager();
    if (!target || !manager) return;
    const UIDRef table = target->GetTableTarget().table;
    if (table.IsValid()) (void)manager->SelectTableCells(table, area);  // cells outside the table: not selected
}

// Answers 0 with or without a table and leaves the area untouched when there is none, so the
// caller has to preset it to tell the cases apart; GetTableSelectionArea presets -1.
int32 TGPXSuiteTableCSB::GetTableSelection(GridArea& area) {
    InterfacePtr<IConcreteSelection> target(this, UseDefaultIID());
    if (!target) return 0;
    const TableTarget table = target->GetTableTarget();
    if (table.table.IsValid()) area = table.cells;
    return 0;
}

// Tags the text of each visited cell with the same link and reports the first range tagged. When
// no cell was tagged, firstStart and firstLength keep the caller's values.
int16 TGPXSuiteTableCSB::ApplyLinkToCells(GridArea area, int16 select, const dbLinkRec* link, int32& firstStart,
                                          int32& firstLength, int16 status) {
    if (status != 0) return status;
    if (!link) return 0;
    TableTargetModels models;
    if (!OpenTableTarget(this, true, &models)) return 0;
    const bool trim = MainPrefs.Get(kPrefTaggingOption) != 0;
    int32 taggedStart = -1, taggedLength = -1;
    int16 result = 0;
    VisitCells(models.table.get(), area, [&](const CellText& cell) {
        if (result != 0) return false;  // a link that cannot be serialised tags no further cell
        int32 start = cell.start, length = cell.Length();
        if (trim) {
            WideString text;
            CopyTextRange(text, models.story.get(), start, start + length);
            (void)TrimTextRange(text, &start, &length, 1);  // always 0
        }
        // Only trimming can bring the length down to 0, since VisitCells has already passed over
        // empty cells. Such a cell gets no tag, and the visit goes on.
        if (length == 0) return true;
        InterfacePtr<ITGPXDataTagManager> manager = TagManager();
        if (!manager) return false;
        void* blob = nullptr;
        // The link is serialised anew for each cell, so no two tags are handed the same block.
        result = SerializeLinkRecord(link, &blob, result);
        if (result != 0 || !blob) return false;
        // One cell that cannot be tagged is alerted and the visit goes on; the result stays 0, so
        // the caller does not learn of it from the answer.
        if (manager->ApplyTagToText(models.story.get(), SlugNames(), blob, start, length) != kSuccess) {
            Alert(kTGPXErrorApplySequenceFailedKey);
            return true;
        }
        // Story positions are not negative, so -1 marks that nothing has been tagged yet, and
        // later cells do not overwrite the first range.
        if (taggedStart < 0) {
            taggedStart = start;
            taggedLength = length;
        }
        return true;
    });
    SelectCellArea(select, area);
    if (taggedStart >= 0) {
        firstStart = taggedStart;
        firstLength = taggedLength;
    }
    return result;
}

int16 TGPXSuiteTableCSB::SequenceTagCells(GridArea area, int16 select, const dbLinkRec* link, int32 mode,
                                          int32 keyColumn, int32 tagColumn, int16 status) {
    if (status != 0) return status;
    if (!link) return 0;
    TableTargetModels models;
    if (!OpenTableTarget(this, true, &models)) return 0;
    // The marker becomes an index relative to the area: in an area of 4 columns it turns into 3.
    if (keyColumn == kLastAreaColumn) keyColumn = area.columnCount - 1;
    if (tagColumn == kLastAreaColumn) tagColumn = area.columnCount - 1;
    const int32 columns = models.table->GetColumnCount();
    // These table columns serve the range check only, while the tagger is given the relative ones.
    // With an area starting at column 2 and a relative key of 3, the key is table column 5; a
    // table of 5 columns ends at 4, so nothing is tagged and the answer is 0.
    const int32 key = area.firstColumn + keyColumn, tag = area.firstColumn + tagColumn;
    if (key < 0 || key >= columns || tag < 0 || tag >= columns) return 0;
    // The grid's columns count from the area's first column.
    CellRangeGrid* grid = nullptr;
    // A failed collection does not return here. Its status goes into the tagger as the incoming
    // one, so the grid is released in one place whatever happened.
    const int16 collected = CollectTableCellTextRanges(models.table.get(), area, &grid, 0);
    const int16 result = RunSequenceTagger(models.story.get(), grid, link, mode, keyColumn, tagColumn, collected);
    FreeCellRangeGrid(&grid);
    SelectCellArea(select, area);
    return result;
}

int16 TGPXSuiteTableCSB::GetCellLink(GridArea area, int16, dbLinkRec* link, int32& runStart, int32& runLength,
                                     int16 status) {
    if (status != 0) return status;
    if (!link) return 0;
    TableTargetModels models;
    if (!OpenTableTarget(this, true, &models)) return 0;
    // Set only once the table is open; an earlier return leaves the flag as the caller had it. It
    // becomes 0 when a link has been read successfully.
    link->foundFlag = -1;
    int16 result = 0;
    bool found = false;
    VisitCells(models.table.get(), area, [&](const CellText& cell) {
        if (found) return false;  // the first tagged cell ends the visit
        InterfacePtr<ITGPXDataTagManager> manager = TagManager();
        if (!manager) return false;
        tagDataRec names = SlugNames();
        // The manager gets runStart and runLength for each cell looked at, so they are meaningful
        // only when the found flag comes back as 0.
        int32 start = cell.start, length = cell.Length();
        BlockHolder data;
        (void)manager->GetTagRunAt(models.story.get(), names, start, length, &data.block, &runStart, &runLength);
        // A cell without a tag, or with a tag that does not belong to the current mode, does not
        // end the search.
        if (!IsCurrentModeTag(names) || !data.block) return true;
        // The exchange empties the holder before the parser receives the block, so the holder no
        // longer refers to it when it goes out of scope.
        result = ParseLinkRecord(std::exchange(data.block, nullptr), true, link, 0);
        if (result == 0) link->foundFlag = 0;
        // Set even when parsing failed: the first tagged cell decides the answer, and its error is
        // returned instead of a link from a later cell.
        found = true;
        return false;
    });
    return result;
}

// Searches the text target by story position, not the cells of an area. It answers 0 in all cases,
// so a caller recognises a miss by the null data or by output values it preset.
int32 TGPXSuiteTableCSB::FindTag(TagFinder which, tagDataRec& tag, int32 start, int32 length, int16 select,
                                 uint8** data, int32& tagStart, int32& tagLength) {
    if (data) *data = nullptr;
    InterfacePtr<ITextModel> model = text_suite::OpenTextTarget(this, true, nullptr);
    if (!model) return 0;
    InterfacePtr<ITGPXDataTagManager> manager = TagManager();
    if (!manager) return 0;
    // The manager fills locals first, so that a search without a hit leaves the caller's tag,
    // tagStart and tagLength unchanged.
    tagDataRec found;
    void* block = nullptr;
    int32 runStart = -1, runLength = -1;
    if (which == TagFinder::kNext) {
        (void)manager->GetNextTagRun(model.get(), found, start, length, &block, &runStart, &runLength);
    } else {
        (void)manager->GetPreviousTagRun(model.get(), found, start, length, &block, &runStart, &runLength);
    }  // each answers 0 always
    // The start was preset to -1, and a value still negative means that no run was found.
    if (runStart < 0) return 0;
    tag = found;
    // The manager reports a run that reaches its thread's end one character shorter already.
    if (data) {
        *data = static_cast<uint8*>(block);
    } else if (block) {
        // The block passes to the caller when data was given. Otherwise nobody else would receive
        // it, so it is freed here.
        FreeMemoryBlock(block);
    }
    if (select != 0) {
        if (ISelectionManager* selection = GetSelectionManager())
            (void)selection->SelectText(::GetUIDRef(model.get()), runStart, runLength);
    }
    tagStart = runStart;
    tagLength = runLength;
    return 0;
}

int32 TGPXSuiteTableCSB::GetNextTagFromTextPosition(tagDataRec& tag, int32 start, int32 length, int16 select,
                                                    uint8** data, int32& tagStart, int32& tagLength) {
    return FindTag(TagFinder::kNext, tag, start, length, select, data, tagStart, tagLength);
}
int32 TGPXSuiteTableCSB::GetPreviousTagFromTextPosition(tagDataRec& tag, int32 start, int32 length, int16 select,
                                                        uint8** data, int32& tagStart, int32& tagLength) {
    return FindTag(TagFinder::kPrevious, tag, start, length, select, data, tagStart, tagLength);
}

// Takes the tags off cell by cell. A failure in one cell does not stop the others, and the answer
// is still 0.
int16 TGPXSuiteTableCSB::RemoveCellLinks(GridArea area, int16 select, int16 status) {
    if (status != 0) return status;
    TableTargetModels models;
    if (!OpenTableTarget(this, true, &models)) return 0;
    VisitCells(models.table.get(), area, [&](const CellText& cell) {
        InterfacePtr<ITGPXDataTagManager> manager = TagManager();
        if (!manager) return false;
        int32 start = cell.start, length = cell.Length();
        (void)manager->RemoveTagRuns(models.story.get(), start, length);  // the manager alerts a failure
        return true;
    });
    SelectCellArea(select, area);
    return 0;
}

// Runs one walker object over the tags of all visited cells in two visits: the first only adds up
// the text length, the second does the work. A 0 answer means that the walk was started, not that
// each link succeeded.
int16 TGPXSuiteTableCSB::WalkCells(CellWalk which, const GridArea& area, int16 select, const uint8* newKey,
                                   int16 status) {
    if (status != 0) return status;
    TableTargetModels models;
    if (!OpenTableTarget(this, true, &models)) return 0;
    // Cleared before the walk, because the count decides afterwards whether the area may be
    // selected again; a count left by an earlier merge would suppress that.
    if (which == CellWalk::kPull) SetVarTableRowsDeleted(0);

    int32 total = 0;
    VisitCells(models.table.get(), area, [&](const CellText& cell) {
        total += cell.Length();
        return true;
    });
    // The sum over all cells counts, not the longest cell: two cells of 600 characters give 1200
    // and force the progress display, while a total of 1023 does not.
    const int16 show = total >= kCellProgressThreshold ? 1 : 0;
    const PMString progressText(kTGPXProcessingTableSelectionKey);
    const char* sequenceName = nullptr;
    const std::unique_ptr<TGPXTextCallback> walker =
        text_suite::MakeSelectionWalker(which, show, total, progressText, kTGPXPriceTableKey, newKey, &sequenceName);
    // A walker that could not start (no definition chosen, its source or tables not opened) is a
    // failure even when nothing set the running status: the caller must not take it for a walk.
    if (walker->GetStatus() != 0) return gEngineState.RunStatus != 0 ? gEngineState.RunStatus : 1;
    if (which == CellWalk::kPull) SetRecomposeFlag(0);

    VisitCells(models.table.get(), area, [&](const CellText& cell) {
        InterfacePtr<ITGPXDataTagManager> manager = TagManager();
        if (!manager) return false;
        int32 start = cell.start, length = cell.Length();
        // Each walk's outcome is reported inside it (alerts, the running status).
        if (which != CellWalk::kPull) {
            (void)manager->ProcessTagRuns(models.story.get(), walker.get(), sequenceName, start, length);
            return true;
        }
        // A merge: a second pass over the cell only when the first met links of first-on rules.
        SetFirstOnLinkCount(0);
        SetSecondPassFlag(0);
        (void)manager->ProcessTagRuns(models.story.get(), walker.get(), sequenceName, start, length);
        if (GetFirstOnLinkCount() != 0) {
            // The second pass begins again from the cell's recorded range, whatever the first pass
            // left in start and length.
            start = cell.start;
            length = cell.Length();
            SetFirstOnLinkCount(0);
            // Raised for this pass alone and lowered straight after it, so the flag is not left
            // set once the last cell is done.
            SetSecondPassFlag(1);
            (void)manager->ProcessTagRuns(models.story.get(), walker.get(), sequenceName, start, length);
            SetSecondPassFlag(0);
        }
        return true;
    });

    // Rows a variable table deleted have moved the cells: the area no longer means what it did.
    if (which != CellWalk::kPull || GetVarTableRowsDeleted() == 0) SelectCellArea(select, area);
    // Recomposition waits until all cells are merged, so the document is recomposed at most once
    // per call rather than once per cell. The flag is then lowered for the next user.
    if (which == CellWalk::kPull && GetRecomposeFlag() != 0) {
        (void)RecomposeDocumentOfItem(models.target.table, 1);  // always 0
        SetRecomposeFlag(0);
    }
    return 0;
}

int16 TGPXSuiteTableCSB::PullCells(GridArea area, int16 select, int16 status) {
    return WalkCells(CellWalk::kPull, area, select, nullptr, status);
}
int16 TGPXSuiteTableCSB::ChangeCellKeys(GridArea area, int16 select, const uint8* newKey, int16 status) {
    return WalkCells(CellWalk::kChangeKeys, area, select, newKey, status);
}
int16 TGPXSuiteTableCSB::ProofCells(GridArea area, int16 select, int16 status) {
    return WalkCells(CellWalk::kProof, area, select, nullptr, status);
}

// Shared by the three variable table slots. Only the table model is needed, so it is opened
// directly instead of through OpenTableTarget, and a missing table gives 0 without an alert.
int16 TGPXSuiteTableCSB::VarTableRecord(VarTableOp op, VarTableAttrRec* record, int16 status) {
    if (status != 0) return status;
    // Removing needs no record, while reading and writing have nowhere to put or take their data
    // without one.
    if (op != VarTableOp::kRemove && !record) return 0;
    InterfacePtr<IConcreteSelection> target(this, UseDefaultIID());
    if (!target) return 0;
    InterfacePtr<ITableModel> table(target->GetTableTarget().table, UseDefaultIID());
    if (!table) return 0;
    return text_suite::DoVarTableSlotOp(op, table.get(), record);
}

// The area and flag are left unnamed because the record is handled per table: whichever cells are
// selected, the same record is written, read or cleared.
int16 TGPXSuiteTableCSB::ApplyVarTableAttr(GridArea, int16, VarTableAttrRec* record, int16 status) {
    return VarTableRecord(VarTableOp::kWrite, record, status);
}
int16 TGPXSuiteTableCSB::GetVarTableAttr(GridArea, int16, VarTableAttrRec* record, int16 status) {
    return VarTableRecord(VarTableOp::kRead, record, status);
}
int16 TGPXSuiteTableCSB::ClearVarTableAttr(GridArea, int16, int16 status) {
    return VarTableRecord(VarTableOp::kRemove, nullptr, status);
}

// Passes this suite as the boss, so the shared text routine works on this suite's own selection
// target.
int32 TGPXSuiteTableCSB::InsertTag(tagDataRec& tag, uint8* data) { return text_suite::InsertTag(this, tag, data); }

int32 TGPXSuiteTableCSB::RefreshPanel(IPanelControlData*) { return 0; }  // nothing to refresh; see the text suite
