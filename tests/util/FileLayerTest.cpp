// The file layer on real files in a fresh folder, heap paths through the session's memory service,
// and the slash-path conversions.
#include "FileChoosers.h"
#include "FileLayer.h"
#include "HostFixture.h"
#include "MemoryShims.h"
#include "TestHelpers.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own below the fixture's root, so a test can compare the folder's
// whole listing through Names() and notice a temporary file left behind.
class FileLayerTest : public HostFixture {
protected:
    // HeapPaths needs blocks from the session's memory service, so this plug-in is loaded here;
    // FileLayerWithoutServiceTest loads from another folder to run without that service.
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
    void SetUp() override {
        // The base set-up has to come first, because the folder is built below fRoot, which
        // belongs to HostFixture.
        HostFixture::SetUp();
        fDir = fRoot / "files";
        fs::create_directories(fDir);
    }
    // The result is a temporary string, so PathOf(...).c_str() is good only inside the one call it
    // is written in. Tests that use a path in several calls keep the string in a local.
    std::string PathOf(const std::string& name) const { return (fDir / name).string(); }
    void Write(const std::string& name, const std::string& content) const {
        // The stream is a temporary too: it closes at the end of the statement, so the bytes are
        // in the file before the next call opens it. Any earlier contents are truncated.
        std::ofstream(PathOf(name), std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const { return testing_helpers::ReadFile(PathOf(name)); }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        // Lists one level only: "taken/inside" shows up as "taken".
        for (const auto& entry : fs::directory_iterator(fDir)) names.insert(entry.path().filename().string());
        return names;
    }
    fs::path fDir;
};

// The step of 7 alone would repeat after 256 bytes, and a chunk written at the wrong place could
// then still compare equal. The i / 251 term shifts the run: byte 0 is 0, but byte 256 is (1792 +
// 1) & 0xFF = 1.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

}  // namespace

// ---- Files -----------------------------------------------------------------------------------

TEST_F(FileLayerTest, CreateOpenAndStatusChaining) {
    const std::string path = PathOf("new.bin");
    // 99 is a value no call here is expected to give, so the 0 checked below must have been
    // written by the call itself.
    int16 os = 99;
    EXPECT_EQ(FileCreate(path.c_str(), 0, 0, &os, 0), 0);
    EXPECT_EQ(os, 0);
    EXPECT_TRUE(FileExists(path.c_str()));
    // Creating is exclusive: a file already there is refused with EEXIST instead of being emptied.
    EXPECT_EQ(FileCreate(path.c_str(), 0, 0, &os, 0), kFileCreateError);
    EXPECT_EQ(os, EEXIST);

    // A failed step earlier in the chain: nothing happens and its status comes back.
    const std::string other = PathOf("other.bin");
    // The last argument is the status so far. Callers can run several steps in a row and test once
    // at the end, because a step that receives a status other than 0 hands it back without acting.
    EXPECT_EQ(FileCreate(other.c_str(), 0, 0, &os, 37), 37);
    EXPECT_FALSE(FileExists(other.c_str()));
    // A marker, not an open file. A skipped open leaves it at 5, while an open that was tried and
    // failed sets it to kNoFile, as checked further down.
    FileDescriptor fd = 5;
    EXPECT_EQ(FileOpen(path.c_str(), kFileReadOnly, &fd, &os, 37), 37);
    EXPECT_EQ(fd, 5);

    // Open never creates.
    EXPECT_EQ(FileOpen(other.c_str(), kFileReadWrite, &fd, &os, 0), kFileOpenError);
    EXPECT_EQ(fd, kNoFile);
    EXPECT_EQ(os, ENOENT);
    EXPECT_FALSE(FileExists(other.c_str()));
    FileClose(fd);  // ignored

    // Read-only really is read-only.
    ASSERT_EQ(FileOpen(path.c_str(), kFileReadOnly, &fd, &os, 0), 0);
    // The count goes both ways: the bytes wanted on the way in, the bytes really moved on the way
    // out. The refused write therefore turns 3 into 0.
    int32 count = 3;
    EXPECT_EQ(FileWrite(fd, "abc", &count, &os, 0), kFileWriteError);
    EXPECT_EQ(os, EBADF);
    EXPECT_EQ(count, 0);
    FileClose(fd);

    // A null path counts as nothing to do and leaves the status at 0, so a 0 from FileOpen tells
    // of an open file only when the path was not null.
    EXPECT_EQ(FileCreate(nullptr, 0, 0, &os, 0), 0);
    EXPECT_EQ(FileOpen(nullptr, 0, &fd, &os, 0), 0);
}

TEST_F(FileLayerTest, ReadPastTheEndReportsTheBytesRead) {
    const std::string content = Pattern(150000);
    Write("data.bin", content);
    FileDescriptor fd = kNoFile;
    int16 os = 0;
    ASSERT_EQ(FileOpen(PathOf("data.bin").c_str(), kFileReadOnly, &fd, &os, 0), 0);

    std::string buffer(200000, 'x');
    // Asks for 50,000 bytes more than the file holds. A short read still returns status 0; only
    // the count and kOSErrorEndOfFile tell the caller that the data ended early.
    int32 count = 200000;
    EXPECT_EQ(FileRead(fd, buffer.data(), &count, &os, 0), 0);
    EXPECT_EQ(count, 150000);
    EXPECT_EQ(os, kOSErrorEndOfFile);
    EXPECT_EQ(buffer.substr(0, 150000), content);

    // At the end: nothing more.
    count = 10;
    EXPECT_EQ(FileRead(fd, buffer.data(), &count, &os, 0), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(os, kOSErrorEndOfFile);

    // A count of 0 moves nothing and is no end of file.
    count = 0;
    // The position is still at the end and os still holds the end-of-file code from the call
    // before, so the 0 shows that an empty request resets it.
    EXPECT_EQ(FileRead(fd, buffer.data(), &count, &os, 0), 0);
    EXPECT_EQ(os, 0);
    FileClose(fd);

    // A read on a descriptor that is not open fails.
    count = 4;
    // FileClose does not reset the caller's variable; fd keeps the old number, which now names no
    // open file, hence EBADF.
    EXPECT_EQ(FileRead(fd, buffer.data(), &count, &os, 0), kFileReadError);
    EXPECT_EQ(os, EBADF);
    EXPECT_EQ(count, 0);
}

TEST_F(FileLayerTest, WriteLengthAndPositions) {
    const std::string path = PathOf("out.bin");
    int16 os = 0;
    // Creator 'TgXt' and file type 'BINA', as the engine passes them for binary files.
    ASSERT_EQ(FileCreate(path.c_str(), 0x54675874, 0x42494E41, &os, 0), 0);
    FileDescriptor fd = kNoFile;
    ASSERT_EQ(FileOpen(path.c_str(), 3, &fd, &os, 0), 0);

    const std::string content = Pattern(200000);  // several chunks
    int32 count = 200000;
    EXPECT_EQ(FileWrite(fd, content.data(), &count, &os, 0), 0);
    EXPECT_EQ(count, 200000);

    int32 pos = -5, length = -5;
    EXPECT_EQ(FileGetPos(fd, &pos, &os, 0), 0);
    EXPECT_EQ(pos, 200000);
    // Moves off the end first. With the position at 200000, a length query that seeks to the end
    // and stays there could not be told from one that restores the position.
    EXPECT_EQ(FileSetPos(fd, 1, 10, &os, 0), 0);
    EXPECT_EQ(FileGetEOF(fd, &length, &os, 0), 0);
    EXPECT_EQ(length, 200000);
    EXPECT_EQ(FileGetPos(fd, &pos, &os, 0), 0);
    EXPECT_EQ(pos, 10);  // the length query keeps the position

    // The rows run in order on one descriptor and build on each other: -100 from the end of
    // 200,000 gives 199900, and 50 from that mark gives 199950. Mode 0 counts from the start,
    // since offset 5 at position 10 lands on 5 and not on 15.
    const struct {
        int16 mode;
        int32 offset;
        int32 position;
    } seeks[] = {{0, 5, 5}, {kFileFromStart, 7, 7}, {kFileFromEnd, -100, 199900}, {kFileFromMark, 50, 199950}};
    for (const auto& s : seeks) {
        EXPECT_EQ(FileSetPos(fd, s.mode, s.offset, &os, 0), 0) << s.mode;
        EXPECT_EQ(FileGetPos(fd, &pos, &os, 0), 0);
        EXPECT_EQ(pos, s.position) << s.mode;
    }
    os = 99;
    // An unknown mode is refused with os at 0, while a negative target gives EINVAL. A caller must
    // test the returned status, as os alone would miss the first case.
    EXPECT_EQ(FileSetPos(fd, 5, 0, &os, 0), kFileSetPosError);
    EXPECT_EQ(os, 0);
    EXPECT_EQ(FileSetPos(fd, kFileFromStart, -1, &os, 0), kFileSetPosError);
    EXPECT_EQ(os, EINVAL);
    EXPECT_EQ(FileGetPos(fd, &pos, &os, 0), 0);
    EXPECT_EQ(pos, 199950);  // unchanged by the refused seeks

    // Cut and extend.
    EXPECT_EQ(FileSetEOF(fd, 4, &os, 0), 0);
    EXPECT_EQ(FileGetEOF(fd, &length, &os, 0), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(FileSetEOF(fd, 9, &os, 0), 0);
    FileClose(fd);
    // Growing from 4 to 9 bytes fills the gap with five zero bytes. The expected string is built
    // with a count because a literal would end at its first NUL.
    EXPECT_EQ(Read("out.bin"), content.substr(0, 4) + std::string(5, '\0'));
    EXPECT_EQ(FileGetSizeByPath(path.c_str(), &os), 9);
    EXPECT_EQ(os, 0);

    // The descriptor was closed above, so both calls fail; the length query also sets its result
    // to -1, which cannot be mistaken for the length of an empty file.
    EXPECT_EQ(FileSetEOF(fd, 4, &os, 0), kFileSetEOFError);
    EXPECT_EQ(FileGetEOF(fd, &length, &os, 0), kFileGetEOFError);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(os, EBADF);
    EXPECT_EQ(FileFlushVolume(0, 0, &os, 0), 0);
    EXPECT_EQ(os, 0);
    EXPECT_EQ(FileFlushVolume(0, 0, &os, 12), 12);
}

// Descriptor 0 is a file like any other: only negative values mean "no file".
TEST_F(FileLayerTest, DescriptorZeroIsAFile) {
    // An open receives the lowest free descriptor number, so closing 0 first makes the next open
    // return 0. A check such as "fd > 0" in the layer would then wrongly treat the file as
    // missing.
    Write("zero.txt", "0123456789");
    ::close(0);
    FileDescriptor fd = kNoFile;
    int16 os = 0;
    ASSERT_EQ(FileOpen(PathOf("zero.txt").c_str(), kFileReadWrite, &fd, &os, 0), 0);
    ASSERT_EQ(fd, 0);

    EXPECT_EQ(FileSetEOF(fd, 3, &os, 0), 0);
    int32 length = 0;
    EXPECT_EQ(FileGetEOF(fd, &length, &os, 0), 0);
    EXPECT_EQ(length, 3);
    FileClose(fd);
    // Asks the system itself: F_GETFD fails on a closed descriptor, which shows that FileClose did
    // not skip 0.
    EXPECT_EQ(::fcntl(0, F_GETFD), -1);  // closed
    EXPECT_EQ(Read("zero.txt"), "012");
}

TEST_F(FileLayerTest, DeleteRunsWhateverStatusComesIn) {
    const std::string path = PathOf("gone.txt");
    int16 os = 0;
    // A file that is already gone is no failure: the status stays 0 and only os mentions it.
    EXPECT_EQ(FileDelete(path.c_str(), &os, 0), 0);
    EXPECT_EQ(os, kOSErrorFileMissing);

    Write("gone.txt", "x");
    // Unlike the other steps, a delete acts even when an earlier step has failed, so it can clean
    // up at the end of a chain. The earlier status, here 46, still comes back although the delete
    // succeeded.
    EXPECT_EQ(FileDelete(path.c_str(), &os, 46), 46);
    EXPECT_EQ(os, 0);
    EXPECT_FALSE(fs::exists(path));

    fs::create_directories(fDir / "folder");
    // A folder is refused, even an empty one.
    EXPECT_EQ(FileDelete(PathOf("folder").c_str(), &os, 0), kFileDeleteError);
    EXPECT_NE(os, 0);
    EXPECT_EQ(FileDelete(nullptr, &os, 5), 5);
}

// FileExchange and its road through a third name keep one contract; both run the same cases.
using ExchangeFunction = int16 (*)(const char*, const char*, int16);
// One way of exchanging, with the name its test cases carry.
struct ExchangeKind {
    const char* name;
    ExchangeFunction exchange;
};
// Printed by its name in the case listing, not as raw bytes.
void PrintTo(const ExchangeKind& kind, std::ostream* os) { *os << kind.name; }

// Joins the folder helpers of FileLayerTest with the parameter, so each TEST_P body below runs
// once for either function.
class FileExchangeTest : public FileLayerTest, public ::testing::WithParamInterface<ExchangeKind> {
protected:
    int16 Exchange(const char* a, const char* b, int16 status) { return GetParam().exchange(a, b, status); }
};

TEST_P(FileExchangeTest, SwapsTwoFiles) {
    Write("a.txt", "contents of A");
    Write("b.txt", "B");
    // A file of the name older systems used for the exchange is nobody's business here.
    Write("NW072548.TMP", "someone else's");
    ::chmod(PathOf("a.txt").c_str(), 0640);
    const std::string a = PathOf("a.txt"), b = PathOf("b.txt");

    // The first exchange carries the 0640 set on a.txt over to the name b.txt; the second brings
    // both files back, so the checks after it expect the starting state.
    EXPECT_EQ(Exchange(a.c_str(), b.c_str(), 0), 0);
    EXPECT_EQ(Read("a.txt"), "B");
    EXPECT_EQ(Read("b.txt"), "contents of A");
    EXPECT_EQ(fs::status(b).permissions() & fs::perms::all, fs::perms(0640)) << "the files move, not their contents";
    EXPECT_EQ(Exchange(a.c_str(), b.c_str(), 0), 0);
    EXPECT_EQ(Read("a.txt"), "contents of A");
    EXPECT_EQ(Read("NW072548.TMP"), "someone else's");
    EXPECT_EQ(Names(), (std::set<std::string>{"a.txt", "b.txt", "NW072548.TMP"}));

    // Neither call may move anything: a status of 4 comes back as it is, and a null path leaves 0.
    // Reading a.txt afterwards confirms it.
    EXPECT_EQ(Exchange(a.c_str(), b.c_str(), 4), 4);
    EXPECT_EQ(Exchange(nullptr, b.c_str(), 0), 0);
    EXPECT_EQ(Read("a.txt"), "contents of A");
}

TEST_P(FileExchangeTest, FailedExchangeLeavesBothNames) {
    Write("a.txt", "A");
    const std::string a = PathOf("a.txt");
    // No second file: the first stays where it was and no temporary file is left behind.
    EXPECT_EQ(Exchange(a.c_str(), PathOf("missing.txt").c_str(), 0), kFileExchangeError);
    EXPECT_EQ(Read("a.txt"), "A");
    EXPECT_EQ(Names(), (std::set<std::string>{"a.txt"}));

    // No first file.
    Write("b.txt", "B");
    EXPECT_EQ(Exchange(PathOf("missing.txt").c_str(), PathOf("b.txt").c_str(), 0), kFileExchangeError);
    EXPECT_EQ(Names(), (std::set<std::string>{"a.txt", "b.txt"}));
}

// The lambda turns the kind's name into part of the test name. GoogleTest accepts only letters,
// digits and underscores there, so the names must stay free of spaces.
INSTANTIATE_TEST_SUITE_P(FileLayer, FileExchangeTest,
                         ::testing::Values(ExchangeKind{"InOneStep", FileExchange},
                                           ExchangeKind{"ThroughAThirdName", FileExchangeByRenames}),
                         [](const ::testing::TestParamInfo<ExchangeKind>& info) { return std::string(info.param.name); });

// Where the file system exchanges two names itself, no third name ever appears in the folder, so
// there is no moment at which a crash could leave one of the two names missing. The fallback, by
// contrast, creates its temporary name.
TEST_F(FileLayerTest, ExchangeInOneStepNeverMakesAThirdName) {
    Write("a.txt", "A");
    Write("b.txt", "B");
    const std::string a = PathOf("a.txt"), b = PathOf("b.txt");
    // The probe really swaps the files. From here on a.txt holds "B", which is why the
    // FileExchange below is expected to bring "A" back.
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0)
        GTEST_SKIP() << "the test folder's file system cannot exchange names";
    ASSERT_EQ(Read("a.txt"), "B");

    // Started only after the probe, so that the probe's own renames are not recorded. Without
    // IN_NONBLOCK the read loop below would wait for ever once the events run out.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, fDir.c_str(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO), 0);
    // Each call drains the queue, so it returns just the names touched since the call before; that
    // keeps the two exchanges below apart.
    auto namesSeen = [&] {
        std::set<std::string> names;
        // The bytes are read in place as inotify_event records, so the buffer needs that type's
        // alignment.
        alignas(struct inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(p);
                if (event->len > 0) names.insert(event->name);
                // Records vary in length: a fixed header and then len bytes for the name with its
                // padding. Stepping by the struct's size alone would land inside the name.
                p += sizeof(struct inotify_event) + event->len;
            }
        }
        return names;
    };

    ASSERT_EQ(FileExchange(a.c_str(), b.c_str(), 0), 0);
    EXPECT_EQ(Read("a.txt"), "A");
    EXPECT_EQ(namesSeen(), (std::set<std::string>{"a.txt", "b.txt"}));

    ASSERT_EQ(FileExchangeByRenames(a.c_str(), b.c_str(), 0), 0);
    const std::set<std::string> seen = namesSeen();
    // The two names and one temporary name. That one differs from run to run, so it is checked by
    // its pattern and not by its text.
    EXPECT_EQ(seen.size(), 3u);
    for (const std::string& name : seen) {
        if (name != "a.txt" && name != "b.txt") {
            EXPECT_TRUE(IsExchangeTempName(name.c_str())) << name;
        }
    }
    ::close(watch);
}

// The match covers the whole name and minds upper and lower case: exactly six characters stand
// between the dash and ".TMP", so five (a8Bc2) and seven (a8Bc2dx) both fail. The plain
// NW072548.TMP must not match, as SwapsTwoFiles treats it as somebody else's file.
TEST_F(FileLayerTest, ExchangeTempNamesAreRecognisedExactly) {
    struct Case {
        const char* name;
        bool matches;
    } cases[] = {
        {"NW072548-a8Bc2d.TMP", true},   {"NW072548-XXXXXX.TMP", true}, {"NW072548.TMP", false},
        {"NW072548-a8Bc2.TMP", false},   {"NW072548-a8Bc2dx.TMP", false}, {"NW072548-a8Bc2d.tmp", false},
        {"xNW072548-a8Bc2d.TMP", false}, {"NW072548-a8Bc2d.TMPx", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsExchangeTempName(c.name), c.matches) << c.name;
    EXPECT_FALSE(IsExchangeTempName(nullptr));
}

// ---- Writing a whole file in one step ------------------------------------------------------------

TEST_F(FileLayerTest, WriteReplacingPutsTheNewContentsInPlaceAndLeavesNothingElse) {
    const std::string path = PathOf("prefs.prf");
    int16 os = 99;
    // A new file.
    EXPECT_EQ(FileWriteReplacing(path.c_str(), "first", 5, &os, 0), 0);
    EXPECT_EQ(os, 0);
    EXPECT_EQ(Read("prefs.prf"), "first");

    // An existing file keeps its permissions; the contents are replaced whole, shorter or longer.
    ::chmod(path.c_str(), 0640);
    const std::string big = Pattern(200000);
    // Goes from 5 bytes to 200,000 and then to none, so leftovers of longer contents would show.
    // The mode 0640 has to survive although the file under the name is replaced.
    EXPECT_EQ(FileWriteReplacing(path.c_str(), big.data(), static_cast<int32>(big.size()), &os, 0), 0);
    EXPECT_EQ(Read("prefs.prf"), big);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
    // A length of 0 writes an empty file; it neither skips the write nor removes the file.
    EXPECT_EQ(FileWriteReplacing(path.c_str(), "", 0, &os, 0), 0);
    EXPECT_EQ(Read("prefs.prf"), "");
    EXPECT_EQ(Names(), std::set<std::string>{"prefs.prf"});

    // A status that is not 0 comes back and nothing is written.
    EXPECT_EQ(FileWriteReplacing(path.c_str(), "x", 1, &os, 7), 7);
    EXPECT_EQ(Read("prefs.prf"), "");
    EXPECT_EQ(FileWriteReplacing(nullptr, "x", 1, &os, 0), 0);
}

TEST_F(FileLayerTest, AFailedWriteReplacingLeavesTheOldStateAndNoTemporaryFile) {
    int16 os = 0;
    // A folder holding a file where the file should be: the rename over it fails.
    fs::create_directories(fDir / "taken");
    Write("taken/inside", "kept");
    // The two failures differ in their status: here the temporary file can be made but not renamed
    // over a folder, which is a write error. Without a parent folder the temporary file cannot be
    // made at all, which is a create error.
    EXPECT_EQ(FileWriteReplacing(PathOf("taken").c_str(), "new", 3, &os, 0), kFileWriteError);
    EXPECT_NE(os, 0);
    EXPECT_EQ(Read("taken/inside"), "kept");
    EXPECT_EQ(Names(), std::set<std::string>{"taken"});

    // No folder to put the temporary file in.
    EXPECT_EQ(FileWriteReplacing(PathOf("none/file").c_str(), "new", 3, &os, 0), kFileCreateError);
    EXPECT_EQ(os, ENOENT);
    EXPECT_EQ(Names(), std::set<std::string>{"taken"});
}

TEST_F(FileLayerTest, SyncReportsWhatCannotBeFlushed) {
    Write("f.txt", "x");
    FileDescriptor file = kNoFile;
    int16 os = 99;
    ASSERT_EQ(FileOpen(PathOf("f.txt").c_str(), kFileReadWrite, &file, &os, 0), 0);
    EXPECT_EQ(FileSync(file, &os, 0), 0);
    EXPECT_EQ(os, 0);
    EXPECT_EQ(FileSync(file, &os, 5), 5);
    FileClose(file);
    EXPECT_EQ(FileSync(kNoFile, &os, 0), kFileWriteError);
    EXPECT_EQ(os, EBADF);

    EXPECT_EQ(FileSyncFolder(fDir.c_str(), &os, 0), 0);
    // An existing path is not enough: a plain file handed over as a folder is reported as ENOTDIR.
    EXPECT_EQ(FileSyncFolder(PathOf("f.txt").c_str(), &os, 0), kFileWriteError);
    EXPECT_EQ(os, ENOTDIR);
    EXPECT_EQ(FileSyncFolder(PathOf("none").c_str(), &os, 0), kFileWriteError);
    EXPECT_EQ(os, ENOENT);
}

TEST_F(FileLayerTest, FileTests) {
    Write("f.txt", "12345");
    fs::create_directories(fDir / "sub");
    const std::string file = PathOf("f.txt"), folder = PathOf("sub"), missing = PathOf("none");

    EXPECT_TRUE(FileExists(file.c_str()));
    EXPECT_FALSE(FileExists(folder.c_str()));
    EXPECT_FALSE(FileExists(missing.c_str()));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(nullptr));

    uint32 date = 0;
    EXPECT_EQ(FileGetModDate(file.c_str(), &date), 0);
    struct stat info;
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The date is in whole seconds cut to 32 bits. The change below therefore moves the time by 10
    // seconds; a rewrite within the same second would give an equal date.
    EXPECT_EQ(date, static_cast<uint32>(info.st_mtime));
    // A later change gives a larger date.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
    uint32 later = 0;
    EXPECT_EQ(FileGetModDate(file.c_str(), &later), 0);
    EXPECT_GT(later, date);
    for (const char* bad : {folder.c_str(), missing.c_str(), "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(FileGetModDate(bad, &date), kPathHelperError);

    int16 os = 0;
    EXPECT_EQ(FileGetSizeByPath(file.c_str(), &os), 5);
    EXPECT_EQ(os, 0);
    // A missing file gives size 0, just as an empty one would; only os tells them apart.
    EXPECT_EQ(FileGetSizeByPath(missing.c_str(), &os), 0);
    EXPECT_EQ(os, ENOENT);
}

// The folder keeps its closing slash, a path that ends in a slash is its own folder, and a bare
// file name gives an empty text. With size 4 there is room for three characters and the NUL, so
// "/a/b/" comes out as "/a/".
TEST_F(FileLayerTest, FolderOfAPath) {
    const struct {
        const char* path;
        int32 size;
        const char* folder;
    } cases[] = {
        {"/a/b/c.txt", 1024, "/a/b/"}, {"/a/b/", 1024, "/a/b/"}, {"file.txt", 1024, ""},
        {"/x", 1024, "/"},             {"/a/b/c.txt", 4, "/a/"},   {"/\xC3\xA9t\xC3\xA9/f", 1024, "/\xC3\xA9t\xC3\xA9/"},
    };
    for (const auto& c : cases) {
        char folder[1024];
        // Filled with a letter so that a missing terminator shows up in the comparison.
        std::memset(folder, 'z', sizeof folder);
        GetPathFolderUTF8(c.path, folder, c.size);
        EXPECT_STREQ(folder, c.folder) << c.path << " in " << c.size;
    }
}

TEST_F(FileLayerTest, ChooseFolderTakesTheUsersChoiceOrItsCancel) {
    // The literal is split after \x9F because a hex escape takes in all hex digits that follow,
    // and the "e" would become part of it.
    FileChoosers::QueueChoice("/data/Gr\xC3\xBC\xC3\x9F" "e/catalog");
    FileChoosers::QueueCancel();
    // A length-prefixed title: \x0B is 11, the length of "Pick folder". Changing the words means
    // changing that byte.
    unsigned char title[] = "\x0BPick folder";
    // 15 bytes and the terminator. The two accented letters take two bytes each, so "/data/Gr" is
    // 8 bytes, the next two letters bring it to 12, and "e/c" fills it to 15.
    char path[16];
    std::memset(path, 'z', sizeof path);
    EXPECT_TRUE(ChooseFolderPath(title, path, sizeof path));
    EXPECT_STREQ(path, "/data/Gr\xC3\xBC\xC3\x9F" "e/c");  // cut to 15 bytes and terminated
    char untouched[8] = "keep";
    EXPECT_FALSE(ChooseFolderPath(title, untouched, sizeof untouched));
    EXPECT_STREQ(untouched, "keep");
    EXPECT_FALSE(ChooseFolderPath(title, untouched, sizeof untouched));  // an empty queue cancels
    EXPECT_EQ(FileChoosers::ShownTitles(), (std::vector<std::string>{"Pick folder", "Pick folder", "Pick folder"}));
}

// ---- Heap paths ------------------------------------------------------------------------------

TEST_F(FileLayerTest, HeapPaths) {
    // A slash is added only where a path that is not empty lacks one. An empty or null path takes
    // the component as it is, and a null component adds just the slash.
    const struct {
        const char* old;
        const char* component;
        const char* result;
    } appends[] = {
        {"/dir/", "x", "/dir/x"}, {"/dir", "x", "/dir/x"}, {"", "x", "x"},
        {nullptr, "x", "x"},      {"/dir", nullptr, "/dir/"}, {"/", "x", "/x"},
    };
    for (const auto& c : appends) {
        char* path = nullptr;
        if (c.old) {
            ASSERT_EQ(PathAssign(&path, c.old), 0);
        }
        EXPECT_EQ(PathAppend(&path, c.component), 0);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, c.result);
        // The path lives in a block of the memory service, sized for the string.
        EXPECT_EQ(GetMemoryBlockSize(path), static_cast<int32>(std::strlen(c.result) + 1));
        // Freeing also clears the caller's pointer, so a stale path cannot be used or freed again
        // through it.
        EXPECT_EQ(PathFree(&path), 0);
        EXPECT_EQ(path, nullptr);
    }

    const struct {
        const char* path;
        const char* folder;
    } folders[] = {{"/dir/file.txt", "/dir/"}, {"file.txt", ""}, {nullptr, ""}, {"/dir/sub/", "/dir/sub/"}};
    // The pointer starts out holding "old" to show that the assignment replaces an earlier path. A
    // null source gives an empty string, not a null pointer.
    for (const auto& c : folders) {
        char* path = nullptr;
        ASSERT_EQ(PathAssign(&path, "old"), 0);
        EXPECT_EQ(PathAssignFolder(&path, c.path), 0);
        EXPECT_STREQ(path, c.folder);
        EXPECT_EQ(PathFree(&path), 0);
    }

    // A null string is allowed, but a null address of the pointer is an error, since there is
    // nowhere to put the result.
    EXPECT_EQ(PathAssign(nullptr, "x"), kPathHelperError);
    EXPECT_EQ(PathAssignFolder(nullptr, "x"), kPathHelperError);
    EXPECT_EQ(PathAppend(nullptr, "x"), kPathHelperError);
    EXPECT_EQ(PathFree(nullptr), kPathHelperError);
}

// Without the memory service no block is obtained: the helpers say so and keep the old path.
class FileLayerWithoutServiceTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }
};

TEST_F(FileLayerWithoutServiceTest, HeapPathsNeedMemory) {
    // A plain array, not a block of the memory service. That works only because the calls must
    // fail before they touch the old path; comparing the pointers checks this.
    char old[] = "kept";
    char* path = old;
    EXPECT_EQ(PathAppend(&path, "x"), kPathHelperError);
    EXPECT_EQ(path, old);
    EXPECT_EQ(PathAssignFolder(&path, "/a/b"), kPathHelperError);
    EXPECT_EQ(path, old);
    char* fresh = nullptr;
    EXPECT_EQ(PathAssign(&fresh, "x"), kPathHelperError);
    EXPECT_EQ(fresh, nullptr);
}

// ---- Slash paths -----------------------------------------------------------------------------

TEST(FileLayerSlashPaths, NativeToSlash) {
    // Flag 0 puts "/Volumes/" and the drive in front, flag 1 drops the drive. Backslashes become
    // slashes, so a slash already inside a name has to turn into something else. A path that
    // starts with a slash passes through unchanged.
    const struct {
        const char* path;
        int16 flag;
        const char* result;
    } cases[] = {
        {"C:\\a\\b", 0, "/Volumes/C:/a/b"},
        {"C:\\a\\b", 1, "/a/b"},
        {"C:\\a/b\\c", 0, "/Volumes/C:/a:b/c"},  // a slash inside a name becomes a colon
        {"C:", 1, "/"},                           // no backslash: nothing follows the drive
        {"/already/slash", 0, "/already/slash"},
        {"/already/slash", 1, "/already/slash"},
    };
    for (const auto& c : cases) {
        char out[kPathBufferSize];
        EXPECT_EQ(NativePathToSlashPath(out, c.path, c.flag), 0);
        EXPECT_STREQ(out, c.result) << c.path << " flag " << c.flag;
    }
    // The refused calls must leave the output alone, so it starts with a known text.
    char out[kPathBufferSize] = "same";
    EXPECT_EQ(NativePathToSlashPath(out, "", 0), kPathHelperError);
    EXPECT_EQ(NativePathToSlashPath(out, nullptr, 0), kPathHelperError);
    EXPECT_EQ(NativePathToSlashPath(nullptr, "C:\\a", 0), kPathHelperError);
    EXPECT_STREQ(out, "same");

    // Results are cut to 1,023 bytes.
    const std::string longPath = "C:\\" + std::string(2000, 'n');
    EXPECT_EQ(NativePathToSlashPath(out, longPath.c_str(), 0), 0);
    EXPECT_EQ(std::strlen(out), 1023u);
}

// The prefix word is matched in any letter case and dropped. The first name becomes a drive with a
// colon only if a slash follows it: "/D/" gives "D:\", but "/D" gives just "D". A path without a
// leading slash stays as it is.
TEST(FileLayerSlashPaths, SlashToNative) {
    const struct {
        const char* source;
        const char* result;
    } cases[] = {
        {"/Volumes/C/a/b", "C:\\a\\b"}, {"/C/a/b", "C:\\a\\b"}, {"/VOLUMES/D/x", "D:\\x"}, {"/vOlUmEs/D/x", "D:\\x"},
        {"/D", "D"},                    {"/D/", "D:\\"},        {"relative/x", "relative/x"},
        {"/Volumes", "Volumes"},  // no slash after the prefix word: an ordinary volume name
    };
    for (const auto& c : cases) {
        char out[kPathBufferSize] = "junk";
        SlashPathToNative(c.source, out);
        EXPECT_STREQ(out, c.result) << c.source;
        // In place, in the same buffer.
        char inPlace[kPathBufferSize];
        std::strcpy(inPlace, c.source);
        // Converting in place is possible because the result is no longer than the source:
        // dropping the leading slash makes room for the colon, so "/C/a/b" and "C:\a\b" are both
        // six characters.
        SlashPathToNative(inPlace, inPlace);
        EXPECT_STREQ(inPlace, c.result) << c.source;
    }
    const std::string longSource = "/V/" + std::string(2000, 'n');
    char out[kPathBufferSize];
    SlashPathToNative(longSource.c_str(), out);
    EXPECT_EQ(std::strlen(out), 1023u);
}

// ---- Hardware address ------------------------------------------------------------------------

TEST(FileLayerAdapterAddress, LowestIndexWins) {
    // Has the lowest index of the adapters with an address, yet must lose to the wired one because
    // it is marked as loopback.
    const NetworkAdapterInfo loopback{1, true, {0, 0, 0, 0, 0, 0}};
    const NetworkAdapterInfo wired{2, false, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}};
    // Eight bytes long, to show that only the first six reach the text.
    const NetworkAdapterInfo wireless{3, false, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22}};
    const NetworkAdapterInfo sameIndex{2, false, {1, 2, 3, 4, 5, 6}};
    // Index 0 would win if the index alone decided; without an address it is passed over.
    const NetworkAdapterInfo tunnel{0, false, {}};

    const struct {
        std::vector<NetworkAdapterInfo> adapters;
        int32 status;
        const char* text;
    } cases[] = {
        {{wireless, loopback, wired}, 0, "00:1a:2b:3c:4d:5e"},
        {{wired, sameIndex}, 0, "00:1a:2b:3c:4d:5e"},   // equal indexes: the first listed
        {{sameIndex, wired}, 0, "01:02:03:04:05:06"},
        {{wireless, tunnel}, 0, "aa:bb:cc:dd:ee:ff"},  // first six bytes; no address, no choice
        {{loopback, tunnel}, ENODEV, "untouched"},
        {{}, ENODEV, "untouched"},
    };
    for (const auto& c : cases) {
        // Six pairs of digits, five colons and the NUL make 18 bytes. The starting text has to
        // survive when no adapter qualifies.
        char text[18] = "untouched";
        EXPECT_EQ(FormatAdapterAddressText(c.adapters, text), c.status);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(FileLayerAdapterAddress, ThisMachine) {
    char text[18] = "untouched";
    const int32 status = GetMacAddressText(text);
    // The outcome depends on the machine's adapters, so both are accepted: a well-formed
    // lower-case address with status 0, or a failure that leaves the text untouched.
    if (status == 0)
        EXPECT_TRUE(std::regex_match(text, std::regex("([0-9a-f]{2}:){5}[0-9a-f]{2}"))) << text;
    else
        EXPECT_STREQ(text, "untouched");
}
