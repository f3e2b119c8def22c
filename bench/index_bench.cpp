// Record index build and lookups, timed.
//
//   index_bench [records]   (default 1,000,000)
//
// Writes a comma-delimited file of N records of 8 fields with random keys (about one record in
// eight shares its key with another), builds its index with the number table, then finds 100,000
// random keys and 100,000 random record numbers through the index reader, and prints records
// indexed per second, lookups per second and the peak memory of the process.
#include "MainPrefsBlock.h"
#include "IndexBuild.h"
#include "IndexScan.h"
#include "ISession.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "RecordIndex.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

long PeakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (records < 1) {
        std::fprintf(stderr, "usage: index_bench [records]\n");
        return 2;
    }
    const fs::path root = fs::temp_directory_path() / ("vrq-index-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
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

    // The data file. Keys are drawn from 7/8 as many values as there are records.
    std::mt19937 random(12345);
    const long keySpace = records - records / 8 > 0 ? records - records / 8 : 1;
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(records));
    const std::string dataPath = (root / "data.csv").string();
    {
        std::ofstream out(dataPath, std::ios::binary);
        std::string line;
        for (long r = 0; r < records; ++r) {
            const std::string key = "K" + std::to_string(random() % keySpace);
            keys.push_back(key);
            line = key;
            for (int f = 2; f <= 8; ++f) line += "," + std::to_string(f) + "v" + std::to_string(random() % 100000);
            line += "\n";
            out << line;
        }
    }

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
    definition->SetCString(kDefDatabaseFullPath, dataPath.c_str());
    unsigned char field[32];
    CStrToPStr(field, "Key");
    AddFieldEntry(definition, 1, field);
    definition->SetText(kDefKeyField, field);

    OpenDataSource source{};
    int16 answer = 0;
    const auto buildStart = std::chrono::steady_clock::now();
    int16 status = BuildRecordIndex(definition, &source, 0, 0, 0, &answer, nullptr, 0);
    const double buildSeconds = Seconds(buildStart);
    const long buildPeak = PeakMemoryKiB();
    if (status != 0) {
        std::fprintf(stderr, "build failed with status %d\n", status);
        return 1;
    }

    RecordIndexHandle* handle = nullptr;
    TrackedBlockPool sourcePool = nullptr;
    status = OpenRecordIndex(&sourcePool, &source, definition, &handle, 0);
    if (status != 0 || !handle) {
        std::fprintf(stderr, "the index did not open (status %d)\n", status);
        return 1;
    }
    const int lookups = 100000;
    long foundKeys = 0, foundNumbers = 0;
    const auto keyStart = std::chrono::steady_clock::now();
    for (int i = 0; i < lookups; ++i) {
        unsigned char key[256];
        CStrToPStr(key, keys[static_cast<size_t>(random() % records)].c_str());
        int32 number = -1;
        bool found = false;
        // A failed lookup leaves found false, which the count shows.
        (void)FindFirstRecordForKey(handle, key, &number, &found, 0);
        foundKeys += found;
    }
    const double keySeconds = Seconds(keyStart);
    const auto numberStart = std::chrono::steady_clock::now();
    for (int i = 0; i < lookups; ++i) {
        IndexedRecord record{};
        bool found = false;
        // A failed fetch leaves found false, which the count shows.
        (void)FetchIndexedRecord(handle, static_cast<int32>(random() % records), &record, &found, 0);
        foundNumbers += found;
    }
    const double numberSeconds = Seconds(numberStart);
    (void)CloseRecordIndex(&sourcePool, &source, 0);  // the timings are taken; closing changes none of them
    FreeAllTrackedBlocks(&sourcePool);
    FreeAllTrackedBlocks(&pool);

    std::printf("records: %ld, data file %.1f MiB\n", records, double(fs::file_size(dataPath)) / 1048576.0);
    std::printf("build: %.2f s, %.0f records indexed per second, peak memory after build %ld KiB\n", buildSeconds,
                double(records) / buildSeconds, buildPeak);
    std::printf("key lookups: %d (%ld found), %.0f per second\n", lookups, foundKeys, lookups / keySeconds);
    std::printf("number lookups: %d (%ld found), %.0f per second\n", lookups, foundNumbers, lookups / numberSeconds);
    std::printf("peak memory: %ld KiB (the open index holds the whole data file)\n", PeakMemoryKiB());
    HostSession::Stop();
    fs::remove_all(root);
    return foundKeys == lookups && foundNumbers == lookups ? 0 : 1;
}
