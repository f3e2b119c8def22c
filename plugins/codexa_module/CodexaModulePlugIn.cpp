// The rules plug-in: rule sets, their evaluation during a merge, the rule editors and the Rules palette.
#include "CodexaModuleID.h"
#include "PlugInEntry.h"

VRQ_PLUGIN_ENTRY(kCodexaModulePluginID, kCodexaModulePluginName)

std::vector<ImplementationDef> ImplementationTable() { return {}; }

std::vector<BossClassDef> BossTable() { return {}; }

std::vector<AddInDef> AddInTable() { return {}; }

std::vector<StringTableDef> StringTables() { return {}; }
