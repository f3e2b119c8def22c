// File helpers of the engine: clearing a folder on disk (the temporary-files and asset folders).
#pragma once

#include "PMTypes.h"

// The warning shown, with the folder's path as its only argument, when a folder cannot be removed.
constexpr const char* kUnableToDeleteFolderKey = "0x1B9D00kTGPXUnableToDeleteFolderError";

// Clears the folder at `folderPath` (UTF-8, at most 1,023 bytes). Always returns 0.
// - `removeWhole` not 0: the folder and everything in it are removed. When that is refused (or the
//   path is missing, empty or too long to name the folder safely) a warning alert shows the
//   translated kUnableToDeleteFolderKey with the path in place of its "^0". A folder that does not
//   exist is nothing to remove.
// - Otherwise the folder's direct entries are listed: every entry that is not a folder (a symbolic
//   link included, which is removed and not followed) is deleted; every subfolder is removed whole,
//   as above, when `recurse` is not 0, and left alone otherwise. When the folder cannot be listed
//   (missing, unreadable, not a folder, a path missing, empty or too long) nothing is deleted.
int16 ClearFolder(const char* folderPath, uint8 removeWhole, uint8 recurse);
