// Staged: reports and document utilities before those services exist; see Reports.h.
#include "Reports.h"

void ApplyTranslationTable(uint8*, int32*) {}

int16 EndAssetCollection(int16 status) { return status; }
void ClearVariableLinkReport() {}
