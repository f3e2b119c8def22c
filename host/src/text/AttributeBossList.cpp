// Attribute lists: shared attribute objects keyed by class, their stream form and copies.
#include "TextInternal.h"

#include "IPMStream.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>

namespace {

// Keeps attributes as entries sorted by class, one per class, each holding either a counted
// reference to a live object or the stored bytes of a class that cannot be made here. Lookup,
// insertion and comparison depend on that order, and every copy, replacement or removal must keep
// the reference counts in balance. In a stream, a table of distinct objects comes first and the
// lists follow as indices into it, so an object shared by several runs is written once and is
// shared again after reading.
const BossObject* AsBoss(const IPMUnknown* boss) { return static_cast<const BossObject*>(boss); }

}  // namespace

// The copy is shallow: both lists point at the same objects, each with its own reference. DeepCopy
// is the way to get separate objects.
AttributeBossList::AttributeBossList(const AttributeBossList& other) : fEntries(other.fEntries) {
    for (const Entry& e : fEntries) {
        if (e.boss) e.boss->AddRef();
    }
}

// The references travel with the entries, so no count changes, and the emptied source has nothing
// left to release.
AttributeBossList::AttributeBossList(AttributeBossList&& other) noexcept : fEntries(std::move(other.fEntries)) {
    other.fEntries.clear();
}

AttributeBossList& AttributeBossList::operator=(const AttributeBossList& other) {
    if (this != &other) {
        // The new references are taken before the old ones go: after the swap, the temporary holds
        // the old entries and its destructor releases them.
        AttributeBossList copy(other);
        std::swap(fEntries, copy.fEntries);
    }
    return *this;
}

AttributeBossList& AttributeBossList::operator=(AttributeBossList&& other) noexcept {
    if (this != &other) {
        std::swap(fEntries, other.fEntries);
        // After the swap `other` holds this list's old entries; moving them into a local releases
        // them here and leaves `other` empty.
        AttributeBossList drop(std::move(other));
    }
    return *this;
}

AttributeBossList::~AttributeBossList() {
    for (const Entry& e : fEntries) {
        if (e.boss) e.boss->Release();
    }
}

// A binary search, valid only while the entries stay sorted by class; -1 means the class is
// absent.
int32 AttributeBossList::Find(ClassID cls) const {
    auto it = std::lower_bound(fEntries.begin(), fEntries.end(), cls,
                               [](const Entry& e, ClassID c) { return e.cls < c; });
    return it != fEntries.end() && it->cls == cls ? static_cast<int32>(it - fEntries.begin()) : -1;
}

// Takes a reference of its own, so the caller still has to release any it holds. Adding before
// releasing matters when the same object is put again: if the list held the last reference, the
// opposite order would destroy it.
void AttributeBossList::Put(Entry entry) {
    if (entry.boss) entry.boss->AddRef();
    auto it = std::lower_bound(fEntries.begin(), fEntries.end(), entry.cls,
                               [](const Entry& e, ClassID c) { return e.cls < c; });
    if (it != fEntries.end() && it->cls == entry.cls) {
        if (it->boss) it->boss->Release();
        *it = std::move(entry);
    } else {
        fEntries.insert(it, std::move(entry));
    }
}

ClassID AttributeBossList::GetClassN(int32 n) const {
    return n >= 0 && n < CountBosses() ? fEntries[static_cast<size_t>(n)].cls : kInvalidClass;
}

// Null has several causes: an index out of range, an entry kept only as stored bytes, or an object
// without the interface. ContainsClass can therefore be true where this gives null.
IPMUnknown* AttributeBossList::QueryBossN(int32 n, InterfaceID iid) const {
    if (n < 0 || n >= CountBosses()) return nullptr;
    const Entry& e = fEntries[static_cast<size_t>(n)];
    return e.boss ? e.boss->QueryInterface(iid) : nullptr;
}

IPMUnknown* AttributeBossList::QueryByClassID(ClassID cls, InterfaceID iid) const { return QueryBossN(Find(cls), iid); }

bool AttributeBossList::ContainsClass(ClassID cls) const { return Find(cls) >= 0; }

bool AttributeBossList::ApplyAttribute(const IPMUnknown* attr) {
    if (!attr) return false;
    IPMUnknown* boss = attr->QueryInterface(IID_IBOSSOBJECT);
    if (!boss) return false;
    const ClassID cls = AsBoss(boss)->GetClass();
    // An object without a valid class is not stored, and the caller gets false.
    if (cls.IsValid()) Put(Entry{cls, boss, nullptr});
    boss->Release();
    return cls.IsValid();
}

void AttributeBossList::ApplyAttributes(const AttributeBossList& other) {
    if (&other == this) return;
    // For a class in both lists the other list's entry wins; classes only this list has stay as
    // they are.
    for (const Entry& e : other.fEntries) Put(e);
}

void AttributeBossList::ClearOverride(ClassID cls) {
    const int32 at = Find(cls);
    if (at < 0) return;
    if (fEntries[static_cast<size_t>(at)].boss) fEntries[static_cast<size_t>(at)].boss->Release();
    fEntries.erase(fEntries.begin() + at);
}

void AttributeBossList::ClearOverrides(const std::vector<ClassID>& classes) {
    for (ClassID cls : classes) ClearOverride(cls);
}

bool AttributeBossList::Equals(const AttributeBossList& other) const {
    if (fEntries.size() != other.fEntries.size()) return false;
    // Both lists are sorted, so equal lists must match position by position.
    for (size_t i = 0; i < fEntries.size(); ++i) {
        const Entry& a = fEntries[i];
        const Entry& b = other.fEntries[i];
        if (a.cls != b.cls) return false;
        if (a.boss && a.boss == b.boss) continue;
        if (a.foreign && a.foreign == b.foreign) continue;
        // Distinct objects are compared by what they would write, so two separately made
        // attributes with the same values are equal. This costs a serialisation each, hence the
        // pointer checks first.
        const std::vector<uint8> fa = a.boss ? hostimpl::AttributeListIO::StoredForm(a.boss) : *a.foreign;
        const std::vector<uint8> fb = b.boss ? hostimpl::AttributeListIO::StoredForm(b.boss) : *b.foreign;
        if (fa != fb) return false;
    }
    return true;
}

namespace hostimpl {

// Creates the object through the first interface its class lists, then trades that for the boss
// itself. The caller owns the returned reference; null means the class is unknown, has no
// interfaces or could not be created.
IPMUnknown* AttributeListIO::NewBossOfClass(ClassID cls) {
    const ResolvedClass* resolved = Registry::Get().Resolve(cls);
    if (!resolved || resolved->interfaces.empty()) return nullptr;
    IPMUnknown* iface = CreateObject(cls, resolved->interfaces.begin()->first);
    if (!iface) return nullptr;
    IPMUnknown* boss = iface->QueryInterface(IID_IBOSSOBJECT);
    iface->Release();
    return boss;
}

std::vector<uint8> AttributeListIO::StoredForm(const IPMUnknown* boss) {
    MemoryWriteStream s;
    ReadWriteBoss(boss, &s);
    return s.TakeData();
}

namespace {

using Entry = AttributeBossList::Entry;

// Identity is the address, not the content: two equal but separate objects get two places in the
// table.
const void* KeyOf(const Entry& e) { return e.boss ? static_cast<const void*>(e.boss) : e.foreign.get(); }

// Makes an entry from a class and its stored form: a live object when the class is known. A
// stored form that does not read back is described in `damage` when given.
bool MakeEntry(ClassID cls, std::vector<uint8> bytes, Entry* out, std::string* damage = nullptr) {
    out->cls = cls;
    out->boss = AttributeListIO::NewBossOfClass(cls);
    if (!out->boss) {
        // A class that cannot be made is no failure: its bytes are kept as they are and written
        // back unchanged later.
        out->foreign = std::make_shared<const std::vector<uint8>>(std::move(bytes));
        return true;
    }
    MemoryReadStream in(bytes.data(), bytes.size());
    // Bytes left over count as damage too, since the object then read less than was stored for it.
    if (ReadWriteBoss(out->boss, &in) != kSuccess || in.Remaining() != 0) {
        if (damage) *damage = in.GetDamage().empty() ? std::string("its stored form does not read back") : in.GetDamage();
        out->boss->Release();
        out->boss = nullptr;
        return false;
    }
    return true;
}

// Collect must see every list before Write runs, and the lists must not change in between, because
// the pool points into their entries.
struct PoolWriter {
    std::vector<const Entry*> pool;
    std::map<const void*, int32> index;
    void Collect(const std::vector<Entry>& entries) {
        for (const Entry& e : entries) {
            // The number is the pool's size before the push, and a repeated key is skipped. Lists
            // holding A B and B C give the table A B C and the indices 0 1 and 1 2.
            if (index.emplace(KeyOf(e), static_cast<int32>(pool.size())).second) pool.push_back(&e);
        }
    }
    void Write(IPMStream* s) {
        int32 count = static_cast<int32>(pool.size());
        s->XferInt32(count);
        for (const Entry* e : pool) {
            ClassID cls = e->cls;
            std::vector<uint8> bytes = e->boss ? AttributeListIO::StoredForm(e->boss) : *e->foreign;
            int32 length = static_cast<int32>(bytes.size());
            s->XferID(cls);
            s->XferInt32(length);
            s->XferBytes(bytes.data(), bytes.size());
        }
    }
};

// Reads the object table; on failure the stream's error is set and the pool is empty.
std::vector<Entry> ReadPool(IPMStream* s) {
    // Each live entry here carries one reference that belongs to the table until ReleasePool drops
    // it.
    std::vector<Entry> pool;
    int32 count = 0;
    s->XferInt32(count);
    // Class and length: 8 bytes an object at least.
    if (!s->ReadableCount(count, 8, "the table of attribute objects")) return pool;
    for (int32 i = 0; i < count && s->GetError() == kSuccess; ++i) {
        ClassID cls;
        int32 length = 0;
        s->XferID(cls);
        s->XferInt32(length);
        // The length is checked before it sizes the buffer, so a damaged number cannot ask for a
        // huge allocation.
        if (!s->ReadableCount(length, 1, "an attribute object's entry")) break;
        std::vector<uint8> bytes(static_cast<size_t>(length));
        s->XferBytes(bytes.data(), bytes.size());
        if (s->GetError() != kSuccess) break;
        Entry e;
        std::string why;
        if (!cls.IsValid() || !MakeEntry(cls, std::move(bytes), &e, &why)) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "attribute object %d (class 0x%X) is damaged", i, cls.Get());
            s->MarkDamaged(cls.IsValid() ? std::string(buf) + ": " + why : std::string(buf) + ": it has no class");
            break;
        }
        pool.push_back(std::move(e));
    }
    if (s->GetError() != kSuccess) {
        for (Entry& e : pool) {
            if (e.boss) e.boss->Release();
        }
        pool.clear();
    }
    return pool;
}

// Lists took their own references, so objects they use live on; one that no list named is
// destroyed here if the table held its last reference.
void ReleasePool(std::vector<Entry>& pool) {
    for (Entry& e : pool) {
        if (e.boss) e.boss->Release();
    }
    pool.clear();
}

// The indices of one list: a count, then one pool number per attribute.
void TransferIndices(IPMStream* s, std::vector<Entry>& entries, PoolWriter* writer, const std::vector<Entry>* pool) {
    int32 count = static_cast<int32>(entries.size());
    s->XferInt32(count);
    if (s->IsWriting()) {
        for (const Entry& e : entries) {
            // Throws for an entry the writer did not collect, so the same lists must go through
            // Collect first.
            int32 at = writer->index.at(KeyOf(e));
            s->XferInt32(at);
        }
        return;
    }
    if (!s->ReadableCount(count, 4, "an attribute list")) return;
    for (int32 i = 0; i < count; ++i) {
        int32 at = -1;
        s->XferInt32(at);
        if (s->GetError() != kSuccess) return;
        char buf[128];
        if (at < 0 || static_cast<size_t>(at) >= pool->size()) {
            std::snprintf(buf, sizeof buf, "an attribute list names object %d of a table of %zu", at, pool->size());
            return s->MarkDamaged(buf);
        }
        Entry e = (*pool)[static_cast<size_t>(at)];
        // The sorted place is searched for each entry, so the indices in the stream need not be in
        // class order.
        auto it = std::lower_bound(entries.begin(), entries.end(), e.cls,
                                   [](const Entry& x, ClassID c) { return x.cls < c; });
        if (it != entries.end() && it->cls == e.cls) {
            std::snprintf(buf, sizeof buf, "an attribute list holds two attributes of class 0x%X", e.cls.Get());
            return s->MarkDamaged(buf);
        }
        if (e.boss) e.boss->AddRef();
        entries.insert(it, std::move(e));
    }
}

}  // namespace

void AttributeListIO::TransferRuns(IPMStream* s, std::vector<AttrRun>& runs) {
    if (s->IsWriting()) {
        PoolWriter writer;
        // One table serves all the runs, which is what preserves sharing between them.
        for (const AttrRun& r : runs) writer.Collect(r.attrs.fEntries);
        writer.Write(s);
        int32 count = static_cast<int32>(runs.size());
        s->XferInt32(count);
        for (AttrRun& r : runs) {
            s->XferInt32(r.len);
            s->XferUID(r.style);
            TransferIndices(s, r.attrs.fEntries, &writer, nullptr);
        }
        return;
    }
    runs.clear();
    std::vector<Entry> pool = ReadPool(s);
    int32 count = 0;
    s->XferInt32(count);
    // Length, style and list count: 12 bytes a run.
    if (s->GetError() == kSuccess) s->ReadableCount(count, 12, "the strand's run table");
    // Summed in 64 bits so the check below can see an overflow: two runs of 2,000,000,000 make
    // 4,000,000,000, past the 2,147,483,647 limit, where a 32-bit sum could not hold it.
    int64 covered = 0;
    for (int32 i = 0; i < count && s->GetError() == kSuccess; ++i) {
        AttrRun r;
        s->XferInt32(r.len);
        s->XferUID(r.style);
        TransferIndices(s, r.attrs.fEntries, nullptr, &pool);
        covered += r.len;
        char buf[128];
        if (r.len < 0) {
            std::snprintf(buf, sizeof buf, "run %d of the strand has a negative length (%d)", i, r.len);
            s->MarkDamaged(buf);
        } else if (covered > std::numeric_limits<int32>::max()) {
            s->MarkDamaged("the strand's runs cover more characters than a story can hold");
        }
        runs.push_back(std::move(r));
    }
    // All or nothing: a run found faulty was still appended above, and is dropped here with the
    // good ones.
    if (s->GetError() != kSuccess) runs.clear();
    ReleasePool(pool);
}

void AttributeListIO::TransferList(IPMStream* s, AttributeBossList& list) {
    if (s->IsWriting()) {
        PoolWriter writer;
        writer.Collect(list.fEntries);
        writer.Write(s);
        TransferIndices(s, list.fEntries, &writer, nullptr);
        return;
    }
    // Emptied first because reading inserts into the list and would report a leftover class as a
    // duplicate.
    list.ClearAllOverrides();
    std::vector<Entry> pool = ReadPool(s);
    TransferIndices(s, list.fEntries, nullptr, &pool);
    if (s->GetError() != kSuccess) list.ClearAllOverrides();
    ReleasePool(pool);
}

AttributeBossList AttributeListIO::DeepCopy(const AttributeBossList& list) {
    AttributeBossList copy;
    for (const Entry& e : list.fEntries) {
        Entry fresh;
        // Copies by writing the object out and reading it into a new one, so later changes to
        // either do not reach the other. If that fails, the entry is shared instead.
        if (!e.boss || !MakeEntry(e.cls, StoredForm(e.boss), &fresh)) {
            copy.Put(e);  // unknown classes stay as their stored bytes, which never change
            continue;
        }
        copy.Put(fresh);
        fresh.boss->Release();  // Put took its own reference
    }
    return copy;
}

}  // namespace hostimpl
