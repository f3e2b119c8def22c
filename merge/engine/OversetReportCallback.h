// The walker of the overset-report pass: lists each text frame whose story is overset in the
// overset text report (reports/OversetReport.h), with the first 72 characters of its story,
// whether it or anything inside it carries links (PageItemHasLinks), the copy-fit module's word on
// it and its page number.
#pragma once

#include "FrameCallbacks.h"

class TGPXOversetTxtRptFrameCallback : public TGPXFrameWalker {
public:
    // Needs the active record definition (GetStatus is not 0 without one). `frameKind` is the
    // frame-kind filter's kind (the pass gives kPassTextFrames).
    TGPXOversetTxtRptFrameCallback(int16 show, int32 total, PMString text, int32 frameKind);
    // An overset story adds an entry while the running status is 0; the overset question's status
    // is the answer, and the link question's status becomes the running status.
    int32 ProcessFrameData() override;
};
