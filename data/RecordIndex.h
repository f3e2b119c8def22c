// The record index file of a delimited text data file, and its reading side.
//
// This header owns the stored layout: the 76,096-byte header, the key directory, the key table,
// the record table and the number table, each field as a named constexpr value with accessors
// that read and write it little-endian. The index build writes through these accessors; the
// reader opens an index into one pool block, finds records by key and by record number.
//
// File: header (76,096 bytes) | key directory (8 x keys) | key table | record table | number table
// (8 x records, present only when built). Every table offset and size in the header, every
// directory entry, key record, record entry and number entry is checked when the index is opened:
// a damaged index is answered as "no index", so the caller rebuilds it. Lookups check each access
// against its section again, so nothing is ever read out of bounds.
#pragma once

#include "ByteRecord.h"
#include "EngineMemory.h"
#include "FileLayer.h"
#include "PMTypes.h"
#include "RecordDefinition.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// ---- Header ------------------------------------------------------------------------------------

constexpr int32 kIndexHeaderSize = 76096;
constexpr ByteText kIdxSignature{0, 256};          // the length-prefixed "r14"
constexpr ByteCString kIdxDataPath{256, 1024};      // the data file, C string
constexpr ByteUInt32 kIdxDataModDate{1280};         // FileGetModDate of the data file at build time
constexpr ByteInt16 kIdxDataEncoding{1284};         // 0 single-byte, 1 UTF-8
constexpr ByteRun kIdxReserved1286{1286, 2};
constexpr ByteInt32 kIdxKeyDirectoryOffset{1288};   // always kIndexHeaderSize
constexpr ByteInt32 kIdxKeyDirectorySize{1292};
constexpr ByteInt32 kIdxKeyTableOffset{1296};
constexpr ByteInt32 kIdxKeyTableSize{1300};
constexpr ByteInt32 kIdxRecordTableOffset{1304};
constexpr ByteInt32 kIdxRecordTableSize{1308};
constexpr ByteInt32 kIdxNumberTableOffset{1312};    // 0 when absent
constexpr ByteInt32 kIdxNumberTableSize{1316};      // 0 when absent
constexpr ByteRun kIdxDefinition{1320, kRecordDefinitionSize};

constexpr ByteExtent kIndexHeaderLayout[] = {
    ExtentOf(kIdxSignature),         ExtentOf(kIdxDataPath),           ExtentOf(kIdxDataModDate),
    ExtentOf(kIdxDataEncoding),      ExtentOf(kIdxReserved1286),       ExtentOf(kIdxKeyDirectoryOffset),
    ExtentOf(kIdxKeyDirectorySize),  ExtentOf(kIdxKeyTableOffset),     ExtentOf(kIdxKeyTableSize),
    ExtentOf(kIdxRecordTableOffset), ExtentOf(kIdxRecordTableSize),    ExtentOf(kIdxNumberTableOffset),
    ExtentOf(kIdxNumberTableSize),   ExtentOf(kIdxDefinition),
};
static_assert(LayoutCoversRecord(kIndexHeaderLayout, kIndexHeaderSize), "the header's fields cover its 76,096 bytes");
static_assert(kIdxDefinition.offset + kRecordDefinitionSize == kIndexHeaderSize, "the definition ends the header");

// The signature bytes: length 3, "r14".
constexpr uint8 kIndexSignatureBytes[4] = {0x03, 0x72, 0x31, 0x34};

struct RecordIndexHeader : ByteRecord<kIndexHeaderSize> {
    // True when the first four bytes are 03 72 31 34 ("r13" and an unbuilt header of zeros are not).
    bool HasSignature() const;
    void SetSignature();

    const char* DataPath() const { return CString(kIdxDataPath); }
    void SetDataPath(const char* path) { SetCString(kIdxDataPath, path); }
    uint32 DataModDate() const { return Get(kIdxDataModDate); }
    void SetDataModDate(uint32 date) { Set(kIdxDataModDate, date); }
    int16 DataEncoding() const { return Get(kIdxDataEncoding); }
    void SetDataEncoding(int16 flag) { Set(kIdxDataEncoding, flag); }

    int32 KeyDirectoryOffset() const { return Get(kIdxKeyDirectoryOffset); }
    int32 KeyDirectorySize() const { return Get(kIdxKeyDirectorySize); }
    int32 KeyTableOffset() const { return Get(kIdxKeyTableOffset); }
    int32 KeyTableSize() const { return Get(kIdxKeyTableSize); }
    int32 RecordTableOffset() const { return Get(kIdxRecordTableOffset); }
    int32 RecordTableSize() const { return Get(kIdxRecordTableSize); }
    int32 NumberTableOffset() const { return Get(kIdxNumberTableOffset); }
    int32 NumberTableSize() const { return Get(kIdxNumberTableSize); }
    // Sets the four sections from their sizes: the directory at kIndexHeaderSize, each table right
    // behind the one before it; a number table of size 0 is absent (offset 0).
    void SetSectionSizes(int32 keyDirectorySize, int32 keyTableSize, int32 recordTableSize, int32 numberTableSize);

    // The definition copy, in engine form.
    const uint8* DefinitionBytes() const { return Bytes(kIdxDefinition); }
    // Copies the definition in, with its index path and both passwords emptied.
    void SetDefinition(const RecordDefinition& definition);
    bool UsesKeyfieldCase() const { return fBytes[kIdxDefinition.offset + kDefUseKeyfieldCase.offset] != 0; }
};
static_assert(sizeof(RecordIndexHeader) == kIndexHeaderSize, "the header is its bytes");

// What a header says about its file (file length given): only kIndexValid may be opened.
enum RecordIndexState : int16 {
    kIndexValid = 0,
    kIndexMissing = 1,    // no file, or it cannot be opened
    kIndexUnbuilt = 2,    // shorter than a header, or no "r14" signature (also "r13" and zeros)
    kIndexDamaged = 3,    // signed, but a table offset or size does not fit the layout or the file
};
RecordIndexState CheckRecordIndexHeader(const RecordIndexHeader& header, int64 fileLength);
// Reads the header of the file at `path` and checks it.
RecordIndexState ProbeRecordIndexFile(const char* path);

// ---- Key directory, key records, record entries, number entries ----------------------------

// Key directory entry: where the key's record lies in the key table.
constexpr int32 kKeyDirectoryEntrySize = 8;
constexpr ByteInt32 kKdeKeyRecordOffset{0};
constexpr ByteInt32 kKdeKeyRecordLength{4};

// Key record (kKeyRecordFixedSize + n bytes): the key's group in the record table and the key.
constexpr int32 kKeyRecordFixedSize = 9;
constexpr ByteInt32 kKrGroupOffset{0};
constexpr ByteInt32 kKrGroupLength{4};
constexpr int32 kKrKeyOffset = 8;          // the key, length-prefixed (1 + n bytes)
constexpr int32 kMaxIndexKeyLength = 64;

// Record entry (kRecordEntryFixedSize + 4 x fields bytes).
constexpr int32 kRecordEntryFixedSize = 28;
constexpr ByteInt32 kReLength{0};
constexpr ByteInt32 kReFlags{4};
constexpr ByteInt32 kReDataOffset{8};
constexpr ByteInt32 kReDataLength{12};
constexpr ByteInt32 kReRecordNumber{16};
constexpr ByteInt32 kReFieldCount{20};
constexpr ByteInt32 kReDelimiterLength{24};
constexpr int32 kReFieldLengths = 28;      // int32 per field
constexpr int32 kRecordHasData = 1;        // flags bit 0: the record holds at least one data byte
constexpr ByteInt32 RecordEntryFieldLength(int32 field) { return ByteInt32{kReFieldLengths + 4 * field}; }
constexpr int32 RecordEntrySize(int32 fieldCount) { return kRecordEntryFixedSize + 4 * fieldCount; }

// Number table entry k: the key's position in the directory, the entry's offset in its group.
constexpr int32 kNumberEntrySize = 8;
constexpr ByteInt32 kNeKeyPosition{0};
constexpr ByteInt32 kNeOffsetInGroup{4};

constexpr ByteExtent kKeyDirectoryEntryLayout[] = {ExtentOf(kKdeKeyRecordOffset), ExtentOf(kKdeKeyRecordLength)};
constexpr ByteExtent kRecordEntryLayout[] = {
    ExtentOf(kReLength),        ExtentOf(kReFlags),       ExtentOf(kReDataOffset),       ExtentOf(kReDataLength),
    ExtentOf(kReRecordNumber),  ExtentOf(kReFieldCount),  ExtentOf(kReDelimiterLength),
};
constexpr ByteExtent kNumberEntryLayout[] = {ExtentOf(kNeKeyPosition), ExtentOf(kNeOffsetInGroup)};
static_assert(LayoutCoversRecord(kKeyDirectoryEntryLayout, kKeyDirectoryEntrySize), "directory entries are 8 bytes");
static_assert(LayoutCoversRecord(kRecordEntryLayout, kRecordEntryFixedSize), "record entries start with 28 bytes");
static_assert(LayoutCoversRecord(kNumberEntryLayout, kNumberEntrySize), "number entries are 8 bytes");
static_assert(kKrKeyOffset + 1 == kKeyRecordFixedSize, "a key record is 8 bytes and the key string");

// Accessors on a table's bytes at an entry's start (the caller checks the entry lies in its table).
// Reads take one load where the machine is little-endian, as the tables are: a lookup reads a
// dozen of them, and byte by byte they would cost it more than its memory accesses.
inline int32 ReadIndexInt32(const uint8* entry, ByteInt32 field) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    int32 value;
    std::memcpy(&value, entry + field.offset, sizeof value);
    return value;
#else
    return ReadLittleEndian(entry, field);
#endif
}
inline void WriteIndexInt32(uint8* entry, ByteInt32 field, int32 value) { WriteLittleEndian(entry, field, value); }

// ---- Layout-level writer -----------------------------------------------------------------------

// One data record as the index describes it.
struct IndexedRecordInfo {
    std::vector<unsigned char> key;   // the key text, at most kMaxIndexKeyLength bytes (no length byte)
    int32 flags = 0;
    int32 dataOffset = 0;
    int32 dataLength = 0;
    int32 delimiterLength = 0;
    std::vector<int32> fieldLengths;
};
// Lays out a whole index file from in-memory values: keys ascending by the definition's case rule,
// each group's entries by data offset, record numbers in the order of `records`. The header must
// have its path, date, encoding and definition set; the section fields are set here.
void LayOutRecordIndex(RecordIndexHeader& header, const std::vector<IndexedRecordInfo>& records,
                       bool withNumberTable, std::vector<uint8>& file);

// ---- The open index ----------------------------------------------------------------------------

// What an open index keeps beside its tables so that a lookup knows where to look before it
// reads them: per key position, the key's first eight characters as the key order compares them
// (KeyPrefix under the index's case rule) and where its key record and group lie. A key search
// still reads and checks the tables themselves: these only let it ask for all the places at once.
struct IndexKeySlot {
    uint64_t prefix;
    int32 keyRecordOffset;  // in the key table
    int32 groupOffset;      // in the record table
};
// Per record number, what its record entry held when a lookup by number first read it, with
// every entry on the way checked (number entry, directory entry, key record, record entry):
// later lookups of that record take it from here in one read of 16 bytes, four to a cache line.
// Nothing writes the tables after the open, so the place stays what the tables say. Zero until
// the record's first lookup; a record whose entries fail their checks never gets one (each of its
// lookups checks again and answers the failure), nor does one whose flags, field count or
// delimiter length do not fit their bits here (each of its lookups reads the tables).
struct IndexRecordPlace {
    int32 entryOffsetPlusOne;  // the entry's offset in the record table, plus one; 0: not read yet
    int32 dataOffset;
    int32 dataLength;
    // flags (bits 0-11), whether the data lies in the data file's window (bit 12), field count
    // (bits 13-23), delimiter length (bits 24-31)
    uint32_t packed;
};
static_assert(sizeof(IndexRecordPlace) == 16, "four record places to a cache line");
constexpr int32 kPlaceFlagBits = 12;
constexpr uint32_t kPlaceDataInWindow = 1u << kPlaceFlagBits;
constexpr int32 kPlaceFieldCountBits = 11;  // above the window bit
static_assert(kMaxFieldEntries < (1 << kPlaceFieldCountBits), "every field count fits its bits");

struct IndexDataCache;

// A section of the index in memory; the window [start, end) is section-relative.
struct IndexSectionCache {
    int32 offset;
    int32 size;
    uint8* buffer;
    int32 bufferSize;
    int32 start;
    int32 end;
    // The key directory's slots (one per key) and the number table's record places (one per
    // record); null for the other sections and when memory was short at the open (lookups then
    // halve and walk the tables alone).
    IndexKeySlot* keySlots = nullptr;
    IndexRecordPlace* recordPlaces = nullptr;
    int32 slotCount = 0;  // of keySlots or recordPlaces
    // Beside the record places, what a lookup from a place needs of the other caches, so that it
    // reads one record of the handle's: the record table's bytes and the data file's, each where
    // its offset 0 would lie, and the data cache.
    const uint8* recordTableBase = nullptr;
    const uint8* dataFileBase = nullptr;
    const IndexDataCache* dataFile = nullptr;
    // The prefix of every kKeyFenceStride-th key slot: a search halves these few first, in cache,
    // and then only the slots between two fences.
    uint64_t* keyFences = nullptr;
};
constexpr int32 kKeyFenceStride = 8;
// The data file in memory; the window [start, end) is in file offsets. A data file that is not
// empty is mapped read-only (shared with the system's file cache, never copied into the process)
// and its descriptor stays open while it is mapped, so that every access can first make sure the
// file still reaches that far (a file cut short under a mapping must not be read past its end).
// An empty one gets a buffer of one byte from the pool.
struct IndexDataCache {
    FileDescriptor file;  // open while the file is mapped
    int32 size;
    uint8* buffer;
    int32 bufferSize;
    int32 start;
    int32 end;
    bool mapped;
};
// True when the data bytes [offset, offset + length) lie in the cache's window and, for a mapped
// file, the file still holds them.
bool IndexDataAvailable(const IndexDataCache* data, int64 offset, int64 length);

constexpr int32 kRecordIndexHandleSize = 150920;
struct RecordIndexHandle {
    RecordIndexHeader header;
    RecordDefinition definition;  // the current definition, copied over the stored one when confirmed
    FileDescriptor indexFile;
    IndexSectionCache* keyDirectory;
    IndexSectionCache* keyTable;
    IndexSectionCache* recordTable;
    IndexSectionCache* numberTable;  // null when the index has none
    IndexDataCache* dataFile;        // null when the data file could not be opened
};
static_assert(sizeof(RecordIndexHandle) == kRecordIndexHandleSize,
              "header, definition, descriptor and five cache records: 150,920 bytes");

// Login settings of an ODBC or HTTP source: three length-prefixed strings of 256 bytes each.
struct DataSourceLogin {
    unsigned char dataSourceName[256];
    unsigned char userId[256];
    unsigned char password[256];
};
static_assert(sizeof(DataSourceLogin) == 768, "name, user id and password: 768 bytes");

// Overwrites bytes that held a secret with zeros through a volatile pointer, so that the stores are
// not dropped as dead before the memory is freed or goes out of scope (as DataProtection::Wipe
// does for strings).
void WipeSecretBytes(void* bytes, size_t count);
// Wipes a whole login, password included.
inline void WipeDataSourceLogin(DataSourceLogin& login) { WipeSecretBytes(&login, sizeof login); }

// One open data source (in memory only, from its ring node's pool): its identity (the index path
// of a text file, or the login of an ODBC or HTTP source), its open index and its connections.
struct OpenDataSource {
    char indexPath[kPathBufferSize];
    RecordIndexHandle* index;
    DataSourceLogin odbc;
    void* odbcConnection;
    DataSourceLogin http;
    void* httpConnection;
};
static_assert(sizeof(OpenDataSource) == 2584, "path, index, two logins and two connections: 2,584 bytes");

// Statuses of the reader (message numbers).
constexpr int16 kIndexKeyDirectoryReadError = 1;
constexpr int16 kIndexKeyDirectoryNoMemory = 2;
constexpr int16 kIndexKeyTableReadError = 3;
constexpr int16 kIndexKeyTableNoMemory = 4;
constexpr int16 kIndexRecordTableReadError = 5;
constexpr int16 kIndexRecordTableNoMemory = 6;
constexpr int16 kIndexDataReadError = 7;
constexpr int16 kIndexDataNoMemory = 8;
constexpr int16 kIndexHeaderReadError = 9;
constexpr int16 kIndexHandleNoMemory = 10;
// The data file's modification date, which the index records, could not be read.
constexpr int16 kDataDateError = 11;
constexpr int16 kIndexNumberEntryReadError = 179;
constexpr int16 kIndexNumberTableReadError = 180;
constexpr int16 kIndexNumberTableNoMemory = 181;

// Checks the loaded tables of an open index whose header is sound: key records and groups follow
// one another in directory order and fill their tables exactly; every key record holds its whole
// key (at most 64 characters) and keys stand in ascending order under the index's case rule; every
// record entry has the length its field count gives, lies inside its group, has non-negative data
// offset, data length, delimiter length and field lengths, fields that fit its data and, with the
// data file loaded, data inside that file; the number table has one entry per record entry, each
// naming an entry start in its key's group that carries that record number. kIndexValid or
// kIndexDamaged.
RecordIndexState CheckRecordIndexTables(const RecordIndexHandle& handle);

// Opens the index of the source (or returns the one it holds). A missing, unbuilt or damaged index
// (header or tables) gives status 0 and no handle: the caller builds it.
[[nodiscard]]
int16 OpenRecordIndex(TrackedBlockPool* pool, OpenDataSource* source, const RecordDefinition* definition,
                      RecordIndexHandle** handle, int16 status);
[[nodiscard]] int16 CloseRecordIndex(TrackedBlockPool* pool, OpenDataSource* source, int16 status);

// Binary search for prefix + key + suffix (each may be null); group length 0 when not found.
[[nodiscard]]
int16 SearchIndexKey(RecordIndexHandle* handle, const unsigned char* key, const unsigned char* prefix,
                     const unsigned char* suffix, int32* groupOffset, int32* groupLength, int16 status);
[[nodiscard]]
int16 FindFirstRecordForKey(RecordIndexHandle* handle, const unsigned char* key, int32* recordNumber, bool* found,
                            int16 status);
[[nodiscard]]
int16 FindRecordByKey(OpenDataSource* source, const unsigned char* key, int32* recordNumber, bool* found,
                      int16 status);
// The key at a directory position, into a 256-byte destination.
[[nodiscard]]
int16 GetIndexedRecordKey(OpenDataSource* source, int32 position, unsigned char* key, bool* found, int16 status);
// Number-table entry k; offsetInGroup -1 when there is no table or k is not below the record count.
[[nodiscard]]
int16 ReadIndexNumberEntry(RecordIndexHandle* handle, int32 recordNumber, int32* groupOffset, int32* groupLength,
                           int32* offsetInGroup, unsigned char* key, int16 status);
// Makes the windows cover the entries from `offset` (at most `byteCount` bytes; one entry with
// `single`); bytesRead is the length of the entries taken.
[[nodiscard]]
int16 ReadIndexRecordEntries(RecordIndexHandle* handle, int32 offset, int32 byteCount, bool single,
                             int32* bytesRead, int16 status);
[[nodiscard]] int16 GetRecordCount(OpenDataSource* source, bool skipEmptyTail, int32* count, int16 status);

// One record entry as read from an open index; `data` is null when its bytes lie outside the
// data file as it was opened. The data file may be cut short afterwards: GetIndexedField then
// checks, through `dataFile`, that the file still holds the record before it hands out bytes.
struct IndexedRecord {
    int32 flags;
    int32 dataOffset;
    int32 dataLength;
    int32 recordNumber;
    int32 fieldCount;
    int32 delimiterLength;
    const uint8* fieldLengths;  // fieldCount int32 values, little-endian
    const uint8* data;
    const IndexDataCache* dataFile = nullptr;  // where `data` points into
};
// The record entry at a record-table offset (checked against the table and its own length).
[[nodiscard]] int16 ReadIndexedRecordAt(RecordIndexHandle* handle, int32 offset, IndexedRecord* record, int16 status);
// The data bytes [offset, offset + length) as the data file was opened: null when they lie
// outside it (or there is no data file).
inline const uint8* IndexDataInWindow(const IndexDataCache* data, int64 offset, int64 length) {
    if (!data || offset < data->start || length < 0 || offset + length > data->end) return nullptr;
    return data->buffer + (offset - data->start);
}
// The record as a lookup by number hands it out, from its place: its field lengths where its entry
// holds them, its data where the data file's window holds it (null outside it).
inline void IndexedRecordFromPlace(const IndexSectionCache* numbers, int32 recordNumber, const IndexRecordPlace& place,
                                   IndexedRecord* record) {
    record->flags = static_cast<int32>(place.packed & ((1u << kPlaceFlagBits) - 1));
    record->dataOffset = place.dataOffset;
    record->dataLength = place.dataLength;
    record->recordNumber = recordNumber;
    record->fieldCount =
        static_cast<int32>((place.packed >> (kPlaceFlagBits + 1)) & ((1u << kPlaceFieldCountBits) - 1));
    record->delimiterLength = static_cast<int32>(place.packed >> (kPlaceFlagBits + 1 + kPlaceFieldCountBits));
    record->fieldLengths = numbers->recordTableBase + (place.entryOffsetPlusOne - 1) + kReFieldLengths;
    record->data = (place.packed & kPlaceDataInWindow) != 0 ? numbers->dataFileBase + place.dataOffset : nullptr;
    record->dataFile = numbers->dataFile;
}
// A lookup by number of a record without a place yet: reads and checks every entry on the way and
// keeps what passes in the record's place. FetchIndexedRecord's own slow half.
// Marked cold: a caller's loop over many records keeps its own values in registers around it.
[[nodiscard]] __attribute__((cold))
int16 FetchCheckedRecord(RecordIndexHandle* handle, int32 recordNumber, IndexedRecord* record, bool* found);
// The record with this number; found false when the number is not below the record count. A
// record read before comes from its place in one read; this half is inline so that a caller
// reading many records does not pay a call for each.
[[nodiscard]] inline int16 FetchIndexedRecord(RecordIndexHandle* handle, int32 recordNumber, IndexedRecord* record,
                                              bool* found, int16 status) {
    if (found) *found = false;
    if (status != 0) return status;
    // A record with a place lies below the record count, which is the places' count (0 when the
    // places could not be had).
    const IndexSectionCache* numbers = handle ? handle->numberTable : nullptr;
    if (numbers && static_cast<uint32_t>(recordNumber) < static_cast<uint32_t>(numbers->slotCount)) {
        const IndexRecordPlace& place = numbers->recordPlaces[recordNumber];
        if (__builtin_expect(place.entryOffsetPlusOne != 0, 1)) {
            if (record) IndexedRecordFromPlace(numbers, recordNumber, place, record);
            if (found) *found = true;
            return 0;
        }
    }
    return FetchCheckedRecord(handle, recordNumber, record, found);
}
// Field `field` (from 1) of a record: its bytes within the record's data; false when the record has
// no data in memory (or its data file no longer holds it), no such field, or the field's bytes
// would leave the record.
[[nodiscard]] bool GetIndexedField(const IndexedRecord& record, int32 field, const uint8** bytes, int32* length);

// ---- Index file names --------------------------------------------------------------------------

// The index file name for a definition name: one safe file-name component, distinct for every
// definition name. Path separators, drive colons, control characters, wildcards, "~" and a leading
// dot become "_"; when any byte was replaced (or the name is empty), "~" follows with the original
// byte of every "_" of the name as two lowercase hex digits ("a/b" gives "a_b~2f", "a_b" stays
// "a_b"). Cut to fit a destination of `size` bytes; a definition name always fits 256.
void MakeIndexFileName(const unsigned char* definitionName, char* destination, int32 size);
static_assert((kRecordNameSize - 1) * 3 + 1 < 256, "a spelled-out definition name fits one file-name component");
// folder + separator + MakeIndexFileName; false when it does not fit kPathBufferSize.
[[nodiscard]] bool MakeIndexFilePath(const char* folder, const unsigned char* definitionName, char* destination);
