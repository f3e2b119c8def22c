// Tracked allocation pools over the session's memory service, and the index buffer size rule.
#include "EngineMemory.h"

#include "MemoryShims.h"

#include <new>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "SwapInt32 and SwapInt16 turn big-endian stored fields into native ones on a little-endian machine"
#endif

namespace {

// Unlinks `page` (whose predecessor towards the head is `newer`, null for the head) and frees it.
void DropPage(TrackedBlockPool* pool, TrackedBlockPage* newer, TrackedBlockPage* page) {
    if (newer)
        newer->next = page->next;
    else
        *pool = page->next;
    FreeMemoryBlock(page);
}

// Frees the block in entry `index` of `page`; the page's last entry takes its place, and a page
// left empty is dropped.
void FreeEntry(TrackedBlockPool* pool, TrackedBlockPage* newer, TrackedBlockPage* page, int32 index) {
    FreeMemoryBlock(page->blocks[index]);
    page->count -= 1;
    page->blocks[index] = page->blocks[page->count];
    page->blocks[page->count] = nullptr;
    if (page->count == 0) DropPage(pool, newer, page);
}

}  // namespace

void* AllocTrackedBlock(int32 size, TrackedBlockPool* pool) {
    if (!pool) return nullptr;
    TrackedBlockPage* head = *pool;
    if (!head || head->count >= kTrackedPageCapacity) {
        void* memory = AllocateMemoryBlock(static_cast<int32>(sizeof(TrackedBlockPage)));
        if (!memory) return nullptr;
        TrackedBlockPage* page = new (memory) TrackedBlockPage{};
        page->next = head;
        *pool = head = page;
    }
    void* block = AllocateMemoryBlock(size);
    if (!block) return nullptr;
    head->blocks[head->count] = block;
    head->count += 1;
    return block;
}

void FreeTrackedBlock(void* block, TrackedBlockPool* pool) {
    if (!block || !pool) return;
    TrackedBlockPage* newer = nullptr;
    for (TrackedBlockPage* page = *pool; page; newer = page, page = page->next) {
        for (int32 i = 0; i < page->count; ++i) {
            if (page->blocks[i] != block) continue;
            FreeEntry(pool, newer, page, i);
            return;
        }
    }
}

void FreeAllTrackedBlocks(TrackedBlockPool* pool) {
    if (!pool) return;
    while (TrackedBlockPage* head = *pool) {
        if (head->count == 0)
            DropPage(pool, nullptr, head);
        else
            FreeEntry(pool, nullptr, head, head->count - 1);
    }
}

int32 GetIndexBufferSize(int32 byteCount, int32 /*elementSize*/) { return byteCount; }
