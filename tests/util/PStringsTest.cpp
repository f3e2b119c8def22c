// Length-prefixed strings and number text.
#include "PStrings.h"

#include "HostFixture.h"
#include "MemoryShims.h"
#include "TestHelpers.h"
#include "TextEncoding.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A length-prefixed string in a 256-byte buffer; the bytes behind the text are 0xEE so that a
// write past the length shows.
struct P {
    unsigned char b[256];
    P() {
        std::memset(b, 0xEE, sizeof b);
        // This must follow the fill: a length byte left at 0xEE would make str() return 238 filler
        // bytes.
        b[0] = 0;
    }
    // Text too long for the length byte is the test's own mistake: it fails, and never writes past
    // the buffer.
    explicit P(const std::string& s) : P() {
        // The shared helper does the length check and reports the failure. It caps the text at 255
        // bytes, so the copy below moves at most 255 + 1 = 256 bytes, exactly the size of b.
        const testing_helpers::P checked(s);
        std::memcpy(b, checked.bytes, size_t(checked.bytes[0]) + 1);
    }
    // The length comes from b[0], not from a terminator, so a text with a NUL inside comes back
    // whole.
    std::string str() const { return std::string(reinterpret_cast<const char*>(b + 1), b[0]); }
};

using testing_helpers::Str;

}  // namespace

// The tests' own length-prefixed strings hold up to 255 bytes; longer text fails the test that
// asked for it, and the buffer gets the first 255 bytes with a length byte that did not wrap round.
TEST(PStringsTestHelper, TextPastTheLengthByteFailsTheTestAndStaysInTheBuffer) {
    const std::string full(255, 'a');
    const testing_helpers::P exact(full);
    EXPECT_EQ(exact.bytes[0], 255);
    EXPECT_EQ(Str(exact), full);

    const std::string over = full + "b";
    std::string kept;
    // The macro catches the failure that the statement raises and passes if there is exactly one
    // whose message holds the given text. The assignment to kept still takes effect, so the cut
    // text can be checked afterwards.
    EXPECT_NONFATAL_FAILURE(kept = Str(testing_helpers::P(over)), "at most 255 bytes, not 256");
    EXPECT_EQ(kept, full);
    // The same check through the local P, which must pass the helper's failure on: 255 + 1 + 2 =
    // 258 bytes.
    EXPECT_NONFATAL_FAILURE(kept = P(over + "cd").str(), "at most 255 bytes, not 258");
    EXPECT_EQ(kept, full);
}

TEST(PStringsCopy, CopyAppendAndConvertStayInsideTheirFields) {
    P a(std::string(100, 'a')), b(std::string(200, 'b'));
    // 100 + 200 bytes exceed the 255 that a length byte can express, so 155 of the 200 fit.
    PStrAppend(a.b, b.b);
    EXPECT_EQ(a.str(), std::string(100, 'a') + std::string(155, 'b'));
    PStrAppend(a.b, b.b);  // full: nothing more
    EXPECT_EQ(a.b[0], 255);

    P self("xyz");
    // Source and destination are one buffer. The source length has to be taken as 3 before the
    // length byte grows to 6, or the copy would run on into its own output.
    PStrAppend(self.b, self.b);
    EXPECT_EQ(self.str(), "xyzxyz");

    unsigned char field[33];
    std::memset(field, 0xEE, sizeof field);
    P forty(std::string(40, 'q'));
    // The limit counts the length byte too: 32 leaves room for 31 characters in bytes 1 to 31.
    // Byte 32 is the guard that must keep its 0xEE.
    PStrCopyLimited(field, forty.b, 32);
    EXPECT_EQ(Str(field), std::string(31, 'q'));
    EXPECT_EQ(field[32], 0xEE);
    // A null source is copied as an empty string, so the old length does not survive.
    PStrCopyLimited(field, nullptr, 32);
    EXPECT_EQ(field[0], 0);
    field[0] = 7;
    PStrCopyLimited(field, forty.b, 0);  // no room at all: untouched
    EXPECT_EQ(field[0], 7);

    P dst;
    EXPECT_EQ(PStrCopy(dst.b, P("abc").b), 3);
    EXPECT_EQ(dst.str(), "abc");
    EXPECT_EQ(PStrCopy(nullptr, dst.b), 0);

    // Case folding covers a-z alone: '{', the character right after 'z', and the high byte 0xE9
    // stay as they are.
    PStrCopyUpper(dst.b, P("ab-z{\xE9}").b);
    EXPECT_EQ(dst.str(), "AB-Z{\xE9}");
    PStrCopyWithoutLineBreaks(dst.b, P("a\rb\nc\r\n").b);
    EXPECT_EQ(dst.str(), "abc");

    P c("ab");
    PStrAppendCStr(c.b, "cd");
    EXPECT_EQ(c.str(), "abcd");
    const std::string longC(300, 'L');
    // The buffer already holds 4 characters, so 251 of the 300 are taken and the length byte stops
    // at 255.
    PStrAppendCStr(c.b, longC.c_str());
    EXPECT_EQ(c.b[0], 255);
    PStrAppendCStr(c.b, nullptr);
    EXPECT_EQ(c.b[0], 255);

    P fromC;
    EXPECT_EQ(CStrToPStr(fromC.b, longC.c_str()), 255);
    EXPECT_EQ(fromC.str(), std::string(255, 'L'));
    fromC.b[0] = 9;
    // Unlike PStrCopyLimited, a null source here leaves the destination alone and reports length
    // 0, so the 9 stored before must still be there.
    EXPECT_EQ(CStrToPStr(fromC.b, nullptr), 0);
    EXPECT_EQ(fromC.b[0], 9);
}

TEST(PStringsCopy, PStrToCStrHonoursTheDestinationSize) {
    char small[6];
    std::memset(small, 'X', sizeof small);
    // The size includes the terminator: 4 gives three characters and a NUL in bytes 0 to 3, and
    // byte 4 keeps its fill.
    PStrToCStr(small, P("abcdefgh").b, 4);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(small[4], 'X');
    PStrToCStr(small, P("ab").b, sizeof small);
    EXPECT_STREQ(small, "ab");
    PStrToCStr(small, P("zz").b, 0);  // no room: untouched
    EXPECT_STREQ(small, "ab");

    // In place, as the length byte's own buffer.
    P inPlace("hello");
    // Every character moves down one place and the first lands on the length byte, so the length
    // must be read before anything is written. The terminator ends up at byte 5, where the 'o'
    // was.
    PStrToCStr(reinterpret_cast<char*>(inPlace.b), inPlace.b, sizeof inPlace.b);
    EXPECT_STREQ(reinterpret_cast<char*>(inPlace.b), "hello");
}

TEST(PStringsCopy, HostStringsTravelInThePlatformEncoding) {
    PMString text;
    // The input is single-byte text: 0xE9 becomes U+00E9 and 0x80 becomes U+20AC, as in
    // Windows-1252. The last argument sets whether the result is marked translatable.
    PStrToPMString(text, P("caf\xE9 \x80").b, 0);
    EXPECT_EQ(text.GetUTF16String(), u"caf\u00E9 \u20AC");
    EXPECT_FALSE(text.IsTranslatable());
    PStrToPMString(text, P("k").b, 1);
    EXPECT_TRUE(text.IsTranslatable());
}

TEST(PStringsCompare, OrderAndCaseRules) {
    struct Case {
        std::string a, b;
        // The two results mean different things. compare is an order of -1, 0 or 1, while noCase
        // tells equal (0) from different (-1) and gives no direction: "abd" against "abc" is 1 in
        // the first and -1 in the second.
        int16 compare, noCase;
    };
    const std::vector<Case> cases = {
        {"abc", "abd", -1, -1},
        {"abd", "abc", 1, -1},
        {"ab", "abc", -1, -1},
        {"abc", "abc", 0, 0},
        {"ABC", "abc", -1, 0},
        {"", "", 0, 0},
        {"\xE9", "z", 1, -1},                   // unsigned bytes
        {std::string("ab\0x", 4), "ab", 0, -1},  // a NUL ends the text for the ordered compare
        {"[", "a", -1, -1},                      // only A-Z fold: '[' is not a letter
    };
    for (const Case& c : cases) {
        P a(c.a), b(c.b);
        EXPECT_EQ(PStrCompare(a.b, b.b), c.compare) << c.a << " / " << c.b;
        EXPECT_EQ(PStrCompareNoCase(a.b, b.b), c.noCase) << c.a << " / " << c.b;
        // A text with a NUL inside cannot be passed as a C string. It would end at the NUL, so
        // "ab\0x" would arrive as "ab" and compare equal without case, where the table expects -1.
        if (c.a.find('\0') == std::string::npos) {
            EXPECT_EQ(CStrComparePStr(c.a.c_str(), b.b), c.compare) << c.a << " / " << c.b;
            EXPECT_EQ(CStrComparePStrNoCase(c.a.c_str(), b.b), c.noCase) << c.a << " / " << c.b;
        }
    }
    // In the ordered compares null counts as empty: equal to "" or to another null, and below any
    // text that has characters.
    EXPECT_EQ(PStrCompare(nullptr, P("").b), 0);
    EXPECT_EQ(PStrCompare(nullptr, P("a").b), -1);
    EXPECT_EQ(CStrComparePStr(nullptr, nullptr), 0);
    EXPECT_EQ(CStrComparePStr("a", nullptr), 1);
    // The compares without case treat null as different even from an empty string, so null and ""
    // are not interchangeable here.
    EXPECT_EQ(CStrComparePStrNoCase(nullptr, P("").b), -1);
    EXPECT_EQ(PStrCompareNoCase(P("").b, nullptr), -1);
    // A C string longer than 255 characters is cut for the ordered compare.
    EXPECT_EQ(CStrComparePStr(std::string(300, 'a').c_str(), P(std::string(255, 'a')).b), 0);
    // This compare does not cut the C string at 255, so the 256th character makes the two differ.
    EXPECT_EQ(CStrComparePStrNoCase(std::string(256, 'a').c_str(), P(std::string(255, 'a')).b), -1);
}

TEST(PStringsCompare, CompareTextWithLengths) {
    auto T = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
    // With 0 as the first argument case is ignored: "Key" matches the first three characters of
    // "KEYS", and the shorter text then sorts first.
    EXPECT_EQ(CompareText(0, T("Key"), 3, T("KEYS"), 4), -1);
    EXPECT_EQ(CompareText(0, T("KEYS"), 4, T("key"), 3), 1);
    EXPECT_EQ(CompareText(0, T("Key"), 3, T("KEY"), 3), 0);
    EXPECT_EQ(CompareText(1, T("Key"), 3, T("KEY"), 3), 1);
    EXPECT_EQ(CompareText(1, T("a\xE9"), 2, T("az"), 2), 1);
    EXPECT_EQ(CompareText(1, T("abc"), 2, T("abd"), 2), 0);  // only the given lengths count
    // A null text gives 0 even against a text of length 1, so a result of 0 does not prove that
    // the texts are equal.
    EXPECT_EQ(CompareText(1, nullptr, 0, T("a"), 1), 0);
}

TEST(PStringsEdit, TrimCutAndStrip) {
    struct Case {
        std::string in, out;
    };
    // Besides spaces, tabs and line feeds, the bytes 0x01 and 0xCA are trimmed at the ends, while
    // 0xC9 is kept. Blanks between other characters stay, and a text of blanks alone becomes
    // empty.
    for (const Case& c : std::vector<Case>{{"\tx\xCA", "x"},
                                           {"  a b  ", "a b"},
                                           {"ab", "ab"},
                                           {" \t\xCA\n ", ""},
                                           {"", ""},
                                           {"\x01x", "x"},
                                           {"x\xC9", "x\xC9"}}) {
        P p(c.in);
        PStrTrimBlanks(p.b);
        EXPECT_EQ(p.str(), c.out) << c.in;
    }
    PStrTrimBlanks(nullptr);

    // Either CR or LF ends the text, whichever comes first, and a break at the start leaves
    // nothing.
    for (const Case& c : std::vector<Case>{{"ab\rcd", "ab"}, {"ab\ncd\r", "ab"}, {"\nab", ""}, {"abc", "abc"}}) {
        P p(c.in);
        PStrCutAtLineBreak(p.b);
        EXPECT_EQ(p.str(), c.out);
    }

    // A group is '<', exactly four characters of any kind, then '>'. So <abc> stays and <wxyz>
    // goes, though it is no hex number. In the nested case, removing <cdef> from "<ab<cdef>cd>"
    // leaves "<abcd>", which is then removed as well.
    for (const Case& c : std::vector<Case>{{"A<0x0D>B", "AB"},
                                           {"A<abc>B", "A<abc>B"},
                                           {"A<abcd>B<wxyz>", "AB"},
                                           {"<ab<cdef>cd>", ""},  // a removal can form a new group
                                           {"<abcd", "<abcd"},
                                           {"x<abcd>", "x"}}) {
        P p(c.in);
        PStrStripAngleCodes(p.b);
        EXPECT_EQ(p.str(), c.out) << c.in;
    }

    // Both functions edit the text in place, so it must be a writable array and not a pointer to a
    // literal.
    char s[] = "a\xE9-b\xE9-c";
    CStrRemoveChar('\xE9', s);
    EXPECT_STREQ(s, "a-b-c");
    ReplaceCharInCStr('-', s, '/');
    EXPECT_STREQ(s, "a/b/c");
    CStrRemoveChar('x', nullptr);
    ReplaceCharInCStr('x', nullptr, 'y');
}

TEST(PStringsEdit, FileExtensionOfTheLastComponentOnly) {
    struct Case {
        const char* path;
        const char* extension;
    };
    // Both '/' and '\\' separate components. A dot that starts the last component is part of the
    // name, so ".profile" has no extension, but ".hidden.cfg" has a later dot and gives ".cfg".
    // The dot belongs to the result, which is why "name." gives ".".
    const std::vector<Case> cases = {
        {"Doc.indd", ".indd"},
        {"/Users/x/Doc.v2.indd", ".indd"},
        {"C:\\dir.v2\\file", ""},  // a dot in a folder name is no extension
        {"dir.v2/file", ""},
        {"dir.v2/file.txt", ".txt"},
        {".profile", ""},
        {"home/.profile", ""},
        {"C:\\x\\.hidden.cfg", ".cfg"},
        {"name.", "."},
        {"noext", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        // The fill proves that an empty result is really written, terminator included, and not
        // just left over in the buffer.
        std::memset(out, 'X', sizeof out);
        GetFileExtension(c.path, out, sizeof out);
        EXPECT_STREQ(out, c.extension) << (c.path ? c.path : "(null)");
    }
    char tiny[5];
    GetFileExtension("a.indd", tiny, sizeof tiny);  // ".indd" needs 6 bytes
    EXPECT_STREQ(tiny, "");
    // Four characters and the terminator fill the 5 bytes exactly. An extension that does not fit
    // gives an empty text, not a shortened one.
    GetFileExtension("a.txt", tiny, sizeof tiny);
    EXPECT_STREQ(tiny, ".txt");
}

TEST(PStringsHost, ReplaceJoinTrimAndFormat) {
    PMString text("a-b-c");
    ReplaceAllInPMString(text, "-", "--");  // the replacement holds the text sought: no loop
    EXPECT_EQ(text.GetUTF8String(), "a--b--c");
    ReplaceAllInPMString(text, "--", "");
    EXPECT_EQ(text.GetUTF8String(), "abc");
    // An empty search text matches nothing and leaves the string unchanged.
    ReplaceAllInPMString(text, "", "x");
    EXPECT_EQ(text.GetUTF8String(), "abc");

    PMString joined("old");
    // The old content is replaced. Empty items before the first text add no separator, while the
    // empty one between "a" and "b" keeps its place and so yields two separators in a row.
    JoinPMStrings(joined, {PMString(""), PMString(""), PMString("a"), PMString(""), PMString("b")}, ", ");
    EXPECT_EQ(joined.GetUTF8String(), "a, , b");

    struct Trim {
        // Mode 0 trims the start, 1 the end and 2 both ends; ordinary spaces stay in all three.
        // Mode 3 removes characters throughout and takes ordinary spaces too, so "\ta b\r\n" loses
        // 4 characters instead of 3. U+00A0 is kept, and an unknown mode such as 7 changes
        // nothing.
        int32 mode;
        std::u16string in, out;
        int32 removed;
    };
    const std::vector<Trim> trims = {
        {2, u"\ta b\r\n", u"a b", 3},
        {3, u"\ta b\r\n", u"ab", 4},
        {1, u"\ta b\r\n", u"\ta b", 2},
        {0, u"\ta b\r\n", u"a b\r\n", 1},
        {0, u"\r\n\t", u"", 3},
        {2, u" a ", u" a ", 0},
        {7, u"\ta\n", u"\ta\n", 0},
        {3, u"\u00A0x\u0001", u"\u00A0x", 1},
        {2, u"", u"", 0},
    };
    for (const Trim& t : trims) {
        PMString s(t.in);
        EXPECT_EQ(TrimPMStringControls(s, t.mode), t.removed) << t.mode;
        EXPECT_EQ(s.GetUTF16String(), t.out) << t.mode;
    }

    struct Count {
        int32 value;
        const char* text;
    };
    // Groups are counted from the right and the sign is no digit, so -1234 gives "-1,234".
    // INT32_MIN is included because its magnitude, 2147483648, does not fit in an int32.
    for (const Count& c : std::vector<Count>{{0, "0"},
                                             {999, "999"},
                                             {1000, "1,000"},
                                             {1234567, "1,234,567"},
                                             {1234567890, "1,234,567,890"},
                                             {INT32_MAX, "2,147,483,647"},
                                             {-1234, "-1,234"},
                                             {INT32_MIN, "-2,147,483,648"}}) {
        // The old text shows that the result replaces the content instead of being appended.
        PMString s("stale");
        FormatCountWithSeparators(s, c.value, ',');
        EXPECT_EQ(s.GetUTF8String(), c.text);
    }
    PMString dotted;
    FormatCountWithSeparators(dotted, 1234567, u'.');
    EXPECT_EQ(dotted.GetUTF8String(), "1.234.567");
}

TEST(PStringsNumbers, ParseDecimalText) {
    struct Case {
        std::string text;
        // 0 means parsed. A positive status is the one-based position of the last bad character,
        // counted after the sign: in "-x9y" the 'y' is third, so 3. kParseDecimalUnusable stands
        // for a text that is too long or a value outside int32.
        int16 status;
        int32 value;  // when the status is 0
    };
    // At most 32 characters may follow the sign, so a minus and 32 zeros still parse, but 33
    // digits do not. Bad characters take precedence over overflow: 31 nines and an 'x' give
    // position 32. An empty text or a lone sign parses as 0.
    const std::vector<Case> cases = {
        {"-042", 0, -42},
        {"12a4", 3, 0},
        {"+", 0, 0},
        {"-", 0, 0},
        {"", 0, 0},
        {"123456789", 0, 123456789},
        {"a1", 1, 0},
        {"-x9y", 3, 0},  // the last bad character, counted after the sign
        {"1 ", 2, 0},
        {std::string(33, '1'), kParseDecimalUnusable, 0},
        {"-" + std::string(32, '0'), 0, 0},  // the sign does not count
        {std::string(30, '0') + "42", 0, 42},
        {"2147483647", 0, INT32_MAX},
        {"-2147483648", 0, INT32_MIN},
        {"2147483648", kParseDecimalUnusable, 0},
        {"-2147483649", kParseDecimalUnusable, 0},
        {"99999999999", kParseDecimalUnusable, 0},
        {std::string(32, '9'), kParseDecimalUnusable, 0},
        {std::string(31, '9') + "x", 32, 0},
    };
    for (const Case& c : cases) {
        // The 777 is a marker: any status other than 0 must leave the caller's result untouched.
        int32 result = 777;
        EXPECT_EQ(ParseDecimalText(c.text.data(), static_cast<int32>(c.text.size()), &result), c.status) << c.text;
        EXPECT_EQ(result, c.status == 0 ? c.value : 777) << c.text;
    }
    int32 result = 5;
    EXPECT_EQ(ParseDecimalText("12", -1, &result), kParseDecimalUnusable);
    EXPECT_EQ(ParseDecimalText("123", 2, &result), 0);  // only the given length counts
    EXPECT_EQ(result, 12);
}

TEST(PStringsNumbers, RangesAndCharacterClasses) {
    // A bound of 0 means no bound on that side. So 5 fails 0 to 4 because of the upper bound
    // alone, fails 6 to 0 because of the lower one alone, and passes 0 to 0. Both bounds are
    // inclusive.
    EXPECT_FALSE(IsInOptionalRange(5, 0, 4));
    EXPECT_FALSE(IsInOptionalRange(5, 6, 0));
    EXPECT_TRUE(IsInOptionalRange(5, 0, 0));
    EXPECT_TRUE(IsInOptionalRange(5, 5, 5));
    EXPECT_TRUE(IsInOptionalRange(-5, -6, 0));

    auto U = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
    EXPECT_TRUE(AreAllCharsAllowed(U("0123"), 4, kAllowDigits, nullptr));
    EXPECT_FALSE(AreAllCharsAllowed(U("01A3"), 4, kAllowDigits, nullptr));
    EXPECT_TRUE(AreAllCharsAllowed(U("01A3"), 4, kAllowDigits | kAllowUpperCase, nullptr));
    EXPECT_FALSE(AreAllCharsAllowed(U("01a3"), 4, kAllowDigits | kAllowUpperCase, nullptr));
    // Printable runs from the space up to '~'. A tab is outside it and passes only when the extra
    // list names it, as two lines below.
    EXPECT_TRUE(AreAllCharsAllowed(U("a b~"), 4, kAllowPrintable, nullptr));
    EXPECT_FALSE(AreAllCharsAllowed(U("a\tb"), 3, kAllowPrintable, nullptr));
    EXPECT_TRUE(AreAllCharsAllowed(U("a\tb"), 3, kAllowPrintable, "\t"));
    // High bytes begin at 0x80; 0x7F in the next line is just below and is refused.
    EXPECT_TRUE(AreAllCharsAllowed(U("\xE9\x80"), 2, kAllowHighBytes, nullptr));
    EXPECT_FALSE(AreAllCharsAllowed(U("\xE9\x7F"), 2, kAllowHighBytes, nullptr));
    // The literal is written in two pieces because "\02" would be read as one octal escape,
    // leaving two bytes instead of three.
    EXPECT_FALSE(AreAllCharsAllowed(U("1\0" "2"), 3, kAllowDigits, nullptr));
    EXPECT_TRUE(AreAllCharsAllowed(U("1\0" "2"), 3, kAllowDigits, ""));  // the terminator lets NUL pass
    // With no characters to look at the answer is true, even if no class is allowed; a negative
    // length with a null text counts the same way.
    EXPECT_TRUE(AreAllCharsAllowed(U("x"), 0, 0, nullptr));
    EXPECT_TRUE(AreAllCharsAllowed(nullptr, -3, 0, nullptr));

    const std::string invalid = "\r!&/:;<>^";
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(IsInvalidNameChar(static_cast<unsigned char>(c)), c != 0 && invalid.find(char(c)) != std::string::npos)
            << c;
}

TEST(PStringsNumbers, ByteMoves) {
    // Byte by byte from the first byte on: a copy down inside one buffer is safe, and a copy one
    // place up repeats the first byte.
    char down[] = "abcdef";
    CopyBytes(down, down + 2, 4);
    EXPECT_STREQ(down, "cdefef");
    char up[] = "abcdef";
    // Each step reads what the step before wrote: the 'a' goes to place 1, is read there and goes
    // to place 2, and so on up to place 4. A copy that allows for overlap, such as memmove, would
    // give "aabcdf".
    CopyBytes(up + 1, up, 4);
    EXPECT_STREQ(up, "aaaaaf");
    CopyBytes(up, "zz", 0);
    CopyBytes(up, "zz", -1);
    EXPECT_STREQ(up, "aaaaaf");

    unsigned char buffer[6] = {1, 2, 3, 4, 5, 6};
    FillBytes(buffer, 0xAB, 3);
    FillBytes(buffer + 3, 0xCD, 0);
    ZeroBytes(buffer + 4, 1);
    // A negative count must write nothing. Turned into an unsigned size it would be enormous.
    ZeroBytes(buffer, -2);
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 6),
              (std::vector<unsigned char>{0xAB, 0xAB, 0xAB, 4, 0, 6}));
}

// ---- Through the memory-block service on the session ------------------------------------------

// The memory-block service, and the test plug-in for its string table.
class PStringsMemory : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel"), TestPlugIn("Test PlugIn")}; }
};

TEST_F(PStringsMemory, PMStringToPStrLimitedCutsToTheLimit) {
    P dst("unchanged");
    // The limit counts the characters after conversion, one byte each here, so the euro sign takes
    // a single byte, 0x80.
    PMStringToPStrLimited(PMString(std::u16string(u"Z\u00FCrich \u20AC")), dst.b, 255);
    EXPECT_EQ(dst.str(), "Z\xFCrich \x80");

    unsigned char field[4];
    std::memset(field, 0xEE, sizeof field);
    // This limit does not include the length byte, unlike that of PStrCopyLimited: 3 gives three
    // characters and fills all 4 bytes of the field.
    PMStringToPStrLimited(PMString("abcdef"), field, 3);
    EXPECT_EQ(Str(field), "abc");

    P longer;
    PMStringToPStrLimited(PMString(std::string(1000, 'w')), longer.b, 255);
    EXPECT_EQ(longer.str(), std::string(255, 'w'));

    // A limit of 0 still writes an empty string, where PStrCopyLimited leaves its destination
    // untouched.
    PMStringToPStrLimited(PMString("abc"), longer.b, 0);
    EXPECT_EQ(longer.b[0], 0);
    PMStringToPStrLimited(PMString(""), dst.b, 10);
    EXPECT_EQ(dst.b[0], 0);
}

TEST_F(PStringsMemory, TrimMemoryBlockSpaces) {
    // The block holds the text without a terminator, so its length has to be carried separately.
    // The caller checks for null and frees the block.
    auto MakeBlock = [](const std::string& text) {
        char* block = static_cast<char*>(AllocateMemoryBlock(static_cast<int32>(text.size())));
        if (block) std::memcpy(block, text.data(), text.size());
        return block;
    };

    char* block = MakeBlock("  ab c   ");
    ASSERT_NE(block, nullptr);
    int32 length = 9;
    // Both arguments are passed by address because the trimmed text may come back in another
    // block; the old pointer must not be used after the call. Of 9 bytes, 2 leading and 3 trailing
    // spaces go, and the inner one stays.
    TrimMemoryBlockSpaces(&block, &length);
    ASSERT_EQ(length, 4);
    EXPECT_EQ(std::string(block, 4), "ab c");
    EXPECT_EQ(GetMemoryBlockSize(block), 4);
    FreeMemoryBlock(block);

    // Spaces only, or no space at either end: the same block and length.
    for (const char* t : {"    ", "a  b", "\tab\t"}) {
        const std::string text(t);
        char* same = MakeBlock(text);
        ASSERT_NE(same, nullptr);
        // Comparing addresses shows that an unchanged text costs no new block. Tabs do not count
        // as spaces here, so "\tab\t" is such a case.
        char* const before = same;
        int32 n = static_cast<int32>(text.size());
        TrimMemoryBlockSpaces(&same, &n);
        EXPECT_EQ(same, before) << text;
        EXPECT_EQ(n, static_cast<int32>(text.size())) << text;
        FreeMemoryBlock(same);
    }

    // Texts past 32,767 bytes trim like short ones.
    std::string big(40000, 'x');
    // Both replacements put in as many characters as they take out, so the text stays 40000 long,
    // with 5 + 3 = 8 spaces to trim.
    big.replace(0, 5, "     ");
    big.replace(big.size() - 3, 3, "   ");
    char* large = MakeBlock(big);
    ASSERT_NE(large, nullptr);
    int32 largeLength = static_cast<int32>(big.size());
    TrimMemoryBlockSpaces(&large, &largeLength);
    EXPECT_EQ(largeLength, 40000 - 8);
    EXPECT_EQ(std::string(large, static_cast<size_t>(largeLength)), std::string(40000 - 8, 'x'));
    FreeMemoryBlock(large);

    char* none = nullptr;
    int32 zero = 0;
    TrimMemoryBlockSpaces(&none, &zero);
    EXPECT_EQ(none, nullptr);
}

TEST_F(PStringsMemory, CopiesIntoHandlesStayInsideTheirBlocks) {
    // The sizes differ on purpose: 8 bytes against 4 lets the larger counts below run past one
    // block or both.
    MemoryHandle a = AllocateClearedMemoryHandle(8);
    MemoryHandle b = AllocateClearedMemoryHandle(4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    CopyBytesToHandle(a, "abcdefgh", 8);
    EXPECT_EQ(std::string(static_cast<char*>(*a), 8), "abcdefgh");
    EXPECT_EQ(GetMemoryError(), 0);

    CopyFromMemoryHandle(b, a, 3);
    // The fourth byte is still 0 from the cleared allocation, which shows that a count of 3 wrote
    // no more than 3 bytes. The explicit length of 4 keeps that NUL in the comparison.
    EXPECT_EQ(std::string(static_cast<char*>(*b), 4), std::string("abc\0", 4));
    // A count past either block copies only what both blocks hold.
    CopyFromMemoryHandle(b, a, 8);
    EXPECT_EQ(std::string(static_cast<char*>(*b), 4), "abcd");
    CopyBytesToHandle(b, "0123456789", 10);
    EXPECT_EQ(std::string(static_cast<char*>(*b), 4), "0123");
    CopyBytesToHandle(b, "zz", 0);
    EXPECT_EQ(std::string(static_cast<char*>(*b), 4), "0123");
    // A null handle is passed over and leaves no memory error behind.
    CopyBytesToHandle(nullptr, "zz", 2);
    EXPECT_EQ(GetMemoryError(), 0);

    FreeMemoryHandle(a);
    FreeMemoryHandle(b);
}

TEST_F(PStringsMemory, GetTranslatedPStrUsesTheStringTables) {
    P out;
    GetTranslatedPStr("0x7E0000kTestHelloKey", out.b);
    EXPECT_EQ(out.str(), "Hello");
    // A key with no entry comes back as its own text, so the caller gets a string in either case.
    GetTranslatedPStr("0x7E0000kNoSuchKey", out.b);
    EXPECT_EQ(out.str(), "0x7E0000kNoSuchKey");
}

// Without the memory-block service no block can be had: the destination stays as it was.
class PStringsWithoutMemoryService : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }
};

TEST_F(PStringsWithoutMemoryService, PMStringToPStrLimitedLeavesTheDestination) {
    P dst("kept");
    PMStringToPStrLimited(PMString("other"), dst.b, 255);
    EXPECT_EQ(dst.str(), "kept");

    // The trimmed copy cannot be had either: block and length stay.
    char text[] = "  ab  ";
    // A plain array takes the place of a block, since none can be allocated here. A successful
    // trim would set the length to 2, so both the address and the 6 show that nothing was changed.
    char* block = text;
    int32 length = 6;
    TrimMemoryBlockSpaces(&block, &length);
    EXPECT_EQ(block, text);
    EXPECT_EQ(length, 6);
}
