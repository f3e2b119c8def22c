// Trimming, comparing, escape marks, command sequences, the front document's name and the
// clipboard.
#include "TextTrim.h"

#include "../core/MainPrefs.h"
#include "ErrorUtils.h"
#include "HostFixture.h"
#include "IDocument.h"
#include "LayoutUtils.h"
#include "SystemServices.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testing_helpers::P;
using testing_helpers::Str;

namespace {

// Turns the "$" skip of TrimTextRange on or off: it needs all three preference bytes.
void SetDollarSkip(bool on, bool allThree = true) {
    MainPrefs.Set(kPrefModuleFlagPrice1, static_cast<uint8>(on));
    // Only this byte depends on allThree, so SetDollarSkip(true, false) leaves the three bytes at
    // 1, 0 and 1, while SetDollarSkip(true) sets them all to 1.
    MainPrefs.Set(kPrefModuleFlagPrice2, static_cast<uint8>(on && allThree));
    MainPrefs.Set(kPrefSkipDollarInPrices, static_cast<uint8>(on));
}

// One call of TrimTextRange. The text holds the characters from position start onward, so its
// index 0 stands for start and not for position 0. With "\r\tx\n" at start 10, two leading
// characters are skipped and one trailing, which gives start 12 and length 4 - 3 = 1.
struct RangeCase {
    const char* what;
    std::u16string text;
    int16 whiteSpace;
    bool dollar;
    int32 start, length;  // going in: length -1 means the text's length
    int32 wantStart, wantLength;
};

}  // namespace

// The trim works in place on the length-prefixed string and reports the blanks of both ends as one
// sum: "\t\r\na b\x0B\x0C" loses three in front and two behind, so 5.
TEST(TextTrimWhiteSpace, PStrTrimCountsWhatItRemoves) {
    struct Case {
        std::string in, out;
        int32 removed;
    };
    const std::vector<Case> cases = {
        {"  ab  ", "ab", 4},
        {"   ", "", 3},
        {"ab", "ab", 0},
        {"", "", 0},
        {"\t\r\na b\x0B\x0C", "a b", 5},     // inner blanks stay
        {"\xA0x\x85", "x", 2},               // no-break space and NEL are Unicode white space
        {"\xCAx\x01", "\xCAx\x01", 0},       // bytes that are not white space as code points
        {std::string(255, ' '), "", 255},
    };
    for (const Case& c : cases) {
        P text(c.in);
        // A text of 255 bytes fills a length-prefixed string up to index 255, so only shorter
        // texts have room for a guard byte. For "  ab  " the guard stands at index 7.
        const bool hasByteBehind = c.in.size() < 255;
        if (hasByteBehind) text.bytes[c.in.size() + 1] = 0xEE;  // the byte behind the text must stay
        // Starting at -1 shows that the call writes the count even when nothing is removed;
        // starting at 0 would hide a missing write.
        int32 removed = -1;
        TrimPStrWhiteSpace(text.bytes, &removed);
        EXPECT_EQ(Str(text), c.out) << "'" << c.in << "'";
        EXPECT_EQ(removed, c.removed) << "'" << c.in << "'";
        if (hasByteBehind) {
            EXPECT_EQ(text.bytes[c.in.size() + 1], 0xEE);
        }
    }
    int32 removed = -1;
    TrimPStrWhiteSpace(nullptr, &removed);
    // A null string still gets its count written: 0 replaces the -1 from above.
    EXPECT_EQ(removed, 0);
    P text(" a ");
    TrimPStrWhiteSpace(text.bytes, nullptr);  // the count is optional
    EXPECT_EQ(Str(text), "a");
}

TEST(TextTrimWhiteSpace, UnicodeWhiteSpaceTest) {
    for (uint32 c : {0x09u, 0x0Au, 0x0Du, 0x20u, 0x85u, 0xA0u, 0x1680u, 0x2000u, 0x200Au, 0x2028u, 0x2029u,
                     0x202Fu, 0x205Fu, 0x3000u}) {
        EXPECT_TRUE(IsWhiteSpaceChar(c)) << std::hex << c;
    }
    // The values sit just outside the accepted runs, such as 0x08 and 0x0E around 0x09 to 0x0D,
    // and 0x200B after 0x200A. The last one, 0x120020, has 0x0020 in its low 16 bits, so a test
    // that cut the value to 16 bits would take it for a space.
    for (uint32 c : {0x00u, 0x08u, 0x0Eu, 0x41u, 0xCAu, 0x200Bu, 0xFEFFu, 0x180Eu, 0x1F600u, 0x120020u}) {
        EXPECT_FALSE(IsWhiteSpaceChar(c)) << std::hex << c;
    }
}

// Both ends are narrowed separately, and the first kept character stops each side. If nothing is
// kept, the start runs up to the old end: start 7 with four skipped characters gives 11 and length
// 0. Lengths count UTF-16 units, so a kept surrogate pair counts as 2.
TEST(TextTrimRange, NarrowsPastSkippedCharactersAtBothEnds) {
    const std::vector<RangeCase> cases = {
        {"CR tab x LF", u"\r\tx\n", 0, false, 10, -1, 12, 1},
        {"right-indent tab", u"\x08" u"ab\x08", 0, false, 0, -1, 1, 2},
        {"inner breaks stay", u"\ra\r\nb\n", 0, false, 5, -1, 6, 4},
        {"spaces kept without the flag", u" a ", 0, false, 0, -1, 0, 3},
        {"spaces and ideographic space skipped with it", u" \u3000a\u00A0", 1, false, 0, -1, 2, 1},
        {"everything skipped: empty at the former end", u"\r\n\t ", 1, false, 7, -1, 11, 0},
        {"dollar skipped when allowed", u"$12.50", 0, true, 3, -1, 4, 5},
        {"dollar kept otherwise", u"$12.50", 0, false, 3, -1, 3, 6},
        {"trailing dollars too", u"\t$5$\r", 1, true, 0, -1, 2, 1},
        {"a surrogate pair is a kept character", u"\n\U0001F600\n", 1, false, 0, -1, 1, 2},
        {"only the range is looked at", u"\rab\r\r", 0, false, 0, 3, 1, 2},
        {"text shorter than the range: the unseen end is kept", u"\ra", 0, false, 0, 4, 1, 3},
    };
    for (const RangeCase& c : cases) {
        // The preference bytes are shared state, so each case sets them anew and does not depend
        // on the case before it.
        SetDollarSkip(c.dollar);
        const WideString text(c.text);
        int32 start = c.start;
        int32 length = c.length < 0 ? text.CharCount() : c.length;
        EXPECT_EQ(TrimTextRange(text, &start, &length, c.whiteSpace), 0) << c.what;
        EXPECT_EQ(start, c.wantStart) << c.what;
        EXPECT_EQ(length, c.wantLength) << c.what;
    }
    // The dollar skip is switched off again because the preferences outlive this test, and a later
    // range test would otherwise start with it on.
    SetDollarSkip(false);
}

// The white-space flag is on here, yet "$" stays: that flag alone does not let dollars be skipped.
TEST(TextTrimRange, DollarNeedsAllThreePreferenceBytes) {
    SetDollarSkip(true, false);
    const WideString text(u"$9");
    int32 start = 0, length = 2;
    TrimTextRange(text, &start, &length, 1);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 2);
    SetDollarSkip(false);
}

// The text is a lone CR, which would be skipped in a range of length 1. A length of 0 or below
// must therefore return before any narrowing, with start and length as they came in. A null start
// also returns 0.
TEST(TextTrimRange, EmptyOrMissingRangeIsLeftAlone) {
    const WideString text(u"\r");
    int32 start = 4, length = 0;
    EXPECT_EQ(TrimTextRange(text, &start, &length, 1), 0);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(length, 0);
    length = -3;
    TrimTextRange(text, &start, &length, 1);
    EXPECT_EQ(length, -3);
    EXPECT_EQ(TrimTextRange(text, nullptr, &length, 1), 0);
}

// The result is -1, 0 or 1, so callers can use it for ordering. In an exact comparison "abc" comes
// after "ABC" because 'a' is 0x61 and 'A' is 0x41. Without the flag both sides are folded first,
// and a string that is the beginning of the other sorts before it.
TEST(TextTrimCompare, ExactOrUpperCased) {
    struct Case {
        std::string a, b;
        int16 exact;
        int16 want;
    };
    const std::vector<Case> cases = {
        {"abc", "ABC", 0, 0},     {"abc", "ABC", 1, 1},   {"ABC", "abc", 1, -1},
        {"abc", "abd", 0, -1},    {"abd", "ABC", 0, 1},   {"ab", "abc", 0, -1},
        {"abc", "abc", 1, 0},     {"\xE9", "\xC9", 0, 1},  // only ASCII letters fold
        {"abc", "ABC", 0x100, 0},  // only the low byte of the flag counts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComparePStrings(P(c.a), P(c.b), c.exact), c.want) << c.a << " " << c.b << " " << c.exact;
    }
    // A null string compares like an empty one: equal to "" and before "a".
    EXPECT_EQ(ComparePStrings(nullptr, P(""), 0), 0);
    EXPECT_EQ(ComparePStrings(nullptr, P("a"), 1), -1);
}

// Escapes before openers are removed in one pass and those before closers in a second. The first
// position is inclusive and the end exclusive. With end 6 in "\<$a\> \<$b\>", the second opener's
// escape moves from 7 to 6 after the first removal, which is still not below 6, so it stays.
TEST(TextTrimEscapes, RemovesEscapesBeforeOpenersAndClosersInsideTheLimits) {
    struct Case {
        const char* what;
        std::string text;
        int32 first, end;
        std::string want;
        int32 removed;
    };
    const std::vector<Case> cases = {
        {"one escaped placeholder", "Dear \\<$Name\\>,", 0, 100, "Dear <$Name>,", 2},
        {"escapes elsewhere stay", "a\\b \\<$x\\> c\\d", 0, 100, "a\\b <$x> c\\d", 2},
        {"before the first position", "\\<$a\\> \\<$b\\>", 7, 100, "\\<$a\\> <$b>", 2},
        // The end is not moved by the removals: the closer's escape, at 4 first, stands at 3 once
        // the opener's escape is gone, and so inside the limit.
        {"end is fixed", "\\<$a\\>", 0, 4, "<$a>", 2},
        {"at or past the end", "\\<$a\\> \\<$b\\>", 0, 6, "<$a> \\<$b\\>", 2},
        {"closers are searched in the changed text", "\\<$\\>", 0, 4, "<$>", 2},
        {"nothing to remove", "<$a>", 0, 100, "<$a>", 0},
    };
    for (const Case& c : cases) {
        PMString text(c.text);
        EXPECT_EQ(RemoveEscapeMarks(text, PMString("\\"), PMString("<$"), PMString(">"), c.first, c.end), c.removed)
            << c.what;
        EXPECT_EQ(text.GetUTF8String(), c.want) << c.what;
    }
    PMString text("\\<$a\\>");
    // An empty escape mark removes nothing, so the next call still starts from the full text.
    EXPECT_EQ(RemoveEscapeMarks(text, PMString(""), PMString("<$"), PMString(">"), 0, 10), 0);
    // An empty opener only drops the opener pass. The closer's escape is still removed, hence a
    // count of 1 and a backslash left in front.
    EXPECT_EQ(RemoveEscapeMarks(text, PMString("\\"), PMString(""), PMString(">"), 0, 10), 1);
    EXPECT_EQ(text.GetUTF8String(), "\\<$a>");
}

TEST(TextTrimClipboard, WithoutTheMemoryServiceNothingIsPut) {
    // Outside a session there is no memory-block service to hold the working copy.
    HostSettings::Reset();
    EXPECT_EQ(CopyTextToClipboard(PMString("lost")), kClipboardMemoryError);
    std::string text;
    // False means that there is no text at all, which differs from an empty text that was put
    // there.
    EXPECT_FALSE(HostSettings::GetClipboardText(text));
}

// The clipboard needs the memory-block service for the engine's copy.
class TextTrimHost : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
};

TEST_F(TextTrimHost, ClipboardTakesTheTextTheEngineReadsBack) {
    for (const std::string& text : {std::string("Price list 12,50 \xE2\x82\xAC"), std::string("caf\xC3\xA9\r\nline 2"),
                                   std::string("")}) {
        // Clearing first makes sure that a copy which put nothing cannot pass by reading back the
        // text of the previous round.
        HostSettings::ClearClipboard();
        PMString value(text);
        // A PMString can be treated as a key to be translated; switching that off keeps the text
        // literal.
        value.SetTranslatable(false);
        ASSERT_EQ(CopyTextToClipboard(value), 0) << text;
        uint32 length = 0;
        char back[64] = {0};
        ASSERT_EQ(GetClipboardText(&length, back, sizeof back), 0) << text;  // an empty text is still text
        // The text is rebuilt from the reported length, not from a terminating zero, so a wrong
        // length fails here.
        EXPECT_EQ(std::string(back, length), text);
    }
}

TEST_F(TextTrimHost, FrontDocumentNameFollowsTheFrontDocument) {
    EXPECT_EQ(Str(GetFrontDocumentName()), "");
    IDocument* first = DocumentManager::NewDocument(PMString("Catalog 2027"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Str(GetFrontDocumentName()), "Catalog 2027");
    // The literal is split after \xA9 because the "f" of "fix" is a hex digit and would be read as
    // part of the escape. The name has 7 + 300 = 307 characters, more than the 255 a length byte
    // can count.
    IDocument* second = DocumentManager::NewDocument(PMString(std::string("Pr\xC3\xA9" "fix ") + std::string(300, 'x')));
    ASSERT_NE(second, nullptr);
    const unsigned char* name = GetFrontDocumentName();
    EXPECT_EQ(name[0], 255);  // cut to what a length-prefixed string holds
    // Eight bytes cover "Pr", the accented letter, "fix", the space and the first "x" only if that
    // letter takes one byte; in UTF-8 it would take two and the comparison would fail.
    EXPECT_EQ(Str(name).substr(0, 8), "Pr\xE9" "fix x");  // Windows-1252, as the engine's strings are
    DocumentManager::CloseDocument(second);
    DocumentManager::CloseDocument(first);
    EXPECT_EQ(Str(GetFrontDocumentName()), "");
}

TEST_F(TextTrimHost, NamedSequenceIsOneUndoStepUnderItsKey) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Seq"));
    ASSERT_NE(doc, nullptr);
    IDataBase* db = doc->GetDocDataBase();
    // Later counts are compared with this one, so the test does not depend on how many spreads a
    // new document has.
    const int32 spreads = LayoutUtils::GetSpreadCount(db);

    ICommandSequence* sequence = BeginNamedCommandSequence("0x1B9B00kTGPXAssignVariableLinksSequenceStringKey");
    ASSERT_NE(sequence, nullptr);
    LayoutUtils::AddSpread(db);
    LayoutUtils::AddSpread(db);
    EXPECT_EQ(EndCommandSequenceIfAny(sequence), kSuccess);
    EXPECT_EQ(LayoutUtils::GetSpreadCount(db), spreads + 2);
    // This must be an ASSERT, since front() on an empty vector is undefined.
    ASSERT_FALSE(UndoManager::UndoNames(db).empty());
    EXPECT_EQ(UndoManager::UndoNames(db).front().GetUTF8String(), "0x1B9B00kTGPXAssignVariableLinksSequenceStringKey");
    ASSERT_EQ(UndoManager::Undo(db), kSuccess);
    EXPECT_EQ(LayoutUtils::GetSpreadCount(db), spreads);  // both changes were one step
}

// The second argument decides whether the given string becomes the name of the undo step: 1 uses
// it, 0 ignores it.
TEST_F(TextTrimHost, SequenceForStringIsNamedOnlyWhenAsked) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Seq"));
    ASSERT_NE(doc, nullptr);
    IDataBase* db = doc->GetDocDataBase();

    ICommandSequence* named = BeginCommandSequenceForString(PMString("Merge Results"), 1);
    ASSERT_NE(named, nullptr);
    LayoutUtils::AddSpread(db);
    EXPECT_EQ(EndCommandSequenceIfAny(named), kSuccess);
    EXPECT_EQ(UndoManager::UndoNames(db).front().GetUTF8String(), "Merge Results");

    // Unnamed: the step keeps the name of its first command, and undo still takes it whole.
    ICommandSequence* unnamed = BeginCommandSequenceForString(PMString("ignored"), 0);
    ASSERT_NE(unnamed, nullptr);
    LayoutUtils::AddSpread(db);
    EXPECT_EQ(EndCommandSequenceIfAny(unnamed), kSuccess);
    const std::vector<PMString> names = UndoManager::UndoNames(db);
    // The two sequences account for both names, so creating the document adds no undo step of its
    // own.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names.front().GetUTF8String(), "ignored");
    EXPECT_FALSE(names.front().IsEmpty());
}

// With an error already pending, both Begin functions return null instead of a sequence. Callers
// can hand that null straight to EndCommandSequenceIfAny, which reports success and leaves the
// pending error as it was.
TEST_F(TextTrimHost, NoSequenceWhileAnOperationFails) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Seq"));
    ASSERT_NE(doc, nullptr);
    ErrorUtils::PMSetGlobalErrorCode(kFailure);
    EXPECT_EQ(BeginNamedCommandSequence("0x1B9B00kTGPXRemoveVariableLinksSequenceStringKey"), nullptr);
    EXPECT_EQ(BeginCommandSequenceForString(PMString("x"), 1), nullptr);
    EXPECT_EQ(EndCommandSequenceIfAny(nullptr), kSuccess);  // ending none does nothing
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kFailure);
    // A failure code left standing would make the next Begin call return null, so it is put back
    // to success.
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
}

TEST_F(TextTrimHost, SequenceEndingWithAPendingErrorReturnsIt) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Seq"));
    ASSERT_NE(doc, nullptr);
    IDataBase* db = doc->GetDocDataBase();
    const int32 spreads = LayoutUtils::GetSpreadCount(db);
    ICommandSequence* sequence = BeginNamedCommandSequence("0x1B9B00kTGPXAssignTolveTagSequenceStringKey");
    ASSERT_NE(sequence, nullptr);
    LayoutUtils::AddSpread(db);
    // The error is set only after the sequence has begun, because beginning one under an error
    // gives null. It stands for a step that fails midway, after one spread was already added.
    ErrorUtils::PMSetGlobalErrorCode(kFailure);
    EXPECT_EQ(EndCommandSequenceIfAny(sequence), kFailure);
    // The spread added before the error is gone again: ending with a pending error rolls the whole
    // sequence back.
    EXPECT_EQ(LayoutUtils::GetSpreadCount(db), spreads);
}
