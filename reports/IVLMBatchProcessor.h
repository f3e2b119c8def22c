// The batch processor on the host's session: it works through a list of documents for the one
// plug-in that owns it, one step per call. The owner starts a batch with its item callback and
// calls Step once per idle tick: a document is opened, handed to the callback, closed unsaved and
// marked done (or skipped when it could not be opened). The steps that follow the opening and the
// closing of a document wait until the host has done it, which the processor's own responder to
// the document signals reports. The owner stops the batch when Step says it has ended. Start-up
// takes the ownership and shut-down gives it up; a session without a batch processor simply has
// no owner to register.
//
// The interface's operations in slot order, after the host's reference counting. Every operation
// but GetVersion takes the caller's owner ID first; only SetOwner, IsOwner, Start, Step (for its
// running answer) and IsRunning look at it. Results are 0 for success unless said otherwise.
#pragma once

#include "IPMUnknown.h"
#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <memory>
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
    // The version GetVersion writes.
    static constexpr int32 kVersion = 1;

    // Makes `ownerID` the owner and keeps its title (the owner's display name); returns 0.
    virtual int32 SetOwner(PluginID ownerID, const PMString& title) = 0;
    // Clears the owner and its title, whatever the ID given; returns 0.
    virtual int32 ClearOwner(PluginID ownerID) = 0;
    // True when `ownerID` is the owner.
    virtual bool IsOwner(PluginID ownerID) const = 0;
    // Writes kVersion; returns 0.
    virtual int32 GetVersion(int32& version) const = 0;
    // Writes the owner (an invalid ID when nobody owns the processor) and its title; returns 0.
    virtual int32 GetOwner(PluginID ownerID, PluginID& owner, PMString& title) const = 0;
    virtual int32 GetTitle(PluginID ownerID, PMString& title) const = 0;
    // The number of documents in the list; returns 0.
    virtual int32 GetItemCount(PluginID ownerID, int32& count) const = 0;
    // The item at `index` (from 0): its done flag (0 pending, 1 processed or skipped) and its
    // file. Returns 1, the outputs unchanged, when the index is outside the list.
    virtual int32 GetItem(PluginID ownerID, int32 index, int16& done, std::string& file) const = 0;
    // The item's file name without its folder; 1 when the index is outside the list.
    virtual int32 GetItemName(PluginID ownerID, int32 index, PMString& name) const = 0;
    // The item's file; 1 when the index is outside the list.
    virtual int32 GetItemFile(PluginID ownerID, int32 index, std::string& file) const = 0;
    // The index of the document being worked on, -1 when no batch is running. Always returns 1.
    virtual int32 GetCurrentIndex(PluginID ownerID, int32& index) const = 0;
    // The current document's file name when the current index is inside the list, else `name`
    // is left as it is. Always returns 1.
    virtual int32 GetCurrentItemName(PluginID ownerID, PMString& name) const = 0;
    // The current document's file; 1 when the current index is outside the list.
    virtual int32 GetCurrentItemFile(PluginID ownerID, std::string& file) const = 0;
    // Lets the user edit the processor's list; returns 0.
    virtual int32 EditItemList(PluginID ownerID) = 0;
    // Removes every item; returns 0. The list is not to be emptied while a batch runs.
    virtual int32 ClearItemList(PluginID ownerID) = 0;
    // Starts a batch over the list when `ownerID` is the owner: `openWindow` opens a layout window
    // for each document, a non-zero `progressMode` shows the progress display. The processor takes
    // `callback` (leaving it empty) and destroys the one it held; an empty `callback` keeps the
    // one held. When `ownerID` is not the owner nothing happens and the caller keeps its
    // callback. Returns 0.
    virtual int32 Start(PluginID ownerID, int16 openWindow, int16 progressMode,
                        std::unique_ptr<IVLMBatchItemCallback>& callback) = 0;
    // One step of the running batch. `running` is 1 while `ownerID` is the owner and the batch
    // has not ended, else 0. Returns the result of the host operation or the callback the step
    // ran, else 0; the processor does not stop on it.
    virtual int32 Step(PluginID ownerID, int16& running) = 0;
    // Ends the batch (whoever asks): closes the progress display, writes the stop flag to
    // `stopped` (non-zero when the user or a callback stopped the batch). With `destroyCallback`
    // the callback is destroyed and the processor stands stopped until the next Start. Returns 0.
    virtual int32 Stop(PluginID ownerID, int16 destroyCallback, int16& stopped) = 0;
    // True when `ownerID` is the owner and a batch is running.
    virtual bool IsRunning(PluginID ownerID) const = 0;
};
