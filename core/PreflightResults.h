// Pre-flight results as JSON text: what a pre-flight run learnt about a record range (the data file
// it read, the assets the merge needs and whether they were found, which page item places which
// variant of which asset), kept with the document as its pre-flight information (ItemMarks.h) so
// that a later merge of that range can check that nothing changed and reuse frames cloned before.
// The tables that a load fills are the pre-flight asset and item tables of reports/PreflightAssets.
// Staged: the write and the load that the pre-flight requests and the pre-flight run need, with
// the data file told by the current source's location text.
//
// The text, compact UTF-8 JSON with the members in this order (docs/formats.md):
//   {"preflightResults":{"version":"7",
//     "database":{"path":TEXT,"lastModified":UNSIGNED,"size":NUMBER},
//     "recordRange":TEXT,
//     "assets":[{"path":TEXT,"data":TEXT,"status":"OK"|"Missing","fileType":NUMBER},...],
//     "objects":[{"uid":UNSIGNED,"cloneList":[{"index":N,"page":N,"cropTo":N,
//                 "transparentBackground":BOOL,"useCount":N},...]},...]}}
#pragma once

#include "PMString.h"
#include "PMTypes.h"

// LoadPreflightResults' answers.
enum PreflightLoadResult : int16 {
    kPreflightResultsLoaded = 0,
    kPreflightResultsOtherVersion = 1,      // "version" is not "7"
    kPreflightResultsMemberMissing = 2,     // a required member is missing
    kPreflightResultsOtherDatabase = 3,     // the results belong to another data file
    kPreflightResultsDatabaseModified = 4,  // the data file changed after the pre-flight
    kPreflightResultsParseError = 5,        // the text is not valid JSON
    kPreflightResultsRecordsNotCovered = 6, // the stored range does not cover the requested one
};

// WritePreflightResultsJson's asset sources.
constexpr int16 kPreflightAssetsFromResolvedTable = 0;  // the run's resolved-asset table
constexpr int16 kPreflightAssetsFromLoadedTable = 1;    // the pre-flight asset table

// The version written and the only one loaded.
constexpr const char* kPreflightResultsVersion = "7";

// Builds the JSON text of the current pre-flight results into *text (replaced): the current data
// source's file, its modification stamp and length, the record-range text (`rangeText` when given
// and not empty, else the run's range, GetRecordRangeText), the assets of `assetSource` and the
// pre-flight item table. 0, or -1 without `text`.
[[nodiscard]] int16 WritePreflightResultsJson(PMString* text, int16 assetSource, const PMString* rangeText);

// Empties both pre-flight tables, then checks `text` against the current data source and the
// records `first` to `last` about to be merged and, when it passes, loads the tables from it; the
// stored range text goes to *rangeText (when given) once the range passed. Answers a
// PreflightLoadResult. Loading never changes a document.
[[nodiscard]] int16 LoadPreflightResults(const PMString& text, int32 first, int32 last, PMString* rangeText);
