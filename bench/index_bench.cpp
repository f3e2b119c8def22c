// Record index build beside GNU sort and SQLite, on the very same file, in one run.
//
//   index_bench [records]   (default 1,000,000)
//
// Writes a comma-delimited file of N records of 8 fields with random keys (about one record in
// eight shares its key with another) and times, each as a whole process from its start to its
// exit, five times in turn:
// - the index build with the number table (this program as a small build driver: a host
//   session, BuildRecordIndex, the session stopped);
// - GNU `sort -s -t, -k1,1` (C locale) with its default threads and with --parallel=1;
// - when built with SQLite (libsqlite3-dev), an import of the file into a table through SQLite's
//   C API in one transaction and CREATE INDEX on the key (this program again, in SQLite mode).
// It prints the best and the median of each, and the build's over each of the others for both.
// Then, in one process, the lookups beside their in-memory limits on the same keys: the index by
// key beside std::lower_bound over the keys held sorted in memory, the index by record number
// beside a direct read of an array of the records (and, on its own, each record's first read by
// number, which checks its entries); and SQLite's indexed point query. Last the
// build and the two sorts again on a file four times as long. Peak memory is each child's
// ru_maxrss; for the build also its own share (the process's high-water mark less the
// session's before the build).
//
// The file is read once before anything is timed, so that every contender finds it in the
// system's file cache. Nothing here asserts a time: the numbers are for reading.
#include "BenchTiming.h"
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

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef VRQ_BENCH_SQLITE
#include <sqlite3.h>
#endif

extern char** environ;

namespace fs = std::filesystem;

using bench::Seconds;
using bench::HighWaterKiB;

namespace {

constexpr int kRuns = 5;
constexpr int kLookups = 200000;
// Lookups by number take some nanoseconds each: ten times as many make each timed run last tens of
// milliseconds, long enough that a moment of the machine's other work does not decide it.
constexpr int kNumberLookups = 10 * kLookups;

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

// ---- The child processes -------------------------------------------------------------------------

// The folder of a child's host session, beside the data file.
fs::path SessionFolder(const std::string& dataPath, pid_t process) {
    return fs::path(dataPath).parent_path() / ("session-" + std::to_string(process));
}

// A host session in a folder of its own beside the data file, with the index preferences a
// build needs; the folder is removed by the destructor unless `keepFolder` (the parent removes
// a timed child's folder after its run, as it removes sort's output, outside the timing).
class BenchSession {
public:
    explicit BenchSession(const char* dataPath, bool keepFolder = false)
        : fRoot(SessionFolder(dataPath, ::getpid())), fKeepFolder(keepFolder) {
        fs::create_directories(fRoot / "App" / "Plug-Ins");
        fs::create_directories(fRoot / "UserData");
        SessionOptions options;
        options.plugInFolders = {VRQ_PLUGINS_DIR};
        options.applicationFolder = (fRoot / "App").string();
        options.userDataFolder = (fRoot / "UserData").string();
        fStarted = HostSession::Start(options) == kSuccess;
        if (!fStarted) return;
        MainPrefs.Set(kPrefIndexNumberTable, uint8(1));
        MainPrefs.Set(kPrefMaxIndexFiles, uint32(100));
    }
    ~BenchSession() {
        FreeAllTrackedBlocks(&fPool);
        if (fStarted) HostSession::Stop();
        std::error_code ignored;
        if (!fKeepFolder) fs::remove_all(fRoot, ignored);
    }
    bool Started() const { return fStarted; }

    // A comma, LF definition of the data file keyed by its first field.
    RecordDefinition* Define(const char* dataPath) {
        RecordDefinition* definition = nullptr;
        unsigned char name[32];
        CStrToPStr(name, "Bench");
        if (NewRecordDefinition(&fPool, name, nullptr, &definition, 0) != 0 || !definition) return nullptr;
        definition->Set(kDefFileType, int16(kFieldDelimiterComma));
        definition->Set(kDefRecordDelimiter, int16(kRecordDelimiterLF));
        definition->Set(kDefDataType, int16(kDataSingleByte));
        definition->SetCString(kDefDatabaseFullPath, dataPath);
        unsigned char field[32];
        CStrToPStr(field, "Key");
        AddFieldEntry(definition, 1, field);
        definition->SetText(kDefKeyField, field);
        return definition;
    }

private:
    fs::path fRoot;
    bool fKeepFolder;
    bool fStarted = false;
    TrackedBlockPool fPool = nullptr;
};

// Build mode: the build driver. Prints "name value" lines for the parent.
int BuildOnly(const char* dataPath) {
    const auto start = std::chrono::steady_clock::now();
    BenchSession session(dataPath, true);
    RecordDefinition* definition = session.Started() ? session.Define(dataPath) : nullptr;
    if (!definition) {
        std::fprintf(stderr, "the host session did not start\n");
        return 1;
    }
    const double sessionSeconds = Seconds(start);
    OpenDataSource source{};
    int16 answer = 0;
    const long sessionPeak = HighWaterKiB();
    const auto buildStart = std::chrono::steady_clock::now();
    const int16 status = BuildRecordIndex(definition, &source, 0, 0, 0, &answer, nullptr, 0);
    const double buildSeconds = Seconds(buildStart);
    const long buildPeak = HighWaterKiB();
    if (status != 0) {
        std::fprintf(stderr, "build failed with status %d\n", status);
        return 1;
    }
    std::printf("session_seconds %.4f\nbuild_seconds %.4f\nsession_kib %ld\nbuild_kib %ld\n", sessionSeconds,
                buildSeconds, sessionPeak, buildPeak);
    return 0;
}

// Lookups per second: `count` of them took `seconds`.
double Rate(double seconds, int count) { return seconds > 0 ? count / seconds : 0; }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Lookup mode: builds the index (not timed), opens it, and times the lookups against their
// in-memory limits on the same keys, in turns, kRuns rounds each.
int Lookups(const char* dataPath, long records) {
    BenchSession session(dataPath);
    RecordDefinition* definition = session.Started() ? session.Define(dataPath) : nullptr;
    if (!definition) {
        std::fprintf(stderr, "the host session did not start\n");
        return 1;
    }
    OpenDataSource source{};
    int16 answer = 0;
    if (BuildRecordIndex(definition, &source, 0, 0, 0, &answer, nullptr, 0) != 0) {
        std::fprintf(stderr, "the build failed\n");
        return 1;
    }
    RecordIndexHandle* handle = nullptr;
    TrackedBlockPool sourcePool = nullptr;
    const auto openStart = std::chrono::steady_clock::now();
    int16 status = OpenRecordIndex(&sourcePool, &source, definition, &handle, 0);
    const double openSeconds = Seconds(openStart);
    if (status != 0 || !handle) {
        std::fprintf(stderr, "the index did not open (status %d)\n", status);
        return 1;
    }

    // The keys of the file in record order, and the in-memory limit for keys: the distinct keys
    // sorted, each with the number of its first record. (The keys are "K" and digits, so the
    // index's case rule orders them as plain bytes do.)
    std::vector<std::string> fileKeys;
    {
        std::ifstream in(dataPath, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) fileKeys.push_back(line.substr(0, line.find(',')));
    }
    if (fileKeys.size() != static_cast<size_t>(records)) {
        std::fprintf(stderr, "the data file holds %zu records, not %ld\n", fileKeys.size(), records);
        return 1;
    }
    std::vector<std::pair<std::string, int32>> firsts;
    for (size_t n = 0; n < fileKeys.size(); ++n) firsts.emplace_back(fileKeys[n], static_cast<int32>(n));
    std::stable_sort(firsts.begin(), firsts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> sortedKeys;
    std::vector<int32> firstNumbers;
    for (const auto& [key, number] : firsts) {
        if (!sortedKeys.empty() && sortedKeys.back() == key) continue;
        sortedKeys.push_back(key);
        firstNumbers.push_back(number);
    }
    firsts.clear();
    firsts.shrink_to_fit();
    // The in-memory limit for numbers: every record as the index reads it, in an array. These
    // are each record's first read by number, which checks its entries in the tables; they are
    // timed on their own.
    std::vector<IndexedRecord> rows(static_cast<size_t>(records));
    const auto firstReadsStart = std::chrono::steady_clock::now();
    for (long n = 0; n < records; ++n) {
        bool found = false;
        if (FetchIndexedRecord(handle, static_cast<int32>(n), &rows[size_t(n)], &found, 0) != 0 || !found) {
            std::fprintf(stderr, "record %ld is not in the index\n", n);
            return 1;
        }
    }
    const double firstReadsRate = Rate(Seconds(firstReadsStart), static_cast<int>(records));

    // The same sought keys and numbers for both sides.
    std::mt19937 random(777);
    std::vector<std::string> soughtKeys(kLookups);
    std::vector<std::array<unsigned char, 256>> soughtPKeys(kLookups);
    std::vector<int32> soughtNumbers(kNumberLookups);
    for (int i = 0; i < kLookups; ++i) {
        soughtKeys[size_t(i)] = fileKeys[random() % fileKeys.size()];
        CStrToPStr(soughtPKeys[size_t(i)].data(), soughtKeys[size_t(i)].c_str());
        soughtNumbers[size_t(i)] = static_cast<int32>(random() % records);
    }
    for (int i = kLookups; i < kNumberLookups; ++i) soughtNumbers[size_t(i)] = static_cast<int32>(random() % records);

    std::vector<double> indexKey, memoryKey, indexNumber, memoryNumber;
    int64_t checkIndexKey = 0, checkMemoryKey = 0, checkIndexNumber = 0, checkMemoryNumber = 0;
    for (int run = 0; run < kRuns; ++run) {
        int64_t sum = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLookups; ++i) {
            int32 number = -1;
            bool found = false;
            // A failed lookup leaves number -1, which the check sums show.
            (void)FindFirstRecordForKey(handle, soughtPKeys[size_t(i)].data(), &number, &found, 0);
            sum += number;
        }
        indexKey.push_back(Rate(Seconds(start), kLookups));
        checkIndexKey = sum;

        sum = 0;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLookups; ++i) {
            const auto at = std::lower_bound(sortedKeys.begin(), sortedKeys.end(), soughtKeys[size_t(i)]);
            sum += at != sortedKeys.end() && *at == soughtKeys[size_t(i)] ? firstNumbers[size_t(at - sortedKeys.begin())]
                                                                          : -1;
        }
        memoryKey.push_back(Rate(Seconds(start), kLookups));
        checkMemoryKey = sum;

        sum = 0;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kNumberLookups; ++i) {
            IndexedRecord record{};
            bool found = false;
            // A failed fetch leaves the record zero, which the check sums show.
            (void)FetchIndexedRecord(handle, soughtNumbers[size_t(i)], &record, &found, 0);
            sum += record.dataOffset + record.dataLength + (record.data != nullptr);
        }
        indexNumber.push_back(Rate(Seconds(start), kNumberLookups));
        checkIndexNumber = sum;

        sum = 0;
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kNumberLookups; ++i) {
            const IndexedRecord record = rows[size_t(soughtNumbers[size_t(i)])];
            sum += record.dataOffset + record.dataLength + (record.data != nullptr);
        }
        memoryNumber.push_back(Rate(Seconds(start), kNumberLookups));
        checkMemoryNumber = sum;
    }
    std::printf("open_seconds %.4f\n", openSeconds);
    std::printf("index_number_first %.0f\n", firstReadsRate);
    std::printf("index_key_best %.0f\nindex_key_median %.0f\n", *std::max_element(indexKey.begin(), indexKey.end()),
                Median(indexKey));
    std::printf("memory_key_best %.0f\nmemory_key_median %.0f\n", *std::max_element(memoryKey.begin(), memoryKey.end()),
                Median(memoryKey));
    std::printf("index_number_best %.0f\nindex_number_median %.0f\n",
                *std::max_element(indexNumber.begin(), indexNumber.end()), Median(indexNumber));
    std::printf("memory_number_best %.0f\nmemory_number_median %.0f\n",
                *std::max_element(memoryNumber.begin(), memoryNumber.end()), Median(memoryNumber));
    std::printf("same_key_results %d\nsame_number_results %d\n", checkIndexKey == checkMemoryKey ? 1 : 0,
                checkIndexNumber == checkMemoryNumber ? 1 : 0);
    (void)CloseRecordIndex(&sourcePool, &source, 0);  // the timings are taken; closing changes none of them
    FreeAllTrackedBlocks(&sourcePool);
    return checkIndexKey == checkMemoryKey && checkIndexNumber == checkMemoryNumber ? 0 : 1;
}

#ifdef VRQ_BENCH_SQLITE
// SQLite mode: imports the file into a table of 8 text columns in one transaction and indexes
// the first column, in the new database file `databasePath` (kept for the queries).
int SqliteImport(const char* dataPath, const char* databasePath) {
    sqlite3* db = nullptr;
    if (sqlite3_open(databasePath, &db) != SQLITE_OK) return 1;
    sqlite3_exec(db, "CREATE TABLE t(f1,f2,f3,f4,f5,f6,f7,f8); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    std::FILE* file = std::fopen(dataPath, "rb");
    if (!file || !insert) return 1;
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
    const int indexed = sqlite3_exec(db, "COMMIT; CREATE INDEX t_f1 ON t(f1)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return indexed == SQLITE_OK ? 0 : 1;
}

// Indexed point queries on the imported file, per second.
double SqliteQueries(const std::string& databasePath, long records) {
    sqlite3* db = nullptr;
    if (sqlite3_open(databasePath.c_str(), &db) != SQLITE_OK) return 0;
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE f1 = ? LIMIT 1", -1, &query, nullptr);
    std::mt19937 random(777);
    long found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLookups; ++i) {
        const std::string key = "K" + std::to_string(random() % KeySpace(records));
        sqlite3_bind_text(query, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        found += sqlite3_step(query) == SQLITE_ROW;
        sqlite3_reset(query);
    }
    const double rate = Rate(Seconds(start), kLookups);
    sqlite3_finalize(query);
    sqlite3_close(db);
    return found > 0 ? rate : 0;
}
#endif

// ---- Running the contenders ----------------------------------------------------------------------

struct Run {
    pid_t process = 0;
    bool ok = false;
    double seconds = 0;
    long maxRssKiB = 0;
    std::map<std::string, double> values;  // the child's "name value" lines
};

// Runs the program to its end, timed from its start to its exit; its output is read into `values`
// when `readValues`, else dropped.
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
    run.process = child;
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

// One contender's kRuns runs.
struct Contender {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::function<void(const Run&)> cleanUp;  // after each run, outside its timing
    std::vector<Run> runs;
    bool failed = false;

    std::vector<double> Times() const {
        std::vector<double> times;
        for (const Run& run : runs) times.push_back(run.seconds);
        return times;
    }
    double Best() const {
        const std::vector<double> times = Times();
        return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
    }
    double MedianTime() const { return Median(Times()); }
    long PeakKiB() const {
        long peak = 0;
        for (const Run& run : runs) peak = std::max(peak, run.maxRssKiB);
        return peak;
    }
    double Largest(const char* value) const {
        double largest = 0;
        for (const Run& run : runs)
            if (run.values.count(value)) largest = std::max(largest, run.values.at(value));
        return largest;
    }
};

// Runs every contender kRuns times, in turns, so that the machine's load falls on all alike.
void RunInTurns(std::vector<Contender>& contenders) {
    for (int round = 0; round < kRuns; ++round)
        for (Contender& c : contenders) {
            if (c.failed) continue;
            Run run = Spawn(c.arguments, c.environment, true);
            if (c.cleanUp) c.cleanUp(run);
            if (!run.ok) {
                c.failed = true;
                std::fprintf(stderr, "%s failed\n", c.name.c_str());
                continue;
            }
            c.runs.push_back(run);
        }
}

// The times of the contenders (the first is the build) and the build's ratios to the others.
void PrintContest(const std::vector<Contender>& contenders) {
    std::printf("  %-40s %9s %9s %12s\n", "whole process, 5 runs", "best s", "median s", "peak KiB");
    for (const Contender& c : contenders) {
        if (c.failed) {
            std::printf("  %-40s failed\n", c.name.c_str());
            continue;
        }
        std::printf("  %-40s %9.3f %9.3f %12ld\n", c.name.c_str(), c.Best(), c.MedianTime(), c.PeakKiB());
    }
    const Contender& build = contenders.front();
    if (build.failed) return;
    std::printf("  build / other (at or below 1.00: the build is as fast or faster)   best    median\n");
    for (size_t i = 1; i < contenders.size(); ++i) {
        const Contender& c = contenders[i];
        if (c.failed || c.Best() <= 0) continue;
        std::printf("  build / %-55s %6.2f %9.2f\n", (c.name + ":").c_str(), build.Best() / c.Best(),
                    build.MedianTime() / c.MedianTime());
    }
    const double session = build.Largest("session_seconds");
    std::printf("  of the build's process: host session start at most %.3f s; BuildRecordIndex best %.3f s\n", session,
                [&] {
                    double best = 1e9;
                    for (const Run& run : build.runs) best = std::min(best, run.values.at("build_seconds"));
                    return best;
                }());
    const double share = (build.Largest("build_kib") - build.Largest("session_kib")) / 1024.0;
    std::printf("  the build's own peak memory %.1f MiB (ceiling %d MiB: %s)\n", share,
                kIndexBuildMemoryCeiling / kMiB, share * kMiB < kIndexBuildMemoryCeiling ? "under" : "OVER");
}

std::vector<Contender> Contenders(const std::string& self, const std::string& dataPath, const fs::path& root,
                                  bool withSqlite) {
    const std::string sorted = (root / "sorted.csv").string();
    auto removeSession = [dataPath](const Run& run) {
        std::error_code ignored;
        if (run.process > 0) fs::remove_all(SessionFolder(dataPath, run.process), ignored);
    };
    auto removeSorted = [sorted](const Run&) { fs::remove(sorted); };
    std::vector<Contender> contenders;
    contenders.push_back({"index build (build driver)", {self, "--build", dataPath}, {}, removeSession, {}, false});
    contenders.push_back({"GNU sort -s -t, -k1,1, default threads",
                          {"sort", "-s", "-t,", "-k1,1", "-o", sorted, dataPath},
                          {"LC_ALL=C"},
                          removeSorted, {}, false});
    contenders.push_back({"GNU sort -s -t, -k1,1, --parallel=1",
                          {"sort", "--parallel=1", "-s", "-t,", "-k1,1", "-o", sorted, dataPath},
                          {"LC_ALL=C"},
                          removeSorted, {}, false});
#ifdef VRQ_BENCH_SQLITE
    // The database of the last run stays for the queries; each run starts without one.
    const std::string database = (root / "bench.db").string();
    if (withSqlite) {
        fs::remove(database);
        contenders.push_back({"SQLite import and CREATE INDEX",
                              {self, "--sqlite", dataPath, database},
                              {},
                              [database](const Run& run) {
                                  if (run.ok) fs::rename(database, database + ".last");
                              }, {}, false});
    }
#else
    (void)withSqlite;
#endif
    return contenders;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--build") == 0) return BuildOnly(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--lookups") == 0) return Lookups(argv[2], std::atol(argv[3]));
#ifdef VRQ_BENCH_SQLITE
    if (argc == 4 && std::strcmp(argv[1], "--sqlite") == 0) return SqliteImport(argv[2], argv[3]);
#endif
    const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (records < 1 || argc > 2) {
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
    std::printf("records: %ld, data file %.1f MiB, %u cores\n\n", records, double(fs::file_size(dataPath)) / 1048576.0,
                std::thread::hardware_concurrency());

    std::vector<Contender> contenders = Contenders(self, dataPath, root, true);
    RunInTurns(contenders);
    std::printf("times (file in the system's cache):\n");
    PrintContest(contenders);
    bool ok = !contenders.front().failed;

    const Run lookups = Spawn({self, "--lookups", dataPath, std::to_string(records)}, {}, true);
    std::printf("\nlookups per second, %d by key and %d by number per run, %d runs in turns (best, median):\n",
                kLookups, kNumberLookups, kRuns);
    if (lookups.ok) {
        auto v = [&](const char* name) { return lookups.values.at(name); };
        std::printf("  index open (first lookup's share)        %.3f s\n", v("open_seconds"));
        std::printf("  index, by key                            %10.0f %10.0f\n", v("index_key_best"), v("index_key_median"));
        std::printf("  std::lower_bound over the sorted keys    %10.0f %10.0f\n", v("memory_key_best"),
                    v("memory_key_median"));
        std::printf("    index / in memory                      %10.2f %10.2f\n", v("index_key_best") / v("memory_key_best"),
                    v("index_key_median") / v("memory_key_median"));
        std::printf("  index, by record number                  %10.0f %10.0f\n", v("index_number_best"),
                    v("index_number_median"));
        std::printf("  index, each record's first read by number, in record order (checks its entries) %10.0f\n",
                    v("index_number_first"));
        std::printf("  direct read of an array of the records   %10.0f %10.0f\n", v("memory_number_best"),
                    v("memory_number_median"));
        std::printf("    index / in memory                      %10.2f %10.2f\n",
                    v("index_number_best") / v("memory_number_best"), v("index_number_median") / v("memory_number_median"));
    } else {
        std::printf("  the lookup run failed (or its results differ from the in-memory ones)\n");
        ok = false;
    }
#ifdef VRQ_BENCH_SQLITE
    const double sqliteRate = SqliteQueries((root / "bench.db.last").string(), records);
    if (sqliteRate > 0) std::printf("  SQLite, indexed point query              %10.0f\n", sqliteRate);
#endif

    // The build and the sorts again on a file four times as long.
    fs::remove(dataPath);
    fs::remove(root / "bench.db.last");
    const std::string largerPath = (root / "data4.csv").string();
    WriteDataFile(largerPath, 4 * records);
    ReadWholeFile(largerPath);
    std::vector<Contender> larger = Contenders(self, largerPath, root, false);
    RunInTurns(larger);
    std::printf("\n%ld records, data file %.1f MiB:\n", 4 * records, double(fs::file_size(largerPath)) / 1048576.0);
    PrintContest(larger);
    ok = ok && !larger.front().failed;
    fs::remove_all(root);
    return ok ? 0 : 1;
}
