// Defaults, load and save of the main preferences block (MainPrefsBlock.h holds its layout and
// the in-memory block, MainPrefs).
#pragma once

#include "MainPrefsBlock.h"
#include "PMTypes.h"

#include <string>

// ---- The file ---------------------------------------------------------------------------------

// The file lies in the "Config" folder of the vendor folder under the plug-in's file name + ".prf".
constexpr const char* kMainPrefsConfigFolder = "Config";
constexpr const char* kMainPrefsFileName = "VRQ PX Tag Display.prf";
// Creator and type of the file where the file layer records them: "????" each.
constexpr uint32 kMainPrefsFileCreator = 0x3F3F3F3F;
constexpr uint32 kMainPrefsFileType = 0x3F3F3F3F;

// Message shown when a preferences file of another layout or plug-in is replaced by defaults.
constexpr int16 kMainPrefsMismatchMessage = 201;
constexpr const char* kMainPrefsMismatchKey = "0x1B9B00kTGPXErrStr201Key";
// Error reported when the preferences file cannot be written; ^1 is the file's path.
constexpr const char* kMainPrefsWriteErrorKey = "0x1B9B00kTGPXPrefsFileWriteErrorKey";

// ---- Defaults, load and save -----------------------------------------------------------------

enum : int16 { kPrefsFullReset = 0, kPrefsPartialReset = 1 };

// Writes the defaults into MainPrefs. A full reset (keep 0) zeroes the block first and also sets
// the module flags, the output format code and the output-format table; a partial reset (keep 1)
// keeps those and every byte the layout gives no default. Mode-dependent fields take the value of
// the current ProductMode; the fields marked merge mode only keep their value in catalog mode.
void SetDefaultPrefs(int16 keep);
// The same into any block, for the given product mode (0 merge, 1 catalog).
void SetDefaultPrefsInto(MainPrefsBlock& prefs, int16 keep, int16 productMode);

// Makes the file's output-format table hold only the built-in row: format code 1000, 1 at row
// offset 10 and the given name (at most 63 characters).
void ResetOutputFormatTable(MainPrefsBlock& prefs, const unsigned char* name);

// The preferences file's full path (vendor folder / "Config" / "VRQ PX Tag Display.prf"); with
// `createFolders` the vendor and "Config" folders are made when missing. False when the host gives
// no vendor folder (the path is left alone) or a folder cannot be made (the path is set).
[[nodiscard]] bool GetPrefsFilePath(std::string& path, bool createFolders);

// Reads the preferences file into MainPrefs. A file of exactly 30,616 bytes with the current
// header and version is taken whole. Anything else gives the defaults (full reset) and a rewritten
// file: a missing or empty file silently, a file of 30,616 bytes with a stored version of -1
// silently, any other mismatch (another header, another version, a file shorter or longer than
// the block, whatever version it holds) with warning message 201. Returns 0.
[[nodiscard]] int16 LoadPrefsFile();
// Writes MainPrefs whole to the preferences file: into a temporary file beside it, then renamed
// over it, so a failed save leaves the old file intact. A failure is reported as an error alert
// (the file's path as ^1; once, until a save succeeds again) and returned as the file layer's
// status; 0 when written.
[[nodiscard]] int16 SavePrefsFile();
