// Registration of the host's workspace classes.
#include "../HostInternal.h"

namespace hostimpl {
void RegisterWorkspaceClasses() {}
}  // namespace hostimpl
