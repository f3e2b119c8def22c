// Merge launch helpers as they stand before the host has views; see MergeLaunchLeast.h.
#include "MergeLaunchLeast.h"

void RefreshAllDocumentViews() {}
