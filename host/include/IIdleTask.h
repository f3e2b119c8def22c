// Idle tasks: work the host runs when the application is idle. A task is installed with a first
// delay; each run returns the delay until its next run. The host runs due tasks in the order in
// which they fall due. A task may pump idle events itself (a progress display does), so a tick can
// start while another runs; tasks guard themselves against that where it matters.
#pragma once

#include "HostIDs.h"
#include "IPMUnknown.h"

#include <string>
#include <vector>

class IIdleTask : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IIDLETASK;
    // Returned by a run that wants no further runs.
    static constexpr uint32 kEndOfTime = 0xFFFFFFFFu;

    virtual void InstallTask(uint32 firstDelayMs) = 0;
    virtual void UninstallTask() = 0;
    // Does the task's work; returns the delay in milliseconds until the next run.
    virtual uint32 RunTask(uint32 flags) = 0;
    virtual const char* TaskName() = 0;
};

// Base of idle-task implementations: installing and uninstalling go to the host's task list.
template <class I = IIdleTask>
class CIdleTask;

class IdleTaskManager {
public:
    HOST_API static void Install(IIdleTask* task, uint32 firstDelayMs);
    HOST_API static void Uninstall(IIdleTask* task);
    HOST_API static bool IsInstalled(const IIdleTask* task);
    HOST_API static int32 InstalledCount();
    // Names of the installed tasks, in the order in which they fall due.
    HOST_API static std::vector<std::string> InstalledTaskNames();

    // Runs every task that is due now, earliest first; returns how many ran. Callable from
    // inside a task (a nested tick).
    HOST_API static int32 RunDueTasks();
    // Moves the clock forward by `ms`, stopping at each moment a task falls due to run it, so
    // that tasks run in due order and as often as their delays allow.
    HOST_API static int32 Advance(uint64 ms);
    // Runs the earliest task now, whatever its due time (a tick of the host's idle loop);
    // returns false when no task is installed.
    HOST_API static bool TickOnce();
};

template <class I>
class CIdleTask : public CPMUnknown<I> {
public:
    explicit CIdleTask(BossObject* boss) : CPMUnknown<I>(boss) {}
    void InstallTask(uint32 firstDelayMs) override { IdleTaskManager::Install(this, firstDelayMs); }
    void UninstallTask() override { IdleTaskManager::Uninstall(this); }
    ~CIdleTask() override { IdleTaskManager::Uninstall(this); }
};
