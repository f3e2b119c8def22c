// The current record definition; see CurrentDefinition.h.
#include "CurrentDefinition.h"

#include "../data/DefinitionSet.h"
#include "../data/RecordDefinition.h"
#include "EngineState.h"
#include "Messages.h"
#include "MemoryShims.h"
#include "PStrings.h"
#include "RulesClient.h"

#include <string>

namespace {

// One alert per failed hand-over; the definition stays current either way.
void ReportRuleSetHandOver(int16 result) {
    switch (result) {
        case 0:
        case kRulesModuleAbsent:
            return;
        case kRulesModuleOutOfMemory:
            ReportErrorKey(kRulesModuleMemoryErrorKey);
            return;
        case kRulesModuleWrongVersion:
            ReportErrorKey(kRulesModuleVersionErrorKey);
            return;
        default: {
            PMString number(std::to_string(result).c_str());
            number.SetTranslatable(false);
            ReportErrorKeyWithArgs(kRulesModuleErrorKey, &number);
            return;
        }
    }
}

// The selection runs whatever status is pending (start-up selects after a damaged definitions
// file, and the rule set must still reach the rules plug-in): its own lookups start from 0, and
// only a failure of theirs replaces RunStatus, so that a pending status is never lost.
bool KeepFailure(int16 status) {
    if (status != 0) gEngineState.RunStatus = status;
    return status != 0;
}

}  // namespace

void SelectCurrentDefinition(const unsigned char* name) {
    EngineState& state = gEngineState;
    state.CurrentDefinition = nullptr;

    // The name is copied before the current name is overwritten: a caller may pass the current
    // name itself.
    unsigned char wanted[kDefinitionNameSize] = {0};
    if (name && name[0] != 0) {
        PStrCopyLimited(wanted, name, kDefinitionNameSize);
    } else {
        state.CurrentDefinitionName[0] = 0;
        RecordDefinition* first = nullptr;
        if (KeepFailure(GetDefinitionByIndex(0, &first, 0)) || !first) return;
        PStrCopyLimited(wanted, first->Name(), kDefinitionNameSize);
    }
    PStrCopy(state.CurrentDefinitionName, wanted);

    RecordDefinition* definition = nullptr;
    const int16 lookup = FindDefinitionByName(state.CurrentDefinitionName, &definition, 0);
    state.CurrentDefinition = definition;
    if (KeepFailure(lookup) || !definition) return;

    void* ruleSet = definition->RuleSetData2();
    ReportRuleSetHandOver(RulesSendRuleSetBlock(definition->Name(), ruleSet, GetMemoryBlockSize(ruleSet)));
}

