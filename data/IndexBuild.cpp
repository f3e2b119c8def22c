#include "IndexBuild.h"

#include "MainPrefsBlock.h"
#include "IndexScan.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "PStrings.h"
#include "Progress.h"
#include "TextTrim.h"
#include "RecordDefinition.h"
#include "SystemServices.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The length of a length-prefixed string read as a C string: a NUL inside ends it.
int32 CTextLength(const unsigned char* text) {
    if (!text) return 0;
    const void* nul = std::memchr(text + 1, 0, text[0]);
    return nul ? static_cast<int32>(static_cast<const unsigned char*>(nul) - (text + 1)) : text[0];
}


// The sort and the merge compare keys millions of times, so they upper-case in place rather than
// on copies (as ComparePStrings does); the order is exactly that of ComparePStrings.
int16 CompareKeysInPlace(const unsigned char* a, const unsigned char* b, int16 exact) {
    const int32 la = CTextLength(a), lb = CTextLength(b);
    const bool fold = (exact & 0xFF) == 0;
    const int32 n = la < lb ? la : lb;
    for (int32 i = 1; i <= n; ++i) {
        unsigned char ca = a[i], cb = b[i];
        if (fold) {
            if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 32);
            if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 32);
        }
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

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

bool StreamHasData(const BufferedStream* s) { return s->readPosition < s->count || s->rangeLeft > 0; }

int32 FileLength(const char* path) {
    int16 osError = 0;
    return FileGetSizeByPath(path, &osError);
}

// ---- Record comparisons --------------------------------------------------------------------------

struct KeyOrder {
    int16 exact;
    bool operator()(const uint8* a, const uint8* b) const {
        const int16 c = CompareKeysInPlace(ScanRecordKey(a), ScanRecordKey(b), exact);
        if (c != 0) return c < 0;
        return ScanRecordDataOffset(a) < ScanRecordDataOffset(b);
    }
};

// ---- Run merging ---------------------------------------------------------------------------------

struct MergeKind {
    int16 directoryRead, runRead, outputWrite, directoryWrite;
    int16 exact;
    bool numbers;  // 12-byte number entries instead of scanned records
    int32 runBufferSize;
};

int32 RecordLengthAt(const MergeKind& kind, const uint8* record) {
    return kind.numbers ? kNumberRunEntrySize : ScanRecordLength(record);
}

// True when b must go before a (a is from the first run, b from the second; on complete
// equality the second run's record goes first).
bool SecondFirst(const MergeKind& kind, const uint8* a, const uint8* b) {
    if (kind.numbers) return ReadLittleEndian(b, kNreRecordNumber) <= ReadLittleEndian(a, kNreRecordNumber);
    const int16 c = CompareKeysInPlace(ScanRecordKey(b), ScanRecordKey(a), kind.exact);
    if (c != 0) return c < 0;
    return ScanRecordDataOffset(b) <= ScanRecordDataOffset(a);
}

// Makes the next whole record of the run readable; false at the run's end.
bool NextRecord(const MergeKind& kind, BufferedStream* s, const uint8** record, int16* status) {
    const int32 header = kind.numbers ? kNumberRunEntrySize : 4;
    *status = StreamFill(s, header, kind.runRead, *status);
    if (*status != 0 || s->count - s->readPosition < header) return false;
    const int32 length = RecordLengthAt(kind, s->buffer + s->readPosition);
    if (length < header || length > s->size) {
        *status = kind.runRead;
        return false;
    }
    *status = StreamFill(s, length, kind.runRead, *status);
    if (*status != 0 || s->count - s->readPosition < length) {
        if (*status == 0) *status = kind.runRead;
        return false;
    }
    *record = s->buffer + s->readPosition;
    return true;
}

[[nodiscard]]
int16 MergeRuns(TrackedBlockPool* pool, const char* directoryPath, const char* runsPath, const char* outputName,
                const MergeKind& kind, int16 status) {
    if (status != 0) return status;
    if (FileLength(directoryPath) <= kRunDirectoryEntrySize) return 0;  // one run or none: sorted
    char* outputPath = nullptr;
    status = CreateTempFileBeside(pool, runsPath, outputName, &outputPath, status);
    BufferedStream *dirIn = nullptr, *dirOut = nullptr, *runA = nullptr, *runB = nullptr, *out = nullptr;
    while (status == 0) {
        status = OpenBufferedStream(pool, directoryPath, kFileReadWrite, kRunDirectoryBufferSize, &dirIn, status);
        status = OpenBufferedStream(pool, directoryPath, kFileReadWrite, kRunDirectoryBufferSize, &dirOut, status);
        status = OpenBufferedStream(pool, runsPath, kFileReadOnly, kind.runBufferSize, &runA, status);
        status = OpenBufferedStream(pool, runsPath, kFileReadOnly, kind.runBufferSize, &runB, status);
        status = OpenBufferedStream(pool, outputPath, kFileReadWrite, kind.runBufferSize, &out, status);
        int16 osError = 0;
        if (status == 0 && FileSetEOF(out->file, 0, &osError, 0) != 0) status = kind.outputWrite;
        const int32 directoryLength = FileLength(directoryPath);
        if (status == 0 && directoryLength < 0) status = kind.directoryRead;
        if (status == 0) StreamBeginRange(dirIn, 0, directoryLength);
        int32 newEntries = 0;
        while (status == 0 && StreamHasData(dirIn)) {
            // The next one or two runs.
            int32 entries[2][2] = {};
            int32 taken = 0;
            while (taken < 2 && status == 0) {
                status = StreamFill(dirIn, kRunDirectoryEntrySize, kind.directoryRead, status);
                if (status != 0 || dirIn->count - dirIn->readPosition < kRunDirectoryEntrySize) break;
                const uint8* e = dirIn->buffer + dirIn->readPosition;
                entries[taken][0] = ReadLittleEndian(e, kRdeOffset);
                entries[taken][1] = ReadLittleEndian(e, kRdeLength);
                dirIn->readPosition += kRunDirectoryEntrySize;
                ++taken;
            }
            if (status != 0 || taken == 0) break;
            StreamBeginRange(runA, entries[0][0], entries[0][1]);
            StreamBeginRange(runB, taken == 2 ? entries[1][0] : 0, taken == 2 ? entries[1][1] : 0);
            const int32 start = StreamTell(out);
            const uint8 *a = nullptr, *b = nullptr;
            bool haveA = NextRecord(kind, runA, &a, &status);
            bool haveB = status == 0 && NextRecord(kind, runB, &b, &status);
            while (status == 0 && (haveA || haveB)) {
                const bool takeB = haveB && (!haveA || SecondFirst(kind, a, b));
                BufferedStream* from = takeB ? runB : runA;
                const uint8* record = takeB ? b : a;
                const int32 length = RecordLengthAt(kind, record);
                status = StreamWrite(out, record, length, kind.outputWrite, status);
                from->readPosition += length;
                if (takeB)
                    haveB = status == 0 && NextRecord(kind, runB, &b, &status);
                else
                    haveA = status == 0 && NextRecord(kind, runA, &a, &status);
            }
            uint8 entry[kRunDirectoryEntrySize];
            WriteLittleEndian(entry, kRdeOffset, start);
            WriteLittleEndian(entry, kRdeLength, StreamTell(out) - start);
            status = StreamWrite(dirOut, entry, kRunDirectoryEntrySize, kind.directoryWrite, status);
            ++newEntries;
        }
        status = StreamFlush(out, kind.outputWrite, status);
        status = StreamFlush(dirOut, kind.directoryWrite, status);
        if (status == 0 && FileSetEOF(dirOut->file, newEntries * kRunDirectoryEntrySize, &osError, 0) != 0)
            status = kind.directoryWrite;
        CloseBufferedStream(pool, dirIn);
        CloseBufferedStream(pool, dirOut);
        CloseBufferedStream(pool, runA);
        CloseBufferedStream(pool, runB);
        CloseBufferedStream(pool, out);
        dirIn = dirOut = runA = runB = out = nullptr;
        status = ExchangeWithTempFile(outputPath, runsPath, status);
        if (status == 0 && newEntries <= 1) break;
    }
    DeleteTempFile(pool, &outputPath);
    return status;
}

// ---- Number runs ---------------------------------------------------------------------------------

struct NumberRunWriter {
    BufferedStream* runs = nullptr;
    BufferedStream* directory = nullptr;
    uint8* entries = nullptr;            // kNumberRunEntries x 12 bytes
    const uint8** pointers = nullptr;    // kNumberRunEntries
    int32 count = 0;
};

[[nodiscard]] int16 FlushNumberRun(NumberRunWriter* w, int16 status) {
    if (status != 0 || w->count == 0) return status;
    std::stable_sort(w->pointers, w->pointers + w->count, [](const uint8* a, const uint8* b) {
        return ReadLittleEndian(a, kNreRecordNumber) < ReadLittleEndian(b, kNreRecordNumber);
    });
    const int32 start = StreamTell(w->runs);
    for (int32 i = 0; i < w->count && status == 0; ++i)
        status = StreamWrite(w->runs, w->pointers[i], kNumberRunEntrySize, kNumberEntriesWriteError, status);
    uint8 entry[kRunDirectoryEntrySize];
    WriteLittleEndian(entry, kRdeOffset, start);
    WriteLittleEndian(entry, kRdeLength, w->count * kNumberRunEntrySize);
    status = StreamWrite(w->directory, entry, kRunDirectoryEntrySize, kNumberDirectoryFlushError, status);
    w->count = 0;
    return status;
}

[[nodiscard]]
int16 AddNumberEntry(NumberRunWriter* w, int32 recordNumber, int32 keyPosition, int32 offsetInGroup, int16 status) {
    if (status != 0) return status;
    if (w->count == kNumberRunEntries) status = FlushNumberRun(w, status);
    if (status != 0) return status;
    uint8* e = w->entries + w->count * kNumberRunEntrySize;
    WriteLittleEndian(e, kNreRecordNumber, recordNumber);
    WriteLittleEndian(e, kNreKeyPosition, keyPosition);
    WriteLittleEndian(e, kNreOffsetInGroup, offsetInGroup);
    w->pointers[w->count++] = e;
    return 0;
}

[[nodiscard]] int16 WriteHeaderAt0(FileDescriptor file, const RecordIndexHeader& header, int16 failure, int16 status) {
    if (status != 0) return status;
    int16 osError = 0;
    if (FileSetPos(file, kFileFromStart, 0, &osError, 0) != 0) return failure;
    int32 count = kIndexHeaderSize;
    if (FileWrite(file, header.Data(), &count, &osError, 0) != 0 || count != kIndexHeaderSize) return failure;
    return 0;
}

}  // namespace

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

int16 MergeKeyRuns(TrackedBlockPool* pool, const char* directoryPath, const char* runsPath, int16 exactKeys,
                   int16 status) {
    const MergeKind kind{kMergeDirectoryReadError, kMergeRunReadError, kMergeOutputWriteError,
                         kMergeDirectoryWriteError, exactKeys, false, kRunBufferSize};
    return MergeRuns(pool, directoryPath, runsPath, "idxout.tmp", kind, status);
}

int16 MergeNumberRuns(TrackedBlockPool* pool, const char* directoryPath, const char* runsPath, int16 status) {
    const MergeKind kind{kMergeDirectoryReadError, kNumberRunReadError, kNumberOutputWriteError,
                         kNumberDirectoryWriteError, 1, true, kNumberRunBufferSize};
    return MergeRuns(pool, directoryPath, runsPath, "sidxout.tmp", kind, status);
}

// ---- Writing the index ---------------------------------------------------------------------------

int16 WriteRecordIndex(TrackedBlockPool* pool, const IndexBuildFiles& files, const RecordDefinition* definition,
                       const char* dataPath, int16 encodingFlag, RecordIndexHeader* header, int16 status) {
    if (status != 0) return status;
    const int16 exact = definition->IsSet(kDefUseKeyfieldCase) ? 1 : 0;
    const MergeKind kind{kSortedReadError, kSortedReadError, 0, 0, exact, false, kRunBufferSize};
    BufferedStream *in = nullptr, *km = nullptr, *kg = nullptr, *ri = nullptr;
    NumberRunWriter numbers;
    status = OpenBufferedStream(pool, files.runs, kFileReadOnly, kRunBufferSize, &in, status);
    status = OpenBufferedStream(pool, files.keyDirectory, kFileReadWrite, kTableBufferSize, &km, status);
    status = OpenBufferedStream(pool, files.keyTable, kFileReadWrite, kTableBufferSize, &kg, status);
    status = OpenBufferedStream(pool, files.recordTable, kFileReadWrite, kTableBufferSize, &ri, status);
    if (files.numberRuns) {
        status = OpenBufferedStream(pool, files.numberRuns, kFileReadWrite, kNumberRunBufferSize, &numbers.runs, status);
        status = OpenBufferedStream(pool, files.numberDirectory, kFileReadWrite, kRunDirectoryBufferSize,
                                    &numbers.directory, status);
        numbers.entries = static_cast<uint8*>(AllocateMemoryBlock(kNumberRunEntries * kNumberRunEntrySize));
        numbers.pointers = static_cast<const uint8**>(AllocateMemoryBlock(kNumberRunEntries * int32(sizeof(uint8*))));
        if (status == 0 && (!numbers.entries || !numbers.pointers)) status = kStreamNoMemory;
    }
    unsigned char groupKey[256] = {};
    bool haveGroup = false;
    int32 groupStart = 0, groupLength = 0, keyPosition = 0;
    auto closeGroup = [&](int16 st) -> int16 {
        if (st != 0 || !haveGroup) return st;
        uint8 keyRecord[kKeyRecordFixedSize + kMaxIndexKeyLength];
        WriteIndexInt32(keyRecord, kKrGroupOffset, groupStart);
        WriteIndexInt32(keyRecord, kKrGroupLength, groupLength);
        std::memcpy(keyRecord + kKrKeyOffset, groupKey, static_cast<size_t>(groupKey[0]) + 1);
        const int32 keyRecordLength = kKeyRecordFixedSize + groupKey[0];
        uint8 directoryEntry[kKeyDirectoryEntrySize];
        WriteIndexInt32(directoryEntry, kKdeKeyRecordOffset, StreamTell(kg));
        WriteIndexInt32(directoryEntry, kKdeKeyRecordLength, keyRecordLength);
        st = StreamWrite(kg, keyRecord, keyRecordLength, kKeyTableWriteError, st);
        st = StreamWrite(km, directoryEntry, kKeyDirectoryEntrySize, kKeyDirectoryFlushError, st);
        ++keyPosition;
        return st;
    };
    if (status == 0) StreamBeginRange(in, 0, FileLength(files.runs));
    const uint8* record = nullptr;
    while (status == 0 && NextRecord(kind, in, &record, &status)) {
        const unsigned char* key = ScanRecordKey(record);
        if (!haveGroup || ComparePStrings(key, groupKey, exact) != 0) {
            status = closeGroup(status);
            PStrCopy(groupKey, key);
            haveGroup = true;
            groupStart = StreamTell(ri);
            groupLength = 0;
        }
        // The record entry is the scanned record without its key.
        const int32 length = ScanRecordLength(record);
        const int32 keyBytes = key[0] + 1;
        const int32 entryLength = length - keyBytes;
        uint8 head[kScanKeyOffset];
        std::memcpy(head, record, kScanKeyOffset);
        WriteIndexInt32(head, kReLength, entryLength);
        if (numbers.runs)
            status = AddNumberEntry(&numbers, ScanRecordNumber(record), keyPosition, groupLength, status);
        status = StreamWrite(ri, head, kScanKeyOffset, kRecordTableWriteError, status);
        status = StreamWrite(ri, record + kScanKeyOffset + keyBytes, length - kScanKeyOffset - keyBytes,
                             kRecordTableWriteError, status);
        groupLength += entryLength;
        in->readPosition += length;
    }
    status = closeGroup(status);
    status = FlushNumberRun(&numbers, status);
    status = StreamFlush(ri, kRecordTableWriteError, status);
    status = StreamFlush(kg, kKeyTableWriteError, status);
    status = StreamFlush(km, kKeyDirectoryFlushError, status);
    if (numbers.runs) {
        status = StreamFlush(numbers.runs, kNumberEntriesWriteError, status);
        status = StreamFlush(numbers.directory, kNumberDirectoryFlushError, status);
    }
    CloseBufferedStream(pool, in);
    CloseBufferedStream(pool, km);
    CloseBufferedStream(pool, kg);
    CloseBufferedStream(pool, ri);
    CloseBufferedStream(pool, numbers.runs);
    CloseBufferedStream(pool, numbers.directory);
    FreeMemoryBlock(numbers.entries);
    FreeMemoryBlock(const_cast<uint8**>(numbers.pointers));
    if (status != 0) return status;

    // Second pass: the header, then the three tables behind it.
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
    header->SetSectionSizes(kmSize, kgSize, riSize, 0);

    FileDescriptor ix = kNoFile;
    int16 osError = 0;
    if (FileOpen(files.newIndex, kFileReadWrite, &ix, &osError, 0) != 0) return kHeaderWriteError;
    if (FileSetEOF(ix, 0, &osError, 0) != 0) status = kHeaderWriteError;
    status = WriteHeaderAt0(ix, *header, kHeaderWriteError, status);
    const char* sections[3] = {files.keyDirectory, files.keyTable, files.recordTable};
    const int32 sizes[3] = {kmSize, kgSize, riSize};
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

int16 AppendNumberTable(TrackedBlockPool* pool, const IndexBuildFiles& files, RecordIndexHeader* header,
                        int16 status) {
    if (status != 0 || !files.numberRuns) return status;
    BufferedStream *in = nullptr, *ix = nullptr;
    status = OpenBufferedStream(pool, files.numberRuns, kFileReadOnly, kNumberRunBufferSize, &in, status);
    status = OpenBufferedStream(pool, files.newIndex, kFileReadWrite, kCopyChunkSize, &ix, status);
    const int32 tableOffset = header->RecordTableOffset() + header->RecordTableSize();
    int16 osError = 0;
    if (status == 0) {
        ix->filePosition = tableOffset;
        StreamBeginRange(in, 0, FileLength(files.numberRuns));
    }
    const MergeKind kind{kNumberAppendReadError, kNumberAppendReadError, 0, 0, 1, true, kNumberRunBufferSize};
    const uint8* entry = nullptr;
    while (status == 0 && NextRecord(kind, in, &entry, &status)) {
        status = StreamWrite(ix, entry + kNreKeyPosition.offset, kNumberEntrySize, kNumberAppendWriteError, status);
        in->readPosition += kNumberRunEntrySize;
    }
    status = StreamFlush(ix, kNumberAppendWriteError, status);
    const int32 end = ix ? StreamTell(ix) : 0;
    if (status == 0 && FileSetEOF(ix->file, end, &osError, 0) != 0) status = kNumberAppendWriteError;
    if (status == 0) {
        int32 length = 0;
        if (FileGetEOF(ix->file, &length, &osError, 0) != 0) status = kNumberLengthError;
        else header->SetSectionSizes(header->KeyDirectorySize(), header->KeyTableSize(), header->RecordTableSize(),
                                     length - tableOffset);
    }
    if (ix) status = WriteHeaderAt0(ix->file, *header, kNumberHeaderWriteError, status);
    CloseBufferedStream(pool, in);
    CloseBufferedStream(pool, ix);
    return status;
}

// ---- The build -----------------------------------------------------------------------------------

namespace {

[[nodiscard]]
int16 CreateBuildFiles(TrackedBlockPool* pool, const char* indexPath, bool withNumbers, IndexBuildFiles* files,
                       int16 status) {
    status = CreateTempFileBeside(pool, indexPath, "idx1.tmp", &files->runDirectory, status);
    status = CreateTempFileBeside(pool, indexPath, "idx2.tmp", &files->runs, status);
    status = CreateTempFileBeside(pool, indexPath, "km.tmp", &files->keyDirectory, status);
    status = CreateTempFileBeside(pool, indexPath, "kg.tmp", &files->keyTable, status);
    status = CreateTempFileBeside(pool, indexPath, "ri.tmp", &files->recordTable, status);
    status = CreateTempFileBeside(pool, indexPath, "ix.tmp", &files->newIndex, status);
    if (withNumbers) {
        status = CreateTempFileBeside(pool, indexPath, "idx3.tmp", &files->numberDirectory, status);
        status = CreateTempFileBeside(pool, indexPath, "idx4.tmp", &files->numberRuns, status);
    }
    return status;
}

void DeleteBuildFiles(TrackedBlockPool* pool, IndexBuildFiles* files) {
    for (char** path : {&files->runDirectory, &files->runs, &files->keyDirectory, &files->keyTable,
                        &files->recordTable, &files->newIndex, &files->numberDirectory, &files->numberRuns})
        DeleteTempFile(pool, path);
}

// Scans the data file into sorted runs in idx2 with their directory in idx1.
[[nodiscard]]
int16 WriteSortedRuns(TrackedBlockPool* pool, const RecordDefinition* definition, const char* dataPath,
                      const IndexBuildFiles& files, int16* encodingFlag, int16 status) {
    if (status != 0) return status;
    ParseSettings settings;
    status = DetectDataFileLayout(pool, definition, dataPath, &settings, encodingFlag, status);
    ScanInput input;
    status = OpenScanInput(pool, dataPath, &input, status);
    if (status != 0) return status;
    BufferedStream *directory = nullptr, *runs = nullptr;
    status = OpenBufferedStream(pool, files.runDirectory, kFileReadWrite, kRunDirectoryBufferSize, &directory, status);
    status = OpenBufferedStream(pool, files.runs, kFileReadWrite, kRunBufferSize, &runs, status);
    ScanRun run;
    run.capacity = kRunBufferSize;
    run.maxRecords = kRunPointerCount;
    run.bytes = static_cast<uint8*>(AllocTrackedBlock(kRunBufferSize, pool));
    run.pending = static_cast<uint8*>(AllocTrackedBlock(kScanRecordMaxSize, pool));
    // Staging buffer and pointer array come from the memory service and go before the step ends.
    uint8* staging = static_cast<uint8*>(AllocateMemoryBlock(kRunBufferSize));
    run.records = static_cast<const uint8**>(AllocateMemoryBlock(kRunPointerCount * int32(sizeof(uint8*))));
    if (status == 0 && (!run.bytes || !run.pending || !staging || !run.records)) status = kStreamNoMemory;
    const KeyOrder order{settings.useKeyfieldCase};
    while (status == 0) {
        run.used = 0;
        run.count = 0;
        status = ScanRecord(&settings, &input, &run, status);
        if (status != 0 || run.count == 0) break;
        // Records come in data-file order, so a stable sort by key keeps equal keys in that order.
        std::stable_sort(run.records, run.records + run.count, order);
        int32 used = 0;
        for (int32 i = 0; i < run.count; ++i) {
            const int32 length = ScanRecordLength(run.records[i]);
            std::memcpy(staging + used, run.records[i], static_cast<size_t>(length));
            used += length;
        }
        uint8 entry[kRunDirectoryEntrySize];
        WriteLittleEndian(entry, kRdeOffset, StreamTell(runs));
        WriteLittleEndian(entry, kRdeLength, used);
        status = StreamWrite(runs, staging, used, kRunWriteError, status);
        status = StreamWrite(directory, entry, kRunDirectoryEntrySize, kRunDirectoryFlushError, status);
        if (!run.hasPending && ScanInputExhausted(&input)) break;
    }
    status = StreamFlush(runs, kRunWriteError, status);
    status = StreamFlush(directory, kRunDirectoryFlushError, status);
    CloseBufferedStream(pool, directory);
    CloseBufferedStream(pool, runs);
    FreeMemoryBlock(staging);
    FreeMemoryBlock(const_cast<uint8**>(run.records));
    FreeTrackedBlock(run.bytes, pool);
    FreeTrackedBlock(run.pending, pool);
    CloseScanInput(pool, &input);
    return status;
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

void ShowProgress(int16 percent) {
    unsigned char text[256];
    GetMessagePStr(text, kMsgBuildingIndex);
    (void)UpdateProgressDialog(text, percent, 1, 0, 0, 0);  // given 0 it answers 0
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
        int16 encodingFlag = 0;
        auto header = std::make_unique<RecordIndexHeader>();
        const int16 exact = definition->IsSet(kDefUseKeyfieldCase) ? 1 : 0;
        status = WriteSortedRuns(&pool, definition, dataPath, files, &encodingFlag, status);
        if (status == 0) ShowProgress(20);
        status = MergeKeyRuns(&pool, files.runDirectory, files.runs, exact, status);
        if (status == 0) ShowProgress(40);
        status = WriteRecordIndex(&pool, files, definition, dataPath, encodingFlag, header.get(), status);
        if (status == 0) ShowProgress(60);
        if (files.numberRuns) status = MergeNumberRuns(&pool, files.numberDirectory, files.numberRuns, status);
        if (status == 0) ShowProgress(80);
        status = AppendNumberTable(&pool, files, header.get(), status);
        if (status == 0) ShowProgress(100);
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
    DelayTicks(8);
    (void)UpdateProgressDialog(nullptr, -1, 1, 0, 0, 0);  // given 0 it answers 0
    return status;
}
