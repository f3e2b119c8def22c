// The host program running command files against documents across two launches: names that
// follow the files, one document per file, failing expectations and requests, and the session
// workspace file left in the user data folder.
#include "CommandFile.h"
#include "PubhostRun.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class HostProgramDocuments : public ::testing::Test {
protected:
    void SetUp() override { fDir = pubhost_run::FreshFolder("vrq-pubhost-docs"); }
    void TearDown() override { fs::remove_all(fDir); }

    // Runs pubhost with `script`; answers its exit status and fills `output`.
    int Run(const std::string& script, std::string& output) {
        const fs::path job = fDir / "job.txt";
        std::ofstream(job, std::ios::trunc) << script;
        return RunWith("--script \"" + job.string() + "\"", output);
    }
    // Runs pubhost with `options` after the folders; answers its exit status.
    int RunWith(const std::string& options, std::string& output) {
        // A launch that would wait for ever (a regression on a pipe) is killed and fails.
        return pubhost_run::Run({{VRQ_PLUGINS_DIR}, fDir / "App", fDir / "UserData", options, true, 30}, output);
    }
    std::string Report() const { return (fDir / "Report.pmh").string(); }

    fs::path fDir;
};

TEST_F(HostProgramDocuments, NamesFollowFilesAndAFileOpensOnce) {
    std::string out;
    ASSERT_EQ(Run("new-document\n"
                  "new-document\n"
                  "front 0\n"
                  "save-as \"" + Report() + "\"\n"
                  "print-document-list\n"
                  "expect \"* Report\"\n"
                  "expect \"  Doc2\"\n",
                  out),
              0)
        << out;
    EXPECT_TRUE(fs::exists(fDir / "UserData" / "Host Defaults.pmhws"));

    // The next launch opens the file once, however it is spelled, and stops at the first line
    // that fails.
    const std::string detour = (fDir / "App" / ".." / "Report.pmh").string();
    EXPECT_NE(Run("open \"" + Report() + "\"\n"
                  "open \"" + detour + "\"\n"
                  "print-document-list\n"
                  "expect \"* Report\"\n"
                  "expect Doc\n",
                  out),
              0);
    EXPECT_NE(out.find("* Report\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("  Report"), std::string::npos) << out;  // listed once
    EXPECT_NE(out.find("command file stopped at line 5: expect Doc"), std::string::npos) << out;

    EXPECT_NE(Run("request 0x7E9999 5\necho not reached\n", out), 0);
    EXPECT_NE(out.find("no module answers 0x7e9999"), std::string::npos) << out;
    EXPECT_EQ(out.find("not reached"), std::string::npos) << out;
}

// Folders where files are expected and counts past their bounds end in a message and a failing
// exit status, never in a crash, a hang, or a success that ran nothing.
TEST_F(HostProgramDocuments, FoldersAndBadCountsFailWithAMessage) {
    const fs::path folder = fDir / "Folder.pmh";
    fs::create_directories(folder);
    std::string out;
    EXPECT_EQ(RunWith("--script \"" + folder.string() + "\"", out), 1);
    EXPECT_NE(out.find("cannot read command file"), std::string::npos) << out;
    EXPECT_NE(out.find("it is a folder"), std::string::npos) << out;

    EXPECT_EQ(Run("open \"" + folder.string() + "\"\necho not reached\n", out), 1);
    EXPECT_NE(out.find("it is a folder"), std::string::npos) << out;
    EXPECT_EQ(out.find("not reached"), std::string::npos) << out;

    EXPECT_EQ(Run("tick 100001\n", out), 1);
    EXPECT_NE(out.find("usage: tick"), std::string::npos) << out;
    for (const char* ticks : {"100001", "-1", "12x", "99999999999999999999"}) {
        EXPECT_EQ(RunWith(std::string("--ticks ") + ticks, out), 2) << ticks;
        EXPECT_NE(out.find("--ticks takes a whole number from 0 to 100000"), std::string::npos) << out;
    }
    EXPECT_EQ(RunWith("--run-ms 3600001", out), 2);
    EXPECT_EQ(RunWith("--ticks 100000", out), 0) << out;

    // The session's defaults file turned into a folder: the session starts with the defaults,
    // says so, and leaves the folder alone.
    fs::remove(fDir / "UserData" / "Host Defaults.pmhws");  // written by the launches above
    fs::create_directories(fDir / "UserData" / "Host Defaults.pmhws");
    EXPECT_EQ(Run("echo ran\n", out), 0) << out;
    EXPECT_NE(out.find("ran\n"), std::string::npos) << out;
    EXPECT_NE(out.find("cannot be opened"), std::string::npos) << out;
    EXPECT_TRUE(fs::is_directory(fDir / "UserData" / "Host Defaults.pmhws"));
}

// A command file must be a regular file of at most 16 MiB; anything else fails with a message
// before it is read (a pipe is never waited on, a device never read to its end).
TEST_F(HostProgramDocuments, CommandFilesThatAreNoRegularFileOrTooLargeFailWithAMessage) {
    ASSERT_EQ(::mkfifo((fDir / "pipe.txt").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", fDir / "zero.txt");
    const auto limit = static_cast<size_t>(CommandFile::kMaxCommandFileBytes);
    // At the bound: one command, then comment up to the last byte.
    const std::string command = "echo at the bound\n#";
    std::ofstream(fDir / "at.txt", std::ios::binary) << command << std::string(limit - command.size(), 'x');
    std::ofstream(fDir / "past.txt", std::ios::binary) << command << std::string(limit - command.size() + 1, 'x');
    const struct {
        fs::path file;
        const char* why;
    } cases[] = {
        {fDir / "pipe.txt", "pipe.txt cannot be read: it is a pipe"},
        {"/dev/zero", "/dev/zero cannot be read: it is a device"},
        {fDir / "zero.txt", "zero.txt cannot be read: it is a device"},
        {fDir / "past.txt", "past.txt cannot be read: it is larger than 16777216 bytes"},
    };
    std::string out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        EXPECT_EQ(RunWith("--script \"" + c.file.string() + "\"", out), 1);
        EXPECT_NE(out.find("cannot read command file"), std::string::npos) << out;
        EXPECT_NE(out.find(c.why), std::string::npos) << out;
    }
    EXPECT_EQ(RunWith("--script \"" + (fDir / "at.txt").string() + "\"", out), 0) << out;
    EXPECT_NE(out.find("at the bound\n"), std::string::npos) << out;

    // `open` in a command file meets the same refusal for a pipe.
    EXPECT_EQ(Run("open \"" + (fDir / "pipe.txt").string() + "\"\necho not reached\n", out), 1);
    EXPECT_NE(out.find("it is a pipe"), std::string::npos) << out;
    EXPECT_EQ(out.find("not reached"), std::string::npos) << out;
}

}  // namespace
