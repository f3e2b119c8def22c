// The link records of text tags read through the session's data tag manager: the next and the
// previous tag run's link from a position, tags without a block or of the other product mode, a
// damaged record, and a story without tags.
#include "model/DataTagAttrTestSupport.h"

#include "DataTagManager.h"
#include "EngineState.h"
#include "ISession.h"
#include "LinkRecordForm.h"
#include "MemoryShims.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "RequestRecords.h"
#include "TextLinkRecord.h"

#include <cstring>
#include <string>

namespace {

constexpr int16 kNotFound = kTextLinkNotFound;  // -1 as a signed status
static_assert(kNotFound == -1, "the cases below spell it -1");

class TextLinkRecordTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        InitTagStamps();
    }
    void TearDown() override {
        gEngineState.ProductMode = kProductModeMerge;
        DataTagFixture::TearDown();
    }

    // Switches the product mode of the data-merge plug-in (which serves the tag manager) through
    // its module request, and of this program's engine, which reads the links.
    void SelectMode(int16 mode) {
        alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
        std::vector<unsigned char> args(LargeRequestArgs::kSize, 0);
        TGPXModuleRequest request(kModuleAbsentResult,
                                  mode == kProductModeCatalog ? kReqSelectCatalogMode : kReqSelectMergeMode, status,
                                  args.data());
        InterfacePtr<IModuleInterface> module(GetExecutionContextSession(), IID_ITGPXPLEXORAMODULE);
        ASSERT_TRUE(module);
        module->HandleRequest(request.Bytes());
        ASSERT_EQ(RecordBytes::Get<int32>(status, ModuleStatusRecord::kStatus), 0);
        gEngineState.ProductMode = mode;
    }

    // Tags [start, start + length) of `story` with a link whose search key is `key`.
    void TagWithLink(const UIDRef& story, int32 start, int32 length, const std::string& key) {
        dbLinkRec link;
        std::memset(&link, 0, sizeof link);
        link.searchKey[0] = static_cast<unsigned char>(key.size());
        std::memcpy(link.searchKey + 1, key.data(), key.size());
        void* block = nullptr;
        ASSERT_EQ(SerializeLinkRecord(&link, &block, 0), 0);
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, gEngineState.ProductMode);
        InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
        ASSERT_TRUE(manager);
        ASSERT_EQ(manager->ApplyTagToText(Model(story), names, block, start, length), kSuccess);
    }

    // "status start length key foundFlag" of the next or previous link from (start, length).
    std::string Read(const UIDRef& story, bool next, int32 start, int32 length) const {
        dbLinkRec link;
        std::memset(&link, 0, sizeof link);
        link.foundFlag = 7;
        int32 outStart = 99, outLength = 99;
        InterfacePtr<ITextModel> model = Model(story);
        const int16 status = next ? GetNextTextLinkInStory(model, start, length, &link, &outStart, &outLength)
                                  : GetPreviousTextLinkInStory(model, start, length, &link, &outStart, &outLength);
        const std::string key(reinterpret_cast<const char*>(link.searchKey + 1), link.searchKey[0]);
        return std::to_string(status) + " " + std::to_string(outStart) + " " + std::to_string(outLength) + " " +
               (key.empty() ? "-" : key) + " " + std::to_string(link.foundFlag);
    }
};

TEST_F(TextLinkRecordTest, TheNextAndPreviousLinksOfAStory) {
    const UIDRef story = NewStory("aaa bbb ccc");
    TagWithLink(story, 0, 3, "SKU");
    TagWithLink(story, 4, 3, "Price");
    TagWithLink(story, 8, 3, "Name");  // the story's last three characters: the return is not tagged

    struct Case {
        bool next;
        int32 start, length;
        const char* expected;
    } cases[] = {
        {true, 0, 0, "0 0 3 SKU 0"},       // at a run's start with length 0: that run
        {true, 0, 1, "0 4 3 Price 0"},     // with a length: the one after it
        {true, 3, 0, "0 4 3 Price 0"},     // from untagged text: the first run after
        {true, 9, 0, "-1 -1 -1 - -1"},     // inside the last run: none after it (0xFFFF)
        {false, 5, 0, "0 0 3 SKU 0"},      // inside a run: the one before it
        {false, 7, 0, "0 4 3 Price 0"},    // from untagged text: the nearest before
        {false, 11, 0, "0 8 3 Name 0"},    // from the closing return
        {false, 1, 0, "0 0 3 SKU 0"},      // inside the story's first run: that run, nothing is before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.next ? "next " : "previous ") + std::to_string(c.start) + "," +
                     std::to_string(c.length));
        EXPECT_EQ(Read(story, c.next, c.start, c.length), c.expected);
    }
}

TEST_F(TextLinkRecordTest, TagsWithoutABlockOrOfTheOtherModeHaveNoLinkAndADamagedOneIsTold) {
    const UIDRef story = NewStory("aaa bbb ccc ddd");
    // A merge-mode tag without a block, a catalog-mode tag with a link, a damaged link record
    // (an entry of length 0).
    InterfacePtr<ITGPXDataTagTextAttr> bare = NewTag(kTGPXDataTagTextAttrBoss, "Plexora", 1);
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 3, bare), kSuccess);
    SelectMode(kProductModeCatalog);
    TagWithLink(story, 4, 3, "Other");
    SelectMode(kProductModeMerge);
    InterfacePtr<ITGPXDataTagTextAttr> damaged =
        NewTag(kTGPXDataTagTextAttrBoss, "Plexora", 2, "00 00 00 0C 00 01 00 00 00 00 05 6B");
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 8, 3, damaged), kSuccess);

    const std::string none = std::to_string(kNotFound);
    EXPECT_EQ(Read(story, true, 0, 0), none + " 0 3 - -1");
    // The catalog tag is passed over in merge mode: the next merge tag is the damaged one.
    EXPECT_EQ(Read(story, true, 0, 1), std::to_string(kLinkRecordBadEntry) + " 8 3 - -1");
    SelectMode(kProductModeCatalog);
    EXPECT_EQ(Read(story, false, 12, 0), "0 4 3 Other 0");
    EXPECT_EQ(Read(story, true, 0, 0), "0 4 3 Other 0");
}

TEST_F(TextLinkRecordTest, AStoryWithoutTagsOrWithoutAModelHasNoLink) {
    const UIDRef story = NewStory("plain");
    const std::string none = std::to_string(kNotFound) + " -1 -1 - -1";
    EXPECT_EQ(Read(story, true, 0, 0), none);
    EXPECT_EQ(Read(story, false, 5, 0), none);
    dbLinkRec link;
    std::memset(&link, 0, sizeof link);
    EXPECT_EQ(GetNextTextLinkInStory(nullptr, 0, 0, &link, nullptr, nullptr), kNotFound);
    EXPECT_EQ(link.foundFlag, -1);
    EXPECT_EQ(GetPreviousTextLinkInStory(Model(story), 0, 0, nullptr, nullptr, nullptr), kNotFound);
}

}  // namespace
