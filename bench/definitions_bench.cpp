// Loading the user's record definitions, timed and measured.
//
//   definitions_bench [definitions]   (default 10,000)
//
// Writes a "Record Definitions" file of N definitions as the writer lays them out (each with a
// field table, a key field, one search criteria, one extraction and one style record), loads it
// the way start-up does, and prints the time and the memory the loaded set holds (anonymous
// resident memory before and after), next to a peer: the same file read line by line into
// strings. The ratio of the two memories is what a definition costs beyond its text.
#include "BenchTiming.h"
#include "DefinitionSet.h"
#include "ISession.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using bench::Seconds;

namespace {

// RssAnon of /proc/self/status in KiB: what the process holds privately, not the file cache.
long AnonymousMemoryKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0) return std::atol(line.c_str() + 8);
    return -1;
}

std::string DefinitionText(long i) {
    char name[32];
    std::snprintf(name, sizeof name, "Def %06ld", i);
    std::string text = std::string("\"") + name + "\" recordDefinition;\r\n\r\n";
    text += "\tVELMORAJNT signature;\r\n\t\"URL\" httpDataSourceName;\r\n\t0 lastUpdate;\r\n";
    text += "\t1:\"Code\", 2:\"Name\", 3:\"Price\", 4:\"City\" fieldName;\r\n\t\"Code\" keyField;\r\n";
    text += "\tTRUE useKeyfieldCase;\r\n\t0 dataAccessMode;\r\n\t0 dataType;\r\n\t1 fileType;\r\n";
    text += "\t\",\" fDelimiter;\r\n\tTRUE \"\\\"\" textQualifier;\r\n\t\"\r\n\t\" ruleSetData2;\r\n";
    text += "\t2 osType;\r\n\r\n\t\"Crit\" searchCriteria;\r\n\t\tnone context;\r\n\r\n";
    text += "\t\"Ex\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\r\n";
    text += "\t\"Style\" styleRecord;\r\n\t\tTRUE checkPrice;\r\n\r\n\r\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 10000;
    if (count < 1) {
        std::fprintf(stderr, "usage: definitions_bench [definitions]\n");
        return 2;
    }
    const fs::path root = fs::temp_directory_path() / ("vrq-definitions-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "App" / "Plug-Ins");
    const fs::path file = root / "UserData" / "Velmora" / "PX Tag Display" / "Record Definitions";
    fs::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary);
        for (long i = 0; i < count; ++i) out << DefinitionText(i);
    }
    SessionOptions options;
    options.plugInFolders = {VRQ_PLUGINS_DIR};
    options.applicationFolder = (root / "App").string();
    options.userDataFolder = (root / "UserData").string();
    if (HostSession::Start(options) != kSuccess) {
        std::fprintf(stderr, "the host session did not start\n");
        return 1;
    }
    // This program's own set (the plug-in's start-up loaded its own); given 0 it answers 0.
    (void)FreeRecordDefinitions(0);

    // The peer: the file's lines as strings.
    const long peerBefore = AnonymousMemoryKiB();
    std::vector<std::string> lines;
    {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    }
    const long peerKiB = AnonymousMemoryKiB() - peerBefore;

    const long before = AnonymousMemoryKiB();
    const auto start = std::chrono::steady_clock::now();
    unsigned char selected[32] = {0};
    uint8 flag = 0;
    const int16 status = LoadRecordDefinitions(false, &flag, selected, 0);
    const double seconds = Seconds(start);
    const long loadedKiB = AnonymousMemoryKiB() - before;

    std::printf("definitions: %ld, file: %ld KiB, status %d\n", count,
                static_cast<long>(fs::file_size(file) / 1024), status);
    std::printf("load: %.3f s, %.0f definitions/s\n", seconds, count / (seconds > 0 ? seconds : 1e-9));
    std::printf("memory held by the set: %ld KiB (%.1f KiB per definition)\n", loadedKiB,
                static_cast<double>(loadedKiB) / count);
    std::printf("peer, the file's lines as strings: %ld KiB (%zu lines)\n", peerKiB, lines.size());
    if (peerKiB > 0) std::printf("ratio set / peer: %.2f\n", static_cast<double>(loadedKiB) / peerKiB);

    (void)FreeRecordDefinitions(0);  // given 0 it answers 0
    HostSession::Stop();
    fs::remove_all(root);
    return status == 0 ? 0 : 1;
}
