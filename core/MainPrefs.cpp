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
    prefs.Set(kPrefAskMissingPicture, uint8(1));
    prefs.Set(kPrefVerifyDataFile, uint8(1));
}

// One entry of the defaults table: a field and the value it starts with. An integer is written in
// the field's width, a text as a length-prefixed or C string; a run of bytes takes a list of
// values or is zeroed; a translated text is given by its key.
struct PrefDefault {
    enum Kind : uint8 { kInteger, kText, kCString, kBytes, kZeroed, kTranslated };
    Kind kind;
    int32 offset;
    int32 size;
    int64 integer = 0;
    const char* text = nullptr;  // the text, or the key of a translated one
    const uint8* bytes = nullptr;

    template <class T>
    constexpr PrefDefault(PrefField<T> field, T value)
        : kind(kInteger), offset(field.offset), size(PrefField<T>::size), integer(static_cast<int64>(value)) {}
    constexpr PrefDefault(PrefText field, const char* value)
        : kind(kText), offset(field.offset), size(field.size), text(value) {}
    constexpr PrefDefault(PrefCString field, const char* value)
        : kind(kCString), offset(field.offset), size(field.size), text(value) {}
    // The list fills the run exactly: a list of another length does not compile.
    template <size_t N>
    constexpr PrefDefault(PrefBytes field, const uint8 (&values)[N])
        : kind(kBytes), offset(field.offset), size(field.size), bytes(values) {
        if (static_cast<int32>(N) != field.size) throw "a run's default values fill the run";
    }
    constexpr PrefDefault(Kind entryKind, int32 entryOffset, int32 entrySize, const char* key)
        : kind(entryKind), offset(entryOffset), size(entrySize), text(key) {}
};

// A record or table that starts from zero; the entries after it give the fields inside it their
// values.
constexpr PrefDefault Zeroed(PrefBytes field) { return {PrefDefault::kZeroed, field.offset, field.size, nullptr}; }
// A text field holding the translation of `key` in the user's language.
constexpr PrefDefault Translated(PrefText field, const char* key) {
    return {PrefDefault::kTranslated, field.offset, field.size, key};
}

constexpr uint8 kMergeModeValues[4] = {1, 0, 1, 1};
constexpr uint8 kCatalogModeValues[4] = {0, 1, 0, 0};
constexpr uint8 kReportColumns[12] = {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr uint8 kExportFlags[8] = {0, 1, 1, 1, 1, 1, 0, 1};
constexpr uint8 kNoReader21016[3] = {1, 1, 1};
constexpr uint8 kRecord24128Flags[3] = {1, 1, 1};
constexpr uint8 kRecord24128Bytes24136[3] = {1, 0, 1};
constexpr uint8 kRecord24128Bytes24142[5] = {1, 0, 2, 13, 10};

// Every default that does not depend on the product mode, in the order it is written; a field
// inside a zeroed record comes after the record.
constexpr PrefDefault kGeneralDefaults[] = {
    {kPrefHeaderName, kMainPrefsDisplayName},
    {kPrefVersion, kMainPrefsVersion},
    {kPrefNoReader36, uint8(0)},

    {kPrefWarnMissingPlacedFiles, uint8(1)},
    {kPrefCopyFitOn, uint8(1)},
    {kPrefCopyFitMethod, int16(12)},
    {kPrefWarnUnknownDocDefinition, uint8(0)},
    {kPrefNoReader3130, uint8(1)},
    {kPrefPaletteDragOption, uint8(0)},
    {kPrefNoReader3132, uint8(0)},
    {kPrefNoReader3134, uint8(1)},
    {kPrefPrefsDialogNumber, int16(1)},
    {kPrefPaletteOption3138, uint8(1)},
    {kPrefCheckDataFileLayout, uint8(0)},
    {kPrefTagColourByLink, uint8(1)},
    {kPrefAffixWithStyleRecord, uint8(0)},
    {kPrefShowProgress, uint8(1)},
    {kPrefCatalogSetupOption, uint8(1)},
    {kPrefNoReader3145, uint8(0)},
    {kPrefIndexNumberTable, uint8(1)},
    {kPrefPrefsDialogFlag3147, uint8(1)},
    {kPrefPrefsDialogChoice, int16(1)},
    {kPrefPaletteOption3151, uint8(0)},
    {kPrefLinkReportOption3152, uint8(0)},
    {kPrefNoReader3153, uint8(1)},
    {kPrefNoReader3154, uint8(1)},
    {kPrefPullWalkerOption3158, uint8(1)},
    {kPrefTagUnderlinesInOutput, uint8(0)},
    {kPrefStoreDefinitionText, uint8(1)},

    // Records with defaults start from zero, then take their listed values.
    Zeroed(kPrefDefaultLinkRecord),
    Translated(kPrefDefaultLinkName1, kDefaultLinkNameKey),
    Translated(kPrefDefaultLinkName2, kDefaultLinkNameKey),
    Translated(kPrefDefaultLinkName3, kDefaultLinkNameKey),
    {kPrefDefaultLinkWord3818, int16(0)},
    {kPrefDefaultLinkWord5916, int16(0)},
    {kPrefDefaultLinkValue5990, int32(2)},
    {kPrefDefaultLinkWord5994, int16(0)},
    Zeroed(kPrefDefaultSearchCriteria),
    Zeroed(kPrefDefaultStyleRecord),
    {kPrefDefaultStyleRecordFlag, uint8(1)},

    {kPrefPrefsDialogFlag8622, uint8(0)},
    {kPrefPaletteActionOption, uint8(0)},
    {kPrefPaletteOption8627, uint8(0)},
    {kPrefPicturePlacementOption, uint8(1)},
    {kPrefMergeOption8630, uint8(1)},
    {kPrefReportEpsFonts, uint8(1)},
    {kPrefSequencingMode, int32(1)},

    Zeroed(kPrefOutputExtensions),
    // Output file extensions by format code; the first empty row ends the list.
    {OutputExtensionCode(0), int32(1)}, {OutputExtensionText(0), ".indd"},
    {OutputExtensionCode(1), int32(2)}, {OutputExtensionText(1), ".eps"},
    {OutputExtensionCode(2), int32(3)}, {OutputExtensionText(2), ".pdf"},
    {OutputExtensionCode(3), int32(4)}, {OutputExtensionText(3), ".ps"},
    {OutputExtensionCode(4), int32(5)}, {OutputExtensionText(4), ".ppml"},
    {OutputExtensionCode(5), int32(7)}, {OutputExtensionText(5), ".vps"},

    {kPrefNoReader8756, uint8(1)},
    {kPrefNamingSuffixPlace, int16(2)},
    {kPrefNamingSuffixSeparator, "_"},
    {kPrefNoSequenceNumber, uint8(0)},
    {kPrefOutputSequenceNumber, int32(5)},
    {kPrefOpenJobDocuments, uint8(1)},
    {kPrefHandOffOption8773, uint8(1)},
    {kPrefHonourControlBoxes, uint8(1)},
    {kPrefCountOnlyUsedSets, uint8(1)},
    {kPrefSkipFlaggedSets, uint8(0)},
    {kPrefHandOffOption8777, uint8(1)},
    {kPrefHandOffOptionInverted, uint8(0)},
    {kPrefCopyDocumentFonts, uint8(1)},
    {kPrefBuildDocPageOption, int16(1)},
    {kPrefBuildDocRecordOption, int16(1)},
    {kPrefMergeOption1205, uint8(1)},
    {kPrefBuildDocOption8785, uint8(1)},
    {kPrefBuildDocMarker, "!"},
    {kPrefBuildDocChoice, int16(2)},
    {kPrefResolveAssetPaths, uint8(1)},
    {kPrefAssetPathOption8793, uint8(1)},
    {kPrefAssetPathOption8794, uint8(0)},
    {kPrefAssetPathOption8795, uint8(1)},
    Zeroed(kPrefSearchPaths),

    {kPrefRulesDialogOption, uint8(0)},
    {kPrefRulesOn, uint8(1)},
    {kPrefMergeOption19043, uint8(0)},
    {kPrefMergeOption19044, uint8(1)},
    {kPrefNoDataHandling, uint8(1)},
    {kPrefPrefsDialogFlag19068, uint8(0)},
    {kPrefUseRunItemList, uint8(1)},
    {kPrefGroupPictureOption, uint8(1)},
    {kPrefPdfPlacementOption, uint8(1)},
    {kPrefTaggedTextOption, uint8(0)},
    {kPrefPreviewPrintSimulation, uint8(1)},
    {kPrefPreviewValue1, int32(-1)},
    {kPrefPreviewValue2, int32(-1)},
    {kPrefMaxIndexFiles, uint32(100)},
    {kPrefEncodingCheckBytes, int32(-1)},
    {kPrefQuickSetupValue, int32(-1)},
    {kPrefLastProductMode, int16(-1)},
    {kPrefNoReaderText19098, ""},
    {kPrefNoReader19354, int16(0)},
    {kPrefNoReaderText19356, ""},
    {kPrefNoReader19612, int16(0)},
    {kPrefMergeOption19614, uint8(1)},
    {kPrefMergeDialogOption19615, uint8(0)},
    {kPrefPreviewEndOption, uint8(0)},
    {kPrefMergeModeValues, kMergeModeValues},
    {kPrefCatalogModeValues, kCatalogModeValues},
    {kPrefPdfCropKind, uint32(0)},
    {kPrefPdfTransparentBackground, uint16(1)},
    {kPrefTrimFieldSpaces, uint8(1)},
    {kPrefTagMarksShown, uint8(1)},
    {kPrefTagUnderlinesShown, uint8(1)},
    {kPrefSetupListOption, uint8(0)},

    {kPrefReportOption19654, uint8(1)},
    {kPrefNoReader19656, int16(2)},
    {kPrefPassOption, uint16(0)},
    {kPrefPassOrder, int16(0)},
    {kPrefCatalogUsesDocDefinition, uint8(1)},
    {kPrefCatalogDefinitionName, "Document"},
    {kPrefWalkerOption19698, uint8(1)},
    {kPrefCatalogSetupChoice, int16(0)},
    {kPrefBatchDialogOption, uint8(1)},
    {kPrefReportFileKind, int16(1)},
    {kPrefReportColumns, kReportColumns},
    {kPrefLinkReportOption19718, int16(1)},
    {kPrefReportListOption, uint8(1)},
    {kPrefReportCreator, "ttxt"},
    {kPrefReportUnassignedKeys, uint8(0)},
    Zeroed(kPrefReportOptions),

    Zeroed(kPrefExportPrefs),
    {kPrefExportFlag19735, uint8(1)},
    {kPrefExportFlag19736, uint8(1)},
    {kPrefExportChoice19738, int16(2)},
    {kPrefExportChoice19740, int16(2)},
    {kPrefExportChoice19742, int16(2)},
    {kPrefExportChoice19744, int16(2)},
    {kPrefExportFlags19746, kExportFlags},
    {kPrefExportChoice19754, int16(1)},

    {kPrefCatalogBatchRun, uint8(0)},
    {kPrefBatchOutputNameOption, uint8(1)},
    {kPrefBatchOutputSuffix, ".P"},
    {kPrefBatchStartOption, uint8(0)},
    {kPrefPullWalkerOption20026, int16(2)},
    {kPrefPullWalkerOption20028, int16(1)},
    {kPrefCatalogMergeOption, int16(0)},
    Zeroed(kPrefSequenceTaggerChars),
    {kPrefPaletteOption20035, uint8(0)},
    {kPrefSequencePrefixMode, int16(1)},
    {kPrefSequencePrefixText, ""},
    {kPrefSequenceSuffixMode, int16(1)},
    {kPrefSequenceSuffixText, ""},
    {kPrefSkipDollarInPrices, uint8(0)},
    {kPrefSequenceTaggerOption20554, uint16(1)},
    {kPrefPaletteListEntries, int32(20)},
    {kPrefSequenceTaggerMode, int16(3)},
    {kPrefPalettePopupChoice20564, int16(1)},
    {kPrefSequenceTaggerOption20566, uint8(0)},

    Zeroed(kPrefSearchReplace),
    {kPrefSearchReplaceFlag20602, int16(1)},
    {kPrefSearchReplaceFlag20670, int16(1)},
    {kPrefSearchReplaceFlag20705, uint8(1)},

    {kPrefNoReader21016, kNoReader21016},
    {kPrefNoReaderText22052, ".eps"},
    {kPrefPalettePopupChoice22116, int16(1)},
    {kPrefDialogPopupChoice, uint16(1)},
    {kPrefRulesOption22128, uint8(1)},
    {kPrefNoReader22129, uint8(1)},
    {kPrefSkipHeaderRecord, uint8(1)},
    {kPrefNoReader22131, uint8(1)},
    {kPrefProcessingMode, int32(1)},
    {kPrefNoReader22136, int32(1)},
    {kPrefPullWalkerOption22141, uint8(1)},
    {kPrefSavedRangeSet, uint8(0)},
    {kPrefSavedRangeFirst, int32(0)},
    {kPrefSavedRangeLast, int32(0)},
    {kPrefSavedRangeStep, int32(1)},
    {kPrefSavedRangeText, ""},
    {kPrefNoReader22416, int32(1)},
    {kPrefNoReader22421, uint8(1)},
    {kPrefCopiesFlag, uint8(0)},
    {kPrefCopiesName, "Copies"},
    {kPrefJobNameFlag, uint8(0)},
    {kPrefJobNameName, "Job Name"},
    {kPrefCopyFitFlag, uint8(0)},
    {kPrefCopyFitName, "copyfit"},
    {kPrefOutputFormatVariant, int32(0)},

    Zeroed(kPrefRecord24128),
    {kPrefRecord24128Flags, kRecord24128Flags},
    {kPrefRecord24128Value24132, int32(99)},
    {kPrefRecord24128Bytes24136, kRecord24128Bytes24136},
    {kPrefRecord24128Bytes24142, kRecord24128Bytes24142},
    {kPrefRecord24128Value24152, int32(1)},
    {kPrefRecord24128Name, "Untitled"},

    {kPrefPreviewDialogOption, uint8(1)},
    Zeroed(kPrefSequencePageItems),
    {kPrefSequencePageItems16a, int16(1)},
    {kPrefSequencePageItems16b, int16(1)},
    {kPrefSequencePageItems16c, int16(1)},
    {kPrefSequencePageItems32a, int32(1)},
    {kPrefSequencePageItems32b, int32(1)},
    {kPrefSequencePageItems32c, int32(72)},
    {kPrefSequencePageItemsFlag, uint8(1)},
    Zeroed(kPrefRecentRanges),
    {kPrefCustomRangeText, ""},
    {kPrefMergeDialogCopies, int32(0)},
    {kPrefMergeDialogSkipHeader, int32(0)},
    {kPrefMergeDialogRangeChoice, int32(0)},
    Zeroed(kPrefNumberingTexts),
    {kPrefNumberingStart, int32(0)},
    {kPrefNumberingPadChar, uint8('0')},
    {kPrefLabelSortA, int32(1)},
    {kPrefLabelSortB, int32(1)},
    {kPrefLabelSortC, int32(0)},
    {kPrefLabelSortD, int16(1)},
    {kPrefLabelSortE, int16(0)},
    {kPrefLabelSortOn, int16(0)},
    {kPrefRecordDuplicationOn, uint8(0)},
    {kPrefDuplicationPopup, int32(0)},
    {kPrefDuplicationNumber, int32(1)},
    {kPrefDuplicationText, ""},
    {kPrefSharedCloneEntries, uint8(0)},

    // The variable-table and action-frame editors: criteria type 1, and each its own action type.
    Zeroed(kPrefVarTableEditor),
    {EditorCriteriaType(kPrefVarTableEditor), int32(1)},
    {EditorActionType(kPrefVarTableEditor), int32(4)},
    Zeroed(kPrefActionFrameEditor),
    {EditorCriteriaType(kPrefActionFrameEditor), int32(1)},
    {EditorActionType(kPrefActionFrameEditor), int32(1)},

    {kPrefNoReader30604, uint8(0)},
    {kPrefNoReader30608, int32(0)},
    {kPrefNoReader30612, int32(0)},
};

void SetDefault(MainPrefsBlock& prefs, const PrefDefault& entry) {
    switch (entry.kind) {
    case PrefDefault::kInteger:
        if (entry.size == 1) prefs.Set(PrefField<uint8>{entry.offset}, static_cast<uint8>(entry.integer));
        if (entry.size == 2) prefs.Set(PrefField<uint16>{entry.offset}, static_cast<uint16>(entry.integer));
        if (entry.size == 4) prefs.Set(PrefField<uint32>{entry.offset}, static_cast<uint32>(entry.integer));
        if (entry.size == 8) prefs.Set(PrefField<uint64>{entry.offset}, static_cast<uint64>(entry.integer));
        return;
    case PrefDefault::kText:
        prefs.SetText(PrefText{entry.offset, entry.size}, entry.text);
        return;
    case PrefDefault::kCString:
        prefs.SetCString(PrefCString{entry.offset, entry.size}, entry.text);
        return;
    case PrefDefault::kBytes:
        prefs.SetBytes(PrefBytes{entry.offset, entry.size}, entry.bytes);
        return;
    case PrefDefault::kZeroed:
        prefs.Zero(PrefBytes{entry.offset, entry.size});
        return;
    case PrefDefault::kTranslated:
        SetTranslatedText(prefs, PrefText{entry.offset, entry.size}, entry.text);
        return;
    }
}

void SetGeneralDefaults(MainPrefsBlock& prefs) {
    for (const PrefDefault& entry : kGeneralDefaults) SetDefault(prefs, entry);
    // The default texts: every entry used, with the translation of its group's key.
    for (int32 group = 0; group < kDefaultTextGroupCount; ++group) {
        for (int32 entry = 0; entry < kDefaultTextsPerGroup; ++entry) {
            prefs.Set(DefaultTextUsedFlag(group, entry), uint8(1));
            SetTranslatedText(prefs, DefaultText(group, entry), kDefaultTextKeys[group][entry]);
        }
    }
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

[[nodiscard]] bool MakeFolder(const std::string& path) {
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
    (void)SavePrefsFile();  // a failed save has shown its own alert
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
