// Registration of the host's workspace classes: workspaces, styles, swatches, preferences, the
// commands that make styles and swatches, the selection, and the area's command-file verbs.
#include "WorkspaceInternal.h"

namespace hostimpl {
void RegisterWorkspaceClasses() {
    RegisterWorkspaceObjects();
    RegisterWorkspaceCommands();
    RegisterSelection();
    RegisterWorkspaceVerbs();
}
}  // namespace hostimpl
