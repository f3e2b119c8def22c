// The run-script request as the data-merge engine sends it (ScriptModuleRunFile) to the
// scripting-support module: the result text comes back in a block of the memory-block service.
#include "HostFixture.h"

#include "MemoryShims.h"
#include "ModuleRouter.h"
#include "RequestRecords.h"
#include "ScriptModuleClient.h"
#include "ScriptUtils.h"

#include <cstring>
#include <fstream>

namespace {

// Scripts are written to the fixture's root folder and run from there by name. The derived
// fixtures further down override only PlugInFiles, so each reuses these helpers with one partner
// of the request taken away.
class ScriptModuleClientTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Ostrel"), Module("VRQ Scripting Support Module")};
    }

    // The file name as a length-prefixed text, the form the request carries.
    static std::vector<unsigned char> Name(const std::string& name) {
        // The first byte holds the length: "a.jsx" becomes 6 bytes, a 5 and then the letters. One
        // byte counts to 255, so longer names do not fit this form. An empty name still gives one
        // zero byte, which keeps the pointer valid.
        std::vector<unsigned char> bytes(1 + name.size());
        bytes[0] = static_cast<unsigned char>(name.size());
        std::memcpy(bytes.data() + 1, name.data(), name.size());
        return bytes;
    }
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before a request runs it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(fRoot / name, std::ios::binary) << text; }
    std::string Folder() const { return fRoot.string(); }
};

TEST_F(ScriptModuleClientTest, ResultTextReachesTheCallerAsAServiceBlock) {
    Write("a.jsx", "args.mode === 'Catalog' ? '1' : 'mode ' + args.mode;\n");
    ScriptArguments::Clear();
    ScriptArguments::Set("mode", "VDP");
    char* text = nullptr;
    int32 length = -1;
    ASSERT_EQ(ScriptModuleRunFile(Name("a.jsx").data(), Folder().c_str(), &text, &length), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 8);
    EXPECT_STREQ(text, "mode VDP");
    EXPECT_EQ(GetMemoryBlockSize(text), 9) << "the text and its terminating zero, from the memory-block service";
    // The caller owns the block and gives it back before text is reused, as the next run stores a
    // new pointer there.
    FreeMemoryBlock(text);

    ScriptArguments::Set("mode", "Catalog");
    ASSERT_EQ(ScriptModuleRunFile(Name("a.jsx").data(), Folder().c_str(), &text, &length), 0);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), "1");
    FreeMemoryBlock(text);
}

TEST_F(ScriptModuleClientTest, NoResultAndFailuresHandBackNoText) {
    Write("quiet.jsx", "var x = 1;\n");
    Write("broken.jsx", "\n\nvar = 3;\n");
    Write("VRQ Preprocessing.jsxbin", "@JSXBIN@ES@2.0@MyBbyBn0AB\n");
    struct Case {
        std::string name;
        // The client returns the module's negative status as 16 unsigned bits, so -12004 is
        // compared as 53532.
        uint16 status;
    } cases[] = {
        {"quiet.jsx", 0},
        {"broken.jsx", static_cast<uint16>(-12004)},
        {"VRQ Preprocessing.jsxbin", static_cast<uint16>(-12003)},
        {"missing.jsx", static_cast<uint16>(-12002)},
        {std::string("quiet.jsx\0.txt", 14), static_cast<uint16>(-12002)},  // a zero byte inside the name
        {"", static_cast<uint16>(-12001)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.c_str());
        // A preset that is not null shows that the call itself resets the pointer, on failure as
        // well as for a script without a result.
        char* text = reinterpret_cast<char*>(1);
        int32 length = -1;
        EXPECT_EQ(ScriptModuleRunFile(Name(c.name).data(), Folder().c_str(), &text, &length), c.status);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(length, 0);
    }
    // This relies on the empty name being the last row: a row added after it would leave another
    // status here.
    EXPECT_EQ(ScriptHost::GetLastRun().status, -12001);
    ASSERT_EQ(ScriptModuleRunFile(Name("broken.jsx").data(), Folder().c_str(), nullptr, nullptr),
              static_cast<uint16>(-12004));
    EXPECT_EQ(ScriptHost::GetLastRun().message.rfind("broken.jsx line 3: SyntaxError", 0), 0u)
        << ScriptHost::GetLastRun().message;
}

// A request the module does not serve, or one sent while no module is loaded, keeps the preset.
int32 SendWithPreset(int32 opcode) {
    alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
    // Zeroed arguments name no script and no item, so an opcode the module serves answers with a
    // refusal of its own instead of the preset.
    std::vector<unsigned char> args(LargeRequestArgs::kSize, 0);
    TGPXModuleRequest block(kModuleAbsentResult, opcode, status, args.data());
    (void)SendModuleMessage(kScriptingSupportModuleCode, 0, &block);  // the preset tells
    return block.GetResult();
}

TEST_F(ScriptModuleClientTest, OtherOpcodesAreLeftUnanswered) {
    EXPECT_EQ(SendWithPreset(1237), kModuleAbsentResult);
    EXPECT_EQ(SendWithPreset(1258), kModuleAbsentResult);
    EXPECT_EQ(SendWithPreset(1201), -12001) << "the module's own answer: no script name";
    // The label requests are served: without an item they are refused as bad requests.
    EXPECT_EQ(SendWithPreset(1236), -12101);
    EXPECT_EQ(SendWithPreset(1259), -12101);
}

class ScriptModuleAbsentTest : public ScriptModuleClientTest {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
};

TEST_F(ScriptModuleAbsentTest, RequestKeepsItsPreset) {
    EXPECT_EQ(SendWithPreset(1201), kModuleAbsentResult);
    Write("a.jsx", "'text';\n");
    char* text = nullptr;
    int32 length = -1;
    // 0xFFFF is -1 in 16 unsigned bits, the form in which the client passes on a request nobody
    // answered.
    EXPECT_EQ(ScriptModuleRunFile(Name("a.jsx").data(), Folder().c_str(), &text, &length), 0xFFFF);
    EXPECT_EQ(text, nullptr);
}

class ScriptModuleWithoutMemoryServiceTest : public ScriptModuleClientTest {
protected:
    std::vector<std::string> PlugInFiles() const override { return {Module("VRQ Scripting Support Module")}; }
};

TEST_F(ScriptModuleWithoutMemoryServiceTest, ResultWithoutAServiceIsRefused) {
    Write("a.jsx", "'text';\n");
    char* text = nullptr;
    int32 length = -1;
    // The result text needs a block that no service can supply here. Both outputs are still set,
    // the length from -1 to 0.
    EXPECT_EQ(ScriptModuleRunFile(Name("a.jsx").data(), Folder().c_str(), &text, &length), static_cast<uint16>(-12008));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0);
    // Without a result asked for, the same script runs.
    EXPECT_EQ(ScriptModuleRunFile(Name("a.jsx").data(), Folder().c_str(), nullptr, nullptr), 0);
}

}  // namespace
