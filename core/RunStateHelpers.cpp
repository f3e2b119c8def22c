// Product-mode names, the output-phase notice and the field-list order; see RunStateHelpers.h.
#include "RunStateHelpers.h"

#include "DataTagAttrIDs.h"
#include "EngineState.h"
#include "ISession.h"

ClassID GetTagAttributeClass(ClassID* classID) {
    const ClassID mode = gEngineState.ProductMode != kProductModeMerge ? kTGDataTagTextAttrBoss : kTGPXDataTagTextAttrBoss;
    if (classID) *classID = mode;
    return mode;
}

const char* GetProductModeName() {
    return gEngineState.ProductMode != kProductModeMerge ? kTarrigoProductWord : kPlexoraProductWord;
}

void NotifyOutputPhase(bool begin) {
    InterfacePtr<ITGPXOutputPhase> phase(GetExecutionContextSession(), UseDefaultIID());
    if (!phase) return;
    if (begin)
        phase->BeginOutput();
    else
        phase->EndOutput();
}

bool CompareFieldNumbers(const FieldListEntry& a, const FieldListEntry& b) { return a.fieldNumber < b.fieldNumber; }
