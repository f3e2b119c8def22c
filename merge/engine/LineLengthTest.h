// The results of a line-length test: for each extraction record of the definition, the record
// whose text was the longest (or the shortest) in the tested range. A proof merge of the line test
// pulls each link's data from the record its extraction record's entry names, and the record list
// dialog shows the records the test found, one entry per record number.
#pragma once

#include "PMString.h"
#include "PMTypes.h"

struct OpenDataSource;
struct RecordDefinition;

// One extraction record's result: its name, the extreme value found (a width in points, or a
// text length) and the record that gave it.
struct LineTestEntry {
    PMString name;
    int32 value = 0;
    int32 recordNumber = 0;
};

// Measures, for each extraction record of `definition` in order, its text in records `firstRecord`
// to `firstRecord + recordCount - 1` of `source`, finished as a merge finishes it, and keeps the
// record with the longest (`longest` 1) or the shortest text: its width in points when `measure`
// is 1, else its length. Empty texts take no part; a tie keeps the earlier record; a field whose
// data cannot be fetched is reported and keeps value 0 and the first record. The results replace
// the last test's. `*stopped` is 0 when the test ran through, 1 when the source asked to stop (the
// results so far stay, the status is 0) or on a failure. A non-zero incoming status is returned
// at once; 262 when the definition's translation table cannot be loaded.
[[nodiscard]] int16 RunLineLengthTest(RecordDefinition* definition, OpenDataSource* source, int16 utf8,
                                      int32 firstRecord, int32 recordCount, int16 measure, int16 longest,
                                      int16* stopped, int16 status);
// Empties the results; a line test run calls it when it is finished.
void ClearLineTestResults();
// The record of the first result whose name equals `name` (length-prefixed, platform text), or -1
// when no result has that name or `name` is missing.
int32 FindLineTestRecord(const unsigned char* name);
// The value of that result (the width or length measured), 0 when no result has that name.
int32 GetLineTestValue(const unsigned char* name);

// Rebuilds the record list from the results: sorted by record number, one entry per record number.
// With a document in front the variable-link report list is emptied first, as the record list
// dialog shows the records in its place.
void BuildLineTestRecordList();
// The number of entries of the record list.
int32 CountLineTestRecords();
// Entry `index` of the record list: 0 with the three outputs filled, or 1 (outputs untouched) when
// the index is not below the count.
int32 GetLineTestRecord(uint32 index, PMString& name, int32& value, int32& recordNumber);
