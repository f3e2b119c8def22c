// URL transfer (download into a file, fetch into a string) for the other plug-ins.
#include "OstrelUIID.h"
#include "PlugInEntry.h"

#include "HostIDs.h"
#include "url/UrlTransferModule.h"

VRQ_PLUGIN_ENTRY(kOstrelUIPluginID, kOstrelUIPluginName)

std::vector<ImplementationDef> ImplementationTable() { return {Impl<UrlTransferModule>(kUrlTransferModuleImpl)}; }

std::vector<BossClassDef> BossTable() { return {}; }

// The module lives on the session, where senders query it by interface ID.
std::vector<AddInDef> AddInTable() { return {{kSessionBoss, {{IID_IURLTRANSFERMODULE, kUrlTransferModuleImpl}}}}; }

std::vector<StringTableDef> StringTables() { return {}; }
