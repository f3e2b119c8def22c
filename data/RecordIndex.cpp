// The record index file: header accessors, the layout-level writer, opening an index into memory
// and the lookups by key and by record number. Every offset and size taken from the file is
// checked against the section it points into before it is used.
#include "RecordIndex.h"
#include "DataConnection.h"

#include "IndexScan.h"
#include "IndexSort.h"
#include "PStrings.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

// ---- Header ------------------------------------------------------------------------------------

bool RecordIndexHeader::HasSignature() const { return std::memcmp(fBytes, kIndexSignatureBytes, 4) == 0; }

void RecordIndexHeader::SetSignature() {
    Zero(ByteRun{kIdxSignature.offset, kIdxSignature.size});
    std::memcpy(fBytes, kIndexSignatureBytes, 4);
}

void RecordIndexHeader::SetSectionSizes(int32 keyDirectorySize, int32 keyTableSize, int32 recordTableSize,
                                        int32 numberTableSize) {
    const int32 keyTableOffset = kIndexHeaderSize + keyDirectorySize;
    const int32 recordTableOffset = keyTableOffset + keyTableSize;
    Set(kIdxKeyDirectoryOffset, kIndexHeaderSize);
    Set(kIdxKeyDirectorySize, keyDirectorySize);
    Set(kIdxKeyTableOffset, keyTableOffset);
    Set(kIdxKeyTableSize, keyTableSize);
    Set(kIdxRecordTableOffset, recordTableOffset);
    Set(kIdxRecordTableSize, recordTableSize);
    Set(kIdxNumberTableOffset, numberTableSize > 0 ? recordTableOffset + recordTableSize : 0);
    Set(kIdxNumberTableSize, numberTableSize > 0 ? numberTableSize : 0);
}

void RecordIndexHeader::SetDefinition(const RecordDefinition& definition) {
    uint8* copy = Bytes(kIdxDefinition);
    std::memcpy(copy, definition.Data(), kRecordDefinitionSize);
    // An index file is shared on disk: it must not carry passwords nor its own path.
    WriteRecordCString(copy, kDefDatabasePath, "");
    WriteRecordText(copy, kDefOdbcPassword, nullptr);
    WriteRecordText(copy, kDefHttpPassword, nullptr);
}

RecordIndexState CheckRecordIndexHeader(const RecordIndexHeader& header, int64 fileLength) {
    if (fileLength < kIndexHeaderSize || !header.HasSignature()) return kIndexUnbuilt;
    const int64 directorySize = header.KeyDirectorySize();
    const int64 keyTableSize = header.KeyTableSize();
    const int64 recordTableSize = header.RecordTableSize();
    const int64 numberTableSize = header.NumberTableSize();
    if (header.KeyDirectoryOffset() != kIndexHeaderSize) return kIndexDamaged;
    if (directorySize < 0 || keyTableSize < 0 || recordTableSize < 0 || numberTableSize < 0) return kIndexDamaged;
    if (directorySize % kKeyDirectoryEntrySize != 0 || numberTableSize % kNumberEntrySize != 0) return kIndexDamaged;
    // The tables follow one another with no gap, as the build writes them.
    const int64 keyTableOffset = kIndexHeaderSize + directorySize;
    const int64 recordTableOffset = keyTableOffset + keyTableSize;
    int64 end = recordTableOffset + recordTableSize;
    if (header.KeyTableOffset() != keyTableOffset || header.RecordTableOffset() != recordTableOffset)
        return kIndexDamaged;
    if (numberTableSize == 0) {
        if (header.NumberTableOffset() != 0) return kIndexDamaged;
    } else {
        if (header.NumberTableOffset() != end) return kIndexDamaged;
        end += numberTableSize;
    }
    if (end > fileLength) return kIndexDamaged;
    // A path without its terminating zero would be read past its field.
    if (std::memchr(header.DataPath(), 0, static_cast<size_t>(kIdxDataPath.size)) == nullptr) return kIndexDamaged;
    return kIndexValid;
}


RecordIndexState ProbeRecordIndexFile(const char* path) {
    FileDescriptor file = kNoFile;
    if (FileOpen(path, kFileReadOnly, &file, nullptr, 0) != 0) return kIndexMissing;
    int32 length = -1;
    RecordIndexState state = kIndexUnbuilt;
    if (FileGetEOF(file, &length, nullptr, 0) == 0 && length >= kIndexHeaderSize) {
        auto* header = new (std::nothrow) RecordIndexHeader;
        if (header && ReadAt(file, 0, header->Data(), kIndexHeaderSize, 1, 0) == 0)
            state = CheckRecordIndexHeader(*header, length);
        delete header;
    }
    FileClose(file);
    return state;
}

void WipeSecretBytes(void* bytes, size_t count) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    for (size_t i = 0; p && i < count; ++i) p[i] = 0;
}

// ---- Layout-level writer -----------------------------------------------------------------------

namespace {

// The engine's key order (byte order, upper-cased unless the case counts).
int16 CompareKeys(const unsigned char* a, const unsigned char* b, bool exact) {
    return ComparePStrings(a, b, exact ? 1 : 0);
}

void KeyToPStr(const std::vector<unsigned char>& key, unsigned char* destination) {
    const size_t length = std::min<size_t>(key.size(), kMaxIndexKeyLength);
    destination[0] = static_cast<unsigned char>(length);
    if (length > 0) std::memcpy(destination + 1, key.data(), length);
}

void AppendInt32(std::vector<uint8>& bytes, int32 value) {
    uint8 field[4];
    WriteIndexInt32(field, ByteInt32{0}, value);
    bytes.insert(bytes.end(), field, field + 4);
}

}  // namespace

void LayOutRecordIndex(RecordIndexHeader& header, const std::vector<IndexedRecordInfo>& records,
                       bool withNumberTable, std::vector<uint8>& file) {
    const bool exact = header.UsesKeyfieldCase();
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        unsigned char keyA[256];
        unsigned char keyB[256];
        KeyToPStr(records[a].key, keyA);
        KeyToPStr(records[b].key, keyB);
        const int16 byKey = CompareKeys(keyA, keyB, exact);
        if (byKey != 0) return byKey < 0;
        return records[a].dataOffset < records[b].dataOffset;
    });

    std::vector<uint8> directory, keyTable, recordTable;
    std::vector<int32> keyPosition(records.size()), offsetInGroup(records.size());
    size_t i = 0;
    int32 position = 0;
    while (i < order.size()) {
        unsigned char groupKey[256];
        KeyToPStr(records[order[i]].key, groupKey);
        const int32 groupOffset = static_cast<int32>(recordTable.size());
        for (; i < order.size(); ++i) {
            const IndexedRecordInfo& record = records[order[i]];
            unsigned char key[256];
            KeyToPStr(record.key, key);
            if (CompareKeys(key, groupKey, exact) != 0) break;
            const int32 fieldCount = static_cast<int32>(record.fieldLengths.size());
            keyPosition[order[i]] = position;
            offsetInGroup[order[i]] = static_cast<int32>(recordTable.size()) - groupOffset;
            AppendInt32(recordTable, RecordEntrySize(fieldCount));
            AppendInt32(recordTable, record.flags);
            AppendInt32(recordTable, record.dataOffset);
            AppendInt32(recordTable, record.dataLength);
            AppendInt32(recordTable, static_cast<int32>(order[i]));
            AppendInt32(recordTable, fieldCount);
            AppendInt32(recordTable, record.delimiterLength);
            for (int32 length : record.fieldLengths) AppendInt32(recordTable, length);
        }
        AppendInt32(directory, static_cast<int32>(keyTable.size()));
        AppendInt32(directory, kKeyRecordFixedSize + groupKey[0]);
        AppendInt32(keyTable, groupOffset);
        AppendInt32(keyTable, static_cast<int32>(recordTable.size()) - groupOffset);
        keyTable.insert(keyTable.end(), groupKey, groupKey + 1 + groupKey[0]);
        ++position;
    }
    std::vector<uint8> numberTable;
    if (withNumberTable) {
        for (size_t k = 0; k < records.size(); ++k) {
            AppendInt32(numberTable, keyPosition[k]);
            AppendInt32(numberTable, offsetInGroup[k]);
        }
    }
    header.SetSignature();
    header.SetSectionSizes(static_cast<int32>(directory.size()), static_cast<int32>(keyTable.size()),
                           static_cast<int32>(recordTable.size()), static_cast<int32>(numberTable.size()));
    file.assign(header.Data(), header.Data() + kIndexHeaderSize);
    file.insert(file.end(), directory.begin(), directory.end());
    file.insert(file.end(), keyTable.begin(), keyTable.end());
    file.insert(file.end(), recordTable.begin(), recordTable.end());
    file.insert(file.end(), numberTable.begin(), numberTable.end());
}

// ---- Checking the tables ------------------------------------------------------------------------

namespace {

// The int32 at byte `at` of a loaded section (the caller has checked that it lies inside).
int32 SectionInt32(const IndexSectionCache* section, int64 at) {
    return ReadIndexInt32(section->buffer + at, ByteInt32{0});
}

// Where each record entry lies in the record table and the record number it carries, in table
// order; filled while the groups are walked, read when the number table is checked.
struct EntryPlace {
    int32 offset;
    int32 recordNumber;
};

// One record entry at `at`, inside the group that ends at `groupEnd`: its length follows from its
// field count, its field lengths fit its data, its data lies in the data file when that is loaded.
bool RecordEntrySound(const RecordIndexHandle& handle, int64 at, int64 groupEnd, int32* length) {
    const IndexSectionCache* records = handle.recordTable;
    if (at + kRecordEntryFixedSize > groupEnd) return false;
    const uint8* entry = records->buffer + at;
    const int32 fieldCount = ReadIndexInt32(entry, kReFieldCount);
    if (fieldCount < 0 || fieldCount > kMaxFieldEntries) return false;
    *length = ReadIndexInt32(entry, kReLength);
    if (*length != RecordEntrySize(fieldCount) || at + *length > groupEnd) return false;
    const int64 dataOffset = ReadIndexInt32(entry, kReDataOffset);
    const int64 dataLength = ReadIndexInt32(entry, kReDataLength);
    const int64 delimiterLength = ReadIndexInt32(entry, kReDelimiterLength);
    if (dataOffset < 0 || dataLength < 0 || delimiterLength < 0 || ReadIndexInt32(entry, kReRecordNumber) < 0)
        return false;
    if (handle.dataFile && dataOffset + dataLength > handle.dataFile->size) return false;
    int64 fields = 0;
    for (int32 j = 0; j < fieldCount; ++j) {
        const int32 fieldLength = ReadIndexInt32(entry, RecordEntryFieldLength(j));
        if (fieldLength < 0) return false;
        fields += fieldLength + (j > 0 ? delimiterLength : 0);
    }
    return fields <= dataLength;
}

}  // namespace

RecordIndexState CheckRecordIndexTables(const RecordIndexHandle& handle) {
    const IndexSectionCache* directory = handle.keyDirectory;
    const IndexSectionCache* keys = handle.keyTable;
    const IndexSectionCache* records = handle.recordTable;
    if (!directory || !keys || !records) return kIndexDamaged;
    const bool exact = handle.header.UsesKeyfieldCase();
    const int32 keyCount = directory->size / kKeyDirectoryEntrySize;
    // Key records follow one another in directory order, as do their groups in the record table,
    // and each table ends with its last one: nothing overlaps, nothing is left between them.
    int64 keyEnd = 0;
    int64 groupEnd = 0;
    const unsigned char* previousKey = nullptr;
    std::vector<EntryPlace> places;
    for (int32 p = 0; p < keyCount; ++p) {
        const int64 keyOffset = SectionInt32(directory, int64{p} * kKeyDirectoryEntrySize);
        const int64 keyLength = SectionInt32(directory, int64{p} * kKeyDirectoryEntrySize + 4);
        if (keyOffset != keyEnd || keyLength < kKeyRecordFixedSize ||
            keyLength > kKeyRecordFixedSize + kMaxIndexKeyLength || keyOffset + keyLength > keys->size)
            return kIndexDamaged;
        const uint8* keyRecord = keys->buffer + keyOffset;
        const unsigned char* key = keyRecord + kKrKeyOffset;
        if (kKeyRecordFixedSize + key[0] != keyLength) return kIndexDamaged;
        // The key search halves the directory: it finds only what stands in ascending order.
        if (previousKey && CompareKeysInPlace(previousKey, key, exact ? 1 : 0) >= 0) return kIndexDamaged;
        previousKey = key;
        keyEnd = keyOffset + keyLength;

        const int64 groupOffset = ReadIndexInt32(keyRecord, kKrGroupOffset);
        const int64 groupLength = ReadIndexInt32(keyRecord, kKrGroupLength);
        if (groupOffset != groupEnd || groupLength < kRecordEntryFixedSize ||
            groupOffset + groupLength > records->size)
            return kIndexDamaged;
        groupEnd = groupOffset + groupLength;
        for (int64 at = groupOffset; at < groupEnd;) {
            int32 length = 0;
            if (!RecordEntrySound(handle, at, groupEnd, &length)) return kIndexDamaged;
            places.push_back({static_cast<int32>(at), ReadIndexInt32(records->buffer + at, kReRecordNumber)});
            at += length;
        }
    }
    if (keyEnd != keys->size || groupEnd != records->size) return kIndexDamaged;

    // Number-table entry k names the entry of record k: one entry per record, each at the start of
    // an entry of the key it names.
    const IndexSectionCache* numbers = handle.numberTable;
    if (!numbers) return kIndexValid;
    const int32 recordCount = numbers->size / kNumberEntrySize;
    if (static_cast<size_t>(recordCount) != places.size()) return kIndexDamaged;
    for (int32 k = 0; k < recordCount; ++k) {
        const int32 position = SectionInt32(numbers, int64{k} * kNumberEntrySize);
        const int64 inGroup = SectionInt32(numbers, int64{k} * kNumberEntrySize + 4);
        if (position < 0 || position >= keyCount) return kIndexDamaged;
        const int64 keyOffset = SectionInt32(directory, int64{position} * kKeyDirectoryEntrySize);
        const uint8* keyRecord = keys->buffer + keyOffset;
        const int64 groupLength = ReadIndexInt32(keyRecord, kKrGroupLength);
        if (inGroup < 0 || inGroup >= groupLength) return kIndexDamaged;
        const int64 at = ReadIndexInt32(keyRecord, kKrGroupOffset) + inGroup;
        const auto place = std::lower_bound(places.begin(), places.end(), at,
                                            [](const EntryPlace& e, int64 offset) { return e.offset < offset; });
        if (place == places.end() || place->offset != at || place->recordNumber != k) return kIndexDamaged;
    }
    return kIndexValid;
}

// ---- Opening and closing -----------------------------------------------------------------------

namespace {

void FreeSection(TrackedBlockPool* pool, IndexSectionCache*& cache) {
    if (!cache) return;
    FreeTrackedBlock(cache->keySlots, pool);
    FreeTrackedBlock(cache->recordPlaces, pool);
    FreeTrackedBlock(cache->keyFences, pool);
    FreeTrackedBlock(cache->buffer, pool);
    FreeTrackedBlock(cache, pool);
    cache = nullptr;
}

void FreeDataCache(TrackedBlockPool* pool, IndexDataCache*& cache) {
    if (!cache) return;
    if (cache->mapped)
        ::munmap(cache->buffer, static_cast<size_t>(cache->bufferSize));
    else
        FreeTrackedBlock(cache->buffer, pool);
    if (cache->file != kNoFile) FileClose(cache->file);
    FreeTrackedBlock(cache, pool);
    cache = nullptr;
}

void FreeHandle(TrackedBlockPool* pool, RecordIndexHandle* handle) {
    FreeDataCache(pool, handle->dataFile);
    FreeSection(pool, handle->numberTable);
    FreeSection(pool, handle->recordTable);
    FreeSection(pool, handle->keyTable);
    FreeSection(pool, handle->keyDirectory);
    if (handle->indexFile != kNoFile) FileClose(handle->indexFile);
    FreeTrackedBlock(handle, pool);
}

// Asks the system to back the whole 2 MiB pages of a large table with large pages, before the
// table is written: lookups land on random places of tables of tens of megabytes, and with small
// pages nearly each of their accesses would first miss the address cache. Only advice: without
// it, or where the system declines, the table works the same.
void AdviseLargePages(void* block, int64 size) {
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + static_cast<uintptr_t>(size)) & ~(kLargePage - 1);
#ifdef MADV_HUGEPAGE
    if (to > from) (void)::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)from;
    (void)to;
#endif
}

[[nodiscard]]
int16 LoadSection(TrackedBlockPool* pool, FileDescriptor file, int32 offset, int32 size, int16 noMemory,
                  int16 readError, IndexSectionCache** section, int16 status) {
    if (status != 0) return status;
    auto* cache = static_cast<IndexSectionCache*>(AllocTrackedBlock(sizeof(IndexSectionCache), pool));
    if (!cache) return noMemory;
    // An empty section still gets a buffer, so that every loaded section has one.
    auto* buffer = static_cast<uint8*>(AllocTrackedBlock(std::max(size, 1), pool));
    if (!buffer) {
        FreeTrackedBlock(cache, pool);
        return noMemory;
    }
    AdviseLargePages(buffer, size);
    status = ReadAt(file, offset, buffer, size, readError, 0);
    if (status != 0) {
        FreeTrackedBlock(buffer, pool);
        FreeTrackedBlock(cache, pool);
        return status;
    }
    *cache = IndexSectionCache{offset, size, buffer, size, 0, size};
    *section = cache;
    return 0;
}

[[nodiscard]] int16 LoadDataFile(TrackedBlockPool* pool, RecordIndexHandle* handle, int16 status) {
    if (status != 0) return status;
    FileDescriptor file = kNoFile;
    // A data file that has gone away leaves the index without data; lookups still find entries. So
    // does one that is no longer a regular file: a pipe's open would wait for a writer, and a
    // device has no length to map. The index is then not current, and its rebuild says why.
    struct stat info;
    if (::stat(handle->header.DataPath(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    if (FileOpen(handle->header.DataPath(), kFileReadOnly, &file, nullptr, 0) != 0) return 0;
    int32 length = -1;
    if (FileGetEOF(file, &length, nullptr, 0) != 0 || length < 0) {
        FileClose(file);
        return kIndexDataReadError;
    }
    auto* cache = static_cast<IndexDataCache*>(AllocTrackedBlock(sizeof(IndexDataCache), pool));
    if (!cache) {
        FileClose(file);
        return kIndexDataNoMemory;
    }
    if (length == 0) {
        auto* buffer = static_cast<uint8*>(AllocTrackedBlock(1, pool));
        FileClose(file);
        if (!buffer) {
            FreeTrackedBlock(cache, pool);
            return kIndexDataNoMemory;
        }
        *cache = IndexDataCache{kNoFile, 0, buffer, 0, 0, 0, false};
        handle->dataFile = cache;
        return 0;
    }
    // Mapped, not read: a data file of gigabytes then costs the process no memory of its own, and
    // the pages that lookups touch are the system's file cache. Read-only, so nothing can write
    // through the mapping into the user's file.
    void* mapping = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, file, 0);
    if (mapping == MAP_FAILED) {
        const int error = errno;
        FreeTrackedBlock(cache, pool);
        FileClose(file);
        return error == ENOMEM ? kIndexDataNoMemory : kIndexDataReadError;
    }
    *cache = IndexDataCache{file, length, static_cast<uint8*>(mapping), length, 0, length, true};
    handle->dataFile = cache;
    return 0;
}

// The key prefixes and the record places (empty) of a checked index. Memory that cannot be had leaves a
// section without them, and its lookups halve and walk the tables alone.
void BuildLookupSlots(TrackedBlockPool* pool, RecordIndexHandle* handle) {
    IndexSectionCache* directory = handle->keyDirectory;
    const IndexSectionCache* keys = handle->keyTable;
    const int16 exact = handle->header.UsesKeyfieldCase() ? 1 : 0;
    const int32 keyCount = directory->size / kKeyDirectoryEntrySize;
    const int32 fenceCount = (keyCount + kKeyFenceStride - 1) / kKeyFenceStride;
    directory->keySlots =
        static_cast<IndexKeySlot*>(AllocTrackedBlock(std::max(keyCount, 1) * int32(sizeof(IndexKeySlot)), pool));
    directory->keyFences = static_cast<uint64_t*>(AllocTrackedBlock(std::max(fenceCount, 1) * 8, pool));
    if (!directory->keySlots || !directory->keyFences) {
        FreeTrackedBlock(directory->keySlots, pool);
        FreeTrackedBlock(directory->keyFences, pool);
        directory->keySlots = nullptr;
        directory->keyFences = nullptr;
        return;
    }
    for (int32 p = 0; p < keyCount; ++p) {
        const int32 keyRecordOffset = SectionInt32(directory, int64{p} * kKeyDirectoryEntrySize);
        const uint8* keyRecord = keys->buffer + keyRecordOffset;
        directory->keySlots[p] = IndexKeySlot{KeyPrefix(keyRecord + kKrKeyOffset, exact), keyRecordOffset,
                                              ReadIndexInt32(keyRecord, kKrGroupOffset)};
    }
    for (int32 f = 0; f < fenceCount; ++f) directory->keyFences[f] = directory->keySlots[f * kKeyFenceStride].prefix;
    directory->slotCount = keyCount;

    IndexSectionCache* numbers = handle->numberTable;
    if (!numbers) return;
    // The record places are filled by the lookups themselves; until then a place of zeros says
    // "not read yet". The pages are cleared here, before any lookup, in one pass.
    const int32 recordCount = numbers->size / kNumberEntrySize;
    const int64 placesSize = int64{std::max(recordCount, 1)} * int64(sizeof(IndexRecordPlace));
    if (placesSize > INT32_MAX) return;
    numbers->recordPlaces = static_cast<IndexRecordPlace*>(AllocTrackedBlock(static_cast<int32>(placesSize), pool));
    if (!numbers->recordPlaces) return;
    AdviseLargePages(numbers->recordPlaces, placesSize);
    std::memset(numbers->recordPlaces, 0, static_cast<size_t>(placesSize));
    numbers->slotCount = recordCount;
    const IndexSectionCache* records = handle->recordTable;
    numbers->recordTableBase = records->buffer - records->start;
    numbers->dataFile = handle->dataFile;
    if (handle->dataFile) numbers->dataFileBase = handle->dataFile->buffer - handle->dataFile->start;
}

}  // namespace

int16 OpenRecordIndex(TrackedBlockPool* pool, OpenDataSource* source, const RecordDefinition* definition,
                      RecordIndexHandle** handleOut, int16 status) {
    if (handleOut) *handleOut = nullptr;
    if (status != 0) return status;
    if (!source || !handleOut) return 0;
    if (source->index) {
        *handleOut = source->index;
        return 0;
    }
    FileDescriptor file = kNoFile;
    if (FileOpen(source->indexPath, kFileReadOnly, &file, nullptr, 0) != 0) return 0;
    int32 fileLength = -1;
    if (FileGetEOF(file, &fileLength, nullptr, 0) != 0) fileLength = -1;

    auto* handle = static_cast<RecordIndexHandle*>(AllocTrackedBlock(kRecordIndexHandleSize, pool));
    if (!handle) {
        FileClose(file);
        return kIndexHandleNoMemory;
    }
    new (handle) RecordIndexHandle{};
    handle->indexFile = file;
    if (fileLength >= kIndexHeaderSize) {
        status = ReadAt(file, 0, handle->header.Data(), kIndexHeaderSize, kIndexHeaderReadError, 0);
        if (status != 0) {
            FreeHandle(pool, handle);
            return status;
        }
    }
    // Short, unsigned ("r13", never built) or damaged: no index, and the caller builds a new one.
    if (CheckRecordIndexHeader(handle->header, fileLength) != kIndexValid) {
        FreeHandle(pool, handle);
        return 0;
    }
    if (definition) std::memcpy(handle->definition.Data(), definition->Data(), kRecordDefinitionSize);
    const RecordIndexHeader& header = handle->header;
    status = LoadSection(pool, file, header.KeyDirectoryOffset(), header.KeyDirectorySize(),
                         kIndexKeyDirectoryNoMemory, kIndexKeyDirectoryReadError, &handle->keyDirectory, status);
    status = LoadSection(pool, file, header.KeyTableOffset(), header.KeyTableSize(), kIndexKeyTableNoMemory,
                         kIndexKeyTableReadError, &handle->keyTable, status);
    status = LoadSection(pool, file, header.RecordTableOffset(), header.RecordTableSize(),
                         kIndexRecordTableNoMemory, kIndexRecordTableReadError, &handle->recordTable, status);
    if (header.NumberTableSize() != 0)
        status = LoadSection(pool, file, header.NumberTableOffset(), header.NumberTableSize(),
                             kIndexNumberTableNoMemory, kIndexNumberTableReadError, &handle->numberTable, status);
    status = LoadDataFile(pool, handle, status);
    if (status != 0) {
        FreeHandle(pool, handle);
        return status;
    }
    // A sound header over damaged tables would fail every lookup until the data file changed:
    // such an index is no index, and the caller builds it again.
    if (CheckRecordIndexTables(*handle) != kIndexValid) {
        FreeHandle(pool, handle);
        return 0;
    }
    BuildLookupSlots(pool, handle);
    source->index = handle;
    *handleOut = handle;
    return 0;
}

int16 CloseRecordIndex(TrackedBlockPool* pool, OpenDataSource* source, int16 status) {
    if (!source || !source->index) return status;
    FreeHandle(pool, source->index);
    source->index = nullptr;
    return status;
}

// ---- Bounds-checked access ---------------------------------------------------------------------

namespace {

// The n bytes at section offset x, or null when they do not lie in the section's window.
const uint8* SectionBytes(const IndexSectionCache* cache, int64 x, int64 n) {
    if (!cache || x < 0 || n < 0 || x < cache->start || x + n > cache->end) return nullptr;
    return cache->buffer + (x - cache->start);
}

int32 KeyCount(const RecordIndexHandle* handle) {
    return handle->keyDirectory ? handle->keyDirectory->size / kKeyDirectoryEntrySize : 0;
}

// Directory entry p and the key record it points to, checked: the record lies in the key table,
// holds its key whole, and its group lies in the record table.
[[nodiscard]]
int16 ReadKeyRecord(const RecordIndexHandle* handle, int32 position, const uint8** keyRecord, int16 status) {
    if (status != 0) return status;
    const uint8* entry = SectionBytes(handle->keyDirectory, int64{position} * kKeyDirectoryEntrySize,
                                      kKeyDirectoryEntrySize);
    if (!entry) return kIndexKeyDirectoryReadError;
    const int32 offset = ReadIndexInt32(entry, kKdeKeyRecordOffset);
    const int32 length = ReadIndexInt32(entry, kKdeKeyRecordLength);
    if (length < kKeyRecordFixedSize) return kIndexKeyTableReadError;
    const uint8* record = SectionBytes(handle->keyTable, offset, length);
    if (!record || kKeyRecordFixedSize + record[kKrKeyOffset] != length || record[kKrKeyOffset] > kMaxIndexKeyLength)
        return kIndexKeyTableReadError;
    const int32 groupOffset = ReadIndexInt32(record, kKrGroupOffset);
    const int32 groupLength = ReadIndexInt32(record, kKrGroupLength);
    if (groupLength < kRecordEntryFixedSize || !SectionBytes(handle->recordTable, groupOffset, groupLength))
        return kIndexRecordTableReadError;
    *keyRecord = record;
    return 0;
}


}  // namespace

bool IndexDataAvailable(const IndexDataCache* data, int64 offset, int64 length) {
    if (!data || offset < data->start || length < 0 || offset + length > data->end) return false;
    if (!data->mapped || length == 0) return true;
    // A page of the mapping past the file's end cannot be read (the process would get SIGBUS):
    // a data file cut short since the index was opened has no data there any more.
    struct stat info;
    return ::fstat(data->file, &info) == 0 && offset + length <= static_cast<int64>(info.st_size);
}

int16 ReadIndexedRecordAt(RecordIndexHandle* handle, int32 offset, IndexedRecord* record, int16 status) {
    if (status != 0) return status;
    if (!handle || !record) return kIndexRecordTableReadError;
    const uint8* fixed = SectionBytes(handle->recordTable, offset, kRecordEntryFixedSize);
    if (!fixed) return kIndexRecordTableReadError;
    const int32 length = ReadIndexInt32(fixed, kReLength);
    const int32 fieldCount = ReadIndexInt32(fixed, kReFieldCount);
    if (fieldCount < 0 || fieldCount > kMaxFieldEntries || length != RecordEntrySize(fieldCount))
        return kIndexRecordTableReadError;
    const uint8* entry = SectionBytes(handle->recordTable, offset, length);
    if (!entry) return kIndexRecordTableReadError;
    record->flags = ReadIndexInt32(entry, kReFlags);
    record->dataOffset = ReadIndexInt32(entry, kReDataOffset);
    record->dataLength = ReadIndexInt32(entry, kReDataLength);
    record->recordNumber = ReadIndexInt32(entry, kReRecordNumber);
    record->fieldCount = fieldCount;
    record->delimiterLength = ReadIndexInt32(entry, kReDelimiterLength);
    record->fieldLengths = entry + kReFieldLengths;
    // Whether the file still holds the data is asked when a field is read (GetIndexedField): a
    // lookup costs no call into the system.
    record->data = IndexDataInWindow(handle->dataFile, record->dataOffset, record->dataLength);
    record->dataFile = handle->dataFile;
    return 0;
}

bool GetIndexedField(const IndexedRecord& record, int32 field, const uint8** bytes, int32* length) {
    if (bytes) *bytes = nullptr;
    if (length) *length = 0;
    if (!record.data || field < 1 || field > record.fieldCount) return false;
    int64 start = 0;
    for (int32 j = 0; j + 1 < field; ++j) {
        const int32 fieldLength = ReadIndexInt32(record.fieldLengths, ByteInt32{4 * j});
        if (fieldLength < 0) return false;
        start += int64{fieldLength} + record.delimiterLength;
    }
    const int32 fieldLength = ReadIndexInt32(record.fieldLengths, ByteInt32{4 * (field - 1)});
    if (start < 0 || fieldLength < 0 || start + fieldLength > record.dataLength) return false;
    // A data file cut short since the index was opened no longer holds its tail: those bytes
    // cannot be read through the mapping.
    if (record.dataFile && !IndexDataAvailable(record.dataFile, record.dataOffset, record.dataLength)) return false;
    if (bytes) *bytes = record.data + start;
    if (length) *length = fieldLength;
    return true;
}

// ---- Lookups -----------------------------------------------------------------------------------

int16 SearchIndexKey(RecordIndexHandle* handle, const unsigned char* key, const unsigned char* prefix,
                     const unsigned char* suffix, int32* groupOffset, int32* groupLength, int16 status) {
    if (groupOffset) *groupOffset = 0;
    if (groupLength) *groupLength = 0;
    if (status != 0) return status;
    if (!handle) return 0;
    unsigned char sought[256] = {0};
    if (prefix) PStrAppend(sought, prefix);
    if (key) PStrAppend(sought, key);
    if (suffix) PStrAppend(sought, suffix);
    const bool exact = handle->header.UsesKeyfieldCase();
    int32 lo = 0;
    int32 hi = KeyCount(handle);
    if (const IndexKeySlot* slots = handle->keyDirectory ? handle->keyDirectory->keySlots : nullptr) {
        // Keys that compare equal share their first eight characters: only the keys of the sought
        // key's prefix can be it, and a key shorter than eight characters is its prefix. The
        // prefixes are halved first (the fences, then the slots between two of them); the key
        // records of the prefix are then read and checked as the search below reads them, the
        // directory entry, key record and group of the first asked for at once.
        const uint64_t soughtPrefix = KeyPrefix(sought, exact ? 1 : 0);
        const uint64_t* fences = handle->keyDirectory->keyFences;
        const int32 fence = static_cast<int32>(
            std::lower_bound(fences, fences + (hi + kKeyFenceStride - 1) / kKeyFenceStride, soughtPrefix) - fences);
        const int32 from = std::max(0, (fence - 1) * kKeyFenceStride);
        const int32 to = std::min(hi, fence * kKeyFenceStride + 1);
        const auto below = [](const IndexKeySlot& slot, uint64_t prefix) { return slot.prefix < prefix; };
        const auto above = [](uint64_t prefix, const IndexKeySlot& slot) { return prefix < slot.prefix; };
        const IndexKeySlot* first = std::lower_bound(slots + from, slots + to, soughtPrefix, below);
        if (first == slots + to || first->prefix != soughtPrefix) return 0;
        __builtin_prefetch(handle->keyDirectory->buffer + int64{first - slots} * kKeyDirectoryEntrySize);
        __builtin_prefetch(handle->keyTable->buffer + first->keyRecordOffset);
        __builtin_prefetch(handle->recordTable->buffer + first->groupOffset);
        __builtin_prefetch(handle->recordTable->buffer + first->groupOffset + kRecordEntryFixedSize - 1);
        lo = static_cast<int32>(first - slots);
        hi = PrefixIsWholeKey(soughtPrefix) ? lo + 1
                                            : static_cast<int32>(std::upper_bound(first, slots + hi, soughtPrefix, above) - slots);
    }
    while (lo != hi) {
        const int32 mid = lo + (hi - lo) / 2;
        const uint8* keyRecord = nullptr;
        status = ReadKeyRecord(handle, mid, &keyRecord, status);
        if (status != 0) return status;
        const int16 order = CompareKeysInPlace(sought, keyRecord + kKrKeyOffset, exact ? 1 : 0);
        if (order == 0) {
            if (groupOffset) *groupOffset = ReadIndexInt32(keyRecord, kKrGroupOffset);
            if (groupLength) *groupLength = ReadIndexInt32(keyRecord, kKrGroupLength);
            return 0;
        }
        if (order < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return 0;
}

int16 FindFirstRecordForKey(RecordIndexHandle* handle, const unsigned char* key, int32* recordNumber, bool* found,
                            int16 status) {
    if (recordNumber) *recordNumber = -1;
    if (found) *found = false;
    if (status != 0) return status;
    int32 offset = 0;
    int32 length = 0;
    status = SearchIndexKey(handle, key, nullptr, nullptr, &offset, &length, status);
    // Entries stand by data offset: the first one with its data in memory is the record nearest
    // the start of the data file.
    for (int32 at = offset; status == 0 && at < offset + length;) {
        IndexedRecord record{};
        status = ReadIndexedRecordAt(handle, at, &record, status);
        if (status != 0) break;
        if (record.data) {
            if (recordNumber) *recordNumber = record.recordNumber;
            if (found) *found = true;
            break;
        }
        at += RecordEntrySize(record.fieldCount);
    }
    return status;
}

int16 FindRecordByKey(OpenDataSource* source, const unsigned char* key, int32* recordNumber, bool* found,
                      int16 status) {
    if (recordNumber) *recordNumber = -1;
    if (found) *found = false;
    if (status != 0) return status;
    if (!source || !source->index) return 0;
    return FindFirstRecordForKey(source->index, key, recordNumber, found, status);
}

int16 GetIndexedRecordKey(OpenDataSource* source, int32 position, unsigned char* key, bool* found, int16 status) {
    if (found) *found = false;
    if (key) key[0] = 0;
    if (status != 0) return status;
    if (!source || !source->index || position < 0 || position >= KeyCount(source->index)) return 0;
    const uint8* keyRecord = nullptr;
    status = ReadKeyRecord(source->index, position, &keyRecord, status);
    if (status != 0) return status;
    if (key) PStrCopy(key, keyRecord + kKrKeyOffset);
    if (found) *found = true;
    return 0;
}

int16 ReadIndexNumberEntry(RecordIndexHandle* handle, int32 recordNumber, int32* groupOffset, int32* groupLength,
                           int32* offsetInGroup, unsigned char* key, int16 status) {
    if (groupOffset) *groupOffset = 0;
    if (groupLength) *groupLength = 0;
    if (offsetInGroup) *offsetInGroup = -1;
    if (key) key[0] = 0;
    if (status != 0) return status;
    if (!handle || !handle->numberTable || recordNumber < 0 ||
        recordNumber >= handle->numberTable->size / kNumberEntrySize)
        return 0;
    const uint8* entry = SectionBytes(handle->numberTable, int64{recordNumber} * kNumberEntrySize, kNumberEntrySize);
    if (!entry) return kIndexNumberEntryReadError;
    const int32 position = ReadIndexInt32(entry, kNeKeyPosition);
    const int32 inGroup = ReadIndexInt32(entry, kNeOffsetInGroup);
    if (position < 0 || position >= KeyCount(handle)) return kIndexNumberEntryReadError;
    const uint8* keyRecord = nullptr;
    status = ReadKeyRecord(handle, position, &keyRecord, status);
    if (status != 0) return status;
    const int32 length = ReadIndexInt32(keyRecord, kKrGroupLength);
    if (inGroup < 0 || inGroup > length - kRecordEntryFixedSize) return kIndexNumberEntryReadError;
    if (groupOffset) *groupOffset = ReadIndexInt32(keyRecord, kKrGroupOffset);
    if (groupLength) *groupLength = length;
    if (offsetInGroup) *offsetInGroup = inGroup;
    if (key) PStrCopy(key, keyRecord + kKrKeyOffset);
    return 0;
}

int16 ReadIndexRecordEntries(RecordIndexHandle* handle, int32 offset, int32 byteCount, bool single,
                             int32* bytesRead, int16 status) {
    if (bytesRead) *bytesRead = 0;
    if (status != 0) return status;
    if (!handle) return kIndexRecordTableReadError;
    // After opening, the record table and the data file are wholly in memory; taking entries only
    // walks them. A data span outside the data window stays without data.
    int32 taken = 0;
    int64 dataEnd = -1;
    int64 firstData = 0;
    while (taken < byteCount) {
        IndexedRecord record{};
        status = ReadIndexedRecordAt(handle, offset + taken, &record, status);
        if (status != 0) return status;
        const int32 length = RecordEntrySize(record.fieldCount);
        if (taken + length > byteCount) break;
        if (taken > 0 && (single || record.dataOffset != dataEnd)) break;
        // A run of records is read in one piece: it must fit the data buffer.
        if (taken > 0 && handle->dataFile &&
            int64{record.dataOffset} + record.dataLength - firstData > handle->dataFile->bufferSize)
            break;
        if (taken == 0) firstData = record.dataOffset;
        taken += length;
        dataEnd = int64{record.dataOffset} + record.dataLength;
        if (single) break;
    }
    if (bytesRead) *bytesRead = taken;
    return 0;
}

// Every entry on the way is read and checked (as ReadIndexNumberEntry, ReadKeyRecord and
// ReadIndexedRecordAt check them), and the status of the first that fails is the answer.
int16 FetchCheckedRecord(RecordIndexHandle* handle, int32 recordNumber, IndexedRecord* record, bool* found) {
    if (found) *found = false;
    IndexSectionCache* numbers = handle ? handle->numberTable : nullptr;
    if (!numbers || recordNumber < 0 || recordNumber >= numbers->size / kNumberEntrySize) return 0;
    const IndexSectionCache* records = handle->recordTable;
    // The number entry: its key position and its entry's offset in the key's group.
    const uint8* numberEntry = SectionBytes(numbers, int64{recordNumber} * kNumberEntrySize, kNumberEntrySize);
    if (!numberEntry) return kIndexNumberEntryReadError;
    const int32 position = ReadIndexInt32(numberEntry, kNeKeyPosition);
    const int32 inGroup = ReadIndexInt32(numberEntry, kNeOffsetInGroup);
    if (position < 0 || position >= KeyCount(handle)) return kIndexNumberEntryReadError;
    // The directory entry and its key record.
    const uint8* directoryEntry =
        SectionBytes(handle->keyDirectory, int64{position} * kKeyDirectoryEntrySize, kKeyDirectoryEntrySize);
    if (!directoryEntry) return kIndexKeyDirectoryReadError;
    const int32 keyRecordLength = ReadIndexInt32(directoryEntry, kKdeKeyRecordLength);
    if (keyRecordLength < kKeyRecordFixedSize) return kIndexKeyTableReadError;
    const uint8* keyRecord =
        SectionBytes(handle->keyTable, ReadIndexInt32(directoryEntry, kKdeKeyRecordOffset), keyRecordLength);
    if (!keyRecord || kKeyRecordFixedSize + keyRecord[kKrKeyOffset] != keyRecordLength ||
        keyRecord[kKrKeyOffset] > kMaxIndexKeyLength)
        return kIndexKeyTableReadError;
    const int32 groupOffset = ReadIndexInt32(keyRecord, kKrGroupOffset);
    const int32 groupLength = ReadIndexInt32(keyRecord, kKrGroupLength);
    if (groupLength < kRecordEntryFixedSize || !SectionBytes(records, groupOffset, groupLength))
        return kIndexRecordTableReadError;
    if (inGroup < 0 || inGroup > groupLength - kRecordEntryFixedSize) return kIndexNumberEntryReadError;
    // The record entry: it must lie in its key's group and be the record asked for.
    const int64 entryOffset = int64{groupOffset} + inGroup;
    const uint8* entry = SectionBytes(records, entryOffset, kRecordEntryFixedSize);
    if (!entry) return kIndexRecordTableReadError;
    const int32 entryLength = ReadIndexInt32(entry, kReLength);
    const int32 fieldCount = ReadIndexInt32(entry, kReFieldCount);
    if (fieldCount < 0 || fieldCount > kMaxFieldEntries || entryLength != RecordEntrySize(fieldCount) ||
        !SectionBytes(records, entryOffset, entryLength))
        return kIndexRecordTableReadError;
    if (inGroup + entryLength > groupLength || ReadIndexInt32(entry, kReRecordNumber) != recordNumber)
        return kIndexNumberEntryReadError;
    const int32 flags = ReadIndexInt32(entry, kReFlags);
    const int32 dataOffset = ReadIndexInt32(entry, kReDataOffset);
    const int32 dataLength = ReadIndexInt32(entry, kReDataLength);
    const int32 delimiterLength = ReadIndexInt32(entry, kReDelimiterLength);
    if (record) {
        record->flags = flags;
        record->dataOffset = dataOffset;
        record->dataLength = dataLength;
        record->recordNumber = recordNumber;
        record->fieldCount = fieldCount;
        record->delimiterLength = delimiterLength;
        record->fieldLengths = entry + kReFieldLengths;
        record->data = IndexDataInWindow(handle->dataFile, dataOffset, dataLength);
        record->dataFile = handle->dataFile;
    }
    // Kept for the record's next lookups when every value fits its place.
    const bool fits = flags >= 0 && flags < (1 << kPlaceFlagBits) && delimiterLength >= 0 && delimiterLength < 256;
    if (fits && numbers->recordPlaces && recordNumber < numbers->slotCount) {
        const bool inWindow = IndexDataInWindow(handle->dataFile, dataOffset, dataLength) != nullptr;
        numbers->recordPlaces[recordNumber] = IndexRecordPlace{
            static_cast<int32>(entryOffset) + 1, dataOffset, dataLength,
            static_cast<uint32_t>(flags) | (inWindow ? kPlaceDataInWindow : 0u) |
                static_cast<uint32_t>(fieldCount) << (kPlaceFlagBits + 1) |
                static_cast<uint32_t>(delimiterLength) << (kPlaceFlagBits + 1 + kPlaceFieldCountBits)};
    }
    if (found) *found = true;
    return 0;
}

int16 GetRecordCount(OpenDataSource* source, bool skipEmptyTail, int32* count, int16 status) {
    if (count) *count = 0;
    if (status != 0) return status;
    // A module source counts through its row-count statement (an HTTP source counts none).
    if (source && !source->index && source->odbcConnection) {
        int32 rows = 0;
        status = CountModuleRecords(source, &rows, status);
        if (count) *count = rows;
        return status;
    }
    if (!source || !source->index || !source->index->numberTable) return 0;
    RecordIndexHandle* handle = source->index;
    int32 records = handle->numberTable->size / kNumberEntrySize;
    if (skipEmptyTail) {
        int32 last = records - 1;
        for (; last >= 0; --last) {
            IndexedRecord record{};
            bool found = false;
            status = FetchIndexedRecord(handle, last, &record, &found, status);
            if (status != 0) return status;
            if (found && (record.flags & kRecordHasData) != 0) break;
        }
        records = last + 1;
    }
    if (count) *count = records;
    return 0;
}

// ---- Index file names --------------------------------------------------------------------------

namespace {

// A byte that a file name cannot hold as it is: control characters, separators, drive colons,
// wildcards, the tilde that marks a spelled-out name, and a leading dot (".", ".." and hidden
// names, which the folder upkeep skips).
bool ReplacedInFileName(unsigned char c, int32 position) {
    if (c < 0x20 || c == 0x7F) return true;
    if (c == '.' && position == 0) return true;
    return std::strchr("/\\:*?\"<>|~", c) != nullptr;
}

}  // namespace

void MakeIndexFileName(const unsigned char* definitionName, char* destination, int32 size) {
    if (!destination || size < 1) return;
    const int32 length = definitionName ? definitionName[0] : 0;
    std::string name;
    bool replaced = length == 0;
    for (int32 i = 0; i < length; ++i) {
        const unsigned char c = definitionName[1 + i];
        const bool replace = ReplacedInFileName(c, i);
        replaced = replaced || replace;
        name += replace ? '_' : static_cast<char>(c);
    }
    // The readable name alone would let "a/b" and "a_b" share one file. A name that lost
    // anything is followed by "~" and the original byte of every "_" in it, in hex: the file name
    // then spells out the definition name, and a name that lost nothing never holds a "~".
    if (replaced) {
        static const char kHex[] = "0123456789abcdef";
        name += '~';
        for (int32 i = 0; i < length; ++i) {
            if (name[static_cast<size_t>(i)] != '_') continue;
            const unsigned char c = definitionName[1 + i];
            name += kHex[c >> 4];
            name += kHex[c & 0x0F];
        }
    }
    const size_t kept = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(destination, name.data(), kept);
    destination[kept] = 0;
}

bool MakeIndexFilePath(const char* folder, const unsigned char* definitionName, char* destination) {
    if (!folder || !destination) return false;
    char name[256];
    MakeIndexFileName(definitionName, name, sizeof name);
    const size_t folderLength = std::strlen(folder);
    const bool separated = folderLength > 0 && (folder[folderLength - 1] == '/' || folder[folderLength - 1] == '\\');
    const size_t total = folderLength + (separated ? 0 : 1) + std::strlen(name);
    if (total >= static_cast<size_t>(kPathBufferSize)) return false;
    std::memcpy(destination, folder, folderLength);
    size_t at = folderLength;
    if (!separated) destination[at++] = '/';
    std::strcpy(destination + at, name);
    return true;
}
