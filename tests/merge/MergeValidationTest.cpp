// The start of a merge-mode run over documents as the host holds them, with a record definition
// loaded as start-up loads it and its comma data file: what ends a run before it is set up (no
// document, nothing to merge for the pass order, frame links in a document never saved), the report
// modes that need no data, the record range against the data, translation tables, record
// duplication from a data field up to the record lists' bound, and the slot-number table.
#include "host/document/LayoutFixture.h"

#include "ActionFrameRecords.h"
#include "ControlBoxes.h"
#include "CurrentDefinitionState.h"
#include "DataConnection.h"
#include "DataSource.h"
#include "DataPreview.h"
#include "DataTagManager.h"
#include "DefinitionSet.h"
#include "DialogHelpers.h"
#include "EngineAccessors.h"
#include "EngineState.h"
#include "FrameLinkRecord.h"
#include "IDialog.h"
#include "IndexScan.h"
#include "ItemMarks.h"
#include "ITextModel.h"
#include "MainPrefsBlock.h"
#include "MergeDialogs.h"
#include "MergeLaunch.h"
#include "MergeRunState.h"
#include "MergeValidation.h"
#include "Messages.h"
#include "Progress.h"
#include "RecordDefinition.h"
#include "RecordRanges.h"
#include "RequestRecords.h"
#include "ResourceLists.h"
#include "RunFlags.h"
#include "SetupDialogs.h"
#include "TagCommands.h"
#include "TestHelpers.h"
#include "TextUtils.h"
#include "TransTables.h"
#include "../host/testplugin/TestPlugInInterfaces.h"
#include "MergeEngineSetUp.h"
#include "../tags/TagTestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" 3:\"Copies\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Copies\" extractionRecord;\r\n\t\t\"Copies\" field;\r\n"
    "\t\"_CONSECUTIVE_NUM\" extractionRecord;\r\n"
    "\t\"Qr\" extractionRecord;\r\n\t\"Group\" extractionRecord;\r\n\t\"Scan\" extractionRecord;\r\n";

// Seven records; the copies field holds 3, 0, a negative number, no number, 1, and the record
// lists' bound and one past it.
const std::string kRows = "1,Bob,3\n2,Ann,0\n3,Cy,-2\n4,Di,x\n5,Ed,1\n6,Fay," +
                          std::to_string(kMaxRecordNumberListCount) + "\n7,Gus," +
                          std::to_string(kMaxRecordNumberListCount + 1) + "\n";
constexpr int32 kRecordCount = 7;

std::string Text(const char* key) { return PMString(key, PMString::kTranslateDuringCall).GetUTF8String(); }

std::string ErrorText(int16 number) {
    unsigned char text[256] = {};
    GetErrorMessagePStr(text, number);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

class MergeValidationTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), TestPlugIn("Test PlugIn")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        merge_testing::StartEngine();
        MainPrefs.Set(kPrefRulesOn, uint8(1));
        MainPrefs.Set(kPrefSequencingMode, int32(kSequenceCopies));
        fDefinition = tag_testing::LoadDefinitionsText(fRoot, kDefinitions);
        ASSERT_NE(fDefinition, nullptr);
        data_engine_testing::WriteCommaDataFile(fDefinition, fRoot / "Data" / "people.csv", kRows);
    }
    void TearDown() override {
        merge_testing::StopEngine();
        SetRecordDuplicationChoice(RecordDuplicationChoice());
        LayoutFixture::TearDown();
    }

    // A graphic frame on page 0 with a frame link.
    UIDRef FrameLink(const char* key) {
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100));
        const dbLinkRec link = tag_testing::MakeLink(key, "Name");
        EXPECT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
        return frame;
    }
    // A text frame on page 0 showing `text`, whose characters [start, start + length) of each run
    // carry a text link of that key to `extraction`.
    struct Run {
        int32 start, length;
        const char* key;
        const char* extraction;
    };
    UIDRef TaggedFrame(const char* text, const std::vector<Run>& runs, const PMRect& box) {
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(text));
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), box);
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, kUnlimitedCapacity).IsValid());
        for (const Run& run : runs) {
            const dbLinkRec link = tag_testing::MakeLink(run.key, run.extraction);
            void* block = nullptr;
            EXPECT_EQ(SerializeLinkRecord(&link, &block, 0), 0);
            tagDataRec names;
            GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
            InterfacePtr<ITGPXDataTagTextAttr> tag(
                CreateTagRecord(names.table, names.key, names.field, names.value, block, gEngineState.ProductMode));
            EXPECT_NE(tag, nullptr);
            InterfacePtr<ITextModel> model(story, UseDefaultIID());
            EXPECT_EQ(ApplyTagAttributeToRange(model, run.start, run.length, tag.get()), kSuccess);
        }
        return frame;
    }
    // A story whose first two characters carry a text link.
    void TextLink(const char* key) { TaggedFrame("ab cd", {{0, 2, key, "Name"}}, PMRect(300, 300, 500, 400)); }
    void SaveDoc() {
        const std::string path = (fRoot / ("Layout" + std::to_string(++fSaved) + ".pmd")).string();
        ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
    }
    static void SavedRange(int32 first, int32 last) {
        MainPrefs.Set(kPrefSavedRangeSet, uint8(1));
        MainPrefs.Set(kPrefSavedRangeFirst, first);
        MainPrefs.Set(kPrefSavedRangeLast, last);
    }
    static int32 FirstRange() {
        int32 first = -1;
        GetFirstRangeRecord(&first);
        return first;
    }
    static int32 LastRange() {
        int32 last = -1;
        GetLastRangeRecord(&last);
        return last;
    }
    static void AnswerDialog(int32 rsrcID, bool ok) { DialogManager::QueueAnswer(kTGPXDialogPluginID, rsrcID, DialogAnswer{{}, ok}); }

    RecordDefinition* fDefinition = nullptr;
    int32 fSaved = 0;
};

// Without a front document the user is told so and nothing starts.
TEST_F(MergeValidationTest, NoFrontDocumentStartsNothing) {
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    fDoc = nullptr;
    AlertLog::Clear();
    EXPECT_EQ(StartMergeWithOutput(kMergeResultMergeCurrentDocument, -1), 0);
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kInformation);
    EXPECT_EQ(AlertLog::Entries()[0].text, Text(kNoOpenDocumentKey));
}

// Nothing to merge for the pass order ends the validation with its message shown at once, 0, and
// the run left idle.
TEST_F(MergeValidationTest, NothingToMergeForThePassOrderIsToldAtOnce) {
    struct Case {
        const char* what;
        bool frameLink, textLink;
        int16 passOrder;
        int16 message;
    };
    const Case cases[] = {
        {"no links, both passes", false, false, 0, kNoLinksMessage},
        {"a text link, frames pass only", false, true, 2, kNoFrameLinksMessage},
        {"a frame link, text pass only", true, false, 1, kNoTextLinksMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewDoc();
        if (c.frameLink) FrameLink("1");
        if (c.textLink) TextLink("1");
        SaveDoc();
        MainPrefs.Set(kPrefPassOrder, c.passOrder);
        AlertLog::Clear();
        EXPECT_EQ(StartMergeWithOutput(kMergeResultMergeCurrentDocument, -1), 0);
        EXPECT_EQ(GetRunState(), kMergeRunIdle);
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].text, ErrorText(c.message));
    }
}

// Frame links need a saved document; once it is saved the run is set up over all records.
TEST_F(MergeValidationTest, FrameLinksNeedASavedDocument) {
    FrameLink("1");
    AlertLog::Clear();
    EXPECT_EQ(StartMergeWithOutput(kMergeResultMergeCurrentDocument, -1), 0);
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
    EXPECT_EQ(AlertLog::Entries()[0].text, Text(kDocumentNotSavedKey));

    SaveDoc();
    AlertLog::Clear();
    EXPECT_EQ(StartMergeWithOutput(kMergeResultMergeCurrentDocument, -1), 0);
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_EQ(GetRunState(), kMergeRunSetUp);
    EXPECT_EQ(MainPrefs.Get(kPrefProcessingMode), kMergeResultMergeCurrentDocument);
    EXPECT_EQ(FirstRange(), 1);
    EXPECT_EQ(LastRange(), kRecordCount);
}

// The variable-link and overset reports need neither links nor data: even a document without links
// and a definition whose data file is gone are set up at once.
TEST_F(MergeValidationTest, ReportModesGoStraightToSetUp) {
    fDefinition->SetCString(kDefDatabaseFullPath, (fRoot / "gone.csv").string().c_str());
    for (int32 mode : {int32(kMergeResultLinkReport), int32(kMergeResultOversetTextReport)}) {
        SCOPED_TRACE(mode);
        ResetMergeRunState();
        AlertLog::Clear();
        EXPECT_EQ(StartMergeWithOutput(mode, -1), 0);
        EXPECT_EQ(GetRunState(), kMergeRunSetUp);
        EXPECT_TRUE(AlertLog::Entries().empty());
    }
}

// The saved range against seven records: 0 to 0 is all of them, a last past the data is clipped,
// a first past it gives 191 and no run.
TEST_F(MergeValidationTest, TheRangeIsSettledAgainstTheData) {
    TextLink("1");
    struct Case {
        int32 first, last;
        int16 status;
        int32 settledFirst, settledLast;
    };
    const Case cases[] = {
        {0, 0, 0, 1, kRecordCount},
        {2, 99, 0, 2, kRecordCount},
        {kRecordCount, kRecordCount, 0, kRecordCount, kRecordCount},
        {kRecordCount + 1, kRecordCount + 1, kRangeBeyondDataMessage, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " to " + std::to_string(c.last));
        ResetMergeRunState();
        SavedRange(c.first, c.last);
        EXPECT_EQ(StartMergeWithOutput(kMergeResultMergeCurrentDocument, -1), c.status);
        EXPECT_EQ(GetRunState(), c.status == 0 ? kMergeRunSetUp : kMergeRunIdle);
        EXPECT_EQ(FirstRange(), c.settledFirst);
        EXPECT_EQ(LastRange(), c.settledLast);
    }
    // The caller shows the status as a message, and it has its text.
    EXPECT_NE(ErrorText(kRangeBeyondDataMessage), "error 191");
}

// With a record-number list the range's first entry must be in the list and in the data: a first
// of 0 or past the list, or an entry past the data, gives 191 with the range left alone; entries
// past the data are dropped.
TEST_F(MergeValidationTest, ARangeOverTheRecordListStaysInsideIt) {
    struct Case {
        const char* what;
        std::vector<int32> list;
        int32 first, last;
        int16 status;
        int32 settledLast;
        int32 listLength;
    };
    const Case cases[] = {
        // First, while the list's storage past its entries holds nothing that looks like a record.
        {"one past the list", {1, 3}, 3, 3, kRangeBeyondDataMessage, -1, 2},
        {"all records of the list", {1, 3, 9}, 0, 0, 0, 2, 2},
        {"the list's last entry", {1, 3}, 2, 2, 0, 2, 2},
        {"first 0", {1, 3}, 0, 2, kRangeBeyondDataMessage, -1, 2},
        {"an entry past the data", {1, kRecordCount}, 2, 2, kRangeBeyondDataMessage, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetMergeRunState();
        EditMergeRunState().totalRecords = kRecordCount;
        for (int32 record : c.list) ASSERT_TRUE(RunSelectedRecords().Append(record));
        SetRunRange(c.first, c.last);
        EditMergeRunState().lastRangeRecord = -1;
        EXPECT_EQ(SettleRecordRange(), c.status);
        EXPECT_EQ(LastRange(), c.settledLast);
        EXPECT_EQ(RunSelectedRecords().Count(), c.listLength);
    }
}

// A translation table that does not load stops the run with 262; proof links load none.
TEST_F(MergeValidationTest, TranslationTablesThatFailStopTheRunButNotProofLinks) {
    TextLink("1");
    char path[1024] = {};
    bool made = false;
    ASSERT_EQ(GetTransTablePath("Broken.txt", path, &made), 0);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "65\t66\r\nnot an entry\r\n";
    fDefinition->Set(kDefTransTableFlag1, uint8(1));
    fDefinition->SetText(kDefTransTableName1, testing_helpers::P("Broken.txt"));

    EXPECT_EQ(StartMergeWithOutput(kMergeResultMergeCurrentDocument, -1), kTransTablesNotLoaded);
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    AlertLog::Clear();
    EXPECT_EQ(StartMergeWithOutput(kMergeResultProofLinks, -1), 0);
    EXPECT_EQ(GetRunState(), kMergeRunSetUp);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// Record duplication with the copies read from a field: 3 repeats the record three times; 0, a
// negative value or no number shows the invalid-data alert naming the field and the record, and
// no run starts. The repeated list may hold exactly the record lists' bound, not one more.
TEST_F(MergeValidationTest, RecordDuplicationFromAFieldRepeatsEachRecord) {
    TextLink("1");
    MainPrefs.Set(kPrefRecordDuplicationOn, uint8(1));
    RecordDuplicationChoice choice;
    choice.copies = 0;
    choice.fieldName = PMString("Copies");
    SetRecordDuplicationChoice(choice);
    struct Case {
        int32 record;
        bool runs;
        int32 length;
    };
    const Case cases[] = {
        {1, true, 3}, {2, false, 0}, {3, false, 0}, {4, false, 0}, {6, true, kMaxRecordNumberListCount}, {7, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("record " + std::to_string(c.record));
        ResetMergeRunState();
        SavedRange(c.record, c.record);
        AnswerDialog(kRecordDuplicationDialogRsrcID, true);
        AlertLog::Clear();
        EXPECT_EQ(StartMergeWithOutput(kMergeResultBuildDocument, -1), c.runs ? 0 : 1);
        EXPECT_EQ(GetRunState(), c.runs ? kMergeRunSetUp : kMergeRunIdle);
        if (c.runs) {
            EXPECT_TRUE(AlertLog::Entries().empty());
            ASSERT_EQ(RunSelectedRecords().Count(), c.length);
            EXPECT_EQ(RunSelectedRecords().At(0), c.record - 1);
            EXPECT_EQ(RunSelectedRecords().Last(), c.record - 1);
            EXPECT_EQ(FirstRange(), 1);
            EXPECT_EQ(LastRange(), c.length);
            continue;
        }
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
        PMString expected = Text(kDuplicationInvalidDataKey);
        const PMString field("Copies"), record(std::to_string(c.record));
        ReplaceCaretArgs(expected, &field, &record);
        EXPECT_EQ(AlertLog::Entries()[0].text, expected.GetUTF8String());
        EXPECT_TRUE(RunSelectedRecords().IsEmpty());
    }

    // Cancelling the dialog ends the validation quietly.
    ResetMergeRunState();
    SavedRange(1, 1);
    AnswerDialog(kRecordDuplicationDialogRsrcID, false);
    AlertLog::Clear();
    EXPECT_EQ(StartMergeWithOutput(kMergeResultBuildDocument, -1), 0);
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// Control-frame copies of an output-format run: the copies box gives a number, or the field of its
// one text link that the list reads per record set; a box that says neither is refused with its
// alert and no run starts.
TEST_F(MergeValidationTest, TheCopiesBoxGivesEachRecordSetItsCopies) {
    TextLink("1");
    MainPrefs.Set(kPrefHonourControlBoxes, uint8(1));
    struct Case {
        const char* what;
        const char* text;
        std::vector<Run> runs;
        int32 first, last;
        std::vector<int32> copies;  // empty: refused
        const char* alert;
        std::string record;         // the record the invalid-data alert names
    };
    const Case cases[] = {
        {"a number", "2", {}, 1, 3, {2, 2, 2}, nullptr, ""},
        {"no number", "x2", {}, 1, 3, {}, kControlFrameInvalidNumberKey, ""},
        {"no copies", "0", {}, 1, 3, {}, kControlFrameInvalidNumberKey, ""},
        {"a link to the copies", "nn", {{0, 2, "1", "Copies"}}, 1, 2, {3, 0}, kControlFrameInvalidDataKey, "2"},
        {"a link to the copies, first record", "nn", {{0, 2, "1", "Copies"}}, 1, 1, {3}, nullptr, ""},
        {"two links", "nn mm", {{0, 2, "1", "Copies"}, {3, 2, "1", "Name"}}, 1, 1, {}, kControlFrameMultipleLinksKey, ""},
        {"a link and text", "nn and more", {{0, 2, "1", "Copies"}}, 1, 1, {}, kControlFrameLinkAndTextKey, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewDoc();
        TextLink("1");
        const UIDRef box = TaggedFrame(c.text, c.runs, PMRect(10, 300, 200, 400));
        ASSERT_EQ(SetControlBoxType(box, kControlBoxCopies), 0);
        ResetMergeRunState();
        SavedRange(c.first, c.last);
        AlertLog::Clear();
        const bool runs = c.alert == nullptr;
        EXPECT_EQ(StartMergeWithOutput(kMergeResultOutputFormat, 11001), runs ? 0 : 1);
        EXPECT_EQ(GetRunState(), runs ? kMergeRunSetUp : kMergeRunIdle);
        if (runs) {
            EXPECT_TRUE(AlertLog::Entries().empty());
            EXPECT_EQ(EditMergeRunState().recordSetCopies, c.copies);
            continue;
        }
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        PMString expected = Text(c.alert);
        const PMString field("Copies"), record(c.record);
        if (!c.record.empty()) ReplaceCaretArgs(expected, &field, &record);
        EXPECT_EQ(AlertLog::Entries()[0].text, expected.GetUTF8String());
    }

    // A file-name box alone gives no copies, and the run goes on without a copies list.
    NewDoc();
    TextLink("1");
    const UIDRef nameBox = TaggedFrame("out", {}, PMRect(10, 300, 200, 400));
    ASSERT_EQ(SetControlBoxType(nameBox, kControlBoxFileName), 0);
    ResetMergeRunState();
    AlertLog::Clear();
    EXPECT_EQ(StartMergeWithOutput(kMergeResultOutputFormat, 11001), 0);
    EXPECT_EQ(GetRunState(), kMergeRunSetUp);
    EXPECT_TRUE(EditMergeRunState().recordSetCopies.empty());
    EXPECT_TRUE(AlertLog::Entries().empty());

    // Record duplication and a copies box cannot go together.
    NewDoc();
    TextLink("1");
    ASSERT_EQ(SetControlBoxType(TaggedFrame("2", {}, PMRect(10, 300, 200, 400)), kControlBoxCopies), 0);
    MainPrefs.Set(kPrefRecordDuplicationOn, uint8(1));
    ResetMergeRunState();
    AlertLog::Clear();
    EXPECT_EQ(StartMergeWithOutput(kMergeResultOutputFormat, 11001), 1);
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].text, Text(kDuplicationWithControlFrameKey));
}

// With the first record a header, the copies are read from the records the run merges and not
// from the one before: duplication repeats a record by its own count, and the copies box gives each
// record set the count of its own record.
TEST_F(MergeValidationTest, CopiesAreReadPastAHeaderRecord) {
    const std::filesystem::path headed = fRoot / "Data" / "headed.csv";
    std::ofstream(headed, std::ios::binary | std::ios::trunc) << "Key,Name,Copies\n1,Bob,3\n2,Ann,2\n3,Cy,x\n";
    fDefinition->SetCString(kDefDatabaseFullPath, headed.string().c_str());
    MainPrefs.Set(kPrefSkipHeaderRecord, uint8(1));
    TextLink("1");

    MainPrefs.Set(kPrefRecordDuplicationOn, uint8(1));
    RecordDuplicationChoice choice;
    choice.copies = 0;
    choice.fieldName = PMString("Copies");
    SetRecordDuplicationChoice(choice);
    SavedRange(2, 2);
    AnswerDialog(kRecordDuplicationDialogRsrcID, true);
    AlertLog::Clear();
    EXPECT_EQ(StartMergeWithOutput(kMergeResultBuildDocument, -1), 0);
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_EQ(GetRunState(), kMergeRunSetUp);
    EXPECT_EQ(RunSelectedRecords().Count(), 2);
    EXPECT_EQ(RunSelectedRecords().At(0), 1);
    // A bad count names the record as the range numbers it, the header not counted.
    ResetMergeRunState();
    SavedRange(3, 3);
    AnswerDialog(kRecordDuplicationDialogRsrcID, true);
    AlertLog::Clear();
    EXPECT_EQ(StartMergeWithOutput(kMergeResultBuildDocument, -1), 1);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    PMString expected = Text(kDuplicationInvalidDataKey);
    const PMString field("Copies"), record("3");
    ReplaceCaretArgs(expected, &field, &record);
    EXPECT_EQ(AlertLog::Entries()[0].text, expected.GetUTF8String());

    MainPrefs.Set(kPrefRecordDuplicationOn, uint8(0));
    MainPrefs.Set(kPrefHonourControlBoxes, uint8(1));
    NewDoc();
    TextLink("1");
    ASSERT_EQ(SetControlBoxType(TaggedFrame("nn", {{0, 2, "1", "Copies"}}, PMRect(10, 300, 200, 400)),
                                kControlBoxCopies),
              0);
    ResetMergeRunState();
    SavedRange(1, 2);
    AlertLog::Clear();
    EXPECT_EQ(StartMergeWithOutput(kMergeResultOutputFormat, 11001), 0);
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_EQ(GetRunState(), kMergeRunSetUp);
    EXPECT_EQ(EditMergeRunState().recordSetCopies, (std::vector<int32>{3, 2}));
}

// An output-format run with one record per page takes record duplication as copies per record set
// and leaves the record list alone.
TEST_F(MergeValidationTest, DuplicationOfAnOutputRunWithOneRecordPerPageBecomesCopies) {
    TextLink("1");
    MainPrefs.Set(kPrefRecordDuplicationOn, uint8(1));
    RecordDuplicationChoice choice;
    choice.copies = 0;
    choice.fieldName = PMString("Copies");
    SetRecordDuplicationChoice(choice);
    SavedRange(1, 1);
    AnswerDialog(kRecordDuplicationDialogRsrcID, true);
    EXPECT_EQ(StartMergeWithOutput(kMergeResultOutputFormat, 11001), 0);
    EXPECT_EQ(GetRunState(), kMergeRunSetUp);
    EXPECT_EQ(EditMergeRunState().recordSetCopies, std::vector<int32>{3});
    EXPECT_TRUE(RunSelectedRecords().IsEmpty());
    EXPECT_EQ(MainPrefs.Get(kPrefOutputFormatCode), 11001);
}

// Links that need a module that does not answer, and a 2D-barcode reading link on a frame of
// another kind, are warned about once each; the run is set up all the same.
TEST_F(MergeValidationTest, MissingModulesAreWarnedAboutAndTheRunGoesOn) {
    const auto edit = [this](const char* name, auto change) {
        ExtractionRecord* record = nullptr;
        ASSERT_EQ(FindExtractionRecord(fDefinition, testing_helpers::P(name), &record, 0), 0);
        ASSERT_NE(record, nullptr);
        change(*record);
    };
    const auto copy = [](unsigned char* field, const char* text) {
        std::memcpy(field, testing_helpers::P(text), testing_helpers::P(text)[0] + 1);
    };
    edit("Qr", [&](ExtractionRecord& e) { copy(e.dataFormat, "_BARCODE_QR"); });
    edit("Group", [](ExtractionRecord& e) { e.type = 3; });
    edit("Scan", [&](ExtractionRecord& e) { copy(e.dataFunction, "_2D_CODE_DATA"); });
    struct Case {
        const char* extraction;
        bool frame;
        const char* warning;
    };
    const Case cases[] = {
        {"Qr", false, kNoBarcodeModuleKey},
        {"Group", true, kNoGroupPictureModuleKey},
        {"Scan", true, kRead2DBarcodeMisuseKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extraction);
        NewDoc();
        if (c.frame) {
            const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100));
            const dbLinkRec link = tag_testing::MakeLink("1", c.extraction);
            ASSERT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
        } else {
            TaggedFrame("nn", {{0, 2, "1", c.extraction}}, PMRect(10, 300, 200, 400));
        }
        SaveDoc();
        ResetMergeRunState();
        AlertLog::Clear();
        EXPECT_EQ(StartMergeWithOutput(kMergeResultMergeCurrentDocument, -1), 0);
        EXPECT_EQ(GetRunState(), kMergeRunSetUp);
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kWarning);
        PMString expected = Text(c.warning);
        const PMString name(c.extraction);
        ReplaceCaretArgs(expected, &name);
        EXPECT_EQ(AlertLog::Entries()[0].text, expected.GetUTF8String());
    }
}

// Without the main merge dialog nothing is chosen: the validation that asks for it ends quietly.
TEST_F(MergeValidationTest, AValidationThatAsksForTheMergeDialogEndsWhenItIsCancelled) {
    TextLink("1");
    AlertLog::Clear();
    EXPECT_EQ(ValidateMergeSetup(0, 1), 0);
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    EXPECT_EQ(GetMainMergeDialogResult().cancelled, 1);
    EXPECT_TRUE(AlertLog::Entries().empty());
    // A running status is handed back untouched.
    EXPECT_EQ(ValidateMergeSetup(7, 0), 7);
}

// The consecutive numbering and label sort dialogs: OK goes on (label sorting then orders the
// records into stacks, and the range covers the padded list), Cancel ends the validation quietly.
TEST_F(MergeValidationTest, SetupDialogsConfirmOrEndTheRun) {
    struct Case {
        const char* what;
        bool consecutive;  // a link uses the consecutive numbering; else label sorting is on
        bool ok;
    };
    const Case cases[] = {
        {"numbering confirmed", true, true},
        {"numbering cancelled", true, false},
        {"label sort confirmed", false, true},
        {"label sort cancelled", false, false},
    };
    MainPrefs.Set(kPrefLabelSortA, int32(2));
    MainPrefs.Set(kPrefLabelSortB, int32(2));
    MainPrefs.Set(kPrefLabelSortD, int16(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewDoc();
        TextLink("1");
        if (c.consecutive) TaggedFrame("nn", {{0, 2, "1", "_CONSECUTIVE_NUM"}}, PMRect(10, 300, 200, 400));
        MainPrefs.Set(kPrefLabelSortOn, int16(c.consecutive ? 0 : 1));
        ResetMergeRunState();
        AnswerDialog(c.consecutive ? kConsecutiveNumberingDialogRsrcID : kLabelSortDialogRsrcID, c.ok);
        AlertLog::Clear();
        EXPECT_EQ(StartMergeWithOutput(kMergeResultBuildDocument, -1), 0);
        EXPECT_TRUE(AlertLog::Entries().empty());
        EXPECT_EQ(GetRunState(), c.ok ? kMergeRunSetUp : kMergeRunIdle);
        if (c.consecutive || !c.ok) continue;
        // Seven records in stacks of 2 x 2 are padded to two sheets of four.
        EXPECT_EQ(RunSelectedRecords().Count(), 8);
        EXPECT_EQ(FirstRange(), 1);
        EXPECT_EQ(LastRange(), 8);
    }
}

// A fixed number of copies is held to the same bound.
TEST_F(MergeValidationTest, FixedCopiesStayInsideTheRecordListBound) {
    for (int32 copies : {kMaxRecordNumberListCount, kMaxRecordNumberListCount + 1}) {
        SCOPED_TRACE(copies);
        ResetMergeRunState();
        SetRunRange(1, 1);
        AlertLog::Clear();
        const bool fits = copies <= kMaxRecordNumberListCount;
        EXPECT_EQ(DuplicateRecords(nullptr, nullptr, copies, PMString()), fits ? 0 : 1);
        EXPECT_EQ(RunSelectedRecords().Count(), fits ? copies : 0);
        EXPECT_EQ(AlertLog::Entries().size(), fits ? 0u : 1u);
        EXPECT_EQ(GetRunLastRecord(), fits ? copies : 1);
    }
}

// The slot-number table: entries by index (0 outside), their count, and whether they skip a number.
TEST_F(MergeValidationTest, TheSlotNumberTableCountsAndFindsGaps) {
    struct Case {
        std::vector<int32> numbers;
        int32 count;
        bool gap;
    };
    const Case cases[] = {{{1, 2, 3}, 3, false}, {{1, 3}, 2, true}, {{}, 0, false}, {{3, 2, 2, 1}, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.numbers));
        ResetMergeRunState();
        for (int32 number : c.numbers) AddUsedSequenceNumber(number);
        int32 count = -1;
        EXPECT_EQ(CountRecordSelection(&count), c.gap);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(GetRecordSelectionEntry(0), c.numbers.empty() ? 0 : 1);
        EXPECT_EQ(GetRecordSelectionEntry(kUsedSequenceNumberSlots), 0);
    }

    // The survey fills the table from the document's numeric link keys.
    TextLink("2");
    FrameLink("4");
    ASSERT_EQ(CollectDocumentMergeParams(fDoc), 0);
    EXPECT_EQ(GetDocumentMergeSurvey().frameLinks, 1);
    EXPECT_EQ(GetDocumentMergeSurvey().textLinks, 1);
    EXPECT_EQ(GetDocumentMergeSurvey().highestSlot, 4);
    int32 count = 0;
    EXPECT_TRUE(CountRecordSelection(&count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(GetRecordSelectionEntry(1), 4);
}

// Building a document whose pages carry layer actions in their page rules asks first (Yes is the
// default); No ends the validation quietly. Other page actions, and merging into the current
// document, ask nothing.
TEST_F(MergeValidationTest, BuildingOnLayerRulePagesAsksFirst) {
    struct Case {
        const char* what;
        std::vector<int16> codes;  // the page rules of the document's one page
        int32 mode;
        int32 answer;  // 0: no question expected
        int32 layerRulePages;
        bool setUp;
    };
    const Case cases[] = {
        {"layer action, Yes", {25}, kMergeResultBuildDocument, 1, 1, true},
        {"layer action, No", {28}, kMergeResultBuildDocument, 2, 1, false},
        {"parent-page action", {23}, kMergeResultBuildDocument, 0, 0, true},
        {"merge into the document", {25}, kMergeResultMergeCurrentDocument, 0, 1, true},
    };
    InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
    ASSERT_TRUE(control);
    control->KeepRuleRecords(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewDoc();
        TextLink("1");
        control->SetPageRuleRecord(fDoc, 1, std::vector<uint8>(RuleRecord::kSize, 0));
        control->SetPageRuleCodes(fDoc, 1, c.codes);
        ResetMergeRunState();
        AlertLog::Clear();
        if (c.answer != 0) AlertLog::QueueAnswer(c.answer);
        EXPECT_EQ(StartMergeWithOutput(c.mode, -1), 0);
        EXPECT_EQ(GetLayerRulePageCount(), c.layerRulePages);
        EXPECT_EQ(GetRunState(), c.setUp ? kMergeRunSetUp : kMergeRunIdle);
        ASSERT_EQ(AlertLog::Entries().size(), c.answer != 0 ? 1u : 0u);
        if (c.answer == 0) continue;
        EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kQuestion);
        EXPECT_EQ(AlertLog::Entries()[0].text, Text(kBuildDocWithPageRulesKey));
        EXPECT_EQ(AlertLog::Entries()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    }
    control->KeepRuleRecords(false);
}

// What the last run's resource check listed is not answered for the next run: the validation
// starts the lists empty, even when it ends early.
TEST_F(MergeValidationTest, AValidationStartsTheResourceListsEmpty) {
    AddMissingFontEntry(PMString("Gill"), nullptr, kMissingFontOfDocument, kMissingFontKind);
    AddLinkProblemEntry(testing_helpers::P("logo.eps"), testing_helpers::P("2"), 7, 3);
    AddOversetTextEntry(1, nullptr);
    AppendResourceCheckEntry(kDocumentFontList, PMString("Gill"), PMString("Bold"), 0, 0);
    AddResourceItem(kResourceTextAsset, kInvalidUIDRef, 1, PMString());
    AddSixStringRecord(SixStringRecord());
    MainPrefs.Set(kPrefPassOrder, int16(0));
    EXPECT_EQ(StartMergeWithOutput(kMergeResultMergeCurrentDocument, -1), 0);  // no links: message 331
    EXPECT_EQ(GetRunState(), kMergeRunIdle);
    int32 fonts = -1, problems = -1, overset = -1;
    GetMissingFontCount(&fonts);
    GetLinkProblemCount(&problems);
    GetOversetTextCount(&overset);
    EXPECT_EQ(fonts, 0);
    EXPECT_EQ(problems, 0);
    EXPECT_EQ(overset, 0);
    EXPECT_EQ(GetDocumentFontCount(), 0);
    EXPECT_EQ(GetResourceItemCount(kResourceTextAsset), 0);
    EXPECT_EQ(GetResourceIndexCount(), 0);
    EXPECT_EQ(GetSixStringRecordCount(), 0);
}

// A data preview of a page of three record slots merges three records per page set: the run keeps
// the document's records per page where the preview reads them.
TEST_F(MergeValidationTest, APreviewPageSetHoldsTheDocumentsRecordsPerPage) {
    TextLink("1");
    TextLink("3");
    ASSERT_EQ(StartMergeWithOutput(kMergeResultPreview, -1), 0);
    ASSERT_EQ(GetRunState(), kMergeRunSetUp);
    int32 perPage = 0;
    GetRunCopies(&perPage);
    EXPECT_EQ(perPage, 3);
    EditMergeRunState().recordSets = 2;
    ResetPreviewPageSet();
    int32 toProcess = -1;
    GetRunRecordCount(&toProcess);
    EXPECT_EQ(toProcess, 6);
}

// The survey walks as the merge passes will: a linked frame on the pasteboard counts unless the
// walk option leaves pasteboard items out.
TEST_F(MergeValidationTest, TheSurveyTakesTheWalkOptions) {
    FrameLink("1");
    const UIDRef onPasteboard =
        LayoutUtils::CreateFrame(LayoutUtils::GetSpread(Page(0)), PMRect(-300, 10, -200, 60));
    const dbLinkRec link = tag_testing::MakeLink("2", "Name");
    ASSERT_EQ(WriteFrameLinkRecord(onPasteboard, &link, 0), 0);
    for (const auto& [skip, links] : std::vector<std::pair<uint8, int32>>{{0, 2}, {1, 1}}) {
        SCOPED_TRACE(skip);
        MainPrefs.Set(kPrefMergeWalkerOption, skip);
        ASSERT_EQ(CollectDocumentMergeParams(fDoc), 0);
        EXPECT_EQ(GetDocumentMergeSurvey().frameLinks, links);
    }
    MainPrefs.Set(kPrefMergeWalkerOption, uint8(0));
}

// The merge survey counts the copy-fit frames with links as the copy-fit module answers; the link
// count of the setup dialog surveys a document without replacing the survey the run keeps.
TEST_F(MergeValidationTest, CopyFitFramesAreCountedAndTheLinkCountKeepsTheSurvey) {
    InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
    ASSERT_TRUE(control);
    control->SetCopyFitAnswer(true, 0);
    FrameLink("1");
    ASSERT_EQ(CollectDocumentMergeParams(fDoc), 0);
    EXPECT_EQ(GetDocumentMergeSurvey().copyFitItems, 1);
    EXPECT_EQ(GetDocumentMergeSurvey().frameLinks, 1);

    TextLink("2");
    EXPECT_EQ(CountDocumentLinks(fDoc), 2);
    EXPECT_EQ(GetDocumentMergeSurvey().frameLinks, 1);
    EXPECT_EQ(GetDocumentMergeSurvey().textLinks, 0);
    EXPECT_EQ(GetUsedSequenceNumbers(), std::vector<int32>{1});
    EXPECT_EQ(CountDocumentLinks(nullptr), 0);

    control->SetCopyFitAnswer(true, -1);
    ASSERT_EQ(CollectDocumentMergeParams(fDoc), 0);
    EXPECT_EQ(GetDocumentMergeSurvey().copyFitItems, 0);
    EXPECT_EQ(GetDocumentMergeSurvey().allLinks, 2);
}

// The text pass walks the text twice when the survey found text-pass parameters on text frames:
// the run keeps the survey's count for it.
TEST_F(MergeValidationTest, TheRunKeepsTheTextFrameParametersOfTheSurvey) {
    ActionFrameAttrRec record;
    record.critList.resize(1);
    record.critList[0].item = 1;
    record.actionList.resize(1);
    record.actionList[0].item = 2;
    for (int32 frames : {0, 1}) {
        SCOPED_TRACE(frames);
        NewDoc();
        const UIDRef frame = TaggedFrame("ab cd", {{0, 2, "1", "Name"}}, PMRect(300, 300, 500, 400));
        if (frames) {
            ASSERT_EQ(WriteActionFrameAttr(frame, &record), 0);
        }
        ResetMergeRunState();
        ASSERT_EQ(StartMergeWithOutput(kMergeResultMergeCurrentDocument, -1), 0);
        ASSERT_EQ(GetRunState(), kMergeRunSetUp);
        EXPECT_EQ(GetTextFrameParamCount(), frames);
    }
}

// An index whose data file has gone while the definition's data file is there: the run switches to
// that file without a question and merges its records.
TEST_F(MergeValidationTest, AMovedDataFileIsTakenFromTheDefinition) {
    TextLink("1");
    ASSERT_EQ(StartMergeWithOutput(kMergeResultMergeCurrentDocument, -1), 0);
    ASSERT_EQ(GetRunState(), kMergeRunSetUp);
    ASSERT_EQ(LastRange(), kRecordCount);
    ResetMergeRunState();
    (void)CloseAllDataSources(0);  // nothing open is of use to the test

    const std::filesystem::path moved = fRoot / "Data" / "moved.csv";
    std::filesystem::remove(fRoot / "Data" / "people.csv");
    std::ofstream(moved, std::ios::binary | std::ios::trunc) << "1,Bob,3\n2,Ann,0\n3,Cy,1\n";
    RecordDefinition* definition = nullptr;
    ASSERT_EQ(FindDefinitionByName(GetCurrentDefinitionName(), &definition, 0), 0);
    ASSERT_NE(definition, nullptr);
    definition->SetCString(kDefDatabaseFullPath, moved.string().c_str());
    AlertLog::Clear();
    EXPECT_EQ(StartMergeWithOutput(kMergeResultMergeCurrentDocument, -1), 0);
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_EQ(GetRunState(), kMergeRunSetUp);
    EXPECT_EQ(LastRange(), 3);
}

}  // namespace
