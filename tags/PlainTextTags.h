// The plain-text form of a data tag: an opening tag that carries the link's names, the tagged
// text and a closing marker, written as ordinary characters of a story.
//
//   <!$key; record; criteria-or-rule; style; note1; note2; note3; kind; hex; flag; n1; n2; n3: inline>
//   <!$key; record; ; ; : >tagged text<!!>        ("[!$ ... ]" and "[!!]" work the same way)
//
// The header holds one to thirteen ";". Each field's leading spaces and TABs are skipped. Fields
// 1 to 7 are percent-decoded ("%41" is "A"); fields 8 to 13 stand as written. With inline text
// after the ":" that text is the tagged text; otherwise the text after the closing character up
// to the end marker is. A tag ends before the next opening marker.
//
// The writer percent-encodes what would change meaning or read back as spaces, so that what it
// writes reads back as the same names.
#pragma once

#include "ITextModel.h"
#include "LinkRecord.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <string>
#include <vector>

// Parse error codes of one tag.
constexpr int32 kPlainTagNoClosing = 1;        // no closing character (or end marker first)
constexpr int32 kPlainTagNoEndMarker = 2;      // empty inline text and no end marker, or no text before it
constexpr int32 kPlainTagTwoColons = 3;        // two ":" after the last ";"
constexpr int32 kPlainTagFieldTooLong = 4;     // a field too long, or field 3 in another mode
constexpr int32 kPlainTagMissingContents = 5;  // the kind's required fields are empty
constexpr int32 kPlainTagNoMemory = 6;
constexpr int32 kPlainTagSeparators = 15;      // no ";" in the header, or fourteen or more
constexpr int32 kPlainTagBadHex = 20;          // an odd count or a non-hexadecimal digit
constexpr int32 kPlainTagBadPercent = 27;      // "%" not followed by two hexadecimal digits

// Conversion flags of a parsed tag.
constexpr int16 kPlainTagConvert = 1;
constexpr int16 kPlainTagLeaveAsText = 2;

struct PlainTextTag {
    int32 error = 0;
    int32 tagStart = 0;   // offset of the opening marker in the scanned bytes
    int32 consumed = 0;   // characters the tag took (3 after a structural error)
    // Just past the opening tag's characters: its closing character in the block form, the blanks
    // after the ":" in the inline form.
    int32 openingEnd = 0;
    int32 textStart = 0;  // the tagged text
    int32 textLength = 0;
    dbLinkRec link{};              // fields 1 to 8; the other fields empty
    std::vector<uint8> data;       // decoded hexadecimal data (field 9)
    int16 conversionFlag = kPlainTagConvert;
    unsigned char names[3][32]{};  // fields 11 to 13, length-prefixed
};

// The tags of `length` bytes, in text order; each byte is one story character (characters outside
// U+0020..U+007E read as spaces). `productMode` decides where field 3 goes (catalog: search
// criteria, merge: rule name; another mode with field 3 set: error 4). `memoryError` is 6 when a
// node could not be made (the list then holds the tags found before).
std::vector<PlainTextTag> TokenizePlainTextTags(int32 length, const char* bytes, int32* memoryError,
                                                int16 productMode);

// Decodes pairs of hexadecimal digits in [from, to) into `out`: the byte count, 0 for an empty
// field, -2 for an odd count or a bad digit (`out` emptied).
int32 DecodeHexBlock(const char* from, const char* to, std::vector<uint8>& out);

// Copies [from, to), leading spaces and TABs skipped, into the length-prefixed `out` of `size`
// bytes: the length, or -1 when the text is longer than size - 1 (`out` then empty).
int32 CopyTrimmedField(const char* from, const char* to, unsigned char* out, int32 size);

// The text the writer puts into a header field: the name with every character that would change
// meaning or not read back ("%", ";", ":", "<", ">", "[", "]", characters outside U+0020..U+007E
// and leading blanks) as "%" and two hexadecimal digits.
std::string EncodePlainTagField(const unsigned char* name);

// Puts the opening tag before [start, start + length) and "<!!>" after it; both get point size
// 1.0 and the fill colour "C=0 M=100 Y=0 K=0" (made when the document lacks it). Field 3 is the
// criteria name in catalog mode and the rule name otherwise. The lengths of the opening tag and
// the end marker come back. 0, or the failing step's status (the text then as it was when the
// insertion failed).
[[nodiscard]] ErrorCode WritePlainTextTag(ITextModel* model, int32 start, int32 length, const dbLinkRec& link,
                                          int32* openingLength, int32* endLength);

// Finds the plain-text tags in [start, end) of the story and turns each valid one into a data tag
// on its tagged text, deleting the tag characters (the blanks between a block tag and its text are
// story text and stay); a faulty one is reported with Continue and Abort and left as it stands.
// Visits from the last tag to the first. 0 when done (also after Abort or a failed conversion,
// which leaves that tag as it was), 6 when the scan ran out of memory.
[[nodiscard]] ErrorCode ConvertPlainTextTags(ITextModel* model, int32 start, int32 end);

// ConvertPlainTextTags over the story a text frame shows, its final return excepted; 0 and nothing
// done for a page item that shows no story.
[[nodiscard]] ErrorCode ConvertTextFrameTags(const UIDRef& pageItem);

// Gives every link of a text frame (its own link record, the links of its story and of the items
// anchored there) the length-prefixed `newKey`, as ChangeKeysInPageItem does for change type 1. 0
// and nothing done for a page item that shows no story; else ChangeKeysInPageItem's status.
[[nodiscard]] int32 ChangeTextFrameKeys(const UIDRef& pageItem, const unsigned char* newKey);
