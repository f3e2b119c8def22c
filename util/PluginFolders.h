// The data-merge plug-in's own folders: "PX Tag Display" in the vendor folder and the working
// folders inside it ("TempFiles", "TransTable", "Index Files" ...), made on demand.
#pragma once

#include "PMTypes.h"

#include <string>

constexpr const char* kPluginDataFolderName = "PX Tag Display";
constexpr const char* kTempFilesFolderName = "TempFiles";

// Statuses of the folder helpers.
constexpr int16 kPluginFolderNotMade = -11;  // a folder of the path could not be made (kFileCreateError)
constexpr int16 kPluginFolderNoMemory = -1;  // no block for the C-string form

// Vendor folder / "PX Tag Display" / `name`, each folder made when missing (the vendor folder
// follows the rule of GetVendorFolder); a null or empty name gives the plug-in's folder itself. 0,
// or kPluginFolderNotMade (`folder` empty) when the host gave no base folder, the name is a path
// (holds "/", or is "." or ".."), or a part could not be made or is not a folder.
[[nodiscard]] int16 GetPluginDataFolder(std::string& folder, const char* name);
// The same path as a C string in a new memory block that the caller frees (FreeMemoryBlock).
// 0; kPluginFolderNoMemory (and *path null) when the block cannot be had; the folder's own
// status when it could not be made (and *path null).
[[nodiscard]] int16 GetPluginDataFolderPath(const char* name, char** path);
