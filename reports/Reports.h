// Services of reports and document utilities that start-up and shut-down call.
// Staged: no asset collection exists yet, so there is none to end.
#pragma once

#include "PMTypes.h"

// Frees the asset collection of a pre-flight run (none can be active yet); returns the status.
int16 EndAssetCollection(int16 status);
