// Finding and putting records of tag blocks, over the shared walk and edit.
#include "TagBlocks.h"

#include "MemoryShims.h"

#include <cstring>

bool FindTagRecord(const void* block, uint32 key, void** data, int32* length) {
    if (data) *data = nullptr;
    if (length) *length = 0;

    TagRecordLocation where;
    if (LocateTagRecord(block, key, &where) != TagRecordWalk::kFound) return false;
    if (data) {
        void* copy = AllocateMemoryBlock(where.dataLength);
        if (!copy) return false;
        // The offset counts from the block's start to the record's header, so the data begins
        // kTagBlockRecordHeaderSize bytes further on.
        const uint8* record = static_cast<const uint8*>(block) + where.offset;
        if (where.dataLength > 0)
            std::memcpy(copy, record + kTagBlockRecordHeaderSize, static_cast<size_t>(where.dataLength));
        *data = copy;
    }
    // Set only once the copy exists, so a failed allocation still reports length 0.
    if (length) *length = where.dataLength;
    return true;
}

bool PutTagRecord(void** blockVar, uint32 key, const void* data, int32 length) {
    // Zero means success; every other result becomes false, so the cause is lost here.
    return EditTagBlock(blockVar, key, data, length) == 0;
}
