// Record range texts as a user types them into the merge dialogs: every malformed text with its
// own alert, lists and plain ranges, the bound on lists, the text of a list, and the recent range
// settings kept in the preferences block.
#include "RecordRanges.h"

#include "CAlert.h"
#include "HostFixture.h"
#include "MainPrefsBlock.h"
#include "TestHelpers.h"

#include <string>
#include <vector>

namespace {

class RecordRangesTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void SetUp() override {
        HostFixture::SetUp();
        AlertLog::Clear();
    }

    static std::string Translation(const char* key) { return PMString(key, PMString::kTranslateDuringCall).GetUTF8String(); }
    static std::vector<int32> Entries(const RecordNumberList& list) {
        std::vector<int32> entries;
        for (int32 i = 0; i < list.Count(); ++i) entries.push_back(list.At(i));
        return entries;
    }
    static std::vector<int32> Run(int32 from, int32 to) {
        std::vector<int32> run;
        for (int32 n = from; n <= to; ++n) run.push_back(n);
        return run;
    }
    // The list's range text.
    static std::string Format(const std::vector<int32>& numbers) {
        RecordNumberList list;
        for (int32 n : numbers) EXPECT_TRUE(list.Append(n));
        PMString text;
        FormatRecordNumberList(list, text);
        return text.GetUTF8String();
    }
};

using Ints = std::vector<int32>;

}  // namespace

// Each malformed text fails with its code, shows exactly the one alert of its key (translated),
// leaves first and last as they were and the list empty.
TEST_F(RecordRangesTest, EveryMalformedTextShowsTheOneAlertOfItsCode) {
    struct Case {
        std::string text;
        int16 code;
    };
    const std::vector<Case> cases = {
        {"", 1},       {"1;2", 2},     {"A", 2},       {"1\t2", 2},     {"\xC3\xA9", 2}, {"1-", 3},
        {"-3", 3},     {"1-2-3", 3},   {"5-3", 4},     {"3,2", 4},      {"2-4,3", 4},    {"1,2 3", 5},
        {"2147483648", 5}, {"2-4,4", 6}, {"1-3,3-5", 6}, {"0", 8},     {"0-4", 8},      {"2,0", 8},
        {",", 7},      {" - ", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        AlertLog::Clear();
        RecordNumberList list;
        int32 first = -7, last = -9;
        EXPECT_EQ(ParseRecordRange(PMString(c.text), &first, &last, &list), c.code);
        EXPECT_EQ(first, -7);
        EXPECT_EQ(last, -9);
        EXPECT_TRUE(list.IsEmpty());
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
        const char* key = GetRecordRangeErrorKey(c.code);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(AlertLog::Entries()[0].text, Translation(key));
        EXPECT_NE(AlertLog::Entries()[0].text, key) << "the string table has no text for the key";
    }
}

TEST_F(RecordRangesTest, TextsWithCommasGiveListsAndOneItemAPlainRange) {
    struct Case {
        std::string text;
        bool forceList;
        int32 first, last;
        Ints list;
    };
    const std::vector<Case> cases = {
        {"1,3,5-7", false, 1, 5, {0, 2, 4, 5, 6}},
        {"1,,3", false, 1, 2, {0, 2}},
        {",1,3,", false, 1, 2, {0, 2}},
        {" 1, 3 ", false, 1, 2, {0, 2}},
        {"7", false, 7, 7, {}},
        {"3-9", false, 3, 9, {}},
        {"3-9", true, 1, 7, Run(2, 8)},
        {"4,", false, 1, 1, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        RecordNumberList list;
        int32 first = -1, last = -1;
        const int16 force = c.forceList ? 1 : 0;
        EXPECT_EQ(ParseRecordRange(PMString(c.text), &first, &last, &list, &force), 0);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(Entries(list), c.list);
    }
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// A plain range is never expanded, however wide; a list is refused as a whole past its bound,
// with one alert and no entries.
TEST_F(RecordRangesTest, PlainRangesStayTwoNumbersAndListsStopAtTheirBound) {
    RecordNumberList list;
    int32 first = 0, last = 0;
    EXPECT_EQ(ParseRecordRange(PMString("1-2000000000"), &first, &last, &list), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2000000000);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_LE(list.Capacity(), uint32(kRecordNumberListInlineCount)) << "a plain range took storage";

    const std::string atBound = "2-" + std::to_string(kMaxRecordNumberListCount) + ",1000001";
    EXPECT_EQ(ParseRecordRange(PMString(atBound), &first, &last, &list), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, kMaxRecordNumberListCount);
    ASSERT_EQ(list.Count(), kMaxRecordNumberListCount);
    EXPECT_EQ(list.At(0), 1);
    EXPECT_EQ(list.Last(), 1000000);
    EXPECT_TRUE(AlertLog::Entries().empty());

    const int16 force = 1;
    for (const std::string& text : {"1-" + std::to_string(kMaxRecordNumberListCount) + ",1000002",
                                    std::string("1-2000000000,2000000002"), "1-" + std::to_string(kMaxRecordNumberListCount + 1)}) {
        SCOPED_TRACE(text);
        AlertLog::Clear();
        first = last = -5;
        EXPECT_EQ(ParseRecordRange(PMString(text), &first, &last, &list, &force), kRecordRangeTooManyRecords);
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_EQ(first, -5);
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].text, Translation("0x1B9E00kPXRecordRangeTooManyRecordsErrorMsgKey"));
    }
    // Without a list of the caller's the bound holds too, and first and last still come back.
    EXPECT_EQ(ParseRecordRange(PMString("1-1000000"), &first, &last, nullptr, &force), 0);
    EXPECT_EQ(last, kMaxRecordNumberListCount);
}

TEST_F(RecordRangesTest, ListsFormatAsTheShortestTextThatReadsBackToThem) {
    struct Case {
        Ints numbers;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3, 5, 6, 8}, "1-3,5,6,8"}, {{4}, "4"}, {{1, 2}, "1,2"}, {{1, 2, 3}, "1-3"},
        {{1, 3}, "1,3"}, {{}, ""}, {{1, 2, 4, 5, 6}, "1,2,4-6"}, {{2147483646, 2147483647}, "2147483646,2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Format(c.numbers), c.text);
        if (c.numbers.empty()) continue;
        RecordNumberList back;
        const int16 force = 1;
        ASSERT_EQ(ParseRecordRange(PMString(c.text), nullptr, nullptr, &back, &force), 0);
        Ints zeroBased;
        for (int32 n : c.numbers) zeroBased.push_back(n - 1);
        EXPECT_EQ(Entries(back), zeroBased);
    }
    // Formatting appends.
    RecordNumberList list;
    ASSERT_TRUE(list.Append(9));
    PMString text("x:");
    FormatRecordNumberList(list, text);
    EXPECT_EQ(text.GetUTF8String(), "x:9");
}

TEST_F(RecordRangesTest, AppendedRunsKeepTheListAscendingAndWithinItsBound) {
    RecordNumberList list;
    EXPECT_EQ(AppendRecordRun(&list, 5, 7), 0);
    EXPECT_EQ(Entries(list), (Ints{5, 6, 7}));
    EXPECT_EQ(AppendRecordRun(&list, 7, 9), kRecordRangeDuplicateRecords);
    EXPECT_EQ(AppendRecordRun(&list, 3, 4), kRecordRangeOrder);
    EXPECT_EQ(Entries(list), (Ints{5, 6, 7}));
    EXPECT_EQ(AppendRecordRun(nullptr, 1, 2), 0);

    RecordNumberList empty;
    EXPECT_EQ(AppendRecordRun(&empty, 8, 6), 0);
    EXPECT_TRUE(empty.IsEmpty());

    // The storage grows past the inline room and keeps every entry.
    EXPECT_EQ(AppendRecordRun(&list, 8, 40), 0);
    EXPECT_EQ(Entries(list), Run(5, 40));

    // Two thousand million records are refused at once, and the list stays as it was.
    EXPECT_EQ(AppendRecordRun(&list, 41, 2000000040), kRecordRangeTooManyRecords);
    EXPECT_EQ(list.Count(), 36);
    // Up to the bound exactly, then not one more.
    const int32 room = kMaxRecordNumberListCount - list.Count();
    EXPECT_EQ(AppendRecordRun(&list, 41, 41 + room), kRecordRangeTooManyRecords);
    EXPECT_EQ(AppendRecordRun(&list, 41, 40 + room), 0);
    EXPECT_EQ(list.Count(), kMaxRecordNumberListCount);
    EXPECT_EQ(AppendRecordRun(&list, 41 + room, 41 + room), kRecordRangeTooManyRecords);
    EXPECT_FALSE(list.Append(2147483647));
    EXPECT_EQ(list.Count(), kMaxRecordNumberListCount);

    // Clearing keeps the storage; dropping cuts the tail at the record count.
    const uint32 capacity = list.Capacity();
    ClearRecordNumberList(&list);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Capacity(), capacity);
    EXPECT_EQ(AppendRecordRun(&list, 2, 6), 0);
    EXPECT_EQ(DropRecordNumbersBeyond(&list, 5), 2);
    EXPECT_EQ(Entries(list), (Ints{2, 3, 4}));
    EXPECT_EQ(DropRecordNumbersBeyond(&list, 0), 3);
    EXPECT_EQ(DropRecordNumbersBeyond(&list, 0), 0);
    EXPECT_EQ(DropRecordNumbersBeyond(nullptr, 0), 0);
}

// The ten settings live at 24636 as 10 x 24 bytes of six little-endian int32 values.
TEST_F(RecordRangesTest, RecentSettingsMoveToTheFrontAndTheOldestDropsOut) {
    MainPrefsBlock prefs;
    prefs.Clear();
    for (int32 i = 9; i >= 0; --i) AddRecentRecordRange({0, i + 1, i + 10, 1, 0, 1}, prefs);
    const auto Froms = [&prefs] {
        Ints froms;
        for (int32 i = 0; i < kRecentRangeCount; ++i) froms.push_back(GetRecentRecordRange(prefs, i).from);
        return froms;
    };
    EXPECT_EQ(Froms(), (Ints{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Entry 0: from 1, to 10, step 1, skipFirst 0, layout 1, used.
    EXPECT_EQ(testing_helpers::Hex(prefs.Bytes(RecentRange(0)), 24),
              "01 00 00 00 01 00 00 00 0A 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00");
    EXPECT_EQ(RecentRange(9).offset, 24636 + 9 * 24);

    // Equal to entry 4 (the used flag is not compared): moves to the front, 0 to 3 shift down.
    AddRecentRecordRange({0, 5, 14, 1, 0, 1}, prefs);
    EXPECT_EQ(Froms(), (Ints{5, 1, 2, 3, 4, 6, 7, 8, 9, 10}));
    // Equal to entry 0: nothing changes.
    MainPrefsBlock before = prefs;
    AddRecentRecordRange({1, 5, 14, 1, 0, 1}, prefs);
    EXPECT_EQ(std::memcmp(before.Bytes(kPrefRecentRanges), prefs.Bytes(kPrefRecentRanges), 240), 0);
    // A new one: entry 9 drops out.
    AddRecentRecordRange({0, 50, 60, 2, 1, 4}, prefs);
    EXPECT_EQ(Froms(), (Ints{50, 5, 1, 2, 3, 4, 6, 7, 8, 9}));
    EXPECT_EQ(GetRecentRecordRange(prefs, 0).used, 1);
    // Nothing beyond the ten entries was touched.
    EXPECT_EQ(prefs.CString(kPrefCustomRangeText)[0], '\0');
}

TEST_F(RecordRangesTest, SettingsAreDescribedByTheirRangeLayoutAndFirstRecord) {
    struct Case {
        RecordRangeSetting setting;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{1, 0, 0, 1, 0, 1}, "All records, step by 1, include first record"},
        {{1, 3, 12, 2, 1, 0}, "Records 3 to 12, step by 2, skip first record"},
        {{1, 3, 12, 1, 0, 3}, "Records 3 to 12, cut and stack, include first record"},
        {{1, 0, 0, 1, 0, 4}, "All records, stack range, include first record"},
        {{1, 0, 0, 1, 0, 5}, "All records, stack subset, include first record"},
        {{1, 0, 0, 1, 0, 6}, "All records, label sort, include first record"},
        {{1, 0, 0, 1, 7, 2}, "All records, skip first record"},
        {{1, 0, 0, 1, 0, 99}, "All records, include first record"},
    };
    for (const Case& c : cases) {
        PMString text;
        DescribeRecordRangeSetting(c.setting, text);
        EXPECT_EQ(text.GetUTF8String(), c.text);
        EXPECT_FALSE(text.IsTranslatable());
    }

    MainPrefsBlock prefs;
    prefs.Clear();
    AddRecentRecordRange({0, 0, 0, 1, 0, 1}, prefs);
    PMString text("stale");
    EXPECT_TRUE(GetRecentRecordRangeText(0, text, prefs));
    EXPECT_EQ(text.GetUTF8String(), "All records, step by 1, include first record");
    for (int32 n : {1, 10, -1}) {
        text = PMString("stale");
        EXPECT_FALSE(GetRecentRecordRangeText(n, text, prefs)) << n;
        EXPECT_TRUE(text.IsEmpty()) << n;
    }
}
