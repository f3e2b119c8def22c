#include "MergeRunRequests.h"

#include "AssetCollection.h"
#include "ControlBoxes.h"
#include "CurrentDefinitionState.h"
#include "DefinitionRecordRequests.h"
#include "DocumentSetup.h"
#include "FrontDocument.h"
#include "EngineState.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "LinkStepState.h"
#include "ISelectionManager.h"
#include "MainPrefs.h"
#include "MergeDialogs.h"
#include "MergeLaunch.h"
#include "MergeRecordRanges.h"
#include "MergeRun.h"
#include "MergeRunState.h"
#include "MergeValidation.h"
#include "ModuleClients.h"
#include "ModuleRequestService.h"
#include "OutputFormats.h"
#include "PathUtils.h"
#include "PreferenceRequests.h"
#include "Placeholders.h"
#include "RecordDefinition.h"
#include "RecordRanges.h"
#include "RequestRecords.h"
#include "ResourceLists.h"
#include "RunCounters.h"
#include "RunFlags.h"
#include "RunRange.h"
#include "SelectionCalls.h"
#include "SessionScripts.h"
#include "SetupDialogs.h"

#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

namespace {

using RecordBytes::Number;
using RecordBytes::Put;
using RecordBytes::SlotAs;

// ---- Settings shared by several requests ---------------------------------------------------------

constexpr int16 kCopyFitOff = -1;
constexpr int16 kCopyFitUnchanged = -2;
constexpr int16 kCopyFitDefaultMethod = 12;
constexpr int16 kCopyFitLastMethod = 10;

// A copy-fit method value: -1 off, -2 unchanged, 0 on with the default method, 1 to 10 on with that
// method (which the copy-fit module is told). Anything else is refused.
int16 ApplyCopyFitMethod(int32 value) {
    if (value == kCopyFitUnchanged) return 0;
    if (value == kCopyFitOff) {
        MainPrefs.Set(kPrefCopyFitOn, uint8(0));
        return 0;
    }
    if (value < 0 || value > kCopyFitLastMethod) return kRunCopyFitOutside;
    MainPrefs.Set(kPrefCopyFitOn, uint8(1));
    if (value == 0) {
        MainPrefs.Set(kPrefCopyFitMethod, kCopyFitDefaultMethod);
        return 0;
    }
    MainPrefs.Set(kPrefCopyFitMethod, static_cast<int16>(value));
    // The method is stored either way; a copy-fit module that does not answer learns it when it asks.
    (void)CopyFitSetMethod(static_cast<int16>(value));
    return 0;
}

// A sequencing kind of the requests: 0 to 4 give the sequencing modes 1, 3, 5, 4 and 1; kind 4 also
// turns the label order on (the others turn it off). Anything else is refused, nothing changed.
int16 ApplySequencingKind(int32 kind) {
    static const int32 kModes[] = {kSequenceCopies, kSequenceCutAndStack, kSequenceStackSubset, kSequenceStackRange,
                                   kSequenceCopies};
    if (kind < 0 || kind >= static_cast<int32>(std::size(kModes))) return kRunSequencingOutside;
    MainPrefs.Set(kPrefSequencingMode, kModes[kind]);
    MainPrefs.Set(kPrefLabelSortOn, int16(kind == 4 ? 1 : 0));
    return 0;
}

// A pass order of the requests (kPassOrderBoth, kPassOrderText or kPassOrderFrames).
int16 ApplyPassOrder(int32 order) {
    if (order < kPassOrderBoth || order > kPassOrderFrames) return kRunPassOrderOutside;
    MainPrefs.Set(kPrefPassOrder, static_cast<int16>(order));
    return 0;
}

// A range whose ends are both 0 or more, the first not after the last.
bool IsSoundRange(int32 first, int32 last) { return first >= 0 && last >= 0 && first <= last; }

// The skip-first-record preference from the slot's byte when given; the run's header flag follows
// the preference as it then stands.
void ApplySkipFirstRecord(void* args, int32 k) {
    StorePrefByte(args, k, kPrefSkipHeaderRecord);
    const bool on = MainPrefs.Get(kPrefSkipHeaderRecord) != 0;
    SetSkipFirstRecord(on);
    EditMergeRunState().firstRecordOffset = on ? 1 : 0;
}

void StoreSavedRange(int32 first, int32 last) {
    MainPrefs.Set(kPrefSavedRangeSet, uint8(0));
    MainPrefs.Set(kPrefSavedRangeFirst, first);
    MainPrefs.Set(kPrefSavedRangeLast, last);
}

bool IsCatalogBusy() { return gEngineState.MergeRunning != 0; }
bool IsJobProcessing() { return EditMergeRunState().moduleJobState == kModuleJobRunSetUp; }

void SetWholeDocumentPages() {
    gEngineState.MergeFirstPage = 0;
    gEngineState.MergeLastPage = 0;
}

// One document, no batch: the catalog runner then merges the requested (or front) document.
void SetSingleDocumentRun() { MainPrefs.Set(kPrefCatalogBatchRun, uint8(0)); }

// What a catalog run reports to its requester starts afresh: the counters, the document fonts, the
// two page-item lists and the result journal with where its walk stood.
void ClearCatalogResults() {
    EngineState& state = gEngineState;
    state.CatalogProgress = 0;
    state.CatalogProblemNoted = 0;
    MergeRunRecord& run = EditMergeRunState();
    run.runResultCode = 0;
    run.definitionError = false;
    ResetLinkFailureCounters();
    ClearRunReportLists();
    RestartResultJournal(kJournalStartAfresh);
}

// A catalog merge of one document at the next idle tick: the data source opened first and the data
// put into the document.
void RequestCatalogMerge() {
    EngineState& state = gEngineState;
    SetSingleDocumentRun();
    state.CatalogRunOptions[kCatalogUpdateOption] = 1;
    state.CatalogOpenDataFirst = 1;
    state.MergePending = 1;
}

// ---- Catalog set-up (550, 560, 561, 562, 1272, 1273) ------------------------------------------

int16 ServeBeginCatalogMerge(void*, void* args) {
    // The invalid reference stands for the front document.
    IDocument* document = DocumentOrFront(*SlotAs<const UIDRef>(args, 0));
    if (!document) return kRunNoDocument;
    if (const int16 saved = SavePrefsFile(); saved != 0) return saved;
    SetWholeDocumentPages();
    IDataBase* documentDb = document->GetDocDataBase();
    gEngineState.CatalogRequestedDocument = UIDRef(documentDb, documentDb->GetRootUID());
    ClearCatalogResults();
    SetSingleDocumentRun();
    gEngineState.CatalogRequestKind = kCatalogRequestBeginMerge;
    return 0;
}

int16 ServeSetCatalogRange(void*, void* args) {
    if (IsCatalogBusy()) return kRunStateRefuses;
    const int32* first = SlotAs<const int32>(args, 0);
    const int32* last = SlotAs<const int32>(args, 1);
    if (!first || !last || !IsSoundRange(*first, *last)) return kRunRangeOutside;
    gEngineState.MergeFirstPage = *first;
    gEngineState.MergeLastPage = *last;
    return 0;
}

int16 ServeSetCatalogOptions(void*, void* args) {
    if (IsCatalogBusy()) return kRunStateRefuses;
    if (const int32* order = SlotAs<const int32>(args, 3))
        if (const int16 refused = ApplyPassOrder(*order); refused != 0) return refused;
    if (const int32* method = SlotAs<const int32>(args, 2))
        if (const int16 refused = ApplyCopyFitMethod(*method); refused != 0) return refused;
    const int32* first = SlotAs<const int32>(args, 0);
    const int32* last = SlotAs<const int32>(args, 1);
    if (!first || !last) return 0;
    if (!IsSoundRange(*first, *last)) return kRunRangeOutside;
    gEngineState.MergeFirstPage = *first;
    gEngineState.MergeLastPage = *last;
    StorePrefByte(args, 4, kPrefUseRunItemList);
    StorePrefByte(args, 5, kPrefPdfPlacementOption);
    return SavePrefsFile();
}

int16 ServeRequestMerge(void*, void*) {
    if (IsCatalogBusy()) return kRunStateRefuses;
    RequestCatalogMerge();
    gEngineState.RequestRunActive = 1;
    gEngineState.CatalogRequestKind = kCatalogRequestMerge;
    return 0;
}

int16 ServeSetCatalogFlags(void*, void* args) {
    MainPrefs.Set(kPrefMergeOption19614, *SlotAs<const uint8>(args, 0));
    gEngineState.CatalogTaggedTextOption = *SlotAs<const uint8>(args, 1);
    return SavePrefsFile();
}

int16 ServeMergeFrontDocument(void*, void*) {
    SetSingleDocumentRun();
    // The selection's links take the current record at once.
    PullSelection(GetSelectionManager());
    return 0;
}

// ---- Record ranges and run settings (506, 576, 610, 1205) --------------------------------------

int16 ServeSetRecordRange(void*, void* args) {
    if (IsJobProcessing()) return kRunStateRefuses;
    const int32 first = *SlotAs<const int32>(args, 0);
    const int32 last = *SlotAs<const int32>(args, 1);
    if (!IsSoundRange(first, last)) return kRunRangeOutside;
    // A plain range replaces a selection of records the range text of an earlier request made.
    RunSelectedRecords().Clear();
    SetRunRangeText(nullptr);
    SetRunRecordRange(first, last);
    ApplySkipFirstRecord(args, 2);
    StoreSavedRange(first, last);
    return 0;
}

int16 ServeSetStackSubset(void*, void* args) {
    (void)SetStackWindowStart(Number(args, 0));  // always stored
    (void)SetStackWindowEnd(Number(args, 1));    // always stored
    return 0;
}

int16 ServeSetRecordRangeText(void*, void* args) {
    if (IsJobProcessing()) return kRunStateRefuses;
    const PMString* text = SlotAs<const PMString>(args, 0);
    RecordNumberList& selected = RunSelectedRecords();
    if (!text || text->IsEmpty()) {
        selected.Clear();
        SetRunRangeText(nullptr);
        SetRunRecordRange(0, 0);
    } else {
        int32 first = 0, last = 0;
        // The parser has told the user what is wrong with the text.
        if (ParseRecordRange(*text, &first, &last, &selected) != 0) return kRunRangeOutside;
        SetRunRangeText(text->GetUTF8String().c_str());
        SetRunRecordRange(first, last);
    }
    ApplySkipFirstRecord(args, 1);
    if (const int32* copies = SlotAs<const int32>(args, 2)) (void)SetRecordsPerPage(*copies);  // below 1 is refused
    if (const int32* kind = SlotAs<const int32>(args, 3)) return ApplySequencingKind(*kind);
    return 0;
}

int16 ServeSetMergeRun(void*, void* args) {
    if (IsJobProcessing()) return kRunStateRefuses;
    if (const int16 refused = ApplyPassOrder(*SlotAs<const int32>(args, 6)); refused != 0) return refused;
    if (const int16 refused = ApplyCopyFitMethod(*SlotAs<const int32>(args, 5)); refused != 0) return refused;
    // The range is held to what the record-range request takes: a negative end would reach the
    // record lists of the run's preparation as an index.
    const int32* firstIn = SlotAs<const int32>(args, 0);
    const int32* lastIn = SlotAs<const int32>(args, 1);
    const int32 first = firstIn ? *firstIn : GetRunFirstRecord();
    const int32 last = lastIn ? *lastIn : GetRunLastRecord();
    if ((firstIn || lastIn) && !IsSoundRange(first, last)) return kRunRangeOutside;
    SetRunRecordRange(first, last);
    ApplySkipFirstRecord(args, 2);
    const int32* step = SlotAs<const int32>(args, 3);
    if (step && *step != 0) (void)SetRecordsPerPage(*step);  // below 1 is refused
    if (const int32* kind = SlotAs<const int32>(args, 4))
        if (const int16 refused = ApplySequencingKind(*kind); refused != 0) return refused;
    MergeRunRecord& run = EditMergeRunState();
    run.sequencingMode = MainPrefs.Get(kPrefSequencingMode);
    StorePrefByte(args, 7, kPrefMergeOption8630);
    StorePrefByte(args, 8, kPrefMergeOption1205);
    StorePrefByte(args, 9, kPrefUseRunItemList);
    StorePrefByte(args, 10, kPrefGroupPictureOption);
    StorePrefByte(args, 11, kPrefPdfPlacementOption);
    StoreSavedRange(first, last);
    MainPrefs.Set(kPrefSavedRangeStep, run.recordsPerPage);
    return SavePrefsFile();
}

// ---- Begin a job (508) -------------------------------------------------------------------------

// What the last job left for its requesters goes: its results, lists, selection and counters.
void ResetJobResults() {
    ClearModuleResults();
    ClearRunReportLists();
    RestartResultJournal(kJournalStartAfresh);
    ClearSixStringRecords();
    MergeRunRecord& run = EditMergeRunState();
    RunSelectedRecords().Clear();
    SetRunRangeText(nullptr);
    run.recordSetCopies.clear();
    std::memset(run.preflightIssueCodes, 0, sizeof run.preflightIssueCodes);
    SetSheetBases(0, 0);
    SetJobCounts(1, 1);
    (void)EndAssetCollection(0);  // with no collection running there is nothing to end
}

int16 ServeBeginJob(void*, void* args) {
    Put<int32>(args, 5, 0);
    Put<int32>(args, 6, 0);
    MergeRunRecord& run = EditMergeRunState();
    if (run.moduleJobState == kModuleJobRunSetUp) return kRunStateRefuses;
    ResetJobResults();
    const UIDRef* given = SlotAs<const UIDRef>(args, 0);
    IDataBase* db = given ? given->GetDataBase() : nullptr;
    IDocument* document = GetDocument(db);
    if (!document) return kRunNoDocument;
    run.runDocument = UIDRef(db, db->GetRootUID());
    if (const int16 surveyed = CollectDocumentMergeParams(document); surveyed != 0) return surveyed;
    const DocumentMergeSurvey& survey = GetDocumentMergeSurvey();
    Put<int32>(args, 5, survey.allLinks);
    Put<int32>(args, 6, survey.highestSlot);

    SetWholeDocumentPages();
    ApplySkipFirstRecord(nullptr, 0);
    run.sequencingMode = MainPrefs.Get(kPrefSequencingMode);
    run.runProgress = 0;
    if (survey.allLinks == 0) return kRunNoLinks;
    int16 stop = 0;
    UIDRef fileNameBox = kInvalidUIDRef, copiesBox = kInvalidUIDRef;
    const int16 found = FindControlBoxes(db, &stop, &fileNameBox, &copiesBox);
    if (stop != 0) return kRunNoControlBoxes;
    (void)found;  // the boxes themselves say whether there are any
    SetControlBoxesFound(fileNameBox.IsValid() || copiesBox.IsValid());

    OutputJobParameters parameters;
    if (const auto* file = SlotAs<const std::filesystem::path>(args, 1)) parameters.firstFile = *file;
    if (const auto* file = SlotAs<const std::filesystem::path>(args, 3)) parameters.secondFile = *file;
    if (const auto* value = SlotAs<const int32>(args, 2)) parameters.firstValue = *value;
    if (const auto* value = SlotAs<const int32>(args, 4)) parameters.secondValue = *value;
    if (const auto* value = SlotAs<const int32>(args, 8)) parameters.thirdValue = *value;
    if (const auto* text = SlotAs<const PMString>(args, 7)) parameters.jobString = *text;
    SetOutputJobParameters(parameters);
    run.moduleJobState = kModuleJobBegun;
    return 0;
}

// ---- Start a run (1210, 1211, 1212, 1240, 1246, 1248, 1250) ------------------------------------

struct RunStart {
    int32 kind;        // the processing mode the run takes
    int32 formatCode;  // the output format of an output kind, else 0
};

// The run the begun job starts: prepared from the current definition with the processing mode it
// is to take, then handed to the idle task. A start that fails ends the job.
int16 StartJobRun(const RunStart& start, void* args) {
    MergeRunRecord& run = EditMergeRunState();
    if (run.moduleJobState != kModuleJobBegun) {
        run.moduleJobState = kModuleJobNone;
        return kRunStateRefuses;
    }
    const int32 previous = MainPrefs.Get(kPrefProcessingMode);
    const bool toFiles = start.kind == kMergeResultPreflightReport;
    const char* reportPath = toFiles ? SlotAs<const char>(args, 0) : nullptr;
    const char* assetFolder = toFiles ? SlotAs<const char>(args, 1) : nullptr;
    // Paths the run would write to later are refused before anything changes.
    if (toFiles && ((reportPath && reportPath[0] && !IsTakeableOutputPath(reportPath, RequestedPathKind::RegularFile)) ||
                    (assetFolder && assetFolder[0] && !IsTakeableOutputPath(assetFolder, RequestedPathKind::Folder))))
        return kRequestedPathRefused;

    // The preparation settles duplication and copies for the mode the run takes.
    MainPrefs.Set(kPrefProcessingMode, start.kind);
    SetRunMergeKind(kMergeKindMerge);
    const int32 prepared = PrepareModuleMergeRun();
    if (prepared != 0) {
        MainPrefs.Set(kPrefProcessingMode, previous);
        run.moduleJobState = kModuleJobNone;
        return static_cast<int16>(prepared);
    }
    if (start.formatCode != 0) {
        if (!IsOutputFormatServed(start.formatCode)) {
            MainPrefs.Set(kPrefProcessingMode, previous);
            run.moduleJobState = kModuleJobNone;
            return kRunNoOutputModule;
        }
        MainPrefs.Set(kPrefOutputFormatCode, start.formatCode);
    }
    if (toFiles) {
        if (TakePreflightOutputPaths(reportPath, assetFolder) != 0) {
            MainPrefs.Set(kPrefProcessingMode, previous);
            run.moduleJobState = kModuleJobNone;
            return kRequestedPathRefused;
        }
        PreflightOutputRequests requests = GetPreflightOutputRequests();
        if (const int32* option = SlotAs<const int32>(args, 2)) requests.assetCopyOption = *option;
        if (const uint8* manifest = SlotAs<const uint8>(args, 3)) requests.manifest = *manifest != 0;
        if (const uint8* json = SlotAs<const uint8>(args, 4)) requests.resultsJson = *json != 0;
        SetPreflightOutputRequests(requests);
        // The mode the preferences held comes back when the run finishes.
        SetPendingProcessingMode(previous);
    }
    if (const int16 saved = SavePrefsFile(); saved != 0) return saved;
    gEngineState.RequestRunActive = 1;
    gEngineState.LastRunKind = start.kind;
    SetRunState(kMergeRunSetUp);
    return 0;
}

int16 ServeRunOutput11001(void*, void* args) { return StartJobRun({kMergeResultOutputFormat, 11001}, args); }
int16 ServeRunOutput11007(void*, void* args) { return StartJobRun({kMergeResultOutputFormat, 11007}, args); }
int16 ServeRunOutput11010(void*, void* args) { return StartJobRun({kMergeResultOutputFormat, 11010}, args); }
int16 ServeRunOutput11011(void*, void* args) { return StartJobRun({kMergeResultOutputFormat, 11011}, args); }
int16 ServeRunMergeDocument(void*, void* args) { return StartJobRun({kMergeResultMergeCurrentDocument, 0}, args); }
int16 ServeRunBuildDocument(void*, void* args) { return StartJobRun({kMergeResultBuildDocument, 0}, args); }
int16 ServeRunToFiles(void*, void* args) { return StartJobRun({kMergeResultPreflightReport, 0}, args); }

// ---- The document's definition and the current data (558, 1207, 559, 1209) ---------------------

int16 ServeSelectDocumentDefinition(void*, void* args) {
    const UIDRef* given = SlotAs<const UIDRef>(args, 0);
    const UIDRef document = given ? *given : kInvalidUIDRef;
    static const unsigned char kNoName[1] = {0};
    const unsigned char* name = SlotAs<const unsigned char>(args, 1);
    int16 flags = 0;
    const int16 selected = SelectDefinitionForDocument(document, name ? name : kNoName, &flags);
    // The views show the tags of the definition now current.
    if ((flags & kDefinitionSelectedFlag) != 0) gEngineState.RedrawViewsPending = 1;
    const uint8* detect = SlotAs<const uint8>(args, 2);
    if (selected == 0 && detect && *detect == 1)
        return SetDefinitionRecordDelimiter(GetCurrentDefinitionName(), kRecordDelimiterDetect);
    return selected;
}

int16 ServeOpenCurrentDataSource(void*, void* args) {
    Put<int32>(args, 1, 0);
    const int16 opened = OpenDataForRequest(SlotAs<const char>(args, 0));
    if (opened != 0) return opened;
    int32 count = 0;
    int16 answer = 0;
    // A count that fails leaves 0; the open's answer stands.
    (void)GetDataSourceRecordCount(true, &count, &answer, nullptr);
    Put<int32>(args, 1, count);
    return 0;
}

// ---- Views, placeholders and ranges (1274, 1275, 1293, 1294) -----------------------------------

int16 ServeRedrawViews(void*, void*) {
    gEngineState.RedrawViewsPending = 1;
    return 0;
}

int16 ServeExpandPlaceholders(void*, void* args) {
    PMString* text = SlotAs<PMString>(args, 0);
    // The expansion's own outcome stays in the text it wrote.
    (void)ExpandPlaceholders(*text, *SlotAs<const int32>(args, 1), 1, nullptr, SlotAs<const UIDRef>(args, 2));
    return 0;
}

constexpr int32 kSkippedRecord = -2;

// Entry i of the run's selected records: i itself when there are none or i lies outside them.
int32 MapPosition(int32 i) { return MapSelectedRecordIndex(i, 0); }

int16 ServeResolveRecordRange(void*, void* args) {
    if (!args) return 0;
    const int32 count = RunSelectedRecords().Count();
    const int16* noStepping = SlotAs<const int16>(args, 6);
    const bool step = !noStepping || *noStepping == 0;
    if (int32* firstPosition = SlotAs<int32>(args, 0)) {
        int32 p = *firstPosition;
        int32 v = MapPosition(p - 1);
        // A skipped first record gives way to the next one that is not skipped.
        while (step && v == kSkippedRecord) {
            if (p >= 0 && p < count) {
                v = MapPosition(p);
                ++p;
            } else {
                v = kSkippedRecord;
                break;
            }
        }
        *firstPosition = v + 1;
    }
    if (int32* lastPosition = SlotAs<int32>(args, 1)) {
        int32 p = *lastPosition - 1;
        int32 v = MapPosition(p);
        // A skipped last record gives way to the one before it that is not skipped.
        while (step && v == kSkippedRecord) {
            if (p > 0 && p - 1 < count) {
                --p;
                v = MapPosition(p);
            } else {
                v = kSkippedRecord;
                break;
            }
        }
        *lastPosition = v + 1;
    }
    const MergeRunRecord& run = EditMergeRunState();
    Put<int32>(args, 2, run.firstRangeRecord);
    Put<int32>(args, 3, run.lastRangeRecord);
    Put<int32>(args, 4, MainPrefs.Get(kPrefSequencingMode));
    Put<int16>(args, 5, MainPrefs.Get(kPrefLabelSortOn));
    return 0;
}

int16 ServeGetDuplicationList(void*, void* args) {
    const std::vector<int32>& copies = EditMergeRunState().recordSetCopies;
    Put<const std::vector<int32>*>(args, 0, copies.empty() ? nullptr : &copies);
    return 0;
}

const RegisteredRequestOp kMergeRunOps[] = {
    {kReqBeginCatalogMerge, RequestForm::Large, ServeBeginCatalogMerge, nullptr, RequiredSlots({0})},
    {kReqSetCatalogRange, RequestForm::Large, ServeSetCatalogRange, nullptr},
    {kReqSetCatalogOptions, RequestForm::Large, ServeSetCatalogOptions, nullptr},
    {kReqRequestMerge, RequestForm::Large, ServeRequestMerge, nullptr},
    {kReqSetCatalogFlags, RequestForm::Large, ServeSetCatalogFlags, nullptr, RequiredSlots({0, 1})},
    {kReqMergeFrontDocument, RequestForm::Large, ServeMergeFrontDocument, nullptr},
    {kReqSetRecordRange, RequestForm::Large, ServeSetRecordRange, nullptr, RequiredSlots({0, 1})},
    {kReqBeginJob, RequestForm::Large, ServeBeginJob, nullptr},
    {kReqSetStackSubset, RequestForm::Large, ServeSetStackSubset, nullptr},
    {kReqSetRecordRangeText, RequestForm::Large, ServeSetRecordRangeText, nullptr},
    {kReqSetMergeRun, RequestForm::Large, ServeSetMergeRun, nullptr, RequiredSlots({5, 6})},
    {kReqSelectDocumentDefinitionCatalog, RequestForm::Large, ServeSelectDocumentDefinition, nullptr},
    {kReqSelectDocumentDefinition, RequestForm::Large, ServeSelectDocumentDefinition, nullptr},
    {kReqOpenCurrentDataSourceCatalog, RequestForm::Large, ServeOpenCurrentDataSource, nullptr},
    {kReqOpenCurrentDataSourceMerge, RequestForm::Large, ServeOpenCurrentDataSource, nullptr},
    {kReqRunOutput11001, RequestForm::Large, ServeRunOutput11001, nullptr},
    {kReqRunMergeDocument, RequestForm::Large, ServeRunMergeDocument, nullptr},
    {kReqRunBuildDocument, RequestForm::Large, ServeRunBuildDocument, nullptr},
    {kReqRunToFiles, RequestForm::Large, ServeRunToFiles, nullptr},
    {kReqRunOutput11007, RequestForm::Large, ServeRunOutput11007, nullptr},
    {kReqRunOutput11010, RequestForm::Large, ServeRunOutput11010, nullptr},
    {kReqRunOutput11011, RequestForm::Large, ServeRunOutput11011, nullptr},
    {kReqRedrawViews, RequestForm::Large, ServeRedrawViews, nullptr},
    {kReqExpandPlaceholders, RequestForm::Large, ServeExpandPlaceholders, nullptr, RequiredSlots({0, 1})},
    {kReqResolveRecordRange, RequestForm::Large, ServeResolveRecordRange, nullptr},
    {kReqGetDuplicationList, RequestForm::Large, ServeGetDuplicationList, nullptr},
};

}  // namespace

int16 SetUpMergeFromMenu(int16 status, int16 choice) {
    if (status != 0) return status;
    // The command goes on whether or not the preferences could be written now.
    (void)SavePrefsFile();
    ClearCatalogResults();
    if (choice != 2 && RunPreprocessingScript() != 0) return 0;
    if (MainPrefs.Get(kPrefCatalogSetupOption) != 0) {
        if (choice != -1) {
            SetWholeDocumentPages();
        } else {
            if (!ShowProcessDocumentDialog()) return 0;
            choice = MainPrefs.Get(kPrefCatalogSetupChoice);
        }
    } else {
        SetWholeDocumentPages();
        if (choice == -1) choice = 0;
    }
    switch (choice) {
        case 0: RequestCatalogMerge(); break;
        case 1: ShowMergeDialog(); break;
        case 2: ShowBatchMergeDialog(); break;
        case 3: RunVarLinkReport(); break;
        default: break;
    }
    return 0;
}

void RegisterMergeRunRequests() {
    // The table is sound (every entry large-form with its handler): registering it cannot fail.
    (void)RegisterRequestOps(kMergeRunOps, static_cast<int32>(std::size(kMergeRunOps)));
}
