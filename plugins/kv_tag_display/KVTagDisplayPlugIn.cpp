// The index plug-in: index entries on page items and the index build over a batch of documents.
#include "KVTagDisplayID.h"
#include "PlugInEntry.h"

VRQ_PLUGIN_ENTRY(kKVTagDisplayPluginID, kKVTagDisplayPluginName)

std::vector<ImplementationDef> ImplementationTable() { return {}; }

std::vector<BossClassDef> BossTable() { return {}; }

std::vector<AddInDef> AddInTable() { return {}; }

std::vector<StringTableDef> StringTables() { return {}; }
