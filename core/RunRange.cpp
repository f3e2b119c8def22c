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

void ResolveRecordPosition(int32* position, int32 step, const uint8* noStepping) {
    if (!position) return;
    const int32 offset = IsSkipFirstRecord() ? 1 : 0;
    const int64 last = int64(RunSelectedRecords().Count()) + offset - 1;
    int64 at = int64(*position) - 1;
    int32 record = MapSelectedRecordIndex(static_cast<int32>(at), offset);
    const bool stepping = !(noStepping && *noStepping);
    // A step of 0 would land on the same slot for ever.
    while (stepping && record == kEmptyLayoutSlot && step != 0) {
        at += step;
        if (at < 0 || at > last) break;
        record = MapSelectedRecordIndex(static_cast<int32>(at), offset);
    }
    *position = record + 1;
}

namespace {

// True when the ascending list (of distinct numbers) holds every record from `from` to `to`: the
// entry `to - from` places after `from` is then `to`.
bool ListHoldsRun(const RecordNumberList& list, int32 from, int32 to) {
    int32 low = 0, high = list.Count();
    while (low < high) {
        const int32 middle = low + (high - low) / 2;
        if (list.At(middle) < from)
            low = middle + 1;
        else
            high = middle;
    }
    const int64 end = int64{low} + (int64{to} - from);
    return low < list.Count() && list.At(low) == from && end < list.Count() && list.At(static_cast<int32>(end)) == to;
}

}  // namespace

bool IsRecordRangeTextValid(const PMString& text, const int32* runFirst, const int32* runLast) {
    if (text.IsEmpty() || !runFirst || !runLast) return false;
    // The text's own records: a plain range first .. last, or the list of a text with commas. A
    // list's first and last are its first entry and its number of entries, which say nothing about
    // which records it names.
    int32 first = 0, last = 0;
    RecordNumberList named;
    if (ParseRecordRange(text, &first, &last, &named) != 0) return false;
    const bool plain = named.IsEmpty();
    // Zero-based, as the lists hold them.
    auto names = [&](int32 record) {
        return plain ? record >= first - 1 && record <= last - 1 : ListHoldsRun(named, record, record);
    };
    const RecordNumberList& selected = RunSelectedRecords();
    if (!selected.IsEmpty()) {
        for (int32 i = 0; i < selected.Count(); ++i) {
            const int32 record = selected.At(i);
            if (record != kEmptyLayoutSlot && !names(record)) return false;
        }
        return true;
    }
    if (plain) return first <= *runFirst && last >= *runLast;
    // A run of all records (0 to 0) or an empty one cannot be named by a list.
    if (*runFirst < 1 || *runLast < *runFirst) return false;
    return ListHoldsRun(named, *runFirst - 1, *runLast - 1);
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
