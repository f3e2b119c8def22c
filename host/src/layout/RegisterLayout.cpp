// Registration of the host's layout classes, commands and command-file verbs.
#include "LayoutInternal.h"

namespace hostimpl {
void RegisterLayoutClasses() {
    Registry& reg = Registry::Get();
    layout::RegisterLayoutObjects(reg);
    layout::RegisterPageItemData(reg);
    layout::RegisterLayoutCommands(reg);
    layout::RegisterLayoutVerbs();
}
}  // namespace hostimpl
