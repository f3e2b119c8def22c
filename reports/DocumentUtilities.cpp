// Document utilities of reports; see DocumentUtilities.h.
#include "DocumentUtilities.h"

#include "ICommand.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "IMasterSpreadList.h"
#include "ISpreadList.h"
#include "ITextModel.h"
#include "ITextStrands.h"
#include "LayoutCmds.h"
#include "LayoutIDs.h"
#include "TextComposer.h"
#include "TextUtils.h"
#include "Messages.h"

#include <algorithm>
#include <cstdint>

// Applies a master spread to a document's pages, recomposes its text, and resolves or measures
// stories and frames through the host's interfaces. The functions share no state, so they can be
// called in any order. The two that take a document reference first look its database up among the
// open documents, and change nothing when it is not there.
int32 ApplyMasterSpreadToPages(const UIDRef& document, const int32* masterIndex) {
    IDataBase* db = document.GetDataBase();
    if (!db || !masterIndex || !DocumentManager::FindDocument(db)) return kApplyMasterMissing;
    InterfacePtr<IMasterSpreadList> masters(db, db->GetRootUID(), UseDefaultIID());
    InterfacePtr<ISpreadList> spreads(db, db->GetRootUID(), UseDefaultIID());
    if (!masters || !spreads) return kApplyMasterMissing;
    if (*masterIndex < 0 || *masterIndex >= masters->GetMasterSpreadCount()) return kApplyMasterMissing;
    const UID master = masters->GetNthMasterSpreadUID(*masterIndex);

    // The pages of all spreads go into one list, so a single command covers them: spreads of 1, 2
    // and 2 pages give 5 entries.
    UIDList pages(db);
    for (int32 s = 0; s < spreads->GetSpreadCount(); ++s) {
        InterfacePtr<ISpread> spread(db, spreads->GetNthSpreadUID(s), UseDefaultIID());
        for (int32 p = 0; spread && p < spread->GetNumPages(); ++p) pages.Append(spread->GetNthPageUID(p));
    }
    if (pages.IsEmpty()) return kApplyMasterMissing;

    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kApplyMasterCmdBoss));
    InterfacePtr<ILayoutCmdData> data(cmd, UseDefaultIID());
    if (!cmd || !data) return kFailure;
    cmd->SetItemList(pages);
    data->Params().other = master;
    return CmdUtils::ProcessCommand(cmd);
}

int32 RecomposeDocument(const UIDRef& document, int16 markAll) {
    IDataBase* db = document.GetDataBase();
    if (!db || !DocumentManager::FindDocument(db)) return 0;
    if (markAll != 0) (void)TextComposer::MarkDocumentForRecompose(db);  // the number of stories marked
    (void)TextComposer::RecomposeDocument(db);  // the number of stories composed
    return 0;
}

std::vector<UIDRef> GetAnchoredItemsOfStory(const UIDRef& story) {
    std::vector<UIDRef> items;
    InterfacePtr<ITextModel> text(story, UseDefaultIID());
    InterfacePtr<IOwnedItemStrand> owned(
        text ? static_cast<IOwnedItemStrand*>(text->QueryStrand(kOwnedItemStrandBoss, IID_IOWNEDITEMSTRAND)) : nullptr);
    if (!owned) return items;
    for (const IOwnedItemStrand::OwnedItem& entry : owned->GetOwnedItems(0, -1)) {
        InterfacePtr<IHierarchy> inlineObject(UIDRef(story.GetDataBase(), entry.item), UseDefaultIID());
        // The anchored item is the first child of the inline object that the text owns. An inline
        // object without children adds nothing, so the result can be shorter than the owned-item
        // list.
        if (inlineObject && inlineObject->GetChildCount() > 0)
            items.emplace_back(story.GetDataBase(), inlineObject->GetChildUID(0));
    }
    return items;
}

// The output is cleared before the lookup, so a failed one leaves an invalid reference, not the
// caller's old value. The parent of the multi-column item counts only when its class is the spline
// item; any other parent also leaves the output invalid.
void GetTextFrameOfItem(const UIDRef& item, UIDRef* frame) {
    if (!frame) return;
    *frame = UIDRef();
    const UIDRef multiColumn = TextUtils::GetMultiColumnItem(item);
    InterfacePtr<IHierarchy> area(multiColumn, UseDefaultIID());
    if (!area) return;
    const UIDRef parent(multiColumn.GetDataBase(), area->GetParentUID());
    if (parent.IsValid() && parent.GetDataBase()->GetClass(parent.GetUID()) == kSplineItemBoss) *frame = parent;
}

// An item that leads to no multi-column item answers false without asking the composer.
bool TextFrameNeedsRecompose(const UIDRef& item) {
    const UIDRef multiColumn = TextUtils::GetMultiColumnItem(item);
    return multiColumn.IsValid() && TextComposer::NeedsRecompose(multiColumn);
}

int32 GetDocumentTextLength(int32* total) {
    if (!total) return 0;
    *total = 0;
    IDocument* document = GetFrontDocument();
    IDataBase* db = document ? document->GetDocDataBase() : nullptr;
    if (!db) return 0;
    // Summed in 64 bits because the total can pass int32: two stories of 1,500,000,000 make
    // 3,000,000,000, which is handed out as 2,147,483,647.
    int64 sum = 0;
    for (int32 s = 0; s < TextUtils::GetStoryCount(db); ++s) {
        InterfacePtr<ITextModel> model(TextUtils::GetNthStory(db, s), UseDefaultIID());
        if (model) sum += model->TotalLength();
    }
    // Progress counts in int32: a larger text shows as the largest.
    *total = static_cast<int32>(std::min<int64>(sum, INT32_MAX));
    return 0;
}

