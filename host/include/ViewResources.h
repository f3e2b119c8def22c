// View resources: a plug-in describes its dialogs and palettes as plain tables of widgets, handed
// to the host with its other resources (`PluginResources::views`). The host builds a widget tree
// from a table each time it opens the dialog or first shows the palette.
//
// A table names each widget's ID, kind, bounds, title (a string key, translated when shown),
// initial value and children. The builder functions below fill the fields a kind uses:
//
//   ViewResourceDef{100, ViewKind::kDialog, kMyDialogBoss,
//                   Panel(kMyDialogWidgetID, {0, 0, 300, 200}, "0x7E0000kMyTitleKey", {
//                       TextEdit(kNameWidgetID, {10, 10, 200, 30}, ""),
//                       CheckBox(kShowWidgetID, {10, 40, 200, 60}, "0x7E0000kShowKey", kTriStateOff),
//                       Button(kOKButtonWidgetID, {200, 160, 290, 190}, "OK"),
//                       Button(kCancelButtonWidgetID, {100, 160, 190, 190}, "Cancel")})}
#pragma once

#include "HostAPI.h"
#include "PMGeometry.h"
#include "WidgetIDs.h"

#include <string>
#include <vector>

enum class WidgetKind : int32 {
    kPanel,
    kStaticText,
    kTextEditBox,
    kNumericEditBox,
    kCheckBox,
    kRadioCluster,
    kRadioButton,
    kButton,
    kDropDownList,
    kListBox,
    kTreeView,
    kPicture,
    kPictureButton,
    kProgressBar,
    kGroupFrame,
    kPanelSet,
};

// The name a kind has in widget dumps and command files ("check-box").
HOST_API const char* WidgetKindName(WidgetKind kind);

// Tri-state values as the host keeps them.
constexpr int32 kTriStateOff = 0;
constexpr int32 kTriStateMixed = 1;
constexpr int32 kTriStateOn = 2;

// One row of a list box in a resource: its texts (one per column) and the number it carries.
struct ListRowDef {
    std::vector<std::string> texts;
    int32 data = 0;
};

struct WidgetDef {
    WidgetID id;
    WidgetKind kind = WidgetKind::kPanel;
    PMRect bounds;
    std::string title;   // string key (translated) or plain text
    std::string value;   // initial text of text widgets
    int32 state = 0;     // tri-state value, selected item (-1 none), picture or icon resource ID
    double minimum = 0;  // numeric edit boxes and progress bars
    double maximum = 0;
    double number = 0;   // initial value of numeric edit boxes and progress bars
    bool multipleSelection = false;          // list boxes
    std::vector<std::string> items;          // drop-down items (string keys)
    std::vector<WidgetID> columns;           // list-box columns: the text widget ID of each
    std::vector<ListRowDef> rows;            // list-box rows
    std::vector<WidgetDef> children;
    int32 offValue = 0;  // picture buttons: the values of the off and on states (IEventHandler.h)
    int32 onValue = 0;
    ClassID cls;  // a class of the plug-in's own for this widget; none: the kind's class
};

enum class ViewKind : int32 { kDialog, kPalette };

struct ViewResourceDef {
    int32 rsrcID = 0;
    ViewKind kind = ViewKind::kDialog;
    ClassID cls;      // the dialog's or palette's class; none: kDialogBoss or kPaletteBoss
    WidgetDef root;   // the dialog or palette panel itself
};

// Builders of the widget kinds.
inline WidgetDef MakeWidget(WidgetID id, WidgetKind kind, const PMRect& bounds, std::string title = {}) {
    WidgetDef w;
    w.id = id;
    w.kind = kind;
    w.bounds = bounds;
    w.title = std::move(title);
    return w;
}
inline WidgetDef Panel(WidgetID id, const PMRect& r, std::string title, std::vector<WidgetDef> children) {
    WidgetDef w = MakeWidget(id, WidgetKind::kPanel, r, std::move(title));
    w.children = std::move(children);
    return w;
}
inline WidgetDef StaticText(WidgetID id, const PMRect& r, std::string title) {
    return MakeWidget(id, WidgetKind::kStaticText, r, std::move(title));
}
inline WidgetDef TextEdit(WidgetID id, const PMRect& r, std::string text) {
    WidgetDef w = MakeWidget(id, WidgetKind::kTextEditBox, r);
    w.value = std::move(text);
    return w;
}
// A numeric edit box accepts values from `minimum` to `maximum`, both included.
inline WidgetDef NumericEdit(WidgetID id, const PMRect& r, double value, double minimum, double maximum) {
    WidgetDef w = MakeWidget(id, WidgetKind::kNumericEditBox, r);
    w.number = value;
    w.minimum = minimum;
    w.maximum = maximum;
    return w;
}
inline WidgetDef CheckBox(WidgetID id, const PMRect& r, std::string title, int32 state = kTriStateOff) {
    WidgetDef w = MakeWidget(id, WidgetKind::kCheckBox, r, std::move(title));
    w.state = state;
    return w;
}
inline WidgetDef RadioButton(WidgetID id, const PMRect& r, std::string title, bool on = false) {
    WidgetDef w = MakeWidget(id, WidgetKind::kRadioButton, r, std::move(title));
    w.state = on ? kTriStateOn : kTriStateOff;
    return w;
}
// A cluster keeps at most one of its radio buttons on.
inline WidgetDef RadioCluster(WidgetID id, const PMRect& r, std::vector<WidgetDef> buttons) {
    WidgetDef w = MakeWidget(id, WidgetKind::kRadioCluster, r);
    w.children = std::move(buttons);
    return w;
}
inline WidgetDef Button(WidgetID id, const PMRect& r, std::string title) {
    return MakeWidget(id, WidgetKind::kButton, r, std::move(title));
}
inline WidgetDef DropDown(WidgetID id, const PMRect& r, std::vector<std::string> items, int32 selected = -1) {
    WidgetDef w = MakeWidget(id, WidgetKind::kDropDownList, r);
    w.items = std::move(items);
    w.state = selected;
    return w;
}
inline WidgetDef ListBox(WidgetID id, const PMRect& r, std::vector<WidgetID> columns, bool multiple,
                         std::vector<ListRowDef> rows = {}) {
    WidgetDef w = MakeWidget(id, WidgetKind::kListBox, r);
    w.columns = std::move(columns);
    w.multipleSelection = multiple;
    w.rows = std::move(rows);
    return w;
}
inline WidgetDef TreeView(WidgetID id, const PMRect& r) { return MakeWidget(id, WidgetKind::kTreeView, r); }
inline WidgetDef Picture(WidgetID id, const PMRect& r, int32 rsrcID) {
    WidgetDef w = MakeWidget(id, WidgetKind::kPicture, r);
    w.state = rsrcID;
    return w;
}
inline WidgetDef PictureButton(WidgetID id, const PMRect& r, int32 rsrcID) {
    WidgetDef w = MakeWidget(id, WidgetKind::kPictureButton, r);
    w.state = rsrcID;
    return w;
}
inline WidgetDef ProgressBar(WidgetID id, const PMRect& r, double minimum, double maximum) {
    WidgetDef w = MakeWidget(id, WidgetKind::kProgressBar, r);
    w.minimum = minimum;
    w.maximum = maximum;
    w.number = minimum;
    return w;
}
inline WidgetDef GroupFrame(WidgetID id, const PMRect& r, std::string title, std::vector<WidgetDef> children) {
    WidgetDef w = MakeWidget(id, WidgetKind::kGroupFrame, r, std::move(title));
    w.children = std::move(children);
    return w;
}
// Tabbed panels: the children are panels, one shown at a time (the first at the start).
inline WidgetDef PanelSet(WidgetID id, const PMRect& r, std::vector<WidgetDef> panels) {
    WidgetDef w = MakeWidget(id, WidgetKind::kPanelSet, r);
    w.children = std::move(panels);
    return w;
}
