// The current record definition; see CurrentDefinitionState.h.
#include "CurrentDefinitionState.h"

#include "PStrings.h"

namespace {

struct CurrentDefinitionState {
    unsigned char name[kDefinitionNameSize] = {};
    RecordDefinition* definition = nullptr;  // not owned; the set owns it
};

CurrentDefinitionState gCurrent;

}  // namespace

const unsigned char* GetCurrentDefinitionName() { return gCurrent.name; }

RecordDefinition* GetCurrentDefinition() { return gCurrent.definition; }

void SetCurrentDefinitionName(const unsigned char* name) {
    // Copied through a buffer of its own: a caller may pass the current name itself.
    unsigned char wanted[kDefinitionNameSize] = {0};
    if (name) PStrCopyLimited(wanted, name, kDefinitionNameSize);
    PStrCopy(gCurrent.name, wanted);
}

void SetCurrentDefinition(RecordDefinition* definition) { gCurrent.definition = definition; }

void ForgetCurrentDefinitionIf(const RecordDefinition* definition) {
    if (definition && gCurrent.definition == definition) gCurrent.definition = nullptr;
}

void ClearCurrentDefinition() { gCurrent = CurrentDefinitionState{}; }
