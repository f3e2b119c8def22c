// Services of reports and document utilities that start-up and shut-down call.
// Staged: the asset collection does not exist yet; the batch processor's interface is its real form.
#pragma once

#include "IPMUnknown.h"
#include "PMTypes.h"

// The batch processor on the host's session: it works through a list of documents for the one
// plug-in that owns it. Start-up takes the ownership and shut-down gives it up; a session without
// a batch processor simply has no owner to register.
constexpr InterfaceID IID_IVLMBATCHPROCESSOR{0x1B9D02};

class IVLMBatchProcessor : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IVLMBATCHPROCESSOR;
    // Stores the owner's plug-in ID and title (a length-prefixed string); returns 0.
    virtual int16 SetOwner(PluginID owner, const unsigned char* title) = 0;
    // Clears the owner ID and title, whatever the ID given; returns 0.
    virtual int16 ClearOwner(PluginID owner) = 0;
};

// Frees the asset collection of a pre-flight run (none can be active yet); returns the status.
int16 EndAssetCollection(int16 status);
