// The object-name record of a page item; see ObjectNameRecord.h.
#include "ObjectNameRecord.h"

#include "EngineState.h"
#include "ItemDataBlocks.h"
#include "MemoryShims.h"
#include "TagBlockFormat.h"
#include "TagBlocks.h"

#include <cstring>

// Answered for an invalid item or a missing output buffer; an item that merely has no name gives 0
// and an empty name.
constexpr int16 kObjectNameNoItem = 1;

bool ReadObjectNameRecord(const uint8* record, int32 length, unsigned char* name) {
    name[0] = 0;
    // The block must reach as far as the length byte, so anything under 5 bytes is refused before
    // a field is read.
    if (!record || length < kObjectNameTextOffset + 1) return false;
    if (ReadTagBlockWord(record + kObjectNameVersionOffset) != kObjectNameVersion) return false;
    const uint8* text = record + kObjectNameTextOffset;
    // A name of 10 characters needs 4 + 1 + 10 = 15 bytes; testing this first keeps the copy
    // inside the block.
    if (kObjectNameTextOffset + 1 + text[0] > length) return false;
    std::memcpy(name, text, static_cast<size_t>(text[0]) + 1);
    return true;
}

void WriteObjectNameRecord(uint8* record, const unsigned char* name) {
    std::memset(record, 0, kObjectNameRecordSize);
    WriteTagBlockWord(record + kObjectNameVersionOffset, kObjectNameVersion);
    // The length byte is at most 255, so at most 256 bytes are copied, exactly the room after the
    // version.
    if (name) std::memcpy(record + kObjectNameTextOffset, name, static_cast<size_t>(name[0]) + 1);
}

bool SetItemObjectName(const UIDRef& item, const unsigned char* name) {
    if (!item.IsValid()) return true;
    const int16 mode = gEngineState.ProductMode;
    // An item without a name keeps no record: an empty one would only be found as a name of nothing.
    if (!name || name[0] == 0) {
        // With null outputs the lookup only tests for a record; having none to remove counts as
        // success.
        if (!GetItemDataBlock(item, kItemDataPageItem, kObjectNameTagKey, nullptr, nullptr, mode)) return false;
        return !SetItemDataBlock(item, kItemDataPageItem, kObjectNameTagKey, nullptr, 0, mode);
    }
    void* block = AllocateMemoryBlock(kObjectNameRecordSize);
    if (!block) return true;
    WriteObjectNameRecord(static_cast<uint8*>(block), name);
    return !SetItemDataBlock(item, kItemDataPageItem, kObjectNameTagKey, block, kObjectNameRecordSize, mode);
}

int16 GetItemObjectName(const UIDRef& item, unsigned char* name) {
    if (!name) return kObjectNameNoItem;
    name[0] = 0;
    if (!item.IsValid()) return kObjectNameNoItem;
    void* block = nullptr;
    int32 length = 0;
    if (!GetItemDataBlock(item, kItemDataPageItem, kObjectNameTagKey, &block, &length, gEngineState.ProductMode))
        return 0;
    (void)ReadObjectNameRecord(static_cast<const uint8*>(block), length, name);  // an unread record leaves it empty
    // The fetched block is this function's to release, whether or not its record could be read.
    FreeMemoryBlock(block);
    return 0;
}
