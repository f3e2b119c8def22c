// The frame selection suite: the abstract suite, the concrete suite of the layout selection and
// its selection extension. See FrameSelectionSuite.h.
#include "FrameSelectionSuite.h"

#include "ChartTagRecords.h"
#include "DataTagManager.h"
#include "DocumentLayout.h"
#include "EngineState.h"
#include "FirstOnLinkTracker.h"
#include "FrameCallbacks.h"
#include "FrameTagData.h"
#include "ICommand.h"
#include "IDataBase.h"
#include "IHierarchy.h"
#include "ISession.h"
#include "ItemDataBlocks.h"
#include "ItemTreeWalk.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "Messages.h"
#include "PageItemCommands.h"
#include "PageItemKeys.h"
#include "PlugIn.h"
#include "PullFrameCallback.h"
#include "PullSelectedItem.h"
#include "RunFlags.h"
#include "SuiteDispatch.h"
#include "TextCallbacks.h"
#include "WorkspaceIDs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Reported by StoreBlockOnEachItem for each item whose store fails, so a list with three refused
// items raises it three times.
constexpr const char* kApplySequenceFailedAlertKey = "0x1B9B00kTGPXErrorApplySequenceFailed";
constexpr const char* kFrameSelectionProgressKey = "0x1B9B00kTGPXProcessingFrameSelectionMessageStringKey";
// From this many items on, a merge of the selection shows progress (when the switch is on).
constexpr int32 kFrameProgressThreshold = 10;

// The tag is a plain byte buffer, so the flag is copied in byte by byte and its offset needs no
// int32 alignment. The buffer must reach at least four bytes past kFoundFlag. The suite writes -1
// for "not found" and 0 for "found".
void SetChartTagFound(unsigned char* tag, int32 found) {
    std::memcpy(tag + ChartTagRecord::kFoundFlag, &found, sizeof found);
}

// A failed walk ends a slot with the running status, which tells why; a walker that failed without
// setting it still fails the slot.
int16 Failure(int32 result) {
    // The running status wins over the walker's own result, even when both are set.
    if (gEngineState.RunStatus != 0) return gEngineState.RunStatus;
    // Only results that fit a positive int16 are passed on: 1001 stays 1001, while -5 and 65536
    // both become 1. A plain cast would turn 65536 into 0, and the failed slot would look like a
    // success.
    return result > 0 && result <= INT16_MAX ? static_cast<int16>(result) : 1;
}

// Queries the session anew at each call. The pointer may be null, and the callers test it before
// use.
InterfacePtr<ITGPXDataTagManager> QueryTagManager() {
    return InterfacePtr<ITGPXDataTagManager>(GetExecutionContextSession(), UseDefaultIID());
}

// Gives each item a block of its own that `make(&block)` builds (the tag manager takes each over)
// and `store(manager, item, block)` hands on. A failing build ends the walk with its status; a
// failing store alerts and the walk goes on.
template <typename Make, typename Store>
int16 StoreBlockOnEachItem(const UIDList& items, Make make, Store store) {
    // Holds the status of the latest build, so an empty list returns 0.
    int16 result = 0;
    for (int32 i = 0; i < items.Length(); ++i) {
        InterfacePtr<ITGPXDataTagManager> manager = QueryTagManager();
        // A missing manager ends the walk without an error: the builds so far succeeded, so the
        // result is still 0.
        if (!manager) break;
        void* block = nullptr;
        // The build runs once per item because the manager takes over the block it is given; one
        // block shared by two items would have two owners.
        result = make(&block);
        if (result != 0) break;
        // A build that succeeds without producing a block skips the item, with no alert.
        if (!block) continue;
        // A refused store is not kept in the result. The caller can get 0 although some items were
        // not changed; the alert is the only sign of it.
        if (store(manager.get(), items.GetRef(i), block) != 0) ReportErrorKey(kApplySequenceFailedAlertKey);
    }
    // Nothing is rolled back: when the build for the third item fails, the first two keep their
    // new blocks.
    return result;
}

// The first item whose block `fetch(manager, item, &block)` finds is read by `take(block)`; true
// then, *status the reading's. False, *status 0, when no item has one.
template <typename Fetch, typename Take>
bool ReadFirstItemBlock(const UIDList& items, Fetch fetch, Take take, int16* status) {
    *status = 0;
    for (int32 i = 0; i < items.Length(); ++i) {
        InterfacePtr<ITGPXDataTagManager> manager = QueryTagManager();
        // Without a manager the answer is the same as for a list in which no item has a block:
        // false, with *status 0.
        if (!manager) break;
        void* block = nullptr;
        // A failed fetch and a null block are treated alike, and the search moves on. With items A
        // (no block), B and C (both with one), B is read and C is never looked at.
        if (fetch(manager.get(), items.GetRef(i), &block) != 0 || !block) continue;
        *status = take(block);
        // True means a block was found, not that it was readable. When take fails, no later item
        // is tried, so callers must test *status as well.
        return true;
    }
    return false;
}

}  // namespace

// Holds every operation of the suite; a subclass says which items are selected. Stateless.
class TGPXSuiteFrameCSB : public CPMUnknown<ITGPXSuiteFrame> {
public:
    explicit TGPXSuiteFrameCSB(BossObject* boss) : CPMUnknown<ITGPXSuiteFrame>(boss) {}

    // ---- Frame tag data (merge-mode tag data only, in both product modes) ----

    int16 HasFrameTagData() const override {
        const UIDList items = GetSelectedItems();
        if (items.IsEmpty()) return 0;
        // The helper is a temporary, and the selection is fetched anew for each call, so the
        // answer follows the selection without any cached state.
        return TGPXFrameTagHelper().HasTaggedItems(items) ? 1 : 0;
    }
    int16 CanSetFrameTagData() const override { return HasFrameTagData(); }

    ErrorCode SetFrameTagData(const PMString& label) override {
        // A modifiable copy, because the next step strips the untagged items from it in place. The
        // label therefore goes only to items that already carry a tag.
        UIDList items = GetSelectedItems();
        const TGPXFrameTagHelper helper;
        helper.RemoveUntaggedItems(items);
        // Reached for an empty selection and also for one in which no item is tagged; nothing is
        // applied in either case.
        if (items.IsEmpty()) return kFailure;
        return helper.ApplyTagToItems(items, label);
    }

    void GetFrameTagDataValues(std::vector<PMString>& labels) override {
        const UIDList items = GetSelectedItems();
        // An empty selection leaves the caller's vector as it was passed in.
        if (items.IsEmpty()) return;
        (void)TGPXFrameTagHelper().CollectItemTagNames(items, labels);
    }

    ErrorCode GetSelectedFrameList(UIDList& items, int16 keepGroups) override {
        items.Clear();
        items = GetSelectedItems();
        // Works on the list in place; keepGroups is handed through unchanged.
        ResolveSelectionToPageItems(items, keepGroups);
        // An empty selection is a success too, so the caller has to check the list itself.
        return kSuccess;
    }

    // ---- Links and chart tags ----

    int16 ApplyLinkToFrames(UIDList items, int16 select, const dbLinkRec* link, int16 status) override {
        // The status convention of the slots below: a non-zero status comes back unchanged and
        // nothing is done, so calls can be chained and the first error survives to the end.
        if (status != 0) return status;
        // A null record counts as nothing to do: 0 is returned and the selection is not touched
        // either.
        if (!link) return 0;
        // The link is serialized afresh for each item, which gives the manager a separate block to
        // own each time.
        const int16 result = StoreBlockOnEachItem(
            items, [link](void** block) { return SerializeLinkRecord(link, block, 0); },
            [](ITGPXDataTagManager* manager, const UIDRef& item, void* block) {
                return manager->SetLinkRecordBlock(item, block);
            });
        // Runs even when a build failed partway, unlike in the reading slots, which return a
        // failed reading before they select. The build's status is still what the caller gets.
        SelectItemsIfAsked(items, select);
        return result;
    }

    int16 ApplyChartTag(UIDList items, int16 select, const unsigned char* tag, int16 status) override {
        if (status != 0) return status;
        if (!tag) return 0;
        // Works like ApplyLinkToFrames, but each item's block is a duplicate of the caller's
        // record, so the caller keeps its own tag.
        const int16 result = StoreBlockOnEachItem(
            items, [tag](void** block) { return DuplicateChartTagRecord(tag, block, 0); },
            [](ITGPXDataTagManager* manager, const UIDRef& item, void* block) {
                return manager->SetChartTagBlock(item, block);
            });
        SelectItemsIfAsked(items, select);
        return result;
    }

    int16 GetFrameLink(UIDList items, int16 select, dbLinkRec* link, int16 status) override {
        if (status != 0) return status;
        if (!link) return 0;
        // Set before the search so that "no item has a link" can be told from success: both return
        // 0, and only foundFlag (-1 or 0) separates them.
        link->foundFlag = -1;
        int16 parsed = 0;
        const bool found = ReadFirstItemBlock(
            items,
            [](ITGPXDataTagManager* manager, const UIDRef& item, void** block) {
                return manager->GetLinkRecordBlock(item, block);
            },
            [link](void* block) { return ParseLinkRecord(block, true, link, 0); }, &parsed);
        // A block that could not be parsed returns here, before the flag is set to found and
        // before any selection is made.
        if (parsed != 0) return parsed;
        if (found) link->foundFlag = 0;
        SelectItemsIfAsked(items, select);
        return 0;
    }

    int16 GetChartTag(UIDList items, int16 select, unsigned char* tag, int16 status) override {
        if (status != 0) return status;
        if (!tag) return 0;
        // Same protocol as GetFrameLink, with the flag stored inside the byte record: a return of
        // 0 with the flag at -1 means that no item carries a chart tag.
        SetChartTagFound(tag, -1);
        int16 copied = 0;
        const bool found = ReadFirstItemBlock(
            items,
            [](ITGPXDataTagManager* manager, const UIDRef& item, void** block) {
                return manager->GetChartTagBlock(item, block);
            },
            [tag](void* block) { return CopyChartTagRecord(block, 1, tag, 0); }, &copied);
        if (copied != 0) return copied;
        // Set after the copy, so a failed copy never reaches the point where the tag is marked as
        // found.
        if (found) SetChartTagFound(tag, 0);
        SelectItemsIfAsked(items, select);
        return 0;
    }

    int16 GetNextFrameLink(UIDList items, int16 select, dbLinkRec* link, int16 status) override {
        // The flag's address is formed only for a non-null link. A null link becomes a null flag
        // pointer, which ReadNothing answers with 0.
        return ReadNothing(items, select, link ? &link->foundFlag : nullptr, status);
    }
    int16 GetPreviousFrameLink(UIDList items, int16 select, dbLinkRec* link, int16 status) override {
        return ReadNothing(items, select, link ? &link->foundFlag : nullptr, status);
    }
    int16 GetNextChartTag(UIDList items, int16 select, unsigned char* tag, int16 status) override {
        return ReadNothingIntoChartTag(items, select, tag, status);
    }
    int16 GetPreviousChartTag(UIDList items, int16 select, unsigned char* tag, int16 status) override {
        return ReadNothingIntoChartTag(items, select, tag, status);
    }

    int16 RemoveFrameLinks(UIDList items, int16 select, int16 status) override {
        if (status != 0) return status;
        for (int32 i = 0; i < items.Length(); ++i) {
            InterfacePtr<ITGPXDataTagManager> manager = QueryTagManager();
            // A missing manager ends the loop quietly; the selection step still runs and the slot
            // returns 0.
            if (!manager) break;
            (void)manager->RemoveLinkRecordBlock(items.GetRef(i));  // an item without a link is no error
        }
        SelectItemsIfAsked(items, select);
        return 0;
    }

    int16 RemoveChartTags(UIDList items, int16 select, int16 status) override {
        if (status != 0) return status;
        for (int32 i = 0; i < items.Length(); ++i) {
            InterfacePtr<ITGPXDataTagManager> manager = QueryTagManager();
            if (!manager) break;
            (void)manager->RemoveChartTagBlock(items.GetRef(i));  // an item without a chart tag is no error
        }
        SelectItemsIfAsked(items, select);
        return 0;
    }

    // ---- Action-frame records ----

    int16 ApplyActionFrameAttr(UIDList items, int16 select, ActionFrameAttrRec* record, int16 status) override {
        if (status != 0) return status;
        if (!record) return 0;
        for (int32 i = 0; i < items.Length(); ++i) {
            // The first refused item ends the slot. Items before it keep the new record, later
            // ones are untouched and no selection is made. This is stricter than the link and
            // chart tag slots, which alert and go on.
            if (WriteActionFrameAttr(items.GetRef(i), record) != 0) return kActionFrameNotStored;
        }
        SelectItemsIfAsked(items, select);
        return 0;
    }

    int16 GetActionFrameAttr(UIDList items, int16 select, ActionFrameAttrRec* record, int16 status) override {
        if (status != 0) return status;
        if (!record) return 0;
        // The slot returns 0 whether or not a record is found, so the caller has to read foundFlag
        // to know.
        record->foundFlag = -1;
        for (int32 i = 0; i < items.Length(); ++i) {
            // Both conditions are needed: the read must succeed and must also mark the record as
            // found. Otherwise the next item is tried, with the same record as its target.
            if (ReadActionFrameAttr(items.GetRef(i), record) == 0 && record->foundFlag == 0) break;
        }
        SelectItemsIfAsked(items, select);
        return 0;
    }

    int16 ClearActionFrameAttr(UIDList items, int16 select, int16 status) override {
        if (status != 0) return status;
        // Results are dropped, so every item in the list is visited whatever happens to the ones
        // before it.
        for (int32 i = 0; i < items.Length(); ++i) (void)RemoveActionFrameAttr(items.GetRef(i));  // none is no error
        SelectItemsIfAsked(items, select);
        return 0;
    }

    // ---- Walks over the items ----

    int16 ChangeFrameKeys(UIDList items, int16 select, const unsigned char* newKey, int16 status) override {
        if (status != 0) return status;
        // The manager is only tested here, not used: without one the slot returns 0 before any key
        // is changed or any item selected.
        InterfacePtr<ITGPXDataTagManager> manager = QueryTagManager();
        if (!manager) return 0;
        for (int32 i = 0; i < items.Length(); ++i) {
            InterfacePtr<IHierarchy> item(items.GetRef(i), UseDefaultIID());
            // An item without a hierarchy ends the loop but is no error. The items after it are
            // left unchanged, and the selection is still made for the full list.
            if (!item) break;
            // A failure stops at this item and skips the selection; keys already changed in
            // earlier items stay changed.
            if (const int32 r = ChangeKeysInPageItem(items.GetRef(i), newKey, 1); r != 0) return Failure(r);
        }
        SelectItemsIfAsked(items, select);
        return 0;
    }

    int16 ProofFrames(UIDList items, int16 select, int16 status) override {
        if (status != 0) return status;
        InterfacePtr<ITGPXDataTagManager> manager = QueryTagManager();
        if (!manager) return 0;
        for (int32 i = 0; i < items.Length(); ++i) {
            InterfacePtr<IHierarchy> item(items.GetRef(i), UseDefaultIID());
            if (!item) break;
            // Goes through the virtual ProofItemTree, so a subclass can change how one item is
            // proofed while the loop and its error handling stay the same.
            if (const int32 r = ProofItemTree(item); r != 0) return Failure(r);
        }
        SelectItemsIfAsked(items, select);
        return 0;
    }

    // Merges the items in one or two passes. The order matters: the source is opened by the
    // walker, the shared flags are reset, the passes run while the tracker exists, and only then
    // come the selection and the recomposing. A failure in any pass returns at once and skips
    // those last two steps.
    int16 PullFrames(UIDList items, int16 select, int16 status) override {
        if (status != 0) return status;
        InterfacePtr<ITGPXDataTagManager> manager = QueryTagManager();
        if (!manager) return 0;
        // Progress needs both conditions: with the preference on, 9 items give 0 and 10 items give
        // 1.
        const int16 show =
            items.Length() >= kFrameProgressThreshold && MainPrefs.Get(kPrefShowProgress) != 0 ? 1 : 0;
        // Opens the current definition's source for the slot's length; the items are merged by
        // walkers of their own.
        TGPXPullFrameCallback walker(show, items.Length(), PMString(kFrameSelectionProgressKey),
                                     TGPXFrameCallback::kPassAllFrames, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                     nullptr, 0);
        // Tested before any flag is reset or item merged, so a walker that could not start leaves
        // the document alone.
        if (walker.GetStatus() != 0) return Failure(walker.GetStatus());
        // Cleared first, so that a value left from earlier work cannot cause a recompose at the
        // end of this run.
        SetRecomposeFlag(0);
        {
            // The first-on links of the items' document are looked up while the passes run.
            const FirstOnLinkTracker tracker(UIDRef(items.GetDataBase(), RootOf(items)));
            // The count is shared engine state. Starting from 0 makes the test after the first
            // pass speak for this pass alone.
            SetFirstOnLinkCount(0);
            SetSecondPassFlag(0);
            if (const int32 r = PullPass(items); r != 0) return Failure(r);
            // The second pass runs only when the first one counted at least one first-on link. It
            // merges the whole list again, not just the items concerned.
            if (GetFirstOnLinkCount() != 0) {
                SetFirstOnLinkCount(0);
                // Raised only around the second pass, so the merge code can tell the two passes
                // apart.
                SetSecondPassFlag(1);
                const int32 second = PullPass(items);
                // Lowered before the result is tested; otherwise a failing second pass would
                // return with the flag still up and later merges would run as second passes.
                SetSecondPassFlag(0);
                if (second != 0) return Failure(second);
            }
        }
        SelectItemsIfAsked(items, select);
        // The list is tested as well because the document is reached through its first item, which
        // an empty list does not have.
        if (GetRecomposeFlag() != 0 && !items.IsEmpty()) {
            (void)RecomposeDocumentOfItem(items.GetRef(0), 1);  // always 0
            SetRecomposeFlag(0);
        }
        return 0;
    }

    // ---- Hooks of the selection extension ----

    virtual void ExtensionStartup() {}
    virtual void ExtensionShutdown() {}
    // Called by the layout extension at each selection change. It is empty here, as a hook for
    // subclasses.
    virtual void ExtensionSelectionChanged() {}
    // A command changed frame tag data: when it changed a selected item, the frame suite's
    // observers are told, through one entry in the broadcast list.
    virtual void NoteFrameDataChange(SuiteBroadcastList* list, uint32 message, const SelectionChangeRecord& change) {
        if (!list || message != kSelectionDataChangedMessage) return;
        // These are the two protocols that CreateObserverProtocols asks for. The two places have
        // to be changed together, or a protocol would be observed and then dropped here.
        if (change.protocol != IID_ITGPXFRAMETAGDATA && change.protocol != IID_ITGPXCATALOGFRAMETAGDATA) return;
        // The command is needed for its item list, and only its done state counts, so a change is
        // not announced while the command is in any other state.
        if (!change.command || change.state != kCommandStateDone) return;
        if (SelectionHoldsAnyOf(change.command->GetItemList()) == 0) return;
        const uint32 id = IID_ITGPXSUITEFRAME.Get();
        // The search relies on the list being sorted by interfaceID, and inserting at the found
        // position keeps it so. With entries 10 and 30, an id of 20 goes in front of 30.
        auto at = std::lower_bound(list->begin(), list->end(), id,
                                   [](const SuiteBroadcastEntry& e, uint32 v) { return e.interfaceID < v; });
        // An entry that is already there is enough: several changes in one broadcast still notify
        // the observers once.
        if (at != list->end() && at->interfaceID == id) return;
        list->insert(at, SuiteBroadcastEntry{id, nullptr});
    }
    virtual void ExtensionSuiteMessage() {}
    virtual std::vector<InterfaceID>* CreateObserverProtocols() {
        // Allocated with new and handed out as a raw pointer; neither the suite nor the extension
        // keeps or frees it, so ownership goes to the caller.
        return new std::vector<InterfaceID>{IID_ITGPXFRAMETAGDATA, IID_ITGPXCATALOGFRAMETAGDATA};
    }

    // The one thing a concrete suite must supply. The frame tag data methods and
    // SelectionHoldsAnyOf use it; the slots that take a list work on that list and not on the
    // selection.
    virtual UIDList GetSelectedItems() const = 0;

    // Proofs the item and its hierarchy children with the proof walkers.
    virtual int32 ProofItemTree(IHierarchy* item) {
        // The callback builds just the walkers it is asked for. A walker that was not requested
        // stays a null pointer in the returned set.
        return WalkItemTree(item, [](bool frames, bool stories) {
            ItemTreeWalkers walkers;
            if (frames) {
                walkers.frames =
                    std::make_unique<TGPXProofFrameCallback>(0, 0, PMString(), TGPXFrameCallback::kPassAllFrames);
            }
            if (stories) walkers.stories = std::make_unique<TGPXProofStoryCallback>(0, 0, PMString());
            return walkers;
        });
    }

    // Makes the list the layout selection, without scrolling, when asked.
    virtual void SelectItemsIfAsked(UIDList items, int16 select) {
        // Zero leaves the current selection alone, even when the list differs from it.
        if (select == 0) return;
        ISelectionManager* manager = ::GetSelectionManager();
        if (manager) (void)manager->SelectPageItems(items, 0);  // refused lists leave the selection
    }

    virtual int16 SelectionHoldsAnyOf(const UIDList& items) const {
        const UIDList selected = GetSelectedItems();
        // A UID identifies an item only within its own database, so lists from two documents could
        // share a number without sharing an item. Comparing the databases first rules out such
        // false matches.
        if (items.IsEmpty() || items.GetDataBase() != selected.GetDataBase()) return 0;
        for (UID uid : items) {
            if (selected.Contains(uid)) return 1;
        }
        return 0;
    }

private:
    // Answers "not found" without looking at the items: the flag becomes -1 and 0 is returned. The
    // selection is still made when asked.
    int16 ReadNothing(UIDList& items, int16 select, int16* foundFlag, int16 status) {
        if (status != 0) return status;
        if (!foundFlag) return 0;
        *foundFlag = -1;
        SelectItemsIfAsked(items, select);
        return 0;
    }
    // Kept apart from ReadNothing because a chart tag's flag is an int32 inside a byte buffer,
    // while a link's flag is an int16 field that can be pointed to.
    int16 ReadNothingIntoChartTag(UIDList& items, int16 select, unsigned char* tag, int16 status) {
        if (status != 0) return status;
        if (!tag) return 0;
        SetChartTagFound(tag, -1);
        SelectItemsIfAsked(items, select);
        return 0;
    }

    static UID RootOf(const UIDList& items) {
        IDataBase* db = items.GetDataBase();
        // A list without a database gives kInvalidUID instead of following a null pointer.
        return db ? db->GetRootUID() : kInvalidUID;
    }

    // One pass of PullFrames: each item merged in list order until one has no hierarchy.
    static int32 PullPass(const UIDList& items) {
        for (int32 i = 0; i < items.Length(); ++i) {
            InterfacePtr<IHierarchy> item(items.GetRef(i), UseDefaultIID());
            // Ends the pass with 0, not with an error, so PullFrames goes on to its next steps
            // although the rest of the list was not merged.
            if (!item) break;
            const int32 result = PullSelectedItem(item);
            // The raw result is returned; PullFrames turns it into a slot status through Failure.
            if (result != 0) return result;
        }
        return 0;
    }
};

// The concrete suite of the layout selection: the selected items are its boss's target.
class TGPXSuiteFrameLayoutCSB : public TGPXSuiteFrameCSB {
public:
    explicit TGPXSuiteFrameLayoutCSB(BossObject* boss) : TGPXSuiteFrameCSB(boss) {}
    UIDList GetSelectedItems() const override {
        InterfacePtr<IConcreteSelection> target(this, UseDefaultIID());
        // Without a selection target the list is empty, which the base class answers with 0 from
        // HasFrameTagData and kFailure from SetFrameTagData.
        return target ? target->GetItems() : UIDList();
    }
};

// The layout selection's extension: forwards to the layout suite's hooks on the same boss.
class TGPXSuiteFrameLayoutExt : public CPMUnknown<ISelectionExtension> {
public:
    explicit TGPXSuiteFrameLayoutExt(BossObject* boss) : CPMUnknown<ISelectionExtension>(boss) {}
    void SelectionChanged(ISelectionManager*) override {
        if (TGPXSuiteFrameCSB* suite = Suite()) suite->ExtensionSelectionChanged();
    }
    // Nothing happens in this overload, as it has no broadcast list to add to; the overload below
    // does the work.
    void SelectionAttributeChanged(ISelectionManager*) override {}
    void SelectionAttributeChanged(SuiteBroadcastList* list, uint32 message, const SelectionChangeRecord& change) override {
        if (TGPXSuiteFrameCSB* suite = Suite()) suite->NoteFrameDataChange(list, message, change);
    }
    std::vector<InterfaceID>* CreateObserverProtocols() override {
        TGPXSuiteFrameCSB* suite = Suite();
        // Null when the boss has no suite of the expected class, so no protocols are requested.
        return suite ? suite->CreateObserverProtocols() : nullptr;
    }

private:
    // The boss keeps the suite alive while the extension is called.
    TGPXSuiteFrameCSB* Suite() const {
        InterfacePtr<ITGPXSuiteFrame> suite(this, UseDefaultIID());
        // The hooks belong to the class and not to ITGPXSuiteFrame, hence the cast. Another
        // implementation of the interface gives null, and the callers then do nothing. The queried
        // reference is released on return, so the raw pointer must not be stored.
        return dynamic_cast<TGPXSuiteFrameCSB*>(suite.get());
    }
};

// The abstract suite: every call goes to the concrete frame suites of the current selection.
class TGPXSuiteFrameASB : public CPMUnknown<ITGPXSuiteFrame> {
public:
    explicit TGPXSuiteFrameASB(BossObject* boss) : CPMUnknown<ITGPXSuiteFrame>(boss) {}

    int16 HasFrameTagData() const override {
        return static_cast<int16>(Dispatch().AnyTrue([](ITGPXSuiteFrame* s) { return s->HasFrameTagData(); }));
    }
    int16 CanSetFrameTagData() const override {
        return static_cast<int16>(Dispatch().AnyTrue([](ITGPXSuiteFrame* s) { return s->CanSetFrameTagData(); }));
    }
    ErrorCode SetFrameTagData(const PMString& label) override {
        return Dispatch().ErrorCodeResult([&](ITGPXSuiteFrame* s) { return s->SetFrameTagData(label); });
    }
    void GetFrameTagDataValues(std::vector<PMString>& labels) override {
        // Every suite reached is given the same vector, not one of its own.
        Dispatch().Each([&](ITGPXSuiteFrame* s) { s->GetFrameTagDataValues(labels); });
    }
    ErrorCode GetSelectedFrameList(UIDList& items, int16 keepGroups) override {
        return Dispatch().ErrorCodeResult([&](ITGPXSuiteFrame* s) { return s->GetSelectedFrameList(items, keepGroups); });
    }
    int16 ApplyLinkToFrames(UIDList items, int16 select, const dbLinkRec* link, int16 status) override {
        // The concrete slot takes the list by value, so each suite called works on its own copy
        // and cannot change the list another one sees. The same holds for the other slots with a
        // list.
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->ApplyLinkToFrames(items, select, link, status); });
    }
    int16 GetFrameLink(UIDList items, int16 select, dbLinkRec* link, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->GetFrameLink(items, select, link, status); });
    }
    int16 GetNextFrameLink(UIDList items, int16 select, dbLinkRec* link, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->GetNextFrameLink(items, select, link, status); });
    }
    int16 GetPreviousFrameLink(UIDList items, int16 select, dbLinkRec* link, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->GetPreviousFrameLink(items, select, link, status); });
    }
    int16 RemoveFrameLinks(UIDList items, int16 select, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->RemoveFrameLinks(items, select, status); });
    }
    int16 PullFrames(UIDList items, int16 select, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->PullFrames(items, select, status); });
    }
    int16 ChangeFrameKeys(UIDList items, int16 select, const unsigned char* newKey, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->ChangeFrameKeys(items, select, newKey, status); });
    }
    int16 ProofFrames(UIDList items, int16 select, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->ProofFrames(items, select, status); });
    }
    int16 ApplyChartTag(UIDList items, int16 select, const unsigned char* tag, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->ApplyChartTag(items, select, tag, status); });
    }
    int16 GetChartTag(UIDList items, int16 select, unsigned char* tag, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->GetChartTag(items, select, tag, status); });
    }
    int16 GetNextChartTag(UIDList items, int16 select, unsigned char* tag, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->GetNextChartTag(items, select, tag, status); });
    }
    int16 GetPreviousChartTag(UIDList items, int16 select, unsigned char* tag, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->GetPreviousChartTag(items, select, tag, status); });
    }
    int16 RemoveChartTags(UIDList items, int16 select, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->RemoveChartTags(items, select, status); });
    }
    int16 ApplyActionFrameAttr(UIDList items, int16 select, ActionFrameAttrRec* record, int16 status) override {
        return Status(status,
                      [&](ITGPXSuiteFrame* s) { return s->ApplyActionFrameAttr(items, select, record, status); });
    }
    int16 GetActionFrameAttr(UIDList items, int16 select, ActionFrameAttrRec* record, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->GetActionFrameAttr(items, select, record, status); });
    }
    int16 ClearActionFrameAttr(UIDList items, int16 select, int16 status) override {
        return Status(status, [&](ITGPXSuiteFrame* s) { return s->ClearActionFrameAttr(items, select, status); });
    }

private:
    // Built anew for each call from this object, so the abstract suite holds no state of its own.
    AbstractSuiteCall<ITGPXSuiteFrame> Dispatch() const { return AbstractSuiteCall<ITGPXSuiteFrame>(this); }
    // Common path of the slots with a status. The status goes to the dispatcher and, through the
    // lambda, also to the concrete slot, which checks it again.
    template <typename Call>
    int16 Status(int16 status, Call call) const {
        return Dispatch().Status(status, call);
    }
};

// Gives the caller a suite that it owns, apart from the boss tables below. Its selection is still
// queried through the boss passed in, so that boss has to outlive it.
std::unique_ptr<ITGPXSuiteFrame> MakeLayoutFrameSuite(BossObject* boss) {
    return std::make_unique<TGPXSuiteFrameLayoutCSB>(boss);
}

// Ties each class to its implementation ID. An ID named in FrameSelectionSuiteAddIns needs its
// entry here.
std::vector<ImplementationDef> FrameSelectionSuiteImplementations() {
    return {
        Impl<TGPXSuiteFrameASB>(kTGPXSuiteFrameASBImpl),
        Impl<TGPXSuiteFrameLayoutCSB>(kTGPXSuiteFrameLayoutCSBImpl),
        Impl<TGPXSuiteFrameLayoutExt>(kTGPXSuiteFrameLayoutExtImpl),
    };
}

// The suite interface is added to both bosses with different implementations: the dispatcher on
// the abstract one, the working suite on the layout one. The extension must sit on the same boss
// as the layout suite, because it finds the suite by querying its own boss.
std::vector<AddInDef> FrameSelectionSuiteAddIns() {
    return {
        {kAbstractSelectionBoss, {{IID_ITGPXSUITEFRAME, kTGPXSuiteFrameASBImpl}}},
        {kLayoutSelectionBoss,
         {{IID_ITGPXSUITEFRAME, kTGPXSuiteFrameLayoutCSBImpl}, {IID_ISELECTIONEXTENSION, kTGPXSuiteFrameLayoutExtImpl}}},
    };
}
