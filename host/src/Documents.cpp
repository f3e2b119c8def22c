// Documents: the document boss, the document list, document signals and the document file.
#include "DataBase.h"
#include "HostFiles.h"
#include "layout/LayoutInternal.h"
#include "ui/MenuInternal.h"
#include "workspace/WorkspaceInternal.h"

#include "ErrorUtils.h"
#include "CommandFile.h"
#include "ICommand.h"
#include "IDocument.h"
#include "ILayoutView.h"
#include "IPMStream.h"
#include "Services.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

using namespace hostimpl;

namespace hostimpl {

// CRC-32 in its reflected form: the register starts at all ones, takes the bytes lowest bit first
// and is inverted at the end. The nine bytes "123456789" give 0xCBF43926, and empty input gives 0.
// Stored files depend on this exact result, so a faster version must return the same values.
uint32 Crc32(const uint8* data, size_t size) {
    uint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The term 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied or left out without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// An empty path matches nothing, not even another empty one, so two documents without a file are
// never taken for the same file. The paths are made absolute and normalised first, so "x/../b" and
// "b" match from the same directory. The weak form also accepts a path whose last parts do not
// exist yet, as with the target of a first save.
bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return ca == cb;
}

// Takes apart what Serialise puts together: 8 bytes of magic, 4 of version, the body, 4 of
// checksum. The version is set only once the checksum has matched, and the place and size of the
// body only for kSound, so a caller must look at the result before it uses them.
FileFrame CheckFileFrame(const std::vector<uint8>& bytes, const char (&magic)[8], uint32 expectedVersion,
                         uint32& version, size_t& bodyAt, size_t& bodySize) {
    constexpr size_t kVersionSize = 4, kCrcSize = 4;
    // The size test has to come first: it keeps memcmp inside the buffer and the subtraction below
    // from wrapping. The least that passes is 8 + 4 + 4 = 16 bytes, which is a frame with an empty
    // body.
    if (bytes.size() < sizeof magic + kVersionSize + kCrcSize || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
        return FileFrame::kForeign;
    }
    const size_t end = bytes.size() - kCrcSize;
    MemoryReadStream crc(bytes.data() + end, kCrcSize);
    crc.SetByteOrder(IPMStream::ByteOrder::kBigEndian);
    uint32 stored = 0;
    crc.XferUInt32(stored);
    // The checksum is compared before the version is read, so a version field with flipped bits is
    // reported as damage and not as another format.
    if (stored != Crc32(bytes.data(), end)) return FileFrame::kDamaged;
    MemoryReadStream head(bytes.data() + sizeof magic, kVersionSize);
    head.SetByteOrder(IPMStream::ByteOrder::kBigEndian);
    head.XferUInt32(version);
    if (version != expectedVersion) return FileFrame::kOtherVersion;
    bodyAt = sizeof magic + kVersionSize;
    // For a file of 100 bytes, end is 96, the body starts at 12 and is 84 bytes long.
    bodySize = end - bodyAt;
    return FileFrame::kSound;
}

}  // namespace hostimpl

namespace {

constexpr ImplementationID kDocumentImpl{0x7F010201};
constexpr ImplementationID kDocumentListImpl{0x7F010202};
constexpr ImplementationID kDocumentSignalDataImpl{0x7F010203};

// The document file: a magic word, the format version, the database, and a checksum of all
// that precedes it. Everything is big-endian.
constexpr char kFileMagic[8] = {'P', 'M', 'H', 'D', 'O', 'C', '\r', '\n'};
// CheckFileFrame asks for exactly this number, so raising it makes files written before the change
// fail to open unless reading them is added.
constexpr uint32 kFileVersion = 1;

// The persistent object at the root of a document's database. The name and the workspace UID
// travel through ReadWrite; the file path does not, and is set from outside after an open, a save
// or a revert.
class Document : public CPMUnknown<IDocument> {
public:
    explicit Document(BossObject* boss) : CPMUnknown<IDocument>(boss) {}
    PMString GetName() const override { return fName; }
    void SetName(const PMString& name) override {
        // PreDirty is called ahead of the assignment, while the object still holds its old value.
        // SetDocWorkSpace keeps the same order.
        PreDirty();
        SetNameQuietly(name);
    }
    std::string GetFilePath() const override { return fPath; }
    IDataBase* GetDocDataBase() const override { return fBoss->GetDataBase(); }
    UID GetDocWorkSpace() const override { return fWorkspace; }
    void SetDocWorkSpace(UID workspace) override {
        PreDirty();
        fWorkspace = workspace;
    }
    // One routine serves both directions, so the order of the transfers, name and then workspace,
    // is the stored format. Changing it makes existing files unreadable.
    void ReadWrite(IPMStream* s, ImplementationID) override {
        // The name is written for the record; a document that has a file is named by its file,
        // so reading (a revert, an undo) leaves that name alone.
        PMString name = fName;
        // The transfer goes through a local copy, so that on reading fName can keep its value when
        // the document has a file.
        name.ReadWrite(s);
        if (!s->IsWriting() && fPath.empty()) SetNameQuietly(name);
        s->XferUID(fWorkspace);
    }
    // The file is where the document is, not part of it: following it is no edit of the document.
    void SetFile(const std::string& path) {
        fPath = path;
        PMString name;
        // Only the last extension is dropped: "/tmp/report.v2.doc" gives the name "report.v2".
        name.SetUTF8String(fs::path(path).stem().string());
        SetNameQuietly(name);
    }
    // Sets both values as given, for undoing a failed save. SetFile would not do here: an unsaved
    // "Doc1" has an empty path, and a name derived from that would be empty too.
    void SetFileAndName(const std::string& path, const PMString& name) {
        fPath = path;
        SetNameQuietly(name);
    }
    // Changes the name without PreDirty, for cases that are not an edit by the user: making the
    // document, reading it, and following its file.
    void SetNameQuietly(const PMString& name) {
        fName = name;
        fName.SetTranslatable(false);
    }

private:
    PMString fName;
    UID fWorkspace;
    // Empty until the document is opened from a file or saved under one; Save and RevertDocument
    // take empty to mean that there is no file.
    std::string fPath;
};

// The state shared by the document functions here. The list owns its databases, which
// CloseDocument deletes; front only points at one of them or is null.
struct DocumentState {
    std::vector<HostDataBase*> docs;  // oldest first
    HostDataBase* front = nullptr;
    HostBoss* listBoss = nullptr;
    // One responder object per class, created at the first signal that needs it and kept until
    // StopDocuments releases it, so a responder can hold state from one signal to the next.
    std::map<ClassID, IResponder*> responders;
    std::string lastError;
    int32 untitled = 0;  // new documents made in this session, for their names
};

// A local static is built on first use, so the state is ready whichever caller comes first.
// StopDocuments empties it for another start in the same process.
DocumentState& Docs() {
    static DocumentState state;
    return state;
}

// Keeps no list of its own and reads the shared state at each call, so it needs no updating when
// documents open or close.
class DocumentList : public CPMUnknown<IDocumentList> {
public:
    explicit DocumentList(BossObject* boss) : CPMUnknown<IDocumentList>(boss) {}
    int32 GetDocCount() const override { return static_cast<int32>(Docs().docs.size()); }
    // Index 0 is the oldest document, and an index outside the list gives null. Indexes do not
    // last: when number 0 of three is closed, the former 1 and 2 become 0 and 1.
    IDocument* GetNthDoc(int32 n) const override {
        if (n < 0 || n >= GetDocCount()) return nullptr;
        return Docs().docs[static_cast<size_t>(n)]->GetDocument();
    }
};

// What a responder is given to read. The path stands apart from the document because the two can
// differ: before an open there is a path but no document yet, and before a save-as the document
// still has its old path.
class DocumentSignalData : public CPMUnknown<IDocumentSignalData> {
public:
    explicit DocumentSignalData(BossObject* boss) : CPMUnknown<IDocumentSignalData>(boss) {}
    ServiceID GetSignal() const override { return fSignal; }
    UIDRef GetDocument() const override { return fDoc; }
    std::string GetFilePath() const override { return fPath; }
    void Set(ServiceID signal, const UIDRef& doc, const std::string& path) {
        fSignal = signal;
        fDoc = doc;
        fPath = path;
    }

private:
    ServiceID fSignal;
    UIDRef fDoc;
    std::string fPath;
};

// An unchecked cast. It relies on Document being the implementation registered for IID_IDOCUMENT
// on kDocBoss; a second implementation of IDocument would break it.
Document* DocImpl(IDocument* doc) { return static_cast<Document*>(doc); }

// No database gives an empty reference, which is what responders see in the signals sent before a
// document is made or opened.
UIDRef RefOf(HostDataBase* db) { return db ? UIDRef(db, db->GetRootUID()) : UIDRef(); }

// Sends a signal to every responder registered for it. Returns the global error code a
// responder left (a refusal), and clears it: the operation reports the refusal itself.
ErrorCode Signal(ServiceID signal, HostDataBase* db, const std::string& path) {
    InterfacePtr<IDocumentSignalData> data(CreateObject2<IDocumentSignalData>(kDocumentSignalBoss));
    static_cast<DocumentSignalData*>(data.get())->Set(signal, RefOf(db), path);
    return SendResponderSignal(signal, data);
}

// The views follow the new front document before observers of the list are told. The front may be
// null here, after the last document with a window has closed. Without a list boss, only the views
// are brought up to date.
void NotifyFrontChanged() {
    DocumentState& state = Docs();
    ViewsFollowFrontDocument(state.front);
    if (!state.listBoss) return;
    InterfacePtr<ISubject> subject(state.listBoss, IID_IDOCUMENTLISTSUBJECT);
    if (subject) subject->Change(kFrontDocumentChangedMessage, IID_IDOCUMENTLIST_PROTOCOL, state.front);
}

void MakeFront(HostDataBase* db) {
    DocumentState& state = Docs();
    if (state.front == db) return;
    // The new front is stored before anyone is notified, so whoever asks for the front document
    // while handling the change gets the new one. Choosing the document already in front notifies
    // nobody.
    state.front = db;
    NotifyFrontChanged();
}

// Builds the whole file in memory, so that the checksum can be taken over the finished bytes and
// nothing touches the disk until the content is complete.
std::vector<uint8> Serialise(HostDataBase* db) {
    MemoryWriteStream s;
    s.SetByteOrder(IPMStream::ByteOrder::kBigEndian);
    // The transfer call serves reading as well and takes a pointer to non-const; a writing stream
    // only reads from it.
    s.XferBytes(const_cast<char*>(kFileMagic), sizeof kFileMagic);
    uint32 version = kFileVersion;
    s.XferUInt32(version);
    db->Write(&s);
    std::vector<uint8> bytes = s.TakeData();
    // Taken before the tail is appended, so it covers the magic, the version and the database but
    // not itself, the same range that CheckFileFrame checks.
    uint32 crc = Crc32(bytes.data(), bytes.size());
    MemoryWriteStream tail;
    tail.XferUInt32(crc);
    bytes.insert(bytes.end(), tail.GetData().begin(), tail.GetData().end());
    return bytes;
}

ErrorCode LoadFileBytes(const std::string& path, std::vector<uint8>& bytes, std::string& message) {
    return ReadWholeFile(path, bytes, message, DocumentManager::kMaxFileBytes);
}

// Reads a document file's bytes (as LoadFileBytes gave them) into the database; `path` only
// names the file in messages.
ErrorCode ReadBytesInto(HostDataBase* db, const std::vector<uint8>& bytes, const std::string& path,
                        std::string& message) {
    uint32 version = 0;
    size_t bodyAt = 0, bodySize = 0;
    // The frame is checked before the database is touched, so a foreign, damaged or differently
    // versioned file leaves the database as it was.
    switch (CheckFileFrame(bytes, kFileMagic, kFileVersion, version, bodyAt, bodySize)) {
        case FileFrame::kForeign:
            message = "the file " + path + " is not a document of this host";
            return kNotAHostDocumentError;
        case FileFrame::kDamaged:
            message = "the document " + path + " is damaged (its checksum does not match)";
            return kDocumentDamagedError;
        case FileFrame::kOtherVersion:
            message = "the document " + path + " was written in a format version this host does not read";
            return kNotAHostDocumentError;
        case FileFrame::kSound:
            break;
    }
    MemoryReadStream s(bytes.data() + bodyAt, bodySize);
    s.SetByteOrder(IPMStream::ByteOrder::kBigEndian);
    std::string why;
    const ErrorCode err = db->Read(&s, why);
    if (err != kSuccess) {
        message = "the document " + path + " cannot be read: " + why;
        return err;
    }
    // A matching checksum shows only that the bytes are those that were written. Bytes left after
    // the last object mean that the reader and the content disagree, so what was read is dropped.
    if (s.Remaining() != 0) {
        db->Clear();
        message = "the document " + path + " is damaged (data after its last object)";
        return kDocumentDamagedError;
    }
    // The rest of the code follows GetDocument() on an open database without a null test, so a
    // database without a document must be turned away here.
    if (!db->GetDocument()) {
        db->Clear();
        message = "the document " + path + " has no document object";
        return kDocumentDamagedError;
    }
    return kSuccess;
}

ErrorCode ReadFileInto(HostDataBase* db, const std::string& path, std::string& message) {
    std::vector<uint8> bytes;
    const ErrorCode err = LoadFileBytes(path, bytes, message);
    return err != kSuccess ? err : ReadBytesInto(db, bytes, path, message);
}

// Compares the pointer with the open documents and never follows it, so a null or unknown pointer
// gives null. The public operations call this before they use the document.
HostDataBase* Find(IDocument* doc) {
    if (!doc) return nullptr;
    for (HostDataBase* db : Docs().docs) {
        if (db->GetDocument() == doc) return db;
    }
    return nullptr;
}

// Documents without a file are passed over, since SameFile rejects their empty path.
HostDataBase* FindByFile(const std::string& path) {
    for (HostDataBase* db : Docs().docs) {
        if (SameFile(db->GetDocument()->GetFilePath(), path)) return db;
    }
    return nullptr;
}

// Keeps the text for GetLastErrorText and hands the code back, so a failing path can do both in
// its return statement.
ErrorCode Fail(ErrorCode err, const std::string& message) {
    Docs().lastError = message;
    return err;
}

}  // namespace

// Does not ask whether the database is in the list of open documents; FindDocument does.
IDocument* GetDocument(IDataBase* db) { return db ? db->GetDocument() : nullptr; }

// The during-signal comes when the document is built but not yet listed, so FindDocument does not
// find it until the after-signal. The results of these signals are not used: a responder cannot
// stop a new document.
IDocument* DocumentManager::NewDocument(const PMString& name) {
    Signal(kBeforeNewDocSignalResponderService, nullptr, std::string());
    auto* db = new HostDataBase;
    const UID root = db->NewUID(kDocBoss);
    db->SetRootUID(root);
    IDocument* doc = db->GetDocument();
    // The counter moves only when no name is given: unnamed, "Letter", unnamed gives "Doc1",
    // "Letter", "Doc2".
    DocImpl(doc)->SetNameQuietly(name.IsEmpty() ? PMString(("Doc" + std::to_string(++Docs().untitled)).c_str()) : name);
    doc->SetDocWorkSpace(CreateDocWorkspace(db));
    InitNewDocumentLayout(db, 1);
    Signal(kDuringNewDocSignalResponderService, db, std::string());
    Docs().docs.push_back(db);
    // Responders that start watching the document list at the after-signal hear it come to front,
    // as a window comes to front once its document is made.
    Signal(kAfterNewDocSignalResponderService, db, std::string());
    // What the responders put into the new document (their commands) belongs to its making: the
    // user gets a document that is not modified and has nothing to undo.
    db->SetModified(false);
    db->ClearHistory();
    MakeFront(db);
    return doc;
}

// On failure the result is null, the code goes to `error` if the caller passed one, and the text
// is left for GetLastErrorText. With openWindow false the front document stays as it is.
IDocument* DocumentManager::OpenDocument(const std::string& path, ErrorCode* error, bool openWindow) {
    Docs().lastError.clear();
    // A file already open is not read a second time (two copies would each save over the other's
    // changes): its document comes to front instead.
    if (HostDataBase* open = FindByFile(path)) {
        if (error) *error = kSuccess;
        if (openWindow) MakeFront(open);
        return open->GetDocument();
    }
    Signal(kBeforeOpenDocSignalResponderService, nullptr, path);
    auto* db = new HostDataBase;
    std::string message;
    const ErrorCode err = ReadFileInto(db, path, message);
    if (error) *error = err;
    if (err != kSuccess) {
        // The database has not joined the list yet, so nothing else will delete it. A failed open
        // ends here without a during- or after-signal.
        delete db;
        Fail(err, message);
        return nullptr;
    }
    IDocument* doc = db->GetDocument();
    // Replaces the name read from the file with one taken from the path, so a file renamed on disk
    // opens under its new name.
    DocImpl(doc)->SetFile(path);
    Signal(kDuringOpenDocSignalResponderService, db, path);
    // Cleared after the during-signal, so that neither loading nor what responders do at that
    // point makes the document count as modified.
    db->SetModified(false);
    Docs().docs.push_back(db);
    Signal(kAfterOpenDocSignalResponderService, db, path);
    if (openWindow) MakeFront(db);
    return doc;
}

namespace {

// The common path of save, save-as and save-a-copy. With keepPath the bytes go to the given path
// while the document keeps its own file, name and modified flag. The after-signal is sent only
// when the write succeeded.
ErrorCode Save(IDocument* doc, const std::string& path, ServiceID before, ServiceID after, bool keepPath) {
    HostDataBase* db = Find(doc);
    if (!db) return Fail(kFailure, "no such open document");
    if (path.empty()) return Fail(kNoFileError, "the document has no file yet: save it under a name");
    // Writing over the file of another open document would leave that document without its file
    // (and its next save would overwrite this one).
    HostDataBase* holder = FindByFile(path);
    // Finding this same document is fine: that is the ordinary save over its own file.
    if (holder && holder != db) {
        return Fail(kFailure, "the file " + path + " belongs to the open document \"" +
                                  holder->GetDocument()->GetName().GetUTF8String() + "\": close it first");
    }
    // Asked before anything is changed, so a refusal needs nothing put back.
    if (Signal(before, db, path) != kSuccess) return Fail(kCancel, "the save was refused");
    // A document saved under a file takes its name before it is written, so that the file holds
    // the name it will be opened under; a failed write gives the old file and name back.
    const std::string oldPath = doc->GetFilePath();
    // A copy, not a reference, because SetFile below changes the name it would refer to.
    const PMString oldName = doc->GetName();
    if (!keepPath) DocImpl(doc)->SetFile(path);
    const ErrorCode err = WriteFileReplacing(Serialise(db), path);
    if (err != kSuccess) {
        if (!keepPath) DocImpl(doc)->SetFileAndName(oldPath, oldName);
        return Fail(err, "the document could not be written to " + path);
    }
    // A copy leaves the flag alone, since the document's own file still lacks the latest changes.
    if (!keepPath) db->SetModified(false);
    Signal(after, db, path);
    return kSuccess;
}

}  // namespace

// A null document is passed on with an empty path; Save looks the document up first and so reports
// it as not open.
ErrorCode DocumentManager::SaveDocument(IDocument* doc) {
    return Save(doc, doc ? doc->GetFilePath() : std::string(), kBeforeSaveDocSignalResponderService,
                kAfterSaveDocSignalResponderService, false);
}

ErrorCode DocumentManager::SaveAsDocument(IDocument* doc, const std::string& path) {
    return Save(doc, path, kBeforeSaveAsDocSignalResponderService, kAfterSaveAsDocSignalResponderService, false);
}

ErrorCode DocumentManager::SaveACopy(IDocument* doc, const std::string& path) {
    return Save(doc, path, kBeforeSaveACopyDocSignalResponderService, kAfterSaveACopyDocSignalResponderService,
                true);
}

ErrorCode DocumentManager::RevertDocument(IDocument* doc) {
    HostDataBase* db = Find(doc);
    if (!db) return Fail(kFailure, "no such open document");
    // Copied before the database is read again, because the path is needed afterwards, when `doc`
    // may no longer be the document's object.
    const std::string path = doc->GetFilePath();
    if (path.empty()) return Fail(kNoFileError, "the document has no file to revert to");
    if (Signal(kBeforeRevertDocSignalResponderService, db, path) != kSuccess) {
        return Fail(kCancel, "the revert was refused");
    }
    // The file is read once; its bytes go into a scratch database first, so a file that became
    // unreadable leaves the document as it is, and then the same bytes into the document.
    std::string message;
    std::vector<uint8> bytes;
    ErrorCode err = LoadFileBytes(path, bytes, message);
    if (err != kSuccess) return Fail(err, message);
    {
        // The scratch database lives only in this block, so it is gone before the real one is
        // read.
        HostDataBase scratch;
        err = ReadBytesInto(&scratch, bytes, path, message);
        if (err != kSuccess) return Fail(err, message);
    }
    Signal(kDuringRevertDocSignalResponderService, db, path);
    err = ReadBytesInto(db, bytes, path, message);
    if (err != kSuccess) return Fail(err, message);
    // Asked for again from the database, since reading may have replaced the object behind `doc`.
    // Callers should likewise fetch the document anew after a revert.
    IDocument* reverted = db->GetDocument();
    DocImpl(reverted)->SetFile(path);
    db->SetModified(false);
    Signal(kAfterRevertDocSignalResponderService, db, path);
    return kSuccess;
}

// Closes without looking at the modified flag or at what the before-signal returns, so a caller
// that wants to keep changes must save first. The pointer must not be used afterwards.
ErrorCode DocumentManager::CloseDocument(IDocument* doc) {
    DocumentState& state = Docs();
    HostDataBase* db = Find(doc);
    if (!db) return Fail(kFailure, "no such open document");
    const std::string path = doc->GetFilePath();
    Signal(kBeforeCloseDocSignalResponderService, db, path);
    // The hooks run while the database is whole and still listed, so they can look the document up
    // as they let go of what they keep for it.
    RunDocumentCloseHooks(db);
    state.docs.erase(std::find(state.docs.begin(), state.docs.end(), db));
    if (state.front == db) {
        // The window behind comes to front; a document open without a window gets none by this.
        HostDataBase* next = nullptr;
        // There is no break, so the last match wins, which is the youngest document with a view.
        // With A, B and C all in windows, closing A from the front brings C forward.
        for (HostDataBase* open : state.docs) {
            if (LayoutViews::GetView(open)) next = open;
        }
        MakeFront(next);
    }
    Signal(kAfterCloseDocSignalResponderService, db, path);
    // Last of all, because the after-signal still carries a reference into this database although
    // it has left the list.
    delete db;
    return kSuccess;
}

IDocument* DocumentManager::GetFrontDocument() { return Docs().front ? Docs().front->GetDocument() : nullptr; }

// A null document or one that is not open leaves the front as it is.
void DocumentManager::SetFrontDocument(IDocument* doc) {
    if (HostDataBase* db = Find(doc)) MakeFront(db);
}

// Returns a borrowed pointer: the reference from QueryInterface is given back at once, and the
// list boss keeps the object alive until StopDocuments. Callers must not release it. Null before
// StartDocuments.
IDocumentList* DocumentManager::GetDocumentList() {
    DocumentState& state = Docs();
    if (!state.listBoss) return nullptr;
    auto* list = static_cast<IDocumentList*>(state.listBoss->QueryInterface(IID_IDOCUMENTLIST));
    if (list) list->Release();
    return list;
}

// Compares pointers only, so it also serves as a test of whether a database belongs to an open
// document, as the document command uses it.
IDocument* DocumentManager::FindDocument(IDataBase* db) {
    for (HostDataBase* open : Docs().docs) {
        if (open == db) return open->GetDocument();
    }
    return nullptr;
}

IDocument* DocumentManager::FindDocumentByFile(const std::string& path) {
    HostDataBase* open = FindByFile(path);
    return open ? open->GetDocument() : nullptr;
}

// Meaningful right after a call that failed. A successful save does not clear it, so an earlier
// text can still be there.
std::string DocumentManager::GetLastErrorText() { return Docs().lastError; }

namespace hostimpl {

// Calls the providers in the order the registry gives them and goes on after a refusal, so all
// that can be created hear the signal. The first error code is the one returned: if the second
// responder leaves 5 and the third 7, the result is 5.
ErrorCode SendResponderSignal(ServiceID signal, IPMUnknown* signalBoss) {
    DocumentState& state = Docs();
    ErrorCode refusal = kSuccess;
    for (ClassID cls : ServiceRegistry::GetProviders(signal)) {
        // A reference into the map, so an object created below is kept for later signals. A class
        // that could not be created stays null and is tried again next time. Map references
        // survive insertions, so a signal sent from inside a responder does not upset this one.
        IResponder*& responder = state.responders[cls];
        if (!responder) responder = CreateObject2<IResponder>(cls);
        if (!responder) continue;
        responder->Respond(signalBoss);
        const ErrorCode err = ErrorUtils::PMGetGlobalErrorCode();
        if (err != kSuccess && refusal == kSuccess) refusal = err;
    }
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    return refusal;
}

namespace {
std::vector<DocumentCloseHook>& CloseHooks() {
    static std::vector<DocumentCloseHook> hooks;
    return hooks;
}
}  // namespace

// Hooks run in the order they were added, and one added twice runs twice. StopDocuments forgets
// them, so they have to be added again after a restart.
void AddDocumentCloseHook(DocumentCloseHook hook) { CloseHooks().push_back(hook); }
void RunDocumentCloseHooks(IDataBase* db) {
    for (DocumentCloseHook hook : CloseHooks()) hook(db);
}

// Needs RegisterDocumentClasses to have run, since the list boss is built from its registered
// class. The reference taken here is released in StopDocuments.
void StartDocuments() {
    DocumentState& state = Docs();
    state.listBoss = new HostBoss(kDocumentListBoss, Registry::Get().Resolve(kDocumentListBoss), nullptr, kInvalidUID);
    state.listBoss->AddRef();
}

// The documents are closed first, youngest first, while the responders, the list boss and the
// close hooks are still there to take part. Only then are those let go.
void StopDocuments() {
    DocumentState& state = Docs();
    while (!state.docs.empty()) DocumentManager::CloseDocument(state.docs.back()->GetDocument());
    for (auto& [cls, responder] : state.responders) {
        if (responder) responder->Release();
    }
    state.responders.clear();
    if (state.listBoss) state.listBoss->Release();
    state.listBoss = nullptr;
    state.lastError.clear();
    state.untitled = 0;
    CloseHooks().clear();
}

}  // namespace hostimpl

// --- Registration and command-file verbs -----------------------------------------------------

namespace {

IDocument* FrontOrComplain(std::ostream& out) { return GetDocument(CommandFile::FrontDataBase(out)); }

// Passes the code through, so a verb can print the reason for a failure and return in one
// expression.
ErrorCode Report(ErrorCode err, std::ostream& out) {
    if (err != kSuccess) out << DocumentManager::GetLastErrorText() << "\n";
    return err;
}

// "undo [COUNT]" and "redo [COUNT]": `step` taken COUNT times (once by default) on the front
// document.
ErrorCode StepHistory(const std::vector<std::string>& a, std::ostream& out, const std::string& verb,
                      ErrorCode (*step)(IDataBase*)) {
    IDocument* doc = FrontOrComplain(out);
    if (!doc) return kFailure;
    int32 n = 1;
    // The verb itself is a[0], so "undo 3" has size 2. Zero, a negative count or a word that is no
    // number gets the usage line before any step is taken.
    if (a.size() > 2 || (a.size() == 2 && (!CommandFile::ParseInt(a[1], n) || n < 1))) {
        out << "usage: " << verb << " [COUNT]\n";
        return kFailure;
    }
    for (int32 i = 0; i < n; ++i) {
        // Steps already taken stay taken: "undo 5" with three steps in the history undoes three
        // and then fails.
        if (step(doc->GetDocDataBase()) != kSuccess) return Report(kFailure, out << "nothing to " << verb << "\n");
    }
    return kSuccess;
}

// Each verb gets its own word as a[0] and its arguments from a[1] on, and returns an error code.
void RegisterDocumentVerbs() {
    CommandFile::Register("new-document", [](const std::vector<std::string>& a, std::ostream&) {
        return DocumentManager::NewDocument(a.size() > 1 ? PMString(a[1].c_str()) : PMString()) ? kSuccess : kFailure;
    });
    CommandFile::Register("open", [](const std::vector<std::string>& a, std::ostream& out) {
        if (a.size() != 2) return Report(kFailure, out << "usage: open PATH\n");
        ErrorCode err = kSuccess;
        DocumentManager::OpenDocument(a[1], &err);
        return Report(err, out);
    });
    CommandFile::Register("save", [](const std::vector<std::string>&, std::ostream& out) {
        IDocument* doc = FrontOrComplain(out);
        return doc ? Report(DocumentManager::SaveDocument(doc), out) : kFailure;
    });
    CommandFile::Register("save-as", [](const std::vector<std::string>& a, std::ostream& out) {
        IDocument* doc = FrontOrComplain(out);
        if (!doc || a.size() != 2) return kFailure;
        return Report(DocumentManager::SaveAsDocument(doc, a[1]), out);
    });
    CommandFile::Register("save-copy", [](const std::vector<std::string>& a, std::ostream& out) {
        IDocument* doc = FrontOrComplain(out);
        if (!doc || a.size() != 2) return kFailure;
        return Report(DocumentManager::SaveACopy(doc, a[1]), out);
    });
    CommandFile::Register("revert", [](const std::vector<std::string>&, std::ostream& out) {
        IDocument* doc = FrontOrComplain(out);
        return doc ? Report(DocumentManager::RevertDocument(doc), out) : kFailure;
    });
    // Each close brings another document to front, so "close all" repeats until there is no front
    // document. Finding none is success for "all", even at the start, but a failure for a plain
    // "close".
    CommandFile::Register("close", [](const std::vector<std::string>& a, std::ostream& out) {
        const bool all = a.size() > 1 && a[1] == "all";
        do {
            IDocument* doc = DocumentManager::GetFrontDocument();
            if (!doc) return all ? kSuccess : Report(kFailure, out << "no document is open\n");
            DocumentManager::CloseDocument(doc);
        } while (all);
        return kSuccess;
    });
    CommandFile::Register("front", [](const std::vector<std::string>& a, std::ostream& out) {
        IDocumentList* list = DocumentManager::GetDocumentList();
        int32 n = -1;
        // A wrong number of arguments or a word that does not parse becomes -1, for which
        // GetNthDoc gives null, so these cases and an index out of range share the one message
        // below.
        if (a.size() != 2 || !CommandFile::ParseInt(a[1], n)) n = -1;
        IDocument* doc = list ? list->GetNthDoc(n) : nullptr;
        if (!doc) return Report(kFailure, out << "usage: front INDEX (0 is the oldest open document)\n");
        DocumentManager::SetFrontDocument(doc);
        return kSuccess;
    });
    CommandFile::Register("undo", [](const std::vector<std::string>& a, std::ostream& out) {
        return StepHistory(a, out, "undo", &UndoManager::Undo);
    });
    CommandFile::Register("redo", [](const std::vector<std::string>& a, std::ostream& out) {
        return StepHistory(a, out, "redo", &UndoManager::Redo);
    });
    CommandFile::Register("undo-to", [](const std::vector<std::string>& a, std::ostream& out) {
        IDocument* doc = FrontOrComplain(out);
        if (!doc || a.size() != 2) return kFailure;
        // A result of 0 means that no step was undone, which is reported as an unknown name.
        if (UndoManager::UndoTo(doc->GetDocDataBase(), PMString(a[1].c_str())) == 0) {
            return Report(kFailure, out << "no undo step is named " << a[1] << "\n");
        }
        return kSuccess;
    });
    CommandFile::Register("print-document-list", [](const std::vector<std::string>&, std::ostream& out) {
        IDocumentList* list = DocumentManager::GetDocumentList();
        for (int32 i = 0; list && i < list->GetDocCount(); ++i) {
            IDocument* doc = list->GetNthDoc(i);
            out << (doc == DocumentManager::GetFrontDocument() ? "* " : "  ") << doc->GetName().GetUTF8String() << "\n";
        }
        return kSuccess;
    });
    CommandFile::Register("print-documents", [](const std::vector<std::string>&, std::ostream& out) {
        IDocumentList* list = DocumentManager::GetDocumentList();
        for (int32 i = 0; list && i < list->GetDocCount(); ++i) {
            IDocument* doc = list->GetNthDoc(i);
            // The number printed is the index that the "front" verb takes, valid until a document
            // is closed.
            out << i << ": " << doc->GetName().GetUTF8String()
                << (doc == DocumentManager::GetFrontDocument() ? " (front)" : "")
                << (doc->GetDocDataBase()->IsModified() ? " (modified)" : "") << " " << doc->GetFilePath() << "\n";
        }
        return kSuccess;
    });
}

}  // namespace

namespace hostimpl {
// Must run before StartDocuments. Only Document is registered as persistent, because it alone is
// written with a database; the list and the signal data exist in memory only.
void RegisterDocumentClasses() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    reg.RegisterImplementation(PersistentImpl<Document>(kDocumentImpl), host);
    reg.RegisterImplementation(Impl<DocumentList>(kDocumentListImpl), host);
    reg.RegisterImplementation(Impl<DocumentSignalData>(kDocumentSignalDataImpl), host);
    reg.RegisterClass({kDocBoss, kInvalidClass, {{IID_IDOCUMENT, kDocumentImpl}}, {}}, host);
    reg.RegisterClass({kDocumentListBoss,
                       kInvalidClass,
                       {{IID_IDOCUMENTLIST, kDocumentListImpl}, {IID_IDOCUMENTLISTSUBJECT, kSubjectImpl}},
                       {}},
                      host);
    reg.RegisterClass({kDocumentSignalBoss, kInvalidClass, {{IID_IDOCUMENTSIGNALDATA, kDocumentSignalDataImpl}}, {}},
                      host);
    RegisterDocumentCommand(reg);
    RegisterDocumentVerbs();
}
}  // namespace hostimpl
