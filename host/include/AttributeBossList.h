// A set of attribute objects keyed by class: the local overrides of a text run, the overrides of
// a table, or what a command applies.
//
// An attribute is a memory boss of any class (the host's own text attributes or a plug-in's)
// whose persistent implementations hold its value. The list keeps one object per class and
// holds a reference to each: copying a list SHARES the objects, it never copies them, so runs
// that came from one run by a split carry the very same objects. Code that wants an object of
// its own copies it (TextAttrUtils::CopyAttribute); the host does so when it applies a list to
// text, so that a caller may change and reuse its attribute afterwards.
//
// Attributes in a list are values: treat them as read-only and apply a new one to change text.
#pragma once

#include "HostAPI.h"
#include "IPMUnknown.h"

#include <memory>
#include <vector>

namespace hostimpl {
class AttributeListIO;
}

class HOST_API AttributeBossList {
public:
    AttributeBossList() = default;
    AttributeBossList(const AttributeBossList& other);
    AttributeBossList(AttributeBossList&& other) noexcept;
    AttributeBossList& operator=(const AttributeBossList& other);
    AttributeBossList& operator=(AttributeBossList&& other) noexcept;
    ~AttributeBossList();

    int32 CountBosses() const { return static_cast<int32>(fEntries.size()); }
    bool IsEmpty() const { return fEntries.empty(); }
    // Class of the n-th attribute (ascending class order); kInvalidClass out of range.
    ClassID GetClassN(int32 n) const;
    // Interface `iid` of the n-th attribute, or of the attribute of class `cls`, with a reference
    // added; null when absent, when the object lacks `iid`, or when the attribute's plug-in is
    // not loaded (its stored form is kept and saved again, but there is no object to ask).
    IPMUnknown* QueryBossN(int32 n, InterfaceID iid) const;
    IPMUnknown* QueryByClassID(ClassID cls, InterfaceID iid) const;
    bool ContainsClass(ClassID cls) const;

    // Puts the attribute behind `attr` into the list (sharing it), replacing one of its class.
    // Returns false for null or a boss without a class.
    bool ApplyAttribute(const IPMUnknown* attr);
    // Puts every attribute of `other` into this list (sharing), replacing same classes.
    void ApplyAttributes(const AttributeBossList& other);
    void ClearOverride(ClassID cls);
    void ClearOverrides(const std::vector<ClassID>& classes);
    void ClearAllOverrides() { *this = AttributeBossList(); }

    // Equal lists hold the same classes, and per class either the same object or objects whose
    // stored forms (every persistent implementation's bytes) are equal.
    bool Equals(const AttributeBossList& other) const;
    friend bool operator==(const AttributeBossList& a, const AttributeBossList& b) { return a.Equals(b); }
    friend bool operator!=(const AttributeBossList& a, const AttributeBossList& b) { return !a.Equals(b); }

    // One attribute as the list keeps it (the host's stream code reads and writes these).
    struct Entry {
        ClassID cls;
        IPMUnknown* boss = nullptr;  // the boss object (IID_IBOSSOBJECT), one reference held
        // Stored form of an attribute whose class is not registered, written back unchanged.
        std::shared_ptr<const std::vector<uint8>> foreign;
    };

private:
    friend class hostimpl::AttributeListIO;
    int32 Find(ClassID cls) const;
    void Put(Entry entry);

    std::vector<Entry> fEntries;  // ascending by class
};
