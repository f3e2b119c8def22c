// The product mode switch (merge mode 0, catalog mode 1) and the host's user-interface language.
//
// Switching the mode swaps the four mode-dependent preference flags between their active places
// and the leaving mode's slots, saves the preferences, rebuilds the menus for the mode, adapts the
// main palette and tells the rules plug-in. The switch is defined with the core it drives
// (core/ProductModeSwitch.cpp); the language queries ask the host only.
#pragma once

#include "PMTypes.h"

// Makes `mode` the active product mode; returns 0. With skipIfSame non-zero and the mode already
// active, nothing happens (no flags swapped, no file saved).
int16 SetProductMode(int16 mode, int16 skipIfSame);
// Writes the name of the host's user-interface language ("English", ...) as a length-prefixed
// string into a 256-byte field; returns 0, or 1 when the host gives none (the name is unchanged).
int16 GetUILanguageName(unsigned char* name);
// Writes the locale name of the user-interface language ("en-US", ...) as a length-prefixed string
// into a 256-byte field; the name is cleared first. Returns 0, or 1 when the host gives none.
int16 GetUILocaleName(unsigned char* name);
// 1 when `locale` equals the user-interface locale name, ignoring case; else 0.
int16 IsCurrentUILocale(const char* locale);
