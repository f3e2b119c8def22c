// Staged: placing files and group pictures into frames; see PlaceIntoFrame.h.
#include "PlaceIntoFrame.h"

#include "AssetHelpers.h"
#include "ErrorUtils.h"
#include "FrameFitting.h"
#include "IDataBase.h"
#include "IPageItemData.h"
#include "IPDFPlacePrefs.h"
#include "ImportProviders.h"
#include "LayoutUtils.h"
#include "MergeAssets.h"
#include "ModuleClients.h"
#include "PStrings.h"
#include "WorkspaceUtils.h"

#include <cstring>
#include <string>

namespace {

// The fitting of a picture position; false for a position that leaves the content as placed.
bool FittingOf(int16 position, FitMode* mode) {
    switch (position) {
    case kPictureAtTopLeft: *mode = FitMode::kAlignTopLeft; return true;
    case kPictureFitContentToFrame: *mode = FitMode::kContentToFrame; return true;
    case kPictureFitProportionally: *mode = FitMode::kContentProportionally; return true;
    case kPictureFitFrameToContent: *mode = FitMode::kFrameToContent; return true;
    case kPictureCentered: *mode = FitMode::kCenterContent; return true;
    default:
        if (position >= kPictureFillProportionally && position <= kPictureFillProportionallyLast) {
            *mode = FitMode::kFillProportionally;
            return true;
        }
        return false;
    }
}

// One side of the alignment: the content's new left (top) edge.
PMReal AlignedEdge(int16 align, PMReal frameLow, PMReal frameHigh, PMReal contentLow, PMReal contentSize) {
    switch (align) {
    case 1: return frameLow;
    case 2: return (frameHigh - frameLow - contentSize) * 0.5 + frameLow;
    case 3: return frameHigh - contentSize;
    default: return contentLow;
    }
}

// The host's PDF place preferences for the time of one placement; the old ones come back when it
// ends, however it ends. They are kept in the host's own values: a crop the engine has no number
// for comes back as it was.
class PdfPrefsScope {
public:
    explicit PdfPrefsScope(const PlaceIntoFrameOptions& options) : fPrefs(GetSessionWorkspace(), UseDefaultIID()) {
        if (!fPrefs) return;
        fPage = fPrefs->GetPageNumber();
        fCrop = fPrefs->GetCrop();
        fTransparent = fPrefs->GetTransparentBackground();
        // A page the preferences refuse (below 1) leaves theirs; the placed page then tells. A crop
        // of 0 keeps theirs.
        (void)SetPdfPlacePrefs(options.pdfPage, options.pdfCrop, options.pdfTransparent);
    }
    ~PdfPrefsScope() {
        if (!fPrefs) return;
        // Values the preferences held before are values they take.
        (void)fPrefs->SetPageNumber(fPage);
        (void)fPrefs->SetCrop(fCrop);
        fPrefs->SetTransparentBackground(fTransparent);
    }

private:
    InterfacePtr<IPDFPlacePrefs> fPrefs;
    int32 fPage = 1;
    PDFCrop fCrop = PDFCrop::kCrop;
    bool fTransparent = true;
};

}  // namespace

int16 ImportFileIntoFrame(IDataBase* db, const char* path, UID frameUID, const PlaceIntoFrameOptions& options) {
    if (!db || !path || frameUID == kInvalidUID) return 0;
    const UIDRef frame(db, frameUID);
    PMString file;
    file.SetUTF8String(path);
    file.SetTranslatable(false);

    // The file is read before anything is placed: a place command that fails would fail the
    // merge's command sequence with it. A PDF without the page asked for has its first page
    // placed, and the caller is told.
    PlaceableFile probe;
    std::string problem;
    if (ImportProviders::ReadPlaceable(path, 1, probe, problem) != kSuccess) {
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        return kImportFileRefused;
    }
    const bool pdf = probe.kind == PlacedKind::kPDF;
    const bool otherPage = pdf && options.pdfPage > probe.pageCount;

    PdfPrefsScope prefs(options);
    const int32 page = otherPage ? 1 : (options.pdfPage > 0 ? options.pdfPage : 0);
    const UIDRef content = LayoutUtils::PlaceGraphic(frame, file, PlacedKind::kImage, page);
    if (!content.IsValid()) {
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        return kImportFileRefused;
    }

    FitMode mode = FitMode::kAlignTopLeft;
    if (FittingOf(options.picturePosition, &mode)) {
        // A fitting the content refuses leaves it as placed; the placement itself stands.
        (void)FrameFittingUtils::Fit(UIDList(frame), mode);
    }

    if (options.hAlign != 0 || options.vAlign != 0) {
        PMRect f = LayoutUtils::GetItemBoundsInSpread(frame);
        PMRect c = LayoutUtils::GetItemBoundsInSpread(content);
        const PMReal left = AlignedEdge(options.hAlign, f.Left(), f.Right(), c.Left(), c.Width());
        const PMReal top = AlignedEdge(options.vAlign, f.Top(), f.Bottom(), c.Top(), c.Height());
        (void)LayoutUtils::MoveItems(UIDList(content), PMPoint(left - c.Left(), top - c.Top()));  // as fitted
    }

    InterfacePtr<IPlacedGraphicData> placed(content, UseDefaultIID());
    const bool isPdf = db->GetClass(content.GetUID()) == kPDFItemBoss;
    if (isPdf && (otherPage || !placed || placed->GetPageNumber() != options.pdfPage)) return kImportOtherPdfPage;
    return 0;
}

int16 PlaceGroupPictureInFrame(const UIDRef& frame, int32 assetKind, const char* file, const unsigned char* pathText,
                               const unsigned char*, int32* itemCount, const ExtractionRecord* extraction,
                               UIDRef* placed) {
    if (itemCount) *itemCount = 0;
    if (!frame.GetDataBase()) return 0;
    int32 boxAction = extraction ? extraction->pictureBoxAction : 0;
    int32 addToGroup = extraction ? extraction->addPicBoxToGroup : 0;
    int32 importPosition = extraction ? extraction->importPosition : 0;
    UIDRef result = frame;
    GroupPicturePlacement placement;
    placement.frame = &frame;
    placement.placed = &result;
    placement.values[0] = &boxAction;
    placement.values[1] = &addToGroup;
    placement.values[2] = &importPosition;
    const int16 status = assetKind == kAssetMasterSpread ? GroupPicturePlaceFromPath(placement, pathText)
                                                          : GroupPicturePlaceFromFile(placement, file);
    if (status != 0) return status;
    if (result.IsValid()) {
        if (itemCount) *itemCount = 1;
        if (placed) *placed = result;
    }
    return 0;
}
