// The data-merge plug-in's idle task as the host runs it: the first tick saves the record
// definitions that start-up loaded, shows a status start-up left, and asks for the copy-fit
// module once.
#include "HostFixture.h"
#include "IIdleTask.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class IdleTaskTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_PLUGINS_DIR}; }
    fs::path PlugInFolder() const { return fRoot / "UserData" / "Velmora" / "PX Tag Display"; }
    fs::path PrefsFile() const { return fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf"; }
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(IdleTaskTest, TheFirstTickWritesTheBuiltInDefinitionAndRecordsTheCopyFitModuleAbsent) {
    const std::vector<std::string> names = IdleTaskManager::InstalledTaskNames();
    ASSERT_EQ(names, std::vector<std::string>{"0x1B9B00kTGPXIdleTaskKey"});
    EXPECT_EQ(ReadFile(PlugInFolder() / "Record Definitions"), "");  // nothing saved before a tick

    ASSERT_TRUE(IdleTaskManager::TickOnce());
    const std::string definitions = ReadFile(PlugInFolder() / "Record Definitions");
    EXPECT_NE(definitions.find("recordDefinition;"), std::string::npos) << definitions;
    EXPECT_NE(definitions.find("signature;"), std::string::npos) << definitions;

    // The copy-fit module is not installed: its flag (byte 19644) is 0 in the saved file.
    const std::string prefs = ReadFile(PrefsFile());
    ASSERT_EQ(prefs.size(), 30616u);
    EXPECT_EQ(prefs[19644], 0);
    EXPECT_TRUE(AlertLog::Entries().empty());

    // The task comes back every 500 ms.
    const uint64 before = HostSettings::GetTickCountMs();
    ASSERT_TRUE(IdleTaskManager::TickOnce());
    EXPECT_EQ(HostSettings::GetTickCountMs() - before, 500u);
}

TEST_F(IdleTaskTest, AStatusLeftByStartUpIsShownOnceByTheFirstTick) {
    StopSession();
    fs::create_directories(PlugInFolder());
    std::ofstream(PlugInFolder() / "Record Definitions", std::ios::binary)
        << "\"Alpha\" recordDefinition;\r\n\t\"VELMORAJNT\" signature;\r\n\t\"unterminated databasePath;\r\n";
    RestartSession();
    EXPECT_TRUE(AlertLog::Entries().empty());  // start-up shows nothing itself
    IdleTaskManager::TickOnce();
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
    EXPECT_NE(AlertLog::Entries()[0].text.find("damaged at line 3"), std::string::npos)
        << AlertLog::Entries()[0].text;
    IdleTaskManager::TickOnce();
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
}

}  // namespace
