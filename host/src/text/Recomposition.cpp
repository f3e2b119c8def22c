// Recomposition per story: which stories a change puts out of date.
//
// The database counts its changes and keeps, for every object, the count at its newest change
// (`HostDataBase::LastChangeOf`): PreDirty, a new or deleted object, and every object that undo,
// redo or a rollback restores. A story's composition lists the objects its lines were set from
// (its inputs) and the count up to which it knows them unchanged. Asked whether it is current, it
// looks for an input changed since; one found puts it out of date, and nothing else does. So an
// edit, an undo or a redo reaches exactly the stories whose objects it touched, and a story that
// nothing touched keeps its lines, however much the rest of the document changed.
#include "TextInternal.h"

#include "../DataBase.h"
#include "../layout/LayoutInternal.h"
#include "IHierarchy.h"
#include "IStyleTable.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"

#include <set>

namespace hostimpl {

bool Composition::IsCurrent(IDataBase* db) {
    if (!begun || marked || !db) return false;
    const HostDataBase* hostDB = AsHostDataBase(db);
    const uint64 now = hostDB->ChangeCount();
    if (now == knownAt) return true;
    for (UID uid : inputs) {
        if (hostDB->LastChangeOf(uid) > knownAt) return false;
    }
    // Nothing it reads changed up to now: later changes are measured from here, so that frames
    // composed from now on may read the present state of their own inputs.
    knownAt = now;
    return true;
}

namespace {

// A style and the styles it is based on, each listed once.
void DependOnStyleChain(IDataBase* db, UID style, std::set<uint32>& seen, Composition& comp) {
    // A based-on chain is never longer than its table; the bound also stops a damaged cycle.
    for (int32 depth = 0; style.IsValid() && depth < 10000; ++depth) {
        if (!seen.insert(style.Get()).second) return;
        comp.DependOn(style);
        InterfacePtr<IStyleInfo> info(db, style, UseDefaultIID());
        if (!info) return;
        style = info->GetBasedOn();
    }
}

// A page item and everything under it: what an anchored item takes on its line comes from them.
void DependOnItemTree(IDataBase* db, UID item, Composition& comp) {
    std::vector<UID> pending{item};
    std::set<uint32> seen;
    while (!pending.empty()) {
        const UID uid = pending.back();
        pending.pop_back();
        if (!uid.IsValid() || !seen.insert(uid.Get()).second) continue;
        comp.DependOn(uid);
        InterfacePtr<IHierarchy> h(db, uid, UseDefaultIID());
        for (int32 i = 0; h && i < h->GetChildCount(); ++i) pending.push_back(h->GetChildUID(i));
    }
}

}  // namespace

void DependOnStory(IDataBase* db, TextModel* model, const std::vector<UID>& frames, Composition& comp) {
    comp.DependOn(model->StoryUID());
    for (ClassID cls : {kCharAttrStrandBoss, kParaAttrStrandBoss, kOwnedItemStrandBoss, kTableStrandBoss}) {
        comp.DependOn(model->GetStrandUID(cls));
    }
    // Every frame the list names, gone ones too: undo may bring one back without touching the list.
    for (UID frame : frames) comp.DependOn(frame);

    // A font names a family object of the document, whose name the lines are set in.
    std::set<uint32> families;
    for (ClassID cls : {kCharAttrStrandBoss, kParaAttrStrandBoss}) {
        AttributeStrand* strand = model->Strand(cls);
        if (!strand) continue;
        for (const AttrRun& run : strand->Runs()) {
            UID family;
            if (TextAttrUtils::GetUID(run.attrs, kTextAttrFontFamilyBoss, &family) && family.IsValid() &&
                families.insert(family.Get()).second) {
                comp.DependOn(family);
            }
        }
    }

    std::set<uint32> styles;
    if (AttributeStrand* chars = model->Strand(kCharAttrStrandBoss)) {
        for (const AttrRun& run : chars->Runs()) DependOnStyleChain(db, run.style, styles, comp);
    }
    // A paragraph without a style of its own takes the root paragraph style.
    DependOnStyleChain(db, WorkspaceUtils::GetRootStyle(db, StyleKind::kParagraph), styles, comp);
    if (AttributeStrand* paras = model->Strand(kParaAttrStrandBoss)) {
        for (const AttrRun& run : paras->Runs()) DependOnStyleChain(db, run.style, styles, comp);
    }

    std::set<uint32> tables;
    for (const ThreadRec& thread : model->Threads()) {
        if (thread.table.IsValid() && tables.insert(thread.table.Get()).second) comp.DependOn(thread.table);
    }
    if (AnchorStrand* owned = model->Anchors(kOwnedItemStrandBoss)) {
        for (const IOwnedItemStrand::OwnedItem& entry : owned->GetOwnedItems(0, -1)) {
            DependOnItemTree(db, entry.item, comp);
        }
    }
}

void DependOnFrame(IDataBase* db, UID multiColumn, Composition& comp) {
    comp.DependOn(multiColumn);
    comp.DependOn(layout::ParentOf(db, multiColumn));
    auto* mc = ImplAt<MultiColumnTextFrame, IMultiColumnTextFrame>(db, multiColumn);
    for (int32 c = 0; mc && c < mc->GetColumnCount(); ++c) comp.DependOn(mc->GetNthColumnUID(c));
}

int32 TextFrameList::ComposedOversetIndex() const {
    if (!fComposition.IsCurrent(fBoss->GetDataBase()) && fComposedOverset != kNeverComposed) return fComposedOverset;
    (void)Composed(-1);
    return fComposedOverset;
}

namespace {

TextFrameList* FrameListOfStory(const UIDRef& story) {
    if (!StoryModel(story.GetDataBase(), story.GetUID())) return nullptr;
    return ImplAt<TextFrameList, ITextFrameList>(story.GetDataBase(), story.GetUID());
}

}  // namespace

}  // namespace hostimpl

using namespace hostimpl;

void TextComposer::MarkForRecompose(const UIDRef& story) {
    if (TextFrameList* list = FrameListOfStory(story)) list->MarkForRecompose();
}

int32 TextComposer::MarkDocumentForRecompose(IDataBase* db) {
    const int32 count = TextUtils::GetStoryCount(db);
    for (int32 s = 0; s < count; ++s) MarkForRecompose(TextUtils::GetNthStory(db, s));
    return std::max(count, 0);
}

int32 TextComposer::GetComposedOversetIndex(const UIDRef& story) {
    TextFrameList* list = FrameListOfStory(story);
    return list ? list->ComposedOversetIndex() : -1;
}

uint64 TextComposer::GetCompositionCount(const UIDRef& story) {
    TextFrameList* list = FrameListOfStory(story);
    return list ? list->CompositionCount() : 0;
}
