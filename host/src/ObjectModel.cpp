// Class and implementation registries, the boss object and object creation.
#include "HostInternal.h"
#include "IPMStream.h"
#include "StoredFormChecks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace hostimpl {

namespace {
// Builds objects out of classes that plug-ins describe at run time. Registration fills the
// Registry; Resolve then flattens a class and its ancestors into one table from interface to
// implementation, and caches it. A HostBoss is created over such a table and makes each
// implementation the first time it is asked for, while references are counted on the boss as a
// whole. The same table decides which implementations ReadWrite stores and reads back. The free
// functions at the end go from any interface pointer to its boss through BossOf, and work on
// objects in a database through installed hooks.
int32 gLiveBosses = 0;
PreDirtyHook gPreDirtyHook = nullptr;
InstantiateHook gInstantiateHook = nullptr;
}  // namespace

Registry& Registry::Get() {
    static Registry registry;
    return registry;
}

void Registry::RegisterImplementation(const ImplementationDef& def, PluginID plugin) {
    // Two plug-ins may register the same implementation for the same code; the first one serves.
    fImpls.emplace(def.id, ImplEntry{def.factory, def.persistent, plugin});
}

// Registering a class again replaces its entry but keeps its first place in fClassOrder, so
// ProvidersOf lists it once and in a stable order.
void Registry::RegisterClass(const BossClassDef& def, PluginID plugin) {
    if (fClasses.count(def.cls) == 0) fClassOrder.push_back(def.cls);
    fClasses[def.cls] = ClassEntry{def.parent, def.interfaces, def.services, plugin};
    // The whole cache goes, not just this class's table, because the tables of its descendants
    // were built from the old entry too.
    fResolved.clear();
}

// The class need not be registered yet: add-ins are filed under its ID and looked up only when a
// table is resolved. Several add-ins for one class accumulate in order of registration.
void Registry::RegisterAddIn(const AddInDef& def) {
    auto& list = fAddIns[def.cls];
    list.insert(list.end(), def.interfaces.begin(), def.interfaces.end());
    fResolved.clear();
}

// Within a language the first text registered for a key stays; a later table can add keys but not
// replace texts.
void Registry::RegisterStrings(const StringTableDef& table) {
    auto& map = fStrings[table.language];
    for (const StringEntry& e : table.entries) map.emplace(e.key, e.text);
}

const ImplEntry* Registry::FindImplementation(ImplementationID id) const {
    auto it = fImpls.find(id);
    return it == fImpls.end() ? nullptr : &it->second;
}

const ClassEntry* Registry::FindClass(ClassID cls) const {
    auto it = fClasses.find(cls);
    return it == fClasses.end() ? nullptr : &it->second;
}

// Returns null for an unregistered class. The table belongs to the cache, and a later
// RegisterClass, RegisterAddIn or Clear drops it, so registration has to be finished before bosses
// start holding these pointers.
const ResolvedClass* Registry::Resolve(ClassID cls) {
    auto cached = fResolved.find(cls);
    if (cached != fResolved.end()) return cached->second.get();
    const ClassEntry* entry = FindClass(cls);
    if (!entry) return nullptr;

    auto resolved = std::make_unique<ResolvedClass>();
    // Collect the lineage first, guarding against a parent cycle in a faulty boss table.
    for (ClassID c = cls; c.IsValid();) {
        // With A's parent B and B's parent A, the walk collects A, B and stops on meeting A again.
        if (std::find(resolved->lineage.begin(), resolved->lineage.end(), c) != resolved->lineage.end()) break;
        const ClassEntry* e = FindClass(c);
        // A parent that is not registered ends the lineage here; the class still resolves with the
        // ancestors found so far.
        if (!e) break;
        resolved->lineage.push_back(c);
        c = e->parent;
    }
    // Oldest ancestor first, so that a class's own bindings and add-ins override what it inherits.
    for (auto it = resolved->lineage.rbegin(); it != resolved->lineage.rend(); ++it) {
        const ClassEntry* e = FindClass(*it);
        // Assignment lets the later, more derived class win: if a parent binds an interface to X
        // and the child binds it to Y, the table ends up with Y.
        for (const InterfaceBinding& b : e->interfaces) resolved->interfaces[b.iid] = b.impl;
        auto addIns = fAddIns.find(*it);
        if (addIns == fAddIns.end()) continue;
        for (const InterfaceBinding& b : addIns->second) resolved->interfaces.emplace(b.iid, b.impl);
    }
    // Taken before the move below empties `resolved`; the table itself stays at the same address.
    const ResolvedClass* result = resolved.get();
    fResolved.emplace(cls, std::move(resolved));
    return result;
}

// Looks at the services a class lists itself; those of its ancestors are not considered.
std::vector<ClassID> Registry::ProvidersOf(ServiceID service) const {
    std::vector<ClassID> result;
    for (ClassID cls : fClassOrder) {
        // at() cannot miss, because an ID enters fClassOrder together with its entry in fClasses
        // and Clear empties both.
        const ClassEntry& e = fClasses.at(cls);
        if (std::find(e.services.begin(), e.services.end(), service) != e.services.end()) result.push_back(cls);
    }
    return result;
}

// Falls back to English when the language has no table or its table lacks the key. `out` is left
// untouched when neither has the text.
bool Registry::Translate(const std::string& language, const std::string& key, std::string& out) const {
    for (const std::string& lang : {language, std::string("English")}) {
        auto table = fStrings.find(lang);
        if (table == fStrings.end()) continue;
        auto it = table->second.find(key);
        if (it == table->second.end()) continue;
        out = it->second;
        return true;
    }
    return false;
}

void Registry::Clear() {
    fImpls.clear();
    fClasses.clear();
    fClassOrder.clear();
    fAddIns.clear();
    fResolved.clear();
    fStrings.clear();
}

// --- HostBoss --------------------------------------------------------------------------------

HostBoss::HostBoss(ClassID cls, const ResolvedClass* resolved, IDataBase* db, UID uid)
    : fClass(cls), fResolved(resolved), fDB(db), fUID(uid) {
    ++gLiveBosses;
}

HostBoss::~HostBoss() {
    // Implementations may still call into their boss while they go; delete newest ID last is
    // not needed, but each is deleted exactly once.
    for (auto& [id, impl] : fImpls) delete impl;
    fImpls.clear();
    --gLiveBosses;
}

int32 HostBoss::LiveCount() { return gLiveBosses; }

// Implementations are kept by implementation ID, not by interface, so two interfaces bound to the
// same implementation share one object and its state. A factory that returns null leaves nothing
// behind, and the next call tries it again.
PMImplBase* HostBoss::GetImplementation(ImplementationID implID) const {
    auto it = fImpls.find(implID);
    if (it != fImpls.end()) return it->second;
    const ImplEntry* entry = Registry::Get().FindImplementation(implID);
    if (!entry || !entry->factory) return nullptr;
    // The new object enters fImpls only after the factory returns, so a factory must not ask its
    // boss for the implementation it is just making: that would start the factory again.
    PMImplBase* impl = entry->factory(const_cast<HostBoss*>(this));
    if (!impl) return nullptr;
    impl->SetImplementationID(implID);
    fImpls.emplace(implID, impl);
    return impl;
}

IPMUnknown* HostBoss::QueryInterface(InterfaceID id) const {
    // Answered by the boss itself without a binding, which is what lets BossOf work for a class of
    // any kind.
    if (id == IID_IBOSSOBJECT) {
        AddRef();
        return const_cast<HostBoss*>(this);
    }
    auto binding = fResolved->interfaces.find(id);
    if (binding == fResolved->interfaces.end()) return nullptr;
    PMImplBase* impl = GetImplementation(binding->second);
    if (!impl) return nullptr;
    // Counted only once the implementation exists, so a failed query leaves the reference count as
    // it was and the caller has nothing to release.
    AddRef();
    return impl->AsUnknown();
}

void HostBoss::Release() const {
    if (--fRefCount > 0) return;
    // A database keeps its objects; it deletes them itself when it closes or purges them.
    if (fDB) return;
    delete this;
}

// The lineage starts with the class itself, so a boss is also an instance of its own class.
bool HostBoss::IsInstanceOf(ClassID cls) const {
    return std::find(fResolved->lineage.begin(), fResolved->lineage.end(), cls) != fResolved->lineage.end();
}

std::vector<ImplementationID> HostBoss::PersistentImplementations() const {
    std::vector<ImplementationID> result;
    for (const auto& [iid, implID] : fResolved->interfaces) {
        const ImplEntry* entry = Registry::Get().FindImplementation(implID);
        if (entry && entry->persistent) result.push_back(implID);
    }
    // One implementation can serve several interfaces and would then be listed, and stored, more
    // than once. The sorted order is also what the binary search in ReadWrite depends on.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

// The stored form is a count, then for each implementation its ID, the length of its data and the
// data. The length lets a reader step over an implementation it does not have.
ErrorCode HostBoss::ReadWrite(IPMStream* s) {
    if (s->IsWriting()) {
        // Starts from the data that found no implementation when the object was read, so that it
        // is written back unchanged; an implementation that is present now replaces its entry
        // below.
        std::map<ImplementationID, std::vector<uint8>> parts = fForeignData;
        for (ImplementationID id : PersistentImplementations()) {
            PMImplBase* impl = GetImplementation(id);
            if (!impl) continue;
            // Each implementation writes into a stream of its own, because its length must be
            // known before its bytes go out.
            MemoryWriteStream part;
            part.SetByteOrder(s->GetByteOrder());
            impl->ReadWrite(&part, id);
            parts[id] = part.GetData();
        }
        int32 count = static_cast<int32>(parts.size());
        s->XferInt32(count);
        for (auto& [id, bytes] : parts) {
            // XferID takes a variable it can also read into, and the map's key is const, hence the
            // copy.
            ImplementationID implID = id;
            int32 length = static_cast<int32>(bytes.size());
            s->XferID(implID);
            s->XferInt32(length);
            s->XferBytes(bytes.data(), bytes.size());
        }
        return s->GetError();
    }

    int32 count = 0;
    s->XferInt32(count);
    // Each entry holds at least its implementation ID and its length.
    if (!s->ReadableCount(count, 8, "the object's table of implementations")) return s->GetError();
    // Cleared only after the count was accepted; a refused count leaves the earlier foreign data
    // in place.
    fForeignData.clear();
    const std::vector<ImplementationID> known = PersistentImplementations();
    std::vector<ImplementationID> read;
    for (int32 i = 0; i < count && s->GetError() == kSuccess; ++i) {
        ImplementationID id;
        int32 length = 0;
        s->XferID(id);
        s->XferInt32(length);
        // Checked before the buffer is sized from it, so that a damaged length does not decide how
        // much memory is requested.
        if (!s->ReadableCount(length, 1, "an implementation's entry")) break;
        std::vector<uint8> bytes(static_cast<size_t>(length));
        s->XferBytes(bytes.data(), bytes.size());
        if (s->GetError() != kSuccess) break;
        // An ID this class does not store, or one whose implementation cannot be made, is kept as
        // raw bytes for the next write.
        PMImplBase* impl = std::binary_search(known.begin(), known.end(), id) ? GetImplementation(id) : nullptr;
        if (!impl) {
            fForeignData[id] = std::move(bytes);
            continue;
        }
        read.push_back(id);
        // Reading from its own slice keeps an implementation that takes too much or too little
        // from shifting the entries after it.
        MemoryReadStream part(bytes.data(), bytes.size());
        part.SetByteOrder(s->GetByteOrder());
        impl->ReadWrite(&part, id);
        // The implementation's own description of what is wrong travels to the caller's stream.
        if (part.GetError() != kSuccess || part.Remaining() != 0) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "the data of implementation 0x%X %s", id.Get(),
                          part.GetError() != kSuccess ? "ends early" : "runs on past its form");
            s->MarkDamaged(part.GetDamage().empty() ? std::string(buf) : part.GetDamage());
        }
    }
    // An implementation the stream holds no data for keeps its defaults (a plug-in added since
    // the data was written, say); those must be a state its own reader accepts, or the object
    // would be written back in a form that no longer opens.
    for (ImplementationID id : known) {
        if (s->GetError() != kSuccess) break;
        // `read` is in stream order, not sorted, so it needs a linear search.
        if (std::find(read.begin(), read.end(), id) != read.end()) continue;
        PMImplBase* impl = GetImplementation(id);
        if (!impl) continue;
        MemoryWriteStream defaults;
        defaults.SetByteOrder(s->GetByteOrder());
        // The defaults are written out and read straight back by the same implementation, which
        // shows whether its reader accepts them.
        impl->ReadWrite(&defaults, id);
        MemoryReadStream check(defaults.GetData().data(), defaults.GetData().size());
        check.SetByteOrder(s->GetByteOrder());
        impl->ReadWrite(&check, id);
        if (check.GetError() != kSuccess || check.Remaining() != 0) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "the object holds no data of implementation 0x%X, which it cannot do without",
                          id.Get());
            s->MarkDamaged(buf);
        }
    }
    return s->GetError();
}

// Returns a borrowed pointer: the reference QueryInterface added is given back at once, so callers
// must not release the result.
HostBoss* BossOf(const IPMUnknown* iface) {
    if (!iface) return nullptr;
    IPMUnknown* boss = iface->QueryInterface(IID_IBOSSOBJECT);
    if (!boss) return nullptr;
    boss->Release();  // the boss outlives this call: the caller holds `iface`
    // The downcast relies on IID_IBOSSOBJECT being answered by HostBoss with itself.
    return static_cast<HostBoss*>(static_cast<BossObject*>(boss));
}

// --- Checks after a whole database was read ------------------------------------------------------

namespace {
std::vector<DataBaseCheck>& DataBaseChecks() {
    // Made on first use, so checks can be added while other source files are still initialising
    // their statics.
    static std::vector<DataBaseCheck> checks;
    return checks;
}
}  // namespace

// Null and repeated checks are ignored; the others run in the order they were added.
void AddDataBaseCheck(DataBaseCheck check) {
    auto& checks = DataBaseChecks();
    if (check && std::find(checks.begin(), checks.end(), check) == checks.end()) checks.push_back(check);
}

// The result is false in every case, so a check can report and fail in one statement: return
// Damaged(damage, ...). Text beyond 511 characters is cut off.
bool Damaged(std::string& damage, const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    damage = buf;
    return false;
}

bool CheckDataBase(IDataBase* db, std::string& damage) {
    for (DataBaseCheck check : DataBaseChecks()) {
        // The first check to fail ends the run, so `damage` describes that one.
        if (!check(db, damage)) return false;
    }
    return true;
}

void SetPreDirtyHook(PreDirtyHook hook) { gPreDirtyHook = hook; }
PreDirtyHook GetPreDirtyHook() { return gPreDirtyHook; }
void SetInstantiateHook(InstantiateHook hook) { gInstantiateHook = hook; }
InstantiateHook GetInstantiateHook() { return gInstantiateHook; }

}  // namespace hostimpl

using namespace hostimpl;

void PMImplBase::PreDirty() {
    auto* boss = static_cast<HostBoss*>(fBoss);
    // An object outside a database, such as one from CreateObject, has nothing to announce.
    if (!boss || !boss->GetDataBase()) return;
    if (PreDirtyHook hook = GetPreDirtyHook()) hook(boss, this);
}

IPMUnknown* CreateObject(ClassID cls, InterfaceID iid) {
    const ResolvedClass* resolved = Registry::Get().Resolve(cls);
    if (!resolved || resolved->interfaces.count(iid) == 0) return nullptr;
    // Without a database the object belongs to its references, and the last Release deletes it.
    auto* boss = new HostBoss(cls, resolved, nullptr, kInvalidUID);
    IPMUnknown* result = boss->QueryInterface(iid);
    // The failed query added no reference, so no Release would ever free the boss.
    if (!result) delete boss;  // the implementation could not be made
    return result;
}

IPMUnknown* InstantiateInterface(const UIDRef& ref, InterfaceID iid) {
    if (!ref.GetDataBase() || ref.GetUID() == kInvalidUID) return nullptr;
    InstantiateHook hook = GetInstantiateHook();
    // Until a hook is installed, objects in a database cannot be reached and the answer is null.
    return hook ? hook(ref, iid) : nullptr;
}

ClassID GetClass(const IPMUnknown* iface) {
    HostBoss* boss = BossOf(iface);
    return boss ? boss->GetClass() : kInvalidClass;
}

UIDRef GetUIDRef(const IPMUnknown* iface) {
    HostBoss* boss = BossOf(iface);
    return boss ? UIDRef(boss->GetDataBase(), boss->GetUID()) : UIDRef();
}

IDataBase* GetDataBase(const IPMUnknown* iface) {
    HostBoss* boss = BossOf(iface);
    return boss ? boss->GetDataBase() : nullptr;
}

UID GetUID(const IPMUnknown* iface) {
    HostBoss* boss = BossOf(iface);
    return boss ? boss->GetUID() : kInvalidUID;
}

// Two null interfaces do not count as the same boss.
bool SameBoss(const IPMUnknown* a, const IPMUnknown* b) {
    HostBoss* ba = BossOf(a);
    return ba && ba == BossOf(b);
}

ErrorCode ReadWriteBoss(const IPMUnknown* iface, IPMStream* s) {
    HostBoss* boss = BossOf(iface);
    if (!boss || !s) return kFailure;
    return boss->ReadWrite(s);
}
