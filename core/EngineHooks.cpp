#include "EngineHooks.h"

#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "PreflightAssets.h"
#include "StoryText.h"

namespace {

// What a status hook the engine has not registered answers: a running status passes on as the
// engine would pass it; otherwise the engine is absent, as any absent module is.
int16 Unregistered(int16 status) { return status != 0 ? status : static_cast<int16>(kModuleAbsentResult); }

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

void ClearEngineHooks() {
    State() = EngineHookState();
    // The request families the engine registered go with it.
    ClearRegisteredRequestOps();
    // The engine's resolution of linked text files, which the story text import of reports reaches.
    SetLinkedTextFileResolver(nullptr);
    // And the engine's services that the pre-flight checks of reports use.
    SetPreflightEngineServices(PreflightEngineServices{});
}

bool EngineHooksRegistered() { return State().registered; }

namespace EngineHook {

int16 RunPendingMerge(int16 status) {
    auto hook = State().hooks.runPendingMerge;
    return hook ? hook(status) : Unregistered(status);
}

int16 RunPostMergeSteps(int16 status) {
    auto hook = State().hooks.runPostMergeSteps;
    return hook ? hook(status) : Unregistered(status);
}

int16 StartMergeWithOutput(int32 mode, int32 outputCode) {
    auto hook = State().hooks.startMergeWithOutput;
    return hook ? hook(mode, outputCode) : Unregistered(0);
}

int16 CollectVariableLinkUsage(IDocument* document, int16 passOrder, bool* abort, int16 status) {
    auto hook = State().hooks.collectVariableLinkUsage;
    return hook ? hook(document, passOrder, abort, status) : Unregistered(status);
}

void ResetRunState() {
    if (auto hook = State().hooks.resetRunState) hook();
}

void ClearLineTestResults() {
    if (auto hook = State().hooks.clearLineTestResults) hook();
}

int16 EvaluateKeywordLink(const ExtractionRecord* extraction, void** data, int32* length, const int32* position,
                          const UIDRef& item, const UIDRef& page, int16* fetchStatus, int16 utf8, int16 status) {
    auto hook = State().hooks.evaluateKeywordLink;
    return hook ? hook(extraction, data, length, position, item, page, fetchStatus, utf8, status)
                : Unregistered(status);
}

int16 ApplyLinkRule(LinkStepState& state, int16 status) {
    auto hook = State().hooks.applyLinkRule;
    return hook ? hook(state, status) : Unregistered(status);
}

int32 EvaluateActionFrames(const UIDRef& story, int16 collect, int32* counter) {
    auto hook = State().hooks.evaluateActionFrames;
    return hook ? hook(story, collect, counter) : kModuleAbsentResult;
}

int16 FindLinkedFile(IDataBase* database, const char* name, char* path, int32 pathSize, bool* found) {
    if (found) *found = false;
    auto hook = State().hooks.findLinkedFile;
    return hook ? hook(database, name, path, pathSize, found) : Unregistered(0);
}

int16 TagsReportRequest(void* args, int16 status) {
    auto hook = State().hooks.tagsReportRequest;
    return hook ? hook(args, status) : Unregistered(status);
}

int16 ClonePreflightInfoFrames(const UIDRef& document, int16* stop) {
    auto hook = State().hooks.clonePreflightInfoFrames;
    return hook ? hook(document, stop) : Unregistered(0);
}

int16 AlignPreflightClones(const UIDRef& document, int16* result, const int32* mode, int16* pageRulesFlag) {
    auto hook = State().hooks.alignPreflightClones;
    return hook ? hook(document, result, mode, pageRulesFlag) : Unregistered(0);
}

int16 ValidatePreflightInfo(const UIDRef& document, const int32* first, const int32* last, const int32* option1,
                            const int32* option2, uint8* rerunFlag, uint8* issueFlag) {
    auto hook = State().hooks.validatePreflightInfo;
    return hook ? hook(document, first, last, option1, option2, rerunFlag, issueFlag) : Unregistered(0);
}

}  // namespace EngineHook
