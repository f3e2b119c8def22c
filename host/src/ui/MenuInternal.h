// Hooks of the menus, actions, progress and views layer into the rest of the host.
#pragma once

#include "IActionManager.h"
#include "../HostInternal.h"
#include "IDataBase.h"
#include "ISession.h"
#include "PlugIn.h"

namespace hostimpl {

// The session's own interface `iid` (an add-in on the session), or nullptr without a session.
// The session holds it: the caller gets no reference of its own.
template <class T>
T* SessionAddIn(InterfaceID iid) {
    ISession* session = GetExecutionContextSession();
    if (!session) return nullptr;
    auto* addIn = static_cast<T*>(session->QueryInterface(iid));
    if (addIn) addIn->Release();
    return addIn;
}

// At session start, before the plug-ins load: the layer's classes, the session's add-ins
// (action and menu managers, active context) and its command-file verbs; forgets what the last
// session declared and recorded.
void RegisterMenuAndViewClasses();
// A loaded plug-in's static actions and menu items, registered when the action manager is made.
void DeclarePlugInMenus(const PluginResources& resources);
// The front document changed (null: none is open): the front document gets its view, and the
// active context tells its observers.
void ViewsFollowFrontDocument(IDataBase* front);

// Registration, one function per file (ActionManager.cpp, MenuManager.cpp, LayoutView.cpp,
// MenuVerbs.cpp).
void RegisterActionManager(Registry& reg);
void RegisterMenuManager(Registry& reg);
void RegisterLayoutViews(Registry& reg);
void RegisterMenuVerbs();
const std::vector<ActionDef>& DeclaredActions();
const std::vector<MenuItemDef>& DeclaredMenuItems();
// Registers the declared tables with the managers and makes their components, once per session:
// the session calls it as it starts (before the start-up services), and either manager before
// its first answer.
void RegisterDeclaredMenus();
// The type of an action (kNormalAction for an unknown ID); its component object, kept by the
// action manager for the session (no reference added), or null.
int32 GetActionType(ActionID id);
IActionComponent* ActionComponentOf(ActionID id);

}  // namespace hostimpl
