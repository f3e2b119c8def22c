// Staged: the action component's Options entries and preferences item; see ActionComponent.h.
#include "ActionComponent.h"

#include "ActionIDMap.h"
#include "EngineState.h"
#include "MainPrefsDialog.h"
#include "OptionsMenu.h"
#include "SessionScripts.h"

void TGPXActionComponent::DoAction(IActiveContext*, ActionID actionID, const PMPoint&, IPMUnknown*) {
    if (actionID == kTGPXMainPrefsAction) {
        // A refused dialog has beeped; nothing else is left to tell.
        (void)OpenMainPrefsDialog(nullptr, &gEngineState.PaletteReloadPending, true);
        return;
    }
    InterfacePtr<IVRQActionIDToPMStringData> map(this, UseDefaultIID());
    PMString script;
    PMString title;
    if (!map || map->Lookup(actionID, script, title) == 0 || script.IsEmpty()) return;
    (void)RunOptionsScript(script);  // a script that cannot run has been reported by name
}

void TGPXActionComponent::UpdateActionStates(IActiveContext*, IActionStateList* list, const PMPoint&, IPMUnknown*) {
    InterfacePtr<IVRQActionIDToPMStringData> map(this, UseDefaultIID());
    for (int32 i = 0; i < list->Length(); ++i) {
        const ActionID id = list->GetNthAction(i);
        bool enabled = id == kTGPXMainPrefsAction;
        PMString script;
        PMString title;
        if (!enabled && map && map->Lookup(id, script, title) != 0) enabled = !script.IsEmpty();
        list->SetNthActionState(i, enabled ? kEnabledAction : kDisabled_Unselected);
    }
}

std::vector<ActionDef> ActionComponentActions() {
    return {
        {kTGPXMainPrefsAction, kTGPXActionComponentBoss, kTGPXMainPrefsActionName, kTGPXPlugInActionArea},
        {kOptionsMenuMainDynamicAction, kTGPXActionComponentBoss, "0x1B9B00kTGPXOptionsMenuKey", kOptionsMenuActionArea,
         kDynamicMenuAction, kAlwaysEnabled},
        {kOptionsMenuPopupDynamicAction, kTGPXActionComponentBoss, "0x1B9B00kTGPXOptionsMenuKey",
         kOptionsMenuActionArea, kDynamicMenuAction, kAlwaysEnabled},
    };
}

std::vector<MenuItemDef> ActionComponentMenuItems() {
    return {
        {kTGPXMainPrefsAction, kTGPXPlugInMenuPath, 20.0},
        {kOptionsMenuMainDynamicAction, kOptionsMenuMainPath, 1.0},
        {kOptionsMenuPopupDynamicAction, kOptionsMenuPopupPath, 1.0},
    };
}
