// The memory shims over the session's memory-block service (VRQ Ostrel loaded as the host loads
// it), the tag-block setter, and the small system services.
#include "HostFixture.h"
#include "HostSettings.h"
#include "IVLMMemoryAlloc.h"
#include "MemoryShims.h"
#include "SystemServices.h"
#include "TestHelpers.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

class MemoryShimsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
};

std::string Hex(const void* bytes, int32 count) {
    return testing_helpers::Hex(static_cast<const uint8*>(bytes), static_cast<size_t>(count));
}

// The whole tag block as hex, after checking that its memory block is exactly as long as its
// header says.
std::string TagBlockHex(void* block) {
    const int32 size = GetMemoryBlockSize(block);
    const unsigned char* p = static_cast<const unsigned char*>(block);
    EXPECT_GE(size, 8);
    if (size < 8) return "";
    const uint32 total = (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | p[3];
    EXPECT_EQ(int64(total) + 8, size);
    return Hex(block, size);
}

constexpr int32 Key(const char (&k)[5]) {
    return static_cast<int32>((uint32(uint8(k[0])) << 24) | (uint32(uint8(k[1])) << 16) | (uint32(uint8(k[2])) << 8) |
                              uint32(uint8(k[3])));
}

using testing_helpers::Str;

}  // namespace

// ---- Blocks and handles ----------------------------------------------------------------------

TEST_F(MemoryShimsTest, BlocksComeFromTheSessionService) {
    void* block = AllocateMemoryBlock(40);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GetMemoryBlockSize(block), 40);
    // Another plug-in asking the service directly sees the same block.
    InterfacePtr<IVLMMemoryAlloc> service(Session(), UseDefaultIID());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetSize(block), 40);

    unsigned char* cleared = static_cast<unsigned char*>(AllocateClearedMemoryBlock(32));
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(Hex(cleared, 32), Hex(std::string(32, '\0').data(), 32));

    FreeMemoryBlock(block);
    FreeMemoryBlock(cleared);
    EXPECT_EQ(service->GetSize(block), 0);
    FreeMemoryBlock(nullptr);
    EXPECT_EQ(GetMemoryBlockSize(nullptr), 0);
}

TEST_F(MemoryShimsTest, MemoryErrorFollowsEachShim) {
    // A failed handle allocation leaves -108, whether the data block or the handle block failed.
    EXPECT_EQ(AllocateMemoryHandle(-1), nullptr);
    EXPECT_EQ(GetMemoryError(), kMemoryFullError);
    // The zero-filled block allocation does not touch it ...
    void* cleared = AllocateClearedMemoryBlock(8);
    EXPECT_EQ(GetMemoryError(), kMemoryFullError);
    // ... a plain one clears it, even when it fails (callers test the pointer).
    EXPECT_EQ(AllocateMemoryBlock(-1), nullptr);
    EXPECT_EQ(GetMemoryError(), 0);

    EXPECT_EQ(AllocateClearedMemoryHandle(-5), nullptr);
    EXPECT_EQ(GetMemoryError(), kMemoryFullError);
    FreeMemoryBlock(cleared);
    EXPECT_EQ(GetMemoryError(), 0);
}

TEST_F(MemoryShimsTest, HandleLifecycle) {
    MemoryHandle empty = AllocateMemoryHandle(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetMemoryError(), 0);
    EXPECT_EQ(GetMemoryHandleSize(empty), 0);
    EXPECT_EQ(GetMemoryHandleSize(nullptr), 0);
    FreeMemoryHandle(empty);
    FreeMemoryHandle(nullptr);

    MemoryHandle h = AllocateClearedMemoryHandle(6);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Hex(*h, 6), "00 00 00 00 00 00");
    std::memcpy(*h, "abcdef", 6);

    // Shrinking keeps the first bytes; growing keeps them all and moves the data to a new block.
    ResizeMemoryHandle(h, 3);
    EXPECT_EQ(GetMemoryError(), 0);
    EXPECT_EQ(GetMemoryHandleSize(h), 3);
    EXPECT_EQ(std::string(static_cast<char*>(*h), 3), "abc");
    ResizeMemoryHandle(h, 100);
    EXPECT_EQ(GetMemoryHandleSize(h), 100);
    EXPECT_EQ(std::string(static_cast<char*>(*h), 3), "abc");

    // A failed resize keeps the old data.
    void* before = *h;
    ResizeMemoryHandle(h, -1);
    EXPECT_EQ(GetMemoryError(), kMemoryFullError);
    EXPECT_EQ(*h, before);
    EXPECT_EQ(GetMemoryHandleSize(h), 100);

    ResizeMemoryHandle(h, 3);
    EXPECT_EQ(AppendToMemoryHandle("XYZ", h, 3), 0);
    EXPECT_EQ(std::string(static_cast<char*>(*h), static_cast<size_t>(GetMemoryHandleSize(h))), "abcXYZ");
    // Without a source the handle only grows.
    EXPECT_EQ(AppendToMemoryHandle(nullptr, h, 4), 0);
    EXPECT_EQ(GetMemoryHandleSize(h), 10);
    EXPECT_EQ(AppendToMemoryHandle("x", nullptr, 1), kNullHandleError);

    // The duplicate is a new handle with its own data; the original stays valid.
    MemoryHandle var = h;
    EXPECT_EQ(DuplicateMemoryHandle(&var), 0);
    ASSERT_NE(var, h);
    EXPECT_NE(*var, *h);
    EXPECT_EQ(GetMemoryHandleSize(var), 10);
    EXPECT_EQ(std::memcmp(*var, *h, 6), 0);
    EXPECT_EQ(DuplicateMemoryHandle(nullptr), kNullHandleError);

    FreeMemoryHandle(var);
    FreeMemoryHandle(h);
}

// A session without VRQ Ostrel: no service, so nothing is allocated and nothing is sized.
class MemoryShimsWithoutServiceTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }
};

TEST_F(MemoryShimsWithoutServiceTest, AllocationsGiveNull) {
    EXPECT_EQ(AllocateMemoryBlock(8), nullptr);
    EXPECT_EQ(AllocateClearedMemoryBlock(8), nullptr);
    EXPECT_EQ(AllocateMemoryHandle(8), nullptr);
    EXPECT_EQ(GetMemoryError(), kMemoryFullError);
    int local = 0;
    EXPECT_EQ(GetMemoryBlockSize(&local), 0);
    void* block = nullptr;
    EXPECT_FALSE(SetTagBlockRecord(&block, Key("AQMs"), "ab", 2));
    EXPECT_EQ(block, nullptr);
}

// ---- Tag blocks ------------------------------------------------------------------------------

TEST_F(MemoryShimsTest, TagBlockRecordsAreSetReplacedAndRemoved) {
    void* block = nullptr;
    // Header (total 10, version 1), then the record: length 2, "AQMs", "ab".
    ASSERT_TRUE(SetTagBlockRecord(&block, Key("AQMs"), "ab", 2));
    EXPECT_EQ(TagBlockHex(block), "00 00 00 0A 00 00 00 01 00 00 00 02 41 51 4D 73 61 62");

    ASSERT_TRUE(SetTagBlockRecord(&block, Key("AQMg"), "xyz", 3));
    EXPECT_EQ(TagBlockHex(block),
              "00 00 00 15 00 00 00 01 "
              "00 00 00 02 41 51 4D 73 61 62 "
              "00 00 00 03 41 51 4D 67 78 79 7A");

    // Setting a present key moves its record to the end with the new data.
    ASSERT_TRUE(SetTagBlockRecord(&block, Key("AQMs"), "C", 1));
    EXPECT_EQ(TagBlockHex(block),
              "00 00 00 14 00 00 00 01 "
              "00 00 00 03 41 51 4D 67 78 79 7A "
              "00 00 00 01 41 51 4D 73 43");

    // No data: the record is only removed, and the block shrinks to match its header.
    ASSERT_TRUE(SetTagBlockRecord(&block, Key("AQMg"), nullptr, 0));
    EXPECT_EQ(TagBlockHex(block), "00 00 00 09 00 00 00 01 00 00 00 01 41 51 4D 73 43");
    ASSERT_TRUE(SetTagBlockRecord(&block, Key("none"), nullptr, 0));
    EXPECT_EQ(TagBlockHex(block), "00 00 00 09 00 00 00 01 00 00 00 01 41 51 4D 73 43");

    // Data of length 0 is a record of its own.
    ASSERT_TRUE(SetTagBlockRecord(&block, Key("AQMs"), "", 0));
    EXPECT_EQ(TagBlockHex(block), "00 00 00 08 00 00 00 01 00 00 00 00 41 51 4D 73");
    FreeMemoryBlock(block);

    // Removing from no block at all leaves an empty block.
    void* none = nullptr;
    ASSERT_TRUE(SetTagBlockRecord(&none, Key("AQMs"), nullptr, 0));
    EXPECT_EQ(TagBlockHex(none), "00 00 00 00 00 00 00 01");
    FreeMemoryBlock(none);
    EXPECT_FALSE(SetTagBlockRecord(nullptr, Key("AQMs"), "ab", 2));
}

TEST_F(MemoryShimsTest, TagBlockThatIsNotSoundIsRefusedAndKept) {
    // A header claiming 4 bytes of records in a block of 20: the block disagrees with its size.
    // Setting or removing a record is refused, and neither the variable nor a byte changes, so the
    // caller still holds whatever the block carried.
    unsigned char* block = static_cast<unsigned char*>(AllocateClearedMemoryBlock(20));
    ASSERT_NE(block, nullptr);
    block[3] = 4;
    const std::string before = Hex(block, 20);
    void* var = block;
    EXPECT_FALSE(SetTagBlockRecord(&var, Key("AQMs"), "ab", 2));
    EXPECT_FALSE(SetTagBlockRecord(&var, Key("AQMs"), nullptr, 0));
    EXPECT_EQ(var, block);
    EXPECT_EQ(GetMemoryBlockSize(var), 20);
    EXPECT_EQ(Hex(var, 20), before);
    EXPECT_EQ(CheckTagBlock(var), kTagBlockDamagedError);
    FreeMemoryBlock(var);

    // A record whose length runs past the total: the size agrees, but a record put behind it could
    // never be found again, so the block is refused too.
    unsigned char* broken = static_cast<unsigned char*>(AllocateClearedMemoryBlock(16));
    ASSERT_NE(broken, nullptr);
    const unsigned char image[16] = {0, 0, 0, 8, 0, 0, 0, 1, 0x7F, 0, 0, 0, 'A', 'Q', 'M', 's'};
    std::memcpy(broken, image, 16);
    var = broken;
    EXPECT_FALSE(SetTagBlockRecord(&var, Key("AQMs"), "z", 1));
    EXPECT_EQ(var, broken);
    EXPECT_EQ(TagBlockHex(var), "00 00 00 08 00 00 00 01 7F 00 00 00 41 51 4D 73");
    FreeMemoryBlock(var);
}

// ---- Small system services -------------------------------------------------------------------

TEST(MemoryShimsSystemServices, TimeTextUsesTheTwelveHourClock) {
    const struct {
        int32 hour, minute;
        const char* text;
    } cases[] = {
        {0, 7, "12:07 AM"}, {1, 0, "1:00 AM"},   {11, 59, "11:59 AM"},
        {12, 5, "12:05 PM"}, {13, 5, "1:05 PM"}, {23, 30, "11:30 PM"},
    };
    for (const auto& c : cases) {
        unsigned char text[256] = {};
        FormatTimeTextPStr(c.hour, c.minute, text);
        EXPECT_EQ(Str(text), c.text) << c.hour << ":" << c.minute;
    }

    // The current time in the same form, taken from the local clock.
    unsigned char now[256] = {};
    const std::time_t t0 = std::time(nullptr);
    GetTimeTextPStr(now);
    const std::time_t t1 = std::time(nullptr);
    std::tm a{}, b{};
    localtime_r(&t0, &a);
    localtime_r(&t1, &b);
    unsigned char expectA[256] = {}, expectB[256] = {};
    FormatTimeTextPStr(a.tm_hour, a.tm_min, expectA);
    FormatTimeTextPStr(b.tm_hour, b.tm_min, expectB);
    EXPECT_TRUE(Str(now) == Str(expectA) || Str(now) == Str(expectB)) << Str(now);
}

TEST(MemoryShimsSystemServices, DateTimeOfSeconds) {
    setenv("TZ", "UTC", 1);
    tzset();
    DateTimeRecord r{};
    SecondsToDateTime(0, &r);
    EXPECT_EQ(r.year, 1970);
    EXPECT_EQ(r.month, 1);
    EXPECT_EQ(r.day, 1);
    EXPECT_EQ(r.dayOfWeek, 4);  // a Thursday
    // 2024-02-29 13:45:10 UTC, a Thursday.
    SecondsToDateTime(1709214310, &r);
    EXPECT_EQ((std::vector<int>{r.year, r.month, r.day, r.hour, r.minute, r.second, r.dayOfWeek}),
              (std::vector<int>{2024, 2, 29, 13, 45, 10, 4}));
    SecondsToDateTime(0, nullptr);

    const int32 before = static_cast<int32>(std::time(nullptr));
    TimeOfDayRecord tod{};
    EXPECT_EQ(GetTimeOfDay(&tod), 0);
    // time() reads a coarser clock than the time of day, so the two may differ by a second
    // either way at a second's edge.
    EXPECT_GE(tod.seconds, before - 1);
    EXPECT_LE(tod.seconds, GetCurrentTimeSeconds() + 1);
    EXPECT_EQ(tod.microseconds % 1000, 0);
    EXPECT_LT(tod.microseconds, 1000000);
}

TEST(MemoryShimsSystemServices, DelayTicksWaitsOnTheClock) {
    const uint32 start = GetTickCount60();
    const std::time_t wall = std::time(nullptr);
    uint32 end = 0;
    DelayTicks(6, &end);
    EXPECT_GE(end - start, 6u);
    EXPECT_LE(std::time(nullptr) - wall, 2);
    DelayTicks(0);
}

TEST(MemoryShimsSystemServices, ModifierKeysFromTheHostKeyState) {
    const struct {
        uint32 hostKeys;
        int32 modifiers;
    } cases[] = {
        {0, 0},
        {kHostKeyControl, 0x1100},
        {kHostKeyControl | kHostKeyF2, 0x1900},
        {kHostKeyF2, 0},  // F2 counts only with Ctrl
        {kHostKeyShift, 0x0200},
        {kHostKeyCapsLock, 0x0400},
        {kHostKeyControl | kHostKeyF2 | kHostKeyShift | kHostKeyCapsLock, 0x1F00},
    };
    for (const auto& c : cases) {
        HostSettings::SetKeyState(c.hostKeys);
        EXPECT_EQ(GetModifierKeys(), c.modifiers) << std::hex << c.hostKeys;
    }
    HostSettings::SetKeyState(0);
}

TEST(MemoryShimsSystemServices, ClipboardTextHonoursTheDestinationSize) {
    HostSettings::ClearClipboard();
    uint32 length = 77;
    char text[16] = "unchanged";
    EXPECT_EQ(GetClipboardText(&length, text, sizeof text), kNoClipboardTextError);
    EXPECT_EQ(length, 77u);

    HostSettings::SetClipboardText("hello");
    EXPECT_EQ(GetClipboardText(&length, nullptr, 0), 0);
    EXPECT_EQ(length, 5u);
    // Too small for the text and its zero: nothing is written.
    EXPECT_EQ(GetClipboardText(nullptr, text, 5), kClipboardDestinationTooSmall);
    EXPECT_STREQ(text, "unchanged");
    EXPECT_EQ(GetClipboardText(nullptr, text, 6), 0);
    EXPECT_STREQ(text, "hello");

    HostSettings::SetClipboardText("");
    EXPECT_EQ(GetClipboardText(&length, text, sizeof text), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_STREQ(text, "");
    HostSettings::ClearClipboard();
}

TEST(MemoryShimsSystemServices, NumberText) {
    const struct {
        int32 value;
        const char* text;
    } toText[] = {{0, "0"}, {-42, "-42"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const auto& c : toText) {
        unsigned char text[256] = {};
        NumToPStr(c.value, text);
        EXPECT_EQ(Str(text), c.text);
    }

    const struct {
        const char* text;
        int32 value;
    } fromText[] = {{"", 0},           {"  -12x", -12},         {"+7", 7},       {"abc", 0},
                    {"\t 300 400", 300}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
                    // Each end of the range, and one past it.
                    {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN},
                    {"-2147483649", INT32_MIN}};
    for (const auto& c : fromText) {
        unsigned char pstr[256] = {static_cast<unsigned char>(std::strlen(c.text))};
        std::memcpy(pstr + 1, c.text, std::strlen(c.text));
        int32 value = 12345;
        PStrToNum(pstr, &value);
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
    // The length byte bounds the text: bytes behind it are not read.
    unsigned char cut[] = {2, '1', '2', '3'};
    int32 value = 0;
    PStrToNum(cut, &value);
    EXPECT_EQ(value, 12);
}

TEST(MemoryShimsSystemServices, MoveBytesAndMemory) {
    char buffer[] = "abcdef";
    MoveBytes(buffer + 1, buffer, 4);  // forward, first byte first
    EXPECT_STREQ(buffer, "bcdeef");
    MoveBytes(buffer, buffer + 2, 0);
    EXPECT_STREQ(buffer, "bcdeef");
    EXPECT_GT(GetAvailablePhysicalMemory(), 0);
}
