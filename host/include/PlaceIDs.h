// IDs of placing and exporting files: the application's PDF place preferences, the link commands
// and the EPS export settings.
#pragma once

#include "PMTypes.h"

// Commands (data: ILayoutCmdData, LayoutCmds.h).
constexpr ClassID kRelinkCmdBoss{0x7F0A0010};
constexpr ClassID kUpdateLinkCmdBoss{0x7F0A0011};

constexpr InterfaceID IID_IPDFPLACEPREFS{0x7F0A0101};  // on kWorkspaceBoss (IPDFPlacePrefs.h)
constexpr InterfaceID IID_IEPSEXPORTPREFS{0x7F0A0102};  // on kWorkspaceBoss (IEPSExportPrefs.h)

constexpr ImplementationID kPDFPlacePrefsImpl{0x7F0A0201};
constexpr ImplementationID kEPSExportPrefsImpl{0x7F0A0202};
