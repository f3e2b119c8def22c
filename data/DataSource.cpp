#include "DataSource.h"
#include "DataConnection.h"
#include "DefinitionSet.h"

#include "IndexBuild.h"
#include "IndexScan.h"

#include "MainPrefsBlock.h"
#include "../reports/ByteTranslation.h"
#include "FileLayer.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "PMString.h"
#include "PStrings.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// ---- Module state ------------------------------------------------------------------------------

void InitDataSourceState() { gDataSourceState = DataSourceState{}; }

bool TakeOpenChangedDefinitionPaths() {
    const bool changed = gDataSourceState.openChangedDefinitionPaths;
    gDataSourceState.openChangedDefinitionPaths = false;
    return changed;
}

// Shut-down closes every source whatever one of them answers.
void FreeDataSourceState() { (void)ShutDownDataSources(0); }

int32 CountOpenDataSources() {
    DataSourceNode* head = gDataSourceState.ring;
    if (!head) return 0;
    int32 count = 0;
    DataSourceNode* node = head;
    do {
        ++count;
        node = node->next;
    } while (node != head);
    return count;
}

namespace {

bool SameBytes(const unsigned char* a, const unsigned char* b) { return PStrCompare(a, b) == 0; }

// A login copied onto the stack is wiped on every way out of the function that holds it.
class LoginOnStack {
public:
    LoginOnStack() = default;
    LoginOnStack(const LoginOnStack&) = delete;
    LoginOnStack& operator=(const LoginOnStack&) = delete;
    ~LoginOnStack() { WipeDataSourceLogin(fLogin); }
    DataSourceLogin& operator*() { return fLogin; }

private:
    DataSourceLogin fLogin{};
};

bool SameLogin(const DataSourceLogin& a, const DataSourceLogin& b) {
    return SameBytes(a.dataSourceName, b.dataSourceName) && SameBytes(a.userId, b.userId) &&
           SameBytes(a.password, b.password);
}

void LinkNode(DataSourceNode* node) {
    DataSourceNode*& head = gDataSourceState.ring;
    if (!head) {
        node->next = node->previous = node;
        head = node;
        return;
    }
    // New sources go to the end of the ring: the oldest open source stays first.
    node->next = head;
    node->previous = head->previous;
    head->previous->next = node;
    head->previous = node;
}

void CloseNode(DataSourceNode* node) {
    (void)CloseRecordIndex(&node->pool, node->source, 0);  // the node goes whatever closing its index answers
    // Connections of module sources live in the node's pool; the modules let go of them first.
    CloseModuleConnections(&node->pool, node->source);
    // The source's logins hold passwords: no copy of one goes back to the heap readable.
    WipeDataSourceLogin(node->source->odbc);
    WipeDataSourceLogin(node->source->http);
    FreeAllTrackedBlocks(&node->pool);
    DataSourceNode*& head = gDataSourceState.ring;
    if (node->next == node) {
        head = nullptr;
    } else {
        node->previous->next = node->next;
        node->next->previous = node->previous;
        if (head == node) head = node->next;
    }
    FreeMemoryBlock(node);
}

// The definition whose bytes are stored in an index header.
std::unique_ptr<RecordDefinition> StoredDefinition(const RecordIndexHeader& header) {
    auto stored = std::make_unique<RecordDefinition>();
    std::memcpy(stored->Data(), header.DefinitionBytes(), kRecordDefinitionSize);
    return stored;
}

// True when the stored and current definitions agree in everything the index depends on.
bool SameIndexLayout(const RecordDefinition& stored, const RecordDefinition& current) {
    if (FindFieldNumberByName(&stored, stored.Text(kDefKeyField)) !=
        FindFieldNumberByName(&current, current.Text(kDefKeyField)))
        return false;
    if (stored.IsSet(kDefUseKeyfieldCase) != current.IsSet(kDefUseKeyfieldCase)) return false;
    if (stored.Get(kDefFileType) != current.Get(kDefFileType)) return false;
    if (stored.Get(kDefRecordDelimiter) != current.Get(kDefRecordDelimiter)) return false;
    if (stored.Get(kDefDataType) != current.Get(kDefDataType)) return false;
    if (current.Get(kDefFileType) == kFieldDelimiterCustom &&
        !SameBytes(stored.Text(kDefFDelimiter), current.Text(kDefFDelimiter)))
        return false;
    if (stored.IsSet(kDefTextQualifierFlag) != current.IsSet(kDefTextQualifierFlag)) return false;
    if (current.IsSet(kDefTextQualifierFlag) &&
        !SameBytes(stored.Text(kDefTextQualifier), current.Text(kDefTextQualifier)))
        return false;
    return true;
}

// True when the index was built for the definition's own data file. Two definitions may name
// one index file (older index file names were not unique); its header then names the other
// definition's data file, and the index is not this definition's.
bool SameDataFile(const RecordIndexHeader& header, const RecordDefinition& definition) {
    const char* stored = StoredDataFilePath(&definition);
    return !stored || std::strcmp(stored, header.DataPath()) == 0;
}

// Whether the open index still describes the data file and the current definition.
int16 IndexIsCurrent(const RecordIndexHandle* handle, const RecordDefinition* definition, bool* current,
                     int16 status) {
    *current = false;
    if (status != 0) return status;
    if (!handle->dataFile) return 0;
    uint32 date = 0;
    if (FileGetModDate(handle->header.DataPath(), &date) != 0) return kDataDateError;
    if (date > handle->header.DataModDate()) return 0;
    if (!handle->numberTable && MainPrefs.Get(kPrefIndexNumberTable) != 0) return 0;
    if (!SameDataFile(handle->header, *definition)) return 0;
    *current = SameIndexLayout(*StoredDefinition(handle->header), *definition);
    return 0;
}

void AdoptDefinition(RecordIndexHandle* handle, const RecordDefinition* definition) {
    std::memcpy(handle->definition.Data(), definition->Data(), kRecordDefinitionSize);
}

[[nodiscard]]
int16 RefreshTextSource(DataSourceNode* node, RecordDefinition* definition, const DataSourceOpenOptions& options,
                        int16* answer, unsigned char* report, int16 status) {
    if (status != 0) return status;
    OpenDataSource* source = node->source;
    RecordIndexHandle* handle = nullptr;
    status = OpenRecordIndex(&node->pool, source, definition, &handle, status);
    if (status != 0) return status;
    bool current = false;
    if (!options.force && handle) {
        status = IndexIsCurrent(handle, definition, &current, status);
        if (status != 0) return status;
        if (current) {
            AdoptDefinition(handle, definition);
            return 0;
        }
    }
    status = CloseRecordIndex(&node->pool, source, status);
    status = BuildRecordIndex(definition, source, options.noDialog ? 1 : 0, options.alerts ? 1 : 0, 0, answer, report,
                              status);
    if (status != 0 || *answer < 0) return status;
    status = OpenRecordIndex(&node->pool, source, definition, &handle, status);
    if (status != 0) return status;
    // No data file was found for the build (it has gone and the user chose none in its place): an
    // index left from before would answer lookups without the data behind it, and no index at all
    // answers none. The open gives nothing, as when the user cancels the choice of a data file.
    if (!handle || !handle->dataFile) {
        *answer = kOpenAnswerNothing;
        return 0;
    }
    status = IndexIsCurrent(handle, definition, &current, status);
    if (status == 0 && current) AdoptDefinition(handle, definition);
    return status;
}

DataSourceNode* FindOpenSource(int16 mode, const RecordDefinition* definition, const DataSourceLogin& odbc,
                               const DataSourceLogin& http) {
    DataSourceNode* head = gDataSourceState.ring;
    if (!head) return nullptr;
    DataSourceNode* node = head;
    do {
        const OpenDataSource* source = node->source;
        if (mode == kAccessTextFile && source->index &&
            std::strcmp(source->indexPath, definition->CString(kDefDatabasePath)) == 0)
            return node;
        if (mode == kAccessODBC && source->odbcConnection && SameLogin(source->odbc, odbc)) return node;
        if (mode == kAccessHTTP && source->httpConnection && SameLogin(source->http, http)) return node;
        node = node->next;
    } while (node != head);
    return nullptr;
}

// ---- Qualifier handling ------------------------------------------------------------------------

// How a field's value reads under the definition's qualifier settings: the rule the index's keys
// are read by.
FieldUnquoter UnquoterOf(bool flag, const unsigned char* qualifier) {
    unsigned char text[65];
    GetQualifierText(flag, qualifier, text);
    return FieldUnquoter::For(text);
}

// ---- Finding the record ------------------------------------------------------------------------

bool FieldBytes(const RecordIndexHandle* handle, const IndexedRecord& record, const unsigned char* name,
                const uint8** bytes, int32* length) {
    const int16 number = FindFieldNumberByName(&handle->definition, name);
    if (number < 1 || number > record.fieldCount) return false;
    return GetIndexedField(record, number, bytes, length);
}

bool MatchSearchCriteria(const RecordIndexHandle* handle, const IndexedRecord& record,
                         const SearchCriteria* criteria, bool byNumber, int32 counter) {
    if (byNumber) return counter == 0;
    if (!criteria) return true;
    const bool isOr = criteria->context == 2;
    bool result = !isOr;
    const RecordDefinition& definition = handle->definition;
    for (const FieldSearch& search : criteria->fieldSearch) {
        if (!search.enable) continue;
        const uint8* bytes = nullptr;
        int32 length = 0;
        bool holds = FieldBytes(handle, record, search.field, &bytes, &length) &&
                     CompareFieldData(criteria->caseSense != 0, bytes, length, search.string + 1, search.string[0],
                                      definition.IsSet(kDefTextQualifierFlag),
                                      definition.Text(kDefTextQualifier)) == 0;
        result = isOr ? (result || holds) : (result && holds);
    }
    return result;
}

[[nodiscard]]
int16 FindRecordEntry(RecordIndexHandle* handle, FetchRequest* request, IndexedRecord* found, bool* hit,
                      int16 status) {
    *hit = false;
    if (status != 0) return status;
    int32 start = 0, end = 0;
    const bool byNumber = request->recordNumber >= 0;
    if (byNumber) {
        int32 groupOffset = 0, groupLength = 0, offsetInGroup = -1;
        unsigned char key[256] = {};
        status = ReadIndexNumberEntry(handle, request->recordNumber, &groupOffset, &groupLength, &offsetInGroup, key,
                                      status);
        if (status != 0 || offsetInGroup < 0) return status;
        start = groupOffset + offsetInGroup;
        end = groupOffset + groupLength;
    } else {
        const SearchCriteria* criteria = request->searchCriteria;
        const unsigned char* prefix = criteria && criteria->prefixFlag ? criteria->prefix : nullptr;
        const unsigned char* suffix = criteria && criteria->suffixFlag ? criteria->suffix : nullptr;
        int32 groupLength = 0;
        status = SearchIndexKey(handle, request->key, prefix, suffix, &start, &groupLength, status);
        if (status != 0 || groupLength == 0) return status;
        end = start + groupLength;
    }
    int32 counter = 0;
    for (int32 at = start; at < end; ++counter) {
        IndexedRecord record{};
        status = ReadIndexedRecordAt(handle, at, &record, status);
        if (status != 0) return status;
        if (MatchSearchCriteria(handle, record, request->searchCriteria, byNumber, counter)) {
            *found = record;
            *hit = true;
            request->recordNumber = record.recordNumber;
            return 0;
        }
        if (byNumber) break;
        at += RecordEntrySize(record.fieldCount);
    }
    return 0;
}

[[nodiscard]]
int16 ReadRecordField(RecordIndexHandle* handle, const FetchRequest* request, const IndexedRecord* record,
                      int16 utf8, uint8** data, int32* length, int16* kind, int16 status) {
    if (status != 0) return status;
    const int16 slot = request->defaultTextSlot;
    if (!record) {
        *kind = kFetchNoMatch;
        return CopyStandInText(*kind, slot, request->extraction, utf8, data, length, status);
    }
    const ExtractionRecord* extraction = request->extraction;
    if (!extraction) {
        *kind = kFetchBadTag;
        return CopyStandInText(*kind, slot, extraction, utf8, data, length, status);
    }
    const uint8* bytes = nullptr;
    int32 fieldLength = 0;
    if (FieldBytes(handle, *record, extraction->field, &bytes, &fieldLength) && fieldLength > 0) {
        auto* block = static_cast<uint8*>(AllocateMemoryBlock(fieldLength));
        if (!block) return kFetchTextNoMemory;
        const RecordDefinition& definition = handle->definition;
        const int32 copied =
            CopyFieldData(block, bytes, definition.IsSet(kDefTextQualifierFlag), definition.Text(kDefTextQualifier),
                          definition.IsSet(kDefVtTranslationFlag), definition.Text(kDefVtTranslation), fieldLength);
        if (copied > 0) {
            *data = block;
            *length = copied;
            *kind = kFetchFound;
            return 0;
        }
        FreeMemoryBlock(block);
    }
    *kind = kFetchNoData;
    return CopyStandInText(*kind, slot, extraction, utf8, data, length, status);
}

}  // namespace

// ---- Access mode and open ----------------------------------------------------------------------

int16 GetDataAccessMode(const RecordDefinition* definition) {
    // A module mode is usable only while its module answers; otherwise the definition is used
    // as a text-file definition.
    if (!definition) return kAccessTextFile;
    const int16 stored = definition->Get(kDefDataAccessMode);
    if (stored == kAccessODBC && IsOdbcModulePresent(nullptr, 0, nullptr)) return kAccessODBC;
    if (stored == kAccessHTTP && HttpModuleIsPresent(nullptr, 0, nullptr)) return kAccessHTTP;
    return kAccessTextFile;
}

namespace {

// A definition that came with a document connects and runs its statements (prologue, epilogue,
// queries) only once the user has said yes to them; the yes is kept with the definition (the set
// is saved with it). An open that may not ask (no dialogs) is refused with a message, so that a
// merge never runs a document's statements unseen.
bool ConfirmDocumentDefinitionStatements(RecordDefinition* definition, const DataSourceOpenOptions& options) {
    if (!definition->IsSet(kDefStatementsUnconfirmed)) return true;
    PMString name;
    PStrToPMString(name, definition->Name(), 0);
    if (options.noDialog) {
        ReportErrorKeyWithArgs("0x1B9B00kTGPXErrorDocumentDefinitionUnconfirmed", &name);
        return false;
    }
    PMString question("0x1B9B00kTGPXConfirmDocumentDefinitionStatements");
    question.Translate();
    ReplaceCaretArgs(question, &name);
    if (!ConfirmAlert(question, 1, 0)) return false;
    definition->Set(kDefStatementsUnconfirmed, uint8(0));
    MarkDefinitionSetDirty(GetDefinitionSet());
    return true;
}

// The open proper; OpenDefinitionDataSource marks the set when this changed a definition of it.
[[nodiscard]]
int16 OpenSourceOfDefinition(RecordDefinition* definition, const DataSourceOpenOptions& options,
                             OpenDataSource** sourceOut, int16* answer, int16* dataType, unsigned char* report,
                             int16 status) {
    if (sourceOut) *sourceOut = nullptr;
    if (answer) *answer = kOpenAnswerNormal;
    gDataSourceState.currentDataFilePath[0] = 0;
    if (status != 0) return status;
    if (!definition || !sourceOut || !answer) return 0;

    const int16 mode = GetDataAccessMode(definition);
    // A definition set to a module whose module does not answer is used as a text-file
    // definition; the user is told why the module's source is not used.
    const int16 stored = definition->Get(kDefDataAccessMode);
    if (options.alerts && mode == kAccessTextFile && (stored == kAccessODBC || stored == kAccessHTTP))
        ReportError(nullptr, stored == kAccessODBC ? kOdbcHandlesError : kHttpHandlesError);
    if ((mode == kAccessODBC || mode == kAccessHTTP) && !ConfirmDocumentDefinitionStatements(definition, options)) {
        *answer = kOpenAnswerNothing;
        return 0;
    }
    LoginOnStack odbcLogin, httpLogin;
    DataSourceLogin& odbc = *odbcLogin;
    DataSourceLogin& http = *httpLogin;
    GetDefinitionLogin(definition, true, &odbc);
    GetDefinitionLogin(definition, false, &http);
    auto identityEmpty = [&]() {
        if (mode == kAccessODBC) return odbc.dataSourceName[0] == 0;
        if (mode == kAccessHTTP) return http.dataSourceName[0] == 0;
        return definition->CString(kDefDatabasePath)[0] == 0;
    };

    // The data file the definition named before the user chose another: it goes back when the
    // chosen file's index is not built (an Abort, a failed build), so that the definition keeps
    // the data it works with.
    std::string dataFileBeforeChoice;
    bool dataFileChosen = false;
    if (!options.noDialog && (identityEmpty() || options.force)) {
        if (mode == kAccessTextFile) {
            TrackedBlockPool pool = nullptr;
            char indexPath[kPathBufferSize] = {};
            std::strncpy(indexPath, definition->CString(kDefDatabasePath), kPathBufferSize - 1);
            char* dataPath = nullptr;
            int16 cancelled = 1;
            status = CreateIndexForDataFile(&pool, definition, indexPath, &dataPath, 1, &cancelled, answer,
                                            options.storedDataPath, status);
            if (status != 0 || cancelled || !dataPath) {
                FreeAllTrackedBlocks(&pool);
                if (status != 0) return status;
                *answer = kOpenAnswerNothing;
                return 0;
            }
            // The file chosen is the definition's data file from now on: the build below takes
            // the definition's data file, and would otherwise index the one it named before.
            dataFileBeforeChoice = definition->CString(kDefDatabaseFullPath);
            dataFileChosen = true;
            definition->SetCString(kDefDatabasePath, indexPath);
            definition->SetCString(kDefDatabaseFullPath, dataPath);
            FreeAllTrackedBlocks(&pool);
        } else {
            // The module's login prompt may complete the stored settings.
            const bool odbcMode = mode == kAccessODBC;
            DataSourceLogin* login = odbcMode ? &odbc : &http;
            bool cancelled = false;
            status = odbcMode ? PromptOdbcLogin(definition->Name(), login, login, &cancelled, status)
                              : PromptHttpLogin(definition->Name(), login, login, &cancelled, status);
            if (status != 0) return status;
            if (cancelled && (odbcMode || http.dataSourceName[0] == 0)) {
                *answer = kOpenAnswerNothing;
                return 0;
            }
        }
    }
    if (identityEmpty()) {
        *answer = kOpenAnswerNothing;
        return 0;
    }

    DataSourceNode* node = FindOpenSource(mode, definition, odbc, http);
    if (!node) {
        node = static_cast<DataSourceNode*>(AllocateClearedMemoryBlock(sizeof(DataSourceNode)));
        if (!node) return kDataSourceNoMemory;
        node->pool = nullptr;
        auto* source = static_cast<OpenDataSource*>(AllocTrackedBlock(sizeof(OpenDataSource), &node->pool));
        if (!source) {
            FreeMemoryBlock(node);
            return kDataSourceNoMemory;
        }
        std::memset(static_cast<void*>(source), 0, sizeof(OpenDataSource));
        if (mode == kAccessTextFile) std::strncpy(source->indexPath, definition->CString(kDefDatabasePath), kPathBufferSize - 1);
        if (mode == kAccessODBC) source->odbc = odbc;
        if (mode == kAccessHTTP) source->http = http;
        node->source = source;
        LinkNode(node);
    }

    if (mode == kAccessTextFile) {
        status = RefreshTextSource(node, definition, options, answer, report, status);
        if (dataFileChosen && (status != 0 || *answer < 0))
            definition->SetCString(kDefDatabaseFullPath, dataFileBeforeChoice.c_str());
    } else {
        status = RefreshModuleSource(&node->pool, node->source, definition, mode, options.force ? 1 : 0, answer, report,
                                     status);
        // A source whose module could not connect is not kept in the ring.
        if (status != 0 && !node->source->odbcConnection && !node->source->httpConnection) {
            CloseNode(node);
            return status;
        }
    }
    if (status != 0 || *answer < 0) return status;
    OpenDataSource* source = node->source;
    if (dataType) {
        // A source just opened has its index (or its module's settings), so its type is known;
        // single-byte stands in should it ever not be.
        *dataType = kDataSingleByte;
        (void)GetDataSourceDataType(definition, source, dataType);
    }
    if (mode == kAccessTextFile && source->index)
        std::strncpy(gDataSourceState.currentDataFilePath, source->index->header.DataPath(), kPathBufferSize - 1);
    *sourceOut = source;
    return 0;
}

}  // namespace

int16 OpenDefinitionDataSource(RecordDefinition* definition, const DataSourceOpenOptions& options,
                               OpenDataSource** sourceOut, int16* answer, int16* dataType, unsigned char* report,
                               int16 status) {
    gDataSourceState.openChangedDefinitionPaths = false;
    if (status != 0 || !definition)
        return OpenSourceOfDefinition(definition, options, sourceOut, answer, dataType, report, status);
    // The open settles the definition's index file and data file in the definition itself (a data
    // file the user chose, an index rebuilt under a new name); the index build, which writes them,
    // works on the definition it is given. A definition of the set changed so is a change of the
    // set: marked, the next idle tick saves it, whether or not a write-back follows, and also when
    // the open fails after the paths changed (the set then holds what the definition holds).
    const std::string indexBefore = definition->CString(kDefDatabasePath);
    const std::string dataBefore = definition->CString(kDefDatabaseFullPath);
    status = OpenSourceOfDefinition(definition, options, sourceOut, answer, dataType, report, status);
    const bool pathsChanged = indexBefore != definition->CString(kDefDatabasePath) ||
                              dataBefore != definition->CString(kDefDatabaseFullPath);
    gDataSourceState.openChangedDefinitionPaths = pathsChanged;
    DefinitionSet* set = GetDefinitionSet();
    if (pathsChanged && SetHoldsDefinition(set, definition)) MarkDefinitionSetDirty(set);
    return status;
}

// ---- Fetch -------------------------------------------------------------------------------------

int16 FetchRecordData(OpenDataSource* source, FetchRequest* request, int16 utf8, uint8** data, int32* length,
                      int16* kind, int16 status) {
    *data = nullptr;
    *length = 0;
    *kind = kFetchFound;
    if (status != 0) return status;
    if (!source || !request) return 0;
    if (!source->index && !source->odbcConnection && !source->httpConnection) return 0;
    if (request->recordNumber < 0 && (!request->key || request->key[0] == 0)) return 0;
    if (request->wantSearchCriteria && !request->searchCriteria) {
        *kind = kFetchBadTag;
        return CopyStandInText(*kind, request->defaultTextSlot, request->extraction, utf8, data, length, status);
    }
    if (!source->index) {
        status = FetchModuleRecord(source, request, data, length, kind, status);
        if (status == 0 && *kind == kFetchFound && *data) {
            ApplyTranslationTable(*data, length);
            if (*length > 0) return 0;
            // Nothing left after translation: the record has no data for this field.
            FreeMemoryBlock(*data);
            *data = nullptr;
            *length = 0;
            *kind = kFetchNoData;
        }
        if (status != 0 || *kind == kFetchFound || *kind == kFetchModuleFailure) return status;
        return CopyStandInText(*kind, request->defaultTextSlot, request->extraction, utf8, data, length, status);
    }
    IndexedRecord record{};
    bool hit = false;
    status = FindRecordEntry(source->index, request, &record, &hit, status);
    return ReadRecordField(source->index, request, hit ? &record : nullptr, utf8, data, length, kind, status);
}

// ---- Field names -------------------------------------------------------------------------------

int16 FindFieldNumberByName(const RecordDefinition* definition, const unsigned char* name) {
    int16 number = -1;
    (void)LookUpFieldNumber(definition, name, &number, 0);  // a name not found leaves the number at -1
    return number;
}

int16 LookUpFieldNumber(const RecordDefinition* fieldTable, const unsigned char* name, int16* number,
                        int16 status) {
    *number = -1;
    if (status != 0) return status;
    if (!fieldTable || !name) return 0;
    for (int32 i = 0; i < kMaxFieldEntries; ++i) {
        const unsigned char* entry = fieldTable->FieldNameAt(i);
        if (entry[0] == 0) break;
        if (PStrCompare(entry, name) == 0) {
            *number = fieldTable->FieldNumberAt(i);
            return 0;
        }
    }
    return 0;
}

int16 GetFieldNameByNumber(const RecordDefinition* fieldTable, int16 number, unsigned char* name, bool* beyondLast,
                           int16 status) {
    name[0] = 0;
    *beyondLast = false;
    if (status != 0) return status;
    int16 highest = 0;
    for (int32 i = 0; fieldTable && i < kMaxFieldEntries; ++i) {
        const unsigned char* entry = fieldTable->FieldNameAt(i);
        if (entry[0] == 0) break;
        const int16 n = fieldTable->FieldNumberAt(i);
        if (n > highest) highest = n;
        if (n == number && name[0] == 0) PStrCopy(name, entry);
    }
    *beyondLast = number <= 0 || number > highest;
    return 0;
}

// ---- Logins ------------------------------------------------------------------------------------

void GetDefinitionLogin(const RecordDefinition* definition, bool odbc, DataSourceLogin* login) {
    definition->GetText(odbc ? kDefOdbcDataSourceName : kDefHttpDataSourceName, login->dataSourceName);
    definition->GetText(odbc ? kDefOdbcUserId : kDefHttpUserId, login->userId);
    definition->GetText(odbc ? kDefOdbcPassword : kDefHttpPassword, login->password);
}

// ---- Probe -------------------------------------------------------------------------------------

int16 ProbeDataSource(const RecordDefinition* definition, bool* configured, bool* usable, char* dataPath,
                      DataSourceLogin* odbc, DataSourceLogin* http, int16 status) {
    *configured = false;
    *usable = false;
    if (dataPath) dataPath[0] = 0;
    if (odbc) *odbc = DataSourceLogin{};
    if (http) *http = DataSourceLogin{};
    if (status != 0) return status;
    // A definition set to a module is tried through that module: without it, the trial gets no
    // handles and says so.
    const int16 mode = definition->Get(kDefDataAccessMode);
    if (mode == kAccessODBC || mode == kAccessHTTP) {
        LoginOnStack held;
        DataSourceLogin& login = *held;
        GetDefinitionLogin(definition, mode == kAccessODBC, &login);
        if (login.dataSourceName[0] == 0) return 0;
        *configured = true;
        if (mode == kAccessODBC && odbc) *odbc = login;
        if (mode == kAccessHTTP && http) *http = login;
        return TestModuleConnection(mode, login, usable, status);
    }

    FileDescriptor file = kNoFile;
    if (FileOpen(definition->CString(kDefDatabasePath), kFileReadOnly, &file, nullptr, 0) != 0) {
        const char* stored = definition->CString(kDefDatabaseFullPath);
        if (stored[0] && FileExists(stored)) {
            *configured = true;
            if (dataPath) std::strncpy(dataPath, stored, kPathBufferSize - 1);
        }
        return 0;
    }
    std::unique_ptr<RecordIndexHeader> local;
    RecordIndexHeader* header = nullptr;
    if (gDataSourceState.indexHeaderBufferAllocated) {
        header = reinterpret_cast<RecordIndexHeader*>(gDataSourceState.indexHeaderBuffer);
    } else {
        local = std::make_unique<RecordIndexHeader>();
        header = local.get();
    }
    int32 count = kIndexHeaderSize;
    const int16 readError = FileRead(file, header->Data(), &count, nullptr, 0);
    FileClose(file);
    if (readError != 0 || count != kIndexHeaderSize) return 0;
    // A damaged header's path may lack its end; it is read as a C string below.
    header->Data()[kIdxDataPath.offset + kIdxDataPath.size - 1] = 0;
    uint32 date = 0;
    if (FileGetModDate(header->DataPath(), &date) != 0) return 0;
    *configured = true;
    if (dataPath) std::strncpy(dataPath, header->DataPath(), kPathBufferSize - 1);
    *usable = date <= header->DataModDate() && header->HasSignature() && SameDataFile(*header, *definition) &&
              SameIndexLayout(*StoredDefinition(*header), *definition);
    return 0;
}

// ---- Copies and compares -----------------------------------------------------------------------

int16 CopyTextToBlock(const unsigned char* text, int16 utf8, uint8** block, int32* length, int16 status) {
    *block = nullptr;
    *length = 0;
    if (status != 0) return status;
    if (!text) return 0;
    std::string bytes(reinterpret_cast<const char*>(text + 1), text[0]);
    if (utf8) {
        PMString host;
        PStrToPMString(host, text, 0);
        bytes = host.GetUTF8String();
    }
    auto* out = static_cast<uint8*>(AllocateMemoryBlock(static_cast<int32>(bytes.size()) + 1));
    if (!out) return kFetchTextNoMemory;
    std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = 0;
    *block = out;
    *length = static_cast<int32>(bytes.size());
    return 0;
}

// ---- Default texts -----------------------------------------------------------------------------

namespace {

bool IsDefaultTextSlot(int16 slot) { return slot >= 0 && slot < kDefaultTextGroupCount; }

}  // namespace

int16 CopyDefaultText(int16 slot, int32 entry, int16 utf8, uint8** data, int32* length, int16 status) {
    *data = nullptr;
    *length = 0;
    if (status != 0) return status;
    if (!IsDefaultTextSlot(slot) || MainPrefs.Get(DefaultTextUsedFlag(slot, entry)) == 0) return 0;
    return CopyTextToBlock(MainPrefs.Text(DefaultText(slot, entry)), utf8, data, length, status);
}

int16 CopyStackPadText(int16 slot, int16 utf8, uint8** data, int32* length, int16 status) {
    *data = nullptr;
    *length = 0;
    if (status != 0) return status;
    if (!IsDefaultTextSlot(slot)) return 0;
    return CopyTextToBlock(MainPrefs.Text(DefaultText(slot, kDefaultTextStackPad)), utf8, data, length, status);
}

int16 CopyStandInText(int16 kind, int16 slot, const ExtractionRecord* extraction, int16 utf8, uint8** data,
                      int32* length, int16 status) {
    *data = nullptr;
    *length = 0;
    if (status != 0) return status;
    switch (kind) {
        case kFetchBadTag: return CopyDefaultText(slot, kDefaultTextBadTag, utf8, data, length, status);
        case kFetchNoMatch: return CopyDefaultText(slot, kDefaultTextNoMatch, utf8, data, length, status);
        case kFetchNoData: {
            if (!extraction || extraction->nodata != kNoDataUseString)
                return CopyDefaultText(slot, kDefaultTextNoData, utf8, data, length, status);
            // The text as far as its field holds: a record another plug-in stored may give a
            // length beyond it.
            unsigned char text[kRecordNameSize];
            PStrCopyLimited(text, extraction->nodatastring, kRecordNameSize);
            return CopyTextToBlock(text, utf8, data, length, status);
        }
        default: return 0;
    }
}

int32 CopyFieldData(uint8* destination, const uint8* field, bool qualifierFlag, const unsigned char* qualifier,
                    bool vtFlag, const unsigned char* vtTranslation, int32 length) {
    int32 out = UnquoteField(destination, field, length, UnquoterOf(qualifierFlag, qualifier));
    if (vtFlag && vtTranslation && vtTranslation[0] == 2 && vtTranslation[1] == '\\') {
        uint8 replacement = 0;
        if (vtTranslation[2] == 'n') replacement = 13;
        if (vtTranslation[2] == 'r') replacement = 10;
        if (replacement)
            for (int32 i = 0; i < out; ++i)
                if (destination[i] == 11) destination[i] = replacement;
    }
    // Every copy out of a data file passes through the import translation table.
    ApplyTranslationTable(destination, &out);
    return out;
}

int16 CompareFieldData(bool caseSensitive, const uint8* field, int32 fieldLength, const uint8* value,
                       int32 valueLength, bool qualifierFlag, const unsigned char* qualifier) {
    std::vector<uint8> bytes(static_cast<size_t>(fieldLength > 0 ? fieldLength : 0) + 1);
    const int32 length = UnquoteField(bytes.data(), field, fieldLength, UnquoterOf(qualifierFlag, qualifier));
    return CompareText(caseSensitive ? 1 : 0, bytes.data(), length, value, valueLength) == 0 ? 0 : 1;
}

// ---- Cleanup -----------------------------------------------------------------------------------

int16 ScheduleIndexFileDeletion(const char* path, int16 status) {
    if (status != 0) return status;
    if (!path || !path[0]) return 0;
    try {
        gIndexScanState.pendingDeletions.emplace_back(path);
    } catch (const std::bad_alloc&) {
        return kPendingDeletionNoMemory;
    }
    return 0;
}

void CloseDataSourcesWithIndexPath(const char* path) {
    DataSourceNode* node = gDataSourceState.ring;
    int32 left = CountOpenDataSources();
    while (node && left-- > 0) {
        DataSourceNode* next = node->next;
        if (std::strcmp(node->source->indexPath, path) == 0) CloseNode(node);
        node = gDataSourceState.ring ? next : nullptr;
    }
}

int16 CloseAllDataSources(int16 status) {
    while (gDataSourceState.ring) CloseNode(gDataSourceState.ring);
    return status;
}

int16 ShutDownDataSources(int16 status) {
    status = CloseAllDataSources(status);
    FreeMemoryBlock(gDataSourceState.indexHeaderBuffer);
    gDataSourceState.indexHeaderBuffer = nullptr;
    gDataSourceState.indexHeaderBufferAllocated = false;
    return status;
}

int16 AllocateIndexHeaderBuffer(int16 status) {
    if (status != 0) return status;
    if (gDataSourceState.indexHeaderBufferAllocated) return 0;
    gDataSourceState.indexHeaderBuffer = static_cast<uint8*>(AllocateMemoryBlock(kIndexHeaderSize));
    if (!gDataSourceState.indexHeaderBuffer) return kIndexHeaderBufferNoMemory;
    gDataSourceState.indexHeaderBufferAllocated = true;
    return 0;
}

// ---- Small services ----------------------------------------------------------------------------

int16 GetDataSourceDataType(const RecordDefinition* definition, const OpenDataSource* source, int16* dataType) {
    if (!definition) return kDataSourceTypeUnknown;
    // A module source's text is UTF-8 when the definition says so; "detect" has nothing to detect
    // there and counts as UTF-8 as well.
    if (definition->Get(kDefDataAccessMode) != kAccessTextFile) {
        const int16 type = definition->Get(kDefDataType);
        if (dataType) *dataType = type == kDataDetect ? int16(kDataUTF8) : type;
        return 0;
    }
    // A text file's type is what its index recorded when it was built; without an open index
    // nobody has looked at the file.
    if (!source || !source->index) return kDataSourceTypeUnknown;
    if (dataType) *dataType = source->index->header.DataEncoding();
    return 0;
}
