// The product mode switch (merge mode 0, catalog mode 1).
//
// Switching the mode swaps the four mode-dependent preference flags between their active places
// and the leaving mode's slots, saves the preferences, rebuilds the menus for the mode, adapts the
// main palette and tells the rules plug-in.
#pragma once

#include "PMTypes.h"

// Makes `mode` the active product mode; returns 0. With skipIfSame non-zero and the mode already
// active, nothing happens (no flags swapped, no file saved).
[[nodiscard]] int16 SetProductMode(int16 mode, int16 skipIfSame);

// Start-up: the file may hold the flags of the mode the last session ended in, while the engine
// starts in `mode`. The four flags are made `mode`'s as a switch would make them (the other
// mode's values go to its slots) and `mode` is recorded as the last switched to; nothing is saved,
// no menu or palette touched.
void MatchModeDependentFlagsTo(int16 mode);
