// Reading and replacing the host's own files (documents, the session workspace, command files).
#include "HostFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace hostimpl {

namespace {

// The file writer's fault switch, a test hook read as the engine's file layer reads it: inert
// unless VRQ_FILE_FAULT ("<kill|enospc>:<write|flush|rename>:<N>[:<path text>]") is set, read at
// the first operation that finds it set. At the Nth operation of the kind whose path holds the path
// text it stops the process (SIGKILL) or answers true: the caller fails that operation as on a
// full disk (errno ENOSPC).
enum class HostFileFault { kWrite, kFlush, kRename };
bool InjectedFileFault(HostFileFault operation, const std::string& path) {
    struct Switch {
        bool read = false, kill = false;
        std::string operation, within;
        long at = 0, seen = 0;
    };
    static Switch fault;
    if (!fault.read) {
        const char* value = std::getenv("VRQ_FILE_FAULT");
        if (!value || !*value) return false;
        fault.read = true;
        const std::string text = value;
        const size_t a = text.find(':'), b = a == std::string::npos ? a : text.find(':', a + 1);
        if (b == std::string::npos) return false;
        const size_t c = text.find(':', b + 1);
        fault.kill = text.compare(0, a, "kill") == 0;
        if (!fault.kill && text.compare(0, a, "enospc") != 0) return false;
        fault.operation = text.substr(a + 1, b - a - 1);
        fault.at = std::atol(text.substr(b + 1, c == std::string::npos ? c : c - b - 1).c_str());
        if (c != std::string::npos) fault.within = text.substr(c + 1);
    }
    static const char* const kNames[] = {"write", "flush", "rename"};
    if (fault.at <= 0 || fault.operation != kNames[static_cast<int>(operation)]) return false;
    if (path.find(fault.within) == std::string::npos || ++fault.seen != fault.at) return false;
    if (fault.kill) ::kill(::getpid(), SIGKILL);
    errno = ENOSPC;
    return true;
}

// Writes all of `bytes` to `fd`, going on after short writes and interrupts.
bool WriteAll(int fd, const std::vector<uint8>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes a rename in `folder` durable: the folder's entry is flushed like the file's data.
bool SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

namespace {

// What a path names when it is no regular file, for the message that refuses it.
const char* NotAFileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is not a regular file";
}

}  // namespace

const char* NotARegularFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return nullptr;
    return NotAFileKind(info.st_mode);
}

// Only a regular file is read, and only up to `maxBytes`: a pipe would block the host until
// someone writes to it, and a device such as /dev/zero never ends. The kind is asked of the path
// (stat) before anything is opened, since opening a pipe already waits; the file opened is then
// checked again, so that one swapped in between is refused as well.
ErrorCode ReadWholeFile(const std::string& path, std::vector<uint8>& bytes, std::string& message, uint64 maxBytes) {
    bytes.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        message = "the file " + path + " cannot be opened";
        return errno == ENOENT || errno == ENOTDIR ? kFileNotFoundError : kIOError;
    }
    auto refuse = [&](const std::string& why) {
        bytes.clear();
        message = "the file " + path + " cannot be read: " + why;
        return kIOError;
    };
    if (!S_ISREG(info.st_mode)) return refuse(NotAFileKind(info.st_mode));
    const std::string tooLarge = "it is larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<uint64>(info.st_size) > maxBytes) return refuse(tooLarge);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        message = "the file " + path + " cannot be opened: " + std::strerror(errno);
        return kIOError;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != info.st_dev ||
        opened.st_ino != info.st_ino) {
        ::close(fd);
        return refuse("it changed while it was opened");
    }
    bytes.reserve(static_cast<size_t>(opened.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return refuse(std::strerror(error));
        }
        if (n == 0) break;
        // A file that grows while it is read is held to the same bound.
        if (static_cast<uint64>(n) > maxBytes - bytes.size()) {
            ::close(fd);
            return refuse(tooLarge);
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return kSuccess;
}

// The copy is flushed before it replaces the file, and the folder after, so that a crash or a
// power cut leaves either the old file or the new one whole, never a renamed empty file.
ErrorCode WriteFileReplacing(const std::vector<uint8>& bytes, const std::string& path) {
    const std::string temp = path + ".saving";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return kIOError;
    const bool written = !InjectedFileFault(HostFileFault::kWrite, temp) && WriteAll(fd, bytes) &&
                         !InjectedFileFault(HostFileFault::kFlush, temp) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    std::error_code ec;
    if (!written || !closed) {
        fs::remove(temp, ec);
        return kIOError;
    }
    if (InjectedFileFault(HostFileFault::kRename, temp))
        ec = std::make_error_code(std::errc::no_space_on_device);
    else
        fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return kIOError;
    }
    // The file is in place; a folder that cannot be flushed (some file systems refuse) leaves it
    // as durable as the system makes it, which is no reason to report the save as failed.
    (void)SyncFolder(fs::path(path).parent_path());
    return kSuccess;
}

}  // namespace hostimpl
