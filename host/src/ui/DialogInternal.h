// Shared by the host's widget, dialog and palette sources. Not part of the public SDK.
#pragma once

#include "IDialog.h"
#include "IWidgets.h"
#include "ViewResources.h"

#include <functional>
#include <string>

namespace hostimpl {

// Tells the widget's observers of a change on `protocol`, unless the widget is muted.
void NotifyWidgetChange(const IPMUnknown* widget, ClassID message, ProtocolID protocol);
// The class a widget kind is built of.
ClassID WidgetClassOf(WidgetKind kind);
// Sets up a freshly made widget or dialog root from its resource entry (ID, kind, frame, title).
void InitControlView(IControlView* view, const WidgetDef& def, PluginID plugin);
// Fills the widget's data from the resource and builds its children.
void BuildWidgetContents(IControlView* view, const WidgetDef& def, PluginID plugin);
// Calls `take` with every interface `iid` (referenced for `take`) of the widget and the widgets
// below it, depth first in the order of the tree: the controllers and observers of a dialog or
// palette and of its panels.
void CollectWidgetHooks(IControlView* root, InterfaceID iid, const std::function<void(IPMUnknown*)>& take);
// The dialog whose tree holds the widget (not referenced), or null.
IDialog* DialogOfWidget(const IControlView* widget);
// A person's click on a button or picture button: its event handler takes it when the widget has
// one, else the button is pressed. False, with `why` filled, when nothing took it.
bool ClickWidget(IControlView* widget, std::string& why);
// The host's own handling of a click: presses a button or picture button; false for other kinds.
bool PressWidget(IControlView* widget);
// Changes the person makes: list boxes tell 1900 rather than 1899.
bool SelectRowsByUser(IControlView* listBox, const std::vector<int32>& rows, std::string& why);

// View resources of the loaded plug-ins (ViewResources.cpp).
struct FoundView {
    PluginID plugin;
    const ViewResourceDef* def = nullptr;
};
FoundView FindViewResource(PluginID plugin, int32 rsrcID, ViewKind kind);
FoundView FindPaletteResource(WidgetID panelID);
void ForgetViewResources();

void RegisterWidgetClasses();
void RegisterDialogBoss();
void RegisterUiVerbs();

}  // namespace hostimpl
