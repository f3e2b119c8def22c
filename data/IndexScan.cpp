/*
 * Turns delimited text into length-prefixed scanned records and looks after the index files built
 * from them. Two scanners apply the same separator rules and write the same record layout:
 * ScanRecord pulls bytes through a ScanInput window into a ScanRun, while ScanBlock is fed blocks
 * by its caller and hands finished records to a sink, carrying an unfinished one over in
 * BlockScanState. LocateDataFile takes the data path from an index header and otherwise goes to
 * CreateIndexForDataFile, which settles on a data file, removes the old index, writes a bare
 * header and prunes the folder. The requested path, the deletion queue and the list of index files
 * live in gIndexScanState.
 */
#include "IndexScan.h"

#include "DataFileChecks.h"
#include "DataSource.h"

#include "EngineState.h"
#include "MainPrefsBlock.h"
#include "DefinitionSet.h"
#include "FileChoosers.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "PMString.h"
#include "PStrings.h"
#include "PathUtils.h"
#include "PluginFolders.h"
#include "RecordDefinition.h"
#include "SystemServices.h"
#include "TextTrim.h"
#include "VendorFolder.h"


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr uint32 kDefaultMaxIndexFiles = 100;

// Message numbers of the questions and names.
constexpr int16 kMsgChooseDataFile = 14;
// The question reads as message 14, the definition's name, then this message.
constexpr int16 kMsgChooseDataFileEnd = 17;

// An empty text never matches, which is how a missing qualifier switches quoting off. `available`
// must come from EnsureScanInput; a separator cut short by the end of the data does not match
// either and is scanned as ordinary bytes.
bool MatchesAt(const ScanInput* in, int32 available, const unsigned char* text) {
    const int32 n = text[0];
    if (n == 0 || n > available) return false;
    return std::memcmp(in->buffer + in->start, text + 1, static_cast<size_t>(n)) == 0;
}

// Takes the next byte of the key field into the key when the field's value holds it, while the key
// is shorter than its limit.
void TakeKeyByte(unsigned char* key, FieldUnquoter* unquoter, uint8 byte) {
    // The unquoter is asked before the key's length is tested, so it goes on following the field
    // after the key is full. key[0] is the length byte, so the array needs kMaxKeyLength + 1
    // bytes.
    if (unquoter->Keeps(byte) && key[0] < kMaxKeyLength) key[++key[0]] = byte;
}

}  // namespace

// ---- The scan input ----------------------------------------------------------------------------

int32 EnsureScanInput(ScanInput* in, int32 need, int16* status) {
    // Returns the number of unread bytes, which may be more than `need`, and is less only at the
    // end of the file or after a failure. `need` must fit in bufferSize, because the loop can fill
    // no more than the buffer.
    if (in->end - in->start >= need || in->endOfFile) return in->end - in->start;
    const int32 left = in->end - in->start;
    // The unread tail moves to the front to free the rest of the buffer. With start 65000 and end
    // 65010, ten bytes move and the next read begins at position 10. The two ranges can overlap,
    // hence memmove.
    if (in->start > 0 && left > 0) std::memmove(in->buffer, in->buffer + in->start, static_cast<size_t>(left));
    in->start = 0;
    in->end = left;
    while (in->end < need && !in->endOfFile) {
        // Asks for the whole free space rather than the missing bytes, so that most calls return
        // at the first test without reading.
        int32 count = in->bufferSize - in->end;
        int16 osError = 0;
        if (FileRead(in->file, in->buffer + in->end, &count, &osError, 0) != 0) {
            *status = kScanReadError;
            // Marking the end on a failure keeps later calls from reading again. The end flag
            // therefore does not prove the file was read whole; callers have to look at the status
            // as well.
            in->endOfFile = true;
            break;
        }
        // The last bytes may arrive together with the end-of-file report. They are still added to
        // `end` below, so the flag means that no more can be read, not that nothing is left to
        // scan.
        if (count == 0 || osError == kOSErrorEndOfFile) in->endOfFile = true;
        // fileOffset belongs to the byte at `start`, so adding the unread bytes and the new count
        // gives how far into the file the reading has come. The sum is made in 64 bits because it
        // could pass the int32 range, and it is tested before `end` moves, so refused bytes never
        // become visible.
        if (int64{in->fileOffset} + in->end - in->start + count > kMaxIndexedDataFileSize) {
            *status = RefuseDataFileTooLong(int64{in->fileOffset} + in->end - in->start + count);
            in->endOfFile = true;
            break;
        }
        in->end += count;
    }
    return in->end - in->start;
}

// Moves both positions together, which keeps fileOffset the file position of the byte at `start`.
// Nothing is checked here: `count` must not exceed what EnsureScanInput last returned.
void AdvanceScanInput(ScanInput* in, int32 count) {
    in->start += count;
    in->fileOffset += count;
}

// ---- Module state --------------------------------------------------------------------------------

bool SetRequestedDataFilePath(const char* path) {
    // A null or empty path withdraws the request. A path that would not fit a kPathBufferSize
    // buffer with its terminator is refused, and the earlier request stays; CreateIndexForDataFile
    // would otherwise cut it when copying it out.
    const std::size_t length = path ? std::strlen(path) : 0;
    if (length >= static_cast<std::size_t>(kPathBufferSize)) return false;
    gIndexScanState.requestRunWithPath = length != 0;
    gIndexScanState.requestDataPath.assign(path ? path : "", length);
    return true;
}

// Starting and ending both put back a default state. Deletions still queued are forgotten and
// their files stay on disk.
void InitIndexScanState() { gIndexScanState = IndexScanState{}; }
void FreeIndexScanState() { gIndexScanState = IndexScanState{}; }

// ---- Services ------------------------------------------------------------------------------------

bool GetIndexFilesFolder(std::string& folder) { return GetPluginDataFolder(folder, kIndexFilesFolderName) == 0; }

// The buffer must hold 21 bytes: a 64-bit number has up to 20 digits, plus the terminator. For 5
// seconds and 250000 microseconds the text is "5250".
void FormatTimeMillis(char* buffer) {
    TimeOfDayRecord now{};
    GetTimeOfDay(&now);
    const unsigned long long millis =
        static_cast<unsigned long long>(static_cast<uint32>(now.seconds)) * 1000ull + static_cast<unsigned long long>(now.microseconds / 1000);
    std::snprintf(buffer, 21, "%llu", millis);
}


namespace {

// The "Index Files" folder as a canonical path, empty when there is none.
fs::path CanonicalIndexFilesFolder() {
    // Resolving links and dots lets IsIndexFileOfOurs compare folders however a path was spelled.
    // The empty result of a failure makes that test refuse every file, so nothing gets deleted.
    std::string folder;
    if (!GetIndexFilesFolder(folder)) return fs::path();
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(folder, error);
    return error ? fs::path() : canonical;
}

// An index file of ours lies directly inside "Index Files" and begins with the index signature.
bool IsIndexFileOfOurs(const std::string& path, const fs::path& indexFilesFolder) {
    if (indexFilesFolder.empty() || !FileExists(path.c_str())) return false;
    std::error_code error;
    // The parent is taken after the path is resolved, so a link inside the folder that leads to a
    // file elsewhere fails, as does a file in a subfolder.
    const fs::path parent = fs::weakly_canonical(fs::path(path), error).parent_path();
    if (error || parent != indexFilesFolder) return false;
    uint8 head[4] = {};
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    if (FileOpen(path.c_str(), kFileReadOnly, &file, &osError, 0) != 0) return false;
    int32 count = 4;
    const int16 read = FileRead(file, head, &count, &osError, 0);
    // Closed before the result is worked out, since the callers delete the file as soon as the
    // answer is yes.
    FileClose(file);
    return read == 0 && count == 4 && std::memcmp(head, kIndexSignatureBytes, 4) == 0;
}

}  // namespace

// An entry leaves the queue after its file was deleted or was found not to be ours. A failed
// deletion returns at once with that entry still in front, so the next call tries it again before
// the later ones.
int16 DeleteScheduledIndexFiles(int16 status) {
    if (status != 0) return status;
    const fs::path folder = CanonicalIndexFilesFolder();
    auto& queue = gIndexScanState.pendingDeletions;
    while (!queue.empty()) {
        const std::string path = queue.front();
        // An open source holding this index must let go of it before the file goes.
        CloseDataSourcesWithIndexPath(path.c_str());
        // Only an index file of ours is ever deleted. A definition whose index path was edited to
        // name some other file must not cost the user that file.
        if (IsIndexFileOfOurs(path, folder)) {
            int16 osError = 0;
            if (FileDelete(path.c_str(), &osError, 0) != 0) return kIndexDeleteError;
        }
        queue.erase(queue.begin());
    }
    return 0;
}

// ---- How a field's value reads -------------------------------------------------------------------

int32 UnquoteField(uint8* destination, const uint8* field, int32 length, FieldUnquoter unquoter) {
    // The unquoter is a copy, so the caller's keeps its state. At most `length` bytes are written,
    // without a terminator, and the write position never passes the read position, so the
    // destination may be the field itself.
    unquoter.Restart();
    int32 out = 0;
    for (int32 i = 0; i < length; ++i)
        if (unquoter.Keeps(field[i])) destination[out++] = field[i];
    return out;
}

// ---- Separators ----------------------------------------------------------------------------------

bool HasUtf8ByteOrderMark(const uint8* start, const uint8* end) {
    // Fewer than three bytes give false, even if they begin a mark. Both scanners therefore gather
    // three bytes, unless the file is shorter, before they ask.
    return start && end - start >= 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF;
}

// Both results are Pascal strings and stay untouched when the status is already set. A file type
// not listed here, as well as tab itself, gives the tab.
int16 GetFieldSeparatorTexts(const RecordDefinition* definition, unsigned char* delimiter, unsigned char* qualifier,
                             int16 status) {
    if (status != 0) return status;
    delimiter[0] = 0;
    qualifier[0] = 0;
    switch (definition->Get(kDefFileType)) {
        case kFieldDelimiterComma: CStrToPStr(delimiter, ","); break;
        case kFieldDelimiterSpace: CStrToPStr(delimiter, " "); break;
        case kFieldDelimiterSemicolon: CStrToPStr(delimiter, ";"); break;
        case kFieldDelimiterCaret: CStrToPStr(delimiter, "^"); break;
        case kFieldDelimiterCustom:
            // An empty text matches nowhere, so accepting it would turn each record into a single
            // field.
            if (definition->Text(kDefFDelimiter)[0] == 0) return kCustomDelimiterEmpty;
            PStrCopyLimited(delimiter, definition->Text(kDefFDelimiter), 65);
            break;
        default: CStrToPStr(delimiter, "\t"); break;
    }
    GetQualifierText(definition->IsSet(kDefTextQualifierFlag), definition->Text(kDefTextQualifier), qualifier);
    return 0;
}

// With the flag off the qualifier stays empty, and the scanners then treat no byte as a quote.
// With the flag on but no text given, the double quote is used.
void GetQualifierText(bool flag, const unsigned char* text, unsigned char* qualifier) {
    qualifier[0] = 0;
    if (!flag) return;
    if (text && text[0] != 0)
        PStrCopyLimited(qualifier, text, 65);
    else
        CStrToPStr(qualifier, "\"");
}

// ---- Record scan ---------------------------------------------------------------------------------

int16 OpenScanInput(TrackedBlockPool* pool, const char* dataPath, ScanInput* input, int16 status) {
    // The buffer is taken first and given back if the file cannot be opened, so after a failure
    // there is nothing to close. A successful open must be paired with CloseScanInput on the same
    // pool.
    if (status != 0) return status;
    *input = ScanInput{};
    input->buffer = static_cast<uint8*>(AllocTrackedBlock(kScanInputBufferSize, pool));
    if (!input->buffer) return kStreamNoMemory;
    input->bufferSize = kScanInputBufferSize;
    int16 osError = 0;
    if (FileOpen(dataPath, kFileReadOnly, &input->file, &osError, 0) != 0) {
        FreeTrackedBlock(input->buffer, pool);
        input->buffer = nullptr;
        return kStreamOpenError;
    }
    return 0;
}

void CloseScanInput(TrackedBlockPool* pool, ScanInput* input) {
    FileClose(input->file);
    input->file = kNoFile;
    FreeTrackedBlock(input->buffer, pool);
    input->buffer = nullptr;
}

// Both halves are needed: the end may be known while its last bytes wait in the buffer, and an
// empty buffer may just need another read.
bool ScanInputExhausted(const ScanInput* input) { return input->endOfFile && input->start == input->end; }

namespace {

// Places a finished record in the run, or keeps it pending and marks the run full.
void PlaceRecord(ScanRun* run, const uint8* record) {
    // A record that does not fit is kept whole for the next run, so none is lost or split. With a
    // capacity of 100, 80 bytes used and a record of 33, the sum of 113 is too large: the record
    // stays pending and the run is full.
    const int32 length = ScanRecordLength(record);
    if (run->used + length > run->capacity || run->count >= run->maxRecords) {
        // ScanRecord scans straight into `pending`, so the record is often there already; memcpy
        // must not copy a block onto itself.
        if (record != run->pending) std::memcpy(run->pending, record, static_cast<size_t>(length));
        run->hasPending = true;
        run->full = true;
        return;
    }
    std::memcpy(run->bytes + run->used, record, static_cast<size_t>(length));
    // The entries point into run->bytes, so that block must not move or be reused while they are
    // needed.
    run->records[run->count++] = run->bytes + run->used;
    run->used += length;
    run->hasPending = false;
}

// Scans one record into `out`; false when the data has ended before it began.
bool ScanOneRecord(const ParseSettings* s, ScanInput* in, uint8* out, int32* fieldLengths, int16* status) {
    // Done once for each input. Skipping the mark also moves fileOffset, so the first record then
    // starts at offset 3 and the mark does not end up in its first field. With another
    // encodingFlag the three bytes are data.
    if (in->atStart) {
        in->atStart = false;
        const int32 available = EnsureScanInput(in, 3, status);
        if (s->encodingFlag == 1 && HasUtf8ByteOrderMark(in->buffer + in->start, in->buffer + in->start + available))
            AdvanceScanInput(in, 3);
    }
    // Asked before a record begins, so a file ending in a record delimiter gets no extra empty
    // record. An empty line in between does become a record, with data length 0 and without
    // kRecordHasData.
    if (EnsureScanInput(in, 1, status) == 0) return false;
    // Kept as a file offset because positions in the buffer shift whenever EnsureScanInput moves
    // the unread bytes.
    const int32 dataOffset = in->fileOffset;
    int32 dataLength = 0;  // up to the end of the last field
    int32 fieldCount = 1;
    int32 delimiterLength = 0;
    int32 flags = 0;
    bool insideQualifier = false;
    unsigned char key[kMaxKeyLength + 1] = {};
    FieldUnquoter keyUnquoter = FieldUnquoter::For(s->qualifier);
    fieldLengths[0] = 0;
    while (*status == 0) {
        // Several bytes are requested, not one, so that a separator crossing the edge of the
        // buffered data can be compared whole.
        const int32 available = EnsureScanInput(in, kScanLookAhead, status);
        if (available == 0) break;
        // The qualifier is tested first because it counts inside and outside quotes. A doubled one
        // toggles twice and changes nothing. For "a,b",c with the quotes in the data, the inner
        // comma is data: the fields are 5 and 1 bytes long and the data length is 7.
        if (MatchesAt(in, available, s->qualifier)) {
            if (fieldCount == s->keyFieldNumber)
                for (int32 i = 1; i <= s->qualifier[0]; ++i) TakeKeyByte(key, &keyUnquoter, s->qualifier[i]);
            // Field lengths count raw bytes, qualifiers included. Together with the delimiters
            // they add up to the data length, which is what lets a field be located in the file.
            fieldLengths[fieldCount - 1] += s->qualifier[0];
            dataLength = in->fileOffset + s->qualifier[0] - dataOffset;
            insideQualifier = !insideQualifier;
            flags |= kRecordHasData;
            AdvanceScanInput(in, s->qualifier[0]);
            continue;
        }
        // The record delimiter goes before the field delimiter, so it wins where both would match.
        if (!insideQualifier && MatchesAt(in, available, s->recordDelimiter)) {
            AdvanceScanInput(in, s->recordDelimiter[0]);
            break;
        }
        if (!insideQualifier && MatchesAt(in, available, s->fieldDelimiter)) {
            delimiterLength = s->fieldDelimiter[0];
            AdvanceScanInput(in, delimiterLength);
            // Refusing here keeps fieldLengths within its array; a record can have at most
            // kMaxRecordFields - 1 fields.
            if (fieldCount + 1 >= kMaxRecordFields) {
                *status = kTooManyFields;
                break;
            }
            fieldLengths[fieldCount++] = 0;
            // Counts the delimiter just passed, so an empty last field lies within the data: "a,"
            // has two fields and length 2. The record delimiter is left out, because that branch
            // does not touch the length.
            dataLength = in->fileOffset - dataOffset;
            continue;
        }
        if (fieldCount == s->keyFieldNumber) TakeKeyByte(key, &keyUnquoter, in->buffer[in->start]);
        ++fieldLengths[fieldCount - 1];
        flags |= kRecordHasData;
        AdvanceScanInput(in, 1);
        dataLength = in->fileOffset - dataOffset;
    }
    // A failed record writes nothing to `out` and uses up no record number.
    if (*status != 0) return false;
    const int32 length = kScanFixedSize + key[0] + 4 * fieldCount;
    WriteLittleEndian(out, kScanLength, length);
    WriteLittleEndian(out, kScanFlags, flags);
    WriteLittleEndian(out, kScanDataOffset, dataOffset);
    WriteLittleEndian(out, kScanDataLength, dataLength);
    WriteLittleEndian(out, kScanRecordNumber, in->nextRecordNumber++);
    // The positions after the key depend on its length and are worked out from the record itself,
    // so the key and its length byte must be in place before the field count, delimiter length and
    // field lengths are written.
    std::memcpy(out + kScanKeyOffset, key, static_cast<size_t>(key[0]) + 1);
    WriteLittleEndian(out, ScanFieldCountField(out), fieldCount);
    WriteLittleEndian(out, ScanDelimiterLengthField(out), delimiterLength);
    for (int32 f = 0; f < fieldCount; ++f) WriteLittleEndian(out, ScanFieldLengthField(out, f), fieldLengths[f]);
    return true;
}

}  // namespace

// Adds records until the run is full, the data ends or something fails. A return of 0 with `full`
// still false means the data has ended. The run's used bytes and count are not reset here: the
// caller empties the run before asking for the next one.
int16 ScanRecord(const ParseSettings* settings, ScanInput* input, ScanRun* run, int16 status) {
    if (status != 0) return status;
    run->full = false;
    // The record left over from the previous run goes first, which keeps records in file order. If
    // it still does not fit it stays pending, so a run must have room for the largest record.
    if (run->hasPending) {
        PlaceRecord(run, run->pending);
        if (run->full) return status;
    }
    std::vector<int32> fieldLengths(kMaxRecordFields);
    while (status == 0 && !run->full) {
        if (!ScanOneRecord(settings, input, run->pending, fieldLengths.data(), &status)) break;
        PlaceRecord(run, run->pending);
    }
    return status;
}

// ---- Block scan ----------------------------------------------------------------------------------

void BeginBlockScan(const ParseSettings* settings, BlockScanState* state) {
    // Must run before the first ScanBlock of a file. The buffers are sized here once and reused
    // for each record. The separator tables come from these settings, so ScanBlock has to be given
    // the same ones.
    state->fileOffset = 0;
    state->nextRecordNumber = 0;
    state->atStart = true;
    state->inRecord = false;
    state->fieldLengths.assign(kMaxRecordFields, 0);
    state->record.assign(kScanRecordMaxSize, 0);
    state->keyUnquoter = FieldUnquoter::For(settings->qualifier);
    // Marks the bytes a separator can begin with, so ScanBlock can pass over the others without
    // comparing. With a double quote, a comma and CR LF, three bytes are marked and longestText is
    // 2.
    std::fill(std::begin(state->mayBeginText), std::end(state->mayBeginText), false);
    state->longestText = 1;
    for (const unsigned char* text : {settings->qualifier, settings->recordDelimiter, settings->fieldDelimiter}) {
        if (text[0] != 0) state->mayBeginText[text[1]] = true;
        state->longestText = std::max<int32>(state->longestText, text[0]);
    }
}

namespace {

bool TextAt(const uint8* at, int32 available, const unsigned char* text) {
    const int32 n = text[0];
    if (n == 1) return available >= 1 && at[0] == text[1];  // the common delimiters, without a call
    return n != 0 && n <= available && std::memcmp(at, text + 1, static_cast<size_t>(n)) == 0;
}

// Just the first field length needs clearing; the others are set to 0 as their fields begin.
// Everything about the open record is kept in the state, so it can go on into a later block.
void StartBlockRecord(BlockScanState* s, int32 dataOffset) {
    s->inRecord = true;
    s->insideQualifier = false;
    s->dataOffset = dataOffset;
    s->dataLength = 0;
    s->fieldCount = 1;
    s->delimiterLength = 0;
    s->flags = 0;
    s->key[0] = 0;
    s->keyUnquoter.Restart();
    s->fieldLengths[0] = 0;
}

// Writes the same layout as ScanOneRecord. The record buffer is overwritten by the next record, so
// the sink has to copy what it wants to keep before it returns.
int16 FinishBlockRecord(BlockScanState* s, ScannedRecordSink* sink) {
    s->inRecord = false;
    uint8* out = s->record.data();
    const int32 length = kScanFixedSize + s->key[0] + 4 * s->fieldCount;
    WriteLittleEndian(out, kScanLength, length);
    WriteLittleEndian(out, kScanFlags, s->flags);
    WriteLittleEndian(out, kScanDataOffset, s->dataOffset);
    WriteLittleEndian(out, kScanDataLength, s->dataLength);
    WriteLittleEndian(out, kScanRecordNumber, s->nextRecordNumber++);
    std::memcpy(out + kScanKeyOffset, s->key, static_cast<size_t>(s->key[0]) + 1);
    WriteLittleEndian(out, ScanFieldCountField(out), s->fieldCount);
    WriteLittleEndian(out, ScanDelimiterLengthField(out), s->delimiterLength);
    for (int32 f = 0; f < s->fieldCount; ++f) WriteLittleEndian(out, ScanFieldLengthField(out, f), s->fieldLengths[f]);
    return sink->Take(out, length);
}

}  // namespace

// The block must start at the first byte not consumed by the call before, so the caller puts the
// unconsumed tail in front of the next one. A last call with endOfFile finishes an open record
// even when its length is 0.
int16 ScanBlock(const ParseSettings* settings, BlockScanState* s, const uint8* block, int32 length, bool endOfFile,
                ScannedRecordSink* sink, int32* consumed, int16 status) {
    *consumed = 0;
    if (status != 0) return status;
    // Offsets are int32: a file that grew past the limit while it was read is refused, not wrapped.
    if (int64{s->fileOffset} + length > kMaxIndexedDataFileSize)
        return RefuseDataFileTooLong(int64{s->fileOffset} + length);
    int32 at = 0;
    // Stops the scan where it stands; the unscanned bytes begin the next block.
    auto stop = [&](int16 result) {
        *consumed = at;
        // During the scan s->fileOffset stays at the block's first byte, so fileOffset + at is the
        // position in the file. It moves on here alone, which is why returns made once the scan
        // has begun go through this helper.
        s->fileOffset += at;
        return result;
    };
    if (s->atStart) {
        // Too few bytes to recognise a byte order mark: nothing is consumed and the caller must
        // come back with more, or with endOfFile set.
        if (!endOfFile && length < 3) return stop(0);
        s->atStart = false;
        if (settings->encodingFlag == 1 && HasUtf8ByteOrderMark(block, block + length)) at = 3;
    }
    const unsigned char* qualifier = settings->qualifier;
    const unsigned char* recordDelimiter = settings->recordDelimiter;
    const unsigned char* fieldDelimiter = settings->fieldDelimiter;
    const int32 keyField = settings->keyFieldNumber;
    while (true) {
        if (!s->inRecord) {
            // The block ended between two records, so nothing is open and no empty record is made
            // after a final delimiter.
            if (at == length) return stop(0);
            StartBlockRecord(s, s->fileOffset + at);
        }
        // One record, until its delimiter, the file's end or the block's.
        while (true) {
            if (at == length) {
                // The block is used up in the middle of a record. Key, field lengths and quote
                // state wait in the state, and the next block carries on from there. At the file's
                // end the record is finished instead, even inside an open qualifier.
                if (!endOfFile) return stop(0);
                status = FinishBlockRecord(s, sink);
                if (status != 0) return stop(status);
                return stop(0);
            }
            // A byte that can begin no separator is data whether or not a qualifier is open, so
            // the whole stretch can be taken without further tests. For "abc," the three letters
            // are taken in one step and the comma is left for the comparisons below.
            if (!s->mayBeginText[block[at]]) {
                // A run of plain bytes of the current field.
                int32 end = at + 1;
                while (end < length && !s->mayBeginText[block[end]]) ++end;
                const int32 count = end - at;
                // The unquoter learns of the plain bytes even when the key is already full, as it
                // does in TakeKeyByte.
                if (s->fieldCount == keyField) s->keyUnquoter.TakePlain();
                if (s->fieldCount == keyField && s->key[0] < kMaxKeyLength) {
                    // The key takes what still fits while the field length counts the whole
                    // stretch: with 3 places left and 10 plain bytes, 3 are copied and the length
                    // grows by 10.
                    const int32 take = std::min(count, kMaxKeyLength - int32(s->key[0]));
                    std::memcpy(s->key + 1 + s->key[0], block + at, static_cast<size_t>(take));
                    s->key[0] = static_cast<unsigned char>(s->key[0] + take);
                }
                s->fieldLengths[s->fieldCount - 1] += count;
                s->flags |= kRecordHasData;
                at = end;
                // Working from file offsets keeps this right across blocks: a record begun at
                // 4090, continued in a block starting at 4096 and read up to its fourth byte, has
                // length 10.
                s->dataLength = s->fileOffset + at - s->dataOffset;
                continue;
            }
            // A delimiter or qualifier is tested whole: with less than the longest text left in
            // the block, the next block decides.
            const int32 available = length - at;
            // With CR LF as delimiter and a CR as the block's last byte, the scan stops before the
            // CR, and the next block begins with the whole pair. At the file's end nothing more
            // can follow, so the remaining bytes are compared as they are.
            if (!endOfFile && available < s->longestText) return stop(0);
            if (TextAt(block + at, available, qualifier)) {
                if (s->fieldCount == keyField)
                    for (int32 i = 1; i <= qualifier[0]; ++i) TakeKeyByte(s->key, &s->keyUnquoter, qualifier[i]);
                s->fieldLengths[s->fieldCount - 1] += qualifier[0];
                s->dataLength = s->fileOffset + at + qualifier[0] - s->dataOffset;
                s->insideQualifier = !s->insideQualifier;
                s->flags |= kRecordHasData;
                at += qualifier[0];
                continue;
            }
            // Same order of tests as in ScanOneRecord; changing it in one scanner alone could make
            // the two cut the same file differently.
            if (!s->insideQualifier && TextAt(block + at, available, recordDelimiter)) {
                at += recordDelimiter[0];
                status = FinishBlockRecord(s, sink);
                if (status != 0) return stop(status);
                break;
            }
            if (!s->insideQualifier && TextAt(block + at, available, fieldDelimiter)) {
                s->delimiterLength = fieldDelimiter[0];
                at += s->delimiterLength;
                // Tested before the next length is stored, because fieldLengths has
                // kMaxRecordFields entries.
                if (s->fieldCount + 1 >= kMaxRecordFields) return stop(kTooManyFields);
                s->fieldLengths[s->fieldCount++] = 0;
                s->dataLength = s->fileOffset + at - s->dataOffset;
                continue;
            }
            // Reached by a byte that could have begun a separator but did not, such as a lone CR
            // when the delimiter is CR LF, or by a delimiter inside quotes. It is ordinary data.
            if (s->fieldCount == keyField) TakeKeyByte(s->key, &s->keyUnquoter, block[at]);
            ++s->fieldLengths[s->fieldCount - 1];
            s->flags |= kRecordHasData;
            ++at;
            s->dataLength = s->fileOffset + at - s->dataOffset;
        }
    }
}

// ---- Data file and index file --------------------------------------------------------------------

int16 CreateIndexForDataFile(TrackedBlockPool* pool, const RecordDefinition* definition, char* indexPath,
                             char** dataPath, int16 queueOld, int16* cancelled, int16* answer,
                             const char* storedDataPath, int16 status) {
    *cancelled = 1;
    *answer = 0;
    *dataPath = nullptr;
    // `cancelled` stays 1 until a data file has been accepted. A return of 0 with it still set
    // means that the user backed out or the encoding check said stop, and the old index has not
    // been touched.
    if (status != 0) return status;
    unsigned char prompt[256], part[256];
    GetMessagePStr(prompt, kMsgChooseDataFile);
    PStrAppend(prompt, definition->Name());
    GetMessagePStr(part, kMsgChooseDataFileEnd);
    PStrAppend(prompt, part);

    std::string path;
    bool mustExistAndCheck = false;
    bool storedOrDialog = false;
    if (gEngineState.RequestRunActive && gIndexScanState.requestRunWithPath) {
        // A requested path leaves storedOrDialog false, so the old index file is not queued for
        // deletion on this way.
        path = gIndexScanState.requestDataPath;
        mustExistAndCheck = true;
    } else if (storedDataPath && storedDataPath[0] && FileExists(storedDataPath)) {
        // The definition's own data file asks nobody: it is taken with or without dialogs.
        path = storedDataPath;
        storedOrDialog = true;
    } else if (gIndexScanState.noDialog) {
        // Without a dialog there is no one to ask; the prompt is a question, never a path.
        return kDataFileMissing;
    } else {
        PMString title;
        PStrToPMString(title, prompt, 0);
        // Data files are delimited text; the second filter lets any file be picked.
        const std::vector<FileFilter> filters = {{"Data Files", "*.txt;*.csv;*.tab"}, {"All Files", "*"}};
        int32 filterIndex = 0;
        if (!FileChoosers::ChooseFileToOpen(title, filters, filterIndex, true, path) || path.empty()) return 0;
        storedOrDialog = true;
        mustExistAndCheck = !(storedDataPath && storedDataPath[0]);
    }
    if (mustExistAndCheck) {
        if (!FileExists(path.c_str())) return kDataFileMissing;
        int16 goOn = 1;
        // A cleared goOn with status 0 is a refusal, not an error; `answer` carries the reply to
        // the caller.
        status = CheckDataFileEncodingFor(definition, path.c_str(), &goOn, answer, status);
        if (status != 0 || !goOn) return status;
    } else {
        // A path that skipped the encoding check (a caller's, or one picked while a caller's was
        // given) is still refused when it cannot be indexed, before the old index goes and the
        // new one names it: the definition keeps the data it works with.
        status = CheckDataFileIndexable(path.c_str(), status);
        if (status != 0) return status;
    }
    *cancelled = 0;
    // The old index goes before the new one is made, since both may have the same name when it
    // comes from the definition. If the deletion fails, indexPath still names the old file.
    if (storedOrDialog && queueOld && indexPath[0]) {
        gIndexScanState.pendingDeletions.push_back(indexPath);
        status = DeleteScheduledIndexFiles(status);
        if (status != 0) return status;
    }

    std::string folder;
    if (!GetIndexFilesFolder(folder)) return kIndexCreateError;
    unsigned char defaultName[256];
    GetMessagePStr(defaultName, kBuiltInDefinitionNameMessage);
    unsigned char fileName[256];
    // Definitions using the built-in name would share one index file, so theirs is named by the
    // MAC address and the time: 0a:1b:2c:3d:4e:5f at 5250 ms gives 0a1b2c3d4e5f5250. Other
    // definitions use their own name and reuse a file already there.
    if (MainPrefs.Get(kPrefUseBuiltInDefinition) != 0 || PStrCompare(definition->Name(), defaultName) == 0) {
        char mac[18] = {};
        GetMacAddressText(mac);
        CStrRemoveChar(':', mac);
        char millis[21] = {};
        FormatTimeMillis(millis);
        CStrToPStr(fileName, (std::string(mac) + millis).c_str());
    } else {
        PStrCopy(fileName, definition->Name());
    }
    char newIndexPath[kPathBufferSize] = {};
    if (!MakeIndexFilePath(folder.c_str(), fileName, newIndexPath)) return kIndexCreateError;
    const std::string newIndex = newIndexPath;

    int16 osError = 0;
    if (!FileExists(newIndex.c_str()) &&
        FileCreate(newIndex.c_str(), kIndexFileCreator, kIndexFileType, &osError, 0) != 0)
        return kIndexCreateError;
    FileDescriptor file = kNoFile;
    if (FileOpen(newIndex.c_str(), kFileReadWrite, &file, &osError, 0) != 0) {
        (void)FileDelete(newIndex.c_str(), &osError, 0);  // the failed open is what is reported
        return kIndexOpenError;
    }
    auto header = std::make_unique<RecordIndexHeader>();
    header->SetDataPath(path.c_str());
    int32 count = kIndexHeaderSize;
    // The file is emptied first, because a reused one could otherwise keep old tables behind the
    // new header. The header is not written when that fails.
    const int16 written = FileSetEOF(file, 0, &osError, 0) == 0 ? FileWrite(file, header->Data(), &count, &osError, 0)
                                                                : kFileWriteError;
    FileClose(file);
    if (written != 0) return kIndexHeaderWriteError;
    // The caller's path changes only once the header is written, so the failures above leave it as
    // it was. The buffer must hold kPathBufferSize bytes; strncpy adds no terminator when the text
    // fills it, so the last byte is set by hand.
    std::strncpy(indexPath, newIndex.c_str(), kPathBufferSize - 1);
    indexPath[kPathBufferSize - 1] = 0;
    (void)RefreshIndexFileList();  // a folder that cannot be walked leaves the list empty
    // Needs the list just refreshed, so that the new file is in it and is counted.
    PruneIndexFiles(newIndex.c_str());

    // The caller gets this block and frees it through the same pool. It is zeroed first, so the
    // copy, one byte short of its size, ends in a terminator.
    char* out = static_cast<char*>(AllocTrackedBlock(kPathBufferSize, pool));
    if (!out) return kDataSourceNoMemory;
    std::memset(out, 0, kPathBufferSize);
    std::strncpy(out, path.c_str(), kPathBufferSize - 1);
    *dataPath = out;
    return 0;
}

// Gives the data path in a pool block the caller owns. Status 0 with a null path means there is no
// data file to work with, and `answer` may say why. When an index is created,
// CreateIndexForDataFile clears the answer noted here and sets its own.
int16 LocateDataFile(TrackedBlockPool* pool, const RecordDefinition* definition, char* indexPath,
                     int16 createAllowed, int16 checkEncoding, char** dataPath, int16* answer,
                     const char* storedDataPath, int16 status) {
    *dataPath = nullptr;
    *answer = 0;
    if (status != 0) return status;
    auto header = std::make_unique<RecordIndexHeader>();
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    std::string headerPath;
    bool foreignIndex = false;
    if (indexPath[0] && FileOpen(indexPath, kFileReadOnly, &file, &osError, 0) == 0) {
        int32 count = kIndexHeaderSize;
        // A failed read stops short, which the count check takes as a bad header.
        (void)FileRead(file, header->Data(), &count, &osError, 0);
        FileClose(file);
        uint32 date = 0;
        // The path is read as a C string, so a damaged header without a terminator must not lead
        // past the field.
        header->Data()[kIdxDataPath.offset + kIdxDataPath.size - 1] = 0;
        const char* stored = header->DataPath();
        const char* own = StoredDataFilePath(definition);
        // The order matters: a short header is ruled out before its path is used. An empty stored
        // path passes the next test; it counts as foreign if the definition has an existing data
        // file, and otherwise leaves headerPath empty. Either way the creation below takes over.
        if (count < kIndexHeaderSize) {
            *answer = kAnswerBadIndexHeader;
        } else if (stored[0] && FileGetModDate(stored, &date) != 0) {
            // The data file named by the header is gone: the user is asked again below.
            *answer = kAnswerBadIndexHeader;
        } else if (own && std::strcmp(own, stored) != 0) {
            foreignIndex = true;
        } else {
            headerPath = stored;
        }
    } else {
        *answer = kAnswerNoIndexFile;
    }
    if (!headerPath.empty()) {
        char* out = static_cast<char*>(AllocTrackedBlock(kPathBufferSize, pool));
        if (!out) return kDataSourceNoMemory;
        std::memset(out, 0, kPathBufferSize);
        std::strncpy(out, headerPath.c_str(), kPathBufferSize - 1);
        if (checkEncoding) {
            int16 goOn = 1;
            status = CheckDataFileEncodingFor(definition, out, &goOn, answer, status);
            // The block is freed on a refusal as well as on an error, and `dataPath` stays null,
            // so the caller has nothing to release.
            if (status != 0 || !goOn) {
                FreeTrackedBlock(out, pool);
                return status;
            }
        }
        *dataPath = out;
        return 0;
    }
    // The caller just wanted to look: no question is asked and no file is made, and `answer` still
    // holds what was found.
    if (!createAllowed) return 0;
    int16 cancelled = 1;
    // An index file that holds another data file is not queued for deletion: it may be the index
    // of the definition whose data it holds.
    status = CreateIndexForDataFile(pool, definition, indexPath, dataPath, foreignIndex ? 0 : 1, &cancelled, answer,
                                    storedDataPath, status);
    if (status != 0 || cancelled || !*dataPath) return status;
    *answer = 0;
    return 0;
}

// Null stands for no definition, no stored path and a file that is gone alike. LocateDataFile then
// has nothing to compare with and accepts the header's path.
const char* StoredDataFilePath(const RecordDefinition* definition) {
    if (!definition) return nullptr;
    const char* stored = definition->CString(kDefDatabaseFullPath);
    return stored[0] && FileExists(stored) ? stored : nullptr;
}

// ---- Index files upkeep --------------------------------------------------------------------------

int16 RefreshIndexFileList() {
    auto& list = gIndexScanState.indexFiles;
    list.clear();
    std::string folder;
    if (!GetIndexFilesFolder(folder)) return 0;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return 0;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return 0;
        const std::string name = it->path().filename().string();
        // Leaving out names with a leading dot also keeps the build's temporary files, which begin
        // with kBuildFilePrefix, off the list.
        if (name.empty() || name[0] == '.' || it->is_directory(error)) continue;
        IndexFileEntry entry;
        entry.path = it->path().string();
        // A file whose date cannot be read is listed with date 0 rather than dropped.
        if (FileGetModDate(entry.path.c_str(), &entry.modDate) != 0) entry.modDate = 0;
        // Newest first; among equal dates the file found first stays first.
        auto place = std::find_if(list.begin(), list.end(),
                                  [&](const IndexFileEntry& e) { return IsFileOlderThan(e.path, entry.path); });
        // Inserting before the first older file keeps the order without a sort: 7 put into 9, 5
        // gives 9, 7, 5. PruneIndexFiles relies on this to find the oldest at the back.
        list.insert(place, entry);
    }
    return 1;
}

void PruneIndexFiles(const char* justCreated) {
    auto& list = gIndexScanState.indexFiles;
    // Preferences never loaded hold 0; that means the default limit, never "delete them all".
    uint32 maximum = MainPrefs.Get(kPrefMaxIndexFiles);
    if (maximum == 0) maximum = kDefaultMaxIndexFiles;
    // Only index files count and only they go, by the same test as a queued deletion: a file the
    // user put into the folder is never deleted. The file just made for a build holds no signature
    // until the build has finished; it counts, and it stays.
    const fs::path folder = CanonicalIndexFilesFolder();
    // Positions in the list, in its newest-first order. With a maximum of 3, the new file and four
    // others of ours, 4 + 1 is over the limit, so the two oldest go.
    std::vector<size_t> indexes;
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (justCreated && list[i].path == justCreated)
            ++kept;
        else if (IsIndexFileOfOurs(list[i].path, folder))
            indexes.push_back(i);
    }
    // Oldest first from the back; erasing from the back keeps the positions in front valid.
    while (!indexes.empty() && indexes.size() + kept > maximum) {
        const size_t oldest = indexes.back();
        indexes.pop_back();
        int16 osError = 0;
        // The position was taken off before the deletion was tried, so a file that cannot be
        // deleted is passed over instead of being tried for ever, and it stays in the list.
        if (FileDelete(list[oldest].path.c_str(), &osError, 0) == 0)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
}
