// Importing text into a story: plain text in each encoding the host reads, the host's own tagged
// text behind its header line with the host's attributes, a range replaced, and input that is
// refused with a message and the story as it was.
#include "TextFixture.h"

#include "CommandFile.h"
#include "ITextAttributes.h"
#include "PubhostRun.h"
#include "TaggedText.h"
#include "WorkspaceUtils.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Checks text import from bytes, from files and through the command verb: which characters arrive,
// which attributes, swatches, font families and styles come with them, and which input is turned
// away. The helpers at the top build input bytes, and the test class wraps the import call and the
// check for a refusal. Accepted input is read back as main text, without the story's closing
// return, and as attribute runs. Refused input must give an error code and a message and leave
// both the story and the undo history alone. Indices and counts are in UTF-16 units, so a
// character outside the basic plane takes two.
std::vector<uint8> Bytes(const std::string& text) { return std::vector<uint8>(text.begin(), text.end()); }

// UTF-16 units of UTF-8 text as they lie in memory (the Unicode form of tagged text).
std::vector<uint8> MemoryUnits(const std::string& utf8) {
    // The units keep the machine's own byte order and get no mark, so this form is only read
    // rightly with an encoding that says so, such as kTaggedTextUnicode.
    const std::u16string units = ConvertUTF8ToUTF16(utf8);
    std::vector<uint8> bytes(units.size() * 2);
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!units.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

// UTF-16 of UTF-8 text behind its byte-order mark, in the order asked for.
std::vector<uint8> MarkedUTF16(const std::string& utf8, bool little) {
    // The mark is U+FEFF written in the chosen order, FF FE or FE FF, and the units follow in the
    // same order: the euro sign U+20AC becomes AC 20 or 20 AC. A surrogate pair is written as two
    // units, the high one first.
    std::vector<uint8> bytes = little ? std::vector<uint8>{0xFF, 0xFE} : std::vector<uint8>{0xFE, 0xFF};
    for (char16_t u : ConvertUTF8ToUTF16(utf8)) {
        const uint8 lo = static_cast<uint8>(u & 0xFF), hi = static_cast<uint8>(u >> 8);
        bytes.push_back(little ? lo : hi);
        bytes.push_back(little ? hi : lo);
    }
    return bytes;
}

class TextImport : public TextFixture {
protected:
    ErrorCode Import(const UIDRef& story, int32 start, int32 length, TextImportFormat format,
                     const std::vector<uint8>& bytes, int32 encoding, std::string* message = nullptr) {
        // Gives the import a real string to write to when the caller does not want the message.
        std::string ignored;
        return TaggedTextUtils::ImportTextOver(story, start, length, format, bytes, encoding, nullptr,
                                               message ? message : &ignored);
    }
    ErrorCode ImportTagged(const UIDRef& story, const std::string& bytes, std::string* message = nullptr) {
        // Inserts at the very start and replaces nothing. The encoding passed is only the starting
        // point, since the header line in the bytes names the one to use.
        return Import(story, 0, 0, TextImportFormat::kTaggedText, Bytes(bytes), kTaggedTextPlatform, message);
    }
    // Expects `run` to be refused with `code` and a message, the story and the undo history as
    // they were.
    template <class F>
    void ExpectRefused(const UIDRef& story, ErrorCode code, F run) {
        // `run` is called once, with the string that is to receive the message, and must return
        // the error code. Both states are taken just before it, so the story may have any content
        // and history.
        const std::string before = Describe(story);
        // The step count is compared as well, because a change made and then taken back could
        // leave the same description but an extra step in the history.
        const size_t steps = UndoManager::UndoNames(fDB).size();
        std::string message;
        EXPECT_EQ(run(&message), code);
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(Describe(story), before);
        EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
    }
};

TEST_F(TextImport, PlainTextReadsEachEncodingAndEndsEveryLineAsAParagraph) {
    struct Case {
        const char* what;
        std::vector<uint8> bytes;
        int32 encoding;
        const char* text;  // UTF-8
    };
    // The edge case holds U+0800, the lowest three-byte code, U+D7FF, the last before the
    // surrogates, and U+10FFFF, the highest code. In the Windows-1252 case E9 would open a
    // three-byte UTF-8 sequence, but a space follows, so the bytes cannot be UTF-8 and are read
    // one by one. For line ends, CR LF, LF and CR each give one return, and the tab stays.
    const std::vector<Case> cases = {
        {"UTF-8 found by its bytes", Bytes("caf\xC3\xA9"), kTextEncodingDetect, "caf\xC3\xA9"},
        {"UTF-8 mark dropped", Bytes("\xEF\xBB\xBFx"), kTextEncodingDetect, "x"},
        {"UTF-16 little-endian mark", MarkedUTF16("h\xE2\x82\xAC", true), kTextEncodingDetect, "h\xE2\x82\xAC"},
        {"UTF-16 big-endian mark", MarkedUTF16("h\xE2\x82\xAC", false), kTextEncodingDetect, "h\xE2\x82\xAC"},
        {"not UTF-8, so Windows-1252", Bytes("caf\xE9 \x80"), kTextEncodingDetect, "caf\xC3\xA9 \xE2\x82\xAC"},
        {"Windows-1252", Bytes("\x80\x9F"), kTaggedTextPlatform, "\xE2\x82\xAC\xC5\xB8"},
        {"Mac Roman", Bytes("\x8E\xD2\xD3\xDB\xFF"), kTextEncodingMacRoman,
         "\xC3\xA9\xE2\x80\x9C\xE2\x80\x9D\xE2\x82\xAC\xCB\x87"},
        {"ASCII", Bytes("plain"), kTextEncodingASCII, "plain"},
        // The edges of the UTF-8 ranges that are refused below.
        {"UTF-8 at its edges", Bytes("\xE0\xA0\x80\xED\x9F\xBF\xF4\x8F\xBF\xBF"), kTextEncodingUTF8,
         "\xE0\xA0\x80\xED\x9F\xBF\xF4\x8F\xBF\xBF"},
        {"UTF-16 in memory order", MemoryUnits("h\xF0\x9F\x98\x80"), kTaggedTextUnicode, "h\xF0\x9F\x98\x80"},
        {"line ends", Bytes("a\r\nb\nc\rd\te"), kTextEncodingDetect, "a\rb\rc\rd\te"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UIDRef story = NewStory();
        // Starts at a value that no import can report, so a count that was never written shows up.
        int32 inserted = -1;
        ASSERT_EQ(TaggedTextUtils::ImportPlainText(story, 0, c.bytes, c.encoding, &inserted), kSuccess);
        EXPECT_EQ(TextUtils::GetMainText(story), c.text);
        // The count is of what went into the story, not of the bytes read. The three codes of the
        // edge case count 4, as U+10FFFF needs two units, and the 10 bytes of the line-end case
        // count 9, as CR LF becomes one return.
        EXPECT_EQ(inserted, static_cast<int32>(ConvertUTF8ToUTF16(c.text).size()));
    }
}

TEST_F(TextImport, BytesThatAreNoTextOfTheirEncodingAreRefused) {
    struct Case {
        const char* what;
        // The control character's literal is split in two because "\x01b" would be read as one
        // longer hex escape. The NUL case lists its bytes, as a string built from a literal would
        // stop at the zero.
        std::vector<uint8> bytes;
        int32 encoding;
    };
    // C0 80 would be NUL in two bytes and E0 9F BF would be U+07FF in three, both longer than
    // needed. ED A0 80 is the surrogate U+D800, and F4 90 80 80 is U+110000, one past the last
    // code. A UTF-8 mark settles the encoding: the E9 after it is an error, whereas in unmarked
    // bytes it leads to Windows-1252.
    const std::vector<Case> cases = {
        {"UTF-8 cut at the end", Bytes("ab\xC3"), kTextEncodingUTF8},
        {"UTF-8 overlong", Bytes("\xC0\x80"), kTextEncodingUTF8},
        {"UTF-8 overlong, three bytes", Bytes("\xE0\x9F\xBF"), kTextEncodingUTF8},
        {"UTF-8 surrogate", Bytes("\xED\xA0\x80"), kTextEncodingUTF8},
        {"UTF-8 past U+10FFFF", Bytes("\xF4\x90\x80\x80"), kTextEncodingUTF8},
        {"UTF-8 marked, then not", Bytes("\xEF\xBB\xBF\xE9"), kTextEncodingDetect},
        {"ASCII past 0x7F", Bytes("ab\x80"), kTextEncodingASCII},
        {"UTF-16 of odd length", {0xFF, 0xFE, 'a', 0, 'b'}, kTextEncodingDetect},
        {"UTF-16 lone surrogate", {0xFF, 0xFE, 0x00, 0xD8, 'a', 0}, kTaggedTextUnicode},
        {"unknown encoding", Bytes("abc"), 7},
        {"unknown encoding below", Bytes("abc"), -2},
        {"control character", Bytes("a\x01" "b"), kTextEncodingDetect},
        {"NUL", {'a', 0, 'b'}, kTaggedTextPlatform},
    };
    // One story serves all the cases, since each refusal has to leave it unchanged for the next.
    // The insertion point 1 is valid, so the bytes alone are the reason for the refusal.
    const UIDRef story = NewStory("kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(story, kTextImportEncodingError, [&](std::string* message) {
            return Import(story, 1, 0, TextImportFormat::kPlainText, c.bytes, c.encoding, message);
        });
    }
}

TEST_F(TextImport, HostTagsSetTheirAttributeUntilTheNextTagOfTheirName) {
    const UIDRef story = NewStory();
    // Looked up before the import, so the colour tag has to find this existing swatch and not make
    // another.
    const UID black = WorkspaceUtils::FindSwatch(fDB, PMString(kBlackSwatchName));
    ASSERT_EQ(ImportTagged(story, "<ASCII-WIN>\r\n<cs:12><cf:Courier>ab<cs:><cu:1>cd<cp:Superscript><cc:Black>e"
                                  "<0x000A><0x1F600>\r\n<pta:Center>f"),
              kSuccess);
    // The indices used below: a to e are 0 to 4, the line feed is 5, the emoji takes 6 and 7, the
    // return is 8 and f is 9. The line feed given by its code stays a line feed and does not end
    // the paragraph as one in the file would.
    EXPECT_EQ(TextUtils::GetMainText(story), "abcde\n\xF0\x9F\x98\x80\rf");
    PMReal size = 0;
    PMString font;
    bool underline = false;
    int32 position = 0, alignment = -1;
    UID color;
    EXPECT_TRUE(TextAttrUtils::GetReal(RunAt(story, 0), kTextAttrPointSizeBoss, &size));
    EXPECT_EQ(size, 12);
    // Index 3 comes after the tag that ended the size, so the font must still be running: an empty
    // tag ends only the attribute of its own name.
    EXPECT_TRUE(TextAttrUtils::GetFontFamilyName(RunAt(story, 3), fDB, &font));
    EXPECT_EQ(font.GetUTF8String(), "Courier");
    EXPECT_FALSE(TextAttrUtils::GetReal(RunAt(story, 2), kTextAttrPointSizeBoss, &size)) << "<cs:> ends the size";
    EXPECT_FALSE(TextAttrUtils::GetBool(RunAt(story, 1), kTextAttrUnderlineBoss, &underline));
    EXPECT_TRUE(TextAttrUtils::GetBool(RunAt(story, 2), kTextAttrUnderlineBoss, &underline) && underline);
    EXPECT_TRUE(TextAttrUtils::GetInt32(RunAt(story, 4), kTextAttrPositionBoss, &position));
    EXPECT_EQ(position, kTextPositionSuperscript);
    EXPECT_TRUE(TextAttrUtils::GetUID(RunAt(story, 4), kTextAttrFillColorBoss, &color));
    EXPECT_EQ(color, black);
    // Alignment belongs to the paragraph strand. Its tag stands in the second paragraph, so the
    // first has no override, while index 9 in the second has one.
    EXPECT_FALSE(TextAttrUtils::GetInt32(RunAt(story, 0, nullptr, nullptr, kParaAttrStrandBoss),
                                         kTextAttrAlignmentBoss, &alignment));
    EXPECT_TRUE(TextAttrUtils::GetInt32(RunAt(story, 9, nullptr, nullptr, kParaAttrStrandBoss),
                                        kTextAttrAlignmentBoss, &alignment));
    EXPECT_EQ(alignment, kTextAlignCenter);

    // Inserted text takes the format before it; an empty host tag takes that away again.
    const UIDRef bold = NewStory("xy");
    AttributeBossList list;
    ASSERT_TRUE(TextAttrUtils::AddString(list, kTextAttrFontStyleBoss, PMString("Bold")));
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(bold, 0, 2, list), kSuccess);
    // The text becomes "xABy". A at index 1 takes Bold from the x before it, and B at index 2 has
    // lost it through the empty style tag.
    ASSERT_EQ(Import(bold, 1, 0, TextImportFormat::kTaggedText, Bytes("<ASCII-WIN>\nA<ct:>B"), kTaggedTextPlatform),
              kSuccess);
    EXPECT_TRUE(TextAttrUtils::GetString(RunAt(bold, 1), kTextAttrFontStyleBoss, &font));
    EXPECT_FALSE(TextAttrUtils::GetString(RunAt(bold, 2), kTextAttrFontStyleBoss, &font));
}

TEST_F(TextImport, AColourOfTheColourTableIsMadeWithTheTextThatUsesIt) {
    const UIDRef story = NewStory();
    // An equals sign inside a colour's name is escaped, because a plain one begins the next entry
    // of the table. The RGB entry does no harm here as no text uses it; the same entry is refused
    // in a later test where a colour tag names it.
    const std::string tagged =
        "<ASCII-WIN>\r\n<vsn:5><ctable:=<Black:COLOR:CMYK:Process:0,0,0,1>"
        "=<C\\=0 M\\=100 Y\\=0 K\\=0:COLOR:CMYK:Process:0,1,0,0>=<Sky:COLOR:RGB:Process:0,0.5,1>"
        "=<Unused:COLOR:CMYK:Spot:1,0,0,0>>\r\n"
        "<cc:C\\=0 M\\=100 Y\\=0 K\\=0>ab<cc:>c";
    ASSERT_EQ(ImportTagged(story, tagged), kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(story), "abc");
    // The swatch carries the name without the backslashes.
    const UID magenta = WorkspaceUtils::FindSwatch(fDB, PMString("C=0 M=100 Y=0 K=0"));
    ASSERT_TRUE(magenta.IsValid());
    InterfacePtr<ISwatchInfo> info(UIDRef(fDB, magenta), UseDefaultIID());
    ASSERT_TRUE(info);
    // The table gives each ink as a fraction from 0 to 1 and the swatch holds percentages, so
    // 0,1,0,0 becomes 0, 100, 0, 0.
    EXPECT_EQ(info->GetCMYK(), (CMYKValues{0, 100, 0, 0}));
    UID color;
    EXPECT_TRUE(TextAttrUtils::GetUID(RunAt(story, 1), kTextAttrFillColorBoss, &color));
    EXPECT_EQ(color, magenta);
    // Index 2 is the c after the empty colour tag, which has to be left without an override.
    EXPECT_FALSE(TextAttrUtils::GetUID(RunAt(story, 2), kTextAttrFillColorBoss, &color));
    EXPECT_FALSE(WorkspaceUtils::FindSwatch(fDB, PMString("Unused")).IsValid()) << "only colours in use are made";
    // The swatch came with the text and goes with it.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_FALSE(WorkspaceUtils::FindSwatch(fDB, PMString("C=0 M=100 Y=0 K=0")).IsValid());
}

// The document's family object of a font tag is made by the import, and undone with it.
TEST_F(TextImport, AFontFamilyIsMadeWithTheTextThatUsesIt) {
    const UIDRef story = NewStory();
    ASSERT_EQ(ImportTagged(story, "<ASCII-WIN>\r\n<cf:Palatino>ab<cf:>c"), kSuccess);
    const UID palatino = TextAttrUtils::FindFontFamily(fDB, PMString("Palatino"));
    ASSERT_TRUE(palatino.IsValid());
    UID held;
    // The attribute holds the UID of the document's family object, not the font's name, so the
    // family must exist by the time the text is formatted.
    EXPECT_TRUE(TextAttrUtils::GetUID(RunAt(story, 1), kTextAttrFontFamilyBoss, &held));
    EXPECT_EQ(held, palatino);
    EXPECT_FALSE(TextAttrUtils::GetUID(RunAt(story, 2), kTextAttrFontFamilyBoss, &held));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_FALSE(TextAttrUtils::FindFontFamily(fDB, PMString("Palatino")).IsValid());
}

TEST_F(TextImport, TheHeaderNamesTheEncoding) {
    struct Case {
        const char* what;
        std::vector<uint8> bytes;
        int32 encoding;
        const char* text;
    };
    // The first two cases pass the same two bytes and the same encoding argument, so only the
    // header can account for the different characters. Its line may end in CR LF, CR or LF, and
    // that line end is not part of the text. In the third case the backslash makes the following
    // "<" a plain character. The sizes 0.1 and 1296 are themselves allowed; 0.09 and 1296.01 are
    // refused in the next test.
    const std::vector<Case> cases = {
        {"Windows-1252", Bytes("<ASCII-WIN>\r\n\x80\x8E"), kTaggedTextPlatform, "\xE2\x82\xAC\xC5\xBD"},
        {"Mac Roman", Bytes("<ASCII-MAC>\r\x80\x8E"), kTaggedTextPlatform, "\xC3\x84\xC3\xA9"},
        {"UTF-16 behind its mark", MarkedUTF16("<UNICODE-MAC>\r\n\xE2\x82\xAC\\<", false), kTaggedTextPlatform,
         "\xE2\x82\xAC<"},
        {"UTF-16 in memory", MemoryUnits("<UNICODE-WIN>\n\xE2\x82\xAC"), kTaggedTextUnicode, "\xE2\x82\xAC"},
        {"point sizes at their edges", Bytes("<ASCII-WIN>\n<cs:0.1>a<cs:1296>b"), kTaggedTextPlatform, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UIDRef story = NewStory();
        std::string message;
        ASSERT_EQ(Import(story, 0, 0, TextImportFormat::kTaggedText, c.bytes, c.encoding, &message), kSuccess)
            << message;
        EXPECT_EQ(TextUtils::GetMainText(story), c.text);
    }
}

TEST_F(TextImport, DamagedHeadersAndUnreadableTagsAreRefused) {
    struct Case {
        const char* what;
        std::string bytes;
        ErrorCode code;
    };
    // The encoding error is kept for a header that names an unknown encoding or one that does not
    // fit the bytes; everything else here gives the general failure. Colour table entries are
    // checked even when no text uses them, as in the cases with the value 1.01 and with three
    // values. The RGB colour is refused only because a tag asks for it.
    const std::vector<Case> cases = {
        {"header without its '>'", "<ASCII-WIN\r\nx", kFailure},
        {"header line going on", "<ASCII-WIN>x", kFailure},
        {"unknown encoding", "<EBCDIC-US>\r\nx", kTextImportEncodingError},
        {"a UTF-16 header on single bytes", "<UNICODE-WIN>\r\nx", kTextImportEncodingError},
        {"size below 0.1", "<ASCII-WIN>\n<cs:0.09>x", kFailure},
        {"size above 1296", "<ASCII-WIN>\n<cs:1296.01>x", kFailure},
        {"size with a unit", "<ASCII-WIN>\n<cs:12pt>x", kFailure},
        // A value is read even where it covers no text.
        {"size followed at once by another", "<ASCII-WIN>\n<cs:abc><cs:12>x", kFailure},
        {"size at the end", "<ASCII-WIN>\nx<cs:abc>", kFailure},
        {"no such swatch", "<ASCII-WIN>\n<cc:Nope>x", kFailure},
        {"a colour only as RGB", "<ASCII-WIN>\n<ctable:=<Sky:COLOR:RGB:Process:0,0.5,1>>\n<cc:Sky>x", kFailure},
        {"colour value above 1", "<ASCII-WIN>\n<ctable:=<X:COLOR:CMYK:Process:0,0,1.01,0>>\nx", kFailure},
        {"three colour values", "<ASCII-WIN>\n<ctable:=<X:COLOR:CMYK:Process:0,0,1>>\nx", kFailure},
        {"colour table entry without '=<'", "<ASCII-WIN>\n<ctable:<X:COLOR:CMYK:Process:0,0,1,0>>\nx", kFailure},
        {"alignment the host lacks", "<ASCII-WIN>\n<pta:ToSpine>x", kFailure},
        {"underline other than 1 or 0", "<ASCII-WIN>\n<cu:2>x", kFailure},
        {"unknown position", "<ASCII-WIN>\n<cp:Up>x", kFailure},
        {"the table anchor", "<ASCII-WIN>\nx<0x0016>", kFailure},
        {"a surrogate by code", "<ASCII-WIN>\nx<0xD800>", kFailure},
        {"past U+10FFFF", "<ASCII-WIN>\nx<0x110000>", kFailure},
        {"three hex digits", "<ASCII-WIN>\nx<0x041>", kFailure},
        {"unknown tag without value", "<ASCII-WIN>\nx<bold>", kFailure},
        {"tag not closed", "<ASCII-WIN>\nx<cs:12", kFailure},
        {"stray '>'", "<ASCII-WIN>\nx>", kFailure},
        {"lone backslash", "<ASCII-WIN>\nx\\", kFailure},
        {"control character", "<ASCII-WIN>\nx\x02", kFailure},
        {"no plug-in has the tag", "<ASCII-WIN>\nx<NoSuchTag:1>y", kFailure},
        {"closing tag closing nothing", "<ASCII-WIN>\nx<NoSuchTag:>", kFailure},
    };
    // Shared by all the cases, so a refusal that left something behind would also disturb the ones
    // after it.
    const UIDRef story = NewStory("kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(story, c.code, [&](std::string* message) { return ImportTagged(story, c.bytes, message); });
    }
    // UTF-16 behind its mark is checked once the header names it: a lone surrogate, an odd byte.
    std::vector<uint8> lone = MarkedUTF16("<UNICODE-WIN>\n", true), odd = lone;
    // The bytes 00 D8 are the unit D800 in little-endian order, a high surrogate with nothing
    // after it. The other vector was copied before this and gets a single byte, half a unit.
    lone.insert(lone.end(), {0x00, 0xD8});
    odd.push_back('x');
    for (const std::vector<uint8>& bytes : {lone, odd}) {
        ExpectRefused(story, kTextImportEncodingError, [&](std::string* message) {
            return Import(story, 0, 0, TextImportFormat::kTaggedText, bytes, kTaggedTextPlatform, message);
        });
    }
}

TEST_F(TextImport, ARangeIsReplacedAsOneUndoStepInsideOneThreadOnly) {
    const UIDRef story = NewStory("abcd");
    const std::string before = Describe(story);
    const size_t steps = UndoManager::UndoNames(fDB).size();
    // Replaces "bc". Taking out the old text and putting in the new must count as one step, which
    // the undo history is asked about below.
    ASSERT_EQ(Import(story, 1, 2, TextImportFormat::kPlainText, Bytes("XYZ"), kTextEncodingDetect), kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(story), "aXYZd");
    const std::string replaced = Describe(story);
    ASSERT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(story), before);
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(Describe(story), replaced);
    // Tagged text of no characters deletes the range.
    ASSERT_EQ(Import(story, 1, 3, TextImportFormat::kTaggedText, Bytes("<ASCII-WIN>\r\n"), kTaggedTextPlatform),
              kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(story), "ad");

    // "ad" and its closing return: a range may reach up to that return, not over it; an
    // insertion point may stand on it.
    struct Case {
        int32 start, length;
        bool accepted;
    };
    // The text with its return has indices 0 to 2. 1+2 would take in the return at 2, and 3+0 lies
    // behind it. Of the accepted ones, 1+1 turns "ad" into "aQ", which keeps the length, so 2+0
    // still stands on the return and gives "aQQ". The refusals come first so that they are tested
    // against "ad".
    for (const Case& c : {Case{1, 2, false}, Case{3, 0, false}, Case{-1, 0, false}, Case{0, -1, false},
                          Case{1, 1, true}, Case{2, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.length));
        auto run = [&](std::string* message) {
            return Import(story, c.start, c.length, TextImportFormat::kPlainText, Bytes("Q"), kTextEncodingDetect,
                          message);
        };
        if (c.accepted) {
            // A null message is fine here, because the import helper puts a string of its own in
            // its place.
            EXPECT_EQ(run(nullptr), kSuccess);
        } else {
            ExpectRefused(story, kFailure, run);
        }
    }
    EXPECT_EQ(TextUtils::GetMainText(story), "aQQ");
}

TEST_F(TextImport, RichTextHasNoProvider) {
    struct Case {
        const char* what;
        std::vector<uint8> bytes;
        TextImportFormat format;
    };
    // The first entry is used again below as the rich text to import, so it has to stay first.
    const std::vector<Case> cases = {
        {"rich text", Bytes("{\\rtf1\\ansi hi}"), TextImportFormat::kRichText},
        {"tagged text", Bytes("<ASCII-WIN>\r\nx"), TextImportFormat::kTaggedText},
        {"a damaged header is still tagged text", Bytes("<ASCII-WIN"), TextImportFormat::kTaggedText},
        {"tagged UTF-16", MarkedUTF16("<UNICODE-WIN>\r\nx", true), TextImportFormat::kTaggedText},
        {"plain", Bytes("<b>plain</b>"), TextImportFormat::kPlainText},
        {"a first tag of capitals naming no encoding", Bytes("<NOTE>\nplain"), TextImportFormat::kPlainText},
        {"an unknown encoding is tagged text", Bytes("<EBCDIC-US>\nx"), TextImportFormat::kTaggedText},
        {"plain UTF-16", MarkedUTF16("{\\rtf", true), TextImportFormat::kPlainText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Detection only sorts the bytes and does not judge them: a header that is cut off or
        // names an unknown encoding still counts as tagged text, so that the import can report
        // what is wrong with it instead of putting the tags into the story as plain text.
        EXPECT_EQ(TaggedTextUtils::DetectFormat(c.bytes), c.format);
    }
    const UIDRef story = NewStory("kept");
    // Rich text is recognised but cannot be read, so it gets an error code of its own, apart from
    // the one for damaged input.
    ExpectRefused(story, kTextImportNoProviderError, [&](std::string* message) {
        return Import(story, 0, 0, TextImportFormat::kRichText, cases[0].bytes, kTaggedTextPlatform, message);
    });
}

// The two import options: without formatting only the characters come in (no tag is applied, no
// style is made); typographer's quotes open at the start and after a space, bracket, dash or
// opening quote, and close anywhere else.
TEST_F(TextImport, ImportOptionsDropTheFormattingAndTurnTheQuotes) {
    const UIDRef story = NewStory();
    TextImportOptions plain;
    // Only this option is changed. The quotes option keeps its default, which is why the quotes
    // come out straight below.
    plain.keepFormatting = false;
    const std::vector<uint8> tagged = Bytes("<ASCII-WIN>\r\n<pstyle:Made><cs:20>\"a\" b<cs:>");
    ASSERT_EQ(TaggedTextUtils::ImportTextOver(story, 0, 0, TextImportFormat::kTaggedText, tagged,
                                              kTaggedTextPlatform, nullptr, nullptr, plain),
              kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(story), "\"a\" b");
    PMReal size = 0;
    EXPECT_FALSE(TextAttrUtils::GetReal(RunAt(story, 1), kTextAttrPointSizeBoss, &size));
    EXPECT_FALSE(WorkspaceUtils::FindStyle(fDB, StyleKind::kParagraph, PMString("Made")).IsValid());

    TextImportOptions quotes;
    quotes.typographicQuotes = true;
    struct Case {
        const char* in;
        const char* out;
    };
    // What stands before a quote decides its direction. In "it's" the t makes it a closing quote,
    // which also serves as the apostrophe. In the nested case the single quote follows an opening
    // double quote and so opens too, while the last double quote follows a closing one and closes.
    // The tab case shows that a tab counts as a space.
    const Case cases[] = {
        {"\"a\"", "\u201Ca\u201D"},
        {"it's 'x'", "it\u2019s \u2018x\u2019"},
        {"(\"a\") [\"b\"]", "(\u201Ca\u201D) [\u201Cb\u201D]"},
        {"-'a' \u2014\"b\"", "-\u2018a\u2019 \u2014\u201Cb\u201D"},
        {"\"'a'\"", "\u201C\u2018a\u2019\u201D"},
        {"a\t\"b\"", "a\t\u201Cb\u201D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const UIDRef target = NewStory();
        ASSERT_EQ(TaggedTextUtils::ImportTextOver(target, 0, 0, TextImportFormat::kPlainText, Bytes(c.in),
                                                  kTextEncodingUTF8, nullptr, nullptr, quotes),
                  kSuccess);
        EXPECT_EQ(TextUtils::GetMainText(target), c.out);
    }
    // With its formatting kept, a tag's range is unchanged by the quotes it holds.
    const UIDRef both = NewStory();
    ASSERT_EQ(TaggedTextUtils::ImportTextOver(both, 0, 0, TextImportFormat::kTaggedText, tagged, kTaggedTextPlatform,
                                              nullptr, nullptr, quotes),
              kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(both), "\u201Ca\u201D b");
    // A curly quote takes three bytes in UTF-8 but one unit in the story, as the straight one did.
    // The b is therefore still at index 4, and it must carry the size 20 up to the tag that ends
    // it.
    EXPECT_TRUE(TextAttrUtils::GetReal(RunAt(both, 4), kTextAttrPointSizeBoss, &size));
    EXPECT_EQ(size, 20);
}

// A story's import settings: none until set, set in one undo step, kept when the document is saved
// and opened again; only stories take them.
TEST_F(TextImport, AStorysImportSettingsAreUndoneAndSaved) {
    const UIDRef story = NewStory("x");
    TextImportOptions read;
    // Set away from its default first, so the comparison below shows that a story without settings
    // resets the caller's options as well as returning false.
    read.keepFormatting = false;
    EXPECT_FALSE(TaggedTextUtils::GetImportSettings(story, &read));
    EXPECT_EQ(read, TextImportOptions()) << "the defaults";
    TextImportOptions wanted;
    wanted.keepFormatting = false;
    wanted.typographicQuotes = true;
    const size_t steps = UndoManager::UndoNames(fDB).size();
    ASSERT_EQ(TaggedTextUtils::SetImportSettings(story, wanted), kSuccess);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    ASSERT_TRUE(TaggedTextUtils::GetImportSettings(story, &read));
    EXPECT_EQ(read, wanted);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_FALSE(TaggedTextUtils::GetImportSettings(story, &read));
    // The settings have to be back in place before the document is saved, or there would be
    // nothing to find after opening it again.
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    Reopen();
    // Reopening ends the session and gives the fixture a new database, so the old ref must not be
    // used any more. The story keeps its UID in the file, and a new ref is built from that.
    ASSERT_TRUE(TaggedTextUtils::GetImportSettings(UIDRef(fDB, story.GetUID()), &read));
    EXPECT_EQ(read, wanted);
    // Two kinds of ref that name no story: one with a database but no valid UID, and one with
    // neither.
    EXPECT_EQ(TaggedTextUtils::SetImportSettings(UIDRef(fDB, kInvalidUID), wanted), kFailure);
    EXPECT_EQ(TaggedTextUtils::SetImportSettings(UIDRef(), wanted), kFailure);
}

TEST_F(TextImport, FilesAreReadOnlyWhenRegularAndWithinTheBound) {
    const fs::path dir = pubhost_run::FreshFolder("vrq-text-import");
    const UIDRef story = NewStory("kept");
    ExpectRefused(story, kFileNotFoundError, [&](std::string* message) {
        return TaggedTextUtils::ImportTextFile(story, 0, 0, (dir / "missing.txt").string(), nullptr, message);
    });
    // A folder exists, so it must not be reported as missing; it fails as something that cannot be
    // read as a file.
    ExpectRefused(story, kIOError, [&](std::string* message) {
        return TaggedTextUtils::ImportTextFile(story, 0, 0, dir.string(), nullptr, message);
    });
    // An ordinary blocking open of a pipe for reading waits until somebody writes to it, and here
    // nobody does. An import that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    ExpectRefused(story, kIOError, [&](std::string* message) {
        return TaggedTextUtils::ImportTextFile(story, 0, 0, (dir / "pipe").string(), nullptr, message);
    });
    // One byte past the bound.
    const fs::path large = dir / "large.txt";
    // The file has to exist before it can be resized. Growing it by resizing gives the length
    // without writing that many bytes.
    std::ofstream(large).close();
    fs::resize_file(large, TaggedTextUtils::kMaxImportFileBytes + 1);
    std::string message;
    ExpectRefused(story, kIOError, [&](std::string* m) {
        const ErrorCode err = TaggedTextUtils::ImportTextFile(story, 0, 0, large.string(), nullptr, m);
        // The refusal check keeps its message to itself, so a copy is taken here. The code
        // kIOError is shared with folders and pipes, and only the text shows that the size was the
        // reason.
        message = *m;
        return err;
    });
    EXPECT_NE(message.find("larger than"), std::string::npos) << message;
    // At the bound itself the file is read.
    std::ofstream(large, std::ios::trunc) << std::string(TaggedTextUtils::kMaxImportFileBytes, 'a');
    const UIDRef full = NewStory();
    int32 all = 0;
    ASSERT_EQ(TaggedTextUtils::ImportTextFile(full, 0, 0, large.string(), &all, &message), kSuccess) << message;
    // Each byte is one ASCII letter and so one unit, which makes the count equal to the number of
    // bytes.
    EXPECT_EQ(all, static_cast<int32>(TaggedTextUtils::kMaxImportFileBytes));

    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is imported.
    std::ofstream(dir / "tagged.txt") << "<ASCII-WIN>\r\n<cs:9>Hi\r\n";
    int32 inserted = 0;
    // No format or encoding is passed for a file; both have to be found from its contents. Index 4
    // is the closing return of "kept", the last place where text may be inserted.
    ASSERT_EQ(TaggedTextUtils::ImportTextFile(story, 4, 0, (dir / "tagged.txt").string(), &inserted, &message),
              kSuccess)
        << message;
    // H, i and the one return made from CR LF; the header and the size tag add nothing to the
    // count.
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(TextUtils::GetMainText(story), "keptHi\r");
    fs::remove_all(dir);
}

TEST_F(TextImport, TheVerbImportsAFileAtAnIndexOrOverARange) {
    const fs::path dir = pubhost_run::FreshFolder("vrq-text-import-verb");
    // The bytes 93 and 94 are the curly double quotes of Windows-1252, the encoding the header
    // names.
    std::ofstream(dir / "tagged.txt") << "<ASCII-WIN>\r\n<pstyle:Quote>\x93Hi\x94";
    std::ofstream(dir / "plain.txt") << "caf\xC3\xA9\n";
    std::ofstream(dir / "rich.rtf") << "{\\rtf1 hi}";
    const UIDRef story = NewStory("ab");
    const std::string s = std::to_string(story.GetUID().Get());
    const std::string before = Describe(story);
    std::ostringstream out;
    // The first line appends at the end, giving "ab" and the quoted Hi. The second has the length
    // 1 after its path, so it replaces only the a. The 4 characters are Hi with its two quotes,
    // and the 5 are the four letters and the return made from the line feed.
    ASSERT_EQ(CommandFile::RunText("import-text " + s + " end \"" + (dir / "tagged.txt").string() + "\"\n" +
                                       "import-text " + s + " 0 \"" + (dir / "plain.txt").string() + "\" 1\n",
                                   out),
              kSuccess)
        << out.str();
    EXPECT_EQ(out.str(), "imported 4 characters\nimported 5 characters\n");
    EXPECT_EQ(TextUtils::GetMainText(story), "caf\xC3\xA9\rb\xE2\x80\x9CHi\xE2\x80\x9D");
    EXPECT_NE(Describe(story).find("style \"Quote\""), std::string::npos) << Describe(story);
    // Each verb is one undo step, so two steps bring back the text and its formatting, which the
    // cases below then start from.
    ASSERT_EQ(CommandFile::RunText("undo 2\n", out), kSuccess) << out.str();
    EXPECT_EQ(Describe(story), before);

    struct Case {
        std::string line;
        const char* says;
    };
    // The story is "ab" with its return again, so a range of 3 from index 0 would take in the
    // closing return and is turned down. A length that is no number and a missing path both fail
    // on the form of the command, so they show the usage instead.
    for (const Case& c : {Case{"import-text " + s + " 0 \"" + (dir / "rich.rtf").string() + "\"", "rich text"},
                          Case{"import-text " + s + " 0 \"" + (dir / "none.txt").string() + "\"", "cannot be opened"},
                          Case{"import-text " + s + " 0 \"" + (dir / "plain.txt").string() + "\" 3", "does not lie"},
                          Case{"import-text " + s + " 0 \"" + (dir / "plain.txt").string() + "\" x", "usage"},
                          Case{"import-text " + s + " 0", "usage"}}) {
        SCOPED_TRACE(c.line);
        std::ostringstream refused;
        // Any code but success will do here; the words in the output tell the cases apart.
        EXPECT_NE(CommandFile::RunText(c.line + "\n", refused), kSuccess);
        EXPECT_NE(refused.str().find(c.says), std::string::npos) << refused.str();
        EXPECT_EQ(Describe(story), before);
    }
    fs::remove_all(dir);
}

}  // namespace
