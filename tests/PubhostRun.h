// Running the host program as a job runs it: a scratch folder with an application and a user
// data folder, and one call that starts pubhost on plug-in folders and options and collects what
// it printed.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace pubhost_run {

namespace fs = std::filesystem;

// A fresh scratch folder for the host program named `name` and the test process: the application
// folder with its empty Plug-Ins folder, and the user data folder. Whatever an earlier run left
// there is gone first.
inline fs::path FreshFolder(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "App" / "Plug-Ins");
    fs::create_directories(dir / "UserData");
    return dir;
}

struct Launch {
    std::vector<std::string> plugInFolders;
    fs::path appFolder;
    fs::path userData;
    std::string options;            // after the folders, e.g. `--script "job.txt"`
    bool withErrorOutput = true;    // collect what it writes to its error stream as well
    int killAfterSeconds = 0;       // when not 0, a run still going then is killed (status 137)
};

// Runs pubhost as `launch` says and fills `output`; answers its exit status as the shell gives
// it, so a program that dies of a signal (128 and the signal) cannot pass for one that exits 1.
// Answers -1 when the program could not be started.
inline int Run(const Launch& launch, std::string& output) {
    std::string command = std::string("\"") + VRQ_PUBHOST + "\"";
    if (launch.killAfterSeconds > 0) command = "timeout -s KILL " + std::to_string(launch.killAfterSeconds) + " " + command;
    for (const std::string& folder : launch.plugInFolders) command += " --plugins \"" + folder + "\"";
    command += " --app-folder \"" + launch.appFolder.string() + "\" --user-data \"" + launch.userData.string() +
               "\" " + launch.options;
    if (launch.withErrorOutput) command += " 2>&1";
    output.clear();
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs pubhost on the command file `job` in `dir` (a `FreshFolder`) with the plug-ins of
// `plugInFolders`.
inline int RunScript(const fs::path& dir, const std::vector<std::string>& plugInFolders, const fs::path& job,
                     std::string& output) {
    return Run({plugInFolders, dir / "App", dir / "UserData", "--script \"" + job.string() + "\"", true}, output);
}

}  // namespace pubhost_run
