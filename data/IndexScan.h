// The front half of the record index build: which data file an index is for, the scanner that
// cuts the file into records, fields and keys, and the upkeep of the "Index Files" folder. Whether
// the file can be indexed and agrees with the record definition is DataFileChecks.h.
//
// All functions that take a status take it last and return it unchanged when it is not 0.
// Module-level state (the request's data path, the no-dialog state, the index file list) lives in
// gIndexScanState, reset by InitIndexScanState and FreeIndexScanState.
#pragma once

#include "ByteRecord.h"
#include "EngineMemory.h"
#include "FileLayer.h"
#include "PMTypes.h"
#include "RecordIndex.h"
#include "TextTrim.h"  // ComparePStrings, the key order of the scan and its readers

#include <cstdint>
#include <string>
#include <vector>

// ---- Statuses ----------------------------------------------------------------------------------

// The buffered streams of the scan and of the index build could not open a file, or get their buffer.
constexpr int16 kStreamOpenError = 13;
constexpr int16 kStreamNoMemory = 14;
constexpr int16 kScanReadError = 16;
constexpr int16 kDataFileMissing = 31;
constexpr int16 kIndexCreateError = 32;
constexpr int16 kIndexHeaderWriteError = 50;
constexpr int16 kIndexOpenError = 51;
constexpr int16 kPendingDeletionNoMemory = 61;
constexpr int16 kTooManyFields = 67;
constexpr int16 kCustomDelimiterEmpty = 96;
constexpr int16 kLayoutDetectorNoMemory = 111;
constexpr int16 kDefinitionCopyNoMemory = 112;
constexpr int16 kFileReadOpenError = 205;
constexpr int16 kEncodingUnclassified = 350;

// Answers of the checks. Negative answers are the user's Abort: the build stops without error.
constexpr int16 kAnswerLayoutAbort = -4;
constexpr int16 kAnswerUTF16Abort = -5;
constexpr int16 kAnswerOtherAbort = -6;
constexpr int16 kAnswerEncodingAbort = -7;
constexpr int16 kAnswerNoIndexFile = -2;
constexpr int16 kAnswerBadIndexHeader = -3;

// Creator and type of index and temporary files.
constexpr uint32 kIndexFileCreator = 0x54675874;  // 'TgXt'
constexpr uint32 kIndexFileType = 0x42494E41;     // 'BINA'

constexpr const char* kIndexFilesFolderName = "Index Files";

// The largest data file an index can describe: its data offsets and lengths are int32, so a file
// of 2 GiB or more would wrap them. Such a file is refused before a build begins.
constexpr int64 kMaxIndexedDataFileSize = INT32_MAX;  // 2,147,483,647 bytes

// Limits of the scanner.
constexpr int32 kMaxKeyLength = 64;
constexpr int32 kMaxRecordFields = 1500;
constexpr int32 kScanLookAhead = 64;  // the longest delimiter or qualifier text

// ---- The scanned record (the scanner's output, kept in the sorted runs) ------------------------
//
// int32 length, int32 flags (bit 0: the record holds data), int32 data offset, int32 data length,
// int32 record number, the key (length-prefixed, at most 64 characters) at 20, then int32 field
// count, int32 field-delimiter length and one int32 byte length per field. All little-endian.
constexpr ByteInt32 kScanLength{0};
constexpr ByteInt32 kScanFlags{4};
constexpr ByteInt32 kScanDataOffset{8};
constexpr ByteInt32 kScanDataLength{12};
constexpr ByteInt32 kScanRecordNumber{16};
constexpr int32 kScanKeyOffset = 20;
constexpr int32 kScanFixedSize = 29;  // without the key's characters and the field lengths
constexpr int32 kScanRecordMaxSize = kScanFixedSize + kMaxKeyLength + 4 * kMaxRecordFields;
static_assert(kScanRecordMaxSize == 6093, "the largest scanned record");
constexpr int32 kScanSmallestRecord = kScanFixedSize + 4;
static_assert(kScanSmallestRecord == 33, "an empty key and one field");

inline int32 ScanRecordLength(const uint8* r) { return ReadLittleEndian(r, kScanLength); }
inline const uint8* ScanRecordKey(const uint8* r) { return r + kScanKeyOffset; }
inline int32 ScanRecordDataOffset(const uint8* r) { return ReadLittleEndian(r, kScanDataOffset); }
inline int32 ScanRecordNumber(const uint8* r) { return ReadLittleEndian(r, kScanRecordNumber); }
// The field count, delimiter length and field lengths follow the key.
inline ByteInt32 ScanFieldCountField(const uint8* r) { return ByteInt32{kScanKeyOffset + 1 + r[kScanKeyOffset]}; }
inline ByteInt32 ScanDelimiterLengthField(const uint8* r) { return ByteInt32{kScanKeyOffset + 5 + r[kScanKeyOffset]}; }
inline ByteInt32 ScanFieldLengthField(const uint8* r, int32 field) {
    return ByteInt32{kScanKeyOffset + 9 + r[kScanKeyOffset] + 4 * field};
}

// ---- How a field's value reads -------------------------------------------------------------------
//
// With a one-character qualifier, a field's value leaves out the field's first qualifier and the
// first of every later run of them, and keeps the second of a run (a doubled qualifier is one
// character): '"12"" ruler"' reads as '12" ruler'. Other qualifiers are kept as they stand. The
// field copy of a fetch and the scan's key both read a field through this one rule, so that a
// record is found by its key as the key field's value shows it. Fed one byte at a time, because a
// key field may run over several blocks of the scan.
class FieldUnquoter {
public:
    FieldUnquoter() = default;
    FieldUnquoter(bool strip, uint8 qualifier) : fStrip(strip), fQualifier(qualifier) {}
    // A strip of qualifier `qualifier` (length-prefixed) when it is one character, else none.
    static FieldUnquoter For(const unsigned char* qualifier) {
        const bool one = qualifier && qualifier[0] == 1;
        return FieldUnquoter(one, one ? qualifier[1] : 0);
    }
    // Starts a new field.
    void Restart() {
        fFirst = true;
        fPending = false;
    }
    // True when the next byte of the field belongs to its value.
    bool Keeps(uint8 byte) {
        const bool first = fFirst;
        fFirst = false;
        if (!fStrip || byte != fQualifier) {
            fPending = false;
            return true;
        }
        if (first) return false;
        fPending = !fPending;
        return !fPending;
    }
    // Bytes that hold no qualifier: all of them belong to the value.
    void TakePlain() {
        fFirst = false;
        fPending = false;
    }

private:
    bool fStrip = false;
    uint8 fQualifier = 0;
    bool fFirst = true;
    bool fPending = false;
};

// The qualifier text of a definition's qualifier settings (length-prefixed, 65 bytes): empty when
// the flag is clear, else the text, or the double quote when the text is empty. The scan cuts
// fields by it and values are read by it.
void GetQualifierText(bool flag, const unsigned char* text, unsigned char* qualifier);

// Copies the field's value (FieldUnquoter) to `destination`; returns its length.
int32 UnquoteField(uint8* destination, const uint8* field, int32 length, FieldUnquoter unquoter);

// ---- Parse settings ----------------------------------------------------------------------------

// Built per build from the definition and the layout detection; lives in memory only.
struct ParseSettings {
    unsigned char fieldDelimiter[65] = {};   // length-prefixed
    unsigned char qualifier[65] = {};        // length-prefixed; empty when there is none
    unsigned char recordDelimiter[65] = {};  // length-prefixed
    int16 keyFieldNumber = -1;               // 1-based; -1 when the key field is not in the table
    int16 encodingFlag = 0;                  // 1 when the file is read as UTF-8
    int16 useKeyfieldCase = 1;
};

// The scanner's position in the data file: a buffered reader that keeps at least the look-ahead
// in memory, so that a delimiter is matched whole even when it straddles a refill.
struct ScanInput {
    FileDescriptor file = kNoFile;
    uint8* buffer = nullptr;  // kScanInputBufferSize bytes from the build's pool
    int32 bufferSize = 0;
    int32 start = 0;          // first unread byte in the buffer
    int32 end = 0;            // bytes in the buffer
    int32 fileOffset = 0;     // data-file offset of buffer[start]
    bool endOfFile = false;
    int32 nextRecordNumber = 0;
    bool atStart = true;
};
constexpr int32 kScanInputBufferSize = 32768;
// Makes at least `need` unread bytes available unless the file ends first; returns the number
// available. A failed read sets *status to 16, a file grown past kMaxIndexedDataFileSize 205.
int32 EnsureScanInput(ScanInput* in, int32 need, int16* status);
// Moves past `count` bytes the caller has looked at.
void AdvanceScanInput(ScanInput* in, int32 count);

// One run of scanned records: a byte buffer and the addresses of the records in it.
struct ScanRun {
    uint8* bytes = nullptr;
    int32 capacity = 0;
    int32 used = 0;
    const uint8** records = nullptr;
    int32 maxRecords = 0;
    int32 count = 0;
    bool full = false;
    uint8* pending = nullptr;  // a scanned record that waits for the next run (kScanRecordMaxSize)
    bool hasPending = false;
};

// ---- Module state ------------------------------------------------------------------------------

struct IndexFileEntry {
    std::string path;
    uint32 modDate = 0;
};

struct IndexScanState {
    // A merge started by a module request that supplied a data path.
    bool requestRunWithPath = false;
    std::string requestDataPath;
    // The engine's no-dialog state: nothing may be asked through a file chooser.
    bool noDialog = false;
    // Every file of the "Index Files" folder, newest first, as found by the last refresh.
    std::vector<IndexFileEntry> indexFiles;
    // Index paths queued for deletion (taken by DeleteScheduledIndexFiles).
    std::vector<std::string> pendingDeletions;
};
inline IndexScanState gIndexScanState;

// The data-file path a module request gives for its run (a UTF-8 path that fits a 1,024-byte
// buffer with its zero): while RequestRunActive is set, a data file to be chosen is this one
// instead of one asked for. An empty or null path asks as usual. A path of 1,024 bytes or more is
// refused, never cut: false, and the path set before stays.
[[nodiscard]] bool SetRequestedDataFilePath(const char* path);

void InitIndexScanState();
void FreeIndexScanState();

// ---- Services the scan relies on ---------------------------------------------------------------

// Vendor folder / "PX Tag Display" / "Index Files", creating what is missing. False when the host
// gives no vendor folder or a folder cannot be made.
[[nodiscard]] bool GetIndexFilesFolder(std::string& folder);
// The current time in milliseconds, decimal, into a buffer of at least 21 bytes.
void FormatTimeMillis(char* buffer);
// Deletes every queued index path that still exists inside the "Index Files" folder and carries
// the index signature; anything else is dropped from the queue untouched. 60 when a deletion
// fails (that entry stays queued).
[[nodiscard]] int16 DeleteScheduledIndexFiles(int16 status);

// ---- The scan ----------------------------------------------------------------------------------

// Reads the index file's header; answer -2 when it cannot be opened, -3 when the header is short
// or the data-file date cannot be read; else the header's data path in a new pool block of 1,024
// bytes. A header that names another file than the definition's own data file
// (StoredDataFilePath) gives no data path: the index file may be another definition's, so the
// definition gets a new index file of its own for its data file (the old file is left alone).
// With a data path and `checkEncoding`, CheckDataFileEncoding runs and an abort drops the path.
// Without a data path and with `createAllowed`, CreateIndexForDataFile runs and, unless it was
// cancelled, the index file is created again empty; the answer is then 0.
//
// The definition is passed whole (its name, data type and stored path are read from it), so that
// a definition outside the global set (a temporary one) is checked by what it holds.
[[nodiscard]]
int16 LocateDataFile(TrackedBlockPool* pool, const RecordDefinition* definition, char* indexPath,
                     int16 createAllowed, int16 checkEncoding, char** dataPath, int16* answer,
                     const char* storedDataPath, int16 status);
// Chooses the data file (the path a module-requested run supplied; else the stored data path
// when it names an existing file, also without dialogs; else, with dialogs, the user's choice),
// makes a new index file for it in "Index Files" (its path written into `indexPath`, 1,024 bytes)
// holding only the data path, then refreshes and prunes the folder. A chosen file that cannot be
// indexed (CheckDataFileIndexable) is refused before the old index is queued for deletion.
[[nodiscard]]
int16 CreateIndexForDataFile(TrackedBlockPool* pool, const RecordDefinition* definition, char* indexPath,
                             char** dataPath, int16 queueOld, int16* cancelled, int16* answer,
                             const char* storedDataPath, int16 status);
// Opens the data file for scanning with a buffer from the pool (13 when it cannot be opened, 14
// when memory is short); CloseScanInput closes it.
[[nodiscard]] int16 OpenScanInput(TrackedBlockPool* pool, const char* dataPath, ScanInput* input, int16 status);
void CloseScanInput(TrackedBlockPool* pool, ScanInput* input);
// True when every record of the input has been scanned.
bool ScanInputExhausted(const ScanInput* input);
// Scans records from the input into the run until the run is full or the data ends.
[[nodiscard]]
int16 ScanRecord(const ParseSettings* settings, ScanInput* input, ScanRun* run, int16 status);
// ---- The block scan (the build's road through the data file) -----------------------------------
//
// The same records as ScanRecord, byte for byte, from blocks of the data file the caller reads: a
// record may begin in one block and end in a later one, so only the few bytes that a delimiter or
// qualifier test must see whole are ever carried over. Runs of bytes that cannot begin a delimiter
// or qualifier are taken whole, which makes the scan several times faster than ScanRecord's byte
// by byte matching.

// Receives each scanned record (kScanRecordMaxSize bytes at most) in data-file order; a status
// that is not 0 stops the scan.
class ScannedRecordSink {
public:
    virtual ~ScannedRecordSink() = default;
    virtual int16 Take(const uint8* record, int32 length) = 0;
};

struct BlockScanState {
    int32 fileOffset = 0;  // data-file offset of the next block's first byte
    int32 nextRecordNumber = 0;
    bool atStart = true;
    // The record being scanned, while it runs on into the next block.
    bool inRecord = false;
    bool insideQualifier = false;
    int32 dataOffset = 0;
    int32 dataLength = 0;
    int32 fieldCount = 1;
    int32 delimiterLength = 0;
    int32 flags = 0;
    unsigned char key[kMaxKeyLength + 1] = {};
    FieldUnquoter keyUnquoter;        // the key is the key field's value
    std::vector<int32> fieldLengths;  // kMaxRecordFields
    std::vector<uint8> record;        // the finished record, kScanRecordMaxSize
    bool mayBeginText[256] = {};      // first bytes of the qualifier and the two delimiters
    int32 longestText = 1;            // what a test at one place may need to see
};
void BeginBlockScan(const ParseSettings* settings, BlockScanState* state);
// Scans `block` (`length` bytes from state->fileOffset on). Without `endOfFile`, scanning stops
// where a delimiter or qualifier test would need bytes past the block: *consumed tells how many
// bytes were taken (state->fileOffset has moved on by as many), and the rest (fewer bytes than
// the longest of the three texts) must begin the next block. With `endOfFile` the block is the file's last and every byte is taken. 67 for a record of
// too many fields; a status from the sink is returned as it is.
[[nodiscard]]
int16 ScanBlock(const ParseSettings* settings, BlockScanState* state, const uint8* block, int32 length,
                bool endOfFile, ScannedRecordSink* sink, int32* consumed, int16 status);
// The field-delimiter text of the definition's kind and its qualifier text; 96 for an empty
// custom delimiter.
[[nodiscard]]
int16 GetFieldSeparatorTexts(const RecordDefinition* definition, unsigned char* delimiter, unsigned char* qualifier,
                             int16 status);
bool HasUtf8ByteOrderMark(const uint8* start, const uint8* end);

// Index files upkeep. RefreshIndexFileList gives 1, or 0 when the folder cannot be walked.
[[nodiscard]] int16 RefreshIndexFileList();
// Deletes the oldest index files of the list while more of them than the preferences' maximum
// remain. A file counts, and may be deleted, only when it passes the test of a queued deletion
// (directly inside "Index Files", beginning with the index signature); `justCreated`, the index
// file just made for a build (not signed yet), counts but is never deleted.
void PruneIndexFiles(const char* justCreated = nullptr);

// The definition's own data file (`databaseFullPath`) when it is set and names an existing file,
// else null. An index built for another data file is not this definition's.
const char* StoredDataFilePath(const RecordDefinition* definition);
