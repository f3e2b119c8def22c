// The data-merge plug-in's idle task as the host runs it: the first tick saves the record
// definitions that start-up loaded, shows a status start-up left, and asks for the copy-fit
// module once.
#include "EngineState.h"
#include "EngineStateReset.h"
#include "HostFixture.h"
#include "IdleTask.h"
#include "MainPrefs.h"
#include "PStrings.h"
#include "TestHelpers.h"
#include "VendorFolder.h"
#include "IIdleTask.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testing_helpers::ReadFile;

namespace {

// The data-merge plug-in's idle task on the session.
constexpr InterfaceID IID_IIDLETASK_OF_PX{0x1B9B04};

class IdleTaskTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    fs::path PlugInFolder() const { return fRoot / "UserData" / "Velmora" / "PX Tag Display"; }
    fs::path PrefsFile() const { return fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf"; }
};

TEST_F(IdleTaskTest, TheFirstTickWritesTheBuiltInDefinitionAndRecordsTheCopyFitModuleAbsent) {
    const std::vector<std::string> names = IdleTaskManager::InstalledTaskNames();
    ASSERT_EQ(names, std::vector<std::string>{"0x1B9B00kTGPXIdleTaskKey"});
    EXPECT_EQ(ReadFile(PlugInFolder() / "Record Definitions"), "");  // nothing saved before a tick

    ASSERT_TRUE(IdleTaskManager::TickOnce());
    const std::string definitions = ReadFile(PlugInFolder() / "Record Definitions");
    EXPECT_NE(definitions.find("recordDefinition;"), std::string::npos) << definitions;
    EXPECT_NE(definitions.find("signature;"), std::string::npos) << definitions;

    // The copy-fit module is not installed: its flag (byte 19644) is 0 in the saved file.
    const std::string prefs = ReadFile(PrefsFile());
    ASSERT_EQ(prefs.size(), 30616u);
    EXPECT_EQ(prefs[19644], 0);
    EXPECT_TRUE(AlertLog::Entries().empty());

    // The task comes back every 500 ms.
    const uint64 before = HostSettings::GetTickCountMs();
    ASSERT_TRUE(IdleTaskManager::TickOnce());
    EXPECT_EQ(HostSettings::GetTickCountMs() - before, 500u);
}

TEST_F(IdleTaskTest, AStatusLeftByStartUpIsShownOnceByTheFirstTick) {
    StopSession();
    fs::create_directories(PlugInFolder());
    std::ofstream(PlugInFolder() / "Record Definitions", std::ios::binary) << testing_helpers::DamagedDefinitionsText();
    RestartSession();
    EXPECT_TRUE(AlertLog::Entries().empty());  // start-up shows nothing itself
    IdleTaskManager::TickOnce();
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
    EXPECT_NE(AlertLog::Entries()[0].text.find("at line " + std::to_string(testing_helpers::kDamagedDefinitionsLine)),
              std::string::npos)
        << AlertLog::Entries()[0].text;
    IdleTaskManager::TickOnce();
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
}

// With a status pending, the tick shows it without saving the definitions first: they are saved
// by the next tick.
TEST_F(IdleTaskTest, APendingStatusDefersTheSaveOfTheDefinitionsByOneTick) {
    StopSession();
    fs::create_directories(PlugInFolder());
    const std::string damaged = testing_helpers::DamagedDefinitionsText();
    std::ofstream(PlugInFolder() / "Record Definitions", std::ios::binary) << damaged;
    RestartSession();
    ASSERT_TRUE(IdleTaskManager::TickOnce());
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(ReadFile(PlugInFolder() / "Record Definitions"), damaged);
    ASSERT_TRUE(IdleTaskManager::TickOnce());
    const std::string saved = ReadFile(PlugInFolder() / "Record Definitions");
    EXPECT_NE(saved.find("\"Alpha\" recordDefinition;"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Default Definition\" recordDefinition;"), std::string::npos) << saved;
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
}

TEST_F(IdleTaskTest, EveryTickReturns500) {
    InterfacePtr<IIdleTask> task(Session(), IID_IIDLETASK_OF_PX);
    ASSERT_TRUE(task);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(task->RunTask(0), 500u);
}

// The parameter text goes with the one status it was left for: the next status, left without one,
// is shown plainly; a redraw request is cleared even when there is no document to redraw. This
// program's own copy of the engine runs the task here, with its preferences loaded as start-up
// would, beside the plug-in's on the same session.
TEST_F(IdleTaskTest, AParameterTextIsShownWithItsStatusOnlyAndARedrawRequestIsCleared) {
    InitEngineState();
    DetectConfigFolder();
    ASSERT_EQ(LoadPrefsFile(), 0);
    ResetIdleTaskState();
    EngineState& state = gEngineState;
    ASSERT_NE(state.MessageParamText, nullptr);
    TGPXIdleTask task(nullptr);

    // 314: "The record definitions text is damaged at line ^1; the rest was kept."
    state.RunStatus = 314;
    CStrToPStr(state.MessageParamText, "7");
    EXPECT_EQ(task.RunTask(0), 500u);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].text, "The record definitions text is damaged at line 7; the rest was kept.");
    EXPECT_EQ(state.MessageParamText[0], 0);
    EXPECT_EQ(state.RunStatus, 0);

    state.RunStatus = 314;
    EXPECT_EQ(task.RunTask(0), 500u);
    ASSERT_EQ(AlertLog::Entries().size(), 2u);
    EXPECT_EQ(AlertLog::Entries()[1].text.find('7'), std::string::npos) << AlertLog::Entries()[1].text;
    EXPECT_EQ(state.RunStatus, 0);

    // Nothing pending: nothing shown. A redraw asked for with no document open is dropped.
    state.RedrawViewsPending = 1;
    EXPECT_EQ(task.RunTask(0), 500u);
    EXPECT_EQ(AlertLog::Entries().size(), 2u);
    EXPECT_EQ(state.RedrawViewsPending, 0);
    FreeEngineState();
}

// The copy-fit module of the test plug-in (AQMK) answers when told to, and can run the task
// again while it serves the query, as a progress display would.
class IdleTaskCopyFitTest : public IdleTaskTest {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), TestPlugIn("Test PlugIn")};
    }
    ITestModuleControl* Control() const {
        InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
        return control.get();  // the session keeps it
    }
    std::vector<std::string> CopyFitLog() const {
        std::vector<std::string> lines;
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        for (const std::string& line : service->Log())
            if (line.rfind("AQMK", 0) == 0) lines.push_back(line);
        return lines;
    }
    // Runs the data-merge task as the host would, `count` times.
    void Tick(int count) {
        InterfacePtr<IIdleTask> task(Session(), IID_IIDLETASK_OF_PX);
        for (int i = 0; i < count; ++i) ASSERT_EQ(task->RunTask(0), 500u);
    }
};

TEST_F(IdleTaskCopyFitTest, TheCopyFitModuleIsAskedOnTheFirstTickOnly) {
    struct Case {
        bool answers;
        int16 status;
        char flag;
    };
    for (const Case& c : {Case{true, 0, 1}, Case{true, 3, 0}, Case{false, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.answers) + " " + std::to_string(c.status));
        RestartSession();
        Control()->SetCopyFitAnswer(c.answers, c.status);
        Tick(3);
        EXPECT_EQ(CopyFitLog(), std::vector<std::string>{"AQMK request 906 after 0 alerts"});
        const std::string prefs = ReadFile(PrefsFile());
        ASSERT_EQ(prefs.size(), 30616u);
        EXPECT_EQ(prefs[19644], c.flag);
        EXPECT_TRUE(AlertLog::Entries().empty());  // the query has no message of its own
    }
}

// A tick that starts while one runs returns at once: the nested tick neither asks the copy-fit
// module again nor shows the pending status a second time.
TEST_F(IdleTaskCopyFitTest, ANestedTickReturnsAtOnce) {
    StopSession();
    fs::create_directories(PlugInFolder());
    std::ofstream(PlugInFolder() / "Record Definitions", std::ios::binary) << testing_helpers::DamagedDefinitionsText();
    RestartSession();
    Control()->SetCopyFitNestedTick(true);
    Control()->SetCopyFitAnswer(true, 0);
    Tick(1);
    // The status start-up left was shown before the copy-fit query (one alert by then), once.
    EXPECT_EQ(CopyFitLog(), (std::vector<std::string>{"AQMK request 906 after 1 alerts", "AQMK nested tick 500"}));
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(ReadFile(PrefsFile())[19644], 1);
    // The guard is cleared when the tick ends: the next tick runs whole again.
    Control()->SetCopyFitNestedTick(false);
    Tick(1);
    const std::string saved = ReadFile(PlugInFolder() / "Record Definitions");
    EXPECT_NE(saved.find("\"Default Definition\" recordDefinition;"), std::string::npos) << saved;
}

}  // namespace
