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
    // The host application's folder; its "Plug-Ins" folder is where the vendor folder may lie.
    std::string applicationFolder;
    // The user's roaming application-data folder of the host.
    std::string userDataFolder;
    std::string uiLanguage = "English";
};

// Starting and stopping the host. The host program and test fixtures use this; plug-ins never do.
class HostSession {
public:
    // Loads the plug-ins, creates the session and runs every start-up service. A library that
    // is not a plug-in (no GetPlugIn) or fails to load is reported, not fatal.
    HOST_API static ErrorCode Start(const SessionOptions& options);
    // Runs the shut-down services, destroys the session and unloads the plug-ins.
    HOST_API static void Stop();
    HOST_API static bool IsRunning();
    HOST_API static const std::vector<LoadedPlugIn>& GetLoadedPlugIns();
    HOST_API static const std::vector<PlugInLoadProblem>& GetLoadProblems();
    // Start-up services that ran, by the plug-in that owns each one.
    HOST_API static std::vector<PluginID> GetStartedPlugIns();
    // Number of live boss objects (memory and database); tests check that releases balance.
    HOST_API static int32 GetLiveBossCount();
};
