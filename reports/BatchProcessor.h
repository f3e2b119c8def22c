// The batch processor of a plug-in (IVLMBatchProcessor on the host's session) and its responder
// to the document signals.
//
// The working state is module-level, one batch per plug-in (every plug-in that links this library
// has its own); the service object only forwards to it. A batch moves through the step states
// below, one per Step; the waits for an open and a close end when the responder hears the host's
// after-open and after-close signals, which the host sends while the open and close calls run.
//
// Staged: the processor's list is edited by adding files one at a time in the host's open-file
// chooser (EditItemList) or through AddBatchItem; the progress display is the host's progress run
// (titled by the owner's title), whose Cancel button is the batch's stop button.
#pragma once

#include "IDocument.h"
#include "IVLMBatchProcessor.h"

#include <string>
#include <vector>

constexpr ImplementationID kVLMBatchProcessorImpl{0x1B9C3A};
constexpr ClassID kVLMBatProcDocWatchBoss{0x1B9B5C};
constexpr ImplementationID kVLMBatProcDocWatchServiceProviderImpl{0x1B9C3B};
constexpr ImplementationID kVLMBatProcDocWatchResponderImpl{0x1B9C3C};
constexpr InterfaceID IID_IVLMBATPROCDOCWATCHSERVICEPROVIDER{0x1B9D3C};

constexpr const char* kBatProcDocWatchServiceName = "VLMBatProc DocWatch Responder Service";

// The progress texts, each followed by the current document's file name.
constexpr const char* kBatProcOpeningItemKey = "0x1B9D00kVLMBatProcProgressDialogOpeningItemKey";
constexpr const char* kBatProcProcessingItemKey = "0x1B9D00kVLMBatProcProgressDialogProcessingItemKey";
constexpr const char* kBatProcClosingItemKey = "0x1B9D00kVLMBatProcProgressDialogClosingItemKey";
constexpr const char* kBatProcCompletedItemKey = "0x1B9D00kVLMBatProcProgressDialogCompletedItemKey";
constexpr const char* kBatProcSkippedItemKey = "0x1B9D00kVLMBatProcProgressDialogSkippedItemKey";
// The title of the open-file chooser that adds documents to the list.
constexpr const char* kBatProcChooseFileTitleKey = "0x1B9D00kVLMBatProcEditListChooseFileDialogTitleKey1";

// The step states of a batch.
enum BatchStepState : int32 {
    kBatchStopped = -1,
    kBatchBegin = 0,          // every item marked not done, the first one current
    kBatchOpenItem = 1,       // open the current item's document
    kBatchWaitingOpen = 2,    // until the host reports the document opened
    kBatchProcessItem = 3,    // hand the document to the callback
    kBatchProcessing = 4,     // the callback is running
    kBatchCloseItem = 5,      // close the document unsaved
    kBatchWaitingClose = 6,   // until the host reports the document closed
    kBatchNextItem = 7,       // mark the item done or skipped, go on with the next
    kBatchEnded = 8,          // the list is through
};

// Resets the module-level state: no owner, an empty list, no batch, no callback.
void InitBatchProcessorState();
// Destroys the callback and forgets everything.
void FreeBatchProcessorState();

// Appends a document file (a UTF-8 path) to the list.
void AddBatchItem(const std::string& file);

class VLMBatchProcessor : public CPMUnknown<IVLMBatchProcessor> {
public:
    explicit VLMBatchProcessor(BossObject* boss) : CPMUnknown<IVLMBatchProcessor>(boss) {}
    // The processor lives as long as the session: a batch does not outlive it.
    ~VLMBatchProcessor() override;
    int32 SetOwner(PluginID ownerID, const PMString& title) override;
    int32 ClearOwner(PluginID ownerID) override;
    bool IsOwner(PluginID ownerID) const override;
    int32 GetVersion(int32& version) const override;
    int32 GetOwner(PluginID ownerID, PluginID& owner, PMString& title) const override;
    int32 GetTitle(PluginID ownerID, PMString& title) const override;
    int32 GetItemCount(PluginID ownerID, int32& count) const override;
    int32 GetItem(PluginID ownerID, int32 index, int16& done, std::string& file) const override;
    int32 GetItemName(PluginID ownerID, int32 index, PMString& name) const override;
    int32 GetItemFile(PluginID ownerID, int32 index, std::string& file) const override;
    int32 GetCurrentIndex(PluginID ownerID, int32& index) const override;
    int32 GetCurrentItemName(PluginID ownerID, PMString& name) const override;
    int32 GetCurrentItemFile(PluginID ownerID, std::string& file) const override;
    int32 EditItemList(PluginID ownerID) override;
    int32 ClearItemList(PluginID ownerID) override;
    int32 Start(PluginID ownerID, int16 openWindow, int16 progressMode,
                std::unique_ptr<IVLMBatchItemCallback>& callback) override;
    int32 Step(PluginID ownerID, int16& running) override;
    int32 Stop(PluginID ownerID, int16 destroyCallback, int16& stopped) override;
    bool IsRunning(PluginID ownerID) const override;
};

class IVLMBatProcDocWatchServiceProvider : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IVLMBATPROCDOCWATCHSERVICEPROVIDER;
    virtual PMString GetName() const = 0;
    virtual ServiceID GetDefaultServiceID() const = 0;
    // Appends the service IDs to `list`.
    virtual void GetServiceIDs(std::vector<ServiceID>& list) const = 0;
};

class VLMBatProcDocWatchServiceProvider : public CPMUnknown<IVLMBatProcDocWatchServiceProvider> {
public:
    explicit VLMBatProcDocWatchServiceProvider(BossObject* boss)
        : CPMUnknown<IVLMBatProcDocWatchServiceProvider>(boss) {}
    PMString GetName() const override;
    ServiceID GetDefaultServiceID() const override;
    void GetServiceIDs(std::vector<ServiceID>& list) const override;
};

// Ends the batch's waits: after-open ends the wait for an open, after-save and after-save-as the
// callback's run, after-close the wait for a close. Every other signal is ignored.
class VLMBatProcDocWatchResponder : public CPMUnknown<IResponder> {
public:
    explicit VLMBatProcDocWatchResponder(BossObject* boss) : CPMUnknown<IResponder>(boss) {}
    void Respond(IPMUnknown* signalMgr) override;
};
