// Registries shared by the host's own source files. Not part of the public SDK.
#pragma once

#include "IPMUnknown.h"
#include "PlugIn.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ICommand;

namespace hostimpl {

struct ImplEntry {
    ImplFactory factory = nullptr;
    bool persistent = false;
    PluginID plugin;
};

struct ClassEntry {
    ClassID parent;
    std::vector<InterfaceBinding> interfaces;
    std::vector<ServiceID> services;
    PluginID plugin;
};

// A class with everything it inherits and every add-in put on it.
struct ResolvedClass {
    std::map<InterfaceID, ImplementationID> interfaces;
    std::vector<ClassID> lineage;  // the class first, then its parents
};

class Registry {
public:
    static Registry& Get();

    void RegisterImplementation(const ImplementationDef& def, PluginID plugin);
    void RegisterClass(const BossClassDef& def, PluginID plugin);
    void RegisterAddIn(const AddInDef& def);
    void RegisterStrings(const StringTableDef& table);

    const ImplEntry* FindImplementation(ImplementationID id) const;
    const ResolvedClass* Resolve(ClassID cls);
    bool HasClass(ClassID cls) const { return fClasses.count(cls) != 0; }
    const ClassEntry* FindClass(ClassID cls) const;
    std::vector<ClassID> ProvidersOf(ServiceID service) const;
    // Every registered class, in the order of registration.
    const std::vector<ClassID>& Classes() const { return fClassOrder; }
    bool Translate(const std::string& language, const std::string& key, std::string& out) const;

    void Clear();

private:
    std::unordered_map<ImplementationID, ImplEntry> fImpls;
    std::unordered_map<ClassID, ClassEntry> fClasses;
    std::vector<ClassID> fClassOrder;
    std::unordered_map<ClassID, std::vector<InterfaceBinding>> fAddIns;
    std::unordered_map<ClassID, std::unique_ptr<ResolvedClass>> fResolved;
    std::map<std::string, std::unordered_map<std::string, std::string>> fStrings;
};

// The host's concrete boss. Database-kept bosses are owned by their database; memory bosses
// delete themselves when the last reference goes.
class HostBoss final : public BossObject {
public:
    HostBoss(ClassID cls, const ResolvedClass* resolved, IDataBase* db, UID uid);
    ~HostBoss() override;

    IPMUnknown* QueryInterface(InterfaceID id) const override;
    void AddRef() const override { ++fRefCount; }
    void Release() const override;
    ClassID GetClass() const override { return fClass; }
    bool IsInstanceOf(ClassID cls) const override;
    IDataBase* GetDataBase() const override { return fDB; }
    UID GetUID() const override { return fUID; }
    int32 GetRefCount() const override { return fRefCount; }

    // The implementation behind `impl`, created when missing; null when the class lacks it.
    PMImplBase* GetImplementation(ImplementationID impl) const;
    // Every persistent implementation ID of the class, in ascending order.
    std::vector<ImplementationID> PersistentImplementations() const;
    const ResolvedClass* GetResolved() const { return fResolved; }
    // Called by the database that owns the boss when it lets go of it.
    void DetachFromDataBase() { fDB = nullptr; }
    ErrorCode ReadWrite(IPMStream* s);

    static int32 LiveCount();

private:
    ClassID fClass;
    const ResolvedClass* fResolved;
    IDataBase* fDB;
    UID fUID;
    mutable int32 fRefCount = 0;
    mutable std::map<ImplementationID, PMImplBase*> fImpls;
    // Stored data of implementations that no loaded plug-in provides, kept to be written back.
    std::map<ImplementationID, std::vector<uint8>> fForeignData;
};

HostBoss* BossOf(const IPMUnknown* iface);

// Hooks for the database layer: the boss reports PreDirty of a persistent implementation.
using PreDirtyHook = void (*)(HostBoss* boss, PMImplBase* impl);
void SetPreDirtyHook(PreDirtyHook hook);
PreDirtyHook GetPreDirtyHook();
// Instantiation of database objects, installed by the database layer.
using InstantiateHook = IPMUnknown* (*)(const UIDRef& ref, InterfaceID iid);
void SetInstantiateHook(InstantiateHook hook);
InstantiateHook GetInstantiateHook();

// Registration of the host's own classes, one function per area of the document model. Each also
// registers the host command-file verbs of its area.
void RegisterDocumentClasses();   // database, documents, commands (DataBase.cpp, Documents.cpp)
void RegisterDocumentCommand(Registry& reg);  // the document command (DocumentCmd.cpp)
// Empties the clipboard's page items (layout/ClipboardUtils.cpp); the text flavour calls it when it
// takes the clipboard over.
void ClearClipboardItems();
void RegisterLayoutClasses();     // spreads, pages, layers, sections, page items (layout/)
void RegisterTextClasses();       // stories, text attributes, text frames, tables (text/)
void RegisterWorkspaceClasses();  // workspaces, styles, swatches, preferences, selection (workspace/)
void RegisterDialogClasses();     // widgets, dialogs, palettes and their verbs (ui/)
void RegisterFileChooserClasses();  // the save-file dialog object and its strings (SDKFileHelper.cpp)
// View resources of a loaded plug-in; at session end every dialog still open is cancelled, every
// palette released and the resources forgotten.
void RegisterViewResource(PluginID plugin, const ViewResourceDef& view);
void CloseDialogsAndPalettes();
// Scripting (Scripting.cpp): the providers a plug-in lists, forgotten with everything else the
// scripting services keep when the session ends, and the verbs `script`, `script-get`,
// `script-set`.
void RegisterScriptProviders(PluginID plugin, const std::vector<ScriptProviderDef>& providers);
void ResetScripting();
void RegisterScriptingVerbs();

// Documents: the document list is made at session start; at the end every open document is
// closed (with its signals). Other areas clear what they keep about a document when it closes.
void StartDocuments();
void StopDocuments();
using DocumentCloseHook = void (*)(IDataBase* db);
void AddDocumentCloseHook(DocumentCloseHook hook);
void RunDocumentCloseHooks(IDataBase* db);

// The selection follows the document (workspace/Selection.cpp). The text model reports each
// insert (delta > 0) and delete (delta < 0) of `story`'s characters at `at` (wholeThread: a cell's
// thread removed whole); the database reports an object leaving it, the start and end of each
// command frame, and undo, redo or rollback writing objects back.
void SelectionFollowsTextEdit(IDataBase* db, UID story, int32 at, int32 delta, bool wholeThread = false);
void SelectionFollowsDeletion(IDataBase* db, UID uid);  // kInvalidUID: every object (emptied)
void SelectionFrameStarts();
void SelectionFrameEnds(bool rolledBack);
void SelectionBeforeApply(IDataBase* db);
void SelectionAfterApply(IDataBase* db);
// A command of a frame that ended well and the data interfaces of objects it changed (commands
// its Do ran included); the selection's extension hears of those it observes.
struct CommandDataChange {
    ::ICommand* command = nullptr;
    std::vector<InterfaceID> interfaces;
};
void SelectionHearsCommandChanges(const std::vector<CommandDataChange>& changes);
// A persistent implementation of a database object is about to change (DataBase.cpp).
void NoteDirtyInFrame(ClassID cls, ImplementationID impl);

// The icon `iconID` of the loaded plug-in `plugin` (IconHandler.h); false when the plug-in is not
// loaded or has no such icon.
bool FindPlugInIcon(PluginID plugin, int32 iconID, IconResourceDef* icon);

// Session-internal services called by HostSession.
void ResetIdleTasks();
void ResetAlerts();
void RegisterSubjectImplementation();

}  // namespace hostimpl
