/*
 * Moves raw tag blocks between a host stream and memory blocks and duplicates held ones; the
 * length word stays with the caller, who owns each block returned.
 */
#include "StoredTagBlock.h"

#include "MemoryShims.h"

#include <cstring>

void* ReadStoredTagBlock(IPMStream* s, int32 length) {
    if (s->GetError() != kSuccess) return nullptr;
    // Checked before allocating, so a damaged length of 2000000000 with 40 bytes left never
    // requests that memory.
    if (length < 0 || static_cast<uint64>(length) > s->Remaining()) {
        s->SetError(kDocumentDamagedError);
        return nullptr;
    }
    void* block = AllocateMemoryBlock(length);
    if (!block) {
        s->SetError(kOutOfMemoryError);
        return nullptr;
    }
    s->XferBytes(block, static_cast<size_t>(length));
    // A transfer failing midway leaves the block partly filled, so it is freed here.
    if (s->GetError() != kSuccess) {
        FreeMemoryBlock(block);
        return nullptr;
    }
    return block;
}

void WriteStoredTagBlock(IPMStream* s, const void* block, int32 count) {
    if (!block || count <= 0) return;
    s->XferBytes(const_cast<void*>(block), static_cast<size_t>(count));
}

void* CopyHeldBlock(const void* block) {
    if (!block) return nullptr;
    const int32 size = GetMemoryBlockSize(block);
    void* copy = AllocateMemoryBlock(size);
    if (copy && size > 0) std::memcpy(copy, block, static_cast<size_t>(size));
    return copy;
}
