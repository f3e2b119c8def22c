// The data probe plug-in; see TestDataProbe.h.
#include "TestDataProbe.h"

#include "../../../core/EngineStateReset.h"
#include "CurrentDefinitionState.h"
#include "EngineState.h"
#include "../../../core/MainPrefs.h"
#include "../../../data/DataSource.h"
#include "../../../data/DefinitionSet.h"
#include "../../../data/IndexScan.h"
#include "../../../data/RecordDefinition.h"
#include "HostIDs.h"
#include "MemoryShims.h"
#include "PStrings.h"
#include "PlugIn.h"
#include "Services.h"
#include "VendorFolder.h"

#include <cstring>

namespace {

// Drives a private copy of the data-merge engine through the calls a merge makes, so a test can
// open a data source and pull one field from it. Start must come first, since it sets up the
// engine state and loads the definitions that Fetch and IndexPath look up by name. Fetch leaves
// the source it opened in the engine, where it stays until CloseSources or the session's end
// closes it. The engine state is shared by the probe and the start-up service, whose Shutdown
// takes it down.
constexpr PluginID kTestDataProbePluginID{0x7E3100};
constexpr ClassID kTestDataProbeStartupBoss{0x7E3101};
constexpr ImplementationID kTestDataProbeImpl{0x7E3301};
constexpr ImplementationID kTestDataProbeStartupImpl{0x7E3302};

// Turns a miss and a failed lookup alike into null, so callers test just the pointer. The buffer
// holds the length byte and up to 255 characters.
RecordDefinition* FindNamed(const std::string& name) {
    unsigned char pstr[256] = {0};
    CStrToPStr(pstr, name.c_str());
    RecordDefinition* definition = nullptr;
    if (FindDefinitionByName(pstr, &definition, 0) != 0) return nullptr;
    return definition;
}

class TestDataProbe : public CPMUnknown<ITestDataProbe> {
public:
    explicit TestDataProbe(BossObject* boss) : CPMUnknown<ITestDataProbe>(boss) {}
    int16 Start() override {
        InitEngineState();
        InitIndexScanState();
        InitDataSourceState();
        DetectConfigFolder();
        int16 status = LoadPrefsFile();
        // The status is threaded through: each step gets the one before it, so a failed
        // preferences load travels on to the loader and comes back as Start's answer.
        status = AllocateIndexHeaderBuffer(status);
        unsigned char name[kDefinitionNameSize] = {0};
        uint8 flag = 0;
        return LoadRecordDefinitions(false, &flag, name, status);
    }
    Fetched Fetch(const std::string& name, const std::string& key, int32 recordNumber,
                  const std::string& field) override {
        // Every early return relies on the defaults of Fetched: kind 0, no text and record number
        // -1.
        Fetched result;
        RecordDefinition* definition = FindNamed(name);
        if (!definition) {
            result.status = -1;
            return result;
        }
        OpenDataSource* source = nullptr;
        int16 answer = 0;
        DataSourceOpenOptions options;
        options.storedDataPath = definition->CString(kDefDatabaseFullPath);
        result.status = OpenDefinitionDataSource(definition, options, &source, &answer, nullptr, nullptr, 0);
        // An open that succeeds but hands back no source also ends here, so a test can see status
        // 0 together with an empty text.
        if (result.status != 0 || !source) return result;
        TrackedBlockPool pool = nullptr;
        // Both buffers must outlive the fetch, because the request keeps a pointer to keyText and
        // not a copy.
        unsigned char fieldName[256] = {0}, keyText[256] = {0};
        CStrToPStr(fieldName, field.c_str());
        CStrToPStr(keyText, key.c_str());
        ExtractionRecord* extraction = nullptr;
        result.status = NewExtractionRecord(&pool, fieldName, &extraction, 0);
        if (result.status == 0) {
            PStrCopy(extraction->field, fieldName);
            FetchRequest request;
            request.recordNumber = recordNumber;
            request.key = keyText;
            request.extraction = extraction;
            uint8* data = nullptr;
            int32 length = 0;
            result.status = FetchRecordData(source, &request, 0, &data, &length, &result.kind, 0);
            // The bytes are copied by length, so zero bytes inside the data survive, and they must
            // be copied before the block is freed below.
            if (data) result.text.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
            FreeMemoryBlock(data);
            // Read back from the request, which the fetch received by pointer, and not from the
            // caller's argument.
            result.recordNumber = request.recordNumber;
        }
        // Runs whether or not the extraction record could be made, and last, because the request
        // still points at that record during the fetch.
        FreeAllTrackedBlocks(&pool);
        return result;
    }
    std::string IndexPath(const std::string& name) override {
        RecordDefinition* definition = FindNamed(name);
        // A definition whose stored path is empty gives the same answer as an unknown name.
        return definition ? definition->CString(kDefDatabasePath) : "";
    }
    void CloseSources() override { (void)CloseAllDataSources(0); }
};

// Closes the sources and frees what the probe loaded when the session ends.
class TestDataProbeStartup : public CPMUnknown<IStartupShutdownService> {
public:
    explicit TestDataProbeStartup(BossObject* boss) : CPMUnknown<IStartupShutdownService>(boss) {}
    void Startup() override {}
    void Shutdown() override {
        // Given 0 both answer 0; the session end checks that nothing they free outlives it.
        (void)ShutDownDataSources(0);
        (void)FreeRecordDefinitions(0);
        // The states go down in the reverse of the order in which Start set them up: data sources,
        // index scan, then the engine.
        FreeIndexScanState();
        FreeEngineState();
    }
};

}  // namespace

// The probe sits on the session, where a test queries it by its interface ID; the shut-down work
// hangs on a boss of its own that is registered as a start-up service.
DECLARE_GETPLUGIN {
    static PlugIn plugIn(
        kTestDataProbePluginID, "Test Data Probe",
        {Impl<TestDataProbe>(kTestDataProbeImpl), Impl<TestDataProbeStartup>(kTestDataProbeStartupImpl)},
        PluginResources{{{kTestDataProbeStartupBoss,
                          kInvalidClass,
                          {{IID_ISTARTUPSHUTDOWN, kTestDataProbeStartupImpl}},
                          {kStartupShutdownService}}},
                        {{kSessionBoss, {{IID_ITESTDATAPROBE, kTestDataProbeImpl}}}},
                        {}});
    return &plugIn;
}
