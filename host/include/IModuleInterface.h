// Module interfaces: how plug-ins and outside modules serve each other's requests. A module puts
// an interface deriving from this one on the session; a sender queries the session for it by ID
// and hands it a request block that the sender owns (result, opcode and two record pointers).
#pragma once

#include "IPMUnknown.h"

class IModuleInterface : public IPMUnknown {
public:
    // Serves one request; the answer goes into the block and the records it points to.
    virtual void HandleRequest(void* block) = 0;
};
