#include "VendorFolder.h"

#include "EngineState.h"
#include "CAlert.h"
#include "FileLayer.h"
#include "HostSettings.h"
#include "ModuleRequest.h"
#include "PMString.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char* kUnableToWriteKey = "0x1DB400kTGPXUnableToWriteTestFileToFolderKey";
constexpr const char* kSupportContactKey = "0x1DB400kVRQSupportContactMessageKey";

// The base folder with the components appended; empty when the host gave no base folder, so that
// no path ever turns relative to the working directory.
std::string Join(const std::string& base, std::initializer_list<const char*> components) {
    if (base.empty()) return std::string();
    std::string path = base;
    for (const char* component : components) {
        if (path.back() != '/') path += '/';
        path += component;
    }
    return path;
}

// The folder given by the caller may be reached through links (the user may have linked the
// vendor folder elsewhere); only the folders found inside the tree are taken without following.
bool IsFolder(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void WarnFolderNotWritable(const std::string& folder, int32 code) {
    PMString text(kUnableToWriteKey, PMString::kTranslateDuringCall);
    PMString path;
    path.SetUTF8String(folder);
    text.Append(path);
    text.Append("\"");
    const char* systemText = code > 0 ? std::strerror(code) : nullptr;
    if (systemText && *systemText) {
        text.Append(" [");
        text.Append(systemText);
        text.Append("]");
    }
    text.Append(". ");
    text.Append(PMString(kSupportContactKey, PMString::kTranslateDuringCall));
    text.Append("[");
    text.AppendNumber(code);
    text.Append("]");
    text.SetTranslatable(false);
    CAlert::WarningAlert(text);
}

void DetectConfigFolder() {
    const std::string config = Join(HostSettings::GetPlugInsFolder(), {kVendorFolderName, kConfigFolderName});
    struct stat info;
    gEngineState.VendorFolderInPlugIns = !config.empty() && ::lstat(config.c_str(), &info) == 0 ? 1 : 0;
}

void GetVendorFolder(std::string& folder) {
    const std::string base =
        gEngineState.VendorFolderInPlugIns == 1 ? HostSettings::GetPlugInsFolder() : HostSettings::GetUserDataFolder();
    folder = Join(base, {kVendorFolderName});
}

std::string GetVendorFolder() {
    std::string folder;
    GetVendorFolder(folder);
    return folder;
}

void GetPlugInsVendorFolder(std::string& folder) {
    folder = Join(HostSettings::GetPlugInsFolder(), {kVendorFolderName});
}

void GetCustomOptionsFolder(std::string& folder) {
    GetPlugInsVendorFolder(folder);
    folder = Join(folder, {"Options", "Custom"});
}

void GetModeOptionsFolder(int16 mode, std::string& folder) {
    GetPlugInsVendorFolder(folder);
    folder = Join(folder, {"Options"});
    if (mode == kProductModeMerge)
        folder = Join(folder, {"VDP"});
    else if (mode == kProductModeCatalog)
        folder = Join(folder, {"Catalog"});
}

void TestVendorFolderWritable() {
    std::string folder;
    GetVendorFolder(folder);
    TestFolderTreeWritable(folder, 1);
}

int16 TestFolderTreeWritable(const std::string& folder, int16 recursive) {
    if (!IsFolder(folder)) return 0;
    const int16 code = WriteFolderTestFile(folder);
    if (code != 0) {
        WarnFolderNotWritable(folder, code);
        return 0;
    }
    if (recursive == 0) return 1;

    int16 result = 1;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code statusError;
        // A link is not followed: a link to a folder above would walk the tree forever, and one to
        // a folder elsewhere would test (and warn about) folders that are not the vendor's.
        const fs::file_status status = entries->symlink_status(statusError);
        if (statusError || !fs::is_directory(status)) continue;
        result = TestFolderTreeWritable(entries->path().string(), recursive);
    }
    if (error) {
        // A folder that could be written but not listed hides its subfolders from the test.
        WarnFolderNotWritable(folder, error.value());
        return 0;
    }
    return result;
}

int16 WriteFolderTestFile(const std::string& folder) {
    if (!IsFolder(folder)) return -1;
    const std::string testFile = Join(folder, {kFolderTestFileName});
    // A path cut to the engine's buffer would name another file, which the test would delete.
    if (testFile.size() >= static_cast<size_t>(kPathBufferSize)) return ENAMETOOLONG;
    const char* path = testFile.c_str();

    int16 osError = 0;
    if (FileDelete(path, &osError, 0) != 0) return osError;
    if (FileCreate(path, MakeModuleCode("ttxt"), MakeModuleCode("TEXT"), &osError, 0) != 0)
        return osError ? osError : EIO;

    FileDescriptor file = kNoFile;
    if (FileOpen(path, kFileReadWrite, &file, &osError, 0) != 0) {
        const int16 openError = osError ? osError : EIO;
        (void)FileDelete(path, &osError, 0);  // the failed open is what is reported
        return openError;
    }
    int32 count = static_cast<int32>(std::strlen(kFolderTestFileText));
    (void)FileWrite(file, kFolderTestFileText, &count, &osError, 0);  // its OS error, read next, is the outcome
    // A short write that the system does not report leaves the error 0: it counts as written.
    const int16 writeError = osError;
    FileClose(file);
    if (FileDelete(path, &osError, 0) != 0 && writeError == 0) return osError;
    return writeError;
}

namespace {

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// For "<name>.XXXXXX.tmp", the length of "<name>"; 0 when the file name is not of that form.
size_t ReplacingTempBaseLength(const std::string& name) {
    constexpr size_t kTail = 1 + 6 + 4;  // ".XXXXXX.tmp"
    if (name.size() <= kTail || name.compare(name.size() - 4, 4, ".tmp") != 0) return 0;
    const size_t dot = name.size() - kTail;
    if (name[dot] != '.') return 0;
    for (size_t i = dot + 1; i < dot + 7; ++i)
        if (!IsNameCharacter(name[i])) return 0;
    return dot;
}

}  // namespace

int32 RemoveStaleTempFiles(const std::string& folder, int64 olderThan, int64 now) {
    if (!IsFolder(folder)) return 0;
    int32 removed = 0;
    std::vector<std::string> subfolders;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string path = entries->path().string();
        const std::string name = entries->path().filename().string();
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            subfolders.push_back(path);
            continue;
        }
        if (!S_ISREG(info.st_mode) || now - static_cast<int64>(info.st_mtime) <= olderThan) continue;
        bool ours = IsExchangeTempName(name.c_str());
        if (!ours) {
            // A replacing save writes "<name>.XXXXXX.tmp" beside "<name>".
            const size_t base = ReplacingTempBaseLength(name);
            struct stat baseInfo;
            ours = base > 0 && ::lstat(Join(folder, {name.substr(0, base).c_str()}).c_str(), &baseInfo) == 0 &&
                   S_ISREG(baseInfo.st_mode);
        }
        int16 osError = 0;
        if (ours && FileDelete(path.c_str(), &osError, 0) == 0 && osError == 0) ++removed;
    }
    for (const std::string& subfolder : subfolders) removed += RemoveStaleTempFiles(subfolder, olderThan, now);
    return removed;
}
