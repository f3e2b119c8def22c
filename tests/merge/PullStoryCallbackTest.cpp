// The text merge walker over documents as the host holds them, with a record definition loaded as
// start-up loads it and its comma data file open: runs replaced by their record's value, the
// lines that deleted links leave, locked links, a collection of assets that changes nothing, the
// link report, tagged data through the host's import, bad UTF-8 data, a barcode link before a
// plain one, price formatting, overset stories and the translation tables of the definition.
#include "BuildTableRows.h"
#include "host/document/LayoutFixture.h"
#include "data/DataEngineFixture.h"

#include "AssetCollection.h"
#include "CurrentDefinitionState.h"
#include "DataConnection.h"
#include "DataSource.h"
#include "DataTagManager.h"
#include "DefinitionSet.h"
#include "EngineAccessors.h"
#include "EngineHooks.h"
#include "EngineRegistration.h"
#include "EngineState.h"
#include "ITextAttributes.h"
#include "IDialog.h"
#include "IDocument.h"
#include "IWidgets.h"
#include "ITextModel.h"
#include "FileChoosers.h"
#include "IndexScan.h"
#include "LinkDeletion.h"
#include "LinkRecordForm.h"
#include "LinkSteps.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "ResourceLists.h"
#include "Messages.h"
#include "Progress.h"
#include "PromptDialog.h"
#include "PullStoryCallback.h"
#include "Reports.h"
#include "RequestRecords.h"
#include "ResolvedAssets.h"
#include "RunFlags.h"
#include "RunStateHelpers.h"
#include "StoryText.h"
#include "TagCommands.h"
#include "TestHelpers.h"
#include "TextComposer.h"
#include "TextUtils.h"
#include "VariableTables.h"
#include "TextSelectionSuite.h"
#include "TableSelectionSuite.h"
#include "ITableModel.h"
#include "ISelectionManager.h"
#include "WorkspaceUtils.h"
#include "ITextStrands.h"
#include "RulesClient.h"
#include "../host/testplugin/TestPlugInInterfaces.h"
#include "TransTables.h"
#include "../tags/TagTestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testing_helpers::P;

const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" 3:\"Price\" 4:\"Empty\" 5:\"File\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Price\" extractionRecord;\r\n\t\t\"Price\" field;\r\n"
    "\t\"Gone\" extractionRecord;\r\n\t\t\"Empty\" field;\r\n\t\t2 nodata;\r\n\t\t1 deleteline;\r\n"
    "\t\"GoneLine\" extractionRecord;\r\n\t\t\"Empty\" field;\r\n\t\t2 nodata;\r\n\t\t2 deleteline;\r\n"
    "\t\"Locked\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\tlocked;\r\n"
    "\t\"File\" extractionRecord;\r\n\t\t\"File\" field;\r\n\t\tTRUE isafile;\r\n"
    "\t\"Tagged\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\t1 importFilter;\r\n"
    "\t\"Style\" styleRecord;\r\n";

// A walker that tells the length of its last run's own text (the thread's closing character left
// out) as the run's members have it after the run was merged.
class RunLengthProbe : public TGPXPullStoryCallback {
public:
    using TGPXPullStoryCallback::TGPXPullStoryCallback;
    int32 ProcessTagRange(ITextModel* story) override {
        const int32 result = TGPXPullStoryCallback::ProcessTagRange(story);
        length = tagLength - tagAtThreadEnd;
        return result;
    }
    int32 length = -1;
};

class PullStoryCallbackTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        data_engine_testing::InitDataEngineState();
        data_engine_testing::ResetIndexPrefs();
        MainPrefs.Set(DefaultTextUsedFlag(0, kDefaultTextNoData), uint8(1));
        MainPrefs.SetText(DefaultText(0, kDefaultTextNoData), P("NODATA"));
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        ResetMergeRunState();
        ClearLinkReport();
        SetRunMergeKind(kMergeKindCatalog);
        SetUpdateContentFlag(1);
        SetLinkDeletionSettings(LinkDeletionSettings());
        fDefinition = tag_testing::LoadDefinitionsText(fRoot, kDefinitions);
        ASSERT_NE(fDefinition, nullptr);
        ASSERT_EQ(FindStyleRecord(fDefinition, P("Style"), &fStyle, 0), 0);
        ASSERT_NE(fStyle, nullptr);
        ASSERT_EQ(OpenData(kRows), 0);
    }
    void TearDown() override {
        ClearLinkReport();
        SetRunMergeKind(0);
        SetUpdateContentFlag(0);
        SetKeySearchFlag(0);
        ASSERT_EQ(EndAssetCollection(0), 0);
        SetLinkDeletionSettings(LinkDeletionSettings());
        ResetMergeRunState();
        gEngineState.RunStatus = 0;
        data_engine_testing::FreeDataEngineState();
        LayoutFixture::TearDown();
    }

    // Makes the definition read `rows` as its comma data file and opens it.
    int16 OpenData(const std::string& rows) {
        const std::filesystem::path path = fRoot / "Data" / ("shop" + std::to_string(++fFiles) + ".csv");
        return data_engine_testing::OpenCommaDataFile(fDefinition, path, rows, &fSource);
    }

    // A text frame on page 0 showing a new story of `text`, its column holding `capacity`
    // characters.
    UIDRef TextFrame(const char* text, UIDRef* story, int32 capacity = kUnlimitedCapacity,
                     const UIDRef& where = UIDRef()) {
        *story = TextUtils::CreateStory(fDB, WideString(text));
        const UIDRef frame = LayoutUtils::CreateFrame(where.IsValid() ? where : Page(0), PMRect(10, 10, 300, 200));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, *story, 1, capacity).IsValid());
        return frame;
    }

    // Tags [start, start + length) with a product link of key `key` to extraction record
    // `extraction`, naming the price style when `styled`.
    void TagText(const UIDRef& story, int32 start, int32 length, const char* key, const char* extraction,
                 bool styled = false, const char* rule = nullptr) {
        dbLinkRec link = tag_testing::MakeLink(key, extraction);
        if (styled) std::memcpy(link.styleRecord, P("Style"), 6);
        if (rule) std::memcpy(link.ruleName, P(rule), P(rule)[0] + 1);
        ASSERT_TRUE(tag_testing::TagStoryRange(story, start, length, link, gEngineState.ProductMode));
    }

    // Merges the frame's text as the merge passes walk it; answers the walk's result.
    int32 Merge(const UIDRef& frame, int16* passFlag = nullptr) {
        TGPXPullStoryCallback walker(0, 0, PMString(), passFlag, nullptr, nullptr, fDefinition, fSource, 0, nullptr, 0);
        EXPECT_EQ(walker.GetStatus(), 0);
        return walker.WalkPageItem(fDB, frame.GetUID(), &walker, nullptr);
    }

    static std::string Text(const UIDRef& story) { return TextUtils::GetMainText(story); }

    // The host attribute of `cls` on the character at `index`, as a real (0 without one).
    static PMReal RealAt(const UIDRef& story, int32 index, ClassID cls) {
        AttributeBossList overrides;
        PMReal value = 0;
        if (TextAttrUtils::GetRunAt(story, index, nullptr, nullptr, &overrides) < 0) return -1;
        (void)TextAttrUtils::GetReal(overrides, cls, &value);  // none: 0
        return value;
    }
    static int32 PositionAt(const UIDRef& story, int32 index) {
        AttributeBossList overrides;
        int32 value = kTextPositionNormal;
        (void)TextAttrUtils::GetRunAt(story, index, nullptr, nullptr, &overrides);
        (void)TextAttrUtils::GetInt32(overrides, kTextAttrPositionBoss, &value);  // none: normal
        return value;
    }
    static bool UnderlinedAt(const UIDRef& story, int32 index) {
        AttributeBossList overrides;
        bool value = false;
        (void)TextAttrUtils::GetRunAt(story, index, nullptr, nullptr, &overrides);
        (void)TextAttrUtils::GetBool(overrides, kTextAttrUnderlineBoss, &value);  // none: off
        return value;
    }

    static constexpr const char* kRows = "k1,Bob,12.99,,/nowhere/file.txt\nk2,Ann,0.99,,\n";

    RecordDefinition* fDefinition = nullptr;
    OpenDataSource* fSource = nullptr;
    StyleRecord* fStyle = nullptr;
    int32 fFiles = 0;
};

// Each run takes its record's value; the walk goes on over the changed text, so a second run after
// a longer value is reached at its new place, and the tags stay on the new text.
TEST_F(PullStoryCallbackTest, RunsTakeTheirRecordsValues) {
    UIDRef story;
    const UIDRef frame = TextFrame("Hi X and Y.", &story);
    TagText(story, 3, 1, "k1", "Name");
    TagText(story, 9, 1, "k2", "Price");
    SetRecomposeFlag(0);
    int16 passFlag = 0;
    ASSERT_EQ(Merge(frame, &passFlag), 0);
    EXPECT_EQ(Text(story), "Hi Bob and 0.99.");
    EXPECT_EQ(gEngineState.RunStatus, 0);
    EXPECT_EQ(passFlag, 1) << "the story was touched";
    EXPECT_EQ(GetRecomposeFlag() & 1, 1) << "its frame's lines are out of date";
    SetRecomposeFlag(0);
    int32 start = 0, length = 0;
    void* block = nullptr;
    tagDataRec names;
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    ASSERT_NE(manager, nullptr);
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    int32 at = 3, span = 1;
    ASSERT_EQ(manager->GetTagRunAt(model, names, at, span, &block, &start, &length), 0);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 3) << "the tag covers the new value";
    FreeMemoryBlock(block);
}

// Links without data whose extraction record asks for their deletion: deleteline 1 takes the line
// they leave blank, deleteline 2 takes their line whatever stays on it; two deleted runs on one
// line remember it once, so the line after it stays.
TEST_F(PullStoryCallbackTest, DeletedLinksTakeTheirLinesAsTheirRecordsAsk) {
    struct Run {
        int32 start, length;
        const char* extraction;
    };
    struct Case {
        const char* what;
        const char* text;
        std::vector<Run> runs;
        const char* expected;
    };
    const Case cases[] = {
        {"alone on its line", "A\rX\rB", {{2, 1, "Gone"}}, "A\rB"},
        {"with other text, deleteline 1", "A X B\rC", {{2, 1, "Gone"}}, "A  B\rC"},
        {"with other text, deleteline 2", "A X B\rC", {{2, 1, "GoneLine"}}, "C"},
        {"the last line", "A\rX", {{2, 1, "Gone"}}, "A"},
        {"two on one line", "X Y\rB\rC", {{0, 1, "GoneLine"}, {2, 1, "GoneLine"}}, "B\rC"},
    };
    MainPrefs.Set(kPrefTaggingOption, uint8(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIDRef story;
        const UIDRef frame = TextFrame(c.text, &story);
        for (const Run& run : c.runs) TagText(story, run.start, run.length, "k1", run.extraction);
        ASSERT_EQ(Merge(frame), 0);
        EXPECT_EQ(Text(story), c.expected);
        EXPECT_EQ(gEngineState.RunStatus, 0);
    }

    // Without the smart-tags option a tag may hold its line's return: the line goes with the run,
    // and the line after it is not taken for it.
    MainPrefs.Set(kPrefTaggingOption, uint8(0));
    const Case withReturns[] = {
        {"a whole line, deleteline 2", "A\rX\rB\rC", {{2, 2, "GoneLine"}}, "A\rB\rC"},
        {"a whole line, deleteline 1", "A\rX\rB\rC", {{2, 2, "Gone"}}, "A\rB\rC"},
        {"the end of a line, deleteline 2", "A X\rB\rC", {{2, 2, "GoneLine"}}, "B\rC"},
        {"the end of a line, deleteline 1", "A X\rB\rC", {{2, 2, "Gone"}}, "A B\rC"},
        {"the end of a blank line, deleteline 1", "A\r  X\rB", {{4, 2, "Gone"}}, "A\rB"},
        {"two on one line, the second with the return", "X Y\rB\rC", {{0, 1, "GoneLine"}, {2, 2, "Gone"}},
         "B\rC"},
    };
    for (const Case& c : withReturns) {
        SCOPED_TRACE(c.what);
        UIDRef story;
        const UIDRef frame = TextFrame(c.text, &story);
        for (const Run& run : c.runs) TagText(story, run.start, run.length, "k1", run.extraction);
        ASSERT_EQ(Merge(frame), 0);
        EXPECT_EQ(Text(story), c.expected);
        EXPECT_EQ(gEngineState.RunStatus, 0);
    }
}

// The deletion question's answers: keep leaves the run, replace puts the link-deleted text in.
TEST_F(PullStoryCallbackTest, TheDeletionQuestionKeepsOrReplacesTheRun) {
    struct Case {
        int16 answer;
        const char* expected;
    };
    for (const Case& c : {Case{kLinkDeletionKeep, "A X B"}, Case{kLinkDeletionReplace, "A <link deleted> B"}}) {
        SCOPED_TRACE(c.answer);
        LinkDeletionSettings settings;
        settings.confirm = true;
        settings.rememberedAnswer = c.answer;
        SetLinkDeletionSettings(settings);
        UIDRef story;
        const UIDRef frame = TextFrame("A X B", &story);
        TagText(story, 2, 1, "k1", "GoneLine");
        ASSERT_EQ(Merge(frame), 0);
        EXPECT_EQ(Text(story), c.expected);
    }
}

// A failing edit of the deletion is the walk's status, not a success.
TEST_F(PullStoryCallbackTest, AFailingDeletionIsTheRunningStatus) {
    for (const ClassID failing : {kClearTextAttrCmdBoss, kDeleteTextCmdBoss}) {
        SCOPED_TRACE(failing.Get());
        gEngineState.RunStatus = 0;
        UIDRef story;
        const UIDRef frame = TextFrame("A\rX\rB", &story);
        TagText(story, 2, 1, "k1", "Gone");
        {
            tag_testing::FailNthCommand fail(failing, 1);
            (void)Merge(frame);  // the status is the engine's running status
        }
        EXPECT_NE(gEngineState.RunStatus, 0);
        EXPECT_EQ(Text(story), "A\rX\rB") << "the line stays when its link could not be deleted";
    }
    gEngineState.RunStatus = 0;
}

// A replacement that fails after the run's characters after its first went is the running status,
// and the run's length is that of the one character it still holds.
TEST_F(PullStoryCallbackTest, AFailingReplacementKeepsTheRunsLength) {
    UIDRef story;
    const UIDRef frame = TextFrame("XYZ", &story);
    TagText(story, 0, 3, "k1", "Name");
    RunLengthProbe walker(0, 0, PMString(), nullptr, nullptr, nullptr, fDefinition, fSource, 0, nullptr, 0);
    {
        tag_testing::FailNthCommand fail(kReplaceTextCmdBoss, 1);
        (void)walker.WalkPageItem(fDB, frame.GetUID(), &walker, nullptr);  // the running status tells
    }
    EXPECT_NE(gEngineState.RunStatus, 0);
    EXPECT_EQ(Text(story), "X");
    EXPECT_EQ(walker.length, 1);
    gEngineState.RunStatus = 0;

    // A linked text file that went in but could not take the link's tag: the run is the file's text.
    const std::filesystem::path file = fRoot / "Data" / "note.txt";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "From the file";
    ASSERT_EQ(OpenData("k1,,,," + file.string() + "\n"), 0);
    UIDRef imported;
    const UIDRef importedFrame = TextFrame("A X B", &imported);
    TagText(imported, 2, 1, "k1", "File");
    RunLengthProbe importer(0, 0, PMString(), nullptr, nullptr, nullptr, fDefinition, fSource, 0, nullptr, 0);
    {
        tag_testing::FailNthCommand fail(kApplyTextAttrCmdBoss, 1);
        (void)importer.WalkPageItem(fDB, importedFrame.GetUID(), &importer, nullptr);  // the running status tells
    }
    EXPECT_NE(gEngineState.RunStatus, 0);
    EXPECT_EQ(Text(imported), "A From the file B");
    EXPECT_EQ(importer.length, 13);
    gEngineState.RunStatus = 0;
}

// A locked link is fetched and reported, its text unchanged; while assets are collected nothing in
// the document changes, yet every link is reported.
TEST_F(PullStoryCallbackTest, LockedLinksAndAssetCollectionsChangeNothingButAreReported) {
    ASSERT_EQ(SelectLinkReportDocument(P("Layout"), 0), 0);
    UIDRef story;
    const UIDRef frame = TextFrame("A L X\rY", &story);
    TagText(story, 2, 1, "k1", "Locked");
    TagText(story, 4, 1, "k1", "Name");
    TagText(story, 6, 1, "k1", "GoneLine");
    const std::string before = TextUtils::DescribeStory(story);

    ASSERT_EQ(BeginAssetCollection(nullptr, 0), 0);
    ASSERT_EQ(Merge(frame), 0);
    EXPECT_EQ(TextUtils::DescribeStory(story), before);
    // Links whose data names no asset of the run's table leave the pre-flight list empty.
    EXPECT_EQ(GetPreflightRowTexts(0, 0, nullptr), 0);
    std::vector<TextLinkReportEntry> entries = GetTextLinkReportEntries();
    ASSERT_EQ(entries.size(), 3u);
    for (const TextLinkReportEntry& entry : entries) EXPECT_EQ(entry.pageName, "1");
    EXPECT_EQ(entries[1].oldText, "X");
    EXPECT_EQ(entries[1].newText, "X");
    EXPECT_EQ(entries[1].changeCode, kLinkReportUnchanged);
    EXPECT_EQ(entries[2].changeCode, kLinkReportDeleted) << "the link that would go";

    ClearLinkReport();
    ASSERT_EQ(SelectLinkReportDocument(P("Layout"), 0), 0);
    ASSERT_EQ(EndAssetCollection(0), 0);
    ASSERT_EQ(Merge(frame), 0);
    // Without the smart-tags option the break before the emptied last line stays.
    EXPECT_EQ(Text(story), "A L Bob\r");
    entries = GetTextLinkReportEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0].locked);
    EXPECT_EQ(entries[0].oldText, "L");
    EXPECT_EQ(entries[0].newText, "L");
    EXPECT_EQ(entries[0].changeCode, kLinkReportUnchanged);
    EXPECT_EQ(entries[1].changeCode, kLinkReportChanged);
    EXPECT_EQ(entries[1].newText, "Bob");
    EXPECT_EQ(entries[1].start, 4);
    EXPECT_EQ(entries[1].frame, TextUtils::GetMultiColumnItem(frame));
}

// A frame on the pasteboard reports the nearest page of its spread.
TEST_F(PullStoryCallbackTest, AFrameOnThePasteboardReportsTheNearestPage) {
    ASSERT_EQ(SelectLinkReportDocument(P("Layout"), 0), 0);
    UIDRef story;
    const PMRect page = LayoutUtils::GetItemBoundsInSpread(Page(0));
    *(&story) = TextUtils::CreateStory(fDB, WideString("X"));
    const UIDRef frame = LayoutUtils::CreateFrame(
        Spread(0), PMRect(page.Right() + 50, page.Top(), page.Right() + 250, page.Top() + 100));
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, kUnlimitedCapacity).IsValid());
    TagText(story, 0, 1, "k1", "Name");
    ASSERT_EQ(Merge(frame), 0);
    const std::vector<TextLinkReportEntry> entries = GetTextLinkReportEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].pageName, "1");
}

// Data with markup goes through the host's tagged-text import; data the import refuses fails the
// run with 348 and leaves it as it was.
TEST_F(PullStoryCallbackTest, TaggedDataGoesThroughTheTaggedTextImport) {
    ASSERT_EQ(OpenData("k1,<ASCII-WIN>\r<cu:1>Bold<cu:0> one\nk2,<oops\n"), 0);
    UIDRef story;
    const UIDRef frame = TextFrame("A X B", &story);
    TagText(story, 2, 1, "k1", "Tagged");
    ASSERT_EQ(Merge(frame), 0);
    EXPECT_EQ(Text(story), "A Bold one B");
    EXPECT_TRUE(UnderlinedAt(story, 2));
    EXPECT_FALSE(UnderlinedAt(story, 7));

    UIDRef bad;
    const UIDRef badFrame = TextFrame("A X B", &bad);
    TagText(bad, 2, 1, "k2", "Tagged");
    (void)Merge(badFrame);  // the status is the engine's running status
    EXPECT_EQ(gEngineState.RunStatus, kTaggedDataImportFailed);
    EXPECT_EQ(Text(bad), "A X B");
    gEngineState.RunStatus = 0;

    // A line test measures the text the data shows, not its markup.
    SetRunMergeKind(kMergeKindLineTest);
    UIDRef measured;
    const UIDRef measuredFrame = TextFrame("A X B", &measured);
    TagText(measured, 2, 1, "k1", "Tagged");
    ASSERT_EQ(Merge(measuredFrame), 0);
    EXPECT_EQ(Text(measured), "A Bold one B");
}

// A linked text file is imported in place of its run; one that is missing leaves its name.
TEST_F(PullStoryCallbackTest, LinkedTextFilesAreImported) {
    const std::filesystem::path file = fRoot / "Data" / "note.txt";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "From the file";
    ASSERT_EQ(OpenData("k1,,,," + file.string() + "\nk2,,,,/nowhere/note.txt\n"), 0);
    UIDRef story;
    const UIDRef frame = TextFrame("A X B\rC Y D", &story);
    TagText(story, 2, 1, "k1", "File");
    TagText(story, 8, 1, "k2", "File");
    ASSERT_EQ(Merge(frame), 0);
    EXPECT_EQ(Text(story), "A From the file B\rC /nowhere/note.txt D");

    // Files are found only through the engine's asset resolution: with the engine's hooks cleared
    // the same file is not found.
    ClearEngineHooks();
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    int32 start = 0, length = -1;
    int16 inserted = -1;
    std::string message;
    const ErrorCode unregistered =
        ImportTextFileIntoStory(model, &start, 1, file.string(), LinkedTextFileImport(), &inserted, &length, &message);
    RegisterMergeEngine();
    EXPECT_EQ(unregistered, 1);
    EXPECT_EQ(inserted, 0);
    EXPECT_NE(message.find("not found"), std::string::npos) << message;
}

// A linked text file is found as the merge finds its assets: a bare name in the definition's own
// search folder, the outcome remembered in the run's table; a URL is fetched beside the saved
// document (no transfer module here), and the question about the missing file tells the fetch's
// outcome.
TEST_F(PullStoryCallbackTest, LinkedTextFilesAreFoundAsMergeAssets) {
    const std::filesystem::path folder = fRoot / "Articles" / "deep";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "note.txt", std::ios::binary) << "From the folder";
    fDefinition->Set(kDefPictureSearchEnable, uint8(1));
    fDefinition->SetCString(kDefPictureSearchPath, (fRoot / "Articles").string().c_str());
    fDefinition->Set(kDefPictureSearchSubDirs, uint8(1));
    ASSERT_EQ(OpenData("k1,,,,note.txt\nk2,,,,http://ex.com/a b.txt\n"), 0);
    ClearResolvedAssets();
    UIDRef story;
    const UIDRef frame = TextFrame("A X B", &story);
    TagText(story, 2, 1, "k1", "File");
    ASSERT_EQ(Merge(frame), 0);
    EXPECT_EQ(Text(story), "A From the folder B");
    ASSERT_EQ(CountResolvedAssetEntries(), 1);
    ResolvedAsset entry;
    ASSERT_EQ(GetResolvedAssetEntry(0, &entry), 1);
    EXPECT_EQ(entry.source, "note.txt");
    EXPECT_EQ(entry.path, (folder / "note.txt").string());

    std::filesystem::create_directories(fRoot / "jobs");
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, (fRoot / "jobs" / "doc.indd").string()), kSuccess);
    MainPrefs.Set(kPrefWarnMissingPlacedFiles, uint8(1));
    std::vector<std::string> messages;
    DialogManager::SetHandler(PluginID{0x1B9B00}, kPromptDialogRsrcID, [&](DialogDriver& prompt) {
        InterfacePtr<ITextControlData> message(prompt.FindWidget(kPromptMessageWidgetID), UseDefaultIID());
        messages.push_back(message ? message->GetString().GetUTF8String() : std::string());
        EXPECT_TRUE(prompt.Press(kPromptButtonWidgetIDs[kPromptContinue])) << prompt.LastProblem();
    });
    UIDRef web;
    const UIDRef webFrame = TextFrame("X", &web);
    TagText(web, 0, 1, "k2", "File");
    ASSERT_EQ(Merge(webFrame), 0);
    EXPECT_EQ(Text(web), "http://ex.com/a b.txt");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"http://ex.com/a b.txt\" of \"File\""), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("[HTTP STATUS: Error 0]"), std::string::npos) << messages[0];
    ASSERT_EQ(CountResolvedAssetEntries(), 2);
    ASSERT_EQ(GetResolvedAssetEntry(1, &entry), 1);
    EXPECT_EQ(entry.path, "");
    EXPECT_EQ(entry.info.message.GetUTF8String(), "HTTP STATUS: Error 0");
    EXPECT_FALSE(std::filesystem::exists(fRoot / "jobs" / "HTTP-ASSETS" / "http---ex.com-a b.txt"));
}

// A linked text file that is not found is asked about, as the missing-file preference and the
// caller's flag allow: Continue goes on to the next link, Abort stops the merge after the run,
// "do not ask again" clears the flag, Choose File imports the file the user picks. A run whose
// file is not imported shows the name.
TEST_F(PullStoryCallbackTest, AMissingLinkedTextFileIsAskedAbout) {
    const std::filesystem::path chosen = fRoot / "Picked" / "chosen.txt";
    std::filesystem::create_directories(chosen.parent_path());
    std::ofstream(chosen, std::ios::binary) << "Chosen";
    struct Case {
        const char* what;
        bool preference;
        int16 flag;
        int16 button;  // the answer pressed at every question
        const char* expected;
        size_t questions;
        int16 flagAfter;
        int16 stopped;
    };
    const char* const bothNames = "A missing.txt B\rC gone.txt D";
    const Case cases[] = {
        {"continue", true, 1, kPromptContinue, bothNames, 2, 1, 0},
        {"abort", true, 1, kPromptAbort, "A missing.txt B\rC Y D", 1, 1, 1},
        {"do not ask again", true, 1, kPromptNoPrompt, bothNames, 1, 0, 0},
        {"choose the file", true, 1, kPromptChooseFile, "A Chosen B\rC Chosen D", 2, 1, 0},
        {"the flag is off", true, 0, kPromptContinue, bothNames, 0, 0, 0},
        {"the preference is off", false, 1, kPromptContinue, bothNames, 0, 1, 0},
    };
    ASSERT_EQ(OpenData("k1,,,,missing.txt\nk2,,,,gone.txt\n"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainPrefs.Set(kPrefWarnMissingPlacedFiles, uint8(c.preference ? 1 : 0));
        size_t questions = 0;
        DialogManager::SetHandler(PluginID{0x1B9B00}, kPromptDialogRsrcID, [&](DialogDriver& prompt) {
            ++questions;
            if (c.button == kPromptChooseFile) FileChoosers::QueueChoice(chosen.string());
            EXPECT_TRUE(prompt.Press(kPromptButtonWidgetIDs[c.button])) << prompt.LastProblem();
        });
        UIDRef story;
        const UIDRef frame = TextFrame("A X B\rC Y D", &story);
        TagText(story, 2, 1, "k1", "File");
        TagText(story, 8, 1, "k2", "File");
        int16 flag = c.flag;
        TGPXPullStoryCallback walker(0, 0, PMString(), nullptr, nullptr, &flag, fDefinition, fSource, 0, nullptr, 0);
        ASSERT_EQ(walker.WalkPageItem(fDB, frame.GetUID(), &walker, nullptr), 0);
        EXPECT_EQ(Text(story), c.expected);
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(flag, c.flagAfter);
        EXPECT_EQ(walker.GetStopFlag() & 1, c.stopped);
        EXPECT_EQ(gEngineState.RunStatus, 0);
    }

    // Continue never opens the name as it stands: it would be read from the working folder.
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(chosen.parent_path());
    MainPrefs.Set(kPrefWarnMissingPlacedFiles, uint8(1));
    DialogManager::SetHandler(PluginID{0x1B9B00}, kPromptDialogRsrcID, [&](DialogDriver& prompt) {
        EXPECT_TRUE(prompt.Press(kPromptButtonWidgetIDs[kPromptContinue])) << prompt.LastProblem();
    });
    ASSERT_EQ(OpenData("k1,,,,chosen.txt\n"), 0);
    UIDRef story;
    const UIDRef frame = TextFrame("X", &story);
    TagText(story, 0, 1, "k1", "File");
    const int32 result = Merge(frame);
    std::filesystem::current_path(working);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(Text(story), "chosen.txt");
}

// A linked text file's path may have 1,023 bytes (a 1,024-byte buffer with its zero); one byte more
// is refused before any file is looked for, the story unchanged.
TEST_F(PullStoryCallbackTest, ALinkedTextFilePathHasAtMost1024Bytes) {
    const auto PathOf = [&](size_t bytes) {
        std::string path = (fRoot / "p").string();
        while (path.size() + 201 < bytes) path += "/" + std::string(200, 'd');
        path += "/" + std::string(bytes - path.size() - 1, 'f');
        return path;
    };
    for (const size_t bytes : {kLinkedTextPathMax, kLinkedTextPathMax + 1}) {
        SCOPED_TRACE(bytes);
        const std::string path = PathOf(bytes);
        ASSERT_EQ(path.size(), bytes);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << "Long way";
        ASSERT_TRUE(std::filesystem::exists(path));
        const UIDRef story = TextUtils::CreateStory(fDB, WideString("X"));
        InterfacePtr<ITextModel> model(story, UseDefaultIID());
        int32 start = 0, length = 0;
        int16 inserted = -1;
        std::string message;
        const ErrorCode result =
            ImportTextFileIntoStory(model, &start, 1, path, LinkedTextFileImport(), &inserted, &length, &message);
        if (bytes == kLinkedTextPathMax) {
            EXPECT_EQ(result, kSuccess) << message;
            EXPECT_EQ(Text(story), "Long way");
            EXPECT_EQ(length, 8);
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(Text(story), "X");
            EXPECT_EQ(inserted, 0);
            EXPECT_NE(message.find("1,023"), std::string::npos) << message;
        }
    }
}

// UTF-8 data is checked: a sequence that is no UTF-8, or one cut off at the data's end, becomes
// U+FFFD and nothing past the data is read.
TEST_F(PullStoryCallbackTest, BadUtf8DataBecomesReplacementCharacters) {
    ASSERT_EQ(OpenData("k1,B\xC3\xA9" "a\xFF" "b\xE2\x82\n"), 0);
    TGPXPullStoryCallback walker(0, 0, PMString(), nullptr, nullptr, nullptr, fDefinition, fSource, 0, nullptr, 1);
    UIDRef story;
    const UIDRef frame = TextFrame("X", &story);
    TagText(story, 0, 1, "k1", "Name");
    ASSERT_EQ(walker.WalkPageItem(fDB, frame.GetUID(), &walker, nullptr), 0);
    EXPECT_EQ(TextUtils::GetText(story, 0, -1).GetUTF16String(), u"B\u00E9a\uFFFDb\uFFFD\r");
}

// A barcode link switches the text option for its own replacement only.
TEST_F(PullStoryCallbackTest, OnlyTheBarcodeRunItselfSwitchesTheTextOption) {
    class Probe : public TGPXPullStoryCallback {
    public:
        using TGPXPullStoryCallback::TGPXPullStoryCallback;
        int32 ProcessTagRange(ITextModel* story) override {
            const int32 result = TGPXPullStoryCallback::ProcessTagRange(story);
            options.push_back(textOption);
            return result;
        }
        std::vector<int16> options;
    };
    ExtractionRecord* name = nullptr;
    ASSERT_EQ(FindExtractionRecord(fDefinition, P("Price"), &name, 0), 0);
    std::memcpy(name->dataFormat, P("_BARCODE_POSTNET_ZIP"), 21);
    ASSERT_EQ(OpenData("k1,Bob,12345,,\n"), 0);
    UIDRef story;
    const UIDRef frame = TextFrame("X Y", &story);
    TagText(story, 0, 1, "k1", "Price");
    TagText(story, 2, 1, "k1", "Name");
    Probe walker(0, 0, PMString(), nullptr, nullptr, nullptr, fDefinition, fSource, 0, nullptr, 0);
    ASSERT_EQ(walker.WalkPageItem(fDB, frame.GetUID(), &walker, nullptr), 0);
    ASSERT_EQ(walker.options.size(), 2u);
    EXPECT_EQ(walker.options[0], 1) << "the barcode link";
    EXPECT_EQ(walker.options[1], 0) << "the plain link after it";
    EXPECT_NE(Text(story).substr(0, 1), "X");

    // Bar text that could not be made is the bad-zip text, shown in the default font from its
    // second character on.
    ASSERT_EQ(OpenData("k1,Bob,abc,,\n"), 0);
    UIDRef bad;
    const UIDRef badFrame = TextFrame("X", &bad);
    AttributeBossList font;
    ASSERT_TRUE(TextAttrUtils::AddFontFamily(font, bad.GetDataBase(), PMString("Helvetica")));
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(bad, 0, 1, font), kSuccess);
    TagText(bad, 0, 1, "k1", "Price");
    AlertLog::Clear();
    ASSERT_EQ(Merge(badFrame), 0);
    EXPECT_EQ(AlertLog::Entries().size(), 1u) << "the bad zip code is reported";
    AlertLog::Clear();
    ASSERT_GT(Text(bad).size(), 2u);
    const auto FamilyAt = [&](int32 index) {
        AttributeBossList overrides;
        PMString family;
        (void)TextAttrUtils::GetRunAt(bad, index, nullptr, nullptr, &overrides);
        (void)TextAttrUtils::GetFontFamilyName(overrides, bad.GetDataBase(), &family);  // none: empty
        return family.GetUTF8String();
    };
    EXPECT_EQ(FamilyAt(0), "Helvetica");
    EXPECT_EQ(FamilyAt(1), "Times");

    // A locked barcode link keeps its text, and its font too.
    name->locked = 1;
    UIDRef locked;
    const UIDRef lockedFrame = TextFrame("XYZ", &locked);
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(locked, 0, 3, font), kSuccess);
    TagText(locked, 0, 3, "k1", "Price");
    ASSERT_EQ(Merge(lockedFrame), 0);
    AlertLog::Clear();
    EXPECT_EQ(Text(locked), "XYZ");
    for (int32 i = 0; i < 3; ++i) {
        AttributeBossList overrides;
        PMString family;
        (void)TextAttrUtils::GetRunAt(locked, i, nullptr, nullptr, &overrides);
        (void)TextAttrUtils::GetFontFamilyName(overrides, locked.GetDataBase(), &family);  // none: empty
        EXPECT_EQ(family.GetUTF8String(), "Helvetica") << i;
    }
}

// An overset story is recorded with the record merged: in a merge-mode job for the page of its
// frame (a frame on no page counts for the first), in other runs for its frame.
TEST_F(PullStoryCallbackTest, OversetStoriesAreRecordedByPageInMergeJobsElseByFrame) {
    ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 1).IsValid());
    ScopedBuildTables tables;
    struct Case {
        const char* what;
        int16 mergeKind;
        bool onPasteboard;
        int32 page;
    };
    const Case cases[] = {
        {"merge job, page 2", kMergeKindMerge, false, 1},
        {"merge job, pasteboard", kMergeKindMerge, true, 0},
        {"catalog, page 2", kMergeKindCatalog, false, 1},
        {"catalog, pasteboard", kMergeKindCatalog, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMergeRunState();
        ScopedBuildTables::Install({0, 0}, 2);
        UsePageLayout(1, 0);
        SetRunMergeKind(c.mergeKind);
        UIDRef story;
        const UIDRef where = c.onPasteboard ? UIDRef() : Page(1);
        UIDRef frame;
        if (c.onPasteboard) {
            story = TextUtils::CreateStory(fDB, WideString("X fits"));
            frame = LayoutUtils::CreateFrame(Spread(1), PMRect(-3000, 0, -2800, 100));
            ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, 5).IsValid());
        } else {
            frame = TextFrame("X fits", &story, 5, where);
        }
        TagText(story, 0, 1, c.mergeKind == kMergeKindMerge ? "2" : "k2", "Name");
        ASSERT_EQ(Merge(frame), 0);
        EXPECT_EQ(Text(story), "Ann fits");
        int32 count = 0;
        GetOversetTextCount(&count);
        ASSERT_EQ(count, 1);
        int32 page = -5;
        ASSERT_TRUE(GetOversetTextEntry(0, &page, nullptr));
        EXPECT_EQ(page, c.page);
        UIDRef recorded;
        int32 record = -5;
        ASSERT_TRUE(GetOversetStoryEntry(0, &recorded, &record));
        EXPECT_EQ(recorded, TextUtils::GetMultiColumnItem(frame));
        // A merge job's slot names its record; a key's fetch does not tell which record it found.
        EXPECT_EQ(record, c.mergeKind == kMergeKindMerge ? 1 : -1);
    }
    // A story that fits is not recorded.
    ResetMergeRunState();
    UIDRef story;
    const UIDRef frame = TextFrame("X", &story, kUnlimitedCapacity);
    TagText(story, 0, 1, "k2", "Name");
    ASSERT_EQ(Merge(frame), 0);
    int32 count = -1;
    GetOversetTextCount(&count);
    EXPECT_EQ(count, 0);
}

// A walker that must find its definition loads the definition's translation tables: a table that
// cannot be loaded leaves it not ready, with 262 for the import table and 264 for the export one.
TEST_F(PullStoryCallbackTest, TranslationTablesThatCannotBeLoadedStopTheWalker) {
    SetUpdateContentFlag(0);
    struct Case {
        bool importTable;
        int16 status;
    };
    for (const Case& c : {Case{true, kTransTablesNotLoaded}, Case{false, kExportTransTableFailed}}) {
        SCOPED_TRACE(c.status);
        gEngineState.RunStatus = 0;
        RecordDefinition* active = RefreshCurrentDefinition();
        ASSERT_NE(active, nullptr);
        active->Set(c.importTable ? kDefTransTableFlag1 : kDefTransTableFlag2, uint8(1));
        active->SetText(c.importTable ? kDefTransTableName1 : kDefTransTableName2, P("Missing table"));
        {
            TGPXPullStoryCallback walker(0, 0, PMString(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0);
            EXPECT_EQ(walker.GetStatus(), 1);
            EXPECT_EQ(gEngineState.RunStatus, c.status);
        }
        active->Set(c.importTable ? kDefTransTableFlag1 : kDefTransTableFlag2, uint8(0));
    }
    // With both tables loaded, a walker of a run that updates content opens the definition's source
    // itself and merges from it.
    gEngineState.RunStatus = 0;
    SetUpdateContentFlag(1);
    TGPXPullStoryCallback ready(0, 0, PMString(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(ready.GetStatus(), 0);
    UIDRef story;
    const UIDRef frame = TextFrame("X", &story);
    TagText(story, 0, 1, "k2", "Name");
    ASSERT_EQ(ready.WalkPageItem(fDB, frame.GetUID(), &ready, nullptr), 0);
    EXPECT_EQ(Text(story), "Ann");
    EXPECT_EQ(LoadTransTable(P("")), 0);
    EXPECT_EQ(LoadExportTransTable(P("")), 0);
}

// A run that looks keys up without updating content has a walker that finds its definition open
// the definition's source too when the preference at 19729 asks for it; the link is fetched and
// reported, its text unchanged.
TEST_F(PullStoryCallbackTest, AKeySearchOpensTheSourceWhenThePreferenceAsks) {
    SetUpdateContentFlag(0);
    ASSERT_NE(RefreshCurrentDefinition(), nullptr);
    struct Case {
        bool keySearch, preference, opened;
    };
    for (const Case& c : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.keySearch << c.preference);
        SetKeySearchFlag(c.keySearch ? 1 : 0);
        MainPrefs.Set(kPrefReportUnassignedKeys, uint8(c.preference ? 1 : 0));
        ClearLinkReport();
        ASSERT_EQ(SelectLinkReportDocument(P("Layout"), 0), 0);
        ASSERT_EQ(CloseAllDataSources(0), 0);
        TGPXPullStoryCallback walker(0, 0, PMString(), nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0);
        ASSERT_EQ(walker.GetStatus(), 0);
        EXPECT_EQ(CountOpenDataSources(), c.opened ? 1 : 0);
        UIDRef story;
        const UIDRef frame = TextFrame("X", &story);
        TagText(story, 0, 1, "k2", "Name");
        ASSERT_EQ(walker.WalkPageItem(fDB, frame.GetUID(), &walker, nullptr), 0);
        EXPECT_EQ(gEngineState.RunStatus, 0);
        EXPECT_EQ(Text(story), "X");
        const std::vector<TextLinkReportEntry> entries = GetTextLinkReportEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].fetchStatus, kFetchFound);
    }
    SetKeySearchFlag(0);
}

// How a walker opens the source it finds itself: with dialogs and alerts, or in a catalog batch run
// as the batch preferences say.
TEST_F(PullStoryCallbackTest, TheSourceOpensWithTheBatchRunsOptions) {
    struct Case {
        bool batch;
        uint8 definitionOption;        // 19662
        int16 missingDataMode, check;  // 20026, 20028
        bool noDialog, alerts;
    };
    const Case cases[] = {
        {false, 1, 2, 0, false, true},  {true, 0, 2, 1, false, true}, {true, 1, 2, 1, true, true},
        {true, 1, 1, 0, false, false}, {true, 1, 0, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.batch << int(c.definitionOption) << c.missingDataMode << c.check);
        MainPrefs.Set(kPrefCatalogUsesDocDefinition, c.definitionOption);
        MainPrefs.Set(kPrefPullWalkerOption20026, c.missingDataMode);
        MainPrefs.Set(kPrefPullWalkerOption20028, c.check);
        const DataSourceOpenOptions options = PullWalkerSourceOptions(c.batch);
        EXPECT_EQ(options.noDialog, c.noDialog);
        EXPECT_EQ(options.alerts, c.alerts);
        EXPECT_FALSE(options.force);
    }
}

// ---- Style actions of link rules -----------------------------------------------------------------

// With the test plug-ins, whose rules route files the link rule's actions a test sets and serves
// the style actions by applying the named style through the host.
class PullStoryRulesTest : public PullStoryCallbackTest {
protected:
    std::vector<std::string> PlugInFiles() const override {
        std::vector<std::string> files = PullStoryCallbackTest::PlugInFiles();
        files.push_back(TestPlugIn("Test PlugIn"));
        return files;
    }
    void SetUp() override {
        PullStoryCallbackTest::SetUp();
        MainPrefs.Set(kPrefRulesOn, uint8(1));
        Control()->SetRulesAnswer(kRulesEvaluateLinkRuleOp, 0);
        fHeading = WorkspaceUtils::CreateStyle(fDB, StyleKind::kParagraph, PMString("Heading"));
        fStrong = WorkspaceUtils::CreateStyle(fDB, StyleKind::kCharacter, PMString("Strong"));
        ASSERT_TRUE(fHeading.IsValid() && fStrong.IsValid());
    }
    InterfacePtr<ITestModuleControl> Control() const { return InterfacePtr<ITestModuleControl>(Session(), UseDefaultIID()); }
    // The style actions the rules route was asked for, as it logged them.
    std::vector<std::string> StyleRequests() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        std::vector<std::string> lines;
        for (const std::string& line : service->Log())
            if (line.rfind("AQMw style ", 0) == 0) lines.push_back(line);
        return lines;
    }
    static UID StyleAt(const UIDRef& story, ClassID strand, int32 index) {
        InterfacePtr<ITextModel> model(story, UseDefaultIID());
        InterfacePtr<IAttributeStrand> runs(static_cast<IAttributeStrand*>(model->QueryStrand(strand, IID_IATTRIBUTESTRAND)));
        return runs ? runs->GetStyleUID(index) : kInvalidUID;
    }

    UID fHeading;
    UID fStrong;
};

// A link rule's paragraph (10) and character (11) style actions style the merged run, in the order
// the rule filed them, with the run's range, the record's index, the rule's name and the frame;
// other codes are skipped. A failing action still lets the later ones run, and stops the walk
// after its own run; while assets are collected nothing is styled.
TEST_F(PullStoryRulesTest, TheRulesStyleActionsStyleTheMergedRun) {
    struct Case {
        const char* what;
        std::vector<std::pair<int16, std::string>> actions;
        bool collecting;
        std::vector<std::string> requests;  // opcode and style name of each
        bool heading, strong;
        const char* text;  // after the merge
    };
    const Case cases[] = {
        {"both styles", {{10, "Heading"}, {11, "Strong"}}, false, {"2023 Heading", "2022 Strong"}, true, true,
         "Hi Bob and Ann."},
        {"other codes skipped", {{4, "Heading"}, {99, "Heading"}, {11, "Strong"}}, false, {"2022 Strong"}, false, true,
         "Hi Bob and Ann."},
        {"a failing action stops the walk after its run", {{10, "Missing"}, {11, "Strong"}}, false,
         {"2023 Missing", "2022 Strong"}, false, true, "Hi Bob and Y."},
        {"collecting assets", {{10, "Heading"}, {11, "Strong"}}, true, {}, false, false, "Hi X and Y."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InterfacePtr<ITestService>(Session(), UseDefaultIID())->Log().clear();
        Control()->SetLinkRuleActions(c.actions);
        UIDRef story;
        const UIDRef frame = TextFrame("Hi X and Y.", &story);
        TagText(story, 3, 1, "k1", "Name", false, "Emphasis");
        TagText(story, 9, 1, "k2", "Name");
        ASSERT_EQ(c.collecting ? BeginAssetCollection(nullptr, 0) : EndAssetCollection(0), 0);
        ASSERT_EQ(Merge(frame), 0);
        ASSERT_EQ(EndAssetCollection(0), 0);
        EXPECT_EQ(gEngineState.RunStatus, 0);
        EXPECT_EQ(Text(story), c.text);

        // The record goes as the fetch left it: a key lookup of catalog processing names none (-1).
        const std::string item = std::to_string(TextUtils::GetMultiColumnItem(frame).GetUID().Get());
        std::vector<std::string> expected;
        for (const std::string& request : c.requests)
            expected.push_back("AQMw style " + request + " 3 6 record -1 rule Emphasis item " + item);
        EXPECT_EQ(StyleRequests(), expected);
        EXPECT_EQ(StyleAt(story, kParaAttrStrandBoss, 4) == fHeading, c.heading);
        EXPECT_EQ(StyleAt(story, kCharAttrStrandBoss, 3) == fStrong, c.strong);
        EXPECT_EQ(StyleAt(story, kCharAttrStrandBoss, 5) == fStrong, c.strong);
        EXPECT_NE(StyleAt(story, kCharAttrStrandBoss, 2), fStrong) << "only the run is styled";
        EXPECT_NE(StyleAt(story, kCharAttrStrandBoss, 6), fStrong) << "only the run is styled";
    }
}

// The actions come from another plug-in: a count one past the block's 32 entries reads the 32, and
// the last entry's argument filling its whole field without a zero is read within the field. A
// running status passes through with no action carried out.
TEST_F(PullStoryRulesTest, TheActionBlockIsReadWithinItsBounds) {
    auto* block = static_cast<unsigned char*>(AllocateMemoryBlock(static_cast<int32>(RuleActionBlock::kSize)));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0, RuleActionBlock::kSize);
    const int16 count = RuleActionBlock::kMaxEntries + 1;
    std::memcpy(block + RuleActionBlock::kCount, &count, sizeof count);
    unsigned char* last = block + RuleActionBlock::EntryOffset(RuleActionBlock::kMaxEntries - 1);
    const int16 code = RuleActionBlock::kActionCharacterStyle;
    std::memcpy(last + RuleActionBlock::kEntryCode, &code, sizeof code);
    std::memset(last + RuleActionBlock::kEntryArgument, 'S', RuleActionBlock::kArgumentSize);

    UIDRef story;
    (void)TextFrame("abc", &story);
    dbLinkRec link = tag_testing::MakeLink("k1", "Name");
    std::memcpy(link.ruleName, P("R"), 2);
    LinkStepState state;
    state.linkRecord = &link;
    state.updateContent = true;
    state.recordNumber = 4;
    state.ruleActions = block;
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    EXPECT_EQ(ApplyRuleStyleActions(state, model, 0, 3, 0), 0);
    EXPECT_EQ(StyleRequests(), std::vector<std::string>{"AQMw style 2022 " +
                                                        std::string(RuleActionBlock::kArgumentSize, 'S') +
                                                        " 0 3 record 4 rule R item 0"});
    EXPECT_EQ(state.stopFlag, 1) << "the document has no style of that name";

    EXPECT_EQ(ApplyRuleStyleActions(state, model, 0, 3, 7), 7);
    EXPECT_EQ(StyleRequests().size(), 1u);
    FreeMemoryBlock(block);
}

// ---- Prices -------------------------------------------------------------------------------------

class PriceFormattingTest : public PullStoryCallbackTest {
protected:
    void SetUp() override {
        PullStoryCallbackTest::SetUp();
        MainPrefs.Set(kPrefModuleFlagStyles, uint8(1));
        MainPrefs.Set(kPrefPullWalkerOption3158, uint8(1));
    }
    // The style back to nothing but its name.
    void ClearStyle() {
        unsigned char name[kRecordNameSize];
        std::memcpy(name, fStyle->name, sizeof name);
        std::memset(fStyle, 0, sizeof *fStyle);
        std::memcpy(fStyle->name, name, sizeof name);
    }
    static void SetSymbol(CurrencyBlock& currency, const char* symbol, bool after) {
        currency.enable = 1;
        std::memcpy(currency.string, P(symbol), std::strlen(symbol) + 1);
        currency.insAfter = after ? 1 : 0;
    }
    // Merges `value` into a run of its own styled with the price style; answers the story.
    UIDRef MergeValue(const std::string& value) {
        EXPECT_EQ(OpenData("p,\"" + value + "\"\n"), 0);
        UIDRef story;
        const UIDRef frame = TextFrame("X", &story);
        TagText(story, 0, 1, "p", "Name", true);
        EXPECT_EQ(Merge(frame), 0);
        EXPECT_EQ(gEngineState.RunStatus, 0);
        return story;
    }
};

// With checkPrice on the value chooses the block: dollars and cents 0, cents alone 1, dollars alone
// 2, nothing 0 again; a value that is no price is left as it is. Each block adds its own symbol.
TEST_F(PriceFormattingTest, TheValueChoosesThePriceBlock) {
    ClearStyle();
    fStyle->checkPrice = 1;
    SetSymbol(fStyle->pairs[0].currency, "A", false);
    SetSymbol(fStyle->pairs[1].currency, "B", false);
    SetSymbol(fStyle->pairs[2].currency, "C", false);
    struct Case {
        const char* value;
        const char* expected;
    };
    for (const Case& c : {Case{"12.99", "A12.99"}, Case{"0.99", "B0.99"}, Case{".99", "B.99"}, Case{"12.00", "C12.00"},
                          Case{"0.00", "A0.00"}, Case{"12.9", "12.9"}, Case{"99", "99"}, Case{"1,234.56 box", "A1,234.56 box"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Text(MergeValue(c.value)), c.expected);
    }
    // Without checkPrice the first block serves any value, a price or not.
    fStyle->checkPrice = 0;
    EXPECT_EQ(Text(MergeValue("12.9")), "A12.9");
    // In merge mode nothing is formatted until the styles module registered.
    MainPrefs.Set(kPrefModuleFlagStyles, uint8(0));
    EXPECT_EQ(Text(MergeValue("12.99")), "12.99");
}

// What the formats keep of "12.99" with a tail, and where the symbol goes.
TEST_F(PriceFormattingTest, FormatsKeepDollarsCentsOrBoth) {
    struct Case {
        const char* what;
        int16 format, useRadix;
        const char* symbol;
        bool after;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        {"dollars", kPriceFormatDollars, 0, "", false, "12.99 each", "12"},
        {"cents", kPriceFormatCents, 0, "", false, "12.99 each", "99 each"},
        {"all, no separator", kPriceFormatAll, 0, "", false, "12.99 each", "1299 each"},
        {"all, comma", kPriceFormatAll, 2, "", false, "12.99 each", "12,99 each"},
        {"thousands", kPriceFormatAll, 1, "", false, "1,234.56 box", "1,234.56 box"},
        {"symbol after, before the tail", kPriceFormatNone, 0, "$", true, "12.99 each", "12.99$ each"},
        {"symbol after, already there", kPriceFormatNone, 0, "$", true, "12.99$", "12.99$"},
        {"symbol before, already there", kPriceFormatNone, 0, "$", false, "$12.99", "$12.99"},
        {"dollars, symbol after", kPriceFormatDollars, 0, "$", true, "12.99 each", "12$"},
        {"a bad format", 7, 0, "", false, "12.99", "12.99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearStyle();
        fStyle->pairs[0].price.format = c.format;
        fStyle->pairs[0].price.useRadix = c.useRadix;
        if (*c.symbol) SetSymbol(fStyle->pairs[0].currency, c.symbol, c.after);
        EXPECT_EQ(Text(MergeValue(c.value)), c.expected);
    }
}

// The cents (and the tail after them) go superior, or take the cents' size and baseline; only the
// cents are underlined; the sizes stay within 2 to 720 points. The whole value keeps its tag.
TEST_F(PriceFormattingTest, CentsTakeTheirOwnPositionSizeAndUnderline) {
    ClearStyle();
    PriceBlock& price = fStyle->pairs[0].price;
    price.format = kPriceFormatAll;
    price.useRadix = 3;  // "." that goes with the cents
    price.underline = 1;
    UIDRef story = MergeValue("1,234.56 box");
    ASSERT_EQ(Text(story), "1,234.56 box");
    EXPECT_EQ(PositionAt(story, 4), kTextPositionNormal);
    for (int32 i : {5, 6, 7, 8, 11}) EXPECT_EQ(PositionAt(story, i), kTextPositionSuperscript) << i;
    EXPECT_FALSE(UnderlinedAt(story, 4));
    EXPECT_TRUE(UnderlinedAt(story, 5));
    EXPECT_TRUE(UnderlinedAt(story, 7));
    EXPECT_FALSE(UnderlinedAt(story, 8)) << "the tail is not underlined";
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    int32 tagStart = -1, tagLength = -1;
    {
        InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
        tagDataRec names;
        int32 at = 0, span = 1;
        ASSERT_EQ(manager->GetTagRunAt(model, names, at, span, nullptr, &tagStart, &tagLength), 0);
    }
    EXPECT_EQ(tagStart, 0);
    EXPECT_EQ(tagLength, 12);

    struct Case {
        double factor;
        PMReal size;
    };
    price.underline = 0;
    price.specialCentsFlag = 1;
    for (const Case& c : {Case{2.0, 24}, Case{100.0, 720}, Case{0.01, 2}}) {
        SCOPED_TRACE(c.factor);
        price.specialCents[0] = static_cast<int32>(c.factor * 65536);
        price.specialCents[1] = 32768;  // half the size up
        story = MergeValue("12.99");
        EXPECT_EQ(RealAt(story, 3, kTextAttrPointSizeBoss), c.size);
        EXPECT_DOUBLE_EQ(RealAt(story, 3, kTextAttrBaselineShiftBoss), 6.0);
        EXPECT_EQ(PositionAt(story, 3), kTextPositionNormal);
        EXPECT_EQ(RealAt(story, 1, kTextAttrPointSizeBoss), 12) << "the dollars keep the old value's size";
    }
}

// The symbol of a price goes superior or takes its own size from the old value's size.
TEST_F(PriceFormattingTest, TheSymbolTakesItsOwnPositionOrSize) {
    ClearStyle();
    fStyle->checkPrice = 1;
    CurrencyBlock& currency = fStyle->pairs[0].currency;
    SetSymbol(currency, "$", false);
    currency.superior = 1;
    UIDRef story = MergeValue("12.99");
    ASSERT_EQ(Text(story), "$12.99");
    EXPECT_EQ(PositionAt(story, 0), kTextPositionSuperscript);
    EXPECT_EQ(PositionAt(story, 1), kTextPositionNormal);
    currency.superior = 0;
    currency.sizeSymbolFlag = 1;
    currency.sizeSymbol[0] = 32768;
    SetSymbol(currency, "$", true);
    story = MergeValue("12.99");
    ASSERT_EQ(Text(story), "12.99$");
    EXPECT_EQ(RealAt(story, 5, kTextAttrPointSizeBoss), 6);
    EXPECT_EQ(RealAt(story, 4, kTextAttrPointSizeBoss), 12);
    // Without checkPrice and a format nothing says the value is a price: the symbol is only added.
    fStyle->checkPrice = 0;
    story = MergeValue("12.99");
    ASSERT_EQ(Text(story), "12.99$");
    EXPECT_EQ(RealAt(story, 5, kTextAttrPointSizeBoss), 12);
}

// The style's kerning (16.16 thousandths of an em, the host attribute's unit) goes after the
// character before the cents and after the symbol that precedes the price, and shows in the width
// the value is set in: at 12 points, 200 thousandths are 2.4 points and 100 are 1.2.
TEST_F(PriceFormattingTest, CentsAndSymbolTakeTheStylesKerning) {
    ClearStyle();
    PriceBlock& price = fStyle->pairs[0].price;
    price.format = kPriceFormatAll;
    price.useRadix = 1;
    SetSymbol(fStyle->pairs[0].currency, "$", false);
    const auto Width = [&](double cents, double symbol) {
        price.kernCents = static_cast<int32>(cents * 65536);
        fStyle->pairs[0].currency.kernSymbol = static_cast<int32>(symbol * 65536);
        const UIDRef story = MergeValue("12.99");
        EXPECT_EQ(Text(story), "$12.99");
        EXPECT_EQ(RealAt(story, 0, kTextAttrKerningBoss), symbol) << "after the symbol";
        EXPECT_EQ(RealAt(story, 3, kTextAttrKerningBoss), cents) << "after the separator, before the cents";
        return TextComposer::MeasureRange(story, 0, 6);
    };
    const PMReal plain = Width(0, 0);
    EXPECT_NEAR(Width(200, 0) - plain, 2.4, 1e-6);
    EXPECT_NEAR(Width(0, 100) - plain, 1.2, 1e-6);
    EXPECT_NEAR(Width(-50, 0) - plain, -0.6, 1e-6);
}

// A price of no dollars keeps nothing of its value when only the dollars are kept: the symbol is
// then the run's whole text (and holds its tag), and the text after the run stays as it was.
TEST_F(PriceFormattingTest, AValueEmptiedByItsFormatTakesTheSymbolAlone) {
    ASSERT_EQ(OpenData("p,.99\n"), 0);
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after ? "symbol after" : "symbol before");
        ClearStyle();
        fStyle->pairs[0].price.format = kPriceFormatDollars;
        SetSymbol(fStyle->pairs[0].currency, "$", after);
        fStyle->pairs[0].currency.superior = 1;
        UIDRef story;
        const UIDRef frame = TextFrame("A X B", &story);
        TagText(story, 2, 1, "p", "Name", true);
        ASSERT_EQ(Merge(frame), 0);
        EXPECT_EQ(gEngineState.RunStatus, 0);
        ASSERT_EQ(Text(story), "A $ B");
        EXPECT_EQ(PositionAt(story, 2), kTextPositionSuperscript);
        EXPECT_EQ(PositionAt(story, 3), kTextPositionNormal) << "the space after the run";
    }
    // Without a symbol the run is left empty, and the walk goes on.
    ClearStyle();
    fStyle->pairs[0].price.format = kPriceFormatDollars;
    UIDRef story;
    const UIDRef frame = TextFrame("A X B", &story);
    TagText(story, 2, 1, "p", "Name", true);
    ASSERT_EQ(Merge(frame), 0);
    EXPECT_EQ(gEngineState.RunStatus, 0);
    EXPECT_EQ(Text(story), "A  B");
}

// A price edit that fails is the running status, and the run's length stays the length of the text
// the run holds: an edit that did not happen moves nothing.
TEST_F(PriceFormattingTest, AFailingPriceEditKeepsTheRunsLength) {
    struct Case {
        const char* what;
        int16 format, useRadix;
        const char* symbol;
        ClassID failing;
        int32 nth;
    };
    const Case cases[] = {
        {"the dollars' deletion", kPriceFormatDollars, 0, "", kDeleteTextCmdBoss, 1},
        {"the separator's insertion", kPriceFormatAll, 2, "", kInsertTextCmdBoss, 1},
        {"the symbol's replacement", kPriceFormatNone, 0, "$", kReplaceTextCmdBoss, 2},
    };
    ASSERT_EQ(OpenData("p,12.99\n"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearStyle();
        fStyle->pairs[0].price.format = c.format;
        fStyle->pairs[0].price.useRadix = c.useRadix;
        if (*c.symbol) SetSymbol(fStyle->pairs[0].currency, c.symbol, false);
        gEngineState.RunStatus = 0;
        UIDRef story;
        const UIDRef frame = TextFrame("X", &story);
        TagText(story, 0, 1, "p", "Name", true);
        RunLengthProbe walker(0, 0, PMString(), nullptr, nullptr, nullptr, fDefinition, fSource, 0, nullptr, 0);
        {
            tag_testing::FailNthCommand fail(c.failing, c.nth);
            (void)walker.WalkPageItem(fDB, frame.GetUID(), &walker, nullptr);  // the running status tells
        }
        EXPECT_NE(gEngineState.RunStatus, 0);
        EXPECT_EQ(walker.length, static_cast<int32>(Text(story).size())) << Text(story);
    }
    gEngineState.RunStatus = 0;
}

// Text the walker did not replace is not the merged value: a locked link, or a walk that only
// fetches and reports, keeps its old price text as it stands.
TEST_F(PriceFormattingTest, TextThatWasNotReplacedIsNotFormatted) {
    ClearStyle();
    fStyle->pairs[0].price.format = kPriceFormatDollars;
    SetSymbol(fStyle->pairs[0].currency, "$", false);
    ASSERT_EQ(OpenData("k1,12.99\n"), 0);
    struct Case {
        const char* what;
        const char* extraction;
        int16 updateContent;
    };
    for (const Case& c : {Case{"a locked link", "Locked", 1}, Case{"a walk without updates", "Name", 0}}) {
        SCOPED_TRACE(c.what);
        SetUpdateContentFlag(c.updateContent);
        UIDRef story;
        const UIDRef frame = TextFrame("A 7.50 B", &story);
        TagText(story, 2, 4, "k1", c.extraction, true);
        ASSERT_EQ(Merge(frame), 0);
        EXPECT_EQ(gEngineState.RunStatus, 0);
        EXPECT_EQ(Text(story), "A 7.50 B");
    }
    SetUpdateContentFlag(1);
}

// Cents that begin the value have no character of their own before them: the text before the
// link keeps its spacing.
TEST_F(PriceFormattingTest, CentsAtTheRunsStartKernNothingBeforeIt) {
    ClearStyle();
    PriceBlock& price = fStyle->pairs[0].price;
    price.format = kPriceFormatAll;
    price.useRadix = 3;  // the separator goes with the cents
    price.kernCents = 200 * 65536;
    ASSERT_EQ(OpenData("p,.99\n"), 0);
    UIDRef story;
    const UIDRef frame = TextFrame("A X", &story);
    TagText(story, 2, 1, "p", "Name", true);
    ASSERT_EQ(Merge(frame), 0);
    ASSERT_EQ(Text(story), "A .99");
    EXPECT_EQ(RealAt(story, 1, kTextAttrKerningBoss), 0) << "the space before the link";
}

// The new value starts from the old value's kerning, taken at its first digit: "A1" with the "1"
// kerned gives the whole new value that kerning.
TEST_F(PriceFormattingTest, TheNewValueTakesTheOldValuesKerning) {
    ClearStyle();
    ASSERT_EQ(OpenData("p,12.99\n"), 0);
    UIDRef story;
    const UIDRef frame = TextFrame("A1", &story);
    AttributeBossList kern;
    ASSERT_TRUE(TextAttrUtils::AddReal(kern, kTextAttrKerningBoss, 50));
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 1, 1, kern), kSuccess);
    TagText(story, 0, 2, "p", "Name", true);
    ASSERT_EQ(Merge(frame), 0);
    ASSERT_EQ(Text(story), "12.99");
    for (int32 i = 0; i < 5; ++i) EXPECT_EQ(RealAt(story, i, kTextAttrKerningBoss), 50) << i;
}

// ---- The text and table selection suites' merges -----------------------------------------------

// A selected text range and a selected cell area merged through the concrete suites, run in this
// process on the host's selection bosses so that the engine state the test sets is the one they
// read. "Top" takes the key of the first link on its page, so a run of it is merged in a second
// pass.
class SelectionSuitePullTest : public PullStoryCallbackTest {
protected:
    void SetUp() override {
        PullStoryCallbackTest::SetUp();
        static const std::string withFirstOn =
            std::string(kDefinitions) + "\t\"Top\" extractionRecord;\r\n\t\t\"Name\" field;\r\n\t\t1 0 0 \"\" magicKey;\r\n";
        fDefinition = tag_testing::LoadDefinitionsText(fRoot, withFirstOn.c_str());
        ASSERT_NE(fDefinition, nullptr);
        ASSERT_EQ(OpenData(kRows), 0);
    }
    static BossObject* Boss(SelectionKind kind) {
        auto* boss = static_cast<BossObject*>(GetSelectionManager()->QueryConcreteBoss(kind, IID_IBOSSOBJECT));
        EXPECT_NE(boss, nullptr);
        return boss;
    }
    static int16 PullText(int32 start, int32 length, int16 select) {
        BossObject* boss = Boss(SelectionKind::kText);
        if (!boss) return -1;
        int16 result = 0;
        {
            TGPXSuiteTextCSB suite(boss);
            result = suite.PullTextRange(start, length, select, 0);
        }
        boss->Release();
        return result;
    }
    static int16 PullCells(const GridArea& area, int16 select) {
        BossObject* boss = Boss(SelectionKind::kTable);
        if (!boss) return -1;
        int16 result = 0;
        {
            TGPXSuiteTableCSB suite(boss);
            result = suite.PullCells(area, select, 0);
        }
        boss->Release();
        return result;
    }
    static TextTarget TextSelection() {
        TextTarget target;
        (void)GetSelectionManager()->GetTextSelection(target);
        return target;
    }
};

TEST_F(SelectionSuitePullTest, ARangeTakesItsRecordsAndFirstOnLinksTheirsInASecondPass) {
    UIDRef story;
    (void)TextFrame("Old and X", &story);
    TagText(story, 0, 3, "k2", "Name");
    TagText(story, 8, 1, "", "Top");
    ASSERT_TRUE(GetSelectionManager()->SelectText(story, 0, 0));
    EXPECT_EQ(PullText(0, 9, 1), 0);
    EXPECT_EQ(Text(story), "Ann and Ann");  // the page's first link's key, taken in the second pass
    EXPECT_EQ(GetSecondPassFlag(), 0);
    EXPECT_EQ(gEngineState.RunStatus, 0);
    EXPECT_EQ(TextSelection().start, 0);
    EXPECT_GT(TextSelection().length, 0) << "the merged range is selected, the caret replaced";
}

TEST_F(SelectionSuitePullTest, ACellAreaTakesItsRecords) {
    UIDRef story;
    (void)TextFrame("Before\r", &story);
    const UIDRef table = TextUtils::InsertTable(story, 7, 2, 2);
    ASSERT_TRUE(table.IsValid());
    ASSERT_EQ(TextUtils::SetCellText(table, 0, 0, WideString("Old")), kSuccess);
    ASSERT_EQ(TextUtils::SetCellText(table, 1, 1, WideString("Y")), kSuccess);
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    int32 start = -1, span = -1;
    ASSERT_TRUE(model->GetCellTextRange(0, 0, &start, &span));
    TagText(story, start, span - 1, "k1", "Name");
    ASSERT_TRUE(model->GetCellTextRange(1, 1, &start, &span));
    TagText(story, start, span - 1, "k2", "Price");
    ASSERT_TRUE(GetSelectionManager()->SelectTableCells(table, {0, 0, 2, 2}));
    EXPECT_EQ(PullCells({0, 0, 2, 2}, 1), 0);
    EXPECT_EQ(model->GetCellText(0, 0).GetUTF8String(), "Bob");
    EXPECT_EQ(model->GetCellText(1, 1).GetUTF8String(), "0.99");
    EXPECT_EQ(gEngineState.RunStatus, 0);
}

// A merge that makes a variable table delete rows moves the text after them: the selection stays
// where it was, for a range and for a cell area alike. The table deletes its rows with an empty
// cell; its second row has one.
TEST_F(SelectionSuitePullTest, WhenTableRowsWereDeletedTheSelectionStaysWhereItWas) {
    UIDRef story;
    (void)TextFrame("Old\r", &story);
    const UIDRef table = TextUtils::InsertTable(story, 4, 3, 2);
    ASSERT_TRUE(table.IsValid());
    for (int32 row = 0; row < 3; ++row) {
        ASSERT_EQ(TextUtils::SetCellText(table, row, 0, WideString("a")), kSuccess);
        if (row != 1) {
            ASSERT_EQ(TextUtils::SetCellText(table, row, 1, WideString("b")), kSuccess);
        }
    }
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    VarTableAttrRec record;
    record.critList.resize(1);
    record.critList[0].item = 2;
    record.actionList.resize(1);
    record.actionList[0].item = 4;
    ASSERT_EQ(WriteVarTableAttr(model.get(), &record), 0);

    // A range: the caret stays a caret (the host moves it with the replaced text; a merge that
    // selected would leave a range).
    TagText(story, 0, 3, "k2", "Name");
    ASSERT_TRUE(GetSelectionManager()->SelectText(story, 0, 0));
    EXPECT_EQ(PullText(0, 3, 1), 0);
    EXPECT_EQ(Text(story).substr(0, 3), "Ann");
    EXPECT_EQ(model->GetRowCount(), 2) << "the row with the empty cell is gone";
    EXPECT_EQ(GetVarTableRowsDeleted(), 1);
    EXPECT_EQ(TextSelection().length, 0);

    // A cell area: the cells selected before stay selected, not the area merged.
    ASSERT_EQ(TextUtils::SetCellText(table, 1, 1, WideString("")), kSuccess);
    int32 start = -1, span = -1;
    ASSERT_TRUE(model->GetCellTextRange(0, 0, &start, &span));
    TagText(story, start, span - 1, "k1", "Name");
    ASSERT_TRUE(GetSelectionManager()->SelectTableCells(table, {0, 0, 1, 1}));
    EXPECT_EQ(PullCells({0, 0, 2, 2}, 1), 0);
    EXPECT_EQ(model->GetCellText(0, 0).GetUTF8String(), "Bob");
    EXPECT_EQ(model->GetRowCount(), 1);
    TableTarget target;
    ASSERT_TRUE(GetSelectionManager()->GetTableSelection(target));
    EXPECT_EQ(target.cells, (GridArea{0, 0, 1, 1}));
}

}  // namespace
