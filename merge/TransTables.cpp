// Staged: the translation tables before the engine reads them; see TransTables.h.
#include "TransTables.h"

#include "FileLayer.h"
#include "PluginFolders.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

int16 GetTransTablePath(const char* name, char* path, bool* folderMade) {
    if (folderMade) *folderMade = false;
    if (!path) return kTransTablePathError;
    path[0] = 0;
    // A table is a file of the folder, never a path leading out of it.
    if (!name || !name[0] || std::strchr(name, '/') || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return kTransTablePathError;
    std::string folder;
    std::error_code error;
    std::string before;
    if (GetPluginDataFolder(before, nullptr) != 0) return kTransTablePathError;
    const bool existed = std::filesystem::is_directory(before + "/" + kTransTableFolderName, error);
    if (GetPluginDataFolder(folder, kTransTableFolderName) != 0) return kTransTablePathError;
    if (folderMade) *folderMade = !existed;
    const std::string full = folder + "/" + name;
    if (full.size() >= static_cast<size_t>(kPathBufferSize)) return kTransTablePathError;
    std::memcpy(path, full.c_str(), full.size() + 1);
    return 0;
}

int16 LoadTransTable(const unsigned char* name) {
    if (!name || name[0] == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
    char path[kPathBufferSize];
    if (GetTransTablePath(text.c_str(), path, nullptr) != 0) return kTransTableNotLoaded;
    return FileExists(path) ? 0 : kTransTableNotLoaded;
}
