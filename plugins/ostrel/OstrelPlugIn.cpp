// The memory-block service that every plug-in of the family shares.
#include "OstrelID.h"
#include "PlugInEntry.h"

VRQ_PLUGIN_ENTRY(kOstrelPluginID, kOstrelPluginName)

std::vector<ImplementationDef> ImplementationTable() { return {}; }

std::vector<BossClassDef> BossTable() { return {}; }

std::vector<AddInDef> AddInTable() { return {}; }

std::vector<StringTableDef> StringTables() { return {}; }
