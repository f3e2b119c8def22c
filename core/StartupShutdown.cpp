// Start-up and shut-down of the data-merge plug-in; see StartupShutdown.h.
#include "StartupShutdown.h"

#include "../data/DataSource.h"
#include "../data/DefinitionSet.h"
#include "BuildTables.h"
#include "EngineHooks.h"
#include "../merge/TransTables.h"
#include "../reports/IVLMBatchProcessor.h"
#include "../reports/AssetCollection.h"
#include "CurrentDefinition.h"
#include "DataPreview.h"
#include "CurrentDefinitionState.h"
#include "EngineState.h"
#include "EngineStateReset.h"
#include "IdleTask.h"
#include "ISession.h"
#include "MainPrefs.h"
#include "MergeRunState.h"
#include "ModuleRequestService.h"
#include "PMString.h"
#include "PStrings.h"
#include "ProductModeSwitch.h"
#include "RuleEvaluation.h"
#include "UILanguage.h"
#include "VendorFolder.h"

#include <cstring>

namespace {

constexpr PluginID kPXTagDisplayOwnerID{0x1B9B00};
// The title the batch processor shows for its owner: the plug-in's display name, not translated.
constexpr const char* kBatchOwnerTitle = "PX Tag Display";
constexpr const char* kEnglishLanguageName = "English";

}  // namespace

void TGPXStartupShutdown::Startup() {
    // Without its idle task the plug-in cannot work: start-up then does nothing at all, and no
    // state is reset and no file touched.
    InterfacePtr<IIdleTask> idleTask(GetExecutionContextSession(), IID_ITGPXIDLETASK);
    if (!idleTask) return;
    idleTask->InstallTask(0);

    InterfacePtr<IVLMBatchProcessor> batchProcessor(GetExecutionContextSession(), UseDefaultIID());
    if (batchProcessor) {
        PMString title(kBatchOwnerTitle, PMString::kDontTranslateDuringCall);
        title.SetTranslatable(false);
        batchProcessor->SetOwner(kPXTagDisplayOwnerID, title);
    }

    EngineState& state = gEngineState;
    InitEngineState();
    ResetIdleTaskState();
    InitModuleRequestService();
    ResetRuleEvaluationState();
    ResetMergeRunState();
    DetectConfigFolder();
    // Start-up goes on whatever the write test finds: each failing folder has had its warning.
    TestVendorFolderWritable();
    state.RunStatus = AllocBuildDocumentTables(state.RunStatus);
    // The preferences are loaded whatever went before: the loader's result replaces the status.
    state.RunStatus = LoadPrefsFile();
    // The engine starts in its initial mode whatever mode the file was saved in: the
    // mode-dependent flags must be that mode's before anything reads them.
    MatchModeDependentFlagsTo(state.ProductMode);
    state.RunStatus = AllocateIndexHeaderBuffer(state.RunStatus);

    // The user's record definitions: the loader leaves the name of the one it chose, which then
    // becomes current and has its rule set handed to the rules plug-in.
    unsigned char definitionName[kDefinitionNameSize] = {0};
    uint8 definitionFlags = 0;
    state.RunStatus = LoadRecordDefinitions(false, &definitionFlags, definitionName, state.RunStatus);
    SelectCurrentDefinition(definitionName);
    state.RunStatus = WriteDefaultTransTable(state.RunStatus);

    // The module flags start-up owns; the others keep what the file held.
    MainPrefs.Set(kPrefModuleFlagPrice1, uint8(1));
    MainPrefs.Set(kPrefModuleFlagPrice2, uint8(1));
    MainPrefs.Set(kPrefModuleFlagStartup, uint8(1));
    MainPrefs.Set(kPrefCopyFitModulePresent, uint8(0));

    // Output-format modules register their rows afresh each session; only the built-in row
    // survives a start, named in the user's language.
    unsigned char name[256] = {0};
    GetTranslatedPStr(kBuiltInOutputFormatNameKey, name);
    ResetOutputFormatTable(MainPrefs, name);

    MainPrefs.Set(kPrefPaletteListExpanded, uint8(1));
    (void)SavePrefsFile();  // a failed save has shown its own alert

    unsigned char language[256] = {0};
    if (GetUILanguageName(language) == 0) {
        const size_t length = std::strlen(kEnglishLanguageName);
        state.UIIsEnglish = language[0] == length && std::memcmp(language + 1, kEnglishLanguageName, length) == 0;
    }
    // The session's interfaces are released as the pointers go out of scope.
}

void TGPXStartupShutdown::Shutdown() {
    EngineState& state = gEngineState;
    state.RunStatus = FreeRecordDefinitions(state.RunStatus);
    state.RunStatus = ShutDownDataSources(state.RunStatus);
    // Freed whatever the status: nothing of the tables may outlive the session.
    state.RunStatus = FreeBuildDocumentTables(state.RunStatus);
    state.RunStatus = EndAssetCollection(state.RunStatus);
    // A preview dialog still open goes with the session.
    CloseDataPreview();
    FreeModuleRequestService();
    FreeEngineState();

    InterfacePtr<IVLMBatchProcessor> batchProcessor(GetExecutionContextSession(), UseDefaultIID());
    if (batchProcessor) batchProcessor->ClearOwner(kPXTagDisplayOwnerID);
    InterfacePtr<IIdleTask> idleTask(GetExecutionContextSession(), IID_ITGPXIDLETASK);
    if (idleTask) idleTask->UninstallTask();
}
