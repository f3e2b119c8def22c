// The product mode switch; see ProductModeSwitch.h.
#include "ProductModeSwitch.h"

#include "EngineState.h"
#include "MainPrefs.h"
#include "Panels.h"
#include "RulesClient.h"

namespace {

// The four mode-dependent flags, in the order of their slots.
constexpr PrefByte kModeDependentFlags[4] = {kPrefUseBuiltInDefinition, kPrefTaggingOption, kPrefFramesPassFirst,
                                              kPrefMergeWalkerOption};

void SaveFlagsInto(PrefBytes slots) {
    for (int32 i = 0; i < 4; ++i)
        MainPrefs.Set(PrefByte{slots.offset + i}, MainPrefs.Get(kModeDependentFlags[i]));
}

void LoadFlagsFrom(PrefBytes slots) {
    for (int32 i = 0; i < 4; ++i)
        MainPrefs.Set(kModeDependentFlags[i], MainPrefs.Get(PrefByte{slots.offset + i}));
}

// Each mode keeps its own values of the four flags: a switch between the two stores the leaving
// mode's values in its slots and loads the entering mode's; after no earlier switch (or an unknown
// one) the entering mode's slots are loaded without storing anything.
void SwapModeDependentFlags(int16 previous, int16 mode) {
    if (mode != kProductModeMerge && mode != kProductModeCatalog) return;
    if (previous == mode) return;
    const PrefBytes entering = mode == kProductModeCatalog ? kPrefCatalogModeValues : kPrefMergeModeValues;
    const PrefBytes leaving = mode == kProductModeCatalog ? kPrefMergeModeValues : kPrefCatalogModeValues;
    if (previous == kProductModeMerge || previous == kProductModeCatalog) SaveFlagsInto(leaving);
    LoadFlagsFrom(entering);
}

// Records `mode` as the last switched to and gives the four flags its values.
void TakeModeDependentFlags(int16 mode) {
    const int16 previous = MainPrefs.Get(kPrefLastProductMode);
    MainPrefs.Set(kPrefLastProductMode, mode);
    SwapModeDependentFlags(previous, mode);
}

}  // namespace

void MatchModeDependentFlagsTo(int16 mode) { TakeModeDependentFlags(mode); }

int16 SetProductMode(int16 mode, int16 skipIfSame) {
    EngineState& state = gEngineState;
    if (skipIfSame && state.ProductMode == mode) return 0;

    TakeModeDependentFlags(mode);

    (void)SavePrefsFile();  // a failed save has shown its own alert
    RebuildMenusForMode(mode);
    state.ProductMode = mode;
    if (IsMainPaletteShown())
        UpdateMainPaletteForMode(mode);
    else
        ClearMainPaletteAdapted();
    // The rules plug-in shows the rules of the mode now active.
    RequestRulesRefresh();
    return 0;
}
