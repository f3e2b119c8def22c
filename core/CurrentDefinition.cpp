// The current record definition; see CurrentDefinition.h.
#include "CurrentDefinition.h"

#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "RecordDefinition.h"
#include "RulesClient.h"

#include <string>

namespace {

// One alert per failed hand-over; the definition stays current either way.
void ReportRuleSetHandOver(int16 result) {
    switch (result) {
        case 0:
        case kModuleAbsentResult:
            return;
        case kMemoryFullError:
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
    SetCurrentDefinition(nullptr);

    // A caller may pass the current name itself: SetCurrentDefinitionName copies it safely.
    if (name && name[0] != 0) {
        SetCurrentDefinitionName(name);
    } else {
        SetCurrentDefinitionName(nullptr);
        RecordDefinition* first = nullptr;
        if (KeepFailure(GetDefinitionByIndex(0, &first, 0)) || !first) return;
        SetCurrentDefinitionName(first->Name());
    }

    RecordDefinition* definition = nullptr;
    const int16 lookup = FindDefinitionByName(GetCurrentDefinitionName(), &definition, 0);
    SetCurrentDefinition(definition);
    if (KeepFailure(lookup) || !definition) return;

    void* ruleSet = definition->RuleSetData2();
    ReportRuleSetHandOver(RulesSendRuleSetBlock(definition->Name(), ruleSet, GetMemoryBlockSize(ruleSet)));
}

