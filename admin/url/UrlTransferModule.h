// The session's URL transfer module (implementation of IUrlTransferModule). VRQ Ostrel-UI
// registers it as an add-in of the session.
#pragma once

#include "IUrlTransferModule.h"

class UrlTransferModule : public CPMUnknown<IUrlTransferModule> {
public:
    explicit UrlTransferModule(BossObject* boss);

    // Sets the block's result to 0, then serves the fetch and the download; any other opcode, or
    // a block without an extended record, gets kUrlUnknownRequest. A null block is ignored.
    void HandleRequest(void* block) override;
    UrlTransferLimits GetLimits() const override;
    void SetLimits(const UrlTransferLimits& limits) override;

private:
    UrlTransferLimits fLimits;
};
