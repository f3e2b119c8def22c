// The data-merge plug-in's one idle task: every piece of deferred work of the plug-in runs here,
// one tick every 500 ms. Merges started by menus and requests only record what to do.
#pragma once

#include "IIdleTask.h"

constexpr InterfaceID IID_ITGPXIDLETASK{0x1B9B04};
constexpr ImplementationID kTGPXIdleTaskImpl{0x1B9B0E};
constexpr uint32 kTGPXIdleTaskDelay = 500;

class TGPXIdleTask : public CIdleTask<> {
public:
    explicit TGPXIdleTask(BossObject* boss);
    uint32 RunTask(uint32 flags) override;
    const char* TaskName() override;

private:
    // Set when created and not used afterwards.
    int32 fReserved1 = 0;
    int32 fReserved2 = 0;
};

// The task's own module-level state, reset with the engine state at start-up.
void ResetIdleTaskState();
