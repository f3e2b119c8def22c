// The entry point every deliverable exports. Each plug-in folder defines its implementation table,
// its boss table and its string tables, and VRQ_PLUGIN_ENTRY turns them into the plug-in object.
#pragma once

#include "PlugIn.h"

std::vector<ImplementationDef> ImplementationTable();
std::vector<BossClassDef> BossTable();
std::vector<AddInDef> AddInTable();
std::vector<StringTableDef> StringTables();
// Dialogs and palettes, for the plug-ins that have them (VRQ_PLUGIN_ENTRY_WITH_VIEWS).
std::vector<ViewResourceDef> ViewTable();

#define VRQ_PLUGIN_ENTRY(pluginID, pluginName)                                              \
    DECLARE_GETPLUGIN {                                                                     \
        static PlugIn plugIn(pluginID, pluginName, ImplementationTable(),                  \
                             PluginResources{BossTable(), AddInTable(), StringTables()});   \
        return &plugIn;                                                                     \
    }

// As VRQ_PLUGIN_ENTRY, with the plug-in's dialogs and palettes from ViewTable().
#define VRQ_PLUGIN_ENTRY_WITH_VIEWS(pluginID, pluginName)                                   \
    DECLARE_GETPLUGIN {                                                                     \
        static PlugIn plugIn(pluginID, pluginName, ImplementationTable(),                  \
                             PluginResources{BossTable(), AddInTable(), StringTables(), {}, \
                                             {}, ViewTable()});                             \
        return &plugIn;                                                                     \
    }
