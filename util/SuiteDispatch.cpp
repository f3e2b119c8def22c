#include "SuiteDispatch.h"

#include "ISelectionManager.h"

SuiteTargetList::SuiteTargetList(const IPMUnknown* abstractSuite, InterfaceID iid) {
    // The host keeps one concrete selection at a time: its boss's suite of `iid` is the list.
    InterfacePtr<ISelectionManager> manager(abstractSuite, UseDefaultIID());
    if (!manager) return;
    InterfacePtr<IPMUnknown> concrete(manager->QueryConcreteSelection(iid));
    if (concrete) fEntries.push_back(std::move(concrete));
}
