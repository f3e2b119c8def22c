// Reports and document utilities as they stand before those services exist; see ReportsLeast.h.
#include "ReportsLeast.h"

int16 EndAssetCollection(int16 status) { return status; }
