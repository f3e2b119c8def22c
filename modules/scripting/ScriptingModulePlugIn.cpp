// The scripting-support module stand-in: runs script files for the data-merge plug-in under module
// code "AQMS" (request 1201) in the Duktape interpreter.
#include "PlugInEntry.h"

#include "HostIDs.h"
#include "ScriptingModule.h"

namespace {
constexpr PluginID kScriptingSupportPluginID{0x12D800};
constexpr const char* kScriptingSupportPluginName = "VRQ Scripting Support Module";
}  // namespace

VRQ_PLUGIN_ENTRY(kScriptingSupportPluginID, kScriptingSupportPluginName)

std::vector<ImplementationDef> ImplementationTable() {
    return {Impl<ScriptingSupportModule>(kScriptingSupportModuleImpl)};
}

std::vector<BossClassDef> BossTable() { return {}; }

// The module lives on the session, where the router finds it under its interface ID.
std::vector<AddInDef> AddInTable() {
    return {{kSessionBoss, {{IID_ISCRIPTINGSUPPORTMODULE, kScriptingSupportModuleImpl}}}};
}

std::vector<StringTableDef> StringTables() { return {}; }
