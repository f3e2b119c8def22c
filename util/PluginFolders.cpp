#include "PluginFolders.h"

#include "MemoryShims.h"
#include "VendorFolder.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A working folder is one folder inside the plug-in's folder: a name that names a path (a module
// request may hand one in) would make or reach folders elsewhere.
bool IsFolderName(const char* name) {
    return !std::strchr(name, '/') && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

int16 GetPluginDataFolder(std::string& folder, const char* name) {
    std::string vendor;
    GetVendorFolder(vendor);
    folder.clear();
    if (vendor.empty() || (name && !IsFolderName(name))) return kPluginFolderNotMade;
    folder = vendor + "/" + kPluginDataFolderName;
    if (name && name[0]) folder += std::string("/") + name;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        folder.clear();
        return kPluginFolderNotMade;
    }
    return 0;
}

int16 GetPluginDataFolderPath(const char* name, char** path) {
    if (!path) return 0;
    *path = nullptr;
    std::string folder;
    const int16 status = GetPluginDataFolder(folder, name);
    if (status != 0) return status;
    auto* block = static_cast<char*>(AllocateMemoryBlock(static_cast<int32>(folder.size()) + 1));
    if (!block) return kPluginFolderNoMemory;
    std::memcpy(block, folder.c_str(), folder.size() + 1);
    *path = block;
    return 0;
}
