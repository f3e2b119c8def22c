// Staged: the action component of the tagging palettes and menus (TGPXActionComponent), as far
// as the Options menu, the main preferences dialog and the merge items need it: an Options
// entry's script run through the scripting-support module, the preferences dialog opened from its
// menu item, and a merge-mode run started by processing mode (the actions the product-mode menus
// will carry; until those menus are built the actions are declared without menu items and run by
// their IDs).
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

// The merge items: action 0x1B9B00 + n for n = 560 to 572, each starting a merge-mode run of its
// processing mode (util/MergeLaunch.h). 560 to 563 go to an output-format module with the output
// codes 11011, 11007, 11001 and 11003; the others name no output code (-1).
constexpr ActionID kTGPXFirstMergeAction{0x1B9D30};  // +560
constexpr ActionID kTGPXLastMergeAction{0x1B9D3C};   // +572
struct MergeActionMode {
    int32 mode;
    int32 outputCode;
};
// The processing mode and output code an action starts; false for an action that starts none.
[[nodiscard]] bool GetMergeActionMode(ActionID action, MergeActionMode* out);

class TGPXActionComponent : public CActionComponent {
public:
    explicit TGPXActionComponent(BossObject* boss) : CActionComponent(boss) {}
    // The preferences item opens the dialog (PaletteReloadPending learns whether OK was pressed);
    // a merge item makes sure the front document's definition is there and starts its run (its
    // status becomes the running status, which the idle task shows); an Options entry runs its
    // script.
    void DoAction(IActiveContext* ac, ActionID actionID, const PMPoint& mousePoint, IPMUnknown* widget) override;
    // The preferences item is enabled; a merge item is enabled with a front document while no
    // merge-mode run is set up or running; an Options entry is enabled while its script is not
    // empty.
    void UpdateActionStates(IActiveContext* ac, IActionStateList* list, const PMPoint& mousePoint,
                            IPMUnknown* widget) override;
};

// The plug-in's static actions and menu items of this component: the preferences item, the merge
// items (custom enabling, no menu item) and the two Options menus' dynamic actions.
std::vector<ActionDef> ActionComponentActions();
std::vector<MenuItemDef> ActionComponentMenuItems();
