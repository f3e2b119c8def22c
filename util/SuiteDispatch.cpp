#include "SuiteDispatch.h"

#include "ISelectionManager.h"

SuiteTargetList::SuiteTargetList(const IPMUnknown* abstractSuite, InterfaceID iid) {
    // The target list of the selection manager on the abstract suite's own boss.
    InterfacePtr<ISelectionManager> manager(abstractSuite, UseDefaultIID());
    if (manager) fEntries = manager->GetTargetSuites(iid);
}
