// The definition and link query requests and the merge run requests as another plug-in sends them
// to the data-merge plug-in's module interfaces, with the real plug-ins and the stand-ins of the
// outside modules loaded: required slots, the queries of extraction records, fields, rules, search
// criteria and the links of a document; catalog and merge run set-up with their refusals, the
// sequencing kinds and copy-fit methods as the preferences file shows them, a begun job run by the
// idle task, resolved ranges and the process-document command of the menus.
#include "host/document/LayoutFixture.h"

#include "CurrentDefinitionState.h"
#include "DataConnection.h"
#include "DataSource.h"
#include "DefinitionQueryRequests.h"
#include "DefinitionSet.h"
#include "DialogHelpers.h"
#include "EngineState.h"
#include "FrameLinkRecord.h"
#include "IDialog.h"
#include "IdleTask.h"
#include "ItemDataBlocks.h"
#include "IndexScan.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MergeRun.h"
#include "MergeRunRequests.h"
#include "MergeRunState.h"
#include "MergeLaunch.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "Progress.h"
#include "RecordDefinition.h"
#include "RecordRanges.h"
#include "RequestRecords.h"
#include "RequestSender.h"
#include "PreferenceRequests.h"
#include "ResultRequests.h"
#include "RunFlags.h"
#include "SetupDialogs.h"
#include "TestHelpers.h"
#include "TextUtils.h"
#include "../host/testplugin/TestOutsideModules.h"
#include "MergeEngineSetUp.h"
#include "../tags/TagTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The user's one definition: a comma-delimited data file of `kRecords` records, two fields, two
// extraction records and one search criteria record.
std::string Definitions(const std::string& dataPath, const std::string& indexPath = std::string()) {
    return "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n" +
           (indexPath.empty() ? std::string() : "\t\"" + indexPath + "\" databasePath;\r\n") +
           "\t\"" + dataPath + "\" databaseFullPath;\r\n\t0 dataType;\r\n\t44 fieldDelimiter;\r\n\t10 recordDelimiter;\r\n"
           "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
           "\t\"Crit\" searchCriteria;\r\n"
           "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
           "\t\"Key\" extractionRecord;\r\n\t\t\"Key\" field;\r\n";
}

constexpr int32 kRecords = 10;

using namespace request_sender;

// A text[256] a sender fills with junk, to see what the request writes.
std::vector<unsigned char> Junk() { return PStr("junk"); }

class DefinitionAndRunRequestsTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {std::string(VRQ_TEST_PLUGINS_DIR) + "/outside"}; }
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    // The data-merge plug-in loads the user's definitions when it starts: they are written first
    // and the session started again, with a new document. The test's own copy of the engine (the
    // requests handed to DispatchModuleRequest) loads them as well.
    void SetUp() override {
        LayoutFixture::SetUp();
        if (HasFatalFailure()) return;
        fData = fRoot / "Data" / "people.csv";
        fs::create_directories(fData.parent_path());
        {
            std::ofstream data(fData, std::ios::binary | std::ios::trunc);
            for (int32 record = 1; record <= kRecords; ++record) data << record << ",Name" << record << "\n";
        }
        // The user opened the data once, which built its record index: the definitions name it.
        StartTestEngine();
        fDefinition = tag_testing::LoadDefinitionsText(fRoot, Definitions(fData.string()).c_str());
        ASSERT_NE(fDefinition, nullptr);
        OpenDataSource* source = nullptr;
        ASSERT_EQ(data_engine_testing::OpenDefinitionData(fDefinition, &source), 0);
        ASSERT_NE(source, nullptr);
        fIndex = fDefinition->CString(kDefDatabasePath);
        ASSERT_FALSE(fIndex.empty());
        StopTestEngine();

        const fs::path folder = fRoot / "UserData" / "Velmora" / "PX Tag Display";
        std::ofstream(folder / "Record Definitions", std::ios::binary | std::ios::trunc) << DefinitionsText();
        RestartSession();
        // The plug-in starts with the first definition of the file, not the built-in one.
        Request firstDefinition(kReqSetProcessOptions);
        const uint8 off = 0;
        firstDefinition.SetSlot(1, &off);
        Send(firstDefinition);
        ASSERT_EQ(firstDefinition.Status(), 0);
        RestartSession();
        NewDoc();
        StartTestEngine();
        fDefinition = tag_testing::LoadDefinitionsText(fRoot, DefinitionsText().c_str());
        ASSERT_NE(fDefinition, nullptr);
        // The merge template: slots 1 to 4, each a text frame whose text carries its slot's link.
        for (int32 slot = 1; slot <= 4; ++slot) {
            const UIDRef story = TextUtils::CreateStory(fDB, WideString("name"));
            const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 60 * slot, 200, 60 * slot + 50));
            ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, kUnlimitedCapacity).IsValid());
            ASSERT_TRUE(tag_testing::TagStoryRange(story, 0, 4, tag_testing::MakeLink(std::to_string(slot).c_str(), "Name"),
                                                   kProductModeMerge));
        }
    }
    // The definitions with the index the first open built.
    std::string DefinitionsText() const {
        return Definitions(fData.string(), fIndex);
    }
    // The test's own copy of the engine, as the data-merge plug-in starts and stops its own.
    void StartTestEngine() {
        merge_testing::StartEngine();
        MainPrefs.Set(kPrefSequencingMode, int32(kSequenceCopies));
    }
    void StopTestEngine() {
        ResetMergeRunFlags();
        gEngineState.RequestRunActive = 0;
        gEngineState.MergePending = 0;
        SetPreflightOutputRequests(PreflightOutputRequests());
        (void)CloseAllDataSources(0);  // given 0 it answers what closing answers, nothing to act on here
        merge_testing::StopEngine();
        fDefinition = nullptr;
    }
    void TearDown() override {
        StopTestEngine();
        LayoutFixture::TearDown();
    }

    void SelectMode(int16 mode) {
        Request select(mode == kProductModeCatalog ? kReqSelectCatalogMode : kReqSelectMergeMode);
        Send(select);
        ASSERT_EQ(ProductModeNow(), mode);
    }
    // The first and last record of the run as op 1293 reports them, and its sequencing mode.
    std::vector<int32> RunRangeNow() {
        Request request(kReqResolveRecordRange);
        int32 first = -1, last = -1, sequencing = -1;
        request.SetSlot(2, &first);
        request.SetSlot(3, &last);
        request.SetSlot(4, &sequencing);
        Send(request);
        EXPECT_EQ(request.Status(), 0);
        return {first, last, sequencing};
    }
    // Op 1206 after one idle tick of the plug-in: the job state.
    int32 JobStateAfterATick() {
        Request request(kReqGetMergeResults);
        const uint8 noStop = 0, tickFirst = 1;
        int32 jobState = -1;
        request.SetSlot(0, &noStop);
        request.SetSlot(1, &tickFirst);
        request.SetSlot(2, &jobState);
        Send(request);
        return jobState;
    }
    InterfacePtr<ITestOutsideModules> Modules() const { return InterfacePtr<ITestOutsideModules>(Session(), UseDefaultIID()); }
    fs::path PrefsFile() const { return fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf"; }
    std::vector<unsigned char> PrefsBytes() const {
        std::ifstream in(PrefsFile(), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    template <class T>
    T FilePref(size_t offset) const {
        const std::vector<unsigned char> bytes = PrefsBytes();
        T value{};
        if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }
    // A story in a frame on the first page, `text` its whole text.
    UIDRef TextFrame(const std::string& text, UIDRef* story = nullptr) {
        const UIDRef s = TextUtils::CreateStory(fDB, WideString(text.c_str()));
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(300, 10, 500, 60));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, s, 1, kUnlimitedCapacity).IsValid());
        if (story) *story = s;
        return frame;
    }
    // Op 1205 with the pass order and copy-fit method left as they are and the given slots.
    int32 SetMergeRun(std::initializer_list<std::pair<int32, const void*>> slots) {
        Request request(kReqSetMergeRun);
        static const int32 unchanged = -2, passOrder = 0;
        request.SetSlot(5, &unchanged);
        request.SetSlot(6, &passOrder);
        for (const auto& [k, p] : slots) request.SetSlot(k, p);
        Send(request);
        return request.Status();
    }
    // Op 506 from `first` to `last`.
    int32 SetRecordRange(int32 first, int32 last) {
        Request request(kReqSetRecordRange);
        request.SetSlot(0, &first);
        request.SetSlot(1, &last);
        Send(request);
        return request.Status();
    }
    // Op 508 on `document`, to the plug-in or (inProcess) to the test's own engine.
    int32 BeginJob(const UIDRef& document, int32* links = nullptr, int32* step = nullptr, bool inProcess = false) {
        Request request(kReqBeginJob);
        request.SetSlot(0, &document);
        request.SetSlot(5, links);
        request.SetSlot(6, step);
        if (inProcess)
            Dispatch(request);
        else
            Send(request);
        return request.Status();
    }
    UIDRef DocumentRef() const { return UIDRef(fDB, fDB->GetRootUID()); }

    RecordDefinition* fDefinition = nullptr;
    fs::path fData;
    std::string fIndex;
};

}  // namespace

// The inputs an op has neither a default nor an answer for: without one of them, or without the
// argument record, the op answers -1, writes none of its outputs and switches no mode.
TEST_F(DefinitionAndRunRequestsTest, AMissingRequiredSlotAnswersMinusOneTouchingNothing) {
    struct Case {
        int32 opcode;
        std::vector<int32> required;
        int32 output;  // an int32 output slot the op writes when served, or -1
    };
    const std::vector<Case> cases = {
        {kReqGetAdjacentTextLinkCatalog, {1}, 15}, {kReqGetAdjacentTextLink, {1}, 15},
        {kReqTranslateText, {0, 1, 2}, -1},        {kReqBeginCatalogMerge, {0}, -1},
        {kReqSetCatalogFlags, {0, 1}, -1},         {kReqSetRecordRange, {0, 1}, -1},
        {kReqSetMergeRun, {5, 6}, -1},             {kReqExpandPlaceholders, {0, 1}, -1},
    };
    ASSERT_EQ(SetRecordRange(4, 6), 0);
    const int32 zero = 0;
    for (const Case& c : cases) {
        // A mode-bound op is sent in the other mode: a refused one switches nothing.
        const int16 bound = GetRequestOpMode(c.opcode);
        const int16 other = bound == kProductModeCatalog ? kProductModeMerge : kProductModeCatalog;
        SelectMode(other);
        ForEachRequestMissingAnInput(c.opcode, c.required, [&](int32) { return &zero; }, [&](Request& request) {
            int32 output = 7;
            if (c.output >= 0) request.SetSlot(c.output, &output);
            Send(request);
            EXPECT_EQ(request.Status(), -1);
            EXPECT_EQ(output, 7);
            EXPECT_EQ(ProductModeNow(), other);
        });
    }
    const std::vector<int32> range = RunRangeNow();
    EXPECT_EQ(range[0], 4) << "no refused range request changed the range";
    EXPECT_EQ(range[1], 6);
}

// ---- Definition queries -----------------------------------------------------------------------

TEST_F(DefinitionAndRunRequestsTest, ExtractionRecordsAreCountedFoundAndDescribed) {
    // No name and a negative index: the count, and nothing else.
    Request count(kReqGetExtractionRecordInfoCatalog);
    const int32 minusOne = -1;
    int32 records = 0, index = 7;
    count.SetSlot(1, &minusOne);
    count.SetSlot(4, &index);
    count.SetSlot(8, &records);
    Send(count);
    EXPECT_EQ(count.Status(), 0);
    EXPECT_EQ(records, 2);
    EXPECT_EQ(index, 0) << "an output the count does not fill is cleared";

    Request byName(kReqGetExtractionRecordInfo);
    std::vector<unsigned char> name = PStr("key"), outName = Junk(), prefix = Junk();
    int32 field = 0;
    int16 type = 9;
    byName.SetSlot(2, name.data());
    byName.SetSlot(4, &index);
    byName.SetSlot(5, outName.data());
    byName.SetSlot(6, &field);
    byName.SetSlot(7, &type);
    byName.SetSlot(17, prefix.data());
    Send(byName);
    EXPECT_EQ(byName.Status(), 0);
    EXPECT_EQ(index, 0) << "the records are kept in the order of their names";
    EXPECT_EQ(FromPStr(outName.data()), "Key") << "names are found without regard to case";
    EXPECT_EQ(field, 1);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(prefix[0], 0);

    Request type584(kReqGetExtractionRecordType);
    std::vector<unsigned char> missing = PStr("Nope");
    type = 9;
    type584.SetSlot(0, missing.data());
    type584.SetSlot(1, &type);
    Send(type584);
    EXPECT_EQ(type584.Status(), -6006);
    EXPECT_EQ(type, 0);

    Request criteria(kReqGetSearchCriteriaInfo);
    int32 criteriaCount = 0;
    criteria.SetSlot(1, &minusOne);
    criteria.SetSlot(6, &criteriaCount);
    Send(criteria);
    EXPECT_EQ(criteria.Status(), 0);
    EXPECT_EQ(criteriaCount, 1);
}

// Without a current definition: 584 says so, the others answer 1 with their outputs cleared.
TEST_F(DefinitionAndRunRequestsTest, WithoutACurrentDefinitionTheOutputsAreCleared) {
    // In the test's own engine, whose current definition is set to one the set does not hold.
    SetCurrentDefinitionName(testing_helpers::P("Gone"));
    Request type584(kReqGetExtractionRecordType);
    std::vector<unsigned char> name = PStr("Name");
    type584.SetSlot(0, name.data());
    Dispatch(type584);
    EXPECT_EQ(type584.Status(), -6002);

    Request info(kReqGetExtractionRecordInfoCatalog);
    std::vector<unsigned char> outName = Junk();
    int32 index = 7, records = 7;
    info.SetSlot(2, name.data());
    info.SetSlot(4, &index);
    info.SetSlot(5, outName.data());
    info.SetSlot(8, &records);
    Dispatch(info);
    EXPECT_EQ(info.Status(), 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(records, 0);
    EXPECT_EQ(outName[0], 0);

    Request criteria(kReqGetSearchCriteriaInfo);
    std::vector<unsigned char> criteriaName = Junk();
    int32 context = 7;
    criteria.SetSlot(5, criteriaName.data());
    criteria.SetSlot(7, &context);
    Dispatch(criteria);
    EXPECT_EQ(criteria.Status(), 1);
    EXPECT_EQ(context, 0);
    EXPECT_EQ(criteriaName[0], 0);
}

// Field names and numbers both ways; a number below 1 lies outside the table as much as one past
// its last field, and leaves the name empty.
TEST_F(DefinitionAndRunRequestsTest, FieldNamesAndNumbersAreLookedUpWithinTheTable) {
    struct Case {
        std::string name;  // empty: by number
        int16 number;
        int32 status;
        int32 numberOut;
        std::string nameOut;
    };
    const std::vector<Case> cases = {
        {"", 2, 0, 2, "Name"}, {"", 1, 0, 1, "Key"},  {"", 3, -6048, 0, ""}, {"", 0, -6048, 0, ""},
        {"", -1, -6048, 0, ""}, {"Key", 0, 0, 1, "Key"}, {"Zip", 0, -6049, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.number));
        Request request(kReqGetFieldNameOrNumber);
        std::vector<unsigned char> name = PStr(c.name), outName = Junk();
        int32 number = 7;
        request.SetSlot(0, &c.number);
        request.SetSlot(1, name.data());
        request.SetSlot(2, &number);
        request.SetSlot(3, outName.data());
        Send(request);
        EXPECT_EQ(request.Status(), c.status);
        EXPECT_EQ(number, c.numberOut);
        EXPECT_EQ(FromPStr(outName.data()), c.nameOut);
    }
}

TEST_F(DefinitionAndRunRequestsTest, ARuleLookupWithoutTheRulesPlugInSaysSo) {
    Request request(kReqFindRule);
    const int32 zero = 0;
    int32 index = 7, word = 7;
    std::vector<unsigned char> name = Junk();
    request.SetSlot(0, &zero);
    request.SetSlot(2, &index);
    request.SetSlot(3, name.data());
    request.SetSlot(4, &word);
    Send(request);
    EXPECT_EQ(request.Status(), -6050);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(word, -1);
    EXPECT_EQ(name[0], 0);
}

// The links of a document in catalog mode: the frame link of a page item with its page, the text
// link next to a text position with its range and text, the extraction record behind a frame, and
// the links an extraction record counts in the document.
TEST_F(DefinitionAndRunRequestsTest, TheLinksOfADocumentAreReadAndCounted) {
    SelectMode(kProductModeCatalog);
    UIDRef story;
    const UIDRef textFrame = TextFrame("Dear Acme, hello", &story);
    ASSERT_TRUE(tag_testing::TagStoryRange(story, 5, 4, tag_testing::MakeLink("7", "Name"), kProductModeCatalog));
    const UIDRef picture = LayoutUtils::CreateFrame(Page(0), PMRect(300, 100, 400, 200));
    dbLinkRec frameLink = tag_testing::MakeLink("k9", "Name");
    std::memcpy(frameLink.notes[0], testing_helpers::P("first note"), 11);
    frameLink.locked = 1;
    gEngineState.ProductMode = kProductModeCatalog;  // the catalog mode's frame link is written
    ASSERT_EQ(WriteFrameLinkRecord(picture, &frameLink, 0), 0);

    Request frame(kReqReadFrameLinkCatalog);
    std::vector<unsigned char> extraction = Junk(), key = Junk(), note = Junk(), pageName = Junk();
    int32 pageIndex = 7;
    uint8 locked = 0;
    char* auxiliary = reinterpret_cast<char*>(&locked);
    frame.SetSlot(0, &picture);
    frame.SetSlot(1, extraction.data());
    frame.SetSlot(2, key.data());
    frame.SetSlot(6, note.data());
    frame.SetSlot(9, &auxiliary);
    frame.SetSlot(10, pageName.data());
    frame.SetSlot(11, &pageIndex);
    frame.SetSlot(12, &locked);
    Send(frame);
    EXPECT_EQ(frame.Status(), 0);
    EXPECT_EQ(FromPStr(extraction.data()), "Name");
    EXPECT_EQ(FromPStr(key.data()), "k9");
    EXPECT_EQ(FromPStr(note.data()), "first note");
    EXPECT_EQ(auxiliary, nullptr) << "no auxiliary keys, no text";
    EXPECT_EQ(pageIndex, 0);
    EXPECT_EQ(FromPStr(pageName.data()), "1");
    EXPECT_EQ(locked, 1);
    // A text frame carries no frame link: 1, and the page name back at "0".
    Request none(kReqReadFrameLinkCatalog);
    none.SetSlot(0, &textFrame);
    none.SetSlot(10, pageName.data());
    Send(none);
    EXPECT_EQ(none.Status(), 1);
    EXPECT_EQ(FromPStr(pageName.data()), "0");

    Request behind(kReqGetFrameExtractionRecord);
    std::vector<unsigned char> behindName = Junk();
    behind.SetSlot(0, &picture);
    behind.SetSlot(2, behindName.data());
    Send(behind);
    EXPECT_EQ(behind.Status(), 0);
    EXPECT_EQ(FromPStr(behindName.data()), "Name");

    // The next link after position 0, its range and its text; none before position 0.
    const auto adjacent = [&](int32 position, uint8 previous, int32* start, int32* end, char** text,
                              std::vector<unsigned char>* keyOut) {
        Request request(kReqGetAdjacentTextLinkCatalog);
        const uint8 noSelection = 0;
        request.SetSlot(0, &textFrame);
        request.SetSlot(1, &position);
        request.SetSlot(2, &previous);
        request.SetSlot(4, keyOut->data());
        request.SetSlot(12, text);
        request.SetSlot(15, start);
        request.SetSlot(16, end);
        request.SetSlot(24, &noSelection);
        Send(request);
        return request.Status();
    };
    int32 start = -1, end = -1;
    char* text = nullptr;
    EXPECT_EQ(adjacent(0, 0, &start, &end, &text, &key), 0);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 9);
    EXPECT_EQ(FromPStr(key.data()), "7");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Acme");
    std::free(text);
    text = nullptr;
    EXPECT_EQ(adjacent(14, 1, &start, &end, &text, &key), 0) << "the link before a later position";
    EXPECT_EQ(start, 5);
    std::free(text);
    text = nullptr;
    EXPECT_EQ(adjacent(0, 1, &start, &end, &text, &key), 1) << "nothing lies before the first character";
    EXPECT_EQ(start, 0);
    EXPECT_EQ(key[0], 0);
    EXPECT_EQ(text, nullptr);

    // One text link and one frame link of "Name" in the document.
    Request counted(kReqGetExtractionRecordInfoCatalog);
    std::vector<unsigned char> name = PStr("Name");
    const UIDRef document = DocumentRef();
    const uint8 countLinks = 1;
    int32 links = 0;
    counted.SetSlot(0, &document);
    counted.SetSlot(2, name.data());
    counted.SetSlot(3, &countLinks);
    counted.SetSlot(8, &links);
    Send(counted);
    EXPECT_EQ(counted.Status(), 0);
    EXPECT_EQ(links, 2);
}

// The rectangle kinds are 0 to 4: any other answers -6077 before anything else is looked at, the
// outputs cleared all the same.
TEST_F(DefinitionAndRunRequestsTest, AnAdjacentLinkRequestWithARectangleKindOutsideItsTableIsRefusedFirst) {
    for (int32 kind : {5, -1}) {
        SCOPED_TRACE(kind);
        Request request(kReqGetAdjacentTextLinkCatalog);
        const int32 position = 0;
        int32 start = 7;
        std::vector<unsigned char> key = Junk();
        request.SetSlot(1, &position);
        request.SetSlot(4, key.data());
        request.SetSlot(15, &start);
        request.SetSlot(19, &kind);
        Send(request);
        EXPECT_EQ(request.Status(), -6077);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(key[0], 0);
    }
}

// ---- Catalog set-up ----------------------------------------------------------------------------

TEST_F(DefinitionAndRunRequestsTest, CatalogPageRangesAndOptionsAreCheckedInTheirOrder) {
    // In the test's own engine, whose page range the test reads.
    struct Range {
        int32 first, last, status;
    };
    for (const Range& r : std::vector<Range>{{0, 0, 0}, {2, 5, 0}, {3, 2, -6026}, {-1, 4, -6026}, {1, -1, -6026}}) {
        SCOPED_TRACE(::testing::Message() << r.first << ".." << r.last);
        Request request(kReqSetCatalogRange);
        request.SetSlot(0, &r.first);
        request.SetSlot(1, &r.last);
        Dispatch(request);
        EXPECT_EQ(request.Status(), r.status);
    }
    EXPECT_EQ(gEngineState.MergeFirstPage, 2) << "a refused range leaves the one before";
    EXPECT_EQ(gEngineState.MergeLastPage, 5);

    // Pass order 3: refused before the copy-fit method and the range are looked at.
    MainPrefs.Set(kPrefCopyFitOn, uint8(0));
    const int16 passOrderBefore = MainPrefs.Get(kPrefPassOrder);
    Request options(kReqSetCatalogOptions);
    const int32 badOrder = 3, method = 4, first = 1, last = 1;
    options.SetSlot(0, &first);
    options.SetSlot(1, &last);
    options.SetSlot(2, &method);
    options.SetSlot(3, &badOrder);
    Dispatch(options);
    EXPECT_EQ(options.Status(), -6038);
    EXPECT_EQ(MainPrefs.Get(kPrefPassOrder), passOrderBefore);
    EXPECT_EQ(MainPrefs.Get(kPrefCopyFitOn), 0);
    EXPECT_EQ(gEngineState.MergeFirstPage, 2);

    // While a catalog run is processing the set-up requests wait.
    gEngineState.MergeRunning = 1;
    Request busy(kReqRequestMerge);
    Dispatch(busy);
    EXPECT_EQ(busy.Status(), -6022);
    EXPECT_EQ(gEngineState.MergePending, 0);
    gEngineState.MergeRunning = 0;
}

// Copy-fit methods: -1 turns it off, 1 to 10 on with that method, which the copy-fit module is
// told (request 907), anything past them is refused.
TEST_F(DefinitionAndRunRequestsTest, CopyFitMethodsAreStoredAndToldToTheCopyFitModule) {
    const auto told = [this] {
        const std::vector<std::string>& log = Modules()->Log();
        return std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("AQMK 907 ", 0) == 0; });
    };
    const int32 off = -1, three = 3, defaultMethod = 0, unchanged = -2, eleven = 11;
    Modules()->Log().clear();
    ASSERT_EQ(SetMergeRun({{5, &three}}), 0);
    EXPECT_EQ(FilePref<uint8>(3125), 1);
    EXPECT_EQ(FilePref<int16>(3126), 3);
    EXPECT_EQ(told(), 1);
    ASSERT_EQ(SetMergeRun({{5, &off}}), 0);
    EXPECT_EQ(FilePref<uint8>(3125), 0);
    EXPECT_EQ(FilePref<int16>(3126), 3);
    ASSERT_EQ(SetMergeRun({{5, &defaultMethod}}), 0);
    EXPECT_EQ(FilePref<uint8>(3125), 1);
    EXPECT_EQ(FilePref<int16>(3126), 12) << "0 is the default method, the module not told";
    ASSERT_EQ(SetMergeRun({{5, &unchanged}}), 0);
    EXPECT_EQ(FilePref<int16>(3126), 12);
    const std::vector<unsigned char> before = PrefsBytes();
    EXPECT_EQ(SetMergeRun({{5, &eleven}}), -6039);
    EXPECT_EQ(PrefsBytes(), before);
    EXPECT_EQ(told(), 1);
}

// ---- Merge runs --------------------------------------------------------------------------------

// Sequencing kinds 0 to 4 give the sequencing modes 1, 3, 5, 4 and 1, the label order on only for
// kind 4, as the preferences file shows them after the request.
TEST_F(DefinitionAndRunRequestsTest, SequencingKindsSetTheSequencingModeAndTheLabelOrder) {
    const int32 modes[] = {1, 3, 5, 4, 1};
    for (int32 kind = 0; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(SetMergeRun({{4, &kind}}), 0);
        EXPECT_EQ(FilePref<int32>(8632), modes[kind]);
        EXPECT_EQ(FilePref<int16>(26204), kind == 4 ? 1 : 0);
        EXPECT_EQ(RunRangeNow()[2], modes[kind]);
    }
}

// Kind 7: what came before it (range, pass order, copy-fit) is stored, -6081 is answered and the
// preferences file is not written.
TEST_F(DefinitionAndRunRequestsTest, AnUnknownSequencingKindStopsTheSettingsBeforeTheyAreSaved) {
    ASSERT_EQ(SetMergeRun({}), 0);
    const std::vector<unsigned char> before = PrefsBytes();
    Request request(kReqSetMergeRun);
    const int32 first = 2, last = 8, kind = 7, method = 5, passOrder = 1;
    request.SetSlot(0, &first);
    request.SetSlot(1, &last);
    request.SetSlot(4, &kind);
    request.SetSlot(5, &method);
    request.SetSlot(6, &passOrder);
    Send(request);
    EXPECT_EQ(request.Status(), -6081);
    EXPECT_EQ(PrefsBytes(), before);
    const std::vector<int32> range = RunRangeNow();
    EXPECT_EQ(range[0], 2);
    EXPECT_EQ(range[1], 8);
    // The next request that saves the preferences shows the pass order and copy-fit stored.
    Request flags(kReqSetCatalogFlags);
    const uint8 zero = 0;
    flags.SetSlot(0, &zero);
    flags.SetSlot(1, &zero);
    Send(flags);
    ASSERT_EQ(flags.Status(), 0);
    EXPECT_EQ(FilePref<int16>(19660), 1);
    EXPECT_EQ(FilePref<int16>(3126), 5);
}

// The run settings take the record range as the record-range request does: a negative end, or a
// last record before the first, is refused at that step and the range stays.
TEST_F(DefinitionAndRunRequestsTest, RangesWithANegativeEndAreRefusedByBothRangeRequests) {
    struct Case {
        int32 first, last, status;
    };
    const std::vector<Case> cases = {{-1, 5, -6026}, {3, -2, -6026}, {6, 5, -6026}, {0, 0, 0}, {2, 9, 0}};
    for (const int32 opcode : {kReqSetRecordRange, kReqSetMergeRun}) {
        ASSERT_EQ(SetRecordRange(1, 1), 0);
        std::vector<int32> expected = {1, 1};
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "op " << opcode << " " << c.first << ".." << c.last);
            const int32 status =
                opcode == kReqSetMergeRun ? SetMergeRun({{0, &c.first}, {1, &c.last}}) : SetRecordRange(c.first, c.last);
            EXPECT_EQ(status, c.status);
            if (c.status == 0) expected = {c.first, c.last};
            const std::vector<int32> range = RunRangeNow();
            EXPECT_EQ(range[0], expected[0]);
            EXPECT_EQ(range[1], expected[1]);
        }
    }
    EXPECT_EQ(FilePref<int32>(22148), 2) << "the saved range of the run settings";
    EXPECT_EQ(FilePref<int32>(22152), 9);
    // A negative first never reaches the preparation of a begun job's run.
    ASSERT_EQ(BeginJob(DocumentRef()), 0);
    const int32 negative = -3;
    EXPECT_EQ(SetMergeRun({{0, &negative}}), -6026);
    EXPECT_EQ(RunRangeNow()[0], 2);
}

// A run start needs a begun job; a document without links cannot begin one; a begun job runs
// through the idle task and ends.
TEST_F(DefinitionAndRunRequestsTest, AJobIsBegunOnADocumentWithLinksAndRunByTheIdleTask) {
    Request early(kReqRunMergeDocument);
    Send(early);
    EXPECT_EQ(early.Status(), -6022);

    IDocument* empty = DocumentManager::NewDocument(PMString("Empty"));
    ASSERT_NE(empty, nullptr);
    IDataBase* emptyDb = empty->GetDocDataBase();
    int32 links = 7, step = 7;
    EXPECT_EQ(BeginJob(UIDRef(emptyDb, emptyDb->GetRootUID()), &links, &step), -6024);
    EXPECT_EQ(links, 0);
    DocumentManager::SetFrontDocument(fDoc);
    ASSERT_EQ(DocumentManager::CloseDocument(empty), kSuccess);

    ASSERT_EQ(BeginJob(DocumentRef(), &links, &step), 0);
    EXPECT_EQ(links, 4);
    EXPECT_EQ(step, 4);
    // Every record, the first one being data, not field names.
    Request range(kReqSetRecordRange);
    const int32 all = 0;
    const uint8 noHeader = 0;
    range.SetSlot(0, &all);
    range.SetSlot(1, &all);
    range.SetSlot(2, &noHeader);
    Send(range);
    ASSERT_EQ(range.Status(), 0);
    EXPECT_EQ(BeginJob(DocumentRef()), 0) << "a job begun again before its run starts";
    Request run(kReqRunMergeDocument);
    Send(run);
    ASSERT_EQ(run.Status(), 0);
    EXPECT_EQ(FilePref<int32>(22132), kMergeResultMergeCurrentDocument);
    EXPECT_EQ(RunRangeNow()[1], kRecords) << "the preparation resolved the range over the data";

    EXPECT_EQ(JobStateAfterATick(), 0) << "the run went through and ended the job";
    // The run put the records into the template: its four slots show the names of records 1 to 4.
    std::vector<std::string> texts;
    for (int32 i = 0; i < TextUtils::GetStoryCount(fDB); ++i)
        texts.push_back(TextUtils::GetMainText(TextUtils::GetNthStory(fDB, i)));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Name1", "Name2", "Name3", "Name4"}));
    Request twice(kReqRunMergeDocument);
    Send(twice);
    EXPECT_EQ(twice.Status(), -6022) << "the finished run ended the job";
    EXPECT_EQ(BeginJob(DocumentRef()), 0);
}

// An output kind needs a module for its format: without one the job ends.
TEST_F(DefinitionAndRunRequestsTest, AnOutputRunWithoutItsModuleEndsTheJob) {
    ASSERT_EQ(BeginJob(DocumentRef()), 0);
    Request run(kReqRunOutput11010);
    Send(run);
    EXPECT_EQ(run.Status(), -6021);
    EXPECT_EQ(JobStateAfterATick(), 0);
    Request again(kReqRunMergeDocument);
    Send(again);
    EXPECT_EQ(again.Status(), -6022);
}

// The pre-flight run to files takes its two paths only when they are absolute and lead through no
// link; a refused path sets nothing and leaves the job begun.
TEST_F(DefinitionAndRunRequestsTest, APreflightRunToFilesTakesOnlyPathsItMayWrite) {
    // In the test's own engine, whose pre-flight output requests the test reads.
    MainPrefs.Set(kPrefProcessingMode, int32(kMergeResultBuildDocument));
    ASSERT_EQ(BeginJob(DocumentRef(), nullptr, nullptr, true), 0);
    const fs::path folder = fRoot / "out";
    fs::create_directories(folder / "assets");
    fs::create_symlink(folder, fRoot / "linked");
    const std::string linked = (fRoot / "linked" / "report.txt").string();
    const std::string report = (folder / "report.txt").string(), assets = (folder / "assets").string();
    for (const std::string& bad : {std::string("out/report.txt"), linked}) {
        SCOPED_TRACE(bad);
        Request refused(kReqRunToFiles);
        refused.SetSlot(0, bad.c_str());
        refused.SetSlot(1, assets.c_str());
        Dispatch(refused);
        EXPECT_EQ(refused.Status(), -1);
        EXPECT_TRUE(GetPreflightOutputRequests().reportPath.IsEmpty());
        EXPECT_TRUE(GetPreflightOutputRequests().assetFolder.IsEmpty());
        EXPECT_EQ(GetRunState(), kMergeRunIdle);
    }
    Request run(kReqRunToFiles);
    const int32 copyOption = 1;
    const uint8 manifest = 1;
    run.SetSlot(0, report.c_str());
    run.SetSlot(1, assets.c_str());
    run.SetSlot(2, &copyOption);
    run.SetSlot(3, &manifest);
    Dispatch(run);
    ASSERT_EQ(run.Status(), 0);
    EXPECT_EQ(GetPreflightOutputRequests().reportPath.GetUTF8String(), report);
    EXPECT_EQ(GetPreflightOutputRequests().assetFolder.GetUTF8String(), assets);
    EXPECT_EQ(GetPreflightOutputRequests().assetCopyOption, 1);
    EXPECT_TRUE(GetPreflightOutputRequests().manifest);
    EXPECT_EQ(GetRunState(), kMergeRunSetUp);
    EXPECT_EQ(GetPendingProcessingMode(), kMergeResultBuildDocument) << "the mode the preferences held comes back at the finish";
}

// Over a selection whose entries 0 and 1 are skipped and entry 2 is record 2, the first position 1
// moves on to 3; with stepping off it stays on the skipped record.
TEST_F(DefinitionAndRunRequestsTest, AResolvedRangeStepsOverSkippedRecords) {
    // In the test's own engine: a selection with skipped records is what a build layout leaves.
    RecordNumberList& selected = RunSelectedRecords();
    selected.Clear();
    for (int32 entry : {-2, -2, 2, 3}) ASSERT_TRUE(selected.Append(entry));
    const auto resolve = [](int32 first, int16 noStepping) {
        Request request(kReqResolveRecordRange);
        int32 sequencing = 0;
        request.SetSlot(0, &first);
        request.SetSlot(4, &sequencing);
        request.SetSlot(6, &noStepping);
        Dispatch(request);
        EXPECT_EQ(request.Status(), 0);
        EXPECT_EQ(sequencing, MainPrefs.Get(kPrefSequencingMode));
        return first;
    };
    EXPECT_EQ(resolve(1, 0), 3);
    EXPECT_EQ(resolve(1, 1), -1) << "a skipped record stays skipped (-2, plus 1)";
    EXPECT_EQ(resolve(4, 0), 4);
    selected.Clear();
}

// The process-document command: with the set-up option on and no choice given the dialog asks;
// Cancel merges nothing, OK takes the choice made there.
TEST_F(DefinitionAndRunRequestsTest, TheProcessDocumentCommandAsksItsDialogWhenSetUpSo) {
    MainPrefs.Set(kPrefCatalogSetupOption, uint8(1));
    MainPrefs.Set(kPrefCatalogSetupChoice, int16(0));
    gEngineState.MergeFirstPage = 3;
    DialogManager::QueueAnswer(kTGPXDialogPluginID, kProcessDocumentDialogRsrcID, DialogAnswer{{}, false});
    EXPECT_EQ(SetUpMergeFromMenu(0, -1), 0);
    EXPECT_EQ(gEngineState.MergePending, 0);
    EXPECT_EQ(gEngineState.MergeFirstPage, 3) << "the dialog keeps its page range";
    DialogManager::QueueAnswer(kTGPXDialogPluginID, kProcessDocumentDialogRsrcID, DialogAnswer{{}, true});
    EXPECT_EQ(SetUpMergeFromMenu(0, -1), 0);
    EXPECT_EQ(gEngineState.MergePending, 1);
    EXPECT_EQ(MainPrefs.Get(kPrefCatalogBatchRun), 0);
    gEngineState.MergePending = 0;

    // A choice given merges the whole document without asking.
    MainPrefs.Set(kPrefCatalogSetupOption, uint8(0));
    EXPECT_EQ(SetUpMergeFromMenu(0, 0), 0);
    EXPECT_EQ(gEngineState.MergePending, 1);
    EXPECT_EQ(gEngineState.MergeFirstPage, 0);
    EXPECT_EQ(SetUpMergeFromMenu(5, 0), 5) << "a pending status passes through";
}

// A document that stores no definition text has none to take over when no name is given; a name
// of an installed definition selects it. The current definition's data opened for a requester
// gives its record count.
TEST_F(DefinitionAndRunRequestsTest, ADocumentsDefinitionIsSelectedAndTheCurrentDataOpened) {
    const UIDRef document = DocumentRef();
    // The plug-in's document watch gave the new document the current definition's text: it goes.
    ASSERT_EQ(InSequence([this] {
                  for (const int16 mode : {kProductModeMerge, kProductModeCatalog}) {
                      MemoryHandle none = nullptr;
                      EXPECT_TRUE(AccessDocumentDefinitionText(fDoc, kItemDataWrite, &none, mode));
                  }
              }),
              kSuccess);
    Request unnamed(kReqSelectDocumentDefinition);
    unnamed.SetSlot(0, &document);
    Send(unnamed);
    EXPECT_EQ(unnamed.Status(), -6003);

    Request named(kReqSelectDocumentDefinitionCatalog);
    std::vector<unsigned char> name = PStr("Acme"), missing = PStr("Nobody");
    named.SetSlot(0, &document);
    named.SetSlot(1, name.data());
    Send(named);
    EXPECT_EQ(named.Status(), 0);
    Request absent(kReqSelectDocumentDefinitionCatalog);
    absent.SetSlot(0, &document);
    absent.SetSlot(1, missing.data());
    Send(absent);
    EXPECT_EQ(absent.Status(), -6002);

    for (const int32 opcode : {kReqOpenCurrentDataSourceCatalog, kReqOpenCurrentDataSourceMerge}) {
        SCOPED_TRACE(opcode);
        Request open(opcode);
        int32 count = -1;
        open.SetSlot(1, &count);
        Send(open);
        EXPECT_EQ(open.Status(), 0);
        EXPECT_GE(count, kRecords - 1) << "the records, the first one a header or not";
        EXPECT_LE(count, kRecords);
    }
}
