// The run's record order for a stacked layout; see StackedRecordOrder.h.
#include "StackedRecordOrder.h"

#include "DocumentSetup.h"
#include "MergeRunState.h"
#include "RecordRanges.h"

// Staged: the main preferences block holds no stacked layout options yet; the defaults (A = B =
// 1, balanced blanks, forward order) stand until the merge setup stores them, and tests set them.
StackedLayoutOptions& StackedLayoutPrefs() {
    static StackedLayoutOptions options;
    return options;
}

int16 OrderRecordsForStackedLayout(const StackedLayoutOptions* options) {
    RecordNumberList& list = RunSelectedRecords();
    const bool filled = list.IsEmpty();
    if (filled) {
        int32 first = GetRunFirstRecord(), last = GetRunLastRecord();
        if (first == 0 && last == 0) {
            int16 answer = 0;
            const int16 status = GetDataSourceRecordCount(true, &last, &answer, nullptr);
            if (status != 0) return status;
            first = 1;
        }
        const int16 status = AppendRecordRun(&list, first - 1, last - 1);
        if (status != 0) return status;
    }
    const int16 status = OrderStackedRecordList(&list, options ? *options : StackedLayoutPrefs());
    if (status != 0) {
        if (filled) list.Clear();
        return status;
    }
    if (!list.IsEmpty()) SetRunRange(1, list.Count());
    return 0;
}
