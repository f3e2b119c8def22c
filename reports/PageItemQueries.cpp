// Page-item and text queries; see PageItemQueries.h.
#include "PageItemQueries.h"

#include "FrameTagData.h"
#include "ITextStrands.h"
#include "MemoryShims.h"
#include "TagBlocks.h"
#include "TextIDs.h"

#include <cstring>

namespace {

bool IsLineBreak(textchar c) { return c == kTextChar_CR || c == kTextChar_LF; }

// The paragraph that holds `position` inside the thread [threadStart, threadEnd): from the run
// after the previous paragraph's end to the run that ends its own. A paragraph may be kept as
// several equal runs, so runs are joined until one ends in a return. Without a strand the paragraph
// is the whole thread and the line breaks are found in the text alone.
void FindParagraph(const ITextModel* story, int32 position, int32 threadStart, int32 threadEnd, int32* start,
                   int32* end) {
    *start = threadStart;
    *end = threadEnd;
    InterfacePtr<IAttributeStrand> strand(
        static_cast<IAttributeStrand*>(story->QueryStrand(kParaAttrStrandBoss, IID_IATTRIBUTESTRAND)));
    if (!strand) return;
    int32 runStart = 0, runLength = 0;
    if (strand->GetRunAt(position, &runStart, &runLength) < 0 || runLength <= 0) return;
    int32 first = runStart;
    while (first > threadStart && story->GetChar(first - 1) != kTextChar_CR) {
        int32 before = 0, beforeLength = 0;
        if (strand->GetRunAt(first - 1, &before, &beforeLength) < 0 || before >= first) break;
        first = before;
    }
    int32 last = runStart + runLength;
    while (last < threadEnd && story->GetChar(last - 1) != kTextChar_CR) {
        int32 next = 0, nextLength = 0;
        if (strand->GetRunAt(last, &next, &nextLength) < 0 || nextLength <= 0) break;
        last = next + nextLength;
    }
    *start = first > threadStart ? first : threadStart;
    *end = last < threadEnd ? last : threadEnd;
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
    int32 paragraphStart = start, paragraphEnd = threadEnd;
    FindParagraph(story, position, start, threadEnd, &paragraphStart, &paragraphEnd);

    int32 first = position;
    while (first > paragraphStart && !IsLineBreak(story->GetChar(first - 1))) --first;
    int32 end = position;
    while (end < paragraphEnd && !IsLineBreak(story->GetChar(end))) ++end;
    if (end < paragraphEnd) ++end;  // the line's own break
    if (lineStart) *lineStart = first;
    if (lineLength) *lineLength = end - first - (end == threadEnd ? 1 : 0);
    if (threadStart) *threadStart = start;
    if (threadSpan) *threadSpan = span;
    return 0;
}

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
