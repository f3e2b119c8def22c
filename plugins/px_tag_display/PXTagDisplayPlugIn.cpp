// The data-merge plug-in: menus, palettes, record definitions, data sources, the merge engine, reports and its module request service.
#include "ActionComponent.h"
#include "ActionIDMap.h"
#include "AppPrefs.h"
#include "AttrEditDialogs.h"
#include "BatchProcessor.h"
#include "DataTagAttrIDs.h"
#include "DataTagManager.h"
#include "FrameSelectionSuite.h"
#include "DocumentSignals.h"
#include "DocumentWatch.h"
#include "EngineHooks.h"
#include "EngineRegistration.h"
#include "FrameTagData.h"
#include "GetNameDialog.h"
#include "GetNameRequest.h"
#include "IdleTask.h"
#include "IEventHandler.h"
#include "MergeRun.h"
#include "ISession.h"
#include "MainPrefsDialog.h"
#include "ModuleRequestService.h"
#include "OptionsMenu.h"
#include "PXTagDisplayID.h"
#include "PictureWidgetEH.h"
#include "PlugInEntry.h"
#include "PromptDialog.h"
#include "StartupShutdown.h"
#include "TagAdornments.h"
#include "TableSelectionSuite.h"
#include "TagDisplayCommands.h"
#include "TagScriptProviders.h"
#include "TableTagAttr.h"
#include "TableTagScriptProvider.h"
#include "ITextCmdData.h"
#include "TextIDs.h"
#include "TextSelectionSuite.h"
#include "WorkspaceIDs.h"

// The icons the tag display's adornments draw.
std::vector<IconResourceDef> IconTable() {
    return {{kFrameTagIconID, 16, 16}, {kTextFrameTagIconID, 16, 16}, {kPassThroughIconID, 16, 16}};
}

namespace {

// The script properties of tag data: on page items and text, and on tables.
std::vector<ScriptProviderDef> ScriptProviderTable() {
    std::vector<ScriptProviderDef> table = TagScriptProviders();
    for (const ScriptProviderDef& def : TableTagScriptProviders()) table.push_back(def);
    return table;
}

}  // namespace

DECLARE_GETPLUGIN {
    static PlugIn plugIn(kPXTagDisplayPluginID, kPXTagDisplayPluginName, ImplementationTable(),
                         PluginResources{BossTable(), AddInTable(), StringTables(), ActionComponentActions(),
                                         ActionComponentMenuItems(), ViewTable(),
                                         ScriptProviderTable(), IconTable()});
    return &plugIn;
}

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
        Impl<TGPXGetNameDialogController>(kTGPXGetNameDialogControllerImpl),
        Impl<TGPXGetNameDialogObserver>(kTGPXGetNameDialogObserverImpl),
        Impl<TGPXGetNameRequest>(kTGPXGetNameRequestImpl),
        // The menus: the action component, the Options menu and its action-ID map.
        Impl<TGPXActionComponent>(kTGPXActionComponentImpl),
        Impl<TGPXDynOptMnuDynamicMenu>(kTGPXDynOptMnuDynamicMenuImpl),
        Impl<VRQActionIDToPMStringData>(kVRQActionIDToPMStringDataImpl),
        Impl<PicIcoPictureWidgetEH>(kPicIcoPictureWidgetEHImpl),
        // The main preferences dialog (259) and its fields for one opening.
        Impl<TGPXMainPrefsDialogController>(kTGPXMainPrefsDialogControllerImpl),
        Impl<TGPXMainPrefsDialogObserver>(kTGPXMainPrefsDialogObserverImpl),
        Impl<TGPXMainPrefsDialogFields>(kTGPXMainPrefsDialogFieldsImpl),
        Impl<TGPXActionFrameEditAttrDialogController>(kTGPXActionFrameEditAttrDialogControllerImpl),
        Impl<TGPXActionFrameEditAttrDialogObserver>(kTGPXActionFrameEditAttrDialogObserverImpl),
        Impl<TGPXVarTableEditAttrDialogController>(kTGPXVarTableEditAttrDialogControllerImpl),
        Impl<TGPXVarTableEditAttrDialogObserver>(kTGPXVarTableEditAttrDialogObserverImpl),
        Impl<TGPXAttrEditDialogs>(kTGPXAttrEditDialogsImpl),
        Impl<TGPXPostMergeDialogController>(kTGPXPostMergeDialogControllerImpl),
        Impl<TGPXDocWatchServiceProvider>(kTGPXDocWatchServiceProviderImpl),
        Impl<TGPXDocWatchResponder>(kTGPXDocWatchResponderImpl),
        Impl<TGPXDocWatchObserver>(kTGPXDocWatchObserverImpl),
        Impl<TGPXDataTagManager>(kTGPXDataTagManagerImpl),
        Impl<VLMBatchProcessor>(kVLMBatchProcessorImpl),
        Impl<VLMBatProcDocWatchServiceProvider>(kVLMBatProcDocWatchServiceProviderImpl),
        Impl<VLMBatProcDocWatchResponder>(kVLMBatProcDocWatchResponderImpl),
        Impl<TGPXSuiteTextASB>(kTGPXSuiteTextASBImpl),
        Impl<TGPXSuiteTextCSB>(kTGPXSuiteTextCSBImpl),
        Impl<TGPXSuiteTableASB>(kTGPXSuiteTableASBImpl),
        Impl<TGPXSuiteTableCSB>(kTGPXSuiteTableCSBImpl),
        // The tag display: its document commands and interceptor, and the adornments that draw it.
        Impl<TGPXSetTagDisplayedCmd>(kTGPXSetTagDisplayedCmdImpl),
        Impl<TGPXSetTagHilitedCmd>(kTGPXSetTagHilitedCmdImpl),
        Impl<TGPXSetTolveChartTagsDisplayedCmd>(kTGPXSetTolveChartTagsDisplayedCmdImpl),
        Impl<TGPXCommandInterceptor>(kTGPXCommandInterceptorImpl),
        Impl<TGPXDataTagTextAdornment>(kTGPXDataTagTextAdornmentImpl),
        Impl<TGDataTagTextAdornment>(kTGDataTagTextAdornmentImpl),
        Impl<TGPXControlBoxTextAdornment>(kTGPXControlBoxTextAdornmentImpl),
        Impl<TGPXPDFPageTextAdornment>(kTGPXPDFPageTextAdornmentImpl),
        Impl<TGPXPassThruImageAdornment>(kTGPXPassThruImageAdornmentImpl),
        Impl<TGFrameTagAdornment>(kTGFrameTagAdornmentImpl),
    };
    // The table tag attribute and its command, shared with the model plug-in under the same IDs.
    for (const ImplementationDef& def : TableTagImplementations()) table.push_back(def);
    for (const ImplementationDef& def : FrameSelectionSuiteImplementations()) table.push_back(def);
    for (const ImplementationDef& def : TagScriptImplementations()) table.push_back(def);
    for (const ImplementationDef& def : TableTagScriptImplementations()) table.push_back(def);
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
        // The get-name dialog (dialog 253).
        {kTGPXGetNameDialogBoss,
         kDialogBoss,
         {{IID_IDIALOGCONTROLLER, kTGPXGetNameDialogControllerImpl}, {IID_IWIDGETOBSERVER, kTGPXGetNameDialogObserverImpl}},
         {}},
        // The action component, the Options menu it rebuilds and the map of the menu's actions.
        {kTGPXActionComponentBoss,
         kInvalidClass,
         {{IID_IACTIONCOMPONENT, kTGPXActionComponentImpl},
          {IID_IDYNAMICMENU, kTGPXDynOptMnuDynamicMenuImpl},
          {IID_IVRQACTIONIDTOPMSTRINGDATA, kVRQActionIDToPMStringDataImpl}},
         {}},
        // The two-state picture button of the plug-in's panels.
        {kPicIcoPictureWidgetBoss, kPictureButtonWidgetBoss, {{IID_IEVENTHANDLER, kPicIcoPictureWidgetEHImpl}}, {}},
        // The main preferences dialog (259).
        {kTGPXMainPrefsDialogBoss,
         kDialogBoss,
         {{IID_IDIALOGCONTROLLER, kTGPXMainPrefsDialogControllerImpl}, {IID_IWIDGETOBSERVER, kTGPXMainPrefsDialogObserverImpl}},
         {}},
        // The record editors of action frames (dialog 317) and variable tables (dialog 316).
        {kTGPXActionFrameEditAttrDialogBoss,
         kDialogBoss,
         {{IID_IDIALOGCONTROLLER, kTGPXActionFrameEditAttrDialogControllerImpl},
          {IID_IWIDGETOBSERVER, kTGPXActionFrameEditAttrDialogObserverImpl}},
         {}},
        {kTGPXVarTableEditAttrDialogBoss,
         kDialogBoss,
         {{IID_IDIALOGCONTROLLER, kTGPXVarTableEditAttrDialogControllerImpl},
          {IID_IWIDGETOBSERVER, kTGPXVarTableEditAttrDialogObserverImpl}},
         {}},
        // The dialogs a merge-mode run waits for (data preview, reports, pre-flight results).
        {kTGPXPostMergeDialogBoss, kDialogBoss, {{IID_IDIALOGCONTROLLER, kTGPXPostMergeDialogControllerImpl}}, {}},
        // The document watch: told of every document signal, it follows the documents the user works on.
        {kTGPXDocWatchBoss,
         kInvalidClass,
         {{IID_ITGPXDOCWATCHSERVICEPROVIDER, kTGPXDocWatchServiceProviderImpl},
          {IID_IRESPONDER, kTGPXDocWatchResponderImpl},
          {IID_ITGPXDOCWATCHOBSERVER, kTGPXDocWatchObserverImpl}},
         DocumentSignalServiceIDs()},
        // The batch processor's own responder: it moves a running batch on once the host has
        // opened or closed its document.
        {kVLMBatProcDocWatchBoss,
         kInvalidClass,
         {{IID_IVLMBATPROCDOCWATCHSERVICEPROVIDER, kVLMBatProcDocWatchServiceProviderImpl},
          {IID_IRESPONDER, kVLMBatProcDocWatchResponderImpl}},
         DocumentSignalServiceIDs()},
        // The tag display settings of a document: new value and the object with the data block.
        {kTGPXSetTagDisplayedCmdBoss,
         kInvalidClass,
         {{ICommand::kDefaultIID, kTGPXSetTagDisplayedCmdImpl}, {IID_IBOOLDATA, kBoolDataImpl}, {IID_IUIDDATA, kUIDDataImpl}},
         {}},
        {kTGPXSetTagHilitedCmdBoss,
         kInvalidClass,
         {{ICommand::kDefaultIID, kTGPXSetTagHilitedCmdImpl}, {IID_IBOOLDATA, kBoolDataImpl}, {IID_IUIDDATA, kUIDDataImpl}},
         {}},
        {kTGPXSetTolveChartTagsDisplayedCmdBoss,
         kInvalidClass,
         {{ICommand::kDefaultIID, kTGPXSetTolveChartTagsDisplayedCmdImpl},
          {IID_IBOOLDATA, kBoolDataImpl},
          {IID_IUIDDATA, kUIDDataImpl}},
         {}},
        {kTGPXCommandInterceptorBoss, kInvalidClass, {{IID_ITGPXCOMMANDINTERCEPTOR, kTGPXCommandInterceptorImpl}}, {}},
        // The underlines of data-tagged text: the classes the two modes' tag attributes name.
        {kTGPXDataTagAdornmentBoss, kInvalidClass, {{IID_ITEXTADORNMENT, kTGPXDataTagTextAdornmentImpl}}, {}},
        {kTGDataTagAdornmentBoss, kInvalidClass, {{IID_ITEXTADORNMENT, kTGDataTagTextAdornmentImpl}}, {}},
        // The page-item marks: control-box label, pass-through icon, and the frame tag of each mode.
        {kTGPXControlBoxAdornmentBoss, kInvalidClass, {{IID_IADORNMENTSHAPE, kTGPXControlBoxTextAdornmentImpl}}, {}},
        {kTGPXPDFPageAdornmentBoss, kInvalidClass, {{IID_IADORNMENTSHAPE, kTGPXPDFPageTextAdornmentImpl}}, {}},
        {kTGPXPassThruImageAdornmentBoss, kInvalidClass, {{IID_IADORNMENTSHAPE, kTGPXPassThruImageAdornmentImpl}}, {}},
        {kTGPXFrameTagAdornmentBoss, kInvalidClass, {{IID_IADORNMENTSHAPE, kTGFrameTagAdornmentImpl}}, {}},
        {kTGPXCatalogFrameTagAdornmentBoss, kInvalidClass, {{IID_IADORNMENTSHAPE, kTGFrameTagAdornmentImpl}}, {}},
    };
    for (const BossClassDef& def : TableTagBosses()) table.push_back(def);
    for (const BossClassDef& def : TagScriptBosses()) table.push_back(def);
    for (const BossClassDef& def : TableTagScriptBosses()) table.push_back(def);
    return table;
}

std::vector<AddInDef> AddInTable() {
    std::vector<AddInDef> table = {
        {kSessionBoss, {{IID_ITGPXIDLETASK, kTGPXIdleTaskImpl}}},
        // The prompt's fields, one set for the session.
        {kSessionBoss, {{IID_ITGPXPROMPTFIELDS, kTGPXPromptFieldsImpl}}},
        // The get-name request, one for the session.
        {kSessionBoss, {{IID_ITGPXGETNAMEREQUEST, kTGPXGetNameRequestImpl}}},
        // The main preferences dialog's fields for one opening, one set for the session.
        {kSessionBoss, {{IID_ITGPXMAINPREFSDIALOGFIELDS, kTGPXMainPrefsDialogFieldsImpl}}},
        // The records the two record editors edit, and whether each was cancelled.
        {kSessionBoss, {{IID_ITGPXATTREDITDIALOGS, kTGPXAttrEditDialogsImpl}}},
        // The module request service: "ZazM" reaches the merge-mode face, "ZazL" the catalog-mode one.
        {kSessionBoss, {{IID_ITGPXPLEXORAMODULE, kTGPXPlexoraModuleImpl}, {IID_ITGPXTARRIGOMODULE, kTGPXTarrigoModuleImpl}}},
        // The data tag manager: tags in text and the keyed records of page items.
        {kSessionBoss, {{IID_ITGPXDATATAGMANAGER, kTGPXDataTagManagerImpl}}},
        // The batch processor: the plug-in's list of documents worked through one per idle tick.
        {kSessionBoss, {{IID_IVLMBATCHPROCESSOR, kVLMBatchProcessorImpl}}},
        // The selection suites: the abstract side callers reach, the concrete side of each kind.
        {kAbstractSelectionBoss, {{IID_ITGPXSUITETEXT, kTGPXSuiteTextASBImpl}}},
        {kTextSelectionBoss, {{IID_ITGPXSUITETEXT, kTGPXSuiteTextCSBImpl}}},
        {kAbstractSelectionBoss, {{IID_ITGPXSUITETABLE, kTGPXSuiteTableASBImpl}}},
        {kTableSelectionBoss, {{IID_ITGPXSUITETABLE, kTGPXSuiteTableCSBImpl}}},
        // The application preferences, kept from one session to the next with the session workspace.
        {kWorkspaceBoss, {{IID_ITGPXAPPPREFS, kTGPXAppPrefsImpl}}},
    };
    // The selection suites: what palettes, actions and requests do to the selection.
    for (const AddInDef& def : FrameSelectionSuiteAddIns()) table.push_back(def);
    return table;
}

// The string tables are in PXTagDisplayStrings.cpp, the dialogs in PXTagDisplayViews.cpp.
