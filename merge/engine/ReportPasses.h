// The report passes of the merge engine: walks of a document that fill the variable-link report
// list (reports/Reports.h) with the frame walker and the text walker of the tag layer. They walk
// as the proof passes do (merge/engine/MergePasses.h): the run's page range, every page, the
// preferences' walk options, counting first when the preferences ask for it.
#pragma once

#include "PMTypes.h"

class IDocument;

// Which of the variable-link report's walks CollectVariableLinkUsage runs.
constexpr int16 kReportPassBoth = 0;    // both; the frame walk first when the preferences say so
constexpr int16 kReportPassText = 1;    // the text walk alone
constexpr int16 kReportPassFrames = 2;  // the frame walk alone

// Walks the document with the report's frame walker over its linked frames other than text
// frames. `*abort` is set when the walker is not ready or the walk ends early or fails.
void CollectFrameLinksForReport(IDocument* document, bool* abort);
// Walks the document with the report's frame walker over its text frames and the text walker over
// their stories' tags. `*abort` is set as CollectFrameLinksForReport sets it.
void CollectLinksForReport(IDocument* document, bool* abort);
// Runs the walks that `passOrder` names (kReportPassBoth, kReportPassText, kReportPassFrames),
// the second only when the first left `*abort` clear, and counts one report pass of the run. A
// non-zero running status does nothing and is returned; otherwise the run status that the walks
// leave (a walker's failure to add an entry, a walk that failed).
[[nodiscard]] int16 CollectVariableLinkUsage(IDocument* document, int16 passOrder, bool* abort, int16 status);
