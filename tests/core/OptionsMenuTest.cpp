// The Options menu as the host shows it with the data-merge plug-in loaded: entries read from the
// description files of the Options folders each time the menu is shown, recorded in the action-ID
// map, and each running its script through the scripting-support module when chosen.
#include "HostFixture.h"

#include "ActionComponent.h"
#include "HostSettings.h"
#include "IActionManager.h"
#include "OptionsMenu.h"
#include "ScriptUtils.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Entry(const std::string& name, const std::string& script = "") {
    return "<vrqMenuItem name=\"" + name + "\"" + (script.empty() ? "" : " script=\"" + script + "\"") + "/>";
}
std::string MenuFile(const std::string& language, const std::string& items, const std::string& extraSets = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vrqMenus>" + extraSets + "<vrqMenuSet language=\"" + language +
           "\"><vrqMenu id=\"Other\">" + Entry("Wrong") + "</vrqMenu><vrqMenu pluginName=\"Another Plug-In\" id=\"Options\">" +
           Entry("Wrong") + "</vrqMenu><vrqMenu id=\"Options\">" + items + "</vrqMenu></vrqMenuSet></vrqMenus>\n";
}

class OptionsMenuTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        std::vector<std::string> files = DataMergePlugIns();
        files.push_back(Module("VRQ Scripting Support Module"));
        return files;
    }
    void SetUp() override {
        HostFixture::SetUp();
        ScriptArguments::Clear();
    }
    fs::path Options() const { return fRoot / "App" / "Plug-Ins" / "Velmora" / "Options"; }
    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    void WriteMode(const std::string& text) { Write(Options() / "VDP" / "VRQMenus.xml", text); }
    void WriteCustom(const std::string& text) { Write(Options() / "Custom" / "VRQMenus.xml", text); }
    static std::string Menu() { return DescribeMenus(PMString(kOptionsMenuMainPath)); }
    static std::vector<std::string> Errors() {
        std::vector<std::string> texts;
        for (const AlertRecord& alert : AlertLog::Entries())
            if (alert.kind == CAlert::Kind::kError) texts.push_back(alert.text);
        AlertLog::Clear();
        return texts;
    }
    static std::string Arg(const std::string& name) {
        std::string value;
        return ScriptArguments::Get(name, value) ? value : "(none)";
    }
};

}  // namespace

// The mode folder's entries from 11.0 with IDs from 0x1B9B39, a separator disabled, the custom
// folder's after them; the same again however often the menu is rebuilt.
TEST_F(OptionsMenuTest, ModeAndCustomEntriesFollowEachOtherAndRebuildTheSame) {
    WriteMode(MenuFile("en-US", Entry("A", "a.jsx") + Entry("-") + Entry("C", "c.jsx")));
    WriteCustom(MenuFile("en-US", Entry("D", "d.jsx")));
    const std::string expected =
        "11.0 A [0x1B9B39]\n"
        "12.0 - [0x1B9B3A] disabled\n"
        "13.0 C [0x1B9B3B]\n"
        "14.0 D [0x1B9B3C]\n";
    EXPECT_EQ(Menu(), expected);
    EXPECT_EQ(Menu(), expected);
    // The palette's pop-up builds the same entries at its own place; the main menu's go.
    EXPECT_EQ(DescribeMenus(PMString(kOptionsMenuPopupPath)),
              "12.3 A [0x1B9B39]\n"
              "13.3 - [0x1B9B3A] disabled\n"
              "14.3 C [0x1B9B3B]\n"
              "15.3 D [0x1B9B3C]\n");
    EXPECT_EQ(Menu(), expected);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(OptionsMenuTest, ChoosingAnEntryRunsItsScriptAndAnEntryWithoutOneIsDisabled) {
    Write(Options() / "VDP" / "a.jsx", "args.ran = 'A';\n");
    Write(Options() / "Custom" / "d.jsx", "args.ran = 'D';\n");
    WriteMode(MenuFile("en-US", Entry("A", "a.jsx") + Entry("B") + Entry("Gone", "gone.jsx")));
    WriteCustom(MenuFile("en-US", Entry("D", "d.jsx")));
    IMenuManager* menus = GetMenuManager();
    std::string why;
    ASSERT_EQ(menus->ChooseMenuItem(PMString(std::string(kOptionsMenuMainPath) + ":A"), &why), kSuccess) << why;
    EXPECT_EQ(Arg("ran"), "A");
    ASSERT_EQ(menus->ChooseMenuItem(PMString(std::string(kOptionsMenuMainPath) + ":D"), &why), kSuccess) << why;
    EXPECT_EQ(Arg("ran"), "D");
    EXPECT_NE(menus->ChooseMenuItem(PMString(std::string(kOptionsMenuMainPath) + ":B"), &why), kSuccess);
    EXPECT_NE(Menu().find("B [0x1B9B3A] disabled"), std::string::npos) << Menu();
    // A script that is not there is named in an error.
    ASSERT_EQ(menus->ChooseMenuItem(PMString(std::string(kOptionsMenuMainPath) + ":Gone"), &why), kSuccess) << why;
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("gone.jsx"), std::string::npos) << errors[0];
}

// An edited file's entries run their new scripts: the map is emptied whole before every rebuild.
TEST_F(OptionsMenuTest, AnEditedFilesEntriesRunTheirNewScripts) {
    for (const char* name : {"old", "new"}) Write(Options() / "VDP" / (std::string(name) + ".jsx"), std::string("args.ran = '") + name + "';\n");
    WriteMode(MenuFile("en-US", Entry("A", "old.jsx") + Entry("B", "old.jsx") + Entry("C", "old.jsx")));
    EXPECT_NE(Menu().find("C [0x1B9B3B]"), std::string::npos);
    WriteMode(MenuFile("en-US", Entry("A", "new.jsx") + Entry("B", "new.jsx") + Entry("C", "new.jsx")));
    for (const char* entry : {"A", "B", "C"}) {
        SCOPED_TRACE(entry);
        ScriptArguments::Clear();
        std::string why;
        ASSERT_EQ(GetMenuManager()->ChooseMenuItem(PMString(std::string(kOptionsMenuMainPath) + ":" + entry), &why), kSuccess)
            << why;
        EXPECT_EQ(Arg("ran"), "new");
    }
}

// A file that names fewer entries than before leaves none of the old ones behind (actions
// included), also after an empty mode file, and submenus go with their entries.
TEST_F(OptionsMenuTest, ShrinkingFilesLeaveNoOldEntriesOrActions) {
    WriteMode(MenuFile("en-US", Entry("A", "a.jsx") + "<vrqMenuItem type=\"submenu\" name=\"Sub\">" + Entry("S1", "s.jsx") +
                                    "<vrqMenuItem type=\"submenu\" name=\"Deeper\">" + Entry("S2", "s.jsx") +
                                    "</vrqMenuItem></vrqMenuItem>" + Entry("C", "c.jsx")));
    WriteCustom(MenuFile("en-US", Entry("D", "d.jsx")));
    EXPECT_EQ(Menu(),
              "11.0 A [0x1B9B39]\n"
              "12.0 Sub >\n"
              "  13.0 S1 [0x1B9B3A]\n"
              "  14.0 Deeper >\n"
              "    15.0 S2 [0x1B9B3B]\n"
              "16.0 C [0x1B9B3C]\n"
              "17.0 D [0x1B9B3D]\n");
    // With nothing from the mode folder the custom entries start one after the first ID.
    WriteMode("");
    EXPECT_EQ(Menu(), "11.0 D [0x1B9B3A]\n");
    IActionManager* actions = GetActionManager();
    for (uint32 id : {0x1B9B39u, 0x1B9B3Bu, 0x1B9B3Cu, 0x1B9B3Du})
        EXPECT_FALSE(actions->IsValidAction(ActionID(id))) << std::hex << id;
    fs::remove(Options() / "Custom" / "VRQMenus.xml");
    EXPECT_EQ(Menu(), "");
    EXPECT_FALSE(actions->IsValidAction(ActionID(0x1B9B3A)));
}

TEST_F(OptionsMenuTest, TheLocalesSetIsPreferredToEnglishAndNoSetBuildsNothing) {
    WriteMode(MenuFile("en-US", Entry("English"), "<vrqMenuSet language=\"de-DE\"><vrqMenu id=\"Options\">" +
                                                      Entry("Deutsch") + "</vrqMenu></vrqMenuSet>"));
    EXPECT_EQ(Menu(), "11.0 English [0x1B9B39] disabled\n");
    HostSettings::SetUILanguageName("German");
    EXPECT_EQ(Menu(), "11.0 Deutsch [0x1B9B39] disabled\n");
    HostSettings::SetUILanguageName("French");
    EXPECT_EQ(Menu(), "11.0 English [0x1B9B39] disabled\n");
    WriteMode(MenuFile("de-DE", Entry("Deutsch")));
    EXPECT_EQ(Menu(), "");
    EXPECT_TRUE(Errors().empty());
}

// Names and scripts are read in the encoding the file declares: a file declared in a legacy 8-bit
// encoding holds the platform's code page (Windows-1252), a file without a declaration or with
// a byte-order mark holds UTF-8.
TEST_F(OptionsMenuTest, NamesAndScriptsAreReadInTheFilesDeclaredEncoding) {
    Write(Options() / "VDP" / "\xC3\xA9t\xC3\xA9.jsx", "args.ran = 'summer';\n");  // "été.jsx"
    const std::string items = "<vrqMenuItem name=\"Caf\xE9\" script=\"\xE9t\xE9.jsx\"/>";
    struct Case {
        const char* what;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><vrqMenus><vrqMenuSet language=\"en-US\">"
                         "<vrqMenu id=\"Options\">" + items + "</vrqMenu></vrqMenuSet></vrqMenus>"},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><vrqMenus><vrqMenuSet language=\"en-US\">"
                       "<vrqMenu id=\"Options\">" + items + "</vrqMenu></vrqMenuSet></vrqMenus>"},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><vrqMenus><vrqMenuSet language=\"en-US\">"
         "<vrqMenu id=\"Options\"><vrqMenuItem name=\"Caf\xC3\xA9\" script=\"\xC3\xA9t\xC3\xA9.jsx\"/></vrqMenu>"
         "</vrqMenuSet></vrqMenus>"},
        {"undeclared UTF-8", "<vrqMenus><vrqMenuSet language=\"en-US\"><vrqMenu id=\"Options\">"
                             "<vrqMenuItem name=\"Caf\xC3\xA9\" script=\"\xC3\xA9t\xC3\xA9.jsx\"/></vrqMenu>"
                             "</vrqMenuSet></vrqMenus>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMode(c.file);
        EXPECT_EQ(Menu(), "11.0 Caf\xC3\xA9 [0x1B9B39]\n");
        ScriptArguments::Clear();
        std::string why;
        ASSERT_EQ(GetMenuManager()->ChooseMenuItem(PMString(std::string(kOptionsMenuMainPath) + ":Caf\xC3\xA9"), &why),
                  kSuccess)
            << why;
        EXPECT_EQ(Arg("ran"), "summer");
        EXPECT_TRUE(Errors().empty());
    }
}

// A damaged file: its alert, and the other file is still read. Files too large or nested too
// deeply are refused at their exact bounds, each with an alert naming it.
TEST_F(OptionsMenuTest, DamagedOversizedAndTooDeepFilesAreRefusedAndTheOtherFileIsRead) {
    WriteCustom(MenuFile("en-US", Entry("D", "d.jsx")));
    WriteMode("<vrqMenus><vrqMenuSet language=\"en-US\">");
    EXPECT_EQ(Menu(), "11.0 D [0x1B9B3A]\n");
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "A menu description file (VRQMenus.xml) could not be read: it is not well-formed XML."}));

    const std::string file = MenuFile("en-US", Entry("A", "a.jsx"));
    const std::string padding = "<!--" + std::string(kMaxMenuFileSize - file.size() - 7, 'x') + "-->";
    WriteMode(file + padding);
    ASSERT_EQ(fs::file_size(Options() / "VDP" / "VRQMenus.xml"), static_cast<uintmax_t>(kMaxMenuFileSize));
    EXPECT_EQ(Menu(), "11.0 A [0x1B9B39]\n12.0 D [0x1B9B3A]\n");
    EXPECT_TRUE(Errors().empty());
    WriteMode(file + padding + " ");
    EXPECT_EQ(Menu(), "11.0 D [0x1B9B3A]\n");
    std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("larger than 1 MB"), std::string::npos) << errors[0];

    // Root, set and menu make three levels, each submenu one more, its entry one more.
    const auto nested = [](int32 submenus) {
        std::string items = Entry("Deep", "d.jsx");
        for (int32 i = 0; i < submenus; ++i) items = "<vrqMenuItem type=\"submenu\" name=\"S\">" + items + "</vrqMenuItem>";
        return MenuFile("en-US", items);
    };
    WriteMode(nested(kMaxMenuNesting - 4));
    EXPECT_NE(Menu().find("Deep [0x1B9B39]"), std::string::npos) << Menu();
    EXPECT_TRUE(Errors().empty());
    WriteMode(nested(kMaxMenuNesting - 3));
    EXPECT_EQ(Menu(), "11.0 D [0x1B9B3A]\n");
    errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("more than 16 deep"), std::string::npos) << errors[0];
}

// At most 100 entries over both files, so that no entry takes the dynamic menus' own IDs; the
// first rebuild that leaves some out warns once.
TEST_F(OptionsMenuTest, AtMostAHundredEntriesAreBuiltWithOneWarning) {
    std::string items;
    for (int32 i = 0; i < 99; ++i) items += Entry("M" + std::to_string(i), "m.jsx");
    WriteMode(MenuFile("en-US", items));
    WriteCustom(MenuFile("en-US", Entry("Last", "l.jsx") + Entry("Over", "o.jsx")));
    std::string menu = Menu();
    EXPECT_NE(menu.find("Last [0x1B9B9C]"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("Over"), std::string::npos) << menu;
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "The Options menu shows the first 100 entries of its description files; the others are left out."}));
    menu = Menu();
    EXPECT_EQ(menu.find("Over"), std::string::npos) << menu;
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(GetActionManager()->IsValidAction(kOptionsMenuMainDynamicAction));
    EXPECT_FALSE(GetActionManager()->IsValidAction(ActionID(0x1B9B9D)));
}
