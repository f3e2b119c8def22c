// Progress runs: the record of every open, update, cancel and end.
#include "ProgressRun.h"

#include <algorithm>
#include <utility>

namespace {

// An open run is known by its number, not its address, because the vector holding the runs may
// move them as it grows or shrinks.
struct Run {
    int32 number = 0;
    int32 start = 0, end = 0, value = 0;
    bool allowCancel = true;
    bool cancelled = false;
    int32 updates = 0;
    // -1 means that no press is waiting.
    int32 cancelAt = -1;  // press Cancel when this many updates are recorded
};

struct ProgressState {
    std::vector<Run> runs;  // open runs, outermost first
    std::vector<std::string> log;
    int32 lastNumber = 0;
    // Held for the next run to open, which takes it over and puts -1 back, so one request serves
    // one run.
    int32 pendingCancelAt = -1;
};

ProgressState& State() {
    static ProgressState state;
    return state;
}

// Null when no open run has the number, so callers test the result. The pointer holds only until a
// run is opened or erased.
Run* FindRun(int32 number) {
    for (Run& run : State().runs) {
        if (run.number == number) return &run;
    }
    return nullptr;
}

void Record(const Run& run, const std::string& what) {
    State().log.push_back(what + " " + std::to_string(run.number));
}

void Record(const Run& run, const std::string& what, const std::string& detail) {
    State().log.push_back(what + " " + std::to_string(run.number) + " " + detail);
}

std::string Quoted(const PMString& text) { return "\"" + text.GetUTF8String() + "\""; }
std::string Range(const Run& run) { return std::to_string(run.start) + ".." + std::to_string(run.end); }

// A refused press is logged but leaves the run uncancelled; pressing again on a cancelled run that
// still allows cancelling logs nothing.
void Press(Run& run) {
    if (!run.allowCancel) {
        Record(run, "cancel", "refused");
        return;
    }
    if (run.cancelled) return;
    run.cancelled = true;
    Record(run, "cancel");
}

// After each recorded update: a press waiting for this count happens now.
void Updated(Run& run) {
    ++run.updates;
    if (run.cancelAt >= 0 && run.updates >= run.cancelAt) {
        // Cleared before the press so that it fires once, even when the press is refused.
        run.cancelAt = -1;
        Press(run);
    }
}

// Takes its text by value, so translating it leaves the caller's string as it was.
PMString Shown(PMString text) {
    text.Translate();
    return text;
}

}  // namespace

ProgressRun::ProgressRun(const PMString& title, int32 rangeStart, int32 rangeEnd, bool allowCancel) {
    ProgressState& state = State();
    Run run;
    run.number = ++state.lastNumber;
    run.start = rangeStart;
    // An end below the start is raised to it (5..2 becomes 5..5), which keeps the bounds ordered
    // for later clamping.
    run.end = std::max(rangeStart, rangeEnd);
    run.value = run.start;
    run.allowCancel = allowCancel;
    run.cancelAt = std::exchange(state.pendingCancelAt, -1);
    fRun = run.number;
    state.runs.push_back(run);
    // The stored copy, not the local one, must receive the press below.
    Run& open = state.runs.back();
    Record(open, "open", Quoted(Shown(title)) + " " + Range(open) + (allowCancel ? " cancel" : ""));
    // A count of 0 presses straight after the "open" line; left to Updated, it would wait for the
    // first update.
    if (open.cancelAt == 0) {
        open.cancelAt = -1;
        Press(open);
    }
}

ProgressRun::~ProgressRun() {
    ProgressState& state = State();
    auto it = std::find_if(state.runs.begin(), state.runs.end(), [&](const Run& r) { return r.number == fRun; });
    if (it == state.runs.end()) return;  // forgotten by a reset
    if (it->cancelled) {
        Record(*it, "end", "cancelled");
    } else {
        Record(*it, "end");
    }
    state.runs.erase(it);
}

void ProgressRun::SetPosition(int32 value) {
    Run* run = FindRun(fRun);
    if (!run) return;
    // In a range of 0..10, a position of 15 is kept and logged as 10.
    run->value = std::min(std::max(value, run->start), run->end);
    Record(*run, "value", std::to_string(run->value));
    Updated(*run);
}

void ProgressRun::SetTaskText(const PMString& text) {
    Run* run = FindRun(fRun);
    if (!run) return;
    Record(*run, "text", Quoted(Shown(text)));
    Updated(*run);
}

void ProgressRun::SetRange(int32 rangeStart, int32 rangeEnd) {
    Run* run = FindRun(fRun);
    if (!run) return;
    run->start = rangeStart;
    run->end = std::max(rangeStart, rangeEnd);
    // A value of 8 becomes 5 when the range shrinks to 0..5; the log gets the new range but no
    // "value" line.
    run->value = std::min(std::max(run->value, run->start), run->end);
    Record(*run, "range", Range(*run));
    Updated(*run);
}

// Neither logged nor counted as an update, and a cancellation already made stands.
void ProgressRun::SetCancelEnabled(bool allowCancel) {
    if (Run* run = FindRun(fRun)) run->allowCancel = allowCancel;
}

int32 ProgressRun::GetPosition() const {
    const Run* run = FindRun(fRun);
    return run ? run->value : 0;
}

bool ProgressRun::WasCancelled() const {
    const Run* run = FindRun(fRun);
    return run && run->cancelled;
}

// Leaves the log empty, so a later call returns only newer lines; open runs are untouched.
std::vector<std::string> ProgressLog::Take() { return std::exchange(State().log, {}); }

// Presses on the innermost run. True means a run was open, even if it refused.
bool ProgressLog::PressCancel() {
    ProgressState& state = State();
    if (state.runs.empty()) return false;
    Press(state.runs.back());
    return true;
}

// Affects the next run opened, not those already open; a negative count withdraws the request.
void ProgressLog::PressCancelAt(int32 updates) { State().pendingCancelAt = updates < 0 ? -1 : updates; }

int32 ProgressLog::OpenRunCount() { return static_cast<int32>(State().runs.size()); }

// Also drops any waiting press and restarts the numbering at 1.
void ProgressLog::Reset() { State() = ProgressState(); }
