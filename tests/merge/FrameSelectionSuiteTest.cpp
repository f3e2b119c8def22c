// The frame selection suite reached as palettes and requests reach it, through the selection
// manager of a session with the data-merge plug-ins loaded: the abstract suite with and without a
// layout selection, links, chart tags and action-frame records kept on the selected frames, the
// label of their tag data, the selection as frames, and the notice of a change to a selected
// frame's tag data.
#include "host/document/LayoutFixture.h"

#include "ChartTagRecords.h"
#include "DataTagManager.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "FrameSelectionSuite.h"
#include "FrameTagData.h"
#include "ISelectionManager.h"
#include "ItemDataBlocks.h"
#include "MemoryShims.h"
#include "PlacedFiles.h"
#include "TagBlocks.h"
#include "TextUtils.h"
#include "../tags/TagTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using testing_helpers::P;

class FrameSelectionSuiteTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        AlertLog::Clear();
        fA = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100), FrameContent::kGraphic);
        fB = LayoutUtils::CreateFrame(Page(0), PMRect(110, 10, 200, 100), FrameContent::kGraphic);
        fC = LayoutUtils::CreateFrame(Page(0), PMRect(210, 10, 300, 100), FrameContent::kGraphic);
        ASSERT_TRUE(fA.IsValid() && fB.IsValid() && fC.IsValid());
    }
    void TearDown() override {
        gEngineState.RunStatus = 0;
        LayoutFixture::TearDown();
    }

    static InterfacePtr<ITGPXSuiteFrame> Suite() {
        return InterfacePtr<ITGPXSuiteFrame>(GetSelectionManager(), IID_ITGPXSUITEFRAME);
    }
    static UIDList Selected() { return GetSelectionManager()->GetSelectedItems(); }
    // The layout selection as frames, as callers fill the list they hand to the slots.
    UIDList SelectedFrames(int16 keepGroups = 1) const {
        UIDList frames(fDB);
        EXPECT_EQ(Suite()->GetSelectedFrameList(frames, keepGroups), kSuccess);
        return frames;
    }
    static std::string Key(const dbLinkRec& link) {
        return std::string(reinterpret_cast<const char*>(link.searchKey) + 1, link.searchKey[0]);
    }
    static std::vector<unsigned char> ChartTag(const char* name) {
        std::vector<unsigned char> tag(ChartTagRecord::kSize, 0);
        std::memcpy(tag.data() + ChartTagRecord::kName, P(name), P(name)[0] + 1);
        return tag;
    }
    static int32 ChartTagFound(const std::vector<unsigned char>& tag) {
        int32 found = 0;
        std::memcpy(&found, tag.data() + ChartTagRecord::kFoundFlag, sizeof found);
        return found;
    }
    static ActionFrameAttrRec ActionRecord() {
        ActionFrameAttrRec record;
        record.critList.push_back({1, PMString(), 0});
        record.actionList.push_back({2, PMString(), 0});
        return record;
    }

    UIDRef fA, fB, fC;
};

// With text selected there is no frame suite: every slot does nothing, a status passed in comes
// back as it was, and the list a caller hands in stays.
TEST_F(FrameSelectionSuiteTest, WithoutALayoutSelectionEverySlotDoesNothing) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("Some text"));
    ASSERT_TRUE(GetSelectionManager()->SelectText(story, 0, 4));
    InterfacePtr<ITGPXSuiteFrame> suite = Suite();
    ASSERT_TRUE(suite);

    UIDList list = List({fA, fB});
    EXPECT_EQ(suite->GetSelectedFrameList(list, 1), kSuccess);
    EXPECT_EQ(list, List({fA, fB}));
    EXPECT_EQ(suite->HasFrameTagData(), 0);

    dbLinkRec link = tag_testing::MakeLink("k1", "Name");
    link.foundFlag = 5;
    ActionFrameAttrRec record = ActionRecord();
    for (int16 status : {int16(0), int16(7)}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(suite->ApplyLinkToFrames(List({fA}), 1, &link, status), status);
        EXPECT_EQ(suite->GetFrameLink(List({fA}), 1, &link, status), status);
        EXPECT_EQ(suite->ApplyActionFrameAttr(List({fA}), 1, &record, status), status);
        EXPECT_EQ(suite->PullFrames(List({fA}), 1, status), status);
    }
    EXPECT_EQ(link.foundFlag, 5);
    ActionFrameAttrRec read;
    EXPECT_EQ(ReadActionFrameAttr(fA, &read), 0);
    EXPECT_EQ(read.foundFlag, -1);
    EXPECT_EQ(GetSelectionManager()->GetSelectionKind(), SelectionKind::kText);
}

TEST_F(FrameSelectionSuiteTest, LinksAndChartTagsAreReadFromTheFirstItemThatHasOne) {
    ASSERT_TRUE(GetSelectionManager()->SelectPageItems(List({fA, fB, fC})));
    InterfacePtr<ITGPXSuiteFrame> suite = Suite();
    const dbLinkRec second = tag_testing::MakeLink("k2", "Name");
    const dbLinkRec third = tag_testing::MakeLink("k3", "Name");
    ASSERT_EQ(suite->ApplyLinkToFrames(List({fB}), 0, &second, 0), 0);
    ASSERT_EQ(suite->ApplyLinkToFrames(List({fC}), 0, &third, 0), 0);
    const std::vector<unsigned char> chart = ChartTag("Sales");
    ASSERT_EQ(suite->ApplyChartTag(List({fC}), 0, chart.data(), 0), 0);

    dbLinkRec link = tag_testing::MakeLink("", "");
    EXPECT_EQ(suite->GetFrameLink(SelectedFrames(), 0, &link, 0), 0);
    EXPECT_EQ(link.foundFlag, 0);
    EXPECT_EQ(Key(link), "k2");
    std::vector<unsigned char> tag(ChartTagRecord::kSize, 0);
    EXPECT_EQ(suite->GetChartTag(SelectedFrames(), 0, tag.data(), 0), 0);
    EXPECT_EQ(ChartTagFound(tag), 0);
    EXPECT_EQ(std::memcmp(tag.data() + ChartTagRecord::kName, chart.data() + ChartTagRecord::kName, 6), 0);

    // A running status comes back, nothing read.
    link.foundFlag = 3;
    EXPECT_EQ(suite->GetFrameLink(SelectedFrames(), 0, &link, 9), 9);
    EXPECT_EQ(link.foundFlag, 3);

    // Frames have no order: next and previous read nothing.
    EXPECT_EQ(suite->GetNextFrameLink(SelectedFrames(), 0, &link, 0), 0);
    EXPECT_EQ(link.foundFlag, -1);
    EXPECT_EQ(suite->GetPreviousChartTag(SelectedFrames(), 0, tag.data(), 0), 0);
    EXPECT_EQ(ChartTagFound(tag), -1);

    // Without any link: found flag -1, and the list is selected when asked.
    ASSERT_EQ(suite->RemoveFrameLinks(SelectedFrames(), 0, 0), 0);
    ASSERT_TRUE(GetSelectionManager()->SelectPageItems(List({fA})));
    EXPECT_EQ(suite->GetFrameLink(List({fB, fC}), 1, &link, 0), 0);
    EXPECT_EQ(link.foundFlag, -1);
    EXPECT_EQ(Selected(), List({fB, fC}));
}

// Only merge-mode tag data counts: an item whose catalog-mode data alone holds something is not
// tagged.
TEST_F(FrameSelectionSuiteTest, FrameTagDataIsTheMergeModeDataOfTheSelectedItems) {
    struct Case {
        const char* what;
        int16 mode;  // -1: no data
        int16 tagged;
    } const cases[] = {{"no data", -1, 0}, {"catalog data only", kFrameTagCatalogMode, 0},
                       {"merge data", kFrameTagMergeMode, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UIDRef item = LayoutUtils::CreateFrame(Page(0), PMRect(10, 150, 100, 250), FrameContent::kGraphic);
        if (c.mode >= 0) {
            void* block = AllocateMemoryBlock(4);
            std::memcpy(block, "link", 4);
            ASSERT_TRUE(SetItemDataBlock(item, kItemDataPageItem, kFrameLinkTagKey, block, 4, c.mode));
        }
        ASSERT_TRUE(GetSelectionManager()->SelectPageItems(UIDList(item)));
        EXPECT_EQ(Suite()->HasFrameTagData(), c.tagged);
        EXPECT_EQ(Suite()->CanSetFrameTagData(), c.tagged);
        EXPECT_EQ(Suite()->SetFrameTagData(PMString("Label")), c.tagged ? kSuccess : kFailure);
    }
}

// A label set on the selection changes only the label: the frames' links, chart tags and
// action-frame records survive it.
TEST_F(FrameSelectionSuiteTest, SettingTheLabelKeepsLinksChartTagsAndActionRecords) {
    ASSERT_TRUE(GetSelectionManager()->SelectPageItems(List({fA, fB})));
    InterfacePtr<ITGPXSuiteFrame> suite = Suite();
    const dbLinkRec link = tag_testing::MakeLink("k7", "Name");
    const std::vector<unsigned char> chart = ChartTag("Chart");
    ActionFrameAttrRec record = ActionRecord();
    ASSERT_EQ(suite->ApplyLinkToFrames(SelectedFrames(), 0, &link, 0), 0);
    ASSERT_EQ(suite->ApplyChartTag(SelectedFrames(), 0, chart.data(), 0), 0);
    ASSERT_EQ(suite->ApplyActionFrameAttr(SelectedFrames(), 0, &record, 0), 0);

    ASSERT_EQ(suite->SetFrameTagData(PMString("Price")), kSuccess);
    std::vector<PMString> labels = {PMString("Other")};
    suite->GetFrameTagDataValues(labels);
    ASSERT_EQ(labels.size(), 2u);  // "Other" stays; "Price" once for both frames
    EXPECT_EQ(labels[1].GetUTF8String(), "Price");

    for (const UIDRef& item : {fA, fB}) {
        dbLinkRec read = tag_testing::MakeLink("", "");
        EXPECT_EQ(suite->GetFrameLink(UIDList(item), 0, &read, 0), 0);
        EXPECT_EQ(read.foundFlag, 0);
        EXPECT_EQ(Key(read), "k7");
        std::vector<unsigned char> tag(ChartTagRecord::kSize, 0);
        EXPECT_EQ(suite->GetChartTag(UIDList(item), 0, tag.data(), 0), 0);
        EXPECT_EQ(ChartTagFound(tag), 0);
        ActionFrameAttrRec action;
        EXPECT_EQ(suite->GetActionFrameAttr(UIDList(item), 0, &action, 0), 0);
        EXPECT_EQ(action.foundFlag, 0);
        EXPECT_EQ(action.actionList.size(), 1u);
    }
}

// An item that cannot take the record ends the slot with 375: the later items are not touched,
// what was written before is rolled back with the slot's sequence, and the selection stays.
TEST_F(FrameSelectionSuiteTest, ActionRecordFailingOnTheSecondItemLeavesEveryItemAsItWas) {
    const UIDRef gone = LayoutUtils::CreateFrame(Page(0), PMRect(10, 150, 100, 250), FrameContent::kGraphic);
    ASSERT_EQ(LayoutUtils::DeleteItems(UIDList(gone)), kSuccess);
    ASSERT_TRUE(GetSelectionManager()->SelectPageItems(List({fB})));
    const size_t steps = UndoManager::UndoNames(fDB).size();

    ActionFrameAttrRec record = ActionRecord();
    EXPECT_EQ(Suite()->ApplyActionFrameAttr(List({fA, gone, fC}), 1, &record, 0), kActionFrameNotStored);
    for (const UIDRef& item : {fA, fC}) {
        ActionFrameAttrRec read;
        EXPECT_EQ(ReadActionFrameAttr(item, &read), 0);
        EXPECT_EQ(read.foundFlag, -1);
    }
    EXPECT_EQ(Selected(), List({fB}));
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);

    // The same three without the gone one: both written, the list selected.
    EXPECT_EQ(Suite()->ApplyActionFrameAttr(List({fA, fC}), 1, &record, 0), 0);
    ActionFrameAttrRec read;
    EXPECT_EQ(ReadActionFrameAttr(fC, &read), 0);
    EXPECT_EQ(read.foundFlag, 0);
    EXPECT_EQ(Selected(), List({fA, fC}));
}

// A change of tag data on a selected frame tells the frame suite's observers once per broadcast;
// a change on a frame that is not selected tells nobody.
TEST_F(FrameSelectionSuiteTest, TagDataChangesOfSelectedFramesAddTheSuiteToTheBroadcast) {
    ISelectionManager* manager = GetSelectionManager();
    ASSERT_TRUE(manager->SelectPageItems(List({fA})));
    const dbLinkRec link = tag_testing::MakeLink("k1", "Name");
    const int32 before = manager->CountSuiteBroadcasts();

    ASSERT_EQ(Suite()->ApplyLinkToFrames(List({fB}), 0, &link, 0), 0);
    EXPECT_EQ(manager->CountSuiteBroadcasts(), before);

    // Two frames changed in one sequence, one of them selected: one entry.
    ASSERT_EQ(Suite()->ApplyLinkToFrames(List({fA, fB}), 0, &link, 0), 0);
    EXPECT_EQ(manager->CountSuiteBroadcasts(), before + 1);
    SuiteBroadcastList list = manager->GetLastSuiteBroadcast();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].interfaceID, IID_ITGPXSUITEFRAME.Get());

    // Catalog-mode data counts as well.
    gEngineState.ProductMode = kProductModeCatalog;
    ASSERT_EQ(Suite()->ApplyLinkToFrames(List({fA}), 0, &link, 0), 0);
    EXPECT_EQ(manager->CountSuiteBroadcasts(), before + 2);
}

// With keep-groups 1 a picture inside a frame and a group give the frame and the group; with 0 the
// group, standing in no frame, is dropped.
TEST_F(FrameSelectionSuiteTest, TheSelectionAsFramesKeepsGroupsWhenAsked) {
    const std::string path = placedfiles::Make(fRoot.string(), "red.png", placedfiles::PNG(20, 10));
    const UIDRef picture = LayoutUtils::PlaceGraphic(fA, PMString(path.c_str()));
    ASSERT_TRUE(picture.IsValid());
    const UIDRef group = LayoutUtils::CreateGroup(List({fB, fC}));
    ASSERT_TRUE(group.IsValid());
    ASSERT_TRUE(GetSelectionManager()->SelectPageItems(List({picture, group})));
    EXPECT_EQ(SelectedFrames(1), List({fA, group}));
    EXPECT_EQ(SelectedFrames(0), List({fA}));
}

}  // namespace
