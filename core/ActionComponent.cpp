// Staged: the action component's Options entries and preferences item; see ActionComponent.h.
#include "ActionComponent.h"

#include "ActionIDMap.h"
#include "DocumentDefinitions.h"
#include "EngineHooks.h"
#include "EngineState.h"
#include "MainPrefsDialog.h"
#include "MergeLaunch.h"
#include "MergeRunState.h"
#include "Messages.h"
#include "OptionsMenu.h"
#include "SessionScripts.h"

namespace {

// The merge items in action order, from +560.
constexpr MergeActionMode kMergeActionModes[] = {
    {kMergeResultOutputFormat, 11011},           {kMergeResultOutputFormat, 11007},
    {kMergeResultOutputFormat, 11001},           {kMergeResultOutputFormat, 11003},
    {kMergeResultMergeCurrentDocument, -1},      {kMergeResultBuildDocument, -1},
    {kMergeResultPreview, -1},                   {kMergeResultProofLinks, -1},
    {kMergeResultLinkReport, -1},                {kMergeResultShortestLineTest, -1},
    {kMergeResultLongestLineTest, -1},           {kMergeResultPreflightReport, -1},
    {kMergeResultOversetTextReport, -1},
};
// GetMergeActionMode uses an ID's distance from the first merge action as its index here, so a
// missing row would let the last IDs read past the end. The range 0x1B9D30 to 0x1B9D3C holds 13
// IDs, and the table has 13 rows.
static_assert(sizeof kMergeActionModes / sizeof kMergeActionModes[0] ==
                  kTGPXLastMergeAction.Get() - kTGPXFirstMergeAction.Get() + 1,
              "one mode for each merge item");

// The string keys the merge items are registered under (the names their menu items will show).
constexpr const char* kMergeActionNames[] = {
    "0x1B9B00kTGPXCreatePSMenuItemKey",      "0x1B9B00kTGPXCreatePDFMenuItemKey",
    "0x1B9B00kTGPXCreatePPMLMenuItemKey",    "0x1B9B00kTGPXCreateVPSMenuItemKey",
    "0x1B9B00kTGPXMergeDocMenuItemKey",      "0x1B9B00kTGPXBuildDocMenuItemKey",
    "0x1B9B00kTGPXDataPreviewMenuItemKey",   "0x1B9B00kTGPXProofLinksMenuItemKey",
    "0x1B9B00kTGPXVarLinkReportMenuItemKey", "0x1B9B00kTGPXShortestLineMenuItemKey",
    "0x1B9B00kTGPXLongestLineMenuItemKey",   "0x1B9B00kTGPXPreflightReportMenuItemKey",
    "0x1B9B00kTGPXOversetReportMenuItemKey",
};
// ActionComponentActions indexes the names by the same distance. Tying their number to the modes
// ties it to the ID range as well, but the order of the rows is not checked: row n of both tables
// must belong to the same action.
static_assert(sizeof kMergeActionNames / sizeof kMergeActionNames[0] ==
                  sizeof kMergeActionModes / sizeof kMergeActionModes[0],
              "one name for each merge item");

// Both ends belong to the range, so an ID accepted here gives a table index from 0 to 12.
bool IsMergeAction(ActionID id) {
    return id.Get() >= kTGPXFirstMergeAction.Get() && id.Get() <= kTGPXLastMergeAction.Get();
}

}  // namespace

// A null `out` asks only whether the action is a merge item. For 0x1B9D32 the index is 2, which
// gives kMergeResultOutputFormat with output code 11001. On false, `out` is left as it was.
bool GetMergeActionMode(ActionID action, MergeActionMode* out) {
    if (!IsMergeAction(action)) return false;
    if (out) *out = kMergeActionModes[action.Get() - kTGPXFirstMergeAction.Get()];
    return true;
}

// The fixed IDs are tried first, the merge range and then the preferences item; any other ID is
// taken for an Options entry and looked up in the map. An entry recorded under one of the fixed
// IDs would therefore not have its script run.
void TGPXActionComponent::DoAction(IActiveContext*, ActionID actionID, const PMPoint&, IPMUnknown*) {
    MergeActionMode merge;
    if (GetMergeActionMode(actionID, &merge)) {
        // The front document's definition first: a definition the user declined stops the item.
        int16 redraw = 0;
        // Leaving here keeps both the running status and the palette flag as they were.
        if (EnsureDocumentDDF(&redraw) != 0) return;
        // Only the lowest bit of `redraw` counts. The flag is set but not cleared when the bit is
        // off, so a reload already pending is kept.
        if (redraw & 1) gEngineState.PaletteReloadPending = 1;
        // The run itself goes on in the idle task; a status the start ends with is shown there.
        gEngineState.RunStatus = EngineHook::StartMergeWithOutput(merge.mode, merge.outputCode);
        return;
    }
    if (actionID == kTGPXMainPrefsAction) {
        // A refused dialog has beeped; nothing else is left to tell.
        (void)OpenMainPrefsDialog(nullptr, &gEngineState.PaletteReloadPending, true);
        return;
    }
    InterfacePtr<IVRQActionIDToPMStringData> map(this, UseDefaultIID());
    PMString script;
    PMString title;
    // The null test has to come before the lookup. An ID the map does not hold and an entry with
    // an empty script both end here without a message.
    if (!map || map->Lookup(actionID, script, title) == 0 || script.IsEmpty()) return;
    (void)RunOptionsScript(script);  // a script that cannot run has been reported by name
}

// Each state is worked out afresh from the front document, the merge run and the map, so nothing
// has to be remembered between calls.
void TGPXActionComponent::UpdateActionStates(IActiveContext*, IActionStateList* list, const PMPoint&, IPMUnknown*) {
    InterfacePtr<IVRQActionIDToPMStringData> map(this, UseDefaultIID());
    for (int32 i = 0; i < list->Length(); ++i) {
        const ActionID id = list->GetNthAction(i);
        // A merge item that fails the document or idle test is not settled yet: it still goes
        // through the map lookup below, and ends up disabled unless the map holds a script under
        // its ID.
        bool enabled = id == kTGPXMainPrefsAction || (IsMergeAction(id) && GetFrontDocument() && IsMergeRunIdle());
        PMString script;
        PMString title;
        if (!enabled && map && map->Lookup(id, script, title) != 0) enabled = !script.IsEmpty();
        // Set for each listed action, so an ID known to none of the tests is explicitly disabled.
        list->SetNthActionState(i, enabled ? kEnabledAction : kDisabled_Unselected);
    }
}

// The preferences and Options actions are written out, while the merge actions are generated from
// the ID range, so that the range and the name table stay the only places that list them.
std::vector<ActionDef> ActionComponentActions() {
    std::vector<ActionDef> actions = {
        {kTGPXMainPrefsAction, kTGPXActionComponentBoss, kTGPXMainPrefsActionName, kTGPXPlugInActionArea},
        {kOptionsMenuMainDynamicAction, kTGPXActionComponentBoss, "0x1B9B00kTGPXOptionsMenuKey", kOptionsMenuActionArea,
         kDynamicMenuAction, kAlwaysEnabled},
        {kOptionsMenuPopupDynamicAction, kTGPXActionComponentBoss, "0x1B9B00kTGPXOptionsMenuKey",
         kOptionsMenuActionArea, kDynamicMenuAction, kAlwaysEnabled},
    };
    // The last ID is included. 0x1B9D34, for example, takes name 4, the kTGPXMergeDocMenuItemKey
    // one.
    for (uint32 id = kTGPXFirstMergeAction.Get(); id <= kTGPXLastMergeAction.Get(); ++id)
        actions.push_back({ActionID{id}, kTGPXActionComponentBoss, kMergeActionNames[id - kTGPXFirstMergeAction.Get()],
                           kTGPXPlugInActionArea});
    return actions;
}

// These IDs are the three written out in ActionComponentActions; an item added here needs its
// action declared there too.
std::vector<MenuItemDef> ActionComponentMenuItems() {
    return {
        {kTGPXMainPrefsAction, kTGPXPlugInMenuPath, 20.0},
        {kOptionsMenuMainDynamicAction, kOptionsMenuMainPath, 1.0},
        {kOptionsMenuPopupDynamicAction, kOptionsMenuPopupPath, 1.0},
    };
}
