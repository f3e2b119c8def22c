#include "IndexScan.h"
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
#include "TextEncoding.h"
#include "TextTrim.h"
#include "VendorFolder.h"


#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Bytes looked at by the encoding check when the preferences give no positive count.
constexpr int32 kDefaultEncodingCheckBytes = 65536;
constexpr int32 kDetectFallbackLimit = 10000;
constexpr int32 kLayoutFieldLimit = 1500;
constexpr uint32 kDefaultMaxIndexFiles = 100;

// Message numbers of the questions and names.
constexpr int16 kMsgChooseDataFile = 14;
constexpr int16 kMsgChooseDataFileEnd = 17;
// Layout differences: the question asked and the report text, one pair per difference.
constexpr int16 kMsgRecordDelimiterDiffers = 39, kReportRecordDelimiterDiffers = 53;
constexpr int16 kMsgFieldDelimiterDiffers = 44, kReportFieldDelimiterDiffers = 54;
constexpr int16 kMsgTooManyFields = 52, kReportTooManyFields = 55;
constexpr int16 kMsgFieldNumberPastRecord = 51, kReportFieldNumberPastRecord = 56;
// Names of the record delimiters (CR, CR LF, LF, unknown) and of the field delimiter kinds.
constexpr int16 kMsgRecordDelimiterNames[] = {40, 41, 42, 43};
constexpr int16 kMsgTabName = 45, kMsgCommaName = 46, kMsgSpaceName = 47, kMsgCaretName = 48,
                kMsgSemicolonName = 49, kMsgUnknownDelimiterName = 50;

bool ConfirmMessage(int16 number, const unsigned char* p1 = nullptr, const unsigned char* p2 = nullptr) {
    unsigned char text[256];
    GetMessagePStr(text, number);
    if (p1 || p2) return ConfirmAlertPStrWithArgs(text, p1, p2, nullptr, 0, 0);
    return ConfirmAlertPStr(text, 0, 0);
}

// Questions are skipped, Continue taken, while a module-request merge runs without alerts.
bool QuestionsSuppressed() { return gEngineState.RequestRunActive && !gEngineState.RequesterWantsAlerts; }

// ---- The scan input ----------------------------------------------------------------------------

// Makes at least `need` unread bytes available unless the file ends first; returns the number
// available. A failed read sets *status to 16.
int32 EnsureInput(ScanInput* in, int32 need, int16* status) {
    if (in->end - in->start >= need || in->endOfFile) return in->end - in->start;
    const int32 left = in->end - in->start;
    if (in->start > 0 && left > 0) std::memmove(in->buffer, in->buffer + in->start, static_cast<size_t>(left));
    in->start = 0;
    in->end = left;
    while (in->end < need && !in->endOfFile) {
        int32 count = in->bufferSize - in->end;
        int16 osError = 0;
        if (FileRead(in->file, in->buffer + in->end, &count, &osError, 0) != 0) {
            *status = kScanReadError;
            in->endOfFile = true;
            break;
        }
        if (count == 0 || osError == kOSErrorEndOfFile) in->endOfFile = true;
        if (int64{in->fileOffset} + in->end - in->start + count > kMaxIndexedDataFileSize) {
            *status = RefuseDataFileTooLong(int64{in->fileOffset} + in->end - in->start + count);
            in->endOfFile = true;
            break;
        }
        in->end += count;
    }
    return in->end - in->start;
}

bool MatchesAt(const ScanInput* in, int32 available, const unsigned char* text) {
    const int32 n = text[0];
    if (n == 0 || n > available) return false;
    return std::memcmp(in->buffer + in->start, text + 1, static_cast<size_t>(n)) == 0;
}

// Takes the next byte of the key field into the key when the field's value holds it, while the key
// is shorter than its limit.
void TakeKeyByte(unsigned char* key, FieldUnquoter* unquoter, uint8 byte) {
    if (unquoter->Keeps(byte) && key[0] < kMaxKeyLength) key[++key[0]] = byte;
}

void Advance(ScanInput* in, int32 count) {
    in->start += count;
    in->fileOffset += count;
}

// ---- Layout detector ---------------------------------------------------------------------------

enum class PatternRole : int16 { kFieldDelimiter, kRecordDelimiter, kQualifier };
struct Pattern {
    const char* text;
    int32 length;
    PatternRole role;
};
// What the detector counts: the field delimiters in their kind's order (FieldDelimiterKind, tab to
// caret), then the record delimiters in theirs (RecordDelimiterKind, CR, CR LF, LF), then the
// double quote. A pattern's place in the table is its kind's number plus its group's first place.
constexpr int32 kFieldDelimiterPatterns = kFieldDelimiterCaret + 1;   // 5
constexpr int32 kRecordDelimiterPatterns = kRecordDelimiterLF + 1;    // 3
constexpr int32 kFirstRecordDelimiterPattern = kFieldDelimiterPatterns;
constexpr int32 kQualifierPattern = kFirstRecordDelimiterPattern + kRecordDelimiterPatterns;
constexpr int32 kPatternCount = kQualifierPattern + 1;
constexpr PatternRole kField = PatternRole::kFieldDelimiter, kRecord = PatternRole::kRecordDelimiter;
const Pattern kPatterns[kPatternCount] = {
    {"\t", 1, kField}, {",", 1, kField},       {" ", 1, kField},      {";", 1, kField},
    {"^", 1, kField},   {"\r", 1, kRecord},     {"\r\n", 2, kRecord}, {"\n", 1, kRecord},
    {"\"", 1, PatternRole::kQualifier}};
static_assert(sizeof kPatterns / sizeof kPatterns[0] == kPatternCount, "one pattern per counted text");

struct DetectorCounts {
    int32 total[kPatternCount] = {};
    // Per record delimiter and field delimiter kind: the field delimiters seen up to the last
    // record's end, and the fewest and most in one record.
    int32 seenAtLastEnd[kRecordDelimiterPatterns][kFieldDelimiterPatterns] = {};
    int32 smallest[kRecordDelimiterPatterns][kFieldDelimiterPatterns];
    int32 largest[kRecordDelimiterPatterns][kFieldDelimiterPatterns] = {};
    DetectorCounts() {
        for (auto& row : smallest)
            for (int32& v : row) v = INT32_MAX;
    }
};

int16 RunDetector(const char* dataPath, int16 dataType, DetectorCounts* counts, DetectedLayout* layout,
                  int16 status) {
    if (status != 0) return status;
    int16 osError = 0;
    int32 limit = FileGetSizeByPath(dataPath, &osError);
    if (limit <= 0) limit = kDetectFallbackLimit;
    ScanInput in;
    uint8* buffer = static_cast<uint8*>(AllocateMemoryBlock(kScanInputBufferSize));
    if (!buffer) return kLayoutDetectorNoMemory;
    in.buffer = buffer;
    in.bufferSize = kScanInputBufferSize;
    if (FileOpen(dataPath, kFileReadOnly, &in.file, &osError, 0) != 0) {
        FreeMemoryBlock(buffer);
        return kStreamOpenError;
    }
    int32 available = EnsureInput(&in, 4, &status);
    layout->encodingFlag = dataType;
    if (status == 0 && dataType == kDataDetect) {
        int32 code = 0;
        layout->encodingFlag = (GetDataFileEncodingCode(in.buffer, available, &code) && code == 1) ? 1 : 0;
    }
    if (status == 0 && layout->encodingFlag == 1 && HasUtf8ByteOrderMark(in.buffer, in.buffer + available))
        Advance(&in, 3);
    bool insideQualifier = false;
    int32 scanned = 0;
    while (status == 0) {
        available = EnsureInput(&in, 2, &status);
        if (available == 0 || scanned >= limit) break;
        // The pattern that completes last at this place counts: CR LF wins over CR.
        int32 best = -1;
        for (int32 p = 0; p < kPatternCount; ++p) {
            if (kPatterns[p].length > available) continue;
            if (std::memcmp(in.buffer + in.start, kPatterns[p].text, static_cast<size_t>(kPatterns[p].length)) != 0)
                continue;
            if (best < 0 || kPatterns[p].length >= kPatterns[best].length) best = p;
        }
        if (best < 0) {
            Advance(&in, 1);
            ++scanned;
            continue;
        }
        const Pattern& pattern = kPatterns[best];
        if (pattern.role == PatternRole::kQualifier) {
            insideQualifier = !insideQualifier;
        } else if (!insideQualifier) {
            ++counts->total[best];
            if (pattern.role == PatternRole::kRecordDelimiter) {
                const int32 r = best - kFirstRecordDelimiterPattern;
                for (int32 f = 0; f < kFieldDelimiterPatterns; ++f) {
                    const int32 n = counts->total[f] - counts->seenAtLastEnd[r][f];
                    counts->smallest[r][f] = std::min(counts->smallest[r][f], n);
                    counts->largest[r][f] = std::max(counts->largest[r][f], n);
                    counts->seenAtLastEnd[r][f] = counts->total[f];
                }
            }
        }
        Advance(&in, pattern.length);
        scanned += pattern.length;
    }
    layout->reachedEnd = in.endOfFile && in.start == in.end;
    FileClose(in.file);
    FreeMemoryBlock(buffer);
    return status;
}

// The field count (delimiters per record plus one) of a delimiter kind under a record delimiter.
int32 FieldCountOf(const DetectorCounts& counts, int32 kind, int16 recordDelimiter) {
    int32 perRecord = 0;
    if (recordDelimiter >= 0 && recordDelimiter < kRecordDelimiterPatterns)
        perRecord = counts.largest[recordDelimiter][kind];
    if (perRecord == 0) perRecord = counts.total[kind];
    return perRecord + 1;
}

int16 DecideLayout(const RecordDefinition* definition, const DetectorCounts& counts, DetectedLayout* layout) {
    // Record delimiter: the most frequent, the earlier on a tie.
    int32 bestCount = 0;
    layout->recordDelimiter = -1;
    for (int32 r = 0; r < kRecordDelimiterPatterns; ++r) {
        if (counts.total[kFirstRecordDelimiterPattern + r] > bestCount) {
            bestCount = counts.total[kFirstRecordDelimiterPattern + r];
            layout->recordDelimiter = static_cast<int16>(r);
        }
    }
    if (bestCount == 0 && layout->reachedEnd) layout->recordDelimiter = definition->Get(kDefRecordDelimiter);

    const int16 kind = definition->Get(kDefFileType);
    if (kind >= 0 && kind < kFieldDelimiterPatterns && counts.total[kind] > 0) {
        layout->fieldDelimiterKind = kind;
        layout->fieldCount = FieldCountOf(counts, kind, layout->recordDelimiter);
        return 0;
    }
    // Otherwise the first kind found, space last: spaces inside values are the likeliest by chance.
    for (int32 k : {kFieldDelimiterTab, kFieldDelimiterComma, kFieldDelimiterSemicolon, kFieldDelimiterCaret,
                    kFieldDelimiterSpace}) {
        if (counts.total[k] > 0) {
            layout->fieldDelimiterKind = static_cast<int16>(k);
            layout->fieldCount = FieldCountOf(counts, k, layout->recordDelimiter);
            return 0;
        }
    }
    if (kind == kFieldDelimiterCustom) {
        if (definition->Text(kDefFDelimiter)[0] == 0) return kCustomDelimiterEmpty;
        layout->fieldDelimiterKind = kFieldDelimiterCustom;
        layout->fieldCount = 1;
        return 0;
    }
    layout->fieldDelimiterKind = -1;
    layout->fieldCount = 1;
    return 0;
}

int16 HighestFieldNumber(const RecordDefinition* definition) {
    int16 highest = 0;
    const int32 count = CountFieldEntries(definition);
    for (int32 i = 0; i < count; ++i) highest = std::max(highest, definition->FieldNumberAt(i));
    return highest;
}

void RecordDelimiterName(int16 value, unsigned char* name) {
    const bool known = value >= kRecordDelimiterCR && value <= kRecordDelimiterLF;
    GetMessagePStr(name, kMsgRecordDelimiterNames[known ? value : int16(kRecordDelimiterDetect)]);
}

void FieldKindName(const RecordDefinition* definition, int16 kind, unsigned char* name) {
    switch (kind) {
        case kFieldDelimiterTab: GetMessagePStr(name, kMsgTabName); return;
        case kFieldDelimiterComma: GetMessagePStr(name, kMsgCommaName); return;
        case kFieldDelimiterSpace: GetMessagePStr(name, kMsgSpaceName); return;
        case kFieldDelimiterSemicolon: GetMessagePStr(name, kMsgSemicolonName); return;
        case kFieldDelimiterCaret: GetMessagePStr(name, kMsgCaretName); return;
        case kFieldDelimiterCustom: PStrCopy(name, definition->Text(kDefFDelimiter)); return;
        default: GetMessagePStr(name, kMsgUnknownDelimiterName); return;
    }
}

}  // namespace

// ---- Module state --------------------------------------------------------------------------------

void InitIndexScanState() { gIndexScanState = IndexScanState{}; }
void FreeIndexScanState() { gIndexScanState = IndexScanState{}; }

// ---- Services ------------------------------------------------------------------------------------

bool GetIndexFilesFolder(std::string& folder) { return GetPluginDataFolder(folder, kIndexFilesFolderName) == 0; }

void FormatTimeMillis(char* buffer) {
    TimeOfDayRecord now{};
    GetTimeOfDay(&now);
    const unsigned long long millis =
        static_cast<unsigned long long>(static_cast<uint32>(now.seconds)) * 1000ull + static_cast<unsigned long long>(now.microseconds / 1000);
    std::snprintf(buffer, 21, "%llu", millis);
}

int16 ReadFileIntoBuffer(const char* path, int32 count, int32* length, uint8** block, int16 status) {
    if (length) *length = 0;
    if (block) *block = nullptr;
    if (status != 0) return status;
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    if (FileOpen(path, kFileReadOnly, &file, &osError, 0) != 0) {
        if (gEngineState.MessageParamText) CStrToPStr(gEngineState.MessageParamText, std::strerror(osError));
        return kFileReadOpenError;
    }
    int32 size = 0;
    if (FileGetEOF(file, &size, &osError, 0) != 0) {
        FileClose(file);
        return kScanReadError;
    }
    if (count > 0 && count < size) size = count;
    uint8* data = static_cast<uint8*>(AllocateMemoryBlock(size > 0 ? size : 1));
    if (!data) {
        FileClose(file);
        return kDataSourceNoMemory;
    }
    int32 read = size;
    if (FileRead(file, data, &read, &osError, 0) != 0) {
        FileClose(file);
        FreeMemoryBlock(data);
        return kScanReadError;
    }
    FileClose(file);
    *length = read;
    *block = data;
    return 0;
}

namespace {

int16 RefuseDataFile(const std::string& reason) {
    // No message of its own: the one for a file that cannot be taken, with the reason spelled out.
    if (gEngineState.MessageParamText) CStrToPStr(gEngineState.MessageParamText, reason.c_str());
    return kFileReadOpenError;
}

}  // namespace

int16 RefuseDataFileTooLong(int64 size) {
    return RefuseDataFile("the data file holds " + std::to_string(static_cast<long long>(size)) +
                          " bytes; a record index can take at most 2,147,483,647 bytes (2 GiB less one byte)");
}

int16 CheckDataFileIndexable(const char* dataPath, int16 status) {
    if (status != 0 || !dataPath) return status;
    struct stat info;
    if (::stat(dataPath, &info) != 0) return 0;
    // A device may never end and a pipe's open waits for a writer: only a file of a fixed length
    // can be cut into records and mapped by its offsets.
    if (!S_ISREG(info.st_mode))
        return RefuseDataFile("the data file is not a regular file (a device, pipe or socket cannot be indexed)");
    if (static_cast<int64>(info.st_size) > kMaxIndexedDataFileSize)
        return RefuseDataFileTooLong(static_cast<int64>(info.st_size));
    return 0;
}

bool GetDataFileEncodingCode(const uint8* buffer, int32 length, int32* code) {
    *code = -1;
    if (!buffer || length < 0) return false;
    switch (DetectTextEncoding(nullptr, buffer, length)) {
        case kTextEncodingASCII: *code = 0; return true;
        case kTextEncodingUTF8BOM:
        case kTextEncodingUTF8: *code = 1; return true;
        case kTextEncodingUTF16LEBOM:
        case kTextEncodingUTF16LE:
        case kTextEncodingUTF16BEBOM:
        case kTextEncodingUTF16BE: *code = 2; return true;
        case kTextEncodingEightBit: *code = 4; return true;
        default: *code = -1; return true;
    }
}


namespace {

// The "Index Files" folder as a canonical path, empty when there is none.
fs::path CanonicalIndexFilesFolder() {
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
    const fs::path parent = fs::weakly_canonical(fs::path(path), error).parent_path();
    if (error || parent != indexFilesFolder) return false;
    uint8 head[4] = {};
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    if (FileOpen(path.c_str(), kFileReadOnly, &file, &osError, 0) != 0) return false;
    int32 count = 4;
    const int16 read = FileRead(file, head, &count, &osError, 0);
    FileClose(file);
    return read == 0 && count == 4 && std::memcmp(head, kIndexSignatureBytes, 4) == 0;
}

}  // namespace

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
    unquoter.Restart();
    int32 out = 0;
    for (int32 i = 0; i < length; ++i)
        if (unquoter.Keeps(field[i])) destination[out++] = field[i];
    return out;
}

// ---- Separators ----------------------------------------------------------------------------------

bool HasUtf8ByteOrderMark(const uint8* start, const uint8* end) {
    return start && end - start >= 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF;
}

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
            if (definition->Text(kDefFDelimiter)[0] == 0) return kCustomDelimiterEmpty;
            PStrCopyLimited(delimiter, definition->Text(kDefFDelimiter), 65);
            break;
        default: CStrToPStr(delimiter, "\t"); break;
    }
    GetQualifierText(definition->IsSet(kDefTextQualifierFlag), definition->Text(kDefTextQualifier), qualifier);
    return 0;
}

void GetQualifierText(bool flag, const unsigned char* text, unsigned char* qualifier) {
    qualifier[0] = 0;
    if (!flag) return;
    if (text && text[0] != 0)
        PStrCopyLimited(qualifier, text, 65);
    else
        CStrToPStr(qualifier, "\"");
}

// ---- Encoding check ------------------------------------------------------------------------------

int16 CheckDataFileEncodingFor(const RecordDefinition* definition, const char* dataPath, int16* continueFlag,
                               int16* answer, int16 status) {
    *continueFlag = 1;
    *answer = 0;
    // A file too long to index, or one that is not a regular file, is refused here already, with the
    // reason named, before anything reads it.
    status = CheckDataFileIndexable(dataPath, status);
    if (status != 0) {
        *continueFlag = 0;
        return status;
    }
    int32 count = MainPrefs.Get(kPrefEncodingCheckBytes);
    if (count <= 0) count = kDefaultEncodingCheckBytes;
    int32 length = 0;
    uint8* bytes = nullptr;
    status = ReadFileIntoBuffer(dataPath, count, &length, &bytes, status);
    if (status != 0) {
        *continueFlag = 0;
        return status;
    }
    int32 code = 0;
    const bool classified = GetDataFileEncodingCode(bytes, length, &code);
    FreeMemoryBlock(bytes);
    if (!classified) {
        *continueFlag = 0;
        return kEncodingUnclassified;
    }
    const int16 dataType = definition ? definition->Get(kDefDataType) : int16(kDataSingleByte);
    int16 message = 0, onContinue = 0, onAbort = 0;
    if (code == 1 && dataType == kDataSingleByte) {
        message = 229, onContinue = 4, onAbort = kAnswerEncodingAbort;
    } else if (code == 2) {
        message = 230, onContinue = 2, onAbort = kAnswerUTF16Abort;
    } else if (code == 3) {
        message = 231, onContinue = 3, onAbort = kAnswerOtherAbort;
    } else if ((code == 4 || code == -1) && dataType == kDataUTF8) {
        message = 236, onContinue = 4, onAbort = kAnswerEncodingAbort;
    }
    if (message == 0) return 0;
    const bool goOn = QuestionsSuppressed() || ConfirmMessage(message);
    *answer = goOn ? onContinue : onAbort;
    *continueFlag = goOn ? 1 : 0;
    return 0;
}

int16 CheckDataFileEncoding(const unsigned char* definitionName, const char* dataPath, int16* continueFlag,
                            int16* answer, int16 status) {
    RecordDefinition* definition = nullptr;
    status = FindDefinitionByName(definitionName, &definition, status);
    return CheckDataFileEncodingFor(definition, dataPath, continueFlag, answer, status);
}

// ---- Layout --------------------------------------------------------------------------------------

int16 DetectLayoutOfFile(const RecordDefinition* definition, const char* dataPath, DetectedLayout* layout,
                         int16 status) {
    if (status != 0) return status;
    *layout = DetectedLayout{};
    DetectorCounts counts;
    status = RunDetector(dataPath, definition->Get(kDefDataType), &counts, layout, status);
    if (status != 0) return status;
    return DecideLayout(definition, counts, layout);
}

int16 DetectDataFileLayout(TrackedBlockPool* pool, const RecordDefinition* definition, const char* dataPath,
                           ParseSettings* settings, int16* encodingFlag, int16 status) {
    (void)pool;
    if (status != 0) return status;
    *settings = ParseSettings{};
    status = GetFieldSeparatorTexts(definition, settings->fieldDelimiter, settings->qualifier, status);
    if (status != 0) return status;
    int16 flag = definition->Get(kDefDataType);
    int16 recordDelimiter = definition->Get(kDefRecordDelimiter);
    if (recordDelimiter == kRecordDelimiterDetect || flag == kDataDetect) {
        DetectedLayout layout;
        DetectorCounts counts;
        status = RunDetector(dataPath, flag, &counts, &layout, status);
        if (status != 0) return status;
        if (recordDelimiter == kRecordDelimiterDetect) {
            status = DecideLayout(definition, counts, &layout);
            if (status != 0) return status;
            recordDelimiter = layout.recordDelimiter;
        }
        if (flag == kDataDetect) flag = layout.encodingFlag;
    }
    CStrToPStr(settings->recordDelimiter, recordDelimiter == 1 ? "\r\n" : recordDelimiter == 2 ? "\n" : "\r");
    const unsigned char* keyName = definition->Text(kDefKeyField);
    const int32 fields = CountFieldEntries(definition);
    for (int32 i = 0; i < fields && keyName[0] != 0; ++i) {
        if (PStrCompareNoCase(definition->FieldNameAt(i), keyName) == 0) {
            settings->keyFieldNumber = definition->FieldNumberAt(i);
            break;
        }
    }
    settings->encodingFlag = flag;
    settings->useKeyfieldCase = definition->IsSet(kDefUseKeyfieldCase) ? 1 : 0;
    *encodingFlag = flag;
    return 0;
}

int16 CheckDataFileLayout(TrackedBlockPool* pool, const RecordDefinition* definition, int16 alerts,
                          const char* dataPath, int16* continueFlag, int16* answer, unsigned char* report,
                          int16 status) {
    (void)pool;
    *continueFlag = 1;
    *answer = 0;
    if (status != 0) return status;
    if (MainPrefs.Get(kPrefCheckDataFileLayout) == 0) return 0;
    DetectedLayout layout;
    status = DetectLayoutOfFile(definition, dataPath, &layout, status);
    if (status != 0) return status;

    struct Difference {
        int16 message;
        unsigned char p1[256];
        unsigned char p2[256];
        int16 reportMessage;
    };
    std::vector<Difference> differences;
    const int16 ownDelimiter = definition->Get(kDefRecordDelimiter);
    if (ownDelimiter != kRecordDelimiterDetect && layout.recordDelimiter != ownDelimiter) {
        Difference d{kMsgRecordDelimiterDiffers, {}, {}, kReportRecordDelimiterDiffers};
        RecordDelimiterName(ownDelimiter, d.p1);
        RecordDelimiterName(layout.recordDelimiter, d.p2);
        differences.push_back(d);
    }
    if (layout.fieldDelimiterKind != definition->Get(kDefFileType)) {
        Difference d{kMsgFieldDelimiterDiffers, {}, {}, kReportFieldDelimiterDiffers};
        FieldKindName(definition, definition->Get(kDefFileType), d.p1);
        FieldKindName(definition, layout.fieldDelimiterKind, d.p2);
        differences.push_back(d);
    }
    if (layout.fieldCount > kLayoutFieldLimit) {
        Difference d{kMsgTooManyFields, {}, {}, kReportTooManyFields};
        NumToPStr(kLayoutFieldLimit, d.p1);
        NumToPStr(layout.fieldCount, d.p2);
        differences.push_back(d);
    }
    const int16 highest = HighestFieldNumber(definition);
    if (highest > layout.fieldCount) {
        Difference d{kMsgFieldNumberPastRecord, {}, {}, kReportFieldNumberPastRecord};
        NumToPStr(highest, d.p1);
        NumToPStr(layout.fieldCount, d.p2);
        differences.push_back(d);
    }
    if (differences.empty()) return 0;
    bool aborted = false;
    for (const Difference& d : differences) {
        if (alerts && !aborted && !ConfirmMessage(d.message, d.p1, d.p2)) aborted = true;
        if (report) {
            unsigned char text[256];
            GetMessagePStr(text, d.reportMessage);
            PStrAppend(report, text);
        }
    }
    *answer = aborted ? kAnswerLayoutAbort : 1;
    *continueFlag = aborted ? 0 : 1;
    return 0;
}

// ---- Record scan ---------------------------------------------------------------------------------

int16 OpenScanInput(TrackedBlockPool* pool, const char* dataPath, ScanInput* input, int16 status) {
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

bool ScanInputExhausted(const ScanInput* input) { return input->endOfFile && input->start == input->end; }

namespace {

// Places a finished record in the run, or keeps it pending and marks the run full.
void PlaceRecord(ScanRun* run, const uint8* record) {
    const int32 length = ScanRecordLength(record);
    if (run->used + length > run->capacity || run->count >= run->maxRecords) {
        if (record != run->pending) std::memcpy(run->pending, record, static_cast<size_t>(length));
        run->hasPending = true;
        run->full = true;
        return;
    }
    std::memcpy(run->bytes + run->used, record, static_cast<size_t>(length));
    run->records[run->count++] = run->bytes + run->used;
    run->used += length;
    run->hasPending = false;
}

// Scans one record into `out`; false when the data has ended before it began.
bool ScanOneRecord(const ParseSettings* s, ScanInput* in, uint8* out, int32* fieldLengths, int16* status) {
    if (in->atStart) {
        in->atStart = false;
        const int32 available = EnsureInput(in, 3, status);
        if (s->encodingFlag == 1 && HasUtf8ByteOrderMark(in->buffer + in->start, in->buffer + in->start + available))
            Advance(in, 3);
    }
    if (EnsureInput(in, 1, status) == 0) return false;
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
        const int32 available = EnsureInput(in, kScanLookAhead, status);
        if (available == 0) break;
        if (MatchesAt(in, available, s->qualifier)) {
            if (fieldCount == s->keyFieldNumber)
                for (int32 i = 1; i <= s->qualifier[0]; ++i) TakeKeyByte(key, &keyUnquoter, s->qualifier[i]);
            fieldLengths[fieldCount - 1] += s->qualifier[0];
            dataLength = in->fileOffset + s->qualifier[0] - dataOffset;
            insideQualifier = !insideQualifier;
            flags |= kRecordHasData;
            Advance(in, s->qualifier[0]);
            continue;
        }
        if (!insideQualifier && MatchesAt(in, available, s->recordDelimiter)) {
            Advance(in, s->recordDelimiter[0]);
            break;
        }
        if (!insideQualifier && MatchesAt(in, available, s->fieldDelimiter)) {
            delimiterLength = s->fieldDelimiter[0];
            Advance(in, delimiterLength);
            if (fieldCount + 1 >= kMaxRecordFields) {
                *status = kTooManyFields;
                break;
            }
            fieldLengths[fieldCount++] = 0;
            dataLength = in->fileOffset - dataOffset;
            continue;
        }
        if (fieldCount == s->keyFieldNumber) TakeKeyByte(key, &keyUnquoter, in->buffer[in->start]);
        ++fieldLengths[fieldCount - 1];
        flags |= kRecordHasData;
        Advance(in, 1);
        dataLength = in->fileOffset - dataOffset;
    }
    if (*status != 0) return false;
    const int32 length = kScanFixedSize + key[0] + 4 * fieldCount;
    WriteLittleEndian(out, kScanLength, length);
    WriteLittleEndian(out, kScanFlags, flags);
    WriteLittleEndian(out, kScanDataOffset, dataOffset);
    WriteLittleEndian(out, kScanDataLength, dataLength);
    WriteLittleEndian(out, kScanRecordNumber, in->nextRecordNumber++);
    std::memcpy(out + kScanKeyOffset, key, static_cast<size_t>(key[0]) + 1);
    WriteLittleEndian(out, ScanFieldCountField(out), fieldCount);
    WriteLittleEndian(out, ScanDelimiterLengthField(out), delimiterLength);
    for (int32 f = 0; f < fieldCount; ++f) WriteLittleEndian(out, ScanFieldLengthField(out, f), fieldLengths[f]);
    return true;
}

}  // namespace

int16 ScanRecord(const ParseSettings* settings, ScanInput* input, ScanRun* run, int16 status) {
    if (status != 0) return status;
    run->full = false;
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
    state->fileOffset = 0;
    state->nextRecordNumber = 0;
    state->atStart = true;
    state->inRecord = false;
    state->fieldLengths.assign(kMaxRecordFields, 0);
    state->record.assign(kScanRecordMaxSize, 0);
    state->keyUnquoter = FieldUnquoter::For(settings->qualifier);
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
    return n != 0 && n <= available && std::memcmp(at, text + 1, static_cast<size_t>(n)) == 0;
}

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
        s->fileOffset += at;
        return result;
    };
    if (s->atStart) {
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
            if (at == length) return stop(0);
            StartBlockRecord(s, s->fileOffset + at);
        }
        // One record, until its delimiter, the file's end or the block's.
        while (true) {
            if (at == length) {
                if (!endOfFile) return stop(0);
                status = FinishBlockRecord(s, sink);
                if (status != 0) return stop(status);
                return stop(0);
            }
            if (!s->mayBeginText[block[at]]) {
                // A run of plain bytes of the current field.
                int32 end = at + 1;
                while (end < length && !s->mayBeginText[block[end]]) ++end;
                const int32 count = end - at;
                if (s->fieldCount == keyField) s->keyUnquoter.TakePlain();
                if (s->fieldCount == keyField && s->key[0] < kMaxKeyLength) {
                    const int32 take = std::min(count, kMaxKeyLength - int32(s->key[0]));
                    std::memcpy(s->key + 1 + s->key[0], block + at, static_cast<size_t>(take));
                    s->key[0] = static_cast<unsigned char>(s->key[0] + take);
                }
                s->fieldLengths[s->fieldCount - 1] += count;
                s->flags |= kRecordHasData;
                at = end;
                s->dataLength = s->fileOffset + at - s->dataOffset;
                continue;
            }
            // A delimiter or qualifier is tested whole: with less than the longest text left in
            // the block, the next block decides.
            const int32 available = length - at;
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
            if (!s->insideQualifier && TextAt(block + at, available, recordDelimiter)) {
                at += recordDelimiter[0];
                status = FinishBlockRecord(s, sink);
                if (status != 0) return stop(status);
                break;
            }
            if (!s->insideQualifier && TextAt(block + at, available, fieldDelimiter)) {
                s->delimiterLength = fieldDelimiter[0];
                at += s->delimiterLength;
                if (s->fieldCount + 1 >= kMaxRecordFields) return stop(kTooManyFields);
                s->fieldLengths[s->fieldCount++] = 0;
                s->dataLength = s->fileOffset + at - s->dataOffset;
                continue;
            }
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
    const int16 written = FileSetEOF(file, 0, &osError, 0) == 0 ? FileWrite(file, header->Data(), &count, &osError, 0)
                                                                : kFileWriteError;
    FileClose(file);
    if (written != 0) return kIndexHeaderWriteError;
    std::strncpy(indexPath, newIndex.c_str(), kPathBufferSize - 1);
    indexPath[kPathBufferSize - 1] = 0;
    (void)RefreshIndexFileList();  // a folder that cannot be walked leaves the list empty
    PruneIndexFiles(newIndex.c_str());

    char* out = static_cast<char*>(AllocTrackedBlock(kPathBufferSize, pool));
    if (!out) return kDataSourceNoMemory;
    std::memset(out, 0, kPathBufferSize);
    std::strncpy(out, path.c_str(), kPathBufferSize - 1);
    *dataPath = out;
    return 0;
}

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
        header->Data()[kIdxDataPath.offset + kIdxDataPath.size - 1] = 0;
        const char* stored = header->DataPath();
        const char* own = StoredDataFilePath(definition);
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
            if (status != 0 || !goOn) {
                FreeTrackedBlock(out, pool);
                return status;
            }
        }
        *dataPath = out;
        return 0;
    }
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
        if (name.empty() || name[0] == '.' || it->is_directory(error)) continue;
        IndexFileEntry entry;
        entry.path = it->path().string();
        if (FileGetModDate(entry.path.c_str(), &entry.modDate) != 0) entry.modDate = 0;
        // Newest first; among equal dates the file found first stays first.
        auto place = std::find_if(list.begin(), list.end(),
                                  [&](const IndexFileEntry& e) { return IsFileOlderThan(e.path, entry.path); });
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
        if (FileDelete(list[oldest].path.c_str(), &osError, 0) == 0)
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
}
