// The sort of the record index build: the key order, the scan of the data file into sorted runs
// (worker threads scan slices of a block and sort runs in memory the build hands them; every file
// call stays on the calling thread), and the merge of many runs at once.
//
// All functions that take a status take it last and return it unchanged when it is not 0.
#pragma once

#include "IndexBuild.h"
#include "IndexScan.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// ---- Key order ---------------------------------------------------------------------------------

// Compares two keys as ComparePStrings does (exact, or upper-cased when `exact` is 0; a NUL ends a
// key), without its copies: the sort and the merge compare keys millions of times.
int16 CompareKeysInPlace(const unsigned char* a, const unsigned char* b, int16 exact);
// The key's first eight characters as compared, packed so that comparing two prefixes as numbers
// orders them as CompareKeysInPlace would, as far as they go: keys of different prefixes differ.
uint64_t KeyPrefix(const unsigned char* key, int16 exact);
// True when the prefix holds its whole key (fewer than eight characters): keys of one such prefix
// are the same key.
inline bool PrefixIsWholeKey(uint64_t prefix) { return (prefix & 0xFF) == 0; }

// A scanned record with its key's prefix. The order of the whole build: key, then data offset (the
// data-file order of equal keys). Data offsets differ between records, so the order is total and
// every sort and merge gives one result.
struct SortKey {
    uint64_t prefix;
    const uint8* record;
};
// In line: the sorts call it millions of times.
inline bool SortsBefore(const SortKey& a, const SortKey& b, int16 exact) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (!PrefixIsWholeKey(a.prefix)) {
        const int16 c = CompareKeysInPlace(ScanRecordKey(a.record), ScanRecordKey(b.record), exact);
        if (c != 0) return c < 0;
    }
    return ScanRecordDataOffset(a.record) < ScanRecordDataOffset(b.record);
}

// ---- Key ranges ----------------------------------------------------------------------------------

// The last merge takes the keys range by range, several ranges at once on worker threads: range j
// holds the records whose key prefix lies in [splitters[j - 1], splitters[j]) (the first and the
// last range open at their ends). Records of one key share their prefix, so a key's group never
// spans two ranges. Every run is cut at the same splitters: cuts[r * Count() + j] is where range j
// begins in run r (bytes from the run's start); the run's length ends its last range.
struct KeyRanges {
    std::vector<uint64_t> splitters;  // ascending, distinct
    std::vector<int32> cuts;          // Count() per run, in the order of the runs

    int32 Count() const { return static_cast<int32>(splitters.size()) + 1; }
    // The byte range of range j in run r (of `runLength` bytes).
    int32 Begin(size_t r, int32 j) const { return cuts[r * size_t(Count()) + size_t(j)]; }
    int32 End(size_t r, int32 j, int32 runLength) const { return j + 1 < Count() ? Begin(r, j + 1) : runLength; }
    // Appends the cuts of a run whose records, in key order, come from `prefixAt(i)` for i below
    // `count` at byte offsets `offsetAt(i)`.
    template <typename PrefixAt, typename OffsetAt>
    void CutRun(int32 count, int32 length, PrefixAt prefixAt, OffsetAt offsetAt) {
        int32 i = 0;
        cuts.push_back(0);
        for (const uint64_t splitter : splitters) {
            // The first record at or above the splitter; records stand by prefix, so halving finds it.
            int32 lo = i, hi = count;
            while (lo < hi) {
                const int32 mid = lo + (hi - lo) / 2;
                if (prefixAt(mid) < splitter)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            i = lo;
            cuts.push_back(i < count ? offsetAt(i) : length);
        }
    }
};

// The prefix range to aim for: about this many scanned bytes of the merge's budget per range, so
// that every worker of a batch has one.
int32 KeyRangeTargetBytes(const IndexBuildLimits& limits);

// ---- Sorted runs -------------------------------------------------------------------------------

// Cuts the data file into runs of consecutive records, each sorted, in the file `runsPath`: their
// extents (with each run's first record number) in `runs`, their cuts at the key ranges (chosen
// from the first run written, for about KeyRangeTargetBytes each) in `ranges`, the number of
// records in `recordCount`. 13 and 14 when the data file or the runs file cannot be opened or
// memory is short, 16 on a read error, 15 when a run cannot be written, 67 for a record of too
// many fields.
[[nodiscard]]
int16 WriteSortedRuns(TrackedBlockPool* pool, const ParseSettings& settings, const char* dataPath,
                      const IndexBuildLimits& limits, int16 exact, const char* runsPath,
                      std::vector<RunExtent>* runs, KeyRanges* ranges, int32* recordCount, int16 status);

// ---- Merging -----------------------------------------------------------------------------------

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

// Merges groups of at most `limits.mergeFanIn` runs into single runs (in files.mergedRuns, then
// exchanged with files.runs) until the last merge can take them all (19 run read, 20 output write);
// the merged runs are cut at the same key ranges.
[[nodiscard]]
int16 MergeRunsToFanIn(TrackedBlockPool* pool, const IndexBuildFiles& files, const IndexBuildLimits& limits,
                       int16 exact, std::vector<RunExtent>* runs, KeyRanges* ranges, int16 status);
