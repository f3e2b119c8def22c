/*
 * Finds the way between page items, the stories they show and the ranges of text inside them, and
 * has stories composed or checked for overset. Threading works on columns: a frame leads to its
 * multi-column item, that to the story's list of columns, and a neighbouring column is climbed
 * back to the frame that holds it. Text reading first clamps a range to the story and then copies
 * it character by character. Questions about where text is shown go to the composer, so their
 * answers depend on the story's composition.
 */
#include "DocumentLayout.h"

#include "FontManager.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "ILayoutView.h"
#include "IMasterSpreadList.h"
#include "IPMUnknown.h"
#include "IPageItemData.h"
#include "ITextFrame.h"
#include "ITextModel.h"
#include "ISpreadList.h"
#include "LayoutUtils.h"
#include "TextComposer.h"
#include "TextUtils.h"

#include <algorithm>
#include <utility>

namespace {
// Having the interface is the whole test; the kind of content does not matter.
bool HasGraphicFrameData(IDataBase* db, UID uid) {
    InterfacePtr<IGraphicFrameData> frame(db, uid, UseDefaultIID());
    return frame != nullptr;
}

// The graphic frame that holds a text column (or multi-column item): its first ancestor with
// graphic-frame data. The climb stops at an item that names itself as its parent.
UIDRef FrameOfColumn(IDataBase* db, UID column) {
    if (!db || !column.IsValid()) return UIDRef();
    InterfacePtr<IHierarchy> hierarchy(db, column, UseDefaultIID());
    // Starts at the parent, so the column itself is never the answer. The loop also ends when an
    // item has no hierarchy or no valid parent.
    for (UID parent = hierarchy ? hierarchy->GetParentUID() : kInvalidUID; parent.IsValid();) {
        if (HasGraphicFrameData(db, parent)) return UIDRef(db, parent);
        InterfacePtr<IHierarchy> up(db, parent, UseDefaultIID());
        const UID next = up ? up->GetParentUID() : kInvalidUID;
        // Without this stop, an item that is its own parent would keep the loop running for ever.
        if (next == parent) break;
        parent = next;
    }
    return UIDRef();
}

// The multi-column text frame that `frame` holds (its text content) with its story's frame list.
struct ThreadPlace {
    // Null when the frame holds no multi-column text. `frames` can be null while this is set, so
    // users test both.
    InterfacePtr<IMultiColumnTextFrame> columns;
    InterfacePtr<ITextFrameList> frames;
};
// Follows frame, text content, story and frame list in turn, and returns what it has when a link
// is missing.
ThreadPlace ThreadPlaceOf(const UIDRef& frame) {
    ThreadPlace place;
    InterfacePtr<IGraphicFrameData> data(frame, UseDefaultIID());
    const UID content = data ? data->GetTextContentUID() : kInvalidUID;
    if (!content.IsValid()) return place;
    place.columns = InterfacePtr<IMultiColumnTextFrame>(frame.GetDataBase(), content, UseDefaultIID());
    if (place.columns)
        place.frames = InterfacePtr<ITextFrameList>(frame.GetDataBase(), place.columns->GetStoryUID(), UseDefaultIID());
    return place;
}

// The frame of the column `step` columns from `frame`'s last (step +1) or first (step -1) column
// in its story's frame list.
UIDRef ThreadedFrame(const UIDRef& frame, int32 step) {
    const ThreadPlace place = ThreadPlaceOf(frame);
    if (!place.columns || !place.frames) return UIDRef();
    const int32 index = place.frames->GetFrameIndex(::GetUIDRef(place.columns.get()).GetUID());
    if (index < 0) return UIDRef();
    // A frame with several columns fills several neighbouring places in the list, so the step is
    // taken from its outer column. If frame A has columns 0 to 2 and B has 3 and 4, going on from
    // A reaches column 3, and going back from B reaches column 2.
    const int32 column = step > 0 ? place.frames->GetLastColumnIndex(index) : place.frames->GetFirstColumnIndex(index);
    // Stepping off either end of the thread gives an invalid reference, which is how callers see
    // the first or last frame.
    if (column < 0 || column + step < 0 || column + step >= place.frames->GetColumnCount()) return UIDRef();
    return FrameOfColumn(frame.GetDataBase(), place.frames->GetNthColumnUID(column + step));
}

// Where a copy of a story range begins and ends: the end-of-story character is never copied, a
// start below 0 copies from 0 (up to start + count), a count of 0 or less or past the text copies
// to its end, and a start at or past the text's end copies nothing.
std::pair<int32, int32> ClampStoryRange(const ITextModel* story, int32 start, int32 count) {
    // With a total length of 11, `last` is 10. Start 4 and count 0 give 4 to 10; start -3 and
    // count 5 give 0 to 2.
    const int32 last = story->TotalLength() - 1;
    if (start >= last) return {last, last};
    const int32 from = std::max(start, 0);
    // Widened to 64 bits so that a large start plus a large count cannot overflow.
    const int64 end = int64(start) + count;
    const int32 to = count <= 0 || end > last ? last : static_cast<int32>(end);
    // The range never runs backwards: start -3 with count 2 ends at -1 and becomes the empty range
    // 0 to 0.
    return {from, std::max(to, from)};
}
}  // namespace

// Clears both outputs first and fills them only when a story is found, so an invalid `story` means
// none. `which` selects path text or frame text; other values find nothing.
void GetStoryOfPageItem(UIDRef* story, const UIDRef& item, int16 which, UIDRef* multiColumn) {
    if (multiColumn) *multiColumn = UIDRef();
    if (!story) return;
    *story = UIDRef();
    IDataBase* db = item.GetDataBase();
    if (!db || !item.IsValid()) return;
    // Text on a path has no multi-column item, so the item itself is given in its place.
    if (which == kStoryOfPathText) {
        InterfacePtr<ITextOnPath> path(item, UseDefaultIID());
        if (!path || !path->GetPathStoryUID().IsValid()) return;
        *story = UIDRef(db, path->GetPathStoryUID());
        if (multiColumn) *multiColumn = item;
        return;
    }
    if (which != kStoryOfFrameText) return;
    // Only the first child is looked at, as the place of a frame's text content.
    InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
    const UID child = hierarchy && hierarchy->GetChildCount() > 0 ? hierarchy->GetChildUID(0) : kInvalidUID;
    InterfacePtr<IMultiColumnTextFrame> columns(db, child, UseDefaultIID());
    if (!columns || !columns->GetStoryUID().IsValid()) return;
    *story = UIDRef(db, columns->GetStoryUID());
    if (multiColumn) *multiColumn = UIDRef(db, child);
}

// The first column in the list leads to the first frame. A story without columns, such as one that
// is not placed in frames, gives an invalid reference.
UIDRef GetFirstFrameOfStory(const UIDRef& story) {
    InterfacePtr<ITextFrameList> frames(story, UseDefaultIID());
    if (!frames || frames->GetColumnCount() <= 0) return UIDRef();
    return FrameOfColumn(story.GetDataBase(), frames->GetNthColumnUID(0));
}

UIDRef GetFirstFrameOfTextModel(const ITextModel* story) {
    return story ? GetFirstFrameOfStory(::GetUIDRef(story)) : UIDRef();
}

// At the end of the thread `next` becomes invalid rather than keeping its value, so a loop over
// the thread can test it.
void GetNextThreadedFrame(UIDRef* next, const UIDRef& frame) {
    if (next) *next = ThreadedFrame(frame, +1);
}

void GetPreviousThreadedFrame(UIDRef* previous, const UIDRef& frame) {
    if (previous) *previous = ThreadedFrame(frame, -1);
}

// Accepts an item with text on its path, which is its own owner, or a multi-column item, whose
// owner is found by climbing. A single column is refused because it lacks the multi-column
// interface.
int32 GetOwnerFrameOfTextFrame(const UIDRef& textFrame, UIDRef* owner) {
    if (!owner) return kNoOwnerFrame;
    *owner = UIDRef();
    IDataBase* db = textFrame.GetDataBase();
    if (!db || !textFrame.IsValid()) return kNoOwnerFrame;
    InterfacePtr<ITextOnPath> path(textFrame, UseDefaultIID());
    if (path && path->GetPathStoryUID().IsValid()) {
        *owner = textFrame;
        return 0;
    }
    InterfacePtr<IMultiColumnTextFrame> columns(textFrame, UseDefaultIID());
    if (!columns) return kNoOwnerFrame;
    *owner = FrameOfColumn(db, textFrame.GetUID());
    return owner->IsValid() ? 0 : kNoOwnerFrame;
}

// An item must be marked as a graphic frame as well as hold no text; lacking text alone is not
// enough.
bool IsNonTextGraphicFrame(const UIDRef& item) {
    InterfacePtr<IGraphicFrameData> frame(item, UseDefaultIID());
    return frame && frame->IsGraphicFrame() && !frame->HasTextContent();
}

// The UID is checked against the database before its class is asked for, so a reference to a
// deleted item gives false.
bool IsSplineItem(const UIDRef& item) {
    IDataBase* db = item.GetDataBase();
    return db && item.IsValid() && db->IsValidUID(item.GetUID()) && db->GetClass(item.GetUID()) == kSplineItemBoss;
}

// Looks at the direct parent only; an item nested deeper inside a spline item gives false.
bool IsInsideSplineItem(const UIDRef& item) {
    InterfacePtr<IHierarchy> hierarchy(item, UseDefaultIID());
    return hierarchy && IsSplineItem(UIDRef(item.GetDataBase(), hierarchy->GetParentUID()));
}

bool IsAnchoredItem(const UIDRef& item) { return TextUtils::IsAnchored(item); }

// Answers 0 when the check ran, 1 when there is no text model, and the composer's error code when
// composing fails. `overset` is written only where an answer was reached.
int16 CheckStoryOverset(const UIDRef& story, int16 recompose, int16* overset, const UIDRef& pathFrame) {
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    if (!text) return 1;
    // The host composes in place, with no command of its own: a failure here sets no global error
    // code, and one that an enclosing sequence set must stay for it to fail.
    if (recompose) {
        // The last character's index is passed so that the whole story is composed before the
        // overset is asked for.
        if (const ErrorCode composed = TextComposer::RecomposeThrough(story, text->TotalLength() - 1);
            composed != kSuccess)
            return static_cast<int16>(composed);
    }
    InterfacePtr<ITextFrameList> frames(story, UseDefaultIID());
    // With no frame list there is nothing to measure, and `overset` keeps its value.
    if (!frames) return recompose ? 0 : 1;
    // A story with no frames may run along a path. It is measured only if `pathFrame` carries this
    // very story; otherwise the index stays -1 and the story counts as not overset.
    if (frames->GetFrameCount() == 0) {
        InterfacePtr<ITextOnPath> path(pathFrame, UseDefaultIID());
        int32 oversetIndex = -1;
        if (path && path->GetPathStoryUID() == story.GetUID())
            (void)TextComposer::ComposePathText(pathFrame, &oversetIndex);  // only where the text ends
        if (overset) *overset = oversetIndex >= 0 ? 1 : 0;
        return 0;
    }
    const int32 oversetIndex =
        recompose ? TextComposer::GetOversetIndex(story) : TextComposer::GetComposedOversetIndex(story);
    if (overset) *overset = oversetIndex >= 0 ? 1 : 0;
    return 0;
}

// Leaves `frame` as it was when the index is not shown anywhere, so the caller must set it
// beforehand.
void GetFrameContainingTextIndex(const UIDRef& story, int32 index, UIDRef* frame) {
    if (!frame) return;
    const UIDRef shown = TextComposer::GetFrameAt(story, index);
    if (!shown.IsValid()) return;
    const UIDRef multiColumn = TextUtils::GetMultiColumnItem(shown);
    if (multiColumn.IsValid()) *frame = multiColumn;
}

// Gives the box of the part shown in the frame where the range starts, and 0 only if the range
// also ends there. If characters 10 to 14 stand in one frame and 15 to 19 in the next, the bounds
// cover the first part and the result is 1.
int32 GetTextRangeBounds(const UIDRef& story, int32 start, int32 end, PMRect* bounds) {
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    if (!bounds || !text) return 1;
    *bounds = kNoTextBounds;
    if (start < 0 || end <= start) return 1;
    // The frame that shows the range's start holds one run of its text; what follows in later
    // frames, or overset, is left over.
    const UIDRef frame = TextComposer::GetFrameAt(story, start);
    if (!frame.IsValid()) return 1;
    // Boxes in other frames are skipped, since bounds from different frames cannot be joined in
    // inner coordinates.
    for (const TextRangeBounds& box : TextComposer::GetRangeBounds(story, start, end - start, CoordinateSpace::kInner)) {
        if (box.frame == frame) *bounds = box.bounds;
    }
    // `end` is exclusive, so the last character of the range is at `end - 1`.
    return TextComposer::GetFrameAt(story, end - 1) == frame ? 0 : 1;
}

// An item without frame text leaves `text` empty, with no error to tell this from an empty story.
void GetFrameStoryText(const UIDRef& item, PMString* text, int32 start, int32 count) {
    if (!text) return;
    *text = PMString();
    UIDRef story;
    GetStoryOfPageItem(&story, item, kStoryOfFrameText, nullptr);
    InterfacePtr<ITextModel> model(story, UseDefaultIID());
    if (model) (void)GetStoryTextRange(model.get(), text, start, count);  // without bounds: always 0
}

// Clamps the range once and uses it for both text and bounds, so the two describe the same
// characters. If bounds are wanted and the clamped range is empty, the result is 1 although the
// empty text is correct.
int32 GetStoryTextRange(const ITextModel* story, PMString* text, int32 start, int32 count, PMRect* bounds) {
    if (text) *text = PMString();
    if (!story) return 1;
    const auto [from, to] = ClampStoryRange(story, start, count);
    if (text) {
        WideString read;
        *text = PMString(CopyTextRange(read, story, from, to));
    }
    return bounds ? GetTextRangeBounds(::GetUIDRef(story), from, to, bounds) : 0;
}

// Appends to `text` without clearing it. The end is limited to the total length, which includes
// the end-of-story character; a caller that does not want it must clamp first, as
// GetStoryTextRange does.
WideString& CopyTextRange(WideString& text, const ITextModel* story, int32 start, int32 end) {
    if (!story) return text;
    end = std::min(end, story->TotalLength());
    for (int32 at = std::max(start, 0); at < end;) {
        int32 units = 0;
        const uint32 c = story->GetUTF32Char(at, &units);
        // A character reported with no units would never advance `at`, so the copy stops there.
        if (units <= 0) break;
        // Characters above 0xFFFF take two UTF-16 units. For 0x1F600 the remainder is 0xF600,
        // which gives 0xD83D and 0xDE00.
        if (c > 0xFFFF) {
            text.Append(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.Append(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            text.Append(static_cast<char16_t>(c));
        }
        at += units;
    }
    return text;
}

// Clears the text before copying, for callers that want only this range and not an addition to
// earlier text.
void CopyStoryRangeText(const ITextModel* story, int32 start, int32 end, WideString* text) {
    if (!text) return;
    text->Clear();
    CopyTextRange(*text, story, start, end);
}

// Collects family and style before applying anything, so if either cannot be added the text keeps
// its font untouched.
ErrorCode ApplyDefaultFontToTextRange(ITextModel* story, int32 start, int32 length) {
    if (!story || length <= 0) return 1;
    AttributeBossList font;
    if (!TextAttrUtils::AddFontFamily(font, ::GetUIDRef(story).GetDataBase(), FontManager::GetDefaultFamily()) ||
        !TextAttrUtils::AddString(font, kTextAttrFontStyleBoss, FontManager::GetDefaultStyle()))
        return 1;
    return TextAttrUtils::ApplyAttributes(::GetUIDRef(story), start, length, font);
}

// The result is 0 in every case, including an item whose database belongs to no document.
int32 RecomposeDocumentOfItem(const UIDRef& item, int16 markAll) {
    IDataBase* db = item.GetDataBase();
    if (!db || !DocumentManager::FindDocument(db)) return 0;
    // Marking must come first, so that the composition that follows takes in the marked stories.
    if (markAll) (void)TextComposer::MarkDocumentForRecompose(db);
    (void)TextComposer::RecomposeDocument(db);  // the number of stories composed
    return 0;
}
