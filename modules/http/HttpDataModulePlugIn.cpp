// The HTTP data module stand-in: requests 850 to 860 of the data-source engine under module code
// "AQML", answered from an HTTP server.
#include "PlugInEntry.h"

#include "HostIDs.h"
#include "HttpDataModule.h"

namespace {
constexpr PluginID kHttpDataModulePluginID{0x1DB100};
constexpr const char* kHttpDataModulePluginName = "VRQ HTTP Data Module";
}  // namespace

VRQ_PLUGIN_ENTRY(kHttpDataModulePluginID, kHttpDataModulePluginName)

std::vector<ImplementationDef> ImplementationTable() { return {Impl<HttpDataModule>(kHttpDataModuleImpl)}; }

std::vector<BossClassDef> BossTable() { return {}; }

// The module lives on the session, where the router finds it under its interface ID.
std::vector<AddInDef> AddInTable() { return {{kSessionBoss, {{IID_IHTTPDATAMODULE, kHttpDataModuleImpl}}}}; }

std::vector<StringTableDef> StringTables() { return {}; }
