/*
 * Answers the module requests that read, change and reset the main preferences, and those that
 * clear working folders or reload the record definitions. Handlers find their parameters in
 * numbered slots of the request's arguments; an absent slot leaves its preference, or its answer,
 * untouched. Setters change MainPrefs in memory and end with SavePrefsFile, whose result becomes
 * theirs, while getters only fill the caller's slots. The set and get handlers of a group must
 * agree on slot numbers and stored values. RegisterPreferenceRequests hands the table of handlers
 * to the request service, which then dispatches to them.
 */
#include "PreferenceRequests.h"

#include "CurrentDefinition.h"
#include "DefinitionSet.h"
#include "IndexScan.h"
#include "MainPrefs.h"
#include "ModuleRequestService.h"
#include "PStrings.h"
#include "PluginFolders.h"
#include "RequestRecords.h"
#include "ResourceCheck.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

using RecordBytes::SlotAs;

// The stored byte is copied as it is, without being reduced to 0 or 1.
void ReadByte(void* args, int32 k, PrefByte field) {
    if (uint8* out = SlotAs<uint8>(args, k)) *out = MainPrefs.Get(field);
}
// An int16 option stored as `on` when the slot's byte is set, else as `off`.
void StoreChoice(void* args, int32 k, PrefInt16 field, int16 on, int16 off) {
    if (const uint8* in = SlotAs<const uint8>(args, k)) MainPrefs.Set(field, *in != 0 ? on : off);
}
// The reverse of StoreChoice. It needs no `off` value: a stored number other than `on`, including
// one that neither choice writes, reads as 0.
void ReadChoice(void* args, int32 k, PrefInt16 field, int16 on) {
    if (uint8* out = SlotAs<uint8>(args, k)) *out = MainPrefs.Get(field) == on ? 1 : 0;
}
void ReadText(void* args, int32 k, PrefText field) {
    if (PMString* out = SlotAs<PMString>(args, k)) PStrToPMString(*out, MainPrefs.Text(field), 0);
}

// ---- Search paths (1221, 1222, 1255 and their catalog twins) -----------------------------------

// The options of the add request's S1 to S4, in that order, and of the get request's S0 to S3.
constexpr PrefByte kAssetPathOptions[] = {kPrefAssetPathOption8794, kPrefAssetPathOption8793, kPrefResolveAssetPaths,
                                          kPrefAssetPathOption8795};

// Clears the four path options together with the paths, so nothing of the earlier search setup
// stays in force.
int16 ServeClearSearchPaths(void*, void*) {
    MainPrefs.Zero(kPrefSearchPaths);
    for (PrefByte option : kAssetPathOptions) MainPrefs.Set(option, uint8(0));
    return SavePrefsFile();
}

// The folder's path as it is stored: an existing folder whose UTF-8 path fits the 1,023 bytes of a
// search path; anything else is refused, never cut into another folder's path.
bool TakeSearchFolder(const std::filesystem::path& folder, std::string& path) {
    path = folder.string();
    struct stat info {};
    // The size test is strict because the stored C string needs one byte for its closing zero.
    // stat follows symbolic links, so a link to a folder is accepted, while a path that cannot be
    // examined is refused like a missing one.
    return !path.empty() && path.size() < size_t(kSearchPathSize) && ::stat(path.c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

// A folder that is refused, or that finds no free slot, ends the request before the options are
// stored, so a failed request changes nothing.
int16 ServeAddSearchPath(void*, void* args) {
    if (const auto* folder = SlotAs<const std::filesystem::path>(args, 0)) {
        std::string path;
        if (!TakeSearchFolder(*folder, path)) return kRequestNoSuchFolder;
        int32 slot = 0;
        // Stops at the first empty slot or at the slot that already holds this path. With A and B
        // stored, adding B stops at slot 1 and writes nothing, while adding C stops at the empty
        // slot 2 and is written there. Paths are compared byte for byte, so two spellings of one
        // folder take two slots.
        while (slot < kSearchPathCount && MainPrefs.CString(SearchPath(slot))[0] != 0 &&
               path != MainPrefs.CString(SearchPath(slot)))
            ++slot;
        if (slot == kSearchPathCount) return kRequestSearchPathsFull;
        if (MainPrefs.CString(SearchPath(slot))[0] == 0) MainPrefs.SetCString(SearchPath(slot), path.c_str());
    }
    // Reached without a folder too: a request with slot 0 absent changes just the options.
    for (int32 k = 0; k < 4; ++k) StorePrefByte(args, k + 1, kAssetPathOptions[k]);
    return SavePrefsFile();
}

int16 ServeGetSearchPaths(void*, void* args) {
    for (int32 k = 0; k < 4; ++k) ReadByte(args, k, kAssetPathOptions[k]);
    if (auto* paths = SlotAs<std::vector<PMString>>(args, 4)) {
        // The caller's list is replaced, not extended, so asking twice with the same vector gives
        // no duplicates.
        paths->clear();
        for (int32 slot = 0; slot < kSearchPathCount; ++slot) {
            const char* path = MainPrefs.CString(SearchPath(slot));
            // An empty slot is passed over rather than taken as the end, so a path stored after a
            // gap is still listed.
            if (!path[0]) continue;
            PMString text;
            text.SetUTF8String(path);
            paths->push_back(text);
        }
    }
    return 0;
}

// ---- Build options (1229, 1289) ----------------------------------------------------------------

constexpr int32 kMarkerMaxCharacters = 3;

int16 ServeSetBuildOptions(void*, void* args) {
    const auto* marker = SlotAs<const unsigned char>(args, 4);
    // The first byte is the marker's length: three characters pass, four are refused, and an empty
    // marker is stored as empty text. The check stands before the first store so that a refused
    // request leaves all the build options as they were.
    if (marker && marker[0] > kMarkerMaxCharacters) return kRequestMarkerTooLong;
    StorePrefByte(args, 0, kPrefPicturePlacementOption);
    StoreChoice(args, 1, kPrefBuildDocPageOption, 1, 2);
    StoreChoice(args, 2, kPrefBuildDocRecordOption, 1, 2);
    StorePrefByte(args, 3, kPrefBuildDocOption8785);
    if (marker) MainPrefs.SetText(kPrefBuildDocMarker, marker);
    // Here a set byte is stored as 2 and a clear one as 1, the other way round from slots 1 and 2.
    // ServeGetBuildOptions has to test for the same 2.
    StoreChoice(args, 5, kPrefBuildDocChoice, 2, 1);
    return SavePrefsFile();
}

int16 ServeGetBuildOptions(void*, void* args) {
    ReadByte(args, 0, kPrefPicturePlacementOption);
    ReadChoice(args, 1, kPrefBuildDocPageOption, 1);
    ReadChoice(args, 2, kPrefBuildDocRecordOption, 1);
    ReadByte(args, 3, kPrefBuildDocOption8785);
    ReadText(args, 4, kPrefBuildDocMarker);
    ReadChoice(args, 5, kPrefBuildDocChoice, 2);
    return 0;
}

// ---- Default texts (1230, 1290) ----------------------------------------------------------------

// Each request slot and the fields it sets: the text links' entry and, where both groups have it,
// the picture links' too.
struct DefaultTextSlot {
    int32 entry;
    int32 group;   // the one group of a single-field slot
    bool both;     // both groups take it
};
// The row number is the request's slot number, and both handlers below run over exactly five rows.
// Reordering the rows would change what callers' slots mean.
constexpr DefaultTextSlot kDefaultTextSlots[] = {
    {kDefaultTextNoData, kDefaultTextGroupText, true},
    {kDefaultTextMissing, kDefaultTextGroupPicture, false},  // the missing picture
    {kDefaultTextMissing, kDefaultTextGroupText, false},     // the missing article
    {kDefaultTextEndOfFile, kDefaultTextGroupText, true},
    {kDefaultTextStackPad, kDefaultTextGroupText, true},
};

// Each given text is stored on its own; an empty one replaces the old text, while an absent slot
// keeps it.
int16 ServeSetDefaultTexts(void*, void* args) {
    for (int32 k = 0; k < 5; ++k) {
        const auto* text = SlotAs<const unsigned char>(args, k);
        if (!text) continue;
        const DefaultTextSlot& slot = kDefaultTextSlots[k];
        MainPrefs.SetText(DefaultText(slot.group, slot.entry), text);
        if (slot.both) MainPrefs.SetText(DefaultText(kDefaultTextGroupPicture, slot.entry), text);
    }
    return SavePrefsFile();
}

// For a slot that both groups take, the text links' copy is the answer. It speaks for both as long
// as the two were set through ServeSetDefaultTexts, which writes them alike.
int16 ServeGetDefaultTexts(void*, void* args) {
    for (int32 k = 0; k < 5; ++k) ReadText(args, k, DefaultText(kDefaultTextSlots[k].group, kDefaultTextSlots[k].entry));
    return 0;
}

// ---- Output naming (1231, 1291) ----------------------------------------------------------------

constexpr int32 kExtensionMaxCharacters = 5;
constexpr int32 kSeparatorMaxCharacters = 3;
constexpr int32 kHighestSequenceNumber = 250;

// The extension row of `code`, or -1; the list ends at the first row of code 0.
int32 FindExtensionRow(int32 code) {
    for (int32 row = 0; row < kOutputExtensionRowCount; ++row) {
        const int32 rowCode = MainPrefs.Get(OutputExtensionCode(row));
        if (rowCode == 0) break;
        if (rowCode == code) return row;
    }
    return -1;
}

// Code and extension come as a pair: neither means there is nothing to change and answers 0, and
// one without the other is refused. An extension only replaces the text of a row whose code is
// already listed; no row is ever added. The text is written last, after every check.
int16 SetOutputExtension(void* args) {
    const int32* codeIn = SlotAs<const int32>(args, 0);
    const auto* extension = SlotAs<const unsigned char>(args, 1);
    const int32 code = codeIn ? *codeIn : 0;
    const bool hasExtension = extension && extension[0] > 0;
    if (code == 0) return hasExtension ? kRequestExtensionWithoutCode : int16(0);
    if (!hasExtension) return kRequestCodeWithoutExtension;
    if (extension[0] > kExtensionMaxCharacters) return kRequestExtensionTooLong;
    const int32 row = FindExtensionRow(code);
    if (row < 0) return kRequestNoSuchOutputFormat;
    MainPrefs.SetText(OutputExtensionText(row), extension);
    return 0;
}

// The first refusal keeps the later slots from being stored and returns before the file is saved.
// Slot 2 does not depend on the extension's status, and what was stored before the refusal stays
// in memory.
int16 ServeSetOutputNaming(void*, void* args) {
    int16 status = SetOutputExtension(args);
    StoreChoice(args, 2, kPrefNamingSuffixPlace, 2, 1);
    if (status == 0)
        if (const auto* separator = SlotAs<const unsigned char>(args, 3)) {
            if (separator[0] > kSeparatorMaxCharacters)
                status = kRequestSeparatorTooLong;
            else
                MainPrefs.SetText(kPrefNamingSuffixSeparator, separator);
        }
    if (status == 0)
        if (const int32* number = SlotAs<const int32>(args, 4)) {
            // 0 to 250 is accepted; 251 and -1 both end in the same status.
            if (*number > kHighestSequenceNumber || *number < 0) {
                status = kRequestSequenceTooHigh;
            } else if (*number == 0) {
                // Zero means no sequence number and sets just the flag. After 12 and then 0, the
                // stored number is still 12, but ServeGetOutputNaming answers 0 because it looks
                // at the flag first.
                MainPrefs.Set(kPrefNoSequenceNumber, uint8(1));
            } else {
                MainPrefs.Set(kPrefOutputSequenceNumber, *number);
                // The flag must be cleared with the new number, or the getter would go on
                // answering 0.
                MainPrefs.Set(kPrefNoSequenceNumber, uint8(0));
            }
        }
    if (status == 0) {
        StorePrefByte(args, 5, kPrefHandOffOption8773);
        StorePrefByte(args, 6, kPrefHonourControlBoxes);
        StorePrefByte(args, 7, kPrefCopyDocumentFonts);
    }
    if (status != 0) return status;
    StorePrefByte(args, 8, kPrefOpenJobDocuments);
    // Stored inverted: a set byte becomes 0 and a clear one 1. The getter turns it back, so
    // callers see the value they sent.
    if (const uint8* in = SlotAs<const uint8>(args, 9)) MainPrefs.Set(kPrefHandOffOptionInverted, uint8(*in == 0 ? 1 : 0));
    return SavePrefsFile();
}

int16 ServeGetOutputNaming(void*, void* args) {
    int16 status = 0;
    PMString* extension = SlotAs<PMString>(args, 1);
    // Cleared first, so the caller never reads an old extension when the code is absent, 0 or
    // unknown.
    if (extension) extension->Clear();
    const int32* code = SlotAs<const int32>(args, 0);
    if (code && extension && *code != 0) {
        const int32 row = FindExtensionRow(*code);
        // An unknown code sets the status but does not stop the request; the remaining slots are
        // still filled.
        if (row < 0)
            status = kRequestNoSuchOutputFormat;
        else
            PStrToPMString(*extension, MainPrefs.Text(OutputExtensionText(row)), 0);
    }
    ReadChoice(args, 2, kPrefNamingSuffixPlace, 2);
    ReadText(args, 3, kPrefNamingSuffixSeparator);
    if (int32* number = SlotAs<int32>(args, 4))
        *number = MainPrefs.Get(kPrefNoSequenceNumber) == 1 ? 0 : MainPrefs.Get(kPrefOutputSequenceNumber);
    ReadByte(args, 5, kPrefHandOffOption8773);
    ReadByte(args, 6, kPrefHonourControlBoxes);
    ReadByte(args, 7, kPrefCopyDocumentFonts);
    ReadByte(args, 8, kPrefOpenJobDocuments);
    if (uint8* out = SlotAs<uint8>(args, 9)) *out = MainPrefs.Get(kPrefHandOffOptionInverted) == 0 ? 1 : 0;
    return status;
}

// ---- Process options (1261, 1288) --------------------------------------------------------------

constexpr PrefByte kProcessOptions[] = {
    kPrefPreviewPrintSimulation, kPrefUseBuiltInDefinition, kPrefCheckDataFileLayout, kPrefMergeOption8630,
    kPrefPicturePlacementOption, kPrefMergeOption19044,     kPrefVerifyDataFile,      kPrefMergeOption19043,
    kPrefRulesOption22128,       kPrefTaggedTextOption,     kPrefMergeOption19614,    kPrefTrimFieldSpaces,
};

// Slot k belongs to row k of kProcessOptions, so the table's order is part of the request's
// layout. The picture placement option is the same preference that slot 0 of the build options
// sets; the later request wins.
int16 ServeSetProcessOptions(void*, void* args) {
    for (int32 k = 0; k < int32(std::size(kProcessOptions)); ++k) StorePrefByte(args, k, kProcessOptions[k]);
    return SavePrefsFile();
}

int16 ServeGetProcessOptions(void*, void* args) {
    for (int32 k = 0; k < int32(std::size(kProcessOptions)); ++k) ReadByte(args, k, kProcessOptions[k]);
    return 0;
}

// ---- Reset (1232, 1267) ------------------------------------------------------------------------

constexpr int32 kReloadResetDefinitions = 1;
constexpr int32 kReloadFromFile = 2;
constexpr int32 kPrefsSetDefaults = 1;
constexpr int32 kPrefsRebuildAtNextStart = 2;

// The first definition of the set becomes current.
void SelectFirstDefinition() {
    // With no set, or a set without definitions, the selection is made with a null name.
    DefinitionSet* set = GetDefinitionSet();
    SelectCurrentDefinition(set && set->definitions ? set->definitions->name : nullptr);
}

// The status is handed from call to call, so each step is told how the one before it ended. An
// unknown kind returns before anything is saved or selected.
int16 ReloadDefinitions(int32 kind) {
    int16 status = 0;
    if (kind == kReloadResetDefinitions) {
        status = ResetRecordDefinitions(status);
    } else if (kind == kReloadFromFile) {
        status = FreeRecordDefinitions(status);
        uint8 flag = 0;
        // The load call requires places for its flag and name; neither is used here.
        unsigned char name[32] = {};
        status = LoadRecordDefinitions(false, &flag, name, status);
    } else {
        return kRequestBadReloadKind;
    }
    status = SaveRecordDefinitionsIfDirty(status);
    // Done whatever the status, so the selection follows the set as it is after the reload, even a
    // failed one.
    SelectFirstDefinition();
    return status;
}

// Up to four steps in a fixed order: index files, temporary files, definitions, preferences. A
// step runs only if its slot is given and not 0 and the steps before it succeeded. Nothing is
// rolled back: a bad preferences kind is noticed only after the folders have been cleared and the
// definitions reloaded.
int16 ServeResetFoldersAndPrefs(void*, void* args) {
    int16 status = 0;
    const uint8* indexFiles = SlotAs<const uint8>(args, 0);
    if (indexFiles && *indexFiles != 0) status = ClearPluginDataSubfolder(kIndexFilesFolderName);
    const uint8* tempFiles = SlotAs<const uint8>(args, 1);
    if (status == 0 && tempFiles && *tempFiles != 0) status = ClearPluginDataSubfolder(kTempFilesFolderName);
    const int32* reload = SlotAs<const int32>(args, 2);
    if (status == 0 && reload && *reload != 0) status = ReloadDefinitions(*reload);

    const int32* prefs = SlotAs<const int32>(args, 3);
    if (status == 0 && prefs && *prefs != 0) {
        if (*prefs == kPrefsSetDefaults) {
            // The module flags say what start-up and the modules found; a reset does not forget it.
            const PrefByte kept[] = {kPrefModuleFlagPrice1, kPrefModuleFlagPrice2, kPrefModuleFlagStartup,
                                     kPrefCopyFitModulePresent};
            uint8 values[std::size(kept)] = {};
            for (size_t i = 0; i < std::size(kept); ++i) values[i] = MainPrefs.Get(kept[i]);
            SetDefaultPrefs(kPrefsPartialReset);
            for (size_t i = 0; i < std::size(kept); ++i) MainPrefs.Set(kept[i], values[i]);
        } else if (*prefs == kPrefsRebuildAtNextStart) {
            // Only the version changes now; the other preferences keep their values in this
            // session.
            MainPrefs.Set(kPrefVersion, kMainPrefsRebuildVersion);
        } else {
            return kRequestBadPrefsKind;
        }
        // Only a preferences reset writes the file; clearing folders or reloading definitions
        // alone does not.
        if (const int16 saved = SavePrefsFile(); saved != 0) return saved;
    }
    return status;
}

// A catalog request and its plain twin share one handler, so a change to the handler affects both.
const RegisteredRequestOp kPreferenceOps[] = {
    {kReqClearSearchPathsCatalog, RequestForm::Large, ServeClearSearchPaths, nullptr},
    {kReqClearSearchPaths, RequestForm::Large, ServeClearSearchPaths, nullptr},
    {kReqAddSearchPathCatalog, RequestForm::Large, ServeAddSearchPath, nullptr},
    {kReqAddSearchPath, RequestForm::Large, ServeAddSearchPath, nullptr},
    {kReqGetSearchPathsCatalog, RequestForm::Large, ServeGetSearchPaths, nullptr},
    {kReqGetSearchPaths, RequestForm::Large, ServeGetSearchPaths, nullptr},
    {kReqSetBuildOptions, RequestForm::Large, ServeSetBuildOptions, nullptr},
    {kReqGetBuildOptions, RequestForm::Large, ServeGetBuildOptions, nullptr},
    {kReqSetDefaultTexts, RequestForm::Large, ServeSetDefaultTexts, nullptr},
    {kReqGetDefaultTexts, RequestForm::Large, ServeGetDefaultTexts, nullptr},
    {kReqSetOutputNaming, RequestForm::Large, ServeSetOutputNaming, nullptr},
    {kReqGetOutputNaming, RequestForm::Large, ServeGetOutputNaming, nullptr},
    {kReqSetProcessOptions, RequestForm::Large, ServeSetProcessOptions, nullptr},
    {kReqGetProcessOptions, RequestForm::Large, ServeGetProcessOptions, nullptr},
    {kReqResetFoldersAndPrefsCatalog, RequestForm::Large, ServeResetFoldersAndPrefs, nullptr},
    {kReqResetFoldersAndPrefs, RequestForm::Large, ServeResetFoldersAndPrefs, nullptr},
};

}  // namespace

// Any byte other than 0 is stored as 1, so a caller's 255 reads back as 1. An absent slot keeps
// the preference.
void StorePrefByte(const void* args, int32 k, PrefByte field) {
    if (const uint8* in = RecordBytes::SlotAs<const uint8>(args, k)) MainPrefs.Set(field, uint8(*in != 0 ? 1 : 0));
}

void RegisterPreferenceRequests() {
    // The table is sound (every entry large-form with its handler): registering it cannot fail.
    (void)RegisterRequestOps(kPreferenceOps, static_cast<int32>(std::size(kPreferenceOps)));
}
