// The record index build: data-file checks, layout detection, the record scan, sorted runs and
// their merge, the written index read back through the index reader, the "Index Files" folder
// upkeep and the questions the build asks (answered from the host's alert queue).
//
// Each case runs in a host session with the real plug-ins (the memory-block service and the
// plug-in's string table); the engine compiled into this test program does the build. An index
// of 1,000,000 records is left to bench/index_bench, which shows its time and peak memory.
#include "IndexBuild.h"
#include "DataFileChecks.h"
#include "IndexScan.h"

#include "EngineState.h"
#include "MainPrefsBlock.h"
#include "CAlert.h"
#include "FileChoosers.h"
#include "Messages.h"
#include "DataEngineFixture.h"
#include "PStrings.h"
#include "Progress.h"
#include "RecordDefinition.h"
#include "RecordIndex.h"
#include "TestHelpers.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// The order in which this program flushes files and folders and renames files, recorded while
// gRecordFileSync is set: calls into the C library are passed on and noted as "sync <path>" and
// "rename <from> -> <to>" (the paths as the descriptors and calls name them).
namespace {
bool gRecordFileSync = false;
std::vector<std::string> gFileSyncJournal;

std::string DescriptorPath(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string("?");
}
}  // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto next = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    if (gRecordFileSync) gFileSyncJournal.push_back("sync " + DescriptorPath(fd));
    return next(fd);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept {
    using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
    static const auto next = reinterpret_cast<Renameat2>(::dlsym(RTLD_NEXT, "renameat2"));
    if (gRecordFileSync) gFileSyncJournal.push_back(std::string("rename ") + from + " -> " + to);
    return next(fromFolder, from, toFolder, to, flags);
}

namespace {

namespace fs = std::filesystem;
using testing_helpers::P;

class IndexBuildFixture : public DataEngineFixture {
protected:
    void SetUp() override {
        DataEngineFixture::SetUp();
        IndexBuildTuning() = IndexBuildLimits{};
    }
    void TearDown() override {
        if (fHandle) {
            EXPECT_EQ(CloseRecordIndex(&fSourcePool, &fSource, 0), 0);
        }
        FreeAllTrackedBlocks(&fSourcePool);
        DataEngineFixture::TearDown();
    }

    // A definition of the data file: the key is field `keyNumber`, named "Key".
    RecordDefinition* Define(const std::string& name, const std::string& dataPath, int16 fileType = kFieldDelimiterComma,
                             int16 recordDelimiter = kRecordDelimiterLF, int16 dataType = kDataSingleByte,
                             int16 keyNumber = 1) {
        RecordDefinition* definition = nullptr;
        EXPECT_EQ(NewRecordDefinition(&fPool, P(name), nullptr, &definition, 0), 0);
        definition->Set(kDefFileType, fileType);
        definition->Set(kDefRecordDelimiter, recordDelimiter);
        definition->Set(kDefDataType, dataType);
        definition->SetCString(kDefDatabaseFullPath, dataPath.c_str());
        AddFieldEntry(definition, keyNumber, P("Key"));
        definition->SetText(kDefKeyField, P("Key"));
        return definition;
    }

    int16 Build(RecordDefinition* definition, int16* answer, unsigned char* report = nullptr, int16 alerts = 0,
                int16 checkEncoding = 0, int16 noDialog = 0) {
        if (fHandle) {
            EXPECT_EQ(CloseRecordIndex(&fSourcePool, &fSource, 0), 0);
        }
        fHandle = nullptr;
        std::strncpy(fSource.indexPath, definition->CString(kDefDatabasePath), kPathBufferSize - 1);
        return BuildRecordIndex(definition, &fSource, noDialog, alerts, checkEncoding, answer, report, 0);
    }

    RecordIndexHandle* Open(const RecordDefinition* definition) {
        EXPECT_EQ(OpenRecordIndex(&fSourcePool, &fSource, definition, &fHandle, 0), 0);
        return fHandle;
    }

    // The record numbers of a key's group, in stored order.
    std::vector<int32> GroupNumbers(const std::string& key) {
        int32 offset = 0, length = 0;
        EXPECT_EQ(SearchIndexKey(fHandle, P(key), nullptr, nullptr, &offset, &length, 0), 0);
        std::vector<int32> numbers;
        for (int32 at = offset; at < offset + length;) {
            IndexedRecord record{};
            EXPECT_EQ(ReadIndexedRecordAt(fHandle, at, &record, 0), 0);
            numbers.push_back(record.recordNumber);
            at += RecordEntrySize(record.fieldCount);
        }
        return numbers;
    }

    std::string Field(const IndexedRecord& record, int32 field) {
        const uint8* bytes = nullptr;
        int32 length = 0;
        if (!GetIndexedField(record, field, &bytes, &length)) return "<none>";
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    }

    std::string IndexFilesFolder() {
        std::string folder;
        EXPECT_TRUE(GetIndexFilesFolder(folder));
        return folder;
    }

    // An index built over 700 records with repeated keys under small limits, so that every step
    // of a rebuild writes; then the data file gains a record, so that a rebuild that gets through
    // changes the index.
    struct BuiltIndex {
        RecordDefinition* definition = nullptr;
        std::string dataPath, indexPath, folder, oldIndex;
    };
    BuiltIndex BuildThenChangeData(const std::string& file, const std::string& name);
    // The index rebuilt over `built`'s changed data; the build's answer is not looked at.
    int16 Rebuild(const BuiltIndex& built);
    // True when the index folder holds the index file and nothing else.
    static bool FolderHoldsOnlyTheIndex(const BuiltIndex& built);

    TrackedBlockPool fSourcePool = nullptr;
    OpenDataSource fSource{};
    RecordIndexHandle* fHandle = nullptr;
};

// Limits under which a few thousand records fill many runs, several merge passes and number
// windows, read through blocks so small that records and delimiters straddle them.
IndexBuildLimits SmallLimits() {
    IndexBuildLimits limits;
    limits.readBlockBytes = 300;
    limits.runBytes = kScanRecordMaxSize;
    limits.sortThreads = 3;
    limits.mergeFanIn = 4;
    limits.mergeBufferBytes = 4 * kScanRecordMaxSize;
    limits.tableBufferBytes = 4096;
    limits.numberWindow = 1000;
    limits.numberBucketBytes = 1000;
    return limits;
}

using IndexBuild = IndexBuildFixture;
using IndexScan = IndexBuildFixture;

// ---- Runs, merge and the written index -----------------------------------------------------------

// 700 short records with five keys fill several runs and merge passes under the small limits, so
// every key's group is merged from records of different runs.
TEST_F(IndexBuild, DuplicateKeysKeepDataFileOrderAcrossRuns) {
    IndexBuildTuning() = SmallLimits();
    std::string text;
    for (int i = 0; i < 700; ++i) text += "k" + std::to_string((i * 7) % 5) + "," + std::to_string(i) + "\n";
    RecordDefinition* definition = Define("Dups", WriteData("dups.csv", text));
    int16 answer = 0;
    ASSERT_EQ(Build(definition, &answer), 0);
    EXPECT_EQ(answer, 0);
    ASSERT_TRUE(Open(definition));

    EXPECT_EQ(fHandle->header.KeyDirectorySize(), 5 * kKeyDirectoryEntrySize);
    EXPECT_EQ(fHandle->header.NumberTableSize(), 700 * kNumberEntrySize);
    for (int k = 0; k < 5; ++k) {
        const std::vector<int32> numbers = GroupNumbers("k" + std::to_string(k));
        ASSERT_EQ(numbers.size(), 140u) << "key k" << k;
        for (size_t i = 1; i < numbers.size(); ++i) ASSERT_LT(numbers[i - 1], numbers[i]) << "key k" << k;
        int32 first = -1;
        bool found = false;
        EXPECT_EQ(FindFirstRecordForKey(fHandle, P("k" + std::to_string(k)), &first, &found, 0), 0);
        EXPECT_TRUE(found);
        EXPECT_EQ(first, numbers.front());
    }
    // Every record number leads to its own record.
    for (int32 n : {0, 1, 511, 512, 699}) {
        IndexedRecord record{};
        bool found = false;
        ASSERT_EQ(FetchIndexedRecord(fHandle, n, &record, &found, 0), 0);
        ASSERT_TRUE(found);
        EXPECT_EQ(record.recordNumber, n);
        EXPECT_EQ(Field(record, 2), std::to_string(n));
    }
    int32 count = 0;
    EXPECT_EQ(GetRecordCount(&fSource, false, &count, 0), 0);
    EXPECT_EQ(count, 700);

    // The progress display went through every step and closed; no temporary file is left.
    std::vector<int16> percents;
    for (const ProgressStep& step : GetProgressSteps()) percents.push_back(step.percent);
    EXPECT_EQ(percents, (std::vector<int16>{0, 20, 40, 60, 80, 100, -1}));
    EXPECT_FALSE(gProgressState.open);
    for (const auto& entry : fs::directory_iterator(IndexFilesFolder()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(IndexBuild, NumberTablePreferenceAndEmptyFile) {
    struct Case {
        const char* name;
        std::string data;
        uint8 numberTable;
        int32 keys, numberSize;
    };
    const Case cases[] = {
        {"Without", "b,1\na,2\n", 0, 2, 0},
        {"With", "b,1\na,2\n", 1, 2, 16},
        {"Empty", "", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainPrefs.Set(kPrefIndexNumberTable, c.numberTable);
        fSource = OpenDataSource{};
        RecordDefinition* definition = Define(c.name, WriteData(std::string(c.name) + ".csv", c.data));
        int16 answer = 0;
        ASSERT_EQ(Build(definition, &answer), 0);
        ASSERT_TRUE(Open(definition));
        const RecordIndexHeader& h = fHandle->header;
        EXPECT_EQ(h.KeyDirectorySize(), c.keys * kKeyDirectoryEntrySize);
        EXPECT_EQ(h.NumberTableSize(), c.numberSize);
        EXPECT_EQ(h.NumberTableOffset(), c.numberSize ? h.RecordTableOffset() + h.RecordTableSize() : 0);
        EXPECT_EQ(fs::file_size(fSource.indexPath),
                  uintmax_t(h.RecordTableOffset() + h.RecordTableSize() + c.numberSize));
        if (c.keys == 0) {
            EXPECT_EQ(h.KeyTableSize() + h.RecordTableSize(), 0);
        }
        EXPECT_STREQ(h.DataPath(), definition->CString(kDefDatabaseFullPath));
        EXPECT_STREQ(definition->CString(kDefDatabasePath), fSource.indexPath);
        EXPECT_EQ(CloseRecordIndex(&fSourcePool, &fSource, 0), 0);
        fHandle = nullptr;
    }
}

// The finished index reaches the disk before it is exchanged with the index file, and the folder
// is flushed after the exchange, so that a crash never leaves a cut index under the name.
TEST_F(IndexBuild, TheNewIndexIsFlushedBeforeTheExchangeAndTheFolderAfter) {
    RecordDefinition* definition = Define("Flushed", WriteData("flushed.csv", "b,1\na,2\n"));
    int16 answer = 0;
    gFileSyncJournal.clear();
    gRecordFileSync = true;
    const int16 status = Build(definition, &answer);
    gRecordFileSync = false;
    ASSERT_EQ(status, 0);
    const std::string index = fs::canonical(fSource.indexPath).string();
    const std::string folder = fs::path(index).parent_path().string();
    // The new index is the build's ".ix.tmp" beside the index. The exchange names the files as the
    // build does; the flushes as the system resolves them.
    std::vector<std::string> journal;
    for (const std::string& line : gFileSyncJournal)
        if (line.find(".ix.tmp") != std::string::npos || line == "sync " + folder) journal.push_back(line);
    ASSERT_EQ(journal.size(), 3u) << ::testing::PrintToString(gFileSyncJournal);
    const std::string synced = journal[0].substr(5);
    EXPECT_EQ(journal[0].rfind("sync " + folder + "/" + kBuildFilePrefix, 0), 0u) << journal[0];
    EXPECT_EQ(synced.substr(synced.size() - 7), ".ix.tmp");
    EXPECT_EQ(journal[1].rfind("rename ", 0), 0u) << journal[1];
    EXPECT_NE(journal[1].find(".ix.tmp -> "), std::string::npos) << journal[1];
    EXPECT_EQ(journal[2], "sync " + folder);
}

// Offsets in an index are int32: a data file of 2 GiB or more is refused before anything is built,
// with the limit named; one of exactly 2 GiB less one byte passes the check. (Sparse files: the
// disk holds almost nothing of them.)
TEST_F(IndexBuild, ADataFileOf2GiBOrMoreIsRefusedBeforeTheBuild) {
    const std::string atLimit = WriteData("limit.csv", "k,1\n");
    ASSERT_EQ(::truncate(atLimit.c_str(), kMaxIndexedDataFileSize), 0);
    const std::string past = WriteData("past.csv", "k,1\n");
    ASSERT_EQ(::truncate(past.c_str(), kMaxIndexedDataFileSize + 1), 0);
    ASSERT_EQ(fs::file_size(past), uintmax_t{2147483648u});

    // The message parameter lands in the engine's parameter text.
    unsigned char param[256] = {0};
    unsigned char* const engineParam = gEngineState.MessageParamText;
    gEngineState.MessageParamText = param;
    EXPECT_EQ(CheckDataFileIndexable(atLimit.c_str(), 0), 0);
    EXPECT_EQ(param[0], 0);
    EXPECT_EQ(CheckDataFileIndexable(past.c_str(), 0), 205);
    const std::string reason = testing_helpers::Str(gEngineState.MessageParamText);
    EXPECT_NE(reason.find("2147483648 bytes"), std::string::npos) << reason;
    EXPECT_NE(reason.find("at most 2,147,483,647 bytes"), std::string::npos) << reason;
    EXPECT_EQ(CheckDataFileIndexable(past.c_str(), 31), 31);
    // The encoding check, which looks at a data file before a rebuild, refuses it the same way.
    param[0] = 0;
    int16 goOn = 1, encodingAnswer = 0;
    RecordDefinition* probe = Define("Probe", past);
    EXPECT_EQ(CheckDataFileEncodingFor(probe, past.c_str(), &goOn, &encodingAnswer, 0), 205);
    EXPECT_EQ(goOn, 0);
    EXPECT_NE(testing_helpers::Str(param).find("2,147,483,647"), std::string::npos);

    // The build stops before its temporary files: the index file made for the data file stays
    // unbuilt, and the folder holds nothing else.
    gEngineState.MessageParamText[0] = 0;
    RecordDefinition* definition = Define("Huge", past);
    int16 answer = 0;
    EXPECT_EQ(Build(definition, &answer), 205);
    EXPECT_NE(testing_helpers::Str(gEngineState.MessageParamText).find("2,147,483,647"), std::string::npos);
    gEngineState.MessageParamText = engineParam;
    EXPECT_NE(ProbeRecordIndexFile(fSource.indexPath), kIndexValid);
    for (const auto& entry : fs::directory_iterator(IndexFilesFolder()))
        EXPECT_EQ(entry.path().extension(), "") << entry.path();
}

// A data file that is not a regular file (a device that never ends, a pipe whose open waits for a
// writer) is refused with the reason named before anything reads it, by the encoding check and by
// the build, which leaves no temporary file.
TEST_F(IndexBuild, ADataFileThatIsNotARegularFileIsRefusedBeforeItIsRead) {
    const std::string pipe = (fs::path(WriteData("dir/placeholder", "")).parent_path() / "pipe.csv").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    unsigned char param[256] = {0};
    unsigned char* const engineParam = gEngineState.MessageParamText;
    gEngineState.MessageParamText = param;
    for (const std::string& path : {std::string("/dev/zero"), pipe}) {
        for (int16 checkEncoding : {int16(0), int16(1)}) {
            SCOPED_TRACE(path + (checkEncoding ? ", encoding checked" : ""));
            param[0] = 0;
            fSource = OpenDataSource{};
            RecordDefinition* definition = Define("Odd" + std::to_string(checkEncoding), path);
            int16 answer = 0;
            EXPECT_EQ(Build(definition, &answer, nullptr, 0, checkEncoding), kFileReadOpenError);
            EXPECT_NE(testing_helpers::Str(param).find("not a regular file"), std::string::npos)
                << testing_helpers::Str(param);
            EXPECT_NE(ProbeRecordIndexFile(fSource.indexPath), kIndexValid);
            for (const auto& entry : fs::directory_iterator(IndexFilesFolder()))
                EXPECT_EQ(entry.path().extension(), "") << entry.path();
        }
    }
    gEngineState.MessageParamText = engineParam;
}

// Without `useKeyfieldCase`, keys differing only in case form one group (sorted and merged
// upper-cased); with it they stay apart.
TEST_F(IndexBuild, KeyCaseRuleGroupsKeys) {
    for (uint8 exact : {uint8(0), uint8(1)}) {
        SCOPED_TRACE(int(exact));
        fSource = OpenDataSource{};
        RecordDefinition* definition =
            Define("Case" + std::to_string(exact), WriteData("case.csv", "b,0\nB,1\na,2\n_,3\nz,4\nZ,5\n"));
        definition->Set(kDefUseKeyfieldCase, exact);
        int16 answer = 0;
        ASSERT_EQ(Build(definition, &answer), 0);
        ASSERT_TRUE(Open(definition));
        EXPECT_EQ(fHandle->header.KeyDirectorySize(), (exact ? 6 : 4) * kKeyDirectoryEntrySize);
        EXPECT_EQ(GroupNumbers("b"), exact ? std::vector<int32>{0} : (std::vector<int32>{0, 1}));
        // The last letter folds too: "z" and "Z" are one key, sorted before "_".
        EXPECT_EQ(GroupNumbers("Z"), exact ? std::vector<int32>{5} : (std::vector<int32>{4, 5}));
        unsigned char key[256];
        bool found = false;
        // Upper-cased, "_" (0x5F) sorts after the letters; exact, "B" sorts before "_" and "a".
        EXPECT_EQ(GetIndexedRecordKey(&fSource, 0, key, &found, 0), 0);
        EXPECT_EQ(testing_helpers::Str(key), exact ? "B" : "a");
        EXPECT_EQ(CloseRecordIndex(&fSourcePool, &fSource, 0), 0);
        fHandle = nullptr;
    }
}

// ---- The index file's bytes ---------------------------------------------------------------------

// A fixed data file of 6,000 records: keys drawn again and again from a pool (so that every key's
// group gathers records from far apart in the file), keys differing only in case, empty keys, keys
// longer than the 64 characters kept, fields with quotes and commas inside, empty fields.
std::string DigestDataFile(const char* recordDelimiter) {
    uint32 seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    std::vector<std::string> pool;
    std::string text;
    for (int i = 0; i < 6000; ++i) {
        std::string key;
        const uint32 pick = next() % 16;
        if (pick < 6 && !pool.empty()) {
            key = pool[next() % pool.size()];
            if (pick == 0) for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (pick == 6) {
            key = "";
        } else if (pick == 7) {
            key = std::string(64, 'L') + std::to_string(next() % 3);  // cut to the same 64 characters
        } else {
            key = (next() % 2 ? "Key" : "key") + std::to_string(next() % 3000) + (next() % 5 == 0 ? "_x" : "");
            pool.push_back(key);
        }
        text += key;
        const int fields = 1 + int(next() % 8);
        for (int f = 0; f < fields; ++f) {
            text += ',';
            switch (next() % 6) {
                case 0: break;
                case 1: text += "\"q," + std::to_string(i) + "\""; break;
                default: text += std::string(next() % 12, char('a' + f)) + std::to_string(next() % 100);
            }
        }
        text += recordDelimiter;
    }
    return text;
}

// FNV-1a, 64 bits.
uint64_t Fnv1a(const std::string& bytes, uint64_t hash = 14695981039346656037ull) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The index of a fixed file is the same, byte for byte, as the one the build wrote when the digests
// below were taken: the tables and the header's encoding flag, section offsets and sizes (the rest
// of the header is the data path, its date and the definition, which differ from run to run).
// Built under the default limits (one run) and under small ones (many runs, merge passes, number
// windows and blocks that cut records), the bytes are the same.
TEST_F(IndexBuild, TheIndexOfAFixedFileKeepsItsBytes) {
    struct Case {
        const char* name;
        uint8 exactKeys, numberTable, qualifier;
        bool crlf;
        uint64_t digest;
        uintmax_t size;
    };
    const Case cases[] = {
        {"FoldedWithNumbers", 0, 1, 0, false, 0xe39d12fa50259c1eull, 494676},
        {"FoldedWithoutNumbers", 0, 0, 0, false, 0xb90a166208e85b4eull, 446676},
        {"ExactWithNumbers", 1, 1, 0, false, 0xa538bfe16b71970aull, 504851},
        {"ExactWithoutNumbers", 1, 0, 0, false, 0x8f20f2dd30d3b48aull, 456851},
        {"QualifiedCrLf", 0, 1, 1, true, 0x4ec73e02bfe61a53ull, 476668},
    };
    for (const bool small : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (small ? ", small limits" : ", default limits"));
        IndexBuildTuning() = small ? SmallLimits() : IndexBuildLimits{};
        MainPrefs.Set(kPrefIndexNumberTable, c.numberTable);
        fSource = OpenDataSource{};
        RecordDefinition* definition =
            Define(std::string(c.name) + (small ? "Small" : ""), WriteData(std::string(c.name) + ".csv", DigestDataFile(c.crlf ? "\r\n" : "\n")),
                   kFieldDelimiterComma, c.crlf ? kRecordDelimiterCRLF : kRecordDelimiterLF);
        definition->Set(kDefUseKeyfieldCase, c.exactKeys);
        definition->Set(kDefTextQualifierFlag, c.qualifier);
        int16 answer = 0;
        ASSERT_EQ(Build(definition, &answer), 0);
        std::ifstream in(fSource.indexPath, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), size_t(kIndexHeaderSize));
        const size_t fixed = kIdxDataEncoding.offset, definitionStart = kIdxDefinition.offset;
        uint64_t digest = Fnv1a(bytes.substr(fixed, definitionStart - fixed));
        digest = Fnv1a(bytes.substr(kIndexHeaderSize), digest);
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(digest, c.digest) << std::hex << "0x" << digest;
    }
}

// ---- Failures midway ----------------------------------------------------------------------------

struct FaultedBuild {
    int16 status = -1;      // -1 when the child did not report
    int16 lastPercent = -1;  // the last progress step shown before the build ended
};

// Runs the build in a child process whose file layer fails the Nth operation of a kind (or stops
// the process there) inside the index folder, and reports what the child saw.
FaultedBuild BuildWithFault(const std::function<int16()>& build, const std::string& fault) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::setenv(kFileFaultVariable, fault.c_str(), 1);
        FaultedBuild result;
        result.status = build();
        for (const ProgressStep& step : GetProgressSteps())
            if (step.percent >= 0) result.lastPercent = step.percent;
        const ssize_t put = ::write(pipeEnds[1], &result, sizeof result);
        ::_exit(put == static_cast<ssize_t>(sizeof result) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    FaultedBuild result;
    if (::read(pipeEnds[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) result = FaultedBuild{};
    ::close(pipeEnds[0]);
    int childStatus = 0;
    ::waitpid(child, &childStatus, 0);
    return result;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

IndexBuildFixture::BuiltIndex IndexBuildFixture::BuildThenChangeData(const std::string& file, const std::string& name) {
    std::string text;
    for (int i = 0; i < 700; ++i) text += "k" + std::to_string((i * 37) % 211) + ",v" + std::to_string(i) + "\n";
    BuiltIndex built;
    built.dataPath = WriteData(file, text);
    built.definition = Define(name, built.dataPath);
    IndexBuildTuning() = SmallLimits();
    int16 answer = 0;
    EXPECT_EQ(Build(built.definition, &answer), 0);
    built.indexPath = fSource.indexPath;
    built.folder = fs::path(built.indexPath).parent_path().string();
    built.oldIndex = FileBytes(built.indexPath);
    WriteData(file, text + "k0,last\n");
    return built;
}

int16 IndexBuildFixture::Rebuild(const BuiltIndex& built) {
    InitProgressState();
    int16 ignored = 0;
    return Build(built.definition, &ignored);
}

bool IndexBuildFixture::FolderHoldsOnlyTheIndex(const BuiltIndex& built) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(built.folder)) names.push_back(entry.path().filename().string());
    return names == std::vector<std::string>{fs::path(built.indexPath).filename().string()};
}

// A rebuild that fails at any write, flush or rename in the index folder, after any progress
// step, returns a status of the failure table, leaves the old index byte for byte and leaves no
// other file beside it; the first count that is never reached gives the new index. A build stopped
// dead there leaves the old index too, and the next build is not hindered by what it left.
TEST_F(IndexBuild, AFailedRebuildLeavesTheOldIndexAndNoTemporaryFile) {
    // Every step writes: runs, a merge pass, the tables, the new index, the number windows.
    const BuiltIndex built = BuildThenChangeData("faults.csv", "Faults");
    ASSERT_FALSE(HasFailure());
    RecordDefinition* definition = built.definition;
    const std::string& indexPath = built.indexPath;
    const std::string& folder = built.folder;
    const std::string& oldIndex = built.oldIndex;
    auto rebuild = [&] { return Rebuild(built); };
    auto folderHoldsOnlyTheIndex = [&] { return FolderHoldsOnlyTheIndex(built); };
    const std::set<int16> failureTable = {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                          1, 3, 5, 11, 119, 170, 171, 172, 173, 174, 175, 176, 177, 178, 202, 203};
    std::set<int16> percentsBeforeFailure;
    for (const char* operation : {"write", "flush", "rename"}) {
        for (int n = 1;; ++n) {
            const std::string fault = std::string("enospc:") + operation + ":" + std::to_string(n) + ":" + folder;
            SCOPED_TRACE(fault);
            const FaultedBuild result = BuildWithFault(rebuild, fault);
            ASSERT_NE(result.status, -1);
            if (result.status == 0) {
                // The fault was never reached: this build went through and replaced the index.
                EXPECT_NE(FileBytes(indexPath), oldIndex);
                ASSERT_EQ(FileBytes(indexPath).size(), oldIndex.size() + (kRecordEntryFixedSize + 8) + kNumberEntrySize);
                std::ofstream(indexPath, std::ios::binary | std::ios::trunc) << oldIndex;
                EXPECT_TRUE(folderHoldsOnlyTheIndex());
                break;
            }
            EXPECT_EQ(failureTable.count(result.status), 1u) << result.status;
            percentsBeforeFailure.insert(result.lastPercent);
            ASSERT_EQ(FileBytes(indexPath), oldIndex);
            ASSERT_TRUE(folderHoldsOnlyTheIndex());
            ASSERT_LT(n, 5000) << "the fault is never passed";
        }
    }
    EXPECT_EQ(percentsBeforeFailure, (std::set<int16>{0, 20, 40, 60, 80, 100}));

    // Stopped dead at a write midway: the old index stays under its name.
    const FaultedBuild killed = BuildWithFault(rebuild, "kill:write:3:" + folder);
    EXPECT_EQ(killed.status, -1);
    EXPECT_EQ(FileBytes(indexPath), oldIndex);
    ASSERT_EQ(rebuild(), 0);
    const std::string rebuilt = FileBytes(indexPath);
    EXPECT_NE(rebuilt, oldIndex);
    EXPECT_TRUE(folderHoldsOnlyTheIndex());

    // Cancelled: the user answers Abort to the layout question; nothing changes.
    MainPrefs.Set(kPrefCheckDataFileLayout, uint8(1));
    definition->Set(kDefFileType, int16(kFieldDelimiterTab));
    AlertLog::QueueAnswer(2);
    int16 cancelAnswer = 0;
    EXPECT_EQ(Build(definition, &cancelAnswer, nullptr, 1), 0);
    EXPECT_EQ(cancelAnswer, kAnswerLayoutAbort);
    EXPECT_EQ(FileBytes(indexPath), rebuilt);
    EXPECT_TRUE(folderHoldsOnlyTheIndex());
}

// A rebuild whose reads fail (an I/O error at the Nth read of the data file, or of the build's own
// temporary files: the runs read back by the merges, the tables copied into the new index) gives
// the read's status of the failure table and leaves the old index byte for byte and nothing beside
// it; the first count never reached builds the new index.
TEST_F(IndexBuild, AFailedReadLeavesTheOldIndexAndNoTemporaryFile) {
    const BuiltIndex built = BuildThenChangeData("reads.csv", "Reads");
    ASSERT_FALSE(HasFailure());
    const std::string& dataPath = built.dataPath;
    const std::string& indexPath = built.indexPath;
    const std::string& folder = built.folder;
    const std::string& oldIndex = built.oldIndex;
    const std::string changedData = FileBytes(dataPath);
    auto rebuild = [&] { return Rebuild(built); };
    auto folderHoldsOnlyTheIndex = [&] { return FolderHoldsOnlyTheIndex(built); };
    const struct {
        std::string within;
        std::set<int16> statuses;  // what a failed read there may give
        std::set<int16> expected;  // what the reads there must give at least once
    } places[] = {
        {dataPath, {kScanReadError}, {kScanReadError}},
        {folder + "/" + kBuildFilePrefix, {kMergeRunReadError, kSortedReadError, kCopyReadError, kNumberAppendReadError},
         {kMergeRunReadError, kSortedReadError}},
    };
    for (const auto& place : places) {
        std::set<int16> seen;
        for (int n = 1;; ++n) {
            const std::string fault = "enospc:read:" + std::to_string(n) + ":" + place.within;
            SCOPED_TRACE(fault);
            const FaultedBuild result = BuildWithFault(rebuild, fault);
            ASSERT_NE(result.status, -1);
            if (result.status == 0) {
                EXPECT_NE(FileBytes(indexPath), oldIndex);
                std::ofstream(indexPath, std::ios::binary | std::ios::trunc) << oldIndex;
                EXPECT_TRUE(folderHoldsOnlyTheIndex());
                break;
            }
            EXPECT_EQ(place.statuses.count(result.status), 1u) << result.status;
            seen.insert(result.status);
            ASSERT_EQ(FileBytes(indexPath), oldIndex);
            ASSERT_TRUE(folderHoldsOnlyTheIndex());
            ASSERT_EQ(FileBytes(dataPath), changedData);
            ASSERT_LT(n, 5000) << "the fault is never passed";
        }
        for (const int16 status : place.expected) EXPECT_EQ(seen.count(status), 1u) << status;
    }
}

// ---- Layout and scan ---------------------------------------------------------------------------

TEST_F(IndexScan, DetectsRecordDelimiterAndFieldCount) {
    struct Case {
        const char* name;
        std::string data;
        int16 fileType, ownDelimiter;
        int16 recordDelimiter, kind;
        int32 fields;
    };
    const Case cases[] = {
        {"CRLF", "a,b\r\nc,d\r\n", kFieldDelimiterComma, kRecordDelimiterDetect, 1, 1, 2},
        {"LF", "a;b;c\nd;e;f\n", kFieldDelimiterSemicolon, kRecordDelimiterDetect, 2, 3, 3},
        {"CR", "a\tb\rc\td\r", kFieldDelimiterComma, kRecordDelimiterDetect, 0, 0, 2},
        {"QuotedCommaNotCounted", "\"x,y\",b\n", kFieldDelimiterComma, kRecordDelimiterDetect, 2, 1, 2},
        {"NoRecordDelimiterKeepsOwn", "a,b,c", kFieldDelimiterComma, kRecordDelimiterCRLF, 1, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordDefinition* definition = Define(c.name, WriteData("layout.txt", c.data), c.fileType, c.ownDelimiter);
        DetectedLayout layout;
        ASSERT_EQ(DetectLayoutOfFile(definition, definition->CString(kDefDatabaseFullPath), &layout, 0), 0);
        EXPECT_EQ(layout.recordDelimiter, c.recordDelimiter);
        EXPECT_EQ(layout.fieldDelimiterKind, c.kind);
        EXPECT_EQ(layout.fieldCount, c.fields);
    }
}

// A detected CR LF layout is what the scan cuts by: keys carry no CR.
TEST_F(IndexScan, DetectedCrLfDrivesTheScan) {
    RecordDefinition* definition =
        Define("CrLf", WriteData("crlf.csv", "a,1\r\nb,2\r\n"), kFieldDelimiterComma, kRecordDelimiterDetect);
    int16 answer = 0;
    ASSERT_EQ(Build(definition, &answer), 0);
    ASSERT_TRUE(Open(definition));
    EXPECT_EQ(GroupNumbers("b"), std::vector<int32>{1});
    IndexedRecord record{};
    bool found = false;
    EXPECT_EQ(FetchIndexedRecord(fHandle, 1, &record, &found, 0), 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(record.dataOffset, 5);
    EXPECT_EQ(record.dataLength, 3);
    EXPECT_EQ(Field(record, 2), "2");
}

TEST_F(IndexScan, Utf8ByteOrderMarkIsSkipped) {
    for (int16 dataType : {int16(kDataUTF8), int16(kDataDetect)}) {
        SCOPED_TRACE(dataType);
        fSource = OpenDataSource{};
        RecordDefinition* definition =
            Define("Bom" + std::to_string(dataType), WriteData("bom.csv", "\xEF\xBB\xBFk\xC3\xA9y,1\nz,2\n"),
                   kFieldDelimiterComma, kRecordDelimiterLF, dataType);
        int16 answer = 0;
        ASSERT_EQ(Build(definition, &answer), 0);
        ASSERT_TRUE(Open(definition));
        EXPECT_EQ(fHandle->header.DataEncoding(), 1);
        IndexedRecord record{};
        bool found = false;
        EXPECT_EQ(FetchIndexedRecord(fHandle, 0, &record, &found, 0), 0);
        ASSERT_TRUE(found);
        EXPECT_EQ(record.dataOffset, 3);
        EXPECT_EQ(GroupNumbers("k\xC3\xA9y"), std::vector<int32>{0});
        EXPECT_EQ(CloseRecordIndex(&fSourcePool, &fSource, 0), 0);
        fHandle = nullptr;
    }
}

TEST_F(IndexScan, QualifiedAndLongKeys) {
    const std::string longKey(70, 'L');
    RecordDefinition* definition =
        Define("Keys", WriteData("keys.csv", "\"A,B\",x\n" + longKey + ",y\n\nlast"), kFieldDelimiterComma);
    definition->Set(kDefTextQualifierFlag, uint8(1));
    int16 answer = 0;
    ASSERT_EQ(Build(definition, &answer), 0);
    ASSERT_TRUE(Open(definition));
    ASSERT_EQ(GroupNumbers("A,B"), std::vector<int32>{0});
    IndexedRecord record{};
    bool found = false;
    EXPECT_EQ(FetchIndexedRecord(fHandle, 0, &record, &found, 0), 0);
    EXPECT_EQ(record.fieldCount, 2);
    EXPECT_EQ(Field(record, 1), "\"A,B\"");
    EXPECT_EQ(GroupNumbers(longKey.substr(0, 64)), std::vector<int32>{1});
    // The empty line is a record without data; the last line has no delimiter and still counts.
    EXPECT_EQ(FetchIndexedRecord(fHandle, 2, &record, &found, 0), 0);
    ASSERT_TRUE(found);
    EXPECT_EQ(record.flags & kRecordHasData, 0);
    EXPECT_EQ(GroupNumbers("last"), std::vector<int32>{3});
    int32 count = 0;
    EXPECT_EQ(GetRecordCount(&fSource, false, &count, 0), 0);
    EXPECT_EQ(count, 4);
}

// ---- The block scan against the record scan ------------------------------------------------------

// The records the record scan (ScanRecord, byte by byte) finds in the file, each as its bytes.
std::vector<std::string> RecordScanOf(const ParseSettings& settings, const std::string& path, int16* status) {
    TrackedBlockPool pool = nullptr;
    ScanInput input;
    *status = OpenScanInput(&pool, path.c_str(), &input, 0);
    std::vector<std::string> records;
    std::vector<uint8> bytes(16384), pending(kScanRecordMaxSize);
    std::vector<const uint8*> pointers(512);
    ScanRun run;
    run.capacity = 16384;
    run.maxRecords = 512;
    run.bytes = bytes.data();
    run.pending = pending.data();
    run.records = pointers.data();
    while (*status == 0) {
        run.used = 0;
        run.count = 0;
        *status = ScanRecord(&settings, &input, &run, *status);
        for (int32 i = 0; i < run.count; ++i)
            records.emplace_back(reinterpret_cast<const char*>(run.records[i]), size_t(ScanRecordLength(run.records[i])));
        if (*status != 0 || (!run.hasPending && ScanInputExhausted(&input))) break;
    }
    if (*status == 0) CloseScanInput(&pool, &input);
    FreeAllTrackedBlocks(&pool);
    return records;
}

struct CollectingSink : ScannedRecordSink {
    std::vector<std::string> records;
    int16 Take(const uint8* record, int32 length) override {
        records.emplace_back(reinterpret_cast<const char*>(record), size_t(length));
        return 0;
    }
};

// The records the block scan finds when the file comes in blocks of `blockSize` bytes, the bytes
// it leaves carried to the next block as the build does.
std::vector<std::string> BlockScanOf(const ParseSettings& settings, const std::string& data, size_t blockSize,
                                     int16* status) {
    BlockScanState scan;
    BeginBlockScan(&settings, &scan);
    CollectingSink sink;
    std::string block;
    size_t next = 0;
    *status = 0;
    while (*status == 0) {
        // A block that the carried bytes fill already still takes one more byte, so that a block
        // smaller than a delimiter moves on.
        const size_t room = blockSize > block.size() ? blockSize - block.size() : 1;
        const size_t take = std::min(room, data.size() - next);
        block.append(data, next, take);
        next += take;
        const bool endOfFile = next >= data.size();
        int32 consumed = 0;
        *status = ScanBlock(&settings, &scan, reinterpret_cast<const uint8*>(block.data()), int32(block.size()),
                            endOfFile, &sink, &consumed, 0);
        if (endOfFile) break;
        block.erase(0, size_t(consumed));
    }
    return sink.records;
}

// Whatever the blocks, the block scan finds the record scan's records, byte for byte: delimiters and
// qualifiers cut by a block's end, CR LF against lone CR and LF, long delimiters, a byte-order mark,
// keys past 64 characters, a record longer than a block, empty records, a file without a last
// delimiter, and a record of too many fields.
TEST_F(IndexScan, TheBlockScanFindsTheRecordsOfTheRecordScan) {
    struct Case {
        const char* name;
        std::string data;
        const char* field;
        const char* qualifier;
        const char* record;
        int16 keyField, encoding;
        int16 status;
    };
    const std::string manyFields = "k" + std::string(kMaxRecordFields, ',') + "\nb,2\n";
    const Case cases[] = {
        {"plain", "b,1\na,2\n\nc,3", ",", "", "\n", 1, 0, 0},
        {"qualified, CR LF", "\"x,\r\ny\",2\r\nk,\"3\"\"\r\n\r\r\n\"open,4", ",", "\"", "\r\n", 1, 0, 0},
        {"doubled qualifiers in the key", "\"12\"\" ruler\",1\n\"\"\"x\"\"\",2\n\"\"\"\"\n", ",", "\"", "\n", 1, 0, 0},
        {"lone CR", "a\tb\rc\r\nd\te\r", "\t", "", "\r", 2, 0, 0},
        {"long delimiters", "ab<|>cd<|\nef<|>gh\n<|><|>\n", "<|>", "''", "\n", 2, 0, 0},
        {"byte-order mark", "\xEF\xBB\xBFkey,1\nk2,2\n", ",", "", "\n", 1, 1, 0},
        {"long key and record", std::string(70, 'L') + "," + std::string(900, 'v') + "\nz,1\n", ",", "", "\n", 1, 0, 0},
        {"too many fields", manyFields, ",", "", "\n", 1, 0, kTooManyFields},
    };
    for (const Case& c : cases) {
        ParseSettings settings;
        CStrToPStr(settings.fieldDelimiter, c.field);
        CStrToPStr(settings.qualifier, c.qualifier);
        CStrToPStr(settings.recordDelimiter, c.record);
        settings.keyFieldNumber = c.keyField;
        settings.encodingFlag = c.encoding;
        const std::string path = (fs::temp_directory_path() / ("block-scan-" + std::to_string(::getpid()))).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.data;
        int16 recordStatus = 0;
        const std::vector<std::string> expected = RecordScanOf(settings, path, &recordStatus);
        fs::remove(path);
        EXPECT_EQ(recordStatus, c.status) << c.name;
        if (c.status == 0) {
            EXPECT_FALSE(expected.empty()) << c.name;
        }
        for (size_t blockSize : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64), size_t(300), size_t(1) << 16}) {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(blockSize));
            int16 blockStatus = 0;
            const std::vector<std::string> found = BlockScanOf(settings, c.data, blockSize, &blockStatus);
            EXPECT_EQ(blockStatus, c.status);
            if (c.status == 0) {
                EXPECT_EQ(found, expected);
            }
        }
    }
}

// The scan's offsets are int32: a block that would carry the scan past 2 GiB less one byte (a file
// that grew while it was read) stops it with the reason named; a block that ends at that offset
// is scanned.
TEST_F(IndexScan, TheScanStopsAtTheLargestOffset) {
    ParseSettings settings;
    CStrToPStr(settings.fieldDelimiter, ",");
    CStrToPStr(settings.recordDelimiter, "\n");
    settings.keyFieldNumber = 1;
    unsigned char param[256] = {0};
    unsigned char* const engineParam = gEngineState.MessageParamText;
    gEngineState.MessageParamText = param;
    const std::string block = "k,1\nm,2\n";
    for (int32 past : {0, 1}) {
        SCOPED_TRACE(past);
        BlockScanState scan;
        BeginBlockScan(&settings, &scan);
        scan.atStart = false;
        scan.fileOffset = INT32_MAX - int32(block.size()) + past;
        CollectingSink sink;
        int32 consumed = 0;
        const int16 status = ScanBlock(&settings, &scan, reinterpret_cast<const uint8*>(block.data()),
                                       int32(block.size()), true, &sink, &consumed, 0);
        EXPECT_EQ(status, past ? kFileReadOpenError : 0);
        EXPECT_EQ(sink.records.size(), past ? 0u : 2u);
        if (past) {
            EXPECT_NE(testing_helpers::Str(param).find("2,147,483,647"), std::string::npos);
        }
    }
    gEngineState.MessageParamText = engineParam;
}

// A block that holds a qualifier is scanned whole by the calling thread: a line break or comma
// inside a quoted field ends nothing, so the block cannot be cut into slices at its line breaks.
// Every record here holds a quoted line break; under several sort threads, one block of the file
// would otherwise be cut inside records.
TEST_F(IndexBuild, AQuotedLineBreakKeepsItsRecordWhole) {
    IndexBuildLimits limits;
    limits.sortThreads = 3;
    IndexBuildTuning() = limits;
    std::string text;
    // The quoted line break comes late in each record, so that a cut at the first line break after
    // a place in the block mostly falls inside a record.
    for (int i = 0; i < 300; ++i) text += "\"key" + std::to_string(i) + ", a longer first line\nx\",v" + std::to_string(i) + "\n";
    RecordDefinition* definition = Define("Quoted", WriteData("quoted.csv", text));
    int16 answer = 0;
    ASSERT_EQ(Build(definition, &answer), 0);
    ASSERT_TRUE(Open(definition));
    int32 count = 0;
    EXPECT_EQ(GetRecordCount(&fSource, false, &count, 0), 0);
    EXPECT_EQ(count, 300);
    for (int32 n : {0, 1, 150, 299}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(GroupNumbers("key" + std::to_string(n) + ", a longer first line\nx"), std::vector<int32>{n});
        IndexedRecord record{};
        bool found = false;
        ASSERT_EQ(FetchIndexedRecord(fHandle, n, &record, &found, 0), 0);
        ASSERT_TRUE(found);
        EXPECT_EQ(Field(record, 2), "v" + std::to_string(n));
    }
}

// A record longer than a block of the build (which scans slices of blocks on worker threads while
// the blocks hold whole records) is scanned whole, and the index is the same as under one block.
TEST_F(IndexBuild, ARecordLongerThanABlockIsScannedWhole) {
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += "k" + std::to_string(i % 37) + ",v" + std::to_string(i) + "\n";
        if (i == 200) text += "long," + std::string(3000, 'x') + "\n";
    }
    std::string indexes[2];
    for (int small = 0; small < 2; ++small) {
        IndexBuildTuning() = small ? SmallLimits() : IndexBuildLimits{};
        fSource = OpenDataSource{};
        RecordDefinition* definition = Define(small ? "LongSmall" : "Long", WriteData("long.csv", text));
        int16 answer = 0;
        ASSERT_EQ(Build(definition, &answer), 0);
        std::ifstream in(fSource.indexPath, std::ios::binary);
        indexes[small] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())
                             .substr(kIndexHeaderSize);
        ASSERT_TRUE(Open(definition));
        EXPECT_EQ(GroupNumbers("long"), std::vector<int32>{201});
        EXPECT_EQ(CloseRecordIndex(&fSourcePool, &fSource, 0), 0);
        fHandle = nullptr;
    }
    EXPECT_EQ(indexes[0], indexes[1]);
}

TEST_F(IndexScan, RecordOf1500FieldsIsRefused) {
    auto line = [](int fields) {
        std::string text = "k";
        for (int f = 1; f < fields; ++f) text += ",v";
        return text + "\n";
    };
    RecordDefinition* fits = Define("Wide", WriteData("wide.csv", line(1499)));
    int16 answer = 0;
    ASSERT_EQ(Build(fits, &answer), 0);
    ASSERT_TRUE(Open(fits));
    IndexedRecord record{};
    bool found = false;
    EXPECT_EQ(FetchIndexedRecord(fHandle, 0, &record, &found, 0), 0);
    EXPECT_EQ(record.fieldCount, 1499);

    const std::string before = testing_helpers::ReadFile(fSource.indexPath);
    WriteData("wide.csv", "a,b\n" + line(1500));
    EXPECT_EQ(Build(fits, &answer), kTooManyFields);
    EXPECT_EQ(testing_helpers::ReadFile(fSource.indexPath), before);  // the old index stays
}

// ---- Questions -----------------------------------------------------------------------------------

// A UTF-8 file under a single-byte definition: the encoding question's Abort stops the rebuild
// and keeps the old index; Continue builds.
TEST_F(IndexScan, EncodingQuestionDecidesTheRebuild) {
    const std::string dataPath = WriteData("utf8.csv", "caf\xC3\xA9,1\n");
    RecordDefinition* definition = Define("Enc", dataPath);
    int16 answer = 0;
    ASSERT_EQ(Build(definition, &answer), 0);  // no check on the first build from the stored path
    const std::string before = testing_helpers::ReadFile(fSource.indexPath);
    WriteData("utf8.csv", "caf\xC3\xA9,1\nthe,2\n");

    AlertLog::Clear();
    AlertLog::QueueAnswer(2);  // Abort
    ASSERT_EQ(Build(definition, &answer, nullptr, 0, 1), 0);
    EXPECT_EQ(answer, kAnswerEncodingAbort);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kQuestion);
    EXPECT_EQ(testing_helpers::ReadFile(fSource.indexPath), before);

    AlertLog::QueueAnswer(1);  // Continue
    ASSERT_EQ(Build(definition, &answer, nullptr, 0, 1), 0);
    EXPECT_EQ(answer, 4);
    ASSERT_TRUE(Open(definition));
    EXPECT_EQ(GroupNumbers("the"), std::vector<int32>{1});

    // A UTF-8 definition asks nothing about the same file.
    AlertLog::Clear();
    definition->Set(kDefDataType, int16(kDataUTF8));
    ASSERT_EQ(Build(definition, &answer, nullptr, 0, 1), 0);
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(IndexScan, LayoutCheckAsksOrReports) {
    MainPrefs.Set(kPrefCheckDataFileLayout, uint8(1));
    const std::string dataPath = WriteData("tabbed.txt", "a,b,c\nd,e,f\n");
    {
        SCOPED_TRACE("alerts, Abort");
        RecordDefinition* definition = Define("Tabs", dataPath, kFieldDelimiterTab, kRecordDelimiterLF);
        AlertLog::QueueAnswer(2);
        int16 answer = 0;
        ASSERT_EQ(Build(definition, &answer, nullptr, 1), 0);
        EXPECT_EQ(answer, kAnswerLayoutAbort);
        ASSERT_EQ(AlertLog::Entries().size(), 1u);  // one question, then no more after Abort
        EXPECT_EQ(ProbeRecordIndexFile(fSource.indexPath), kIndexUnbuilt);
    }
    {
        SCOPED_TRACE("no alerts");
        AlertLog::Clear();
        fSource = OpenDataSource{};
        RecordDefinition* definition = Define("Tabs2", dataPath, kFieldDelimiterTab, kRecordDelimiterCR);
        AddFieldEntry(definition, 9, P("Far"));
        unsigned char report[256] = {};
        int16 answer = 0;
        ASSERT_EQ(Build(definition, &answer, report), 0);
        EXPECT_EQ(answer, 1);
        EXPECT_TRUE(AlertLog::Entries().empty());
        // Record delimiter, field delimiter and the field number past the detected three.
        unsigned char expected[256] = {}, part[256];
        for (int16 m : {53, 54, 56}) {
            GetMessagePStr(part, m);
            PStrAppend(expected, part);
        }
        EXPECT_EQ(testing_helpers::Str(report), testing_helpers::Str(expected));
        EXPECT_EQ(ProbeRecordIndexFile(fSource.indexPath), kIndexValid);
    }
}

// ---- Data file choice ----------------------------------------------------------------------------

TEST_F(IndexScan, NoDialogTakesARequestedOrStoredPath) {
    RecordDefinition* definition = Define("Headless", "");
    int16 answer = 0;
    EXPECT_EQ(Build(definition, &answer, nullptr, 0, 0, 1), kDataFileMissing);
    EXPECT_TRUE(fs::is_empty(IndexFilesFolder()));
    EXPECT_TRUE(FileChoosers::ShownTitles().empty());

    // A merge started by a module request brings its own data path.
    gEngineState.RequestRunActive = 1;
    gIndexScanState.requestRunWithPath = true;
    gIndexScanState.requestDataPath = WriteData("req.csv", "r,1\n");
    ASSERT_EQ(Build(definition, &answer, nullptr, 0, 0, 1), 0);
    ASSERT_TRUE(Open(definition));
    EXPECT_EQ(GroupNumbers("r"), std::vector<int32>{0});

    gIndexScanState.requestDataPath = (fRoot / "Data" / "gone.csv").string();
    fSource = OpenDataSource{};
    fHandle = nullptr;
    EXPECT_EQ(Build(Define("Gone", ""), &answer, nullptr, 0, 0, 1), kDataFileMissing);
    gEngineState.RequestRunActive = 0;

    // The definition's own data file asks nobody: it is taken without dialogs too.
    fSource = OpenDataSource{};
    fHandle = nullptr;
    RecordDefinition* stored = Define("Stored", WriteData("stored.csv", "s,1\n"));
    ASSERT_EQ(Build(stored, &answer, nullptr, 0, 0, 1), 0);
    ASSERT_TRUE(Open(stored));
    EXPECT_EQ(GroupNumbers("s"), std::vector<int32>{0});
    EXPECT_TRUE(FileChoosers::ShownTitles().empty());
}

TEST_F(IndexScan, DialogChoosesTheDataFile) {
    RecordDefinition* definition = Define("Asked", "");
    int16 answer = 0;
    FileChoosers::QueueCancel();
    EXPECT_EQ(Build(definition, &answer), 0);
    EXPECT_EQ(ProbeRecordIndexFile(fSource.indexPath), kIndexMissing);
    // An open chooser of data files: a file that is not there cannot be picked.
    FileChoosers::QueueChoice((fRoot / "Data" / "gone.csv").string());
    EXPECT_EQ(Build(definition, &answer), 0);
    EXPECT_EQ(ProbeRecordIndexFile(fSource.indexPath), kIndexMissing);
    FileChoosers::QueueChoice(WriteData("chosen.csv", "c,1\n"));
    ASSERT_EQ(Build(definition, &answer), 0);
    const std::vector<ChooserRecord>& shown = FileChoosers::Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].why, "the file " + (fRoot / "Data" / "gone.csv").string() + " does not exist");
    EXPECT_EQ(shown[2].kind, ChooserRecord::Kind::kOpen);
    EXPECT_NE(shown[2].title.find("Asked"), std::string::npos);
    EXPECT_EQ(shown[2].filters,
              (std::vector<FileFilter>{{"Data Files", "*.txt;*.csv;*.tab"}, {"All Files", "*"}}));
    EXPECT_TRUE(shown[2].chosen);
    ASSERT_TRUE(Open(definition));
    EXPECT_EQ(GroupNumbers("c"), std::vector<int32>{0});
}

// ---- Index files folder --------------------------------------------------------------------------

// Only index files count towards the maximum and only they are pruned, oldest first: files of
// the user's in the folder stay whatever their age, as does the new index file (not signed until
// its build ends).
TEST_F(IndexScan, FolderKeepsTheNewestIndexFiles) {
    const fs::path folder = IndexFilesFolder();
    const std::string signature("\x03r14", 4);
    auto age = [](const fs::path& file, time_t when) {
        utimbuf times{when, when};
        ASSERT_EQ(utime(file.c_str(), &times), 0);
    };
    for (int i = 0; i < 102; ++i) {
        const fs::path file = folder / ("old" + std::to_string(i));
        std::ofstream(file, std::ios::binary) << signature << "rest";
        age(file, 1000000 + i * 10);  // old0 is the oldest
    }
    // Older than every index: a user's notes, an index signed "r13", an index made but not built.
    std::ofstream(folder / "notes.txt") << "user text";
    std::ofstream(folder / "r13", std::ios::binary) << std::string("\x03r13", 4) << "rest";
    std::ofstream(folder / "unbuilt", std::ios::binary) << std::string(kIndexHeaderSize, '\0');
    for (const char* name : {"notes.txt", "r13", "unbuilt"}) age(folder / name, 500000);
    fs::create_directories(folder / "sub");
    std::ofstream(folder / ".hidden") << "x";
    RecordDefinition* definition = Define("Fresh", WriteData("fresh.csv", "f,1\n"));
    int16 answer = 0;
    ASSERT_EQ(Build(definition, &answer), 0);
    EXPECT_TRUE(fs::exists(fSource.indexPath));
    // 102 old indexes and the new one: the three oldest go, exactly 100 indexes stay.
    int old = 0;
    for (int i = 0; i < 102; ++i) old += fs::exists(folder / ("old" + std::to_string(i))) ? 1 : 0;
    EXPECT_EQ(old, 99);
    for (const char* gone : {"old0", "old1", "old2"}) EXPECT_FALSE(fs::exists(folder / gone)) << gone;
    EXPECT_TRUE(fs::exists(folder / "old3"));
    for (const char* kept : {"notes.txt", "r13", "unbuilt", ".hidden"}) EXPECT_TRUE(fs::exists(folder / kept)) << kept;
    EXPECT_TRUE(fs::is_directory(folder / "sub"));
    EXPECT_EQ(ProbeRecordIndexFile(fSource.indexPath), kIndexValid);
}

TEST_F(IndexScan, QueuedDeletionTouchesOnlyOwnIndexFiles) {
    const fs::path folder = IndexFilesFolder();
    const std::string signature("\x03r14", 4);
    const fs::path inside = folder / "ours";
    const fs::path insideUnsigned = folder / "notes.txt";
    const fs::path outside = fRoot / "Data" / "elsewhere";
    fs::create_directories(outside.parent_path());
    std::ofstream(inside, std::ios::binary) << signature << "rest";
    std::ofstream(insideUnsigned) << "user text";
    std::ofstream(outside, std::ios::binary) << signature << "rest";
    const std::string sneaky = (folder / ".." / "Index Files" / ".." / ".." / ".." / "Data" / "elsewhere").string();
    for (const fs::path& p : {inside, insideUnsigned, outside}) gIndexScanState.pendingDeletions.push_back(p.string());
    gIndexScanState.pendingDeletions.push_back(sneaky);
    EXPECT_EQ(DeleteScheduledIndexFiles(0), 0);
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_TRUE(fs::exists(insideUnsigned));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(gIndexScanState.pendingDeletions.empty());
}

// The old index of a definition whose data file is chosen again goes through the same queue.
TEST_F(IndexScan, RebuildWithNewIndexDeletesTheOldOne) {
    RecordDefinition* definition = Define("Again", WriteData("again.csv", "a,1\n"));
    int16 answer = 0;
    ASSERT_EQ(Build(definition, &answer), 0);
    const std::string first = fSource.indexPath;
    // The index's data file goes away: the stored path is taken again, the old index is queued.
    const std::string moved = WriteData("again2.csv", "b,1\n");
    fs::remove(fRoot / "Data" / "again.csv");
    definition->SetCString(kDefDatabaseFullPath, moved.c_str());
    ASSERT_EQ(Build(definition, &answer), 0);
    EXPECT_EQ(std::string(fSource.indexPath), first);  // same definition name, same file
    ASSERT_TRUE(Open(definition));
    EXPECT_STREQ(fHandle->header.DataPath(), moved.c_str());
    EXPECT_EQ(GroupNumbers("b"), std::vector<int32>{0});
}

}  // namespace
