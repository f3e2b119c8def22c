#include "EngineRegistration.h"

#include <cstdio>
#include <cstring>

#include "ActionFrames.h"
#include "BuildTableRequests.h"
#include "CatalogRunner.h"
#include "DefinitionQueryRequests.h"
#include "DefinitionRecordRequests.h"
#include "EngineHooks.h"
#include "JobDocumentRequests.h"
#include "KeywordLinks.h"
#include "LineLengthTest.h"
#include "LinkRequests.h"
#include "LinkSteps.h"
#include "MergeAssets.h"
#include "MergeRun.h"
#include "MergeValidation.h"
#include "MergeRunRequests.h"
#include "ReportPasses.h"
#include "PreflightInfo.h"
#include "PreferenceRequests.h"
#include "ResultRequests.h"
#include "TagsReport.h"
#include "RunCounters.h"

namespace {

// What the engine keeps for a run and forgets with the run state.
void ResetEngineRunState() {
    ResetRunCounters();
    ClearKeywordStamps();
    ResetMergeRunFlags();
}

// The update of linked files looks for a missing file by its name as the merge looks for assets,
// without the run's table and probing URLs only.
int16 FindLinkedFile(IDataBase* database, const char* name, char* path, int32 pathSize, bool* found) {
    AssetResolveOptions options;
    options.utf8 = false;
    options.downloadMode = kAssetUrlProbe;
    ResolvedMergeAsset answer;
    const int16 status = ResolveMergeAssetPath(database, name, options, answer, 0);
    if (status != 0 || !answer.found || !path || pathSize <= 0) return status;
    std::snprintf(path, static_cast<size_t>(pathSize), "%s", answer.path);
    if (found) *found = std::strlen(answer.path) < static_cast<size_t>(pathSize);
    return 0;
}

}  // namespace

void RegisterMergeEngine() {
    EngineHooks hooks;
    hooks.runPendingMerge = RunPendingMerge;
    hooks.runPostMergeSteps = RunPostMergeSteps;
    hooks.startMergeWithOutput = StartMergeWithOutput;
    hooks.collectVariableLinkUsage = CollectVariableLinkUsage;
    hooks.resetRunState = ResetEngineRunState;
    hooks.clearLineTestResults = ClearLineTestResults;
    hooks.evaluateKeywordLink = EvaluateKeywordLink;
    hooks.applyLinkRule = ApplyLinkRule;
    hooks.evaluateActionFrames = EvaluateActionFrames;
    hooks.findLinkedFile = FindLinkedFile;
    hooks.tagsReportRequest = TagsReportRequest;
    hooks.clonePreflightInfoFrames = ClonePreflightInfoFrames;
    hooks.alignPreflightClones = AlignPreflightClones;
    hooks.validatePreflightInfo = ValidatePreflightInfo;
    SetEngineHooks(hooks);
    // The pre-flight checks of reports ask the engine about frames and assets.
    RegisterPreflightEngineServices();
    // Linked text files are found as the engine finds its assets.
    SetLinkedTextFileResolver(ResolveLinkedTextFile);
    // The request families served by the engine.
    RegisterResultRequests();
    RegisterPreferenceRequests();
    RegisterJobDocumentRequests();
    RegisterBuildTableRequests();
    RegisterDefinitionRecordRequests();
    RegisterLinkRequests();
    RegisterDefinitionQueryRequests();
    RegisterMergeRunRequests();
}
