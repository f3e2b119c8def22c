// The dialogs that start a catalog merge and the variable-link report, answered as a person
// would: OK leaves the merge pending with the run's options, Cancel changes nothing.
#include "MergeDialogs.h"

#include "DialogHelpers.h"
#include "EngineState.h"
#include "HostFixture.h"
#include "IDialog.h"
#include "IDocument.h"
#include "MainPrefsBlock.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Runs each merge dialog with a queued answer and compares the engine's run options, the batch
// preference and the pending flag with expected values. SetUp seeds preferences and global state
// with recognisable numbers. Each answer is queued before its dialog is shown, and Flags then
// gathers the results. The report test instead looks at which dialogs are left open.
class MergeDialogsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void SetUp() override {
        HostFixture::SetUp();
        MainPrefs.Set(kPrefReportOption19654, uint8(5));
        MainPrefs.Set(kPrefBatchDialogOption, uint8(7));
        MainPrefs.Set(kPrefCatalogBatchRun, uint8(9));
        Reset();
    }
    void TearDown() override {
        Reset();
        HostFixture::TearDown();
    }
    // Restores only the engine globals, not the preferences. The 9s differ from every expected
    // option after OK, so an option that was not written shows up.
    static void Reset() {
        gEngineState.MergePending = 0;
        gEngineState.CatalogRunOptions[0] = gEngineState.CatalogRunOptions[1] = gEngineState.CatalogRunOptions[2] = 9;
    }
    static void Answer(int32 rsrcID, bool ok) { DialogManager::QueueAnswer(kTGPXDialogPluginID, rsrcID, DialogAnswer{{}, ok}); }
    // The order must match Case::afterOk, since the arrays are compared position by position.
    static std::array<int, 5> Flags() {
        const uint8* o = gEngineState.CatalogRunOptions;
        return {o[0], o[1], o[2], MainPrefs.Get(kPrefCatalogBatchRun), gEngineState.MergePending};
    }
};

TEST_F(MergeDialogsTest, OkSetsTheRunAndCancelLeavesEverything) {
    struct Case {
        const char* name;
        void (*show)();
        int32 rsrcID;
        std::array<int, 5> afterOk;  // the three options, the batch preference, merge pending
    };
    // The 5 and 7 are the preference values from SetUp; the single merge expects 1 where the batch
    // merge expects 7.
    const Case cases[] = {{"single", ShowMergeDialog, kMergeDialogRsrcID, {5, 1, 0, 0, 1}},
                          {"batch", ShowBatchMergeDialog, kBatchMergeDialogRsrcID, {5, 7, 1, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed on each pass: OK in the single case leaves this preference at 0, while the batch
        // case's Cancel check expects 9.
        MainPrefs.Set(kPrefCatalogBatchRun, uint8(9));
        Reset();
        Answer(c.rsrcID, false);
        c.show();
        EXPECT_EQ(Flags(), (std::array<int, 5>{9, 9, 9, 9, 0}));
        Answer(c.rsrcID, true);
        c.show();
        EXPECT_EQ(Flags(), c.afterOk);
        // Stops the test here if nothing was shown, because back() on an empty list is undefined.
        ASSERT_FALSE(DialogManager::Shown().empty());
        EXPECT_EQ(DialogManager::Shown().back().outcome, "ok");
    }
}

// Nothing without a front document; with one, the report opens modeless.
TEST_F(MergeDialogsTest, VariableLinkReportNeedsAFrontDocument) {
    RunVarLinkReport();
    EXPECT_TRUE(DialogManager::GetOpenDialogs().empty());
    ASSERT_NE(DocumentManager::NewDocument(PMString("Report")), nullptr);
    RunVarLinkReport();
    const std::vector<IDialog*> open = DialogManager::GetOpenDialogs();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->GetResourceID(), kVarLinkReportDialogRsrcID);
    EXPECT_FALSE(open[0]->IsModal());
    EXPECT_EQ(gEngineState.RunStatus, 0);
}

}  // namespace
