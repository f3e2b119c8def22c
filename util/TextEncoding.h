// Text conversions of the engine: host strings (UTF-16) to and from UTF-8 length-prefixed strings,
// C strings and wide text; the platform 8-bit encoding (Windows-1252) of length-prefixed strings;
// the repair of decomposed accents in field names; and the classifier that decides how the bytes
// of a data file are encoded.
#pragma once

#include <string>

#include "PMString.h"
#include "PMTypes.h"

// ---- The platform 8-bit encoding -------------------------------------------------------------
//
// Length-prefixed strings that are not UTF-8 hold Windows-1252. The encoding argument of
// PMStringGetPString and PMStringSetPString selects the 8-bit form: 0 (the system encoding) and -1
// (the default encoding) both mean Windows-1252, and so does every other value, since this is the
// only 8-bit encoding the engine keeps.
constexpr int32 kPStrSystemEncoding = 0;
constexpr int32 kPStrDefaultEncoding = -1;

// The character that stands for a code point Windows-1252 cannot hold.
constexpr char kUnmappableChar = '?';

// One byte per code point: a surrogate pair gives one byte, and every code point outside
// Windows-1252 (an unpaired surrogate too) gives '?'. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) travel as the C1 controls of the same value, so that any byte
// string survives the way to UTF-16 and back.
std::string UTF16ToWindows1252(const std::u16string& text);
std::u16string Windows1252ToUTF16(const std::string& bytes);
// The number of bytes UTF16ToWindows1252 gives for the text (its code points).
int32 GetPlatformTextLength(const PMString& text);

// Writes the text as a length-prefixed string into a destination of `size` bytes: at most
// size - 1 characters and never more than 255. Nothing is written for a missing destination or a
// size below 1.
void PMStringGetPString(const PMString& text, unsigned char* destination, int32 size, int32 encoding);
// Sets the text from a length-prefixed string (a missing one gives an empty text). The
// translatable flag is left as it is.
void PMStringSetPString(PMString& text, const unsigned char* source, int32 encoding);

// ---- UTF-8 -----------------------------------------------------------------------------------

// Writes the UTF-8 text as a length-prefixed string of at most size - 1 bytes (size is capped at
// 256). A cut text ends on a character boundary: a character that does not fit whole is left
// out. Returns -1 when the text was cut, else 0.
[[nodiscard]] int16 PMStringToUTF8PStr(const PMString& text, unsigned char* destination, int32 size);
// Sets the host string from length-prefixed UTF-8 text (a missing one gives an empty string).
void UTF8PStrToPMString(PMString& text, const unsigned char* source);
// Writes the UTF-8 text as a C string cut to size - 1 bytes and always terminated; the rest of the
// buffer is filled with NUL bytes. Nothing is written for a missing buffer or a size below 1.
void PMStringToUTF8CStr(const PMString& text, char* destination, int32 size);
// The number of bytes of the text's UTF-8 form.
int32 GetUTF8Length(const PMString& text);
// Sets the host string from a UTF-8 C string (a missing one gives an empty string).
void UTF8CStrToPMString(const char* source, PMString& text);
void StdStringUTF8ToPMString(const std::string& source, PMString& text);

// Wide text is UTF-16, the form the operating system's wide-character file functions take. Both
// directions always give a converted string: bytes that are not valid UTF-8 become U+FFFD (one per
// maximal invalid sequence), characters outside the Basic Multilingual Plane become surrogate
// pairs, and an unpaired surrogate becomes U+FFFD in UTF-8.
std::u16string UTF8ToWide(const std::string& utf8);
std::string WideToUTF8(const std::u16string& wide);

// Replaces a base letter followed by a combining accent (grave, acute, circumflex, tilde,
// diaeresis, ring above, cedilla) by the precomposed letter, in length-prefixed UTF-8 text held in
// a 256-byte buffer. The buffer is written back in the platform 8-bit form (Windows-1252), the form
// in which field names of data files that are not UTF-8 are kept; a character that form cannot hold
// (a combining mark without a row, for one) becomes '?'.
void PrecomposeUTF8Accents(unsigned char* buffer);

// ---- Encoding detection ----------------------------------------------------------------------

struct TextEncodingOptions {
    uint8 nulSuggestsBinary = 1;    // a NUL byte ends the UTF-8 test and marks a file with NULs binary
    int32 expectedNulShare = 70;    // percent of NULs the zero half of UTF-16 characters must exceed
    int32 unexpectedNulShare = 10;  // percent of NULs the other half must stay below
};

enum TextEncodingCode : int32 {
    kTextEncodingBinary = 0,         // NUL bytes present, no other reading fits
    kTextEncodingEightBit = 1,       // 8-bit text that is not UTF-8: the system code page
    kTextEncodingASCII = 2,          // ASCII only, also an empty buffer
    kTextEncodingUTF8BOM = 3,        // EF BB BF
    kTextEncodingUTF8 = 4,           // UTF-8 without a byte-order mark
    kTextEncodingUTF16LEBOM = 5,     // FF FE
    kTextEncodingUTF16LE = 6,
    kTextEncodingUTF16BEBOM = 7,     // FE FF
    kTextEncodingUTF16BE = 8,
};

// Sets the options to 1, 70 and 10.
void InitTextEncodingOptions(TextEncodingOptions* options);
// Classifies `count` bytes; a missing options record counts as the initial options, missing bytes
// or a count below 1 as an empty buffer.
int32 DetectTextEncoding(const TextEncodingOptions* options, const void* bytes, int32 count);
