// The idle-task list and its clock-driven runs.
#include "HostInternal.h"
#include "HostSettings.h"
#include "IIdleTask.h"

#include <algorithm>

namespace {

struct Installed {
    IIdleTask* task;
    uint64 due;
    uint64 order;  // installation order breaks ties between tasks due at the same moment
};

std::vector<Installed> gTasks;
uint64 gNextOrder = 0;

std::vector<Installed>::iterator Find(const IIdleTask* task) {
    return std::find_if(gTasks.begin(), gTasks.end(), [task](const Installed& e) { return e.task == task; });
}

// The installed task that falls due first, skipping those in `skip`.
Installed* Earliest(const std::vector<const IIdleTask*>& skip) {
    Installed* best = nullptr;
    for (Installed& e : gTasks) {
        if (std::find(skip.begin(), skip.end(), e.task) != skip.end()) continue;
        if (!best || e.due < best->due || (e.due == best->due && e.order < best->order)) best = &e;
    }
    return best;
}

void RunOne(IIdleTask* task) {
    const uint32 delay = task->RunTask(0);
    auto it = Find(task);
    if (it == gTasks.end()) return;  // the task uninstalled itself
    if (delay == IIdleTask::kEndOfTime) {
        gTasks.erase(it);
        return;
    }
    // A delay of 0 would make the task due forever within one moment; a millisecond later it
    // is due again.
    it->due = HostSettings::GetTickCountMs() + std::max<uint32>(delay, 1);
    it->order = gNextOrder++;
}

}  // namespace

void IdleTaskManager::Install(IIdleTask* task, uint32 firstDelayMs) {
    if (!task) return;
    auto it = Find(task);
    const uint64 due = HostSettings::GetTickCountMs() + firstDelayMs;
    if (it != gTasks.end()) {
        it->due = due;
        return;
    }
    gTasks.push_back({task, due, gNextOrder++});
}

void IdleTaskManager::Uninstall(IIdleTask* task) {
    auto it = Find(task);
    if (it != gTasks.end()) gTasks.erase(it);
}

bool IdleTaskManager::IsInstalled(const IIdleTask* task) { return Find(task) != gTasks.end(); }

int32 IdleTaskManager::InstalledCount() { return static_cast<int32>(gTasks.size()); }

std::vector<std::string> IdleTaskManager::InstalledTaskNames() {
    std::vector<Installed> sorted = gTasks;
    std::sort(sorted.begin(), sorted.end(), [](const Installed& a, const Installed& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    std::vector<std::string> names;
    for (const Installed& e : sorted) names.emplace_back(e.task->TaskName());
    return names;
}

int32 IdleTaskManager::RunDueTasks() {
    // Each task runs at most once per call, even when it comes due again at once.
    std::vector<const IIdleTask*> ran;
    int32 count = 0;
    for (;;) {
        Installed* next = Earliest(ran);
        if (!next || next->due > HostSettings::GetTickCountMs()) break;
        IIdleTask* task = next->task;
        ran.push_back(task);
        RunOne(task);
        ++count;
    }
    return count;
}

int32 IdleTaskManager::Advance(uint64 ms) {
    const uint64 target = HostSettings::GetTickCountMs() + ms;
    int32 count = 0;
    for (;;) {
        Installed* next = Earliest({});
        if (!next || next->due > target) break;
        const uint64 now = HostSettings::GetTickCountMs();
        if (next->due > now) HostSettings::AdvanceFakeClock(next->due - now);
        count += RunDueTasks();
    }
    const uint64 now = HostSettings::GetTickCountMs();
    if (target > now) HostSettings::AdvanceFakeClock(target - now);
    return count;
}

bool IdleTaskManager::TickOnce() {
    Installed* next = Earliest({});
    if (!next) return false;
    const uint64 now = HostSettings::GetTickCountMs();
    if (next->due > now) HostSettings::AdvanceFakeClock(next->due - now);
    RunDueTasks();
    return true;
}

namespace hostimpl {
void ResetIdleTasks() { gTasks.clear(); }
}  // namespace hostimpl
