// The merge-mode run state machine with the real plug-ins loaded: a run validated as the merge
// menu starts one (StartMergeWithOutput) and then carried by the idle task's ticks, or by its steps
// where only the set-up's arithmetic is asked about. The template has text links in slots 1 to 4
// (N = 4) over a data file of ten records; the output-format module of the test modules ("AQMf")
// takes the jobs of mode 1 and stays busy as long as a test asks.
#include "host/document/LayoutFixture.h"

#include "AssetCopy.h"
#include "BuildTables.h"
#include "DataConnection.h"
#include "DataPreview.h"
#include "DataSource.h"
#include "DefinitionSet.h"
#include "DialogHelpers.h"
#include "EngineState.h"
#include "IDialog.h"
#include "IPDFPlacePrefs.h"
#include "IdleTask.h"
#include "IndexScan.h"
#include "ItemMarks.h"
#include "LinkStepState.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MergeDialogs.h"
#include "MergeLaunch.h"
#include "MergeRun.h"
#include "MergeRunState.h"
#include "MergeValidation.h"
#include "Messages.h"
#include "ModuleRequest.h"
#include "OutputFormats.h"
#include "OversetReport.h"
#include "PreflightReport.h"
#include "PreflightResults.h"
#include "Progress.h"
#include "RecordDefinition.h"
#include "RequestRecords.h"
#include "ResourceLists.h"
#include "RunFlags.h"
#include "TestHelpers.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"
#include "../host/testplugin/TestOutsideModules.h"
#include "MergeEngineSetUp.h"
#include "../tags/TagTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n";

constexpr int32 kRecords = 10;
constexpr int32 kOutputFormat = 11011;
const int32 kAQMf = static_cast<int32>(MakeModuleCode("AQMf"));

std::string ErrorText(int16 number) {
    unsigned char text[256] = {};
    GetErrorMessagePStr(text, number);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

class MergeRunTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {std::string(VRQ_TEST_PLUGINS_DIR) + "/outside"}; }
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        merge_testing::StartEngine();
        MainPrefs.Set(kPrefRulesOn, uint8(1));
        MainPrefs.Set(kPrefSequencingMode, int32(kSequenceCopies));
        MainPrefs.Set(kPrefNoDataHandling, uint8(1));
        fDefinition = tag_testing::LoadDefinitionsText(fRoot, kDefinitions);
        ASSERT_NE(fDefinition, nullptr);
        fData = fRoot / "Data" / "people.csv";
        std::string rows;
        for (int32 record = 1; record <= kRecords; ++record) rows += std::to_string(record) + ",Name" + std::to_string(record) + "\n";
        data_engine_testing::WriteCommaDataFile(fDefinition, fData, rows);
        // The template: slots 1 to 4, each a text frame whose text carries its slot's link.
        for (int32 slot = 1; slot <= 4; ++slot) {
            const UIDRef story = TextUtils::CreateStory(fDB, WideString("name"));
            const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 60 * slot, 200, 60 * slot + 50));
            ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, kUnlimitedCapacity).IsValid());
            const std::string key = std::to_string(slot);
            ASSERT_TRUE(tag_testing::TagStoryRange(story, 0, 4, tag_testing::MakeLink(key.c_str(), "Name"),
                                                   kProductModeMerge));
        }
    }
    void TearDown() override {
        CloseDataPreview();
        merge_testing::StopEngine();
        gEngineState.RequestRunActive = 0;
        // The tables a run built hold blocks of this session's memory service.
        (void)FreeBuildDocumentTables(0);  // given 0 it answers 0
        LayoutFixture::TearDown();
    }

    InterfacePtr<ITestOutsideModules> Modules() const { return InterfacePtr<ITestOutsideModules>(Session(), UseDefaultIID()); }
    // The output format the test module serves.
    static void RegisterOutputModule() {
        std::vector<unsigned char> bytes(OutputRegistration::kSize, 0);
        RecordBytes::Set<int32>(bytes.data(), OutputRegistration::kFormatCode, kOutputFormat);
        const std::string name = "PDF";
        bytes[OutputRegistration::kName] = static_cast<unsigned char>(name.size());
        std::copy(name.begin(), name.end(), bytes.begin() + OutputRegistration::kName + 1);
        RecordBytes::Set<int32>(bytes.data(), OutputRegistration::kModuleCode, kAQMf);
        RegisterOutputFormatModule(bytes.data());
    }
    // The jobs the module was handed, as it logs them.
    std::vector<std::string> Jobs() const {
        std::vector<std::string> jobs;
        for (const std::string& line : Modules()->Log())
            if (line.rfind("AQMf job", 0) == 0) jobs.push_back(line);
        return jobs;
    }
    // Validates a run of `mode` over records `first` to `last` as the merge menu starts it.
    void Validate(int32 mode, int32 first = 0, int32 last = 0) {
        MainPrefs.Set(kPrefSavedRangeSet, uint8(1));
        MainPrefs.Set(kPrefSavedRangeFirst, first);
        MainPrefs.Set(kPrefSavedRangeLast, last);
        ASSERT_EQ(StartMergeWithOutput(mode, kOutputFormat), 0);
        ASSERT_EQ(GetRunState(), kMergeRunSetUp);
    }
    // The text of each story (without its closing return), in story order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> shown;
        for (int32 i = 0; i < TextUtils::GetStoryCount(fDB); ++i) {
            const std::string story = TextUtils::DescribeStory(TextUtils::GetNthStory(fDB, i));
            const size_t start = story.find("main: \"") + 7;
            // The description writes the closing return as "\\r".
            shown.push_back(story.substr(start, story.find("\\r\"", start) - start));
        }
        return shown;
    }
    static InterfacePtr<IPDFPlaceSetting> HostSetting() {
        return InterfacePtr<IPDFPlaceSetting>(GetSessionWorkspace(), UseDefaultIID());
    }
    static std::pair<int32, int16> HostSettingValues() {
        std::pair<int32, int16> values{-1, -1};
        HostSetting()->GetValues(&values.first, &values.second);
        return values;
    }
    // One tick of the data-merge plug-in's idle task, as the host runs it.
    static void Tick() {
        TGPXIdleTask task(nullptr);
        EXPECT_EQ(task.RunTask(0), 500u);
    }

    RecordDefinition* fDefinition = nullptr;
    std::filesystem::path fData;
};

// The set-up's record sets by layout kind: ten records with N = 4 in kind 1 are three sets of ten
// records; kind 3 over records 1 to 10 takes one record per stack position (last 3, three sets);
// merging into the current document is one set of N records. The output job shows what the
// module was given, and the run waits for it.
TEST_F(MergeRunTest, TheSetUpTurnsTheRangeIntoRecordSets) {
    RegisterOutputModule();
    struct Case {
        const char* what;
        int32 mode, kind, first, last;
        int32 toProcess, sets, lastRecord;
    };
    const Case cases[] = {
        {"kind 1", kMergeResultOutputFormat, kSequenceCopies, 1, 10, 10, 3, 10},
        {"kind 3", kMergeResultOutputFormat, kSequenceCutAndStack, 1, 10, 3, 3, 3},
        {"kind 1 from record 3", kMergeResultOutputFormat, kSequenceCopies, 3, 10, 8, 2, 10},
        {"merge current document", kMergeResultMergeCurrentDocument, kSequenceCopies, 1, 10, 4, 1, 10},
        {"merge current document, kind 3", kMergeResultMergeCurrentDocument, kSequenceCutAndStack, 1, 10, 1, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMergeRunState();
        MainPrefs.Set(kPrefSequencingMode, c.kind);
        Validate(c.mode, c.first, c.last);
        ASSERT_EQ(SetUpMergeRun(0), 0);
        int32 toProcess = -1, sets = -1, last = -1, perPage = -1, current = -1;
        GetRunRecordCount(&toProcess);
        GetRecordSetCount(&sets);
        GetLastRangeRecord(&last);
        GetCurrentRecordNumber(&current);
        perPage = EditMergeRunState().recordsPerPage;
        EXPECT_EQ(perPage, 4);
        EXPECT_EQ(toProcess, c.toProcess);
        EXPECT_EQ(sets, c.sets);
        EXPECT_EQ(last, c.lastRecord);
        EXPECT_EQ(current, c.first);  // the record before the range's first, 1-based
        EXPECT_EQ(GetRunState(), kMergeRunRecordSets);
        if (c.mode == kMergeResultOutputFormat) {
            EXPECT_EQ(GetMayFinishFlag(), 0) << "the module took the job";
            const std::vector<std::string> jobs = Jobs();
            ASSERT_EQ(jobs.size(), 1u);
            // The job's current record (1-based), its end, copies, layout kind, skip offset, stack
            // window and record sets.
            std::istringstream words(jobs[0].substr(std::string("AQMf job ").size()));
            int32 job[8] = {};
            for (int32& value : job) words >> value;
            EXPECT_EQ(job[0], c.first);
            EXPECT_EQ(job[1], c.first + c.toProcess);
            EXPECT_EQ(job[3], c.kind);
            EXPECT_EQ(job[7], c.sets);
        }
        Modules()->Log().clear();
        EditMergeRunState().runState = kMergeRunFinishing;
        EXPECT_EQ(FinishMergeRun(0), 0);
    }
}

// A busy output module keeps the run in state 2 across ticks; the tick after the module reports
// its job done finishes the run. While it runs the host's PDF place setting carries the
// preferences' crop (mapped for the host) and transparent background; the finish puts the user's
// values back and clears the run.
TEST_F(MergeRunTest, ABusyOutputModuleKeepsTheRunWaiting) {
    RegisterOutputModule();
    MainPrefs.Set(kPrefPdfCropKind, uint32(2));  // the host's box 7
    MainPrefs.Set(kPrefPdfTransparentBackground, uint16(0));
    const std::pair<int32, int16> userSetting = HostSettingValues();
    ASSERT_EQ(userSetting, std::make_pair(static_cast<int32>(PDFCrop::kCrop), int16(1)));
    Modules()->SetOutputBusyPolls(2);
    SetPendingProcessingMode(kMergeResultBuildDocument);
    Validate(kMergeResultOutputFormat);
    AddFontInventoryEntry(1, PMString("Regular"), PMString("Minion"));

    for (int tick = 1; tick <= 2; ++tick) {
        SCOPED_TRACE(tick);
        Tick();
        EXPECT_EQ(GetRunState(), kMergeRunRecordSets);
        EXPECT_EQ(HostSettingValues(), std::make_pair(int32(7), int16(0)));
        EXPECT_EQ(gEngineState.MergeOnDocumentRunning, 1);
    }
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_EQ(HostSettingValues(), userSetting);
    EXPECT_EQ(Jobs().size(), 1u) << "one job, polled three times";
    EXPECT_TRUE(AlertLog::Entries().empty());

    const MergeRunRecord& run = EditMergeRunState();
    EXPECT_EQ(run.runRecordCount, 0);
    EXPECT_EQ(run.runProgress, 0);
    EXPECT_EQ(run.definition, nullptr);
    EXPECT_EQ(run.dataSource, nullptr);
    EXPECT_EQ(run.runDocument, kInvalidUIDRef);
    EXPECT_EQ(GetMayFinishFlag(), 1);
    EXPECT_EQ(*MergeRunCancelFlag(), 0);
    EXPECT_EQ(gEngineState.MergeOnDocumentRunning, 0);
    EXPECT_EQ(GetMainMergeDialogResult().resultWord, 1);
    EXPECT_EQ(GetFontInventoryCount(), 0);
    // The mode a module asked to come back to is the processing mode again, and saved.
    EXPECT_EQ(MainPrefs.Get(kPrefProcessingMode), kMergeResultBuildDocument);
    EXPECT_EQ(GetPendingProcessingMode(), -1);
}

// Proof links and the variable-link report never enter the record-set loop (its progress text is
// never shown). The proof finishes in its tick; the report waits for its dialog, modeless, and the
// tick after its OK finishes the run and empties the report.
TEST_F(MergeRunTest, ProofsAndReportsNeverEnterTheLoop) {
    const auto loopShown = [] {
        const std::string loopText =
            PMString("0x1B9B00kTGPXExecutingPreFlightMessageStringKey", PMString::kTranslateDuringCall).GetUTF8String();
        for (const ProgressStep& step : GetProgressSteps())
            if (step.text == loopText) return true;
        return false;
    };
    Validate(kMergeResultProofLinks);
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_FALSE(loopShown());

    Validate(kMergeResultLinkReport);
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunRecordSets);
    EXPECT_EQ(GetReportPassCount(), 1);
    const std::vector<IDialog*> open = DialogManager::GetOpenDialogs();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->GetResourceID(), kVarLinkReportDialogRsrcID);
    EXPECT_FALSE(open[0]->IsModal());
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunRecordSets) << "the report is still open";
    EXPECT_EQ(GetReportPassCount(), 1) << "one pass only";
    DialogDriver(open[0]).Ok();
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_FALSE(loopShown());
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// Merging into the current document merges one set, N records, in the tick that starts it and
// in one undo step: each slot shows its record's text, and the one undo gives the template back.
// The run's saved copy of the tables goes with it.
TEST_F(MergeRunTest, MergingIntoTheCurrentDocumentMergesOneSetInOneStep) {
    const std::vector<std::string> before = Texts();
    ASSERT_EQ(before, std::vector<std::string>(4, "name"));
    const size_t steps = UndoManager::UndoNames(fDB).size();
    Validate(kMergeResultMergeCurrentDocument);
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Name1", "Name2", "Name3", "Name4"}));
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_EQ(GetBuildSnapshotTaken(), 0) << "the next run takes its own copy of the tables";
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Texts(), before);
}

// A cancel before the next record set: the loop runs no pass, the run finishes in the same tick
// and the document keeps its template text.
TEST_F(MergeRunTest, ACancelFinishesTheRunBeforeTheNextSet) {
    const std::string before = LayoutUtils::DescribeLayout(fDB);
    const size_t steps = UndoManager::UndoNames(fDB).size();
    Validate(kMergeResultMergeCurrentDocument);
    CancelMergeRun();
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_EQ(*MergeRunCancelFlag(), 0) << "the finish clears it";
    EXPECT_EQ(LayoutUtils::DescribeLayout(fDB), before);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
    // The display opened and closed without a set between.
    ASSERT_FALSE(GetProgressSteps().empty());
    EXPECT_FALSE(GetProgressSteps().back().open);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// A loop whose command sequence cannot begin merges nothing: the run stops with the sequence's
// error alone (no numbered message after it) and finishes.
TEST_F(MergeRunTest, ALoopWithoutItsSequenceStops) {
    const size_t steps = UndoManager::UndoNames(fDB).size();
    Validate(kMergeResultMergeCurrentDocument);
    ErrorUtils::PMSetGlobalErrorCode(kFailure);
    Tick();
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
    Tick();  // a pending status would be shown now
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
    EXPECT_EQ(AlertLog::Entries()[0].text, PMString(kTGPXErrorMergeSequenceFailedKey, PMString::kTranslateDuringCall)
                                               .GetUTF8String());
}

// A pass that advances no record (its walkers' outcome refused the range) would be retried forever
// within the tick: the run ends with the outcome's message instead, the document as it was.
TEST_F(MergeRunTest, ARangeThatDoesNotAdvanceEndsTheRun) {
    const std::string before = LayoutUtils::DescribeLayout(fDB);
    Validate(kMergeResultMergeCurrentDocument);
    // The data goes away under the run and the user chooses none in its place: the walkers'
    // open gives no source (outcome -1).
    ASSERT_EQ(CloseAllDataSources(0), 0);
    std::filesystem::remove(fData);
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_EQ(LayoutUtils::DescribeLayout(fDB), before);
    Tick();  // the status left by the run is shown by the next tick
    ASSERT_FALSE(AlertLog::Entries().empty());
    EXPECT_EQ(AlertLog::Entries().back().text, ErrorText(122));
    EXPECT_NE(ErrorText(122), "error 122") << "the message has its text";
    EXPECT_EQ(gEngineState.RunStatus, 0);
}

// A document built from records shows them: the links of each set's page take their records'
// text, whatever run came before left the update-content flag at (here off, as a report-only
// catalog run leaves it).
TEST_F(MergeRunTest, ABuiltDocumentShowsTheRecordsInItsLinks) {
    SetUpdateContentFlag(0);
    Validate(kMergeResultBuildDocument, 1, kRecords);
    for (int tick = 0; tick < 5 && GetRunState() != kMergeRunIdle; ++tick) Tick();
    ASSERT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_EQ(gEngineState.RunStatus, 0);
    ASSERT_EQ(LayoutUtils::GetPageCount(fDB), 3);
    // The text of each slot by page and slot (the slots lie 60 points apart from the top).
    std::map<std::pair<int32, int32>, std::string> shown;
    for (int32 i = 0; i < TextUtils::GetStoryCount(fDB); ++i) {
        const UIDRef story = TextUtils::GetNthStory(fDB, i);
        const UIDRef frame = TextUtils::GetFirstFrameOfStory(story);
        int32 page = -1;
        (void)LayoutUtils::GetOwnerPage(frame, &page);  // the index is wanted
        const int32 slot = static_cast<int32>(LayoutUtils::GetItemBoundsOnPage(frame).Top() / 60);
        shown[{page, slot}] = TextUtils::GetMainText(story);
    }
    for (int32 record = 1; record <= kRecords; ++record) {
        const int32 page = (record - 1) / 4, slot = (record - 1) % 4 + 1;
        EXPECT_EQ(shown[std::make_pair(page, slot)].rfind("Name" + std::to_string(record), 0), 0u)
            << "record " << record << " shows \"" << shown[std::make_pair(page, slot)] << "\"";
    }
}

// Message 198 at the finish when a set had records and pad text beside each other (the first pad
// flag) and the pad preference applied (the second, which building a document in kind 1 sets).
TEST_F(MergeRunTest, PadTextBesideRecordsIsToldAtTheFinish) {
    for (const bool setHadBoth : {false, true}) {
        SCOPED_TRACE(setHadBoth);
        AlertLog::Clear();
        Validate(kMergeResultBuildDocument);
        ASSERT_EQ(SetUpMergeRun(0), 0);
        MergeRunRecord& run = EditMergeRunState();
        EXPECT_EQ(run.overflowWarningFlag, 1);
        run.overflowFlag = setHadBoth ? 1 : 0;
        run.runState = kMergeRunFinishing;
        EXPECT_EQ(FinishMergeRun(0), 0);
        EXPECT_EQ(run.overflowFlag, 0);
        EXPECT_EQ(run.overflowWarningFlag, 0);
        if (!setHadBoth) {
            EXPECT_TRUE(AlertLog::Entries().empty());
            continue;
        }
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].text, ErrorText(kPadTextBesideRecordsMessage));
    }
}

// The data preview opens its dialog modeless and waits for it; closing it lets the run finish and
// lets go of the dialog.
TEST_F(MergeRunTest, ThePreviewWaitsForItsDialog) {
    Validate(kMergeResultPreview);
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunRecordSets);
    EXPECT_TRUE(IsDataPreviewOpen());
    EXPECT_TRUE(IsPreviewRun());
    const std::vector<IDialog*> open = DialogManager::GetOpenDialogs();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->GetResourceID(), kDataPreviewDialogRsrcID);
    EXPECT_FALSE(open[0]->IsModal());
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunRecordSets);
    DialogDriver(open[0]).Cancel();
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_FALSE(IsDataPreviewOpen());
    EXPECT_FALSE(IsPreviewRun());
}

// Each page set the preview is asked for is merged at the next tick at its current record; with
// the preference to undo the previous preview, the one before is taken back first, so that the
// document holds one preview step.
TEST_F(MergeRunTest, EachPreviewedPageSetReplacesTheOneBefore) {
    MainPrefs.Set(kPrefPreviewPrintSimulation, uint8(1));
    const size_t steps = UndoManager::UndoNames(fDB).size();
    Validate(kMergeResultPreview);
    Tick();
    EXPECT_EQ(Texts(), std::vector<std::string>(4, "name")) << "nothing merged before it is asked for";
    ResetPreviewPageSet();
    Tick();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Name1", "Name2", "Name3", "Name4"}));
    ASSERT_TRUE(PreviewNextRecord(4));
    ResetPreviewPageSet();
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunRecordSets);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Name5", "Name6", "Name7", "Name8"}));
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// A pre-flight run ends its loop with the pre-flight results dialog, modeless and opened once for
// the merge; the tick after the dialog closes finishes the run. In a module-requested run the
// outputs the requester asked for are written in its place and the run finishes in its tick.
TEST_F(MergeRunTest, APreflightRunEndsWithItsResultsDialogOrTheRequestedOutputs) {
    Validate(kMergeResultPreflightReport);
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunRecordSets);
    EXPECT_TRUE(IsPreflightDialogShown());
    EXPECT_EQ(GetPreflightResultsDialogUse(), kPreflightDialogForMerge);
    const std::vector<IDialog*> open = DialogManager::GetOpenDialogs();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->GetResourceID(), kPreflightResultsDialogRsrcID);
    EXPECT_FALSE(open[0]->IsModal());
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunRecordSets);
    EXPECT_EQ(DialogManager::GetOpenDialogs().size(), 1u) << "opened once";
    DialogDriver(open[0]).Ok();
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_FALSE(IsPreflightDialogShown());

    ClearPreflightReportWrites();
    PreflightOutputRequests requests;
    requests.reportPath = PMString((fRoot / "report.txt").string());
    SetPreflightOutputRequests(requests);
    Validate(kMergeResultPreflightReport);
    gEngineState.RequestRunActive = 1;
    Tick();
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_TRUE(DialogManager::GetOpenDialogs().empty());
    ASSERT_EQ(GetPreflightReportWrites().size(), 1u);
    EXPECT_EQ(GetPreflightReportWrites()[0].path, (fRoot / "report.txt").string());
    EXPECT_EQ(gEngineState.RequestRunActive, 0);
}

// A line test merges, for each link, the record whose value is longest, and its finish shows the
// overset report in its undo mode, modally: its OK takes the test's changes back through the test's
// own step.
TEST_F(MergeRunTest, ALineTestIsUndoneWhenItsReportIsConfirmed) {
    const size_t steps = UndoManager::UndoNames(fDB).size();
    Validate(kMergeResultLongestLineTest);
    ASSERT_EQ(SetUpMergeRun(0), 0);
    ASSERT_EQ(RunMergeRecordSets(0), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>(4, "Name10"));
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    DialogManager::QueueAnswer(kTGPXDialogPluginID, kOversetReportDialogRsrcID, {{}, true});
    EXPECT_EQ(FinishMergeRun(0), 0);
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_EQ(GetOversetReportDialogMode(), 1);
    ASSERT_FALSE(DialogManager::Shown().empty());
    EXPECT_EQ(DialogManager::Shown().back().rsrcID, kOversetReportDialogRsrcID);
    EXPECT_TRUE(DialogManager::Shown().back().modal);
    EXPECT_EQ(Texts(), std::vector<std::string>(4, "name"));
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
}

// A module-requested pre-flight run writes what it asked for when every record is processed and
// forgets each request; the run may finish at once.
TEST_F(MergeRunTest, RequestedPreflightOutputsAreWrittenOnce) {
    ClearPreflightReportWrites();
    ClearAssetCopyCalls();
    PreflightOutputRequests requests;
    requests.reportPath = PMString((fRoot / "report.txt").string());
    requests.assetFolder = PMString((fRoot / "assets").string());
    requests.resultsJson = true;
    SetPreflightOutputRequests(requests);
    EditMergeRunState().runDocument = ::GetUIDRef(fDoc);
    WritePreflightOutputs();
    ASSERT_EQ(GetPreflightReportWrites().size(), 1u);
    EXPECT_EQ(GetPreflightReportWrites()[0].path, (fRoot / "report.txt").string());
    ASSERT_EQ(GetAssetCopyCalls().size(), 1u);
    EXPECT_EQ(GetAssetCopyCalls()[0].manifestPath, (fRoot / "assets").string());
    PMString stored;
    ASSERT_EQ(GetPreflightInfoData(::GetUIDRef(fDoc), &stored), 0);
    EXPECT_NE(stored.GetUTF8String().find(std::string("\"version\":\"") + kPreflightResultsVersion), std::string::npos);
    EXPECT_EQ(GetMayFinishFlag(), 1);

    WritePreflightOutputs();  // nothing is asked any more
    EXPECT_EQ(GetPreflightReportWrites().size(), 1u);
    EXPECT_EQ(GetAssetCopyCalls().size(), 1u);
}

}  // namespace
