#include "EngineRegistration.h"

#include "ActionFrames.h"
#include "EngineHooks.h"
#include "KeywordLinks.h"
#include "LineLengthTest.h"
#include "LinkSteps.h"
#include "MergeAssets.h"
#include "MergeEngine.h"
#include "RunCounters.h"

namespace {

// What the engine keeps for a run and forgets with the run state.
void ResetEngineRunState() {
    ClearBuildPageTable();
    ResetRunCounters();
    ClearKeywordStamps();
}

}  // namespace

void RegisterMergeEngine() {
    EngineHooks hooks;
    hooks.allocBuildDocumentTables = AllocBuildDocumentTables;
    hooks.freeBuildDocumentTables = FreeBuildDocumentTables;
    hooks.runPendingMerge = RunPendingMerge;
    hooks.runPostMergeSteps = RunPostMergeSteps;
    hooks.collectVariableLinkUsage = CollectVariableLinkUsage;
    hooks.resetRunState = ResetEngineRunState;
    hooks.clearLineTestResults = ClearLineTestResults;
    hooks.evaluateKeywordLink = EvaluateKeywordLink;
    hooks.applyLinkRule = ApplyLinkRule;
    hooks.evaluateActionFrames = EvaluateActionFrames;
    SetEngineHooks(hooks);
    // Linked text files are found as the engine finds its assets.
    SetLinkedTextFileResolver(ResolveLinkedTextFile);
}
