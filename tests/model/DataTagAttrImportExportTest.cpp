// The data-tag attribute in tagged text, through the host's tagged-text export and import with
// "VRQ Plexora Pro" loaded: the value text, its escaped form in both encodings, the same
// attribute coming back, and value texts that are read from both ends or refused.
#include "DataTagAttrTestSupport.h"

#include "IAttrImportExport.h"
#include "TaggedText.h"

namespace {

using DataTagImportExport = DataTagFixture;

// The two classes differ in the tag name they are written under: kMerge appears as PlexoraDataTag
// and kCatalog as TarrigoDataTag, so the name in tagged text decides which class an import
// creates.
constexpr ClassID kMerge = kTGPXDataTagTextAttrBoss;
constexpr ClassID kCatalog = kTGDataTagTextAttrBoss;

// Goes through the attribute's import/export interface, as the host does. If the boss lacks that
// interface the result is an empty string, which fails the comparison in the calling test instead
// of crashing.
std::string ValueText(const IPMUnknown* tag) {
    InterfacePtr<IAttrImportExport> ie(tag, IID_IATTRIMPORTEXPORT);
    PMString text;
    if (ie) ie->GetValueText(text);
    return text.GetUTF8String();
}

// The text is converted from UTF-8 first, so a case holding multi-byte characters reaches the
// attribute as real UTF-16 units and not as loose bytes. A missing interface gives -1.
int32 SetValueText(const IPMUnknown* tag, const char* text) {
    InterfacePtr<IAttrImportExport> ie(tag, IID_IATTRIMPORTEXPORT);
    return ie ? ie->SetValueFromText(PMString(std::u16string(ConvertUTF8ToUTF16(text)))) : -1;
}

// Copies the chars one to one with no conversion, which suits platform-encoded input.
std::vector<uint8> Bytes(const std::string& text) { return std::vector<uint8>(text.begin(), text.end()); }

// Lays the units out in the machine's own byte order with no byte order mark in front, so an ASCII
// letter takes two bytes. The empty check keeps memcpy from being handed the null pointer an empty
// vector may return.
std::vector<uint8> UnicodeBytes(const std::string& text) {
    const std::u16string units = ConvertUTF8ToUTF16(text);
    std::vector<uint8> bytes(units.size() * 2);
    if (!units.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

// The exported form of "Hello world" with the example tag on "world".
const char* const kExampleTagged =
    "Hello <PlexoraDataTag:Plexora\\_Highlight\\_Green\\_Spare\\_1234\\_001FA0>world<PlexoraDataTag:>";

TEST_F(DataTagImportExport, TheExampleTagExportsAsItsValueTextAndAsTaggedText) {
    InterfacePtr<ITGPXDataTagTextAttr> tag = NewTag(kMerge, "Plexora", 1234, "00 1F A0");
    // The value text is the four names, the decimal id and the block's hex digits without spaces,
    // joined by "_".
    EXPECT_EQ(ValueText(tag), "Plexora_Highlight_Green_Spare_1234_001FA0");
    // A tag without a block still writes the separator after its id, so the text ends in "_".
    // Reading from the right relies on that last separator.
    EXPECT_EQ(ValueText(NewTag(kCatalog, "Tarrigo", -5)), "Tarrigo_Highlight_Green_Spare_-5_");

    const UIDRef story = NewStory("Hello world");
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 6, 5, tag), kSuccess);
    std::vector<uint8> out;
    ASSERT_EQ(TaggedTextUtils::ExportText(story, 0, 11, kTaggedTextPlatform, &out), kSuccess);
    EXPECT_EQ(std::string(out.begin(), out.end()), kExampleTagged);
    // The same vector is passed again, so the comparison below also requires the export to replace
    // the earlier bytes and not append to them.
    ASSERT_EQ(TaggedTextUtils::ExportText(story, 0, 11, kTaggedTextUnicode, &out), kSuccess);
    EXPECT_EQ(out, UnicodeBytes(kExampleTagged)) << "UTF-16 units as they lie in memory";

    // In the platform form a unit that is not a letter or digit gets its backslash, and a
    // character beyond Latin-1 becomes its Windows-1252 byte.
    tag->SetValue(PMString(std::u16string(u"a<b\u20AC")));
    const UIDRef second = NewStory("x");
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(second, 0, 1, tag), kSuccess);
    ASSERT_EQ(TaggedTextUtils::ExportText(second, 0, 1, kTaggedTextPlatform, &out), kSuccess);
    // The "<" inside the name is escaped so that it cannot open a tag, while the euro sign becomes
    // the single byte 0x80 and gets no backslash.
    EXPECT_EQ(std::string(out.begin(), out.end()),
              "<PlexoraDataTag:Plexora\\_Highlight\\_Green\\_a\\<b\x80\\_1234\\_001FA0>x<PlexoraDataTag:>");
}

TEST_F(DataTagImportExport, TaggedTextImportsTheSameAttributeInEitherEncodingAndHexCase) {
    // Comparing stored forms covers the names, the id and the block bytes at once, whatever
    // spelling the tagged text used.
    const std::vector<uint8> expected = StoredForm(NewTag(kMerge, "Plexora", 1234, "00 1F A0"));
    std::string lower = kExampleTagged;
    lower.replace(lower.find("001FA0"), 6, "001fa0");
    std::string abbreviated = kExampleTagged;
    // Shortens the name in both the opening and the closing tag. The loop ends because "pxdt" does
    // not contain the text searched for; 14 is the length of "PlexoraDataTag".
    for (size_t at; (at = abbreviated.find("PlexoraDataTag")) != std::string::npos;) abbreviated.replace(at, 14, "pxdt");
    struct Case {
        const char* what;
        std::vector<uint8> bytes;
        int32 encoding;
    };
    const std::vector<Case> cases = {{"platform", Bytes(kExampleTagged), kTaggedTextPlatform},
                                     {"lower-case hex", Bytes(lower), kTaggedTextPlatform},
                                     {"unicode", UnicodeBytes(kExampleTagged), kTaggedTextUnicode},
                                     {"abbreviated tag name", Bytes(abbreviated), kTaggedTextPlatform}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UIDRef story = NewStory("");
        int32 inserted = 0;
        ASSERT_EQ(TaggedTextUtils::ImportText(story, 0, c.bytes, c.encoding, &inserted), kSuccess);
        // Only the characters of "Hello world" count as inserted; the tags around "world" add
        // nothing.
        EXPECT_EQ(inserted, 11);
        EXPECT_EQ(TextUtils::GetMainText(story), "Hello world");
        // Index 5 is the space just before the opening tag and index 6 is the "w", so these two
        // checks pin the exact start of the tagged run.
        EXPECT_FALSE(TagAt(story, 5, kMerge));
        InterfacePtr<ITGPXDataTagTextAttr> tag = TagAt(story, 6, kMerge);
        ASSERT_TRUE(tag);
        EXPECT_EQ(StoredForm(tag), expected);
        int32 start = 0, length = 0;
        TextAttrUtils::GetRunAt(story, 6, &start, &length);
        EXPECT_EQ(start, 6);
        EXPECT_EQ(length, 5);
        // The text and its tags came in as one step.
        tag.reset();
        ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
        EXPECT_EQ(TextUtils::GetMainText(story), "");
        EXPECT_FALSE(TagAt(story, 0, kMerge));
    }
}

TEST_F(DataTagImportExport, EscapedUnitsAtEveryBoundaryComeBackInEitherEncoding) {
    // Each unit on either side of the escaped ranges; the "_" inside the value name comes back
    // because the id and the block are read from the right.
    const std::u16string value = u"\x1F \x21\x2C-.\x2F" u"09\x3A\x40" u"AZ\x5B_\x60" u"az\x7B\x7F\u00E9";
    // The space, "-", ".", digits, letters and the unit above 0x7F stay bare; the other units get
    // a backslash. The literals are split into pieces because a hex escape takes in each hex digit
    // that follows: "\x2F" written directly before "09" would be read as one larger number.
    const std::u16string escaped =
        u"\\\x1F \\\x21\\\x2C-.\\\x2F" u"09\\\x3A\\\x40" u"AZ\\\x5B\\_\\\x60" u"az\\\x7B\\\x7F\u00E9";
    // The lowest 32-bit id is written as a subtraction because 2147483648 does not fit an int32
    // literal. The block bytes 7F and 80 lie on either side of the sign bit, where a signed-char
    // slip in the hex conversion would show.
    InterfacePtr<ITGPXDataTagTextAttr> tag = NewTag(kCatalog, "Tarrigo", -2147483647 - 1, "7F 80");
    tag->SetValue(PMString(value));
    const std::vector<uint8> expected = StoredForm(tag);
    const UIDRef story = NewStory("x");
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 1, tag), kSuccess);

    // The separators between the names, id and block are escaped like a "_" inside a name, so only
    // their position tells them apart. The minus sign of the id stays bare.
    const std::u16string tagged = u"<TarrigoDataTag:Tarrigo\\_Highlight\\_Green\\_" + escaped +
                                  u"\\_-2147483648\\_7F80>x<TarrigoDataTag:>";
    for (int32 encoding : {kTaggedTextUnicode, kTaggedTextPlatform}) {
        SCOPED_TRACE(encoding);
        std::vector<uint8> out;
        ASSERT_EQ(TaggedTextUtils::ExportText(story, 0, 1, encoding, &out), kSuccess);
        std::vector<uint8> want;
        // Builds the expected bytes unit by unit: two bytes in memory order for the Unicode form,
        // one byte for the platform form.
        for (char16_t u : tagged) {
            if (encoding == kTaggedTextUnicode) {
                const uint8* p = reinterpret_cast<const uint8*>(&u);
                want.insert(want.end(), p, p + 2);
            } else {
                want.push_back(static_cast<uint8>(u));  // all units here are below 0x100
            }
        }
        EXPECT_EQ(out, want);

        const UIDRef back = NewStory("");
        // Feeds back the exported bytes themselves, so export and import are checked against each
        // other as well as against the expected text.
        ASSERT_EQ(TaggedTextUtils::ImportText(back, 0, out, encoding), kSuccess);
        InterfacePtr<ITGPXDataTagTextAttr> read = TagAt(back, 0, kCatalog);
        ASSERT_TRUE(read);
        EXPECT_EQ(StoredForm(read), expected);
        EXPECT_FALSE(TagAt(back, 0, kMerge));
    }
}

TEST_F(DataTagImportExport, BothModesTagsOnOneTextComeBackFromTaggedText) {
    const UIDRef story = NewStory("Order 1234 ships");
    InterfacePtr<ITGPXDataTagTextAttr> merge = NewTag(kMerge, "Plexora", 1234, "00 1F A0");
    InterfacePtr<ITGPXDataTagTextAttr> catalog = NewTag(kCatalog, "Tarrigo", 7);
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 6, 4, merge), kSuccess);
    // The catalog tag covers indices 0 to 9 and the merge tag 6 to 9, which cuts the text into
    // three runs: "Order ", "1234" and " ships". The catalog tag is therefore written twice, once
    // for each run it covers.
    ASSERT_EQ(TextAttrUtils::ApplyAttribute(story, 0, 10, catalog), kSuccess);
    std::vector<uint8> out;
    ASSERT_EQ(TaggedTextUtils::ExportText(story, 0, 16, kTaggedTextPlatform, &out), kSuccess);
    // Tags open in class order (catalog before merge) and close after each run.
    EXPECT_EQ(std::string(out.begin(), out.end()),
              "<TarrigoDataTag:Tarrigo\\_Highlight\\_Green\\_Spare\\_7\\_>Order <TarrigoDataTag:>"
              "<TarrigoDataTag:Tarrigo\\_Highlight\\_Green\\_Spare\\_7\\_>"
              "<PlexoraDataTag:Plexora\\_Highlight\\_Green\\_Spare\\_1234\\_001FA0>1234"
              "<TarrigoDataTag:><PlexoraDataTag:> ships");

    const UIDRef back = NewStory("");
    ASSERT_EQ(TaggedTextUtils::ImportText(back, 0, out, kTaggedTextPlatform), kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(back), "Order 1234 ships");
    // The first and last index of each of the three runs, so a boundary that moved by one
    // character would show.
    for (int32 index : {0, 5, 6, 9, 10, 15}) {
        SCOPED_TRACE(index);
        for (ClassID cls : {kMerge, kCatalog}) {
            InterfacePtr<ITGPXDataTagTextAttr> want = TagAt(story, index, cls);
            InterfacePtr<ITGPXDataTagTextAttr> got = TagAt(back, index, cls);
            // Presence has to agree before the forms are compared: at 10 and 15 neither class is
            // there, and a null tag must not reach StoredForm.
            ASSERT_EQ(static_cast<bool>(want), static_cast<bool>(got)) << cls.Get();
            if (want) {
                EXPECT_EQ(StoredForm(got), StoredForm(want));
            }
        }
    }
}

// For "Plexora_Highlight_Green_Sp_are_1234_001fa0" the last piece is the block and the one before
// it the id; what is left gives table, key and field from the left, and the value takes the
// remainder, "Sp_are".
TEST_F(DataTagImportExport, ValueTextsAreReadWithTheIdAndBlockFromTheRight) {
    const std::string defaultField = kTGPXDefaultFieldAttrKey;
    const std::string defaultValue = kTGPXDefaultValueAttrKey;
    struct Case {
        const char* text;
        std::string description;
        int32 id;
        const char* block;
    };
    const std::vector<Case> cases = {
        {"Plexora_Highlight_Green_Spare_1234_001FA0", "<Plexora_Highlight_Green_Spare>", 1234, "00 1F A0"},
        // A "_" in the value name stays in it instead of shifting the id and the block.
        {"Plexora_Highlight_Green_Sp_are_1234_001fa0", "<Plexora_Highlight_Green_Sp_are>", 1234, "00 1F A0"},
        {"Plexora_Highlight_Green_Spare_-7_", "<Plexora_Highlight_Green_Spare>", -7, ""},
        // Each end of the id's 32 bits.
        {"Plexora_Highlight_Green_Spare_2147483647_FF", "<Plexora_Highlight_Green_Spare>", 2147483647, "FF"},
        {"Plexora_Highlight_Green_Spare_-2147483648_", "<Plexora_Highlight_Green_Spare>", -2147483647 - 1, ""},
        // Names that are not there keep the start texts.
        {"Plexora_Highlight_5_AB", "<Plexora_Highlight_" + defaultField + "_" + defaultValue + ">", 5, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new object for each case, so names left over from the case before cannot make a short
        // text look complete.
        InterfacePtr<ITGPXDataTagTextAttr> tag(CreateObject2<ITGPXDataTagTextAttr>(kMerge));
        ASSERT_EQ(SetValueText(tag, c.text), kAttrValueSet);
        EXPECT_EQ(tag->GetDescription().GetUTF8String(), c.description);
        EXPECT_EQ(tag->GetID(), c.id);
        // Texts that end in "_" leave a zero-byte block, not a null one, so the pointer is
        // expected even where the hex is empty.
        ASSERT_NE(tag->GetBlock(), nullptr);
        EXPECT_EQ(tag->GetBlockLength(), GetMemoryBlockSize(tag->GetBlock()));
        EXPECT_EQ(Hex(tag->GetBlock(), static_cast<size_t>(tag->GetBlockLength())), c.block);
    }
}

TEST_F(DataTagImportExport, RefusedValuesLeaveTheAttributeAndTheStoryAsTheyWere) {
    // The tag starts with names, an id and a block already set, so a refused text that changed
    // just one of them would alter the stored form.
    InterfacePtr<ITGPXDataTagTextAttr> tag = NewTag(kMerge, "Plexora", 1234, "00 1F A0");
    const std::vector<uint8> before = StoredForm(tag);
    struct Case {
        const char* text;
        int32 result;
    };
    // An empty text has its own result; the others are invalid. The characters after the "0" are
    // direct neighbours of the digit ranges: "/" and ":" enclose 0-9, "@" and "G" enclose A-F, "`"
    // and "g" enclose a-f. The escaped bytes are the UTF-8 form of full-width 0 and 1.
    for (const Case& c : {Case{"", kAttrValueNoTarget},
                          Case{"Plexora_Highlight_Green_Spare_12x4_00", kAttrValueInvalid},
                          Case{"Plexora_Highlight_Green_Spare_1234_001FA", kAttrValueInvalid},  // odd digit count
                          // A character that is not a hex digit, next to each range of digits,
                          // spacing between digits and full-width digits: the block would not be
                          // what was written.
                          Case{"Plexora_Highlight_Green_Spare_1234_0/", kAttrValueInvalid},
                          Case{"Plexora_Highlight_Green_Spare_1234_0:", kAttrValueInvalid},
                          Case{"Plexora_Highlight_Green_Spare_1234_0@", kAttrValueInvalid},
                          Case{"Plexora_Highlight_Green_Spare_1234_0G", kAttrValueInvalid},
                          Case{"Plexora_Highlight_Green_Spare_1234_0`", kAttrValueInvalid},
                          Case{"Plexora_Highlight_Green_Spare_1234_0g", kAttrValueInvalid},
                          Case{"Plexora_Highlight_Green_Spare_1234_00 1F-A0", kAttrValueInvalid},
                          Case{"Plexora_Highlight_Green_Spare_1234_\xEF\xBC\x90\xEF\xBC\x91", kAttrValueInvalid},
                          Case{"Plexora_Highlight_Green_Spare", kAttrValueInvalid},  // no id and block
                          Case{"Plexora_Highlight_Green_Spare_99999999999_00", kAttrValueInvalid},
                          // One past each end of the id's 32 bits.
                          Case{"Plexora_Highlight_Green_Spare_2147483648_00", kAttrValueInvalid},
                          Case{"Plexora_Highlight_Green_Spare_-2147483649_00", kAttrValueInvalid},
                          Case{"NoSeparator", kAttrValueInvalid}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SetValueText(tag, c.text), c.result);
        // One tag serves the whole list, so the comparison after each case also shows that no
        // earlier refusal left a trace.
        EXPECT_EQ(StoredForm(tag), before);
    }

    const UIDRef story = NewStory("kept");
    const std::string described = Describe(story);
    // In order: an unknown tag name, an odd digit count, a space between digits, a non-hex letter,
    // a tag without its ">", and a closing tag with nothing open. In the last one "abc" comes
    // before the error, so text already read must not stay in the story either.
    for (const char* tagged : {"<NoSuchTag:x>abc",
                               "<PlexoraDataTag:Plexora\\_H\\_G\\_S\\_1\\_ABC>abc",
                               "<PlexoraDataTag:Plexora\\_H\\_G\\_S\\_1\\_A B>abc",
                               "<PlexoraDataTag:Plexora\\_H\\_G\\_S\\_1\\_0G>abc",
                               "<PlexoraDataTag:Plexora\\_H\\_G\\_S\\_1\\_AB abc", "abc<PlexoraDataTag:>"}) {
        SCOPED_TRACE(tagged);
        EXPECT_EQ(TaggedTextUtils::ImportText(story, 0, Bytes(tagged), kTaggedTextPlatform), kFailure);
        // The description is compared as well as the result, because a failed import could still
        // have left text or attributes behind in "kept".
        EXPECT_EQ(Describe(story), described);
    }
}

}  // namespace
