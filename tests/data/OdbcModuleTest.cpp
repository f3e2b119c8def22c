// The ODBC data module stand-in as the data-merge plug-in reaches it: requests sent through the
// module router (code AQMj) to the module plug-in loaded from the modules folder, against an
// SQLite database file in the test's own folder. The table is made through the module's own
// execute request (810 with CREATE TABLE and INSERT statements), so the test needs no SQLite.
#include "HostFixture.h"
#include "MemoryShims.h"
#include "ModuleRouter.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every request in this file uses a record of this size, whatever its opcode. Execute is the one
// that fills it: its six result places start at 104 and take 8 bytes each, so the last ends at
// 152. Put checks no bounds, so a request with later slots needs a larger value here.
constexpr std::size_t kRecordSize = 152;
// The distance between two entries in the parameter table of request 810. Execute writes the first
// 28 bytes (name pointer at 0, name length at 8, value pointer at 16, value length at 24) and
// leaves the rest zero.
constexpr std::size_t kParamEntrySize = 48;

// The number of bytes written is sizeof(T), so callers spell T out. Put<int16>(record, 0, 1)
// writes two bytes, while a deduced int would write four and run over the status at offset 2. The
// copy goes through memcpy because a byte array promises no alignment for T.
template <class T>
void Put(unsigned char* record, std::size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof(T));
}

// The module's verdict is a 16-bit value at offset 2, right behind the version that Send writes at
// offset 0. It means something once Send has returned true; before that it is the zero of the
// cleared record.
int16 StatusOf(const unsigned char* record) {
    int16 status;
    std::memcpy(&status, record + 2, sizeof(status));
    return status;
}

// The six result places a request may fill; the blocks are freed as the engine frees them.
struct ResultPlaces {
    int16 status = 0;
    void* text = nullptr;
    int32 native = 0;
    int32 rows = 0;
    void* state = nullptr;
    int32 textLength = 0;

    // The diagnostic text and its length are the last two places (where the engine reads a
    // module's error text), the SQLSTATE the second.
    void Attach(unsigned char* record, std::size_t at) {
        // The record receives the addresses of the members, so this object must stay alive and in
        // place until the request has been sent. The slot order differs from the member order:
        // with `at` 24, the SQLSTATE slot is at 32, the text slot at 56 and the text length slot
        // at 64.
        Put<void*>(record, at, &status);
        Put<void*>(record, at + 8, &state);
        Put<void*>(record, at + 16, &native);
        Put<void*>(record, at + 24, &rows);
        Put<void*>(record, at + 32, &text);
        Put<void*>(record, at + 40, &textLength);
    }
    // Reads up to the first zero byte and does not consult textLength. A missing block and an
    // empty message both give an empty string.
    std::string Text() const { return text ? std::string(static_cast<const char*>(text)) : std::string(); }
    std::string State() const { return state ? std::string(static_cast<const char*>(state)) : std::string(); }
    // Both blocks belong to this object once the request has filled them, and the calls are also
    // made with null when the module returned none. A copy would free the same blocks twice, so
    // keep it a local and copy the strings out instead.
    ~ResultPlaces() {
        FreeMemoryBlock(text);
        FreeMemoryBlock(state);
    }
};

// A plain copy of what one execute request gave back. It owns no memory blocks, so it can be
// returned and reassigned freely.
struct ExecResult {
    bool answered = false;
    int16 status = 0;
    std::string data;
    // Tells whether the module returned a data block at all, which `data` cannot show, since it is
    // empty in both cases.
    bool hasData = false;
    int32 rows = 0;
    std::string diagnostic;
};

class OdbcModuleFixture : public HostFixture {
protected:
    // Adds the module to the data-merge set, so that a session of this fixture has both the
    // caller's side and the module. The absence test restarts the session with the data-merge set
    // alone.
    std::vector<std::string> PlugInFiles() const override {
        std::vector<std::string> files = DataMergePlugIns();
        files.push_back(Module("VRQ ODBC Data Module"));
        return files;
    }

    void SetUp() override {
        HostFixture::SetUp();
        // This builds the path and makes no file; tests rely on that when they check that a
        // refused connect left nothing on disk.
        fDatabase = (fRoot / "data.sqlite").string();
    }

    // Sends `opcode` with `record` (version 1 set here); true when answered.
    bool Send(int32 opcode, unsigned char* record) {
        // True says that a module took the request up, not that the request succeeded: a refused
        // connect is answered too, and its error is in StatusOf(record).
        Put<int16>(record, 0, 1);
        // The result starts as "not answered", so a request that no module handles fails the
        // second check below even if the router itself returns 0.
        TGPXModuleRequest block(kModuleNotAnsweredResult, opcode, record);
        return SendModuleMessage(kODBCDataModuleCode, 0, &block) == 0 && block.GetResult() == 0;
    }

    // Allocates handles and connects; expects both to work.
    void Open(const std::string& name, const std::string& user = {}, const std::string& password = {}) {
        unsigned char record[kRecordSize] = {};
        // Request 802 writes the new handles, so it gets the addresses of fEnv and fDbc. Connect
        // and Execute pass the handle values in the same two slots.
        Put<void*>(record, 8, &fEnv);
        Put<void*>(record, 16, &fDbc);
        ResultPlaces places;
        places.Attach(record, 24);
        // A failed ASSERT leaves this helper but not the test that called it, so later steps of
        // the test still run and may report failures that follow from this one.
        ASSERT_TRUE(Send(802, record));
        ASSERT_EQ(StatusOf(record), 0);
        ASSERT_NE(fEnv, nullptr);
        ASSERT_NE(fDbc, nullptr);
        ASSERT_EQ(Connect(name, user, password), 0) << fLastDiagnostic;
    }

    // Sends request 804 on the handles already allocated and returns its status without judging
    // it, so tests can use it for connects that must fail. The messages are kept in
    // fLastDiagnostic.
    int16 Connect(const std::string& name, const std::string& user, const std::string& password) {
        unsigned char record[kRecordSize] = {};
        Put<void*>(record, 8, fEnv);
        Put<void*>(record, 16, fDbc);
        // Strings travel as pointer and length, not as zero-terminated text. A name with a zero
        // byte inside therefore reaches the module whole, which one of the refused names below
        // depends on.
        Put<const char*>(record, 24, name.data());
        Put<int32>(record, 32, static_cast<int32>(name.size()));
        Put<const char*>(record, 40, user.data());
        Put<int32>(record, 48, static_cast<int32>(user.size()));
        Put<const char*>(record, 56, password.data());
        Put<int32>(record, 64, static_cast<int32>(password.size()));
        ResultPlaces places;
        places.Attach(record, 72);
        EXPECT_TRUE(Send(804, record));
        // The status comes back twice, in the record and through the attached place, and both must
        // agree.
        EXPECT_EQ(places.status, StatusOf(record));
        // The bar is always added, so a connect without text and without SQLSTATE leaves exactly
        // "|". The refusal test compares against that value. The strings are copied here because
        // `places` frees its blocks on return.
        fLastDiagnostic = places.Text() + "|" + places.State();
        return StatusOf(record);
    }

    // Ends the connection with 807 and then releases the handles with 808. The first request takes
    // the handle values, the second their addresses, because it must set both to null. After this
    // a test needs another 802 before it can connect again.
    void Close() {
        unsigned char record[kRecordSize] = {};
        Put<void*>(record, 8, fEnv);
        Put<void*>(record, 16, fDbc);
        ResultPlaces places;
        places.Attach(record, 24);
        EXPECT_TRUE(Send(807, record));
        EXPECT_EQ(StatusOf(record), 0);
        unsigned char freeRecord[kRecordSize] = {};
        Put<void*>(freeRecord, 8, &fEnv);
        Put<void*>(freeRecord, 16, &fDbc);
        // A second set of places is needed: attaching the first one again could overwrite its
        // block pointers before they are freed.
        ResultPlaces freePlaces;
        freePlaces.Attach(freeRecord, 24);
        EXPECT_TRUE(Send(808, freeRecord));
        EXPECT_EQ(StatusOf(freeRecord), 0);
        EXPECT_EQ(fEnv, nullptr);
        EXPECT_EQ(fDbc, nullptr);
    }

    ExecResult Execute(const std::string& first, const std::string& second = {},
                       const std::vector<std::pair<std::string, std::string>>& params = {}) {
        unsigned char record[kRecordSize] = {};
        // Room for 16 entries of 48 bytes, 768 in all. The loop below does not check the count, so
        // a caller may pass at most 16 parameters. Entry 2, for example, starts at byte 96.
        unsigned char table[768] = {};
        for (std::size_t i = 0; i < params.size(); ++i) {
            unsigned char* entry = table + i * kParamEntrySize;
            // The entries point into the strings of `params`, which must therefore live until Send
            // returns.
            Put<const char*>(entry, 0, params[i].first.data());
            Put<int32>(entry, 8, static_cast<int32>(params[i].first.size()));
            Put<const char*>(entry, 16, params[i].second.data());
            Put<int32>(entry, 24, static_cast<int32>(params[i].second.size()));
        }
        void* data = nullptr;
        int32 length = 0;
        Put<void*>(record, 8, fEnv);
        Put<void*>(record, 16, fDbc);
        Put<const char*>(record, 24, fDatabase.data());
        Put<int32>(record, 32, static_cast<int32>(fDatabase.size()));
        Put<const char*>(record, 40, first.data());
        Put<int32>(record, 48, static_cast<int32>(first.size()));
        // The second part is passed separately and the callers put no blank between the parts:
        // "... FROM items" is followed by "WHERE id = ...". Joining them into one valid statement
        // is up to the module.
        Put<const char*>(record, 56, second.data());
        Put<int32>(record, 64, static_cast<int32>(second.size()));
        Put<void*>(record, 72, table);
        Put<int32>(record, 80, static_cast<int32>(params.size()));
        // The module writes the block's address and its length into these two locals. Both keep
        // their null and 0 when the statement yields no data.
        Put<void*>(record, 88, &data);
        Put<void*>(record, 96, &length);
        ResultPlaces places;
        places.Attach(record, 104);
        ExecResult result;
        result.answered = Send(810, record);
        result.status = StatusOf(record);
        result.hasData = data != nullptr;
        if (data) {
            // The block is one byte larger than the reported length: "Pear\t0.80" has length 9 and
            // comes in a block of 10.
            EXPECT_EQ(GetMemoryBlockSize(data), length + 1) << "the data is a block of the memory service";
            result.data.assign(static_cast<const char*>(data), static_cast<std::size_t>(length));
            // Unlike the text and SQLSTATE blocks, which `places` frees, the data block is freed
            // here by hand, after its bytes have been copied.
            FreeMemoryBlock(data);
        }
        result.rows = places.rows;
        result.diagnostic = places.Text();
        return result;
    }

    // Needs an open connection. The three items differ in their note (empty, NULL, and holding a
    // TAB) to cover the field rules, and table x exists so that a test can see whether a DROP
    // TABLE inside a key took effect.
    void MakeTable() {
        // The price column is TEXT, so SQLite gives back "0.80" as written; a numeric column would
        // lose the trailing zero.
        for (const char* sql : {"CREATE TABLE items (id TEXT PRIMARY KEY, name TEXT, price TEXT, note TEXT)",
                                "CREATE TABLE x (a TEXT)", "INSERT INTO x VALUES ('keep')",
                                "INSERT INTO items VALUES ('A1', 'Apple', '1.20', '')",
                                "INSERT INTO items VALUES ('B2', 'Pear', '0.80', NULL)",
                                "INSERT INTO items VALUES ('C3', 'Plum', '2.00', 'tab\there')"}) {
            const ExecResult r = Execute(sql);
            ASSERT_TRUE(r.answered);
            ASSERT_EQ(r.status, 0) << sql << ": " << r.diagnostic;
            // CREATE and INSERT have no result columns, so a data block here would be wrong even
            // with status 0.
            EXPECT_FALSE(r.hasData) << sql;
        }
    }

    // Both handles are filled by request 802 and set back to null by Close. They are passed by
    // value or by address depending on the request.
    void* fEnv = nullptr;
    void* fDbc = nullptr;
    std::string fDatabase;
    std::string fLastDiagnostic;
};

const std::string kKey = "<SEARCH_KEY>";

TEST_F(OdbcModuleFixture, OdbcModulePresenceAnswersAndUnknownOpcodesDoNot) {
    unsigned char record[kRecordSize] = {};
    EXPECT_TRUE(Send(800, record));
    EXPECT_EQ(StatusOf(record), 0);
    // 801, 803 and 806 lie between opcodes that the module answers, and 811 directly follows the
    // execute request, so a range check in place of single opcodes would show up here.
    for (int32 opcode : {801, 803, 806, 811, 850}) {
        unsigned char other[kRecordSize] = {};
        EXPECT_FALSE(Send(opcode, other)) << opcode;
    }
}

TEST_F(OdbcModuleFixture, OdbcModuleWithoutModulesFolderIsAbsent) {
    const std::vector<std::string> withoutModule = DataMergePlugIns();
    RestartSession(nullptr, &withoutModule);
    unsigned char record[kRecordSize] = {};
    EXPECT_FALSE(Send(800, record));
}

TEST_F(OdbcModuleFixture, OdbcModuleConnectsCreatesQueriesAndFrees) {
    Open(fDatabase);
    MakeTable();
    EXPECT_TRUE(std::filesystem::exists(fDatabase)) << "a plain name is an SQLite database path";

    // Statement split over the two parts: the extraction fragment and the criteria fragment.
    ExecResult r = Execute("SELECT name, price FROM items", "WHERE id = <SEARCH_KEY>", {{kKey, "B2"}});
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(r.status, 0) << r.diagnostic;
    // Fields are joined by TAB, and no CR follows the last record.
    EXPECT_EQ(r.data, "Pear\t0.80");
    EXPECT_EQ(r.rows, 1);

    // Several rows: records separated by CR; NULL and empty fields are empty; a TAB in a value
    // stays as it is.
    r = Execute("SELECT id, note FROM items ORDER BY id");
    EXPECT_EQ(r.status, 0) << r.diagnostic;
    // An empty field still leaves its TAB, so A1 gives "A1\t". The TAB inside the note of C3 looks
    // just like a separator: its record reads as three fields although two were selected.
    EXPECT_EQ(r.data, "A1\t\rB2\t\rC3\ttab\there");
    EXPECT_EQ(r.rows, 3);

    // A found record whose field is empty: status 0 and no data; no row: -9012.
    r = Execute("SELECT note FROM items WHERE id = <SEARCH_KEY>", {}, {{kKey, "A1"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.hasData);
    r = Execute("SELECT note FROM items WHERE id = <SEARCH_KEY>", {}, {{kKey, "Z9"}});
    EXPECT_EQ(r.status, -9012);
    EXPECT_FALSE(r.hasData);

    // Errors the engine tells apart: empty statement, refused statement.
    EXPECT_EQ(Execute("  ").status, -9009);
    r = Execute("SELECT nothing FROM no_such_table");
    // Either code passes, since the test does not fix at which point the statement is refused;
    // what it demands is a message.
    EXPECT_TRUE(r.status == -9042 || r.status == -9043) << r.status;
    EXPECT_FALSE(r.diagnostic.empty()) << "the driver's message comes back in the first text block";

    Close();
}

TEST_F(OdbcModuleFixture, OdbcModuleBindsParametersInOrderOfAppearance) {
    Open(fDatabase);
    MakeTable();
    // The table order is deliberately not the order of use. The first case uses the fourth entry
    // and then the third; binding by table position would compare id with "2" and find no row.
    const std::vector<std::pair<std::string, std::string>> params{
        {"<SEARCH_KEY>", "C3"}, {"<RECORD_NUMBER>", "2"}, {"<SEQUENCE_NUMBER>", "B2"}, {"<DDF_NAME>", "Prices"}};
    // In the second case C3 and B2 are bound, and ORDER BY id puts B2 first, hence Pear before
    // Plum. In the fourth, the quoted text holds more than the name, so it stays a literal and the
    // second use alone is bound. In the last, the value is passed as the character "2" and the sum
    // is still 3.
    struct Case {
        std::string sql;
        std::string expected;
    } cases[] = {
        // Each use is a marker of its own, bound in the order the names appear.
        {"SELECT <DDF_NAME> || ':' || name FROM items WHERE id = <SEQUENCE_NUMBER>", "Prices:Pear"},
        {"SELECT name FROM items WHERE id IN (<SEARCH_KEY>, <SEQUENCE_NUMBER>) ORDER BY id", "Pear\rPlum"},
        // A quoted name is a bound value too; other literals stay as written.
        {"SELECT name || '<x>' FROM items WHERE id = '<SEARCH_KEY>'", "Plum<x>"},
        {"SELECT '<SEARCH_KEY> is '||<SEARCH_KEY>", "<SEARCH_KEY> is C3"},
        {"SELECT <RECORD_NUMBER> + 1", "3"},
    };
    // The full table goes with every statement, so entries that a statement does not use must do
    // no harm.
    for (const Case& c : cases) {
        const ExecResult r = Execute(c.sql, {}, params);
        EXPECT_EQ(r.status, 0) << c.sql << ": " << r.diagnostic;
        EXPECT_EQ(r.data, c.expected) << c.sql;
    }
    // A bad parameter table is refused before anything runs.
    unsigned char record[kRecordSize] = {};
    const std::string sql = "SELECT 1";
    Put<void*>(record, 16, fDbc);
    Put<const char*>(record, 40, sql.data());
    Put<int32>(record, 48, static_cast<int32>(sql.size()));
    // The count says 17, one more than Execute's table can hold, while the table pointer at 72
    // stays null. No result places are attached either, so the module must cope with null places
    // and the status can be read from the record alone.
    Put<int32>(record, 80, 17);
    ASSERT_TRUE(Send(810, record));
    EXPECT_EQ(StatusOf(record), -9041);
    Close();
}

TEST_F(OdbcModuleFixture, OdbcModuleKeyWithSqlIsAPlainKey) {
    Open(fDatabase);
    MakeTable();
    // Pasted into the quoted criteria, the first key would end the literal and drop table x, and
    // the second would make the condition true for every row.
    for (const char* key : {"'; DROP TABLE x; --", "A1' OR '1'='1", "\"; DELETE FROM items; --"}) {
        for (const char* criteria : {"WHERE id = <SEARCH_KEY>", "WHERE id = '<SEARCH_KEY>'"}) {
            const ExecResult r = Execute("SELECT name FROM items", criteria, {{kKey, key}});
            // -9012 is the status for "no row found", so it shows that the statement ran and
            // compared id with the whole key. A syntax error would give another status.
            EXPECT_EQ(r.status, -9012) << key << " " << criteria << ": " << r.diagnostic;
            EXPECT_FALSE(r.hasData);
        }
    }
    // These two queries show that nothing was changed by the keys: x still holds its row, and
    // items still has its three.
    ExecResult r = Execute("SELECT a FROM x");
    EXPECT_EQ(r.status, 0) << r.diagnostic;
    EXPECT_EQ(r.data, "keep");
    r = Execute("SELECT count(*) FROM items");
    EXPECT_EQ(r.data, "3");
    // The same key stored as data is found as itself.
    ASSERT_EQ(Execute("INSERT INTO items (id, name) VALUES (<SEARCH_KEY>, 'Odd')", {}, {{kKey, "'; DROP TABLE x; --"}}).status, 0);
    r = Execute("SELECT name FROM items", "WHERE id = <SEARCH_KEY>", {{kKey, "'; DROP TABLE x; --"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.data, "Odd");
    Close();
}

TEST_F(OdbcModuleFixture, OdbcModuleConnectionStringsAndFailedConnects) {
    // A connection string selects the driver and database itself.
    Open("Driver=SQLite3;Database=" + fDatabase);
    MakeTable();
    Close();

    // The handles are allocated without Open, because Open requires its connect to succeed and the
    // ones below must fail.
    unsigned char record[kRecordSize] = {};
    Put<void*>(record, 8, &fEnv);
    Put<void*>(record, 16, &fDbc);
    ASSERT_TRUE(Send(802, record));
    EXPECT_NE(Connect("Driver=NoSuchDriver;Database=/nowhere", "user", "pw"), 0);
    // SQLite makes a missing file but not a missing folder, so this plain path cannot be opened.
    EXPECT_NE(Connect((fRoot / "missing-dir" / "db.sqlite").string(), {}, {}), 0);
    // A password cannot add attributes to the connection string: it is refused, and the database
    // it names is never made.
    const std::string other = (fRoot / "other.sqlite").string();
    // Both ways of naming the database are crossed with both passwords, four connects in all. One
    // password brings a semicolon and a second Database key; the other has just braces, which
    // quote a value in an ODBC connection string.
    for (const std::string& connection : {"Driver=SQLite3;Database=" + fDatabase, fDatabase})
        for (const std::string& password : {"x;Database=" + other, std::string("{x}")})
            EXPECT_EQ(Connect(connection, "user", password), -9003) << connection << " / " << password;
    EXPECT_FALSE(std::filesystem::exists(other));
    // No connect since the last 802 has succeeded, yet Close expects status 0 from both requests:
    // ending a connection that was not made is no error.
    Close();
}

// A data-source name may choose the driver and the database, never a driver's other settings:
// the SQLite driver writes every statement into the file its "Tracefile" names and loads the
// libraries "LoadExt" names, and the driver manager loads a "Driver" given as a library path.
TEST_F(OdbcModuleFixture, OdbcModuleRefusesConnectionStringsBeyondDriverAndDatabase) {
    const std::string db = fDatabase;
    const std::string trace = (fRoot / "trace.txt").string();
    const std::string saved = (fRoot / "saved.dsn").string();
    const std::string library = (fRoot / "ext.so").string();
    // The cases vary one thing at a time: an extra key in either letter case, before or after
    // Database, a part without "=", braces that could hide a semicolon, a driver given as a path,
    // and an unknown driver. The zero byte is added as std::string(1, '\0') because a literal
    // would end there. The last entry is a plain path that contains a semicolon.
    const std::string refused[] = {
        "Driver=SQLite3;Database=" + db + ";Tracefile=" + trace,
        "Driver=SQLite3;Database=" + db + ";tracefile=" + trace,
        "Driver=SQLite3;Tracefile=" + trace + ";Database=" + db,
        "Driver=SQLite3;Database=" + db + ";LoadExt=" + library,
        "Driver=SQLite3;Database=" + db + ";SaveFile=" + saved,
        "Driver=SQLite3;Database=" + db + ";FileDSN=" + saved,
        "Driver=SQLite3;Database=" + db + ";UID=someone",
        "Driver=SQLite3;Database=" + db + "; Timeout=5",  // a blank makes another key
        "Driver=SQLite3;Database=" + db + ";junk",
        "Driver={SQLite3};Database=" + db,
        "Driver=SQLite3;Database={" + db + ";Tracefile=" + trace + "}",
        "Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;Database=" + db,
        "Driver=NoSuchDriver;Database=" + db,
        "Driver=SQLite3;Database=" + db + std::string(1, '\0') + ";Tracefile=" + trace,
        (fRoot / "a;b.sqlite").string(),
    };
    unsigned char alloc[kRecordSize] = {};
    Put<void*>(alloc, 8, &fEnv);
    Put<void*>(alloc, 16, &fDbc);
    ASSERT_TRUE(Send(802, alloc));
    // All names are tried on the same pair of handles, so a refusal must leave them fit for the
    // next connect.
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Connect(name, {}, {}), -9003);
        EXPECT_NE(fLastDiagnostic, "|") << "the refusal says why";
    }
    // The table list (809) connects by the same rules.
    int32 index = 0;
    void* text = nullptr;
    const std::string listed = "Driver=SQLite3;Database=" + db + ";Tracefile=" + trace;
    // The table list takes the source name itself and no handles, so its layout differs: index at
    // 8, name at 16, name length at 24 and the text place at 32.
    unsigned char list[kRecordSize] = {};
    Put<void*>(list, 8, &index);
    Put<const char*>(list, 16, listed.data());
    Put<int32>(list, 24, static_cast<int32>(listed.size()));
    Put<void*>(list, 32, &text);
    ASSERT_TRUE(Send(809, list));
    EXPECT_EQ(StatusOf(list), -9003);
    EXPECT_EQ(text, nullptr);
    // This must run before the accepted connects below, which go on to create tables in `db`.
    for (const std::string& file : {db, trace, saved, (fRoot / "a;b.sqlite").string()})
        EXPECT_FALSE(std::filesystem::exists(file)) << file << ": nothing was connected";

    // What is accepted: the listed keys in any letter case, a trailing semicolon, and a plain
    // database path.
    EXPECT_EQ(Connect("driver=sqlite3;DATABASE=" + db + ";", {}, {}), 0) << fLastDiagnostic;
    Close();
    Open(db, {}, {});
    Close();
    // The record holds the addresses of fEnv and fDbc, which do not change, so it can be sent
    // again after Close has set the handles to null.
    ASSERT_TRUE(Send(802, alloc));
    EXPECT_EQ(Connect(db, {}, {}), 0) << fLastDiagnostic;
    MakeTable();
    Close();
    // Checked once more, now that statements have run on a live connection.
    EXPECT_FALSE(std::filesystem::exists(trace));
}

TEST_F(OdbcModuleFixture, OdbcModuleConnectWithPromptUsesTheGivenValues) {
    unsigned char alloc[kRecordSize] = {};
    Put<void*>(alloc, 8, &fEnv);
    Put<void*>(alloc, 16, &fDbc);
    ASSERT_TRUE(Send(802, alloc));
    struct Case {
        std::string name;
        int16 status;
        uint8 cancel;
    } cases[] = {{fDatabase, 0, 0}, {"", -9003, 1}};
    // Both cases run on the same handles, the working connect first and the empty name second. The
    // line after the loop depends on this order.
    for (const Case& c : cases) {
        const char* name = c.name.data();
        int32 nameLength = static_cast<int32>(c.name.size());
        const char* user = "";
        int32 userLength = 0;
        const char* password = "pw";
        int32 passwordLength = 2;
        // 7 is neither expected value, so a module that leaves the flag unwritten fails in both
        // cases.
        uint8 cancel = 7;
        unsigned char record[kRecordSize] = {};
        Put<void*>(record, 8, fEnv);
        Put<void*>(record, 16, fDbc);
        // Request 805 takes addresses of the pointers and lengths, where 804 takes the values
        // themselves. The module could thus replace them, and the checks below prove that it does
        // not.
        Put<void*>(record, 24, &name);
        Put<void*>(record, 32, &nameLength);
        Put<void*>(record, 40, &user);
        Put<void*>(record, 48, &userLength);
        Put<void*>(record, 56, &password);
        Put<void*>(record, 64, &passwordLength);
        Put<void*>(record, 72, &cancel);
        ResultPlaces places;
        places.Attach(record, 80);
        ASSERT_TRUE(Send(805, record));
        EXPECT_EQ(StatusOf(record), c.status) << c.name;
        EXPECT_EQ(places.status, c.status);
        EXPECT_EQ(cancel, c.cancel);
        // This compares the pointers, not the characters, so even an equal string in another block
        // would fail.
        EXPECT_EQ(name, c.name.data()) << "the values given stay as they are";
        EXPECT_EQ(nameLength, static_cast<int32>(c.name.size()));
    }
    // The last case in the loop was refused, so this also shows that the refusal left the first
    // connection standing.
    MakeTable();  // the prompted connect is live
    Close();
}

// Reads back everything written to a descriptor while `run` runs.
std::string CaptureFd(int fd, const std::string& file, const std::function<void()>& run) {
    // Text already buffered must leave before the descriptor is switched, or it would end up in
    // the file.
    std::fflush(nullptr);
    const int saved = ::dup(fd);
    FILE* sink = std::fopen(file.c_str(), "w");
    ::dup2(::fileno(sink), fd);
    // `run` has to return normally for the descriptor to be restored. A failed ASSERT inside the
    // lambda meets this, since it returns from the lambda alone.
    run();
    // Flushed while the descriptor still leads to the file; later, the buffered text would go to
    // the restored output and be missed.
    std::fflush(nullptr);
    ::dup2(saved, fd);
    ::close(saved);
    std::fclose(sink);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(OdbcModuleFixture, OdbcModulePasswordNeverAppearsInOutput) {
    const std::string password = "Pw-9f3kZq-secret";
    std::string diagnostics;
    // Standard output is captured around the capture of standard error, so both are redirected
    // while the connects run. Failure messages that the test framework prints to standard output
    // meanwhile land in out.txt as well.
    const std::string out = CaptureFd(1, (fRoot / "out.txt").string(), [&] {
        const std::string err = CaptureFd(2, (fRoot / "err.txt").string(), [&] {
            // A refused connect (driver unknown) whose connection text holds the password.
            unsigned char record[kRecordSize] = {};
            Put<void*>(record, 8, &fEnv);
            Put<void*>(record, 16, &fDbc);
            ASSERT_TRUE(Send(802, record));
            EXPECT_NE(Connect("Driver=NoSuchDriver;Database=/nowhere", "someone", password), 0);
            diagnostics += fLastDiagnostic;
            EXPECT_NE(Connect("DSN=NoSuchDsn", "someone", password), 0);
            diagnostics += fLastDiagnostic;
            // A connect that works, a statement, a close.
            EXPECT_EQ(Connect(fDatabase, "someone", password), 0) << fLastDiagnostic;
            diagnostics += fLastDiagnostic;
            MakeTable();
            const ExecResult r = Execute("SELECT name FROM items WHERE id = <SEARCH_KEY>", {}, {{kKey, "A1"}});
            // Data, messages and both captured outputs are gathered in one string, so that a
            // single search covers every way out.
            diagnostics += r.data + r.diagnostic;
            Close();
        });
        diagnostics += err;
    });
    diagnostics += out;
    EXPECT_FALSE(diagnostics.empty()) << "the refused connects tell why";
    EXPECT_EQ(diagnostics.find(password), std::string::npos) << diagnostics;
    for (const char* file : {"out.txt", "err.txt"}) {
        std::ifstream in(fRoot / file);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str().find(password), std::string::npos);
    }
}

TEST_F(OdbcModuleFixture, OdbcModuleListsTablesOfASource) {
    Open(fDatabase);
    MakeTable();
    // Closed first because the table list opens the source by its name and needs no handles of the
    // test.
    Close();
    std::vector<std::string> names;
    int32 index = 0;
    // The index goes in and out: it starts at 0, the module moves it on with each request, and -1
    // ends the list. The guard stops after 10 requests, so a module that does not reach -1 fails
    // the check below instead of looping forever.
    for (int guard = 0; guard < 10 && index >= 0; ++guard) {
        unsigned char record[kRecordSize] = {};
        void* text = nullptr;
        int32 length = 0;
        Put<void*>(record, 8, &index);
        Put<const char*>(record, 16, fDatabase.data());
        Put<int32>(record, 24, static_cast<int32>(fDatabase.size()));
        Put<void*>(record, 32, &text);
        Put<void*>(record, 40, &length);
        ASSERT_TRUE(Send(809, record));
        ASSERT_EQ(StatusOf(record), 0);
        // A request may come back without a name, and the loop accepts that. The end of the list
        // may thus arrive with the last name or in a request of its own.
        if (text) names.emplace_back(static_cast<const char*>(text), static_cast<std::size_t>(length));
        FreeMemoryBlock(text);
    }
    EXPECT_EQ(index, -1);
    EXPECT_EQ(names, (std::vector<std::string>{"items", "x"}));
}

}  // namespace
