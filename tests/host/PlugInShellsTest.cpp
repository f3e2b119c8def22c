// The seven deliverables load side by side into one session, and the host program reports them.
#include "HostFixture.h"
#include "PubhostRun.h"

#include <cstdio>
#include <map>

namespace {

class PlugInShellsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_PLUGINS_DIR}; }
};

TEST_F(PlugInShellsTest, AllSevenDeliverablesLoadWithTheirIDs) {
    std::map<std::string, uint32> loaded;
    for (const LoadedPlugIn& p : HostSession::GetLoadedPlugIns()) loaded[p.name] = p.id.Get();
    const std::map<std::string, uint32> expected = {
        {"VRQ PX Tag Display", 0x1B9B00}, {"VRQ Plexora Pro", 0xC3900}, {"VRQ Codexa Module", 0xE6300},
        {"VRQ KV Tag Display", 0x13C700}, {"VRQ Brevolt", 0x182900},    {"VRQ Ostrel", 0xFA500},
        {"VRQ Ostrel-UI", 0xFA400},
    };
    EXPECT_EQ(loaded, expected);
    EXPECT_TRUE(HostSession::GetLoadProblems().empty());
    // Each plug-in file is named exactly after its deliverable.
    for (const LoadedPlugIn& p : HostSession::GetLoadedPlugIns()) {
        EXPECT_EQ(std::filesystem::path(p.path).filename().string(), p.name + ".so");
    }
}

// A session of named plug-in files loads those and no other; a named file that is missing or no
// plug-in is reported with its path, and the others still load.
class NamedPlugInsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel"), PlugIn("VRQ Brevolt")}; }
};

TEST_F(NamedPlugInsTest, OnlyTheNamedPlugInsLoad) {
    std::vector<std::string> names;
    for (const LoadedPlugIn& p : HostSession::GetLoadedPlugIns()) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"VRQ Ostrel", "VRQ Brevolt"}));
    EXPECT_TRUE(HostSession::GetLoadProblems().empty());

    const std::vector<std::string> files = {PlugIn("VRQ Nowhere"), TestPlugIn("Not A PlugIn"), PlugIn("VRQ Ostrel")};
    RestartSession(nullptr, &files);
    names.clear();
    for (const LoadedPlugIn& p : HostSession::GetLoadedPlugIns()) names.push_back(p.name);
    EXPECT_EQ(names, std::vector<std::string>{"VRQ Ostrel"});
    const std::vector<PlugInLoadProblem>& problems = HostSession::GetLoadProblems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].path, files[0]);
    EXPECT_EQ(problems[1].path, files[1]);
    EXPECT_EQ(problems[1].reason, "not a plug-in: no GetPlugIn");
}

TEST(HostProgram, ReportsWhatLoadedAndRunsACommandFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vrq-pubhost-" + std::to_string(::getpid()));
    fs::create_directories(dir / "App" / "Plug-Ins");
    {
        std::FILE* f = std::fopen((dir / "job.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("tick 2\necho job done\n", f);
        std::fclose(f);
    }
    // What it writes to its error stream stays out of the output checked here.
    std::string output;
    const int status = pubhost_run::Run({{VRQ_PLUGINS_DIR}, dir / "App", dir,
                                         "--report --script \"" + (dir / "job.txt").string() + "\"", false},
                                        output);
    fs::remove_all(dir);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("plug-ins loaded: 7"), std::string::npos) << output;
    EXPECT_NE(output.find("0x1B9B00  VRQ PX Tag Display"), std::string::npos) << output;
    EXPECT_NE(output.find("job done"), std::string::npos) << output;
    EXPECT_NE(output.find("session ended"), std::string::npos) << output;
}

}  // namespace
