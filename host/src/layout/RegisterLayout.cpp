// Registration of the host's layout classes, commands and command-file verbs.
#include "LayoutInternal.h"
#include "../StoredFormChecks.h"
#include "../place/PlaceInternal.h"

namespace hostimpl {
void RegisterLayoutClasses() {
    Registry& reg = Registry::Get();
    layout::RegisterLayoutObjects(reg);
    layout::RegisterPageItemData(reg);
    layout::RegisterLayoutCommands(reg);
    layout::RegisterLayoutVerbs();
    layout::RegisterFitting(reg);
    layout::RegisterClipboard(reg);
    RegisterPlaceClasses();
    // What the layout objects say about each other is checked once a whole file is read.
    AddDataBaseCheck(&layout::CheckLayoutAfterRead);
}
}  // namespace hostimpl
