// Text helpers that many parts of the engine share: trimming white space off names and off the
// text of a tagged range, comparing length-prefixed strings with or without regard to case, and
// removing escape marks. (Command sequences, the front document's name and the clipboard have
// headers of their own: CommandSequences.h, FrontDocument.h, Clipboard.h.)
//
// White space is the host's Unicode white-space class (TextUtils::IsWhiteSpace: U+0009 to
// U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000). For length-prefixed strings each byte's value is tested as a code point, so the bytes
// 0x09 to 0x0D, 0x20, 0x85 and 0xA0 are white space there.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "WideString.h"

// ---- White space and trimming ------------------------------------------------------------------

// The Unicode white-space test (see above).
bool IsWhiteSpaceChar(uint32 c);

// Removes leading and trailing white space in place and stores the number of characters removed
// in `*removed` (when given). An all-blank string becomes empty. Nothing for a missing string
// (the count is then 0).
void TrimPStrWhiteSpace(unsigned char* text, int32* removed);

// Characters TrimTextRange always skips besides CR, LF and tab: the host's right-indent tab.
constexpr char16_t kRightIndentTabChar = 8;

// Narrows the story range [*start, *start + *length) past skipped characters at both ends.
// `text` is the range's text (its position 0 is *start); it is only read. Skipped characters are
// CR, LF, tab, the right-indent tab, white space when `whiteSpace` is not 0, and "$" when the main
// preferences allow it (bytes 19640, 19641 and 20552 all set). A surrogate pair is never skipped.
// *start moves past the leading ones and *length shrinks by both ends; a range of skipped
// characters only ends with length 0 at its former end. Positions past the end of `text` count as
// kept, so a text shorter than the range never widens the trim. Nothing changes for a missing
// pointer or a length below 1. Returns 0.
int16 TrimTextRange(const WideString& text, int32* start, int32* length, int16 whiteSpace);

// ---- Comparing and escape marks ----------------------------------------------------------------

// PStrCompare of a and b when the low byte of `exact` is set; otherwise PStrCompare of upper-cased
// copies of both (ASCII letters). -1, 0 or 1; a missing string counts as empty.
int16 ComparePStrings(const unsigned char* a, const unsigned char* b, int16 exact);

// Removes every `escape` that stands immediately before `opener` and then every one immediately
// before `closer`, counting those found at positions from `first` up to (not including) `end`.
// Positions are UTF-16 units; `end` is not moved by the removals. Returns the number removed; 0
// for an empty escape. A step whose opener or closer is empty is skipped.
int32 RemoveEscapeMarks(PMString& text, const PMString& escape, const PMString& opener, const PMString& closer,
                        int32 first, int32 end);
