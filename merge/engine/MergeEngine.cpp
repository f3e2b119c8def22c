// Staged: the merge engine's services before the engine exists; see MergeEngine.h.
#include "MergeEngine.h"

int16 RunPostMergeSteps(int16 status) { return status; }
