// Translation tables as the data-merge plug-in keeps them: the template a new "TransTable" folder
// gets at start-up, the lines a table file holds, loading a table once, and translating read data
// through it.
#include "ByteTranslation.h"
#include "CAlert.h"
#include "HostFixture.h"
#include "FileLayer.h"
#include "TransTables.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class TransTablesTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void SetUp() override {
        HostFixture::SetUp();
        ResetImportTransTable();
        ResetExportTransTable();
    }
    void TearDown() override {
        ResetImportTransTable();
        ResetExportTransTable();
        HostFixture::TearDown();
    }
    fs::path TableFolder() const { return fRoot / "UserData" / "Velmora" / "PX Tag Display" / "TransTable"; }
    // Writes the table file and gives it a modification time of its own, so that a rewrite is
    // seen as a change.
    void WriteTable(const std::string& name, const std::string& text, int seconds = 0) {
        const fs::path path = TableFolder() / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1) + std::chrono::seconds(seconds));
    }
    static std::string Translated(std::string text) {
        int32 length = static_cast<int32>(text.size());
        ApplyTranslationTable(reinterpret_cast<uint8*>(text.data()), &length);
        return text.substr(0, static_cast<size_t>(length));
    }
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Loads a length-prefixed name.
int16 Load(const std::string& name) {
    unsigned char text[256] = {static_cast<unsigned char>(name.size())};
    name.copy(reinterpret_cast<char*>(text + 1), name.size());
    return LoadTransTable(text);
}

// Start-up writes the template into the folder it makes; a folder that exists is left alone.
TEST_F(TransTablesTest, ANewFolderGetsTheTemplateAndAnExistingOneIsLeftAlone) {
    const fs::path file = TableFolder() / kTransTableTemplateName;
    ASSERT_TRUE(fs::is_regular_file(file));
    const std::string text = ReadAll(file);
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    std::string comments;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r') << "line " << count + 1 << " ends CR LF";
        line.pop_back();
        if (count < 23) {
            EXPECT_EQ(line[0], ';') << line;
            comments += line + "\n";
        } else {
            EXPECT_EQ(line, std::to_string(count - 23) + "\t" + std::to_string(count - 23));
        }
        ++count;
    }
    EXPECT_EQ(count, 23 + 256);
    EXPECT_EQ(text.substr(text.size() - 9), "255\t255\r\n");
    EXPECT_NE(comments.find("; Plexora Translation Table\n; Standard Template\n"), std::string::npos);
    EXPECT_NE(comments.find("; Entries must be separated by one or more spacebar characters.\n"), std::string::npos);
    EXPECT_NE(comments.find("; Store all Transtable files in the Plug-Ins>>Velmora>>Plexora>>TransTable folder.\n;\n;\n"),
              std::string::npos);

    // The template parses as the identity: nothing changes.
    EXPECT_EQ(Load(kTransTableTemplateName), 0);
    EXPECT_EQ(Translated(std::string("A\r\n\x01\xFF", 5)), std::string("A\r\n\x01\xFF", 5));

    fs::remove(file);
    RestartSession();
    EXPECT_FALSE(fs::exists(file)) << "an existing folder gets no template";
    fs::remove_all(TableFolder());
    RestartSession();
    EXPECT_EQ(ReadAll(file), text);
}

// Single lines: the fields, removal, and the lines that are errors.
TEST_F(TransTablesTest, TableLines) {
    struct Case {
        std::string line;
        int16 result;
        uint8 source, target, keep;
    };
    const Case cases[] = {
        {"65", 0, 65, 0, 0},          {"65\t", 0, 65, 0, 0},       {"65\t66", 0, 65, 66, 1},
        {"$41\t$42", 0, 65, 66, 1},   {"<A>\t<B>", 0, 65, 66, 1},  {"$4a\t0", 0, 0x4A, 0, 1},
        {"  65\t66 \xCA", 0, 65, 66, 1}, {"< >\t255", 0, 32, 255, 1}, {"<<>\t<>>", 0, '<', '>', 1},
        {"<A>xyz", 0, 65, 0, 0},      {"1\t2\t3", -1, 0, 0, 0},    {"0\t0", 0, 0, 0, 1},
        // Blanks separate the fields of a line without TAB, as the template says.
        {"65 66", 0, 65, 66, 1},      {"65   $42", 0, 65, 66, 1},  {"<A> 66", 0, 65, 66, 1},
        {"< > 66", 0, 32, 66, 1},     {"65 66 67", -1, 0, 0, 0},
        {"$4", -1, 0, 0, 0},          {"$4G", -1, 0, 0, 0},        {"$414", -1, 0, 0, 0},
        {"1234", -1, 0, 0, 0},        {"256", -1, 0, 0, 0},        {"65 \t66", -1, 0, 0, 0},
        {"65\t 66", -1, 0, 0, 0},     {"\t66", 0, 66, 0, 0} /* a leading TAB is a blank */, {"   ", -1, 0, 0, 0},
        {"<A\t1", -1, 0, 0, 0},       {"A\t1", -1, 0, 0, 0},       {"-1\t1", -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        uint8 source = 99, target = 99, keep = 99;
        EXPECT_EQ(ParseTransTableLine(c.line.data(), static_cast<int32>(c.line.size()), &source, &target, &keep),
                  c.result);
        if (c.result != 0) continue;
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(target, c.target);
        EXPECT_EQ(keep, c.keep);
    }
}

// A loaded table translates read data; later lines win; a clear flag for 13 takes every CR out.
TEST_F(TransTablesTest, ALoadedTableTranslatesReadData) {
    EXPECT_EQ(Translated("AAB\r"), "AAB\r") << "no table, no change";
    WriteTable("Mixed", ";\r\n; mapping\r\n65\r\n66\t67\r\n66\t68\r\n13\r\n$61\t<z>\n<b>\t\r\n");
    ASSERT_EQ(Load("Mixed"), 0);
    EXPECT_EQ(Translated("AxBab\r\nA\r"), "xDz\n");
    EXPECT_EQ(Translated(""), "");

    // An empty name is no table.
    ASSERT_EQ(Load(""), 0);
    EXPECT_EQ(Translated("AB\r"), "AB\r");
    EXPECT_EQ(Load("Missing"), kTransTableMissing);
    EXPECT_EQ(Translated("AB\r"), "AB\r");
}

// An unchanged file is read once; a file changed since is read again.
TEST_F(TransTablesTest, AnUnchangedFileLoadsOnce) {
    WriteTable("Once", "65\t66\r\n", 1);
    ASSERT_EQ(Load("Once"), 0);
    // The same modification date: the table in memory stands.
    const fs::file_time_type stamp = fs::last_write_time(TableFolder() / "Once");
    std::ofstream(TableFolder() / "Once", std::ios::binary | std::ios::trunc) << "65\t67\r\n";
    fs::last_write_time(TableFolder() / "Once", stamp);
    ASSERT_EQ(Load("Once"), 0);
    EXPECT_EQ(Translated("A"), "B");
    WriteTable("Once", "65\t67\r\n", 5);
    ASSERT_EQ(Load("Once"), 0);
    EXPECT_EQ(Translated("A"), "C");
}

// A table that fails to parse is a failure naming the table and the line, counted once per
// CR LF; the table is then the identity and the next load reads the file again.
TEST_F(TransTablesTest, ABadLineFailsTheLoadAndNamesTheLine) {
    WriteTable("Good", "65\t66\r\n");
    ASSERT_EQ(Load("Good"), 0);
    WriteTable("Bad", ";\r\n65\t66\r\n\r\n67\t68\r\n65 \t66\r\n");
    AlertLog::Clear();
    EXPECT_EQ(Load("Bad"), kTransTableBadLine);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_NE(AlertLog::Entries()[0].text.find("\"Bad\" at line 5"), std::string::npos) << AlertLog::Entries()[0].text;
    EXPECT_EQ(GetImportTransTable().name[0], 0);
    EXPECT_EQ(Translated("A"), "A");
    AlertLog::Clear();
    EXPECT_EQ(Load("Bad"), kTransTableBadLine) << "read and reported again";
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
    AlertLog::Clear();
}

// A line holds at most 255 characters: one more is an error naming it.
TEST_F(TransTablesTest, ALineOfMoreThan255CharactersIsAnError) {
    const std::string longest = "65\t66" + std::string(250, ' ');
    ASSERT_EQ(longest.size(), 255u);
    WriteTable("Longest", ";\n" + longest + "\n");
    EXPECT_EQ(Load("Longest"), 0);
    EXPECT_EQ(Translated("A"), "B");
    WriteTable("TooLong", ";\n" + longest + " \n");
    AlertLog::Clear();
    EXPECT_EQ(Load("TooLong"), kTransTableBadLine);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_NE(AlertLog::Entries()[0].text.find("\"TooLong\" at line 2"), std::string::npos);
    AlertLog::Clear();
    // A comment line is held to the same bound.
    WriteTable("LongComment", ";" + std::string(254, 'x') + "\r\n;" + std::string(255, 'x') + "\r\n");
    EXPECT_EQ(Load("LongComment"), kTransTableBadLine);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_NE(AlertLog::Entries()[0].text.find("at line 2"), std::string::npos);
    AlertLog::Clear();
}

// A table file whose reading fails part-way is no table: neither the part read nor the table
// loaded before stays in use, and the failure is the load's result. (The read fails in a child
// process, whose file layer fails its second read of the table file.)
TEST_F(TransTablesTest, AReadFailingPartWayLeavesNoTableInUse) {
    WriteTable("Before", "65\t67\r\n");
    std::string text;
    while (text.size() < 3 * 4096) text += "65\t66\r\n";
    WriteTable("Broken Read", text);
    struct Seen {
        int16 status = -99;
        uint8 nameLength = 99;
        char translated = 0;
    };
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        Seen seen;
        if (Load("Before") == 0 && Translated("A") == "C") {
            ::setenv(kFileFaultVariable, "enospc:read:2:Broken Read", 1);
            seen.status = Load("Broken Read");
            seen.nameLength = GetImportTransTable().name[0];
            seen.translated = Translated("A")[0];
        }
        const bool put = ::write(channel[1], &seen, sizeof seen) == static_cast<ssize_t>(sizeof seen);
        ::_exit(put ? 0 : 1);
    }
    ::close(channel[1]);
    Seen seen;
    const bool got = ::read(channel[0], &seen, sizeof seen) == static_cast<ssize_t>(sizeof seen);
    ::close(channel[0]);
    int childStatus = 0;
    ::waitpid(child, &childStatus, 0);
    ASSERT_TRUE(got);
    EXPECT_EQ(seen.status, kTransTableReadError);
    EXPECT_EQ(seen.nameLength, 0);
    EXPECT_EQ(seen.translated, 'A');
    // Without the fault the same file loads whole.
    EXPECT_EQ(Load("Broken Read"), 0);
    EXPECT_EQ(Translated("A"), "B");
}

// An empty name gives the folder's own path, made when missing.
TEST_F(TransTablesTest, AnEmptyNameGivesTheFoldersPath) {
    fs::remove_all(TableFolder());
    char path[kPathBufferSize] = "stale";
    bool made = false;
    ASSERT_EQ(GetTransTablePath("", path, &made), 0);
    EXPECT_EQ(fs::path(path), TableFolder());
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(TableFolder()));
    ASSERT_EQ(GetTransTablePath("", path, &made), 0);
    EXPECT_EQ(fs::path(path), TableFolder());
    EXPECT_FALSE(made);
    // A name that would lead out of the folder still gives no path.
    for (const char* name : {"..", ".", "../Record Definitions"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetTransTablePath(name, path, &made), kTransTablePathError);
        EXPECT_STREQ(path, "");
    }
}

// The export table is its own: loading it leaves the import table, and it translates written data.
TEST_F(TransTablesTest, TheExportTableIsSeparate) {
    WriteTable("Out", "66\t65\r\n");
    unsigned char name[] = "\x03Out";
    ASSERT_EQ(LoadExportTransTable(name), 0);
    EXPECT_EQ(Translated("B"), "B");
    std::string text = "BB";
    int32 length = 2;
    ApplyExportTranslation(reinterpret_cast<uint8*>(text.data()), &length);
    EXPECT_EQ(text.substr(0, static_cast<size_t>(length)), "AA");
}

}  // namespace
