// The main preferences dialog as the data-merge plug-in opens it: from its menu item, or from
// another dialog holding its own copy of the preferences, answered as a person would. What it
// stores is read back from the preferences file and from the fields the dialog shows next time.
#include "HostFixture.h"

#include "ActionComponent.h"
#include "DialogHelpers.h"
#include "EngineState.h"
#include "IActionManager.h"
#include "IDialog.h"
#include "IModuleInterface.h"
#include "ItemDataBlocks.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MainPrefsDialog.h"
#include "MemoryShims.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "PStrings.h"
#include "RequestRecords.h"
#include "RulesClient.h"
#include "BareDocument.h"
#include "TestHelpers.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_helpers::GiveDocumentSetup;
using testing_helpers::P;
using testing_helpers::ReadFile;

class MainPrefsDialogTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void TearDown() override {
        DialogManager::ClearHandler(kTGPXDialogPluginID, kMainPrefsDialogRsrcID);
        HostFixture::TearDown();
    }
    fs::path PrefsFile() const { return fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf"; }
    MainPrefsBlock FileBlock() const {
        const std::string bytes = ReadFile(PrefsFile());
        MainPrefsBlock block;
        EXPECT_EQ(bytes.size(), static_cast<size_t>(kMainPrefsSize));
        if (bytes.size() == static_cast<size_t>(kMainPrefsSize)) std::memcpy(block.Data(), bytes.data(), bytes.size());
        return block;
    }
    static std::string TextOf(const MainPrefsBlock& block, PrefText field) {
        const unsigned char* text = block.Text(field);
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    }
    // Opens the dialog from its menu item, the handler acting as the person at it.
    static void OpenFromMenu(const std::function<void(DialogDriver&)>& handler) {
        DialogManager::SetHandler(kTGPXDialogPluginID, kMainPrefsDialogRsrcID, handler);
        std::string why;
        ASSERT_EQ(GetActionManager()->PerformAction(kTGPXMainPrefsAction, &why), kSuccess) << why;
    }
    static std::string Shown(DialogDriver& d, WidgetID widget) {
        InterfacePtr<ITextControlData> text(d.FindWidget(widget), UseDefaultIID());
        return text ? text->GetString().GetUTF8String() : "<no text widget>";
    }
    static PMRect Frame(DialogDriver& d) {
        InterfacePtr<IControlView> root(d.GetDialog(), UseDefaultIID());
        return root ? root->GetFrame() : PMRect();
    }
    static bool Enabled(DialogDriver& d, WidgetID widget) { return d.FindWidget(widget)->IsEnabled(); }
    static bool Visible(DialogDriver& d, WidgetID widget) { return d.FindWidget(widget)->IsVisible(); }
    static std::string LastOutcome() {
        return DialogManager::Shown().empty() ? "<none>" : DialogManager::Shown().back().outcome;
    }
    // The product mode switched through the dialog's popup.
    static void SwitchMode(int32 mode) {
        OpenFromMenu([mode](DialogDriver& d) {
            EXPECT_TRUE(d.PickItem(kPrefsModePopup, mode)) << d.LastProblem();
            EXPECT_TRUE(d.Ok()) << d.LastProblem();
        });
    }
};

// With documents (the model plug-in keeps their records) and the test plug-in on the rules route,
// which logs the requests it is sent.
class MainPrefsDialogDocumentTest : public MainPrefsDialogTest {
protected:
    std::vector<std::string> PlugInFiles() const override {
        std::vector<std::string> files = DataMergePlugIns();
        files.push_back(PlugIn("VRQ Plexora Pro"));
        files.push_back(TestPlugIn("Test PlugIn"));
        return files;
    }
    // How many requests of `opcode` the rules route received.
    int RulesRequests(int32 opcode) const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        const std::string prefix = "AQMw request " + std::to_string(opcode) + " ";
        return static_cast<int>(std::count_if(service->Log().begin(), service->Log().end(),
                                              [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
    }
    // A small-form request to the data-merge plug-in; the name it answers at +56.
    std::string AskName(int32 opcode, int32 index = 0) {
        alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
        RecordBytes::Set<int32>(status, 32, index);
        TGPXModuleRequest block(kModuleAbsentResult, opcode, status, nullptr);
        InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXPLEXORAMODULE);
        if (!module) return "<no module>";
        module->HandleRequest(block.Bytes());
        return std::string(reinterpret_cast<const char*>(status + 57), status[56]);
    }
    std::string CurrentDefinition() { return AskName(kReqGetDefinitionNames); }
    // The first variable link of the current definition (request 512).
    std::string FirstLinkOfCurrent() { return AskName(512, 0); }
    static void SetUseBuiltIn(bool on) {
        OpenFromMenu([on](DialogDriver& d) {
            EXPECT_TRUE(d.Check(kPrefsUseBuiltInDefinitionBox, on)) << d.LastProblem();
            EXPECT_TRUE(d.Ok()) << d.LastProblem();
        });
    }
};

// A definition of the fields Key and Name with one variable link.
std::string LinkedDefinition(const std::string& name, const std::string& link) {
    return "\"" + name + "\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t1 fileType;\r\n\t10 recordDelimiter;\r\n"
           "\t1:Key, 2:Name fieldName;\r\n\t\"Key\" keyField;\r\n\t\"" + link + "\" extractionRecord;\r\n\t\t\"Name\" field;\r\n";
}

}  // namespace

// Merge mode's layout; OK stores the fields into the file; the missing-files box follows the pass
// order.
TEST_F(MainPrefsDialogTest, OkInMergeModeWritesTheFieldsToTheFile) {
    OpenFromMenu([](DialogDriver& d) {
        EXPECT_TRUE(Enabled(d, kPrefsModePopup));
        EXPECT_FALSE(Visible(d, kPrefsGroupPopup));
        EXPECT_FALSE(Visible(d, kMainPrefsSubDialogs[0].button));  // catalog's table tagger
        EXPECT_TRUE(Visible(d, kPrefsUseBuiltInDefinitionBox));
        EXPECT_EQ(Frame(d), PMRect(0, 0, 668, 439));
        EXPECT_TRUE(d.Type(kPrefsEntryTexts[0], "No data here")) << d.LastProblem();
        EXPECT_TRUE(d.Type(kPrefsEndOfFileText, "EOF")) << d.LastProblem();
        EXPECT_TRUE(d.Check(WidgetID{0x1B9BF7}, true)) << d.LastProblem();   // 19044
        EXPECT_TRUE(d.Check(WidgetID{0x1B9B41}, false)) << d.LastProblem();  // 3140
        EXPECT_TRUE(d.Set(kPrefsPassOrderRadios[1], "on")) << d.LastProblem();
        EXPECT_FALSE(Enabled(d, kPrefsWarnMissingFilesBox));
        EXPECT_TRUE(d.Set(kPrefsPassOrderRadios[2], "on")) << d.LastProblem();
        EXPECT_TRUE(Enabled(d, kPrefsWarnMissingFilesBox));
        EXPECT_TRUE(d.Ok()) << d.LastProblem();
    });
    EXPECT_EQ(LastOutcome(), "ok");
    const MainPrefsBlock file = FileBlock();
    EXPECT_EQ(TextOf(file, DefaultText(0, kDefaultTextNoData)), "No data here");
    EXPECT_EQ(TextOf(file, DefaultText(0, kDefaultTextEndOfFile)), "EOF");
    EXPECT_EQ(file.Get(PrefByte{19044}), 1);
    EXPECT_EQ(file.Get(PrefByte{3140}), 0);
    EXPECT_EQ(file.Get(kPrefPassOrder), 2);
}

// Catalog mode: the group popup switches between the two groups' texts without losing either;
// Cancel keeps what was stored; the number must be 1 to 3 (focus there otherwise); an empty
// no-data text shows message 349.
TEST_F(MainPrefsDialogTest, CatalogGroupsNumberAndNoDataTextAreCheckedAndCancelKeepsThePrefs) {
    SwitchMode(kProductModeCatalog);
    const auto editBothGroups = [](DialogDriver& d) {
        EXPECT_TRUE(Visible(d, kPrefsGroupPopup));
        EXPECT_EQ(Frame(d), PMRect(0, 0, 668, 459));
        EXPECT_TRUE(d.Type(kPrefsEntryTexts[0], "Text none")) << d.LastProblem();
        EXPECT_TRUE(d.PickItem(kPrefsGroupPopup, 1)) << d.LastProblem();
        EXPECT_TRUE(d.Type(kPrefsEntryTexts[0], "Picture none")) << d.LastProblem();
        EXPECT_TRUE(d.Check(kPrefsUseTextBoxes[1], false)) << d.LastProblem();
        EXPECT_FALSE(Enabled(d, kPrefsEntryTexts[1]));
        EXPECT_TRUE(d.PickItem(kPrefsGroupPopup, 0)) << d.LastProblem();
        EXPECT_EQ(Shown(d, kPrefsEntryTexts[0]), "Text none");
        EXPECT_TRUE(Enabled(d, kPrefsEntryTexts[1]));
        EXPECT_TRUE(d.PickItem(kPrefsGroupPopup, 1)) << d.LastProblem();
        EXPECT_EQ(Shown(d, kPrefsEntryTexts[0]), "Picture none");
        EXPECT_FALSE(Enabled(d, kPrefsEntryTexts[1]));
    };
    std::string before;
    OpenFromMenu([&](DialogDriver& d) {
        before = Shown(d, kPrefsEntryTexts[0]);
        editBothGroups(d);
        EXPECT_TRUE(d.Cancel());
    });
    EXPECT_EQ(LastOutcome(), "cancelled");
    OpenFromMenu([&](DialogDriver& d) {
        EXPECT_EQ(Shown(d, kPrefsEntryTexts[0]), before);
        editBothGroups(d);
        for (const char* refused : {"0", "4", "", "x"}) {
            SCOPED_TRACE(refused);
            EXPECT_TRUE(d.Type(kPrefsNumberText, refused));
            EXPECT_TRUE(d.Ok());
            EXPECT_TRUE(d.IsOpen());
            EXPECT_EQ(d.Focus(), kPrefsNumberText);
        }
        EXPECT_TRUE(d.Type(kPrefsNumberText, " 3"));
        EXPECT_TRUE(d.Type(kPrefsEntryTexts[0], ""));
        AlertLog::Clear();
        EXPECT_TRUE(d.Ok());
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.Focus(), kPrefsEntryTexts[0]);
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].text, "The no-data text must not be empty.");
        EXPECT_TRUE(d.Type(kPrefsEntryTexts[0], "Picture none"));
        EXPECT_TRUE(d.Ok());
    });
    EXPECT_EQ(LastOutcome(), "ok");
    const MainPrefsBlock file = FileBlock();
    EXPECT_EQ(TextOf(file, DefaultText(kDefaultTextGroupText, kDefaultTextNoData)), "Text none");
    EXPECT_EQ(TextOf(file, DefaultText(kDefaultTextGroupPicture, kDefaultTextNoData)), "Picture none");
    EXPECT_EQ(file.Get(DefaultTextUsedFlag(kDefaultTextGroupPicture, kDefaultTextNoMatch)), 0);
    EXPECT_EQ(file.Get(DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextNoMatch)), 1);
    EXPECT_EQ(file.Get(kPrefPrefsDialogNumber), 3);
}

// Restore defaults fills the dialog only: Cancel keeps the preferences, OK stores the defaults
// with the module flags and the output-format table kept; No restores nothing.
TEST_F(MainPrefsDialogTest, RestoreDefaultsFillsOnlyTheDialogUntilOk) {
    OpenFromMenu([](DialogDriver& d) {
        EXPECT_TRUE(d.Type(kPrefsEntryTexts[0], "Mine"));
        EXPECT_TRUE(d.Check(WidgetID{0x1B9BF7}, true));  // 19044
        EXPECT_TRUE(d.Ok());
    });
    const MainPrefsBlock edited = FileBlock();
    ASSERT_EQ(TextOf(edited, DefaultText(0, 0)), "Mine");
    ASSERT_EQ(edited.Get(kPrefModuleFlagStartup), 1);
    ASSERT_EQ(edited.Get(OutputFormatRowCode(0)), kBuiltInOutputFormatCode);

    std::string defaultText;
    OpenFromMenu([&](DialogDriver& d) {
        AlertLog::QueueAnswer(2);  // No
        EXPECT_TRUE(d.Press(kPrefsRestoreDefaultsButton));
        EXPECT_EQ(Shown(d, kPrefsEntryTexts[0]), "Mine");
        AlertLog::QueueAnswer(1);  // Yes
        EXPECT_TRUE(d.Press(kPrefsRestoreDefaultsButton));
        defaultText = Shown(d, kPrefsEntryTexts[0]);
        EXPECT_TRUE(d.Cancel());
    });
    EXPECT_NE(defaultText, "Mine");
    EXPECT_EQ(ReadFile(PrefsFile()), std::string(reinterpret_cast<const char*>(edited.Data()), kMainPrefsSize));
    OpenFromMenu([&](DialogDriver& d) {
        EXPECT_EQ(Shown(d, kPrefsEntryTexts[0]), "Mine");  // MainPrefs kept it
        AlertLog::QueueAnswer(1);
        EXPECT_TRUE(d.Press(kPrefsRestoreDefaultsButton));
        EXPECT_TRUE(d.Ok());
    });
    MainPrefsBlock expected = edited;
    SetDefaultPrefsInto(expected, kPrefsPartialReset, kProductModeMerge);
    const MainPrefsBlock file = FileBlock();
    EXPECT_EQ(TextOf(file, DefaultText(0, 0)), defaultText);
    EXPECT_EQ(file.Get(kPrefModuleFlagStartup), 1);
    EXPECT_EQ(file.Get(OutputFormatRowCode(0)), kBuiltInOutputFormatCode);
    for (int32 offset = 0; offset < kMainPrefsSize; ++offset) {
        if (file.Data()[offset] != expected.Data()[offset]) {
            ADD_FAILURE() << "byte " << offset << " is " << int(file.Data()[offset]) << ", the defaults give "
                          << int(expected.Data()[offset]);
            break;
        }
    }
}

// Opened by another dialog: its copy fills the fields and takes the result with MainPrefs; the
// product mode cannot be switched; its applied flag learns whether OK was pressed.
TEST_F(MainPrefsDialogTest, OpenedFromAnotherDialogWritesItsCopyToo) {
    MainPrefsBlock copy = FileBlock();
    copy.SetText(DefaultText(0, 0), "From the caller");
    uint8 applied = 0;
    DialogManager::SetHandler(kTGPXDialogPluginID, kMainPrefsDialogRsrcID, [](DialogDriver& d) {
        EXPECT_EQ(Shown(d, kPrefsEntryTexts[0]), "From the caller");
        EXPECT_FALSE(Enabled(d, kPrefsModePopup));
        EXPECT_FALSE(Enabled(d, kPrefsModeLabel));
        EXPECT_TRUE(d.Type(kPrefsEntryTexts[0], "Edited"));
        EXPECT_TRUE(d.Cancel());
    });
    ASSERT_EQ(OpenMainPrefsDialog(&copy, &applied, false), 0);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(TextOf(copy, DefaultText(0, 0)), "From the caller");

    DialogManager::SetHandler(kTGPXDialogPluginID, kMainPrefsDialogRsrcID, [](DialogDriver& d) {
        EXPECT_TRUE(d.Type(kPrefsEntryTexts[0], "Edited"));
        EXPECT_TRUE(d.Ok());
    });
    ASSERT_EQ(OpenMainPrefsDialog(&copy, &applied, false), 0);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(TextOf(copy, DefaultText(0, 0)), "Edited");
    EXPECT_EQ(TextOf(FileBlock(), DefaultText(0, 0)), "Edited");
}

// Each group keeps its own end-of-file and stack-pad texts: the dialog shows and stores them with
// the group shown, so that OK with the picture group shown in catalog mode (where these texts are
// hidden) leaves both groups' texts as they were.
TEST_F(MainPrefsDialogTest, EachGroupKeepsItsOwnEndOfFileAndStackPadTexts) {
    SwitchMode(kProductModeCatalog);
    MainPrefsBlock copy = FileBlock();
    copy.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextEndOfFile), "Text EOF");
    copy.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextStackPad), "Text pad");
    copy.SetText(DefaultText(kDefaultTextGroupPicture, kDefaultTextEndOfFile), "Picture EOF");
    copy.SetText(DefaultText(kDefaultTextGroupPicture, kDefaultTextStackPad), "Picture pad");
    uint8 applied = 0;
    DialogManager::SetHandler(kTGPXDialogPluginID, kMainPrefsDialogRsrcID, [](DialogDriver& d) {
        EXPECT_EQ(Shown(d, kPrefsEndOfFileText), "Text EOF");
        EXPECT_TRUE(d.PickItem(kPrefsGroupPopup, 1)) << d.LastProblem();
        EXPECT_EQ(Shown(d, kPrefsEndOfFileText), "Picture EOF");
        EXPECT_EQ(Shown(d, kPrefsStackPadText), "Picture pad");
        EXPECT_TRUE(d.Ok()) << d.LastProblem();
    });
    ASSERT_EQ(OpenMainPrefsDialog(&copy, &applied, false), 0);
    ASSERT_EQ(applied, 1);
    for (const MainPrefsBlock& block : {copy, FileBlock()}) {
        EXPECT_EQ(TextOf(block, DefaultText(kDefaultTextGroupText, kDefaultTextEndOfFile)), "Text EOF");
        EXPECT_EQ(TextOf(block, DefaultText(kDefaultTextGroupText, kDefaultTextStackPad)), "Text pad");
        EXPECT_EQ(TextOf(block, DefaultText(kDefaultTextGroupPicture, kDefaultTextEndOfFile)), "Picture EOF");
        EXPECT_EQ(TextOf(block, DefaultText(kDefaultTextGroupPicture, kDefaultTextStackPad)), "Picture pad");
    }
}

// A default text holds at most 255 characters: a 256th cannot be typed into the text boxes (here
// merge mode's four), so nothing typed is cut off unseen; 255 are stored whole.
TEST_F(MainPrefsDialogTest, DefaultTextsTakeAtMost255Characters) {
    const std::string longest(255, 't');
    const WidgetID boxes[] = {kPrefsEntryTexts[0], kPrefsEntryTexts[3], kPrefsEndOfFileText, kPrefsStackPadText};
    OpenFromMenu([&](DialogDriver& d) {
        for (WidgetID box : boxes) {
            SCOPED_TRACE(box.Get());
            const std::string before = Shown(d, box);
            EXPECT_FALSE(d.Type(box, longest + "t"));
            EXPECT_EQ(Shown(d, box), before);
            EXPECT_TRUE(d.Type(box, longest)) << d.LastProblem();
        }
        EXPECT_TRUE(d.Ok()) << d.LastProblem();
    });
    const MainPrefsBlock file = FileBlock();
    for (int32 entry : {kDefaultTextNoData, kDefaultTextMissing, kDefaultTextEndOfFile, kDefaultTextStackPad}) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(TextOf(file, DefaultText(kDefaultTextGroupText, entry)), longest);
    }
}

// Without memory for the working copy the dialog is not opened, from the menu or a dialog.
TEST_F(MainPrefsDialogTest, NoWorkingCopyRefusesToOpen) {
    DialogManager::ForgetShown();
    ::setenv("VRQ_MEMORY_FAULT", "1", 1);
    std::string why;
    EXPECT_EQ(GetActionManager()->PerformAction(kTGPXMainPrefsAction, &why), kSuccess) << why;
    uint8 applied = 0;
    const int16 status = OpenMainPrefsDialog(nullptr, &applied, false);
    ::unsetenv("VRQ_MEMORY_FAULT");
    EXPECT_EQ(status, kMemoryFullError);
    EXPECT_TRUE(DialogManager::Shown().empty());
}

// Each mode's buttons open their further preference dialogs, modally, over the open dialog.
TEST_F(MainPrefsDialogTest, TheFurtherPreferenceDialogsOpenFromTheModesButtons) {
    for (int32 mode : {kProductModeMerge, kProductModeCatalog}) {
        SCOPED_TRACE(mode);
        if (mode == kProductModeCatalog) SwitchMode(kProductModeCatalog);
        std::vector<int32> expected;
        OpenFromMenu([&](DialogDriver& d) {
            DialogManager::ForgetShown();
            for (const PrefsSubDialog& sub : kMainPrefsSubDialogs) {
                const bool shown = sub.shown == PrefsShownIn::kBoth ||
                                   (sub.shown == PrefsShownIn::kCatalog) == (mode == kProductModeCatalog);
                EXPECT_EQ(Visible(d, sub.button), shown) << sub.rsrcID;
                if (!shown) continue;
                DialogManager::QueueAnswer(kTGPXDialogPluginID, sub.rsrcID, DialogAnswer{{}, true});
                EXPECT_TRUE(d.Press(sub.button)) << d.LastProblem();
                expected.push_back(sub.rsrcID);
                EXPECT_TRUE(d.IsOpen());
            }
            EXPECT_TRUE(d.Cancel());
        });
        std::vector<int32> opened;
        for (const DialogRecord& record : DialogManager::Shown())
            if (record.rsrcID != kMainPrefsDialogRsrcID && record.outcome == "ok") opened.push_back(record.rsrcID);
        EXPECT_EQ(opened, expected);
        EXPECT_EQ(expected.size(), 4u);
    }
}

// Turning "use the built-in definition" (3129) on installs the definition the front document
// carries under the built-in name and selects it; turning it off again loads the document's own
// setup, whose definition is selected again.
TEST_F(MainPrefsDialogDocumentTest, TheBuiltInDefinitionOptionFollowsTheFrontDocument) {
    const fs::path definitions = fRoot / "UserData" / "Velmora" / "PX Tag Display" / "Record Definitions";
    fs::create_directories(definitions.parent_path());
    std::ofstream(definitions, std::ios::binary | std::ios::trunc) << LinkedDefinition("Shop", "Shop Link");
    RestartSession();
    IDocument* document = DocumentManager::NewDocument();
    ASSERT_NE(document, nullptr);
    GiveDocumentSetup(document, "Shop", LinkedDefinition("Carried", "Carried Link"));
    SetUseBuiltIn(false);  // the document's setup is in effect
    ASSERT_EQ(CurrentDefinition(), "Shop");
    ASSERT_EQ(FirstLinkOfCurrent(), "Shop Link");

    SetUseBuiltIn(true);
    EXPECT_EQ(CurrentDefinition(), "Default Definition");
    EXPECT_EQ(FirstLinkOfCurrent(), "Carried Link");  // the carried definition under the built-in name

    SetUseBuiltIn(false);
    EXPECT_EQ(CurrentDefinition(), "Shop");
    EXPECT_EQ(FirstLinkOfCurrent(), "Shop Link");
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// The rules plug-in hears of the preferences it keeps: restored defaults once OK stored them
// (request 2034, not at the button and not on Cancel), and a changed rules option (22128) as a
// refresh (2031).
TEST_F(MainPrefsDialogDocumentTest, TheRulesPlugInHearsOfRestoredDefaultsAndTheRulesOption) {
    OpenFromMenu([&](DialogDriver& d) {
        AlertLog::QueueAnswer(1);  // Yes
        EXPECT_TRUE(d.Press(kPrefsRestoreDefaultsButton));
        EXPECT_EQ(RulesRequests(kRulesShowPrefsOp), 0);
        EXPECT_TRUE(d.Cancel());
    });
    EXPECT_EQ(RulesRequests(kRulesShowPrefsOp), 0);
    OpenFromMenu([&](DialogDriver& d) {
        AlertLog::QueueAnswer(1);
        EXPECT_TRUE(d.Press(kPrefsRestoreDefaultsButton));
        EXPECT_TRUE(d.Ok());
    });
    EXPECT_EQ(RulesRequests(kRulesShowPrefsOp), 1);

    const int refreshes = RulesRequests(kRulesRequestRefreshOp);
    const bool rulesOption = FileBlock().Get(kPrefRulesOption22128) != 0;
    OpenFromMenu([&](DialogDriver& d) { EXPECT_TRUE(d.Ok()); });
    EXPECT_EQ(RulesRequests(kRulesRequestRefreshOp), refreshes);
    OpenFromMenu([&](DialogDriver& d) {
        EXPECT_TRUE(d.Check(WidgetID{0x1B9B98}, !rulesOption)) << d.LastProblem();
        EXPECT_TRUE(d.Ok());
    });
    EXPECT_EQ(RulesRequests(kRulesRequestRefreshOp), refreshes + 1);
    EXPECT_EQ(FileBlock().Get(kPrefRulesOption22128), rulesOption ? 0 : 1);
    EXPECT_EQ(RulesRequests(kRulesShowPrefsOp), 1);
}
