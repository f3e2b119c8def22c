// The memory-block service every plug-in of the family shares. It lives on the session and
// remembers the size of each block it hands out, so that a block one plug-in allocates can be
// sized, resized and freed by another.
#pragma once

#include "IPMUnknown.h"

constexpr InterfaceID IID_IVLMMEMORYALLOC{0xFA500};
constexpr ImplementationID kVLMMemoryAllocImpl{0xFA500};

// Out of memory: the service's last error after a failed allocation.
constexpr int16 kVLMMemoryError = -108;

class IVLMMemoryAlloc : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID = IID_IVLMMEMORYALLOC;
    virtual void* Allocate(int32 size) = 0;
    virtual void* AllocateClear(int32 size) = 0;
    // The recorded size of a block; 0 for null or an address the service did not hand out.
    virtual int32 GetSize(const void* block) = 0;
    // Changes the size without moving the block; the recorded size changes only when that worked.
    virtual void ResizeInPlace(void* block, int32 newSize) = 0;
    virtual void Free(void* block) = 0;
    virtual int32 Zero(void* block, int32 count) = 0;
    virtual int16 GetLastError() const = 0;
};
