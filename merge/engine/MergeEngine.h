// The merge engine's services that start-up, shut-down and the idle task call (the catalog runner
// is merge/engine/CatalogRunner).
// Staged: the merge-mode run state machine does not exist yet; it takes the running status and
// returns it unchanged, having nothing to do.
#pragma once

#include "PMTypes.h"

// One step of the merge-mode run state machine (no run can be set up yet); returns the status.
[[nodiscard]] int16 RunPostMergeSteps(int16 status);
