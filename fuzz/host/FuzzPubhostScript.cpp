// Fuzz target: the `pubhost` command file. The input runs as a command file through the host's
// script runner in a lenient session, as the host program runs it, with the real plug-ins and the
// test plug-in loaded. Any outcome but a crash or a hang is fine: a command that fails stops the
// file, as it does in the host program. After each input the documents it left open are closed and
// the files it made are removed, and the session must hold no more objects than before.
//
// The session works in a private scratch folder under /tmp, which is also the working directory.
// Before each input the folder gets "fx", files that are no plain documents: "fx/pipe" (a pipe
// nobody writes to), "fx/device" (a link to /dev/zero), "fx/link" (a link to the pipe) and
// "fx/large" (a sparse file past every bound on what the host reads). Paths are kept inside the
// folder: an input may hold a '/' only right after a word "fx", and no "..".
//
// An input whose first line is "#!" and a path runs through CommandFile::RunFile instead: the path
// names the command file (one of the fixtures, or "job.cmd", which holds the input itself). A
// fixture must be refused without being read, and nothing of it may run.
#include "FuzzSession.h"

#include "CAlert.h"
#include "ErrorUtils.h"
#include "FileChoosers.h"
#include "CommandFile.h"
#include "HostSettings.h"
#include "IDocument.h"
#include "ILayoutView.h"
#include "ProgressRun.h"
#include "IDialog.h"
#include "Palettes.h"

#include <cstdint>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const char* const kFixtures[] = {"fx/pipe", "fx/device", "fx/link", "fx/large"};

void RemoveWorkFiles() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(fuzzhost::ScratchPath(""), ignored)) fs::remove_all(entry.path(), ignored);
}

// Made again before every input: an input may have saved over them or removed them.
void MakeFixtures() {
    const fs::path fx = fuzzhost::ScratchPath("fx");
    std::error_code ec;
    fs::create_directories(fx, ec);
    if (ec) fuzzhost::Trap("cannot make the fixtures folder");
    if (::mkfifo((fx / "pipe").c_str(), 0600) != 0) fuzzhost::Trap("cannot make fx/pipe");
    fs::create_symlink("/dev/zero", fx / "device", ec);
    if (!ec) fs::create_symlink("pipe", fx / "link", ec);
    if (ec) fuzzhost::Trap("cannot make the fixtures' links");
    { std::ofstream(fx / "large") << "PMHDOC"; }
    fs::resize_file(fx / "large", DocumentManager::kMaxFileBytes + 1, ec);  // sparse: no disk used
    if (ec) fuzzhost::Trap("cannot make fx/large");
}

// Every path an input can name lies in the scratch folder: a '/' only right after a word "fx"
// (at the start, or after a blank, a quote, "=", "!" or a line end), and no "..".
bool PathsStayInside(const std::string& text) {
    if (text.find("..") != std::string::npos) return false;
    for (size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 1)) {
        if (at < 2 || text.compare(at - 2, 2, "fx") != 0) return false;
        if (at > 2 && std::string(" \t\"=!\r\n").find(text[at - 3]) == std::string::npos) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::SessionSetup setup;
    setup.plugInFolders = {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR};
    setup.strict = false;
    setup.enterScratchFolder = true;
    fuzzhost::StartSession(setup);
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!PathsStayInside(text)) return 0;
    RemoveWorkFiles();
    MakeFixtures();

    const int32 liveBefore = HostSession::GetLiveBossCount();
    std::ostringstream out;
    if (text.compare(0, 2, "#!") == 0) {
        const std::string file = text.substr(2, text.find_first_of("\r\n") - 2);
        fuzzhost::WriteFile(fuzzhost::ScratchPath("job.cmd"), data, size);
        const ErrorCode ran = CommandFile::RunFile(file, out);  // any outcome, but for the fixtures
        for (const char* fixture : kFixtures) {
            if (file != fixture) continue;
            if (ran == kSuccess || out.str().find("cannot read command file") == std::string::npos)
                fuzzhost::Trap(std::string(fixture) + " was taken for a command file: " + out.str());
        }
    } else {
        (void)CommandFile::RunText(text, out);  // any outcome
    }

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
