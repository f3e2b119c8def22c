// The engine's state accessors as the request service, the output hand-off and the data preview
// read them: the merge run record (written here as the engine's steps will write it), the output
// file name of a format code, the preview's extraction record values of the current definition
// over a real data file, and the font inventory's sample text in a document that is saved,
// reopened and undone.
#include "BuildTables.h"
#include "EngineAccessors.h"

#include "AttributeBossList.h"
#include "CAlert.h"
#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "ICommand.h"
#include "IDocument.h"
#include "MainPrefs.h"
#include "MergeRunState.h"
#include "PStrings.h"
#include "PluginFolders.h"
#include "RecordDefinition.h"
#include "TextUtils.h"
#include "TransTables.h"
#include "data/DataEngineFixture.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_helpers::P;
using testing_helpers::Str;

namespace {

// ---- The merge run record ---------------------------------------------------------------------

class RunStateAccessors : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void SetUp() override {
        HostFixture::SetUp();
        ResetMergeRunState();
        gEngineState.PagePassOffset = 0;
        gEngineState.FramePassOffset = 0;
    }
    void TearDown() override {
        ResetMergeRunState();
        HostFixture::TearDown();
    }
};

TEST_F(RunStateAccessors, SequenceCopiesCountOnlyInTheCopiesMode) {
    EditMergeRunState().recordsPerPage = 4;
    for (int32 mode : {0, 1, 3, 4, 5}) {
        SCOPED_TRACE(mode);
        SetLayoutKind(mode);
        int32 copies = -7;
        GetSequenceCopies(&copies);
        EXPECT_EQ(copies, mode == kSequenceCopies ? 4 : 1);
    }
}

TEST_F(RunStateAccessors, RunFieldsReadBackAsTheEngineWroteThem) {
    MergeRunRecord& run = EditMergeRunState();
    run.rangeStartIndex = 9;
    run.firstRecordOffset = 1;
    run.currentRecordIndex = 4;
    run.firstRangeRecord = 10;
    run.lastRangeRecord = 30;
    run.recordsPerPage = 3;
    run.overflowFlag = 1;
    int32 value = 0;
    GetCurrentDataRecordPosition(&value);
    EXPECT_EQ(value, 10);
    GetCurrentRecordNumber(&value);
    EXPECT_EQ(value, 5);
    GetFirstRangeRecord(&value);
    EXPECT_EQ(value, 10);
    GetLastRangeRecord(&value);
    EXPECT_EQ(value, 30);
    int16 flag = 0;
    GetRunOverflowFlag(&flag);
    EXPECT_EQ(flag, 1);

    // The stack subset as request 504 stores it and the run reads it back.
    SetStackWindowStart(19);
    SetStackWindowEnd(40);
    int32 first = 0, last = 0;
    GetStackSubsetFirst(&first);
    GetStackSubsetLast(&last);
    EXPECT_EQ(first, 19);
    EXPECT_EQ(last, 40);

    // The pull walkers' counters, reset when a run starts.
    CountLinkDefinitionErrors();
    CountLinksWithoutData();
    CountLinksWithoutData();
    CountUnmatchedLinks();
    int32 errors = 0, empty = 0, unmatched = 0;
    GetLinkFailureCounts(&errors, &empty, &unmatched);
    EXPECT_EQ(std::vector<int32>({errors, empty, unmatched}), std::vector<int32>({1, 2, 1}));
    ResetLinkFailureCounters();
    GetLinkFailureCounts(&errors, &empty, &unmatched);
    EXPECT_EQ(std::vector<int32>({errors, empty, unmatched}), std::vector<int32>({0, 0, 0}));
}

// A run of three record sets over a two-page template: entries are pages, each group of two
// entries one set. The second page of set 1 is skipped; set 2 is marked empty; the copies list
// names sets 0 and 1 only (set 2 would repeat set 1's number).
TEST_F(RunStateAccessors, RecordSetTableSumsAndPositions) {
    gEngineState.PagePassOffset = 100;
    gEngineState.FramePassOffset = 1000;
    // Without a table: the offsets alone, and the index stands for itself.
    EXPECT_EQ(GetRecordSetRecordSum(0), 100);
    int32 position = 0, back = 0, count = -1;
    GetRecordSetIndexInfo(3, &position, &back);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(back, 3);
    EXPECT_FALSE(GetRecordSetPosition(0, &count));
    EXPECT_EQ(count, -1);

    MergeRunRecord& run = EditMergeRunState();
    run.hasRecordSetTable = true;
    SetBuildTemplatePageCount(2);
    run.recordSetEntries = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}};
    run.recordSetEmpty = {0, 0, 1};
    run.recordSetCopies = {2, 5};

    struct SumCase {
        int32 index;
        int32 text;
    };
    for (const SumCase& c : {SumCase{0, 102}, SumCase{1, 104}, SumCase{2, 109}, SumCase{3, 109}, SumCase{5, 109},
                             SumCase{6, 100}, SumCase{-1, 100}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetRecordSetRecordSum(c.index), c.text);
        EXPECT_EQ(GetRecordSetRecordSumForFrames(c.index), c.text - 100 + 1000);
    }
    // Set 2 no longer empty: it repeats the copies of the set before it.
    run.recordSetEmpty = {0, 0, 0};
    EXPECT_EQ(GetRecordSetRecordSum(5), 100 + 2 + 2 + 5 + 5 + 5);

    // The group of entry 3 (set 1) keeps one page of two.
    ASSERT_TRUE(GetRecordSetPosition(3, &count));
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(GetRecordSetPosition(5, &count));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(GetRecordSetPosition(6, &count));

    GetRecordSetIndexInfo(5, &position, &back);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(back, 1);
    GetRecordSetIndexInfo(3, &position, &back);
    EXPECT_EQ(position, -2);
    back = 77;
    GetRecordSetIndexInfo(6, &position, &back);
    EXPECT_EQ(position, -1);
}

// ---- Output file names -----------------------------------------------------------------------

class OutputFileNames : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void SetUp() override {
        HostFixture::SetUp();
        SetDefaultPrefs(0);
    }
    static std::string Build(const std::string& name, int32 code, const std::string& first, const std::string& second,
                             int16* result) {
        P buffer(name);
        *result = BuildOutputFileName(code, P(first), P(second), buffer.bytes);
        return Str(buffer.bytes);
    }
};

TEST_F(OutputFileNames, SuffixAndExtensionFollowThePreferences) {
    struct Case {
        const char* what;
        int16 place;
        int32 code;
        const char* first;
        const char* second;
        const char* expected;
        int16 result;
    };
    const Case cases[] = {
        {"after the name, both parts", 2, 3, "A", "B", "Job_A-B.pdf", 0},
        {"after the name, second part only", 2, 4, "", "B", "Job_B.ps", 0},
        {"before the name", 1, 1, "A", "", "A_Job.indd", 0},
        {"no suffix place", 0, 3, "A", "B", "Job.pdf", 0},
        {"code 0 adds no extension", 2, 0, "A", "", "Job_A", 0},
        {"a code no row holds, empty rows left", 2, 99, "A", "", "Job_A", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainPrefs.Set(kPrefNamingSuffixPlace, c.place);
        int16 result = -1;
        EXPECT_EQ(Build("Job", c.code, c.first, c.second, &result), c.expected);
        EXPECT_EQ(result, c.result);
    }
    // Every row full and none holding the code: 1, no extension.
    for (int32 row = 0; row < kOutputExtensionRowCount; ++row) {
        MainPrefs.Set(OutputExtensionCode(row), int32(200 + row));
        MainPrefs.SetText(OutputExtensionText(row), P(".x"));
    }
    MainPrefs.Set(kPrefNamingSuffixPlace, int16(2));
    int16 result = -1;
    EXPECT_EQ(Build("Job", 3, "A", "", &result), "Job_A");
    EXPECT_EQ(result, kOutputFormatNotListed);
    EXPECT_EQ(Build("Job", 209, "", "", &result), "Job_.x");
    EXPECT_EQ(result, 0);
}

// A long name is shortened before its extension, at a character boundary: 255 bytes fit, one
// more byte cuts the name, and a two-byte character that would straddle the cut goes whole.
TEST_F(OutputFileNames, ALongNameKeepsItsExtensionAndWholeCharacters) {
    int16 result = -1;
    const std::string base(245, 'n');  // 245 + "_A-B" (4) + ".pdf" (4) = 253
    EXPECT_EQ(Build(base + "xy", 3, "A", "B", &result), base + "xy_A-B.pdf");  // exactly 255
    EXPECT_EQ(result, 0);

    std::string name = Build(base + "xyz", 3, "A", "B", &result);  // one byte past
    EXPECT_EQ(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 4), ".pdf");
    EXPECT_EQ(name, base + "xyz_A-" + ".pdf");

    // "é" (C3 A9) across the cut: the whole character goes, leaving 254 bytes.
    const std::string accented = std::string(250, 'n') + "\xC3\xA9";
    name = Build(accented, 3, "", "", &result);  // 252 + "_" + ".pdf" = 257
    EXPECT_EQ(name, std::string(250, 'n') + ".pdf");
    EXPECT_EQ(name.size(), 254u);
}

// ---- The data preview's values ----------------------------------------------------------------

const char kPreviewDefinitions[] =
    "\"Alpha\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" 7:\"F7\" 42:\"F42\" 123:\"F123\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Seven\" extractionRecord;\r\n\t\t\"F7\" field;\r\n"
    "\t\"FortyTwo\" extractionRecord;\r\n\t\t\"F42\" field;\r\n"
    "\t\"Big\" extractionRecord;\r\n\t\t\"F123\" field;\r\n"
    "\t\"Today\" extractionRecord;\r\n\t\t1 0 0 \"\" magicKey;\r\n"
    "\t\"Shout\" extractionRecord;\r\n\t\t3 \"UPPER\" dataFunction;\r\n"
    "\t\"Person\" extractionRecord;\r\n\t\t\"Name\" field;\r\n";

class PreviewValues : public DataEngineFixture {
protected:
    void SetUp() override {
        DataEngineFixture::SetUp();
        ResetMergeRunState();
        std::string name;
        ASSERT_EQ(LoadDefinitionsFile(kPreviewDefinitions, name), 0);
        ASSERT_EQ(name, "Alpha");
        fDefinition = RefreshCurrentDefinition();
        ASSERT_NE(fDefinition, nullptr);
    }
    void TearDown() override {
        ResetMergeRunState();
        FreeDataSourceState();
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        DataEngineFixture::TearDown();
    }
    int32 IndexOf(const std::string& name) const {
        ExtractionRecord* record = nullptr;
        EXPECT_EQ(FindExtractionRecord(fDefinition, P(name), &record, 0), 0);
        int32 index = -1;
        EXPECT_EQ(FindExtractionRecordIndex(fDefinition, record, &index, 0), 0);
        return index;
    }
    // The definition's data: a comma file of Key, Name, indexed once as the user would choose it.
    void AttachData() {
        OpenDataSource* source = nullptr;
        ASSERT_EQ(OpenCommaData(fDefinition, "people.csv", "k1,Ann\nk2,Bj\xF6rn\nk3,\n", &source), 0);
        ASSERT_NE(source, nullptr);
    }
    RecordDefinition* fDefinition = nullptr;
};

TEST_F(PreviewValues, FieldNumbersArePaddedAndKeywordsNamed) {
    struct Case {
        const char* record;
        const char* numberText;
        const char* value;
    };
    for (const Case& c : {Case{"Seven", "007", ""}, Case{"FortyTwo", "042", ""}, Case{"Big", "123", ""},
                          Case{"Today", "KWD", "Today"}, Case{"Shout", "FNC", "UPPER"}}) {
        SCOPED_TRACE(c.record);
        int32 index = IndexOf(c.record);
        const int32 asked = index;
        unsigned char name[32], numberText[8];
        PMString value("stale");
        int32 flags = 0;
        EXPECT_EQ(GetExtractionValueAt(&index, name, numberText, &value, 0, &flags, false), 0);
        EXPECT_EQ(index, asked);
        EXPECT_EQ(Str(name), c.record);
        EXPECT_EQ(Str(numberText), c.numberText);
        EXPECT_EQ(value.GetUTF8String(), c.value);
        EXPECT_EQ(flags, 0);
    }
    // Past the last record: 0 and index -1; a negative index: 0, outputs cleared; a status: as is.
    int32 index = kMaxExtractionRecords - 1;
    unsigned char name[32] = {3, 'o', 'l', 'd'};
    PMString value("stale");
    EXPECT_EQ(GetExtractionValueAt(&index, name, nullptr, &value, 0, nullptr, false), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(value.GetUTF8String(), "");
    EXPECT_EQ(GetExtractionValueAt(&index, name, nullptr, &value, 0, nullptr, false), 0);
    EXPECT_EQ(index, -1);
    index = kMaxExtractionRecords;  // one past the table
    EXPECT_EQ(GetExtractionValueAt(&index, name, nullptr, &value, 0, nullptr, false), 0);
    EXPECT_EQ(index, -1);
    index = 0;
    name[0] = 3;
    EXPECT_EQ(GetExtractionValueAt(&index, name, nullptr, &value, 17, nullptr, false), 17);
    EXPECT_EQ(name[0], 3);
}

TEST_F(PreviewValues, TheValueIsTheCurrentRecordsField) {
    AttachData();
    int32 index = IndexOf("Person");
    unsigned char name[32], numberText[8];
    PMString value;
    int32 flags = 0;
    EditMergeRunState().currentRecordIndex = 1;
    ASSERT_EQ(GetExtractionValueAt(&index, name, numberText, &value, 0, &flags, false), 0);
    EXPECT_EQ(Str(numberText), "002");
    EXPECT_EQ(value.GetUTF8String(), "Bj\xC3\xB6rn") << "decoded from the platform encoding";
    EXPECT_EQ(flags, 0);

    // A record whose field is empty: the engine's no-data text is not shown, the value is empty.
    EditMergeRunState().currentRecordIndex = 2;
    ASSERT_EQ(GetExtractionValueAt(&index, name, numberText, &value, 0, &flags, false), 0);
    EXPECT_EQ(value.GetUTF8String(), "");
    // Past the last record the engine's no-match text stands.
    EditMergeRunState().currentRecordIndex = 3;
    ASSERT_EQ(GetExtractionValueAt(&index, name, numberText, &value, 0, &flags, false), 0);
    EXPECT_EQ(value.GetUTF8String(), "NOMATCH");

    // With the tables asked for: a table the definition switches on but that is not there.
    EditMergeRunState().currentRecordIndex = 0;
    fDefinition->Set(kDefTransTableFlag1, uint8(1));
    fDefinition->SetText(kDefTransTableName1, P("Latin"));
    EXPECT_EQ(GetExtractionValueAt(&index, name, numberText, &value, 0, &flags, true), kTransTablesNotLoaded);
    std::string tables;
    ASSERT_EQ(GetPluginDataFolder(tables, "TransTable"), 0);
    // A table with a line that is no entry stops the preview rather than showing untranslated data.
    std::ofstream(tables + "/Latin") << "A=B\r\n";
    AlertLog::Clear();
    EXPECT_EQ(GetExtractionValueAt(&index, name, numberText, &value, 0, &flags, true), kTransTablesNotLoaded);
    EXPECT_EQ(AlertLog::Entries().size(), 1u) << "the bad line is reported";
    AlertLog::Clear();
    std::ofstream(tables + "/Latin") << "65\t66\r\n";
    ASSERT_EQ(GetExtractionValueAt(&index, name, numberText, &value, 0, &flags, true), 0);
    EXPECT_EQ(value.GetUTF8String(), "Bnn") << "read through the table";
    ResetImportTransTable();
}

// The same definition reading an ODBC source whose statement the database refuses: the module
// failed, which the flag word's bit 0 tells, and there is no value.
class PreviewValuesOdbc : public PreviewValues {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), Module("VRQ ODBC Data Module")};
    }
};

TEST_F(PreviewValuesOdbc, AModuleFailureSetsTheFlagWord) {
    fDefinition->Set(kDefDataAccessMode, int16(kAccessODBC));
    fDefinition->SetText(kDefOdbcDataSourceName, P((fRoot / "shop.sqlite").string()));
    ExtractionRecord* person = nullptr;
    ASSERT_EQ(FindExtractionRecord(fDefinition, P("Person"), &person, 0), 0);
    ASSERT_NE(person, nullptr);
    person->sqlFragmentFlag = 1;
    PStrCopy(person->sqlFragment, P("SELEC name FRM nowhere"));

    int32 index = IndexOf("Person");
    unsigned char name[32], numberText[8];
    PMString value("stale");
    int32 flags = 0x10;
    ASSERT_EQ(GetExtractionValueAt(&index, name, numberText, &value, 0, &flags, false), 0);
    EXPECT_EQ(flags, 0x10 | kExtractionValueModuleFailure);
    EXPECT_EQ(value.GetUTF8String(), "");
}

// ---- Font samples ------------------------------------------------------------------------------

class FontSamples : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }

    // The sample's three attributes on the run at `index`, as text.
    static std::string SampleAt(const UIDRef& story, int32 index) {
        AttributeBossList overrides;
        if (TextAttrUtils::GetRunAt(story, index, nullptr, nullptr, &overrides) < 0) return "<no run>";
        PMReal real = 0;
        PMString family, style;
        if (!TextAttrUtils::GetReal(overrides, kTextAttrRealValueBoss, &real) ||
            !TextAttrUtils::GetFontFamilyName(overrides, story.GetDataBase(), &family) ||
            !TextAttrUtils::GetString(overrides, kTextAttrFontStyleBoss, &style))
            return "<plain>";
        return std::to_string(real) + " " + family.GetUTF8String() + " " + style.GetUTF8String();
    }

    // The document's family object of `family`, made by applying that font to the story's last
    // character.
    static UID FamilyOf(const UIDRef& story, const char* family) {
        AttributeBossList font;
        const int32 last = TextUtils::GetTotalLength(story) - 2;
        if (!TextAttrUtils::AddFontFamily(font, story.GetDataBase(), PMString(family)) ||
            TextAttrUtils::ApplyAttributes(story, last, 1, font) != kSuccess)
            return kInvalidUID;
        return TextAttrUtils::FindFontFamily(story.GetDataBase(), PMString(family));
    }
};

TEST_F(FontSamples, TheSampleIsSavedReopenedAndUndone) {
    IDocument* document = DocumentManager::NewDocument(PMString("Fonts"));
    ASSERT_NE(document, nullptr);
    IDataBase* db = document->GetDocDataBase();
    const UIDRef story = TextUtils::CreateStory(db, WideString("ab"));
    ASSERT_NE(story.GetUID(), kInvalidUID);
    const UID minion = FamilyOf(story, "Minion Pro");
    ASSERT_TRUE(minion.IsValid());

    int32 position = 1;
    ASSERT_EQ(InsertFontSample(story, &position, minion, PMString("Bold")), 0);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(TextUtils::GetMainText(story), "ai b");
    EXPECT_EQ(SampleAt(story, 1), "1.000000 Minion Pro Bold");
    EXPECT_EQ(SampleAt(story, 2), "1.000000 Minion Pro Bold");
    EXPECT_EQ(SampleAt(story, 0), "<plain>");
    EXPECT_EQ(SampleAt(story, 3), "<plain>");

    const std::string path = (fRoot / "fonts.pmd").string();
    ASSERT_EQ(DocumentManager::SaveAsDocument(document, path), kSuccess);
    ASSERT_EQ(DocumentManager::CloseDocument(document), kSuccess);
    document = DocumentManager::OpenDocument(path);
    ASSERT_NE(document, nullptr);
    const UIDRef reopened = TextUtils::GetNthStory(document->GetDocDataBase(), 0);
    EXPECT_EQ(TextUtils::GetMainText(reopened), "ai b");
    EXPECT_EQ(SampleAt(reopened, 2), "1.000000 Minion Pro Bold");

    // Two steps: the insertion, then its attributes.
    const UID futura = FamilyOf(reopened, "Futura");
    ASSERT_TRUE(futura.IsValid());
    position = 0;
    ASSERT_EQ(InsertFontSample(reopened, &position, futura, PMString("Book")), 0);
    EXPECT_EQ(SampleAt(reopened, 0), "1.000000 Futura Book");
    ASSERT_EQ(UndoManager::Undo(document->GetDocDataBase()), kSuccess);
    EXPECT_EQ(SampleAt(reopened, 0), "<plain>");
    ASSERT_EQ(UndoManager::Undo(document->GetDocDataBase()), kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(reopened), "ai b");

    // A UID that is no font family of the document is refused: the sample stays plain.
    position = 0;
    EXPECT_NE(InsertFontSample(reopened, &position, UID(7), PMString("Book")), 0);
    EXPECT_EQ(TextUtils::GetMainText(reopened), "i ai b");
    EXPECT_EQ(SampleAt(reopened, 0), "<plain>");
    ASSERT_EQ(DocumentManager::CloseDocument(document), kSuccess);

    position = 0;
    EXPECT_EQ(InsertFontSample(UIDRef(), &position, futura, PMString("Book")), kFontSampleNoStory);
    EXPECT_EQ(position, 0);
}

}  // namespace
