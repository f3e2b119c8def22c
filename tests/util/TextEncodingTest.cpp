// Text conversions of the engine and the classifier of data-file encodings.
#include "TextEncoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Takes the bytes up to the literal's first NUL, because a plain literal reaches the string
// constructor as a C string. Tests that need a zero byte in the middle therefore join it on as
// Bytes{0}.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
// The left operand is taken by value, so appending changes a copy and the caller's vector stays as
// it was.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A length-prefixed string in a 256-byte buffer; more than 255 characters fail the test and are
// never written past the buffer.
std::vector<unsigned char> PStr(const Bytes& chars) {
    // The 0xEE filler makes bytes behind the text differ from zero, so code that reads past the
    // length byte does not meet a convenient terminator.
    std::vector<unsigned char> buffer(256, 0xEE);
    if (chars.size() > 255) ADD_FAILURE() << "a length-prefixed string holds at most 255 bytes, not " << chars.size();
    // ADD_FAILURE records the failure but does not return, so the length still has to be clamped
    // here. Without it the copy would run past the buffer and the length byte would wrap.
    const std::size_t length = std::min<std::size_t>(chars.size(), 255);
    buffer[0] = static_cast<unsigned char>(length);
    std::copy(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(length), buffer.begin() + 1);
    return buffer;
}

// The first byte is the count and the text starts at the second, so embedded zeros are kept and
// filler behind the text is left out.
Bytes Chars(const unsigned char* pstr) { return Bytes(pstr + 1, pstr + 1 + pstr[0]); }

struct DetectCase {
    const char* name;
    Bytes bytes;
    uint8 nulSuggestsBinary;
    int32 expected;
};

}  // namespace

TEST(TextEncodingDetect, ClassifiesByMarksUTF8AndNulPattern) {
    // Nine bytes with one NUL at even index 2. Counted as in the threshold test below, that is 1 *
    // 2 / 9, about 22 percent even NULs and no odd ones. Neither byte order fits, so the option
    // alone decides between binary and ASCII.
    const Bytes nine = B("ab") + Bytes{0} + B("cdefgh");
    // Rows on cut-off sequences differ in a detail: a lead byte that is itself the last byte
    // leaves the text ASCII, while EF BB, a lead with one continuation byte before the end,
    // already counts as UTF-8. The same E9 followed by a plain x is malformed and makes the text
    // 8-bit.
    const std::vector<DetectCase> cases = {
        {"UTF-16 LE mark alone", {0xFF, 0xFE}, 1, kTextEncodingUTF16LEBOM},
        {"UTF-16 BE mark", {0xFE, 0xFF, 0, 'a'}, 1, kTextEncodingUTF16BEBOM},
        {"UTF-8 mark", {0xEF, 0xBB, 0xBF, 0x41}, 1, kTextEncodingUTF8BOM},
        {"UTF-8 mark alone", {0xEF, 0xBB, 0xBF}, 1, kTextEncodingUTF8BOM},
        {"half a UTF-8 mark is a cut-off sequence", {0xEF, 0xBB}, 1, kTextEncodingUTF8},
        {"a single FF is not a mark", {0xFF}, 1, kTextEncodingEightBit},
        {"empty", {}, 1, kTextEncodingASCII},
        {"ASCII", B("abc"), 1, kTextEncodingASCII},
        {"UTF-8", B("caf") + Bytes{0xC3, 0xA9}, 1, kTextEncodingUTF8},
        {"four-byte UTF-8", B("x") + Bytes{0xF0, 0x9F, 0x98, 0x80}, 1, kTextEncodingUTF8},
        {"8-bit", B("caf") + Bytes{0xE9} + B("x"), 1, kTextEncodingEightBit},
        {"C0 is never a lead byte", {'a', 0xC0, 0x80}, 1, kTextEncodingEightBit},
        {"F5 is never a lead byte", {'a', 0xF5, 0x80, 0x80, 0x80}, 1, kTextEncodingEightBit},
        {"stray continuation byte", {'a', 0x80}, 1, kTextEncodingEightBit},
        {"three-byte lead cut off at the end", B("caf") + Bytes{0xE9}, 1, kTextEncodingASCII},
        {"two-byte lead cut off at the end", B("abc") + Bytes{0xC3}, 1, kTextEncodingASCII},
        {"UTF-16 LE line breaks", {'a', 0, 'b', 0, 13, 0, 10, 0}, 1, kTextEncodingUTF16LE},
        {"UTF-16 BE line break", {0, 'a', 0, 10}, 1, kTextEncodingUTF16BE},
        {"UTF-16 LE by NUL share", {0x41, 0, 0x42, 0}, 1, kTextEncodingUTF16LE},
        {"UTF-16 BE by NUL share", {0, 0x41, 0, 0x42, 0, 0x43}, 1, kTextEncodingUTF16BE},
        // Both kinds of line break decide nothing; the NUL shares then say little-endian.
        {"both line-break kinds", {13, 0, 0, 10, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0, 'f', 0, 'g', 0, 'h', 0, 'i', 0, 'j', 0, 'k', 0, 'l', 0},
         1, kTextEncodingUTF16LE},
        {"binary", nine, 1, kTextEncodingBinary},
        {"NUL as ASCII with the option off", nine, 0, kTextEncodingASCII},
        {"NUL in 8-bit text with the option off", Bytes{'a', 0, 0xE9, 'x', 'y'}, 0, kTextEncodingEightBit},
    };
    for (const DetectCase& c : cases) {
        // Fresh options for each row keep the two share thresholds at their defaults, so rows
        // differ only in their bytes and the NUL option.
        TextEncodingOptions options;
        InitTextEncodingOptions(&options);
        options.nulSuggestsBinary = c.nulSuggestsBinary;
        EXPECT_EQ(DetectTextEncoding(&options, c.bytes.data(), static_cast<int32>(c.bytes.size())), c.expected)
            << c.name;
    }
}

TEST(TextEncodingDetect, OptionsAndShareThresholds) {
    TextEncodingOptions options;
    // Zeros go in first so that the checks below prove the initializer writes these three fields.
    options.nulSuggestsBinary = 0;
    options.expectedNulShare = 0;
    options.unexpectedNulShare = 0;
    InitTextEncodingOptions(&options);
    EXPECT_EQ(options.nulSuggestsBinary, 1);
    EXPECT_EQ(options.expectedNulShare, 70);
    EXPECT_EQ(options.unexpectedNulShare, 10);

    // 20 bytes, odd NULs 7 of them (share exactly 70 percent): not above the expected share.
    Bytes atSeventy(20, 'a');
    // Sets indices 1, 3, 5, 7, 9, 11 and 13. A share is measured against half the bytes, the
    // positions of one parity: 7 of 10 odd positions is 70 percent.
    for (int i = 1; i <= 13; i += 2) atSeventy[i] = 0;
    EXPECT_EQ(DetectTextEncoding(&options, atSeventy.data(), 20), kTextEncodingBinary);
    atSeventy[15] = 0;  // 8 of 20: 80 percent
    // NULs at odd offsets are the high bytes of little-endian units, hence LE and not BE.
    EXPECT_EQ(DetectTextEncoding(&options, atSeventy.data(), 20), kTextEncodingUTF16LE);
    // One even NUL in 20 bytes is exactly the unexpected share of 10 percent: no longer below it.
    atSeventy[0] = 0;
    EXPECT_EQ(DetectTextEncoding(&options, atSeventy.data(), 20), kTextEncodingBinary);

    // Missing options or bytes.
    const Bytes utf8 = B("caf") + Bytes{0xC3, 0xA9};
    // Null options do not stop the classification; the complete two-byte sequence is still
    // recognized.
    EXPECT_EQ(DetectTextEncoding(nullptr, utf8.data(), 5), kTextEncodingUTF8);
    // A null pointer with a positive length, and a negative length with valid bytes, both answer
    // like empty input.
    EXPECT_EQ(DetectTextEncoding(&options, nullptr, 10), kTextEncodingASCII);
    EXPECT_EQ(DetectTextEncoding(&options, utf8.data(), -1), kTextEncodingASCII);
}

TEST(TextEncodingPlatform, Windows1252BothWays) {
    // Every byte survives the way to UTF-16 and back, the five undefined ones too.
    std::string all;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end. Byte 0 is part of the text, so the conversions must go by length and not stop at a NUL.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::u16string wide = Windows1252ToUTF16(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(wide[0x80], u'\u20AC');
    EXPECT_EQ(wide[0x9F], u'\u0178');
    // 0x81 has no character in the code page and maps to the code point of the same value, which
    // is what lets it return unchanged.
    EXPECT_EQ(wide[0x81], u'\u0081');
    EXPECT_EQ(wide[0xE9], u'\u00E9');
    EXPECT_EQ(UTF16ToWindows1252(wide), all);

    // Characters outside the code page become one '?' each, a surrogate pair included.
    EXPECT_EQ(UTF16ToWindows1252(u"a\u0301\u20ACb\U0001F600c\xD800"), std::string("a?\x80" "b?c?"));
    // Counts platform bytes, not UTF-16 units: the string has four units, but the surrogate pair
    // becomes a single '?', giving 3.
    EXPECT_EQ(GetPlatformTextLength(PMString(std::u16string(u"a\U0001F600b"))), 3);

    // The length-prefixed form: encodings 0 and -1 agree; size and 255 bound the text.
    const PMString text(std::u16string(u"Z\u00FCrich \u20AC"));
    unsigned char zero[256], minusOne[256];
    PMStringGetPString(text, zero, 256, kPStrSystemEncoding);
    PMStringGetPString(text, minusOne, 256, kPStrDefaultEncoding);
    EXPECT_EQ(Chars(zero), (Bytes{'Z', 0xFC, 'r', 'i', 'c', 'h', ' ', 0x80}));
    EXPECT_EQ(Chars(minusOne), Chars(zero));
    // The array is one byte larger than the size passed on. Size 4 leaves room for the length byte
    // and three characters, and the fifth byte shows whether anything was written beyond that.
    unsigned char small[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    PMStringGetPString(text, small, 4, kPStrSystemEncoding);
    EXPECT_EQ(Chars(small), (Bytes{'Z', 0xFC, 'r'}));
    EXPECT_EQ(small[4], 0xEE);
    std::vector<unsigned char> big(400, 0xEE);
    PMStringGetPString(PMString(std::string(300, 'x')), big.data(), 400, 0);
    EXPECT_EQ(big[0], 255);
    // Index 256 is the first byte after the length byte and 255 characters; it must stay untouched
    // although the caller offered 400.
    EXPECT_EQ(big[256], 0xEE);

    // The old content shows that the setter replaces the text and does not append to it.
    PMString back("old");
    const auto source = PStr({'c', 'a', 'f', 0xE9, 0x80});
    PMStringSetPString(back, source.data(), kPStrSystemEncoding);
    EXPECT_EQ(back.GetUTF16String(), u"caf\u00E9\u20AC");
    PMStringSetPString(back, nullptr, kPStrSystemEncoding);
    EXPECT_TRUE(back.IsEmpty());
}

TEST(TextEncodingUTF8, LengthPrefixedAndCStrings) {
    unsigned char out[256];
    std::memset(out, 0xEE, sizeof out);
    // The size includes the length byte, so 4 leaves room for three of the five characters. The
    // result -1 reports the cut, yet the shortened text is still stored; an exact fit returns 0.
    EXPECT_EQ(PMStringToUTF8PStr(PMString("abcde"), out, 4), -1);
    EXPECT_EQ(Chars(out), B("abc"));
    EXPECT_EQ(out[4], 0xEE);
    EXPECT_EQ(PMStringToUTF8PStr(PMString("abc"), out, 4), 0);
    EXPECT_EQ(Chars(out), B("abc"));
    // A cut never splits a character: the two-byte e-acute goes whole.
    EXPECT_EQ(PMStringToUTF8PStr(PMString("\xC3\xA9"), out, 2), -1);
    // Size 2 leaves one byte for text, too little for the two-byte character, so the result is an
    // empty string and not a lone lead byte.
    EXPECT_EQ(out[0], 0);
    // At the 255-byte edge: a character that ends on the last byte stays, one that would end a
    // byte past it goes whole.
    EXPECT_EQ(PMStringToUTF8PStr(PMString(std::string(253, 'x') + "\xC3\xA9"), out, 256), 0);
    // 253 + 2 = 255 bytes just fit, and the last byte of the buffer holds the second byte of the
    // character.
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[255], 0xA9);
    EXPECT_EQ(PMStringToUTF8PStr(PMString(std::string(254, 'x') + "\xC3\xA9"), out, 256), -1);
    // 254 + 2 = 256 is one too many, so the length falls back to 254 and not to 255.
    EXPECT_EQ(out[0], 254);
    EXPECT_EQ(out[254], 'x');
    EXPECT_EQ(PMStringToUTF8PStr(PMString(std::string(252, 'x') + "\xE2\x82\xAC\xE2\x82\xAC"), out, 256), -1);
    // 252 + 3 = 255 holds one euro sign; the return value still reports the loss of the second.
    EXPECT_EQ(out[0], 255) << "the first euro sign fits, the second does not";
    // The size is capped at 256.
    std::vector<unsigned char> wide(600, 0xEE);
    EXPECT_EQ(PMStringToUTF8PStr(PMString(std::string(300, 'x')), wide.data(), 600), -1);
    EXPECT_EQ(wide[0], 255);
    EXPECT_EQ(wide[256], 0xEE);

    PMString text;
    const auto utf8 = PStr(B("caf\xC3\xA9"));
    UTF8PStrToPMString(text, utf8.data());
    EXPECT_EQ(text.GetUTF16String(), u"caf\u00E9");
    // Four characters, but five bytes, since the accented letter takes two.
    EXPECT_EQ(GetUTF8Length(text), 5);

    char buffer[8];
    std::memset(buffer, 'X', sizeof buffer);
    // Here the size includes the terminator: three bytes of text plus the NUL fill the four, and
    // the byte after them must keep its 'X'.
    PMStringToUTF8CStr(text, buffer, 4);
    EXPECT_STREQ(buffer, "caf");
    EXPECT_EQ(buffer[4], 'X');
    std::memset(buffer, 'X', sizeof buffer);
    PMStringToUTF8CStr(PMString("ab"), buffer, 8);
    EXPECT_STREQ(buffer, "ab");
    // The rest of the buffer is filled with zeros up to the given size, not just terminated.
    for (int i = 2; i < 8; ++i) EXPECT_EQ(buffer[i], '\0') << i;

    UTF8CStrToPMString("\xE2\x82\xAC", text);
    EXPECT_EQ(text.GetUTF16String(), u"\u20AC");
    UTF8CStrToPMString(nullptr, text);
    EXPECT_TRUE(text.IsEmpty());
    // The explicit length 3 keeps the NUL inside the std::string, and the conversion must carry it
    // over as a character.
    StdStringUTF8ToPMString(std::string("a\0b", 3), text);
    EXPECT_EQ(text.CharCount(), 3);
}

TEST(TextEncodingUTF8, WideConversionsAlwaysConvert) {
    // The emoji is four bytes in UTF-8 and a surrogate pair in UTF-16, so both directions are
    // checked outside the basic plane.
    EXPECT_EQ(UTF8ToWide("/tmp/caf\xC3\xA9/\xF0\x9F\x98\x80.txt"), u"/tmp/caf\u00E9/\U0001F600.txt");
    EXPECT_EQ(WideToUTF8(u"/tmp/caf\u00E9/\U0001F600.txt"), "/tmp/caf\xC3\xA9/\xF0\x9F\x98\x80.txt");
    // Invalid input never throws: it becomes U+FFFD.
    EXPECT_EQ(UTF8ToWide("a\xFF" "b\xE2\x82"), u"a\uFFFDb\uFFFD");
    // An unpaired low surrogate comes out as EF BF BD, the UTF-8 form of U+FFFD. The expected
    // literal is split before b because b is a hex digit and would otherwise join the escape.
    EXPECT_EQ(WideToUTF8(std::u16string(u"a") + char16_t(0xDC00) + u"b"), "a\xEF\xBF\xBD" "b");
}

TEST(TextEncodingAccents, PrecomposesIntoThePlatformForm) {
    struct Case {
        const char* name;
        Bytes in;
        Bytes out;  // Windows-1252
    };
    // Inputs are UTF-8 with the combining mark after its letter; outputs are code page bytes. A
    // pair that cannot be composed keeps its letter and turns the mark into one '?', as does a
    // mark cut off after its first byte.
    const std::vector<Case> cases = {
        {"acute", B("Jose\xCC\x81"), B("Jos\xE9")},
        {"no row for q", B("q\xCC\x81"), B("q?")},
        {"diaeresis on Y", B("Y\xCC\x88"), Bytes{0x9F}},
        {"tilde", B("N\xCC\x83" "a"), B("\xD1" "a")},
        {"ring", B("a\xCC\x8A"), Bytes{0xE5}},
        {"cedilla", B("Fran\x63\xCC\xA7" "ais"), B("Fran\xE7" "ais")},
        {"already precomposed UTF-8", B("caf\xC3\xA9"), B("caf\xE9")},
        {"mark cut off by the end", B("e\xCC"), B("e?")},
        {"plain", B("Name"), B("Name")},
        {"empty", Bytes{}, Bytes{}},
    };
    for (const Case& c : cases) {
        // The conversion rewrites the buffer in place, length byte included, so each case needs
        // its own copy. "Jose" plus a two-byte mark goes in with length 6 and comes out with
        // length 4.
        auto buffer = PStr(c.in);
        PrecomposeUTF8Accents(buffer.data());
        EXPECT_EQ(Chars(buffer.data()), c.out) << c.name;
    }

    // What the header reader stores reads back as the composed text.
    auto buffer = PStr(B("Jose\xCC\x81 u\xCC\x88" "ber"));
    PrecomposeUTF8Accents(buffer.data());
    PMString name;
    // After the conversion the buffer is no longer UTF-8, so it has to be read with the system
    // encoding; the single byte E9 would be malformed as UTF-8.
    PMStringSetPString(name, buffer.data(), kPStrSystemEncoding);
    EXPECT_EQ(name.GetUTF16String(), u"Jos\u00E9 \u00FCber");
}

TEST(TextEncodingAccents, EveryRowComposes) {
    // Each base letter with each of its marks gives exactly one character, the composed one.
    const std::vector<std::pair<std::string, std::u16string>> rows = {
        {"AEIOUaeiou", u"\u0300"}, {"AEIOUaeiou", u"\u0301"}, {"AEIOUaeiou", u"\u0302"}, {"ANOano", u"\u0303"},
        {"AEIOUYaeiouy", u"\u0308"}, {"Aa", u"\u030A"}, {"Cc", u"\u0327"},
    };
    // Listed in the order the loops produce: row by row, and within a row letter by letter. A new
    // row or letter must be added at the matching place here.
    const std::u16string composed =
        u"\u00C0\u00C8\u00CC\u00D2\u00D9\u00E0\u00E8\u00EC\u00F2\u00F9"
        u"\u00C1\u00C9\u00CD\u00D3\u00DA\u00E1\u00E9\u00ED\u00F3\u00FA"
        u"\u00C2\u00CA\u00CE\u00D4\u00DB\u00E2\u00EA\u00EE\u00F4\u00FB"
        u"\u00C3\u00D1\u00D5\u00E3\u00F1\u00F5"
        u"\u00C4\u00CB\u00CF\u00D6\u00DC\u0178\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF"
        u"\u00C5\u00E5\u00C7\u00E7";
    std::u16string got;
    for (const auto& [bases, mark] : rows) {
        for (char base : bases) {
            auto buffer = PStr(B(std::string(1, base) + WideToUTF8(mark)));
            PrecomposeUTF8Accents(buffer.data());
            // One base byte and a two-byte mark go in, one byte must come out. The assertion ends
            // the test at the first pair that fails, because later characters would no longer line
            // up with the expected string.
            ASSERT_EQ(buffer[0], 1) << base;
            PMString text;
            PMStringSetPString(text, buffer.data(), kPStrSystemEncoding);
            got += text.GetUTF16String();
        }
    }
    // 3 * 10 + 6 + 12 + 2 + 2 = 52 pairs, one UTF-16 unit each.
    EXPECT_EQ(got.size(), 52u);
    EXPECT_EQ(got, composed);
}
