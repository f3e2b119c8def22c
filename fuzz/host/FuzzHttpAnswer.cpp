// Fuzz target: answers of an HTTP server to the HTTP data module ("AQML"). A small server on
// 127.0.0.1, run by this target, answers every request of the module with the input bytes as they
// are (status line, headers, body, or anything else) and closes the connection. Through the module
// router, as the data-source engine asks it, the module fetches a record (request 860) and the
// first list entries (request 859). Each request must come back answered with one of the module's
// statuses, never crash, and what it hands back must be well formed: records without empty lines
// or LF, every block of the session's memory service ending in a zero byte after the length given.
//
// All the module's traffic goes to the local server: the proxy variables name it, so that a
// redirect in an answer, to whatever host, comes back here too. The server thread serves only
// while a request runs and stops by itself after a few idle seconds.
#include "FuzzSession.h"

#include "MemoryShims.h"
#include "ModuleRequest.h"
#include "ModuleRouter.h"
#include "../../modules/http/HttpDataModuleRecord.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using fuzzhost::Trap;
namespace R = HttpDataRecord;

// The module's statuses (HttpDataTransfer.h).
constexpr int16 kOk = 0;
constexpr int16 kNoMatch = -10012;
constexpr int16 kTransferFailed = -10044;
constexpr int16 kNoMemory = -10046;
constexpr int16 kServerError = -10047;

constexpr int kIdleStopMs = 5000;       // the server stops after this long without a connection
constexpr int kPollMs = 2;             // how often it looks whether it is to stop
constexpr int kRequestReadMs = 1000;    // how long it waits for a request's head
constexpr size_t kRequestHeadLimit = 1 << 16;

class LocalServer {
public:
    // Listens on 127.0.0.1 at a port the system picks.
    bool Listen() {
        fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fListener < 0) return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fListener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fListener, 16) != 0 ||
            ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        fPort = ntohs(address.sin_port);
        return true;
    }
    int Port() const { return fPort; }

    // Answers every connection with `answer` until Stop.
    void Start(const std::vector<uint8_t>& answer) {
        fAnswer = answer;
        fStop = false;
        fThread = std::thread([this] { Serve(); });
    }
    void Stop() {
        fStop = true;
        if (fThread.joinable()) fThread.join();
    }

private:
    void Serve() {
        int idleMs = 0;
        while (!fStop && idleMs < kIdleStopMs) {
            pollfd listening{fListener, POLLIN, 0};
            if (::poll(&listening, 1, kPollMs) <= 0) {
                idleMs += kPollMs;
                continue;
            }
            idleMs = 0;
            const int client = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            Answer(client);
            ::close(client);
        }
    }

    // Reads the request's head (so that the answer is not lost to a reset), sends the answer and
    // ends the sending side; what the client still sends is read and dropped for a moment.
    void Answer(int client) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < kRequestHeadLimit) {
            pollfd in{client, POLLIN, 0};
            if (::poll(&in, 1, kRequestReadMs) <= 0) break;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<size_t>(n));
        }
        size_t sent = 0;
        while (sent < fAnswer.size()) {
            const ssize_t n = ::send(client, fAnswer.data() + sent, fAnswer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::shutdown(client, SHUT_WR);
        for (int i = 0; i < 4; ++i) {
            pollfd in{client, POLLIN, 0};
            if (::poll(&in, 1, 25) <= 0 || ::recv(client, buffer, sizeof buffer, 0) <= 0) break;
        }
    }

    int fListener = -1;
    int fPort = 0;
    std::vector<uint8_t> fAnswer;
    std::atomic<bool> fStop{false};
    std::thread fThread;
};

struct Record {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(R::kSize, 0);
    Record() { R::SetVersion(bytes.data(), R::kVersion); }
    template <class T>
    void Slot(int slot, T value) { R::SetSlot(bytes.data(), slot, value); }
    void Int(int slot, int32 value) { R::SetIntSlot(bytes.data(), slot, value); }
    int16 Status() const { return R::GetStatus(bytes.data()); }
};

// The six answer places of a request.
struct Answers {
    int16 small = 0;
    void* block = nullptr;
    int32 a = 0, b = 0;
    void* errorText = nullptr;
    int32 errorLength = 0;
    void Attach(Record& r, int first) {
        r.Slot(first + R::kAnswerInt16, &small);
        r.Slot(first + R::kAnswerBlock, &block);
        r.Slot(first + R::kAnswerInt32A, &a);
        r.Slot(first + R::kAnswerInt32B, &b);
        r.Slot(first + R::kAnswerErrorText, &errorText);
        r.Slot(first + R::kAnswerErrorLength, &errorLength);
    }
};

// Sends a request through the router; the module must answer it (block result 0).
int16 Send(int32 opcode, Record& r) {
    TGPXModuleRequest block(kModuleNotAnsweredResult, opcode, r.bytes.data());
    if (SendModuleMessage(kHTTPDataModuleCode, 0, &block) != 0) Trap("the HTTP data module is not on the session");
    if (block.GetResult() != 0) Trap("the module left request " + std::to_string(opcode) + " unanswered");
    return r.Status();
}

// A text block the module handed over: `length` characters and a zero byte, from the session's
// memory service. Frees it and answers its text.
std::string TakeText(void*& block, int32 length, const char* what) {
    if (!block) return {};
    if (length < 0 || GetMemoryBlockSize(block) != length + 1 || static_cast<const char*>(block)[length] != '\0')
        Trap(std::string("the ") + what + " block does not hold its length and a zero byte");
    std::string text(static_cast<const char*>(block), static_cast<size_t>(length));
    FreeMemoryBlock(block);
    block = nullptr;
    return text;
}

struct Connection {
    uint64 env = 0, conn = 0;
    std::string base;
};

Connection& Connected(int port) {
    static Connection c;
    if (c.conn != 0) return c;
    c.base = "http://127.0.0.1:" + std::to_string(port) + "/rows";
    Record alloc;
    Answers a;
    alloc.Slot(R::Alloc::kEnvOut, &c.env);
    alloc.Slot(R::Alloc::kConnOut, &c.conn);
    a.Attach(alloc, R::Alloc::kAnswers);
    if (Send(R::kAllocHandlesOp, alloc) != kOk || c.conn == 0) Trap("the module gave no handles");

    static const std::string user = "fuzz-user", password = "fuzz-password";
    Record connect;
    Answers b;
    connect.Slot(R::Connect::kEnv, c.env);
    connect.Slot(R::Connect::kConn, c.conn);
    connect.Slot(R::Connect::kName, c.base.data());
    connect.Int(R::Connect::kNameLen, static_cast<int32>(c.base.size()));
    connect.Slot(R::Connect::kUser, user.data());
    connect.Int(R::Connect::kUserLen, static_cast<int32>(user.size()));
    connect.Slot(R::Connect::kPassword, password.data());
    connect.Int(R::Connect::kPasswordLen, static_cast<int32>(password.size()));
    b.Attach(connect, R::Connect::kAnswers);
    if (Send(R::kConnectOp, connect) != kOk) Trap("the module did not connect to the local server");
    return c;
}

// Records as the module hands them over: CR between records, none at either end, no empty
// record, no LF anywhere.
void CheckRecords(const std::string& records) {
    if (records.empty()) Trap("the module handed over an empty data block");
    if (records.find('\n') != std::string::npos) Trap("the module's records hold an LF");
    if (records.front() == '\r' || records.back() == '\r' || records.find("\r\r") != std::string::npos)
        Trap("the module's records hold an empty record");
}

void FetchRecord(const Connection& c) {
    static const std::string statement = "row by key", name = "<SEARCH_KEY>", key = "A1";
    std::vector<unsigned char> table(R::kParamEntrySize * R::kMaxParams, 0);
    R::Write(table.data(), R::kParamNameOffset, name.data());
    R::Write(table.data(), R::kParamNameLengthOffset, static_cast<int32>(name.size()));
    R::Write(table.data(), R::kParamValueOffset, key.data());
    R::Write(table.data(), R::kParamValueLengthOffset, static_cast<int32>(key.size()));
    void* data = nullptr;
    int32 length = 0;
    Record r;
    Answers a;
    r.Slot(R::Execute::kEnv, c.env);
    r.Slot(R::Execute::kConn, c.conn);
    r.Slot(R::Execute::kStatement, statement.data());
    r.Int(R::Execute::kStatementLen, static_cast<int32>(statement.size()));
    r.Slot(R::Execute::kParams, table.data());
    r.Int(R::Execute::kParamCount, 1);
    r.Slot(R::Execute::kDataOut, &data);
    r.Slot(R::Execute::kLengthOut, &length);
    a.Attach(r, R::Execute::kAnswers);
    const int16 status = Send(R::kExecuteOp, r);

    const std::string records = TakeText(data, length, "data");
    const std::string error = TakeText(a.errorText, a.errorLength, "error text");
    if (a.block) Trap("the fetch answered a block in a place it never fills");
    switch (status) {
        case kOk:
            if (!records.empty()) CheckRecords(records);
            if (!error.empty()) Trap("a fetch that succeeded answered an error text");
            break;
        case kNoMatch:
        case kTransferFailed:
        case kServerError:
        case kNoMemory:
            if (!records.empty()) Trap("a failed fetch handed over data");
            break;
        default:
            Trap("the fetch answered the status " + std::to_string(status));
    }
}

void ListEntries(const Connection& c) {
    for (int32 wanted = 0; wanted < 2; ++wanted) {
        int32 index = wanted;
        void* text = nullptr;
        int32 length = 0;
        Record r;
        r.Slot(R::ListItem::kIndex, &index);
        r.Slot(R::ListItem::kName, c.base.data());
        r.Int(R::ListItem::kNameLen, static_cast<int32>(c.base.size()));
        r.Slot(R::ListItem::kTextOut, &text);
        r.Slot(R::ListItem::kLengthOut, &length);
        const int16 status = Send(R::kListItemOp, r);
        const std::string entry = TakeText(text, length, "list entry");
        if (status != kOk) {
            if (status != kTransferFailed && status != kServerError && status != kNoMemory)
                Trap("the list request answered the status " + std::to_string(status));
            if (!entry.empty()) Trap("a failed list request handed over an entry");
            return;
        }
        if (index == -1) return;  // past the last entry
        if (index != wanted) Trap("the list request changed the index to " + std::to_string(index));
        if (entry.find_first_of("\r\n") != std::string::npos) Trap("a list entry holds a line end");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static LocalServer server;
    static bool ready = false;
    if (!ready) {
        if (!server.Listen()) Trap("the local server cannot listen on 127.0.0.1");
        // Every request the module makes, wherever a redirect points, goes to the local server.
        const std::string proxy = "http://127.0.0.1:" + std::to_string(server.Port());
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::setenv(name, proxy.c_str(), 1);
        for (const char* name : {"no_proxy", "NO_PROXY", "HTTP_PROXY"}) ::unsetenv(name);
        fuzzhost::StartSession({{VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR, VRQ_MODULES_DIR}});
        ready = true;
    }
    const Connection& c = Connected(server.Port());
    server.Start(std::vector<uint8_t>(data, data + size));
    FetchRecord(c);
    ListEntries(c);
    server.Stop();
    for (const std::string& text : HostSession::TakeStrictViolations()) Trap("strict mode: " + text);
    return 0;
}
