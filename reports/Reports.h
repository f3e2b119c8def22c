// Services of reports and document utilities that start-up and shut-down call.
// Staged: no asset collection exists yet, so there is no collection to end, and no variable-link
// report lists to free.
#pragma once

#include "PMTypes.h"

// Frees the asset collection of a pre-flight run (none can be active yet); returns the status.
[[nodiscard]] int16 EndAssetCollection(int16 status);

// Frees the variable-link report's entry lists (none are kept yet).
void ClearVariableLinkReport();
