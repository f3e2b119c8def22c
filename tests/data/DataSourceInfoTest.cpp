// What the engine tells about the current data source (name, location, data type, picture search
// settings, query texts and translation-table paths as C strings), and the two conversions of
// fetched text buffers, over blocks of the memory-block service.
#include "DataSourceInfo.h"

#include "CurrentDefinitionState.h"
#include "DataEngineFixture.h"
#include "DefinitionSet.h"
#include "PluginFolders.h"
#include "RecordDefinition.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_helpers::P;
using testing_helpers::Str;

// A block of the memory-block service holding exactly the bytes.
uint8* Block(const std::string& bytes) {
    auto* block = static_cast<uint8*>(AllocateMemoryBlock(static_cast<int32>(bytes.size())));
    // An empty string skips the copy, so whatever AllocateMemoryBlock answers for size 0, null
    // included, goes straight to the caller. The block gets no terminator: its size is the byte
    // count, which the size checks below rely on.
    if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// Writes two digits a byte with a blank between bytes: 0xE9 gives digits[14] and digits[9], "E9".
// A length of 0 gives "" without reading `bytes`.
std::string Hex(const uint8* bytes, int32 length) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (int32 i = 0; i < length; ++i) {
        if (i) text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

class BufferConversions : public DataEngineFixture {};

TEST_F(BufferConversions, UTF8BecomesTheSingleBytesOfItsCharactersBelow256) {
    struct Case {
        const char* what;
        std::string utf8;
        const char* expected;  // hex of the single bytes
    };
    // C3 A9 carries the bits 00011 and 101001, which make 0xE9, so it is kept as one byte; E2 82
    // AC is U+20AC, above 255, and is dropped. A sequence cut short by the end of the buffer is
    // dropped whole. The literal with 0xFF is split before "A" because A is a hex digit and would
    // otherwise be read as part of the escape.
    const std::vector<Case> cases = {
        {"c a f e-acute space euro: the euro is dropped", "caf\xC3\xA9 \xE2\x82\xAC", "63 61 66 E9 20"},
        {"a two-byte character at the very end", "a\xC3\xA9", "61 E9"},
        {"a lone two-byte lead as last byte", "a\xC3", "61"},
        {"a three-byte lead one byte short", "ab\xE2\x82", "61 62"},
        {"a four-byte character is dropped", "\xF0\x9F\x98\x80z", "7A"},
        {"a four-byte lead two bytes short", "\xF0\x9F", ""},
        {"a stray continuation byte and 0xFF stand for themselves", "\x80\xFF" "A", "80 FF 41"},
        {"an empty buffer", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8* buffer = Block(c.utf8);
        ASSERT_TRUE(buffer || c.utf8.empty());
        // The empty case may have no block at all; then there is nothing to convert or free.
        if (!buffer) continue;
        int32 length = static_cast<int32>(c.utf8.size());
        // Both arguments are in-out: the call may put another block in `buffer`, so the checks and
        // the free use the pointer as it stands afterwards.
        ConvertUTF8BufferToSingleByte(&buffer, &length);
        EXPECT_EQ(Hex(buffer, length), c.expected);
        EXPECT_EQ(GetMemoryBlockSize(buffer), length) << "a block of exactly the kept bytes";
        FreeMemoryBlock(buffer);
    }
}

TEST_F(BufferConversions, SystemCodePageTextBecomesUTF8) {
    // Six bytes become nine: E9 grows to C3 A9 and 80 to E2 82 AC. 0x80 is the euro sign in
    // Windows-1252 but a control character in Latin-1, so this byte tells the two code pages
    // apart.
    uint8* buffer = Block("caf\xE9 \x80");
    int32 length = 6;
    ConvertBufferToUTF8(&buffer, &length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length)), "caf\xC3\xA9 \xE2\x82\xAC");
    FreeMemoryBlock(buffer);

    // Missing pieces change nothing.
    uint8* none = nullptr;
    // A length that is not 0 beside a null buffer: the conversions have to go by the pointer, and
    // they leave the length alone too.
    length = 4;
    ConvertBufferToUTF8(&none, &length);
    ConvertUTF8BufferToSingleByte(&none, &length);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(length, 4);
}

TEST_F(BufferConversions, WithoutMemoryTheOldBufferStays) {
    for (auto convert : {&ConvertBufferToUTF8, &ConvertUTF8BufferToSingleByte}) {
        // The last two bytes would change under either conversion: read as UTF-8 they shrink to E9
        // (4 bytes in all), read as single bytes they grow to two each (7 in all). An unchanged
        // buffer therefore means that nothing was converted.
        uint8* buffer = Block("abc\xC3\xA9");
        uint8* const before = buffer;
        int32 length = 5;
        ::setenv("VRQ_MEMORY_FAULT", "1", 1);
        // The fault is on for this call alone. Block() above needs memory, and so may the checks
        // and the next round.
        convert(&buffer, &length);
        ::unsetenv("VRQ_MEMORY_FAULT");
        EXPECT_EQ(buffer, before);
        EXPECT_EQ(length, 5);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "abc\xC3\xA9");
        FreeMemoryBlock(buffer);
    }
}

// ---- The current definition's source ---------------------------------------------------------

const char kDefinitions[] = "\"Alpha\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n";

class CurrentSourceInfo : public DataEngineFixture {
protected:
    void SetUp() override {
        // The base set-up comes first: it starts the session and resets the engine state, and
        // loading the definitions writes below the session's folder.
        DataEngineFixture::SetUp();
        std::string name;
        ASSERT_EQ(LoadDefinitionsFile(kDefinitions, name), 0);
        fDefinition = RefreshCurrentDefinition();
        ASSERT_NE(fDefinition, nullptr);
        ASSERT_EQ(Str(fDefinition->Name()), "Alpha");
    }
    void TearDown() override {
        // Sources a case left open are shut down while their definition still exists; after that
        // the definitions go. The base teardown then runs its own shut-down with none left open.
        FreeDataSourceState();
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        DataEngineFixture::TearDown();
    }
    static std::string DisplayName() {
        // Starts with a text of its own, so a call that leaves the name untouched shows up as
        // "stale" and cannot pass for an empty name.
        PMString name("stale");
        GetDataSourceDisplayName(name);
        return name.GetUTF8String();
    }
    static std::string LocationText() {
        PMString text;
        return GetDataSourceLocationText(text).GetUTF8String();
    }
    // Belongs to the loaded definition set, which teardown frees; a case changes its fields but
    // does not free it. Each case loads the file again, so the changes do not carry over.
    RecordDefinition* fDefinition = nullptr;
};

TEST_F(CurrentSourceInfo, ATextFileShowsItsNameAndItsFullPath) {
    const std::string data = WriteData("data/list.txt", "a,b\n");
    fDefinition->SetCString(kDefDatabaseFullPath, data.c_str());
    EXPECT_EQ(DisplayName(), "list.txt");
    EXPECT_EQ(LocationText(), data);
    unsigned char location[256];
    // The Pascal string form gives the file's name where the text form gives the full path. The
    // buffer has room for the length byte and 255 characters.
    GetDataSourceLocationPStr(location);
    EXPECT_EQ(Str(location), "list.txt");

    // A module definition whose module does not answer is used, and shown, as a text file.
    fDefinition->Set(kDefDataAccessMode, int16(kAccessODBC));
    // A name that would be shown if the ODBC mode were taken at its word.
    fDefinition->SetText(kDefOdbcDataSourceName, P("Shop"));
    EXPECT_EQ(DisplayName(), "list.txt");
    EXPECT_EQ(LocationText(), data);

    // A data file that is gone: nothing to show.
    fDefinition->Set(kDefDataAccessMode, int16(kAccessTextFile));
    fs::remove(data);
    EXPECT_EQ(DisplayName(), "");
    EXPECT_EQ(LocationText(), "None");
}

TEST_F(CurrentSourceInfo, NoCurrentDefinitionShowsNothing) {
    ClearCurrentDefinition();
    EXPECT_EQ(DisplayName(), "");
    EXPECT_EQ(LocationText(), "None");
    // Holds the Pascal string "old" beforehand, so a length byte of 0 must come from the call.
    unsigned char location[256] = {3, 'o', 'l', 'd'};
    GetDataSourceLocationPStr(location);
    EXPECT_EQ(location[0], 0);
}

TEST_F(CurrentSourceInfo, DataTypeOfTheSource) {
    struct Case {
        const char* what;
        int16 mode;
        int16 storedType;
        int16 status;
        int16 type;
    };
    // -9 marks a type the call did not write. The module modes answer from the definition even
    // with no source, and detect comes out as UTF-8; a text file needs its open source, so without
    // one the status is unknown and the -9 stays.
    for (const Case& c : {Case{"HTTP, detect", kAccessHTTP, kDataDetect, 0, kDataUTF8},
                          Case{"HTTP, single-byte", kAccessHTTP, kDataSingleByte, 0, kDataSingleByte},
                          Case{"ODBC, UTF-8", kAccessODBC, kDataUTF8, 0, kDataUTF8},
                          Case{"text file without a source", kAccessTextFile, kDataUTF8, kDataSourceTypeUnknown, -9}}) {
        SCOPED_TRACE(c.what);
        fDefinition->Set(kDefDataAccessMode, c.mode);
        fDefinition->Set(kDefDataType, c.storedType);
        int16 type = -9;
        EXPECT_EQ(GetDataSourceDataType(fDefinition, nullptr, &type), c.status);
        EXPECT_EQ(type, c.type);
    }
    int16 type = -9;
    EXPECT_EQ(GetDataSourceDataType(nullptr, nullptr, &type), kDataSourceTypeUnknown);
    EXPECT_EQ(type, -9);

    // A text file's open index tells its type, whatever the definition says.
    fDefinition->Set(kDefDataAccessMode, int16(kAccessTextFile));
    OpenDataSource* source = nullptr;
    int16 opened = -9;
    ASSERT_EQ(OpenCommaData(fDefinition, "list.csv", "k1,Ann\n", &source, kDataSingleByte, &opened), 0);
    ASSERT_NE(source, nullptr);
    // The definition now says UTF-8 while the index was built as single-byte, so the single-byte
    // answer below can only come from the source.
    fDefinition->Set(kDefDataType, int16(kDataUTF8));
    EXPECT_EQ(GetDataSourceDataType(fDefinition, source, &type), 0);
    EXPECT_EQ(type, kDataSingleByte);
    EXPECT_EQ(opened, kDataSingleByte);
}

TEST_F(CurrentSourceInfo, TestPictureSettingsAndTextsAsCStrings) {
    const std::string data = WriteData("list.txt", "a\n");
    fDefinition->SetCString(kDefDatabaseFullPath, data.c_str());
    char* path = nullptr;
    unsigned char odbc[256] = {3, 'o', 'l', 'd'};
    bool usable = true;
    // The path comes back in a new block that the caller frees. The data file exists but was never
    // opened, so there is no index and `usable` has to turn false.
    ASSERT_EQ(RunDataSourceTest(fDefinition, &path, odbc, nullptr, &usable, 0), 0);
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, data.c_str());
    EXPECT_EQ(odbc[0], 0);
    EXPECT_FALSE(usable) << "no index yet";
    FreeMemoryBlock(path);
    path = nullptr;
    EXPECT_EQ(RunDataSourceTest(nullptr, &path, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(path, nullptr);
    // A status other than 0 passed in comes straight back, and no path is allocated.
    EXPECT_EQ(RunDataSourceTest(fDefinition, &path, nullptr, nullptr, nullptr, 5), 5);
    EXPECT_EQ(path, nullptr);

    fDefinition->SetCString(kDefPictureSearchPath, "/pictures/shop");
    fDefinition->Set(kDefPictureSearchSubDirs, uint8(1));
    // Each flag starts as the opposite of what is expected, so both have to be written by the
    // call.
    bool subFolders = false, enable = true;
    ASSERT_EQ(GetPictureSearchSettings(fDefinition, &path, &subFolders, &enable, 0), 0);
    EXPECT_STREQ(path, "/pictures/shop");
    EXPECT_TRUE(subFolders);
    EXPECT_FALSE(enable);
    FreeMemoryBlock(path);

    char* text = nullptr;
    ASSERT_EQ(PStrToNewCStr(P("SELECT *"), &text, 0), 0);
    EXPECT_STREQ(text, "SELECT *");
    // Eight characters and the terminating zero.
    EXPECT_EQ(GetMemoryBlockSize(text), 9);
    FreeMemoryBlock(text);
    ::setenv("VRQ_MEMORY_FAULT", "1", 1);
    // `text` still holds the address of the block just freed, so the null below shows that a
    // failed call clears its output. The status is kept in a variable so that the fault can be
    // switched off before anything is checked.
    const int16 status = PStrToNewCStr(P("x"), &text, 0);
    ::unsetenv("VRQ_MEMORY_FAULT");
    EXPECT_EQ(status, kDataSourceInfoNoMemory);
    EXPECT_EQ(text, nullptr);
}

TEST_F(CurrentSourceInfo, TranslationTablePathsInTheSystemCodePage) {
    char* path = nullptr;
    // The name goes in as UTF-8 (C3 A9) and comes out as the single byte E9.
    ASSERT_EQ(GetTransTablePathAsCStr("Latin \xC3\xA9", &path, 0), 0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), (PlugInFolder() / "TransTable").string() + "/Latin \xE9");
    EXPECT_TRUE(fs::is_directory(PlugInFolder() / "TransTable")) << "the folder is made";
    FreeMemoryBlock(path);
    // No name gives the folder itself.
    ASSERT_EQ(GetTransTablePathAsCStr("", &path, 0), 0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), (PlugInFolder() / "TransTable").string());
    FreeMemoryBlock(path);
    // A name that would lead out of the folder gives no path.
    for (const char* name : {"../Record Definitions", ".."}) {
        SCOPED_TRACE(name);
        // Refusal is not an error here: the status is 0 and the path is an empty string in a block
        // of its own, which still has to be freed.
        ASSERT_EQ(GetTransTablePathAsCStr(name, &path, 0), 0);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, "");
        FreeMemoryBlock(path);
    }
}

// The plug-in's working folders are made below the vendor folder on demand.
TEST_F(CurrentSourceInfo, PluginDataFoldersAreMadeOnDemand) {
    char* path = nullptr;
    ASSERT_EQ(GetPluginDataFolderPath("TempFiles", &path), 0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), (PlugInFolder() / "TempFiles").string());
    EXPECT_TRUE(fs::is_directory(PlugInFolder() / "TempFiles"));
    FreeMemoryBlock(path);
    // A file where the folder should be: the folder cannot be made.
    std::ofstream(PlugInFolder() / "Blocked") << "x";
    std::string folder;
    EXPECT_EQ(GetPluginDataFolder(folder, "Blocked"), kPluginFolderNotMade);
    EXPECT_EQ(GetPluginDataFolderPath("Blocked", &path), kPluginFolderNotMade);
    // The pointer held the freed TempFiles path until the failed call set it to null.
    EXPECT_EQ(path, nullptr);
    // A name is one folder inside the plug-in's folder, never a path out of it.
    for (const char* name : {"../Escaped", "..", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetPluginDataFolder(folder, name), kPluginFolderNotMade);
        EXPECT_EQ(folder, "");
    }
    // "../Escaped" would land beside the plug-in's folder, and "a/b" would need "a" made first;
    // neither may be left behind by a refused name.
    EXPECT_FALSE(fs::exists(VendorFolder() / "Escaped"));
    EXPECT_FALSE(fs::exists(PlugInFolder() / "a"));
}

// With the ODBC module present, its data-source name is the source's name.
class CurrentSourceInfoWithModules : public CurrentSourceInfo {
protected:
    // Takes the place of the base fixture's plug-in list and adds the two data modules, so the
    // ODBC and HTTP modes are honoured and do not fall back to the text file.
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), Module("VRQ ODBC Data Module"),
                Module("VRQ HTTP Data Module")};
    }
};

TEST_F(CurrentSourceInfoWithModules, AModuleSourceShowsItsDataSourceName) {
    // The data file exists and its path is stored, so "list.txt" would show if the mode fell back
    // to text. Both module names end up set, and the access mode alone picks which one is shown.
    fDefinition->SetCString(kDefDatabaseFullPath, WriteData("list.txt", "a\n").c_str());
    fDefinition->Set(kDefDataAccessMode, int16(kAccessODBC));
    fDefinition->SetText(kDefOdbcDataSourceName, P("Shop"));
    EXPECT_EQ(DisplayName(), "Shop");
    fDefinition->Set(kDefDataAccessMode, int16(kAccessHTTP));
    fDefinition->SetText(kDefHttpDataSourceName, P("Catalogue"));
    EXPECT_EQ(DisplayName(), "Catalogue");
    // A module source has no data file to show.
    EXPECT_EQ(LocationText(), "None");
}

}  // namespace
