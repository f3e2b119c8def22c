// The table selection suite: how the data-merge plug-in tags, reads, removes, merges, proofs and
// re-keys the tags in the text of selected table cells, keeps the variable-table record of the
// table, and finds the tag after or before a text position of the table's story.
//
// ITGPXSuiteTable is reached from the selection manager as the abstract suite
// (TGPXSuiteTableASB), which forwards through the abstract suite dispatch (util/SuiteDispatch.h)
// to the concrete suite on the table selection boss (TGPXSuiteTableCSB). The concrete suite works
// on the table target of its boss and, for the tag finders and InsertTag, on its text target (the
// table's story).
//
// The cells of an area are visited row by row, left to right, each cell (merged or not) once at
// its anchor; a cell whose text cannot be reached ends its row; cells without text are skipped.
#pragma once

#include "ActionFrameRecords.h"
#include "DataTagManager.h"
#include "IPMUnknown.h"
#include "ISelectionManager.h"
#include "LinkRecord.h"
#include "PMTypes.h"
#include "TextSelectionSuite.h"

class IPanelControlData;

constexpr InterfaceID IID_ITGPXSUITETABLE{0x1B9B03};
constexpr ImplementationID kTGPXSuiteTableASBImpl{0x1B9B0A};
constexpr ImplementationID kTGPXSuiteTableCSBImpl{0x1B9B0B};

constexpr const char* kTGPXProcessingTableSelectionKey = "0x1B9B00kTGPXProcessingTableSelectionMessageStringKey";
constexpr const char* kTGPXPriceTableKey = "0x1B9B00kTGPXPriceTableStringKey";

// A key or tag column of SequenceTagCells that stands for the area's last column.
constexpr int32 kLastAreaColumn = -1;

class ITGPXSuiteTable : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXSUITETABLE;

    // Always 1 (the suite exists only on a cell selection).
    virtual int16 HasTableSelection() const = 0;
    // The selected cells; the area is left as it was without a table target. 0.
    virtual int32 GetTableSelection(GridArea& area) = 0;
    // Tags the text of every cell of the area with `link` (trimmed with the trim switch on);
    // firstStart and firstLength receive the first tagged cell's range.
    virtual int16 ApplyLinkToCells(GridArea area, int16 select, const dbLinkRec* link, int32& firstStart,
                                   int32& firstLength, int16 status) = 0;
    // Tags the cells of the area in sequence; a column of kLastAreaColumn is the area's last.
    virtual int16 SequenceTagCells(GridArea area, int16 select, const dbLinkRec* link, int32 mode, int32 keyColumn,
                                   int32 tagColumn, int16 status) = 0;
    // The link of the first tagged cell of the area (found flag -1 before, 0 when read).
    virtual int16 GetCellLink(GridArea area, int16 unused, dbLinkRec* link, int32& runStart, int32& runLength,
                              int16 status) = 0;
    // The tag after or before [start, start + length) of the table's story: its names, a copy of
    // its data block in *data (the caller frees it; null when none was found), its run.
    virtual int32 GetNextTagFromTextPosition(tagDataRec& tag, int32 start, int32 length, int16 select, uint8** data,
                                             int32& tagStart, int32& tagLength) = 0;
    virtual int32 GetPreviousTagFromTextPosition(tagDataRec& tag, int32 start, int32 length, int16 select,
                                                 uint8** data, int32& tagStart, int32& tagLength) = 0;
    virtual int16 RemoveCellLinks(GridArea area, int16 select, int16 status) = 0;
    // Merges the current record into the tags of the cells.
    virtual int16 PullCells(GridArea area, int16 select, int16 status) = 0;
    // The table's variable-table record: 372, 373, 374 on failure.
    virtual int16 ApplyVarTableAttr(GridArea unused, int16 unusedFlag, VarTableAttrRec* record, int16 status) = 0;
    virtual int16 GetVarTableAttr(GridArea unused, int16 unusedFlag, VarTableAttrRec* record, int16 status) = 0;
    virtual int16 ClearVarTableAttr(GridArea unused, int16 unusedFlag, int16 status) = 0;
    virtual int16 ChangeCellKeys(GridArea area, int16 select, const uint8* newKey, int16 status) = 0;
    virtual int16 ProofCells(GridArea area, int16 select, int16 status) = 0;
    // As the text suite's, on the table's story.
    virtual int32 InsertTag(tagDataRec& tag, uint8* data) = 0;
    virtual int32 RefreshPanel(IPanelControlData* panel) = 0;
};

class TGPXSuiteTableASB : public CPMUnknown<ITGPXSuiteTable> {
public:
    explicit TGPXSuiteTableASB(BossObject* boss) : CPMUnknown<ITGPXSuiteTable>(boss) {}
    int16 HasTableSelection() const override;
    int32 GetTableSelection(GridArea& area) override;
    int16 ApplyLinkToCells(GridArea area, int16 select, const dbLinkRec* link, int32& firstStart, int32& firstLength,
                           int16 status) override;
    int16 SequenceTagCells(GridArea area, int16 select, const dbLinkRec* link, int32 mode, int32 keyColumn,
                           int32 tagColumn, int16 status) override;
    int16 GetCellLink(GridArea area, int16 unused, dbLinkRec* link, int32& runStart, int32& runLength,
                      int16 status) override;
    int32 GetNextTagFromTextPosition(tagDataRec& tag, int32 start, int32 length, int16 select, uint8** data,
                                     int32& tagStart, int32& tagLength) override;
    int32 GetPreviousTagFromTextPosition(tagDataRec& tag, int32 start, int32 length, int16 select, uint8** data,
                                         int32& tagStart, int32& tagLength) override;
    int16 RemoveCellLinks(GridArea area, int16 select, int16 status) override;
    int16 PullCells(GridArea area, int16 select, int16 status) override;
    int16 ApplyVarTableAttr(GridArea unused, int16 unusedFlag, VarTableAttrRec* record, int16 status) override;
    int16 GetVarTableAttr(GridArea unused, int16 unusedFlag, VarTableAttrRec* record, int16 status) override;
    int16 ClearVarTableAttr(GridArea unused, int16 unusedFlag, int16 status) override;
    int16 ChangeCellKeys(GridArea area, int16 select, const uint8* newKey, int16 status) override;
    int16 ProofCells(GridArea area, int16 select, int16 status) override;
    int32 InsertTag(tagDataRec& tag, uint8* data) override;
    int32 RefreshPanel(IPanelControlData* panel) override;
};

class TGPXSuiteTableCSB : public CPMUnknown<ITGPXSuiteTable> {
public:
    explicit TGPXSuiteTableCSB(BossObject* boss) : CPMUnknown<ITGPXSuiteTable>(boss) {}
    int16 HasTableSelection() const override { return 1; }
    int32 GetTableSelection(GridArea& area) override;
    int16 ApplyLinkToCells(GridArea area, int16 select, const dbLinkRec* link, int32& firstStart, int32& firstLength,
                           int16 status) override;
    int16 SequenceTagCells(GridArea area, int16 select, const dbLinkRec* link, int32 mode, int32 keyColumn,
                           int32 tagColumn, int16 status) override;
    int16 GetCellLink(GridArea area, int16 unused, dbLinkRec* link, int32& runStart, int32& runLength,
                      int16 status) override;
    int32 GetNextTagFromTextPosition(tagDataRec& tag, int32 start, int32 length, int16 select, uint8** data,
                                     int32& tagStart, int32& tagLength) override;
    int32 GetPreviousTagFromTextPosition(tagDataRec& tag, int32 start, int32 length, int16 select, uint8** data,
                                         int32& tagStart, int32& tagLength) override;
    int16 RemoveCellLinks(GridArea area, int16 select, int16 status) override;
    int16 PullCells(GridArea area, int16 select, int16 status) override;
    int16 ApplyVarTableAttr(GridArea unused, int16 unusedFlag, VarTableAttrRec* record, int16 status) override;
    int16 GetVarTableAttr(GridArea unused, int16 unusedFlag, VarTableAttrRec* record, int16 status) override;
    int16 ClearVarTableAttr(GridArea unused, int16 unusedFlag, int16 status) override;
    int16 ChangeCellKeys(GridArea area, int16 select, const uint8* newKey, int16 status) override;
    int16 ProofCells(GridArea area, int16 select, int16 status) override;
    int32 InsertTag(tagDataRec& tag, uint8* data) override;
    int32 RefreshPanel(IPanelControlData* panel) override;

private:
    using CellWalk = text_suite::SelectionWalk;
    int16 WalkCells(CellWalk which, const GridArea& area, int16 select, const uint8* newKey, int16 status);
    enum class TagFinder { kNext, kPrevious };
    int32 FindTag(TagFinder which, tagDataRec& tag, int32 start, int32 length, int16 select, uint8** data,
                  int32& tagStart, int32& tagLength);
    using VarTableOp = text_suite::VarTableSlotOp;
    int16 VarTableRecord(VarTableOp op, VarTableAttrRec* record, int16 status);
    void SelectCellArea(int16 select, const GridArea& area) const;
};
