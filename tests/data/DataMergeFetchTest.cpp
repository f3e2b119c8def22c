// Field data fetched as a merge's pull of one link fetches it, through the data-merge engine
// compiled into a plug-in the host loads (the data probe, tests/host/testplugin/TestDataProbe.h),
// from record definitions read out of the user's "Record Definitions" file: definitions whose
// names read alike, and an index file damaged on disk.
#include "HostFixture.h"
#include "RecordIndex.h"
#include "TestHelpers.h"
#include "../host/testplugin/TestDataProbe.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class DataMergeFetch : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override {
        return {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR, std::string(VRQ_TEST_PLUGINS_DIR) + "/dataprobe"};
    }
    fs::path VendorFolder() const { return fRoot / "UserData" / "Velmora"; }

    std::string WriteData(const std::string& name, const std::string& bytes) {
        const fs::path path = fRoot / "Data" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path.string();
    }
    // A comma-separated definition with the fields Key and Name, keyed on Key.
    static std::string Definition(const std::string& name, const std::string& dataPath) {
        return "\"" + name + "\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\"" + dataPath +
               "\" databaseFullPath;\r\n\t1 fileType;\r\n\t10 recordDelimiter;\r\n\t1:Key, 2:Name fieldName;\r\n"
               "\t\"Key\" keyField;\r\n";
    }
    // Starts again with the user's definitions file holding `text`; index files are named by their
    // definitions (the built-in definition's option, which names them by time, is off).
    void RestartWithDefinitions(const std::string& text) {
        StopSession();
        const fs::path definitions = VendorFolder() / "PX Tag Display" / "Record Definitions";
        fs::create_directories(definitions.parent_path());
        std::ofstream(definitions, std::ios::binary | std::ios::trunc) << text;
        const fs::path prefsFile = VendorFolder() / "Config" / "VRQ PX Tag Display.prf";
        std::string prefs = testing_helpers::ReadFile(prefsFile);
        ASSERT_EQ(prefs.size(), 30616u);
        prefs[3129] = 0;
        std::ofstream(prefsFile, std::ios::binary | std::ios::trunc) << prefs;
        RestartSession();
        ASSERT_NE(Probe(), nullptr);
        ASSERT_EQ(Probe()->Start(), 0);
    }
    ITestDataProbe* Probe() const {
        InterfacePtr<ITestDataProbe> probe(Session(), UseDefaultIID());
        return probe.get();  // the session keeps it
    }
    std::string Name(const std::string& definition, const std::string& key, int32 recordNumber = -1) {
        const ITestDataProbe::Fetched got = Probe()->Fetch(definition, key, recordNumber, "Name");
        EXPECT_EQ(got.status, 0) << definition << " " << key << " " << recordNumber;
        return got.text;
    }
};

// "a/b" and "a_b" read alike as file names: each gets an index file of its own and every fetch,
// by key or by number, reads its own data file.
TEST_F(DataMergeFetch, DefinitionsWhoseNamesReadAlikeReadTheirOwnData) {
    RestartWithDefinitions(Definition("a/b", WriteData("slash.csv", "k,slash\nm,more slash\n")) +
                           Definition("a_b", WriteData("underscore.csv", "k,underscore\nm,more underscore\n")));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(Name("a/b", "k"), "slash");
        EXPECT_EQ(Name("a_b", "k"), "underscore");
        EXPECT_EQ(Name("a/b", "", 1), "more slash");
        EXPECT_EQ(Name("a_b", "", 1), "more underscore");
    }
    const fs::path slash = Probe()->IndexPath("a/b");
    const fs::path underscore = Probe()->IndexPath("a_b");
    EXPECT_EQ(slash.parent_path(), underscore.parent_path());
    EXPECT_EQ(slash.filename(), "a_b~2f");
    EXPECT_EQ(underscore.filename(), "a_b");
}

// An index whose header is sound but whose key directory is damaged on disk: the next fetch
// builds the index again and finds the record, by key and by number.
TEST_F(DataMergeFetch, IndexDamagedOnDiskIsRebuiltByTheNextFetch) {
    RestartWithDefinitions(Definition("Stock", WriteData("stock.csv", "a,apple\nb,banana\nc,cherry\n")));
    EXPECT_EQ(Name("Stock", "b"), "banana");
    const std::string indexPath = Probe()->IndexPath("Stock");
    ASSERT_FALSE(indexPath.empty());
    // The merge ends: its sources are closed, the next fetch reads the index file again.
    Probe()->CloseSources();

    // Key directory entry 1 (key "b") points one byte past the start of its key record.
    {
        std::fstream file(indexPath, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.good());
        const int32 damaged = 10 + 1;
        file.seekp(kIndexHeaderSize + kKeyDirectoryEntrySize);
        file.write(reinterpret_cast<const char*>(&damaged), 4);  // little-endian on this machine
    }
    ASSERT_EQ(ProbeRecordIndexFile(indexPath.c_str()), kIndexValid) << "the header stays sound";

    EXPECT_EQ(Name("Stock", "b"), "banana");
    EXPECT_EQ(Name("Stock", "", 2), "cherry");
    EXPECT_EQ(Probe()->IndexPath("Stock"), indexPath) << "rebuilt in place";
    Probe()->CloseSources();
    EXPECT_EQ(Name("Stock", "c"), "cherry") << "the rebuilt index reads back";
}

// A catalog written by a standard CSV writer: a field holding a quote, a comma or a line break is
// quoted, and a quote inside it is doubled. Each record is found by its key as its value reads
// (one quote for two, the quotes around the field gone), and by no other spelling.
TEST_F(DataMergeFetch, AQuotedKeyIsFoundAsItsValueReads) {
    RestartWithDefinitions(Definition(
        "Catalog", WriteData("catalog.csv", "\"12\"\" ruler\",ruler\n"
                                            "\"Q\"\"8322\",clamp\n"
                                            "\"\"\"boxed\"\"\",box\n"
                                            "\"a,b\",comma\n"
                                            "\"two\nlines\",break\n"
                                            "plain,plain\n")));
    struct Case {
        std::string key, name;
    };
    const Case found[] = {
        {"12\" ruler", "ruler"}, {"Q\"8322", "clamp"}, {"\"boxed\"", "box"},
        {"a,b", "comma"},        {"two\nlines", "break"}, {"plain", "plain"},
    };
    for (const Case& c : found) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Name("Catalog", c.key), c.name);
    }
    // The key field's own value reads as the key it is found by.
    const ITestDataProbe::Fetched key = Probe()->Fetch("Catalog", "12\" ruler", -1, "Key");
    EXPECT_EQ(key.kind, 0);
    EXPECT_EQ(key.text, "12\" ruler");
    for (const char* other : {"12 ruler", "12\"\" ruler", "\"12\"\" ruler\"", "Q8322", "boxed"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(Probe()->Fetch("Catalog", other, -1, "Name").kind, -2) << "not found";
    }
}

}  // namespace
