// The ODBC data module: one module interface on the session.
#include "OdbcModuleID.h"
#include "PlugInEntry.h"

#include "HostIDs.h"
#include "OdbcDataModule.h"

VRQ_PLUGIN_ENTRY(kOdbcModulePluginID, kOdbcModulePluginName)

std::vector<ImplementationDef> ImplementationTable() { return {Impl<OdbcDataModule>(kOdbcDataModuleImpl)}; }

std::vector<BossClassDef> BossTable() { return {}; }

// Senders reach the module by querying the session for its interface ID.
std::vector<AddInDef> AddInTable() { return {{kSessionBoss, {{IID_IODBCDATAMODULE, kOdbcDataModuleImpl}}}}; }

std::vector<StringTableDef> StringTables() { return {}; }
