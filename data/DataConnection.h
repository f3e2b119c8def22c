// Connections of ODBC and HTTP data sources. Both kinds of source are served by outside modules
// (ODBC under module code AQMj, HTTP under AQML) that are reached only through module requests.
// This file owns the byte layouts the engine hands those modules (the argument records, the
// query-parameter table and the connection record kept per open source), the request wrappers,
// and the engine's side of a connection: opening, reuse, prologue and epilogue, fetch and count.
//
// Every function that takes a status takes it last and returns it unchanged when it is not 0.
#pragma once

#include "DataSource.h"
#include "EngineMemory.h"
#include "PMTypes.h"
#include "RecordDefinition.h"
#include "RecordIndex.h"

#include <cstddef>
#include <string>
#include <vector>

// ---- Statuses ----------------------------------------------------------------------------------

constexpr int16 kOdbcHandlesError = 280;
constexpr int16 kOdbcConnectError = 281;
constexpr int16 kOdbcConnectionRecordError = 282;
constexpr int16 kOdbcExecuteError = 285;
constexpr int16 kHttpHandlesError = 363;
constexpr int16 kHttpConnectError = 364;
constexpr int16 kHttpConnectionRecordError = 365;
constexpr int16 kHttpExecuteError = 368;

// ---- Argument records --------------------------------------------------------------------------
//
// int16 version (1) at 0, int16 module status at 2, then 8-byte slots from offset 8 (a whole
// number fills the low four bytes of its slot). ODBC records are 152 bytes, HTTP records 160.
// The request service's own large record is LargeRequestArgs (core/RequestRecords.h): both are
// compiled into one plug-in, where two inline functions of one name would be one function.
namespace ModuleArgs {
constexpr std::size_t kOdbcSize = 152;
constexpr std::size_t kHttpSize = 160;
constexpr std::size_t kVersionOffset = 0;
constexpr std::size_t kStatusOffset = 2;
constexpr std::size_t kFirstSlotOffset = 8;
constexpr std::size_t kSlotSize = 8;
constexpr int16 kVersion = 1;
constexpr std::size_t SlotOffset(int slot) { return kFirstSlotOffset + std::size_t(slot) * kSlotSize; }
// Slots of each request (the six answer pointers start at kAnswers).
namespace Presence { constexpr int kPointer = 0, kValue = 1; }
namespace Alloc { constexpr int kEnvOut = 0, kConnOut = 1, kAnswers = 2; }
namespace Connect { constexpr int kEnv = 0, kConn = 1, kName = 2, kNameLen = 3, kUser = 4, kUserLen = 5,
                                  kPassword = 6, kPasswordLen = 7, kAnswers = 8; }
namespace Prompt { constexpr int kEnv = 0, kConn = 1, kName = 2, kNameLen = 3, kUser = 4, kUserLen = 5,
                                 kPassword = 6, kPasswordLen = 7, kCancel = 8, kAnswers = 9; }
namespace Disconnect { constexpr int kEnv = 0, kConn = 1, kAnswers = 2; }
namespace FreeHandles { constexpr int kEnvIn = 0, kConnIn = 1, kAnswers = 2; }
namespace ListItem { constexpr int kIndex = 0, kName = 1, kNameLen = 2, kTextOut = 3, kLengthOut = 4; }
namespace Execute { constexpr int kEnv = 0, kConn = 1, kName = 2, kNameLen = 3, kFirst = 4, kFirstLen = 5,
                                  kSecond = 6, kSecondLen = 7, kParams = 8, kParamCount = 9, kDataOut = 10,
                                  kLengthOut = 11, kAnswers = 12; }
// The six answer pointers, relative to a request's kAnswers: to the int16 answer, to a memory block
// pointer, to two int32 answers, to the error text's block pointer and to its int32 length.
namespace Answer { constexpr int kStatus = 0, kBlock = 1, kInt32A = 2, kInt32B = 3, kErrorText = 4, kErrorLength = 5; }
constexpr int kAnswerCount = 6;
}  // namespace ModuleArgs
static_assert(ModuleArgs::SlotOffset(ModuleArgs::Execute::kAnswers) == 104, "execute answers start at 104");
static_assert(ModuleArgs::SlotOffset(ModuleArgs::Execute::kAnswers + ModuleArgs::kAnswerCount) == ModuleArgs::kOdbcSize,
              "the execute request fills the 152-byte record");
static_assert(ModuleArgs::SlotOffset(ModuleArgs::Prompt::kAnswers) == 80, "prompt answers start at 80");

// ---- Query-parameter table ---------------------------------------------------------------------
//
// 768 bytes, up to 16 entries of 48 bytes: name pointer at 0, int32 name length at 8, value
// pointer at 16, int32 value length at 24; the rest of an entry stays zero.
namespace ParamTable {
constexpr std::size_t kSize = 768;
constexpr std::size_t kEntrySize = 48;
constexpr int32 kMaxEntries = 16;
constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kNameLengthOffset = 8;
constexpr std::size_t kValueOffset = 16;
constexpr std::size_t kValueLengthOffset = 24;
}  // namespace ParamTable
static_assert(ParamTable::kEntrySize * ParamTable::kMaxEntries == ParamTable::kSize, "16 entries of 48 bytes");

// ---- Connection record -------------------------------------------------------------------------
//
// 1,560 bytes, zeroed, one per open module source (from the source's pool): the login at
// connection time, the module's two handles, the connected flag, and the prologue, epilogue and
// row-count statements with their flags (texts are length-prefixed, 255 characters at most).
namespace ConnectionRecord {
constexpr std::size_t kSize = 1560;
constexpr std::size_t kLoginOffset = 0;  // DataSourceLogin: name, user id, password (768 bytes)
constexpr std::size_t kEnvOffset = 768;
constexpr std::size_t kConnOffset = 776;
constexpr std::size_t kConnectedOffset = 784;
constexpr std::size_t kPrologueFlagOffset = 785;
constexpr std::size_t kPrologueTextOffset = 786;
constexpr std::size_t kPrologueDoneOffset = 1042;
constexpr std::size_t kEpilogueFlagOffset = 1043;
constexpr std::size_t kEpilogueTextOffset = 1044;
constexpr std::size_t kEpilogueDoneOffset = 1300;
constexpr std::size_t kRowCountFlagOffset = 1301;
constexpr std::size_t kRowCountTextOffset = 1302;
constexpr std::size_t kTextSize = 256;
}  // namespace ConnectionRecord
static_assert(ConnectionRecord::kLoginOffset + sizeof(DataSourceLogin) == ConnectionRecord::kEnvOffset,
              "the handles follow the 768-byte login");
static_assert(ConnectionRecord::kPrologueTextOffset + ConnectionRecord::kTextSize == ConnectionRecord::kPrologueDoneOffset,
              "prologue text then its done flag");
static_assert(ConnectionRecord::kEpilogueTextOffset + ConnectionRecord::kTextSize == ConnectionRecord::kEpilogueDoneOffset,
              "epilogue text then its done flag");
static_assert(ConnectionRecord::kRowCountTextOffset + ConnectionRecord::kTextSize <= ConnectionRecord::kSize,
              "the row-count statement ends inside the 1,560 bytes");

// ---- Module state ------------------------------------------------------------------------------

struct DataConnectionState {
    int16 lastDataSourceError = 0;  // the last error an HTTP request reported with a text
};
inline DataConnectionState gDataConnectionState;
void InitDataConnectionState();
void FreeDataConnectionState();
void RecordDataSourceError(int16 error);

// ---- Request wrappers --------------------------------------------------------------------------
//
// Each returns true when the module answered (the block's result is 0) and copies the module's
// status to *status (which may be null; cleared first). Answer blocks are freed here, except the
// data block of an execute request, which is the caller's.

[[nodiscard]] bool IsOdbcModulePresent(void* pointer, int32 value, int16* status);
[[nodiscard]] bool OdbcAllocHandles(void** env, void** conn, int16* status);
[[nodiscard]]
bool OdbcConnect(void* env, void* conn, const unsigned char* name, int32 nameLength, const unsigned char* user,
                 int32 userLength, const unsigned char* password, int32 passwordLength, int16* status);
[[nodiscard]]
bool OdbcConnectWithPrompt(void* env, void* conn, unsigned char** name, int32* nameLength, unsigned char** user,
                           int32* userLength, unsigned char** password, int32* passwordLength, uint8* cancel,
                           int16* status);
[[nodiscard]] bool OdbcDisconnect(void* env, void* conn, int16* status);
[[nodiscard]] bool OdbcFreeHandles(void** env, void** conn, int16* status);
[[nodiscard]]
bool EnumOdbcSourceItem(const unsigned char* name, int32 nameLength, int32* index, uint8** text, int32* textLength,
                        int16* status);
[[nodiscard]]
bool OdbcExecute(void* env, void* conn, const unsigned char* name, int32 nameLength, const unsigned char* first,
                 int32 firstLength, const unsigned char* second, int32 secondLength, uint8* params, int32 paramCount,
                 uint8** data, int32* dataLength, int16* status);

[[nodiscard]] bool HttpModuleIsPresent(void* pointer, int32 value, int16* status);
[[nodiscard]] bool HttpModuleAllocHandles(void** env, void** conn, int16* status);
[[nodiscard]]
bool HttpModuleConnect(void* env, void* conn, const unsigned char* name, int32 nameLength, const unsigned char* user,
                       int32 userLength, const unsigned char* password, int32 passwordLength, int16* status);
[[nodiscard]]
bool HttpModuleConnectWithPrompt(void* env, void* conn, unsigned char** name, int32* nameLength, unsigned char** user,
                                 int32* userLength, unsigned char** password, int32* passwordLength, uint8* cancel,
                                 int16* status);
[[nodiscard]] bool HttpModuleDisconnect(void* env, void* conn, int16* status);
[[nodiscard]] bool HttpModuleFreeHandles(void** env, void** conn, int16* status);
[[nodiscard]]
bool HttpModuleGetListItem(int32* index, const unsigned char* name, int32 nameLength, uint8** text, int32* textLength,
                           int16* status);
// The entries of the HTTP data source's list that the statement popups of the definition dialogs
// show: items 0, 1, 2 ... asked while the module answers, its status is 0 and it leaves the index
// non-negative (it sets -1 past the last). Each item's text is copied and its block freed. Empty
// when the module is absent or its first answer is an error; kMostHttpListItems at most, so that
// a module that never ends its list cannot hold the dialog.
constexpr int32 kMostHttpListItems = 32767;
std::vector<std::string> ListHttpModuleItems(const unsigned char* name, int32 nameLength);
[[nodiscard]]
bool HttpModuleExecuteRequest(void* env, void* conn, const unsigned char* name, int32 nameLength,
                              const unsigned char* first, int32 firstLength, const unsigned char* second,
                              int32 secondLength, uint8* params, int32 paramCount, uint8** data, int32* dataLength,
                              int16* status);

// ---- Parameter table ---------------------------------------------------------------------------

// Fills `table` (ParamTable::kSize bytes) in the fixed order of the query parameters; the texts
// the entries point at are kept in `storage` (which must outlive the table). Returns the count.
struct QueryParamStorage {
    unsigned char searchKey[256];
    char recordNumber[16];
    char labelTree[1024];
};
int32 BuildQueryParams(const FetchRequest* request, QueryParamStorage* storage, uint8* table);
// The label-tree value "a:1;b:2;" of a handle holding length-prefixed strings in pairs.
void LabelTreeText(MemoryHandle labelNodes, char* text, std::size_t size);

// ---- Connections -------------------------------------------------------------------------------

[[nodiscard]]
int16 OpenOdbcConnection(TrackedBlockPool* pool, OpenDataSource* source, const RecordDefinition* definition,
                         uint8** connection, int16 status);
[[nodiscard]]
int16 OpenHttpConnection(TrackedBlockPool* pool, OpenDataSource* source, const RecordDefinition* definition,
                         uint8** connection, int16 status);
// Disconnects, frees the handles and the record of the source's connections (no epilogue).
void CloseModuleConnections(TrackedBlockPool* pool, OpenDataSource* source);

// Keeps or replaces the source's connection for the definition of mode 1 or 2 and runs the
// prologue (answer 0, or 1 / -4 after a failed prologue), appending alert texts to `report`.
[[nodiscard]]
int16 RefreshModuleSource(TrackedBlockPool* pool, OpenDataSource* source, const RecordDefinition* definition,
                          int16 mode, int16 force, int16* answer, unsigned char* report, int16 status);

// Fetch through the source's connection. Kind 0 gives the data in *data (the caller frees it);
// kinds -1, -2 and -3 leave the text to the caller; -6 has no text.
[[nodiscard]]
int16 FetchModuleRecord(OpenDataSource* source, const FetchRequest* request, uint8** data, int32* length,
                        int16* kind, int16 status);

// The record count from the ODBC row-count statement (0 for HTTP and without a statement).
[[nodiscard]] int16 CountModuleRecords(OpenDataSource* source, int32* count, int16 status);

// The module's login prompt (805 / 855), starting from the stored login of the definition of that
// name when it names a source, else from `in`. Answered with status 0: each value that came back
// not empty goes into `out` (cut to 255 characters) and the trial connection is closed. Not
// answered: 281 / 364, unless a cancel output was given. *cancel (may be null) tells a cancel.
[[nodiscard]]
int16 PromptOdbcLogin(const unsigned char* definitionName, const DataSourceLogin* in, DataSourceLogin* out,
                      bool* cancel, int16 status);
[[nodiscard]]
int16 PromptHttpLogin(const unsigned char* definitionName, const DataSourceLogin* in, DataSourceLogin* out,
                      bool* cancel, int16 status);

// A trial connection with the login (mode 1 ODBC, 2 HTTP): allocate handles (280 / 363 when that
// fails), connect, disconnect; *usable when the connection was made. The handles are freed.
[[nodiscard]] int16 TestModuleConnection(int16 mode, const DataSourceLogin& login, bool* usable, int16 status);
