// The HTTP data module as the data-source engine reaches it: loaded from the modules folder,
// addressed through the module router under "AQML", with argument records built byte by byte.
// Requests go to a small HTTP server on 127.0.0.1 that the test starts (http_data_server.py).
#include "HostFixture.h"
#include "TestHttpServer.h"

#include "MemoryShims.h"
#include "ModuleRequest.h"
#include "ModuleRouter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// What http_data_server.py expects and serves.
const std::string kUser = "merge-user";
const std::string kPassword = "s3cret-P@ss";
// base64 of "merge-user:s3cret-P@ss", as a basic-authentication header would carry it.
const std::string kPasswordBase64 = "bWVdZ8VrpYPurzxgU6QvUHUrJYQvsg==";
// Each character here would change a URL if it were sent raw: "&" would start another parameter,
// "#" would cut off the rest as a fragment, and the space and quotes need escaping.
const std::string kOddKey = "&x=1#frag '\"";

// The module's status codes the engine draws outcomes from.
constexpr int16 kNotConnected = -10009;
constexpr int16 kNoMatch = -10012;
// Answered in two cases: connecting to a source that is not http or https, and executing with a
// name that differs from the connected source.
constexpr int16 kBadSource = -10041;
// Covers transfers that gave no usable answer, such as a refused connection or a body over the
// size cap. An answer with an HTTP error status, such as 401 or 500, gives kServerError instead.
constexpr int16 kTransferFailed = -10044;
constexpr int16 kServerError = -10047;

constexpr int kSlot = 8;  // argument slots start at byte 8, 8 bytes each


// One argument record of 160 bytes, version 1, with slots set by index.
struct ArgRecord {
    // Starts zeroed, so a slot that a test leaves unset reads as null or 0. Put does not check
    // bounds: the last whole slot is index 18, at bytes 152 to 159.
    std::vector<unsigned char> bytes = std::vector<unsigned char>(160, 0);
    ArgRecord() { Put<int16>(0, 1); }
    template <class T>
    void Put(std::size_t offset, T value) { std::memcpy(bytes.data() + offset, &value, sizeof(T)); }
    // Writes only as many bytes as T has, so lengths are cast to int32 first. Slot(7, int32) fills
    // bytes 64 to 67 and leaves 68 to 71 zero. Passing a pointer stores the address itself, which
    // is how the module gets a place to write an answer.
    template <class T>
    void Slot(int index, T value) { Put(kSlot + std::size_t(index) * 8, value); }
    // The status is the int16 at bytes 2 and 3, right after the version. It is separate from the
    // result that Send returns.
    int16 Status() const {
        int16 s;
        std::memcpy(&s, bytes.data() + 2, sizeof s);
        return s;
    }
};

// The six answer places of a request.
struct Answers {
    int16 a = 0;
    void* block = nullptr;
    int32 b = 0, c = 0;
    void* errorText = nullptr;
    int32 errorLength = 0;
    // Fills six consecutive slots with the addresses of this object's own members, so the object
    // must stay in place until Send has returned. The first slot can be 13 at most, since 13 + 5
    // is the last slot of the record.
    void Attach(ArgRecord& r, int first) {
        r.Slot(first, &a);
        r.Slot(first + 1, &block);
        r.Slot(first + 2, &b);
        r.Slot(first + 3, &c);
        r.Slot(first + 4, &errorText);
        r.Slot(first + 5, &errorLength);
    }
};

// The name carries its angle brackets, as in "<SEARCH_KEY>"; the request that reaches the server
// has them removed.
struct Param {
    std::string name, value;
};

// Holds copies, so it stays valid after the module's blocks are freed. hasData tells a missing
// data block from an empty text, which both leave data empty.
struct ExecuteResult {
    int32 result = 0;
    int16 status = 0;
    std::string data;
    bool hasData = false;
    std::string errorText;
};

class HttpModuleTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        std::vector<std::string> files = DataMergePlugIns();
        files.push_back(Module("VRQ HTTP Data Module"));
        return files;
    }

    void SetUp() override {
        // Requests must reach the test server directly, never a proxy of the surroundings.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(name);
        HostFixture::SetUp();
        std::string problem;
        ASSERT_TRUE(fServer.Start(problem)) << problem;
    }
    // Runs in the reverse order of SetUp. GoogleTest calls it even when SetUp failed, so Stop can
    // also meet a server that did not start.
    void TearDown() override {
        fServer.Stop();
        HostFixture::TearDown();
    }

    // Sends through the router as the engine's client does: preset -1, the record as args.
    int32 Send(int32 opcode, ArgRecord& r) {
        // The result is preset to "not answered", so a request that no module handles comes back
        // with that value. The module writes its status and answers through the record, which must
        // outlive this call.
        TGPXModuleRequest block(kModuleNotAnsweredResult, opcode, r.bytes.data());
        EXPECT_EQ(SendModuleMessage(kHTTPDataModuleCode, 0, &block), 0) << "the module is on the session";
        return block.GetResult();
    }

    // Takes over a block that the module allocated: copies the text, checks the block, frees it
    // and nulls the caller's pointer so that it cannot be freed twice. A null block gives an empty
    // string, whatever the length. A text of 20 bytes must come in a block of 21.
    std::string TakeBlock(void*& block, int32 length) {
        if (!block) return {};
        std::string text(static_cast<const char*>(block), static_cast<std::size_t>(length));
        // A block of the session's memory service, the text and a terminating zero byte.
        EXPECT_EQ(GetMemoryBlockSize(block), length + 1);
        EXPECT_EQ(static_cast<const char*>(block)[length], '\0');
        FreeMemoryBlock(block);
        block = nullptr;
        return text;
    }

    // Passes the addresses of fEnv and fConn so that the module can store the new handles there.
    // The later requests pass the values, so this must come first.
    void Alloc() {
        ArgRecord r;
        Answers a;
        r.Slot(0, &fEnv);
        r.Slot(1, &fConn);
        a.Attach(r, 2);
        ASSERT_EQ(Send(852, r), 0);
        ASSERT_EQ(r.Status(), 0);
        ASSERT_NE(fEnv, 0u);
        ASSERT_NE(fConn, 0u);
    }

    // Returns the record's status. A 0 does not show that the server was reached or the password
    // accepted: both come out only at the next Execute. Calling it again on the same handles
    // switches them to the new source.
    int16 Connect(const std::string& base, const std::string& user = kUser, const std::string& password = kPassword) {
        ArgRecord r;
        Answers a;
        r.Slot(0, fEnv);
        r.Slot(1, fConn);
        r.Slot(2, base.data());
        r.Slot(3, static_cast<int32>(base.size()));
        r.Slot(4, user.data());
        r.Slot(5, static_cast<int32>(user.size()));
        r.Slot(6, password.data());
        r.Slot(7, static_cast<int32>(password.size()));
        a.Attach(r, 8);
        EXPECT_EQ(Send(854, r), 0);
        return r.Status();
    }

    int16 Simple(int32 opcode) {
        ArgRecord r;
        Answers a;
        // Request 858 gets the addresses of the handles because it sets them to zero; the other
        // requests sent through here only read them.
        if (opcode == 858) {
            r.Slot(0, &fEnv);
            r.Slot(1, &fConn);
        } else {
            r.Slot(0, fEnv);
            r.Slot(1, fConn);
        }
        a.Attach(r, 2);
        EXPECT_EQ(Send(opcode, r), 0);
        return r.Status();
    }

    ExecuteResult Execute(const std::string& statement, const std::vector<Param>& params, const std::string& name = {}) {
        ArgRecord r;
        Answers a;
        // Room for 16 parameters of 48 bytes each, so callers must not pass more. In an entry the
        // name pointer is at byte 0, its length at 8, the value pointer at 16 and its length at
        // 24; the second entry's value pointer is thus at byte 64. The entries point into
        // `params`, which outlives the Send below.
        std::vector<unsigned char> table(768, 0);
        for (std::size_t i = 0; i < params.size(); ++i) {
            unsigned char* e = table.data() + i * 48;
            const char* n = params[i].name.data();
            const char* v = params[i].value.data();
            const int32 nl = static_cast<int32>(params[i].name.size());
            const int32 vl = static_cast<int32>(params[i].value.size());
            std::memcpy(e, &n, 8);
            std::memcpy(e + 8, &nl, 4);
            std::memcpy(e + 16, &v, 8);
            std::memcpy(e + 24, &vl, 4);
        }
        void* data = nullptr;
        int32 length = 0;
        r.Slot(0, fEnv);
        r.Slot(1, fConn);
        r.Slot(2, name.data());
        r.Slot(3, static_cast<int32>(name.size()));
        r.Slot(4, statement.data());
        r.Slot(5, static_cast<int32>(statement.size()));
        r.Slot(8, table.data());
        r.Slot(9, static_cast<int32>(params.size()));
        r.Slot(10, &data);
        r.Slot(11, &length);
        a.Attach(r, 12);
        ExecuteResult out;
        out.result = Send(860, r);
        out.status = r.Status();
        // Must be read before TakeBlock, which sets the pointer to null.
        out.hasData = data != nullptr;
        out.data = TakeBlock(data, length);
        out.errorText = TakeBlock(a.errorText, a.errorLength);
        EXPECT_EQ(a.block, nullptr);
        return out;
    }

    ExecuteResult Fetch(const std::string& key) { return Execute("row by key", {{"<SEARCH_KEY>", key}}); }

    testing_helpers::TestHttpServer fServer{(std::filesystem::path(VRQ_TEST_SCRIPTS_DIR) / "http_data_server.py").string()};
    uint64 fEnv = 0;
    uint64 fConn = 0;
};

TEST_F(HttpModuleTest, PresenceAnswersZeroThroughTheRouter) {
    ArgRecord r;
    // A status other than 0 is planted first, so that the 0 checked below must have been written
    // by the module.
    r.Put<int16>(2, 77);
    EXPECT_EQ(Send(850, r), 0);
    EXPECT_EQ(r.Status(), 0);
    // Requests that do not exist stay unanswered.
    ArgRecord other;
    EXPECT_EQ(Send(851, other), kModuleNotAnsweredResult);
    EXPECT_EQ(Send(810, other), kModuleNotAnsweredResult);
}

TEST_F(HttpModuleTest, ConnectExecuteDisconnectFree) {
    Alloc();
    ASSERT_EQ(Connect(fServer.Url("/rows")), 0);

    // CSV rows come back with TAB between fields and quoting undone.
    ExecuteResult a1 = Fetch("A1");
    EXPECT_EQ(a1.result, 0);
    EXPECT_EQ(a1.status, 0);
    EXPECT_EQ(a1.data, "A1\tAlpha, the first\t10");
    EXPECT_EQ(Fetch("B2").data, "B2\tBeta \"quoted\"\t20");

    ExecuteResult none = Fetch("ZZ");
    EXPECT_EQ(none.status, kNoMatch);
    EXPECT_FALSE(none.hasData);

    // Another source than the connection's gets neither the request nor the credentials.
    EXPECT_EQ(Execute("x", {}, fServer.Url("/echo")).status, kBadSource);

    EXPECT_EQ(Simple(857), 0);
    // The handles still exist after 857 but no longer have a connection; only 858 below gives them
    // up.
    EXPECT_EQ(Fetch("A1").status, kNotConnected);
    EXPECT_EQ(Simple(858), 0);
    EXPECT_EQ(fEnv, 0u);
    EXPECT_EQ(fConn, 0u);
    EXPECT_EQ(Connect(fServer.Url("/rows")), kNotConnected) << "freed handles are gone";
}

TEST_F(HttpModuleTest, OddKeyArrivesPercentEncodedAndMatchesAsPlainValue) {
    Alloc();
    ASSERT_EQ(Connect(fServer.Url("/echo")), 0);
    ExecuteResult echo = Execute("select * where k = ?", {{"<SEARCH_KEY>", kOddKey}, {"<RECORD_NUMBER>", "7"}});
    ASSERT_EQ(echo.status, 0);
    const std::string expectedRaw = "raw\trequest=select%20%2A%20where%20k%20%3D%20%3F"
                                    "&SEARCH_KEY=%26x%3D1%23frag%20%27%22&RECORD_NUMBER=7";
    // libcurl may write the hex digits of an escape in either case.
    const std::size_t firstEnd = echo.data.find('\r');
    std::string raw = echo.data.substr(0, firstEnd);
    for (char& ch : raw) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::string expectedUpper = expectedRaw;
    for (char& ch : expectedUpper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(raw, expectedUpper);
    EXPECT_EQ(echo.data.substr(firstEnd),
              "\rauth\tok\rrequest\tselect * where k = ?\rSEARCH_KEY\t" + kOddKey + "\rRECORD_NUMBER\t7");

    ASSERT_EQ(Connect(fServer.Url("/rows")), 0);
    EXPECT_EQ(Fetch(kOddKey).data, kOddKey + "\tOdd key\t30");
}

TEST_F(HttpModuleTest, PasswordNeverAppearsInAnyOutput) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Alloc();
    std::vector<ExecuteResult> results;
    ASSERT_EQ(Connect(fServer.Url("/echo")), 0);
    results.push_back(Execute("q", {{"<SEARCH_KEY>", "A1"}}));
    ASSERT_EQ(Connect(fServer.Url("/fail")), 0);
    results.push_back(Execute("q", {}));
    // Connecting succeeds although nothing listens there, because the transfer is first tried by
    // Execute.
    ASSERT_EQ(Connect("http://127.0.0.1:1/nothing-listens"), 0);
    results.push_back(Execute("q", {}));
    ASSERT_EQ(Connect(fServer.Url("/rows"), kUser, "wrong"), 0);
    results.push_back(Execute("q", {{"<SEARCH_KEY>", "A1"}}));
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

    // Without this check the test could pass simply because the password was never used.
    EXPECT_NE(results[0].data.find("auth\tok"), std::string::npos) << "the password reached the server";
    EXPECT_EQ(results[1].status, kServerError);
    EXPECT_EQ(results[1].errorText, "HTTP status 500");
    EXPECT_EQ(results[2].status, kTransferFailed);
    // The wording is libcurl's own error text, so this expectation depends on the library.
    EXPECT_EQ(results[2].errorText, "Couldn't connect to server");
    EXPECT_EQ(results[3].status, kServerError);
    EXPECT_EQ(results[3].errorText, "HTTP status 401");
    std::string everything = printed;
    for (const ExecuteResult& r : results) everything += r.data + r.errorText;
    for (const auto& alert : AlertLog::Entries()) everything += alert.text;
    EXPECT_EQ(everything.find(kPassword), std::string::npos);
    EXPECT_EQ(everything.find(kPasswordBase64), std::string::npos);
}

TEST_F(HttpModuleTest, SourcesAndAnswersOfEveryKind) {
    Alloc();
    // Only http and https sources.
    for (const std::string bad : {"ftp://127.0.0.1/x", "file:///etc/passwd", "not a url", ""})
        EXPECT_EQ(Connect(bad), kBadSource) << bad;

    // The fragment after "#" must not keep the request from reaching /tsv. The rows come back
    // joined by CR, with none after the last.
    ASSERT_EQ(Connect(fServer.Url("/tsv#ignored")), 0);
    EXPECT_EQ(Execute("all", {}).data, "A1\tAlpha, the first\t10\rB2\tBeta \"quoted\"\t20");

    ASSERT_EQ(Connect(fServer.Url("/empty")), 0);
    ExecuteResult empty = Execute("all", {});
    // An empty answer is a success without a block, unlike a key without a match, which gives
    // kNoMatch.
    EXPECT_EQ(empty.status, 0);
    EXPECT_FALSE(empty.hasData);

    // One byte over the module's size cap.
    ASSERT_EQ(Connect(fServer.Url("/large")), 0);
    ExecuteResult large = Execute("all", {});
    EXPECT_EQ(large.status, kTransferFailed);
    EXPECT_EQ(large.errorText, "Maximum file size exceeded");
    EXPECT_FALSE(large.hasData);
}

TEST_F(HttpModuleTest, ConnectWithPromptUsesTheOfferedValuesUnchanged) {
    Alloc();
    const std::string base = fServer.Url("/rows");
    const char* name = base.data();
    const char* user = kUser.data();
    const char* password = kPassword.data();
    int32 nameLength = static_cast<int32>(base.size());
    int32 userLength = static_cast<int32>(kUser.size());
    int32 passwordLength = static_cast<int32>(kPassword.size());
    char cancel = 0;
    ArgRecord r;
    Answers a;
    r.Slot(0, fEnv);
    r.Slot(1, fConn);
    // Request 855 takes the address of each pointer and length, where 854 takes the values, so the
    // module could replace them. The cancel flag in slot 8 moves the answers to slot 9.
    r.Slot(2, &name);
    r.Slot(3, &nameLength);
    r.Slot(4, &user);
    r.Slot(5, &userLength);
    r.Slot(6, &password);
    r.Slot(7, &passwordLength);
    r.Slot(8, &cancel);
    a.Attach(r, 9);
    ASSERT_EQ(Send(855, r), 0);
    EXPECT_EQ(r.Status(), 0);
    // Compares addresses, not text: the module must leave the caller's own pointers in place.
    EXPECT_EQ(name, base.data());
    EXPECT_EQ(password, kPassword.data());
    EXPECT_EQ(cancel, 0);
    EXPECT_EQ(Fetch("A1").data, "A1\tAlpha, the first\t10") << "the credentials of 855 reach the server";
}

TEST_F(HttpModuleTest, ListEntriesUntilTheIndexTurnsNegative) {
    const std::string name = fServer.Url("/anything");
    std::vector<std::string> entries;
    // The index goes in and out through slot 0. Here 0 gives "select-all", 1 gives "count-rows",
    // and 2 comes back negative without a text, which ends the loop. The limit of 5 entries stops
    // a module that never turns it negative.
    for (int32 index = 0; index >= 0 && entries.size() < 5;) {
        ArgRecord r;
        void* text = nullptr;
        int32 length = 0;
        r.Slot(0, &index);
        r.Slot(1, name.data());
        r.Slot(2, static_cast<int32>(name.size()));
        r.Slot(3, &text);
        r.Slot(4, &length);
        ASSERT_EQ(Send(859, r), 0);
        ASSERT_EQ(r.Status(), 0);
        if (index < 0) {
            EXPECT_EQ(text, nullptr);
            break;
        }
        entries.push_back(TakeBlock(text, length));
        ++index;
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"select-all", "count-rows"}));
}

}  // namespace
