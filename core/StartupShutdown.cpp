// Start-up and shut-down of the data-merge plug-in; see StartupShutdown.h.
#include "StartupShutdown.h"

#include "../data/DefinitionSet.h"
#include "EngineState.h"
#include "IdleTask.h"
#include "ISession.h"
#include "MainPrefs.h"
#include "PStrings.h"
#include "VendorFolder.h"

void TGPXStartupShutdown::Startup() {
    // Without its idle task the plug-in cannot work: start-up then does nothing at all.
    InterfacePtr<IIdleTask> idleTask(GetExecutionContextSession(), IID_ITGPXIDLETASK);
    if (!idleTask) return;
    idleTask->InstallTask(0);
    InitEngineState();
    ResetIdleTaskState();
    DetectConfigFolder();
    // Start-up goes on whatever the write test finds: each failing folder has had its warning.
    TestVendorFolderWritable();
    gEngineState.RunStatus = LoadPrefsFile();

    // The user's record definitions; the one selected is already current.
    unsigned char definitionName[kDefinitionNameSize] = {0};
    uint8 definitionFlags = 0;
    gEngineState.RunStatus = LoadRecordDefinitions(false, &definitionFlags, definitionName, gEngineState.RunStatus);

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
    SavePrefsFile();
}

void TGPXStartupShutdown::Shutdown() {
    gEngineState.RunStatus = FreeRecordDefinitions(gEngineState.RunStatus);
    FreeEngineState();
    InterfacePtr<IIdleTask> idleTask(GetExecutionContextSession(), IID_ITGPXIDLETASK);
    if (idleTask) idleTask->UninstallTask();
}
