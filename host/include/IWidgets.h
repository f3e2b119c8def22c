// Widgets: headless bosses that keep the state a person sees and changes, and tell observers.
//
// Every widget has `IControlView` (ID, kind, frame, enabled, visible, muted, picture resource),
// `IPanelControlData` (its children) and the host's subject (`IID_ISUBJECT`). The kind adds the
// data a person changes:
//
//   kind                         interface                   protocol  message(s)
//   static text, edit boxes      ITextControlData            text      kTextChangeStateMessage
//   numeric edit box             + ITextValue (range)        text      kTextChangeStateMessage
//   check box, radio button      ITriStateControlData        1579      1896 on, 1895 off, 1897 mixed
//   button, picture button       IBooleanControlData         1538 and  1896 pressed (told on both
//                                                            1579      protocols)
//   drop-down list               IDropDownListController     1591      1909
//   list box                     IListBoxController          1540      1899 (code), 1900 (person)
//   tree view                    ITreeViewController         tree      kTreeSelectionChangedMessage
//   progress bar                 IProgressBarControlData     progress  kProgressValueChangedMessage
//   selectable panel set         IPanelSwitchData            switch    kPanelSwitchedMessage
//
// A change notifies the widget's subject once, on the protocol of the interface that changed, with
// the widget's `IControlView` as the changed-by pointer, unless the caller asks for no
// notification or the widget is muted. Widgets found through a panel are not referenced for the
// caller (the panel keeps them); query an interface to hold one.
#pragma once

#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "ViewResources.h"

#include <vector>

class IControlView : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ICONTROLVIEW;
    virtual WidgetID GetWidgetID() const = 0;
    virtual WidgetKind GetWidgetKind() const = 0;
    // The panel holding the widget; null for a dialog's or palette's root.
    virtual IControlView* GetParentView() const = 0;
    // The plug-in whose view resource made the widget.
    virtual PluginID GetPluginID() const = 0;
    virtual PMRect GetFrame() const = 0;
    virtual void SetFrame(const PMRect& frame) = 0;
    virtual int32 GetFrameBinding() const = 0;
    virtual void SetFrameBinding(int32 binding) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void Enable(bool enabled) = 0;
    virtual bool IsVisible() const = 0;
    virtual void Show(bool visible) = 0;
    // A muted widget notifies nothing (lists being refilled).
    virtual bool IsMuted() const = 0;
    virtual void SetMuted(bool muted) = 0;
    virtual int32 GetRsrcID() const = 0;
    virtual void SetRsrcID(int32 rsrcID) = 0;
    // The title as shown (translated).
    virtual PMString GetTitle() const = 0;
    virtual void SetTitle(const PMString& title) = 0;
};

class IPanelControlData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IPANELCONTROLDATA;
    static constexpr int32 kSearchAll = 9999;
    virtual int32 Length() const = 0;
    virtual IControlView* GetWidget(int32 index) const = 0;
    // The first widget with the ID among the children, their children... down to `depth` levels
    // (1: the children only); null when none.
    virtual IControlView* FindWidget(WidgetID id, int32 depth = kSearchAll) const = 0;
    virtual int32 GetIndex(const IControlView* child) const = 0;
    // Adds a child (the panel takes a reference) at `index`; a negative or too large index appends.
    virtual void AddWidget(IControlView* child, int32 index = -1) = 0;
    virtual void RemoveWidget(int32 index) = 0;
};

class ITextControlData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTCONTROLDATA;
    virtual PMString GetString() const = 0;
    // A translatable string is translated first. Setting the text the widget already shows
    // notifies nothing.
    virtual void SetString(const PMString& text, bool notify = true) = 0;
    // The selected characters of an edit box, [start, end); kept within the text (0 and 32,767
    // select all). Setting the text puts the insertion point at its end.
    virtual void GetSelection(int32& start, int32& end) const = 0;
    virtual void SetSelection(int32 start, int32 end) = 0;
    // The most characters (UTF-16 units) a person can type into the box; 0 for no limit. A text
    // set from code is not cut.
    virtual int32 GetMaxLength() const = 0;
    virtual void SetMaxLength(int32 count) = 0;
};

// The number in a numeric edit box and the range it must lie in.
class ITextValue : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITEXTVALUE;
    // False when the text is not a number (the value is then 0).
    virtual bool GetValue(double& value) const = 0;
    virtual double GetTextAsValue() const = 0;
    virtual void SetValue(double value, bool notify = true) = 0;
    virtual double GetMinimum() const = 0;
    virtual double GetMaximum() const = 0;
    virtual void SetRange(double minimum, double maximum) = 0;
    // A number from the minimum to the maximum, both included.
    virtual bool IsValid() const = 0;
};

class ITriStateControlData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITRISTATECONTROLDATA;
    virtual int32 GetState() const = 0;
    // kTriStateOff, kTriStateMixed or kTriStateOn; a radio button switched on switches off the
    // other buttons of its cluster.
    virtual void SetState(int32 state, bool notify = true) = 0;
    bool IsSelected() const { return GetState() == kTriStateOn; }
    void Select(bool notify = true) { SetState(kTriStateOn, notify); }
    void Deselect(bool notify = true) { SetState(kTriStateOff, notify); }
};

class IBooleanControlData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IBOOLEANCONTROLDATA;
    virtual bool IsSelected() const = 0;
    virtual void Select(bool notify = true) = 0;
    virtual void Deselect(bool notify = true) = 0;
};

class IDropDownListController : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IDROPDOWNLISTCONTROLLER;
    virtual int32 GetItemCount() const = 0;
    virtual PMString GetItemText(int32 index) const = 0;
    // A negative or too large index appends.
    virtual void AddItem(const PMString& text, int32 index = -1) = 0;
    virtual void RemoveItem(int32 index) = 0;
    virtual void Clear() = 0;
    virtual bool IsItemEnabled(int32 index) const = 0;
    virtual void SetItemEnabled(int32 index, bool enabled, bool notify = false) = 0;
    // -1 when nothing is selected.
    virtual int32 GetSelected() const = 0;
    // -1 deselects; an index outside the items changes nothing and answers false.
    virtual bool Select(int32 index, bool notify = true) = 0;
};

class IListBoxController : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ILISTBOXCONTROLLER;
    // Rows and their texts: one text per column, columns named by their text widget IDs.
    virtual int32 GetRowCount() const = 0;
    virtual const std::vector<WidgetID>& GetColumns() const = 0;
    // A negative or too large index appends; answers the new row's index.
    virtual int32 AddRow(const std::vector<PMString>& texts, int32 data = 0, int32 index = -1) = 0;
    virtual bool RemoveRow(int32 row) = 0;
    virtual void Clear() = 0;
    // Takes the row out and puts it back at `to` (a negative or too large `to` puts it last); the
    // row keeps its texts, data and selection.
    virtual bool MoveRow(int32 from, int32 to) = 0;
    // Orders the rows by a column's text (PMString::Compare, case-insensitive), keeping the order of
    // equal texts; every row keeps its data and selection.
    virtual void SortRows(WidgetID column, bool ascending) = 0;
    virtual PMString GetRowText(int32 row, WidgetID column) const = 0;
    virtual bool SetRowText(int32 row, WidgetID column, const PMString& text) = 0;
    virtual int32 GetRowData(int32 row) const = 0;
    virtual bool SetRowData(int32 row, int32 data) = 0;
    virtual int32 GetRowIcon(int32 row) const = 0;
    virtual bool SetRowIcon(int32 row, int32 rsrcID) = 0;

    // Selection. A single-selection list keeps at most one row selected.
    virtual bool IsMultipleSelection() const = 0;
    virtual bool IsSelected(int32 row) const = 0;
    // The first selected row, or -1.
    virtual int32 GetSelected() const = 0;
    virtual std::vector<int32> GetSelectedRows() const = 0;
    // `extend` adds the row to the selection of a multiple-selection list; otherwise the row
    // becomes the only one selected.
    virtual bool Select(int32 row, bool notify = true, bool extend = false) = 0;
    virtual bool Deselect(int32 row, bool notify = true) = 0;
    virtual void DeselectAll(bool notify = true) = 0;
};

// What a tree view shows, read again by `Rebuild`. Node IDs are the model's own (not 0, which
// stands for the invisible root).
class TreeViewModel {
public:
    virtual ~TreeViewModel() = default;
    virtual std::vector<int32> GetChildren(int32 parentID) const = 0;
    virtual PMString GetText(int32 nodeID) const = 0;
};

class ITreeViewController : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITREEVIEWCONTROLLER;
    // Reads the whole tree from the model. Expanded nodes and the selected node that are still
    // there keep their state; a selection that is gone is cleared (and notified).
    virtual void Rebuild(const TreeViewModel& model) = 0;
    virtual int32 GetNodeCount() const = 0;
    virtual std::vector<int32> GetChildren(int32 parentID) const = 0;
    virtual bool HasNode(int32 nodeID) const = 0;
    virtual int32 GetParent(int32 nodeID) const = 0;
    virtual PMString GetNodeText(int32 nodeID) const = 0;
    virtual bool IsExpanded(int32 nodeID) const = 0;
    virtual bool Expand(int32 nodeID, bool expanded) = 0;
    // 0 when nothing is selected.
    virtual int32 GetSelected() const = 0;
    virtual bool Select(int32 nodeID, bool notify = true) = 0;
};

class IProgressBarControlData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IPROGRESSBARCONTROLDATA;
    virtual double GetMinimum() const = 0;
    virtual double GetMaximum() const = 0;
    virtual void SetRange(double minimum, double maximum) = 0;
    virtual double GetValue() const = 0;
    // Kept within the range.
    virtual void SetValue(double value, bool notify = true) = 0;
};

// A selectable panel set (tabbed panels): its children are panels, one shown at a time.
class IPanelSwitchData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IPANELSWITCHDATA;
    virtual int32 GetPanelCount() const = 0;
    virtual int32 GetShownIndex() const = 0;
    virtual WidgetID GetShownPanelID() const = 0;
    virtual bool ShowPanelAt(int32 index, bool notify = true) = 0;
    virtual bool ShowPanel(WidgetID panel, bool notify = true) = 0;
};

namespace WidgetUtils {
// Builds the widget tree of a resource's widget (memory bosses; one reference for the caller).
HOST_API IControlView* CreateWidgetTree(const WidgetDef& def, PluginID plugin);
// The widget and its children, one line each, two blanks deeper per level:
//   check-box 0x7E0102 "Show" on
HOST_API std::string DescribeWidgets(const IControlView* root);
// Sets a widget from a command-file word as a person would, notifying its observers: the text of
// an edit box, "on", "off" or "mixed" for a check box, "on" for a radio button, an item index or
// text for a drop-down list, row indexes "0,2" (or "none") for a list box, a node ID for a tree
// view, a panel index for a panel set, "press" for a button. False with `why` filled when the
// widget is disabled, hidden or cannot take the value.
HOST_API bool SetFromText(IControlView* widget, const std::string& value, std::string& why);
}  // namespace WidgetUtils
