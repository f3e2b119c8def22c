// The merge engine's services that start-up and shut-down call (the catalog runner is
// merge/engine/CatalogRunner, the merge-mode run state machine merge/engine/MergeRun).
// Staged: the engine's build tables do not exist yet; each service takes the running status and
// returns it unchanged, having nothing to do.
#pragma once

#include "PMTypes.h"

// Allocates the build-document mapping tables (nothing to allocate yet); returns the status.
[[nodiscard]] int16 AllocBuildDocumentTables(int16 status);
// Frees the build-document mapping tables (none are held yet); returns the status.
[[nodiscard]] int16 FreeBuildDocumentTables(int16 status);
