// The table tag script property 'VLta' with the real plug-ins loaded, reached as a script reaches
// it through the host on a table of a document: read, set back, replaced, removed, refused.
#include "model/DataTagAttrTestSupport.h"

#include "ScriptUtils.h"
#include "TableTagAttr.h"
#include "TableTagScriptProvider.h"
#include "TagScriptProviders.h"

#include <string>
#include <vector>

namespace {

// {"a":1} as a variable-table record's JSON text.
constexpr const char* kRecordHex = "7B2261223A317D";

class TableTagScriptProviderTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        fStory = NewStory("x");
        fTable = TextUtils::InsertTable(fStory, 0, 2, 2);
        ASSERT_TRUE(fTable.IsValid());
        fObject = ScriptHost::ObjectOf(fTable);
        ASSERT_EQ(fObject.kind, ScriptObjectKind::kTable);
    }

    std::string Get() const {
        ScriptValue value;
        bool hasValue = false;
        const ErrorCode result = ScriptHost::GetProperty(fObject, kVLTableTagScriptID, value, hasValue);
        if (result != kSuccess) return "failed " + std::to_string(result);
        return hasValue ? value.Describe() : "no value";
    }
    ErrorCode Set(const ScriptValue& value, std::string* why = nullptr) const {
        return ScriptHost::SetProperty(fObject, kVLTableTagScriptID, value, why);
    }
    static ScriptValue Texts(std::vector<std::string> texts) {
        std::vector<ScriptValue> items;
        for (std::string& text : texts) items.push_back(ScriptValue::Text(std::move(text)));
        return ScriptValue::List(std::move(items));
    }
    InterfacePtr<IVLMDataTagTableAttr> Tag() const {
        InterfacePtr<ITableModel> model(fTable, UseDefaultIID());
        return InterfacePtr<IVLMDataTagTableAttr>(static_cast<IVLMDataTagTableAttr*>(
            model->GetTableAttributes().QueryByClassID(kVLMDataTagTableAttrBoss, IID_IVLMDATATAGTABLEATTR)));
    }
    size_t Steps() const { return UndoManager::UndoNames(fDB).size(); }

    UIDRef fStory;
    UIDRef fTable;
    ScriptObject fObject;
};

TEST_F(TableTagScriptProviderTest, ATableTagIsReadSetBackReplacedAndSurvivesReopening) {
    EXPECT_EQ(Get(), "no value");

    ASSERT_EQ(Set(Texts({"77", "7b 22 61 22\n3a 31 7d"})), kSuccess);
    const std::string value = std::string("[\"77\", \"") + kRecordHex + "\"]";
    EXPECT_EQ(Get(), value);
    ASSERT_TRUE(Tag());
    EXPECT_EQ(Tag()->GetDescription().GetUTF8String(), "<Plexora_Highlight_Green_Spare>");
    EXPECT_EQ(Tag()->GetID(), 77);
    EXPECT_EQ(UndoManager::UndoNames(fDB).front().GetUTF8String(), "Set Script Property 'VLta'");

    // What a get answered, set back, leaves the record as it was.
    const std::string tagged = Describe(fStory);
    ASSERT_EQ(Set(Texts({"77", kRecordHex})), kSuccess);
    EXPECT_EQ(Describe(fStory), tagged);
    EXPECT_EQ(Get(), value);

    // A new record replaces it: one table tag at a time. Data that is no JSON is the variable-table
    // reader's to report.
    ASSERT_EQ(Set(Texts({"78", "5B"})), kSuccess);
    EXPECT_EQ(Get(), "[\"78\", \"5B\"]");
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Get(), value);

    Reopen(AllPlugIns());
    fTable = TextUtils::GetNthTable(TextUtils::GetNthStory(fDB, 0), 0);
    fObject = ScriptHost::ObjectOf(fTable);
    EXPECT_EQ(Get(), value);
}

TEST_F(TableTagScriptProviderTest, EmptyDataOrAnotherFormChangesNothing) {
    ASSERT_EQ(Set(Texts({"5", kRecordHex})), kSuccess);
    const std::string tagged = Describe(fStory);
    const size_t steps = Steps();
    for (const char* empty : {"", " \n\t "}) {
        SCOPED_TRACE(empty);
        EXPECT_EQ(Set(Texts({"6", empty})), kSuccess);
        EXPECT_EQ(Describe(fStory), tagged);
        EXPECT_EQ(Steps(), steps);
    }
    const std::vector<ScriptValue> refused = {
        Texts({"5"}),                   // one text
        Texts({"5", kRecordHex, "00"}),  // three
        Texts({"5", "7B2"}),            // an odd count
        Texts({"5", "7B 2Z"}),
        Texts({"five", kRecordHex}),    // an id that is no whole number
        ScriptValue::Text(kRecordHex),
        ScriptValue::List({ScriptValue::Number(5), ScriptValue::Text(kRecordHex)}),
    };
    for (const ScriptValue& value : refused) {
        SCOPED_TRACE(value.Describe());
        std::string why;
        EXPECT_EQ(Set(value, &why), kScriptRequestRefused);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(Describe(fStory), tagged);
        EXPECT_EQ(Steps(), steps);
    }
}

TEST_F(TableTagScriptProviderTest, NothingRemovesTheTableTagAndOnlyIt) {
    ASSERT_EQ(Set(Texts({"5", kRecordHex})), kSuccess);
    InterfacePtr<ITableCommands> commands(fTable, UseDefaultIID());
    AttributeBossList other;
    ASSERT_TRUE(TextAttrUtils::AddReal(other, kTextAttrPointSizeBoss, 7));
    ASSERT_EQ(commands->ApplyTableOverrides(other), kSuccess);
    const std::string tagged = Describe(fStory);

    ASSERT_EQ(Set(ScriptValue::Nothing()), kSuccess);
    EXPECT_EQ(Get(), "no value");
    EXPECT_FALSE(Tag());
    InterfacePtr<ITableModel> model(fTable, UseDefaultIID());
    EXPECT_TRUE(model->GetTableAttributes().ContainsClass(kTextAttrPointSizeBoss));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(fStory), tagged);

    // A table without the tag takes nothing as no change.
    ASSERT_EQ(Set(ScriptValue::Nothing()), kSuccess);
    EXPECT_EQ(Set(ScriptValue::Nothing()), kSuccess);
    EXPECT_EQ(Get(), "no value");
}

}  // namespace
