// The palettes and menus that the idle task and the product mode switch call.
// Staged: the plug-in has no palettes and no menus yet; only the palette-adapted flag is kept.
#pragma once

#include "PMTypes.h"

// Palette upkeep at the start of every idle tick (no palette to lay out yet).
void IdleRefreshPanels();
// Whether the main palette is shown (never, while there is none).
bool IsMainPaletteShown();
// Adapts the main palette to the product mode and sets the palette-adapted flag.
void UpdateMainPaletteForMode(int16 mode);
// The palette-adapted flag: cleared by the mode switch while the palette is hidden, so that the
// upkeep adapts the palette when it is next shown.
bool IsMainPaletteAdapted();
void ClearMainPaletteAdapted();
// Removes the other mode's menu set and installs this mode's (no menu sets exist yet).
void RebuildMenusForMode(int16 mode);
