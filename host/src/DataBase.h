// The host's database and the recording of changes for undo. Internal to the host library.
#pragma once

#include "HostInternal.h"
#include "ICommand.h"
#include "IDataBase.h"
#include "PMString.h"

#include <set>
#include <unordered_map>

namespace hostimpl {

// One change, enough to reverse it: a persistent implementation's state before the change, an
// object created, or an object deleted with its whole state.
struct ChangeRecord {
    static constexpr size_t kNoRecord = static_cast<size_t>(-1);
    enum Kind { kModify, kCreate, kDelete } kind;
    UID uid;
    ClassID cls;
    ImplementationID impl;
    std::vector<uint8> bytes;
    // In the open step, for kModify: the index of the step's record of the same implementation
    // before this one, kNoRecord for none.
    size_t previous = kNoRecord;
};

// One step of the undo history. It keeps the commands that made it (a reference each), so that
// their notices go out again when undo or redo applies the step. `serial` names the state after
// the step; no two steps of a session share one, which is how the saved state is found again.
struct UndoStep {
    PMString name;
    std::vector<ChangeRecord> records;
    std::vector<InterfacePtr<ICommand>> commands;  // in the order they ran
    uint64 serial = 0;
};

class HostDataBase final : public IDataBase {
public:
    HostDataBase();
    ~HostDataBase() override;

    UID NewUID(ClassID cls) override;
    void DeleteUID(UID uid) override;
    bool IsValidUID(UID uid) const override { return fObjects.count(uid) != 0; }
    ClassID GetClass(UID uid) const override;
    IPMUnknown* Instantiate(UID uid, InterfaceID iid) override;
    UID GetRootUID() const override { return fRoot; }
    std::vector<UID> GetAllUIDs() const override;
    void BeginTransaction() override { ++fTransactions; }
    void EndTransaction() override {
        if (fTransactions > 0) --fTransactions;
    }
    bool IsInTransaction() const override { return fTransactions > 0; }
    // Modified unless the data is what it was at the position last marked clean (saved, read or
    // made new) and nothing changed since outside the history.
    bool IsModified() const override;
    // false marks the present position in the history as the clean one; true makes the clean
    // state unreachable (the document stays modified until it is saved again).
    void SetModified(bool modified) override;
    IDocument* GetDocument() const override;

    void SetRootUID(UID root) { fRoot = root; }
    // Grows with every change to the data (edits, new and deleted objects, undo, redo, reading),
    // and never goes back, not even when the database is cleared.
    uint64 ChangeCount() const { return fChangeCount; }
    // The change count at the newest change of one object: its state changed (through PreDirty),
    // it was made or deleted, or undo, redo or a rollback restored it. 0 when it has not changed
    // since the database was read or cleared. A story's composition compares this, for each
    // object its lines were set from, with the count it last knew them at: that is how an edit,
    // an undo or a redo reaches exactly the stories whose objects it touched.
    uint64 LastChangeOf(UID uid) const {
        const auto it = fLastChange.find(uid.Get());
        return it == fLastChange.end() ? 0 : it->second;
    }
    HostBoss* FindBoss(UID uid) const;

    // Writes every object (the document file's body) and reads it back. Reading needs an empty
    // database; on failure `message` says why and the database is left empty.
    void Write(IPMStream* s);
    ErrorCode Read(IPMStream* s, std::string& message);
    void Clear();

    // Change recording, driven by the command processor.
    void OnPreDirty(HostBoss* boss, PMImplBase* impl);
    // While set, changes are neither recorded nor count as changes of the document (no undo step,
    // no modified mark): for state a pass sets and puts back itself (a layer unlocked for a walk).
    void SetUnrecorded(bool on) { fUnrecorded = on; }
    bool IsRecording() const { return fOpenStep != nullptr; }
    void OpenStep();
    size_t RecordCount() const { return fOpenStep ? fOpenStep->records.size() : 0; }
    // Where a command starts inside the open step: the records from here on are the command's,
    // and every implementation it changes is recorded again, so that rolling back the command
    // alone restores what the commands before it left.
    size_t MarkCommandStart() {
        fDirtied.clear();
        return RecordCount();
    }
    // Reverses the open step's records from `mark` on and drops them.
    void RollBackTo(size_t mark);
    // A command whose records start at `mark` ran to success inside a command or sequence whose
    // records start at `enclosing` (0 for the step itself). Its rollback can no longer happen:
    // only the enclosing one's, or the step's undo. A record of an implementation it holds twice
    // from `enclosing` on is kept only the first time (the state it had when the enclosing work
    // began), so that a step of many commands over one large list keeps one copy of the list,
    // not one for each command.
    void CommandSucceeded(size_t mark, size_t enclosing);
    // Ends the open step: kept as an undo step named `name`, holding `commands`, when it
    // changed anything.
    void CommitStep(const PMString& name, const std::vector<InterfacePtr<ICommand>>& commands);

    bool CanUndo() const { return !fUndo.empty(); }
    bool CanRedo() const { return !fRedo.empty(); }
    // Apply the newest step and then run the notices of its commands: after undo newest command
    // first, after redo in the order they first ran.
    void Undo();
    void Redo();
    const std::vector<UndoStep>& UndoSteps() const { return fUndo; }
    const std::vector<UndoStep>& RedoSteps() const { return fRedo; }
    // Drops both sides of the history and the commands they keep; the present state stays
    // clean if it was.
    void ClearHistory();

private:
    HostBoss* CreateAt(UID uid, ClassID cls);
    void Destroy(UID uid);
    std::vector<uint8> Capture(HostBoss* boss);
    std::vector<uint8> CaptureImpl(PMImplBase* impl);
    // Applies records in reverse order and returns the records that reverse what it did.
    std::vector<ChangeRecord> Apply(const std::vector<ChangeRecord>& records);
    // The state as a position in the history: the serial of the newest undo step.
    uint64 Position() const { return fUndo.empty() ? fBaseSerial : fUndo.back().serial; }
    // A change outside every command: it joins no step, so the clean state is lost, and in
    // strict mode it is a violation when the database is an open document's.
    void ChangedOutsideCommand(const char* what, ClassID cls, ImplementationID impl, UID uid);
    static uint64 ModifyKey(UID uid, ImplementationID impl) { return (uint64(uid.Get()) << 32) | impl.Get(); }
    // Takes the open step's records from `mark` on out of fLastModify.
    void ForgetModifyRecordsFrom(size_t mark);
    // Counts a change of the object.
    void NoteChanged(UID uid) { fLastChange[uid.Get()] = ++fChangeCount; }

    std::map<UID, HostBoss*> fObjects;
    uint32 fNextUID = 1;
    UID fRoot;
    int32 fTransactions = 0;
    uint64 fChangeCount = 0;
    std::unordered_map<uint32, uint64> fLastChange;  // UID -> change count at its newest change
    uint64 fBaseSerial;         // the position with no undo step left
    uint64 fCleanSerial;        // the position marked clean
    bool fCleanReachable = true;
    bool fApplying = false;     // undo, redo or a rollback is applying records
    bool fUnrecorded = false;   // SetUnrecorded
    bool fReading = false;      // a document file is being read in
    std::unique_ptr<UndoStep> fOpenStep;
    std::set<std::pair<uint32, uint32>> fDirtied;  // (UID, implementation) recorded in the open step
    // The open step's newest record of each implementation's state: (UID, implementation) -> its
    // index; the records before it are chained through ChangeRecord::previous.
    std::unordered_map<uint64, size_t> fLastModify;
    std::vector<UndoStep> fUndo;
    std::vector<UndoStep> fRedo;
};

HostDataBase* AsHostDataBase(IDataBase* db);
// While a command or sequence runs, a database that changes joins its recording.
void TouchDataBaseForCommand(IDataBase* db);
// A database going away (its document closed) while a command or sequence runs leaves the
// recording: its changes go with it, and the rest of the frame ends without it.
void ForgetDataBaseInFrame(HostDataBase* db);

}  // namespace hostimpl
