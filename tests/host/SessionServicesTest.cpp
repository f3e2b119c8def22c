// Session services through the loaded test plug-in: idle tasks on the fake clock, alerts and
// their answers, string tables, the global error code, subjects and the host command file.
#include "ErrorUtils.h"
#include "HostFixture.h"
#include "CommandFile.h"
#include "ICommand.h"
#include "IDocument.h"
#include "IIdleTask.h"
#include "ISubject.h"
#include "Services.h"
#include "testplugin/TestPlugInInterfaces.h"

#include <sstream>

namespace {

class SessionServicesTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }
    std::vector<std::string>& Log() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        return service->Log();
    }
    // The log without the start-up line.
    std::vector<std::string> Runs() const { return {Log().begin() + 1, Log().end()}; }
};

TEST_F(SessionServicesTest, IdleTasksRunInTheOrderTheyFallDue) {
    // A was installed with delay 0 and then runs every 500 ms; B first after 100 ms, then every 300 ms.
    IdleTaskManager::Advance(1000);
    // A@0, B@100, B@400, A@500, B@700, then A and B both at 1000: A was rescheduled first.
    EXPECT_EQ(Runs(), (std::vector<std::string>{"A", "B", "B", "A", "B", "A", "B"}));
    EXPECT_EQ(HostSettings::GetTickCountMs(), 1000u);
}

TEST_F(SessionServicesTest, RunDueTasksRunsOnlyWhatIsDueAndTickOnceMovesToTheNext) {
    EXPECT_EQ(IdleTaskManager::RunDueTasks(), 1);  // only A is due at 0
    EXPECT_EQ(IdleTaskManager::RunDueTasks(), 0);
    EXPECT_TRUE(IdleTaskManager::TickOnce());  // B at 100
    EXPECT_EQ(HostSettings::GetTickCountMs(), 100u);
    EXPECT_EQ(Runs(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(IdleTaskManager::InstalledTaskNames(), (std::vector<std::string>{"test task B", "test task A"}));
}

TEST_F(SessionServicesTest, ATaskCanTickAgainInsideItsOwnRun) {
    InterfacePtr<ITestService> service(Session(), UseDefaultIID());
    service->SetNestedTick(true);
    service->SetDelays(0, 300);
    HostSettings::AdvanceFakeClock(100);  // A and B are both due
    IdleTaskManager::RunDueTasks();
    // A runs and ticks inside its run: A itself is still due (since 0) and runs re-entrantly
    // before B (due at 100), without nesting a second time; then the outer run returns.
    EXPECT_EQ(Runs(), (std::vector<std::string>{"A", "A:nested-begin", "A", "B", "A:nested-end"}));
}

TEST_F(SessionServicesTest, UninstalledTaskNoLongerRuns) {
    InterfacePtr<IIdleTask> a(Session(), IID_ITESTIDLEA);
    a->UninstallTask();
    IdleTaskManager::Advance(600);
    EXPECT_EQ(Runs(), (std::vector<std::string>{"B", "B"}));
}

TEST_F(SessionServicesTest, AlertsAreRecordedAndQuestionsAnsweredFromTheQueue) {
    CAlert::ErrorAlert(PMString("0x7E0000kTestHelloKey"));
    CAlert::SetShowAlerts(false);
    CAlert::WarningAlert(PMString("plain words", PMString::kDontTranslateDuringCall));
    CAlert::SetShowAlerts(true);
    AlertLog::QueueAnswer(2);
    const int32 first = CAlert::ModalAlert(PMString("Go on?"), PMString("Yes"), PMString("No"));
    const int32 second = CAlert::ModalAlert(PMString("Really?"), PMString("Continue"), PMString("Abort"),
                                            PMString("Later"), PMString(), 3);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 3);  // no answer queued: the default button
    // The fixture's session is strict: the unanswered question is a violation naming it.
    EXPECT_EQ(HostSession::TakeStrictViolations(),
              std::vector<std::string>{"question alert with no queued answer: \"Really?\""});

    const auto& log = AlertLog::Entries();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].kind, CAlert::Kind::kError);
    EXPECT_EQ(log[0].text, "Hello");  // string keys are translated when shown
    EXPECT_FALSE(log[1].shown);
    EXPECT_EQ(log[1].text, "plain words");
    EXPECT_EQ(log[2].buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_FALSE(log[2].answeredByDefault);
    EXPECT_TRUE(log[3].answeredByDefault);
    EXPECT_EQ(log[3].buttons.size(), 3u);
}

TEST_F(SessionServicesTest, StringKeysTranslateInTheLanguageWithEnglishFallback) {
    PMString key("0x7E0000kTestHelloKey");
    key.Translate();
    EXPECT_EQ(key.GetUTF8String(), "Hello");

    HostSettings::SetUILanguageName("German");
    PMString german("0x7E0000kTestHelloKey", PMString::kTranslateDuringCall);
    EXPECT_EQ(german.GetUTF8String(), "Hallo");
    PMString fallback("0x7E0000kTestOnlyEnglishKey", PMString::kTranslateDuringCall);
    EXPECT_EQ(fallback.GetUTF8String(), "Only English");
    PMString unknown("no such key", PMString::kTranslateDuringCall);
    EXPECT_EQ(unknown.GetUTF8String(), "no such key");
}

TEST_F(SessionServicesTest, GlobalErrorCodeIsKeptUntilReset) {
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    ErrorUtils::PMSetGlobalErrorCode(kFailure);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kFailure);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

TEST_F(SessionServicesTest, ServiceRegistryFindsProvidersByServiceID) {
    EXPECT_EQ(ServiceRegistry::GetProviders(kStartupShutdownService), std::vector<ClassID>{kTestStartupBoss});
    EXPECT_TRUE(ServiceRegistry::GetProviders(ServiceID(0x7E9999)).empty());
}

TEST_F(SessionServicesTest, CommandFileDrivesTicksAlertsAndRequests) {
    std::ostringstream out;
    const std::string script =
        "# a comment\n"
        "tick 2\n"
        "request 0x7E0107 5\n"
        "expect request result 10\n"
        "answer 2\n"
        "echo \"two words\"\n"
        "expect two words\n"
        "expect two\n";  // expect leaves the output it checked for the next expect
    ASSERT_EQ(CommandFile::RunText(script, out), kSuccess) << out.str();
    EXPECT_EQ(Runs(), (std::vector<std::string>{"A", "B", "request 5"}));
    EXPECT_EQ(AlertLog::PendingAnswers(), 1);

    // Each of these stops the file at its second line.
    struct Case {
        const char* script;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"tick\nfrobnicate\n", "unknown command"},
        {"tick\nrequest 0x1B9B08 5\n", "no module answers 0x1b9b08"},
        // The module answers -6 for opcode -3; an unanswered preset is a failure too.
        {"tick\nrequest 0x7E0107 -3\n", "answered with the failure -6"},
        {"echo abc\nexpect abd\n", "the last output does not contain \"abd\""},
        // Only the last line's output counts.
        {"echo abc\ntick\nexpect abc\n", "line 3"},
        {"# only a comment\nexpect \"\"\n", "usage: expect TEXT"},
        // Counts past their bounds are refused before anything runs, however large.
        {"tick\ntick 100001\n", "usage: tick [N] (N from 0 to 100000)"},
        {"tick\ntick 999999999999\n", "usage: tick [N]"},
        {"tick\nadvance 3600001\n", "usage: advance MS (MS from 0 to 3600000)"},
        {"new-document\nadd-spread 101\n", "usage: add-spread [PAGES] [POSITION]"},
        {"new-document\nmaster B Wide 101\n", "usage: master PREFIX [NAME] [PAGES] [BASED-ON]"},
        // Interfaces of the session that are no module are not handed a request block.
        {"tick\nrequest 1 5\n", "request: 0x1 is not a module interface"},
        {"tick\nrequest 0x7E0104 5\n", "request: 0x7e0104 is not a module interface"},
    };
    for (const Case& c : cases) {
        std::ostringstream bad;
        EXPECT_NE(CommandFile::RunText(c.script, bad), kSuccess) << c.script;
        EXPECT_NE(bad.str().find(c.says), std::string::npos) << bad.str();
        EXPECT_NE(bad.str().find("stopped at line"), std::string::npos) << bad.str();
    }
    // Each bound itself is taken.
    ASSERT_EQ(CommandFile::RunText("tick 100000\nadvance 3600000\nnew-document\nadd-spread 100\nmaster B Wide 100\n", out),
              kSuccess)
        << out.str();
}

// A line ends at LF, CR LF or a lone CR, so a file from any system runs line by line; a number
// word is the whole word, so a NUL inside it does not end it early.
TEST_F(SessionServicesTest, CommandFileLineEndsAndNumberWords) {
    std::ostringstream out;
    ASSERT_EQ(CommandFile::RunText("echo one\recho two\r\necho three\n\recho four", out), kSuccess) << out.str();
    EXPECT_EQ(out.str(), "one\ntwo\nthree\nfour\n");

    out.str("");
    EXPECT_NE(CommandFile::RunText("echo a\rfrobnicate\recho not reached\r", out), kSuccess);
    EXPECT_NE(out.str().find("command file stopped at line 2: frobnicate\n"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("not reached"), std::string::npos) << out.str();

    using namespace std::string_literals;
    const struct {
        std::string line;
        const char* usage;
    } cases[] = {
        {"tick 1\0"s "0", "usage: tick"},
        {"advance 5\0"s, "usage: advance"},
        {"answer 1\0"s "2", "usage: answer"},
        {"dialog-open 10\0"s "0", "usage: dialog-open"},
        {"answer 99999999999999999999", "usage: answer"},  // past 64 bits, not clamped
    };
    for (const auto& c : cases) {
        out.str("");
        EXPECT_NE(CommandFile::RunLine(c.line, out), kSuccess) << c.usage;
        EXPECT_NE(out.str().find(c.usage), std::string::npos) << out.str();
    }
    EXPECT_EQ(Runs(), std::vector<std::string>{});
    EXPECT_EQ(AlertLog::PendingAnswers(), 0);
}

TEST_F(SessionServicesTest, CommandFileHistoryAndFrontVerbsTakeOnlyACountOrAnIndex) {
    std::ostringstream out;
    ASSERT_EQ(CommandFile::RunText("new-document One\nnew-document Two\nlayer A\nlayer B\n", out), kSuccess) << out.str();
    IDocument* two = DocumentManager::GetFrontDocument();
    ASSERT_NE(two, nullptr);
    IDataBase* db = two->GetDocDataBase();
    ASSERT_EQ(UndoManager::UndoNames(db).size(), 2u);

    for (const char* line : {"undo x", "undo 0", "undo -1", "undo 1 2", "redo x", "front x", "front 2", "front"}) {
        EXPECT_NE(CommandFile::RunLine(line, out), kSuccess) << line;
        EXPECT_EQ(UndoManager::UndoNames(db).size(), 2u) << line;
        EXPECT_EQ(DocumentManager::GetFrontDocument(), two) << line;
    }

    ASSERT_EQ(CommandFile::RunLine("undo 2", out), kSuccess) << out.str();
    EXPECT_TRUE(UndoManager::UndoNames(db).empty());
    ASSERT_EQ(CommandFile::RunLine("redo", out), kSuccess) << out.str();
    EXPECT_EQ(UndoManager::RedoNames(db).size(), 1u);
    ASSERT_EQ(CommandFile::RunLine("front 0", out), kSuccess) << out.str();
    EXPECT_EQ(DocumentManager::GetFrontDocument()->GetName().GetUTF8String(), "One");
}

}  // namespace
