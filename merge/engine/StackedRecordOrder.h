// The run's record order for a stacked (cut-and-stack) layout: the merge validation and the
// module-requested merge call it once when a run with the stacked option is set up; afterwards
// every position of the run is read through the run's selected records (MapSelectedRecordIndex),
// where a blank position (-2) gives the stack pad text.
#pragma once

#include "PMTypes.h"
#include "StackedLayout.h"

struct LabelSortSettings;

// The default label-sort settings of the main preferences block (columns, rows, order, balanced
// blanks, reverse order), and the settings stored there.
LabelSortSettings LabelSortFromPrefs();
void LabelSortIntoPrefs(const LabelSortSettings& settings);
// The label-sort settings as the stacked layout takes them: the columns its first count, the rows
// its second, the order its orientation, the first option balancing the blanks, the second
// reversing.
StackedLayoutOptions StackedLayoutFrom(const LabelSortSettings& settings);
// The stacked layout options of the main preferences block.
StackedLayoutOptions StackedLayoutPrefs();

// Reorders the run's selected records for the options (those of StackedLayoutPrefs when null;
// merge/StackedLayout.h). An empty list is first filled with the run's range (first - 1 to last
// - 1; with the range 0 to 0, all records of the current definition's data source). The run
// range then becomes 1 through the new count. 0, or the status of the step that failed (the list
// and the range are then as they were).
[[nodiscard]] int16 OrderRecordsForStackedLayout(const StackedLayoutOptions* options);
