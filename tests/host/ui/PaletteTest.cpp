// Palettes: shown, hidden, found and listed, their observer attached while shown, their widgets
// keeping their state while hidden; and the command file's palette verbs.
#include "../../HostFixture.h"
#include "../testplugin/TestPlugInDialogs.h"
#include "../testplugin/TestPlugInInterfaces.h"

#include "CommandFile.h"
#include "IEventHandler.h"
#include "ISubject.h"
#include "Palettes.h"

#include <sstream>

namespace {

// Fixture for the palette tests. The plug-in's palette code and widgets write short text events to
// a log on the session, and the tests compare that log with exact lists, so a missing, extra or
// reordered notification fails them.
class PaletteTest : public HostFixture {
protected:
    // Taking the events also empties the log, so each comparison covers only what happened since
    // the previous call.
    std::vector<std::string> TakeEvents() {
        InterfacePtr<ITestDialogLog> log(Session(), UseDefaultIID());
        return log->TakeEvents();
    }
    // Replaces out with this run's text alone and returns the result code separately, so a test
    // can check a failing command's code and its message.
    ErrorCode Run(const std::string& text, std::string& out) {
        std::ostringstream stream;
        const ErrorCode result = CommandFile::RunText(text, stream);
        out = stream.str();
        return result;
    }
};

TEST_F(PaletteTest, ShowHideFindAndListKeepTheWidgetsAndAttachTheObserverWhileShown) {
    // Needs a start with no palette built, whatever ran before: the list holds a palette from its
    // first showing on, hidden or not.
    EXPECT_TRUE(PaletteManager::ListPalettes().empty());
    EXPECT_EQ(PaletteManager::FindPaletteWidget(kTestPalettePanel, kTestPaletteProgress), nullptr);  // not built
    ASSERT_TRUE(PaletteManager::ShowPalette(kTestPalettePanel));
    ASSERT_TRUE(PaletteManager::ShowPalette(kTestPalettePanel));  // already shown: attached once
    EXPECT_TRUE(PaletteManager::IsShown(kTestPalettePanel));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"palette attach"}));

    // This pointer is used again after the hide below, which relies on hiding to leave the widgets
    // alive.
    IControlView* button = PaletteManager::FindPaletteWidget(kTestPalettePanel, kTestPaletteButton);
    InterfacePtr<IBooleanControlData>(button, UseDefaultIID())->Select();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"palette heard 0x7E0D43 1896"}));
    InterfacePtr<IProgressBarControlData> bar(PaletteManager::FindPaletteWidget(kTestPalettePanel, kTestPaletteProgress),
                                              UseDefaultIID());
    // A new bar starts at 0, as the dump in the last test shows, so reading 5 after the second
    // showing proves the palette was not rebuilt.
    bar->SetValue(5);

    EXPECT_TRUE(PaletteManager::HidePalette(kTestPalettePanel));
    EXPECT_FALSE(PaletteManager::IsShown(kTestPalettePanel));
    InterfacePtr<IBooleanControlData>(button, UseDefaultIID())->Select();  // nobody listens now
    // One comparison covers both steps: the hide logs the detach, and the button press after it
    // adds nothing.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"palette detach"}));
    const std::vector<PaletteInfo> list = PaletteManager::ListPalettes();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].plugin, kTestPluginID);
    EXPECT_EQ(list[0].rsrcID, kTestPaletteRsrc);
    EXPECT_FALSE(list[0].shown);

    ASSERT_TRUE(PaletteManager::ShowPalette(kTestPalettePanel));
    EXPECT_EQ(bar->GetValue(), 5);  // the same palette again, not a new one
    InterfacePtr<IControlView> panel(PaletteManager::QueryPalette(kTestPalettePanel));
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(panel->GetTitle().GetUTF8String(), "Test Palette");

    // An ID that belongs to no palette is an ordinary failure for all three calls: false, false
    // and null.
    EXPECT_FALSE(PaletteManager::ShowPalette(WidgetID(0x7E0DFF)));
    EXPECT_FALSE(PaletteManager::HidePalette(WidgetID(0x7E0DFF)));
    EXPECT_EQ(PaletteManager::QueryPalette(WidgetID(0x7E0DFF)), nullptr);
}

// A widget class of a plug-in with an event handler gets the person's click; the host presses the
// button only when the handler leaves the click to it, and a declined click is reported.
TEST_F(PaletteTest, APictureButtonsClickGoesToItsEventHandler) {
    ASSERT_TRUE(PaletteManager::ShowPalette(kTestPalettePanel));
    // Drops the attach event from the showing, so the next comparison starts at the click.
    TakeEvents();
    IControlView* picture = PaletteManager::FindPaletteWidget(kTestPalettePanel, kTestPalettePicture);
    ASSERT_NE(picture, nullptr);
    InterfacePtr<IStateValueData> values(picture, UseDefaultIID());
    ASSERT_TRUE(values);
    EXPECT_EQ(values->GetOffValue(), 3);
    EXPECT_EQ(values->GetOnValue(), 7);
    // Asking by the default ID and by the explicit one must reach the same interface on the
    // widget.
    InterfacePtr<ISubject> subject(picture, UseDefaultIID());
    InterfacePtr<ISubject> byNumber(picture, IID_ICONTROLSUBJECT);
    EXPECT_EQ(subject.get(), byNumber.get());
    InterfacePtr<IBooleanControlData> state(picture, UseDefaultIID());

    std::string why;
    EXPECT_TRUE(WidgetUtils::SetFromText(picture, "press", why)) << why;
    // The order matters: the handler sees the click first, and the palette's observer hears of the
    // change after it.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"picture click", "palette heard 0x7E0D44 1896"}));
    EXPECT_TRUE(state->IsSelected());

    EXPECT_FALSE(WidgetUtils::SetFromText(picture, "press", why));
    EXPECT_NE(why.find("event handler"), std::string::npos) << why;
    // The handler saw this click too, but no change reached the observer; the button stays
    // selected from the first press.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"picture click"}));
    EXPECT_TRUE(state->IsSelected());

    // A widget of the host's own class has no handler: the click presses it.
    EXPECT_TRUE(WidgetUtils::SetFromText(PaletteManager::FindPaletteWidget(kTestPalettePanel, kTestPaletteButton), "press", why));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"palette heard 0x7E0D43 1896"}));
}

TEST_F(PaletteTest, TheCommandFileShowsHidesDumpsAndListsPalettes) {
    std::string out;
    // Showing prints nothing itself, so the whole output is the one line from the listing.
    ASSERT_EQ(Run("palette show 0x7E0D40\npalettes\n", out), kSuccess) << out;
    EXPECT_EQ(out, "palette 0x7E0D40 0x7E0000:200 shown\n");
    // A separate run still finds the palette, because its state outlives the command text that
    // showed it.
    ASSERT_EQ(Run("palette dump 0x7E0D40\n", out), kSuccess) << out;
    EXPECT_EQ(out,
              "panel 0x7E0D40 \"Test Palette\"\n"
              "  tree-view 0x7E0D41\n"
              "  progress-bar 0x7E0D42 value=0 range 0..10\n"
              "  button 0x7E0D43 \"Refresh\"\n"
              "  picture-button 0x7E0D44\n");
    ASSERT_EQ(Run("palette hide 0x7E0D40\npalettes\n", out), kSuccess) << out;
    EXPECT_EQ(out, "palette 0x7E0D40 0x7E0000:200 hidden\n");

    EXPECT_NE(Run("palette show 0x7E0DFF\n", out), kSuccess);
    EXPECT_NE(out.find("no loaded plug-in has palette 0x7E0DFF"), std::string::npos) << out;
    // The panel ID is valid here, so the usage message can only come from the unknown verb.
    EXPECT_NE(Run("palette blink 0x7E0D40\n", out), kSuccess);
    EXPECT_NE(out.find("usage: palette show|hide|dump PANEL"), std::string::npos) << out;
    // Empties the log of the events that showing and hiding left behind.
    TakeEvents();
}

}  // namespace
