// The scripting-support module (module code "AQMS"): an IModuleInterface on the session under
// interface ID 0x12D800 that serves the run-script request 1201 (layout in RunScriptRecord.h) and
// the two requests on a page item's label that scripts read and set: 1236 reads it, 1259 sets it
// (layout in ItemLabelRecord.h).
#pragma once

#include "IModuleInterface.h"

constexpr InterfaceID IID_ISCRIPTINGSUPPORTMODULE{0x12D800};
constexpr ImplementationID kScriptingSupportModuleImpl{0x12D800};

class ScriptingSupportModule : public CPMUnknown<IModuleInterface> {
public:
    explicit ScriptingSupportModule(BossObject* boss) : CPMUnknown<IModuleInterface>(boss) {}

    // Serves requests 1201, 1236 and 1259; any other opcode, and a null block, is left unanswered
    // (the sender's preset stays). The block's result and the status record's int32 at 0 receive
    // the status.
    void HandleRequest(void* block) override;

private:
    void RunScript(void* block);
    void ServeItemLabel(void* block, int32 opcode);
};
