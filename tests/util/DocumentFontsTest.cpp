// Font resources cut out of PostScript files the test writes, and text widths measured through the
// host's font manager, with the data-merge plug-in loaded for its message texts.
#include "DocumentFonts.h"
#include "FontManager.h"
#include "GraphicsPort.h"
#include "HostFixture.h"
#include "IDocument.h"
#include "ITextAttributes.h"
#include "LayoutUtils.h"
#include "TextUtils.h"
#include "MemoryShims.h"
#include "Progress.h"
#include "TestHelpers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A resource as the host writes it: the begin line, the font's program, and the end line.
std::string Resource(const std::string& name, const std::string& body) {
    return std::string(kFontResourceBeginMarker) + name + "\n" + body + "%%EndResource\n";
}

// The bytes of the file from its begin marker up to, not including, its end marker.
std::string Cut(const std::string& name, const std::string& body) {
    return std::string(kFontResourceBeginMarker) + name + "\n" + body;
}

const std::string kHeader = "%!PS-Adobe-3.0\n%%Pages: 1\n";
const std::string kBody1 = "/F1 findfont 12 dict begin\n(one) def\nend\n";
const std::string kBody2 = "/F2 findfont\n" + std::string(300, 'x') + "\n";

// A begin line of F2 with its program and no end line.
std::string BeginOnly() { return std::string(kFontResourceBeginMarker) + "F2\n" + kBody2 + "%%EOF\n"; }

class DocumentFontsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void SetUp() override {
        HostFixture::SetUp();
        fOut = fRoot / "fonts";
        fs::create_directories(fOut);
        InitProgressState();
    }
    void TearDown() override {
        FreeFontResourceList(&fList);
        ::unsetenv("VRQ_MEMORY_FAULT");
        FontManager::SetFamilyHidden(PMString("Helvetica"), false);
        FontManager::SetFamilyHidden(FontManager::GetDefaultFamily(), false);
        HostFixture::TearDown();
    }
    std::string WritePostScript(const std::string& content, const std::string& name = "doc.ps") const {
        const fs::path path = fRoot / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    std::string Out(const std::string& name) const { return (fOut / name).string(); }
    std::set<std::string> OutNames() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(fOut)) names.insert(entry.path().filename().string());
        return names;
    }
    // The list as (name, file name, status) lines.
    std::vector<std::string> Entries() const {
        std::vector<std::string> lines;
        for (const FontResourceEntry* e = fList; e; e = e->next)
            lines.push_back(std::string(e->fontName) + "|" + e->fileName + "|" + std::to_string(e->status));
        return lines;
    }
    int16 Extract(const std::string& ps, int32* count = nullptr, bool deleteFile = false) {
        unsigned char progress[kFontProgressTextSize] = {0};
        return ExtractFontResources(ps.c_str(), fOut.string().c_str(), progress, &fList, deleteFile, count);
    }

    fs::path fOut;
    FontResourceEntry* fList = nullptr;
};

}  // namespace

// ---- Extraction --------------------------------------------------------------------------------

TEST_F(DocumentFontsTest, EachFontGoesExactlyIntoItsOwnFile) {
    const std::string ps = WritePostScript(kHeader + Resource("F1", kBody1) + "%%Page: 1 1\nshowpage\n" +
                                           Resource("F2", kBody2) + "%%EOF\n");
    int32 count = 5;  // the counter grows by the fonts found
    EXPECT_EQ(Extract(ps, &count), 0);

    EXPECT_EQ(testing_helpers::ReadFile(Out("F1.pfa")), Cut("F1", kBody1));
    EXPECT_EQ(testing_helpers::ReadFile(Out("F2.pfa")), Cut("F2", kBody2));
    EXPECT_EQ(OutNames(), (std::set<std::string>{"F1.pfa", "F2.pfa"}));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"F1|F1.pfa|1", "F2|F2.pfa|1"}));
    EXPECT_EQ(count, 7);
    EXPECT_TRUE(fs::exists(ps));  // kept without the delete flag

    // The progress display names each font and ends full.
    std::vector<std::string> texts;
    for (const ProgressStep& step : GetProgressSteps()) texts.push_back(step.text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Exporting the font F1...");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Exporting the font F2..."), texts.end());
    EXPECT_EQ(GetProgressSteps().back().percent, 100);

    // A second extraction appends to the list the caller holds, and the delete flag removes the file.
    EXPECT_EQ(Extract(ps, nullptr, true), 0);
    EXPECT_EQ(Entries().size(), 4u);
    EXPECT_FALSE(fs::exists(ps));
}

TEST_F(DocumentFontsTest, WithoutFontsOrWithoutFileNothingHappens) {
    EXPECT_EQ(Extract((fRoot / "none.ps").string()), 0);
    const std::string ps = WritePostScript(kHeader + "%%BeginResource: procset Ops\n%%EndResource\n%%EOF\n");
    int32 count = 0;
    EXPECT_EQ(Extract(ps, &count), 0);
    EXPECT_EQ(fList, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(OutNames().empty());
}

TEST_F(DocumentFontsTest, WithoutTargetTheFilesGoBesideThePostScriptFile) {
    const std::string ps = WritePostScript(Resource("F1", kBody1), "fonts/doc.ps");
    EXPECT_EQ(ExtractFontResources(ps.c_str(), nullptr, nullptr, &fList, false, nullptr), 0);
    EXPECT_EQ(testing_helpers::ReadFile(Out("F1.pfa")), Cut("F1", kBody1));
}

TEST_F(DocumentFontsTest, AResourceWithoutEndMarkerGetsNoFile) {
    // The first resource is whole; the last one never ends.
    const std::string ps = WritePostScript(kHeader + Resource("F1", kBody1) + BeginOnly());
    EXPECT_EQ(Extract(ps), 0);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"F1|F1.pfa|1", "F2|F2.pfa|3"}));
    EXPECT_EQ(OutNames(), (std::set<std::string>{"F1.pfa"}));
}

TEST_F(DocumentFontsTest, AResourceCutShortDoesNotSwallowTheNext) {
    // F1's end line is missing; the end line that follows belongs to F2.
    const std::string ps = WritePostScript(kHeader + std::string(kFontResourceBeginMarker) + "F1\n" + kBody1 +
                                           Resource("F2", kBody2) + "%%EOF\n");
    EXPECT_EQ(Extract(ps), 0);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"F1|F1.pfa|3", "F2|F2.pfa|1"}));
    EXPECT_EQ(OutNames(), (std::set<std::string>{"F2.pfa"}));
    EXPECT_EQ(testing_helpers::ReadFile(Out("F2.pfa")), Cut("F2", kBody2));
}

TEST_F(DocumentFontsTest, AnOlderLongerFileIsReplacedExactly) {
    std::ofstream(Out("F1.pfa"), std::ios::binary) << std::string(10000, 'o');
    const std::string ps = WritePostScript(Resource("F1", kBody1));
    EXPECT_EQ(Extract(ps), 0);
    EXPECT_EQ(testing_helpers::ReadFile(Out("F1.pfa")), Cut("F1", kBody1));
    EXPECT_EQ(OutNames(), (std::set<std::string>{"F1.pfa"}));  // no temporary file is left
}

TEST_F(DocumentFontsTest, ALinkAtTheFontFileIsReplacedNotWrittenThrough) {
    const fs::path outside = fRoot / "outside.txt";
    std::ofstream(outside, std::ios::binary) << "keep me";
    fs::create_symlink(outside, fOut / "F1.pfa");
    EXPECT_EQ(Extract(WritePostScript(Resource("F1", kBody1))), 0);
    EXPECT_EQ(testing_helpers::ReadFile(outside), "keep me");
    EXPECT_FALSE(fs::is_symlink(fOut / "F1.pfa"));
    EXPECT_EQ(testing_helpers::ReadFile(Out("F1.pfa")), Cut("F1", kBody1));
}

TEST_F(DocumentFontsTest, NamesFromTheFileStayInsideTheTargetFolder) {
    const std::string limit(63, 'N');
    struct Case {
        std::string name, fontName, fileName;
    };
    const std::vector<Case> cases = {
        {"../../escape", "../../escape", "_._.._escape.pfa"},
        {"/etc/passwd", "/etc/passwd", "_etc_passwd.pfa"},
        {"a\\b:c*d?e\"f<g>h|i", "a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i.pfa"},
        {".hidden", ".hidden", "_hidden.pfa"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "__t__.pfa"},
        {"Name 1.0 0", "Name 1.0 0", "Name 1.0 0.pfa"},
        {"", "", "_.pfa"},
        {limit, limit, limit + ".pfa"},          // at the limit
        {limit + "X", limit, limit + ".pfa"},    // one past: cut
    };
    std::string content = kHeader;
    for (const Case& c : cases) content += std::string(kFontResourceBeginMarker) + c.name + "\r\nbody\n%%EndResource\n";
    ASSERT_EQ(Extract(WritePostScript(content)), 0);

    const FontResourceEntry* entry = fList;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(std::string(entry->fontName), c.fontName);
        EXPECT_EQ(std::string(entry->fileName), c.fileName);
        EXPECT_EQ(entry->status, kFontResourceWritten);
        EXPECT_TRUE(fs::is_regular_file(fOut / c.fileName));
        entry = entry->next;
    }
    EXPECT_EQ(entry, nullptr);
    // Nothing was written anywhere but the target folder.
    EXPECT_FALSE(fs::exists(fRoot.parent_path() / "escape.pfa"));
    EXPECT_FALSE(fs::exists(fRoot / "escape.pfa"));
}

TEST_F(DocumentFontsTest, AFailedCopyStopsAndKeepsTheOldFile) {
    std::ofstream(Out("F1.pfa"), std::ios::binary) << "old font";
    const std::string ps = WritePostScript(Resource("F1", kBody1) + Resource("F2", kBody2));
    ::setenv(kFileFaultVariable, "enospc:write:1:F1.pfa", 1);
    const int16 status = Extract(ps);
    ::unsetenv(kFileFaultVariable);
    EXPECT_EQ(status, ENOSPC);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"F1|F1.pfa|3"}));  // F2 is not reached
    EXPECT_EQ(testing_helpers::ReadFile(Out("F1.pfa")), "old font");
    EXPECT_EQ(OutNames(), (std::set<std::string>{"F1.pfa"}));
}

TEST_F(DocumentFontsTest, AFolderWhereTheFileShouldBeIsLeftAlone) {
    fs::create_directories(fOut / "F1.pfa" / "inside");
    const int16 status = Extract(WritePostScript(Resource("F1", kBody1)));
    EXPECT_NE(status, 0);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"F1|F1.pfa|3"}));
    EXPECT_TRUE(fs::is_directory(fOut / "F1.pfa" / "inside"));
    EXPECT_EQ(OutNames(), (std::set<std::string>{"F1.pfa"}));
}

TEST_F(DocumentFontsTest, AMissingTargetFolderFailsTheCopy) {
    const std::string ps = WritePostScript(Resource("F1", kBody1));
    unsigned char progress[kFontProgressTextSize] = {0};
    const std::string missing = (fRoot / "no such folder").string();
    EXPECT_EQ(ExtractFontResources(ps.c_str(), missing.c_str(), progress, &fList, true, nullptr), ENOENT);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"F1|F1.pfa|3"}));
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(DocumentFontsTest, WithoutMemoryNothingIsWrittenOrLost) {
    const std::string ps = WritePostScript(Resource("F1", kBody1));
    // No work buffer.
    ::setenv("VRQ_MEMORY_FAULT", "1", 1);
    EXPECT_EQ(Extract(ps), -1);
    // A work buffer, but no entry for the first font: the extraction ends with what it has.
    ::setenv("VRQ_MEMORY_FAULT", "2", 1);
    int32 count = 0;
    EXPECT_EQ(Extract(ps, &count), 0);
    ::unsetenv("VRQ_MEMORY_FAULT");
    EXPECT_EQ(fList, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(OutNames().empty());
    EXPECT_TRUE(fs::exists(ps));
}

TEST_F(DocumentFontsTest, TheWorkBufferIsFixed) {
    int32 size = -1;
    uint8* buffer = AllocateLargeWorkBuffer(&size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, kLargeWorkBufferSize);
    EXPECT_EQ(GetMemoryBlockSize(buffer), kLargeWorkBufferSize);
    FreeMemoryBlock(buffer);
}

TEST_F(DocumentFontsTest, AMarkerAcrossTheWorkBufferIsFound) {
    // The begin marker straddles the end of the first chunk the extraction reads.
    const std::string filler(static_cast<size_t>(kLargeWorkBufferSize) - 10, '%');
    EXPECT_EQ(Extract(WritePostScript(filler + Resource("F1", kBody1))), 0);
    EXPECT_EQ(testing_helpers::ReadFile(Out("F1.pfa")), Cut("F1", kBody1));
}

// The host's EPS of a page set in two faces: each face's resource comes out as a file of its own.
TEST_F(DocumentFontsTest, TheHostsEPSOfAPageInTwoFacesGivesTwoFontFiles) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Fonts"));
    ASSERT_NE(doc, nullptr);
    IDataBase* db = doc->GetDocDataBase();
    const UIDRef page = LayoutUtils::GetNthPage(db, 0);
    const std::pair<const char*, PMRect> texts[] = {{"Helvetica", PMRect(36, 36, 300, 80)},
                                                    {"Times", PMRect(36, 100, 300, 144)}};
    for (const auto& [family, bounds] : texts) {
        const UIDRef story = TextUtils::CreateStory(db, WideString((std::string("Set in ") + family).c_str()));
        AttributeBossList attrs;
        ASSERT_TRUE(TextAttrUtils::AddFontFamily(attrs, db, PMString(family)));
        ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 0, TextUtils::GetTotalLength(story), attrs), kSuccess);
        ASSERT_TRUE(TextUtils::CreateTextFrame(LayoutUtils::CreateFrame(page, bounds), story).IsValid());
    }
    const std::string eps = (fRoot / "page.eps").string();
    std::string problem;
    ASSERT_EQ(PageDrawing::ExportPageEPS(page, eps, &problem), kSuccess) << problem;

    int32 count = 0;
    EXPECT_EQ(Extract(eps, &count), 0);
    EXPECT_EQ(count, 2);
    const std::vector<std::string> entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const FontResourceEntry* e = fList; e; e = e->next) {
        SCOPED_TRACE(e->fontName);
        EXPECT_EQ(e->status, kFontResourceWritten);
        const std::string font = testing_helpers::ReadFile(Out(e->fileName));
        EXPECT_EQ(font.rfind(kFontResourceBeginMarker + std::string(e->fontName) + "\n", 0), 0u);
        EXPECT_NE(font.find("/FontName"), std::string::npos);  // a font program, not the page's marks
        EXPECT_EQ(font.find("%%EndResource"), std::string::npos);
    }
    EXPECT_NE(std::string(fList->fontName), std::string(fList->next->fontName));
}

// ---- Search and copy ---------------------------------------------------------------------------

TEST_F(DocumentFontsTest, FindTextInFileFindsThePatternAcrossEveryChunkBoundary) {
    unsigned char pattern[32];
    pattern[0] = static_cast<unsigned char>(std::strlen(kFontResourceBeginMarker));
    std::memcpy(pattern + 1, kFontResourceBeginMarker, pattern[0]);
    constexpr int32 kBuffer = 40;  // chunks overlap by the pattern's 22 bytes: boundaries every 18
    uint8 buffer[kBuffer];
    // Every position through the first several chunks, so the pattern is cut at every byte of
    // every boundary.
    for (int32 at = 0; at <= 5 * kBuffer; ++at) {
        SCOPED_TRACE(at);
        const std::string ps = WritePostScript(std::string(static_cast<size_t>(at), '.') + kFontResourceBeginMarker + "F\n");
        FileDescriptor fd = kNoFile;
        ASSERT_EQ(FileOpen(ps.c_str(), kFileReadOnly, &fd, nullptr, 0), 0);
        EXPECT_EQ(FindTextInFile(fd, pattern, buffer, kBuffer), at);
        FileClose(fd);
    }
    // The pattern less its last byte is not found; a buffer no larger than the pattern finds nothing.
    const std::string partial = std::string(kFontResourceBeginMarker);
    const std::string ps = WritePostScript(std::string(50, '.') + partial.substr(0, partial.size() - 1));
    FileDescriptor fd = kNoFile;
    ASSERT_EQ(FileOpen(ps.c_str(), kFileReadOnly, &fd, nullptr, 0), 0);
    EXPECT_EQ(FindTextInFile(fd, pattern, buffer, kBuffer), -1);
    FileClose(fd);
    const std::string whole = WritePostScript(kFontResourceBeginMarker);
    ASSERT_EQ(FileOpen(whole.c_str(), kFileReadOnly, &fd, nullptr, 0), 0);
    EXPECT_EQ(FindTextInFile(fd, pattern, buffer, pattern[0]), -1);
    EXPECT_EQ(FindTextInFile(fd, pattern, buffer, pattern[0] + 1), 0);
    FileClose(fd);
}

TEST_F(DocumentFontsTest, CopyFileRangeRefusesBadRangesAndStopsAtTheSourceEnd) {
    const std::string ps = WritePostScript("0123456789");
    FileDescriptor fd = kNoFile;
    ASSERT_EQ(FileOpen(ps.c_str(), kFileReadOnly, &fd, nullptr, 0), 0);
    struct Range {
        int32 start, end;
    };
    for (const Range r : {Range{-1, 5}, Range{5, -1}, Range{5, 5}, Range{6, 5}, Range{-2, 5}}) {
        SCOPED_TRACE(std::to_string(r.start) + "," + std::to_string(r.end));
        EXPECT_EQ(CopyFileRange(fd, Out("r.pfa").c_str(), nullptr, 0, r.start, r.end), -1);
    }
    EXPECT_TRUE(OutNames().empty());
    // With a buffer of its own, and a range past the source's end.
    EXPECT_EQ(CopyFileRange(fd, Out("a.pfa").c_str(), nullptr, 0, 2, 5), 0);
    EXPECT_EQ(CopyFileRange(fd, Out("b.pfa").c_str(), nullptr, 0, 7, 100), 0);
    FileClose(fd);
    EXPECT_EQ(testing_helpers::ReadFile(Out("a.pfa")), "234");
    EXPECT_EQ(testing_helpers::ReadFile(Out("b.pfa")), "789");
}

// ---- Text width --------------------------------------------------------------------------------

TEST_F(DocumentFontsTest, EmptyTextMeasuresZeroWithoutAskingForAFont) {
    const uint64 before = FontManager::GetLookupCount();
    EXPECT_EQ(MeasureTextWidth("Hello", 0, 1), 0);
    EXPECT_EQ(MeasureTextWidth("Hello", -1, 0), 0);
    EXPECT_EQ(MeasureTextWidth(nullptr, 5, 0), 0);
    EXPECT_EQ(FontManager::GetLookupCount(), before);
    EXPECT_EQ(MeasureTextWidth("Hello", 5, 1), 20);  // asks now
    EXPECT_GT(FontManager::GetLookupCount(), before);
}

TEST_F(DocumentFontsTest, WidthIsHelveticaAtNinePointsCutToWholePoints) {
    // "Hello" in Helvetica at 9 pt is 20.502 pt; only the given bytes count.
    EXPECT_EQ(MeasureTextWidth("Hello world", 5, 0), 20);
    // One character in UTF-8 and in the platform encoding measures the same; UTF-8 bytes taken as
    // platform text are two characters.
    const int32 utf8 = MeasureTextWidth("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 8, 1);
    EXPECT_EQ(MeasureTextWidth("\xE9\xE9\xE9\xE9", 4, 0), utf8);
    EXPECT_GT(MeasureTextWidth("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 8, 0), utf8);
    const int32 exact = static_cast<int32>(
        FontManager::MeasureText(PMString("Helvetica"), PMString("Regular"), 9, WideString(std::u16string(4, u'\u00E9'))));
    EXPECT_EQ(utf8, exact);
}

TEST_F(DocumentFontsTest, AMissingHelveticaFallsBackToTheDefaultFontAndThenToZero) {
    FontManager::SetFamilyHidden(PMString("Helvetica"), true);
    const int32 times = static_cast<int32>(
        FontManager::MeasureText(FontManager::GetDefaultFamily(), PMString("Regular"), 9, WideString("Hello")));
    EXPECT_EQ(MeasureTextWidth("Hello", 5, 0), times);
    EXPECT_NE(times, 20);
    FontManager::SetFamilyHidden(FontManager::GetDefaultFamily(), true);
    EXPECT_EQ(MeasureTextWidth("Hello", 5, 0), 0);
}
