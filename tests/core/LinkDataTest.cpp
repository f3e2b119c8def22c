// The text a variable link yields for a record, over a real data file of the current definition as
// the merge walkers, the placeholders and the record-range dialog ask for it: the link fetch with
// its default texts and run selection, a field value read as a number, placeholders expanded in
// host strings and memory blocks, ranges built from the data, and the record counts.
#include "CAlert.h"
#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "FilteredRecordRange.h"
#include "IDocument.h"
#include "LayoutUtils.h"
#include "LinkData.h"
#include "MainPrefs.h"
#include "MergeRunState.h"
#include "PStrings.h"
#include "Placeholders.h"
#include "RecordDefinition.h"
#include "RecordRanges.h"
#include "RulesClient.h"
#include "data/DataEngineFixture.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_helpers::P;
using testing_helpers::Str;

namespace {

const char kLongName[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";  // 31 characters, a name field's most

// Fields Key, Name, Price, Val, Num; the extraction records name them, one is locked, one keeps
// its placeholder where there is no data (nodata 1), one is a keyword link with a prefix and a
// suffix, one has the longest name a link holds.
const std::string kDefinitions = std::string(
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" 3:\"Price\" 4:\"Val\" 5:\"Num\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Price\" extractionRecord;\r\n\t\t\"Price\" field;\r\n"
    "\t\"Val\" extractionRecord;\r\n\t\t\"Val\" field;\r\n"
    "\t\"Num\" extractionRecord;\r\n\t\t\"Num\" field;\r\n"
    "\t\"Locked\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\tlocked;\r\n"
    "\t\"Keep\" extractionRecord;\r\n\t\t\"Val\" field;\r\n\t\t1 nodata;\r\n"
    "\t\"Fallback\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\t3 nodata;\r\n\t\t\"none here\" nodatastring;\r\n"
    "\t\"Counted\" extractionRecord;\r\n\t\t\"Val\" field;\r\n\t\t\"_RECORD_NUM\" dataFunction;\r\n"
    "\t\t\"No.\" prefix;\r\n\t\t\"!\" suffix;\r\n"
    "\t\"") + kLongName + "\" extractionRecord;\r\n\t\t\"Name\" field;\r\n";

// Records 0 to 5 (the first holds no field names unless a case says so).
const char kShopData[] =
    "k0,Ann,9.90,a, 12 \n"
    "k1,Bob,1.00,,0\n"
    "k2,Cy,2.00,ab,-5\n"
    "k3,Di,3.00,,abc\n"
    "k4,Ed,4.00,b,7\n"
    "k5,Flo,5.00,x,8\n";

class LinkDataTest : public DataEngineFixture {
protected:
    void SetUp() override {
        DataEngineFixture::SetUp();
        ResetMergeRunState();
        ResetRunRange();
        gEngineState.RunStatus = 0;
        std::string name;
        ASSERT_EQ(LoadDefinitionsFile(kDefinitions, name), 0);
        for (const AlertRecord& alert : AlertLog::Entries()) ADD_FAILURE() << alert.text;
        ASSERT_EQ(name, "Acme");
        fDefinition = RefreshCurrentDefinition();
        ASSERT_NE(fDefinition, nullptr);
    }
    void TearDown() override {
        ResetRunRange();
        ResetMergeRunState();
        gEngineState.RunStatus = 0;
        FreeDataSourceState();
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        DataEngineFixture::TearDown();
    }

    // Indexes `bytes` as the definition's comma data file and keeps the source open.
    void AttachData(const std::string& bytes, int16 dataType = kDataSingleByte) {
        ASSERT_EQ(OpenCommaData(fDefinition, "shop.csv", bytes, &fSource, dataType), 0);
        ASSERT_NE(fSource, nullptr);
        fDefinition = RefreshCurrentDefinition();
    }

    struct Fetched {
        int16 status;
        int16 kind;
        std::string data;  // "<none>" without a block
        bool updatable;
    };
    Fetched Fetch(const dbLinkRec& link, int32 position, int16 kindOnEntry = kFetchFound, int16 slot = 0,
                  const UIDRef& pageItem = kInvalidUIDRef) {
        LinkFetch fetch;
        fetch.definition = fDefinition;
        fetch.source = fSource;
        fetch.link = &link;
        fetch.slot = slot;
        fetch.pageItem = pageItem;
        fetch.kind = kindOnEntry;
        fetch.updatable = true;
        Fetched f{};
        f.status = FetchLinkDataForRecord(fetch, position, 0);
        f.kind = fetch.kind;
        f.data = fetch.data ? std::string(reinterpret_cast<const char*>(fetch.data), size_t(fetch.length)) : "<none>";
        f.updatable = fetch.updatable;
        FreeMemoryBlock(fetch.data);
        return f;
    }
    static dbLinkRec Link(const char* extraction, const char* style = "") {
        dbLinkRec link{};
        PStrCopyLimited(link.extractionRecord, P(extraction), kLinkNameSize);
        PStrCopyLimited(link.styleRecord, P(style), kLinkNameSize);
        return link;
    }

    RecordDefinition* fDefinition = nullptr;
    OpenDataSource* fSource = nullptr;
};

// ---- The link fetch ---------------------------------------------------------------------------

TEST_F(LinkDataTest, AnUnresolvedStyleGivesABadTagAndItsTextOnlyWhenItsFlagIsOn) {
    AttachData(kShopData);
    Fetched f = Fetch(Link("Name", "NoSuchStyle"), 0);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.kind, kFetchBadTag);
    EXPECT_EQ(f.data, "BADTAG");

    MainPrefs.Set(DefaultTextUsedFlag(0, kDefaultTextBadTag), uint8(0));
    f = Fetch(Link("Name", "NoSuchStyle"), 0);
    EXPECT_EQ(f.kind, kFetchBadTag);
    EXPECT_EQ(f.data, "<none>");
    // The picture slot's own texts: its bad-tag text is off.
    f = Fetch(Link("Nope"), 0, kFetchFound, 1);
    EXPECT_EQ(f.kind, kFetchBadTag);
    EXPECT_EQ(f.data, "<none>");
}

TEST_F(LinkDataTest, PositionsMapThroughTheRunsSelectionAndPadSlotsTakeTheStackPadText) {
    AttachData(kShopData);
    EXPECT_EQ(Fetch(Link("Name"), 2).data, "Cy");  // no selection: the position is the record

    MainPrefs.SetText(DefaultText(0, kDefaultTextStackPad), P("PAD"));
    MainPrefs.Set(DefaultTextUsedFlag(0, kDefaultTextStackPad), uint8(0));
    ASSERT_TRUE(RunSelectedRecords().Append(4));
    ASSERT_TRUE(RunSelectedRecords().Append(-2));
    EXPECT_EQ(Fetch(Link("Name"), 0).data, "Ed");
    const Fetched pad = Fetch(Link("Name"), 1);
    EXPECT_EQ(pad.kind, kFetchFound);
    EXPECT_EQ(pad.data, "PAD") << "the stack-pad text stands whatever its flag says";

    // With field names in the first record the selection's entries are data records from 1.
    SetSkipFirstRecord(true);
    EXPECT_EQ(Fetch(Link("Name"), 1).data, "Flo");
}

TEST_F(LinkDataTest, AnOutcomeSetOnEntryFetchesNothingAndALockedRecordIsNotUpdatable) {
    AttachData(kShopData);
    const Fetched skipped = Fetch(Link("Name"), 0, kFetchNoData);
    EXPECT_EQ(skipped.status, 0);
    EXPECT_EQ(skipped.kind, kFetchNoData);
    EXPECT_EQ(skipped.data, "<none>");

    const Fetched locked = Fetch(Link("Locked"), 0);
    EXPECT_EQ(locked.data, "Ann");
    EXPECT_FALSE(locked.updatable) << "the extraction record is locked, the link is not";
    EXPECT_TRUE(Fetch(Link("Name"), 0).updatable);
    dbLinkRec lockedLink = Link("Name");
    lockedLink.locked = 1;
    EXPECT_FALSE(Fetch(lockedLink, 0).updatable);
}

TEST_F(LinkDataTest, NamedValuesAndFieldValuesAsNumbers) {
    AttachData(kShopData);
    uint8* data = nullptr;
    int32 length = 0;
    int16 kind = kFetchFound;
    ASSERT_EQ(FetchNamedLinkValue(fDefinition, fSource, P("Price"), 0, 0, &data, &length, &kind, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size_t(length)), "9.90");
    FreeMemoryBlock(data);

    struct Case {
        int32 position;
        int16 next;
        bool none;
        int32 number;  // when a number is read
    };
    // Num: ' 12 ', '0', '-5', 'abc', '7'.
    for (const Case& c : {Case{0, 0, false, 12}, Case{1, 0, true, 0}, Case{2, 0, true, -5}, Case{3, 0, true, -1},
                          Case{3, 1, false, 7}}) {
        SCOPED_TRACE(c.position);
        int32 number = -1;
        int16 outcome = 99;
        EXPECT_EQ(GetFieldValueAsNumber(fDefinition, fSource, PMString("Num"), c.position, c.next, &number, &outcome),
                  c.none);
        EXPECT_EQ(outcome, kFetchFound);
        EXPECT_EQ(number, c.number);
    }
    int32 number = -1;
    int16 outcome = 0;
    EXPECT_TRUE(GetFieldValueAsNumber(fDefinition, fSource, PMString(""), 0, 0, &number, &outcome));
    gEngineState.RunStatus = 5;  // a pending status is left for its message
    EXPECT_TRUE(GetFieldValueAsNumber(fDefinition, fSource, PMString("Num"), 0, 0, &number, &outcome));
    EXPECT_EQ(gEngineState.RunStatus, 5);
    EXPECT_EQ(number, -1);
}

TEST_F(LinkDataTest, TheDescriptorFetchOpensTheSourceAndLeavesTheOutcomeInTheLink) {
    AttachData(kShopData);
    dbLinkRec link = Link("Val");
    int32 position = 1;
    uint8* data = nullptr;
    int32 length = 0;
    int16 type = -1;
    uint8 formatting[kLinkFormattingAreaSize];
    std::memset(formatting, 0xAB, sizeof formatting);
    EXPECT_EQ(FetchLinkDescriptorData(&link, position, &length, &data, formatting, &type, nullptr, nullptr), 0);
    EXPECT_EQ(link.foundFlag, kFetchNoData);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size_t(length)), "NODATA");
    EXPECT_EQ(type, kDataSingleByte);
    EXPECT_EQ(formatting[0], 0);
    EXPECT_EQ(formatting[kLinkFormattingAreaSize - 1], 0);
    FreeMemoryBlock(data);
}

// The same definition reading an ODBC source, whose query may name the page of the item a link is
// fetched for.
class LinkDataOdbcTest : public LinkDataTest {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), Module("VRQ ODBC Data Module")};
    }
};

TEST_F(LinkDataOdbcTest, AFetchForAPageItemNamesItsDocumentPageAndPageNumber) {
    fDefinition->Set(kDefDataAccessMode, int16(kAccessODBC));
    fDefinition->SetText(kDefOdbcDataSourceName, P((fRoot / "shop.sqlite").string()));
    DataSourceOpenOptions options;
    options.noDialog = true;
    int16 answer = 0;
    ASSERT_EQ(OpenDefinitionDataSource(fDefinition, options, &fSource, &answer, nullptr, nullptr, 0), 0);
    ASSERT_NE(fSource, nullptr);
    ExtractionRecord* name = nullptr;
    ASSERT_EQ(FindExtractionRecord(fDefinition, P("Name"), &name, 0), 0);
    ASSERT_NE(name, nullptr);
    name->sqlFragmentFlag = 1;
    PStrCopy(name->sqlFragment, P("SELECT <PAGE_NUMBER>, <PAGE_NAME>, <DOC_NAME>"));

    IDocument* document = DocumentManager::NewDocument(PMString("Flyer"));
    ASSERT_NE(document, nullptr);
    IDataBase* db = document->GetDocDataBase();
    ASSERT_TRUE(LayoutUtils::AddSpread(db, 1).IsValid());
    const UIDRef page = LayoutUtils::GetNthPage(db, 1);
    const UIDRef frame = LayoutUtils::CreateFrame(page, PMRect(10, 10, 50, 50), FrameContent::kGraphic);
    ASSERT_TRUE(frame.IsValid());
    const std::string expected =
        "2\t" + LayoutUtils::GetPageName(page).GetUTF8String() + "\t" + document->GetName().GetUTF8String();

    dbLinkRec link = Link("Name");
    PStrCopy(link.searchKey, P("k1"));
    const Fetched onPage = Fetch(link, 0, kFetchFound, 0, frame);
    EXPECT_EQ(onPage.kind, kFetchFound);
    EXPECT_EQ(onPage.data, expected);
    // Without an item the request gives no page: the query names what it lacks, a bad tag.
    EXPECT_EQ(Fetch(link, 0).kind, kFetchBadTag);
}

TEST_F(LinkDataTest, LinkTextsAreJoinedPerRecordUntilALinkFails) {
    AttachData(kShopData);
    const std::vector<LinkTextEntry> joined = {{1, {{PMString("Name"), PMString()}, {PMString("Val"), PMString()}}}};
    std::vector<LinkTextResult> results;
    int16 stop = 99;
    ASSERT_EQ(CollectLinkTextsForRecords(joined, 0, 3, &results, &stop, 0), 0);
    EXPECT_EQ(stop, kFetchFound);
    ASSERT_EQ(results.size(), 3u);
    const char* expected[] = {"Anna", "BobNODATA", "Cyab"};  // no data counts as found
    for (int32 i = 0; i < 3; ++i) {
        EXPECT_EQ(results[size_t(i)].position, i);
        EXPECT_EQ(results[size_t(i)].text.GetUTF8String(), expected[i]);
    }

    // A bad tag ends its entry (the second link is not read) and the walk after that entry.
    const std::vector<LinkTextEntry> failing = {
        {1, {{PMString("Nope"), PMString()}, {PMString("Name"), PMString()}}},
        {2, {{PMString("Name"), PMString()}}}};
    results.clear();
    ASSERT_EQ(CollectLinkTextsForRecords(failing, 0, 3, &results, &stop, 0), 0);
    EXPECT_EQ(stop, kFetchBadTag);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].text.GetUTF8String(), "BADTAG");
    EXPECT_EQ(CollectLinkTextsForRecords(joined, 0, 3, &results, &stop, 7), 7);
    EXPECT_EQ(stop, kFetchFound);
}

// The same with the test plug-ins, whose rules stand-in answers link rules as told and, unless a
// test gives it a text, leaves the link's data as it was handed.
class LinkRuleTest : public LinkDataTest {
protected:
    std::vector<std::string> PlugInFiles() const override { return {}; }
    InterfacePtr<ITestModuleControl> Control() const { return InterfacePtr<ITestModuleControl>(Session(), UseDefaultIID()); }
    void Answer(int32 answer) {
        ASSERT_TRUE(Control());
        Control()->SetRulesAnswer(kRulesEvaluateLinkRuleOp, answer);
    }
    std::pair<int16, std::string> Describe(const char* extraction, const char* rule, int32 position = 0) {
        dbLinkRec link = Link(extraction);
        PStrCopyLimited(link.ruleName, P(rule), kLinkRuleNameSize);
        uint8* data = nullptr;
        int32 length = 0;
        EXPECT_EQ(FetchLinkDescriptorData(&link, position, &length, &data, nullptr, nullptr, nullptr, nullptr), 0);
        std::string text = data ? std::string(reinterpret_cast<const char*>(data), size_t(length)) : "<none>";
        FreeMemoryBlock(data);
        return {link.foundFlag, text};
    }
    // What the link rules were handed, as the rules stand-in logged it.
    std::vector<std::string> RuleInputs() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        std::vector<std::string> inputs;
        for (const std::string& line : service->Log())
            if (line.rfind("AQMw link rule data ", 0) == 0) inputs.push_back(line.substr(20));
        service->Log().clear();
        return inputs;
    }
};

TEST_F(LinkRuleTest, TheRuleIsHandedTheDataAndAnEmptyAnswerMakesNoData) {
    AttachData(kShopData);
    Answer(0);
    using Result = std::pair<int16, std::string>;
    EXPECT_EQ(Describe("Fallback", "Blank"), Result(kFetchFound, "Ann")) << "rules are off";
    MainPrefs.Set(kPrefRulesOn, uint8(1));
    EXPECT_EQ(Describe("Fallback", ""), Result(kFetchFound, "Ann")) << "no rule";
    EXPECT_TRUE(RuleInputs().empty());
    // A rule that leaves the data alone keeps it: the rule works on the value, not on nothing.
    EXPECT_EQ(Describe("Fallback", "Keep"), Result(kFetchFound, "Ann"));
    EXPECT_EQ(RuleInputs(), std::vector<std::string>{"Ann flag 0"});
    // A rule that empties the data makes a no-data link with its no-data text.
    Control()->SetLinkRuleData("", -1);
    EXPECT_EQ(Describe("Fallback", "Blank"), Result(kFetchNoData, "none here"));
    EXPECT_EQ(Describe("Name", "Blank"), Result(kFetchNoData, "NODATA"));
    EXPECT_EQ(Describe("Nope", "Blank"), Result(kFetchBadTag, "BADTAG")) << "a bad tag is not given to the rule";
    EXPECT_EQ(RuleInputs(), (std::vector<std::string>{"Ann flag 0", "Ann flag 0"}));
    // A rule's text for a no-data link makes it found.
    Control()->SetLinkRuleData("made", -1);
    EXPECT_EQ(Describe("Val", "Make", 1), Result(kFetchFound, "made"));
    EXPECT_EQ(RuleInputs(), std::vector<std::string>{"<none> flag 0"}) << "no data goes as none";
    // A rule error the user stops at changes nothing.
    Answer(-1014);
    Control()->SetLinkRuleData("changed", -1);
    AlertLog::QueueAnswer(2);
    EXPECT_EQ(Describe("Name", "Blank"), Result(kFetchFound, "Ann"));
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].answer, 2);
    AlertLog::Clear();
}

// A UTF-8 source: the rule learns the data's encoding from its flag word, and the no-data text
// that stands in for emptied data is UTF-8 too.
TEST_F(LinkRuleTest, UTF8DataKeepsItsEncodingThroughTheRule) {
    AttachData("k0,Bj\xC3\xB6rn,1,a,1\n", kDataUTF8);
    MainPrefs.Set(kPrefRulesOn, uint8(1));
    Answer(0);
    using Result = std::pair<int16, std::string>;
    EXPECT_EQ(Describe("Name", "Keep"), Result(kFetchFound, "Bj\xC3\xB6rn"));
    EXPECT_EQ(RuleInputs(), std::vector<std::string>{"Bj\xC3\xB6rn flag 1"});

    const PrefText noData = DefaultText(0, kDefaultTextNoData);
    unsigned char before[256] = {};
    std::memcpy(before, MainPrefs.Text(noData), sizeof before);
    MainPrefs.SetText(noData, P("leer \xE9"));  // platform text
    Control()->SetLinkRuleData("", -1);
    EXPECT_EQ(Describe("Name", "Blank"), Result(kFetchNoData, "leer \xC3\xA9"));
    MainPrefs.SetText(noData, before);
}

// The keyword value of a found or a no-data link takes the link's prefix and suffix: the keyword
// comes first and decides the outcome the prefix and suffix look at, as in the merge walkers.
TEST_F(LinkDataTest, AKeywordOverNoDataGetsItsPrefixAndSuffix) {
    AttachData(kShopData);
    for (int32 position : {0, 1}) {  // Val holds "a", then nothing
        SCOPED_TRACE(position);
        dbLinkRec link = Link("Counted");
        int32 at = position;
        uint8* data = nullptr;
        int32 length = 0;
        ASSERT_EQ(FetchLinkDescriptorData(&link, at, &length, &data, nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(link.foundFlag, kFetchFound);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size_t(length)), "No." + std::to_string(position) + "!");
        FreeMemoryBlock(data);
    }
}

// ---- Placeholders -----------------------------------------------------------------------------

TEST_F(LinkDataTest, PlaceholdersExpandIntoTheirRecordsData) {
    AttachData(kShopData);
    struct Case {
        const char* text;
        int32 record;
        const char* expanded;
        int32 count;
        int16 result;
    };
    const std::string longest = std::string("<$") + kLongName + ">";
    const std::string longer = std::string("<$") + kLongName + "X>";  // one past: fetched under 31
    for (const Case& c : {
             Case{"Price: <$Price>", 0, "Price: 9.90", 1, 0},
             Case{"Price: [$Price]", 0, "Price: 9.90", 1, 0},
             Case{"<$Name> and [$Price]", 0, "Ann and [$Price]", 1, 0},
             Case{"\\<$Name\\>", 0, "<$Name>", 1, 0},
             Case{"x\\y <$Name>", 0, "x\\y Ann", 1, 0},
             // Another backslash comes first: not escaped, and "Name\\" is no variable link.
             Case{"x\\y \\<$Name\\>", 0, "x\\y \\<$Name\\>", 1, kFetchBadTag},
             Case{"<$a <$Name>", 2, "<$a Cy", 1, 0},
             Case{"<$Name++>", 4, "Flo", 1, 0},
             Case{"<$Name-->", 0, "Ann", 1, 0},
             Case{"<$Name--> <$Name-->", 3, "Cy Cy", 2, 0},
             Case{"<$>", 0, "<$>", 1, 0},
             Case{"<$Nope>", 0, "<$Nope>", 1, kFetchBadTag},
             Case{"<$Keep>", 1, "<$Keep>", 1, kFetchNoData},
             Case{"[<$Val>]", 1, "[NODATA]", 1, 0},
             Case{"no placeholders", 0, "no placeholders", 0, 0},
             Case{longest.c_str(), 0, "Ann", 1, 0},
             Case{longer.c_str(), 0, "Ann", 1, 0},
         }) {
        SCOPED_TRACE(c.text);
        PMString text(c.text);
        int32 count = -1;
        EXPECT_EQ(ExpandPlaceholders(text, c.record, 1, &count, nullptr), c.result);
        EXPECT_EQ(text.GetUTF8String(), c.expanded);
        EXPECT_EQ(count, c.count);
    }
    // Without a current definition nothing is found and the placeholder stays.
    {
        SetCurrentDefinitionName(P("Gone"));
        PMString text("a <$Name> b");
        EXPECT_EQ(ExpandPlaceholders(text, 0, 1, nullptr, nullptr), kOpenAnswerNothing);
        EXPECT_EQ(text.GetUTF8String(), "a <$Name> b");
        SetCurrentDefinitionName(P("Acme"));
    }
    // The previous record of the first data record is itself, when the file's first holds names.
    SetSkipFirstRecord(true);
    PMString text("<$Name-->");
    EXPECT_EQ(ExpandPlaceholders(text, 1, 1, nullptr, nullptr), 0);
    EXPECT_EQ(text.GetUTF8String(), "Bob");
}

TEST_F(LinkDataTest, CheckModeOnlyTellsWhetherEveryNameIsAVariableLink) {
    struct Case {
        const char* text;
        int16 result;
        int32 count;
    };
    for (const Case& c : {Case{"<$Nope>", -1, 1}, Case{"plain", 0, 0}, Case{"<$Name> <$Price++>", 0, 2},
                          Case{"<$Name> <$Nope> <$Price>", -1, 3}}) {
        SCOPED_TRACE(c.text);
        PMString text(c.text);
        int32 count = -1;
        EXPECT_EQ(ExpandPlaceholders(text, 0, 0, &count, nullptr), c.result);
        EXPECT_EQ(text.GetUTF8String(), c.text) << "check mode changes nothing";
        EXPECT_EQ(count, c.count);
    }
}

TEST_F(LinkDataTest, UTF8DataIsInsertedAsTheCharactersItEncodes) {
    AttachData("k0,Bj\xC3\xB6rn,1,a,1\n", kDataUTF8);
    PMString text("Hi <$Name>");
    ASSERT_EQ(ExpandPlaceholders(text, 0, 1, nullptr, nullptr), 0);
    EXPECT_EQ(text.GetUTF16String(), u"Hi Bj\u00F6rn");
}

TEST_F(LinkDataTest, ABlocksPlaceholdersAreExpandedIntoANewBlock) {
    AttachData(kShopData);
    const std::string original = "Name: <$Name>";
    uint8* block = static_cast<uint8*>(AllocateMemoryBlock(int32(original.size())));
    std::memcpy(block, original.data(), original.size());
    int32 length = int32(original.size());
    ASSERT_EQ(ExpandPlaceholdersInBuffer(&block, &length, 1, nullptr, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), size_t(length)), "Name: Bob");
    EXPECT_EQ(block[length], 0) << "terminated beyond its length";

    // A failed placeholder leaves the block as it was.
    const uint8* before = block;
    const std::string failing = "<$Nope>";
    std::memcpy(block, failing.data(), failing.size());
    length = int32(failing.size());
    EXPECT_EQ(ExpandPlaceholdersInBuffer(&block, &length, 1, nullptr, 0), kFetchBadTag);
    EXPECT_EQ(block, before);
    EXPECT_EQ(length, int32(failing.size()));
    FreeMemoryBlock(block);

    uint8* none = nullptr;
    int32 zero = 0;
    EXPECT_EQ(ExpandPlaceholdersInBuffer(&none, &zero, 0, nullptr, 0), 0);
}

// The text of a block ends where its length says, though the block may hold more: an opener that
// ends exactly at the end, or a name whose closer lies one byte past it, is no placeholder.
TEST_F(LinkDataTest, ABlocksPlaceholdersEndAtItsLength) {
    AttachData(kShopData);
    struct Case {
        const char* memory;
        int32 length;
        const char* expanded;
    };
    for (const Case& c : {Case{"Hi <$Name>", 5, "Hi <$"}, Case{"Hi [$Name]", 5, "Hi [$"},
                          Case{"Hi <$Name>", 9, "Hi <$Name"}, Case{"Hi [$Name]", 9, "Hi [$Name"},
                          Case{"Hi <$Name>", 10, "Hi Ann"}}) {
        SCOPED_TRACE(std::string(c.memory, size_t(c.length)));
        const size_t size = std::strlen(c.memory);
        uint8* block = static_cast<uint8*>(AllocateMemoryBlock(int32(size)));
        ASSERT_NE(block, nullptr);
        std::memcpy(block, c.memory, size);
        int32 length = c.length;
        EXPECT_EQ(ExpandPlaceholdersInBuffer(&block, &length, 0, nullptr, 0), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), size_t(length)), c.expanded);
        FreeMemoryBlock(block);
    }
}

// A UTF-8 value stays UTF-8: its own text and the data put in for its placeholders.
TEST_F(LinkDataTest, ABlocksPlaceholdersExpandInTheDataEncoding) {
    const std::string ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";  // "Ivan" in Cyrillic, UTF-8
    AttachData("k0," + ivan + ",1,a,1\n", kDataUTF8);
    const std::string original = ivan + " <$Name> \xE2\x82\xAC";  // and a euro sign
    uint8* block = static_cast<uint8*>(AllocateMemoryBlock(int32(original.size())));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, original.data(), original.size());
    int32 length = int32(original.size());
    ASSERT_EQ(ExpandPlaceholdersInBuffer(&block, &length, 0, nullptr, 1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), size_t(length)), ivan + " " + ivan + " \xE2\x82\xAC");
    FreeMemoryBlock(block);
}

TEST_F(LinkDataTest, AnEmDashEndingANameBecomesTheStepBack) {
    struct Case {
        const char16_t* text;
        const char16_t* repaired;
    };
    for (const Case& c : {Case{u"<$Name\u2014>", u"<$Name-->"}, Case{u"\\<$A\u2014\\>", u"\\<$A\u2014\\>"},
                          Case{u"<$A\u2014> and <$B\u2014>", u"<$A--> and <$B-->"},
                          Case{u"<$A\u2014b>", u"<$A\u2014b>"}}) {
        PMString text{std::u16string(c.text)};
        RepairEmDashInPlaceholders(text);
        EXPECT_EQ(text.GetUTF16String(), c.repaired);
    }
}

// ---- Ranges from the data and record counts -------------------------------------------------

TEST_F(LinkDataTest, FilteredRangesReadEveryRecord) {
    AttachData("k1,,,a,\nk2,,,,\nk3,,,ab,\nk4,,,,\nk5,,,b,\n");
    // A selection a run left behind says nothing about which records the user filters.
    ASSERT_TRUE(RunSelectedRecords().Append(4));
    struct Case {
        int32 kind;
        const char* search;
        int16 skipFirst;
        const char* range;
        uint16 count;
    };
    for (const Case& c : {Case{kRecordFilterEmpty, "", 0, "2,4", 2}, Case{kRecordFilterPresent, "", 0, "1,3,5", 3},
                          Case{kRecordFilterContains, "A", 0, "1,3", 2}, Case{kRecordFilterContains, "x", 0, "", 0},
                          Case{7, "", 0, "", 0}, Case{kRecordFilterPresent, "", 1, "2,4", 2}}) {
        SCOPED_TRACE(c.kind);
        PMString range("stale");
        int16 cancelled = 5;
        EXPECT_EQ(VRQGetFilteredRecordRange("Val", c.kind, PMString(c.search), c.skipFirst, range, &cancelled),
                  c.count);
        EXPECT_EQ(range.GetUTF8String(), c.range);
        EXPECT_EQ(cancelled, 0);
    }
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(LinkDataTest, FilteredRangeFailuresAreToldInEnglish) {
    AttachData("k1,,,a,\n");
    struct Case {
        const char* link;
        const char* alert;
    };
    for (const Case& c : {Case{"", "The variable link name is empty."},
                          Case{"Nope", "The specified variable link name was not found."}}) {
        AlertLog::Clear();
        PMString range("stale");
        int16 cancelled = 5;
        EXPECT_EQ(VRQGetFilteredRecordRange(c.link, kRecordFilterPresent, PMString(), 0, range, &cancelled), 0);
        EXPECT_TRUE(range.IsEmpty());
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].text, c.alert);
    }
    AlertLog::Clear();
    SetCurrentDefinitionName(P("Gone"));
    PMString range;
    int16 cancelled = 0;
    EXPECT_EQ(VRQGetFilteredRecordRange("Val", kRecordFilterPresent, PMString(), 0, range, &cancelled), 0);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].text, "The DDF was not found.");
    AlertLog::Clear();
}

// "Contains" disregards case as the host's own comparison does, accented capitals included, in
// UTF-8 data and in single-byte data alike.
TEST_F(LinkDataTest, FilteredRangeContainsFoldsAccentedLetters) {
    struct Case {
        int16 dataType;
        const char* data;
        const char* search;
        const char* range;
    };
    const Case cases[] = {
        {kDataUTF8, "k1,,,M\xC3\x9CLLER,\nk2,,,m\xC3\xBCller,\nk3,,,Muller,\n", "m\xC3\xBCller", "1,2"},
        {kDataUTF8, "k1,,,M\xC3\x9CLLER,\nk2,,,m\xC3\xBCller,\nk3,,,Muller,\n", "\xC3\x9Cll", "1,2"},
        {kDataSingleByte, "k1,,,\xC9TAGE,\nk2,,,\xE9tage,\nk3,,,etage,\n", "\xC3\xA9TAGE", "1,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        ASSERT_EQ(OpenCommaData(fDefinition, c.search + std::string(".csv"), c.data, &fSource, c.dataType), 0);
        fDefinition = RefreshCurrentDefinition();
        PMString range;
        int16 cancelled = 0;
        EXPECT_EQ(VRQGetFilteredRecordRange("Val", kRecordFilterContains, PMString(c.search, PMString::kDontTranslateDuringCall), 0, range, &cancelled), 2);
        EXPECT_EQ(range.GetUTF8String(), c.range);
        EXPECT_EQ(CloseAllDataSources(0), 0);
    }
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// An import table that cannot be loaded stops the search before any record is read.
TEST_F(LinkDataTest, FilteredRangeStopsWhenTheImportTableFailsToLoad) {
    AttachData("k1,,,a,\nk2,,,b,\n");
    fDefinition->Set(kDefTransTableFlag1, uint8(1));
    fDefinition->SetText(kDefTransTableName1, P("No Such Table"));
    PMString range("stale");
    int16 cancelled = 0;
    EXPECT_EQ(VRQGetFilteredRecordRange("Val", kRecordFilterPresent, PMString(), 0, range, &cancelled), 0);
    EXPECT_TRUE(range.IsEmpty()) << range.GetUTF8String();
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].text, "Unable to load the import transtable.");
    AlertLog::Clear();
}

TEST_F(LinkDataTest, RecordsToProcessAreTheSelectionOrAllLessTheSkipped) {
    std::string data;
    for (int i = 0; i < 100; ++i) data += "k" + std::to_string(i) + ",n,,,\n";
    AttachData(data);
    int32 toProcess = -1, total = -1;
    ASSERT_EQ(GetRecordsToProcessCount(fSource, 1, &toProcess, &total, 0), 0);
    EXPECT_EQ(total, 99);
    EXPECT_EQ(toProcess, 99);
    for (int32 record : {3, 4, 5, 10, 11, 12, 40}) ASSERT_TRUE(RunSelectedRecords().Append(record));
    ASSERT_EQ(GetRecordsToProcessCount(fSource, 1, &toProcess, &total, 0), 0);
    EXPECT_EQ(total, 99);
    EXPECT_EQ(toProcess, 7);
    EXPECT_EQ(GetRecordsToProcessCount(fSource, 1, nullptr, &total, 0), 0);
    EXPECT_EQ(GetRecordsToProcessCount(fSource, 1, &toProcess, &total, 9), 9);
}

TEST_F(LinkDataTest, TheRecordCountTextGroupsItsDigits) {
    EXPECT_TRUE(GetRecordCountDisplayText().IsEmpty()) << "no source";
    std::string data;
    data.reserve(1234568 * 2);
    for (int i = 0; i < 1234567; ++i) data += "k\n";
    AttachData(data);
    const std::string text = GetRecordCountDisplayText().GetUTF8String();
    EXPECT_NE(text.find("1,234,567"), std::string::npos) << text;
    SetSkipFirstRecord(true);
    EXPECT_NE(GetRecordCountDisplayText().GetUTF8String().find("1,234,566"), std::string::npos);
}

}  // namespace
