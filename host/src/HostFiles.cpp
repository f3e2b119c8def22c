// Reading and replacing the host's own files (documents, the session workspace, command files).
#include "HostFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace hostimpl {

namespace {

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

ErrorCode ReadWholeFile(const std::string& path, std::vector<uint8>& bytes, std::string& message) {
    bytes.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        message = "the file " + path + " cannot be opened";
        return errno == ENOENT || errno == ENOTDIR ? kFileNotFoundError : kIOError;
    }
    if (S_ISDIR(info.st_mode)) {
        message = "the file " + path + " cannot be read: it is a folder";
        return kIOError;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        message = "the file " + path + " cannot be opened: " + std::strerror(errno);
        return kIOError;
    }
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        bytes.clear();
        message = "the file " + path + " cannot be read: " + std::strerror(error);
        return kIOError;
    }
    return kSuccess;
}

// The copy is flushed before it replaces the file, and the folder after, so that a crash or a
// power cut leaves either the old file or the new one whole, never a renamed empty file.
ErrorCode WriteFileReplacing(const std::vector<uint8>& bytes, const std::string& path) {
    const std::string temp = path + ".saving";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return kIOError;
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    std::error_code ec;
    if (!written || !closed) {
        fs::remove(temp, ec);
        return kIOError;
    }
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
