// URL transfer (download into a file, fetch into a string) for the other plug-ins.
#include "OstrelUIID.h"
#include "PlugInEntry.h"

VRQ_PLUGIN_ENTRY(kOstrelUIPluginID, kOstrelUIPluginName)

std::vector<ImplementationDef> ImplementationTable() { return {}; }

std::vector<BossClassDef> BossTable() { return {}; }

std::vector<AddInDef> AddInTable() { return {}; }

std::vector<StringTableDef> StringTables() { return {}; }
