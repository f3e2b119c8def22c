// The merge engine's services that start-up, shut-down and the idle task call (the catalog runner
// is merge/engine/CatalogRunner).
// Staged: the engine's build tables and the merge-mode run state machine do not exist yet; each
// service takes the running status and returns it unchanged, having nothing to do.
#pragma once

#include "PMTypes.h"

// Allocates the build-document mapping tables (nothing to allocate yet); returns the status.
[[nodiscard]] int16 AllocBuildDocumentTables(int16 status);
// Frees the build-document mapping tables (none are held yet); returns the status.
[[nodiscard]] int16 FreeBuildDocumentTables(int16 status);
// One step of the merge-mode run state machine (no run can be set up yet); returns the status.
[[nodiscard]] int16 RunPostMergeSteps(int16 status);
