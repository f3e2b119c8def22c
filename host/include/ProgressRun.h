// Progress runs: the host's progress bar for long work on the main thread.
//
// A run lives as long as its ProgressRun object: it opens with a title and a range, shows a value
// and a task text, and ends when the object goes. Runs may nest (an inner pass inside an outer
// one). Nothing is drawn; every open, update, cancel and end is recorded, and a test or the
// command file reads the record (`ProgressLog::Take`, `progress-log`).
//
// Cancel. A run that allows it shows a Cancel button; the user presses it between two updates,
// and the running code sees it from then on through WasCancelled (the host draws nothing more for
// a cancelled run, but keeps recording its updates). Tests and the command file press it: at once
// on the innermost open run (`PressCancel`), or at the Nth update of the next run to open
// (`PressCancelAt`, `progress-cancel N`; 0 presses it as the run opens). A press on a run that
// does not allow it is recorded and changes nothing.
//
// Values outside the range are shown at its nearest end and recorded as shown; a range whose end
// lies below its start is taken as the single value at its start.
#pragma once

#include "HostAPI.h"
#include "PMString.h"

#include <string>
#include <vector>

class ProgressRun {
public:
    HOST_API ProgressRun(const PMString& title, int32 rangeStart, int32 rangeEnd, bool allowCancel = true);
    HOST_API ~ProgressRun();
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;

    HOST_API void SetPosition(int32 value);
    HOST_API void SetTaskText(const PMString& text);
    HOST_API void SetRange(int32 rangeStart, int32 rangeEnd);
    HOST_API void SetCancelEnabled(bool allowCancel);
    HOST_API int32 GetPosition() const;
    HOST_API bool WasCancelled() const;

private:
    int32 fRun;
};

class ProgressLog {
public:
    // The record, one line per event, oldest first, then emptied:
    //   open N "TITLE" START..END [cancel]   value N V   text N "TEXT"   range N START..END
    //   cancel N [refused]   end N [cancelled]
    // where N numbers the runs of the session from 1.
    HOST_API static std::vector<std::string> Take();
    // Presses Cancel of the innermost open run now; false when no run is open.
    HOST_API static bool PressCancel();
    // Presses Cancel of the next run to open when it has recorded `updates` updates (values,
    // texts and ranges; 0: as it opens). A negative count withdraws the press.
    HOST_API static void PressCancelAt(int32 updates);
    HOST_API static int32 OpenRunCount();
    // Forgets everything; the session calls it at its end.
    HOST_API static void Reset();
};
