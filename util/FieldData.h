// Helpers around the field values of a merge that need no record definition: trimming the spaces
// of a fetched value, recognising the default "no data" texts and URL assets, reading a small text
// file whole (a record range imported from a file), comparing length-prefixed strings, and the
// document the plug-in is about to open itself, which the document watch leaves alone.
// (Prefix, suffix and the labels of a frame's data frame need the definitions and the frame-tagging
// plug-in: core/LinkFieldData.h.)
#pragma once

#include "PMString.h"
#include "PMTypes.h"

class IDocument;

// When the trim preference is on, removes leading and trailing spaces (byte 32 only; tabs stay)
// from the value in the memory block: the text moves down over the leading ones, the length drops
// the trailing ones, and the block is shrunk in place to the new length. Nothing when the
// preference is off or block or length is missing.
void TrimFieldDataSpaces(char* block, int32* length);

// True when the text equals the no-data, end-of-file or stack-pad text of the text links' default
// texts.
[[nodiscard]] bool IsNoDataPlaceholderText(const PMString& text);

// True when the text, lower-cased, begins with "http:" or "https:".
[[nodiscard]] bool IsHttpUrl(PMString text);

// The largest file ReadFileToString reads.
constexpr int32 kMaxTextFileSize = 4 * 1024 * 1024;
// The file's text (the platform encoding, up to its first NUL byte). Empty when the file is empty
// or cannot be opened or read, or its block cannot be allocated; a file larger than
// kMaxTextFileSize is not read: the user is told so and the text is empty.
PMString ReadFileToString(const char* path);

// True when the two length-prefixed strings differ (PStrCompare).
[[nodiscard]] bool PStrNotEqual(const unsigned char* a, const unsigned char* b);

// Remembers the file the plug-in is about to open itself and sets the self-opened mark.
void NoteSelfOpenedDocument(const char* path);
// Clears the self-opened mark.
void ForgetSelfOpenedDocument();
// True while the mark is set and the document was read from the remembered file.
[[nodiscard]] bool IsSelfOpenedDocument(const IDocument* document);
