// Run preparation of frame links in catalog processing, over a document as the host holds it:
// which pass merges a link, and the first link's key on the page taken and written back.
#include "host/document/LayoutFixture.h"

#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "FrameLinkRecord.h"
#include "LinkKeySteps.h"
#include "RunFlags.h"
#include "TestHelpers.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using testing_helpers::P;

// "Top" takes the key of the first link on its page, "Spread" of the first on its spread.
const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Top\" extractionRecord;\r\n\t\t1 0 0 \"\" magicKey;\r\n"
    "\t\"Spread\" extractionRecord;\r\n\t\t2 0 0 \"\" magicKey;\r\n";

class LinkKeyStepsTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        ClearCurrentDefinition();
        gEngineState.ProductMode = kProductModeMerge;
        const std::filesystem::path folder = fRoot / "UserData" / "Velmora" / "PX Tag Display";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Record Definitions", std::ios::binary | std::ios::trunc) << kDefinitions;
        unsigned char name[32] = {};
        uint8 flag = 0;
        ASSERT_EQ(LoadRecordDefinitions(false, &flag, name, 0), 0);
        fDefinition = RefreshCurrentDefinition();
        ASSERT_NE(fDefinition, nullptr);
        SetSecondPassFlag(0);
        SetFirstOnLinkCount(0);
    }
    void TearDown() override {
        SetSecondPassFlag(0);
        SetFirstOnLinkCount(0);
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        LayoutFixture::TearDown();
    }

    UIDRef Linked(const UIDRef& where, const PMRect& bounds, const char* key, const char* extraction) {
        const UIDRef frame = LayoutUtils::CreateFrame(where, bounds, FrameContent::kGraphic);
        dbLinkRec link{};
        std::memset(&link, 0, sizeof link);
        std::memcpy(link.searchKey, P(key), P(key)[0] + 1);
        std::memcpy(link.extractionRecord, P(extraction), P(extraction)[0] + 1);
        EXPECT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
        return frame;
    }

    // Prepares the frame's link as the frame walker does; the key the frame holds afterwards.
    std::pair<bool, std::string> Prepare(FirstOnLinkTracker& tracker, const UIDRef& frame, int16 mergeKind) {
        dbLinkRec link{};
        EXPECT_EQ(ReadFrameLinkRecord(frame, &link, 0), 0);
        LinkStepState state;
        state.definition = fDefinition;
        state.linkRecord = &link;
        state.item = frame;
        state.mergeKind = mergeKind;
        bool process = false;
        EXPECT_EQ(PrepareFrameLinkRun(state, tracker, &process, 0), 0);
        dbLinkRec stored{};
        EXPECT_EQ(ReadFrameLinkRecord(frame, &stored, 0), 0);
        EXPECT_EQ(std::memcmp(stored.searchKey, link.searchKey, size_t(link.searchKey[0]) + 1), 0)
            << "the key is written back";
        return {process, std::string(reinterpret_cast<const char*>(stored.searchKey + 1), stored.searchKey[0])};
    }

    RecordDefinition* fDefinition = nullptr;
};

TEST_F(LinkKeyStepsTest, FirstOnLinksWaitForTheSecondPassAndTakeThePagesFirstKey) {
    (void)LayoutUtils::AddSpread(fDB, 1);
    ASSERT_GE(LayoutUtils::GetPageCount(fDB), 2);
    const UIDRef name = Linked(Page(0), PMRect(200, 50, 250, 100), "name-key", "Name");
    const UIDRef top = Linked(Page(0), PMRect(10, 10, 60, 60), "own", "Top");
    const UIDRef alone = Linked(Page(1), PMRect(10, 10, 60, 60), "own", "Top");
    const UIDRef unknown = Linked(Page(1), PMRect(300, 300, 360, 360), "mine", "Missing");
    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));

    // First pass: first-on links are counted and left out, the others keep their keys.
    using Outcome = std::pair<bool, std::string>;
    EXPECT_EQ(Prepare(tracker, name, kMergeKindCatalog), Outcome(true, "name-key"));
    EXPECT_EQ(Prepare(tracker, top, kMergeKindCatalog), Outcome(false, "own"));
    EXPECT_EQ(Prepare(tracker, alone, kMergeKindCatalog), Outcome(false, "own"));
    EXPECT_EQ(Prepare(tracker, unknown, kMergeKindCatalog), Outcome(true, "mine"));
    EXPECT_EQ(GetFirstOnLinkCount(), 2);

    // Second pass: only first-on links (and links without an extraction record) are merged.
    SetSecondPassFlag(1);
    EXPECT_EQ(Prepare(tracker, name, kMergeKindCatalog), Outcome(false, "name-key"));
    EXPECT_EQ(Prepare(tracker, top, kMergeKindCatalog), Outcome(true, "name-key"));
    EXPECT_EQ(Prepare(tracker, alone, kMergeKindCatalog), Outcome(true, kNoLinkKey)) << "no other link on page 1";
    EXPECT_EQ(Prepare(tracker, unknown, kMergeKindCatalog), Outcome(true, "mine"));

    // Outside catalog processing the kind decides nothing.
    SetSecondPassFlag(0);
    EXPECT_EQ(Prepare(tracker, name, kMergeKindMerge).first, true);
    const UIDRef other = Linked(Page(0), PMRect(400, 400, 460, 460), "own", "Top");
    EXPECT_EQ(Prepare(tracker, other, kMergeKindMerge), Outcome(true, "own"));
}

}  // namespace
