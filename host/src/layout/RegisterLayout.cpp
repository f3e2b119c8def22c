// Registration of the host's layout classes.
#include "../HostInternal.h"

namespace hostimpl {
void RegisterLayoutClasses() {}
}  // namespace hostimpl
