// Staged: merge launch helpers before the host has views; see MergeLaunch.h.
#include "MergeLaunch.h"

void RefreshAllDocumentViews() {}
