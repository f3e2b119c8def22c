// Commands: every undoable change of a document is a command. A command is a boss with ICommand
// (implemented by deriving from Command) and, usually, a data interface of its own. The command
// processor runs it, records its changes for undo and tells observers afterwards.
//
// Notices. DoNotify runs when the outermost frame (a command run on its own, or the outermost
// sequence) ends well, for every command that ran to success in it, in the order they were
// started (a command run from another's Do comes after that one); a frame rolled back tells
// nobody. The undo step keeps its commands (a reference each): after undo applies the step their
// DoNotify runs again newest first, after redo in the order they ran. DoNotify therefore reads
// the state of the document as it is, not as Do left it. The history lets the commands go when
// it is cleared, when a new step drops the redo side, and when the document closes.
#pragma once

#include "HostIDs.h"
#include "IPMUnknown.h"
#include "PMString.h"

class ICommand : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID{0x7F010101};
    // The objects the command works on.
    virtual const UIDList& GetItemList() const = 0;
    virtual void SetItemList(const UIDList& list) = 0;
    // The name shown in the undo history (a string key or plain text).
    virtual PMString GetName() const = 0;
    virtual void SetName(const PMString& name) = 0;
    // Whether the command ran and its error code afterwards.
    virtual ErrorCode GetCommandState() const = 0;
    // The database the command changes: the item list's, else the one set here.
    virtual IDataBase* GetTargetDataBase() const = 0;
    virtual void SetTargetDataBase(IDataBase* db) = 0;

    // Called by the command processor only.
    virtual void DoCommand() = 0;
    virtual void DoNotifyCommand() = 0;
    virtual void SetCommandState(ErrorCode state) = 0;
};

// Base of command implementations: derive, implement Do (and DoNotify when observers care) and
// register the class with ICommand and the command's data interfaces. A failing Do sets the
// global error code; the processor then rolls back what Do changed.
class Command : public CPMUnknown<ICommand> {
public:
    explicit Command(BossObject* boss) : CPMUnknown<ICommand>(boss) {}
    const UIDList& GetItemList() const override { return fItemList; }
    void SetItemList(const UIDList& list) override { fItemList = list; }
    PMString GetName() const override { return fName.IsEmpty() ? CreateName() : fName; }
    void SetName(const PMString& name) override { fName = name; }
    ErrorCode GetCommandState() const override { return fState; }
    IDataBase* GetTargetDataBase() const override { return fItemList.GetDataBase() ? fItemList.GetDataBase() : fTarget; }
    void SetTargetDataBase(IDataBase* db) override { fTarget = db; }
    void DoCommand() override { Do(); }
    void DoNotifyCommand() override { DoNotify(); }
    void SetCommandState(ErrorCode state) override { fState = state; }

protected:
    virtual void Do() = 0;
    virtual void DoNotify() {}
    virtual PMString CreateName() const { return PMString(); }

    UIDList fItemList;

private:
    PMString fName;
    IDataBase* fTarget = nullptr;
    ErrorCode fState = kFailure;  // not run yet
};

class ICommandSequence {
public:
    virtual void SetName(const PMString& name) = 0;
    virtual PMString GetName() const = 0;

protected:
    virtual ~ICommandSequence() = default;
};

// Observes or takes over commands before and after they run. Installed on the processor. Both
// phases run inside the command's frame, right before and after Do: after Do the interceptor may
// still fail the command by setting the global error code (it is rolled back like a failing
// Do). They are not notices: observers that must only hear of lasting changes use DoNotify.
class ICommandInterceptor {
public:
    enum Phase { kBeforeDo, kAfterDo };
    enum Result { kNotHandled, kHandled };
    // Before Do, kHandled means the interceptor did the work and Do is skipped.
    virtual Result InterceptCommand(ICommand* cmd, Phase phase) = 0;

protected:
    virtual ~ICommandInterceptor() = default;
};

class CmdUtils {
public:
    // A new command of `cls` with one reference, or null when the class has no ICommand.
    HOST_API static ICommand* CreateCommand(ClassID cls);
    // Runs the command. A global error code already set makes it refuse to run (the operation
    // in progress is failing). A Do that sets the global error code is rolled back and its error
    // returned; inside a sequence the code stays set, so the enclosing sequence fails too, while
    // a command run on its own leaves neither change nor error.
    HOST_API static ErrorCode ProcessCommand(ICommand* cmd);

    // Begins a sequence: every command until its end is one undo step. Fails (null) while the
    // global error code is set. Sequences nest; only the outermost makes the undo step.
    HOST_API static ICommandSequence* BeginCommandSequence();
    // Ends the sequence. When the global error code is set, everything done in the sequence is
    // rolled back, no undo step is kept, the code is cleared and returned.
    HOST_API static ErrorCode EndCommandSequence(ICommandSequence* sequence);
    // Same as EndCommandSequence, but rolls back whatever the global error code says.
    HOST_API static void AbortCommandSequence(ICommandSequence* sequence);

    // An unnamed sequence for the life of the object: it begins one and ends it when it goes, so
    // that a global error code set when it ends rolls back everything done inside it (the code
    // is then cleared, as EndCommandSequence does). When no sequence can begin (the code is
    // already set, or a command's Do is running) the object holds none and ends nothing.
    class SequenceContext {
    public:
        SequenceContext() : fSequence(BeginCommandSequence()) {}
        ~SequenceContext() {
            // The outcome reaches callers through the global error code they set themselves.
            if (fSequence) (void)EndCommandSequence(fSequence);
        }
        SequenceContext(const SequenceContext&) = delete;
        SequenceContext& operator=(const SequenceContext&) = delete;
        // Whether a sequence is open, and the global error code it would end with now.
        bool IsOpen() const { return fSequence != nullptr; }
        ErrorCode GetState() const;

    private:
        ICommandSequence* fSequence;
    };

    // An interceptor is registered once however often it is installed.
    HOST_API static void InstallInterceptor(ICommandInterceptor* interceptor);
    HOST_API static void RemoveInterceptor(ICommandInterceptor* interceptor);
    // How many interceptors are registered.
    HOST_API static int32 CountInterceptors();
};

// The undo history of each document database.
class UndoManager {
public:
    HOST_API static bool CanUndo(IDataBase* db);
    HOST_API static bool CanRedo(IDataBase* db);
    HOST_API static ErrorCode Undo(IDataBase* db);
    HOST_API static ErrorCode Redo(IDataBase* db);
    // Undoes steps back to and including the newest step named `name`; returns how many steps
    // were undone, 0 when no step has that name (nothing is undone then).
    HOST_API static int32 UndoTo(IDataBase* db, const PMString& name);
    HOST_API static std::vector<PMString> UndoNames(IDataBase* db);  // newest first
    HOST_API static std::vector<PMString> RedoNames(IDataBase* db);  // newest first
    HOST_API static void Clear(IDataBase* db);
};

#include "ErrorUtils.h"

inline ErrorCode CmdUtils::SequenceContext::GetState() const { return ErrorUtils::PMGetGlobalErrorCode(); }
