// The back half of the record index build: scanned records are sorted in runs of fixed size,
// the runs are merged two at a time in temporary files until one sorted run remains, the sorted
// records are split into the key directory, key table and record table, an optional second sort
// by record number gives the number table, and the finished file replaces the old index in one
// exchange. Memory stays bounded by the fixed buffers below whatever the size of the data file.
//
// All functions that take a status take it last and return it unchanged when it is not 0.
#pragma once

#include "EngineMemory.h"
#include "FileLayer.h"
#include "PMTypes.h"
#include "RecordIndex.h"

// ---- Buffer sizes ------------------------------------------------------------------------------

constexpr int32 kRunDirectoryBufferSize = 32768;  // idx1, idx3
constexpr int32 kRunBufferSize = 16384;           // a run of scanned records, the merge output
constexpr int32 kTableBufferSize = 32768;         // km, kg, ri, ix
constexpr int32 kNumberRunBufferSize = 16384;     // idx4
constexpr int32 kRunPointerCount = 512;
constexpr int32 kNumberRunEntries = 1365;
constexpr int32 kCopyChunkSize = 32768;
static_assert(kRunBufferSize / 33 <= kRunPointerCount, "the pointers cover a run of the smallest records");
static_assert(kNumberRunEntries * 12 <= kNumberRunBufferSize, "a number run fits its buffer");

// Run directory entry (idx1, idx3): int32 offset of a run in its file, int32 its byte length.
constexpr int32 kRunDirectoryEntrySize = 8;
constexpr ByteInt32 kRdeOffset{0};
constexpr ByteInt32 kRdeLength{4};
// Number entry (idx4): int32 record number, int32 key position, int32 offset in group.
constexpr int32 kNumberRunEntrySize = 12;
constexpr ByteInt32 kNreRecordNumber{0};
constexpr ByteInt32 kNreKeyPosition{4};
constexpr ByteInt32 kNreOffsetInGroup{8};
static_assert(kNreKeyPosition.offset + kNumberEntrySize == kNumberRunEntrySize,
              "a number entry of the index is the last 8 bytes of a run entry");

// ---- Statuses ----------------------------------------------------------------------------------

constexpr int16 kTempPathError = 12;
constexpr int16 kRunWriteError = 15;
constexpr int16 kRunDirectoryFlushError = 17;
constexpr int16 kMergeDirectoryReadError = 18;
constexpr int16 kMergeRunReadError = 19;
constexpr int16 kMergeOutputWriteError = 20;
constexpr int16 kMergeDirectoryWriteError = 21;
constexpr int16 kSortedReadError = 22;
constexpr int16 kRecordTableWriteError = 23;
constexpr int16 kKeyTableWriteError = 24;
constexpr int16 kKeyDirectoryFlushError = 25;
constexpr int16 kCopyReadError = 26;
constexpr int16 kCopyWriteError = 27;
constexpr int16 kCopyNoMemory = 28;
constexpr int16 kHeaderWriteError = 29;
constexpr int16 kExchangeError = 119;
constexpr int16 kNumberEntriesWriteError = 170;
constexpr int16 kNumberDirectoryFlushError = 171;
constexpr int16 kNumberRunReadError = 172;
constexpr int16 kNumberOutputWriteError = 173;
constexpr int16 kNumberDirectoryWriteError = 174;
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

// ---- Temporary files ---------------------------------------------------------------------------

// The folder of `path` plus `name` in a new pool block: an old file of that name is deleted (203)
// and an empty one created (202); 12 when the path cannot be built.
[[nodiscard]]
int16 CreateTempFileBeside(TrackedBlockPool* pool, const char* path, const char* name, char** tempPath,
                           int16 status);
// Deletes the temporary file and frees its path; nothing for a null path.
void DeleteTempFile(TrackedBlockPool* pool, char** tempPath);
[[nodiscard]] int16 ExchangeWithTempFile(const char* tempPath, const char* targetPath, int16 status);
// Appends `count` bytes of `source` from its current position to `destination` in chunks of at
// most 32,768 bytes (26 read, 27 write, 28 memory).
[[nodiscard]] int16 CopyFileBytes(FileDescriptor destination, FileDescriptor source, int32 count, int16 status);

// ---- The build ---------------------------------------------------------------------------------

// Sorts the runs of `runsPath` named by the directory `directoryPath` until one run remains.
// Key runs hold scanned records compared by key (exact when `exactKeys`) and data offset; number
// runs hold 12-byte number entries compared by record number.
[[nodiscard]]
int16 MergeKeyRuns(TrackedBlockPool* pool, const char* directoryPath, const char* runsPath, int16 exactKeys,
                   int16 status);
[[nodiscard]]
int16 MergeNumberRuns(TrackedBlockPool* pool, const char* directoryPath, const char* runsPath, int16 status);

// The temporary files of one build.
struct IndexBuildFiles {
    char* runDirectory = nullptr;     // idx1.tmp
    char* runs = nullptr;             // idx2.tmp
    char* keyDirectory = nullptr;     // km.tmp
    char* keyTable = nullptr;         // kg.tmp
    char* recordTable = nullptr;      // ri.tmp
    char* newIndex = nullptr;         // ix.tmp
    char* numberDirectory = nullptr;  // idx3.tmp, with the number table only
    char* numberRuns = nullptr;       // idx4.tmp, with the number table only
};

// Splits the sorted runs into km, kg and ri (and the number runs), then writes the header and
// the three tables into ix.
[[nodiscard]]
int16 WriteRecordIndex(TrackedBlockPool* pool, const IndexBuildFiles& files, const RecordDefinition* definition,
                       const char* dataPath, int16 encodingFlag, RecordIndexHeader* header, int16 status);
// Appends the number table to ix and rewrites its header.
[[nodiscard]]
int16 AppendNumberTable(TrackedBlockPool* pool, const IndexBuildFiles& files, RecordIndexHeader* header,
                        int16 status);

// The whole build for the source's index path (updated when a new index file is made for the
// definition, and then copied into the definition's `databasePath`). `noDialog` puts the engine
// in its no-dialog state for the build; `alerts` lets the layout check ask; `checkEncoding` runs
// the encoding check on a data path taken from the old index. Negative answers are the user's
// Abort, after which the old index stays as it was.
[[nodiscard]]
int16 BuildRecordIndex(RecordDefinition* definition, OpenDataSource* source, int16 noDialog, int16 alerts,
                       int16 checkEncoding, int16* answer, unsigned char* report, int16 status);
