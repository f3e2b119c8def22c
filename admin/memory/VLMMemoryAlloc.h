// The session's memory-block service (implementation of IVLMMemoryAlloc). VRQ Ostrel registers it
// as an add-in of the session; every plug-in reaches it through the interface.
#pragma once

#include "IVLMMemoryAlloc.h"

#include <map>

class VLMMemoryAlloc : public CPMUnknown<IVLMMemoryAlloc> {
public:
    explicit VLMMemoryAlloc(BossObject* boss);
    // Frees the size records, not the blocks: a block nobody freed stays allocated.
    ~VLMMemoryAlloc() override;

    void* Allocate(int32 size) override;
    void* AllocateClear(int32 size) override;
    int32 GetSize(const void* block) override;
    void ResizeInPlace(void* block, int32 newSize) override;
    void Free(void* block) override;
    int32 Zero(void* block, int32 count) override;
    int16 GetLastError() const override;

private:
    struct BlockRecord {
        int32 size;      // the size the owner sees: as allocated or as last resized
        int32 capacity;  // the bytes asked of the heap when the block was made
    };

    int16 fLastError = 0;
    // One record per live block, by the block's exact start address.
    std::map<const void*, BlockRecord> fBlocks;
};
