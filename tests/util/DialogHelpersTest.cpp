// The dialog, palette and page helpers, on the dialogs and palette the host builds from the test
// plug-in's view resources and on the data-merge plug-in's own dialog (the prompt, 306).
#include "DialogHelpers.h"
#include "MemoryShims.h"
#include "ExampleDialogFixture.h"
#include "IDocument.h"
#include "ISession.h"
#include "Palettes.h"
#include "PromptDialog.h"
#include "host/testplugin/TestPlugInDialogs.h"
#include "host/testplugin/TestPlugInInterfaces.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

class DialogHelpersTest : public ExampleDialogFixture {
protected:
    void SetUp() override {
        ExampleDialogFixture::SetUp();
        if (HasFatalFailure()) return;
        (void)Events();
    }
    // What the example dialog's observer heard since the last call.
    std::vector<std::string> Events() {
        InterfacePtr<ITestDialogLog> log(GetExecutionContextSession(), UseDefaultIID());
        return log->TakeEvents();
    }
    DialogDriver Person() { return DialogDriver(fDialog.get()); }
};

// The example dialog's observer hearing the name box's text change.
const std::string kNameChanged = "heard 0x7E0D11 " + std::to_string(kTextChangeStateMessage.Get());

}  // namespace

// ---- Numbers of edit boxes -------------------------------------------------------------------

// 16.16 is the value times 65,536 plus 0.5, rounded down; whole numbers are cut towards 0. Past
// 16.16's range the value is clamped to its end, never wrapped to the other sign; the edges are
// tested one step inside and one past. A plain text box is read as a number too.
TEST_F(DialogHelpersTest, EditBoxNumbersReadAsFixedPointAndWholeNumbers) {
    struct Case {
        WidgetID box;
        const char* typed;
        int32 fixed;
        int32 whole;
    };
    const std::vector<Case> cases = {
        {kTestCopiesEdit, "1.5", 98304, 1},
        {kTestCopiesEdit, "0.00001", 1, 0},
        {kTestCopiesEdit, "-1.5", -98304, -1},
        {kTestCopiesEdit, "2.9", 190054, 2},
        {kTestCopiesEdit, "-2.9", -190054, -2},
        {kTestCopiesEdit, "32767.99998", 2147483647, 32767},
        {kTestCopiesEdit, "32768", kMaxFixed, 32768},
        {kTestCopiesEdit, "-32768", -2147483647 - 1, -32768},
        {kTestCopiesEdit, "-32768.00001", kMinFixed, -32768},
        {kTestCopiesEdit, "1e300", kMaxFixed, 2147483647},
        {kTestCopiesEdit, "-1e300", kMinFixed, -2147483647 - 1},
        {kTestNameEdit, "-2.9", -190054, -2},
        {kTestNameEdit, "abc", 0, 0},
        {kTestNameEdit, "2.5x", 0, 0},
        {kTestNameEdit, "nan", 0, 0},
    };
    DialogDriver person = Person();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(person.Type(c.box, c.typed)) << person.LastProblem();
        EXPECT_EQ(GetDialogWidgetValueFixed(fController, c.box), c.fixed);
        EXPECT_EQ(GetDialogWidgetValueInt(fController, c.box), c.whole);
    }
}

TEST_F(DialogHelpersTest, SettingAFixedValueShowsItsNumberAndTellsTheObservers) {
    SetDialogWidgetValueFixed(fController, kTestCopiesEdit, -98304);
    EXPECT_EQ(GetDialogWidgetText(fController, kTestCopiesEdit).GetUTF8String(), "-1.5");
    SetDialogWidgetValueFixed(fController, kTestNameEdit, 1);
    EXPECT_EQ(GetDialogWidgetText(fController, kTestNameEdit).GetUTF8String(), "0.00002");
    EXPECT_EQ(GetDialogWidgetValueFixed(fController, kTestNameEdit), 1);
    EXPECT_EQ(Events(), std::vector<std::string>{kNameChanged});
}

// ---- Texts, states and frames ----------------------------------------------------------------

TEST_F(DialogHelpersTest, TextsStatesAndFramesGoThroughTheWidgets) {
    PMString key("0x7E0000kTestShowKey");
    SetDialogWidgetTextTranslatable(fController, kTestNameEdit, key, false);
    EXPECT_EQ(GetDialogWidgetText(fController, kTestNameEdit).GetUTF8String(), "0x7E0000kTestShowKey");
    SetDialogWidgetTextTranslatable(fController, kTestNameEdit, key, true);
    EXPECT_EQ(GetDialogWidgetText(fController, kTestNameEdit).GetUTF8String(), "Show");
    SetEditBoxSelection(fController, kTestNameEdit, 0, 32767);
    int32 start = -1, end = -1;
    GetEditBoxSelection(fController, kTestNameEdit, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);

    EXPECT_EQ(GetDialogWidgetTriState(fController, kTestShowBox), kTriStateOff);
    SetDialogWidgetTriState(fController, kTestShowBox, kTriStateOn);
    EXPECT_EQ(GetDialogWidgetTriState(fController, kTestShowBox), kTriStateOn);
    EXPECT_EQ(Events(), (std::vector<std::string>{kNameChanged, kNameChanged,
                                                  "heard 0x7E0D12 1896"}));

    // Only 1 enables or shows; any other flag disables or hides.
    SetDialogWidgetEnabled(fController, kTestShowBox, 2);
    EXPECT_FALSE(IsDialogWidgetEnabled(fController, kTestShowBox));
    SetDialogWidgetEnabled(fController, kTestShowBox, 1);
    EXPECT_TRUE(IsDialogWidgetEnabled(fController, kTestShowBox));
    SetDialogWidgetVisible(fController, kTestShowBox, 0);
    EXPECT_FALSE(Person().Check(kTestShowBox, false));  // hidden: a person cannot reach it

    const PMRect moved{5, 6, 150, 26};
    SetDialogWidgetFrame(fController, kTestShowBox, moved);
    PMRect frame;
    GetDialogWidgetFrame(fController, kTestShowBox, frame);
    EXPECT_EQ(frame, moved);
    EXPECT_TRUE(SetDialogWidgetFrameBinding(fController, kTestShowBox, 3));
    EXPECT_EQ(Person().FindWidget(kTestShowBox)->GetFrameBinding(), 3);
    EXPECT_FALSE(SetDialogWidgetFrameBinding(fController, WidgetID(0x7E0DFF), 3));
    SetDialogWidgetRsrcID(fController, kTestShowBox, 4711);
    EXPECT_EQ(Person().FindWidget(kTestShowBox)->GetRsrcID(), 4711);

    // A muted widget changes without telling; unmuted it tells again.
    EXPECT_EQ(SetDialogWidgetMuted(fController, kTestNameEdit, 1), 0);
    SetDialogWidgetText(fController, kTestNameEdit, PMString("quiet"));
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(SetDialogWidgetMuted(fController, kTestNameEdit, 0), 0);
    SetDialogWidgetText(fController, kTestNameEdit, PMString("loud"));
    EXPECT_EQ(Events().size(), 1u);
}

// Without a controller, or for an ID that names no widget, nothing happens and each reading gives
// its stated value.
TEST_F(DialogHelpersTest, NoControllerOrNoWidgetGivesTheStatedValues) {
    for (IDialogController* controller : {static_cast<IDialogController*>(nullptr), fController.get()}) {
        const WidgetID widget = controller ? WidgetID(0x7E0DFF) : kTestCopiesEdit;
        SCOPED_TRACE(controller ? "no widget" : "no controller");
        SetDialogWidgetText(controller, widget, PMString("lost"));
        SetDialogWidgetValueFixed(controller, widget, 131072);
        EXPECT_FALSE(IsDialogWidgetEnabled(controller, widget));
        EXPECT_TRUE(GetDialogWidgetText(controller, widget).IsEmpty());
        EXPECT_EQ(GetDialogWidgetValueFixed(controller, widget), 0);
        EXPECT_EQ(GetDialogWidgetValueInt(controller, widget), 0);
        EXPECT_EQ(GetDialogWidgetTriState(controller, widget), 1);
        EXPECT_EQ(GetDropDownItemCount(controller, widget), -1);
        EXPECT_EQ(GetDropDownSelection(controller, widget), -1);
        int32 index = -1;
        EXPECT_TRUE(GetDropDownItemText(controller, widget, &index).IsEmpty());
        EXPECT_EQ(index, -1);
        EXPECT_FALSE(SetDialogWidgetFrameBinding(controller, widget, 1));
    }
    EXPECT_EQ(GetDialogWidgetValueFixed(fController, kTestCopiesEdit), 65536);  // the box kept its 1
    EXPECT_TRUE(Events().empty());
}

// ---- Drop-down lists -------------------------------------------------------------------------

TEST_F(DialogHelpersTest, DropDownItemTextsFollowTheIndexRules) {
    ASSERT_EQ(GetDropDownItemCount(fController, kTestKindDropDown), 3);
    ASSERT_TRUE(Person().PickItem(kTestKindDropDown, 1));
    (void)Events();
    struct Case {
        int32 index;
        const char* text;
        int32 indexAfter;
    };
    const std::vector<Case> cases = {{-1, "Two", 1}, {2, "Three", 2}, {3, "", -1}, {7, "", -1}, {-5, "", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        int32 index = c.index;
        EXPECT_EQ(GetDropDownItemText(fController, kTestKindDropDown, &index).GetUTF8String(), c.text);
        EXPECT_EQ(index, c.indexAfter);
    }

    // Selecting by code tells nothing; the if-none form leaves a selection alone.
    SelectDropDownItem(fController, kTestKindDropDown, 2);
    EXPECT_EQ(GetDropDownSelection(fController, kTestKindDropDown), 2);
    SelectDropDownItemIfNone(fController, kTestKindDropDown, 0);
    EXPECT_EQ(GetDropDownSelection(fController, kTestKindDropDown), 2);
    SelectDropDownItem(fController, kTestKindDropDown, 3);  // one past the items: no change
    EXPECT_EQ(GetDropDownSelection(fController, kTestKindDropDown), 2);
    SetDropDownItemEnabled(fController, kTestKindDropDown, 1, false, false);
    EXPECT_FALSE(Person().PickItem(kTestKindDropDown, 1));
    EXPECT_TRUE(Events().empty());

    // Nothing selected: -1 stays, and the if-none form selects.
    InterfacePtr<IDropDownListController> list(Person().FindWidget(kTestKindDropDown), UseDefaultIID());
    ASSERT_TRUE(list->Select(-1, false));
    int32 none = -1;
    EXPECT_TRUE(GetDropDownItemText(fController, kTestKindDropDown, &none).IsEmpty());
    EXPECT_EQ(none, -1);
    SelectDropDownItemIfNone(fController, kTestKindDropDown, 0);
    EXPECT_EQ(GetDropDownSelection(fController, kTestKindDropDown), 0);

    // An empty list takes no selection.
    list->Clear();
    SelectDropDownItem(fController, kTestKindDropDown, 0);
    EXPECT_EQ(GetDropDownItemCount(fController, kTestKindDropDown), 0);
    EXPECT_EQ(GetDropDownSelection(fController, kTestKindDropDown), -1);
}

// ---- Opening the plug-in's dialogs -----------------------------------------------------------

// The data-merge plug-in's prompt stands in for any of its dialogs: where it opens, and the value
// it is handed, are seen from inside its loop.
TEST_F(DialogHelpersTest, PluginDialogsOpenWhereToldAndKeepACoordinateOfMinusOne) {
    struct Case {
        int32 x, y;
        PMPoint expected;
    };
    const std::vector<Case> cases = {{100, -1, PMPoint(100, 0)}, {-1, 40, PMPoint(0, 40)}, {-1, -1, PMPoint(0, 0)},
                                     {30, 40, PMPoint(30, 40)}};
    std::vector<PMPoint> positions;
    std::vector<int32> values;
    DialogManager::SetHandler(kTGPXDialogPluginID, kPromptDialogRsrcID, [&](DialogDriver& dialog) {
        positions.push_back(dialog.GetDialog()->GetPosition());
        values.push_back(dialog.GetDialog()->GetCreatorValue());
        EXPECT_TRUE(dialog.GetDialog()->IsModal());
        dialog.GetDialog()->Close(false);
    });
    for (const Case& c : cases) EXPECT_TRUE(OpenPluginDialog(kPromptDialogRsrcID, 1, 0, c.x, c.y, 7));
    ASSERT_EQ(positions.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(positions[i], cases[i].expected) << i;
        EXPECT_EQ(values[i], 7);
    }

    // A resource the plug-in lacks opens nothing; the test plug-in's dialogs are not the plug-in's.
    EXPECT_FALSE(OpenPluginDialog(399, 1, 0, -1, -1, 0));
    EXPECT_FALSE(OpenPluginDialog(kTestExampleDialogRsrc, 1, 0, -1, -1, 0));
    EXPECT_FALSE(OpenModelessPluginDialog(399, 1, 1));
    EXPECT_EQ(OpenDataPreviewDialog(399, 2, -1, -1, 0), nullptr);
}

TEST_F(DialogHelpersTest, ModelessDialogsStayOpenAndThePreviewIsTheCallersToClose) {
    const size_t before = DialogManager::GetOpenDialogs().size();
    EXPECT_TRUE(OpenModelessPluginDialog(kPromptDialogRsrcID, 1, 1));
    ASSERT_EQ(DialogManager::GetOpenDialogs().size(), before + 1);
    IDialog* modeless = DialogManager::GetFrontDialog();
    EXPECT_FALSE(modeless->IsModal());
    EXPECT_EQ(modeless->GetResourceID(), kPromptDialogRsrcID);
    modeless->Close(true);

    InterfacePtr<IDialog> preview(OpenDataPreviewDialog(kPromptDialogRsrcID, kPluginDialogKindPreview, -1, 50, 3));
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->IsOpen());
    EXPECT_FALSE(preview->IsModal());
    EXPECT_EQ(preview->GetPosition(), PMPoint(0, 50));
    EXPECT_EQ(preview->GetCreatorValue(), 3);
    preview->Close(false);
    EXPECT_EQ(DialogManager::GetOpenDialogs().size(), before);
}

// The tabbed dialog of the test plug-in's creator service opens at the panel asked for; a wrong
// service, panel set, panel or plug-in opens nothing.
TEST_F(DialogHelpersTest, ADialogOfACreatorServiceOpensAtTheChosenPanel) {
    std::vector<WidgetID> shownPanels;
    DialogManager::SetHandler(kTestPluginID, kTestTabbedDialogRsrc, [&](DialogDriver& dialog) {
        InterfacePtr<IPanelSwitchData> tabs(dialog.FindWidget(kTestTabs), UseDefaultIID());
        shownPanels.push_back(tabs->GetShownPanelID());
        EXPECT_TRUE(dialog.Cancel());
    });
    EXPECT_TRUE(OpenDialogAtPanel(kTestTabbedDialogService, kTestTabs, kTestPluginID, kTestTabTwo, 0));
    EXPECT_TRUE(OpenDialogAtPanel(kTestTabbedDialogService, kTestTabs, PluginID(), kTestTabOne, 0));
    EXPECT_EQ(shownPanels, (std::vector<WidgetID>{kTestTabTwo, kTestTabOne}));

    struct Case {
        const char* what;
        ServiceID service;
        WidgetID panelList;
        PluginID plugin;
        WidgetID panel;
    };
    const std::vector<Case> refused = {
        {"no such service", ServiceID(0x7E0DFF), kTestTabs, kTestPluginID, kTestTabTwo},
        {"no panel set", kTestTabbedDialogService, kTestTabOne, kTestPluginID, kTestTabOneEdit},
        {"a widget inside a panel", kTestTabbedDialogService, kTestTabs, kTestPluginID, kTestTabOneEdit},
        {"another plug-in's panel", kTestTabbedDialogService, kTestTabs, kTGPXDialogPluginID, kTestTabTwo},
    };
    for (const Case& c : refused) EXPECT_FALSE(OpenDialogAtPanel(c.service, c.panelList, c.plugin, c.panel, 0)) << c.what;
    EXPECT_EQ(shownPanels.size(), 2u);
}

// ---- Palette and pages -----------------------------------------------------------------------

TEST_F(DialogHelpersTest, PalettesShowHideAndAreSearchedDeep) {
    EXPECT_EQ(FindPaletteWidget(kTestPalettePanel, kTestPaletteTree), nullptr);  // never shown yet
    ASSERT_TRUE(ShowPalette(kTestPalettePanel, 1));
    EXPECT_TRUE(PaletteManager::IsShown(kTestPalettePanel));
    IControlView* tree = FindPaletteWidget(kTestPalettePanel, kTestPaletteTree);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetWidgetID(), kTestPaletteTree);
    EXPECT_EQ(FindPaletteWidget(kTestPalettePanel, WidgetID(0x7E0DFF)), nullptr);
    ASSERT_TRUE(ShowPalette(kTestPalettePanel, 0));
    EXPECT_FALSE(PaletteManager::IsShown(kTestPalettePanel));
    EXPECT_NE(FindPaletteWidget(kTestPalettePanel, kTestPaletteTree), nullptr);  // hidden palettes are kept
    EXPECT_FALSE(ShowPalette(WidgetID(0x7E0DFF), 1));
    EXPECT_EQ(FindPaletteWidget(WidgetID(0x7E0DFF), kTestPaletteTree), nullptr);
}

TEST_F(DialogHelpersTest, PagesAreCountedAndNamedAsThePageListGivesThem) {
    EXPECT_EQ(GetDocumentPageCount(nullptr), -1);
    EXPECT_TRUE(GetPageNameByIndex(nullptr, 0).IsEmpty());
    IDocument* document = DocumentManager::NewDocument(PMString("Pages"));
    ASSERT_NE(document, nullptr);
    const int32 count = GetDocumentPageCount(document);
    ASSERT_GE(count, 1);
    EXPECT_EQ(GetPageNameByIndex(document, 0).GetUTF8String(), "1");
    EXPECT_EQ(GetPageNameByIndex(document, count - 1).GetUTF8String(), std::to_string(count));
    EXPECT_TRUE(GetPageNameByIndex(document, count).IsEmpty());
    EXPECT_TRUE(GetPageNameByIndex(document, -1).IsEmpty());
}

// A list typed into a text field: entries split at commas, trimmed, packed as length-prefixed
// strings; an entry past 64 characters, or one that reaches 255 before its comma, gives its
// position (end << 16 | start) and leaves the block as it was.
class CommaListTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
    // The parse's answer and the block's bytes as "len:text" pieces.
    std::pair<int32, std::string> Parse(const std::string& text) {
        MemoryHandle handle = AllocateMemoryHandle(3);
        EXPECT_NE(handle, nullptr);
        std::memcpy(*handle, "old", 3);
        PMString list;
        list.SetUTF8String(text);
        const int32 answer = ParseCommaListToPStrings(list, handle);
        std::string bytes;
        const auto* data = static_cast<const unsigned char*>(*handle);
        const int32 size = GetMemoryHandleSize(handle);
        for (int32 at = 0; at < size; ++at) bytes += data[at] < 32 ? std::to_string(data[at]) + ":" : std::string(1, char(data[at]));
        FreeMemoryHandle(handle);
        return {answer, bytes};
    }
};

TEST_F(CommaListTest, EntriesAreTrimmedPackedAndBoundAt64Characters) {
    const std::string e64(64, 'x');
    const std::string e65(65, 'y');
    struct Case {
        std::string text;
        int32 answer;
        std::string bytes;
    };
    const Case cases[] = {
        {"a, b,, c, ", 0, "1:a1:b1:c"},
        {"", 0, ""},
        {"  two words  ,x", 0, "9:two words1:x"},
        {e64, 0, "@" + e64},                              // length byte 64 is "@"
        {"ab," + e65, (3 + 65) << 16 | 3, "old"},        // the second entry, ended by the text's end
        {e65 + ",z", 65 << 16 | 0, "old"},               // the first entry, ended by its comma
        {std::string(256, 'w'), 255 << 16 | 0, "old"},    // the 256th character does not fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        const auto [answer, bytes] = Parse(c.text);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(bytes, c.bytes);
    }
    PMString list("a");
    EXPECT_EQ(ParseCommaListToPStrings(list, nullptr), -1);
}
