// The line test's record list, built from what a run of the line-length test found: the records in
// record order, one entry per record; its reads at the list's edge; and the lookup of a field's
// record by name.
#include "data/DataEngineFixture.h"

#include "IDocument.h"
#include "LineLengthTest.h"
#include "Reports.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Five extraction records, A to E, each of the field of its name.
const std::string kFiveFields =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"A\" 3:\"B\" 4:\"C\" 5:\"D\" 6:\"E\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"A\" extractionRecord;\r\n\t\t\"A\" field;\r\n"
    "\t\"B\" extractionRecord;\r\n\t\t\"B\" field;\r\n"
    "\t\"C\" extractionRecord;\r\n\t\t\"C\" field;\r\n"
    "\t\"D\" extractionRecord;\r\n\t\t\"D\" field;\r\n"
    "\t\"E\" extractionRecord;\r\n\t\t\"E\" field;\r\n";

// The longest texts of A to E fall on records 3, 3, 7, 1 and 7; B's is as long again on record 6.
const char kLines[] =
    "k0,a,b,c,d,e\n"
    "k1,a,b,c,dddd,e\n"
    "k2,a,b,c,d,e\n"
    "k3,aaaaa,bbb,c,d,e\n"
    "k4,a,b,c,d,e\n"
    "k5,aa,bb,cc,dd,ee\n"
    "k6,a,bbb,c,d,e\n"
    "k7,a,b,cccccc,d,eee\n";

std::vector<unsigned char> PStr(const std::string& text) {
    std::vector<unsigned char> bytes{static_cast<unsigned char>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

class LineTestRecordListTest : public DataEngineFixture {
protected:
    void SetUp() override {
        DataEngineFixture::SetUp();
        std::string name;
        ASSERT_EQ(LoadDefinitionsFile(kFiveFields, name), 0);
        fDefinition = RefreshCurrentDefinition();
        ASSERT_NE(fDefinition, nullptr);
        ASSERT_EQ(OpenCommaData(fDefinition, "lines.csv", kLines, &fSource), 0);
    }
    void TearDown() override {
        ClearLineTestResults();
        FreeDataSourceState();
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        DataEngineFixture::TearDown();
    }
    // The longest-text test over `count` records from `first`, comparing lengths.
    void RunLongestTest(int32 first, int32 count) {
        int16 stopped = -1;
        ASSERT_EQ(RunLineLengthTest(fDefinition, fSource, 0, first, count, 0, 1, &stopped, 0), 0);
        EXPECT_EQ(stopped, 0);
    }

    RecordDefinition* fDefinition = nullptr;
    OpenDataSource* fSource = nullptr;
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

// The pull walkers read a line test's value by the result's name; a name not listed, no name and
// cleared results read 0.
TEST_F(LineTestRecordListTest, ValuesAreReadByTheResultsName) {
    RunLongestTest(0, 8);
    EXPECT_EQ(GetLineTestValue(PStr("A").data()), 5);
    EXPECT_EQ(GetLineTestValue(PStr("D").data()), 4);
    EXPECT_EQ(GetLineTestValue(PStr("Z").data()), 0);
    EXPECT_EQ(GetLineTestValue(nullptr), 0);
    ClearLineTestResults();
    EXPECT_EQ(GetLineTestValue(PStr("A").data()), 0);
}

// Extremes on records 3, 3, 7, 1 and 7 list the records 1, 3 and 7; an entry keeps its field's
// name and value. A tie keeps the earlier record. Reading one past the end fills nothing.
TEST_F(LineTestRecordListTest, ListsEachRecordTheTestFoundOnceInRecordOrder) {
    RunLongestTest(0, 8);
    for (const auto& [field, record] : std::vector<std::pair<std::string, int32>>{
             {"A", 3}, {"B", 3}, {"C", 7}, {"D", 1}, {"E", 7}}) {
        EXPECT_EQ(FindLineTestRecord(PStr(field).data()), record) << field;
    }
    BuildLineTestRecordList();
    EXPECT_EQ(ListedRecords(), (std::vector<int32>{1, 3, 7}));
    PMString name;
    int32 value = 0;
    int32 record = 0;
    ASSERT_EQ(GetLineTestRecord(0, name, value, record), 0);
    EXPECT_EQ(name.GetUTF8String(), "D");
    EXPECT_EQ(value, 4);

    name = PMString("kept");
    value = -5;
    record = -6;
    EXPECT_EQ(GetLineTestRecord(3, name, value, record), 1);
    EXPECT_EQ(name, PMString("kept"));
    EXPECT_EQ(value, -5);
    EXPECT_EQ(record, -6);

    // A new run replaces the results, and a rebuilt list follows them rather than adding to the
    // old one: over records 4 and 5 every field is longest on 5.
    RunLongestTest(4, 2);
    BuildLineTestRecordList();
    EXPECT_EQ(ListedRecords(), (std::vector<int32>{5}));
    ClearLineTestResults();
    EXPECT_EQ(CountLineTestRecords(), 0);
    EXPECT_EQ(FindLineTestRecord(PStr("A").data()), -1);
}

// The record list takes the variable-link report's place in front of a document: building it
// empties the report then, and only then.
TEST_F(LineTestRecordListTest, BuildingTheListEmptiesTheLinkReportOfTheFrontDocument) {
    RunLongestTest(0, 8);
    dbLinkRec link;
    std::memset(&link, 0, sizeof link);
    ASSERT_EQ(AddVariableLinkReportEntry(fDefinition, link, VariableLinkPlace(), 0, 1, nullptr, 0), 0);
    BuildLineTestRecordList();
    EXPECT_EQ(CountVariableLinkReportEntries(), 1) << "no document in front";

    IDocument* front = DocumentManager::NewDocument(PMString("Front"));
    ASSERT_NE(front, nullptr);
    BuildLineTestRecordList();
    EXPECT_EQ(CountVariableLinkReportEntries(), 0);
    EXPECT_EQ(ListedRecords(), (std::vector<int32>{1, 3, 7}));
    EXPECT_EQ(DocumentManager::CloseDocument(front), kSuccess);
}

TEST_F(LineTestRecordListTest, ANameTheDefinitionDoesNotHaveFindsNoRecord) {
    RunLongestTest(0, 8);
    EXPECT_EQ(FindLineTestRecord(PStr("C").data()), 7);
    for (const char* other : {"", "c", "CC", "Key"}) EXPECT_EQ(FindLineTestRecord(PStr(other).data()), -1) << other;
    EXPECT_EQ(FindLineTestRecord(nullptr), -1);
}

// A range that ends at the largest record number is tested to its last record and no further:
// there is no such record, so each field is reported and keeps the range's first record.
TEST_F(LineTestRecordListTest, ARangeEndingAtTheLargestRecordNumberEndsThere) {
    constexpr int32 kLast = std::numeric_limits<int32>::max();
    int16 stopped = -1;
    ASSERT_EQ(RunLineLengthTest(fDefinition, fSource, 0, kLast, 1, 0, 1, &stopped, 0), 0);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(FindLineTestRecord(PStr("A").data()), kLast);
    EXPECT_EQ(FindLineTestRecord(PStr("E").data()), kLast);
    EXPECT_EQ(AlertLog::Entries().size(), 5u) << "one report per field";
    AlertLog::Clear();
}

}  // namespace
