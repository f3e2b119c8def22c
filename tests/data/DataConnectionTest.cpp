// Module-backed data sources: definitions in the ODBC mode opened and fetched through the ODBC
// module loaded from the modules folder, against an SQLite database file made through the
// module's own execute request; the query-parameter table the engine hands the modules; and the
// behaviour when no module is loaded.
#include "DataConnection.h"

#include "MainPrefsBlock.h"
#include "CAlert.h"
#include "EngineState.h"
#include "DataSource.h"
#include "DataEngineFixture.h"
#include "HeapWatch.h"
#include "TestHttpServer.h"
#include "MemoryShims.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "TestHelpers.h"
#include "../host/testplugin/TestOutsideModules.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_helpers::HeapWatch;
using testing_helpers::P;

// The ways these tests open a source: without dialogs (as module requests do), the same with
// alerts, and forced with dialogs (as when the user asks to choose again).
DataSourceOpenOptions NoDialogs() {
    DataSourceOpenOptions options;
    options.noDialog = true;
    return options;
}
DataSourceOpenOptions NoDialogsWithAlerts() {
    // Starts from NoDialogs so that the two option sets differ in nothing but alerts.
    // DataConnectionAbsent opens one definition with both and expects no alert from the first and
    // one from the second, which would prove little if the options differed elsewhere too.
    DataSourceOpenOptions options = NoDialogs();
    options.alerts = true;
    return options;
}
DataSourceOpenOptions Forced() {
    DataSourceOpenOptions options;
    // The noDialog option stays at its default, so an open with these options can reach a module's
    // login prompt; force makes it do so even though the stored settings are complete.
    options.force = true;
    return options;
}

// Turns a length-prefixed text into a std::string: byte 0 holds the count and the characters
// follow, so {2, 'K', '1'} gives "K1" and a leading 0 gives an empty string. No terminator is
// looked for, and the pointer must not be null.
std::string PStr(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Common ground of the ODBC and HTTP tests. The engine's own connection comes from Open, while Sql
// runs on a second connection to the same database file, so what a test reads through Sql is what
// the engine really left in the database and not what the engine reports.
class DataConnectionFixture : public DataEngineFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), Module("VRQ ODBC Data Module"),
                Module("VRQ HTTP Data Module")};
    }

    void SetUp() override {
        DataEngineFixture::SetUp();
        // Set after the base set-up because the path is built from fRoot. No file is made here;
        // the first Sql call connects to this path.
        fDatabase = (fRoot / "shop.sqlite").string();
    }
    void TearDown() override {
        // The test's own connection goes first, because disconnecting and freeing are requests
        // that the ODBC module has to answer, and the base class then takes down what the fixture
        // set up around it.
        CloseTestHandles();
        DataEngineFixture::TearDown();
    }

    // A connection of the test's own, for making tables and reading them behind the engine's back.
    std::string Sql(const std::string& statement, int16* statusOut = nullptr) {
        // Connects on the first statement and keeps the handles in the fixture for later ones. A
        // test that never calls Sql therefore makes no connection of its own, and CloseTestHandles
        // uses the same fEnv check to know whether there is anything to close.
        if (!fEnv) {
            // Preset to -1 so that a request which is answered but writes no status fails the
            // check below; a preset of 0 would pass unnoticed.
            int16 status = -1;
            EXPECT_TRUE(OdbcAllocHandles(&fEnv, &fDbc, &status));
            EXPECT_EQ(status, 0);
            const std::string user, password;
            EXPECT_TRUE(OdbcConnect(fEnv, fDbc, reinterpret_cast<const unsigned char*>(fDatabase.data()),
                                    int32(fDatabase.size()), nullptr, 0, nullptr, 0, &status));
            EXPECT_EQ(status, 0);
        }
        uint8* data = nullptr;
        int32 length = 0;
        int16 status = -1;
        EXPECT_TRUE(OdbcExecute(fEnv, fDbc, reinterpret_cast<const unsigned char*>(fDatabase.data()),
                                int32(fDatabase.size()), reinterpret_cast<const unsigned char*>(statement.data()),
                                int32(statement.size()), nullptr, 0, nullptr, 0, &data, &length, &status));
        // A caller that passes statusOut judges the status itself. Without it a status other than
        // 0 fails the test and names the statement, so set-up statements such as those in MakeShop
        // need no checks of their own.
        if (statusOut) *statusOut = status;
        else EXPECT_EQ(status, 0) << statement;
        // The result is taken by its length, not by a terminator, and copied before the block is
        // freed, since the caller of OdbcExecute owns the block. A null block becomes an empty
        // string.
        std::string text = data ? std::string(reinterpret_cast<char*>(data), std::size_t(length)) : std::string();
        FreeMemoryBlock(data);
        return text;
    }
    void CloseTestHandles() {
        // Makes the call harmless in tests that never used Sql, the HTTP ones among them. When
        // there is a connection, it is disconnected before its handles are freed.
        if (!fEnv) return;
        int16 status = 0;
        // Clean-up of the test's own connection: its answer changes nothing.
        (void)OdbcDisconnect(fEnv, fDbc, &status);
        (void)OdbcFreeHandles(&fEnv, &fDbc, &status);
    }

    // Each row serves one outcome: A1 has a name, B2 has an empty one, and the third has the id ';
    // DROP TABLE x; -- (a doubled quote inside an SQL text stands for one). Table x is there to be
    // found intact afterwards, and log collects what prologues and epilogues insert. The row-count
    // tests expect 3, so adding an item changes them.
    void MakeShop() {
        for (const char* sql : {"CREATE TABLE items (id TEXT PRIMARY KEY, name TEXT)", "CREATE TABLE x (a TEXT)",
                                "CREATE TABLE log (v TEXT)", "INSERT INTO x VALUES ('keep')",
                                "INSERT INTO items VALUES ('A1', 'Apple')", "INSERT INTO items VALUES ('B2', '')",
                                "INSERT INTO items VALUES ('''; DROP TABLE x; --', 'Sneaky')"})
            Sql(sql);
    }

    // Makes an ODBC definition in the fixture's pool that points at the same file as Sql does. The
    // password is there to be looked for: ExpectNoPasswordInAlerts searches the alerts for it and
    // the freed-memory test searches released blocks.
    RecordDefinition* Define(const char* name) {
        RecordDefinition* definition = nullptr;
        EXPECT_EQ(NewRecordDefinition(&fPool, P(name), nullptr, &definition, 0), 0);
        definition->Set(kDefDataAccessMode, int16(kAccessODBC));
        definition->SetText(kDefOdbcDataSourceName, P(fDatabase));
        definition->SetText(kDefOdbcPassword, P("s3cret-pw"));
        return definition;
    }
    // A statement takes two settings, the flag that switches the slot on and the text itself.
    // Calling this again for a slot changes the definition, and the reconnect tests rely on that
    // to make the next open replace the connection.
    static void SetStatement(RecordDefinition* definition, int32 slot, const char* text) {
        definition->Set(StatementFlag(slot), uint8(1));
        definition->SetText(StatementText(slot), P(text));
    }

    // Expects status 0 even where the answer is an abort, since a refused prologue is an answer
    // and not an error. The source can then be null, and the checks here do not stop the test, so
    // callers that go on to use the result assert it first. The answer starts at 99 to show up if
    // it is left unwritten.
    OpenDataSource* Open(RecordDefinition* definition, int16 expectedAnswer = 0) {
        OpenDataSource* source = nullptr;
        int16 answer = 99;
        unsigned char report[256] = {};
        EXPECT_EQ(OpenDefinitionDataSource(definition, NoDialogs(), &source, &answer, nullptr, report, 0), 0);
        EXPECT_EQ(answer, expectedAnswer);
        return source;
    }

    // Runs one fetch and returns its outcome with its text. The status is expected to be 0 in each
    // use, module failures included, because those are reported through the kind. The text is
    // copied out before its block is freed, and a null block gives an empty string.
    std::pair<int16, std::string> Fetch(OpenDataSource* source, const ExtractionRecord* extraction, const char* key) {
        FetchRequest request;
        P keyText(key);
        request.key = keyText;
        request.extraction = extraction;
        uint8* data = nullptr;
        int32 length = -1;
        int16 kind = 99;
        EXPECT_EQ(FetchRecordData(source, &request, 0, &data, &length, &kind, 0), 0);
        std::string text = data ? std::string(reinterpret_cast<char*>(data), std::size_t(length)) : std::string();
        FreeMemoryBlock(data);
        return {kind, text};
    }

    // With a null argument the SQL flag stays off, so the record has no fragment at all; with ""
    // the flag is on and the fragment is empty. These are two different records, though a fetch
    // through an ODBC source answers BADTAG for both. The HTTP tests pass null and then set the
    // request fragment themselves.
    ExtractionRecord* Extract(const char* sql) {
        ExtractionRecord* record = nullptr;
        EXPECT_EQ(NewExtractionRecord(&fPool, P("Name"), &record, 0), 0);
        if (sql) {
            record->sqlFragmentFlag = 1;
            PStrCopy(record->sqlFragment, P(sql));
        }
        return record;
    }

    // Searches for a stretch that the passwords of Define and DefineHttp have in common, so one
    // check serves both kinds of source. A new password for these tests has to keep that stretch,
    // or the check would pass without testing anything.
    void ExpectNoPasswordInAlerts() {
        for (const AlertRecord& alert : AlertLog::Entries())
            EXPECT_EQ(alert.text.find("s3cret"), std::string::npos) << alert.text;
    }

    // Path of the database file, which also serves as the ODBC data-source name in Sql and in
    // Define; that is what brings both connections to the same tables.
    std::string fDatabase;
    // Null until Sql has connected. Both Sql and CloseTestHandles take this as the sign of whether
    // the test's own connection exists.
    void* fEnv = nullptr;
    void* fDbc = nullptr;
};

using DataConnectionOdbc = DataConnectionFixture;

TEST_F(DataConnectionOdbc, FetchMapsModuleResultsToOutcomes) {
    MakeShop();
    RecordDefinition* definition = Define("Shop");
    // Checked before the open because a mode whose module is not loaded reads back as text file,
    // as DataConnectionAbsent shows. Without this a missing module would surface later as a
    // puzzling open result.
    ASSERT_EQ(GetDataAccessMode(definition), kAccessODBC);
    OpenDataSource* source = Open(definition);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->odbcConnection);

    // The placeholder stands without quotes because it is bound as a value. With key A1 the row
    // has text and is found, with B2 the row exists but its name is empty, which is no data, and
    // with Z9 there is no row, which is no match.
    ExtractionRecord* name = Extract("SELECT name FROM items WHERE id = <SEARCH_KEY>");
    EXPECT_EQ(Fetch(source, name, "A1"), std::make_pair(int16(kFetchFound), std::string("Apple")));
    EXPECT_EQ(Fetch(source, name, "B2"), std::make_pair(int16(kFetchNoData), std::string("NODATA")));
    EXPECT_EQ(Fetch(source, name, "Z9"), std::make_pair(int16(kFetchNoMatch), std::string("NOMATCH")));
    // An empty field takes the extraction record's own no-data text, as a data file's does.
    name->nodata = kNoDataUseString;
    PStrCopy(name->nodatastring, P("n/a"));
    EXPECT_EQ(Fetch(source, name, "B2"), std::make_pair(int16(kFetchNoData), std::string("n/a")));
    // The record's own text replaces NODATA for an empty field but not NOMATCH: a key without a
    // row keeps its fixed text even while the no-data setting is on.
    EXPECT_EQ(Fetch(source, name, "Z9"), std::make_pair(int16(kFetchNoMatch), std::string("NOMATCH")));
    name->nodata = 0;
    // A key that would end the statement if it were spliced in is only ever a value.
    EXPECT_EQ(Fetch(source, name, "'; DROP TABLE x; --"), std::make_pair(int16(kFetchFound), std::string("Sneaky")));
    // Read through the test's own connection: table x still exists with its row, so the DROP
    // inside the key was not run as SQL. The fetch above shows the other half, that the same key
    // matched the third item literally.
    EXPECT_EQ(Sql("SELECT a FROM x"), "keep");
    // No SQL fragment: the bad-tag text, nothing sent.
    EXPECT_EQ(Fetch(source, Extract(nullptr), "A1"), std::make_pair(int16(kFetchBadTag), std::string("BADTAG")));
    // A statement the database rejects (SQLite's driver prepares when it runs) or that fails while
    // it runs is the module's failure, with no text, told once with the source and the driver's
    // reason; an empty statement is a bad tag. Neither is a status.
    AlertLog::Clear();
    EXPECT_EQ(Fetch(source, Extract("SELEC name FRM items WHERE id = <SEARCH_KEY>"), "A1"),
              std::make_pair(int16(kFetchModuleFailure), std::string()));
    // The expression is the smallest 64-bit integer, whose absolute value has no 64-bit form, so
    // SQLite accepts the statement and raises an overflow while running it. The WHERE clause holds
    // for key A1, which makes the expression get evaluated.
    EXPECT_EQ(Fetch(source, Extract("SELECT abs(-9223372036854775807 - 1) WHERE <SEARCH_KEY> = 'A1'"), "A1"),
              std::make_pair(int16(kFetchModuleFailure), std::string()));
    ASSERT_EQ(AlertLog::Entries().size(), 2u);
    // With a start position of 0, rfind can match at the very beginning or not at all, so this is
    // a starts-with test. The driver's reason that follows is left open here and checked for the
    // second alert alone.
    for (const AlertRecord& alert : AlertLog::Entries())
        EXPECT_EQ(alert.text.rfind("The ODBC data source \"" + fDatabase + "\" could not run a statement of the "
                                   "record definition: ", 0), 0u) << alert.text;
    EXPECT_NE(AlertLog::Entries()[1].text.find("integer overflow"), std::string::npos) << AlertLog::Entries()[1].text;
    EXPECT_EQ(Fetch(source, Extract(""), "A1"), std::make_pair(int16(kFetchBadTag), std::string("BADTAG")));
}

TEST_F(DataConnectionOdbc, ParametersReachTheDatabaseAsBoundValues) {
    MakeShop();
    RecordDefinition* definition = Define("Shop");
    OpenDataSource* source = Open(definition);
    ASSERT_TRUE(source);
    // Every value comes back through the statement, so each was bound under its own name; the
    // search criteria's fragment is the second statement and the key carries their prefix.
    ExtractionRecord* all = Extract(
        "SELECT <DDF_NAME> || '|' || <RECORD_NUMBER> || '|' || <SEQUENCE_NUMBER> || '|' || <SEARCH_KEY> || '|' || "
        "<EXTRACTION_RECORD_NAME> || '|' || <LABEL_TREE_NODE> || '|' || name FROM items");
    // Value-initialised, so flags not set below are off. The prefix flag is on and the suffix flag
    // is not: key "1" becomes "A1" and nothing is added behind it.
    SearchCriteria criteria{};
    criteria.prefixFlag = 1;
    PStrCopy(criteria.prefix, P("A"));
    criteria.sqlFragmentFlag = 1;
    // Picks one of the three items by the composed key A1. If the bare key "1" were bound here, no
    // row would match and the kind would not be kFetchFound.
    PStrCopy(criteria.sqlFragment, P("WHERE id = <SEARCH_KEY>"));
    // Two pairs of length-prefixed texts, a with 1 and b with 2. They come back from the database
    // as a:1;b:2; with a colon inside a pair and a semicolon after it.
    const unsigned char labels[] = {1, 'a', 1, '1', 1, 'b', 1, '2'};
    MemoryHandle handle = AllocateMemoryHandle(int32(sizeof(labels)));
    ASSERT_TRUE(handle);
    std::memcpy(*handle, labels, sizeof(labels));
    P key("1"), ddf("Shop"), extractionName("Name");
    FetchRequest request;
    request.key = key;
    request.extraction = all;
    request.wantSearchCriteria = 1;
    request.searchCriteria = &criteria;
    request.definitionName = ddf;
    request.extractionName = extractionName;
    request.labelNodes = handle;
    uint8* data = nullptr;
    int32 length = 0;
    int16 kind = 99;
    EXPECT_EQ(FetchRecordData(source, &request, 0, &data, &length, &kind, 0), 0);
    EXPECT_EQ(kind, kFetchFound);
    // In order: the definition's name, the record number, which is -1 because the request sets
    // none, the bare key as sequence number, the key with its prefix, the extraction's name, the
    // label pairs and the name column. The sequence number 1 beside the search key A1 shows that
    // the prefix goes to the search key alone.
    EXPECT_EQ(data ? std::string(reinterpret_cast<char*>(data), std::size_t(length)) : std::string(),
              "Shop|-1|1|A1|Name|a:1;b:2;|Apple");
    FreeMemoryBlock(data);
    // The fetch reads the label handle but does not take it over, so the test frees it itself,
    // after the fetch has returned.
    FreeMemoryHandle(handle);
}

TEST_F(DataConnectionOdbc, DataTypeOfAModuleSource) {
    MakeShop();
    RecordDefinition* definition = Define("Shop");
    // "Detect" has nothing to detect in a module's answers: it is given as UTF-8.
    struct Case {
        int16 stored;
        int16 given;
    };
    for (const Case& c : {Case{kDataSingleByte, kDataSingleByte}, Case{kDataUTF8, kDataUTF8}, Case{kDataDetect, kDataUTF8}}) {
        definition->Set(kDefDataType, c.stored);
        OpenDataSource* source = nullptr;
        // Both outputs start at 99, a value that no case expects. The data type is an optional
        // output: the other opens in these tests pass null in its place.
        int16 answer = 99, dataType = 99;
        ASSERT_EQ(OpenDefinitionDataSource(definition, NoDialogs(), &source, &answer, &dataType, nullptr, 0), 0);
        ASSERT_TRUE(source);
        EXPECT_EQ(dataType, c.given) << c.stored;
    }
}

TEST_F(DataConnectionOdbc, OpenWithDialogsRunsTheLoginPromptAndCountsRows) {
    MakeShop();
    RecordDefinition* definition = Define("Shop");
    // The row count comes from a statement of the definition, not from the table itself, so
    // GetRecordCount can answer 3 only because this slot is set.
    SetStatement(definition, kSqlRowCount, "SELECT count(*) FROM items");
    OpenDataSource* source = nullptr;
    int16 answer = 99;
    // Forced with dialogs: the module's login prompt connects with the stored settings.
    ASSERT_EQ(OpenDefinitionDataSource(definition, Forced(), &source, &answer, nullptr, nullptr, 0), 0);
    EXPECT_EQ(answer, kOpenAnswerNormal);
    ASSERT_TRUE(source);
    int32 count = -1;
    EXPECT_EQ(GetRecordCount(source, false, &count, 0), 0);
    EXPECT_EQ(count, 3);

    // No data-source name: the prompt is cancelled, nothing is opened.
    RecordDefinition* unnamed = Define("Unnamed");
    unnamed->SetText(kDefOdbcDataSourceName, P(""));
    // The source opened above is still open, so the count is compared with this earlier value and
    // not with 0.
    const int32 before = CountOpenDataSources();
    // Cleared because it still points at the first source; otherwise a cancelled open that leaves
    // the output alone would fail the null check below.
    source = nullptr;
    ASSERT_EQ(OpenDefinitionDataSource(unnamed, DataSourceOpenOptions(), &source, &answer, nullptr, nullptr, 0), 0);
    EXPECT_EQ(answer, kOpenAnswerNothing);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(CountOpenDataSources(), before);
    ExpectNoPasswordInAlerts();
}


// Closing sources hands their memory back with every copy of the login wiped: the sources' own
// settings, the connection records and the blocks of their pools. Two sources of one password,
// one open plainly and one through the module's login prompt.
TEST_F(DataConnectionOdbc, ClosedSourcesLeaveNoPasswordInFreedMemory) {
    // Install is given the text to look for and returns false where frees cannot be observed. The
    // test is then skipped, since a count of 0 without a working hook would prove nothing.
    if (!HeapWatch::Install("s3cret-pw")) GTEST_SKIP() << "needs the sanitizer runtime's free hook";
    MakeShop();
    RecordDefinition* plain = Define("Plain");
    RecordDefinition* prompted = Define("Prompted");
    // Gives the second definition a login that differs from the first while the password stays the
    // same. The test needs two sources open side by side, which the count below confirms.
    prompted->SetText(kDefOdbcUserId, P("other"));
    ASSERT_TRUE(Open(plain));
    OpenDataSource* source = nullptr;
    int16 answer = 99;
    ASSERT_EQ(OpenDefinitionDataSource(prompted, Forced(), &source, &answer, nullptr, nullptr, 0), 0);
    ASSERT_TRUE(source);
    ASSERT_EQ(CountOpenDataSources(), 2);
    // Shows that the open source really holds the password in memory. If it did not, finding none
    // in the freed blocks would say nothing about wiping.
    ASSERT_EQ(PStr(source->odbc.password), "s3cret-pw");

    // The watch sees a secret left in a freed block: checked on a block of the test's own.
    HeapWatch::armed = true;
    // The 13 bytes are two dots, the nine characters of the password and two dots, so the text
    // lies inside the block and not at its start. Exactly one find is required before the real
    // measurement counts.
    void* probe = AllocateMemoryBlock(32);
    std::memcpy(probe, "..s3cret-pw..", 13);
    FreeMemoryBlock(probe);
    HeapWatch::armed = false;
    ASSERT_EQ(HeapWatch::found, 1);

    HeapWatch::found = 0;
    // The watch is armed around the close alone. The test's own strings and definitions also carry
    // the password, and their release at another moment must not be counted against the sources.
    // The count goes back to 0 first because the probe left it at 1.
    HeapWatch::armed = true;
    EXPECT_EQ(CloseAllDataSources(0), 0);
    HeapWatch::armed = false;
    EXPECT_EQ(CountOpenDataSources(), 0);
    EXPECT_EQ(HeapWatch::found, 0) << "blocks freed with the password still in them";
}

// Adds a local HTTP server to the common fixture. It is started after the base set-up and stopped
// before the base tear-down, and the tests choose its behaviour by path, such as /rows, /empty,
// /fail or /journal.
class DataConnectionHttp : public DataConnectionFixture {
protected:
    void SetUp() override {
        // HTTP clients commonly take a proxy from these variables, in either spelling, and
        // requests meant for the local server would then go elsewhere. They are removed before any
        // module is loaded and are not put back, so the change lasts for the whole process.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(name);
        DataConnectionFixture::SetUp();
        ASSERT_TRUE(fServer.Start());
    }
    void TearDown() override {
        fServer.Stop();
        DataConnectionFixture::TearDown();
    }
    // The counterpart of Define for HTTP: the address takes the place of the data-source name, and
    // the login goes into the HTTP slots. Prologue and epilogue are left to the tests that need
    // them.
    RecordDefinition* DefineHttp(const char* name, const std::string& url) {
        RecordDefinition* definition = nullptr;
        EXPECT_EQ(NewRecordDefinition(&fPool, P(name), nullptr, &definition, 0), 0);
        definition->Set(kDefDataAccessMode, int16(kAccessHTTP));
        definition->SetText(kDefHttpDataSourceName, P(url));
        definition->SetText(kDefHttpUserId, P("merge-user"));
        definition->SetText(kDefHttpPassword, P("s3cret-P@ss"));
        return definition;
    }
    // An HTTP source takes its request from reqFragment and its flag, not from the SQL fragment.
    // Extract is therefore called with null, which leaves the SQL flag off.
    ExtractionRecord* ExtractHttp() {
        ExtractionRecord* record = Extract(nullptr);
        record->reqFragmentFlag = 1;
        PStrCopy(record->reqFragment, P("row by key"));
        return record;
    }
    testing_helpers::TestHttpServer fServer{(std::filesystem::path(VRQ_TEST_SCRIPTS_DIR) / "http_data_server.py").string()};
};

TEST_F(DataConnectionHttp, FetchThroughTheHttpModule) {
    RecordDefinition* definition = DefineHttp("Web", fServer.Url("/rows"));
    ASSERT_EQ(GetDataAccessMode(definition), kAccessHTTP);
    OpenDataSource* source = Open(definition);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->httpConnection);
    ExtractionRecord* extraction = ExtractHttp();
    // The answer arrives as the whole tab-separated row, unlike the ODBC test where the SELECT has
    // already picked one column.
    EXPECT_EQ(Fetch(source, extraction, "A1"),
              std::make_pair(int16(kFetchFound), std::string("A1\tAlpha, the first\t10")));
    EXPECT_EQ(Fetch(source, Extract("SELECT 1"), "A1"), std::make_pair(int16(kFetchBadTag), std::string("BADTAG")))
        << "an SQL fragment is no HTTP request";
    EXPECT_EQ(Fetch(source, extraction, "Z9"), std::make_pair(int16(kFetchNoMatch), std::string("NOMATCH")));
    // An answer without rows is a record without data.
    OpenDataSource* empty = Open(DefineHttp("Empty", fServer.Url("/empty")));
    ASSERT_TRUE(empty);
    EXPECT_EQ(Fetch(empty, extraction, "A1"), std::make_pair(int16(kFetchNoData), std::string("NODATA")));
    // Found, bad tag, no match and no data are all ordinary outcomes: none of the fetches so far
    // has put up an alert.
    EXPECT_TRUE(AlertLog::Entries().empty());

    // A transfer that fails tells the user the module's words and records the error.
    AlertLog::Clear();
    // Nothing listens at this address, yet the open below succeeds: without a prologue an HTTP
    // source sends nothing when it is opened, so the failure appears at the first fetch. An ODBC
    // source differs here, as ConnectFailureIsStatus281 shows.
    RecordDefinition* dead = DefineHttp("Dead", "http://127.0.0.1:1/nothing-listens");
    OpenDataSource* deadSource = Open(dead);
    ASSERT_TRUE(deadSource);
    EXPECT_EQ(Fetch(deadSource, extraction, "A1"), std::make_pair(int16(kFetchModuleFailure), std::string()));
    // The fetch itself returns status 0 and the kind kFetchModuleFailure; the module's own error
    // number is kept in this shared state, where later code can read it.
    EXPECT_EQ(gDataConnectionState.lastDataSourceError, -10044);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].text, "Couldn't connect to server");
    for (const AlertRecord& alert : AlertLog::Entries()) EXPECT_EQ(alert.text.find("s3cret"), std::string::npos);
    int32 count = -1;
    EXPECT_EQ(CountModuleRecords(deadSource, &count, 0), 0);
    EXPECT_EQ(count, 0) << "an HTTP source counts no records";
}

// The statement popups' list: every entry the source lists, in order, until the module ends the
// list; a source that cannot be reached ends it at the first answer, whose status is not 0.
TEST_F(DataConnectionHttp, ListItemsUntilTheModuleEndsTheListOrFails) {
    const auto list = [](const std::string& url) {
        return ListHttpModuleItems(reinterpret_cast<const unsigned char*>(url.data()), int32(url.size()));
    };
    EXPECT_EQ(list(fServer.Url("/rows")), (std::vector<std::string>{"select-all", "count-rows"}));
    // A failure comes back as an empty list, the same as a source that lists nothing, so a caller
    // cannot tell the two apart from the result.
    EXPECT_TRUE(list("http://127.0.0.1:1/nothing-listens").empty());
}

TEST_F(DataConnectionHttp, ModuleErrorTextFollowsTheRequestedRunsAlertChoice) {
    RecordDefinition* dead = DefineHttp("Dead", "http://127.0.0.1:1/nothing-listens");
    OpenDataSource* source = Open(dead);
    ASSERT_TRUE(source);
    ExtractionRecord* extraction = ExtractHttp();
    struct Case {
        uint8 wantsAlerts;
        std::size_t alerts;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}}) {
        SCOPED_TRACE(int(c.wantsAlerts));
        AlertLog::Clear();
        // Cleared in each round, because both rounds record the same number and the second could
        // otherwise pass on what the first left behind.
        gDataConnectionState.lastDataSourceError = 0;
        // While a requested run is active, RequesterWantsAlerts decides whether the module's text
        // is shown: 0 gives no alert, 1 gives one. The failing fetch in FetchThroughTheHttpModule
        // sets neither flag and its alert does appear.
        gEngineState.RequestRunActive = 1;
        gEngineState.RequesterWantsAlerts = c.wantsAlerts;
        const auto got = Fetch(source, extraction, "A1");
        // Both flags are shared engine state, so they go back to 0 before any check. A failed
        // assertion leaves the test at once, and flags reset after it would stay on for whatever
        // runs next.
        gEngineState.RequestRunActive = 0;
        gEngineState.RequesterWantsAlerts = 0;
        EXPECT_EQ(got, std::make_pair(int16(kFetchModuleFailure), std::string()));
        EXPECT_EQ(gDataConnectionState.lastDataSourceError, -10044) << "recorded whether shown or not";
        ASSERT_EQ(AlertLog::Entries().size(), c.alerts);
        if (c.alerts) {
            EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
            EXPECT_EQ(AlertLog::Entries()[0].text, "Couldn't connect to server");
        }
    }
}

TEST_F(DataConnectionHttp, FailedPrologueAndOldEpilogueAskWithTheRequestTexts) {
    RecordDefinition* definition = DefineHttp("Failing", fServer.Url("/fail"));
    SetStatement(definition, kReqPrologue, "open-session");
    SetStatement(definition, kReqEpilogue, "close-session");
    // Keeps the questions and drops the rest, because the module's error texts land in the same
    // log and would upset the counts. It reads the log afresh on each call, so clearing the log
    // also clears what it returns.
    auto questions = [] {
        std::vector<std::string> texts;
        for (const AlertRecord& alert : AlertLog::Entries())
            if (alert.kind == CAlert::Kind::kQuestion) texts.push_back(alert.text);
        return texts;
    };

    // The server refuses the prologue: the module's words, then the question; Continue is 1.
    AlertLog::Clear();
    // Queued ahead of the open, since the question is put and answered inside that call. Note that
    // NoDialogs does not hold this question back; it keeps away the login prompt, not the decision
    // about a failed prologue.
    AlertLog::QueueAnswer(1);
    OpenDataSource* source = nullptr;
    int16 answer = 99;
    unsigned char report[256] = {};
    ASSERT_EQ(OpenDefinitionDataSource(definition, NoDialogs(), &source, &answer, nullptr, report, 0), 0);
    EXPECT_EQ(answer, kOpenAnswerContinued);
    EXPECT_TRUE(source);
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_NE(questions()[0].find("open-session"), std::string::npos) << questions()[0];
    // The log is in order of appearance: the module's error text comes first and the question
    // after it. The report handed back to the caller names the failed statement as well.
    EXPECT_EQ(AlertLog::Entries()[0].text, "HTTP status 500");
    EXPECT_NE(PStr(report).find("open-session"), std::string::npos) << PStr(report);

    // A prologue not done means a new connection: the old epilogue is asked about first (its
    // answer is not used), then the new prologue; Abort gives -4 and no source.
    AlertLog::Clear();
    AlertLog::QueueAnswer(1);
    // Answers are used up in the order of the questions: the 1 goes to the old epilogue and the 2
    // to the new prologue. That the open ends in an abort shows that the second answer is the one
    // that counts.
    AlertLog::QueueAnswer(2);
    source = nullptr;
    ASSERT_EQ(OpenDefinitionDataSource(definition, NoDialogs(), &source, &answer, nullptr, report, 0), 0);
    EXPECT_EQ(answer, kOpenAnswerAborted);
    EXPECT_EQ(source, nullptr);
    const std::vector<std::string> asked = questions();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find("close-session"), std::string::npos) << asked[0];
    EXPECT_NE(asked[1].find("open-session"), std::string::npos) << asked[1];
    // Compares the wording in front of each statement. Comparing the full texts would always show
    // a difference, because the statements themselves differ.
    EXPECT_NE(asked[0].substr(0, asked[0].find("close-session")), asked[1].substr(0, asked[1].find("open-session")))
        << "epilogue and prologue have messages of their own";
    ExpectNoPasswordInAlerts();
}

TEST_F(DataConnectionHttp, PrologueOncePerConnectionAndOldEpilogueBeforeReconnect) {
    // The server keeps the request text of every request; "show" reads them back.
    RecordDefinition* definition = DefineHttp("Journal", fServer.Url("/journal"));
    SetStatement(definition, kReqPrologue, "pro");
    SetStatement(definition, kReqEpilogue, "epi1");
    ExtractionRecord* show = Extract(nullptr);
    show->reqFragmentFlag = 1;
    PStrCopy(show->reqFragment, P("show"));
    // Sends the request "show" and keeps the text, not the kind. Reading leaves no entry in the
    // journal, so the expected lists below hold prologues and epilogues alone, however often this
    // is called.
    auto journal = [&](OpenDataSource* source) { return Fetch(source, show, "k").second; };

    OpenDataSource* first = Open(definition);
    ASSERT_TRUE(first);
    EXPECT_EQ(Open(definition), first) << "an unchanged definition reuses its connection";
    EXPECT_EQ(journal(first), "pro");

    // Changing the epilogue makes the stored connection out of date. The next open ends it with
    // the epilogue it was opened with, then runs the prologue on the new one: pro grows to
    // pro,epi1,pro and epi2 does not appear. The pointer in first is not used again after this.
    SetStatement(definition, kReqEpilogue, "epi2");
    OpenDataSource* replaced = Open(definition);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(journal(replaced), "pro,epi1,pro");
    EXPECT_EQ(CloseAllDataSources(0), 0);
    OpenDataSource* reopened = Open(definition);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(journal(reopened), "pro,epi1,pro,pro") << "closing sources runs no epilogue";
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// The HTTP module's stand-in among the test plug-ins, which answers an execute request with the
// error status and text a test sets: only -10044 and -10047 carry a text to show, and an empty text
// shows nothing while the error is still recorded.
class DataConnectionHttpErrors : public DataConnectionFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), TestPlugIn("outside/Test Outside Modules")};
    }
    InterfacePtr<ITestOutsideModules> Modules() const { return InterfacePtr<ITestOutsideModules>(Session(), UseDefaultIID()); }
};

TEST_F(DataConnectionHttpErrors, ErrorTextShownWhenNotEmptyAndTheErrorRecordedEitherWay) {
    RecordDefinition* definition = nullptr;
    ASSERT_EQ(NewRecordDefinition(&fPool, P("Web"), nullptr, &definition, 0), 0);
    definition->Set(kDefDataAccessMode, int16(kAccessHTTP));
    definition->SetText(kDefHttpDataSourceName, P("https://data.example/rows"));
    ASSERT_EQ(GetDataAccessMode(definition), kAccessHTTP);
    OpenDataSource* source = Open(definition);
    ASSERT_TRUE(source);
    ExtractionRecord* extraction = Extract(nullptr);
    extraction->reqFragmentFlag = 1;
    PStrCopy(extraction->reqFragment, P("row by key"));

    struct Case {
        int16 status;
        const char* text;
        int16 recorded;
        const char* alert;  // null: none
    };
    for (const Case& c : {Case{-10044, "", -10044, nullptr}, Case{-10047, "", -10047, nullptr},
                          Case{-10044, "Gateway timed out", -10044, "Gateway timed out"}}) {
        SCOPED_TRACE(std::to_string(c.status) + " \"" + c.text + "\"");
        AlertLog::Clear();
        gDataConnectionState.lastDataSourceError = 0;
        Modules()->SetHttpExecuteError(c.status, c.text);
        EXPECT_EQ(Fetch(source, extraction, "A1"), std::make_pair(int16(kFetchModuleFailure), std::string()));
        EXPECT_EQ(gDataConnectionState.lastDataSourceError, c.recorded);
        if (!c.alert) {
            EXPECT_TRUE(AlertLog::Entries().empty());
            continue;
        }
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
        EXPECT_EQ(AlertLog::Entries()[0].text, c.alert);
    }
}

TEST_F(DataConnectionOdbc, PrologueOncePerConnectionAndOldEpilogueBeforeReconnect) {
    MakeShop();
    RecordDefinition* definition = Define("Shop");
    SetStatement(definition, kSqlPrologue, "INSERT INTO log VALUES ('pro')");
    SetStatement(definition, kSqlEpilogue, "INSERT INTO log VALUES ('epi1')");
    SetStatement(definition, kSqlRowCount, "SELECT count(*) FROM items");

    OpenDataSource* first = Open(definition);
    ASSERT_TRUE(first);
    // The prologue is a property of the connection, not of the open call. The second open returns
    // the same source, and the log still holds a single pro.
    OpenDataSource* again = Open(definition);
    EXPECT_EQ(again, first) << "an unchanged definition reuses its connection";
    EXPECT_EQ(Sql("SELECT group_concat(v, ',') FROM log"), "pro");

    int32 count = -1;
    EXPECT_EQ(CountModuleRecords(first, &count, 0), 0);
    EXPECT_EQ(count, 3);

    SetStatement(definition, kSqlEpilogue, "INSERT INTO log VALUES ('epi2')");
    OpenDataSource* replaced = Open(definition);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(Sql("SELECT group_concat(v, ',') FROM log"), "pro,epi1,pro");
    // The replaced connection already carries epi2, so opening again finds nothing changed and the
    // log stays as it was. A prologue that ran on each open would add a fourth entry.
    Open(definition);
    EXPECT_EQ(Sql("SELECT group_concat(v, ',') FROM log"), "pro,epi1,pro");
    // Closing sources does not run the epilogue.
    EXPECT_EQ(CloseAllDataSources(0), 0);
    // Still readable after all sources are closed, because Sql works on the test's connection and
    // not on one of the engine's. An epilogue run by the close would show here as epi2.
    EXPECT_EQ(Sql("SELECT group_concat(v, ',') FROM log"), "pro,epi1,pro");
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(DataConnectionOdbc, FailedPrologueAsksAndPassesTheAnswerOn) {
    MakeShop();
    RecordDefinition* definition = Define("Shop");
    // MakeShop creates no table of this name, so the prologue fails in the database each time it
    // is run.
    SetStatement(definition, kSqlPrologue, "INSERT INTO missing VALUES (1)");
    AlertLog::Clear();
    AlertLog::QueueAnswer(2);  // Abort
    Open(definition, -4);
    // One alert, the question itself. The HTTP counterpart logs the module's error text ahead of
    // the question, so the two kinds of source differ in how many alerts a failed prologue leaves.
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].text,
              "The SQL prologue of the record definition failed: INSERT INTO missing VALUES (1)");
    ExpectNoPasswordInAlerts();
}

TEST_F(DataConnectionOdbc, LoginPromptCompletesTheSettings) {
    MakeShop();
    DataSourceLogin in{}, out{};
    PStrCopy(in.dataSourceName, P(fDatabase));
    // Starts at true so that the prompt has to write false for a completed login. The second call
    // then starts from that false and has to write true, so the two checks together cover both
    // directions.
    bool cancelled = true;
    EXPECT_EQ(PromptOdbcLogin(P("Unknown"), &in, &out, &cancelled, 0), 0);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(PStr(out.dataSourceName), fDatabase);
    EXPECT_EQ(out.userId[0], 0);

    // No data-source name: the module's prompt is cancelled and nothing is copied.
    DataSourceLogin empty{}, untouched{};
    EXPECT_EQ(PromptOdbcLogin(P("Unknown"), &empty, &untouched, &cancelled, 0), 0);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(untouched.dataSourceName[0], 0);
}

TEST_F(DataConnectionOdbc, ProbeMakesATrialConnection) {
    MakeShop();
    RecordDefinition* definition = Define("Shop");
    // Two separate answers: configured says that the definition names a source, usable that a
    // trial connection worked. The login outputs are optional, and the second probe passes null
    // for them.
    bool configured = false, usable = false;
    DataSourceLogin odbc{};
    EXPECT_EQ(ProbeDataSource(definition, &configured, &usable, nullptr, &odbc, nullptr, 0), 0);
    EXPECT_TRUE(configured);
    EXPECT_TRUE(usable);
    EXPECT_EQ(PStr(odbc.dataSourceName), fDatabase);
    // Swaps in a name whose driver does not exist. The definition still counts as configured, but
    // the trial connection fails, and the probe says so through usable while its status stays 0.
    definition->SetText(kDefOdbcDataSourceName, P("Driver=NoSuchDriver;Database=x"));
    EXPECT_EQ(ProbeDataSource(definition, &configured, &usable, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(configured);
    EXPECT_FALSE(usable);
    EXPECT_EQ(CountOpenDataSources(), 0) << "a probe opens no source";
}

TEST_F(DataConnectionOdbc, ConnectFailureIsStatus281) {
    RecordDefinition* definition = Define("Shop");
    definition->SetText(kDefOdbcDataSourceName, P("Driver=NoSuchDriver;Database=x"));
    OpenDataSource* source = nullptr;
    int16 answer = 0;
    // The same bad name that a probe answers with status 0 is a status of its own when a source is
    // really opened, and the output pointer stays null.
    EXPECT_EQ(OpenDefinitionDataSource(definition, NoDialogs(), &source, &answer, nullptr, nullptr, 0), kOdbcConnectError);
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(CountOpenDataSources(), 0) << "a source that could not connect is not kept";
    // The status says only that a source failed: the user is told which, and why.
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].text,
              "The ODBC data source \"Driver=NoSuchDriver;Database=x\" could not be connected: The driver "
              "\"NoSuchDriver\" is not installed with the ODBC driver manager.");
    ExpectNoPasswordInAlerts();
}

class DataConnectionParams : public HostFixture {
protected:
    // No data module is loaded here: these tests call the code that builds the parameters directly
    // and never send a request.
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
};

TEST_F(DataConnectionParams, TableHoldsTheParametersInTheirOrder) {
    // The values differ from one another, so two entries that were swapped would be noticed. Key
    // K1 with its prefix and suffix gives the search key pre-K1-suf, while the sequence number
    // stays K1.
    P key("K1"), prefix("pre-"), suffix("-suf"), ddf("Shop"), extraction("Ex"), criteriaName("Crit"), doc("Doc"),
        page("P1"), pageNumber("7"), note1("n1"), note2("n2"), note3("n3");
    SearchCriteria criteria{};
    criteria.prefixFlag = 1;
    PStrCopy(criteria.prefix, prefix);
    criteria.suffixFlag = 1;
    PStrCopy(criteria.suffix, suffix);
    FetchRequest request;
    request.recordNumber = 12;
    request.key = key;
    request.wantSearchCriteria = 1;
    request.searchCriteria = &criteria;
    request.definitionName = ddf;
    request.extractionName = extraction;
    request.searchCriteriaName = criteriaName;
    request.documentName = doc;
    request.pageName = page;
    request.pageNumberText = pageNumber;
    request.noteTexts[0] = note1;
    request.noteTexts[1] = note2;
    request.noteTexts[2] = note3;
    const unsigned char labels[] = {1, 'a', 1, '1', 1, 'b', 1, '2'};
    MemoryHandle handle = AllocateMemoryHandle(int32(sizeof(labels)));
    std::memcpy(*handle, labels, sizeof(labels));
    request.labelNodes = handle;

    // Has to live as long as the table is read: the entries hold addresses, not text, and composed
    // values such as the joined search key are written into this storage.
    QueryParamStorage storage;
    alignas(8) uint8 table[ParamTable::kSize];
    // Fills the table with a value other than 0, so that a byte the builder leaves alone shows up
    // in the zero checks below. The alignment suits the 8-byte addresses that the entries hold.
    std::memset(table, 0xEE, sizeof(table));
    const int32 count = BuildQueryParams(&request, &storage, table);
    // Fifteen entries whose order is part of the check. The extraction's name appears twice, also
    // as the variable link, and the style record's name takes an entry although the request sets
    // none, with an empty value.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"<SEARCH_KEY>", "pre-K1-suf"}, {"<RECORD_NUMBER>", "12"},   {"<SEQUENCE_NUMBER>", "K1"},
        {"<DDF_NAME>", "Shop"},         {"<EXTRACTION_RECORD_NAME>", "Ex"}, {"<VARIABLE_LINK_NAME>", "Ex"},
        {"<SEARCH_CRITERIA_NAME>", "Crit"}, {"<STYLE_RECORD_NAME>", ""}, {"<DOC_NAME>", "Doc"},
        {"<PAGE_NAME>", "P1"},          {"<PAGE_NUMBER>", "7"},      {"<NOTES_FIELD_1>", "n1"},
        {"<NOTES_FIELD_2>", "n2"},      {"<NOTES_FIELD_3>", "n3"},   {"<LABEL_TREE_NODE>", "a:1;b:2;"}};
    ASSERT_EQ(count, int32(expected.size()));
    // Runs over the whole table, not just the entries in use: those from count on must be zero in
    // every byte.
    for (int32 i = 0; i < ParamTable::kMaxEntries; ++i) {
        const uint8* entry = table + std::size_t(i) * ParamTable::kEntrySize;
        if (i >= count) {
            for (std::size_t b = 0; b < ParamTable::kEntrySize; ++b) EXPECT_EQ(entry[b], 0) << i;
            continue;
        }
        const char* name;
        const char* value;
        int32 nameLength, valueLength;
        // Copied byte by byte because the table is raw memory with fixed offsets: 8 bytes for an
        // address and 4 for a length. Name and value are then read by length, so neither needs a
        // terminator.
        std::memcpy(&name, entry + ParamTable::kNameOffset, 8);
        std::memcpy(&nameLength, entry + ParamTable::kNameLengthOffset, 4);
        std::memcpy(&value, entry + ParamTable::kValueOffset, 8);
        std::memcpy(&valueLength, entry + ParamTable::kValueLengthOffset, 4);
        EXPECT_EQ(std::string(name, std::size_t(nameLength)), expected[std::size_t(i)].first);
        EXPECT_EQ(std::string(value, std::size_t(valueLength)), expected[std::size_t(i)].second) << i;
        // Samples bytes that must be 0 in each used entry as well. A byte left from the 0xEE fill
        // would fail here and name its entry and position.
        for (std::size_t b : {12, 13, 14, 15, 28, 29, 30, 31, 32, 40, 47}) EXPECT_EQ(entry[b], 0) << i << ":" << b;
    }
    FreeMemoryHandle(handle);
}

// The label nodes are pairs of length-prefixed texts; a pair is taken only when both of its texts
// lie whole inside the handle, and the text is cut to its field with room for the terminator.
TEST_F(DataConnectionParams, LabelTreeTakesOnlyPairsThatLieInsideTheNodes) {
    // Each case gives the node bytes, the size of the text field and the expected text. In the
    // second, the last length says 2 but one byte is left, so b is dropped with its partner and
    // a:1; remains. In the last, a:1; needs five bytes with its terminator, and a field of four
    // keeps a:1.
    const struct {
        const char* what;
        std::vector<unsigned char> nodes;
        std::size_t size;
        const char* text;
    } cases[] = {
        {"a pair that ends exactly at the end", {1, 'a', 1, '1'}, 16, "a:1;"},
        {"a second text one byte past the end", {1, 'a', 1, '1', 1, 'b', 2, '2'}, 16, "a:1;"},
        {"no room for the second length", {1, 'a', 1, '1', 1, 'b'}, 16, "a:1;"},
        {"a first text one byte past the end", {1, 'a', 1, '1', 3, 'b', 'c'}, 16, "a:1;"},
        {"an empty pair", {0, 0}, 16, ":;"},
        {"a field that just holds the text", {1, 'a', 1, '1'}, 5, "a:1;"},
        {"a field one byte short", {1, 'a', 1, '1'}, 4, "a:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryHandle handle = AllocateMemoryHandle(int32(c.nodes.size()));
        ASSERT_TRUE(handle);
        std::memcpy(*handle, c.nodes.data(), c.nodes.size());
        // One byte longer than the size handed over and filled with '#'. The extra byte at index
        // size is the guard that the last check reads.
        std::vector<char> text(c.size + 1, '#');
        LabelTreeText(handle, text.data(), c.size);
        EXPECT_EQ(std::string(text.data()), c.text);
        EXPECT_EQ(text[c.size], '#') << "nothing is written past the field";
        FreeMemoryHandle(handle);
    }
}

TEST_F(DataConnectionParams, OnlyTheFirstThreeWithoutNames) {
    P key("K");
    FetchRequest request;
    request.key = key;
    QueryParamStorage storage;
    alignas(8) uint8 table[ParamTable::kSize];
    // With a key and no names the table ends after the search key, the record number and the
    // sequence number. Without search criteria the key stays K, and a request that sets no record
    // number gives the text -1.
    EXPECT_EQ(BuildQueryParams(&request, &storage, table), 3);
    EXPECT_EQ(PStr(storage.searchKey), "K");
    EXPECT_STREQ(storage.recordNumber, "-1");
}

// Without the modules loaded the module modes are not usable and every request reports failure.
class DataConnectionAbsent : public DataEngineFixture {};

TEST_F(DataConnectionAbsent, ModeFallsBackAndRequestsAreNotAnswered) {
    InitDataSourceState();
    TrackedBlockPool pool = nullptr;
    RecordDefinition* definition = nullptr;
    ASSERT_EQ(NewRecordDefinition(&pool, P("Shop"), nullptr, &definition, 0), 0);
    for (int16 mode : {int16(kAccessODBC), int16(kAccessHTTP)}) {
        definition->Set(kDefDataAccessMode, mode);
        // The mode stored in the definition is a wish; GetDataAccessMode gives the one in effect,
        // which is text file as long as the matching module does not answer.
        EXPECT_EQ(GetDataAccessMode(definition), kAccessTextFile) << mode;
    }
    // Preset to 5 and expected to become 0: an unanswered request also writes status 0. The
    // returned bool is therefore what tells whether a module was there, and a caller that looked
    // at the status alone would take absence for success.
    int16 status = 5;
    EXPECT_FALSE(IsOdbcModulePresent(nullptr, 0, &status));
    EXPECT_EQ(status, 0);
    status = 5;
    EXPECT_FALSE(HttpModuleIsPresent(nullptr, 0, &status));
    EXPECT_EQ(status, 0);
    void* env = nullptr;
    void* conn = nullptr;
    EXPECT_FALSE(HttpModuleAllocHandles(&env, &conn, &status));
    EXPECT_FALSE(OdbcAllocHandles(&env, &conn, &status));
    DataSourceLogin in{}, out{};
    // The prompts turn the missing answer into an error status, one for each kind of module, in
    // place of reporting a cancelled dialog. The output for the cancellation may be null.
    EXPECT_EQ(PromptOdbcLogin(P("Shop"), &in, &out, nullptr, 0), kOdbcHandlesError);
    EXPECT_EQ(PromptHttpLogin(P("Shop"), &in, &out, nullptr, 0), kHttpHandlesError);
    // The definition still opens as a text-file definition (here without an index: nothing); with
    // alerts asked for, the user is told that the module did not answer.
    struct Case {
        int16 mode;
        const char* message;
        int16 probeStatus;
    };
    for (const Case& c : {Case{kAccessODBC, "The ODBC data module did not answer.", kOdbcHandlesError},
                          Case{kAccessHTTP, "The HTTP data module did not answer.", kHttpHandlesError}}) {
        definition->Set(kDefDataAccessMode, c.mode);
        // The name goes into the slot that belongs to the mode, so the definition is fully set up
        // for its module and the missing module is the one thing in the way.
        definition->SetText(c.mode == kAccessODBC ? kDefOdbcDataSourceName : kDefHttpDataSourceName, P("Somewhere"));
        AlertLog::Clear();
        OpenDataSource* source = nullptr;
        int16 answer = 0;
        EXPECT_EQ(OpenDefinitionDataSource(definition, NoDialogs(), &source, &answer, nullptr, nullptr, 0), 0);
        EXPECT_EQ(answer, kOpenAnswerNothing);
        EXPECT_TRUE(AlertLog::Entries().empty()) << "no alert unless asked for";
        EXPECT_EQ(OpenDefinitionDataSource(definition, NoDialogsWithAlerts(), &source, &answer, nullptr, nullptr, 0),
                  0);
        EXPECT_EQ(answer, kOpenAnswerNothing);
        EXPECT_EQ(source, nullptr);
        ASSERT_EQ(AlertLog::Entries().size(), 1u) << c.mode;
        EXPECT_NE(AlertLog::Entries()[0].text.find(c.message), std::string::npos) << AlertLog::Entries()[0].text;
        // The probe tries the definition's module and says it got no handles.
        bool configured = false, usable = true;
        // Opening falls back to text file and returns 0, but the probe stays with the module that
        // the definition names and returns that module's handle error. The definition counts as
        // configured, and usable, which started as true, has to be cleared.
        EXPECT_EQ(ProbeDataSource(definition, &configured, &usable, nullptr, nullptr, nullptr, 0), c.probeStatus);
        EXPECT_TRUE(configured);
        EXPECT_FALSE(usable);
    }
    // This test sets up the source state and the pool itself, so it also releases them itself:
    // first the state that the opens used, then the pool that holds the definition.
    FreeDataSourceState();
    FreeAllTrackedBlocks(&pool);
}

}  // namespace
