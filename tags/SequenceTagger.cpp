// Staged: the sequence tagger's cell collectors and key-column tagging; see SequenceTagger.h.
#include "SequenceTagger.h"

#include "CAlert.h"
#include "DataTagManager.h"
#include "EngineState.h"
#include "ISelectionManager.h"
#include "ISession.h"
#include "ITableModel.h"
#include "ITextModel.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "Messages.h"
#include "PStrings.h"
#include "TextEncoding.h"
#include "TextTrim.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Turns text into a grid of cell ranges and then tags one cell of a row with a link whose key is
// read from another cell of that row. The grid comes from tab-delimited story text or from a table
// area, and its offsets are story positions, so the text must not change between collecting and
// tagging. The tagging run reads the key, cleans it by the preferences, trims the target range and
// applies the tag. A nonzero status passed to a collector or to the run comes straight back with
// nothing done, so the steps can be chained. The caller frees a collected grid with
// FreeCellRangeGrid.
constexpr const char* kApplySequenceFailedKey = "0x1B9B00kTGPXErrorApplySequenceFailed";
constexpr const char* kInsertSequenceFailedKey = "0x1B9B00kTGPXErrorInsertSequenceFailed";
constexpr int32 kMaxKeyLength = 64;

bool IsLineEnd(char16_t c) { return c == 13 || c == 10; }
bool IsCellEnd(char16_t c) { return c == 9 || c == kRightIndentTabChar || IsLineEnd(c); }
bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

// A grid built row by row; released whole unless handed out.
class GridBuilder {
public:
    // After Release the pointer is null and this does nothing; on an early return it frees the
    // partly built grid.
    ~GridBuilder() { FreeCellRangeGrid(&fGrid); }
    bool Start() {
        fGrid = new (std::nothrow) CellRangeGrid();
        return fGrid != nullptr;
    }
    // The row array is copied shallowly: the cell arrays move to the new array by pointer, so only
    // the old row array is deleted.
    bool AddRow() {
        auto* rows = new (std::nothrow) CellRangeRow[static_cast<size_t>(fGrid->rowCount) + 1];
        if (!rows) return false;
        std::copy(fGrid->rows, fGrid->rows + fGrid->rowCount, rows);
        delete[] fGrid->rows;
        fGrid->rows = rows;
        ++fGrid->rowCount;
        return true;
    }
    // Needs a row from AddRow first. On failure the row is left as it was.
    bool AddCell(const CellRange& cell) {
        CellRangeRow& row = fGrid->rows[fGrid->rowCount - 1];
        auto* cells = new (std::nothrow) CellRange[static_cast<size_t>(row.cellCount) + 1];
        if (!cells) return false;
        std::copy(row.cells, row.cells + row.cellCount, cells);
        cells[row.cellCount] = cell;
        delete[] row.cells;
        row.cells = cells;
        ++row.cellCount;
        return true;
    }
    // Needs a cell in the last row. The reference dies with the next AddCell or AddRow, which
    // replace the arrays.
    CellRange& LastCell() {
        CellRangeRow& row = fGrid->rows[fGrid->rowCount - 1];
        return row.cells[row.cellCount - 1];
    }
    CellRangeGrid* Release() { return std::exchange(fGrid, nullptr); }

private:
    CellRangeGrid* fGrid = nullptr;
};

// The cell's range without its separator.
void CellText(const CellRange& cell, int32* start, int32* length) {
    *start = cell.start;
    *length = cell.end - cell.start - (cell.separator != 0 ? 1 : 0);
    // An empty span with a separator would give -1.
    if (*length < 0) *length = 0;
}

std::string PString(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p) + 1, p[0]); }
// Cuts silently at `capacity`; `p` must hold capacity + 1 bytes, the first being the length.
void SetPString(unsigned char* p, const std::string& s, size_t capacity = 255) {
    const size_t n = std::min(s.size(), capacity);
    p[0] = static_cast<unsigned char>(n);
    std::memcpy(p + 1, s.data(), n);
}

// The prefix (or suffix) text as a list of up to 32 entries of at most 16 characters each.
std::vector<std::string> AffixList(const std::string& text) {
    // Entries are split at commas and lose all their spaces, so "AB, C D" gives "AB" and "CD".
    // Blank entries are dropped and do not count towards the 32.
    std::vector<std::string> entries;
    size_t from = 0;
    // "<=" lets a trailing comma through: `from` then equals the size and substr gives an empty
    // entry.
    while (from <= text.size() && entries.size() < 32) {
        const size_t comma = text.find(',', from);
        std::string entry = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        entry.erase(std::remove(entry.begin(), entry.end(), ' '), entry.end());
        if (!entry.empty()) entries.push_back(entry.substr(0, 16));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return entries;
}

// Mode 2 removes the whole text, mode 3 the longest matching list entry, so "ABC-1" with the list
// "A, ABC" becomes "-1" whatever the list order. At most one affix goes, once; other modes change
// nothing. The result can become empty.
void RemoveAffix(std::string& result, int16 mode, const std::string& text, bool atFront) {
    auto matches = [&](const std::string& a) {
        if (a.empty() || result.size() < a.size()) return false;
        return atFront ? result.compare(0, a.size(), a) == 0 : result.compare(result.size() - a.size(), a.size(), a) == 0;
    };
    std::string chosen;
    if (mode == 2) {
        if (matches(text)) chosen = text;
    } else if (mode == 3) {
        for (const std::string& entry : AffixList(text)) {
            if (matches(entry) && entry.size() > chosen.size()) chosen = entry;
        }
    }
    if (chosen.empty()) return;
    result = atFront ? result.substr(chosen.size()) : result.substr(0, result.size() - chosen.size());
}

}  // namespace

void FreeCellRangeGrid(CellRangeGrid** grid) {
    if (!grid || !*grid) return;
    for (int32 r = 0; r < (*grid)->rowCount; ++r) delete[] (*grid)->rows[r].cells;
    delete[] (*grid)->rows;
    delete *grid;
    *grid = nullptr;
}

// Builds rows ended by a line end and cells ended by a tab, right-indent tab or line end. A cell's
// `end` includes its separator: "AB", tab, "C", return at offset 0 gives [0, 3) and [3, 5). A last
// cell cut off by the range end keeps separator 0. A length of 0 gives a grid without rows, not a
// null one; on failure `*grid` stays null.
int16 CollectTabbedTextCellRanges(ITextModel* story, int32 start, int32 length, CellRangeGrid** grid, int16 status) {
    if (status != 0) return status;
    if (!grid) return kSequenceTaggerCannotRun;
    *grid = nullptr;
    // Written as a subtraction so that start + length cannot overflow; a start past the story's
    // end fails here too.
    if (!story || start < 0 || length < 0 || length > story->TotalLength() - start) {
        ReportErrorKey(kInsertSequenceFailedKey);
        return 1;
    }
    GridBuilder builder;
    if (!builder.Start()) return kSequenceTaggerNoMemory;
    bool rowOpen = false, cellOpen = false;
    for (int32 at = start; at < start + length;) {
        int32 threadStart = 0, threadSpan = 0;
        const int32 thread = story->GetThreadAt(at, &threadStart, &threadSpan);
        if (thread < 0) {
            ReportErrorKey(kInsertSequenceFailedKey);
            return 1;
        }
        if (thread != 0) {  // a table cell's text: not part of the tab-delimited text
            at = threadStart + threadSpan;
            continue;
        }
        // Rows and cells open only when a character arrives, so text ending in a separator leaves
        // no empty cell or row behind it.
        if (!rowOpen) {
            if (!builder.AddRow()) return kSequenceTaggerNoMemory;
            rowOpen = true;
        }
        if (!cellOpen) {
            if (!builder.AddCell({at, at, 0})) return kSequenceTaggerNoMemory;
            cellOpen = true;
        }
        CellRange& cell = builder.LastCell();
        cell.end = at + 1;
        const char16_t c = story->GetChar(at);
        if (IsCellEnd(c)) {
            cell.separator = c;
            cellOpen = false;
            if (IsLineEnd(c)) rowOpen = false;
        }
        ++at;
    }
    *grid = builder.Release();
    return 0;
}

// The grid has the area's full shape. Cells covered by a merge, or without a text range, stay as
// default entries so that column indexes still match the table.
int16 CollectTableCellTextRanges(ITableModel* table, const GridArea& area, CellRangeGrid** grid, int16 status) {
    if (status != 0) return status;
    if (!grid) return kSequenceTaggerCannotRun;
    *grid = nullptr;
    GridBuilder builder;
    if (!builder.Start()) return kSequenceTaggerNoMemory;
    for (int32 r = area.firstRow; r < area.firstRow + area.rowCount; ++r) {
        if (!builder.AddRow()) return kSequenceTaggerNoMemory;
        for (int32 c = area.firstColumn; c < area.firstColumn + area.columnCount; ++c) {
            CellRange cell;
            int32 anchorRow = -1, anchorColumn = -1, threadStart = 0, threadSpan = 0;
            // A merged cell is taken once, at its anchor.
            if (table && table->GetCellAnchor(r, c, &anchorRow, &anchorColumn) && anchorRow == r &&
                anchorColumn == c && table->GetCellTextRange(r, c, &threadStart, &threadSpan)) {
                // Separator 1 is no character here; being nonzero, it makes CellText leave out the
                // last character of the cell's text.
                cell = {threadStart, threadStart + threadSpan, 1};
            }
            if (!builder.AddCell(cell)) return kSequenceTaggerNoMemory;
        }
    }
    *grid = builder.Release();
    return 0;
}

// Narrows the range in place, first from the front, then from the back. Option values 2 and 4 skip
// to the first number, 3 and 4 drop what follows the last digit. For "ab$12.50 ea" (0, 11) with
// value 4 the result is (2, 6), or (3, 5) when the dollar preference is on.
int16 TrimCellTextRange(const char16_t* text, int32 textLength, int32* start, int32* length, bool trimWhiteSpace) {
    if (!text || !start || !length) return 0;
    const bool currency = MainPrefs.Get(kPrefSkipDollarInPrices) != 0;
    const bool priceSwitches = MainPrefs.Get(kPrefModuleFlagPrice1) != 0 && MainPrefs.Get(kPrefModuleFlagPrice2) != 0;
    const int32 numeric = static_cast<int16>(MainPrefs.Get(kPrefSequenceTaggerOption20554));
    int32 from = std::max(0, *start);
    int32 to = std::min(textLength, *start + std::max(0, *length));
    while (from < to) {
        const char16_t c = text[from];
        if (IsLineEnd(c) || c == 9 || c == kRightIndentTabChar || (trimWhiteSpace && IsWhiteSpaceChar(c)) ||
            (currency && c == '$')) {
            ++from;
            continue;
        }
        if ((numeric == 2 || numeric == 4) && !IsDigit(c) && c != '$') {
            // A point directly before a digit belongs to the number, so ".50" keeps it.
            if (c == '.' && from + 1 < to && IsDigit(text[from + 1])) break;
            ++from;
            continue;
        }
        break;
    }
    // A trailing "$" needs the two price switches as well as the dollar preference, unless the
    // digit rule removes it anyway.
    while (to > from) {
        const char16_t c = text[to - 1];
        if (IsLineEnd(c) || c == 9 || c == kRightIndentTabChar || (trimWhiteSpace && IsWhiteSpaceChar(c)) ||
            (currency && priceSwitches && c == '$') || ((numeric == 3 || numeric == 4) && !IsDigit(c))) {
            --to;
            continue;
        }
        break;
    }
    *start = from;
    *length = to - from;
    return 0;
}

// Rewrites the key in place; the buffer must hold 256 bytes. Mode 1 adds an affix, modes 2 and 3
// remove one. The key may end up empty.
void CleanKeyText(unsigned char* key) {
    if (!key) return;
    const int16 prefixMode = MainPrefs.Get(kPrefSequencePrefixMode);
    const int16 suffixMode = MainPrefs.Get(kPrefSequenceSuffixMode);
    unsigned char affix[256] = {};
    MainPrefs.GetText(kPrefSequencePrefixText, affix);
    const std::string prefix = PString(affix);
    MainPrefs.GetText(kPrefSequenceSuffixText, affix);
    const std::string suffix = PString(affix);
    const bool keepDigits = MainPrefs.Bytes(kPrefSequenceTaggerChars)[0] != 0;
    const bool keepLetters = MainPrefs.Bytes(kPrefSequenceTaggerChars)[1] != 0;

    // The added prefix bypasses the character filter: with digits kept and prefix "X-", "AB-12"
    // becomes "X-12".
    std::string result = prefixMode == 1 ? prefix : std::string();
    for (char c : PString(key)) {
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // With both switches off, all characters stay.
        if ((!keepDigits && !keepLetters) || (keepDigits && digit) || (keepLetters && letter)) result += c;
    }
    if (suffixMode == 1) result += suffix;
    // Removal sees the filtered key, so an affix holding a filtered-out character no longer
    // matches.
    RemoveAffix(result, prefixMode, prefix, true);
    RemoveAffix(result, suffixMode, suffix, false);
    SetPString(key, result);
    PStrStripAngleCodes(key);
}

// Only mode 1 tags. A column of -1 means the last cell of each row, whatever that row's length.
// Rows lacking a column, a usable key or target text are skipped without a message.
int16 RunSequenceTagger(ITextModel* story, const CellRangeGrid* grid, const dbLinkRec* link, int32 mode,
                        int32 keyColumn, int32 tagColumn, int16 status) {
    if (status != 0) return status;
    if (mode >= 2 && mode <= 7) return kSequenceTaggerCannotRun;  // the auxiliary-key taggers are not built yet
    if (mode != 1) return status;
    if (!grid || !link || !story) return 0;
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    if (!manager) return status;
    tagDataRec names;
    GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
    const std::u16string text = story->GetText(0, story->TotalLength()).GetUTF16String();
    const auto textLength = static_cast<int32>(text.size());
    const bool skipSingleCellRows = MainPrefs.Get(kPrefSequenceTaggerOption20566) != 0;

    // From the last row up: the offsets and `text` were taken before tagging, so characters a tag
    // might insert cannot shift the rows still to come.
    for (int32 r = grid->rowCount - 1; r >= 0; --r) {
        const CellRangeRow& row = grid->rows[r];
        const int32 keyCell = keyColumn == -1 ? row.cellCount - 1 : keyColumn;
        const int32 targetCell = tagColumn == -1 ? row.cellCount - 1 : tagColumn;
        if (keyCell < 0 || targetCell < 0 || keyCell >= row.cellCount || targetCell >= row.cellCount) continue;
        if (skipSingleCellRows && row.cellCount == 1) continue;

        // A fresh copy for each row, so one row's key never reaches the caller's link.
        dbLinkRec copy = *link;
        int32 keyStart = 0, keyLength = 0;
        CellText(row.cells[keyCell], &keyStart, &keyLength);
        keyStart = std::min(keyStart, textLength);
        keyLength = std::min(keyLength, textLength - keyStart);
        if (keyLength <= 0) continue;
        unsigned char key[256] = {};
        // The limit of 64 applies before trimming, so leading blanks count towards it.
        PMStringGetPString(PMString(std::u16string(text.substr(static_cast<size_t>(keyStart),
                                                           static_cast<size_t>(std::min(keyLength, kMaxKeyLength))))),
                           key, sizeof key, kPStrSystemEncoding);
        PStrCutAtLineBreak(key);
        PStrStripAngleCodes(key);
        TrimPStrWhiteSpace(key, nullptr);
        // Tested before CleanKeyText too, since mode 1 would turn an empty key into a bare affix
        // and tag the row with it.
        if (key[0] == 0) continue;
        CleanKeyText(key);
        if (key[0] == 0) continue;
        // Cut again, as an added affix can make the key longer than 64; one byte of the field is
        // kept for the length.
        SetPString(copy.searchKey, PString(key), std::min<size_t>(kMaxKeyLength, sizeof copy.searchKey - 1));

        int32 start = 0, length = 0;
        CellText(row.cells[targetCell], &start, &length);
        if (length <= 0) continue;
        (void)TrimCellTextRange(text.data(), textLength, &start, &length, true);  // always 0
        if (length <= 0) continue;

        void* blob = nullptr;
        const int16 serialised = SerializeLinkRecord(&copy, &blob, 0);
        // Ends the run; rows further down keep their tags. A failed ApplyTagToText is only
        // reported, and the run goes on and still returns 0.
        if (serialised != 0) return serialised;
        if (manager->ApplyTagToText(story, names, blob, start, length) != kSuccess) ReportErrorKey(kApplySequenceFailedKey);
    }
    return status;
}
