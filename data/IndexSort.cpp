#include "IndexSort.h"

#include "DataFileChecks.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <system_error>
#include <thread>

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

}  // namespace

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

// Characters are never 0 (a NUL ends the key), so a shorter key's zero padding sorts first.
uint64_t KeyPrefix(const unsigned char* key, int16 exact) {
    const int32 length = std::min<int32>(CTextLength(key), 8);
    const bool fold = (exact & 0xFF) == 0;
    uint64_t prefix = 0;
    for (int32 i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < length ? FoldKeyCharacter(key[1 + i], fold) : 0u);
    return prefix;
}

int32 KeyRangeTargetBytes(const IndexBuildLimits& limits) {
    return std::max(kScanRecordMaxSize, limits.mergeBufferBytes / (std::max(limits.sortThreads, 1) + 1));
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
    int32 lastDataEnd = 0;      // where its last record's data ends
    SortKey* keys = nullptr;    // filled and sorted by the worker; then each points into `sorted`
    uint8* sorted = nullptr;    // the records in key order, written by the worker
    std::thread worker;
};

// Places a scanned record in the slot with its number within the run; false when it does not fit.
bool PlaceInSlot(RunSlot* slot, const uint8* record, int32 length, int32 capacity) {
    if (slot->used + length > capacity) return false;
    uint8* placed = slot->bytes + slot->used;
    std::memcpy(placed, record, static_cast<size_t>(length));
    if (slot->count == 0) slot->firstDataOffset = ScanRecordDataOffset(record);
    slot->lastDataEnd = ScanRecordDataOffset(record) + ReadLittleEndian(record, kScanDataLength);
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
        slot->keys[i].record = out;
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
struct Slice {
    int32 begin = 0;
    int32 end = 0;
    int32 resumeAt = -1;  // after the scan: where the records that did not fit begin, or -1
    int16 status = 0;
};

// Scans one slice of a block into a slot and sorts it (on a worker thread: memory only).
void ScanAndSortSlice(const ParseSettings* settings, const uint8* block, int32 blockOffset, Slice* slice,
                      RunSlot* slot, int32 capacity, int16 exact) {
    BlockScanState scan;
    BeginBlockScan(settings, &scan);
    scan.fileOffset = blockOffset + slice->begin;
    scan.atStart = scan.fileOffset == 0;
    SlotSink sink(slot, capacity);
    int32 consumed = 0;
    const int16 status = ScanBlock(settings, &scan, block + slice->begin, slice->end - slice->begin, true, &sink,
                                   &consumed, 0);
    // A full slot stops the scan after the record that did not fit: it begins the rest.
    if (status == kRunSlotFull)
        slice->resumeAt = scan.dataOffset - blockOffset;
    else
        slice->status = status;
    SortRun(slot, exact);
}

// Cuts the data file into sorted runs in the runs file. Where every occurrence of the record
// delimiter ends a record (a one-byte field delimiter that is none of the bytes of CR, LF or
// CR LF, and no qualifier in the block), worker threads scan a slice of the block each; any other
// block is scanned by the calling thread while workers sort the runs it fills.
class RunWriter : public ScannedRecordSink {
public:
    RunWriter(TrackedBlockPool* pool, const IndexBuildLimits& limits, int16 exact, KeyRanges* ranges)
        : fPool(pool), fLimits(limits), fExact(exact), fRanges(ranges) {}

    // The data file's length, by which the first run written tells how many key ranges to cut.
    void SetDataFileLength(int32 length) { fDataFileLength = length; }
    ~RunWriter() override { Release(); }

    int16 Open(const char* runsPath, int16 status) {
        if (status != 0) return status;
        const int32 maxRecords = fLimits.runBytes / kScanSmallestRecord + 1;
        fSlots.resize(static_cast<size_t>(fLimits.sortThreads) + 1);
        for (RunSlot& slot : fSlots) {
            slot.bytes = static_cast<uint8*>(AllocTrackedBlock(fLimits.runBytes, fPool));
            slot.keys = static_cast<SortKey*>(AllocTrackedBlock(maxRecords * int32(sizeof(SortKey)), fPool));
            slot.sorted = static_cast<uint8*>(AllocTrackedBlock(fLimits.runBytes, fPool));
            if (!slot.bytes || !slot.keys || !slot.sorted) return kStreamNoMemory;
            fFree.push_back(&slot);
        }
        int16 osError = 0;
        if (FileOpen(runsPath, kFileReadWrite, &fRunsFile, &osError, 0) != 0) return kStreamOpenError;
        return 0;
    }

    // ---- Scanning on worker threads

    static bool ScansInSlices(const ParseSettings& settings) {
        const unsigned char* record = settings.recordDelimiter;
        const unsigned char* field = settings.fieldDelimiter;
        if (field[0] != 1 || record[0] < 1 || record[0] > 2) return false;
        // CR, LF and CR LF cannot overlap themselves, so each occurrence ends a record.
        const bool knownDelimiter = (record[0] == 1 && (record[1] == '\r' || record[1] == '\n')) ||
                                    (record[0] == 2 && record[1] == '\r' && record[2] == '\n');
        return knownDelimiter && std::memchr(record + 1, field[1], record[0]) == nullptr;
    }

    // Scans the records of block[0, end) (which end there) in slices on worker threads; the records
    // of a slice that did not fit its slot are scanned in further rounds.
    int16 ScanRecordsInSlices(const ParseSettings& settings, const uint8* block, int32 end, int32 blockOffset,
                              int16 status) {
        // A run holds consecutive records: the run the calling thread was filling ends here.
        if (status == 0 && fCurrent && fCurrent->used > 0) status = Dispatch();
        if (fCurrent) fFree.push_back(fCurrent);
        fCurrent = nullptr;
        while (!fBusy.empty()) status = WriteOldestRun(status);
        std::vector<Slice> slices;
        const int32 count = static_cast<int32>(fSlots.size());
        int32 begin = 0;
        for (int32 i = 1; i <= count && begin < end; ++i) {
            const int32 cut = i == count ? end : RecordEndAfter(settings, block, begin + (end - begin) / (count + 1 - i), end);
            slices.push_back(Slice{begin, cut});
            begin = cut;
        }
        while (status == 0 && !slices.empty()) {
            std::vector<RunSlot*> slots;
            for (Slice& slice : slices) {
                RunSlot* slot = TakeFreeSlot();
                slots.push_back(slot);
                try {
                    slot->worker = std::thread(ScanAndSortSlice, &settings, block, blockOffset, &slice, slot,
                                               fLimits.runBytes, fExact);
                } catch (const std::system_error&) {
                    ScanAndSortSlice(&settings, block, blockOffset, &slice, slot, fLimits.runBytes, fExact);
                }
            }
            std::vector<Slice> rest;
            for (size_t i = 0; i < slices.size(); ++i) {
                if (slots[i]->worker.joinable()) slots[i]->worker.join();
                if (status == 0) status = slices[i].status;
                status = WriteRun(slots[i], status);
                fFree.push_back(slots[i]);
                if (slices[i].resumeAt >= 0) rest.push_back(Slice{slices[i].resumeAt, slices[i].end});
            }
            slices.swap(rest);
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

    // The key ranges, from the first run written: about as many as the whole file's scanned bytes
    // fill at KeyRangeTargetBytes each (estimated from this run's share of the data file), their
    // splitters the prefixes at even steps through this run's records. Few enough that the cuts
    // of every run stay small beside the build's memory.
    void ChooseKeyRanges(const RunSlot* slot) {
        fRanges->splitters.clear();
        fRanges->cuts.clear();
        const int64 span = std::max<int64>(1, int64{slot->lastDataEnd} - slot->firstDataOffset);
        const int64 scanned = int64{slot->used} * std::max<int64>(fDataFileLength, span) / span;
        const int64 runs = scanned / std::max<int32>(slot->used, 1) + 1;
        const int64 wanted = scanned / KeyRangeTargetBytes(fLimits) + 1;
        const int64 count = std::clamp<int64>(std::min<int64>(wanted, kMaxKeyRangeCuts / runs), 1, slot->count);
        for (int64 i = 1; i < count; ++i) {
            const uint64_t prefix = slot->keys[i * slot->count / count].prefix;
            if (fRanges->splitters.empty() || prefix > fRanges->splitters.back()) fRanges->splitters.push_back(prefix);
        }
        fRangesChosen = true;
    }

    int16 WriteRun(const RunSlot* slot, int16 status) {
        if (status != 0 || slot->count == 0) return status;
        if (!fRangesChosen) ChooseKeyRanges(slot);
        const SortKey* keys = slot->keys;
        const uint8* sorted = slot->sorted;
        fRanges->CutRun(
            slot->count, slot->used, [keys](int32 i) { return keys[i].prefix; },
            [keys, sorted](int32 i) { return static_cast<int32>(keys[i].record - sorted); });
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
    KeyRanges* fRanges;
    bool fRangesChosen = false;
    int32 fDataFileLength = 0;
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
    if (FileOpen(dataPath, kFileReadOnly, &file, &osError, 0) != 0) return kStreamOpenError;
    int32 fileLength = 0;
    if (FileGetEOF(file, &fileLength, &osError, 0) != 0) {
        FileClose(file);
        return kScanReadError;
    }
    runs->SetDataFileLength(fileLength);
    uint8* block = static_cast<uint8*>(AllocTrackedBlock(limits.readBlockBytes, pool));
    if (!block) {
        FileClose(file);
        return kStreamNoMemory;
    }
    const bool layoutInSlices = RunWriter::ScansInSlices(settings);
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
        // Offsets are int32: a file that grew past the limit while it was read is refused.
        if (int64{scan.fileOffset} + held + count > kMaxIndexedDataFileSize) {
            status = RefuseDataFileTooLong(int64{scan.fileOffset} + held + count);
            break;
        }
        const int32 length = held + count;
        // The slices take the block up to the end of its last record; the rest begins the next.
        int32 end = 0;
        if (layoutInSlices && !scan.inRecord) {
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
            status = runs->ScanRecordsInSlices(settings, block, end, scan.fileOffset, status);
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

}  // namespace

// Merges groups of at most `fanIn` runs into single runs until the last merge can take them all.
int16 MergeRunsToFanIn(TrackedBlockPool* pool, const IndexBuildFiles& files, const IndexBuildLimits& limits,
                       int16 exact, std::vector<RunExtent>* runs, KeyRanges* ranges, int16 status) {
    while (status == 0 && static_cast<int32>(runs->size()) > limits.mergeFanIn) {
        BufferedStream* out = nullptr;
        status = OpenBufferedStream(pool, files.mergedRuns, kFileReadWrite, limits.tableBufferBytes, &out, status);
        std::vector<RunExtent> merged;
        std::vector<int32> mergedCuts;
        for (size_t first = 0; status == 0 && first < runs->size(); first += size_t(limits.mergeFanIn)) {
            const int32 count = static_cast<int32>(std::min(runs->size() - first, size_t(limits.mergeFanIn)));
            RunMerge merge(pool, exact, kMergeRunReadError);
            status = merge.Open(files.runs, runs->data() + first, count, limits.mergeBufferBytes, status);
            const int32 start = StreamTell(out);
            int64 records = 0;
            const uint8* record = nullptr;
            uint8 numbered[kScanRecordMaxSize];
            // The merged run's cuts: where its records first reach each splitter.
            mergedCuts.push_back(0);
            size_t nextSplitter = 0;
            while (merge.Next(&record, &status)) {
                const uint64_t prefix = KeyPrefix(ScanRecordKey(record), exact);
                for (; nextSplitter < ranges->splitters.size() && prefix >= ranges->splitters[nextSplitter]; ++nextSplitter)
                    mergedCuts.push_back(StreamTell(out) - start);
                // The merged run holds records from all over the file: they carry their numbers in it.
                const int32 length = ScanRecordLength(record);
                std::memcpy(numbered, record, static_cast<size_t>(length));
                WriteLittleEndian(numbered, kScanRecordNumber, ScanRecordNumber(record) + merge.NumberBase());
                status = StreamWrite(out, numbered, length, kMergeOutputWriteError, status);
                ++records;
            }
            for (; nextSplitter < ranges->splitters.size(); ++nextSplitter) mergedCuts.push_back(StreamTell(out) - start);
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
        ranges->cuts.swap(mergedCuts);
    }
    return status;
}

int16 WriteSortedRuns(TrackedBlockPool* pool, const ParseSettings& settings, const char* dataPath,
                      const IndexBuildLimits& limits, int16 exact, const char* runsPath,
                      std::vector<RunExtent>* runs, KeyRanges* ranges, int32* recordCount, int16 status) {
    if (status != 0) return status;
    RunWriter writer(pool, limits, exact, ranges);
    status = writer.Open(runsPath, status);
    status = ScanDataFileIntoRuns(pool, settings, dataPath, limits, &writer, status);
    status = writer.Finish(status);
    *runs = writer.Runs();
    *recordCount = writer.RecordCount();
    return status;
}
