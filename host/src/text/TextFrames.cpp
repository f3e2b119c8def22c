// Text frames: the story's frame list, multi-column items and their columns, and how the main
// text is shared among the columns (the lines the composer sets, or a column's capacity).
#include "TextInternal.h"

#include "../StoredFormChecks.h"
#include "../layout/LayoutInternal.h"
#include "IHierarchy.h"
#include "IPMStream.h"
#include "TextIDs.h"
#include "TextUtils.h"

#include <algorithm>
#include <set>

namespace hostimpl {

namespace {

// Gives null both for a UID that StoryModel does not accept and for a story without a list, so
// callers holding a stored story UID need only one null test.
TextFrameList* FrameListOf(IDataBase* db, UID story) {
    if (!StoryModel(db, story)) return nullptr;
    return ImplAt<TextFrameList, ITextFrameList>(db, story);
}

}  // namespace

// Accepts the multi-column item itself, one of its columns, or an item that has it as a direct
// child. Deeper descendants are not searched, and the first matching child wins.
UID MultiColumnOf(IDataBase* db, UID item) {
    if (!db || !db->IsValidUID(item)) return kInvalidUID;
    const ClassID cls = db->GetClass(item);
    if (cls == kMultiColumnItemBoss) return item;
    if (cls == kFrameItemBoss) {
        InterfacePtr<ITextFrameColumn> column(db, item, UseDefaultIID());
        // The column's stored link is trusted only if it still names a multi-column item;
        // otherwise the caller gets kInvalidUID.
        return column && db->GetClass(column->GetMultiColumnUID()) == kMultiColumnItemBoss ? column->GetMultiColumnUID()
                                                                                           : kInvalidUID;
    }
    InterfacePtr<IHierarchy> h(db, item, UseDefaultIID());
    for (int32 i = 0; h && i < h->GetChildCount(); ++i) {
        if (db->GetClass(h->GetChildUID(i)) == kMultiColumnItemBoss) return h->GetChildUID(i);
    }
    return kInvalidUID;
}

// --- TextFrameList ---------------------------------------------------------------------------

void TextFrameList::ReadWrite(IPMStream* s, ImplementationID) { XferUIDList(s, fFrames, "the story's frame list"); }

// Frame indexes count positions in this filtered list, not in fFrames. With fFrames {A, X, B},
// where X is no longer a multi-column item, B has index 1. The stored list keeps X.
std::vector<UID> TextFrameList::LiveFrames() const {
    std::vector<UID> live;
    IDataBase* db = fBoss->GetDataBase();
    for (UID uid : fFrames) {
        if (db && db->GetClass(uid) == kMultiColumnItemBoss) live.push_back(uid);
    }
    return live;
}

// Slots keep the order of the composed columns, so a position here is the story-wide column index
// that the methods below take and return. Each call asks Composed again and builds a new vector.
std::vector<TextFrameList::ColumnSlot> TextFrameList::Layout() const {
    std::vector<ColumnSlot> slots;
    for (const ColumnLines& col : Composed(-1).columns) slots.push_back({col.column, col.frame, col.start, col.span});
    return slots;
}

UID TextFrameList::GetNthFrameUID(int32 n) const {
    const std::vector<UID> live = LiveFrames();
    return n >= 0 && n < static_cast<int32>(live.size()) ? live[static_cast<size_t>(n)] : kInvalidUID;
}

int32 TextFrameList::GetFrameIndex(UID multiColumnItem) const {
    const std::vector<UID> live = LiveFrames();
    auto it = std::find(live.begin(), live.end(), multiColumnItem);
    return it == live.end() || !multiColumnItem.IsValid() ? -1 : static_cast<int32>(it - live.begin());
}

UID TextFrameList::GetNthColumnUID(int32 n) const {
    const std::vector<ColumnSlot> slots = Layout();
    return n >= 0 && n < static_cast<int32>(slots.size()) ? slots[static_cast<size_t>(n)].column : kInvalidUID;
}

// Returns -1 when the frame has no slot in the layout, which can happen even for a frame that is
// in the list.
int32 TextFrameList::GetFirstColumnIndex(int32 frameIndex) const {
    const std::vector<ColumnSlot> slots = Layout();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].frame == frameIndex) return static_cast<int32>(i);
    }
    return -1;
}

int32 TextFrameList::GetLastColumnIndex(int32 frameIndex) const {
    const std::vector<ColumnSlot> slots = Layout();
    // The test runs before the decrement, so the body sees size - 1 down to 0, and an empty layout
    // is skipped without the unsigned index wrapping.
    for (size_t i = slots.size(); i-- > 0;) {
        if (slots[i].frame == frameIndex) return static_cast<int32>(i);
    }
    return -1;
}

// Either out pointer may be null. When the index is out of range, both outputs keep their old
// values.
bool TextFrameList::GetColumnRange(int32 columnIndex, int32* start, int32* span) const {
    const std::vector<ColumnSlot> slots = Layout();
    if (columnIndex < 0 || columnIndex >= static_cast<int32>(slots.size())) return false;
    if (start) *start = slots[static_cast<size_t>(columnIndex)].start;
    if (span) *span = slots[static_cast<size_t>(columnIndex)].span;
    return true;
}

int32 TextFrameList::GetColumnIndexAt(int32 index) const {
    IDataBase* db = fBoss->GetDataBase();
    TextModel* model = StoryModel(db, fBoss->GetUID());
    // An index equal to TotalLength is already outside the story and gives -1.
    if (!model || index < 0 || index >= model->TotalLength()) return -1;
    // A cell shows in the column that holds its row.
    if (index >= model->GetPrimaryStoryThreadSpan()) return CellColumnIndex(Composed(-1), *model, index);
    const std::vector<ColumnSlot> slots = Layout();
    for (size_t i = 0; i < slots.size(); ++i) {
        // The range is half open: a column with start 10 and span 5 holds 10 to 14, and 15 falls
        // to the next one. A column with span 0 holds nothing, and text that no column shows ends
        // at -1.
        if (index >= slots[i].start && index < slots[i].start + slots[i].span) return static_cast<int32>(i);
    }
    return -1;
}

int32 TextFrameList::GetFrameIndexAt(int32 index) const {
    const int32 column = GetColumnIndexAt(index);
    // The column index also fits Layout() for cells, because Layout() has one slot for each
    // composed column in the same order.
    return column < 0 ? -1 : Layout()[static_cast<size_t>(column)].frame;
}

bool TextFrameList::IsOverset() const {
    if (!StoryModel(fBoss->GetDataBase(), fBoss->GetUID())) return false;
    // Table rows and cells left out count as the text does.
    return TextComposer::GetOversetIndex(UIDRef(fBoss->GetDataBase(), fBoss->GetUID())) >= 0;
}

// Also moves a frame already listed: in {A, B, C}, inserting A after C gives {B, C, A}. Erasing
// first prevents a duplicate entry.
void TextFrameList::InsertFrame(UID multiColumnItem, UID after) {
    PreDirty();
    fFrames.erase(std::remove(fFrames.begin(), fFrames.end(), multiColumnItem), fFrames.end());
    // The search has to follow the erase, which invalidates iterators. An `after` that is missing,
    // invalid or the inserted item itself sends the item to the end.
    auto at = std::find(fFrames.begin(), fFrames.end(), after);
    fFrames.insert(at == fFrames.end() || !after.IsValid() ? fFrames.end() : at + 1, multiColumnItem);
}

void TextFrameList::RemoveFrame(UID multiColumnItem) {
    // Leaves before PreDirty when the item is not listed, so a call that changes nothing does not
    // touch the object's state.
    if (std::find(fFrames.begin(), fFrames.end(), multiColumnItem) == fFrames.end()) return;
    PreDirty();
    fFrames.erase(std::remove(fFrames.begin(), fFrames.end(), multiColumnItem), fFrames.end());
}

// --- MultiColumnTextFrame --------------------------------------------------------------------

void MultiColumnTextFrame::ReadWrite(IPMStream* s, ImplementationID) {
    // The order of these transfers is the stored layout, so reordering them would misread existing
    // data.
    s->XferUID(fStory);
    XferUIDList(s, fColumns, "the text frame's column list");
}

// fStory may name something that is no longer a story; callers then get kInvalidUID instead of the
// stored value.
UID MultiColumnTextFrame::GetStoryUID() const {
    return StoryModel(fBoss->GetDataBase(), fStory) ? fStory : kInvalidUID;
}

UID MultiColumnTextFrame::GetNthColumnUID(int32 n) const {
    return n >= 0 && n < GetColumnCount() ? fColumns[static_cast<size_t>(n)] : kInvalidUID;
}

int32 MultiColumnTextFrame::GetFrameIndex() const {
    TextFrameList* list = FrameListOf(fBoss->GetDataBase(), fStory);
    return list ? list->GetFrameIndex(fBoss->GetUID()) : -1;
}

// Takes the start of the frame's first slot. A frame outside the story's list gives 0.
int32 MultiColumnTextFrame::GetTextStart() const {
    TextFrameList* list = FrameListOf(fBoss->GetDataBase(), fStory);
    const int32 frame = list ? list->GetFrameIndex(fBoss->GetUID()) : -1;
    if (frame < 0) return 0;
    for (const auto& slot : list->Layout()) {
        if (slot.frame == frame) return slot.start;
    }
    // The frame is listed but has no slot, so it is placed at the end of the main text, after
    // everything the other frames show.
    TextModel* model = StoryModel(fBoss->GetDataBase(), fStory);
    return model ? model->GetPrimaryStoryThreadSpan() : 0;
}

// Adds up the frame's columns: spans of 40 and 25 give 65. An unlisted frame loops over an empty
// vector and gives 0.
int32 MultiColumnTextFrame::GetTextSpan() const {
    TextFrameList* list = FrameListOf(fBoss->GetDataBase(), fStory);
    const int32 frame = list ? list->GetFrameIndex(fBoss->GetUID()) : -1;
    int32 span = 0;
    for (const auto& slot : frame < 0 ? std::vector<TextFrameList::ColumnSlot>() : list->Layout()) {
        if (slot.frame == frame) span += slot.span;
    }
    return span;
}

// --- TextFrameColumn -------------------------------------------------------------------------

void TextFrameColumn::ReadWrite(IPMStream* s, ImplementationID) {
    s->XferUID(fMultiColumn);
    s->XferInt32(fCapacity);
    // Checked only after a successful read, so a failed stream is not reported a second time as
    // damaged. The special values -1 and -2 pass; -3 does not.
    if (s->IsReading() && s->GetError() == kSuccess && fCapacity < kComposedCapacity) {
        s->MarkDamaged("the column's capacity " + std::to_string(fCapacity) +
                       " is neither a number of characters, unlimited (-1) nor composed (-2)");
    }
}

// Goes from the column to its multi-column item, then to the story's frame list, and finds its own
// slot by UID. Both pointers must be non-null, and they are written only when the result is true.
bool TextFrameColumn::Range(int32* start, int32* span) const {
    IDataBase* db = fBoss->GetDataBase();
    InterfacePtr<IMultiColumnTextFrame> mc(db, fMultiColumn, UseDefaultIID());
    TextFrameList* list = mc ? FrameListOf(db, mc->GetStoryUID()) : nullptr;
    if (!list) return false;
    for (const auto& slot : list->Layout()) {
        if (slot.column != fBoss->GetUID()) continue;
        *start = slot.start;
        *span = slot.span;
        return true;
    }
    return false;
}

// A result of 0 can mean either the start of the story or a column without a range.
int32 TextFrameColumn::GetTextStart() const {
    int32 start = 0, span = 0;
    return Range(&start, &span) ? start : 0;
}

int32 TextFrameColumn::GetTextSpan() const {
    int32 start = 0, span = 0;
    return Range(&start, &span) ? span : 0;
}

// Walks down from the item through child items and, for each text frame met, on into the items
// anchored in its story. An explicit stack replaces recursion, and seenItems makes the walk end
// even if the links form a loop.
bool ShowsStory(IDataBase* db, UID item, UID story) {
    std::vector<UID> items{item};
    std::set<UID> seenItems, seenStories;
    while (!items.empty()) {
        const UID at = items.back();
        items.pop_back();
        if (!seenItems.insert(at).second) continue;
        for (UID child : layout::ChildrenOf(db, at)) items.push_back(child);
        if (db->GetClass(at) != kMultiColumnItemBoss) continue;
        const auto* mc = ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, at);
        // Compares the stored UID, not the filtered one from GetStoryUID, so a match does not
        // depend on the story's model being found.
        const UID shown = mc ? mc->StoredStory() : kInvalidUID;
        if (shown == story) return true;
        // Several linked frames can show one story; seenStories has its anchored items collected
        // only once.
        if (db->GetClass(shown) != kTextStoryBoss || !seenStories.insert(shown).second) continue;
        const TextModel* model = ImplAt<TextModel, ITextModel>(db, shown);
        const AnchorStrand* owned = model ? model->Anchors(kOwnedItemStrandBoss) : nullptr;
        for (const auto& anchored : owned ? owned->GetOwnedItems(0, -1) : std::vector<IOwnedItemStrand::OwnedItem>()) {
            items.push_back(anchored.item);  // the inline item, which holds the anchored item
        }
    }
    return false;
}

// A list without a fill attribute passes. The order of the test matters, since fill is looked at
// only after GetUID has reported success.
bool FillIsNoneOrSwatch(IDataBase* db, const AttributeBossList& list) {
    UID fill;
    return !TextAttrUtils::GetUID(list, kTextAttrFillColorBoss, &fill) || layout::IsNoneOrSwatch(db, fill);
}

// Starts from the items anchored in the story, not from its own frames, which would match at once.
// If story S anchors a group whose frame shows T, and T anchors a frame showing S, the result is
// true.
bool StoryHoldsItself(IDataBase* db, UID story) {
    const TextModel* model = ImplAt<TextModel, ITextModel>(db, story);
    const AnchorStrand* owned = model ? model->Anchors(kOwnedItemStrandBoss) : nullptr;
    if (!owned) return false;
    for (const auto& anchored : owned->GetOwnedItems(0, -1)) {
        if (ShowsStory(db, anchored.item, story)) return true;
    }
    return false;
}

}  // namespace hostimpl

namespace hostimpl {

// --- TextOnPath ------------------------------------------------------------------------------

UID TextOnPath::GetPathStoryUID() const { return StoryModel(fBoss->GetDataBase(), fStory) ? fStory : kInvalidUID; }

// The UID is transferred unchecked; GetPathStoryUID tests it at each call.
void TextOnPath::ReadWrite(IPMStream* s, ImplementationID) { s->XferUID(fStory); }

}  // namespace hostimpl
