// Product-mode names, the output-phase notice, the end-of-run table clearing, the parent-page
// reapplication and the field-list order; see RunStateHelpers.h.
#include "RunStateHelpers.h"

#include "DataTagAttrIDs.h"
#include "DocumentUtilities.h"
#include "EngineState.h"
#include "ISession.h"
#include "PlacedPictureTable.h"

ClassID GetTagAttributeClass(ClassID* classID) {
    // Merge mode is the only one tested for, here and in GetProductModeName, so a product mode
    // added later gets the class and word of catalog mode.
    const ClassID mode = gEngineState.ProductMode != kProductModeMerge ? kTGDataTagTextAttrBoss : kTGPXDataTagTextAttrBoss;
    if (classID) *classID = mode;
    return mode;
}

const char* GetProductModeName() {
    return gEngineState.ProductMode != kProductModeMerge ? kTarrigoProductWord : kPlexoraProductWord;
}

void NotifyOutputPhase(bool begin) {
    // UseDefaultIID takes the ID from the interface's kDefaultIID; the pointer releases its
    // reference on return.
    InterfacePtr<ITGPXOutputPhase> phase(GetExecutionContextSession(), UseDefaultIID());
    if (!phase) return;
    if (begin)
        phase->BeginOutput();
    else
        phase->EndOutput();
}

void ClearPlacedPictureTable() { EmptyPlacedPictureTable(); }

int32 ReapplyParentPages(const UIDRef& document, int32 masterIndex) {
    return ApplyMasterSpreadToPages(document, &masterIndex);
}

// The comparison must stay strict: two entries numbered 3 answer false both ways, as std::sort
// requires of equal elements.
bool CompareFieldNumbers(const FieldListEntry& a, const FieldListEntry& b) { return a.fieldNumber < b.fieldNumber; }
