// Frame asset placement; see FrameAssetPlacement.h.
#include "FrameAssetPlacement.h"

#include "AssetCollection.h"
#include "AssetHelpers.h"
#include "DataSourceInfo.h"
#include "DocumentDefinitions.h"
#include "FieldData.h"
#include "FileChoosers.h"
#include "IDataBase.h"
#include "IHierarchy.h"
#include "IPageItemData.h"
#include "ITextModel.h"
#include "ItemMarks.h"
#include "LabelPlaceholders.h"
#include "LayoutUtils.h"
#include "LinkDeletion.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeAssets.h"
#include "MergeLaunch.h"
#include "MergeRunState.h"
#include "Messages.h"
#include "PageItemCommands.h"
#include "PageItemGeometry.h"
#include "PageItemInfo.h"
#include "PlaceIntoFrame.h"
#include "PlacedPictureRecords.h"
#include "PlacedPictures.h"
#include "PlainTextTags.h"
#include "PreflightAssets.h"
#include "StoryText.h"
#include "TextEncoding.h"
#include "TextUtils.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

static_assert(kFrameAssetDamaged == kImportFileRefused && kFramePdfPageImportFailed == kImportOtherPdfPage,
              "an import's result is the frame's result code");

namespace {

// The texts this step shows or puts into frames.
constexpr const char* kMissingFileMessageKey = "0x1B9B00kTGPXMsgStr90Key";
constexpr const char* kPdfPlaceErrorKey = "0x1B9B00kTGPXPDFPlaceErrorStringKey";
constexpr const char* kFilePlaceErrorKey = "0x1B9E00kTGPXFilePlaceErrorContinuePromptMsgKey";
constexpr const char* kPdfPageImportErrorKey = "0x1B9B00kTGPXPDFPageImportErrorKey";
constexpr const char* kGroupPictureErrorPart1Key = "0x1B9B00kTGPXGroupPictureImportErrPart1Key";
constexpr const char* kGroupPictureErrorPart2Key = "0x1B9B00kTGPXGroupPictureImportErrPart2Key";
constexpr const char* kBoxDeletedKey = "0x1B9B00kTGPXBoxDeletedStringKey";

// The answers of the missing-file question (ShowMissingFilePrompt).
enum MissingFileAnswer : int16 {
    kAnswerContinue = 0,
    kAnswerAbort = 1,
    kAnswerNoMorePrompts = 2,
    kAnswerChooseFile = 3,
};

// An extraction record's `missingasset`: what becomes of a frame whose asset is missing.
constexpr int16 kMissingAssetLeaveFrame = 1;
constexpr int16 kMissingAssetDeleteFrame = 2;
constexpr int16 kMissingAssetReplacement = 3;
// An extraction record's `nodata` handling in a frame.
constexpr int16 kNoDataPutClone = 1;
constexpr int16 kNoDataDeleteFrame = 2;
// The group picture's `importPosition` that counts its items among the run's placed items.
constexpr int16 kImportPositionCounted = 1;

PMString Translated(const char* key) {
    PMString text(key);
    (void)text.Translate();  // a key without a translation shows as it stands
    return text;
}

PMString FromUTF8(const std::string& utf8) {
    PMString text;
    text.SetUTF16String(UTF8ToWide(utf8));  // bad sequences become U+FFFD
    text.SetTranslatable(false);
    return text;
}

// Bytes of the link's encoding as a host string: UTF-8 for a UTF-8 source, else the platform's.
PMString FromLinkBytes(const std::string& bytes, const LinkStepState& link) {
    if (link.sourceIsUTF8 == 1) return FromUTF8(bytes);
    PMString text;
    text.SetUTF16String(Windows1252ToUTF16(bytes));
    text.SetTranslatable(false);
    return text;
}

bool IsLineTest(const LinkStepState& link) { return link.mergeKind == kMergeKindLineTest; }

int16 LinkType(const LinkStepState& link) { return link.extractionRecord ? link.extractionRecord->type : 0; }

// The link may change its frame: it updates content, has data, and is neither collected only nor
// locked.
bool MayChangeFrame(const LinkStepState& link) {
    return link.updateContent && link.fetchedData && !link.collectingAssets && !link.linkLocked;
}

// Catalog processing, or a merge-mode job that places barcode images.
bool PlacesBarcodeImages(const LinkStepState& link) {
    return link.mergeKind == kMergeKindCatalog || (link.mergeKind == kMergeKindMerge && IsPlacingMergeJob());
}

bool IsTextFrame(const UIDRef& item) {
    InterfacePtr<IGraphicFrameData> data(item, UseDefaultIID());
    return data && data->HasTextContent();
}

// A frame whose content kind is a placed picture's: not a text frame (the placed-picture reuse
// admits only these; a text frame's placement is its story).
bool AdmitsPictureReuse(const UIDRef& item) {
    InterfacePtr<IGraphicFrameData> data(item, UseDefaultIID());
    return data && !data->HasTextContent();
}

int32 FrameContentKind(const UIDRef& item) {
    InterfacePtr<IGraphicFrameData> data(item, UseDefaultIID());
    return data ? static_cast<int32>(data->GetContentType()) : -1;
}

// The value as the name of an asset: UTF-8 for a UTF-8 source, else the platform encoding.
std::string NameBytes(const PMString& value, const LinkStepState& link) {
    if (link.sourceIsUTF8 == 1) return value.GetUTF8String();
    return UTF16ToWindows1252(value.GetUTF16String());
}

// The text a frame shows in place of its asset: a text frame's story, any other frame's picture of
// the text. A frame that cannot take it keeps what it showed, and the run goes on: the marker is
// the run's notice of the frame, the asset problem itself is recorded for the run by the walker.
void PutTextIntoFrame(const UIDRef& item, const PMString& text, int32 pdfPage) {
    if (IsTextFrame(item)) {
        (void)SetTextFrameText(item, text);  // see above: the frame keeps its text
        return;
    }
    (void)PlaceTextInGraphicFrame(item, text, !IsCatalogBatchRun(), pdfPage);  // likewise
}

// Deletes the page item with the host's delete command; a refused delete leaves it as it was.
void DeleteFrame(const UIDRef& item) { (void)DeletePageItem(item); }  // the frame stays

// Resolves `name` (bytes of the link's encoding) as the walker's asset: the resolved path, found,
// kind, status and index, the collected reference and the counted use. The running status.
int16 ResolveAssetName(FrameAsset& asset, LinkStepState& link, const std::string& name, int16 status) {
    if (status != 0) return status;
    AssetResolveOptions options;
    options.utf8 = link.sourceIsUTF8 == 1;
    char* folder = nullptr;
    bool subFolders = false;
    bool enabled = false;
    status = GetPictureSearchSettings(link.definition, &folder, &subFolders, &enabled, status);
    if (status != 0) {
        FreeMemoryBlock(folder);
        return status;
    }
    const std::string searchFolder = enabled && folder ? folder : "";
    FreeMemoryBlock(folder);
    options.searchFolder = searchFolder.c_str();
    options.searchSubfolders = subFolders;
    options.masterSpreads = MainPrefs.Get(kPrefPdfPlacementOption) != 0 && LinkType(link) == kLinkTypeGroupPicture;
    options.useTable = true;
    options.barcodeImage = asset.barcodeImage;
    options.downloadMode = link.collectingAssets ? kAssetUrlProbe : kAssetUrlDownload;

    ResolvedMergeAsset answer;
    status = ResolveMergeAssetPath(link.item.GetDataBase(), name.c_str(), options, answer, status);
    if (status != 0) return status;
    asset.assetFound = answer.found;
    asset.assetKind = answer.kind;
    asset.assetStatus = answer.fetch;
    asset.assetIndex = answer.tableIndex;

    const unsigned char* recordName = link.extractionRecord ? link.extractionRecord->name : nullptr;
    const int32 recordType = link.extractionRecord ? link.extractionRecord->type : 0;
    status = CollectAsset(recordName, recordType, kCollectedFrameAsset, name.c_str(), static_cast<int32>(name.size()),
                          link.sourceIsUTF8, asset.assetIndex, nullptr, status);
    RecordFrameAssetUse(link.item.GetUID(), asset.assetIndex, asset.pdfPage, asset.pdfCrop, asset.pdfTransparent);
    if (asset.assetFound) asset.value = FromUTF8(answer.path);
    return status;
}

// Answer 3 of a question: the file the user picks, empty when the chooser was cancelled.
std::string ChooseReplacementFile() {
    std::string path;
    int32 filterIndex = 0;
    const std::vector<FileFilter> filters = {{"All Files", "*"}};
    if (!FileChoosers::ChooseFileToOpen(Translated(kChooseFileButtonTitleKey), filters, filterIndex, true, path))
        return std::string();
    return path;
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) return false;
    return true;
}

// The file name of a path (what follows its last '/').
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Imports the file into the frame and, while the run reuses pictures, records it in the table and
// marks the frame with the entry (-1 when nothing could be recorded).
int16 ImportAndRecord(FrameAsset& asset, LinkStepState& link, const std::string& path, bool barcodeImage,
                      bool reuse) {
    PlaceIntoFrameOptions options;
    options.picturePosition = asset.picturePosition;
    options.barcodeImage = barcodeImage;
    options.pdfPage = asset.pdfPage;
    options.pdfCrop = asset.pdfCrop;
    options.pdfTransparent = asset.pdfTransparent;
    options.hAlign = asset.hAlign;
    options.vAlign = asset.vAlign;
    int16 result = ImportFileIntoFrame(link.item.GetDataBase(), path.c_str(), link.item.GetUID(), options);
    // A step the host refused after reading the file (placing, removing the old items, fitting,
    // the clipping path) leaves the frame not as the link asks: a failed placement, marked or asked
    // about as a damaged file is.
    if (result != 0 && result != kImportOtherPdfPage) result = kFrameAssetDamaged;
    // A refused file left the frame's old content: that is no placement of this file.
    if (!reuse || result == kFrameAssetDamaged) return result;
    uint8 flag = 0;
    const int32 contentNumber = GetPlacedContentInfo(link.item, &flag);
    if (contentNumber != 0 && flag != 1) return result;
    const int32 index = RecordPlacedPicture(link.item, FromUTF8(path), asset.picturePosition, asset.pdfPage);
    // The mark is what output modules read; a frame that cannot carry it is placed all the same.
    (void)SetPlacedPictureIndex(link.item, index, kPlacedPictureRecorded);
    return result;
}

// An article's frame: its story's plain-text tags become data tags under the record's key.
void FinishArticleFrame(FrameAsset& asset, LinkStepState& link) {
    if (!IsTextFrame(link.item)) return;
    // A frame whose tags cannot be converted keeps them as text; its links still take the key.
    (void)ConvertTextFrameTags(link.item);
    (void)ChangeTextFrameKeys(link.item, asset.keyText);  // the count of links changed
}

// Places a linked text file (an article) into a text frame: its story's text is replaced.
int16 ImportArticle(LinkStepState& link, const std::string& path) {
    const UIDRef story = TextUtils::GetStoryOfFrame(link.item);
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    const int32 length = TextUtils::GetTotalLength(story);
    if (!model || length < 1) return kFrameAssetDamaged;
    int32 start = 0;
    int16 inserted = 0;
    int32 insertedLength = 0;
    // The path is resolved already (and remembered by that resolution).
    LinkedTextFileImport options;
    options.search.remember = false;
    return ImportTextFileIntoStory(model, &start, length - 1, path, options, &inserted, &insertedLength) == kSuccess
               ? kFrameAssetPlaced
               : kFrameAssetDamaged;
}

}  // namespace

void ResetFrameAsset(FrameAsset& asset) {
    FrameAsset fresh;
    fresh.articlePromptFlag = asset.articlePromptFlag;
    fresh.picturePromptFlag = asset.picturePromptFlag;
    fresh.totalCount = asset.totalCount;
    std::memcpy(fresh.keyText, asset.keyText, sizeof fresh.keyText);
    fresh.rulePdfPage = asset.rulePdfPage;
    asset = fresh;
}

void RecordFrameAssetUse(UID frame, int32 assetIndex, int32 pdfPage, int32 pdfCrop, int16 pdfTransparent) {
    if (!IsCollectingAssets()) return;
    AddPreflightFrameAssetUse(frame, assetIndex, pdfPage, pdfCrop, pdfTransparent);
}

int16 ResolveFrameAsset(FrameAsset& asset, LinkStepState& link, int16 status) {
    if (status != 0 || IsLineTest(link)) return status;

    if (MainPrefs.Get(kPrefModuleFlagTwoDBarcode) != 0 && link.data) {
        const bool notPreflight = GetRunJobCode() != kMergeResultPreflightReport;
        const bool placing = MayChangeFrame(link) && PlacesBarcodeImages(link);
        void* data = link.data;
        uint8 made = 0;
        status = RenderBarcodeImageForLink(link.item, notPreflight, placing, &data, &link.dataLength, &made, 0,
                                           nullptr, status);
        link.data = static_cast<uint8*>(data);
        asset.barcodeImage = made != 0;
        if (status != 0) return status;
    }

    // The value as a host string: the data up to its end or its first zero byte.
    std::string bytes;
    if (link.data && link.dataLength > 0) {
        const char* data = reinterpret_cast<const char*>(link.data);
        bytes.assign(data, strnlen(data, static_cast<size_t>(link.dataLength)));
    }
    asset.value = FromLinkBytes(bytes, link);

    const ExtractionRecord* record = link.extractionRecord;
    asset.picturePosition = record ? record->picturePosition : 0;
    asset.hAlign = record ? record->hAlign : 0;
    asset.vAlign = record ? record->vAlign : 0;

    // Options the frame's tag data cannot give keep the ones before (the preferences' at reset).
    (void)GetPdfPlaceOptions(link.item, &asset.pdfPage, &asset.pdfCrop, &asset.pdfTransparent);
    if (asset.rulePdfPage != -1) asset.pdfPage = asset.rulePdfPage;

    if (link.fetchStatus != kFetchFound) {
        const bool noDataNamesFile = link.fetchStatus == kFetchNoData && !asset.value.IsEmpty() && record &&
                                     record->nodata == kNoDataUseString;
        if (!noDataNamesFile) {
            RecordFrameAssetUse(link.item.GetUID(), -1, asset.pdfPage, asset.pdfCrop, asset.pdfTransparent);
            return 0;
        }
        link.fetchStatus = kFetchFound;
    }

    // The name is resolved whole: a name too long for a path is not found, never cut to another.
    return ResolveAssetName(asset, link, NameBytes(asset.value, link), status);
}

bool GetCurrentLinkPath(const UIDRef& item, PMString* path) {
    if (path) path->Clear();
    IDataBase* db = item.GetDataBase();
    if (!db || !db->IsValidUID(item.GetUID())) return false;
    InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
    if (!hierarchy || hierarchy->GetChildCount() < 1) return true;
    InterfacePtr<IPlacedGraphicData> graphic(UIDRef(db, hierarchy->GetChildUID(0)), UseDefaultIID());
    if (graphic && path) {
        *path = graphic->GetLinkPath();
        path->SetTranslatable(false);
    }
    return true;
}

bool UseReplacementAsset(FrameAsset& asset, LinkStepState& link) {
    const ExtractionRecord* record = link.extractionRecord;
    if (!record || record->missingasset != kMissingAssetReplacement) return asset.assetFound;
    const std::string replacement(record->missingassetstring,
                                  strnlen(record->missingassetstring, sizeof record->missingassetstring));
    if (replacement.empty()) {
        asset.value = PMString(kNoReplacementAssetText);
        asset.value.SetTranslatable(false);
        return asset.assetFound;
    }
    asset.assetIndex = -1;
    asset.assetFound = false;
    // A resolution that failed (no memory, a search folder that cannot be read) finds nothing.
    (void)ResolveAssetName(asset, link, replacement, 0);
    if (!asset.assetFound) {
        asset.value = FromLinkBytes(replacement, link);
    }
    return asset.assetFound;
}

int16 DecideAndPlace(FrameAsset& asset, LinkStepState& link, const PlacementPermissions& permissions) {
    if (permissions.collecting) {
        asset.value = asset.currentPath;
        if (permissions.placeAllowed && !asset.assetFound) {
            (void)UseReplacementAsset(asset, link);  // a use is counted either way
            return kFrameAssetMissing;
        }
        return kFrameAssetPlaced;
    }
    if (!permissions.placeAllowed) {
        asset.value = asset.currentPath;
        return kFrameAssetPlaced;
    }
    if (!asset.assetFound) {
        if (AreMissingFileQuestionsOff()) return kFrameAssetMissing;
        if (!permissions.questionAllowed) return UseReplacementAsset(asset, link) ? PlaceAssetFile(asset, link, permissions.barcodeImage)
                                                                                   : kFrameAssetMissing;
        if (MainPrefs.Get(kPrefNoDataHandling) == 0 && IsNoDataPlaceholderText(asset.value)) return kFrameAssetMissing;
        const unsigned char* recordName = link.extractionRecord ? link.extractionRecord->name : nullptr;
        int16 answer = ShowMissingFilePrompt(PMString(kMissingFileMessageKey), asset.value, recordName,
                                             &asset.assetStatus);
        std::string chosen;
        if (answer == kAnswerChooseFile) {
            chosen = ChooseReplacementFile();
            if (chosen.empty()) answer = kAnswerContinue;  // a cancelled chooser continues
        }
        switch (answer) {
        case kAnswerAbort: link.stopFlag |= 1; return kFrameAssetPlaced;
        case kAnswerNoMorePrompts: {
            int16* flag = LinkType(link) == kLinkTypeArticle && asset.articlePromptFlag ? asset.articlePromptFlag
                                                                                         : asset.picturePromptFlag;
            if (flag) *flag = 0;
            break;
        }
        case kAnswerChooseFile: {
            const std::string oldName = NameBytes(asset.value, link);
            asset.value = FromUTF8(chosen);
            asset.assetKind = EndsWithNoCase(chosen, ".indd") || EndsWithNoCase(chosen, ".gp")
                                  ? kAssetDocumentOrGroupPicture
                                  : kAssetOtherFile;
            // A chosen path too long for the table is placed all the same, whole; the table's entry
            // tells why it does not keep it.
            (void)RememberResolvedAsset(oldName.c_str(), chosen, link.sourceIsUTF8 == 1, asset.assetKind, nullptr,
                                        &asset.assetIndex);
            asset.assetFound = true;
            return PlaceAssetFile(asset, link, permissions.barcodeImage);
        }
        default: break;
        }
        return UseReplacementAsset(asset, link) ? PlaceAssetFile(asset, link, permissions.barcodeImage)
                                                : kFrameAssetMissing;
    }
    return PlaceAssetFile(asset, link, permissions.barcodeImage);
}

int16 PlaceAssetFile(FrameAsset& asset, LinkStepState& link, bool barcodeImage) {
    const std::string path = asset.value.GetUTF8String();
    const int16 type = LinkType(link);
    const int32 kindBefore = FrameContentKind(link.item);
    const bool reuse = IsPlacedPictureReuseOn() && AdmitsPictureReuse(link.item) && type != kLinkTypeGroupPicture;
    int16 result = kFrameAssetPlaced;

    if (type == kLinkTypeGroupPicture) {
        int32 cloned = 0;
        if (FindPreflightAssetClone(link.item, path.c_str(), asset.pdfPage, asset.pdfCrop, asset.pdfTransparent,
                                    &cloned) != 0)
            return kFrameAssetPlaced;
        int32 count = 0;
        if (PlaceGroupPictureInFrame(link.item, asset.assetKind, path, asset.keyText, &count, link.extractionRecord,
                                     nullptr) != 0) {
            PMString message = Translated(kGroupPictureErrorPart1Key);
            message.Append(FromUTF8(FileNameOf(path)));
            message.Append(Translated(kGroupPictureErrorPart2Key));
            message.SetTranslatable(false);
            ReportErrorString(message);
            return kGroupPictureImportFailed;
        }
        if (asset.totalCount) *asset.totalCount += count;
        if (link.extractionRecord && link.extractionRecord->importPosition == kImportPositionCounted)
            AddRunPlacedItemCount(count);
        return kFrameAssetPlaced;
    }

    if (reuse) {
        int32 index = -1;
        if (FindPlacedPictureEntryByPath(link.item, path.c_str(), asset.picturePosition, &index, asset.pdfPage)) {
            // As for a recorded entry: the frame is placed all the same without its mark.
            (void)SetPlacedPictureIndex(link.item, index, kPlacedPictureReused);
            return kFrameAssetPlaced;
        }
    }

    int32 cloned = 0;
    if (FindPreflightAssetClone(link.item, path.c_str(), asset.pdfPage, asset.pdfCrop, asset.pdfTransparent,
                                &cloned) == 0) {
        result = type == kLinkTypeArticle && IsTextFrame(link.item) ? ImportArticle(link, path)
                                                                     : ImportAndRecord(asset, link, path, barcodeImage, reuse);
    }
    if (FrameContentKind(link.item) != kindBefore) AddContentChangedFrame(link.item);
    if (type == kLinkTypeArticle) FinishArticleFrame(asset, link);
    return result;
}

void MarkFailedAsset(FrameAsset& asset, LinkStepState& link, bool questionFlag, bool barcodeImage) {
    if (asset.resultCode == kGroupPictureImportFailed) {
        link.stopFlag |= 1;
        SetRunResult(kGroupPictureRunResult);
        return;
    }
    if (link.mergeKind == kMergeKindMerge && GetRunJobCode() == kMergeResultOutputFormat &&
        IsImagePassThrough(link.item) && TogglePassThroughMark(link.item) != 0) {
        // The mark goes with the picture that failed; a mark that cannot be taken off would hand the
        // failed frame on to the output as it is, so the run stops instead.
        link.stopFlag |= 1;
        return;
    }

    if (asset.resultCode == kFrameAssetDamaged) {
        if (!AreMissingFileQuestionsOff() && MainPrefs.Get(kPrefWarnMissingPlacedFiles) != 0 && questionFlag) {
            const std::string path = asset.value.GetUTF8String();
            std::string lower = FileNameOf(path);
            const bool pdf = EndsWithNoCase(lower, ".pdf");
            // The damaged file may be replaced by one the user chooses, as a missing one may.
            int16 answer = ShowMissingFilePrompt(PMString(pdf ? kPdfPlaceErrorKey : kFilePlaceErrorKey),
                                                 FromUTF8(FileNameOf(path)), nullptr);
            std::string chosen;
            if (answer == kAnswerChooseFile) {
                chosen = ChooseReplacementFile();
                if (chosen.empty()) answer = kAnswerContinue;
            }
            if (answer == kAnswerAbort) {
                link.stopFlag |= 1;
                return;
            }
            if (answer == kAnswerNoMorePrompts && asset.picturePromptFlag) *asset.picturePromptFlag = 0;
            if (answer == kAnswerChooseFile) {
                asset.value = FromUTF8(chosen);
                asset.resultCode = PlaceAssetFile(asset, link, barcodeImage);
            }
        }
        const ExtractionRecord* record = link.extractionRecord;
        if (asset.resultCode != 0 && record && record->missingasset == kMissingAssetReplacement) {
            asset.assetFound = false;
            if (UseReplacementAsset(asset, link)) asset.resultCode = PlaceAssetFile(asset, link, barcodeImage);
        }
        if (asset.resultCode == 0) return;
    }

    if (!MayChangeFrame(link)) return;
    const bool fileFailed =
        asset.resultCode == kFrameAssetDamaged || asset.resultCode == kFramePdfPageImportFailed;
    if (MainPrefs.Get(kPrefPicturePlacementOption) == 0 && !fileFailed) return;

    const int16 missingAsset = link.extractionRecord ? link.extractionRecord->missingasset : 0;
    if (asset.resultCode != kFramePdfPageImportFailed) {
        if (missingAsset == kMissingAssetLeaveFrame) return;
        if (missingAsset == kMissingAssetDeleteFrame) {
            DeleteFrame(link.item);
            return;
        }
    }
    PMString marker;
    if (asset.resultCode == kFramePdfPageImportFailed) {
        marker = Translated(kPdfPageImportErrorKey);
        PMString page;
        page.AppendNumber(asset.pdfPage);
        ReplaceCaretArgs(marker, &page, &asset.value);
    } else {
        marker = PMString(asset.resultCode == kFrameAssetDamaged ? kDamagedAssetMarker : kMissingAssetMarker);
        marker.Append(asset.value);
    }
    marker.SetTranslatable(false);
    PutTextIntoFrame(link.item, marker, asset.pdfPage);
}

int16 PlaceFrameAsset(FrameAsset& asset, LinkStepState& link, int16 status) {
    if (status != 0 || IsLineTest(link)) return status;
    if (!link.item.GetDataBase()) return 0;
    if (!GetCurrentLinkPath(link.item, &asset.currentPath)) return 0;

    const ExtractionRecord* record = link.extractionRecord;
    if (link.fetchStatus != kFetchFound) {
        if (!MayChangeFrame(link)) {
            asset.value = asset.currentPath;  // the frame keeps its asset
        } else if (link.fetchStatus == kFetchNoData) {
            const int16 nodata = record ? record->nodata : 0;
            if (nodata == 0 || nodata == kNoDataUseString) {
                if (!IsTextFrame(link.item) && !asset.value.IsEmpty())
                    (void)PlaceTextInGraphicFrame(link.item, asset.value, !IsCatalogBatchRun(), asset.pdfPage);
                else
                    (void)SetTextFrameText(link.item, asset.value);  // a frame without a story stays as it is
            } else if (nodata == kNoDataPutClone) {
                (void)PlaceRecordedItemClone(link.item);  // no clone recorded: the frame stays
            } else if (nodata == kNoDataDeleteFrame) {
                PageInfo page;
                (void)GetPageInfoOfItem(link.item, &page);  // an item on no page has an empty name
                int16 action = kLinkDeletionDelete;
                if (ConfirmLinkDeletion(&action, record, page.pageName) == 0) action = kLinkDeletionDelete;
                if (action == kLinkDeletionDelete) DeleteFrame(link.item);
                if (action == kLinkDeletionReplace) PutTextIntoFrame(link.item, Translated(kBoxDeletedKey), asset.pdfPage);
            }
        } else if (link.fetchStatus == kFetchNoMatch || link.fetchStatus == kFetchBadTag) {
            const int32 entry = link.fetchStatus == kFetchNoMatch ? kDefaultTextNoMatch : kDefaultTextBadTag;
            const bool text = IsTextFrame(link.item);
            const int32 group = text ? kDefaultTextGroupText : kDefaultTextGroupPicture;
            if (MainPrefs.Get(DefaultTextUsedFlag(group, entry)) != 0) {
                if (text)
                    (void)SetTextFrameText(link.item, asset.value);  // see PutTextIntoFrame
                else
                    (void)PlaceTextInGraphicFrame(link.item, asset.value, !IsCatalogBatchRun(), asset.pdfPage);
            }
        }
        asset.resultCode = kFrameAssetPlaced;
        return 0;
    }

    const bool article = LinkType(link) == kLinkTypeArticle;
    const int16* classFlag = article ? asset.articlePromptFlag : asset.picturePromptFlag;
    const bool questionFlag = classFlag ? *classFlag != 0 : true;
    PlacementPermissions permissions;
    permissions.placeAllowed = link.updateContent && link.fetchedData && !link.linkLocked;
    permissions.collecting = link.collectingAssets;
    permissions.questionAllowed =
        MainPrefs.Get(kPrefWarnMissingPlacedFiles) != 0 && questionFlag && !AreMissingFileQuestionsOff();
    permissions.barcodeImage = asset.barcodeImage && PlacesBarcodeImages(link);
    asset.resultCode = DecideAndPlace(asset, link, permissions);
    if (asset.resultCode != 0) MarkFailedAsset(asset, link, questionFlag, permissions.barcodeImage);
    return 0;
}
