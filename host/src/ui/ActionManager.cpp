// The session's action manager: actions by ID, their components, and their states.
#include "MenuInternal.h"

#include "CAlert.h"
#include "ISession.h"
#include "ILayoutView.h"

#include <algorithm>
#include <map>
#include <sstream>

using namespace hostimpl;

namespace {

// Keeps the session's table of actions, asks the component behind an action for its state and
// name, and has it carry the action out. Plug-in declarations are gathered first and turned into
// actions and menu items once, when a session exists; several manager methods trigger this on
// entry. UpdateActionStates hands each component a StateList and copies the answers back into the
// table, and PerformAction refreshes an action this way before running it. Component objects are
// made on demand and kept until the manager is destroyed.
struct Action {
    ClassID component;
    PMString name;  // as registered (a key or a text)
    PMString area;
    int32 type = kNormalAction;
    int32 enabling = kCustomEnabling;
    ActionState state = kDisabled_Unselected;
    PMString shownName;  // what the last update gave; empty: the registered name
};

// Takes its text by value and translates the copy, so the stored name keeps its key and is
// translated afresh at each reading.
PMString Translated(PMString text) {
    text.Translate();
    return text;
}

// Writes an ID for messages with capital digits after a lower-case prefix: 255 gives 0xFF.
std::string Hex(ActionID id) {
    std::ostringstream s;
    s << "0x" << std::uppercase << std::hex << id.Get();
    return s.str();
}

// The list handed to one component: its actions, each as disabled with its registered name.
class StateList final : public IActionStateList {
public:
    struct Entry {
        ActionID id;
        ActionState state;
        PMString name;
    };
    int32 Length() const override { return static_cast<int32>(fEntries.size()); }
    // An index outside the list gives an invalid ID here, and a disabled state or an empty name in
    // the other getters, while the setters ignore it. A component that counts wrongly thus cannot
    // reach outside fEntries.
    ActionID GetNthAction(int32 n) const override { return Valid(n) ? fEntries[n].id : ActionID(); }
    ActionState GetNthActionState(int32 n) const override { return Valid(n) ? fEntries[n].state : kDisabled_Unselected; }
    void SetNthActionState(int32 n, ActionState state) override {
        if (Valid(n)) fEntries[n].state = state;
    }
    PMString GetNthActionName(int32 n) const override { return Valid(n) ? fEntries[n].name : PMString(); }
    void SetNthActionName(int32 n, const PMString& name) override {
        if (Valid(n)) fEntries[n].name = name;
    }
    std::vector<Entry> fEntries;

private:
    bool Valid(int32 n) const { return n >= 0 && n < Length(); }
};

class ActionManager : public CPMUnknown<IActionManager> {
public:
    explicit ActionManager(BossObject* boss) : CPMUnknown<IActionManager>(boss) {}
    ~ActionManager() override {
        // The components live as long as the session: their bosses may keep data between calls.
        for (auto& entry : fComponents) {
            // An entry can be null, since QueryComponent also stores a failed attempt.
            if (entry.second) entry.second->Release();
        }
    }

    bool IsValidAction(ActionID id) const override {
        RegisterDeclaredMenus();
        return fActions.count(id) != 0;
    }

    ErrorCode AddAction(ClassID component, ActionID id, const PMString& name, const PMString& area, int32 type,
                        int32 enabling) override {
        // While the declarations are being registered this call comes back to
        // RegisterDeclaredMenus, which returns at once because its flag is already set.
        RegisterDeclaredMenus();
        // A taken ID is refused, so the first registration stays. These tests have to come before
        // fActions[id], which would create an entry.
        if (!id.IsValid() || fActions.count(id) || !Registry::Get().HasClass(component)) return kFailure;
        Action& action = fActions[id];
        action.component = component;
        action.name = name;
        action.area = area;
        action.type = type;
        action.enabling = enabling;
        // An action whose component decides its state starts disabled until the first update; one
        // marked as never enabled stays so. Others are enabled from the start.
        action.state = (enabling & (kCustomEnabling | kNeverEnabled)) ? kDisabled_Unselected : kEnabledAction;
        return kSuccess;
    }

    void RemoveAction(ActionID id) override {
        RegisterDeclaredMenus();
        // Only the action goes; the component's object stays in fComponents, as other actions may
        // use it.
        fActions.erase(id);
    }

    ClassID GetComponent(ActionID id) const override {
        const Action* action = Find(id);
        return action ? action->component : kInvalidClass;
    }

    PMString GetActionName(ActionID id) const override {
        const Action* action = Find(id);
        if (!action) return PMString();
        return Translated(action->shownName.IsEmpty() ? action->name : action->shownName);
    }

    PMString GetActionArea(ActionID id) const override {
        const Action* action = Find(id);
        return action ? Translated(action->area) : PMString();
    }

    ActionState GetActionState(ActionID id) const override {
        const Action* action = Find(id);
        return action ? action->state : kDisabled_Unselected;
    }

    // Works in two passes: it sorts the actions by component and settles those with fixed
    // enabling, then asks each component once for all of its actions. Unknown IDs are skipped.
    void UpdateActionStates(const std::vector<ActionID>& ids) override {
        RegisterDeclaredMenus();
        // One list per component, in the order the IDs were given, repeats dropped.
        std::vector<std::pair<ClassID, StateList>> lists;
        std::vector<ActionID> seen;
        for (ActionID id : ids) {
            auto it = fActions.find(id);
            if (it == fActions.end() || std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
            seen.push_back(id);
            Action& action = it->second;
            // Forgets the name from the last update, so that a component which no longer changes
            // it gets the registered one back.
            action.shownName.Clear();
            if (!(action.enabling & kCustomEnabling)) {
                action.state = (action.enabling & kNeverEnabled) ? kDisabled_Unselected : kEnabledAction;
                continue;
            }
            auto list = std::find_if(lists.begin(), lists.end(),
                                     [&](const auto& l) { return l.first == action.component; });
            if (list == lists.end()) list = lists.insert(lists.end(), {action.component, StateList()});
            // Each entry starts as disabled, so the component has to enable it. If there is no
            // handler, this is also the state written back below.
            list->second.fEntries.push_back({id, kDisabled_Unselected, action.name});
        }
        for (auto& [component, list] : lists) {
            if (IActionComponent* handler = QueryComponent(component)) {
                handler->UpdateActionStates(GetActiveContext(), &list);
            }
            // The component may have removed actions while it was asked.
            for (const StateList::Entry& entry : list.fEntries) {
                // Looked up again by ID, because a reference kept from the first pass would dangle
                // if the action had been removed.
                auto it = fActions.find(entry.id);
                if (it == fActions.end()) continue;
                it->second.state = entry.state;
                // Stored only if the component changed it, so shownName stays empty while the
                // registered name is in use.
                if (entry.name != it->second.name) it->second.shownName = entry.name;
            }
        }
    }

    ErrorCode PerformAction(ActionID id, std::string* why) override {
        RegisterDeclaredMenus();
        auto fail = [&](const std::string& text) {
            if (why) *why = text;
            return kFailure;
        };
        if (!fActions.count(id)) return fail("no action " + Hex(id));
        // Refreshes the state so that the decision rests on the present context and not on the
        // last update.
        UpdateActionStates({id});
        // Searched anew because the component may have removed the action during the update.
        const Action* action = Find(id);
        if (!action) return fail("no action " + Hex(id));
        // The state is a set of bits, so an action that is both enabled and selected passes too.
        if (!(action->state & kEnabledAction)) return fail("action " + Hex(id) + " is disabled");
        IActionComponent* handler = QueryComponent(action->component);
        if (!handler) return fail("action " + Hex(id) + ": its component has no action handler");
        // The last use of the action: the handler may change the table, and action is not read
        // after this. The success returned means that the handler was called.
        handler->DoAction(GetActiveContext(), id);
        return kSuccess;
    }

    // The component object of a class, made on first use and kept for the session; null when the
    // class cannot be made or lacks IActionComponent (asked again next time).
    IActionComponent* QueryComponent(ClassID component) {
        auto it = fComponents.find(component);
        if (it != fComponents.end() && it->second) return it->second;
        IActionComponent* handler = CreateObject2<IActionComponent>(component);
        // The map keeps the reference until the destructor releases it, so callers must not
        // release the pointer they get. A null is stored too, but the test above lets it be tried
        // again.
        fComponents[component] = handler;
        return handler;
    }

    int32 GetType(ActionID id) const {
        const Action* action = Find(id);
        return action ? action->type : kNormalAction;
    }

private:
    // Searches only what is already in the table and does not register the declarations first. The
    // pointer holds until that action is removed.
    const Action* Find(ActionID id) const {
        auto it = fActions.find(id);
        return it == fActions.end() ? nullptr : &it->second;
    }

    std::map<ActionID, Action> fActions;
    std::map<ClassID, IActionComponent*> fComponents;
};

struct Declared {
    std::vector<ActionDef> actions;
    std::vector<MenuItemDef> items;
    bool registered = false;
};

Declared& Declarations() {
    // Built at the first call, so it exists whichever function reaches it first.
    static Declared declared;
    return declared;
}

}  // namespace

namespace hostimpl {

void RegisterActionManager(Registry& reg) {
    reg.RegisterImplementation(Impl<ActionManager>(kActionManagerImpl), PluginID());
    // Clears the declarations and the registered flag, so this must run before the plug-ins
    // declare their menus; entries added earlier would be lost.
    Declarations() = Declared();
}

// Only collects the entries. It has to be called before RegisterDeclaredMenus first runs with a
// session, as the lists are gone through once.
void DeclarePlugInMenus(const PluginResources& resources) {
    Declared& declared = Declarations();
    declared.actions.insert(declared.actions.end(), resources.actions.begin(), resources.actions.end());
    declared.items.insert(declared.items.end(), resources.menuItems.begin(), resources.menuItems.end());
}

void RegisterDeclaredMenus() {
    Declared& declared = Declarations();
    // Without a session there is no manager to register with; the flag stays clear and a later
    // call tries again.
    if (declared.registered || !GetExecutionContextSession()) return;
    // Set before anything is added, because AddAction calls back into this function and would
    // otherwise recurse without end.
    declared.registered = true;
    IActionManager* actions = GetActionManager();
    IMenuManager* menus = GetMenuManager();
    if (!actions || !menus) return;
    // A declaration the host cannot take (an ID twice, an unknown component, a bad path) is
    // skipped with a warning naming it; the plug-in's other entries still register.
    for (const ActionDef& def : declared.actions) {
        if (actions->AddAction(def.component, def.id, PMString(def.name), PMString(def.area), def.type, def.enabling) !=
            kSuccess) {
            PMString text("The action " + Hex(def.id) + " cannot be registered (its ID is taken or its component is unknown).");
            // The text is a finished sentence and not a key, so it must not be looked up for
            // translation.
            text.SetTranslatable(false);
            CAlert::WarningAlert(text);
        }
    }
    // Every declared component is made now, as the host builds its menus at start: the
    // component objects then live from the start of the session to its end.
    auto* manager = static_cast<ActionManager*>(actions);
    for (const ActionDef& def : declared.actions) {
        if (manager->IsValidAction(def.id)) (void)manager->QueryComponent(def.component);
    }
    // Menu items come after the actions, so that the actions they name are already in the table.
    for (const MenuItemDef& def : declared.items) {
        if (menus->AddMenuItem(def.action, PMString(def.path), def.position) != kSuccess) {
            // The path may be null, and a std::string must not be built from a null pointer.
            PMString text("The menu item \"" + std::string(def.path ? def.path : "") + "\" for action " + Hex(def.action) +
                          " cannot be added.");
            text.SetTranslatable(false);
            CAlert::WarningAlert(text);
        }
    }
}

int32 GetActionType(ActionID id) {
    auto* manager = static_cast<ActionManager*>(GetActionManager());
    return manager ? manager->GetType(id) : kNormalAction;
}

IActionComponent* ActionComponentOf(ActionID id) {
    auto* manager = static_cast<ActionManager*>(GetActionManager());
    // IsValidAction also registers the declarations if that is still to be done, so GetComponent,
    // which does not, finds them in place.
    if (!manager || !manager->IsValidAction(id)) return nullptr;
    return manager->QueryComponent(manager->GetComponent(id));
}

}  // namespace hostimpl

IActionManager* GetActionManager() { return hostimpl::SessionAddIn<IActionManager>(IID_IACTIONMANAGER); }
