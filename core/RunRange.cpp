// The run range as the engine reads it.
#include "RunRange.h"

#include "DocumentSetup.h"
#include "MergeRunState.h"
#include "RecordRanges.h"

constexpr int32 kEmptyLayoutSlot = -2;

int32 MapSelectedRecordIndex(int32 position, int32 offset) {
    const RecordNumberList& selected = RunSelectedRecords();
    if (selected.IsEmpty() || position < 0) return position;
    const int64 index = int64(position) - offset;
    if (index < 0 || index >= selected.Count()) return position;
    const int32 entry = selected.At(static_cast<int32>(index));
    return entry == kEmptyLayoutSlot ? kEmptyLayoutSlot : entry + offset;
}

int16 IsRecordRangeTextValid(const PMString& text, const int32* runFirst, const int32* runLast) {
    if (text.IsEmpty() || !runFirst || !runLast) return 0;
    const bool selection = !RunSelectedRecords().IsEmpty();
    const int16 listForm = selection ? 1 : 0;
    int32 first = 0, last = 0;
    if (ParseRecordRange(text, &first, &last, nullptr, &listForm) != 0) return 0;
    if (selection) return 1;
    return first <= *runFirst && last >= *runLast ? 1 : 0;
}

void GetRecordRangeText(PMString& text) {
    text.Clear();
    if (const char* stored = GetRunRangeText()) {
        text.SetCString(stored);
    } else {
        text.AppendNumber(GetRunFirstRecord());
        text.Append(u'-');
        text.AppendNumber(GetRunLastRecord());
    }
    text.SetTranslatable(false);
}

int16 GetRunRecordCountForRequest(int32* count, uint8* selection) {
    *count = 0;
    *selection = 0;
    const RecordNumberList& selected = RunSelectedRecords();
    if (!selected.IsEmpty()) {
        *count = selected.Count();
        *selection = 1;
        return 0;
    }
    int16 answer = 0;
    return GetDataSourceRecordCount(true, count, &answer, nullptr);
}
