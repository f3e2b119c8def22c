// Blocks come from the process heap (malloc/free). The service keeps, per block, the size its
// owner sees and the number of bytes it asked the heap for, so that it can answer sizes for any
// plug-in and resize in place honestly: the C library has no call that changes a block's size
// without possibly moving it, so the service changes sizes only within the bytes the block
// already owns.
#include "VLMMemoryAlloc.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Test hook, inert unless the environment variable is set: VRQ_MEMORY_FAULT=N makes the Nth
// allocation counted from the moment the value was set (or changed), and every one after it, fail
// as when the heap is exhausted, so that tests can stop an operation at each of its allocations.
constexpr const char* kMemoryFaultVariable = "VRQ_MEMORY_FAULT";

struct MemoryFaultSwitch {
    std::string value;  // the value the count belongs to
    long at = 0;        // the first allocation to fail, counted from 1; 0 fails none
    long seen = 0;
};
MemoryFaultSwitch gMemoryFault;

bool InjectMemoryFault() {
    const char* value = std::getenv(kMemoryFaultVariable);
    if (!value || !*value) {
        gMemoryFault = MemoryFaultSwitch{};
        return false;
    }
    if (gMemoryFault.value != value) gMemoryFault = MemoryFaultSwitch{value, std::atol(value), 0};
    return gMemoryFault.at > 0 && ++gMemoryFault.seen >= gMemoryFault.at;
}

}  // namespace

VLMMemoryAlloc::VLMMemoryAlloc(BossObject* boss) : CPMUnknown<IVLMMemoryAlloc>(boss) {}

VLMMemoryAlloc::~VLMMemoryAlloc() = default;

void* VLMMemoryAlloc::Allocate(int32 size) {
    fLastError = 0;
    // A negative size widened with its sign is a request no heap grants; refuse it here rather
    // than hand the heap a size near the address-space limit.
    if (size < 0 || InjectMemoryFault()) {
        fLastError = kMemoryFullError;
        return nullptr;
    }
    // malloc(0) may answer null; a block of size 0 must still be a distinct, valid address.
    void* block = std::malloc(size == 0 ? 1 : static_cast<std::size_t>(size));
    if (!block) {
        fLastError = kMemoryFullError;
        return nullptr;
    }
    fBlocks[block] = BlockRecord{size, size};
    return block;
}

void* VLMMemoryAlloc::AllocateClear(int32 size) {
    void* block = Allocate(size);
    if (block) Zero(block, size);
    return block;
}

int32 VLMMemoryAlloc::GetSize(const void* block) {
    fLastError = 0;
    if (!block) return 0;
    auto it = fBlocks.find(block);
    return it == fBlocks.end() ? 0 : it->second.size;
}

void VLMMemoryAlloc::ResizeInPlace(void* block, int32 newSize) {
    fLastError = 0;
    if (!block) return;
    auto it = fBlocks.find(block);
    if (it == fBlocks.end()) return;
    if (newSize < 0 || newSize > it->second.capacity) {
        fLastError = kMemoryFullError;
        return;
    }
    it->second.size = newSize;
}

void VLMMemoryAlloc::Free(void* block) {
    fLastError = 0;
    if (!block) return;
    auto it = fBlocks.find(block);
    if (it == fBlocks.end()) return;
    fBlocks.erase(it);
    std::free(block);
}

int32 VLMMemoryAlloc::Zero(void* block, int32 count) {
    if (!block || count < 1) return 0;
    std::memset(block, 0, static_cast<std::size_t>(count));
    return count;
}

int16 VLMMemoryAlloc::GetLastError() const { return fLastError; }
