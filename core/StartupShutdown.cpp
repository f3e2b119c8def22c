// Start-up and shut-down of the data-merge plug-in; see StartupShutdown.h.
#include "StartupShutdown.h"

#include "EngineState.h"
#include "MainPrefs.h"
#include "PStrings.h"
#include "VendorFolder.h"

void TGPXStartupShutdown::Startup() {
    InitEngineState();
    DetectConfigFolder();
    // Start-up goes on whatever the write test finds: each failing folder has had its warning.
    TestVendorFolderWritable();
    gEngineState.RunStatus = LoadPrefsFile();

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

void TGPXStartupShutdown::Shutdown() { FreeEngineState(); }
