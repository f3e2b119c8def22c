// The criteria of action frames and variable tables; see ActionFrameCriteria.h.
#include "ActionFrameCriteria.h"

#include "TextUtils.h"

namespace {

// Judges merged text and runs of table rows by the numeric codes of a record. For a frame the
// criteria are alternatives and the first match decides. For a cell they are all applied in order
// to a RowMatchState, which gathers the results of a row's cells until Qualifies is asked.
bool Contains(const PMString& text, const PMString& arg) { return !arg.IsEmpty() && text.IndexOf(arg) >= 0; }

}  // namespace

bool IsWhiteSpaceText(const PMString& text) {
    for (char16_t c : text.GetUTF16String())
        if (!TextUtils::IsWhiteSpace(c)) return false;
    return true;
}

bool MatchActionFrameText(const PMString& text, const std::vector<AttrItemRec>& criteria) {
    for (const AttrItemRec& criterion : criteria) {
        switch (criterion.item) {
            case 1:
            case 3:
                if (IsWhiteSpaceText(text)) return true;
                break;
            case 2:
                if (Contains(text, criterion.arg)) return true;
                break;
            default:
                break;
        }
    }
    return false;
}

void MatchCellText(const PMString& text, const std::vector<AttrItemRec>& criteria, RowMatchState& row) {
    for (const AttrItemRec& criterion : criteria) {
        switch (criterion.item) {
            // Sets neither cell flag to 1: with mode 0 the row then depends on oneCell, which
            // another criterion must set.
            case 0:
                row.everyCell = 0;
                row.mode = 0;
                break;
            case 1:
            case 2:
            case 5:
            case 6:
                if (criterion.item >= 5) row.everyCell = 0;
                if (IsWhiteSpaceText(text))
                    row.oneCell = 1;
                else
                    row.everyCell = 0;
                // The last recognised criterion sets the mode. With a blank cell and a filled one,
                // code 1 leaves everyCell 0 in mode 1 and the row fails; code 2 leaves oneCell 1
                // in mode 0 and it qualifies.
                row.mode = criterion.item == 1 ? 1 : 0;
                break;
            case 3:
            case 4:
                if (Contains(text, criterion.arg))
                    row.oneCell = 1;
                else
                    row.everyCell = 0;
                row.mode = criterion.item == 3 ? 1 : 0;
                break;
            default:
                break;
        }
    }
}

bool RowRunIsDeleted(int32 actionCode, int32 lowest, int32 highest, int32 firstRow, int32 rowCount) {
    if (lowest < 0 || highest < 0) return false;
    const bool atStart = lowest == firstRow;
    // Both ends are inclusive: with firstRow 2 and rowCount 5 the last row is 6.
    const bool atEnd = highest == firstRow + rowCount - 1;
    switch (actionCode) {
        case 1: return atStart;
        case 2: return atEnd;
        case 3: return atStart || atEnd;
        case 4: return true;
        default: return false;
    }
}
