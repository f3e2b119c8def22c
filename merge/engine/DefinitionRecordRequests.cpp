#include "DefinitionRecordRequests.h"

#include "../data/DataSource.h"
#include "../data/DefinitionSet.h"
#include "../data/IndexScan.h"
#include "../data/RecordDefinition.h"
#include "CurrentDefinition.h"
#include "CurrentDefinitionState.h"
#include "DocumentDefinitions.h"
#include "DocumentSetup.h"
#include "EngineState.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "ItemDataBlocks.h"
#include "MainPrefs.h"
#include "MemoryShims.h"
#include "MergeValidation.h"
#include "Messages.h"
#include "ModuleRequestService.h"
#include "PStrings.h"
#include "RequestRecords.h"

#include <cstring>
#include <iterator>

namespace {

using RecordBytes::Get;
using RecordBytes::Set;

constexpr const char* kSetupNotStoredKey = "0x1B9B00kTGPXErrorSavingSlugWithDocument";

// The open status that says the data source could not be opened at all.
constexpr int16 kOpenStatusNoSource = 31;

IDocument* DocumentOf(const UIDRef& ref) {
    IDataBase* db = ref.GetDataBase();
    return db ? db->GetDocument() : nullptr;
}

void BuiltInDefinitionName(unsigned char* name) {
    unsigned char message[256];
    GetMessagePStr(message, kBuiltInDefinitionNameMessage);
    PStrCopyLimited(name, message, kRecordNameSize);
}

void StoreSetupNameTelling(IDocument* document, const unsigned char* name) {
    if (!StoreDocumentSetupName(document, name)) ReportErrorKey(kSetupNotStoredKey);
}

// Step 2 of the selection: the definition the document carries becomes current.
int16 TakeOverDocumentDefinition(IDocument* document, int16* flags) {
    MemoryHandle text = nullptr;
    if (!AccessDocumentDefinitionText(document, kItemDataRead, &text, gEngineState.ProductMode) || !text)
        return kRecordRequestNotTakenOver;
    unsigned char stored[kRecordNameSize] = {};
    int16 status = GetStoredDefinitionName(text, 0, stored, 0);
    if (status != 0 || stored[0] == 0) {
        FreeMemoryHandle(text);
        return kRecordRequestNotTakenOver;
    }
    StoreSetupNameTelling(document, stored);
    const bool useBuiltIn = MainPrefs.Get(kPrefUseBuiltInDefinition) != 0;
    unsigned char installAs[kRecordNameSize];
    if (useBuiltIn)
        BuiltInDefinitionName(installAs);
    else
        PStrCopyLimited(installAs, stored, kRecordNameSize);
    // A definition from a document is whoever made it's: it comes in without its paths and with
    // its statements to be confirmed before they run.
    status = ImportDocumentDefinitionText(stored, installAs, text, 0);
    FreeMemoryHandle(text);
    RecordDefinition* installed = nullptr;
    if (status != 0 || FindDefinitionByName(installAs, &installed, 0) != 0 || !installed)
        return kRecordRequestNotTakenOver;
    SelectCurrentDefinition(installAs);
    if (flags) *flags |= kDefinitionSelectedFlag;
    if (useBuiltIn) StoreSetupNameTelling(document, installAs);
    return 0;
}

// The answer for an open that gave no source.
int16 NoSourceAnswer(int16 status, int16 answer) {
    if (status == kOpenStatusNoSource) return kRecordRequestNoSource;
    if (answer <= -5 && answer >= -7) return int16(kRecordRequestNoSourceDetail5 - (-5 - answer));
    return kRecordRequestOpenFailed;
}

// ---- 503: the rules plug-in opens the current definition's data ------------------------------

namespace OpenDataSourceRecord {
// The data-file path: a C string inside the op fields of the status record.
constexpr std::size_t kPath = 56;
constexpr std::size_t kPathFieldEnd = 344;
constexpr std::size_t kRecordCount = 344;   // int32
constexpr std::size_t kSkipFirst = 352;     // int16
constexpr std::size_t kDataType = 354;      // int16
static_assert(kPath >= ModuleStatusRecord::kFirstOpField, "the path lies among the op fields");
static_assert(kDataType + 2 <= ModuleStatusRecord::kLastOpFieldEnd, "the answers lie among the op fields");
}  // namespace OpenDataSourceRecord

void ServeOpenDataSource(void* block) {
    void* record = TGPXModuleRequest::GetArgs(block);
    if (!record) return TGPXModuleRequest::SetResult(block, kModuleNotAnsweredResult);
    const auto answer = [record](int16 status) { Set<int32>(record, ModuleStatusRecord::kStatus, int32(status)); };
    using namespace OpenDataSourceRecord;
    // The path is read only up to the end of its field: one without its zero there is refused.
    const char* path = reinterpret_cast<const char*>(RecordBytes::At(record, kPath));
    if (!std::memchr(path, 0, kPathFieldEnd - kPath)) return answer(kRecordRequestRefused);

    // The rules plug-in sends this inside a run another request started: that run's suppression of
    // alerts goes on after it.
    EngineState& state = gEngineState;
    const uint8 runActiveOnEntry = state.RequestRunActive;
    int16 status = OpenDataForRequest(path);
    if (status == 0) {
        int32 count = 0;
        int16 openAnswer = 0;
        int16 dataType = 0;
        // The source is open already: the count reopens nothing and asks nobody.
        (void)GetDataSourceRecordCount(true, &count, &openAnswer, &dataType);
        Set<int32>(record, kRecordCount, count);
        Set<int16>(record, kSkipFirst, int16(MainPrefs.Get(kPrefSkipHeaderRecord)));
        Set<int16>(record, kDataType, dataType);
    }
    state.RequestRunActive = runActiveOnEntry;
    answer(status);
}

constexpr RegisteredRequestOp kDefinitionRecordOps[] = {
    {kReqOpenDataSource, RequestForm::Small, nullptr, ServeOpenDataSource},
};

}  // namespace

int16 SelectDefinitionForDocument(const UIDRef& documentRef, const unsigned char* name, int16* flags) {
    IDocument* document = DocumentOf(documentRef);
    int16 status = 0;
    if (name && name[0] != 0) {
        RecordDefinition* definition = nullptr;
        if (FindDefinitionByName(name, &definition, 0) != 0 || !definition) return kRecordRequestNoDefinition;
        SelectCurrentDefinition(name);
        if (document) StoreSetupNameTelling(document, GetCurrentDefinitionName());
        if (flags) *flags |= kDefinitionSelectedFlag;
    } else {
        if (!document) return kRecordRequestNoDocument;
        status = TakeOverDocumentDefinition(document, flags);
    }
    RecordDefinition* current = RefreshCurrentDefinition();
    if (!current) return kRecordRequestNoDefinition;
    if ((current->Get(kDefTransTableFlag1) || current->Get(kDefTransTableFlag2)) && LoadDefinitionTables(current) != 0)
        return kRecordRequestTablesFailed;
    return status;
}

int16 OpenDataForRequest(const char* dataFilePath) {
    if (!SetRequestedDataFilePath(dataFilePath)) return kRecordRequestRefused;
    gEngineState.RequestRunActive = 1;
    unsigned char name[kRecordNameSize];
    PStrCopyLimited(name, GetCurrentDefinitionName(), kRecordNameSize);
    RecordDefinition* definition = nullptr;
    if (FindDefinitionByName(name, &definition, 0) != 0 || !definition) return kRecordRequestNoDefinition;

    DataSourceOpenOptions options;
    options.alerts = true;
    OpenDataSource* source = nullptr;
    int16 answer = 0;
    const int16 opened = OpenDefinitionDataSource(definition, options, &source, &answer, nullptr, nullptr, 0);
    if (opened != 0 || !source) return NoSourceAnswer(opened, answer);
    // What the open settled (a data file the requester named, a rebuilt index) is the stored
    // definition's from now on.
    if (SyncDefinitionWithDataSource(name, source, &definition, 0) != 0) return kRecordRequestOpenFailed;
    if (ReindexAttachedDataIfNeeded(name, &definition, 0) != 0) return kRecordRequestNotTakenOver;
    if (answer >= 2 && answer <= 4) return int16(kRecordRequestIndexState2 - (answer - 2));
    return 0;
}

void RegisterDefinitionRecordRequests() {
    (void)RegisterRequestOps(kDefinitionRecordOps, int32(std::size(kDefinitionRecordOps)));
}
