// The ODBC requests. The module keeps no state of its own: the handles live in the sender's
// connection record. It writes nothing to any log or stream, so a password handed to a connect
// request goes to the driver manager and nowhere else.
#include "OdbcDataModule.h"

#include "IVLMMemoryAlloc.h"
#include "ISession.h"
#include "ModuleRequest.h"
#include "OdbcArgs.h"
#include "OdbcStatement.h"

#include <dlfcn.h>
#include <strings.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace OdbcArgs;

namespace {

// Module statuses (int16 at offset 2 of the argument record).
constexpr int16 kStatusOk = 0;
constexpr int16 kStatusBadRecord = -9001;       // wrong record version
constexpr int16 kStatusNoHandles = -9002;       // handles could not be allocated or are missing
constexpr int16 kStatusConnectFailed = -9003;   // the driver refused the connection
constexpr int16 kStatusNoMemory = -9004;        // no memory block for a returned text
constexpr int16 kStatusEmptyStatement = -9009;  // nothing to execute
constexpr int16 kStatusNoRow = -9012;           // the query gave no row
constexpr int16 kStatusBadParameters = -9041;   // parameter table missing or count out of range
constexpr int16 kStatusPrepareFailed = -9042;   // the statement was refused (syntax, unknown table)
constexpr int16 kStatusExecuteFailed = -9043;   // the statement failed while running or fetching
constexpr int16 kStatusConnectionLost = -9044;  // as -9043, and the connection is gone (the server went away)

// The data-source names that select a registered DSN are looked up among the driver manager's
// sources; anything else is a connection string (it holds "=") or an SQLite database path.
constexpr const char* kDefaultDriver = "SQLite3";

// The keys a connection string may hold: which driver, which database and, for drivers of a
// database server, where it listens; nothing else. A driver's other keys can make it write files
// (the SQLite driver's "Tracefile"), load code ("LoadExt") or take its settings from a file
// ("FileDSN", and "SaveFile" writes one); the credentials come as user id and password.
constexpr const char* kConnectionStringKeys[] = {"Driver", "DSN", "Database", "Server", "Port"};

std::string Chars(const void* record, std::size_t ptrOffset, std::size_t lenOffset) {
    const char* chars = Read<const char*>(record, ptrOffset);
    const int32 length = Read<int32>(record, lenOffset);
    if (!chars || length <= 0) return {};
    return std::string(chars, static_cast<std::size_t>(length));
}

// A memory-service block holding `text` and a terminating zero byte (not counted); null when the
// service is missing or short of memory.
void* NewTextBlock(const std::string& text) {
    InterfacePtr<IVLMMemoryAlloc> service(GetExecutionContextSession(), IID_IVLMMEMORYALLOC);
    if (!service) return nullptr;
    void* block = service->Allocate(static_cast<int32>(text.size() + 1));
    if (!block) return nullptr;
    std::memcpy(block, text.data(), text.size());
    static_cast<char*>(block)[text.size()] = '\0';
    return block;
}

// What a request tells through its six result pointers: the status, the driver's diagnostic text
// and its length, the driver's native error, a row count and the five-character SQLSTATE.
struct Outcome {
    int16 status = kStatusOk;
    std::string diagnostic;
    std::string sqlState;
    int32 nativeError = 0;
    int32 rowCount = 0;
};

void WriteStatus(void* record, int16 status) { Write<int16>(record, kStatusOffset, status); }

void WriteResults(void* record, std::size_t at, const Outcome& outcome) {
    WriteStatus(record, outcome.status);
    if (auto* status = Read<int16*>(record, at + kResultStatus)) *status = outcome.status;
    if (auto* native = Read<int32*>(record, at + kResultNativeError)) *native = outcome.nativeError;
    if (auto* rows = Read<int32*>(record, at + kResultRowCount)) *rows = outcome.rowCount;
    void** textSlot = Read<void**>(record, at + kResultTextBlock);
    if (textSlot && !outcome.diagnostic.empty()) *textSlot = NewTextBlock(outcome.diagnostic);
    if (auto* textLength = Read<int32*>(record, at + kResultTextLength))
        *textLength = textSlot && *textSlot ? static_cast<int32>(outcome.diagnostic.size()) : 0;
    void** stateSlot = Read<void**>(record, at + kResultStateBlock);
    if (stateSlot && !outcome.sqlState.empty()) *stateSlot = NewTextBlock(outcome.sqlState);
}

// The first diagnostic record of a handle.
void TakeDiagnostic(SQLSMALLINT type, SQLHANDLE handle, Outcome& outcome) {
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof(text), &length))) {
        outcome.sqlState = reinterpret_cast<const char*>(state);
        outcome.diagnostic = reinterpret_cast<const char*>(text);
        outcome.nativeError = native;
    }
}

bool SameLetters(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && ::strncasecmp(a.c_str(), b, a.size()) == 0;
}

bool IsRegisteredDsn(SQLHENV env, const std::string& name) {
    SQLCHAR dsn[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[256];
    SQLSMALLINT dsnLength = 0, descriptionLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(env, direction, dsn, sizeof(dsn), &dsnLength, description,
                                       sizeof(description), &descriptionLength))) {
        if (name == reinterpret_cast<const char*>(dsn)) return true;
        direction = SQL_FETCH_NEXT;
    }
    return false;
}

// A driver installed with the driver manager under `name`. The driver manager takes a "Driver"
// value that names no installed driver as the path of a library to load, so only these names are
// accepted.
bool IsRegisteredDriver(SQLHENV env, const std::string& name) {
    SQLCHAR driver[256];
    SQLCHAR attributes[1024];
    SQLSMALLINT driverLength = 0, attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(env, direction, driver, sizeof(driver), &driverLength, attributes,
                                    sizeof(attributes), &attributesLength))) {
        if (SameLetters(name, reinterpret_cast<const char*>(driver))) return true;
        direction = SQL_FETCH_NEXT;
    }
    return false;
}

// Why `text`, a data-source name holding "=", may not be used as a connection string; empty when
// it may. Every part between semicolons must be key=value with a key of the list above (letter
// case aside, no blanks around it) and "Driver" must name an installed driver. Braces, which
// would let a value hold a semicolon, are refused: the SQLite driver reads its keys without them,
// so a braced value could hide a key from this check but not from the driver.
std::string ConnectionStringRefusal(SQLHENV env, const std::string& text) {
    if (text.find_first_of("{}") != std::string::npos)
        return "The data-source name holds \"{\" or \"}\": a connection string may not hold braces.";
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        const std::size_t equals = part.find('=');
        if (equals == std::string::npos)
            return "The part \"" + part + "\" of the data-source name is no key=value pair.";
        const std::string key = part.substr(0, equals);
        const std::string value = part.substr(equals + 1);
        bool allowed = false;
        for (const char* known : kConnectionStringKeys) allowed = allowed || SameLetters(key, known);
        if (!allowed)
            return "The key \"" + key + "\" is not accepted in a data-source name; a connection string may "
                   "hold only Driver, DSN, Database, Server and Port (other settings belong in a registered DSN).";
        if (SameLetters(key, "Driver") && !IsRegisteredDriver(env, value))
            return "The driver \"" + value + "\" is not installed with the ODBC driver manager.";
    }
    return {};
}

// Connects `dbc`. The name is, in this order: a registered DSN, connected by SQLConnect with the
// user id and password; a connection string (it holds "=") whose keys are all accepted, with UID
// and PWD appended when given; or the path of an SQLite database, reached
// through the SQLite3 driver. Anything else is refused (-9003 with the reason) before the driver
// manager sees it. The connection text is never returned or kept.
bool ConnectHandle(SQLHENV env, SQLHDBC dbc, const std::string& name, const std::string& user,
                   const std::string& password, Outcome& outcome) {
    auto refuse = [&outcome](std::string reason) {
        outcome.status = kStatusConnectFailed;
        outcome.diagnostic = std::move(reason);
        return false;
    };
    // The driver manager reads the name up to its first NUL byte: what it would see is not what
    // is checked.
    if (name.find('\0') != std::string::npos) return refuse("The data-source name holds a NUL byte.");
    SQLRETURN rc;
    if (IsRegisteredDsn(env, name)) {
        rc = SQLConnect(dbc, (SQLCHAR*)name.c_str(), SQL_NTS, (SQLCHAR*)user.c_str(), SQL_NTS,
                        (SQLCHAR*)password.c_str(), SQL_NTS);
    } else {
        // A user id or password holding a separator or a brace would add attributes of its own
        // to the connection string (another database, another driver); such values can only be
        // given through a registered DSN.
        for (const std::string* value : {&user, &password}) {
            if (value->find_first_of(";{}") != std::string::npos || value->find('\0') != std::string::npos)
                return refuse("The user id or password holds \";\", \"{\" or \"}\", which a connection "
                              "string cannot carry: register the data source as a DSN.");
        }
        std::string text;
        if (name.find('=') != std::string::npos) {
            std::string reason = ConnectionStringRefusal(env, name);
            if (!reason.empty()) return refuse(std::move(reason));
            text = name;
        } else {
            if (name.find_first_of(";{}") != std::string::npos)
                return refuse("A database path may not hold \";\", \"{\" or \"}\".");
            text = std::string("Driver=") + kDefaultDriver + ";Database=" + name;
        }
        // Room for the login is made before it is added, so that no growing of the text, and no
        // temporary text, leaves a copy of the password in memory given back; the text is wiped
        // below.
        text.reserve(text.size() + user.size() + password.size() + 10);
        if (!user.empty()) text.append(";UID=").append(user);
        if (!password.empty()) text.append(";PWD=").append(password);
        SQLSMALLINT outLength = 0;
        rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)text.c_str(), SQL_NTS, nullptr, 0, &outLength,
                              SQL_DRIVER_NOPROMPT);
        std::fill(text.begin(), text.end(), '\0');
    }
    if (SQL_SUCCEEDED(rc)) return true;
    TakeDiagnostic(SQL_HANDLE_DBC, dbc, outcome);
    // A driver may echo its connection text; the password never leaves the module.
    if (!password.empty()) {
        for (std::string* text : {&outcome.diagnostic, &outcome.sqlState}) {
            for (std::size_t at = text->find(password); at != std::string::npos; at = text->find(password))
                text->replace(at, password.size(), "***");
        }
    }
    outcome.status = kStatusConnectFailed;
    return false;
}

void AllocHandles(void* record) {
    Outcome outcome;
    auto* envSlot = Read<SQLHENV*>(record, kEnvHandlePtr);
    auto* dbcSlot = Read<SQLHDBC*>(record, kDbcHandlePtr);
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!envSlot || !dbcSlot || !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        outcome.status = kStatusNoHandles;
    } else if (!SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0)) ||
               !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        TakeDiagnostic(SQL_HANDLE_ENV, env, outcome);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        outcome.status = kStatusNoHandles;
    } else {
        *envSlot = env;
        *dbcSlot = dbc;
    }
    WriteResults(record, kResultsAfterHandles, outcome);
}

void FreeHandles(void* record) {
    Outcome outcome;
    auto* envSlot = Read<SQLHENV*>(record, kEnvHandlePtr);
    auto* dbcSlot = Read<SQLHDBC*>(record, kDbcHandlePtr);
    if (dbcSlot && *dbcSlot) {
        SQLFreeHandle(SQL_HANDLE_DBC, *dbcSlot);
        *dbcSlot = SQL_NULL_HDBC;
    }
    if (envSlot && *envSlot) {
        SQLFreeHandle(SQL_HANDLE_ENV, *envSlot);
        *envSlot = SQL_NULL_HENV;
    }
    WriteResults(record, kResultsAfterHandles, outcome);
}

void Connect(void* record) {
    Outcome outcome;
    auto env = Read<SQLHENV>(record, kEnvHandle);
    auto dbc = Read<SQLHDBC>(record, kDbcHandle);
    std::string password = Chars(record, kConnectPassword, kConnectPasswordLen);
    if (!env || !dbc) {
        outcome.status = kStatusNoHandles;
    } else {
        ConnectHandle(env, dbc, Chars(record, kConnectName, kConnectNameLen),
                      Chars(record, kConnectUser, kConnectUserLen), password, outcome);
    }
    std::fill(password.begin(), password.end(), '\0');
    WriteResults(record, kResultsOfConnect, outcome);
}

// The module has no login dialog: it connects with the values it is given, which stay as they
// are. Without a data-source name there is nothing to log in to, which counts as a cancel.
void ConnectWithPrompt(void* record) {
    Outcome outcome;
    auto env = Read<SQLHENV>(record, kEnvHandle);
    auto dbc = Read<SQLHDBC>(record, kDbcHandle);
    auto value = [record](std::size_t charsAt, std::size_t lengthAt) {
        auto** chars = Read<const char**>(record, charsAt);
        auto* length = Read<int32*>(record, lengthAt);
        if (!chars || !*chars || !length || *length <= 0) return std::string();
        return std::string(*chars, static_cast<std::size_t>(*length));
    };
    const std::string name = value(kPromptNamePtr, kPromptNameLenPtr);
    std::string password = value(kPromptPasswordPtr, kPromptPasswordLenPtr);
    auto* cancel = Read<uint8*>(record, kPromptCancelPtr);
    if (cancel) *cancel = 0;
    if (!env || !dbc) {
        outcome.status = kStatusNoHandles;
    } else if (name.empty()) {
        if (cancel) *cancel = 1;
        outcome.status = kStatusConnectFailed;
    } else {
        ConnectHandle(env, dbc, name, value(kPromptUserPtr, kPromptUserLenPtr), password, outcome);
    }
    std::fill(password.begin(), password.end(), '\0');
    WriteResults(record, kResultsOfPrompt, outcome);
}

void Disconnect(void* record) {
    Outcome outcome;
    auto dbc = Read<SQLHDBC>(record, kDbcHandle);
    if (!dbc) {
        outcome.status = kStatusNoHandles;
    } else if (!SQL_SUCCEEDED(SQLDisconnect(dbc))) {
        // Not connected is no failure: the handles are about to be freed either way.
        TakeDiagnostic(SQL_HANDLE_DBC, dbc, outcome);
    }
    WriteResults(record, kResultsAfterHandles, outcome);
}

// One column of the current row as text; a NULL is empty.
bool ReadColumn(SQLHSTMT stmt, SQLUSMALLINT column, std::string& out) {
    out.clear();
    char buffer[4096];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof(buffer), &indicator);
        if (rc == SQL_NO_DATA) return true;
        if (!SQL_SUCCEEDED(rc)) return false;
        if (indicator == SQL_NULL_DATA) return true;
        if (rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof(buffer)))) {
            out.append(buffer, sizeof(buffer) - 1);
            continue;
        }
        out.append(buffer, static_cast<std::size_t>(indicator));
        return true;
    }
}

// Whether a statement that failed on `dbc` failed because the connection is gone: the driver
// says the connection is dead, or the state is of the connection-exception class (08).
bool ConnectionLost(SQLHDBC dbc, const Outcome& outcome) {
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE)
        return true;
    return outcome.sqlState.compare(0, 2, "08") == 0;
}

// Runs `text` with its values bound; `data` receives the rows (fields separated by TAB, records
// by CR) when the statement gives a result set.
void RunStatement(SQLHDBC dbc, const OdbcPreparedText& text, std::string& data, bool& hasResultSet, Outcome& outcome) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
        TakeDiagnostic(SQL_HANDLE_DBC, dbc, outcome);
        outcome.status = ConnectionLost(dbc, outcome) ? kStatusConnectionLost : kStatusExecuteFailed;
        return;
    }
    std::vector<SQLLEN> lengths(text.values.size());
    SQLRETURN rc = SQLPrepare(stmt, (SQLCHAR*)text.sql.c_str(), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
        TakeDiagnostic(SQL_HANDLE_STMT, stmt, outcome);
        outcome.status = kStatusPrepareFailed;
    }
    for (std::size_t i = 0; outcome.status == kStatusOk && i < text.values.size(); ++i) {
        lengths[i] = static_cast<SQLLEN>(text.values[i].size());
        const SQLULEN column = text.values[i].empty() ? 1 : text.values[i].size();
        rc = SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                              column, 0, (SQLPOINTER)text.values[i].data(), lengths[i], &lengths[i]);
        if (!SQL_SUCCEEDED(rc)) {
            TakeDiagnostic(SQL_HANDLE_STMT, stmt, outcome);
            outcome.status = kStatusExecuteFailed;
        }
    }
    if (outcome.status == kStatusOk) {
        rc = SQLExecute(stmt);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            TakeDiagnostic(SQL_HANDLE_STMT, stmt, outcome);
            outcome.status = kStatusExecuteFailed;
        }
    }
    SQLSMALLINT columns = 0;
    if (outcome.status == kStatusOk && SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)) && columns > 0) {
        hasResultSet = true;
        std::string field;
        while (outcome.status == kStatusOk && SQL_SUCCEEDED(rc = SQLFetch(stmt))) {
            if (outcome.rowCount > 0) data += '\r';
            for (SQLSMALLINT c = 1; c <= columns; ++c) {
                if (!ReadColumn(stmt, static_cast<SQLUSMALLINT>(c), field)) {
                    TakeDiagnostic(SQL_HANDLE_STMT, stmt, outcome);
                    outcome.status = kStatusExecuteFailed;
                    break;
                }
                if (c > 1) data += '\t';
                data += field;
            }
            ++outcome.rowCount;
        }
        if (outcome.status == kStatusOk && rc != SQL_NO_DATA) {
            TakeDiagnostic(SQL_HANDLE_STMT, stmt, outcome);
            outcome.status = kStatusExecuteFailed;
        }
    } else if (outcome.status == kStatusOk) {
        SQLLEN affected = 0;
        if (SQL_SUCCEEDED(SQLRowCount(stmt, &affected)) && affected > 0) outcome.rowCount = static_cast<int32>(affected);
    }
    if (outcome.status == kStatusExecuteFailed && ConnectionLost(dbc, outcome)) outcome.status = kStatusConnectionLost;
    // Closed before it is freed: the PostgreSQL driver keeps what a prepared statement that failed
    // while it ran left behind until the statement is closed, and freeing it does not close it.
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

void Execute(void* record) {
    Outcome outcome;
    auto dbc = Read<SQLHDBC>(record, kDbcHandle);
    auto** dataSlot = Read<void**>(record, kExecDataPtr);
    auto* lengthSlot = Read<int32*>(record, kExecDataLenPtr);
    if (dataSlot) *dataSlot = nullptr;
    if (lengthSlot) *lengthSlot = 0;

    std::string statement = Chars(record, kExecFirst, kExecFirstLen);
    const std::string second = Chars(record, kExecSecond, kExecSecondLen);
    if (!second.empty()) statement += (statement.empty() ? "" : " ") + second;

    const auto* table = Read<const unsigned char*>(record, kExecParamTable);
    const int32 count = Read<int32>(record, kExecParamCount);
    std::vector<OdbcNamedValue> params;
    if (!dbc) {
        outcome.status = kStatusNoHandles;
    } else if (statement.find_first_not_of(" \t\r\n") == std::string::npos) {
        outcome.status = kStatusEmptyStatement;
    } else if (count < 0 || count > kMaxParams || (count > 0 && !table)) {
        outcome.status = kStatusBadParameters;
    }
    for (int32 i = 0; outcome.status == kStatusOk && i < count; ++i) {
        const unsigned char* entry = table + static_cast<std::size_t>(i) * kParamEntrySize;
        OdbcNamedValue param{Chars(entry, kParamName, kParamNameLen), Chars(entry, kParamValue, kParamValueLen)};
        if (param.name.empty()) outcome.status = kStatusBadParameters;
        params.push_back(std::move(param));
    }

    std::string data;
    bool hasResultSet = false;
    if (outcome.status == kStatusOk) RunStatement(dbc, BindNamedParameters(statement, params), data, hasResultSet, outcome);
    // A query without rows is "no match"; a row whose fields are empty is data of length 0.
    if (outcome.status == kStatusOk && hasResultSet && outcome.rowCount == 0) outcome.status = kStatusNoRow;
    if (outcome.status == kStatusOk && !data.empty() && dataSlot) {
        void* block = NewTextBlock(data);
        if (!block) {
            outcome.status = kStatusNoMemory;
        } else {
            *dataSlot = block;
            if (lengthSlot) *lengthSlot = static_cast<int32>(data.size());
        }
    }
    WriteResults(record, kResultsOfExecute, outcome);
}

// Entry `index` of the tables of a data source (connected without user id or password); the
// index moves on to the next entry, or becomes -1 past the last one.
void ListEntry(void* record) {
    auto* indexSlot = Read<int32*>(record, kListIndexPtr);
    auto** textSlot = Read<void**>(record, kListTextPtr);
    auto* lengthSlot = Read<int32*>(record, kListTextLenPtr);
    if (textSlot) *textSlot = nullptr;
    if (lengthSlot) *lengthSlot = 0;
    if (!indexSlot || !textSlot || *indexSlot < 0) {
        WriteStatus(record, kStatusBadRecord);
        return;
    }
    Outcome outcome;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    std::vector<std::string> tables;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)) ||
        !SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0)) ||
        !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        outcome.status = kStatusNoHandles;
    } else if (ConnectHandle(env, dbc, Chars(record, kListName, kListNameLen), {}, {}, outcome)) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)) &&
            SQL_SUCCEEDED(SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR*)"TABLE", SQL_NTS))) {
            std::string name;
            while (SQL_SUCCEEDED(SQLFetch(stmt)))
                if (ReadColumn(stmt, 3, name)) tables.push_back(name);
        } else {
            outcome.status = kStatusExecuteFailed;
        }
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
    }
    if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
    if (outcome.status == kStatusOk) {
        const auto index = static_cast<std::size_t>(*indexSlot);
        if (index >= tables.size()) {
            *indexSlot = -1;
        } else if (void* block = NewTextBlock(tables[index])) {
            *textSlot = block;
            if (lengthSlot) *lengthSlot = static_cast<int32>(tables[index].size());
            *indexSlot = index + 1 < tables.size() ? static_cast<int32>(index + 1) : -1;
        } else {
            outcome.status = kStatusNoMemory;
        }
    }
    WriteStatus(record, outcome.status);
}

// The driver manager keeps process-wide state (its ini cache, the drivers it loaded) for the life
// of the process, as it expects to be linked by the application. This module is a plug-in that
// the host unloads at the end of a session, which would unload the driver manager with it and
// drop that state on the floor; the driver manager is therefore pinned in memory on first use.
void PinDriverManager() {
    static const bool pinned = [] {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(&SQLAllocHandle), &info) || !info.dli_fname) return false;
        return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)pinned;
}

}  // namespace

OdbcDataModule::OdbcDataModule(BossObject* boss) : CPMUnknown<IModuleInterface>(boss) { PinDriverManager(); }

void OdbcDataModule::HandleRequest(void* block) {
    if (!block) return;
    void* record = TGPXModuleRequest::GetArgs(block);
    const int32 opcode = TGPXModuleRequest::GetOpcode(block);
    const bool served = opcode == kPresenceOp || opcode == kAllocHandlesOp || opcode == kConnectOp ||
                        opcode == kConnectPromptOp || opcode == kDisconnectOp || opcode == kFreeHandlesOp ||
                        opcode == kListEntryOp || opcode == kExecuteOp;
    if (!served || !record) {
        TGPXModuleRequest::SetResult(block, kModuleNotAnsweredResult);
        return;
    }
    TGPXModuleRequest::SetResult(block, 0);
    if (Read<int16>(record, kVersionOffset) != kRecordVersion) {
        WriteStatus(record, kStatusBadRecord);
        return;
    }
    switch (opcode) {
        case kPresenceOp: WriteStatus(record, kStatusOk); break;
        case kAllocHandlesOp: AllocHandles(record); break;
        case kConnectOp: Connect(record); break;
        case kConnectPromptOp: ConnectWithPrompt(record); break;
        case kDisconnectOp: Disconnect(record); break;
        case kFreeHandlesOp: FreeHandles(record); break;
        case kListEntryOp: ListEntry(record); break;
        case kExecuteOp: Execute(record); break;
        default: break;
    }
}
