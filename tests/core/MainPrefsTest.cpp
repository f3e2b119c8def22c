// The main preferences file as the data-merge plug-in leaves it: sessions start with the real
// plug-ins and fresh application and user folders, and the tests read the file the plug-in wrote.
// Byte expectations are written at the file's own offsets, independently of MainPrefs.h.
#include "HostFixture.h"
#include "TestHelpers.h"
#include "MainPrefs.h"
#include "PStrings.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_helpers::Hex;

namespace fs = std::filesystem;
using Bytes = std::vector<uint8>;

std::string HexOfText(const std::string& text) {
    return Hex(reinterpret_cast<const uint8*>(text.data()), text.size());
}

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PutInt32LE(Bytes& bytes, size_t offset, int32 value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8>(static_cast<uint32>(value) >> (8 * i));
}

size_t CountAlerts(CAlert::Kind kind) {
    size_t n = 0;
    for (const AlertRecord& r : AlertLog::Entries()) n += r.kind == kind;
    return n;
}

// The translation of a key as the plug-in stores it: a length-prefixed string, as hex.
std::string TranslatedPStrHex(const char* key) {
    unsigned char text[256] = {0};
    GetTranslatedPStr(key, text);
    return Hex(text, text[0] + 1u);
}

class MainPrefsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    fs::path VendorFolder() const { return fRoot / "UserData" / "Velmora"; }
    fs::path PrefsFile() const { return VendorFolder() / "Config" / "VRQ PX Tag Display.prf"; }
    // The names in the "Config" folder, sorted.
    std::vector<std::string> ConfigNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(VendorFolder() / "Config"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string At(const Bytes& file, size_t offset, size_t count) const {
        EXPECT_LE(offset + count, file.size());
        return offset + count <= file.size() ? Hex(file.data() + offset, count) : "";
    }
    // Quits, lets the test change the files, and starts again with an empty alert log.
    template <class F>
    void RestartWith(F change) {
        StopSession();
        change();
        AlertLog::Clear();
        RestartSession();
    }
};

}  // namespace

// ---- A first start -----------------------------------------------------------------------------

TEST_F(MainPrefsTest, FirstStartWritesTheDefaultFile) {
    EXPECT_TRUE(AlertLog::Entries().empty());
    const Bytes file = ReadAll(PrefsFile());
    ASSERT_EQ(file.size(), 30616u);
    EXPECT_EQ(ConfigNames(), std::vector<std::string>{"VRQ PX Tag Display.prf"}) << "no temporary file is left";

    struct Expected {
        size_t offset;
        std::string hex;
        const char* what;
    };
    const Expected cases[] = {
        // "PX Tag Display" length-prefixed in 32 bytes, then version 209 little-endian.
        {0, "0E " + HexOfText("PX Tag Display") + " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "header"},
        {32, "D1 00 00 00", "version 209"},
        {36, "00 00 00 00", "unlisted bytes"},
        {3124, "01 01 0C 00 00 01 01 00 00 00 01 00 01 00 01 00 01 00 01 01 01 00 01 01 01 00", "general options"},
        {3150, "01 00 00 01 01 00 01 00 01 00 01", "build, palette and walker options"},
        {6920, "01", "default price-style flag"},
        {8621, "01 00 00 00 00 00 00 00 01 01 01 01 00 00 00", "data file check, placement, sequencing mode 1"},
        // Output extensions: {1 ".indd"}, {2 ".eps"}, {3 ".pdf"}, {4 ".ps"}, {5 ".ppml"}, {7 ".vps"}, then empty.
        {8636, "01 00 00 00 05 2E 69 6E 64 64 00 00", "extension row 0"},
        {8648, "02 00 00 00 04 2E 65 70 73 00 00 00", "extension row 1"},
        {8660, "03 00 00 00 04 2E 70 64 66 00 00 00", "extension row 2"},
        {8672, "04 00 00 00 03 2E 70 73 00 00 00 00", "extension row 3"},
        {8684, "05 00 00 00 05 2E 70 70 6D 6C 00 00", "extension row 4"},
        {8696, "07 00 00 00 04 2E 76 70 73 00 00 00", "extension row 5"},
        {8708, "00 00 00 00 00 00 00 00 00 00 00 00", "extension row 6 ends the list"},
        {8756, "01 00 02 00 01 5F 00 00 00 00 00 00 05 00 00 00", "suffix after the name, \"_\", sequence 5"},
        {8772, "01 01 01 01 00 01 00 01 01 00 01 00 01 01 01 21 00 00 02 00 01 01 00 01 00", "build and asset options"},
        {19041, "00 01 00 01 01", "rules options"},
        // The defaults name no product mode (-1); start-up then records merge mode, whose flags are active.
        {19068, "00 01 01 01 00 01 00 00 FF FF FF FF FF FF FF FF 64 00 00 00 FF FF FF FF FF FF FF FF 00 00",
         "preview values -1, 100 index files, encoding check -1, merge mode"},
        {19612, "00 00 01 00 00 01 00 01 01 00 01 00 00", "merge and catalog mode values"},
        {19628, "00 00 00 00 01 00 00 00 01 01 01 00", "PDF options, trimming, tag display"},
        // Module flags after start-up: 19640, 19641 and 19643 set, 19644 cleared, 19648 from the reset.
        {19640, "01 01 00 01 00 00 00 00 01 00 00 00 00 00", "module flags"},
        {19654, "01 00 02 00 00 00 00 00 01 08 " + HexOfText("Document"), "catalog definition name"},
        {19698, "01 00 00 00 01 00 01 00 01 01 00 01 01 01 01 01 01 01 01 01 01 00 01 04 " + HexOfText("ttxt"), "reports"},
        {19734, "00 01 01 00 02 00 02 00 02 00 02 00 00 01 01 01 01 01 00 01 01 00 00 00 00", "export preferences"},
        {20014, "00 01 02 2E 50 00 00 00 00 00 00 00 02 00 01 00 00 00 00 00 00 00 01 00", "batch suffix \".P\", walker and tagger options"},
        {20024, "00 00 02 00 01 00 00 00 00 00 00 00 01 00 00", "walker, tagger options"},
        {20552, "00 00 01 00 14 00 00 00 03 00 00 00 01 00 00", "tagger and palette options"},
        {20602, "01 00", "search-and-replace flag 20602"},
        {20670, "01 00", "search-and-replace flag 20670"},
        {20705, "01", "search-and-replace flag 20705"},
        {21016, "01 01 01", "bytes 21016"},
        {22052, "04 2E 65 70 73 00 00 00", "\".eps\""},
        // Palette height 256 in 16.16 fixed point.
        {22116, "01 00 01 00 01 00 00 00 00 00 00 01 01 01 01 01 01 00 00 00 01 00 00 00", "palette and merge kind"},
        {22141, "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00", "saved record range"},
        {22416, "01 00 00 00 00 01 00 06 " + HexOfText("Copies"), "copies name"},
        {22487, "00 08 " + HexOfText("Job Name"), "job name"},
        {22552, "00 07 " + HexOfText("copyfit"), "copy-fit name"},
        {22620, "E8 03 00 00 00 00 00 00", "output format 1000"},
        {22628, "E8 03 00 00 00 00 00 00 00 00 01 00 00 00", "built-in output row"},
        {22712, "00 00 00 00", "second output row empty"},
        {23468, "00 00 00 00", "unlisted bytes after the output table"},
        {24128, "01 01 01 00 63 00 00 00 01 00 01 00 00 00 01 00 02 0D 0A 00 00 00 00 00 01 00 00 00", "record 24128"},
        {24284, "08 " + HexOfText("Untitled"), "record 24128 name"},
        {24604, "01 00 00 00 00 00 00 00 01 00 01 00 01 00 00 00 01 00 00 00 01 00 00 00 48 00 00 00 00 00 01 00",
         "data preview option and sequence-page-items settings"},
        {24636, "00 00 00 00", "recent ranges empty"},
        {26180, "00 00 00 00 30 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00", "numbering and label sort"},
        {26216, "01 00 00 00 00", "duplication number 1, empty text"},
        {26476, "01 00 00 00 00", "variable-table editor criteria type 1"},
        {27504, "00 00 00 00 04 00 00 00 00", "variable-table editor action type 4"},
        {28540, "01 00 00 00 00", "action-frame editor criteria type 1"},
        {29568, "00 00 00 00 01 00 00 00 00", "action-frame editor action type 1"},
        {30604, "00 00 00 00 00 00 00 00 00 00 00 00", "last fields"},
    };
    for (const Expected& c : cases) EXPECT_EQ(At(file, c.offset, (c.hex.size() + 1) / 3), c.hex) << c.what << " at " << c.offset;

    // Default texts: every entry used, with its translated text.
    const char* keys[2][6] = {
        {"0x1B9E00kTGPXDefaultNoDataString", "0x1B9E00kTGPXDefaultNoMatchString", "0x1B9E00kTGPXDefaultBadTagString",
         "0x1B9E00kTGPXDefaultMissingArticleString", "0x1B9E00kTGPXDefaultEOFString", "0x1B9E00kTGPXDefaultStackPadString"},
        {"0x1B9E00kTGPXDefaultNoDataString", "0x1B9E00kTGPXDefaultNoMatchString", "0x1B9E00kTGPXDefaultBadTagString",
         "0x1B9E00kTGPXDefaultMissingPictureString", "0x1B9E00kTGPXDefaultEOFString", "0x1B9E00kTGPXDefaultStackPadString"}};
    for (size_t g = 0; g < 2; ++g) {
        for (size_t i = 0; i < 6; ++i) {
            const size_t entry = 40 + g * 1542 + i * 257;
            const std::string text = TranslatedPStrHex(keys[g][i]);
            EXPECT_EQ(At(file, entry, 1 + (text.size() + 1) / 3), "01 " + text) << "default text " << g << "/" << i;
        }
    }
    const std::string none = TranslatedPStrHex("0x1B9E00kTGPXDefaultNoneString");
    for (size_t offset : {3162u, 3194u, 3234u}) EXPECT_EQ(At(file, offset, (none.size() + 1) / 3), none) << offset;
    EXPECT_EQ(At(file, 5990, 6), "02 00 00 00 00 00");
    const std::string formatName = TranslatedPStrHex("0x1B9D00kTGPXPlexoraPSDriverNotInstalledKey");
    EXPECT_EQ(At(file, 22642, (formatName.size() + 1) / 3), formatName);
}

TEST_F(MainPrefsTest, FileGoesToThePlugInsVendorFolderWhenItHasAConfigFolder) {
    const fs::path appVendor = fRoot / "App" / "Plug-Ins" / "Velmora";
    RestartWith([&] {
        fs::remove_all(VendorFolder());
        fs::create_directories(appVendor / "Config");
    });
    EXPECT_EQ(fs::file_size(appVendor / "Config" / "VRQ PX Tag Display.prf"), 30616u);
    EXPECT_FALSE(fs::exists(VendorFolder()));
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// ---- Later starts ------------------------------------------------------------------------------

TEST_F(MainPrefsTest, AGoodFileIsKeptAndOnlyTheStartUpFieldsChange) {
    const Bytes defaults = ReadAll(PrefsFile());
    Bytes edited = defaults;
    edited[8758] = 1;                          // naming suffix before the name
    PutInt32LE(edited, 22628 + 84, 1234);      // a second output-format row
    edited[19640] = 0;                         // module flags start-up sets...
    edited[19644] = 1;                         // ...and clears...
    edited[19645] = 1;                         // ...and one it leaves alone
    edited[22120] = 0;                         // palette state, set by start-up
    RestartWith([&] { WriteAll(PrefsFile(), edited); });

    EXPECT_TRUE(AlertLog::Entries().empty());
    Bytes expected = edited;
    expected[19640] = 1;
    expected[19644] = 0;
    expected[22120] = 1;
    PutInt32LE(expected, 22628 + 84, 0);
    const Bytes file = ReadAll(PrefsFile());
    ASSERT_EQ(file.size(), 30616u);
    EXPECT_EQ(Hex(file.data(), file.size()), Hex(expected.data(), expected.size()));
}

TEST_F(MainPrefsTest, AnOlderVersionWarnsOnceAndIsReplacedByDefaults) {
    const Bytes defaults = ReadAll(PrefsFile());
    Bytes old = defaults;
    PutInt32LE(old, 32, 208);
    old[8758] = 1;
    RestartWith([&] { WriteAll(PrefsFile(), old); });

    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    const AlertRecord& alert = AlertLog::Entries()[0];
    EXPECT_EQ(alert.kind, CAlert::Kind::kWarning);
    PMString expected("0x1B9B00kTGPXErrStr201Key");
    expected.Translate();
    EXPECT_EQ(alert.text, expected.GetUTF8String());
    const Bytes file = ReadAll(PrefsFile());
    EXPECT_EQ(Hex(file.data(), file.size()), Hex(defaults.data(), defaults.size()));

    // The rebuilt file is good: the next start is silent.
    RestartWith([] {});
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(MainPrefsTest, FilesThatDoNotMatchAreReplacedByDefaults) {
    const Bytes defaults = ReadAll(PrefsFile());
    struct Case {
        const char* what;
        std::function<Bytes()> file;
        size_t warnings;
    };
    const Case cases[] = {
        {"version -1 asks for a silent rebuild",
         [&] {
             Bytes b = defaults;
             PutInt32LE(b, 32, -1);
             b[8758] = 1;
             return b;
         },
         0},
        {"another plug-in's header",
         [&] {
             Bytes b = defaults;
             const char name[] = "\x0D" "Codexa Module";
             std::memcpy(b.data(), name, sizeof name - 1);
             return b;
         },
         1},
        {"another plug-in's smaller file",
         [] {
             Bytes b(72, 0);
             const char name[] = "\x0D" "Codexa Module";
             std::memcpy(b.data(), name, sizeof name - 1);
             PutInt32LE(b, 32, 103);
             return b;
         },
         1},
        // The file is the block's image: one byte short or one byte long is not it, whatever its
        // header says, and the byte that is missing or left over is never taken for a setting.
        {"a file one byte short with a good header",
         [&] { return Bytes(defaults.begin(), defaults.end() - 1); },
         1},
        {"a file one byte long with a good header",
         [&] {
             Bytes b = defaults;
             b[8758] = 1;
             b.push_back(0);
             return b;
         },
         1},
        // Only the plug-in's own save asks for a silent rebuild, and it always writes the whole
        // block: a version of -1 in a file of another length is no such request.
        {"a file one byte short with version -1",
         [&] {
             Bytes b = defaults;
             PutInt32LE(b, 32, -1);
             b.pop_back();
             return b;
         },
         1},
        {"a file one byte long with version -1",
         [&] {
             Bytes b = defaults;
             PutInt32LE(b, 32, -1);
             b.push_back(0);
             return b;
         },
         1},
        {"a file too short to hold a version", [&] { return Bytes(defaults.begin(), defaults.begin() + 20); }, 1},
        {"an empty file", [] { return Bytes(); }, 0},
        // The smallest file that is not empty is a file that does not match.
        {"a file of one byte", [] { return Bytes(1, 0); }, 1},
    };
    for (const Case& c : cases) {
        const Bytes content = c.file();
        RestartWith([&] { WriteAll(PrefsFile(), content); });
        EXPECT_EQ(AlertLog::Entries().size(), c.warnings) << c.what;
        EXPECT_EQ(CountAlerts(CAlert::Kind::kWarning), c.warnings) << c.what;
        const Bytes file = ReadAll(PrefsFile());
        EXPECT_TRUE(file == defaults) << c.what;
    }
    // A missing file is rebuilt silently too.
    RestartWith([&] { fs::remove(PrefsFile()); });
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_TRUE(ReadAll(PrefsFile()) == defaults);
}

// ---- Saving ------------------------------------------------------------------------------------

TEST_F(MainPrefsTest, AFailedSaveIsReportedAndLeavesNoTemporaryFile) {
    // A folder where the file should be: it can be neither read nor replaced.
    RestartWith([&] {
        fs::remove(PrefsFile());
        fs::create_directories(PrefsFile() / "inside");
    });
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    const AlertRecord& alert = AlertLog::Entries()[0];
    EXPECT_EQ(alert.kind, CAlert::Kind::kError);
    // Start-up saves twice; the failure is reported once, naming the file.
    EXPECT_NE(alert.text.find(PrefsFile().string()), std::string::npos) << alert.text;
    EXPECT_TRUE(fs::is_directory(PrefsFile() / "inside"));
    EXPECT_EQ(ConfigNames(), std::vector<std::string>{"VRQ PX Tag Display.prf"}) << "no temporary file is left";
}

// Each save writes a temporary file of a name no one else holds: a file beside the preferences,
// even one named as a fixed temporary name would be, is neither written into nor removed, and the
// preferences file keeps the permissions the user gave it.
TEST_F(MainPrefsTest, ASaveTouchesNoOtherFileAndKeepsThePermissions) {
    const fs::path beside = VendorFolder() / "Config" / "VRQ PX Tag Display.prf.tmp";
    RestartWith([&] {
        WriteAll(beside, Bytes{1, 2, 3});
        fs::permissions(PrefsFile(), fs::perms(0600));
    });
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_EQ(ReadAll(beside), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadAll(PrefsFile()).size(), 30616u);
    EXPECT_EQ(fs::status(PrefsFile()).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(ConfigNames(), (std::vector<std::string>{"VRQ PX Tag Display.prf", "VRQ PX Tag Display.prf.tmp"}));
}

TEST_F(MainPrefsTest, AConfigFolderThatIsAFileIsReported) {
    RestartWith([&] {
        fs::remove_all(VendorFolder() / "Config");
        WriteAll(VendorFolder() / "Config", Bytes{1, 2, 3});
    });
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
    EXPECT_NE(AlertLog::Entries()[0].text.find(PrefsFile().string()), std::string::npos);
    EXPECT_EQ(fs::file_size(VendorFolder() / "Config"), 3u);
}

// ---- The block itself --------------------------------------------------------------------------

TEST_F(MainPrefsTest, AccessorsStoreLittleEndianAndKeepTextsInTheirFields) {
    auto prefs = std::make_unique<MainPrefsBlock>();
    prefs->Set(kPrefPreviewValue1, int32(-2));
    prefs->Set(kPrefMaxIndexFiles, uint32(0x01020304));
    prefs->Set(kPrefCopyFitMethod, int16(-300));
    EXPECT_EQ(Hex(prefs->Data() + 19076, 4), "FE FF FF FF");
    EXPECT_EQ(Hex(prefs->Data() + 19084, 4), "04 03 02 01");
    EXPECT_EQ(Hex(prefs->Data() + 3126, 2), "D4 FE");
    EXPECT_EQ(prefs->Get(kPrefPreviewValue1), -2);
    EXPECT_EQ(prefs->Get(kPrefMaxIndexFiles), 0x01020304u);
    EXPECT_EQ(prefs->Get(kPrefCopyFitMethod), -300);

    // A text[4] field holds three characters; the byte after the field is untouched.
    prefs->Data()[8764] = 0x77;
    prefs->SetText(kPrefNamingSuffixSeparator, "abcdef");
    EXPECT_EQ(Hex(prefs->Data() + 8760, 5), "03 61 62 63 77");
    // A length byte that claims more than the field is cut to the field when read.
    prefs->Data()[8760] = 200;
    unsigned char text[256];
    prefs->GetText(kPrefNamingSuffixSeparator, text);
    EXPECT_EQ(text[0], 3);

    prefs->SetText(kPrefReportCreator, "ttxt");
    EXPECT_EQ(prefs->GetTextCode(kPrefReportCreator), 0x74747874u);

    std::string longPath(2000, 'p');
    prefs->SetCString(SearchPath(9), longPath.c_str());
    EXPECT_EQ(std::string(prefs->CString(SearchPath(9))), std::string(1023, 'p'));
    EXPECT_EQ(prefs->Data()[8796 + 9 * 1024 + 1023], 0);
}

TEST_F(MainPrefsTest, ResetsFollowTheProductMode) {
    auto prefs = std::make_unique<MainPrefsBlock>();
    SetDefaultPrefsInto(*prefs, kPrefsFullReset, 1);
    // Catalog mode: the four mode-dependent fields take catalog values, the merge-mode values stay
    // in their keeping place, and the merge-only fields stay as they were (0 after a full reset).
    EXPECT_EQ(Hex(prefs->Data() + 3129, 1) + " " + Hex(prefs->Data() + 3133, 1) + " " + Hex(prefs->Data() + 3144, 1) +
                  " " + Hex(prefs->Data() + 3156, 1),
              "00 01 00 00");
    EXPECT_EQ(Hex(prefs->Data() + 19617, 8), "01 00 01 01 00 01 00 00");
    EXPECT_EQ(prefs->Data()[3150], 0);
    EXPECT_EQ(prefs->Data()[8621], 0);
    EXPECT_EQ(prefs->Data()[22120], 0);
    EXPECT_EQ(Hex(prefs->Data() + 22124, 4), "00 00 00 00");
    // After a full reset the built-in row has its fixed name: "PostScript", 0xA8, " Driver Not Installed".
    EXPECT_EQ(Hex(prefs->Data() + 22642, 33), "20 " + HexOfText("PostScript") + " A8 " + HexOfText(" Driver Not Installed"));

    // A partial reset in merge mode keeps the module flags, the output format and its table, and
    // bytes the layout gives no default; it restores every listed default.
    prefs->Set(kPrefModuleFlagPrice1, uint8(1));
    prefs->Set(kPrefOutputFormatCode, int32(11001));
    prefs->Set(OutputFormatRowCode(1), int32(11001));
    prefs->Data()[23000] = 0x5A;
    prefs->Set(kPrefNamingSuffixPlace, int16(1));
    prefs->SetText(kPrefHeaderName, "Other");
    SetDefaultPrefsInto(*prefs, kPrefsPartialReset, 0);
    EXPECT_EQ(prefs->Data()[19640], 1);
    EXPECT_EQ(prefs->Get(kPrefOutputFormatCode), 11001);
    EXPECT_EQ(Hex(prefs->Data() + 22712, 4), "F9 2A 00 00");
    EXPECT_EQ(prefs->Data()[23000], 0x5A);
    EXPECT_EQ(Hex(prefs->Data() + 8758, 2), "02 00");
    EXPECT_TRUE(prefs->HasCurrentHeader());
    EXPECT_EQ(Hex(prefs->Data() + 3129, 1) + " " + Hex(prefs->Data() + 3133, 1), "01 00");
    EXPECT_EQ(prefs->Data()[3150], 1);
    EXPECT_EQ(prefs->Data()[22120], 1);
    EXPECT_EQ(Hex(prefs->Data() + 22124, 4), "00 00 00 01");
}

// Every byte the defaults write. Each case starts from a block filled with one byte value and
// takes the digest of the whole block after the reset: a full reset in each product mode, and a
// partial reset, whose untouched bytes keep the fill. The digests were taken from the defaults as
// first written field by field; a default that moves, changes or goes missing changes one.
TEST_F(MainPrefsTest, DefaultsAreTheSameByteForByte) {
    // FNV-1a, 64 bits.
    auto digest = [](const MainPrefsBlock& prefs) {
        uint64 hash = 0xCBF29CE484222325ull;
        for (int32 i = 0; i < kMainPrefsSize; ++i) hash = (hash ^ prefs.Data()[i]) * 0x100000001B3ull;
        return hash;
    };
    const struct {
        const char* what;
        int16 keep;
        int16 productMode;
        uint8 fill;
        uint64 expected;
    } cases[] = {
        {"full reset, merge mode", kPrefsFullReset, 0, 0xA5, 0xCD6662F60001A617ull},
        {"full reset, catalog mode", kPrefsFullReset, 1, 0xA5, 0x80D9A2F7F6A86C9Full},
        {"partial reset, merge mode", kPrefsPartialReset, 0, 0xA5, 0x50BB4E592FFE8E7Cull},
        {"partial reset, catalog mode", kPrefsPartialReset, 1, 0x5A, 0xD5D67CEFAB51697Bull},
    };
    for (const auto& c : cases) {
        auto prefs = std::make_unique<MainPrefsBlock>();
        std::memset(prefs->Data(), c.fill, kMainPrefsSize);
        SetDefaultPrefsInto(*prefs, c.keep, c.productMode);
        EXPECT_EQ(digest(*prefs), c.expected) << c.what;
    }
}
