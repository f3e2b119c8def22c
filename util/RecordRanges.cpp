// Record range texts, record-number lists and the recent range settings.
#include "RecordRanges.h"

#include "Messages.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

// ---- RecordNumberList --------------------------------------------------------------------------

RecordNumberList::~RecordNumberList() {
    // The inline room is part of the object, so only storage taken by Grow is deleted.
    if (fEntries != fInline) delete[] fEntries;
}

// From the inline room the heap storage starts at 8 entries; heap storage of 4 or more grows from
// its own size. Each step adds half (rounded down) until there is room for one more entry.
bool RecordNumberList::Grow() {
    // Full heap storage of 8 grows to 12, then to 18. The 64-bit type keeps the added half from
    // overflowing before the cap below is applied.
    uint64 capacity = (fEntries != fInline && fCapacity >= 4) ? fCapacity : kRecordNumberListInlineCount;
    while (capacity <= fCount) capacity += capacity / 2;
    // Append refuses a full list before it calls Grow, so even the capped capacity leaves room for
    // one more entry.
    if (capacity > static_cast<uint64>(kMaxRecordNumberListCount)) capacity = kMaxRecordNumberListCount;
    // The old storage is released only after the copy, so a failed allocation leaves the list as
    // it was.
    int32* entries = new (std::nothrow) int32[capacity];
    if (!entries) return false;
    if (fCount) std::memcpy(entries, fEntries, fCount * sizeof(int32));
    if (fEntries != fInline) delete[] fEntries;
    fEntries = entries;
    fCapacity = static_cast<uint32>(capacity);
    return true;
}

bool RecordNumberList::Append(int32 number) {
    if (fCount >= static_cast<uint32>(kMaxRecordNumberListCount)) return false;
    if (fCount >= fCapacity && !Grow()) return false;
    fEntries[fCount++] = number;
    return true;
}

// Only the count shrinks; the storage stays for later appends. A count of at least the list's
// length empties it, and zero or less changes nothing.
void RecordNumberList::DropLast(int32 count) {
    if (count <= 0) return;
    fCount = static_cast<uint32>(count) >= fCount ? 0 : fCount - static_cast<uint32>(count);
}

// ---- Parsing -----------------------------------------------------------------------------------

namespace {

// Indexed by the error code itself, so the order must follow the kRecordRange codes from
// kRecordRangeEmpty to kRecordRangeTooManyRecords; entry 0 stands for no error.
const char* const kRangeErrorKeys[] = {
    nullptr,
    "0x1B9E00kPXRecordRangeEmptyErrorMsgKey",
    "0x1B9E00kPXRecordRangeInvalidCharactersErrorMsgKey",
    "0x1B9E00kPXRecordRangeIncompleteSequenceErrorMsgKey",
    "0x1B9E00kPXRecordRangeOrderErrorMsgKey",
    "0x1B9E00kPXRecordRangeInvalidNumberErrorMsgKey",
    "0x1B9E00kPXRecordRangeDuplicateRecordsErrorMsgKey",
    "0x1B9E00kPXRecordRangeNoRecordNumbersErrorMsgKey",
    "0x1B9E00kPXRecordRangeRecordZeroErrorMsgKey",
    "0x1B9E00kPXRecordRangeTooManyRecordsErrorMsgKey",
};

// One item of a range text, one-based.
struct RangeItem {
    int32 from;
    int32 to;
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The character classes of the whole text: 0, or the error of the text.
int16 CheckCharacters(const std::u16string& text) {
    bool digit = false;
    for (char16_t c : text) {
        if (c == u' ' || c == u'-' || c == u',') continue;
        if (!IsDigit(c)) return kRecordRangeInvalidCharacters;
        digit = true;
    }
    return digit ? 0 : kRecordRangeNoRecordNumbers;
}

// The host's string-to-number conversion of one part of an item.
bool ToNumber(const std::u16string& part, int32* number) {
    bool ok = false;
    *number = PMString(part).AsNumber(&ok);
    return ok;
}

// One item (no comma, not empty) into *item; it must start above the previous item's end.
int16 ParseItem(const std::u16string& text, const RangeItem* previous, RangeItem* item) {
    const size_t dash = text.find(u'-');
    if (dash != std::u16string::npos) {
        // Refuses "-5", "5-" and "1-2-3". A dash is thus only a separator, never the sign of a
        // number.
        if (dash == 0 || dash + 1 == text.size() || text.find(u'-', dash + 1) != std::u16string::npos)
            return kRecordRangeIncompleteSequence;
        if (!ToNumber(text.substr(0, dash), &item->from) || !ToNumber(text.substr(dash + 1), &item->to))
            return kRecordRangeInvalidNumber;
        // The order is tested before the zero, so "3-0" is an order error while "0-3" reports
        // record zero.
        if (item->to < item->from) return kRecordRangeOrder;
    } else {
        if (!ToNumber(text, &item->from)) return kRecordRangeInvalidNumber;
        item->to = item->from;
    }
    if (item->from == 0 || item->to == 0) return kRecordRangeRecordZero;
    // After "1-5", an item starting at 3 is out of order, one starting at 5 is a duplicate and one
    // starting at 6 is accepted. Comparing with the previous item alone is enough, because
    // accepted items rise from left to right.
    if (previous && item->from < previous->to) return kRecordRangeOrder;
    if (previous && item->from == previous->to) return kRecordRangeDuplicateRecords;
    return 0;
}

// The items of a text whose characters passed CheckCharacters, left to right.
int16 ParseItems(const std::u16string& text, std::vector<RangeItem>* items) {
    size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == u' ') ++begin;
    while (end > begin && text[end - 1] == u' ') --end;
    while (begin < end) {
        size_t comma = text.find(u',', begin);
        if (comma == std::u16string::npos || comma > end) comma = end;
        // Empty pieces between commas are skipped, so "1,,3," gives the two items 1 and 3.
        if (comma > begin) {
            RangeItem item{};
            const int16 error = ParseItem(text.substr(begin, comma - begin), items->empty() ? nullptr : &items->back(), &item);
            if (error) return error;
            items->push_back(item);
        }
        begin = comma + 1;
    }
    return 0;
}

// Checks and converts a text without reporting anything. In list form the list receives zero-based
// record numbers, while first and last become one-based positions in that list: "3-5,9" fills it
// with 2, 3, 4, 8 and gives 1 and 4. Otherwise first and last are the record numbers as typed, and
// the list is left alone. Both are written only on success.
int16 ParseRecordRangeQuietly(const std::u16string& text, bool listForm, int32* first, int32* last,
                              RecordNumberList* list) {
    if (text.empty()) return kRecordRangeEmpty;
    if (const int16 error = CheckCharacters(text)) return error;
    std::vector<RangeItem> items;
    if (const int16 error = ParseItems(text, &items)) return error;

    // Without a comma there is a single item, so the front item is the whole range.
    if (!listForm) {
        if (first) *first = items.front().from;
        if (last) *last = items.front().to;
        return 0;
    }
    // Summed in 64 bits, since one range can already span nearly all of int32. The limit is
    // checked before any number is appended, and also when no list is wanted.
    int64 total = 0;
    for (const RangeItem& item : items) total += int64(item.to) - item.from + 1;
    if (total > kMaxRecordNumberListCount) return kRecordRangeTooManyRecords;
    if (list) {
        for (const RangeItem& item : items) {
            // The items rise and their total fits, so the failure left for an empty list is
            // storage running out (-108), which is passed on as too many records.
            if (AppendRecordRun(list, item.from - 1, item.to - 1) != 0) {
                list->Clear();
                return kRecordRangeTooManyRecords;
            }
        }
    }
    if (first) *first = 1;
    if (last) *last = static_cast<int32>(total);
    return 0;
}

}  // namespace

const char* GetRecordRangeErrorKey(int16 code) {
    // Codes outside the table, such as 0 or the -108 of AppendRecordRun, have no key.
    if (code < kRecordRangeEmpty || code > kRecordRangeTooManyRecords) return nullptr;
    return kRangeErrorKeys[code];
}

// Parses a text and reports its error to the user. The list is emptied first and again on failure,
// so it never keeps old or partial numbers; first and last keep their values on failure.
int16 ParseRecordRange(const PMString& text, int32* first, int32* last, RecordNumberList* list,
                       const int16* forceList) {
    if (list) list->Clear();
    const std::u16string& units = text.GetUTF16String();
    // A comma makes the text a list by itself; a nonzero forceList makes even "3-5" one, giving
    // positions 1 to 3 instead of records 3 to 5.
    const bool listForm = units.find(u',') != std::u16string::npos || (forceList && *forceList != 0);
    const int16 error = ParseRecordRangeQuietly(units, listForm, first, last, list);
    if (error) {
        if (list) list->Clear();
        ReportErrorKey(GetRecordRangeErrorKey(error));
    }
    return error;
}

// ---- Formatting and lists ----------------------------------------------------------------------

namespace {

// Closes a run that ended at `lastInRun` and held `runLength` numbers.
void CloseRun(PMString& text, int32 lastInRun, int32 runLength) {
    if (runLength >= 3) {
        text.Append(u'-');
        text.AppendNumber(lastInRun);
    } else if (runLength == 2) {
        text.Append(u',');
        text.AppendNumber(lastInRun);
    }
}

}  // namespace

// Appends to the text without clearing it, and writes the numbers as stored, with no shift to
// one-based. The list 2, 3, 4, 8 gives "2-4,8": 2 is written at once, 3 and 4 only lengthen the
// run, and 8 closes it before being written itself.
void FormatRecordNumberList(const RecordNumberList& list, PMString& text) {
    if (list.IsEmpty()) return;
    text.AppendNumber(list.At(0));
    int32 runLength = 1;
    for (int32 i = 1; i < list.Count(); ++i) {
        const int32 previous = list.At(i - 1);
        // Widened so that adding 1 to the largest int32 cannot overflow.
        if (int64(list.At(i)) == int64(previous) + 1) {
            ++runLength;
            continue;
        }
        CloseRun(text, previous, runLength);
        text.Append(u',');
        text.AppendNumber(list.At(i));
        runLength = 1;
    }
    // The loop closes a run only when the next one starts, so the last run is closed here.
    CloseRun(text, list.Last(), runLength);
}

// Appends first to last, both included, all or nothing. The run must start above the list's last
// number, which keeps the list strictly ascending. That check comes before the one for an empty
// run, so a run with first above last can still answer an order error. A null list answers 0.
int16 AppendRecordRun(RecordNumberList* list, int32 first, int32 last) {
    if (!list) return 0;
    if (!list->IsEmpty() && first < list->Last()) return kRecordRangeOrder;
    if (!list->IsEmpty() && first == list->Last()) return kRecordRangeDuplicateRecords;
    if (first > last) return 0;
    if (int64(last) - first + 1 > int64(kMaxRecordNumberListCount) - list->Count()) return kRecordRangeTooManyRecords;
    const int32 countBefore = list->Count();
    // A 64-bit counter lets the loop end when last is the largest int32.
    for (int64 number = first; number <= last; ++number) {
        if (!list->Append(static_cast<int32>(number))) {
            // Takes back what this call added, so the caller finds the list as it was before.
            list->DropLast(list->Count() - countBefore);
            return -108;
        }
    }
    return 0;
}

void ClearRecordNumberList(RecordNumberList* list) {
    if (list) list->Clear();
}

// Record numbers are zero-based, so the count itself is already beyond the end: with 4 records the
// list 2, 3, 4, 8 loses 8 and 4, and 2 is returned. Only the tail is examined, which relies on the
// list being ascending.
int32 DropRecordNumbersBeyond(RecordNumberList* list, int32 recordCount) {
    if (!list) return 0;
    int32 removed = 0;
    while (!list->IsEmpty() && list->Last() >= recordCount) {
        list->DropLast(1);
        ++removed;
    }
    return removed;
}

// ---- Recent range settings ---------------------------------------------------------------------

namespace {

// The fields of an entry lie 4 bytes apart in the order used, from, to, step, skipFirst, layout;
// step is field 3, at 12 bytes from the entry's start.
constexpr PrefInt32 RecentRangeField(int32 index, int32 field) {
    return PrefInt32{RecentRange(index).offset + field * 4};
}

// The used mark is left out, as it tells about the slot and not about the range.
bool SameSetting(const RecordRangeSetting& a, const RecordRangeSetting& b) {
    return a.from == b.from && a.to == b.to && a.step == b.step && a.skipFirst == b.skipFirst && a.layout == b.layout;
}

// Replaces the first `marker` of `text` by `number`.
void ReplaceMarker(PMString& text, const char* marker, int32 number) {
    const int32 at = text.IndexOf(PMString(marker));
    if (at < 0) return;
    PMString value;
    value.AppendNumber(number);
    // Removes exactly two characters, so a marker has to be two characters long, like "^0".
    text.Remove(at, 2);
    text.Insert(value, at);
}

// Translates at once, because the markers have to be replaced in the translated text and not in
// the key.
PMString Translated(const char* key) { return PMString(key, PMString::kTranslateDuringCall); }

const char* LayoutKey(int32 layout) {
    switch (layout) {
        case kRangeLayoutCutAndStack: return "0x1B9E00kTGPXRecordRangeCutAndStack";
        case kRangeLayoutStackRange: return "0x1B9E00kTGPXRecordRangeStackRange";
        case kRangeLayoutStackSubset: return "0x1B9E00kTGPXRecordRangeStackSubset";
        case kRangeLayoutLabelSort: return "0x1B9E00kTGPXRecordRangeLabelSort";
        default: return nullptr;
    }
}

}  // namespace

RecordRangeSetting GetRecentRecordRange(const MainPrefsBlock& prefs, int32 index) {
    RecordRangeSetting setting;
    if (index < 0 || index >= kRecentRangeCount) return setting;
    // This order must match that of the values in SetRecentRecordRange; together they define what
    // each stored field means.
    int32* fields[] = {&setting.used, &setting.from, &setting.to, &setting.step, &setting.skipFirst, &setting.layout};
    for (int32 i = 0; i < 6; ++i) *fields[i] = prefs.Get(RecentRangeField(index, i));
    return setting;
}

void SetRecentRecordRange(MainPrefsBlock& prefs, int32 index, const RecordRangeSetting& setting) {
    if (index < 0 || index >= kRecentRangeCount) return;
    const int32 values[] = {setting.used, setting.from, setting.to, setting.step, setting.skipFirst, setting.layout};
    for (int32 i = 0; i < 6; ++i) prefs.Set(RecentRangeField(index, i), values[i]);
}

// Keeps the settings most recent first and without repeats. A known setting moves to the front:
// with a match at 3, entries 0 to 2 move to 1 to 3. A new one shifts every entry down and the last
// drops out.
void AddRecentRecordRange(const RecordRangeSetting& setting, MainPrefsBlock& prefs) {
    int32 match = -1;
    for (int32 i = 0; i < kRecentRangeCount && match < 0; ++i)
        if (SameSetting(GetRecentRecordRange(prefs, i), setting)) match = i;
    if (match == 0) return;
    // Copied before the shift, which overwrites the matched slot.
    RecordRangeSetting front = match > 0 ? GetRecentRecordRange(prefs, match) : setting;
    const int32 from = match > 0 ? match : kRecentRangeCount - 1;
    // Runs from the back to the front, so each entry is read before it is overwritten.
    for (int32 i = from; i > 0; --i) SetRecentRecordRange(prefs, i, GetRecentRecordRange(prefs, i - 1));
    front.used = 1;
    SetRecentRecordRange(prefs, 0, front);
}

void DescribeRecordRangeSetting(const RecordRangeSetting& setting, PMString& text) {
    // From and to both zero stand for all records.
    if (setting.from == 0 && setting.to == 0) {
        text.Append(Translated("0x1B9E00kTGPXRecordRangeAllRecords"));
    } else {
        PMString range = Translated("0x1B9E00kTGPXRecordRangeFromTo");
        ReplaceMarker(range, "^0", setting.from);
        ReplaceMarker(range, "^1", setting.to);
        text.Append(range);
    }
    if (setting.layout == 0 || setting.layout == kRangeLayoutStepBy) {
        PMString step = Translated("0x1B9E00kTGPXRecordRangeStepBy");
        ReplaceMarker(step, "^0", setting.step);
        text.Append(step);
    } else if (const char* key = LayoutKey(setting.layout)) {
        // A layout without a key adds nothing here; the first-record part still follows.
        text.Append(Translated(key));
    }
    text.Append(Translated(setting.skipFirst ? "0x1B9E00kTGPXRecordRangeSkipFirstRecord"
                                             : "0x1B9E00kTGPXRecordRangeIncludeFirstRecord"));
    // The text is made of translated parts and must not be looked up as a key itself.
    text.SetTranslatable(false);
}

// The text is cleared first, so an index out of range or an unused slot answers false with an
// empty text.
bool GetRecentRecordRangeText(int32 n, PMString& text, const MainPrefsBlock& prefs) {
    text.Clear();
    if (n < 0 || n >= kRecentRangeCount) return false;
    const RecordRangeSetting setting = GetRecentRecordRange(prefs, n);
    if (!setting.used) return false;
    DescribeRecordRangeSetting(setting, text);
    return !text.IsEmpty();
}
