// Staged: palettes and menus before they exist; see Panels.h.
#include "Panels.h"

namespace {

struct PanelsState {
    bool mainPaletteAdapted = false;
};

PanelsState gPanels;

}  // namespace

void IdleRefreshPanels() {}
bool IsMainPaletteShown() { return false; }
void UpdateMainPaletteForMode(int16) { gPanels.mainPaletteAdapted = true; }
bool IsMainPaletteAdapted() { return gPanels.mainPaletteAdapted; }
void ClearMainPaletteAdapted() { gPanels.mainPaletteAdapted = false; }
void RebuildMenusForMode(int16) {}
