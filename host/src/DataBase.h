// The host's database and the recording of changes for undo. Internal to the host library.
#pragma once

#include "HostInternal.h"
#include "IDataBase.h"
#include "PMString.h"

#include <set>

namespace hostimpl {

// One change, enough to reverse it: a persistent implementation's state before the change, an
// object created, or an object deleted with its whole state.
struct ChangeRecord {
    enum Kind { kModify, kCreate, kDelete } kind;
    UID uid;
    ClassID cls;
    ImplementationID impl;
    std::vector<uint8> bytes;
};

struct UndoStep {
    PMString name;
    std::vector<ChangeRecord> records;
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
    bool IsModified() const override { return fModified; }
    void SetModified(bool modified) override { fModified = modified; }
    IDocument* GetDocument() const override;

    void SetRootUID(UID root) { fRoot = root; }
    HostBoss* FindBoss(UID uid) const;

    // Writes every object (the document file's body) and reads it back. Reading needs an empty
    // database; on failure `message` says why and the database is left empty.
    void Write(IPMStream* s);
    ErrorCode Read(IPMStream* s, std::string& message);
    void Clear();

    // Change recording, driven by the command processor.
    void OnPreDirty(HostBoss* boss, PMImplBase* impl);
    bool IsRecording() const { return fOpenStep != nullptr; }
    void OpenStep();
    size_t RecordCount() const { return fOpenStep ? fOpenStep->records.size() : 0; }
    // Reverses the open step's records from `mark` on and drops them.
    void RollBackTo(size_t mark);
    // Ends the open step: kept as an undo step named `name` when it changed anything.
    void CommitStep(const PMString& name);

    bool CanUndo() const { return !fUndo.empty(); }
    bool CanRedo() const { return !fRedo.empty(); }
    void Undo();
    void Redo();
    const std::vector<UndoStep>& UndoSteps() const { return fUndo; }
    const std::vector<UndoStep>& RedoSteps() const { return fRedo; }
    void ClearHistory() {
        fUndo.clear();
        fRedo.clear();
    }

private:
    HostBoss* CreateAt(UID uid, ClassID cls);
    void Destroy(UID uid);
    std::vector<uint8> Capture(HostBoss* boss);
    std::vector<uint8> CaptureImpl(PMImplBase* impl);
    // Applies records in reverse order and returns the records that reverse what it did.
    std::vector<ChangeRecord> Apply(const std::vector<ChangeRecord>& records);

    std::map<UID, HostBoss*> fObjects;
    uint32 fNextUID = 1;
    UID fRoot;
    int32 fTransactions = 0;
    bool fModified = false;
    bool fApplying = false;
    std::unique_ptr<UndoStep> fOpenStep;
    std::set<std::pair<uint32, uint32>> fDirtied;  // (UID, implementation) recorded in the open step
    std::vector<UndoStep> fUndo;
    std::vector<UndoStep> fRedo;
};

HostDataBase* AsHostDataBase(IDataBase* db);
// While a command or sequence runs, a database that changes joins its recording.
void TouchDataBaseForCommand(IDataBase* db);

}  // namespace hostimpl
