// Selection of the current record definition.
//
// The definition set keeps the current definition's name and a pointer into the set
// (data/CurrentDefinitionState.h). The pointer does not survive a reload of the set: every
// caller that needs the current definition takes it from RefreshCurrentDefinition (in the
// definition set), which finds it again by name.
#pragma once

#include "IVLMMemoryAlloc.h"
#include "ModuleRequest.h"
#include "PMTypes.h"

struct RecordDefinition;

// Handing a rule set to the rules plug-in: 0, or kModuleAbsentResult when the plug-in is not
// loaded, is no failure. kMemoryFullError and the failures below have alerts of their own; any
// other value shows the general one.
constexpr int16 kRulesModuleWrongVersion = -1024;
constexpr const char* kRulesModuleMemoryErrorKey = "0x1B9E00kTGPXCodexaModuleMemoryError";
constexpr const char* kRulesModuleVersionErrorKey = "0x1B9E00kTGPXCodexaModuleVersionError";
constexpr const char* kRulesModuleErrorKey = "0x1B9E00kTGPXCodexaModuleError";  // ^1: the result

// Makes the definition called `name` (a length-prefixed string) current; an empty or missing name
// selects the first definition of the set. The name becomes the current name; the definition
// found (or none) the current definition, and a failed lookup's status to RunStatus. When a
// definition was found its rule set is handed to the rules plug-in; a failed hand-over shows one
// alert and leaves RunStatus and the current definition as they are. An unknown name leaves no
// definition current, without an alert. Runs whatever RunStatus holds on entry and keeps a
// pending status unless a lookup of its own fails.
void SelectCurrentDefinition(const unsigned char* name);

