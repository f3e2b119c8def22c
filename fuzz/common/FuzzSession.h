// What every fuzz target of the family shares: a scratch folder of its own under the temporary
// folder (removed at exit), one host session with the real plug-ins that lives from the first
// input to the end of the program, and the check that stops the run on a broken invariant.
//
// The session is strict, as in the tests: a change to a document outside a command, or a question
// alert that nobody answered, is a violation, and EndInput turns it into a finding. Starting the
// session once is what makes the targets fast; each target leaves the session as it found it
// after every input (its own sets, pools, files and blocks freed or deleted).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vrq_fuzz {

// The target's scratch folder: "vrq-fuzz-<target>-<pid>" in the temporary folder (TMPDIR, else
// /tmp), made on first use and removed when the program exits normally.
const std::string& ScratchFolder();
// A path inside the scratch folder.
std::string ScratchPath(const std::string& name);

// Starts the host session once (later calls do nothing): the plug-ins of `plugInFolders` (the
// real plug-ins when empty), an application folder with an empty "Plug-Ins" folder and a user
// data folder, both in the scratch folder, English, strict. The session is stopped at exit.
void StartSession(const std::vector<std::string>& plugInFolders = {});

// Called at the end of every input: strict-mode violations and answered-by-default questions of
// the input are findings; the alert log is emptied for the next input.
void EndInput();

// Prints the broken invariant with the place it was checked and aborts: libFuzzer keeps the input
// that got here as a crash file.
[[noreturn]] void Fail(const char* file, int line, const std::string& what);

// The bytes of a file (empty when it cannot be read) and writing bytes as a whole file (false on
// failure).
std::vector<uint8_t> ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const void* data, size_t size);

}  // namespace vrq_fuzz

// Checks an invariant; a broken one stops the run (see Fail).
#define FUZZ_CHECK(condition, what)                                                                      \
    do {                                                                                                 \
        if (!(condition)) ::vrq_fuzz::Fail(__FILE__, __LINE__, std::string(what) + " [" #condition "]"); \
    } while (0)
