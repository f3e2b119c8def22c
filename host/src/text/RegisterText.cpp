// Registration of the host's text classes.
#include "../HostInternal.h"

namespace hostimpl {
void RegisterTextClasses() {}
}  // namespace hostimpl
