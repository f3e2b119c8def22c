#include "DefinitionRuleSet.h"

#include "DefinitionSet.h"
#include "RecordDefinition.h"

#include <cstring>

int16 StoreDefinitionRuleSet(DefinitionSet* set, RecordDefinition* definition, const void* bytes, int32 length,
                             int16 status) {
    if (status != 0 || !set || !definition) return status;
    if (length != kKeepRuleSetBlock) {
        if (length < 0 || (!bytes && length != 0)) return status;
        // The copy is made before the old block goes, so that running out of memory loses nothing.
        void* copy = AllocTrackedBlock(length, &set->pool);
        if (!copy) return kRuleSetBlockNoMemory;
        if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
        FreeTrackedBlock(definition->RuleSetData2(), &set->pool);
        definition->SetRuleSetData2(copy);
    }
    definition->Set(kDefRuleSetFlag, uint8(1));
    MarkDefinitionSetDirty(set);
    return 0;
}
