// The watch probe plug-in; see TestWatchProbe.h.
#include "TestWatchProbe.h"

#include "../../../core/CurrentDefinition.h"
#include "../../../core/DataPreview.h"
#include "../../../core/DocumentWatch.h"
#include "../../../core/EngineStateReset.h"
#include "EngineRegistration.h"
#include "../../../core/MainPrefs.h"
#include "../../../core/ModuleRequestService.h"
#include "../../../core/RequesterBookkeeping.h"
#include "../../../data/DefinitionSet.h"
#include "CurrentDefinitionState.h"
#include "DocumentSignals.h"
#include "EngineState.h"
#include "FieldData.h"
#include "HostIDs.h"
#include "MainPrefsBlock.h"
#include "Messages.h"
#include "PStrings.h"
#include "PlugIn.h"
#include "Services.h"
#include "VendorFolder.h"

#include <algorithm>
#include <cstring>

// The data-merge plug-in's string tables (PXTagDisplayStrings.cpp, compiled in).
std::vector<StringTableDef> StringTables();

namespace {

// A control interface on the session boss that lets a test drive the merge engine compiled into
// this plug-in, next to the document watch that reacts to the same engine state. The probe keeps
// no state itself: its methods pass through to the engine's functions and globals, so a change
// made by the watch shows up in the probe's next read. A startup service registers the engine and,
// at the end of the session, releases what was loaded. Start puts the engine into a known state
// before a test sets anything.
constexpr PluginID kTestWatchProbePluginID{0x7E3A00};
constexpr ClassID kTestWatchProbeStartupBoss{0x7E3A01};
constexpr ImplementationID kTestWatchProbeImpl{0x7E3A11};
constexpr ImplementationID kTestWatchProbeStartupImpl{0x7E3A12};

// Reads a Pascal string: the first byte is the length, and the text follows without needing a
// terminator. The bytes 3, 'a', 'b', 'c' give "abc", whatever comes after them.
std::string Text(const unsigned char* pstr) { return std::string(reinterpret_cast<const char*>(pstr + 1), pstr[0]); }

// Where the definition name, a Pascal string, begins in the current-setup record.
constexpr int32 kSetupNameOffset = 60;

class TestWatchProbe : public CPMUnknown<ITestWatchProbe> {
public:
    explicit TestWatchProbe(BossObject* boss) : CPMUnknown<ITestWatchProbe>(boss) {}
    // Keep the order: the engine state is set up first, then the defaults, then the folder, and
    // the definitions are loaded last. A test that sets preferences must do so after this call,
    // since the defaults overwrite them. The flag and name are only there to satisfy the loader;
    // its status is all that is passed on.
    int16 Start() override {
        InitEngineState();
        SetDefaultPrefs(kPrefsFullReset);
        DetectConfigFolder();
        unsigned char name[kDefinitionNameSize] = {0};
        uint8 flag = 0;
        return LoadRecordDefinitions(false, &flag, name, 0);
    }
    void SetPref(int32 offset, uint8 value) override { MainPrefs.Set(PrefByte{offset}, value); }
    void SelectDefinition(const std::string& name) override {
        // Room for the length byte and the 255 characters a Pascal string can hold.
        unsigned char pstr[256] = {0};
        CStrToPStr(pstr, name.c_str());
        SelectCurrentDefinition(pstr);
    }
    std::string CurrentName() const override { return Text(GetCurrentDefinitionName()); }
    std::string SetupRecordName() const override { return Text(gEngineState.CurrentSetupRecord + kSetupNameOffset); }
    // Tests the whole record and not just the name, so a record with an empty name but one other
    // byte set is not zero.
    bool SetupRecordIsZero() const override {
        const unsigned char* record = gEngineState.CurrentSetupRecord;
        return std::all_of(record, record + kCurrentSetupRecordSize, [](unsigned char b) { return b == 0; });
    }
    int16 GetRunStatus() const override { return gEngineState.RunStatus; }
    void SetPreview(bool open, const UIDRef& document, bool runActive) override {
        SetDataPreviewState(open, document, runActive);
    }
    bool IsPreviewOpen() const override { return IsDataPreviewOpen(); }
    // Reading also clears: a second call answers 0 unless a document signal or other engine code
    // has set the flag in between.
    int16 TakeDocumentOpenedFlag() override {
        const int16 flag = GetDocumentOpenedFlag();
        SetDocumentOpenedFlag(0);
        return flag;
    }
    std::string BuiltInName() const override {
        // Zeroed first, so that a message that writes nothing reads as an empty string.
        unsigned char name[256] = {0};
        GetMessagePStr(name, 18);
        return Text(name);
    }
    void NoteSelfOpened(const std::string& path) override { NoteSelfOpenedDocument(path.c_str()); }
    // The leading :: is needed: without it the name would find this method, which would call
    // itself without end.
    void NoteRequester(int32 requesterCode, int32 opcode) override { ::NoteRequester(requesterCode, opcode); }
    int32 PendingRequester() const override { return GetPendingRequesterCode(); }
};

// Frees what a test loaded into the probe's engine when the session ends.
class TestWatchProbeStartup : public CPMUnknown<IStartupShutdownService> {
public:
    explicit TestWatchProbeStartup(BossObject* boss) : CPMUnknown<IStartupShutdownService>(boss) {}
    // The engine compiled in starts as the data-merge plug-in's does.
    void Startup() override { RegisterMergeEngine(); }
    // The definitions are freed before the engine state. The preview and the requester are cleared
    // by calls of their own.
    void Shutdown() override {
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        FreeEngineState();
        SetDataPreviewState(false, UIDRef(), false);
        ResetRequesterBookkeeping();
    }
};

}  // namespace

// Registers three things: the startup boss, listed under kStartupShutdownService; the watch boss,
// which carries the engine's own provider, responder and observer under the IDs from
// DocumentSignalServiceIDs; and the probe, added to the existing session boss. The PlugIn is a
// function-local static, built on the first call, so later calls return the same object.
DECLARE_GETPLUGIN {
    static PlugIn plugIn(kTestWatchProbePluginID, "Test Watch Probe",
                         {Impl<TestWatchProbe>(kTestWatchProbeImpl),
                          Impl<TestWatchProbeStartup>(kTestWatchProbeStartupImpl),
                          Impl<TGPXDocWatchServiceProvider>(kTGPXDocWatchServiceProviderImpl),
                          Impl<TGPXDocWatchResponder>(kTGPXDocWatchResponderImpl),
                          Impl<TGPXDocWatchObserver>(kTGPXDocWatchObserverImpl)},
                         PluginResources{{{kTestWatchProbeStartupBoss,
                                           kInvalidClass,
                                           {{IID_ISTARTUPSHUTDOWN, kTestWatchProbeStartupImpl}},
                                           {kStartupShutdownService}},
                                          {kTGPXDocWatchBoss,
                                           kInvalidClass,
                                           {{IID_ITGPXDOCWATCHSERVICEPROVIDER, kTGPXDocWatchServiceProviderImpl},
                                            {IID_IRESPONDER, kTGPXDocWatchResponderImpl},
                                            {IID_ITGPXDOCWATCHOBSERVER, kTGPXDocWatchObserverImpl}},
                                           DocumentSignalServiceIDs()}},
                                         {{kSessionBoss, {{IID_ITESTWATCHPROBE, kTestWatchProbeImpl}}}},
                                         StringTables()});
    return &plugIn;
}
