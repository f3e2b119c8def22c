/*
 * Splits stored backslash paths, classifies an asset by its extension, compares file dates, copies
 * folder trees and checks requested output paths, with the private helpers for these jobs first.
 * The folder copy is the longest path: CopyTree makes the destination folder, lists the source and
 * hands each entry to CopyLink, to CopyRegularFile or, for a subfolder, to itself. Failures travel
 * up as std::error_code until CopyTree turns them into error text and a result code that ends the
 * walk. No state is kept between calls, but errno has to be read before another system call can
 * replace it.
 */
#include "PathUtils.h"

#include "FileLayer.h"
#include "PStrings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Position of the last backslash among `length` bytes, 0 when there is none.
int32 LastBackslash(const unsigned char* bytes, int32 length) {
    // Index 0 is not tested, because a backslash there gives the same result as none: the callers
    // see 0 in both cases and treat the whole path as the name.
    for (int32 i = length - 1; i > 0; --i) {
        if (bytes[i] == '\\') return i;
    }
    return 0;
}

// Both arguments must be non-null, since strlen reads them. Only ASCII letters fold, so ".INDD"
// equals ".indd".
bool EqualsNoCase(const char* a, const char* b) {
    return CompareText(0, reinterpret_cast<const unsigned char*>(a), static_cast<int32>(std::strlen(a)),
                       reinterpret_cast<const unsigned char*>(b), static_cast<int32>(std::strlen(b))) == 0;
}

void SetErrorText(PMString& errorText, const std::error_code& error) {
    errorText = PMString(error.message());
    errorText.SetTranslatable(false);  // the file system's own words, not a key
}

// Call this directly after the failed call; a close in between could overwrite errno.
std::error_code LastSystemError() { return std::error_code(errno, std::generic_category()); }

// Writes all `count` bytes, riding over short writes and interruptions.
[[nodiscard]] bool WriteAll(int descriptor, const char* data, ssize_t count) {
    while (count > 0) {
        const ssize_t written = ::write(descriptor, data, static_cast<size_t>(count));
        if (written < 0) {
            // An interrupted write took no bytes, so the same data and count are offered again.
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        count -= written;
    }
    return true;
}

// Copies a regular file. The source is opened without following a link put in its place since it
// was listed; the destination is created exclusively, which fails when anything of its name is
// there, a link (even a dangling one) included, so nothing is ever written through a link.
std::error_code CopyRegularFile(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return LastSystemError();
    struct stat info {};
    // The permissions come from the open descriptor, so they belong to the very file being read
    // even if its name has since been given to another.
    if (::fstat(in, &info) != 0) {
        const std::error_code error = LastSystemError();
        ::close(in);
        return error;
    }
    // Only the nine permission bits are passed on, and the process umask still reduces them: 0666
    // under a umask of 022 becomes 0644.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0) {
        const std::error_code error = LastSystemError();
        ::close(in);
        return error;
    }
    std::error_code error;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Whichever side failed, read or WriteAll, has just set errno, so one branch serves both.
        // A count of 0 is the end of the file and leaves the loop without an error.
        if (got < 0 || (got > 0 && !WriteAll(out, buffer, got))) {
            error = LastSystemError();
            break;
        }
        if (got == 0) break;
    }
    ::close(in);
    // Closing can be the first call to report a failed write, so its result counts too, but it
    // doesn't replace an earlier error.
    if (::close(out) != 0 && !error) error = LastSystemError();
    // A half-written file is no copy: it goes, so that the destination holds whole files only.
    if (error) ::unlink(to.c_str());
    return error;
}

std::error_code CopyLink(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // The target is taken as text and not resolved, so a dangling link copies as well, and a
    // relative target is then looked up from the link's new folder.
    const fs::path target = fs::read_symlink(from, error);
    if (error) return error;
    fs::create_symlink(target, to, error);  // fails when the name is taken
    return error;
}

// Makes the destination folder when missing. A nested destination that is a link is refused:
// walking into it would write wherever it points.
std::error_code MakeDestinationFolder(const fs::path& destination, bool nested) {
    // Trying mkdir first settles the usual case in one step; only EEXIST leads on to asking what
    // is there. A missing parent folder is an error, as just one level is made.
    if (::mkdir(destination.c_str(), 0777) == 0) return {};
    if (errno != EEXIST) return LastSystemError();
    std::error_code error;
    // symlink_status reports the link itself, which is not a directory and so is refused below;
    // status follows it, which lets the top-level destination be a link to a folder.
    const fs::file_status status = nested ? fs::symlink_status(destination, error) : fs::status(destination, error);
    if (error) return error;
    if (!fs::is_directory(status)) return std::make_error_code(std::errc::file_exists);
    return {};
}

[[nodiscard]]
int16 CopyTree(const fs::path& source, const fs::path& destination, bool recursive, PMString& errorText, bool nested) {
    std::error_code error;
    if (!fs::exists(source, error)) return kCopyFolderFailed;
    error = MakeDestinationFolder(destination, nested);
    if (error) {
        SetErrorText(errorText, error);
        return kCopyFolderFailed;
    }
    fs::directory_iterator entries(source, error);
    if (error) {
        SetErrorText(errorText, error);
        return kCopyFolderFailed;
    }
    int16 result = kCopyFolderDone;
    // A failed increment sets the error and makes the iterator equal to the end, so a broken
    // listing leaves the loop like a finished one and is told apart only afterwards.
    for (; result == kCopyFolderDone && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::path from = entries->path();
        const std::string name = from.filename().string();
        std::error_code statusError;
        const fs::file_status status = fs::symlink_status(from, statusError);
        if (statusError) continue;  // an entry that cannot be asked about is left out
        const fs::path to = destination / name;
        // Folders are handled before the test for a leading dot, so that test leaves out files and
        // links only. A link to a folder does not count as a folder here, because the status was
        // taken without following it.
        if (fs::is_directory(status)) {
            if (recursive) result = CopyTree(from, to, recursive, errorText, true);
            continue;
        }
        if (name.empty() || name[0] == '.') continue;
        std::error_code copyError;
        if (fs::is_symlink(status)) {
            copyError = CopyLink(from, to);
        } else if (fs::is_regular_file(status)) {
            copyError = CopyRegularFile(from, to);
        } else {
            continue;  // a pipe, socket or device has no contents to copy (opening a pipe would wait)
        }
        if (copyError) {
            SetErrorText(errorText, copyError);
            result = kCopyFolderFailed;
        }
    }
    // The result is tested first so that the text of an entry's failure is not overwritten.
    if (result == kCopyFolderDone && error) {
        SetErrorText(errorText, error);  // the listing broke off
        result = kCopyFolderFailed;
    }
    return result;
}

}  // namespace

int16 SplitPStrPath(const unsigned char* path, unsigned char* folder, int32 folderSize, unsigned char* name,
                    int32 nameSize) {
    if (!path || !folder || !name || folderSize < 1 || nameSize < 1) return kPathHelperError;
    const int32 length = path[0];
    const int32 k = LastBackslash(path + 1, length);
    // For 'C:\a\b.txt', 10 characters long, k is 4, so folder and name get 5 characters each and
    // need fields of at least 6 bytes.
    const int32 folderLength = k > 0 ? k + 1 : 0;
    const int32 nameLength = length - folderLength;
    // Emptied before the fit test, so a failed split leaves no old text behind. The path must not
    // overlap either destination, as memcpy copies from it afterwards.
    folder[0] = 0;
    name[0] = 0;
    if (folderLength > folderSize - 1 || nameLength > nameSize - 1) return kPathHelperError;
    std::memcpy(folder + 1, path + 1, static_cast<size_t>(folderLength));
    folder[0] = static_cast<unsigned char>(folderLength);
    std::memcpy(name + 1, path + 1 + folderLength, static_cast<size_t>(nameLength));
    name[0] = static_cast<unsigned char>(nameLength);
    return 0;
}

int16 SplitCStrPath(const char* path, char* folder, int32 folderSize, char* name, int32 nameSize) {
    if (!path || !folder || !name || folderSize < 1 || nameSize < 1) return kPathHelperError;
    const size_t length = std::strlen(path);
    const char* last = std::strrchr(path, '\\');
    const size_t n = last ? static_cast<size_t>(last - path) : 0;
    // Skips the backslash, which goes into neither part: in 'C:\a\b.txt' n is 4 and the name
    // starts at 5.
    const size_t nameStart = n > 0 ? n + 1 : 0;
    const size_t nameLength = length - nameStart;
    folder[0] = 0;
    name[0] = 0;
    if (n > static_cast<size_t>(folderSize - 1) || nameLength > static_cast<size_t>(nameSize - 1)) {
        return kPathHelperError;
    }
    std::memcpy(folder, path, n);
    folder[n] = 0;
    std::memcpy(name, path + nameStart, nameLength);
    name[nameLength] = 0;
    return 0;
}

int16 IsDocumentOrGroupPictureFile(const char* path, int16 forced) {
    // Tested before the path, so a forced asset gets its kind even when the path is missing.
    if (forced != 0) return kAssetForcedKind;
    if (!path) return kAssetOtherFile;
    // An extension too long for these 16 bytes comes back empty and so counts as another file.
    char extension[16] = {0};
    GetFileExtension(path, extension, sizeof extension);
    if (EqualsNoCase(extension, ".indd") || EqualsNoCase(extension, ".gp")) return kAssetDocumentOrGroupPicture;
    return kAssetOtherFile;
}

// False also covers equal times and a file whose time cannot be read, so it does not mean that B
// is the older one.
bool IsFileOlderThan(std::string fileA, std::string fileB) {
    std::error_code error;
    const fs::file_time_type a = fs::last_write_time(fileA, error);
    if (error) return false;
    const fs::file_time_type b = fs::last_write_time(fileB, error);
    if (error) return false;
    return a < b;
}

int16 CopyFolderTree(const std::string& source, const std::string& destination, bool recursive, PMString& errorText) {
    return CopyTree(fs::path(source), fs::path(destination), recursive, errorText, false);
}

bool IsTakeableOutputPath(const char* path, RequestedPathKind kind) {
    if (!path || path[0] != '/') return false;
    const fs::path whole(path);
    fs::path reached("/");
    std::vector<std::string> parts;
    // The names are collected before the disk is asked, so a "." or ".." anywhere refuses the path
    // whatever exists.
    for (const fs::path& part : whole.relative_path()) {
        const std::string name = part.string();
        if (name.empty()) continue;  // a trailing separator
        if (name == "." || name == "..") return false;
        parts.push_back(name);
    }
    if (parts.empty()) return false;  // the root itself
    // Walks down from the root one part at a time: '/a/b/c.txt' is checked as '/a', '/a/b' and
    // '/a/b/c.txt'. lstat does not follow the final part of what it is given, so a link at each
    // level shows up as a link.
    for (size_t i = 0; i < parts.size(); ++i) {
        reached /= parts[i];
        struct stat info {};
        const bool last = i + 1 == parts.size();
        // Only a last part that does not exist is acceptable; a missing folder on the way, or
        // another error such as denied access, refuses the path.
        if (::lstat(reached.c_str(), &info) != 0) return last && errno == ENOENT;
        if (S_ISLNK(info.st_mode)) return false;
        if (!last && !S_ISDIR(info.st_mode)) return false;
        if (last) return kind == RequestedPathKind::Folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
    }
    return false;
}
