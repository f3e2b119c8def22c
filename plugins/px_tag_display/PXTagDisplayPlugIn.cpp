// The data-merge plug-in: menus, palettes, record definitions, data sources, the merge engine, reports and its module request service.
#include "AppPrefs.h"
#include "DataTagManager.h"
#include "DocumentWatch.h"
#include "EngineHooks.h"
#include "EngineRegistration.h"
#include "IdleTask.h"
#include "ISession.h"
#include "ModuleRequestService.h"
#include "PXTagDisplayID.h"
#include "PlugInEntry.h"
#include "PromptDialog.h"
#include "StartupShutdown.h"
#include "TableTagAttr.h"
#include "WorkspaceIDs.h"

VRQ_PLUGIN_ENTRY_WITH_VIEWS(kPXTagDisplayPluginID, kPXTagDisplayPluginName)

namespace {

// The plug-in's start-up: the merge engine hands the core and the tag layer its hooks before the
// core starts (the start-up already frees and runs through them), and takes them back after the
// core has shut down.
class TGPXEngineStartupShutdown : public TGPXStartupShutdown {
public:
    using TGPXStartupShutdown::TGPXStartupShutdown;
    void Startup() override {
        RegisterMergeEngine();
        TGPXStartupShutdown::Startup();
    }
    void Shutdown() override {
        TGPXStartupShutdown::Shutdown();
        ClearEngineHooks();
    }
};

}  // namespace

std::vector<ImplementationDef> ImplementationTable() {
    std::vector<ImplementationDef> table = {
        Impl<TGPXEngineStartupShutdown>(kTGPXStartupShutdownImpl),
        Impl<TGPXIdleTask>(kTGPXIdleTaskImpl),
        Impl<TGPXPlexoraModule>(kTGPXPlexoraModuleImpl),
        Impl<TGPXTarrigoModule>(kTGPXTarrigoModuleImpl),
        PersistentImpl<TGPXAppPrefs>(kTGPXAppPrefsImpl),
        Impl<TGPXPromptDialogController>(kTGPXPromptDialogControllerImpl),
        Impl<TGPXPromptDialogObserver>(kTGPXPromptDialogObserverImpl),
        Impl<TGPXPromptFields>(kTGPXPromptFieldsImpl),
        Impl<TGPXDocWatchServiceProvider>(kTGPXDocWatchServiceProviderImpl),
        Impl<TGPXDocWatchResponder>(kTGPXDocWatchResponderImpl),
        Impl<TGPXDocWatchObserver>(kTGPXDocWatchObserverImpl),
        Impl<TGPXDataTagManager>(kTGPXDataTagManagerImpl),
    };
    // The table tag attribute and its command, shared with the model plug-in under the same IDs.
    for (const ImplementationDef& def : TableTagImplementations()) table.push_back(def);
    return table;
}

std::vector<BossClassDef> BossTable() {
    std::vector<BossClassDef> table = {
        {kTGPXStartupShutdownBoss, kInvalidClass, {{IID_ISTARTUPSHUTDOWN, kTGPXStartupShutdownImpl}}, {kStartupShutdownService}},
        // The prompt (dialog 306).
        {kTGPXPromptDialogBoss,
         kDialogBoss,
         {{IID_IDIALOGCONTROLLER, kTGPXPromptDialogControllerImpl}, {IID_IWIDGETOBSERVER, kTGPXPromptDialogObserverImpl}},
         {}},
        // The document watch: told of every document signal, it follows the documents the user works on.
        {kTGPXDocWatchBoss,
         kInvalidClass,
         {{IID_ITGPXDOCWATCHSERVICEPROVIDER, kTGPXDocWatchServiceProviderImpl},
          {IID_IRESPONDER, kTGPXDocWatchResponderImpl},
          {IID_ITGPXDOCWATCHOBSERVER, kTGPXDocWatchObserverImpl}},
         DocWatchServiceIDs()},
    };
    for (const BossClassDef& def : TableTagBosses()) table.push_back(def);
    return table;
}

std::vector<AddInDef> AddInTable() {
    return {
        {kSessionBoss, {{IID_ITGPXIDLETASK, kTGPXIdleTaskImpl}}},
        // The prompt's fields, one set for the session.
        {kSessionBoss, {{IID_ITGPXPROMPTFIELDS, kTGPXPromptFieldsImpl}}},
        // The module request service: "ZazM" reaches the merge-mode face, "ZazL" the catalog-mode one.
        {kSessionBoss, {{IID_ITGPXPLEXORAMODULE, kTGPXPlexoraModuleImpl}, {IID_ITGPXTARRIGOMODULE, kTGPXTarrigoModuleImpl}}},
        // The data tag manager: tags in text and the keyed records of page items.
        {kSessionBoss, {{IID_ITGPXDATATAGMANAGER, kTGPXDataTagManagerImpl}}},
        // The application preferences, kept from one session to the next with the session workspace.
        {kWorkspaceBoss, {{IID_ITGPXAPPPREFS, kTGPXAppPrefsImpl}}},
    };
}

// The string tables are in PXTagDisplayStrings.cpp, the dialogs in PXTagDisplayViews.cpp.
