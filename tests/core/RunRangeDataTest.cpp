// The record count op 529 reports when the run has no selection: the records of the current
// definition's data source, as another plug-in asks the data-merge plug-in for them.
#include "../data/DataEngineFixture.h"
#include "../../data/RecordDefinition.h"
#include "IIdleTask.h"
#include "IModuleInterface.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "TestHelpers.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using testing_helpers::P;

namespace {

// Another plug-in asks the data-merge plug-in itself: without a selection it counts the records
// of the current definition's data file, opened without dialogs through its record index (built
// here beforehand by this program's own engine, as an earlier session would have built it).
class RunRangeDataTest : public DataEngineFixture {};

}  // namespace

TEST_F(RunRangeDataTest, RecordCountRequestCountsTheCurrentDefinitionsData) {
    const std::string data = WriteData("people.txt", "1,Ann\n2,Bob\n3,Cy\n4,Di\n5,Ed\n");
    RecordDefinition* definition = nullptr;
    ASSERT_EQ(NewRecordDefinition(&fPool, P("Accounts"), nullptr, &definition, 0), 0);
    definition->Set(kDefFileType, int16(kFieldDelimiterComma));
    definition->Set(kDefRecordDelimiter, int16(kRecordDelimiterLF));
    definition->SetCString(kDefDatabaseFullPath, data.c_str());
    AddFieldEntry(definition, 1, P("Key"));
    AddFieldEntry(definition, 2, P("Name"));
    definition->SetText(kDefKeyField, P("Key"));
    DataSourceOpenOptions options;
    options.storedDataPath = data.c_str();
    OpenDataSource* source = nullptr;
    int16 answer = 0;
    ASSERT_EQ(OpenDefinitionDataSource(definition, options, &source, &answer, nullptr, nullptr, 0), 0);
    ASSERT_NE(source, nullptr);
    const std::string index = definition->CString(kDefDatabasePath);
    ASSERT_TRUE(fs::exists(index));
    // What this program's engine holds goes before the session whose memory service gave it.
    FreeDataSourceState();
    FreeAllTrackedBlocks(&fPool);

    StopSession();
    fs::create_directories(PlugInFolder());
    std::ofstream(PlugInFolder() / "Record Definitions", std::ios::binary)
        << "\"Accounts\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\"" + index + "\" databasePath;\r\n\t\"" +
               data + "\" databaseFullPath;\r\n\t1 fileType;\r\n\t10 recordDelimiter;\r\n\t1:Key, 2:Name fieldName;\r\n"
               "\t\"Key\" keyField;\r\n";
    const fs::path prefsFile = VendorFolder() / "Config" / "VRQ PX Tag Display.prf";
    std::string prefs = testing_helpers::ReadFile(prefsFile);
    ASSERT_EQ(prefs.size(), 30616u);
    prefs[3129] = 0;  // start with the user's first definition, not the built-in one
    std::ofstream(prefsFile, std::ios::binary | std::ios::trunc) << prefs;
    RestartSession();
    AlertLog::Clear();

    InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXPLEXORAMODULE);
    ASSERT_TRUE(module);
    // Op 529 in small form: the status record only; the answer at +0 (status), +344 (count),
    // +352 (header flag) and +356 (selection flag).
    alignas(8) unsigned char status[368] = {};
    status[356] = 7;
    TGPXModuleRequest block(-1018, 529, status, nullptr);
    module->HandleRequest(block.Bytes());
    EXPECT_EQ(block.GetResult(), 0);
    EXPECT_EQ(RecordBytes::Get<int32>(status, 0), 0);
    EXPECT_EQ(RecordBytes::Get<int32>(status, 344), 5);
    EXPECT_EQ(RecordBytes::Get<int16>(status, 352), int16(prefs[22130]));  // the header flag as saved
    EXPECT_EQ(status[356], 0);
    EXPECT_TRUE(AlertLog::Entries().empty());

    // The index is lost while the data file stays, and the next session's request finds no source
    // open: it builds the index again from the stored data file and counts the same records.
    module.reset();
    ASSERT_TRUE(fs::remove(index));
    RestartSession();
    AlertLog::Clear();
    InterfacePtr<IModuleInterface> again(Session(), IID_ITGPXPLEXORAMODULE);
    ASSERT_TRUE(again);
    std::memset(status, 0, sizeof status);
    TGPXModuleRequest request(-1018, 529, status, nullptr);
    again->HandleRequest(request.Bytes());
    EXPECT_EQ(request.GetResult(), 0);
    EXPECT_EQ(RecordBytes::Get<int32>(status, 344), 5);
    EXPECT_TRUE(fs::is_regular_file(index));
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// Under option 3129 a rebuilt index gets a file of a new name. The request that rebuilds it
// changes the definition's index path; the idle task saves the change, so that the next session
// finds the index under its new name and builds nothing again.
TEST_F(RunRangeDataTest, AnIndexRebuiltForARequestIsKeptInTheUsersFileAcrossARestart) {
    const std::string data = WriteData("people.txt", "1,Ann\n2,Bob\n3,Cy\n");
    const fs::path indexFolder = PlugInFolder() / "Index Files";
    const std::string gone = (indexFolder / "Gone").string();
    const fs::path definitionsFile = PlugInFolder() / "Record Definitions";
    const fs::path prefsFile = VendorFolder() / "Config" / "VRQ PX Tag Display.prf";
    StopSession();
    std::string prefs = testing_helpers::ReadFile(prefsFile);
    ASSERT_EQ(prefs.size(), 30616u);
    prefs[3129] = 1;  // the built-in definition is current, and index files get unique names
    std::ofstream(prefsFile, std::ios::binary | std::ios::trunc) << prefs;
    std::ofstream(definitionsFile, std::ios::binary | std::ios::trunc)
        << "\"Default Definition\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\"" + gone +
               "\" databasePath;\r\n\t\"" + data + "\" databaseFullPath;\r\n\t1 fileType;\r\n\t10 recordDelimiter;\r\n"
               "\t1:Key, 2:Name fieldName;\r\n\t\"Key\" keyField;\r\n";

    // The index path the user's file names for the definition.
    auto storedIndexPath = [&] {
        const std::string text = testing_helpers::ReadFile(definitionsFile);
        const std::string::size_type end = text.find("\" databasePath;");
        if (end == std::string::npos) return std::string("<none>");
        const std::string::size_type begin = text.rfind("\t\"", end);
        return text.substr(begin + 2, end - begin - 2);
    };
    auto indexFiles = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(indexFolder)) names.push_back(entry.path().string());
        return names;
    };
    auto countRecords = [&] {
        InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXPLEXORAMODULE);
        EXPECT_TRUE(module);
        if (!module) return -1;
        alignas(8) unsigned char status[368] = {};
        TGPXModuleRequest block(-1018, 529, status, nullptr);
        module->HandleRequest(block.Bytes());
        EXPECT_EQ(RecordBytes::Get<int32>(status, 0), 0);
        return RecordBytes::Get<int32>(status, 344);
    };

    RestartSession();
    AlertLog::Clear();
    ASSERT_TRUE(IdleTaskManager::TickOnce());  // saves what start-up changed
    EXPECT_EQ(storedIndexPath(), gone);
    EXPECT_EQ(countRecords(), 3);
    const std::vector<std::string> built = indexFiles();
    ASSERT_EQ(built.size(), 1u);
    EXPECT_NE(built[0], gone);
    ASSERT_TRUE(IdleTaskManager::TickOnce());
    EXPECT_EQ(storedIndexPath(), built[0]);

    RestartSession();
    AlertLog::Clear();
    EXPECT_EQ(countRecords(), 3);
    EXPECT_EQ(indexFiles(), built) << "the index of the last session is used, not built again";
    EXPECT_TRUE(AlertLog::Entries().empty());
}
