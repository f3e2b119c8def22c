// The batch processor on the host's session: it works through a list of documents for the one
// plug-in that owns it, one document per step. Start-up takes the ownership and shut-down gives it
// up; a session without a batch processor simply has no owner to register.
//
// The interface's operations in slot order, after the host's reference counting. Only the first
// two, the ones the data-merge plug-in calls, are declared; the later slots (owner and item
// queries, start, step and stop of a batch) come after them in the same order.
#pragma once

#include "IPMUnknown.h"
#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <string>

constexpr InterfaceID IID_IVLMBATCHPROCESSOR{0x1B9D02};

// The per-document callback of a batch: the processor calls ProcessItem once for each document,
// after opening it and before closing it unsaved, and owns the callback for the batch's length.
class IVLMBatchItemCallback {
public:
    virtual ~IVLMBatchItemCallback() = default;
    // `file` is the document's file (a UTF-8 path); `document` the opened document, invalid when
    // opening failed or the batch was stopped; `lastItem` 1 for the batch's last document.
    // Setting `*stopFlag` to 1 opens no further documents. Returns 0 or the status that stopped
    // the document.
    virtual int32 ProcessItem(std::string file, const UIDRef* document, int16 lastItem, int16* stopFlag) = 0;
};

class IVLMBatchProcessor : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IVLMBATCHPROCESSOR;
    // Makes `ownerID` the owner and keeps its title (the owner's display name); returns 0.
    virtual int32 SetOwner(PluginID ownerID, const PMString& title) = 0;
    // Clears the owner and its title, whatever the ID given; returns 0.
    virtual int32 ClearOwner(PluginID ownerID) = 0;
};
