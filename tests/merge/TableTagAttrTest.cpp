// The table tag attribute, its report and the clear-overrides command as the host loads them from
// the data-merge plug-in and the model plug-in: a new attribute, its stored form in a document
// reopened in a fresh session, stored lengths that cannot be trusted, what the report answers
// when the host describes a table, and the command on tables with and without the attribute.
#include "IPMStream.h"
#include "ITableAttrReport.h"
#include "MemoryShims.h"
#include "TableTagAttr.h"
#include "TestHelpers.h"
#include "host/document/TextFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class TableTagAttrTest : public TextFixture {
protected:
    TableTagAttrTest() { fFolders = {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR}; }

    static InterfacePtr<IVLMDataTagTableAttr> NewAttr(int32 id, const std::string& hex = "none") {
        InterfacePtr<IVLMDataTagTableAttr> attr(CreateObject2<IVLMDataTagTableAttr>(kVLMDataTagTableAttrBoss));
        if (!attr) return attr;
        attr->SetTable(PMString("Plexora"));
        attr->SetKey(PMString("Highlight"));
        attr->SetField(PMString("Green"));
        attr->SetValue(PMString("Spare"));
        attr->SetID(id);
        if (hex != "none") {
            const std::vector<uint8> bytes = testing_helpers::FromHex(hex);
            void* block = AllocateMemoryBlock(static_cast<int32>(bytes.size()));
            if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
            attr->SetBlock(block);
        }
        return attr;
    }
    static std::string BlockHex(const IVLMDataTagTableAttr* attr) {
        if (!attr->GetBlock()) return "none";
        return testing_helpers::Hex(static_cast<const uint8*>(attr->GetBlock()),
                                    static_cast<size_t>(attr->GetBlockLength()));
    }
    static std::vector<uint8> StoredForm(const IPMUnknown* attr) {
        MemoryWriteStream s;
        EXPECT_EQ(ReadWriteBoss(attr, &s), kSuccess);
        return s.TakeData();
    }

    // A story holding one table, with `attrs` applied as its overrides.
    UIDRef TableWith(const AttributeBossList& attrs, UIDRef* story = nullptr) {
        const UIDRef s = NewStory("x");
        const UIDRef table = TextUtils::InsertTable(s, 0, 2, 2);
        if (!attrs.IsEmpty()) {
            InterfacePtr<ITableCommands> commands(table, UseDefaultIID());
            EXPECT_EQ(commands->ApplyTableOverrides(attrs), kSuccess);
        }
        if (story) *story = s;
        return table;
    }

    InterfacePtr<IVLMDataTagTableAttr> AttrOf(const UIDRef& table) const {
        InterfacePtr<ITableModel> model(table, UseDefaultIID());
        return InterfacePtr<IVLMDataTagTableAttr>(static_cast<IVLMDataTagTableAttr*>(
            model->GetTableAttributes().QueryByClassID(kVLMDataTagTableAttrBoss, IID_IVLMDATATAGTABLEATTR)));
    }

    // Runs the clear-overrides command on `items` with `attrs` as its data.
    static ErrorCode Clear(const UIDList& items, const AttributeBossList& attrs) {
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kVLMClearTableOverridesCmdBoss));
        EXPECT_TRUE(cmd);
        if (!cmd) return kFailure;
        InterfacePtr<IVLMClearTableOverridesCmdData> data(cmd, UseDefaultIID());
        EXPECT_TRUE(data);
        EXPECT_TRUE(data->Get().IsEmpty()) << "a new command clears nothing";
        data->Set(attrs);
        cmd->SetItemList(items);
        return CmdUtils::ProcessCommand(cmd);
    }
};

TEST_F(TableTagAttrTest, ANewAttributeIsEmptyAndANullBlockStoresNoBytes) {
    InterfacePtr<IVLMDataTagTableAttr> attr(CreateObject2<IVLMDataTagTableAttr>(kVLMDataTagTableAttrBoss));
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr->GetDescription().GetUTF8String(), "<___>");
    EXPECT_EQ(attr->GetID(), 0);
    EXPECT_EQ(attr->GetBlockLength(), 0);
    EXPECT_EQ(attr->GetBlock(), nullptr);
    EXPECT_EQ(attr->CopyBlock(), nullptr);
    EXPECT_EQ(TableAttrReport::DescribeAnswers(attr), "3 0") << "nothing, 3, 0";

    InterfacePtr<IVLMDataTagTableAttr> held = NewAttr(77, "7B 7D");
    EXPECT_EQ(held->GetDescription().GetUTF8String(), "<Plexora_Highlight_Green_Spare>");
    const std::vector<uint8> withBlock = StoredForm(held);
    held->SetBlock(nullptr);
    EXPECT_EQ(held->GetBlockLength(), 0);
    const std::vector<uint8> without = StoredForm(held);
    // The same form less the two block bytes and with a length of 0.
    ASSERT_EQ(without.size() + 2, withBlock.size());
    EXPECT_EQ(testing_helpers::Hex(without.data() + without.size() - 4, 4), "00 00 00 00");
}

TEST_F(TableTagAttrTest, ATableKeepsItsAttributeThroughSaveAndReopenAndReportsIt) {
    std::vector<uint8> stored;
    {
        // The list lets its attribute go before the session ends.
        UIDRef story;
        AttributeBossList list;
        ASSERT_TRUE(list.ApplyAttribute(NewAttr(-123456, "7B 22 61 22 3A 31 7D 00 FF")));
        const UIDRef table = TableWith(list, &story);
        EXPECT_NE(Describe(story).find("; report 0xE2C19: 3 0"), std::string::npos) << Describe(story);
        stored = StoredForm(AttrOf(table));
    }

    Reopen({VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR});
    const UIDRef reopened = TextUtils::GetNthTable(TextUtils::GetNthStory(fDB, 0), 0);
    InterfacePtr<IVLMDataTagTableAttr> attr = AttrOf(reopened);
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr->GetID(), -123456);
    EXPECT_EQ(attr->GetDescription().GetUTF8String(), "<Plexora_Highlight_Green_Spare>");
    EXPECT_EQ(BlockHex(attr), "7B 22 61 22 3A 31 7D 00 FF");
    EXPECT_EQ(StoredForm(attr), stored);
}

TEST_F(TableTagAttrTest, EitherPlugInAloneServesTheAttributeAndTheCommand) {
    for (const char* plugIn : {"VRQ Plexora Pro", "VRQ PX Tag Display"}) {
        SCOPED_TRACE(plugIn);
        fDoc = nullptr;
        const std::vector<std::string> none;
        const std::vector<std::string> files = {PlugIn(plugIn), PlugIn("VRQ Ostrel")};
        RestartSession(&none, &files);
        fDoc = DocumentManager::NewDocument(PMString("Alone"));
        ASSERT_NE(fDoc, nullptr);
        fDB = fDoc->GetDocDataBase();
        {
            AttributeBossList list;
            ASSERT_TRUE(list.ApplyAttribute(NewAttr(1, "01")));
            const UIDRef table = TableWith(list);
            ASSERT_TRUE(AttrOf(table));
            EXPECT_EQ(Clear(UIDList(table), list), kSuccess);
            EXPECT_FALSE(AttrOf(table));
        }
    }
}

TEST_F(TableTagAttrTest, ClearingOverridesTakesOnlyTheListedClassesAndFailsWithoutAnything) {
    AttributeBossList tagOnly;
    ASSERT_TRUE(tagOnly.ApplyAttribute(NewAttr(5, "01 02")));
    AttributeBossList both = tagOnly;
    ASSERT_TRUE(TextAttrUtils::AddReal(both, kTextAttrPointSizeBoss, 7));
    UIDRef story;
    const UIDRef tagged = TableWith(both, &story);
    const UIDRef plain = TableWith(AttributeBossList());
    InterfacePtr<ITableModel> model(tagged, UseDefaultIID());

    // An empty attribute list, an empty item list, and an item that is no table: failure, and
    // both tables as they were.
    const std::string before = Describe(story);
    UIDList twoTables(tagged);
    twoTables.Append(plain.GetUID());
    UIDList withStory(tagged);
    withStory.Append(story.GetUID());
    EXPECT_NE(Clear(twoTables, AttributeBossList()), kSuccess);
    EXPECT_NE(Clear(UIDList(fDB), tagOnly), kSuccess);
    EXPECT_NE(Clear(withStory, tagOnly), kSuccess);
    EXPECT_EQ(Describe(story), before);
    EXPECT_TRUE(AttrOf(tagged));

    // A table without the attribute: success, nothing changed.
    EXPECT_EQ(Clear(UIDList(plain), tagOnly), kSuccess);
    InterfacePtr<ITableModel> plainModel(plain, UseDefaultIID());
    EXPECT_TRUE(plainModel->GetTableAttributes().IsEmpty());

    // The tagged table loses the tag and keeps its other override; undo brings the tag back.
    ASSERT_EQ(Clear(twoTables, tagOnly), kSuccess);
    EXPECT_FALSE(AttrOf(tagged));
    EXPECT_TRUE(model->GetTableAttributes().ContainsClass(kTextAttrPointSizeBoss));
    PMString name = UndoManager::UndoNames(fDB).front();
    name.Translate();
    EXPECT_EQ(name.GetUTF8String(), "Clear Table Overrides");
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(story), before);
}

TEST_F(TableTagAttrTest, StoredBlockLengthsThatCannotBeTrustedFailTheRead) {
    const std::vector<uint8> good = StoredForm(NewAttr(5, "01 02 03"));
    const size_t lengthAt = good.size() - 3 - 4;  // the length word before the three bytes
    for (uint32 length : {0xFFFFFFFFu, 4u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(length);
        std::vector<uint8> bad = good;
        for (int i = 0; i < 4; ++i) bad[lengthAt + i] = static_cast<uint8>(length >> (24 - 8 * i));
        InterfacePtr<IVLMDataTagTableAttr> target = NewAttr(1, "AA BB");
        MemoryReadStream in(bad);
        EXPECT_EQ(ReadWriteBoss(target, &in), kDocumentDamagedError);
        EXPECT_EQ(target->GetBlock(), nullptr);
        EXPECT_EQ(target->GetBlockLength(), 0);
    }
    InterfacePtr<IVLMDataTagTableAttr> target = NewAttr(1, "AA BB");
    MemoryReadStream in(good);
    ASSERT_EQ(ReadWriteBoss(target, &in), kSuccess);
    EXPECT_EQ(BlockHex(target), "01 02 03");
    EXPECT_EQ(target->GetID(), 5);
}

}  // namespace
