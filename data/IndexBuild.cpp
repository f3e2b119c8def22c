#include "IndexBuild.h"

#include "DataFileChecks.h"
#include "MainPrefsBlock.h"
#include "IndexScan.h"
#include "IndexSort.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "PStrings.h"
#include "Progress.h"
#include "TextTrim.h"
#include "RecordDefinition.h"
#include "SystemServices.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>


static_assert(kLargestScannedRecord == kScanRecordMaxSize, "the memory accounting knows the largest scanned record");

// ---- Stream helpers ------------------------------------------------------------------------------

[[nodiscard]] int16 StreamFlush(BufferedStream* s, int16 failure, int16 status) {
    if (status != 0) return status;
    if (s->count == 0) return 0;
    int16 osError = 0;
    if (FileSetPos(s->file, kFileFromStart, s->filePosition, &osError, 0) != 0) return failure;
    int32 count = s->count;
    if (FileWrite(s->file, s->buffer, &count, &osError, 0) != 0 || count != s->count) return failure;
    s->filePosition += s->count;
    s->count = 0;
    s->full = false;
    return 0;
}

[[nodiscard]] int16 StreamWrite(BufferedStream* s, const uint8* bytes, int32 length, int16 failure, int16 status) {
    if (status != 0) return status;
    // Offsets in the index and its temporary files are int32: a file that would pass 2 GiB fails.
    if (int64{s->filePosition} + s->count + length > INT32_MAX) return failure;
    while (length > 0) {
        if (s->count == s->size) {
            s->full = true;
            status = StreamFlush(s, failure, status);
            if (status != 0) return status;
        }
        // Whole buffers' worth go to the file as they stand, without passing through the buffer.
        if (s->count == 0 && length >= s->size) {
            const int32 n = length / s->size * s->size;
            int16 osError = 0;
            int32 written = n;
            if (FileSetPos(s->file, kFileFromStart, s->filePosition, &osError, 0) != 0 ||
                FileWrite(s->file, bytes, &written, &osError, 0) != 0 || written != n)
                return failure;
            s->filePosition += n;
            bytes += n;
            length -= n;
            continue;
        }
        const int32 n = std::min(length, s->size - s->count);
        std::memcpy(s->buffer + s->count, bytes, static_cast<size_t>(n));
        s->count += n;
        bytes += n;
        length -= n;
    }
    return 0;
}

// The stream's write position: what is on disk plus what waits in the buffer.
int32 StreamTell(const BufferedStream* s) { return s->filePosition + s->count; }

// Starts reading `length` bytes from `offset`.
void StreamBeginRange(BufferedStream* s, int32 offset, int32 length) {
    s->filePosition = offset;
    s->count = 0;
    s->readPosition = 0;
    s->rangeLeft = length;
    s->end = length == 0;
}

// Makes at least `need` bytes readable at readPosition unless the range ends first; the unread
// bytes move to the buffer's start so that a record is always whole in the buffer.
[[nodiscard]] int16 StreamFill(BufferedStream* s, int32 need, int16 failure, int16 status) {
    if (status != 0) return status;
    int32 left = s->count - s->readPosition;
    if (left >= need || s->rangeLeft == 0) return 0;
    if (left > 0 && s->readPosition > 0) std::memmove(s->buffer, s->buffer + s->readPosition, static_cast<size_t>(left));
    s->readPosition = 0;
    s->count = left;
    const int32 n = std::min(s->rangeLeft, s->size - left);
    int16 osError = 0;
    if (FileSetPos(s->file, kFileFromStart, s->filePosition, &osError, 0) != 0) return failure;
    int32 count = n;
    if (FileRead(s->file, s->buffer + left, &count, &osError, 0) != 0 || count != n) return failure;
    s->filePosition += n;
    s->rangeLeft -= n;
    s->count += n;
    return 0;
}

// Makes the run's next whole scanned record readable; false at the run's end or on failure.
bool NextRunRecord(BufferedStream* s, const uint8** record, int16 failure, int16* status) {
    constexpr int32 kLengthField = 4;
    *status = StreamFill(s, kLengthField, failure, *status);
    if (*status != 0 || s->count - s->readPosition < kLengthField) return false;
    const int32 length = ScanRecordLength(s->buffer + s->readPosition);
    if (length < kScanSmallestRecord || length > kScanRecordMaxSize || length > s->size) {
        *status = failure;
        return false;
    }
    *status = StreamFill(s, length, failure, *status);
    if (*status != 0 || s->count - s->readPosition < length) {
        if (*status == 0) *status = failure;
        return false;
    }
    *record = s->buffer + s->readPosition;
    return true;
}

int16 WriteAt(FileDescriptor file, int32 offset, const uint8* bytes, int32 count, int16 failure, int16 status) {
    if (status != 0 || count == 0) return status;
    if (int64{offset} + count > INT32_MAX) return failure;
    int16 osError = 0;
    if (FileSetPos(file, kFileFromStart, offset, &osError, 0) != 0) return failure;
    int32 written = count;
    if (FileWrite(file, bytes, &written, &osError, 0) != 0 || written != count) return failure;
    return 0;
}

int16 ReadAt(FileDescriptor file, int32 offset, uint8* bytes, int32 count, int16 failure, int16 status) {
    if (status != 0 || count == 0) return status;
    int16 osError = 0;
    if (FileSetPos(file, kFileFromStart, offset, &osError, 0) != 0) return failure;
    int32 read = count;
    if (FileRead(file, bytes, &read, &osError, 0) != 0 || read != count) return failure;
    return 0;
}

namespace {

int16 WriteHeaderAt0(FileDescriptor file, const RecordIndexHeader& header, int16 failure, int16 status) {
    if (status != 0) return status;
    int16 osError = 0;
    if (FileSetPos(file, kFileFromStart, 0, &osError, 0) != 0) return failure;
    int32 count = kIndexHeaderSize;
    if (FileWrite(file, header.Data(), &count, &osError, 0) != 0 || count != kIndexHeaderSize) return failure;
    return 0;
}

// Writes `count` bytes at `offset` of the file.
// ---- Build limits --------------------------------------------------------------------------------

IndexBuildLimits EffectiveLimits() {
    IndexBuildLimits limits = IndexBuildTuning();
    if (limits.sortThreads <= 0) {
        const int32 cores = static_cast<int32>(std::thread::hardware_concurrency());
        limits.sortThreads = std::clamp(cores - 1, 1, kMaxSortThreads);
    }
    limits.sortThreads = std::min(limits.sortThreads, kMaxSortThreads);
    // A run and every buffer that reads one must hold the largest scanned record whole.
    limits.runBytes = std::max(limits.runBytes, kScanRecordMaxSize);
    limits.readBlockBytes = std::max(limits.readBlockBytes, 4 * kScanLookAhead);
    limits.mergeFanIn = std::max(limits.mergeFanIn, 2);
    limits.tableBufferBytes = std::max(limits.tableBufferBytes, kKeyRecordFixedSize + kMaxIndexKeyLength);
    limits.numberWindow = std::max(limits.numberWindow, 1);
    return limits;
}

}  // namespace

IndexBuildLimits& IndexBuildTuning() {
    static IndexBuildLimits limits;
    return limits;
}

// ---- Streams and files ---------------------------------------------------------------------------

int16 OpenBufferedStream(TrackedBlockPool* pool, const char* path, int16 openMode, int32 bufferSize,
                         BufferedStream** stream, int16 status) {
    *stream = nullptr;
    if (status != 0) return status;
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    if (FileOpen(path, openMode, &file, &osError, 0) != 0) return kStreamOpenError;
    if (FileSetPos(file, kFileFromStart, 0, &osError, 0) != 0) {
        FileClose(file);
        return kStreamOpenError;
    }
    auto* s = static_cast<BufferedStream*>(AllocTrackedBlock(sizeof(BufferedStream), pool));
    uint8* buffer = static_cast<uint8*>(AllocTrackedBlock(bufferSize, pool));
    if (!s || !buffer) {
        FreeTrackedBlock(s, pool);
        FreeTrackedBlock(buffer, pool);
        FileClose(file);
        return kStreamNoMemory;
    }
    *s = BufferedStream{};
    s->file = file;
    s->buffer = buffer;
    s->size = bufferSize;
    *stream = s;
    return 0;
}

void CloseBufferedStream(TrackedBlockPool* pool, BufferedStream* stream) {
    if (!stream) return;
    FileClose(stream->file);
    FreeTrackedBlock(stream->buffer, pool);
    FreeTrackedBlock(stream, pool);
}

int16 CreateTempFileBeside(TrackedBlockPool* pool, const char* path, const char* name, char** tempPath,
                           int16 status) {
    *tempPath = nullptr;
    if (status != 0) return status;
    char folder[kPathBufferSize] = {};
    GetPathFolderUTF8(path, folder, kPathBufferSize);
    const std::string full = std::string(folder) + name;
    if (folder[0] == 0 || full.size() >= static_cast<size_t>(kPathBufferSize)) return kTempPathError;
    char* block = static_cast<char*>(AllocTrackedBlock(kPathBufferSize, pool));
    if (!block) return kTempPathError;
    std::memset(block, 0, kPathBufferSize);
    std::memcpy(block, full.c_str(), full.size());
    int16 osError = 0;
    if (FileDelete(block, &osError, 0) != 0) {
        FreeTrackedBlock(block, pool);
        return kTempDeleteError;
    }
    if (FileCreate(block, kIndexFileCreator, kIndexFileType, &osError, 0) != 0) {
        FreeTrackedBlock(block, pool);
        return kTempCreateError;
    }
    *tempPath = block;
    return 0;
}

void DeleteTempFile(TrackedBlockPool* pool, char** tempPath) {
    if (!*tempPath) return;
    int16 osError = 0;
    (void)FileDelete(*tempPath, &osError, 0);  // nothing more can be done with a file that will not go
    FreeTrackedBlock(*tempPath, pool);
    *tempPath = nullptr;
}

int16 ExchangeWithTempFile(const char* tempPath, const char* targetPath, int16 status) {
    if (status != 0) return status;
    return FileExchange(tempPath, targetPath, 0) != 0 ? kExchangeError : 0;
}

namespace {

// ---- Number table --------------------------------------------------------------------------------

// The number entry of each record: its key's position and its entry's offset within the key's
// group, stored at the record's number. Records come in key order; the first window of record
// numbers is placed in memory at once and the entries of later windows are put aside in the
// numbers file, one region per window, to be placed window by window when the table is written.
class NumberTable {
public:
    // Number entry put aside: record number, key position, offset in group.
    static constexpr int32 kAsideEntrySize = 12;

    NumberTable(TrackedBlockPool* pool, const IndexBuildLimits& limits) : fPool(pool), fLimits(limits) {}
    ~NumberTable() { Release(); }

    int16 Open(const char* asidePath, int32 recordCount, int16 status) {
        if (status != 0) return status;
        fRecordCount = recordCount;
        fWindow = std::min(std::max(recordCount, 1), fLimits.numberWindow);
        fWindows = recordCount == 0 ? 0 : (recordCount - 1) / fWindow + 1;
        fPlaced = static_cast<uint8*>(AllocTrackedBlock(fWindow * kNumberEntrySize, fPool));
        if (!fPlaced) return kStreamNoMemory;
        std::memset(fPlaced, 0, static_cast<size_t>(fWindow) * kNumberEntrySize);
        if (fWindows <= 1) return 0;
        int16 osError = 0;
        if (FileOpen(asidePath, kFileReadWrite, &fAside, &osError, 0) != 0) return kStreamOpenError;
        const int32 later = fWindows - 1;
        fBucketBytes = std::max(kAsideEntrySize, fLimits.numberBucketBytes / later / kAsideEntrySize * kAsideEntrySize);
        fBuckets = static_cast<uint8*>(AllocTrackedBlock(later * fBucketBytes, fPool));
        if (!fBuckets) return kStreamNoMemory;
        fBucketUsed.assign(static_cast<size_t>(later), 0);
        fBucketWritten.assign(static_cast<size_t>(later), 0);
        return 0;
    }

    int16 Put(int32 recordNumber, int32 keyPosition, int32 offsetInGroup, int16 status) {
        if (status != 0) return status;
        if (recordNumber < 0 || recordNumber >= fRecordCount) return kNumberEntriesWriteError;
        if (recordNumber < fWindow) {
            uint8* entry = fPlaced + recordNumber * kNumberEntrySize;
            WriteIndexInt32(entry, kNeKeyPosition, keyPosition);
            WriteIndexInt32(entry, kNeOffsetInGroup, offsetInGroup);
            return 0;
        }
        const int32 bucket = recordNumber / fWindow - 1;
        int32& used = fBucketUsed[static_cast<size_t>(bucket)];
        if (used == fBucketBytes) status = FlushBucket(bucket, status);
        if (status != 0) return status;
        uint8* entry = fBuckets + bucket * fBucketBytes + used;
        WriteLittleEndian(entry, ByteInt32{0}, recordNumber);
        WriteLittleEndian(entry, ByteInt32{4}, keyPosition);
        WriteLittleEndian(entry, ByteInt32{8}, offsetInGroup);
        used += kAsideEntrySize;
        return 0;
    }

    // Puts the rest of every later window's entries aside.
    int16 Finish(int16 status) {
        for (int32 b = 0; b + 1 < fWindows && status == 0; ++b) status = FlushBucket(b, status);
        return status;
    }

    // Writes the whole table at `offset` of the index file, window after window.
    int16 WriteTo(FileDescriptor ix, int32 offset, int16 status) {
        if (status != 0) return status;
        for (int32 w = 0; w < fWindows && status == 0; ++w) {
            const int32 first = w * fWindow;
            const int32 count = std::min(fWindow, fRecordCount - first);
            if (w > 0) status = PlaceAsideWindow(w - 1, first, count, status);
            status = WriteAt(ix, offset + first * kNumberEntrySize, fPlaced, count * kNumberEntrySize,
                             kNumberAppendWriteError, status);
        }
        return status;
    }

    void Release() {
        FreeTrackedBlock(fPlaced, fPool);
        FreeTrackedBlock(fBuckets, fPool);
        fPlaced = fBuckets = nullptr;
        FileClose(fAside);
        fAside = kNoFile;
    }

private:
    // Window b + 1's region of the numbers file holds its fWindow entries.
    int32 RegionOffset(int32 bucket) const { return bucket * fWindow * kAsideEntrySize; }

    int16 FlushBucket(int32 bucket, int16 status) {
        int32& used = fBucketUsed[static_cast<size_t>(bucket)];
        int32& written = fBucketWritten[static_cast<size_t>(bucket)];
        status = WriteAt(fAside, RegionOffset(bucket) + written, fBuckets + bucket * fBucketBytes, used,
                         kNumberEntriesWriteError, status);
        written += used;
        used = 0;
        return status;
    }

    int16 PlaceAsideWindow(int32 bucket, int32 first, int32 count, int16 status) {
        if (fBucketWritten[static_cast<size_t>(bucket)] != count * kAsideEntrySize) return kNumberAppendReadError;
        // The bucket buffers are free again: they take the entries back in turn.
        const int32 chunk = fBucketBytes * std::max(fWindows - 1, 1);
        for (int32 done = 0; done < count * kAsideEntrySize && status == 0;) {
            const int32 n = std::min(chunk, count * kAsideEntrySize - done);
            status = ReadAt(fAside, RegionOffset(bucket) + done, fBuckets, n, kNumberAppendReadError, status);
            for (int32 at = 0; at < n && status == 0; at += kAsideEntrySize) {
                const uint8* entry = fBuckets + at;
                const int32 index = ReadLittleEndian(entry, ByteInt32{0}) - first;
                if (index < 0 || index >= count) return kNumberAppendReadError;
                uint8* placed = fPlaced + index * kNumberEntrySize;
                WriteIndexInt32(placed, kNeKeyPosition, ReadLittleEndian(entry, ByteInt32{4}));
                WriteIndexInt32(placed, kNeOffsetInGroup, ReadLittleEndian(entry, ByteInt32{8}));
            }
            done += n;
        }
        return status;
    }

    TrackedBlockPool* fPool;
    IndexBuildLimits fLimits;
    int32 fRecordCount = 0;
    int32 fWindow = 1;
    int32 fWindows = 0;
    uint8* fPlaced = nullptr;
    FileDescriptor fAside = kNoFile;
    uint8* fBuckets = nullptr;
    int32 fBucketBytes = 0;
    std::vector<int32> fBucketUsed, fBucketWritten;
};

// ---- The three tables ----------------------------------------------------------------------------

// One key range of the last merge, laid out in memory by a worker: its records (the pieces of the
// runs that hold the range, their records numbered within their runs) sorted, then split as
// TableWriter splits them into record entries, key records, directory entries and number entries.
// Offsets in the tables and key positions count from the range's own start; TableWriter::AddRange
// moves them to their places.
struct RangeWork {
    struct Piece {
        uint8* bytes;
        int32 length;
        int32 numberBase;
    };
    std::vector<Piece> pieces;
    int32 inputBytes = 0;
    // Room from the batch's memory, for at most maxRecords records of inputBytes bytes.
    int32 maxRecords = 0;
    SortKey* keys = nullptr;
    uint8* recordTable = nullptr;  // inputBytes
    uint8* keyTable = nullptr;     // inputBytes
    uint8* directory = nullptr;    // kKeyDirectoryEntrySize per record
    uint8* numbers = nullptr;      // kNumberEntryAsideSize per record: number, key position, offset in group
    bool layOut = true;  // false: only count the groups and the tables' bytes
    // What the worker made.
    int32 count = 0;
    int32 recordTableUsed = 0;
    int32 keyTableUsed = 0;
    int32 groups = 0;
    int16 status = 0;
};
constexpr int32 kNumberEntryAsideSize = 12;
// The worker's memory for a range of `inputBytes` scanned bytes: each record takes at least
// kScanSmallestRecord of them, and its entry and key record take no more than it does.
constexpr int64 RangeRecordsAtMost(int64 inputBytes) { return inputBytes / kScanSmallestRecord + 1; }
// Each of a range's five pieces of memory starts on an 8-byte boundary.
constexpr int64 AlignTo8(int64 bytes) { return (bytes + 7) / 8 * 8; }
constexpr int64 RangeWorkBytes(int64 inputBytes) {
    return 2 * AlignTo8(inputBytes) +
           RangeRecordsAtMost(inputBytes) * (int64(sizeof(SortKey)) + kKeyDirectoryEntrySize + kNumberEntryAsideSize) + 8;
}

// On a worker thread, memory only: numbers the records, sorts them and lays them out (or counts).
void SortAndLayOutRange(RangeWork* work, int16 exact) {
    int32 count = 0;
    for (const RangeWork::Piece& piece : work->pieces) {
        for (int32 at = 0; at < piece.length;) {
            const int32 left = piece.length - at;
            const int32 length = left >= 4 ? ScanRecordLength(piece.bytes + at) : 0;
            // The runs file holds whole scanned records: anything else was not read as written.
            if (length < kScanSmallestRecord || length > kScanRecordMaxSize || length > left || count == work->maxRecords) {
                work->status = kSortedReadError;
                return;
            }
            uint8* record = piece.bytes + at;
            WriteLittleEndian(record, kScanRecordNumber, ScanRecordNumber(record) + piece.numberBase);
            work->keys[count++] = SortKey{KeyPrefix(ScanRecordKey(record), exact), record};
            at += length;
        }
    }
    std::sort(work->keys, work->keys + count,
              [exact](const SortKey& a, const SortKey& b) { return SortsBefore(a, b, exact); });
    const unsigned char* groupKey = nullptr;
    uint64_t groupPrefix = 0;
    int32 groupStart = 0, groupLength = 0;
    const bool layOut = work->layOut;
    auto closeGroup = [&] {
        if (!groupKey) return;
        if (!layOut) {
            work->keyTableUsed += kKeyRecordFixedSize + groupKey[0];
            ++work->groups;
            return;
        }
        uint8* keyRecord = work->keyTable + work->keyTableUsed;
        WriteIndexInt32(keyRecord, kKrGroupOffset, groupStart);
        WriteIndexInt32(keyRecord, kKrGroupLength, groupLength);
        std::memcpy(keyRecord + kKrKeyOffset, groupKey, static_cast<size_t>(groupKey[0]) + 1);
        uint8* entry = work->directory + work->groups * kKeyDirectoryEntrySize;
        WriteIndexInt32(entry, kKdeKeyRecordOffset, work->keyTableUsed);
        WriteIndexInt32(entry, kKdeKeyRecordLength, kKeyRecordFixedSize + groupKey[0]);
        work->keyTableUsed += kKeyRecordFixedSize + groupKey[0];
        ++work->groups;
    };
    for (int32 i = 0; i < count; ++i) {
        const uint8* record = work->keys[i].record;
        const unsigned char* key = ScanRecordKey(record);
        const uint64_t prefix = work->keys[i].prefix;
        if (!groupKey || prefix != groupPrefix ||
            (!PrefixIsWholeKey(prefix) && CompareKeysInPlace(key, groupKey, exact) != 0)) {
            closeGroup();
            groupKey = key;
            groupPrefix = prefix;
            groupStart = work->recordTableUsed;
            groupLength = 0;
        }
        // The record entry is the scanned record without its key.
        const int32 length = ScanRecordLength(record);
        const int32 keyBytes = key[0] + 1;
        const int32 entryLength = length - keyBytes;
        if (!layOut) {
            work->recordTableUsed += entryLength;
            groupLength += entryLength;
            continue;
        }
        uint8* entry = work->recordTable + work->recordTableUsed;
        std::memcpy(entry, record, kScanKeyOffset);
        WriteIndexInt32(entry, kReLength, entryLength);
        std::memcpy(entry + kScanKeyOffset, record + kScanKeyOffset + keyBytes,
                    static_cast<size_t>(length - kScanKeyOffset - keyBytes));
        uint8* number = work->numbers + i * kNumberEntryAsideSize;
        WriteLittleEndian(number, ByteInt32{0}, ScanRecordNumber(record));
        WriteLittleEndian(number, ByteInt32{4}, work->groups);
        WriteLittleEndian(number, ByteInt32{8}, groupLength);
        work->recordTableUsed += entryLength;
        groupLength += entryLength;
    }
    closeGroup();
    work->count = count;
}

// The sizes of the three tables, known before a byte of them is written: the last merge goes
// through the ranges twice, counting first, so that each table goes straight to its place in the
// new index file.
struct TableSizes {
    int64 groups = 0;
    int64 keyTableBytes = 0;
    int64 recordTableBytes = 0;
    void Add(const RangeWork& work) {
        groups += work.groups;
        keyTableBytes += work.keyTableUsed;
        recordTableBytes += work.recordTableUsed;
    }
    int64 KeyDirectoryBytes() const { return groups * kKeyDirectoryEntrySize; }
    bool FitTheIndex() const {
        return kIndexHeaderSize + KeyDirectoryBytes() + keyTableBytes + recordTableBytes <= INT32_MAX;
    }
};

// Splits the records, in key order, into the key directory, key table and record table of the new
// index file (each written from its place in the file): records of one key (ComparePStrings under
// the key-case rule) form its group. Counting, it only sizes the tables.
class TableWriter {
public:
    TableWriter(TrackedBlockPool* pool, int16 exact, NumberTable* numbers)
        : fPool(pool), fExact(exact), fNumbers(numbers) {}
    ~TableWriter() { Close(); }

    // Counting: no file, nothing written.
    void OpenCounting() { fCounting = true; }
    int16 Open(const char* indexPath, int32 bufferBytes, const TableSizes& sizes, int16 status) {
        status = OpenBufferedStream(fPool, indexPath, kFileReadWrite, bufferBytes, &fKm, status);
        status = OpenBufferedStream(fPool, indexPath, kFileReadWrite, bufferBytes, &fKg, status);
        status = OpenBufferedStream(fPool, indexPath, kFileReadWrite, bufferBytes, &fRi, status);
        if (status != 0) return status;
        fKmBase = kIndexHeaderSize;
        fKgBase = static_cast<int32>(fKmBase + sizes.KeyDirectoryBytes());
        fRiBase = static_cast<int32>(fKgBase + sizes.keyTableBytes);
        fKm->filePosition = fKmBase;
        fKg->filePosition = fKgBase;
        fRi->filePosition = fRiBase;
        return 0;
    }

    int16 Add(const uint8* record, int32 recordNumber, int16 status) {
        if (status != 0) return status;
        const unsigned char* key = ScanRecordKey(record);
        // CompareKeysInPlace orders as ComparePStrings does, without its copies; keys of different
        // prefixes differ.
        const uint64_t prefix = KeyPrefix(key, fExact);
        if (!fHaveGroup || prefix != fGroupPrefix ||
            (!PrefixIsWholeKey(prefix) && CompareKeysInPlace(key, fGroupKey, fExact) != 0)) {
            status = CloseGroup(status);
            PStrCopy(fGroupKey, key);
            fGroupPrefix = prefix;
            fHaveGroup = true;
            fGroupStart = RecordTableAt();
            fGroupLength = 0;
        }
        // The record entry is the scanned record without its key.
        const int32 length = ScanRecordLength(record);
        const int32 keyBytes = key[0] + 1;
        const int32 entryLength = length - keyBytes;
        fGroupLength += entryLength;
        if (fCounting) {
            fSizes.recordTableBytes += entryLength;
            return status;
        }
        uint8 head[kScanKeyOffset];
        std::memcpy(head, record, kScanKeyOffset);
        WriteIndexInt32(head, kReLength, entryLength);
        WriteIndexInt32(head, kReRecordNumber, recordNumber);
        if (fNumbers) status = fNumbers->Put(recordNumber, fKeyPosition, fGroupLength - entryLength, status);
        status = StreamWrite(fRi, head, kScanKeyOffset, kRecordTableWriteError, status);
        status = StreamWrite(fRi, record + kScanKeyOffset + keyBytes, length - kScanKeyOffset - keyBytes,
                             kRecordTableWriteError, status);
        return status;
    }

    // A range a worker laid out (or counted), behind everything added so far: its offsets and key
    // positions move by what the tables already hold.
    int16 AddRange(RangeWork* work, int16 status) {
        status = CloseGroup(status);
        fHaveGroup = false;
        if (status != 0) return status;
        if (fCounting) {
            fSizes.Add(*work);
            fKeyPosition += work->groups;
            return status;
        }
        const int32 recordBase = RecordTableAt(), keyBase = KeyTableAt();
        for (int32 at = 0; at < work->keyTableUsed; at += kKeyRecordFixedSize + work->keyTable[at + kKrKeyOffset]) {
            uint8* keyRecord = work->keyTable + at;
            WriteIndexInt32(keyRecord, kKrGroupOffset, ReadIndexInt32(keyRecord, kKrGroupOffset) + recordBase);
        }
        for (int32 g = 0; g < work->groups; ++g) {
            uint8* entry = work->directory + g * kKeyDirectoryEntrySize;
            WriteIndexInt32(entry, kKdeKeyRecordOffset, ReadIndexInt32(entry, kKdeKeyRecordOffset) + keyBase);
        }
        status = StreamWrite(fRi, work->recordTable, work->recordTableUsed, kRecordTableWriteError, status);
        status = StreamWrite(fKg, work->keyTable, work->keyTableUsed, kKeyTableWriteError, status);
        status = StreamWrite(fKm, work->directory, work->groups * kKeyDirectoryEntrySize, kKeyDirectoryFlushError, status);
        for (int32 i = 0; i < work->count && status == 0 && fNumbers; ++i) {
            const uint8* number = work->numbers + i * kNumberEntryAsideSize;
            status = fNumbers->Put(ReadLittleEndian(number, ByteInt32{0}), fKeyPosition + ReadLittleEndian(number, ByteInt32{4}),
                                   ReadLittleEndian(number, ByteInt32{8}), status);
        }
        fKeyPosition += work->groups;
        return status;
    }

    // Closes the last group and flushes; the sizes written must be the sizes counted, or the runs
    // did not read back the same twice.
    int16 Finish(const TableSizes& counted, int16 status) {
        status = CloseGroup(status);
        fHaveGroup = false;
        if (fCounting) return status;
        status = StreamFlush(fRi, kRecordTableWriteError, status);
        status = StreamFlush(fKg, kKeyTableWriteError, status);
        status = StreamFlush(fKm, kKeyDirectoryFlushError, status);
        if (status == 0 && (KeyTableAt() != counted.keyTableBytes || RecordTableAt() != counted.recordTableBytes ||
                            fKeyPosition != counted.groups))
            status = kSortedReadError;
        return status;
    }
    const TableSizes& Counted() const { return fSizes; }

    void Close() {
        CloseBufferedStream(fPool, fKm);
        CloseBufferedStream(fPool, fKg);
        CloseBufferedStream(fPool, fRi);
        fKm = fKg = fRi = nullptr;
    }

private:
    // Positions in the record table and the key table (as written, or as counted).
    int32 RecordTableAt() const {
        return fCounting ? static_cast<int32>(fSizes.recordTableBytes) : StreamTell(fRi) - fRiBase;
    }
    int32 KeyTableAt() const { return fCounting ? static_cast<int32>(fSizes.keyTableBytes) : StreamTell(fKg) - fKgBase; }

    // The group's key record goes to the key table and its directory entry to the key directory.
    int16 CloseGroup(int16 status) {
        if (status != 0 || !fHaveGroup) return status;
        const int32 keyRecordLength = kKeyRecordFixedSize + fGroupKey[0];
        ++fKeyPosition;
        if (fCounting) {
            ++fSizes.groups;
            fSizes.keyTableBytes += keyRecordLength;
            return status;
        }
        uint8 keyRecord[kKeyRecordFixedSize + kMaxIndexKeyLength];
        WriteIndexInt32(keyRecord, kKrGroupOffset, fGroupStart);
        WriteIndexInt32(keyRecord, kKrGroupLength, fGroupLength);
        std::memcpy(keyRecord + kKrKeyOffset, fGroupKey, static_cast<size_t>(fGroupKey[0]) + 1);
        uint8 directoryEntry[kKeyDirectoryEntrySize];
        WriteIndexInt32(directoryEntry, kKdeKeyRecordOffset, KeyTableAt());
        WriteIndexInt32(directoryEntry, kKdeKeyRecordLength, keyRecordLength);
        status = StreamWrite(fKg, keyRecord, keyRecordLength, kKeyTableWriteError, status);
        status = StreamWrite(fKm, directoryEntry, kKeyDirectoryEntrySize, kKeyDirectoryFlushError, status);
        return status;
    }

    TrackedBlockPool* fPool;
    int16 fExact;
    NumberTable* fNumbers;
    bool fCounting = false;
    TableSizes fSizes;  // counting
    BufferedStream *fKm = nullptr, *fKg = nullptr, *fRi = nullptr;
    int32 fKmBase = 0, fKgBase = 0, fRiBase = 0;
    unsigned char fGroupKey[256] = {};
    uint64_t fGroupPrefix = 0;
    bool fHaveGroup = false;
    int32 fGroupStart = 0, fGroupLength = 0, fKeyPosition = 0;
};

// ---- Writing the index ---------------------------------------------------------------------------

// One pass of the last merge, range by range in key order, into `tables`. Consecutive ranges
// that fit the merge's budget together form a batch: the calling thread reads each run's piece of
// the batch in one read, workers sort and lay out (or count) a range each, and the calling thread
// adds them in order. A range larger than the budget alone (keys that share their prefix in great
// numbers) is merged from its pieces through the runs' streams instead.
int16 MergeRanges(TrackedBlockPool* pool, const IndexBuildFiles& files, const IndexBuildLimits& limits, int16 exact,
                  const std::vector<RunExtent>& runs, const KeyRanges& ranges, bool layOut, uint8* input, uint8* room,
                  TableWriter* tables, int16 status) {
    const int32 rangeCount = ranges.Count();
    const int32 budget = limits.mergeBufferBytes;
    auto rangeBytes = [&](int32 j) {
        int64 bytes = 0;
        for (size_t r = 0; r < runs.size(); ++r) bytes += ranges.End(r, j, runs[r].length) - ranges.Begin(r, j);
        return bytes;
    };
    FileDescriptor runsFile = kNoFile;
    int16 osError = 0;
    if (status == 0 && FileOpen(files.runs, kFileReadOnly, &runsFile, &osError, 0) != 0) status = kSortedReadError;
    std::vector<RangeWork> works;
    for (int32 first = 0; status == 0 && first < rangeCount;) {
        const int64 firstBytes = rangeBytes(first);
        if (firstBytes > budget) {
            std::vector<RunExtent> pieces;
            for (size_t r = 0; r < runs.size(); ++r) {
                const int32 begin = ranges.Begin(r, first);
                pieces.push_back(RunExtent{runs[r].offset + begin, ranges.End(r, first, runs[r].length) - begin, 0, 0,
                                           runs[r].numberBase});
            }
            RunMerge merge(pool, exact, kSortedReadError);
            status = merge.Open(files.runs, pieces.data(), static_cast<int32>(pieces.size()), budget, status);
            const uint8* record = nullptr;
            while (merge.Next(&record, &status))
                status = tables->Add(record, ScanRecordNumber(record) + merge.NumberBase(), status);
            ++first;
            continue;
        }
        // The batch: ranges [first, end).
        int32 end = first;
        int64 batchBytes = 0;
        for (int64 bytes = firstBytes; end < rangeCount && batchBytes + bytes <= budget;) {
            batchBytes += bytes;
            if (++end < rangeCount) bytes = rangeBytes(end);
        }
        // Each run's piece of the batch, one after the other.
        std::vector<int32> placed(runs.size());
        int32 at = 0;
        for (size_t r = 0; r < runs.size() && status == 0; ++r) {
            const int32 begin = ranges.Begin(r, first);
            const int32 length = ranges.End(r, end - 1, runs[r].length) - begin;
            placed[r] = at;
            status = ReadAt(runsFile, runs[r].offset + begin, input + at, length, kSortedReadError, status);
            at += length;
        }
        if (status != 0) break;
        works.assign(static_cast<size_t>(end - first), RangeWork{});
        uint8* free = room;
        for (int32 j = first; j < end; ++j) {
            RangeWork& work = works[static_cast<size_t>(j - first)];
            work.layOut = layOut;
            for (size_t r = 0; r < runs.size(); ++r) {
                const int32 begin = ranges.Begin(r, j);
                const int32 length = ranges.End(r, j, runs[r].length) - begin;
                if (length > 0)
                    work.pieces.push_back({input + placed[r] + (begin - ranges.Begin(r, first)), length, runs[r].numberBase});
                work.inputBytes += length;
            }
            work.maxRecords = static_cast<int32>(RangeRecordsAtMost(work.inputBytes));
            work.keys = reinterpret_cast<SortKey*>(free);
            free += int64{work.maxRecords} * int64(sizeof(SortKey));
            work.recordTable = free;
            free += AlignTo8(work.inputBytes);
            work.keyTable = free;
            free += AlignTo8(work.inputBytes);
            work.directory = free;
            free += int64{work.maxRecords} * kKeyDirectoryEntrySize;
            work.numbers = free;
            free += AlignTo8(int64{work.maxRecords} * kNumberEntryAsideSize);
        }
        // Workers take the ranges in turn; without a thread to be had, the calling thread does.
        std::atomic<size_t> next{0};
        auto takeRanges = [&works, &next, exact] {
            for (size_t i; (i = next++) < works.size();) SortAndLayOutRange(&works[i], exact);
        };
        std::vector<std::thread> workers;
        const size_t wanted = std::min(works.size(), static_cast<size_t>(std::max(limits.sortThreads, 1))) - 1;
        for (size_t t = 0; t < wanted; ++t) {
            try {
                workers.emplace_back(takeRanges);
            } catch (const std::system_error&) {
                break;
            }
        }
        takeRanges();
        for (std::thread& worker : workers) worker.join();
        for (RangeWork& range : works) {
            if (status == 0) status = range.status;
            status = tables->AddRange(&range, status);
        }
        first = end;
    }
    FileClose(runsFile);
    return status;
}

// The last merge: the tables counted, then written straight into the new index file behind the
// room of its header, with the number table's entries; `sizes` tells what was written.
int16 WriteIndexTables(TrackedBlockPool* pool, const IndexBuildFiles& files, const IndexBuildLimits& limits,
                       int16 exact, const std::vector<RunExtent>& runs, const KeyRanges& ranges, NumberTable* numbers,
                       TableSizes* sizes, int16 status) {
    if (status != 0) return status;
    const int32 budget = limits.mergeBufferBytes;
    const int64 roomBytes = RangeWorkBytes(budget) + int64{ranges.Count()} * (RangeWorkBytes(0) + 5 * 8);
    uint8* input = static_cast<uint8*>(AllocTrackedBlock(budget, pool));
    uint8* room = roomBytes <= INT32_MAX ? static_cast<uint8*>(AllocTrackedBlock(static_cast<int32>(roomBytes), pool)) : nullptr;
    if (!input || !room) status = kStreamNoMemory;
    {
        TableWriter counter(pool, exact, nullptr);
        counter.OpenCounting();
        status = MergeRanges(pool, files, limits, exact, runs, ranges, false, input, room, &counter, status);
        status = counter.Finish(TableSizes{}, status);
        *sizes = counter.Counted();
    }
    if (status == 0 && !sizes->FitTheIndex()) status = kHeaderWriteError;
    TableWriter tables(pool, exact, numbers);
    status = tables.Open(files.newIndex, limits.tableBufferBytes, *sizes, status);
    status = MergeRanges(pool, files, limits, exact, runs, ranges, true, input, room, &tables, status);
    status = tables.Finish(*sizes, status);
    FreeTrackedBlock(room, pool);
    FreeTrackedBlock(input, pool);
    if (numbers) status = numbers->Finish(status);
    return status;
}

// The header of the new index from zeros: signature, definition, data file and the three tables'
// places; written at the start of the new index file.
int16 WriteIndexHeader(const IndexBuildFiles& files, const RecordDefinition* definition, const char* dataPath,
                       int16 encodingFlag, const TableSizes& sizes, RecordIndexHeader* header, int16 status) {
    if (status != 0) return status;
    header->Clear();
    header->SetSignature();
    header->SetDefinition(*definition);
    header->SetDataPath(dataPath);
    header->SetDataEncoding(encodingFlag);
    uint32 date = 0;
    if (FileGetModDate(dataPath, &date) != 0) return kDataDateError;
    header->SetDataModDate(date);
    header->SetSectionSizes(static_cast<int32>(sizes.KeyDirectoryBytes()), static_cast<int32>(sizes.keyTableBytes),
                            static_cast<int32>(sizes.recordTableBytes), 0);
    FileDescriptor ix = kNoFile;
    int16 osError = 0;
    if (FileOpen(files.newIndex, kFileReadWrite, &ix, &osError, 0) != 0) return kHeaderWriteError;
    status = WriteHeaderAt0(ix, *header, kHeaderWriteError, status);
    FileClose(ix);
    return status;
}

// The number table behind the record table; the header then names it.
int16 AppendNumberTable(const IndexBuildFiles& files, NumberTable* numbers, RecordIndexHeader* header,
                        int16 status) {
    if (status != 0 || !numbers) return status;
    FileDescriptor ix = kNoFile;
    int16 osError = 0;
    if (FileOpen(files.newIndex, kFileReadWrite, &ix, &osError, 0) != 0) return kNumberAppendWriteError;
    const int32 tableOffset = header->RecordTableOffset() + header->RecordTableSize();
    status = numbers->WriteTo(ix, tableOffset, status);
    int32 length = 0;
    if (status == 0 && FileGetEOF(ix, &length, &osError, 0) != 0) status = kNumberLengthError;
    if (status == 0)
        header->SetSectionSizes(header->KeyDirectorySize(), header->KeyTableSize(), header->RecordTableSize(),
                                length - tableOffset);
    status = WriteHeaderAt0(ix, *header, kNumberHeaderWriteError, status);
    FileClose(ix);
    return status;
}

// ---- Temporary files of a build ------------------------------------------------------------------

std::string NewBuildStem() {
    static std::atomic<int> count{0};
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return std::string(kBuildFilePrefix) + std::to_string(::getpid()) + "-" + std::to_string(++count) + "-" +
           std::to_string(static_cast<long long>(millis));
}

// Deletes what stopped builds left in the index file's folder: the files of every stem whose lock
// file nobody holds (a running build holds its own).
void DeleteAbandonedBuildFiles(const char* indexPath, const std::string& ownStem) {
    namespace fs = std::filesystem;
    char folder[kPathBufferSize] = {};
    GetPathFolderUTF8(indexPath, folder, kPathBufferSize);
    if (folder[0] == 0) return;
    std::map<std::string, std::vector<std::string>> stems;
    std::error_code error;
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kBuildFilePrefix, 0) != 0 || name.size() < 5 || name.compare(name.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string stem = name.substr(0, name.find('.', 1));
        if (stem != ownStem) stems[stem].push_back(it->path().string());
    }
    for (auto& [stem, paths] : stems) {
        const std::string lockPath = std::string(folder) + stem + ".lock.tmp";
        const int descriptor = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
        if (descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            ::close(descriptor);
            continue;  // a build that runs
        }
        // The lock goes last, so that a stem is never without its lock while files of it remain.
        std::stable_partition(paths.begin(), paths.end(), [&](const std::string& path) { return path != lockPath; });
        int16 osError = 0;
        // A file that will not go is tried again by the next build.
        for (const std::string& path : paths) (void)FileDelete(path.c_str(), &osError, 0);
        if (descriptor >= 0) ::close(descriptor);
    }
}

[[nodiscard]]
int16 CreateBuildFiles(TrackedBlockPool* pool, const char* indexPath, bool withNumbers, IndexBuildFiles* files,
                       int16 status) {
    if (status != 0) return status;
    files->stem = NewBuildStem();
    auto name = [&](const char* role) { return files->stem + "." + role + ".tmp"; };
    status = CreateTempFileBeside(pool, indexPath, name("lock").c_str(), &files->lock, status);
    if (status == 0) {
        files->lockDescriptor = ::open(files->lock, O_RDWR | O_CLOEXEC);
        if (files->lockDescriptor < 0 || ::flock(files->lockDescriptor, LOCK_EX | LOCK_NB) != 0) status = kTempCreateError;
    }
    if (status == 0) DeleteAbandonedBuildFiles(indexPath, files->stem);
    status = CreateTempFileBeside(pool, indexPath, name("runs").c_str(), &files->runs, status);
    status = CreateTempFileBeside(pool, indexPath, name("merged").c_str(), &files->mergedRuns, status);
    status = CreateTempFileBeside(pool, indexPath, name("ix").c_str(), &files->newIndex, status);
    if (withNumbers) status = CreateTempFileBeside(pool, indexPath, name("numbers").c_str(), &files->numberEntries, status);
    return status;
}

void DeleteBuildFiles(TrackedBlockPool* pool, IndexBuildFiles* files) {
    for (char** path : {&files->runs, &files->mergedRuns, &files->newIndex, &files->numberEntries, &files->lock})
        DeleteTempFile(pool, path);
    if (files->lockDescriptor >= 0) ::close(files->lockDescriptor);
    files->lockDescriptor = -1;
}

// Flushes the file's data to the disk; `failure` when it cannot be opened or flushed.
[[nodiscard]] int16 SyncFileAtPath(const char* path, int16 failure, int16 status) {
    if (status != 0) return status;
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    if (FileOpen(path, kFileReadOnly, &file, &osError, 0) != 0) return failure;
    const int16 synced = FileSync(file, &osError, 0);
    FileClose(file);
    return synced != 0 ? failure : 0;
}

// Flushes the folder that holds `path`, so that a rename inside it lasts; `failure` when it fails.
[[nodiscard]] int16 SyncFolderOf(const char* path, int16 failure, int16 status) {
    if (status != 0) return status;
    char folder[kPathBufferSize];
    GetPathFolderUTF8(path, folder, kPathBufferSize);
    int16 osError = 0;
    return FileSyncFolder(folder, &osError, 0) != 0 ? failure : 0;
}

// When the progress display last changed, for the pause before it closes.
uint32 gProgressShownAt = 0;

void ShowProgress(int16 percent) {
    unsigned char text[256];
    GetMessagePStr(text, kMsgBuildingIndex);
    (void)UpdateProgressDialog(text, percent, 1, 0, 0, 0);  // given 0 it answers 0
    gProgressShownAt = GetTickCount60();
}

// The last step stays on the display for 8 ticks before it closes; the flush, exchange and clean-up
// after it count towards them, so a large build, whose tail takes longer, does not wait at all.
void PauseBeforeClosingProgress() {
    constexpr uint32 kLastStepTicks = 8;
    const uint32 shown = GetTickCount60() - gProgressShownAt;
    if (shown < kLastStepTicks) DelayTicks(kLastStepTicks - shown);
}

// The sorting and writing steps of the build, with progress at each, into the new index file.
int16 BuildIndexFile(TrackedBlockPool* pool, const RecordDefinition* definition, const char* dataPath,
                     const IndexBuildFiles& files, int16 status) {
    if (status != 0) return status;
    const IndexBuildLimits limits = EffectiveLimits();
    const int16 exact = definition->IsSet(kDefUseKeyfieldCase) ? 1 : 0;
    int16 encodingFlag = 0;
    ParseSettings settings;
    status = DetectDataFileLayout(pool, definition, dataPath, &settings, &encodingFlag, status);

    std::vector<RunExtent> runs;
    KeyRanges ranges;
    int32 recordCount = 0;
    status = WriteSortedRuns(pool, settings, dataPath, limits, exact, files.runs, &runs, &ranges, &recordCount, status);
    if (status == 0) ShowProgress(20);
    status = MergeRunsToFanIn(pool, files, limits, exact, &runs, &ranges, status);
    if (status == 0) ShowProgress(40);

    std::unique_ptr<NumberTable> numbers;
    if (files.numberEntries) {
        numbers = std::make_unique<NumberTable>(pool, limits);
        status = numbers->Open(files.numberEntries, recordCount, status);
    }
    TableSizes sizes;
    status = WriteIndexTables(pool, files, limits, exact, runs, ranges, numbers.get(), &sizes, status);
    if (status == 0) ShowProgress(60);
    auto header = std::make_unique<RecordIndexHeader>();
    status = WriteIndexHeader(files, definition, dataPath, encodingFlag, sizes, header.get(), status);
    if (status == 0) ShowProgress(80);
    status = AppendNumberTable(files, numbers.get(), header.get(), status);
    if (status == 0) ShowProgress(100);
    return status;
}

}  // namespace

int16 BuildRecordIndex(RecordDefinition* definition, OpenDataSource* source, int16 noDialog, int16 alerts,
                       int16 checkEncoding, int16* answer, unsigned char* report, int16 status) {
    *answer = 0;
    if (status != 0) return status;
    TrackedBlockPool pool = nullptr;
    const bool wasNoDialog = gIndexScanState.noDialog;
    if (noDialog) gIndexScanState.noDialog = true;
    char* dataPath = nullptr;
    // Locating the data file may delete the old index and close every open source that names it.
    // The source being built holds no index yet but still names the old one: it stops naming it
    // while the file is located, so that it is not closed under its caller, and then names the
    // index the search settled on.
    char indexPath[kPathBufferSize];
    std::memcpy(indexPath, source->indexPath, kPathBufferSize);
    source->indexPath[0] = 0;
    status = LocateDataFile(&pool, definition, indexPath, 1, checkEncoding, &dataPath, answer,
                            definition->CString(kDefDatabaseFullPath), status);
    std::memcpy(source->indexPath, indexPath, kPathBufferSize);
    gIndexScanState.noDialog = wasNoDialog;
    // Offsets past 2 GiB would wrap in the index, and a device or pipe has no end to index: such a
    // file is refused before anything reads it.
    if (dataPath) status = CheckDataFileIndexable(dataPath, status);
    if (status != 0 || !dataPath) {
        FreeAllTrackedBlocks(&pool);
        return status;
    }
    if (std::strcmp(definition->CString(kDefDatabasePath), source->indexPath) != 0)
        definition->SetCString(kDefDatabasePath, source->indexPath);

    const bool withNumbers = MainPrefs.Get(kPrefIndexNumberTable) != 0;
    IndexBuildFiles files;
    status = CreateBuildFiles(&pool, source->indexPath, withNumbers, &files, status);
    if (status == 0) ShowProgress(0);
    int16 goOn = 1;
    int16 layoutAnswer = 0;
    status = CheckDataFileLayout(&pool, definition, alerts, dataPath, &goOn, &layoutAnswer, report, status);
    // The encoding check's answer stands unless the layout check has one of its own.
    if (layoutAnswer != 0) *answer = layoutAnswer;
    if (status == 0 && goOn) {
        status = BuildIndexFile(&pool, definition, dataPath, files, status);
        if (status == 0 && !FileExists(source->indexPath)) {
            int16 osError = 0;
            // A target that cannot be made fails the exchange below.
            (void)FileCreate(source->indexPath, kIndexFileCreator, kIndexFileType, &osError, 0);
        }
        // The new index reaches the disk before it takes the index's name, and the folder after, so
        // that a crash leaves the old index or the whole new one under the name, never a cut file.
        status = SyncFileAtPath(files.newIndex, kCopyWriteError, status);
        status = ExchangeWithTempFile(files.newIndex, source->indexPath, status);
        status = SyncFolderOf(source->indexPath, kExchangeError, status);
        // The definition keeps the data file its index was built for: the staleness test compares
        // it with the index header's, so that an index file holding another data file is not taken.
        if (status == 0 && std::strcmp(definition->CString(kDefDatabaseFullPath), dataPath) != 0)
            definition->SetCString(kDefDatabaseFullPath, dataPath);
    }
    DeleteBuildFiles(&pool, &files);
    FreeAllTrackedBlocks(&pool);
    PauseBeforeClosingProgress();
    (void)UpdateProgressDialog(nullptr, -1, 1, 0, 0, 0);  // given 0 it answers 0
    return status;
}
