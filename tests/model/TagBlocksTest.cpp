// Tag blocks in memory blocks of the session's memory service (VRQ Ostrel loaded as the host loads
// it): finding and putting records, byte for byte, and what happens to blocks that are not sound.
#include "HostFixture.h"
#include "MemoryShims.h"
#include "TagBlocks.h"
#include "TestHelpers.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Tag blocks need only the memory-block service.
class TagBlocksTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
};

std::string Hex(const void* bytes, int32 count) {
    return testing_helpers::Hex(static_cast<const uint8*>(bytes), static_cast<size_t>(count));
}

// The whole memory block as hex.
std::string BlockHex(const void* block) { return Hex(block, GetMemoryBlockSize(block)); }

// A memory block of the service holding exactly these bytes, plus `slack` further zero bytes.
void* MakeBlock(const std::string& hex, int32 slack = 0) {
    const std::vector<uint8> bytes = testing_helpers::FromHex(hex);
    void* block = AllocateClearedMemoryBlock(static_cast<int32>(bytes.size()) + slack);
    if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// The data of the record of `key` as hex, or "absent".
std::string FoundHex(const void* block, uint32 key) {
    void* data = reinterpret_cast<void*>(1);
    int32 length = -1;
    if (!FindTagRecord(block, key, &data, &length)) {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(length, 0);
        return "absent";
    }
    EXPECT_EQ(GetMemoryBlockSize(data), length) << "the copy is a block of exactly the data's length";
    const std::string hex = Hex(data, length);
    FreeMemoryBlock(data);
    return hex;
}

constexpr uint32 kAQMp = MakeTagKey("AQMp");
constexpr uint32 kZazP = MakeTagKey("zazP");
constexpr uint32 kAQMs = MakeTagKey("AQMs");

}  // namespace

TEST_F(TagBlocksTest, PutBuildsTheBlockByteForByte) {
    // Nothing to put into no block: an empty block, total 0 and version 1.
    void* empty = nullptr;
    ASSERT_TRUE(PutTagRecord(&empty, kAQMp, nullptr, 0));
    EXPECT_EQ(BlockHex(empty), "00 00 00 00 00 00 00 01");
    FreeMemoryBlock(empty);

    // Total 9, version 1, then the record: data length 1, "AQMp", AB.
    void* block = nullptr;
    const uint8 ab = 0xAB;
    ASSERT_TRUE(PutTagRecord(&block, kAQMp, &ab, 1));
    EXPECT_EQ(BlockHex(block), "00 00 00 09 00 00 00 01 00 00 00 01 41 51 4D 70 AB");

    // A second key goes behind it; the caller's data is copied, not kept.
    char xy[] = "xy";
    ASSERT_TRUE(PutTagRecord(&block, kZazP, xy, 2));
    xy[0] = '!';
    EXPECT_EQ(BlockHex(block),
              "00 00 00 13 00 00 00 01 "
              "00 00 00 01 41 51 4D 70 AB "
              "00 00 00 02 7A 61 7A 50 78 79");

    // Putting a present key moves its record, with the new data, to the end.
    const uint8 cdef[] = {0xCD, 0xEF};
    ASSERT_TRUE(PutTagRecord(&block, kAQMp, cdef, 2));
    EXPECT_EQ(BlockHex(block),
              "00 00 00 14 00 00 00 01 "
              "00 00 00 02 7A 61 7A 50 78 79 "
              "00 00 00 02 41 51 4D 70 CD EF");

    // Removing shrinks the block in place; removing a key that is not there changes nothing.
    void* const before = block;
    ASSERT_TRUE(PutTagRecord(&block, kZazP, nullptr, 0));
    EXPECT_EQ(block, before);
    EXPECT_EQ(BlockHex(block), "00 00 00 0A 00 00 00 01 00 00 00 02 41 51 4D 70 CD EF");
    ASSERT_TRUE(PutTagRecord(&block, kAQMs, nullptr, 0));
    EXPECT_EQ(BlockHex(block), "00 00 00 0A 00 00 00 01 00 00 00 02 41 51 4D 70 CD EF");

    // Data of length 0 is a record of its own.
    ASSERT_TRUE(PutTagRecord(&block, kAQMs, "", 0));
    EXPECT_EQ(BlockHex(block), "00 00 00 12 00 00 00 01 00 00 00 02 41 51 4D 70 CD EF 00 00 00 00 41 51 4D 73");
    FreeMemoryBlock(block);

    // The version word is the writer's business: edits keep whatever a block carries, and removing
    // the only record leaves the bare header.
    void* versioned = MakeBlock("00 00 00 09 00 00 00 07 00 00 00 01 41 51 4D 70 AB");
    ASSERT_TRUE(PutTagRecord(&versioned, kAQMp, nullptr, 0));
    EXPECT_EQ(BlockHex(versioned), "00 00 00 00 00 00 00 07");
    FreeMemoryBlock(versioned);
}

TEST_F(TagBlocksTest, FindCopiesTheDataOfTheWholeKey) {
    // "AQMs" as data of "AQMp" and "zazP" as a key: keys are whole 32-bit values, met only at
    // record heads.
    void* block = MakeBlock(
        "00 00 00 1C 00 00 00 01 "
        "00 00 00 04 41 51 4D 70 41 51 4D 73 "
        "00 00 00 00 7A 61 7A 50 "
        "00 00 00 00 41 51 4D 71");
    EXPECT_EQ(CheckTagBlock(block), 0);
    EXPECT_EQ(FoundHex(block, kAQMp), "41 51 4D 73");
    EXPECT_EQ(FoundHex(block, kAQMs), "absent");
    EXPECT_EQ(FoundHex(block, MakeTagKey("AQMP")), "absent");

    // A record of length 0 is found, with or without a copy; with only the length nothing is made.
    int32 length = -1;
    EXPECT_TRUE(FindTagRecord(block, kZazP, nullptr, &length));
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(FindTagRecord(block, MakeTagKey("AQMq"), nullptr, nullptr));
    EXPECT_EQ(FoundHex(block, kZazP), "");
    FreeMemoryBlock(block);

    EXPECT_EQ(FoundHex(nullptr, kAQMp), "absent");

    // The last record's data may end exactly at the total; its twin whose length runs one byte
    // further is in the table of blocks that are not sound.
    void* full = MakeBlock("00 00 00 12 00 00 00 01 00 00 00 01 41 51 4D 70 AB 00 00 00 01 7A 61 7A 50 78");
    EXPECT_EQ(CheckTagBlock(full), 0);
    EXPECT_EQ(FoundHex(full, kZazP), "78");
    FreeMemoryBlock(full);
}

// Blocks that are not sound: the find stops where the block stops holding records, never reads
// outside it, and a put neither edits nor replaces the block, so what it holds is not lost.
TEST_F(TagBlocksTest, BlocksThatAreNotSoundAreReadSafelyAndNeverEdited) {
    const struct {
        const char* what;
        const char* image;
        int32 slack;               // bytes of the memory block beyond the image
        const char* foundAQMp;     // the data of "AQMp", or "absent"
        const char* foundZazP;
    } cases[] = {
        {"a size one byte larger than total + 8", "00 00 00 00 00 00 00 01", 1, "absent", "absent"},
        {"a total larger than the block",
         "00 00 00 10 00 00 00 01 00 00 00 00 41 51 4D 70", 0, "absent", "absent"},
        {"a total one byte larger than the block holds", "00 00 00 01 00 00 00 01", 0, "absent", "absent"},
        {"a block too short for its header", "00 00 00", 0, "absent", "absent"},
        {"a block one byte short of its header", "00 00 00 00 00 00 00", 0, "absent", "absent"},
        {"a record head without room behind a good record",
         "00 00 00 0A 00 00 00 01 00 00 00 00 41 51 4D 70 00 00", 0, "", "absent"},
        {"a record head one byte short behind a good record",
         "00 00 00 0F 00 00 00 01 00 00 00 00 41 51 4D 70 00 00 00 00 7A 61 7A", 0, "", "absent"},
        {"a data length running past the total",
         "00 00 00 11 00 00 00 01 00 00 00 01 41 51 4D 70 AB 00 00 00 09 7A 61 7A 50", 0, "AB", "absent"},
        {"a data length running exactly one byte past the total",
         "00 00 00 12 00 00 00 01 00 00 00 01 41 51 4D 70 AB 00 00 00 02 7A 61 7A 50 78", 0, "AB", "absent"},
        // Taken as unsigned, -8 would bring the walk back to its start for ever.
        {"a negative data length",
         "00 00 00 10 00 00 00 01 FF FF FF F8 7A 61 7A 50 00 00 00 00 41 51 4D 70", 0, "absent", "absent"},
        // Which of two records of one key is current cannot be told: neither is found, and an edit
        // would remove one and leave the other to be found in its place. The other keys still are.
        {"a key twice around another record",
         "00 00 00 1B 00 00 00 01 00 00 00 01 41 51 4D 70 AB 00 00 00 01 7A 61 7A 50 78 00 00 00 01 41 51 4D 70 CD",
         0, "absent", "78"},
        {"a key twice, empty and back to back, before another record",
         "00 00 00 19 00 00 00 01 00 00 00 00 7A 61 7A 50 00 00 00 00 7A 61 7A 50 00 00 00 01 41 51 4D 70 AB", 0,
         "AB", "absent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        void* block = MakeBlock(c.image, c.slack);
        ASSERT_NE(block, nullptr);
        const std::string before = BlockHex(block);
        EXPECT_EQ(CheckTagBlock(block), kTagBlockDamagedError);
        EXPECT_EQ(FoundHex(block, kAQMp), c.foundAQMp);
        EXPECT_EQ(FoundHex(block, kZazP), c.foundZazP);

        void* var = block;
        const uint8 ab = 0xAB;
        EXPECT_FALSE(PutTagRecord(&var, kZazP, &ab, 1));
        EXPECT_FALSE(PutTagRecord(&var, kAQMp, &ab, 1));
        EXPECT_FALSE(PutTagRecord(&var, kAQMp, nullptr, 0));
        EXPECT_EQ(var, block);
        EXPECT_EQ(BlockHex(block), before);
        FreeMemoryBlock(block);
    }

    // Bytes the memory service did not hand out are no block at all: nothing is read behind the
    // header, and nothing is freed or written.
    uint8 foreign[17] = {0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 1, 'A', 'Q', 'M', 'p', 0xAB};
    EXPECT_EQ(FoundHex(foreign, kAQMp), "absent");
    void* var = foreign;
    EXPECT_FALSE(PutTagRecord(&var, kAQMp, nullptr, 0));
    EXPECT_EQ(var, static_cast<void*>(foreign));
    EXPECT_EQ(Hex(foreign, 17), "00 00 00 09 00 00 00 01 00 00 00 01 41 51 4D 70 AB");
}

TEST_F(TagBlocksTest, RefusedPutsLeaveTheBlockAsItWas) {
    void* block = nullptr;
    ASSERT_TRUE(PutTagRecord(&block, kAQMp, "a", 1));
    void* const before = block;
    const std::string bytes = BlockHex(block);

    // No variable, a negative length, and a record the 32-bit sizes cannot hold (refused before
    // any byte of the data is read).
    EXPECT_FALSE(PutTagRecord(nullptr, kAQMp, "a", 1));
    EXPECT_FALSE(PutTagRecord(&block, kZazP, "a", -1));
    EXPECT_FALSE(PutTagRecord(&block, kAQMp, "a", INT32_MAX - 8));
    EXPECT_EQ(block, before);
    EXPECT_EQ(BlockHex(block), bytes);
    FreeMemoryBlock(block);
}

// A session without VRQ Ostrel: no memory service, so no block can be made.
class TagBlocksWithoutServiceTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }
};

TEST_F(TagBlocksWithoutServiceTest, PutReportsMemoryRunningOut) {
    void* block = nullptr;
    EXPECT_FALSE(PutTagRecord(&block, kAQMp, "a", 1));
    EXPECT_FALSE(PutTagRecord(&block, kAQMp, nullptr, 0));
    EXPECT_EQ(block, nullptr);
}
