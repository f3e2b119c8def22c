// The record order of a stacked (cut-and-stack) layout: every sheet holds A x B slots, the
// printed sheets are stacked and cut into their runs, and each cut stack must hold consecutive
// records. The list of a run's records is padded with blank positions (-2) up to whole sheets
// and reordered so that slot after slot of the stacked sheets continues the record sequence.
#pragma once

#include "PMTypes.h"

class RecordNumberList;

// A blank position of the list: the slot gets the stack pad text instead of a record.
constexpr int32 kStackedBlankPosition = -2;

// The stacked layout options; counts below 1 count as 1.
struct StackedLayoutOptions {
    int32 firstCount = 1;   // A
    int32 secondCount = 1;  // B
    int32 orientation = 0;  // 0: runs of B records; other values: runs of A records
    int16 balanceBlanks = 1;  // not 0: the blanks are spread over the ends of all stacks
    int16 reverse = 0;        // not 0: sheets and slots in reverse order
};

// Results of OrderStackedRecordList besides 0.
constexpr int16 kStackedOrderTooLong = 9;    // the padded list would pass kMaxRecordNumberListCount
constexpr int16 kStackedOrderNoMemory = -108;

// Pads and reorders `list` in place for the options. With n records, D = n / (A x B) rounded up
// sheets and Z = D x A x B - n blanks: with balance, the blanks take the last slots of the last
// run of every stack; without, the last slots of the last stack and, when they are too few, of
// the stacks before it. The list then holds exactly D x A x B positions in print order. Nothing
// changes for an empty list or a missing one; on an error the list is as it was.
[[nodiscard]] int16 OrderStackedRecordList(RecordNumberList* list, const StackedLayoutOptions& options);
