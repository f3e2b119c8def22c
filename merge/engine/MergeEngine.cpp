// Staged: the merge engine's services before the engine exists; see MergeEngine.h.
#include "MergeEngine.h"

int16 AllocBuildDocumentTables(int16 status) { return status; }
int16 FreeBuildDocumentTables(int16 status) { return status; }
