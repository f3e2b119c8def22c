// The record index file (data/RecordIndex.h): the input is an index file, in a compact form that
// leaves out the two parts of the 76,096-byte header a fuzzer gains nothing by changing byte by
// byte (the data-file path and the copy of the definition), and carries the data file with it.
//
// Input: 4 bytes the header's first bytes (the signature), 40 bytes the header's bytes 1280 to
// 1319 (data-file date, encoding, the section offsets and sizes), a flags byte (bit 0: keys keep
// their case; bit 1: the data file is there; bit 2: the path field is filled without its
// terminating zero), the data file's length n (2 bytes, little-endian) and its n bytes, then the
// tables, which the file holds from offset 76,096 on. The path field names the target's own data
// file; the definition copy is a fixed one.
//
// When the index opens, every lookup runs over everything it holds: every key of the directory
// is found by the key search (also split into prefix and key) and leads to its own group; every
// entry of every group reads, with every field inside its record's data; the first record of a
// key is the first entry with data; every number-table entry leads to the entry carrying that
// record number, and numbers past the table find nothing. A damaged index must give no handle
// and status 0 (the caller then builds it again).
#include "FuzzSession.h"
#include "RecordDefinition.h"
#include "RecordIndex.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kHeadBytes = 4;
constexpr int32 kMiddleOffset = 1280;
constexpr size_t kMiddleBytes = 40;
static_assert(kMiddleOffset + int32(kMiddleBytes) == kIdxDefinition.offset,
              "the middle ends where the definition starts");

std::unique_ptr<RecordDefinition> gDefinition;
std::string gIndexPath;
std::string gDataPath;

int32 Int32At(const uint8* p) { return ReadIndexInt32(p, ByteInt32{0}); }

std::string Key(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void CheckLookups(OpenDataSource& source) {
    RecordIndexHandle* handle = source.index;
    const IndexSectionCache* directory = handle->keyDirectory;
    const IndexSectionCache* keys = handle->keyTable;
    const int32 keyCount = directory->size / kKeyDirectoryEntrySize;
    int32 entries = 0;

    for (int32 p = 0; p < keyCount; ++p) {
        unsigned char key[256] = {0};
        bool found = false;
        FUZZ_CHECK(GetIndexedRecordKey(&source, p, key, &found, 0) == 0 && found,
                   "a key of the directory cannot be read");
        const uint8* keyRecord = keys->buffer + Int32At(directory->buffer + p * kKeyDirectoryEntrySize);
        const int32 groupOffset = ReadIndexInt32(keyRecord, kKrGroupOffset);
        const int32 groupLength = ReadIndexInt32(keyRecord, kKrGroupLength);
        FUZZ_CHECK(std::memcmp(key, keyRecord + kKrKeyOffset, size_t(key[0]) + 1) == 0,
                   "the key read is not the stored key");

        int32 offset = -1, length = -1;
        FUZZ_CHECK(SearchIndexKey(handle, key, nullptr, nullptr, &offset, &length, 0) == 0, "the key search failed");
        FUZZ_CHECK(offset == groupOffset && length == groupLength, "the key search does not find its key: " + Key(key));
        // The same key as prefix + key + suffix.
        if (key[0] >= 2) {
            unsigned char prefix[256] = {1, key[1]};
            unsigned char rest[256] = {static_cast<unsigned char>(key[0] - 2)};
            std::memcpy(rest + 1, key + 2, rest[0]);
            unsigned char suffix[2] = {1, key[key[0]]};
            FUZZ_CHECK(SearchIndexKey(handle, rest, prefix, suffix, &offset, &length, 0) == 0 &&
                           offset == groupOffset && length == groupLength,
                       "the key search with prefix and suffix does not find its key: " + Key(key));
        }

        // The group, entry by entry.
        int32 firstWithData = -1;
        for (int32 at = groupOffset; at < groupOffset + groupLength;) {
            IndexedRecord record{};
            FUZZ_CHECK(ReadIndexedRecordAt(handle, at, &record, 0) == 0, "an entry of a group cannot be read");
            if (record.data && firstWithData < 0) firstWithData = record.recordNumber;
            for (int32 field = 1; field <= record.fieldCount; ++field) {
                const uint8* bytes = nullptr;
                int32 fieldLength = -1;
                const bool got = GetIndexedField(record, field, &bytes, &fieldLength);
                FUZZ_CHECK(got == (record.data != nullptr), "a field of a record with data is not in its record");
                if (got)
                    FUZZ_CHECK(bytes >= record.data && bytes + fieldLength <= record.data + record.dataLength,
                               "a field lies outside its record");
            }
            FUZZ_CHECK(!GetIndexedField(record, record.fieldCount + 1, nullptr, nullptr), "a field past the last one");
            at += RecordEntrySize(record.fieldCount);
            ++entries;
        }
        int32 bytesRead = -1;
        FUZZ_CHECK(ReadIndexRecordEntries(handle, groupOffset, groupLength, false, &bytesRead, 0) == 0 &&
                       bytesRead > 0 && bytesRead <= groupLength,
                   "the entries of a group cannot be taken");

        int32 number = -2;
        found = false;
        FUZZ_CHECK(FindRecordByKey(&source, key, &number, &found, 0) == 0, "the record search by key failed");
        FUZZ_CHECK(found == (firstWithData >= 0) && (!found || number == firstWithData),
                   "the first record of a key is not its first entry with data: " + Key(key));
    }

    // The number table: record k is the entry that carries k.
    int32 count = -1;
    FUZZ_CHECK(GetRecordCount(&source, false, &count, 0) == 0, "the record count failed");
    if (!handle->numberTable) {
        FUZZ_CHECK(count == 0, "an index without a number table counts records");
    } else {
        FUZZ_CHECK(count == entries, "the number table does not hold one entry per record");
        for (int32 k = 0; k < count; ++k) {
            IndexedRecord record{};
            bool found = false;
            FUZZ_CHECK(FetchIndexedRecord(handle, k, &record, &found, 0) == 0 && found && record.recordNumber == k,
                       "record " + std::to_string(k) + " cannot be fetched by its number");
        }
    }
    for (int32 k : {-1, count, count + 1}) {
        IndexedRecord record{};
        bool found = true;
        FUZZ_CHECK(FetchIndexedRecord(handle, k, &record, &found, 0) == 0 && !found,
                   "a record number past the table was found");
    }
    int32 withData = -1;
    FUZZ_CHECK(GetRecordCount(&source, true, &withData, 0) == 0 && withData >= 0 && withData <= count,
               "the count without the empty tail");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrq_fuzz::StartSession();
    gIndexPath = vrq_fuzz::ScratchPath("Fuzz Index");
    gDataPath = vrq_fuzz::ScratchPath("data.csv");
    gDefinition.reset(new RecordDefinition);
    gDefinition->SetText(kDefName, "Fuzz");
    gDefinition->Set(FieldEntryNumber(0), int16{1});
    gDefinition->SetText(FieldEntryName(0), "Key");
    gDefinition->SetText(kDefKeyField, "Key");
    gDefinition->Set(kDefFileType, int16{kFieldDelimiterComma});
    gDefinition->Set(kDefRecordDelimiter, int16{kRecordDelimiterLF});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeadBytes + kMiddleBytes + 3) return 0;
    const uint8 flags = data[kHeadBytes + kMiddleBytes];
    const size_t dataLength = data[kHeadBytes + kMiddleBytes + 1] | (size_t(data[kHeadBytes + kMiddleBytes + 2]) << 8);
    const size_t dataStart = kHeadBytes + kMiddleBytes + 3;
    if (size < dataStart + dataLength) return 0;
    const size_t tablesStart = dataStart + dataLength;

    gDefinition->Set(kDefUseKeyfieldCase, uint8((flags & 1) ? 1 : 0));
    auto header = std::make_unique<RecordIndexHeader>();
    header->SetDefinition(*gDefinition);
    std::memcpy(header->Data(), data, kHeadBytes);
    std::memcpy(header->Data() + kMiddleOffset, data + kHeadBytes, kMiddleBytes);
    if (flags & 4)
        std::memset(header->Data() + kIdxDataPath.offset, 'A', size_t(kIdxDataPath.size));
    else
        header->SetDataPath(gDataPath.c_str());

    std::vector<uint8> file(header->Data(), header->Data() + kIndexHeaderSize);
    file.insert(file.end(), data + tablesStart, data + size);
    FUZZ_CHECK(vrq_fuzz::WriteWholeFile(gIndexPath, file.data(), file.size()), "the index file could not be written");
    if (flags & 2)
        FUZZ_CHECK(vrq_fuzz::WriteWholeFile(gDataPath, data + dataStart, dataLength),
                   "the data file could not be written");
    else
        std::remove(gDataPath.c_str());

    TrackedBlockPool pool = nullptr;
    OpenDataSource source{};
    std::strncpy(source.indexPath, gIndexPath.c_str(), sizeof source.indexPath - 1);
    RecordIndexHandle* handle = nullptr;
    const int16 status = OpenRecordIndex(&pool, &source, gDefinition.get(), &handle, 0);
    FUZZ_CHECK(status == 0, "opening an index gave status " + std::to_string(status));
    const RecordIndexState probed = ProbeRecordIndexFile(gIndexPath.c_str());
    if (handle) {
        FUZZ_CHECK(probed == kIndexValid, "an index opened whose header the probe finds unsound");
        FUZZ_CHECK(CheckRecordIndexTables(*handle) == kIndexValid, "an index opened with unsound tables");
        CheckLookups(source);
    }
    FUZZ_CHECK(CloseRecordIndex(&pool, &source, 0) == 0 && !source.index, "closing the index");
    FreeAllTrackedBlocks(&pool);
    vrq_fuzz::EndInput();
    return 0;
}
