// The persistence stream: byte layout, round trips of every value type, damaged and truncated
// input, and files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "IPMStream.h"
#include "TestHelpers.h"
#include "PMGeometry.h"
#include "PMString.h"
#include "UIDRef.h"
#include "WideString.h"

namespace {

using ByteOrder = IPMStream::ByteOrder;

// Both sides of a layout check pass through this, so a mismatch prints as readable hex and the
// spacing in the expected text does not matter.
std::string Hex(const std::vector<uint8>& bytes) { return testing_helpers::Hex(bytes.data(), bytes.size()); }

const char* OrderName(ByteOrder order) { return order == ByteOrder::kBigEndian ? "big-endian" : "little-endian"; }

// One field of every persistent value type, transferred in a fixed order.
struct AllValues {
    uchar byte = 0;
    int8 i8 = 0;
    bool flag = false;
    int16 i16 = 0;
    uint16 u16 = 0;
    int32 i32 = 0;
    uint32 u32 = 0;
    int64 i64 = 0;
    uint64 u64 = 0;
    double real = 0;
    char16_t unit = 0;
    // A fixed-size block moved without a length in front: the reader has to ask for the same five
    // bytes the writer gave.
    uint8 raw[5] = {};
    PMString string;
    WideString wide;
    ClassID classID;
    InterfaceID interfaceID;
    UID uid;
    PMPoint point;
    PMRect rect;
    PMMatrix matrix{0, 0, 0, 0, 0, 0};

    // One function serves both directions: the transfer calls take references, and the stream
    // decides whether they are read or filled. The order of the calls is the format, since nothing
    // in the bytes marks where a field begins. A new field needs a line here and one in
    // ExpectSameValues, or its round trip goes unchecked.
    void ReadWrite(IPMStream* s) {
        s->XferByte(byte);
        s->XferInt8(i8);
        s->XferBool(flag);
        s->XferInt16(i16);
        s->XferUInt16(u16);
        s->XferInt32(i32);
        s->XferUInt32(u32);
        s->XferInt64(i64);
        s->XferUInt64(u64);
        s->XferReal(real);
        s->XferChar16(unit);
        s->XferBytes(raw, sizeof raw);
        s->XferString(string);
        s->XferWideString(wide);
        s->XferID(classID);
        s->XferID(interfaceID);
        uid.ReadWrite(s);
        point.ReadWrite(s);
        rect.ReadWrite(s);
        matrix.ReadWrite(s);
    }
};

// Uses EXPECT throughout rather than ASSERT, so one run reports every field that differs. After a
// shift in the byte stream the first field reported is the place to start, as the ones behind it
// tend to be wrong too.
void ExpectSameValues(const AllValues& a, const AllValues& b) {
    EXPECT_EQ(a.byte, b.byte);
    EXPECT_EQ(a.i8, b.i8);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.i16, b.i16);
    EXPECT_EQ(a.u16, b.u16);
    EXPECT_EQ(a.i32, b.i32);
    EXPECT_EQ(a.u32, b.u32);
    EXPECT_EQ(a.i64, b.i64);
    EXPECT_EQ(a.u64, b.u64);
    // Bit patterns, so that -0.0 and NaN count as well.
    EXPECT_EQ(0, std::memcmp(&a.real, &b.real, sizeof a.real));
    EXPECT_EQ(a.unit, b.unit);
    EXPECT_EQ(0, std::memcmp(a.raw, b.raw, sizeof a.raw));
    EXPECT_EQ(a.string, b.string);
    EXPECT_EQ(a.wide, b.wide);
    EXPECT_EQ(a.classID, b.classID);
    EXPECT_EQ(a.interfaceID, b.interfaceID);
    EXPECT_EQ(a.uid, b.uid);
    EXPECT_EQ(a.point, b.point);
    EXPECT_EQ(a.rect, b.rect);
    EXPECT_EQ(a.matrix, b.matrix);
}

AllValues Extremes() {
    AllValues v;
    v.byte = 0xFF;
    v.i8 = std::numeric_limits<int8>::min();
    v.flag = true;
    v.i16 = std::numeric_limits<int16>::min();
    v.u16 = 0xFFFE;
    v.i32 = std::numeric_limits<int32>::min();
    v.u32 = 0xFFFFFFFF;
    v.i64 = std::numeric_limits<int64>::max();
    // The top and the bottom bit are both set, so losing either half, or a detour through a double
    // with its 53-bit precision, would change the value.
    v.u64 = 0x8000000000000001ull;
    // Compares equal to 0.0 with ==, so only the bit comparison in ExpectSameValues notices a lost
    // sign.
    v.real = -0.0;
    // A lone low surrogate: a single unit must pass through as a plain 16-bit number, without
    // being checked as text.
    v.unit = 0xDFFF;
    for (int i = 0; i < 5; ++i) v.raw[i] = static_cast<uint8>(0xF0 + i);
    v.string = PMString("A\xF0\x9F\x98\x80\xC3\xA9");  // a surrogate pair among plain text
    // The explicit length 3 keeps the NUL and the y behind it; built from the bare literal, the
    // string would end after x.
    v.wide = WideString(std::u16string(u"x\0y", 3));
    v.classID = ClassID(0xC3906);
    v.interfaceID = InterfaceID(0xFFFFFFFF);
    v.uid = UID(0x12345678);
    v.point = PMPoint(-1.5, 1e300);
    v.rect = PMRect(-10, 20.25, 612, 792);
    v.matrix = PMMatrix(0.5, -0.25, 3, 4, -100.125, std::numeric_limits<double>::max());
    return v;
}

// Everyday values next to the extremes. Fields not set here, such as flag, raw and rect, keep
// their defaults and are still transferred and compared.
AllValues Ordinary() {
    AllValues v;
    v.byte = 7;
    v.i8 = -2;
    v.i16 = 0x1234;
    v.u16 = 1;
    v.i32 = -42;
    v.u32 = 0x01020304;
    v.i64 = -1;
    v.u64 = 5;
    // NaN is unequal to itself, so this case can pass only because reals are compared bit by bit.
    v.real = std::nan("");
    v.unit = u'Z';
    v.string = PMString("");
    v.wide = WideString("Grüße");
    v.uid = kInvalidUID;
    v.point = PMPoint(72, 144);
    v.matrix = PMMatrix();
    return v;
}

TEST(StreamTest, EveryValueTypeRoundTripsInBothByteOrders) {
    const struct {
        const char* name;
        AllValues values;
    } cases[] = {{"extremes", Extremes()}, {"ordinary", Ordinary()}, {"defaults", AllValues()}};
    for (ByteOrder order : {ByteOrder::kBigEndian, ByteOrder::kLittleEndian}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + OrderName(order));
            MemoryWriteStream out;
            out.SetByteOrder(order);
            EXPECT_TRUE(out.IsWriting());
            // ReadWrite needs a mutable object, so a copy is written and the untouched case values
            // remain as the reference for the comparison below.
            AllValues written = c.values;
            written.ReadWrite(&out);
            ASSERT_EQ(kSuccess, out.GetError());

            MemoryReadStream in(out.GetData());
            // The order has to be set on both sides before the first transfer; the bytes carry no
            // mark of the order they were written in.
            in.SetByteOrder(order);
            EXPECT_TRUE(in.IsReading());
            AllValues read;
            read.ReadWrite(&in);
            EXPECT_EQ(kSuccess, in.GetError());
            // Nothing may be left over: a type that reads fewer bytes than it writes is caught
            // here even when it is the last field.
            EXPECT_EQ(0u, in.Remaining());
            ExpectSameValues(c.values, read);
        }
    }
}

// A round trip cannot notice a mistake made the same way in writing and reading, so these cases
// pin the bytes themselves. A string is a 32-bit count of UTF-16 units followed by the units, both
// in the stream's byte order: "Ab" gives 00000002 0041 0062 big-endian, and one character outside
// the basic plane counts as 2. Changing an expected value here means that data already stored no
// longer reads back.
TEST(StreamTest, ValuesHaveTheirByteLayout) {
    const struct {
        const char* name;
        ByteOrder order;
        std::function<void(IPMStream*)> write;
        const char* hex;
    } cases[] = {
        {"int32", ByteOrder::kBigEndian, [](IPMStream* s) { int32 v = 0x01020304; s->XferInt32(v); }, "01020304"},
        {"int32", ByteOrder::kLittleEndian, [](IPMStream* s) { int32 v = 0x01020304; s->XferInt32(v); }, "04030201"},
        {"negative int16", ByteOrder::kBigEndian, [](IPMStream* s) { int16 v = -2; s->XferInt16(v); }, "fffe"},
        {"int64", ByteOrder::kLittleEndian,
         [](IPMStream* s) { int64 v = 0x0102030405060708; s->XferInt64(v); }, "0807060504030201"},
        {"real", ByteOrder::kBigEndian, [](IPMStream* s) { double v = 1.0; s->XferReal(v); }, "3ff0000000000000"},
        {"real", ByteOrder::kLittleEndian, [](IPMStream* s) { double v = -2.0; s->XferReal(v); }, "00000000000000c0"},
        {"bools", ByteOrder::kLittleEndian,
         [](IPMStream* s) { bool t = true, f = false; s->XferBool(t); s->XferBool(f); }, "0100"},
        {"raw bytes are not swapped", ByteOrder::kLittleEndian,
         [](IPMStream* s) { uint8 b[3] = {1, 2, 3}; s->XferBytes(b, 3); }, "010203"},
        {"string", ByteOrder::kBigEndian, [](IPMStream* s) { PMString v("Ab"); s->XferString(v); }, "00000002 0041 0062"},
        {"string", ByteOrder::kLittleEndian, [](IPMStream* s) { PMString v("Ab"); s->XferString(v); }, "02000000 4100 6200"},
        {"surrogate pair", ByteOrder::kBigEndian,
         [](IPMStream* s) { PMString v("\xF0\x9F\x98\x80"); s->XferString(v); }, "00000002 d83d de00"},
        {"empty string", ByteOrder::kBigEndian, [](IPMStream* s) { PMString v; s->XferString(v); }, "00000000"},
        {"wide string", ByteOrder::kLittleEndian,
         [](IPMStream* s) { WideString v("\xE2\x82\xAC"); s->XferWideString(v); }, "01000000 ac20"},
        {"class ID", ByteOrder::kBigEndian, [](IPMStream* s) { ClassID v(0xC3906); s->XferID(v); }, "000c3906"},
        {"UID", ByteOrder::kLittleEndian, [](IPMStream* s) { UID v(7); v.ReadWrite(s); }, "07000000"},
        {"point", ByteOrder::kBigEndian, [](IPMStream* s) { PMPoint p(1, -2); p.ReadWrite(s); },
         "3ff0000000000000 c000000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + OrderName(c.order));
        MemoryWriteStream out;
        out.SetByteOrder(c.order);
        c.write(&out);
        EXPECT_EQ(kSuccess, out.GetError());
        EXPECT_EQ(Hex(testing_helpers::FromHex(c.hex)), Hex(out.GetData()));
    }
}

TEST(StreamTest, ReadingPastTheEndSetsTheErrorAndYieldsZeros) {
    // A borrowed buffer of exactly three bytes: any read beyond it would be out of bounds.
    const uint8 bytes[3] = {0x11, 0x22, 0x33};
    MemoryReadStream in(bytes, sizeof bytes);
    uint16 first = 0;
    in.XferUInt16(first);
    // No order was set, so this also fixes big-endian as the default: 0x11 then 0x22 gives 0x1122.
    EXPECT_EQ(0x1122, first);
    EXPECT_EQ(kSuccess, in.GetError());

    int32 value = -1;
    // One byte, 0x33, is left for a four-byte value. The result must be 0 and not a number pieced
    // together from the part that was there.
    in.XferInt32(value);
    EXPECT_EQ(0, value);
    EXPECT_EQ(kIOError, in.GetError());

    // Once failed, every later read yields zeros, even where bytes would be available.
    ASSERT_TRUE(in.Seek(0));
    // Every variable starts with something other than zero or empty, so the values expected below
    // can only come from the failed reads.
    uchar byte = 0xAA;
    bool flag = true;
    double real = 3;
    PMString text("keep");
    PMPoint point(1, 2);
    ClassID id(9);
    in.XferByte(byte);
    in.XferBool(flag);
    in.XferReal(real);
    in.XferString(text);
    point.ReadWrite(&in);
    in.XferID(id);
    EXPECT_EQ(0, byte);
    EXPECT_FALSE(flag);
    EXPECT_EQ(0.0, real);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(PMPoint(0, 0), point);
    EXPECT_FALSE(id.IsValid());
    EXPECT_EQ(kIOError, in.GetError());
}

// A list of UIDs moved in one transfer has the bytes of one transfer per UID, in either byte
// order, and reads back; a read the stream cannot hold whole gives no UID and fails the stream.
TEST(StreamTest, AUIDArrayHasTheBytesOfItsUIDsOneByOne) {
    // The second UID has four different bytes, so a missing or doubled swap shows; the invalid UID
    // must pass like any other value.
    const std::vector<UID> uids = {UID(1), UID(0x01020304), kInvalidUID, UID(0xFFFFFFFE)};
    for (ByteOrder order : {ByteOrder::kBigEndian, ByteOrder::kLittleEndian}) {
        SCOPED_TRACE(OrderName(order));
        MemoryWriteStream oneByOne;
        oneByOne.SetByteOrder(order);
        for (UID uid : uids) oneByOne.XferUID(uid);
        MemoryWriteStream array;
        array.SetByteOrder(order);
        std::vector<UID> written = uids;
        array.XferUIDArray(written.data(), written.size());
        EXPECT_EQ(array.GetData(), oneByOne.GetData());

        MemoryReadStream in(array.GetData());
        in.SetByteOrder(order);
        std::vector<UID> read(uids.size());
        in.XferUIDArray(read.data(), read.size());
        EXPECT_EQ(read, uids);
        EXPECT_EQ(kSuccess, in.GetError());

        // Four UIDs take 16 bytes and only 15 are offered. The first three would fit, yet none may
        // be delivered. The byte order is left at its default because no value gets through.
        MemoryReadStream shortIn(array.GetData().data(), array.GetData().size() - 1);
        // Filled with UID(7), so the invalid UIDs expected below must have been put there by the
        // stream.
        std::vector<UID> cut(uids.size(), UID(7));
        shortIn.XferUIDArray(cut.data(), cut.size());
        EXPECT_EQ(cut, std::vector<UID>(uids.size(), kInvalidUID));
        EXPECT_EQ(kIOError, shortIn.GetError());
    }
}

// A stream that looks at the UIDs it moves sees every one, whether moved alone or in a list: a
// read stream that maps UIDs (as a copy between databases does) hands out the mapped ones.
TEST(StreamTest, AStreamSeesEveryUIDItMovesAloneOrInAList) {
    class MappingReadStream : public MemoryReadStream {
    public:
        using MemoryReadStream::MemoryReadStream;
        std::vector<UID> seen;

    protected:
        // Gets the UID by reference after it was read, so the change reaches the caller: 1 is
        // recorded in seen and handed out as 101. The list must come through here element by
        // element, in order.
        void UIDMoved(UID& uid) override {
            seen.push_back(uid);
            uid = UID(uid.Get() + 100);
        }
    };
    MemoryWriteStream out;
    for (UID uid : {UID(1), UID(2), UID(3)}) out.XferUID(uid);
    MappingReadStream in(out.GetData());
    UID single;
    in.XferUID(single);
    std::vector<UID> list(2);
    in.XferUIDArray(list.data(), list.size());
    EXPECT_EQ(single, UID(101));
    EXPECT_EQ(list, (std::vector<UID>{UID(102), UID(103)}));
    EXPECT_EQ(in.seen, (std::vector<UID>{UID(1), UID(2), UID(3)}));
}

// The count in front of a string is checked before it is believed. A count of 3 needs 6 bytes
// where 4 remain; 0x7fffffff units doubled to bytes would wrap to -2 in 32-bit arithmetic, so the
// check must not be fooled by overflow. The error is kDocumentDamagedError, distinct from the
// kIOError of a plain short read.
TEST(StreamTest, DamagedStringLengthEmptiesTheString) {
    const struct {
        const char* name;
        const char* hex;
    } cases[] = {
        {"negative count", "ffffffff 0041"},
        {"count past the end", "00000003 0041 0042"},
        {"huge count", "7fffffff 0041 0042"},
    };
    for (const auto& c : cases) {
        for (ByteOrder order : {ByteOrder::kBigEndian, ByteOrder::kLittleEndian}) {
            SCOPED_TRACE(std::string(c.name) + ", " + OrderName(order));
            std::vector<uint8> bytes = testing_helpers::FromHex(c.hex);
            // Only the four count bytes are turned round, so that the count means the same number
            // in both orders (00000003 becomes 03000000). The characters can stay as they are,
            // since the string has to come out empty.
            if (order == ByteOrder::kLittleEndian) std::reverse(bytes.begin(), bytes.begin() + 4);
            MemoryReadStream in(bytes);
            in.SetByteOrder(order);
            PMString text("previous");
            in.XferString(text);
            EXPECT_TRUE(text.IsEmpty());
            EXPECT_EQ(kDocumentDamagedError, in.GetError());
            // The first failure sticks.
            int64 more = 5;
            // At most four bytes are left for these eight, which alone would be a kIOError; the
            // earlier error must not be replaced by it.
            in.XferInt64(more);
            EXPECT_EQ(0, more);
            EXPECT_EQ(kDocumentDamagedError, in.GetError());
        }
    }
    // A count that uses up exactly the remaining bytes is fine.
    MemoryReadStream exact(testing_helpers::FromHex("00000002 0041 0062"));
    PMString text;
    exact.XferString(text);
    EXPECT_EQ(kSuccess, exact.GetError());
    EXPECT_EQ(PMString("Ab"), text);
}

TEST(StreamTest, WriteStreamSeeksBackToPatchBytes) {
    MemoryWriteStream out;
    int32 placeholder = 0;
    out.XferInt32(placeholder);
    PMString text("xyz");
    out.XferString(text);
    // 4 bytes of placeholder, 4 of count and 3 units of 2 bytes make 14, the 0000000e expected at
    // the front below.
    const uint64 end = out.Position();
    ASSERT_TRUE(out.Seek(0));
    int32 length = static_cast<int32>(end);
    out.XferInt32(length);
    EXPECT_EQ(4u, out.Position());
    EXPECT_EQ(end, out.GetData().size());  // overwriting keeps what follows
    EXPECT_EQ(Hex(testing_helpers::FromHex("0000000e 00000003 0078 0079 007a")), Hex(out.GetData()));
    // Seeking beyond the written bytes is refused, so a patch cannot leave a gap in the data.
    EXPECT_FALSE(out.Seek(end + 1));
}

class StreamFileTest : public ::testing::Test {
protected:
    // Process ID and test name keep tests running at the same time out of each other's directory.
    // Removing it first clears what an aborted run with the same process ID may have left.
    void SetUp() override {
        fDir = std::filesystem::temp_directory_path() /
               ("pmhost-stream-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(fDir);
        std::filesystem::create_directories(fDir);
    }
    // Runs after a failed ASSERT as well, when the streams local to the test body are already
    // destroyed.
    void TearDown() override { std::filesystem::remove_all(fDir); }

    std::filesystem::path fDir;
};

TEST_F(StreamFileTest, FileRoundTripMatchesMemoryBytes) {
    const std::string path = (fDir / "values.bin").string();
    AllValues values = Extremes();
    {
        FileWriteStream out;
        ASSERT_EQ(kSuccess, out.Open(path));
        out.SetByteOrder(ByteOrder::kLittleEndian);
        values.ReadWrite(&out);
        // The result of Close is checked too, because a write error may surface only when buffered
        // bytes reach the file.
        EXPECT_EQ(kSuccess, out.Close());
    }
    MemoryWriteStream memory;
    memory.SetByteOrder(ByteOrder::kLittleEndian);
    AllValues copy = values;
    copy.ReadWrite(&memory);

    FileReadStream in;
    ASSERT_EQ(kSuccess, in.Open(path));
    // Compares the length only; the content is checked by reading the values back below.
    EXPECT_EQ(memory.GetData().size(), in.Size());
    in.SetByteOrder(ByteOrder::kLittleEndian);
    AllValues read;
    read.ReadWrite(&in);
    EXPECT_EQ(kSuccess, in.GetError());
    ExpectSameValues(values, read);

    // All bytes are used up by now, so a single further byte must fail just as it does on a memory
    // stream.
    uint8 extra = 0x55;
    in.XferByte(extra);
    EXPECT_EQ(0, extra);
    EXPECT_EQ(kIOError, in.GetError());
}

TEST_F(StreamFileTest, OpenReportsMissingFiles) {
    FileReadStream in;
    EXPECT_EQ(kFileNotFoundError, in.Open((fDir / "absent.bin").string()));
    EXPECT_FALSE(in.IsOpen());
    int32 value = 3;
    // A stream that never opened behaves like one that has failed: the value becomes zero and an
    // error is set, without a crash.
    in.XferInt32(value);
    EXPECT_EQ(0, value);
    EXPECT_NE(kSuccess, in.GetError());

    FileWriteStream out;
    // Open does not create missing parent directories.
    EXPECT_NE(kSuccess, out.Open((fDir / "no-such-dir" / "x.bin").string()));
    EXPECT_FALSE(out.IsOpen());

    // A pipe (which would block the opening) and a device are refused both ways.
    const std::string pipe = (fDir / "pipe.bin").string();
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    for (const std::string& path : {pipe, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        // The same two stream objects are tried again after each refusal, so a failed Open must
        // leave them closed and usable for another attempt.
        EXPECT_EQ(kIOError, in.Open(path));
        EXPECT_FALSE(in.IsOpen());
        EXPECT_EQ(kIOError, out.Open(path));
        EXPECT_FALSE(out.IsOpen());
    }
}

}  // namespace
