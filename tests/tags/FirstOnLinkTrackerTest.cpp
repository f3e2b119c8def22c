// The first-on positions: the eight reading orders at the tolerance's edge, the first candidate of
// a new key entry, first-on links kept out, lookups by value and by order, orders outside the
// eight slots, and the key collectors' whole-key duplicate test.
#include "FirstOnLinkTracker.h"

#include "RecordDefinition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The name is stored as a length byte followed by its characters, with no bounds check, so a test
// name has to fit the record's name field together with that byte. The record is zeroed first, so
// a kind left at its default of 0 marks an ordinary record rather than a first-on one.
ExtractionRecord Record(const std::string& name, int16 firstOnKind = 0) {
    ExtractionRecord record;
    std::memset(&record, 0, sizeof record);
    record.name[0] = static_cast<unsigned char>(name.size());
    std::memcpy(record.name + 1, name.data(), name.size());
    record.magicKey[0] = firstOnKind;
    return record;
}

// The key uses the same length-byte layout as the record name. Zeroing the link first also leaves
// auxiliaryKeys null unless a test sets it.
dbLinkRec Link(const std::string& key) {
    dbLinkRec link;
    std::memset(&link, 0, sizeof link);
    link.searchKey[0] = static_cast<unsigned char>(key.size());
    std::memcpy(link.searchKey + 1, key.data(), key.size());
    return link;
}

// Reads exactly as many characters as the length byte says, so a zeroed link yields an empty
// string.
std::string Key(const dbLinkRec& link) {
    return std::string(reinterpret_cast<const char*>(link.searchKey + 1), link.searchKey[0]);
}

// All boxes are 10 by 10, so two of them rank the same by left and top as by right and bottom;
// only the corner passed in matters.
PMRect At(PMReal left, PMReal top) { return PMRect(left, top, left + 10, top + 10); }

// A null value and an empty one are different inputs: null passes a null pointer, while "" passes
// a string whose length byte is 0. Both forms are needed by the lookup tests.
std::string Pick(const LinkPositionEntry& entry, int32 type, int32 axis, const char* value = nullptr) {
    unsigned char pascal[256] = {0};
    if (value) {
        pascal[0] = static_cast<unsigned char>(std::strlen(value));
        std::memcpy(pascal + 1, value, pascal[0]);
    }
    // Pre-filled so that a failed lookup which leaves the buffer untouched shows up: the length
    // byte would still be 5 instead of 0.
    dbLinkRec out = Link("stale");
    if (!PickFirstLink(entry, type, axis, value ? pascal : nullptr, &out)) {
        EXPECT_EQ(out.searchKey[0], 0) << "the out buffer is zeroed when nothing is found";
        return "<none>";
    }
    return Key(out);
}

TEST(FirstOnLinkTrackerTest, EachOrderPicksItsCornerAndBreaksTiesOnTheOtherAxis) {
    // Four links at the corners of a square; slot = type x 2 + axis.
    const ExtractionRecord record = Record("Price");
    LinkPositionEntry entry;
    const struct { const char* key; PMReal left, top; } links[] = {
        {"TL", 0, 0}, {"TR", 100, 0}, {"BL", 0, 100}, {"BR", 100, 100}};
    for (const auto& l : links) {
        // The four links share one record and therefore one key entry, so the slots of that entry
        // alone have to tell the corners apart.
        const dbLinkRec link = Link(l.key);
        ASSERT_TRUE(OfferLinkPosition(&entry, &record, At(l.left, l.top), &link));
    }
    ASSERT_EQ(entry.keyEntries.size(), 1u);
    // Each side of the square is shared by two links, so the first comparison ties and the second
    // decides. For slot 0, TL and TR both have top 0 and the smaller left picks TL. Type 2 with
    // axis 1 is slot 2 x 2 + 1 = 5 and picks TR.
    const struct { int32 type, axis; const char* expected; } cases[] = {
        {0, 0, "TL"}, {0, 1, "TL"}, {1, 0, "TR"}, {1, 1, "BL"},
        {2, 0, "BL"}, {2, 1, "TR"}, {3, 0, "BR"}, {3, 1, "BR"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " axis " << c.axis);
        EXPECT_EQ(Pick(entry, c.type, c.axis), c.expected);
    }
}

TEST(FirstOnLinkTrackerTest, TopsWithinTheToleranceTieAndTheLeftDecides) {
    const ExtractionRecord record = Record("Price");
    struct Case {
        const char* name;
        PMRect first, second;
        const char* expected;  // slot 0: smallest top, then smallest left
    };
    // The cases bracket the tolerance: a difference of 0.000000005 counts as equal, one of
    // 0.00000002 does not. In the last case the second left is truly smaller, but by less than the
    // tolerance, so a later link has to win by more than that to replace the one held.
    const Case cases[] = {
        {"tops differ by under the tolerance: the smaller left wins", At(50, 10.000000005), At(20, 10), "second"},
        {"the smaller left wins also when seen first", At(20, 10), At(50, 10.000000005), "first"},
        {"tops differ by more than the tolerance: the top decides", At(50, 10), At(20, 10.00000002), "first"},
        {"exactly equal positions keep the one seen first", At(20, 10), At(20, 10), "first"},
        {"lefts within the tolerance are a full tie", At(20.000000005, 10), At(20, 10), "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkPositionEntry entry;
        const dbLinkRec first = Link("first"), second = Link("second");
        // The order of the two offers is part of the test, since a full tie goes to the link
        // offered first.
        ASSERT_TRUE(OfferLinkPosition(&entry, &record, c.first, &first));
        ASSERT_TRUE(OfferLinkPosition(&entry, &record, c.second, &second));
        EXPECT_EQ(Pick(entry, 0, 0), c.expected);
    }
}

TEST(FirstOnLinkTrackerTest, EverySlotOfANewKeyEntryTakesItsFirstCandidate) {
    // Positions far beyond any page still beat a fresh slot in every direction.
    const PMRect places[] = {At(0, 0), At(-99999, -99999), At(99999, 99999), At(99999, -99999)};
    for (const PMRect& place : places) {
        LinkPositionEntry entry;
        const ExtractionRecord record = Record("Price");
        const dbLinkRec link = Link("only");
        ASSERT_TRUE(OfferLinkPosition(&entry, &record, place, &link));
        // Half the orders look for the smallest coordinate and half for the largest, so a slot
        // that started from some fixed limit instead of being marked unused would lose to one of
        // these places.
        for (int32 slot = 0; slot < kFirstOnRuleCount; ++slot) {
            EXPECT_EQ(Key(entry.keyEntries[0].slots[slot].link), "only") << "slot " << slot;
            EXPECT_EQ(entry.keyEntries[0].slots[slot].bounds.Left(), place.Left());
        }
    }
}

TEST(FirstOnLinkTrackerTest, SlotsHoldACopyWithoutTheAuxiliaryKeyHandle) {
    LinkPositionEntry entry;
    const ExtractionRecord record = Record("Price");
    dbLinkRec link = Link("k");
    // Any non-null value will do here, so the link's own address serves as the handle.
    MemoryHandle notOwned = reinterpret_cast<MemoryHandle>(&link);  // never freed: only its clearing is checked
    link.auxiliaryKeys = notOwned;
    ASSERT_TRUE(OfferLinkPosition(&entry, &record, At(1, 1), &link));
    EXPECT_EQ(entry.keyEntries[0].slots[0].link.auxiliaryKeys, nullptr);
    // The clearing must happen on the slot's copy: the caller still holds its handle, and the slot
    // must not share it.
    EXPECT_EQ(link.auxiliaryKeys, notOwned);
}

TEST(FirstOnLinkTrackerTest, OnlyLinksWithAnExtractionRecordAndNoFirstOnKindAreCandidates) {
    const ExtractionRecord plain = Record("A", 0), other = Record("B", 3), onPage = Record("C", kFirstOnKindPage),
                           onSpread = Record("D", kFirstOnKindSpread);
    EXPECT_TRUE(IsFirstOnCandidate(&plain));
    // Kind 3 is not zero and still qualifies, so the rule excludes the page and spread kinds by
    // name rather than every non-zero kind. A null record stands for a link whose extraction
    // record was not found.
    EXPECT_TRUE(IsFirstOnCandidate(&other));
    EXPECT_FALSE(IsFirstOnCandidate(&onPage));
    EXPECT_FALSE(IsFirstOnCandidate(&onSpread));
    EXPECT_FALSE(IsFirstOnCandidate(nullptr));
}

TEST(FirstOnLinkTrackerTest, LookupsByValueAndAcrossKeyEntries) {
    LinkPositionEntry entry;
    const ExtractionRecord price = Record("Price"), name = Record("Name"), pri = Record("Pri");
    const dbLinkRec top = Link("name-top"), below = Link("price-below"), third = Link("pri");
    ASSERT_TRUE(OfferLinkPosition(&entry, &name, At(10, 10), &top));
    ASSERT_TRUE(OfferLinkPosition(&entry, &price, At(10, 300), &below));
    // This box equals the one of "name-top", so only the order of the key entries can separate the
    // two.
    ASSERT_TRUE(OfferLinkPosition(&entry, &pri, At(10, 10), &third));
    // Without a value the first on the page wins over all key entries; a tie keeps the earlier entry.
    EXPECT_EQ(Pick(entry, 0, 0), "name-top");
    // Type 2 with axis 0 takes the largest top: 300 beats the two tops of 10.
    EXPECT_EQ(Pick(entry, 2, 0), "price-below");
    // With a value, that record's entry though another comes first; whole names only.
    EXPECT_EQ(Pick(entry, 0, 0, "Price"), "price-below");
    // "Pric" lies between the stored names "Pri" and "Price", so a prefix match in either
    // direction would wrongly find something. The next lookup shows that case counts too.
    EXPECT_EQ(Pick(entry, 0, 0, "Pric"), "<none>");
    EXPECT_EQ(Pick(entry, 0, 0, "price"), "<none>");
    EXPECT_EQ(Pick(entry, 0, 0, ""), "name-top") << "an empty value is no value";
}

TEST(FirstOnLinkTrackerTest, AnEmptyEntryAndOrdersOutsideTheEightSlotsFindNothing) {
    LinkPositionEntry empty;
    EXPECT_EQ(Pick(empty, 0, 0), "<none>");
    EXPECT_EQ(Pick(empty, 0, 0, "Price"), "<none>");

    LinkPositionEntry entry;
    const ExtractionRecord record = Record("Price");
    const dbLinkRec link = Link("k");
    ASSERT_TRUE(OfferLinkPosition(&entry, &record, At(1, 1), &link));
    const struct { int32 type, axis; } bad[] = {{-1, 0}, {4, 0}, {3, 2}, {0, -1}, {32767, 1}};
    for (const auto& b : bad) {
        SCOPED_TRACE(testing::Message() << "type " << b.type << " axis " << b.axis);
        EXPECT_EQ(FirstOnRuleSlot(b.type, b.axis), -1);
        EXPECT_EQ(Pick(entry, b.type, b.axis), "<none>");
        EXPECT_EQ(Pick(entry, b.type, b.axis, "Price"), "<none>");
    }
    // The last valid order, 3 x 2 + 1 = 7, guards the upper bound against being one too strict.
    EXPECT_EQ(FirstOnRuleSlot(3, 1), 7);
    EXPECT_EQ(Pick(entry, 3, 1), "k");
}

TEST(FirstOnLinkTrackerTest, KeyEntriesAreFoundByTheWholeName) {
    std::vector<LinkKeyEntry> entries;
    const ExtractionRecord a = Record("Price"), b = Record("Price2"), again = Record("Price");
    LinkKeyEntry* first = nullptr;
    LinkKeyEntry* second = nullptr;
    LinkKeyEntry* third = nullptr;
    ASSERT_TRUE(FindOrAddKeyEntry(&entries, &a, &first));
    ASSERT_TRUE(FindOrAddKeyEntry(&entries, &b, &second));
    // The results point into the vector, and adding an entry may move its elements. Hence first
    // and second are not read after later calls, and only third, from the latest call, is compared
    // with an element's address.
    ASSERT_TRUE(FindOrAddKeyEntry(&entries, &again, &third));
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(third, &entries[0]);
    EXPECT_FALSE(FindOrAddKeyEntry(&entries, nullptr, &third));
}

TEST(FirstOnLinkTrackerTest, KeyListsCompareWholeKeysBetweenSeparators) {
    struct Case {
        const char* name;
        const char* list;
        const char* separator;
        const char* key;
        bool allowDuplicates;
        const char* expected;
    };
    // A plain substring search would fail the first case, because "12" occurs inside "123". With
    // the two-character separator, "1, 12" splits into "1" and "12"; "2" equals neither, so the
    // list becomes "1, 12, 2". With an empty separator nothing is split, and "12" is joined
    // straight onto "123" as "12312".
    const Case cases[] = {
        {"a key that is part of a listed key is added", "123", ",", "12", false, "123,12"},
        {"a key containing a listed key is added", "12", ",", "123", false, "12,123"},
        {"a listed key is skipped", "7,12,9", ",", "12", false, "7,12,9"},
        {"the last piece is compared whole", "7,12", ",", "12", false, "7,12"},
        {"an empty piece matches an empty key", "7,", ",", "", false, "7,"},
        {"duplicates allowed append anyway", "12", ",", "12", true, "12,12"},
        {"the first key takes no separator", "", ", ", "12", false, "12"},
        {"a separator of several characters", "1, 12", ", ", "2", false, "1, 12, 2"},
        {"an empty separator counts the list as one piece", "123", "", "12", false, "12312"},
        {"an empty separator, the same key", "12", "", "12", false, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PMString list(c.list);
        AppendLinkKey(&list, PMString(c.separator), PMString(c.key), c.allowDuplicates);
        EXPECT_EQ(list.GetUTF8String(), c.expected);
    }
}

}  // namespace
