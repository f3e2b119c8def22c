// The batch processor; see BatchProcessor.h.
//
// Staged: the list is edited through the open-file chooser and AddBatchItem, and the progress
// display is the host's progress run, until the batch list dialog and the progress dialog exist.
#include "BatchProcessor.h"

#include "LayoutHelper.h"

#include "DocumentSignals.h"
#include "FieldData.h"
#include "FileChoosers.h"
#include "ILayoutView.h"
#include "IDataBase.h"
#include "ProgressRun.h"

#include <memory>

namespace {

struct BatchItem {
    int16 done = 0;  // 0 pending, 1 processed or skipped
    std::string file;
};

struct BatchProcessorState {
    PluginID owner;  // invalid when nobody owns the processor
    PMString title;
    std::vector<BatchItem> items;
    int32 currentIndex = -1;
    int32 state = kBatchStopped;
    UIDRef document;  // the document opened for the current item; invalid when none
    int16 openWindow = 0;
    int16 progressMode = 0;
    int16 stopFlag = 0;
    uint32 percentDone = 0;
    std::unique_ptr<IVLMBatchItemCallback> callback;
    // The progress display while it is open; its Cancel button is the batch's stop button.
    std::unique_ptr<ProgressRun> progress;
};

BatchProcessorState& State() {
    static BatchProcessorState state;
    return state;
}

constexpr int16 kCloseProgress = -1;

std::string FileName(const std::string& file) {
    const std::string::size_type slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

BatchItem* ItemAt(int32 index) {
    std::vector<BatchItem>& items = State().items;
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
    return &items[static_cast<std::size_t>(index)];
}

// The progress display: nothing without a progress mode; percent 0 opens it (a fresh run, so no
// stop is pending) and shows the text; a larger percent updates it while it is open; a negative
// percent closes it. Last, a stop the user asked for becomes the caller's stop flag.
void UpdateBatchProgress(const PMString& text, int32 percent, int16& stopFlag) {
    BatchProcessorState& state = State();
    if (state.progressMode == 0) return;
    if (percent < 0) {
        state.progress.reset();
    } else if (percent == 0 || state.progress) {
        if (!state.progress) state.progress = std::make_unique<ProgressRun>(state.title, 0, 100, true);
        state.progress->SetTaskText(text);
        state.progress->SetPosition(percent);
    }
    if (state.progress && state.progress->WasCancelled()) stopFlag = 1;
}

// The translated key followed by the current item's file name, untranslated.
void ShowItemProgress(const char* key, const BatchItem& item) {
    BatchProcessorState& state = State();
    PMString text(key, PMString::kTranslateDuringCall);
    PMString name;
    name.SetUTF8String(FileName(item.file));
    text.Append(name);
    UpdateBatchProgress(text, static_cast<int32>(state.percentDone), state.stopFlag);
}

// The document held for the current item while it is still open; a document someone else closed
// in the meantime is not touched again.
IDocument* HeldDocument() {
    IDataBase* db = State().document.GetDataBase();
    return db ? DocumentManager::FindDocument(db) : nullptr;
}


int32 OpenItem(BatchItem& item) {
    BatchProcessorState& state = State();
    state.document = UIDRef();
    ShowItemProgress(kBatProcOpeningItemKey, item);
    if (state.stopFlag) {
        state.state = kBatchProcessItem;
        return 0;
    }
    // A document the user has open already is left alone: the batch would otherwise close it
    // unsaved, and the host reports no open for it to wait on. The item is skipped.
    if (DocumentManager::FindDocumentByFile(item.file)) {
        state.state = kBatchProcessItem;
        return 0;
    }
    state.state = kBatchWaitingOpen;
    NoteSelfOpenedDocument(item.file.c_str());
    IDocument* doc = DocumentManager::OpenDocument(item.file);
    if (!doc) {
        state.state = kBatchProcessItem;
        ForgetSelfOpenedDocument();
        return 0;
    }
    state.document = UIDRef(doc->GetDocDataBase(), doc->GetDocDataBase()->GetRootUID());
    return state.openWindow ? VLMLayoutHelper().OpenDocumentWindow(state.document) : 0;
}

int32 ProcessItem(BatchItem& item) {
    BatchProcessorState& state = State();
    state.state = kBatchProcessing;
    ShowItemProgress(kBatProcProcessingItemKey, item);
    int32 result = 0;
    if (state.callback) {
        const int16 lastItem = state.currentIndex + 1 == static_cast<int32>(state.items.size()) ? 1 : 0;
        const UIDRef document = state.document;
        result = state.callback->ProcessItem(item.file, &document, lastItem, &state.stopFlag);
    }
    item.done = 1;
    state.state = kBatchCloseItem;
    return result;
}

int32 CloseItem(const BatchItem& item) {
    BatchProcessorState& state = State();
    ShowItemProgress(kBatProcClosingItemKey, item);
    IDocument* doc = HeldDocument();
    if (!doc) {
        state.state = kBatchNextItem;
        return 0;
    }
    state.state = kBatchWaitingClose;
    const ErrorCode closed = DocumentManager::CloseDocument(doc);
    // A close the host refused sends no signal: the batch does not wait for one.
    if (closed != kSuccess && state.state == kBatchWaitingClose) state.state = kBatchNextItem;
    return closed;
}

void NextItem() {
    BatchProcessorState& state = State();
    const BatchItem item = *ItemAt(state.currentIndex);
    ++state.currentIndex;
    uint32 done = 0;
    for (const BatchItem& each : state.items) done += each.done ? 1 : 0;
    state.percentDone = done * 100 / static_cast<uint32>(state.items.size());
    ShowItemProgress(state.document.GetDataBase() ? kBatProcCompletedItemKey : kBatProcSkippedItemKey, item);
    state.state = ItemAt(state.currentIndex) ? kBatchOpenItem : kBatchEnded;
}

}  // namespace

void InitBatchProcessorState() {
    // The callback and the progress display go first, while the rest of the state still stands.
    State().callback.reset();
    State().progress.reset();
    State() = BatchProcessorState{};
}

void FreeBatchProcessorState() { InitBatchProcessorState(); }

void AddBatchItem(const std::string& file) { State().items.push_back({0, file}); }

// ---- The service -------------------------------------------------------------------------------

VLMBatchProcessor::~VLMBatchProcessor() { FreeBatchProcessorState(); }

int32 VLMBatchProcessor::SetOwner(PluginID ownerID, const PMString& title) {
    State().owner = ownerID;
    State().title = title;
    return 0;
}

int32 VLMBatchProcessor::ClearOwner(PluginID) {
    State().owner = PluginID();
    State().title = PMString();
    return 0;
}

bool VLMBatchProcessor::IsOwner(PluginID ownerID) const { return ownerID == State().owner; }

int32 VLMBatchProcessor::GetVersion(int32& version) const {
    version = kVersion;
    return 0;
}

int32 VLMBatchProcessor::GetOwner(PluginID, PluginID& owner, PMString& title) const {
    owner = State().owner;
    title = State().title;
    return 0;
}

int32 VLMBatchProcessor::GetTitle(PluginID, PMString& title) const {
    title = State().title;
    return 0;
}

int32 VLMBatchProcessor::GetItemCount(PluginID, int32& count) const {
    count = static_cast<int32>(State().items.size());
    return 0;
}

int32 VLMBatchProcessor::GetItem(PluginID, int32 index, int16& done, std::string& file) const {
    const BatchItem* item = ItemAt(index);
    if (!item) return 1;
    done = item->done;
    file = item->file;
    return 0;
}

int32 VLMBatchProcessor::GetItemName(PluginID, int32 index, PMString& name) const {
    const BatchItem* item = ItemAt(index);
    if (!item) return 1;
    name.SetUTF8String(FileName(item->file));
    return 0;
}

int32 VLMBatchProcessor::GetItemFile(PluginID, int32 index, std::string& file) const {
    const BatchItem* item = ItemAt(index);
    if (!item) return 1;
    file = item->file;
    return 0;
}

int32 VLMBatchProcessor::GetCurrentIndex(PluginID, int32& index) const {
    index = State().currentIndex;
    return 1;
}

int32 VLMBatchProcessor::GetCurrentItemName(PluginID, PMString& name) const {
    if (const BatchItem* item = ItemAt(State().currentIndex)) name.SetUTF8String(FileName(item->file));
    return 1;
}

int32 VLMBatchProcessor::GetCurrentItemFile(PluginID, std::string& file) const {
    const BatchItem* item = ItemAt(State().currentIndex);
    if (!item) return 1;
    file = item->file;
    return 0;
}

int32 VLMBatchProcessor::EditItemList(PluginID) {
    // One document per chooser, appended in the order chosen, until the user cancels.
    const PMString title(kBatProcChooseFileTitleKey, PMString::kTranslateDuringCall);
    const std::vector<FileFilter> filters = {{"Documents", "*"}};
    int32 filterIndex = 0;
    for (std::string path; FileChoosers::ChooseFileToOpen(title, filters, filterIndex, true, path); path.clear())
        AddBatchItem(path);
    return 0;
}

int32 VLMBatchProcessor::ClearItemList(PluginID) {
    State().items.clear();
    return 0;
}

int32 VLMBatchProcessor::Start(PluginID ownerID, int16 openWindow, int16 progressMode,
                               std::unique_ptr<IVLMBatchItemCallback>& callback) {
    BatchProcessorState& state = State();
    if (ownerID != state.owner) return 0;
    state.openWindow = openWindow;
    state.progressMode = progressMode;
    if (callback) state.callback = std::move(callback);
    state.stopFlag = 0;
    state.percentDone = 0;
    state.state = kBatchBegin;
    UpdateBatchProgress(PMString(), 0, state.stopFlag);
    return 0;
}

int32 VLMBatchProcessor::Step(PluginID ownerID, int16& running) {
    BatchProcessorState& state = State();
    int32 result = 0;
    BatchItem* item = ItemAt(state.currentIndex);
    switch (state.state) {
        case kBatchBegin:
            for (BatchItem& each : state.items) each.done = 0;
            state.currentIndex = 0;
            state.state = kBatchOpenItem;
            break;
        case kBatchOpenItem:
            // A list with nothing (left) to open ends the batch.
            if (item)
                result = OpenItem(*item);
            else
                state.state = kBatchEnded;
            break;
        case kBatchProcessItem:
        case kBatchCloseItem:
        case kBatchNextItem:
            // The list emptied under a running batch: nothing is left to work on.
            if (!item) {
                state.state = kBatchEnded;
                break;
            }
            if (state.state == kBatchProcessItem)
                result = ProcessItem(*item);
            else if (state.state == kBatchCloseItem)
                result = CloseItem(*item);
            else
                NextItem();
            break;
        case kBatchEnded:
            state.currentIndex = -1;
            break;
        default:  // stopped, or waiting for the host or the callback
            break;
    }
    running = ownerID == state.owner && state.currentIndex != -1 ? 1 : 0;
    return result;
}

int32 VLMBatchProcessor::Stop(PluginID, int16 destroyCallback, int16& stopped) {
    BatchProcessorState& state = State();
    UpdateBatchProgress(PMString(), kCloseProgress, state.stopFlag);
    stopped = state.stopFlag;
    state.currentIndex = -1;
    if (destroyCallback) {
        state.callback.reset();
        state.state = kBatchStopped;
    }
    return 0;
}

bool VLMBatchProcessor::IsRunning(PluginID ownerID) const {
    return ownerID == State().owner && State().currentIndex != -1;
}

// ---- The responder ---------------------------------------------------------------------------

PMString VLMBatProcDocWatchServiceProvider::GetName() const {
    return PMString(kBatProcDocWatchServiceName, PMString::kDontTranslateDuringCall);
}

ServiceID VLMBatProcDocWatchServiceProvider::GetDefaultServiceID() const { return DocumentSignalServiceIDs().front(); }

void VLMBatProcDocWatchServiceProvider::GetServiceIDs(std::vector<ServiceID>& list) const {
    const std::vector<ServiceID>& ids = DocumentSignalServiceIDs();
    list.insert(list.end(), ids.begin(), ids.end());
}

void VLMBatProcDocWatchResponder::Respond(IPMUnknown* signalMgr) {
    InterfacePtr<IDocumentSignalData> data(signalMgr, UseDefaultIID());
    if (!data) return;
    BatchProcessorState& state = State();
    // Only the wait a signal ends moves the batch on: a document the user opens, saves or closes
    // between two steps must not make the batch process or close its document a second time.
    switch (data->GetSignal().Get()) {
        case kAfterOpenDocSignalResponderService.Get():
            if (state.state == kBatchWaitingOpen) state.state = kBatchProcessItem;
            return;
        case kAfterSaveDocSignalResponderService.Get():
        case kAfterSaveAsDocSignalResponderService.Get():
            if (state.state == kBatchProcessing) state.state = kBatchCloseItem;
            return;
        case kAfterCloseDocSignalResponderService.Get():
            if (state.state == kBatchWaitingClose) state.state = kBatchNextItem;
            return;
        default:
            return;
    }
}
