// Site scripts that the engine runs at fixed points, through the scripting-support module
// (ScriptModuleRunFile): the two preprocessing scripts that may veto a merge, every script of the
// session scripts folder before a run, and the launcher scripts of the Options folders.
//
// Folders, all below the host application's folder:
// - Options: "Plug-Ins/Velmora/Options", with "Common" (preprocessing), "VDP" (merge mode),
//   "Catalog" (catalog mode) and "Custom" (site scripts). These do not follow the vendor folder.
// - Session scripts: "Scripts/Scripts Panel/Velmora/Session" when it exists, else
//   "Scripts/Velmora/Session".
//
// A script file is a regular file whose name does not begin with "." and ends in ".jsx" or
// ".jsxbin" (letters in any case): a backup such as "x.jsx.bak" is not a script.
#pragma once

#include "PMString.h"
#include "PMTypes.h"

#include <string>
#include <vector>

// FindOptionsScript found no launcher script of that name.
constexpr int16 kScriptFileNotFound = 29446;
// GetSessionScriptsFolder, RunSessionScripts and GetFolderScriptName: no such folder or script.
constexpr int16 kNoScriptFound = 1;

// The script argument the preprocessing scripts receive, and its two values.
constexpr const char* kScriptModeArgument = "mode";
constexpr const char* kScriptModeMerge = "VDP";
constexpr const char* kScriptModeCatalog = "Catalog";

// The preprocessing scripts of the "Common" Options folder, by the name of their compiled form.
constexpr const char* kPreprocessingScriptName = "VRQ Preprocessing.jsxbin";
constexpr const char* kWfPreprocessingScriptName = "VRQ WF Preprocessing.jsxbin";

// The error alert of a session script that could not be run: its translation, then " [name]".
constexpr const char* kLaunchingExternalScriptErrorKey = "0x1B9E00kTGPXRuleErrorLaunchingExternalScript";

// True when the file name is that of a script (see above; the name only, not the file).
bool IsScriptFileName(const std::string& name);

// The Options folder, a UTF-8 path (whether it exists or not).
std::string GetOptionsFolder();

// Runs "VRQ Preprocessing.jsxbin" of the "Common" Options folder, its ".jsx" source taking its
// place when that file is there (a compiled script cannot run here). The host's script arguments
// are cleared and "mode" set to "Catalog" in catalog mode, else "VDP". 0 when neither file
// exists; the module's status when it is not 0 (-1 when no module answered); 0 when the script
// gave no result; else the result text read as a whole number (0 when it is not one, the int16
// bounds for a number past them, so that a non-zero result stays non-zero). Callers stop their
// operation, without a message, on any result but 0.
[[nodiscard]] int16 RunPreprocessingScript();
// The same for "VRQ WF Preprocessing.jsxbin".
[[nodiscard]] int16 RunWfPreprocessingScript();

// Runs every script of the session scripts folder in ascending byte order of the names (UTF-8),
// without asking for results. A script that cannot be run gets an error alert naming it (with
// the module's reason when it gave one); the others still run. 0 when the folder was found,
// whatever the scripts did; kNoScriptFound when neither session folder exists.
[[nodiscard]] int16 RunSessionScripts();

// Sets `folder` and answers 0 when one of the two session folders exists (the one below
// "Scripts Panel" first), else answers kNoScriptFound and leaves `folder` unchanged.
[[nodiscard]] int16 GetSessionScriptsFolder(std::string& folder);

// The script names of a folder (not recursive), sorted by their UTF-8 bytes; empty when the
// folder does not exist or cannot be read.
std::vector<std::string> ListFolderScripts(const std::string& folder);
// 0 with the n-th (zero-based) script name of the folder in `name`; kNoScriptFound, `name`
// unchanged, when the folder does not exist or has no n-th script. The folder is listed anew for
// every call.
[[nodiscard]] int16 GetFolderScriptName(const std::string& folder, int32 n, PMString& name);

// Finds a menu launcher script. When `name` ends in ".jsxbin", the same name ending in ".jsx" is
// preferred. Looks in the product mode's folder of the Options folder ("VDP" in merge mode,
// "Catalog" in catalog mode, the Options folder itself for any other mode), the ".jsx" name
// first, then `name`; then in its "Custom" folder the same way. On the first hit sets `folder`,
// puts the name found in `name` and answers 0; else kScriptFileNotFound, both unchanged. A name
// that is a path (holds "/", or is "." or "..") is never found.
[[nodiscard]] int16 FindOptionsScript(PMString& name, std::string& folder);
// Runs the launcher script `name` of an Options menu entry (found as FindOptionsScript finds it)
// without asking for its result. A script that is not found or cannot run gets an error alert
// naming it. 0 when it ran; kScriptFileNotFound or the module's status otherwise.
[[nodiscard]] int16 RunOptionsScript(const PMString& name);
