// The serialised link record through the session's memory service (VRQ Ostrel loaded as the host
// loads it): the bytes the writer makes, what the reader keeps and refuses, and records that
// claim more than they hold.
#include "HostFixture.h"
#include "LinkRecordForm.h"
#include "MemoryShims.h"
#include "TestHelpers.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

class LinkRecordFormTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }

    void TearDown() override {
        for (dbLinkRec* link : fLinks) FreeMemoryHandle(link->auxiliaryKeys);
        HostFixture::TearDown();
    }

    // A zeroed link whose auxiliary keys are freed at the end of the test.
    dbLinkRec* NewLink(int16 kind = 0) {
        fStore.emplace_back();
        dbLinkRec* link = &fStore.back();
        std::memset(link, 0, sizeof *link);
        link->linkKind = kind;
        fLinks.push_back(link);
        return link;
    }

    static void SetString(unsigned char* field, const std::string& text) {
        field[0] = static_cast<unsigned char>(text.size());
        std::memcpy(field + 1, text.data(), text.size());
    }
    static std::string GetString(const unsigned char* field) {
        return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
    }

    // The serialised form of `link` as hex, the block freed.
    static std::string SerializedHex(const dbLinkRec* link) {
        void* block = nullptr;
        EXPECT_EQ(SerializeLinkRecord(link, &block, 0), kLinkRecordOK);
        if (!block) return "none";
        const std::string hex = Hex(block);
        FreeMemoryBlock(block);
        return hex;
    }
    static std::string Hex(const void* block) {
        return testing_helpers::Hex(static_cast<const uint8*>(block), static_cast<size_t>(GetMemoryBlockSize(block)));
    }

    // A memory block holding the bytes of `hex`.
    static void* Block(const std::string& hex) {
        const std::vector<uint8> bytes = testing_helpers::FromHex(hex);
        void* block = AllocateMemoryBlock(static_cast<int32>(bytes.size()));
        if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
        return block;
    }

    // An entry as hex: its length, the name and the value bytes.
    static std::string Entry(const std::string& name, const std::string& valueHex) {
        const size_t length = 8 + testing_helpers::FromHex(valueHex).size();
        char head[16];
        std::snprintf(head, sizeof head, "%02X %02X 05", unsigned(length >> 8), unsigned(length & 0xFF));
        std::string hex = head;
        for (char c : name) {
            char b[4];
            std::snprintf(b, sizeof b, " %02X", unsigned(uint8(c)));
            hex += b;
        }
        return valueHex.empty() ? hex : hex + " " + valueHex;
    }
    // A record of `type` holding the entries, with its total length.
    static std::string Record(const std::vector<std::string>& entries, int type = 0) {
        std::string body;
        for (const std::string& e : entries) body += " " + e;
        const size_t total = 8 + testing_helpers::FromHex(body).size();
        char head[48];
        std::snprintf(head, sizeof head, "%02X %02X %02X %02X 00 01 00 %02X", unsigned(total >> 24),
                      unsigned((total >> 16) & 0xFF), unsigned((total >> 8) & 0xFF), unsigned(total & 0xFF),
                      unsigned(type));
        return head + body;
    }

    // Reads `hex` into `link`; the record is freed.
    static int16 Parse(const std::string& hex, dbLinkRec* link) {
        return ParseLinkRecord(Block(hex), true, link, 0);
    }

private:
    std::deque<dbLinkRec> fStore;  // stable addresses
    std::vector<dbLinkRec*> fLinks;
};

TEST_F(LinkRecordFormTest, TheWriterMakesTheHeaderAndTheEntriesOfTheKindInOrder) {
    // Kind 1 without flags: the header alone, total 8, version 1, type code 2.
    EXPECT_EQ(SerializedHex(NewLink(1)), "00 00 00 08 00 01 00 02");

    // Kind 0 with flag lk and every string empty: 8 + 9 + 5 x 9 bytes; empty notes are left out.
    dbLinkRec* locked = NewLink(0);
    locked->locked = 1;
    EXPECT_EQ(SerializedHex(locked), "00 00 00 3E 00 01 00 01 "
                                     "00 09 05 6C 6B 2E 72 31 00 "  // "lk.r1", an empty value
                                     "00 09 05 6B 79 2E 72 31 00 "  // "ky.r1"
                                     "00 09 05 73 63 2E 72 31 00 "  // "sc.r1"
                                     "00 09 05 65 72 2E 72 31 00 "  // "er.r1"
                                     "00 09 05 72 6C 2E 72 31 00 "  // "rl.r1"
                                     "00 09 05 73 72 2E 72 31 00");  // "sr.r1"

    // A 10-character key makes an entry of 19 bytes; kind 2 with lk writes type code 5, and am
    // follows lk.
    dbLinkRec* keyed = NewLink(2);
    keyed->locked = 1;
    keyed->flagAm = 1;
    SetString(keyed->searchKey, "0123456789");
    const std::string hex = SerializedHex(keyed);
    EXPECT_EQ(hex.substr(0, 23), "00 00 00 51 00 01 00 05");
    EXPECT_NE(hex.find(Entry("lk.r1", "00") + " " + Entry("am.r1", "00") + " 00 13 05 6B 79 2E 72 31 0A 30 31"),
              std::string::npos)
        << hex;

    // Kinds outside 0 to 2 write type code 0; a kind 1 link keeps its flags but no keys.
    dbLinkRec* odd = NewLink(7);
    EXPECT_EQ(SerializedHex(odd), "00 00 00 08 00 01 00 00");
    dbLinkRec* kindOne = NewLink(1);
    kindOne->flagAm = 1;
    SetString(kindOne->searchKey, "dropped");
    EXPECT_EQ(SerializedHex(kindOne), Record({Entry("am.r1", "00")}, 2));

    // Null record or out pointer: nothing made, 0; a running status comes back unchanged.
    void* block = nullptr;
    EXPECT_EQ(SerializeLinkRecord(nullptr, &block, 0), kLinkRecordOK);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(SerializeLinkRecord(keyed, nullptr, 0), kLinkRecordOK);
    EXPECT_EQ(SerializeLinkRecord(keyed, &block, 42), 42);
    EXPECT_EQ(block, nullptr);
}

TEST_F(LinkRecordFormTest, WritingThenReadingKeepsEveryFieldOfEachKind) {
    for (int16 kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        dbLinkRec* link = NewLink(kind);
        link->callerWord = 6;
        link->locked = 1;
        link->flagAm = 1;
        SetString(link->searchKey, std::string(64, 'k'));
        SetString(link->searchCriteria, std::string(31, 'c'));
        SetString(link->extractionRecord, "Extract");
        SetString(link->styleRecord, "Style");
        SetString(link->notes[0], std::string(255, 'n'));
        SetString(link->notes[2], "third");
        SetString(link->ruleName, std::string(38, 'r'));
        link->auxiliaryKeys = AllocateMemoryHandle(3);
        std::memcpy(*link->auxiliaryKeys, "\x01\x00\x02", 3);
        void* block = nullptr;
        ASSERT_EQ(SerializeLinkRecord(link, &block, 0), kLinkRecordOK);
        EXPECT_EQ(GetMemoryBlockSize(block), kind == 1 ? 26 : 8 + 18 + 73 + 40 + 16 + 47 + 14 + 264 + 14 + 11);

        dbLinkRec* back = NewLink(9);
        back->callerWord = 3;
        back->foundFlag = -1;
        uint32 total = 0;
        int16 type = -1;
        ASSERT_EQ(ReadLinkEntries(block, back, &total, &type, 0), kLinkRecordOK);
        EXPECT_EQ(total, uint32(GetMemoryBlockSize(block)));
        EXPECT_EQ(type, kind * 2 + 1);
        ASSERT_EQ(ParseLinkRecord(block, true, back, 0), kLinkRecordOK);
        EXPECT_EQ(back->foundFlag, 0);
        EXPECT_EQ(back->callerWord, 3) << "the caller word is the caller's";
        EXPECT_EQ(back->linkKind, kind) << "the kind comes from the type code";
        EXPECT_EQ(back->locked, 1);
        EXPECT_EQ(back->flagAm, 1);
        const bool keyed = kind != 1;
        EXPECT_EQ(GetString(back->searchKey), keyed ? std::string(64, 'k') : "");
        EXPECT_EQ(GetString(back->searchCriteria), keyed ? std::string(31, 'c') : "");
        EXPECT_EQ(GetString(back->extractionRecord), keyed ? "Extract" : "");
        EXPECT_EQ(GetString(back->styleRecord), keyed ? "Style" : "");
        EXPECT_EQ(GetString(back->notes[0]), keyed ? std::string(255, 'n') : "");
        EXPECT_EQ(GetString(back->notes[1]), "");
        EXPECT_EQ(GetString(back->notes[2]), keyed ? "third" : "");
        EXPECT_EQ(GetString(back->ruleName), keyed ? std::string(38, 'r') : "");
        if (keyed) {
            ASSERT_TRUE(back->auxiliaryKeys);
            ASSERT_EQ(GetMemoryHandleSize(back->auxiliaryKeys), 3);
            EXPECT_EQ(std::memcmp(*back->auxiliaryKeys, "\x01\x00\x02", 3), 0);
        } else {
            EXPECT_EQ(back->auxiliaryKeys, nullptr);
        }
        // Written again, the read link gives the same bytes: a kind 1 link stays kind 1.
        void* again = nullptr;
        ASSERT_EQ(SerializeLinkRecord(back, &again, 0), kLinkRecordOK);
        link->linkKind = kind;
        EXPECT_EQ(Hex(again), SerializedHex(link));
        FreeMemoryBlock(again);
    }
}

TEST_F(LinkRecordFormTest, TheReaderClearsTheLinkAndDropsWhatItDoesNotKeep) {
    // A record of total length 8: a cleared link, found.
    dbLinkRec* link = NewLink(2);
    link->foundFlag = -1;
    link->locked = 1;
    link->flagAm = 1;
    SetString(link->searchKey, "old");
    SetString(link->notes[1], "old");
    link->auxiliaryKeys = AllocateMemoryHandle(4);
    ASSERT_EQ(Parse("00 00 00 08 00 01 00 00", link), kLinkRecordOK);
    EXPECT_EQ(link->foundFlag, 0);
    EXPECT_EQ(link->linkKind, 0);
    EXPECT_EQ(link->locked + link->flagAm, 0);
    EXPECT_EQ(GetString(link->searchKey) + GetString(link->notes[1]), "");
    EXPECT_EQ(GetMemoryHandleSize(link->auxiliaryKeys), 0);

    // "ms.r1", "mp.r1" and "cn.r1" read as absent; a 1-byte auxiliary-key block ends up empty.
    const std::string key = Entry("ky.r1", "01 41");
    for (const char* ignored : {"ms.r1", "mp.r1", "cn.r1"}) {
        SCOPED_TRACE(ignored);
        dbLinkRec* with = NewLink();
        ASSERT_EQ(Parse(Record({Entry(ignored, "03 61 62 63"), key, Entry("ak.r1", "07")}), with), kLinkRecordOK);
        EXPECT_EQ(GetString(with->searchKey), "A");
        EXPECT_EQ(GetMemoryHandleSize(with->auxiliaryKeys), 0);
        EXPECT_EQ(with->foundFlag, 0);
    }
}

TEST_F(LinkRecordFormTest, RecordsThatDoNotHoldWhatTheyClaimGive95AndKeepWhatCameBefore) {
    const std::string key = Entry("ky.r1", "01 41");
    const std::string sc = Entry("sc.r1", "01 42");
    struct Case {
        const char* what;
        std::string hex;
        bool keyRead;  // the entry before the fault was kept
    };
    std::string name31 = "1F", name32 = "20", key64 = "40", key65 = "41", rule38 = "26", rule39 = "27";
    for (int i = 0; i < 31; ++i) name31 += " 61";
    for (int i = 0; i < 32; ++i) name32 += " 61";
    for (int i = 0; i < 64; ++i) key64 += " 61";
    for (int i = 0; i < 65; ++i) key65 += " 61";
    for (int i = 0; i < 38; ++i) rule38 += " 61";
    for (int i = 0; i < 39; ++i) rule39 += " 61";
    const std::vector<Case> cases = {
        {"an unknown name", Record({key, Entry("zz.r1", "00"), sc}), true},
        {"a name of the wrong length byte", Record({key, "00 09 04 73 63 2E 72 31 00"}), true},
        {"an entry length of 0", Record({key, "00 00 05 73 63 2E 72 31 00"}), true},
        {"an entry length of 7", Record({key, "00 07 05 73 63 2E 72 31"}), true},
        {"an entry one byte past the total", Record({key, "00 0A 05 73 63 2E 72 31 00"}), true},
        {"a head cut by the total", Record({key, "00 09 05 73 63"}), true},
        {"a string one byte past its entry", Record({key, Entry("sc.r1", "02 42")}), true},
        {"a criteria name of 32 characters", Record({key, Entry("sc.r1", name32)}), true},
        {"a key of 65 characters", Record({Entry("ky.r1", key65)}), false},
        {"a rule name of 39 characters", Record({key, Entry("rl.r1", rule39)}), true},
        {"a type code of 6", Record({key}, 6), false},
        {"a record shorter than its header", "00 00 00 08 00 01 00", false},
        {"a total length below the header", "00 00 00 07 00 01 00 00", false},
        {"a total length one byte past the block", "00 00 00 12 00 01 00 00 00 09 05 6B 79 2E 72 31 00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbLinkRec* link = NewLink(2);
        link->foundFlag = -1;
        EXPECT_EQ(Parse(c.hex, link), kLinkRecordBadEntry);
        EXPECT_EQ(link->foundFlag, -1) << "the found flag is not set";
        EXPECT_EQ(GetString(link->searchKey), c.keyRead ? "A" : "");
        EXPECT_EQ(GetString(link->searchCriteria), "");
    }

    // The longest values each field holds are read.
    dbLinkRec* full = NewLink();
    ASSERT_EQ(Parse(Record({Entry("ky.r1", key64), Entry("sc.r1", name31), Entry("rl.r1", rule38)}), full),
              kLinkRecordOK);
    EXPECT_EQ(GetString(full->searchKey), std::string(64, 'a'));
    EXPECT_EQ(GetString(full->searchCriteria), std::string(31, 'a'));
    EXPECT_EQ(GetString(full->ruleName), std::string(38, 'a'));

    // A null record is no link; a running status comes back unchanged and the handed-over record
    // is still freed (the session's leak check would see it otherwise).
    EXPECT_EQ(ReadLinkEntries(nullptr, full, nullptr, nullptr, 0), kLinkRecordBadEntry);
    EXPECT_EQ(ParseLinkRecord(Block("00 00 00 08 00 01 00 00"), true, full, 7), 7);
}

TEST_F(LinkRecordFormTest, TheRecordIsSizedToItsAuxiliaryKeysUpToWhatAnEntryHolds) {
    // Far more than the 16,384 bytes a fixed work area would hold; the entry length still fits.
    dbLinkRec* link = NewLink(0);
    link->auxiliaryKeys = AllocateMemoryHandle(kLinkEntryMaxValue);
    for (int32 i = 0; i < kLinkEntryMaxValue; ++i) static_cast<uint8*>(*link->auxiliaryKeys)[i] = uint8(i * 7);
    void* block = nullptr;
    ASSERT_EQ(SerializeLinkRecord(link, &block, 0), kLinkRecordOK);
    EXPECT_EQ(GetMemoryBlockSize(block), 8 + 5 * 9 + 0xFFFF);
    dbLinkRec* back = NewLink();
    ASSERT_EQ(ParseLinkRecord(block, true, back, 0), kLinkRecordOK);
    ASSERT_EQ(GetMemoryHandleSize(back->auxiliaryKeys), kLinkEntryMaxValue);
    EXPECT_EQ(std::memcmp(*back->auxiliaryKeys, *link->auxiliaryKeys, kLinkEntryMaxValue), 0);

    // One byte more cannot be written as an entry: refused, nothing made.
    ResizeMemoryHandle(link->auxiliaryKeys, kLinkEntryMaxValue + 1);
    ASSERT_EQ(GetMemoryHandleSize(link->auxiliaryKeys), kLinkEntryMaxValue + 1);
    EXPECT_EQ(SerializeLinkRecord(link, &block, 0), kLinkRecordBadEntry);
    EXPECT_EQ(block, nullptr);
    // A kind 1 link writes no keys, so its block does not matter.
    link->linkKind = 1;
    EXPECT_EQ(SerializedHex(link), "00 00 00 08 00 01 00 02");
}

TEST_F(LinkRecordFormTest, EntryCodesComeFromTheWholeName) {
    const std::vector<std::pair<std::string, int16>> names = {
        {"ky.r1", 1}, {"sc.r1", 2}, {"er.r1", 3}, {"ms.r1", 4}, {"mp.r1", 5}, {"lk.r1", 6}, {"m1.r1", 7},
        {"m2.r1", 8}, {"m3.r1", 9}, {"sr.r1", 10}, {"ak.r1", 11}, {"cn.r1", 12}, {"am.r1", 13}, {"rl.r1", 14},
        {"ky.r2", 95}, {"KY.r1", 95}, {"ky r1", 95},
    };
    for (const auto& [name, code] : names) {
        SCOPED_TRACE(name);
        const std::vector<uint8> entry = testing_helpers::FromHex(Entry(name, ""));
        EXPECT_EQ(GetLinkEntryCode(entry.data()), code);
    }
}

}  // namespace
