// Staged: the action component of the tagging palettes and menus (TGPXActionComponent), as far
// as the Options menu and the main preferences dialog need it: an Options entry's script run
// through the scripting-support module, and the preferences dialog opened from its menu item.
// The boss that carries it also carries the Options menu (OptionsMenu.h) and the action-ID map
// (ActionIDMap.h), so that the map the menu fills is the one the component reads.
#pragma once

#include "IActionManager.h"

#include <vector>

constexpr ClassID kTGPXActionComponentBoss{0x1B9B26};
constexpr ImplementationID kTGPXActionComponentImpl{0x1B9B26};
// The main preferences dialog's menu item.
constexpr ActionID kTGPXMainPrefsAction{0x1B9C36};
constexpr const char* kTGPXMainPrefsActionName = "0x1B9B00kTGPXMainPrefsMenuKey";
constexpr const char* kTGPXPlugInMenuPath = "Main:&0x1B9B00kTGPXMainMenuKey";
constexpr const char* kTGPXPlugInActionArea = "0x1B9B00Plexora Menu";

class TGPXActionComponent : public CActionComponent {
public:
    explicit TGPXActionComponent(BossObject* boss) : CActionComponent(boss) {}
    // The preferences item opens the dialog (PaletteReloadPending learns whether OK was pressed);
    // an Options entry runs its script.
    void DoAction(IActiveContext* ac, ActionID actionID, const PMPoint& mousePoint, IPMUnknown* widget) override;
    // The preferences item is enabled; an Options entry is enabled while its script is not empty.
    void UpdateActionStates(IActiveContext* ac, IActionStateList* list, const PMPoint& mousePoint,
                            IPMUnknown* widget) override;
};

// The plug-in's static actions and menu items of this component: the preferences item and the
// two Options menus' dynamic actions.
std::vector<ActionDef> ActionComponentActions();
std::vector<MenuItemDef> ActionComponentMenuItems();
