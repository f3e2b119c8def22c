// The data-merge plug-in: menus, palettes, record definitions, data sources, the merge engine, reports and its module request service.
#include "PXTagDisplayID.h"
#include "PlugInEntry.h"

VRQ_PLUGIN_ENTRY(kPXTagDisplayPluginID, kPXTagDisplayPluginName)

std::vector<ImplementationDef> ImplementationTable() { return {}; }

std::vector<BossClassDef> BossTable() { return {}; }

std::vector<AddInDef> AddInTable() { return {}; }

std::vector<StringTableDef> StringTables() { return {}; }
