// Keyword links: variable links whose value the merge engine makes itself (a date, a record
// number, a page-set counter ...) instead of taking it from the data. A link is a keyword link
// when its keyword (the extraction record's data function, else its name) begins with "_" and
// begins with one of the keyword texts, tried in a fixed order.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <string>

struct ExtractionRecord;

// When `extraction` is a keyword link, replaces the value in *data (a memory block of *length
// bytes) by the keyword's text for record position *position (a missing position counts as the
// run's current one), in the encoding of the data it replaces (UTF-8 when `utf8` is not 0, else
// the platform code page); a *fetchStatus of -3 (no data) becomes 0. Otherwise changes nothing
// and returns 0. A non-zero `status` is returned at once. `page` may be invalid: the page is then
// the one that holds `item`. The page-set page count has no value (the data is left) when no page
// set holds the page, and also without a build page table unless `page` names the page.
[[nodiscard]] int16 EvaluateKeywordLink(const ExtractionRecord* extraction, void** data, int32* length,
                                        const int32* position, const UIDRef& item, const UIDRef& page,
                                        int16* fetchStatus, int16 utf8, int16 status);

// True when `keyword` begins with the translated text of `key` (and that text is not empty).
bool KeywordMatches(const std::string& keyword, const char* key);

// The current local date and time, as the keywords write them: month "/" day "/" year; the month
// name, " ", day, ", ", year; the last two characters of the year.
void FormatShortDate(std::string& out);
void FormatLongDate(std::string& out);
void FormatTwoDigitYear(std::string& out);

// Stamps the date, time and document keywords once for a run, so that every keyword link of the
// run shows the same values (the time keyword excepted); ClearKeywordStamps forgets them.
void StampDateTimeVariables(const UIDRef& document);
void ClearKeywordStamps();

// The consecutive-numbering settings of the main preferences: start number (a text), prefix,
// suffix, minimum width and fill character. The texts are UTF-8, as every keyword value is made
// (the value then goes into the link in its data's encoding); the fill character is ASCII.
struct ConsecutiveNumberSettings {
    std::string start = "1";
    std::string prefix;
    std::string suffix;
    int32 minimumWidth = 0;
    char fill = '0';
};
ConsecutiveNumberSettings& ConsecutiveNumberPrefs();

// The variable-link dialog's text-link functions: the popup text of a stored keyword, and the
// keyword (at most 31 characters) to store for a popup text. Each returns false when found.
bool KeywordToTextLinkFunction(const std::string& keyword, PMString& popupText);
bool TextLinkFunctionToKeyword(const PMString& popupText, std::string& keyword);
