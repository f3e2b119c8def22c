// The PDF place options a frame keeps for the PDF it shows: page number, crop option and
// transparent background. The record "zazQ" holds them as compact JSON text (UTF-8, no zero):
//   {"pdfImportOptions":{"version":"2","pageNumber":3,"cropTo":1,"transparentBackground":false}}
// the older "zazM" either as a little-endian int32 page number (exactly 4 bytes) or as the same
// JSON text. Both are read from the page-item tag data of the current product mode.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

// How deep a record's objects and arrays may nest, its own object counting as the first level: a
// text nested deeper is not read.
constexpr int32 kPdfPlaceOptionsMaxDepth = 16;

// The read's results.
constexpr int32 kPdfPlaceOptionsRead = 0;
constexpr int32 kPdfPlaceOptionsMissing = -1;

// The JSON text of the options (members in the order above, no spaces).
void FormatPdfPlaceOptions(int32 pageNumber, int32 crop, int16 transparent, PMString& text);

// Parses `text`: when it is one JSON object holding the object "pdfImportOptions" whose "version"
// is the string "2", takes "pageNumber" and "cropTo" when present as integers (within int32), and
// the flag from "transparentBackground" when present (true: 1, anything else: 0). A text that does
// not parse, or another version, leaves all three as they were.
void ParsePdfPlaceOptions(const PMString& text, int32* pageNumber, int32* crop, int16* transparent);

// The options of the page item: page 1 and the preferences' crop and background unless a record
// gives them. kPdfPlaceOptionsRead when a record was read (`*newForm` 1 when it was JSON text, 0
// for the older 4-byte page number), kPdfPlaceOptionsMissing when the item has neither record (or
// its record holds no data).
[[nodiscard]] int32 GetPdfPlaceOptionsOfFrame(const UIDRef& item, int32* pageNumber, int32* crop, uint16* transparent,
                                              int16* newForm);

// The adornment class that shows the PDF page label on a frame.
constexpr ClassID kPdfPageAdornmentClass{0x1B9E18};
