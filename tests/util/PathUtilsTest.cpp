// Path splitting, asset kinds, file dates and the folder-tree copy.
#include "PathUtils.h"

#include "FileLayer.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using testing_helpers::P;
using testing_helpers::ReadFile;
using testing_helpers::Str;

namespace {

// A fresh folder of its own for each case.
class PathUtilsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process id go into the folder name, so cases that run at the
        // same time in separate processes do not share a folder.
        fRoot = fs::temp_directory_path() / (std::string("vrq-") + info->name() + "-" + std::to_string(::getpid()));
        // A run that was killed never reached TearDown, and its process id can come round again;
        // files left from it would turn up as clashes in the copy tests.
        fs::remove_all(fRoot);
        fs::create_directories(fRoot);
    }
    // remove_all deletes a symbolic link itself and not what it points to, so the looping and
    // dangling links some cases make do not disturb the clean-up.
    void TearDown() override { fs::remove_all(fRoot); }

    // Makes the parent folders too, so a case can name a nested file directly. The stream is a
    // temporary that closes at the end of its statement, so the text is on disk before the next
    // line copies or reads it.
    void Write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path fRoot;
};

// The copy's error text is compared with the library's own message for the condition, so no
// wording is fixed in the tests.
std::string ErrorTextOf(std::errc condition) { return std::make_error_code(condition).message(); }

}  // namespace

// The cut comes after the last backslash, so folder and name joined give back the whole path:
// 'C:\a\b.txt' becomes 'C:\a\' and 'b.txt'. A backslash at index 0 does not cut, and the whole
// text stays in the name.
TEST(PathUtilsSplit, PStrPathKeepsTheBackslashWithTheFolder) {
    struct Case {
        std::string path, folder, name;
    };
    const std::vector<Case> cases = {
        {"C:\\a\\b.txt", "C:\\a\\", "b.txt"},
        {"b.txt", "", "b.txt"},
        {"\\b.txt", "", "\\b.txt"},  // the only backslash is the first character
        {"C:\\a\\", "C:\\a\\", ""},
        {"", "", ""},
        {"C:/a/b.txt", "", "C:/a/b.txt"},  // slashes are not separators here
    };
    for (const Case& c : cases) {
        // One length byte and up to 255 characters, the most a length-prefixed string can hold.
        unsigned char folder[256], name[256];
        // With this fill, an empty part that was never written would show a length of 0xEE (238)
        // and not pass for an empty string.
        std::memset(folder, 0xEE, sizeof folder);
        std::memset(name, 0xEE, sizeof name);
        ASSERT_EQ(SplitPStrPath(P(c.path), folder, sizeof folder, name, sizeof name), 0) << c.path;
        EXPECT_EQ(Str(folder), c.folder) << c.path;
        EXPECT_EQ(Str(name), c.name) << c.path;
    }
}

TEST(PathUtilsSplit, CStrPathDropsTheBackslash) {
    struct Case {
        std::string path, folder, name;
    };
    const std::vector<Case> cases = {
        {"C:\\a\\b.txt", "C:\\a", "b.txt"},
        {"b.txt", "", "b.txt"},
        {"\\b.txt", "", "\\b.txt"},
        {"C:\\a\\", "C:\\a", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        char folder[64], name[64];
        // The fill is not zero, so a terminator that the split forgot to write is not hidden by
        // the buffer's earlier content.
        std::memset(folder, 0x7E, sizeof folder);
        std::memset(name, 0x7E, sizeof name);
        ASSERT_EQ(SplitCStrPath(c.path.c_str(), folder, sizeof folder, name, sizeof name), 0) << c.path;
        EXPECT_EQ(std::string(folder), c.folder) << c.path;
        EXPECT_EQ(std::string(name), c.name) << c.path;
    }
}

TEST(PathUtilsSplit, DestinationsThatAreTooSmallAreNeverOverrun) {
    // 'C:\fonts\' (9 characters) and 'Minion.otf' (10) as length-prefixed parts; the C-string split
    // gives 'C:\fonts' (8) and 'Minion.otf' (10).
    const std::string path = "C:\\fonts\\Minion.otf";
    struct Case {
        // Sizes count the whole buffer, with the length byte or the terminating zero. 'Minion.otf'
        // has 10 characters and so needs 11 in both forms, while the folder needs 9 + 1 = 10 with
        // its backslash and 8 + 1 = 9 without it.
        int32 folderSize, nameSize;
        int16 pstrResult, cstrResult;
    };
    const std::vector<Case> cases = {
        {10, 11, 0, 0},                                  // exactly enough for the length-prefixed parts
        {9, 11, kPathHelperError, 0},                    // the C folder fits in 9, the prefixed one does not
        {8, 11, kPathHelperError, kPathHelperError},
        {10, 10, kPathHelperError, kPathHelperError},    // the name needs 11 either way
        {1, 1, kPathHelperError, kPathHelperError},
    };
    for (const Case& c : cases) {
        // The real buffers are larger than the largest size passed in (11), so the byte at index
        // folderSize or nameSize is still inside the array and can serve as a guard.
        unsigned char pfolder[32], pname[32];
        std::memset(pfolder, 0xEE, sizeof pfolder);
        std::memset(pname, 0xEE, sizeof pname);
        EXPECT_EQ(SplitPStrPath(P(path), pfolder, c.folderSize, pname, c.nameSize), c.pstrResult)
            << c.folderSize << "/" << c.nameSize;
        EXPECT_EQ(pfolder[c.folderSize], 0xEE);
        EXPECT_EQ(pname[c.nameSize], 0xEE);
        // Both parts must be emptied even if only one was too small: with sizes 10 and 10 the
        // folder would fit, but the name does not. Size 1 still has room for the length byte of an
        // empty string.
        if (c.pstrResult != 0) {
            EXPECT_EQ(pfolder[0], 0);  // a failed split leaves no half path behind
            EXPECT_EQ(pname[0], 0);
        }

        char cfolder[32], cname[32];
        std::memset(cfolder, 0x7E, sizeof cfolder);
        std::memset(cname, 0x7E, sizeof cname);
        EXPECT_EQ(SplitCStrPath(path.c_str(), cfolder, c.folderSize, cname, c.nameSize), c.cstrResult)
            << c.folderSize << "/" << c.nameSize;
        EXPECT_EQ(cfolder[c.folderSize], 0x7E);
        EXPECT_EQ(cname[c.nameSize], 0x7E);
        if (c.cstrResult == 0) {
            EXPECT_STREQ(cfolder, "C:\\fonts");
            EXPECT_STREQ(cname, "Minion.otf");
        } else {
            EXPECT_STREQ(cfolder, "");
            EXPECT_STREQ(cname, "");
        }
    }
}

TEST(PathUtilsSplit, MissingArgumentsWriteNothing) {
    // Only the first byte of each buffer gets the marker, which is enough: any result, even an
    // empty one, would overwrite it.
    unsigned char folder[8] = {0xEE}, name[8] = {0xEE};
    EXPECT_EQ(SplitPStrPath(nullptr, folder, 8, name, 8), kPathHelperError);
    EXPECT_EQ(SplitPStrPath(P("a\\b"), nullptr, 8, name, 8), kPathHelperError);
    // A size of 0 counts as a missing argument, since not even an empty string fits. Unlike a part
    // that is merely too small, it leaves both buffers as they were.
    EXPECT_EQ(SplitPStrPath(P("a\\b"), folder, 0, name, 8), kPathHelperError);
    EXPECT_EQ(folder[0], 0xEE);
    EXPECT_EQ(name[0], 0xEE);
    char cfolder[8] = {'q'}, cname[8] = {'q'};
    EXPECT_EQ(SplitCStrPath(nullptr, cfolder, 8, cname, 8), kPathHelperError);
    // The folder buffer is usable here and only the name is missing, so the marker survives only
    // if all arguments are checked before the first write.
    EXPECT_EQ(SplitCStrPath("a\\b", cfolder, 8, nullptr, 8), kPathHelperError);
    EXPECT_EQ(cfolder[0], 'q');
}

TEST(PathUtilsAssetKind, DocumentsAndGroupPicturesByExtension) {
    struct Case {
        const char* path;
        // Any value but 0, negative ones included, gives 3 without regard to the path, which may
        // then even be null. With 0 the extension decides, in any case of letters, and it needs a
        // name before it: '.indd' alone gives 0.
        int16 forced;
        int16 want;
    };
    const std::vector<Case> cases = {
        {"C:\\Jobs\\Layout.INDD", 0, 1}, {"C:\\Jobs\\layout.indd", 0, 1}, {"D:\\pics\\Group.Gp", 0, 1},
        {"C:\\Jobs\\pic.tif", 0, 0},     {"C:\\Jobs\\Layout.indd.bak", 0, 0}, {"C:\\Jobs.indd\\pic", 0, 0},
        {".indd", 0, 0},                 {"C:\\Jobs\\x.inddx", 0, 0},        {"", 0, 0},
        {"C:\\Jobs\\pic.tif", 1, 3},     {"C:\\Jobs\\Layout.indd", -1, 3},  {nullptr, 1, 3},
        {nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDocumentOrGroupPictureFile(c.path, c.forced), c.want) << (c.path ? c.path : "<none>");
    }
}

TEST_F(PathUtilsFiles, OlderThanComparesModificationTimesFinely) {
    const fs::path a = fRoot / "a.idx", b = fRoot / "b.idx";
    Write(a, "a");
    Write(b, "b");
    // Both files get their times from this one value, so the real delay between the two writes has
    // no part in the result.
    const fs::file_time_type base = fs::last_write_time(a);
    fs::last_write_time(a, base);
    fs::last_write_time(b, base + std::chrono::milliseconds(20));  // within the same second
    EXPECT_TRUE(IsFileOlderThan(a.string(), b.string()));
    EXPECT_FALSE(IsFileOlderThan(b.string(), a.string()));
    fs::last_write_time(b, base);
    EXPECT_FALSE(IsFileOlderThan(a.string(), b.string()));  // equal is not older
    // A missing file on either side gives false, so false does not mean that the first file is the
    // newer one.
    EXPECT_FALSE(IsFileOlderThan(a.string(), (fRoot / "missing").string()));
    EXPECT_FALSE(IsFileOlderThan((fRoot / "missing").string(), b.string()));
}

TEST_F(PathUtilsFiles, CopiesFilesAndSubfoldersButNoHiddenFiles) {
    const fs::path from = fRoot / "Document fonts", to = fRoot / "TempFiles" / "Document fonts";
    // The copy makes only the last folder of the destination path, so its parent has to exist
    // beforehand.
    fs::create_directories(fRoot / "TempFiles");
    Write(from / "Minion.otf", "minion");
    Write(from / ".DS_Store", "hidden");
    Write(from / "Sub" / "Deep.ttf", "deep");
    Write(from / ".cache" / "c.bin", "cache");
    fs::create_directories(from / "Empty");

    // The starting text shows that a successful copy does not touch the error string, not even to
    // clear it.
    PMString error("untouched");
    ASSERT_EQ(CopyFolderTree(from.string(), to.string(), true, error), kCopyFolderDone);
    EXPECT_EQ(error.GetUTF8String(), "untouched");
    EXPECT_EQ(ReadFile(to / "Minion.otf"), "minion");
    EXPECT_EQ(ReadFile(to / "Sub" / "Deep.ttf"), "deep");
    EXPECT_EQ(ReadFile(to / ".cache" / "c.bin"), "cache");  // hidden folders are copied
    EXPECT_TRUE(fs::is_directory(to / "Empty"));
    EXPECT_FALSE(fs::exists(to / ".DS_Store"));

    const fs::path flat = fRoot / "Flat";
    // Without subfolders only the files directly in the source are copied; the folders are not
    // created empty either.
    ASSERT_EQ(CopyFolderTree(from.string(), flat.string(), false, error), kCopyFolderDone);
    EXPECT_EQ(ReadFile(flat / "Minion.otf"), "minion");
    EXPECT_FALSE(fs::exists(flat / "Sub"));
    EXPECT_FALSE(fs::exists(flat / "Empty"));
}

// Failure does not guarantee an error text, so a caller must go by the result. The source is also
// checked before the destination folder is made.
TEST_F(PathUtilsFiles, MissingSourceFailsAndLeavesTheErrorText) {
    PMString error("untouched");
    EXPECT_EQ(CopyFolderTree((fRoot / "nothing").string(), (fRoot / "to").string(), true, error), kCopyFolderFailed);
    EXPECT_EQ(error.GetUTF8String(), "untouched");
    EXPECT_FALSE(fs::exists(fRoot / "to"));
}

TEST_F(PathUtilsFiles, DestinationThatCannotBeMadeIsAFailureWithItsReason) {
    Write(fRoot / "from" / "a.txt", "a");
    PMString error;
    EXPECT_EQ(CopyFolderTree((fRoot / "from").string(), (fRoot / "no" / "such" / "to").string(), true, error),
              kCopyFolderFailed);  // one level only
    EXPECT_EQ(error.GetUTF8String(), ErrorTextOf(std::errc::no_such_file_or_directory));
}

TEST_F(PathUtilsFiles, ExistingFileStopsTheCopyAfterTheEntriesBeforeIt) {
    const fs::path from = fRoot / "from", to = fRoot / "to";
    for (const char* name : {"a.otf", "b.otf", "c.otf", "d.otf", "e.otf", "f.otf"}) Write(from / name, name);
    // This also creates the destination beforehand. An existing folder is accepted; only the file
    // of the same name is a clash.
    Write(to / "c.otf", "already here");

    PMString error;
    ASSERT_EQ(CopyFolderTree(from.string(), to.string(), true, error), kCopyFolderFailed);
    EXPECT_EQ(error.GetUTF8String(), ErrorTextOf(std::errc::file_exists));
    EXPECT_EQ(ReadFile(to / "c.otf"), "already here");
    // Whatever order the file system lists them in: what came before the clash is copied, nothing
    // after it.
    bool beforeClash = true;
    // This listing must give the same order as the one the copy went through, so nothing may be
    // added to or removed from the source folder in between.
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name == "c.otf") {
            beforeClash = false;
            continue;
        }
        EXPECT_EQ(fs::exists(to / name), beforeClash) << name;
        if (beforeClash) {
            EXPECT_EQ(ReadFile(to / name), name);
        }
    }
}

TEST_F(PathUtilsFiles, LinksAreCopiedAsLinksAndNeverFollowed) {
    const fs::path from = fRoot / "from", to = fRoot / "to", outside = fRoot / "outside";
    Write(outside / "secret.otf", "outside");
    Write(outside / "More" / "x.otf", "x");
    Write(from / "real.otf", "real");
    fs::create_symlink(outside / "secret.otf", from / "linked.otf");
    fs::create_symlink(outside, from / "LinkedFolder");
    fs::create_symlink(from, from / "Loop");  // a cycle a following copy would never leave
    // The target is relative and does not exist, so the link can only be reproduced by copying its
    // stored text.
    fs::create_symlink("gone.otf", from / "dangling.otf");

    PMString error;
    ASSERT_EQ(CopyFolderTree(from.string(), to.string(), true, error), kCopyFolderDone) << error.GetUTF8String();
    EXPECT_EQ(ReadFile(to / "real.otf"), "real");
    for (const char* name : {"linked.otf", "LinkedFolder", "Loop", "dangling.otf"}) {
        // symlink_status looks at the link itself; a plain status call would follow it and report
        // the dangling one as not found.
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(to / name))) << name;
        // The target is carried over unchanged, so the copied 'Loop' still points at the source
        // folder and not at the copy.
        EXPECT_EQ(fs::read_symlink(to / name), fs::read_symlink(from / name)) << name;
    }
}

TEST_F(PathUtilsFiles, NeverWritesThroughALinkInTheDestination) {
    const fs::path from = fRoot / "from", to = fRoot / "to", outside = fRoot / "outside";
    Write(from / "font.otf", "new");
    Write(from / "Sub" / "inner.otf", "inner");
    fs::create_directories(to);
    // The outside folder has to exist, or a copy that followed the link would fail for want of a
    // folder and the check below would prove nothing.
    fs::create_directories(outside);
    // A dangling link under the file's name would let a following copy create a file outside.
    fs::create_symlink(outside / "planted.otf", to / "font.otf");
    PMString error;
    EXPECT_EQ(CopyFolderTree(from.string(), to.string(), false, error), kCopyFolderFailed);
    EXPECT_EQ(error.GetUTF8String(), ErrorTextOf(std::errc::file_exists));
    EXPECT_FALSE(fs::exists(outside / "planted.otf"));

    // A link to a folder under a subfolder's name is not walked into either.
    fs::remove(to / "font.otf");
    // With the first link gone font.otf can be copied, so 'Sub' is the only clash left. Taking the
    // link for an existing folder would put inner.otf into the outside folder.
    fs::create_symlink(outside, to / "Sub");
    // Both copies are expected to fail with the same text, so the first one's message must not be
    // left to satisfy the second check.
    error = PMString();
    EXPECT_EQ(CopyFolderTree(from.string(), to.string(), true, error), kCopyFolderFailed);
    EXPECT_EQ(error.GetUTF8String(), ErrorTextOf(std::errc::file_exists));
    EXPECT_FALSE(fs::exists(outside / "inner.otf"));
}

TEST_F(PathUtilsFiles, PipesAreSkippedInsteadOfWaitedOn) {
    const fs::path from = fRoot / "from", to = fRoot / "to";
    Write(from / "a.otf", "a");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here, so a copy that treated it as a file would hang.
    ASSERT_EQ(::mkfifo((from / "pipe").c_str(), 0600), 0);
    PMString error;
    // A skipped pipe does not count as a failure.
    ASSERT_EQ(CopyFolderTree(from.string(), to.string(), true, error), kCopyFolderDone);
    EXPECT_EQ(ReadFile(to / "a.otf"), "a");
    // The link-aware status makes sure that nothing at all stands under that name, not even a
    // dangling link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(to / "pipe")));
}
