// The run's record order for a stacked layout; see StackedRecordOrder.h.
#include "StackedRecordOrder.h"

#include "DocumentSetup.h"
#include "ItemMarks.h"
#include "MainPrefsBlock.h"
#include "MergeRunState.h"
#include "RecordRanges.h"

LabelSortSettings LabelSortFromPrefs() {
    LabelSortSettings settings;
    settings.columns = MainPrefs.Get(kPrefLabelSortA);
    settings.rows = MainPrefs.Get(kPrefLabelSortB);
    settings.order = MainPrefs.Get(kPrefLabelSortC);
    settings.firstOption = MainPrefs.Get(kPrefLabelSortD);
    settings.secondOption = MainPrefs.Get(kPrefLabelSortE);
    return settings;
}

// Writes the same five preference slots that LabelSortFromPrefs reads, field for field. A pairing
// changed in one has to change in both, or a stored setting comes back in another field.
void LabelSortIntoPrefs(const LabelSortSettings& settings) {
    MainPrefs.Set(kPrefLabelSortA, settings.columns);
    MainPrefs.Set(kPrefLabelSortB, settings.rows);
    MainPrefs.Set(kPrefLabelSortC, settings.order);
    MainPrefs.Set(kPrefLabelSortD, settings.firstOption);
    MainPrefs.Set(kPrefLabelSortE, settings.secondOption);
}

StackedLayoutOptions StackedLayoutFrom(const LabelSortSettings& settings) {
    StackedLayoutOptions options;
    options.firstCount = settings.columns;
    options.secondCount = settings.rows;
    options.orientation = settings.order;
    options.balanceBlanks = settings.firstOption;
    options.reverse = settings.secondOption;
    return options;
}

StackedLayoutOptions StackedLayoutPrefs() { return StackedLayoutFrom(LabelSortFromPrefs()); }

int16 OrderRecordsForStackedLayout(const StackedLayoutOptions* options) {
    RecordNumberList& list = RunSelectedRecords();
    // Remembered so that a failed ordering can empty the list again; a list that already held
    // records is not cleared.
    const bool filled = list.IsEmpty();
    if (filled) {
        int32 first = GetRunFirstRecord(), last = GetRunLastRecord();
        if (first == 0 && last == 0) {
            int16 answer = 0;
            const int16 status = GetDataSourceRecordCount(true, &last, &answer, nullptr);
            if (status != 0) return status;
            first = 1;
        }
        // The range counts records from 1, the list from 0: a range of 5 to 8 appends 4 to 7, and
        // 0 to 0 over a source of 12 records appends 0 to 11.
        const int16 status = AppendRecordRun(&list, first - 1, last - 1);
        if (status != 0) return status;
    }
    const int16 status = OrderStackedRecordList(&list, options ? *options : StackedLayoutPrefs());
    if (status != 0) {
        if (filled) list.Clear();
        return status;
    }
    // From here the range counts positions in the list, blanks included: 10 records with 2 blanks
    // give 1 to 12. An empty list leaves the range alone.
    if (!list.IsEmpty()) SetRunRange(1, list.Count());
    return 0;
}
