#include "DefinitionRecordRequests.h"

#include "../data/DataSource.h"
#include "../data/DefinitionBuilder.h"
#include "../data/DefinitionSet.h"
#include "../data/IndexScan.h"
#include "../data/RecordDefinition.h"
#include "BuildTables.h"
#include "CurrentDefinition.h"
#include "CurrentDefinitionState.h"
#include "DocumentDefinitions.h"
#include "DocumentSetup.h"
#include "DataSourceInfo.h"
#include "EngineState.h"
#include "FrameAssetPlacement.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "ItemDataBlocks.h"
#include "LinkData.h"
#include "MainPrefs.h"
#include "MemoryShims.h"
#include "MergeAssets.h"
#include "MergeValidation.h"
#include "Messages.h"
#include "ModuleRequestService.h"
#include "PStrings.h"
#include "RequestRecords.h"
#include "SystemServices.h"
#include "TextEncoding.h"

#include <cstring>
#include <iterator>

namespace {

using RecordBytes::Get;
using RecordBytes::Set;
using RecordBytes::SlotAs;

constexpr const char* kSetupNotStoredKey = "0x1B9B00kTGPXErrorSavingSlugWithDocument";

// The open status that says the data source could not be opened at all.
constexpr int16 kOpenStatusNoSource = 31;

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
        GetBuiltInDefinitionName(installAs);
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

// ---- Link data for a record --------------------------------------------------------------------

// What one of the fetches asks.
struct LinkDataAsk {
    const unsigned char* extractionName = nullptr;
    const unsigned char* ruleName = nullptr;
    int32 recordNumber = 0;  // 1-based; below 1: by key
    const unsigned char* searchKey = nullptr;
    const unsigned char* criteriaName = nullptr;
    bool resolve = false;
    const UIDRef* item = nullptr;
    bool checkRecordCount = false;  // a number past the source's records is refused
    bool checkBuildRun = false;     // a number past a build-document run's records gives no data
};

void ClearOutputs(const LinkDataOutputs& out) {
    if (out.data) *out.data = nullptr;
    if (out.length) *out.length = 0;
    if (out.path) *out.path = nullptr;
    if (out.pathLength) *out.pathLength = 0;
}

// The fetched data resolved as an asset reference; the file found goes to the outputs.
int16 ResolveFetchedAsset(const uint8* data, int32 length, int16 dataType, int32 recordType, const UIDRef* item,
                          const LinkDataOutputs& out) {
    char reference[kAssetPathSize] = {};
    std::memcpy(reference, data, static_cast<size_t>(length));
    char* folder = nullptr;
    bool subFolders = false;
    bool enabled = false;
    int16 status = GetPictureSearchSettings(RefreshCurrentDefinition(), &folder, &subFolders, &enabled, 0);
    AssetResolveOptions options;
    options.utf8 = dataType == kDataUTF8;
    options.searchFolder = enabled && folder ? folder : "";
    options.searchSubfolders = subFolders;
    options.masterSpreads = MainPrefs.Get(kPrefPdfPlacementOption) != 0 && recordType == kLinkTypeGroupPicture;
    ResolvedMergeAsset answer;
    status = ResolveMergeAssetPath(item ? item->GetDataBase() : nullptr, reference, options, answer, status);
    FreeMemoryBlock(folder);
    if (status != 0 || !answer.found || answer.path[0] == 0) return status;
    // A reference that named nothing hands out no path: only a file (or master spread) found is one.
    const int32 pathLength = static_cast<int32>(std::strlen(answer.path));
    char* path = NewMemoryBlockCString(answer.path, static_cast<size_t>(pathLength));
    if (!path) return kRecordRequestRefused;
    if (out.path) {
        *out.path = path;
    } else {
        FreeMemoryBlock(path);
    }
    if (out.pathLength) *out.pathLength = pathLength;
    return 0;
}

int16 RunLinkDataFetch(const LinkDataAsk& ask, const LinkDataOutputs& out) {
    ClearOutputs(out);
    RecordDefinition* definition = RefreshCurrentDefinition();
    if (!definition) return kRecordRequestNoDefinition;
    ExtractionRecord* extraction = nullptr;
    if (!ask.extractionName || ask.extractionName[0] == 0 ||
        FindExtractionRecord(definition, ask.extractionName, &extraction, 0) != 0 || !extraction)
        return kRecordRequestNoExtraction;
    // The fetch writes back what it opened, which replaces the definition: what is needed of the
    // extraction record afterwards is taken now.
    const int32 recordType = extraction->type;

    dbLinkRec link{};
    PStrCopyLimited(link.extractionRecord, ask.extractionName, kLinkNameSize);
    if (ask.ruleName) PStrCopyLimited(link.ruleName, ask.ruleName, kLinkRuleNameSize);
    int32 position = -1;
    const bool byNumber = ask.recordNumber >= 1;
    if (byNumber) {
        position = ask.recordNumber - 1;
        NumToPStr(position, link.searchKey);
    } else {
        // A key or a criteria name cut to its field would look for another record.
        if (ask.searchKey && ask.searchKey[0] >= kLinkKeySize) return kRecordRequestRefused;
        if (ask.criteriaName && ask.criteriaName[0] >= kLinkNameSize) return kRecordRequestNotFound;
        PStrCopyLimited(link.searchKey, ask.searchKey, kLinkKeySize);
        PStrCopyLimited(link.searchCriteria, ask.criteriaName, kLinkNameSize);
    }
    if (byNumber && ask.checkRecordCount) {
        int32 count = 0;
        int16 answer = 0;
        (void)GetDataSourceRecordCount(true, &count, &answer, nullptr);  // no source counts 0 records
        if (ask.recordNumber > count) return kRecordRequestNoData;
        // The count writes back what it opened, which replaces the definition.
        definition = RefreshCurrentDefinition();
        if (!definition) return kRecordRequestNoDefinition;
    }
    if (LoadDefinitionTables(definition) != 0) return kRecordRequestFetchTablesFailed;
    if (byNumber && ask.checkBuildRun) {
        int16 code = 0;
        if (RegisterPageRecord(-1, position, nullptr, nullptr, &code, 0) == 0 && code == kPastEndRecordCode) return 0;
    }

    uint8* data = nullptr;
    int32 length = 0;
    int16 dataType = kDataSingleByte;
    int16 status = FetchLinkDescriptorData(&link, position, &length, &data, nullptr, &dataType, ask.item, nullptr);
    if (status == 0 && link.foundFlag != kFetchFound) {
        status = link.foundFlag == kFetchNoData ? 0
                 : link.foundFlag == kFetchBadTag ? kRecordRequestNotFound
                                                  : kRecordRequestNoData;
        FreeMemoryBlock(data);
        return status;
    }
    if (status != 0 || !data) {
        FreeMemoryBlock(data);
        return status;
    }
    if (ask.resolve && length < kAssetPathSize) status = ResolveFetchedAsset(data, length, dataType, recordType, ask.item, out);
    if (out.data) {
        *out.data = data;
    } else {
        FreeMemoryBlock(data);
    }
    if (out.length) *out.length = length;
    return status;
}

// Runs `fetch` as a request run: alerts suppressed unless the requester wants them, the flag
// cleared at the end whatever the answer.
template <class Fetch>
int16 AsRequestRun(Fetch fetch) {
    gEngineState.RequestRunActive = 1;
    const int16 status = fetch();
    gEngineState.RequestRunActive = 0;
    return status;
}

// ---- Values of a field over the records ------------------------------------------------------

// A fetched value as the list keeps it: the data of a value found, else nothing.
PMString FieldValueText(const uint8* data, int32 length, int16 kind, int16 dataType) {
    PMString text = kind == kFetchFound ? FetchedDataToPMString(data, length, dataType) : PMString();
    text.SetTranslatable(false);
    return text;
}

bool ValueMatches(const uint8* data, int32 length, int16 kind, int16 dataType, const PMString& match, uint8 exact) {
    if (kind != kFetchFound) length = 0;
    if (dataType == kDataUTF8)
        return FieldValueText(data, length, kind, dataType).Compare(exact != 0, match) == 0;
    const std::string bytes = UTF16ToWindows1252(match.GetUTF16String());
    // CompareText counts a missing text as equal to anything: an empty value is compared as such.
    static const unsigned char kEmpty[1] = {0};
    const unsigned char* value = length > 0 && data ? data : kEmpty;
    const unsigned char* wanted = bytes.empty() ? kEmpty : reinterpret_cast<const unsigned char*>(bytes.data());
    return CompareText(exact, value, length, wanted, static_cast<int32>(bytes.size())) == 0;
}

int16 WalkFieldValues(const FieldValueQuery& query, std::vector<FieldValueEntry>* list) {
    if (!query.keyField || query.keyField[0] == 0) return kRecordRequestNoKeyField;
    unsigned char name[kRecordNameSize];
    PStrCopyLimited(name, GetCurrentDefinitionName(), kRecordNameSize);
    RecordDefinition* definition = nullptr;
    if (FindDefinitionByName(name, &definition, 0) != 0 || !definition) return kRecordRequestNoDefinition;
    ExtractionRecord* extraction = nullptr;
    if (FindExtractionRecord(definition, query.keyField, &extraction, 0) != 0 || !extraction)
        return kRecordRequestNoKeyExtraction;
    const bool withValues = query.valueField && query.valueField[0] != 0;
    if (withValues && (FindExtractionRecord(definition, query.valueField, &extraction, 0) != 0 || !extraction))
        return kRecordRequestNoValueExtraction;

    DataSourceOpenOptions options;
    options.alerts = true;
    OpenDataSource* source = nullptr;
    int16 answer = 0;
    int16 dataType = kDataSingleByte;
    if (OpenDefinitionDataSource(definition, options, &source, &answer, &dataType, nullptr, 0) != 0 || !source)
        return kRecordRequestNoSource;
    RecordDefinition* current = definition;
    if (ReindexAttachedDataIfNeeded(name, &current, 0) != 0 || !current) return kRecordRequestNotTakenOver;
    if (current != definition) {
        // The index was built again and the definition replaced: the source is opened anew.
        definition = current;
        if (OpenDefinitionDataSource(definition, options, &source, &answer, &dataType, nullptr, 0) != 0 || !source)
            return kRecordRequestNoSource;
    }
    int32 count = 0;
    if (GetRecordCount(source, true, &count, 0) != 0) return kRecordRequestOpenFailed;
    if (LoadDefinitionTables(definition) != 0) return kRecordRequestFetchTablesFailed;

    const int16 utf8 = dataType == kDataUTF8 ? 1 : 0;
    const bool filtered = query.matchValue && !query.matchValue->IsEmpty();
    for (int32 position = query.skipFirstRecord ? 1 : 0; position < count; ++position) {
        uint8* data = nullptr;
        int32 length = 0;
        int16 kind = kFetchFound;
        if (filtered) {
            if (FetchNamedLinkValue(definition, source, query.keyField, position, utf8, &data, &length, &kind, 0) != 0) {
                FreeMemoryBlock(data);
                return kRecordRequestKeyValueFailed;
            }
            const bool matches = ValueMatches(data, length, kind, dataType, *query.matchValue, query.exact);
            FreeMemoryBlock(data);
            data = nullptr;
            length = 0;
            kind = kFetchFound;
            if (!matches) continue;
        }
        if (!withValues) continue;
        if (FetchNamedLinkValue(definition, source, query.valueField, position, utf8, &data, &length, &kind, 0) != 0) {
            FreeMemoryBlock(data);
            return kRecordRequestValueFailed;
        }
        FieldValueEntry entry;
        entry.value = FieldValueText(data, length, kind, dataType);
        FreeMemoryBlock(data);
        if (!list) continue;
        if (query.unique) {
            bool held = false;
            for (const FieldValueEntry& e : *list)
                if (e.value.Compare(query.exact != 0, entry.value) == 0) held = true;
            if (held) continue;
        }
        entry.recordNumber = query.skipFirstRecord ? position : position + 1;
        list->push_back(entry);
    }
    return 0;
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

// ---- 525: the rules plug-in fetches a link's data ----------------------------------------------

namespace FetchLinkDataRecord {
constexpr std::size_t kExtractionName = 56;  // text[32] in the status record
constexpr std::size_t kExtractionNameSize = 32;
// In the argument record.
constexpr std::size_t kResolveFlag = LargeRequestArgs::FlagOffset(0);
constexpr std::size_t kDataLength = LargeRequestArgs::NumberOffset(0);    // out
constexpr std::size_t kRecordNumber = LargeRequestArgs::NumberOffset(1);  // in; out: the path's length
constexpr std::size_t kData = LargeRequestArgs::SlotOffset(0);            // out: the data block
constexpr std::size_t kPath = LargeRequestArgs::SlotOffset(1);            // out: the path block
}  // namespace FetchLinkDataRecord

void ServeFetchLinkData(void* block) {
    void* record = TGPXModuleRequest::GetArgs(block);
    if (!record) return TGPXModuleRequest::SetResult(block, kModuleNotAnsweredResult);
    const auto answer = [record](int16 status) { Set<int32>(record, ModuleStatusRecord::kStatus, int32(status)); };
    void* args = TGPXModuleRequest::GetExtra(block);
    // The record number, key and criteria travel in the argument record: without it there is no
    // record to fetch.
    if (!args) return answer(kRecordRequestRefused);
    using namespace FetchLinkDataRecord;
    unsigned char name[kExtractionNameSize];
    PStrCopyLimited(name, RecordBytes::At(record, kExtractionName), int32(kExtractionNameSize));
    const int32 recordNumber = Get<int32>(args, kRecordNumber);
    const bool resolve = Get<uint8>(args, kResolveFlag) != 0;
    // The fetch's outputs are the record's own fields: cleared first, filled by the fetch.
    void* data = nullptr;
    char* path = nullptr;
    int32 length = 0;
    int32 pathLength = 0;
    Set<void*>(args, kData, nullptr);
    Set<void*>(args, kPath, nullptr);
    Set<int32>(args, kDataLength, 0);
    Set<int32>(args, kRecordNumber, 0);
    LinkDataOutputs out;
    out.data = &data;
    out.length = &length;
    out.path = &path;
    out.pathLength = &pathLength;
    const int16 status = FetchLinkDataForRequest(name, nullptr, recordNumber, RecordBytes::At(args, LargeRequestArgs::kKeyText),
                                                 RecordBytes::At(args, LargeRequestArgs::kCriteriaText), resolve, nullptr, out);
    Set<void*>(args, kData, data);
    Set<int32>(args, kDataLength, length);
    Set<void*>(args, kPath, path);
    Set<int32>(args, kRecordNumber, pathLength);
    answer(status);
}

// ---- The large-form fetches (1208, 1238, 1242) and the value list (1254, 1258) ------------------

LinkDataOutputs SlotOutputs(void* args, int32 data, int32 length, int32 path) {
    LinkDataOutputs out;
    out.data = SlotAs<void*>(args, data);
    out.length = SlotAs<int32>(args, length);
    out.path = SlotAs<char*>(args, path);
    return out;
}

// S0 record number, S1 extraction record, S6 rule, S2 resolve flag, S7 item; out S3, S4, S5.
int16 ServeFetchLinkDataForRecord(void*, void* args) {
    return FetchLinkDataByNumber(SlotAs<const int32>(args, 0), SlotAs<const unsigned char>(args, 1),
                                 SlotAs<const unsigned char>(args, 6), SlotAs<const uint8>(args, 2),
                                 SlotAs<const UIDRef>(args, 7), SlotOutputs(args, 3, 4, 5));
}

// S0 key, S1 extraction record, S2 rule, S3 criteria, S4 resolve flag, S8 item; out S5, S6, S7.
int16 ServeFetchLinkDataByKey(void*, void* args) {
    return FetchLinkDataByKey(SlotAs<const unsigned char>(args, 0), SlotAs<const unsigned char>(args, 1),
                              SlotAs<const unsigned char>(args, 2), SlotAs<const unsigned char>(args, 3),
                              SlotAs<const uint8>(args, 4), SlotAs<const UIDRef>(args, 8), SlotOutputs(args, 5, 6, 7));
}

// S0 key field, S1 match value, S2 value field, S3 comparison, S4 skip-first, S5 unique, S6 list.
int16 ServeListExtractionRecordValues(void*, void* args) {
    FieldValueQuery query;
    query.keyField = SlotAs<const unsigned char>(args, 0);
    query.matchValue = SlotAs<const PMString>(args, 1);
    query.valueField = SlotAs<const unsigned char>(args, 2);
    if (const uint8* exact = SlotAs<const uint8>(args, 3)) query.exact = *exact;
    if (const uint8* skip = SlotAs<const uint8>(args, 4)) query.skipFirstRecord = *skip != 0;
    if (const uint8* unique = SlotAs<const uint8>(args, 5)) query.unique = *unique != 0;
    return CollectFieldValues(query, SlotAs<std::vector<FieldValueEntry>>(args, 6));
}

constexpr RegisteredRequestOp kDefinitionRecordOps[] = {
    {kReqOpenDataSource, RequestForm::Small, nullptr, ServeOpenDataSource},
    {kReqFetchLinkData, RequestForm::Small, nullptr, ServeFetchLinkData},
    // The record number (or key) and the extraction record have no default.
    {kReqFetchLinkDataForRecord, RequestForm::Large, ServeFetchLinkDataForRecord, nullptr, RequiredSlots({0, 1})},
    {kReqFetchLinkDataForRecordCatalog, RequestForm::Large, ServeFetchLinkDataForRecord, nullptr, RequiredSlots({0, 1})},
    {kReqFetchLinkDataByKey, RequestForm::Large, ServeFetchLinkDataByKey, nullptr, RequiredSlots({0, 1})},
    {kReqListExtractionRecordValuesCatalog, RequestForm::Large, ServeListExtractionRecordValues, nullptr},
    {kReqListExtractionRecordValues, RequestForm::Large, ServeListExtractionRecordValues, nullptr},
};

}  // namespace

int16 SelectDefinitionForDocument(const UIDRef& documentRef, const unsigned char* name, int16* flags) {
    IDocument* document = GetDocument(documentRef.GetDataBase());
    if (name && name[0] != 0) {
        RecordDefinition* definition = nullptr;
        if (FindDefinitionByName(name, &definition, 0) != 0 || !definition) return kRecordRequestNoDefinition;
        SelectCurrentDefinition(name);
        if (document) StoreSetupNameTelling(document, GetCurrentDefinitionName());
        if (flags) *flags |= kDefinitionSelectedFlag;
    } else {
        if (!document) return kRecordRequestNoDocument;
        // A definition that was not taken over is the answer, whatever is current.
        const int16 status = TakeOverDocumentDefinition(document, flags);
        if (status != 0) return status;
    }
    RecordDefinition* current = RefreshCurrentDefinition();
    if (!current) return kRecordRequestNoDefinition;
    if ((current->Get(kDefTransTableFlag1) || current->Get(kDefTransTableFlag2)) && LoadDefinitionTables(current) != 0)
        return kRecordRequestTablesFailed;
    return 0;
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

int16 FetchLinkDataForRequest(const unsigned char* extractionName, const unsigned char* ruleName, int32 recordNumber,
                              const unsigned char* searchKey, const unsigned char* criteriaName, bool resolve,
                              const UIDRef* item, const LinkDataOutputs& out) {
    LinkDataAsk ask;
    ask.extractionName = extractionName;
    ask.ruleName = ruleName;
    ask.recordNumber = recordNumber;
    ask.searchKey = searchKey;
    ask.criteriaName = criteriaName;
    ask.resolve = resolve;
    ask.item = item;
    ask.checkBuildRun = true;
    return RunLinkDataFetch(ask, out);
}

int16 FetchLinkDataByNumber(const int32* recordNumber, const unsigned char* extractionName,
                            const unsigned char* ruleName, const uint8* resolve, const UIDRef* item,
                            const LinkDataOutputs& out) {
    return AsRequestRun([&] {
        ClearOutputs(out);
        // There is no record 0: a number below 1 never falls back on a key.
        if (!recordNumber || *recordNumber < 1) {
            if (!RefreshCurrentDefinition()) return kRecordRequestNoDefinition;
            return kRecordRequestNoData;
        }
        LinkDataAsk ask;
        ask.extractionName = extractionName;
        ask.ruleName = ruleName;
        ask.recordNumber = *recordNumber;
        ask.resolve = resolve && *resolve != 0;
        ask.item = item;
        ask.checkRecordCount = true;
        ask.checkBuildRun = true;
        return RunLinkDataFetch(ask, out);
    });
}

int16 FetchLinkDataByKey(const unsigned char* searchKey, const unsigned char* extractionName,
                         const unsigned char* ruleName, const unsigned char* criteriaName, const uint8* resolve,
                         const UIDRef* item, const LinkDataOutputs& out) {
    return AsRequestRun([&] {
        LinkDataAsk ask;
        ask.extractionName = extractionName;
        ask.ruleName = ruleName;
        ask.searchKey = searchKey;
        ask.criteriaName = criteriaName;
        ask.resolve = resolve && *resolve != 0;
        ask.item = item;
        return RunLinkDataFetch(ask, out);
    });
}

int16 CollectFieldValues(const FieldValueQuery& query, std::vector<FieldValueEntry>* list) {
    return AsRequestRun([&] { return WalkFieldValues(query, list); });
}

void RegisterDefinitionRecordRequests() {
    (void)RegisterRequestOps(kDefinitionRecordOps, int32(std::size(kDefinitionRecordOps)));
}
