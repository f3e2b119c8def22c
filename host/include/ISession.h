// The session: the host's one application-wide boss. Plug-ins put their session-wide services on
// it as add-ins (idle tasks, module interfaces, managers) and reach each other's by interface ID;
// a query for an interface that no loaded plug-in added answers null.
#pragma once

#include "HostIDs.h"
#include "IPMUnknown.h"

#include <string>
#include <vector>

class ISession : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISESSION;
    // Number of plug-ins loaded into this session.
    virtual int32 GetPlugInCount() const = 0;
};

// The session of the running host, or null before a session starts and after it ends.
// The pointer carries no reference: the session outlives every caller.
HOST_API ISession* GetExecutionContextSession();

struct LoadedPlugIn {
    PluginID id;
    std::string name;  // the plug-in's own name (its GetPluginName)
    std::string path;  // the file it was loaded from
};

struct PlugInLoadProblem {
    std::string path;
    std::string reason;
};

struct SessionOptions {
    // Folders whose shared libraries ("*.so") are loaded as plug-ins, in this order.
    std::vector<std::string> plugInFolders;
    // Single plug-in files loaded after the folders, in this order: a session that needs only some
    // plug-ins names them here instead of loading their whole folder.
    std::vector<std::string> plugInFiles;
    // The host application's folder; its "Plug-Ins" folder is where the vendor folder may lie.
    std::string applicationFolder;
    // The user's roaming application-data folder of the host.
    std::string userDataFolder;
    std::string uiLanguage = "English";
    // Strict mode, for tests: a change to an open document's data outside every command, and a
    // question alert that finds no queued answer, are recorded as violations (the change is
    // still made, the question still takes its default). The host program runs lenient.
    bool strict = true;
};

// Starting and stopping the host. The host program and test fixtures use this; plug-ins never do.
class HostSession {
public:
    // Loads the plug-ins, creates the session and runs every start-up service. A library that
    // is not a plug-in (no GetPlugIn) or fails to load is reported, not fatal.
    HOST_API static ErrorCode Start(const SessionOptions& options);
    // Runs the shut-down services, destroys the session and unloads the plug-ins. Strict-mode
    // violations still recorded at the end are handed to `violations` when given; without it
    // they are printed to stderr and the process aborts, so that no violation goes unseen.
    HOST_API static void Stop(std::vector<std::string>* violations = nullptr);
    HOST_API static bool IsRunning();
    HOST_API static const std::vector<LoadedPlugIn>& GetLoadedPlugIns();
    HOST_API static const std::vector<PlugInLoadProblem>& GetLoadProblems();
    // Start-up services that ran, by the plug-in that owns each one.
    HOST_API static std::vector<PluginID> GetStartedPlugIns();
    // Number of live boss objects (memory and database); tests check that releases balance.
    HOST_API static int32 GetLiveBossCount();

    // Strict mode (see SessionOptions::strict).
    HOST_API static bool IsStrict();
    // The violations recorded since the last call, oldest first; the record is emptied.
    HOST_API static std::vector<std::string> TakeStrictViolations();
    // Records a violation; the host's own checks call it, and only in strict mode.
    HOST_API static void AddStrictViolation(const std::string& text);
};
