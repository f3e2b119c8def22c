// Length-prefixed strings and number text: the string helpers of the data-merge engine.
//
// A length-prefixed string is a length byte n (0 to 255) followed by n characters, without a
// terminator; bytes after the last character are never read. Records give such strings fixed
// fields of 32, 64 or 256 bytes, and a field of N bytes holds at most N - 1 characters. Every
// helper writes at most 255 characters (a 256-byte destination) unless it takes a size or a limit.
// Characters are bytes of the text's own encoding (Windows-1252 or UTF-8); nothing here decodes
// them, and case rules touch only the ASCII letters. A blank is a byte up to 0x20 or 0xCA.
//
// Comparison results are -1, 0 or 1.
#pragma once

#include <cstddef>
#include <vector>

#include "MemoryShims.h"
#include "PMString.h"
#include "PMTypes.h"

// ---- Copy and convert (destination first unless said) -----------------------------------------

// Copies the length byte and the characters; returns the length (0 and nothing written when
// either argument is missing).
int16 PStrCopy(unsigned char* destination, const unsigned char* source);
// Copies at most size - 1 characters (and never more than 255) into a field of `size` bytes. A
// size below 1 writes nothing; a missing source gives an empty destination.
void PStrCopyLimited(unsigned char* destination, const unsigned char* source, int32 size);
// Copies, turning a to z into A to Z.
void PStrCopyUpper(unsigned char* destination, const unsigned char* source);
// Copies every character but CR and LF.
void PStrCopyWithoutLineBreaks(unsigned char* destination, const unsigned char* source);
// Appends the source's characters as far as 255 characters reach.
void PStrAppend(unsigned char* destination, const unsigned char* source);
// Appends at most 255 characters of the C string as far as 255 characters reach.
void PStrAppendCStr(unsigned char* destination, const char* source);
// Copies at most 255 characters of the C string; returns the length (0 and nothing written when
// either argument is missing).
int16 CStrToPStr(unsigned char* destination, const char* source);
// Writes the characters and a terminating NUL into a buffer of `size` bytes: at most size - 1
// characters, always terminated. Nothing is written for a missing argument or a size below 1.
void PStrToCStr(char* destination, const unsigned char* source, size_t size);
// Sets the host string from the length-prefixed string in the platform 8-bit encoding and sets its
// translatable flag (callers pass 0: the text is data, not a key).
void PStrToPMString(PMString& text, const unsigned char* source, int16 translatable);
// Writes the text's platform 8-bit form into the destination, at most `limit` characters (and
// never more than 255). The text goes through a memory block; when none can be obtained the
// destination is left untouched. The host string is consumed.
void PMStringToPStrLimited(PMString text, unsigned char* destination, int32 limit);
// Translates the key and writes the translation into a 256-byte destination.
void GetTranslatedPStr(const char* key, unsigned char* destination);

// ---- Compare -----------------------------------------------------------------------------------

// Compares as C strings (a NUL inside ends the text), byte by byte as unsigned values; a missing
// argument counts as empty.
int16 PStrCompare(const unsigned char* a, const unsigned char* b);
// 0 when the lengths are equal and the characters equal after folding A to Z; -1 otherwise and
// when either argument is missing. Gives no order.
int16 PStrCompareNoCase(const unsigned char* a, const unsigned char* b);
// As PStrCompare, with the C string (cut after 255 characters) as a.
int16 CStrComparePStr(const char* a, const unsigned char* b);
// As PStrCompareNoCase, with the C string as a.
int16 CStrComparePStrNoCase(const char* a, const unsigned char* b);
// Byte texts with explicit lengths. With `exact` 0, A to Z fold to lower case first. The first
// differing byte decides; a text that is a prefix of the other sorts first. 0 when either text is
// missing.
int16 CompareText(int16 exact, const unsigned char* a, int32 lengthA, const unsigned char* b, int32 lengthB);

// ---- Edit in place -----------------------------------------------------------------------------

// Removes leading and trailing blanks.
void PStrTrimBlanks(unsigned char* text);
// Cuts the text before its first CR or LF.
void PStrCutAtLineBreak(unsigned char* text);
// Removes every six-character group "<xxxx>", rescanning from the start after each removal.
void PStrStripAngleCodes(unsigned char* text);
// Removes every occurrence of the character from a C string.
void CStrRemoveChar(char c, char* text);
// Replaces every occurrence of `sought` in a C string by `replacement`.
void ReplaceCharInCStr(char sought, char* text, char replacement);
// Trims spaces (0x20 only) from both ends of the text in a memory block: the block is replaced by a
// new one of the trimmed length and the old one freed. A text of spaces only, an empty text or a
// failed allocation leaves block and length as they are.
void TrimMemoryBlockSpaces(char** block, int32* length);
// Copies the file extension of a path (from the last dot on, the dot included) into a buffer of
// `size` bytes. Only the last path component (after the last slash or backslash) is looked at, and
// its dot must stand after its first character. A path without an extension, and an extension
// that does not fit the buffer, give an empty text.
void GetFileExtension(const char* path, char* destination, size_t size);

// ---- Host strings ------------------------------------------------------------------------------

// Replaces every occurrence of `sought` by `replacement`, searching on behind each inserted
// replacement. An empty `sought` changes nothing.
void ReplaceAllInPMString(PMString& text, const PMString& sought, const PMString& replacement);
// Sets `result` to the list joined with the separator; a separator goes before a string only when
// the result so far is not empty. The list is consumed.
void JoinPMStrings(PMString& result, std::vector<PMString> list, const char* separator);
// Removes control characters: mode 0 leading TAB, LF and CR; mode 1 trailing ones; mode 2 both;
// mode 3 every character up to U+0020 anywhere (spaces too); other modes nothing. Returns the
// number of characters removed.
int32 TrimPMStringControls(PMString& text, int32 mode);
// Sets `result` to the decimal text of the count with the separator between groups of three
// digits: 1,234,567,890 with a comma. A negative count keeps its sign before the grouped digits.
void FormatCountWithSeparators(PMString& result, int32 count, char16_t separator);

// ---- Numbers and bytes -------------------------------------------------------------------------

// ParseDecimalText status for a number that is not usable as a whole: more than 32 digits, or a
// value outside the signed 32-bit range.
constexpr int16 kParseDecimalUnusable = 32;

// Parses an optional sign and decimal digits (not length-prefixed). Returns 0 and writes the value;
// or, leaving the result as it was, the position (from 1, after the sign) of the last character
// that is not a digit, or kParseDecimalUnusable. An empty digit part gives 0.
[[nodiscard]] int16 ParseDecimalText(const unsigned char* text, int32 length, int32* result);
[[nodiscard]] inline int16 ParseDecimalText(const char* text, int32 length, int32* result) {
    return ParseDecimalText(reinterpret_cast<const unsigned char*>(text), length, result);
}
// True unless a non-zero lower bound is above the value or a non-zero upper bound below it.
[[nodiscard]] bool IsInOptionalRange(int32 value, int32 lower, int32 upper);
// Character classes of AreAllCharsAllowed.
enum : int32 {
    kAllowDigits = 1,      // 0 to 9
    kAllowUpperCase = 2,   // A to Z
    kAllowPrintable = 4,   // 0x20 to 0x7E
    kAllowHighBytes = 8,   // 0x80 and above
};
// True when every byte is in one of the classes or in the optional C string (whose terminator lets
// NUL bytes pass); also for a count of 0 or less.
[[nodiscard]] bool AreAllCharsAllowed(const unsigned char* bytes, int32 count, int32 classes,
                                      const char* alsoAllowed);
// True for the characters a name must not hold: CR ! & / : ; < > ^
bool IsInvalidNameChar(unsigned char c);
// Copies byte by byte from the first byte on, so a copy to a lower address inside one buffer is
// safe. Nothing for a count below 1.
void CopyBytes(void* destination, const void* source, int32 count);
void FillBytes(void* buffer, unsigned char value, int32 count);
void ZeroBytes(void* buffer, int32 count);
// Copy into the start of a handle's data block, never past its end; the memory error is cleared
// before and after.
void CopyBytesToHandle(MemoryHandle handle, const void* source, int32 count);
void CopyFromMemoryHandle(MemoryHandle destination, MemoryHandle source, int32 count);
