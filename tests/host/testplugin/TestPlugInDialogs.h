// The test plug-in's example dialogs and palette, and the log through which tests read what their
// controllers and observers saw (`ITestDialogLog` on the session).
#pragma once

#include "IPMUnknown.h"
#include "WidgetIDs.h"

#include <string>
#include <vector>

constexpr ClassID kTestExampleDialogBoss{0x7E0D01};
constexpr ClassID kTestPaletteBoss{0x7E0D02};
constexpr InterfaceID IID_ITESTDIALOGLOG{0x7E0D03};
constexpr ImplementationID kTestExampleControllerImpl{0x7E0D04};
constexpr ImplementationID kTestExampleObserverImpl{0x7E0D05};
constexpr ImplementationID kTestPaletteObserverImpl{0x7E0D06};
constexpr ImplementationID kTestDialogLogImpl{0x7E0D07};
constexpr ClassID kTestPanelBoss{0x7E0D08};
constexpr ImplementationID kTestPanelControllerImpl{0x7E0D09};
constexpr ImplementationID kTestPanelObserverImpl{0x7E0D0A};
// A dialog-creator service (IDialogCreator) that makes the tabbed dialog, modal.
constexpr ServiceID kTestTabbedDialogService{0x7E0D0B};
constexpr ClassID kTestTabbedDialogCreatorBoss{0x7E0D0B};
constexpr ImplementationID kTestTabbedDialogCreatorImpl{0x7E0D0B};
// The palette's picture button: a class of its own with an event handler (IEventHandler.h).
constexpr ClassID kTestPictureButtonBoss{0x7E0D0C};
constexpr ImplementationID kTestPictureButtonEHImpl{0x7E0D0D};

// Resources: the example dialog, the confirmation its apply may open, the palette.
constexpr int32 kTestExampleDialogRsrc = 100;
constexpr int32 kTestConfirmDialogRsrc = 101;
constexpr int32 kTestTabbedDialogRsrc = 102;
constexpr int32 kTestPaletteRsrc = 200;

// Widgets of the example dialog.
constexpr WidgetID kTestExampleDialogWidget{0x7E0D10};
constexpr WidgetID kTestNameEdit{0x7E0D11};     // text edit box; empty is refused by validation
constexpr WidgetID kTestShowBox{0x7E0D12};      // check box
constexpr WidgetID kTestKindDropDown{0x7E0D13}; // "One", "Two", "Three"
constexpr WidgetID kTestRowsList{0x7E0D14};     // three rows "Alpha", "Beta", "Gamma" (data 1, 2, 3)
constexpr WidgetID kTestRowText{0x7E0D15};      // the list's text column
constexpr WidgetID kTestCopiesEdit{0x7E0D16};   // numeric edit box, 1 to 10
constexpr WidgetID kTestConfirmDialogWidget{0x7E0D20};
// Widgets of the tabbed dialog: a panel set of two panels of their own class, each with a text
// box that its panel's controller refuses when it says "bad".
constexpr WidgetID kTestTabbedDialogWidget{0x7E0D30};
constexpr WidgetID kTestTabs{0x7E0D31};
constexpr WidgetID kTestTabOne{0x7E0D32};
constexpr WidgetID kTestTabTwo{0x7E0D33};
constexpr WidgetID kTestTabOneEdit{0x7E0D34};
constexpr WidgetID kTestTabTwoEdit{0x7E0D35};
// Widgets of the palette.
constexpr WidgetID kTestPalettePanel{0x7E0D40};
constexpr WidgetID kTestPaletteTree{0x7E0D41};
constexpr WidgetID kTestPaletteProgress{0x7E0D42};
constexpr WidgetID kTestPaletteButton{0x7E0D43};
// Picture button of the palette: values 3 (off) and 7 (on).
constexpr WidgetID kTestPalettePicture{0x7E0D44};

// The example dialog's controller logs "init", "validate refused", "apply NAME SHOW KIND ROW",
// "cancelled" and "closing"; its observer logs "heard WIDGET MESSAGE" (hex) for the name box, the
// check box, the drop-down, the list box and the OK button. The tabbed dialog's panels log
// "PANEL init", "PANEL refused", "PANEL apply TEXT", "PANEL cancelled", "PANEL closing" (their
// controllers) and "PANEL attach", "PANEL detach" (their observers). The palette's observer logs
// "palette attach", "palette detach" and "palette heard WIDGET MESSAGE" for its button and its
// picture button. The picture button's event handler logs "picture click" and leaves the click to
// the host's own handling while the button is off; once it is on it declines the click.
class ITestDialogLog : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITESTDIALOGLOG;
    virtual std::vector<std::string> TakeEvents() = 0;
    // The example dialog's apply opens the confirmation dialog modally and logs
    // "confirm ok" or "confirm cancelled".
    virtual void SetConfirmOnApply(bool confirm) = 0;
};
