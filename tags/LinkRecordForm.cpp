// The serialised link record: its writer and its reader.
#include "LinkRecordForm.h"

#include "MemoryShims.h"

#include <cstring>
#include <vector>

namespace {

struct EntryName {
    const char* name;
    int16 code;
};

// The reader looks entry names up here, and a name that is not listed makes the whole record fail.
// The ms, mp and cn entries are listed so that records holding them still read; their values are
// skipped.
constexpr EntryName kEntryNames[] = {
    {"ky.r1", kLinkEntrySearchKey}, {"sc.r1", kLinkEntrySearchCriteria}, {"er.r1", kLinkEntryExtractionRecord},
    {"ms.r1", kLinkEntryMs},        {"mp.r1", kLinkEntryMp},             {"lk.r1", kLinkEntryLocked},
    {"m1.r1", kLinkEntryNote1},     {"m2.r1", kLinkEntryNote2},          {"m3.r1", kLinkEntryNote3},
    {"sr.r1", kLinkEntryStyleRecord}, {"ak.r1", kLinkEntryAuxiliaryKeys}, {"cn.r1", kLinkEntryCn},
    {"am.r1", kLinkEntryFlagAm},    {"rl.r1", kLinkEntryRuleName},
};

// Numbers are put together byte by byte, most significant first, so neither the alignment of the
// entry nor the byte order of the machine matters.
uint32 ReadBig32(const uint8* p) {
    return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | uint32(p[3]);
}
uint16 ReadBig16(const uint8* p) { return static_cast<uint16>((p[0] << 8) | p[1]); }

void PutBig16(std::vector<uint8>& out, uint32 v) {
    out.push_back(static_cast<uint8>(v >> 8));
    out.push_back(static_cast<uint8>(v));
}

// The string field of a code, with its capacity (length byte included); null for other codes.
unsigned char* StringField(dbLinkRec* link, int16 code, int32* capacity) {
    switch (code) {
        case kLinkEntrySearchKey: *capacity = kLinkKeySize; return link->searchKey;
        case kLinkEntrySearchCriteria: *capacity = kLinkNameSize; return link->searchCriteria;
        case kLinkEntryExtractionRecord: *capacity = kLinkNameSize; return link->extractionRecord;
        case kLinkEntryStyleRecord: *capacity = kLinkNameSize; return link->styleRecord;
        case kLinkEntryNote1: *capacity = kLinkNoteSize; return link->notes[0];
        case kLinkEntryNote2: *capacity = kLinkNoteSize; return link->notes[1];
        case kLinkEntryNote3: *capacity = kLinkNoteSize; return link->notes[2];
        case kLinkEntryRuleName: *capacity = kLinkRuleNameSize; return link->ruleName;
        default: return nullptr;
    }
}

// Collects a record in a growing buffer. The header is reserved as zeros at the start and filled
// in by Finish, because the total length is known only after the last entry.
class RecordWriter {
public:
    RecordWriter() { fBytes.resize(kLinkRecordHeaderSize, 0); }

    // An entry is a two-byte length, a name length byte, the name and the value. The length counts
    // the entry's own head: with a five-character name, a three-byte value gives 2 + 1 + 5 + 3 =
    // 11. It has 16 bits, so callers must keep the value small enough.
    void Entry(const char* name, const uint8* value, int32 count) {
        PutBig16(fBytes, static_cast<uint32>(kLinkEntryHeadSize + count));
        fBytes.push_back(kLinkEntryNameSize);
        fBytes.insert(fBytes.end(), name, name + kLinkEntryNameSize);
        if (count > 0) fBytes.insert(fBytes.end(), value, value + count);
    }
    // A string field as its length byte and characters, cut to what the field can hold.
    void String(const char* name, const unsigned char* field, int32 capacity) {
        uint8 length = field[0];
        // The cut keeps the copy inside the field and the result acceptable to the reader, which
        // refuses longer strings. With a capacity of 32, a length byte of 40 becomes 31.
        if (length > capacity - 1) length = static_cast<uint8>(capacity - 1);
        std::vector<uint8> value(field, field + 1 + length);
        value[0] = length;
        Entry(name, value.data(), static_cast<int32>(value.size()));
    }
    void Flag(const char* name) {
        // The reader goes by the presence of a flag entry and ignores this byte; a flag that is
        // off is written as no entry at all.
        const uint8 empty = 0;
        Entry(name, &empty, 1);
    }
    // The finished record in a memory block of exactly its size; null when memory runs out.
    void* Finish(int16 typeCode) {
        const uint32 total = static_cast<uint32>(fBytes.size());
        // The shifts run 24, 16, 8, 0, so a total of 300 is stored as the bytes 0, 0, 1, 44.
        for (int i = 0; i < 4; ++i) fBytes[kLinkRecordTotalOffset + i] = static_cast<uint8>(total >> (24 - 8 * i));
        fBytes[kLinkRecordVersionOffset] = 0;
        fBytes[kLinkRecordVersionOffset + 1] = kLinkRecordVersion;
        fBytes[kLinkRecordTypeOffset] = static_cast<uint8>(typeCode >> 8);
        fBytes[kLinkRecordTypeOffset + 1] = static_cast<uint8>(typeCode);
        void* block = AllocateMemoryBlock(static_cast<int32>(total));
        if (block) std::memcpy(block, fBytes.data(), total);
        return block;
    }

private:
    std::vector<uint8> fBytes;
};

// Empties what a record may leave out, so that an absent entry reads as empty or off and not as a
// value from an earlier read. The auxiliary handle itself is kept and only its contents go.
void ClearLinkFields(dbLinkRec* link) {
    link->locked = 0;
    link->flagAm = 0;
    for (int16 code : {kLinkEntrySearchKey, kLinkEntrySearchCriteria, kLinkEntryExtractionRecord,
                       kLinkEntryStyleRecord, kLinkEntryNote1, kLinkEntryNote2, kLinkEntryNote3,
                       kLinkEntryRuleName}) {
        int32 capacity = 0;
        unsigned char* field = StringField(link, code, &capacity);
        std::memset(field, 0, static_cast<size_t>(capacity));
    }
    if (link->auxiliaryKeys && *link->auxiliaryKeys) ResizeMemoryHandle(link->auxiliaryKeys, 0);
}

// Replaces the link's auxiliary-key block by `count` bytes of `value`.
int16 SetAuxiliaryKeys(dbLinkRec* link, const uint8* value, int32 count) {
    // The new block is complete before the old one is freed, so running out of memory leaves the
    // link's present keys as they were. The handle keeps its address; only the block it points to
    // changes.
    void* fresh = AllocateMemoryBlock(count);
    if (!fresh) return kLinkRecordOutOfMemory;
    if (count > 0) std::memcpy(fresh, value, static_cast<size_t>(count));
    if (!link->auxiliaryKeys) {
        link->auxiliaryKeys = AllocateMemoryHandle(0);
        if (!link->auxiliaryKeys) {
            // Without a handle nothing would own the new block, so it is freed here.
            FreeMemoryBlock(fresh);
            return kLinkRecordOutOfMemory;
        }
    }
    FreeMemoryBlock(*link->auxiliaryKeys);
    *link->auxiliaryKeys = fresh;
    return kLinkRecordOK;
}

}  // namespace

int16 SerializeLinkRecord(const dbLinkRec* link, void** out, int16 status) {
    if (status != 0) return status;
    if (!link || !out) return kLinkRecordOK;
    *out = nullptr;
    const bool keyed = link->linkKind == 0 || link->linkKind == 2;
    // The type holds the kind and the lock: kind 2 locked gives 2 * 2 + 1 = 5, kind 1 unlocked
    // gives 2. A kind outside 0 to 2 is written as type 0 without key entries, and so reads back
    // as kind 0.
    const int16 typeCode =
        (link->linkKind >= 0 && link->linkKind <= 2) ? static_cast<int16>(link->linkKind * 2 + (link->locked ? 1 : 0))
                                                     : 0;
    const int32 auxSize = link->auxiliaryKeys ? GetMemoryHandleSize(link->auxiliaryKeys) : 0;
    // Checked before anything is built, because an entry's 16-bit length cannot describe a larger
    // block. Other kinds do not write the keys, so their size does not matter.
    if (keyed && auxSize > kLinkEntryMaxValue) return kLinkRecordBadEntry;

    RecordWriter writer;
    if (link->locked) writer.Flag("lk.r1");
    if (link->flagAm) writer.Flag("am.r1");
    if (keyed) {
        writer.String("ky.r1", link->searchKey, kLinkKeySize);
        writer.String("sc.r1", link->searchCriteria, kLinkNameSize);
        writer.String("er.r1", link->extractionRecord, kLinkNameSize);
        writer.String("rl.r1", link->ruleName, kLinkRuleNameSize);
        writer.String("sr.r1", link->styleRecord, kLinkNameSize);
        static const char* const kNoteNames[] = {"m1.r1", "m2.r1", "m3.r1"};
        // Empty notes are left out; the reader clears the notes first, so they come back empty.
        for (int n = 0; n < 3; ++n)
            if (link->notes[n][0] != 0) writer.String(kNoteNames[n], link->notes[n], kLinkNoteSize);
        // A block of one byte counts as no keys, which matches the reader, where such a block is
        // emptied.
        if (auxSize > 1) writer.Entry("ak.r1", static_cast<const uint8*>(*link->auxiliaryKeys), auxSize);
    }
    void* block = writer.Finish(typeCode);
    if (!block) return kLinkRecordOutOfMemory;
    *out = block;
    return kLinkRecordOK;
}

// With freeRecord set the record is freed whatever the status, even when a failure passed in means
// it is not read. The caller must not use it afterwards.
int16 ParseLinkRecord(void* record, bool freeRecord, dbLinkRec* link, int16 status) {
    if (status == 0) status = ReadLinkEntries(record, link, nullptr, nullptr, status);
    if (freeRecord) FreeMemoryBlock(record);
    return status;
}

// Reads the name without checking the size, so the caller must first make sure that a whole entry
// head is there.
int16 GetLinkEntryCode(const uint8* entry) {
    if (entry[2] != kLinkEntryNameSize) return kLinkRecordBadEntry;
    for (const EntryName& known : kEntryNames)
        if (std::memcmp(entry + 3, known.name, kLinkEntryNameSize) == 0) return known.code;
    return kLinkRecordBadEntry;
}

int16 ReadLinkEntries(const void* record, dbLinkRec* link, uint32* totalLength, int16* typeCode, int16 status) {
    if (status != 0) return status;
    if (!record || !link) return kLinkRecordBadEntry;
    // Cleared before the record is checked, so a refused record does not leave the previous link's
    // strings behind.
    ClearLinkFields(link);

    const auto* bytes = static_cast<const uint8*>(record);
    const uint32 blockSize = static_cast<uint32>(GetMemoryBlockSize(record));
    if (blockSize < uint32(kLinkRecordHeaderSize)) return kLinkRecordBadEntry;
    const uint32 total = ReadBig32(bytes + kLinkRecordTotalOffset);
    const uint16 type = ReadBig16(bytes + kLinkRecordTypeOffset);
    // The total may be smaller than the block, and bytes beyond it are ignored. Type 5, kind 2
    // locked, is the highest the writer produces.
    if (total < uint32(kLinkRecordHeaderSize) || total > blockSize || type > 5) return kLinkRecordBadEntry;
    // The kind comes from the header: a kind 1 link has no key entries to tell it by.
    link->linkKind = static_cast<int16>(type / 2);

    // Each accepted entry is at least one head long, so the position always moves on and the loop
    // ends.
    for (uint32 at = kLinkRecordHeaderSize; at < total;) {
        if (total - at < uint32(kLinkEntryHeadSize)) return kLinkRecordBadEntry;
        const uint32 length = ReadBig16(bytes + at);
        // Comparing with the bytes left, not with a sum, avoids overflow: at position 32 of 40, a
        // length of 9 is refused.
        if (length < uint32(kLinkEntryHeadSize) || length > total - at) return kLinkRecordBadEntry;
        const int16 code = GetLinkEntryCode(bytes + at);
        if (code == kLinkRecordBadEntry) return kLinkRecordBadEntry;
        const uint8* value = bytes + at + kLinkEntryHeadSize;
        const int32 valueSize = static_cast<int32>(length) - kLinkEntryHeadSize;
        int32 capacity = 0;
        if (unsigned char* field = StringField(link, code, &capacity)) {
            // An entry without a value holds the empty string.
            const int32 count = valueSize > 0 ? value[0] : 0;
            // The string's own length byte must fit its entry: a value of four bytes can hold at
            // most three characters. Spare bytes after the string are ignored.
            if (valueSize > 0 && 1 + count > valueSize) return kLinkRecordBadEntry;
            if (count > capacity - 1) return kLinkRecordBadEntry;
            field[0] = static_cast<unsigned char>(count);
            if (count > 0) std::memcpy(field + 1, value + 1, static_cast<size_t>(count));
        } else if (code == kLinkEntryLocked) {
            link->locked = 1;
        } else if (code == kLinkEntryFlagAm) {
            link->flagAm = 1;
        } else if (code == kLinkEntryAuxiliaryKeys) {
            const int16 made = SetAuxiliaryKeys(link, value, valueSize);
            if (made != kLinkRecordOK) return made;
        }
        at += length;
    }
    // The size is read again after the resize because that is how a failed resize is noticed.
    if (link->auxiliaryKeys && GetMemoryHandleSize(link->auxiliaryKeys) == 1) {
        ResizeMemoryHandle(link->auxiliaryKeys, 0);
        if (GetMemoryHandleSize(link->auxiliaryKeys) != 0) return kLinkRecordOutOfMemory;
    }
    if (totalLength) *totalLength = total;
    if (typeCode) *typeCode = static_cast<int16>(type);
    // Set last, so after an error the flag keeps the caller's value, such as the -1 from
    // ReadFrameLinkRecord, even if some fields are already filled.
    link->foundFlag = 0;
    return kLinkRecordOK;
}
