// The host program running command files against documents across two launches: names that
// follow the files, one document per file, failing expectations and requests, and the session
// workspace file left in the user data folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class HostProgramDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        fDir = fs::temp_directory_path() / ("vrq-pubhost-docs-" + std::to_string(::getpid()));
        fs::remove_all(fDir);
        fs::create_directories(fDir / "App" / "Plug-Ins");
        fs::create_directories(fDir / "UserData");
    }
    void TearDown() override { fs::remove_all(fDir); }

    // Runs pubhost with `script`; answers its exit status and fills `output`.
    int Run(const std::string& script, std::string& output) {
        const fs::path job = fDir / "job.txt";
        std::ofstream(job, std::ios::trunc) << script;
        const std::string command = std::string("\"") + VRQ_PUBHOST + "\" --plugins \"" + VRQ_PLUGINS_DIR +
                                    "\" --app-folder \"" + (fDir / "App").string() + "\" --user-data \"" +
                                    (fDir / "UserData").string() + "\" --script \"" + job.string() + "\" 2>&1";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return -1;
        output.clear();
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        return ::pclose(pipe);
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

}  // namespace
