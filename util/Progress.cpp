/*
 * Keeps a progress display as a growing record: each update appends a step to the shared
 * gProgressState, and closing only turns its open flag off, so earlier steps stay readable until a
 * reset empties them.
 */
#include "Progress.h"

void InitProgressState() { gProgressState = ProgressState{}; }

void FreeProgressState() { gProgressState = ProgressState{}; }

int16 UpdateProgressDialog(const unsigned char* text, int16 percent, int16 show, int16 cancel, int16 status,
                           int16 modal) {
    (void)show;
    (void)cancel;
    (void)modal;
    ProgressStep step;
    if (text) step.text.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    // Bit 15 is the sign bit, so a negative percent closes the display and is recorded as given.
    if (static_cast<uint16>(percent) & 0x8000u) {
        gProgressState.open = false;
        step.percent = percent;
    } else {
        gProgressState.open = true;
        step.percent = percent > 100 ? int16(100) : percent;
    }
    step.open = gProgressState.open;
    gProgressState.steps.push_back(step);
    return status;
}

const std::vector<ProgressStep>& GetProgressSteps() { return gProgressState.steps; }
