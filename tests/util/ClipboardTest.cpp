// Putting a text on the clipboard, read back as the engine reads it.
#include "Clipboard.h"

#include "HostFixture.h"
#include "HostSettings.h"
#include "SystemServices.h"

#include <gtest/gtest.h>

#include <string>

TEST(Clipboard, WithoutTheMemoryServiceNothingIsPut) {
    // Outside a session there is no memory-block service to hold the working copy.
    HostSettings::Reset();
    EXPECT_EQ(CopyTextToClipboard(PMString("lost")), kMemoryFullError);
    std::string text;
    EXPECT_FALSE(HostSettings::GetClipboardText(text));
}

// The engine's strings and copies need the memory-block service alone.
class ClipboardTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
};

TEST_F(ClipboardTest, ClipboardTakesTheTextTheEngineReadsBack) {
    for (const std::string& text : {std::string("Price list 12,50 \xE2\x82\xAC"), std::string("caf\xC3\xA9\r\nline 2"),
                                   std::string("")}) {
        HostSettings::ClearClipboard();
        PMString value(text);
        value.SetTranslatable(false);
        ASSERT_EQ(CopyTextToClipboard(value), 0) << text;
        uint32 length = 0;
        char back[64] = {0};
        ASSERT_EQ(GetClipboardText(&length, back, sizeof back), 0) << text;  // an empty text is still text
        EXPECT_EQ(std::string(back, length), text);
    }
}
