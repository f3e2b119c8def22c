/*
 * Gives a fuzz target one host session per process, a private scratch folder for its files, and a
 * check to run after each input. StartSession makes the folder, starts the session in strict mode
 * and discards what start-up reported. EndInput then turns strict violations and alerts answered
 * by default into a Fail, which aborts the process. On a normal exit the session stops first and
 * the folder is removed after it.
 */
#include "FuzzSession.h"

#include "CAlert.h"
#include "ISession.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace vrq_fuzz {

namespace {

bool gSessionStarted = false;

void StopSessionAtExit() {
    // Violations found while stopping are only printed; they do not go through Fail, so the exit
    // continues.
    if (!HostSession::IsRunning()) return;
    std::vector<std::string> violations;
    HostSession::Stop(&violations);
    for (const std::string& text : violations) std::fprintf(stderr, "strict mode at exit: %s\n", text.c_str());
}

void RemoveScratchAtExit() {
    std::error_code ec;
    fs::remove_all(ScratchFolder(), ec);
}

}  // namespace

const std::string& ScratchFolder() {
    // Never destroyed: the exit handler that removes the folder runs after static destructors.
    static const std::string* folder = new std::string([] {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        // The process id keeps parallel runs of one target apart: target "x" in process 4242 gets
        // "vrq-fuzz-x-4242".
        const fs::path path =
            base / ("vrq-fuzz-" + std::string(VRQ_FUZZ_TARGET_NAME) + "-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id left behind. The next call overwrites
        // ec, so only a failure to create the folder aborts.
        fs::remove_all(path, ec);
        fs::create_directories(path, ec);
        if (ec) {
            std::fprintf(stderr, "fuzz: cannot make the scratch folder %s: %s\n", path.c_str(), ec.message().c_str());
            std::abort();
        }
        // Registered before the session's stop (StartSession makes the folder first), so it runs
        // after it: the folder goes once the session has written its last file into it.
        std::atexit(RemoveScratchAtExit);
        return path.string();
    }());
    return *folder;
}

std::string ScratchPath(const std::string& name) { return (fs::path(ScratchFolder()) / name).string(); }

void StartSession(const std::vector<std::string>& plugInFolders) {
    if (gSessionStarted) return;
    // Later calls return at once, whatever folders they pass. A failed start aborts, so the flag
    // never outlives one.
    gSessionStarted = true;
    const fs::path root = ScratchFolder();
    fs::create_directories(root / "App" / "Plug-Ins");
    fs::create_directories(root / "UserData");
    SessionOptions options;
    // A non-empty list replaces the default folder rather than adding to it.
    options.plugInFolders = plugInFolders.empty() ? std::vector<std::string>{VRQ_PLUGINS_DIR} : plugInFolders;
    options.applicationFolder = (root / "App").string();
    options.userDataFolder = (root / "UserData").string();
    options.uiLanguage = "English";
    options.strict = true;
    if (HostSession::Start(options) != kSuccess) {
        std::fprintf(stderr, "fuzz: the host session did not start\n");
        std::abort();
    }
    for (const PlugInLoadProblem& problem : HostSession::GetLoadProblems())
        std::fprintf(stderr, "fuzz: plug-in not loaded: %s: %s\n", problem.path.c_str(), problem.reason.c_str());
    std::atexit(StopSessionAtExit);
    // Start-up may have said something (a first start writes its preferences): not the input's.
    (void)HostSession::TakeStrictViolations();
    AlertLog::Clear();
}

// Call after each input. The first finding aborts, and emptying both logs keeps one input's
// reports from being charged to the next.
void EndInput() {
    for (const std::string& text : HostSession::TakeStrictViolations())
        Fail(__FILE__, __LINE__, "strict mode: " + text);
    for (const AlertRecord& alert : AlertLog::Entries())
        if (alert.answeredByDefault) Fail(__FILE__, __LINE__, "a question nobody answered: " + alert.text);
    AlertLog::Clear();
}

void Fail(const char* file, int line, const std::string& what) {
    std::fprintf(stderr, "\n==FUZZ== invariant broken at %s:%d: %s\n", file, line, what.c_str());
    std::fflush(stderr);
    // abort skips the atexit handlers, so the scratch folder stays on disk after a failure.
    std::abort();
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces an existing file; the parent folder must already exist, or the result is false.
bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

}  // namespace vrq_fuzz
