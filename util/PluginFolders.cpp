#include "PluginFolders.h"

#include "MemoryShims.h"
#include "VendorFolder.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int16 GetPluginDataFolder(std::string& folder, const char* name) {
    std::string vendor;
    GetVendorFolder(vendor);
    folder.clear();
    if (vendor.empty()) return kPluginFolderNotMade;
    folder = vendor + "/" + kPluginDataFolderName;
    if (name && name[0]) folder += std::string("/") + name;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) return kPluginFolderNotMade;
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
