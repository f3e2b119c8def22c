// The requester's error file and the resource-check question: the two ways the data-merge plug-in
// reports to a module or script that asked it to work.
//
// While a run requested by a module request is active, every error text reported (Messages.h)
// is appended to the requester's error file as one line: the text's bytes (platform 8-bit
// encoding, at most 255) followed by CR LF unless the text already ends in CR or LF.
#pragma once

#include "PMTypes.h"

// Sets the requester's error file (a UTF-8 path; null or empty sets none) and deletes any file of
// that name, so that the run's lines start a new file. Returns 0, or kPathHelperError when the
// path could not be kept (the run then has no error file).
int16 SetErrorFilePath(const char* path);
// The requester's error file, or null when none is set.
const char* GetErrorFilePath();

// Appends `length` bytes of text to the error file, then CR LF when the text is empty or its last
// byte is neither CR nor LF; a missing file is created. Returns 0 (also when no error file is set:
// nothing is written) or -1 when the file could not be opened or written (the text is lost).
int16 AppendToErrorFile(const void* text, int32 length);

// Asks whether to go on with a document whose resource check found problems. The flags say what
// was found: link problems, overset text, missing fonts, and two further findings that count only
// for some requesters (flag4 for "ZazD", flag5 for "AQMf" and "AQMh"). The question is made of
// informational messages 212 (opening), 213, 214, 215, 235, 234 (one per finding) and 216
// (closing), with the buttons "Yes" and "No". Returns 0 for "Yes" (go on), 1 for "No".
int16 ConfirmResourceProblems(uint32 requesterCode, uint8 linkProblems, uint8 overset, uint8 missingFonts,
                              uint8 flag4, uint8 flag5);
