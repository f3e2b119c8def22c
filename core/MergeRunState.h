// The merge run's state: the one record of what a merge run is doing, and the accessors through
// which the module request service, the output hand-off, the rules client, the keyword links and
// the data preview read it. The pull walkers count their link failures here as well.
//
// The merge engine owns the record and is its only writer; every reader goes through the
// functions below. The merge validation (merge/engine/MergeValidation.h) resets and fills it when
// a merge-mode run is set up. Which pages and records of a built document belong to which record
// set is kept beside it, in the build tables (core/BuildTables.h).
#pragma once

#include "AssetCollection.h"
#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <vector>

struct OpenDataSource;
struct RecordDefinition;

// What a merge run is doing (its run state).
enum MergeRunPhase : int32 {
    kMergeRunIdle = 0,
    kMergeRunSetUp = 1,
    kMergeRunRecordSets = 2,
    kMergeRunFinishing = 3,
};

// Sequencing modes (a copy of the preference at offset 8632 taken when a run is set up).
enum SequencingMode : int32 {
    kSequenceCopies = 1,       // copies, or the label sort
    kSequenceCutAndStack = 3,
    kSequenceStackRange = 4,
    kSequenceStackSubset = 5,
};

// One entry of the record-set table: the record set it belongs to, how far back the first entry
// of its group lies, and whether the run skips it.
struct RecordSetEntry {
    int32 recordSetIndex = 0;
    int32 backOffset = 0;
    int16 skip = 0;
};

// The result journal's kind when its walk starts afresh: no request has chosen one yet.
constexpr int32 kJournalStartAfresh = -1;

// Where a module's job stands in the run record (moduleJobState): none, begun by the module's
// request, or its run set up and going.
constexpr int32 kModuleJobNone = 0;
constexpr int32 kModuleJobBegun = 1;
constexpr int32 kModuleJobRunSetUp = 2;

// The run's record. Counts are those of the run being set up or processed; everything is 0 (the
// documents invalid, the lists empty, no record-set table) when no run has been set up.
struct MergeRunRecord {
    UIDRef runDocument = kInvalidUIDRef;  // the document the run merges into
    int32 runRecordCount = 0;             // records (or copies) the run processes
    int32 runProgress = 0;                // records processed so far
    int32 firstRecordOffset = 0;          // 1 when the data file's first record is a header
    int32 firstRangeRecord = 0;           // 1-based
    int32 lastRangeRecord = 0;            // 1-based, adjusted for copies in the cut-and-stack modes
    int32 currentRecordIndex = 0;         // 0-based index of the record being merged
    int32 rangeStartIndex = 0;            // first range record minus 1
    // The stack window: the records stacked layouts spread over the stacks (its first record
    // minus 1, and its end).
    int32 stackSubsetFirst = 0;
    int32 stackSubsetLast = 0;
    int32 recordsPerPage = 1;             // N of layout kind 1 (1 for the line tests)
    int32 sequencingMode = 0;             // the layout kind of the run: a SequencingMode
    int16 overflowFlag = 0;               // both flags set at the end of a run raise message 198
    int16 overflowWarningFlag = 0;
    int32 totalRecords = 0;               // records of the data source
    int32 recordSets = 0;                 // record sets (pages) of the run
    int32 passRepeatCount = 0;            // text walks of the text pass: 2 in the first of two, 1 in the second
    int32 runState = kMergeRunIdle;       // a MergeRunPhase
    UIDRef processedDocument = kInvalidUIDRef;  // the document processed for the output hand-off

    // The record-set table: its entries, and per record set an "empty" mark and the copies it
    // lists (a set past the end of the copies list takes the previous set's number again).
    bool hasRecordSetTable = false;
    std::vector<RecordSetEntry> recordSetEntries;
    std::vector<uint8> recordSetEmpty;
    std::vector<int32> recordSetCopies;

    // The missing-picture question of a single-set run: its answer and whether it was given
    // (merge/engine/ResourceCheck.h, AskMissingPicture); cleared when the run finishes.
    int16 missingPictureAnswer = 0;
    bool missingPictureAnswered = false;

    // Links whose fetch failed: a named field, criteria or style missing; no data; no record for
    // the key. Reset when a run starts.
    int32 linkDefinitionErrors = 0;
    int32 linksWithoutData = 0;
    int32 unmatchedLinks = 0;

    // The distinct sequence numbers (link keys) the run's links use, ascending; at most
    // kUsedSequenceNumberSlots of them.
    std::vector<int32> usedSequenceNumbers;

    int32 runResultCode = 0;          // the run's result (a walker's or a data request's), read by op 567
    bool definitionError = false;     // a catalog walk met a link its definition cannot serve
    bool recordNumberOffset = false;  // the rules count records from 0 while it is set
    // Placed pictures are used again in frames of the same size and transform wherever they lie
    // (set by the record-range request), not only in frames at the very same place.
    bool geometryMatching = false;

    // What the merge walkers' asset placement reads of the run.
    int32 jobCode = 0;                 // a merge-mode job's merge-result option (MergeLaunch.h), else 0
    bool missingFileQuestionsOff = false;  // the module request that started the run switched them off
    bool reusePlacedPictures = false;  // the run keeps its placed-picture table (PlacedPictureTable.h)
    // The frames whose content type a placement changed, when the run keeps the list: the frame
    // merge walker leaves them alone for the rest of the run.
    bool keepsContentChangedFrames = false;
    std::vector<UIDRef> contentChangedFrames;
    // The document's control boxes were found when the run started: the frame merge walker then
    // stores each control box it merges on its page's record set (SetLinkUsageItem, BuildTables.h).
    bool controlBoxesFound = false;
    int32 placedItemCount = 0;  // items the run's group pictures placed at their import position

    // ---- What the validation sets up (merge/engine/MergeValidation.h) ----------------------
    // The hand-over between a caller (or the main merge dialog's OK) and the validation, which
    // clears it once it goes on.
    bool goFlag = false;
    int16 outputVariant = 0;    // 1 for the output variant run through a module request
    int16 jobDocumentOwned = 0; // the run opened its job document and closes it after each set
    int16 preview = 0;          // a data preview run: the records do not advance
    int16 singleSet = 0;        // merging into the current document, or the preview
    int32 pagesBuilt = 0;       // totals over the run
    int32 recordsUsed = 0;
    int32 moduleJobState = 0;   // kModuleJobNone, kModuleJobBegun or kModuleJobRunSetUp
    // Progress, result and counts the output-format module reports, and its run result.
    int32 moduleProgress = 0;
    int32 moduleCounts[4] = {};
    uint8 moduleCountFlag = 0;
    uint8 moduleStatusText[40] = {};  // its last four bytes count report passes
    // The current record definition and its open data source, with the open's outcome.
    RecordDefinition* definition = nullptr;
    OpenDataSource* dataSource = nullptr;
    int16 openOutcome = 0;
    int16 openSecondCode = 0;
    unsigned char openOutcomeText[256] = {};
    // Record duplication and control-frame copies: the copies per record set, whether the
    // copies come from the record duplication dialog, and its copies count and field name.
    bool copiesFromDialog = false;
    int32 dialogCopies = 0;
    PMString dialogCopiesField;
    // What the merge-mode passes and the data preview read of the run.
    int32 textFrameParams = 0;  // text-pass parameters the document survey found on text frames
    int32 layerRulePages = 0;   // pages whose page rules carry a layer action
    int32 reportPasses = 0;     // variable-link report passes run (the run's status text counts them)
    // The pre-flight issue codes of the run, distinct, 0 an empty slot (AddPreflightIssueCode).
    int32 preflightIssueCodes[10] = {};
    // The copy totals: the copies of the pages of the run's record ranges so far (AccumulateCopies,
    // BuildTables.h), the bases the sheet counters count on from; one for the document, one for the
    // whole job.
    int32 sheetCopyTotal = 0;
    int32 jobSheetCopyTotal = 0;

    // ---- What the result requests keep between requests ------------------------------------
    // The requester asked the run to stop: handed to the output-format module with the next poll,
    // which takes it.
    uint8 stopRequest = 0;
    // The results requests run one idle tick before they read (remembered from the last request
    // that gave the option).
    uint8 runIdleBeforeResults = 0;
    // Where the walk over the resource index (the result journal) goes on: the next position, the
    // entries that matched so far and the kind they matched (-1: start afresh).
    uint32 journalPosition = 0;
    int32 journalMatches = 0;
    int32 journalFilter = kJournalStartAfresh;
};

// Back to no run: idle, no build document, no tables, no lists, no result code.
void ResetMergeRunState();

// The engine's write access to the record (its set-up, record-set and finishing steps and the
// resource check write the fields).
MergeRunRecord& EditMergeRunState();

// ---- Setters the engine and its requests use -----------------------------------------------

// The run state is idle (no merge-mode run set up or running).
bool IsMergeRunIdle();

// The setters of the run's fields that module requests (504, 573, 576) and walkers use; each
// answers 1 when it stored the value, 0 when it refused it and left the field alone.
// Current record := n - 1 when that is a record of the run's data (0 <= n - 1 < record count).
int32 SetCurrentRecordNumber(int32 n);
int32 SetRecordsProcessed(int32 n);
// Records to process := n, held to the run's record count.
int32 SetRecordsToProcess(int32 n);
// Records per page (N): below 1 is refused, since the run divides by it.
int32 SetRecordsPerPage(int32 n);
int32 SetLayoutKind(int32 kind);
// The second pad flag: the end-of-data pad preference applies to the run.
int32 SetPadPrefFlag(int16 value);
int32 SetRecordSetCount(int32 n);
// The stack window's start (first record minus 1) and end.
int32 SetStackWindowStart(int32 n);
int32 SetStackWindowEnd(int32 n);
int32 SetRunResult(int32 code);

void SetRunState(int32 phase);
void SetRecordNumberOffset(bool on);
void SetGeometryMatching(bool on);
bool IsGeometryMatchingOn();
// The job code of a merge-mode job (kMergeResultOutputFormat, kMergeResultBuildDocument ...), 0 for
// other runs.
void SetRunJobCode(int32 code);
int32 GetRunJobCode();
// A merge-mode job whose code asks for placed barcode images: building documents, merging into the
// current document, the preview and the test.
bool IsPlacingMergeJob();
// The module request that started the run switched the missing-file questions off.
void SetMissingFileQuestionsOff(bool off);
bool AreMissingFileQuestionsOff();
// The run keeps a table of the pictures it placed and uses them again (PlacedPictureTable.h).
void SetPlacedPictureReuse(bool on);
bool IsPlacedPictureReuseOn();
// The run keeps a list of the frames whose content type a placement changed (starting it empty).
void KeepContentChangedFrames(bool keep);
bool KeepsContentChangedFrames();
// Adds a frame to that list (nothing when the run keeps none, or the frame is listed).
void AddContentChangedFrame(const UIDRef& frame);
bool IsContentChangedFrame(const UIDRef& frame);
// The run's count of items its group pictures placed at their import position.
void AddRunPlacedItemCount(int32 count);
int32 GetRunPlacedItemCount();
// The run's result (op 567 reports it).
int32 GetRunResult();
// The run's list of distinct sequence numbers holds this many; a full list takes no more.
constexpr int32 kUsedSequenceNumberSlots = 2002;
// Inserts `number` into the run's ascending list of distinct sequence numbers; a number already
// listed, or any number once the list is full, changes nothing.
void AddUsedSequenceNumber(int32 number);
// The list, ascending.
const std::vector<int32>& GetUsedSequenceNumbers();

// Clears the three link-failure counters (a run starts).
void ResetLinkFailureCounters();
// What the run answers its module requester starts afresh (a job or a merge-mode run starts): the
// progress, the counts and their flag, the result code and the status text.
void ClearModuleResults();
// The walk over the result journal starts again at its first entry, matching entries of `filter`
// (kJournalStartAfresh: the next request's kind, whatever it is).
void RestartResultJournal(int32 filter);

// ---- Accessors ------------------------------------------------------------------------------
// Each takes an out pointer (a missing one is skipped). The ones that always find their value
// return nothing; the entry lookups return whether the entry was there.

void GetCurrentDataRecordPosition(int32* position);  // range start index + first-record offset
void GetStackSubsetLast(int32* value);
void GetStackSubsetFirst(int32* value);               // the subset's first record minus 1
// The copies per record in sequencing mode 1, else 1.
void GetSequenceCopies(int32* copies);
void GetLastRangeRecord(int32* record);
void GetFirstRangeRecord(int32* record);
void GetRunOverflowFlag(int16* flag);
void GetRunOverflowWarningFlag(int16* flag);
int32 GetPassRepeatCount();
// The text pass sets the counter before each of its text walks and clears it after the last.
void SetPassRepeatCount(int32 count);
int32 GetTextFrameParamCount();
int32 GetLayerRulePageCount();
// The variable-link report passes: one more counted, and the count.
void CountReportPass();
int32 GetReportPassCount();
// A data preview run (records do not advance while it is on).
bool IsPreviewRun();
void GetRecordSetCount(int32* count);
// The template pages of the build tables (BuildTables.h).
void GetTemplatePageCount(int32* count);
void GetTotalRecordCount(int32* count);
void GetCurrentRecordNumber(int32* number);  // current record index + 1
void GetRunProgress(int32* progress);
void GetRunRecordCount(int32* count);
void GetProcessedDocumentRef(UIDRef* document);
int32 GetRunState();
void GetFirstRecordOffset(int32* offset);
void GetRunCopies(int32* copies);
void GetSequencingMode(int32* mode);
void GetRunDocumentRef(UIDRef* document);
// The resource check's lists, their readers and clearers: core/ResourceLists.h.

// Records of the record sets up to and including `setIndex` that the run does not skip, plus the
// text-pass offset (the frame-pass offset for the frame form); the offset alone without a table
// or for an index outside it.
int32 GetRecordSetRecordSum(int32 setIndex);
int32 GetRecordSetRecordSumForFrames(int32 setIndex);
// The entries of `index`'s group, from the group's first entry up to that entry plus the
// template pages, that the run does not skip; false, `count` left alone, without a table or for
// an index outside it.
[[nodiscard]] bool GetRecordSetPosition(int32 index, int32* count);
// The position of entry `index` among the entries of its group the run does not skip (-2 when
// the entry itself is skipped, -1 outside the table) and its back offset; without a table both
// are the index.
void GetRecordSetIndexInfo(int32 index, int32* position, int32* backOffset);

// The pull walkers count a link whose fetch failed.
void CountLinkDefinitionErrors();
void CountLinksWithoutData();
void CountUnmatchedLinks();
// The three counters (any output may be null).
void GetLinkFailureCounts(int32* definitionErrors, int32* withoutData, int32* unmatched);

// While the run's record-number offset option is set, the rules count records from 0.
bool IsRecordNumberOffsetSet();

// ---- Page table and asset services ---------------------------------------------------------

// The catalog walks' definition-error flag.
void SetRunDefinitionError(bool on);
bool GetRunDefinitionError();

// Whether the run found control boxes in its document when it started.
void SetControlBoxesFound(bool found);
bool GetControlBoxesFound();

// Whether an asset collection runs (IsCollectingAssets, BeginAssetCollection, EndAssetCollection)
// is the collection's own state: reports/AssetCollection.h, included above.

// ---- The run range -----------------------------------------------------------------------------
//
// The records a run covers: the plain range from the first to the last record (one-based; 0 and
// 0 mean all records) unless the run's selected records (zero-based, ascending) hold them. The
// merge dialog, the record-range requests and the merge validation set them before a run.
class RecordNumberList;

// Back to all records, no selected records, no range text; the skip flag cleared.
void ResetRunRange();
int32 GetRunFirstRecord();
int32 GetRunLastRecord();
void SetRunRange(int32 first, int32 last);
// The range in both places that keep it: the run range that positions map through, and the run
// record (its first and last record and the index the range starts at).
void SetRunRecordRange(int32 first, int32 last);
RecordNumberList& RunSelectedRecords();
// The data's first record holds the field names and is not a data record.
bool IsSkipFirstRecord();
void SetSkipFirstRecord(bool skip);
// The range text the run carries, or null when it carries none; null clears it.
const char* GetRunRangeText();
void SetRunRangeText(const char* text);

// ---- Pre-flight issue codes --------------------------------------------------------------------

// Notes a pre-flight issue of the run: the code goes into the first empty slot unless a slot holds
// it already. 0; kPreflightIssueSlotsFull, nothing stored, when all ten slots hold other codes.
constexpr int16 kPreflightIssueSlotsFull = 1;
[[nodiscard]] int16 AddPreflightIssueCode(int32 code);
