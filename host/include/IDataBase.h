// The database of a document: every persistent object of the document lives in it under a UID.
//
// Objects are bosses whose persistent implementations write themselves through the stream. The
// database saves and reads them whole, and keeps the undo history: every change made inside a
// command is recorded (a persistent implementation's state before its first PreDirty in a step,
// objects created and deleted), so undo and redo restore exactly.
#pragma once

#include "IPMUnknown.h"

#include <string>
#include <vector>

class IDocument;

class IDataBase {
public:
    // Creates an object of `cls` at a new UID. Returns kInvalidUID for an unknown class.
    virtual UID NewUID(ClassID cls) = 0;
    // Deletes the object. References still held keep the object alive, detached from the
    // database, until they are released.
    virtual void DeleteUID(UID uid) = 0;
    // True while an object lives at `uid`.
    virtual bool IsValidUID(UID uid) const = 0;
    virtual ClassID GetClass(UID uid) const = 0;
    // The interface `iid` of the object at `uid` with a reference added, or null.
    virtual IPMUnknown* Instantiate(UID uid, InterfaceID iid) = 0;
    // The root object: the document (or the workspace of a workspace database).
    virtual UID GetRootUID() const = 0;
    virtual std::vector<UID> GetAllUIDs() const = 0;

    // Transactions group changes made outside commands; they nest.
    virtual void BeginTransaction() = 0;
    virtual void EndTransaction() = 0;
    virtual bool IsInTransaction() const = 0;

    // Changed since it was last saved, read or made new. Saving marks the present position in
    // the undo history as clean: undo or redo that comes back to it clears "modified" again,
    // moving away sets it. A change outside every command (lenient sessions only) leaves the
    // clean state behind for good, until the next save.
    virtual bool IsModified() const = 0;
    // false marks the present position as the clean one (the document layer calls it when it
    // saves, opens, reverts or makes a document); true makes the clean state unreachable.
    virtual void SetModified(bool modified) = 0;

    // The document whose database this is (no reference added), or null.
    virtual IDocument* GetDocument() const = 0;

protected:
    virtual ~IDataBase() = default;
};

// The object at `ref` still lives.
HOST_API bool ExistsInDB(const UIDRef& ref);
