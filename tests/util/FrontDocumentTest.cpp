// The front document's name.
#include "FrontDocument.h"

#include "HostFixture.h"
#include "IDocument.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <string>

using testing_helpers::Str;

// The engine's strings and copies need the memory-block service alone.
class FrontDocumentTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
};

TEST_F(FrontDocumentTest, FrontDocumentNameFollowsTheFrontDocument) {
    EXPECT_EQ(Str(GetFrontDocumentName()), "");
    IDocument* first = DocumentManager::NewDocument(PMString("Catalog 2027"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Str(GetFrontDocumentName()), "Catalog 2027");
    IDocument* second = DocumentManager::NewDocument(PMString(std::string("Pr\xC3\xA9" "fix ") + std::string(300, 'x')));
    ASSERT_NE(second, nullptr);
    const unsigned char* name = GetFrontDocumentName();
    EXPECT_EQ(name[0], 255);  // cut to what a length-prefixed string holds
    EXPECT_EQ(Str(name).substr(0, 8), "Pr\xE9" "fix x");  // Windows-1252, as the engine's strings are
    DocumentManager::CloseDocument(second);
    DocumentManager::CloseDocument(first);
    EXPECT_EQ(Str(GetFrontDocumentName()), "");
}
