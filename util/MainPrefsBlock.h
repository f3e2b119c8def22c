// The main preferences block of the data-merge plug-in: its layout and its in-memory instance.
//
// The block is 30,616 bytes that every part of the plug-in reads its options from. The
// preferences file is the block's raw image (defaults, load and save: core/MainPrefs.h), so this
// header is the one owner of its layout: every
// field has a named descriptor here (offset and size), and the block is only ever read and
// written through the typed accessors of MainPrefsBlock, which store integers little-endian
// whatever the machine (the file format's byte order). Never cast a struct over the bytes.
//
// Field types: a byte flag is 0 or 1; a text field of N bytes holds a length-prefixed string of
// at most N - 1 characters; a C-string field of N bytes holds at most N - 1 bytes and a NUL.
#pragma once

#include "ByteRecord.h"
#include "PMTypes.h"

#include <cstring>
#include <string>
#include <type_traits>

// ---- The block -------------------------------------------------------------------------------

constexpr int32 kMainPrefsSize = 30616;
// The layout version at offset 32; a stored -1 asks the loader for a rebuild without a warning.
constexpr int32 kMainPrefsVersion = 209;
constexpr int32 kMainPrefsRebuildVersion = -1;
// The header text at offset 0 (the plug-in's display name; not translated).
constexpr const char* kMainPrefsDisplayName = "PX Tag Display";
// ---- Field descriptors -----------------------------------------------------------------------
//
// The generic descriptors of byte-exact records (ByteRecord.h) under the names this block uses.

template <class T>
using PrefField = ByteField<T>;
using PrefText = ByteText;       // a length-prefixed string in a field of `size` bytes
using PrefCString = ByteCString; // a NUL-terminated C string in a field of `size` bytes
using PrefBytes = ByteRun;       // a run of bytes: a record, a table or a group of flags
using PrefExtent = ByteExtent;

using PrefByte = PrefField<uint8>;
using PrefInt16 = PrefField<int16>;
using PrefUInt16 = PrefField<uint16>;
using PrefInt32 = PrefField<int32>;
using PrefUInt32 = PrefField<uint32>;

// ---- Layout ----------------------------------------------------------------------------------
//
// Fields marked "no reader" are kept at their offsets with their defaults; nothing reads them.

// Header.
constexpr PrefText kPrefHeaderName{0, 32};
constexpr PrefInt32 kPrefVersion{32};
constexpr PrefByte kPrefNoReader36{36};

// Default texts: two groups (text links, picture links) of six entries, each entry a byte flag
// (the text is used) and a text[256].
constexpr PrefBytes kPrefDefaultTexts{40, 3084};
constexpr int32 kDefaultTextGroupCount = 2;
constexpr int32 kDefaultTextsPerGroup = 6;
constexpr int32 kDefaultTextEntrySize = 257;
constexpr int32 kDefaultTextGroupSize = kDefaultTextsPerGroup * kDefaultTextEntrySize;
enum DefaultTextGroup : int32 { kDefaultTextGroupText = 0, kDefaultTextGroupPicture = 1 };
enum DefaultTextEntry : int32 {
    kDefaultTextNoData = 0,
    kDefaultTextNoMatch = 1,
    kDefaultTextBadTag = 2,
    kDefaultTextMissing = 3,  // missing article (text links) or missing picture (picture links)
    kDefaultTextEndOfFile = 4,
    kDefaultTextStackPad = 5,
};
constexpr int32 DefaultTextEntryOffset(int32 group, int32 entry) {
    return kPrefDefaultTexts.offset + group * kDefaultTextGroupSize + entry * kDefaultTextEntrySize;
}
constexpr PrefByte DefaultTextUsedFlag(int32 group, int32 entry) { return PrefByte{DefaultTextEntryOffset(group, entry)}; }
constexpr PrefText DefaultText(int32 group, int32 entry) { return PrefText{DefaultTextEntryOffset(group, entry) + 1, 256}; }

// General options.
constexpr PrefByte kPrefWarnMissingPlacedFiles{3124};
constexpr PrefByte kPrefCopyFitOn{3125};
constexpr PrefInt16 kPrefCopyFitMethod{3126};  // 1 to 10 a method, 12 the default method
constexpr PrefByte kPrefWarnUnknownDocDefinition{3128};
constexpr PrefByte kPrefUseBuiltInDefinition{3129};  // mode-dependent
constexpr PrefByte kPrefNoReader3130{3130};
constexpr PrefByte kPrefPaletteDragOption{3131};
constexpr PrefByte kPrefNoReader3132{3132};
constexpr PrefByte kPrefTaggingOption{3133};  // mode-dependent
constexpr PrefByte kPrefNoReader3134{3134};
constexpr PrefInt16 kPrefPrefsDialogNumber{3136};
constexpr PrefByte kPrefPaletteOption3138{3138};
constexpr PrefByte kPrefCheckDataFileLayout{3139};
constexpr PrefByte kPrefTagColourByLink{3140};
constexpr PrefByte kPrefAffixWithStyleRecord{3141};
constexpr PrefByte kPrefShowProgress{3142};
constexpr PrefByte kPrefCatalogSetupOption{3143};
constexpr PrefByte kPrefFramesPassFirst{3144};  // mode-dependent
constexpr PrefByte kPrefNoReader3145{3145};
constexpr PrefByte kPrefIndexNumberTable{3146};
constexpr PrefByte kPrefPrefsDialogFlag3147{3147};
constexpr PrefInt16 kPrefPrefsDialogChoice{3148};
constexpr PrefByte kPrefAskMissingPicture{3150};  // merge mode only: ask once per single-set run
constexpr PrefByte kPrefPaletteOption3151{3151};
constexpr PrefByte kPrefLinkReportOption3152{3152};
constexpr PrefByte kPrefNoReader3153{3153};
constexpr PrefByte kPrefNoReader3154{3154};
constexpr PrefByte kPrefMergeWalkerOption{3156};  // mode-dependent
constexpr PrefByte kPrefPullWalkerOption3158{3158};
constexpr PrefByte kPrefTagUnderlinesInOutput{3159};
constexpr PrefByte kPrefStoreDefinitionText{3160};

// Default variable-link record and its fields that have defaults.
constexpr PrefBytes kPrefDefaultLinkRecord{3162, 2844};
constexpr PrefText kPrefDefaultLinkName1{3162, 32};
constexpr PrefText kPrefDefaultLinkName2{3194, 32};
constexpr PrefText kPrefDefaultLinkName3{3234, 32};
constexpr PrefInt16 kPrefDefaultLinkWord3818{3818};
constexpr PrefInt16 kPrefDefaultLinkWord5916{5916};
constexpr PrefInt32 kPrefDefaultLinkValue5990{5990};
constexpr PrefInt16 kPrefDefaultLinkWord5994{5994};
constexpr const char* kDefaultLinkNameKey = "0x1B9E00kTGPXDefaultNoneString";

// Default search-criteria and price-style records of the setup dialogs.
constexpr PrefBytes kPrefDefaultSearchCriteria{6006, 848};
constexpr PrefBytes kPrefDefaultStyleRecord{6856, 1764};
constexpr PrefByte kPrefDefaultStyleRecordFlag{6920};

// Merge and output options.
constexpr PrefByte kPrefVerifyDataFile{8621};  // merge mode only
constexpr PrefByte kPrefPrefsDialogFlag8622{8622};
constexpr PrefByte kPrefPaletteActionOption{8626};
constexpr PrefByte kPrefPaletteOption8627{8627};
constexpr PrefByte kPrefPicturePlacementOption{8629};
constexpr PrefByte kPrefMergeOption8630{8630};
constexpr PrefByte kPrefReportEpsFonts{8631};
constexpr PrefInt32 kPrefSequencingMode{8632};  // 1 copies or label sort, 3 cut and stack, 4 stack range, 5 stack subset

// Output file extensions: rows of {int32 format code, text[8] extension}; code 0 ends the list.
constexpr PrefBytes kPrefOutputExtensions{8636, 120};
constexpr int32 kOutputExtensionRowCount = 10;
constexpr int32 kOutputExtensionRowSize = 12;
constexpr PrefInt32 OutputExtensionCode(int32 row) { return PrefInt32{kPrefOutputExtensions.offset + row * kOutputExtensionRowSize}; }
constexpr PrefText OutputExtensionText(int32 row) { return PrefText{kPrefOutputExtensions.offset + row * kOutputExtensionRowSize + 4, 8}; }

constexpr PrefByte kPrefNoReader8756{8756};
constexpr PrefInt16 kPrefNamingSuffixPlace{8758};  // 1 before the name, 2 after it
constexpr PrefText kPrefNamingSuffixSeparator{8760, 4};
constexpr PrefByte kPrefNoSequenceNumber{8764};
constexpr PrefInt32 kPrefOutputSequenceNumber{8768};
constexpr PrefByte kPrefOpenJobDocuments{8772};
constexpr PrefByte kPrefHandOffOption8773{8773};
constexpr PrefByte kPrefHonourControlBoxes{8774};
constexpr PrefByte kPrefCountOnlyUsedSets{8775};
constexpr PrefByte kPrefSkipFlaggedSets{8776};
constexpr PrefByte kPrefHandOffOption8777{8777};
constexpr PrefByte kPrefHandOffOptionInverted{8778};
constexpr PrefByte kPrefCopyDocumentFonts{8779};
constexpr PrefInt16 kPrefBuildDocPageOption{8780};    // 1 on, 2 off
constexpr PrefInt16 kPrefBuildDocRecordOption{8782};  // 1 on, 2 off
constexpr PrefByte kPrefMergeOption1205{8784};
constexpr PrefByte kPrefBuildDocOption8785{8785};
constexpr PrefText kPrefBuildDocMarker{8786, 4};
constexpr PrefInt16 kPrefBuildDocChoice{8790};
constexpr PrefByte kPrefResolveAssetPaths{8792};
constexpr PrefByte kPrefAssetPathOption8793{8793};
constexpr PrefByte kPrefAssetPathOption8794{8794};
constexpr PrefByte kPrefAssetPathOption8795{8795};

// Picture and asset search paths: ten C strings of 1,024 bytes.
constexpr PrefBytes kPrefSearchPaths{8796, 10240};
constexpr int32 kSearchPathCount = 10;
constexpr int32 kSearchPathSize = 1024;
constexpr PrefCString SearchPath(int32 index) { return PrefCString{kPrefSearchPaths.offset + index * kSearchPathSize, kSearchPathSize}; }

// Rules, walkers, data preview.
constexpr PrefByte kPrefRulesDialogOption{19041};
constexpr PrefByte kPrefRulesOn{19042};
constexpr PrefByte kPrefMergeOption19043{19043};
constexpr PrefByte kPrefMergeOption19044{19044};
constexpr PrefByte kPrefNoDataHandling{19045};
constexpr PrefByte kPrefPrefsDialogFlag19068{19068};
constexpr PrefByte kPrefUseRunItemList{19069};
constexpr PrefByte kPrefGroupPictureOption{19070};
constexpr PrefByte kPrefPdfPlacementOption{19071};
constexpr PrefByte kPrefTaggedTextOption{19072};
constexpr PrefByte kPrefPreviewPrintSimulation{19073};
constexpr PrefInt32 kPrefPreviewValue1{19076};  // -1 = host default
constexpr PrefInt32 kPrefPreviewValue2{19080};
constexpr PrefUInt32 kPrefMaxIndexFiles{19084};
constexpr PrefInt32 kPrefEncodingCheckBytes{19088};
constexpr PrefInt32 kPrefQuickSetupValue{19092};
constexpr PrefInt16 kPrefLastProductMode{19096};  // -1 none
constexpr PrefText kPrefNoReaderText19098{19098, 256};
constexpr PrefInt16 kPrefNoReader19354{19354};
constexpr PrefText kPrefNoReaderText19356{19356, 256};
constexpr PrefInt16 kPrefNoReader19612{19612};
constexpr PrefByte kPrefMergeOption19614{19614};
constexpr PrefByte kPrefMergeDialogOption19615{19615};
constexpr PrefByte kPrefPreviewEndOption{19616};

// The four mode-dependent fields (3129, 3133, 3144, 3156) as kept for the mode not active.
constexpr PrefBytes kPrefMergeModeValues{19617, 4};
constexpr PrefBytes kPrefCatalogModeValues{19621, 4};

constexpr PrefUInt32 kPrefPdfCropKind{19628};
constexpr PrefUInt16 kPrefPdfTransparentBackground{19632};
constexpr PrefByte kPrefTrimFieldSpaces{19636};
constexpr PrefByte kPrefTagMarksShown{19637};
constexpr PrefByte kPrefTagUnderlinesShown{19638};
constexpr PrefByte kPrefSetupListOption{19639};

// Module flags: not user settings. A full reset clears them except 19648; start-up sets three.
constexpr PrefBytes kPrefModuleFlags{19640, 14};
constexpr PrefByte kPrefModuleFlagPrice1{19640};       // price-text trimming may skip "$"
constexpr PrefByte kPrefModuleFlagPrice2{19641};
constexpr PrefByte kPrefModuleFlagStartup{19643};      // set by start-up
constexpr PrefByte kPrefCopyFitModulePresent{19644};   // the copy-fit module answered
// The auxiliary module's two availability flags; either one enables the chart pre-pass.
constexpr PrefByte kPrefAuxModulePresent1{19645};
constexpr PrefByte kPrefAuxModulePresent2{19646};
constexpr PrefByte kPrefModuleFlagStyles{19650};       // the styles module registered (request 585)
constexpr PrefByte kPrefModuleFlagTwoDBarcode{19651};  // the 2D-barcode module makes barcode frames
constexpr PrefByte kPrefModuleFlagReserved19648{19648};

// Passes, catalog runs and reports.
constexpr PrefByte kPrefReportOption19654{19654};
constexpr PrefInt16 kPrefNoReader19656{19656};
constexpr PrefUInt16 kPrefPassOption{19658};
constexpr PrefInt16 kPrefPassOrder{19660};  // one of the pass orders below
constexpr int16 kPassOrderBoth = 0;
constexpr int16 kPassOrderText = 1;    // the text pass only
constexpr int16 kPassOrderFrames = 2;  // the frames pass only
constexpr PrefByte kPrefCatalogUsesDocDefinition{19662};
constexpr PrefText kPrefCatalogDefinitionName{19663, 34};
constexpr PrefByte kPrefWalkerOption19698{19698};
constexpr PrefInt16 kPrefCatalogSetupChoice{19700};
constexpr PrefByte kPrefBatchDialogOption{19702};
constexpr PrefInt16 kPrefReportFileKind{19704};
constexpr PrefBytes kPrefReportColumns{19706, 12};
constexpr PrefInt16 kPrefLinkReportOption19718{19718};
constexpr PrefByte kPrefReportListOption{19720};
constexpr PrefText kPrefReportCreator{19721, 5};  // four characters read as a 32-bit creator code
constexpr PrefByte kPrefReportUnassignedKeys{19729};
constexpr PrefBytes kPrefReportOptions{19730, 4};

// Export preferences: one 280-byte block that the export dialog edits whole.
constexpr PrefBytes kPrefExportPrefs{19734, 280};
constexpr PrefByte kPrefExportFlag19735{19735};
constexpr PrefByte kPrefExportFlag19736{19736};
constexpr PrefInt16 kPrefExportChoice19738{19738};
constexpr PrefInt16 kPrefExportChoice19740{19740};
constexpr PrefInt16 kPrefExportChoice19742{19742};
constexpr PrefInt16 kPrefExportChoice19744{19744};
constexpr PrefBytes kPrefExportFlags19746{19746, 8};
constexpr PrefInt16 kPrefExportChoice19754{19754};
constexpr PrefByte kPrefExportSeparatorSet{19756};  // 1 when the separator text is not empty
constexpr PrefByte kPrefExportCheckBox19757{19757};
constexpr PrefText kPrefExportSeparator{19758, 256};

// Batches and the sequence tagger.
constexpr PrefByte kPrefCatalogBatchRun{20014};
constexpr PrefByte kPrefBatchOutputNameOption{20015};
constexpr PrefText kPrefBatchOutputSuffix{20016, 8};
constexpr PrefByte kPrefBatchStartOption{20024};
constexpr PrefInt16 kPrefPullWalkerOption20026{20026};
constexpr PrefInt16 kPrefPullWalkerOption20028{20028};
constexpr PrefInt16 kPrefCatalogMergeOption{20030};
constexpr PrefBytes kPrefSequenceTaggerChars{20033, 2};
constexpr PrefByte kPrefPaletteOption20035{20035};
constexpr PrefInt16 kPrefSequencePrefixMode{20036};
constexpr PrefText kPrefSequencePrefixText{20038, 256};
constexpr PrefInt16 kPrefSequenceSuffixMode{20294};
constexpr PrefText kPrefSequenceSuffixText{20296, 256};
constexpr PrefByte kPrefSkipDollarInPrices{20552};
constexpr PrefUInt16 kPrefSequenceTaggerOption20554{20554};
constexpr PrefInt32 kPrefPaletteListEntries{20556};
constexpr PrefInt16 kPrefSequenceTaggerMode{20560};
constexpr PrefInt16 kPrefPalettePopupChoice20564{20564};
constexpr PrefByte kPrefSequenceTaggerOption20566{20566};

// Link search-and-replace settings.
constexpr PrefBytes kPrefSearchReplace{20568, 448};
constexpr PrefInt16 kPrefSearchReplaceFlag20602{20602};
// On: a link that search and replace leaves without a key or extraction record loses its tag.
constexpr PrefByte kPrefSearchReplaceRemoveEmptied{20604};
constexpr PrefInt16 kPrefSearchReplaceFlag20670{20670};
constexpr PrefByte kPrefSearchReplaceFlag20705{20705};
// The rules of the search and replace (util/PlaceholderSearchReplace.h): each an enabled flag, a
// find text and a replacement (texts of at most 31 characters); the two key rules also an edit
// operation. The case flag (kPrefSearchReplaceFlag20705) rules the key rules' comparisons.
constexpr PrefByte kPrefSearchKeyRuleEnabled{20568};
constexpr PrefText kPrefSearchKeyRuleFind{20569, 32};
constexpr PrefInt16 kPrefSearchKeyRuleOperation = kPrefSearchReplaceFlag20602;
constexpr PrefText kPrefSearchKeyRuleReplacement{20605, 32};
constexpr PrefByte kPrefAuxiliaryKeyRuleEnabled{20637};
constexpr PrefText kPrefAuxiliaryKeyRuleFind{20638, 32};
constexpr PrefInt16 kPrefAuxiliaryKeyRuleOperation = kPrefSearchReplaceFlag20670;
constexpr PrefText kPrefAuxiliaryKeyRuleReplacement{20673, 32};
constexpr PrefByte kPrefSearchReplaceCaseFlag = kPrefSearchReplaceFlag20705;
constexpr PrefByte kPrefExtractionRecordRuleEnabled{20706};
constexpr PrefText kPrefExtractionRecordRuleFind{20707, 32};
constexpr PrefText kPrefExtractionRecordRuleReplacement{20739, 32};
constexpr PrefByte kPrefSearchCriteriaRuleEnabled{20771};
constexpr PrefText kPrefSearchCriteriaRuleFind{20772, 32};
constexpr PrefText kPrefSearchCriteriaRuleReplacement{20804, 32};
constexpr PrefByte kPrefStyleRecordRuleEnabled{20836};
constexpr PrefText kPrefStyleRecordRuleFind{20837, 32};
constexpr PrefText kPrefStyleRecordRuleReplacement{20869, 32};

constexpr PrefBytes kPrefNoReader21016{21016, 3};
constexpr PrefText kPrefNoReaderText22052{22052, 8};

// Palette and dialog state.
constexpr PrefInt16 kPrefPalettePopupChoice22116{22116};
constexpr PrefUInt16 kPrefDialogPopupChoice{22118};
constexpr PrefByte kPrefPaletteListExpanded{22120};  // merge mode; start-up sets it
constexpr PrefInt32 kPrefPaletteHeight{22124};       // 16.16 fixed point, merge mode
constexpr int32 kDefaultPaletteHeight = 256;         // the palette's expanded height in merge mode
constexpr PrefByte kPrefRulesOption22128{22128};
constexpr PrefByte kPrefNoReader22129{22129};
constexpr PrefByte kPrefSkipHeaderRecord{22130};
constexpr PrefByte kPrefNoReader22131{22131};
constexpr PrefInt32 kPrefProcessingMode{22132};  // a ProcessingMode (merge/engine/MergeValidation.h)
constexpr PrefInt32 kPrefNoReader22136{22136};
constexpr PrefByte kPrefPullWalkerOption22141{22141};

// The saved record range.
constexpr PrefByte kPrefSavedRangeSet{22145};
constexpr PrefInt32 kPrefSavedRangeFirst{22148};
constexpr PrefInt32 kPrefSavedRangeLast{22152};
constexpr PrefInt32 kPrefSavedRangeStep{22156};
constexpr PrefCString kPrefSavedRangeText{22160, 256};

constexpr PrefInt32 kPrefNoReader22416{22416};
constexpr PrefByte kPrefNoReader22421{22421};
// Three flag-and-name pairs set by the defaults; no reader.
constexpr PrefByte kPrefCopiesFlag{22422};
constexpr PrefText kPrefCopiesName{22423, 64};
constexpr PrefByte kPrefJobNameFlag{22487};
constexpr PrefText kPrefJobNameName{22488, 64};
constexpr PrefByte kPrefCopyFitFlag{22552};
constexpr PrefText kPrefCopyFitName{22553, 64};

// Output format of the next merge and the output-format table (10 rows of 84 bytes).
constexpr PrefInt32 kPrefOutputFormatCode{22620};
constexpr PrefInt32 kPrefOutputFormatVariant{22624};
constexpr PrefBytes kPrefOutputFormatTable{22628, 840};
constexpr int32 kOutputFormatRowCount = 10;
constexpr int32 kOutputFormatRowSize = 84;
constexpr int32 kBuiltInOutputFormatCode = 1000;
constexpr const char* kBuiltInOutputFormatNameKey = "0x1B9D00kTGPXPlexoraPSDriverNotInstalledKey";
constexpr int32 OutputFormatRowOffset(int32 row) { return kPrefOutputFormatTable.offset + row * kOutputFormatRowSize; }
constexpr PrefInt32 OutputFormatRowCode(int32 row) { return PrefInt32{OutputFormatRowOffset(row)}; }  // 0 = empty row
constexpr PrefInt32 OutputFormatRowKind(int32 row) { return PrefInt32{OutputFormatRowOffset(row) + 4}; }
constexpr PrefInt16 OutputFormatRowValue8(int32 row) { return PrefInt16{OutputFormatRowOffset(row) + 8}; }
constexpr PrefInt16 OutputFormatRowBuiltIn(int32 row) { return PrefInt16{OutputFormatRowOffset(row) + 10}; }
constexpr PrefInt16 OutputFormatRowValue12(int32 row) { return PrefInt16{OutputFormatRowOffset(row) + 12}; }
constexpr PrefText OutputFormatRowName(int32 row) { return PrefText{OutputFormatRowOffset(row) + 14, 64}; }
constexpr PrefInt32 OutputFormatRowModule(int32 row) { return PrefInt32{OutputFormatRowOffset(row) + 80}; }

// A 476-byte record with defaults and no reader in the plug-in's own code.
constexpr PrefBytes kPrefRecord24128{24128, 476};
constexpr PrefBytes kPrefRecord24128Flags{24128, 3};
constexpr PrefInt32 kPrefRecord24128Value24132{24132};
constexpr PrefBytes kPrefRecord24128Bytes24136{24136, 3};
constexpr PrefBytes kPrefRecord24128Bytes24142{24142, 5};
constexpr PrefInt32 kPrefRecord24128Value24152{24152};
constexpr PrefText kPrefRecord24128Name{24284, 256};

constexpr PrefByte kPrefPreviewDialogOption{24604};

// Sequence-page-items settings: three int16, three int32, two bytes and a byte flag.
constexpr PrefBytes kPrefSequencePageItems{24612, 24};
constexpr PrefInt16 kPrefSequencePageItems16a{24612};
constexpr PrefInt16 kPrefSequencePageItems16b{24614};
constexpr PrefInt16 kPrefSequencePageItems16c{24616};
constexpr PrefInt32 kPrefSequencePageItems32a{24620};
constexpr PrefInt32 kPrefSequencePageItems32b{24624};
constexpr PrefInt32 kPrefSequencePageItems32c{24628};
constexpr PrefByte kPrefSequencePageItemsFlag{24634};

// Record ranges of the main merge dialog.
constexpr PrefBytes kPrefRecentRanges{24636, 240};
constexpr int32 kRecentRangeCount = 10;
constexpr int32 kRecentRangeSize = 24;
constexpr PrefBytes RecentRange(int32 index) { return PrefBytes{kPrefRecentRanges.offset + index * kRecentRangeSize, kRecentRangeSize}; }
constexpr PrefCString kPrefCustomRangeText{24876, 1024};
constexpr PrefInt32 kPrefMergeDialogCopies{25912};
constexpr PrefInt32 kPrefMergeDialogSkipHeader{25916};
constexpr PrefInt32 kPrefMergeDialogRangeChoice{25920};

// Numbering utility and label sort.
constexpr PrefBytes kPrefNumberingTexts{25924, 256};
constexpr int32 kNumberingTextCount = 4;
constexpr PrefCString NumberingText(int32 index) { return PrefCString{kPrefNumberingTexts.offset + index * 64, 64}; }
constexpr PrefInt32 kPrefNumberingStart{26180};
constexpr PrefByte kPrefNumberingPadChar{26184};
constexpr PrefBytes kPrefLabelSort{26188, 16};
constexpr PrefInt32 kPrefLabelSortA{26188};
constexpr PrefInt32 kPrefLabelSortB{26192};
constexpr PrefInt32 kPrefLabelSortC{26196};
constexpr PrefInt16 kPrefLabelSortD{26200};
constexpr PrefInt16 kPrefLabelSortE{26202};

// Label sorting on (the stacked record order of the settings above), then record duplication:
// on; mode (0 one copy, 1 a fixed number, 2 and up copies from a variable link); the fixed
// number; the variable link that gives the copies.
constexpr PrefInt16 kPrefLabelSortOn{26204};
constexpr PrefByte kPrefRecordDuplicationOn{26208};
constexpr PrefInt32 kPrefDuplicationPopup{26212};
constexpr PrefInt32 kPrefDuplicationNumber{26216};
constexpr PrefText kPrefDuplicationText{26220, 255};
constexpr PrefByte kPrefSharedCloneEntries{26475};

// Last criteria and action of the variable-table and action-frame editors: {int32 type, C
// string[1024] item text (UTF-8), int32 argument} for the criteria, then the same for the action.
constexpr int32 kEditorSettingsSize = 2064;
constexpr PrefBytes kPrefVarTableEditor{26476, kEditorSettingsSize};
constexpr PrefBytes kPrefActionFrameEditor{28540, kEditorSettingsSize};
constexpr PrefInt32 EditorCriteriaType(PrefBytes editor) { return PrefInt32{editor.offset}; }
constexpr PrefCString EditorCriteriaText(PrefBytes editor) { return PrefCString{editor.offset + 4, 1024}; }
constexpr PrefInt32 EditorCriteriaArgument(PrefBytes editor) { return PrefInt32{editor.offset + 1028}; }
constexpr PrefInt32 EditorActionType(PrefBytes editor) { return PrefInt32{editor.offset + 1032}; }
constexpr PrefCString EditorActionText(PrefBytes editor) { return PrefCString{editor.offset + 1036, 1024}; }
constexpr PrefInt32 EditorActionArgument(PrefBytes editor) { return PrefInt32{editor.offset + 2060}; }

constexpr PrefByte kPrefNoReader30604{30604};
constexpr PrefInt32 kPrefNoReader30608{30608};
constexpr PrefInt32 kPrefNoReader30612{30612};

// ---- Layout checks ---------------------------------------------------------------------------

// Every top-level field in offset order; no two may overlap and all lie inside the block.
constexpr PrefExtent kMainPrefsLayout[] = {
    ExtentOf(kPrefHeaderName), ExtentOf(kPrefVersion), ExtentOf(kPrefNoReader36), ExtentOf(kPrefDefaultTexts),
    ExtentOf(kPrefWarnMissingPlacedFiles), ExtentOf(kPrefCopyFitOn), ExtentOf(kPrefCopyFitMethod),
    ExtentOf(kPrefWarnUnknownDocDefinition), ExtentOf(kPrefUseBuiltInDefinition), ExtentOf(kPrefNoReader3130),
    ExtentOf(kPrefPaletteDragOption), ExtentOf(kPrefNoReader3132), ExtentOf(kPrefTaggingOption),
    ExtentOf(kPrefNoReader3134), ExtentOf(kPrefPrefsDialogNumber), ExtentOf(kPrefPaletteOption3138),
    ExtentOf(kPrefCheckDataFileLayout), ExtentOf(kPrefTagColourByLink), ExtentOf(kPrefAffixWithStyleRecord),
    ExtentOf(kPrefShowProgress), ExtentOf(kPrefCatalogSetupOption), ExtentOf(kPrefFramesPassFirst),
    ExtentOf(kPrefNoReader3145), ExtentOf(kPrefIndexNumberTable), ExtentOf(kPrefPrefsDialogFlag3147),
    ExtentOf(kPrefPrefsDialogChoice), ExtentOf(kPrefAskMissingPicture), ExtentOf(kPrefPaletteOption3151),
    ExtentOf(kPrefLinkReportOption3152), ExtentOf(kPrefNoReader3153), ExtentOf(kPrefNoReader3154),
    ExtentOf(kPrefMergeWalkerOption), ExtentOf(kPrefPullWalkerOption3158), ExtentOf(kPrefTagUnderlinesInOutput),
    ExtentOf(kPrefStoreDefinitionText), ExtentOf(kPrefDefaultLinkRecord), ExtentOf(kPrefDefaultSearchCriteria),
    ExtentOf(kPrefDefaultStyleRecord), ExtentOf(kPrefVerifyDataFile), ExtentOf(kPrefPrefsDialogFlag8622),
    ExtentOf(kPrefPaletteActionOption), ExtentOf(kPrefPaletteOption8627), ExtentOf(kPrefPicturePlacementOption),
    ExtentOf(kPrefMergeOption8630), ExtentOf(kPrefReportEpsFonts), ExtentOf(kPrefSequencingMode),
    ExtentOf(kPrefOutputExtensions), ExtentOf(kPrefNoReader8756), ExtentOf(kPrefNamingSuffixPlace),
    ExtentOf(kPrefNamingSuffixSeparator), ExtentOf(kPrefNoSequenceNumber), ExtentOf(kPrefOutputSequenceNumber),
    ExtentOf(kPrefOpenJobDocuments), ExtentOf(kPrefHandOffOption8773), ExtentOf(kPrefHonourControlBoxes),
    ExtentOf(kPrefCountOnlyUsedSets), ExtentOf(kPrefSkipFlaggedSets), ExtentOf(kPrefHandOffOption8777),
    ExtentOf(kPrefHandOffOptionInverted), ExtentOf(kPrefCopyDocumentFonts), ExtentOf(kPrefBuildDocPageOption),
    ExtentOf(kPrefBuildDocRecordOption), ExtentOf(kPrefMergeOption1205), ExtentOf(kPrefBuildDocOption8785),
    ExtentOf(kPrefBuildDocMarker), ExtentOf(kPrefBuildDocChoice), ExtentOf(kPrefResolveAssetPaths),
    ExtentOf(kPrefAssetPathOption8793), ExtentOf(kPrefAssetPathOption8794), ExtentOf(kPrefAssetPathOption8795),
    ExtentOf(kPrefSearchPaths), ExtentOf(kPrefRulesDialogOption), ExtentOf(kPrefRulesOn),
    ExtentOf(kPrefMergeOption19043), ExtentOf(kPrefMergeOption19044), ExtentOf(kPrefNoDataHandling),
    ExtentOf(kPrefPrefsDialogFlag19068), ExtentOf(kPrefUseRunItemList), ExtentOf(kPrefGroupPictureOption),
    ExtentOf(kPrefPdfPlacementOption), ExtentOf(kPrefTaggedTextOption), ExtentOf(kPrefPreviewPrintSimulation),
    ExtentOf(kPrefPreviewValue1), ExtentOf(kPrefPreviewValue2), ExtentOf(kPrefMaxIndexFiles),
    ExtentOf(kPrefEncodingCheckBytes), ExtentOf(kPrefQuickSetupValue), ExtentOf(kPrefLastProductMode),
    ExtentOf(kPrefNoReaderText19098), ExtentOf(kPrefNoReader19354), ExtentOf(kPrefNoReaderText19356),
    ExtentOf(kPrefNoReader19612), ExtentOf(kPrefMergeOption19614), ExtentOf(kPrefMergeDialogOption19615),
    ExtentOf(kPrefPreviewEndOption), ExtentOf(kPrefMergeModeValues), ExtentOf(kPrefCatalogModeValues),
    ExtentOf(kPrefPdfCropKind), ExtentOf(kPrefPdfTransparentBackground), ExtentOf(kPrefTrimFieldSpaces),
    ExtentOf(kPrefTagMarksShown), ExtentOf(kPrefTagUnderlinesShown), ExtentOf(kPrefSetupListOption),
    ExtentOf(kPrefModuleFlags), ExtentOf(kPrefReportOption19654), ExtentOf(kPrefNoReader19656),
    ExtentOf(kPrefPassOption), ExtentOf(kPrefPassOrder), ExtentOf(kPrefCatalogUsesDocDefinition),
    ExtentOf(kPrefCatalogDefinitionName), ExtentOf(kPrefWalkerOption19698), ExtentOf(kPrefCatalogSetupChoice),
    ExtentOf(kPrefBatchDialogOption), ExtentOf(kPrefReportFileKind), ExtentOf(kPrefReportColumns),
    ExtentOf(kPrefLinkReportOption19718), ExtentOf(kPrefReportListOption), ExtentOf(kPrefReportCreator),
    ExtentOf(kPrefReportUnassignedKeys), ExtentOf(kPrefReportOptions), ExtentOf(kPrefExportPrefs),
    ExtentOf(kPrefCatalogBatchRun), ExtentOf(kPrefBatchOutputNameOption), ExtentOf(kPrefBatchOutputSuffix),
    ExtentOf(kPrefBatchStartOption), ExtentOf(kPrefPullWalkerOption20026), ExtentOf(kPrefPullWalkerOption20028),
    ExtentOf(kPrefCatalogMergeOption), ExtentOf(kPrefSequenceTaggerChars), ExtentOf(kPrefPaletteOption20035),
    ExtentOf(kPrefSequencePrefixMode), ExtentOf(kPrefSequencePrefixText), ExtentOf(kPrefSequenceSuffixMode),
    ExtentOf(kPrefSequenceSuffixText), ExtentOf(kPrefSkipDollarInPrices), ExtentOf(kPrefSequenceTaggerOption20554),
    ExtentOf(kPrefPaletteListEntries), ExtentOf(kPrefSequenceTaggerMode), ExtentOf(kPrefPalettePopupChoice20564),
    ExtentOf(kPrefSequenceTaggerOption20566), ExtentOf(kPrefSearchReplace), ExtentOf(kPrefNoReader21016),
    ExtentOf(kPrefNoReaderText22052), ExtentOf(kPrefPalettePopupChoice22116), ExtentOf(kPrefDialogPopupChoice),
    ExtentOf(kPrefPaletteListExpanded), ExtentOf(kPrefPaletteHeight), ExtentOf(kPrefRulesOption22128),
    ExtentOf(kPrefNoReader22129), ExtentOf(kPrefSkipHeaderRecord), ExtentOf(kPrefNoReader22131),
    ExtentOf(kPrefProcessingMode), ExtentOf(kPrefNoReader22136), ExtentOf(kPrefPullWalkerOption22141),
    ExtentOf(kPrefSavedRangeSet), ExtentOf(kPrefSavedRangeFirst), ExtentOf(kPrefSavedRangeLast),
    ExtentOf(kPrefSavedRangeStep), ExtentOf(kPrefSavedRangeText), ExtentOf(kPrefNoReader22416),
    ExtentOf(kPrefNoReader22421), ExtentOf(kPrefCopiesFlag), ExtentOf(kPrefCopiesName), ExtentOf(kPrefJobNameFlag),
    ExtentOf(kPrefJobNameName), ExtentOf(kPrefCopyFitFlag), ExtentOf(kPrefCopyFitName),
    ExtentOf(kPrefOutputFormatCode), ExtentOf(kPrefOutputFormatVariant), ExtentOf(kPrefOutputFormatTable),
    ExtentOf(kPrefRecord24128), ExtentOf(kPrefPreviewDialogOption), ExtentOf(kPrefSequencePageItems),
    ExtentOf(kPrefRecentRanges), ExtentOf(kPrefCustomRangeText), ExtentOf(kPrefMergeDialogCopies),
    ExtentOf(kPrefMergeDialogSkipHeader), ExtentOf(kPrefMergeDialogRangeChoice), ExtentOf(kPrefNumberingTexts),
    ExtentOf(kPrefNumberingStart), ExtentOf(kPrefNumberingPadChar), ExtentOf(kPrefLabelSort),
    ExtentOf(kPrefLabelSortOn), ExtentOf(kPrefRecordDuplicationOn), ExtentOf(kPrefDuplicationPopup),
    ExtentOf(kPrefDuplicationNumber), ExtentOf(kPrefDuplicationText), ExtentOf(kPrefSharedCloneEntries),
    ExtentOf(kPrefVarTableEditor), ExtentOf(kPrefActionFrameEditor), ExtentOf(kPrefNoReader30604),
    ExtentOf(kPrefNoReader30608), ExtentOf(kPrefNoReader30612),
};

constexpr bool MainPrefsLayoutIsOrderedAndDisjoint() {
    return LayoutIsOrderedAndDisjoint(kMainPrefsLayout, kMainPrefsSize);
}

static_assert(MainPrefsLayoutIsOrderedAndDisjoint(), "preference fields overlap, are out of order or pass the block's end");
static_assert(kPrefNoReader30612.offset + 4 == kMainPrefsSize, "the last field ends the block");
static_assert(kDefaultTextGroupCount * kDefaultTextGroupSize == kPrefDefaultTexts.size, "2 x 6 entries of 257 bytes");
static_assert(DefaultTextEntryOffset(1, 0) == 1582, "group 1 of the default texts starts at 1582");
static_assert(kOutputExtensionRowCount * kOutputExtensionRowSize == kPrefOutputExtensions.size, "10 rows of 12 bytes");
static_assert(kSearchPathCount * kSearchPathSize == kPrefSearchPaths.size, "10 paths of 1,024 bytes");
static_assert(kOutputFormatRowCount * kOutputFormatRowSize == kPrefOutputFormatTable.size, "10 rows of 84 bytes");
static_assert(ExtentOf(OutputFormatRowName(0)).offset + 64 <= OutputFormatRowModule(0).offset, "row name before the module code");
static_assert(kRecentRangeCount * kRecentRangeSize == kPrefRecentRanges.size, "10 ranges of 24 bytes");
static_assert(kNumberingTextCount * 64 == kPrefNumberingTexts.size, "4 texts of 64 bytes");
static_assert(EditorActionArgument(kPrefVarTableEditor).offset + 4 == kPrefVarTableEditor.offset + kEditorSettingsSize,
              "criteria and action records fill the editor settings");
// Fields inside records lie inside their record.
static_assert(Inside(ExtentOf(kPrefDefaultLinkName1), ExtentOf(kPrefDefaultLinkRecord)) &&
                  Inside(ExtentOf(kPrefDefaultLinkName2), ExtentOf(kPrefDefaultLinkRecord)) &&
                  Inside(ExtentOf(kPrefDefaultLinkName3), ExtentOf(kPrefDefaultLinkRecord)) &&
                  Inside(ExtentOf(kPrefDefaultLinkWord3818), ExtentOf(kPrefDefaultLinkRecord)) &&
                  Inside(ExtentOf(kPrefDefaultLinkWord5916), ExtentOf(kPrefDefaultLinkRecord)) &&
                  Inside(ExtentOf(kPrefDefaultLinkValue5990), ExtentOf(kPrefDefaultLinkRecord)) &&
                  Inside(ExtentOf(kPrefDefaultLinkWord5994), ExtentOf(kPrefDefaultLinkRecord)),
              "default link fields inside the link record");
static_assert(kPrefDefaultLinkName1.offset + kPrefDefaultLinkName1.size <= kPrefDefaultLinkName2.offset &&
                  kPrefDefaultLinkName2.offset + kPrefDefaultLinkName2.size <= kPrefDefaultLinkName3.offset,
              "the three default link names do not overlap");
static_assert(Inside(ExtentOf(kPrefDefaultStyleRecordFlag), ExtentOf(kPrefDefaultStyleRecord)), "style flag inside its record");
static_assert(Inside(ExtentOf(kPrefModuleFlagPrice1), ExtentOf(kPrefModuleFlags)) &&
                  Inside(ExtentOf(kPrefCopyFitModulePresent), ExtentOf(kPrefModuleFlags)) &&
                  Inside(ExtentOf(kPrefModuleFlagReserved19648), ExtentOf(kPrefModuleFlags)) &&
                  Inside(ExtentOf(kPrefModuleFlagTwoDBarcode), ExtentOf(kPrefModuleFlags)),
              "module flags inside their group");
static_assert(Inside(ExtentOf(kPrefExportFlag19735), ExtentOf(kPrefExportPrefs)) &&
                  Inside(ExtentOf(kPrefExportFlags19746), ExtentOf(kPrefExportPrefs)) &&
                  Inside(ExtentOf(kPrefExportChoice19754), ExtentOf(kPrefExportPrefs)) &&
                  Inside(ExtentOf(kPrefExportSeparator), ExtentOf(kPrefExportPrefs)) &&
                  kPrefExportSeparator.offset + kPrefExportSeparator.size == kPrefExportPrefs.offset + kPrefExportPrefs.size,
              "export fields fill their block");
static_assert(Inside(ExtentOf(kPrefSearchReplaceFlag20602), ExtentOf(kPrefSearchReplace)) &&
                  Inside(ExtentOf(kPrefSearchReplaceFlag20705), ExtentOf(kPrefSearchReplace)),
              "search-and-replace flags inside their record");
static_assert(kPrefSearchKeyRuleFind.offset + kPrefSearchKeyRuleFind.size <= kPrefSearchKeyRuleOperation.offset &&
                  kPrefSearchReplaceRemoveEmptied.offset + 1 == kPrefSearchKeyRuleReplacement.offset &&
                  kPrefSearchKeyRuleReplacement.offset + kPrefSearchKeyRuleReplacement.size == kPrefAuxiliaryKeyRuleEnabled.offset &&
                  kPrefAuxiliaryKeyRuleFind.offset + kPrefAuxiliaryKeyRuleFind.size == kPrefAuxiliaryKeyRuleOperation.offset &&
                  kPrefAuxiliaryKeyRuleReplacement.offset + kPrefAuxiliaryKeyRuleReplacement.size == kPrefSearchReplaceCaseFlag.offset &&
                  kPrefExtractionRecordRuleFind.offset + 32 == kPrefExtractionRecordRuleReplacement.offset &&
                  kPrefExtractionRecordRuleReplacement.offset + 32 == kPrefSearchCriteriaRuleEnabled.offset &&
                  kPrefSearchCriteriaRuleReplacement.offset + 32 == kPrefStyleRecordRuleEnabled.offset &&
                  Inside(ExtentOf(kPrefStyleRecordRuleReplacement), ExtentOf(kPrefSearchReplace)),
              "search-and-replace rules follow each other inside their record");
static_assert(Inside(ExtentOf(kPrefRecord24128Name), ExtentOf(kPrefRecord24128)) &&
                  Inside(ExtentOf(kPrefRecord24128Value24152), ExtentOf(kPrefRecord24128)),
              "record 24128 fields inside it");
static_assert(Inside(ExtentOf(kPrefSequencePageItemsFlag), ExtentOf(kPrefSequencePageItems)) &&
                  Inside(ExtentOf(kPrefSequencePageItems32c), ExtentOf(kPrefSequencePageItems)),
              "sequence-page-items fields inside their record");
static_assert(kPrefLabelSortE.offset + 2 == kPrefLabelSort.offset + kPrefLabelSort.size, "label sort fields fill 16 bytes");

// ---- The block -------------------------------------------------------------------------------

// The accessors (ByteRecord.h) store integers little-endian, the file format's byte order.
class MainPrefsBlock : public ByteRecord<kMainPrefsSize> {
public:
    // The header ("PX Tag Display" and version 209) is there.
    bool HasCurrentHeader() const;
};
static_assert(sizeof(MainPrefsBlock) == kMainPrefsSize, "the block is its bytes and nothing else");

// The plug-in's preferences: all zero until LoadPrefsFile, valid until the plug-in is unloaded.
// Every plug-in and test program compiling the engine in has exactly one block, defined in
// MainPrefsBlock.cpp.
extern MainPrefsBlock MainPrefs;
