// The user-interface language as the engine asks the host for it: the language name that start-up
// compares with "English", and the locale name that the Options menu reader matches its menu sets
// against.
#include "HostSettings.h"
#include "UILanguage.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_helpers::P;
using testing_helpers::Str;

// The language is a host setting shared by the tests, so it is reset after each one, also when an
// ASSERT has ended the test early.
class UILanguageTest : public ::testing::Test {
protected:
    void TearDown() override { HostSettings::Reset(); }
};

TEST_F(UILanguageTest, TheLanguageAndLocaleNamesFollowTheHostsLanguage) {
    struct Case {
        const char* language;
        const char* locale;
    };
    const Case cases[] = {{"English", "en-US"}, {"German", "de-DE"}, {"French", "fr-FR"}, {"Japanese", "ja-JP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        HostSettings::SetUILanguageName(c.language);
        // Both calls write a length-prefixed string, so the buffer has room for the length byte
        // and up to 255 characters.
        unsigned char name[256] = {0};
        ASSERT_EQ(GetUILanguageName(name), 0);
        EXPECT_EQ(Str(name), c.language);
        unsigned char locale[256] = {0};
        ASSERT_EQ(GetUILocaleName(locale), 0);
        EXPECT_EQ(Str(locale), c.locale);
        EXPECT_TRUE(IsCurrentUILocale(c.locale));
    }
}

// Whole names are compared, so "en" does not match "en-US". Null and empty names match nothing.
TEST_F(UILanguageTest, TheLocaleIsComparedWithoutRegardToCase) {
    HostSettings::SetUILanguageName("English");
    EXPECT_TRUE(IsCurrentUILocale("en-US"));
    EXPECT_TRUE(IsCurrentUILocale("EN-us"));
    EXPECT_FALSE(IsCurrentUILocale("en-GB"));
    EXPECT_FALSE(IsCurrentUILocale("en"));
    EXPECT_FALSE(IsCurrentUILocale("de-DE"));
    EXPECT_FALSE(IsCurrentUILocale(""));
    EXPECT_FALSE(IsCurrentUILocale(nullptr));
    // The change takes effect at once within the same test, so the answer must not be cached from
    // the first question.
    HostSettings::SetUILanguageName("German");
    EXPECT_FALSE(IsCurrentUILocale("en-US"));
    EXPECT_TRUE(IsCurrentUILocale("de-de"));
}

// Both calls answer 1, but they treat the buffer differently: the language name keeps its old
// content, while the locale name comes back empty. Callers must check the result before using
// either.
TEST_F(UILanguageTest, AHostWithoutALanguageLeavesTheNameAndAnswersOne) {
    HostSettings::SetUILanguageName("");
    P name("kept");
    EXPECT_EQ(GetUILanguageName(name.bytes), 1);
    EXPECT_EQ(Str(name), "kept");
    P locale("kept");
    EXPECT_EQ(GetUILocaleName(locale.bytes), 1);
    EXPECT_EQ(Str(locale), "");  // the locale name is cleared before the host is asked
    // Although the locale name is empty too, asking for "" is no match: two empty names do not
    // count as equal.
    EXPECT_FALSE(IsCurrentUILocale(""));
}

// The two calls fail independently. The language name is passed through as the host gives it, with
// result 0, while the locale needs a known match and answers 1 with an emptied buffer.
TEST_F(UILanguageTest, ALanguageTheHostHasNoLocaleForGivesNoLocale) {
    HostSettings::SetUILanguageName("Klingon");
    unsigned char name[256] = {0};
    EXPECT_EQ(GetUILanguageName(name), 0);
    EXPECT_EQ(Str(name), "Klingon");
    P locale("kept");
    EXPECT_EQ(GetUILocaleName(locale.bytes), 1);
    EXPECT_EQ(Str(locale), "");
    EXPECT_FALSE(IsCurrentUILocale("en-US"));
}

}  // namespace
