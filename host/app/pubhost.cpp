// pubhost: the host program of the stand-in. It starts a session with the plug-ins of its
// plug-ins folder, runs start-up, runs idle tasks or a command file, and shuts down.
#include "CAlert.h"
#include "CommandFile.h"
#include "HostSettings.h"
#include "IIdleTask.h"
#include "ISession.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Goes to standard output even after a mistake, whose own message goes to standard error. The text
// repeats by hand the options and defaults that main handles, so a change to one needs a change to
// the other.
void PrintUsage() {
    std::cout << "usage: pubhost [options]\n"
                 "  --plugins DIR      load the plug-ins of DIR (default: Plug-Ins beside pubhost); repeatable\n"
                 "  --app-folder DIR   the application folder (its Plug-Ins folder may hold the vendor folder)\n"
                 "  --user-data DIR    the user's roaming application-data folder\n"
                 "  --language NAME    user-interface language (default English)\n"
                 "  --ticks N          run N idle ticks on the host clock\n"
                 "  --run-ms MS        run idle tasks in real time for MS milliseconds\n"
                 "  --script FILE      run a host command file\n"
                 "  --report           print what loaded and started\n";
}

// Reads the running session's state, so it must come after a successful start. main calls it
// before the first tick, so the idle tasks listed are those present once start-up is over.
void Report() {
    std::cout << "plug-ins loaded: " << HostSession::GetLoadedPlugIns().size() << "\n";
    for (const LoadedPlugIn& p : HostSession::GetLoadedPlugIns()) {
        // The switch back to decimal matters because the base sticks to the stream: without it the
        // counts printed further down would come out in hexadecimal.
        std::cout << "  0x" << std::hex << std::uppercase << p.id.Get() << std::dec << "  " << p.name << "\n";
    }
    for (const PlugInLoadProblem& p : HostSession::GetLoadProblems()) {
        std::cout << "  not loaded: " << p.path << ": " << p.reason << "\n";
    }
    std::cout << "start-up services run: " << HostSession::GetStartedPlugIns().size() << "\n";
    std::cout << "idle tasks installed: " << IdleTaskManager::InstalledCount() << "\n";
    for (const std::string& name : IdleTaskManager::InstalledTaskNames()) std::cout << "  " << name << "\n";
}

// The longest real-time run one launch takes: an hour.
constexpr long kMaxRunMs = 3600000;

// A whole number from 0 to `most`; anything else ends the program with the usage.
long Count(const std::string& text, const char* option, long most) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would make a good number
    // look out of range.
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test, since strtol then leaves end on the terminating zero, as
    // after a good number. "12x" fails because end stops at the x, and "-1" parses but fails the
    // lower bound.
    if (text.empty() || *end != '\0' || errno == ERANGE || n < 0 || n > most) {
        std::cerr << "pubhost: " << option << " takes a whole number from 0 to " << most << ", not \"" << text
                  << "\"\n";
        PrintUsage();
        std::exit(2);
    }
    return n;
}

}  // namespace

// Exit status is 0 for success, 1 when the session does not start or the command file fails, and 2
// for a bad command line. The work runs in a fixed order, whatever the order of the options:
// ticks, real-time run, command file.
int main(int argc, char** argv) {
    SessionOptions options;
    // The program runs lenient: strict mode is for tests.
    options.strict = false;
    long ticks = 0, runMs = 0;
    std::string script;
    bool report = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves the loop's own index, so the value is not read as an option next: for "--ticks 5"
        // at index 1 it returns argument 2 and the loop goes on at 3. A following option is taken
        // as the value too.
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "pubhost: " << name << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        // Folders add up over repeated options, while a repeated single-valued option keeps its
        // last value.
        if (arg == "--plugins") options.plugInFolders.push_back(value("--plugins"));
        else if (arg == "--app-folder") options.applicationFolder = value("--app-folder");
        else if (arg == "--user-data") options.userDataFolder = value("--user-data");
        else if (arg == "--language") options.uiLanguage = value("--language");
        else if (arg == "--ticks") ticks = Count(value("--ticks"), "--ticks", CommandFile::kMaxTicks);
        else if (arg == "--run-ms") runMs = Count(value("--run-ms"), "--run-ms", kMaxRunMs);
        else if (arg == "--script") script = value("--script");
        else if (arg == "--report") report = true;
        else if (arg == "--help" || arg == "-h") {
            PrintUsage();
            return 0;
        } else {
            std::cerr << "pubhost: unknown option " << arg << "\n";
            PrintUsage();
            return 2;
        }
    }
    const fs::path self = fs::canonical(fs::path(argv[0]));
    // The default applies only when no folder was named, so --plugins replaces it.
    if (options.plugInFolders.empty()) options.plugInFolders.push_back((self.parent_path() / "Plug-Ins").string());
    if (options.applicationFolder.empty()) options.applicationFolder = self.parent_path().string();
    if (options.userDataFolder.empty()) {
        const char* home = std::getenv("HOME");
        options.userDataFolder = (fs::path(home ? home : ".") / ".pubhost").string();
    }

    // Chosen before the session starts, so start-up already runs under it. With --run-ms above 0,
    // any --ticks also run without the fake clock.
    HostSettings::UseFakeClock(runMs == 0);
    if (HostSession::Start(options) != kSuccess) {
        std::cerr << "pubhost: the session could not start\n";
        return 1;
    }
    if (report) Report();

    int status = 0;
    for (long i = 0; i < ticks; ++i) IdleTaskManager::TickOnce();
    if (runMs > 0) {
        // The steady clock keeps the run's length independent of changes to the system time. The
        // end is checked only between rounds, so a long task can overrun it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(runMs);
        while (std::chrono::steady_clock::now() < end) {
            IdleTaskManager::RunDueTasks();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // A failure only sets the status, so the alerts are still printed and the session still stops.
    if (!script.empty() && CommandFile::RunFile(script, std::cout) != kSuccess) status = 1;

    for (const AlertRecord& r : AlertLog::Entries()) std::cout << "alert: " << r.text << "\n";
    HostSession::Stop();
    if (report) std::cout << "session ended\n";
    return status;
}
