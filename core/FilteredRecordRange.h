// Record ranges built from the data and the record counts the dialogs and merge checks show: the
// records whose value of a variable link is empty, present or contains a text, as a range text;
// the record-count text of the current data source; the records a run will process.
#pragma once

#include "DataSource.h"
#include "PMString.h"
#include "PMTypes.h"

// What VRQGetFilteredRecordRange looks for in the link's value.
enum RecordFilterKind : int32 {
    kRecordFilterEmpty = 0,
    kRecordFilterPresent = 1,
    kRecordFilterContains = 2,  // contains the search text, without regard to case
};

// The one-based data records (the field-names record not counted) of the current data source
// whose value of the extraction record `linkName` matches `kind`, formatted into `rangeText`
// ('3-7,12'); returns their number. Each failure shows its English error alert, leaves the text
// empty and returns 0; a record that cannot be read ends the search with the matches so far.
// `cancelled` becomes 1 when the user cancels the verify-data-file dialog (no alert then).
uint16 VRQGetFilteredRecordRange(const char* linkName, int32 kind, const PMString& searchText, int16 skipFirst,
                                 PMString& rangeText, int16* cancelled);

// "Records: 1,234,567" for the current data source (the field-names record not counted); empty
// when it has no records or does not open.
PMString GetRecordCountDisplayText();

// The records of the open source (trailing invalid records left out) less `skipped` into *total,
// and the records a run processes into *toProcess: the run's selected records when there are
// any, else the total. 0 doing nothing when either output is missing.
[[nodiscard]] int16 GetRecordsToProcessCount(OpenDataSource* source, int32 skipped, int32* toProcess, int32* total,
                                             int16 status);
