// The memory-block service every plug-in of the family shares. It lives on the session and
// remembers the size of each block it hands out, so that a block one plug-in allocates can be
// sized, resized and freed by another.
//
// Every call except Zero and GetLastError first clears the last error, so after any of them the
// last error tells about that call alone. Called on the host's main thread only.
#pragma once

#include "IPMUnknown.h"

constexpr InterfaceID IID_IVLMMEMORYALLOC{0xFA500};
constexpr ImplementationID kVLMMemoryAllocImpl{0xFA500};

// Out of memory: the service's last error after a failed allocation or in-place resize, and the
// status every layer above gives when a block or handle could not be had.
constexpr int16 kMemoryFullError = -108;

class IVLMMemoryAlloc : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IVLMMEMORYALLOC;
    // A new block of `size` bytes (contents undefined), or null with the last error -108. Size 0
    // gives a valid block of its own whose recorded size is 0; a negative size always fails.
    virtual void* Allocate(int32 size) = 0;
    // Allocate, then zero-filled.
    virtual void* AllocateClear(int32 size) = 0;
    // The recorded size of a block; 0 for null or an address the service did not hand out (an
    // interior pointer of a block is unknown too).
    virtual int32 GetSize(const void* block) = 0;
    // Changes the size without moving the block; the recorded size changes only when that worked.
    // The block may shrink, and grow back up to the size it was allocated with, since those bytes
    // are its own; growing beyond that, or a negative size, fails with the last error -108 and
    // leaves block and size alone (callers then allocate, copy and free). Null and addresses the
    // service did not hand out are ignored.
    virtual void ResizeInPlace(void* block, int32 newSize) = 0;
    // Returns the block to the heap and drops its size record. Null and addresses the service did
    // not hand out (or already took back) are ignored rather than handed to the heap.
    virtual void Free(void* block) = 0;
    // Writes `count` zero bytes from `block` on and returns count; null or a count below 1 writes
    // nothing and returns 0. Leaves the last error alone.
    virtual int32 Zero(void* block, int32 count) = 0;
    // 0 or -108, as the last clearing call left it; reading does not reset it.
    virtual int16 GetLastError() const = 0;
};
