// The tag inventory report as a requester gets it: module request 612 sent to the data-merge
// plug-in, with a document holding tagged text and linked frames, the active definition loaded as
// start-up loads it, and the test plug-in standing in for the rules plug-in. The JSON is read back
// with a JSON parser, so that every layout and every escaped value is held to valid JSON.
#include "host/document/LayoutFixture.h"

#include "CurrentDefinitionState.h"
#include "DataTagManager.h"
#include "DefinitionSet.h"
#include "EngineHooks.h"
#include "EngineState.h"
#include "FrameLinkRecord.h"
#include "ITextModel.h"
#include "LinkRecordForm.h"
#include "MainPrefsBlock.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "ModuleRouter.h"
#include "RequestRecords.h"
#include "RequestSender.h"
#include "RulesClient.h"
#include "TagCommands.h"
#include "TagsReport.h"
#include "TagTestSupport.h"
#include "TestHelpers.h"
#include "TextUtils.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" 3:\"Price\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n"
    "\t\"Price\" extractionRecord;\r\n\t\t\"Price\" field;\r\n";

// What a requester builds for op 612: a status record, an argument record and the slots it fills.
struct ReportRequest : request_sender::Request {
    UIDRef document;
    PMString output{"untouched"};
    int16 options[5] = {};

    // Options in slot order: used-only, wrap, definition, tags, indented.
    ReportRequest(const UIDRef& doc, std::vector<int16> given) : Request(kReqWriteTagsReport), document(doc) {
        SetSlot(0, &document);
        SetSlot(1, &output);
        for (size_t i = 0; i < given.size() && i < 5; ++i) {
            options[i] = given[i];
            SetSlot(static_cast<int32>(2 + i), &options[i]);
        }
    }
    std::string Json() const { return output.GetUTF8String(); }
};

class TagsReportTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), TestPlugIn("Test PlugIn")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RunStatus = 0;
        ClearCurrentDefinition();
        ASSERT_NE(tag_testing::LoadDefinitionsText(fRoot, kDefinitions), nullptr);
        // The rules plug-in lists no rule tags for the document.
        RulesAnswer(kRulesGetRuleStatusListOp, 0);
    }
    void TearDown() override {
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        gEngineState.RunStatus = 0;
        LayoutFixture::TearDown();
    }
    void RulesAnswer(int32 opcode, int32 answer) {
        InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
        ASSERT_TRUE(control);
        control->SetRulesAnswer(opcode, answer);
    }
    // Through the data-merge plug-in, as another plug-in sends it: the plug-in's own engine and
    // definitions answer.
    void Send(ReportRequest& request) { request_sender::Deliver(request); }
    // The request's service as the plug-in's request frame calls it, in this test program's copy of
    // the engine, whose definitions and run status the test holds.
    int16 Serve(ReportRequest& request) { return EngineHook::TagsReportRequest(request.args.data(), 0); }
    UIDRef Document() const { return UIDRef(fDB, fDB->GetRootUID()); }

    // A text frame on the first page showing `text`, its first `length` characters tagged with a
    // text link of `extraction` and search key `key`.
    void TaggedText(const char* text, int32 length, const char* key, const char* extraction, const char* rule = "") {
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(text));
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 300, 100));
        ASSERT_TRUE(TextUtils::CreateTextFrame(frame, story, 1).IsValid());
        dbLinkRec link = tag_testing::MakeLink(key, extraction);
        std::memcpy(link.ruleName, testing_helpers::P(rule), testing_helpers::P(rule)[0] + 1);
        ASSERT_TRUE(tag_testing::TagStoryRange(story, 0, length, link, gEngineState.ProductMode));
    }
    // A graphic frame linked to `extraction`.
    void LinkedPicture(const char* extraction) {
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(300, 300, 400, 400), FrameContent::kGraphic);
        dbLinkRec link = tag_testing::MakeLink("2", extraction);
        ASSERT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
    }
};

const rapidjson::Value* FindByName(const rapidjson::Value& list, const char* name) {
    for (const rapidjson::Value& entry : list.GetArray())
        if (entry.HasMember("name") && std::string(entry["name"].GetString()) == name) return &entry;
    return nullptr;
}

// Wrapped, compact, neither the definition nor the tags: the document's name alone, and a
// document that was never saved is "Untitled".
TEST_F(TagsReportTest, AnUnsavedDocumentAloneIsReportedAsUntitled) {
    ReportRequest request(Document(), {0, 1, 0, 0, 0});
    Send(request);
    EXPECT_EQ(request.Status(), 0);
    EXPECT_EQ(request.Json(), "{ \"documentInfo\" : { \"name\" : \"Untitled\" } }");
}

// One text tag and one linked picture of "Name": each counts once by its type, in both layouts;
// "Price", which no tag uses, is left out when only used links are asked for.
TEST_F(TagsReportTest, TagsOfALinkAreCountedByTheirTypeInBothLayouts) {
    TaggedText("Widget", 6, "7", "Name");
    LinkedPicture("Name");
    for (const int16 indented : {0, 1}) {
        for (const int16 usedOnly : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "indented " << indented << " used-only " << usedOnly);
            ReportRequest request(Document(), {usedOnly, 1, 1, 1, indented});
            ASSERT_EQ(Serve(request), 0);
            EXPECT_EQ(request.Json().find('\n') != std::string::npos, indented != 0);
            rapidjson::Document json;
            json.Parse(request.Json().c_str());
            ASSERT_FALSE(json.HasParseError()) << request.Json();
            const rapidjson::Value& info = json["documentInfo"];
            EXPECT_STREQ(info["name"].GetString(), "Untitled");
            EXPECT_STREQ(info["ddf"]["name"].GetString(), "Acme");
            const rapidjson::Value& links = info["ddf"]["variableLinks"];
            const rapidjson::Value* name = FindByName(links, "Name");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ((*name)["fieldNumber"].GetInt(), 2);
            EXPECT_EQ((*name)["textLinkRefCount"].GetInt(), 1);
            EXPECT_EQ((*name)["pictureLinkRefCount"].GetInt(), 1);
            EXPECT_EQ((*name)["boxLinkRefCount"].GetInt(), 0);
            EXPECT_TRUE((*name)["ruleRefs"].IsArray());
            EXPECT_EQ(FindByName(links, "Price") != nullptr, usedOnly == 0);
            const rapidjson::Value& tags = info["tagsReport"]["variableLinks"];
            ASSERT_EQ(tags.Size(), 2u);
            for (const rapidjson::Value& tag : tags.GetArray()) {
                EXPECT_STREQ(tag["name"].GetString(), "Name");
                EXPECT_STREQ(tag["pageType"].GetString(), "Document");
            }
            EXPECT_TRUE(info["tagsReport"]["rules"].IsArray());
        }
    }
}

// Rules are counted by the tags and rule tags that use them, and each link by the rules whose
// criteria or actions name it, once per naming; a reference query that fails stops the report.
TEST_F(TagsReportTest, RulesAndTheLinksTheyNameAreCounted) {
    InterfacePtr<ITestModuleControl> control(Session(), UseDefaultIID());
    ASSERT_TRUE(control);
    control->SetRuleSet({{"Price rule", 1, {"Name", "Name"}, {"Price"}}, {"Frame rule", 2, {}, {}}, {"Unused", 3, {}, {}}},
                        {{"Frame rule", 2, "1"}});
    TaggedText("Widget", 6, "7", "Name", "Price rule");
    ReportRequest request(Document(), {1, 1, 1, 1, 0});
    ASSERT_EQ(Serve(request), 0);
    rapidjson::Document json;
    json.Parse(request.Json().c_str());
    ASSERT_FALSE(json.HasParseError()) << request.Json();
    const rapidjson::Value& ddf = json["documentInfo"]["ddf"];
    const rapidjson::Value* name = FindByName(ddf["variableLinks"], "Name");
    const rapidjson::Value* price = FindByName(ddf["variableLinks"], "Price");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(price, nullptr) << "used by a rule, though by no tag";
    ASSERT_EQ((*name)["ruleRefs"].Size(), 1u);
    EXPECT_STREQ((*name)["ruleRefs"][0]["name"].GetString(), "Price rule");
    EXPECT_EQ((*name)["ruleRefs"][0]["criteriaRefCount"].GetInt(), 2);
    EXPECT_EQ((*name)["ruleRefs"][0]["actionRefCount"].GetInt(), 0);
    ASSERT_EQ((*price)["ruleRefs"].Size(), 1u);
    EXPECT_EQ((*price)["ruleRefs"][0]["actionRefCount"].GetInt(), 1);
    // Used only: "Unused" is left out.
    const rapidjson::Value& rules = ddf["rules"];
    ASSERT_EQ(rules.Size(), 2u);
    EXPECT_STREQ((*FindByName(rules, "Price rule"))["type"].GetString(), "Link");
    EXPECT_EQ((*FindByName(rules, "Price rule"))["refCount"].GetInt(), 1);
    EXPECT_STREQ((*FindByName(rules, "Frame rule"))["type"].GetString(), "Frame");
    EXPECT_EQ((*FindByName(rules, "Frame rule"))["refCount"].GetInt(), 1);
    const rapidjson::Value& tags = json["documentInfo"]["tagsReport"]["rules"];
    ASSERT_EQ(tags.Size(), 1u);
    EXPECT_STREQ(tags[0]["name"].GetString(), "Frame rule");
    EXPECT_STREQ(tags[0]["page"].GetString(), "1");

    RulesAnswer(kRulesGetRuleRefsOp, -1016);
    ReportRequest failing(Document(), {});
    EXPECT_EQ(Serve(failing), 1);
    EXPECT_EQ(gEngineState.RunStatus, kTagsReportRuleRefsFailed);
    EXPECT_EQ(failing.Json(), "untouched");
}

// The document's tags come from the frame walk and the text walk in the order the preferences
// choose: the linked picture first when frames go first.
TEST_F(TagsReportTest, TheFrameWalkGoesFirstWhenThePreferencesSaySo) {
    TaggedText("Widget", 6, "7", "Name");
    LinkedPicture("Name");
    std::vector<std::string> firstTypes;
    for (const uint8 framesFirst : {0, 1}) {
        SCOPED_TRACE(int(framesFirst));
        MainPrefs.Set(kPrefFramesPassFirst, framesFirst);
        ReportRequest request(Document(), {0, 1, 0, 1, 0});
        ASSERT_EQ(Serve(request), 0);
        rapidjson::Document json;
        json.Parse(request.Json().c_str());
        ASSERT_FALSE(json.HasParseError()) << request.Json();
        const rapidjson::Value& tags = json["documentInfo"]["tagsReport"]["variableLinks"];
        ASSERT_EQ(tags.Size(), 2u);
        EXPECT_STREQ(tags[framesFirst ? 1 : 0]["sequence"].GetString(), "7") << "the text tag";
        EXPECT_STREQ(tags[framesFirst ? 0 : 1]["sequence"].GetString(), "2") << "the linked picture";
        EXPECT_STREQ(tags[framesFirst ? 1 : 0]["type"].GetString(), "Text");
        EXPECT_STREQ(tags[framesFirst ? 0 : 1]["type"].GetString(), "Picture");
    }
}

// A key holding a backslash and a quote, a return and a TAB is written escaped and reads back
// whole; the backslash is doubled before the quote gains its own.
TEST_F(TagsReportTest, ValuesAreEscapedSoTheJsonReadsBackWhole) {
    TaggedText("Widget", 6, "a\\b\"c", "Name");
    TaggedText("Gadget", 6, "x\ry\tz\x01", "Name");
    ReportRequest request(Document(), {});
    ASSERT_EQ(Serve(request), 0);
    EXPECT_NE(request.Json().find("\"sequence\" : \"a\\\\b\\\"c\""), std::string::npos) << request.Json();
    rapidjson::Document json;
    json.Parse(request.Json().c_str());
    ASSERT_FALSE(json.HasParseError()) << request.Json();
    std::vector<std::string> keys;
    for (const rapidjson::Value& tag : json["documentInfo"]["tagsReport"]["variableLinks"].GetArray())
        keys.push_back(tag["sequence"].GetString());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"a\\b\"c", "x\ry\tz\x01"}));
}

TEST(TagsReportJson, StringsAreQuotedWithEveryControlCharacterEscaped) {
    const struct {
        std::string value;
        std::string written;
    } cases[] = {
        {"a\\b\"c", "\"a\\\\b\\\"c\""},
        {"\r\n\t", "\"\\r\\n\\t\""},
        {std::string("\x1f\x7f", 2), "\"\\u001f\x7f\""},
        {std::string("\0", 1), "\"\\u0000\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},  // UTF-8 passes as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(JsonQuoted(c.value, false), c.written);
    }
}

// A failing collector writes nothing and answers 1; its status goes to the run status.
TEST_F(TagsReportTest, AFailingCollectorWritesNoJson) {
    const struct {
        const char* what;
        int32 opcode;
        int32 answer;
        int16 runStatus;
    } cases[] = {
        {"silent rules", kRulesGetRuleNameAtOp, kModuleAbsentResult, kTagsReportRulesSilent},
        {"rule status list refused", kRulesGetRuleStatusListOp, -1016, -1016},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RulesAnswer(c.opcode, c.answer);
        ReportRequest request(Document(), {});
        EXPECT_EQ(Serve(request), 1);
        EXPECT_EQ(gEngineState.RunStatus, c.runStatus);
        EXPECT_EQ(request.Json(), "untouched");
        gEngineState.RunStatus = 0;
        RulesAnswer(kRulesGetRuleNameAtOp, 5000 + kRulesGetRuleNameAtOp);
        RulesAnswer(kRulesGetRuleStatusListOp, 0);
    }
    {
        SCOPED_TRACE("no current definition");
        ClearCurrentDefinition();
        ReportRequest request(Document(), {});
        EXPECT_EQ(Serve(request), 1);
        EXPECT_EQ(gEngineState.RunStatus, kTagsReportNoDefinition);
        EXPECT_EQ(request.Json(), "untouched");
    }
}

}  // namespace
