// The engine's run state: its reset at start-up and its release at shut-down, in a session with
// the real plug-ins (the memory blocks come from the session's memory service, the month names
// and the alert text from the data-merge plug-in's string table).
#include "EngineState.h"
#include "LineLengthTest.h"
#include "OutputFormats.h"
#include "EngineStateReset.h"

#include "CAlert.h"
#include "CurrentDefinitionState.h"
#include "ErrorFile.h"
#include "HostFixture.h"
#include "data/DataEngineFixture.h"
#include "ImportProviders.h"
#include "MemoryShims.h"
#include "TestHelpers.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class EngineStateTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void TearDown() override {
        FreeEngineState();
        HostFixture::TearDown();
    }
};

// A length-prefixed copy of a name of at most 255 characters.
std::vector<unsigned char> PStr(const std::string& name) {
    std::vector<unsigned char> pstr(1 + name.size());
    pstr[0] = static_cast<unsigned char>(name.size());
    std::memcpy(pstr.data() + 1, name.data(), name.size());
    return pstr;
}

// Any address serves: the run state never follows the pointer.
RecordDefinition* SomeDefinition() {
    static int placeholder;
    return reinterpret_cast<RecordDefinition*>(&placeholder);
}

}  // namespace

TEST_F(EngineStateTest, InitResetsEveryFieldAndTwiceKeepsTwelveMonths) {
    EngineState& s = gEngineState;
    s.RunStatus = 17;
    SetCurrentDefinitionName(PStr("Catalog").data());
    SetCurrentDefinition(SomeDefinition());
    std::memset(s.CurrentSetupRecord, 0xEE, sizeof s.CurrentSetupRecord);
    s.RequestRunActive = 1;
    s.RequesterWantsAlerts = 1;
    s.MergeRunning = 1;
    s.ProductMode = kProductModeCatalog;
    s.RedrawViewsPending = 1;
    s.LastRunKind = 3;
    s.PaletteLayoutID.height = 7;
    s.UIIsEnglish = 0;
    OutputJobParameters job;
    job.jobString = PMString("job");
    job.thirdValue = 3;
    SetOutputJobParameters(job);
    ASSERT_EQ(SetErrorFilePath((fRoot / "errors.txt").c_str()), 0);

    AlertLog::Clear();
    // Start-up runs once per session, but a session that starts again in the same process must not
    // see the names of the last one appended to.
    InitEngineState();
    InitEngineState();

    EXPECT_EQ(s.RunStatus, 0);
    EXPECT_EQ(GetCurrentDefinitionName()[0], 0);
    EXPECT_EQ(GetCurrentDefinition(), nullptr);
    EXPECT_EQ(std::vector<unsigned char>(s.CurrentSetupRecord, s.CurrentSetupRecord + kCurrentSetupRecordSize),
              std::vector<unsigned char>(kCurrentSetupRecordSize, 0));
    EXPECT_EQ(s.RequestRunActive, 0);
    EXPECT_EQ(s.RequesterWantsAlerts, 0);
    EXPECT_EQ(s.ErrorFilePath, nullptr);
    EXPECT_EQ(s.MergeRunning, 0);
    EXPECT_EQ(s.ProductMode, kProductModeMerge);
    EXPECT_EQ(s.RedrawViewsPending, 0);
    EXPECT_EQ(s.LastRunKind, -1);
    EXPECT_EQ(s.PaletteLayoutID.pluginID, 0x1B9B00);
    EXPECT_EQ(s.PaletteLayoutID.height, 120);
    // The output-module request's job parameters go with the run state.
    EXPECT_FALSE(GetOutputJobParameters().jobString.has_value());
    EXPECT_EQ(GetOutputJobParameters().thirdValue, 0);
    // The language flag is start-up's to decide, not the reset's.
    EXPECT_EQ(s.UIIsEnglish, 0);
    // The tagged-text import is found by its format name.
    EXPECT_EQ(s.TaggedTextImportProviderIndex, ImportProviders::FindByName("InDesign Tagged Text"));

    ASSERT_NE(s.MessageParamText, nullptr);
    EXPECT_EQ(GetMemoryBlockSize(s.MessageParamText), kEnginePStrSize);
    EXPECT_EQ(s.MessageParamText[0], 0);
    for (MemoryHandle handle : {s.FieldListHandle, s.WorkHandle2, s.WorkHandle3}) {
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(GetMemoryHandleSize(handle), 0);
    }

    std::vector<std::string> months;
    for (const PMString& name : s.MonthNames) months.push_back(name.GetUTF8String());
    EXPECT_EQ(months, (std::vector<std::string>{"January", "February", "March", "April", "May", "June", "July",
                                                 "August", "September", "October", "November", "December"}));
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// A format no provider offers falls back to the last provider offering plain text ("Text Import
// Filter"); names are compared without case.
TEST_F(EngineStateTest, ImportProvidersAreFoundByFormatNameWithPlainTextAsTheFallback) {
    EngineState& s = gEngineState;
    InitEngineState();
    ASSERT_GE(s.TaggedTextImportProviderIndex, 0);
    EXPECT_EQ(s.TaggedTextImportProviderIndex, ImportProviders::FindByName("InDesign Tagged Text"));
    // The host reads plain text itself and has no rich-text provider.
    ASSERT_GE(ImportProviders::FindByName("Text Import Filter"), 0);
    EXPECT_EQ(s.TextImportProviderIndex, ImportProviders::FindByName("Text Import Filter"));
    EXPECT_EQ(s.RTFImportProviderIndex, s.TextImportProviderIndex);

    auto importNothing = [](const UIDRef&, int32, const std::vector<uint8>&, int32, int32*) { return kSuccess; };
    ASSERT_TRUE(ImportProviders::Register({"Plain", {"Plain Words", "Text Import Filter"}, nullptr, nullptr, importNothing}));
    const int32 plain = ImportProviders::FindByName("Plain");
    InitEngineState();
    EXPECT_EQ(s.RTFImportProviderIndex, plain);

    ASSERT_TRUE(ImportProviders::Register({"Rich", {"rtf import filter"}, nullptr, nullptr, importNothing}));
    InitEngineState();
    EXPECT_EQ(s.RTFImportProviderIndex, ImportProviders::FindByName("Rich"));
    EXPECT_EQ(s.TaggedTextImportProviderIndex, ImportProviders::FindByName("InDesign Tagged Text"));
}

TEST_F(EngineStateTest, FreeReleasesBuffersAndForgetsTheCurrentDefinition) {
    InitEngineState();
    EngineState& s = gEngineState;
    ASSERT_EQ(SetErrorFilePath((fRoot / "errors.txt").c_str()), 0);
    const void* blocks[] = {s.MessageParamText, s.FieldListHandle, s.WorkHandle2, s.WorkHandle3, s.ErrorFilePath};
    for (const void* block : blocks) ASSERT_GT(GetMemoryBlockSize(block), 0);
    s.RunStatus = 44;
    SetCurrentDefinitionName(PStr("Catalog").data());
    SetCurrentDefinition(SomeDefinition());
    s.CurrentSetupRecord[0] = 9;

    FreeEngineState();

    // The memory service took every block back.
    for (const void* block : blocks) EXPECT_EQ(GetMemoryBlockSize(block), 0);
    EXPECT_EQ(s.MessageParamText, nullptr);
    EXPECT_EQ(s.FieldListHandle, nullptr);
    EXPECT_EQ(s.ErrorFilePath, nullptr);
    EXPECT_EQ(s.RunStatus, 0);
    EXPECT_EQ(GetCurrentDefinitionName()[0], 0);
    EXPECT_EQ(s.CurrentSetupRecord[0], 0);
    // The definitions are gone by now; the pointer must not outlive them.
    EXPECT_EQ(GetCurrentDefinition(), nullptr);

    // A second release finds nothing to free.
    FreeEngineState();
    EXPECT_EQ(s.MessageParamText, nullptr);
}

// The results of a line-length test go with the run state: the reset and the release both forget
// them.
class EngineStateLineTestTest : public DataEngineFixture {
protected:
    void TearDown() override {
        FreeEngineState();
        FreeDataSourceState();
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        DataEngineFixture::TearDown();
    }
};

TEST_F(EngineStateLineTestTest, ResetAndReleaseForgetTheLineTestResults) {
    std::string current;
    ASSERT_EQ(LoadDefinitionsFile("\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
                                  "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
                                  "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n",
                                  current),
              0);
    RecordDefinition* definition = RefreshCurrentDefinition();
    ASSERT_NE(definition, nullptr);
    OpenDataSource* source = nullptr;
    ASSERT_EQ(OpenCommaData(definition, "names.csv", "k0,Al\nk1,Bobby\n", &source), 0);
    for (void (*forget)() : {&InitEngineState, &FreeEngineState}) {
        int16 stopped = -1;
        ASSERT_EQ(RunLineLengthTest(definition, source, 0, 0, 2, 0, 1, &stopped, 0), 0);
        ASSERT_EQ(FindLineTestRecord(PStr("Name").data()), 1);
        forget();
        EXPECT_EQ(FindLineTestRecord(PStr("Name").data()), -1);
    }
}

// The name field holds 31 characters: a name of exactly 31 is kept whole, one of 32 loses its last;
// the current name may be set from itself; setting a name leaves the pointer alone.
TEST_F(EngineStateTest, CurrentDefinitionNameIsCutAtItsField) {
    InitEngineState();
    const std::string name31(31, 'n');
    SetCurrentDefinitionName(PStr(name31).data());
    EXPECT_EQ(testing_helpers::Str(GetCurrentDefinitionName()), name31);
    SetCurrentDefinitionName(PStr(name31 + "X").data());
    EXPECT_EQ(testing_helpers::Str(GetCurrentDefinitionName()), name31);

    SetCurrentDefinition(SomeDefinition());
    SetCurrentDefinitionName(PStr("Prices 2026").data());
    SetCurrentDefinitionName(GetCurrentDefinitionName());
    EXPECT_EQ(testing_helpers::Str(GetCurrentDefinitionName()), "Prices 2026");
    EXPECT_EQ(GetCurrentDefinition(), SomeDefinition());
    ForgetCurrentDefinitionIf(nullptr);
    EXPECT_EQ(GetCurrentDefinition(), SomeDefinition());
    ForgetCurrentDefinitionIf(SomeDefinition());
    EXPECT_EQ(GetCurrentDefinition(), nullptr);
    EXPECT_EQ(testing_helpers::Str(GetCurrentDefinitionName()), "Prices 2026");
}

// Without the memory-block service no buffer can be had: the reset says so once and goes on.
class EngineStateWithoutMemoryServiceTest : public EngineStateTest {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ PX Tag Display")}; }
};

TEST_F(EngineStateWithoutMemoryServiceTest, MissingParameterBufferIsReportedOnce) {
    const std::string expected =
        "There is not enough memory for the message details. Messages will be shown without them.";
    auto count = [&] {
        int n = 0;
        for (const AlertRecord& alert : AlertLog::Entries())
            if (alert.kind == CAlert::Kind::kError && alert.text == expected) ++n;
        return n;
    };
    // The plug-in's own start-up met the missing service first.
    EXPECT_EQ(count(), 1);

    InitEngineState();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(gEngineState.MessageParamText, nullptr);
    EXPECT_EQ(gEngineState.FieldListHandle, nullptr);
    // The rest of the reset went on.
    EXPECT_EQ(gEngineState.MonthNames.size(), 12u);
    EXPECT_EQ(gEngineState.LastRunKind, -1);
}
