// The clean-up in FileWriteReplacing that the kill tests rely on: the temporary files of the same
// file that a crash left go, and nothing else does: not a temporary file a running save holds
// (its lock), not a name of another kind or of another file.
#include "FileLayer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(AbandonedTemporaries, ASaveDeletesOnlyTheTemporariesNoSaveHolds) {
    const fs::path folder = fs::temp_directory_path() / ("vrq-abandoned-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const char* const names[] = {
        "prefs.prf.aB3dE9.tmp",   // left by a crash: goes
        "prefs.prf.Held01.tmp",   // a running save's: stays
        "prefs.prf.aB3dE.tmp",    // one character short
        "prefs.prf.aB3dE9x.tmp",  // one character long
        "prefs.prf.aB3-E9.tmp",   // a character the names never hold
        "prefs.prf.aB3dE9.TMP",   // another suffix
        "other.prf.aB3dE9.tmp",   // another file's
        "rds.tmp",
    };
    for (const char* name : names) std::ofstream(folder / name) << "left";
    const int held = ::open((folder / "prefs.prf.Held01.tmp").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    int16 osError = 0;
    ASSERT_EQ(FileWriteReplacing((folder / "prefs.prf").c_str(), "new", 3, &osError, 0), 0);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
    std::set<std::string> expected(std::begin(names) + 1, std::end(names));
    expected.insert("prefs.prf");
    EXPECT_EQ(left, expected);

    ::close(held);
    fs::remove_all(folder);
}

}  // namespace
