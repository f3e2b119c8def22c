// The host's user-interface language as the engine asks for it: the queries ask the host only.
#pragma once

#include "PMTypes.h"

// Writes the name of the host's user-interface language ("English", ...) as a length-prefixed
// string into a 256-byte field; returns 0, or 1 when the host gives none (the name is unchanged).
[[nodiscard]] int16 GetUILanguageName(unsigned char* name);
// Writes the locale name of the user-interface language ("en-US", ...) as a length-prefixed string
// into a 256-byte field; the name is cleared first. Returns 0, or 1 when the host gives none.
[[nodiscard]] int16 GetUILocaleName(unsigned char* name);
// True when `locale` equals the user-interface locale name, ignoring case.
[[nodiscard]] bool IsCurrentUILocale(const char* locale);
