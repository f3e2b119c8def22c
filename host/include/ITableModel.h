// Tables. A table is an object of class kTableModelBoss anchored at a U+0016 in the main text of
// its story (the story's table strand lists it). It has rows and columns; the first header rows
// and the last footer rows repeat on each frame (no composition here: they are counts). A cell
// may be merged over a rectangle: its anchor (top-left) cell stands for all of it. Each cell's
// text is a thread of the story (ITextModel), ending with its own closing return.
//
// Tables are made and changed through TextUtils / TableUtils (TextUtils.h); ITableCommands and
// ITableAttrModifier carry the table attribute overrides.
#pragma once

#include "AttributeBossList.h"
#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "TextIDs.h"
#include "WideString.h"

#include <vector>

class ITableModel : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITABLEMODEL;

    virtual UID GetStoryUID() const = 0;
    // Index of the table's U+0016 in the story; -1 when the story no longer holds it.
    virtual int32 GetAnchorIndex() const = 0;

    virtual int32 GetRowCount() const = 0;
    virtual int32 GetColumnCount() const = 0;
    virtual int32 GetHeaderRowCount() const = 0;
    virtual int32 GetFooterRowCount() const = 0;

    // The anchor of the cell that covers (row, column), and the size of that cell in rows and
    // columns. False (outputs untouched) outside the table.
    virtual bool GetCellAnchor(int32 row, int32 column, int32* anchorRow, int32* anchorColumn) const = 0;
    virtual bool GetCellSpan(int32 row, int32 column, int32* rows, int32* columns) const = 0;

    // Cells, each merged cell once through its anchor, row by row.
    virtual int32 GetCellCount() const = 0;
    virtual bool GetNthCell(int32 n, int32* row, int32* column) const = 0;

    // The text thread of the cell covering (row, column): start and span in the story, closing
    // return included. False outside the table.
    virtual bool GetCellTextRange(int32 row, int32 column, int32* start, int32* span) const = 0;
    // The cell's text without its closing return; empty outside the table.
    virtual WideString GetCellText(int32 row, int32 column) const = 0;

    // Table-level attribute overrides (plug-in classes such as 0xE2C19 among them).
    virtual const AttributeBossList& GetTableAttributes() const = 0;
};

// On the table: applies and clears table attribute overrides as undoable commands.
class ITableCommands : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITABLECOMMANDS;
    // Copies of the attributes become the table's overrides (replacing the same classes).
    virtual ErrorCode ApplyTableOverrides(const AttributeBossList& attributes) = 0;
    // Whether the table takes attribute overrides (a table that still lives in its story).
    virtual bool CanApplyTableOverrides() const = 0;
    // Removes the overrides of the listed classes.
    virtual ErrorCode ClearTableOverrides(const std::vector<ClassID>& classes) = 0;
};

// On the table: changes the overrides directly, for use inside a command's Do (undo records it).
class ITableAttrModifier : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITABLEATTRMODIFIER;
    virtual void ApplyOverrides(const AttributeBossList& attributes) = 0;  // copies them
    virtual void ClearOverrides(const std::vector<ClassID>& classes) = 0;
};

// A row's height: it is at least `minimum` deep and grows with its cells' text up to `maximum`
// (a fixed row has both equal); text that a row at its maximum cannot hold is overset in its
// cell. Both 0 to kMaxRowHeight, minimum not above maximum.
struct RowHeight {
    PMReal minimum = 0;
    PMReal maximum = 600;
    friend bool operator==(const RowHeight& a, const RowHeight& b) {
        return a.minimum == b.minimum && a.maximum == b.maximum;
    }
};
constexpr PMReal kMaxRowHeight = 8640;

// On the table: its rows' heights, stored with it, changed by kSetRowHeightCmdBoss
// (TextUtils::SetRowHeight). Rows inserted take the default RowHeight.
class ITableRowHeights : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITABLEROWHEIGHTS;
    virtual RowHeight GetRowHeight(int32 row) const = 0;  // the default outside the table
};

// The data of kSetRowHeightCmdBoss (with ITextCmdData numbers 0 and 1: the first row, the count).
class IRowHeightData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IROWHEIGHTDATA;
    virtual void Set(const RowHeight& height) = 0;
    virtual RowHeight Get() const = 0;
};
