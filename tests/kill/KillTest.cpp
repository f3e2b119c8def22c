// Kill, full-disk and read-only tests of the four saves that must survive a crash: the data-merge
// plug-in's preferences, the record definitions, a record index and a host document.
//
// Each case runs save_loop (a host with the real plug-ins saving one of the files again and
// again) in a fresh folder, stops it with SIGKILL at a random moment or at a rename through the
// file layer's fault switch, or fails one of its file operations as a full disk would, and then
// looks at the file: it must be byte-equal to a generation the loop wrote, the one before the
// interrupted save or the one it was writing. The generations are those of an uninterrupted
// reference run in the same folder: each generation's bytes depend only on its number.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One save_loop process with its output read line by line.
class SaveLoop {
public:
    // With `paced`, each save of the loop waits for Go().
    explicit SaveLoop(const std::vector<std::string>& args, bool paced = false) {
        // A loop that ended early must not take the test with it when it is told to go on.
        ::signal(SIGPIPE, SIG_IGN);
        int pipeEnds[2], inputEnds[2] = {-1, -1};
        if (::pipe(pipeEnds) != 0 || (paced && ::pipe(inputEnds) != 0)) return;
        fPid = ::fork();
        if (fPid == 0) {
            ::dup2(pipeEnds[1], STDOUT_FILENO);
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
            if (paced) {
                ::dup2(inputEnds[0], STDIN_FILENO);
                ::close(inputEnds[0]);
                ::close(inputEnds[1]);
            }
            std::vector<char*> argv{const_cast<char*>(VRQ_SAVE_LOOP)};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            if (paced) argv.push_back(const_cast<char*>("--paced"));
            argv.push_back(nullptr);
            ::execv(VRQ_SAVE_LOOP, argv.data());
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        fOut = ::fdopen(pipeEnds[0], "r");
        if (paced) {
            ::close(inputEnds[0]);
            fInput = inputEnds[1];
        }
    }
    ~SaveLoop() {
        if (fPid > 0 && !fWaited) {
            ::kill(fPid, SIGKILL);
            Wait();
        }
        if (fOut) std::fclose(fOut);
        if (fInput >= 0) ::close(fInput);
    }

    // Lets the next save of a paced loop begin.
    void Go() { (void)!::write(fInput, "go\n", 3); }

    // The next line, false at the end of the output.
    bool NextLine(std::string& line) {
        line.clear();
        if (!fOut) return false;
        for (int c; (c = std::fgetc(fOut)) != EOF;) {
            if (c == '\n') {
                Take(line);
                return true;
            }
            line += static_cast<char>(c);
        }
        if (!line.empty()) Take(line);
        return !line.empty();
    }
    // Reads until a line equal to `wanted` (true) or the end of the output (false).
    bool ReadUntil(const std::string& wanted) {
        for (std::string line; NextLine(line);)
            if (line == wanted) return true;
        return false;
    }
    void Kill() { ::kill(fPid, SIGKILL); }
    // Reads the rest of the output and waits for the process; its wait status.
    int Wait() {
        for (std::string line; NextLine(line);) {
        }
        if (!fWaited) ::waitpid(fPid, &fStatus, 0);
        fWaited = true;
        return fStatus;
    }

    std::vector<std::string> lines;
    int lastSaved = -1;
    std::string target;

private:
    void Take(const std::string& line) {
        lines.push_back(line);
        if (line.rfind("saved ", 0) == 0) lastSaved = std::atoi(line.c_str() + 6);
        if (line.rfind("target ", 0) == 0) target = line.substr(7);
    }

    pid_t fPid = -1;
    FILE* fOut = nullptr;
    int fInput = -1;
    int fStatus = 0;
    bool fWaited = false;
};

bool Killed(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

std::string Output(const SaveLoop& loop) {
    std::string text;
    for (const std::string& line : loop.lines) text += "\n  " + line;
    return text;
}

// One of the four saves, as save_loop names it.
struct SaveCase {
    const char* mode;
    // The operations a full disk can fail in this save, each as the switch names it.
    std::vector<const char*> fullDiskOperations;
    // A temporary file the system keeps beside the file on purpose.
    const char* keptOnPurpose;
    // Random kills come within this long after a save begins: about the time of one save.
    int maxDelayMicros;
};

void PrintTo(const SaveCase& save, std::ostream* out) { *out << save.mode; }

const SaveCase kSaves[] = {
    {"prefs", {"write", "flush", "rename"}, nullptr, 3000},
    {"definitions", {"write", "flush", "rename"}, "rds.tmp", 3000},
    // The build never flushes its files: there is no flush to fail.
    {"index", {"write", "rename"}, nullptr, 8000},
    {"document", {"write", "flush", "rename"}, nullptr, 3000},
};

class SaveKillTest : public ::testing::TestWithParam<SaveCase> {
protected:
    static constexpr int kGenerations = 8;

    void SetUp() override {
        fRoot = fs::temp_directory_path() / (std::string("vrq-kill-") + GetParam().mode + "-" + std::to_string(::getpid()));
        fs::remove_all(fRoot);
        // The reference run: every generation as an uninterrupted loop writes it.
        SaveLoop loop(Args({"--count", std::to_string(kGenerations)}));
        ASSERT_EQ(loop.Wait(), 0) << Output(loop);
        ASSERT_EQ(loop.lastSaved, kGenerations) << Output(loop);
        fTarget = loop.target;
        for (int g = 0; g <= kGenerations; ++g) fReference.push_back(ReadBytes(fRoot / "gens" / std::to_string(g)));
        for (int g = 1; g <= kGenerations; ++g) ASSERT_NE(fReference[g], fReference[g - 1]) << "generation " << g;
    }
    void TearDown() override { fs::remove_all(fRoot); }

    std::vector<std::string> Args(std::vector<std::string> more) const {
        more.insert(more.begin(), {GetParam().mode, fRoot.string()});
        return more;
    }
    // The fault switch's path text: the file's folder, so that only the save's own operations
    // count (the host's other files lie elsewhere).
    std::string Within() const { return fs::path(fTarget).parent_path().string() + "/"; }
    // A fresh folder at the same place, so that every run writes the reference's bytes.
    void Fresh() const { fs::remove_all(fRoot); }

    // The generation the file holds, -1 for none (also for a missing file).
    int GenerationOfFile() const {
        if (!fs::exists(fTarget)) return -1;
        const std::string bytes = ReadBytes(fTarget);
        for (size_t g = 0; g < fReference.size(); ++g)
            if (bytes == fReference[g]) return static_cast<int>(g);
        return -1;
    }
    // The generations a run completed are the reference's.
    void ExpectReferenceCopies(int lastSaved) const {
        for (int g = 0; g <= lastSaved; ++g)
            EXPECT_EQ(ReadBytes(fRoot / "gens" / std::to_string(g)), fReference[g]) << "generation " << g;
    }
    // Temporary files beside the file, but the one kept on purpose.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(fTarget).parent_path())) {
            const std::string name = entry.path().filename().string();
            const bool temporary = entry.path().extension() == ".tmp" || entry.path().extension() == ".TMP" ||
                                   entry.path().extension() == ".saving";
            if (entry.is_regular_file() && temporary && !(GetParam().keptOnPurpose && name == GetParam().keptOnPurpose))
                names.push_back(name);
        }
        return names;
    }
    // A next start: the generation it loads.
    int NextStart() const {
        SaveLoop check(Args({"--check"}));
        EXPECT_EQ(check.Wait(), 0) << Output(check);
        for (const std::string& line : check.lines)
            if (line.rfind("loaded ", 0) == 0) return line == "loaded none" ? -1 : std::atoi(line.c_str() + 7);
        ADD_FAILURE() << "no generation loaded" << Output(check);
        return -1;
    }

    fs::path fRoot;
    std::string fTarget;
    std::vector<std::string> fReference;
};

// Killed at a random moment of a save (the loop goes one save at a time, and the kill comes
// within about one save's time of its start): the file is the generation before the save or the
// one it wrote, whole, and a next start loads that one.
TEST_P(SaveKillTest, ARandomKillLeavesTheOldOrTheNewFileWhole) {
    std::mt19937 random(20261218);
    for (int run = 0; run < 20; ++run) {
        const int after = std::uniform_int_distribution<int>(0, 3)(random);
        const int delay = std::uniform_int_distribution<int>(0, GetParam().maxDelayMicros)(random);
        SCOPED_TRACE("run " + std::to_string(run) + ": killed " + std::to_string(delay) + " us into save " +
                     std::to_string(after + 1));
        Fresh();
        SaveLoop loop(Args({"--count", std::to_string(kGenerations)}), true);
        for (int g = 0; g <= after; ++g) {
            if (g > 0) loop.Go();
            ASSERT_TRUE(loop.ReadUntil("saved " + std::to_string(g))) << Output(loop);
        }
        loop.Go();
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        loop.Kill();
        EXPECT_TRUE(Killed(loop.Wait())) << Output(loop);
        ASSERT_LE(loop.lastSaved, after + 1) << Output(loop);

        const int generation = GenerationOfFile();
        EXPECT_TRUE(generation == loop.lastSaved || generation == loop.lastSaved + 1)
            << "the file holds " << (generation < 0 ? "no generation" : "generation " + std::to_string(generation))
            << " after save " << loop.lastSaved;
        ExpectReferenceCopies(loop.lastSaved);
        EXPECT_EQ(NextStart(), generation);
    }
}

// Killed at the rename that puts each save's file in place (the Nth rename from the first save
// of the loop on): the rename did not happen, the file is the previous generation, and a next
// start loads it.
TEST_P(SaveKillTest, AKillAtTheRenameLeavesThePreviousFile) {
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("rename " + std::to_string(n));
        Fresh();
        SaveLoop loop(Args({"--count", std::to_string(kGenerations), "--fault",
                            "kill:rename:" + std::to_string(n) + ":" + Within()}));
        EXPECT_TRUE(Killed(loop.Wait())) << Output(loop);
        EXPECT_EQ(loop.lastSaved, n - 1) << Output(loop);
        EXPECT_EQ(GenerationOfFile(), n - 1);
        EXPECT_EQ(NextStart(), n - 1);
    }
}

// Full disk at the first write, flush or rename of a save: the save reports its failure, the file
// is the previous generation byte for byte, and no temporary file is left.
TEST_P(SaveKillTest, AFullDiskFailsTheSaveAndKeepsTheOldFile) {
    for (const char* operation : GetParam().fullDiskOperations) {
        SCOPED_TRACE(operation);
        Fresh();
        SaveLoop loop(Args({"--count", "1", "--fault", std::string("enospc:") + operation + ":1:" + Within()}));
        EXPECT_EQ(loop.Wait(), 0) << Output(loop);
        EXPECT_EQ(loop.lastSaved, 0) << Output(loop);
        ASSERT_GE(loop.lines.size(), 3u) << Output(loop);
        EXPECT_EQ(loop.lines[2].rfind("failed 1 ", 0), 0u) << Output(loop);
        EXPECT_EQ(loop.lines.back().rfind("report ", 0), 0u) << "the failure was told nobody" << Output(loop);
        EXPECT_EQ(GenerationOfFile(), 0);
        EXPECT_EQ(Temporaries(), std::vector<std::string>{});
        if (GetParam().keptOnPurpose) {
            EXPECT_FALSE(fs::exists(fs::path(fTarget).parent_path() / GetParam().keptOnPurpose));
        }
    }
}

// The file's folder turned read-only (a read-only bind mount, which holds for root too): the save
// reports its failure and the file is the previous generation byte for byte.
TEST_P(SaveKillTest, AReadOnlyFolderFailsTheSaveAndKeepsTheOldFile) {
    Fresh();
    SaveLoop loop(Args({"--count", "1", "--read-only"}));
    const int status = loop.Wait();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no read-only mount here" << Output(loop);
    EXPECT_EQ(status, 0) << Output(loop);
    EXPECT_EQ(loop.lastSaved, 0) << Output(loop);
    ASSERT_GE(loop.lines.size(), 3u) << Output(loop);
    EXPECT_EQ(loop.lines[2].rfind("failed 1 ", 0), 0u) << Output(loop);
    EXPECT_EQ(loop.lines.back().rfind("report ", 0), 0u) << "the failure was told nobody" << Output(loop);
    EXPECT_EQ(GenerationOfFile(), 0);
    EXPECT_EQ(Temporaries(), std::vector<std::string>{});
}

std::string ModeName(const ::testing::TestParamInfo<SaveCase>& info) { return info.param.mode; }

INSTANTIATE_TEST_SUITE_P(Saves, SaveKillTest, ::testing::ValuesIn(kSaves), ModeName);

// A save killed before its rename: after a next start no temporary file of it is left (the one
// kept on purpose aside). The preferences are saved at every start, and that save deletes the
// temporary files no running save holds; "rds.tmp" is kept on purpose.
using CleanStartTest = SaveKillTest;

TEST_P(CleanStartTest, ANextStartLeavesNoTemporaryOfAKilledSave) {
    for (const char* operation : {"write", "rename"}) {
        SCOPED_TRACE(operation);
        Fresh();
        SaveLoop loop(Args({"--count", "2", "--fault", std::string("kill:") + operation + ":1:" + Within()}));
        ASSERT_TRUE(Killed(loop.Wait())) << Output(loop);
        EXPECT_EQ(NextStart(), 0);
        EXPECT_EQ(Temporaries(), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, CleanStartTest, ::testing::Values(kSaves[0], kSaves[1]), ModeName);

// The record definitions on a file system without an exchange of two names: the save goes through
// a third name in three renames, and a kill at any of them leaves a file that a next start loads
// whole: before the second rename the previous file is in place; before the third there is no
// file, and the start takes the newest complete text left (the new one, under the third name).
// After the recovery no third name is left behind.
class DefinitionsExchangeTest : public SaveKillTest {
protected:
    // Kills the loop at the Nth rename of its exchanges through a third name.
    void KillAtRename(int n) {
        Fresh();
        SaveLoop loop(Args({"--count", "3", "--exchange-by-renames", "--fault",
                            "kill:rename:" + std::to_string(n) + ":" + Within()}));
        EXPECT_TRUE(Killed(loop.Wait())) << Output(loop);
        fLastSaved = loop.lastSaved;
    }
    std::vector<std::string> ThirdNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(fTarget).parent_path()))
            if (entry.path().filename().string().rfind("NW072548-", 0) == 0) names.push_back(entry.path().filename().string());
        return names;
    }
    int fLastSaved = -1;
};

TEST_P(DefinitionsExchangeTest, AKillAtEachRenameOfTheExchangeIsRecoveredAtTheNextStart) {
    for (int n = 1; n <= 6; ++n) {
        const int save = (n - 1) / 3 + 1, step = (n - 1) % 3 + 1;
        SCOPED_TRACE("save " + std::to_string(save) + ", rename " + std::to_string(step));
        KillAtRename(n);
        EXPECT_EQ(fLastSaved, save - 1);
        EXPECT_EQ(GenerationOfFile(), step < 3 ? save - 1 : -1);

        const int loaded = NextStart();
        EXPECT_EQ(loaded, step < 3 ? save - 1 : save);
        EXPECT_EQ(GenerationOfFile(), loaded);
        if (step == 3) {
            EXPECT_EQ(ThirdNames(), std::vector<std::string>{});
        }
    }
}

// A kill before the first or the second rename leaves the third name (empty, or holding the new
// text) beside a whole file; the start removes it once it is stale (older than five minutes, so
// that an exchange another running host is in the middle of keeps its name).
TEST_P(DefinitionsExchangeTest, ANextStartRemovesAStaleThirdNameOfAnExchangeCutEarly) {
    for (int n : {1, 2}) {
        SCOPED_TRACE("rename " + std::to_string(n));
        KillAtRename(n);
        ASSERT_FALSE(ThirdNames().empty());
        EXPECT_EQ(NextStart(), fLastSaved);  // fresh: kept, and the whole old file loads
        EXPECT_FALSE(ThirdNames().empty());
        const fs::path folder = fs::path(fTarget).parent_path();
        for (const std::string& name : ThirdNames())
            fs::last_write_time(folder / name, fs::last_write_time(folder / name) - std::chrono::minutes(6));
        EXPECT_EQ(NextStart(), fLastSaved);
        EXPECT_EQ(ThirdNames(), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, DefinitionsExchangeTest, ::testing::Values(kSaves[1]), ModeName);

}  // namespace
