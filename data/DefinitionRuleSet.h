// The rule set of a definition as the rules plug-in hands it back after the user edited rules.
//
// The rules plug-in owns the rules' format: a definition keeps its rule set as an opaque block
// (`ruleSetData2`, the block handed to the rules plug-in whenever the definition becomes current)
// and a flag that says the definition uses a rule set. Storing marks the set changed, so that the
// next idle tick writes the user's definitions file.
#pragma once

#include "PMTypes.h"

struct DefinitionSet;
struct RecordDefinition;

// The length that keeps the definition's rule-set block as it is.
constexpr int32 kKeepRuleSetBlock = -1;

// Marks the definition's rule set as used and, unless `length` is kKeepRuleSetBlock, replaces
// its rule-set block by a pool copy of the `length` bytes at `bytes` (null only for 0 bytes);
// then marks the set dirty. kRuleSetBlockNoMemory (317) when the copy cannot be had: the
// definition and the set are then left as they were. Nothing for a missing set or definition.
// Takes the running status last and returns it unchanged when it is not 0.
[[nodiscard]] int16 StoreDefinitionRuleSet(DefinitionSet* set, RecordDefinition* definition, const void* bytes,
                                           int32 length, int16 status);
