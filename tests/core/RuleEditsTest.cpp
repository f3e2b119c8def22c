// Rule edits coming back from the rules plug-in (requests 2024 and 2021), sent to the data-merge
// plug-in as the rules plug-in sends them: bare requests under "ZazM". The test plug-in's module on
// the rules route (AQMw) stands in for the rules plug-in and hands out the edited rule set when the
// data-merge plug-in asks for it (request 2014).
#include "HostFixture.h"
#include "IIdleTask.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "TestHelpers.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_helpers::ReadFile;

namespace {

// Two definitions; "Alpha" sorts first, becomes current and carries a rule set of 4 bytes.
const char kDefinitions[] =
    "\"Beta\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\"0A0B\" ruleSetData2;\r\n"
    "\"Alpha\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\"0102A0FF\" ruleSetData2;\r\n";

class RuleEditsTest : public HostFixture {
protected:
    // The test plug-in stands in for the rules plug-in.
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), TestPlugIn("Test PlugIn")};
    }
    void SetUp() override {
        HostFixture::SetUp();
        // Start with the user's file above, the first definition current rather than the built-in.
        StopSession();
        fs::create_directories(DefinitionsFile().parent_path());
        std::ofstream(DefinitionsFile(), std::ios::binary | std::ios::trunc) << kDefinitions;
        std::string prefs = ReadFile(PrefsFile());
        ASSERT_EQ(prefs.size(), 30616u);
        prefs[3129] = 0;
        std::ofstream(PrefsFile(), std::ios::binary | std::ios::trunc) << prefs;
        RestartSession();
        // The first tick writes the set as loaded (the built-in definition joined it).
        Tick();
        fLoaded = ReadFile(DefinitionsFile());
        ASSERT_NE(fLoaded.find("\"Alpha\" recordDefinition;"), std::string::npos) << fLoaded;
    }

    // The data-merge plug-in's idle task comes every 500 ms (the test plug-in's tasks run too).
    static void Tick() { IdleTaskManager::Advance(500); }

    fs::path PrefsFile() const { return fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf"; }
    fs::path DefinitionsFile() const { return fRoot / "UserData" / "Velmora" / "PX Tag Display" / "Record Definitions"; }
    InterfacePtr<ITestModuleControl> Control() const { return InterfacePtr<ITestModuleControl>(Session(), UseDefaultIID()); }

    // Sends the bare request as the rules plug-in does; answers the block's result.
    int32 Send(int32 opcode) {
        TGPXModuleRequest block(kModuleAbsentResult, opcode);
        InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXPLEXORAMODULE);
        EXPECT_TRUE(module);
        if (module) module->HandleRequest(block.Bytes());
        return block.GetResult();
    }

    // The part of the definitions file that belongs to the definition `name`.
    static std::string DefinitionText(const std::string& file, const std::string& name) {
        const std::size_t start = file.find("\"" + name + "\" recordDefinition;");
        if (start == std::string::npos) return "<missing>";
        const std::size_t end = file.find(" recordDefinition;", start + name.size() + 20);
        const std::size_t cut = end == std::string::npos ? std::string::npos : file.rfind("\r\n\"", end);
        return file.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    }
    // The hex lines of the definition's ruleSetData2 block, joined.
    static std::string RuleSetHex(const std::string& definition) {
        const std::size_t end = definition.find("\" ruleSetData2;");
        if (end == std::string::npos) return "<none>";
        const std::size_t open = definition.rfind("\t\"\r\n", end);
        std::string hex;
        for (std::size_t i = open + 4; i < end; ++i)
            if (std::isxdigit(static_cast<unsigned char>(definition[i]))) hex += definition[i];
        return hex;
    }
    // Whether the definition's `ruleSet` line (flag, then name) has its flag set.
    static bool UsesRuleSet(const std::string& definition) {
        const std::size_t at = definition.find(" ruleSet;");
        if (at == std::string::npos) return false;
        const std::size_t line = definition.rfind('\n', at);
        return definition.compare(line + 1, 6, "\tTRUE ") == 0;
    }

    static constexpr int32 kRulesExportOp = 2014;
    std::string fLoaded;
};

}  // namespace

TEST_F(RuleEditsTest, EditedRuleSetIsWrittenWithTheCurrentDefinitionAndHandedOverAtTheNextStart) {
    const std::vector<uint8> edited = {0xDE, 0xAD, 0x00, 0xBE, 0xEF};
    Control()->SetExportedRuleSet(edited, static_cast<int32>(edited.size()));
    EXPECT_EQ(RuleSetHex(DefinitionText(fLoaded, "Alpha")), "0102A0FF");
    EXPECT_FALSE(UsesRuleSet(DefinitionText(fLoaded, "Alpha")));

    EXPECT_EQ(Send(kReqStoreRulesFromRulesPlugIn), 0);
    EXPECT_EQ(ReadFile(DefinitionsFile()), fLoaded);  // the idle task writes it, not the request
    Tick();
    const std::string saved = ReadFile(DefinitionsFile());
    EXPECT_EQ(RuleSetHex(DefinitionText(saved, "Alpha")), "DEAD00BEEF");
    EXPECT_TRUE(UsesRuleSet(DefinitionText(saved, "Alpha")));
    EXPECT_EQ(DefinitionText(saved, "Beta"), DefinitionText(fLoaded, "Beta"));
    EXPECT_TRUE(AlertLog::Entries().empty());

    // The next session hands the stored rule set to the rules plug-in as the definition becomes
    // current.
    RestartSession();
    InterfacePtr<ITestService> service(Session(), UseDefaultIID());
    std::vector<std::string> handOvers;
    for (const std::string& line : service->Log())
        if (line.rfind("AQMw rule set ", 0) == 0) handOvers.push_back(line);
    EXPECT_EQ(handOvers, std::vector<std::string>{"AQMw rule set Alpha length 5"});
}

TEST_F(RuleEditsTest, AnAnswerThatHoldsNoRuleSetChangesNothingAndIsAnswered) {
    const std::vector<uint8> edited = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        int32 exportAnswer;   // the rules plug-in's answer to 2014
        int32 statedLength;   // the length it states for its 6-byte block
        int32 expected;       // the answer to 2024
    };
    const Case cases[] = {
        {"the rules plug-in fails", -1013, 6, -1013},
        {"a length one past the block", 0, 7, -1},
        {"a negative length", 0, -2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Control()->SetExportedRuleSet(edited, c.statedLength);
        Control()->SetRulesAnswer(kRulesExportOp, c.exportAnswer);
        EXPECT_EQ(Send(kReqStoreRulesFromRulesPlugIn), c.expected);
        Tick();
        EXPECT_EQ(ReadFile(DefinitionsFile()), fLoaded);
        EXPECT_TRUE(AlertLog::Entries().empty());
    }

    // A length inside the block takes that many bytes: the block's slack is not the rule set's.
    Control()->SetRulesAnswer(kRulesExportOp, 0);
    Control()->SetExportedRuleSet(edited, 5);
    EXPECT_EQ(Send(kReqStoreRulesFromRulesPlugIn), 0);
    Tick();
    EXPECT_EQ(RuleSetHex(DefinitionText(ReadFile(DefinitionsFile()), "Alpha")), "0102030405");

    // An empty rule set is a rule set: the definition keeps an empty block.
    Control()->SetExportedRuleSet({}, 0);
    EXPECT_EQ(Send(kReqStoreRulesFromRulesPlugIn), 0);
    Tick();
    EXPECT_EQ(RuleSetHex(DefinitionText(ReadFile(DefinitionsFile()), "Alpha")), "");
}

TEST_F(RuleEditsTest, UpdateWithoutRulesKeepsTheBlockAndMarksTheDefinitionAsUsingRules) {
    EXPECT_EQ(Send(kReqUpdateDefinitionWithoutRules), 0);
    Tick();
    const std::string saved = ReadFile(DefinitionsFile());
    EXPECT_EQ(RuleSetHex(DefinitionText(saved, "Alpha")), "0102A0FF");
    EXPECT_TRUE(UsesRuleSet(DefinitionText(saved, "Alpha")));
    EXPECT_FALSE(UsesRuleSet(DefinitionText(saved, "Beta")));
    // The definition is stored again whole: nothing but its rule-set flag differs, not even its
    // default records.
    std::string expected = DefinitionText(fLoaded, "Alpha");
    const std::size_t line = expected.rfind('\n', expected.find(" ruleSet;")) + 1;
    ASSERT_EQ(expected.compare(line, 7, "\tFALSE "), 0) << expected;
    expected.replace(line, 7, "\tTRUE ");
    EXPECT_NE(expected.find("\"Default Criteria\" searchCriteria;"), std::string::npos) << expected;
    EXPECT_EQ(DefinitionText(saved, "Alpha"), expected);

    // The rules plug-in was not asked for its rule set.
    InterfacePtr<ITestService> service(Session(), UseDefaultIID());
    for (const std::string& line : service->Log()) EXPECT_EQ(line.rfind("AQMw request 2014 ", 0), std::string::npos);
}

TEST_F(RuleEditsTest, AStoreThatRunsOutOfMemoryChangesNeitherTheDefinitionNorTheFile) {
    Control()->SetExportedRuleSet({0xDE, 0xAD}, 2);
    // Every allocation from the Nth on fails, for N = 1, 2, ... until the store gets through.
    std::vector<int32> answers;
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 200) << "the store never got through";
        ::setenv("VRQ_MEMORY_FAULT", std::to_string(n).c_str(), 1);
        const int32 answer = Send(kReqStoreRulesFromRulesPlugIn);
        ::unsetenv("VRQ_MEMORY_FAULT");
        if (answer == 0) break;
        answers.push_back(answer);
        Tick();
        EXPECT_EQ(ReadFile(DefinitionsFile()), fLoaded) << "allocation " << n;
    }
    // The copy of the definition was stopped in each kind of its sub-records, too.
    for (int32 kind : {43, 44, 98})
        EXPECT_NE(std::find(answers.begin(), answers.end(), kind), answers.end()) << kind;
    Tick();
    const std::string saved = ReadFile(DefinitionsFile());
    EXPECT_EQ(RuleSetHex(DefinitionText(saved, "Alpha")), "DEAD");
    EXPECT_TRUE(UsesRuleSet(DefinitionText(saved, "Alpha")));
}
