/*
 * Flips the button's selected state on a click, then sends the value of the state just entered,
 * carried as a ClassID, to the control's subject as a change.
 */
#include "PictureWidgetEH.h"

#include "ISubject.h"
#include "IWidgets.h"

bool PicIcoPictureWidgetEH::LButtonDn(const WidgetEvent& event) {
    InterfacePtr<IBooleanControlData> state(this, UseDefaultIID());
    InterfacePtr<IStateValueData> values(this, UseDefaultIID());
    if (!state || !values) return CControlEH::LButtonDn(event);

    int32 value = 0;
    if (state->IsSelected()) {
        state->Deselect(true);
        value = values->GetOffValue();
    } else {
        state->Select(true);
        value = values->GetOnValue();
    }
    InterfacePtr<ISubject> subject(this, IID_ICONTROLSUBJECT);
    if (!subject) return CControlEH::LButtonDn(event);
    // A value of 0 still switches the button, but no change is sent.
    if (value != 0) {
        InterfacePtr<IControlView> view(this, UseDefaultIID());
        subject->Change(ClassID(static_cast<uint32>(value)), kStateValueProtocol, view.get());
    }
    return true;
}
