#include "JobDocuments.h"

#include "BuildTables.h"
#include "EngineState.h"
#include "FieldData.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "LayoutHelper.h"
#include "MainPrefs.h"
#include "MergeAssets.h"
#include "MergeRunState.h"
#include "PluginFolders.h"
#include "RequesterBookkeeping.h"
#include "ResourceCheck.h"

namespace {

struct JobDocumentState {
    UIDRef jobDocument;           // the open job document, or none
    std::string jobFile;          // the job copy in "TempFiles"
    std::string sourceFile;       // the file of the document last saved for a request
    bool jobCopyExists = false;   // the job copy was saved (op 530)
    bool sourceHadWindow = false; // the document saved for a request had a layout window
};

JobDocumentState& State() {
    static JobDocumentState state;
    return state;
}

constexpr int16 kRequesterFailed = -1;

// A failed document operation tells its requester before its code goes to the running status.
int16 Fail(int16 code) {
    NotifyRequesterDone(0, kRequesterFailed);
    return code;
}

// A non-zero running status passes through; the requester is told that nothing was done, so
// that it does not wait for a completion no host signal will bring.
int16 PassThrough(int16 status) {
    NotifyRequesterDone(0, kRequesterFailed);
    return status;
}


std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens `path` for a requester as a document the plug-in opens itself, without user interface,
// with a layout window when asked; null when nothing opens. A file the host has open already is
// handed back as it is: the host sends no open signal for it, so the requester is told here.
IDocument* OpenForRequest(const std::string& path, bool openWindow) {
    if (path.empty()) return nullptr;
    if (IDocument* open = DocumentManager::FindDocumentByFile(path)) {
        if (openWindow) (void)VLMLayoutHelper().OpenDocumentWindow(DocumentRootRef(open));  // the window is a courtesy
        NotifyRequesterDone(0, 0);
        return open;
    }
    NoteSelfOpenedDocument(path.c_str());
    IDocument* document = VLMLayoutHelper().OpenDocument(path, LayoutHelperUI::kSuppress, openWindow);
    // The document watch forgets the mark when it hears the open; a failed open sends no signal.
    if (!document) ForgetSelfOpenedDocument();
    return document;
}

}  // namespace

UIDRef DocumentRootRef(IDocument* document) {
    IDataBase* db = document ? document->GetDocDataBase() : nullptr;
    return db ? UIDRef(db, db->GetRootUID()) : UIDRef();
}

IDocument* OpenDocumentOf(const UIDRef& ref) {
    IDataBase* db = ref.GetDataBase();
    return db ? DocumentManager::FindDocument(db) : nullptr;
}

void ResetJobDocuments() { State() = JobDocumentState(); }

int16 SaveJobDocumentCopy(IDocument* document, int16 status) {
    if (status != 0) return PassThrough(status);
    const std::string file = document ? document->GetFilePath() : std::string();
    if (file.empty()) return Fail(kJobCopyNotSaved);
    std::string folder;
    if (GetPluginDataFolder(folder, kTempFilesFolderName) != 0) return Fail(kJobCopyNotSaved);
    const std::string jobFile = folder + "/" + FileNameOf(file);
    if (VLMLayoutHelper().SaveDocumentAs(document, jobFile, LayoutHelperUI::kSuppress) != kSuccess)
        return Fail(kJobCopyNotSaved);
    JobDocumentState& state = State();
    state.jobFile = jobFile;
    state.jobCopyExists = true;
    state.jobDocument = DocumentRootRef(document);
    return 0;
}

int16 SaveJobCopyForRequest(IDocument* document, int16 copyFonts, int16 status) {
    if (status != 0) return PassThrough(status);
    // A failed font copy is told to the user by the copy itself; the job copy goes on without them.
    if (copyFonts != 0 && MainPrefs.Get(kPrefCopyDocumentFonts) != 0) status = CopyDocumentFontsToTempFiles(document, status);
    status = SaveJobDocumentCopy(document, status);
    return status != 0 ? status : SnapshotBuildTables(status);
}

int16 OpenJobDocument(UIDRef* document, int16 status) {
    if (status != 0) return PassThrough(status);
    JobDocumentState& state = State();
    if (state.jobDocument.GetDataBase()) {
        NotifyRequesterDone(0, 0);
        return 0;
    }
    const bool window = MainPrefs.Get(kPrefOpenJobDocuments) == 0;
    IDocument* opened = OpenForRequest(state.jobFile, window);
    if (!opened) return Fail(kJobDocumentNotOpened);
    state.jobDocument = DocumentRootRef(opened);
    if (document) *document = state.jobDocument;
    return 0;
}

int16 OpenJobDocumentForRequest(UIDRef* document, int16 status) {
    const bool wasOpen = State().jobDocument.GetDataBase() != nullptr;
    status = OpenJobDocument(document, status);
    // A job document that was open already keeps the tables it has.
    if (status != 0 || wasOpen) return status;
    return RestoreBuildTables(status);
}

int16 CloseJobDocument(UIDRef* document, int16 status) {
    if (status != 0) return PassThrough(status);
    JobDocumentState& state = State();
    if (document) *document = UIDRef();
    if (!state.jobDocument.GetDataBase()) {
        NotifyRequesterDone(0, 0);
        return 0;
    }
    IDocument* open = OpenDocumentOf(state.jobDocument);
    if (!open) {
        // Someone closed it already: nothing is left to close, and no close signal will come.
        state.jobDocument = UIDRef();
        NotifyRequesterDone(0, 0);
        return 0;
    }
    if (VLMLayoutHelper().CloseDocument(open, LayoutHelperUI::kSuppress) != kSuccess)
        return Fail(kJobDocumentNotClosed);
    state.jobDocument = UIDRef();
    return 0;
}

int16 SaveDocumentForRequest(IDocument* document, int16 status) {
    if (status != 0) return PassThrough(status);
    if (!document || document->GetFilePath().empty()) return Fail(kSaveForRequestFailed);
    const VLMLayoutHelper helper;
    const UIDRef ref = DocumentRootRef(document);
    if (gEngineState.RequestRunActive != 0) {
        if (helper.SaveDocumentAs(document, document->GetFilePath(), LayoutHelperUI::kSuppress) != kSuccess)
            return Fail(kSaveForRequestFailed);
    } else if (ref.GetDataBase()->IsModified()) {
        int16 canSave = 0;
        // A document that has changes and cannot be saved, or whose save fails, is not saved: the
        // requester must not go on as if it were.
        if (helper.SaveModifiedDocument(ref, LayoutHelperUI::kSuppress, &canSave) != 0 || canSave == 0)
            return Fail(kSaveForRequestFailed);
    } else {
        // Nothing to save: no save signal comes, so the requester is told here.
        NotifyRequesterDone(0, 0);
    }
    JobDocumentState& state = State();
    state.sourceFile = document->GetFilePath();
    state.sourceHadWindow = helper.HasDocumentWindow(ref);
    return 0;
}

int16 OpenDocumentForRequest(UIDRef* document, int16 status) {
    if (status != 0) return PassThrough(status);
    const JobDocumentState& state = State();
    IDocument* opened = OpenForRequest(state.sourceFile, state.sourceHadWindow);
    if (!opened) return Fail(kSourceDocumentNotOpened);
    if (document) *document = DocumentRootRef(opened);
    return 0;
}

int16 OpenSetDocument(int16 status) {
    MergeRunRecord& run = EditMergeRunState();
    if (OpenDocumentOf(run.runDocument)) {
        // The run works in the target document itself: the tables start afresh for it, and no
        // job copy is taken.
        run.jobDocumentOwned = 0;
        status = ResetBuildTables(run.runDocument, status);
        SetBuildSnapshotTaken(1);
        return status;
    }
    run.jobDocumentOwned = 1;
    UIDRef opened;
    if (GetBuildSnapshotTaken() != 0) {
        status = OpenJobDocument(&opened, status);
        if (status != 0) return status;
        run.runDocument = State().jobDocument;
        return RestoreBuildTables(status);
    }
    status = OpenDocumentForRequest(&opened, status);
    if (status != 0) return status;
    run.runDocument = opened;
    return ResetBuildTables(opened, status);
}

bool GetAssetBaseFolder(IDataBase* database, char* buffer, int32 size) {
    const JobDocumentState& state = State();
    if (state.jobDocument.GetDataBase() && !state.sourceFile.empty())
        return GetFileFolder(state.sourceFile, buffer, size);
    return GetDocumentFolder(database, buffer, size);
}

UIDRef GetJobDocument() { return State().jobDocument; }
const std::string& GetJobDocumentFile() { return State().jobFile; }
const std::string& GetSourceDocumentFile() { return State().sourceFile; }
bool HasJobCopy() { return State().jobCopyExists; }
void ClearJobCopyFlag() { State().jobCopyExists = false; }
