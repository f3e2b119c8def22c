// Page-item and text queries; see PageItemQueries.h.
#include "PageItemQueries.h"

#include "FrameTagData.h"
#include "IDataBase.h"
#include "ITextStrands.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "PageItemInfo.h"
#include "TagBlocks.h"
#include "TextIDs.h"

#include <cstring>

namespace {

bool IsLineBreak(textchar c) { return c == kTextChar_CR || c == kTextChar_LF; }

// The run strand's answer at `index` (offset into its run, the run's length), the run cut after
// each return or line feed inside it, so that a line feed inside a paragraph ends a line too.
// False when the strand has no answer there.
bool RunPieceAt(const ITextModel* story, const ITextRunStrand* strand, int32 index, int32* offset, int32* length) {
    *offset = 0;
    *length = 0;
    int32 t = 0, d = 0;
    if (!strand->GetRunOffset(index, &t, &d) || d <= 0 || t < 0 || t >= d) return false;
    int32 first = index - t;
    int32 last = first + d;  // one past the run
    for (int32 i = index - 1; i >= first; --i) {
        if (IsLineBreak(story->GetChar(i))) {
            first = i + 1;
            break;
        }
    }
    for (int32 i = index; i < last; ++i) {
        if (IsLineBreak(story->GetChar(i))) {
            last = i + 1;
            break;
        }
    }
    *offset = index - first;
    *length = last - first;
    return true;
}

}  // namespace

int16 FindLineBoundsAt(const ITextModel* story, int32 position, int32* lineStart, int32* lineLength,
                       int32* threadStart, int32* threadSpan) {
    if (lineStart) *lineStart = -1;
    if (lineLength) *lineLength = 0;
    if (threadStart) *threadStart = 0;
    if (threadSpan) *threadSpan = 0;
    int32 start = 0, span = 0;
    if (!story || story->GetThreadAt(position, &start, &span) < 0 || span <= 0) return 1;
    const int32 threadEnd = start + span;
    InterfacePtr<ITextRunStrand> strand(
        static_cast<ITextRunStrand*>(story->QueryStrand(kRunStrandBoss, IID_ITEXTRUNSTRAND)));
    // Without the strand every character is a run of its own; a run it cannot tell ends the line at
    // the next character.
    const auto Ask = [&](int32 index, int32* offset, int32* length) {
        if (!strand) {
            *offset = 0;
            *length = 1;
            return true;
        }
        return RunPieceAt(story, strand.get(), index, offset, length);
    };

    int32 t = 0, d = 0;
    (void)Ask(position, &t, &d);  // no answer: offset 0, length 0
    int32 g = position - t;
    // Back over whole runs to the break before the line (or the thread's start).
    while (g > start && !IsLineBreak(story->GetChar(g - 1))) {
        int32 before = 0, u = 0;
        if (!Ask(g - 1, &before, &u)) {
            before = 0;
            u = 1;
        }
        g = g - 1 - before;
        d += u;
    }
    // Forward over whole runs to the line's own break (or the thread's end). The next run is asked
    // at its first character, so a run of one character is never passed over.
    int32 m = d > 0 ? d : 1;
    while (g + m < threadEnd && !IsLineBreak(story->GetChar(g + m - 1))) {
        int32 offset = 0, u = 0;
        if (!Ask(g + m, &offset, &u) || u - offset <= 0) u = offset + 1;
        m += u - offset;
    }
    if (g + m > threadEnd) m = threadEnd - g;
    if (lineStart) *lineStart = g;
    if (lineLength) *lineLength = m - (g + m == threadEnd ? 1 : 0);
    if (threadStart) *threadStart = start;
    if (threadSpan) *threadSpan = span;
    return 0;
}

namespace {

// Whether the item's merge-mode tag data holds a record under `key`.
bool HasMergeModeRecord(const UIDRef& item, uint32 key) {
    if (!item.IsValid()) return false;
    InterfacePtr<ITGPXFrameTagData> tagData(item, FrameTagDataIID(kFrameTagMergeMode));
    return tagData && FindTagRecord(tagData->GetBlock(), key, nullptr, nullptr);
}

// The keywords of the links the merge engine fills itself, in the order they are compared.
constexpr const char* kKeywordLinkKeys[] = {
    "0x1B9D00kTGPXKeywordLinksDateKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksDateLongKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksTimeKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksCurDocNameKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksPageNumKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksPageNameKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksRecordNumKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksConsecutiveNumberKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksPageSetPageNumberKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksPageSetPageCountKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksJobCountKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksDayKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksMonthKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksMonthNameKeywordStringKey",
    "0x1B9D00kTGPXKeywordLinksTimeStartKeywordStringKey",
};

}  // namespace

bool GetControlBoxKind(const UIDRef& item, int32* kind) {
    if (!item.IsValid()) return false;
    InterfacePtr<ITGPXFrameTagData> tagData(item, FrameTagDataIID(kFrameTagMergeMode));
    if (!tagData) return false;
    void* data = nullptr;
    int32 length = 0;
    if (!FindTagRecord(tagData->GetBlock(), kControlBoxTagKey, kind ? &data : nullptr, &length)) return false;
    if (kind && data && length >= static_cast<int32>(sizeof(int32))) std::memcpy(kind, data, sizeof(int32));
    if (data) FreeMemoryBlock(data);
    return true;
}

bool IsMarkedAsVariable(const UIDRef& item) { return HasMergeModeRecord(item, kVariableMarkTagKey); }

bool IsKeywordLinkName(const PMString& name) {
    for (const char* key : kKeywordLinkKeys)
        if (name == PMString(key, PMString::kTranslateDuringCall)) return true;
    return false;
}

int32 FindItemsWithControlBoxKind(const UIDList* items, int32 kind, int32 firstPage, int32 lastPage, UIDList* found) {
    if (!items || !found) return -1;
    found->Clear();
    if (MainPrefs.Get(kPrefHonourControlBoxes) == 0) return 0;
    for (int32 i = 0; i < items->Length(); ++i) {
        const UIDRef item = items->GetRef(i);
        // An item whose class cannot be read is gone from its document: nothing to ask it.
        if (!item.IsValid() || !ExistsInDB(item)) continue;
        int32 itemKind = 0;
        if (!GetControlBoxKind(item, &itemKind) || itemKind != kind) continue;
        const int32 page = PageIndexOfItem(item);
        if (page >= firstPage && page <= lastPage) found->Append(item.GetUID());
    }
    return 0;
}
