#include "ModuleRequestService.h"

#include "../data/DataSource.h"
#include "../data/DataSourceInfo.h"
#include "../data/RecordDefinition.h"
#include "CurrentDefinition.h"
#include "CurrentDefinitionState.h"
#include "DocumentDefinitions.h"
#include "../data/DefinitionSet.h"
#include "EngineHooks.h"
#include "EngineState.h"
#include "ErrorFile.h"
#include "ItemDataBlocks.h"
#include "MainPrefs.h"
#include "OutputFormats.h"
#include "Messages.h"
#include "ModuleRouter.h"
#include "PStrings.h"
#include "ProductModeSwitch.h"
#include "RequestRecords.h"
#include "RuleEvaluation.h"
#include "RunRange.h"
#include "RunStateHelpers.h"
#include "SetupDialogs.h"
#include "DocumentSetup.h"

#include <algorithm>
#include <vector>

namespace {

using RecordBytes::Get;
using RecordBytes::Set;
using RecordBytes::Slot;
using RecordBytes::SlotDocument;

struct RequestServiceState {
    int16 DocumentOpenedFlag = 0;
};

RequestServiceState gService;

// The ops the families above the core registered; kept apart from gService, whose reset at
// start-up must not forget what the engine registered before it.
struct RegisteredOpsState {
    std::vector<RegisteredRequestOp> ops;
};

RegisteredOpsState& RegisteredOps() {
    static RegisteredOpsState state;
    return state;
}

// ---- The requests the frame serves itself ------------------------------------------------------

// 571, 577, 1306: the sender only wants to know that the plug-in took the request.
int16 ServeAcknowledge(void*, void*) { return 0; }

int16 ServeSetErrorFile(void*, void* args) {
    const char* path = static_cast<const char*>(Slot(args, 0));
    // SetErrorFilePath forgets the previous file first; an empty or missing path leaves none, and
    // so does a path it refuses (-1: no regular file can be had there).
    const int16 status = SetErrorFilePath(path && path[0] ? path : nullptr);
    return status == kMemoryFullError ? kRequestOutOfMemory : status;
}

int16 ServeSetShowAlerts(void*, void* args) {
    const uint8* wants = static_cast<const uint8*>(Slot(args, 0));
    if (!wants) return kRequestArgumentMissing;
    gEngineState.RequesterWantsAlerts = *wants;
    return 0;
}

int16 ServeAppendToErrorFile(void*, void* args) {
    const void* text = Slot(args, 0);
    const int32* length = static_cast<const int32*>(Slot(args, 1));
    if (!text || !length || *length < 0) return kRequestArgumentMissing;
    return AppendToErrorFile(text, *length);
}

int16 ServeGetProductMode(void*, void* args) {
    const int16 mode = gEngineState.ProductMode;
    if (int16* out = static_cast<int16*>(Slot(args, 1))) *out = mode;
    if (int16* out = static_cast<int16*>(Slot(args, 0)))
        *out = mode == kProductModeCatalog ? int16(0) : int16(MainPrefs.Get(kPrefRulesOption22128));
    return 0;
}

int16 ServeSelectCatalogMode(void*, void*) { return SetProductMode(kProductModeCatalog, 1); }
int16 ServeSelectMergeMode(void*, void*) { return SetProductMode(kProductModeMerge, 1); }

int16 ServeTakeDocumentOpened(void*, void* args) {
    // The request takes the flag: it is cleared also when the sender gives no place for it.
    if (int16* out = static_cast<int16*>(Slot(args, 0))) *out = gService.DocumentOpenedFlag;
    gService.DocumentOpenedFlag = 0;
    return 0;
}

int16 ServeGetVersion(void*, void* args) {
    if (const char** out = static_cast<const char**>(Slot(args, 0))) *out = kPlugInVersionText;
    return 0;
}

void ServeModuleVersion(void* block) {
    void* extra = TGPXModuleRequest::GetExtra(block);
    if (!extra) return;
    Set<int32>(extra, LargeRequestArgs::kVersionMajor, kModuleVersionMajor);
    Set<int32>(extra, LargeRequestArgs::kVersionMinor, kModuleVersionMinor);
}

constexpr int16 kNoSuchExtractionRecord = -6006;

void ServeGetExtractionRecordAt(void* block) {
    void* record = TGPXModuleRequest::GetArgs(block);
    if (!record) return TGPXModuleRequest::SetResult(block, kModuleNotAnsweredResult);
    const auto answer = [record](int16 status) { Set<int32>(record, ModuleStatusRecord::kStatus, int32(status)); };
    RecordDefinition* definition = RefreshCurrentDefinition();
    if (!definition) return answer(kRequestNoCurrentDefinition);
    const int32 index = Get<int32>(record, SmallForm::kIndex);
    const ExtractionRecord* extraction =
        index >= 0 && index < kMaxExtractionRecords ? definition->ExtractionRecordAt(index) : nullptr;
    if (!extraction) return answer(kNoSuchExtractionRecord);
    PStrCopyLimited(RecordBytes::At(record, SmallForm::kName), extraction->name, int32(SmallForm::kNameSize));
    Set<int32>(record, SmallForm::kFieldNumber, int32(FindFieldNumberByName(definition, extraction->field)));
    Set<uint64>(record, SmallForm::kReserved, 0);
    Set<uint8>(record, SmallForm::kDeleteLine, uint8(extraction->deleteline));
    Set<int32>(record, SmallForm::kNoData, int32(extraction->nodata));
    answer(0);
}

// The buffer at +320, when given, receives the definition name of the front document's setup
// record; empty when no document is open or it holds no setup record.
void ServeGetDefinitionNames(void* block) {
    void* record = TGPXModuleRequest::GetArgs(block);
    if (!record) return TGPXModuleRequest::SetResult(block, kModuleNotAnsweredResult);
    PStrCopyLimited(RecordBytes::At(record, SmallForm::kName), GetCurrentDefinitionName(), int32(SmallForm::kNameSize));
    if (auto* stored = static_cast<unsigned char*>(Get<void*>(record, SmallForm::kStoredNameBuffer))) {
        unsigned char setup[kSetupRecordSize] = {};
        // No document, or none with a setup record, leaves `setup` zeroed: the empty name.
        (void)AccessDocumentSetupRecord(DocumentManager::GetFrontDocument(), kItemDataRead, setup,
                                        gEngineState.ProductMode);
        PStrCopyLimited(stored, setup + kSetupRecordDefinitionName, kSetupRecordDefinitionNameSize);
    }
    Set<int32>(record, ModuleStatusRecord::kStatus, 0);
}

// 1292: the short name of the current definition's data source at +56 (empty when it cannot be
// told).
void ServeGetDataSourceLocation(void* block) {
    void* record = TGPXModuleRequest::GetArgs(block);
    if (!record) return TGPXModuleRequest::SetResult(block, kModuleNotAnsweredResult);
    GetDataSourceLocationPStr(RecordBytes::At(record, SmallForm::kLocationText));
    Set<int32>(record, ModuleStatusRecord::kStatus, 0);
}

// The run's selected records when it has them, else the records of the current definition's
// data source; the sender corrects for the header record with the skip flag.
void ServeGetRecordCount(void* block) {
    void* record = TGPXModuleRequest::GetArgs(block);
    if (!record) return TGPXModuleRequest::SetResult(block, kModuleNotAnsweredResult);
    int32 count = 0;
    uint8 selection = 0;
    // A source that does not open has told the user so; the sender reads its count as 0.
    (void)GetRunRecordCountForRequest(&count, &selection);
    Set<uint8>(record, SmallForm::kRecordSelection, selection);
    Set<int32>(record, SmallForm::kRecordCount, count);
    Set<int16>(record, SmallForm::kSkipFirstRecord, int16(MainPrefs.Get(kPrefSkipHeaderRecord)));
    Set<int32>(record, ModuleStatusRecord::kStatus, 0);
}

// 546: the front document's definition is installed, or the requester is told to stop (-1).
void ServeEnsureDocumentDefinition(void* block) {
    void* record = TGPXModuleRequest::GetArgs(block);
    if (!record) return TGPXModuleRequest::SetResult(block, kModuleNotAnsweredResult);
    Set<int32>(record, ModuleStatusRecord::kStatus, int32(EnsureDocumentDDF(&gEngineState.RedrawViewsPending)));
}

// The rules plug-in sends these bare: the block's result is the only answer it can read.
void ServeUpdateDefinitionWithoutRules(void* block) {
    TGPXModuleRequest::SetResult(block, UpdateDefinitionWithoutRules());
}
void ServeStoreRulesFromRulesPlugIn(void* block) { TGPXModuleRequest::SetResult(block, StoreRulesFromRulesPlugIn()); }

// The selection copies the name it is given before it writes the current name.
void ServeResendRuleSet(void*) { SelectCurrentDefinition(GetCurrentDefinitionName()); }

// 612: the tag inventory report, which the merge engine writes.
int16 ServeWriteTagsReport(void*, void* args) { return EngineHook::TagsReportRequest(args, 0); }

// ---- Definitions and pre-flight information ------------------------------------------------------

// 549: the database definitions dialog, unless the data preview shows the current definition.
int16 ServeShowDefinitionsDialog(void*, void*) {
    if (WarnIfDataPreviewActive(1)) return 0;
    if (ShowDefinitionsDialog()) gEngineState.RedrawViewsPending = 1;
    return 0;
}

// 1239: S0 the name (in: the selection, out: the choice), S1 the prompt.
int16 ServeChooseDefinition(void*, void* args) {
    PMString* name = static_cast<PMString*>(Slot(args, 0));
    if (!name) return 0;
    const PMString* prompt = static_cast<const PMString*>(Slot(args, 1));
    bool confirmed = false;
    PMString chosen;
    if (ShowChooseDefinitionDialog(prompt, *name, &chosen, &confirmed) != 0) return kRequestArgumentMissing;
    if (confirmed) *name = chosen;
    return 0;
}

// 1260: S0 the source document, S1 the target (or none), S2 the force flag, S3 the name stored.
int16 ServeImportDocumentDefinition(void*, void* args) {
    if (!Slot(args, 0)) return kRequestArgumentMissing;
    return ImportDocumentStoredDefinition(SlotDocument(args, 0), SlotDocument(args, 1),
                                          static_cast<const int16*>(Slot(args, 2)), static_cast<PMString*>(Slot(args, 3)));
}

// 1404: the saved definitions written to the path at S0 (never over anything but a regular file).
int16 ServeSaveDefinitionsToFile(void*, void* args) {
    return SaveRecordDefinitionsToPath(static_cast<const char*>(Slot(args, 0)));
}

// 1405: the definitions of the file at S0 imported.
int16 ServeImportDefinitionsFromFile(void*, void* args) {
    const char* path = static_cast<const char*>(Slot(args, 0));
    if (!path) return kRequestArgumentMissing;
    return ImportRecordDefinitionsFromPath(path);
}

// 620: S0 the document, S1 the index of the master spread given to every page.
int16 ServeReapplyParentPages(void*, void* args) {
    const UIDRef* document = static_cast<const UIDRef*>(Slot(args, 0));
    const int32* masterIndex = static_cast<const int32*>(Slot(args, 1));
    if (!document || !masterIndex) return kRequestArgumentMissing;
    return static_cast<int16>(ReapplyParentPages(*document, *masterIndex));
}

// 616: S0 the document, S1 the stop flag (int16, may be null).
int16 ServeClonePreflightInfo(void*, void* args) {
    const UIDRef* document = static_cast<const UIDRef*>(Slot(args, 0));
    if (!document) return kRequestArgumentMissing;
    return EngineHook::ClonePreflightInfoFrames(*document, static_cast<int16*>(Slot(args, 1)));
}

// 617: S0 the document, S1 the int16 result, S2 the int32 mode, S3 the int16 page-rules flag.
int16 ServeAlignPreflightClones(void*, void* args) {
    const UIDRef* document = static_cast<const UIDRef*>(Slot(args, 0));
    if (!document) return kRequestArgumentMissing;
    // The request answers 0 whatever the placement did: a clone left parked is placed by the merge.
    (void)EngineHook::AlignPreflightClones(*document, static_cast<int16*>(Slot(args, 1)),
                                           static_cast<const int32*>(Slot(args, 2)), static_cast<int16*>(Slot(args, 3)));
    return 0;
}

// 618: S0 the document, S1 and S2 the first and last record, S3 and S4 the options of a re-run,
// S5 and S6 the re-run and issue flags (bytes, may be null).
int16 ServeValidatePreflightInfo(void*, void* args) {
    const UIDRef* document = static_cast<const UIDRef*>(Slot(args, 0));
    const auto* first = static_cast<const int32*>(Slot(args, 1));
    const auto* last = static_cast<const int32*>(Slot(args, 2));
    const auto* option1 = static_cast<const int32*>(Slot(args, 3));
    const auto* option2 = static_cast<const int32*>(Slot(args, 4));
    if (!document || !first || !last || !option1 || !option2) return kRequestArgumentMissing;
    return EngineHook::ValidatePreflightInfo(*document, first, last, option1, option2,
                                             static_cast<uint8*>(Slot(args, 5)), static_cast<uint8*>(Slot(args, 6)));
}

// ---- The opcode list -----------------------------------------------------------------------

// Ops of the request families that are served by their own handlers once those are built; until
// then each is in the list without a handler and is answered like an unknown op.
constexpr int32 kFamilyLargeOps[] = {
    // Job documents.
    59, 504, 530, 531, 532, 533, 534, 537, 538, 548, 570, 572, 573, 614, 615, 621, 1277, 1296,
    // Build tables.
    539, 540, 541, 542, 543, 547, 579, 586,
    // Links and page items.
    553, 557, 568, 575, 580, 581, 582, 583, 587, 588, 589, 1216, 1217, 1218, 1219, 1233, 1257, 1244, 1270,
    1271, 1279, 1406, 1407,
    // Definition and link queries.
    584, 590, 594, 591, 598, 592, 597, 599, 593, 595, 1237, 1268, 596, 622, 1234, 1278,
    // Merge runs.
    506, 508, 550, 558, 1207, 559, 1209, 560, 561, 562, 576, 610, 1205, 1210, 1211, 1212, 1240, 1246, 1248,
    1250, 1272, 1273, 1274, 1275, 1293, 1294,
    // Link data (the fetches of the definition and record requests).
    1238, 1208, 1242, 1254, 1258,
};
// Small-form ops whose services (data-source opening, link data) come with their families; until
// then they answer kModuleAbsentResult (AnswerNotServed).
constexpr int32 kFamilySmallOps[] = {503, 525};

struct OwnLargeOp {
    int32 opcode;
    LargeRequestHandler handler;
};
constexpr OwnLargeOp kOwnLargeOps[] = {
    {571, ServeAcknowledge},
    {577, ServeAcknowledge},
    {1306, ServeAcknowledge},
    {kReqSetErrorFile, ServeSetErrorFile},
    {kReqSetShowAlerts, ServeSetShowAlerts},
    {kReqAppendToErrorFile, ServeAppendToErrorFile},
    {kReqGetProductMode, ServeGetProductMode},
    {kReqSelectCatalogMode, ServeSelectCatalogMode},
    {kReqSelectMergeMode, ServeSelectMergeMode},
    {kReqTakeDocumentOpened, ServeTakeDocumentOpened},
    {kReqGetVersion, ServeGetVersion},
    {kReqWriteTagsReport, ServeWriteTagsReport},
    {kReqShowDefinitionsDialog, ServeShowDefinitionsDialog},
    {kReqChooseDefinition, ServeChooseDefinition},
    {kReqImportDocumentDefinition, ServeImportDocumentDefinition},
    {kReqSaveDefinitionsToFile, ServeSaveDefinitionsToFile},
    {kReqImportDefinitionsFromFile, ServeImportDefinitionsFromFile},
    {kReqReapplyParentPages, ServeReapplyParentPages},
    {kReqClonePreflightInfo, ServeClonePreflightInfo},
    {kReqAlignPreflightClones, ServeAlignPreflightClones},
    {kReqValidatePreflightInfo, ServeValidatePreflightInfo},
};

struct OwnSmallOp {
    int32 opcode;
    SmallRequestHandler handler;
};
constexpr OwnSmallOp kOwnSmallOps[] = {
    {kReqRegisterOutputModule, ServeRegisterOutputModule},
    {kReqRegisterOutputModule2, ServeRegisterOutputModule},
    {kReqModuleVersion, ServeModuleVersion},
    {kReqGetExtractionRecordAt, ServeGetExtractionRecordAt},
    {kReqGetDefinitionNames, ServeGetDefinitionNames},
    {kReqGetDataSourceLocation, ServeGetDataSourceLocation},
    {kReqGetRecordCount, ServeGetRecordCount},
    {kReqEnsureDocumentDefinition, ServeEnsureDocumentDefinition},
    {kReqUpdateDefinitionWithoutRules, ServeUpdateDefinitionWithoutRules},
    {kReqStoreRulesFromRulesPlugIn, ServeStoreRulesFromRulesPlugIn},
    {kReqResendRuleSet, ServeResendRuleSet},
};

struct ModeRange {
    int32 first;
    int32 last;
};
constexpr ModeRange kMergeModeOps[] = {
    {506, 506},   {508, 508},   {541, 541},   {579, 579},   {593, 594},   {596, 598},   {610, 611},
    {613, 613},   {1203, 1213}, {1216, 1216}, {1220, 1222}, {1229, 1232}, {1235, 1235}, {1240, 1241},
    {1246, 1246}, {1248, 1248}, {1250, 1251}, {1255, 1255}, {1257, 1258}, {1261, 1261}, {1270, 1271},
    {1293, 1294},
};
constexpr ModeRange kCatalogModeOps[] = {
    {550, 550},   {553, 553},   {557, 562},   {566, 567},   {590, 592},   {599, 599},   {1233, 1233},
    {1238, 1238}, {1242, 1242}, {1244, 1244}, {1254, 1254}, {1264, 1269}, {1272, 1273},
};

constexpr int32 kBookkeepingOps[] = {530, 531, 532, 533, 534, 570, 572};

template <class Range, std::size_t N>
bool InRanges(const Range (&ranges)[N], int32 opcode) {
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [opcode](const Range& r) { return opcode >= r.first && opcode <= r.last; });
}

template <std::size_t N>
bool InList(const int32 (&list)[N], int32 opcode) {
    return std::find(std::begin(list), std::end(list), opcode) != std::end(list);
}

// ---- The frame -------------------------------------------------------------------------------

void SetStatus(void* statusRecord, int16 status) {
    Set<int32>(statusRecord, ModuleStatusRecord::kStatus, int32(status));
}

// A small-form op that is in the list but not served: the sender must not read its untouched,
// zeroed record as success. The ops with a status record get kModuleAbsentResult there and nothing
// else is written.
void AnswerNotServed(void* block, int32 /*opcode*/) {
    void* statusRecord = TGPXModuleRequest::GetArgs(block);
    if (!statusRecord) return TGPXModuleRequest::SetResult(block, kModuleNotAnsweredResult);
    SetStatus(statusRecord, kModuleAbsentResult);
}

bool HasRequiredSlots(const void* args, uint32 required) {
    if (!args) return false;
    for (int32 k = 0; k < LargeRequestArgs::kSlotCount; ++k)
        if ((required >> k & 1u) != 0 && !Slot(args, k)) return false;
    return true;
}

void ServeLargeOp(void* block, const RequestOpInfo& op) {
    void* statusRecord = TGPXModuleRequest::GetArgs(block);
    TGPXModuleRequest::SetResult(block, kModuleNotAnsweredResult);
    if (!statusRecord) return;

    if ((op.requiredSlots != 0 || op.needsArgumentRecord) &&
        !HasRequiredSlots(TGPXModuleRequest::GetExtra(block), op.requiredSlots)) {
        SetStatus(statusRecord, kRequestArgumentMissing);
        TGPXModuleRequest::SetResult(block, 0);
        return;
    }

    if (op.mode >= 0) {
        const int16 switched = SetProductMode(op.mode, 1);
        SetStatus(statusRecord, switched);
        if (switched != 0) {
            TGPXModuleRequest::SetResult(block, 0);
            return;
        }
    } else {
        SetStatus(statusRecord, 0);
    }

    if (IsRequesterBookkeepingOp(op.opcode))
        NoteRequester(Get<int32>(statusRecord, ModuleStatusRecord::kRequesterCode), op.opcode);

    SetStatus(statusRecord, op.large(statusRecord, TGPXModuleRequest::GetExtra(block)));
    TGPXModuleRequest::SetResult(block, 0);
}

}  // namespace

namespace {

bool IsOwnOp(int32 opcode) {
    return std::any_of(std::begin(kOwnLargeOps), std::end(kOwnLargeOps),
                       [opcode](const OwnLargeOp& op) { return op.opcode == opcode; }) ||
           std::any_of(std::begin(kOwnSmallOps), std::end(kOwnSmallOps),
                       [opcode](const OwnSmallOp& op) { return op.opcode == opcode; });
}

bool IsSoundEntry(const RegisteredRequestOp& op) {
    if (op.form == RequestForm::Large)
        return op.large != nullptr && (op.requiredSlots >> LargeRequestArgs::kSlotCount) == 0;
    if (op.form == RequestForm::Small) return op.small != nullptr && op.requiredSlots == 0 && !op.needsArgumentRecord;
    return false;
}

}  // namespace

bool RegisterRequestOps(const RegisteredRequestOp* ops, int32 count) {
    if (!ops || count < 0) return false;
    for (int32 i = 0; i < count; ++i)
        if (!IsSoundEntry(ops[i]) || IsOwnOp(ops[i].opcode)) return false;
    std::vector<RegisteredRequestOp>& table = RegisteredOps().ops;
    for (int32 i = 0; i < count; ++i) {
        const int32 opcode = ops[i].opcode;
        table.erase(std::remove_if(table.begin(), table.end(),
                                   [opcode](const RegisteredRequestOp& op) { return op.opcode == opcode; }),
                    table.end());
        table.push_back(ops[i]);
    }
    return true;
}

void ClearRegisteredRequestOps() { RegisteredOps() = RegisteredOpsState(); }

RequestOpInfo LookUpRequestOp(int32 opcode) {
    RequestOpInfo info{opcode, RequestForm::Unknown, GetRequestOpMode(opcode), nullptr, nullptr};
    for (const OwnLargeOp& op : kOwnLargeOps)
        if (op.opcode == opcode) {
            info.form = RequestForm::Large;
            info.large = op.handler;
            return info;
        }
    for (const OwnSmallOp& op : kOwnSmallOps)
        if (op.opcode == opcode) {
            info.form = RequestForm::Small;
            info.small = op.handler;
            return info;
        }
    for (const RegisteredRequestOp& op : RegisteredOps().ops)
        if (op.opcode == opcode) {
            info.form = op.form;
            info.large = op.large;
            info.small = op.small;
            info.requiredSlots = op.requiredSlots;
            info.needsArgumentRecord = op.needsArgumentRecord;
            return info;
        }
    if (InList(kFamilyLargeOps, opcode)) info.form = RequestForm::Large;
    if (InList(kFamilySmallOps, opcode)) info.form = RequestForm::Small;
    return info;
}

int16 GetRequestOpMode(int32 opcode) {
    if (InRanges(kMergeModeOps, opcode)) return kProductModeMerge;
    if (InRanges(kCatalogModeOps, opcode)) return kProductModeCatalog;
    return -1;
}

bool IsRequesterBookkeepingOp(int32 opcode) { return InList(kBookkeepingOps, opcode); }

uint8 DispatchModuleRequest(void* block) {
    if (!block) return 0;
    const int32 opcode = TGPXModuleRequest::GetOpcode(block);
    TGPXModuleRequest::SetResult(block, 0);

    const RequestOpInfo op = LookUpRequestOp(opcode);
    if (op.form == RequestForm::Large && op.large) ServeLargeOp(block, op);
    // A large-form op of a family that is not served yet answers "not processed" in its status
    // record (a zeroed record would read as success), or -1 without one; nothing else: no mode
    // switch, no remembered requester (it would wait for a completion that never comes).
    if (op.form == RequestForm::Large && !op.large) {
        void* statusRecord = TGPXModuleRequest::GetArgs(block);
        if (statusRecord)
            SetStatus(statusRecord, kModuleAbsentResult);
        else
            TGPXModuleRequest::SetResult(block, kModuleNotAnsweredResult);
    }
    if (op.form == RequestForm::Small && op.small) op.small(block);
    if (op.form == RequestForm::Small && !op.small) AnswerNotServed(block, opcode);
    // Unknown ops pass the frame untouched.

    ShowPendingRunStatus();

    EngineState& state = gEngineState;
    if (opcode == kReqOpenCurrentDataSourceMerge) {
        state.RequestRunActive = 0;
        return 0;
    }
    return state.RequestRunActive;
}

void TGPXPlexoraModule::HandleRequest(void* block) { DispatchModuleRequest(block); }
void TGPXTarrigoModule::HandleRequest(void* block) { DispatchModuleRequest(block); }

void SetDocumentOpenedFlag(int16 value) { gService.DocumentOpenedFlag = value; }
int16 GetDocumentOpenedFlag() { return gService.DocumentOpenedFlag; }

// ---- Lifecycle -------------------------------------------------------------------------------

void InitModuleRequestService() {
    gService.DocumentOpenedFlag = 0;
    ResetRequesterBookkeeping();
}

void FreeModuleRequestService() { InitModuleRequestService(); }
