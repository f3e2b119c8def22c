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

#include <algorithm>
#include <iterator>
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
    return RethreadFramesOfPageRanges(document, {ThreadPageRange{firstPage, lastPage}});
}

namespace {

// A frame that carries a thread record, with what the record holds (-1, -1 for an unsound one).
struct ThreadedFrame {
    UID frame;
    int32 thread = -1;
    int32 position = -1;
};

// The index in `frames` of the first frame of (`thread`, `position`); -1 when none is.
int32 FindThreadedFrame(const std::vector<ThreadedFrame>& frames, int32 thread, int32 position) {
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].thread == thread && frames[i].position == position) return static_cast<int32>(i);
    return -1;
}

// Threads the frames of one page range by their records (RethreadFramesBySequence).
ErrorCode RethreadRange(IDataBase* db, const std::vector<ThreadedFrame>& frames) {
    for (int32 thread = 0;; ++thread) {
        const int32 head = FindThreadedFrame(frames, thread, 0);
        if (head < 0) break;
        std::vector<ThreadedFrame> working = frames;
        UID previous = working[static_cast<size_t>(head)].frame;
        working.erase(working.begin() + head);
        for (int32 position = 1;; ++position) {
            const int32 at = FindThreadedFrame(working, thread, position);
            if (at < 0) break;
            const UID frame = working[static_cast<size_t>(at)].frame;
            if (const ErrorCode err = ThreadTextFrames(db, previous, frame); err != kSuccess) return err;
            working.erase(working.begin() + at);
            previous = frame;
        }
    }
    return kSuccess;
}

}  // namespace

ErrorCode RethreadFramesOfPageRanges(IDocument* document, const std::vector<ThreadPageRange>& ranges) {
    if (!document || ranges.empty()) return kSuccess;
    IDataBase* db = document->GetDocDataBase();
    // One walk over the pages the ranges cover; each frame then goes to the range of its page.
    // Walking each range alone would walk the whole document once for every range.
    int32 firstPage = ranges.front().first, lastPage = ranges.front().last;
    for (const ThreadPageRange& range : ranges) {
        firstPage = std::min(firstPage, range.first);
        lastPage = std::max(lastPage, range.last);
    }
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
    std::vector<std::vector<ThreadedFrame>> byRange(ranges.size());
    for (int32 i = 0; i < frames.Length(); ++i) {
        const UIDRef frame = frames.GetRef(i);
        int32 pageIndex = -1;
        (void)LayoutUtils::GetOwnerPage(frame, &pageIndex);  // the walk left out frames on no page
        const int32 number = pageIndex + 1;
        // The ranges are in page order: the last one starting at or before the page.
        auto after = std::upper_bound(ranges.begin(), ranges.end(), number,
                                      [](int32 page, const ThreadPageRange& range) { return page < range.first; });
        if (after == ranges.begin()) continue;
        const auto range = std::prev(after);
        if (number > range->last) continue;
        ThreadedFrame threaded{frame.GetUID()};
        if (!ReadThreadRecord(frame, &threaded.thread, &threaded.position)) threaded = ThreadedFrame{frame.GetUID()};
        byRange[static_cast<size_t>(range - ranges.begin())].push_back(threaded);
    }
    for (const std::vector<ThreadedFrame>& rangeFrames : byRange)
        if (const ErrorCode err = RethreadRange(db, rangeFrames); err != kSuccess) return err;
    return kSuccess;
}
