// The catalog runner over documents as the host holds them, with a record definition loaded as
// start-up loads it and its comma data file: the outcome of a merge as a message, documents and
// definitions that are missing, the sweeps of passes in the preferences' order, page rules that
// abort, an open that finds no data, a pending run started by the idle task in one undo step, and
// the chart pre-pass with its document name, its dialogs and the document's page names.
#include "host/document/LayoutFixture.h"
#include "data/DataEngineFixture.h"
#include "MergeEngineSetUp.h"

#include "CatalogRunner.h"
#include "ChartSortPass.h"
#include "ChartTagRecords.h"
#include "CurrentDefinitionState.h"
#include "DataConnection.h"
#include "DataSource.h"
#include "DataTagManager.h"
#include "ITextModel.h"
#include "TagCommands.h"
#include "DefinitionSet.h"
#include "DialogHelpers.h"
#include "EngineState.h"
#include "FrameCallbacks.h"
#include "FrameLinkRecord.h"
#include "IDialog.h"
#include "ISpreadList.h"
#include "IdleTask.h"
#include "ILayoutView.h"
#include "IndexScan.h"
#include "ItemDataBlocks.h"
#include "LinkStepState.h"
#include "MainPrefsBlock.h"
#include "MergeDialogs.h"
#include "MergeRunState.h"
#include "MemoryShims.h"
#include "Progress.h"
#include "PromptDialog.h"
#include "Reports.h"
#include "RulesClient.h"
#include "RunFlags.h"
#include "FontManager.h"
#include "ResourceLists.h"
#include "RunReport.h"
#include "TagBlocks.h"
#include "TestHelpers.h"
#include "TextUtils.h"
#include "../host/testplugin/TestPlugInInterfaces.h"
#include "../tags/TagTestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testing_helpers::P;

// "Top" takes the key of the first link on its page: a merge defers it to a second sweep.
const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" 3:\"Price\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Price\" extractionRecord;\r\n\t\t\"Price\" field;\r\n"
    "\t\"Top\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\t1 0 0 \"\" magicKey;\r\n"
    "\t\"Photo\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\t1 type;\r\n";

constexpr const char* kRows = "k1,Bob,12.99\nk2,Ann,0.99\n";

class CatalogRunnerTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), TestPlugIn("Test PlugIn")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        merge_testing::StartEngine(kProductModeCatalog);
        ClearLinkReport();
        ClearRunReportCalls();
        ClearDocumentFontList();
        ClearTolveChartSelection();
        SetRunMergeKind(kMergeKindCatalog);
        SetUpdateContentFlag(1);
        fDefinition = tag_testing::LoadDefinitionsText(fRoot, kDefinitions);
        ASSERT_NE(fDefinition, nullptr);
        ASSERT_EQ(OpenData(kRows), 0);
    }
    void TearDown() override {
        ClearLinkReport();
        ClearRunReportCalls();
        ClearDocumentFontList();
        ClearTolveChartSelection();
        EngineState& state = gEngineState;
        state.MergePending = state.MergeRunning = 0;
        state.CatalogOpenDataFirst = 0;
        std::memset(state.CatalogRunOptions, 0, sizeof state.CatalogRunOptions);
        merge_testing::StopEngine();
        LayoutFixture::TearDown();
    }

    // Makes the definition read `rows` as its comma data file and opens it, so that the merge's
    // walkers find it open.
    int16 OpenData(const std::string& rows) {
        OpenDataSource* source = nullptr;
        return data_engine_testing::OpenCommaDataFile(fDefinition, fRoot / "Data" / "shop.csv", rows, &source);
    }

    // A text frame on `page` at `box` showing `text`, whose frame link has key `key` and
    // extraction record `extraction`.
    UIDRef LinkedTextFrame(const UIDRef& page, const PMRect& box, const char* text, const char* key,
                           const char* extraction, UID layer = kInvalidUID) {
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(text));
        const UIDRef frame = LayoutUtils::CreateFrame(page, box, FrameContent::kUnassigned, layer);
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, kUnlimitedCapacity).IsValid());
        const dbLinkRec link = tag_testing::MakeLink(key, extraction);
        EXPECT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
        return frame;
    }
    // A story in a text frame on page 0 whose characters [start, start + length) carry a text link.
    UIDRef TaggedStory(const char* text, int32 start, int32 length, const char* key, const char* extraction) {
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(text));
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(300, 300, 500, 400));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, kUnlimitedCapacity).IsValid());
        EXPECT_TRUE(tag_testing::TagStoryRange(story, start, length, tag_testing::MakeLink(key, extraction),
                                               gEngineState.ProductMode));
        return story;
    }
    static std::string StoryOf(const UIDRef& frame) { return TextUtils::GetMainText(TextUtils::GetStoryOfFrame(frame)); }

    void RulesAnswer(int32 opcode, int32 answer) {
        InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
        ASSERT_TRUE(control);
        control->SetRulesAnswer(opcode, answer);
    }

    // The run report entries recorded since the last clear.
    static std::vector<RunReportCall> Reports(RunReportCallKind kind) {
        std::vector<RunReportCall> found;
        for (const RunReportCall& call : GetRunReportCalls())
            if (call.kind == kind) found.push_back(call);
        return found;
    }

    int16 Merge(IDocument* document, const char* name, int16* result, int16 lastItem = 1, int16 reason = 0) {
        return RunMergeOnDocument(document, P(name), lastItem, &reason, result, 0);
    }

    RecordDefinition* fDefinition = nullptr;
};

// Outside a batch no report is written for a document that failed before it was merged, so the
// user is told at once: no front document gives message 94 as an alert.
TEST_F(CatalogRunnerTest, ASingleDocumentThatFailsIsToldAtOnce) {
    int16 result = -1;
    EXPECT_EQ(Merge(nullptr, "", &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Reports(RunReportCallKind::kRunReport).empty());
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
}

// The outcome of the two passes and its message: the smaller outcome wins once the text pass has
// one, and the batch's missing-data settings choose between the messages of -1 and -2.
TEST_F(CatalogRunnerTest, OutcomesBecomeMessages) {
    struct Case {
        int16 frame, text;
        int16 mode;    // batch missing-data mode
        uint8 on;      // batch missing-data switch
        int16 outcome;
        bool fromText;
        int32 message;
    };
    const Case cases[] = {
        {0, 0, 2, 1, 0, false, 0},      {0, -3, 2, 1, -3, true, 120},   {-2, 0, 1, 1, -2, false, 122},
        {-2, 0, 2, 1, -2, false, 124},  {0, -1, 2, 1, -1, true, 123},   {0, -1, 1, 1, -1, true, 122},
        {0, -1, 2, 0, -1, true, 122},   {-4, 0, 2, 1, -4, false, 125},  {0, 1, 2, 1, 0, false, 0},
        {1, 0, 2, 1, 1, false, 125},    {5, 0, 2, 1, 5, false, 121},    {-5, 0, 2, 1, -5, false, 121},
        {-1, -1, 2, 1, -1, true, 123},  {-3, -1, 2, 1, -3, false, 120}, {2, 1, 2, 1, 1, true, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame) + " text " + std::to_string(c.text) + " mode " +
                     std::to_string(c.mode) + " switch " + std::to_string(c.on));
        MainPrefs.Set(kPrefPullWalkerOption20026, c.mode);
        MainPrefs.Set(kPrefCatalogUsesDocDefinition, c.on);
        bool fromText = !c.fromText;
        EXPECT_EQ(MergeOutcomeOfPasses(c.frame, c.text, &fromText), c.outcome);
        EXPECT_EQ(fromText, c.fromText);
        EXPECT_EQ(MergeOutcomeMessage(c.outcome), c.message);
    }
}

// A document that is missing, or a definition that is not installed, fails the document before it
// is merged: in a batch the run report says why (the definition's name quoted), the success flag
// is 0 and, with the batch's definition check, message 64 is shown at once.
TEST_F(CatalogRunnerTest, MissingDocumentsAndDefinitionsAreReported) {
    gEngineState.MergeRunning = 1;
    MainPrefs.Set(kPrefCatalogBatchRun, uint8(1));
    MainPrefs.Set(kPrefPullWalkerOption20028, int16(1));
    MainPrefs.SetText(kPrefCatalogDefinitionName, P("Gone"));
    struct Case {
        const char* what;
        bool document;
        int16 reason;
        int32 message;
        const char* text;
        size_t alerts;
    };
    const Case cases[] = {
        {"not opened", false, 1, 307, "", 0},
        {"no document", false, 0, 94, "", 0},
        {"no definition", true, 0, 109, "\"Gone\".", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRunReportCalls();
        AlertLog::Clear();
        int16 result = -1;
        EXPECT_EQ(Merge(c.document ? fDoc : nullptr, "Price list.pmh", &result, 1, c.reason), 0);
        EXPECT_EQ(result, 0);
        const std::vector<RunReportCall> reports = Reports(RunReportCallKind::kRunReport);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].outcomeClass, -1);
        EXPECT_EQ(reports[0].message, c.message);
        EXPECT_EQ(reports[0].text, c.text);
        EXPECT_EQ(reports[0].documentName, "Price list.pmh");
        EXPECT_EQ(Reports(RunReportCallKind::kUnassignedKeys).size(), 1u);
        EXPECT_EQ(AlertLog::Entries().size(), c.alerts);
        EXPECT_EQ(gEngineState.MergeOnDocumentRunning, 0);
    }
    EXPECT_NE(AlertLog::Entries()[0].text.find("Gone"), std::string::npos) << AlertLog::Entries()[0].text;

    // With one report for the whole batch, a document that fails is still reported before the
    // batch's last document; the unassigned keys wait for the last one.
    MainPrefs.Set(kPrefCatalogMergeOption, int16(1));
    ClearRunReportCalls();
    EXPECT_EQ(Merge(nullptr, "Price list.pmh", nullptr, 0, 1), 0);
    EXPECT_EQ(Reports(RunReportCallKind::kRunReport).size(), 1u);
    EXPECT_TRUE(Reports(RunReportCallKind::kUnassignedKeys).empty());
}

// Pass order 0 merges the text and frame links in one sweep; a link that takes the key of the first
// link on its page is deferred to a second sweep, which gives it that key; there is never a third.
// Each merge writes its run report (no message) and the unassigned keys.
TEST_F(CatalogRunnerTest, ASecondSweepOnlyForDeferredLinks) {
    const UIDRef first = LinkedTextFrame(Page(0), PMRect(10, 10, 100, 60), "old", "k1", "Name");
    const UIDRef story = TaggedStory("Price: X.", 7, 1, "k2", "Price");
    int16 result = -1;
    EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(GetLastMergeSweepCount(), 1);
    EXPECT_EQ(StoryOf(first), "Bob");
    EXPECT_EQ(TextUtils::GetMainText(story), "Price: 0.99.");

    const UIDRef top = LinkedTextFrame(Page(0), PMRect(200, 200, 300, 260), "old", "zz", "Top");
    EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
    EXPECT_EQ(GetLastMergeSweepCount(), 2);
    EXPECT_EQ(StoryOf(top), "Bob") << "the first link on the page gives its key";
    EXPECT_EQ(GetSecondPassFlag(), 0);

    const std::vector<RunReportCall> reports = Reports(RunReportCallKind::kRunReport);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].outcomeClass, 0);
    EXPECT_EQ(reports[1].message, 0);
    EXPECT_EQ(reports[1].definitionName, "Acme");
    EXPECT_EQ(Reports(RunReportCallKind::kUnassignedKeys).size(), 2u);
    // The merged document's text fonts join the document font list once each.
    ASSERT_EQ(GetDocumentFontCount(), 1);
    PMString family, style;
    ASSERT_TRUE(GetDocumentFontEntry(0, &family, &style));
    EXPECT_EQ(family, FontManager::GetDefaultFamily());
    EXPECT_EQ(style, FontManager::GetDefaultStyle());
    EXPECT_EQ(GetMergeFirstOnLinkTracker(), nullptr);
    EXPECT_EQ(GetMergeCreatedItems(), nullptr);
}

// Each pass order runs its passes: 1 the text pass (text frames and stories), 2 the frame pass
// (other frames), 0 both; any other order runs none, and the merge still ends with outcome 0 and
// its report.
TEST_F(CatalogRunnerTest, ThePassOrderChoosesThePasses) {
    struct Case {
        int16 order;
        bool text;
        bool frames;
        int32 sweeps;
    };
    const Case cases[] = {{0, true, true, 1}, {1, true, false, 1}, {2, false, true, 1}, {3, false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        ClearRunReportCalls();
        MainPrefs.Set(kPrefPassOrder, c.order);
        const UIDRef story = TaggedStory("X", 0, 1, "k2", "Name");
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(400, 10, 500, 60));
        const dbLinkRec link = tag_testing::MakeLink("k1", "Name");
        ASSERT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
        int16 result = -1;
        EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(GetLastMergeSweepCount(), c.sweeps);
        EXPECT_EQ(TextUtils::GetMainText(story), c.text ? "Ann" : "X");
        EXPECT_EQ(StoryOf(frame), c.frames ? "Bob" : "");
        const std::vector<RunReportCall> reports = Reports(RunReportCallKind::kRunReport);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].message, 0);
        EXPECT_EQ(reports[0].outcomeClass, 0);
    }
}

// A run that opens the data first and finds no data (the definition names no data file and the
// user chooses none) merges nothing: the report says so with the outcome -1's message, and the document
// does not count as merged.
TEST_F(CatalogRunnerTest, AnOpenThatFindsNoDataIsReported) {
    const UIDRef story = TaggedStory("X", 0, 1, "k2", "Name");
    ASSERT_EQ(CloseAllDataSources(0), 0);
    fDefinition->SetCString(kDefDatabasePath, "");
    gEngineState.CatalogOpenDataFirst = 1;
    MainPrefs.Set(kPrefCatalogUsesDocDefinition, uint8(1));
    MainPrefs.Set(kPrefPullWalkerOption20026, int16(2));
    int16 result = -1;
    EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TextUtils::GetMainText(story), "X");
    EXPECT_EQ(GetLastMergeSweepCount(), 0);
    const std::vector<RunReportCall> reports = Reports(RunReportCallKind::kRunReport);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, 123);
    EXPECT_EQ(reports[0].outcomeClass, 0);
}

// The chart name and page list a document's name gives: the name up to the first "p", the pages
// after the "g" that follows it, '_' between pages, no spaces, no 0 that would start a page
// (though a '_' still writes its ','), nothing after '-' or '.'.
TEST(ChartDocumentNameTest, NamesGiveTheChartAndItsPages) {
    const struct {
        const char* name;
        const char* chart;
        const char* pages;
    } cases[] = {
        {"Sales P g1_2_30.pmh", "Sales", "1,2,30"},
        {"Sales Pg10_02", "Sales", "10,2"},
        {"Pg0_5", "", ",5"},
        {"Fall pXYgG_7", "Fall", "G,7"},
        {"Chart-Pg1", "Chart", ""},
        {"No pages", "No", "es"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char chart[256] = {9, 'x'};
        unsigned char pages[256] = {9, 'x'};
        ParseChartDocumentName(P(c.name), chart, pages);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(chart + 1), chart[0]), c.chart);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(pages + 1), pages[0]), c.pages);
    }
}

class ChartPagesTest : public CatalogRunnerTest {
protected:
    // Gives the document `count` pages numbered from `first`.
    void Pages(int32 count, int32 first) {
        while (LayoutUtils::GetPageCount(fDB) < count) ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 1).IsValid());
        ASSERT_TRUE(LayoutUtils::AddSection(Page(0), PMString(), first).IsValid());
    }
    static void Answer(int32 rsrcID, bool ok) { DialogManager::QueueAnswer(kTGPXDialogPluginID, rsrcID, DialogAnswer{{}, ok}); }
    static std::vector<int32> ShownDialogs() {
        std::vector<int32> ids;
        for (const DialogRecord& record : DialogManager::Shown()) ids.push_back(record.rsrcID);
        DialogManager::ForgetShown();
        return ids;
    }
    static std::pair<std::string, std::string> Chosen() {
        unsigned char chart[256];
        unsigned char pages[256];
        GetChosenTolveChart(chart, pages);
        return {std::string(reinterpret_cast<char*>(chart + 1), chart[0]),
                std::string(reinterpret_cast<char*>(pages + 1), pages[0])};
    }
};

// Outside a batch the chart dialog confirms the values; the page-list dialog comes only when the
// page list differs from the document's page names, and its answer is kept. A Cancel in either
// sets the abort flag and chooses nothing. In a batch no dialog opens and nothing is kept; a
// choice that stands is not asked again.
TEST_F(ChartPagesTest, TheDialogsConfirmTheChoice) {
    Pages(3, 1);
    int16 abort = 0;
    Answer(kChartDialogRsrcID, true);
    EXPECT_EQ(ChooseTolveChartPages(fDoc, P("Sales Pg1_2_3"), 0, &abort), 1);
    EXPECT_EQ(ShownDialogs(), std::vector<int32>{kChartDialogRsrcID});
    EXPECT_EQ(Chosen(), std::make_pair(std::string("Sales"), std::string("1,2,3")));
    EXPECT_EQ(ChooseTolveChartPages(fDoc, P("Other Pg2"), 0, &abort), 1);
    EXPECT_TRUE(ShownDialogs().empty());
    EXPECT_EQ(abort, 0);

    ClearTolveChartSelection();
    Answer(kChartDialogRsrcID, true);
    Answer(kChartPageListDialogRsrcID, true);
    EXPECT_EQ(ChooseTolveChartPages(fDoc, P("Sales Pg1_3"), 0, &abort), 1);
    EXPECT_EQ(ShownDialogs(), (std::vector<int32>{kChartDialogRsrcID, kChartPageListDialogRsrcID}));
    EXPECT_EQ(GetChartPageListDialogPages(), "1,2,3");
    EXPECT_EQ(Chosen(), std::make_pair(std::string("Sales"), std::string("1,3")));

    for (int32 cancelled : {kChartDialogRsrcID, kChartPageListDialogRsrcID}) {
        SCOPED_TRACE(cancelled);
        ClearTolveChartSelection();
        abort = 0;
        Answer(kChartDialogRsrcID, cancelled != kChartDialogRsrcID);
        if (cancelled == kChartPageListDialogRsrcID) Answer(kChartPageListDialogRsrcID, false);
        EXPECT_EQ(ChooseTolveChartPages(fDoc, P("Sales Pg1_3"), 0, &abort), 0);
        EXPECT_EQ(abort, 1);
        EXPECT_EQ(Chosen(), std::make_pair(std::string(), std::string()));
        (void)ShownDialogs();
    }

    abort = 0;
    EXPECT_EQ(ChooseTolveChartPages(fDoc, P("Sales Pg1_3"), 1, &abort), 1);
    EXPECT_TRUE(ShownDialogs().empty());
    EXPECT_EQ(Chosen(), std::make_pair(std::string(), std::string()));
}

// The document's page names are joined whole, however long the document: at 255 bytes and one
// byte past, the page-list dialog is handed every name.
TEST_F(ChartPagesTest, LongPageListsAreHandedOverWhole) {
    const struct {
        int32 pages;
        int32 first;
        size_t joined;
    } cases[] = {{64, 100, 255}, {65, 97, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joined);
        Pages(c.pages, c.first);
        std::string names;
        for (int32 i = 0; i < c.pages; ++i) names += (i ? "," : "") + std::to_string(c.first + i);
        ASSERT_EQ(names.size(), c.joined);
        ClearTolveChartSelection();
        int16 abort = 0;
        Answer(kChartDialogRsrcID, true);
        Answer(kChartPageListDialogRsrcID, true);
        EXPECT_EQ(ChooseTolveChartPages(fDoc, P("Sales Pg100"), 0, &abort), 1);
        EXPECT_EQ(ShownDialogs(), (std::vector<int32>{kChartDialogRsrcID, kChartPageListDialogRsrcID}));
        EXPECT_EQ(GetChartPageListDialogPages(), names);
        EXPECT_EQ(Chosen().second, "100");
    }
}

// The sort walker runs for a run with reports of kind 3 while the auxiliary module is present,
// once per empty chart frame list: a second pass of the same merge lists no frame twice.
TEST_F(ChartPagesTest, TheSortPassRunsOncePerEmptyList) {
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(36, 36, 200, 200));
    void* block = AllocateClearedMemoryBlock(static_cast<int32>(ChartTagRecord::kSize));
    ASSERT_TRUE(SetItemDataBlock(frame, kItemDataPageItem, kChartTagKey, block,
                                 static_cast<int32>(ChartTagRecord::kSize), gEngineState.ProductMode));
    int16 abort = 0;
    MainPrefs.Set(kPrefReportFileKind, int16(3));
    RunTolveSortPass(fDoc, P("Sales Pg1"), 1, 1, &abort);
    EXPECT_TRUE(GetTolveChartFrameList().empty()) << "without the auxiliary module";
    MainPrefs.Set(kPrefAuxModulePresent2, uint8(1));
    RunTolveSortPass(fDoc, P("Sales Pg1"), 0, 1, &abort);
    EXPECT_TRUE(GetTolveChartFrameList().empty()) << "without reports";
    MainPrefs.Set(kPrefReportFileKind, int16(2));
    RunTolveSortPass(fDoc, P("Sales Pg1"), 1, 1, &abort);
    EXPECT_TRUE(GetTolveChartFrameList().empty()) << "another report kind";
    MainPrefs.Set(kPrefReportFileKind, int16(3));
    RunTolveSortPass(fDoc, P("Sales Pg1"), 1, 1, &abort);
    EXPECT_EQ(GetTolveChartFrameList(), std::vector<UIDRef>{frame});
    RunTolveSortPass(fDoc, P("Sales Pg1"), 1, 1, &abort);
    EXPECT_EQ(GetTolveChartFrameList().size(), 1u);
    EXPECT_EQ(abort, 0);
    EXPECT_EQ(gEngineState.RunStatus, 0);
}

// A pending single-document run starts at the next idle tick and merges the data into the front
// document's tagged text and frames in one undo step named for the command, which one undo reverts;
// the run then ends with its report closed and its flags cleared.
TEST_F(CatalogRunnerTest, APendingRunMergesTheFrontDocumentAtTheNextTick) {
    const UIDRef frame = LinkedTextFrame(Page(0), PMRect(10, 10, 100, 60), "old", "k1", "Name");
    const UIDRef story = TaggedStory("Price: X.", 7, 1, "k2", "Price");
    UndoManager::Clear(fDB);
    EngineState& state = gEngineState;
    state.CatalogRunOptions[kCatalogUpdateOption] = 1;
    state.CatalogRunOptions[kCatalogReportsOption] = 1;
    state.MergePending = 1;
    SetUpdateContentFlag(0);
    SetRunMergeKind(0);

    TGPXIdleTask task(nullptr);
    EXPECT_EQ(task.RunTask(0), 500u);
    EXPECT_EQ(StoryOf(frame), "Bob");
    EXPECT_EQ(TextUtils::GetMainText(story), "Price: 0.99.");
    EXPECT_EQ(state.RunStatus, 0);
    EXPECT_EQ(state.MergePending, 0);
    EXPECT_EQ(state.MergeRunning, 0);
    EXPECT_EQ(state.CatalogProgress, 100);
    EXPECT_EQ(state.CatalogRunOptions[kCatalogReportsOption], 0);
    EXPECT_EQ(GetUpdateContentFlag(), 0);
    std::vector<RunReportCallKind> kinds;
    for (const RunReportCall& call : GetRunReportCalls()) kinds.push_back(call.kind);
    EXPECT_EQ(kinds, (std::vector<RunReportCallKind>{RunReportCallKind::kOpen, RunReportCallKind::kRunReport,
                                                     RunReportCallKind::kUnassignedKeys, RunReportCallKind::kClose}));
    EXPECT_EQ(Reports(RunReportCallKind::kRunReport)[0].documentName, "Layout");
    EXPECT_TRUE(AlertLog::Entries().empty());

    const std::vector<PMString> steps = UndoManager::UndoNames(fDB);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0], PMString("0x1B9B00kTGPXPriceDocumentStringKey"));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(StoryOf(frame), "old");
    EXPECT_EQ(TextUtils::GetMainText(story), "Price: X.");

    // Nothing is pending now: the next tick does nothing.
    ClearRunReportCalls();
    EXPECT_EQ(task.RunTask(0), 500u);
    EXPECT_TRUE(GetRunReportCalls().empty());
}

// A report the user does not open (cancelled) or that cannot be opened ends the run before it
// starts: nothing is merged and the status is the opener's.
TEST_F(CatalogRunnerTest, ARunWhoseReportCannotBeOpenedMergesNothing) {
    const UIDRef frame = LinkedTextFrame(Page(0), PMRect(10, 10, 100, 60), "old", "k1", "Name");
    for (int16 opened : {int16(0), int16(72)}) {
        SCOPED_TRACE(opened);
        ClearRunReportCalls();
        SetRunReportOpenAnswer(opened, opened == 0 ? 1 : 0);
        gEngineState.CatalogRunOptions[kCatalogUpdateOption] = 1;
        gEngineState.MergePending = 1;
        EXPECT_EQ(RunPendingMerge(0), opened);
        EXPECT_EQ(StoryOf(frame), "old");
        EXPECT_EQ(gEngineState.MergeRunning, 0);
        EXPECT_EQ(gEngineState.CatalogRunOptions[kCatalogUpdateOption], 0);
        EXPECT_EQ(GetRunReportCalls().size(), 1u);
    }
}

// Page rules that ask to abort the merge (answer -2000) leave every pass out and write no report;
// the undo step is still closed.
TEST_F(CatalogRunnerTest, PageRulesThatAbortRunNoPass) {
    const UIDRef frame = LinkedTextFrame(Page(0), PMRect(10, 10, 100, 60), "old", "k1", "Name");
    gEngineState.CatalogOpenDataFirst = 1;
    MainPrefs.Set(kPrefRulesOn, uint8(1));
    RulesAnswer(kRulesGetPageRuleRecordOp, 0);
    RulesAnswer(kRulesEvaluatePageRuleOp, -2000);
    int16 result = -1;
    EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetLastMergeSweepCount(), 0);
    EXPECT_EQ(StoryOf(frame), "old");
    EXPECT_TRUE(GetRunReportCalls().empty());
    EXPECT_EQ(gEngineState.MergeOnDocumentRunning, 0);

    // Rules that let the merge go on.
    RulesAnswer(kRulesEvaluatePageRuleOp, 0);
    EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(StoryOf(frame), "Bob");
}

// While the document's view shows a master page, both passes of a single document walk master
// pages only; in a batch they walk the document's pages.
TEST_F(CatalogRunnerTest, AViewOnAMasterPageMergesMasterPagesOnly) {
    const UIDRef onPage = LinkedTextFrame(Page(0), PMRect(10, 10, 100, 60), "page", "k1", "Name");
    const UIDRef master = LayoutUtils::FindMasterSpread(fDB, PMString("A"));
    ASSERT_TRUE(master.IsValid());
    InterfacePtr<ISpread> masterSpread(master, UseDefaultIID());
    ASSERT_TRUE(masterSpread);
    const UIDRef masterPage(fDB, masterSpread->GetNthPageUID(0));
    const UIDRef onMaster = LinkedTextFrame(masterPage, PMRect(10, 10, 100, 60), "master", "k2", "Name");
    const UIDRef graphic = LayoutUtils::CreateFrame(masterPage, PMRect(200, 10, 300, 60));
    const dbLinkRec link = tag_testing::MakeLink("k1", "Name");
    ASSERT_EQ(WriteFrameLinkRecord(graphic, &link, 0), 0);
    InterfacePtr<ILayoutControlData> view(LayoutViews::GetView(fDB), UseDefaultIID());
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->SetPage(masterPage.GetUID()));

    int16 result = -1;
    EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
    EXPECT_EQ(StoryOf(onMaster), "Ann");
    EXPECT_EQ(StoryOf(graphic), "Bob") << "the frame pass walks the master page too";
    EXPECT_EQ(StoryOf(onPage), "page");

    gEngineState.MergeRunning = 1;
    MainPrefs.Set(kPrefCatalogBatchRun, uint8(1));
    MainPrefs.Set(kPrefCatalogUsesDocDefinition, uint8(0));
    MainPrefs.SetText(kPrefCatalogDefinitionName, P("Acme"));
    EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
    EXPECT_EQ(StoryOf(onPage), "Bob");
}

// The merge passes walk by the preferences' two walk filters: a frame on the pasteboard is left
// out with skip-pasteboard-items on; a hidden layer with skip-hidden-layers on, unless a document
// page's rules carry a layer action (codes 25 to 28), which may show the layer during the merge.
TEST_F(CatalogRunnerTest, ThePassesTakeTheWalkFiltersAndPageRulesWithLayerActionsWalkHiddenLayers) {
    const UIDRef hidden = LayoutUtils::AddLayer(fDB, PMString("Hidden"));
    ASSERT_EQ(LayoutUtils::SetLayerVisible(hidden, false), kSuccess);
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB).IsValid());
    InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
    ASSERT_TRUE(control);
    control->KeepRuleRecords(true);
    control->SetPageRuleRecord(fDoc, 2, std::vector<uint8>(RuleRecord::kSize, 0));

    struct Case {
        const char* name;
        uint8 skipHidden, skipPasteboard;
        std::vector<int16> pageCodes;  // the rule codes of page 2
        bool hiddenMerged, pasteboardMerged;
    };
    const Case cases[] = {
        {"nothing skipped", 0, 0, {}, true, true},
        {"hidden layers skipped", 1, 0, {}, false, true},
        {"pasteboard items skipped", 0, 1, {}, true, false},
        {"page rules without a layer action", 1, 1, {24, 29}, false, false},
        {"a page rule that shows a layer", 1, 1, {25}, true, false},
        {"a page rule that unlocks a layer", 1, 0, {28}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainPrefs.Set(kPrefWalkerOption19698, c.skipHidden);
        MainPrefs.Set(kPrefMergeWalkerOption, c.skipPasteboard);
        control->SetPageRuleCodes(fDoc, 2, c.pageCodes);
        const UIDRef onHidden = LinkedTextFrame(Page(0), PMRect(10, 10, 100, 60), "old", "k1", "Name", hidden.GetUID());
        const UIDRef onPasteboard = LinkedTextFrame(Spread(0), PMRect(-300, 10, -200, 60), "old", "k2", "Name");
        int16 result = -1;
        EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(StoryOf(onHidden), c.hiddenMerged ? "Bob" : "old");
        EXPECT_EQ(StoryOf(onPasteboard), c.pasteboardMerged ? "Ann" : "old");
    }
}

// The run's page range reaches the passes: a story threaded from page 1 to page 3 is merged once,
// at its first frame, and not at all with the range 2 to 2.
TEST_F(CatalogRunnerTest, ThePassesWalkTheRunsPageRange) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB).IsValid());
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB).IsValid());
    const UIDRef story = TaggedStory("Name: X.", 6, 1, "k1", "Name");
    for (int32 page = 1; page < 3; ++page) {
        const UIDRef frame = LayoutUtils::CreateFrame(Page(page), PMRect(10, 10, 160, 100));
        ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, kUnlimitedCapacity).IsValid());
    }
    gEngineState.MergeFirstPage = 2;
    gEngineState.MergeLastPage = 2;
    int16 result = -1;
    EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
    EXPECT_EQ(TextUtils::GetMainText(story), "Name: X.");

    gEngineState.MergeFirstPage = 0;
    gEngineState.MergeLastPage = 0;
    EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
    EXPECT_EQ(TextUtils::GetMainText(story), "Name: Bob.");
}

// The missing-file questions of the walkers hold across the documents of a run: once the user
// asks for no more questions none is asked again in this run, and the next run asks again.
TEST_F(CatalogRunnerTest, NoMoreMissingFileQuestionsHoldsForTheRunAndTheNextRunAsksAgain) {
    MainPrefs.Set(kPrefWarnMissingPlacedFiles, uint8(1));
    int32 shown = 0;
    DialogManager::SetHandler(PluginID{0x1B9B00}, kPromptDialogRsrcID, [&](DialogDriver& prompt) {
        ++shown;
        EXPECT_TRUE(prompt.Press(kPromptButtonWidgetIDs[2])) << prompt.LastProblem();  // no more questions
    });
    for (const PMReal left : {PMReal(10), PMReal(200)}) {
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(left, 10, left + 100, 60), FrameContent::kGraphic);
        const dbLinkRec link = tag_testing::MakeLink("k1", "Photo");
        ASSERT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
    }
    int16 result = -1;
    EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
    EXPECT_EQ(shown, 1) << "the second frame's picture is not asked for";
    EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
    EXPECT_EQ(shown, 1) << "nor in the run's next document";

    gEngineState.CatalogRunOptions[kCatalogUpdateOption] = 1;
    gEngineState.MergePending = 1;
    EXPECT_EQ(RunPendingMerge(0), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(*PictureQuestionFlag(), 1) << "the end of the run lets the next one ask";
    EXPECT_EQ(*ArticleQuestionFlag(), 1);
    gEngineState.CatalogRunOptions[kCatalogUpdateOption] = 1;
    gEngineState.MergePending = 1;
    EXPECT_EQ(RunPendingMerge(0), 0);
    EXPECT_EQ(shown, 2);
}

// A run that writes a report with the unassigned keys opens the data first although the run did
// not ask for it (the report can only tell the keys from the data as it is now): with no data to
// open, the document is reported as not merged before any pass runs. Without the data first the
// passes' walkers find no data either, and the report says so all the same.
TEST_F(CatalogRunnerTest, AReportOfUnassignedKeysOpensTheDataFirst) {
    const UIDRef frame = LinkedTextFrame(Page(0), PMRect(10, 10, 100, 60), "old", "k1", "Name");
    ASSERT_EQ(CloseAllDataSources(0), 0);
    fDefinition->SetCString(kDefDatabasePath, "");
    fDefinition->SetCString(kDefDatabaseFullPath, "");
    MainPrefs.Set(kPrefCatalogUsesDocDefinition, uint8(1));
    MainPrefs.Set(kPrefPullWalkerOption20026, int16(2));
    struct Case {
        uint8 reports, unassignedKeys;
        bool dataFirst;
    };
    const Case cases[] = {{1, 0, false}, {0, 1, false}, {1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reports) + " " + std::to_string(c.unassignedKeys));
        ClearRunReportCalls();
        gEngineState.CatalogRunOptions[kCatalogReportsOption] = c.reports;
        MainPrefs.Set(kPrefReportUnassignedKeys, c.unassignedKeys);
        int16 result = -1;
        EXPECT_EQ(Merge(fDoc, "Layout", &result), 0);
        EXPECT_EQ(GetLastMergeSweepCount(), c.dataFirst ? 0 : 1);
        EXPECT_EQ(StoryOf(frame), "old");
        const std::vector<RunReportCall> reports = Reports(RunReportCallKind::kRunReport);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(reports[0].message, 123);
    }
}

// A batch run starts the session's batch processor at one tick and stays active; a later tick steps
// it, and once the processor reports the batch ended the run ends: report closed, batch flag and
// options cleared, and a problem a walker noted told once with message 358.
TEST_F(CatalogRunnerTest, ABatchRunEndsWhenTheBatchProcessorHasEnded) {
    EngineState& state = gEngineState;
    MainPrefs.Set(kPrefCatalogBatchRun, uint8(1));
    state.CatalogRunOptions[kCatalogUpdateOption] = 1;
    state.CatalogRunOptions[kStoreSuppressedOption] = 1;
    state.MergePending = 1;
    EXPECT_EQ(RunPendingMerge(0), 0);
    EXPECT_EQ(state.MergeRunning, 1);
    EXPECT_TRUE(IsCatalogBatchRun());
    EXPECT_EQ(GetRunReportCalls().size(), 1u);

    // An empty list: the processor walks its begin and open steps and reports the end at the
    // third step; the run stays active until then.
    state.CatalogProblemNoted = 1;
    int ticks = 0;
    while (state.MergeRunning != 0 && ticks < 5) {
        EXPECT_EQ(RunPendingMerge(0), 0);
        ++ticks;
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(state.MergeRunning, 0);
    EXPECT_FALSE(IsCatalogBatchRun());
    EXPECT_EQ(MainPrefs.Get(kPrefCatalogBatchRun), 0);
    EXPECT_EQ(state.CatalogRunOptions[kStoreSuppressedOption], 0);
    EXPECT_EQ(state.CatalogProgress, 100);
    EXPECT_EQ(state.CatalogProblemNoted, 0);
    ASSERT_EQ(GetRunReportCalls().size(), 2u);
    EXPECT_EQ(GetRunReportCalls()[1].kind, RunReportCallKind::kClose);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
}

}  // namespace
