// The plug-in's progress display. This host has no progress dialog, so the display is recorded:
// every open, update and close is kept as a step that tests and the host program can read back.
//
// Module-level state lives in gProgressState; InitProgressState and FreeProgressState reset it.
#pragma once

#include "PMTypes.h"

#include <string>
#include <vector>

// One call of UpdateProgressDialog as the display saw it.
struct ProgressStep {
    std::string text;   // the progress text's bytes (empty for a null text)
    int16 percent = 0;  // as given; a value with bit 15 set closed the display
    bool open = false;  // whether the display was open after the step
};

struct ProgressState {
    bool open = false;
    std::vector<ProgressStep> steps;
};

inline ProgressState gProgressState;

void InitProgressState();
void FreeProgressState();

// Opens the display when it is not open, then shows the text (a length-prefixed string, or null
// to keep none) and sets the bar to the percent (above 100 counts as 100). A percent with bit 15
// set (such as -1) closes the display instead. The flags are kept for the dialog's signature
// (show, cancel, modal) and do not change what is recorded. Returns the status unchanged.
[[nodiscard]]
int16 UpdateProgressDialog(const unsigned char* text, int16 percent, int16 show, int16 cancel, int16 status,
                           int16 modal);

// The steps recorded since the last reset.
const std::vector<ProgressStep>& GetProgressSteps();
