// Building a document from a data file end to end, with every plug-in loaded as the host loads
// them: a two-page template whose slots 1 to 4 each hold a text frame (two tagged runs, the name
// and the city) and a graphic frame tagged with the picture field, over a data file with a header
// line and ten records naming PNG and JPEG pictures beside it. Ten records with N = 4 in layout
// kind 1 are three record sets; set 2 has records 9 and 10 and two slots past the data.
//
// The first case runs the engine as the merge menu starts it and carries the run by the idle
// task's ticks, reading the engine's own state beside the document; the second chooses the
// build-document item of the data-merge plug-in itself (its action) and lets the host's idle
// tasks run, as a user does.
#include "host/document/LayoutFixture.h"

#include "BuildDocument.h"
#include "CatalogRunner.h"
#include "BuildTables.h"
#include "MemoryShims.h"
#include "DataConnection.h"
#include "DataSource.h"
#include "EngineState.h"
#include "FileChoosers.h"
#include "FrameLinkRecord.h"
#include "IActionManager.h"
#include "IIdleTask.h"
#include "IPageItemData.h"
#include "IdleTask.h"
#include "IndexScan.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MergeLaunch.h"
#include "MergeRun.h"
#include "MergeRunState.h"
#include "MergeValidation.h"
#include "Messages.h"
#include "PlacedFiles.h"
#include "Progress.h"
#include "RecordDefinition.h"
#include "RecordIndex.h"
#include "RunFlags.h"
#include "TextUtils.h"
#include "PubhostRun.h"
#include "MergeEngineSetUp.h"
#include "../tags/TagTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Merge mode takes the definition of the built-in name ("Default Definition") as it starts.
const char kDefinitionHead[] = "\"Default Definition\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n";
const char kDefinitionBody[] =
    "\t1:\"Key\" 2:\"Name\" 3:\"City\" 4:\"Picture\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"City\" extractionRecord;\r\n\t\t\"City\" field;\r\n"
    "\t\"Picture\" extractionRecord;\r\n\t\t\"Picture\" field;\r\n";

constexpr int32 kRecords = 10;
constexpr int32 kSlots = 4;
constexpr const char* kEndOfData = "(no more people)";
// Each slot's text frame holds this text; the name and the city are the tagged runs.
constexpr const char* kSlotText = "NAME of CITY";

// The picture record `record` names: PNG for odd records, JPEG for even ones.
std::string PictureName(int32 record) { return "p" + std::to_string(record) + (record % 2 ? ".png" : ".jpg"); }

std::string ErrorText(int16 number) {
    unsigned char text[256] = {};
    GetErrorMessagePStr(text, number);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

class BuildDocumentRunTest : public LayoutFixture {
protected:
    // Every plug-in and the test plug-ins, as the host program loads them.
    void SetUp() override {
        LayoutFixture::SetUp();
        merge_testing::StartEngine();
        MainPrefs.Set(kPrefSequencingMode, int32(kSequenceCopies));
        MainPrefs.Set(kPrefSkipHeaderRecord, uint8(1));
        MainPrefs.Set(kPrefNoDataHandling, uint8(1));  // pad marking
        // Pictures named without a folder are looked for beside the document and the data file.
        MainPrefs.Set(kPrefResolveAssetPaths, uint8(1));
        MainPrefs.Set(kPrefAssetPathOption8793, uint8(1));
        MainPrefs.Set(DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextEndOfFile), uint8(1));
        MainPrefs.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextEndOfFile), testing_helpers::P(kEndOfData));

        fDefinition = tag_testing::LoadDefinitionsText(fRoot, (std::string(kDefinitionHead) + kDefinitionBody).c_str());
        ASSERT_NE(fDefinition, nullptr);
        const std::filesystem::path folder = fRoot / "Job";
        std::filesystem::create_directories(folder);
        fData = folder / "people.csv";
        std::string rows = "Key,Name,City,Picture\n";
        for (int32 record = 1; record <= kRecords; ++record) {
            const std::string number = std::to_string(record);
            rows += "k" + number + ",Name" + number + ",City" + number + "," + PictureName(record) + "\n";
            const std::string bytes = record % 2 ? placedfiles::PNG(30 + record, 20) : placedfiles::JPEGHeader(30 + record, 20, 72);
            placedfiles::Make(folder.string(), PictureName(record), bytes);
        }
        data_engine_testing::WriteCommaDataFile(fDefinition, fData, rows);

        MakeTemplate();
        fTemplate = Describe();
        fSteps = UndoManager::UndoNames(fDB).size();
    }
    // The template: a second page; slots 1 and 2 on page 0, 3 and 4 on page 1; saved beside the
    // data, where picture links are found.
    void MakeTemplate() {
        ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 1).IsValid());
        for (int32 slot = 1; slot <= kSlots; ++slot) {
            const int32 page = (slot - 1) / 2;
            const PMReal top = 40 + 200 * ((slot - 1) % 2);
            const std::string key = std::to_string(slot);
            const UIDRef story = TextUtils::CreateStory(fDB, WideString(kSlotText));
            const UIDRef text = LayoutUtils::CreateFrame(Page(page), PMRect(20, top, 300, top + 60));
            ASSERT_TRUE(TextUtils::CreateTextFrame(text, story, 1, kUnlimitedCapacity).IsValid());
            ASSERT_TRUE(tag_testing::TagStoryRange(story, 0, 4, tag_testing::MakeLink(key.c_str(), "Name"), kProductModeMerge));
            ASSERT_TRUE(tag_testing::TagStoryRange(story, 8, 4, tag_testing::MakeLink(key.c_str(), "City"), kProductModeMerge));
            const UIDRef picture = LayoutUtils::CreateFrame(Page(page), PMRect(320, top, 500, top + 150));
            ASSERT_EQ(LayoutUtils::SetFrameContent(UIDList(picture), FrameContent::kGraphic), kSuccess);
            const dbLinkRec link = tag_testing::MakeLink(key.c_str(), "Picture");
            ASSERT_EQ(WriteFrameLinkRecord(picture, &link, 0), 0);
            ASSERT_EQ(LayoutUtils::SetItemLabel(UIDList(text), PMString("text " + key)), kSuccess);
            ASSERT_EQ(LayoutUtils::SetItemLabel(UIDList(picture), PMString("picture " + key)), kSuccess);
        }
        ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, (fData.parent_path() / "Template.pmh").string()), kSuccess);
    }
    void TearDown() override {
        TearDownEngineState();
        LayoutFixture::TearDown();
    }
    // The test's own copy of the engine state, freed once.
    void TearDownEngineState() {
        if (fEngineFreed) return;
        fEngineFreed = true;
        merge_testing::StopEngine();
        // The tables a run built hold blocks of this session's memory service.
        (void)FreeBuildDocumentTables(0);  // given 0 it answers 0
    }

    // One tick of the data-merge plug-in's idle task, as the host runs it.
    static void Tick() {
        TGPXIdleTask task(nullptr);
        EXPECT_EQ(task.RunTask(0), 500u);
    }

    // What a slot shows on page `page`: its text and the file placed in its picture frame, by the
    // frames' labels (a duplicated spread keeps them).
    struct Slot {
        std::string text;
        std::string picture;
    };
    std::map<std::string, Slot> PageSlots(int32 page) const {
        std::map<std::string, Slot> slots;
        UIDList layers(fDB);
        if (LayoutUtils::GetSpreadLayers(LayoutUtils::GetSpread(Page(page)), layers) != kSuccess) return slots;
        for (int32 l = 0; l < layers.Length(); ++l) {
            for (UID child : ChildrenOf(Ref(layers[l]))) {
                const UIDRef item = Ref(child);
                int32 index = -1;
                (void)LayoutUtils::GetOwnerPage(item, &index);  // the index is wanted
                if (index != page) continue;
                const std::string label = LayoutUtils::GetItemLabel(item).GetUTF8String();
                if (label.rfind("text ", 0) == 0) {
                    slots[label.substr(5)].text = TextUtils::GetMainText(TextUtils::GetStoryOfFrame(item));
                } else if (label.rfind("picture ", 0) == 0) {
                    const std::vector<UID> content = ChildrenOf(item);
                    InterfacePtr<IPlacedGraphicData> placed(content.empty() ? UIDRef() : Ref(content[0]), UseDefaultIID());
                    slots[label.substr(8)].picture =
                        placed ? std::filesystem::path(placed->GetLinkPath().GetUTF8String()).filename().string() : "";
                }
            }
        }
        return slots;
    }

    // The built document: six pages, each the copy of its template page for its record set, every
    // slot showing its record (set x 4 + slot) or, past the data, the end-of-data text and no
    // picture. The page rows this shows are {set, template page} = {page / 2, page % 2}.
    void ExpectBuiltPages(const std::string& endOfData = kEndOfData) const {
        ASSERT_EQ(LayoutUtils::GetPageCount(fDB), 6);
        for (int32 page = 0; page < 6; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            const int32 set = page / 2, templatePage = page % 2;
            std::map<std::string, Slot> expected;
            for (int32 slot = 2 * templatePage + 1; slot <= 2 * templatePage + 2; ++slot) {
                const int32 record = set * kSlots + slot;
                Slot& shown = expected[std::to_string(slot)];
                if (record <= kRecords) {
                    shown.text = "Name" + std::to_string(record) + " of City" + std::to_string(record);
                    shown.picture = PictureName(record);
                } else {
                    shown.text = endOfData + " of " + endOfData;
                }
            }
            const std::map<std::string, Slot> slots = PageSlots(page);
            ASSERT_EQ(slots.size(), expected.size());
            for (const auto& [slot, shown] : expected) {
                SCOPED_TRACE("slot " + slot);
                ASSERT_EQ(slots.count(slot), 1u);
                EXPECT_EQ(slots.at(slot).text, shown.text);
                EXPECT_EQ(slots.at(slot).picture, shown.picture);
            }
        }
    }

    RecordDefinition* fDefinition = nullptr;
    std::filesystem::path fData;
    std::string fTemplate;
    size_t fSteps = 0;
    bool fEngineFreed = false;
};

// The run as the merge menu starts it: the set-up makes three sets of the ten records, the loop
// builds each set's pages (the template pages serving set 0) and merges them, set 2's slots 3
// and 4 lie past the data and take the end-of-data text with code -2, the finish tells message
// 198 (records and pad text in one set), and the run is one undo step that restores the template.
TEST_F(BuildDocumentRunTest, TenRecordsBuildThreeSetsOfTheTwoTemplatePages) {
    ASSERT_EQ(StartMergeWithOutput(kMergeResultBuildDocument, -1), 0);
    ASSERT_EQ(GetRunState(), kMergeRunSetUp);
    ASSERT_EQ(SetUpMergeRun(0), 0);
    const MergeRunRecord& run = EditMergeRunState();
    EXPECT_EQ(run.recordsPerPage, kSlots);
    int32 sets = -1, toProcess = -1;
    GetRecordSetCount(&sets);
    GetRunRecordCount(&toProcess);
    EXPECT_EQ(sets, 3);
    EXPECT_EQ(toProcess, kRecords);
    EXPECT_EQ(run.firstRecordOffset, 1) << "the header line is skipped";

    // The page rows as the loop builds them: each set's copy of each template page, in order.
    // (Built here once in a step of its own, which is undone before the run.)
    ASSERT_EQ(ResetBuildTables(::GetUIDRef(fDoc), 0), 0);
    BuildDocumentOptions build;
    build.showProgress = false;
    int16 built = -1;
    ASSERT_EQ(InSequence([&] { built = BuildDocumentFromRecords(::GetUIDRef(fDoc), build, 0); }), kSuccess);
    ASSERT_EQ(built, 0);
    std::vector<std::pair<int32, int32>> rows;
    PageRow row;
    for (int32 i = 0; GetPageRow(i, &row); ++i) rows.emplace_back(row.setIndex, row.templatePage);
    const std::vector<std::pair<int32, int32>> expectedRows = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
    EXPECT_EQ(rows, expectedRows);
    // Set 2's first page (row 4) holds records 9 and 10; its slots 3 and 4 (records 11 and 12, the
    // header counted as record 0) are past the data: code -2 and the end-of-data text.
    EXPECT_EQ(GetPageFirstRecord(4), 2 * kSlots + 1);
    for (int32 record : {11, 12}) {
        SCOPED_TRACE(record);
        uint8* text = nullptr;
        int32 length = 0;
        int16 code = 0;
        ASSERT_EQ(RegisterPageRecord(5, record, &text, &length, &code, 0), 0);
        EXPECT_EQ(code, kPastEndRecordCode);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), length), kEndOfData);
        FreeMemoryBlock(text);
    }
    // Back to the template for the run itself.
    ASSERT_EQ(EmptyBuildTables(0), 0);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ASSERT_EQ(Describe(), fTemplate);

    const UID templatePages[2] = {Page(0).GetUID(), Page(1).GetUID()};
    for (int tick = 0; tick < 5 && GetRunState() != kMergeRunIdle; ++tick) Tick();
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    ExpectBuiltPages();
    EXPECT_EQ(Page(0).GetUID(), templatePages[0]) << "the template pages serve set 0";
    EXPECT_EQ(Page(1).GetUID(), templatePages[1]);
    // The finish told of pad text beside records (set 2), and nothing else.
    Tick();
    std::vector<std::string> alerts;
    for (const AlertRecord& alert : AlertLog::Entries()) alerts.push_back(alert.text);
    EXPECT_EQ(alerts, std::vector<std::string>{ErrorText(kPadTextBesideRecordsMessage)});

    ASSERT_EQ(UndoManager::UndoNames(fDB).size(), fSteps + 1) << "the run is one undo step";
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(), fTemplate);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), 2);
}

// The same run chosen as a user chooses it: the user's definitions file names the data file, the
// host starts again (the data-merge plug-in reads the file and its preferences, whose defaults
// skip the header and use the end-of-data and pad texts), the template is made and saved, the
// build-document item chosen, and the host's idle tasks carry the run.
TEST_F(BuildDocumentRunTest, TheBuildDocumentItemBuildsThePagesInTheIdleTasks) {
    {
        std::ofstream definitions(fRoot / "UserData" / "Velmora" / "PX Tag Display" / "Record Definitions",
                                  std::ios::binary | std::ios::trunc);
        definitions << kDefinitionHead << "\t\"" << fData.string() << "\" databaseFullPath;\r\n"
                    << "\t44 fieldDelimiter;\r\n\t10 recordDelimiter;\r\n\t0 dataType;\r\n"
                    << kDefinitionBody;
    }
    // The test's own engine state lets go of its blocks before the session that holds them ends.
    TearDownEngineState();
    RestartSession();
    NewDoc();
    MakeTemplate();
    fTemplate = Describe();
    fSteps = UndoManager::UndoNames(fDB).size();

    IActionManager* actions = GetActionManager();
    ASSERT_NE(actions, nullptr);
    constexpr ActionID kBuildDocumentItem{0x1B9B00 + 565};
    std::string why;
    ASSERT_EQ(actions->PerformAction(kBuildDocumentItem, &why), kSuccess) << why;
    // The run is under way: the merge items stay disabled until it has ended.
    EXPECT_NE(actions->PerformAction(kBuildDocumentItem, &why), kSuccess);
    for (int tick = 0; tick < 20; ++tick) IdleTaskManager::TickOnce();
    ExpectBuiltPages(PMString("0x1B9E00kTGPXDefaultEOFString", PMString::kTranslateDuringCall).GetUTF8String());
    std::vector<std::string> alerts;
    for (const AlertRecord& alert : AlertLog::Entries()) alerts.push_back(alert.text);
    EXPECT_EQ(alerts, std::vector<std::string>{ErrorText(kPadTextBesideRecordsMessage)});
    ASSERT_EQ(UndoManager::UndoNames(fDB).size(), fSteps + 1) << "the run is one undo step";
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(), fTemplate);
    EXPECT_EQ(actions->PerformAction(kBuildDocumentItem, &why), kSuccess) << "the run has ended: " << why;
}

// The data file deleted between the set-up and the loop: with its source still open the run ends
// on the date it cannot read; with the source let go the walkers ask for the file, and an
// unanswered chooser ends the run with the message that no source could be opened. Either way
// the message is told and the run is over, never a quiet success over unmerged pages.
TEST_F(BuildDocumentRunTest, ADataFileDeletedDuringTheRunEndsItWithAMessage) {
    struct Case {
        bool sourceClosed;
        int32 message;
        size_t choosers;
    };
    const std::filesystem::path kept = fRoot / "people.kept";
    std::filesystem::copy_file(fData, kept);
    for (const Case& c : {Case{false, kDataDateError, 0}, Case{true, MergeOutcomeMessage(kOpenAnswerNothing), 1}}) {
        SCOPED_TRACE(c.sourceClosed);
        std::filesystem::copy_file(kept, fData, std::filesystem::copy_options::overwrite_existing);
        AlertLog::Clear();
        FileChoosers::ClearShown();
        ASSERT_EQ(StartMergeWithOutput(kMergeResultBuildDocument, -1), 0);
        ASSERT_EQ(GetRunState(), kMergeRunSetUp);
        std::filesystem::remove(fData);
        if (c.sourceClosed) {
            ASSERT_EQ(CloseAllDataSources(0), 0);
        }
        for (int tick = 0; tick < 5 && GetRunState() != kMergeRunIdle; ++tick) Tick();
        EXPECT_EQ(GetRunState(), kMergeRunIdle);
        Tick();  // the status the run left is told at the next tick
        EXPECT_EQ(FileChoosers::Shown().size(), c.choosers);
        std::vector<std::string> alerts;
        for (const AlertRecord& alert : AlertLog::Entries()) alerts.push_back(alert.text);
        EXPECT_EQ(alerts, std::vector<std::string>{ErrorText(static_cast<int16>(c.message))});
        EXPECT_EQ(gEngineState.RunStatus, 0);
        ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
        ASSERT_EQ(Describe(), fTemplate);
        (void)CloseAllDataSources(0);  // given 0 it answers 0
    }
    (void)FreeBuildDocumentTables(0);  // given 0 it answers 0
}

// The user's "Default Definition" names its data file; a template made elsewhere carries its own
// copy of that definition (another field layout, no data file; the merge sample's template).
// Opening the template puts its copy in place of the user's, and the definitions saved when the
// host quits still name the user's data file: the copy took it over instead of dropping it.
TEST_F(BuildDocumentRunTest, ATemplatesOwnDefinitionKeepsTheUsersDataFile) {
    const std::filesystem::path definitionsFile = fRoot / "UserData" / "Velmora" / "PX Tag Display" / "Record Definitions";
    {
        std::ofstream definitions(definitionsFile, std::ios::binary | std::ios::trunc);
        definitions << kDefinitionHead << "\t\"" << fData.string() << "\" databaseFullPath;\r\n"
                    << "\t44 fieldDelimiter;\r\n\t10 recordDelimiter;\r\n\t0 dataType;\r\n" << kDefinitionBody
                    << "\t\"Key\" extractionRecord;\r\n\t\t\"Key\" field;\r\n";
    }
    TearDownEngineState();
    RestartSession();
    const std::filesystem::path copy = fRoot / "Elsewhere" / "Template.pmh";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(std::filesystem::path(VRQ_SOURCE_DIR) / "samples" / "merge" / "Template.pmh", copy);
    ErrorCode error = kSuccess;
    IDocument* opened = DocumentManager::OpenDocument(copy.string(), &error);
    ASSERT_NE(opened, nullptr) << error;
    for (int tick = 0; tick < 3; ++tick) IdleTaskManager::TickOnce();
    ASSERT_EQ(DocumentManager::CloseDocument(opened), kSuccess);
    RestartSession();

    std::ifstream in(definitionsFile, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(saved.find("\t" + fData.string() + " databaseFullPath;"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\"Key\" extractionRecord"), std::string::npos) << "the template's copy is the definition now";
}

// The build-document merge item run by its action, as the sample's command file runs it: refused
// while the item is disabled (no document), which stops the command file.
TEST(PubhostMergeItem, ADisabledItemStopsTheCommandFile) {
    const std::filesystem::path dir = pubhost_run::FreshFolder("vrq-pubhost-merge");
    struct Case {
        const char* line;
        const char* said;
    };
    const Case cases[] = {
        {"action 0x1B9D35", "action 0x1B9D35 is disabled"},
        {"action 1809717", "action 0x1B9D35 is disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::filesystem::path job = dir / "job.txt";
        std::ofstream(job, std::ios::binary | std::ios::trunc) << c.line << "\necho not reached\n";
        std::string output;
        EXPECT_EQ(pubhost_run::RunScript(dir, {VRQ_PLUGINS_DIR}, job, output), 1) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_EQ(output.find("not reached"), std::string::npos) << output;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
