// The record order of a stacked layout: padding with blank positions and the print order of the
// stacked sheets, and the run's selected records and range it leaves.
#include "MainPrefsBlock.h"
#include "MergeRunState.h"
#include "RecordRanges.h"
#include "StackedRecordOrder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int32 b = kStackedBlankPosition;

std::vector<int32> Entries(const RecordNumberList& list) {
    std::vector<int32> entries;
    for (int32 i = 0; i < list.Count(); ++i) entries.push_back(list.At(i));
    return entries;
}

// Records one-based here; the list holds them less one.
std::vector<int32> Ordered(int32 records, const StackedLayoutOptions& options) {
    RecordNumberList list;
    EXPECT_EQ(AppendRecordRun(&list, 0, records - 1), 0);
    EXPECT_EQ(OrderStackedRecordList(&list, options), 0);
    std::vector<int32> entries = Entries(list);
    for (int32& entry : entries)
        if (entry != b) ++entry;
    return entries;
}

// The preferences' label-sort settings, which the run's order reads.
void SetLabelSortPrefs(const StackedLayoutOptions& options) {
    MainPrefs.Set(kPrefLabelSortA, options.firstCount);
    MainPrefs.Set(kPrefLabelSortB, options.secondCount);
    MainPrefs.Set(kPrefLabelSortC, options.orientation);
    MainPrefs.Set(kPrefLabelSortD, options.balanceBlanks);
    MainPrefs.Set(kPrefLabelSortE, options.reverse);
}

StackedLayoutOptions Options(int32 a, int32 second, int32 orientation, int16 balance, int16 reverse) {
    StackedLayoutOptions options;
    options.firstCount = a;
    options.secondCount = second;
    options.orientation = orientation;
    options.balanceBlanks = balance;
    options.reverse = reverse;
    return options;
}

TEST(StackedRecordOrder, SheetsCarryConsecutiveRunsOfEachStack) {
    struct Case {
        const char* what;
        int32 records;
        StackedLayoutOptions options;
        std::vector<int32> order;
    };
    const Case cases[] = {
        {"balanced", 10, Options(2, 2, 0, 1, 0), {1, 2, 6, 7, 3, 4, 8, 9, 5, b, 10, b}},
        {"unbalanced", 10, Options(2, 2, 0, 0, 0), {1, 2, 7, 8, 3, 4, 9, 10, 5, 6, b, b}},
        {"reversed balanced", 10, Options(2, 2, 0, 1, 1), {b, 5, b, 10, 4, 3, 9, 8, 2, 1, 7, 6}},
        {"whole sheets, no blank", 8, Options(2, 2, 0, 1, 0), {1, 2, 5, 6, 3, 4, 7, 8}},
        {"runs of A records", 6, Options(3, 1, 1, 1, 0), {1, 2, 3, 4, 5, 6}},
        {"A = B = 1 changes nothing", 4, StackedLayoutOptions(), {1, 2, 3, 4}},
        {"reversed single slots", 3, Options(1, 1, 0, 1, 1), {3, 2, 1}},
        {"counts below 1 count as 1", 3, Options(0, -4, 0, 0, 0), {1, 2, 3}},
        // One sheet of six slots (three stacks of two) for one record: the last stack holds two
        // positions and the three other blanks go to the stacks before it.
        {"unbalanced blanks past the last stack", 1, Options(3, 2, 0, 0, 0), {1, b, b, b, b, b}},
        {"unbalanced, two sheets, blanks in two stacks", 5, Options(4, 1, 0, 0, 0), {1, 3, 5, b, 2, 4, b, b}},
        {"balanced, one sheet", 2, Options(3, 2, 0, 1, 0), {1, b, 2, b, b, b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int32> order = Ordered(c.records, c.options);
        EXPECT_EQ(order, c.order);
    }
}

TEST(StackedRecordOrder, AnEmptyListIsLeftAlone) {
    RecordNumberList list;
    EXPECT_EQ(OrderStackedRecordList(&list, Options(2, 2, 0, 1, 0)), 0);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(OrderStackedRecordList(nullptr, Options(2, 2, 0, 1, 0)), 0);
    // Sheets too large for any list are refused, and the list stays as it was.
    ASSERT_EQ(AppendRecordRun(&list, 0, 2), 0);
    EXPECT_EQ(OrderStackedRecordList(&list, Options(kMaxRecordNumberListCount, 2, 0, 1, 0)), kStackedOrderTooLong);
    EXPECT_EQ(Entries(list), (std::vector<int32>{0, 1, 2}));
}

// The run: an empty list is filled from the run range, and the range then covers the positions.
TEST(StackedRecordOrder, TheRunRangeCoversThePaddedList) {
    ResetRunRange();
    SetRunRange(1, 10);
    SetLabelSortPrefs(Options(2, 2, 0, 1, 0));
    ASSERT_EQ(OrderRecordsForStackedLayout(nullptr), 0);
    EXPECT_EQ(Entries(RunSelectedRecords()), (std::vector<int32>{0, 1, 5, 6, 2, 3, 7, 8, 4, b, 9, b}));
    EXPECT_EQ(GetRunFirstRecord(), 1);
    EXPECT_EQ(GetRunLastRecord(), 12);

    // Selected records are ordered as they are; options given win over the preferences.
    ResetRunRange();
    for (int32 record : {3, 7, 9}) ASSERT_TRUE(RunSelectedRecords().Append(record));
    const StackedLayoutOptions single = Options(1, 1, 0, 1, 0);
    ASSERT_EQ(OrderRecordsForStackedLayout(&single), 0);
    EXPECT_EQ(Entries(RunSelectedRecords()), (std::vector<int32>{3, 7, 9}));
    EXPECT_EQ(GetRunLastRecord(), 3);
    SetLabelSortPrefs(StackedLayoutOptions());
    ResetRunRange();
}

}  // namespace
