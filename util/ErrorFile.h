// The requester's error file and the resource-check question: the two ways the data-merge plug-in
// reports to a module or script that asked it to work.
//
// While a run requested by a module request is active, every error text reported (Messages.h)
// is appended to the requester's error file as one line: the text's bytes (platform 8-bit
// encoding, at most 255) followed by CR LF unless the text already ends in CR or LF.
#pragma once

#include "IVLMMemoryAlloc.h"
#include "PMTypes.h"

// What SetErrorFilePath answers besides 0 (and kMemoryFullError when the path could not be kept).
constexpr int16 kErrorFileRefused = -1;  // no regular file could be made or emptied there

// Sets the requester's error file (a UTF-8 path; null or empty sets none) and starts it empty: a
// missing file is created, an existing one truncated, so that the run's lines start a new file.
// Only a regular file with one name is ever created or truncated, and nothing is ever deleted: a
// symbolic link (never followed), a folder, a device, a pipe, a file with further hard links,
// or a place where no file can be created is refused and left exactly as it was. Returns 0;
// kErrorFileRefused or kMemoryFullError, and the run then has no error file.
[[nodiscard]] int16 SetErrorFilePath(const char* path);
// The requester's error file, or null when none is set.
const char* GetErrorFilePath();

// Appends `length` bytes of text to the error file, then CR LF when the text is empty or its last
// byte is neither CR nor LF; a missing file is created. The same rule as above holds: a file that
// has become a link or anything but a regular file with one name is not written. Returns 0 (also
// when no error file is set: nothing is written) or -1 when the file could not be opened or
// written (the text is lost).
[[nodiscard]] int16 AppendToErrorFile(const void* text, int32 length);

// Asks whether to go on with a document whose resource check found problems. The flags say what
// was found: link problems, overset text, missing fonts, and two further findings that count only
// for some requesters (flag4 for "ZazD", flag5 for "AQMf" and "AQMh"). The question is made of
// informational messages 212 (opening), 213, 214, 215, 235, 234 (one per finding) and 216
// (closing), with the buttons "Yes" and "No". Returns 0 for "Yes" (go on), 1 for "No".
[[nodiscard]]
int16 ConfirmResourceProblems(uint32 requesterCode, uint8 linkProblems, uint8 overset, uint8 missingFonts,
                              uint8 flag4, uint8 flag5);
