// The first-on tracker over a document as the host holds it: frame links written to page items,
// the active definition loaded as start-up loads it, and lookups per page.
#include "host/document/LayoutFixture.h"

#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "FirstOnLinkTracker.h"
#include "FrameLinkRecord.h"
#include "Progress.h"
#include "TestHelpers.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using testing_helpers::P;

// "Top" and "Spread" are first-on links (kinds 1 and 2): never candidates themselves.
const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Price\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Top\" extractionRecord;\r\n\t\t1 0 0 \"\" magicKey;\r\n"
    "\t\"Spread\" extractionRecord;\r\n\t\t2 0 0 \"\" magicKey;\r\n";

class FirstOnPageWalkTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ Ostrel")}; }
    void SetUp() override {
        LayoutFixture::SetUp();
        InitProgressState();
        ClearCurrentDefinition();
        gEngineState.ProductMode = kProductModeMerge;
        const std::filesystem::path folder = fRoot / "UserData" / "Velmora" / "PX Tag Display";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Record Definitions", std::ios::binary | std::ios::trunc) << kDefinitions;
        unsigned char name[32] = {};
        uint8 flag = 0;
        ASSERT_EQ(LoadRecordDefinitions(false, &flag, name, 0), 0);
        ASSERT_NE(RefreshCurrentDefinition(), nullptr);
    }
    void TearDown() override {
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        FreeProgressState();
        LayoutFixture::TearDown();
    }

    UIDRef Linked(const UIDRef& where, const PMRect& bounds, const char* key, const char* extraction) {
        const UIDRef frame = LayoutUtils::CreateFrame(where, bounds, FrameContent::kGraphic);
        dbLinkRec link;
        std::memset(&link, 0, sizeof link);
        std::memcpy(link.searchKey, P(key), P(key)[0] + 1);
        std::memcpy(link.extractionRecord, P(extraction), P(extraction)[0] + 1);
        EXPECT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
        return frame;
    }

    std::string Find(FirstOnLinkTracker& tracker, int32 page, int32 type, int32 axis, const char* value = nullptr) {
        dbLinkRec out;
        const P pascal(value ? value : "");
        if (!tracker.FindFirstOnPageLink(page, type, axis, value ? static_cast<const unsigned char*>(pascal) : nullptr,
                                         &out))
            return "not found";
        return std::string(reinterpret_cast<const char*>(out.searchKey + 1), out.searchKey[0]);
    }
};

TEST_F(FirstOnPageWalkTest, FrameLinksOfAPageAnswerByOrderAndByValue) {
    (void)LayoutUtils::AddSpread(fDB, 1);
    ASSERT_GE(LayoutUtils::GetPageCount(fDB), 2);
    (void)Linked(Page(0), PMRect(300, 400, 350, 450), "price-low", "Price");
    (void)Linked(Page(0), PMRect(200, 50, 250, 100), "name-high", "Name");
    (void)Linked(Page(0), PMRect(10, 10, 60, 60), "top-link", "Top");  // first-on: no candidate
    (void)Linked(Page(0), PMRect(10, 20, 60, 60), "lost", "Missing");  // no such record: no candidate
    (void)Linked(Page(1), PMRect(10, 10, 60, 60), "other-page", "Name");
    // Two links in a group on page 0 still count; the smaller top of the two wins inside "Name".
    const UIDRef a = Linked(Page(0), PMRect(500, 40, 520, 60), "grouped", "Name");
    const UIDRef b = Linked(Page(0), PMRect(500, 700, 520, 720), "grouped-low", "Name");
    ASSERT_TRUE(LayoutUtils::CreateGroup(List({a, b})).IsValid());

    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));
    EXPECT_EQ(Find(tracker, 0, 0, 0), "grouped");
    EXPECT_EQ(Find(tracker, 0, 0, 1), "name-high");
    EXPECT_EQ(Find(tracker, 0, 3, 0), "grouped-low");
    EXPECT_EQ(Find(tracker, 0, 0, 0, "Price"), "price-low") << "the value's key entry though another comes first";
    EXPECT_EQ(Find(tracker, 0, 0, 0, "Top"), "not found");
    EXPECT_EQ(Find(tracker, 0, 0, 0, "Missing"), "not found");
    EXPECT_EQ(Find(tracker, 1, 0, 0), "other-page");
    EXPECT_EQ(Find(tracker, 0, 4, 0), "not found") << "an ordering type past the eight slots";
}

TEST_F(FirstOnPageWalkTest, APageWithoutLinksAndAPageThatIsNotThereFindNothing) {
    (void)LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 60, 60), FrameContent::kGraphic);
    FirstOnLinkTracker tracker(UIDRef(fDB, fDB->GetRootUID()));
    EXPECT_EQ(Find(tracker, 0, 0, 0), "not found");
    EXPECT_EQ(Find(tracker, 0, 0, 0, "Name"), "not found");
    EXPECT_EQ(Find(tracker, LayoutUtils::GetPageCount(fDB), 0, 0), "not found");
}

}  // namespace
