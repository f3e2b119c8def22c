// The host's subject implementation: any boss that aggregates it can be observed.
#include "HostInternal.h"
#include "ISubject.h"

#include <algorithm>

namespace {

// Keeps a list of observers and passes each change on to those attached for its protocol. An
// attachment is identified by observer, protocol and observer interface ID together, so one
// observer may be listed several times. The list holds plain pointers and takes no reference here,
// so an observer must detach before it goes away.
struct Attachment {
    IObserver* observer;
    ProtocolID protocol;
    InterfaceID observerIID;
    bool operator==(const Attachment& o) const {
        return observer == o.observer && protocol == o.protocol && observerIID == o.observerIID;
    }
};

class Subject : public CPMUnknown<ISubject> {
public:
    explicit Subject(BossObject* boss) : CPMUnknown<ISubject>(boss) {}

    void AttachObserver(IObserver* observer, ProtocolID protocol, InterfaceID observerIID) override {
        Attachment a{observer, protocol, observerIID};
        // A null observer or a repeated attachment is ignored, so one detach is enough to undo it.
        if (observer && std::find(fList.begin(), fList.end(), a) == fList.end()) fList.push_back(a);
    }
    void DetachObserver(IObserver* observer, ProtocolID protocol, InterfaceID observerIID) override {
        Attachment a{observer, protocol, observerIID};
        fList.erase(std::remove(fList.begin(), fList.end(), a), fList.end());
    }
    bool IsAttached(IObserver* observer, ProtocolID protocol, InterfaceID observerIID) const override {
        Attachment a{observer, protocol, observerIID};
        return std::find(fList.begin(), fList.end(), a) != fList.end();
    }
    // Observers attached during the round wait for the next change. One attached under two
    // interface IDs for the same protocol is told twice.
    void Change(ClassID theChange, ProtocolID protocol, void* changedBy) override {
        // Observers may detach (themselves or others) while being told; tell only those still attached.
        const std::vector<Attachment> snapshot = fList;
        for (const Attachment& a : snapshot) {
            if (a.protocol != protocol) continue;
            if (std::find(fList.begin(), fList.end(), a) == fList.end()) continue;
            a.observer->Update(theChange, this, protocol, changedBy);
        }
    }

private:
    std::vector<Attachment> fList;
};

}  // namespace

namespace hostimpl {
void RegisterSubjectImplementation() {
    Registry::Get().RegisterImplementation(Impl<Subject>(kSubjectImpl), PluginID());
}
}  // namespace hostimpl
