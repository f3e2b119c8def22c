#include "TemplateThreads.h"

#include "DocumentLayout.h"
#include "DocumentWalk.h"
#include "EngineState.h"
#include "FrameCallbacks.h"
#include "IDocument.h"
#include "IHierarchy.h"
#include "ISpreadList.h"
#include "ItemDataBlocks.h"
#include "LayoutUtils.h"
#include "MemoryShims.h"
#include "PageItemCommands.h"
#include "TagBlocks.h"

#include <set>

namespace {

// The page items of `spread` that lie on `page`, in the host's order, the members of each group
// after the group in their place.
void CollectItemsOfPage(IDataBase* db, const UIDRef& spread, UID page, UIDList* items) {
    UIDList layers(db);
    if (LayoutUtils::GetSpreadLayers(spread, layers) != kSuccess) return;
    std::vector<UID> pending;
    for (int32 l = 0; l < layers.Length(); ++l) {
        InterfacePtr<IHierarchy> layer(UIDRef(db, layers[l]), UseDefaultIID());
        for (int32 i = 0; layer && i < layer->GetChildCount(); ++i) {
            const UIDRef item(db, layer->GetChildUID(i));
            if (LayoutUtils::GetOwnerPage(item).GetUID() != page) continue;
            // Depth first: the item, then its members.
            pending.assign(1, item.GetUID());
            while (!pending.empty()) {
                const UID uid = pending.back();
                pending.pop_back();
                items->Append(uid);
                if (db->GetClass(uid) != kGroupItemBoss) continue;
                InterfacePtr<IHierarchy> group(UIDRef(db, uid), UseDefaultIID());
                for (int32 c = group ? group->GetChildCount() - 1 : -1; c >= 0; --c) pending.push_back(group->GetChildUID(c));
            }
        }
    }
}

// Writes the records of the thread that starts at `first`. False when a record was not stored.
bool NumberThread(const UIDRef& first, int32 thread) {
    std::set<UID> seen;  // a thread never comes back on itself; this keeps a damaged one from looping
    UIDRef frame = first;
    for (int32 position = 0; frame.IsValid() && seen.insert(frame.GetUID()).second; ++position) {
        if (!WriteThreadRecord(frame, thread, position)) return false;
        UIDRef next;
        GetNextThreadedFrame(&next, frame);
        frame = next;
    }
    return true;
}

}  // namespace

bool ReadThreadRecord(const UIDRef& frame, int32* thread, int32* position) {
    void* block = nullptr;
    int32 length = 0;
    if (!GetItemDataBlock(frame, kItemDataPageItem, kThreadedFrameTagKey, &block, &length, kProductModeMerge))
        return false;
    const bool sound = block && length == ThreadRecord::kSize;
    if (sound) {
        const auto* bytes = static_cast<const uint8*>(block);
        if (thread) *thread = ReadLittleEndian(bytes, ThreadRecord::kThread);
        if (position) *position = ReadLittleEndian(bytes, ThreadRecord::kPosition);
    }
    if (block) FreeMemoryBlock(block);
    return sound;
}

bool WriteThreadRecord(const UIDRef& frame, int32 thread, int32 position) {
    void* block = AllocateMemoryBlock(ThreadRecord::kSize);
    if (!block) return false;
    auto* bytes = static_cast<uint8*>(block);
    WriteLittleEndian(bytes, ThreadRecord::kThread, thread);
    WriteLittleEndian(bytes, ThreadRecord::kPosition, position);
    // The block is taken over whatever the answer.
    return SetItemDataBlock(frame, kItemDataPageItem, kThreadedFrameTagKey, block, ThreadRecord::kSize,
                            kProductModeMerge);
}

int16 RecordFrameThreads(IDocument* document) {
    if (!document) return 0;
    IDataBase* db = document->GetDocDataBase();
    // The old records go first, on every spread and master: a frame no longer threaded keeps none.
    // The clearing walker leaves a removal that failed as the running status; the caller's own
    // status is put back afterwards.
    const int16 running = gEngineState.RunStatus;
    gEngineState.RunStatus = 0;
    UIDList cleared(db);
    TGPXThreadedTextFramesCallback clearing(&cleared, 1, 0, PMString());
    const int32 walked = WalkWholeDocument(db, &clearing);
    int16 status = walked != 0 ? static_cast<int16>(walked) : gEngineState.RunStatus;
    gEngineState.RunStatus = running;
    if (status != 0) return status;

    int32 thread = 0;
    for (int32 s = 0; s < LayoutUtils::GetSpreadCount(db); ++s) {
        const UIDRef spread = LayoutUtils::GetNthSpread(db, s);
        InterfacePtr<ISpread> pages(spread, UseDefaultIID());
        for (int32 p = 0; pages && p < pages->GetNumPages(); ++p) {
            UIDList items(db);
            CollectItemsOfPage(db, spread, pages->GetNthPageUID(p), &items);
            for (int32 i = 0; i < items.Length(); ++i) {
                const UIDRef frame(db, items[i]);
                UIDRef previous, next;
                GetPreviousThreadedFrame(&previous, frame);
                if (previous.IsValid()) continue;
                GetNextThreadedFrame(&next, frame);
                if (!next.IsValid()) continue;
                if (!NumberThread(frame, thread) && status == 0) status = kThreadRecordNotStored;
                ++thread;
            }
        }
    }
    return status;
}

int32 FindFrameBySequence(UIDList frames, int32 thread, int32 position) {
    for (int32 i = 0; i < frames.Length(); ++i) {
        int32 t = -1, p = -1;
        if (ReadThreadRecord(frames.GetRef(i), &t, &p) && t == thread && p == position) return i;
    }
    return -1;
}

ErrorCode RethreadFramesBySequence(IDocument* document, int32 firstPage, int32 lastPage) {
    if (!document) return kSuccess;
    IDataBase* db = document->GetDocDataBase();
    UIDList frames(db);
    {
        TGPXThreadedTextFramesCallback collecting(&frames, 0, 0, PMString());
        int16 status = 0;
        // Hidden layers count (their threads are part of the page); the pasteboard does not.
        if (const int32 walked = WalkDocumentWithCallbacks(document, &collecting, nullptr, firstPage, lastPage,
                                                           kWalkDocumentPages, 0, 1, nullptr, nullptr, &status, 0);
            walked != 0)
            return static_cast<ErrorCode>(walked);
    }
    for (int32 thread = 0;; ++thread) {
        const int32 head = FindFrameBySequence(frames, thread, 0);
        if (head < 0) break;
        UIDList working = frames;
        UID previous = working[head];
        working.Remove(head);
        for (int32 position = 1;; ++position) {
            const int32 at = FindFrameBySequence(working, thread, position);
            if (at < 0) break;
            const UID frame = working[at];
            if (const ErrorCode err = ThreadTextFrames(db, previous, frame); err != kSuccess) return err;
            working.Remove(at);
            previous = frame;
        }
    }
    return kSuccess;
}
