// The record index file: its bytes against a hand-made image (tests/data/fixtures/small.idx.hex),
// reading that image back, lookups by key and by number, and indexes that are unbuilt or damaged.
// Runs in a host session with the real plug-ins, so that pool blocks come from the memory service.
#include "MainPrefsBlock.h"
#include "EngineMemory.h"
#include "FileLayer.h"
#include "DataEngineFixture.h"
#include "IndexBuild.h"
#include "IndexScan.h"
#include "Progress.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "RecordIndex.h"
#include "TestHelpers.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_helpers::Hex;
using testing_helpers::P;
using testing_helpers::Str;

const std::string kFixtures = VRQ_TEST_DATA_DIR;

// Reads the commented hex image: "size n" gives the length, "@n" moves to offset n, "#" starts a
// comment, every other word is one byte. Unlisted bytes are zero.
std::vector<uint8> ReadHexImage(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<uint8> bytes;
    size_t at = 0;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word == "size") {
                size_t size = 0;
                words >> size;
                bytes.assign(size, 0);
            } else if (word[0] == '@') {
                at = std::stoul(word.substr(1));
            } else {
                EXPECT_LT(at, bytes.size()) << "byte beyond the image's size: " << word;
                if (at < bytes.size()) bytes[at] = static_cast<uint8>(std::stoul(word, nullptr, 16));
                ++at;
            }
        }
    }
    return bytes;
}

std::vector<uint8> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The first differing offset, or -1.
long FirstDifference(const std::vector<uint8>& a, const std::vector<uint8>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

IndexedRecordInfo Record(const char* key, int32 offset, int32 length, std::vector<int32> fields, int32 flags = 1) {
    IndexedRecordInfo record;
    record.key.assign(key, key + std::strlen(key));
    record.flags = flags;
    record.dataOffset = offset;
    record.dataLength = length;
    record.delimiterLength = 1;
    record.fieldLengths = std::move(fields);
    return record;
}

// small.csv: "B,red" at 0, "A,blue" at 6, "B,green" at 13.
std::vector<IndexedRecordInfo> SmallRecords() {
    return {Record("B", 0, 5, {1, 3}), Record("A", 6, 6, {1, 4}), Record("B", 13, 7, {1, 5})};
}

class RecordIndexTest : public DataEngineFixture {
protected:
    void SetUp() override {
        DataEngineFixture::SetUp();
        fDefinition.reset(new RecordDefinition);
        RecordDefinition& d = *fDefinition;
        d.SetText(kDefName, "Small");
        d.Set(FieldEntryNumber(0), int16{1});
        d.SetText(FieldEntryName(0), "Key");
        d.Set(FieldEntryNumber(1), int16{2});
        d.SetText(FieldEntryName(1), "Color");
        d.SetText(kDefKeyField, "Key");
        d.Set(kDefFileType, int16{1});
        d.Set(kDefRecordDelimiter, int16{2});
        d.SetCString(kDefDatabaseFullPath, "small.csv");
        // Never stored in an index file.
        d.SetCString(kDefDatabasePath, "C:\\Index Files\\Small");
        d.SetText(kDefOdbcPassword, "odbc-secret");
        d.SetText(kDefHttpPassword, "http-secret");

        fDataPath = Root() + "/small.csv";
        WriteBytes(fDataPath, ReadBytes(kFixtures + "/small.csv"));
        std::strcpy(fSource.indexPath, (Root() + "/Small").c_str());
    }
    void TearDown() override {
        EXPECT_EQ(CloseRecordIndex(&fPool, &fSource, 0), 0);
        DataEngineFixture::TearDown();
    }

    // The hand-made image with this run's data path and date filled in.
    std::vector<uint8> ExpectedSmallIndex() {
        std::vector<uint8> image = ReadHexImage(kFixtures + "/small.idx.hex");
        EXPECT_EQ(image.size(), 76264u);
        uint32 date = 0;
        EXPECT_EQ(FileGetModDate(fDataPath.c_str(), &date), 0);
        WriteRecordCString(image.data(), kIdxDataPath, fDataPath.c_str());
        WriteLittleEndian(image.data(), kIdxDataModDate, date);
        return image;
    }

    // An index laid out from values, its header filled as the build fills it.
    std::vector<uint8> LayOut(const std::vector<IndexedRecordInfo>& records, bool numberTable = true,
                              bool keyCase = false) {
        auto header = std::make_unique<RecordIndexHeader>();
        uint32 date = 0;
        EXPECT_EQ(FileGetModDate(fDataPath.c_str(), &date), 0);
        header->SetDataPath(fDataPath.c_str());
        header->SetDataModDate(date);
        header->SetDataEncoding(0);
        fDefinition->Set(kDefUseKeyfieldCase, uint8{keyCase ? uint8{1} : uint8{0}});
        header->SetDefinition(*fDefinition);
        std::vector<uint8> file;
        LayOutRecordIndex(*header, records, numberTable, file);
        return file;
    }

    RecordIndexHandle* Open(const std::vector<uint8>& file, int16 expectedStatus = 0) {
        WriteBytes(fSource.indexPath, file);
        RecordIndexHandle* handle = nullptr;
        EXPECT_EQ(OpenRecordIndex(&fPool, &fSource, fDefinition.get(), &handle, 0), expectedStatus);
        return handle;
    }

    std::string Field(RecordIndexHandle* handle, int32 recordNumber, int32 field) {
        IndexedRecord record{};
        bool found = false;
        EXPECT_EQ(FetchIndexedRecord(handle, recordNumber, &record, &found, 0), 0);
        const uint8* bytes = nullptr;
        int32 length = 0;
        if (!found || !GetIndexedField(record, field, &bytes, &length)) return "<none>";
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    }

    OpenDataSource fSource{};
    std::unique_ptr<RecordDefinition> fDefinition;
    std::string fDataPath;
};

// ---- The stored bytes ----------------------------------------------------------------------------

// The layout written from in-memory values equals the image worked out by hand, byte for byte:
// header fields, definition copy without index path and passwords, directory, key records,
// grouped record entries and the number table.
TEST_F(RecordIndexTest, LayoutMatchesHandMadeImage) {
    const std::vector<uint8> expected = ExpectedSmallIndex();
    const std::vector<uint8> written = LayOut(SmallRecords());
    ASSERT_EQ(written.size(), expected.size());
    const long at = FirstDifference(written, expected);
    EXPECT_EQ(at, -1) << "first difference at " << at << ": written "
                      << Hex(written.data() + std::max(0L, at), 16) << ", expected "
                      << Hex(expected.data() + std::max(0L, at), 16);
    // Passwords and the index path are emptied in the copy, never in the caller's definition.
    EXPECT_EQ(Str(fDefinition->Text(kDefOdbcPassword)), "odbc-secret");
}

// The index build, run on small.csv, writes the same bytes as the hand-made image.
TEST_F(RecordIndexTest, BuildWritesHandMadeImage) {
    // An index file made for the data file but not yet built: zeros and the data path.
    auto created = std::make_unique<RecordIndexHeader>();
    created->SetDataPath(fDataPath.c_str());
    WriteBytes(fSource.indexPath, std::vector<uint8>(created->Data(), created->Data() + kIndexHeaderSize));
    fDefinition->SetCString(kDefDatabasePath, fSource.indexPath);

    int16 answer = 0;
    EXPECT_EQ(BuildRecordIndex(fDefinition.get(), &fSource, 1, 0, 0, &answer, nullptr, 0), 0);
    EXPECT_EQ(answer, 0);
    FreeIndexScanState();

    const std::vector<uint8> expected = ExpectedSmallIndex();
    const std::vector<uint8> built = ReadBytes(fSource.indexPath);
    ASSERT_EQ(built.size(), expected.size());
    const long at = FirstDifference(built, expected);
    EXPECT_EQ(at, -1) << "first difference at " << at << ": built "
                      << Hex(built.data() + std::max(0L, at), 16) << ", expected "
                      << Hex(expected.data() + std::max(0L, at), 16);
}

// ---- Reading ------------------------------------------------------------------------------------

// The hand-made image read back: keys, the first record of a key, records by number, fields.
TEST_F(RecordIndexTest, ReadsHandMadeImage) {
    RecordIndexHandle* handle = Open(ExpectedSmallIndex());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(fSource.index, handle);
    RecordIndexHandle* again = nullptr;
    EXPECT_EQ(OpenRecordIndex(&fPool, &fSource, fDefinition.get(), &again, 0), 0);
    EXPECT_EQ(again, handle);

    int32 offset = -1, length = -1;
    EXPECT_EQ(SearchIndexKey(handle, P("B"), nullptr, nullptr, &offset, &length, 0), 0);
    EXPECT_EQ(offset, 36);
    EXPECT_EQ(length, 72);  // two 36-byte entries
    EXPECT_EQ(SearchIndexKey(handle, P("C"), nullptr, nullptr, &offset, &length, 0), 0);
    EXPECT_EQ(length, 0);

    struct { const char* key; int32 record; bool found; } keys[] = {
        {"B", 0, true}, {"A", 1, true}, {"b", 0, true}, {"", -1, false}, {"AB", -1, false}, {"0", -1, false},
    };
    for (const auto& c : keys) {
        int32 number = 99;
        bool found = true;
        EXPECT_EQ(FindRecordByKey(&fSource, P(c.key), &number, &found, 0), 0);
        EXPECT_EQ(number, c.record) << c.key;
        EXPECT_EQ(found, c.found) << c.key;
    }

    EXPECT_EQ(Field(handle, 0, 2), "red");
    EXPECT_EQ(Field(handle, 1, 1), "A");
    EXPECT_EQ(Field(handle, 2, 2), "green");
    EXPECT_EQ(Field(handle, 2, 3), "<none>");
    EXPECT_EQ(Field(handle, 3, 1), "<none>");  // one past the last record: not found, no error

    int32 inGroup = 0;
    unsigned char key[256];
    EXPECT_EQ(ReadIndexNumberEntry(handle, 2, &offset, &length, &inGroup, key, 0), 0);
    EXPECT_EQ(offset, 36);
    EXPECT_EQ(inGroup, 36);
    EXPECT_EQ(Str(key), "B");
    EXPECT_EQ(ReadIndexNumberEntry(handle, 3, &offset, &length, &inGroup, key, 0), 0);
    EXPECT_EQ(inGroup, -1);

    bool found = false;
    EXPECT_EQ(GetIndexedRecordKey(&fSource, 0, key, &found, 0), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(Str(key), "A");
    EXPECT_EQ(GetIndexedRecordKey(&fSource, 2, key, &found, 0), 0);
    EXPECT_FALSE(found);

    // The B group's two entries are contiguous in the data file only when their data is: 0..5 and
    // 13..20 are not, so a group read takes one entry.
    int32 read = 0;
    EXPECT_EQ(ReadIndexRecordEntries(handle, 36, 72, false, &read, 0), 0);
    EXPECT_EQ(read, 36);

    int32 count = 0;
    EXPECT_EQ(GetRecordCount(&fSource, false, &count, 0), 0);
    EXPECT_EQ(count, 3);

    EXPECT_EQ(CloseRecordIndex(&fPool, &fSource, 0), 0);
    EXPECT_EQ(fSource.index, nullptr);
    EXPECT_EQ(fPool == nullptr || fPool->count == 0, true);
}

// A running status passes through every operation untouched and does nothing.
TEST_F(RecordIndexTest, RunningStatusPassesThrough) {
    RecordIndexHandle* handle = reinterpret_cast<RecordIndexHandle*>(1);
    EXPECT_EQ(OpenRecordIndex(&fPool, &fSource, fDefinition.get(), &handle, 42), 42);
    EXPECT_EQ(handle, nullptr);
    int32 number = 7;
    bool found = true;
    EXPECT_EQ(FindRecordByKey(&fSource, P("A"), &number, &found, 42), 42);
    EXPECT_EQ(number, -1);
    EXPECT_FALSE(found);
    int32 count = 5;
    EXPECT_EQ(GetRecordCount(&fSource, true, &count, 42), 42);
}

// Case rule and the key text built from prefix, key and suffix.
TEST_F(RecordIndexTest, SearchFollowsKeyCaseAndJoinsPrefixAndSuffix) {
    const std::vector<IndexedRecordInfo> records = {Record("ABC", 0, 5, {3, 1}), Record("A-12-Z", 6, 8, {6, 1}),
                                                    Record("abd", 15, 5, {3, 1})};
    struct { bool keyCase; const char* prefix; const char* key; const char* suffix; bool found; } cases[] = {
        {false, nullptr, "abc", nullptr, true},  {true, nullptr, "abc", nullptr, false},
        {true, nullptr, "ABC", nullptr, true},   {false, "A-", "12", "-Z", true},
        {true, "a-", "12", "-Z", false},         {false, "A-", "12", nullptr, false},
        {false, nullptr, "ABD", nullptr, true},  {true, nullptr, "abd", nullptr, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CloseRecordIndex(&fPool, &fSource, 0), 0);
        RecordIndexHandle* handle = Open(LayOut(records, true, c.keyCase));
        ASSERT_NE(handle, nullptr);
        int32 offset = -1, length = -1;
        EXPECT_EQ(SearchIndexKey(handle, P(c.key), c.prefix ? static_cast<const unsigned char*>(P(c.prefix)) : nullptr,
                                 c.suffix ? static_cast<const unsigned char*>(P(c.suffix)) : nullptr, &offset,
                                 &length, 0),
                  0);
        EXPECT_EQ(length != 0, c.found) << c.keyCase << " " << (c.prefix ? c.prefix : "") << c.key
                                        << (c.suffix ? c.suffix : "");
    }
}

// A key in three records: one group, entries by data offset; trailing empty records are cut from
// the count on request; an index without a number table counts nothing.
TEST_F(RecordIndexTest, GroupsCountsAndEmptyIndex) {
    const std::vector<IndexedRecordInfo> records = {
        Record("K", 10, 3, {1, 1}), Record("K", 0, 3, {1, 1}), Record("J", 4, 3, {1, 1}), Record("K", 13, 3, {1, 1}),
        Record("", 18, 0, {0}, 0),  Record("", 19, 0, {0}, 0),
    };
    RecordIndexHandle* handle = Open(LayOut(records));
    ASSERT_NE(handle, nullptr);
    int32 offset = -1, length = -1;
    EXPECT_EQ(SearchIndexKey(handle, P("K"), nullptr, nullptr, &offset, &length, 0), 0);
    EXPECT_EQ(length, 3 * RecordEntrySize(2));
    IndexedRecord first{};
    EXPECT_EQ(ReadIndexedRecordAt(handle, offset, &first, 0), 0);
    EXPECT_EQ(first.dataOffset, 0);
    EXPECT_EQ(first.recordNumber, 1);
    // Entries are taken together while their data follows on: 10..13 and 13..16, not 0..3.
    int32 read = 0;
    EXPECT_EQ(ReadIndexRecordEntries(handle, offset, length, false, &read, 0), 0);
    EXPECT_EQ(read, RecordEntrySize(2));
    EXPECT_EQ(ReadIndexRecordEntries(handle, offset + RecordEntrySize(2), length - RecordEntrySize(2), false, &read, 0), 0);
    EXPECT_EQ(read, 2 * RecordEntrySize(2));
    EXPECT_EQ(ReadIndexRecordEntries(handle, offset + RecordEntrySize(2), length - RecordEntrySize(2), true, &read, 0), 0);
    EXPECT_EQ(read, RecordEntrySize(2));
    int32 count = 0;
    EXPECT_EQ(GetRecordCount(&fSource, false, &count, 0), 0);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(GetRecordCount(&fSource, true, &count, 0), 0);
    EXPECT_EQ(count, 4);

    EXPECT_EQ(CloseRecordIndex(&fPool, &fSource, 0), 0);
    handle = Open(LayOut(records, false));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetRecordCount(&fSource, false, &count, 0), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Field(handle, 0, 1), "<none>");

    EXPECT_EQ(CloseRecordIndex(&fPool, &fSource, 0), 0);
    handle = Open(LayOut({}));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(SearchIndexKey(handle, P("K"), nullptr, nullptr, &offset, &length, 0), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(GetRecordCount(&fSource, true, &count, 0), 0);
    EXPECT_EQ(count, 0);
}

// A data file that has gone away: the index opens, entries are found, no data is.
TEST_F(RecordIndexTest, MissingDataFileLeavesEntriesWithoutData) {
    std::vector<uint8> image = ExpectedSmallIndex();
    WriteRecordCString(image.data(), kIdxDataPath, (Root() + "/gone.csv").c_str());
    RecordIndexHandle* handle = Open(image);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->dataFile, nullptr);
    IndexedRecord record{};
    bool found = false;
    EXPECT_EQ(FetchIndexedRecord(handle, 0, &record, &found, 0), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(record.data, nullptr);
    int32 number = 0;
    EXPECT_EQ(FindFirstRecordForKey(handle, P("A"), &number, &found, 0), 0);
    EXPECT_FALSE(found);
}

// Anonymous resident memory of the process (RssAnon, KiB): what it holds privately, not the
// system's file cache.
long AnonymousMemoryKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0) return std::atol(line.c_str() + 8);
    return -1;
}

// The data file is mapped, not read: opening the index of a 256 MiB data file does not make the
// process hold 256 MiB of its own, lookups still reach its last bytes, and a file cut short
// afterwards leaves the records past its new end without data instead of a fault.
TEST_F(RecordIndexTest, TheDataFileIsMappedNotCopiedAndACutFileLosesOnlyItsTail) {
    constexpr int64 kSize = int64{256} << 20;
    fDataPath = Root() + "/large.csv";
    {
        std::ofstream out(fDataPath, std::ios::binary);
        out << "K1,abc\n";
    }
    ASSERT_EQ(::truncate(fDataPath.c_str(), kSize), 0);  // sparse: the disk holds almost nothing
    {
        std::fstream out(fDataPath, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(kSize - 6);
        out << "K2,xyz";
    }
    std::vector<IndexedRecordInfo> records(2);
    records[0].key = {'K', '1'};
    records[0].dataLength = 6;
    records[1].key = {'K', '2'};
    records[1].dataOffset = static_cast<int32>(kSize - 6);
    records[1].dataLength = 6;
    for (IndexedRecordInfo& record : records) {
        record.flags = kRecordHasData;
        record.delimiterLength = 1;
        record.fieldLengths = {2, 3};
    }
    const std::vector<uint8> file = LayOut(records);

    const long before = AnonymousMemoryKiB();
    ASSERT_GT(before, 0);
    RecordIndexHandle* handle = Open(file);
    const long grown = AnonymousMemoryKiB() - before;
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(handle->dataFile, nullptr);
    EXPECT_EQ(handle->dataFile->size, kSize);
    EXPECT_LT(grown, 64 * 1024) << "KiB of private memory for a data file of " << (kSize >> 10) << " KiB";
    EXPECT_EQ(Field(handle, 0, 2), "abc");
    EXPECT_EQ(Field(handle, 1, 2), "xyz");
    EXPECT_EQ(Field(handle, 1, 1), "K2");

    ASSERT_EQ(::truncate(fDataPath.c_str(), 100), 0);
    EXPECT_EQ(Field(handle, 0, 2), "abc");
    EXPECT_EQ(Field(handle, 1, 2), "<none>");
}

// ---- Unbuilt and damaged files ------------------------------------------------------------------

void PutInt32(std::vector<uint8>& image, int32 offset, int32 value) { WriteIndexInt32(image.data(), ByteInt32{offset}, value); }

// Every header that is not a whole, signed and consistent index gives "no index" (status 0, no
// handle) so that the caller rebuilds; nothing is read beyond the file.
TEST_F(RecordIndexTest, UnbuiltOrDamagedHeaderGivesNoIndex) {
    struct Case {
        const char* name;
        RecordIndexState state;
        void (*damage)(std::vector<uint8>&);
    };
    const Case cases[] = {
        {"r13 signature", kIndexUnbuilt, [](std::vector<uint8>& f) { f[3] = 0x33; }},
        {"created, not built", kIndexUnbuilt,
         [](std::vector<uint8>& f) {
             std::vector<uint8> empty(kIndexHeaderSize, 0);
             std::memcpy(empty.data() + 256, f.data() + 256, 1024);
             f = empty;
         }},
        {"short header", kIndexUnbuilt, [](std::vector<uint8>& f) { f.resize(1000); }},
        {"empty file", kIndexUnbuilt, [](std::vector<uint8>& f) { f.clear(); }},
        {"truncated tables", kIndexDamaged, [](std::vector<uint8>& f) { f.resize(76200); }},
        {"directory elsewhere", kIndexDamaged, [](std::vector<uint8>& f) { PutInt32(f, 1288, 76000); }},
        {"negative size", kIndexDamaged, [](std::vector<uint8>& f) { PutInt32(f, 1300, -20); }},
        {"directory not in entries", kIndexDamaged, [](std::vector<uint8>& f) { PutInt32(f, 1292, 15); }},
        {"huge record table", kIndexDamaged, [](std::vector<uint8>& f) { PutInt32(f, 1308, 0x7FFFFFF0); }},
        {"number table misplaced", kIndexDamaged, [](std::vector<uint8>& f) { PutInt32(f, 1312, 76096); }},
        {"number offset without table", kIndexDamaged, [](std::vector<uint8>& f) { PutInt32(f, 1316, 0); }},
        {"path without end", kIndexDamaged, [](std::vector<uint8>& f) { std::memset(f.data() + 256, 'x', 1024); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8> image = ExpectedSmallIndex();
        c.damage(image);
        RecordIndexHandle* handle = Open(image);
        EXPECT_EQ(handle, nullptr) << c.name;
        EXPECT_EQ(fSource.index, nullptr) << c.name;
        EXPECT_EQ(ProbeRecordIndexFile(fSource.indexPath), c.state) << c.name;
        EXPECT_EQ(fPool == nullptr || fPool->count == 0, true) << c.name << ": blocks left behind";
    }
    std::strcpy(fSource.indexPath, (Root() + "/absent").c_str());
    RecordIndexHandle* handle = nullptr;
    EXPECT_EQ(OpenRecordIndex(&fPool, &fSource, fDefinition.get(), &handle, 0), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(ProbeRecordIndexFile(fSource.indexPath), kIndexMissing);
}

// Offsets in the small image: directory 76096 (A, B), key table 76112 (A at +0, B at +10), record
// table 76132 (A's entry, then B's entries for records 0 and 2, 36 bytes each), number table 76240.
constexpr int32 kDirectoryB = 76096 + 8;
constexpr int32 kKeyRecordA = 76112;
constexpr int32 kKeyRecordB = 76112 + 10;
constexpr int32 kEntryRecord2 = 76132 + 72;  // "B,green": data 13..20 of the 21-byte file, fields 1 and 5
constexpr int32 kNumberEntry1 = 76240 + 8;
constexpr int32 kNumberEntry2 = 76240 + 16;

struct TableEdit {
    int32 offset;
    int32 value;
    bool oneByte;  // a key's length byte or a key character
};
void Apply(std::vector<uint8>& image, const std::vector<TableEdit>& edits) {
    for (const TableEdit& e : edits) {
        if (e.oneByte)
            image[static_cast<size_t>(e.offset)] = static_cast<uint8>(e.value);
        else
            PutInt32(image, e.offset, e.value);
    }
}

// Writes `e` into the cached section of the open index that holds its offset, past the open's
// checks; false when no section holds it.
bool EditCachedSection(RecordIndexHandle* handle, const TableEdit& e) {
    IndexSectionCache* section = nullptr;
    for (IndexSectionCache* candidate : {handle->keyDirectory, handle->keyTable, handle->recordTable, handle->numberTable})
        if (e.offset >= candidate->offset && e.offset < candidate->offset + candidate->size) section = candidate;
    if (!section) return false;
    uint8* field = section->buffer + (e.offset - section->offset);
    if (e.oneByte)
        *field = static_cast<uint8>(e.value);
    else
        WriteIndexInt32(field, ByteInt32{0}, e.value);
    return true;
}

// A sound header over damaged tables is no index: the open gives no handle and frees what it
// loaded, so the refresh builds the index again. Each bound is tried at its edge: the last sound
// value opens, one past it does not.
TEST_F(RecordIndexTest, DamagedTablesGiveNoIndex) {
    struct Case {
        const char* name;
        std::vector<TableEdit> edits;
        bool opens;
    };
    const Case cases[] = {
        {"key record one byte after the one before", {{kDirectoryB, 11, false}}, false},
        {"key record one byte short", {{kDirectoryB + 4, 9, false}}, false},
        {"key record ends one byte past its table", {{kDirectoryB + 4, 11, false}}, false},
        {"key length one past its record", {{kKeyRecordB + 8, 2, true}}, false},
        {"keys out of order", {{kKeyRecordA + 9, 'C', true}}, false},
        {"two keys equal under the case rule", {{kKeyRecordA + 9, 'b', true}}, false},
        {"group one byte after the one before", {{kKeyRecordB, 37, false}}, false},
        {"group one byte past the record table", {{kKeyRecordB + 4, 73, false}}, false},
        {"group one byte short of its entries", {{kKeyRecordB + 4, 71, false}}, false},
        {"entry length one field too long", {{kEntryRecord2, 40, false}}, false},
        {"entry with one field more than its length", {{kEntryRecord2 + 20, 3, false}}, false},
        {"negative field count", {{kEntryRecord2 + 20, -1, false}}, false},
        {"negative data offset", {{kEntryRecord2 + 8, -1, false}}, false},
        {"negative delimiter length", {{kEntryRecord2 + 24, -1, false}}, false},
        {"negative record number", {{kEntryRecord2 + 16, -1, false}}, false},
        {"data up to the end of the data file", {{kEntryRecord2 + 12, 8, false}}, true},
        {"data one byte past the data file", {{kEntryRecord2 + 12, 9, false}}, false},
        {"fields one byte longer than the data", {{kEntryRecord2 + 32, 6, false}}, false},
        {"longer fields in longer data", {{kEntryRecord2 + 32, 6, false}, {kEntryRecord2 + 12, 8, false}}, true},
        {"negative field length", {{kEntryRecord2 + 28, -1, false}, {kEntryRecord2 + 32, 7, false}}, false},
        {"number entry on the last key", {{kNumberEntry2, 1, false}}, true},
        {"number entry one key past the directory", {{kNumberEntry2, 2, false}}, false},
        {"number entry inside an entry", {{kNumberEntry2 + 4, 35, false}}, false},
        {"number entry at the group's end", {{kNumberEntry2 + 4, 72, false}}, false},
        {"number entry on another record", {{kNumberEntry1, 1, false}}, false},
        {"number table one record short", {{1316, 16, false}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CloseRecordIndex(&fPool, &fSource, 0), 0);
        std::vector<uint8> image = ExpectedSmallIndex();
        Apply(image, c.edits);
        RecordIndexHandle* handle = Open(image);
        EXPECT_EQ(handle != nullptr, c.opens);
        EXPECT_EQ(fSource.index, handle);
        // The header alone is sound: only the open, which reads the tables, refuses the index.
        EXPECT_EQ(ProbeRecordIndexFile(fSource.indexPath), kIndexValid);
        if (!c.opens) {
            EXPECT_EQ(fPool == nullptr || fPool->count == 0, true) << "blocks left behind";
        }
    }
}

// Lookups check every access again: tables changed in memory after the open are refused with the
// read status of their section, and nothing is read past a buffer.
TEST_F(RecordIndexTest, LookupsRecheckTheirEntries) {
    struct Case {
        const char* name;
        int32 offset;  // a field of the small image
        int32 value;
        int16 searchStatus;  // searching "B"
        int16 fetchStatus;   // fetching record 2
    };
    const Case cases[] = {
        {"key record beyond key table", kDirectoryB, 1000, 3, 3},
        {"key record length too small", kDirectoryB + 4, 4, 3, 3},
        {"key length beyond its record", kKeyRecordB + 8, 0x09, 3, 3},
        {"group beyond record table", kKeyRecordB + 4, 100, 5, 5},
        {"entry claims many fields", kEntryRecord2 + 20, 0x40000000, 0, 5},
        {"entry length disagrees", kEntryRecord2, 8, 0, 5},
        {"number entry key beyond directory", kNumberEntry2, 2, 0, 179},
        {"number entry offset beyond group", kNumberEntry2 + 4, 72, 0, 179},
        {"number entry negative offset", kNumberEntry2 + 4, -36, 0, 179},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CloseRecordIndex(&fPool, &fSource, 0), 0);
        RecordIndexHandle* handle = Open(ExpectedSmallIndex());
        ASSERT_NE(handle, nullptr);
        ASSERT_TRUE(EditCachedSection(handle, {c.offset, c.value, std::strstr(c.name, "key length") != nullptr}));
        int32 offset = 0, length = 0;
        EXPECT_EQ(SearchIndexKey(handle, P("B"), nullptr, nullptr, &offset, &length, 0), c.searchStatus);
        IndexedRecord record{};
        bool found = false;
        EXPECT_EQ(FetchIndexedRecord(handle, 2, &record, &found, 0), c.fetchStatus);
    }
}

// Each section's window ends at its last byte: what ends there is read, what ends one byte later
// is refused with its section's read status (the open's check is passed first, so only the
// lookup's own window check stands between the edit and a read past the buffer).
TEST_F(RecordIndexTest, LookupWindowsEndAtEachSectionsLastByte) {
    struct Case {
        const char* name;
        std::vector<TableEdit> edits;
        int16 searchStatus;  // searching "B"
        int16 fetchStatus;   // fetching record 2
        const char* field;   // record 2's second field, when the fetch succeeds
    };
    const Case cases[] = {
        {"key record and group end on their tables' last bytes", {}, 0, 0, "green"},
        {"key record one byte past the key table", {{kDirectoryB + 4, 11, false}, {kKeyRecordB + 8, 2, true}}, 3, 3,
         nullptr},
        {"group one byte past the record table", {{kKeyRecordB + 4, 73, false}}, 5, 5, nullptr},
        {"group starting one byte later", {{kKeyRecordB, 37, false}}, 5, 5, nullptr},
        {"data up to the data file's end", {{kEntryRecord2 + 12, 8, false}}, 0, 0, "green"},
        {"data one byte past the data file", {{kEntryRecord2 + 12, 9, false}}, 0, 0, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CloseRecordIndex(&fPool, &fSource, 0), 0);
        RecordIndexHandle* handle = Open(ExpectedSmallIndex());
        ASSERT_NE(handle, nullptr);
        for (const TableEdit& e : c.edits) ASSERT_TRUE(EditCachedSection(handle, e));
        int32 offset = 0, length = 0;
        EXPECT_EQ(SearchIndexKey(handle, P("B"), nullptr, nullptr, &offset, &length, 0), c.searchStatus);
        IndexedRecord record{};
        bool found = false;
        EXPECT_EQ(FetchIndexedRecord(handle, 2, &record, &found, 0), c.fetchStatus);
        if (c.field) {
            const uint8* bytes = nullptr;
            int32 fieldLength = 0;
            const bool has = found && GetIndexedField(record, 2, &bytes, &fieldLength);
            EXPECT_EQ(has ? std::string(reinterpret_cast<const char*>(bytes), size_t(fieldLength)) : "<none>",
                      c.field);
        }
    }
}

// Field lengths that run past the record's data give no field.
TEST_F(RecordIndexTest, FieldLengthsBeyondRecordGiveNoField) {
    RecordIndexHandle* handle = Open(ExpectedSmallIndex());
    ASSERT_NE(handle, nullptr);
    // "B,green": second field 60 bytes long, changed after the open's check.
    WriteIndexInt32(handle->recordTable->buffer + 72 + 32, ByteInt32{0}, 60);
    EXPECT_EQ(Field(handle, 2, 1), "B");
    EXPECT_EQ(Field(handle, 2, 2), "<none>");
}

// A record read again by number answers exactly as its first read did, also where a value does
// not fit what the index keeps of a read record (such a record is read from the tables each
// time); a record whose entries fail their checks answers the failure at every read, and reads
// again once they pass; numbers outside the table find nothing.
TEST_F(RecordIndexTest, ARecordReadAgainByNumberAnswersAsAtItsFirstRead) {
    // small.csv's three lines, then one whose two one-byte fields lie 256 bytes apart.
    const std::string data = "B,red\nA,blue\nB,green\nx" + std::string(255, '|') + "y\n";
    fDataPath = Root() + "/delimiters.csv";
    WriteBytes(fDataPath, std::vector<uint8>(data.begin(), data.end()));
    std::vector<IndexedRecordInfo> records = {Record("B", 0, 5, {1, 3}), Record("A", 6, 6, {1, 4}),
                                              Record("C", 13, 7, {1, 5}), Record("D", 0, 5, {1, 3}, 4095),
                                              Record("E", 0, 5, {1, 3}, 4096), Record("F", 21, 257, {1, 1}),
                                              Record("G", 21, 257, {1, 0})};
    records[5].delimiterLength = 255;
    records[6].delimiterLength = 256;
    RecordIndexHandle* handle = Open(LayOut(records));
    ASSERT_NE(handle, nullptr);
    for (int32 n = 0; n < int32(records.size()); ++n) {
        SCOPED_TRACE(n);
        IndexedRecord first{}, again{};
        bool foundFirst = false, foundAgain = false;
        ASSERT_EQ(FetchIndexedRecord(handle, n, &first, &foundFirst, 0), 0);
        ASSERT_EQ(FetchIndexedRecord(handle, n, &again, &foundAgain, 0), 0);
        ASSERT_TRUE(foundFirst && foundAgain);
        const IndexedRecordInfo& expected = records[size_t(n)];
        const std::string second = data.substr(size_t(expected.dataOffset + 1 + expected.delimiterLength),
                                               size_t(expected.fieldLengths[1]));
        for (const IndexedRecord& r : {first, again}) {
            EXPECT_EQ(r.flags, expected.flags);
            EXPECT_EQ(r.dataOffset, expected.dataOffset);
            EXPECT_EQ(r.dataLength, expected.dataLength);
            EXPECT_EQ(r.recordNumber, n);
            EXPECT_EQ(r.fieldCount, 2);
            EXPECT_EQ(r.delimiterLength, expected.delimiterLength);
            EXPECT_EQ(r.data, handle->dataFile->buffer + expected.dataOffset);
            EXPECT_EQ(r.dataFile, handle->dataFile);
            const uint8* bytes = nullptr;
            int32 length = 0;
            ASSERT_TRUE(GetIndexedField(r, 2, &bytes, &length));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size_t(length)), second);
        }
        EXPECT_EQ(again.fieldLengths, first.fieldLengths);
    }
    for (int32 n : {-1, int32(records.size()), INT32_MAX}) {
        IndexedRecord record{};
        bool found = true;
        EXPECT_EQ(FetchIndexedRecord(handle, n, &record, &found, 0), 0) << n;
        EXPECT_FALSE(found) << n;
    }

    // Record 2 of the small index with its number entry naming a key past the directory: 179 at
    // its first read and at the next; with the entry mended it reads.
    EXPECT_EQ(CloseRecordIndex(&fPool, &fSource, 0), 0);
    fDataPath = Root() + "/small.csv";
    handle = Open(ExpectedSmallIndex());
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(EditCachedSection(handle, {kNumberEntry2, 2, false}));
    IndexedRecord record{};
    bool found = false;
    EXPECT_EQ(FetchIndexedRecord(handle, 2, &record, &found, 0), kIndexNumberEntryReadError);
    EXPECT_EQ(FetchIndexedRecord(handle, 2, &record, &found, 0), kIndexNumberEntryReadError);
    EXPECT_FALSE(found);
    ASSERT_TRUE(EditCachedSection(handle, {kNumberEntry2, 1, false}));
    EXPECT_EQ(Field(handle, 2, 2), "green");
    EXPECT_EQ(Field(handle, 2, 2), "green");

    // Without its data file a record has no data at any read.
    EXPECT_EQ(CloseRecordIndex(&fPool, &fSource, 0), 0);
    std::vector<uint8> image = ExpectedSmallIndex();
    WriteRecordCString(image.data(), kIdxDataPath, (Root() + "/gone.csv").c_str());
    handle = Open(image);
    ASSERT_NE(handle, nullptr);
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(FetchIndexedRecord(handle, 1, &record, &found, 0), 0);
        EXPECT_TRUE(found);
        EXPECT_EQ(record.data, nullptr);
        EXPECT_EQ(record.dataLength, 6);  // "A,blue"
    }
}

// ---- Index file names ---------------------------------------------------------------------------

TEST(RecordIndexFileName, StaysOneComponentInsideTheFolder) {
    // A name that loses a byte is followed by "~" and the original byte of each "_" in hex.
    struct { const char* name; const char* file; } cases[] = {
        {"Catalog", "Catalog"},
        {"a_b", "a_b"},
        {"Price List 2026.v2", "Price List 2026.v2"},
        {"a/b", "a_b~2f"},
        {"a\\b", "a_b~5c"},
        {"a_/b", "a__b~5f2f"},
        {"../../etc/passwd", "_._.._etc_passwd~2e2f2f2f"},
        {"..", "_.~2e"},
        {".", "_~2e"},
        {".hidden", "_hidden~2e"},
        {"", "~"},
        {"C:evil", "C_evil~3a"},
        {"tab\there", "tab_here~09"},
        {"a~b", "a_b~7e"},
        {"x.", "x."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char file[256];
        MakeIndexFileName(P(c.name), file, sizeof file);
        EXPECT_STREQ(file, c.file);
        char path[kPathBufferSize];
        ASSERT_TRUE(MakeIndexFilePath("/vendor/PX Tag Display/Index Files", P(c.name), path));
        EXPECT_EQ(std::string(path), std::string("/vendor/PX Tag Display/Index Files/") + c.file);
    }
    // Names that read alike never share a file; the longest definition name, all of it replaced,
    // still fits one file-name component.
    char names[4][256];
    const char* alike[] = {"a/b", "a_b", "a\\b", "a:b"};
    for (int i = 0; i < 4; ++i) MakeIndexFileName(P(alike[i]), names[i], 256);
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_STRNE(names[i], names[j]) << alike[i] << " " << alike[j];
    char longest[256];
    MakeIndexFileName(P(std::string(kRecordNameSize - 1, '/')), longest, sizeof longest);
    EXPECT_EQ(std::strlen(longest), size_t((kRecordNameSize - 1) * 3 + 1));
    char path[kPathBufferSize];
    EXPECT_FALSE(MakeIndexFilePath(std::string(1020, 'f').c_str(), P("Catalog"), path));
}

}  // namespace
