// The merge engine's services as they stand before the engine exists; see MergeEngineLeast.h.
#include "MergeEngineLeast.h"

int16 AllocBuildDocumentTables(int16 status) { return status; }
int16 FreeBuildDocumentTables(int16 status) { return status; }
int16 WriteDefaultTransTable(int16 status) { return status; }
int16 RunPendingMerge(int16 status) { return status; }
int16 RunPostMergeSteps(int16 status) { return status; }
