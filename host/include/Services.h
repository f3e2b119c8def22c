// Service providers: boss classes that list a service ID in their class definition. The host
// finds them by service ID; start-up/shut-down services and document-signal responders are
// services.
#pragma once

#include "HostIDs.h"
#include "IPMUnknown.h"

#include <vector>

class IStartupShutdownService : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISTARTUPSHUTDOWN;
    virtual void Startup() = 0;
    virtual void Shutdown() = 0;
};

class ServiceRegistry {
public:
    // The classes that provide `service`, in the order the plug-ins were loaded.
    HOST_API static std::vector<ClassID> GetProviders(ServiceID service);
};

// Translates a string key with the string tables of the loaded plug-ins, in the session's user-
// interface language with English as the fallback. Returns false when no table has the key.
class PMString;
HOST_API bool TranslateStringKey(const PMString& key, PMString& out);
