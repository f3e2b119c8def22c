// The vendor folder "Velmora", below which the data-merge plug-in keeps every file it keeps for
// the user, the script folders inside it, and the start-up test that every folder of it can be
// written.
//
// The vendor folder lies in the application's "Plug-Ins" folder when "Plug-Ins/Velmora/Config"
// exists there (decided once at start-up by DetectConfigFolder), else in the user's application
// data folder of the host. Paths are UTF-8; nothing here creates a folder. A folder path is empty
// when the host gave no base folder.
#pragma once

#include "PMTypes.h"

#include <string>

constexpr const char* kVendorFolderName = "Velmora";
constexpr const char* kConfigFolderName = "Config";
// The test file written into each folder by the write test, and its text (80 bytes, no line end).
constexpr const char* kFolderTestFileName = "VRQTestFile.txt";
constexpr const char* kFolderTestFileText =
    "This is a test file, used to verify create and write capability for this folder.";

// Sets VendorFolderInPlugIns to 1 when application folder / "Plug-Ins" / "Velmora" / "Config"
// exists (any kind of entry), else to 0.
void DetectConfigFolder();

// The vendor folder by the rule above.
void GetVendorFolder(std::string& folder);
std::string GetVendorFolder();
// Application folder / "Plug-Ins" / "Velmora", whatever the rule says.
void GetPlugInsVendorFolder(std::string& folder);
// GetPlugInsVendorFolder / "Options" / "Custom": the scripts of the custom Options menu.
void GetCustomOptionsFolder(std::string& folder);
// GetPlugInsVendorFolder / "Options" / "VDP" for mode 0 (merge), "Catalog" for mode 1; any other
// mode ends at "Options".
void GetModeOptionsFolder(int16 mode, std::string& folder);

// Tests the vendor folder and every folder below it (TestFolderTreeWritable, recursive).
void TestVendorFolderWritable();
// Tests that the folder can be written (WriteFolderTestFile) and, when `recursive` is not 0, every
// folder below it. A folder that fails gets one warning alert naming it, with the system's text
// and number of the error, and the folders inside it are not tested. Symbolic links found inside
// the tree are not followed. Returns 0 when the path is not a folder, else the outcome of the last
// folder tested (1 written, 0 warned); the warnings are the report.
int16 TestFolderTreeWritable(const std::string& folder, int16 recursive);
// Creates the test file in the folder, writes its 80 bytes and deletes it again; no test file is
// left behind on any path. Returns 0, the system's error number of the first step that failed
// (ENAMETOOLONG when the test file's path does not fit the engine's 1,024-byte paths), or -1 when
// the path is not a folder. Shows nothing.
[[nodiscard]] int16 WriteFolderTestFile(const std::string& folder);
// The warning of a folder that cannot be written: its path, the system's text of `code` in
// brackets when there is one, and the code. Also shown when a file of the plug-in cannot be
// saved into a folder for that reason.
void WarnFolderNotWritable(const std::string& folder, int32 code);

// Temporary files this system makes are stale once they are this old (seconds): every writer that
// makes one removes or renames it within moments.
constexpr int64 kStaleTempFileAge = 5 * 60;
// Deletes, in the folder and every folder below it (links not followed), the regular files with
// a temporary name that this system's file layer makes, last changed more than `olderThan` seconds
// before `now` (seconds since 1970): the third name of an exchange ("NW072548-" six characters
// ".TMP") and the unique name of a replacing save ("<name>." six letters or digits ".tmp"), the
// latter only beside the file "<name>" it was to replace, so that a name that merely looks alike
// is never taken. "rds.tmp" is neither: it is kept on purpose. Returns the number deleted.
int32 RemoveStaleTempFiles(const std::string& folder, int64 olderThan, int64 now);
