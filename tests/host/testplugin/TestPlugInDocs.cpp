// Document classes of the test plug-in: a responder to every document signal and a command that
// writes test data into items.
#include "TestPlugInInterfaces.h"

#include "CAlert.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "IDocument.h"
#include "ISession.h"
#include "ISpreadList.h"
#include "ISubject.h"
#include "LayoutIDs.h"
#include "WorkspaceIDs.h"
#include "PlugIn.h"

#include <fstream>

namespace {

class TestResponderControl : public CPMUnknown<ITestResponderControl> {
public:
    explicit TestResponderControl(BossObject* boss) : CPMUnknown<ITestResponderControl>(boss) {}
    void SetRefuse(bool save, bool revert) override {
        fSave = save;
        fRevert = revert;
    }
    bool RefuseSave() const override { return fSave; }
    bool RefuseRevert() const override { return fRevert; }
    void SetDamageFileDuringRevert(bool damage) override { fDamage = damage; }
    bool DamageFileDuringRevert() const override { return fDamage; }
    void SetWatchFront(bool watch) override { fWatch = watch; }
    bool WatchFront() const override { return fWatch; }
    void SetRefuseDuplication(bool refuse) override { fDuplication = refuse; }
    bool RefuseDuplication() const override { return fDuplication; }

private:
    bool fSave = false, fRevert = false, fDamage = false, fWatch = false, fDuplication = false;
};

// Logs the front-document changes of the document list; owned by the responder.
class FrontLogger : public IObserver {
public:
    IPMUnknown* QueryInterface(InterfaceID) const override { return nullptr; }
    void AddRef() const override {}
    void Release() const override {}
    void Update(ClassID change, ISubject*, ProtocolID protocol, void* changedBy) override {
        if (change != kFrontDocumentChangedMessage || protocol != IID_IDOCUMENTLIST_PROTOCOL) return;
        IDocument* doc = GetDocument(static_cast<IDataBase*>(changedBy));
        InterfacePtr<ITestService> service(GetExecutionContextSession(), UseDefaultIID());
        service->Log().push_back("front " + (doc ? doc->GetName().GetUTF8String() : std::string("none")));
    }
};

class TestResponder : public CPMUnknown<IResponder> {
    // "duplicate-spread 12 -> 40": the source spreads, then the copies.
    static void LogDuplicate(IDuplicateSpreadSignalData* data) {
        InterfacePtr<ITestService> service(GetExecutionContextSession(), UseDefaultIID());
        std::string entry = "duplicate-spread";
        const UIDList& sources = data->GetSourceSpreads();
        const UIDList& copies = data->GetNewSpreads();
        for (int32 i = 0; i < sources.Length(); ++i) entry += " " + std::to_string(sources[i].Get());
        entry += " ->";
        for (int32 i = 0; i < copies.Length(); ++i) entry += " " + std::to_string(copies[i].Get());
        service->Log().push_back(entry);
    }

public:
    explicit TestResponder(BossObject* boss) : CPMUnknown<IResponder>(boss) {}
    ~TestResponder() override {
        if (!fWatching) return;
        InterfacePtr<ISubject> subject(DocumentManager::GetDocumentList(), IID_IDOCUMENTLISTSUBJECT);
        if (subject) subject->DetachObserver(&fFront, IID_IDOCUMENTLIST_PROTOCOL, IID_IOBSERVER);
    }
    void Respond(IPMUnknown* signalMgr) override {
        InterfacePtr<IDuplicateSpreadSignalData> duplicate(signalMgr, UseDefaultIID());
        if (duplicate) {
            InterfacePtr<ITestResponderControl> control(GetExecutionContextSession(), UseDefaultIID());
            if (control && control->RefuseDuplication()) ErrorUtils::PMSetGlobalErrorCode(kFailure);
            return LogDuplicate(duplicate);
        }
        InterfacePtr<IDocumentSignalData> data(signalMgr, UseDefaultIID());
        InterfacePtr<ITestService> service(GetExecutionContextSession(), UseDefaultIID());
        InterfacePtr<ITestResponderControl> control(GetExecutionContextSession(), UseDefaultIID());
        const uint32 signal = data->GetSignal().Get();
        IDocument* doc = GetDocument(data->GetDocument().GetDataBase());
        std::string entry = "signal " + std::to_string(signal);
        if (doc) entry += " " + doc->GetName().GetUTF8String();
        service->Log().push_back(entry);
        const bool save = signal == kBeforeSaveDocSignalResponderService.Get() ||
                          signal == kBeforeSaveAsDocSignalResponderService.Get();
        const bool revert = signal == kBeforeRevertDocSignalResponderService.Get();
        if (signal == kDuringRevertDocSignalResponderService.Get() && control->DamageFileDuringRevert() && doc) {
            std::ofstream(doc->GetFilePath(), std::ios::binary | std::ios::trunc) << "not a document";
        }
        const bool opened = signal == kAfterNewDocSignalResponderService.Get() ||
                            signal == kAfterOpenDocSignalResponderService.Get();
        if (opened && control->WatchFront() && !fWatching) {
            InterfacePtr<ISubject> subject(DocumentManager::GetDocumentList(), IID_IDOCUMENTLISTSUBJECT);
            if (subject) subject->AttachObserver(&fFront, IID_IDOCUMENTLIST_PROTOCOL, IID_IOBSERVER);
            fWatching = subject != nullptr;
        }
        if ((save && control->RefuseSave()) || (revert && control->RefuseRevert())) {
            CAlert::ErrorAlert(PMString("The test responder refuses.", PMString::kDontTranslateDuringCall));
            ErrorUtils::PMSetGlobalErrorCode(kFailure);
        }
    }

private:
    FrontLogger fFront;
    bool fWatching = false;
};

class TestCmdData : public CPMUnknown<ITestCmdData> {
public:
    explicit TestCmdData(BossObject* boss) : CPMUnknown<ITestCmdData>(boss) {}
    void Set(int32 number, bool fail) override {
        fNumber = number;
        fFail = fail;
    }
    int32 Number() const override { return fNumber; }
    bool Fail() const override { return fFail; }
    void SetNested(int32 number, bool fail) override {
        fHasNested = true;
        fNestedNumber = number;
        fNestedFails = fail;
    }
    bool HasNested() const override { return fHasNested; }
    int32 NestedNumber() const override { return fNestedNumber; }
    bool NestedFails() const override { return fNestedFails; }

private:
    int32 fNumber = 0;
    bool fFail = false;
    bool fHasNested = false;
    int32 fNestedNumber = 0;
    bool fNestedFails = false;
};

class TestSetNumberCmd : public Command {
public:
    explicit TestSetNumberCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override {
        InterfacePtr<ITestCmdData> data(this, UseDefaultIID());
        for (int32 i = 0; i < fItemList.Length(); ++i) {
            InterfacePtr<ITestData> item(fItemList.GetRef(i), UseDefaultIID());
            if (!item) continue;
            ITestData::Values values = item->Get();
            values.number = data->Number();
            item->Set(values);
        }
        if (data->HasNested()) {
            InterfacePtr<ICommand> nested(CmdUtils::CreateCommand(kTestSetNumberCmdBoss));
            nested->SetItemList(fItemList);
            InterfacePtr<ITestCmdData> nestedData(nested, UseDefaultIID());
            nestedData->Set(data->NestedNumber(), data->NestedFails());
            (void)CmdUtils::ProcessCommand(nested);  // a failure stays in the global error code
        }
        if (data->Fail()) ErrorUtils::PMSetGlobalErrorCode(kFailure);
    }
    void DoNotify() override {
        if (fItemList.IsEmpty()) return;
        InterfacePtr<ISubject> subject(fItemList.GetRef(0), UseDefaultIID());
        if (!subject) return;
        subject->Change(kTestSetNumberCmdBoss, ProtocolID(IID_ITESTDATA.Get()), static_cast<ICommand*>(this));
    }
    PMString CreateName() const override { return PMString("Set Number", PMString::kDontTranslateDuringCall); }
};

}  // namespace

void AddDocumentTestTables(std::vector<ImplementationDef>& impls, PluginResources& res) {
    impls.push_back(Impl<TestResponder>(kTestResponderImpl));
    impls.push_back(Impl<TestResponderControl>(kTestResponderControlImpl));
    impls.push_back(Impl<TestSetNumberCmd>(kTestSetNumberCmdImpl));
    impls.push_back(Impl<TestCmdData>(kTestCmdDataImpl));
    std::vector<ServiceID> signals;
    for (uint32 id = 3594; id <= 3610; ++id) signals.push_back(ServiceID(id));
    signals.push_back(kDuplicateSpreadSignalResponderService);
    res.classes.push_back({kTestResponderBoss, kInvalidClass, {{IID_IRESPONDER, kTestResponderImpl}}, signals});
    res.classes.push_back({kTestSetNumberCmdBoss,
                           kInvalidClass,
                           {{ICommand::kDefaultIID, kTestSetNumberCmdImpl}, {IID_ITESTCMDDATA, kTestCmdDataImpl}},
                           {}});
    res.addIns.push_back({kSessionBoss, {{IID_ITESTRESPONDERCONTROL, kTestResponderControlImpl}}});
    // Plug-in data kept with documents and with every page item, as the model plug-in keeps its
    // document data block and frame tag data.
    res.addIns.push_back({kDocWorkspaceBoss, {{IID_ITESTDATA, kTestDataImpl}}});
    res.addIns.push_back({kPageItemBoss, {{IID_ITESTDATA, kTestDataImpl}}});
    // Session-wide plug-in data, kept from one session to the next with the session workspace.
    res.addIns.push_back({kWorkspaceBoss, {{IID_ITESTDATA, kTestDataImpl}}});
}
