// The document setup and the document's record definition, through the engine compiled into the
// test program as the data-merge plug-in compiles it (started as it starts: preferences, vendor
// folder, the user's "Record Definitions"), with the model plug-in keeping the records of real
// documents: the attached data source rebuilt and written back, the setup record and definition
// text stored with documents, the definition a document names or carries installed, and the
// definitions written to a requester's path. Request 546 goes to the data-merge plug-in itself.
#include "BareDocument.h"
#include "CAlert.h"
#include "CurrentDefinition.h"
#include "CurrentDefinitionState.h"
#include "DataConnection.h"
#include "DataSource.h"
#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "DialogHelpers.h"
#include "DocumentSetup.h"
#include "EngineState.h"
#include "EngineStateReset.h"
#include "FileChoosers.h"
#include "GetNameDialog.h"
#include "GetNameRequest.h"
#include "HostFixture.h"
#include "IDocument.h"
#include "IndexScan.h"
#include "ItemDataBlocks.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "TagBlocks.h"
#include "TestHelpers.h"
#include "VendorFolder.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_helpers::P;
using testing_helpers::ReadFile;

std::string Str(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// A comma-separated definition of the fields Key and Name, keyed on Key, with extra lines.
std::string TextDefinition(const std::string& name, const std::string& extra = std::string()) {
    return "\"" + name + "\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n" + extra +
           "\t1 fileType;\r\n\t10 recordDelimiter;\r\n\t1:Key, 2:Name fieldName;\r\n\t\"Key\" keyField;\r\n";
}

class DocumentSetupTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), PlugIn("VRQ Plexora Pro"),
                Module("VRQ ODBC Data Module")};
    }
    void TearDown() override {
        StopEngine();
        HostFixture::TearDown();
    }

    fs::path VendorFolder() const { return fRoot / "UserData" / "Velmora"; }
    fs::path DefinitionsFile() const { return VendorFolder() / "PX Tag Display" / "Record Definitions"; }
    fs::path IndexFolder() const { return VendorFolder() / "PX Tag Display" / "Index Files"; }

    std::string WriteData(const std::string& name, const std::string& bytes) const {
        const fs::path path = fRoot / "Data" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path.string();
    }

    // Starts the test program's engine on the user's definitions file holding `text`; the
    // built-in-definition option (3129) as given. The first definition of the file is current.
    void StartEngine(const std::string& text, bool useBuiltIn = false) {
        StopEngine();
        fs::create_directories(DefinitionsFile().parent_path());
        std::ofstream(DefinitionsFile(), std::ios::binary | std::ios::trunc) << text;
        InitEngineState();
        InitIndexScanState();
        InitDataSourceState();
        InitDataConnectionState();
        DetectConfigFolder();
        ASSERT_EQ(LoadPrefsFile(), 0);
        MainPrefs.Set(kPrefUseBuiltInDefinition, uint8(useBuiltIn ? 1 : 0));
        MainPrefs.Set(kPrefMaxIndexFiles, uint32(100));
        ASSERT_EQ(AllocateIndexHeaderBuffer(0), 0);
        unsigned char name[kRecordNameSize] = {};
        uint8 flag = 0;
        ASSERT_EQ(LoadRecordDefinitions(false, &flag, name, 0), 0);
        fStarted = true;
        AlertLog::Clear();
    }
    void StopEngine() {
        if (!fStarted) return;
        (void)ShutDownDataSources(0);
        FreeDataConnectionState();
        (void)FreeRecordDefinitions(0);
        FreeIndexScanState();
        FreeEngineState();
        fStarted = false;
    }

    // The tests here give each document the records they are about.
    static IDocument* NewBareDocument() { return testing_helpers::NewBareDocument(); }
    static RecordDefinition* Find(const std::string& name) {
        RecordDefinition* definition = nullptr;
        (void)FindDefinitionByName(P(name), &definition, 0);
        return definition;
    }
    static std::string CurrentName() { return Str(GetCurrentDefinitionName()); }
    static std::string SetupName() { return Str(gEngineState.CurrentSetupRecord + kSetupRecordDefinitionName); }
    static void SetSetupName(const std::string& name) {
        PStrCopyLimited(gEngineState.CurrentSetupRecord + kSetupRecordDefinitionName, P(name),
                        kSetupRecordDefinitionNameSize);
    }

    // The document's stored records: the setup record's definition name ("<none>" without one)
    // and the definition text ("<none>").
    static std::string StoredSetupName(IDocument* document) {
        unsigned char record[kSetupRecordSize] = {};
        if (!AccessDocumentSetupRecord(document, kItemDataRead, record, kProductModeMerge)) return "<none>";
        return Str(record + kSetupRecordDefinitionName);
    }
    static std::string StoredText(IDocument* document) {
        MemoryHandle text = nullptr;
        if (!AccessDocumentDefinitionText(document, kItemDataRead, &text, kProductModeMerge) || !text) return "<none>";
        std::string bytes(static_cast<const char*>(*text), static_cast<size_t>(GetMemoryHandleSize(text)));
        FreeMemoryHandle(text);
        return bytes;
    }
    // Gives the document a setup record naming `name` (none for "") and the definition text `text`
    // (none for ""), as another user's session would have left them.
    static void GiveDocument(IDocument* document, const std::string& name, const std::string& text) {
        ASSERT_EQ(InSequence([&] {
                      if (!name.empty()) {
                          unsigned char record[kSetupRecordSize] = {};
                          PStrCopyLimited(record + kSetupRecordDefinitionName, P(name), kSetupRecordDefinitionNameSize);
                          EXPECT_TRUE(AccessDocumentSetupRecord(document, kItemDataWrite, record, kProductModeMerge));
                      }
                      if (!text.empty()) {
                          MemoryHandle handle = AllocateMemoryHandle(0);
                          ASSERT_EQ(AppendToMemoryHandle(text.data(), handle, int32(text.size())), 0);
                          EXPECT_TRUE(AccessDocumentDefinitionText(document, kItemDataWrite, &handle, kProductModeMerge));
                          FreeMemoryHandle(handle);
                      }
                  }),
                  kSuccess);
    }
    std::vector<std::string> AlertTexts() const {
        std::vector<std::string> texts;
        for (const AlertRecord& alert : AlertLog::Entries()) texts.push_back(alert.text);
        return texts;
    }

    bool fStarted = false;
};

// ---- The attached data source ----------------------------------------------------------------

TEST_F(DocumentSetupTest, AMissingIndexIsRebuiltFromTheDataFileAndNamedInTheStoredDefinition) {
    const std::string data = WriteData("shop.csv", "a1,Apple\nb2,Pear\n");
    const std::string gone = (IndexFolder() / "Shop").string();
    // Option 3129 gives new index files unique names: the new one is not the old one's.
    StartEngine(TextDefinition("Shop", "\t\"" + gone + "\" databasePath;\r\n\t\"" + data + "\" databaseFullPath;\r\n"),
                true);
    ASSERT_FALSE(fs::exists(gone));
    GetDefinitionSet()->dirty = 0;

    RecordDefinition* definition = Find("Shop");
    ASSERT_EQ(ReindexAttachedDataIfNeeded(P("Shop"), &definition, 0), 0);
    ASSERT_EQ(definition, Find("Shop")) << "the caller's pointer follows the write-back";
    const std::string index = definition->CString(kDefDatabasePath);
    EXPECT_TRUE(fs::is_regular_file(index)) << index;
    EXPECT_EQ(fs::path(index).parent_path(), IndexFolder());
    EXPECT_NE(index, gone);
    EXPECT_EQ(std::string(definition->CString(kDefDatabaseFullPath)), data);
    EXPECT_EQ(GetDefinitionSet()->dirty, 1) << "the idle task saves the new paths";
    EXPECT_TRUE(AlertLog::Entries().empty());

    // With the index present nothing is opened, and the definition is left as it is.
    (void)CloseAllDataSources(0);
    GetDefinitionSet()->dirty = 0;
    EXPECT_EQ(ReindexAttachedDataIfNeeded(P("Shop"), &definition, 0), 0);
    EXPECT_EQ(CountOpenDataSources(), 0);
    EXPECT_EQ(GetDefinitionSet()->dirty, 0);
}

// An index whose data file is gone (moved away) while the definition's stored data file is there
// is given up for that file: a new index is built for it without a question, and the stored
// definition names both.
TEST_F(DocumentSetupTest, AnIndexWhoseDataFileIsGoneSwitchesToTheStoredDataFile) {
    const std::string first = WriteData("first.csv", "a1,Apple\n");
    const std::string gone = (IndexFolder() / "Shop").string();
    StartEngine(TextDefinition("Shop", "\t\"" + gone + "\" databasePath;\r\n\t\"" + first + "\" databaseFullPath;\r\n"),
                true);
    RecordDefinition* definition = Find("Shop");
    ASSERT_EQ(ReindexAttachedDataIfNeeded(P("Shop"), &definition, 0), 0);
    const std::string firstIndex = definition->CString(kDefDatabasePath);
    ASSERT_TRUE(fs::is_regular_file(firstIndex));
    (void)CloseAllDataSources(0);
    auto indexedFile = [](const std::string& index) {
        std::ifstream in(index, std::ios::binary);
        std::string header(256 + 1024, '\0');
        in.read(&header[0], static_cast<std::streamsize>(header.size()));
        return std::string(header.c_str() + 256);
    };
    ASSERT_EQ(indexedFile(firstIndex), first);

    SCOPED_TRACE("the index's data file is there: nothing is opened");
    EXPECT_EQ(UseAlternateDataFileIfMissing(P("Shop"), &definition, 0), 0);
    EXPECT_EQ(CountOpenDataSources(), 0);

    SCOPED_TRACE("the data file is gone and the stored data file is not there either: nothing is opened");
    fs::remove(first);
    const std::string second = (fRoot / "Data" / "second.csv").string();
    definition->SetCString(kDefDatabaseFullPath, second.c_str());
    EXPECT_EQ(UseAlternateDataFileIfMissing(P("Shop"), &definition, 0), 0);
    EXPECT_EQ(CountOpenDataSources(), 0);
    EXPECT_EQ(std::string(definition->CString(kDefDatabasePath)), firstIndex);

    SCOPED_TRACE("the stored data file is there: it is indexed and named");
    WriteData("second.csv", "b2,Pear\n");
    GetDefinitionSet()->dirty = 0;
    EXPECT_EQ(UseAlternateDataFileIfMissing(P("Shop"), &definition, 0), 0);
    ASSERT_EQ(definition, Find("Shop"));
    const std::string index = definition->CString(kDefDatabasePath);
    EXPECT_TRUE(fs::is_regular_file(index)) << index;
    EXPECT_EQ(indexedFile(index), second);
    EXPECT_EQ(std::string(definition->CString(kDefDatabaseFullPath)), second);
    EXPECT_EQ(GetDefinitionSet()->dirty, 1);
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_EQ(UseAlternateDataFileIfMissing(P("Shop"), &definition, 7), 7);
}

TEST_F(DocumentSetupTest, NoReindexWithoutADataFileOrForAModuleDefinition) {
    const std::string missingData = (fRoot / "Data" / "gone.csv").string();
    StartEngine(TextDefinition("NoData", "\t\"" + missingData + "\" databaseFullPath;\r\n") +
                "\"Odbc\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t1 dataAccessMode;\r\n"
                "\t\"x.sqlite\" odbcDataSourceName;\r\n\t\"" +
                WriteData("odbc.csv", "a,b\n") + "\" databaseFullPath;\r\n");
    for (const char* name : {"NoData", "Odbc"}) {
        SCOPED_TRACE(name);
        RecordDefinition* definition = Find(name);
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(ReindexAttachedDataIfNeeded(P(name), &definition, 0), 0);
        EXPECT_EQ(std::string(Find(name)->CString(kDefDatabasePath)), "");
    }
    EXPECT_EQ(CountOpenDataSources(), 0);
    RecordDefinition* none = nullptr;
    EXPECT_EQ(ReindexAttachedDataIfNeeded(P("NoData"), &none, 0), 0);
    EXPECT_EQ(ReindexAttachedDataIfNeeded(P("NoData"), nullptr, 7), 7);
}

// A login prompt that changed the settings (here the source as the module's prompt left it) is
// written back and the front document's setup stored; the same settings write nothing.
TEST_F(DocumentSetupTest, AChangedLoginIsWrittenBackAndAnUnchangedOneWritesNothing) {
    StartEngine("\"Db\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t1 dataAccessMode;\r\n"
                "\t\"shop\" odbcDataSourceName;\r\n\t\"ann\" odbcUserId;\r\n");
    IDocument* document = NewBareDocument();
    ASSERT_NE(document, nullptr);
    OpenDataSource source{};
    int connection = 0;
    source.odbcConnection = &connection;
    PStrCopy(source.odbc.dataSourceName, P("shop"));
    PStrCopy(source.odbc.userId, P("ann"));

    GetDefinitionSet()->dirty = 0;
    RecordDefinition* definition = nullptr;
    EXPECT_EQ(SyncDefinitionWithDataSource(P("Db"), &source, &definition, 0), 0);
    EXPECT_EQ(definition, Find("Db"));
    EXPECT_EQ(GetDefinitionSet()->dirty, 0);
    EXPECT_EQ(StoredSetupName(document), "<none>");

    PStrCopy(source.odbc.password, P("new-pw"));
    EXPECT_EQ(SyncDefinitionWithDataSource(P("Db"), &source, &definition, 0), 0);
    ASSERT_EQ(definition, Find("Db"));
    EXPECT_EQ(Str(definition->Text(kDefOdbcPassword)), "new-pw");
    EXPECT_EQ(Str(definition->Text(kDefOdbcUserId)), "ann");
    EXPECT_EQ(GetDefinitionSet()->dirty, 1);
    EXPECT_EQ(StoredSetupName(document), "Db");
    // The document carries the definition, but never its password.
    const std::string text = StoredText(document);
    EXPECT_NE(text.find("\"Db\" recordDefinition;"), std::string::npos) << text;
    EXPECT_EQ(text.find("odbcPassword"), std::string::npos) << text;
    EXPECT_EQ(text.find("new-pw"), std::string::npos);
    std::memset(&source.odbc, 0, sizeof source.odbc);
}

// ---- The setup stored with documents ---------------------------------------------------------

// The user opens the current definition's data source with a data file: the index is built, the
// definition names it and the file, and the front document's setup names the definition.
// The definition names an index that is gone while its data file is there: the count opens the
// source without dialogs, builds a new index from the stored data file (the old index's source is
// the one being built and must survive the old index's deletion), writes the new paths back and
// counts the records, leaving out the trailing ones without data.
TEST_F(DocumentSetupTest, TheRecordCountRebuildsAMissingIndexFromTheStoredDataFileAndWritesItBack) {
    const std::string data = WriteData("shop.csv", "a1,Apple\nb2,Pear\nc3,Fig\n,\n,\n");
    const std::string gone = (IndexFolder() / "Shop").string();
    StartEngine(TextDefinition("Shop", "\t\"" + gone + "\" databasePath;\r\n\t\"" + data + "\" databaseFullPath;\r\n"));
    SelectCurrentDefinition(P("Shop"));
    ASSERT_FALSE(fs::exists(gone));

    int32 count = -1;
    int16 answer = 9, dataType = -1;
    ASSERT_EQ(GetDataSourceRecordCount(true, &count, &answer, &dataType), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(dataType, 0);
    const std::string index = Find("Shop")->CString(kDefDatabasePath);
    EXPECT_TRUE(fs::is_regular_file(index)) << index;
    EXPECT_EQ(std::string(Find("Shop")->CString(kDefDatabaseFullPath)), data);
    EXPECT_EQ(CountOpenDataSources(), 1);
    EXPECT_TRUE(AlertLog::Entries().empty());

    // Counted again from the open source; a status passed nowhere, outputs only.
    count = -1;
    ASSERT_EQ(GetDataSourceRecordCount(true, &count, &answer, nullptr), 0);
    EXPECT_EQ(count, 3);
}

// The same loss with the data file chosen in the dialog: the definition names no data file, the
// open asks for one and builds the index of the file the user picked.
TEST_F(DocumentSetupTest, TheRecordCountAsksForTheDataFileOfAMissingIndexWhenDialogsAreAllowed) {
    const std::string data = WriteData("shop.csv", "a1,Apple\nb2,Pear\n");
    const std::string gone = (IndexFolder() / "Shop").string();
    StartEngine(TextDefinition("Shop", "\t\"" + gone + "\" databasePath;\r\n"));
    SelectCurrentDefinition(P("Shop"));
    FileChoosers::QueueChoice(data);

    int32 count = -1;
    int16 answer = 9;
    ASSERT_EQ(GetDataSourceRecordCount(false, &count, &answer, nullptr), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(fs::is_regular_file(Find("Shop")->CString(kDefDatabasePath)));
    EXPECT_EQ(std::string(Find("Shop")->CString(kDefDatabaseFullPath)), data);
}

// What the count gives when there is nothing to count: missing outputs, a definition without a
// source, a data file that is gone and no current definition.
TEST_F(DocumentSetupTest, TheRecordCountIsZeroWithoutASourceAndGivesTheOpensStatus) {
    const std::string gone = (IndexFolder() / "Lost").string();
    const std::string goneData = (fRoot / "Data" / "lost.csv").string();
    StartEngine(TextDefinition("Empty") +
                TextDefinition("Lost", "\t\"" + gone + "\" databasePath;\r\n\t\"" + goneData + "\" databaseFullPath;\r\n"));
    SelectCurrentDefinition(P("Empty"));
    int32 count = -1;
    int16 answer = 9;
    EXPECT_EQ(GetDataSourceRecordCount(true, &count, nullptr, nullptr), 0);
    EXPECT_EQ(count, -1) << "without the answer output nothing is done";
    EXPECT_EQ(GetDataSourceRecordCount(true, nullptr, &answer, nullptr), 0);
    EXPECT_EQ(answer, 0) << "the answer is set even without a count output";

    // A definition that names no source: nothing opens, the user is not asked.
    answer = 9;
    EXPECT_EQ(GetDataSourceRecordCount(true, &count, &answer, nullptr), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(answer, kOpenAnswerNothing);

    // Index and data file both gone: the open's status, count 0, the definition untouched.
    SelectCurrentDefinition(P("Lost"));
    count = -1;
    EXPECT_EQ(GetDataSourceRecordCount(true, &count, &answer, nullptr), kDataFileMissing);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(std::string(Find("Lost")->CString(kDefDatabasePath)), gone);

    SelectCurrentDefinition(P(""));
    count = -1;
    EXPECT_EQ(GetDataSourceRecordCount(true, &count, &answer, nullptr), 0);
    EXPECT_EQ(count, 0);
    AlertLog::Clear();  // the failed open told the user; what it said is the open's business
}

TEST_F(DocumentSetupTest, OpeningTheCurrentDataSourceStoresWhatWasOpenedAndTheSetup) {
    StartEngine(TextDefinition("Shop"));
    SelectCurrentDefinition(P("Shop"));
    IDocument* document = NewBareDocument();
    const std::string data = WriteData("shop.csv", "a1,Apple\n");
    int16 failed = 9;
    EXPECT_EQ(OpenCurrentDataSource(&failed, 0, data.c_str()), 0);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(fs::is_regular_file(Find("Shop")->CString(kDefDatabasePath)));
    EXPECT_EQ(std::string(Find("Shop")->CString(kDefDatabaseFullPath)), data);
    EXPECT_EQ(StoredSetupName(document), "Shop");
    EXPECT_EQ(OpenCurrentDataSource(&failed, 5, nullptr), 5);
    EXPECT_EQ(failed, 0);
}

// The definition works with first.csv; the user opens its source again and picks other.csv: that
// file is opened, counted and named by the definition, also in the user's file after a restart.
TEST_F(DocumentSetupTest, OpeningAgainWithAnotherFileChosenUsesAndKeepsThatFile) {
    const std::string first = WriteData("first.csv", "a1,Apple\nb2,Pear\n");
    const std::string other = WriteData("other.csv", "x1,Fig\ny2,Kiwi\nz3,Plum\n");
    StartEngine(TextDefinition("Shop"));
    SelectCurrentDefinition(P("Shop"));
    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);  // what start-up changed
    int16 failed = 9;
    ASSERT_EQ(OpenCurrentDataSource(&failed, 0, first.c_str()), 0);
    int32 count = -1;
    int16 answer = 9;
    ASSERT_EQ(GetDataSourceRecordCount(true, &count, &answer, nullptr), 0);
    ASSERT_EQ(count, 2);

    // The front document carries the setup: it takes the file chosen too.
    MainPrefs.Set(kPrefStoreDefinitionText, uint8(1));
    IDocument* front = NewBareDocument();
    ASSERT_EQ(DocumentManager::GetFrontDocument(), front);
    FileChoosers::QueueChoice(other);
    EXPECT_EQ(OpenCurrentDataSource(&failed, 0, nullptr), 0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(std::string(Find("Shop")->CString(kDefDatabaseFullPath)), other);
    EXPECT_NE(StoredText(front).find(other), std::string::npos) << StoredText(front);
    EXPECT_EQ(StoredText(front).find(first), std::string::npos) << StoredText(front);
    ASSERT_EQ(GetDataSourceRecordCount(true, &count, &answer, nullptr), 0);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(AlertLog::Entries().empty());
    const std::string index = Find("Shop")->CString(kDefDatabasePath);

    // A chooser the user cancels opens nothing and leaves the definition as it was.
    FileChoosers::QueueCancel();
    EXPECT_EQ(OpenCurrentDataSource(&failed, 0, nullptr), 0);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(std::string(Find("Shop")->CString(kDefDatabaseFullPath)), other);
    EXPECT_EQ(std::string(Find("Shop")->CString(kDefDatabasePath)), index);

    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    StartEngine(ReadFile(DefinitionsFile()));
    SelectCurrentDefinition(P("Shop"));
    EXPECT_EQ(std::string(Find("Shop")->CString(kDefDatabaseFullPath)), other);
    EXPECT_EQ(std::string(Find("Shop")->CString(kDefDatabasePath)), index);
    count = -1;
    ASSERT_EQ(GetDataSourceRecordCount(true, &count, &answer, nullptr), 0);
    EXPECT_EQ(count, 3);
}


// The user picks other.csv on a reopen, but its index is never built: the user answers Abort at
// the layout question, or the build fails. The definition keeps first.csv, whose records the next
// open counts again.
TEST_F(DocumentSetupTest, AReopenWhoseBuildIsAbortedOrFailsKeepsTheDataFileItHad) {
    const std::string first = WriteData("first.csv", "a1,Apple\nb2,Pear\n");
    StartEngine(TextDefinition("Shop"));
    SelectCurrentDefinition(P("Shop"));
    int16 failed = 9;
    ASSERT_EQ(OpenCurrentDataSource(&failed, 0, first.c_str()), 0);
    struct Case {
        const char* what;
        std::string data;
        bool checkLayout;
        int16 status;
    };
    const Case cases[] = {
        {"Abort at the layout question", "x1\tFig\ny2\tKiwi\nz3\tPlum\n", true, 0},
        {"a record of too many fields", "x1" + std::string(1500, ',') + "\n", false, kTooManyFields},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string other = WriteData("other.csv", c.data);
        MainPrefs.Set(kPrefCheckDataFileLayout, uint8(c.checkLayout ? 1 : 0));
        if (c.checkLayout) AlertLog::QueueAnswer(2);
        FileChoosers::QueueChoice(other);
        EXPECT_EQ(OpenCurrentDataSource(&failed, 0, nullptr), c.status);
        EXPECT_EQ(failed, 1);
        EXPECT_EQ(std::string(Find("Shop")->CString(kDefDatabaseFullPath)), first);
        AlertLog::Clear();
        MainPrefs.Set(kPrefCheckDataFileLayout, uint8(0));
        int32 count = -1;
        int16 answer = 9;
        EXPECT_EQ(GetDataSourceRecordCount(true, &count, &answer, nullptr), 0);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(std::string(Find("Shop")->CString(kDefDatabaseFullPath)), first);
    }
}

// A file that cannot be indexed (a device, a pipe), offered on a reopen by a requester's path or
// picked in the chooser, is refused with the reason named before anything changes: the
// definition keeps its data file and its index, and still counts its records.
TEST_F(DocumentSetupTest, AReopenWithAFileThatCannotBeIndexedLeavesTheWorkingSourceAlone) {
    const std::string first = WriteData("first.csv", "a1,Apple\nb2,Pear\n");
    const std::string pipe = (fs::path(first).parent_path() / "pipe.csv").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    StartEngine(TextDefinition("Shop"));
    SelectCurrentDefinition(P("Shop"));
    int16 failed = 9;
    ASSERT_EQ(OpenCurrentDataSource(&failed, 0, first.c_str()), 0);
    const std::string index = Find("Shop")->CString(kDefDatabasePath);
    ASSERT_TRUE(fs::is_regular_file(index));

    unsigned char param[256] = {0};
    unsigned char* const engineParam = gEngineState.MessageParamText;
    gEngineState.MessageParamText = param;
    struct Case {
        const char* what;
        std::string given;   // the requester's path
        std::string chosen;  // picked in the chooser (asked for when the given path is missing)
    };
    const Case cases[] = {
        {"a requester's pipe", pipe, ""},
        {"a requester's device", "/dev/zero", ""},
        {"a pipe picked in the chooser", (fs::path(first).parent_path() / "gone.csv").string(), pipe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        param[0] = 0;
        if (!c.chosen.empty()) FileChoosers::QueueChoice(c.chosen);
        EXPECT_EQ(OpenCurrentDataSource(&failed, 0, c.given.c_str()), kFileReadOpenError);
        EXPECT_EQ(failed, 1);
        EXPECT_NE(Str(param).find("not a regular file"), std::string::npos) << Str(param);
        EXPECT_EQ(std::string(Find("Shop")->CString(kDefDatabaseFullPath)), first);
        EXPECT_EQ(std::string(Find("Shop")->CString(kDefDatabasePath)), index);
        EXPECT_TRUE(fs::is_regular_file(index));
        int32 count = -1;
        int16 answer = 9;
        EXPECT_EQ(GetDataSourceRecordCount(true, &count, &answer, nullptr), 0);
        EXPECT_EQ(count, 2);
    }
    gEngineState.MessageParamText = engineParam;
    AlertLog::Clear();
}
// A rules edit request (2021, as the rules plug-in sends it) stores the setup with the front
// document: the data-merge plug-in's current definition's setup record and text land in it.
TEST_F(DocumentSetupTest, ARulesEditRequestStoresTheSetupWithTheFrontDocument) {
    IDocument* document = NewBareDocument();
    TGPXModuleRequest block(kModuleAbsentResult, kReqUpdateDefinitionWithoutRules);
    InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXPLEXORAMODULE);
    ASSERT_TRUE(module);
    module->HandleRequest(block.Bytes());
    EXPECT_EQ(block.GetResult(), 0);
    EXPECT_EQ(StoredSetupName(document), "Default Definition");
    EXPECT_EQ(StoredText(document).rfind("\"Default Definition\" recordDefinition;", 0), 0u);
}

TEST_F(DocumentSetupTest, StoringLeavesADocumentSetUpWithAnotherDefinitionOrDuringABatchRun) {
    StartEngine(TextDefinition("Shop"));
    ASSERT_EQ(CurrentName(), "Default Definition");
    SelectCurrentDefinition(P("Shop"));
    IDocument* document = NewBareDocument();

    SetSetupName("Other");
    StoreSetupWithDocument(document);
    EXPECT_EQ(StoredSetupName(document), "<none>");
    EXPECT_EQ(StoredText(document), "<none>");

    SetSetupName("");
    gEngineState.CatalogRunOptions[kStoreSuppressedOption] = 1;
    StoreSetupWithDocument(document);
    EXPECT_EQ(StoredSetupName(document), "<none>");
    gEngineState.CatalogRunOptions[kStoreSuppressedOption] = 0;

    MainPrefs.Set(kPrefStoreDefinitionText, uint8(1));
    StoreSetupWithDocument(document);
    EXPECT_EQ(StoredSetupName(document), "Shop");
    EXPECT_EQ(StoredText(document).rfind("\"Shop\" recordDefinition;", 0), 0u) << StoredText(document);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// The current definition cannot be exported (its name names nothing in the set): a text of the
// definition the document's record names stays, any other goes.
TEST_F(DocumentSetupTest, WithoutAnExportATextOfTheRecordsDefinitionStaysAndAnyOtherGoes) {
    StartEngine(TextDefinition("Shop"));
    MainPrefs.Set(kPrefStoreDefinitionText, uint8(1));
    struct Case {
        const char* carried;
        bool kept;
    };
    for (const Case& c : {Case{"Gone", true}, Case{"Other", false}}) {
        SCOPED_TRACE(c.carried);
        IDocument* document = NewBareDocument();
        const std::string text = TextDefinition(c.carried);
        GiveDocument(document, "", text);
        SetCurrentDefinitionName(P("Gone"));
        SetSetupName("");
        StoreSetupWithDocument(document);
        EXPECT_EQ(StoredSetupName(document), "Gone");
        EXPECT_EQ(StoredText(document), c.kept ? text : "<none>");
    }
}

// The small request helpers: a delimiter change of the current definition (empty name) also
// stores the setup with the front document; an import from a path asks the palette to reload.
TEST_F(DocumentSetupTest, DelimiterChangeOfTheCurrentDefinitionAndImportFromAPath) {
    StartEngine(TextDefinition("Shop") + TextDefinition("Other"));
    SelectCurrentDefinition(P("Shop"));
    IDocument* document = NewBareDocument();
    EXPECT_EQ(SetDefinitionRecordDelimiter(P(""), kRecordDelimiterDetect), 0);
    EXPECT_EQ(Find("Shop")->Get(kDefRecordDelimiter), kRecordDelimiterDetect);
    EXPECT_NE(Find("Other")->Get(kDefRecordDelimiter), kRecordDelimiterDetect);
    EXPECT_EQ(StoredSetupName(document), "Shop");
    EXPECT_EQ(SetDefinitionRecordDelimiter(P("Nowhere"), kRecordDelimiterCR), 0);

    const std::string file = WriteData("import.ddf", TextDefinition("Imported"));
    gEngineState.PaletteReloadPending = 0;
    EXPECT_EQ(ImportRecordDefinitionsFromPath(file.c_str()), 0);
    EXPECT_NE(Find("Imported"), nullptr);
    EXPECT_EQ(gEngineState.PaletteReloadPending, 1);
    EXPECT_EQ(Str(GetActiveDDFName()), CurrentName());
    EXPECT_FALSE(WarnIfDataPreviewActive(1));
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// With no current definition there is nothing to read: the delimiter change and the write-back
// after an open change no definition and name no missing definition in the front document.
TEST_F(DocumentSetupTest, WithoutACurrentDefinitionNoEditIsTakenAsDone) {
    StartEngine(TextDefinition("Shop"));
    SetCurrentDefinitionName(P("Gone"));
    IDocument* document = NewBareDocument();
    GetDefinitionSet()->dirty = 0;
    const int16 delimiter = Find("Shop")->Get(kDefRecordDelimiter);
    for (const char* name : {"", "Shop"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SetDefinitionRecordDelimiter(P(name), kRecordDelimiterCR), 0);
    }
    EXPECT_EQ(Find("Shop")->Get(kDefRecordDelimiter), delimiter);

    OpenDataSource source{};
    int connection = 0;
    source.odbcConnection = &connection;
    PStrCopy(source.odbc.dataSourceName, P("shop"));
    RecordDefinition* definition = Find("Shop");
    EXPECT_EQ(SyncDefinitionWithDataSource(P("Shop"), &source, &definition, 0), 0);
    EXPECT_EQ(Str(Find("Shop")->Text(kDefOdbcDataSourceName)), "");

    EXPECT_EQ(GetDefinitionSet()->dirty, 0);
    EXPECT_EQ(StoredSetupName(document), "<none>");
    EXPECT_EQ(StoredText(document), "<none>");
}

// ---- The definition a document names or carries ---------------------------------------------

TEST_F(DocumentSetupTest, EnsureWritesASetupRecordIntoADocumentWithoutOne) {
    StartEngine(TextDefinition("Shop"));
    SelectCurrentDefinition(P("Shop"));
    EXPECT_EQ(EnsureDocumentDDF(nullptr), 0);  // no document: nothing to do
    IDocument* document = NewBareDocument();
    int16 redraw = 0;
    EXPECT_EQ(EnsureDocumentDDF(&redraw), 0);
    EXPECT_EQ(StoredSetupName(document), "Shop");
    EXPECT_EQ(redraw, 0);
}

// The document names "Carried", which is not installed, and carries it (with paths of its maker
// and an ODBC password line): the user is asked; yes installs it under its own name without the
// paths and selects it, no stops the caller and changes nothing.
TEST_F(DocumentSetupTest, AMissingCarriedDefinitionIsInstalledOnlyAfterTheUserAgrees) {
    const std::string carried = TextDefinition("Carried", "\t\"/home/maker/x.idx\" databasePath;\r\n"
                                                          "\t\"/home/maker/x.csv\" databaseFullPath;\r\n");
    struct Case {
        int32 answer;
        int16 result;
        bool installed;
    };
    for (const Case& c : {Case{1, 0, true}, Case{2, -1, false}}) {
        SCOPED_TRACE(c.answer);
        StartEngine(TextDefinition("Shop"));
        SelectCurrentDefinition(P("Shop"));
        IDocument* document = NewBareDocument();
        GiveDocument(document, "Carried", carried);
        GetDefinitionSet()->dirty = 0;
        AlertLog::QueueAnswer(c.answer);
        int16 redraw = 0;
        EXPECT_EQ(EnsureDocumentDDF(&redraw), c.result);
        ASSERT_EQ(AlertTexts().size(), 1u);
        EXPECT_EQ(AlertTexts()[0],
                  "This document uses the record definition \"Carried\", which is not installed. Install the copy "
                  "the document carries?");
        RecordDefinition* installed = Find("Carried");
        EXPECT_EQ(installed != nullptr, c.installed);
        EXPECT_EQ(CurrentName(), c.installed ? "Carried" : "Shop");
        EXPECT_EQ(redraw, c.installed ? 1 : 0);
        EXPECT_EQ(GetDefinitionSet()->dirty, c.installed ? 1 : 0);
        if (installed) {
            EXPECT_EQ(std::string(installed->CString(kDefDatabasePath)), "");
            EXPECT_EQ(std::string(installed->CString(kDefDatabaseFullPath)), "");
            EXPECT_TRUE(installed->IsSet(kDefStatementsUnconfirmed));
        }
        ASSERT_EQ(DocumentManager::CloseDocument(document), kSuccess);
    }
}

TEST_F(DocumentSetupTest, EnsureStopsWhenTheNamedDefinitionIsNeitherInstalledNorCarried) {
    StartEngine(TextDefinition("Shop"));
    IDocument* document = NewBareDocument();
    GiveDocument(document, "Lost", "");
    EXPECT_EQ(EnsureDocumentDDF(nullptr), -1);
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"This document uses the record definition \"Lost\", which is not "
                                                      "installed, and the document carries no copy of it."}));
}

// Option 3129: the carried definition comes in silently under the built-in name and is selected;
// its paths are cleared even though its name is the built-in one.
TEST_F(DocumentSetupTest, WithTheBuiltInOptionOpeningInstallsTheCarriedDefinitionUnderTheBuiltInName) {
    StartEngine(TextDefinition("Shop"), true);
    SelectCurrentDefinition(P("Shop"));
    IDocument* document = NewBareDocument();
    GiveDocument(document, "Default Definition",
                 TextDefinition("Default Definition", "\t\"/home/maker/d.csv\" databaseFullPath;\r\n\t\"Sku\" keyField;\r\n"));
    LoadDocumentMergeSetup(document);
    EXPECT_EQ(CurrentName(), "Default Definition");
    EXPECT_EQ(SetupName(), "Default Definition");
    RecordDefinition* installed = Find("Default Definition");
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(Str(installed->Text(kDefKeyField)), "Key");  // the carried one, whose last keyField line wins
    EXPECT_EQ(std::string(installed->CString(kDefDatabaseFullPath)), "");
    EXPECT_EQ(gEngineState.RedrawViewsPending, 1);
    EXPECT_TRUE(AlertLog::Entries().empty());

    // With the option off: a document naming an installed definition selects it; one naming a
    // definition that is not installed leaves message 64 with its name pending (option 3128).
    MainPrefs.Set(kPrefUseBuiltInDefinition, uint8(0));
    IDocument* other = NewBareDocument();
    GiveDocument(other, "Shop", "");
    LoadDocumentMergeSetup(other);
    EXPECT_EQ(CurrentName(), "Shop");
    IDocument* lost = NewBareDocument();
    GiveDocument(lost, "Lost", "");
    MainPrefs.Set(kPrefWarnUnknownDocDefinition, uint8(1));
    LoadDocumentMergeSetup(lost);
    EXPECT_EQ(CurrentName(), "Shop");
    EXPECT_EQ(gEngineState.RunStatus, 64);
    ASSERT_NE(gEngineState.MessageParamText, nullptr);
    EXPECT_EQ(Str(gEngineState.MessageParamText), "Lost");
    gEngineState.RunStatus = 0;
}

// Option 3129 turned on in the preferences: the front document's definition comes in under the
// built-in name through the guarded import (no paths, statements unconfirmed) and is selected; a
// document without one, or no document, selects the built-in definition.
TEST_F(DocumentSetupTest, TurningTheBuiltInOptionOnInstallsTheFrontDocumentsDefinition) {
    StartEngine(TextDefinition("Shop"));
    SelectCurrentDefinition(P("Shop"));
    SetSetupName("Shop");
    InstallFrontDocumentDefinitionAsBuiltIn();
    EXPECT_EQ(CurrentName(), "Default Definition");
    EXPECT_EQ(SetupName(), "");

    SelectCurrentDefinition(P("Shop"));
    IDocument* bare = NewBareDocument();
    InstallFrontDocumentDefinitionAsBuiltIn();
    EXPECT_EQ(CurrentName(), "Default Definition");
    EXPECT_EQ(SetupName(), "Default Definition");
    ASSERT_EQ(DocumentManager::CloseDocument(bare), kSuccess);

    SelectCurrentDefinition(P("Shop"));
    IDocument* document = NewBareDocument();
    GiveDocument(document, "Carried",
                 TextDefinition("Carried", "\t\"/home/maker/d.csv\" databaseFullPath;\r\n\t\"Sku\" keyField;\r\n"));
    InstallFrontDocumentDefinitionAsBuiltIn();
    EXPECT_EQ(CurrentName(), "Default Definition");
    EXPECT_EQ(SetupName(), "Default Definition");
    RecordDefinition* installed = Find("Default Definition");
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(Str(installed->Text(kDefKeyField)), "Key");  // the carried definition's
    EXPECT_EQ(std::string(installed->CString(kDefDatabaseFullPath)), "");
    EXPECT_TRUE(installed->IsSet(kDefStatementsUnconfirmed));
    EXPECT_EQ(gEngineState.RunStatus, 0);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// Option 3129 brings the built-in definition back from every document opened. The user's own
// definition, stored with a document and coming back unchanged, keeps the user's password and
// paths and asks nothing again; one whose statements were changed in the document comes in
// without the password and waits for a yes, keeping only the user's paths (it brings none).
TEST_F(DocumentSetupTest, TheUsersOwnDefinitionComesBackFromADocumentAsItWas) {
    const std::string own = "\"Default Definition\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
                            "\t\"/home/me/own.idx\" databasePath;\r\n\t1 dataAccessMode;\r\n"
                            "\t\"shop\" odbcDataSourceName;\r\n\t\"my-pw\" odbcPassword;\r\n"
                            "\tTRUE \"SELECT 1\" sqlPrologue;\r\n";
    StartEngine(own, true);
    ASSERT_EQ(CurrentName(), "Default Definition");
    IDocument* document = NewBareDocument();
    ASSERT_EQ(SaveSetupToFrontDocument(0), 0);
    const std::string carried = StoredText(document);
    EXPECT_EQ(carried.find("my-pw"), std::string::npos);
    EXPECT_EQ(carried.find("odbcPassword"), std::string::npos);

    LoadDocumentMergeSetup(document);
    RecordDefinition* back = Find("Default Definition");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Str(back->Text(kDefOdbcPassword)), "my-pw");
    EXPECT_EQ(std::string(back->CString(kDefDatabasePath)), "/home/me/own.idx");
    EXPECT_FALSE(back->IsSet(kDefStatementsUnconfirmed));

    std::string changed = carried;
    const std::string::size_type at = changed.find("SELECT 1");
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, 8, "SELECT 2");
    IDocument* other = NewBareDocument();
    GiveDocument(other, "Default Definition", changed);
    LoadDocumentMergeSetup(other);
    back = Find("Default Definition");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Str(back->Text(StatementText(kSqlPrologue))), "SELECT 2");
    EXPECT_EQ(Str(back->Text(kDefOdbcPassword)), "");
    EXPECT_EQ(std::string(back->CString(kDefDatabasePath)), "/home/me/own.idx");
    EXPECT_TRUE(back->IsSet(kDefStatementsUnconfirmed));
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(DocumentSetupTest, ImportingFromADocumentWithoutTextChangesNothing) {
    StartEngine(TextDefinition("Shop"));
    IDocument* document = NewBareDocument();
    GiveDocument(document, "Shop", "");
    GetDefinitionSet()->dirty = 0;
    PMString name("x");
    EXPECT_EQ(ImportDocumentStoredDefinition(document, nullptr, nullptr, &name), -6002);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(ImportDocumentStoredDefinition(nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(GetDefinitionSet()->dirty, 0);

    // With text: installed under its name and written into the target's setup record.
    IDocument* source = NewBareDocument();
    GiveDocument(source, "Carried", TextDefinition("Carried"));
    EXPECT_EQ(ImportDocumentStoredDefinition(source, document, nullptr, &name), 0);
    EXPECT_EQ(name, PMString("Carried"));
    EXPECT_EQ(CurrentName(), "Carried");
    EXPECT_EQ(StoredSetupName(document), "Carried");
}

// The user's import from a document file: a document already open stays open, one opened for the
// import is closed again and the user's front document is front again.
TEST_F(DocumentSetupTest, ImportFromADocumentFileLeavesAnOpenDocumentOpenAndClosesOneItOpened) {
    const std::string file = (fRoot / "carrier.pmh").string();
    {
        // Made in a session without the data-merge plug-in, whose document watch would store its
        // own setup with the document as it is saved.
        const std::vector<std::string> withoutDataMerge = {PlugIn("VRQ Ostrel"), PlugIn("VRQ Plexora Pro")};
        RestartSession(nullptr, &withoutDataMerge);
        IDocument* carrier = DocumentManager::NewDocument();
        GiveDocument(carrier, "Carried", TextDefinition("Carried"));
        ASSERT_EQ(DocumentManager::SaveAsDocument(carrier, file), kSuccess);
        ASSERT_EQ(DocumentManager::CloseDocument(carrier), kSuccess);
        RestartSession();
    }
    StartEngine(TextDefinition("Shop"));
    SelectCurrentDefinition(P("Shop"));
    IDocument* front = NewBareDocument();
    unsigned char name[kRecordNameSize] = {};
    const DialogAnswer keepProposal{{}, true};  // the name dialog proposes the stored name
    DialogManager::QueueAnswer(kTGPXDialogPluginID, kGetNameDialogRsrcID, keepProposal);
    ASSERT_EQ(ImportDDFFromDocument(file.c_str(), 0, name), 0);
    EXPECT_EQ(Str(name), "Carried");
    EXPECT_EQ(DocumentManager::FindDocumentByFile(file), nullptr) << "the document it opened is closed again";
    EXPECT_EQ(DocumentManager::GetFrontDocument(), front);
    EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), 1);
    EXPECT_EQ(CurrentName(), "Carried");
    EXPECT_EQ(StoredSetupName(front), "Carried");

    IDocument* open = DocumentManager::OpenDocument(file);
    ASSERT_NE(open, nullptr);
    DialogManager::QueueAnswer(kTGPXDialogPluginID, kGetNameDialogRsrcID, keepProposal);
    AlertLog::QueueAnswer(1);  // "Carried" exists now: replace it
    ASSERT_EQ(ImportDDFFromDocument(file.c_str(), 0, name), 0);
    EXPECT_EQ(DocumentManager::FindDocumentByFile(file), open);
    EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), 2);
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"A Database Definition named \"Carried\" already exists. Use this "
                                                      "name anyway?"}));

    // The name asked for: Cancel imports nothing; a name typed is the one installed.
    AlertLog::Clear();
    DialogManager::QueueAnswer(kTGPXDialogPluginID, kGetNameDialogRsrcID, DialogAnswer{{}, false});
    EXPECT_EQ(ImportDDFFromDocument(file.c_str(), 0, name), 1);
    EXPECT_EQ(Find("Copy"), nullptr);
    DialogManager::QueueAnswer(kTGPXDialogPluginID, kGetNameDialogRsrcID,
                               DialogAnswer{{{kGetNameEditWidgetID, "Copy"}}, true});
    ASSERT_EQ(ImportDDFFromDocument(file.c_str(), 0, name), 0);
    EXPECT_EQ(Str(name), "Copy");
    EXPECT_EQ(CurrentName(), "Copy");
    EXPECT_NE(Find("Copy"), nullptr);
    EXPECT_TRUE(AlertTexts().empty());

    // A document without a definition, and a file that is no document.
    AlertLog::Clear();
    EXPECT_EQ(ImportDDFFromDocument(WriteData("no.pmh", "not a document").c_str(), 0, name), 1);
    EXPECT_EQ(AlertTexts().size(), 1u);
}

// ---- The definitions written to a requester's path -------------------------------------------

TEST_F(DocumentSetupTest, DefinitionsAreWrittenToARegularFileOnlyAndWholeOrNotAtAll) {
    StartEngine(TextDefinition("Shop"));
    EXPECT_EQ(SaveRecordDefinitionsToPath(""), -1);
    EXPECT_EQ(SaveRecordDefinitionsToPath(nullptr), -1);

    const fs::path out = fRoot / "Out";
    fs::create_directories(out / "folder");
    const fs::path target = out / "saved.txt";
    std::ofstream(target) << "old";
    std::ofstream(out / "rds.tmp") << "someone else's";
    ASSERT_EQ(SaveRecordDefinitionsToPath(target.c_str()), 0);
    EXPECT_EQ(ReadFile(out / "rds.tmp"), "someone else's");
    const std::string saved = ReadFile(target);
    EXPECT_NE(saved.find("\"Shop\" recordDefinition;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Default Definition\" recordDefinition;"), std::string::npos);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "rds.tmp", "saved.txt"})) << "no temporary file left";

    // What is not a regular file is never replaced: a folder, a link (its target stays), a device.
    const fs::path victim = fRoot / "victim.txt";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, out / "link");
    for (const fs::path& refused : {out / "folder", out / "link", fs::path("/dev/null")}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(SaveRecordDefinitionsToPath(refused.c_str()), 48);
    }
    EXPECT_TRUE(fs::is_directory(out / "folder"));
    EXPECT_TRUE(fs::is_symlink(out / "link"));
    EXPECT_EQ(ReadFile(victim), "keep");
    EXPECT_EQ(SaveRecordDefinitionsToPath((out / "missing" / "x.txt").c_str()), 49);
}

// ---- Statements of a definition that came with a document ------------------------------------

// An ODBC definition installed from a document runs its prologue only after a yes: a no, or an
// open that may not ask, runs nothing (the database is not even created); the yes is kept.
TEST_F(DocumentSetupTest, ADocumentsOdbcStatementsRunOnlyAfterTheUserAgrees) {
    const fs::path database = fRoot / "db.sqlite";
    const std::string carried = "\"Remote\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t1 dataAccessMode;\r\n"
                                "\t\"" + database.string() + "\" odbcDataSourceName;\r\n"
                                "\tTRUE \"CREATE TABLE IF NOT EXISTS pwned (x TEXT)\" sqlPrologue;\r\n";
    StartEngine(TextDefinition("Shop"));
    IDocument* document = NewBareDocument();
    GiveDocument(document, "Remote", carried);
    AlertLog::QueueAnswer(1);
    ASSERT_EQ(EnsureDocumentDDF(nullptr), 0);
    ASSERT_TRUE(Find("Remote"));
    AlertLog::Clear();

    OpenDataSource* source = nullptr;
    int16 answer = 0;
    DataSourceOpenOptions quiet;
    quiet.noDialog = true;
    EXPECT_EQ(OpenDefinitionDataSource(Find("Remote"), quiet, &source, &answer, nullptr, nullptr, 0), 0);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(answer, kOpenAnswerNothing);
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"The record definition \"Remote\" came with a document: its data "
                                                      "source is not used until you open it yourself and agree to run "
                                                      "its statements."}));

    AlertLog::Clear();
    AlertLog::QueueAnswer(2);
    EXPECT_EQ(OpenDefinitionDataSource(Find("Remote"), DataSourceOpenOptions(), &source, &answer, nullptr, nullptr, 0),
              0);
    EXPECT_EQ(source, nullptr);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].buttons.size(), 2u);
    EXPECT_FALSE(fs::exists(database) && ReadFile(database).find("pwned") != std::string::npos);
    EXPECT_TRUE(Find("Remote")->IsSet(kDefStatementsUnconfirmed));

    AlertLog::QueueAnswer(1);
    EXPECT_EQ(OpenDefinitionDataSource(Find("Remote"), DataSourceOpenOptions(), &source, &answer, nullptr, nullptr, 0),
              0);
    EXPECT_NE(source, nullptr);
    EXPECT_NE(ReadFile(database).find("pwned"), std::string::npos);
    EXPECT_FALSE(Find("Remote")->IsSet(kDefStatementsUnconfirmed));
    // Once agreed, later opens do not ask again.
    (void)CloseAllDataSources(0);
    AlertLog::Clear();
    EXPECT_EQ(OpenDefinitionDataSource(Find("Remote"), quiet, &source, &answer, nullptr, nullptr, 0), 0);
    EXPECT_NE(source, nullptr);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// The mark that a definition came with a document is kept in the user's file until the yes.
TEST_F(DocumentSetupTest, TheUnconfirmedMarkSurvivesTheDefinitionsFile) {
    StartEngine(TextDefinition("Shop"));
    RecordDefinition* shop = Find("Shop");
    ASSERT_NE(shop, nullptr);
    shop->Set(kDefStatementsUnconfirmed, uint8(1));
    MarkDefinitionSetDirty(GetDefinitionSet());
    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    EXPECT_NE(ReadFile(DefinitionsFile()).find("\tTRUE statementsUnconfirmed;\r\n"), std::string::npos);
    StartEngine(ReadFile(DefinitionsFile()));
    ASSERT_NE(Find("Shop"), nullptr);
    EXPECT_TRUE(Find("Shop")->IsSet(kDefStatementsUnconfirmed));
    EXPECT_FALSE(Find("Default Definition")->IsSet(kDefStatementsUnconfirmed));
}

// Request 546 as another plug-in sends it: the data-merge plug-in writes a setup record naming
// its current definition into the front document that has none.
TEST_F(DocumentSetupTest, Request546EnsuresTheFrontDocumentsDefinition) {
    IDocument* document = NewBareDocument();
    TGPXModuleRequest block(kModuleAbsentResult, kReqEnsureDocumentDefinition);
    // The 368-byte status record, its status an int32 at 0 (RequestRecords.h, whose names clash
    // with the data modules' request layouts in one program).
    alignas(8) unsigned char record[368] = {};
    int32 status = 99;
    std::memcpy(record, &status, sizeof status);
    block.SetArgs(record);
    InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXPLEXORAMODULE);
    ASSERT_TRUE(module);
    module->HandleRequest(block.Bytes());
    std::memcpy(&status, record, sizeof status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(StoredSetupName(document), "Default Definition");
}

}  // namespace
