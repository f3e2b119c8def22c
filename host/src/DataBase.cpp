// The document database, the command processor and the undo history.
#include "DataBase.h"

#include "ErrorUtils.h"
#include "ICommand.h"
#include "IDocument.h"
#include "IPMStream.h"
#include "ISession.h"
#include "StoredFormChecks.h"

#include <algorithm>
#include <map>
#include <cstdio>

namespace hostimpl {

namespace {

void PreDirtyHookImpl(HostBoss* boss, PMImplBase* impl) {
    if (auto* db = AsHostDataBase(boss->GetDataBase())) db->OnPreDirty(boss, impl);
}

IPMUnknown* InstantiateHookImpl(const UIDRef& ref, InterfaceID iid) {
    return ref.GetDataBase()->Instantiate(ref.GetUID(), iid);
}

// Serials of history positions, unique across all databases of the process.
uint64 NextSerial() {
    static uint64 next = 0;
    return ++next;
}

}  // namespace

HostDataBase* AsHostDataBase(IDataBase* db) { return static_cast<HostDataBase*>(db); }

HostDataBase::HostDataBase() : fBaseSerial(NextSerial()), fCleanSerial(fBaseSerial) {
    SetPreDirtyHook(&PreDirtyHookImpl);
    SetInstantiateHook(&InstantiateHookImpl);
}

HostDataBase::~HostDataBase() {
    ForgetDataBaseInFrame(this);
    Clear();
}

namespace {
// An object leaving the database: one still referenced outlives it, detached; the rest go now.
void Discard(HostBoss* boss) {
    if (boss->GetRefCount() > 0) {
        boss->DetachFromDataBase();
    } else {
        delete boss;
    }
}
}  // namespace

void HostDataBase::Clear() {
    ++fChangeCount;
    fLastChange.clear();
    // The history goes first: the commands it keeps may hold objects of this database.
    fOpenStep.reset();
    fDirtied.clear();
    fLastModify.clear();
    ClearHistory();
    std::map<UID, HostBoss*> objects;
    objects.swap(fObjects);
    for (auto& entry : objects) Discard(entry.second);
    SelectionFollowsDeletion(this, kInvalidUID);
    fNextUID = 1;
    fRoot = kInvalidUID;
}

HostBoss* HostDataBase::CreateAt(UID uid, ClassID cls) {
    const ResolvedClass* resolved = Registry::Get().Resolve(cls);
    if (!resolved || !uid.IsValid() || fObjects.count(uid)) return nullptr;
    auto* boss = new HostBoss(cls, resolved, this, uid);
    fObjects.emplace(uid, boss);
    fNextUID = std::max(fNextUID, uid.Get() + 1);
    return boss;
}

void HostDataBase::Destroy(UID uid) {
    auto it = fObjects.find(uid);
    if (it == fObjects.end()) return;
    HostBoss* boss = it->second;
    fObjects.erase(it);
    Discard(boss);
    SelectionFollowsDeletion(this, uid);
}

UID HostDataBase::NewUID(ClassID cls) {
    ++fChangeCount;
    HostBoss* boss = CreateAt(UID(fNextUID), cls);
    if (!boss) return kInvalidUID;
    NoteChanged(boss->GetUID());
    if (fApplying) return boss->GetUID();
    TouchDataBaseForCommand(this);
    if (fOpenStep) {
        fOpenStep->records.push_back({ChangeRecord::kCreate, boss->GetUID(), cls, {}, {}});
    } else {
        ChangedOutsideCommand("an object was created", cls, ImplementationID(), boss->GetUID());
    }
    return boss->GetUID();
}

void HostDataBase::DeleteUID(UID uid) {
    ++fChangeCount;
    HostBoss* boss = FindBoss(uid);
    if (!boss) return;
    NoteChanged(uid);
    if (!fApplying) {
        TouchDataBaseForCommand(this);
        if (fOpenStep) {
            fOpenStep->records.push_back({ChangeRecord::kDelete, uid, boss->GetClass(), {}, Capture(boss)});
        } else {
            ChangedOutsideCommand("an object was deleted", boss->GetClass(), ImplementationID(), uid);
        }
    }
    Destroy(uid);
}

ClassID HostDataBase::GetClass(UID uid) const {
    HostBoss* boss = FindBoss(uid);
    return boss ? boss->GetClass() : kInvalidClass;
}

HostBoss* HostDataBase::FindBoss(UID uid) const {
    auto it = fObjects.find(uid);
    return it == fObjects.end() ? nullptr : it->second;
}

IPMUnknown* HostDataBase::Instantiate(UID uid, InterfaceID iid) {
    HostBoss* boss = FindBoss(uid);
    return boss ? boss->QueryInterface(iid) : nullptr;
}

std::vector<UID> HostDataBase::GetAllUIDs() const {
    std::vector<UID> uids;
    for (const auto& entry : fObjects) uids.push_back(entry.first);
    return uids;
}

IDocument* HostDataBase::GetDocument() const {
    HostBoss* root = FindBoss(fRoot);
    if (!root) return nullptr;
    auto* doc = static_cast<IDocument*>(root->QueryInterface(IID_IDOCUMENT));
    if (doc) doc->Release();  // the database keeps its root alive
    return doc;
}

std::vector<uint8> HostDataBase::Capture(HostBoss* boss) {
    MemoryWriteStream s;
    boss->ReadWrite(&s);
    return s.TakeData();
}

std::vector<uint8> HostDataBase::CaptureImpl(PMImplBase* impl) {
    MemoryWriteStream s;
    impl->ReadWrite(&s, impl->GetImplementationID());
    return s.TakeData();
}

void HostDataBase::Write(IPMStream* s) {
    uint32 next = fNextUID, root = fRoot.Get();
    int32 count = static_cast<int32>(fObjects.size());
    s->XferUInt32(next);
    s->XferUInt32(root);
    s->XferInt32(count);
    for (auto& [uid, boss] : fObjects) {
        uint32 id = uid.Get();
        ClassID cls = boss->GetClass();
        std::vector<uint8> bytes = Capture(boss);
        int32 length = static_cast<int32>(bytes.size());
        s->XferUInt32(id);
        s->XferID(cls);
        s->XferInt32(length);
        s->XferBytes(bytes.data(), bytes.size());
    }
}

ErrorCode HostDataBase::Read(IPMStream* s, std::string& message) {
    ++fChangeCount;
    // Reading is the host's own work, never a change to undo: objects that set themselves up
    // while they read are not changes outside a command.
    struct ReadingScope {
        bool& flag;
        explicit ReadingScope(bool& f) : flag(f) { flag = true; }
        ~ReadingScope() { flag = false; }
    } reading(fReading);
    Clear();
    uint32 next = 0, root = 0;
    int32 count = 0;
    s->XferUInt32(next);
    s->XferUInt32(root);
    s->XferInt32(count);
    if (s->GetError() != kSuccess || count < 0) {
        message = "the document's object table is damaged";
        return kDocumentDamagedError;
    }
    // Create every object first, so that objects reading their data can already reach the
    // objects they refer to; then read the data.
    struct Pending {
        HostBoss* boss;
        std::vector<uint8> bytes;
    };
    std::vector<Pending> pending;
    ErrorCode err = kSuccess;
    for (int32 i = 0; i < count && err == kSuccess; ++i) {
        uint32 id = 0;
        ClassID cls;
        int32 length = 0;
        s->XferUInt32(id);
        s->XferID(cls);
        s->XferInt32(length);
        if (s->GetError() != kSuccess || length < 0 || static_cast<uint64>(length) > s->Remaining()) {
            message = "the document's object table is damaged";
            err = kDocumentDamagedError;
            break;
        }
        std::vector<uint8> bytes(static_cast<size_t>(length));
        s->XferBytes(bytes.data(), bytes.size());
        if (!Registry::Get().HasClass(cls)) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "the document holds objects of class 0x%X, whose plug-in is not loaded",
                          cls.Get());
            message = buf;
            err = kMissingPlugInError;
            break;
        }
        HostBoss* boss = CreateAt(UID(id), cls);
        if (!boss) {
            message = "the document's object table is damaged (a UID is used twice)";
            err = kDocumentDamagedError;
            break;
        }
        pending.push_back({boss, std::move(bytes)});
    }
    for (size_t i = 0; i < pending.size() && err == kSuccess; ++i) {
        MemoryReadStream part(pending[i].bytes.data(), pending[i].bytes.size());
        part.SetByteOrder(s->GetByteOrder());
        if (pending[i].boss->ReadWrite(&part) != kSuccess || part.Remaining() != 0) {
            message = "the data of object " + std::to_string(pending[i].boss->GetUID().Get()) + " is damaged";
            if (!part.GetDamage().empty()) message += ": " + part.GetDamage();
            err = kDocumentDamagedError;
        }
    }
    if (err == kSuccess && !FindBoss(UID(root))) {
        message = "the document has no root object";
        err = kDocumentDamagedError;
    }
    if (err != kSuccess) {
        Clear();
        return err;
    }
    fNextUID = std::max(fNextUID, next);
    fRoot = UID(root);
    // What objects say about each other is checked once all of them are read.
    if (!CheckDataBase(this, message)) {
        Clear();
        return kDocumentDamagedError;
    }
    SetModified(false);
    return kSuccess;
}

bool HostDataBase::IsModified() const {
    if (fOpenStep && !fOpenStep->records.empty()) return true;
    return !fCleanReachable || Position() != fCleanSerial;
}

void HostDataBase::SetModified(bool modified) {
    fCleanReachable = !modified;
    if (!modified) fCleanSerial = Position();
}

void HostDataBase::ChangedOutsideCommand(const char* what, ClassID cls, ImplementationID impl, UID uid) {
    fCleanReachable = false;
    // Reading a file, and setting up a document before it joins the document list (a new one,
    // an opened one, the scratch copy a revert checks), is the host's own work and not undoable
    // by design; undo, redo and rollbacks never get here.
    if (fReading || !HostSession::IsStrict() || !DocumentManager::FindDocument(this)) return;
    char text[200];
    if (impl.IsValid()) {
        std::snprintf(text, sizeof text,
                      "document data changed outside a command: PreDirty of implementation 0x%X of class 0x%X (UID %u)",
                      impl.Get(), cls.Get(), uid.Get());
    } else {
        std::snprintf(text, sizeof text, "document data changed outside a command: %s, class 0x%X (UID %u)", what,
                      cls.Get(), uid.Get());
    }
    HostSession::AddStrictViolation(text);
}

void HostDataBase::OnPreDirty(HostBoss* boss, PMImplBase* impl) {
    NoteChanged(boss->GetUID());
    if (fApplying || fUnrecorded) return;
    TouchDataBaseForCommand(this);
    NoteDirtyInFrame(boss->GetClass(), impl->GetImplementationID());
    if (!fOpenStep) {
        return ChangedOutsideCommand("PreDirty", boss->GetClass(), impl->GetImplementationID(), boss->GetUID());
    }
    const auto key = std::make_pair(boss->GetUID().Get(), impl->GetImplementationID().Get());
    if (!fDirtied.insert(key).second) return;  // the state before the step is already kept
    const size_t at = fOpenStep->records.size();
    const auto [last, first] = fLastModify.try_emplace(ModifyKey(boss->GetUID(), impl->GetImplementationID()), at);
    const size_t previous = first ? ChangeRecord::kNoRecord : last->second;
    last->second = at;
    fOpenStep->records.push_back(
        {ChangeRecord::kModify, boss->GetUID(), boss->GetClass(), impl->GetImplementationID(), CaptureImpl(impl)});
    fOpenStep->records.back().previous = previous;
}

void HostDataBase::OpenStep() {
    if (fOpenStep) return;
    fOpenStep = std::make_unique<UndoStep>();
    fDirtied.clear();
    fLastModify.clear();
}

void HostDataBase::ForgetModifyRecordsFrom(size_t mark) {
    const std::vector<ChangeRecord>& records = fOpenStep->records;
    // Newest first: each record's previous one of its implementation is the newest again.
    for (size_t i = records.size(); i-- > mark;) {
        if (records[i].kind != ChangeRecord::kModify) continue;
        const uint64 key = ModifyKey(records[i].uid, records[i].impl);
        if (records[i].previous == ChangeRecord::kNoRecord) {
            fLastModify.erase(key);
        } else {
            fLastModify[key] = records[i].previous;
        }
    }
}

void HostDataBase::CommandSucceeded(size_t mark, size_t enclosing) {
    if (!fOpenStep || mark >= fOpenStep->records.size()) return;
    std::vector<ChangeRecord>& records = fOpenStep->records;
    ForgetModifyRecordsFrom(mark);
    size_t kept = mark;
    for (size_t i = mark; i < records.size(); ++i) {
        if (records[i].kind == ChangeRecord::kModify) {
            const auto [last, first] = fLastModify.try_emplace(ModifyKey(records[i].uid, records[i].impl), kept);
            // An earlier record from `enclosing` on is the one that every rollback still possible,
            // and the undo, applies last: this one would be overwritten by it.
            if (!first && last->second >= enclosing) continue;
            records[i].previous = first ? ChangeRecord::kNoRecord : last->second;
            last->second = kept;
        }
        if (kept != i) records[kept] = std::move(records[i]);
        ++kept;
    }
    records.resize(kept);
}

void HostDataBase::RollBackTo(size_t mark) {
    if (!fOpenStep || mark >= fOpenStep->records.size()) return;
    ForgetModifyRecordsFrom(mark);
    std::vector<ChangeRecord> tail(fOpenStep->records.begin() + static_cast<std::ptrdiff_t>(mark),
                                   fOpenStep->records.end());
    fOpenStep->records.resize(mark);
    Apply(tail);
    // Whatever changes next is recorded again: the command that goes on may fail too, and its
    // rollback must find the state it started from. A second record of an implementation costs
    // nothing but bytes; undo applies the oldest last.
    fDirtied.clear();
}

void HostDataBase::CommitStep(const PMString& name, const std::vector<InterfacePtr<ICommand>>& commands) {
    if (!fOpenStep) return;
    std::unique_ptr<UndoStep> step = std::move(fOpenStep);
    fDirtied.clear();
    fLastModify.clear();
    if (step->records.empty()) return;
    step->name = name;
    step->commands = commands;
    step->serial = NextSerial();
    fUndo.push_back(std::move(*step));
    // The redo side is gone for good (and with it a clean state that lay there).
    std::vector<UndoStep> dropped;
    dropped.swap(fRedo);
}

void HostDataBase::ClearHistory() {
    fBaseSerial = Position();
    std::vector<UndoStep> undo, redo;
    undo.swap(fUndo);
    redo.swap(fRedo);
}

std::vector<ChangeRecord> HostDataBase::Apply(const std::vector<ChangeRecord>& records) {
    ++fChangeCount;
    SelectionBeforeApply(this);
    fApplying = true;
    std::vector<ChangeRecord> inverse;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const ChangeRecord& r = *it;
        NoteChanged(r.uid);
        switch (r.kind) {
            case ChangeRecord::kModify: {
                HostBoss* boss = FindBoss(r.uid);
                PMImplBase* impl = boss ? boss->GetImplementation(r.impl) : nullptr;
                if (!impl) break;
                inverse.push_back({ChangeRecord::kModify, r.uid, r.cls, r.impl, CaptureImpl(impl)});
                MemoryReadStream in(r.bytes.data(), r.bytes.size());
                impl->ReadWrite(&in, r.impl);
                break;
            }
            case ChangeRecord::kCreate: {
                HostBoss* boss = FindBoss(r.uid);
                if (!boss) break;
                inverse.push_back({ChangeRecord::kDelete, r.uid, r.cls, {}, Capture(boss)});
                Destroy(r.uid);
                break;
            }
            case ChangeRecord::kDelete: {
                HostBoss* boss = CreateAt(r.uid, r.cls);
                if (!boss) break;
                MemoryReadStream in(r.bytes.data(), r.bytes.size());
                boss->ReadWrite(&in);
                inverse.push_back({ChangeRecord::kCreate, r.uid, r.cls, {}, {}});
                break;
            }
        }
    }
    fApplying = false;
    SelectionAfterApply(this);
    return inverse;
}

// A step keeps its serial on both sides: after redo the position is the step's again.
void HostDataBase::Undo() {
    if (fUndo.empty()) return;
    UndoStep step = std::move(fUndo.back());
    fUndo.pop_back();
    step.records = Apply(step.records);
    // A copy: a notice may change the history.
    const std::vector<InterfacePtr<ICommand>> commands = step.commands;
    fRedo.push_back(std::move(step));
    for (auto it = commands.rbegin(); it != commands.rend(); ++it) (*it)->DoNotifyCommand();
}

void HostDataBase::Redo() {
    if (fRedo.empty()) return;
    UndoStep step = std::move(fRedo.back());
    fRedo.pop_back();
    step.records = Apply(step.records);
    const std::vector<InterfacePtr<ICommand>> commands = step.commands;
    fUndo.push_back(std::move(step));
    for (const InterfacePtr<ICommand>& cmd : commands) cmd->DoNotifyCommand();
}

// --- Command processor -----------------------------------------------------------------------

namespace {

class Sequence : public ICommandSequence {
public:
    void SetName(const PMString& name) override { fName = name; }
    PMString GetName() const override { return fName; }

private:
    PMString fName;
};

// One recording frame: a standalone command, or the outermost command sequence. Commands run
// from inside another command's Do belong to the frame of that command.
struct Frame {
    bool active = false;
    int32 depth = 0;                  // open sequences
    std::vector<HostDataBase*> dbs;   // databases changed in the frame
    PMString firstCommandName;
    // Commands that ran to success in the frame, in the order they were started; their notices
    // go out when the frame ends well, and their undo steps keep them.
    std::vector<InterfacePtr<ICommand>> done;
    // The implementations changed in the frame, in order; each command that ran to success
    // keeps the data interfaces of those its Do (and the commands it ran) changed.
    std::vector<std::pair<ClassID, ImplementationID>> dirtied;
    std::map<const ICommand*, std::vector<InterfaceID>> changedInterfaces;
};

Frame gFrame;
std::vector<ICommandInterceptor*> gInterceptors;

using Mark = std::vector<std::pair<HostDataBase*, size_t>>;
// Where each running command's records start, outermost first.
std::vector<Mark> gRunningMarks;

void Touch(HostDataBase* db) {
    if (!db || std::find(gFrame.dbs.begin(), gFrame.dbs.end(), db) != gFrame.dbs.end()) return;
    db->OpenStep();
    gFrame.dbs.push_back(db);
}

Mark CurrentMark() {
    Mark mark;
    for (HostDataBase* db : gFrame.dbs) mark.emplace_back(db, db->MarkCommandStart());
    return mark;
}

// Where `mark` has `db`'s records start: 0 for a database the marked work found unchanged.
size_t MarkOf(const Mark& mark, const HostDataBase* db) {
    for (const auto& m : mark) {
        if (m.first == db) return m.second;
    }
    return 0;
}

void RollBack(const Mark& mark) {
    for (HostDataBase* db : gFrame.dbs) db->RollBackTo(MarkOf(mark, db));
}

// The command that began at `mark` ran to success inside `enclosing` (empty: the frame itself).
void CommandSucceeded(const Mark& mark, const Mark& enclosing) {
    for (HostDataBase* db : gFrame.dbs) db->CommandSucceeded(MarkOf(mark, db), MarkOf(enclosing, db));
}

// The commands of the frame that an undo step of `db` keeps: those aimed at it, and those
// aimed at no database in particular.
std::vector<InterfacePtr<ICommand>> CommandsOf(const Frame& frame, HostDataBase* db) {
    std::vector<InterfacePtr<ICommand>> commands;
    for (const InterfacePtr<ICommand>& cmd : frame.done) {
        IDataBase* target = cmd->GetTargetDataBase();
        if (!target || AsHostDataBase(target) == db) commands.push_back(cmd);
    }
    return commands;
}

// Ends the frame. Only a frame that ends well tells observers, and only after every database
// closed its step: observers see the whole change, and nothing of a change that was taken back.
void EndFrame(bool commit, PMString name) {
    Frame frame = std::move(gFrame);
    gFrame = Frame();
    for (HostDataBase* db : frame.dbs) {
        if (commit) {
            db->CommitStep(name, CommandsOf(frame, db));
        } else {
            db->RollBackTo(0);
            db->CommitStep(name, {});  // empty now: closes the step without keeping it
        }
    }
    if (commit) {
        for (const InterfacePtr<ICommand>& cmd : frame.done) cmd->DoNotifyCommand();
    }
    SelectionFrameEnds(!commit);
    if (!commit) return;
    std::vector<CommandDataChange> changes;
    for (const InterfacePtr<ICommand>& cmd : frame.done) {
        auto it = frame.changedInterfaces.find(cmd.get());
        if (it != frame.changedInterfaces.end() && !it->second.empty()) changes.push_back({cmd.get(), it->second});
    }
    SelectionHearsCommandChanges(changes);
}

// The data interfaces under which the classes carry the implementations changed from `from` on.
std::vector<InterfaceID> InterfacesDirtiedSince(size_t from) {
    std::vector<InterfaceID> interfaces;
    for (size_t i = from; i < gFrame.dirtied.size(); ++i) {
        const ResolvedClass* resolved = Registry::Get().Resolve(gFrame.dirtied[i].first);
        if (!resolved) continue;
        for (const auto& [iid, impl] : resolved->interfaces) {
            if (impl != gFrame.dirtied[i].second) continue;
            if (std::find(interfaces.begin(), interfaces.end(), iid) == interfaces.end()) interfaces.push_back(iid);
        }
    }
    return interfaces;
}

// Drops the commands from `at` on: what they did in the frame was rolled back.
void ForgetDoneFrom(size_t at) {
    if (at >= gFrame.done.size()) return;
    gFrame.done.erase(gFrame.done.begin() + static_cast<std::ptrdiff_t>(at), gFrame.done.end());
}

}  // namespace

void NoteDirtyInFrame(ClassID cls, ImplementationID impl) {
    if (gFrame.active) gFrame.dirtied.emplace_back(cls, impl);
}

void ForgetDataBaseInFrame(HostDataBase* db) {
    gFrame.dbs.erase(std::remove(gFrame.dbs.begin(), gFrame.dbs.end(), db), gFrame.dbs.end());
    // Commands aimed at it would tell observers of a database that is gone.
    auto aimedAt = [db](const InterfacePtr<ICommand>& cmd) {
        IDataBase* target = cmd->GetTargetDataBase();
        return target && AsHostDataBase(target) == db;
    };
    gFrame.done.erase(std::remove_if(gFrame.done.begin(), gFrame.done.end(), aimedAt), gFrame.done.end());
}

// Every open database records while a frame is active; the frame learns about a database when
// the command that changes it starts.
void TouchDataBaseForCommand(IDataBase* db) {
    if (gFrame.active) Touch(AsHostDataBase(db));
}

}  // namespace hostimpl

using namespace hostimpl;

bool ExistsInDB(const UIDRef& ref) { return ref.GetDataBase() && ref.GetDataBase()->IsValidUID(ref.GetUID()); }

ICommand* CmdUtils::CreateCommand(ClassID cls) { return CreateObject2<ICommand>(cls); }

ErrorCode CmdUtils::ProcessCommand(ICommand* cmd) {
    if (!cmd) return kFailure;
    const ErrorCode pending = ErrorUtils::PMGetGlobalErrorCode();
    if (pending != kSuccess) {
        cmd->SetCommandState(pending);
        return pending;
    }
    const bool ownFrame = !gFrame.active;
    if (ownFrame) SelectionFrameStarts();
    if (ownFrame) gFrame.active = true;
    if (gFrame.firstCommandName.IsEmpty()) gFrame.firstCommandName = cmd->GetName();
    Touch(AsHostDataBase(cmd->GetTargetDataBase()));
    const Mark mark = CurrentMark();
    gRunningMarks.push_back(mark);
    const size_t doneAt = gFrame.done.size();
    const size_t dirtiedAt = gFrame.dirtied.size();

    bool handled = false;
    for (ICommandInterceptor* i : std::vector<ICommandInterceptor*>(gInterceptors)) {
        if (i->InterceptCommand(cmd, ICommandInterceptor::kBeforeDo) == ICommandInterceptor::kHandled) handled = true;
    }
    if (!handled) cmd->DoCommand();
    // Interceptors after Do still run inside the frame: one that sets the global error code
    // fails the command like its Do would.
    if (ErrorUtils::PMGetGlobalErrorCode() == kSuccess) {
        for (ICommandInterceptor* i : std::vector<ICommandInterceptor*>(gInterceptors)) {
            i->InterceptCommand(cmd, ICommandInterceptor::kAfterDo);
        }
    }

    const ErrorCode err = ErrorUtils::PMGetGlobalErrorCode();
    gRunningMarks.pop_back();
    if (err != kSuccess) {
        RollBack(mark);
        ForgetDoneFrom(doneAt);
        gFrame.dirtied.resize(dirtiedAt);
        cmd->SetCommandState(err);
        if (ownFrame) {
            EndFrame(false, PMString());
            // A command that failed on its own leaves nothing behind, not even the error.
            ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        }
        return err;
    }
    cmd->SetCommandState(kSuccess);
    CommandSucceeded(mark, gRunningMarks.empty() ? Mark() : gRunningMarks.back());
    gFrame.changedInterfaces[cmd] = InterfacesDirtiedSince(dirtiedAt);
    // In the order the commands were started: ahead of the commands its Do ran.
    cmd->AddRef();
    gFrame.done.insert(gFrame.done.begin() + static_cast<std::ptrdiff_t>(doneAt), InterfacePtr<ICommand>(cmd));
    if (ownFrame) EndFrame(true, cmd->GetName());
    return kSuccess;
}

ICommandSequence* CmdUtils::BeginCommandSequence() {
    if (ErrorUtils::PMGetGlobalErrorCode() != kSuccess) return nullptr;
    if (gFrame.active && gFrame.depth == 0) return nullptr;  // inside a running command's Do
    if (!gFrame.active) SelectionFrameStarts();
    gFrame.active = true;
    ++gFrame.depth;
    return new Sequence;
}

ErrorCode CmdUtils::EndCommandSequence(ICommandSequence* sequence) {
    if (!sequence) return kFailure;
    const ErrorCode err = ErrorUtils::PMGetGlobalErrorCode();
    const PMString name = sequence->GetName();
    delete static_cast<Sequence*>(sequence);
    if (gFrame.depth <= 0) return err;
    if (--gFrame.depth > 0) return err;  // an inner sequence: the outermost one decides
    const bool commit = err == kSuccess;
    EndFrame(commit, name.IsEmpty() ? gFrame.firstCommandName : name);
    if (!commit) ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    return err;
}

void CmdUtils::AbortCommandSequence(ICommandSequence* sequence) {
    if (ErrorUtils::PMGetGlobalErrorCode() == kSuccess) ErrorUtils::PMSetGlobalErrorCode(kCancel);
    EndCommandSequence(sequence);
}

void CmdUtils::InstallInterceptor(ICommandInterceptor* interceptor) {
    if (interceptor && std::find(gInterceptors.begin(), gInterceptors.end(), interceptor) == gInterceptors.end()) {
        gInterceptors.push_back(interceptor);
    }
}

int32 CmdUtils::CountInterceptors() { return static_cast<int32>(gInterceptors.size()); }

void CmdUtils::RemoveInterceptor(ICommandInterceptor* interceptor) {
    gInterceptors.erase(std::remove(gInterceptors.begin(), gInterceptors.end(), interceptor), gInterceptors.end());
}

// --- Undo ------------------------------------------------------------------------------------

bool UndoManager::CanUndo(IDataBase* db) { return db && AsHostDataBase(db)->CanUndo(); }
bool UndoManager::CanRedo(IDataBase* db) { return db && AsHostDataBase(db)->CanRedo(); }

ErrorCode UndoManager::Undo(IDataBase* db) {
    if (!CanUndo(db) || gFrame.active) return kFailure;
    AsHostDataBase(db)->Undo();
    return kSuccess;
}

ErrorCode UndoManager::Redo(IDataBase* db) {
    if (!CanRedo(db) || gFrame.active) return kFailure;
    AsHostDataBase(db)->Redo();
    return kSuccess;
}

int32 UndoManager::UndoTo(IDataBase* db, const PMString& name) {
    if (!db || gFrame.active) return 0;
    const auto& steps = AsHostDataBase(db)->UndoSteps();
    auto it = std::find_if(steps.rbegin(), steps.rend(), [&](const UndoStep& s) { return s.name == name; });
    if (it == steps.rend()) return 0;
    const int32 count = static_cast<int32>(it - steps.rbegin()) + 1;
    for (int32 i = 0; i < count; ++i) AsHostDataBase(db)->Undo();
    return count;
}

std::vector<PMString> UndoManager::UndoNames(IDataBase* db) {
    std::vector<PMString> names;
    if (!db) return names;
    const auto& steps = AsHostDataBase(db)->UndoSteps();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) names.push_back(it->name);
    return names;
}

std::vector<PMString> UndoManager::RedoNames(IDataBase* db) {
    std::vector<PMString> names;
    if (!db) return names;
    const auto& steps = AsHostDataBase(db)->RedoSteps();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) names.push_back(it->name);
    return names;
}

void UndoManager::Clear(IDataBase* db) {
    if (db) AsHostDataBase(db)->ClearHistory();
}
