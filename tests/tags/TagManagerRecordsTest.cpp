// The data tag manager's page-item records as the host keeps them: the link record ("AQMp") and
// the chart tag ("AQMq") in the current mode's tag data, the action-frame records ("zazP") in
// merge-mode tag data in both modes, each one undoable set-data command; removal stores no data,
// and a damaged stored tag block is refused and kept.
#include "host/document/LayoutFixture.h"

#include "DataTagManager.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "FrameTagData.h"
#include "ICommand.h"
#include "ItemDataBlocks.h"
#include "MemoryShims.h"
#include "TagBlocks.h"
#include "TestHelpers.h"

#include <cstring>
#include <string>

namespace {

void* Block(const std::string& bytes) {
    void* block = AllocateMemoryBlock(static_cast<int32>(bytes.size()));
    if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

std::string Text(void* block) {
    if (!block) return "absent";
    const std::string text(static_cast<const char*>(block), static_cast<size_t>(GetMemoryBlockSize(block)));
    FreeMemoryBlock(block);
    return text;
}

class TagManagerRecordsTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR}; }
    void SetUp() override {
        LayoutFixture::SetUp();
        fFrame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100), FrameContent::kGraphic);
    }
    void TearDown() override {
        gEngineState.ProductMode = kProductModeMerge;
        LayoutFixture::TearDown();
    }

    // The record of `key` in the tag data of `mode`, read past the manager.
    std::string Stored(uint32 key, int16 mode) const {
        void* block = nullptr;
        if (!GetItemDataBlock(fFrame, kItemDataPageItem, key, &block, nullptr, mode)) return "absent";
        return Text(block);
    }

    TGPXDataTagManager fManager{nullptr};  // stateless: used without a boss of its own
    UIDRef fFrame;
};

TEST_F(TagManagerRecordsTest, RecordsGoIntoTheirModesTagDataOneUndoStepEach) {
    using Set = int16 (TGPXDataTagManager::*)(const UIDRef&, void*) const;
    using Get = int16 (TGPXDataTagManager::*)(const UIDRef&, void**) const;
    using Remove = int16 (TGPXDataTagManager::*)(const UIDRef&) const;
    struct Record {
        const char* name;
        uint32 key;
        Set set;
        Get get;
        Remove remove;
        bool alwaysMerge;
    };
    const Record records[] = {
        {"link", kFrameLinkTagKey, &TGPXDataTagManager::SetLinkRecordBlock, &TGPXDataTagManager::GetLinkRecordBlock,
         &TGPXDataTagManager::RemoveLinkRecordBlock, false},
        {"chart", kChartTagKey, &TGPXDataTagManager::SetChartTagBlock, &TGPXDataTagManager::GetChartTagBlock,
         &TGPXDataTagManager::RemoveChartTagBlock, false},
        {"action", kActionFrameTagKey, &TGPXDataTagManager::SetActionRecordsBlock,
         &TGPXDataTagManager::GetActionRecordsBlock, &TGPXDataTagManager::RemoveActionRecordsBlock, true},
    };
    for (int16 mode : {kProductModeMerge, kProductModeCatalog}) {
        gEngineState.ProductMode = mode;
        for (const Record& r : records) {
            SCOPED_TRACE(std::string(r.name) + " in mode " + std::to_string(mode));
            const int16 into = r.alwaysMerge ? kProductModeMerge : mode;
            const int16 other = into == kProductModeMerge ? kProductModeCatalog : kProductModeMerge;
            const size_t steps = UndoManager::UndoNames(fDB).size();

            ASSERT_EQ((fManager.*r.set)(fFrame, Block(r.name)), 0);
            EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
            EXPECT_EQ(Stored(r.key, into), r.name);
            EXPECT_EQ(Stored(r.key, other), "absent");
            void* copy = nullptr;
            EXPECT_EQ((fManager.*r.get)(fFrame, &copy), 0);
            EXPECT_EQ(Text(copy), r.name);

            ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
            EXPECT_EQ(Stored(r.key, into), "absent");
            ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
            EXPECT_EQ(Stored(r.key, into), r.name);

            // Removal stores no data: the record is gone, not kept empty.
            ASSERT_EQ((fManager.*r.remove)(fFrame), 0);
            EXPECT_EQ(Stored(r.key, into), "absent");
            copy = reinterpret_cast<void*>(1);
            const int16 found = (fManager.*r.get)(fFrame, &copy);
            EXPECT_EQ(found, r.alwaysMerge ? 0 : 1);  // the action records' get always answers 0
            EXPECT_EQ(copy, nullptr);
        }
    }
}

TEST_F(TagManagerRecordsTest, AFailingCommandOrADamagedTagBlockIsReportedAndChangesNothing) {
    ASSERT_EQ(fManager.SetLinkRecordBlock(fFrame, Block("link")), 0);
    const size_t steps = UndoManager::UndoNames(fDB).size();

    ErrorUtils::PMSetGlobalErrorCode(kFailure);
    const int16 done = fManager.SetChartTagBlock(fFrame, Block("chart"));
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Stored(kChartTagKey, kProductModeMerge), "absent");

    // A tag block one byte longer than its header says is not edited: its records stay.
    InterfacePtr<ITGPXFrameTagData> data(fFrame, FrameTagDataIID(kFrameTagMergeMode));
    ASSERT_TRUE(data);
    const int32 size = data->GetBlockLength();
    std::string damaged(static_cast<const char*>(data->GetBlock()), static_cast<size_t>(size));
    damaged += "X";
    void* bytes = Block(damaged);
    ASSERT_EQ(InSequence([&] { data->SetBlock(bytes); }), kSuccess);
    const size_t damagedSteps = UndoManager::UndoNames(fDB).size();
    EXPECT_EQ(fManager.SetChartTagBlock(fFrame, Block("chart")), 1);
    EXPECT_EQ(fManager.RemoveLinkRecordBlock(fFrame), 1);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), damagedSteps);
    ASSERT_EQ(data->GetBlockLength(), size + 1);
    EXPECT_EQ(std::string(static_cast<const char*>(data->GetBlock()), static_cast<size_t>(size + 1)), damaged);
    EXPECT_GT(damagedSteps, steps);

    // An object without tag data cannot keep records.
    EXPECT_EQ(fManager.SetLinkRecordBlock(UIDRef(fDB, fDoc->GetDocWorkSpace()), Block("link")), 1);
}

}  // namespace
