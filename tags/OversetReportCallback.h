// The walker of the overset-report pass: lists each text frame whose story is overset in the
// overset text report (reports/OversetReport.h).
// Staged: a frame counts as linked when it carries a frame link record; the links of its story's
// text are not looked at until the page-item link queries exist.
#pragma once

#include "FrameCallbacks.h"

class TGPXOversetTxtRptFrameCallback : public TGPXFrameWalker {
public:
    // Needs the active record definition (GetStatus is not 0 without one). `frameKind` is the
    // frame-kind filter's kind (the pass gives kPassTextFrames).
    TGPXOversetTxtRptFrameCallback(int16 show, int32 total, PMString text, int32 frameKind);
    // An overset story adds an entry while the running status is 0; the overset question's status
    // is the answer.
    int32 ProcessFrameData() override;
};
