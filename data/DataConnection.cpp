/*
 * Reaches external data through two plug-in modules, ODBC and HTTP, by sending each an argument
 * record in a message, with one set of code for both and a ModuleKind table for what differs. A
 * connection goes through a fixed order: allocate handles, connect, execute statements,
 * disconnect, free handles. What is held open lives in a connection record hung on the
 * OpenDataSource, which keeps the login, the handles and a copy of the definition's statements.
 * RefreshModuleSource compares that copy with the current definition to decide between reuse and a
 * new connection, and the fetch and count functions then run statements over it. Failures come
 * back as engine error codes or fetch kinds, while the module's own words go to the user.
 */
#include "DataConnection.h"

#include "DefinitionSet.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "ModuleRouter.h"
#include "PMString.h"
#include "PStrings.h"
#include "SystemServices.h"
#include "TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What differs between the ODBC and the HTTP module.
struct ModuleKind {
    // Picks the module a message goes to. Execute also compares it to decide who reports a
    // failure, so the two kinds must keep different codes.
    uint32 code;
    // Added to one of the request distances below to give the number sent: an ODBC execute is 800
    // + 10 = 810, an HTTP connect 850 + 4 = 854.
    int32 opBase;  // presence; the other requests follow at fixed distances
    std::size_t recordSize;
    // Engine errors handed back to our callers. The statuses in the three fields after this line
    // go the other way: they come from the module and are sorted by them.
    int16 handlesError, connectError, recordError, executeError;
    int16 moduleFailure[3];
    int16 badTag[3];
    int16 noMatch;
    // Positions of the three statements in the record definition, turned into field identifiers by
    // StatementFlag and StatementText.
    int32 prologueSlot, epilogueSlot, rowCountSlot;
    const char* prologueFailedKey;
    const char* epilogueFailedKey;
};

// Both modules number their requests at the same distances, so a distance changed here changes the
// request sent to both of them.
constexpr int32 kPresenceOp = 0, kAllocOp = 2, kConnectOp = 4, kPromptOp = 5, kDisconnectOp = 7, kFreeOp = 8,
                kListOp = 9, kExecuteOp = 10;

// The ODBC module's status for a statement that failed because the connection is gone (the server
// went away): a module failure whose connection may not be used again.
constexpr int16 kOdbcConnectionLost = -9044;

// The ODBC module has two distinct failure statuses for the three places of moduleFailure, so
// -9043 is repeated to fill the array. A place left out would become 0, and 0 is the status of
// success.
const ModuleKind kOdbc = {kODBCDataModuleCode, 800, ModuleArgs::kOdbcSize,
                          kOdbcHandlesError, kOdbcConnectError, kOdbcConnectionRecordError, kOdbcExecuteError,
                          {-9043, kOdbcConnectionLost, -9043}, {-9041, -9042, -9009}, -9012,
                          kSqlPrologue, kSqlEpilogue, kSqlRowCount,
                          "0x1B9E00kTGPXErrorSQLPrologueFailed", "0x1B9E00kTGPXErrorSQLEpilogueFailed"};
// The entries stand in the order of the fields of ModuleKind and are matched by position alone, so
// a field added there needs its value at the same place in both tables.
const ModuleKind kHttp = {kHTTPDataModuleCode, 850, ModuleArgs::kHttpSize,
                          kHttpHandlesError, kHttpConnectError, kHttpConnectionRecordError, kHttpExecuteError,
                          {-10043, -10044, -10047}, {-10041, -10042, -10009}, -10012,
                          kReqPrologue, kReqEpilogue, kReqRowCount,
                          "0x1B9E00kTGPXErrorREQPrologueFailed", "0x1B9E00kTGPXErrorREQEpilogueFailed"};

// What the user is told when an ODBC source cannot be connected or cannot run a statement of its
// definition: "^0" is the data-source name, "^1" the driver's reason.
constexpr const char* kOdbcConnectFailedKey = "0x1B9E00kTGPXErrorODBCConnectFailed";
constexpr const char* kOdbcStatementFailedKey = "0x1B9E00kTGPXErrorODBCStatementFailed";

// Records are plain bytes at computed offsets. Copying with memcpy works at offsets that are not
// aligned for T and avoids reading or writing bytes through a pointer of another type.
template <class T>
void Put(uint8* bytes, std::size_t offset, T value) {
    std::memcpy(bytes + offset, &value, sizeof(T));
}
template <class T>
T Take(const uint8* bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}
// T sets how many bytes are written, so callers name it outright: an int32 fills four bytes, and
// whatever else belongs to the slot keeps the zeros the record started with.
template <class T>
void PutSlot(uint8* record, int slot, T value) {
    Put<T>(record, ModuleArgs::SlotOffset(slot), value);
}

// An argument record on the stack: zeroed, version 1, and the six answer places.
struct Request {
    // One buffer serves both modules, so kHttpSize must not be smaller than the record the ODBC
    // module expects.
    alignas(8) uint8 record[ModuleArgs::kHttpSize] = {};
    // The module writes its answers into these members through the addresses AttachAnswers puts in
    // the record. The blocks behind answerBlock and errorText become ours to free.
    int16 answerStatus = 0;
    void* answerBlock = nullptr;
    int32 answerA = 0;
    int32 answerB = 0;
    void* errorText = nullptr;
    int32 errorLength = 0;

    Request() { Put<int16>(record, ModuleArgs::kVersionOffset, ModuleArgs::kVersion); }
    // The module's error text of the answer, when there is one.
    std::string ErrorText() const {
        // The length decides, not a terminating zero, so the module may hand over unterminated
        // text. A missing text or a length of 0 or less gives an empty string.
        if (!errorText || errorLength <= 0) return {};
        return std::string(static_cast<const char*>(errorText), static_cast<std::size_t>(errorLength));
    }
    // Stores addresses of this object's own members in the record, so a Request must not be copied
    // or moved between this call and Send. The place of the first answer differs from request to
    // request, hence firstSlot.
    void AttachAnswers(int firstSlot) {
        namespace A = ModuleArgs::Answer;
        PutSlot<void*>(record, firstSlot + A::kStatus, &answerStatus);
        PutSlot<void*>(record, firstSlot + A::kBlock, &answerBlock);
        PutSlot<void*>(record, firstSlot + A::kInt32A, &answerA);
        PutSlot<void*>(record, firstSlot + A::kInt32B, &answerB);
        PutSlot<void*>(record, firstSlot + A::kErrorText, &errorText);
        PutSlot<void*>(record, firstSlot + A::kErrorLength, &errorLength);
    }
    // Sends the request; on an answer frees the answer blocks (after `beforeFree` had a look)
    // and copies the status. The answers are not looked at when no module answered.
    template <class F>
    [[nodiscard]] bool Send(const ModuleKind& kind, int32 op, int16* status, F beforeFree) {
        // Cleared first, so that after a failed send the caller reads 0 and not an old status. A
        // status of 0 therefore means success only together with a true result.
        if (status) *status = 0;
        TGPXModuleRequest block(kModuleNotAnsweredResult, kind.opBase + op, record);
        // The request starts out with the not-answered result, and both a failed delivery and a
        // result other than 0 count as no answer. True means that the module replied, not that the
        // operation worked: the module's verdict is in status.
        if (SendModuleMessage(kind.code, 0, &block) != 0 || block.GetResult() != 0) return false;
        // The hook runs while errorText is still allocated. At this point *status has not been
        // filled in yet, which is why the hooks read the status from the record itself.
        beforeFree(*this);
        FreeMemoryBlock(answerBlock);
        FreeMemoryBlock(errorText);
        // Nulled so that nothing can reach the freed blocks through this object afterwards.
        answerBlock = errorText = nullptr;
        if (status) *status = Take<int16>(record, ModuleArgs::kStatusOffset);
        return true;
    }
    [[nodiscard]] bool Send(const ModuleKind& kind, int32 op, int16* status) {
        return Send(kind, op, status, [](Request&) {});
    }
};

// Attaches no answer places, since this request has none in its slot layout here. The return value
// tells whether the module replied at all, the status what it said.
bool IsPresent(const ModuleKind& kind, void* pointer, int32 value, int16* status) {
    Request r;
    PutSlot<void*>(r.record, ModuleArgs::Presence::kPointer, pointer);
    PutSlot<int32>(r.record, ModuleArgs::Presence::kValue, value);
    return r.Send(kind, kPresenceOp, status);
}

// env and conn are addresses of the caller's handle variables, and the module fills them in. Both
// handles belong together and are later given back together through FreeHandles.
[[nodiscard]] bool AllocHandles(const ModuleKind& kind, void** env, void** conn, int16* status) {
    Request r;
    PutSlot<void*>(r.record, ModuleArgs::Alloc::kEnvOut, env);
    PutSlot<void*>(r.record, ModuleArgs::Alloc::kConnOut, conn);
    r.AttachAnswers(ModuleArgs::Alloc::kAnswers);
    return r.Send(kind, kAllocOp, status);
}

// `reason` (may be null) receives the module's error text of an answer that is not 0.
[[nodiscard]]
bool Connect(const ModuleKind& kind, void* env, void* conn, const unsigned char* name, int32 nameLength,
             const unsigned char* user, int32 userLength, const unsigned char* password, int32 passwordLength,
             int16* status, std::string* reason = nullptr) {
    namespace C = ModuleArgs::Connect;
    // The strings are passed as a pointer to the characters and a separate length. Callers holding
    // length-prefixed strings pass text + 1 and text[0].
    Request r;
    PutSlot<void*>(r.record, C::kEnv, env);
    PutSlot<void*>(r.record, C::kConn, conn);
    PutSlot<const void*>(r.record, C::kName, name);
    PutSlot<int32>(r.record, C::kNameLen, nameLength);
    PutSlot<const void*>(r.record, C::kUser, user);
    PutSlot<int32>(r.record, C::kUserLen, userLength);
    PutSlot<const void*>(r.record, C::kPassword, password);
    PutSlot<int32>(r.record, C::kPasswordLen, passwordLength);
    r.AttachAnswers(C::kAnswers);
    // The reason has to be copied inside the hook, because Send frees the module's text before it
    // returns. On success *reason stays as the caller left it.
    const bool answered = r.Send(kind, kConnectOp, status, [reason](Request& answer) {
        if (reason && Take<int16>(answer.record, ModuleArgs::kStatusOffset) != 0) *reason = answer.ErrorText();
    });
    // The password's slot is cleared so that no copy of it stays on the stack.
    WipeSecretBytes(r.record, sizeof(r.record));
    return answered;
}

[[nodiscard]]
bool ConnectWithPrompt(const ModuleKind& kind, void* env, void* conn, unsigned char** name, int32* nameLength,
                       unsigned char** user, int32* userLength, unsigned char** password, int32* passwordLength,
                       uint8* cancel, int16* status) {
    namespace P = ModuleArgs::Prompt;
    // Name, user, password and their lengths are passed by address, unlike in Connect: the module
    // may put pointers to blocks of its own in their place. The caller has to notice the exchange
    // and free those blocks, as PromptLogin does.
    Request r;
    PutSlot<void*>(r.record, P::kEnv, env);
    PutSlot<void*>(r.record, P::kConn, conn);
    PutSlot<void*>(r.record, P::kName, name);
    PutSlot<void*>(r.record, P::kNameLen, nameLength);
    PutSlot<void*>(r.record, P::kUser, user);
    PutSlot<void*>(r.record, P::kUserLen, userLength);
    PutSlot<void*>(r.record, P::kPassword, password);
    PutSlot<void*>(r.record, P::kPasswordLen, passwordLength);
    PutSlot<void*>(r.record, P::kCancel, cancel);
    r.AttachAnswers(P::kAnswers);
    return r.Send(kind, kPromptOp, status);
}

// Takes the handles by value, because they stay allocated after a disconnect. FreeHandles has to
// follow to give them back.
[[nodiscard]] bool Disconnect(const ModuleKind& kind, void* env, void* conn, int16* status) {
    Request r;
    PutSlot<void*>(r.record, ModuleArgs::Disconnect::kEnv, env);
    PutSlot<void*>(r.record, ModuleArgs::Disconnect::kConn, conn);
    r.AttachAnswers(ModuleArgs::Disconnect::kAnswers);
    return r.Send(kind, kDisconnectOp, status);
}

// Takes the addresses of the handle variables, not the handles, so callers keep them in locals
// that they can let the module change.
[[nodiscard]] bool FreeHandles(const ModuleKind& kind, void** env, void** conn, int16* status) {
    Request r;
    PutSlot<void*>(r.record, ModuleArgs::FreeHandles::kEnvIn, env);
    PutSlot<void*>(r.record, ModuleArgs::FreeHandles::kConnIn, conn);
    r.AttachAnswers(ModuleArgs::FreeHandles::kAnswers);
    return r.Send(kind, kFreeOp, status);
}

[[nodiscard]]
bool ListItem(const ModuleKind& kind, int32* index, const unsigned char* name, int32 nameLength, uint8** text,
              int32* textLength, int16* status) {
    namespace L = ModuleArgs::ListItem;
    // The index travels by address, so the module can change it; ListHttpModuleItems takes a
    // negative value as the end of the list. The text handed back is a block the caller frees.
    Request r;
    PutSlot<void*>(r.record, L::kIndex, index);
    PutSlot<const void*>(r.record, L::kName, name);
    PutSlot<int32>(r.record, L::kNameLen, nameLength);
    PutSlot<void*>(r.record, L::kTextOut, text);
    PutSlot<void*>(r.record, L::kLengthOut, textLength);
    return r.Send(kind, kListOp, status);
}

// `reason` (may be null) receives the ODBC module's error text of an answer that is not 0; the HTTP
// module's text of its request errors is shown here, as that module's words.
[[nodiscard]]
bool Execute(const ModuleKind& kind, void* env, void* conn, const unsigned char* name, int32 nameLength,
             const unsigned char* first, int32 firstLength, const unsigned char* second, int32 secondLength,
             uint8* params, int32 paramCount, uint8** data, int32* dataLength, int16* status,
             std::string* reason = nullptr) {
    namespace E = ModuleArgs::Execute;
    // Two text parts are sent, such as the extraction's fragment and the search criteria's
    // fragment in a fetch. Without a second part the caller passes null and length 0, and a
    // statement without parameters passes a null table and a count of 0.
    Request r;
    PutSlot<void*>(r.record, E::kEnv, env);
    PutSlot<void*>(r.record, E::kConn, conn);
    PutSlot<const void*>(r.record, E::kName, name);
    PutSlot<int32>(r.record, E::kNameLen, nameLength);
    PutSlot<const void*>(r.record, E::kFirst, first);
    PutSlot<int32>(r.record, E::kFirstLen, firstLength);
    PutSlot<const void*>(r.record, E::kSecond, second);
    PutSlot<int32>(r.record, E::kSecondLen, secondLength);
    PutSlot<void*>(r.record, E::kParams, params);
    PutSlot<int32>(r.record, E::kParamCount, paramCount);
    PutSlot<void*>(r.record, E::kDataOut, data);
    PutSlot<void*>(r.record, E::kLengthOut, dataLength);
    r.AttachAnswers(E::kAnswers);
    // Taken by value into the hook below, which needs to know whose error text it is looking at.
    const bool http = kind.code == kHTTPDataModuleCode;
    return r.Send(kind, kExecuteOp, status, [http, reason](Request& answered) {
        // Read from the record because the caller's status is set only after this hook has run.
        const int16 moduleStatus = Take<int16>(answered.record, ModuleArgs::kStatusOffset);
        if (!http) {
            if (reason && moduleStatus != 0) *reason = answered.ErrorText();
            return;
        }
        // For HTTP, an answer without error text leaves no trace here: nothing is shown and no
        // data source error is recorded.
        if (!answered.errorText) return;
        // Of the HTTP failure statuses, these two are shown and recorded. -10043 is also a module
        // failure in the kHttp table, but passes here in silence and is left to the caller.
        if (moduleStatus != -10044 && moduleStatus != -10047) return;
        if (answered.errorLength > 0) {
            // The module's own words, shown as they came (never looked up as a key), and like
            // every error report kept from the screen during a run a requester started.
            PMString text(std::string(static_cast<const char*>(answered.errorText),
                                      static_cast<std::size_t>(answered.errorLength)));
            text.SetTranslatable(false);
            ReportErrorString(text);
        }
        // Recorded even when the text was empty and nothing was shown, so the last error can be
        // read later from the module state.
        RecordDataSourceError(moduleStatus);
    });
}

// ---- Connection record access ------------------------------------------------------------------

namespace CR = ConnectionRecord;

// These readers take the record as raw bytes laid out by ConnectionRecord. They check nothing, so
// the record must be one OpenConnection has filled.
void* Env(const uint8* c) { return Take<void*>(c, CR::kEnvOffset); }
void* Conn(const uint8* c) { return Take<void*>(c, CR::kConnOffset); }
// Views the login in place, without a copy. It stays valid only as long as the record does, so it
// must not be used after CloseConnection.
const DataSourceLogin* LoginOf(const uint8* c) { return reinterpret_cast<const DataSourceLogin*>(c + CR::kLoginOffset); }
const unsigned char* TextAt(const uint8* c, std::size_t offset) { return c + offset; }
bool FlagAt(const uint8* c, std::size_t offset) { return c[offset] != 0; }

// The length byte is part of the comparison, so "AB" and "ABC" already differ at the first byte.
// Upper and lower case count as different. Both strings must sit in fields large enough for a[0] +
// 1 bytes.
bool SamePStr(const unsigned char* a, const unsigned char* b) { return std::memcmp(a, b, std::size_t(a[0]) + 1) == 0; }

// Tells the user, once, why the ODBC source of `login` failed: the message of `key` with the
// data-source name and the module's reason (its trailing line ends dropped). A password the
// driver echoed is replaced by asterisks, as in the rest of the system's texts.
void ReportOdbcFailure(const char* key, const DataSourceLogin& login, std::string reason) {
    while (!reason.empty() && std::isspace(static_cast<unsigned char>(reason.back()))) reason.pop_back();
    // A reason made of white space alone has been trimmed to nothing by now and gets this text
    // too, so the message does not end in a gap.
    if (reason.empty()) reason = "no reason was given";
    std::string password(reinterpret_cast<const char*>(login.password + 1), login.password[0]);
    // An empty password must not enter the loop: find matches an empty string at once, so the
    // search would never come to an end.
    if (!password.empty()) {
        for (std::size_t at = reason.find(password); at != std::string::npos; at = reason.find(password, at))
            reason.replace(at, password.size(), "***");
    }
    // The argument order matters: name fills "^0" and why fills "^1" in the message.
    PMString name;
    PStrToPMString(name, login.dataSourceName, 0);  // definition text: the platform 8-bit encoding
    const PMString why(reason);
    ReportErrorStringWithArgs(PMString(key), &name, &why);
    // The local copy of the password is wiped after its last use.
    WipeSecretBytes(password.data(), password.size());
}

// After an ODBC statement of the definition (a fetch, the row count) was answered: a module
// failure is told with the module's reason, and a connection the server dropped is no longer taken
// for connected, so that the next open of the source connects anew instead of reusing it.
void NoteOdbcFailure(uint8* connection, int16 moduleStatus, std::string reason) {
    // Statuses outside this list, such as -9012 for no match, are ordinary outcomes of a statement
    // and bring no message. FetchModuleRecord sorts those by itself.
    const auto& failures = kOdbc.moduleFailure;
    if (std::find(std::begin(failures), std::end(failures), moduleStatus) == std::end(failures)) return;
    // The record and its handles stay in place, so CloseConnection can still disconnect and free
    // them. The cleared flag is what makes Reusable refuse the record at the next
    // RefreshModuleSource; OpenConnection alone does not look at it.
    if (moduleStatus == kOdbcConnectionLost) connection[CR::kConnectedOffset] = 0;
    ReportOdbcFailure(kOdbcStatementFailedKey, *LoginOf(connection), std::move(reason));
}

// Returns a reference into the source, so assigning to the result sets or clears the source's own
// pointer. The kind is recognised by its address, so kOdbc and kHttp must be passed by reference;
// a copy of kOdbc would be taken for HTTP.
uint8*& ConnectionSlot(OpenDataSource* source, const ModuleKind& kind) {
    return reinterpret_cast<uint8*&>(&kind == &kOdbc ? source->odbcConnection : source->httpConnection);
}

// The login comes from the source and not from the definition. Like ConnectionSlot, it tells the
// kinds apart by address.
const DataSourceLogin& SourceLogin(const OpenDataSource* source, const ModuleKind& kind) {
    return &kind == &kOdbc ? source->odbc : source->http;
}

// Copies one statement as it stands now into the connection record. The flag is stored as 1 or 0,
// whatever non-zero value the definition holds.
void StatementFromDefinition(const RecordDefinition* definition, int32 slot, uint8* connection,
                             std::size_t flagOffset, std::size_t textOffset) {
    connection[flagOffset] = definition->Get(StatementFlag(slot)) ? 1 : 0;
    definition->GetText(StatementText(slot), connection + textOffset);
}

// The counterpart of StatementFromDefinition: the text is read through the same GetText call
// before it is compared. The flag counts as well, so switching a statement off makes a difference
// even when its text is unchanged.
bool StatementsMatch(const uint8* connection, const RecordDefinition* definition, int32 slot,
                     std::size_t flagOffset, std::size_t textOffset) {
    unsigned char text[CR::kTextSize] = {};
    definition->GetText(StatementText(slot), text);
    const bool flag = definition->Get(StatementFlag(slot)) != 0;
    return flag == FlagAt(connection, flagOffset) && SamePStr(text, TextAt(connection, textOffset));
}

// Does nothing for an empty slot, so closing twice is harmless. The order is fixed: the handles
// are copied out first, used to disconnect and free, and only then is the record holding them
// wiped and released.
void CloseConnection(TrackedBlockPool* pool, OpenDataSource* source, const ModuleKind& kind) {
    uint8*& connection = ConnectionSlot(source, kind);
    if (!connection) return;
    void* env = Env(connection);
    void* conn = Conn(connection);
    int16 ignored = 0;
    // Closing: a module that will not let go leaves us nothing to undo. A connection whose server
    // went away is disconnected too: the module lets go of it only then.
    (void)Disconnect(kind, env, conn, &ignored);
    (void)FreeHandles(kind, &env, &conn, &ignored);
    // The record contains the login with its password, so it is wiped over its full size before
    // its memory goes back to the pool.
    WipeSecretBytes(connection, CR::kSize);
    FreeTrackedBlock(connection, pool);
    // connection is a reference to the source's slot, so this empties the slot itself, and the
    // next OpenConnection starts afresh.
    connection = nullptr;
}

[[nodiscard]]
int16 OpenConnection(TrackedBlockPool* pool, OpenDataSource* source, const RecordDefinition* definition,
                     const ModuleKind& kind, uint8** connectionOut, int16 status) {
    // Set before any return, so a failed call leaves the caller with null and not with an old
    // pointer.
    if (connectionOut) *connectionOut = nullptr;
    if (status != 0) return status;
    uint8*& slot = ConnectionSlot(source, kind);
    // A source holds at most one connection of each kind. An existing one is handed back without
    // comparing it with the definition; RefreshModuleSource makes that comparison.
    if (slot) {
        if (connectionOut) *connectionOut = slot;
        return 0;
    }
    void* env = nullptr;
    void* conn = nullptr;
    int16 moduleStatus = 0;
    if (!AllocHandles(kind, &env, &conn, &moduleStatus) || moduleStatus != 0) return kind.handlesError;
    // The source must already hold the login that is wanted, since the definition supplies the
    // statements here and not the login.
    const DataSourceLogin& login = SourceLogin(source, kind);
    int16 ignored = 0;
    std::string reason;
    const bool answered = Connect(kind, env, conn, login.dataSourceName + 1, login.dataSourceName[0],
                                  login.userId + 1, login.userId[0], login.password + 1, login.password[0],
                                  &moduleStatus, &reason);
    // A module that did not answer and one that refused both end in connectError, but a reason
    // exists only in the second case. The handles are freed here because no record has been made
    // yet that could carry them to CloseConnection.
    if (!answered || moduleStatus != 0) {
        (void)FreeHandles(kind, &env, &conn, &ignored);  // the failed connect is what is reported
        // The status alone says only that some source failed; the user is told which and why.
        if (answered && &kind == &kOdbc) ReportOdbcFailure(kOdbcConnectFailedKey, login, std::move(reason));
        return kind.connectError;
    }
    // The connection is already open at this point, so a failed allocation has to undo both steps,
    // disconnect before freeing the handles.
    auto* connection = static_cast<uint8*>(AllocTrackedBlock(int32(CR::kSize), pool));
    if (!connection) {
        (void)Disconnect(kind, env, conn, &ignored);  // the missing record is what is reported
        (void)FreeHandles(kind, &env, &conn, &ignored);
        return kind.recordError;
    }
    // Zeroing leaves the done flags of the prologue and the epilogue at 0: neither statement has
    // run on a new connection.
    std::memset(connection, 0, CR::kSize);
    std::memcpy(connection + CR::kLoginOffset, &login, sizeof(DataSourceLogin));
    Put<void*>(connection, CR::kEnvOffset, env);
    Put<void*>(connection, CR::kConnOffset, conn);
    connection[CR::kConnectedOffset] = 1;
    // The three statements are frozen at the time of opening. A later edit of the definition then
    // shows up as a difference in Reusable, and the epilogue that gets run is the one that belongs
    // to the connection.
    StatementFromDefinition(definition, kind.prologueSlot, connection, CR::kPrologueFlagOffset, CR::kPrologueTextOffset);
    StatementFromDefinition(definition, kind.epilogueSlot, connection, CR::kEpilogueFlagOffset, CR::kEpilogueTextOffset);
    StatementFromDefinition(definition, kind.rowCountSlot, connection, CR::kRowCountFlagOffset, CR::kRowCountTextOffset);
    // Stored last, so the source does not see a record that is only partly filled in.
    slot = connection;
    if (connectionOut) *connectionOut = connection;
    return 0;
}

// Runs a prologue or epilogue statement; false when it failed (and the user was asked).
[[nodiscard]]
bool RunStatement(const ModuleKind& kind, uint8* connection, std::size_t textOffset, std::size_t doneOffset,
                  const char* failedKey, bool* continued, unsigned char* report) {
    // The login and the text point into the connection record, which therefore has to stay
    // allocated until the message below has been built.
    const DataSourceLogin* login = LoginOf(connection);
    const unsigned char* text = TextAt(connection, textOffset);
    uint8* data = nullptr;
    int32 length = 0;
    int16 moduleStatus = 0;
    const bool answered = Execute(kind, Env(connection), Conn(connection), login->dataSourceName + 1,
                                  login->dataSourceName[0], text + 1, text[0], nullptr, 0, nullptr, 0, &data,
                                  &length, &moduleStatus);
    // A prologue or epilogue runs for its effect, so any data it returns is dropped, whether it
    // succeeded or failed.
    FreeMemoryBlock(data);
    if (answered && moduleStatus == 0) {
        // Keeps the statement from being run again on this connection. A failure leaves the flag
        // at 0, so a failed prologue later makes Reusable refuse the connection.
        connection[doneOffset] = 1;
        return true;
    }
    PMString message(failedKey, PMString::kTranslateDuringCall);
    // The statement is definition text in the platform 8-bit encoding, as is the report text.
    PMString statement;
    PStrToPMString(statement, text, 0);
    // A text without its marker still names the statement that failed.
    if (message.IndexOf(PMString("^0")) < 0) message.Append(PMString(": ^0"));
    // Comes after the marker has been ensured, or the statement would have no place to go. With a
    // message of "Failed" and a statement "SET X" the result is "Failed: SET X".
    ReplaceCaretArgs(message, &statement);
    // The message now contains the user's statement, so it must be shown as it is and not looked
    // up as a key.
    message.SetTranslatable(false);
    // The user's answer decides whether to go on, and reaches the caller through continued.
    // RunStatement still returns false either way, because the statement did not succeed.
    const bool first = ConfirmAlert(message, 0, 0);
    if (continued) *continued = first;
    if (report) {
        // Room for a length byte and 255 characters. The line is appended to the report, so the
        // caller must have given the report a valid length byte beforehand.
        unsigned char line[256];
        PMStringGetPString(message, line, sizeof line, kPStrSystemEncoding);
        PStrAppend(report, line);
    }
    return false;
}

bool Reusable(const uint8* connection, const RecordDefinition* definition, const ModuleKind& kind) {
    // Fetches the login the definition asks for now, which may have been edited since the
    // connection was made.
    DataSourceLogin login{};
    GetDefinitionLogin(definition, &kind == &kOdbc, &login);
    const DataSourceLogin* held = LoginOf(connection);
    const bool sameLogin = SamePStr(login.dataSourceName, held->dataSourceName) &&
                           SamePStr(login.userId, held->userId) && SamePStr(login.password, held->password);
    // The comparison is finished before this point, so one wipe covers every way out of the
    // function and no copy of the password is left in the local login.
    WipeDataSourceLogin(login);
    if (!sameLogin) return false;
    // Both handles must exist and the connected flag must still be set; NoteOdbcFailure clears
    // that flag when the server has gone away.
    if (!Env(connection) || !Conn(connection) || !FlagAt(connection, CR::kConnectedOffset)) return false;
    if (!StatementsMatch(connection, definition, kind.prologueSlot, CR::kPrologueFlagOffset, CR::kPrologueTextOffset))
        return false;
    // A prologue counts only when it is switched on and has text. One that should have run but did
    // not, because it failed, makes the connection unusable, so the next refresh connects again
    // and gives it another try.
    const bool prologueUsed = FlagAt(connection, CR::kPrologueFlagOffset) && connection[CR::kPrologueTextOffset] != 0;
    if (prologueUsed && !FlagAt(connection, CR::kPrologueDoneOffset)) return false;
    return StatementsMatch(connection, definition, kind.epilogueSlot, CR::kEpilogueFlagOffset, CR::kEpilogueTextOffset) &&
           StatementsMatch(connection, definition, kind.rowCountSlot, CR::kRowCountFlagOffset, CR::kRowCountTextOffset);
}

void AddParam(uint8* table, int32* count, const char* name, const void* value, std::size_t length) {
    // Parameters beyond the table's size are left out without an error. Whoever adds names in
    // BuildQueryParams must check that kMaxEntries still suffices.
    if (*count >= ParamTable::kMaxEntries) return;
    uint8* entry = table + std::size_t(*count) * ParamTable::kEntrySize;
    // The table keeps pointers to the name and the value, not copies. Both must stay alive and
    // unchanged until the statement has been executed.
    Put<const void*>(entry, ParamTable::kNameOffset, name);
    Put<int32>(entry, ParamTable::kNameLengthOffset, int32(std::strlen(name)));
    Put<const void*>(entry, ParamTable::kValueOffset, value);
    Put<int32>(entry, ParamTable::kValueLengthOffset, int32(length));
    ++*count;
}
// A null value adds no entry at all, whereas an empty string adds an entry of length 0. The stored
// pointer skips the length byte, since the length has a field of its own.
void AddPStrParam(uint8* table, int32* count, const char* name, const unsigned char* value) {
    if (value) AddParam(table, count, name, value + 1, value[0]);
}
// Stands in for a missing string where a parameter must be present but empty. It has static
// storage because the table keeps pointing into it.
const unsigned char kEmptyPStr[1] = {0};

}  // namespace

// ---- Module state ------------------------------------------------------------------------------

void InitDataConnectionState() { gDataConnectionState = DataConnectionState{}; }
void FreeDataConnectionState() { gDataConnectionState = DataConnectionState{}; }
// Holds just the latest error: each call replaces the one before, and both functions above reset
// it.
void RecordDataSourceError(int16 error) { gDataConnectionState.lastDataSourceError = error; }

// ---- Wrappers ----------------------------------------------------------------------------------

bool IsOdbcModulePresent(void* pointer, int32 value, int16* status) { return IsPresent(kOdbc, pointer, value, status); }
bool OdbcAllocHandles(void** env, void** conn, int16* status) { return AllocHandles(kOdbc, env, conn, status); }
// Passes no place for a reason, so the module's error text is dropped and the caller has the
// status alone to go by.
bool OdbcConnect(void* env, void* conn, const unsigned char* name, int32 nameLength, const unsigned char* user,
                 int32 userLength, const unsigned char* password, int32 passwordLength, int16* status) {
    return Connect(kOdbc, env, conn, name, nameLength, user, userLength, password, passwordLength, status);
}
bool OdbcConnectWithPrompt(void* env, void* conn, unsigned char** name, int32* nameLength, unsigned char** user,
                           int32* userLength, unsigned char** password, int32* passwordLength, uint8* cancel,
                           int16* status) {
    return ConnectWithPrompt(kOdbc, env, conn, name, nameLength, user, userLength, password, passwordLength, cancel,
                             status);
}
bool OdbcDisconnect(void* env, void* conn, int16* status) { return Disconnect(kOdbc, env, conn, status); }
bool OdbcFreeHandles(void** env, void** conn, int16* status) { return FreeHandles(kOdbc, env, conn, status); }
// The index comes after the name here, while ListItem and HttpModuleGetListItem take it first.
bool EnumOdbcSourceItem(const unsigned char* name, int32 nameLength, int32* index, uint8** text, int32* textLength,
                        int16* status) {
    return ListItem(kOdbc, index, name, nameLength, text, textLength, status);
}
// As no reason is asked for, a failed statement is not explained to the user here and a lost
// connection is not marked; that happens in FetchModuleRecord and CountModuleRecords.
bool OdbcExecute(void* env, void* conn, const unsigned char* name, int32 nameLength, const unsigned char* first,
                 int32 firstLength, const unsigned char* second, int32 secondLength, uint8* params, int32 paramCount,
                 uint8** data, int32* dataLength, int16* status) {
    return Execute(kOdbc, env, conn, name, nameLength, first, firstLength, second, secondLength, params, paramCount,
                   data, dataLength, status);
}

bool HttpModuleIsPresent(void* pointer, int32 value, int16* status) { return IsPresent(kHttp, pointer, value, status); }
bool HttpModuleAllocHandles(void** env, void** conn, int16* status) { return AllocHandles(kHttp, env, conn, status); }
bool HttpModuleConnect(void* env, void* conn, const unsigned char* name, int32 nameLength, const unsigned char* user,
                       int32 userLength, const unsigned char* password, int32 passwordLength, int16* status) {
    return Connect(kHttp, env, conn, name, nameLength, user, userLength, password, passwordLength, status);
}
bool HttpModuleConnectWithPrompt(void* env, void* conn, unsigned char** name, int32* nameLength, unsigned char** user,
                                 int32* userLength, unsigned char** password, int32* passwordLength, uint8* cancel,
                                 int16* status) {
    return ConnectWithPrompt(kHttp, env, conn, name, nameLength, user, userLength, password, passwordLength, cancel,
                             status);
}
bool HttpModuleDisconnect(void* env, void* conn, int16* status) { return Disconnect(kHttp, env, conn, status); }
bool HttpModuleFreeHandles(void** env, void** conn, int16* status) { return FreeHandles(kHttp, env, conn, status); }
bool HttpModuleGetListItem(int32* index, const unsigned char* name, int32 nameLength, uint8** text, int32* textLength,
                           int16* status) {
    return ListItem(kHttp, index, name, nameLength, text, textLength, status);
}
// Collects the items one request at a time and returns what it has when the module stops
// answering, so a failure part of the way gives a shorter list and not an error.
std::vector<std::string> ListHttpModuleItems(const unsigned char* name, int32 nameLength) {
    std::vector<std::string> items;
    // The module may change index during the request, and the loop adds 1 to whatever it left
    // there. If it answers 0 and 1 and then sets index to -1, the list holds two items. The upper
    // bound stops a module that leaves index alone and reports no end.
    for (int32 index = 0; index >= 0 && index < kMostHttpListItems; ++index) {
        uint8* text = nullptr;
        int32 length = 0;
        int16 status = 0;
        const bool answered = HttpModuleGetListItem(&index, name, nameLength, &text, &length, &status);
        if (answered && status == 0 && index >= 0 && text && length > 0)
            items.emplace_back(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
        // The text is a separate block for each item, and is freed whether or not it was taken
        // into the list.
        FreeMemoryBlock(text);
        if (!answered || status != 0 || index < 0) break;
    }
    return items;
}
bool HttpModuleExecuteRequest(void* env, void* conn, const unsigned char* name, int32 nameLength,
                              const unsigned char* first, int32 firstLength, const unsigned char* second,
                              int32 secondLength, uint8* params, int32 paramCount, uint8** data, int32* dataLength,
                              int16* status) {
    return Execute(kHttp, env, conn, name, nameLength, first, firstLength, second, secondLength, params, paramCount,
                   data, dataLength, status);
}

// ---- Parameter table ---------------------------------------------------------------------------

void LabelTreeText(MemoryHandle labelNodes, char* text, std::size_t size) {
    // Turns packed pairs of length-prefixed strings into text. The bytes 2 'A' 'B' 1 'C' become
    // "AB:C;". A missing or empty handle gives an empty string.
    text[0] = 0;
    if (!labelNodes || !*labelNodes || size == 0) return;
    const auto* bytes = static_cast<const unsigned char*>(*labelNodes);
    const int32 total = GetMemoryHandleSize(labelNodes);
    std::string out;
    int32 at = 0;
    while (at < total) {
        const int32 firstLength = bytes[at];
        // The byte after the first string must exist, because it is the length of the second one.
        // In the five-byte example above, 0 + 1 + 2 = 3 is below 5, so reading goes on.
        if (at + 1 + firstLength >= total) break;
        const int32 second = at + 1 + firstLength;
        const int32 secondLength = bytes[second];
        // Here reaching total exactly is allowed, since the second string may end with the data. A
        // pair that runs past the end is dropped as a whole, and the pairs before it are kept.
        if (second + 1 + secondLength > total) break;
        out.append(reinterpret_cast<const char*>(bytes + at + 1), std::size_t(firstLength));
        out += ':';
        out.append(reinterpret_cast<const char*>(bytes + second + 1), std::size_t(secondLength));
        out += ';';
        // Moves past the second string to the next pair. Each round advances by at least two
        // bytes, so the loop ends even when both strings are empty.
        at = second + 1 + secondLength;
    }
    // Text that is too long is cut to leave room for the terminating zero, which can split the
    // last pair.
    const std::size_t n = std::min(out.size(), size - 1);
    std::memcpy(text, out.data(), n);
    text[n] = 0;
}

// Fills the table with the named values a statement can refer to and returns how many there are.
// Entries point into storage and into the strings of the request, so both must outlive the table.
int32 BuildQueryParams(const FetchRequest* request, QueryParamStorage* storage, uint8* table) {
    std::memset(table, 0, ParamTable::kSize);
    // The search key is built by appending, so its length byte has to start at 0.
    std::memset(storage, 0, sizeof(QueryParamStorage));
    const unsigned char* key = request->key ? request->key : kEmptyPStr;
    // Null unless the request asks for search criteria, which keeps the prefix and suffix out of
    // an ordinary fetch.
    const SearchCriteria* criteria = request->wantSearchCriteria ? request->searchCriteria : nullptr;
    // The search key is assembled as prefix, key, suffix, each part taken only when its flag is
    // set. With prefix "A", key "12" and suffix "Z" it becomes "A12Z".
    if (criteria && criteria->prefixFlag) PStrAppend(storage->searchKey, criteria->prefix);
    PStrAppend(storage->searchKey, key);
    if (criteria && criteria->suffixFlag) PStrAppend(storage->searchKey, criteria->suffix);
    std::snprintf(storage->recordNumber, sizeof(storage->recordNumber), "%d", int(request->recordNumber));

    int32 count = 0;
    AddPStrParam(table, &count, "<SEARCH_KEY>", storage->searchKey);
    AddParam(table, &count, "<RECORD_NUMBER>", storage->recordNumber, std::strlen(storage->recordNumber));
    // Carries the bare key, so a statement can still get at it when <SEARCH_KEY> has a prefix or
    // suffix.
    AddPStrParam(table, &count, "<SEQUENCE_NUMBER>", key);
    AddPStrParam(table, &count, "<DDF_NAME>", request->definitionName);
    // The same value is offered under two names, so a statement may use either of them.
    if (request->extractionName) {
        AddPStrParam(table, &count, "<EXTRACTION_RECORD_NAME>", request->extractionName);
        AddPStrParam(table, &count, "<VARIABLE_LINK_NAME>", request->extractionName);
    }
    if (request->searchCriteriaName) {
        AddPStrParam(table, &count, "<SEARCH_CRITERIA_NAME>", request->searchCriteriaName);
        // Sent along with the criteria name even when no style is given, as an empty value, so the
        // placeholder is still known to the module.
        AddPStrParam(table, &count, "<STYLE_RECORD_NAME>", request->styleName ? request->styleName : kEmptyPStr);
    }
    // These six come straight from the request, and each is left out when its pointer is null.
    AddPStrParam(table, &count, "<DOC_NAME>", request->documentName);
    AddPStrParam(table, &count, "<PAGE_NAME>", request->pageName);
    AddPStrParam(table, &count, "<PAGE_NUMBER>", request->pageNumberText);
    AddPStrParam(table, &count, "<NOTES_FIELD_1>", request->noteTexts[0]);
    AddPStrParam(table, &count, "<NOTES_FIELD_2>", request->noteTexts[1]);
    AddPStrParam(table, &count, "<NOTES_FIELD_3>", request->noteTexts[2]);
    if (request->labelNodes) {
        // The text is built in storage and not in a local buffer, because the table still points
        // to it after this function has returned.
        LabelTreeText(request->labelNodes, storage->labelTree, sizeof(storage->labelTree));
        AddParam(table, &count, "<LABEL_TREE_NODE>", storage->labelTree, std::strlen(storage->labelTree));
    }
    return count;
}

// ---- Connections -------------------------------------------------------------------------------

int16 OpenOdbcConnection(TrackedBlockPool* pool, OpenDataSource* source, const RecordDefinition* definition,
                         uint8** connection, int16 status) {
    return OpenConnection(pool, source, definition, kOdbc, connection, status);
}
int16 OpenHttpConnection(TrackedBlockPool* pool, OpenDataSource* source, const RecordDefinition* definition,
                         uint8** connection, int16 status) {
    return OpenConnection(pool, source, definition, kHttp, connection, status);
}

// Either slot may be empty and the source may be null, so this can be called without knowing which
// connections are open.
void CloseModuleConnections(TrackedBlockPool* pool, OpenDataSource* source) {
    if (!source) return;
    CloseConnection(pool, source, kOdbc);
    CloseConnection(pool, source, kHttp);
}

int16 RefreshModuleSource(TrackedBlockPool* pool, OpenDataSource* source, const RecordDefinition* definition,
                          int16 mode, int16 force, int16* answer, unsigned char* report, int16 status) {
    if (status != 0) return status;
    // Any mode other than kAccessHTTP is handled as ODBC, so callers must send other kinds of
    // sources elsewhere.
    const ModuleKind& kind = mode == kAccessHTTP ? kHttp : kOdbc;
    // Must be read before OpenConnection, which fills the slot and would make a new connection
    // look like an old one.
    const bool existed = ConnectionSlot(source, kind) != nullptr;
    uint8* connection = nullptr;
    status = OpenConnection(pool, source, definition, kind, &connection, status);
    if (status != 0) return status;
    // A connection made just now already holds the current definition's statements.
    if (existed && (force || !Reusable(connection, definition, kind))) {
        // A failed epilogue has shown its own alert; the connection is renewed either way. A
        // connection the server dropped cannot run it.
        if (FlagAt(connection, CR::kConnectedOffset) && FlagAt(connection, CR::kEpilogueFlagOffset) &&
            connection[CR::kEpilogueTextOffset] != 0 && !FlagAt(connection, CR::kEpilogueDoneOffset))
            (void)RunStatement(kind, connection, CR::kEpilogueTextOffset, CR::kEpilogueDoneOffset,
                               kind.epilogueFailedKey, nullptr, nullptr);
        // Runs after the epilogue, which needs the connection. The new one is then made from the
        // source's login and the definition's current statements.
        CloseConnection(pool, source, kind);
        status = OpenConnection(pool, source, definition, kind, &connection, status);
        if (status != 0) return status;
    } else if (existed) {
        // A reused connection has its prologue behind it. answer and report are left untouched on
        // this path, so the caller has to give them their starting values.
        return 0;
    }
    if (answer) *answer = 0;
    if (report) report[0] = 0;
    if (FlagAt(connection, CR::kPrologueFlagOffset) && connection[CR::kPrologueTextOffset] != 0 &&
        !FlagAt(connection, CR::kPrologueDoneOffset)) {
        // Starts as true, so the answer would count as continued if RunStatement did not set it.
        bool continued = true;
        if (!RunStatement(kind, connection, CR::kPrologueTextOffset, CR::kPrologueDoneOffset, kind.prologueFailedKey,
                          &continued, report) &&
            answer)
            *answer = continued ? kOpenAnswerContinued : kOpenAnswerAborted;
    }
    // A failed prologue does not turn into an error status: the caller must look at answer to see
    // whether the user aborted. The connection stays open with its prologue marked as not done.
    return 0;
}

int16 FetchModuleRecord(OpenDataSource* source, const FetchRequest* request, uint8** data, int32* length,
                        int16* kind, int16 status) {
    *data = nullptr;
    *length = 0;
    *kind = kFetchFound;
    if (status != 0) return status;
    // An open ODBC connection takes precedence; the HTTP one is used when there is none.
    const bool http = !source->odbcConnection;
    const ModuleKind& module = http ? kHttp : kOdbc;
    uint8* connection = ConnectionSlot(source, module);
    // With no connection of either kind the presets above stand: no data, length 0 and status 0.
    if (!connection) return 0;
    const ExtractionRecord* extraction = request->extraction;
    // Without a fragment for this kind of source there is nothing to send, so the module is not
    // asked and the tag is reported as bad.
    if (!extraction || !(http ? extraction->reqFragmentFlag : extraction->sqlFragmentFlag)) {
        *kind = kFetchBadTag;
        return 0;
    }
    const unsigned char* first = http ? extraction->reqFragment : extraction->sqlFragment;
    // The same condition as in BuildQueryParams, so the criteria's fragment and its prefix and
    // suffix are used together or not at all.
    const SearchCriteria* criteria = request->wantSearchCriteria ? request->searchCriteria : nullptr;
    const unsigned char* second = nullptr;
    if (criteria && (http ? criteria->reqFragmentFlag : criteria->sqlFragmentFlag))
        second = http ? criteria->reqFragment : criteria->sqlFragment;

    // Both live on this stack frame until Execute has returned, which is as long as the module
    // needs the pointers in the table.
    QueryParamStorage storage;
    alignas(8) uint8 table[ParamTable::kSize];
    const int32 count = BuildQueryParams(request, &storage, table);
    const DataSourceLogin* login = LoginOf(connection);
    uint8* moduleData = nullptr;
    int32 moduleLength = 0;
    int16 moduleStatus = 0;
    std::string reason;
    const bool answered = Execute(module, Env(connection), Conn(connection), login->dataSourceName + 1,
                                  login->dataSourceName[0], first + 1, first[0], second ? second + 1 : nullptr,
                                  second ? second[0] : 0, table, count, &moduleData, &moduleLength, &moduleStatus,
                                  &reason);
    // No answer is an error of the call itself, unlike the module statuses sorted below, most of
    // which become a fetch kind with a result of 0.
    if (!answered) {
        FreeMemoryBlock(moduleData);
        return module.executeError;
    }
    // The HTTP text has already been dealt with inside Execute. For ODBC this may also mark the
    // connection as lost, before the status is turned into a fetch kind.
    if (!http) NoteOdbcFailure(connection, moduleStatus, std::move(reason));
    int16 result = 0;
    // Sorts the module's status. For ODBC, -9044 becomes kFetchModuleFailure, -9009 kFetchBadTag
    // and -9012 kFetchNoMatch, each with a result of 0; a status in none of the lists returns
    // executeError. Success without any bytes is kFetchNoData.
    if (moduleStatus == 0) {
        if (moduleData && moduleLength > 0) {
            // The caller gets a block of its own with one extra byte for a terminating zero, which
            // the length does not count: 5 bytes of data take a block of 6 and report a length of
            // 5.
            auto* copy = static_cast<uint8*>(AllocateMemoryBlock(moduleLength + 1));
            if (!copy) {
                result = kFetchTextNoMemory;
            } else {
                std::memcpy(copy, moduleData, std::size_t(moduleLength));
                copy[moduleLength] = 0;
                *data = copy;
                *length = moduleLength;
            }
        } else {
            *kind = kFetchNoData;
        }
    } else if (std::find(std::begin(module.moduleFailure), std::end(module.moduleFailure), moduleStatus) !=
               std::end(module.moduleFailure)) {
        *kind = kFetchModuleFailure;
    } else if (std::find(std::begin(module.badTag), std::end(module.badTag), moduleStatus) != std::end(module.badTag)) {
        *kind = kFetchBadTag;
    } else if (moduleStatus == module.noMatch) {
        *kind = kFetchNoMatch;
    } else {
        result = module.executeError;
    }
    // The module's block is freed on all of the sorted outcomes; the caller frees only the copy.
    FreeMemoryBlock(moduleData);
    return result;
}

int16 CountModuleRecords(OpenDataSource* source, int32* count, int16 status) {
    *count = 0;
    if (status != 0) return status;
    // Counting is done for ODBC alone: a source with just an HTTP connection reports 0 records and
    // no error.
    uint8* connection = static_cast<uint8*>(source->odbcConnection);
    if (!connection || !FlagAt(connection, CR::kRowCountFlagOffset) || connection[CR::kRowCountTextOffset] == 0)
        return 0;
    const DataSourceLogin* login = LoginOf(connection);
    const unsigned char* text = TextAt(connection, CR::kRowCountTextOffset);
    uint8* data = nullptr;
    int32 length = 0;
    int16 moduleStatus = 0;
    std::string reason;
    // A row-count statement that fails leaves the count at 0, as when there is none; the user is
    // told why.
    if (Execute(kOdbc, Env(connection), Conn(connection), login->dataSourceName + 1, login->dataSourceName[0],
                text + 1, text[0], nullptr, 0, nullptr, 0, &data, &length, &moduleStatus, &reason))
        NoteOdbcFailure(connection, moduleStatus, std::move(reason));
    // The first bytes of the answer are read as a number in text form. The text "1250" gives a
    // length byte of 4 followed by the four digits.
    if (data && length > 0) {
        unsigned char number[256] = {};
        // A length-prefixed string holds at most 255 characters, so a longer answer is cut to fit
        // both the buffer and the length byte.
        const int32 n = std::min<int32>(length, 255);
        std::memcpy(number + 1, data, std::size_t(n));
        number[0] = static_cast<unsigned char>(n);
        PStrToNum(number, count);
    }
    FreeMemoryBlock(data);
    return 0;
}

// ---- Login prompt ------------------------------------------------------------------------------

namespace {

[[nodiscard]]
int16 PromptLogin(const ModuleKind& kind, const unsigned char* definitionName, const DataSourceLogin* in,
                  DataSourceLogin* out, bool* cancel, int16 status) {
    // Set first, so that an early error is not taken for a cancelled prompt.
    if (cancel) *cancel = false;
    if (status != 0) return status;
    void* env = nullptr;
    void* conn = nullptr;
    int16 moduleStatus = 0;
    if (!AllocHandles(kind, &env, &conn, &moduleStatus) || moduleStatus != 0) return kind.handlesError;

    // What the prompt starts with. The caller's login is the fallback, and a stored definition
    // that names a data source replaces it as a whole, so a user name from one is not mixed with a
    // password from the other.
    DataSourceLogin start{};
    if (in) start = *in;
    RecordDefinition* stored = nullptr;
    if (definitionName && FindDefinitionByName(definitionName, &stored, 0) == 0 && stored) {
        DataSourceLogin fromDefinition{};
        GetDefinitionLogin(stored, &kind == &kOdbc, &fromDefinition);
        if (fromDefinition.dataSourceName[0] != 0) start = fromDefinition;
        WipeDataSourceLogin(fromDefinition);
    }
    // The module is given the addresses of these pointers, which at first lead into start, just
    // past the length bytes. So start must not be wiped before the values have been copied out.
    unsigned char* values[3] = {start.dataSourceName + 1, start.userId + 1, start.password + 1};
    int32 lengths[3] = {start.dataSourceName[0], start.userId[0], start.password[0]};
    // Remembers the original pointers. Comparing with them afterwards is the way to tell a block
    // from the module, which must be freed, from a pointer into start, which must not.
    unsigned char* const given[3] = {values[0], values[1], values[2]};
    uint8 cancelled = 0;
    const bool answered = ConnectWithPrompt(kind, env, conn, &values[0], &lengths[0], &values[1], &lengths[1],
                                            &values[2], &lengths[2], &cancelled, &moduleStatus);
    int16 ignored = 0;
    if (answered && moduleStatus == 0) {
        unsigned char* targets[3] = {out->dataSourceName, out->userId, out->password};
        for (int i = 0; i < 3; ++i) {
            // An empty or missing value leaves that field of out as it was, so the caller should
            // fill out with sensible contents beforehand.
            if (!values[i] || lengths[i] <= 0) continue;
            // Cut to what the length byte can express: 300 characters from the module are stored
            // as 255.
            const int32 n = std::min<int32>(lengths[i], 255);
            std::memmove(targets[i] + 1, values[i], std::size_t(n));
            targets[i][0] = static_cast<unsigned char>(n);
        }
        // The login is taken whether the test connection lets go or not.
        (void)Disconnect(kind, env, conn, &ignored);
    }
    // Values the module put in place of the given ones are its blocks; they hold the login the
    // user typed, password included.
    for (int i = 0; i < 3; ++i)
        if (values[i] && values[i] != given[i]) {
            // Wiped over the full size of the block and not just the reported length. This has to
            // come after the copy into out and before the block is freed.
            WipeSecretBytes(values[i], static_cast<size_t>(GetMemoryBlockSize(values[i])));
            FreeMemoryBlock(values[i]);
        }
    // Closing: a module that will not let go leaves us nothing to undo.
    (void)FreeHandles(kind, &env, &conn, &ignored);
    // Wiped last, because values may still point into it until the loop above is done.
    WipeDataSourceLogin(start);
    if (cancel) *cancel = cancelled != 0;
    if (!answered && !cancel) return kind.connectError;
    return 0;
}

}  // namespace

int16 PromptOdbcLogin(const unsigned char* definitionName, const DataSourceLogin* in, DataSourceLogin* out,
                      bool* cancel, int16 status) {
    return PromptLogin(kOdbc, definitionName, in, out, cancel, status);
}
int16 PromptHttpLogin(const unsigned char* definitionName, const DataSourceLogin* in, DataSourceLogin* out,
                      bool* cancel, int16 status) {
    return PromptLogin(kHttp, definitionName, in, out, cancel, status);
}

// Tries a login without touching any open source. A refused login is a normal result, with status
// 0 and *usable false; an error comes back when the handles cannot be had.
int16 TestModuleConnection(int16 mode, const DataSourceLogin& login, bool* usable, int16 status) {
    *usable = false;
    if (status != 0) return status;
    const ModuleKind& kind = mode == kAccessHTTP ? kHttp : kOdbc;
    void* env = nullptr;
    void* conn = nullptr;
    int16 moduleStatus = 0;
    if (!AllocHandles(kind, &env, &conn, &moduleStatus) || moduleStatus != 0) return kind.handlesError;
    int16 ignored = 0;
    // No reason is asked for, so a failed test shows nothing to the user here and the caller
    // decides what to say.
    if (Connect(kind, env, conn, login.dataSourceName + 1, login.dataSourceName[0], login.userId + 1,
                login.userId[0], login.password + 1, login.password[0], &moduleStatus) &&
        moduleStatus == 0) {
        (void)Disconnect(kind, env, conn, &ignored);  // the connection answered: usable, whether it lets go or not
        *usable = true;
    }
    // Closing: a module that will not let go leaves us nothing to undo.
    (void)FreeHandles(kind, &env, &conn, &ignored);
    return 0;
}
