// Services of reports and document utilities that the report passes call.
// Staged: the variable-link report keeps its entries in a list that is recorded and read back
// through the functions below; the report document that will show them, and each link's field
// number in the definition, come with the report itself.
#pragma once

#include "LinkRecord.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <string>

struct RecordDefinition;

// Where a reported link lies: the item that shows it and the page that item is on (index -1 and
// an empty name when none).
struct VariableLinkPlace {
    UIDRef item;
    int32 pageIndex = -1;
    unsigned char pageName[256] = {};
};

// One link of the variable-link report.
struct VariableLinkReportEntry {
    UIDRef item;
    std::string ruleName;
    std::string linkName;  // the link's extraction record
    std::string sequence;  // the link's search key
    int16 linkType = 0;    // the link's kind
    int32 pageIndex = -1;
    std::string pageName;
    int32 start = 0;       // the link's text in its story
    int32 length = 0;
    int32 fieldNumber = -1;  // not looked up yet
    int16 status = 0;
};

// Appends an entry for `link` at `place`, over [start, start + length) of its story, to the
// report list; `*out` (when given) receives a copy. Returns the running status unchanged when it
// is not 0 (nothing is added), else 0.
[[nodiscard]] int16 AddVariableLinkReportEntry(const RecordDefinition* definition, const dbLinkRec& link,
                                               const VariableLinkPlace& place, int32 start, int32 length,
                                               VariableLinkReportEntry* out, int16 status);
int32 CountVariableLinkReportEntries();
// Entry `index` in the order added; false (and `*entry` unchanged) outside the list.
bool GetVariableLinkReportEntry(int32 index, VariableLinkReportEntry* entry);

// Frees the variable-link report's entry list.
void ClearVariableLinkReport();
