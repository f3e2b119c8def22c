// The session: loading plug-ins, the session boss, start-up and shut-down services.
#include "CAlert.h"
#include "ErrorUtils.h"
#include "FileChoosers.h"
#include "HostInternal.h"
#include "HostSettings.h"
#include "IIdleTask.h"
#include "ISession.h"
#include "PMString.h"
#include "Services.h"
#include "ui/MenuInternal.h"
#include "workspace/SessionWorkspaceFile.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;
using namespace hostimpl;

namespace {

class Session : public CPMUnknown<ISession> {
public:
    explicit Session(BossObject* boss) : CPMUnknown<ISession>(boss) {}
    int32 GetPlugInCount() const override;
};

// plugIn comes from the library behind handle, so it must not be used after dlclose.
struct LoadedLibrary {
    void* handle;
    IPlugIn* plugIn;
};

// One state for the whole process. Start fills it and Stop empties it, so a session can be started
// again afterwards.
struct SessionState {
    bool running = false;
    bool strict = false;
    std::vector<std::string> violations;
    HostBoss* sessionBoss = nullptr;
    std::vector<LoadedLibrary> libraries;
    std::vector<LoadedPlugIn> loaded;
    std::vector<PlugInLoadProblem> problems;
    // Start-up services that ran; kept alive until their shut-down.
    std::vector<std::pair<IStartupShutdownService*, PluginID>> started;
};

SessionState& State() {
    static SessionState state;
    return state;
}

// One error code shared by the whole process. Start and Stop both set it back to success.
ErrorCode gGlobalError = kSuccess;

int32 Session::GetPlugInCount() const { return static_cast<int32>(State().loaded.size()); }

// Bridges the strings' UTF-16 and the registry's UTF-8, using the language set in HostSettings.
// When no translation is found, out stays as it was.
bool TranslateHook(const std::u16string& key, std::u16string& out) {
    std::string text;
    if (!Registry::Get().Translate(HostSettings::GetUILanguageName(), ConvertUTF16ToUTF8(key), text)) return false;
    out = ConvertUTF8ToUTF16(text);
    return true;
}

// Runs at each start, because Stop clears the registry.
void RegisterHostClasses() {
    Registry& reg = Registry::Get();
    const PluginID host{};
    reg.RegisterImplementation(Impl<Session>(kSessionImpl), host);
    reg.RegisterClass(BossClassDef{kSessionBoss, kInvalidClass, {{IID_ISESSION, kSessionImpl}}, {}}, host);
    RegisterSubjectImplementation();
    RegisterDocumentClasses();
    RegisterLayoutClasses();
    RegisterTextClasses();
    RegisterWorkspaceClasses();
    RegisterMenuAndViewClasses();
    RegisterDialogClasses();
    RegisterFileChooserClasses();
    RegisterScriptingVerbs();
}

// A file that fails is noted in problems and skipped, so one bad plug-in does not stop the start
// of the session.
void LoadPlugInFile(const fs::path& path) {
    SessionState& state = State();
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call. RTLD_LOCAL keeps a
    // plug-in's symbols out of the lookup for libraries loaded after it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, which must not be turned into a string.
        const char* why = dlerror();
        state.problems.push_back({path.string(), why ? why : "cannot be loaded"});
        return;
    }
    auto entry = reinterpret_cast<GetPlugInFunc>(dlsym(handle, "GetPlugIn"));
    IPlugIn* plugIn = entry ? entry() : nullptr;
    if (!plugIn) {
        state.problems.push_back({path.string(), "not a plug-in: no GetPlugIn"});
        dlclose(handle);
        return;
    }
    // Tested before anything is registered, so a duplicate leaves nothing to undo. If the same
    // file is opened twice, dlclose only gives back the second reference and the first copy stays
    // loaded.
    for (const LoadedPlugIn& p : state.loaded) {
        if (p.id != plugIn->GetPluginID()) continue;
        state.problems.push_back({path.string(), "plug-in ID already loaded from " + p.path});
        dlclose(handle);
        return;
    }
    Registry& reg = Registry::Get();
    const PluginID id = plugIn->GetPluginID();
    for (const ImplementationDef& def : plugIn->GetImplementations()) reg.RegisterImplementation(def, id);
    const PluginResources& res = plugIn->GetResources();
    for (const BossClassDef& def : res.classes) reg.RegisterClass(def, id);
    for (const AddInDef& def : res.addIns) reg.RegisterAddIn(def);
    for (const StringTableDef& table : res.strings) reg.RegisterStrings(table);
    DeclarePlugInMenus(res);
    for (const ViewResourceDef& view : res.views) RegisterViewResource(id, view);
    RegisterScriptProviders(id, res.scriptProviders);
    state.libraries.push_back({handle, plugIn});
    state.loaded.push_back({id, plugIn->GetPluginName(), path.string()});
}

void LoadPlugInFolder(const std::string& folder) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".so") files.push_back(it->path());
    }
    if (ec) State().problems.push_back({folder, "plug-ins folder cannot be read: " + ec.message()});
    // The order of a directory listing is unspecified. Sorting fixes the load order, and with it
    // the order of registration and which of two plug-ins with the same ID is kept.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) LoadPlugInFile(file);
}

}  // namespace

// Null before Start has made the session boss and after Stop has dropped it. The caller gets no
// reference of its own, so it must not release the pointer.
ISession* GetExecutionContextSession() {
    HostBoss* boss = State().sessionBoss;
    if (!boss) return nullptr;
    auto* session = static_cast<ISession*>(boss->QueryInterface(IID_ISESSION));
    session->Release();  // the session boss holds itself alive until the session ends
    return session;
}

ErrorCode HostSession::Start(const SessionOptions& options) {
    SessionState& state = State();
    // A second Start without a Stop changes nothing in the running session.
    if (state.running) return kFailure;
    HostSettings::SetApplicationFolder(options.applicationFolder);
    HostSettings::SetUserDataFolder(options.userDataFolder);
    HostSettings::SetUILanguageName(options.uiLanguage);
    gGlobalError = kSuccess;
    state.strict = options.strict;
    state.violations.clear();

    RegisterHostClasses();
    // Folders come before single files, so on a duplicate ID the plug-in from a folder stays and
    // the single file is listed as a problem.
    for (const std::string& folder : options.plugInFolders) LoadPlugInFolder(folder);
    for (const std::string& file : options.plugInFiles) LoadPlugInFile(file);
    SetPMStringTranslator(&TranslateHook);

    // The class is resolved only now, after the plug-ins have registered their classes and
    // add-ins.
    state.sessionBoss = new HostBoss(kSessionBoss, Registry::Get().Resolve(kSessionBoss), nullptr, kInvalidUID);
    // This reference keeps the boss alive for the session. Stop gives it back.
    state.sessionBoss->AddRef();
    // Set before the documents, menus and services start, so that strict violations during their
    // start-up are recorded: AddStrictViolation ignores them while the session is not running.
    state.running = true;
    StartDocuments();
    RegisterDeclaredMenus();
    LoadSessionWorkspace();

    for (ClassID cls : ServiceRegistry::GetProviders(kStartupShutdownService)) {
        auto* service = CreateObject2<IStartupShutdownService>(cls);
        if (!service) continue;
        const ClassEntry* entry = Registry::Get().FindClass(cls);
        // Entered before Startup is called, so a service already appears in GetStartedPlugIns
        // during its own start-up. The list holds the reference that Stop releases after Shutdown.
        state.started.emplace_back(service, entry ? entry->plugin : PluginID());
        service->Startup();
    }
    return kSuccess;
}

// Takes the session down roughly in reverse: windows, documents, services, workspace, session
// boss, registry, libraries. Calling it without a running session does nothing.
void HostSession::Stop(std::vector<std::string>* violations) {
    SessionState& state = State();
    if (!state.running) return;
    // Open dialogs and palettes go first, as the application's windows do, while every plug-in
    // is still started.
    CloseDialogsAndPalettes();
    // The application closes its documents before it quits.
    StopDocuments();
    // Shut down in the reverse order of start-up.
    for (auto it = state.started.rbegin(); it != state.started.rend(); ++it) {
        it->first->Shutdown();
        it->first->Release();
    }
    state.started.clear();
    (void)SaveSessionWorkspace();  // a failure is reported (alert log and standard error)
    ResetIdleTasks();
    HostBoss* session = state.sessionBoss;
    // Cleared before the release, so code that runs while the boss is destroyed gets null from
    // GetExecutionContextSession, not a dying object.
    state.sessionBoss = nullptr;
    session->Release();
    state.running = false;
    SetPMStringTranslator(nullptr);

    // A plug-in object still alive would run code from an unloaded library: keep the libraries
    // in that case rather than crash later.
    const bool canUnload = HostBoss::LiveCount() == 0;
    // The registry and the script providers hold entries that came from the plug-ins, so both are
    // emptied before the libraries are closed.
    Registry::Get().Clear();
    ResetScripting();
    if (canUnload) {
        // Closes in the reverse of the load order. When objects are still alive this is skipped,
        // and the libraries stay mapped although the list forgets their handles.
        for (auto it = state.libraries.rbegin(); it != state.libraries.rend(); ++it) dlclose(it->handle);
    }
    state.libraries.clear();
    state.loaded.clear();
    state.problems.clear();
    ResetAlerts();
    FileChoosers::Reset();
    gGlobalError = kSuccess;

    std::vector<std::string> left = std::move(state.violations);
    // A moved-from vector has no specified content, so it is cleared explicitly.
    state.violations.clear();
    state.strict = false;
    if (violations) {
        // Appends to the caller's list and keeps what is already in it.
        violations->insert(violations->end(), left.begin(), left.end());
    } else if (!left.empty()) {
        std::fprintf(stderr, "strict mode: %zu violation(s) nobody took:\n", left.size());
        for (const std::string& text : left) std::fprintf(stderr, "  %s\n", text.c_str());
        // Violations that nobody takes end the process, after the session is fully down. A caller
        // avoids this by passing a vector or by calling TakeStrictViolations before Stop.
        std::abort();
    }
}

bool HostSession::IsStrict() { return State().running && State().strict; }

// Leaves an empty list behind, so a violation is handed out once and Stop does not report it
// again.
std::vector<std::string> HostSession::TakeStrictViolations() { return std::exchange(State().violations, {}); }

void HostSession::AddStrictViolation(const std::string& text) {
    if (IsStrict()) State().violations.push_back(text);
}

// Reads the icons from the plug-in's own resources, so it finds them only while the library is
// loaded. Pass null for icon to ask just whether it exists.
bool hostimpl::FindPlugInIcon(PluginID plugin, int32 iconID, IconResourceDef* icon) {
    for (const LoadedLibrary& library : State().libraries) {
        if (library.plugIn->GetPluginID() != plugin) continue;
        for (const IconResourceDef& def : library.plugIn->GetResources().icons) {
            if (def.id != iconID) continue;
            if (icon) *icon = def;
            return true;
        }
    }
    return false;
}

bool HostSession::IsRunning() { return State().running; }
// This and the list of load problems are returned by reference and emptied by Stop, so copy them
// to keep them longer.
const std::vector<LoadedPlugIn>& HostSession::GetLoadedPlugIns() { return State().loaded; }
const std::vector<PlugInLoadProblem>& HostSession::GetLoadProblems() { return State().problems; }

// The order is that of start-up, and a plug-in with several such services appears once for each.
std::vector<PluginID> HostSession::GetStartedPlugIns() {
    std::vector<PluginID> result;
    for (const auto& entry : State().started) result.push_back(entry.second);
    return result;
}

int32 HostSession::GetLiveBossCount() { return HostBoss::LiveCount(); }

std::vector<ClassID> ServiceRegistry::GetProviders(ServiceID service) {
    return Registry::Get().ProvidersOf(service);
}

// The same lookup as the hook, for a PMString. On false, out is unchanged.
bool TranslateStringKey(const PMString& key, PMString& out) {
    std::u16string text;
    if (!TranslateHook(key.GetUTF16String(), text)) return false;
    out.SetUTF16String(text);
    return true;
}

// Overwrites the code without looking at the old one. A caller that wants to keep the first error
// tests for kSuccess itself, as ScriptHost::SetProperty does.
void ErrorUtils::PMSetGlobalErrorCode(ErrorCode code) { gGlobalError = code; }
ErrorCode ErrorUtils::PMGetGlobalErrorCode() { return gGlobalError; }
