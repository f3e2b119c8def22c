// Subjects and observers. An observer attaches to a subject under a protocol and is told of every
// change the subject broadcasts on that protocol.
#pragma once

#include "HostIDs.h"
#include "IPMUnknown.h"

class ISubject;

class IObserver : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IOBSERVER;
    // `theChange` is the class ID of what changed (the command or the kind of change).
    virtual void Update(ClassID theChange, ISubject* subject, ProtocolID protocol, void* changedBy) = 0;
};

class ISubject : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ISUBJECT;
    // `observerIID` names the interface under which the observer sits on its boss, so one boss
    // can carry several observers.
    virtual void AttachObserver(IObserver* observer, ProtocolID protocol, InterfaceID observerIID) = 0;
    virtual void DetachObserver(IObserver* observer, ProtocolID protocol, InterfaceID observerIID) = 0;
    virtual bool IsAttached(IObserver* observer, ProtocolID protocol, InterfaceID observerIID) const = 0;
    virtual void Change(ClassID theChange, ProtocolID protocol, void* changedBy = nullptr) = 0;
};
