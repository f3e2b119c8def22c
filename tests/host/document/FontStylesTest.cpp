// Font styles: a family and style name find the face fontconfig lists under that style (the URW
// faces' Light, Demi, Book and Medium Italic as much as Regular and Bold), and a style the family
// does not have is missing, never served by another face of the family.
#include "TextFixture.h"

#include "CommandFile.h"
#include "FontManager.h"
#include "TextComposer.h"

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

namespace {

// The files fontconfig lists for a family under one of its style names, asked of `fc-list` so
// that the expectation does not come from the code under test.
std::set<std::string> ListedFiles(const std::string& family, const std::string& style) {
    const std::string command = "fc-list '" + family + ":style=" + style + "' file 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::set<std::string> files;
    if (!pipe) return files;
    char line[4096];
    while (fgets(line, sizeof line, pipe.get())) {
        std::string path(line);
        const size_t colon = path.rfind(':');
        if (colon != std::string::npos) path.resize(colon);
        files.insert(path);
    }
    return files;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class FontStyles : public TextFixture {};

TEST_F(FontStyles, EachStyleFindsTheFileFontconfigListsUnderThatStyle) {
    struct Case {
        const char* family;       // as a document names it
        const char* style;        // as a document names it
        const char* faceFamily;   // the installed family that serves it
        const char* faceStyle;    // fontconfig's name of the style served
        const char* file;         // the file's name
    };
    const Case cases[] = {
        {"Bookman", "Light", "URW Bookman", "Light", "URWBookman-Light.otf"},
        {"Bookman", "Light Italic", "URW Bookman", "Light Italic", "URWBookman-LightItalic.otf"},
        {"Bookman", "Demi", "URW Bookman", "Demi", "URWBookman-Demi.otf"},
        {"Bookman", "Demi Italic", "URW Bookman", "Demi Italic", "URWBookman-DemiItalic.otf"},
        {"Avant Garde", "Book", "URW Gothic", "Book", "URWGothic-Book.otf"},
        {"Avant Garde", "Book Oblique", "URW Gothic", "Book Oblique", "URWGothic-BookOblique.otf"},
        {"Avant Garde", "Demi", "URW Gothic", "Demi", "URWGothic-Demi.otf"},
        {"Avant Garde", "Demi Oblique", "URW Gothic", "Demi Oblique", "URWGothic-DemiOblique.otf"},
        {"Zapf Chancery", "Medium Italic", "Z003", "Medium Italic", "Z003-MediumItalic.otf"},
        {"URW Bookman", "light", "URW Bookman", "Light", "URWBookman-Light.otf"},  // case does not matter
        // The regular face under its other names, and Oblique for Italic.
        {"Avant Garde", "Regular", "URW Gothic", "Book", "URWGothic-Book.otf"},
        {"Avant Garde", "Italic", "URW Gothic", "Book Oblique", "URWGothic-BookOblique.otf"},
        {"Palatino", "Regular", "P052", "Roman", "P052-Roman.otf"},
        {"Palatino", "Italic", "P052", "Italic", "P052-Italic.otf"},
        {"Helvetica", "Oblique", "Nimbus Sans", "Italic", "NimbusSans-Italic.otf"},
        {"Helvetica", "Bold Oblique", "Nimbus Sans", "Bold Italic", "NimbusSans-BoldItalic.otf"},
        {"Times", "Roman", "Nimbus Roman", "Regular", "NimbusRoman-Regular.otf"},
        {"Zapf Dingbats", "", "D050000L", "Regular", "D050000L.otf"},
        // A face listed under two families answers each with the style fontconfig pairs with it.
        {"DejaVu Sans", "Book", "DejaVu Sans", "Book", "DejaVuSans.ttf"},
        {"DejaVu Sans", "Regular", "DejaVu Sans", "Book", "DejaVuSans.ttf"},
        {"DejaVu Sans", "Bold", "DejaVu Sans", "Bold", "DejaVuSans-Bold.ttf"},
        {"DejaVu Sans", "Condensed Bold", "DejaVu Sans", "Condensed Bold", "DejaVuSansCondensed-Bold.ttf"},
        {"DejaVu Sans Condensed", "Bold", "DejaVu Sans Condensed", "Bold", "DejaVuSansCondensed-Bold.ttf"},
        {"DejaVu Sans", "Condensed", "DejaVu Sans", "Condensed", "DejaVuSansCondensed.ttf"},
        {"DejaVu Sans Condensed", "Regular", "DejaVu Sans Condensed", "Book", "DejaVuSansCondensed.ttf"},
        {"DejaVu Sans", "ExtraLight", "DejaVu Sans", "ExtraLight", "DejaVuSans-ExtraLight.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " / " + c.style);
        const PMString family(c.family), style(c.style);
        const std::string file = FontManager::GetFontFile(family, style);
        EXPECT_TRUE(FontManager::IsAvailable(family, style));
        EXPECT_EQ(BaseName(file), c.file);
        EXPECT_EQ(ListedFiles(c.faceFamily, c.faceStyle).count(file), 1u) << file;
        EXPECT_EQ(FontManager::GetFaceName(family, style), std::string(c.faceFamily) + " " + c.faceStyle);
    }
    // Light and Demi are different faces with their own advances.
    EXPECT_NE(FontManager::GetAdvance(PMString("Bookman"), PMString("Light"), U'm', 10),
              FontManager::GetAdvance(PMString("Bookman"), PMString("Demi"), U'm', 10));
}

TEST_F(FontStyles, AStyleTheFamilyDoesNotHaveIsMissingAndNotTheRegularFace) {
    const std::pair<const char*, const char*> cases[] = {
        {"Bookman", "Regular"},        // its upright faces are Light and Demi
        {"Bookman", "Bold"},
        {"Bookman", "Italic"},
        {"Avant Garde", "Bold"},
        {"Zapf Chancery", "Regular"},  // its only face is Medium Italic
        {"Zapf Chancery", "Italic"},
        {"Zapf Chancery", "Medium"},
        {"Helvetica", "Medium"},       // a weight of its own, not another name of Regular
        {"Helvetica", "Light"},
        {"Helvetica", "Demi"},
        {"DejaVu Sans", "Light"},      // ExtraLight is not Light
        {"Zapf Dingbats", "Bold"},
    };
    for (const auto& [familyName, styleName] : cases) {
        SCOPED_TRACE(std::string(familyName) + " / " + styleName);
        const PMString family(familyName), style(styleName);
        EXPECT_FALSE(FontManager::IsAvailable(family, style));
        EXPECT_EQ(FontManager::GetFaceName(family, style), "");
        EXPECT_EQ(FontManager::GetFontFile(family, style), "");
        // Measured as a missing face: half an em a character, 0.8 and 0.2 em ascent and descent.
        EXPECT_DOUBLE_EQ(FontManager::MeasureText(family, style, 10, WideString("iW")), 10);
        EXPECT_DOUBLE_EQ(FontManager::GetMetrics(family, style, 10).ascent, 8);
        EXPECT_DOUBLE_EQ(FontManager::GetMetrics(family, style, 10).descent, 2);
    }
}

TEST_F(FontStyles, ACommandFileStoryInAMissingStyleComposesAtHalfAnEmAndIsListedMissing) {
    std::ostringstream out;
    ASSERT_EQ(CommandFile::RunText("new-story \"mmmm mmmm\"\n", out), kSuccess) << out.str();
    const UIDRef story = TextUtils::GetNthStory(fDB, 0);
    ASSERT_TRUE(story.IsValid());
    const std::string s = std::to_string(story.GetUID().Get());
    ASSERT_EQ(CommandFile::RunText("text-frame " + s + " 1 36 36 300 200\n" +
                                       "apply-attr " + s + " 0 4 font=Bookman font-style=Light size=10\n" +
                                       "apply-attr " + s + " 5 4 font=Bookman font-style=Bold size=10\n" + "fonts\n",
                                   out),
              kSuccess)
        << out.str();
    const std::string printed = out.str();
    EXPECT_NE(printed.find("font \"Bookman\" Light\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("font \"Bookman\" Bold missing\n"), std::string::npos) << printed;
    // The Light run takes the Light face's advances, the Bold run half an em a character.
    EXPECT_DOUBLE_EQ(TextComposer::MeasureRange(story, 0, 4),
                     FontManager::MeasureText(PMString("URW Bookman"), PMString("Light"), 10, WideString("mmmm")));
    EXPECT_DOUBLE_EQ(TextComposer::MeasureRange(story, 5, 4), 20);
    EXPECT_EQ(TextComposer::GetOversetIndex(story), -1);
}

}  // namespace
