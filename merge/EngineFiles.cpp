// Clearing folders on disk.
#include "EngineFiles.h"

#include "CAlert.h"
#include "FileLayer.h"
#include "Messages.h"
#include "PMString.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Engine paths are C strings of kPathBufferSize bytes. A longer path is refused rather than cut:
// a cut path names another folder, and that one must not be cleared in its place.
bool IsUsablePath(const std::string& path) {
    return !path.empty() && path.size() < static_cast<size_t>(kPathBufferSize);
}

void WarnUnableToDelete(const std::string& path) {
    PMString message(kUnableToDeleteFolderKey);
    message.Translate();
    PMString argument(path);
    argument.SetTranslatable(false);
    ReplaceCaretArgs(message, &argument);
    CAlert::WarningAlert(message);
}

void RemoveWhole(const std::string& path) {
    std::error_code error;
    if (IsUsablePath(path)) fs::remove_all(fs::u8path(path), error);
    if (!IsUsablePath(path) || error) WarnUnableToDelete(path);
}

}  // namespace

int16 ClearFolder(const char* folderPath, uint8 removeWhole, uint8 recurse) {
    const std::string path = folderPath ? folderPath : "";
    if (removeWhole) {
        RemoveWhole(path);
        return 0;
    }
    if (!IsUsablePath(path)) return 0;

    // The whole listing comes first: an error while listing deletes nothing.
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::error_code error;
    fs::directory_iterator entries(fs::u8path(path), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::file_status status = entries->symlink_status(error);
        if (error) break;
        std::string entryPath = entries->path().u8string();
        if (fs::is_directory(status))
            folders.push_back(std::move(entryPath));
        else
            files.push_back(std::move(entryPath));
    }
    if (error) return 0;

    if (recurse)
        for (const std::string& folder : folders) RemoveWhole(folder);
    for (const std::string& file : files) {
        int16 osError = 0;
        (void)FileDelete(file.c_str(), &osError, 0);  // clearing is best effort: a file that will not go stays
    }
    return 0;
}
