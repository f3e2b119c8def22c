// A field value between fetch and placing: the link's prefix and suffix (also when memory runs
// out), and the labels of a frame's data frame as the frame-tagging plug-in answers them (a
// stand-in module under "ZazG"), including blocks that do not hold what they state.
#include "../../data/RecordDefinition.h"
#include "CAlert.h"
#include "FrameTaggingClient.h"
#include "HostFixture.h"
#include "LinkFieldData.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "TestHelpers.h"
#include "../host/testplugin/TestOutsideModules.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using testing_helpers::P;

namespace {

class LinkFieldDataTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override {
        return {VRQ_PLUGINS_DIR, std::string(VRQ_TEST_PLUGINS_DIR) + "/outside"};
    }
    void SetUp() override {
        HostFixture::SetUp();
        MainPrefs.Clear();
        AlertLog::Clear();
        fExtraction = std::make_unique<ExtractionRecord>();
        fExtraction->prefixFlag = 1;
        std::memcpy(fExtraction->prefix, P("$").bytes, 2);
        fExtraction->suffixFlag = 1;
        std::memcpy(fExtraction->suffix, P(" net").bytes, 5);
        fExtraction->importFilter = 3;
    }
    void TearDown() override {
        ::unsetenv("VRQ_MEMORY_FAULT");
        HostFixture::TearDown();
    }

    struct Applied {
        int16 result;
        std::string value;
        int16 importFilter;
    };
    // Runs ApplyLinkPrefixSuffix on `value` in a memory block; the block is freed afterwards.
    Applied Apply(const std::string& value, const ExtractionRecord* extraction, const StyleRecord* style, int16 utf8,
                  int16 outcome) {
        void* data = AllocateMemoryBlock(static_cast<int32>(value.size()));
        EXPECT_NE(data, nullptr);
        std::memcpy(data, value.data(), value.size());
        int32 length = static_cast<int32>(value.size());
        int16 filter = -1;
        Applied applied{ApplyLinkPrefixSuffix(extraction, style, utf8, &outcome, &data, &length, UIDRef(), 1, &filter,
                                              0, 0, 0),
                        "", filter};
        applied.value.assign(static_cast<const char*>(data), static_cast<size_t>(length));
        EXPECT_EQ(GetMemoryBlockSize(data), length) << "the new block has the value's exact length";
        FreeMemoryBlock(data);
        return applied;
    }

    InterfacePtr<ITestOutsideModules> Modules() const { return InterfacePtr<ITestOutsideModules>(Session(), UseDefaultIID()); }

    // A data-frame values block: the header {total, format, kind, count} and the entries.
    static std::vector<uint8> ValuesBlock(const std::vector<std::pair<std::string, std::string>>& entries,
                                          int32 format = 1) {
        std::vector<uint8> bytes(16, 0);
        const auto put = [&bytes](size_t at, int32 value) { std::memcpy(bytes.data() + at, &value, 4); };
        for (const auto& [label, value] : entries) {
            const size_t at = bytes.size();
            bytes.resize(at + 4);
            put(at, static_cast<int32>(label.size() + value.size() + 6));
            bytes.insert(bytes.end(), label.begin(), label.end());
            bytes.push_back(0);
            bytes.insert(bytes.end(), value.begin(), value.end());
            bytes.push_back(0);
        }
        put(0, static_cast<int32>(bytes.size()));
        put(4, format);
        put(12, static_cast<int32>(entries.size()));
        return bytes;
    }
    static void PutInt(std::vector<uint8>& bytes, size_t at, int32 value) { std::memcpy(bytes.data() + at, &value, 4); }

    // Collects the pairs of a block the module answers with `length`; the handle's strings.
    std::vector<std::string> Collect(const std::vector<uint8>& block, int32 length, int16* result) {
        Modules()->SetDataFrameValues(block, length);
        MemoryHandle handle = nullptr;
        *result = CollectFrameTagPairs(UIDRef(nullptr, UID(77)), &handle, 0);
        std::vector<std::string> strings;
        if (!handle) return strings;
        const auto* bytes = static_cast<const unsigned char*>(*handle);
        const int32 size = GetMemoryHandleSize(handle);
        for (int32 at = 0; at < size; at += 1 + bytes[at]) strings.emplace_back(reinterpret_cast<const char*>(bytes + at + 1), bytes[at]);
        FreeMemoryHandle(handle);
        return strings;
    }

    std::unique_ptr<ExtractionRecord> fExtraction;
};

using Strings = std::vector<std::string>;

// The data-frame type is the frame-tagging plug-in's answer for the item, 0 for an item it does not
// call a data frame. Reading a data frame's values hands its block back, freed here whatever the
// plug-in answered (the leak check at exit sees a block left over).
TEST_F(LinkFieldDataTest, DataFrameTypeAndValuesComeFromTheFrameTaggingPlugIn) {
    Modules()->MarkDataFrame(UID(77), 3);
    EXPECT_EQ(GetDataFrameType(UIDRef(nullptr, UID(77))), 3);
    EXPECT_EQ(GetDataFrameType(UIDRef(nullptr, UID(78))), 0);

    Modules()->SetDataFrameValues(ValuesBlock({{"v", "l"}}), 0);
    for (const int32 result : {0, 1}) {
        SCOPED_TRACE(result);
        Modules()->SetAnswer(kBrevoltReadDataFrameValuesOp, result, 0);
        Modules()->Log().clear();
        ReadDataFrameValues(UIDRef(nullptr, UID(77)));
        ASSERT_EQ(Modules()->Log().size(), 2u);
        EXPECT_EQ(Modules()->Log()[1], "ZazG values item 77 kind 0");
    }
}

}  // namespace

TEST_F(LinkFieldDataTest, PrefixAndSuffixGoAroundFoundDataOnly) {
    const auto style = std::make_unique<StyleRecord>();
    struct Case {
        const char* what;
        bool extraction, styled, affixWithStyle;
        int16 utf8, outcome;
        std::string value, want;
        int16 filter;
    };
    const std::vector<Case> cases = {
        {"found data", true, false, false, 0, 0, "12", "$12 net", 3},
        {"no data: only copied", true, false, false, 0, -3, "12", "12", 3},
        {"no match", true, false, false, 0, -2, "x", "x", 3},
        {"style record, preference off", true, true, false, 0, 0, "12", "12", 3},
        {"style record, preference on", true, true, true, 0, 0, "12", "$12 net", 3},
        {"no extraction record: copied", false, false, false, 0, 0, "12", "12", 0},
        {"empty value", true, false, false, 0, 0, "", "$ net", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainPrefs.Set(kPrefAffixWithStyleRecord, uint8(c.affixWithStyle));
        const Applied applied =
            Apply(c.value, c.extraction ? fExtraction.get() : nullptr, c.styled ? style.get() : nullptr, c.utf8, c.outcome);
        EXPECT_EQ(applied.result, 0);
        EXPECT_EQ(applied.value, c.want);
        EXPECT_EQ(applied.importFilter, c.filter);
    }

    // A UTF-8 value gets its prefix and suffix in UTF-8; a platform value keeps their bytes.
    std::memcpy(fExtraction->prefix, P("\xA3").bytes, 2);  // the pound sign in Windows-1252
    EXPECT_EQ(Apply("5", fExtraction.get(), nullptr, 1, 0).value, "\xC2\xA3" "5 net");
    EXPECT_EQ(Apply("5", fExtraction.get(), nullptr, 0, 0).value, "\xA3" "5 net");

    // Flags off: nothing added.
    fExtraction->prefixFlag = 0;
    fExtraction->suffixFlag = 0;
    EXPECT_EQ(Apply("12", fExtraction.get(), nullptr, 0, 0).value, "12");

    // A pending status comes back at once; no block is no work.
    void* data = nullptr;
    int32 length = 3;
    int16 filter = 9;
    EXPECT_EQ(ApplyLinkPrefixSuffix(fExtraction.get(), nullptr, 0, nullptr, &data, &length, UIDRef(), 1, &filter, 0, 0, 41), 41);
    EXPECT_EQ(filter, 9);
    EXPECT_EQ(ApplyLinkPrefixSuffix(fExtraction.get(), nullptr, 0, nullptr, &data, &length, UIDRef(), 1, &filter, 0, 0, 0), 0);
    EXPECT_EQ(length, 3);
}

// When the new block cannot be allocated the value is kept as it was, with its length.
TEST_F(LinkFieldDataTest, AFailedAllocationKeepsTheValue) {
    for (const bool withExtraction : {true, false}) {
        SCOPED_TRACE(withExtraction);
        void* data = AllocateMemoryBlock(2);
        ASSERT_NE(data, nullptr);
        std::memcpy(data, "12", 2);
        int32 length = 2;
        int16 filter = -1;
        ::setenv("VRQ_MEMORY_FAULT", "1", 1);
        const int16 result = ApplyLinkPrefixSuffix(withExtraction ? fExtraction.get() : nullptr, nullptr, 0, nullptr, &data,
                                                   &length, UIDRef(), 1, &filter, 0, 0, 0);
        ::unsetenv("VRQ_MEMORY_FAULT");
        EXPECT_EQ(result, kLinkValueMemoryError);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(length, 2);
        EXPECT_EQ(std::string(static_cast<const char*>(data), 2), "12");
        FreeMemoryBlock(data);
    }
}

TEST_F(LinkFieldDataTest, LabelsOfADataFrameArriveAsValueThenLabel) {
    Modules()->Log().clear();
    int16 result = -7;
    const std::vector<uint8> sizeXl = ValuesBlock({{"Size", "XL"}});
    EXPECT_EQ(Collect(sizeXl, int32(sizeXl.size()), &result), (Strings{"XL", "Size"}));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Modules()->Log(), (Strings{"ZazG 1353 preset -1018 args none extra 584,592,600,608", "ZazG values item 77 kind 0"}));

    const std::vector<uint8> two = ValuesBlock({{"Size", "XL"}, {"", "red"}, {std::string(300, 'L'), ""}});
    EXPECT_EQ(Collect(two, int32(two.size()), &result), (Strings{"XL", "Size", "red", "", "", std::string(255, 'L')}));
    EXPECT_EQ(result, 0);

    // A header alone, another format, or no block at all: nothing, and no complaint.
    const std::vector<uint8> header = ValuesBlock({});
    EXPECT_EQ(Collect(header, 16, &result), Strings{});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Collect(ValuesBlock({{"Size", "XL"}}, 2), int32(sizeXl.size()), &result), Strings{});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Collect({}, 0, &result), Strings{});
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(AlertLog::Entries().empty());

    // A pending status is returned before anything is asked.
    Modules()->Log().clear();
    MemoryHandle handle = nullptr;
    EXPECT_EQ(CollectFrameTagPairs(UIDRef(nullptr, UID(77)), &handle, 5), 5);
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(Modules()->Log().empty());
}

// Each bound of the block at its edge: read nothing past the block, append nothing from a block
// that does not hold what it states, and tell the user once.
TEST_F(LinkFieldDataTest, DamagedValueBlocksAreNotRead) {
    const std::vector<uint8> good = ValuesBlock({{"Size", "XL"}, {"Colour", "red"}});
    const int32 size = static_cast<int32>(good.size());
    const int32 second = 16 + 4 + 4 + 1 + 2 + 1;  // where the second entry starts
    struct Case {
        const char* what;
        std::vector<uint8> block;
        int32 length;
    };
    std::vector<Case> cases;
    const auto with = [&good](size_t at, int32 value) {
        std::vector<uint8> bytes = good;
        PutInt(bytes, at, value);
        return bytes;
    };
    cases.push_back({"stated total one byte past the block", with(0, size + 1), size});
    cases.push_back({"stated total one byte short of the entries", with(0, size - 1), size});
    cases.push_back({"length handed back one byte short", good, size - 1});
    cases.push_back({"one entry more than the block holds", with(12, 3), size});
    cases.push_back({"one entry fewer than the block holds", with(12, 1), size});
    cases.push_back({"negative entry count", with(12, -1), size});
    cases.push_back({"first entry one byte too long", with(16, 13), size});
    cases.push_back({"first entry one byte too short", with(16, 11), size});
    cases.push_back({"last entry one byte past the block", with(second, 16), size});
    cases.push_back({"entry size below its own word", with(16, 3), size});
    std::vector<uint8> unterminated = good;
    unterminated[size - 1] = 'x';
    cases.push_back({"last value without its terminator", unterminated, size});
    std::vector<uint8> shortBlock(good.begin(), good.begin() + 15);
    cases.push_back({"a block shorter than its header", shortBlock, 15});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlertLog::Clear();
        int16 result = 0;
        EXPECT_EQ(Collect(c.block, c.length, &result), Strings{});
        EXPECT_EQ(result, kDataFrameValuesDamaged);
        ASSERT_EQ(AlertLog::Entries().size(), 1u);
        EXPECT_EQ(AlertLog::Entries()[0].text,
                  "The frame-tagging plug-in answered damaged data-frame values. The frame's labels were not read.");
    }
    // The good block itself reads.
    int16 result = -1;
    EXPECT_EQ(Collect(good, size, &result), (Strings{"XL", "Size", "red", "Colour"}));
    EXPECT_EQ(result, 0);
}
