// A plug-in that exists only for the host tests: a class with a persistent interface, a derived
// class, session add-ins (a service, two idle tasks, a module) and a start-up service.
#include "TestPlugInInterfaces.h"

#include "../../../reports/IVLMBatchProcessor.h"

#include "CAlert.h"
#include "GraphicsPort.h"
#include "IAdornmentList.h"
#include "IGeometry.h"
#include "IPMStream.h"
#include "ISession.h"
#include "PlugIn.h"
#include "Services.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// Holds the values that are stored with the boss. It is registered through PersistentImpl, while
// its neighbour TestCounter goes through plain Impl and loses its count with the object.
class TestData : public CPMUnknown<ITestData> {
public:
    explicit TestData(BossObject* boss) : CPMUnknown<ITestData>(boss) {}
    const Values& Get() const override { return fValues; }
    void Set(const Values& values) override {
        // PreDirty has to run while fValues still holds the old contents; after the assignment the
        // earlier state is gone.
        PreDirty();
        fValues = values;
    }
    // One routine serves both reading and writing, so the order and width of these calls are the
    // stored format. No version or tag is written: adding, moving or resizing a field changes how
    // data already stored is read back.
    void ReadWrite(IPMStream* s, ImplementationID) override {
        s->XferInt16(fValues.small);
        s->XferInt32(fValues.number);
        s->XferInt64(fValues.big);
        s->XferBool(fValues.flag);
        fValues.name.ReadWrite(s);
        fValues.bounds.ReadWrite(s);
        fValues.matrix.ReadWrite(s);
    }

private:
    Values fValues;
};

// Registered under two implementation IDs, kTestCounterImpl and kTestSharedCounterImpl. The twin
// build registers the second ID too, so both plug-ins offer the same code under one ID.
class TestCounter : public CPMUnknown<ITestCounter> {
public:
    explicit TestCounter(BossObject* boss) : CPMUnknown<ITestCounter>(boss) {}
    // Returns the count after adding, so the first call on a new object gives 1.
    int32 Increment() override { return ++fCount; }
    int32 Value() const override { return fCount; }

private:
    int32 fCount = 0;
};

// Both builds register this class under kTestExtraImpl, and only the returned text tells which
// plug-in supplied the object: "twin" or "derived".
class TestExtra : public CPMUnknown<ITestExtra> {
public:
    explicit TestExtra(BossObject* boss) : CPMUnknown<ITestExtra>(boss) {}
#ifdef TEST_TWIN
    const char* Describe() const override { return "twin"; }
#else
    const char* Describe() const override { return "derived"; }
#endif
};

// State on the session that the idle tasks, the module and the start-up service share. Log() hands
// out the vector itself, so callers append to it directly and can also clear it between steps.
class TestService : public CPMUnknown<ITestService> {
public:
    explicit TestService(BossObject* boss) : CPMUnknown<ITestService>(boss) {}
    std::vector<std::string>& Log() override { return fLog; }
    void SetDelays(uint32 a, uint32 b) override {
        fDelayA = a;
        fDelayB = b;
    }
    void SetNestedTick(bool nested) override { fNested = nested; }
    uint32 DelayA() const override { return fDelayA; }
    uint32 DelayB() const override { return fDelayB; }
    bool NestedTick() const override { return fNested; }

private:
    std::vector<std::string> fLog;
    // Until SetDelays is called, task A returns 500 from RunTask and task B returns 300.
    uint32 fDelayA = 500, fDelayB = 300;
    bool fNested = false;
};

// Gives a borrowed pointer: the local InterfacePtr drops its reference on return, so callers must
// not release the result or keep it past the session. They use it without a null check, which
// relies on the service being added to kSessionBoss in the table at the end.
ITestService* Service() {
    InterfacePtr<ITestService> service(GetExecutionContextSession(), UseDefaultIID());
    return service.get();  // the session keeps it alive
}

// One body makes both idle tasks. Each instantiation is a class of its own with its own
// implementation ID, so A and B are separate objects on the session and each has its own fInside.
template <bool kIsA>
class TestIdleTask : public CIdleTask<> {
public:
    explicit TestIdleTask(BossObject* boss) : CIdleTask<>(boss) {}
    // Logs the run, then returns the delay the service holds at that moment. The value is read
    // again on each run, so a SetDelays call made between runs, or during the nested pass, shows
    // in the next return.
    uint32 RunTask(uint32) override {
        ITestService* service = Service();
        service->Log().push_back(kIsA ? "A" : "B");
        // Only task A nests, and fInside stops it from nesting again if the inner pass runs A once
        // more; that inner run just logs "A" and returns. With only B due in the inner pass, the
        // log reads "A", "A:nested-begin", "B", "A:nested-end".
        if (kIsA && service->NestedTick() && !fInside) {
            fInside = true;
            service->Log().push_back("A:nested-begin");
            IdleTaskManager::RunDueTasks();
            service->Log().push_back("A:nested-end");
            fInside = false;
        }
        return kIsA ? service->DelayA() : service->DelayB();
    }
    const char* TaskName() override { return kIsA ? "test task A" : "test task B"; }

private:
    bool fInside = false;
};

class TestModule : public CPMUnknown<ITestModule> {
public:
    explicit TestModule(BossObject* boss) : CPMUnknown<ITestModule>(boss) {}
    // The block is raw memory of at least 8 bytes: a 4-byte opcode is read at offset 4 and a
    // 4-byte result is written at offset 0. Opcode 21 leaves 42 in the first four bytes and logs
    // "request 21". Using memcpy means the block need not be aligned for int32.
    void HandleRequest(void* block) override {
        int32 opcode = 0;
        std::memcpy(&opcode, static_cast<char*>(block) + 4, 4);
        const int32 result = opcode * 2;
        std::memcpy(block, &result, 4);
        Service()->Log().push_back("request " + std::to_string(opcode));
    }
};

class TestStartup : public CPMUnknown<IStartupShutdownService> {
public:
    explicit TestStartup(BossObject* boss) : CPMUnknown<IStartupShutdownService>(boss) {}
    // Logs before touching the tasks, so "startup" precedes any entry they make. Both task
    // interfaces are used unchecked and must therefore be on the session by now. A is installed
    // with 0 and B with 100.
    void Startup() override {
        Service()->Log().push_back("startup");
        InterfacePtr<IIdleTask> a(GetExecutionContextSession(), IID_ITESTIDLEA);
        InterfacePtr<IIdleTask> b(GetExecutionContextSession(), IID_ITESTIDLEB);
        a->InstallTask(0);
        b->InstallTask(100);
    }
    // The order matters for the record: "shutdown" is logged first so that it is among the lines
    // written, and both tasks are uninstalled first so that the remaining "idle task" lines name
    // tasks that something else left installed.
    void Shutdown() override {
        Service()->Log().push_back("shutdown");
        InterfacePtr<IIdleTask> a(GetExecutionContextSession(), IID_ITESTIDLEA);
        InterfacePtr<IIdleTask> b(GetExecutionContextSession(), IID_ITESTIDLEB);
        a->UninstallTask();
        b->UninstallTask();
        WriteShutdownRecord();
    }

private:
    // What the plug-ins that shut down before this one left behind, for a test that can no longer
    // ask the session once it has ended: the log, then "idle task <name>" for each task still
    // installed, "batch owner <plug-in ID in hex>" for the batch processor's owner when the
    // session has one (0x0 once nobody owns it), then "alerts <n>" with the number of alerts
    // shown in the session.
    static void WriteShutdownRecord() {
        // Without the variable, or with an empty one, no file is touched, so an ordinary run
        // leaves nothing behind.
        const char* path = std::getenv(kTestShutdownRecordVariable);
        if (!path || !*path) return;
        // Truncating drops the record of an earlier run, and binary mode keeps each line ending a
        // single '\n' on every platform.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const std::string& line : Service()->Log()) out << line << '\n';
        for (const std::string& name : IdleTaskManager::InstalledTaskNames()) out << "idle task " << name << '\n';
        // A session without the batch processor gets no "batch owner" line at all, which a reader
        // can tell apart from an owner of 0x0.
        InterfacePtr<IVLMBatchProcessor> batch(GetExecutionContextSession(), UseDefaultIID());
        if (batch) {
            PluginID owner;
            PMString title;
            (void)batch->GetOwner(PluginID(), owner, title);  // always 0
            // The stream keeps its number base, so std::dec must follow the ID; without it ten
            // alerts would be written as "alerts A" below. The "0x" is plain text and stays lower
            // case while the digits are upper case.
            out << "batch owner 0x" << std::hex << std::uppercase << owner.Get() << std::dec << '\n';
        }
        out << "alerts " << AlertLog::Entries().size() << '\n';
    }
};

#ifndef TEST_TWIN
// The selection suite. The abstract implementation asks the manager (on its own boss) for the
// concrete suite of the current selection's kind and forwards to it.
class TestSelectionSuite : public CPMUnknown<ITestSelectionSuite> {
public:
    explicit TestSelectionSuite(BossObject* boss) : CPMUnknown<ITestSelectionSuite>(boss) {}
    // A missing manager or a missing concrete suite gives -1, so a caller can tell "nobody to ask"
    // from a selection that holds 0 items.
    int32 CountSelectedItems() const override {
        InterfacePtr<ISelectionManager> manager(this, UseDefaultIID());
        // The query is made by interface ID and its result cast to the suite type, so the ID and
        // the cast must name the same interface.
        InterfacePtr<ITestSelectionSuite> concrete(
            manager ? static_cast<ITestSelectionSuite*>(manager->QueryConcreteSelection(IID_ITESTSELECTIONSUITE))
                    : nullptr);
        return concrete ? concrete->CountSelectedItems() : -1;
    }
    // The interface demands a reference to a vector, so this suite keeps one of its own. Both
    // handlers below are empty and add nothing to it; the real notices are in the concrete suite.
    std::vector<std::string>& Notices() override { return fNone; }
    void SelectionChanged(ISelectionManager*) override {}
    void SelectionAttributeChanged(ISelectionManager*) override {}

private:
    std::vector<std::string> fNone;
};

// The concrete suite for page items reads its target from its own boss.
class TestLayoutSelectionSuite : public CPMUnknown<ITestSelectionSuite> {
public:
    explicit TestLayoutSelectionSuite(BossObject* boss) : CPMUnknown<ITestSelectionSuite>(boss) {}
    // Counts what the concrete selection on the same boss holds, and gives -1 on a boss that has
    // no IConcreteSelection.
    int32 CountSelectedItems() const override {
        InterfacePtr<IConcreteSelection> target(this, UseDefaultIID());
        return target ? target->GetItems().Length() : -1;
    }
    std::vector<std::string>& Notices() override { return fNotices; }
    void SelectionChanged(ISelectionManager* manager) override { Log("changed", manager); }
    void SelectionAttributeChanged(ISelectionManager* manager) override { Log("attributes", manager); }
    // It observes the geometry of page items: a command that changes it adds this suite's entry
    // to the broadcast list once, in its place among the entries already there.
    void SelectionAttributeChanged(SuiteBroadcastList* list, uint32 message, const SelectionChangeRecord& change) override {
        // Logged on every call, even when the list already holds the entry, in the form "data
        // <message> <protocol> <state>" followed by "command" or "none".
        fNotices.push_back("data " + std::to_string(message) + " " + std::to_string(change.protocol.Get()) + " " +
                           std::to_string(change.state) + (change.command ? " command" : " none"));
        const uint32 id = IID_ITESTSELECTIONSUITE.Get();
        // The search needs the list in ascending interfaceID order, and inserting at the found
        // place keeps it so. With IDs 10 and 30 and an id of 20, it stops at 30.
        auto at = std::lower_bound(list->begin(), list->end(), id,
                                   [](const SuiteBroadcastEntry& e, uint32 v) { return e.interfaceID < v; });
        // The end test must come first, since the end iterator cannot be read. In the example 20
        // goes in before 30, and a second call stops at 20 and inserts nothing.
        if (at == list->end() || at->interfaceID != id) list->insert(at, SuiteBroadcastEntry{id, nullptr});
    }
    // Each call allocates a new vector and keeps no pointer to it, so deleting it falls to the
    // caller.
    std::vector<InterfaceID>* CreateObserverProtocols() override { return new std::vector<InterfaceID>{IID_IGEOMETRY}; }

private:
    // An entry is the notice, the selection kind as a number and the item count: "changed 2 3" for
    // kind 2 with three items. The manager must not be null.
    void Log(const char* what, ISelectionManager* manager) {
        fNotices.push_back(std::string(what) + " " + std::to_string(static_cast<int32>(manager->GetSelectionKind())) +
                           " " + std::to_string(manager->GetSelectedItems().Length()));
    }
    std::vector<std::string> fNotices;
};

// Attaches the suites to selection bosses that already exist, through add-ins, instead of defining
// classes. The abstract suite and the layout suite answer to the same interface ID on different
// bosses, which is what lets the first forward to the second.
void AddSelectionTestTables(std::vector<ImplementationDef>& impls, PluginResources& res) {
    impls.push_back(Impl<TestSelectionSuite>(kTestSelectionSuiteImpl));
    impls.push_back(Impl<TestLayoutSelectionSuite>(kTestLayoutSelectionSuiteImpl));
    res.addIns.push_back({kAbstractSelectionBoss, {{IID_ITESTSELECTIONSUITE, kTestSelectionSuiteImpl}}});
    res.addIns.push_back({kLayoutSelectionBoss,
                          {{IID_ITESTSELECTIONSUITE, kTestLayoutSelectionSuiteImpl},
                           {IID_ISELECTIONEXTENSION, kTestLayoutSelectionSuiteImpl}}});
    // The text and table selections' extensions log their notices the same way (no suite there).
    res.addIns.push_back({kTextSelectionBoss, {{IID_ISELECTIONEXTENSION, kTestLayoutSelectionSuiteImpl}}});
    res.addIns.push_back({kTableSelectionBoss, {{IID_ISELECTIONEXTENSION, kTestLayoutSelectionSuiteImpl}}});
}
#endif

#ifndef TEST_TWIN
// A number and a name that are stored with the object. As in TestData, the order in ReadWrite is
// the stored layout: number first, then name.
class TestTextAttr : public CPMUnknown<ITestTextAttr> {
public:
    explicit TestTextAttr(BossObject* boss) : CPMUnknown<ITestTextAttr>(boss) {}
    int32 GetNumber() const override { return fNumber; }
    void SetNumber(int32 number) override { fNumber = number; }
    PMString GetName() const override { return fName; }
    void SetName(const PMString& name) override {
        fName = name;
        // Marks the stored copy as plain text, not a key to look up in the string tables. It has
        // to follow the assignment, which would otherwise bring in the flag of the caller's
        // string.
        fName.SetTranslatable(false);
    }
    void ReadWrite(IPMStream* s, ImplementationID) override {
        s->XferInt32(fNumber);
        fName.ReadWrite(s);
    }

private:
    int32 fNumber = 0;
    PMString fName;
};

// Draws a 40 by 20 tag at the top left corner of the item's inner bounds. DrawAdornment and
// GetPaintedBounds each spell out that size, so a change to one must be made in the other.
class TestAdornment : public CPMUnknown<IAdornmentShape> {
public:
    explicit TestAdornment(BossObject* boss) : CPMUnknown<IAdornmentShape>(boss) {}
    AdornmentDrawOrder GetDrawOrder() const override { return kAdornmentAfterContent; }
    void DrawAdornment(const UIDRef& item, AdornmentDrawOrder, IGraphicsPort* port, uint32) override {
        const PMPoint at = Corner(item);
        // Save and Restore bracket the drawing so that the colour and font set here do not carry
        // over to whatever is drawn next.
        port->Save();
        port->SetColor(1, 0, 0);
        port->Rectangle(PMRect(at.X(), at.Y(), at.X() + 40, at.Y() + 20), true);
        port->SetFont(PMString("Helvetica"), 18);
        port->ShowText(PMPoint(at.X() + 2, at.Y() + 18), WideString("Tag"));
        port->Restore();
    }
    // Takes the corner from the item, not from the rectangle passed in, and maps two opposite
    // corners to the view. A corner at (10, 50) with a matrix that doubles everything gives a box
    // from (20, 100) to (100, 140).
    PMRect GetPaintedBounds(const UIDRef& item, AdornmentDrawOrder, const PMRect&, const PMMatrix& toView) const override {
        const PMPoint at = Corner(item);
        return PMRect(toView.TransformPoint(at), toView.TransformPoint(PMPoint(at.X() + 40, at.Y() + 20)));
    }

private:
    // An item without geometry yields a default point instead of failing, so both callers can use
    // the result unchecked.
    static PMPoint Corner(const UIDRef& item) {
        InterfacePtr<IGeometry> geo(item, UseDefaultIID());
        return geo ? geo->GetInnerBounds().LeftTop() : PMPoint();
    }
};

// The attribute needs PersistentImpl because it has a ReadWrite; the adornment keeps no state and
// uses Impl.
void AddTextTestTables(std::vector<ImplementationDef>& impls, PluginResources& res) {
    impls.push_back(PersistentImpl<TestTextAttr>(kTestTextAttrImpl));
    res.classes.push_back({kTestTextAttrBoss, kInvalidClass, {{IID_ITESTTEXTATTR, kTestTextAttrImpl}}, {}});
    impls.push_back(Impl<TestAdornment>(kTestAdornmentImpl));
    res.classes.push_back({kTestAdornmentBoss, kInvalidClass, {{IID_IADORNMENTSHAPE, kTestAdornmentImpl}}, {}});
}
#endif

}  // namespace

#ifdef TEST_TWIN
// The twin registers the shared implementation again for the same code, and a class of its own.
DECLARE_GETPLUGIN {
    static PlugIn plugIn(kTestTwinPluginID, "Test Twin",
                         {Impl<TestCounter>(kTestSharedCounterImpl), Impl<TestExtra>(kTestExtraImpl)},
                         PluginResources{{{kTestTwinBoss, kInvalidClass,
                                           {{IID_ITESTCOUNTER, kTestSharedCounterImpl}, {IID_ITESTEXTRA, kTestExtraImpl}},
                                           {}}},
                                         {},
                                         {}});
    return &plugIn;
}
#else
// Further classes of the test plug-in live in files of their own, each adding to these tables.
void AddDocumentTestTables(std::vector<ImplementationDef>& impls, PluginResources& res);
void AddModuleTestTables(std::vector<ImplementationDef>& impls, PluginResources& res);
void AddMenuTestTables(std::vector<ImplementationDef>& impls, PluginResources& res);
void AddDialogTestTables(std::vector<ImplementationDef>& impls, PluginResources& res);
void AddScriptTestTables(std::vector<ImplementationDef>& impls, PluginResources& res);

// The lambda runs once, on the first call, and later calls return the same pointer. The plug-in
// object is static as well, so that pointer stays valid after the lambda returns.
DECLARE_GETPLUGIN {
    static PlugIn* plugIn = [] {
        std::vector<ImplementationDef> impls = {
            PersistentImpl<TestData>(kTestDataImpl), Impl<TestCounter>(kTestCounterImpl),
            Impl<TestExtra>(kTestExtraImpl), Impl<TestService>(kTestServiceImpl),
            Impl<TestIdleTask<true>>(kTestIdleAImpl), Impl<TestIdleTask<false>>(kTestIdleBImpl),
            Impl<TestModule>(kTestModuleImpl), Impl<TestStartup>(kTestStartupImpl),
            Impl<TestCounter>(kTestSharedCounterImpl)};
        // The three groups are classes, add-ins and strings, matched by position. The derived item
        // lists only its extra interface and takes data and counter from kTestItemBoss, its
        // parent. German leaves out one key on purpose of contrast: only the English table here
        // defines it.
        PluginResources res{
            {
                {kTestItemBoss, kInvalidClass, {{IID_ITESTDATA, kTestDataImpl}, {IID_ITESTCOUNTER, kTestCounterImpl}}, {}},
                {kTestDerivedItemBoss, kTestItemBoss, {{IID_ITESTEXTRA, kTestExtraImpl}}, {}},
                {kTestStartupBoss, kInvalidClass, {{IID_ISTARTUPSHUTDOWN, kTestStartupImpl}}, {kStartupShutdownService}},
            },
            {
                {kSessionBoss,
                 {{IID_ITESTSERVICE, kTestServiceImpl},
                  {IID_ITESTIDLEA, kTestIdleAImpl},
                  {IID_ITESTIDLEB, kTestIdleBImpl},
                  {IID_ITESTMODULE, kTestModuleImpl}}},
            },
            {
                {"English", {{"0x7E0000kTestHelloKey", "Hello"}, {"0x7E0000kTestOnlyEnglishKey", "Only English"}}},
                {"German", {{"0x7E0000kTestHelloKey", "Hallo"}}},
            }};
        // These calls extend the local tables in place and must all come before the move into the
        // plug-in below; anything added afterwards would not reach it.
        AddDocumentTestTables(impls, res);
        AddModuleTestTables(impls, res);
        AddSelectionTestTables(impls, res);
        AddTextTestTables(impls, res);
        AddMenuTestTables(impls, res);
        AddDialogTestTables(impls, res);
        AddScriptTestTables(impls, res);
        static PlugIn instance(kTestPluginID, "Test PlugIn", std::move(impls), std::move(res));
        return &instance;
    }();
    return plugIn;
}
#endif
