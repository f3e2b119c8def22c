// Record index build beside GNU sort and SQLite, on the very same file, in one run.
//
//   index_bench [records]   (default 1,000,000)
//
// Writes a comma-delimited file of N records of 8 fields with random keys (about one record in
// eight shares its key with another) and, in turn:
// - builds its index with the number table in a child process (a fresh host session), then finds
//   100,000 random keys and 100,000 random record numbers through the index reader;
// - sorts the file with GNU `sort -s -t, -k1,1` (C locale), with its default threads and with
//   --parallel=1;
// - when built with SQLite (libsqlite3-dev), imports the file into a table through SQLite's C API,
//   creates an index on the key and runs 100,000 indexed point queries;
// then prints each time, the build's time over each of the others, the lookup rates, and the peak
// memory of the build for N and for 4 x N records (each build in a process of its own; the build's
// share is the process's high-water mark less the session's before the build).
//
// The timing runs after the file has been read once, so that every contender finds it in the
// system's file cache. Nothing here asserts a time: the numbers are for reading.
#include "MainPrefsBlock.h"
#include "IndexBuild.h"
#include "IndexScan.h"
#include "ISession.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "RecordIndex.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#ifdef VRQ_BENCH_SQLITE
#include <sqlite3.h>
#endif

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kLookups = 100000;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The process's memory high-water mark in KiB (VmHWM).
long HighWaterKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

long KeySpace(long records) { return records - records / 8 > 0 ? records - records / 8 : 1; }

// N records of 8 comma fields; keys drawn from 7/8 as many values as there are records.
void WriteDataFile(const std::string& path, long records) {
    std::mt19937 random(12345);
    const long keySpace = KeySpace(records);
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (long r = 0; r < records; ++r) {
        line = "K" + std::to_string(random() % keySpace);
        for (int f = 2; f <= 8; ++f) line += "," + std::to_string(f) + "v" + std::to_string(random() % 100000);
        line += '\n';
        out << line;
    }
}

void ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    }
}

// ---- The build, in a process of its own ----------------------------------------------------------

// Child mode: builds the index of `dataPath` and looks records up through it; prints "name value"
// lines for the parent.
int BuildAndQuery(const char* dataPath, long records) {
    const fs::path root = fs::path(dataPath).parent_path() / ("session-" + std::to_string(::getpid()));
    fs::create_directories(root / "App" / "Plug-Ins");
    fs::create_directories(root / "UserData");
    SessionOptions options;
    options.plugInFolders = {VRQ_PLUGINS_DIR};
    options.applicationFolder = (root / "App").string();
    options.userDataFolder = (root / "UserData").string();
    if (HostSession::Start(options) != kSuccess) {
        std::fprintf(stderr, "the host session did not start\n");
        return 1;
    }
    MainPrefs.Set(kPrefIndexNumberTable, uint8(1));
    MainPrefs.Set(kPrefMaxIndexFiles, uint32(100));

    TrackedBlockPool pool = nullptr;
    RecordDefinition* definition = nullptr;
    unsigned char name[32];
    CStrToPStr(name, "Bench");
    if (NewRecordDefinition(&pool, name, nullptr, &definition, 0) != 0 || !definition) {
        std::fprintf(stderr, "no memory for the definition\n");
        return 1;
    }
    definition->Set(kDefFileType, int16(kFieldDelimiterComma));
    definition->Set(kDefRecordDelimiter, int16(kRecordDelimiterLF));
    definition->Set(kDefDataType, int16(kDataSingleByte));
    definition->SetCString(kDefDatabaseFullPath, dataPath);
    unsigned char field[32];
    CStrToPStr(field, "Key");
    AddFieldEntry(definition, 1, field);
    definition->SetText(kDefKeyField, field);

    OpenDataSource source{};
    int16 answer = 0;
    const long sessionPeak = HighWaterKiB();
    const auto buildStart = std::chrono::steady_clock::now();
    int16 status = BuildRecordIndex(definition, &source, 0, 0, 0, &answer, nullptr, 0);
    const double buildSeconds = Seconds(buildStart);
    const long buildPeak = HighWaterKiB();
    if (status != 0) {
        std::fprintf(stderr, "build failed with status %d\n", status);
        return 1;
    }
    std::printf("build_seconds %.4f\nsession_kib %ld\nbuild_kib %ld\n", buildSeconds, sessionPeak, buildPeak);

    // The keys to look for, read back from the data file.
    std::vector<std::string> keys;
    {
        std::ifstream in(dataPath, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) keys.push_back(line.substr(0, line.find(',')));
    }
    RecordIndexHandle* handle = nullptr;
    TrackedBlockPool sourcePool = nullptr;
    status = OpenRecordIndex(&sourcePool, &source, definition, &handle, 0);
    if (status != 0 || !handle || keys.empty()) {
        std::fprintf(stderr, "the index did not open (status %d)\n", status);
        return 1;
    }
    std::mt19937 random(777);
    long foundKeys = 0, foundNumbers = 0;
    const auto keyStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kLookups; ++i) {
        unsigned char key[256];
        CStrToPStr(key, keys[random() % keys.size()].c_str());
        int32 number = -1;
        bool found = false;
        // A failed lookup leaves found false, which the count shows.
        (void)FindFirstRecordForKey(handle, key, &number, &found, 0);
        foundKeys += found;
    }
    const double keySeconds = Seconds(keyStart);
    const auto numberStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kLookups; ++i) {
        IndexedRecord record{};
        bool found = false;
        // A failed fetch leaves found false, which the count shows.
        (void)FetchIndexedRecord(handle, static_cast<int32>(random() % records), &record, &found, 0);
        foundNumbers += found;
    }
    const double numberSeconds = Seconds(numberStart);
    std::printf("key_lookups %.0f\nnumber_lookups %.0f\nfound %ld\n", kLookups / keySeconds,
                kLookups / numberSeconds, foundKeys + foundNumbers);
    (void)CloseRecordIndex(&sourcePool, &source, 0);  // the timings are taken; closing changes none of them
    FreeAllTrackedBlocks(&sourcePool);
    FreeAllTrackedBlocks(&pool);
    HostSession::Stop();
    fs::remove_all(root);
    return foundKeys == kLookups && foundNumbers == kLookups ? 0 : 1;
}

// ---- Running the contenders ----------------------------------------------------------------------

struct Run {
    bool ok = false;
    double seconds = 0;
    long maxRssKiB = 0;
    std::map<std::string, double> values;  // the child's "name value" lines
};

// Runs the program to its end with its output in `outputPath` (or the pipe read into `values`).
Run Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
          bool readValues) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readValues && ::pipe(pipeEnds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    }
    Run run;
    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    std::string output;
    if (pipeEnds[1] >= 0) {
        ::close(pipeEnds[1]);
        char buffer[4096];
        ssize_t n = 0;
        while (spawned == 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(n));
        ::close(pipeEnds[0]);
    }
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.seconds = Seconds(start);
    run.maxRssKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::istringstream lines(output);
    std::string name;
    double value = 0;
    while (lines >> name >> value) run.values[name] = value;
    return run;
}

#ifdef VRQ_BENCH_SQLITE
struct SqliteResult {
    bool ok = false;
    double importSeconds = 0;
    double queriesPerSecond = 0;
};

// Imports the file into a table of 8 text columns in one transaction, indexes the first column,
// then runs point queries on it.
SqliteResult RunSqlite(const std::string& dataPath, const std::string& databasePath, long records) {
    SqliteResult result;
    fs::remove(databasePath);
    sqlite3* db = nullptr;
    if (sqlite3_open(databasePath.c_str(), &db) != SQLITE_OK) return result;
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "CREATE TABLE t(f1,f2,f3,f4,f5,f6,f7,f8); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    std::FILE* file = std::fopen(dataPath.c_str(), "rb");
    if (!file || !insert) return result;
    std::vector<char> block(1 << 20);
    std::string pending;
    size_t n = 0;
    auto insertLine = [&](const char* line, size_t length) {
        int column = 1;
        size_t begin = 0;
        for (size_t i = 0; i <= length; ++i) {
            if (i == length || line[i] == ',') {
                if (column <= 8)
                    sqlite3_bind_text(insert, column, line + begin, static_cast<int>(i - begin), SQLITE_STATIC);
                ++column;
                begin = i + 1;
            }
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    };
    while ((n = std::fread(block.data(), 1, block.size(), file)) > 0) {
        pending.append(block.data(), n);
        size_t lineStart = 0;
        for (size_t newline; (newline = pending.find('\n', lineStart)) != std::string::npos; lineStart = newline + 1)
            insertLine(pending.data() + lineStart, newline - lineStart);
        pending.erase(0, lineStart);
    }
    if (!pending.empty()) insertLine(pending.data(), pending.size());
    std::fclose(file);
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT; CREATE INDEX t_f1 ON t(f1)", nullptr, nullptr, nullptr);
    result.importSeconds = Seconds(start);

    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE f1 = ? LIMIT 1", -1, &query, nullptr);
    std::mt19937 random(777);
    long found = 0;
    const auto queryStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kLookups; ++i) {
        const std::string key = "K" + std::to_string(random() % KeySpace(records));
        sqlite3_bind_text(query, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        found += sqlite3_step(query) == SQLITE_ROW;
        sqlite3_reset(query);
    }
    result.queriesPerSecond = kLookups / Seconds(queryStart);
    sqlite3_finalize(query);
    sqlite3_close(db);
    fs::remove(databasePath);
    result.ok = found > 0;
    return result;
}
#endif

void PrintRatio(const char* against, double build, double other) {
    if (other > 0) std::printf("  build / %-34s %.2f\n", against, build / other);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--build") == 0) return BuildAndQuery(argv[2], std::atol(argv[3]));
    const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (records < 1) {
        std::fprintf(stderr, "usage: index_bench [records]\n");
        return 2;
    }
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    const fs::path root = fs::temp_directory_path() / ("vrq-index-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string dataPath = (root / "data.csv").string();
    WriteDataFile(dataPath, records);
    ReadWholeFile(dataPath);
    std::printf("records: %ld, data file %.1f MiB, %u cores\n", records, double(fs::file_size(dataPath)) / 1048576.0,
                std::thread::hardware_concurrency());

    const Run build = Spawn({self, "--build", dataPath, std::to_string(records)}, {}, true);
    if (!build.ok) {
        std::fprintf(stderr, "the index build failed\n");
        return 1;
    }
    const double buildSeconds = build.values.at("build_seconds");
    const std::string sorted = (root / "sorted.csv").string();
    const Run sortDefault = Spawn({"sort", "-s", "-t,", "-k1,1", "-o", sorted, dataPath}, {"LC_ALL=C"}, false);
    const Run sortSingle =
        Spawn({"sort", "--parallel=1", "-s", "-t,", "-k1,1", "-o", sorted, dataPath}, {"LC_ALL=C"}, false);
    fs::remove(sorted);

    std::printf("\ntimes (file in the system's cache):\n");
    std::printf("  index build (BuildRecordIndex)           %.3f s\n", buildSeconds);
    if (sortDefault.ok) std::printf("  GNU sort -s -t, -k1,1, default threads   %.3f s, peak %ld KiB\n", sortDefault.seconds, sortDefault.maxRssKiB);
    if (sortSingle.ok) std::printf("  GNU sort -s -t, -k1,1, --parallel=1      %.3f s\n", sortSingle.seconds);
#ifdef VRQ_BENCH_SQLITE
    const SqliteResult sqlite = RunSqlite(dataPath, (root / "bench.db").string(), records);
    if (sqlite.ok) std::printf("  SQLite import and CREATE INDEX           %.3f s\n", sqlite.importSeconds);
#else
    std::printf("  SQLite: not built in (install libsqlite3-dev and build again)\n");
#endif
    std::printf("\nratios (at or below 1.00: the build is as fast or faster):\n");
    if (sortDefault.ok) PrintRatio("GNU sort, default threads:", buildSeconds, sortDefault.seconds);
    if (sortSingle.ok) PrintRatio("GNU sort, --parallel=1:", buildSeconds, sortSingle.seconds);
#ifdef VRQ_BENCH_SQLITE
    if (sqlite.ok) PrintRatio("SQLite import and CREATE INDEX:", buildSeconds, sqlite.importSeconds);
#endif

    std::printf("\nlookups per second:\n");
    std::printf("  index, by key                            %.0f\n", build.values.at("key_lookups"));
    std::printf("  index, by record number                  %.0f\n", build.values.at("number_lookups"));
#ifdef VRQ_BENCH_SQLITE
    if (sqlite.ok) std::printf("  SQLite, indexed point query              %.0f\n", sqlite.queriesPerSecond);
#endif

    // Peak memory: this file's build, then one four times as long.
    fs::remove(dataPath);
    const std::string largerPath = (root / "data4.csv").string();
    WriteDataFile(largerPath, 4 * records);
    ReadWholeFile(largerPath);
    const Run larger = Spawn({self, "--build", largerPath, std::to_string(4 * records)}, {}, true);
    fs::remove(largerPath);
    std::printf("\npeak memory of the build (high-water mark less the session's; ceiling %d MiB):\n",
                kIndexBuildMemoryCeiling / kMiB);
    auto peak = [](const Run& run) { return (run.values.at("build_kib") - run.values.at("session_kib")) / 1024.0; };
    std::printf("  %9ld records: %.1f MiB (process %.1f MiB), %.3f s\n", records, peak(build),
                build.values.at("build_kib") / 1024.0, buildSeconds);
    if (larger.ok)
        std::printf("  %9ld records: %.1f MiB (process %.1f MiB), %.3f s\n", 4 * records, peak(larger),
                    larger.values.at("build_kib") / 1024.0, larger.values.at("build_seconds"));
    fs::remove_all(root);
    return larger.ok ? 0 : 1;
}
