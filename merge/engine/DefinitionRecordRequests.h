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

// Hands the family's ops to the request frame (RegisterRequestOps); the engine's start-up calls it.
void RegisterDefinitionRecordRequests();
