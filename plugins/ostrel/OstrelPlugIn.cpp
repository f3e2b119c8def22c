// The memory-block service that every plug-in of the family shares.
#include "OstrelID.h"
#include "PlugInEntry.h"

#include "HostIDs.h"
#include "memory/VLMMemoryAlloc.h"

VRQ_PLUGIN_ENTRY(kOstrelPluginID, kOstrelPluginName)

std::vector<ImplementationDef> ImplementationTable() { return {Impl<VLMMemoryAlloc>(kVLMMemoryAllocImpl)}; }

std::vector<BossClassDef> BossTable() { return {}; }

// The service lives on the session, created on its first query and destroyed with the session.
std::vector<AddInDef> AddInTable() { return {{kSessionBoss, {{IID_IVLMMEMORYALLOC, kVLMMemoryAllocImpl}}}}; }

std::vector<StringTableDef> StringTables() { return {}; }
