// The plain-text tag form: the tokenizer on byte strings, the writer and the reader on stories of
// a document with the real plug-ins loaded (tag classes and the tag manager come from them).
#include "model/DataTagAttrTestSupport.h"

#include "CAlert.h"
#include "DataTagManager.h"
#include "EngineState.h"
#include "LinkRecordForm.h"
#include "PStrings.h"
#include "PlainTextTags.h"
#include "WorkspaceUtils.h"

#include <string>

namespace {

std::string Str(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::vector<PlainTextTag> Tokenize(const std::string& text, int16 mode = kProductModeMerge) {
    int32 memoryError = -1;
    std::vector<PlainTextTag> tags =
        TokenizePlainTextTags(static_cast<int32>(text.size()), text.data(), &memoryError, mode);
    EXPECT_EQ(memoryError, 0);
    return tags;
}

void SetName(unsigned char* field, const std::string& text) {
    field[0] = static_cast<unsigned char>(text.size());
    std::memcpy(field + 1, text.data(), text.size());
}

TEST(PlainTextTokenizer, ErrorCodesOfOneTag) {
    const std::string longNote(256, 'n');
    const struct {
        std::string text;
        int32 error;
    } cases[] = {
        {"<!$K1; Name; ; ; : >word<!!>", 0},
        {"[!$K1; Name; ; ; : word]", 0},
        {"<!$K1 Name : word>", kPlainTagSeparators},                      // no ";"
        {"<!$K1;N;;;;;;;;;;;;;: word>", kPlainTagSeparators},             // fourteen ";"
        {"<!$K1;N;;;;;;;;;;;;: word>", 0},                                // thirteen
        {"<!$K1; Name%4: word>", kPlainTagBadPercent},                    // "%" and one digit end a field
        {"<!$K1; Name%: word>", kPlainTagBadPercent},
        {"<!$K1; Name; : a: word>", kPlainTagTwoColons},
        {"<!$K1; Name; ; word>", kPlainTagSeparators},                    // no ":" after the last ";"
        {"<!$K1; Name: >word", kPlainTagNoEndMarker},
        {"<!$K1; Name: ><!!>", kPlainTagNoEndMarker},     // nothing between the tag and its end marker
        {"<!$K1; Name: > \t[!!]", kPlainTagNoEndMarker},
        {"<!$K1; Name: > w<!!>", 0},
        {"<!$K1; Name: <!!>word>", kPlainTagNoClosing},                   // end marker before the closing
        {"<!$K1; Name; ; ; ; ; ; 1: word>", kPlainTagMissingContents},   // kind 1 without data
        {"<!$K1; ; : word>", kPlainTagMissingContents},
        {"<!$K1; N; ; ; ; ; ; 2; 0A0B: word>", 0},
        {"<!$K1; N; ; ; ; ; ; 0; 0A0: word>", kPlainTagBadHex},
        {"<!$K1; N; ; ; ; ; ; 0; 0G: word>", kPlainTagBadHex},
        {"<!$K1; N; ; ; ; ; ; ; ; 1: word>", kPlainTagMissingContents},  // leave as text needs three names
        {"<!$K1; N; ; ; ; ; ; ; ; 1; a; b; c: word>", 0},
        {"<!$" + std::string(65, 'k') + "; N: word>", kPlainTagFieldTooLong},
        {"<!$" + std::string(64, 'k') + "; N: word>", 0},
        {"<!$K1; " + std::string(32, 'r') + ": word>", kPlainTagFieldTooLong},
        {"<!$K1; " + std::string(31, 'r') + ": word>", 0},
        // A note decodes to at most 255 characters.
        {"<!$K1; N; ; ; " + std::string(255, 'n') + ": word>", 0},
        {"<!$K1; N; ; ; " + longNote + ": word>", kPlainTagFieldTooLong},
        {"<!$K1; N; ; ; " + std::string(255, '%') + ": word>", kPlainTagBadPercent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const std::vector<PlainTextTag> tags = Tokenize(c.text);
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(tags[0].error, c.error);
    }
}

TEST(PlainTextTokenizer, FieldsTextAndOffsets) {
    std::vector<PlainTextTag> tags = Tokenize("ab <!$K%41; Name; Rule; St; : >  word<!!> [!$K2; R2; ; ; : inline]");
    ASSERT_EQ(tags.size(), 2u);
    const PlainTextTag& block = tags[0];
    EXPECT_EQ(block.error, 0);
    EXPECT_EQ(block.tagStart, 3);
    EXPECT_EQ(Str(block.link.searchKey), "KA");
    EXPECT_EQ(Str(block.link.extractionRecord), "Name");
    EXPECT_EQ(Str(block.link.ruleName), "Rule");  // merge mode
    EXPECT_EQ(Str(block.link.searchCriteria), "");
    EXPECT_EQ(Str(block.link.styleRecord), "St");
    EXPECT_EQ(block.textStart, 33);
    EXPECT_EQ(block.textLength, 4);
    EXPECT_EQ(block.consumed, 41 - 3);
    const PlainTextTag& inlined = tags[1];
    EXPECT_EQ(inlined.error, 0);
    EXPECT_EQ(inlined.textLength, 6);
    EXPECT_EQ(Str(inlined.link.searchKey), "K2");

    tags = Tokenize("<!$K; N; Crit: w>", kProductModeCatalog);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(Str(tags[0].link.searchCriteria), "Crit");
    EXPECT_EQ(Str(tags[0].link.ruleName), "");
    EXPECT_EQ(Tokenize("<!$K; N; Crit: w>", 2)[0].error, kPlainTagFieldTooLong);
}

// Field 3 holds as much as the field it fills: a rule name (merge mode) up to 38 characters, so
// that every rule name the writer writes reads back; search criteria (catalog mode) up to 31.
TEST(PlainTextTokenizer, TheThirdFieldHoldsWhatItsFieldHolds) {
    const struct {
        int16 mode;
        size_t length;
        int32 error;
    } cases[] = {
        {kProductModeMerge, kLinkRuleNameSize - 1, 0},
        {kProductModeMerge, kLinkRuleNameSize, kPlainTagFieldTooLong},
        {kProductModeCatalog, kLinkNameSize - 1, 0},
        {kProductModeCatalog, kLinkNameSize, kPlainTagFieldTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.length));
        const std::string third(c.length, 't');
        const std::vector<PlainTextTag> tags = Tokenize("<!$K; N; " + third + ": w>", c.mode);
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(tags[0].error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(Str(c.mode == kProductModeMerge ? tags[0].link.ruleName : tags[0].link.searchCriteria), third);
        }
    }
}

// Each field's leading spaces and TABs are skipped, whatever the field; what follows them, blanks
// inside and at the end included, is the field's. The tagged text loses its leading blanks too.
TEST(PlainTextTokenizer, LeadingBlanksOfEveryFieldAreSkipped) {
    const std::string text = "<!$ \t%4B 1 ;\t Na me; \tRule;  St; \tn1; n2 ;  n3; \t2; \t0A0B; \t1; \ta; b ;\t c: \tin line>"
                             "[!$ K2;\tN2: ] \tw2 [!!]";
    const std::vector<PlainTextTag> tags = Tokenize(text);
    ASSERT_EQ(tags.size(), 2u);
    const PlainTextTag& full = tags[0];
    EXPECT_EQ(full.error, 0);
    EXPECT_EQ(Str(full.link.searchKey), "K 1 ");
    EXPECT_EQ(Str(full.link.extractionRecord), "Na me");
    EXPECT_EQ(Str(full.link.ruleName), "Rule");
    EXPECT_EQ(Str(full.link.styleRecord), "St");
    EXPECT_EQ(Str(full.link.notes[0]), "n1");
    EXPECT_EQ(Str(full.link.notes[1]), "n2 ");
    EXPECT_EQ(Str(full.link.notes[2]), "n3");
    EXPECT_EQ(full.link.linkKind, 2);
    EXPECT_EQ(full.data, (std::vector<uint8>{0x0A, 0x0B}));
    EXPECT_EQ(full.conversionFlag, kPlainTagLeaveAsText);
    EXPECT_EQ(Str(full.names[0]), "a");
    EXPECT_EQ(Str(full.names[1]), "b ");
    EXPECT_EQ(Str(full.names[2]), "c");
    EXPECT_EQ(text.substr(size_t(full.textStart), size_t(full.textLength)), "in line");

    const PlainTextTag& block = tags[1];
    EXPECT_EQ(block.error, 0);
    EXPECT_EQ(Str(block.link.searchKey), "K2");
    EXPECT_EQ(Str(block.link.extractionRecord), "N2");
    EXPECT_EQ(text.substr(size_t(block.textStart), size_t(block.textLength)), "w2 ");
}

TEST(PlainTextTokenizer, AnUnclosedTagEndsBeforeTheNextOpeningMarker) {
    const std::vector<PlainTextTag> tags = Tokenize("<!$K; N; : [!$K2; N2: w]");
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].error, kPlainTagNoClosing);
    EXPECT_EQ(tags[0].consumed, 3);
    EXPECT_EQ(tags[1].error, 0);
    EXPECT_EQ(tags[1].tagStart, 11);
    // The scan goes on three characters later: a marker inside the failed tag is still found.
    EXPECT_EQ(Tokenize("<!$<!$K; N: w>").size(), 2u);
}

TEST(PlainTextTokenizer, HexAndTrimmedFields) {
    std::vector<uint8> data;
    const std::string hex = "0aFF";
    EXPECT_EQ(DecodeHexBlock(hex.data(), hex.data() + 4, data), 2);
    EXPECT_EQ(data, (std::vector<uint8>{0x0A, 0xFF}));
    EXPECT_EQ(DecodeHexBlock(hex.data(), hex.data(), data), 0);
    EXPECT_EQ(DecodeHexBlock(hex.data(), hex.data() + 3, data), -2);
    EXPECT_TRUE(data.empty());
    unsigned char out[4];
    const std::string field = " \tabc";
    EXPECT_EQ(CopyTrimmedField(field.data(), field.data() + 5, out, 4), 3);
    EXPECT_EQ(Str(out), "abc");
    EXPECT_EQ(CopyTrimmedField(field.data(), field.data() + 5, out, 3), -1);
}

// Every name the writer encodes reads back as it was, whatever characters it holds.
TEST(PlainTextTokenizer, EncodedNamesReadBackUnchanged) {
    for (const std::string& name : {std::string(" lead"), std::string("a;b:c>d]e%f<g[h"), std::string("caf\xE9\x01"),
                                    std::string("\t"), std::string("plain name")}) {
        SCOPED_TRACE(name);
        unsigned char field[kLinkNameSize];
        SetName(field, name);
        const std::vector<PlainTextTag> tags = Tokenize("<!$K; " + EncodePlainTagField(field) + "; ; ; : >w<!!>");
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(tags[0].error, 0);
        EXPECT_EQ(Str(tags[0].link.extractionRecord), name);
    }
}

class PlainTextTagsTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        InitTagStamps();
    }
    void TearDown() override {
        gEngineState.ProductMode = kProductModeMerge;
        DataTagFixture::TearDown();
    }

    // The link record of the merge tag on `index`; key "" when there is none.
    dbLinkRec LinkAt(const UIDRef& story, int32 index) const {
        dbLinkRec link{};
        InterfacePtr<ITGPXDataTagTextAttr> tag = TagAt(story, index, kTGPXDataTagTextAttrBoss);
        if (!tag || !tag->GetBlock()) return link;
        void* copy = NewBlock(Hex(tag->GetBlock(), static_cast<size_t>(tag->GetBlockLength())));
        EXPECT_EQ(ParseLinkRecord(copy, true, &link, 0), 0);
        return link;
    }
};

TEST_F(PlainTextTagsTest, ReadingLeavesOnlyTheTaggedWord) {
    for (const char* form : {"ab <!$K1; Name; ; ; : >word<!!> cd", "ab [!$K1; Name; ; ; : word] cd"}) {
        SCOPED_TRACE(form);
        const UIDRef story = NewStory(form);
        ASSERT_EQ(ConvertPlainTextTags(Model(story), 0, TextUtils::GetTotalLength(story)), kSuccess);
        EXPECT_EQ(Text(story), "ab word cd\r");
        const dbLinkRec link = LinkAt(story, 3);
        EXPECT_EQ(Str(link.searchKey), "K1");
        EXPECT_EQ(Str(link.extractionRecord), "Name");
        EXPECT_EQ(Str(LinkAt(story, 2).searchKey), "");
        EXPECT_EQ(Str(LinkAt(story, 7).searchKey), "");
    }
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(PlainTextTagsTest, OnlyTheGivenRangeIsScanned) {
    const UIDRef story = NewStory("[!$A; N: one] [!$B; N: two]");
    ASSERT_EQ(ConvertPlainTextTags(Model(story), 14, TextUtils::GetTotalLength(story)), kSuccess);
    EXPECT_EQ(Text(story), "[!$A; N: one] two\r");
    EXPECT_EQ(Str(LinkAt(story, 14).searchKey), "B");
}

TEST_F(PlainTextTagsTest, CharactersBeyondAsciiReadAsSpacesAndKeepOffsets) {
    const UIDRef story = NewStory("\xC3\xA9<!$K1;\xE2\x80\x83N: w\xC3\xA9>");
    ASSERT_EQ(ConvertPlainTextTags(Model(story), 0, TextUtils::GetTotalLength(story)), kSuccess);
    EXPECT_EQ(Text(story), "\xC3\xA9w\xC3\xA9\r");
    EXPECT_EQ(Str(LinkAt(story, 1).extractionRecord), "N");  // the em space read as a leading blank
    EXPECT_EQ(Str(LinkAt(story, 1).searchKey), "K1");
}

TEST_F(PlainTextTagsTest, FaultyTagsAreReportedAndLeftAsTheyStand) {
    const std::string text = "[!$A; N: one] [!$B N: two] [!$; N: three]";
    const UIDRef story = NewStory(text.c_str());
    AlertLog::QueueAnswer(1);  // Continue after the tag without a key
    AlertLog::QueueAnswer(1);  // and after the one without ";"
    ASSERT_EQ(ConvertPlainTextTags(Model(story), 0, TextUtils::GetTotalLength(story)), kSuccess);
    EXPECT_EQ(Text(story), "one [!$B N: two] [!$; N: three]\r");
    ASSERT_EQ(AlertLog::Entries().size(), 2u);
    EXPECT_EQ(AlertLog::Entries()[0].text, "A plain-text tag has no search key.");
    EXPECT_EQ(AlertLog::Entries()[1].text, "A plain-text tag cannot be read (error 15).");

    AlertLog::Clear();
    const UIDRef second = NewStory(text.c_str());
    AlertLog::QueueAnswer(2);  // Abort at the first faulty tag (the last one in the text)
    ASSERT_EQ(ConvertPlainTextTags(Model(second), 0, TextUtils::GetTotalLength(second)), kSuccess);
    EXPECT_EQ(Text(second), text + "\r");
}

// A tag around no text has nothing to become a link on: it is reported and stays in the text
// rather than being deleted with its link.
TEST_F(PlainTextTagsTest, ATagAroundNoTextIsReportedAndLeft) {
    const std::string text = "ab <!$K1; Name; ; ; : ><!!> cd";
    const UIDRef story = NewStory(text.c_str());
    AlertLog::QueueAnswer(1);  // Continue
    ASSERT_EQ(ConvertPlainTextTags(Model(story), 0, TextUtils::GetTotalLength(story)), kSuccess);
    EXPECT_EQ(Text(story), text + "\r");
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].text, "A plain-text tag cannot be read (error 2).");
}

TEST_F(PlainTextTagsTest, TheWriterMarksTheRunAndItReadsBack) {
    for (const int16 mode : {kProductModeMerge, kProductModeCatalog}) {
        SCOPED_TRACE(mode);
        gEngineState.ProductMode = mode;
        const UIDRef story = NewStory("ab word cd");
        dbLinkRec link{};
        SetName(link.searchKey, "K1");
        SetName(link.extractionRecord, "Name");
        SetName(link.ruleName, "RuleX");
        SetName(link.searchCriteria, "CritY");
        int32 opening = 0, closing = 0;
        ASSERT_EQ(WritePlainTextTag(Model(story), 3, 4, link, &opening, &closing), kSuccess);
        const std::string third = mode == kProductModeMerge ? "RuleX" : "CritY";
        const std::string tag = "<!$K1; Name; " + third + "; ; : >";
        EXPECT_EQ(Text(story), "ab " + tag + "word<!!> cd\r");
        EXPECT_EQ(opening, static_cast<int32>(tag.size()));
        EXPECT_EQ(closing, 4);

        const UID swatch = WorkspaceUtils::FindSwatch(fDB, PMString("C=0 M=100 Y=0 K=0"));
        ASSERT_NE(swatch, kInvalidUID);
        for (int32 index : {3, 3 + opening - 1, 3 + opening + 4, 3 + opening + 7}) {
            PMReal size = 0;
            UID fill = kInvalidUID;
            EXPECT_TRUE(TextAttrUtils::GetReal(RunAt(story, index), ClassID{0x1B03}, &size));
            EXPECT_EQ(size, 1.0);
            EXPECT_TRUE(TextAttrUtils::GetUID(RunAt(story, index), ClassID{0x1B01}, &fill));
            EXPECT_EQ(fill, swatch);
        }
        PMReal size = 0;
        EXPECT_FALSE(TextAttrUtils::GetReal(RunAt(story, 3 + opening), kTextAttrPointSizeBoss, &size));

        ASSERT_EQ(ConvertPlainTextTags(Model(story), 0, TextUtils::GetTotalLength(story)), kSuccess);
        EXPECT_EQ(Text(story), "ab word cd\r");
    }
}

// The marker colour is the document's swatch of that name as the document holds it: one whose
// values the user changed is used as it stands, not refused.
TEST_F(PlainTextTagsTest, TheWriterUsesTheDocumentsMarkerSwatchWhateverItsValues) {
    CMYKValues changed;
    changed.cyan = 40;
    const UID swatch = WorkspaceUtils::CreateProcessSwatch(fDB, changed, PMString("C=0 M=100 Y=0 K=0"));
    ASSERT_NE(swatch, kInvalidUID);
    const UIDRef story = NewStory("ab word cd");
    dbLinkRec link{};
    SetName(link.searchKey, "K1");
    SetName(link.extractionRecord, "Name");
    int32 opening = 0;
    ASSERT_EQ(WritePlainTextTag(Model(story), 3, 4, link, &opening, nullptr), kSuccess);
    EXPECT_EQ(Text(story), "ab <!$K1; Name; ; ; : >word<!!> cd\r");
    EXPECT_EQ(WorkspaceUtils::FindSwatch(fDB, PMString("C=0 M=100 Y=0 K=0")), swatch);
    for (int32 index : {3, 3 + opening + 4}) {
        UID fill = kInvalidUID;
        EXPECT_TRUE(TextAttrUtils::GetUID(RunAt(story, index), ClassID{0x1B01}, &fill));
        EXPECT_EQ(fill, swatch);
    }
}

// The longest rule name a link holds is written and read back.
TEST_F(PlainTextTagsTest, TheLongestRuleNameReadsBack) {
    const UIDRef story = NewStory("ab word cd");
    dbLinkRec link{};
    SetName(link.searchKey, "K1");
    SetName(link.extractionRecord, "Name");
    const std::string rule(kLinkRuleNameSize - 1, 'r');
    SetName(link.ruleName, rule);
    ASSERT_EQ(WritePlainTextTag(Model(story), 3, 4, link, nullptr, nullptr), kSuccess);
    ASSERT_EQ(ConvertPlainTextTags(Model(story), 0, TextUtils::GetTotalLength(story)), kSuccess);
    EXPECT_EQ(Text(story), "ab word cd\r");
    EXPECT_EQ(Str(LinkAt(story, 3).ruleName), rule);
}

TEST_F(PlainTextTagsTest, WrittenNamesWithMarkupCharactersReadBack) {
    const UIDRef story = NewStory("ab word cd");
    dbLinkRec link{};
    SetName(link.searchKey, "K;1>");
    SetName(link.extractionRecord, "N:a]m%e<[");
    ASSERT_EQ(WritePlainTextTag(Model(story), 3, 4, link, nullptr, nullptr), kSuccess);
    ASSERT_EQ(ConvertPlainTextTags(Model(story), 0, TextUtils::GetTotalLength(story)), kSuccess);
    EXPECT_EQ(Text(story), "ab word cd\r");
    EXPECT_EQ(Str(LinkAt(story, 3).searchKey), "K;1>");
    EXPECT_EQ(Str(LinkAt(story, 3).extractionRecord), "N:a]m%e<[");
}

// A leading blank is written percent-encoded, so it was meant: the key reads back with it (the
// smart-tags walker meets keys such as " 7").
TEST_F(PlainTextTagsTest, NamesBeginningWithABlankReadBack) {
    const UIDRef story = NewStory("ab word cd");
    dbLinkRec link{};
    SetName(link.searchKey, " 7");
    SetName(link.extractionRecord, " Name");
    ASSERT_EQ(WritePlainTextTag(Model(story), 3, 4, link, nullptr, nullptr), kSuccess);
    ASSERT_EQ(ConvertPlainTextTags(Model(story), 0, TextUtils::GetTotalLength(story)), kSuccess);
    EXPECT_EQ(Text(story), "ab word cd\r");
    EXPECT_EQ(Str(LinkAt(story, 3).searchKey), " 7");
    EXPECT_EQ(Str(LinkAt(story, 3).extractionRecord), " Name");
}

// The blanks that open a tagged run are story text: written out and read back, they stay where
// they were, and the link comes back on the words after them.
TEST_F(PlainTextTagsTest, BlanksOpeningTheTaggedTextStayInTheStory) {
    const UIDRef story = NewStory("Buy one now");
    dbLinkRec link{};
    SetName(link.searchKey, "K1");
    SetName(link.extractionRecord, "Name");
    ASSERT_EQ(WritePlainTextTag(Model(story), 3, 4, link, nullptr, nullptr), kSuccess);  // " one"
    ASSERT_EQ(Text(story), "Buy<!$K1; Name; ; ; : > one<!!> now\r");
    ASSERT_EQ(ConvertPlainTextTags(Model(story), 0, TextUtils::GetTotalLength(story)), kSuccess);
    EXPECT_EQ(Text(story), "Buy one now\r");
    EXPECT_EQ(Str(LinkAt(story, 4).searchKey), "K1");
    EXPECT_EQ(Str(LinkAt(story, 6).searchKey), "K1");
    EXPECT_EQ(Str(LinkAt(story, 7).searchKey), "");

    // The inline form's blanks after the colon belong to the tag and go with it.
    const UIDRef inlined = NewStory("Buy[!$K1; Name: \t one] now");
    ASSERT_EQ(ConvertPlainTextTags(Model(inlined), 0, TextUtils::GetTotalLength(inlined)), kSuccess);
    EXPECT_EQ(Text(inlined), "Buyone now\r");
    EXPECT_EQ(Str(LinkAt(inlined, 3).searchKey), "K1");
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(PlainTextTagsTest, ATextFramesStoryIsConvertedAndOtherItemsAreLeftAlone) {
    const UIDRef story = NewStory("x [!$A; N: one]");
    const UIDRef frame = NewFrame();
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
    ASSERT_EQ(ConvertTextFrameTags(frame), kSuccess);
    EXPECT_EQ(Text(story), "x one\r");
    EXPECT_EQ(Str(LinkAt(story, 2).searchKey), "A");
    EXPECT_EQ(ConvertTextFrameTags(NewFrame()), kSuccess);  // a frame without text
}

}  // namespace
