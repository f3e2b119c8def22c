// The record definitions text format and its reader.
//
// Every record definition a user keeps, every exported definitions file and the definition text a
// document carries are one text format: postfix statements, each a run of values, a keyword and a
// semicolon, read as a stack machine. Values are pushed as they are read; the keyword pops the
// values it needs, the most recent first. The writer (DefinitionsWriter.h) produces the same text.
//
// Lexical rules: TAB, space, comma and semicolon separate tokens outside quotes; a semicolon
// outside quotes ends a statement whose keyword (any case) is the last token. CR and LF are
// dropped wherever they stand and cancel a pending escape. A double or single quote switches
// quoting on or off and stays in the token as a quoting mark; a backslash makes the next character
// ordinary (an escaped quote is an ordinary character, not a quoting mark). A text value is the
// characters between one pair of quoting marks around the whole token, or else the token itself.
// The tokenizer (DefinitionsTokenizer.h) applies these rules; the reader gives the statements
// their meaning.
//
// CR and LF belong to no token, inside quotes as much as outside: a value that earlier writers let
// run over several lines (a SQL statement, a note typed over lines) reads as one value with the
// line ends removed, and a hex block may spread its digits over lines.
//
// Damage: a quote still open at the end of the whole text has no partner. Everything after it
// would be one token, so the reader goes back to that quote, takes it as an ordinary character and
// reads the rest of the text again from there: the statements after it all count, and the damage
// is reported at the quote's line. A hex block that does not decode is reported the same way and
// its statement is skipped. Either way the reader reads on to the end, so one damaged place costs
// at most its own statement; the first damage is returned as the status with its line (see
// DefinitionTextDamage).
#pragma once

#include "FileLayer.h"
#include "MemoryShims.h"
#include "PMTypes.h"

struct DefinitionSet;

// ---- Statuses --------------------------------------------------------------------------------

constexpr int16 kDefTextReadFailed = 39;          // the file could not be read
constexpr int16 kDefTextNoMemoryForValue = 40;    // no memory for a stack node
constexpr int16 kDefTextNoSignature = 108;        // no `signature` statement (first 8,192 bytes, or at all)
constexpr int16 kDefTextHexNoMemory = 313;        // no memory for a decoded hex block
constexpr int16 kDefTextUnreadable = 314;         // a bad character in a hex block, or a quote open at the end of the text
constexpr int16 kDefTextHexOddDigits = 315;       // a hex block with an odd number of digits
constexpr int16 kDefTextNoMemoryForToken = 318;   // the token buffer could not grow

// The text is fed to the reader in buffers of this many bytes; a text whose first buffer holds no
// `signature` statement is refused with kDefTextNoSignature without reading further.
constexpr int32 kDefinitionTextBufferSize = 8192;

// True for the statuses that mark a damaged place of a text the reader has read through: the set
// then holds everything else the text defines.
constexpr bool IsDefinitionTextDamage(int16 status) {
    return status == kDefTextUnreadable || status == kDefTextHexOddDigits;
}

// What a read found damaged. `status` and `line` (counted from 1) are those of the first damaged
// place, `count` the number of damaged places; all 0 for a sound text.
struct DefinitionTextDamage {
    int16 status = 0;
    int32 line = 0;
    int32 count = 0;
};

// ---- Reading ---------------------------------------------------------------------------------

// Reads definitions text into `set`: from the open file when `file` is not kNoFile (left open at
// the position reached), else from the memory handle, whose text is removed from its front as it
// is read (a handle read to its end is empty afterwards). Definitions and their sub-records enter
// the set as soon as their opening statement is read, so what was read stays in the set whatever
// the status.
//
// Returns the status unchanged when it is not 0; else 0, or the first of: a failure that stops
// the read at once (39, 40, 41, 42, 43, 44, 98, 313, 317, 318), kDefTextNoSignature, or the
// first damage (314, 315) after reading on to the end. `signatureSeen` (optional) tells whether a
// `signature` statement was read; `damage` (optional) receives what was damaged. On damage the
// line number is also left, as decimal text, in the engine's message parameter text ("^1" of the
// status message).
[[nodiscard]]
int16 ReadDefinitionText(FileDescriptor file, MemoryHandle handle, DefinitionSet* set, bool* signatureSeen,
                         DefinitionTextDamage* damage, int16 status);
[[nodiscard]]
inline int16 ReadDefinitionText(FileDescriptor file, MemoryHandle handle, DefinitionSet* set, bool* signatureSeen,
                                int16 status) {
    return ReadDefinitionText(file, handle, set, signatureSeen, nullptr, status);
}

// Creates a set named `setName` in the ring of sets, reads the file (then closes it) or else the
// handle into it, and keeps the set when the status is 0, or kDefTextNoSignature with
// `allowUnsigned` set; otherwise frees the set, leaves `outSet` null and returns the status.
[[nodiscard]]
int16 ParseDefinitionsFromHandle(const unsigned char* setName, FileDescriptor file, MemoryHandle handle,
                                 DefinitionSet** ring, DefinitionSet** outSet, bool allowUnsigned, int16 status);
