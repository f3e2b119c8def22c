// Tag blocks (util/TagBlockFormat.h, model/TagBlocks.h): the input is a block and a run of finds,
// puts and removes over it, made through every entry point (FindTagRecord, LocateTagRecord,
// PutTagRecord, EditTagBlock, SetTagBlockRecord) in a memory block of the session's service.
//
// Input: byte 0 flags (bit 0: set the block's total to its size minus 8, so that sound blocks
// come often), bytes 1-2 the block's size L (big-endian; 0 starts from no block at all), L bytes
// of the block, then operations to the end of the input, each an op byte, a key byte (a record of
// the block, a known key, or four raw bytes) and, for a put, a length byte and the data.
//
// Every operation is checked against a walk of the format written here from its rules: a find
// returns the one record of the key that stands before any damage, nothing when the key has two
// records there (a repeated key is damage), and nothing in an invalid block; an edit of a block that is not sound is refused and leaves the variable and every byte
// as they were; an edit of a sound block leaves a sound block holding exactly the records it
// should (the first record of the key removed, a put's record at the end), with its version.
#include "FuzzSession.h"
#include "MemoryShims.h"
#include "TagBlocks.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct Record {
    uint32 key;
    std::vector<uint8> data;
};

// The block as the format's rules read it.
struct Reading {
    bool valid = false;    // the memory size is total + 8
    bool damaged = false;  // a record head without room, or a length outside 0 to what remains
    uint32 version = 0;
    std::vector<Record> records;  // those before any damage
    bool Whole() const { return valid && !damaged; }
    // A key with two records is damage too: no reader can tell which of them is current.
    bool Sound() const {
        if (!Whole()) return false;
        std::set<uint32> keys;
        for (const Record& r : records)
            if (!keys.insert(r.key).second) return false;
        return true;
    }
};

uint32 Word(const uint8* p) { return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | p[3]; }
void PutWord(std::vector<uint8>& out, uint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8>(v >> shift));
}

Reading Read(const void* block) {
    Reading r;
    if (!block) {
        r.valid = true;
        return r;
    }
    const int64 size = GetMemoryBlockSize(block);
    const auto* bytes = static_cast<const uint8*>(block);
    if (size < 8 || int64(Word(bytes)) + 8 != size) return r;
    r.valid = true;
    r.version = Word(bytes + 4);
    int64 at = 8;
    while (at < size) {
        if (size - at < 8) {
            r.damaged = true;
            break;
        }
        const int64 length = static_cast<int32>(Word(bytes + at));
        if (length < 0 || length > size - at - 8) {
            r.damaged = true;
            break;
        }
        r.records.push_back({Word(bytes + at + 4), std::vector<uint8>(bytes + at + 8, bytes + at + 8 + length)});
        at += 8 + length;
    }
    return r;
}

std::vector<uint8> Bytes(const void* block) {
    if (!block) return {};
    const auto* p = static_cast<const uint8*>(block);
    return std::vector<uint8>(p, p + GetMemoryBlockSize(block));
}

std::vector<uint8> Serialize(uint32 version, const std::vector<Record>& records) {
    std::vector<uint8> out;
    uint32 total = 0;
    for (const Record& r : records) total += 8 + static_cast<uint32>(r.data.size());
    PutWord(out, total);
    PutWord(out, version);
    for (const Record& r : records) {
        PutWord(out, static_cast<uint32>(r.data.size()));
        PutWord(out, r.key);
        out.insert(out.end(), r.data.begin(), r.data.end());
    }
    return out;
}

// The one record of the key before any damage; none when the key has none there, or two.
const Record* OnlyOf(const std::vector<Record>& records, uint32 key) {
    const Record* only = nullptr;
    for (const Record& r : records) {
        if (r.key != key) continue;
        if (only) return nullptr;
        only = &r;
    }
    return only;
}

// Reads the input from the front; past its end every read gives zeros and nothing.
struct Input {
    const uint8* p;
    size_t left;
    uint8 Byte() {
        if (!left) return 0;
        --left;
        return *p++;
    }
    std::vector<uint8> Take(size_t n) {
        n = std::min(n, left);
        std::vector<uint8> out(p, p + n);
        p += n;
        left -= n;
        return out;
    }
};

constexpr uint32 kKnownKeys[] = {kFrameLinkTagKey,       kChartTagKey,         kActionFrameTagKey,
                                 kControlBoxTagKey,      kVariableMarkTagKey,  kPassThroughTagKey,
                                 kPDFPlaceOptionsTagKey, kCurrentSetupTagKey,  kRecordDefinitionTagKey,
                                 kLabelSortTagKey,       kPreflightInfoTagKey, kRuleDataTagKey};

uint32 ChooseKey(Input& in, const Reading& reading) {
    const uint8 k = in.Byte();
    if (k >= 0xF0) {
        const std::vector<uint8> raw = in.Take(4);
        uint8 word[4] = {0, 0, 0, 0};
        if (!raw.empty()) std::memcpy(word, raw.data(), raw.size());
        return Word(word);
    }
    if (k >= 0x80 || reading.records.empty()) return kKnownKeys[k % (sizeof kKnownKeys / sizeof kKnownKeys[0])];
    return reading.records[k % reading.records.size()].key;
}

enum Op { kFind, kPut, kRemove, kEnginePut, kEngineRemove, kOpCount };

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vrq_fuzz::StartSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const uint8 flags = in.Byte();
    const size_t blockSize = (size_t(in.Byte()) << 8) | in.Byte();
    const std::vector<uint8> initial = in.Take(blockSize);

    void* block = nullptr;
    if (!initial.empty()) {
        block = AllocateMemoryBlock(static_cast<int32>(initial.size()));
        FUZZ_CHECK(block, "the memory service gave no block");
        std::memcpy(block, initial.data(), initial.size());
        if ((flags & 1) && initial.size() >= 8)
            SetTagBlockTotal(static_cast<uint8*>(block), uint32(initial.size() - 8));
    }

    for (int step = 0; in.left > 0 && step < 64; ++step) {
        const Reading before = Read(block);
        const std::vector<uint8> bytesBefore = Bytes(block);
        FUZZ_CHECK((CheckTagBlock(block) == 0) == before.Sound(),
                   "the soundness check disagrees with the format's rules");

        const Op op = static_cast<Op>(in.Byte() % kOpCount);
        const uint32 key = ChooseKey(in, before);

        if (op == kFind) {
            void* copy = nullptr;
            int32 length = -1;
            const bool found = FindTagRecord(block, key, &copy, &length);
            const Record* expected = OnlyOf(before.records, key);
            FUZZ_CHECK(found == (expected != nullptr), "a find disagrees with the walk of the records before any damage");
            if (expected) {
                FUZZ_CHECK(length == static_cast<int32>(expected->data.size()), "a found record's length");
                FUZZ_CHECK(GetMemoryBlockSize(copy) == length, "the copy is a block of exactly the data's length");
                FUZZ_CHECK(length == 0 || std::memcmp(copy, expected->data.data(), expected->data.size()) == 0,
                           "a found record's data");
            } else {
                FUZZ_CHECK(!copy && length == 0, "nothing is handed out for a record not found");
            }
            FreeMemoryBlock(copy);
            TagRecordLocation where;
            const TagRecordWalk walk = LocateTagRecord(block, key, &where);
            FUZZ_CHECK((walk == TagRecordWalk::kFound) == (expected != nullptr), "the walk disagrees with the find");
            if (walk == TagRecordWalk::kAbsent) FUZZ_CHECK(before.Whole(), "a walk that met no damage");
            FUZZ_CHECK(Bytes(block) == bytesBefore, "a find changed the block");
            continue;
        }

        const bool put = op == kPut || op == kEnginePut;
        std::vector<uint8> payload;
        if (put) payload = in.Take(in.Byte());
        // A put of no bytes still needs a non-null data pointer: that is what asks for a record.
        const uint8 none = 0;
        const void* source = put ? (payload.empty() ? &none : payload.data()) : nullptr;
        const int32 length = static_cast<int32>(payload.size());
        void* const blockBefore = block;
        bool done = false;
        if (op == kPut)
            done = PutTagRecord(&block, key, source, length);
        else if (op == kEnginePut || op == kEngineRemove)
            done = SetTagBlockRecord(&block, static_cast<int32>(key), source, length);
        else
            done = EditTagBlock(&block, key, nullptr, 0) == 0;

        if (!before.Sound()) {
            FUZZ_CHECK(!done, "an edit of a block that is not sound was made");
            FUZZ_CHECK(block == blockBefore && Bytes(block) == bytesBefore, "a refused edit changed the block");
            FUZZ_CHECK(EditTagBlock(&block, key, source, length) == kTagBlockDamagedError, "the refusal's status");
            continue;
        }
        FUZZ_CHECK(done, "an edit of a sound block failed");
        const Reading after = Read(block);
        FUZZ_CHECK(after.Sound() && CheckTagBlock(block) == 0, "an edit left a block that is not sound");

        std::vector<Record> expected = before.records;
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (it->key == key) {
                expected.erase(it);
                break;
            }
        if (put) expected.push_back({key, payload});
        const uint32 version = blockBefore ? before.version : kTagBlockVersion;
        FUZZ_CHECK(Bytes(block) == Serialize(version, expected), "the edited block holds other records than it should");
    }
    FreeMemoryBlock(block);
    vrq_fuzz::EndInput();
    return 0;
}
