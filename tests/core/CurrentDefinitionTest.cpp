// The current record definition as start-up selects it: its rule set goes to the rules plug-in
// (here the test plug-in's module on the rules route, AQMw), and what the rules plug-in answers is
// shown as the alerts of the hand-over.
#include "HostFixture.h"
#include "IIdleTask.h"
#include "TestHelpers.h"
#include "../host/testplugin/TestEngineProbe.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Two definitions; "Alpha" sorts first and carries a rule set of 4 bytes.
const char kDefinitions[] =
    "\"Beta\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\"Code\" keyField;\r\n"
    "\"Alpha\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\"Name\" keyField;\r\n"
    "\t\"0102A0FF\" ruleSetData2;\r\n";

class CurrentDefinitionTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR}; }
    void TearDown() override {
        ::unsetenv("VRQ_TEST_RULESET_ANSWER");
        HostFixture::TearDown();
    }
    fs::path PrefsFile() const { return fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf"; }
    fs::path DefinitionsFile() const { return fRoot / "UserData" / "Velmora" / "PX Tag Display" / "Record Definitions"; }
    // Starts again with the user's definitions file holding `text`, the rules module answering the
    // hand-over with `answer` (none: its default, 0), and the given plug-in folders.
    void RestartWithDefinitions(const char* text, const char* answer, const std::vector<std::string>& folders) {
        StopSession();
        fs::create_directories(DefinitionsFile().parent_path());
        std::ofstream(DefinitionsFile(), std::ios::binary | std::ios::trunc) << text;
        // Start-up selects the first definition of the set, not the built-in one.
        std::string prefs = testing_helpers::ReadFile(PrefsFile());
        ASSERT_EQ(prefs.size(), 30616u);
        prefs[3129] = 0;
        std::ofstream(PrefsFile(), std::ios::binary | std::ios::trunc) << prefs;
        if (answer) ::setenv("VRQ_TEST_RULESET_ANSWER", answer, 1);
        RestartSession(&folders);
    }
    std::vector<std::string> RulesLog() const {
        std::vector<std::string> lines;
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        if (!service) return lines;
        for (const std::string& line : service->Log())
            if (line.rfind("AQMw rule set", 0) == 0 || line.rfind("AQMw answered", 0) == 0) lines.push_back(line);
        return lines;
    }
};

TEST_F(CurrentDefinitionTest, StartUpHandsTheFirstDefinitionsRuleSetToTheRulesPlugIn) {
    RestartWithDefinitions(kDefinitions, nullptr, PlugInFolders());
    EXPECT_EQ(RulesLog(), (std::vector<std::string>{"AQMw rule set Alpha length 4", "AQMw answered 2015"}));
    EXPECT_TRUE(AlertLog::Entries().empty());
    // The selection stands: the first tick saves and shows nothing further, and sends no rule set.
    IdleTaskManager::RunDueTasks();
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_EQ(RulesLog().size(), 2u);
}

TEST_F(CurrentDefinitionTest, TheRulesPlugInsAnswerIsShownAsOneAlert) {
    struct Case {
        const char* answer;
        const char* text;  // null: no alert
    };
    const Case cases[] = {
        {"0", nullptr},
        {"-1018", nullptr},  // the rules plug-in said it is not there
        {"-108", "The rules plug-in has not enough memory for the rule set of the current record definition."},
        {"-1024", "The rules plug-in is not the version PX Tag Display works with. The rule set of the current "
                  "record definition was not handed over."},
        {"7", "The rules plug-in could not take the rule set of the current record definition (error 7)."},
        {"-3", "The rules plug-in could not take the rule set of the current record definition (error -3)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        RestartWithDefinitions(kDefinitions, c.answer, PlugInFolders());
        ASSERT_EQ(RulesLog().size(), 2u);
        if (!c.text) {
            EXPECT_TRUE(AlertLog::Entries().empty());
            continue;
        }
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
        EXPECT_EQ(AlertLog::Entries()[0].text, c.text);
        // The failure is the hand-over's alone: no status is left for the first tick to show.
        IdleTaskManager::RunDueTasks();
        EXPECT_EQ(AlertLog::Entries().size(), 1u);
    }
}

TEST_F(CurrentDefinitionTest, WithoutTheRulesPlugInNothingIsShown) {
    RestartWithDefinitions(kDefinitions, "-108", {VRQ_PLUGINS_DIR});
    EXPECT_TRUE(AlertLog::Entries().empty());
    IdleTaskManager::RunDueTasks();
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// A definitions file damaged in places leaves a status for the first tick; the definition that
// start-up selects still hands its rule set over.
TEST_F(CurrentDefinitionTest, APendingStatusDoesNotStopTheSelection) {
    const std::string damaged = std::string(kDefinitions) + "\"Gamma\" recordDefinition;\r\n\t\"unterminated keyField;\r\n";
    RestartWithDefinitions(damaged.c_str(), nullptr, PlugInFolders());
    EXPECT_EQ(RulesLog(), (std::vector<std::string>{"AQMw rule set Alpha length 4", "AQMw answered 2015"}));
    EXPECT_TRUE(AlertLog::Entries().empty());
    IdleTaskManager::RunDueTasks();
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_NE(AlertLog::Entries()[0].text.find("damaged"), std::string::npos) << AlertLog::Entries()[0].text;
}

}  // namespace

namespace {

// The selection itself, called in the engine probe's copy of the engine (see TestEngineProbe.h),
// with the set "Alpha", "Beta" and the built-in "Default Definition".
class SelectCurrentDefinitionTest : public CurrentDefinitionTest {
protected:
    std::vector<std::string> PlugInFolders() const override {
        return {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR, std::string(VRQ_TEST_PLUGINS_DIR) + "/probe"};
    }
    void SetUp() override {
        CurrentDefinitionTest::SetUp();
        RestartWithDefinitions(kDefinitions, nullptr, PlugInFolders());
        ASSERT_EQ(Probe()->LoadDefinitions(), 0);
        fHandOvers = RulesLog().size();
        AlertLog::Clear();
    }
    ITestEngineProbe* Probe() const {
        InterfacePtr<ITestEngineProbe> probe(Session(), UseDefaultIID());
        return probe.get();  // the session keeps it
    }
    // The hand-overs since the set was loaded.
    std::vector<std::string> NewHandOvers() const {
        const std::vector<std::string> log = RulesLog();
        return std::vector<std::string>(log.begin() + static_cast<long>(fHandOvers), log.end());
    }
    size_t fHandOvers = 0;
};

const std::vector<std::string> kAlphaHandOver{"AQMw rule set Alpha length 4", "AQMw answered 2015"};
const std::vector<std::string> kBetaHandOver{"AQMw rule set Beta length 0", "AQMw answered 2015"};

TEST_F(SelectCurrentDefinitionTest, AnEmptyNameSelectsTheFirstDefinition) {
    Probe()->SelectDefinition("Beta");
    Probe()->SelectDefinition("");
    EXPECT_EQ(Probe()->CurrentName(), "Alpha");
    EXPECT_TRUE(Probe()->HasCurrentDefinition());
    EXPECT_EQ(Probe()->GetRunStatus(), 0);
    std::vector<std::string> expected = kBetaHandOver;
    expected.insert(expected.end(), kAlphaHandOver.begin(), kAlphaHandOver.end());
    EXPECT_EQ(NewHandOvers(), expected);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(SelectCurrentDefinitionTest, NamesAreFoundWithoutRegardToCase) {
    Probe()->SelectDefinition("bETA");
    EXPECT_TRUE(Probe()->HasCurrentDefinition());
    EXPECT_EQ(Probe()->LookUpCurrentName(), "Beta");
    EXPECT_EQ(NewHandOvers(), kBetaHandOver);  // under the definition's own name
}

TEST_F(SelectCurrentDefinitionTest, AnUnknownNameLeavesNoDefinitionCurrent) {
    Probe()->SelectDefinition("Beta");
    Probe()->SelectDefinition("Zeta");
    EXPECT_EQ(Probe()->CurrentName(), "Zeta");
    EXPECT_FALSE(Probe()->HasCurrentDefinition());
    EXPECT_EQ(Probe()->LookUpCurrentName(), "<none>");
    EXPECT_EQ(Probe()->GetRunStatus(), 0);
    EXPECT_EQ(NewHandOvers(), kBetaHandOver);  // nothing sent for "Zeta"
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// The current name is a 32-byte field: a longer name is cut to 31 characters, never written past
// the field.
TEST_F(SelectCurrentDefinitionTest, ALongNameIsCutToTheNameField) {
    const std::string longName(40, 'Q');
    Probe()->SelectDefinition(longName);
    EXPECT_EQ(Probe()->CurrentName(), longName.substr(0, 31));
    EXPECT_FALSE(Probe()->HasCurrentDefinition());
    EXPECT_EQ(Probe()->GetRunStatus(), 0);
}

// A status that is pending when the selection runs stays pending, and the selection is made.
TEST_F(SelectCurrentDefinitionTest, APendingStatusIsKeptAndTheSelectionMade) {
    for (const char* name : {"Beta", ""}) {
        SCOPED_TRACE(name);
        Probe()->SetRunStatus(314);
        Probe()->SelectDefinition(name);
        EXPECT_TRUE(Probe()->HasCurrentDefinition());
        EXPECT_EQ(Probe()->GetRunStatus(), 314);
    }
    EXPECT_EQ(Probe()->CurrentName(), "Alpha");
    std::vector<std::string> expected = kBetaHandOver;
    expected.insert(expected.end(), kAlphaHandOver.begin(), kAlphaHandOver.end());
    EXPECT_EQ(NewHandOvers(), expected);
}

// After a reload of the set the current definition is found again by its name, in the new set.
TEST_F(SelectCurrentDefinitionTest, TheCurrentDefinitionIsLookedUpAgainAfterAReload) {
    Probe()->SelectDefinition("Beta");
    for (int reload = 0; reload < 2; ++reload) {
        ASSERT_EQ(Probe()->ReloadDefinitionsKeepingName(), 0);
        EXPECT_EQ(Probe()->CurrentName(), "Beta");
        EXPECT_EQ(Probe()->LookUpCurrentName(), "Beta");
        EXPECT_TRUE(Probe()->LookUpGivesTheSetsDefinition());
    }
}

}  // namespace
