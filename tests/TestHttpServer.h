// A small python3 HTTP server that a test starts on 127.0.0.1 and stops again. The script prints
// the port it listens on as its first line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// Runs a script under python3 as a child process, with its standard output on a pipe from which
// the port is read. Url and Port are useful only after Start has succeeded. Stop, which the
// destructor also calls, ends the child and reaps it.
extern char** environ;

namespace testing_helpers {

class TestHttpServer {
public:
    explicit TestHttpServer(std::string script) : fScript(std::move(script)) {}
    ~TestHttpServer() { Stop(); }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Starts the server and reads its port; false with a reason on failure.
    bool Start(std::string& problem) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return Fail(problem, "no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy made by dup2 does not inherit close-on-exec, so only standard output stays open
        // in python3.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        char python[] = "python3";
        std::string script = fScript;
        char* argv[] = {python, script.data(), nullptr};
        const int spawned = ::posix_spawnp(&fPid, python, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            // A failed spawn may leave the pid unspecified, and Stop must not signal it.
            fPid = -1;
            ::close(fds[0]);
            return Fail(problem, "python3 did not start");
        }
        std::string line;
        pollfd pfd{fds[0], POLLIN, 0};
        // The 15 seconds bound each wait, not the whole loop.
        while (line.find('\n') == std::string::npos && ::poll(&pfd, 1, 15000) > 0) {
            char buffer[64];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            // A child that exits early ends the wait here, because the parent has closed its own
            // write end.
            if (n <= 0) break;
            line.append(buffer, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        // "8080\n" gives 8080; empty or non-numeric output gives 0, which counts as failure.
        fPort = std::atoi(line.c_str());
        return fPort > 0 || Fail(problem, "no port from the server: '" + line + "'");
    }
    bool Start() {
        std::string problem;
        return Start(problem);
    }

    void Stop() {
        // kill with 0 or -1 would signal a whole group of processes.
        if (fPid <= 0) return;
        ::kill(fPid, SIGTERM);
        int status = 0;
        ::waitpid(fPid, &status, 0);
        fPid = -1;
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(fPort) + path; }
    int Port() const { return fPort; }

private:
    static bool Fail(std::string& problem, const std::string& why) {
        problem = why;
        return false;
    }
    std::string fScript;
    pid_t fPid = -1;
    int fPort = 0;
};

}  // namespace testing_helpers
