// Pages leaving their masters before a build: the master items become the pages' own items
// (flagged ones too, once the flags are cleared), "[None]" is applied, pages whose rules apply a
// parent page keep theirs, the runs that must leave the document alone change nothing, and the
// locked layers are locked again on every way out.
#include "host/document/LayoutFixture.h"

#include "EngineState.h"
#include "ErrorUtils.h"
#include "ILayerList.h"
#include "ILayoutView.h"
#include "ISpreadList.h"
#include "MasterPageHelpers.h"
#include "MergeLaunch.h"
#include "MergePasses.h"
#include "MergeRunState.h"
#include "ModuleClients.h"
#include "RuleEvaluation.h"
#include "RequestRecords.h"
#include "ItemDataBlocks.h"
#include "MemoryShims.h"
#include "TagBlocks.h"
#include "../host/testplugin/TestOutsideModules.h"
#include "../host/testplugin/TestPlugInInterfaces.h"
#include "../tags/TagTestSupport.h"
#include "FrameLinkRecord.h"
#include "TextUtils.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class MasterPageHelpersTest : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        ResetMergeRunState();
        SetRunJobCode(kMergeResultBuildDocument);
        LayoutUtils::AddSpread(fDB, 2);  // pages 1 | 2 3
        const UIDRef master = LayoutUtils::FindMasterSpread(fDB, PMString("A"));
        InterfacePtr<ISpread> spread(master, UseDefaultIID());
        ASSERT_TRUE(spread);
        const UIDRef masterPage(fDB, spread->GetNthPageUID(0));
        fPlain = LayoutUtils::CreateFrame(masterPage, PMRect(20, 20, 120, 120));
        fFlagged = LayoutUtils::CreateFrame(masterPage, PMRect(20, 200, 120, 300));
        ASSERT_EQ(LayoutUtils::SetMasterItemFlag(UIDList(fFlagged), true), kSuccess);
        fLayer = LayerNamed("Layer 1");
        ASSERT_EQ(LayoutUtils::SetLayerLocked(fLayer, true), kSuccess);
    }
    void TearDown() override {
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        ResetMergeRunState();
        LayoutFixture::TearDown();
    }

    // Page 2 (index 1) applies a parent page through its rules.
    void Page2AppliesAParentPage() {
        InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
        ASSERT_TRUE(control);
        control->KeepRuleRecords(true);
        control->SetPageRuleRecord(fDoc, 2, std::vector<uint8>(RuleRecord::kSize, 0));
        control->SetPageRuleCodes(fDoc, 2, {23});
    }
    bool LayerLocked() const {
        InterfacePtr<IDocumentLayer> layer(fLayer, UseDefaultIID());
        return layer && layer->IsLocked();
    }
    // The page items on the page that are its own (not shown from a master).
    int32 OwnItems(int32 page) const {
        int32 count = 0;
        const UIDRef spread = LayoutUtils::GetSpread(Page(page));
        UIDList layers(fDB);
        EXPECT_EQ(LayoutUtils::GetSpreadLayers(spread, layers), kSuccess);
        for (UID layerUID : layers) {
            InterfacePtr<IHierarchy> layer(Ref(layerUID), UseDefaultIID());
            for (int32 i = 0; layer && i < layer->GetChildCount(); ++i)
                if (LayoutUtils::GetOwnerPage(Ref(layer->GetChildUID(i))) == Page(page)) ++count;
        }
        return count;
    }
    UID MasterOf(int32 page) const { return LayoutUtils::GetAppliedMaster(Page(page)); }

    UIDRef fPlain, fFlagged, fLayer;
};

}  // namespace

TEST_F(MasterPageHelpersTest, PagesTakeTheirMasterItemsAndLeaveTheMasterUnlessTheirRulesApplyOne) {
    Page2AppliesAParentPage();
    const UID master = MasterOf(0);
    ASSERT_TRUE(master.IsValid());
    InterfacePtr<ILayoutView> view(LayoutViews::GetView(fDB), UseDefaultIID());
    const int32 refreshes = view ? view->GetRefreshCount() : 0;

    ASSERT_EQ(DetachPagesFromMasters(fDoc), kSuccess);
    for (int32 page : {0, 2}) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(MasterOf(page).IsValid());
        EXPECT_EQ(OwnItems(page), 2) << "both master items, the flagged one too";
        EXPECT_TRUE(LayoutUtils::GetShownMasterItems(Page(page)).IsEmpty());
    }
    EXPECT_EQ(MasterOf(1), master) << "its rules apply a parent page";
    EXPECT_EQ(OwnItems(1), 0);
    EXPECT_EQ(LayoutUtils::GetShownMasterItems(Page(1)).Length(), 2);
    EXPECT_FALSE(LayoutUtils::IsMasterItemFlagSet(fFlagged));
    EXPECT_TRUE(LayerLocked());
    if (view) {
        EXPECT_EQ(view->GetRefreshCount(), refreshes + 1);
    }
}

// A master item whose flag is set stays on its master when the host detaches master items: the
// flag is what ClearMasterItemFlags clears first.
TEST_F(MasterPageHelpersTest, TheMasterItemFlagKeepsAnItemOnItsMaster) {
    ASSERT_EQ(LayoutUtils::SetLayerLocked(fLayer, false), kSuccess);
    ASSERT_EQ(LayoutUtils::DetachMasterItems(UIDList(Page(0)), LayoutUtils::kDetachMasterItemsDefault,
                                             LayoutUtils::kDetachAllMasterItemKinds),
              kSuccess);
    EXPECT_EQ(OwnItems(0), 1);
    EXPECT_EQ(LayoutUtils::GetShownMasterItems(Page(0)), UIDList(fFlagged));
    EXPECT_EQ(LayoutUtils::DetachMasterItems(UIDList(Page(1)), 1, LayoutUtils::kDetachAllMasterItemKinds),
              kInvalidParameterError);
    EXPECT_EQ(OwnItems(1), 0);

    ASSERT_EQ(ClearMasterItemFlags(fDoc), kSuccess);
    EXPECT_FALSE(LayoutUtils::IsMasterItemFlagSet(fFlagged));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_TRUE(LayoutUtils::IsMasterItemFlagSet(fFlagged)) << "the clearing is one undo step";
}

// The runs that work on the document as it stands leave every page on its master.
TEST_F(MasterPageHelpersTest, RunsThatKeepTheDocumentDetachNothing) {
    const std::string before = Describe();
    for (int32 code : {kMergeResultMergeCurrentDocument, kMergeResultPreview, kMergeResultShortestLineTest,
                       kMergeResultLongestLineTest, kMergeResultPreflightReport, kMergeResultTest}) {
        SCOPED_TRACE(code);
        SetRunJobCode(code);
        ASSERT_EQ(DetachPagesFromMasters(fDoc), kSuccess);
        EXPECT_EQ(Describe(), before);
        EXPECT_TRUE(LayoutUtils::IsMasterItemFlagSet(fFlagged));
    }
}

// A build whose sequence already failed cannot detach: the failure is answered and the layer the
// detach unlocked is locked again.
TEST_F(MasterPageHelpersTest, AFailedDetachLocksTheLayersAgain) {
    ASSERT_EQ(ClearMasterItemFlags(fDoc), kSuccess);
    ErrorUtils::PMSetGlobalErrorCode(kFailure);  // as a failed step of the build leaves it
    EXPECT_NE(DetachPagesFromMasters(fDoc), kSuccess);
    EXPECT_TRUE(LayerLocked());
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    EXPECT_TRUE(MasterOf(0).IsValid());
    EXPECT_EQ(OwnItems(0), 0);
}

namespace {

// Masters and frames with links, control boxes and copy-fit answers, with the outside modules'
// stand-ins loaded.
class MasterLinkTableTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFolders() const override {
        return {VRQ_PLUGINS_DIR, std::string(VRQ_TEST_PLUGINS_DIR) + "/outside"};
    }
    void TearDown() override {
        ClearMasterSpreadLinkTable();
        LayoutFixture::TearDown();
    }
    UIDRef FirstPageOf(const UIDRef& spread) const {
        InterfacePtr<ISpread> pages(spread, UseDefaultIID());
        return pages ? Ref(pages->GetNthPageUID(0)) : UIDRef();
    }
    void Link(const UIDRef& item) const {
        const dbLinkRec link = tag_testing::MakeLink("Key", "Name");
        ASSERT_EQ(WriteFrameLinkRecord(item, &link, 0), 0);
    }
    void MarkControlBox(const UIDRef& item) const { PutMark(item, kControlBoxTagKey); }
    void MarkAsVariable(const UIDRef& item) const { PutMark(item, kVariableMarkTagKey); }
    void PutMark(const UIDRef& item, uint32 key) const {
        void* block = AllocateMemoryBlock(4);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0, 4);
        ASSERT_TRUE(SetItemDataBlock(item, kItemDataPageItem, key, block, 4, kProductModeMerge));
    }
};

}  // namespace

// A master is marked for a linked item or a control box on its pages, and for a master it builds
// on that is marked, down the chain; an item on the master's pasteboard does not count.
TEST_F(MasterLinkTableTest, MastersAreMarkedForTheirOwnLinksAndThoseTheyBuildOn) {
    const UIDRef a = LayoutUtils::FindMasterSpread(fDB, PMString("A"));
    Link(LayoutUtils::CreateFrame(FirstPageOf(a), PMRect(20, 20, 120, 120)));
    const UIDRef b = LayoutUtils::CreateMasterSpread(fDB, PMString("B"), PMString("Child"), 1, a.GetUID());
    const UIDRef c = LayoutUtils::CreateMasterSpread(fDB, PMString("C"), PMString("Grandchild"), 1, b.GetUID());
    const UIDRef d = LayoutUtils::CreateMasterSpread(fDB, PMString("D"), PMString("Box"));
    MarkControlBox(LayoutUtils::CreateFrame(FirstPageOf(d), PMRect(20, 20, 120, 120)));
    const UIDRef e = LayoutUtils::CreateMasterSpread(fDB, PMString("E"), PMString("Plain"));
    LayoutUtils::CreateFrame(FirstPageOf(e), PMRect(20, 20, 120, 120));
    Link(LayoutUtils::CreateFrame(FirstPageOf(e), PMRect(-400, 20, -300, 120)));  // on the pasteboard
    // A frame marked as a variable item carries links as much as a linked one does.
    const UIDRef f = LayoutUtils::CreateMasterSpread(fDB, PMString("F"), PMString("Marked"));
    MarkAsVariable(LayoutUtils::CreateFrame(FirstPageOf(f), PMRect(20, 20, 120, 120)));
    ASSERT_TRUE(c.IsValid() && e.IsValid() && f.IsValid());

    BuildMasterSpreadLinkTable(fDoc);
    std::vector<std::string> table;
    for (const MasterSpreadLinkEntry& entry : GetMasterSpreadLinkTable())
        table.push_back(entry.name.GetUTF8String() + " " + std::to_string(entry.hasLinks));
    EXPECT_EQ(table, (std::vector<std::string>{"A-Parent 1", "B-Child 1", "C-Grandchild 1", "D-Box 1", "E-Plain 0",
                                                "F-Marked 1"}));
    EXPECT_EQ(MasterSpreadHasLinks(c.GetUID()), 1);
    EXPECT_EQ(MasterSpreadHasLinks(e.GetUID()), 0);
    EXPECT_EQ(MasterSpreadHasLinks(Page(0).GetUID()), 0) << "no entry";
    // A module asks the same table for a page item's UID.
    int16 flag = -1;
    GetMasterTableValue(c, &flag);
    EXPECT_EQ(flag, 1);
    GetMasterTableValue(Page(0), &flag);
    EXPECT_EQ(flag, 0) << "no entry";
    GetMasterTableValue(c, nullptr);
    ClearMasterSpreadLinkTable();
    EXPECT_EQ(MasterSpreadHasLinks(a.GetUID()), 0);
    GetMasterTableValue(c, &flag);
    EXPECT_EQ(flag, 0);
}

// Copy-fit frames with links are counted on the document's spreads only, as the copy-fit module
// answers; without an answer there are none.
TEST_F(MasterLinkTableTest, CopyFitFramesWithLinksAreCounted) {
    LayoutUtils::AddSpread(fDB, 1);
    Link(LayoutUtils::CreateFrame(Page(0), PMRect(20, 20, 120, 120)));
    const UIDRef grouped = LayoutUtils::CreateFrame(Page(1), PMRect(20, 20, 120, 120));
    LayoutUtils::CreateGroup(UIDList(grouped));
    Link(grouped);
    LayoutUtils::CreateFrame(Page(1), PMRect(200, 20, 300, 120));  // no link
    Link(LayoutUtils::CreateFrame(FirstPageOf(LayoutUtils::FindMasterSpread(fDB, PMString("A"))),
                                  PMRect(20, 20, 120, 120)));
    InterfacePtr<ITestOutsideModules> modules(Session(), UseDefaultIID());
    ASSERT_TRUE(modules);
    modules->SetAnswer(kCopyFitIsFitFrameOp, 0, 0);
    // The group counts too: it holds a linked frame.
    EXPECT_EQ(CountCopyFitFramesWithLinks(fDoc), 3);
    modules->SetAnswer(kCopyFitIsFitFrameOp, 0, -1);
    EXPECT_EQ(CountCopyFitFramesWithLinks(fDoc), 0);
    EXPECT_EQ(CountCopyFitFramesWithLinks(nullptr), 0);
}
