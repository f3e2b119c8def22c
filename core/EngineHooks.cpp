#include "EngineHooks.h"

#include "ModuleRequest.h"

namespace {

// What a hook the engine has not registered answers.
constexpr int16 kEngineAbsent = static_cast<int16>(kModuleAbsentResult);

// Main thread only, as every caller of the engine.
struct EngineHookState {
    EngineHooks hooks;
    bool registered = false;
};

EngineHookState& State() {
    static EngineHookState state;
    return state;
}

}  // namespace

void SetEngineHooks(const EngineHooks& hooks) {
    State().hooks = hooks;
    State().registered = true;
}

void ClearEngineHooks() { State() = EngineHookState(); }

bool EngineHooksRegistered() { return State().registered; }

namespace EngineHook {

int16 AllocBuildDocumentTables(int16 status) {
    if (status != 0) return status;
    auto hook = State().hooks.allocBuildDocumentTables;
    return hook ? hook(status) : kEngineAbsent;
}

int16 FreeBuildDocumentTables(int16 status) {
    if (status != 0) return status;
    auto hook = State().hooks.freeBuildDocumentTables;
    return hook ? hook(status) : kEngineAbsent;
}

int16 RunPendingMerge(int16 status) {
    if (status != 0) return status;
    auto hook = State().hooks.runPendingMerge;
    return hook ? hook(status) : kEngineAbsent;
}

int16 RunPostMergeSteps(int16 status) {
    if (status != 0) return status;
    auto hook = State().hooks.runPostMergeSteps;
    return hook ? hook(status) : kEngineAbsent;
}

int16 CollectVariableLinkUsage(IDocument* document, int16 passChoice, int16 status) {
    if (status != 0) return status;
    auto hook = State().hooks.collectVariableLinkUsage;
    return hook ? hook(document, passChoice, status) : kEngineAbsent;
}

void ResetRunState() {
    if (auto hook = State().hooks.resetRunState) hook();
}

void ClearLineTestResults() {
    if (auto hook = State().hooks.clearLineTestResults) hook();
}

int16 EvaluateKeywordLink(const ExtractionRecord* extraction, void** data, int32* length, const int32* position,
                          const UIDRef& item, const UIDRef& page, int16* fetchStatus, int16 utf8, int16 status) {
    if (status != 0) return status;
    auto hook = State().hooks.evaluateKeywordLink;
    return hook ? hook(extraction, data, length, position, item, page, fetchStatus, utf8, status)
                : kEngineAbsent;
}

int16 ApplyLinkRule(LinkStepState& state, int16 status) {
    if (status != 0) return status;
    auto hook = State().hooks.applyLinkRule;
    return hook ? hook(state, status) : kEngineAbsent;
}

int32 EvaluateActionFrames(const UIDRef& story, int16 collect, int32* counter) {
    auto hook = State().hooks.evaluateActionFrames;
    return hook ? hook(story, collect, counter) : kEngineAbsent;
}

}  // namespace EngineHook
