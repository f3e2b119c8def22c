// The data-merge plug-in: menus, palettes, record definitions, data sources, the merge engine, reports and its module request service.
#include "AppPrefs.h"
#include "IdleTask.h"
#include "ISession.h"
#include "ModuleRequestService.h"
#include "PXTagDisplayID.h"
#include "PlugInEntry.h"
#include "StartupShutdown.h"
#include "WorkspaceIDs.h"

VRQ_PLUGIN_ENTRY(kPXTagDisplayPluginID, kPXTagDisplayPluginName)

std::vector<ImplementationDef> ImplementationTable() {
    return {
        Impl<TGPXStartupShutdown>(kTGPXStartupShutdownImpl),
        Impl<TGPXIdleTask>(kTGPXIdleTaskImpl),
        Impl<TGPXPlexoraModule>(kTGPXPlexoraModuleImpl),
        Impl<TGPXTarrigoModule>(kTGPXTarrigoModuleImpl),
        PersistentImpl<TGPXAppPrefs>(kTGPXAppPrefsImpl),
    };
}

std::vector<BossClassDef> BossTable() {
    return {
        {kTGPXStartupShutdownBoss, kInvalidClass, {{IID_ISTARTUPSHUTDOWN, kTGPXStartupShutdownImpl}}, {kStartupShutdownService}},
    };
}

std::vector<AddInDef> AddInTable() {
    return {
        {kSessionBoss, {{IID_ITGPXIDLETASK, kTGPXIdleTaskImpl}}},
        // The module request service: "ZazM" reaches the merge-mode face, "ZazL" the catalog-mode one.
        {kSessionBoss, {{IID_ITGPXPLEXORAMODULE, kTGPXPlexoraModuleImpl}, {IID_ITGPXTARRIGOMODULE, kTGPXTarrigoModuleImpl}}},
        // The application preferences, kept from one session to the next with the session workspace.
        {kWorkspaceBoss, {{IID_ITGPXAPPPREFS, kTGPXAppPrefsImpl}}},
    };
}

// The string tables are in PXTagDisplayStrings.cpp.
