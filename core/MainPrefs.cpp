// The main preferences block: defaults, the loader and the writer; see MainPrefs.h.
#include "MainPrefs.h"

#include "CAlert.h"
#include "EngineState.h"
#include "FileLayer.h"
#include "Messages.h"
#include "PMString.h"
#include "PStrings.h"
#include "VendorFolder.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

// ---- Defaults --------------------------------------------------------------------------------

namespace {

// Translation keys of the default texts, in entry order; the fourth differs by group.
constexpr const char* kDefaultTextKeys[kDefaultTextGroupCount][kDefaultTextsPerGroup] = {
    {"0x1B9E00kTGPXDefaultNoDataString", "0x1B9E00kTGPXDefaultNoMatchString", "0x1B9E00kTGPXDefaultBadTagString",
     "0x1B9E00kTGPXDefaultMissingArticleString", "0x1B9E00kTGPXDefaultEOFString",
     "0x1B9E00kTGPXDefaultStackPadString"},
    {"0x1B9E00kTGPXDefaultNoDataString", "0x1B9E00kTGPXDefaultNoMatchString", "0x1B9E00kTGPXDefaultBadTagString",
     "0x1B9E00kTGPXDefaultMissingPictureString", "0x1B9E00kTGPXDefaultEOFString",
     "0x1B9E00kTGPXDefaultStackPadString"},
};

struct ExtensionRow {
    int32 code;
    const char* extension;
};
constexpr ExtensionRow kDefaultExtensions[] = {
    {1, ".indd"}, {2, ".eps"}, {3, ".pdf"}, {4, ".ps"}, {5, ".ppml"}, {7, ".vps"},
};

// The built-in output format's name after a full reset: "PostScript", byte 0xA8, " Driver Not
// Installed" (32 characters, as the platform 8-bit text has it).
constexpr unsigned char kBuiltInFormatResetName[] = "\x20PostScript\xA8 Driver Not Installed";
static_assert(sizeof(kBuiltInFormatResetName) == 34, "length byte, 32 characters, terminator");

// 16.16 fixed point of a whole number of points, rounded as the palette code rounds it.
int32 ToFixed(int32 value) { return static_cast<int32>(std::floor(value * 65536.0 + 0.5)); }

void SetTranslatedText(MainPrefsBlock& prefs, PrefText field, const char* key) {
    unsigned char text[256] = {0};
    GetTranslatedPStr(key, text);
    prefs.SetText(field, text);
}

void SetModeDependentDefaults(MainPrefsBlock& prefs, int16 productMode) {
    const bool merge = productMode != kProductModeCatalog;
    prefs.Set(kPrefUseBuiltInDefinition, uint8(merge ? 1 : 0));
    prefs.Set(kPrefTaggingOption, uint8(merge ? 0 : 1));
    prefs.Set(kPrefFramesPassFirst, uint8(merge ? 1 : 0));
    prefs.Set(kPrefMergeWalkerOption, uint8(merge ? 1 : 0));
    if (!merge) return;
    prefs.Set(kPrefBuildDocOption3150, uint8(1));
    prefs.Set(kPrefVerifyDataFile, uint8(1));
}

void SetGeneralDefaults(MainPrefsBlock& prefs) {
    prefs.SetText(kPrefHeaderName, kMainPrefsDisplayName);
    prefs.Set(kPrefVersion, kMainPrefsVersion);
    prefs.Set(kPrefNoReader36, uint8(0));

    for (int32 group = 0; group < kDefaultTextGroupCount; ++group) {
        for (int32 entry = 0; entry < kDefaultTextsPerGroup; ++entry) {
            prefs.Set(DefaultTextUsedFlag(group, entry), uint8(1));
            SetTranslatedText(prefs, DefaultText(group, entry), kDefaultTextKeys[group][entry]);
        }
    }

    prefs.Set(kPrefWarnMissingPlacedFiles, uint8(1));
    prefs.Set(kPrefCopyFitOn, uint8(1));
    prefs.Set(kPrefCopyFitMethod, int16(12));
    prefs.Set(kPrefWarnUnknownDocDefinition, uint8(0));
    prefs.Set(kPrefNoReader3130, uint8(1));
    prefs.Set(kPrefPaletteDragOption, uint8(0));
    prefs.Set(kPrefNoReader3132, uint8(0));
    prefs.Set(kPrefNoReader3134, uint8(1));
    prefs.Set(kPrefPrefsDialogNumber, int16(1));
    prefs.Set(kPrefPaletteOption3138, uint8(1));
    prefs.Set(kPrefCheckDataFileLayout, uint8(0));
    prefs.Set(kPrefTagDisplayOption3140, uint8(1));
    prefs.Set(kPrefAffixWithStyleRecord, uint8(0));
    prefs.Set(kPrefShowProgress, uint8(1));
    prefs.Set(kPrefCatalogSetupOption, uint8(1));
    prefs.Set(kPrefNoReader3145, uint8(0));
    prefs.Set(kPrefIndexNumberTable, uint8(1));
    prefs.Set(kPrefPrefsDialogFlag3147, uint8(1));
    prefs.Set(kPrefPrefsDialogChoice, int16(1));
    prefs.Set(kPrefPaletteOption3151, uint8(0));
    prefs.Set(kPrefLinkReportOption3152, uint8(0));
    prefs.Set(kPrefNoReader3153, uint8(1));
    prefs.Set(kPrefNoReader3154, uint8(1));
    prefs.Set(kPrefPullWalkerOption3158, uint8(1));
    prefs.Set(kPrefTagAdornmentOption, uint8(0));
    prefs.Set(kPrefStoreDefinitionText, uint8(1));

    // Records with defaults start from zero, then take their listed values.
    prefs.Zero(kPrefDefaultLinkRecord);
    SetTranslatedText(prefs, kPrefDefaultLinkName1, kDefaultLinkNameKey);
    SetTranslatedText(prefs, kPrefDefaultLinkName2, kDefaultLinkNameKey);
    SetTranslatedText(prefs, kPrefDefaultLinkName3, kDefaultLinkNameKey);
    prefs.Set(kPrefDefaultLinkWord3818, int16(0));
    prefs.Set(kPrefDefaultLinkWord5916, int16(0));
    prefs.Set(kPrefDefaultLinkValue5990, int32(2));
    prefs.Set(kPrefDefaultLinkWord5994, int16(0));
    prefs.Zero(kPrefDefaultSearchCriteria);
    prefs.Zero(kPrefDefaultStyleRecord);
    prefs.Set(kPrefDefaultStyleRecordFlag, uint8(1));

    prefs.Set(kPrefPrefsDialogFlag8622, uint8(0));
    prefs.Set(kPrefPaletteActionOption, uint8(0));
    prefs.Set(kPrefPaletteOption8627, uint8(0));
    prefs.Set(kPrefPicturePlacementOption, uint8(1));
    prefs.Set(kPrefMergeOption8630, uint8(1));
    prefs.Set(kPrefReportEpsFonts, uint8(1));
    prefs.Set(kPrefSequencingMode, int32(1));

    prefs.Zero(kPrefOutputExtensions);
    int32 row = 0;
    for (const ExtensionRow& extension : kDefaultExtensions) {
        prefs.Set(OutputExtensionCode(row), extension.code);
        prefs.SetText(OutputExtensionText(row), extension.extension);
        ++row;
    }

    prefs.Set(kPrefNoReader8756, uint8(1));
    prefs.Set(kPrefNamingSuffixPlace, int16(2));
    prefs.SetText(kPrefNamingSuffixSeparator, "_");
    prefs.Set(kPrefNoSequenceNumber, uint8(0));
    prefs.Set(kPrefOutputSequenceNumber, int32(5));
    prefs.Set(kPrefOpenJobDocuments, uint8(1));
    prefs.Set(kPrefHandOffOption8773, uint8(1));
    prefs.Set(kPrefHonourControlBoxes, uint8(1));
    prefs.Set(kPrefCountOnlyUsedSets, uint8(1));
    prefs.Set(kPrefSkipFlaggedSets, uint8(0));
    prefs.Set(kPrefHandOffOption8777, uint8(1));
    prefs.Set(kPrefHandOffOptionInverted, uint8(0));
    prefs.Set(kPrefCopyDocumentFonts, uint8(1));
    prefs.Set(kPrefBuildDocPageOption, int16(1));
    prefs.Set(kPrefBuildDocRecordOption, int16(1));
    prefs.Set(kPrefMergeOption1205, uint8(1));
    prefs.Set(kPrefBuildDocOption8785, uint8(1));
    prefs.SetText(kPrefBuildDocMarker, "!");
    prefs.Set(kPrefBuildDocChoice, int16(2));
    prefs.Set(kPrefResolveAssetPaths, uint8(1));
    prefs.Set(kPrefAssetPathOption8793, uint8(1));
    prefs.Set(kPrefAssetPathOption8794, uint8(0));
    prefs.Set(kPrefAssetPathOption8795, uint8(1));
    prefs.Zero(kPrefSearchPaths);

    prefs.Set(kPrefRulesDialogOption, uint8(0));
    prefs.Set(kPrefRulesOn, uint8(1));
    prefs.Set(kPrefMergeOption19043, uint8(0));
    prefs.Set(kPrefMergeOption19044, uint8(1));
    prefs.Set(kPrefNoDataHandling, uint8(1));
    prefs.Set(kPrefPrefsDialogFlag19068, uint8(0));
    prefs.Set(kPrefUseRunItemList, uint8(1));
    prefs.Set(kPrefGroupPictureOption, uint8(1));
    prefs.Set(kPrefPdfPlacementOption, uint8(1));
    prefs.Set(kPrefTaggedTextOption, uint8(0));
    prefs.Set(kPrefPreviewPrintSimulation, uint8(1));
    prefs.Set(kPrefPreviewValue1, int32(-1));
    prefs.Set(kPrefPreviewValue2, int32(-1));
    prefs.Set(kPrefMaxIndexFiles, uint32(100));
    prefs.Set(kPrefEncodingCheckBytes, int32(-1));
    prefs.Set(kPrefQuickSetupValue, int32(-1));
    prefs.Set(kPrefLastProductMode, int16(-1));
    prefs.SetText(kPrefNoReaderText19098, "");
    prefs.Set(kPrefNoReader19354, int16(0));
    prefs.SetText(kPrefNoReaderText19356, "");
    prefs.Set(kPrefNoReader19612, int16(0));
    prefs.Set(kPrefMergeOption19614, uint8(1));
    prefs.Set(kPrefMergeDialogOption19615, uint8(0));
    prefs.Set(kPrefPreviewEndOption, uint8(0));
    static constexpr uint8 kMergeModeValues[4] = {1, 0, 1, 1};
    static constexpr uint8 kCatalogModeValues[4] = {0, 1, 0, 0};
    prefs.SetBytes(kPrefMergeModeValues, kMergeModeValues);
    prefs.SetBytes(kPrefCatalogModeValues, kCatalogModeValues);
    prefs.Set(kPrefPdfCropKind, uint32(0));
    prefs.Set(kPrefPdfTransparentBackground, uint16(1));
    prefs.Set(kPrefTrimFieldSpaces, uint8(1));
    prefs.Set(kPrefTagDisplayToggle19637, uint8(1));
    prefs.Set(kPrefTagDisplayToggle19638, uint8(1));
    prefs.Set(kPrefSetupListOption, uint8(0));

    prefs.Set(kPrefReportOption19654, uint8(1));
    prefs.Set(kPrefNoReader19656, int16(2));
    prefs.Set(kPrefPassOption, uint16(0));
    prefs.Set(kPrefPassOrder, int16(0));
    prefs.Set(kPrefCatalogUsesDocDefinition, uint8(1));
    prefs.SetText(kPrefCatalogDefinitionName, "Document");
    prefs.Set(kPrefWalkerOption19698, uint8(1));
    prefs.Set(kPrefCatalogSetupChoice, int16(0));
    prefs.Set(kPrefBatchDialogOption, uint8(1));
    prefs.Set(kPrefReportFileKind, int16(1));
    static constexpr uint8 kReportColumns[12] = {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    prefs.SetBytes(kPrefReportColumns, kReportColumns);
    prefs.Set(kPrefLinkReportOption19718, int16(1));
    prefs.Set(kPrefReportListOption, uint8(1));
    prefs.SetText(kPrefReportCreator, "ttxt");
    prefs.Set(kPrefReportUnassignedKeys, uint8(0));
    prefs.Zero(kPrefReportOptions);

    prefs.Zero(kPrefExportPrefs);
    prefs.Set(kPrefExportFlag19735, uint8(1));
    prefs.Set(kPrefExportFlag19736, uint8(1));
    prefs.Set(kPrefExportChoice19738, int16(2));
    prefs.Set(kPrefExportChoice19740, int16(2));
    prefs.Set(kPrefExportChoice19742, int16(2));
    prefs.Set(kPrefExportChoice19744, int16(2));
    static constexpr uint8 kExportFlags[8] = {0, 1, 1, 1, 1, 1, 0, 1};
    prefs.SetBytes(kPrefExportFlags19746, kExportFlags);
    prefs.Set(kPrefExportChoice19754, int16(1));

    prefs.Set(kPrefCatalogBatchRun, uint8(0));
    prefs.Set(kPrefBatchOutputNameOption, uint8(1));
    prefs.SetText(kPrefBatchOutputSuffix, ".P");
    prefs.Set(kPrefBatchStartOption, uint8(0));
    prefs.Set(kPrefPullWalkerOption20026, int16(2));
    prefs.Set(kPrefPullWalkerOption20028, int16(1));
    prefs.Set(kPrefCatalogMergeOption, int16(0));
    prefs.Zero(kPrefSequenceTaggerChars);
    prefs.Set(kPrefPaletteOption20035, uint8(0));
    prefs.Set(kPrefSequencePrefixMode, int16(1));
    prefs.SetText(kPrefSequencePrefixText, "");
    prefs.Set(kPrefSequenceSuffixMode, int16(1));
    prefs.SetText(kPrefSequenceSuffixText, "");
    prefs.Set(kPrefSkipDollarInPrices, uint8(0));
    prefs.Set(kPrefSequenceTaggerOption20554, uint16(1));
    prefs.Set(kPrefPaletteListEntries, int32(20));
    prefs.Set(kPrefSequenceTaggerMode, int16(3));
    prefs.Set(kPrefPalettePopupChoice20564, int16(1));
    prefs.Set(kPrefSequenceTaggerOption20566, uint8(0));

    prefs.Zero(kPrefSearchReplace);
    prefs.Set(kPrefSearchReplaceFlag20602, int16(1));
    prefs.Set(kPrefSearchReplaceFlag20670, int16(1));
    prefs.Set(kPrefSearchReplaceFlag20705, uint8(1));

    static constexpr uint8 kNoReader21016[3] = {1, 1, 1};
    prefs.SetBytes(kPrefNoReader21016, kNoReader21016);
    prefs.SetText(kPrefNoReaderText22052, ".eps");
    prefs.Set(kPrefPalettePopupChoice22116, int16(1));
    prefs.Set(kPrefDialogPopupChoice, uint16(1));
    prefs.Set(kPrefRulesOption22128, uint8(1));
    prefs.Set(kPrefNoReader22129, uint8(1));
    prefs.Set(kPrefSkipHeaderRecord, uint8(1));
    prefs.Set(kPrefNoReader22131, uint8(1));
    prefs.Set(kPrefMergeRunKind, uint32(1));
    prefs.Set(kPrefNoReader22136, int32(1));
    prefs.Set(kPrefPullWalkerOption22141, uint8(1));
    prefs.Set(kPrefSavedRangeSet, uint8(0));
    prefs.Set(kPrefSavedRangeFirst, int32(0));
    prefs.Set(kPrefSavedRangeLast, int32(0));
    prefs.Set(kPrefSavedRangeStep, int32(1));
    prefs.SetCString(kPrefSavedRangeText, "");
    prefs.Set(kPrefNoReader22416, int32(1));
    prefs.Set(kPrefNoReader22421, uint8(1));
    prefs.Set(kPrefCopiesFlag, uint8(0));
    prefs.SetText(kPrefCopiesName, "Copies");
    prefs.Set(kPrefJobNameFlag, uint8(0));
    prefs.SetText(kPrefJobNameName, "Job Name");
    prefs.Set(kPrefCopyFitFlag, uint8(0));
    prefs.SetText(kPrefCopyFitName, "copyfit");
    prefs.Set(kPrefOutputFormatVariant, int32(0));

    prefs.Zero(kPrefRecord24128);
    static constexpr uint8 kOnes[3] = {1, 1, 1};
    prefs.SetBytes(kPrefRecord24128Flags, kOnes);
    prefs.Set(kPrefRecord24128Value24132, int32(99));
    static constexpr uint8 kBytes24136[3] = {1, 0, 1};
    prefs.SetBytes(kPrefRecord24128Bytes24136, kBytes24136);
    static constexpr uint8 kBytes24142[5] = {1, 0, 2, 13, 10};
    prefs.SetBytes(kPrefRecord24128Bytes24142, kBytes24142);
    prefs.Set(kPrefRecord24128Value24152, int32(1));
    prefs.SetText(kPrefRecord24128Name, "Untitled");

    prefs.Set(kPrefPreviewDialogOption, uint8(1));
    prefs.Zero(kPrefSequencePageItems);
    prefs.Set(kPrefSequencePageItems16a, int16(1));
    prefs.Set(kPrefSequencePageItems16b, int16(1));
    prefs.Set(kPrefSequencePageItems16c, int16(1));
    prefs.Set(kPrefSequencePageItems32a, int32(1));
    prefs.Set(kPrefSequencePageItems32b, int32(1));
    prefs.Set(kPrefSequencePageItems32c, int32(72));
    prefs.Set(kPrefSequencePageItemsFlag, uint8(1));
    prefs.Zero(kPrefRecentRanges);
    prefs.SetCString(kPrefCustomRangeText, "");
    prefs.Set(kPrefMergeDialogCopies, int32(0));
    prefs.Set(kPrefMergeDialogSkipHeader, int32(0));
    prefs.Set(kPrefMergeDialogRangeChoice, int32(0));
    prefs.Zero(kPrefNumberingTexts);
    prefs.Set(kPrefNumberingStart, int32(0));
    prefs.Set(kPrefNumberingPadChar, uint8('0'));
    prefs.Set(kPrefLabelSortA, int32(1));
    prefs.Set(kPrefLabelSortB, int32(1));
    prefs.Set(kPrefLabelSortC, int32(0));
    prefs.Set(kPrefLabelSortD, int16(1));
    prefs.Set(kPrefLabelSortE, int16(0));
    prefs.Set(kPrefRecordDuplication, int16(0));
    prefs.Set(kPrefDuplicationDialogOn, uint8(0));
    prefs.Set(kPrefDuplicationPopup, int32(0));
    prefs.Set(kPrefDuplicationNumber, int32(1));
    prefs.SetText(kPrefDuplicationText, "");
    prefs.Set(kPrefSharedCloneEntries, uint8(0));

    struct EditorDefaults {
        PrefBytes editor;
        int32 actionType;
    };
    for (const EditorDefaults& e : {EditorDefaults{kPrefVarTableEditor, 4}, EditorDefaults{kPrefActionFrameEditor, 1}}) {
        prefs.Zero(e.editor);
        prefs.Set(EditorCriteriaType(e.editor), int32(1));
        prefs.Set(EditorActionType(e.editor), e.actionType);
    }

    prefs.Set(kPrefNoReader30604, uint8(0));
    prefs.Set(kPrefNoReader30608, int32(0));
    prefs.Set(kPrefNoReader30612, int32(0));
}

}  // namespace

void ResetOutputFormatTable(MainPrefsBlock& prefs, const unsigned char* name) {
    prefs.Zero(kPrefOutputFormatTable);
    prefs.Set(OutputFormatRowCode(0), kBuiltInOutputFormatCode);
    prefs.Set(OutputFormatRowBuiltIn(0), int16(1));
    prefs.SetText(OutputFormatRowName(0), name);
}

void SetDefaultPrefsInto(MainPrefsBlock& prefs, int16 keep, int16 productMode) {
    if (keep == kPrefsFullReset) prefs.Clear();
    SetGeneralDefaults(prefs);
    SetModeDependentDefaults(prefs, productMode);
    if (keep == kPrefsFullReset) {
        prefs.Zero(kPrefModuleFlags);
        prefs.Set(kPrefModuleFlagReserved19648, uint8(1));
        prefs.Set(kPrefOutputFormatCode, kBuiltInOutputFormatCode);
        ResetOutputFormatTable(prefs, kBuiltInFormatResetName);
    }
    if (productMode != kProductModeCatalog) {
        prefs.Set(kPrefPaletteListExpanded, uint8(1));
        prefs.Set(kPrefPaletteHeight, ToFixed(kDefaultPaletteHeight));
    }
}

void SetDefaultPrefs(int16 keep) { SetDefaultPrefsInto(MainPrefs, keep, gEngineState.ProductMode); }

// ---- The file --------------------------------------------------------------------------------

namespace {

bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    return false;
}

std::string AppendComponent(const std::string& folder, const char* name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

// One alert per run of failed saves: start-up saves twice in a row, and a dialog that applies
// again and again should not repeat the same alert until a save has worked.
struct PrefsFileState {
    bool failureReported = false;
};
PrefsFileState gPrefsFileState;

void ReportWriteFailure(const std::string& path) {
    if (gPrefsFileState.failureReported) return;
    gPrefsFileState.failureReported = true;
    PMString where(path);
    where.SetTranslatable(false);
    ReportErrorKeyWithArgs(kMainPrefsWriteErrorKey, &where);
}

}  // namespace

bool GetPrefsFilePath(std::string& path, bool createFolders) {
    std::string vendor;
    GetVendorFolder(vendor);
    if (vendor.empty()) return false;
    const std::string config = AppendComponent(vendor, kMainPrefsConfigFolder);
    path = AppendComponent(config, kMainPrefsFileName);
    return !createFolders || (MakeFolder(vendor) && MakeFolder(config));
}

int16 LoadPrefsFile() {
    std::string path;
    const bool havePath = GetPrefsFilePath(path, true);

    // The read buffer is private to the loader and never crosses plug-ins, so it comes from the
    // ordinary allocator: a missing memory service must not cost the user his preferences.
    auto stored = std::make_unique<MainPrefsBlock>();
    int32 count = 0;
    bool longer = false;
    if (havePath) {
        FileDescriptor file = kNoFile;
        int16 osError = 0;
        if (FileOpen(path.c_str(), kFileReadOnly, &file, &osError, 0) == 0) {
            count = kMainPrefsSize;
            if (FileRead(file, stored->Data(), &count, &osError, 0) != 0) count = 0;
            // One byte more tells a file longer than the block from the block itself.
            uint8 beyond = 0;
            int32 beyondCount = 1;
            if (count == kMainPrefsSize && FileRead(file, &beyond, &beyondCount, &osError, 0) == 0)
                longer = beyondCount > 0;
            FileClose(file);
        }
    }

    if (count > 0) {
        // The file is the block's image: one cut short or with bytes behind the block was not
        // written by this plug-in's save, even when its header matches.
        const bool wholeBlock = count == kMainPrefsSize && !longer;
        if (wholeBlock && stored->HasCurrentHeader()) {
            MainPrefs = *stored;
            return 0;
        }
        // A version of -1 asks for a silent rebuild only in a file of the block's length, the only
        // kind the plug-in's own save writes.
        if (!wholeBlock || stored->Get(kPrefVersion) != kMainPrefsRebuildVersion)
            CAlert::WarningAlert(PMString(kMainPrefsMismatchKey));
    }

    SetDefaultPrefs(kPrefsFullReset);
    SavePrefsFile();
    return 0;
}

int16 SavePrefsFile() {
    std::string path;
    if (!GetPrefsFilePath(path, true)) {
        ReportWriteFailure(path.empty() ? std::string(kMainPrefsFileName) : path);
        return kFileCreateError;
    }

    // The whole block goes to a temporary file of its own beside the file, reaches the disk, and
    // only then takes the file's place: a failed save, or a crash at any moment, leaves either the
    // previous preferences or the new ones, never a cut file, and a failure leaves nothing behind.
    int16 osError = 0;
    const int16 status = FileWriteReplacing(path.c_str(), MainPrefs.Data(), kMainPrefsSize, &osError, 0);
    if (status != 0) {
        ReportWriteFailure(path);
        return status;
    }
    gPrefsFileState.failureReported = false;
    return 0;
}
