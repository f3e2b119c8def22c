// The hooks through which the core and the tag layer start work that the merge engine owns. The
// engine (merge/engine) sits above both, so they never include it: the engine fills these hooks
// once, from the data-merge plug-in's start-up (RegisterMergeEngine), and the callers go through
// the functions of EngineHook, each named for the engine service it reaches.
//
// A registered hook is called exactly as the engine's function would be, with the running status
// whatever it is, and its answer is returned unchanged: the engine decides what a non-zero status
// means (it frees its build tables whatever the status). Until the engine has registered, a hook
// that answers a status passes a non-zero running status on and otherwise answers
// kModuleAbsentResult, as any absent module does, so that a plug-in built without its engine says
// so instead of passing data on unfinished; a hook that only clears engine state does nothing,
// there being none.
#pragma once

#include "LinkStepState.h"
#include "PMTypes.h"
#include "UIDRef.h"

class IDataBase;
class IDocument;
struct ExtractionRecord;

struct EngineHooks {
    // The idle task: the runners.
    int16 (*runPendingMerge)(int16 status) = nullptr;
    int16 (*runPostMergeSteps)(int16 status) = nullptr;
    // A merge-mode run started by processing mode, as the merge menu's items start one.
    int16 (*startMergeWithOutput)(int32 mode, int32 outputCode) = nullptr;
    // The variable-link report's passes over a document.
    int16 (*collectVariableLinkUsage)(IDocument* document, int16 passOrder, bool* abort, int16 status) = nullptr;
    // Clears what the engine keeps for a run (run counters, keyword stamps)
    // when the run state is reset.
    void (*resetRunState)() = nullptr;
    // Clears the line test's results when the engine state is reset.
    void (*clearLineTestResults)() = nullptr;
    // The keyword value of a keyword link (the core's prefix and suffix step starts with it).
    int16 (*evaluateKeywordLink)(const ExtractionRecord* extraction, void** data, int32* length,
                                 const int32* position, const UIDRef& item, const UIDRef& page,
                                 int16* fetchStatus, int16 utf8, int16 status) = nullptr;
    // A link's rule over fetched data, as the merge walkers run it.
    int16 (*applyLinkRule)(LinkStepState& state, int16 status) = nullptr;
    // Counts (and with `collect` set, collects) the action frames of a story.
    int32 (*evaluateActionFrames)(const UIDRef& story, int16 collect, int32* counter) = nullptr;
    // Looks for a linked file by its name (platform text) as the merge looks for assets (the
    // document's folder, the data file's, the search folders; URLs only probed): *found and its
    // path (UTF-8, at most pathSize - 1 bytes) when it was found.
    int16 (*findLinkedFile)(IDataBase* database, const char* name, char* path, int32 pathSize, bool* found) = nullptr;
    // Module request 612: the tag inventory report of the request's argument record.
    int16 (*tagsReportRequest)(void* args, int16 status) = nullptr;
    // Module requests 616, 617 and 618: the document's pre-flight information cloned, its clones
    // put in place, and the information validated (merge/engine/PreflightInfo.h).
    int16 (*clonePreflightInfoFrames)(const UIDRef& document, int16* stop) = nullptr;
    int16 (*alignPreflightClones)(const UIDRef& document, int16* result, const int32* mode,
                                  int16* pageRulesFlag) = nullptr;
    int16 (*validatePreflightInfo)(const UIDRef& document, const int32* first, const int32* last,
                                   const int32* option1, const int32* option2, uint8* rerunFlag,
                                   uint8* issueFlag) = nullptr;
};

// Installs the engine's hooks, replacing any before; ClearEngineHooks removes them all.
void SetEngineHooks(const EngineHooks& hooks);
void ClearEngineHooks();
// True once SetEngineHooks has installed hooks.
bool EngineHooksRegistered();

// The calls through the hooks, with the engine's signatures.
namespace EngineHook {
[[nodiscard]] int16 RunPendingMerge(int16 status);
[[nodiscard]] int16 RunPostMergeSteps(int16 status);
[[nodiscard]] int16 StartMergeWithOutput(int32 mode, int32 outputCode);
[[nodiscard]] int16 CollectVariableLinkUsage(IDocument* document, int16 passOrder, bool* abort, int16 status);
void ResetRunState();
void ClearLineTestResults();
[[nodiscard]] int16 EvaluateKeywordLink(const ExtractionRecord* extraction, void** data, int32* length,
                                        const int32* position, const UIDRef& item, const UIDRef& page,
                                        int16* fetchStatus, int16 utf8, int16 status);
[[nodiscard]] int16 ApplyLinkRule(LinkStepState& state, int16 status);
[[nodiscard]] int32 EvaluateActionFrames(const UIDRef& story, int16 collect, int32* counter);
[[nodiscard]] int16 FindLinkedFile(IDataBase* database, const char* name, char* path, int32 pathSize, bool* found);
[[nodiscard]] int16 TagsReportRequest(void* args, int16 status);
[[nodiscard]] int16 ClonePreflightInfoFrames(const UIDRef& document, int16* stop);
[[nodiscard]] int16 AlignPreflightClones(const UIDRef& document, int16* result, const int32* mode, int16* pageRulesFlag);
[[nodiscard]] int16 ValidatePreflightInfo(const UIDRef& document, const int32* first, const int32* last,
                                          const int32* option1, const int32* option2, uint8* rerunFlag,
                                          uint8* issueFlag);
}  // namespace EngineHook
