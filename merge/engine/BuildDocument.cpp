// The build-document loop; see BuildDocument.h.
#include "BuildDocument.h"

#include "AssetCollection.h"
#include "DocumentWalk.h"
#include "BuildTables.h"
#include "FrameCallbacks.h"
#include "HostSettings.h"
#include "IDocument.h"
#include "IDocumentLayoutUpdate.h"
#include "ISectionList.h"
#include "ISpreadList.h"
#include "JobDocuments.h"
#include "LayoutUtils.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MasterPageHelpers.h"
#include "MemoryShims.h"
#include "MergePasses.h"
#include "MergeRunState.h"
#include "MergeLaunch.h"
#include "PStrings.h"
#include "PageItemGeometry.h"
#include "Progress.h"
#include "RunFlags.h"
#include "TemplateThreads.h"

#include <vector>

namespace {

constexpr const char* kBuildingProgressKey = "0x1B9B00kTGPXBuildingDocumentMessageStringKey";
constexpr const char* kFramesProgressKey = "0x1B9B00kTGPXProcessingDocumentFramesMessageStringKey";
constexpr int16 kCloseProgress = -1;

// The progress display shows every tenth of the work; once the timing guard finds the sets
// markedly slower than the first ones, every quarter, so that the display costs the slow build
// less. No set is left out for it.
constexpr int32 kProgressStep = 10;
constexpr int32 kSlowProgressStep = 25;
constexpr int32 kSlowSetsBeforeThrottle = 10;
constexpr int32 kBaselineRows = 5;

// A tick of the loop's clock: about a sixtieth of a second.
uint32 Ticks() { return static_cast<uint32>(static_cast<double>(HostSettings::GetTickCountMs()) / 16.6667); }

// The timing guard of one build: a baseline from the first sets, then a running average of the
// later ones; a set whose average runs past 1.2 times the baseline counts as slow.
struct TimingGuard {
    uint32 baseline = 0;
    uint32 average = 0;
    int32 slowSets = 0;

    void Measure(uint32 elapsed, int32 rowsBuilt) {
        if (baseline == 0) {
            baseline = elapsed;
            return;
        }
        if (rowsBuilt <= kBaselineRows) {
            baseline = (baseline + elapsed) / 2;
            return;
        }
        average = average == 0 ? elapsed : (average + elapsed) / 2;
        if (static_cast<double>(average) > 1.2 * static_cast<double>(baseline)) ++slowSets;
    }
    bool Slow() const { return slowSets >= kSlowSetsBeforeThrottle; }
};

void ShowBuildProgress(int32 percent, bool modal) {
    unsigned char text[256] = {};
    GetTranslatedPStr(kBuildingProgressKey, text);
    (void)UpdateProgressDialog(text, static_cast<int16>(percent), 1, 1, 0, modal ? 1 : 0);  // answers 0 given 0
}

int32 RecordSets() { return EditMergeRunState().recordSets; }

// Starts the sections of the template spread's pages again at the matching pages of its copy.
void RecreateSections(IDataBase* db, const UIDRef& templateSpread, const UIDRef& copy) {
    InterfacePtr<ISectionList> sections(db, db->GetRootUID(), UseDefaultIID());
    InterfacePtr<ISpread> original(templateSpread, UseDefaultIID());
    InterfacePtr<ISpread> made(copy, UseDefaultIID());
    if (!sections || !original || !made) return;
    const bool firstSpread = LayoutUtils::GetSpreadIndex(templateSpread) == 0;
    for (int32 i = 0; i < original->GetNumPages() && i < made->GetNumPages(); ++i) {
        InterfacePtr<ISection> section(db, sections->FindSectionStartingAt(original->GetNthPageUID(i)), UseDefaultIID());
        if (!section) continue;
        // The first spread's section starts the document; its copies start their own numbering.
        const bool continueNumbering = firstSpread ? false : section->GetContinueNumbering();
        const UIDRef started =
            LayoutUtils::AddSection(UIDRef(db, made->GetNthPageUID(i)), section->GetPrefix(), section->GetStartNumber(),
                                    continueNumbering, section->GetNumbering(), section->GetMarker(),
                                    section->GetIncludePrefix());
        if (!started.IsValid()) return;
    }
}

// The run of page rows from `first` that belong to one record set: the row after its last.
int32 SetRunEnd(int32 first) {
    PageRow row;
    if (!GetPageRow(first, &row)) return first;
    const int32 set = row.setIndex;
    int32 end = first + 1;
    while (GetPageRow(end, &row) && row.setIndex == set) ++end;
    return end;
}

}  // namespace

int16 DuplicateTemplatePage(const UIDRef& document, bool recreateSections, int16 status) {
    if (status != 0) return status;
    IDataBase* db = document.GetDataBase();
    if (!db) return kSetPagesNotBuilt;
    if (LayoutUtils::GetPageCount(db) != GetTemplatePagesUsed()) {
        // The template pages serve the first set, and a spread duplicated for an earlier template
        // page brought this page along: only count it.
        CountTemplatePageUsed();
        return 0;
    }
    const int32 templatePages = GetBuildTemplatePageCount();
    if (templatePages < 1) return kSetPagesNotBuilt;
    const UIDRef templatePage = LayoutUtils::GetNthPage(db, GetTemplatePagesUsed() % templatePages);
    const UIDRef spread = LayoutUtils::GetSpread(templatePage);
    const UIDRef copy = LayoutUtils::DuplicateSpread(spread, LayoutUtils::GetSpreadCount(db));
    if (!copy.IsValid()) return kSetPagesNotBuilt;
    if (recreateSections && MainPrefs.Get(kPrefMergeOption8630) != 0) RecreateSections(db, spread, copy);
    CountTemplatePageUsed();
    return 0;
}

int16 BuildDocumentFromRecords(const UIDRef& documentRef, const BuildDocumentOptions& options, int16 status) {
    if (status != 0) return status;
    IDocument* document = GetDocument(documentRef.GetDataBase());
    if (!document) return 0;
    const bool severalSets = RecordSets() > 1;

    if (!IsCollectingAssets()) {
        // The preparation leaves no error of its own the loop could act on: the pages are built
        // whatever it answers, as the host builds them.
        (void)RunDocumentCommand(documentRef);
        if (severalSets) BuildMasterSpreadLinkTable(document);
        if (severalSets || options.detachMasters) {
            if (DetachPagesFromMasters(document) != kSuccess) return kSetPagesNotBuilt;
        }
        if (options.deleteGroupPictures) {
            TGPXDeleteGroupPictureCallback walker(0, 0, PMString(kFramesProgressKey), TGPXFrameCallback::kPassAllFrames);
            int16 abort = 0;
            const int32 walked = WalkPass(document, MergePassWalkOptions(kWalkAllPages), &walker, nullptr, &abort);
            if (walked != 0) return static_cast<int16>(walked);
        }
        const bool previewAgain = MainPrefs.Get(kPrefProcessingMode) == kMergeResultPreview &&
                                  MainPrefs.Get(kPrefPreviewPrintSimulation) != 0;
        if (MainPrefs.Get(kPrefTaggingOption) != 0 && (previewAgain || GetSmartTagsFlag() == 0)) {
            const int32 tagged = RunSmartTagsPass(document);
            if (tagged != 0) return static_cast<int16>(tagged);
            SetSmartTagsFlag(1);
        }
    }
    if (severalSets) {
        status = RecordFrameThreads(document);
        if (status != 0) return status;
    }

    const bool modal = severalSets && options.showProgress;
    ShowBuildProgress(0, modal);
    int32 lastShown = 0;
    TimingGuard guard;
    // Rows fewer than sets: a loop that waited for the two to be equal would never end once a
    // table held more rows than the run has sets.
    while (status == 0 && GetRecordSetRowCount() < RecordSets()) {
        const uint32 start = Ticks();
        const int32 set = GetRecordSetRowCount();
        for (int32 i = 0; status == 0 && i < GetBuildTemplatePageCount(); ++i) {
            status = DuplicateTemplatePage(documentRef, options.recreateSections, status);
            status = AppendPageRow(set, i, status);
        }
        // A template without pages builds no set: the loop would never end.
        if (status == 0 && GetBuildTemplatePageCount() < 1) status = kSetPagesNotBuilt;
        status = AppendRecordSetRow(status);
        if (status != 0) break;
        if (options.timingGuard) {
            const uint32 end = Ticks();
            guard.Measure(end > start ? end - start : start - end, GetRecordSetRowCount());
        }
        const int32 percent = GetRecordSetRowCount() * 100 / RecordSets();
        const int32 step = guard.Slow() ? kSlowProgressStep : kProgressStep;
        if (percent - lastShown >= step) {
            ShowBuildProgress(percent, modal);
            lastShown = percent;
        }
    }

    InterfacePtr<IDocumentLayoutUpdate> layout(documentRef.GetDataBase(), documentRef.GetDataBase()->GetRootUID(),
                                               UseDefaultIID());
    if (layout) (void)layout->UpdateLayout();  // the count of stories composed is not needed
    (void)UpdateProgressDialog(nullptr, kCloseProgress, 0, 0, 0, 0);  // answers 0 given 0
    if (status != 0 || !severalSets) return status;

    std::vector<ThreadPageRange> sets;
    for (int32 first = 0; first < GetPageRowCount();) {
        const int32 end = SetRunEnd(first);
        sets.push_back({first + 1, end});
        first = end;
    }
    return RethreadFramesOfPageRanges(document, sets) == kSuccess ? 0 : kSetPagesNotBuilt;
}

int16 RemoveUnusedBuildPages(const UIDRef& documentRef, int16 status) {
    if (status != 0) return status;
    IDataBase* db = documentRef.GetDataBase();
    if (!db) return kUnusedPagesNotRemovable;
    // The pages go last first, so that the rows still name them by index.
    std::vector<int32> doomed;
    for (int32 row = 0; row < GetPageRowCount(); ++row) {
        PageRow page;
        RecordSetRow set;
        if (!GetPageRow(row, &page) || !GetRecordSetRow(page.setIndex, &set)) continue;
        if (set.inDataFlag & 1) continue;
        if (page.setIndex == 0 || (set.markedFlag & 1) || page.rowMark != 0) continue;
        doomed.push_back(row);
    }
    if (doomed.empty()) return 0;
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        const UIDRef page = LayoutUtils::GetNthPage(db, *it);
        if (!page.IsValid() || LayoutUtils::DeletePage(page) != kSuccess) return kUnusedPagesNotRemovable;
    }
    return 0;
}

int16 PrepareSetDocument(bool firstPass, int16 status) {
    if (status != 0) return status;
    status = OpenSetDocument(status);
    BuildDocumentOptions options;
    options.timingGuard = false;
    options.showProgress = true;
    options.recreateSections = true;
    options.deleteGroupPictures = firstPass;
    options.detachMasters = false;
    const UIDRef target = EditMergeRunState().runDocument;
    status = BuildDocumentFromRecords(target, options, status);
    if (status != 0 || GetBuildSnapshotTaken() == 1) return status;
    // The first pass into a document the run owns keeps a copy of it and of its tables: the later
    // passes open that copy and build on its tables. Without the copy they could not, so a failed
    // save (or snapshot) ends the run here rather than at the next pass.
    status = SaveJobDocumentCopy(GetDocument(target.GetDataBase()), status);
    status = SnapshotBuildTables(status);
    SetBuildSnapshotTaken(1);
    return status;
}

int16 FinishSetDocument(int16 status) {
    (void)EmptyBuildTables(0);  // given 0 it answers 0: the tables are emptied whatever the status
    MergeRunRecord& run = EditMergeRunState();
    if (!run.jobDocumentOwned) return status;
    UIDRef closed;
    const int16 closing = CloseJobDocument(&closed, 0);  // tells the requester itself when it fails
    if (closing != 0) return status != 0 ? status : kJobDocumentNotClosed;
    run.runDocument = kInvalidUIDRef;
    return status;
}
