// The model plug-in: the persistent tag data that documents keep (text attribute, frame tag data, document data block).
#include "DataTagAttrTables.h"
#include "PlexoraProID.h"
#include "PlugInEntry.h"

VRQ_PLUGIN_ENTRY(kPlexoraProPluginID, kPlexoraProPluginName)

namespace {
template <typename T>
std::vector<T> Joined(std::vector<T> first, const std::vector<T>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}
}  // namespace

std::vector<ImplementationDef> ImplementationTable() { return Joined<ImplementationDef>({}, DataTagAttrImplementations()); }

std::vector<BossClassDef> BossTable() { return Joined<BossClassDef>({}, DataTagAttrBosses()); }

std::vector<AddInDef> AddInTable() { return Joined<AddInDef>({}, DataTagAttrAddIns()); }

std::vector<StringTableDef> StringTables() { return {{"English", Joined<StringEntry>({}, DataTagAttrStrings())}}; }
