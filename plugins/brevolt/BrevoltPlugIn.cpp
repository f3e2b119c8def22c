// The frame-tagging plug-in: data frames with labels, index entries, search keys and values.
#include "BrevoltID.h"
#include "PlugInEntry.h"

VRQ_PLUGIN_ENTRY(kBrevoltPluginID, kBrevoltPluginName)

std::vector<ImplementationDef> ImplementationTable() { return {}; }

std::vector<BossClassDef> BossTable() { return {}; }

std::vector<AddInDef> AddInTable() { return {}; }

std::vector<StringTableDef> StringTables() { return {}; }
