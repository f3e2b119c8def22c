// IDs of placing files: the application's PDF place preferences and the link commands.
#pragma once

#include "PMTypes.h"

// Commands (data: ILayoutCmdData, LayoutCmds.h).
constexpr ClassID kRelinkCmdBoss{0x7F0A0010};
constexpr ClassID kUpdateLinkCmdBoss{0x7F0A0011};

constexpr InterfaceID IID_IPDFPLACEPREFS{0x7F0A0101};  // on kWorkspaceBoss (IPDFPlacePrefs.h)

constexpr ImplementationID kPDFPlacePrefsImpl{0x7F0A0201};
