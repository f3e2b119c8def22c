// The data tag manager's table operations with the real plug-ins loaded: tagging a table through
// its commands, reading the tag back, clearing it with the clear-overrides command, each one undo
// step, and the tag kept when the document is saved and reopened.
#include "model/DataTagAttrTestSupport.h"

#include "DataTagManager.h"
#include "EngineState.h"
#include "ErrorUtils.h"
#include "HostSettings.h"
#include "ISession.h"
#include "MemoryShims.h"
#include "TableTagAttr.h"

#include <string>

namespace {

class TableTagManagerTest : public DataTagFixture {
protected:
    void SetUp() override {
        DataTagFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        InitTagStamps();
    }

    static tagDataRec Names(const char* value = "Spare") {
        tagDataRec names;
        GetSlugNames(names.table, names.key, names.field, names.value, kProductModeMerge);
        names.value = PMString(value);
        return names;
    }

    // A 2 x 2 table in a new story; its story in `story` when asked.
    UIDRef NewTable(UIDRef* story = nullptr) {
        const UIDRef s = NewStory("x");
        if (story) *story = s;
        return TextUtils::InsertTable(s, 0, 2, 2);
    }

    // What GetTableTag reports: "names | block hex", or "none".
    std::string TagOf(const UIDRef& table) const {
        InterfacePtr<ITableModel> model(table, UseDefaultIID());
        tagDataRec names;
        void* block = reinterpret_cast<void*>(1);
        const int16 found = fManager.GetTableTag(model, names, &block);
        if (found != 0) {
            EXPECT_EQ(found, 1);
            EXPECT_EQ(block, nullptr);
            return "none";
        }
        std::string text = names.table.GetUTF8String() + "_" + names.key.GetUTF8String() + "_" +
                           names.field.GetUTF8String() + "_" + names.value.GetUTF8String() + " | ";
        // A tag made without a block comes back from the table's copy with an empty one.
        const int32 size = block ? GetMemoryBlockSize(block) : 0;
        text += size > 0 ? Hex(block, static_cast<size_t>(size)) : "no block";
        FreeMemoryBlock(block);
        return text;
    }

    static InterfacePtr<IVLMDataTagTableAttr> AttrOf(const UIDRef& table) {
        InterfacePtr<ITableModel> model(table, UseDefaultIID());
        return InterfacePtr<IVLMDataTagTableAttr>(static_cast<IVLMDataTagTableAttr*>(
            model->GetTableAttributes().QueryByClassID(kVLMDataTagTableAttrBoss, IID_IVLMDATATAGTABLEATTR)));
    }

    TGPXDataTagManager fManager{nullptr};  // stateless: used without a boss of its own
};

TEST_F(TableTagManagerTest, ATableTagIsAppliedReadAndUndoneAndSurvivesReopening) {
    int32 id = 0;
    {
        UIDRef story;
        const UIDRef table = NewTable(&story);
        InterfacePtr<ITableCommands> commands(table, UseDefaultIID());
        EXPECT_EQ(TagOf(table), "none");

        // No block: nothing to tag, success, nothing changed.
        const std::string before = Describe(story);
        EXPECT_EQ(fManager.ApplyTableTag(commands, Names(), nullptr), kSuccess);
        EXPECT_EQ(Describe(story), before);

        ASSERT_EQ(fManager.ApplyTableTag(commands, Names("First"), NewBlock("7B 22 61 22 3A 31 7D")), kSuccess);
        EXPECT_EQ(TagOf(table), "Plexora_Highlight_Green_First | 7B 22 61 22 3A 31 7D");
        // A second tag replaces the first: one table tag at a time.
        ASSERT_EQ(fManager.ApplyTableTag(commands, Names(), NewBlock("5B 5D")), kSuccess);
        EXPECT_EQ(TagOf(table), "Plexora_Highlight_Green_Spare | 5B 5D");
        id = AttrOf(table)->GetID();
        ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
        EXPECT_EQ(TagOf(table), "Plexora_Highlight_Green_First | 7B 22 61 22 3A 31 7D");
        EXPECT_NE(AttrOf(table)->GetID(), id) << "tags made in a row on a standing clock share no id";
        ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    }

    Reopen(AllPlugIns());
    const UIDRef reopened = TextUtils::GetNthTable(TextUtils::GetNthStory(fDB, 0), 0);
    EXPECT_EQ(TagOf(reopened), "Plexora_Highlight_Green_Spare | 5B 5D");
    EXPECT_EQ(AttrOf(reopened)->GetID(), id);
}

TEST_F(TableTagManagerTest, AnEmptyTableTagHasNoBlockAndClearingTakesOnlyTheTag) {
    UIDRef story;
    const UIDRef table = NewTable(&story);
    const UIDRef plain = NewTable();
    InterfacePtr<ITableCommands> commands(table, UseDefaultIID());
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    InterfacePtr<ITableModel> plainModel(plain, UseDefaultIID());

    ASSERT_EQ(fManager.ApplyEmptyTableTag(commands, Names()), kSuccess);
    EXPECT_EQ(TagOf(table), "Plexora_Highlight_Green_Spare | no block");
    AttributeBossList other;
    ASSERT_TRUE(TextAttrUtils::AddReal(other, kTextAttrPointSizeBoss, 7));
    ASSERT_EQ(commands->ApplyTableOverrides(other), kSuccess);

    // A table without the tag: success, nothing changed.
    EXPECT_EQ(fManager.ClearTableOverrides(plainModel, Names()), kSuccess);
    EXPECT_TRUE(plainModel->GetTableAttributes().IsEmpty());

    const std::string tagged = Describe(story);
    ASSERT_EQ(fManager.ClearTableOverrides(model, Names()), kSuccess);
    EXPECT_EQ(TagOf(table), "none");
    EXPECT_TRUE(model->GetTableAttributes().ContainsClass(kTextAttrPointSizeBoss));
    PMString name = UndoManager::UndoNames(fDB).front();
    name.Translate();
    EXPECT_EQ(name.GetUTF8String(), "Clear Table Overrides");
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(story), tagged);
}

TEST_F(TableTagManagerTest, WithoutATableNothingIsTaggedAndTheBlockIsFreed) {
    // The session ends with no object or block left over: the block given is freed.
    EXPECT_EQ(fManager.ApplyTableTag(nullptr, Names(), NewBlock("01 02")), kFailure);
    EXPECT_EQ(fManager.ApplyEmptyTableTag(nullptr, Names()), kFailure);
    EXPECT_EQ(fManager.ClearTableOverrides(nullptr, Names()), kFailure);
    tagDataRec names = Names("Kept");
    void* block = reinterpret_cast<void*>(1);
    EXPECT_EQ(fManager.GetTableTag(nullptr, names, &block), 1);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(names.value.GetUTF8String(), "Kept");
}

TEST_F(TableTagManagerTest, ARefusedCommandComesBackAndATableOutOfItsStoryTakesNoEmptyTag) {
    UIDRef story;
    const UIDRef table = NewTable(&story);
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    {
        InterfacePtr<ITableCommands> commands(table, UseDefaultIID());
        ASSERT_EQ(fManager.ApplyTableTag(commands, Names(), NewBlock("01")), kSuccess);
        // While an operation is failing the host refuses every command: its status comes back,
        // the block given is freed and the table keeps its tag.
        ErrorUtils::PMSetGlobalErrorCode(kFailure);
        const ErrorCode applied = fManager.ApplyTableTag(commands, Names("New"), NewBlock("02"));
        const ErrorCode cleared = fManager.ClearTableOverrides(model, Names());
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        EXPECT_NE(applied, kSuccess);
        EXPECT_NE(cleared, kSuccess);
        EXPECT_EQ(TagOf(table), "Plexora_Highlight_Green_Spare | 01");
    }

    const UIDRef other = NewTable();
    InterfacePtr<ITableCommands> commands(other, UseDefaultIID());
    ASSERT_EQ(TextUtils::DeleteText(TextUtils::GetNthStory(fDB, 1), 0, 1), kSuccess);  // its anchor
    ASSERT_FALSE(commands->CanApplyTableOverrides());
    const size_t steps = UndoManager::UndoNames(fDB).size();
    EXPECT_EQ(fManager.ApplyEmptyTableTag(commands, Names()), kSuccess);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps) << "no command was run";
}

TEST_F(TableTagManagerTest, TheSessionsManagerTagsTables) {
    InterfacePtr<ITGPXDataTagManager> manager(GetExecutionContextSession(), UseDefaultIID());
    ASSERT_TRUE(manager);
    const UIDRef table = NewTable();
    InterfacePtr<ITableCommands> commands(table, UseDefaultIID());
    ASSERT_EQ(manager->ApplyTableTag(commands, Names(), NewBlock("41")), kSuccess);
    EXPECT_EQ(TagOf(table), "Plexora_Highlight_Green_Spare | 41");
    InterfacePtr<ITableModel> model(table, UseDefaultIID());
    ASSERT_EQ(manager->ClearTableOverrides(model, Names()), kSuccess);
    EXPECT_EQ(TagOf(table), "none");
}

}  // namespace
