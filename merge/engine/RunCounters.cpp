// Staged: the build page table and the run counters; see RunCounters.h.
#include "RunCounters.h"

#include "IDataBase.h"
#include "ISectionList.h"
#include "LayoutUtils.h"
#include "MainPrefsBlock.h"
#include "MergeRunState.h"
#include "ResourceLists.h"
#include "PageItemInfo.h"

#include <utility>

namespace {

struct RunCounters {
    bool hasTable = false;
    BuildPageTable table;
    int32 jobCount = 1;
    int32 jobsToProcess = 1;
    int32 sheetBase = 0;
    int32 jobSheetBase = 0;
    std::vector<RunAssetProblem> assetProblems;
};

RunCounters& Counters() {
    static RunCounters counters;
    return counters;
}

int32 SetSize(const BuildPageTable& table) { return table.pagesPerSet > 0 ? table.pagesPerSet : 1; }

bool InTable(int32 pageIndex) {
    const RunCounters& c = Counters();
    return c.hasTable && pageIndex >= 0 && pageIndex < static_cast<int32>(c.table.rows.size());
}

// The copies of a record set from the run's copies list, and whether the run skips the set.
int32 CopiesOfSet(int32 set, bool* skipped) {
    const MergeRunRecord& run = EditMergeRunState();
    *skipped = set >= 0 && set < static_cast<int32>(run.recordSetEmpty.size()) && run.recordSetEmpty[set] != 0;
    int32 copies = 1;
    for (int32 i = 0; i <= set && i < static_cast<int32>(run.recordSetCopies.size()); ++i) copies = run.recordSetCopies[i];
    return copies;
}

int32 SheetSum(int32 base, int32 pageIndex) {
    if (!InTable(pageIndex)) return base;
    int32 sum = base;
    for (int32 i = 0; i <= pageIndex; ++i) {
        const BuildPageRow& row = Counters().table.rows[i];
        bool skipped = false;
        const int32 copies = CopiesOfSet(row.recordSet, &skipped);
        if (!row.omitted && !skipped) sum += copies;
    }
    return sum;
}

// The number a document page shows: counted from its section's start number, or, in a section that
// continues the numbering, from the number of the page before the section. Pages before the first
// section count from 1. Walks back section by section, never forward.
int32 PageNumberOf(IDataBase* db, ISectionList* sections, int32 pageIndex) {
    int32 offset = 0;
    while (pageIndex >= 0) {
        const UID page = LayoutUtils::GetNthPage(db, pageIndex).GetUID();
        InterfacePtr<ISection> section(db, sections->GetSectionOfPage(page), UseDefaultIID());
        if (!section) return offset + pageIndex + 1;
        const int32 start = LayoutUtils::GetPageIndex(UIDRef(db, section->GetStartPageUID()));
        if (start < 0 || start > pageIndex) return offset + pageIndex + 1;
        offset += pageIndex - start;
        if (!section->GetContinueNumbering()) return offset + section->GetStartNumber();
        offset += 1;
        pageIndex = start - 1;
    }
    return offset;
}

// Gives the page after `pageIndex` the omitted page's number (see OmitBuildPage).
int32 RenumberAfter(const UIDRef& document, int32 pageIndex) {
    IDataBase* db = document.GetDataBase();
    if (!db) return kOmitBuildPageRefused;
    const int32 nextIndex = pageIndex + 1;
    if (nextIndex >= LayoutUtils::GetPageCount(db)) return kOmitBuildPageDone;  // nothing follows
    InterfacePtr<ISectionList> sections(db, db->GetRootUID(), UseDefaultIID());
    if (!sections) return kOmitBuildPageRefused;
    const UIDRef omitted = LayoutUtils::GetNthPage(db, pageIndex);
    const UIDRef next = LayoutUtils::GetNthPage(db, nextIndex);
    const int32 number = PageNumberOf(db, sections, pageIndex);

    // The look of the numbering: a section of the user's already starting at the next page keeps
    // its own; otherwise the omitted page's section lends its own (none: plain arabic numbers).
    InterfacePtr<ISection> own(db, sections->FindSectionStartingAt(next.GetUID()), UseDefaultIID());
    if (own && !own->GetContinueNumbering()) return kOmitBuildPageDone;
    InterfacePtr<ISection> look(db, own ? sections->FindSectionStartingAt(next.GetUID())
                                        : sections->GetSectionOfPage(omitted.GetUID()),
                                UseDefaultIID());
    const UIDRef made = look ? LayoutUtils::AddSection(next, look->GetPrefix(), number, false, look->GetNumbering(),
                                                       look->GetMarker(), look->GetIncludePrefix())
                             : LayoutUtils::AddSection(next, PMString(), number);
    return made.IsValid() ? kOmitBuildPageDone : kOmitBuildPageRefused;
}

}  // namespace

int32 OmitBuildPage(const UIDRef& document, int32 pageIndex, int16 mark, int16 renumber) {
    if (!InTable(pageIndex)) return kOmitBuildPageRefused;
    std::vector<BuildPageRow>& rows = Counters().table.rows;
    if (mark & 1) rows[pageIndex].omitted = true;
    if (!mark || !renumber) return kOmitBuildPageDone;
    const bool sameSet = pageIndex + 1 < static_cast<int32>(rows.size()) &&
                         rows[pageIndex + 1].recordSet == rows[pageIndex].recordSet;
    if (!sameSet && MainPrefs.Get(kPrefMergeOption8630) != 0) return kOmitBuildPageDone;
    return RenumberAfter(document, pageIndex);
}

void SetBuildPageTable(const BuildPageTable& table) {
    Counters().table = table;
    Counters().hasTable = true;
}

void ClearBuildPageTable() {
    Counters().table = BuildPageTable();
    Counters().hasTable = false;
}

bool HasBuildPageTable() { return Counters().hasTable; }

void GetPageSetPosition(int32 pageIndex, int32* position, int32* offset) {
    int32 where = pageIndex, within = pageIndex;
    if (Counters().hasTable) {
        if (!InTable(pageIndex)) {
            where = -1;
            within = 0;
        } else {
            const BuildPageTable& table = Counters().table;
            const int32 first = pageIndex - pageIndex % SetSize(table);
            within = pageIndex - first;
            where = 0;
            for (int32 i = first; i < pageIndex; ++i)
                if (!table.rows[i].omitted) ++where;
            if (table.rows[pageIndex].omitted) where = -2;
        }
    }
    if (position) *position = where;
    if (offset) *offset = within;
}

bool CountPageSetPages(int32 pageIndex, int32* count) {
    if (!InTable(pageIndex)) return false;
    const BuildPageTable& table = Counters().table;
    const int32 first = pageIndex - pageIndex % SetSize(table);
    const int32 end = first + SetSize(table) < static_cast<int32>(table.rows.size()) ? first + SetSize(table)
                                                                                  : static_cast<int32>(table.rows.size());
    int32 pages = 0;
    for (int32 i = first; i < end; ++i)
        if (!table.rows[i].omitted) ++pages;
    if (count) *count = pages;
    return true;
}

void ResetRunCounters() {
    RunCounters& c = Counters();
    c.jobCount = 1;
    c.jobsToProcess = 1;
    c.sheetBase = 0;
    c.jobSheetBase = 0;
    c.assetProblems.clear();
}

void SetJobCounts(int32 jobCount, int32 jobsToProcess) {
    Counters().jobCount = jobCount;
    Counters().jobsToProcess = jobsToProcess;
}

int32 GetJobCount() { return Counters().jobCount; }
int32 GetJobsToProcess() { return Counters().jobsToProcess; }

void SetSheetBases(int32 sheetBase, int32 jobSheetBase) {
    Counters().sheetBase = sheetBase;
    Counters().jobSheetBase = jobSheetBase;
}

int32 GetSheetCounter(int32 pageIndex) { return SheetSum(Counters().sheetBase, pageIndex); }
int32 GetJobSheetCounter(int32 pageIndex) { return SheetSum(Counters().jobSheetBase, pageIndex); }

void RecordOverset(const UIDRef& item, int32 recordNumber) {
    PageInfo page;
    (void)GetPageInfoOfItem(item, &page);  // an item on no page is listed with index -1
    AddOversetStoryEntry(page.pageIndex, page.pageName, item, recordNumber);
}

int16 RecordPageOverset(int32 pageIndex, const UIDRef& item, int32 recordNumber, int16 status) {
    if (status != 0) return status;
    if (InTable(pageIndex)) ++Counters().table.rows[static_cast<size_t>(pageIndex)].oversetStories;
    PageInfo info;
    IDataBase* db = item.GetDataBase();
    if (db && pageIndex >= 0 && pageIndex < LayoutUtils::GetPageCount(db))
        (void)GetPageInfo(LayoutUtils::GetNthPage(db, pageIndex), &info, PageNameOptions{});  // a document page
    AddOversetStoryEntry(pageIndex, info.pageName, item, recordNumber);
    return 0;
}

int32 GetPageOversetCount(int32 pageIndex) {
    return InTable(pageIndex) ? Counters().table.rows[static_cast<size_t>(pageIndex)].oversetStories : 0;
}

namespace {

void AddAssetProblem(int32 pageIndex, const UIDRef& item, int32 recordNumber, const char* path, int32 length,
                     bool damaged) {
    RunAssetProblem problem;
    problem.pageIndex = pageIndex;
    problem.item = item;
    problem.recordNumber = recordNumber;
    if (path && length > 0) problem.path.assign(path, static_cast<size_t>(length));
    problem.damaged = damaged;
    Counters().assetProblems.push_back(std::move(problem));
}

int16 RecordPageAsset(int32 pageIndex, const UIDRef& item, int32 recordNumber, const char* path, int32 length,
                      bool damaged, int16 status) {
    if (status != 0) return status;
    if (InTable(pageIndex)) {
        BuildPageRow& row = Counters().table.rows[static_cast<size_t>(pageIndex)];
        ++(damaged ? row.damagedAssets : row.missingAssets);
    }
    AddAssetProblem(pageIndex, item, recordNumber, path, length, damaged);
    return 0;
}

}  // namespace

void RecordMissingAsset(int32 pageIndex, const UIDRef& item, int32 recordNumber, const char* path, int32 length) {
    AddAssetProblem(pageIndex, item, recordNumber, path, length, false);
}

int16 RecordPageMissingAsset(int32 pageIndex, const UIDRef& item, int32 recordNumber, const char* path,
                             int32 length, int16 status) {
    return RecordPageAsset(pageIndex, item, recordNumber, path, length, false, status);
}

int16 RecordPageDamagedAsset(int32 pageIndex, const UIDRef& item, int32 recordNumber, const char* path,
                             int32 length, int16 status) {
    return RecordPageAsset(pageIndex, item, recordNumber, path, length, true, status);
}

const std::vector<RunAssetProblem>& GetRunAssetProblems() { return Counters().assetProblems; }

int32 GetPageMissingAssetCount(int32 pageIndex) {
    return InTable(pageIndex) ? Counters().table.rows[static_cast<size_t>(pageIndex)].missingAssets : 0;
}

int32 GetPageDamagedAssetCount(int32 pageIndex) {
    return InTable(pageIndex) ? Counters().table.rows[static_cast<size_t>(pageIndex)].damagedAssets : 0;
}
