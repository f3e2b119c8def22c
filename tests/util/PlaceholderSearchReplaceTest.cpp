// Placeholder search and replace: the rules of the preferences' settings applied to a link record
// (its search key, its auxiliary keys, its names), each edit operation, and the bounds of the
// fields it writes.
#include "HostFixture.h"

#include "LinkRecord.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "PlaceholderSearchReplace.h"
#include "TestHelpers.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using testing_helpers::P;

namespace {

std::string Str(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void SetText(unsigned char* field, const std::string& text) {
    field[0] = static_cast<unsigned char>(text.size());
    std::memcpy(field + 1, text.data(), text.size());
}

class PlaceholderSearchReplaceTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
    void SetUp() override {
        HostFixture::SetUp();
        MainPrefs.Zero(kPrefSearchReplace);
        MainPrefs.Set(kPrefSearchReplaceCaseFlag, uint8(1));
        std::memset(&fLink, 0, sizeof fLink);
    }
    void TearDown() override {
        if (fLink.auxiliaryKeys) FreeMemoryHandle(fLink.auxiliaryKeys);
        MainPrefs.Zero(kPrefSearchReplace);
        HostFixture::TearDown();
    }
    void KeyRule(const char* find, int16 operation, const char* replacement) {
        MainPrefs.Set(kPrefSearchKeyRuleEnabled, uint8(1));
        MainPrefs.SetText(kPrefSearchKeyRuleFind, find);
        MainPrefs.Set(kPrefSearchKeyRuleOperation, operation);
        MainPrefs.SetText(kPrefSearchKeyRuleReplacement, replacement);
    }
    // The auxiliary-key block as bytes.
    std::string AuxiliaryBytes() const {
        return std::string(static_cast<const char*>(*fLink.auxiliaryKeys),
                           static_cast<std::size_t>(GetMemoryHandleSize(fLink.auxiliaryKeys)));
    }
    void SetAuxiliaryBytes(const std::string& bytes) {
        fLink.auxiliaryKeys = AllocateMemoryHandle(static_cast<int32>(bytes.size()));
        ASSERT_NE(fLink.auxiliaryKeys, nullptr);
        std::memcpy(*fLink.auxiliaryKeys, bytes.data(), bytes.size());
    }
    std::vector<std::string> AuxiliaryKeys() const {
        std::vector<std::string> keys;
        const int32 size = GetMemoryHandleSize(fLink.auxiliaryKeys);
        const auto* bytes = static_cast<const unsigned char*>(*fLink.auxiliaryKeys);
        for (int32 at = 0; at < size; at += 1 + bytes[at]) keys.push_back(Str(bytes + at));
        return keys;
    }
    void SetAuxiliaryKeys(const std::vector<std::string>& keys) {
        std::string packed;
        for (const std::string& key : keys) packed += static_cast<char>(key.size()) + key;
        fLink.auxiliaryKeys = AllocateMemoryHandle(static_cast<int32>(packed.size()));
        ASSERT_NE(fLink.auxiliaryKeys, nullptr);
        std::memcpy(*fLink.auxiliaryKeys, packed.data(), packed.size());
    }
    dbLinkRec fLink;
};

// The search key rule: the case flag, "*", a find text equal to its replacement, and each edit.
TEST_F(PlaceholderSearchReplaceTest, TheSearchKeyRuleEditsMatchingKeys) {
    const struct {
        const char* key;
        const char* find;
        int16 operation;
        const char* replacement;
        bool withCase;
        const char* expected;
    } cases[] = {
        {"ABC-1", "abc-1", kEditReplace, "X", false, "X"},
        {"ABC-1", "abc-1", kEditReplace, "X", true, "ABC-1"},
        {"K", "*", kEditPrefix, "US-", true, "US-K"},
        {"US-K", "*", kEditRemovePrefix, "US-", true, "K"},
        {"UK-K", "*", kEditRemovePrefix, "US-", true, "UK-K"},
        {"K", "*", kEditAppend, "-9", true, "K-9"},
        {"K-9", "*", kEditRemoveSuffix, "-9", true, "K"},
        {"A-B C", "*", kEditRemoveChars, "- ", true, "ABC"},
        {"AbC", "*", kEditLowerCase, "x", true, "abc"},
        {"aBc", "*", kEditUpperCase, "x", true, "ABC"},
        {"K", "*", 0, "R", true, "R"},              // any other code replaces
        {"K", "K", kEditReplace, "K", true, "K"},   // find equals replacement: skipped
        {"K", "**", kEditReplace, "R", true, "K"},  // "*" only as the whole find text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.find + " " + std::to_string(c.operation));
        SetText(fLink.searchKey, c.key);
        KeyRule(c.find, c.operation, c.replacement);
        MainPrefs.Set(kPrefSearchReplaceCaseFlag, uint8(c.withCase));
        EXPECT_EQ(ApplyPlaceholderSearchReplace(&fLink), 0);
        EXPECT_EQ(Str(fLink.searchKey), c.expected);
    }
}

// A key that grows past 64 characters is cut to 64; a disabled rule changes nothing.
TEST_F(PlaceholderSearchReplaceTest, AGrownKeyIsCutToItsField) {
    SetText(fLink.searchKey, std::string(60, 'k'));
    KeyRule("*", kEditAppend, "12345");
    EXPECT_EQ(ApplyPlaceholderSearchReplace(&fLink), 0);
    EXPECT_EQ(Str(fLink.searchKey), std::string(60, 'k') + "1234");
    MainPrefs.Set(kPrefSearchKeyRuleEnabled, uint8(0));
    EXPECT_EQ(ApplyPlaceholderSearchReplace(&fLink), 0);
    EXPECT_EQ(fLink.searchKey[0], 64);
}

// The auxiliary key rule edits each matching key of the block in turn; the name rules compare
// without regard to case and replace.
TEST_F(PlaceholderSearchReplaceTest, AuxiliaryKeysAndNamesFollowTheirRules) {
    SetAuxiliaryKeys({"a", "b", "a"});
    MainPrefs.Set(kPrefAuxiliaryKeyRuleEnabled, uint8(1));
    MainPrefs.SetText(kPrefAuxiliaryKeyRuleFind, "a");
    MainPrefs.Set(kPrefAuxiliaryKeyRuleOperation, int16(kEditReplace));
    MainPrefs.SetText(kPrefAuxiliaryKeyRuleReplacement, "zz");
    SetText(fLink.extractionRecord, "Price");
    SetText(fLink.styleRecord, "Bold");
    SetText(fLink.searchCriteria, "ByKey");
    MainPrefs.Set(kPrefExtractionRecordRuleEnabled, uint8(1));
    MainPrefs.SetText(kPrefExtractionRecordRuleFind, "PRICE");
    MainPrefs.SetText(kPrefExtractionRecordRuleReplacement, "Cost");
    MainPrefs.Set(kPrefStyleRecordRuleEnabled, uint8(1));
    MainPrefs.SetText(kPrefStyleRecordRuleFind, "*");
    MainPrefs.SetText(kPrefStyleRecordRuleReplacement, "Plain");
    MainPrefs.Set(kPrefSearchCriteriaRuleEnabled, uint8(1));
    MainPrefs.SetText(kPrefSearchCriteriaRuleFind, "Other");
    MainPrefs.SetText(kPrefSearchCriteriaRuleReplacement, "X");

    EXPECT_EQ(ApplyPlaceholderSearchReplace(&fLink), 0);
    EXPECT_EQ(AuxiliaryKeys(), (std::vector<std::string>{"zz", "b", "zz"}));
    EXPECT_EQ(Str(fLink.extractionRecord), "Cost");
    EXPECT_EQ(Str(fLink.styleRecord), "Plain");
    EXPECT_EQ(Str(fLink.searchCriteria), "ByKey");
}

// The auxiliary keys are walked within their block: a length past its end ends the walk, and
// what lies from there on stays byte for byte; a block of one byte holds no key.
TEST_F(PlaceholderSearchReplaceTest, TheAuxiliaryKeyWalkStaysInsideItsBlock) {
    const struct {
        const char* name;
        std::string block;
        const char* find;
        int16 operation;
        std::string expected;
    } cases[] = {
        {"a damaged tail is kept", std::string("\1a\1b\x09xy", 7), "a", kEditReplace, std::string("\1z\1b\x09xy", 7)},
        {"a length one byte past the end", std::string("\1a\x02" "b", 4), "*", kEditReplace, std::string("\1z\x02" "b", 4)},
        {"the first length past the end", std::string("\x05" "abcd", 5), "*", kEditReplace, std::string("\x05" "abcd", 5)},
        {"a key that ends the block exactly", std::string("\1a\2bc", 5), "*", kEditReplace, std::string("\1z\1z", 4)},
        {"one byte: no key", std::string("\0", 1), "*", kEditPrefix, std::string("\0", 1)},
    };
    MainPrefs.Set(kPrefAuxiliaryKeyRuleEnabled, uint8(1));
    MainPrefs.SetText(kPrefAuxiliaryKeyRuleReplacement, "z");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetAuxiliaryBytes(c.block);
        MainPrefs.SetText(kPrefAuxiliaryKeyRuleFind, c.find);
        MainPrefs.Set(kPrefAuxiliaryKeyRuleOperation, c.operation);
        EXPECT_EQ(ApplyPlaceholderSearchReplace(&fLink), 0);
        EXPECT_EQ(AuxiliaryBytes(), c.expected);
        FreeMemoryHandle(fLink.auxiliaryKeys);
        fLink.auxiliaryKeys = nullptr;
    }
}

// A name is read within its 31-character field whatever its length byte says; a call without a
// link record answers -1.
TEST_F(PlaceholderSearchReplaceTest, ANameIsReadWithinItsField) {
    const std::string name(31, 'n');
    SetText(fLink.extractionRecord, name);
    fLink.extractionRecord[0] = 40;  // nine bytes past the field, into the style record's
    SetText(fLink.styleRecord, "Bold");
    MainPrefs.Set(kPrefExtractionRecordRuleEnabled, uint8(1));
    MainPrefs.SetText(kPrefExtractionRecordRuleFind, name.c_str());
    MainPrefs.SetText(kPrefExtractionRecordRuleReplacement, "Cost");
    EXPECT_EQ(ApplyPlaceholderSearchReplace(&fLink), 0);
    EXPECT_EQ(Str(fLink.extractionRecord), "Cost");
    EXPECT_EQ(Str(fLink.styleRecord), "Bold");
    EXPECT_EQ(ApplyPlaceholderSearchReplace(nullptr), kPlaceholderNoLink);
}

// ReplacePStrInList: the index reached, and nothing changed past the end or without a handle.
TEST_F(PlaceholderSearchReplaceTest, ReplacingOneStringOfAList) {
    SetAuxiliaryKeys({"one", "two"});
    EXPECT_EQ(ReplacePStrInList(&fLink.auxiliaryKeys, 1, P("2")), 1);
    EXPECT_EQ(AuxiliaryKeys(), (std::vector<std::string>{"one", "2"}));
    EXPECT_EQ(ReplacePStrInList(&fLink.auxiliaryKeys, 2, P("x")), 2);
    EXPECT_EQ(AuxiliaryKeys(), (std::vector<std::string>{"one", "2"}));
    MemoryHandle none = nullptr;
    EXPECT_EQ(ReplacePStrInList(&none, 0, P("x")), -1);
    EXPECT_EQ(ReplacePStrInList(&fLink.auxiliaryKeys, 0, nullptr), -1);

    // No memory for the new list: -1, the list and the caller's handle as they were.
    const MemoryHandle held = fLink.auxiliaryKeys;
    ::setenv("VRQ_MEMORY_FAULT", "1", 1);
    const int32 reached = ReplacePStrInList(&fLink.auxiliaryKeys, 0, P("uno"));
    ::unsetenv("VRQ_MEMORY_FAULT");
    EXPECT_EQ(reached, -1);
    EXPECT_EQ(fLink.auxiliaryKeys, held);
    EXPECT_EQ(AuxiliaryKeys(), (std::vector<std::string>{"one", "2"}));
}

}  // namespace
