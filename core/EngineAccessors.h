// Small services over the engine's state: the output file name for a format code, the value of
// one extraction record that the data preview shows, and the sample text of the font inventory.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

// BuildOutputFileName: every row of the output extension table was passed without finding the
// format code.
constexpr int16 kOutputFormatNotListed = 1;
// GetExtractionValueAt: the current definition's translation tables cannot be loaded.
constexpr int16 kTransTablesNotLoaded = 262;
// GetExtractionValueAt: bit 0 of the flag word, set when the data module failed the fetch.
constexpr int32 kExtractionValueModuleFailure = 0x1;
// InsertFontSample: no story to insert into.
constexpr int16 kFontSampleNoStory = 1;

// Adds the naming suffix (the separator, `firstPart`, "-" and `secondPart`, as the preferences
// place it before or after the name) and the extension of `formatCode` to `name`, a
// length-prefixed string (256 bytes). A name that grows past 255 bytes is shortened before its
// extension, never inside a UTF-8 character. 0; kOutputFormatNotListed when no row of the table
// holds the code (the name then gets no extension). A code of 0 adds no extension.
[[nodiscard]] int16 BuildOutputFileName(int32 formatCode, const unsigned char* firstPart,
                                        const unsigned char* secondPart, unsigned char* name);

// The extraction record at `*index` of the current definition for the data preview: its name
// (32 bytes), its field number as text ("007"; "KWD" or "FNC" for a keyword or function link;
// 8 bytes) and its value for the run's current record. A non-zero status is returned at once;
// a negative index gives 0 with the outputs cleared; no record there gives 0 with *index -1.
[[nodiscard]] int16 GetExtractionValueAt(int32* index, unsigned char* name, unsigned char* fieldNumberText,
                                         PMString* value, int16 status, int32* flags, bool loadTables);

// Inserts "i " at `*position` of the story and gives it the sample's attributes: the size 1.0
// (class 6915), the font (class 6955: `fontFamily` is a font family object of the story's
// document, TextAttrUtils::FindFontFamily) and the font style (class 6914, "Bold"); `*position`
// moves past the two characters. The status of the insertion or, when that succeeded, of the
// attributes (refused for a UID that is no family of the document, the characters then plain);
// kFontSampleNoStory without a story.
[[nodiscard]] int16 InsertFontSample(const UIDRef& story, int32* position, UID fontFamily, const PMString& fontStyle);
