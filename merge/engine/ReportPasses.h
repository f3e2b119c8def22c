// The report passes of the merge engine: walks of a document that fill the variable-link report
// list (reports/Reports.h) with the frame walker and the text walker of the tag layer.
#pragma once

#include "PMTypes.h"

class IDocument;

// Which of the variable-link report's walks CollectVariableLinkUsage runs.
constexpr int16 kReportPassBoth = 0;    // both; the frame walk first when the preferences say so
constexpr int16 kReportPassText = 1;    // the text walk alone
constexpr int16 kReportPassFrames = 2;  // the frame walk alone

// Walks the document with the report's frame walker over its linked frames other than text
// frames. `*abort` is set when the walker is not ready or the walk ends early.
void CollectFrameLinksForReport(IDocument* document, bool* abort);
// Walks the document with the report's frame walker over its text frames and the text walker over
// their stories' tags. `*abort` is set as CollectFrameLinksForReport sets it.
void CollectLinksForReport(IDocument* document, bool* abort);
// Runs the walks that `passChoice` names (kReportPassBoth, kReportPassText, kReportPassFrames),
// the second only when the first left the abort flag clear. A non-zero running status does
// nothing and is returned; otherwise the run status that the walkers leave (a failure to add an
// entry) is returned.
[[nodiscard]] int16 CollectVariableLinkUsage(IDocument* document, int16 passChoice, int16 status);
