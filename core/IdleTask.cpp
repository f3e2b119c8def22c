// One idle tick of the data-merge plug-in; see IdleTask.h.
#include "IdleTask.h"

#include "../data/DefinitionSet.h"
#include "../data/IndexScan.h"
#include "EngineHooks.h"
#include "EngineState.h"
#include "MainPrefs.h"
#include "MergeLaunch.h"
#include "Messages.h"
#include "ModuleClients.h"
#include "Panels.h"

namespace {

struct IdleTaskState {
    // Set while a tick runs: a tick that starts inside it returns at once.
    int16 IdleTickRunning = 0;
    // Set once the first tick has made its one-time queries.
    int16 FirstTickDone = 0;
};

IdleTaskState gIdle;

// Whether the copy-fit module is installed is asked once per run of the application, after
// start-up has loaded the preferences; a module that does not answer leaves the flag at 0.
void QueryCopyFitModuleOnce() {
    if (gIdle.FirstTickDone) return;
    unsigned char name[256] = {0};
    const int16 answer = CopyFitGetMethodName(1, name);
    gIdle.FirstTickDone = 1;
    MainPrefs.Set(kPrefCopyFitModulePresent, uint8(answer == 0 ? 1 : 0));
    (void)SavePrefsFile();  // a failed save has shown its own alert
}

}  // namespace

void ResetIdleTaskState() { gIdle = IdleTaskState(); }

TGPXIdleTask::TGPXIdleTask(BossObject* boss) : CIdleTask<>(boss) {
    (void)fReserved1;
    (void)fReserved2;
}

const char* TGPXIdleTask::TaskName() { return "0x1B9B00kTGPXIdleTaskKey"; }

uint32 TGPXIdleTask::RunTask(uint32) {
    // A modal dialog or progress display opened by a step pumps idle events: such a nested tick
    // does nothing.
    if (gIdle.IdleTickRunning) return kTGPXIdleTaskDelay;
    gIdle.IdleTickRunning = 1;
    EngineState& state = gEngineState;

    IdleRefreshPanels();
    if (state.RedrawViewsPending == 1) {
        if (GetFrontDocument()) RefreshAllDocumentViews();
        state.RedrawViewsPending = 0;
    }
    // With a status pending these two pass it through: the definitions are saved a tick later.
    state.RunStatus = SaveRecordDefinitionsIfDirty(state.RunStatus);
    state.RunStatus = DeleteScheduledIndexFiles(state.RunStatus);
    ShowPendingRunStatus();

    // The two runners; a status they leave is shown by the next tick.
    state.RunStatus = EngineHook::RunPendingMerge(state.RunStatus);
    state.RunStatus = EngineHook::RunPostMergeSteps(state.RunStatus);

    QueryCopyFitModuleOnce();

    gIdle.IdleTickRunning = 0;
    return kTGPXIdleTaskDelay;
}
