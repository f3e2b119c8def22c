// The line test's record list: the records the results name, in record order, one entry per record;
// its reads at the list's edge; and the lookup of a field's record.
#include "HostFixture.h"
#include "LineLengthTest.h"

#include <string>
#include <vector>

namespace {

std::vector<unsigned char> PStr(const std::string& text) {
    std::vector<unsigned char> bytes{static_cast<unsigned char>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

class LineTestRecordListTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void TearDown() override {
        ClearLineTestResults();
        HostFixture::TearDown();
    }
};

std::vector<int32> ListedRecords() {
    std::vector<int32> records;
    for (int32 i = 0; i < CountLineTestRecords(); ++i) {
        PMString name;
        int32 value = 0;
        int32 record = 0;
        EXPECT_EQ(GetLineTestRecord(static_cast<uint32>(i), name, value, record), 0);
        records.push_back(record);
    }
    return records;
}

// Five fields whose extremes fall on records 3, 3, 7, 1 and 7 list the records 1, 3 and 7; the
// entries keep their field's name and value.
TEST_F(LineTestRecordListTest, ListsEachRecordOnceInRecordOrder) {
    SetLineTestResults({{PMString("A"), 10, 3}, {PMString("B"), 20, 3}, {PMString("C"), 30, 7},
                        {PMString("D"), 40, 1}, {PMString("E"), 50, 7}});
    BuildLineTestRecordList();
    EXPECT_EQ(ListedRecords(), (std::vector<int32>{1, 3, 7}));
    PMString name;
    int32 value = 0;
    int32 record = 0;
    ASSERT_EQ(GetLineTestRecord(0, name, value, record), 0);
    EXPECT_EQ(name, PMString("D"));
    EXPECT_EQ(value, 40);

    // One past the end answers 1 and fills nothing.
    name = PMString("kept");
    value = -5;
    record = -6;
    EXPECT_EQ(GetLineTestRecord(3, name, value, record), 1);
    EXPECT_EQ(name, PMString("kept"));
    EXPECT_EQ(value, -5);
    EXPECT_EQ(record, -6);

    // Rebuilding follows new results rather than adding to the old list.
    SetLineTestResults({{PMString("A"), 10, 2}});
    BuildLineTestRecordList();
    EXPECT_EQ(ListedRecords(), (std::vector<int32>{2}));
    ClearLineTestResults();
    EXPECT_EQ(CountLineTestRecords(), 0);
}

TEST_F(LineTestRecordListTest, FindsTheFirstEntryOfAFieldAndMinusOneForOthers) {
    SetLineTestResults({{PMString("Name"), 10, 4}, {PMString("Price"), 20, 9}, {PMString("Name"), 30, 6}});
    EXPECT_EQ(FindLineTestRecord(PStr("Name").data()), 4);
    EXPECT_EQ(FindLineTestRecord(PStr("Price").data()), 9);
    EXPECT_EQ(FindLineTestRecord(PStr("Nam").data()), -1);
    EXPECT_EQ(FindLineTestRecord(nullptr), -1);
}

}  // namespace
