/*
 * Keeps the state of the one merge run in two file-local objects, the run record and the run
 * range, and lets the rest of the program read and change them through free functions. Plain
 * setters write the record directly, most getters copy a field out through Put, and
 * EditMergeRunState hands out the whole record for writing. The record-set queries work on the
 * entry table inside that record, so the table and its hasRecordSetTable flag have to be filled
 * before they give more than their fallback answers. ResetMergeRunState returns both objects to no
 * run and also clears the related state that other modules keep.
 */
#include "MergeRunState.h"

#include "BuildTables.h"
#include "EngineHooks.h"

#include "EngineState.h"
#include "MergeLaunch.h"
#include "PlacedPictureTable.h"
#include "PreflightAssets.h"
#include "PStrings.h"
#include "RecordRanges.h"
#include "ResourceLists.h"
#include "ResolvedAssets.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

MergeRunRecord gMergeRun;

const MergeRunRecord& Run() { return gMergeRun; }

// T is deduced from both arguments, so a field must have exactly the type its pointer points to;
// an int16 flag read through an int32 pointer does not compile.
template <typename T>
void Put(T* out, T value) {
    if (out) *out = value;
}

// The count is signed so that it compares directly with int32 indices, which may be negative.
int32 EntryCount() { return static_cast<int32>(Run().recordSetEntries.size()); }

// The first entry of the group that holds entry `index` (an index inside the table); a back
// offset that points before the table is taken as the table's start.
int32 GroupStart(int32 index) {
    const int32 back = Run().recordSetEntries[static_cast<size_t>(index)].backOffset;
    // With index 5, a back offset of 2 gives start 3 and one of 7 gives 0; an offset of 0 or less
    // makes the entry its own group start.
    return back > 0 && back <= index ? index - back : (back > index ? 0 : index);
}

// Adds up the copies of the entries from 0 through setIndex, leaving out skipped entries and empty
// sets. With copies {2, 3} and three kept entries for sets 0, 1 and 2, the sum is 2 + 3 + 3 = 8,
// since set 2 lies past the list and takes the 3 again; passOffset is then added.
int32 RecordSetSum(int32 setIndex, int32 passOffset) {
    const MergeRunRecord& run = Run();
    if (!run.hasRecordSetTable || setIndex < 0 || setIndex >= EntryCount()) return passOffset;
    int32 sum = 0;
    int32 previous = 1;  // what a set past the end of the copies list adds
    for (int32 i = 0; i <= setIndex; ++i) {
        const RecordSetEntry& entry = run.recordSetEntries[static_cast<size_t>(i)];
        if (entry.skip) continue;
        const int32 set = entry.recordSetIndex;
        // A negative set number must not reach the vector lookups, where the cast to size_t would
        // turn it into a huge index. Such an entry adds the number last read, or 1 when none has
        // been read yet.
        const bool known = set >= 0;
        // An empty set adds nothing and leaves `previous` as it was, so a later set past the
        // copies list does not pick up the empty set's number.
        if (known && static_cast<size_t>(set) < run.recordSetEmpty.size() && run.recordSetEmpty[static_cast<size_t>(set)])
            continue;
        if (known && static_cast<size_t>(set) < run.recordSetCopies.size())
            previous = run.recordSetCopies[static_cast<size_t>(set)];
        sum += previous;
    }
    return sum + passOffset;
}

}  // namespace

void ResetMergeRunState() {
    // Assigning a fresh record brings back the defaults that are not 0, such as recordsPerPage 1
    // and journalFilter -1, which zeroing the memory would lose. The definition and dataSource
    // pointers become null here without their objects being freed.
    gMergeRun = MergeRunRecord();
    ResetRunRange();
    ResetPlacedPictureTable();
    EngineHook::ResetRunState();
    (void)EmptyBuildTables(0);  // given 0 it answers 0
    SetBuildSnapshotTaken(0);
    (void)EndAssetCollection(0);  // answers the status it is given
    ClearResolvedAssets();
    ClearPreflightFrameAssets();
    ClearResourceLists();
}

void AddUsedSequenceNumber(int32 number) {
    std::vector<int32>& list = gMergeRun.usedSequenceNumbers;
    // One binary search serves both the duplicate test and the insertion: adding 5 to {3, 7} stops
    // at 7, which differs, so 5 goes in before it and the list stays ascending.
    const auto at = std::lower_bound(list.begin(), list.end(), number);
    if (at != list.end() && *at == number) return;
    if (static_cast<int32>(list.size()) >= kUsedSequenceNumberSlots) return;
    list.insert(at, number);
}

// The reference is to the live list, so an iterator into it must not be kept across
// AddUsedSequenceNumber or a reset.
const std::vector<int32>& GetUsedSequenceNumbers() { return gMergeRun.usedSequenceNumbers; }

// The merge validation sets the run up through this access; the engine's record-set and finishing
// steps and the document resource check write it the same way.
MergeRunRecord& EditMergeRunState() { return gMergeRun; }

// ---- Setters -----------------------------------------------------------------------------------

void SetRunState(int32 phase) { gMergeRun.runState = phase; }
void SetRecordNumberOffset(bool on) { gMergeRun.recordNumberOffset = on; }

void SetGeometryMatching(bool on) { gMergeRun.geometryMatching = on; }
void SetRunJobCode(int32 code) { gMergeRun.jobCode = code; }
int32 GetRunJobCode() { return gMergeRun.jobCode; }
// Codes not named in the cases answer false, so a new merge result that places images has to be
// added here.
bool IsPlacingMergeJob() {
    switch (gMergeRun.jobCode) {
    case kMergeResultBuildDocument:
    case kMergeResultMergeCurrentDocument:
    case kMergeResultPreview:
    case kMergeResultTest: return true;
    default: return false;
    }
}
void SetMissingFileQuestionsOff(bool off) { gMergeRun.missingFileQuestionsOff = off; }
bool AreMissingFileQuestionsOff() { return gMergeRun.missingFileQuestionsOff; }
void SetPlacedPictureReuse(bool on) { gMergeRun.reusePlacedPictures = on; }
bool IsPlacedPictureReuseOn() { return gMergeRun.reusePlacedPictures; }
// The list is emptied whichever way the switch goes, so after turning it off IsContentChangedFrame
// finds nothing.
void KeepContentChangedFrames(bool keep) {
    gMergeRun.keepsContentChangedFrames = keep;
    gMergeRun.contentChangedFrames.clear();
}
void AddRunPlacedItemCount(int32 count) { gMergeRun.placedItemCount += count; }
int32 GetRunPlacedItemCount() { return gMergeRun.placedItemCount; }
bool KeepsContentChangedFrames() { return gMergeRun.keepsContentChangedFrames; }
void AddContentChangedFrame(const UIDRef& frame) {
    if (!gMergeRun.keepsContentChangedFrames || IsContentChangedFrame(frame)) return;
    gMergeRun.contentChangedFrames.push_back(frame);
}
bool IsContentChangedFrame(const UIDRef& frame) {
    // The search is linear and runs again for each frame added, so its cost grows with the list.
    for (const UIDRef& listed : gMergeRun.contentChangedFrames)
        if (listed == frame) return true;
    return false;
}
bool IsGeometryMatchingOn() { return gMergeRun.geometryMatching; }

int32 GetRunResult() { return gMergeRun.runResultCode; }

bool IsMergeRunIdle() { return gMergeRun.runState == kMergeRunIdle; }

int32 SetCurrentRecordNumber(int32 n) {
    // Widening to int64 before subtracting keeps the lowest int32 from overflowing. With 10
    // records, n = 10 stores index 9, while 0 and 11 are refused; with no records every n is
    // refused.
    const int64 index = int64(n) - 1;
    if (index < 0 || index >= gMergeRun.totalRecords) return 0;
    gMergeRun.currentRecordIndex = static_cast<int32>(index);
    return 1;
}
int32 SetRecordsProcessed(int32 n) {
    gMergeRun.runProgress = n;
    return 1;
}
int32 SetRecordsToProcess(int32 n) {
    // The limit is the total at the time of the call, so totalRecords has to be set first: 80
    // asked of 50 records stores 50, but before the total is known it stores 0. Only the upper end
    // is held; a negative n is stored as given.
    gMergeRun.runRecordCount = std::min(gMergeRun.totalRecords, n);
    return 1;
}
int32 SetRecordsPerPage(int32 n) {
    if (n < 1) return 0;
    gMergeRun.recordsPerPage = n;
    return 1;
}
int32 SetLayoutKind(int32 kind) {
    gMergeRun.sequencingMode = kind;
    return 1;
}
int32 SetPadPrefFlag(int16 value) {
    // This is the same field that GetRunOverflowWarningFlag reads back.
    gMergeRun.overflowWarningFlag = value;
    return 1;
}
int32 SetRecordSetCount(int32 n) {
    gMergeRun.recordSets = n;
    return 1;
}
int32 SetStackWindowStart(int32 n) {
    gMergeRun.stackSubsetFirst = n;
    return 1;
}
int32 SetStackWindowEnd(int32 n) {
    gMergeRun.stackSubsetLast = n;
    return 1;
}
int32 SetRunResult(int32 code) {
    gMergeRun.runResultCode = code;
    return 1;
}

void ResetLinkFailureCounters() {
    gMergeRun.linkDefinitionErrors = 0;
    gMergeRun.linksWithoutData = 0;
    gMergeRun.unmatchedLinks = 0;
}

// The result code cleared here is the one SetRunResult stores, so it has to be read before a new
// job starts. reportPasses is a separate count and keeps its value.
void ClearModuleResults() {
    gMergeRun.moduleProgress = 0;
    std::memset(gMergeRun.moduleCounts, 0, sizeof gMergeRun.moduleCounts);
    gMergeRun.moduleCountFlag = 0;
    gMergeRun.runResultCode = 0;
    std::memset(gMergeRun.moduleStatusText, 0, sizeof gMergeRun.moduleStatusText);
}

void RestartResultJournal(int32 filter) {
    // Position and match count belong to one walk with one filter, so the three fields are set
    // together; a count carried over would include matches of the old kind.
    gMergeRun.journalPosition = 0;
    gMergeRun.journalMatches = 0;
    gMergeRun.journalFilter = filter;
}

// ---- Accessors ---------------------------------------------------------------------------------

void GetCurrentDataRecordPosition(int32* position) {
    // For a range that starts at record 5, rangeStartIndex is 4; a header record adds 1, giving 5.
    // The current record index is not part of the sum.
    Put(position, Run().rangeStartIndex + Run().firstRecordOffset);
}
void GetStackSubsetLast(int32* value) { Put(value, Run().stackSubsetLast); }
void GetStackSubsetFirst(int32* value) { Put(value, Run().stackSubsetFirst); }

void GetSequenceCopies(int32* copies) {
    // Only the copies mode prints a record several times in a row; the stacking modes spread the
    // copies over the stacks and count each record once here.
    Put(copies, Run().sequencingMode == kSequenceCopies ? Run().recordsPerPage : 1);
}

void GetLastRangeRecord(int32* record) { Put(record, Run().lastRangeRecord); }
void GetFirstRangeRecord(int32* record) { Put(record, Run().firstRangeRecord); }
void GetRunOverflowFlag(int16* flag) { Put(flag, Run().overflowFlag); }
void GetRunOverflowWarningFlag(int16* flag) { Put(flag, Run().overflowWarningFlag); }

int32 GetPassRepeatCount() { return Run().passRepeatCount; }
void SetPassRepeatCount(int32 count) { gMergeRun.passRepeatCount = count; }
int32 GetTextFrameParamCount() { return Run().textFrameParams; }
int32 GetLayerRulePageCount() { return Run().layerRulePages; }
void CountReportPass() { ++gMergeRun.reportPasses; }
int32 GetReportPassCount() { return Run().reportPasses; }
bool IsPreviewRun() { return Run().preview != 0; }

void GetRecordSetCount(int32* count) { Put(count, Run().recordSets); }
void GetTemplatePageCount(int32* count) { Put(count, GetBuildTemplatePageCount()); }
void GetTotalRecordCount(int32* count) { Put(count, Run().totalRecords); }
// The inverse of SetCurrentRecordNumber; after a reset it gives 1, because the index is 0.
void GetCurrentRecordNumber(int32* number) { Put(number, Run().currentRecordIndex + 1); }
void GetRunProgress(int32* progress) { Put(progress, Run().runProgress); }
void GetRunRecordCount(int32* count) { Put(count, Run().runRecordCount); }
void GetProcessedDocumentRef(UIDRef* document) { Put(document, Run().processedDocument); }
int32 GetRunState() { return Run().runState; }
void GetFirstRecordOffset(int32* offset) { Put(offset, Run().firstRecordOffset); }
void GetRunCopies(int32* copies) { Put(copies, Run().recordsPerPage); }
void GetSequencingMode(int32* mode) { Put(mode, Run().sequencingMode); }
void GetRunDocumentRef(UIDRef* document) { Put(document, Run().runDocument); }

// The pass offsets belong to the engine's run state (reset with it at start-up).
int32 GetRecordSetRecordSum(int32 setIndex) { return RecordSetSum(setIndex, gEngineState.PagePassOffset); }
int32 GetRecordSetRecordSumForFrames(int32 setIndex) { return RecordSetSum(setIndex, gEngineState.FramePassOffset); }

bool GetRecordSetPosition(int32 index, int32* count) {
    if (!Run().hasRecordSetTable || index < 0 || index >= EntryCount()) return false;
    const int32 start = GroupStart(index);
    // The group ends after one entry per template page or at the table's end, whichever comes
    // first: with 3 pages and 8 entries, a group starting at 6 covers entries 6 and 7. A page
    // count of 0 or less gives an empty group, a count of 0 and still true.
    const int32 end = std::min(EntryCount(), start + std::max(GetBuildTemplatePageCount(), 0));
    int32 kept = 0;
    for (int32 i = start; i < end; ++i)
        if (!Run().recordSetEntries[static_cast<size_t>(i)].skip) ++kept;
    Put(count, kept);
    return true;
}

void GetRecordSetIndexInfo(int32 index, int32* position, int32* backOffset) {
    if (!Run().hasRecordSetTable) {
        Put(position, index);
        Put(backOffset, index);
        return;
    }
    if (index < 0 || index >= EntryCount()) {
        // backOffset is left untouched here, so the caller should test the position before using
        // it.
        Put(position, -1);
        return;
    }
    const RecordSetEntry& entry = Run().recordSetEntries[static_cast<size_t>(index)];
    // Written before the skip test, so a skipped entry still reports its back offset. It is the
    // stored value, not held to the table as GroupStart does.
    Put(backOffset, entry.backOffset);
    if (entry.skip) {
        Put(position, -2);
        return;
    }
    int32 kept = 0;
    // Counts the kept entries ahead of this one: in a group starting at 3 with entry 4 skipped,
    // entry 5 gets position 1.
    for (int32 i = GroupStart(index); i < index; ++i)
        if (!Run().recordSetEntries[static_cast<size_t>(i)].skip) ++kept;
    Put(position, kept);
}

void CountLinkDefinitionErrors() { ++gMergeRun.linkDefinitionErrors; }
void CountLinksWithoutData() { ++gMergeRun.linksWithoutData; }
void CountUnmatchedLinks() { ++gMergeRun.unmatchedLinks; }

void GetLinkFailureCounts(int32* definitionErrors, int32* withoutData, int32* unmatched) {
    Put(definitionErrors, Run().linkDefinitionErrors);
    Put(withoutData, Run().linksWithoutData);
    Put(unmatched, Run().unmatchedLinks);
}

bool IsRecordNumberOffsetSet() { return Run().recordNumberOffset; }

// ---- Page table and asset services -------------------------------------------------------------

void SetRunDefinitionError(bool on) { gMergeRun.definitionError = on; }
bool GetRunDefinitionError() { return Run().definitionError; }

void SetControlBoxesFound(bool found) { gMergeRun.controlBoxesFound = found; }
bool GetControlBoxesFound() { return gMergeRun.controlBoxesFound; }

// ---- The run range -----------------------------------------------------------------------------

namespace {

// Kept apart from the run record, so assigning a fresh MergeRunRecord does not touch it and
// ResetRunRange has to be called as well.
struct RunRangeState {
    int32 FirstRecord = 0;
    int32 LastRecord = 0;
    RecordNumberList SelectedRecords;
    bool SkipFirstRecord = false;
    bool RangeTextStored = false;
    std::string RangeText;
};
RunRangeState gRunRange;

}  // namespace

// The range fields of the run record are not changed here; ResetMergeRunState resets those with
// the record.
void ResetRunRange() {
    gRunRange.FirstRecord = 0;
    gRunRange.LastRecord = 0;
    gRunRange.SelectedRecords.Clear();
    gRunRange.SkipFirstRecord = false;
    SetRunRangeText(nullptr);
}

int32 GetRunFirstRecord() { return gRunRange.FirstRecord; }
int32 GetRunLastRecord() { return gRunRange.LastRecord; }
// Changes the run range alone; SetRunRecordRange is the one that keeps the run record in step.
void SetRunRange(int32 first, int32 last) {
    gRunRange.FirstRecord = first;
    gRunRange.LastRecord = last;
}
void SetRunRecordRange(int32 first, int32 last) {
    SetRunRange(first, last);
    gMergeRun.firstRangeRecord = first;
    gMergeRun.lastRangeRecord = last;
    // Expects a real one-based first record: 5 gives index 4, whereas the 0 that stands for all
    // records would give -1.
    gMergeRun.rangeStartIndex = first - 1;
}
// Callers edit the run's own list through this reference, so changes take effect at once.
RecordNumberList& RunSelectedRecords() { return gRunRange.SelectedRecords; }
bool IsSkipFirstRecord() { return gRunRange.SkipFirstRecord; }
void SetSkipFirstRecord(bool skip) { gRunRange.SkipFirstRecord = skip; }

// The flag tells an empty text from none, which the string alone cannot. The pointer holds until
// the next SetRunRangeText or ResetRunRange.
const char* GetRunRangeText() { return gRunRange.RangeTextStored ? gRunRange.RangeText.c_str() : nullptr; }
void SetRunRangeText(const char* text) {
    gRunRange.RangeTextStored = text != nullptr;
    // The text is copied, so the caller's buffer need not outlive the call; null is swapped for ""
    // because a std::string cannot be assigned from a null pointer.
    gRunRange.RangeText = text ? text : "";
}

int16 AddPreflightIssueCode(int32 code) {
    for (int32& slot : EditMergeRunState().preflightIssueCodes) {
        // Slots fill from the front without gaps, so the first 0 ends the search: adding 30 to
        // {12, 0, ...} passes 12 and takes the second slot. A code of 0 matches the first empty
        // slot and stores nothing.
        if (slot == code) return 0;
        if (slot == 0) {
            slot = code;
            return 0;
        }
    }
    return kPreflightIssueSlotsFull;
}
