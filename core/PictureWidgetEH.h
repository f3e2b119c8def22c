// The event handler of the plug-in's two-state picture buttons (PicIcoPictureWidgetEH): a click
// switches the button to its other state and hands the value that state stands for, when it is
// not 0, to the button's subject, where the panel's observer hears it as the change (protocol
// 1622). A button lacking its state or value data, or its subject, is left to the host's own
// handling of a click.
#pragma once

#include "IEventHandler.h"

constexpr ImplementationID kPicIcoPictureWidgetEHImpl{0x1B9E28};
// The picture button class of the plug-in's panels (derived from the host's picture button).
constexpr ClassID kPicIcoPictureWidgetBoss{0x1B9E28};

class PicIcoPictureWidgetEH : public CControlEH {
public:
    explicit PicIcoPictureWidgetEH(BossObject* boss) : CControlEH(boss) {}
    bool LButtonDn(const WidgetEvent& event) override;
};
