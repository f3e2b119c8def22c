// The session workspace kept between sessions. Not part of the public SDK.
//
// The persistent interfaces of the session workspace (the host's application preferences and the
// session-wide add-ins of plug-ins) are written at session end into "Host Defaults.pmhws" in the
// user data folder, and read at the next start before the start-up services run. See
// docs/formats.md for the file.
#pragma once

#include "PMTypes.h"

#include <string>

namespace hostimpl {

// The file's path; empty when the session has no user data folder.
std::string SessionWorkspaceFilePath();
// Reads the file into the session workspace. A missing file leaves the defaults; a damaged or
// foreign one is refused with a warning alert, the defaults are used and the file is renamed
// aside (kept in place, and then never overwritten, when it cannot be renamed).
void LoadSessionWorkspace();
// Writes the session workspace; a failure is reported with a warning alert and returned.
[[nodiscard]] ErrorCode SaveSessionWorkspace();

}  // namespace hostimpl
