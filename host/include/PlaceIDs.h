// IDs of placing and exporting files: the application's PDF place preferences, the link commands
// and the EPS export settings.
#pragma once

#include "PMTypes.h"

// Commands (data: ILayoutCmdData, LayoutCmds.h).
constexpr ClassID kRelinkCmdBoss{0x7F0A0010};
constexpr ClassID kUpdateLinkCmdBoss{0x7F0A0011};

constexpr InterfaceID IID_IPDFPLACEPREFS{0x7F0A0101};  // on kWorkspaceBoss (IPDFPlacePrefs.h)
constexpr InterfaceID IID_IEPSEXPORTPREFS{0x7F0A0102};  // on kWorkspaceBoss (IEPSExportPrefs.h)
// The application setting 0x250F: the crop and transparent background of the PDF place
// preferences as one two-value setting, on kWorkspaceBoss (IPDFPlacePrefs.h).
constexpr InterfaceID IID_IPDFPLACESETTING{0x250F};

constexpr ImplementationID kPDFPlacePrefsImpl{0x7F0A0201};
constexpr ImplementationID kEPSExportPrefsImpl{0x7F0A0202};
constexpr ImplementationID kPDFPlaceSettingImpl{0x7F0A0203};
