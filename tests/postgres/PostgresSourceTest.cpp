// ODBC data sources against a real database server: a private PostgreSQL cluster (started for the
// whole run by the CTest fixture of pg_cluster.py) reached through its ODBC driver and the ODBC
// data module the host loads, with record definitions as a user writes them in the "Record
// Definitions" file: a connection string of the keys the module accepts, the login in the
// definition's own fields. The same product rows lie in an SQLite file beside the cluster, so
// that what a site moves from the file to the server can be compared value for value.
#include "CAlert.h"
#include "CurrentDefinition.h"
#include "CurrentDefinitionState.h"
#include "DataConnection.h"
#include "DataSource.h"
#include "DefinitionSet.h"
#include "DocumentDefinitions.h"
#include "DocumentSetup.h"
#include "EngineState.h"
#include "EngineStateReset.h"
#include "ErrorFile.h"
#include "IDocument.h"
#include "IModuleInterface.h"
#include "ItemDataBlocks.h"
#include "LinkData.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "PStrings.h"
#include "RecordDefinition.h"
#include "RequestRecords.h"
#include "TestHelpers.h"
#include "core/BareDocument.h"
#include "data/DataEngineFixture.h"
#include "data/HeapWatch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_helpers::HeapWatch;
using testing_helpers::P;

// ---- The cluster -------------------------------------------------------------------------------

std::string StateFile(const std::string& name) {
    std::ifstream in(fs::path(VRQ_PG_STATE_DIR) / name);
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::pair<std::string, std::string> Login(const std::string& text) {
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos) return {};
    return {text.substr(0, tab), text.substr(tab + 1)};
}

// What the fixture's setup left: the main server's port, its socket folder and the two logins.
struct Cluster {
    std::string unavailable;  // why the cases skip; empty when the cluster is up
    int port = 0;
    std::string socketDir;
    std::pair<std::string, std::string> login, admin;
};

Cluster ReadCluster() {
    Cluster cluster;
    const std::string skip = StateFile("skip");
    if (!skip.empty()) {
        cluster.unavailable = skip;
        return cluster;
    }
    cluster.port = std::atoi(StateFile("port").c_str());
    cluster.socketDir = StateFile("socket-dir");
    cluster.login = Login(StateFile("login"));
    cluster.admin = Login(StateFile("admin"));
    if (cluster.port <= 0 || cluster.login.second.empty())
        cluster.unavailable = "no PostgreSQL cluster in " VRQ_PG_STATE_DIR
                              ": its CTest fixture starts it (run these cases through ctest)";
    return cluster;
}

// Runs the cluster script with `action` and `name`; true when it succeeded.
bool ClusterScript(const std::string& action, const std::string& name) {
    const std::string command = std::string("python3 '") + VRQ_PG_CLUSTER_SCRIPT + "' " + action + " '" +
                                VRQ_PG_STATE_DIR + "' '" + name + "' > /dev/null";
    return std::system(command.c_str()) == 0;
}

// A server of the case's own, a copy of the loaded cluster, that the case may stop and start; it
// is stopped and deleted when the case ends, whatever happened (and by the fixture's cleanup
// after a case that was killed).
class SpareServer {
public:
    explicit SpareServer(std::string name) : fName(std::move(name)) {
        fMade = ClusterScript("spare", fName);
        fPort = std::atoi(StateFile(fName + ".port").c_str());
    }
    ~SpareServer() {
        if (fMade) (void)ClusterScript("remove", fName);  // nothing more to do when it will not go
    }
    SpareServer(const SpareServer&) = delete;
    SpareServer& operator=(const SpareServer&) = delete;
    bool Made() const { return fMade && fPort > 0; }
    bool Start() { return ClusterScript("start", fName); }
    bool Stop() { return ClusterScript("stop", fName); }
    int Port() const { return fPort; }

private:
    std::string fName;
    bool fMade = false;
    int fPort = 0;
};

// ---- Definitions as a user writes them ---------------------------------------------------------

constexpr const char* kPostgresDriver = "PostgreSQL Unicode";

// The extraction records every definition here has: each a statement over the product table with
// the key (or the record number) as a named parameter.
const std::vector<std::pair<std::string, std::string>> kExtractions = {
    {"Name", "SELECT name FROM products WHERE sku = <SEARCH_KEY> ORDER BY id"},
    // As written for a key spliced between quotes: the quoted name is bound all the same.
    {"Quoted", "SELECT name FROM products WHERE sku = '<SEARCH_KEY>' ORDER BY id"},
    {"Price", "SELECT price FROM products WHERE sku = <SEARCH_KEY> ORDER BY id"},
    {"Released", "SELECT released FROM products WHERE sku = <SEARCH_KEY> ORDER BY id"},
    {"Row", "SELECT id, name, price, released, note FROM products WHERE sku = <SEARCH_KEY> ORDER BY id"},
    {"Numbered", "SELECT name FROM products WHERE id = <RECORD_NUMBER> + 1"},
    {"Label", "SELECT label FROM big WHERE n = <RECORD_NUMBER>"},
    {"Scratch", "SELECT v FROM scratch WHERE k = <SEARCH_KEY>"},
};

struct DefinitionSpec {
    std::string name;
    std::string source;  // the data-source name: a connection string or an SQLite file's path
    std::string user, password;
    std::string rowCount;
    std::string prologue = {}, epilogue = {};
};

// A value as the definitions text quotes it: a backslash before every quote and backslash.
std::string Quoted(const std::string& value) {
    std::string text = "\"";
    for (char c : value) {
        if (c == '"' || c == '\'' || c == '\\') text += '\\';
        text += c;
    }
    return text + "\"";
}

std::string DefinitionText(const DefinitionSpec& spec) {
    std::string text = Quoted(spec.name) + " recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
                       "\t1 dataAccessMode;\r\n\t1 dataType;\r\n\t" + Quoted(spec.source) + " odbcDataSourceName;\r\n";
    if (!spec.user.empty()) text += "\t" + Quoted(spec.user) + " odbcUserId;\r\n";
    if (!spec.password.empty()) text += "\t" + Quoted(spec.password) + " odbcPassword;\r\n";
    if (!spec.rowCount.empty()) text += "\tTRUE " + Quoted(spec.rowCount) + " sqlRowCount;\r\n";
    if (!spec.prologue.empty()) text += "\tTRUE " + Quoted(spec.prologue) + " sqlPrologue;\r\n";
    if (!spec.epilogue.empty()) text += "\tTRUE " + Quoted(spec.epilogue) + " sqlEpilogue;\r\n";
    for (const auto& [name, sql] : kExtractions)
        text += "\t" + Quoted(name) + " extractionRecord;\r\n\t\tTRUE " + Quoted(sql) + " sqlFragment;\r\n";
    return text;
}

std::string Text(const uint8* data, int32 length) {
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)) : "<none>";
}

class PostgresSource : public DataEngineFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        // The model plug-in keeps the data documents carry (the setup stored with a document).
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), PlugIn("VRQ Plexora Pro"),
                Module("VRQ ODBC Data Module")};
    }

    void SetUp() override {
        DataEngineFixture::SetUp();
        InitEngineState();  // the run state and the setup record that documents get
        fCluster = ReadCluster();
        if (!fCluster.unavailable.empty()) GTEST_SKIP() << "PostgreSQL: " << fCluster.unavailable;
        gEngineState.RunStatus = 0;
    }
    void TearDown() override {
        CloseAdmin();
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        FreeEngineState();
        DataEngineFixture::TearDown();
    }

    std::string ConnectionString(int port, const std::string& database = "shop") const {
        return std::string("Driver=") + kPostgresDriver + ";Server=" + fCluster.socketDir +
               ";Port=" + std::to_string(port) + ";Database=" + database;
    }
    DefinitionSpec Server(const std::string& name, const std::string& rowCount = "SELECT count(*) FROM products") const {
        return {name, ConnectionString(fCluster.port), fCluster.login.first, fCluster.login.second, rowCount};
    }
    DefinitionSpec SqliteFile(const std::string& name) const {
        return {name, std::string(VRQ_PG_STATE_DIR) + "/shop.sqlite", "", "", "SELECT count(*) FROM products"};
    }

    // Writes the definitions as the user's "Record Definitions" file and loads it; the first is made
    // current, as the user's choice in the definitions dialog makes it.
    void Install(const std::vector<DefinitionSpec>& specs) {
        std::string text;
        for (const DefinitionSpec& spec : specs) text += DefinitionText(spec);
        std::string loaded;
        ASSERT_EQ(LoadDefinitionsFile(text, loaded), 0);
        for (const AlertRecord& alert : AlertLog::Entries()) ADD_FAILURE() << alert.text;
        SelectCurrentDefinition(P(specs.front().name));
        ASSERT_NE(RefreshCurrentDefinition(), nullptr);
    }
    static RecordDefinition* Find(const std::string& name) {
        RecordDefinition* definition = nullptr;
        EXPECT_EQ(FindDefinitionByName(P(name), &definition, 0), 0);
        EXPECT_NE(definition, nullptr) << name;
        return definition;
    }

    // Opens the named definition's source as a merge does, without dialogs; the open's status.
    int16 Open(const std::string& name, OpenDataSource** source) {
        *source = nullptr;
        DataSourceOpenOptions options;
        options.noDialog = true;
        int16 answer = 99;
        return OpenDefinitionDataSource(Find(name), options, source, &answer, nullptr, nullptr, 0);
    }
    OpenDataSource* Open(const std::string& name) {
        OpenDataSource* source = nullptr;
        EXPECT_EQ(Open(name, &source), 0) << name;
        EXPECT_NE(source, nullptr) << name;
        return source;
    }

    struct Fetched {
        int16 status;
        int16 kind;
        std::string text;
        bool operator==(const Fetched& o) const { return status == o.status && kind == o.kind && text == o.text; }
        friend void PrintTo(const Fetched& f, std::ostream* out) {
            *out << "{status " << f.status << ", kind " << f.kind << ", \"" << f.text << "\"}";
        }
    };
    // Field data of `extraction` for the key (or, with a record number of 0 or more, that record).
    Fetched Fetch(const std::string& definition, OpenDataSource* source, const std::string& extraction,
                  const std::string& key, int32 recordNumber = -1) {
        ExtractionRecord* record = nullptr;
        EXPECT_EQ(FindExtractionRecord(Find(definition), P(extraction), &record, 0), 0);
        P keyText(key), definitionName(definition), extractionName(extraction);
        FetchRequest request;
        request.recordNumber = recordNumber;
        request.key = keyText;
        request.extraction = record;
        request.definitionName = definitionName;
        request.extractionName = extractionName;
        uint8* data = nullptr;
        int32 length = 0;
        Fetched fetched{};
        fetched.status = FetchRecordData(source, &request, 1, &data, &length, &fetched.kind, 0);
        fetched.text = Text(data, length);
        FreeMemoryBlock(data);
        return fetched;
    }

    // Statements of the test's own, as the cluster's superuser, through the ODBC module.
    std::string Admin(const std::string& statement, const std::string& database = "shop") {
        const std::string source = ConnectionString(fCluster.port, database);
        if (!fAdminEnv) {
            int16 status = -1;
            EXPECT_TRUE(OdbcAllocHandles(&fAdminEnv, &fAdminDbc, &status));
            const auto& [user, password] = fCluster.admin;
            EXPECT_TRUE(OdbcConnect(fAdminEnv, fAdminDbc, reinterpret_cast<const unsigned char*>(source.data()),
                                    int32(source.size()), reinterpret_cast<const unsigned char*>(user.data()),
                                    int32(user.size()), reinterpret_cast<const unsigned char*>(password.data()),
                                    int32(password.size()), &status));
            EXPECT_EQ(status, 0) << "the superuser's connection";
        }
        uint8* data = nullptr;
        int32 length = 0;
        int16 status = -1;
        EXPECT_TRUE(OdbcExecute(fAdminEnv, fAdminDbc, reinterpret_cast<const unsigned char*>(source.data()),
                                int32(source.size()), reinterpret_cast<const unsigned char*>(statement.data()),
                                int32(statement.size()), nullptr, 0, nullptr, 0, &data, &length, &status));
        EXPECT_EQ(status, 0) << statement;
        const std::string text = data ? Text(data, length) : std::string();
        FreeMemoryBlock(data);
        return text;
    }
    void CloseAdmin() {
        if (!fAdminEnv) return;
        int16 status = 0;
        // Clean-up of the test's own connection: its answer changes nothing.
        (void)OdbcDisconnect(fAdminEnv, fAdminDbc, &status);
        (void)OdbcFreeHandles(&fAdminEnv, &fAdminDbc, &status);
    }

    // The texts of the alerts since the last call.
    static std::vector<std::string> TakeAlerts() {
        std::vector<std::string> texts;
        for (const AlertRecord& alert : AlertLog::Entries()) texts.push_back(alert.text);
        AlertLog::Clear();
        return texts;
    }

    Cluster fCluster;
    void* fAdminEnv = nullptr;
    void* fAdminDbc = nullptr;
};

// ---- Lookups -------------------------------------------------------------------------------------

// 200 keys, present once or twice, absent, with NULL fields and with characters SQL treats
// specially, looked up in every field through the SQLite file and through the server: the same
// outcome and the same text every time, and the same record count.
TEST_F(PostgresSource, TheSameKeyLookupsGiveTheSameValuesThroughTheSqliteFileAndTheServer) {
    Install({Server("Server"), SqliteFile("File")});
    OpenDataSource* server = Open("Server");
    OpenDataSource* file = Open("File");
    ASSERT_TRUE(server && file);
    ASSERT_NE(server, file);

    std::vector<std::string> keys;
    for (int i = 0; keys.size() < 190; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "SKU-%04d", 1 + i * 16);  // up to 3025: the last ones are absent
        keys.push_back(key);
    }
    for (const char* key : {"O'Brien", "semi;colon", "100%", "under_score", "back\\slash", "Grüße", "ключ",
                            "quote\"double", "%", "_"})
        keys.push_back(key);
    ASSERT_EQ(keys.size(), 200u);

    int found = 0, twice = 0, absent = 0, empty = 0;
    for (const std::string& key : keys) {
        for (const char* extraction : {"Name", "Price", "Released", "Row"}) {
            SCOPED_TRACE(key + " " + extraction);
            const Fetched fromServer = Fetch("Server", server, extraction, key);
            EXPECT_EQ(fromServer, Fetch("File", file, extraction, key)) << fromServer.text;
            found += fromServer.kind == kFetchFound;
            twice += fromServer.kind == kFetchFound && fromServer.text.find('\r') != std::string::npos;
            absent += fromServer.kind == kFetchNoMatch;
            empty += fromServer.kind == kFetchNoData;
        }
    }
    // The keys reach every kind of answer.
    EXPECT_GT(found, 400);
    EXPECT_GT(twice, 0);
    EXPECT_GT(absent, 0);
    EXPECT_GT(empty, 0);
    EXPECT_EQ(Fetch("Server", server, "Row", "SKU-0026"), (Fetched{0, kFetchFound, "26\tSmørrebrød 26\t\t2001-03-27\t"}))
        << "a NULL price and note are empty fields";

    for (int32 number : {0, 1, 2999, 3009, 3010}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(Fetch("Server", server, "Numbered", "", number), Fetch("File", file, "Numbered", "", number));
    }
    int32 serverCount = -1, fileCount = -1;
    EXPECT_EQ(GetRecordCount(server, false, &serverCount, 0), 0);
    EXPECT_EQ(GetRecordCount(file, false, &fileCount, 0), 0);
    EXPECT_EQ(serverCount, 3010);
    EXPECT_EQ(fileCount, 3010);
    EXPECT_TRUE(TakeAlerts().empty());
}

// The link fetch of the current definition (the one placeholders and link-data requests use)
// opens the server source itself; every key is bound as a value, so each finds exactly its own
// row: quotes end no literal, a semicolon no statement, and "%" and "_" match only themselves.
TEST_F(PostgresSource, KeysThatSqlWouldMisreadFindExactlyTheirRows) {
    Install({Server("Server")});
    struct Case {
        const char* key;
        int16 kind;
        const char* text;
    };
    const Case cases[] = {
        {"O'Brien", kFetchFound, "special O'Brien"},
        {"semi;colon", kFetchFound, "special semi;colon"},
        {"100%", kFetchFound, "special 100%"},
        {"%", kFetchFound, "special %"},
        {"_", kFetchFound, "special _"},
        {"under_score", kFetchFound, "special under_score"},
        {"back\\slash", kFetchFound, "special back\\slash"},
        {"quote\"double", kFetchFound, "special quote\"double"},
        {"Grüße", kFetchFound, "special Grüße"},
        {"ключ", kFetchFound, "special ключ"},
        {"SKU-000%", kFetchNoMatch, "NOMATCH"},
        {"' OR '1'='1", kFetchNoMatch, "NOMATCH"},
        {"x'; DROP TABLE products; --", kFetchNoMatch, "NOMATCH"},
    };
    for (const Case& c : cases)
      for (const char* extraction : {"Name", "Quoted"}) {
        SCOPED_TRACE(std::string(c.key) + " " + extraction);
        dbLinkRec link{};
        PStrCopyLimited(link.extractionRecord, P(extraction), kLinkNameSize);
        PStrCopy(link.searchKey, P(c.key));
        int32 position = 0, length = -1;
        uint8* data = nullptr;
        int16 dataType = -1;
        EXPECT_EQ(FetchLinkDescriptorData(&link, position, &length, &data, nullptr, &dataType, nullptr, nullptr), 0);
        EXPECT_EQ(link.foundFlag, c.kind);
        EXPECT_EQ(dataType, kDataUTF8);
        EXPECT_EQ(Text(data, length), c.text);
        FreeMemoryBlock(data);
    }
    EXPECT_EQ(Admin("SELECT count(*) FROM products"), "3010");
    EXPECT_TRUE(TakeAlerts().empty());
}

// The definition's prologue runs on the server once per connection, and when a changed epilogue
// makes the connection be replaced, the old epilogue runs before the new connection's prologue.
TEST_F(PostgresSource, PrologueOncePerConnectionAndTheOldEpilogueBeforeAReconnect) {
    Admin("DROP TABLE IF EXISTS merge_log");
    Admin("CREATE TABLE merge_log (n serial, v text)");
    Admin("GRANT INSERT, SELECT ON merge_log TO " + fCluster.login.first);
    Admin("GRANT USAGE ON SEQUENCE merge_log_n_seq TO " + fCluster.login.first);
    DefinitionSpec spec = Server("Logged");
    spec.prologue = "INSERT INTO merge_log (v) VALUES ('pro')";
    spec.epilogue = "INSERT INTO merge_log (v) VALUES ('epi1')";
    Install({spec});
    const std::string log = "SELECT string_agg(v, ',' ORDER BY n) FROM merge_log";
    OpenDataSource* first = Open("Logged");
    ASSERT_TRUE(first);
    EXPECT_EQ(Open("Logged"), first) << "an unchanged definition keeps its connection";
    EXPECT_EQ(Admin(log), "pro");
    EXPECT_EQ(Fetch("Logged", first, "Name", "SKU-0001").kind, kFetchFound);

    RecordDefinition* definition = Find("Logged");
    definition->SetText(StatementText(kSqlEpilogue), P("INSERT INTO merge_log (v) VALUES ('epi2')"));
    OpenDataSource* replaced = Open("Logged");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(Admin(log), "pro,epi1,pro");
    EXPECT_EQ(Fetch("Logged", replaced, "Name", "SKU-0001").kind, kFetchFound);
    EXPECT_TRUE(TakeAlerts().empty());
}

// A table of 100,000 rows is counted by the row-count statement and walked record by record, every
// fifth record from the first to the last (20,000 fetches: a whole walk, one fetch a record, takes
// too long for the suite under the sanitizers): each fetch reads its own row, and no block the
// size of the table is ever made.
TEST_F(PostgresSource, AHundredThousandRowsAreCountedAndWalkedOneRowAtATime) {
    Install({Server("Big", "SELECT count(*) FROM big")});
    OpenDataSource* source = Open("Big");
    ASSERT_TRUE(source);
    int32 count = -1;
    EXPECT_EQ(GetRecordCount(source, false, &count, 0), 0);
    ASSERT_EQ(count, 100000);

    const bool watched = HeapWatch::Install("");
    HeapWatch::largest = 0;
    HeapWatch::armed = true;
    int wrong = 0;
    std::vector<int32> numbers;
    for (int32 number = 0; number < count; number += 5) numbers.push_back(number);
    numbers.push_back(count - 1);
    for (int32 number : numbers) {
        const Fetched row = Fetch("Big", source, "Label", "", number);
        const std::string expected = "row " + std::to_string(number) + " " + std::string(50, 'x');
        if (row.kind != kFetchFound || row.text != expected) {
            if (++wrong <= 5) ADD_FAILURE() << "record " << number << ": " << row.kind << " " << row.text;
        }
    }
    HeapWatch::armed = false;
    EXPECT_EQ(wrong, 0);
    // The table's text is 6 MB; a walk that held it would have needed a block that size.
    if (watched) {
        EXPECT_LT(HeapWatch::largest, std::size_t(1) << 20);
    }
    EXPECT_EQ(Fetch("Big", source, "Label", "", count).kind, kFetchNoMatch) << "past the last row";
    EXPECT_TRUE(TakeAlerts().empty());
}

// ---- Failures ------------------------------------------------------------------------------------

std::string CaseName() { return "case-" + std::to_string(::getpid()); }

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A source that cannot be connected gives status 281 and one alert that names the data source and
// says what the server answered, never a password; nothing stays open, and the host goes on: a
// good definition opens and reads after each.
TEST_F(PostgresSource, AConnectionRefusedGivesItsStatusAndOneMessageNamingTheSource) {
    SpareServer stopped(CaseName());  // made and never started: nothing listens on its port
    ASSERT_TRUE(stopped.Made());
    const std::string wrongPassword = "Not-The-Password-1";
    DefinitionSpec wrong = Server("Wrong password");
    wrong.password = wrongPassword;
    DefinitionSpec down = Server("Server down");
    down.source = ConnectionString(stopped.Port());
    DefinitionSpec missing = Server("No database");
    missing.source = ConnectionString(fCluster.port, "no_such_shop");
    Install({Server("Server"), wrong, down, missing});
    TakeAlerts();

    struct Case {
        const DefinitionSpec& spec;
        std::string reason;  // what the server (or the driver) said
    };
    const Case cases[] = {
        {wrong, "password authentication failed for user \"" + fCluster.login.first + "\""},
        {down, "Is the server running"},
        {missing, "database \"no_such_shop\" does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec.name);
        OpenDataSource* source = nullptr;
        EXPECT_EQ(Open(c.spec.name, &source), kOdbcConnectError);
        EXPECT_EQ(source, nullptr);
        EXPECT_EQ(CountOpenDataSources(), 0) << "a source that could not connect is not kept";
        const std::vector<std::string> alerts = TakeAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_TRUE(Holds(alerts[0], c.spec.source)) << alerts[0];
        EXPECT_TRUE(Holds(alerts[0], c.reason)) << alerts[0];
        EXPECT_FALSE(Holds(alerts[0], wrongPassword)) << alerts[0];
        EXPECT_FALSE(Holds(alerts[0], fCluster.login.second)) << alerts[0];

        OpenDataSource* good = Open("Server");
        EXPECT_EQ(Fetch("Server", good, "Name", "SKU-0001"), (Fetched{0, kFetchFound, "Crème brûlée 1"}));
        EXPECT_EQ(CloseAllDataSources(0), 0);
    }
}

// A statement over a table that was dropped fails in the module: the fetch is a module failure
// (which stops a merge), told once with the data source's name and the server's reason; the
// connection itself goes on serving.
TEST_F(PostgresSource, ADroppedTableGivesAModuleFailureAndOneMessageNamingTheSource) {
    Install({Server("Server")});
    Admin("DROP TABLE IF EXISTS scratch");
    Admin("CREATE TABLE scratch (k text, v text)");
    Admin("INSERT INTO scratch VALUES ('k1', 'v1')");
    Admin("GRANT SELECT ON scratch TO " + fCluster.login.first);
    OpenDataSource* source = Open("Server");
    ASSERT_TRUE(source);
    EXPECT_EQ(Fetch("Server", source, "Scratch", "k1"), (Fetched{0, kFetchFound, "v1"}));

    Admin("DROP TABLE scratch");
    EXPECT_EQ(Fetch("Server", source, "Scratch", "k1"), (Fetched{0, kFetchModuleFailure, "<none>"}));
    const std::vector<std::string> alerts = TakeAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(Holds(alerts[0], Server("Server").source)) << alerts[0];
    EXPECT_TRUE(Holds(alerts[0], "relation \"scratch\" does not exist")) << alerts[0];
    EXPECT_FALSE(Holds(alerts[0], fCluster.login.second)) << alerts[0];

    EXPECT_EQ(Fetch("Server", source, "Name", "SKU-0001"), (Fetched{0, kFetchFound, "Crème brûlée 1"}));
    EXPECT_TRUE(TakeAlerts().empty());
}

// The server goes away between two fetches: the second is a module failure told once; opening the
// definition again while the server is down is refused as any connection is (281, one message)
// rather than handing back the dead connection; once the server is back, opening again connects
// anew and reads.
TEST_F(PostgresSource, AServerStoppedBetweenTwoFetchesFailsOnceAndAReopenAfterItsRestartReads) {
    SpareServer spare(CaseName());
    ASSERT_TRUE(spare.Made());
    ASSERT_TRUE(spare.Start());
    DefinitionSpec spec = Server("Spare");
    spec.source = ConnectionString(spare.Port());
    Install({spec});
    TakeAlerts();
    const Fetched first{0, kFetchFound, "Crème brûlée 1"};
    OpenDataSource* source = Open("Spare");
    ASSERT_TRUE(source);
    EXPECT_EQ(Fetch("Spare", source, "Name", "SKU-0001"), first);

    ASSERT_TRUE(spare.Stop());
    EXPECT_EQ(Fetch("Spare", source, "Name", "SKU-0001").kind, kFetchModuleFailure);
    std::vector<std::string> alerts = TakeAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(Holds(alerts[0], spec.source)) << alerts[0];

    OpenDataSource* again = nullptr;
    EXPECT_EQ(Open("Spare", &again), kOdbcConnectError);
    EXPECT_EQ(again, nullptr);
    alerts = TakeAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(Holds(alerts[0], "Is the server running")) << alerts[0];

    ASSERT_TRUE(spare.Start());
    source = Open("Spare");
    ASSERT_TRUE(source);
    EXPECT_EQ(Fetch("Spare", source, "Name", "SKU-0001"), first);
    EXPECT_TRUE(TakeAlerts().empty());
}

// ---- The login -----------------------------------------------------------------------------------

// The driver's log files of this process (the driver writes one when its registration asks for a
// communication log) hold no password.
std::vector<fs::path> DriverLogs() {
    std::vector<fs::path> logs;
    const std::string mine = std::to_string(::getpid()) + ".log";
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::temp_directory_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("psqlodbc_", 0) == 0 && name.size() > mine.size() &&
            name.compare(name.size() - mine.size(), mine.size(), mine) == 0)
            logs.push_back(entry.path());
    }
    return logs;
}

// A session that connects, reads, is refused once and closes leaves the password in no block it
// gave back, and writes it into no error file, no definitions file, no document and no driver
// log: in a requested run a refusal goes to the requester's error file.
TEST_F(PostgresSource, TheLoginIsWipedAfterUseAndWrittenNowhere) {
    const std::string password = fCluster.login.second;
    DefinitionSpec wrongUser = Server("Wrong user");
    wrongUser.user = "nobody";
    Install({Server("Server"), wrongUser});
    const std::string errorFile = (fRoot / "requester-errors.txt").string();
    ASSERT_EQ(SetErrorFilePath(errorFile.c_str()), 0);
    gEngineState.RequestRunActive = 1;
    gEngineState.RequesterWantsAlerts = 0;

    // The driver manager, the driver and its client library make copies of the login of their own
    // and give them back unwiped, out of our reach; every block of the engine and the module that
    // held it is wiped first.
    static const char* const drivers[] = {"libodbc.so", "psqlodbc", "libpq.so", nullptr};
    const bool watched = HeapWatch::Install(password.c_str());
    HeapWatch::foreign = drivers;
    HeapWatch::found = 0;
    HeapWatch::armed = true;
    OpenDataSource* source = Open("Server");
    EXPECT_EQ(Fetch("Server", source, "Name", "SKU-0001").kind, kFetchFound);
    OpenDataSource* refused = nullptr;
    EXPECT_EQ(Open("Wrong user", &refused), kOdbcConnectError);
    EXPECT_EQ(CloseAllDataSources(0), 0);
    HeapWatch::armed = false;
    HeapWatch::foreign = nullptr;
    if (watched) {
        EXPECT_EQ(HeapWatch::found, 0) << "blocks given back with the password still in them";
    }
    gEngineState.RequestRunActive = 0;
    EXPECT_EQ(SetErrorFilePath(nullptr), 0);

    // The error file takes a line of 255 bytes at most: the message, the source and the start of
    // the reason.
    const std::string errors = testing_helpers::ReadFile(errorFile);
    EXPECT_TRUE(Holds(errors, "could not be connected: ")) << errors;
    EXPECT_TRUE(Holds(errors, wrongUser.source)) << errors;
    EXPECT_FALSE(Holds(errors, password)) << errors;
    for (const std::string& alert : TakeAlerts()) EXPECT_FALSE(Holds(alert, password)) << alert;

    const std::string definitionsFile = (fRoot / "saved-definitions.txt").string();
    ASSERT_EQ(SaveRecordDefinitionsToPath(definitionsFile.c_str()), 0);
    const std::string definitions = testing_helpers::ReadFile(definitionsFile);
    EXPECT_TRUE(Holds(definitions, "odbcPassword")) << "the user's own file keeps the password, protected";
    EXPECT_FALSE(Holds(definitions, password));

    MainPrefs.Set(kPrefStoreDefinitionText, uint8(1));
    IDocument* document = testing_helpers::NewBareDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(SaveSetupToFrontDocument(0), 0);
    MemoryHandle stored = nullptr;
    ASSERT_TRUE(AccessDocumentDefinitionText(document, kItemDataRead, &stored, kProductModeMerge) && stored);
    const std::string carried(static_cast<const char*>(*stored), static_cast<std::size_t>(GetMemoryHandleSize(stored)));
    FreeMemoryHandle(stored);
    EXPECT_TRUE(Holds(carried, Server("Server").source)) << carried;
    EXPECT_FALSE(Holds(carried, password)) << carried;

    for (const fs::path& log : DriverLogs())
        EXPECT_FALSE(Holds(testing_helpers::ReadFile(log), password)) << log;
}

// ---- Through the data-merge plug-in --------------------------------------------------------------

// The data-merge plug-in as the host loads it, with its own engine: it reads the user's
// definitions file when it starts, and counts the current definition's source for the
// record-count request (529) that another plug-in or a script sends.
class PostgresThroughThePlugIn : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), Module("VRQ ODBC Data Module")};
    }
    void SetUp() override {
        HostFixture::SetUp();
        fCluster = ReadCluster();
        if (!fCluster.unavailable.empty()) GTEST_SKIP() << "PostgreSQL: " << fCluster.unavailable;
    }

    // Starts the host again with `text` as the user's definitions file; the first definition of the
    // set becomes current (the built-in definition's option is off): the set is kept in the order
    // of the names, so a definition named to come before "Default Definition".
    void RestartWithDefinitions(const std::string& text) {
        StopSession();
        const fs::path vendor = fRoot / "UserData" / "Velmora";
        fs::create_directories(vendor / "PX Tag Display");
        std::ofstream(vendor / "PX Tag Display" / "Record Definitions", std::ios::binary | std::ios::trunc) << text;
        const fs::path prefsFile = vendor / "Config" / "VRQ PX Tag Display.prf";
        std::string prefs = testing_helpers::ReadFile(prefsFile);
        ASSERT_GT(prefs.size(), std::size_t(kPrefUseBuiltInDefinition.offset));
        prefs[kPrefUseBuiltInDefinition.offset] = 0;
        std::ofstream(prefsFile, std::ios::binary | std::ios::trunc) << prefs;
        RestartSession();
        AlertLog::Clear();
    }
    DefinitionSpec Server(const std::string& name) const {
        return {name,
                std::string("Driver=") + kPostgresDriver + ";Server=" + fCluster.socketDir +
                    ";Port=" + std::to_string(fCluster.port) + ";Database=shop",
                fCluster.login.first, fCluster.login.second, "SELECT count(*) FROM products"};
    }
    // Hands the block to the data-merge plug-in as another plug-in's router does.
    void Send(TGPXModuleRequest& block) {
        InterfacePtr<IModuleInterface> plugIn(Session(), IID_ITGPXPLEXORAMODULE);
        ASSERT_TRUE(plugIn) << "the data-merge plug-in's module interface is not on the session";
        plugIn->HandleRequest(block.Bytes());
    }
    // The count the plug-in answers to request 529.
    int32 RequestedCount() {
        alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
        TGPXModuleRequest block{kModuleAbsentResult, kReqGetRecordCount, status, nullptr};
        Send(block);
        EXPECT_EQ(block.GetResult(), 0);
        EXPECT_EQ(RecordBytes::Get<int32>(status, ModuleStatusRecord::kStatus), 0);
        return RecordBytes::Get<int32>(status, SmallForm::kRecordCount);
    }

    Cluster fCluster;
};

// A source the server refuses counts 0 and is told once by name; the plug-in goes on, and the next
// start with the right login counts the server's rows.
TEST_F(PostgresThroughThePlugIn, TheRecordCountRequestCountsTheServerSourceOrTellsWhyNot) {
    DefinitionSpec refused = Server("A Shop");
    refused.password = "Not-The-Password-2";
    RestartWithDefinitions(DefinitionText(refused));
    EXPECT_EQ(RequestedCount(), 0);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    const std::string alert = AlertLog::Entries()[0].text;
    EXPECT_EQ(alert.rfind("The ODBC data source \"" + refused.source + "\" could not be connected: ", 0), 0u) << alert;
    EXPECT_TRUE(Holds(alert, "password authentication failed")) << alert;
    EXPECT_FALSE(Holds(alert, refused.password)) << alert;
    EXPECT_FALSE(Holds(alert, fCluster.login.second)) << alert;

    RestartWithDefinitions(DefinitionText(Server("A Shop")));
    EXPECT_EQ(RequestedCount(), 3010);
    EXPECT_EQ(RequestedCount(), 3010) << "the open source is used again";
    EXPECT_TRUE(AlertLog::Entries().empty());
}

}  // namespace
