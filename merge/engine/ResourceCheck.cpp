#include "ResourceCheck.h"

#include "DocumentFonts.h"
#include "DocumentWalk.h"
#include "EngineAccessors.h"
#include "EngineFiles.h"
#include "ErrorUtils.h"
#include "FontManager.h"
#include "FrameCallbacks.h"
#include "GraphicsPort.h"
#include "ICommand.h"
#include "IDocument.h"
#include "IEPSExportPrefs.h"
#include "IHierarchy.h"
#include "LayoutUtils.h"
#include "Links.h"
#include "LinkDeletion.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MergePasses.h"
#include "MergeRunState.h"
#include "Messages.h"
#include "PathUtils.h"
#include "PluginFolders.h"
#include "Progress.h"
#include "PStrings.h"
#include "ResourceLists.h"
#include "TextCallbacks.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// ---- The resource check --------------------------------------------------------------------------

// The walk goes on after a walker's non-zero answer (only the layer's visit ends), so the check
// wraps its walkers: the first failure is kept and the walk's status word ends the walk at once.
struct WalkFailure {
    int32 status = 0;
    int16 word = 0;
    void Note(int32 answer) {
        if (answer == 0 || status != 0) return;
        status = answer;
        word = 1;
    }
};

class FailureKeepingFrames : public IFrameCallback {
public:
    FailureKeepingFrames(IFrameCallback& walker, WalkFailure& failure) : fWalker(walker), fFailure(failure) {}
    int32 ProcessFrame(UIDRef* item, int16* stopFlag) override {
        const int32 answer = fWalker.ProcessFrame(item, stopFlag);
        fFailure.Note(answer);
        return answer;
    }
    int32 GetStatus() override { return fWalker.GetStatus(); }
    void SetTotalCount(int32 total) override { fWalker.SetTotalCount(total); }
    void SetDataCode(int32 code) override { fWalker.SetDataCode(code); }

private:
    IFrameCallback& fWalker;
    WalkFailure& fFailure;
};

class FailureKeepingStories : public IStoryCallback {
public:
    FailureKeepingStories(IStoryCallback& walker, WalkFailure& failure) : fWalker(walker), fFailure(failure) {}
    int32 ProcessStory(ITextModel* story, int32* start, int32* length, const UIDRef& frame,
                       const int16* stopFlag) override {
        const int32 answer = fWalker.ProcessStory(story, start, length, frame, stopFlag);
        fFailure.Note(answer);
        return answer;
    }
    int32 GetStatus() const override { return fWalker.GetStatus(); }
    void SetTotalCount(int32 total) override { fWalker.SetTotalCount(total); }
    int16 CanProcess(ITextModel* story, int32* start, int32* length) override {
        return fWalker.CanProcess(story, start, length);
    }
    int32 OnStoryDone(ITextModel* story) override { return fWalker.OnStoryDone(story); }
    int16 OnTagRun(ITextModel* story, ITGPXDataTagTextAttr* tag) override { return fWalker.OnTagRun(story, tag); }
    int32 ProcessTagRange(ITextModel* story) override { return fWalker.ProcessTagRange(story); }

private:
    IStoryCallback& fWalker;
    WalkFailure& fFailure;
};

// A check that could not be made whole leaves nothing a requester could take for its findings.
int16 FailCheck(int32 status) {
    ClearMissingFontList();
    ClearLinkProblemList();
    ClearOversetTextList();
    ClearLinkCounts();
    return static_cast<int16>(status);
}

void ListMissingDocumentFonts(IDataBase* db) {
    UsedFontList::Refresh(db);
    for (const std::vector<DocumentFontInfo>& fonts : {UsedFontList::GetTextFonts(db), UsedFontList::GetStyleFonts(db)}) {
        for (const DocumentFontInfo& font : fonts) {
            if (!font.missing) continue;
            unsigned char style[256] = {};
            PMStringToPStrLimited(font.style, style, 255);
            AddMissingFontEntry(font.family, style, kMissingFontOfDocument, kMissingFontKind);
        }
    }
}

// The link counters: every graphic link, and those missing (or else modified) whose frame carries
// variable links. 0, or the status of the links question that failed.
int16 CountDocumentLinks(IDataBase* db) {
    const std::vector<LinkEntry> links = LinkUtils::ListLinks(db);
    int32 problems = 0;
    for (const LinkEntry& link : links) {
        if (link.status != LinkStatus::kMissing && link.status != LinkStatus::kModified) continue;
        // The placed graphic is the link's item; the variable link sits on the frame that holds it.
        InterfacePtr<IHierarchy> hierarchy(UIDRef(db, link.item), UseDefaultIID());
        const UIDRef frame = hierarchy && hierarchy->GetParentUID().IsValid() ? UIDRef(db, hierarchy->GetParentUID())
                                                                             : UIDRef(db, link.item);
        int16 hasLinks = 0;
        if (const int16 asked = PageItemHasLinks(frame, &hasLinks); asked != 0) return asked;
        if (hasLinks) ++problems;
    }
    SetLinkCounts(static_cast<int32>(links.size()), problems);
    return 0;
}

// ---- The font inventory --------------------------------------------------------------------------

// The scratch text frame the inventory sets its fonts in, made on the first new font.
struct FontBox {
    UIDRef page;
    UIDRef story;
    int32 position = 0;
    bool made = false;
};

constexpr int16 kFontBoxNotMade = 1;
// No command sequence could begin (another operation of the document is failing): nothing is done.
constexpr int16 kFontInventoryNotStarted = 1;

// Finds or makes the layer "PX_Font_Layer", adds a page after the last page of the last spread
// and puts a 144 x 144 point text frame on it, on that layer. 0, or the failing step's error.
int16 CreateFontBox(IDataBase* db, FontBox* box) {
    UIDRef layer = LayoutUtils::FindLayer(db, PMString(kFontInventoryLayerName));
    if (!layer.IsValid()) layer = LayoutUtils::AddLayer(db, PMString(kFontInventoryLayerName));
    const int32 spreads = LayoutUtils::GetSpreadCount(db);
    if (!layer.IsValid() || spreads < 1) return kFontBoxNotMade;
    box->page = LayoutUtils::AddPage(LayoutUtils::GetNthSpread(db, spreads - 1));
    if (!box->page.IsValid()) return kFontBoxNotMade;
    const UIDRef frame =
        LayoutUtils::CreateFrame(box->page, PMRect(0, 0, kFontBoxSide, kFontBoxSide), FrameContent::kUnassigned,
                                 layer.GetUID());
    box->story = frame.IsValid() ? TextUtils::CreateStory(db) : UIDRef();
    if (!box->story.IsValid() || !TextUtils::CreateTextFrame(frame, box->story).IsValid()) return kFontBoxNotMade;
    box->made = true;
    return 0;
}

// The inventory's progress: shown in steps of about ten percent of the fonts looked at.
class InventoryProgress {
public:
    InventoryProgress(int16 show, size_t total) : fShow(show != 0), fTotal(total) {}
    void Step() {
        ++fDone;
        if (!fShow || fTotal == 0) return;
        const int16 percent = static_cast<int16>(fDone * 100 / fTotal);
        if (percent < fShown + 10 && fDone != fTotal) return;
        fShown = percent;
        (void)UpdateProgressDialog(nullptr, percent, 1, 0, 0, 0);  // answers the status it is given
    }

private:
    bool fShow;
    size_t fTotal;
    size_t fDone = 0;
    int16 fShown = 0;
};

// Sets one run of the font into the box (made first when it is not yet) and lists the font in the
// inventory under `key`, the document's id of the font when the inventory began (0 for none). 0,
// or the failing step's status.
int16 WriteFont(IDataBase* db, FontBox* box, int32 key, const PMString& family, const PMString& style) {
    if (!box->made) {
        if (const int16 made = CreateFontBox(db, box); made != 0) return made;
    }
    UID fontId;
    if (const ErrorCode err = FontManager::MakeDocumentFont(db, family, &fontId); err != kSuccess)
        return static_cast<int16>(err);
    if (const int16 written = InsertFontSample(box->story, &box->position, fontId, style); written != 0) return written;
    AddFontInventoryEntry(key, style, family);
    return 0;
}

// The fonts of the used-font list that the inventory does not hold yet, each set into the box:
// the text fonts, then the styles' fonts that are installed. `*added` counts them.
int16 WriteFontInventoryText(IDataBase* db, FontBox* box, int16 showProgress, int32* added) {
    *added = 0;
    const std::vector<DocumentFontInfo> textFonts = UsedFontList::GetTextFonts(db);
    const std::vector<DocumentFontInfo> styleFonts = UsedFontList::GetStyleFonts(db);
    InventoryProgress progress(showProgress, textFonts.size() + styleFonts.size());
    for (const std::vector<DocumentFontInfo>* fonts : {&textFonts, &styleFonts}) {
        for (const DocumentFontInfo& font : *fonts) {
            progress.Step();
            if (fonts == &styleFonts && font.missing) continue;
            const int32 key = static_cast<int32>(font.fontId.Get());
            if (IsInFontInventory(key, font.style, font.family)) continue;
            if (const int16 written = WriteFont(db, box, key, font.family, font.style); written != 0) return written;
            ++*added;
        }
    }
    return 0;
}

// The user's EPS export settings are put back however the export ends.
class EPSSettingsKept {
public:
    EPSSettingsKept() : fPrefs(GetSessionWorkspace(), UseDefaultIID()) {
        if (fPrefs) fSaved = fPrefs->Get();
    }
    ~EPSSettingsKept() {
        if (fPrefs) (void)fPrefs->Set(fSaved);  // the saved settings were valid when read
    }
    EPSSettingsKept(const EPSSettingsKept&) = delete;
    EPSSettingsKept& operator=(const EPSSettingsKept&) = delete;
    // The fonts embedded, whatever the user chose: the inventory reads them out of the file.
    void EmbedFonts() {
        if (!fPrefs) return;
        EPSExportSettings settings = fSaved;
        settings.fonts = EPSFonts::kSubset;
        (void)fPrefs->Set(settings);  // a valid value
    }

private:
    InterfacePtr<IEPSExportPrefs> fPrefs;
    EPSExportSettings fSaved;
};

// Exports the box's page as "PXfontbox.eps" in TempFiles and cuts its font resources into the
// target folder and the requester's list; the EPS is deleted in every case. 0, or the status of
// the step that failed.
int16 ExportFontBoxEps(const FontBox& box, const char* targetFolder, FontResourceEntry** fontList,
                       unsigned char* progressText) {
    std::string tempFiles;
    if (const int16 folder = GetPluginDataFolder(tempFiles, kTempFilesFolderName); folder != 0) return folder;
    const std::string epsPath = tempFiles + "/" + kFontInventoryEpsName;
    ErrorCode exported = kSuccess;
    {
        EPSSettingsKept settings;
        settings.EmbedFonts();
        exported = PageDrawing::ExportPageEPS(box.page, epsPath);
    }
    int16 result = static_cast<int16>(exported);
    if (exported == kSuccess)
        result = ExtractFontResources(epsPath.c_str(), targetFolder, progressText, fontList, true, nullptr);
    std::error_code ignored;
    std::filesystem::remove(epsPath, ignored);  // already gone after a complete extraction
    return result;
}

}  // namespace

int16 CheckDocumentResources(IDocument* document, int16 countFirst, int16 checkOverset, int16 status,
                             int16* specialCharacter) {
    if (specialCharacter) *specialCharacter = 0;
    if (status != 0) return status;
    IDataBase* db = document ? document->GetDocDataBase() : nullptr;
    if (!db) return 0;
    const PassWalkOptions options = MergePassWalkOptions(kWalkAllPages);
    const bool counting = CountsBeforePasses() && countFirst != 0;
    int32 frames = 0;
    if (counting) {
        if (const int32 counted = CountPassItems(document, options, &frames, nullptr); counted != 0)
            return FailCheck(counted);
    }
    int16 hasLinks = 0;
    TGPXCheckRsrcsFrameCallback frameWalker(counting ? 1 : 0, frames, PMString(kCheckingResourcesProgressKey),
                                            &hasLinks);
    TGPXCheckRsrcsTextCallback textWalker(0, 0, PMString(kCheckingResourcesProgressKey), &hasLinks, checkOverset);
    if (const int32 notReady = frameWalker.GetStatus(); notReady != 0) return FailCheck(notReady);
    if (const int32 notReady = textWalker.GetStatus(); notReady != 0) return FailCheck(notReady);

    WalkFailure failure;
    FailureKeepingFrames frameWalk(frameWalker, failure);
    FailureKeepingStories storyWalk(textWalker, failure);
    const int32 walked = WalkDocumentWithCallbacks(document, &frameWalk, &storyWalk, options.firstPage,
                                                   options.lastPage, options.scope, options.skipHiddenLayers,
                                                   options.skipPasteboardItems, nullptr, nullptr, &failure.word,
                                                   options.includeHiddenLayers);
    if (failure.status != 0) return FailCheck(failure.status);
    if (walked != 0) return FailCheck(walked);

    ListMissingDocumentFonts(db);
    if (const int16 counted = CountDocumentLinks(db); counted != 0) return FailCheck(counted);
    if (specialCharacter) *specialCharacter = textWalker.GetSpecialCharacterFound();
    return 0;
}

int16 BuildDocumentFontInventory(IDocument* document, const char* targetFolder, FontResourceEntry** fontList,
                                 unsigned char* progressText, int16 showProgress, int16 status) {
    if (status != 0) return status;
    IDataBase* db = document ? document->GetDocDataBase() : nullptr;
    if (!db || !targetFolder || !*targetFolder) return 0;
    if ((!fontList || !*fontList) && (!progressText || progressText[0] == 0)) ClearFontInventory();

    if (showProgress) {
        unsigned char text[256] = {};
        GetMessagePStr(text, kFontInventoryProgressMessage);
        (void)UpdateProgressDialog(text, 0, 1, 0, 0, 0);  // answers the status it is given
    }
    // The box, its page, layer and fonts exist only while the fonts are written out: everything
    // the inventory does to the document is rolled back, so no undo step is left behind either.
    const int32 listedBefore = GetFontInventoryCount();
    int16 result = kFontInventoryNotStarted;
    if (ICommandSequence* sequence = CmdUtils::BeginCommandSequence()) {
        UsedFontList::Refresh(db);
        FontBox box;
        int32 added = 0;
        result = WriteFontInventoryText(db, &box, showProgress, &added);
        if (result == 0 && added > 0) result = ExportFontBoxEps(box, targetFolder, fontList, progressText);
        CmdUtils::AbortCommandSequence(sequence);
    }
    // Fonts that did not reach the requester are not in the inventory: the next request writes them.
    if (result != 0) TrimFontInventory(listedBefore);
    if (showProgress) (void)UpdateProgressDialog(nullptr, -1, 1, 0, 0, 0);  // closes; answers 0
    return result;
}

int16 CopyDocumentFontsToTempFiles(IDocument* document, int16 status) {
    if (status != 0) return status;
    if (!document || MainPrefs.Get(kPrefCopyDocumentFonts) == 0) return 0;
    // A document never saved has no folder beside it to take fonts from.
    const std::string file = document->GetFilePath();
    if (file.empty()) return 0;
    namespace fs = std::filesystem;
    const fs::path source = fs::path(file).parent_path() / kDocumentFontsFolderName;
    std::error_code error;
    if (!fs::is_directory(source, error)) return 0;

    PMString sourceText(source.string());
    sourceText.SetTranslatable(false);
    PMString problem;
    std::string tempFiles;
    int16 copied = GetPluginDataFolder(tempFiles, kTempFilesFolderName);
    if (copied != 0) {
        problem = PMString(std::string("the TempFiles folder cannot be made"));
    } else {
        // The copy of an earlier job is replaced whole: the copy never writes over a file.
        const std::string destination = tempFiles + "/" + kDocumentFontsFolderName;
        (void)ClearFolder(destination.c_str(), 1, 1);  // tells the user itself when it cannot
        copied = CopyFolderTree(source.string(), destination, true, problem);
    }
    if (copied != 0) {
        problem.SetTranslatable(false);
        ReportErrorKeyWithArgs(kCopyDocumentFontsErrorKey, &sourceText, &problem);
    }
    return 0;
}

int32 DeleteAllGroupPictures(IDocument* document, int16* cancelFlag) {
    if (!document) return 0;
    const PassWalkOptions options = MergePassWalkOptions(kWalkAllPages);
    int32 frames = 0;
    const bool counting = CountsBeforePasses();
    if (counting) {
        if (const int32 counted = CountPassItems(document, options, &frames, nullptr); counted != 0) return counted;
    }
    TGPXDeleteGroupPictureCallback walker(counting ? 1 : 0, frames, PMString(kProcessingFramesProgressKey),
                                          TGPXFrameCallback::kPassAllFrames);
    if (const int32 notReady = walker.GetStatus(); notReady != 0) return notReady;
    int16 ownWord = 0;
    return WalkDocumentWithCallbacks(document, &walker, nullptr, options.firstPage, options.lastPage, options.scope,
                                     options.skipHiddenLayers, options.skipPasteboardItems, nullptr, nullptr,
                                     cancelFlag ? cancelFlag : &ownWord, options.includeHiddenLayers);
}

int16 ClearPluginDataSubfolder(const char* name) {
    const std::string text = name ? name : "";
    if (text.empty() || text == "." || text == ".." || text.find('/') != std::string::npos) return 1;
    std::string folder;
    if (const int16 made = GetPluginDataFolder(folder, name); made != 0) return made;
    return ClearFolder(folder.c_str(), 0, 1);
}

int16 AskMissingPicture(int16* answer, const PMString& fileText, const PMString& itemText) {
    MergeRunRecord& run = EditMergeRunState();
    if (run.singleSet == 0) return 0;
    int16 choice = kMissingPictureDelete;
    const bool previewUndoing = IsPreviewRun() && MainPrefs.Get(kPrefPreviewPrintSimulation) != 0;
    if (MainPrefs.Get(kPrefAskMissingPicture) != 0 && !previewUndoing) {
        if (!run.missingPictureAnswered) {
            int16 given = 0;
            run.missingPictureAnswered = AskPlaceholderPrompt(fileText, itemText, &given);
            run.missingPictureAnswer = given;
        }
        choice = run.missingPictureAnswer == kMissingPictureKeep     ? int16(kMissingPictureKeep)
                 : run.missingPictureAnswer == kMissingPictureDelete ? int16(kMissingPictureDelete)
                                                                     : int16(kMissingPictureReplace);
    }
    if (answer) *answer = choice;
    return 1;
}
