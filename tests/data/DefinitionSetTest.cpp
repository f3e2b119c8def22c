// The definition set: start-up through the real plug-in, the user's file with its save through
// "rds.tmp", damaged and unsigned files, export and import of files and of one definition, the
// built-in definition and the lookups of the ring.
//
// Each case runs in a host session with the real plug-ins, whose start-up already loads the
// plug-in's own definitions. The engine compiled into this test program keeps a set of its own,
// which the cases drive directly; both read and write the same "Record Definitions" file.
#include "DefinitionSet.h"
#include "DefinitionBuilder.h"
#include "DefinitionNames.h"
#include "DefinitionsReader.h"

#include "CurrentDefinitionState.h"
#include "EngineState.h"
#include "MainPrefsBlock.h"
#include "FileChoosers.h"
#include "../../core/ModuleRequestService.h"
#include "ModuleRequest.h"
#include "DataEngineFixture.h"
#include "IIdleTask.h"
#include "TestHelpers.h"
#include "MemoryShims.h"
#include "PStrings.h"
#include "RecordDefinition.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testing_helpers::P;
using testing_helpers::Str;
using testing_helpers::ReadFile;

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Definitions text as the user's file holds it. Paths are written with doubled backslashes.
const std::string kAlpha = R"("Alpha" recordDefinition;
	VELMORAJNT signature;
	"/data/alpha.idx" databasePath;
	"/data/alpha.txt" databaseFullPath;
	3:"City", 1:"Name" fieldName;
	"Name" keyField;
	"0102A0FF" ruleSetData2;
	"Crit A" searchCriteria;
		"City" fieldSearch;
			"Paris" string;
	"Ex A" extractionRecord;
		"City" field;
	"Price A" styleRecord;
		TRUE checkPrice;
)";
const std::string kGamma = R"("Gamma" recordDefinition;
	VELMORAJNT signature;
	"Code" keyField;
	"Ex G" extractionRecord;
)";
const std::string kBareDefinition = R"("Bare" recordDefinition;
	VELMORAJNT signature;
	"Id" keyField;
)";

class DefinitionSetTest : public DataEngineFixture {
protected:
    void TearDown() override {
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        DataEngineFixture::TearDown();
    }

    fs::path UserFile() const { return PlugInFolder() / "Record Definitions"; }

    int16 Load(std::string* selected = nullptr) {
        unsigned char name[32] = {0};
        uint8 flag = 1;
        const int16 status = LoadRecordDefinitions(false, &flag, name, 0);
        EXPECT_EQ(flag, 0);
        if (selected) *selected = Str(name);
        return status;
    }
    // The set's definitions in ring order.
    std::vector<std::string> Names() const { return DefinitionNames(); }
    RecordDefinition* Find(const std::string& name) const {
        RecordDefinition* definition = nullptr;
        EXPECT_EQ(FindDefinitionByName(P(name), &definition, 0), 0);
        return definition;
    }
    std::string KeyField(const std::string& name) const {
        RecordDefinition* definition = Find(name);
        return definition ? Str(definition->Text(kDefKeyField)) : "<missing>";
    }
    static std::vector<uint8> RuleSet(const RecordDefinition* definition) {
        const auto* block = static_cast<const uint8*>(definition->RuleSetData2());
        return std::vector<uint8>(block, block + GetMemoryBlockSize(block));
    }
};

// ---- Start-up through the plug-in ----------------------------------------------------------------

TEST_F(DefinitionSetTest, FirstStartCreatesTheUserFileAndTheFirstSaveWritesTheBuiltInDefinition) {
    // The plug-in's start-up made the folders and an empty file; nothing is saved before an idle tick.
    ASSERT_TRUE(fs::exists(UserFile()));
    EXPECT_EQ(fs::file_size(UserFile()), 0u);

    // The empty file loads as a new one would: the built-in definition with its default records.
    std::string selected;
    ASSERT_EQ(Load(&selected), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"Default Definition"});
    EXPECT_EQ(selected, "Default Definition");
    EXPECT_EQ(Str(GetCurrentDefinitionName()), "Default Definition");
    RecordDefinition* builtIn = Find("Default Definition");
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(GetCurrentDefinition(), builtIn);
    EXPECT_EQ(Str(builtIn->Signature()), "VELMORAJNT");
    ASSERT_NE(builtIn->SearchCriteriaAt(0), nullptr);
    EXPECT_EQ(Str(builtIn->SearchCriteriaAt(0)->name), "Default Criteria");
    ASSERT_NE(builtIn->ExtractionRecordAt(0), nullptr);
    EXPECT_EQ(Str(builtIn->ExtractionRecordAt(0)->name), "Default Extraction");
    EXPECT_EQ(builtIn->ExtractionRecordAt(0)->type, 0);
    EXPECT_EQ(builtIn->ExtractionRecordAt(1), nullptr);
    StyleRecord* style = builtIn->StyleRecordAt(0);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(Str(style->name), "Default Price Style");
    EXPECT_EQ(style->checkPrice, 1);
    for (const PriceCurrencyPair& pair : style->pairs) {
        EXPECT_EQ(pair.currency.sizeSymbolFlag, 1);
        EXPECT_EQ(pair.currency.sizeSymbol[0], 65536);
        EXPECT_EQ(pair.currency.sizeSymbol[1], 0);
    }

    ASSERT_EQ(GetDefinitionSet()->dirty, 1);
    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    EXPECT_EQ(GetDefinitionSet()->dirty, 0);
    const std::string text = ReadFile(UserFile());
    EXPECT_NE(text.find("\"Default Definition\" recordDefinition;"), std::string::npos) << text;
    EXPECT_NE(text.find("VELMORAJNT signature;"), std::string::npos);
    EXPECT_NE(text.find("\"Default Price Style\" styleRecord;"), std::string::npos);
    EXPECT_FALSE(fs::exists(PlugInFolder() / "rds.tmp"));

    // The saved file is read back by the plug-in's next start and, as nothing is saved at
    // shut-down, left exactly as it was. (This program's set goes first: its blocks belong to the
    // session's memory service.)
    (void)FreeRecordDefinitions(0);  // given 0 it answers 0
    RestartSession();
    EXPECT_EQ(ReadFile(UserFile()), text);
}

TEST_F(DefinitionSetTest, TheBuiltInPreferencePicksTheStartDefinitionElseTheFirst) {
    WriteFile(UserFile(), kAlpha + kGamma);
    std::string selected;
    ASSERT_EQ(Load(&selected), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Default Definition", "Gamma"}));
    EXPECT_EQ(selected, "Alpha");
    EXPECT_EQ(GetCurrentDefinition(), Find("Alpha"));
    (void)FreeRecordDefinitions(0);  // given 0 it answers 0
    EXPECT_EQ(GetDefinitionSet(), nullptr);
    EXPECT_EQ(GetCurrentDefinition(), nullptr);

    MainPrefs.Set(kPrefUseBuiltInDefinition, uint8(1));
    ASSERT_EQ(Load(&selected), 0);
    EXPECT_EQ(selected, "Default Definition");
    EXPECT_EQ(GetCurrentDefinition(), Find("Default Definition"));
}

TEST_F(DefinitionSetTest, AFirstDefinitionWithoutSubRecordsGetsTheDefaultOnes) {
    WriteFile(UserFile(), kBareDefinition);
    ASSERT_EQ(Load(), 0);
    RecordDefinition* bare = Find("Bare");
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(bare->ExtractionRecordAt(0), nullptr);
    EXPECT_EQ(Str(bare->ExtractionRecordAt(0)->name), "Default Extraction");
    ASSERT_NE(bare->SearchCriteriaAt(0), nullptr);
    EXPECT_EQ(Str(bare->SearchCriteriaAt(0)->name), "Default Criteria");
    StyleRecord* style = bare->StyleRecordAt(0);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(Str(style->name), "Default Price Style");
    EXPECT_EQ(style->checkPrice, 1);
    // Unlike the built-in one, this default style is zero but for its name and checkPrice.
    EXPECT_EQ(style->pairs[0].currency.sizeSymbolFlag, 0);
    EXPECT_EQ(style->pairs[0].currency.sizeSymbol[0], 0);
}

// ---- Files that cannot be read whole -------------------------------------------------------------

// A damaged place in the middle of the file: the definitions around it, and the rest of the
// damaged one, are all kept.
struct DamageCase {
    const char* what;
    const char* betaLine;  // one line inside Beta's definition
    int16 status;
};
// Printed by its description in the case listing, not as raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

class DefinitionSetDamageTest : public DefinitionSetTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DefinitionSetDamageTest, ADamagedPlaceLosesNoOtherDefinition) {
    const std::string original = kAlpha + "\"Beta\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n" +
                                 GetParam().betaLine + "\r\n\t\"Key B\" keyField;\r\n" + kGamma;
    WriteFile(UserFile(), original);

    EXPECT_EQ(Load(), GetParam().status);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta", "Default Definition", "Gamma"}));
    EXPECT_EQ(KeyField("Alpha"), "Name");
    EXPECT_EQ(KeyField("Beta"), "Key B");
    EXPECT_EQ(KeyField("Gamma"), "Code");
    // The file as it was is kept before anything is saved over it.
    EXPECT_EQ(ReadFile(PlugInFolder() / "Record Definitions.damaged"), original);

    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    (void)FreeRecordDefinitions(0);  // given 0 it answers 0
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta", "Default Definition", "Gamma"}));
    EXPECT_EQ(KeyField("Beta"), "Key B");
    EXPECT_EQ(RuleSet(Find("Alpha")), (std::vector<uint8>{0x01, 0x02, 0xA0, 0xFF}));
}

INSTANTIATE_TEST_SUITE_P(
    DefinitionSet, DefinitionSetDamageTest,
    ::testing::Values(DamageCase{"bad hex digit", "\t\"01ZZ\" ruleSetData2;", 314},
                      DamageCase{"odd hex digits", "\t\"012\" ruleSetData2;", 315}),
    testing_helpers::CaseName());

// Earlier writers let a value run over lines (a SQL statement, a note). The line ends inside the
// quotes are no part of the value: the plug-in's start-up loads every statement without an alert,
// its idle task writes the values back on one line each, and the next start reads that file again.
TEST_F(DefinitionSetTest, ValuesOverSeveralLinesLoadWholeAndAreWrittenBackOnOneLine) {
    const std::string beta = "\"Beta\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
                             "\tTRUE \"SELECT name, city\r\n  FROM customers;\r\n  WHERE id > 0\" sqlPrologue;\r\n"
                             "\t\"Key B\" keyField;\r\n"
                             "\t\"Ex B\" extractionRecord;\r\n"
                             "\t\t\"Typed over\nthree\rlines\" notes;\r\n"
                             "\t\t\"City\" field;\r\n";
    StopSession();
    WriteFile(UserFile(), kAlpha + beta + kGamma);
    RestartSession();
    ASSERT_TRUE(IdleTaskManager::TickOnce());
    EXPECT_TRUE(AlertLog::Entries().empty()) << AlertLog::Entries()[0].text;
    const std::string saved = ReadFile(UserFile());
    EXPECT_NE(saved.find("\tTRUE \"SELECT name, city  FROM customers;  WHERE id > 0\" sqlPrologue;\r\n"),
              std::string::npos) << saved;
    EXPECT_NE(saved.find("\t\t\"Typed overthreelines\" notes;\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Key B\" keyField;"), std::string::npos);
    EXPECT_NE(saved.find("\t\t\"City\" field;"), std::string::npos);
    EXPECT_NE(saved.find("\"Gamma\" recordDefinition;"), std::string::npos);
    EXPECT_FALSE(fs::exists(PlugInFolder() / "Record Definitions.damaged"));

    // The next start reads the file it wrote and writes it again unchanged.
    RestartSession();
    ASSERT_TRUE(IdleTaskManager::TickOnce());
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_EQ(ReadFile(UserFile()), saved);

    // Every statement reached its field.
    ASSERT_EQ(Load(), 0);
    RecordDefinition* b = Find("Beta");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Str(b->Text(StatementText(kSqlPrologue))), "SELECT name, city  FROM customers;  WHERE id > 0");
    EXPECT_TRUE(b->IsSet(StatementFlag(kSqlPrologue)));
    EXPECT_EQ(Str(b->Text(kDefKeyField)), "Key B");
    ASSERT_NE(b->ExtractionRecordAt(0), nullptr);
    EXPECT_EQ(Str(b->ExtractionRecordAt(0)->notes), "Typed overthreelines");
    EXPECT_EQ(Str(b->ExtractionRecordAt(0)->field), "City");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta", "Default Definition", "Gamma"}));
}

// Only a quote still open at the end of the whole text is damage. The reader goes back to it,
// takes it as an ordinary character and reads on: nothing after it is lost, the damage is shown
// with the quote's line by the first idle tick, and the file as it was is kept aside.
TEST_F(DefinitionSetTest, AQuoteOpenAtTheEndIsReadAgainAsACharacter) {
    const std::string original = kAlpha + kGamma +
                                 "\"Beta\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
                                 "\t\"Key B keyField;\r\n"  // line 21: the quote never closes
                                 "\t2 dataAccessMode;\r\n"
                                 "\tOrders odbcUserId;\r\n";
    StopSession();
    WriteFile(UserFile(), original);
    RestartSession();
    ASSERT_TRUE(IdleTaskManager::TickOnce());
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_NE(AlertLog::Entries()[0].text.find("damaged at line 21"), std::string::npos)
        << AlertLog::Entries()[0].text;
    EXPECT_EQ(ReadFile(PlugInFolder() / "Record Definitions.damaged"), original);

    EXPECT_EQ(Load(), kDefTextUnreadable);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta", "Default Definition", "Gamma"}));
    RecordDefinition* b = Find("Beta");
    ASSERT_NE(b, nullptr);
    // "Key B keyField" lost its quoting, so `keyField` took the last word before it.
    EXPECT_EQ(Str(b->Text(kDefKeyField)), "B");
    EXPECT_EQ(b->Get(kDefDataAccessMode), 2);
    EXPECT_EQ(Str(b->Text(kDefOdbcUserId)), "Orders") << "the text after the stray quote is read again";
    EXPECT_EQ(KeyField("Gamma"), "Code");
}

// A save cut between the renames of the exchange through a third name: no "Record Definitions",
// the previous text in "rds.tmp", the new text under the exchange's temporary name (and an older
// orphan of an earlier crash beside them). The next start puts the newest complete text in place.
TEST_F(DefinitionSetTest, ASaveCutBetweenRenamesIsRecoveredWholeAtTheNextStart) {
    WriteFile(UserFile(), kAlpha);
    ASSERT_EQ(Load(), 0);
    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    const std::string previous = ReadFile(UserFile());
    ASSERT_EQ(CreateDefinition(GetDefinitionSet(), P("Delta"), P("VELMORAJNT"), P("Crit D"), P(""), P(""), P(""),
                               nullptr, 0),
              0);
    MarkDefinitionSetDirty(GetDefinitionSet());
    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    const std::string newest = ReadFile(UserFile());
    ASSERT_NE(newest.find("\"Delta\" recordDefinition;"), std::string::npos);
    (void)FreeRecordDefinitions(0);  // given 0 it answers 0

    // The files as the crash leaves them, each with the time it was last written.
    StopSession();
    const auto now = fs::file_time_type::clock::now();
    fs::remove(UserFile());
    WriteFile(PlugInFolder() / "NW072548-k3Xq9Z.TMP", kGamma);  // an orphan of an earlier crash
    fs::last_write_time(PlugInFolder() / "NW072548-k3Xq9Z.TMP", now - std::chrono::hours(48));
    WriteFile(PlugInFolder() / "rds.tmp", previous);
    fs::last_write_time(PlugInFolder() / "rds.tmp", now - std::chrono::hours(1));
    WriteFile(PlugInFolder() / "NW072548-a8Bc2d.TMP", newest);
    fs::last_write_time(PlugInFolder() / "NW072548-a8Bc2d.TMP", now);
    // A newer one cut while it was written does not count.
    WriteFile(PlugInFolder() / "NW072548-zzzzzz.TMP", newest.substr(0, newest.find("\"Delta\" recordDef") + 10));
    fs::last_write_time(PlugInFolder() / "NW072548-zzzzzz.TMP", now + std::chrono::minutes(1));

    RestartSession();
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_EQ(ReadFile(UserFile()), newest);
    // The older complete texts are gone; the cut one stays for whoever wants to look at it.
    EXPECT_FALSE(fs::exists(PlugInFolder() / "rds.tmp"));
    EXPECT_FALSE(fs::exists(PlugInFolder() / "NW072548-k3Xq9Z.TMP"));
    EXPECT_FALSE(fs::exists(PlugInFolder() / "NW072548-a8Bc2d.TMP"));
    EXPECT_TRUE(fs::exists(PlugInFolder() / "NW072548-zzzzzz.TMP"));

    // The plug-in's idle task saves the recovered definitions as they were.
    ASSERT_TRUE(IdleTaskManager::TickOnce());
    EXPECT_EQ(ReadFile(UserFile()), newest);
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Default Definition", "Delta"}));
    EXPECT_EQ(Str(Find("Delta")->SearchCriteriaAt(0)->name), "Crit D");
}

// A crash just after "rds.tmp" was written, before the exchange: the user's file is still there and
// is what loads; the exchange partner of a cut save never replaces a file that exists.
TEST_F(DefinitionSetTest, ATemporaryFileBesideAnExistingFileIsNotTaken) {
    WriteFile(UserFile(), kAlpha);
    WriteFile(PlugInFolder() / "rds.tmp", kGamma);
    WriteFile(PlugInFolder() / "NW072548-a8Bc2d.TMP", kBareDefinition);
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Default Definition"}));
    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    EXPECT_FALSE(fs::exists(PlugInFolder() / "rds.tmp"));
}

TEST_F(DefinitionSetTest, TheStartUpOfThePlugInKeepsADamagedFileAside) {
    const std::string original = testing_helpers::DamagedDefinitionsText();
    WriteFile(UserFile(), original);
    RestartSession();
    EXPECT_EQ(ReadFile(PlugInFolder() / "Record Definitions.damaged"), original);
    EXPECT_EQ(ReadFile(UserFile()), original);
}

TEST_F(DefinitionSetTest, AnUnsignedFileLeavesNoSetAndIsNeverOverwritten) {
    const std::string unsigned_ = "\"Alpha\" recordDefinition;\r\n\t\"Name\" keyField;\r\n";
    WriteFile(UserFile(), unsigned_);
    EXPECT_EQ(Load(), 108);
    EXPECT_EQ(GetDefinitionSet(), nullptr);
    EXPECT_EQ(GetCurrentDefinition(), nullptr);
    EXPECT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    EXPECT_EQ(ReadFile(UserFile()), unsigned_);
    EXPECT_FALSE(fs::exists(PlugInFolder() / "Record Definitions.damaged"));

    // The plug-in's own start leaves it alone as well.
    RestartSession();
    EXPECT_EQ(ReadFile(UserFile()), unsigned_);
}

// ---- Saving through "rds.tmp" --------------------------------------------------------------------

TEST_F(DefinitionSetTest, ASaveThatCannotCreateRdsTmpLeavesTheFileAndTheDirtyFlag) {
    WriteFile(UserFile(), kAlpha);
    ASSERT_EQ(Load(), 0);
    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    const std::string saved = ReadFile(UserFile());

    ASSERT_EQ(DeleteDefinitionByName(P("alpha"), 0), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"Default Definition"});
    // A folder in the way of "rds.tmp": the temporary file cannot be made.
    fs::create_directory(PlugInFolder() / "rds.tmp");
    EXPECT_EQ(SaveRecordDefinitionsIfDirty(0), 46);
    EXPECT_EQ(ReadFile(UserFile()), saved);
    EXPECT_EQ(GetDefinitionSet()->dirty, 1);

    // The next tick tries again.
    fs::remove(PlugInFolder() / "rds.tmp");
    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    EXPECT_EQ(ReadFile(UserFile()).find("\"Alpha\""), std::string::npos);
    EXPECT_FALSE(fs::exists(PlugInFolder() / "rds.tmp"));
}

TEST_F(DefinitionSetTest, ASaveWhoseWritingFailsMidwayLeavesThePreviousFile) {
    WriteFile(UserFile(), kAlpha + kGamma);
    ASSERT_EQ(Load(), 0);
    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    const std::string saved = ReadFile(UserFile());

    // Gamma's password cannot be protected: the user's key file is damaged. Alpha and the
    // built-in definition are written into "rds.tmp" before the writer fails.
    const fs::path key = fRoot / "UserData" / "DataProtection.key";
    WriteFile(key, "short");
    ::chmod(key.c_str(), 0600);
    Find("Gamma")->SetText(kDefOdbcPassword, "secret");
    MarkDefinitionSetDirty(GetDefinitionSet());
    EXPECT_EQ(SaveRecordDefinitionsIfDirty(0), 47);
    EXPECT_EQ(ReadFile(UserFile()), saved);
    EXPECT_FALSE(fs::exists(PlugInFolder() / "rds.tmp"));
    EXPECT_EQ(GetDefinitionSet()->dirty, 1);
}

// ---- Export and import of files ------------------------------------------------------------------

TEST_F(DefinitionSetTest, ExportWritesEveryDefinitionToTheChosenFile) {
    WriteFile(UserFile(), kAlpha + kGamma);
    ASSERT_EQ(Load(), 0);
    const fs::path target = fRoot / "export.ddf";
    WriteFile(target, "old contents");

    FileChoosers::QueueCancel();
    bool cancelled = false;
    EXPECT_EQ(ExportRecordDefinitionsFile(&cancelled, 0), 0);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(ReadFile(target), "old contents");

    FileChoosers::QueueChoice(target.string());
    ASSERT_EQ(ExportRecordDefinitionsFile(&cancelled, 0), 0);
    EXPECT_FALSE(cancelled);
    // A save chooser of ".ddf" files proposing the set's usual file name.
    ASSERT_EQ(FileChoosers::Shown().size(), 2u);
    for (const ChooserRecord& r : FileChoosers::Shown()) {
        EXPECT_EQ(r.kind, ChooserRecord::Kind::kSave);
        EXPECT_EQ(r.title, "Export Record Definitions");
        EXPECT_EQ(r.filters, (std::vector<FileFilter>{{"DDF Filter", "*.ddf"}}));
        EXPECT_EQ(r.proposedName, "Record Definitions.ddf");
    }
    EXPECT_FALSE(fs::exists(fRoot / "rds.tmp"));
    // The user who only picks a folder takes the proposed name.
    fs::create_directories(fRoot / "exports");
    FileChoosers::QueueChoice((fRoot / "exports").string());
    ASSERT_EQ(ExportRecordDefinitionsFile(&cancelled, 0), 0);
    EXPECT_EQ(ReadFile(fRoot / "exports" / "Record Definitions.ddf"), ReadFile(target));

    // The exported file imports as the whole set, paths left behind.
    WriteFile(UserFile(), kBareDefinition);
    (void)FreeRecordDefinitions(0);  // given 0 it answers 0
    ASSERT_EQ(Load(), 0);
    ASSERT_EQ(ImportRecordDefinitionsFile(&cancelled, nullptr, target.c_str(), 0), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Default Definition", "Gamma"}));
    RecordDefinition* alpha = Find("Alpha");
    EXPECT_EQ(Str(alpha->Text(kDefKeyField)), "Name");
    EXPECT_STREQ(alpha->CString(kDefDatabasePath), "");
    EXPECT_STREQ(alpha->CString(kDefDatabaseFullPath), "");
    EXPECT_EQ(alpha->FieldNumberAt(0), 3);
    EXPECT_EQ(Str(alpha->FieldNameAt(0)), "City");
    EXPECT_EQ(RuleSet(alpha), (std::vector<uint8>{0x01, 0x02, 0xA0, 0xFF}));
}

TEST_F(DefinitionSetTest, ImportReplacesTheSetAndWritesItToTheUserFile) {
    WriteFile(UserFile(), kAlpha);
    ASSERT_EQ(Load(), 0);
    // The set's built-in definition carries a mark of its own.
    Find("Default Definition")->SetText(kDefKeyField, "Mine");

    const fs::path file = fRoot / "in.ddf";
    WriteFile(file, kGamma + kBareDefinition);
    bool cancelled = true;
    unsigned char name[32] = {0};
    ASSERT_EQ(ImportRecordDefinitionsFile(&cancelled, name, file.c_str(), 0), 0);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bare", "Default Definition", "Gamma"}));
    EXPECT_EQ(Str(name), "Bare");
    EXPECT_EQ(GetCurrentDefinition(), Find("Bare"));
    EXPECT_EQ(Str(GetDefinitionSet()->name), "Record Definitions");
    EXPECT_EQ(KeyField("Default Definition"), "Mine");
    EXPECT_FALSE(GetSkipDatabasePaths());

    // The imported definitions are in the user's file at once; the built-in definition taken
    // over from the old set follows with the next save.
    const std::string written = ReadFile(UserFile());
    EXPECT_NE(written.find("\"Gamma\" recordDefinition;"), std::string::npos);
    EXPECT_EQ(written.find("\"Alpha\""), std::string::npos);
    EXPECT_EQ(GetDefinitionSet()->dirty, 1);
    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    (void)FreeRecordDefinitions(0);  // given 0 it answers 0
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bare", "Default Definition", "Gamma"}));
    EXPECT_EQ(KeyField("Default Definition"), "Mine");

    // A file with a built-in definition of its own brings it in place of the set's.
    WriteFile(file, kGamma + "\"Default Definition\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
                             "\t\"Theirs\" keyField;\r\n");
    ASSERT_EQ(ImportRecordDefinitionsFile(&cancelled, name, file.c_str(), 0), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default Definition", "Gamma"}));
    EXPECT_EQ(KeyField("Default Definition"), "Theirs");
}

TEST_F(DefinitionSetTest, AFailedOrCancelledImportLeavesTheSetAndTheFile) {
    WriteFile(UserFile(), kAlpha);
    ASSERT_EQ(Load(), 0);
    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    const std::string saved = ReadFile(UserFile());
    const std::vector<std::string> names = Names();

    bool cancelled = false;
    FileChoosers::QueueCancel();
    EXPECT_EQ(ImportRecordDefinitionsFile(&cancelled, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(FileChoosers::ShownTitles(), std::vector<std::string>{"Import Record Definitions"});
    // An open chooser of ".ddf" files: a file that is not there cannot be picked.
    FileChoosers::QueueChoice((fRoot / "missing.ddf").string());
    EXPECT_EQ(ImportRecordDefinitionsFile(&cancelled, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(cancelled);
    ASSERT_EQ(FileChoosers::Shown().size(), 2u);
    const ChooserRecord& refused = FileChoosers::Shown()[1];
    EXPECT_EQ(refused.kind, ChooserRecord::Kind::kOpen);
    EXPECT_EQ(refused.filters, (std::vector<FileFilter>{{"DDF Filter", "*.ddf"}}));
    EXPECT_NE(refused.why.find("does not exist"), std::string::npos) << refused.why;
    EXPECT_EQ(Names(), names);
    EXPECT_FALSE(GetSkipDatabasePaths());

    const fs::path file = fRoot / "unsigned.ddf";
    WriteFile(file, "\"Zeta\" recordDefinition;\r\n");
    struct Case {
        const char* what;
        std::string path;
        int16 status;
    } cases[] = {
        {"missing file", (fRoot / "missing.ddf").string(), 45},
        {"unsigned file", file.string(), 108},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ImportRecordDefinitionsFile(&cancelled, nullptr, k.path.c_str(), 0), k.status) << k.what;
        EXPECT_EQ(Names(), names) << k.what;
        EXPECT_EQ(ReadFile(UserFile()), saved) << k.what;
        EXPECT_FALSE(GetSkipDatabasePaths()) << k.what;
    }
}

// ---- One definition as text ----------------------------------------------------------------------

TEST_F(DefinitionSetTest, OneDefinitionExportedAsTextImportsUnderANewName) {
    WriteFile(UserFile(), kAlpha);
    ASSERT_EQ(Load(), 0);
    MemoryHandle text = nullptr;
    ASSERT_EQ(ExportDefinitionText(P("ALPHA"), &text, 0), 0);
    ASSERT_NE(text, nullptr);
    const int32 size = GetMemoryHandleSize(text);
    ASSERT_GT(size, 0);

    GetDefinitionSet()->dirty = 0;
    ASSERT_EQ(ImportDefinitionText(P("Alpha"), P("Copy"), text, 0, false), 0);
    EXPECT_EQ(GetMemoryHandleSize(text), size) << "the caller's text is read through a copy";
    EXPECT_EQ(GetDefinitionSet()->dirty, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Copy", "Default Definition"}));

    RecordDefinition* alpha = Find("Alpha");
    RecordDefinition* copy = Find("Copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Str(copy->Signature()), "VELMORAJNT");
    EXPECT_NE(copy->Signature(), alpha->Signature());
    EXPECT_STREQ(copy->CString(kDefDatabasePath), "/data/alpha.idx") << "this system's paths are kept";
    EXPECT_STREQ(copy->CString(kDefDatabaseFullPath), "/data/alpha.txt");
    EXPECT_EQ(Str(copy->Text(kDefKeyField)), "Name");
    EXPECT_EQ(Str(copy->FieldNameAt(1)), "Name");
    EXPECT_EQ(RuleSet(copy), RuleSet(alpha));
    EXPECT_NE(copy->RuleSetData2(), alpha->RuleSetData2());
    ASSERT_NE(copy->SearchCriteriaAt(0), nullptr);
    EXPECT_NE(copy->SearchCriteriaAt(0), alpha->SearchCriteriaAt(0));
    EXPECT_EQ(Str(copy->SearchCriteriaAt(0)->fieldSearch[0].string), "Paris");
    EXPECT_EQ(Str(copy->ExtractionRecordAt(0)->field), "City");
    EXPECT_EQ(copy->StyleRecordAt(0)->checkPrice, 1);

    // Importing again under an existing name replaces that definition.
    Find("Copy")->SetText(kDefKeyField, "Changed");
    ASSERT_EQ(ImportDefinitionText(P("Alpha"), P("copy"), text, 0, true), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Default Definition", "copy"}));
    EXPECT_EQ(KeyField("copy"), "Name");
    EXPECT_STREQ(Find("copy")->CString(kDefDatabasePath), "") << "paths cleared on request";
    EXPECT_STREQ(Find("copy")->CString(kDefDatabaseFullPath), "");

    // A name the text does not hold changes nothing; neither does exporting an unknown name.
    GetDefinitionSet()->dirty = 0;
    EXPECT_EQ(ImportDefinitionText(P("Nobody"), P("X"), text, 0, false), 0);
    EXPECT_EQ(GetDefinitionSet()->dirty, 0);
    MemoryHandle none = reinterpret_cast<MemoryHandle>(1);
    EXPECT_EQ(ExportDefinitionText(P("Nobody"), &none, 0), 0);
    EXPECT_EQ(none, nullptr);
    FreeMemoryHandle(text);
}

// A definition a document carries keeps its paths only when both are paths of this system:
// absolute POSIX paths. Drive-letter and volume:folder:file paths came from another system.
TEST_F(DefinitionSetTest, ADocumentDefinitionKeepsOnlyThisSystemsPaths) {
    ASSERT_EQ(Load(), 0);
    struct Case {
        const char* index;  // the two paths as the text writes them
        const char* data;
        bool kept;
    } cases[] = {
        {"/Users/me/a.idx", "/Users/me/a.txt", true},
        {"/data:2024/a b.idx", "/data:2024/a b.txt", true},  // a colon is a name character here
        {"/", "/a.txt", true},
        {R"(C:\\data\\a.idx)", "/a.txt", false},
        {"C:/data/a.idx", "/a.txt", false},
        {"/a.idx", R"(C:\\data\\a.txt)", false},
        {"Macintosh HD:Data:a.idx", "/a.txt", false},
        {R"(\\\\server\\share\\a.idx)", "/a.txt", false},
        {"data/a.idx", "/a.txt", false},
        {"", "/a.txt", true},
    };
    for (const Case& k : cases) {
        const std::string text = std::string("\"Doc\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\"") + k.index +
                                 "\" databasePath;\r\n\t\"" + k.data + "\" databaseFullPath;\r\n";
        MemoryHandle handle = AllocateMemoryHandle(0);
        ASSERT_EQ(AppendToMemoryHandle(text.data(), handle, static_cast<int32>(text.size())), 0);
        ASSERT_EQ(ImportDefinitionText(P("doc"), P("Imported"), handle, 0, false), 0) << k.index;
        RecordDefinition* imported = Find("Imported");
        ASSERT_NE(imported, nullptr) << k.index;
        EXPECT_EQ(imported->CString(kDefDatabaseFullPath)[0] != 0, k.kept) << k.index << " " << k.data;
        if (k.kept) {
            EXPECT_STREQ(imported->CString(kDefDatabaseFullPath), k.data);
            EXPECT_STREQ(imported->CString(kDefDatabasePath), k.index);
        } else {
            EXPECT_STREQ(imported->CString(kDefDatabasePath), "") << k.index;
        }
        // The caller may ask for the paths to go whatever their form.
        ASSERT_EQ(ImportDefinitionText(P("doc"), P("Imported"), handle, 0, true), 0);
        EXPECT_STREQ(Find("Imported")->CString(kDefDatabasePath), "");
        EXPECT_STREQ(Find("Imported")->CString(kDefDatabaseFullPath), "");
        FreeMemoryHandle(handle);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default Definition", "Imported"}));
}

// A document's definition brings no ODBC connection string (its keys would choose a driver and
// its options); a registered name or a database path stays.
TEST_F(DefinitionSetTest, ADocumentDefinitionBringsNoConnectionString) {
    ASSERT_EQ(Load(), 0);
    const struct {
        const char* name;
        bool kept;
    } cases[] = {
        {"Sales", true},
        {"/data/sales.sqlite", true},
        {"Driver=SQLite3;Database=/tmp/x;Tracefile=/tmp/t", false},
        {"DSN=Sales", false},
        {"=", false},
    };
    for (const auto& k : cases) {
        const std::string text = std::string("\"Doc\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\"") + k.name +
                                 "\" odbcDataSourceName;\r\n";
        MemoryHandle handle = AllocateMemoryHandle(0);
        ASSERT_EQ(AppendToMemoryHandle(text.data(), handle, static_cast<int32>(text.size())), 0);
        ASSERT_EQ(ImportDefinitionText(P("doc"), P("Imported"), handle, 0, false), 0) << k.name;
        FreeMemoryHandle(handle);
        RecordDefinition* imported = Find("Imported");
        ASSERT_NE(imported, nullptr) << k.name;
        EXPECT_EQ(Str(imported->Text(kDefOdbcDataSourceName)), k.kept ? std::string(k.name) : std::string()) << k.name;
    }
}

TEST_F(DefinitionSetTest, ADocumentTextThatDoesNotReadChangesNothing) {
    ASSERT_EQ(Load(), 0);
    GetDefinitionSet()->dirty = 0;
    const std::string text = "\"Doc\" recordDefinition;\r\n";  // no signature
    MemoryHandle handle = AllocateMemoryHandle(0);
    ASSERT_EQ(AppendToMemoryHandle(text.data(), handle, static_cast<int32>(text.size())), 0);
    EXPECT_EQ(ImportDefinitionText(P("Doc"), P("Doc"), handle, 0, false), 108);
    EXPECT_EQ(Names(), std::vector<std::string>{"Default Definition"});
    EXPECT_EQ(GetDefinitionSet()->dirty, 0);
    EXPECT_EQ(GetMemoryHandleSize(handle), static_cast<int32>(text.size()));
    FreeMemoryHandle(handle);
}

// ---- The ring and the built-in definition --------------------------------------------------------

TEST_F(DefinitionSetTest, NamesKeepByteOrderAndLookupsIgnoreCase) {
    const char* sig = "\tVELMORAJNT signature;\r\n";
    WriteFile(UserFile(), std::string("\"b\" recordDefinition;") + sig + "\"alpha\" recordDefinition;" + sig +
                              "\"Alpha\" recordDefinition;" + sig + "\t\"Second\" keyField;\r\n" +
                              "\"B\" recordDefinition;" + sig + "\"Alpha\" recordDefinition;" + sig +
                              "\t\"Third\" keyField;\r\n");
    ASSERT_EQ(Load(), 0);
    // Upper case sorts first; equal names keep the order they came in.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Alpha", "B", "Default Definition", "alpha", "b"}));
    RecordDefinition* found = nullptr;
    ASSERT_EQ(FindDefinitionByName(P("ALPHA"), &found, 0), 0);
    RecordDefinition* first = nullptr;
    EXPECT_EQ(GetDefinitionByIndex(0, &first, 0), 0);
    EXPECT_EQ(found, first);
    EXPECT_EQ(Str(found->Text(kDefKeyField)), "Second");

    RecordDefinition* last = nullptr;
    EXPECT_EQ(GetDefinitionByIndex(5, &last, 0), 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(Str(last->Name()), "b");
    int32 position = 7;
    EXPECT_EQ(GetDefinitionIndex(last, &position, 0), 0);
    EXPECT_EQ(position, 5);
    EXPECT_EQ(GetDefinitionIndex(nullptr, &position, 0), 0);
    EXPECT_EQ(position, -1);
    RecordDefinition* past = reinterpret_cast<RecordDefinition*>(1);
    EXPECT_EQ(GetDefinitionByIndex(6, &past, 0), 0);
    EXPECT_EQ(past, nullptr);
    found = reinterpret_cast<RecordDefinition*>(1);
    EXPECT_EQ(FindDefinitionByName(P(""), &found, 0), 0);
    EXPECT_EQ(found, nullptr);
    // A pending status passes through untouched.
    EXPECT_EQ(FindDefinitionByName(P("b"), &found, 77), 77);
    EXPECT_EQ(found, nullptr);

    // Removing the head moves the ring on.
    ASSERT_EQ(DeleteDefinitionByName(P("alpha"), 0), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "B", "Default Definition", "alpha", "b"}));
    EXPECT_EQ(KeyField("Alpha"), "Third");
}

TEST_F(DefinitionSetTest, TenThousandDefinitionsLoadInNameOrderWhateverTheOrderOfTheFile) {
    // The names in an order of their own (a stride through them), so that the reader can rely
    // neither on ascending nor on descending text; every fifth name comes twice, the second time
    // with a key field of its own that must stay behind the first.
    constexpr int32 kCount = 10000;
    std::string text;
    char name[32];
    for (int32 i = 0; i < kCount; ++i) {
        const int32 n = (i * 7919) % kCount;
        std::snprintf(name, sizeof name, "D%05d", n);
        text += std::string("\"") + name + "\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n";
        if (n % 5 == 0) text += std::string("\"") + name + "\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n" +
                                "\t\"Second\" keyField;\r\n";
    }
    WriteFile(UserFile(), text);
    ASSERT_EQ(Load(), 0);

    const DefinitionNode* head = GetDefinitionSet()->definitions;
    ASSERT_NE(head, nullptr);
    std::vector<std::string> names;
    std::vector<std::string> keyFields;
    const DefinitionNode* node = head;
    do {
        EXPECT_EQ(node->next->previous, node);
        names.push_back(Str(node->name));
        keyFields.push_back(Str(node->definition->Text(kDefKeyField)));
        node = node->next;
    } while (node != head && names.size() <= kCount * 2);
    ASSERT_EQ(names.size(), size_t{kCount + kCount / 5 + 1});  // and the built-in definition
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.back(), "Default Definition");
    EXPECT_EQ(names[0], "D00000");
    EXPECT_EQ(keyFields[0], "");
    EXPECT_EQ(names[1], "D00000");
    EXPECT_EQ(keyFields[1], "Second");
    EXPECT_EQ(names[2], "D00001");
    EXPECT_EQ(Str(GetCurrentDefinitionName()), "D00000");
}

TEST_F(DefinitionSetTest, TheBuiltInDefinitionComesBackWhenDeletedOrReset) {
    WriteFile(UserFile(), kAlpha + kGamma);
    ASSERT_EQ(Load(), 0);
    ASSERT_EQ(SaveRecordDefinitionsIfDirty(0), 0);
    Find("Default Definition")->SetText(kDefKeyField, "Changed");

    ASSERT_EQ(DeleteDefinitionByName(P("Default Definition"), 0), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Default Definition", "Gamma"}));
    EXPECT_EQ(KeyField("Default Definition"), "") << "a fresh built-in definition";
    EXPECT_EQ(GetDefinitionSet()->dirty, 1);
    // The current definition was Alpha and still is.
    EXPECT_EQ(GetCurrentDefinition(), Find("Alpha"));

    ASSERT_EQ(DeleteDefinitionByName(P("Alpha"), 0), 0);
    EXPECT_EQ(GetCurrentDefinition(), nullptr) << "no pointer to a freed definition";
    EXPECT_EQ(DeleteDefinitionByName(P("Nobody"), 0), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default Definition", "Gamma"}));

    ASSERT_EQ(ResetRecordDefinitions(0), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"Default Definition"});
    ASSERT_NE(Find("Default Definition")->StyleRecordAt(0), nullptr);
}

TEST_F(DefinitionSetTest, SetsOfARingKeepNameOrderAndFreeingMovesTheHead) {
    DefinitionSet* ring = nullptr;
    DefinitionSet* m = nullptr;
    DefinitionSet* a = nullptr;
    DefinitionSet* z = nullptr;
    DefinitionSet* m2 = nullptr;
    ASSERT_EQ(CreateDefinitionSet(P("M"), &ring, &m, 0), 0);
    ASSERT_EQ(CreateDefinitionSet(P("Z"), &ring, &z, 0), 0);
    ASSERT_EQ(CreateDefinitionSet(P("A"), &ring, &a, 0), 0);
    ASSERT_EQ(CreateDefinitionSet(P("M"), &ring, &m2, 0), 0);
    std::vector<DefinitionSet*> order;
    DefinitionSet* s = ring;
    do {
        order.push_back(s);
        EXPECT_EQ(s->next->previous, s);
        s = s->next;
    } while (s != ring);
    EXPECT_EQ(order, (std::vector<DefinitionSet*>{a, m, m2, z}));
    EXPECT_EQ(Str(m2->name), "M");

    FreeDefinitionSet(a, &ring);
    EXPECT_EQ(ring, m);
    FreeDefinitionSet(m2, &ring);
    FreeDefinitionSet(z, &ring);
    EXPECT_EQ(ring, m);
    EXPECT_EQ(m->next, m);
    FreeDefinitionSet(m, &ring);
    EXPECT_EQ(ring, nullptr);

    EXPECT_EQ(CreateDefinitionSet(P("X"), &ring, &s, 5), 5);
    EXPECT_EQ(s, nullptr);
}

TEST_F(DefinitionSetTest, CreateDefinitionMakesTheNamedSubRecordsOnly) {
    ASSERT_EQ(Load(), 0);
    DefinitionSet* set = GetDefinitionSet();
    DefinitionNode* node = nullptr;
    ASSERT_EQ(CreateDefinition(set, P("New"), P("SIG"), P("Crit"), P("Ex 2"), P("Ex 1"), P("Style"), &node, 0), 0);
    ASSERT_NE(node, nullptr);
    RecordDefinition* created = node->definition;
    EXPECT_EQ(Find("new"), created);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Default Definition", "New"}));
    EXPECT_EQ(Str(created->Signature()), "SIG");
    EXPECT_EQ(Str(created->SearchCriteriaAt(0)->name), "Crit");
    // Extraction records stand in name order: the second one, of type 1, sorts first here.
    EXPECT_EQ(Str(created->ExtractionRecordAt(0)->name), "Ex 1");
    EXPECT_EQ(created->ExtractionRecordAt(0)->type, 1);
    EXPECT_EQ(Str(created->ExtractionRecordAt(1)->name), "Ex 2");
    EXPECT_EQ(created->ExtractionRecordAt(1)->type, 0);
    EXPECT_EQ(created->StyleRecordAt(0)->checkPrice, 1);
    EXPECT_EQ(created->StyleRecordAt(0)->pairs[2].currency.sizeSymbol[0], 65536);

    const P none("");
    ASSERT_EQ(CreateDefinition(set, P("Empty"), P("SIG"), none, none, none, none, &node, 0), 0);
    EXPECT_EQ(node->definition->SearchCriteriaAt(0), nullptr);
    EXPECT_EQ(node->definition->ExtractionRecordAt(0), nullptr);
    EXPECT_EQ(node->definition->StyleRecordAt(0), nullptr);
}

// Without the memory service nothing can be allocated.
class DefinitionSetNoMemoryTest : public DefinitionSetTest {
protected:
    std::vector<std::string> PlugInFiles() const override { return {}; }
    std::vector<std::string> PlugInFolders() const override { return {}; }
};

TEST_F(DefinitionSetNoMemoryTest, ALoadWithoutMemoryLeavesNoSetAndTheFileAsItWas) {
    WriteFile(UserFile(), kAlpha);
    EXPECT_EQ(Load(), 38);
    EXPECT_EQ(GetDefinitionSet(), nullptr);
    EXPECT_EQ(ReadFile(UserFile()), kAlpha);
    MemoryHandle handle = nullptr;
    EXPECT_EQ(ExportDefinitionText(P("Alpha"), &handle, 0), 0);
    EXPECT_EQ(handle, nullptr);
}

// ---- The plug-in's saves on idle ticks -------------------------------------------------------

// Drops the two capabilities that let root read and write any file (CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH) from the effective set of this thread while it lives, so that a folder
// without write permission is one for the test's own process too (tests run as root). The host
// and the plug-ins run on this thread. Without the capabilities to begin with, nothing changes.
class WithoutFileAccessOverride {
public:
    WithoutFileAccessOverride() {
        fHeader.version = _LINUX_CAPABILITY_VERSION_3;
        fHeader.pid = 0;
        if (::syscall(SYS_capget, &fHeader, fSaved) != 0) return;
        __user_cap_data_struct reduced[2] = {fSaved[0], fSaved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        fDropped = ::syscall(SYS_capset, &fHeader, reduced) == 0;
    }
    ~WithoutFileAccessOverride() {
        if (fDropped) (void)::syscall(SYS_capset, &fHeader, fSaved);
    }
    WithoutFileAccessOverride(const WithoutFileAccessOverride&) = delete;
    WithoutFileAccessOverride& operator=(const WithoutFileAccessOverride&) = delete;

private:
    __user_cap_header_struct fHeader{};
    __user_cap_data_struct fSaved[2]{};
    bool fDropped = false;
};

// The data-merge plug-in itself, as the host runs it: its start-up loads the user's file and its
// idle task saves the set every 500 ms while it is dirty.
class DefinitionSaveTicksTest : public DataEngineFixture {
protected:
    void TearDown() override {
        std::error_code error;
        fs::permissions(PlugInFolder(), fs::perms::owner_all, fs::perm_options::add, error);
        DataEngineFixture::TearDown();
    }
    fs::path UserFile() const { return PlugInFolder() / "Record Definitions"; }

    // Marks the plug-in's set changed, as an edit does: the rules plug-in's request 2021.
    void ChangeTheSet() {
        TGPXModuleRequest block(kModuleAbsentResult, kReqUpdateDefinitionWithoutRules);
        InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXPLEXORAMODULE);
        ASSERT_TRUE(module);
        module->HandleRequest(block.Bytes());
        ASSERT_EQ(block.GetResult(), 0);
    }
    // The alerts of `ticks` idle ticks.
    static std::vector<std::string> AlertsOfTicks(int ticks) {
        AlertLog::Clear();
        for (int i = 0; i < ticks; ++i) IdleTaskManager::TickOnce();
        std::vector<std::string> texts;
        for (const AlertRecord& alert : AlertLog::Entries()) texts.push_back(alert.text);
        return texts;
    }
};

TEST_F(DefinitionSaveTicksTest, AFailingSaveIsReportedOnceUntilItSucceedsOrTheSetChanges) {
    const std::vector<std::string> once = {"The record definitions could not be saved: the temporary file could not be made."};
    // A folder in the way of "rds.tmp" (as a full disk would be): every save fails.
    fs::create_directories(PlugInFolder() / "rds.tmp" / "inside");
    EXPECT_EQ(AlertsOfTicks(6), once);
    EXPECT_EQ(ReadFile(UserFile()), "");

    // The user changes something: the next failure is news again, and only that one.
    ChangeTheSet();
    EXPECT_EQ(AlertsOfTicks(4), once);

    // The way is free: the save that the ticks kept trying succeeds without a word.
    fs::remove_all(PlugInFolder() / "rds.tmp");
    EXPECT_TRUE(AlertsOfTicks(1).empty());
    EXPECT_NE(ReadFile(UserFile()).find("recordDefinition;"), std::string::npos);

    // After a success, the next failure is reported again.
    fs::create_directories(PlugInFolder() / "rds.tmp" / "inside");
    ChangeTheSet();
    EXPECT_EQ(AlertsOfTicks(3), once);
}

TEST_F(DefinitionSaveTicksTest, AReadOnlyFolderLoadsItsDefinitionsAndTheSaveSaysOnceThatItCannotWrite) {
    StopSession();
    fs::create_directories(PlugInFolder());
    const std::string text = kAlpha + kGamma;
    WriteFile(UserFile(), text);
    fs::permissions(UserFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(PlugInFolder(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    {
        const WithoutFileAccessOverride readOnly;
        // (access() would answer for root's permitted capabilities: an open tells the truth.)
        const int probe = ::open(UserFile().c_str(), O_WRONLY);
        if (probe >= 0) ::close(probe);
        if (probe >= 0) GTEST_SKIP() << "root's file access cannot be dropped here: no read-only folder can be made";
        RestartSession();
        // Start-up loaded the file: no status is pending, so the first tick shows no "could not be
        // opened"; its save cannot make "rds.tmp" and says why, naming the folder, once.
        const std::vector<std::string> alerts = AlertsOfTicks(5);
        ASSERT_EQ(alerts.size(), 1u) << (alerts.empty() ? std::string() : alerts[0]);
        EXPECT_NE(alerts[0].find(PlugInFolder().string() + "\""), std::string::npos) << alerts[0];
        EXPECT_NE(alerts[0].find(std::string("[") + std::strerror(EACCES) + "]"), std::string::npos) << alerts[0];
        EXPECT_EQ(ReadFile(UserFile()), text);

        // The engine's own load takes the same file whole.
        unsigned char name[32] = {0};
        uint8 flag = 0;
        ASSERT_EQ(LoadRecordDefinitions(false, &flag, name, 0), 0);
        RecordDefinition* alpha = nullptr;
        ASSERT_EQ(FindDefinitionByName(P("Alpha"), &alpha, 0), 0);
        ASSERT_NE(alpha, nullptr);
        EXPECT_EQ(Str(alpha->Text(kDefKeyField)), "Name");
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        StopSession();
    }
}

}  // namespace
