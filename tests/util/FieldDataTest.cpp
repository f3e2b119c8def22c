// Field value helpers: trimming a fetched value, the default "no data" texts, URL assets, a range
// text read from a file (and its bound), and the document the plug-in opens itself.
#include "FieldData.h"

#include "CAlert.h"
#include "HostFixture.h"
#include "IDocument.h"
#include "MainPrefsBlock.h"
#include "MemoryShims.h"
#include "TestHelpers.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using testing_helpers::P;

namespace {

class FieldDataTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    void SetUp() override {
        HostFixture::SetUp();
        MainPrefs.Clear();
        AlertLog::Clear();
        ForgetSelfOpenedDocument();
    }
    std::string WriteFile(const std::string& name, const std::string& bytes) const {
        const std::string path = (fRoot / name).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // Trims `value` in a memory block as the pull walkers do; the text and length after it.
    static std::pair<std::string, int32> Trim(const std::string& value) {
        char* block = static_cast<char*>(AllocateMemoryBlock(static_cast<int32>(value.size())));
        EXPECT_NE(block, nullptr);
        if (!block) return {"", -1};
        std::memcpy(block, value.data(), value.size());
        int32 length = static_cast<int32>(value.size());
        TrimFieldDataSpaces(block, &length);
        std::pair<std::string, int32> result{std::string(block, static_cast<size_t>(length)), length};
        EXPECT_GE(GetMemoryBlockSize(block), length);
        FreeMemoryBlock(block);
        return result;
    }
};

}  // namespace

TEST_F(FieldDataTest, TrimRemovesSpacesOnlyAndOnlyWhenThePreferenceIsOn) {
    struct Case {
        std::string in, out;
    };
    MainPrefs.Set(kPrefTrimFieldSpaces, uint8(1));
    const std::vector<Case> cases = {
        {"  a b  ", "a b"}, {"     ", ""}, {"\ta\t", "\ta\t"}, {" \tx", "\tx"}, {"ab", "ab"}, {"a ", "a"}, {" a", "a"},
    };
    for (const Case& c : cases) {
        const auto [text, length] = Trim(c.in);
        EXPECT_EQ(text, c.out) << "'" << c.in << "'";
        EXPECT_EQ(length, static_cast<int32>(c.out.size())) << "'" << c.in << "'";
    }
    MainPrefs.Set(kPrefTrimFieldSpaces, uint8(0));
    EXPECT_EQ(Trim("  a b  ").first, "  a b  ");
}

TEST_F(FieldDataTest, PlaceholderTextsAndUrls) {
    MainPrefs.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextNoData), P("No Data"));
    MainPrefs.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextEndOfFile), P("End of File"));
    MainPrefs.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextStackPad), P("Pad \xE9"));
    MainPrefs.SetText(DefaultText(kDefaultTextGroupText, kDefaultTextNoMatch), P("No Match"));
    MainPrefs.SetText(DefaultText(kDefaultTextGroupPicture, kDefaultTextMissing), P("Missing Picture"));
    EXPECT_TRUE(IsNoDataPlaceholderText(PMString("No Data")));
    EXPECT_TRUE(IsNoDataPlaceholderText(PMString("End of File")));
    EXPECT_TRUE(IsNoDataPlaceholderText(PMString("Pad \xC3\xA9")));  // compared as text, not bytes
    EXPECT_FALSE(IsNoDataPlaceholderText(PMString("No Match")));
    EXPECT_FALSE(IsNoDataPlaceholderText(PMString("Missing Picture")));
    EXPECT_FALSE(IsNoDataPlaceholderText(PMString("no data")));

    for (const char* url : {"HTTPS://x", "http:", "Http://a/b.jpg", "https:"}) EXPECT_TRUE(IsHttpUrl(PMString(url))) << url;
    for (const char* url : {"ftp://x", "", "http", " http://x", "file:///http:"}) EXPECT_FALSE(IsHttpUrl(PMString(url))) << url;

    EXPECT_FALSE(PStrNotEqual(P("abc"), P("abc")));
    EXPECT_TRUE(PStrNotEqual(P("abc"), P("abC")));
    EXPECT_TRUE(PStrNotEqual(P("ab"), P("abc")));
}

// A range text imported from a file: read whole up to the bound, in the platform encoding, up to a
// NUL; a file one byte past the bound is not read and the user is told.
TEST_F(FieldDataTest, TextFilesAreReadWholeUpToTheirBound) {
    EXPECT_EQ(ReadFileToString(WriteFile("range.txt", "1-3,5\xE9").c_str()).GetUTF8String(), "1-3,5\xC3\xA9");
    EXPECT_EQ(ReadFileToString(WriteFile("nul.txt", std::string("1,2\0,3", 6)).c_str()).GetUTF8String(), "1,2");
    EXPECT_TRUE(ReadFileToString(WriteFile("empty.txt", "").c_str()).IsEmpty());
    EXPECT_TRUE(ReadFileToString((fRoot / "missing.txt").string().c_str()).IsEmpty());
    EXPECT_TRUE(ReadFileToString(nullptr).IsEmpty());
    EXPECT_TRUE(AlertLog::Entries().empty());

    const std::string atBound = WriteFile("bound.txt", std::string(kMaxTextFileSize - 1, '1') + ",");
    const PMString whole = ReadFileToString(atBound.c_str());
    EXPECT_EQ(whole.CharCount(), kMaxTextFileSize);
    EXPECT_EQ(whole[kMaxTextFileSize - 1], u',');
    EXPECT_TRUE(AlertLog::Entries().empty());

    const std::string past = WriteFile("past.txt", std::string(kMaxTextFileSize + 1, '1'));
    EXPECT_TRUE(ReadFileToString(past.c_str()).IsEmpty());
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].text, "The file \"" + past + "\" is larger than 4 MB and was not read.");

    // A file whose length passes what 32 bits hold (sparse: no disk is used) is too large too.
    AlertLog::Clear();
    const std::string huge = WriteFile("huge.txt", "1");
    std::error_code error;
    std::filesystem::resize_file(huge, (uint64_t(1) << 32) + 1, error);
    if (error) GTEST_SKIP() << "no sparse file here: " << error.message();
    EXPECT_TRUE(ReadFileToString(huge.c_str()).IsEmpty());
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
    std::filesystem::remove(huge);
}

// The document watch leaves alone only the document the plug-in opened itself from the file it
// named, and only while the mark is set.
TEST_F(FieldDataTest, SelfOpenedDocumentsAreKnownByTheirFileWhileMarked) {
    const std::string path = (fRoot / "Job.pmd").string();
    const std::string other = (fRoot / "Other.pmd").string();
    for (const std::string& file : {path, other}) {
        IDocument* doc = DocumentManager::NewDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(DocumentManager::SaveAsDocument(doc, file), kSuccess);
        ASSERT_EQ(DocumentManager::CloseDocument(doc), kSuccess);
    }
    EXPECT_FALSE(IsSelfOpenedDocument(nullptr));

    NoteSelfOpenedDocument((fRoot / "." / "Job.pmd").string().c_str());
    IDocument* job = DocumentManager::OpenDocument(path);
    IDocument* second = DocumentManager::OpenDocument(other);
    ASSERT_NE(job, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(IsSelfOpenedDocument(job));
    EXPECT_FALSE(IsSelfOpenedDocument(second));
    IDocument* fresh = DocumentManager::NewDocument();
    EXPECT_FALSE(IsSelfOpenedDocument(fresh));

    ForgetSelfOpenedDocument();
    EXPECT_FALSE(IsSelfOpenedDocument(job));
    for (IDocument* doc : {job, second, fresh}) EXPECT_EQ(DocumentManager::CloseDocument(doc), kSuccess);

    // Opened by the user from the remembered file after the mark was cleared: not the plug-in's.
    job = DocumentManager::OpenDocument(path);
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(IsSelfOpenedDocument(job));
    EXPECT_EQ(DocumentManager::CloseDocument(job), kSuccess);
}
