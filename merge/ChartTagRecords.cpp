// The chart tag record; see ChartTagRecords.h.
#include "ChartTagRecords.h"

#include "MemoryShims.h"

#include <cstring>

int16 CopyChartTagRecord(void* block, int16 freeBlock, unsigned char* destination, int16 status) {
    // A block handed over to be freed is the caller's no longer, whatever stops the copy.
    if (status != 0) {
        if (block && freeBlock) FreeMemoryBlock(block);
        return status;
    }
    int16 result = 0;
    if (block && destination) {
        if (GetMemoryBlockSize(block) < static_cast<int32>(ChartTagRecord::kSize)) {
            result = kChartTagRecordDamaged;
        } else {
            std::memcpy(destination, block, ChartTagRecord::kSize);
        }
    }
    if (block && freeBlock) FreeMemoryBlock(block);
    return result;
}

int16 DuplicateChartTagRecord(const unsigned char* record, void** out, int16 status) {
    if (status != 0) return status;
    if (!record || !out) return 0;
    void* block = AllocateMemoryBlock(static_cast<int32>(ChartTagRecord::kSize));
    if (!block) return kChartTagNoMemory;
    std::memcpy(block, record, ChartTagRecord::kSize);
    *out = block;
    return 0;
}
