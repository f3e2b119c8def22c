// The end-of-run clearing of the placed-picture table and the reapplication of a master spread to
// a document's pages (request 620), over a document of the host's layout.
#include "host/document/LayoutFixture.h"

#include "PlacedPictureTable.h"
#include "RunStateHelpers.h"

#include <string>
#include <vector>

namespace {

class RunStateDocumentTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Ostrel"), PlugIn("VRQ Plexora Pro")};
    }
    void TearDown() override {
        ResetPlacedPictureTable();
        LayoutFixture::TearDown();
    }
    // The master each document page shows, page by page.
    std::vector<UID> AppliedMasters() const {
        std::vector<UID> masters;
        for (int32 i = 0; i < LayoutUtils::GetPageCount(fDB); ++i)
            masters.push_back(LayoutUtils::GetAppliedMaster(Page(i)));
        return masters;
    }
};

TEST_F(RunStateDocumentTest, ClearingThePlacedPictureTableEmptiesItForTheNextRun) {
    PlacedPictureEntry entry;
    entry.filePath = PMString("/p/one.jpg");
    ASSERT_EQ(AppendPlacedPictureEntry(entry), 0);
    entry.filePath = PMString("/p/two.jpg");
    ASSERT_EQ(AppendPlacedPictureEntry(entry), 1);

    ClearPlacedPictureTable();
    EXPECT_EQ(GetPlacedPictureCount(), 0);
    EXPECT_EQ(GetPlacedPictureEntry(0), nullptr);

    // The next run records from the start again.
    entry.filePath = PMString("/p/three.jpg");
    EXPECT_EQ(AppendPlacedPictureEntry(entry), 0);
    ASSERT_NE(GetPlacedPictureEntry(0), nullptr);
    EXPECT_EQ(GetPlacedPictureEntry(0)->filePath, PMString("/p/three.jpg"));
    ClearPlacedPictureTable();
    EXPECT_EQ(GetPlacedPictureCount(), 0);
}

// Every page of every spread gets the master, as one step to undo; master pages are not
// document pages and keep what they are based on.
TEST_F(RunStateDocumentTest, ReapplyingGivesEveryPageTheMasterAsOneStep) {
    (void)LayoutUtils::AddSpread(fDB, 2);
    const UIDRef parent = LayoutUtils::FindMasterSpread(fDB, PMString("A-Parent"));
    const UIDRef cover = LayoutUtils::CreateMasterSpread(fDB, PMString("B"), PMString("Cover"));
    ASSERT_TRUE(parent.GetUID().IsValid());
    ASSERT_TRUE(cover.GetUID().IsValid());
    ASSERT_EQ(LayoutUtils::ApplyMaster(Page(2), kInvalidUID), kSuccess);
    const std::vector<UID> before = AppliedMasters();
    ASSERT_EQ(before, (std::vector<UID>{parent.GetUID(), parent.GetUID(), kInvalidUID}));
    const size_t steps = UndoManager::UndoNames(fDB).size();

    EXPECT_EQ(ReapplyParentPages(GetUIDRef(fDoc), 1), 0);
    const std::vector<UID> after(3, cover.GetUID());
    EXPECT_EQ(AppliedMasters(), after);
    ASSERT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    EXPECT_EQ(UndoManager::UndoNames(fDB).front(), PMString("Apply Master"));

    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(AppliedMasters(), before);
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(AppliedMasters(), after);

    // Applying the first master again takes the pages back to it.
    EXPECT_EQ(ReapplyParentPages(GetUIDRef(fDoc), 0), 0);
    EXPECT_EQ(AppliedMasters(), std::vector<UID>(3, parent.GetUID()));
}

// An index outside the master list (one before it, one past it) or a document that is not open
// gives 1 and changes nothing.
TEST_F(RunStateDocumentTest, ReapplyingWithoutSuchAMasterOrDocumentChangesNothing) {
    (void)LayoutUtils::CreateMasterSpread(fDB, PMString("B"), PMString("Cover"));
    const std::vector<UID> before = AppliedMasters();
    const size_t steps = UndoManager::UndoNames(fDB).size();
    const bool modified = fDB->IsModified();

    for (int32 index : {-1, 2}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(ReapplyParentPages(GetUIDRef(fDoc), index), 1);
    }
    EXPECT_EQ(ReapplyParentPages(UIDRef(), 0), 1);
    EXPECT_EQ(AppliedMasters(), before);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
    EXPECT_EQ(fDB->IsModified(), modified);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);

    // A document that was closed is not reached through what is left of its reference.
    IDocument* other = DocumentManager::NewDocument(PMString("Other"));
    ASSERT_NE(other, nullptr);
    const UIDRef closed = GetUIDRef(other);
    ASSERT_EQ(DocumentManager::CloseDocument(other), kSuccess);
    EXPECT_EQ(ReapplyParentPages(closed, 0), 1);
}

}  // namespace
