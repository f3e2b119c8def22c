// The scripting-support module (module code "AQMS"): an IModuleInterface on the session under
// interface ID 0x12D800 that serves the run-script request 1201 (layout in RunScriptRecord.h).
#pragma once

#include "IModuleInterface.h"

constexpr InterfaceID IID_ISCRIPTINGSUPPORTMODULE{0x12D800};
constexpr ImplementationID kScriptingSupportModuleImpl{0x12D800};

class ScriptingSupportModule : public CPMUnknown<IModuleInterface> {
public:
    explicit ScriptingSupportModule(BossObject* boss) : CPMUnknown<IModuleInterface>(boss) {}

    // Serves request 1201; any other opcode, and a null block, is left unanswered (the sender's
    // preset stays). The block's result and the status record's int32 at 0 receive the status.
    void HandleRequest(void* block) override;
};
