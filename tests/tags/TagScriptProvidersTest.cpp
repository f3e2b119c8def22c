// The tag data script properties with the real plug-ins loaded, reached as a script reaches them
// through the host: a page item's whole tag block ('PXsd', 'TGsd') and the data-tag attribute of
// text ('PXvl', 'TGvl'), each set one undo step or refused with nothing changed.
#include "model/DataTagAttrTestSupport.h"
#include "tags/TagTestSupport.h"

#include "DataTagAttrIDs.h"
#include "FrameTagData.h"
#include "ScriptUtils.h"
#include "TagAdornments.h"
#include "TagScriptProviders.h"

#include <string>
#include <vector>

namespace {

// A tag block of one "AQMp" record holding the byte AB: total length 9, one record, its data
// length 1, the key, the data.
constexpr const char* kLinkBlockHex = "00000009000000010000000141514D70AB";

class TagScriptProvidersTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        fItem = NewFrame();
        ASSERT_TRUE(fItem.IsValid());
    }

    static ScriptObject Object(const UIDRef& ref) { return ScriptHost::ObjectOf(ref); }
    static ScriptObject TextOf(const UIDRef& story, int32 start, int32 length) {
        ScriptObject text = ScriptHost::ObjectOf(story);
        text.kind = ScriptObjectKind::kText;
        text.start = start;
        text.length = length;
        return text;
    }
    // The property's value as a script listing writes it, "no value", or "failed N".
    static std::string Get(const ScriptObject& object, ScriptID id) {
        ScriptValue value;
        bool hasValue = false;
        const ErrorCode result = ScriptHost::GetProperty(object, id, value, hasValue);
        if (result != kSuccess) return "failed " + std::to_string(result);
        return hasValue ? value.Describe() : "no value";
    }
    static ErrorCode Set(const ScriptObject& object, ScriptID id, const ScriptValue& value, std::string* why = nullptr) {
        return ScriptHost::SetProperty(object, id, value, why);
    }
    static ScriptValue Texts(std::vector<std::string> texts) {
        std::vector<ScriptValue> items;
        for (std::string& text : texts) items.push_back(ScriptValue::Text(std::move(text)));
        return ScriptValue::List(std::move(items));
    }
    std::string BlockOf(const UIDRef& item, int16 mode = kFrameTagMergeMode) const {
        InterfacePtr<ITGPXFrameTagData> tag(item, FrameTagDataIID(mode));
        if (!tag) return "no tag data";
        return tag->GetBlock() ? ScriptHexText(tag->GetBlock(), tag->GetBlockLength()) : "none";
    }
    size_t Steps() const { return UndoManager::UndoNames(fDB).size(); }

    UIDRef fItem;
};

TEST_F(TagScriptProvidersTest, ATagBlockIsReadAsHexAndSetBackAsOneUndoStep) {
    const ScriptObject item = Object(fItem);
    EXPECT_EQ(Get(item, kPXFrameSlugScriptID), "\"\"");

    // Lower-case digits, spaces, tabs and line breaks, even inside a byte, read as the same block.
    ASSERT_EQ(Set(item, kPXFrameSlugScriptID, ScriptValue::Text("00 00 00 09\n00000001\r\n0000 0001 41 51 4d 70 a\tb")),
              kSuccess);
    EXPECT_EQ(Get(item, kPXFrameSlugScriptID), std::string("\"") + kLinkBlockHex + "\"");
    EXPECT_EQ(BlockOf(fItem), kLinkBlockHex);
    EXPECT_EQ(BlockOf(fItem, kFrameTagCatalogMode), "none") << "the other mode's tag data is not touched";
    EXPECT_EQ(UndoManager::UndoNames(fDB).front().GetUTF8String(), "Set Script Property 'PXsd'");

    // What a get answered, set back, gives the same block.
    ASSERT_EQ(Set(item, kPXFrameSlugScriptID, ScriptValue::Text(kLinkBlockHex)), kSuccess);
    EXPECT_EQ(BlockOf(fItem), kLinkBlockHex);

    // The empty text gives an empty block, which holds no records.
    ASSERT_EQ(Set(item, kPXFrameSlugScriptID, ScriptValue::Text(" \n")), kSuccess);
    EXPECT_EQ(Get(item, kPXFrameSlugScriptID), "\"\"");
    EXPECT_EQ(BlockOf(fItem), "");

    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(BlockOf(fItem), kLinkBlockHex);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(BlockOf(fItem), "") << "a new frame's empty block";

    // The catalog-mode property is the same over the catalog-mode tag data.
    ASSERT_EQ(Set(item, kTGFrameSlugScriptID, ScriptValue::Text(kLinkBlockHex)), kSuccess);
    EXPECT_EQ(BlockOf(fItem, kFrameTagCatalogMode), kLinkBlockHex);
    EXPECT_EQ(BlockOf(fItem), "");
    InterfacePtr<ITGPXFrameTagData> catalog(fItem, IID_ITGPXCATALOGFRAMETAGDATA);
    EXPECT_EQ(catalog->GetTable().GetUTF8String(), "Tarrigo");
}

TEST_F(TagScriptProvidersTest, HexTextThatIsNotValidIsRefusedAndChangesNothing) {
    const ScriptObject item = Object(fItem);
    ASSERT_EQ(Set(item, kPXFrameSlugScriptID, ScriptValue::Text(kLinkBlockHex)), kSuccess);
    const size_t steps = Steps();
    const std::vector<ScriptValue> refused = {
        ScriptValue::Text("0"),                  // one digit
        ScriptValue::Text("00 0"),               // an odd count after white space
        ScriptValue::Text("G"),                  // no hex digit
        ScriptValue::Text("0G"),                 // one good digit, one bad
        ScriptValue::Text("00,01"),              // a separator that is no white space
        ScriptValue::Text("0x00"),
        ScriptValue::Number(9),                  // no text at all
        Texts({kLinkBlockHex}),
    };
    for (const ScriptValue& value : refused) {
        SCOPED_TRACE(value.Describe());
        std::string why;
        EXPECT_EQ(Set(item, kPXFrameSlugScriptID, value, &why), kScriptRequestRefused);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(BlockOf(fItem), kLinkBlockHex);
        EXPECT_EQ(Steps(), steps);
    }
}

TEST_F(TagScriptProvidersTest, RecordsOfTheNewBlockAddTheirAdornments) {
    // Records (key, data length, data) after a header of total length and count.
    const std::string variableMark = "00000000" "7A617A48";               // "zazH", no data
    const std::string controlBox = "00000004" "7A617A47" "00000001";      // "zazG", kind 1
    const std::string chartTag = "00000001" "41514D71" "00";              // "AQMq", one byte
    struct Case {
        std::string block;
        std::vector<ClassID> added;
        std::vector<ClassID> absent;
    } cases[] = {
        {"00000014" "00000002" + variableMark + controlBox,
         {kTGPXVariableMarkAdornmentBoss, kTGPXControlBoxAdornmentBoss},
         {kTGPXChartTagAdornmentBoss, kTGPXChartTagLabelAdornmentBoss}},
        {"00000009" "00000001" + chartTag,
         {kTGPXChartTagAdornmentBoss, kTGPXChartTagLabelAdornmentBoss},
         {kTGPXVariableMarkAdornmentBoss, kTGPXControlBoxAdornmentBoss}},
        // Bytes that form no tag block are stored as they are; no record is found in them.
        {"0102", {}, {kTGPXVariableMarkAdornmentBoss, kTGPXControlBoxAdornmentBoss, kTGPXChartTagAdornmentBoss}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const UIDRef frame = NewFrame();
        ASSERT_EQ(Set(Object(frame), kPXFrameSlugScriptID, ScriptValue::Text(c.block)), kSuccess);
        EXPECT_EQ(BlockOf(frame), c.block);
        for (ClassID cls : c.added) EXPECT_TRUE(LayoutUtils::HasAdornment(frame, cls)) << std::hex << cls.Get();
        for (ClassID cls : c.absent) EXPECT_FALSE(LayoutUtils::HasAdornment(frame, cls)) << std::hex << cls.Get();
    }
}

TEST_F(TagScriptProvidersTest, ABlockReachesTheItemOnlyThroughTheSetDataCommand) {
    ASSERT_EQ(Set(Object(fItem), kPXFrameSlugScriptID, ScriptValue::Text(kLinkBlockHex)), kSuccess);
    const size_t steps = Steps();
    {
        tag_testing::FailNthCommand fail(kTGPXFrameTagSetDataCmdBoss, 1);
        EXPECT_NE(Set(Object(fItem), kPXFrameSlugScriptID, ScriptValue::Text("00000000 00000000")), kSuccess);
    }
    EXPECT_EQ(BlockOf(fItem), kLinkBlockHex);
    EXPECT_EQ(Steps(), steps);

    // Asked outside any command sequence, with no set of the host's around it to take a change
    // back, the provider leaves nothing of a set whose command failed.
    InterfacePtr<IScriptProvider> provider(CreateObject2<IScriptProvider>(kTGPXFrameSlugScriptProviderBoss));
    ASSERT_TRUE(provider);
    ScriptRequest request;
    request.kind = ScriptRequest::Kind::kSet;
    request.property = kPXFrameSlugScriptID;
    request.value = ScriptValue::Text("00000000 00000000");
    request.hasValue = true;
    {
        tag_testing::FailNthCommand fail(kTGPXFrameTagSetDataCmdBoss, 1);
        EXPECT_NE(provider->AccessProperty(Object(fItem), request), kSuccess);
    }
    EXPECT_EQ(BlockOf(fItem), kLinkBlockHex);
    EXPECT_EQ(Steps(), steps);
    // Without the failure the same request is one undo step of its own.
    ASSERT_EQ(provider->AccessProperty(Object(fItem), request), kSuccess);
    EXPECT_EQ(BlockOf(fItem), "0000000000000000");
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(BlockOf(fItem), kLinkBlockHex);
}

TEST_F(TagScriptProvidersTest, ATextTagIsReadSetRemovedAndUndone) {
    const UIDRef story = NewStory("Hello world");
    const ScriptObject text = TextOf(story, 0, 5);
    EXPECT_EQ(Get(text, kPXTextTagScriptID), "nothing");

    ASSERT_EQ(Set(text, kPXTextTagScriptID, Texts({"1234", "00 01 0a"})), kSuccess);
    EXPECT_EQ(Get(text, kPXTextTagScriptID), "[\"1234\", \"00010A\"]");
    InterfacePtr<ITGPXDataTagTextAttr> tag = TagAt(story, 0, kTGPXDataTagTextAttrBoss);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->GetDescription().GetUTF8String(), "<Plexora_Highlight_Green_Spare>");
    EXPECT_EQ(tag->GetID(), 1234);
    EXPECT_FALSE(TagAt(story, 5, kTGPXDataTagTextAttrBoss)) << "only the range is tagged";
    EXPECT_EQ(Get(text, kTGTextTagScriptID), "nothing") << "the other mode's tag is another property";
    const std::string tagged = Describe(story);

    // What a get answered, set back, leaves the text as it was; so do empty and white-space data.
    const size_t steps = Steps();
    ASSERT_EQ(Set(text, kPXTextTagScriptID, Texts({"1234", "00010A"})), kSuccess);
    EXPECT_EQ(Describe(story), tagged);
    for (const char* empty : {"", " \t\r\n"}) {
        ASSERT_EQ(Set(text, kPXTextTagScriptID, Texts({"99", empty})), kSuccess);
        EXPECT_EQ(Describe(story), tagged);
    }

    // Nothing removes the tag.
    ASSERT_EQ(Set(text, kPXTextTagScriptID, ScriptValue::Nothing()), kSuccess);
    EXPECT_EQ(Get(text, kPXTextTagScriptID), "nothing");
    EXPECT_EQ(Steps(), steps + 2) << "the set back and the removal; the empty data made no step";
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(story), tagged);

    // The catalog-mode property tags with the catalog-mode class and word.
    ASSERT_EQ(Set(TextOf(story, 6, 5), kTGTextTagScriptID, Texts({"-7", "FF"})), kSuccess);
    EXPECT_EQ(Get(TextOf(story, 6, 5), kTGTextTagScriptID), "[\"-7\", \"FF\"]");
    InterfacePtr<ITGPXDataTagTextAttr> catalog = TagAt(story, 6, kTGDataTagTextAttrBoss);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->GetTable().GetUTF8String(), "Tarrigo");
}

TEST_F(TagScriptProvidersTest, TextTagValuesOfAnotherFormAreRefusedAndChangeNothing) {
    const UIDRef story = NewStory("Hello world");
    const ScriptObject text = TextOf(story, 0, 5);
    ASSERT_EQ(Set(text, kPXTextTagScriptID, Texts({"1", "AB"})), kSuccess);
    const std::string tagged = Describe(story);
    const size_t steps = Steps();
    const std::vector<ScriptValue> refused = {
        Texts({"1"}),                                     // one text
        Texts({"1", "AB", "CD"}),                         // three
        ScriptValue::List({ScriptValue::Number(1), ScriptValue::Text("AB")}),
        ScriptValue::Text("1"),
        Texts({"1", "ABC"}),                              // an odd count
        Texts({"1", "G0"}),
        Texts({"12x", "AB"}),                             // an id that is no whole number
        Texts({"", "AB"}),
        Texts({" 1", "AB"}),
        Texts({"2147483648", "AB"}),                      // one past the largest id
        Texts({"-2147483649", "AB"}),                     // one below the smallest
    };
    for (const ScriptValue& value : refused) {
        SCOPED_TRACE(value.Describe());
        std::string why;
        EXPECT_EQ(Set(text, kPXTextTagScriptID, value, &why), kScriptRequestRefused);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(Describe(story), tagged);
        EXPECT_EQ(Steps(), steps);
    }
    // The ids at the edges are taken.
    for (const char* id : {"2147483647", "-2147483648"}) {
        ASSERT_EQ(Set(text, kPXTextTagScriptID, Texts({id, "AB"})), kSuccess);
        EXPECT_EQ(Get(text, kPXTextTagScriptID), std::string("[\"") + id + "\", \"AB\"]");
    }
}

}  // namespace
