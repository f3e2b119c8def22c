// The document watch: keeps the plug-in's current document, its setup and its definition in step
// with the documents the user makes, opens, brings to front, saves, reverts and closes.
//
// One boss carries three objects. The service provider names the document signals the plug-in
// answers (the host finds the boss by them); the responder answers those signals: it stores the
// current setup with a document before it is saved, loads a document's setup after the plug-in
// opened it itself or after a revert, selects the front document's definition after a close,
// refuses to save or revert the document the data preview shows, and tells a module that asked
// for a document operation that it is done. The observer watches the document list while any
// document is open and selects the definition of each document that comes to front.
#pragma once

#include "HostIDs.h"
#include "IDocument.h"
#include "IPMUnknown.h"
#include "ISubject.h"
#include "PMString.h"
#include "PMTypes.h"

#include <vector>

constexpr ClassID kTGPXDocWatchBoss{0x1B9B0A};
constexpr ImplementationID kTGPXDocWatchServiceProviderImpl{0x1B9C02};
constexpr ImplementationID kTGPXDocWatchResponderImpl{0x1B9C03};
constexpr ImplementationID kTGPXDocWatchObserverImpl{0x1B9C04};
constexpr InterfaceID IID_ITGPXDOCWATCHSERVICEPROVIDER{0x1B9B0B};
// The interface the observer sits under on the boss, and under which it attaches to the list.
constexpr InterfaceID IID_ITGPXDOCWATCHOBSERVER{0x1B9D08};

constexpr const char* kDocWatchServiceName = "TGPX DocWatch Responder Service";
// Error alerts of a refused save or revert of the document the data preview shows.
constexpr const char* kDataPreviewSaveDocErrorKey = "0x1B9D00kTGPXDataPreviewSaveDocErrorKey";
constexpr const char* kDataPreviewRevertDocErrorKey = "0x1B9D00kTGPXDataPreviewRevertDocErrorKey";

// Names every document signal (DocumentSignalServiceIDs); some of them get no answer (3595, 3597,
// 3598, 3605, 3606).
class ITGPXDocWatchServiceProvider : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXDOCWATCHSERVICEPROVIDER;
    virtual PMString GetName() const = 0;
    virtual ServiceID GetDefaultServiceID() const = 0;
    // Appends the service IDs to `list`.
    virtual void GetServiceIDs(std::vector<ServiceID>& list) const = 0;
};

class TGPXDocWatchServiceProvider : public CPMUnknown<ITGPXDocWatchServiceProvider> {
public:
    explicit TGPXDocWatchServiceProvider(BossObject* boss) : CPMUnknown<ITGPXDocWatchServiceProvider>(boss) {}
    PMString GetName() const override;
    ServiceID GetDefaultServiceID() const override;
    void GetServiceIDs(std::vector<ServiceID>& list) const override;
};

class TGPXDocWatchResponder : public CPMUnknown<IResponder> {
public:
    explicit TGPXDocWatchResponder(BossObject* boss) : CPMUnknown<IResponder>(boss) {}
    void Respond(IPMUnknown* signalMgr) override;

private:
    // The observer on this boss attached to (or detached from) the document list.
    void AttachObserver() const;
    void DetachObserver() const;
};

class ITGPXDocWatchObserver : public IObserver {
public:
    static constexpr InterfaceID kDefaultIID = IID_ITGPXDOCWATCHOBSERVER;
    // Starts watching the document list when one document is open and it is not watched yet.
    virtual void Attach() = 0;
    // Stops watching when no document is open any more.
    virtual void Detach() = 0;
};

class TGPXDocWatchObserver : public CPMUnknown<ITGPXDocWatchObserver> {
public:
    explicit TGPXDocWatchObserver(BossObject* boss) : CPMUnknown<ITGPXDocWatchObserver>(boss) {}
    ~TGPXDocWatchObserver() override;
    void Update(ClassID theChange, ISubject* subject, ProtocolID protocol, void* changedBy) override;
    void Attach() override;
    void Detach() override;
};
