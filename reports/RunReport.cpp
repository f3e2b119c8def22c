// Staged: the run report's calls recorded; see RunReport.h.
#include "RunReport.h"

namespace {

// The recorded calls and the prepared answer to opening sit together, so that one assignment
// resets both.
struct RunReportState {
    std::vector<RunReportCall> calls;
    int16 openStatus = 0;
    int16 openCancelled = 0;
};

RunReportState gRunReport;

// The first byte is the length, so a text has at most 255 bytes and may contain zeros: 3, 'a',
// 'b', 'c' gives "abc". Null gives an empty string.
std::string PStrText(const unsigned char* text) {
    if (!text) return std::string();
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

int16 OpenRunReportFile(int16* cancelled) {
    RunReportCall call;
    call.kind = RunReportCallKind::kOpen;
    // Recorded before the answer is given, so an opening that fails or is cancelled is in the list
    // too.
    gRunReport.calls.push_back(call);
    if (cancelled) *cancelled = gRunReport.openCancelled;
    return gRunReport.openStatus;
}

int16 WriteRunReport(int16 outcomeClass, int32 message, const unsigned char* text,
                     const unsigned char* definitionName, const unsigned char* documentName) {
    RunReportCall call;
    call.kind = RunReportCallKind::kRunReport;
    call.outcomeClass = outcomeClass;
    call.message = message;
    call.text = PStrText(text);
    call.definitionName = PStrText(definitionName);
    call.documentName = PStrText(documentName);
    gRunReport.calls.push_back(call);
    return 0;
}

int16 WriteUnassignedKeysReport(int16 status) {
    // An earlier failure goes straight back and leaves no call in the list.
    if (status != 0) return status;
    RunReportCall call;
    call.kind = RunReportCallKind::kUnassignedKeys;
    gRunReport.calls.push_back(call);
    return 0;
}

void CloseReportFile() {
    RunReportCall call;
    call.kind = RunReportCallKind::kClose;
    gRunReport.calls.push_back(call);
}

// This is the live list, not a copy: later calls appear in it and may invalidate iterators into
// it.
const std::vector<RunReportCall>& GetRunReportCalls() { return gRunReport.calls; }

// The open answer is reset too, so SetRunReportOpenAnswer has to come after this call to have an
// effect.
void ClearRunReportCalls() { gRunReport = RunReportState{}; }

void SetRunReportOpenAnswer(int16 status, int16 cancelled) {
    gRunReport.openStatus = status;
    gRunReport.openCancelled = cancelled;
}
