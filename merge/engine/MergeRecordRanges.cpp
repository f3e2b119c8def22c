#include "MergeRecordRanges.h"

namespace {
struct RangeOutcome {
    int16 outcome = 0;
    unsigned char text[256] = {};
};
RangeOutcome gRangeOutcome;
}  // namespace

// TODO: the range's passes and advance.
int16 ProcessRecordRange(IDocument*, int16, int16, int16, int16*, int16 status) { return status; }
int16 GetLastRangeOutcome() { return gRangeOutcome.outcome; }
const unsigned char* GetLastRangeOutcomeText() { return gRangeOutcome.text; }
// TODO: the flagged rows.
ErrorCode DeleteFlaggedBuildPages(IDocument*) { return kSuccess; }
// TODO: the set-up.
int32 PrepareModuleMergeRun() { return 0; }
// TODO: the pre-flight loop.
int16 RunPreflightForRecordRange(IDocument*, int32, int32, int32, int32, int16*) { return 0; }
