// The link record of a page item through the model plug-in's tag data as the host loads it: a
// link written and read back in each product mode, the other mode's data untouched, undo, an item
// without a record and a damaged record.
#include "host/document/LayoutFixture.h"

#include "EngineState.h"
#include "FrameLinkRecord.h"
#include "ItemDataBlocks.h"
#include "LinkRecordForm.h"
#include "MemoryShims.h"
#include "TagBlocks.h"

#include <cstring>
#include <string>

namespace {

class FrameLinkRecordTest : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        fFrame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100), FrameContent::kGraphic);
        gEngineState.ProductMode = kProductModeMerge;
    }
    void TearDown() override {
        gEngineState.ProductMode = kProductModeMerge;
        LayoutFixture::TearDown();
    }

    static dbLinkRec Link(const std::string& key, int16 kind = 0) {
        dbLinkRec link;
        std::memset(&link, 0, sizeof link);
        link.linkKind = kind;
        link.searchKey[0] = static_cast<unsigned char>(key.size());
        std::memcpy(link.searchKey + 1, key.data(), key.size());
        return link;
    }
    static std::string Key(const dbLinkRec& link) {
        return std::string(reinterpret_cast<const char*>(link.searchKey + 1), link.searchKey[0]);
    }
    bool HasRecord(int16 mode) const {
        void* block = nullptr;
        const bool found = GetItemDataBlock(fFrame, kItemDataPageItem, kFrameLinkTagKey, &block, nullptr, mode);
        FreeMemoryBlock(block);
        return found;
    }

    UIDRef fFrame;
};

TEST_F(FrameLinkRecordTest, ALinkIsStoredWithTheItemInTheCurrentModeAndReadBack) {
    dbLinkRec read = Link("stale", 2);
    read.foundFlag = 0;
    EXPECT_EQ(ReadFrameLinkRecord(fFrame, &read, 0), 0) << "no record is no error";
    EXPECT_EQ(read.foundFlag, -1);

    for (int16 mode : {kProductModeMerge, kProductModeCatalog}) {
        SCOPED_TRACE(mode);
        gEngineState.ProductMode = mode;
        const dbLinkRec link = Link(mode == kProductModeMerge ? "SKU" : "Price", 2);
        EXPECT_EQ(WriteFrameLinkRecord(fFrame, &link, 0), 0);
        dbLinkRec back = Link("");
        ASSERT_EQ(ReadFrameLinkRecord(fFrame, &back, 0), 0);
        EXPECT_EQ(back.foundFlag, 0);
        EXPECT_EQ(back.linkKind, 2);
        EXPECT_EQ(Key(back), mode == kProductModeMerge ? "SKU" : "Price");
    }
    // Each mode kept its own link.
    gEngineState.ProductMode = kProductModeMerge;
    dbLinkRec merge = Link("");
    ASSERT_EQ(ReadFrameLinkRecord(fFrame, &merge, 0), 0);
    EXPECT_EQ(Key(merge), "SKU");

    // The catalog write is one undo step; undone, catalog mode finds no link again.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_FALSE(HasRecord(kProductModeCatalog));
    EXPECT_TRUE(HasRecord(kProductModeMerge));

    // A running status comes back unchanged and nothing is read or written.
    dbLinkRec untouched = Link("x");
    untouched.foundFlag = 5;
    EXPECT_EQ(ReadFrameLinkRecord(fFrame, &untouched, 42), 42);
    EXPECT_EQ(untouched.foundFlag, 5);
    EXPECT_EQ(WriteFrameLinkRecord(fFrame, &untouched, 42), 42);
}

TEST_F(FrameLinkRecordTest, ADamagedRecordOrAnItemWithoutTagDataIsReported) {
    // A record whose entry runs past its total length.
    const char bytes[] = "\x00\x00\x00\x0A\x00\x01\x00\x00\x00\x09";
    void* damaged = AllocateMemoryBlock(10);
    std::memcpy(damaged, bytes, 10);
    ASSERT_TRUE(SetItemDataBlock(fFrame, kItemDataPageItem, kFrameLinkTagKey, damaged, 10, kProductModeMerge));
    dbLinkRec read = Link("");
    EXPECT_EQ(ReadFrameLinkRecord(fFrame, &read, 0), kLinkRecordBadEntry);
    EXPECT_EQ(read.foundFlag, -1);

    // A page (no page item tag data) takes no link.
    const dbLinkRec link = Link("SKU");
    EXPECT_EQ(WriteFrameLinkRecord(Page(0), &link, 0), kFrameLinkNotStored);
    EXPECT_EQ(WriteFrameLinkRecord(fFrame, nullptr, 0), kFrameLinkNotStored);
}

}  // namespace
