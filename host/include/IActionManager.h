// Menus and actions: what a user chooses, and the plug-in code that answers.
//
// Actions. An action is an ID that the host knows together with the class of the boss that
// handles it (its action component, `IActionComponent` on that boss), a name (a string key the
// host translates), an area (the group the keyboard-shortcut editor lists it under), a type and an
// enabling. The host keeps one object per component class for the whole session, so a component
// may keep data on its boss between calls; all of them are released when the session ends.
//
// States. Before the host shows a menu or runs an action it asks for the states of the actions
// concerned: an action with custom enabling (`kCustomEnabling`) is handed to its component's
// `UpdateActionStates` as disabled, with its registered name, and shows what the component left
// in the list; any other action is enabled (`kAlwaysEnabled`) or disabled (`kNeverEnabled`) as
// registered. The state is one of kDisabled_Unselected (0), kEnabledAction (1) and
// kEnabledAction | kSelectedAction (3, enabled and ticked). A disabled action cannot be run.
//
// Menus. A menu path names a menu: its first part is a root menu ("Main", or the name of a pop-up
// menu such as a palette's), each further part, separated by ":", a submenu of the one before.
// Parts may be string keys (the host translates them) and may start with "&", which the host
// drops from the shown name. `AddMenuItem(action, path, position)`:
//   - "PATH" adds an item that runs `action` to the menu PATH; it shows the action's name;
//   - "PATH:-" adds a separator (it may carry an action ID; it is never enabled);
//   - "PATH:NAME:" adds the submenu NAME to the menu PATH (action 0).
// Entries of a menu are ordered by their position, a real number; equal positions keep the order
// they were added in. Submenus that an item's path needs but nobody added are made on the way and
// shown after the positioned entries. An item path whose text is the same as an existing
// submenu's, or a second submenu of the same name, adds nothing new (the submenu takes the new
// position). `RemoveMenuItem(path, action)` removes what was added with that path and action;
// a submenu goes with everything in it.
//
// Dynamic menus. An action of type `kDynamicMenuAction` stands for entries that its component
// builds at run time: before the host shows a menu (or chooses from it), it asks the
// `IDynamicMenu` on the component's boss of every dynamic action whose item lies in that menu or
// below it to rebuild (`RebuildMenu(action)`); the component removes its old entries and adds
// new ones through the action and menu managers. The dynamic action's own item is not shown.
//
// Choosing an item runs its action: the host updates the action's state and, when it is enabled,
// calls the component's `DoAction` with the active context (ILayoutView.h). The command file
// drives the same: `menu-dump [PATH]`, `menu-choose PATH:NAME`, `action ID`.
#pragma once

#include "HostAPI.h"
#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "PMString.h"

#include <string>
#include <vector>

class IActiveContext;

// The host's interfaces of this area. The menu manager's number is the one plug-ins ask for.
constexpr InterfaceID IID_IACTIONCOMPONENT{0x7F080101};
constexpr InterfaceID IID_IDYNAMICMENU{0x7F080102};
constexpr InterfaceID IID_IACTIONMANAGER{0x7F080103};
constexpr InterfaceID IID_IMENUMANAGER{0xD204};
constexpr ImplementationID kActionManagerImpl{0x7F080201};
constexpr ImplementationID kMenuManagerImpl{0x7F080202};

using ActionState = int16;
constexpr ActionState kDisabled_Unselected = 0;
constexpr ActionState kEnabledAction = 1;
constexpr ActionState kSelectedAction = 2;  // ticked; shown only with kEnabledAction

// Enabling of an action (bits). Bits the host does not read are kept as given.
constexpr int32 kAlwaysEnabled = 0;
constexpr int32 kCustomEnabling = 1;  // the component's UpdateActionStates decides
constexpr int32 kNeverEnabled = 2;    // shown, never enabled (no custom enabling)

// Types of action.
constexpr int32 kNormalAction = 0;
constexpr int32 kDynamicMenuAction = 1;  // its component's IDynamicMenu builds entries

// The list the host hands a component's UpdateActionStates: the component sets each entry's state
// and may give it another name (a string key the host translates).
class IActionStateList {
public:
    virtual int32 Length() const = 0;
    virtual ActionID GetNthAction(int32 n) const = 0;
    virtual ActionState GetNthActionState(int32 n) const = 0;
    virtual void SetNthActionState(int32 n, ActionState state) = 0;
    virtual PMString GetNthActionName(int32 n) const = 0;
    virtual void SetNthActionName(int32 n, const PMString& name) = 0;

protected:
    ~IActionStateList() = default;
};

class IActionComponent : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IACTIONCOMPONENT;
    // The user chose the action (a menu item, a palette menu, a shortcut or a script). The widget
    // is the palette widget that raised it, when one did.
    virtual void DoAction(IActiveContext* ac, ActionID actionID, const PMPoint& mousePoint = PMPoint(),
                          IPMUnknown* widget = nullptr) = 0;
    virtual void UpdateActionStates(IActiveContext* ac, IActionStateList* listToUpdate,
                                    const PMPoint& mousePoint = PMPoint(), IPMUnknown* widget = nullptr) = 0;
};

// The base of plug-ins' action components: leaves every state as the host handed it in.
class CActionComponent : public CPMUnknown<IActionComponent> {
public:
    explicit CActionComponent(BossObject* boss) : CPMUnknown<IActionComponent>(boss) {}
    void UpdateActionStates(IActiveContext*, IActionStateList*, const PMPoint&, IPMUnknown*) override {}
};

// On the boss of a dynamic action's component.
class IDynamicMenu : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IDYNAMICMENU;
    virtual void RebuildMenu(ActionID dynamicActionID, IPMUnknown* widget = nullptr) = 0;
};

// A plug-in's static actions and menu items, declared in its resources (PlugIn.h) and registered
// when the host first needs its action manager; the actions before the items. Texts are keys
// or plain texts.
struct ActionDef {
    ActionID id;
    ClassID component;
    const char* name;
    const char* area;
    int32 type = kNormalAction;
    int32 enabling = kCustomEnabling;
};

struct MenuItemDef {
    ActionID action;
    const char* path;
    PMReal position;
};

// One shown menu entry, as the menu manager lists it.
struct MenuEntryInfo {
    enum class Kind { kItem, kSeparator, kSubmenu };
    Kind kind = Kind::kItem;
    ActionID action;
    PMReal position = 0;
    bool positioned = true;  // false for a submenu made on the way to an item (shown last)
    PMString name;        // translated, "&" dropped; empty for a separator
    ActionState state = kDisabled_Unselected;
    int32 depth = 0;      // 0 for the entries of the listed menu itself
};

// The session's action manager (IID_IACTIONMANAGER on the session).
class IActionManager : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IACTIONMANAGER;

    virtual bool IsValidAction(ActionID id) const = 0;
    // kFailure (nothing changes) when the ID is known or is 0, or the component class is unknown.
    virtual ErrorCode AddAction(ClassID component, ActionID id, const PMString& name, const PMString& area,
                                int32 type = kNormalAction, int32 enabling = kCustomEnabling) = 0;
    // Removes the action; its menu items stay in their menus, shown disabled and unnamed, until
    // they are removed. Nothing for an unknown ID.
    virtual void RemoveAction(ActionID id) = 0;
    virtual ClassID GetComponent(ActionID id) const = 0;
    // The shown name (translated): the one the last update gave, else the registered one.
    virtual PMString GetActionName(ActionID id) const = 0;
    virtual PMString GetActionArea(ActionID id) const = 0;
    // Asks the components of these actions for their states now (see above); unknown IDs are
    // skipped.
    virtual void UpdateActionStates(const std::vector<ActionID>& ids) = 0;
    // The state as of the last update (kDisabled_Unselected for an unknown ID).
    virtual ActionState GetActionState(ActionID id) const = 0;
    // Updates the action's state and, when it is enabled, calls its component's DoAction with the
    // active context. kFailure, with the reason in `why`, for an unknown or disabled action or
    // one whose component has no IActionComponent.
    virtual ErrorCode PerformAction(ActionID id, std::string* why = nullptr) = 0;
};

// The session's menu manager (IID_IMENUMANAGER on the session).
class IMenuManager : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IMENUMANAGER;

    // kFailure (nothing added) for an empty path or part, an item whose action is unknown, or a
    // position that is not a finite number.
    virtual ErrorCode AddMenuItem(ActionID action, const PMString& menuPath, PMReal position) = 0;
    virtual void RemoveMenuItem(const PMString& menuPath, ActionID action) = 0;
    // Rebuilds the dynamic menus in or below the menu, updates the states of the actions shown
    // and lists the entries in order, submenus followed by their entries (an empty path: every
    // root menu, each listed as a submenu entry of depth 0).
    virtual std::vector<MenuEntryInfo> GetMenuEntries(const PMString& menuPath) = 0;
    // Chooses the entry "MENU-PATH:NAME" as a user would: rebuilds and updates the menu first.
    // kFailure, with the reason in `why`, for a missing menu or entry, a separator, a submenu or
    // a disabled entry.
    virtual ErrorCode ChooseMenuItem(const PMString& itemPath, std::string* why = nullptr) = 0;
    virtual bool HasMenu(const PMString& menuPath) const = 0;
    // Root menu names, in the order they were first used.
    virtual std::vector<PMString> GetRootMenus() const = 0;
};

// The session's managers (no reference added), or null without a session.
HOST_API IActionManager* GetActionManager();
HOST_API IMenuManager* GetMenuManager();

// The menus as text, one entry a line, indented two blanks per submenu level: position, name,
// the action ID in hex, and "disabled" or "ticked" where that applies; separators show as "-",
// submenus end in " >" (one made on the way to an item shows "*" for its position).
// What `menu-dump` prints.
HOST_API std::string DescribeMenus(const PMString& menuPath = PMString());
