// Record range texts: the ranges a user types for a merge ('1-10,15,20-25'), the list of record
// numbers they stand for, the text of such a list, and the ten most recently used range settings
// of the merge dialog (kept in the main preferences block).
//
// A range text is single record numbers (one-based) and from-to pairs separated by commas, each
// starting above the one before. One item without a comma is a plain range: it is given as its
// first and last record and never expanded into a list, so '1-2000000000' costs nothing. A text
// with commas (or any text when the caller asks for list form) becomes a list of zero-based record
// numbers, and such a list holds at most kMaxRecordNumberListCount entries: a longer one is
// refused as a whole with its own error rather than filling memory.
#pragma once

#include "MainPrefsBlock.h"
#include "PMString.h"
#include "PMTypes.h"

// The most entries a record-number list takes (4 MB of record numbers).
constexpr int32 kMaxRecordNumberListCount = 1000000;

// An ordered list of record numbers. The first kRecordNumberListInlineCount entries live inside
// the object; a longer list moves to the heap, growing by half again each time. Clearing keeps the
// storage.
constexpr int32 kRecordNumberListInlineCount = 8;

class RecordNumberList {
public:
    RecordNumberList() = default;
    ~RecordNumberList();
    RecordNumberList(const RecordNumberList&) = delete;
    RecordNumberList& operator=(const RecordNumberList&) = delete;

    int32 Count() const { return static_cast<int32>(fCount); }
    uint32 Capacity() const { return fCapacity; }
    bool IsEmpty() const { return fCount == 0; }
    // The entry at `index`; the caller keeps to 0 .. Count() - 1.
    int32 At(int32 index) const { return fEntries[index]; }
    int32 Last() const { return fEntries[fCount - 1]; }
    // False, with the list unchanged, when the list is full (kMaxRecordNumberListCount) or its
    // storage cannot grow.
    [[nodiscard]] bool Append(int32 number);
    void Clear() { fCount = 0; }
    // Removes the last `count` entries (at most all of them).
    void DropLast(int32 count);

private:
    [[nodiscard]] bool Grow();

    uint32 fCapacity = kRecordNumberListInlineCount;
    uint32 fCount = 0;
    int32* fEntries = fInline;
    int32 fInline[kRecordNumberListInlineCount] = {};
};

// ---- Parsing and formatting --------------------------------------------------------------------

// Results of ParseRecordRange (0 success) and of AppendRecordRun (4, 6, 9).
enum RecordRangeError : int16 {
    kRecordRangeEmpty = 1,
    kRecordRangeInvalidCharacters = 2,
    kRecordRangeIncompleteSequence = 3,
    kRecordRangeOrder = 4,
    kRecordRangeInvalidNumber = 5,
    kRecordRangeDuplicateRecords = 6,
    kRecordRangeNoRecordNumbers = 7,
    kRecordRangeRecordZero = 8,
    // The list form would hold more than kMaxRecordNumberListCount records.
    kRecordRangeTooManyRecords = 9,
};
// The alert key of a parse error; null for a code that is none.
const char* GetRecordRangeErrorKey(int16 code);

// Parses a range text. In list form (`text` has a comma, or `forceList` is given and not 0) the
// list receives the zero-based records in ascending order, *first becomes 1 and *last the number
// of entries; otherwise the list is left empty and *first and *last are the item's records. Any
// output may be null. On an error its alert is shown (one alert, callers show nothing more), the
// error is returned, *first and *last are left unchanged and the list is left empty.
[[nodiscard]] int16 ParseRecordRange(const PMString& text, int32* first, int32* last, RecordNumberList* list,
                                     const int16* forceList = nullptr);

// Appends the range text of an ascending list to `text`: runs of three or more as "from-to", the
// rest one by one, all separated by ","; the numbers as they are stored.
void FormatRecordNumberList(const RecordNumberList& list, PMString& text);

// Appends first .. last (none when first is above last). Nothing is appended and the result is
// kRecordRangeOrder when first is below the list's last entry, kRecordRangeDuplicateRecords when
// equal to it, kRecordRangeTooManyRecords when the run would take the list past
// kMaxRecordNumberListCount, and -108 when its storage cannot grow. 0 for a missing list.
[[nodiscard]] int16 AppendRecordRun(RecordNumberList* list, int32 first, int32 last);
void ClearRecordNumberList(RecordNumberList* list);
// Removes from the end every entry that is not below `recordCount`; returns how many (0 for a
// missing list).
int32 DropRecordNumbersBeyond(RecordNumberList* list, int32 recordCount);

// ---- Recent range settings ---------------------------------------------------------------------

// Layouts of a range setting.
enum RecordRangeLayout : int32 {
    kRangeLayoutStepBy = 1,
    kRangeLayoutUnnamed = 2,  // a layout without a description
    kRangeLayoutCutAndStack = 3,
    kRangeLayoutStackRange = 4,
    kRangeLayoutStackSubset = 5,
    kRangeLayoutLabelSort = 6,
};

// One recent setting: six int32 fields of 24 bytes in the preferences block, in this order.
struct RecordRangeSetting {
    int32 used = 0;
    int32 from = 0;  // from 0 with to 0: all records
    int32 to = 0;
    int32 step = 0;
    int32 skipFirst = 0;
    int32 layout = 0;
};
static_assert(6 * 4 == kRecentRangeSize, "six int32 values");

RecordRangeSetting GetRecentRecordRange(const MainPrefsBlock& prefs, int32 index);
void SetRecentRecordRange(MainPrefsBlock& prefs, int32 index, const RecordRangeSetting& setting);

// Puts the setting first among the recent settings of `prefs`: an equal setting (used flag not
// compared) moves to the front, a new one pushes the oldest out.
void AddRecentRecordRange(const RecordRangeSetting& setting, MainPrefsBlock& prefs);
// The description of a setting: its range, its layout and whether the first record is skipped.
void DescribeRecordRangeSetting(const RecordRangeSetting& setting, PMString& text);
// Clears `text`; for a used entry n (0 to 9) sets its description and returns true when that is
// not empty.
[[nodiscard]] bool GetRecentRecordRangeText(int32 n, PMString& text, const MainPrefsBlock& prefs);
