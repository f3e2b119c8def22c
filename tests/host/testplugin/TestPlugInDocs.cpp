// Document classes of the test plug-in: a responder to every document signal and a command that
// writes test data into items.
#include "TestPlugInInterfaces.h"

#include "CAlert.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "IDocument.h"
#include "ISession.h"
#include "ISpreadList.h"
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

private:
    bool fSave = false, fRevert = false, fDamage = false;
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
    void Respond(IPMUnknown* signalMgr) override {
        InterfacePtr<IDuplicateSpreadSignalData> duplicate(signalMgr, UseDefaultIID());
        if (duplicate) return LogDuplicate(duplicate);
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
        if ((save && control->RefuseSave()) || (revert && control->RefuseRevert())) {
            CAlert::ErrorAlert(PMString("The test responder refuses.", PMString::kDontTranslateDuringCall));
            ErrorUtils::PMSetGlobalErrorCode(kFailure);
        }
    }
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

private:
    int32 fNumber = 0;
    bool fFail = false;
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
        if (data->Fail()) ErrorUtils::PMSetGlobalErrorCode(kFailure);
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
}
