// The results of a line-length test: for each extraction record of the definition, the record
// whose text was the longest (or the shortest) in the tested range. A proof merge of the line test
// pulls each link's data from the record its extraction record's entry names, and the record list
// dialog shows the records the test found, one entry per record number.
#pragma once

#include "PMString.h"
#include "PMTypes.h"

#include <vector>

// One extraction record's result: its name, the extreme value found (a width in points, or a
// text length) and the record that gave it.
struct LineTestEntry {
    PMString name;
    int32 value = 0;
    int32 recordNumber = 0;
};

// Replaces the results (in the definition's order of extraction records).
void SetLineTestResults(std::vector<LineTestEntry> entries);
// Empties the results; a line test run calls it when it is finished.
void ClearLineTestResults();
// The record of the first result whose name equals `name` (length-prefixed, platform text), or -1
// when no result has that name or `name` is missing.
int32 FindLineTestRecord(const unsigned char* name);

// Rebuilds the record list from the results: sorted by record number, one entry per record number.
// With a document in front the variable-link report list is emptied first, as the record list
// dialog shows the records in its place.
void BuildLineTestRecordList();
// The number of entries of the record list.
int32 CountLineTestRecords();
// Entry `index` of the record list: 0 with the three outputs filled, or 1 (outputs untouched) when
// the index is not below the count.
int32 GetLineTestRecord(uint32 index, PMString& name, int32& value, int32& recordNumber);
