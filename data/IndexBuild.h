// The back half of the record index build: scanned records are cut into large runs that worker
// threads sort while the scan goes on, every run cut at the same key ranges (data/IndexSort); the
// last merge takes the ranges a batch at a time, worker threads sorting and splitting a range each
// into the key directory, key table and record table; the number table is placed by record number
// in memory windows, and the finished file replaces the old index in one exchange. Memory stays
// below kIndexBuildMemoryCeiling whatever the size of the data file.
//
// Only the sorts and the splitting of ranges run on worker threads, on memory the build hands
// them; every file, progress and alert call stays on the calling thread.
//
// All functions that take a status take it last and return it unchanged when it is not 0.
#pragma once

#include "EngineMemory.h"
#include "FileLayer.h"
#include "PMTypes.h"
#include "RecordIndex.h"

#include <string>

// ---- Sizes and memory --------------------------------------------------------------------------

constexpr int32 kMiB = 1024 * 1024;
// What the build's own buffers may take at most, whatever the size of the data file.
constexpr int32 kIndexBuildMemoryCeiling = 64 * kMiB;

// The build's sizes. The defaults suit large files on a machine of several cores; tests make them
// small so that a few thousand records fill many runs, several merge passes and number windows.
struct IndexBuildLimits {
    int32 readBlockBytes = 8 * kMiB;    // the data file is read in blocks of this size
    int32 runBytes = 1536 * 1024;       // scanned records per sorted run
    int32 sortThreads = 0;              // runs sorted at the same time; 0: by the machine, at most 10
    int32 mergeFanIn = 512;             // runs merged in one pass at most
    int32 mergeBufferBytes = 8 * kMiB;  // the merge's read buffers together; a batch of key ranges
    int32 tableBufferBytes = 1 * kMiB;  // each of the key directory, key table, record table
    int32 numberWindow = 1024 * 1024;   // number entries placed in memory at once (8 bytes each)
    int32 numberBucketBytes = 4 * kMiB; // buffers of the number entries put aside for later windows
};
constexpr int32 kMaxSortThreads = 10;
// The worst case of each phase under the default limits: the scan holds the read block and one
// slot per slice (the records as scanned and as sorted, and a sort entry of 16 bytes for each
// record of the smallest size, 33 bytes); the merge holds a batch of key ranges as read (the merge
// buffer), the workers' room for it (the records' entries and key records, which are no longer
// than the records, and 36 bytes a record of the smallest size for sorting, directory and number
// entries), the read buffers of a range merged through the streams (at least two of the largest
// records for each of as many runs as the fan-in lets through), the three table buffers, a number
// window and the buffers of the later windows. Both hold the runs' cuts at the key ranges (at most
// kMaxKeyRangeCuts of 4 bytes). The phases never overlap, so the larger one is the build's peak.
constexpr IndexBuildLimits kDefaultIndexBuildLimits{};
constexpr int64 kMaxKeyRangeCuts = 1 << 20;
constexpr int64 kLargestScannedRecord = 6093;  // kScanRecordMaxSize (IndexScan.h)
constexpr int64 kScanPhaseBytes =
    kDefaultIndexBuildLimits.readBlockBytes +
    int64{kMaxSortThreads + 1} * (2 * int64{kDefaultIndexBuildLimits.runBytes} + kDefaultIndexBuildLimits.runBytes / 33 * 16) +
    4 * kMaxKeyRangeCuts;
constexpr int64 kMergePhaseBytes = 3 * int64{kDefaultIndexBuildLimits.mergeBufferBytes} +
                                   int64{kDefaultIndexBuildLimits.mergeBufferBytes} / 33 * 36 +
                                   int64{kDefaultIndexBuildLimits.mergeFanIn} * 2 * kLargestScannedRecord +
                                   3 * int64{kDefaultIndexBuildLimits.tableBufferBytes} +
                                   8 * int64{kDefaultIndexBuildLimits.numberWindow} +
                                   kDefaultIndexBuildLimits.numberBucketBytes + 4 * kMaxKeyRangeCuts;
static_assert(kScanPhaseBytes < kIndexBuildMemoryCeiling && kMergePhaseBytes < kIndexBuildMemoryCeiling,
              "the default limits keep the build under its ceiling");
// The limits of the next builds (tests change them; a build reads them at its start).
IndexBuildLimits& IndexBuildTuning();

// A sorted run: its place in the runs file, and the consecutive records of the data file it holds
// (numbered within the run; the first one's number in the file is numberBase).
struct RunExtent {
    int32 offset = 0;
    int32 length = 0;
    int32 firstDataOffset = 0;
    int32 recordCount = 0;
    int32 numberBase = 0;
};

// ---- Statuses ----------------------------------------------------------------------------------

constexpr int16 kTempPathError = 12;
constexpr int16 kRunWriteError = 15;
constexpr int16 kMergeRunReadError = 19;
constexpr int16 kMergeOutputWriteError = 20;
constexpr int16 kSortedReadError = 22;  // the last merge, which feeds the tables
constexpr int16 kRecordTableWriteError = 23;
constexpr int16 kKeyTableWriteError = 24;
constexpr int16 kKeyDirectoryFlushError = 25;
constexpr int16 kCopyReadError = 26;
constexpr int16 kCopyWriteError = 27;
constexpr int16 kCopyNoMemory = 28;
constexpr int16 kHeaderWriteError = 29;
constexpr int16 kExchangeError = 119;
constexpr int16 kNumberEntriesWriteError = 170;
constexpr int16 kNumberLengthError = 175;
constexpr int16 kNumberHeaderWriteError = 176;
constexpr int16 kNumberAppendReadError = 177;
constexpr int16 kNumberAppendWriteError = 178;
constexpr int16 kTempCreateError = 202;
constexpr int16 kTempDeleteError = 203;

// Message of the progress display while building.
constexpr int16 kMsgBuildingIndex = 16;

// ---- Buffered streams --------------------------------------------------------------------------

// A file with one buffer, for writing forward or for reading one range forward.
struct BufferedStream {
    FileDescriptor file = kNoFile;
    int32 filePosition = 0;  // file position of the buffer's first byte
    uint8* buffer = nullptr;
    int32 count = 0;         // bytes in the buffer
    int32 size = 0;
    int32 readPosition = 0;
    bool full = false;
    bool end = false;
    int32 rangeLeft = 0;     // reading: bytes of the range not yet in the buffer
};

// Opens the file (FileLayer permissions), seeks to 0 (13 on failure) and allocates the stream and
// its buffer from the pool (14). On failure nothing stays open.
[[nodiscard]]
int16 OpenBufferedStream(TrackedBlockPool* pool, const char* path, int16 openMode, int32 bufferSize,
                         BufferedStream** stream, int16 status);
void CloseBufferedStream(TrackedBlockPool* pool, BufferedStream* stream);
// Writing: appends through the buffer (`failure` when a write fails or the file would pass 2 GiB,
// its offsets being int32); StreamFlush writes what waits; StreamTell is the write position.
[[nodiscard]]
int16 StreamWrite(BufferedStream* stream, const uint8* bytes, int32 length, int16 failure, int16 status);
[[nodiscard]]
int16 StreamFlush(BufferedStream* stream, int16 failure, int16 status);
int32 StreamTell(const BufferedStream* stream);
// Reading: StreamBeginRange starts on `length` bytes from `offset`; StreamFill makes at least
// `need` bytes readable at readPosition unless the range ends first (the unread bytes move to the
// buffer's start, so a record is always whole in the buffer).
void StreamBeginRange(BufferedStream* stream, int32 offset, int32 length);
[[nodiscard]]
int16 StreamFill(BufferedStream* stream, int32 need, int16 failure, int16 status);
// Makes a run's next whole scanned record readable; false at the run's end or on failure (a
// length no scanned record has is a failure too).
bool NextRunRecord(BufferedStream* stream, const uint8** record, int16 failure, int16* status);
// `count` bytes at `offset` of the file, written or read whole (`failure` otherwise).
[[nodiscard]]
int16 WriteAt(FileDescriptor file, int32 offset, const uint8* bytes, int32 count, int16 failure, int16 status);
[[nodiscard]]
int16 ReadAt(FileDescriptor file, int32 offset, uint8* bytes, int32 count, int16 failure, int16 status);

// ---- Temporary files ---------------------------------------------------------------------------

// The folder of `path` plus `name` in a new pool block: an old file of that name is deleted (203)
// and an empty one created (202); 12 when the path cannot be built.
[[nodiscard]]
int16 CreateTempFileBeside(TrackedBlockPool* pool, const char* path, const char* name, char** tempPath,
                           int16 status);
// Deletes the temporary file and frees its path; nothing for a null path.
void DeleteTempFile(TrackedBlockPool* pool, char** tempPath);
[[nodiscard]] int16 ExchangeWithTempFile(const char* tempPath, const char* targetPath, int16 status);

// The temporary files of one build, all beside the index file. Their names share a stem of the
// build's own (".vrqidx-<process>-<count>-<time>"), so that builds never meet in a name; the lock
// file is held locked while the build runs, and the files of a stem whose lock nobody holds are
// what a stopped build left: the next build in the folder deletes them.
struct IndexBuildFiles {
    std::string stem;
    int lockDescriptor = -1;
    char* lock = nullptr;             // .lock.tmp
    char* runs = nullptr;             // .runs.tmp, the sorted runs
    char* mergedRuns = nullptr;       // .merged.tmp, the output of a merge pass before the last
    char* newIndex = nullptr;         // .ix.tmp, the three tables written in place, then the header
    char* numberEntries = nullptr;    // .numbers.tmp, number entries for later windows
};
constexpr const char* kBuildFilePrefix = ".vrqidx-";

// ---- The build ---------------------------------------------------------------------------------

// The whole build for the source's index path (updated when a new index file is made for the
// definition, and then copied into the definition's `databasePath`); the source holds no open
// index (its caller closed it) and stays open when the old index file is deleted on the way, while
// other open sources naming that file are closed. `noDialog` puts the engine
// in its no-dialog state for the build; `alerts` lets the layout check ask; `checkEncoding` runs
// the encoding check on a data path taken from the old index. Negative answers are the user's
// Abort, after which the old index stays as it was.
[[nodiscard]]
int16 BuildRecordIndex(RecordDefinition* definition, OpenDataSource* source, int16 noDialog, int16 alerts,
                       int16 checkEncoding, int16* answer, unsigned char* report, int16 status);
