// Small memory helpers of the engine: allocation pools that record the memory blocks of one owner
// so that they can be freed one by one or all at once, the byte swaps through which big-endian
// stored records are read and written, and the size rule of the record-index sub-table buffers.
#pragma once

#include "PMTypes.h"

// ---- Tracked allocation pools ------------------------------------------------------------------
//
// An owner (the record definitions, the data-source connections, the link report) keeps one pool
// head: a pointer to the newest page, null for an empty pool. A page is a memory block of the
// session's memory service recording up to 512 blocks, themselves from the service. Entries 0 to
// count - 1 of a page are its blocks in no particular order; every recorded block is in exactly
// one page; only the head page can be empty (when the block allocation after opening it failed,
// the next allocation fills it).
//
// A page lives only in memory and holds native pointers, so it is laid out as a plain struct.

constexpr int32 kTrackedPageCapacity = 512;

struct TrackedBlockPage {
    TrackedBlockPage* next;  // the next older page, null for the oldest
    int32 count;             // blocks recorded in this page
    void* blocks[kTrackedPageCapacity];
};
static_assert(sizeof(TrackedBlockPage) == 4112, "a page is 4,112 bytes: next, count, 512 block pointers");

using TrackedBlockPool = TrackedBlockPage*;

// A new block of `size` bytes recorded in the pool, or null when memory runs out (or `pool` is
// missing). A new page is opened when the pool is empty or its newest page is full.
void* AllocTrackedBlock(int32 size, TrackedBlockPool* pool);
// Frees the block when the pool recorded it, dropping a page that becomes empty; nothing for a
// null block, a missing or empty pool, or a block the pool does not hold.
void FreeTrackedBlock(void* block, TrackedBlockPool* pool);
// Frees every recorded block and every page; the head becomes null.
void FreeAllTrackedBlocks(TrackedBlockPool* pool);

// ---- Byte swaps --------------------------------------------------------------------------------
//
// Stored records are big-endian and this platform is little-endian, so every reader and writer of
// a stored record passes each 16- and 32-bit field through these.

// The value with its four bytes in reverse order: 0x01020304 gives 0x04030201.
constexpr int32 SwapInt32(int32 value) {
    const uint32 v = static_cast<uint32>(value);
    return static_cast<int32>((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24));
}
// The two bytes swapped, as an unsigned 16-bit value: 0x0102 gives 0x0201.
constexpr uint16 SwapInt16(uint16 value) { return static_cast<uint16>((value >> 8) | (value << 8)); }

// ---- Record-index buffers ----------------------------------------------------------------------

// The byte size of a record-index sub-table buffer: the byte count itself; the element size does
// not enter (the tables are sized in bytes already).
int32 GetIndexBufferSize(int32 byteCount, int32 elementSize);
