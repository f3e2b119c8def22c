// Palettes and menus as they stand before they exist; see PanelsLeast.h.
#include "PanelsLeast.h"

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
