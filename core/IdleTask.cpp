// One idle tick of the data-merge plug-in. Steps whose services do not exist yet (palette upkeep,
// view redraws, index-file deletion and the two merge runners) are left out until they do.
#include "IdleTask.h"

#include "../data/DefinitionSet.h"
#include "EngineState.h"
#include "MainPrefs.h"
#include "Messages.h"
#include "ModuleClients.h"

namespace {

struct IdleTaskState {
    int16 IdleTickRunning = 0;
    int16 FirstTickDone = 0;
};

IdleTaskState gIdle;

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

    if (state.RedrawViewsPending == 1) state.RedrawViewsPending = 0;  // no views to redraw yet
    state.RunStatus = SaveRecordDefinitionsIfDirty(state.RunStatus);

    if (state.RunStatus != 0) {
        if (state.MessageParamText && state.MessageParamText[0] != 0) {
            ReportErrorWithArgs(nullptr, state.RunStatus, state.MessageParamText, nullptr, nullptr);
            state.MessageParamText[0] = 0;
        } else {
            ReportError(nullptr, state.RunStatus);
        }
        state.RunStatus = 0;
    }

    if (!gIdle.FirstTickDone) {
        unsigned char name[256] = {0};
        const int16 answer = CopyFitGetMethodName(1, name);
        gIdle.FirstTickDone = 1;
        MainPrefs.Set(kPrefCopyFitModulePresent, uint8(answer == 0 ? 1 : 0));
        SavePrefsFile();
    }

    gIdle.IdleTickRunning = 0;
    return kTGPXIdleTaskDelay;
}
