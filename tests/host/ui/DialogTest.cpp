// Dialogs as the test plug-in opens them: modal dialogs answered by handlers and queued answers,
// validation that keeps a dialog open, cancel, a dialog opened from another's apply while idle
// tasks run, muting, and everything released at session end.
#include "../../HostFixture.h"
#include "../testplugin/TestPlugInDialogs.h"
#include "../testplugin/TestPlugInInterfaces.h"

#include "IDialog.h"
#include "IIdleTask.h"
#include "Palettes.h"

namespace {

// Builds the exact text expected for one notification, with the widget in upper-case hex and the
// message in decimal: widget 0x7E0D35 with message 5 gives "heard 0x7E0D35 5". Tests compare it by
// equality, so the format must match what the plug-in logs.
std::string Heard(WidgetID widget, ClassID message) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "heard 0x%X %u", widget.Get(), message.Get());
    return buf;
}

class DialogTest : public HostFixture {
protected:
    // Taking also empties the log, so a later call returns only what came since. Some tests ignore
    // the result just to drop earlier events.
    std::vector<std::string> TakeEvents() {
        InterfacePtr<ITestDialogLog> log(Session(), UseDefaultIID());
        return log->TakeEvents();
    }
    // Opens the example dialog modally; answers whether it was cancelled.
    bool RunExample() {
        InterfacePtr<IDialog> dialog(
            DialogManager::CreateNewDialog(kTestPluginID, kTestExampleDialogRsrc, DialogModality::kModal));
        // An EXPECT with a plain return, because gtest's ASSERT macros work only in functions
        // returning void. A dialog that could not be made counts as cancelled.
        EXPECT_TRUE(dialog) << DialogManager::LastProblem();
        if (!dialog) return true;
        // Opening a modal dialog returns only once it has closed, so handlers and queued answers
        // must be set before this call.
        dialog->Open();
        EXPECT_FALSE(dialog->IsOpen());
        return dialog->WasCancelled();
    }
};

TEST_F(DialogTest, HandlerTypesChecksPicksAndApplySeesItInTheOrderHeard) {
    DialogManager::SetHandler(kTestPluginID, kTestExampleDialogRsrc, [](DialogDriver& d) {
        EXPECT_TRUE(d.Type(kTestNameEdit, "42"));
        EXPECT_TRUE(d.Check(kTestShowBox));
        // Items and rows count from 0: item 2 is the one a queued answer can also name "Three".
        EXPECT_TRUE(d.PickItem(kTestKindDropDown, 2));
        EXPECT_TRUE(d.SelectRows(kTestRowsList, {1}));
        EXPECT_TRUE(d.Ok());
    });
    EXPECT_FALSE(RunExample());
    // The apply entry lists the name, the box, the picked item and the selected row. The OK
    // button's own notification comes before it. The extra parentheses keep the commas in the
    // braces from splitting the macro's arguments.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{
                                "init",
                                Heard(kTestNameEdit, kTextChangeStateMessage),
                                Heard(kTestShowBox, kTrueStateMessage),
                                Heard(kTestKindDropDown, kPopupChangeStateMessage),
                                Heard(kTestRowsList, kListSelectionChangedByUserMessage),
                                Heard(kOKButtonWidgetID, kTrueStateMessage),
                                "apply 42 checked 2 1",
                                "closing",
                            }));
    // An ASSERT, since the next lines index the first entry.
    ASSERT_EQ(DialogManager::Shown().size(), 1u);
    EXPECT_EQ(DialogManager::Shown()[0].outcome, "ok");
    EXPECT_EQ(DialogManager::Shown()[0].rounds, 1);
    EXPECT_TRUE(DialogManager::GetOpenDialogs().empty());
}

TEST_F(DialogTest, ValidationNamingAWidgetKeepsTheDialogOpenWithTheFocusThere) {
    std::vector<WidgetID> focusSeen;
    // The handler is called once per round, counted from 1. A refused OK leaves the dialog open
    // and brings a second round, which finds the focus on the widget that validation named; in the
    // first round no widget has it.
    DialogManager::SetHandler(kTestPluginID, kTestExampleDialogRsrc, [&](DialogDriver& d) {
        focusSeen.push_back(d.Focus());
        if (d.Round() == 1) {
            // True here means that OK could be pressed, not that the dialog closed: validation
            // refuses and the next line still finds it open.
            EXPECT_TRUE(d.Ok());  // the name is empty
            EXPECT_TRUE(d.IsOpen());
            return;
        }
        EXPECT_TRUE(d.Type(kTestNameEdit, "x"));
        EXPECT_TRUE(d.Ok());
    });
    EXPECT_FALSE(RunExample());
    EXPECT_EQ(focusSeen, (std::vector<WidgetID>{kInvalidWidgetID, kTestNameEdit}));
    const std::vector<std::string> events = TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "validate refused"), 1);
    EXPECT_EQ(events.back(), "closing");
    // Apply comes just before the final "closing". Widgets nobody touched report their starting
    // state: unchecked, item 0 and row -1 for no selection.
    EXPECT_EQ(events[events.size() - 2], "apply x unchecked 0 -1");
    EXPECT_EQ(DialogManager::Shown()[0].rounds, 2);
}

// The base validation takes a numeric box's range with both ends included.
TEST_F(DialogTest, BaseValidationRefusesNumbersOutsideTheRangeAtItsEdges) {
    const struct {
        // A std::string with an explicit length, so that the last case keeps all three characters:
        // 5, NUL, 0. Its literal is written in two pieces because "\00" would be read as a single
        // octal escape.
        std::string text;
        bool accepted;
    } cases[] = {{"1", true},      {"10", true}, {" 5", true},  {"0.999", false},
                 {"10.001", false}, {"0", false}, {"", false},   {"5x", false},
                 {"nan", false},    {std::string("5\0" "0", 3), false}};  // a NUL does not end the number
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WidgetID focus;
        DialogManager::SetHandler(kTestPluginID, kTestExampleDialogRsrc, [&](DialogDriver& d) {
            // Only a refused number leads to a second round. It has to cancel, or the dialog would
            // be asked again until the rounds run out.
            if (d.Round() > 1) {
                focus = d.Focus();
                EXPECT_TRUE(d.Cancel());
                return;
            }
            // An empty name is refused by itself, so it is filled in to leave the copies box as
            // the only thing that can fail.
            EXPECT_TRUE(d.Type(kTestNameEdit, "n"));
            EXPECT_TRUE(d.Type(kTestCopiesEdit, c.text));
            EXPECT_TRUE(d.Ok());
        });
        EXPECT_EQ(RunExample(), !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(focus, kTestCopiesEdit);
        }
        TakeEvents();
    }
}

// A tabbed dialog's panels have controllers and observers of their own: all validate before any
// applies, and a person reaches only the panel shown.
TEST_F(DialogTest, ATabbedDialogsPanelsValidateApplyAndCloseWithIt) {
    DialogManager::SetHandler(kTestPluginID, kTestTabbedDialogRsrc, [](DialogDriver& d) {
        if (d.Round() == 1) {
            EXPECT_FALSE(d.Type(kTestTabTwoEdit, "bad"));  // its panel is not shown
            EXPECT_EQ(d.LastProblem(), "widget 0x7E0D35 is hidden");
            // Panels count from 0, so this shows the second one, and the same typing that was just
            // refused now works.
            EXPECT_TRUE(d.ShowPanel(kTestTabs, 1));
            EXPECT_TRUE(d.Type(kTestTabTwoEdit, "bad"));
            EXPECT_TRUE(d.Ok());
            return;
        }
        EXPECT_EQ(d.Focus(), kTestTabTwoEdit);
        // The second panel is still shown after the refusal, so typing reaches it without another
        // ShowPanel.
        EXPECT_TRUE(d.Type(kTestTabTwoEdit, "fine"));
        EXPECT_TRUE(d.Ok());
    });
    InterfacePtr<IDialog> dialog(
        DialogManager::CreateNewDialog(kTestPluginID, kTestTabbedDialogRsrc, DialogModality::kModal));
    dialog->Open();
    EXPECT_FALSE(dialog->WasCancelled());
    // "apply one" comes only after "refused": the first panel was not applied in the round where
    // the second failed. On closing, both observers detach before either controller logs
    // "closing".
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{
                                "0x7E0D32 init", "0x7E0D33 init", "0x7E0D32 attach", "0x7E0D33 attach",
                                "0x7E0D33 refused", "0x7E0D32 apply one", "0x7E0D33 apply fine",
                                "0x7E0D32 detach", "0x7E0D33 detach", "0x7E0D32 closing", "0x7E0D33 closing"}));
}

TEST_F(DialogTest, CancelRunsTheCancelledHookAndNeverApply) {
    DialogManager::SetHandler(kTestPluginID, kTestExampleDialogRsrc, [](DialogDriver& d) {
        EXPECT_TRUE(d.Type(kTestNameEdit, "42"));
        EXPECT_TRUE(d.Cancel());
    });
    EXPECT_TRUE(RunExample());
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"init", Heard(kTestNameEdit, kTextChangeStateMessage),
                                                      "cancelled", "closing"}));
    EXPECT_EQ(DialogManager::Shown()[0].outcome, "cancelled");
}

TEST_F(DialogTest, AModalDialogOpensFromAnotherOnesApplyWhileIdleTasksRun) {
    InterfacePtr<ITestDialogLog> log(Session(), UseDefaultIID());
    log->SetConfirmOnApply(true);
    InterfacePtr<ITestService> service(Session(), UseDefaultIID());
    InterfacePtr<IIdleTask> task(Session(), IID_ITESTIDLEA);
    // With a delay of 0 the task is due at once and runs before the first answer is asked for,
    // which the check on runsBeforeConfirm relies on.
    task->InstallTask(0);

    DialogManager::SetHandler(kTestPluginID, kTestExampleDialogRsrc, [](DialogDriver& d) {
        EXPECT_TRUE(d.Type(kTestNameEdit, "42"));
        EXPECT_TRUE(d.Ok());
    });
    // Counts the whole log afresh at each call. The log is not emptied here, so the checks compare
    // differences between counts, not totals.
    auto runsOfA = [&] { return std::count(service->Log().begin(), service->Log().end(), "A"); };
    const auto runsBefore = runsOfA();
    std::ptrdiff_t runsBeforeConfirm = 0;
    DialogManager::SetHandler(kTestPluginID, kTestConfirmDialogRsrc, [&](DialogDriver& d) {
        EXPECT_EQ(DialogManager::GetOpenDialogs().size(), 2u);  // the example is still open under it
        runsBeforeConfirm = runsOfA();
        d.Idle(1000);  // task A runs every 500 ms
        // Idling 1000 ms at one run every 500 ms gives two more runs.
        EXPECT_EQ(runsOfA(), runsBeforeConfirm + 2);
        EXPECT_TRUE(d.Ok());
    });
    EXPECT_FALSE(RunExample());
    EXPECT_EQ(runsBeforeConfirm, runsBefore + 1);  // the first answer came after the due task ran
    const std::vector<std::string> events = TakeEvents();
    // "confirm ok" lies between the example's "apply" and "closing", so the inner dialog was
    // finished before the outer one closed.
    EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
              (std::vector<std::string>{"apply 42 unchecked 0 -1", "confirm ok", "closing"}));
    ASSERT_EQ(DialogManager::Shown().size(), 2u);
    // The confirm dialog closed first but stands second: entries follow the order of opening.
    EXPECT_EQ(DialogManager::Shown()[1].rsrcID, kTestConfirmDialogRsrc);
    EXPECT_EQ(DialogManager::Shown()[1].outcome, "ok");
    task->UninstallTask();
}

TEST_F(DialogTest, AHandlerThatNeverClosesTheDialogIsGivenUpAfterTheLastRound) {
    int32 rounds = 0;
    // Doing nothing leaves the dialog open each time. The variable is overwritten in every round
    // and ends with the number of the last one.
    DialogManager::SetHandler(kTestPluginID, kTestExampleDialogRsrc, [&](DialogDriver& d) { rounds = d.Round(); });
    EXPECT_TRUE(RunExample());
    EXPECT_EQ(rounds, DialogManager::kMaxRounds);
    EXPECT_EQ(DialogManager::Shown()[0].outcome, "left open");
    // The two hundreds differ in meaning: the first is the dialog's resource number, the second
    // the count of rounds.
    EXPECT_EQ(HostSession::TakeStrictViolations(),
              (std::vector<std::string>{"modal dialog 0x7E0000:100 was left open after 100 answers: cancelled"}));
}

TEST_F(DialogTest, QueuedAnswersSetWidgetsAsThePersonWouldAndComeBeforeTheHandler) {
    // Each value is text read according to its widget: "on" for a box, an item's name for the
    // drop-down, a row number for the list. The closing true presses OK.
    DialogManager::QueueAnswer(kTestPluginID, kTestExampleDialogRsrc,
                               {{{kTestNameEdit, "7"}, {kTestShowBox, "on"}, {kTestKindDropDown, "Three"},
                                 {kTestRowsList, "2"}},
                                true});
    bool handlerRan = false;
    DialogManager::SetHandler(kTestPluginID, kTestExampleDialogRsrc, [&](DialogDriver& d) {
        handlerRan = true;
        EXPECT_TRUE(d.Cancel());
    });
    EXPECT_FALSE(RunExample());
    EXPECT_FALSE(handlerRan);
    const std::vector<std::string> events = TakeEvents();
    EXPECT_EQ(events[events.size() - 2], "apply 7 checked 2 2");
    // A queued answer serves one opening only.
    EXPECT_TRUE(RunExample());  // the queue is empty: the handler answers
    EXPECT_TRUE(handlerRan);
}

TEST_F(DialogTest, AModalDialogWithoutAnAnswerIsCancelledAndFailsAStrictSession) {
    EXPECT_TRUE(RunExample());
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"init", "cancelled", "closing"}));
    EXPECT_EQ(DialogManager::Shown()[0].outcome, "no answer");
    const std::vector<std::string> violations = HostSession::TakeStrictViolations();
    // The next line indexes the first violation, so a wrong count must stop the test here.
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_NE(violations[0].find("modal dialog 0x7E0000:100 found no answer"), std::string::npos) << violations[0];
}

TEST_F(DialogTest, AnAnswerThatCannotBeGivenCancelsTheDialogWithAClearMessage) {
    const struct {
        WidgetID widget;
        const char* value;
        const char* why;
    } cases[] = {
        {WidgetID(0x7E0DFF), "1", "has no widget 0x7E0DFF"},
        {kTestKindDropDown, "3", "has no item 3"},  // one past the last item
        {kTestShowBox, "maybe", "takes on, off or mixed"},
        {kTestRowsList, "0,1", "one row at a time"},
        {kTestRowsList, "3", "has no row 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Queued under a default PluginID, the answer still reaches the dialog opened with
        // kTestPluginID. It asks for OK, but the value that cannot be given turns the outcome into
        // a cancel.
        DialogManager::QueueAnswer(PluginID(), kTestExampleDialogRsrc, {{{c.widget, c.value}}, true});
        EXPECT_TRUE(RunExample());
        EXPECT_NE(DialogManager::LastProblem().find(c.why), std::string::npos) << DialogManager::LastProblem();
        // Taking the violations also clears them, so each case counts just its own.
        EXPECT_EQ(HostSession::TakeStrictViolations().size(), 1u);
        TakeEvents();
    }
}

TEST_F(DialogTest, ADialogResourceNoPlugInHasIsRefusedWithAMessage) {
    EXPECT_EQ(DialogManager::CreateNewDialog(kTestPluginID, 999, DialogModality::kModal), nullptr);
    EXPECT_EQ(DialogManager::LastProblem(), "no loaded plug-in has dialog resource 0x7E0000:999");
    // A palette's resource is no dialog's.
    EXPECT_EQ(DialogManager::CreateNewDialog(kTestPluginID, kTestPaletteRsrc, DialogModality::kModal), nullptr);
}

TEST_F(DialogTest, MutedChangesNotifyNothingAndUnmutedOnesNotifyOnceEach) {
    InterfacePtr<IDialog> dialog(
        DialogManager::CreateNewDialog(kTestPluginID, kTestExampleDialogRsrc, DialogModality::kModeless));
    // A modeless dialog's Open returns with the dialog still open, so the test works the widgets
    // itself through a DialogDriver.
    dialog->Open();
    ASSERT_TRUE(dialog->IsOpen());
    DialogDriver driver(dialog);
    IControlView* name = driver.FindWidget(kTestNameEdit);
    InterfacePtr<ITextControlData> text(name, UseDefaultIID());
    InterfacePtr<IDropDownListController> kind(driver.FindWidget(kTestKindDropDown), UseDefaultIID());
    // Drops what opening logged, so that the checks below see only the changes made here.
    TakeEvents();

    name->SetMuted(true);
    text->SetString(PMString("a"));
    EXPECT_TRUE(driver.Type(kTestNameEdit, "b"));
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(text->GetString().GetUTF8String(), "b");  // the change is made, only not told
    int32 start = -1, end = -1;
    text->GetSelection(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 1));  // typing leaves the insertion point at the end
    // The end is cut to the text's length: for the one character "b", 32767 becomes 1.
    text->SetSelection(0, 32767);                                  // select all
    text->GetSelection(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 1));

    name->SetMuted(false);
    // Five calls follow and two notify: "b" to "c", and the first Select(1), which moves the
    // choice from item 0. The repeats change nothing, and "d" is set with notifying turned off.
    text->SetString(PMString("c"));
    text->SetString(PMString("c"));         // the same text again is no change
    text->SetString(PMString("d"), false);  // asked not to tell
    EXPECT_TRUE(kind->Select(1));
    EXPECT_TRUE(kind->Select(1));
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{Heard(kTestNameEdit, kTextChangeStateMessage),
                                                      Heard(kTestKindDropDown, kPopupChangeStateMessage)}));
    dialog->Close(false);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"closing"}));
}

// Everything shown is released when the session ends: an open modeless dialog is closed and a
// shown palette let go, and no object outlives the session.
TEST_F(DialogTest, EverythingShownIsReleasedAtSessionEnd) {
    {
        // The block ends this pointer's hold on the dialog before the session stops; the dialog
        // stays open without it, as the count of open dialogs below shows.
        InterfacePtr<IDialog> dialog(
            DialogManager::CreateNewDialog(kTestPluginID, kTestExampleDialogRsrc, DialogModality::kModeless));
        dialog->Open();
    }
    ASSERT_TRUE(PaletteManager::ShowPalette(kTestPalettePanel));
    EXPECT_EQ(DialogManager::GetOpenDialogs().size(), 1u);
    EXPECT_GT(HostSession::GetLiveBossCount(), 1);
    // Stopped by hand so that the counts can be checked afterwards. From here on only static
    // queries are used, as the session's objects are gone.
    StopSession();
    EXPECT_EQ(HostSession::GetLiveBossCount(), 0);
    EXPECT_TRUE(DialogManager::GetOpenDialogs().empty());
    EXPECT_TRUE(PaletteManager::ListPalettes().empty());
}

}  // namespace
