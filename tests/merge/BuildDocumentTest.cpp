// The build-document loop on a document of two one-page template spreads: the pages of each record
// set, the page rows that name them, what a refused duplication leaves, and the removal of pages no
// record reached.
#include "host/document/LayoutFixture.h"
#include "host/testplugin/TestPlugInInterfaces.h"

#include "BuildDocument.h"
#include "BuildTableRows.h"
#include "BuildTables.h"
#include "ISession.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MasterPageHelpers.h"
#include "MergeRunState.h"
#include "Progress.h"
#include "ITextFrame.h"
#include "TextUtils.h"
#include "WideString.h"

#include <string>
#include <utility>
#include <vector>

namespace {

class BuildDocumentTest : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        ResetMergeRunState();
        InitProgressState();
        ASSERT_TRUE(LayoutUtils::AddSpread(fDB, 1).IsValid());
        fText[0] = Frame(0, "first");
        fText[1] = Frame(1, "second");
        ASSERT_EQ(ResetBuildTables(Doc(), 0), 0);
        fOptions.showProgress = false;
    }
    void TearDown() override {
        {
            InterfacePtr<ITestResponderControl> control(GetExecutionContextSession(), UseDefaultIID());
            if (control) control->SetRefuseDuplication(false);
        }
        ResetMergeRunState();
        ClearMasterSpreadLinkTable();
        (void)FreeBuildDocumentTables(0);  // answers the status it is given
        FreeProgressState();
        LayoutFixture::TearDown();
    }

    UIDRef Doc() const { return ::GetUIDRef(fDoc); }

    UIDRef Frame(int32 page, const char* text) {
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(std::string(text)));
        const UIDRef frame = LayoutUtils::CreateFrame(Page(page), PMRect(20, 20, 200, 80));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story, 1, kUnlimitedCapacity).IsValid());
        return frame;
    }

    static std::vector<std::pair<int32, int32>> Rows() {
        std::vector<std::pair<int32, int32>> rows;
        PageRow row;
        for (int32 i = 0; GetPageRow(i, &row); ++i) rows.emplace_back(row.setIndex, row.templatePage);
        return rows;
    }

    // The text of the first story whose first frame lies on page `page`.
    std::string PageText(int32 page) const {
        for (int32 i = 0; i < TextUtils::GetStoryCount(fDB); ++i) {
            const UIDRef story = TextUtils::GetNthStory(fDB, i);
            int32 index = -1;
            (void)LayoutUtils::GetOwnerPage(TextUtils::GetFirstFrameOfStory(story), &index);  // the index is wanted
            if (index == page) return TextUtils::GetMainText(story);
        }
        return std::string();
    }

    int16 Build(int32 sets) {
        EditMergeRunState().recordSets = sets;
        return BuildDocumentFromRecords(Doc(), fOptions, 0);
    }

    UIDRef fText[2];
    BuildDocumentOptions fOptions;
};

TEST_F(BuildDocumentTest, EachSetAfterTheFirstAddsACopyOfEachTemplateSpread) {
    ASSERT_EQ(Build(3), 0);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), 6);
    const std::vector<std::pair<int32, int32>> expected = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(GetRecordSetRowCount(), 3);
    for (int32 page = 0; page < 6; ++page) EXPECT_EQ(PageText(page), page % 2 ? "second" : "first") << page;
    EXPECT_FALSE(GetMasterSpreadLinkTable().empty()) << "several sets: the masters are surveyed";
    // The display opened at 0 and was closed.
    ASSERT_FALSE(GetProgressSteps().empty());
    EXPECT_EQ(GetProgressSteps().front().percent, 0);
    EXPECT_FALSE(GetProgressSteps().back().open);

    // A table that already holds more sets than the run has builds nothing more.
    EXPECT_EQ(Build(2), 0);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), 6);
    EXPECT_EQ(GetRecordSetRowCount(), 3);
}

TEST_F(BuildDocumentTest, OneSetUsesTheTemplatePagesAlone) {
    ASSERT_EQ(Build(1), 0);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), 2);
    const std::vector<std::pair<int32, int32>> expected = {{0, 0}, {0, 1}};
    EXPECT_EQ(Rows(), expected);
    EXPECT_TRUE(GetMasterSpreadLinkTable().empty()) << "one set: no master table";
    EXPECT_FALSE(LayoutUtils::GetAppliedMaster(Page(0)) == kInvalidUID) << "and the pages keep their master";
}

// The timing guard may only change how often progress shows: every set is built.
TEST_F(BuildDocumentTest, TheTimingGuardBuildsEverySet) {
    fOptions.timingGuard = true;
    ASSERT_EQ(Build(12), 0);
    EXPECT_EQ(GetRecordSetRowCount(), 12);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), 24);
}

// A refused duplication is the build's failure: no row names a page that was not made.
TEST_F(BuildDocumentTest, ARefusedDuplicationStopsTheBuildWithoutARowForThePage) {
    InterfacePtr<ITestResponderControl> control(GetExecutionContextSession(), UseDefaultIID());
    ASSERT_TRUE(control);
    control->SetRefuseDuplication(true);
    EXPECT_EQ(Build(3), kSetPagesNotBuilt);
    control->SetRefuseDuplication(false);
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), 2);
    const std::vector<std::pair<int32, int32>> expected = {{0, 0}, {0, 1}};
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(GetRecordSetRowCount(), 1);
}

// Pages of a set whose slots all lay past the data go; set 0 and marked pages or sets stay.
TEST_F(BuildDocumentTest, PagesOfSetsWithoutDataAreRemovedExceptSetZeroAndMarkedOnes) {
    AddUsedSequenceNumber(1);  // one slot a set
    ASSERT_EQ(Build(4), 0);
    MergeRunRecord& run = EditMergeRunState();
    run.runState = kMergeRunRecordSets;
    run.sequencingMode = kSequenceCopies;
    run.recordsPerPage = 1;
    run.totalRecords = 2;
    run.stackSubsetLast = 2;
    EXPECT_EQ(RegisterPageRecord(2, 1, nullptr, nullptr, nullptr, 0), 0);  // set 1 has data
    EXPECT_EQ(RegisterPageRecord(6, 7, nullptr, nullptr, nullptr, 0), 0);  // set 3 only past it
    ASSERT_TRUE(OrPageRowMark(5, 1));                                      // set 2's second page
    EXPECT_EQ(RemoveUnusedBuildPages(Doc(), 0), 0);
    // Set 0 (no data, kept), set 1 (data), set 2's marked page: 5 of 8.
    EXPECT_EQ(LayoutUtils::GetPageCount(fDB), 5);
    EXPECT_EQ(PageText(4), "second") << "the marked page of set 2 stays";
    EXPECT_EQ(RemoveUnusedBuildPages(Doc(), 7), 7) << "a running status passes";
}

}  // namespace
