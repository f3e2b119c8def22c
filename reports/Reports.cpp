// Staged: reports and document utilities before those services exist; see Reports.h.
#include "Reports.h"

int16 EndAssetCollection(int16 status) { return status; }
void ClearVariableLinkReport() {}
