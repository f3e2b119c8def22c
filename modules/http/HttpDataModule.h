// The HTTP data module (module code "AQML"): an IModuleInterface on the session under interface
// ID 0x1DB100 that serves the data-source requests 850 to 860 (HttpDataModuleRecord.h) by asking
// an HTTP server. The handles it gives out are its own numbers; a connection keeps the base URL
// and the credentials of its connect request until it is disconnected.
#pragma once

#include "HttpDataTransfer.h"
#include "IModuleInterface.h"

#include <map>
#include <string>

constexpr InterfaceID IID_IHTTPDATAMODULE{0x1DB100};
constexpr ImplementationID kHttpDataModuleImpl{0x1DB100};

class HttpDataModule : public CPMUnknown<IModuleInterface> {
public:
    explicit HttpDataModule(BossObject* boss);
    ~HttpDataModule() override;

    // Serves one request. A null block, a block without an argument record, a record whose
    // version is not 1 or an opcode outside 850..860 is left unanswered (the sender's preset
    // stays); otherwise the result becomes 0 and the module's status goes into the record.
    void HandleRequest(void* block) override;

    // The limits of this module's transfers (tests shorten them).
    const HttpDataLimits& Limits() const { return fLimits; }
    void SetLimits(const HttpDataLimits& limits) { fLimits = limits; }

private:
    struct Connection {
        uint64 env = 0;
        bool connected = false;
        std::string base;
        std::string user;
        std::string password;
    };

    int16 AllocHandles(void* record);
    int16 Connect(void* record, int16 status, const std::string& name, const std::string& user,
                  const std::string& password, uint64 env, uint64 conn);
    int16 ConnectWithPrompt(void* record);
    int16 DisconnectOp(void* record);
    int16 FreeHandlesOp(void* record);
    int16 ListItem(void* record);
    int16 Execute(void* record);
    Connection* Find(uint64 env, uint64 conn);
    static void Forget(Connection& c);

    std::map<uint64, Connection> fConnections;  // by connection handle
    uint64 fNextHandle = 1;
    HttpDataLimits fLimits;
};
