// Placing files and group pictures into frames; see PlaceIntoFrame.h.
#include "PlaceIntoFrame.h"

#include "AssetHelpers.h"
#include "CatalogRunner.h"
#include "ClippingPaths.h"
#include "ErrorUtils.h"
#include "FrameFitting.h"
#include "GraphicLinks.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "ImportProviders.h"
#include "IPageItemData.h"
#include "IPDFPlacePrefs.h"
#include "LayoutUtils.h"
#include "MainPrefs.h"
#include "MergeAssets.h"
#include "ModuleClients.h"
#include "PageItemGeometry.h"
#include "PageItemKeys.h"
#include "PStrings.h"
#include "TaggedText.h"
#include "ITextFrame.h"
#include "ITextModel.h"
#include "WorkspaceUtils.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

// A host error code as an import result; one past an int16 stays a failure.
int16 AsResult(ErrorCode err) {
    return err >= INT16_MIN && err <= INT16_MAX ? static_cast<int16>(err) : static_cast<int16>(kFailure);
}

// The host's error code of the command that just failed, cleared: the failure is the import's
// result, and the merge's command sequence keeps what was done before it.
int16 TakeFailure(ErrorCode err) {
    const ErrorCode global = ErrorUtils::PMGetGlobalErrorCode();
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    return AsResult(err != kSuccess ? err : global != kSuccess ? global : kFailure);
}

// The frame's auto-fit switch, off while the merge places and fits (the host would fit the new
// content its own way first) and on again when the import ends.
class AutoFitOff {
public:
    explicit AutoFitOff(const UIDRef& frame) : fFrame(frame) {
        if (!FrameFittingUtils::IsAutoFitOn(frame)) return;
        fError = FrameFittingUtils::SetAutoFit(UIDList(frame), false);
        fOff = fError == kSuccess;
    }
    // The switch was on and could not be switched off (a locked frame): its error.
    ErrorCode GetError() const { return fError; }
    // kSuccess, or the error of switching it on again.
    ErrorCode Restore() {
        if (!fOff) return kSuccess;
        fOff = false;
        return FrameFittingUtils::SetAutoFit(UIDList(fFrame), true);
    }

private:
    UIDRef fFrame;
    bool fOff = false;
    ErrorCode fError = kSuccess;
};

// Every end of an import: the frame's switch on again, and the PDF place preferences back (the
// scope's end). A failure to switch it on again is the result when there is no other.
int16 EndImport(AutoFitOff& autoFit, int16 result) {
    const ErrorCode restored = autoFit.Restore();
    if (restored != kSuccess && result == 0) return TakeFailure(restored);
    return result;
}

// The items a graphic frame holds besides `content`, last first: what the new content replaces.
std::vector<UID> OtherChildren(const UIDRef& frame, UID content) {
    std::vector<UID> others;
    InterfacePtr<IHierarchy> hierarchy(frame, UseDefaultIID());
    if (!hierarchy) return others;
    for (int32 i = hierarchy->GetChildCount() - 1; i >= 0; --i) {
        const UID child = hierarchy->GetChildUID(i);
        if (child != content) others.push_back(child);
    }
    return others;
}

// The text frame's story, or the invalid reference for a frame without text content.
UIDRef StoryOfTextFrame(const UIDRef& frame) {
    InterfacePtr<IGraphicFrameData> data(frame, UseDefaultIID());
    InterfacePtr<IMultiColumnTextFrame> columns(frame.GetDataBase(),
                                                data ? data->GetTextContentUID() : kInvalidUID, UseDefaultIID());
    return columns ? UIDRef(frame.GetDataBase(), columns->GetStoryUID()) : UIDRef();
}

// The text file's text in place of the story's, imported with the story's own import settings
// when it carries them, else with the caller's options.
int16 ImportTextIntoStory(const UIDRef& story, const char* path, const PlaceIntoFrameOptions& options) {
    TextImportOptions import;
    import.keepFormatting = options.keepFormatting;
    import.typographicQuotes = options.typographicQuotes;
    TextImportOptions own;
    if (TaggedTextUtils::GetImportSettings(story, &own)) import = own;
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    if (!model) return kImportFileRefused;
    // The story's own text up to its closing return, whatever it held.
    const int32 length = model->GetPrimaryStoryThreadSpan() - 1;
    std::string problem;
    if (TaggedTextUtils::ImportTextFile(story, 0, length, path, nullptr, &problem, import) != kSuccess) {
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        return kImportFileRefused;
    }
    return 0;
}

UID FirstChildOf(const UIDRef& frame) {
    InterfacePtr<IHierarchy> hierarchy(frame, UseDefaultIID());
    return hierarchy && hierarchy->GetChildCount() > 0 ? hierarchy->GetChildUID(0) : kInvalidUID;
}

// The placed-content attributes of the frame's first child, when it is placed content that keeps
// them.
bool HeldPlacedContentAttributes(const UIDRef& frame, PlacedContentAttributes* attributes) {
    const UID child = FirstChildOf(frame);
    if (!child.IsValid()) return false;
    InterfacePtr<IPlacedContentAttributes> held(frame.GetDataBase(), child, UseDefaultIID());
    if (!held) return false;
    (void)GetPlacedContentAttributes(frame, attributes);  // answers the kind, which *attributes holds too
    return true;
}

PlacedContentValues ValuesOf(const PlacedContentAttributes& attributes) {
    PlacedContentValues values;
    values.kind = attributes.firstValue;
    values.value8 = attributes.longValue;
    values.pointerValue = attributes.pointerValue;
    std::memcpy(values.flags, attributes.flags, sizeof values.flags);
    values.int16A = attributes.shorts[0];
    values.int16B = attributes.shorts[1];
    return values;
}

// The hidden document that TestPlaceAssetFile places into, and its one frame.
struct ScratchPlacement {
    IDataBase* db = nullptr;  // the document's database while it is open
    UID frame;
};
ScratchPlacement gScratch;

}  // namespace

int16 ImportFileIntoFrame(IDataBase* db, const char* path, UID frameUID, const PlaceIntoFrameOptions& options) {
    if (!db || !path || frameUID == kInvalidUID) return 0;
    const UIDRef frame(db, frameUID);
    PMString file;
    file.SetUTF8String(path);
    file.SetTranslatable(false);

    AutoFitOff autoFit(frame);
    if (autoFit.GetError() != kSuccess) return TakeFailure(autoFit.GetError());
    if (const UIDRef story = StoryOfTextFrame(frame); story.IsValid())
        return EndImport(autoFit, ImportTextIntoStory(story, path, options));
    ClipSettings clip;
    const bool hadClipPath = GetGraphicClipSettings(frame, &clip) != ClipPathType::kNone;
    // What an import filter or plug-in kept with the old picture goes onto the new one.
    PlacedContentAttributes attributes;
    const bool carryAttributes = HeldPlacedContentAttributes(frame, &attributes);

    // The file is read before anything is placed: a place command that fails would fail the
    // merge's command sequence with it. A PDF without the page asked for has its first page
    // placed, and the caller is told.
    PlaceableFile probe;
    std::string problem;
    if (ImportProviders::ReadPlaceable(path, 1, probe, problem) != kSuccess) {
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        return EndImport(autoFit, kImportFileRefused);
    }
    const bool pdf = probe.kind == PlacedKind::kPDF;
    const bool otherPage = pdf && options.pdfPage > probe.pageCount;

    int16 result = 0;
    UIDRef content;
    {
        PdfPrefsScope prefs(options);
        const int32 page = otherPage ? 1 : (options.pdfPage > 0 ? options.pdfPage : 0);
        // The host's place replaces the frame's old picture in one step: until it succeeds the
        // frame keeps its picture and clipping path.
        content = LayoutUtils::PlaceGraphic(frame, file, PlacedKind::kImage, page);
        if (!content.IsValid()) return EndImport(autoFit, TakeFailure(kSuccess));

        FitMode mode = FitMode::kAlignTopLeft;
        const bool fits = FittingOf(options.picturePosition, &mode);
        if (options.picturePosition != kPictureAsImported) {
            const std::vector<UID> others = OtherChildren(frame, content.GetUID());
            if (!others.empty()) {
                UIDList items(db);
                for (UID uid : others) items.Append(uid);
                const ErrorCode err = LayoutUtils::DeleteItems(items);
                if (err != kSuccess) return EndImport(autoFit, TakeFailure(err));
            }
        }
        // Written where they were read, on the frame's first child; a new picture that stands
        // after items the frame keeps beside it (position 4) is not that child and takes none.
        if (carryAttributes && FirstChildOf(frame) == content.GetUID()) {
            const ErrorCode err = SetPlacedContentAttributes(frame, ValuesOf(attributes));
            if (err != kSuccess) return EndImport(autoFit, TakeFailure(err));
        }
        if (fits) {
            const ErrorCode err = FrameFittingUtils::Fit(UIDList(content), mode);
            if (err != kSuccess) return EndImport(autoFit, TakeFailure(err));
        }
        if (options.hAlign != 0 || options.vAlign != 0) {
            const PMRect f = LayoutUtils::GetItemBoundsInSpread(frame);
            const PMRect c = LayoutUtils::GetItemBoundsInSpread(content);
            const PMReal left = AlignedEdge(options.hAlign, f.Left(), f.Right(), c.Left(), c.Width());
            const PMReal top = AlignedEdge(options.vAlign, f.Top(), f.Bottom(), c.Top(), c.Height());
            const ErrorCode err = LayoutUtils::MoveItems(UIDList(content), PMPoint(left - c.Left(), top - c.Top()));
            if (err != kSuccess) return EndImport(autoFit, TakeFailure(err));
        }
    }

    // The new picture is clipped as the old one was, its path built from its own pixels or paths.
    // Settings it cannot take (pixels that cannot be traced, an embedded path it lacks) leave it
    // unclipped: the file is sound and stays placed, where a failure would have the merge mark it
    // damaged. A host that refuses settings the picture can take is told.
    if (hadClipPath && FrameFittingUtils::GetClippingPathProblem(frame, clip).empty()) {
        ErrorCode err = SetGraphicClipSettings(frame, clip);
        if (err == kSuccess) err = ReapplyClippingPath(content);
        if (err != kSuccess) result = TakeFailure(err);
    }
    result = EndImport(autoFit, result);
    if (result == 0 && options.updateLinks) {
        const int32 updated = UpdateGraphicLinkIfOutdated(frame);
        if (updated != 0) result = TakeFailure(updated);
    }
    if (result != 0) return result;

    InterfacePtr<IPlacedGraphicData> placed(content, UseDefaultIID());
    const bool isPdf = db->GetClass(content.GetUID()) == kPDFItemBoss;
    if (isPdf && (otherPage || !placed || placed->GetPageNumber() != options.pdfPage)) return kImportOtherPdfPage;
    return 0;
}

int16 PlaceGroupPictureInFrame(const UIDRef& frame, int32 assetKind, const std::string& path,
                               const unsigned char* keyText, int32* itemCount, const ExtractionRecord* extraction,
                               UIDRef* placed) {
    if (itemCount) *itemCount = 0;
    if (!frame.GetDataBase()) return 0;
    const bool byName = assetKind == kAssetMasterSpread;
    if (byName && path.size() > kGroupPicturePathLimit) return kGroupPicturePathTooLong;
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
    int16 status = 0;
    if (byName) {
        unsigned char name[kGroupPicturePathLimit + 1] = {};
        name[0] = static_cast<unsigned char>(path.size());
        std::memcpy(name + 1, path.data(), path.size());
        status = GroupPicturePlaceFromPath(placement, name);
    } else {
        status = GroupPicturePlaceFromFile(placement, path.c_str());
    }
    if (status != 0 || !result.IsValid()) return status;
    if (MainPrefs.Get(kPrefGroupPictureOption) != 0 && keyText) {
        // The placed item's links belong to the record that placed it.
        const int32 changed = ChangeKeysInPageItem(result, keyText, 1);
        if (changed != 0) return static_cast<int16>(changed > INT16_MAX || changed < INT16_MIN ? kFailure : changed);
    }
    // The placed item is one the merge created: every later walk of the document visits it.
    const int32 added = AddMergeCreatedItem(result) ? 1 : 0;
    if (itemCount) *itemCount = added;
    if (placed) *placed = result;
    return 0;
}

int16 TestPlaceAssetFile(const char* path) {
    std::error_code ec;
    if (!path || !std::filesystem::is_regular_file(std::filesystem::u8path(path), ec)) return kTestPlaceNoFile;
    // A scratch document closed by someone else is made again.
    if (gScratch.db && !DocumentManager::FindDocument(gScratch.db)) gScratch = {};
    if (!gScratch.db) {
        // The scratch document is never shown: the front document stays the one the user sees.
        IDocument* front = DocumentManager::GetFrontDocument();
        IDocument* scratch = DocumentManager::NewDocument(PMString("Scratch Placement"));
        if (front) DocumentManager::SetFrontDocument(front);
        if (scratch) {
            IDataBase* db = scratch->GetDocDataBase();
            gScratch.db = db;
            const UIDRef page = LayoutUtils::GetNthPage(db, 0);
            const UIDRef made = page.GetUID().IsValid()
                                    ? LayoutUtils::CreateFrame(page, PMRect(0, 0, 144, 144), FrameContent::kGraphic)
                                    : UIDRef();
            gScratch.frame = made.GetUID();
        }
    }
    if (!gScratch.db || !gScratch.frame.IsValid()) {
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        return kTestPlaceNoScratch;
    }
    PlaceIntoFrameOptions options;
    options.picturePosition = kPictureAtTopLeft;
    options.pdfPage = 1;
    options.pdfCrop = 0;
    options.pdfTransparent = 1;
    return ImportFileIntoFrame(gScratch.db, path, gScratch.frame, options);
}

void CloseScratchDocument() {
    IDocument* scratch = gScratch.db ? DocumentManager::FindDocument(gScratch.db) : nullptr;
    gScratch = {};
    if (!scratch) return;
    // The scratch document was never changed by the user; nothing of it is kept.
    (void)DocumentManager::CloseDocument(scratch);
}

