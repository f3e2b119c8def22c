// The module router as another plug-in uses it: requests go through the session to the test
// plug-in's module on the rules route (AQMw), which records what it got.
#include "HostFixture.h"
#include "ModuleRouter.h"
#include "host/testplugin/TestPlugInInterfaces.h"

#include <cstdio>
#include <cstring>

namespace {

// Only the test plug-ins: the module on the AQMw route is the test plug-in's, never the real
// rules plug-in's.
class ModuleRouterTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }

    std::vector<std::string> ModuleLog() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        std::vector<std::string> entries;
        for (const std::string& line : service->Log())
            if (line.rfind("AQMw ", 0) == 0) entries.push_back(line);
        return entries;
    }
};

std::string Address(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

std::string RequestEntry(int32 opcode, const void* block, const void* args, const void* extra, int32 preset) {
    return "AQMw request " + std::to_string(opcode) + " block " + Address(block) + " args " + Address(args) +
           " extra " + Address(extra) + " preset " + std::to_string(preset);
}

// An output job record: the module code of the output module at offset 160.
struct OutputJobRecord {
    alignas(8) unsigned char bytes[224] = {};
    explicit OutputJobRecord(uint32 code) { std::memcpy(bytes + kOutputJobModuleCodeOffset, &code, sizeof code); }
};

// The hook record the test module calls before it answers (see TestPlugInModules.cpp).
struct ModuleHook {
    void (*call)(void* context);
    void* context;
};

}  // namespace

TEST_F(ModuleRouterTest, RequestReachesTheModuleOnTheSession) {
    unsigned char record[208] = {};
    TGPXModuleRequest block(kModuleAbsentResult, 7, record, nullptr);

    EXPECT_EQ(SendModuleMessage(kCodexaModuleCode, 0, &block), 0);

    EXPECT_EQ(block.GetResult(), 5007);
    EXPECT_EQ(block.GetStatus(), 5007);
    EXPECT_EQ(ModuleLog(), (std::vector<std::string>{RequestEntry(7, &block, record, nullptr, -1018), "AQMw answered 7"}));
}

TEST_F(ModuleRouterTest, ModuleThatWritesNoResultLeavesThePreset) {
    // A presence query the module does not answer: delivered, yet indistinguishable from absence.
    TGPXModuleRequest block(kModuleAbsentResult, 0);
    EXPECT_EQ(SendModuleMessage(kCodexaModuleCode, 0, &block), 0);
    EXPECT_EQ(block.GetResult(), kModuleAbsentResult);
    EXPECT_EQ(ModuleLog().size(), 1u);
}

TEST_F(ModuleRouterTest, UndeliveredRequestLeavesTheBlockByteIdentical) {
    const struct {
        uint32 code;
        const char* why;
    } cases[] = {
        {kVDPOptimizerModuleCode, "ZazE is not routed"},
        {kTarrigoModuleCode, "ZazL is this plug-in's own code"},
        {kPlexoraModuleCode, "ZazM is this plug-in's own code"},
        {MakeModuleCode("abcd"), "an unknown code"},
        {0, "no code"},
        {MakeModuleCode("ZazW"), "a routed interface the session lacks"},
        {kODBCDataModuleCode, "an outside module that is not loaded"},
    };
    unsigned char record[16] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TGPXModuleRequest block(kModuleAbsentResult, 12, record, record + 8);
        TGPXModuleRequest before = block;
        EXPECT_EQ(SendModuleMessage(c.code, 0, &block), -1);
        EXPECT_EQ(std::memcmp(block.Bytes(), before.Bytes(), TGPXModuleRequest::kSize), 0);
    }
    EXPECT_TRUE(ModuleLog().empty());
    EXPECT_EQ(SendModuleMessage(kCodexaModuleCode, 0, nullptr), -1);
}

TEST(ModuleRouterNoSession, RequestIsNotDelivered) {
    ASSERT_EQ(GetExecutionContextSession(), nullptr);
    TGPXModuleRequest block(kModuleAbsentResult, 3);
    EXPECT_EQ(SendModuleMessage(kCodexaModuleCode, 0, &block), -1);
    EXPECT_EQ(block.GetResult(), kModuleAbsentResult);
    EXPECT_EQ(block.GetOpcode(), 3);
}

TEST_F(ModuleRouterTest, RequestByOpcodeRoutesByTheJobRecordsModuleCode) {
    OutputJobRecord job(kCodexaModuleCode);
    unsigned char extended[2440] = {};

    EXPECT_EQ(SendModuleRequestByOpcode(job.bytes, extended, 307), 5307);
    const std::vector<std::string> log = ModuleLog();
    ASSERT_EQ(log.size(), 2u);
    // Preset -1, the caller's records passed through unchanged.
    const std::string tail = " args " + Address(job.bytes) + " extra " + Address(extended) + " preset -1";
    EXPECT_EQ(log[0].rfind("AQMw request 307 block ", 0), 0u) << log[0];
    EXPECT_EQ(log[0].substr(log[0].size() - tail.size()), tail);
}

TEST_F(ModuleRouterTest, RequestByOpcodeNotDelivered) {
    OutputJobRecord toAbsent(MakeModuleCode("ZazC"));
    EXPECT_EQ(SendModuleRequestByOpcode(toAbsent.bytes, nullptr, 306), -1);  // module not loaded
    EXPECT_EQ(SendModuleRequestByOpcode(nullptr, nullptr, 306), -1);         // no job record to route by
    unsigned char copyFit[360] = {};
    EXPECT_EQ(SendModuleRequestByOpcode(copyFit, nullptr, 900), -1);         // the copy-fit module is absent
    OutputJobRecord toRules(kCodexaModuleCode);
    EXPECT_EQ(SendModuleRequestByOpcode(toRules.bytes, nullptr, 5), -1);     // an opcode with no route
    EXPECT_EQ(SendModuleRequestByOpcode(toRules.bytes, nullptr, 915), -1);
    EXPECT_TRUE(ModuleLog().empty());
}

// While the module serves one request it sends another through the same function: each request
// keeps its own block, so the outer one still gets the answer to its own opcode.
TEST_F(ModuleRouterTest, NestedRequestByOpcodeKeepsTheOuterBlock) {
    struct Nested {
        OutputJobRecord job{kCodexaModuleCode};
        int16 answer = 0;
    } nested;
    ModuleHook hook{[](void* context) {
                        auto* n = static_cast<Nested*>(context);
                        n->answer = SendModuleRequestByOpcode(n->job.bytes, nullptr, 307);
                    },
                    &nested};
    OutputJobRecord outer(kCodexaModuleCode);

    EXPECT_EQ(SendModuleRequestByOpcode(outer.bytes, &hook, 306), 5306);
    EXPECT_EQ(nested.answer, 5307);

    const std::vector<std::string> log = ModuleLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], "AQMw answered 307");
    EXPECT_EQ(log[3], "AQMw answered 306");
    // Two distinct blocks were handed to the module.
    const auto blockOf = [](const std::string& entry) {
        const size_t at = entry.find(" block ") + 7;
        return entry.substr(at, entry.find(' ', at) - at);
    };
    EXPECT_NE(blockOf(log[0]), blockOf(log[1]));
}

TEST(ModuleRouterHelpers, CaseInsensitiveOrdering) {
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"abc", "ABD", true}, {"ABD", "abc", false}, {"ab", "AB", false}, {"AB", "ab", false},
        {"ab", "abc", true},  {"abc", "ab", false},  {"", "a", true},     {"a", "", false},
        {"", "", false},      {nullptr, "a", true},  {"Z", "a", false},   {"_", "a", true},  // '_' is 0x5F, below 'a'
        {"\xE9", "f", false},  // bytes above 0x7F order as unsigned
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaseInsensitiveLess(c.a, c.b), c.less)
            << (c.a ? c.a : "(null)") << " < " << (c.b ? c.b : "(null)");
}

TEST(ModuleRouterHelpers, DigitTest) {
    for (int c = 0; c < 256; ++c) EXPECT_EQ(IsDigitChar(static_cast<char>(c)), c >= '0' && c <= '9') << c;
}

TEST(ModuleRouterHelpers, RequestBlockLayout) {
    // The block as another module sees it: result, opcode, then the two pointers, native order.
    unsigned char args = 0, extra = 0;
    TGPXModuleRequest block(-1018, 0x01020304, &args, &extra);
    const unsigned char* bytes = block.Bytes();
    int32 result = 0, opcode = 0;
    void* a = nullptr;
    void* e = nullptr;
    std::memcpy(&result, bytes + 0, 4);
    std::memcpy(&opcode, bytes + 4, 4);
    std::memcpy(&a, bytes + 8, 8);
    std::memcpy(&e, bytes + 16, 8);
    EXPECT_EQ(result, -1018);
    EXPECT_EQ(opcode, 0x01020304);
    EXPECT_EQ(a, &args);
    EXPECT_EQ(e, &extra);
    // The 16-bit status is the result's low half.
    block.SetResult(0x0001FFFE);
    EXPECT_EQ(block.GetStatus(), -2);
    EXPECT_EQ(TGPXModuleRequest().GetResult(), 0);
    EXPECT_EQ(TGPXModuleRequest().GetArgs(), nullptr);
}
