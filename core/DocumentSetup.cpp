#include "DocumentSetup.h"

#include "../data/DataSource.h"
#include "../data/DefinitionEdits.h"
#include "../data/DefinitionSet.h"
#include "../data/DefinitionsReader.h"
#include "../data/RecordDefinition.h"
#include "../data/RecordIndex.h"
#include "CommandSequences.h"
#include "CurrentDefinitionState.h"
#include "EngineState.h"
#include "ItemDataBlocks.h"
#include "MainPrefsBlock.h"
#include "Messages.h"
#include "PStrings.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

constexpr const char* kStoreSetupSequenceKey = "0x1B9B00kTGPXStoreSetupSequenceStringKey";
constexpr const char* kSetupNotStoredKey = "0x1B9B00kTGPXErrorSavingSlugWithDocument";

bool IsRegularFile(const char* path) {
    struct stat info {};
    return path && path[0] && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The data file an index file was built from, as its header names it; empty when the header cannot
// be read whole.
std::string IndexedDataFileOf(const char* indexPath) {
    std::ifstream in(indexPath, std::ios::binary);
    char header[kIdxDataPath.offset + kIdxDataPath.size] = {};
    if (!in.read(header, sizeof header)) return std::string();
    const char* path = header + kIdxDataPath.offset;
    return std::string(path, strnlen(path, kIdxDataPath.size));
}

unsigned char* SetupRecordName() { return gEngineState.CurrentSetupRecord + kSetupRecordDefinitionName; }

void NameCurrentDefinitionInSetupRecord() {
    PStrCopyLimited(SetupRecordName(), GetCurrentDefinitionName(), kSetupRecordDefinitionNameSize);
}

// The setup record stored with the document, inside a sequence of its own when none runs; true
// when it was stored.
[[nodiscard]] bool StoreSetupRecord(IDocument* document) {
    // A record the document holds already is not written again: a save would otherwise leave an
    // undo step that changes nothing (and drop the redo side).
    unsigned char held[kSetupRecordSize];
    if (AccessDocumentSetupRecord(document, kItemDataRead, held, gEngineState.ProductMode) &&
        std::memcmp(held, gEngineState.CurrentSetupRecord, kSetupRecordSize) == 0)
        return true;
    ICommandSequence* sequence = BeginNamedCommandSequence(kStoreSetupSequenceKey);
    const bool stored =
        AccessDocumentSetupRecord(document, kItemDataWrite, gEngineState.CurrentSetupRecord, gEngineState.ProductMode);
    if (EndCommandSequenceIfAny(sequence) != kSuccess) return false;
    return stored;
}

// The definition text stored with the document (a null handle removes it); true when stored.
[[nodiscard]] bool StoreDefinitionText(IDocument* document, MemoryHandle text) {
    MemoryHandle held = nullptr;
    const bool holds = AccessDocumentDefinitionText(document, kItemDataRead, &held, gEngineState.ProductMode) && held;
    const bool same = holds && text && GetMemoryHandleSize(held) == GetMemoryHandleSize(text) &&
                      (GetMemoryHandleSize(text) == 0 || std::memcmp(*held, *text, size_t(GetMemoryHandleSize(text))) == 0);
    FreeMemoryHandle(held);
    if (same) return true;
    ICommandSequence* sequence = BeginNamedCommandSequence(kStoreSetupSequenceKey);
    const bool stored = AccessDocumentDefinitionText(document, kItemDataWrite, &text, gEngineState.ProductMode);
    if (EndCommandSequenceIfAny(sequence) != kSuccess) return false;
    return stored;
}

// The current definition's text for a document (without passwords) into RunStatus's chain; null
// when none could be produced.
MemoryHandle ExportCurrentDefinitionForDocument() {
    MemoryHandle text = nullptr;
    EngineState& state = gEngineState;
    state.RunStatus = ExportDefinitionTextForDocument(GetCurrentDefinitionName(), &text, state.RunStatus);
    return text;
}

// The name of the first definition of a text a document carries, read through a short-lived set;
// empty when the text does not read.
void FirstStoredDefinitionName(MemoryHandle text, unsigned char* name) {
    name[0] = 0;
    MemoryHandle copy = text;
    if (!text || DuplicateMemoryHandle(&copy) != 0) return;
    unsigned char setName[256];
    CStrToPStr(setName, kTemporaryDefinitionSetName);
    DefinitionSet* ring = nullptr;
    DefinitionSet* set = nullptr;
    if (ParseDefinitionsFromHandle(setName, kNoFile, copy, &ring, &set, false, 0) == 0 && set) {
        RecordDefinition* first = nullptr;
        (void)GetDefinitionInRing(set->definitions, 0, &first, 0);
        if (first) PStrCopyLimited(name, first->Name(), kRecordNameSize);
        FreeDefinitionSet(set, &ring);
    }
    FreeMemoryHandle(copy);
}

// One operation of the definition edit on the stored definitions. The result is set to "not done"
// first: without a current definition the edit does not run and leaves the record as it was,
// which a caller must not take for a read or write that happened (a get before it leaves "done").
[[nodiscard]] int16 EditStoredDefinition(DefinitionEdit* edit, int16 op, int16 status) {
    edit->op = op;
    edit->result = kEditNotDone;
    return ApplyDefinitionEditToStore(edit, status);
}

bool LoginDiffers(const unsigned char* stored, const unsigned char* opened) { return PStrCompare(stored, opened) != 0; }

}  // namespace

int16 ReindexAttachedDataIfNeeded(const unsigned char* name, RecordDefinition** definition, int16 status) {
    if (status != 0) return status;
    if (!definition || !*definition) return 0;
    RecordDefinition* d = *definition;
    if (GetDataAccessMode(d) != kAccessTextFile) return 0;
    if (d->CString(kDefDatabasePath)[0] != 0 && IsRegularFile(d->CString(kDefDatabasePath))) return 0;
    if (!IsRegularFile(d->CString(kDefDatabaseFullPath))) return 0;

    // The open may rewrite the definition's paths: the data file to use is copied first.
    char dataPath[kRecordPathSize] = {};
    std::strncpy(dataPath, d->CString(kDefDatabaseFullPath), kRecordPathSize - 1);
    DataSourceOpenOptions options;
    options.force = true;
    options.storedDataPath = dataPath;
    OpenDataSource* source = nullptr;
    int16 answer = 0;
    status = OpenDefinitionDataSource(d, options, &source, &answer, nullptr, nullptr, status);
    if (status != 0 || !source) return status;
    return SyncDefinitionWithDataSource(name, source, definition, status);
}

int16 UseAlternateDataFileIfMissing(const unsigned char* name, RecordDefinition** definition, int16 status) {
    if (status != 0) return status;
    if (!definition || !*definition) return 0;
    RecordDefinition* d = *definition;
    if (GetDataAccessMode(d) != kAccessTextFile) return 0;
    const char* indexPath = d->CString(kDefDatabasePath);
    if (indexPath[0] == 0 || !IsRegularFile(indexPath)) return 0;
    const std::string indexed = IndexedDataFileOf(indexPath);
    if (!indexed.empty() && IsRegularFile(indexed.c_str())) return 0;
    const char* stored = d->CString(kDefDatabaseFullPath);
    if (!IsRegularFile(stored) || indexed == stored) return 0;

    // The open may rewrite the definition's paths: the data file to use is copied first.
    char dataPath[kRecordPathSize] = {};
    std::strncpy(dataPath, stored, kRecordPathSize - 1);
    DataSourceOpenOptions options;
    options.noDialog = true;
    options.force = true;
    options.storedDataPath = dataPath;
    OpenDataSource* source = nullptr;
    int16 answer = 0;
    status = OpenDefinitionDataSource(d, options, &source, &answer, nullptr, nullptr, status);
    if (status != 0 || !source) return status;
    return SyncDefinitionWithDataSource(name, source, definition, status);
}

int16 SyncDefinitionWithDataSource(const unsigned char* name, OpenDataSource* source, RecordDefinition** definition,
                                   int16 status) {
    if (status != 0) return status;
    // The open wrote the paths it settled into the definition itself: the comparison below cannot
    // see them, but the front document's setup still has to take them.
    const bool openChangedPaths = TakeOpenChangedDefinitionPaths();
    if (!name || name[0] == 0 || !source) return 0;
    auto edit = std::make_unique<DefinitionEdit>();
    PStrCopyLimited(edit->name, name, kRecordNameSize);
    status = EditStoredDefinition(edit.get(), kEditGet, status);
    if (status != 0) return status;
    if (edit->result != kEditDone) return 0;

    DefinitionBody& body = edit->body;
    bool changed = false;
    if (source->index) {
        const char* dataFile = gDataSourceState.currentDataFilePath;
        if (openChangedPaths || std::strcmp(body.CString(kDefDatabasePath), source->indexPath) != 0 ||
            (dataFile[0] != 0 && std::strcmp(body.CString(kDefDatabaseFullPath), dataFile) != 0)) {
            body.SetCString(kDefDatabasePath, source->indexPath);
            body.SetCString(kDefDatabaseFullPath, dataFile);
            changed = true;
        }
    } else if (source->odbcConnection || source->httpConnection) {
        const bool odbc = source->odbcConnection != nullptr;
        const DataSourceLogin& opened = odbc ? source->odbc : source->http;
        const ByteText nameField = odbc ? kDefOdbcDataSourceName : kDefHttpDataSourceName;
        const ByteText userField = odbc ? kDefOdbcUserId : kDefHttpUserId;
        const ByteText passwordField = odbc ? kDefOdbcPassword : kDefHttpPassword;
        if (LoginDiffers(body.Text(nameField), opened.dataSourceName) ||
            LoginDiffers(body.Text(userField), opened.userId) ||
            LoginDiffers(body.Text(passwordField), opened.password)) {
            body.SetText(nameField, opened.dataSourceName);
            body.SetText(userField, opened.userId);
            body.SetText(passwordField, opened.password);
            changed = true;
        }
    }
    if (changed) {
        status = EditStoredDefinition(edit.get(), kEditAddOrReplaceKeepingSource, status);
        // The exchange record held the password: it is not left in freed memory.
        WipeSecretBytes(&edit->body, sizeof edit->body);
        if (status != 0) return status;
        if (edit->result != kEditDone) return 0;
        status = SaveSetupToFrontDocument(status);
        if (status != 0) return status;
    } else {
        WipeSecretBytes(&edit->body, sizeof edit->body);
    }
    if (definition) {
        *definition = nullptr;
        status = FindDefinitionByName(name, definition, status);
    }
    return status;
}

int16 OpenCurrentDataSource(int16* failed, int16 status, const char* dataPath) {
    if (failed) *failed = 0;
    if (status != 0) return status;
    const unsigned char* name = GetCurrentDefinitionName();
    RecordDefinition* definition = nullptr;
    status = FindDefinitionByName(name, &definition, status);
    OpenDataSource* source = nullptr;
    int16 answer = 0;
    DataSourceOpenOptions options;
    options.alerts = true;
    options.force = true;
    options.storedDataPath = dataPath;
    status = OpenDefinitionDataSource(definition, options, &source, &answer, nullptr, nullptr, status);
    if (!source) {
        if (failed) *failed = 1;
        return status;
    }
    unsigned char nameCopy[kRecordNameSize];
    PStrCopyLimited(nameCopy, name, kRecordNameSize);
    status = SyncDefinitionWithDataSource(nameCopy, source, &definition, status);
    if (IDocument* front = DocumentManager::GetFrontDocument()) {
        NameCurrentDefinitionInSetupRecord();
        if (!StoreSetupRecord(front)) ReportErrorKey(kSetupNotStoredKey);
    }
    return status;
}

int16 GetDataSourceRecordCount(bool noDialog, int32* count, int16* answer, int16* dataType) {
    if (!answer) return 0;
    *answer = 0;
    if (!count) return 0;
    *count = 0;
    unsigned char name[kRecordNameSize];
    PStrCopyLimited(name, GetCurrentDefinitionName(), kRecordNameSize);
    RecordDefinition* definition = nullptr;
    int16 status = FindDefinitionByName(name, &definition, 0);
    OpenDataSource* source = nullptr;
    DataSourceOpenOptions options;
    options.noDialog = noDialog;
    options.alerts = true;
    status = OpenDefinitionDataSource(definition, options, &source, answer, dataType, nullptr, status);
    if (status != 0 || !source) return status;
    // The write-back keeps the open source in the ring, so it is still the one to count.
    status = SyncDefinitionWithDataSource(name, source, nullptr, status);
    return GetRecordCount(source, true, count, status);
}

int16 SaveSetupToFrontDocument(int16 status) {
    if (status != 0) return status;
    IDocument* front = DocumentManager::GetFrontDocument();
    if (!front) return 0;
    NameCurrentDefinitionInSetupRecord();
    if (!StoreSetupRecord(front)) return 0;
    MemoryHandle text = ExportCurrentDefinitionForDocument();
    if (text) {
        (void)StoreDefinitionText(front, text);
        FreeMemoryHandle(text);
    }
    return 0;
}

void StoreSetupWithDocument(IDocument* document) {
    EngineState& state = gEngineState;
    if (!document || state.CatalogRunOptions[kStoreSuppressedOption] != 0) return;
    // A record naming another definition belongs to a document set up with that one: it is left.
    const unsigned char* named = SetupRecordName();
    if (named[0] != 0 && PStrCompare(named, GetCurrentDefinitionName()) != 0) return;
    NameCurrentDefinitionInSetupRecord();
    if (!StoreSetupRecord(document)) {
        ReportErrorKey(kSetupNotStoredKey);
        return;
    }
    if (MainPrefs.Get(kPrefStoreDefinitionText) == 0) return;

    if (MemoryHandle text = ExportCurrentDefinitionForDocument()) {
        (void)StoreDefinitionText(document, text);
        FreeMemoryHandle(text);
        return;
    }
    // No text of the current definition: the document keeps a text of the definition its record
    // names (read from this document, whose text is the one being decided on), and loses any other.
    MemoryHandle stored = nullptr;
    unsigned char storedName[kRecordNameSize] = {};
    if (AccessDocumentDefinitionText(document, kItemDataRead, &stored, state.ProductMode) && stored)
        FirstStoredDefinitionName(stored, storedName);
    FreeMemoryHandle(stored);
    if (storedName[0] != 0 && PStrCompare(storedName, named) == 0) return;
    (void)StoreDefinitionText(document, nullptr);
}

int16 SetDefinitionRecordDelimiter(const unsigned char* name, int16 code) {
    auto edit = std::make_unique<DefinitionEdit>();
    PStrCopyLimited(edit->name, name && name[0] ? name : GetCurrentDefinitionName(), kRecordNameSize);
    int16 status = EditStoredDefinition(edit.get(), kEditGet, 0);
    if (status != 0 || edit->result != kEditDone) return status;
    edit->body.Set(kDefRecordDelimiter, code);
    status = EditStoredDefinition(edit.get(), kEditAddOrReplaceKeepingSource, status);
    WipeSecretBytes(&edit->body, sizeof edit->body);
    if (status != 0 || edit->result != kEditDone) return status;
    return SaveSetupToFrontDocument(status);
}

int16 ImportRecordDefinitionsFromPath(const char* path) {
    if (!path || !path[0]) return -1;
    bool cancelled = false;
    unsigned char selected[kRecordNameSize] = {};
    const int16 status = ImportRecordDefinitionsFile(&cancelled, selected, path, 0);
    RequestPaletteReload();
    return status;
}

void RequestPaletteReload() { gEngineState.PaletteReloadPending = 1; }
