// The definition and record requests of the module request service: selecting the record
// definition a document uses, opening the current definition's data source with a data file the
// requester names, and fetching one link's data for a record (by number or by key), the values of
// a field over every record, and the record that a position of the data preview stands for.
//
// The requests that run engine work for a sender set RequestRunActive while they work (alerts are
// then suppressed unless the requester asked for them) and clear it at their end; the data-source
// open of the rules plug-in (op 503) may arrive inside a run another request started, so it gives
// back the value it found.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <vector>

constexpr int32 kReqOpenDataSource = 503;
constexpr int32 kReqFetchLinkData = 525;
constexpr int32 kReqFetchLinkDataForRecord = 1208;
constexpr int32 kReqFetchLinkDataForRecordCatalog = 1238;
constexpr int32 kReqFetchLinkDataByKey = 1242;
constexpr int32 kReqListExtractionRecordValuesCatalog = 1254;
constexpr int32 kReqListExtractionRecordValues = 1258;

// Answers of the family (16-bit statuses of the request records).
constexpr int16 kRecordRequestRefused = -1;            // a required input missing, a path too long
constexpr int16 kRecordRequestNoDefinition = -6002;    // no current definition, or the named one is not installed
constexpr int16 kRecordRequestNotTakenOver = -6003;    // the document's definition was not taken over; a re-index failed
constexpr int16 kRecordRequestNoDocument = -6005;
constexpr int16 kRecordRequestNoExtraction = -6006;    // the extraction record is not in the definition
constexpr int16 kRecordRequestTablesFailed = -6011;    // the definition's translation tables did not load
constexpr int16 kRecordRequestFetchTablesFailed = -6015;  // the same before a fetch
constexpr int16 kRecordRequestOpenFailed = -6017;      // the data source did not open (or count)
constexpr int16 kRecordRequestNoSource = -6018;        // the open found no data source
constexpr int16 kRecordRequestNotFound = -6029;        // the record was not found
constexpr int16 kRecordRequestNoData = -6042;          // the link's data was not fetched; a record past the count
constexpr int16 kRecordRequestIndexState2 = -6053;     // opened with index state 2, 3, 4: -6053 to -6055
constexpr int16 kRecordRequestNoSourceDetail5 = -6066; // no source with detail -5, -6, -7: -6066 to -6068
constexpr int16 kRecordRequestNoKeyField = -6072;
constexpr int16 kRecordRequestNoKeyExtraction = -6073;
constexpr int16 kRecordRequestNoValueExtraction = -6074;
constexpr int16 kRecordRequestKeyValueFailed = -6075;
constexpr int16 kRecordRequestValueFailed = -6076;

// The bit of the caller's flags SelectDefinitionForDocument sets when it made a definition
// current (the caller redraws the document views).
constexpr int16 kDefinitionSelectedFlag = 1;

// Makes a definition current for `document` (an invalid reference: no document). With a `name`
// (length-prefixed, not empty): the installed definition of that name (kRecordRequestNoDefinition
// when there is none), named in the document's setup record when there is a document (a failed
// write is told in an alert). Without one: the definition the document carries is installed (as a
// definition a document brings: without its paths, its statements to be confirmed) under its own
// name, or under the built-in definition's name when the preferences say to use that, and named in
// the setup record; no document: kRecordRequestNoDocument; no text or a failed install:
// kRecordRequestNotTakenOver. Then the current definition is checked: none,
// kRecordRequestNoDefinition; translation tables that it uses and that do not load,
// kRecordRequestTablesFailed. Bit kDefinitionSelectedFlag of `*flags` (may be null) is set when a
// definition was made current.
[[nodiscard]] int16 SelectDefinitionForDocument(const UIDRef& document, const unsigned char* name, int16* flags);

// Opens (or refreshes) the current definition's data source for a requester, counting its
// records. Sets RequestRunActive and makes `dataFilePath` (UTF-8, may be null or empty: the user is
// asked as usual) the data file taken when the definition's own cannot be found. A path of 1,024
// bytes or more is refused with kRecordRequestRefused, nothing set or opened. The attached index
// is rebuilt when the definition and the source disagree. 0, kRecordRequestNoDefinition,
// kRecordRequestNoSource, kRecordRequestOpenFailed, kRecordRequestNotTakenOver (the re-index),
// or the detail codes' answers.
[[nodiscard]] int16 OpenDataForRequest(const char* dataFilePath);

// ---- Link data for a record ------------------------------------------------------------------
//
// Each fetch finds the current definition (kRecordRequestNoDefinition) and its extraction record
// `extractionName` (kRecordRequestNoExtraction), loads the definition's translation tables
// (kRecordRequestFetchTablesFailed) and fetches the record's field as the merge does (the
// current definition's source opened, prefix, suffix and the rule `ruleName` applied). The
// outcome decides: found data is handed out in a new memory block with its length; no data
// hands out nothing (0); a name the definition lacks (the criteria, say) kRecordRequestNotFound;
// any other outcome kRecordRequestNoData. With the resolve flag set and data under 1,024 bytes,
// the data is resolved as an asset reference as the merge resolves a picture's (the definition's
// picture search folder, master spreads for group-picture records when the preferences allow);
// a file found is handed out as a new C string (a memory block) with its length, and the answer is
// the resolver's status. The caller frees the blocks with FreeMemoryBlock. `item` (may be null)
// is the page item whose page the fetch names.

// What a fetch hands out; each pointer may be null.
struct LinkDataOutputs {
    void** data = nullptr;
    int32* length = nullptr;
    char** path = nullptr;
    int32* pathLength = nullptr;
};

// The fetch of record `recordNumber` (1-based), or, for a number below 1, of the record the key
// `searchKey` finds under the criteria `criteriaName` (length-prefixed, a key of at most 64
// characters: a longer one is refused with kRecordRequestRefused, never cut). A record past the
// last one of a build-document run gives 0 and no data. RequestRunActive is left as it is.
[[nodiscard]] int16 FetchLinkDataForRequest(const unsigned char* extractionName, const unsigned char* ruleName,
                                            int32 recordNumber, const unsigned char* searchKey,
                                            const unsigned char* criteriaName, bool resolve, const UIDRef* item,
                                            const LinkDataOutputs& out);
// The fetch of record *recordNumber (1-based): a number below 1, or above the record count of the
// current data source, gives kRecordRequestNoData. RequestRunActive is set for the fetch and
// cleared at its end.
[[nodiscard]] int16 FetchLinkDataByNumber(const int32* recordNumber, const unsigned char* extractionName,
                                          const unsigned char* ruleName, const uint8* resolve, const UIDRef* item,
                                          const LinkDataOutputs& out);
// The fetch by key and criteria (either may be null); RequestRunActive as FetchLinkDataByNumber.
[[nodiscard]] int16 FetchLinkDataByKey(const unsigned char* searchKey, const unsigned char* extractionName,
                                       const unsigned char* ruleName, const unsigned char* criteriaName,
                                       const uint8* resolve, const UIDRef* item, const LinkDataOutputs& out);

// An entry of the value list of CollectFieldValues: a value and its record number.
struct FieldValueEntry {
    PMString value;
    int32 recordNumber = 0;
};

// What CollectFieldValues is asked.
struct FieldValueQuery {
    const unsigned char* keyField = nullptr;    // extraction record K (required, not empty)
    const PMString* matchValue = nullptr;       // records whose K equals it; null or empty: every record
    const unsigned char* valueField = nullptr;  // extraction record V whose values are listed, or null
    uint8 exact = 0;                            // comparison: 1 case-sensitive, 0 A to Z folded
    bool skipFirstRecord = false;               // start at the second record, number records from 0
    bool unique = false;                        // a value the list holds already is not added again
};

// Walks every record of the current definition's data source: a record whose value of K differs
// from the match value is left out; of the others V's value (untranslated) is appended to `list`
// (may be null) with the record number (position + 1, or the position itself when the first
// record is skipped). RequestRunActive is set while it runs and cleared whatever it answers. 0,
// kRecordRequestNoKeyField, kRecordRequestNoDefinition, kRecordRequestNoKeyExtraction,
// kRecordRequestNoValueExtraction, kRecordRequestNoSource, kRecordRequestNotTakenOver (the
// re-index), kRecordRequestOpenFailed (the count), kRecordRequestFetchTablesFailed,
// kRecordRequestKeyValueFailed, kRecordRequestValueFailed.
[[nodiscard]] int16 CollectFieldValues(const FieldValueQuery& query, std::vector<FieldValueEntry>* list);

// Hands the family's ops to the request frame (RegisterRequestOps); the engine's start-up calls it.
void RegisterDefinitionRecordRequests();
