// Persistent object identity: a UID names an object inside one database, a UIDRef names it
// globally (database plus UID), a UIDList is a set of objects of one database.
#pragma once

#include <functional>
#include <vector>

#include "IPMStream.h"
#include "PMTypes.h"

class IDataBase;

class UID {
public:
    constexpr UID() = default;
    constexpr explicit UID(uint32 value) : fValue(value) {}

    constexpr uint32 Get() const { return fValue; }
    constexpr bool IsValid() const { return fValue != 0; }

    friend constexpr bool operator==(UID a, UID b) { return a.fValue == b.fValue; }
    friend constexpr bool operator!=(UID a, UID b) { return a.fValue != b.fValue; }
    friend constexpr bool operator<(UID a, UID b) { return a.fValue < b.fValue; }
    friend constexpr bool operator>(UID a, UID b) { return a.fValue > b.fValue; }
    friend constexpr bool operator<=(UID a, UID b) { return a.fValue <= b.fValue; }
    friend constexpr bool operator>=(UID a, UID b) { return a.fValue >= b.fValue; }

    // 32 bits, through the stream's UID hook.
    void ReadWrite(IPMStream* stream) { stream->XferUID(*this); }

private:
    uint32 fValue = 0;
};

constexpr UID kInvalidUID{};

class UIDRef {
public:
    constexpr UIDRef() = default;
    constexpr UIDRef(IDataBase* db, UID uid) : fDB(db), fUID(uid) {}

    constexpr IDataBase* GetDataBase() const { return fDB; }
    constexpr UID GetUID() const { return fUID; }
    // Names an object: a database and a valid UID. Says nothing about whether the object exists.
    constexpr bool IsValid() const { return fDB != nullptr && fUID.IsValid(); }

    friend constexpr bool operator==(const UIDRef& a, const UIDRef& b) { return a.fDB == b.fDB && a.fUID == b.fUID; }
    friend constexpr bool operator!=(const UIDRef& a, const UIDRef& b) { return !(a == b); }
    friend bool operator<(const UIDRef& a, const UIDRef& b) {
        if (a.fDB != b.fDB) return std::less<IDataBase*>()(a.fDB, b.fDB);
        return a.fUID < b.fUID;
    }

    static const UIDRef gNull;  // no database, no UID

private:
    IDataBase* fDB = nullptr;
    UID fUID;
};

inline constexpr UIDRef UIDRef::gNull{};
constexpr UIDRef kInvalidUIDRef{};

static_assert(sizeof(UID) == 4, "a UID is 32 bits");
static_assert(sizeof(UIDRef) == 16, "a UIDRef is a pointer and a UID");

// The UIDs of several objects in one database, in order.
class UIDList {
public:
    UIDList() = default;
    explicit UIDList(IDataBase* db) : fDB(db) {}
    explicit UIDList(const UIDRef& ref) : fDB(ref.GetDataBase()) { fUIDs.push_back(ref.GetUID()); }

    IDataBase* GetDataBase() const { return fDB; }
    void SetDataBase(IDataBase* db) { fDB = db; }

    int32 Length() const { return static_cast<int32>(fUIDs.size()); }
    bool IsEmpty() const { return fUIDs.empty(); }
    void Clear() { fUIDs.clear(); }

    void Append(UID uid) { fUIDs.push_back(uid); }
    // Adopts the reference's database when the list has none. A reference into another
    // database is refused (returns false).
    bool Append(const UIDRef& ref) {
        if (fDB == nullptr) fDB = ref.GetDataBase();
        if (ref.GetDataBase() != fDB) return false;
        fUIDs.push_back(ref.GetUID());
        return true;
    }

    // kInvalidUID / a null-UID reference outside 0..Length()-1.
    UID At(int32 index) const { return InRange(index) ? fUIDs[static_cast<size_t>(index)] : kInvalidUID; }
    UID operator[](int32 index) const { return At(index); }
    UIDRef GetRef(int32 index) const { return UIDRef(fDB, At(index)); }

    // Index of the first occurrence, or -1.
    int32 Location(UID uid) const {
        for (size_t i = 0; i < fUIDs.size(); ++i)
            if (fUIDs[i] == uid) return static_cast<int32>(i);
        return -1;
    }
    bool Contains(UID uid) const { return Location(uid) >= 0; }

    void Remove(int32 index) {
        if (InRange(index)) fUIDs.erase(fUIDs.begin() + index);
    }

    std::vector<UID>::const_iterator begin() const { return fUIDs.begin(); }
    std::vector<UID>::const_iterator end() const { return fUIDs.end(); }

    friend bool operator==(const UIDList& a, const UIDList& b) { return a.fDB == b.fDB && a.fUIDs == b.fUIDs; }
    friend bool operator!=(const UIDList& a, const UIDList& b) { return !(a == b); }

private:
    bool InRange(int32 index) const { return index >= 0 && static_cast<size_t>(index) < fUIDs.size(); }

    IDataBase* fDB = nullptr;
    std::vector<UID> fUIDs;
};

namespace std {
template <>
struct hash<UID> {
    size_t operator()(UID uid) const noexcept { return std::hash<uint32>()(uid.Get()); }
};
template <>
struct hash<UIDRef> {
    size_t operator()(const UIDRef& ref) const noexcept {
        return std::hash<const void*>()(ref.GetDataBase()) * 31u + std::hash<uint32>()(ref.GetUID().Get());
    }
};
}  // namespace std
