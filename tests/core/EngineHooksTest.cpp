// The hooks through which the core and the tag layer reach the merge engine: unregistered, every
// hook that answers a status answers as an absent module, so that nothing passes for done; a
// running status goes through untouched either way.
#include "EngineHooks.h"
#include "EngineRegistration.h"
#include "ModuleRequest.h"

#include <gtest/gtest.h>

namespace {

// Each status hook, called with the running status.
struct StatusHookCase {
    const char* name;
    int32 (*call)(int16 status);
};

const StatusHookCase kStatusHooks[] = {
    {"RunPendingMerge", [](int16 s) -> int32 { return EngineHook::RunPendingMerge(s); }},
    {"RunPostMergeSteps", [](int16 s) -> int32 { return EngineHook::RunPostMergeSteps(s); }},
    {"CollectVariableLinkUsage", [](int16 s) -> int32 { return EngineHook::CollectVariableLinkUsage(nullptr, 0, nullptr, s); }},
    {"EvaluateKeywordLink",
     [](int16 s) -> int32 {
         void* data = nullptr;
         int32 length = 0;
         int16 fetch = 0;
         return EngineHook::EvaluateKeywordLink(nullptr, &data, &length, nullptr, UIDRef(), UIDRef(), &fetch, 0, s);
     }},
    {"ApplyLinkRule",
     [](int16 s) -> int32 {
         LinkStepState state;
         return EngineHook::ApplyLinkRule(state, s);
     }},
};

TEST(EngineHooks, UnregisteredHooksAnswerAbsentAndPassARunningStatus) {
    ClearEngineHooks();
    ASSERT_FALSE(EngineHooksRegistered());
    for (const StatusHookCase& hook : kStatusHooks) {
        SCOPED_TRACE(hook.name);
        EXPECT_EQ(hook.call(0), kModuleAbsentResult);
        EXPECT_EQ(hook.call(7), 7);
    }
    EXPECT_EQ(EngineHook::TagsReportRequest(nullptr, 0), kModuleAbsentResult);
    EXPECT_EQ(EngineHook::StartMergeWithOutput(0x10001, -1), kModuleAbsentResult) << "no merge starts";
    int32 counter = 0;
    EXPECT_EQ(EngineHook::EvaluateActionFrames(UIDRef(), 0, &counter), kModuleAbsentResult);
    EXPECT_EQ(counter, 0);
    // Clearing engine state that no engine keeps is nothing to do.
    EngineHook::ResetRunState();
    EngineHook::ClearLineTestResults();
}

// A registered hook is handed the running status as the direct call was, whatever it is: the
// engine decides what a non-zero status means, and its answer comes back unchanged.
TEST(EngineHooks, ARegisteredHookGetsANonZeroStatusAndItsAnswerComesBack) {
    static int16 seen = 0;
    EngineHooks fake;
    fake.runPendingMerge = [](int16 s) -> int16 { return seen = s, int16(s + 1); };
    fake.runPostMergeSteps = fake.runPendingMerge;
    fake.collectVariableLinkUsage = [](IDocument*, int16, bool*, int16 s) -> int16 { return seen = s, int16(s + 1); };
    fake.evaluateKeywordLink = [](const ExtractionRecord*, void**, int32*, const int32*, const UIDRef&, const UIDRef&,
                                  int16*, int16, int16 s) -> int16 { return seen = s, int16(s + 1); };
    fake.applyLinkRule = [](LinkStepState&, int16 s) -> int16 { return seen = s, int16(s + 1); };
    static void* seenArgs = nullptr;
    fake.tagsReportRequest = [](void* args, int16 s) -> int16 { return seenArgs = args, seen = s, int16(s + 1); };
    SetEngineHooks(fake);
    for (const StatusHookCase& hook : kStatusHooks) {
        SCOPED_TRACE(hook.name);
        seen = 0;
        EXPECT_EQ(hook.call(7), 8);
        EXPECT_EQ(seen, 7);
    }
    int32 args = 0;
    EXPECT_EQ(EngineHook::TagsReportRequest(&args, 7), 8);
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(seenArgs, &args);
    ClearEngineHooks();
    RegisterMergeEngine();
}

TEST(EngineHooks, TheRegisteredEngineAnswersThroughEveryHook) {
    ClearEngineHooks();
    RegisterMergeEngine();
    ASSERT_TRUE(EngineHooksRegistered());
    for (const StatusHookCase& hook : kStatusHooks) {
        SCOPED_TRACE(hook.name);
        // A link without an extraction record is no keyword link and has no rule: nothing to do.
        EXPECT_EQ(hook.call(0), 0);
        EXPECT_EQ(hook.call(7), 7);
    }
}

}  // namespace
