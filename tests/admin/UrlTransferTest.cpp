// The URL transfer module as other plug-ins reach it: on the session of a host that loaded VRQ
// Ostrel-UI, under IUrlTransferModule, with request blocks built byte by byte. Every transfer goes
// to a small HTTP server on 127.0.0.1 that the test starts (http_test_server.py) and stops.
#include "HostFixture.h"
#include "TestHelpers.h"
#include "TestHttpServer.h"

#include "IUrlTransferModule.h"
#include "ModuleRequest.h"
#include "ModuleRouter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using UrlTransfer::ReadField;
using UrlTransfer::WriteField;
namespace Args = UrlTransfer::Args;
using testing_helpers::ReadFile;

// What the test server serves (see http_test_server.py).
const std::string kFileBody = "VRQ test file\n";
constexpr int32 kFileTime = 1622548800;
constexpr int64 kLargeSize = 1 << 20;
constexpr int64 kSteadySize = 30 * 1024;
const std::string kUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:89.0) Gecko/20100101 Firefox/89.0";

// libcurl's codes and texts that the tests expect.
constexpr int32 kCurlUnsupportedProtocol = 1;
constexpr int32 kCurlBadUrl = 3;
constexpr int32 kCurlCouldNotConnect = 7;
constexpr int32 kCurlTimedOut = 28;
constexpr int32 kCurlTooLarge = 63;
const std::string kCurlCouldNotConnectText = "Couldn't connect to server";
const std::string kCurlUnsupportedProtocolText = "Unsupported protocol";
const std::string kCurlTimedOutText = "Timeout was reached";
const std::string kCurlTooLargeText = "Maximum file size exceeded";

// A value the module never writes, to see which outputs it left alone.
constexpr int32 kUntouched = 0x5EED;


// A port on 127.0.0.1 where nothing listens: bound for a moment by the test, then given back.
int ClosedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    ::close(s);
    return port;
}

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct DownloadAnswer {
    int32 block = 0;
    int32 code = kUntouched;
    int32 response = kUntouched;
    int32 time = kUntouched;
    std::string error = "untouched";
};

struct FetchAnswer {
    int32 block = 0;
    int32 code = kUntouched;
};

class UrlTransferTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel"), PlugIn("VRQ Ostrel-UI")}; }
    void SetUp() override {
        // Transfers must reach the test server directly, never a proxy of the surroundings.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(name);
        HostFixture::SetUp();
        fModule = InterfacePtr<IUrlTransferModule>(Session(), UseDefaultIID());
        ASSERT_NE(fModule, nullptr) << "VRQ Ostrel-UI puts the URL transfer module on the session";
        std::string problem;
        ASSERT_TRUE(fServer.Start(problem)) << problem;
        fFolder = fRoot / "downloads";
        fs::create_directories(fFolder);
    }
    void TearDown() override {
        fServer.Stop();
        fModule.reset();
        HostFixture::TearDown();
    }

    // Sends a request in the large form: a zeroed block and records, the preset -1018.
    int32 Send(int32 opcode, unsigned char* extra) {
        std::vector<unsigned char> status(368, 0);
        TGPXModuleRequest block(kModuleAbsentResult, opcode, status.data(), extra);
        fModule->HandleRequest(block.Bytes());
        return block.GetResult();
    }

    // Download request 1322. A null `time` leaves the time slot empty.
    DownloadAnswer Download(const std::string* url, const std::string* path, const int32* time) {
        DownloadAnswer a;
        int32 timeValue = time ? *time : 0;
        std::vector<unsigned char> extra(Args::kSize, 0);
        WriteField(extra.data(), Args::kUrl, url);
        WriteField(extra.data(), Args::kFilePath, path);
        WriteField<int32*>(extra.data(), Args::kTime, time ? &timeValue : nullptr);
        WriteField(extra.data(), Args::kResultCode, &a.code);
        WriteField(extra.data(), Args::kErrorText, &a.error);
        WriteField(extra.data(), Args::kResponseCode, &a.response);
        a.block = Send(kUrlDownloadToFileOp, extra.data());
        a.time = time ? timeValue : kUntouched;
        return a;
    }
    DownloadAnswer Download(const std::string& url, const fs::path& target, int32 time) {
        const std::string path = target.string();
        return Download(&url, &path, &time);
    }

    // Fetch request 1319 into `text`.
    FetchAnswer Fetch(const std::string* url, std::string* text) {
        FetchAnswer a;
        std::vector<unsigned char> extra(Args::kSize, 0);
        WriteField(extra.data(), Args::kUrl, url);
        WriteField(extra.data(), Args::kBody, text);
        WriteField(extra.data(), Args::kFetchResultCode, &a.code);
        a.block = Send(kUrlFetchToStringOp, extra.data());
        return a;
    }

    void SetSizeLimit(int64 maxBytes) {
        UrlTransferLimits limits = fModule->GetLimits();
        limits.maxStringBytes = maxBytes;
        limits.maxFileBytes = maxBytes;
        fModule->SetLimits(limits);
    }

    InterfacePtr<IUrlTransferModule> fModule;
    testing_helpers::TestHttpServer fServer{VRQ_TEST_SERVER};
    fs::path fFolder;
};

TEST_F(UrlTransferTest, DownloadWritesTheBodyAndReportsResponseAndRemoteTime) {
    const fs::path target = fFolder / "file.txt";
    DownloadAnswer a = Download(fServer.Url("/file.txt"), target, 0);
    EXPECT_EQ(a.block, 0);
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.response, 200);
    EXPECT_EQ(a.time, kFileTime);
    EXPECT_EQ(a.error, "untouched");
    EXPECT_EQ(ReadFile(target), kFileBody);

    // A server that gives no date: the time is unknown. No time slot at all: still downloaded.
    const std::string plain = fServer.Url("/plain.txt");
    EXPECT_EQ(Download(plain, fFolder / "plain.txt", 0).time, -1);
    const std::string plainPath = (fFolder / "plain2.txt").string();
    a = Download(&plain, &plainPath, nullptr);
    EXPECT_EQ(a.block, 0);
    EXPECT_EQ(a.response, 200);
    EXPECT_EQ(ReadFile(plainPath), "no date here\n");

    // Without a path the body is read and dropped.
    const std::string url = fServer.Url("/file.txt");
    const int32 zero = 0;
    a = Download(&url, nullptr, &zero);
    EXPECT_EQ(a.block, 0);
    EXPECT_EQ(a.response, 200);
    EXPECT_EQ(a.time, kFileTime);

    // A redirect is followed to the file.
    a = Download(fServer.Url("/redirect"), fFolder / "redirected.txt", 0);
    EXPECT_EQ(a.response, 200);
    EXPECT_EQ(ReadFile(fFolder / "redirected.txt"), kFileBody);

    // Nothing but the targets was left in the folder.
    EXPECT_EQ(FolderEntries(fFolder),
              (std::vector<std::string>{"file.txt", "plain.txt", "plain2.txt", "redirected.txt"}));
}

TEST_F(UrlTransferTest, ConditionalDownloadReplacesTheFileOnlyWhenTheRemoteIsNewer) {
    const fs::path target = fFolder / "file.txt";
    WriteFile(target, "old contents");
    for (int32 since : {kFileTime, kFileTime + 3600}) {
        SCOPED_TRACE(since);
        const DownloadAnswer a = Download(fServer.Url("/file.txt"), target, since);
        EXPECT_EQ(a.block, 0);
        EXPECT_EQ(a.code, 0);
        EXPECT_EQ(a.response, 304);
        EXPECT_EQ(ReadFile(target), "old contents") << "a not-modified answer leaves the file alone";
    }
    // A server that answers in full all the same: the file's own date decides, it is not newer,
    // and the answer counts as not modified.
    const DownloadAnswer full = Download(fServer.Url("/file-always.txt"), target, kFileTime);
    EXPECT_EQ(full.block, 0);
    EXPECT_EQ(full.response, 304);
    EXPECT_EQ(full.time, kFileTime);
    EXPECT_EQ(ReadFile(target), "old contents");

    const DownloadAnswer a = Download(fServer.Url("/file.txt"), target, kFileTime - 1);
    EXPECT_EQ(a.response, 200);
    EXPECT_EQ(a.time, kFileTime);
    EXPECT_EQ(ReadFile(target), kFileBody);
    EXPECT_EQ(FolderEntries(fFolder), std::vector<std::string>{"file.txt"});
}

TEST_F(UrlTransferTest, TimeOnlyQueryAnswersTheRemoteTimeAndMakesNoFile) {
    const struct {
        const char* path;
        int32 time;
    } cases[] = {{"/file.txt", kFileTime}, {"/plain.txt", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const DownloadAnswer a = Download(fServer.Url(c.path), fFolder / "probe.txt", -1);
        EXPECT_EQ(a.block, 0);
        EXPECT_EQ(a.code, 0);
        EXPECT_EQ(a.response, 200);
        EXPECT_EQ(a.time, c.time);
    }
    EXPECT_TRUE(FolderEntries(fFolder).empty());
}

TEST_F(UrlTransferTest, FailedDownloadsReportCodeAndTextAndLeaveTheTargetAlone) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/file.txt";
    const struct {
        std::string url;
        int32 code;
        std::string text;
    } cases[] = {
        {closed, kCurlCouldNotConnect, kCurlCouldNotConnectText},
        {"ftp://127.0.0.1:" + std::to_string(fServer.Port()) + "/file.txt", kCurlUnsupportedProtocol,
         kCurlUnsupportedProtocolText},
        {"file:///etc/hostname", kCurlUnsupportedProtocol, kCurlUnsupportedProtocolText},
        {fServer.Url("/redirect-file"), kCurlUnsupportedProtocol, kCurlUnsupportedProtocolText},
        {fServer.Url("/file.txt") + std::string(1, '\0') + "x", kCurlBadUrl, ""},
    };
    const fs::path target = fFolder / "kept.txt";
    WriteFile(target, "keep me");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const DownloadAnswer a = Download(c.url, target, 0);
        EXPECT_EQ(a.block, kUrlTransferFailed);
        EXPECT_EQ(a.code, c.code);
        if (!c.text.empty()) {
            EXPECT_EQ(a.error, c.text);
        }
        EXPECT_NE(a.error, "untouched");
        // The response and the time are stored only after a transfer that ran.
        EXPECT_EQ(a.response, kUntouched);
        EXPECT_EQ(a.time, 0);
        EXPECT_EQ(ReadFile(target), "keep me");
    }

    // An error page is a transfer that ran: result 0 with its response code, but it does not
    // replace the target.
    const DownloadAnswer a = Download(fServer.Url("/missing"), target, 0);
    EXPECT_EQ(a.block, 0);
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.response, 404);
    EXPECT_EQ(ReadFile(target), "keep me");
    EXPECT_EQ(FolderEntries(fFolder), std::vector<std::string>{"kept.txt"});
}

TEST_F(UrlTransferTest, DownloadThatCannotCreateItsFileGivesTheCLibraryError) {
    const DownloadAnswer a = Download(fServer.Url("/file.txt"), fFolder / "no-such-folder" / "file.txt", 0);
    EXPECT_EQ(a.block, kUrlTransferFailed);
    EXPECT_EQ(a.code, ENOENT);
    EXPECT_EQ(a.error, std::strerror(ENOENT));
    EXPECT_EQ(a.response, kUntouched);
    EXPECT_TRUE(FolderEntries(fFolder).empty());

    // A target that is a folder: the body arrives, but cannot be put in place.
    fs::create_directories(fFolder / "a-folder" / "inside");
    const DownloadAnswer b = Download(fServer.Url("/file.txt"), fFolder / "a-folder", 0);
    EXPECT_EQ(b.block, kUrlTransferFailed);
    EXPECT_EQ(b.code, EISDIR);
    EXPECT_EQ(b.error, std::strerror(EISDIR));
    EXPECT_EQ(FolderEntries(fFolder), std::vector<std::string>{"a-folder"});

    // No URL: -1 without a transfer.
    const std::string path = (fFolder / "x.txt").string();
    const DownloadAnswer c = Download(nullptr, &path, nullptr);
    EXPECT_EQ(c.block, kUrlTransferFailed);
    EXPECT_EQ(c.code, -1);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(UrlTransferTest, SlowSteadyTransfersFinishAndStalledOnesAreCut) {
    // Below 256 bytes a second for 2 seconds in a row is a stall. The steady answer comes at about
    // ten times that speed and takes longer than the window: a limit on the whole transfer as long
    // as the window would cut it.
    UrlTransferLimits limits = fModule->GetLimits();
    limits.lowSpeedBytes = 256;
    limits.lowSpeedSeconds = 2;
    fModule->SetLimits(limits);

    const fs::path steady = fFolder / "steady.bin";
    const DownloadAnswer ok = Download(fServer.Url("/steady"), steady, 0);
    EXPECT_EQ(ok.block, 0);
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.response, 200);
    EXPECT_EQ(ReadFile(steady), std::string(kSteadySize, 's'));

    // A body that stops coming half-way: cut, and the target keeps what it held.
    WriteFile(steady, "kept");
    const DownloadAnswer cut = Download(fServer.Url("/stalled"), steady, 0);
    EXPECT_EQ(cut.block, kUrlTransferFailed);
    EXPECT_EQ(cut.code, kCurlTimedOut);
    EXPECT_EQ(cut.error, kCurlTimedOutText);
    EXPECT_EQ(cut.response, kUntouched);
    EXPECT_EQ(ReadFile(steady), "kept");
    EXPECT_EQ(FolderEntries(fFolder), std::vector<std::string>{"steady.bin"}) << "no partial file is left";

    // A server that never answers: the fetch is cut the same way.
    std::string text;
    const std::string url = fServer.Url("/slow");
    const FetchAnswer f = Fetch(&url, &text);
    EXPECT_EQ(f.block, kUrlTransferFailed);
    EXPECT_EQ(f.code, kCurlTimedOut);
    EXPECT_EQ(text, kCurlTimedOutText);
}

TEST_F(UrlTransferTest, BodiesBeyondTheSizeLimitAreRefused) {
    // With and without a Content-Length: refused before or while the body comes.
    SetSizeLimit(kLargeSize - 1);
    for (const char* path : {"/large", "/large-unsized"}) {
        SCOPED_TRACE(path);
        const DownloadAnswer a = Download(fServer.Url(path), fFolder / "large.bin", 0);
        EXPECT_EQ(a.block, kUrlTransferFailed);
        EXPECT_EQ(a.code, kCurlTooLarge);
        EXPECT_EQ(a.error, kCurlTooLargeText);
        EXPECT_TRUE(FolderEntries(fFolder).empty()) << "no partial file is left";

        std::string text;
        const std::string url = fServer.Url(path);
        const FetchAnswer f = Fetch(&url, &text);
        EXPECT_EQ(f.block, kUrlTransferFailed);
        EXPECT_EQ(f.code, kCurlTooLarge);
        EXPECT_EQ(text, kCurlTooLargeText);
    }

    // Asking only for the time of a large file reads no body, so the limit does not refuse it.
    const DownloadAnswer probe = Download(fServer.Url("/large"), fFolder / "large.bin", -1);
    EXPECT_EQ(probe.block, 0);
    EXPECT_EQ(probe.response, 200);
    EXPECT_TRUE(FolderEntries(fFolder).empty());

    // A body of exactly the limit passes.
    SetSizeLimit(kLargeSize);
    for (const char* path : {"/large", "/large-unsized"}) {
        SCOPED_TRACE(path);
        const DownloadAnswer a = Download(fServer.Url(path), fFolder / "large.bin", 0);
        EXPECT_EQ(a.block, 0);
        EXPECT_EQ(fs::file_size(fFolder / "large.bin"), static_cast<uintmax_t>(kLargeSize));
        std::string text;
        const std::string url = fServer.Url(path);
        EXPECT_EQ(Fetch(&url, &text).code, 0);
        EXPECT_EQ(text.size(), static_cast<size_t>(kLargeSize));
    }
}

TEST_F(UrlTransferTest, FetchGivesTheBodyOrTheErrorText) {
    const struct {
        const char* path;
        std::string body;
    } cases[] = {
        {"/file.txt", kFileBody},
        {"/redirect", kFileBody},
        {"/agent", kUserAgent},
        {"/missing", "not found\n"},  // an error page is still a body
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string text = "held before";
        const std::string url = fServer.Url(c.path);
        const FetchAnswer f = Fetch(&url, &text);
        EXPECT_EQ(f.block, 0);
        EXPECT_EQ(f.code, 0);
        EXPECT_EQ(text, c.body);
    }

    std::string text;
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    FetchAnswer f = Fetch(&closed, &text);
    EXPECT_EQ(f.block, kUrlTransferFailed);
    EXPECT_EQ(f.code, kCurlCouldNotConnect);
    EXPECT_EQ(text, kCurlCouldNotConnectText);

    const std::string file = "file:///etc/hostname";
    f = Fetch(&file, &text);
    EXPECT_EQ(f.code, kCurlUnsupportedProtocol);
    EXPECT_EQ(text, kCurlUnsupportedProtocolText);

    // No URL or no string: -1 without a transfer, the string left alone.
    text = "left alone";
    f = Fetch(nullptr, &text);
    EXPECT_EQ(f.block, kUrlTransferFailed);
    EXPECT_EQ(f.code, -1);
    EXPECT_EQ(text, "left alone");
    const std::string url = fServer.Url("/file.txt");
    f = Fetch(&url, nullptr);
    EXPECT_EQ(f.block, kUrlTransferFailed);
    EXPECT_EQ(f.code, -1);
}

TEST_F(UrlTransferTest, OtherRequestsAreRefusedAndLimitsBelongToTheSession) {
    std::vector<unsigned char> extra(Args::kSize, 0);
    EXPECT_EQ(Send(1320, extra.data()), kUrlUnknownRequest);
    EXPECT_EQ(Send(0, nullptr), kUrlUnknownRequest);
    EXPECT_EQ(Send(kUrlFetchToStringOp, nullptr), kUrlUnknownRequest);
    fModule->HandleRequest(nullptr);

    const UrlTransferLimits defaults = fModule->GetLimits();
    EXPECT_EQ(defaults.connectSeconds, 30);
    EXPECT_EQ(defaults.lowSpeedBytes, 1024);
    EXPECT_EQ(defaults.lowSpeedSeconds, 60);
    // Every transfer keeps its bounds.
    fModule->SetLimits(UrlTransferLimits{0, -3, 0, 0, -1});
    const UrlTransferLimits clamped = fModule->GetLimits();
    EXPECT_EQ(clamped.connectSeconds, 1);
    EXPECT_EQ(clamped.lowSpeedBytes, 1);
    EXPECT_EQ(clamped.lowSpeedSeconds, 1);
    EXPECT_EQ(clamped.maxStringBytes, 1);
    EXPECT_EQ(clamped.maxFileBytes, 1);
    // A new session (the plug-in unloaded and loaded again) starts with the defaults again, and
    // its transfers work.
    fModule.reset();
    RestartSession();
    fModule = InterfacePtr<IUrlTransferModule>(Session(), UseDefaultIID());
    ASSERT_NE(fModule, nullptr);
    EXPECT_EQ(fModule->GetLimits().lowSpeedSeconds, 60);
    std::string text;
    const std::string url = fServer.Url("/file.txt");
    EXPECT_EQ(Fetch(&url, &text).code, 0);
    EXPECT_EQ(text, kFileBody);
}

TEST_F(UrlTransferTest, TheEngineRouterReachesTheModuleByItsCode) {
    EXPECT_EQ(kURLTransferModuleCode, kUrlTransferModuleCode);
    std::string text;
    const std::string url = fServer.Url("/file.txt");
    int32 code = kUntouched;
    std::vector<unsigned char> status(368, 0);
    std::vector<unsigned char> extra(Args::kSize, 0);
    WriteField(extra.data(), Args::kUrl, &url);
    WriteField(extra.data(), Args::kBody, &text);
    WriteField(extra.data(), Args::kFetchResultCode, &code);
    TGPXModuleRequest request(-1018, kUrlFetchToStringOp, status.data(), extra.data());
    EXPECT_EQ(SendModuleMessage(kURLTransferModuleCode, 0, &request), 0);
    EXPECT_EQ(request.GetResult(), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(text, kFileBody);
}

}  // namespace
