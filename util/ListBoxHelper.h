// The list-box helper: what the plug-in's dialogs, observers and palettes do to a list box.
//
// A helper is made for the widget that owns the list box (a dialog controller or observer, a
// palette panel) and finds the list box under it by widget ID for every operation, letting go of
// it at once: a helper never holds a widget from one call to the next. Rows are added with a
// text in one column, read and changed by column (rows can have several), selected, moved,
// removed and sorted.
//
// Each row can carry one pointer of the caller's. The pointers stand in a list of the helper's:
// the row carries the index of its entry in that list as its number. The list only grows: every
// SetElementData appends, also for a row that moves; EmptyListBox starts it again at 0. The first
// four entries stand inside the helper; past them the list moves to an array of its own that
// grows by half (6, 9, 13, 19 ...). The helper never frees what the pointers point to.
//
// Every operation does nothing, or answers the stated empty value, when the owner is missing or
// the list box is not found. Main thread only.
#pragma once

#include "IPMUnknown.h"
#include "IWidgets.h"
#include "PMString.h"
#include "PMTypes.h"

// Results of VLMListBoxHelper::SetElementText.
constexpr int32 kListTextSet = 0;
constexpr int32 kListNoOwner = -1;
constexpr int32 kListNoRowWidget = -2;  // the row or its text column is missing
constexpr int32 kListTextTaken = -3;    // unique text asked for, and another row shows it

class VLMListBoxHelper {
public:
    // Room for row data inside the helper.
    static constexpr uint32 kInlineDataRoom = 4;

    // `owner` is not referenced: it must outlive the helper. `plugin` names the plug-in whose
    // view resources hold the list's rows; `furtherWidget` is kept for the callers that pass it.
    VLMListBoxHelper(IPMUnknown* owner, PluginID plugin, WidgetID listBox, WidgetID furtherWidget);
    virtual ~VLMListBoxHelper();
    VLMListBoxHelper(const VLMListBoxHelper&) = delete;
    VLMListBoxHelper& operator=(const VLMListBoxHelper&) = delete;

    // The list box under the owner's panel, searched 9,999 levels deep (not referenced); null
    // without owner, or when no list box has the ID.
    IControlView* FindListBox() const;

    // Adds a row with `text` in the column `textWidget` at `index`; a negative index or one past
    // the end appends. The row carries no data until SetElementData.
    void AddElement(const PMString& text, WidgetID textWidget, int32 index);
    // Deselects every row; the list's observers are told when `notify` is set.
    void DeselectAll(bool notify);
    // Removes every row and forgets the row data (the list starts again at entry 0).
    void EmptyListBox();
    // The pointer the row carries; null for a missing row or one that carries none.
    void* GetElementData(int32 row) const;
    // The number of rows; 0 without list box.
    int32 GetElementCount() const;
    // The row's text in that column; empty for a missing row or column.
    PMString GetElementText(WidgetID textWidget, int32 row) const;
    // True when the row exists and has the column. The host's rows keep their columns' texts
    // themselves, with no widget of their own to hand out.
    [[nodiscard]] bool FindElementWidget(int32 row, WidgetID textWidget) const;
    // The first row whose text in that column equals `text` exactly; -1 when none.
    int32 FindElementByText(WidgetID textWidget, PMString text) const;
    // The selected row (the first of several); -1 when none or without list box.
    int32 GetSelectedIndex() const;
    // Moves the row at `from` to `to` (a negative or too large `to` puts it last), keeping its
    // data (as a new entry of the row data list). With `reselect` the moved row ends up the only
    // one selected, the list's observers told once.
    void MoveElement(int32 from, int32 to, bool reselect);
    // Bulk loading on keeps the list quiet (no notices) while many rows change; switch it off after.
    void SetBulkLoad(bool on);
    // Asks the list box to show its rows anew after rows were added, removed or moved.
    void RefreshListBox();
    // Removes the row; nothing for a negative index or one past the end.
    void RemoveElementAt(int32 row);
    // Selects the row (the only one of a single-selection list); observers told when `notify` is set.
    void SelectElement(int32 row, bool notify);
    // Selects every row whose text in that column equals `text`; answers the last of them, -1
    // when none.
    int32 SelectElementsByText(WidgetID textWidget, PMString text, bool notify);
    // Appends `data` to the row data list and has the row carry its index. False, with nothing
    // changed, for a missing row or when memory for a larger list runs out.
    [[nodiscard]] bool SetElementData(void* data, int32 row);
    // Sets the icon resource the row shows; nothing for a missing row or column.
    void SetElementIcon(int32 rsrcID, WidgetID textWidget, int32 row);
    // Sets the row's text in that column: kListTextSet, kListNoOwner, kListNoRowWidget, or with
    // `unique` kListTextTaken when another row already shows the text there (the row itself is
    // not compared).
    [[nodiscard]] int32 SetElementText(const PMString& text, WidgetID textWidget, int32 row, bool unique);
    // Orders the rows by their text in that column (host string comparison without regard to
    // case), each row keeping its data; the second row is selected afterwards.
    void SortElements(WidgetID textWidget, bool ascending);

    PluginID GetPluginID() const { return fPluginID; }
    WidgetID GetListBoxWidgetID() const { return fListBoxID; }
    WidgetID GetFurtherWidgetID() const { return fFurtherID; }
    // The row data list: entries used and room (kInlineDataRoom while inside the helper).
    uint32 GetRowDataCount() const { return fDataCount; }
    uint32 GetRowDataCapacity() const { return fDataCapacity; }
    bool IsRowDataInline() const { return fData == fInline; }

private:
    IPMUnknown* fOwner;
    PluginID fPluginID;
    WidgetID fListBoxID;
    WidgetID fFurtherID;
    uint32 fDataCapacity = kInlineDataRoom;
    uint32 fDataCount = 0;
    void** fData;
    void* fInline[kInlineDataRoom] = {};
};
