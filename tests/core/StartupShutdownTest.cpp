// Start-up and shut-down of the data-merge plug-in as the host runs them: what start-up leaves in
// the preferences file, the batch processor's owner, the host's language, what shut-down leaves
// behind, and a host that gives no idle task.
#include "EngineState.h"
#include "EngineStateReset.h"
#include "HostFixture.h"
#include "IVLMBatchProcessor.h"
#include "StartupShutdown.h"
#include "IIdleTask.h"
#include "TestHelpers.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using testing_helpers::ReadFile;

constexpr size_t kPrefsSize = 30616;
constexpr size_t kOutputFormatTable = 22628;
constexpr size_t kOutputFormatRowSize = 84;

class StartupShutdownTest : public HostFixture {
protected:
    // The test plug-ins come first, so that the test plug-in shuts down last.
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR, VRQ_PLUGINS_DIR}; }
    fs::path PrefsFile() const { return fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf"; }
    std::vector<std::string> TestLog() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        return service ? service->Log() : std::vector<std::string>{};
    }
};

int32 Int32LE(const std::string& bytes, size_t offset) {
    uint32 v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return static_cast<int32>(v);
}

// The output-format table of the file: every row but the built-in one is empty after a start,
// and the flags start-up owns are set, whatever the file held before.
TEST_F(StartupShutdownTest, StartUpResetsTheModuleFlagsAndTheOutputFormatTable) {
    StopSession();
    std::string prefs = ReadFile(PrefsFile());
    ASSERT_EQ(prefs.size(), kPrefsSize);
    prefs[19640] = 0, prefs[19641] = 0, prefs[19643] = 0, prefs[19644] = 1;
    prefs[19642] = 1;  // not start-up's: kept
    prefs[22120] = 0;
    for (size_t row = 0; row < 3; ++row) {  // three rows a format module registered last session
        const size_t at = kOutputFormatTable + row * kOutputFormatRowSize;
        prefs[at] = static_cast<char>(row + 7);
        prefs[at + 10] = 0;
        prefs[at + 14] = 3;
        std::memcpy(&prefs[at + 15], "PDF", 3);
    }
    std::ofstream(PrefsFile(), std::ios::binary | std::ios::trunc) << prefs;
    RestartSession();

    const std::string file = ReadFile(PrefsFile());
    ASSERT_EQ(file.size(), kPrefsSize);
    EXPECT_EQ(file[19640], 1);
    EXPECT_EQ(file[19641], 1);
    EXPECT_EQ(file[19642], 1);
    EXPECT_EQ(file[19643], 1);
    EXPECT_EQ(file[19644], 0);
    EXPECT_EQ(file[22120], 1);
    // Row 0: code 1000, 1 at row offset 10, the translated name as a length-prefixed string.
    EXPECT_EQ(Int32LE(file, kOutputFormatTable), 1000);
    EXPECT_EQ(file[kOutputFormatTable + 10], 1);
    EXPECT_EQ(file[kOutputFormatTable + 11], 0);
    const std::string name = "PostScript\xAE Driver Not Installed";  // Windows-1252
    EXPECT_EQ(file.substr(kOutputFormatTable + 14, 1 + name.size()), std::string(1, char(name.size())) + name);
    const std::string rest = file.substr(kOutputFormatTable + kOutputFormatRowSize, 9 * kOutputFormatRowSize);
    EXPECT_EQ(rest, std::string(9 * kOutputFormatRowSize, '\0'));

    // What is in memory is what the first tick saves again.
    IdleTaskManager::RunDueTasks();
    const std::string saved = ReadFile(PrefsFile());
    EXPECT_EQ(saved.substr(19640, 5), file.substr(19640, 5));
    EXPECT_EQ(saved.substr(kOutputFormatTable, 10 * kOutputFormatRowSize),
              file.substr(kOutputFormatTable, 10 * kOutputFormatRowSize));
    EXPECT_EQ(saved[22120], 1);
}

TEST_F(StartupShutdownTest, StartUpTakesTheBatchProcessorForThePlugIn) {
    InterfacePtr<IVLMBatchProcessor> batch(Session(), UseDefaultIID());
    ASSERT_NE(batch, nullptr);
    PluginID owner;
    PMString title;
    EXPECT_EQ(batch->GetOwner(PluginID(), owner, title), 0);
    EXPECT_EQ(owner, PluginID(0x1B9B00));
    EXPECT_EQ(title.GetUTF8String(), "PX Tag Display");
    EXPECT_TRUE(batch->IsOwner(PluginID(0x1B9B00)));
}

// Shut-down frees and gives up, and writes nothing: a definition set the idle task has not saved
// yet stays unsaved, the preferences file is not written, and the status still pending is dropped
// without a message. The test plug-in starts first, so it shuts down last and records what the
// data-merge plug-in left behind.
TEST_F(StartupShutdownTest, ShutDownWritesNothingAndGivesUpTheBatchProcessorAndTheIdleTask) {
    StopSession();
    const fs::path definitions = fRoot / "UserData" / "Velmora" / "PX Tag Display" / "Record Definitions";
    fs::create_directories(definitions.parent_path());
    // A line the reader cannot take: the set loads dirty with a status for the first tick.
    const std::string damaged = testing_helpers::DamagedDefinitionsText();
    std::ofstream(definitions, std::ios::binary | std::ios::trunc) << damaged;
    RestartSession();
    ASSERT_TRUE(fs::remove(PrefsFile()));

    const fs::path record = fRoot / "shutdown-record.txt";
    ::setenv(kTestShutdownRecordVariable, record.c_str(), 1);
    StopSession();
    ::unsetenv(kTestShutdownRecordVariable);

    EXPECT_EQ(ReadFile(definitions), damaged);
    EXPECT_FALSE(fs::exists(definitions.parent_path() / "rds.tmp"));
    EXPECT_FALSE(fs::exists(PrefsFile()));
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(record));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty()) << "the test plug-in wrote no shut-down record";
    const auto at = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line); };
    EXPECT_NE(at("batch owner 0x0"), lines.end());
    EXPECT_EQ(at("idle task 0x1B9B00kTGPXIdleTaskKey"), lines.end());
    EXPECT_EQ(lines.back(), "alerts 0");
}

// Whether the host speaks English is noted at the end of start-up; a host that names no language
// leaves the earlier answer. This program's own copy of the engine is started here, on the session
// the fixture set up, where it finds the data-merge plug-in's idle task and so runs whole.
TEST_F(StartupShutdownTest, StartUpNotesWhetherTheHostsLanguageIsEnglish) {
    struct Case {
        const char* language;
        int16 before;
        int16 after;
    };
    const Case cases[] = {{"German", 1, 0}, {"English", 0, 1}, {"english", 1, 0}, {"", 0, 0}, {"", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.before));
        HostSettings::SetUILanguageName(c.language);
        gEngineState.UIIsEnglish = c.before;
        TGPXStartupShutdown service(nullptr);
        service.Startup();
        EXPECT_EQ(gEngineState.UIIsEnglish, c.after);
        service.Shutdown();
    }
}

// A host without the idle task: the plug-in's start-up does nothing at all, and its shut-down
// frees what there is without complaint.
class StartupWithoutIdleTaskTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override {
        return {std::string(VRQ_TEST_PLUGINS_DIR) + "/mask", VRQ_PLUGINS_DIR};
    }
};

TEST_F(StartupWithoutIdleTaskTest, StartUpDoesNothingAtAll) {
    EXPECT_TRUE(IdleTaskManager::InstalledTaskNames().empty());
    EXPECT_TRUE(fs::is_empty(fRoot / "UserData"));  // no vendor folder, preferences or definitions
    EXPECT_TRUE(fs::is_empty(fRoot / "App" / "Plug-Ins"));
    EXPECT_TRUE(AlertLog::Entries().empty());
    StopSession();
    // Only the host's own defaults, written as every session ends.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(fRoot / "UserData")) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"Host Defaults.pmhws"});
}

}  // namespace
