// The get-name request without the data-merge plug-in, whose dialog and request it needs: nothing
// is named and the user is told.
#include "GetNameRequest.h"
#include "HostFixture.h"
#include "IDialog.h"
#include "PStrings.h"
#include "TestHelpers.h"

namespace {

class GetNameRequestTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }
};

}  // namespace

TEST_F(GetNameRequestTest, WithoutTheDialogNothingIsNamedAndTheUserIsTold) {
    unsigned char name[256];
    CStrToPStr(name, "Kept");
    EXPECT_EQ(GetSessionNameRequest(), nullptr);
    EXPECT_EQ(RunGetNameDialog(PMString("Title"), false, 1, 32, name, sizeof name), kGetNameCancelled);
    EXPECT_EQ(testing_helpers::Str(name), "Kept");
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
    EXPECT_TRUE(DialogManager::Shown().empty());
}
