// Staged: the merge run services before a run exists; see MergeRunState.h.
#include "MergeRunState.h"

#include "RecordRanges.h"

#include <string>

namespace {

struct MergeRunState {
    int32 TemplatePageCount = 0;  // template pages of the build document; 0 without one
    int32 SequencingMode = 0;     // the run's mode
    int32 RunState = kMergeRunIdle;
    int16 RunResultCode = 0;      // the code the run reports when it ends
    bool RecordNumberOffset = false;  // the rules count records from 0 while it is set
};
MergeRunState gMergeRunState;

}  // namespace

void ResetMergeRunState() {
    gMergeRunState = MergeRunState();
    ResetRunRange();
}

int32 GetRunState() { return gMergeRunState.RunState; }
void SetRunState(int32 phase) { gMergeRunState.RunState = phase; }

int16 GetTemplatePageCount(int32* count) {
    if (count) *count = gMergeRunState.TemplatePageCount;
    return 1;
}
void SetTemplatePageCount(int32 count) { gMergeRunState.TemplatePageCount = count; }

int16 GetSequencingMode(int32* mode) {
    if (mode) *mode = gMergeRunState.SequencingMode;
    return 1;
}
void SetSequencingMode(int32 mode) { gMergeRunState.SequencingMode = mode; }

bool IsRecordNumberOffsetSet() { return gMergeRunState.RecordNumberOffset; }
void SetRecordNumberOffset(bool on) { gMergeRunState.RecordNumberOffset = on; }

int16 SetRunResultCode(int16 code) {
    gMergeRunState.RunResultCode = code;
    return 1;
}

int16 GetRunResultCode() { return gMergeRunState.RunResultCode; }

int32 GetPageFirstRecord(int32) { return -1; }

int32 GetSlotRecordOffset(int32) { return 0; }

int16 RegisterPageRecord(int32, int32, int16 status) { return status; }

bool IsCollectingAssets() { return false; }

// ---- The run range -----------------------------------------------------------------------------

namespace {

struct RunRangeState {
    int32 FirstRecord = 0;
    int32 LastRecord = 0;
    RecordNumberList SelectedRecords;
    bool SkipFirstRecord = false;
    bool RangeTextStored = false;
    std::string RangeText;
};
RunRangeState gRunRange;

}  // namespace

void ResetRunRange() {
    gRunRange.FirstRecord = 0;
    gRunRange.LastRecord = 0;
    gRunRange.SelectedRecords.Clear();
    gRunRange.SkipFirstRecord = false;
    SetRunRangeText(nullptr);
}

int32 GetRunFirstRecord() { return gRunRange.FirstRecord; }
int32 GetRunLastRecord() { return gRunRange.LastRecord; }
void SetRunRange(int32 first, int32 last) {
    gRunRange.FirstRecord = first;
    gRunRange.LastRecord = last;
}
RecordNumberList& RunSelectedRecords() { return gRunRange.SelectedRecords; }
bool IsSkipFirstRecord() { return gRunRange.SkipFirstRecord; }
void SetSkipFirstRecord(bool skip) { gRunRange.SkipFirstRecord = skip; }

const char* GetRunRangeText() { return gRunRange.RangeTextStored ? gRunRange.RangeText.c_str() : nullptr; }
void SetRunRangeText(const char* text) {
    gRunRange.RangeTextStored = text != nullptr;
    gRunRange.RangeText = text ? text : "";
}
