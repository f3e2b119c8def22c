// The run's record order for a stacked layout; see StackedRecordOrder.h.
#include "StackedRecordOrder.h"

#include "DocumentSetup.h"
#include "MainPrefsBlock.h"
#include "MergeRunState.h"
#include "RecordRanges.h"

StackedLayoutOptions StackedLayoutPrefs() {
    StackedLayoutOptions options;
    options.firstCount = MainPrefs.Get(kPrefLabelSortA);
    options.secondCount = MainPrefs.Get(kPrefLabelSortB);
    options.orientation = MainPrefs.Get(kPrefLabelSortC);
    options.balanceBlanks = MainPrefs.Get(kPrefLabelSortD);
    options.reverse = MainPrefs.Get(kPrefLabelSortE);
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
