// A module of the test plug-in on the rules plug-in's route (interface 0xE6306, module code AQMw),
// so that the router tests reach a module on the session without loading the real rules plug-in.
//
// It records every request in ITestService's log as
//   "AQMw request <opcode> block <address> args <address> extra <address> preset <result>"
// and answers 5000 + the opcode it finds in the block when it is done (opcode 0, a presence query,
// gets no answer: the block's preset stays). A request whose extra record is set hands the module
// a hook, TestModuleHook, that it calls before answering, so that a test can send a nested request
// while this one is being served; the module then logs "AQMw answered <opcode>".
#include "TestPlugInInterfaces.h"

#include "ISession.h"
#include "PlugIn.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr InterfaceID IID_ITESTRULESROUTEMODULE{0xE6306};
constexpr ImplementationID kTestRulesRouteModuleImpl{0x7E0230};

// What a test puts in the extra record of a request to this module.
struct TestModuleHook {
    void (*call)(void* context);
    void* context;
};

std::string Address(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

class TestRulesRouteModule : public CPMUnknown<IModuleInterface> {
public:
    explicit TestRulesRouteModule(BossObject* boss) : CPMUnknown<IModuleInterface>(boss) {}
    void HandleRequest(void* block) override {
        InterfacePtr<ITestService> service(GetExecutionContextSession(), UseDefaultIID());
        unsigned char* bytes = static_cast<unsigned char*>(block);
        int32 result = 0, opcode = 0;
        void* args = nullptr;
        void* extra = nullptr;
        std::memcpy(&result, bytes, 4);
        std::memcpy(&opcode, bytes + 4, 4);
        std::memcpy(&args, bytes + 8, 8);
        std::memcpy(&extra, bytes + 16, 8);
        service->Log().push_back("AQMw request " + std::to_string(opcode) + " block " + Address(block) + " args " +
                                 Address(args) + " extra " + Address(extra) + " preset " + std::to_string(result));
        if (extra) {
            TestModuleHook hook;
            std::memcpy(&hook, extra, sizeof hook);
            if (hook.call) hook.call(hook.context);
        }
        if (opcode == 0) return;
        // The answer is taken from the block as it stands now, as a module that reads its block
        // again after doing its work would: a block shared with a nested request would show here.
        int32 answeredOpcode = 0;
        std::memcpy(&answeredOpcode, bytes + 4, 4);
        const int32 answer = 5000 + answeredOpcode;
        std::memcpy(bytes, &answer, 4);
        service->Log().push_back("AQMw answered " + std::to_string(answeredOpcode));
    }
};

}  // namespace

void AddModuleTestTables(std::vector<ImplementationDef>& impls, PluginResources& res) {
    impls.push_back(Impl<TestRulesRouteModule>(kTestRulesRouteModuleImpl));
    res.addIns.push_back({kSessionBoss, {{IID_ITESTRULESROUTEMODULE, kTestRulesRouteModuleImpl}}});
}
