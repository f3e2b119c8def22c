// IDs of the host's widgets, dialogs and palettes: classes, interfaces, implementations, the
// protocols widgets broadcast on and the messages they send.
//
// Where the plug-ins name a widget constant by its number (the two-state protocol 1538, the
// tri-state protocol 1579, the list-box protocol 1540, the drop-down protocol 1591, the messages
// 1895, 1896, 1899, 1900 and 1909, the OK and Cancel buttons 1538 and 1539), the host uses that
// number. The interface of a protocol is the protocol's number, so an observer attaches under the
// interface ID of the data it watches. Everything else lies in 0x7F06xxxx.
#pragma once

#include "PMTypes.h"

// Widget classes, one per kind; all derive from kWidgetBoss. A view resource may name a class of
// its own that derives from the kind's class.
constexpr ClassID kWidgetBoss{0x7F060001};
constexpr ClassID kPanelWidgetBoss{0x7F060002};
constexpr ClassID kStaticTextWidgetBoss{0x7F060003};
constexpr ClassID kTextEditBoxWidgetBoss{0x7F060004};
constexpr ClassID kNumericEditBoxWidgetBoss{0x7F060005};
constexpr ClassID kCheckBoxWidgetBoss{0x7F060006};
constexpr ClassID kRadioClusterWidgetBoss{0x7F060007};
constexpr ClassID kRadioButtonWidgetBoss{0x7F060008};
constexpr ClassID kButtonWidgetBoss{0x7F060009};
constexpr ClassID kDropDownListWidgetBoss{0x7F06000A};
constexpr ClassID kListBoxWidgetBoss{0x7F06000B};
constexpr ClassID kTreeViewWidgetBoss{0x7F06000C};
constexpr ClassID kPictureWidgetBoss{0x7F06000D};
constexpr ClassID kPictureButtonWidgetBoss{0x7F06000E};
constexpr ClassID kProgressBarWidgetBoss{0x7F06000F};
constexpr ClassID kGroupFrameWidgetBoss{0x7F060010};
constexpr ClassID kPanelSetWidgetBoss{0x7F060011};
// Dialogs and palettes: a plug-in's dialog class derives from kDialogBoss and adds its
// controller (IID_IDIALOGCONTROLLER) and observer (IID_IWIDGETOBSERVER); a palette class derives
// from kPaletteBoss and may add an observer.
constexpr ClassID kDialogBoss{0x7F060020};
constexpr ClassID kPaletteBoss{0x7F060021};

// Interfaces
constexpr InterfaceID IID_ICONTROLVIEW{0x7F060101};
constexpr InterfaceID IID_IPANELCONTROLDATA{0x7F060102};
constexpr InterfaceID IID_ITEXTCONTROLDATA{0x7F060103};
constexpr InterfaceID IID_ITEXTVALUE{0x7F060104};
constexpr InterfaceID IID_IBOOLEANCONTROLDATA{1538};
constexpr InterfaceID IID_ITRISTATECONTROLDATA{1579};
constexpr InterfaceID IID_ILISTBOXCONTROLLER{1540};
constexpr InterfaceID IID_IDROPDOWNLISTCONTROLLER{1591};
constexpr InterfaceID IID_ITREEVIEWCONTROLLER{0x7F060105};
constexpr InterfaceID IID_IPROGRESSBARCONTROLDATA{0x7F060106};
constexpr InterfaceID IID_IPANELSWITCHDATA{0x7F060107};
constexpr InterfaceID IID_IDIALOG{0x7F060108};
constexpr InterfaceID IID_IDIALOGCONTROLLER{0x7F060109};
constexpr InterfaceID IID_IWIDGETOBSERVER{0x7F06010A};
constexpr InterfaceID IID_IDIALOGCREATOR{0x7F06010B};

// Protocols: the interface of the data that changed.
constexpr ProtocolID kBooleanControlProtocol{1538};
constexpr ProtocolID kTriStateControlProtocol{1579};
constexpr ProtocolID kListBoxProtocol{1540};
constexpr ProtocolID kDropDownListProtocol{1591};
constexpr ProtocolID kTextControlProtocol{0x7F060103};
constexpr ProtocolID kTreeViewProtocol{0x7F060105};
constexpr ProtocolID kProgressBarProtocol{0x7F060106};
constexpr ProtocolID kPanelSwitchProtocol{0x7F060107};

// Messages (the change a subject broadcasts; observers receive them as `theChange`).
constexpr ClassID kFalseStateMessage{1895};     // a button or box switched off
constexpr ClassID kTrueStateMessage{1896};      // a button pressed, a box or radio button switched on
constexpr ClassID kUnknownStateMessage{1897};   // a tri-state box set to mixed
constexpr ClassID kListSelectionChangedMessage{1899};        // selection changed by code
constexpr ClassID kListSelectionChangedByUserMessage{1900};  // selection changed by the person
constexpr ClassID kPopupChangeStateMessage{1909};            // drop-down selection changed
constexpr ClassID kTextChangeStateMessage{0x7F060201};       // an edit box's text changed
constexpr ClassID kTreeSelectionChangedMessage{0x7F060202};
constexpr ClassID kProgressValueChangedMessage{0x7F060203};
constexpr ClassID kPanelSwitchedMessage{0x7F060204};

// The default buttons of every dialog.
constexpr WidgetID kOKButtonWidgetID{1538};
constexpr WidgetID kCancelButtonWidgetID{1539};
constexpr WidgetID kInvalidWidgetID{};

// Implementations the host registers for its widgets and dialogs.
constexpr ImplementationID kControlViewImpl{0x7F060301};
constexpr ImplementationID kPanelControlDataImpl{0x7F060302};
constexpr ImplementationID kTextControlDataImpl{0x7F060303};
constexpr ImplementationID kTextValueImpl{0x7F060304};
constexpr ImplementationID kBooleanControlDataImpl{0x7F060305};
constexpr ImplementationID kTriStateControlDataImpl{0x7F060306};
constexpr ImplementationID kListBoxControllerImpl{0x7F060307};
constexpr ImplementationID kDropDownListControllerImpl{0x7F060308};
constexpr ImplementationID kTreeViewControllerImpl{0x7F060309};
constexpr ImplementationID kProgressBarControlDataImpl{0x7F06030A};
constexpr ImplementationID kPanelSwitchDataImpl{0x7F06030B};
constexpr ImplementationID kDialogImpl{0x7F06030C};
constexpr ImplementationID kStateValueDataImpl{0x7F06030D};  // IEventHandler.h
