// Session, preprocessing and launcher scripts, run by the real scripting-support module with the
// data-merge plug-in and the memory-block service loaded: the scripts are files the test writes
// below the session's application folder, and they leave their traces in the script arguments.
#include "HostFixture.h"

#include "EngineState.h"
#include "ScriptUtils.h"
#include "SessionScripts.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A script that adds its letter to the argument "ran", so the order of runs shows.
std::string Marks(const std::string& letter) { return "args.ran = (args.ran || '') + '" + letter + "';\n"; }

// Each test builds its folders below App, runs scripts through the engine's functions, then reads
// what they left with Arg and what was reported with Errors. The engine state and the script
// arguments outlive a single test, so SetUp resets both before a test relies on them.
class SessionScriptsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        std::vector<std::string> files = DataMergePlugIns();
        files.push_back(Module("VRQ Scripting Support Module"));
        return files;
    }
    void SetUp() override {
        HostFixture::SetUp();
        gEngineState = EngineState{};
        ScriptArguments::Clear();
    }
    void TearDown() override {
        gEngineState = EngineState{};
        HostFixture::TearDown();
    }

    fs::path App() const { return fRoot / "App"; }
    fs::path PanelSession() const { return App() / "Scripts" / "Scripts Panel" / "Velmora" / "Session"; }
    fs::path PlainSession() const { return App() / "Scripts" / "Velmora" / "Session"; }
    fs::path Options() const { return App() / "Plug-Ins" / "Velmora" / "Options"; }
    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string Arg(const std::string& name) {
        std::string value;
        return ScriptArguments::Get(name, value) ? value : "(none)";
    }
    static std::vector<std::string> Errors() {
        std::vector<std::string> texts;
        for (const AlertRecord& alert : AlertLog::Entries())
            if (alert.kind == CAlert::Kind::kError) texts.push_back(alert.text);
        return texts;
    }
};

TEST_F(SessionScriptsTest, SessionFolderRunsItsScriptsInByteOrderAndReportsTheOnesThatCannotRun) {
    // b.jsx is written before a.jsxbin, so the order of creation differs from the byte order
    // checked below.
    Write(PanelSession() / "b.jsx", Marks("b"));
    Write(PanelSession() / "a.jsxbin", "@JSXBIN@ES@2.0@MyBbyBn0AB\n");
    Write(PanelSession() / ".hidden.jsx", Marks("h"));
    Write(PanelSession() / "notes.txt", Marks("n"));
    Write(PanelSession() / "x.jsx.bak", Marks("x"));
    fs::create_directories(PanelSession() / "c.jsx");
    // The folder c.jsx bears a script's name; inner.jsx would add a c to "ran" if the run went
    // down into it.
    Write(PanelSession() / "c.jsx" / "inner.jsx", Marks("c"));

    std::string folder;
    ASSERT_EQ(GetSessionScriptsFolder(folder), 0);
    EXPECT_EQ(folder, PanelSession().string());
    PMString name;
    ASSERT_EQ(GetFolderScriptName(folder, 0, name), 0);
    EXPECT_EQ(name.GetUTF8String(), "a.jsxbin");
    ASSERT_EQ(GetFolderScriptName(folder, 1, name), 0);
    EXPECT_EQ(name.GetUTF8String(), "b.jsx");
    // Two names are left once the hidden file, the two other endings and the folder are dropped,
    // so indexes 0 and 1 exist and 2 is past the end.
    EXPECT_EQ(GetFolderScriptName(folder, 2, name), kNoScriptFound);
    EXPECT_EQ(GetFolderScriptName(folder, -1, name), kNoScriptFound);
    EXPECT_EQ(name.GetUTF8String(), "b.jsx") << "a name not found leaves the name alone";

    // Zero means a session folder was found, not that its scripts succeeded: a.jsxbin is refused,
    // the run goes on to b.jsx, and the failure shows up as an error alert.
    EXPECT_EQ(RunSessionScripts(), 0);
    EXPECT_EQ(Arg("ran"), "b") << "only b.jsx ran";
    EXPECT_EQ(ScriptHost::GetLastRun().script, "b.jsx") << "b.jsx ran after a.jsxbin";
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("An outside script of the rule could not be run. [a.jsxbin]\n", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("compiled (.jsxbin)"), std::string::npos) << "the module's reason: " << errors[0];
}

// The ending decides, in either letter case: A.JSX and a.JsxBin count, x.jsx.bak and a.jsxb do
// not. A leading dot rules a name out whatever its ending, so .jsx and .a.jsx both fail.
TEST_F(SessionScriptsTest, ScriptNamesAreMatchedAtTheirEnd) {
    struct Case {
        const char* name;
        bool script;
    } cases[] = {
        {"a.jsx", true},     {"a.jsxbin", true},   {"A.JSX", true},        {"a.JsxBin", true},
        {".jsx", false},     {".a.jsx", false},    {"x.jsx.bak", false},   {"x.jsxbin~", false},
        {"a.js", false},     {"jsx", false},       {"a.jsxb", false},      {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsScriptFileName(c.name), c.script);
    }

    // Byte order of the UTF-8 names: capitals before small letters, a two-byte letter last.
    for (const char* file : {"\xC3\xA9t\xC3\xA9.jsx", "b.jsx", "Z.jsx", "a.JSX", "x.jsx.bak"})
        Write(PlainSession() / file, "1;\n");
    std::vector<std::string> names;
    PMString name;
    for (int32 n = 0; GetFolderScriptName(PlainSession().string(), n, name) == 0; ++n)
        names.push_back(name.GetUTF8String());
    // The first bytes settle the order: Z is 0x5A, a is 0x61, b is 0x62 and the two-byte letter
    // starts with 0xC3.
    EXPECT_EQ(names, (std::vector<std::string>{"Z.jsx", "a.JSX", "b.jsx", "\xC3\xA9t\xC3\xA9.jsx"}));
    EXPECT_EQ(GetFolderScriptName((fRoot / "nowhere").string(), 0, name), kNoScriptFound);
}

TEST_F(SessionScriptsTest, SessionFolderBelowScriptsPanelComesFirst) {
    std::string folder = "unchanged";
    EXPECT_EQ(GetSessionScriptsFolder(folder), kNoScriptFound);
    EXPECT_EQ(folder, "unchanged");
    // No folder at all gives kNoScriptFound, while the empty folder further down gives 0.
    EXPECT_EQ(RunSessionScripts(), kNoScriptFound);

    Write(PlainSession() / "p.jsx", Marks("p"));
    ASSERT_EQ(GetSessionScriptsFolder(folder), 0);
    EXPECT_EQ(folder, PlainSession().string());
    EXPECT_EQ(RunSessionScripts(), 0);
    EXPECT_EQ(Arg("ran"), "p");

    // An empty folder below "Scripts Panel" wins over the other, and runs nothing.
    fs::create_directories(PanelSession());
    // The earlier run left p in "ran", and the check for "(none)" needs it gone.
    ScriptArguments::Clear();
    ASSERT_EQ(GetSessionScriptsFolder(folder), 0);
    EXPECT_EQ(folder, PanelSession().string());
    EXPECT_EQ(RunSessionScripts(), 0);
    EXPECT_EQ(Arg("ran"), "(none)");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SessionScriptsTest, PreprocessingScriptGetsTheModeAndItsResultDecides) {
    const fs::path script = Options() / "Common" / "VRQ Preprocessing.jsx";
    struct Case {
        int16 mode;
        const char* body;
        int16 result;
        const char* seenMode;
    } cases[] = {
        {kProductModeMerge, "'1';", 1, "VDP"},
        {kProductModeCatalog, "'1';", 1, "Catalog"},
        {kProductModeMerge, "'0';", 0, "VDP"},
        {kProductModeCatalog, "'abc';", 0, "Catalog"},
        {kProductModeMerge, "' -2 ';", -2, "VDP"},
        {kProductModeMerge, "'32767';", 32767, "VDP"},
        {kProductModeMerge, "'65536';", 32767, "VDP"},  // past int16 stays a veto, not 0
        {kProductModeMerge, "'-32769';", -32768, "VDP"},
        {kProductModeMerge, "var none;", 0, "VDP"},      // no result text: the run's status
        // A script that throws hands no arguments back.
        {kProductModeMerge, "throw new Error('no');", -12005, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        gEngineState.ProductMode = c.mode;
        ScriptArguments::Set("stale", "left by an earlier run");
        Write(script, std::string("args.seen = args.mode;\n") + c.body + "\n");
        // The result text is read as a number: blanks around it are ignored, 'abc' counts as 0,
        // and a value past the int16 range stops at the nearer end, so -32769 gives -32768. Zero
        // lets the merge go on.
        EXPECT_EQ(RunPreprocessingScript(), c.result);
        // The rows share the arguments, so the "(none)" of the throwing script also needs the VDP
        // left by the row before to be cleared.
        EXPECT_EQ(Arg("seen"), c.seenMode);
        EXPECT_EQ(Arg("stale"), "(none)") << "the arguments are cleared first";
    }
    EXPECT_EQ(RunWfPreprocessingScript(), 0) << "the other script is not there";
}

TEST_F(SessionScriptsTest, PreprocessingScriptsPreferTheirSourceToTheCompiledForm) {
    const fs::path common = Options() / "Common";
    EXPECT_EQ(RunPreprocessingScript(), 0) << "no script: the merge goes on";
    // The mode is set even though no script is found, so the arguments are prepared whether or not
    // a script follows.
    EXPECT_EQ(Arg("mode"), "VDP");

    // The compiled form alone cannot run here: the module's status stops the merge.
    Write(common / "VRQ WF Preprocessing.jsxbin", "@JSXBIN@ES@2.0@MyBbyBn0AB\n");
    EXPECT_EQ(RunWfPreprocessingScript(), -12003);
    EXPECT_EQ(RunPreprocessingScript(), 0);

    // Both forms now lie side by side, and 0 instead of -12003 shows that the source was taken.
    Write(common / "VRQ WF Preprocessing.jsx", "'0';\n");
    EXPECT_EQ(RunWfPreprocessingScript(), 0);
    EXPECT_EQ(ScriptHost::GetLastRun().script, "VRQ WF Preprocessing.jsx");

    // A folder of the script's name is no script.
    fs::create_directories(common / "VRQ Preprocessing.jsx");
    EXPECT_EQ(RunPreprocessingScript(), 0);
    EXPECT_TRUE(Errors().empty()) << "preprocessing shows no message";
}

TEST_F(SessionScriptsTest, OptionsScriptIsFoundInTheModeFolderThenInCustom) {
    // X has both forms in the merge mode's folder, Y has only the compiled form in Custom and
    // Catalog, Z lies directly in Options, and W is a folder with a script's name. The rows below
    // differ by which of these a mode can reach.
    Write(Options() / "VDP" / "X Launcher.jsx", "1;\n");
    Write(Options() / "VDP" / "X Launcher.jsxbin", "1;\n");
    Write(Options() / "Custom" / "Y Launcher.jsxbin", "1;\n");
    Write(Options() / "Catalog" / "Y Launcher.jsxbin", "1;\n");
    Write(Options() / "Z Launcher.jsx", "1;\n");
    fs::create_directories(Options() / "Custom" / "W Launcher.jsx");
    struct Case {
        int16 mode;
        const char* name;
        int16 status;
        fs::path folder;
        // The name after the call: the search may swap the ending, so X Launcher.jsxbin comes back
        // as X Launcher.jsx, and a failed search leaves it as asked.
        const char* found;
    } cases[] = {
        {kProductModeMerge, "X Launcher.jsxbin", 0, Options() / "VDP", "X Launcher.jsx"},
        {kProductModeMerge, "X Launcher.jsx", 0, Options() / "VDP", "X Launcher.jsx"},
        {kProductModeMerge, "Y Launcher.jsxbin", 0, Options() / "Custom", "Y Launcher.jsxbin"},
        {kProductModeCatalog, "Y Launcher.jsxbin", 0, Options() / "Catalog", "Y Launcher.jsxbin"},
        {kProductModeCatalog, "X Launcher.jsxbin", kScriptFileNotFound, "", "X Launcher.jsxbin"},
        {2, "Z Launcher.jsxbin", 0, Options(), "Z Launcher.jsx"},
        {kProductModeMerge, "Z Launcher.jsx", kScriptFileNotFound, "", "Z Launcher.jsx"},
        {kProductModeMerge, "W Launcher.jsx", kScriptFileNotFound, "", "W Launcher.jsx"},  // a folder
        {kProductModeMerge, "../VDP/X Launcher.jsx", kScriptFileNotFound, "", "../VDP/X Launcher.jsx"},
        {kProductModeCatalog, "..", kScriptFileNotFound, "", ".."},
        {kProductModeMerge, "", kScriptFileNotFound, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in mode " + std::to_string(c.mode));
        // The mode picks the first folder: Y is taken from Custom in merge mode, as VDP has none,
        // but from Catalog in catalog mode. Mode 2 finds Z in Options itself, a place where merge
        // mode does not find it.
        gEngineState.ProductMode = c.mode;
        PMString name(c.name);
        std::string folder = "unchanged";
        // Joined to a mode folder, "../VDP/X Launcher.jsx" would lead to an existing file, so its
        // row shows that a name with a path is not accepted.
        EXPECT_EQ(FindOptionsScript(name, folder), c.status);
        EXPECT_EQ(name.GetUTF8String(), c.found);
        EXPECT_EQ(folder, c.status == 0 ? c.folder.string() : "unchanged");
    }
}

class SessionScriptsWithoutModuleTest : public SessionScriptsTest {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
};

TEST_F(SessionScriptsWithoutModuleTest, UnansweredRunsStopPreprocessingAndAreReported) {
    Write(Options() / "Common" / "VRQ Preprocessing.jsx", "'0';\n");
    // The script would give 0 if it ran. An unanswered request gives -1 instead, so a missing
    // module stops the merge.
    EXPECT_EQ(RunPreprocessingScript(), -1);
    Write(PanelSession() / "a.jsx", Marks("a"));
    Write(PanelSession() / "b.jsx", Marks("b"));
    EXPECT_EQ(RunSessionScripts(), 0);
    // The first unanswered script does not end the run, so both are reported, in name order. No
    // line with a reason follows the name, as there is no module to give one.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"An outside script of the rule could not be run. [a.jsx]",
                                                  "An outside script of the rule could not be run. [b.jsx]"}));
}

}  // namespace
