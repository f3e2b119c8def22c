// The document watch; see DocumentWatch.h.
#include "DocumentWatch.h"

#include "DataPreview.h"
#include "DocumentDefinitions.h"
#include "DocumentSetup.h"
#include "DocumentSignals.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "FieldData.h"
#include "MainPrefsBlock.h"
#include "MergeRunState.h"
#include "Messages.h"
#include "ModuleRequestService.h"
#include "RequesterBookkeeping.h"

#include <cstring>

namespace {

// The preview is left open while the engine fills a record set into its document.
bool IsRecordSetRunning() { return GetRunState() == kMergeRunRecordSets; }

// Documents are told apart by their database: a revert gives a document a new object, not a new
// database.
bool IsPreviewDocument(const IDataBase* document) {
    const IDataBase* preview = GetDataPreviewDocument().GetDataBase();
    return preview != nullptr && preview == document;
}

// The document the preview shows cannot be saved or reverted while the preview is open with print
// simulation on: the preview would show a file that no longer holds what it shows. True when the
// operation was refused (after the alert `key`).
bool RefuseForPreview(const IDataBase* document, const char* key) {
    if (!IsPreviewDocument(document) || MainPrefs.Get(kPrefPreviewPrintSimulation) == 0 || !IsDataPreviewOpen())
        return false;
    ReportErrorKey(key);
    ErrorUtils::PMSetGlobalErrorCode(kFailure);
    return true;
}

// After a close: the new front document's setup and definition, or no setup without documents.
void FollowFrontDocumentAfterClose() {
    EngineState& state = gEngineState;
    if (state.MergeOnDocumentRunning) return;
    if (IDocument* front = GetFrontDocument())
        LoadDocumentMergeSetup(front);
    else
        std::memset(state.CurrentSetupRecord, 0, sizeof state.CurrentSetupRecord);
    RequestPaletteReload();
}

}  // namespace

// ---- Service provider ----------------------------------------------------------------------

PMString TGPXDocWatchServiceProvider::GetName() const {
    return PMString(kDocWatchServiceName, PMString::kDontTranslateDuringCall);
}

ServiceID TGPXDocWatchServiceProvider::GetDefaultServiceID() const { return DocumentSignalServiceIDs().front(); }

void TGPXDocWatchServiceProvider::GetServiceIDs(std::vector<ServiceID>& list) const {
    const std::vector<ServiceID>& ids = DocumentSignalServiceIDs();
    list.insert(list.end(), ids.begin(), ids.end());
}

// ---- Responder -------------------------------------------------------------------------------

void TGPXDocWatchResponder::AttachObserver() const {
    InterfacePtr<ITGPXDocWatchObserver> observer(this, UseDefaultIID());
    if (observer) observer->Attach();
}

void TGPXDocWatchResponder::DetachObserver() const {
    InterfacePtr<ITGPXDocWatchObserver> observer(this, UseDefaultIID());
    if (observer) observer->Detach();
}

void TGPXDocWatchResponder::Respond(IPMUnknown* signalMgr) {
    InterfacePtr<IDocumentSignalData> data(signalMgr, UseDefaultIID());
    if (!data) return;
    const uint32 signal = data->GetSignal().Get();
    IDataBase* database = data->GetDocument().GetDataBase();
    // Taken from the database each time: a revert replaces the document object.
    IDocument* document = GetDocument(database);

    switch (signal) {
        case kBeforeNewDocSignalResponderService.Get():  // a preview between record sets gives way to it
            if (IsDataPreviewOpen() && !IsRecordSetRunning()) CloseDataPreview();
            return;
        case kAfterNewDocSignalResponderService.Get():
            StoreSetupWithDocument(document);
            AttachObserver();
            return;
        case kAfterOpenDocSignalResponderService.Get():
            SetDocumentOpenedFlag(1);
            AttachObserver();
            // A document the user opens gets its setup when it comes to front (the observer); one
            // the plug-in opened itself may never come to front, so it gets it here.
            if (IsSelfOpenedDocument(document)) {
                LoadDocumentMergeSetup(document);
                ForgetSelfOpenedDocument();
            }
            NotifyRequesterDone(0, 0);
            return;
        case kBeforeSaveDocSignalResponderService.Get():
        case kBeforeSaveAsDocSignalResponderService.Get():
            // A refused save writes nothing, so the setup is not stored for it either.
            if (RefuseForPreview(database, kDataPreviewSaveDocErrorKey)) return;
            StoreSetupWithDocument(document);
            return;
        case kAfterSaveDocSignalResponderService.Get():
        case kAfterSaveAsDocSignalResponderService.Get():
            NotifyRequesterDone(0, 0);
            return;
        case kBeforeSaveACopyDocSignalResponderService.Get():
            StoreSetupWithDocument(document);
            return;
        case kBeforeRevertDocSignalResponderService.Get():
            (void)RefuseForPreview(database, kDataPreviewRevertDocErrorKey);  // the refusal is the error code
            return;
        case kAfterRevertDocSignalResponderService.Get():
            LoadDocumentMergeSetup(document);
            return;
        case kBeforeCloseDocSignalResponderService.Get():
            if (IsPreviewDocument(database) && IsDataPreviewOpen()) CloseDataPreview();
            return;
        case kAfterCloseDocSignalResponderService.Get():  // the document has left the list, the front moved on
            FollowFrontDocumentAfterClose();
            NotifyRequesterDone(0, 0);
            DetachObserver();
            return;
        default:
            return;
    }
}

// ---- Observer --------------------------------------------------------------------------------

namespace {

InterfacePtr<ISubject> DocumentListSubject() {
    return InterfacePtr<ISubject>(DocumentManager::GetDocumentList(), IID_IDOCUMENTLISTSUBJECT);
}

int32 OpenDocumentCount() {
    IDocumentList* list = DocumentManager::GetDocumentList();
    return list ? list->GetDocCount() : 0;
}

}  // namespace

TGPXDocWatchObserver::~TGPXDocWatchObserver() {
    // The list must not keep a pointer to an observer that is gone.
    InterfacePtr<ISubject> subject = DocumentListSubject();
    if (subject) subject->DetachObserver(this, IID_IDOCUMENTLIST_PROTOCOL, IID_ITGPXDOCWATCHOBSERVER);
}

void TGPXDocWatchObserver::Attach() {
    // The first document starts the watch; later ones find it running.
    if (OpenDocumentCount() > 1) return;
    InterfacePtr<ISubject> subject = DocumentListSubject();
    if (!subject || subject->IsAttached(this, IID_IDOCUMENTLIST_PROTOCOL, IID_ITGPXDOCWATCHOBSERVER)) return;
    subject->AttachObserver(this, IID_IDOCUMENTLIST_PROTOCOL, IID_ITGPXDOCWATCHOBSERVER);
}

void TGPXDocWatchObserver::Detach() {
    if (OpenDocumentCount() > 0) return;
    InterfacePtr<ISubject> subject = DocumentListSubject();
    if (!subject || !subject->IsAttached(this, IID_IDOCUMENTLIST_PROTOCOL, IID_ITGPXDOCWATCHOBSERVER)) return;
    subject->DetachObserver(this, IID_IDOCUMENTLIST_PROTOCOL, IID_ITGPXDOCWATCHOBSERVER);
}

void TGPXDocWatchObserver::Update(ClassID theChange, ISubject*, ProtocolID protocol, void*) {
    EngineState& state = gEngineState;
    IDocument* front = GetFrontDocument();
    // The preview belongs to its document: another one in front closes it.
    if (IsDataPreviewOpen() && !IsRecordSetRunning() && !(front && IsPreviewDocument(front->GetDocDataBase())))
        CloseDataPreview();
    if (theChange != kFrontDocumentChangedMessage || protocol != IID_IDOCUMENTLIST_PROTOCOL) return;
    if (state.MergeOnDocumentRunning || IsPreviewRun() || !front) return;
    FollowFrontDocumentDefinition(front);
    RequestPaletteReload();
}
