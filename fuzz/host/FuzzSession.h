// What every host-side fuzz target shares: one host session for the whole run, started on the
// first input with the plug-in folders the target names, in a private scratch folder under /tmp
// that is removed when the process ends (normally, through a broken invariant or a sanitizer's
// report; otherwise by the next run); and the trap that turns a broken invariant into a crash
// libFuzzer keeps.
//
// One session serves every input: starting one loads every plug-in, which costs far more than the
// work of an input. Each input leaves the session as it found it (documents closed, objects
// released), and CheckSessionAtRest traps when it does not.
#pragma once

#include "CAlert.h"
#include "FileChoosers.h"
#include "CommandFile.h"
#include "IDocument.h"
#include "ISession.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// The sanitizers' hook for a dying process; weak, so that a build without a sanitizer runtime
// links too (the folder is then left behind after a crash).
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace fuzzhost {

// Kept in a plain array: the removal also runs from a sanitizer's death callback, after static
// objects may be gone.
constexpr size_t kScratchFolderBufferSize = 128;
inline char* ScratchFolderBuffer() {
    static char folder[kScratchFolderBufferSize] = "";
    return folder;
}
inline std::string ScratchFolder() { return ScratchFolderBuffer(); }

inline void RemoveScratchFolder() {
    if (ScratchFolderBuffer()[0] == '\0') return;
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolderBuffer(), ignored);
}

// Stops the run with the reason on stderr; libFuzzer keeps the input that got here.
[[noreturn]] inline void Trap(const std::string& why) {
    // Written whole: a reason may quote input bytes, zero bytes included.
    std::fputs("fuzz invariant broken: ", stderr);
    std::fwrite(why.data(), 1, why.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    RemoveScratchFolder();  // libFuzzer ends the process on the abort without running exit handlers
    std::abort();
}

// Removes the scratch folders of earlier runs whose process is gone: a run that libFuzzer ends
// for a timeout, or kills at the end of a fork job, has no chance to remove its own.
inline void RemoveStaleScratchFolders() {
    constexpr const char* kPrefix = "vrq-fuzzhost-";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kPrefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + std::strlen(kPrefix), nullptr, 10);
        if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
            std::filesystem::remove_all(entry.path(), ignored);
    }
}

// Ends the session before the process's static objects go, so that every object of the session
// is released (and the leak check at exit sees none left), then removes the scratch folder.
inline void StopSessionAtExit() {
    if (HostSession::IsRunning()) {
        std::vector<std::string> violations;
        HostSession::Stop(&violations);
        for (const std::string& text : violations) std::fprintf(stderr, "strict mode at exit: %s\n", text.c_str());
    }
    RemoveScratchFolder();
}

// Keeps every library of the plug-in folders loaded for the whole run. libFuzzer counts coverage
// in each library it saw loaded and clears those counters before every input; a library the host
// unloads (one that is no plug-in, or every plug-in when a session ends) would leave it clearing
// memory that is gone.
inline void PinPlugInLibraries(const std::vector<std::string>& folders) {
    std::error_code ignored;
    for (const std::string& folder : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
            if (entry.path().extension() != ".so") continue;
            (void)::dlopen(entry.path().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);  // the handle stays
        }
    }
}

// Runs the document work whose objects the host makes once per session (the responders of every
// signal), so that the count of live objects after it is the session's count at rest.
inline void WarmUpDocuments(const std::string& path) {
    IDocument* doc = DocumentManager::NewDocument();
    if (!doc) Trap("no new document");
    if (DocumentManager::SaveAsDocument(doc, path) != kSuccess) Trap("a new document does not save");
    (void)DocumentManager::SaveACopy(doc, path + ".copy");
    (void)DocumentManager::SaveDocument(doc);
    (void)DocumentManager::RevertDocument(DocumentManager::GetFrontDocument());
    while (IDocument* front = DocumentManager::GetFrontDocument()) (void)DocumentManager::CloseDocument(front);
    if (!DocumentManager::OpenDocument(path)) Trap("a saved document does not open");
    while (IDocument* front = DocumentManager::GetFrontDocument()) (void)DocumentManager::CloseDocument(front);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(path + ".copy", ignored);
    for (const std::string& text : HostSession::TakeStrictViolations()) Trap("strict mode, warming up: " + text);
}

struct SessionSetup {
    std::vector<std::string> plugInFolders;
    // Test sessions are strict: a change to a document outside a command, or a question that
    // finds no answer queued, is recorded, and the targets trap on it. The host program is lenient.
    bool strict = true;
    // The scratch folder becomes the working directory, so that relative paths stay inside it.
    bool enterScratchFolder = false;
};

// Starts the session on the first call; later calls do nothing.
inline void StartSession(const SessionSetup& setup) {
    if (HostSession::IsRunning()) return;
    namespace fs = std::filesystem;
    RemoveStaleScratchFolders();
    // The process ID in the name tells later runs whether its owner is still alive.
    std::string pattern = "/tmp/vrq-fuzzhost-" + std::to_string(::getpid()) + "-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    if (!made) Trap("no scratch folder under /tmp");
    std::snprintf(ScratchFolderBuffer(), kScratchFolderBufferSize, "%s", made);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(RemoveScratchFolder);
    const fs::path root(ScratchFolder());
    fs::create_directories(root / "App" / "Plug-Ins");
    fs::create_directories(root / "UserData");
    fs::create_directories(root / "Work");
    if (setup.enterScratchFolder && ::chdir((root / "Work").c_str()) != 0) Trap("cannot enter the scratch folder");
    PinPlugInLibraries(setup.plugInFolders);
    SessionOptions options;
    options.plugInFolders = setup.plugInFolders;
    options.applicationFolder = (root / "App").string();
    options.userDataFolder = (root / "UserData").string();
    options.strict = setup.strict;
    if (HostSession::Start(options) != kSuccess) Trap("the host session did not start");
    WarmUpDocuments((root / "Work" / "warm-up.pmh").string());
    // The host's state that is made on first use, made now: the exit handler below must run
    // before any of it is destroyed, so it must exist before the handler is registered.
    FileChoosers::Reset();
    AlertLog::Clear();
    std::ostringstream ignored;
    (void)CommandFile::RunText("", ignored);
    std::atexit(StopSessionAtExit);
}

inline std::string ScratchPath(const std::string& name) { return ScratchFolder() + "/Work/" + name; }

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Trap("cannot write " + path);
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline int32 OpenDocumentCount() {
    IDocumentList* list = DocumentManager::GetDocumentList();
    return list ? list->GetDocCount() : 0;
}

inline void CloseAllDocuments() {
    while (IDocument* doc = DocumentManager::GetFrontDocument()) {
        if (DocumentManager::CloseDocument(doc) != kSuccess) Trap("a document did not close");
    }
}

// After an input: no strict-mode violation, no document left open, and no more live objects than
// before the input (`liveBefore`), which would be objects nobody releases.
inline void CheckSessionAtRest(int32 liveBefore) {
    for (const std::string& text : HostSession::TakeStrictViolations()) Trap("strict mode: " + text);
    if (OpenDocumentCount() != 0) Trap("a document was left open");
    const int32 live = HostSession::GetLiveBossCount();
    if (live > liveBefore) {
        Trap("objects left alive: " + std::to_string(live) + " after the input, " + std::to_string(liveBefore) +
             " before");
    }
}

}  // namespace fuzzhost
