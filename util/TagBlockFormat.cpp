// The tag block's record walk and record edit, over memory blocks of the session's service.
#include "TagBlockFormat.h"

#include "MemoryShims.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

uint32 ReadTagBlockWord(const uint8* at) {
    return (uint32(at[0]) << 24) | (uint32(at[1]) << 16) | (uint32(at[2]) << 8) | uint32(at[3]);
}

void WriteTagBlockWord(uint8* at, uint32 value) {
    at[0] = static_cast<uint8>(value >> 24);
    at[1] = static_cast<uint8>(value >> 16);
    at[2] = static_cast<uint8>(value >> 8);
    at[3] = static_cast<uint8>(value);
}

namespace {

// The total of a valid block, or -1 when the block's recorded size is not total + 8 (a block the
// service does not know has size 0 and is invalid too). The header is read only once the size
// shows that it is there.
int64 ValidTotal(const uint8* block) {
    const int32 size = GetMemoryBlockSize(block);
    if (size < kTagBlockHeaderSize) return -1;
    const int64 total = GetTagBlockTotal(block);
    return total + kTagBlockHeaderSize == size ? total : -1;
}

// Walks the records of a valid block in order, handing `visit` each record's location (its head's
// offset from the start of the block) and key. Returns true when the records add up to the total,
// false at the first record that breaks the layout: nothing from there on is visited.
template <class Visit>
bool WalkRecords(const uint8* block, int64 total, Visit visit) {
    int64 at = 0;
    while (at < total) {
        const int64 remaining = total - at;
        if (remaining < kTagBlockRecordHeaderSize) return false;
        const uint8* record = block + kTagBlockHeaderSize + at;
        const int32 length = GetTagRecordDataLength(record);
        if (length < 0 || length > remaining - kTagBlockRecordHeaderSize) return false;
        visit(TagRecordLocation{static_cast<int32>(kTagBlockHeaderSize + at), length}, GetTagRecordKey(record));
        at += kTagBlockRecordHeaderSize + int64(length);
    }
    return true;
}

// Finds the record of `key` in a valid block. The walk goes on past the record to make sure the
// key has no second one: of two records of a key neither can be told to be the current one.
TagRecordWalk Walk(const uint8* block, int64 total, uint32 key, TagRecordLocation* location) {
    int found = 0;
    const bool whole = WalkRecords(block, total, [&](const TagRecordLocation& at, uint32 recordKey) {
        if (recordKey != key) return;
        if (found++ == 0 && location) *location = at;
    });
    if (found > 1) return TagRecordWalk::kDamaged;
    if (found == 1) return TagRecordWalk::kFound;
    return whole ? TagRecordWalk::kAbsent : TagRecordWalk::kDamaged;
}

// True when the records of a valid block add up to its total and no key has two records.
bool RecordsAreSound(const uint8* block, int64 total) {
    std::vector<uint32> keys;
    if (!WalkRecords(block, total, [&](const TagRecordLocation&, uint32 key) { keys.push_back(key); })) return false;
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}

// Removes the record at `where` from a sound block of `total` bytes of records by moving the bytes
// behind it forward and shrinking the block in place; when the heap cannot shrink it in place the
// result moves to an exact-size block. On failure the block is restored and kMemoryFullError
// returned.
[[nodiscard]] int16 RemoveInPlace(void** blockVar, uint8* block, int64 total, const TagRecordLocation& where) {
    const int64 recordSize = kTagBlockRecordHeaderSize + int64(where.dataLength);
    const int64 end = kTagBlockHeaderSize + total;
    const int64 behind = end - where.offset - recordSize;
    uint8* record = block + where.offset;
    // Kept until the block has its final size, so that a failure can put it back.
    const std::vector<uint8> removed(record, record + recordSize);

    std::memmove(record, record + recordSize, static_cast<size_t>(behind));
    const int64 newTotal = total - recordSize;
    SetTagBlockTotal(block, static_cast<uint32>(newTotal));
    const int32 newSize = static_cast<int32>(newTotal + kTagBlockHeaderSize);
    ResizeMemoryBlock(block, newSize);
    if (GetMemoryBlockSize(block) == newSize) return 0;

    uint8* exact = static_cast<uint8*>(AllocateMemoryBlock(newSize));
    if (!exact) {
        std::memmove(record + recordSize, record, static_cast<size_t>(behind));
        std::memcpy(record, removed.data(), removed.size());
        SetTagBlockTotal(block, static_cast<uint32>(total));
        return kMemoryFullError;
    }
    std::memcpy(exact, block, static_cast<size_t>(newSize));
    FreeMemoryBlock(block);
    *blockVar = exact;
    return 0;
}

}  // namespace

TagRecordWalk LocateTagRecord(const void* block, uint32 key, TagRecordLocation* location) {
    if (!block) return TagRecordWalk::kAbsent;
    const uint8* bytes = static_cast<const uint8*>(block);
    const int64 total = ValidTotal(bytes);
    if (total < 0) return TagRecordWalk::kDamaged;
    return Walk(bytes, total, key, location);
}

int16 CheckTagBlock(const void* block) {
    if (!block) return 0;
    const uint8* bytes = static_cast<const uint8*>(block);
    const int64 total = ValidTotal(bytes);
    if (total < 0 || !RecordsAreSound(bytes, total)) return kTagBlockDamagedError;
    return 0;
}

int16 EditTagBlock(void** blockVar, uint32 key, const void* data, int32 length) {
    if (!blockVar || (data && length < 0)) return kTagBlockArgumentError;

    // A block that is not sound is left exactly as it is: rebuilding it would silently drop the
    // records it holds, and appending behind damage would write a record no reader can reach.
    uint8* block = static_cast<uint8*>(*blockVar);
    if (CheckTagBlock(block) != 0) return kTagBlockDamagedError;

    const int64 total = block ? int64(GetTagBlockTotal(block)) : 0;
    TagRecordLocation old;
    const bool hasOld = block && Walk(block, total, key, &old) == TagRecordWalk::kFound;

    if (!data) {
        if (hasOld) return RemoveInPlace(blockVar, block, total, old);
        if (block) return 0;
        uint8* empty = static_cast<uint8*>(AllocateMemoryBlock(kTagBlockHeaderSize));
        if (!empty) return kMemoryFullError;
        SetTagBlockTotal(empty, 0);
        SetTagBlockVersion(empty, kTagBlockVersion);
        *blockVar = empty;
        return 0;
    }

    // The edited block is built whole in a new memory block, so that a failed allocation leaves
    // the old one untouched: the header, the records before and behind the old record of the key,
    // then the new record.
    const int64 oldRecordSize = hasOld ? kTagBlockRecordHeaderSize + int64(old.dataLength) : 0;
    const int64 newTotal = total - oldRecordSize + kTagBlockRecordHeaderSize + length;
    if (newTotal + kTagBlockHeaderSize > INT32_MAX) return kMemoryFullError;
    uint8* edited = static_cast<uint8*>(AllocateMemoryBlock(static_cast<int32>(newTotal + kTagBlockHeaderSize)));
    if (!edited) return kMemoryFullError;

    uint8* out = edited;
    if (block) {
        const int64 end = kTagBlockHeaderSize + total;
        const int64 before = hasOld ? old.offset : end;
        std::memcpy(out, block, static_cast<size_t>(before));
        out += before;
        if (hasOld) {
            const int64 behindFrom = old.offset + oldRecordSize;
            std::memcpy(out, block + behindFrom, static_cast<size_t>(end - behindFrom));
            out += end - behindFrom;
        }
    } else {
        SetTagBlockVersion(out, kTagBlockVersion);
        out += kTagBlockHeaderSize;
    }
    WriteTagBlockWord(out + kTagRecordLengthOffset, static_cast<uint32>(length));
    WriteTagBlockWord(out + kTagRecordKeyOffset, key);
    if (length > 0) std::memcpy(out + kTagBlockRecordHeaderSize, data, static_cast<size_t>(length));
    SetTagBlockTotal(edited, static_cast<uint32>(newTotal));

    if (block) FreeMemoryBlock(block);
    *blockVar = edited;
    return 0;
}
