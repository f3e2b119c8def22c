// The file layer over POSIX descriptors, heap paths, slash-path conversions and the hardware
// address text.
#include "FileLayer.h"

#include "FileChoosers.h"
#include "PStrings.h"

#include "MemoryShims.h"
#include "PMString.h"
#include "TextEncoding.h"

#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

void SetOSError(int16* osError, int value) {
    if (osError) *osError = static_cast<int16>(value);
}

// POSIX descriptors are small numbers, but one above the 16-bit field callers keep cannot be
// handed out: it is closed again and reported as too many open files.
[[nodiscard]] bool FitDescriptor(int fd, FileDescriptor* descriptor) {
    // Callers read errno after a refusal just as after a failed open. It is set after the close,
    // which could otherwise overwrite it.
    if (fd > INT16_MAX) {
        ::close(fd);
        errno = EMFILE;
        return false;
    }
    *descriptor = static_cast<FileDescriptor>(fd);
    return true;
}

// The length of the file behind `fd`, the position restored; -1 with errno on failure.
int64 DescriptorLength(int fd) {
    // A descriptor that cannot seek, such as a pipe, fails here before anything has moved.
    const off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0) return -1;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    // The seek back may change errno, so the reason for a failed seek to the end is kept and put
    // back below.
    const int seekError = errno;
    if (::lseek(fd, here, SEEK_SET) < 0 || end < 0) {
        if (end < 0) errno = seekError;
        return -1;
    }
    return end;
}

// The folder part of a path up to and including its last slash; empty when there is none.
std::string FolderPart(const char* path) {
    // "/a/b.txt" gives "/a/", "b.txt" gives an empty string, and a path that ends in a slash comes
    // back whole.
    if (!path) return std::string();
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, static_cast<size_t>(slash - path + 1)) : std::string();
}

// Replaces the heap path in `*pathVar` by a new zero-filled block holding `text`.
[[nodiscard]] int16 StoreHeapPath(char** pathVar, const std::string& text) {
    if (text.size() + 1 > static_cast<size_t>(INT32_MAX)) return kPathHelperError;
    char* block = static_cast<char*>(AllocateClearedMemoryBlock(static_cast<int32>(text.size() + 1)));
    if (!block) return kPathHelperError;
    std::memcpy(block, text.data(), text.size());
    // The old block is released only once the new one is filled, so on failure `*pathVar` still
    // holds its previous path.
    FreeMemoryBlock(*pathVar);
    *pathVar = block;
    return 0;
}

// The destination must have room for kPathBufferSize bytes, since longer text is cut to one byte
// less and then terminated. The text is already a copy of its own, so callers may convert a buffer
// in place.
void CopyCut(char* destination, const std::string& text) {
    const size_t n = std::min(text.size(), static_cast<size_t>(kPathBufferSize - 1));
    std::memmove(destination, text.data(), n);
    destination[n] = '\0';
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    // A text shorter than the prefix fails at its terminating NUL, so the loop does not read past
    // its end.
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

// ---- Fault injection (see FileLayer.h) ------------------------------------------------------------

enum class FaultOperation { kWrite, kFlush, kRename, kRead };

struct FileFaultSwitch {
    bool read = false;  // the variable was found set; its value holds from then on
    bool kill = false;  // stop the process rather than fail the operation
    FaultOperation operation = FaultOperation::kWrite;
    long at = 0;        // the operation hit, counted from 1; 0 (a value that does not read) hits none
    long seen = 0;
    std::string within;  // the path text; empty for every path
};

FileFaultSwitch gFileFault;

void ReadFileFaultSwitch() {
    // The variable is parsed once. While it is unset or empty it is looked up again at each call,
    // so a test may set it after start-up.
    if (gFileFault.read) return;
    const char* value = std::getenv(kFileFaultVariable);
    if (!value || !*value) return;
    gFileFault.read = true;
    const std::string text = value;
    // The form is action:operation:number, with an optional :path text. "enospc:write:3:/tmp/x"
    // fails the third write to a path containing "/tmp/x". With fewer than two colons `at` stays 0
    // and nothing is hit.
    const size_t first = text.find(':');
    const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos) return;
    const size_t third = text.find(':', second + 1);
    const std::string action = text.substr(0, first), operation = text.substr(first + 1, second - first - 1);
    const long at = std::atol(text.substr(second + 1, third == std::string::npos ? third : third - second - 1).c_str());
    // Everything after the third colon belongs to the path text, further colons included.
    if (third != std::string::npos) gFileFault.within = text.substr(third + 1);
    if (action != "kill" && action != "enospc") return;
    if (operation == "write")
        gFileFault.operation = FaultOperation::kWrite;
    else if (operation == "flush")
        gFileFault.operation = FaultOperation::kFlush;
    else if (operation == "rename")
        gFileFault.operation = FaultOperation::kRename;
    else if (operation == "read")
        gFileFault.operation = FaultOperation::kRead;
    else
        return;
    gFileFault.kill = action == "kill";
    // Set last, after action and operation have been accepted: an unknown word returns earlier
    // with `at` still 0, which leaves the switch off.
    gFileFault.at = at;
}

// True when this operation is to fail as on a full disk (errno is then ENOSPC; for a read, which
// a full disk cannot fail, EIO as from a bad sector); does not return when the switch stops the
// process here. `descriptor` names the file when the paths do not.
bool InjectFileFault(FaultOperation operation, const char* pathA, const char* pathB, int descriptor = -1) {
    ReadFileFaultSwitch();
    if (gFileFault.at <= 0 || operation != gFileFault.operation) return false;
    if (!gFileFault.within.empty()) {
        // The newline between the paths keeps the search text from matching across the end of one
        // and the start of the next.
        std::string paths = std::string(pathA ? pathA : "") + '\n' + (pathB ? pathB : "");
        if (descriptor >= 0) {
            char target[PATH_MAX] = {0};
            // The kernel shows the path behind an open descriptor as a link in this folder. If it
            // cannot be read, only the paths passed in are searched.
            const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
            if (::readlink(link.c_str(), target, sizeof target - 1) > 0) paths = paths + '\n' + target;
        }
        if (paths.find(gFileFault.within) == std::string::npos) return false;
    }
    // Only operations that passed the tests above are counted, and the switch fires once: with
    // `at` 3 the first two go through, the third is hit and later ones go through again.
    if (++gFileFault.seen != gFileFault.at) return false;
    // SIGKILL cannot be caught, so no clean-up code runs and the files stay as a crash at this
    // point would leave them.
    if (gFileFault.kill) ::kill(::getpid(), SIGKILL);
    errno = operation == FaultOperation::kRead ? EIO : ENOSPC;
    return true;
}

bool InjectFileFault(FaultOperation operation, int descriptor) {
    return InjectFileFault(operation, nullptr, nullptr, descriptor);
}

// True when the environment asks FileExchange to go through a third name.
bool ExchangeByRenamesForced() {
    const char* value = std::getenv(kFileExchangeVariable);
    return value && std::strcmp(value, "renames") == 0;
}

}  // namespace

// ---- File operations -------------------------------------------------------------------------

int16 FileCreate(const char* path, uint32 /*creator*/, uint32 /*fileType*/, int16* osError, int16 status) {
    // A non-zero incoming status is handed back and nothing is done, so calls can be chained and
    // the first error survives. Most functions of this layer keep this rule; FileDelete differs.
    if (status != 0) return status;
    if (!path) return 0;
    SetOSError(osError, 0);
    // O_EXCL makes an existing name an error instead of opening it. The file is left empty and
    // closed, so the caller opens it separately.
    const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetOSError(osError, errno);
        return kFileCreateError;
    }
    ::close(fd);
    return 0;
}

int16 FileOpen(const char* path, int16 permission, FileDescriptor* descriptor, int16* osError, int16 status) {
    if (status != 0) return status;
    if (!path || !descriptor) return 0;
    SetOSError(osError, 0);
    // Read-only is the fallback for permission values not named below. No flag creates the file,
    // so a missing one is an error.
    int flags = O_RDONLY;
    if (permission == 0 || permission == 3)
        flags = O_RDWR;
    else if (permission == kFileWriteOnly)
        flags = O_WRONLY;
    const int fd = ::open(path, flags | O_CLOEXEC);
    // Both failures leave their reason in errno: the open itself, or FitDescriptor when the number
    // is too large for the caller's field.
    if (fd < 0 || !FitDescriptor(fd, descriptor)) {
        *descriptor = kNoFile;
        SetOSError(osError, errno);
        return kFileOpenError;
    }
    return 0;
}

void FileClose(FileDescriptor descriptor) {
    if (descriptor >= 0) ::close(descriptor);
}

// `*count` goes in as the bytes wanted and comes out as the bytes read, also after an error.
// Reaching the end early is not an error: the status stays 0, `*osError` becomes kOSErrorEndOfFile
// and the smaller count tells the caller.
int16 FileRead(FileDescriptor descriptor, void* buffer, int32* count, int16* osError, int16 status) {
    if (status != 0 || !count) return status;
    SetOSError(osError, 0);
    const int32 wanted = *count;
    int32 total = 0;
    while (total < wanted) {
        const int32 chunk = std::min(wanted - total, kFileChunkSize);
        // The fault check runs once per chunk, so a long read counts as several operations. An
        // injected fault sets EIO, which the EINTR retry below does not swallow.
        const ssize_t got = InjectFileFault(FaultOperation::kRead, descriptor)
                                ? -1
                                : ::read(descriptor, static_cast<char*>(buffer) + total, static_cast<size_t>(chunk));
        if (got < 0) {
            if (errno == EINTR) continue;
            SetOSError(osError, errno);
            status = kFileReadError;
            break;
        }
        if (got == 0) {
            SetOSError(osError, kOSErrorEndOfFile);
            break;
        }
        total += static_cast<int32>(got);
    }
    *count = total;
    return status;
}

// `*count` comes back as the bytes written, also on failure, so a caller that needs its original
// length must pass a copy.
int16 FileWrite(FileDescriptor descriptor, const void* data, int32* count, int16* osError, int16 status) {
    if (status != 0 || !count) return status;
    SetOSError(osError, 0);
    const int32 wanted = *count;
    int32 total = 0;
    while (total < wanted) {
        const int32 chunk = std::min(wanted - total, kFileChunkSize);
        const ssize_t put = InjectFileFault(FaultOperation::kWrite, descriptor)
                                ? -1
                                : ::write(descriptor, static_cast<const char*>(data) + total, static_cast<size_t>(chunk));
        if (put < 0) {
            if (errno == EINTR) continue;
            SetOSError(osError, errno);
            status = kFileWriteError;
            break;
        }
        total += static_cast<int32>(put);
        // A write that takes only part of a chunk ends the call as a write error. The system gave
        // no reason, so `*osError` stays 0 and only the status and the count show it.
        if (put < chunk) {
            status = kFileWriteError;
            break;
        }
    }
    *count = total;
    return status;
}

int16 FileGetEOF(FileDescriptor descriptor, int32* length, int16* osError, int16 status) {
    if (status != 0 || !length) return status;
    SetOSError(osError, 0);
    const int64 size = DescriptorLength(descriptor);
    // Lengths are 32-bit here. A file of 2 GiB or more is reported with EOVERFLOW, which lets
    // ReadFileToString tell "too large" from other failures.
    if (size < 0 || size > INT32_MAX) {
        SetOSError(osError, size < 0 ? errno : EOVERFLOW);
        *length = -1;
        return kFileGetEOFError;
    }
    *length = static_cast<int32>(size);
    return 0;
}

int16 FileSetEOF(FileDescriptor descriptor, int32 length, int16* osError, int16 status) {
    if (status != 0) return status;
    SetOSError(osError, 0);
    // This cuts the file or extends it with zero bytes. The read and write position does not move,
    // so after a cut it may lie beyond the end.
    if (::ftruncate(descriptor, length) != 0) {
        SetOSError(osError, errno);
        return kFileSetEOFError;
    }
    return 0;
}

int16 FileGetPos(FileDescriptor descriptor, int32* position, int16* osError, int16 status) {
    if (status != 0 || !position) return status;
    SetOSError(osError, 0);
    const off_t here = ::lseek(descriptor, 0, SEEK_CUR);
    // On failure `*position` keeps its old value, unlike the length in FileGetEOF, which becomes
    // -1.
    if (here < 0 || here > INT32_MAX) {
        SetOSError(osError, here < 0 ? errno : EOVERFLOW);
        return kFileGetPosError;
    }
    *position = static_cast<int32>(here);
    return 0;
}

int16 FileSetPos(FileDescriptor descriptor, int16 mode, int32 offset, int16* osError, int16 status) {
    if (status != 0) return status;
    SetOSError(osError, 0);
    int whence = 0;
    // Mode 0 counts from the start as well. An unknown mode fails without a system call, so
    // `*osError` is 0 in that case.
    switch (mode) {
        case 0:
        case kFileFromStart: whence = SEEK_SET; break;
        case kFileFromEnd: whence = SEEK_END; break;
        case kFileFromMark: whence = SEEK_CUR; break;
        default: return kFileSetPosError;
    }
    // The offset is signed: -10 with kFileFromEnd goes to ten bytes before the end. A target
    // before the start of the file is refused and the position stays.
    if (::lseek(descriptor, offset, whence) < 0) {
        SetOSError(osError, errno);
        return kFileSetPosError;
    }
    return 0;
}

int16 FileDelete(const char* path, int16* osError, int16 status) {
    // An incoming error does not stop the deletion, so this can serve as clean-up after a failure.
    // The incoming status is returned unless the deletion itself fails, which replaces it.
    if (!path) return status;
    SetOSError(osError, 0);
    if (::unlink(path) == 0) return status;
    // A file that is already gone counts as deleted; only `*osError` mentions it.
    if (errno == ENOENT) {
        SetOSError(osError, kOSErrorFileMissing);
        return status;
    }
    SetOSError(osError, errno);
    return kFileDeleteError;
}

int16 FileExchange(const char* pathA, const char* pathB, int16 status) {
    if (status != 0) return status;
    if (!pathA || !pathB) return 0;
    if (ExchangeByRenamesForced()) return FileExchangeByRenames(pathA, pathB, 0);
    if (InjectFileFault(FaultOperation::kRename, pathA, pathB)) return kFileExchangeError;
    // The two names are swapped in one step, so neither is missing at any moment. Both files must
    // exist.
    if (::renameat2(AT_FDCWD, pathA, AT_FDCWD, pathB, RENAME_EXCHANGE) == 0) return 0;
    // Only a file system (or kernel) without the exchange takes the road through a third name; any
    // other failure (a missing file above all) is the exchange's own.
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return FileExchangeByRenames(pathA, pathB, 0);
    return kFileExchangeError;
}

int16 FileExchangeByRenames(const char* pathA, const char* pathB, int16 status) {
    if (status != 0) return status;
    if (!pathA || !pathB) return 0;

    // A name of our own in A's folder: mkstemps reserves it, so two exchanges in one folder (or a
    // stale file from a crash) never meet; the rename of A then replaces the placeholder.
    std::string temp = FolderPart(pathA) + kExchangeTempPrefix + "XXXXXX" + kExchangeTempSuffix;
    // The second argument is the length of the suffix after the six X characters, which mkstemps
    // needs to find them. It writes the chosen name back into `temp`.
    const int fd = ::mkstemps(temp.data(), static_cast<int>(std::strlen(kExchangeTempSuffix)));
    if (fd < 0) return kFileExchangeError;
    ::close(fd);

    // Step one of three: A moves to the third name. If that fails only the placeholder has to go,
    // as A and B are untouched.
    if (InjectFileFault(FaultOperation::kRename, pathA, temp.c_str()) || ::rename(pathA, temp.c_str()) != 0) {
        ::unlink(temp.c_str());
        return kFileExchangeError;
    }
    // Step two: B takes the name A. Until then A's content exists only under the third name, so on
    // failure it is moved back. A crash in between leaves it under a name that IsExchangeTempName
    // recognises.
    if (InjectFileFault(FaultOperation::kRename, pathB, pathA) || ::rename(pathB, pathA) != 0) {
        ::rename(temp.c_str(), pathA);
        return kFileExchangeError;
    }
    // Step three: A's old content takes the name B. The undo runs in reverse order, because the
    // name A holds B's content by now and must be freed before the third name can return to it.
    if (InjectFileFault(FaultOperation::kRename, temp.c_str(), pathB) || ::rename(temp.c_str(), pathB) != 0) {
        ::rename(pathA, pathB);
        ::rename(temp.c_str(), pathA);
        return kFileExchangeError;
    }
    return 0;
}

bool IsExchangeTempName(const char* fileName) {
    if (!fileName) return false;
    const size_t prefix = std::strlen(kExchangeTempPrefix), suffix = std::strlen(kExchangeTempSuffix);
    const size_t n = std::strlen(fileName);
    // The length is tested first, which keeps the suffix comparison inside the string. The six
    // characters in the middle may be anything.
    return n == prefix + 6 + suffix && std::strncmp(fileName, kExchangeTempPrefix, prefix) == 0 &&
           std::strcmp(fileName + prefix + 6, kExchangeTempSuffix) == 0;
}

int16 FileSync(FileDescriptor descriptor, int16* osError, int16 status) {
    if (status != 0) return status;
    SetOSError(osError, 0);
    // The data is forced out to the device. A "flush" fault counts these calls but not those of
    // FileSyncFolder.
    if (InjectFileFault(FaultOperation::kFlush, descriptor) || ::fsync(descriptor) != 0) {
        SetOSError(osError, errno);
        return kFileWriteError;
    }
    return 0;
}

int16 FileSyncFolder(const char* folderPath, int16* osError, int16 status) {
    if (status != 0) return status;
    SetOSError(osError, 0);
    // An empty path means the current folder, which fits FolderPart: it returns an empty string
    // for a path without a slash.
    const int fd = ::open(folderPath && *folderPath ? folderPath : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetOSError(osError, errno);
        return kFileWriteError;
    }
    // A new or renamed entry is durable only once its folder is flushed. Some file systems cannot
    // flush a folder and answer EINVAL, which is accepted as success.
    const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
    // errno is read before the close below can change it.
    if (!flushed) SetOSError(osError, errno);
    ::close(fd);
    return flushed ? int16(0) : kFileWriteError;
}

namespace {

// FileWriteReplacing draws names from these characters and IsReplacingTempName accepts only them.
// Both must agree, or leftovers would no longer be recognised: "data.txt" gets names such as
// "data.txt.aB3xYz.tmp".
constexpr char kReplacingNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kReplacingNameLength = 6;
constexpr const char* kReplacingSuffix = ".tmp";

// True when `name` is one FileWriteReplacing gives the temporary files of `fileName`.
bool IsReplacingTempName(const std::string& name, const std::string& fileName) {
    const size_t suffix = std::strlen(kReplacingSuffix);
    // The exact length makes the index accesses below valid. For "data.txt" it is 8 + 1 + 6 + 4 =
    // 19.
    if (name.size() != fileName.size() + 1 + kReplacingNameLength + suffix) return false;
    if (name.compare(0, fileName.size(), fileName) != 0 || name[fileName.size()] != '.') return false;
    // strchr also finds the terminating NUL of the character list, hence the separate test for a
    // zero character.
    for (size_t i = fileName.size() + 1; i < fileName.size() + 1 + kReplacingNameLength; ++i)
        if (!std::strchr(kReplacingNameCharacters, name[i]) || name[i] == 0) return false;
    return name.compare(name.size() - suffix, suffix, kReplacingSuffix) == 0;
}

// Deletes the temporary files that saves of `path` cut short by a crash left in its folder. A
// save holds a lock on its temporary file from its creation until the file has its final name,
// so a temporary file whose lock can be had belongs to no save that is still running.
void DeleteAbandonedTemporaries(const char* path) {
    const std::string folder = FolderPart(path);
    // FolderPart returns a leading piece of the path, so skipping its length leaves the bare file
    // name.
    const std::string fileName = path + folder.size();
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (!IsReplacingTempName(entry->d_name, fileName)) continue;
        const std::string temp = folder + entry->d_name;
        // A symbolic link with a matching name is not followed; the open fails and the entry is
        // left alone.
        const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // The lock is requested without waiting. A running save holds it, so the request fails at
        // once and its file stays. Closing the descriptor releases a lock taken here.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(temp.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

// The new content is written to a temporary file beside the target, flushed, and then renamed over
// it. Up to the rename the target keeps its old content, so a failed write or a crash does not
// leave it half written. The temporary file must be in the same folder, since rename does not work
// across file systems.
int16 FileWriteReplacing(const char* path, const void* data, int32 count, int16* osError, int16 status) {
    if (status != 0) return status;
    if (!path) return 0;
    SetOSError(osError, 0);

    // The temporary file is created with O_EXCL under a name drawn at random, so no other save and
    // no file left by a crash can be written into or replaced by mistake; the mode 0666 passes
    // through the user's umask as any new file's does.
    DeleteAbandonedTemporaries(path);
    static std::minstd_rand generator(std::random_device{}());
    std::string temp;
    int fd = -1;
    // A name already taken leads to a new draw, at most 100 times in all. Other errors, such as a
    // folder that cannot be written, end the loop at once because another name would not help.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = std::string(path) + '.';
        for (size_t i = 0; i < kReplacingNameLength; ++i)
            temp += kReplacingNameCharacters[generator() % (sizeof kReplacingNameCharacters - 1)];
        temp += kReplacingSuffix;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        SetOSError(osError, errno);
        return kFileCreateError;
    }
    // The lock marks the temporary file as this save's until it is renamed; it lives on a copy of
    // the descriptor, which the writing descriptor's close (with its error) leaves open.
    (void)::flock(fd, LOCK_EX);  // a file system without locks only loses the clean-up
    // A flock lock belongs to the open file, which both descriptors share, so it lasts until the
    // last of them is closed. If the copy cannot be made, the lock ends with the writing
    // descriptor.
    const int lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    struct stat old;
    // The replacement is a new file, so the permission bits of the existing one are carried over.
    // Without this each save would reset them to the default.
    if (::stat(path, &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(fd, old.st_mode & 07777);  // best effort

    FileDescriptor descriptor = kNoFile;
    // On refusal FitDescriptor has already closed `fd`, so only the temporary file and the lock
    // copy remain to be cleaned up.
    if (!FitDescriptor(fd, &descriptor)) {
        SetOSError(osError, errno);
        ::unlink(temp.c_str());
        if (lockFd >= 0) ::close(lockFd);
        return kFileCreateError;
    }
    // FileWrite overwrites its count, so it gets a copy.
    int32 written = count;
    status = FileWrite(descriptor, data, &written, osError, status);
    // The flush must come before the rename; otherwise a crash could leave the final name on a
    // file whose data never reached the disk. After a failed write this call does nothing and
    // keeps that error.
    status = FileSync(descriptor, osError, status);
    // Some file systems report a failed write only at close, so its result counts, but it does not
    // replace an earlier error.
    if (::close(descriptor) != 0 && status == 0) {
        SetOSError(osError, errno);
        status = kFileWriteError;
    }
    if (status == 0 && (InjectFileFault(FaultOperation::kRename, temp.c_str(), path) || ::rename(temp.c_str(), path) != 0)) {
        SetOSError(osError, errno);
        status = kFileWriteError;
    }
    // The temporary file is deleted while the lock is still held. After a successful rename its
    // name no longer exists, so nothing is deleted then.
    if (status != 0) ::unlink(temp.c_str());
    if (lockFd >= 0) ::close(lockFd);
    if (status != 0) return status;
    // The target already has its new content here. An error from this call means that the rename
    // may not survive a power failure, not that the old content is still there.
    return FileSyncFolder(FolderPart(path).c_str(), osError, status);
}

int16 FileFlushVolume(int16 /*volume*/, int32 /*unused*/, int16* osError, int16 status) {
    // Nothing is flushed here; FileSync and FileSyncFolder do the real flushing.
    if (status != 0) return status;
    SetOSError(osError, 0);
    return 0;
}

bool FileExists(const char* path) {
    if (!path || !*path) return false;
    struct stat info;
    // stat follows links, so a link to a missing file counts as absent. Anything but a folder
    // counts as present, devices and pipes included.
    return ::stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

int16 FileGetModDate(const char* path, uint32* date) {
    if (!path || !*path) return kPathHelperError;
    struct stat info;
    if (::stat(path, &info) != 0 || S_ISDIR(info.st_mode)) return kPathHelperError;
    // The date is in seconds since 1970, narrowed to 32 bits. With a null `date` the call only
    // tests whether the file is there.
    if (date) *date = static_cast<uint32>(info.st_mtime);
    return 0;
}

// Returns 0 when the file cannot be opened and -1 when its size cannot be measured or does not
// fit. An empty file gives 0 too, so only `*osError` tells it from a failed open.
int32 FileGetSizeByPath(const char* path, int16* osError) {
    SetOSError(osError, 0);
    if (!path) {
        SetOSError(osError, ENOENT);
        return 0;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetOSError(osError, errno);
        return 0;
    }
    int64 size = DescriptorLength(fd);
    if (size < 0 || size > INT32_MAX) {
        SetOSError(osError, size < 0 ? errno : EOVERFLOW);
        size = -1;
    }
    ::close(fd);
    return static_cast<int32>(size);
}

void GetPathFolderUTF8(const char* path, char* destination, int32 destinationSize) {
    PMString folder;
    // The folder keeps its final slash, and a path without one gives an empty text.
    UTF8CStrToPMString(FolderPart(path).c_str(), folder);
    PMStringToUTF8CStr(folder, destination, destinationSize);
}

// ---- Heap paths ------------------------------------------------------------------------------

int16 PathAssign(char** pathVar, const char* text) {
    if (!pathVar) return kPathHelperError;
    FreeMemoryBlock(*pathVar);
    *pathVar = nullptr;
    // The old path is gone by now, so a failed allocation leaves the variable null. Null text is
    // stored as an empty string, not as a null pointer.
    return StoreHeapPath(pathVar, text ? text : "");
}

int16 PathAssignFolder(char** pathVar, const char* path) {
    if (!pathVar) return kPathHelperError;
    // The folder is copied before the old block is freed, so `path` may be the variable's own
    // current path.
    return StoreHeapPath(pathVar, FolderPart(path));
}

int16 PathAppend(char** pathVar, const char* component) {
    if (!pathVar) return kPathHelperError;
    std::string path = *pathVar ? *pathVar : "";
    // Exactly one slash is added where needed: "/a" and "/a/" with "b" both give "/a/b". An empty
    // path gets none, so the result stays relative. A null component only adds the closing slash.
    if (!path.empty() && path.back() != '/') path += '/';
    if (component) path += component;
    return StoreHeapPath(pathVar, path);
}

int16 PathFree(char** pathVar) {
    if (!pathVar) return kPathHelperError;
    FreeMemoryBlock(*pathVar);
    *pathVar = nullptr;
    return 0;
}

// ---- Slash-path conversions ------------------------------------------------------------------

int16 NativePathToSlashPath(char* destination, const char* path, int16 flag) {
    if (!destination || !path || !*path) return kPathHelperError;
    // A path that already starts with a slash is taken as converted and only copied.
    if (path[0] == '/') {
        CopyCut(destination, path);
        return 0;
    }
    // With flag 0, "Disk\Docs\a/b" becomes "/Volumes/Disk/Docs/a:b". Otherwise the volume name is
    // dropped and the result is "/Docs/a:b"; a volume name alone then gives "/".
    std::string result = flag == 0 ? "/Volumes/" : "/";
    const char* rest = path;
    if (flag != 0) {
        const char* backslash = std::strchr(path, '\\');
        rest = backslash ? backslash + 1 : "";
    }
    for (; *rest; ++rest) {
        // The backslash separates folders in the source, so a slash there is part of a name. It
        // becomes a colon, or it would split the name in two.
        if (*rest == '\\')
            result += '/';
        else if (*rest == '/')
            result += ':';
        else
            result += *rest;
    }
    CopyCut(destination, result);
    return 0;
}

void SlashPathToNative(const char* source, char* destination) {
    if (!source || !destination) return;
    if (source[0] != '/') {
        if (source != destination) CopyCut(destination, source);
        return;
    }
    // Skips the nine characters of "/Volumes/", in any letter case, or just the leading slash.
    const char* p = StartsWithNoCase(source, "/Volumes/") ? source + 9 : source + 1;
    const char* slash = std::strchr(p, '/');
    std::string result;
    // The first part is taken as the volume and gets a colon: "/Volumes/Disk/Docs/a" becomes
    // "Disk:\Docs\a". With no further slash the name stands alone without one.
    if (slash) {
        result.assign(p, static_cast<size_t>(slash - p));
        result += ':';
        result += slash;
    } else {
        result = p;
    }
    std::replace(result.begin(), result.end(), '/', '\\');
    // The result was built in a separate string, so source and destination may be the same buffer.
    CopyCut(destination, result);
}

// ---- Hardware address ------------------------------------------------------------------------

int32 FormatAdapterAddressText(const std::vector<NetworkAdapterInfo>& adapters, char* destination) {
    const NetworkAdapterInfo* chosen = nullptr;
    for (const NetworkAdapterInfo& adapter : adapters) {
        if (adapter.loopback || adapter.address.size() < 6) continue;
        // The lowest interface index wins, so the answer does not depend on the order of the list.
        // Of two equal indices the first stays.
        if (!chosen || adapter.index < chosen->index) chosen = &adapter;
    }
    if (!chosen) return ENODEV;
    // Without a destination the call only tells whether a usable adapter exists.
    if (!destination) return 0;
    const std::vector<uint8>& a = chosen->address;
    // Six pairs of digits, five colons and the NUL make 18 bytes, which the destination must hold.
    // Address bytes beyond the sixth are ignored.
    std::snprintf(destination, 18, "%02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
    return 0;
}

int32 GetMacAddressText(char* destination) {
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return errno;
    std::vector<NetworkAdapterInfo> adapters;
    for (const struct ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // The list has one entry per address, and some have none. Only those of the packet family
        // carry the hardware address.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        const auto* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
        NetworkAdapterInfo adapter;
        adapter.index = link->sll_ifindex;
        adapter.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        // The reported length can exceed the array in the structure, so it is limited before the
        // copy.
        const size_t length = std::min<size_t>(link->sll_halen, sizeof link->sll_addr);
        adapter.address.assign(link->sll_addr, link->sll_addr + length);
        adapters.push_back(std::move(adapter));
    }
    ::freeifaddrs(list);
    return FormatAdapterAddressText(adapters, destination);
}

bool ChooseFolderPath(const unsigned char* title, char* destination, int32 destinationSize) {
    PMString titleText;
    if (title) PStrToPMString(titleText, title, 0);
    titleText.SetTranslatable(false);
    std::string chosen;
    // When no folder is chosen the destination stays untouched.
    if (!FileChoosers::ChooseFolder(titleText, chosen)) return false;
    PMString path;
    UTF8CStrToPMString(chosen.c_str(), path);
    PMStringToUTF8CStr(path, destination, destinationSize);
    return true;
}
