// Where the vendor folder lies, the script folders inside it, and the start-up test that every
// folder of it can be written, on real folders in a fresh temporary tree.
#include "EngineState.h"
#include "CAlert.h"
#include "HostFixture.h"
#include "TestHelpers.h"
#include "VendorFolder.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kWarningStart = "PX Tag Display could not create and write a test file in the folder \"";
const std::string kWarningSupport =
    "Please make the folder writable, or contact Velmora support and quote the error number ";

// The warning a folder that cannot be written gets.
std::string Warning(const fs::path& folder, int code) {
    return kWarningStart + folder.string() + "\" [" + std::strerror(code) + "]. " + kWarningSupport + "[" +
           std::to_string(code) + "]";
}

class VendorFolderTest : public HostFixture {
protected:
    // The data-merge plug-in finds the vendor folder at its start-up.
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void SetUp() override {
        HostFixture::SetUp();
        fTree = fRoot / "tree";
        fs::create_directories(fTree);
        AlertLog::Clear();
    }
    void TearDown() override {
        // Read-only folders would keep the fixture from removing the tree.
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(fRoot, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        HostFixture::TearDown();
    }

    std::vector<std::string> Warnings() const {
        std::vector<std::string> texts;
        for (const AlertRecord& alert : AlertLog::Entries()) {
            EXPECT_EQ(alert.kind, CAlert::Kind::kWarning) << alert.text;
            texts.push_back(alert.text);
        }
        return texts;
    }
    // Every entry named like the test file (or a cut form of it) below the folder.
    static std::vector<std::string> TestFilesBelow(const fs::path& folder) {
        std::vector<std::string> found;
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored)) {
            if (it->path().filename().string().rfind("VRQTest", 0) == 0 && !it->is_directory(ignored))
                found.push_back(it->path().string());
        }
        return found;
    }

    fs::path fTree;
};

// Runs `test` where a read-only folder really refuses writes: in this process when it does not
// run as root (root writes into any folder), else in a child process that gives up root for the
// "nobody" account. Returns the texts of the alerts the test left, or false when root could not
// be given up.
bool RunWithoutRoot(const std::function<void()>& test, std::vector<std::string>& alerts) {
    if (::geteuid() != 0) {
        test();
        for (const AlertRecord& alert : AlertLog::Entries()) alerts.push_back(alert.text);
        return true;
    }
    int channel[2];
    if (::pipe(channel) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::close(channel[0]);
        constexpr uid_t kNobody = 65534;
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(77);
        test();
        for (const AlertRecord& alert : AlertLog::Entries()) {
            if (::write(channel[1], alert.text.c_str(), alert.text.size() + 1) < 0) ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = bytes.find('\0', start);
        alerts.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

}  // namespace

// ---- Placement -------------------------------------------------------------------------------

TEST_F(VendorFolderTest, ConfigFolderInPlugInsDecidesThePlace) {
    const fs::path inPlugIns = fRoot / "App" / "Plug-Ins" / "Velmora";
    const fs::path roaming = fRoot / "UserData" / "Velmora";
    struct Case {
        const char* what;
        std::function<void()> make;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, roaming},
        {"Velmora without Config", [&] { fs::create_directories(inPlugIns); }, roaming},
        {"Config folder", [&] { fs::create_directories(inPlugIns / "Config"); }, inPlugIns},
        // Any kind of entry named Config counts.
        {"Config file",
         [&] {
             fs::create_directories(inPlugIns);
             std::ofstream(inPlugIns / "Config") << "x";
         },
         inPlugIns},
    };
    for (const Case& c : cases) {
        fs::remove_all(inPlugIns);
        c.make();
        DetectConfigFolder();
        EXPECT_EQ(GetVendorFolder(), c.expected.string()) << c.what;
        std::string folder;
        GetVendorFolder(folder);
        EXPECT_EQ(folder, c.expected.string()) << c.what;
    }

    // The script folders always lie under the application, whatever the rule says.
    std::string folder;
    GetPlugInsVendorFolder(folder);
    EXPECT_EQ(folder, inPlugIns.string());
    GetCustomOptionsFolder(folder);
    EXPECT_EQ(folder, (inPlugIns / "Options" / "Custom").string());
    const std::vector<std::pair<int16, fs::path>> modes = {
        {0, inPlugIns / "Options" / "VDP"}, {1, inPlugIns / "Options" / "Catalog"}, {2, inPlugIns / "Options"}};
    for (const auto& [mode, expected] : modes) {
        GetModeOptionsFolder(mode, folder);
        EXPECT_EQ(folder, expected.string()) << mode;
    }
}

TEST_F(VendorFolderTest, PlugInKeepsItsPreferencesWhereTheRuleSaysAfterARestart) {
    const fs::path inPlugIns = fRoot / "App" / "Plug-Ins" / "Velmora";
    const fs::path roaming = fRoot / "UserData" / "Velmora";
    // A fresh session found no Config folder in the application: the roaming folder serves.
    EXPECT_TRUE(fs::exists(roaming / "Config" / "VRQ PX Tag Display.prf"));

    fs::create_directories(inPlugIns / "Config");
    fs::remove_all(roaming);
    RestartSession();
    EXPECT_TRUE(fs::exists(inPlugIns / "Config" / "VRQ PX Tag Display.prf"));
    EXPECT_FALSE(fs::exists(roaming));

    fs::remove_all(inPlugIns);
    RestartSession();
    EXPECT_TRUE(fs::exists(roaming / "Config" / "VRQ PX Tag Display.prf"));
    EXPECT_FALSE(fs::exists(inPlugIns));
}

// ---- The write test --------------------------------------------------------------------------

TEST_F(VendorFolderTest, WritableTreePassesSilentlyAndLeavesNoTestFile) {
    fs::create_directories(fTree / "a" / "b" / "c");
    fs::create_directories(fTree / "d");
    // A test file left by an interrupted test is deleted first.
    std::ofstream(fTree / "a" / "b" / "VRQTestFile.txt") << "stale";

    EXPECT_EQ(TestFolderTreeWritable(fTree.string(), 1), 1);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(TestFilesBelow(fTree).empty());

    // Not a folder: nothing is tested and nothing shown.
    std::ofstream(fTree / "plain.txt") << "x";
    EXPECT_EQ(TestFolderTreeWritable((fTree / "plain.txt").string(), 1), 0);
    EXPECT_EQ(TestFolderTreeWritable((fTree / "missing").string(), 1), 0);
    EXPECT_EQ(WriteFolderTestFile((fTree / "plain.txt").string()), -1);
    EXPECT_EQ(WriteFolderTestFile((fTree / "plain.txt" / "below").string()), -1);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(VendorFolderTest, ReadOnlyFolderGetsExactlyOneWarningNamingIt) {
    // tree/a/b is read-only two levels down; b/c is read-only too, and is not reached.
    const fs::path readOnly = fTree / "a" / "b";
    fs::create_directories(readOnly / "c");
    fs::create_directories(fTree / "d");
    std::ofstream(fTree / "d" / "VRQTestFile.txt") << "stale";
    for (const fs::path& folder : {fTree, fTree / "a", fTree / "d"}) fs::permissions(folder, fs::perms::all);
    fs::permissions(fTree / "d" / "VRQTestFile.txt", fs::perms::all);
    for (const fs::path& folder : {readOnly / "c", readOnly})
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    std::vector<std::string> alerts;
    if (!RunWithoutRoot([&] { TestFolderTreeWritable(fTree.string(), 1); }, alerts))
        GTEST_SKIP() << "running as root and the account cannot be changed: a read-only folder cannot be made";

    EXPECT_EQ(alerts, std::vector<std::string>{Warning(readOnly, EACCES)});
    EXPECT_TRUE(TestFilesBelow(fTree).empty());
}

TEST_F(VendorFolderTest, FoldersTheTestCannotWriteAreNamedWithTheSystemsReason) {
    // Cases that fail for root too. A folder holding a folder of the test file's name:
    const fs::path blocked = fTree / "blocked";
    fs::create_directories(blocked / "VRQTestFile.txt");
    // A folder so deep that the test file's path would not fit the engine's 1,024-byte paths; a
    // path cut short would name another file, which the test would create and delete.
    fs::path deep = fTree / "deep";
    while (deep.string().size() + 1 + 200 < 1024 - 16) deep /= std::string(200, 'd');
    deep /= std::string(1024 - 16 - deep.string().size() - 1 + 4, 'e');
    ASSERT_LT(deep.string().size(), 1024u);
    ASSERT_GE((deep / "VRQTestFile.txt").string().size(), 1024u);
    fs::create_directories(deep);

    TestFolderTreeWritable(fTree.string(), 1);

    std::vector<std::string> warnings = Warnings();
    std::sort(warnings.begin(), warnings.end());
    std::vector<std::string> expected = {Warning(blocked, EISDIR), Warning(deep, ENAMETOOLONG)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(warnings, expected);
    EXPECT_TRUE(TestFilesBelow(fTree).empty());
}

TEST_F(VendorFolderTest, LinksInsideTheTreeAreNotFollowed) {
    fs::create_directories(fTree / "a");
    // A link back up would walk the tree forever; a link out of it would test a folder that is not
    // the vendor's, deleting a file there that only happens to have the test file's name.
    fs::create_directory_symlink(fTree, fTree / "a" / "up");
    const fs::path outside = fRoot / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "VRQTestFile.txt") << "the user's";
    fs::create_directory_symlink(outside, fTree / "out");

    EXPECT_EQ(TestFolderTreeWritable(fTree.string(), 1), 1);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(fs::exists(outside / "VRQTestFile.txt"));

    // The vendor folder itself may be a link: it is the folder the user chose.
    fs::create_directories(fRoot / "UserData");
    fs::remove_all(fRoot / "UserData" / "Velmora");
    fs::create_directory_symlink(fTree / "a", fRoot / "UserData" / "Velmora");
    std::ofstream(fTree / "a" / "VRQTestFile.txt") << "stale";
    gEngineState.VendorFolderInPlugIns = 0;
    TestVendorFolderWritable();
    EXPECT_TRUE(Warnings().empty());
    EXPECT_FALSE(fs::exists(fTree / "a" / "VRQTestFile.txt"));
}

TEST_F(VendorFolderTest, TestFileThatCannotBeReopenedIsNotLeftBehind) {
    // With a umask that takes every permission away the test file is created, but cannot be
    // opened again for writing: the folder fails, and the empty file goes too.
    fs::permissions(fTree, fs::perms::all);
    std::vector<std::string> alerts;
    const bool ran = RunWithoutRoot(
        [&] {
            const mode_t previous = ::umask(0777);
            TestFolderTreeWritable(fTree.string(), 1);
            ::umask(previous);
        },
        alerts);
    if (!ran) GTEST_SKIP() << "running as root and the account cannot be changed";

    EXPECT_EQ(alerts, std::vector<std::string>{Warning(fTree, EACCES)});
    EXPECT_TRUE(TestFilesBelow(fTree).empty());
}

// Temporary files that interrupted saves and exchanges leave behind go at the plug-in's start-up,
// once they are a few minutes old; only names this system makes, and never "rds.tmp".
TEST_F(VendorFolderTest, StartUpRemovesStaleTemporaryFilesOfItsOwnOnly) {
    const fs::path vendor = fRoot / "UserData" / "Velmora";
    const fs::path plugIn = vendor / "PX Tag Display";
    const fs::path config = vendor / "Config";
    ASSERT_TRUE(fs::exists(config / "VRQ PX Tag Display.prf"));
    StopSession();
    fs::create_directories(plugIn / "Index Files");
    std::ofstream(plugIn / "Record Definitions", std::ios::binary) << "\"A\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n";
    std::ofstream(plugIn / "Index Files" / "A", std::ios::binary) << "index";

    struct Case {
        fs::path path;
        int64 age;  // seconds since the last change
        bool removed;
    };
    const int64 stale = kStaleTempFileAge + 1;
    const Case cases[] = {
        {plugIn / "NW072548-Ab12Cd.TMP", stale, true},                  // a cut exchange's third name
        {plugIn / "Index Files" / "NW072548-zzzzzz.TMP", stale, true},  // below, too
        {config / "VRQ PX Tag Display.prf.x7Y8z9.tmp", stale, true},   // a cut replacing save
        {plugIn / "NW072548-Fresh1.TMP", kStaleTempFileAge - 60, false},  // may belong to a save now running
        {plugIn / "rds.tmp", stale, false},                              // the previous save, kept on purpose
        {config / "notes.abcdef.tmp", stale, false},                     // looks alike, but no "notes" beside it
        {config / "VRQ PX Tag Display.prf.x7Y8z.tmp", stale, false},    // five characters: not our name
        {plugIn / "NW072548-Ab12Cd.TMP.txt", stale, false},
        {plugIn / "my notes.txt", stale, false},
    };
    const auto now = fs::file_time_type::clock::now();
    for (const Case& c : cases) {
        std::ofstream(c.path, std::ios::binary) << "x";
        fs::last_write_time(c.path, now - std::chrono::seconds(c.age));
    }
    // A link with a stale own name is not followed, and the file it names stays.
    fs::create_symlink(plugIn / "my notes.txt", plugIn / "NW072548-Link00.TMP");

    RestartSession();
    for (const Case& c : cases) EXPECT_EQ(fs::exists(c.path), !c.removed) << c.path;
    EXPECT_TRUE(fs::is_symlink(plugIn / "NW072548-Link00.TMP"));
    EXPECT_TRUE(fs::exists(plugIn / "Index Files" / "A"));
    EXPECT_NE(testing_helpers::ReadFile(plugIn / "Record Definitions").find("\"A\" recordDefinition;"), std::string::npos);
}
