// Fuzz target: the `pubhost` command file. The input runs as a command file through the host's
// script runner (HostScript::RunText) in a lenient session, as the host program runs it, with the
// real plug-ins and the test plug-in loaded. Any outcome but a crash is fine: a command that fails
// stops the file, as it does in the host program. After each input the documents it left open are
// closed and the files it made are removed, and the session must hold no more objects than before.
//
// The session works in a private scratch folder under /tmp, which is also the working directory.
// Inputs holding a '/' are skipped: every path a command file can name then lies in that folder,
// so that no input reads or writes files elsewhere.
#include "FuzzSession.h"

#include "CAlert.h"
#include "ErrorUtils.h"
#include "FileChoosers.h"
#include "HostScript.h"
#include "HostSettings.h"
#include "ILayoutView.h"
#include "ProgressRun.h"
#include "IDialog.h"
#include "Palettes.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

void RemoveWorkFiles() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(fuzzhost::ScratchPath(""), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::SessionSetup setup;
    setup.plugInFolders = {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR};
    setup.strict = false;
    setup.enterScratchFolder = true;
    fuzzhost::StartSession(setup);
    if (std::memchr(data, '/', size)) return 0;

    const int32 liveBefore = HostSession::GetLiveBossCount();
    std::ostringstream out;
    (void)HostScript::RunText(std::string(reinterpret_cast<const char*>(data), size), out);  // any outcome

    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    fuzzhost::CloseAllDocuments();
    DialogManager::CloseAll();
    PaletteManager::ReleaseAll();
    AlertLog::Clear();
    FileChoosers::Reset();
    ProgressLog::Reset();
    (void)LayoutViews::TakeLog();
    HostSettings::SetUILanguageName("English");
    RemoveWorkFiles();
    fuzzhost::CheckSessionAtRest(liveBefore);
    return 0;
}
