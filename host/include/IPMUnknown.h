// The object model: interfaces reached by ID on boss objects.
//
// A boss is an instance of a boss class. The class aggregates implementations under interface IDs
// (its own, its parent classes' and the add-ins other plug-ins put on it). Implementations are
// created on demand the first time their interface is queried. The reference count lives on the
// boss: every interface of one boss shares it, and a boss that is not kept by a document database
// is destroyed when its count reaches zero.
#pragma once

#include "HostAPI.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <utility>

class IPMStream;
class BossObject;

class IPMUnknown {
public:
    // Returns the interface with a reference added, or null when the boss does not have it.
    virtual IPMUnknown* QueryInterface(InterfaceID id) const = 0;
    virtual void AddRef() const = 0;
    virtual void Release() const = 0;

protected:
    virtual ~IPMUnknown() = default;
};

// Querying this ID on any interface answers the boss object itself (with a reference added).
constexpr InterfaceID IID_IBOSSOBJECT{0x00000001};

// The boss seen from an implementation. The host implements it.
class BossObject : public IPMUnknown {
public:
    virtual ClassID GetClass() const = 0;
    // True when the boss's class is `cls` or derives from it.
    virtual bool IsInstanceOf(ClassID cls) const = 0;
    // The database that keeps the boss, or null for a boss that lives only in memory.
    virtual IDataBase* GetDataBase() const = 0;
    virtual UID GetUID() const = 0;
    virtual int32 GetRefCount() const = 0;
};

// Base of every implementation object. The host creates implementations through the factories
// that plug-ins register by implementation ID and deletes them with their boss.
class PMImplBase {
public:
    explicit PMImplBase(BossObject* boss) : fBoss(boss) {}
    virtual ~PMImplBase() = default;
    PMImplBase(const PMImplBase&) = delete;
    PMImplBase& operator=(const PMImplBase&) = delete;

    virtual IPMUnknown* AsUnknown() = 0;

    // Persistent implementations transfer their whole state here, in either direction. The host
    // calls it to save and read documents and workspaces and to keep undo snapshots.
    virtual void ReadWrite(IPMStream* /*s*/, ImplementationID /*prop*/) {}

    BossObject* GetBossObject() const { return fBoss; }
    ImplementationID GetImplementationID() const { return fImplID; }
    void SetImplementationID(ImplementationID id) { fImplID = id; }

    // Every persistent implementation calls this before it changes its data: the host snapshots
    // the old state for undo and marks the database changed. Outside a database it does nothing.
    HOST_API void PreDirty();

protected:
    BossObject* fBoss;
    ImplementationID fImplID;
};

// Implementation base over one interface: reference counting and queries go to the boss.
template <class I>
class CPMUnknown : public I, public PMImplBase {
public:
    explicit CPMUnknown(BossObject* boss) : PMImplBase(boss) {}
    IPMUnknown* QueryInterface(InterfaceID id) const override { return fBoss->QueryInterface(id); }
    void AddRef() const override { fBoss->AddRef(); }
    void Release() const override { fBoss->Release(); }
    IPMUnknown* AsUnknown() override { return static_cast<I*>(this); }
};

struct UseDefaultIID {};

// Smart pointer that releases its interface. Constructed from a query it adds a reference;
// constructed from a raw pointer it adopts the reference the pointer already carries.
template <class T>
class InterfacePtr {
public:
    InterfacePtr() = default;
    explicit InterfacePtr(T* adopt) : fPtr(adopt) {}
    InterfacePtr(const IPMUnknown* from, InterfaceID iid)
        : fPtr(from ? static_cast<T*>(from->QueryInterface(iid)) : nullptr) {}
    InterfacePtr(const IPMUnknown* from, UseDefaultIID) : InterfacePtr(from, T::kDefaultIID) {}
    template <class U>
    InterfacePtr(const InterfacePtr<U>& from, InterfaceID iid) : InterfacePtr(from.get(), iid) {}
    template <class U>
    InterfacePtr(const InterfacePtr<U>& from, UseDefaultIID) : InterfacePtr(from.get(), T::kDefaultIID) {}
    // Instantiates a persistent object of a database (see IDataBase).
    InterfacePtr(const UIDRef& ref, InterfaceID iid);
    InterfacePtr(const UIDRef& ref, UseDefaultIID) : InterfacePtr(ref, T::kDefaultIID) {}
    InterfacePtr(IDataBase* db, UID uid, InterfaceID iid) : InterfacePtr(UIDRef(db, uid), iid) {}
    InterfacePtr(IDataBase* db, UID uid, UseDefaultIID) : InterfacePtr(UIDRef(db, uid), T::kDefaultIID) {}

    InterfacePtr(const InterfacePtr& o) : fPtr(o.fPtr) {
        if (fPtr) fPtr->AddRef();
    }
    InterfacePtr(InterfacePtr&& o) noexcept : fPtr(std::exchange(o.fPtr, nullptr)) {}
    InterfacePtr& operator=(InterfacePtr o) noexcept {
        std::swap(fPtr, o.fPtr);
        return *this;
    }
    ~InterfacePtr() {
        if (fPtr) fPtr->Release();
    }

    T* get() const { return fPtr; }
    T* operator->() const { return fPtr; }
    T& operator*() const { return *fPtr; }
    explicit operator bool() const { return fPtr != nullptr; }
    bool operator==(std::nullptr_t) const { return fPtr == nullptr; }
    bool operator!=(std::nullptr_t) const { return fPtr != nullptr; }
    operator T*() const { return fPtr; }
    // Gives up ownership: the caller now holds the reference.
    T* forget() { return std::exchange(fPtr, nullptr); }
    void reset(T* adopt = nullptr) {
        if (fPtr) fPtr->Release();
        fPtr = adopt;
    }

private:
    T* fPtr = nullptr;
};

// --- Object creation and identity ------------------------------------------------------------

// Creates a boss of `cls` that lives in memory only and returns its interface `iid` with one
// reference, or null when the class is unknown or lacks the interface.
HOST_API IPMUnknown* CreateObject(ClassID cls, InterfaceID iid);
template <class T>
T* CreateObject2(ClassID cls, InterfaceID iid = T::kDefaultIID) {
    return static_cast<T*>(CreateObject(cls, iid));
}

// Instantiates the object at `ref` and returns interface `iid` with one reference, or null.
HOST_API IPMUnknown* InstantiateInterface(const UIDRef& ref, InterfaceID iid);

template <class T>
InterfacePtr<T>::InterfacePtr(const UIDRef& ref, InterfaceID iid)
    : fPtr(static_cast<T*>(InstantiateInterface(ref, iid))) {}

// Identity of the boss behind any interface.
HOST_API ClassID GetClass(const IPMUnknown* iface);
HOST_API UIDRef GetUIDRef(const IPMUnknown* iface);
HOST_API IDataBase* GetDataBase(const IPMUnknown* iface);
HOST_API UID GetUID(const IPMUnknown* iface);
// True when both interfaces belong to the same boss.
HOST_API bool SameBoss(const IPMUnknown* a, const IPMUnknown* b);

// Transfers the state of every persistent implementation of the boss behind `iface`, in either
// direction: a count, then per implementation its ID, its length in bytes and its data. A reader
// keeps the data of implementations it does not know (a plug-in that is not loaded) and writes
// it back unchanged. Returns the stream's error, or kDocumentDamagedError when an implementation
// read a different number of bytes than were written for it.
HOST_API ErrorCode ReadWriteBoss(const IPMUnknown* iface, IPMStream* s);
