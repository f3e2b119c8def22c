// Services of reports and document utilities that the report passes call.
// Staged: the variable-link report keeps its entries in a list that is recorded and read back
// through the functions below; the report document that will show them, and each link's field
// number in the definition, come with the report itself. The link report of the merge walkers is a
// list of report documents, each with the text-link and frame-link entries the walkers add while
// it is current; the report files written from it come with the link report lists themselves.
#pragma once

#include "LinkRecord.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <string>
#include <vector>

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

// ---- The link report ---------------------------------------------------------------------------

// One text link the merge walkers reported: how its text changed (kLinkReportUnchanged,
// kLinkReportChanged, kLinkReportDeleted), the text before and after (as bytes: platform text or
// UTF-8, as the definition's data type has them), the fetch status, the page the link's frame lies
// on, the walk's update flag, the link's locked and associated flags, the run's start in its
// story, the frame, and the definition's key-case flag.
constexpr int16 kLinkReportUnchanged = 0;
constexpr int16 kLinkReportChanged = 1;
constexpr int16 kLinkReportDeleted = 2;
struct TextLinkReportEntry {
    int16 changeCode = kLinkReportUnchanged;
    std::string oldText;
    std::string newText;
    int16 fetchStatus = 0;
    std::string pageName;
    bool update = false;
    bool locked = false;
    bool associated = false;
    int32 start = 0;
    UIDRef frame;
    bool keyCase = false;
};

// One frame link the frame merge walker reported: the link (its extraction record, key and rule
// as the frame holds them), how the frame's content changed (kLinkReportUnchanged,
// kLinkReportChanged, kLinkReportDeleted), the path or text the frame showed before and the value
// it was given (UTF-8, each at most 255 bytes, cut on a character boundary), the fetch status, the
// placement's result code, the page the frame lies on, the walk's update flag, the link's locked
// and associated flags, the frame and the definition's key-case flag.
struct FrameLinkReportEntry {
    std::string extractionRecord;
    std::string searchKey;
    std::string ruleName;
    int16 changeCode = kLinkReportUnchanged;
    std::string oldText;
    std::string newText;
    int16 fetchStatus = 0;
    int16 resultCode = 0;
    std::string pageName;
    bool update = false;
    bool locked = false;
    bool associated = false;
    UIDRef frame;
    bool keyCase = false;
};

// Makes the report document of `documentName` (length-prefixed) current, adding a new one at the
// head of the report list when there is none of that name. A non-zero status is returned at once.
[[nodiscard]] int16 SelectLinkReportDocument(const unsigned char* documentName, int16 status);
// True while a report document is current: the walkers then report every link they merge.
[[nodiscard]] bool IsLinkReportActive();
// Adds the entry to the current report document. A non-zero status is returned at once; without a
// current document nothing is added and 0 is returned.
[[nodiscard]] int16 AddTextLinkToReport(const TextLinkReportEntry& entry, int16 status);
// The current document's entries in the order added (empty without one).
std::vector<TextLinkReportEntry> GetTextLinkReportEntries();
// Adds a frame link's entry to the current report document, as AddTextLinkToReport does.
[[nodiscard]] int16 AddFrameLinkToReport(const FrameLinkReportEntry& entry, int16 status);
// The current document's frame-link entries in the order added (empty without one).
std::vector<FrameLinkReportEntry> GetFrameLinkReportEntries();
// Frees every report document with its entries; no document is current afterwards.
void ClearLinkReport();
