// Where text meets the layout: column geometry, copies of stories, and following the layout's
// deletes, copies and resizes of text frames and anchored items (layout item hooks).
#include "TextInternal.h"

#include "../layout/LayoutInternal.h"
#include "IGeometry.h"
#include "IHierarchy.h"
#include "IPMStream.h"

#include <algorithm>
#include <map>

namespace hostimpl {

namespace {

constexpr PMReal kColumnGutter = 12;

// The inline item holding `item`, if any: its parent, or (once the layout detached the item to
// delete it) the inline of some story that names it.
UID InlineOf(IDataBase* db, UID item) {
    const UID parent = layout::ParentOf(db, item);
    if (db->GetClass(parent) == kInlineBoss) return parent;
    InterfacePtr<IStoryList> stories(db, db->GetRootUID(), UseDefaultIID());
    for (int32 s = 0; stories && s < stories->GetStoryCount(); ++s) {
        TextModel* model = StoryModel(db, stories->GetNthStoryUID(s));
        AnchorStrand* owned = model ? model->Anchors(kOwnedItemStrandBoss) : nullptr;
        for (const auto& entry : owned ? owned->GetOwnedItems(0, -1) : std::vector<IOwnedItemStrand::OwnedItem>()) {
            InterfacePtr<IInlineData> data(db, entry.item, UseDefaultIID());
            if (data && data->GetPageItemUID() == item) return entry.item;
        }
    }
    return kInvalidUID;
}

void BeforeDelete(IDataBase* db, UID uid) {
    const ClassID cls = db->GetClass(uid);
    // A frame takes the story along its path with it.
    if (auto* path = layout::IsA(db, uid, kSplineItemBoss) ? ImplAt<TextOnPath, ITextOnPath>(db, uid) : nullptr) {
        const UID story = path->GetPathStoryUID();
        if (story.IsValid()) {
            path->Set(kInvalidUID);
            DeleteStoryAndContents(db, story);
        }
    }
    if (cls == kMultiColumnItemBoss) {
        // A frame leaves its story; the last frame takes the story with it.
        auto* mc = ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, uid);
        const UID story = mc ? mc->GetStoryUID() : kInvalidUID;
        auto* list = story.IsValid() ? ImplAt<TextFrameList, ITextFrameList>(db, story) : nullptr;
        if (!list || list->GetFrameIndex(uid) < 0) return;
        list->RemoveFrame(uid);
        if (list->GetFrameCount() == 0) DeleteStoryAndContents(db, story);
        return;
    }
    if (cls == kInlineBoss || cls == kFrameItemBoss) return;
    // An anchored item deleted through the layout takes its U+FFFC (and inline) with it. When
    // the text area deletes an owned item itself, the anchor has left the strand already.
    const UID inlineItem = InlineOf(db, uid);
    InterfacePtr<IInlineData> data(db, inlineItem, UseDefaultIID());
    const int32 at = data ? data->GetTextIndex() : -1;
    TextModel* model = data ? StoryModel(db, data->GetStoryUID()) : nullptr;
    if (!model || at < 0) return;
    model->RemoveKeepingItems(at, 1);
    InterfacePtr<IHierarchy> tree(db, inlineItem, UseDefaultIID());
    if (tree) tree->RemoveChild(uid);
    db->DeleteUID(inlineItem);
}

void AfterCopy(IDataBase* db, const std::map<UID, UID>& copies) {
    // A copied frame gets a copy of the story along its path.
    for (const auto& [original, copy] : copies) {
        auto* from = layout::IsA(db, original, kSplineItemBoss) ? ImplAt<TextOnPath, ITextOnPath>(db, original) : nullptr;
        auto* to = from ? ImplAt<TextOnPath, ITextOnPath>(db, copy) : nullptr;
        if (!to || !from->GetPathStoryUID().IsValid()) continue;
        to->Set(CopyStory(db, from->GetPathStoryUID()));
    }
    // Copied frames get a copy of their story; frames of one story copied together stay
    // threaded, in their original order, in the one copy.
    std::map<UID, std::vector<UID>> byStory;
    for (const auto& [original, copy] : copies) {
        if (db->GetClass(original) != kMultiColumnItemBoss) continue;
        InterfacePtr<IMultiColumnTextFrame> mc(db, original, UseDefaultIID());
        if (mc && mc->GetStoryUID().IsValid()) byStory[mc->GetStoryUID()].push_back(original);
    }
    for (const auto& [story, frames] : byStory) {
        const UID newStory = CopyStory(db, story);
        if (!newStory.IsValid()) continue;
        auto* oldList = ImplAt<TextFrameList, ITextFrameList>(db, story);
        auto* newList = ImplAt<TextFrameList, ITextFrameList>(db, newStory);
        std::vector<UID> ordered;
        for (int32 i = 0; i < oldList->GetFrameCount(); ++i) {
            const UID f = oldList->GetNthFrameUID(i);
            if (std::find(frames.begin(), frames.end(), f) != frames.end()) ordered.push_back(f);
        }
        for (UID f : frames) {
            if (std::find(ordered.begin(), ordered.end(), f) == ordered.end()) ordered.push_back(f);
        }
        for (UID f : ordered) {
            const UID copy = copies.at(f);
            ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, copy)->SetStory(newStory);
            newList->InsertFrame(copy);
        }
    }
}

void AfterResize(IDataBase* db, UID item) {
    if (db->GetClass(item) != kMultiColumnItemBoss && MultiColumnOf(db, item).IsValid()) LayOutColumns(db, item);
}

}  // namespace

void LayOutColumns(IDataBase* db, UID frame) {
    InterfacePtr<IGeometry> frameGeo(db, frame, UseDefaultIID());
    auto* mc = ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, MultiColumnOf(db, frame));
    if (!frameGeo || !mc) return;
    const PMRect bounds = frameGeo->GetInnerBounds();
    InterfacePtr<IGeometry> mcGeo(static_cast<const IMultiColumnTextFrame*>(mc), UseDefaultIID());
    if (mcGeo) {
        mcGeo->SetInnerToParentMatrix(PMMatrix());
        mcGeo->SetInnerBounds(bounds);
    }
    // The columns split the frame less its inset; an inset wider or deeper than the frame leaves
    // columns of no width or depth, at the middle of the insets' sides.
    const TextInset inset = TextInsetOf(db, MultiColumnOf(db, frame));
    PMReal areaLeft = bounds.Left() + inset.left, areaRight = bounds.Right() - inset.right;
    PMReal areaTop = bounds.Top() + inset.top, areaBottom = bounds.Bottom() - inset.bottom;
    if (areaRight < areaLeft) areaLeft = areaRight = (areaLeft + areaRight) / 2;
    if (areaBottom < areaTop) areaTop = areaBottom = (areaTop + areaBottom) / 2;
    const PMRect area(areaLeft, areaTop, areaRight, areaBottom);
    const int32 n = std::max(mc->GetColumnCount(), 1);
    PMReal gutter = n > 1 ? kColumnGutter : 0;
    if (area.Width() < gutter * (n - 1)) gutter = 0;
    const PMReal width = (area.Width() - gutter * (n - 1)) / n;
    for (int32 i = 0; i < mc->GetColumnCount(); ++i) {
        InterfacePtr<IGeometry> colGeo(db, mc->GetNthColumnUID(i), UseDefaultIID());
        if (!colGeo) continue;
        const PMReal left = area.Left() + i * (width + gutter);
        colGeo->SetInnerToParentMatrix(PMMatrix());
        colGeo->SetInnerBounds(PMRect(left, area.Top(), left + width, area.Bottom()));
    }
}

void TextModel::CopyFrom(TextModel& src) {
    IDataBase* db = DB();
    PreDirty();
    fText = src.fText;
    fThreads = src.fThreads;
    for (ClassID cls : {kCharAttrStrandBoss, kParaAttrStrandBoss}) {
        Strand(cls)->Reset(0, kInvalidUID);
        Strand(cls)->InsertRuns(0, src.Strand(cls)->Extract(0, src.TotalLength()));
    }
    // Owned items: copies of the anchored items under inlines of their own.
    AnchorStrand* owned = Anchors(kOwnedItemStrandBoss);
    owned->Clear();
    for (const auto& entry : src.Anchors(kOwnedItemStrandBoss)->GetOwnedItems(0, -1)) {
        InterfacePtr<IInlineData> data(db, entry.item, UseDefaultIID());
        const UID item = data ? data->GetPageItemUID() : kInvalidUID;
        UID copy;
        if (db->IsValidUID(item)) {
            const std::map<UID, UID> map = layout::CopyTree(db, item);
            if (map.count(item)) copy = map.at(item);
            layout::RunAfterCopy(db, map);
        }
        const UID inlineItem = db->NewUID(kInlineBoss);
        ImplAt<InlineData, IInlineData>(db, inlineItem)->Set(StoryUID(), copy);
        InterfacePtr<IHierarchy> tree(db, inlineItem, UseDefaultIID());
        if (tree && copy.IsValid()) tree->AddChild(copy, 0);
        owned->Attach(entry.index, inlineItem);
    }
    // Tables: copies of the table objects; the cells' threads came with the text.
    AnchorStrand* tables = Anchors(kTableStrandBoss);
    tables->Clear();
    for (const auto& entry : src.Anchors(kTableStrandBoss)->GetOwnedItems(0, -1)) {
        TableModel* original = TableAt(db, entry.item);
        if (!original) continue;
        const UID table = db->NewUID(kTableModelBoss);
        TableAt(db, table)->CopyFrom(*original, StoryUID());
        tables->Attach(entry.index, table);
        for (ThreadRec& t : fThreads) {
            if (t.table == entry.item) t.table = table;
        }
    }
}

void TableModel::CopyFrom(TableModel& src, UID story) {
    PreDirty();
    MemoryWriteStream out;
    src.ReadWrite(&out, kTableModelImpl);
    MemoryReadStream in(out.GetData().data(), out.GetData().size());
    ReadWrite(&in, kTableModelImpl);
    fStory = story;
    if (TableRowHeights* heights = RowHeights(); heights && src.RowHeights()) heights->CopyFrom(*src.RowHeights());
}

UID CopyStory(IDataBase* db, UID story) {
    TextModel* src = StoryModel(db, story);
    InterfacePtr<IStoryList> stories(db, db->GetRootUID(), UseDefaultIID());
    if (!src || !stories) return kInvalidUID;
    const UID copy = db->NewUID(kTextStoryBoss);
    auto* model = ImplAt<TextModel, ITextModel>(db, copy);
    model->Init();
    static_cast<StoryList*>(stories.get())->Add(copy);
    model->CopyFrom(*src);
    return copy;
}

void DeleteStoryAndContents(IDataBase* db, UID story) {
    TextModel* model = StoryModel(db, story);
    if (!model) return;
    model->DeleteContents();
    InterfacePtr<IStoryList> stories(db, db->GetRootUID(), UseDefaultIID());
    if (stories) static_cast<StoryList*>(stories.get())->Remove(story);
    db->DeleteUID(story);
}

void InstallLayoutHooks() {
    layout::LayoutItemHooks hooks;
    hooks.beforeDelete = &BeforeDelete;
    hooks.afterCopy = &AfterCopy;
    hooks.afterResize = &AfterResize;
    layout::AddLayoutItemHooks(hooks);
}

}  // namespace hostimpl
