// The HTTP data module's request handler: reads the argument record's slots, runs the request and
// answers in the record and the places its pointers name.
#include "HttpDataModule.h"

#include "DataProtection.h"
#include "HttpDataModuleRecord.h"
#include "IVLMMemoryAlloc.h"
#include "ISession.h"
#include "ModuleRequest.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace R = HttpDataRecord;

namespace {

// The characters of a (pointer, int32 length) pair; false for a negative length or a missing
// pointer with a positive length.
bool ReadText(const char* chars, int32 length, std::string& out) {
    // Cleared first, so after a false return the caller holds an empty string and no text from an
    // earlier read. Length 0 passes even with a null pointer and gives an empty text.
    out.clear();
    if (length < 0 || (length > 0 && !chars)) return false;
    if (length > 0) out.assign(chars, static_cast<std::size_t>(length));
    return true;
}

bool ReadTextSlots(const void* record, int charsSlot, int lengthSlot, std::string& out) {
    return ReadText(R::GetSlot<const char*>(record, charsSlot), R::GetIntSlot(record, lengthSlot), out);
}

// Copies `text` and a terminating zero byte into a new block of the session's memory service,
// which the sender frees; the length the sender gets counts the text alone, as the ODBC module's.
int16 NewTextBlock(const std::string& text, void*& block) {
    // Set to null before the first check, so each failing return leaves the caller without a
    // block.
    block = nullptr;
    // The terminating zero needs one byte more than the text, and the size is passed on as int32.
    // The longest text accepted is therefore 2147483646 bytes. "abc" takes a block of 4 bytes, and
    // the callers report length 3.
    if (text.size() >= static_cast<std::size_t>(INT32_MAX)) return kHttpDataNoMemory;
    InterfacePtr<IVLMMemoryAlloc> memory(GetExecutionContextSession(), UseDefaultIID());
    if (!memory) return kHttpDataNoMemory;
    block = memory->Allocate(static_cast<int32>(text.size() + 1));
    if (!block) return kHttpDataNoMemory;
    if (!text.empty()) std::memcpy(block, text.data(), text.size());
    static_cast<char*>(block)[text.size()] = '\0';
    return kHttpDataOk;
}

// Writes through one of the six answer pointers; a null pointer means the value is skipped.
// Callers spell out T because it sets how many bytes are written into the sender's variable: int16
// for kAnswerInt16, int32 for the two kAnswerInt32 places.
template <class T>
void Answer(void* record, int firstAnswerSlot, int which, T value) {
    if (T* place = R::GetSlot<T*>(record, firstAnswerSlot + which)) *place = value;
}

// Fills the answer places of a failed request with its error text (when it has one).
void AnswerErrorText(void* record, int firstAnswerSlot, const std::string& text) {
    // For the execute request the first answer slot is 12, so the text's place is slot 16 and its
    // length's is slot 17. The text is checked before a block is made, so no block is allocated
    // that could not be handed over.
    void** blockPlace = R::GetSlot<void**>(record, firstAnswerSlot + R::kAnswerErrorText);
    if (text.empty() || !blockPlace) return;
    void* block = nullptr;
    // Without memory both places stay untouched, and the caller still returns the status of the
    // failure it was reporting.
    if (NewTextBlock(text, block) != kHttpDataOk) return;
    *blockPlace = block;
    Answer<int32>(record, firstAnswerSlot, R::kAnswerErrorLength, static_cast<int32>(text.size()));
}

// A parameter name as it goes into the query: without the angle brackets that the engine's
// names carry ("<SEARCH_KEY>" becomes "SEARCH_KEY").
std::string QueryName(const std::string& name) {
    // The size test keeps front() and back() away from an empty string. Both brackets must be
    // there: "<A" stays as it is, while "<>" becomes an empty name.
    if (name.size() >= 2 && name.front() == '<' && name.back() == '>') return name.substr(1, name.size() - 2);
    return name;
}

// Lowers the text but not the prefix, so `prefix` must be given in lower case or it cannot match.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can have.
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

HttpDataModule::HttpDataModule(BossObject* boss) : CPMUnknown<IModuleInterface>(boss) {}

// Runs each entry through Forget before the map releases its strings, so credentials of
// connections still open at shutdown are wiped too.
HttpDataModule::~HttpDataModule() {
    for (auto& entry : fConnections) Forget(entry.second);
}

// Leaves `env` alone: the entry stays in the map under its handles, and a later connect request
// can fill it again.
void HttpDataModule::Forget(Connection& c) {
    c.connected = false;
    DataProtection::Wipe(c.password);
    DataProtection::Wipe(c.user);
    c.base.clear();
}

// The map is keyed by the connection handle alone, so the environment handle is compared
// separately; a pair mixed from two allocations finds nothing. The pointer stays valid until that
// entry is erased, as std::map does not move its nodes.
HttpDataModule::Connection* HttpDataModule::Find(uint64 env, uint64 conn) {
    auto it = fConnections.find(conn);
    if (it == fConnections.end() || it->second.env != env) return nullptr;
    return &it->second;
}

void HttpDataModule::HandleRequest(void* block) {
    if (!block) return;
    void* const record = TGPXModuleRequest::GetArgs(block);
    const int32 opcode = TGPXModuleRequest::GetOpcode(block);
    // The version is checked before any argument slot is read, because the slot positions used
    // below hold for this version of the record.
    if (!record || R::GetVersion(record) != R::kVersion) return;
    if (opcode < R::kPresenceOp || opcode > R::kExecuteOp) return;

    int16 status = kHttpDataOk;
    switch (opcode) {
        case R::kPresenceOp:
            break;
        case R::kAllocHandlesOp:
            status = AllocHandles(record);
            break;
        // A text that can't be read does not end the case early. The bad status goes into Connect,
        // which hands it back unchanged, so both outcomes reach the Wipe of the local password
        // copy below.
        case R::kConnectOp: {
            std::string name, user, password;
            if (!ReadTextSlots(record, R::Connect::kName, R::Connect::kNameLen, name) ||
                !ReadTextSlots(record, R::Connect::kUser, R::Connect::kUserLen, user) ||
                !ReadTextSlots(record, R::Connect::kPassword, R::Connect::kPasswordLen, password))
                status = kHttpDataBadRequest;
            status = Connect(record, status, name, user, password, R::GetSlot<uint64>(record, R::Connect::kEnv),
                             R::GetSlot<uint64>(record, R::Connect::kConn));
            DataProtection::Wipe(password);
            break;
        }
        case R::kConnectWithPromptOp:
            status = ConnectWithPrompt(record);
            break;
        case R::kDisconnectOp:
            status = DisconnectOp(record);
            break;
        case R::kFreeHandlesOp:
            status = FreeHandlesOp(record);
            break;
        case R::kListItemOp:
            status = ListItem(record);
            break;
        case R::kExecuteOp:
            status = Execute(record);
            break;
        default:
            return;  // 851, 853, 856: no such request
    }
    // The two results are separate: the record's status tells how the request went, while the
    // block's result becomes 0 even for a failed one.
    R::SetStatus(record, status);
    TGPXModuleRequest::SetResult(block, 0);
}

int16 HttpDataModule::AllocHandles(void* record) {
    auto* envOut = R::GetSlot<uint64*>(record, R::Alloc::kEnvOut);
    auto* connOut = R::GetSlot<uint64*>(record, R::Alloc::kConnOut);
    // Checked before any number is used up or an entry made, so a refused request leaves no entry
    // whose handles nobody knows.
    if (!envOut || !connOut) return kHttpDataBadRequest;
    Connection c;
    // Both handles come from one counter that starts at 1: the first request gets 1 and 2, the
    // second 3 and 4. The 0 that FreeHandlesOp writes back thus matches no entry.
    c.env = fNextHandle++;
    const uint64 conn = fNextHandle++;
    fConnections[conn] = c;
    *envOut = c.env;
    *connOut = conn;
    return kHttpDataOk;
}

int16 HttpDataModule::Connect(void*, int16 status, const std::string& name, const std::string& user,
                              const std::string& password, uint64 env, uint64 conn) {
    if (status != 0) return status;
    Connection* c = Find(env, conn);
    if (!c) return kHttpDataNotConnected;
    // Comes before Forget, so a refused name leaves an existing connection open with its old
    // source and credentials. No request is sent here; wrong credentials or an unreachable server
    // show up only in Execute.
    if (const int16 checked = CheckHttpDataSource(name)) return checked;
    Forget(*c);
    c->base = name;
    c->user = user;
    c->password = password;
    c->connected = true;
    return kHttpDataOk;
}

// This module has no login dialog of its own: the values the sender offers are taken as they
// are (and left in place), and the connection is opened with them as by request 854.
int16 HttpDataModule::ConnectWithPrompt(void* record) {
    // The slots of this request hold the addresses of the sender's character pointer and length,
    // one level more than in request 854. Both addresses are tested before they are followed;
    // ReadText then checks the values themselves.
    auto read = [record](int charsSlot, int lengthSlot, std::string& out) {
        auto* chars = R::GetSlot<const char**>(record, charsSlot);
        auto* length = R::GetSlot<const int32*>(record, lengthSlot);
        if (!chars || !length) return false;
        return ReadText(*chars, *length, out);
    };
    std::string name, user, password;
    int16 status = kHttpDataOk;
    if (!read(R::Prompt::kName, R::Prompt::kNameLen, name) || !read(R::Prompt::kUser, R::Prompt::kUserLen, user) ||
        !read(R::Prompt::kPassword, R::Prompt::kPasswordLen, password))
        status = kHttpDataBadRequest;
    status = Connect(record, status, name, user, password, R::GetSlot<uint64>(record, R::Prompt::kEnv),
                     R::GetSlot<uint64>(record, R::Prompt::kConn));
    DataProtection::Wipe(password);
    return status;
}

int16 HttpDataModule::DisconnectOp(void* record) {
    Connection* c = Find(R::GetSlot<uint64>(record, R::Disconnect::kEnv), R::GetSlot<uint64>(record, R::Disconnect::kConn));
    if (!c) return kHttpDataNotConnected;
    // The entry stays in the map, so the handles can be connected again without a new allocation,
    // and a second disconnect also returns kHttpDataOk. Until then Execute refuses them because
    // `connected` is false.
    Forget(*c);
    return kHttpDataOk;
}

int16 HttpDataModule::FreeHandlesOp(void* record) {
    auto* env = R::GetSlot<uint64*>(record, R::FreeHandles::kEnvIn);
    auto* conn = R::GetSlot<uint64*>(record, R::FreeHandles::kConnIn);
    if (!env || !conn) return kHttpDataBadRequest;
    // Looks the entry up itself instead of through Find because erase needs the iterator. An open
    // connection is accepted too, without a disconnect request before it.
    auto it = fConnections.find(*conn);
    if (it == fConnections.end() || it->second.env != *env) return kHttpDataNotConnected;
    Forget(it->second);
    fConnections.erase(it);
    *env = 0;
    *conn = 0;
    return kHttpDataOk;
}

// Entry `index` of the list the data source gives for the statement menus: the lines of the
// answer to GET <base>?list=1, asked without credentials. Past the last entry the index becomes -1.
int16 HttpDataModule::ListItem(void* record) {
    auto* index = R::GetSlot<int32*>(record, R::ListItem::kIndex);
    auto* textOut = R::GetSlot<void**>(record, R::ListItem::kTextOut);
    auto* lengthOut = R::GetSlot<int32*>(record, R::ListItem::kLengthOut);
    std::string name;
    // All places are checked before the server is asked, so a malformed record costs no transfer.
    if (!index || !textOut || !lengthOut || !ReadTextSlots(record, R::ListItem::kName, R::ListItem::kNameLen, name))
        return kHttpDataBadRequest;
    std::string url;
    int16 status = BuildHttpDataUrl(kHttpDataOk, name, {{"list", "1"}}, url);
    HttpDataAnswer answer;
    // The whole list is fetched again for each entry: a sender walking three entries makes four
    // requests, the last one to learn that the list has ended.
    if (status == kHttpDataOk) status = HttpDataGet(url, "", "", fLimits, answer);
    if (status != kHttpDataOk) return status;
    // Unlike in Execute, a 404 has no meaning of its own here and counts as a server error.
    if (answer.responseCode < 200 || answer.responseCode > 299) return kHttpDataServerError;

    // Read as plain lines whatever the content type says, so commas and quotes stay part of the
    // entry.
    const std::string records = HttpDataToRecords(answer.body, false);
    int32 at = 0;
    std::size_t start = 0;
    // With records "a\rb", index 1 skips "a" and returns "b", whose `end` is npos because no CR
    // follows the last record. Index 2 runs out there and leaves by the break. An empty list or a
    // negative index also ends at -1, with status kHttpDataOk.
    while (!records.empty()) {
        const std::size_t end = records.find('\r', start);
        if (at == *index) {
            void* block = nullptr;
            const std::string item = records.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (const int16 s = NewTextBlock(item, block)) return s;
            *textOut = block;
            *lengthOut = static_cast<int32>(item.size());
            return kHttpDataOk;
        }
        if (end == std::string::npos) break;
        start = end + 1;
        ++at;
    }
    *index = -1;
    return kHttpDataOk;
}

int16 HttpDataModule::Execute(void* record) {
    namespace E = R::Execute;
    Connection* c = Find(R::GetSlot<uint64>(record, E::kEnv), R::GetSlot<uint64>(record, E::kConn));
    if (!c || !c->connected) return kHttpDataNotConnected;
    auto* dataOut = R::GetSlot<void**>(record, E::kDataOut);
    auto* lengthOut = R::GetSlot<int32*>(record, E::kLengthOut);

    std::string name, statement, second;
    if (!ReadTextSlots(record, E::kName, E::kNameLen, name) ||
        !ReadTextSlots(record, E::kStatement, E::kStatementLen, statement) ||
        !ReadTextSlots(record, E::kSecond, E::kSecondLen, second))
        return kHttpDataBadRequest;
    // The credentials of a connection go to its own source only.
    if (!name.empty() && name != c->base) return kHttpDataBadSource;

    HttpDataParams query;
    if (!statement.empty()) query.emplace_back("request", statement);
    if (!second.empty()) query.emplace_back("request2", second);
    const auto* table = R::GetSlot<const unsigned char*>(record, E::kParams);
    const int32 count = R::GetIntSlot(record, E::kParamCount);
    // The count is bounded before the loop because it decides how far the table is read. A null
    // table is accepted when the count is 0.
    if (count < 0 || count > R::kMaxParams || (count > 0 && !table)) return kHttpDataBadRequest;
    for (int32 i = 0; i < count; ++i) {
        // Entry 2, for example, starts at byte 96. The fields are copied out by offset, so the
        // table needs no alignment.
        const unsigned char* entry = table + std::size_t(i) * R::kParamEntrySize;
        std::string pname, pvalue;
        if (!ReadText(R::Read<const char*>(entry, R::kParamNameOffset), R::Read<int32>(entry, R::kParamNameLengthOffset),
                      pname) ||
            !ReadText(R::Read<const char*>(entry, R::kParamValueOffset),
                      R::Read<int32>(entry, R::kParamValueLengthOffset), pvalue))
            return kHttpDataBadRequest;
        query.emplace_back(QueryName(pname), pvalue);
    }

    std::string url;
    // Built from the connection's own base; the name in the record was only compared with it, and
    // may be empty.
    int16 status = BuildHttpDataUrl(kHttpDataOk, c->base, query, url);
    if (status != kHttpDataOk) return status;
    HttpDataAnswer answer;
    status = HttpDataGet(url, c->user, c->password, fLimits, answer);
    // Written before the status is looked at, so the sender's places are set on failure too. They
    // then hold 0, because HttpDataGet resets the answer and fills in the code only after a
    // completed transfer.
    Answer<int16>(record, E::kAnswers, R::kAnswerInt16, static_cast<int16>(answer.responseCode));
    Answer<int32>(record, E::kAnswers, R::kAnswerInt32A, static_cast<int32>(answer.responseCode));
    if (status == kHttpDataTransferFailed) {
        AnswerErrorText(record, E::kAnswers, answer.errorText);
        return status;
    }
    if (status != kHttpDataOk) return status;
    // Must come before the general range test, which would turn a 404 into kHttpDataServerError.
    if (answer.responseCode == 404) return kHttpDataNoMatch;
    if (answer.responseCode < 200 || answer.responseCode > 299) {
        AnswerErrorText(record, E::kAnswers, "HTTP status " + std::to_string(answer.responseCode));
        return kHttpDataServerError;
    }

    // A prefix test, since the header may carry parameters: "Text/CSV; charset=utf-8" counts as
    // CSV. Other types are taken as tab-separated text.
    const bool csv = StartsWithNoCase(answer.contentType, "text/csv");
    const std::string records = HttpDataToRecords(answer.body, csv);
    // An answer without rows is a success that leaves the sender's data pointer and length as they
    // were. Testing the places here also avoids a block that nobody would receive.
    if (records.empty() || !dataOut || !lengthOut) return kHttpDataOk;
    void* block = nullptr;
    if (const int16 s = NewTextBlock(records, block)) return s;
    *dataOut = block;
    *lengthOut = static_cast<int32>(records.size());
    return kHttpDataOk;
}
