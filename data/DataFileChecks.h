// The checks a data file passes before the record index build scans it: that it can be indexed at
// all (a regular file within the index's size limit), that its encoding agrees with the record
// definition's data type, and that its layout (record delimiter, field delimiter, field count)
// agrees with the definition's; and the parse settings the scan takes from the definition and the
// detected layout. A disagreement is a Continue/Abort question to the user (skipped, Continue
// taken, while a module-requested merge runs without alerts).
//
// All functions that take a status take it last and return it unchanged when it is not 0. The
// statuses and answers are those of the index build (IndexScan.h).
#pragma once

#include "EngineMemory.h"
#include "IndexScan.h"
#include "PMTypes.h"

struct RecordDefinition;

// ---- Whether a file can be indexed -------------------------------------------------------------

// 0 when the data file is a regular file of at most kMaxIndexedDataFileSize bytes (or cannot be
// looked at: the scan reports that itself). Anything else gives 205 ("The file could not be opened
// (^1).") with the message parameter naming the reason: a file that is not a regular file (a
// device, a pipe), or the file's size and the limit. Nothing is opened or read.
[[nodiscard]] int16 CheckDataFileIndexable(const char* dataPath, int16 status);
// 205 with the message parameter naming `size` and the limit.
[[nodiscard]] int16 RefuseDataFileTooLong(int64 size);

// ---- Encoding ------------------------------------------------------------------------------------

// Reads the whole file (count 0 or below) or its first `count` bytes into a new memory block
// (FreeMemoryBlock). 205 with the system's error text as the message parameter when the file
// cannot be opened, 16 on a read error, 30 when memory runs out.
[[nodiscard]] int16 ReadFileIntoBuffer(const char* path, int32 count, int32* length, uint8** block, int16 status);
// Classifies the bytes: -1 unreadable (binary), 0 ASCII, 1 UTF-8 with or without byte-order mark,
// 2 UTF-16, 4 other 8-bit text. False when nothing can be classified (no bytes given).
[[nodiscard]] bool GetDataFileEncodingCode(const uint8* buffer, int32 length, int32* code);
// Continue/Abort questions when the encoding disagrees with the definition; answers as in
// IndexScan.h. The definition is found by name in the global set (none: treated as data type 0).
[[nodiscard]]
int16 CheckDataFileEncoding(const unsigned char* definitionName, const char* dataPath, int16* continueFlag,
                            int16* answer, int16 status);
[[nodiscard]]
int16 CheckDataFileEncodingFor(const RecordDefinition* definition, const char* dataPath, int16* continueFlag,
                               int16* answer, int16 status);

// ---- Layout ------------------------------------------------------------------------------------

// Builds the parse settings for the data file; the encoding flag is the definition's data type,
// or the detected one when that is 2 (detect).
[[nodiscard]]
int16 DetectDataFileLayout(TrackedBlockPool* pool, const RecordDefinition* definition, const char* dataPath,
                           ParseSettings* settings, int16* encodingFlag, int16 status);
// Compares the file's detected layout with the definition when the preferences ask for it; with
// alerts, each difference is a Continue/Abort question. Answer 1 (differences, continued), -4
// (aborted) or 0; report texts of the differences are appended to `report` when given.
[[nodiscard]]
int16 CheckDataFileLayout(TrackedBlockPool* pool, const RecordDefinition* definition, int16 alerts,
                          const char* dataPath, int16* continueFlag, int16* answer, unsigned char* report,
                          int16 status);

// Layout detection (exposed for the build's report and for tests).
struct DetectedLayout {
    int16 recordDelimiter = -1;  // 0 CR, 1 CR LF, 2 LF, -1 unknown
    int16 fieldDelimiterKind = -1;
    int32 fieldCount = 0;
    bool reachedEnd = false;
    int16 encodingFlag = 0;
};
// Scans the file (up to its length) and decides the layout as the definition's copy would get it.
[[nodiscard]]
int16 DetectLayoutOfFile(const RecordDefinition* definition, const char* dataPath, DetectedLayout* layout,
                         int16 status);
