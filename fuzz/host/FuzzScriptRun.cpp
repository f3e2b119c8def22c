// Fuzz target: a script file run by the scripting-support module. The input is the script's text;
// it runs through the command file's `script` verb in a strict session with the module and the
// test plug-in (whose providers serve 'XXsd' and 'XXvl') loaded, on a fresh document with a frame
// and a story, under short limits (50 ms, 8 MiB). Any status is fine; the run must end, leave no
// strict-mode violation and no object alive, and the host must run the next script.
#include "FuzzSession.h"

#include "ErrorUtils.h"
#include "CommandFile.h"
#include "ICommand.h"
#include "LayoutUtils.h"
#include "ScriptUtils.h"
#include "TextUtils.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzhost::SessionSetup setup;
    setup.plugInFolders = {VRQ_TEST_PLUGINS_DIR, VRQ_MODULES_DIR};
    fuzzhost::StartSession(setup);
    ScriptHost::SetLimits({50, 8 * 1024 * 1024});
    const int32 liveBefore = HostSession::GetLiveBossCount();

    IDocument* doc = DocumentManager::NewDocument(PMString("Fuzz"));
    if (!doc) fuzzhost::Trap("a document is made");
    IDataBase* db = doc->GetDocDataBase();
    (void)LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(db, 0), PMRect(0, 0, 50, 50));
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    (void)TextUtils::CreateStory(db, WideString("fuzz text"));
    (void)CmdUtils::EndCommandSequence(sequence);

    const std::string path = fuzzhost::ScratchPath("input.jsx");
    fuzzhost::WriteFile(path, data, size);
    std::ostringstream out;
    (void)CommandFile::RunLine("script \"" + path + "\"", out);  // any status
    const ScriptHost::RunReport report = ScriptHost::GetLastRun();
    if (!(report.script == "input.jsx")) fuzzhost::Trap("the module reported the run");
    if (!(ErrorUtils::PMGetGlobalErrorCode() == kSuccess)) fuzzhost::Trap("no global error is left set");

    // The host goes on: the next script runs.
    fuzzhost::WriteFile(path, reinterpret_cast<const uint8_t*>("6 * 7"), 5);
    std::ostringstream again;
    if (!(CommandFile::RunLine("script \"" + path + "\"", again) == kSuccess)) fuzzhost::Trap("a plain script runs after the input");
    if (!(ScriptHost::GetLastRun().result == "42")) fuzzhost::Trap("the plain script's result");

    ScriptArguments::Clear();
    fuzzhost::CloseAllDocuments();
    fuzzhost::CheckSessionAtRest(liveBefore);
    return 0;
}
