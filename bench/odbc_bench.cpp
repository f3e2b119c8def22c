// Point lookups of an ODBC data source, the way a merge fetches a field by key: through the ODBC
// data module the host loads, against the SQLite file and against a PostgreSQL server holding the
// same product rows (the private cluster of the server tests, started for the run and deleted
// after it). Prints the lookups per second of each and the server's over the file's.
//
//   odbc_bench [lookups]        (default 20000)
//
// Without the PostgreSQL server or its ODBC driver only the file is timed, and the reason is
// printed.
#include "DataConnection.h"
#include "DataSource.h"
#include "EngineMemory.h"
#include "HostSettings.h"
#include "ISession.h"
#include "MemoryShims.h"
#include "PStrings.h"
#include "RecordDefinition.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadState(const fs::path& state, const char* name) {
    std::ifstream in(state / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ClusterScript(const char* action, const fs::path& state) {
    const std::string command =
        std::string("python3 '") + VRQ_PG_CLUSTER_SCRIPT + "' " + action + " '" + state.string() + "' > /dev/null";
    return std::system(command.c_str()) == 0;
}

void PStr(unsigned char* out, const std::string& text) { CStrToPStr(out, text.c_str()); }

// Lookups per second of `lookups` fetches of the product name by key through a definition of the
// given source; 0 when the source does not open or a key is not found.
double TimeLookups(TrackedBlockPool* pool, const std::string& source, const std::string& user,
                   const std::string& password, int lookups) {
    unsigned char text[256];
    RecordDefinition* definition = nullptr;
    PStr(text, "Bench");
    if (NewRecordDefinition(pool, text, nullptr, &definition, 0) != 0 || !definition) return 0;
    definition->Set(kDefDataAccessMode, int16(kAccessODBC));
    definition->Set(kDefDataType, int16(kDataUTF8));
    PStr(text, source);
    definition->SetText(kDefOdbcDataSourceName, text);
    PStr(text, user);
    definition->SetText(kDefOdbcUserId, text);
    PStr(text, password);
    definition->SetText(kDefOdbcPassword, text);
    ExtractionRecord* extraction = nullptr;
    PStr(text, "Name");
    if (NewExtractionRecord(pool, text, &extraction, 0) != 0 || !extraction) return 0;
    extraction->sqlFragmentFlag = 1;
    PStr(extraction->sqlFragment, "SELECT name FROM products WHERE sku = <SEARCH_KEY> ORDER BY id");

    OpenDataSource* open = nullptr;
    DataSourceOpenOptions options;
    options.noDialog = true;
    int16 answer = 0;
    if (OpenDefinitionDataSource(definition, options, &open, &answer, nullptr, nullptr, 0) != 0 || !open) {
        std::fprintf(stderr, "the source %s did not open\n", source.c_str());
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < lookups; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "SKU-%04d", 1 + (i * 7) % 2999);
        unsigned char keyText[32];
        PStr(keyText, key);
        FetchRequest request;
        request.key = keyText;
        request.extraction = extraction;
        uint8* data = nullptr;
        int32 length = 0;
        int16 kind = 0;
        const int16 status = FetchRecordData(open, &request, 1, &data, &length, &kind, 0);
        FreeMemoryBlock(data);
        // Every tenth key or so is absent from the rows (no match): anything else is a failure.
        if (status != 0 || (kind != kFetchFound && kind != kFetchNoMatch)) {
            std::fprintf(stderr, "lookup of %s failed: status %d, kind %d\n", key, status, kind);
            return 0;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    (void)CloseAllDataSources(0);  // given 0 it answers 0
    return seconds > 0 ? lookups / seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int lookups = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (lookups <= 0) {
        std::fprintf(stderr, "usage: odbc_bench [lookups]\n");
        return 2;
    }
    const fs::path root = fs::temp_directory_path() / ("vrq-odbc-bench-" + std::to_string(::getpid()));
    const fs::path state = root / "cluster";
    fs::create_directories(root / "App" / "Plug-Ins");
    fs::create_directories(root / "UserData");
    if (!ClusterScript("setup", state)) {
        std::fprintf(stderr, "the cluster script failed\n");
        (void)ClusterScript("cleanup", state);
        fs::remove_all(root);
        return 1;
    }

    SessionOptions options;
    options.plugInFiles = {std::string(VRQ_PLUGINS_DIR) + "/VRQ Ostrel.so", std::string(VRQ_PLUGINS_DIR) + "/VRQ PX Tag Display.so",
                           std::string(VRQ_MODULES_DIR) + "/VRQ ODBC Data Module.so"};
    options.applicationFolder = (root / "App").string();
    options.userDataFolder = (root / "UserData").string();
    int result = 1;
    if (HostSession::Start(options) == kSuccess) {
        InitDataSourceState();
        InitDataConnectionState();
        TrackedBlockPool pool = nullptr;
        const std::string skip = ReadState(state, "skip");
        const double file = TimeLookups(&pool, (state / "shop.sqlite").string(), "", "", lookups);
        std::printf("point lookups per second through the ODBC module (%d keys):\n", lookups);
        std::printf("  SQLite file                              %.0f\n", file);
        if (!skip.empty()) {
            std::printf("  PostgreSQL server: not measured (%s)\n", skip.c_str());
            result = file > 0 ? 0 : 1;
        } else {
            const std::string login = ReadState(state, "login");
            const std::size_t tab = login.find('\t');
            const std::string connection = "Driver=PostgreSQL Unicode;Server=" + ReadState(state, "socket-dir") +
                                           ";Port=" + ReadState(state, "port") + ";Database=shop";
            const double server = TimeLookups(&pool, connection, login.substr(0, tab), login.substr(tab + 1), lookups);
            std::printf("  PostgreSQL server (local socket)         %.0f\n", server);
            if (file > 0 && server > 0) std::printf("  server / file                            %.2f\n", server / file);
            result = file > 0 && server > 0 ? 0 : 1;
        }
        FreeDataSourceState();
        FreeAllTrackedBlocks(&pool);
        FreeDataConnectionState();
        HostSession::Stop();
    } else {
        std::fprintf(stderr, "the host session did not start\n");
    }
    (void)ClusterScript("cleanup", state);
    fs::remove_all(root);
    return result;
}
