// The merge engine's translation tables: where a named table lies and loading it as the import
// table.
// Staged: the translation tables are not read yet. The path is built as the engine will build it;
// loading only checks that the named table's file is there (nothing is applied to data yet).
#pragma once

#include "PMTypes.h"

constexpr const char* kTransTableFolderName = "TransTable";
// No path could be built for the table (its folder could not be made, or the name is empty or
// holds a path separator).
constexpr int16 kTransTablePathError = -1;
// The named table cannot be loaded.
constexpr int16 kTransTableNotLoaded = 1;

// The path of the table `name` (a C string) in the "TransTable" folder of the plug-in's folder,
// made when missing, as a UTF-8 C string into `path` (1,024 bytes). 0 on success.
[[nodiscard]] int16 GetTransTablePath(const char* name, char* path, bool* folderMade);
// Loads the named table as the import translation table; 0 when it is loaded (also for an empty
// name: no table), kTransTableNotLoaded when it cannot be.
[[nodiscard]] int16 LoadTransTable(const unsigned char* name);
