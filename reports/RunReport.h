// The run report of catalog runs: the drivers open it before the first document, write the run
// report and the unassigned-keys report after each document (or after the last one of a batch that
// writes one report) and close it at the end of the run.
// Staged: the report file and its placeholder list, exported data and unassigned-keys list are not
// written yet. Each call is recorded, with what it was given, in a list read back through
// GetRunReportCalls; opening answers what SetRunReportOpenAnswer last set (0 and not cancelled
// unless a test sets otherwise).
#pragma once

#include "PMTypes.h"

#include <string>
#include <vector>

enum class RunReportCallKind { kOpen, kRunReport, kUnassignedKeys, kClose };

// One recorded call. For a run report: the document outcome class (below 0: the document failed),
// the message number (or the running status when there is no message), the outcome text, the
// definition name and the document name, the texts as UTF-8 from their length-prefixed forms.
struct RunReportCall {
    RunReportCallKind kind = RunReportCallKind::kOpen;
    int16 outcomeClass = 0;
    int32 message = 0;
    std::string text;
    std::string definitionName;
    std::string documentName;
};

// Opens the run's report output: 0, or 72, 73 or 74 when the file cannot be created, opened or
// written; `*cancelled` (may be null) is 1 when the user cancelled the file choice.
[[nodiscard]] int16 OpenRunReportFile(int16* cancelled);
// Writes one document's entry; the texts are length-prefixed (null for none). The status.
[[nodiscard]] int16 WriteRunReport(int16 outcomeClass, int32 message, const unsigned char* text,
                                   const unsigned char* definitionName, const unsigned char* documentName);
// Writes the unassigned-keys list; a non-zero status is passed on unchanged.
[[nodiscard]] int16 WriteUnassignedKeysReport(int16 status);
// Flushes and closes the report file when one is open.
void CloseReportFile();

const std::vector<RunReportCall>& GetRunReportCalls();
// Forgets the recorded calls and sets the open answer back to 0, not cancelled.
void ClearRunReportCalls();
void SetRunReportOpenAnswer(int16 status, int16 cancelled);
