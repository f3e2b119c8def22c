// The checks a data file passes before it is indexed; see DataFileChecks.h.
#include "DataFileChecks.h"

#include "DataSource.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "Messages.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "SystemServices.h"
#include "TextEncoding.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Bytes looked at by the encoding check when the preferences give no positive count.
constexpr int32 kDefaultEncodingCheckBytes = 65536;
// Bytes the detector scans when the size query gives 0 or less.
constexpr int32 kDetectFallbackLimit = 10000;
// A record of exactly this many fields still passes the layout check; one more raises the
// question.
constexpr int32 kLayoutFieldLimit = 1500;

// Layout differences: the question asked and the report text, one pair per difference.
constexpr int16 kMsgRecordDelimiterDiffers = 39, kReportRecordDelimiterDiffers = 53;
constexpr int16 kMsgFieldDelimiterDiffers = 44, kReportFieldDelimiterDiffers = 54;
constexpr int16 kMsgTooManyFields = 52, kReportTooManyFields = 55;
constexpr int16 kMsgFieldNumberPastRecord = 51, kReportFieldNumberPastRecord = 56;
// Names of the record delimiters (CR, CR LF, LF, unknown) and of the field delimiter kinds.
constexpr int16 kMsgRecordDelimiterNames[] = {40, 41, 42, 43};
constexpr int16 kMsgTabName = 45, kMsgCommaName = 46, kMsgSpaceName = 47, kMsgCaretName = 48,
                kMsgSemicolonName = 49, kMsgUnknownDelimiterName = 50;

// One parameter is enough to choose the form with arguments, and the other is then passed on as
// null. The result is true when the user chooses to go on.
bool ConfirmMessage(int16 number, const unsigned char* p1 = nullptr, const unsigned char* p2 = nullptr) {
    unsigned char text[256];
    GetMessagePStr(text, number);
    if (p1 || p2) return ConfirmAlertPStrWithArgs(text, p1, p2, nullptr, 0, 0);
    return ConfirmAlertPStr(text, 0, 0);
}

// Questions are skipped, Continue taken, while a module-request merge runs without alerts.
bool QuestionsSuppressed() { return gEngineState.RequestRunActive && !gEngineState.RequesterWantsAlerts; }

// ---- Layout detector ---------------------------------------------------------------------------

enum class PatternRole : int16 { kFieldDelimiter, kRecordDelimiter, kQualifier };
// The length is stored so that the scan can tell, before comparing, whether enough bytes are left
// for the text.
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
// With 5 field kinds and 3 record kinds, CR, CR LF and LF sit at places 5, 6 and 7, the double
// quote at 8, and the table has 9 entries. The rows of kPatterns must keep this order, since
// places are turned back into kinds by subtraction.
constexpr int32 kFirstRecordDelimiterPattern = kFieldDelimiterPatterns;
constexpr int32 kQualifierPattern = kFirstRecordDelimiterPattern + kRecordDelimiterPatterns;
constexpr int32 kPatternCount = kQualifierPattern + 1;
constexpr PatternRole kField = PatternRole::kFieldDelimiter, kRecord = PatternRole::kRecordDelimiter;
const Pattern kPatterns[kPatternCount] = {
    {"\t", 1, kField}, {",", 1, kField},       {" ", 1, kField},      {";", 1, kField},
    {"^", 1, kField},   {"\r", 1, kRecord},     {"\r\n", 2, kRecord}, {"\n", 1, kRecord},
    {"\"", 1, PatternRole::kQualifier}};
static_assert(sizeof kPatterns / sizeof kPatterns[0] == kPatternCount, "one pattern per counted text");

// Filled in one pass by RunDetector and read by DecideLayout. The per-record figures are kept for
// each record delimiter separately, because which one really ends the records is known only after
// the scan. The total of the double quote stays 0, as a quote only switches the quoting state.
struct DetectorCounts {
    int32 total[kPatternCount] = {};
    // Per record delimiter and field delimiter kind: the field delimiters seen up to the last
    // record's end, and the fewest and most in one record.
    int32 seenAtLastEnd[kRecordDelimiterPatterns][kFieldDelimiterPatterns] = {};
    int32 smallest[kRecordDelimiterPatterns][kFieldDelimiterPatterns];
    // A row stays 0 for a record delimiter that never occurs; FieldCountOf takes 0 as "no figure"
    // and falls back to the totals.
    int32 largest[kRecordDelimiterPatterns][kFieldDelimiterPatterns] = {};
    // The minimum has to start at the top of the range, or the first std::min would keep a 0 that
    // no record had.
    DetectorCounts() {
        for (auto& row : smallest)
            for (int32& v : row) v = INT32_MAX;
    }
};

// Streams the file through a buffer and counts the delimiters outside double quotes. It sets only
// encodingFlag and reachedEnd in the layout; choosing the delimiters from the counts is left to
// DecideLayout, which must therefore run after it.
int16 RunDetector(const char* dataPath, int16 dataType, DetectorCounts* counts, DetectedLayout* layout,
                  int16 status) {
    if (status != 0) return status;
    int16 osError = 0;
    int32 limit = FileGetSizeByPath(dataPath, &osError);
    // An empty file gets the fallback limit too, and its scan then ends because no bytes are
    // available, not because of the limit.
    if (limit <= 0) limit = kDetectFallbackLimit;
    ScanInput in;
    uint8* buffer = static_cast<uint8*>(AllocateMemoryBlock(kScanInputBufferSize));
    if (!buffer) return kLayoutDetectorNoMemory;
    in.buffer = buffer;
    in.bufferSize = kScanInputBufferSize;
    // The buffer is already allocated here, so a failed open has to free it before leaving. From
    // this point on there is no early return: a read error ends the loop through status, and the
    // close and free below serve every outcome.
    if (FileOpen(dataPath, kFileReadOnly, &in.file, &osError, 0) != 0) {
        FreeMemoryBlock(buffer);
        return kStreamOpenError;
    }
    // The encoding test and the byte order mark test read from the start of the buffer, so both
    // must come before the scan moves on from the first byte.
    int32 available = EnsureScanInput(&in, 4, &status);
    layout->encodingFlag = dataType;
    // A definition with a fixed data type passes it through as the flag. Only the detect type
    // looks at the bytes, and then UTF-8 gives 1 and everything else, UTF-16 and eight-bit text
    // included, gives 0.
    if (status == 0 && dataType == kDataDetect) {
        int32 code = 0;
        layout->encodingFlag = (GetDataFileEncodingCode(in.buffer, available, &code) && code == 1) ? 1 : 0;
    }
    // The mark is stepped over without being added to scanned, so the limit counts only the bytes
    // after it.
    if (status == 0 && layout->encodingFlag == 1 && HasUtf8ByteOrderMark(in.buffer, in.buffer + available))
        AdvanceScanInput(&in, 3);
    bool insideQualifier = false;
    int32 scanned = 0;
    while (status == 0) {
        // Two bytes are asked for because CR LF is the longest pattern. With one byte, a CR at the
        // end of the buffered data would count as a lone CR and its LF as a second record end.
        available = EnsureScanInput(&in, 2, &status);
        if (available == 0 || scanned >= limit) break;
        // The pattern that completes last at this place counts: CR LF wins over CR.
        int32 best = -1;
        for (int32 p = 0; p < kPatternCount; ++p) {
            // At the last byte of the file only one-byte patterns can match, so a final CR counts
            // as CR.
            if (kPatterns[p].length > available) continue;
            if (std::memcmp(in.buffer + in.start, kPatterns[p].text, static_cast<size_t>(kPatterns[p].length)) != 0)
                continue;
            if (best < 0 || kPatterns[p].length >= kPatterns[best].length) best = p;
        }
        if (best < 0) {
            AdvanceScanInput(&in, 1);
            ++scanned;
            continue;
        }
        const Pattern& pattern = kPatterns[best];
        // Delimiters between quotes belong to a value and are not counted. A doubled quote inside
        // a quoted value switches the state twice and so leaves it as it was.
        if (pattern.role == PatternRole::kQualifier) {
            insideQualifier = !insideQualifier;
        } else if (!insideQualifier) {
            ++counts->total[best];
            if (pattern.role == PatternRole::kRecordDelimiter) {
                const int32 r = best - kFirstRecordDelimiterPattern;
                // The delimiters of this record are the running total less the total at the
                // previous end of the same kind. For two records "a,b,c" ended by LF, the first
                // end sees 2 - 0 = 2 commas and the second 4 - 2 = 2, so the most in one record is
                // 2.
                for (int32 f = 0; f < kFieldDelimiterPatterns; ++f) {
                    const int32 n = counts->total[f] - counts->seenAtLastEnd[r][f];
                    counts->smallest[r][f] = std::min(counts->smallest[r][f], n);
                    counts->largest[r][f] = std::max(counts->largest[r][f], n);
                    counts->seenAtLastEnd[r][f] = counts->total[f];
                }
            }
        }
        // Moving past the whole pattern keeps the LF of a CR LF from being counted again on its
        // own.
        AdvanceScanInput(&in, pattern.length);
        scanned += pattern.length;
    }
    // True only when the whole file was consumed; a scan stopped by the limit with bytes left
    // gives false. DecideLayout uses this to tell a file without record delimiters from one whose
    // first delimiter may lie further on.
    layout->reachedEnd = in.endOfFile && in.start == in.end;
    FileClose(in.file);
    FreeMemoryBlock(buffer);
    return status;
}

// The field count (delimiters per record plus one) of a delimiter kind under a record delimiter.
int32 FieldCountOf(const DetectorCounts& counts, int32 kind, int16 recordDelimiter) {
    int32 perRecord = 0;
    // The guard keeps the -1 of an undecided record delimiter from being used as an index.
    if (recordDelimiter >= 0 && recordDelimiter < kRecordDelimiterPatterns)
        perRecord = counts.largest[recordDelimiter][kind];
    // Covers a file whose field delimiters were never followed by a record end: "a,b,c" with no
    // line end has 0 in largest but 2 commas in total, which gives 3 fields.
    if (perRecord == 0) perRecord = counts.total[kind];
    return perRecord + 1;
}

// Turns the counts into one record delimiter, one field delimiter kind and a field count. It needs
// reachedEnd from RunDetector. The only error it returns is for a custom field delimiter with an
// empty text.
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
    // A file read to its end without any record delimiter is a single record and contradicts
    // nothing, so the definition's own setting is taken over. If the scan stopped early, the value
    // stays -1 for unknown.
    if (bestCount == 0 && layout->reachedEnd) layout->recordDelimiter = definition->Get(kDefRecordDelimiter);

    const int16 kind = definition->Get(kDefFileType);
    // The definition's own kind wins if it occurs at all outside quotes, however often others do:
    // with one comma and fifty tabs, a comma definition keeps comma.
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
    // The pattern table has no entry for a custom text, so it is never counted. It is taken from
    // the definition on trust, and only when none of the five counted kinds was found.
    if (kind == kFieldDelimiterCustom) {
        if (definition->Text(kDefFDelimiter)[0] == 0) return kCustomDelimiterEmpty;
        layout->fieldDelimiterKind = kFieldDelimiterCustom;
        layout->fieldCount = 1;
        return 0;
    }
    // No delimiter at all: the records are read as a single field, and -1 is later shown under the
    // name for an unknown delimiter.
    layout->fieldDelimiterKind = -1;
    layout->fieldCount = 1;
    return 0;
}

// Looks at every entry, so the field numbers may come in any order. Without entries the result is
// 0, which can't exceed a field count, as that is at least 1.
int16 HighestFieldNumber(const RecordDefinition* definition) {
    int16 highest = 0;
    const int32 count = CountFieldEntries(definition);
    for (int32 i = 0; i < count; ++i) highest = std::max(highest, definition->FieldNumberAt(i));
    return highest;
}

// Values outside CR to LF, such as the -1 of an undecided layout, are turned into the detect
// entry, so the table is never indexed with them.
void RecordDelimiterName(int16 value, unsigned char* name) {
    const bool known = value >= kRecordDelimiterCR && value <= kRecordDelimiterLF;
    GetMessagePStr(name, kMsgRecordDelimiterNames[known ? value : int16(kRecordDelimiterDetect)]);
}

// A custom delimiter is shown by its own text, since it has no name among the messages; the
// default case takes the -1 of a layout without delimiters.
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

// ---- The file's bytes and whether it can be indexed ----------------------------------------------

int16 ReadFileIntoBuffer(const char* path, int32 count, int32* length, uint8** block, int16 status) {
    // The outputs are cleared before the status is looked at, so that after an error the caller
    // finds no stale block to free.
    if (length) *length = 0;
    if (block) *block = nullptr;
    if (status != 0) return status;
    FileDescriptor file = kNoFile;
    int16 osError = 0;
    if (FileOpen(path, kFileReadOnly, &file, &osError, 0) != 0) {
        // The system's reason becomes the parameter of the message for the returned status; it has
        // to be stored before anything else changes osError.
        if (gEngineState.MessageParamText) CStrToPStr(gEngineState.MessageParamText, std::strerror(osError));
        return kFileReadOpenError;
    }
    int32 size = 0;
    if (FileGetEOF(file, &size, &osError, 0) != 0) {
        FileClose(file);
        return kScanReadError;
    }
    // A count of 0 or less reads the whole file, and a larger count than the file holds is cut:
    // 65,536 asked of a 1,000-byte file reads 1,000.
    if (count > 0 && count < size) size = count;
    // At least one byte is allocated, so an empty file gives a real block with length 0 rather
    // than a null that looks like a failure. The caller owns the block and frees it.
    uint8* data = static_cast<uint8*>(AllocateMemoryBlock(size > 0 ? size : 1));
    if (!data) {
        FileClose(file);
        return kDataSourceNoMemory;
    }
    // Goes in as the number of bytes wanted; its value after the call is the length reported to
    // the caller.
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

// Refuses what can't be indexed before the file is opened. A null path passes as "nothing to
// check".
int16 CheckDataFileIndexable(const char* dataPath, int16 status) {
    if (status != 0 || !dataPath) return status;
    struct stat info;
    // A file that can't be examined is let through here, so that the open that follows reports the
    // failure with the system's own reason. Links are followed, so a link to a regular file
    // passes.
    if (::stat(dataPath, &info) != 0) return 0;
    // A device may never end and a pipe's open waits for a writer: only a file of a fixed length
    // can be cut into records and mapped by its offsets.
    if (!S_ISREG(info.st_mode))
        return RefuseDataFile("the data file is not a regular file (a device, pipe or socket cannot be indexed)");
    // Compared in 64 bits, because the sizes to be refused don't fit the 32-bit lengths used
    // elsewhere. A file of exactly the limit passes.
    if (static_cast<int64>(info.st_size) > kMaxIndexedDataFileSize)
        return RefuseDataFileTooLong(static_cast<int64>(info.st_size));
    return 0;
}

// False means only that the arguments were unusable (null buffer or negative length). Bytes of an
// unrecognized encoding give true with code -1, so callers have to look at both.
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
    // Freed before the result is tested, so both ways out release it.
    FreeMemoryBlock(bytes);
    if (!classified) {
        *continueFlag = 0;
        return kEncodingUnclassified;
    }
    // Without a definition the file is judged as single-byte text, so UTF-8 content raises the
    // question.
    const int16 dataType = definition ? definition->Get(kDefDataType) : int16(kDataSingleByte);
    int16 message = 0, onContinue = 0, onAbort = 0;
    // A question arises only where content and definition conflict: UTF-8 under a single-byte
    // definition, UTF-16 under any, eight-bit or unrecognized bytes under a UTF-8 one. Plain ASCII
    // suits every type and leaves message at 0.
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
    // When questions are suppressed the alert is never shown and the answer is the one for going
    // on. A refusal by the user is not an error: the status is still 0, so callers must look at
    // *continueFlag.
    const bool goOn = QuestionsSuppressed() || ConfirmMessage(message);
    *answer = goOn ? onContinue : onAbort;
    *continueFlag = goOn ? 1 : 0;
    return 0;
}

int16 CheckDataFileEncoding(const unsigned char* definitionName, const char* dataPath, int16* continueFlag,
                            int16* answer, int16 status) {
    RecordDefinition* definition = nullptr;
    // A failed lookup needs no exit here: the next call hands the status back unchanged and sets
    // *continueFlag to 0.
    status = FindDefinitionByName(definitionName, &definition, status);
    return CheckDataFileEncodingFor(definition, dataPath, continueFlag, answer, status);
}

// ---- Layout --------------------------------------------------------------------------------------

int16 DetectLayoutOfFile(const RecordDefinition* definition, const char* dataPath, DetectedLayout* layout,
                         int16 status) {
    // With an error coming in, *layout is left untouched; otherwise it is reset, so nothing of an
    // earlier file remains in it.
    if (status != 0) return status;
    *layout = DetectedLayout{};
    DetectorCounts counts;
    status = RunDetector(dataPath, definition->Get(kDefDataType), &counts, layout, status);
    if (status != 0) return status;
    return DecideLayout(definition, counts, layout);
}

// Builds the settings for parsing the file from the definition, and takes from the file only what
// the definition leaves to detection. The field delimiter and qualifier always come from the
// definition, even when the scan finds others.
int16 DetectDataFileLayout(TrackedBlockPool* pool, const RecordDefinition* definition, const char* dataPath,
                           ParseSettings* settings, int16* encodingFlag, int16 status) {
    (void)pool;
    if (status != 0) return status;
    *settings = ParseSettings{};
    status = GetFieldSeparatorTexts(definition, settings->fieldDelimiter, settings->qualifier, status);
    if (status != 0) return status;
    int16 flag = definition->Get(kDefDataType);
    int16 recordDelimiter = definition->Get(kDefRecordDelimiter);
    // When both the record delimiter and the data type are fixed, the file is not opened at all.
    if (recordDelimiter == kRecordDelimiterDetect || flag == kDataDetect) {
        DetectedLayout layout;
        DetectorCounts counts;
        status = RunDetector(dataPath, flag, &counts, &layout, status);
        if (status != 0) return status;
        // A scan made only for the encoding skips the layout decision, so its errors can't stop a
        // definition whose record delimiter is fixed.
        if (recordDelimiter == kRecordDelimiterDetect) {
            status = DecideLayout(definition, counts, &layout);
            if (status != 0) return status;
            recordDelimiter = layout.recordDelimiter;
        }
        if (flag == kDataDetect) flag = layout.encodingFlag;
    }
    // 1 gives CR LF and 2 gives LF; every other value, including the -1 of an undecided layout,
    // gives CR.
    CStrToPStr(settings->recordDelimiter, recordDelimiter == 1 ? "\r\n" : recordDelimiter == 2 ? "\n" : "\r");
    const unsigned char* keyName = definition->Text(kDefKeyField);
    const int32 fields = CountFieldEntries(definition);
    // The first entry with the key's name wins, ignoring case. With an empty key name, or none
    // that matches, keyFieldNumber keeps its initial value.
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

// Collects all differences between definition and file first, then asks about them in turn.
// *answer is 0 when there was nothing to ask, 1 when differences were accepted and the abort code
// when the user stopped.
int16 CheckDataFileLayout(TrackedBlockPool* pool, const RecordDefinition* definition, int16 alerts,
                          const char* dataPath, int16* continueFlag, int16* answer, unsigned char* report,
                          int16 status) {
    (void)pool;
    *continueFlag = 1;
    *answer = 0;
    if (status != 0) return status;
    // With the preference off the file is not read, and the caller is told to go on.
    if (MainPrefs.Get(kPrefCheckDataFileLayout) == 0) return 0;
    DetectedLayout layout;
    status = DetectLayoutOfFile(definition, dataPath, &layout, status);
    if (status != 0) return status;

    // Holds its texts by value, as they are built in a local that is gone by the time the
    // questions are asked.
    struct Difference {
        int16 message;
        unsigned char p1[256];
        unsigned char p2[256];
        int16 reportMessage;
    };
    std::vector<Difference> differences;
    const int16 ownDelimiter = definition->Get(kDefRecordDelimiter);
    // A definition that leaves the record delimiter to detection has no setting the file could
    // contradict.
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
    // A definition that uses field 12 of a file whose fullest record has 10 fields is reported;
    // using field 10 is fine.
    if (highest > layout.fieldCount) {
        Difference d{kMsgFieldNumberPastRecord, {}, {}, kReportFieldNumberPastRecord};
        NumToPStr(highest, d.p1);
        NumToPStr(layout.fieldCount, d.p2);
        differences.push_back(d);
    }
    if (differences.empty()) return 0;
    bool aborted = false;
    for (const Difference& d : differences) {
        // After the first refusal no more questions are asked, but the loop runs on so that the
        // report still names every difference. Without alerts nothing is asked and all differences
        // count as accepted.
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
