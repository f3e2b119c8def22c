// Event handlers: plug-in code that answers a person's mouse on a widget.
//
// A widget class of a plug-in (derived from a kind's class, named by the view resource's `cls`)
// may add an `IEventHandler`. When a person clicks the widget (a dialog driver's `Press`, the
// command file's "press"), the host hands the click to that handler instead of doing its own
// work; a handler that wants the host's work done calls `CControlEH::LButtonDn`, the host's own
// handling, which presses a button or picture button as a click without a handler does.
//
// Beside it, by number as plug-ins ask for them:
//   1537  a widget's subject (IID_ICONTROLSUBJECT; the same object as IID_ISUBJECT);
//   1538  the two states of a button or picture button (IBooleanControlData, WidgetIDs.h);
//   1622  the values a picture button stands for in its off and on states (IStateValueData),
//         given by the view resource's `offValue` and `onValue`. A handler that hands a value to
//         the widget's subject broadcasts it there as the change, on protocol 1622.
#pragma once

#include "HostAPI.h"
#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "WidgetIDs.h"

constexpr InterfaceID IID_IEVENTHANDLER{0x7F06010C};
constexpr InterfaceID IID_ICONTROLSUBJECT{1537};
constexpr InterfaceID IID_ISTATEVALUEDATA{1622};
constexpr ProtocolID kStateValueProtocol{1622};

// A click: where it fell inside the widget.
struct WidgetEvent {
    PMPoint where;
};

class IEventHandler : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IEVENTHANDLER;
    // The left button went down on the widget; true when handled.
    virtual bool LButtonDn(const WidgetEvent& event) = 0;
};

// The host's control event handler: the base of plug-ins' handlers.
class HOST_API CControlEH : public CPMUnknown<IEventHandler> {
public:
    explicit CControlEH(BossObject* boss) : CPMUnknown<IEventHandler>(boss) {}
    // The host's own handling: a button or picture button is pressed. False for other kinds.
    bool LButtonDn(const WidgetEvent& event) override;
};

// The values of a picture button's two states.
class IStateValueData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISTATEVALUEDATA;
    virtual int32 GetOffValue() const = 0;
    virtual int32 GetOnValue() const = 0;
    virtual void SetValues(int32 offValue, int32 onValue) = 0;
};
