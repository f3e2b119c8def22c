// The data-merge plug-in's module request service: the two module interfaces other plug-ins,
// outside modules and scripts send their requests to, and the one dispatcher behind them.
//
// `ZazM` reaches the merge-mode face (ITGPXPlexoraModule), `ZazL` the catalog-mode face
// (ITGPXTarrigoModule); both end in DispatchModuleRequest, which looks only at the opcode. The
// frame of every request (result, product mode, requester bookkeeping, the pending status shown
// afterwards) lives here, as do the few requests the frame serves itself; the request families
// plug their handlers into the opcode table as they come.
#pragma once

#include "IModuleInterface.h"
#include "RequesterBookkeeping.h"
#include "PMTypes.h"

#include <initializer_list>

constexpr InterfaceID IID_ITGPXPLEXORAMODULE{0x1B9B08};
constexpr InterfaceID IID_ITGPXTARRIGOMODULE{0x1B9B07};
constexpr ImplementationID kTGPXPlexoraModuleImpl{0x1B9B20};
constexpr ImplementationID kTGPXTarrigoModuleImpl{0x1B9B1F};

class ITGPXPlexoraModule : public IModuleInterface {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXPLEXORAMODULE;
};
class ITGPXTarrigoModule : public IModuleInterface {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXTARRIGOMODULE;
};

// The merge-mode face; keeps no state of its own.
class TGPXPlexoraModule : public CPMUnknown<ITGPXPlexoraModule> {
public:
    explicit TGPXPlexoraModule(BossObject* boss) : CPMUnknown<ITGPXPlexoraModule>(boss) {}
    void HandleRequest(void* block) override;
};
// The catalog-mode face; keeps no state of its own.
class TGPXTarrigoModule : public CPMUnknown<ITGPXTarrigoModule> {
public:
    explicit TGPXTarrigoModule(BossObject* boss) : CPMUnknown<ITGPXTarrigoModule>(boss) {}
    void HandleRequest(void* block) override;
};

// Opcodes the frame serves or sends itself.
constexpr int32 kReqRegisterOutputModule = 302;
constexpr int32 kReqRegisterOutputModule2 = 305;
constexpr int32 kReqModuleVersion = 401;
constexpr int32 kReqGetExtractionRecordAt = 512;
constexpr int32 kReqGetDefinitionNames = 528;
constexpr int32 kReqGetRecordCount = 529;
constexpr int32 kReqEnsureDocumentDefinition = 546;
constexpr int32 kReqSetErrorFile = 1204;
constexpr int32 kReqOpenCurrentDataSourceMerge = 1209;
constexpr int32 kReqSetShowAlerts = 1213;
constexpr int32 kReqAppendToErrorFile = 1214;
constexpr int32 kReqGetProductMode = 1256;
constexpr int32 kReqSelectCatalogMode = 1262;
constexpr int32 kReqSelectMergeMode = 1263;
constexpr int32 kReqGetDataSourceLocation = 1292;
constexpr int32 kReqTakeDocumentOpened = 1297;
constexpr int32 kReqGetVersion = 1408;
constexpr int32 kReqWriteTagsReport = 612;  // the tag inventory report as JSON
// Definitions and pre-flight information.
constexpr int32 kReqShowDefinitionsDialog = 549;
constexpr int32 kReqClonePreflightInfo = 616;
constexpr int32 kReqAlignPreflightClones = 617;
constexpr int32 kReqValidatePreflightInfo = 618;
constexpr int32 kReqReapplyParentPages = 620;
constexpr int32 kReqChooseDefinition = 1239;
constexpr int32 kReqImportDocumentDefinition = 1260;
constexpr int32 kReqSaveDefinitionsToFile = 1404;
constexpr int32 kReqImportDefinitionsFromFile = 1405;
constexpr int32 kReqUpdateDefinitionWithoutRules = 2021;
constexpr int32 kReqStoreRulesFromRulesPlugIn = 2024;
constexpr int32 kReqResendRuleSet = 2025;

// The answer of op 401 and the text of op 1408.
constexpr int32 kModuleVersionMajor = 5;
constexpr int32 kModuleVersionMinor = 12;
constexpr const char* kPlugInVersionText = "19.8.5.19";

// Statuses of the frame.
constexpr int16 kRequestArgumentMissing = -1;
constexpr int16 kRequestNoCurrentDefinition = -6002;
constexpr int16 kRequestOutOfMemory = -6007;
// A small-form op whose service is not built in this plug-in yet answers "command not
// processed", kModuleAbsentResult, the value a sender reads when no plug-in took its request:
// never 0, which the sender would read as success. 302 and 305 carry no status field; their
// block result says it.

// How the frame treats an opcode.
enum class RequestForm : uint8 {
    Unknown,  // not in the opcode list: result 0, records untouched
    Large,    // status record in args, argument record in extra
    Small,    // served without the large-form steps; the op writes its own status fields
};

// A handler of a large-form op: the status record and the argument record (null when the
// sender gave none: every slot then counts as null); answers the 16-bit status.
using LargeRequestHandler = int16 (*)(void* statusRecord, void* args);
// A handler of a small-form op: the whole block (its records are the op's business).
using SmallRequestHandler = void (*)(void* block);

struct RequestOpInfo {
    int32 opcode;
    RequestForm form;
    int16 mode;  // the product mode the op is bound to, or -1
    LargeRequestHandler large;
    SmallRequestHandler small;
    uint32 requiredSlots = 0;          // see RegisteredRequestOp
    bool needsArgumentRecord = false;  // see RegisteredRequestOp
};

// A request family served above the core (the job documents, build tables and runs of the merge
// engine) hands its ops to the frame at start-up: each entry an opcode with the form its sender
// uses and its handler. The core never includes the families; the frame reaches them only
// through what was registered here.
struct RegisteredRequestOp {
    int32 opcode;
    RequestForm form;  // Large or Small
    LargeRequestHandler large;
    SmallRequestHandler small;
    // Large form: the slots the op cannot be served without, bit k for slot Sk (RequiredSlots).
    // A request missing one (or its whole argument record) answers kRequestArgumentMissing in
    // its status record and the frame touches nothing else: no mode switch, no requester noted,
    // no handler called.
    uint32 requiredSlots = 0;
    // Large form: the op reads numbers or flags of the argument record, which have no default, so
    // it cannot be served without the record even when no slot is required; refused as above.
    bool needsArgumentRecord = false;
};
// The mask of required slots S`k`... for RegisteredRequestOp::requiredSlots.
constexpr uint32 RequiredSlots(std::initializer_list<int32> slots) {
    uint32 mask = 0;
    for (const int32 k : slots) mask |= uint32(1) << k;
    return mask;
}
// Adds `count` ops to the frame's table; an opcode registered again takes the new entry. The
// frame's own ops cannot be replaced. Answers false (and registers nothing) for a null table, an
// entry of form Unknown or without the handler of its form.
bool RegisterRequestOps(const RegisteredRequestOp* ops, int32 count);
// Forgets every registered op (the families go with the engine's hooks).
void ClearRegisteredRequestOps();

// The opcode list entry of `opcode`; an entry of form Unknown for a number not in the list. An
// op of a family that is not built yet is in the list with no handler.
RequestOpInfo LookUpRequestOp(int32 opcode);
// The product mode `opcode` is bound to (0 merge, 1 catalog), or -1 for an unbound op.
int16 GetRequestOpMode(int32 opcode);
// True for the ops that answer their sender later with a completion request.
bool IsRequesterBookkeepingOp(int32 opcode);

// Serves one request block; returns RequestRunActive after the request (0 for op 1209, which
// clears it). A null block does nothing and returns 0.
uint8 DispatchModuleRequest(void* block);

// Set by the document watch when the host opened a document; taken by op 1297.
void SetDocumentOpenedFlag(int16 value);
int16 GetDocumentOpenedFlag();

// Resets the service's module-level state (start-up and tests).
void InitModuleRequestService();
// Forgets the remembered sender without answering it (shut-down: the session is going away).
void FreeModuleRequestService();
