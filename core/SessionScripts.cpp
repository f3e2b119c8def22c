#include "SessionScripts.h"

#include "EngineState.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "ScriptModuleClient.h"

#include "HostSettings.h"
#include "ScriptUtils.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kCommonFolderName = "Common";
constexpr const char* kMergeModeFolderName = "VDP";
constexpr const char* kCatalogModeFolderName = "Catalog";
constexpr const char* kCustomFolderName = "Custom";
constexpr const char* kJsxEnding = ".jsx";
constexpr const char* kJsxbinEnding = ".jsxbin";
// The module's answer when no scripting-support module took the request, as the engine reads it.
constexpr int16 kScriptModuleNotAnswered = -1;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Endings are matched without regard to the case of ASCII letters, as the platform's file names are.
bool EndsWithNoCase(const std::string& text, const std::string& ending) {
    if (text.size() < ending.size()) return false;
    return std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// A script file: a regular file (a link is followed), not a folder, pipe or device.
bool IsScriptFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// A name the request can carry (a length byte and at most 255 bytes) that stays inside its
// folder.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::vector<unsigned char> LengthPrefixed(const std::string& name) {
    std::vector<unsigned char> bytes(1 + name.size());
    bytes[0] = static_cast<unsigned char>(name.size());
    std::copy(name.begin(), name.end(), bytes.begin() + 1);
    return bytes;
}

// The module answers its status in 16 bits; 0xFFFF (no module) becomes -1.
int16 RunScriptFile(const std::string& folder, const std::string& name, char** resultText, int32* resultLength) {
    const std::vector<unsigned char> scriptName = LengthPrefixed(name);
    return static_cast<int16>(ScriptModuleRunFile(scriptName.data(), folder.c_str(), resultText, resultLength));
}

// The whole number a script's result text holds, kept non-zero when it passes the int16 bounds so
// that a veto stays a veto; 0 when the text is no number.
int16 ResultNumber(const char* text, int32 length) {
    PMString result(std::string(text, static_cast<std::size_t>(std::max<int32>(length, 0))));
    result.SetTranslatable(false);
    bool ok = false;
    const int32 number = result.AsNumber(&ok);
    if (!ok) return 0;
    return static_cast<int16>(std::clamp<int32>(number, std::numeric_limits<int16>::min(),
                                                std::numeric_limits<int16>::max()));
}

int16 RunPreprocessingScriptNamed(const std::string& compiledName) {
    ScriptArguments::Clear();
    ScriptArguments::Set(kScriptModeArgument,
                         gEngineState.ProductMode == kProductModeCatalog ? kScriptModeCatalog : kScriptModeMerge);

    const fs::path folder = fs::path(GetOptionsFolder()) / kCommonFolderName;
    // The compiled form cannot run here; its source beside it is run in its place.
    const std::string sourceName = compiledName.substr(0, compiledName.size() - 3);
    std::string name;
    if (IsScriptFile(folder / sourceName)) name = sourceName;
    else if (IsScriptFile(folder / compiledName)) name = compiledName;
    else return 0;

    char* text = nullptr;
    int32 length = 0;
    const int16 status = RunScriptFile(folder.string(), name, &text, &length);
    if (status != 0 || !text) {
        if (text) FreeMemoryBlock(text);
        return status;
    }
    const int16 number = ResultNumber(text, length);
    // The module hands its result in a block of the shared memory-block service.
    FreeMemoryBlock(text);
    return number;
}

void ReportScriptNotRun(const std::string& name, int16 status) {
    PMString message(kLaunchingExternalScriptErrorKey);
    (void)message.Translate();  // an untranslated key still names the failure
    message.Append(" [^0]");
    message.SetTranslatable(false);
    // The module's own reason (a compiled script, a syntax error and its line ...) when it gave one.
    const ScriptHost::RunReport report = ScriptHost::GetLastRun();
    if (status != kScriptModuleNotAnswered && report.script == name && report.status == status &&
        !report.message.empty()) {
        message.Append("\n");
        message.Append(report.message.c_str());
    }
    PMString fileName(name);
    fileName.SetTranslatable(false);
    ReportErrorStringWithArgs(message, &fileName);
}

}  // namespace

bool IsScriptFileName(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    return EndsWithNoCase(name, kJsxEnding) || EndsWithNoCase(name, kJsxbinEnding);
}

std::string GetOptionsFolder() {
    return (fs::path(HostSettings::GetApplicationFolder()) / "Plug-Ins" / "Velmora" / "Options").string();
}

int16 RunPreprocessingScript() { return RunPreprocessingScriptNamed(kPreprocessingScriptName); }

int16 RunWfPreprocessingScript() { return RunPreprocessingScriptNamed(kWfPreprocessingScriptName); }

int16 GetSessionScriptsFolder(std::string& folder) {
    const fs::path scripts = fs::path(HostSettings::GetApplicationFolder()) / "Scripts";
    const fs::path candidates[] = {scripts / "Scripts Panel" / "Velmora" / "Session", scripts / "Velmora" / "Session"};
    for (const fs::path& candidate : candidates) {
        if (!IsFolder(candidate)) continue;
        folder = candidate.string();
        return 0;
    }
    return kNoScriptFound;
}

std::vector<std::string> ListFolderScripts(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A longer name than the request's length byte can carry is not on this file system.
        if (name.size() <= 255 && IsScriptFileName(name) && IsScriptFile(it->path())) names.push_back(name);
    }
    // std::string compares as unsigned bytes: the byte order of the UTF-8 names.
    std::sort(names.begin(), names.end());
    return names;
}

int16 GetFolderScriptName(const std::string& folder, int32 n, PMString& name) {
    if (n < 0) return kNoScriptFound;
    const std::vector<std::string> names = ListFolderScripts(folder);
    if (static_cast<std::size_t>(n) >= names.size()) return kNoScriptFound;
    name = PMString(names[static_cast<std::size_t>(n)]);
    name.SetTranslatable(false);
    return 0;
}

int16 RunSessionScripts() {
    std::string folder;
    if (GetSessionScriptsFolder(folder) != 0) return kNoScriptFound;
    // Listed once: a script that adds or removes files in the folder does not make the loop skip
    // or repeat one.
    for (const std::string& name : ListFolderScripts(folder)) {
        const int16 status = RunScriptFile(folder, name, nullptr, nullptr);
        if (status != 0) ReportScriptNotRun(name, status);
    }
    return 0;
}

int16 FindOptionsScript(PMString& name, std::string& folder) {
    const std::string given = name.GetUTF8String();
    if (!IsPlainFileName(given)) return kScriptFileNotFound;
    const std::string source =
        EndsWithNoCase(given, kJsxbinEnding) ? given.substr(0, given.size() - 3) : given;

    const fs::path options = GetOptionsFolder();
    fs::path modeFolder = options;
    if (gEngineState.ProductMode == kProductModeMerge) modeFolder = options / kMergeModeFolderName;
    else if (gEngineState.ProductMode == kProductModeCatalog) modeFolder = options / kCatalogModeFolderName;

    for (const fs::path& candidate : {modeFolder, options / kCustomFolderName}) {
        for (const std::string& tried : {source, given}) {
            if (!IsScriptFile(candidate / tried)) continue;
            folder = candidate.string();
            if (tried != given) {
                name = PMString(tried);
                name.SetTranslatable(false);
            }
            return 0;
        }
    }
    return kScriptFileNotFound;
}

int16 RunOptionsScript(const PMString& name) {
    PMString found = name;
    std::string folder;
    if (FindOptionsScript(found, folder) != 0) {
        ReportScriptNotRun(name.GetUTF8String(), kScriptFileNotFound);
        return kScriptFileNotFound;
    }
    const int16 status = RunScriptFile(folder, found.GetUTF8String(), nullptr, nullptr);
    if (status != 0) ReportScriptNotRun(found.GetUTF8String(), status);
    return status;
}
