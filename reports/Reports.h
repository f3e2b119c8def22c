// Services of reports and document utilities that start-up, shut-down and the data sources call.
// Staged: no asset collection and no import translation table exist yet, so there is no collection
// to end and no table to apply, and no variable-link report lists to free.
#pragma once

#include "PMTypes.h"

// Maps the buffer in place through the loaded import translation table, dropping the bytes it
// leaves unmapped, and sets the new length; does nothing while no table is loaded (none can be
// yet).
void ApplyTranslationTable(uint8* buffer, int32* length);

// Frees the asset collection of a pre-flight run (none can be active yet); returns the status.
[[nodiscard]] int16 EndAssetCollection(int16 status);

// Frees the variable-link report's entry lists (none are kept yet).
void ClearVariableLinkReport();
