// The model plug-in: the persistent tag data that documents keep (text attribute, frame tag data, document data block).
#include "PlexoraProID.h"
#include "PlugInEntry.h"

VRQ_PLUGIN_ENTRY(kPlexoraProPluginID, kPlexoraProPluginName)

std::vector<ImplementationDef> ImplementationTable() { return {}; }

std::vector<BossClassDef> BossTable() { return {}; }

std::vector<AddInDef> AddInTable() { return {}; }

std::vector<StringTableDef> StringTables() { return {}; }
