// The record order of a stacked layout; see StackedLayout.h.
#include "StackedLayout.h"

#include "RecordRanges.h"

#include <algorithm>
#include <vector>

int16 OrderStackedRecordList(RecordNumberList* list, const StackedLayoutOptions& options) {
    if (!list || list->IsEmpty()) return 0;
    const int64 a = std::max<int32>(options.firstCount, 1);
    const int64 b = std::max<int32>(options.secondCount, 1);
    const int64 n = list->Count();
    const int64 perSheet = a * b;
    if (perSheet > kMaxRecordNumberListCount) return kStackedOrderTooLong;
    const int64 sheets = (n + perSheet - 1) / perSheet;  // D
    const int64 total = sheets * perSheet;
    if (total > kMaxRecordNumberListCount) return kStackedOrderTooLong;
    const int64 blanks = total - n;  // Z
    const int64 runLength = options.orientation != 0 ? a : b;  // R
    const int64 runsPerSheet = options.orientation != 0 ? b : a;  // C

    // The blank positions of the padded list, chosen in order until Z are chosen.
    std::vector<bool> blank(static_cast<size_t>(total), false);
    int64 chosen = 0;
    auto choose = [&](int64 position) {
        if (chosen < blanks && !blank[static_cast<size_t>(position)]) {
            blank[static_cast<size_t>(position)] = true;
            ++chosen;
        }
    };
    if (options.balanceBlanks != 0) {
        for (int64 k = runLength - 1; k >= 0 && chosen < blanks; --k)
            for (int64 j = runsPerSheet - 1; j >= 0 && chosen < blanks; --j) choose((j * sheets + sheets - 1) * runLength + k);
    } else {
        // The last stack from its end backwards, then the stacks before it: the last stack alone
        // holds only D x R positions, fewer than the blanks a single sheet of many slots needs.
        for (int64 j = runsPerSheet - 1; j >= 0 && chosen < blanks; --j)
            for (int64 s = sheets - 1; s >= 0 && chosen < blanks; --s)
                for (int64 k = runLength - 1; k >= 0 && chosen < blanks; --k) choose((j * sheets + s) * runLength + k);
    }

    std::vector<int32> padded;
    padded.reserve(static_cast<size_t>(total));
    int32 next = 0;
    for (int64 position = 0; position < total; ++position)
        padded.push_back(blank[static_cast<size_t>(position)] ? kStackedBlankPosition : list->At(next++));
    if (next != n || static_cast<int64>(padded.size()) != total) return kStackedOrderTooLong;

    std::vector<int32> order;
    order.reserve(static_cast<size_t>(total));
    const bool reverse = options.reverse != 0;
    for (int64 step = 0; step < sheets; ++step) {
        const int64 s = reverse ? sheets - 1 - step : step;
        for (int64 j = 0; j < runsPerSheet; ++j)
            for (int64 kStep = 0; kStep < runLength; ++kStep) {
                const int64 k = reverse ? runLength - 1 - kStep : kStep;
                order.push_back(padded[static_cast<size_t>((j * sheets + s) * runLength + k)]);
            }
    }

    std::vector<int32> records;
    records.reserve(static_cast<size_t>(n));
    for (int32 i = 0; i < list->Count(); ++i) records.push_back(list->At(i));
    list->Clear();
    for (int32 entry : order) {
        if (!list->Append(entry)) {
            // Back to the records as they were; the storage held them before, so they fit.
            list->Clear();
            for (int32 record : records) (void)list->Append(record);
            return kStackedOrderNoMemory;
        }
    }
    return 0;
}
