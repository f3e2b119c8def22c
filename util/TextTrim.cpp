// Trimming, comparing and escape marks; see TextTrim.h.
#include "TextTrim.h"

#include "MainPrefsBlock.h"
#include "PStrings.h"
#include "TextUtils.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// "$" is skipped only when the price-text flags and the skip-dollar option are all on.
bool DollarIsSkipped() {
    return MainPrefs.Get(kPrefModuleFlagPrice1) != 0 && MainPrefs.Get(kPrefModuleFlagPrice2) != 0 &&
           MainPrefs.Get(kPrefSkipDollarInPrices) != 0;
}

// CR, LF, tab and the right-indent tab are skipped whatever the flags say, so they are tested
// first; the last is U+0008, which the white-space class does not include.
bool IsSkippedInRange(char16_t c, bool whiteSpace, bool dollar) {
    if (c == u'\r' || c == u'\n' || c == u'\t' || c == kRightIndentTabChar) return true;
    if (IsSurrogate(c)) return false;  // half of a character outside the basic plane: never blank
    if (whiteSpace && IsWhiteSpaceChar(c)) return true;
    return dollar && c == u'$';
}

// One pass of RemoveEscapeMarks: the escape before each `marker` found from `first` below `end`.
int32 RemoveEscapesBefore(std::u16string& text, const std::u16string& escape, const std::u16string& marker,
                          int32 first, int32 end) {
    // With an empty marker the sought text would be the escape alone, and escapes with no marker
    // behind them would go too.
    if (marker.empty()) return 0;
    const std::u16string sought = escape + marker;
    int32 removed = 0;
    size_t from = static_cast<size_t>(first);
    while (from <= text.size()) {
        const size_t at = text.find(sought, from);
        if (at == std::u16string::npos || at >= static_cast<size_t>(end)) break;
        text.erase(at, escape.size());
        ++removed;
        // The marker now stands at `at` and the search goes on behind it, so one pass takes one
        // escape per marker: with escape # and marker {, ##{ becomes #{.
        from = at + marker.size();
    }
    return removed;
}

}  // namespace

// ---- White space and trimming ----------------------------------------------------------------

bool IsWhiteSpaceChar(uint32 c) { return TextUtils::IsWhiteSpace(c); }

void TrimPStrWhiteSpace(unsigned char* text, int32* removed) {
    if (removed) *removed = 0;
    if (!text) return;
    const int32 length = text[0];
    int32 lead = 0;
    while (lead < length && IsWhiteSpaceChar(text[1 + lead])) ++lead;
    // Characters lie at 1 to length, so text[last] is the last one still kept. Two blanks, ab and
    // one blank give lead 2, last 4 and 3 removed; an all-blank string stops with last equal to
    // lead.
    int32 last = length;  // one past the last kept character
    while (last > lead && IsWhiteSpaceChar(text[last])) --last;
    const int32 kept = last - lead;
    if (removed) *removed = length - kept;
    if (kept == length) return;
    // Source and target can overlap, which memcpy does not allow.
    std::memmove(text + 1, text + 1 + lead, static_cast<size_t>(kept));
    text[0] = static_cast<unsigned char>(kept);
}

int16 TrimTextRange(const WideString& text, int32* start, int32* length, int16 whiteSpace) {
    if (!start || !length || *length < 1) return 0;
    const int32 n = *length;
    const bool blank = whiteSpace != 0;
    const bool dollar = DollarIsSkipped();
    // Only characters the text actually holds can be skipped.
    const int32 known = std::min(n, text.CharCount());
    auto skipped = [&](int32 i) { return i < known && IsSkippedInRange(text[i], blank, dollar); };

    int32 j = 0;
    while (j < n && skipped(j)) ++j;
    // e stops at j, so the ends never cross. Tab, blank, a, b, CR from *start 100 with whiteSpace
    // set give j 2 and e 4, hence *start 102 and *length 2.
    int32 e = n;
    while (e > j && skipped(e - 1)) --e;
    *start += j;
    *length = e - j;
    return 0;
}

// ---- Comparing and escape marks --------------------------------------------------------------

int16 ComparePStrings(const unsigned char* a, const unsigned char* b, int16 exact) {
    if ((exact & 0xFF) != 0) return PStrCompare(a, b);
    unsigned char upperA[256] = {0};
    unsigned char upperB[256] = {0};
    PStrCopyUpper(upperA, a);
    PStrCopyUpper(upperB, b);
    return PStrCompare(upperA, upperB);
}

int32 RemoveEscapeMarks(PMString& text, const PMString& escape, const PMString& opener, const PMString& closer,
                        int32 first, int32 end) {
    const std::u16string& mark = escape.GetUTF16String();
    // Refusing a negative first here is what lets RemoveEscapesBefore turn it into a size_t.
    if (mark.empty() || first < 0 || end <= first) return 0;
    std::u16string work = text.GetUTF16String();
    int32 removed = RemoveEscapesBefore(work, mark, opener.GetUTF16String(), first, end);
    // The second pass works on the text the first has shortened, with the same first and end, so
    // the order of the two can change which marks are reached.
    removed += RemoveEscapesBefore(work, mark, closer.GetUTF16String(), first, end);
    if (removed > 0) text.SetUTF16String(work);
    return removed;
}
