#include "IndexBuild.h"

#include "../core/MainPrefs.h"
#include "IndexScan.h"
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
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The length of a length-prefixed string read as a C string: a NUL inside ends it.
int32 CTextLength(const unsigned char* text) {
    if (!text) return 0;
    int32 length = 0;
    while (length < text[0] && text[1 + length] != 0) ++length;
    return length;
}

unsigned char FoldKeyCharacter(unsigned char c, bool fold) {
    return fold && c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

// The sort and the merge compare keys millions of times, so they upper-case in place rather than
// on copies (as ComparePStrings does); the order is exactly that of ComparePStrings.
int16 CompareKeysInPlace(const unsigned char* a, const unsigned char* b, int16 exact) {
    const int32 la = CTextLength(a), lb = CTextLength(b);
    const bool fold = (exact & 0xFF) == 0;
    const int32 n = la < lb ? la : lb;
    for (int32 i = 1; i <= n; ++i) {
        const unsigned char ca = FoldKeyCharacter(a[i], fold), cb = FoldKeyCharacter(b[i], fold);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

// The key's first eight characters as compared (upper-cased unless exact), packed so that
// comparing two prefixes as numbers orders them as CompareKeysInPlace would, as far as they go:
// characters are never 0 (a NUL ends the key), so a shorter key's zero padding sorts first.
uint64_t KeyPrefix(const unsigned char* key, int16 exact) {
    const int32 length = std::min<int32>(CTextLength(key), 8);
    const bool fold = (exact & 0xFF) == 0;
    uint64_t prefix = 0;
    for (int32 i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < length ? FoldKeyCharacter(key[1 + i], fold) : 0u);
    return prefix;
}

// The order of the whole build: key, then data offset (the data-file order of equal keys). Data
// offsets differ between records, so the order is total and every sort and merge gives one result.
struct SortKey {
    uint64_t prefix;
    const uint8* record;
};

bool SortsBefore(const SortKey& a, const SortKey& b, int16 exact) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int16 c = CompareKeysInPlace(ScanRecordKey(a.record), ScanRecordKey(b.record), exact);
    if (c != 0) return c < 0;
    return ScanRecordDataOffset(a.record) < ScanRecordDataOffset(b.record);
}

// ---- Stream helpers ------------------------------------------------------------------------------

int16 StreamFlush(BufferedStream* s, int16 failure, int16 status) {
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

int16 StreamWrite(BufferedStream* s, const uint8* bytes, int32 length, int16 failure, int16 status) {
    if (status != 0) return status;
    // Offsets in the index and its temporary files are int32: a file that would pass 2 GiB fails.
    if (int64{s->filePosition} + s->count + length > INT32_MAX) return failure;
    while (length > 0) {
        if (s->count == s->size) {
            s->full = true;
            status = StreamFlush(s, failure, status);
            if (status != 0) return status;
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
int16 StreamFill(BufferedStream* s, int32 need, int16 failure, int16 status) {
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

int32 FileLength(const char* path) {
    int16 osError = 0;
    return FileGetSizeByPath(path, &osError);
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

int16 WriteHeaderAt0(FileDescriptor file, const RecordIndexHeader& header, int16 failure, int16 status) {
    if (status != 0) return status;
    int16 osError = 0;
    if (FileSetPos(file, kFileFromStart, 0, &osError, 0) != 0) return failure;
    int32 count = kIndexHeaderSize;
    if (FileWrite(file, header.Data(), &count, &osError, 0) != 0 || count != kIndexHeaderSize) return failure;
    return 0;
}

// Writes `count` bytes at `offset` of the file.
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
    if (FileOpen(path, openMode, &file, &osError, 0) != 0) return kBuildStreamOpenError;
    if (FileSetPos(file, kFileFromStart, 0, &osError, 0) != 0) {
        FileClose(file);
        return kBuildStreamOpenError;
    }
    auto* s = static_cast<BufferedStream*>(AllocTrackedBlock(sizeof(BufferedStream), pool));
    uint8* buffer = static_cast<uint8*>(AllocTrackedBlock(bufferSize, pool));
    if (!s || !buffer) {
        FreeTrackedBlock(s, pool);
        FreeTrackedBlock(buffer, pool);
        FileClose(file);
        return kBuildStreamNoMemory;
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
    FileDelete(*tempPath, &osError, 0);
    FreeTrackedBlock(*tempPath, pool);
    *tempPath = nullptr;
}

int16 ExchangeWithTempFile(const char* tempPath, const char* targetPath, int16 status) {
    if (status != 0) return status;
    return FileExchange(tempPath, targetPath, 0) != 0 ? kExchangeError : 0;
}

int16 CopyFileBytes(FileDescriptor destination, FileDescriptor source, int32 count, int16 status) {
    if (status != 0) return status;
    uint8* buffer = static_cast<uint8*>(AllocateMemoryBlock(kCopyChunkSize));
    if (!buffer) return kCopyNoMemory;
    int16 osError = 0;
    while (count > 0 && status == 0) {
        const int32 n = std::min(count, kCopyChunkSize);
        int32 read = n;
        if (FileRead(source, buffer, &read, &osError, 0) != 0 || read != n) {
            status = kCopyReadError;
            break;
        }
        int32 written = n;
        if (FileWrite(destination, buffer, &written, &osError, 0) != 0 || written != n) status = kCopyWriteError;
        count -= n;
    }
    FreeMemoryBlock(buffer);
    return status;
}

namespace {

// ---- Sorted runs ---------------------------------------------------------------------------------
//
// A run holds consecutive records of the data file. Its records carry their number within the run
// (0, 1, ...); once the scan has counted every run, each run's first number is the count of the
// records before it in the file, and the merge adds it.

constexpr int16 kRunSlotFull = -1;  // a run's slot takes no more records (never leaves this file)

struct RunSlot {
    uint8* bytes = nullptr;     // the scanned records, in data-file order
    int32 used = 0;
    int32 count = 0;
    int32 firstDataOffset = 0;  // where its first record begins in the data file
    SortKey* keys = nullptr;    // filled and sorted by the worker
    uint8* sorted = nullptr;    // the records in key order, written by the worker
    std::thread worker;
};

// Places a scanned record in the slot with its number within the run; false when it does not fit.
bool PlaceInSlot(RunSlot* slot, const uint8* record, int32 length, int32 capacity) {
    if (slot->used + length > capacity) return false;
    uint8* placed = slot->bytes + slot->used;
    std::memcpy(placed, record, static_cast<size_t>(length));
    if (slot->count == 0) slot->firstDataOffset = ScanRecordDataOffset(record);
    WriteLittleEndian(placed, kScanRecordNumber, slot->count++);
    slot->used += length;
    return true;
}

void SortRun(RunSlot* slot, int16 exact) {
    int32 count = 0;
    for (int32 at = 0; at < slot->used; at += ScanRecordLength(slot->bytes + at)) {
        const uint8* record = slot->bytes + at;
        slot->keys[count++] = SortKey{KeyPrefix(ScanRecordKey(record), exact), record};
    }
    std::sort(slot->keys, slot->keys + count,
              [exact](const SortKey& a, const SortKey& b) { return SortsBefore(a, b, exact); });
    uint8* out = slot->sorted;
    for (int32 i = 0; i < count; ++i) {
        const int32 length = ScanRecordLength(slot->keys[i].record);
        std::memcpy(out, slot->keys[i].record, static_cast<size_t>(length));
        out += length;
    }
}

// Fills a slot from the scanner until it is full.
class SlotSink : public ScannedRecordSink {
public:
    SlotSink(RunSlot* slot, int32 capacity) : fSlot(slot), fCapacity(capacity) {}
    int16 Take(const uint8* record, int32 length) override {
        return PlaceInSlot(fSlot, record, length, fCapacity) ? 0 : kRunSlotFull;
    }

private:
    RunSlot* fSlot;
    int32 fCapacity;
};

// A stretch of the block whose records begin at `begin` and end at its end.
struct Piece {
    int32 begin = 0;
    int32 end = 0;
    int32 resumeAt = -1;  // after the scan: where the records that did not fit begin, or -1
    int16 status = 0;
};

// Scans one piece of a block into a slot and sorts it (on a worker thread: memory only).
void ScanAndSortPiece(const ParseSettings* settings, const uint8* block, int32 blockOffset, Piece* piece,
                      RunSlot* slot, int32 capacity, int16 exact) {
    BlockScanState scan;
    BeginBlockScan(settings, &scan);
    scan.fileOffset = blockOffset + piece->begin;
    scan.atStart = scan.fileOffset == 0;
    SlotSink sink(slot, capacity);
    int32 consumed = 0;
    const int16 status = ScanBlock(settings, &scan, block + piece->begin, piece->end - piece->begin, true, &sink,
                                   &consumed, 0);
    // A full slot stops the scan after the record that did not fit: it begins the rest.
    if (status == kRunSlotFull)
        piece->resumeAt = scan.dataOffset - blockOffset;
    else
        piece->status = status;
    SortRun(slot, exact);
}

// Cuts the data file into sorted runs in the runs file. Where every occurrence of the record
// delimiter ends a record (a one-byte field delimiter that is not part of CR, LF or CR LF, and no
// qualifier in the block), worker threads scan a piece of the block each; any other block is
// scanned by the calling thread while workers sort the runs it fills.
class RunWriter : public ScannedRecordSink {
public:
    RunWriter(TrackedBlockPool* pool, const IndexBuildLimits& limits, int16 exact)
        : fPool(pool), fLimits(limits), fExact(exact) {}
    ~RunWriter() override { Release(); }

    int16 Open(const char* runsPath, int16 status) {
        if (status != 0) return status;
        const int32 maxRecords = fLimits.runBytes / kScanSmallestRecord + 1;
        fSlots.resize(static_cast<size_t>(fLimits.sortThreads) + 1);
        for (RunSlot& slot : fSlots) {
            slot.bytes = static_cast<uint8*>(AllocTrackedBlock(fLimits.runBytes, fPool));
            slot.keys = static_cast<SortKey*>(AllocTrackedBlock(maxRecords * int32(sizeof(SortKey)), fPool));
            slot.sorted = static_cast<uint8*>(AllocTrackedBlock(fLimits.runBytes, fPool));
            if (!slot.bytes || !slot.keys || !slot.sorted) return kBuildStreamNoMemory;
            fFree.push_back(&slot);
        }
        int16 osError = 0;
        if (FileOpen(runsPath, kFileReadWrite, &fRunsFile, &osError, 0) != 0) return kBuildStreamOpenError;
        return 0;
    }

    // ---- Scanning on worker threads

    static bool ScansInPieces(const ParseSettings& settings) {
        const unsigned char* record = settings.recordDelimiter;
        const unsigned char* field = settings.fieldDelimiter;
        if (field[0] != 1 || record[0] < 1 || record[0] > 2) return false;
        // CR, LF and CR LF cannot overlap themselves, so each occurrence ends a record.
        const bool knownDelimiter = (record[0] == 1 && (record[1] == '\r' || record[1] == '\n')) ||
                                    (record[0] == 2 && record[1] == '\r' && record[2] == '\n');
        return knownDelimiter && std::memchr(record + 1, field[1], record[0]) == nullptr;
    }

    // Scans the records of block[0, end) (which end there) in pieces on worker threads; the records
    // of a piece that did not fit its slot are scanned in further rounds.
    int16 ScanRecordsInPieces(const ParseSettings& settings, const uint8* block, int32 end, int32 blockOffset,
                              int16 status) {
        // A run holds consecutive records: the run the calling thread was filling ends here.
        if (status == 0 && fCurrent && fCurrent->used > 0) status = Dispatch();
        if (fCurrent) fFree.push_back(fCurrent);
        fCurrent = nullptr;
        while (!fBusy.empty()) status = WriteOldestRun(status);
        std::vector<Piece> pieces;
        const int32 count = static_cast<int32>(fSlots.size());
        int32 begin = 0;
        for (int32 i = 1; i <= count && begin < end; ++i) {
            const int32 cut = i == count ? end : RecordEndAfter(settings, block, begin + (end - begin) / (count + 1 - i), end);
            pieces.push_back(Piece{begin, cut});
            begin = cut;
        }
        while (status == 0 && !pieces.empty()) {
            std::vector<RunSlot*> slots;
            for (Piece& piece : pieces) {
                RunSlot* slot = TakeFreeSlot();
                slots.push_back(slot);
                try {
                    slot->worker = std::thread(ScanAndSortPiece, &settings, block, blockOffset, &piece, slot,
                                               fLimits.runBytes, fExact);
                } catch (const std::system_error&) {
                    ScanAndSortPiece(&settings, block, blockOffset, &piece, slot, fLimits.runBytes, fExact);
                }
            }
            std::vector<Piece> rest;
            for (size_t i = 0; i < pieces.size(); ++i) {
                if (slots[i]->worker.joinable()) slots[i]->worker.join();
                if (status == 0) status = pieces[i].status;
                status = WriteRun(slots[i], status);
                fFree.push_back(slots[i]);
                if (pieces[i].resumeAt >= 0) rest.push_back(Piece{pieces[i].resumeAt, pieces[i].end});
            }
            pieces.swap(rest);
        }
        return status;
    }

    // ---- Scanning on the calling thread

    int16 Take(const uint8* record, int32 length) override {
        if (!fCurrent) fCurrent = TakeFreeSlot();
        if (PlaceInSlot(fCurrent, record, length, fLimits.runBytes)) return 0;
        const int16 status = Dispatch();
        if (status != 0) return status;
        fCurrent = TakeFreeSlot();
        PlaceInSlot(fCurrent, record, length, fLimits.runBytes);
        return 0;
    }

    // Sorts and writes what is left, then gives each run the number of its first record.
    int16 Finish(int16 status) {
        if (status == 0 && fCurrent && fCurrent->used > 0) status = Dispatch();
        while (!fBusy.empty()) status = WriteOldestRun(status);
        if (status != 0) return status;
        std::vector<RunExtent*> inFileOrder;
        for (RunExtent& run : fExtents) inFileOrder.push_back(&run);
        std::sort(inFileOrder.begin(), inFileOrder.end(),
                  [](const RunExtent* a, const RunExtent* b) { return a->firstDataOffset < b->firstDataOffset; });
        int64 before = 0;
        for (RunExtent* run : inFileOrder) {
            run->numberBase = static_cast<int32>(before);
            before += run->recordCount;
        }
        fRecordCount = static_cast<int32>(before);
        return 0;
    }

    const std::vector<RunExtent>& Runs() const { return fExtents; }
    int32 RecordCount() const { return fRecordCount; }

private:
    // The end of the first record delimiter at or after `from`; `end` when there is none before it.
    static int32 RecordEndAfter(const ParseSettings& settings, const uint8* block, int32 from, int32 end) {
        const unsigned char* delimiter = settings.recordDelimiter;
        const uint8 last = delimiter[delimiter[0]];
        for (int32 at = from; at < end;) {
            const void* found = std::memchr(block + at, last, static_cast<size_t>(end - at));
            if (!found) return end;
            const int32 position = static_cast<int32>(static_cast<const uint8*>(found) - block);
            if (delimiter[0] == 1 || (position > 0 && block[position - 1] == delimiter[1])) return position + 1;
            at = position + 1;
        }
        return end;
    }

    RunSlot* TakeFreeSlot() {
        RunSlot* slot = fFree.back();
        fFree.pop_back();
        slot->used = 0;
        slot->count = 0;
        return slot;
    }

    // Hands the current run to a worker, writing the oldest sorted run first when every slot is
    // taken.
    int16 Dispatch() {
        RunSlot* slot = fCurrent;
        fCurrent = nullptr;
        try {
            slot->worker = std::thread(SortRun, slot, fExact);
        } catch (const std::system_error&) {
            SortRun(slot, fExact);  // no thread to be had: the calling thread sorts
        }
        fBusy.push_back(slot);
        return fFree.empty() ? WriteOldestRun(0) : 0;
    }

    int16 WriteOldestRun(int16 status) {
        RunSlot* slot = fBusy.front();
        fBusy.pop_front();
        if (slot->worker.joinable()) slot->worker.join();
        status = WriteRun(slot, status);
        fFree.push_back(slot);
        return status;
    }

    int16 WriteRun(const RunSlot* slot, int16 status) {
        if (status != 0 || slot->count == 0) return status;
        fExtents.push_back(RunExtent{fRunsEnd, slot->used, slot->firstDataOffset, slot->count, 0});
        status = WriteAt(fRunsFile, fRunsEnd, slot->sorted, slot->used, kRunWriteError, status);
        fRunsEnd += slot->used;
        return status;
    }

    void Release() {
        if (fCurrent) fFree.push_back(fCurrent);
        fCurrent = nullptr;
        for (RunSlot* slot : fBusy)
            if (slot->worker.joinable()) slot->worker.join();
        fBusy.clear();
        for (RunSlot& slot : fSlots) {
            FreeTrackedBlock(slot.bytes, fPool);
            FreeTrackedBlock(slot.keys, fPool);
            FreeTrackedBlock(slot.sorted, fPool);
        }
        fSlots.clear();
        FileClose(fRunsFile);
        fRunsFile = kNoFile;
    }

    TrackedBlockPool* fPool;
    IndexBuildLimits fLimits;
    int16 fExact;
    std::vector<RunSlot> fSlots;
    std::vector<RunSlot*> fFree;
    std::deque<RunSlot*> fBusy;
    RunSlot* fCurrent = nullptr;
    FileDescriptor fRunsFile = kNoFile;
    int32 fRunsEnd = 0;
    std::vector<RunExtent> fExtents;
    int32 fRecordCount = 0;
};

// Reads the data file block by block into the run writer.
int16 ScanDataFileIntoRuns(TrackedBlockPool* pool, const ParseSettings& settings, const char* dataPath,
                           const IndexBuildLimits& limits, RunWriter* runs, int16 status) {
    if (status != 0) return status;
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    if (FileOpen(dataPath, kFileReadOnly, &file, &osError, 0) != 0) return kBuildStreamOpenError;
    uint8* block = static_cast<uint8*>(AllocTrackedBlock(limits.readBlockBytes, pool));
    if (!block) {
        FileClose(file);
        return kBuildStreamNoMemory;
    }
    const bool layoutInPieces = RunWriter::ScansInPieces(settings);
    const unsigned char* delimiter = settings.recordDelimiter;
    BlockScanState scan;
    BeginBlockScan(&settings, &scan);
    int32 held = 0;  // bytes of the file at scan.fileOffset already in the block
    bool endOfFile = false;
    while (status == 0) {
        int32 count = limits.readBlockBytes - held;
        if (FileRead(file, block + held, &count, &osError, 0) != 0) {
            status = kScanReadError;
            break;
        }
        if (count == 0 || osError == kOSErrorEndOfFile) endOfFile = true;
        const int32 length = held + count;
        // The pieces take the block up to the end of its last record; the rest begins the next.
        int32 end = 0;
        if (layoutInPieces && !scan.inRecord) {
            end = endOfFile ? length : 0;
            for (int32 at = length; at > 0 && end == 0;) {
                const void* found = ::memrchr(block, delimiter[delimiter[0]], static_cast<size_t>(at));
                if (!found) break;
                const int32 position = static_cast<int32>(static_cast<const uint8*>(found) - block);
                if (delimiter[0] == 1 || (position > 0 && block[position - 1] == delimiter[1])) end = position + 1;
                at = position;
            }
            if (settings.qualifier[0] != 0 && std::memchr(block, settings.qualifier[1], static_cast<size_t>(end)))
                end = 0;
        }
        int32 consumed = 0;
        if (end > 0) {
            status = runs->ScanRecordsInPieces(settings, block, end, scan.fileOffset, status);
            consumed = end;
            scan.fileOffset += end;
            scan.atStart = false;
        } else {
            status = ScanBlock(&settings, &scan, block, length, endOfFile, runs, &consumed, status);
        }
        if (status != 0 || endOfFile) break;
        held = length - consumed;
        std::memmove(block, block + consumed, static_cast<size_t>(held));
    }
    FreeTrackedBlock(block, pool);
    FileClose(file);
    return status;
}

// ---- Merging -------------------------------------------------------------------------------------

// The runs named by `runs`, read together in key order through a tree of losers: each inner node
// keeps the run that lost the match there, the root's parent the winner, so that the next record
// costs one match per level of the tree.
class RunMerge {
public:
    RunMerge(TrackedBlockPool* pool, int16 exact, int16 readFailure)
        : fPool(pool), fExact(exact), fReadFailure(readFailure) {}
    ~RunMerge() { Close(); }

    int16 Open(const char* runsPath, const RunExtent* runs, int32 count, int32 bufferBytes, int16 status) {
        if (status != 0) return status;
        const int32 perRun = std::max(2 * kScanRecordMaxSize, count > 0 ? bufferBytes / count : bufferBytes);
        fCount = count;
        fHeads.assign(static_cast<size_t>(count) + 1, SortKey{0, nullptr});
        for (int32 i = 0; i < count && status == 0; ++i) {
            BufferedStream* stream = nullptr;
            status = OpenBufferedStream(fPool, runsPath, kFileReadOnly, perRun, &stream, status);
            if (status != 0) break;
            fStreams.push_back(stream);
            fNumberBases.push_back(runs[i].numberBase);
            StreamBeginRange(stream, runs[i].offset, runs[i].length);
            const uint8* record = nullptr;
            if (NextRunRecord(stream, &record, fReadFailure, &status))
                fHeads[static_cast<size_t>(i)] = SortKey{KeyPrefix(ScanRecordKey(record), fExact), record};
        }
        if (status != 0 || count == 0) return status;
        // Every node starts with the place-holder run `count`, which beats every run; each run's
        // first match replaces one, and the last match finds the winner.
        fTree.assign(static_cast<size_t>(count), count);
        for (int32 i = count - 1; i >= 0; --i) Replay(i);
        return status;
    }

    // The next record in order (valid until the next call); false when every run is used up.
    bool Next(const uint8** record, int16* status) {
        if (*status != 0 || fCount == 0) return false;
        if (fPending) {
            // The record handed out last is used up: its run moves on and plays its way up again.
            fPending = false;
            const int32 run = fTree[0];
            BufferedStream* stream = fStreams[static_cast<size_t>(run)];
            stream->readPosition += ScanRecordLength(stream->buffer + stream->readPosition);
            const uint8* next = nullptr;
            SortKey& head = fHeads[static_cast<size_t>(run)];
            if (NextRunRecord(stream, &next, fReadFailure, status))
                head = SortKey{KeyPrefix(ScanRecordKey(next), fExact), next};
            else
                head.record = nullptr;
            if (*status != 0) return false;
            Replay(run);
        }
        const SortKey& winner = fHeads[static_cast<size_t>(fTree[0])];
        if (!winner.record) return false;
        *record = winner.record;
        fPending = true;
        return true;
    }

    // What turns the record's number within its run into its number in the file.
    int32 NumberBase() const { return fNumberBases[static_cast<size_t>(fTree[0])]; }

    void Close() {
        for (BufferedStream* stream : fStreams) CloseBufferedStream(fPool, stream);
        fStreams.clear();
        fTree.clear();
    }

private:
    // Whether run a's record goes before run b's: the place-holder before all, a used-up run after.
    bool Wins(int32 a, int32 b) const {
        if (a == fCount || b == fCount) return a == fCount;
        const SortKey& x = fHeads[static_cast<size_t>(a)];
        const SortKey& y = fHeads[static_cast<size_t>(b)];
        if (!x.record || !y.record) return x.record != nullptr;
        return SortsBefore(x, y, fExact);
    }

    // Plays run `run` from its leaf to the root: at each node the loser stays, the winner goes on.
    void Replay(int32 run) {
        int32 winner = run;
        for (int32 node = (run + fCount) / 2; node > 0; node /= 2) {
            int32& kept = fTree[static_cast<size_t>(node)];
            if (Wins(kept, winner)) std::swap(kept, winner);
        }
        fTree[0] = winner;
    }

    TrackedBlockPool* fPool;
    int16 fExact;
    int16 fReadFailure;
    int32 fCount = 0;
    std::vector<BufferedStream*> fStreams;
    std::vector<int32> fNumberBases;
    std::vector<SortKey> fHeads;  // each run's current record; null when the run is used up
    std::vector<int32> fTree;     // [0] the winner, [1, count) the losers
    bool fPending = false;
};

// Merges groups of at most `fanIn` runs into single runs until the last merge can take them all.
int16 MergeRunsToFanIn(TrackedBlockPool* pool, const IndexBuildFiles& files, const IndexBuildLimits& limits,
                       int16 exact, std::vector<RunExtent>* runs, int16 status) {
    while (status == 0 && static_cast<int32>(runs->size()) > limits.mergeFanIn) {
        BufferedStream* out = nullptr;
        status = OpenBufferedStream(pool, files.mergedRuns, kFileReadWrite, limits.tableBufferBytes, &out, status);
        std::vector<RunExtent> merged;
        for (size_t first = 0; status == 0 && first < runs->size(); first += size_t(limits.mergeFanIn)) {
            const int32 count = static_cast<int32>(std::min(runs->size() - first, size_t(limits.mergeFanIn)));
            RunMerge merge(pool, exact, kMergeRunReadError);
            status = merge.Open(files.runs, runs->data() + first, count, limits.mergeBufferBytes, status);
            const int32 start = StreamTell(out);
            int64 records = 0;
            const uint8* record = nullptr;
            uint8 numbered[kScanRecordMaxSize];
            while (merge.Next(&record, &status)) {
                // The merged run holds records from all over the file: they carry their numbers in it.
                const int32 length = ScanRecordLength(record);
                std::memcpy(numbered, record, static_cast<size_t>(length));
                WriteLittleEndian(numbered, kScanRecordNumber, ScanRecordNumber(record) + merge.NumberBase());
                status = StreamWrite(out, numbered, length, kMergeOutputWriteError, status);
                ++records;
            }
            merged.push_back(RunExtent{start, StreamTell(out) - start, 0, static_cast<int32>(records), 0});
        }
        status = StreamFlush(out, kMergeOutputWriteError, status);
        CloseBufferedStream(pool, out);
        // The merged runs take the runs file's name; the old runs file becomes the next output.
        status = ExchangeWithTempFile(files.mergedRuns, files.runs, status);
        if (status == 0) {
            int16 osError = 0;
            FileDescriptor emptied = kNoFile;
            if (FileOpen(files.mergedRuns, kFileReadWrite, &emptied, &osError, 0) != 0 ||
                FileSetEOF(emptied, 0, &osError, 0) != 0)
                status = kMergeOutputWriteError;
            FileClose(emptied);
        }
        runs->swap(merged);
    }
    return status;
}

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
        if (!fPlaced) return kBuildStreamNoMemory;
        std::memset(fPlaced, 0, static_cast<size_t>(fWindow) * kNumberEntrySize);
        if (fWindows <= 1) return 0;
        int16 osError = 0;
        if (FileOpen(asidePath, kFileReadWrite, &fAside, &osError, 0) != 0) return kBuildStreamOpenError;
        const int32 later = fWindows - 1;
        fBucketBytes = std::max(kAsideEntrySize, fLimits.numberBucketBytes / later / kAsideEntrySize * kAsideEntrySize);
        fBuckets = static_cast<uint8*>(AllocTrackedBlock(later * fBucketBytes, fPool));
        if (!fBuckets) return kBuildStreamNoMemory;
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

// Splits the records, in key order, into the key directory, key table and record table: records
// of one key (ComparePStrings under the key-case rule) form its group.
class TableWriter {
public:
    TableWriter(TrackedBlockPool* pool, int16 exact, NumberTable* numbers)
        : fPool(pool), fExact(exact), fNumbers(numbers) {}
    ~TableWriter() { Close(); }

    int16 Open(const IndexBuildFiles& files, int32 bufferBytes, int16 status) {
        status = OpenBufferedStream(fPool, files.keyDirectory, kFileReadWrite, bufferBytes, &fKm, status);
        status = OpenBufferedStream(fPool, files.keyTable, kFileReadWrite, bufferBytes, &fKg, status);
        return OpenBufferedStream(fPool, files.recordTable, kFileReadWrite, bufferBytes, &fRi, status);
    }

    int16 Add(const uint8* record, int32 recordNumber, int16 status) {
        if (status != 0) return status;
        const unsigned char* key = ScanRecordKey(record);
        // CompareKeysInPlace orders as ComparePStrings does, without its copies; keys of different
        // prefixes differ.
        const uint64_t prefix = KeyPrefix(key, fExact);
        if (!fHaveGroup || prefix != fGroupPrefix || CompareKeysInPlace(key, fGroupKey, fExact) != 0) {
            status = CloseGroup(status);
            PStrCopy(fGroupKey, key);
            fGroupPrefix = prefix;
            fHaveGroup = true;
            fGroupStart = StreamTell(fRi);
            fGroupLength = 0;
        }
        // The record entry is the scanned record without its key.
        const int32 length = ScanRecordLength(record);
        const int32 keyBytes = key[0] + 1;
        const int32 entryLength = length - keyBytes;
        uint8 head[kScanKeyOffset];
        std::memcpy(head, record, kScanKeyOffset);
        WriteIndexInt32(head, kReLength, entryLength);
        WriteIndexInt32(head, kReRecordNumber, recordNumber);
        if (fNumbers) status = fNumbers->Put(recordNumber, fKeyPosition, fGroupLength, status);
        status = StreamWrite(fRi, head, kScanKeyOffset, kRecordTableWriteError, status);
        status = StreamWrite(fRi, record + kScanKeyOffset + keyBytes, length - kScanKeyOffset - keyBytes,
                             kRecordTableWriteError, status);
        fGroupLength += entryLength;
        return status;
    }

    int16 Finish(int16 status) {
        status = CloseGroup(status);
        status = StreamFlush(fRi, kRecordTableWriteError, status);
        status = StreamFlush(fKg, kKeyTableWriteError, status);
        return StreamFlush(fKm, kKeyDirectoryFlushError, status);
    }

    void Close() {
        CloseBufferedStream(fPool, fKm);
        CloseBufferedStream(fPool, fKg);
        CloseBufferedStream(fPool, fRi);
        fKm = fKg = fRi = nullptr;
    }

private:
    // The group's key record goes to the key table and its directory entry to the key directory.
    int16 CloseGroup(int16 status) {
        if (status != 0 || !fHaveGroup) return status;
        uint8 keyRecord[kKeyRecordFixedSize + kMaxIndexKeyLength];
        WriteIndexInt32(keyRecord, kKrGroupOffset, fGroupStart);
        WriteIndexInt32(keyRecord, kKrGroupLength, fGroupLength);
        std::memcpy(keyRecord + kKrKeyOffset, fGroupKey, static_cast<size_t>(fGroupKey[0]) + 1);
        const int32 keyRecordLength = kKeyRecordFixedSize + fGroupKey[0];
        uint8 directoryEntry[kKeyDirectoryEntrySize];
        WriteIndexInt32(directoryEntry, kKdeKeyRecordOffset, StreamTell(fKg));
        WriteIndexInt32(directoryEntry, kKdeKeyRecordLength, keyRecordLength);
        status = StreamWrite(fKg, keyRecord, keyRecordLength, kKeyTableWriteError, status);
        status = StreamWrite(fKm, directoryEntry, kKeyDirectoryEntrySize, kKeyDirectoryFlushError, status);
        ++fKeyPosition;
        return status;
    }

    TrackedBlockPool* fPool;
    int16 fExact;
    NumberTable* fNumbers;
    BufferedStream *fKm = nullptr, *fKg = nullptr, *fRi = nullptr;
    unsigned char fGroupKey[256] = {};
    uint64_t fGroupPrefix = 0;
    bool fHaveGroup = false;
    int32 fGroupStart = 0, fGroupLength = 0, fKeyPosition = 0;
};

// ---- Writing the index ---------------------------------------------------------------------------

// The last merge: every run in key order, straight into the three tables and the number table.
int16 WriteIndexTables(TrackedBlockPool* pool, const IndexBuildFiles& files, const IndexBuildLimits& limits,
                       int16 exact, const std::vector<RunExtent>& runs, NumberTable* numbers, int16 status) {
    if (status != 0) return status;
    RunMerge merge(pool, exact, kSortedReadError);
    status = merge.Open(files.runs, runs.data(), static_cast<int32>(runs.size()), limits.mergeBufferBytes, status);
    TableWriter tables(pool, exact, numbers);
    status = tables.Open(files, limits.tableBufferBytes, status);
    const uint8* record = nullptr;
    while (merge.Next(&record, &status)) status = tables.Add(record, ScanRecordNumber(record) + merge.NumberBase(), status);
    status = tables.Finish(status);
    if (numbers) status = numbers->Finish(status);
    return status;
}

// The header of the new index from zeros: signature, definition, data file and the three tables'
// places.
int16 FillIndexHeader(const IndexBuildFiles& files, const RecordDefinition* definition, const char* dataPath,
                      int16 encodingFlag, RecordIndexHeader* header, int16 status) {
    if (status != 0) return status;
    header->Clear();
    header->SetSignature();
    header->SetDefinition(*definition);
    header->SetDataPath(dataPath);
    header->SetDataEncoding(encodingFlag);
    uint32 date = 0;
    if (FileGetModDate(dataPath, &date) != 0) return kDataDateError;
    header->SetDataModDate(date);
    const int32 kmSize = FileLength(files.keyDirectory);
    if (kmSize < 0) return kIndexKeyDirectoryReadError;
    const int32 kgSize = FileLength(files.keyTable);
    if (kgSize < 0) return kIndexKeyTableReadError;
    const int32 riSize = FileLength(files.recordTable);
    if (riSize < 0) return kIndexRecordTableReadError;
    if (int64{kIndexHeaderSize} + kmSize + kgSize + riSize > INT32_MAX) return kHeaderWriteError;
    header->SetSectionSizes(kmSize, kgSize, riSize, 0);
    return 0;
}

// The header, then the three tables behind it, into the new index file.
int16 AssembleIndexFile(const IndexBuildFiles& files, const RecordIndexHeader& header, int16 status) {
    if (status != 0) return status;
    FileDescriptor ix = kNoFile;
    int16 osError = 0;
    if (FileOpen(files.newIndex, kFileReadWrite, &ix, &osError, 0) != 0) return kHeaderWriteError;
    if (FileSetEOF(ix, 0, &osError, 0) != 0) status = kHeaderWriteError;
    status = WriteHeaderAt0(ix, header, kHeaderWriteError, status);
    const char* sections[3] = {files.keyDirectory, files.keyTable, files.recordTable};
    const int32 sizes[3] = {header.KeyDirectorySize(), header.KeyTableSize(), header.RecordTableSize()};
    for (int32 i = 0; i < 3 && status == 0; ++i) {
        FileDescriptor source = kNoFile;
        if (FileOpen(sections[i], kFileReadOnly, &source, &osError, 0) != 0) {
            status = kCopyReadError;
            break;
        }
        status = CopyFileBytes(ix, source, sizes[i], status);
        FileClose(source);
    }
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
        for (const std::string& path : paths) FileDelete(path.c_str(), &osError, 0);
        if (descriptor >= 0) ::close(descriptor);
    }
}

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
    status = CreateTempFileBeside(pool, indexPath, name("km").c_str(), &files->keyDirectory, status);
    status = CreateTempFileBeside(pool, indexPath, name("kg").c_str(), &files->keyTable, status);
    status = CreateTempFileBeside(pool, indexPath, name("ri").c_str(), &files->recordTable, status);
    status = CreateTempFileBeside(pool, indexPath, name("ix").c_str(), &files->newIndex, status);
    if (withNumbers) status = CreateTempFileBeside(pool, indexPath, name("numbers").c_str(), &files->numberEntries, status);
    return status;
}

void DeleteBuildFiles(TrackedBlockPool* pool, IndexBuildFiles* files) {
    for (char** path : {&files->runs, &files->mergedRuns, &files->keyDirectory, &files->keyTable, &files->recordTable,
                        &files->newIndex, &files->numberEntries, &files->lock})
        DeleteTempFile(pool, path);
    if (files->lockDescriptor >= 0) ::close(files->lockDescriptor);
    files->lockDescriptor = -1;
}

// Flushes the file's data to the disk; `failure` when it cannot be opened or flushed.
int16 SyncFileAtPath(const char* path, int16 failure, int16 status) {
    if (status != 0) return status;
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    if (FileOpen(path, kFileReadOnly, &file, &osError, 0) != 0) return failure;
    const int16 synced = FileSync(file, &osError, 0);
    FileClose(file);
    return synced != 0 ? failure : 0;
}

// Flushes the folder that holds `path`, so that a rename inside it lasts; `failure` when it fails.
int16 SyncFolderOf(const char* path, int16 failure, int16 status) {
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
    UpdateProgressDialog(text, percent, 1, 0, 0, 0);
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
    int32 recordCount = 0;
    {
        RunWriter writer(pool, limits, exact);
        status = writer.Open(files.runs, status);
        status = ScanDataFileIntoRuns(pool, settings, dataPath, limits, &writer, status);
        status = writer.Finish(status);
        runs = writer.Runs();
        recordCount = writer.RecordCount();
    }
    if (status == 0) ShowProgress(20);
    status = MergeRunsToFanIn(pool, files, limits, exact, &runs, status);
    if (status == 0) ShowProgress(40);

    std::unique_ptr<NumberTable> numbers;
    if (files.numberEntries) {
        numbers = std::make_unique<NumberTable>(pool, limits);
        status = numbers->Open(files.numberEntries, recordCount, status);
    }
    status = WriteIndexTables(pool, files, limits, exact, runs, numbers.get(), status);
    if (status == 0) ShowProgress(60);
    auto header = std::make_unique<RecordIndexHeader>();
    status = FillIndexHeader(files, definition, dataPath, encodingFlag, header.get(), status);
    status = AssembleIndexFile(files, *header, status);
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
    status = LocateDataFile(&pool, definition, source->indexPath, 1, checkEncoding, &dataPath, answer,
                            definition->CString(kDefDatabaseFullPath), status);
    gIndexScanState.noDialog = wasNoDialog;
    // Offsets past 2 GiB would wrap in the index: such a file is refused before anything is built.
    if (dataPath) status = CheckDataFileSize(dataPath, status);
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
            FileCreate(source->indexPath, kIndexFileCreator, kIndexFileType, &osError, 0);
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
    UpdateProgressDialog(nullptr, -1, 1, 0, 0, 0);
    return status;
}
