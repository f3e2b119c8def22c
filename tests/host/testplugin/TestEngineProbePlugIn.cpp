// The engine probe plug-in; see TestEngineProbe.h.
#include "TestEngineProbe.h"

#include "../../../core/CurrentDefinition.h"
#include "../../../core/EngineStateReset.h"
#include "CurrentDefinitionState.h"
#include "EngineState.h"
#include "../../../data/DefinitionSet.h"
#include "../../../data/RecordDefinition.h"
#include "HostIDs.h"
#include "PStrings.h"
#include "PlugIn.h"
#include "Services.h"
#include "VendorFolder.h"

#include <cstring>

namespace {

// Exposes the current-definition calls of a private engine copy, so a test can select, reload and
// look up definitions and compare what the engine holds with what the set holds. LoadDefinitions
// has to run before a selection or lookup can find anything. The current name, the current pointer
// and the run status live in the engine and not in the probe, so each method sees what the earlier
// ones left there.
constexpr PluginID kTestEngineProbePluginID{0x7E3000};
constexpr ClassID kTestEngineProbeStartupBoss{0x7E3001};
constexpr ImplementationID kTestEngineProbeImpl{0x7E3201};
constexpr ImplementationID kTestEngineProbeStartupImpl{0x7E3202};

// The first byte is the length and the text follows it: the bytes 3, a, b, c give "abc".
std::string Text(const unsigned char* pstr) { return std::string(reinterpret_cast<const char*>(pstr + 1), pstr[0]); }

class TestEngineProbe : public CPMUnknown<ITestEngineProbe> {
public:
    explicit TestEngineProbe(BossObject* boss) : CPMUnknown<ITestEngineProbe>(boss) {}
    int16 LoadDefinitions() override {
        // The engine is set up on the first call alone; a later call goes straight to the loader
        // without resetting the state first.
        if (!fInitialised) {
            InitEngineState();
            DetectConfigFolder();
            fInitialised = true;
        }
        unsigned char name[kDefinitionNameSize] = {0};
        uint8 flag = 0;
        return LoadRecordDefinitions(false, &flag, name, 0);
    }
    int16 ReloadDefinitionsKeepingName() override {
        unsigned char kept[kDefinitionNameSize];
        // The name has to be copied out before the load, because the loader puts its own choice in
        // its place. The whole buffer is kept, not just the used characters.
        std::memcpy(kept, GetCurrentDefinitionName(), sizeof kept);
        const int16 status = LoadDefinitions();
        // The name goes back even when the load failed; the status still tells the test about the
        // failure.
        SetCurrentDefinitionName(kept);
        return status;
    }
    void SelectDefinition(const std::string& name) override {
        unsigned char pstr[256] = {0};
        CStrToPStr(pstr, name.c_str());
        SelectCurrentDefinition(pstr);
    }
    std::string CurrentName() const override { return Text(GetCurrentDefinitionName()); }
    bool HasCurrentDefinition() const override { return GetCurrentDefinition() != nullptr; }
    std::string LookUpCurrentName() override {
        RecordDefinition* definition = RefreshCurrentDefinition();
        return definition ? Text(definition->Name()) : "<none>";
    }
    bool LookUpGivesTheSetsDefinition() override {
        RecordDefinition* found = nullptr;
        // Given 0 it answers 0; a name not found leaves found null.
        (void)FindDefinitionByName(GetCurrentDefinitionName(), &found, 0);
        // Compares addresses, not names, so a pointer left over from before a reload fails even if
        // the name matches. The order matters: the refresh runs before the current pointer is
        // read, and a name that is not in the set answers false without refreshing.
        return found && RefreshCurrentDefinition() == found && GetCurrentDefinition() == found;
    }
    int16 GetRunStatus() const override { return gEngineState.RunStatus; }
    void SetRunStatus(int16 status) override { gEngineState.RunStatus = status; }

private:
    bool fInitialised = false;
};

// Frees what a test loaded into the probe's engine when the session ends.
class TestEngineProbeStartup : public CPMUnknown<IStartupShutdownService> {
public:
    explicit TestEngineProbeStartup(BossObject* boss) : CPMUnknown<IStartupShutdownService>(boss) {}
    void Startup() override {}
    void Shutdown() override {
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        // Comes after the definitions are freed, so the engine state is still there during that
        // call.
        FreeEngineState();
    }
};

}  // namespace

// The static object is built on the first call, and later calls hand out the same address.
DECLARE_GETPLUGIN {
    static PlugIn plugIn(
        kTestEngineProbePluginID, "Test Engine Probe",
        {Impl<TestEngineProbe>(kTestEngineProbeImpl), Impl<TestEngineProbeStartup>(kTestEngineProbeStartupImpl)},
        PluginResources{{{kTestEngineProbeStartupBoss,
                          kInvalidClass,
                          {{IID_ISTARTUPSHUTDOWN, kTestEngineProbeStartupImpl}},
                          {kStartupShutdownService}}},
                        {{kSessionBoss, {{IID_ITESTENGINEPROBE, kTestEngineProbeImpl}}}},
                        {}});
    return &plugIn;
}
