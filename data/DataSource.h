// The data-source engine: opens the source a record definition describes, keeps it open in a ring
// across calls, rebuilds a stale record index, and fetches the text of one field of one record by
// search key or by record number. Also field-name lookups, the usability probe, and closing of
// sources (on request, before their index file is deleted, and at shut-down).
//
// Every function that takes a status takes it last and returns it unchanged when it is not 0.
#pragma once

#include "EngineMemory.h"
#include "IndexScan.h"
#include "MemoryShims.h"
#include "PMTypes.h"
#include "RecordDefinition.h"
#include "RecordIndex.h"

// ---- Statuses ----------------------------------------------------------------------------------

constexpr int16 kDataSourceNoMemory = 30;
constexpr int16 kFetchTextNoMemory = 33;
constexpr int16 kIndexDeleteError = 60;
constexpr int16 kIndexHeaderBufferNoMemory = 110;
constexpr int16 kDataSourceTypeUnknown = 362;  // the data type of the source cannot be told

// ---- Fetch outcomes (access modes: DataAccessMode of RecordDefinition.h) -----------------------------------------------------------

enum FetchKind : int16 {
    kFetchFound = 0,
    kFetchBadTag = -1,   // no extraction record, or search criteria asked for but missing
    kFetchNoMatch = -2,  // the key is not in the index
    kFetchNoData = -3,   // the record has no such field or the field is empty
    kFetchModuleFailure = -6,
};

// Answers of OpenDefinitionDataSource.
constexpr int16 kOpenAnswerNormal = 0;
constexpr int16 kOpenAnswerContinued = 1;
constexpr int16 kOpenAnswerNothing = -1;
constexpr int16 kOpenAnswerAborted = -4;

// ---- Ring node ---------------------------------------------------------------------------------

// A node of the open-source ring (from the memory-block service); its pool owns the source, the
// index handle and the connections.
struct DataSourceNode {
    DataSourceNode* next;
    DataSourceNode* previous;
    TrackedBlockPool pool;
    OpenDataSource* source;
};
static_assert(sizeof(DataSourceNode) == 32, "next, previous, pool and source: 32 bytes");

// ---- Module state ------------------------------------------------------------------------------

struct DataSourceState {
    DataSourceNode* ring = nullptr;       // the open sources, or null
    uint8* indexHeaderBuffer = nullptr;   // kIndexHeaderSize bytes between start-up and shut-down
    bool indexHeaderBufferAllocated = false;
    char currentDataFilePath[kPathBufferSize] = {};  // data file of the last opened text source
    bool openChangedDefinitionPaths = false;          // the last open rewrote its definition's paths
};
inline DataSourceState gDataSourceState;

void InitDataSourceState();
// Whether the last open of a definition's source rewrote that definition's index or data path (a
// file the user chose, an index built under a new name); the note is cleared. The write-back that
// follows an open asks it: the definition already holds the new paths, so comparing them with the
// source finds no difference, yet the change is one the front document's setup must take.
[[nodiscard]] bool TakeOpenChangedDefinitionPaths();
// Closes every source and frees the header buffer.
void FreeDataSourceState();

// ---- Fetch request -----------------------------------------------------------------------------

// Built by callers and read here; every pointer may be null.
struct FetchRequest {
    int32 recordNumber = -1;                  // -1 or less: fetch by key
    const unsigned char* key = nullptr;
    const ExtractionRecord* extraction = nullptr;
    int16 wantSearchCriteria = 0;
    const SearchCriteria* searchCriteria = nullptr;
    int16 defaultTextSlot = 0;
    // Names and texts for the query parameters of module sources.
    const unsigned char* definitionName = nullptr;
    const unsigned char* extractionName = nullptr;
    const unsigned char* searchCriteriaName = nullptr;
    const unsigned char* styleName = nullptr;
    const unsigned char* documentName = nullptr;
    const unsigned char* pageName = nullptr;
    const unsigned char* pageNumberText = nullptr;
    const unsigned char* noteTexts[3] = {nullptr, nullptr, nullptr};
    MemoryHandle labelNodes = nullptr;
};

// ---- Open, fetch, lookups ----------------------------------------------------------------------

// The definition's access mode; a module mode whose module does not answer becomes 0.
int16 GetDataAccessMode(const RecordDefinition* definition);

// How OpenDefinitionDataSource goes about an open.
struct DataSourceOpenOptions {
    // Never ask the user: no data-file chooser, no login prompt, and the index build runs without
    // dialogs.
    bool noDialog = false;
    // Tell the user when the definition's module does not answer, and let the index build's
    // data-file checks ask.
    bool alerts = false;
    // Ask for the data file or the login even when the definition names one, and rebuild a text
    // file's index even when it is current.
    bool force = false;
    // A data-file path the caller proposes (the definition's full data path when the attached
    // source is synchronised again); the index build takes it instead of asking when it names an
    // existing file. Null for none.
    const char* storedDataPath = nullptr;
};

// Opens the definition's data source, or refreshes it when the ring holds it already, and gives
// it in *source unless the answer is negative. `dataType` (may be null) receives the source's
// data type; `report` (may be null) collects the index build's warnings. A text source's index
// file and data file, as the open settles them (the data file chosen or proposed, an index built
// under a new name), are written into the definition; when that changes a definition of the set,
// the set is marked for the next save. A data file chosen whose index is not built (the user's
// Abort, a failed build) is not kept: the definition names the data file it named before.
[[nodiscard]]
int16 OpenDefinitionDataSource(RecordDefinition* definition, const DataSourceOpenOptions& options,
                               OpenDataSource** source, int16* answer, int16* dataType, unsigned char* report,
                               int16 status);

// The caller frees *data with FreeMemoryBlock.
[[nodiscard]]
int16 FetchRecordData(OpenDataSource* source, FetchRequest* request, int16 utf8, uint8** data, int32* length,
                      int16* kind, int16 status);

int16 FindFieldNumberByName(const RecordDefinition* definition, const unsigned char* name);
[[nodiscard]]
int16 GetFieldNameByNumber(const RecordDefinition* fieldTable, int16 number, unsigned char* name,
                           bool* beyondLast, int16 status);
[[nodiscard]]
int16 LookUpFieldNumber(const RecordDefinition* fieldTable, const unsigned char* name, int16* number,
                        int16 status);

// The stored login of the definition's ODBC source (`odbc` true) or HTTP source: name, user id
// and password.
void GetDefinitionLogin(const RecordDefinition* definition, bool odbc, DataSourceLogin* login);

// Configured: the definition names a source; usable: it can be used as it is (for a text file,
// its index is current). Paths and settings outputs may be null.
[[nodiscard]]
int16 ProbeDataSource(const RecordDefinition* definition, bool* configured, bool* usable, char* dataPath,
                      DataSourceLogin* odbc, DataSourceLogin* http, int16 status);

[[nodiscard]] int16 CopyTextToBlock(const unsigned char* text, int16 utf8, uint8** block, int32* length, int16 status);

// ---- Default texts -----------------------------------------------------------------------------
//
// Each returns a new block (CopyTextToBlock, with the caller's UTF-8 flag) in *data, or no block
// (null and length 0) when no text applies; a block *data held before is not freed.

// Default text `entry` of default-text slot `slot` (kDefaultTextGroupText for text links,
// kDefaultTextGroupPicture for picture links), while that text's flag is on.
[[nodiscard]] int16 CopyDefaultText(int16 slot, int32 entry, int16 utf8, uint8** data, int32* length, int16 status);

// The stack-pad text of `slot`, whatever its flag says: a blank pad slot of a build-document
// layout always shows it.
[[nodiscard]] int16 CopyStackPadText(int16 slot, int16 utf8, uint8** data, int32* length, int16 status);

// The text that stands in for a field a fetch could not give, by the fetch's outcome `kind`: a
// bad tag or a key without a match takes the slot's default text for it; no data takes the
// extraction record's own no-data text when its `nodata` asks for it (kNoDataUseString), else the
// slot's no-data default text. Found data and a module failure have no stand-in. Every fetch that
// ends without data, and a link rule that empties a link's data, takes its text from here.
[[nodiscard]] int16 CopyStandInText(int16 kind, int16 slot, const ExtractionRecord* extraction, int16 utf8,
                                    uint8** data, int32* length, int16 status);

// Field copy and compare of a delimited record's field bytes. The copy drops qualifiers, maps
// vertical tabs and passes the bytes through the import translation table; it returns the length
// left.
int32 CopyFieldData(uint8* destination, const uint8* field, bool qualifierFlag, const unsigned char* qualifier,
                    bool vtFlag, const unsigned char* vtTranslation, int32 length);
int16 CompareFieldData(bool caseSensitive, const uint8* field, int32 fieldLength, const uint8* value,
                       int32 valueLength, bool qualifierFlag, const unsigned char* qualifier);

// ---- Cleanup -----------------------------------------------------------------------------------

[[nodiscard]] int16 ScheduleIndexFileDeletion(const char* path, int16 status);
// Closes every open source whose index path is `path` (byte for byte).
void CloseDataSourcesWithIndexPath(const char* path);
[[nodiscard]] int16 CloseAllDataSources(int16 status);
[[nodiscard]] int16 ShutDownDataSources(int16 status);
[[nodiscard]] int16 AllocateIndexHeaderBuffer(int16 status);
int32 CountOpenDataSources();

// ---- Small services ----------------------------------------------------------------------------

// The data type of a definition's source (0 single-byte, 1 UTF-8) into `dataType` (may be null):
// for an ODBC or HTTP definition its `dataType` with 2 (detect) given as 1; for a text file the
// type its open index recorded. kDataSourceTypeUnknown, the output untouched, without a
// definition, or for a text file without a source or an open index.
[[nodiscard]] int16 GetDataSourceDataType(const RecordDefinition* definition, const OpenDataSource* source,
                                          int16* dataType);
