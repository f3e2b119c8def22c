// Page-item tag data and its set-data command, through the model plug-in as the host loads it:
// commands on frames of a document, undo and redo, the stored form, and documents saved and
// reopened in a fresh session.
#include "host/document/LayoutFixture.h"

#include "FrameTagData.h"
#include "FrameTagSetDataCmd.h"
#include "IAdornmentList.h"
#include "IPMStream.h"
#include "ISubject.h"
#include "MemoryShims.h"
#include "TagBlocks.h"
#include "StoredForms.h"
#include "TestHelpers.h"
#include "TextUtils.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testing_helpers::Hex;

// Keeps a null block ("none") apart from a block of zero bytes, which prints as an empty string.
// Describe folds the two together on purpose, so a check that must tell them apart uses this
// function or the pointer itself.
std::string BlockHex(const void* block) {
    return block ? Hex(static_cast<const uint8*>(block), static_cast<size_t>(GetMemoryBlockSize(block))) : "none";
}

// A tag block holding the records in order.
void* MakeBlock(const std::vector<std::pair<uint32, std::string>>& records) {
    void* block = nullptr;
    // Putting no data leaves no record behind: in the stored-form test a block made here from one
    // link record with one data byte is 17 bytes long and holds just that record.
    EXPECT_TRUE(PutTagRecord(&block, kControlBoxTagKey, nullptr, 0));
    for (const auto& [key, data] : records)
        EXPECT_TRUE(PutTagRecord(&block, key, data.data(), static_cast<int32>(data.size())));
    return block;
}

// An aggregate, so a test can write the values in braces in the order table, key, field, value,
// number. Plain {} gives four empty names and number 0, which is how data is cleared.
struct TagValues {
    std::string table, key, field, value;
    int32 number = 0;
};

class FrameTagDataTest : public LayoutFixture {
protected:
    // The model plug-in and the memory-block service its tag blocks live in.
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ Ostrel")}; }
    // Builds three items on the first page that differ in kind: a graphic frame, a text frame with
    // a story, and a group. The group needs a member, so fInGroup exists just to be put in it. The
    // frame for text starts unassigned and becomes a text frame when the story is flowed into it;
    // the tests go on addressing it through fText.
    void SetUp() override {
        LayoutFixture::SetUp();
        fGraphic = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100), FrameContent::kGraphic);
        fText = LayoutUtils::CreateFrame(Page(0), PMRect(120, 10, 300, 100), FrameContent::kUnassigned);
        ASSERT_TRUE(TextUtils::CreateTextFrame(fText, TextUtils::CreateStory(fDB, WideString("Price"))).IsValid());
        fInGroup = LayoutUtils::CreateFrame(Page(0), PMRect(10, 200, 100, 300), FrameContent::kUnassigned);
        fGroup = LayoutUtils::CreateGroup(List({fInGroup}));
        ASSERT_TRUE(fGroup.IsValid());
    }

    // Runs the set-data command of `mode` on `items` with data holding these values and a copy of
    // `block` (null: no block).
    ErrorCode SetData(const UIDList& items, int16 mode, const TagValues& v, const void* block) {
        // The mode picks the command's class, and with it which of an item's two sets of tag data
        // is changed. The values travel on the command itself, through the tag data interface it
        // carries, so they have to be set before ProcessCommand runs.
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(FrameTagSetDataCmdClass(mode)));
        if (!cmd) return kFailure;
        InterfacePtr<ITGPXFrameTagData> data(cmd, UseDefaultIID());
        EXPECT_TRUE(data);
        // The command gets a block of its own and the caller's is only read. A test can therefore
        // pass one block to several calls and free it at the end, or free it right after the call
        // and still find the data on the item.
        void* copy = nullptr;
        if (block) {
            copy = AllocateMemoryBlock(GetMemoryBlockSize(block));
            std::memcpy(copy, block, static_cast<size_t>(GetMemoryBlockSize(block)));
        }
        // SetAll counts as giving every value explicitly, even where names are empty and the block
        // is null. A change that should keep the names, number and block must not go through this
        // helper; the label-only test builds its command by hand for that reason.
        data->SetAll(PMString(v.table), PMString(v.key), PMString(v.field), PMString(v.value), v.number, copy);
        cmd->SetItemList(items);
        return CmdUtils::ProcessCommand(cmd);
    }

    // The modes are two interfaces on the same page item, told apart by interface ID. The pointer
    // is null for an item without tag data, such as a page, so TagBlockHex and Describe need an
    // item that carries it.
    InterfacePtr<ITGPXFrameTagData> Tag(const UIDRef& item, int16 mode) const {
        return InterfacePtr<ITGPXFrameTagData>(item, FrameTagDataIID(mode));
    }
    std::string TagBlockHex(const UIDRef& item, int16 mode) const { return BlockHex(Tag(item, mode)->GetBlock()); }
    // Each mode has its own adornment class, so one frame can show both adornments, either one or
    // none.
    bool Adorned(const UIDRef& item, int16 mode) const {
        return LayoutUtils::HasAdornment(item, FrameTagAdornmentClass(mode));
    }
    // Everything the tag data of a mode holds, as one line. No block and a zero-byte block print
    // alike: both are stored as length 0, and reading that back gives a zero-byte block.
    std::string Describe(const UIDRef& item, int16 mode) const {
        // The description puts the four names in angle brackets with underscores between them:
        // with only the table "Plexora" set it is "<Plexora___>". The mode is not printed, so
        // untouched data of both modes gives the same line and can be compared directly.
        InterfacePtr<ITGPXFrameTagData> tag = Tag(item, mode);
        const std::string block = tag->GetBlock() ? BlockHex(tag->GetBlock()) : "";
        return "label=" + tag->GetLabel().GetUTF8String() + " " + tag->GetDescription().GetUTF8String() +
               " number=" + std::to_string(tag->GetNumber()) + " length=" + std::to_string(tag->GetBlockLength()) +
               " block=" + block;
    }

    UIDRef fGraphic, fText, fInGroup, fGroup;
};

// The key of a link record, which decides whether a frame is adorned. Its four bytes appear as 41
// 51 4D 70 in the stored form checked further down.
constexpr uint32 kAQMp = kFrameLinkTagKey;

}  // namespace

TEST_F(FrameTagDataTest, SetDataGivesEveryItemItsOwnCopyAndAdornsFramesOfLinks) {
    // The count 4 is needed because the data starts with a zero byte: without it the string would
    // end there and be empty. The block comes to 32 bytes: 8 ahead of the records, then 8 + 4 for
    // "link" and 8 + 4 for the control box data.
    void* linked = MakeBlock({{kAQMp, "link"}, {kControlBoxTagKey, std::string("\0\0\0\2", 4)}});
    const std::string linkedHex = BlockHex(linked);
    const UIDList items = List({fGraphic, fText, fGroup});
    // Taken from one item in one mode but used for all three items and for the catalog mode too,
    // since data that was never set reads the same everywhere.
    const std::string before = Describe(fGraphic, kFrameTagMergeMode);

    ASSERT_EQ(SetData(items, kFrameTagMergeMode, {"Plexora", "", "", "", 0}, linked), kSuccess);
    std::vector<void*> blocks;
    for (const UIDRef& item : {fGraphic, fText, fGroup}) {
        EXPECT_EQ(Describe(item, kFrameTagMergeMode),
                  "label= <Plexora___> number=0 length=" + std::to_string(GetMemoryBlockSize(linked)) + " block=" + linkedHex);
        blocks.push_back(Tag(item, kFrameTagMergeMode)->GetBlock());
        // The other mode's tag data exists on its own and is left alone.
        EXPECT_EQ(Describe(item, kFrameTagCatalogMode), before);
        EXPECT_FALSE(Adorned(item, kFrameTagCatalogMode));
    }
    // Contents were compared above; these pointers show that the equal bytes lie in separate
    // blocks. The pointers are only compared, never read through.
    EXPECT_NE(blocks[0], blocks[1]);
    EXPECT_NE(blocks[1], blocks[2]);
    EXPECT_NE(blocks[0], linked);
    // Frames, text frames included, show the link; a group is not a frame and shows nothing.
    EXPECT_TRUE(Adorned(fGraphic, kFrameTagMergeMode));
    EXPECT_TRUE(Adorned(fText, kFrameTagMergeMode));
    EXPECT_FALSE(Adorned(fGroup, kFrameTagMergeMode));
    // The newest undo step comes first in the list. It carries the set-data command's name, so the
    // adornments added along the way do not show up as the latest step.
    EXPECT_EQ(UndoManager::UndoNames(fDB).front().GetUTF8String(), kTGPXFrameTagSetDataCmdNameKey);

    // A block without a link record takes the adornment away and is set all the same.
    void* unlinked = MakeBlock({{kControlBoxTagKey, std::string("\0\0\0\1", 4)}});
    ASSERT_EQ(SetData(List({fGraphic}), kFrameTagMergeMode, {"Plexora", "", "", "", 0}, unlinked), kSuccess);
    EXPECT_EQ(TagBlockHex(fGraphic, kFrameTagMergeMode), BlockHex(unlinked));
    EXPECT_FALSE(Adorned(fGraphic, kFrameTagMergeMode));
    EXPECT_TRUE(Adorned(fText, kFrameTagMergeMode));

    // Undo takes back each command whole, tag data and adornment together; redo brings them back.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(TagBlockHex(fGraphic, kFrameTagMergeMode), linkedHex);
    EXPECT_TRUE(Adorned(fGraphic, kFrameTagMergeMode));
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    for (const UIDRef& item : {fGraphic, fText, fGroup}) EXPECT_EQ(Describe(item, kFrameTagMergeMode), before);
    EXPECT_FALSE(Adorned(fText, kFrameTagMergeMode));
    // Redo brings back only the first of the two undone commands, the one that gave all three
    // items the linked block.
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(TagBlockHex(fText, kFrameTagMergeMode), linkedHex);
    EXPECT_TRUE(Adorned(fText, kFrameTagMergeMode));
    FreeMemoryBlock(linked);
    FreeMemoryBlock(unlinked);
}

TEST_F(FrameTagDataTest, EachProductModeKeepsItsOwnTagDataAndAdornment) {
    void* merge = MakeBlock({{kAQMp, "merge link"}, {kActionFrameTagKey, "{}"}});
    void* catalog = MakeBlock({{kAQMp, "catalog link"}});
    // Every value is filled in here, so a catalog-mode command that touched any of them would
    // alter the line kept in mergeState.
    ASSERT_EQ(SetData(List({fGraphic}), kFrameTagMergeMode, {"Plexora", "k", "f", "v", 7}, merge), kSuccess);
    const std::string mergeState = Describe(fGraphic, kFrameTagMergeMode);

    ASSERT_EQ(SetData(List({fGraphic}), kFrameTagCatalogMode, {"Tarrigo", "", "", "", 0}, catalog), kSuccess);
    EXPECT_EQ(Describe(fGraphic, kFrameTagMergeMode), mergeState);
    EXPECT_EQ(TagBlockHex(fGraphic, kFrameTagCatalogMode), BlockHex(catalog));
    EXPECT_EQ(Tag(fGraphic, kFrameTagCatalogMode)->GetTable().GetUTF8String(), "Tarrigo");
    EXPECT_TRUE(Adorned(fGraphic, kFrameTagMergeMode));
    EXPECT_TRUE(Adorned(fGraphic, kFrameTagCatalogMode));

    // Clearing the catalog-mode data leaves merge mode's data and adornment in place.
    ASSERT_EQ(SetData(List({fGraphic}), kFrameTagCatalogMode, {}, nullptr), kSuccess);
    // Cleared data holds a null pointer in memory. Once stored and read back the same state holds
    // a zero-byte block instead, so this check is valid only before a round trip.
    EXPECT_EQ(Tag(fGraphic, kFrameTagCatalogMode)->GetBlock(), nullptr);
    EXPECT_EQ(Tag(fGraphic, kFrameTagCatalogMode)->GetBlockLength(), 0);
    EXPECT_FALSE(Adorned(fGraphic, kFrameTagCatalogMode));
    EXPECT_EQ(Describe(fGraphic, kFrameTagMergeMode), mergeState);
    EXPECT_TRUE(Adorned(fGraphic, kFrameTagMergeMode));
    FreeMemoryBlock(merge);
    FreeMemoryBlock(catalog);
}

TEST_F(FrameTagDataTest, ALabelOnlyChangeKeepsNamesNumberAndBlock) {
    void* linked = MakeBlock({{kAQMp, "link"}, {kChartTagKey, std::string(268, 'c')}, {kActionFrameTagKey, "{\"a\":1}"}});
    const UIDList items = List({fGraphic, fText});
    ASSERT_EQ(SetData(items, kFrameTagMergeMode, {"Plexora", "key", "field", "value", 12}, linked), kSuccess);
    const std::string graphic = Describe(fGraphic, kFrameTagMergeMode);
    const std::string text = Describe(fText, kFrameTagMergeMode);

    // Only SetLabel is called on the command's data, and the command takes that to mean that
    // names, number and block stay as each item has them. Going through SetData would replace
    // them.
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kTGPXFrameTagSetDataCmdBoss));
    InterfacePtr<ITGPXFrameTagData>(cmd, UseDefaultIID())->SetLabel(PMString("Price box"));
    cmd->SetItemList(items);
    ASSERT_EQ(CmdUtils::ProcessCommand(cmd), kSuccess);

    // The label was empty before, so cutting the 6 characters of "label=" off the old line leaves
    // everything from the space before the description onward. Joined to the new label, it demands
    // that nothing else changed.
    EXPECT_EQ(Describe(fGraphic, kFrameTagMergeMode), "label=Price box" + graphic.substr(std::strlen("label=")));
    EXPECT_EQ(Describe(fText, kFrameTagMergeMode), "label=Price box" + text.substr(std::strlen("label=")));
    EXPECT_TRUE(Adorned(fGraphic, kFrameTagMergeMode));
    EXPECT_TRUE(Adorned(fText, kFrameTagMergeMode));

    // A catalog-mode label reaches only the catalog-mode tag data.
    InterfacePtr<ICommand> catalog(CmdUtils::CreateCommand(kTGPXCatalogFrameTagSetDataCmdBoss));
    InterfacePtr<ITGPXFrameTagData>(catalog, UseDefaultIID())->SetLabel(PMString("Catalog box"));
    catalog->SetItemList(List({fGraphic}));
    ASSERT_EQ(CmdUtils::ProcessCommand(catalog), kSuccess);
    EXPECT_EQ(Tag(fGraphic, kFrameTagCatalogMode)->GetLabel().GetUTF8String(), "Catalog box");
    EXPECT_EQ(Tag(fGraphic, kFrameTagMergeMode)->GetLabel().GetUTF8String(), "Price box");

    // Data given explicitly, even an empty block, still replaces what the items hold.
    ASSERT_EQ(SetData(items, kFrameTagMergeMode, {"Plexora", "", "", "", 0}, nullptr), kSuccess);
    EXPECT_EQ(Tag(fGraphic, kFrameTagMergeMode)->GetBlock(), nullptr);
    EXPECT_FALSE(Adorned(fGraphic, kFrameTagMergeMode));
    FreeMemoryBlock(linked);
}

TEST_F(FrameTagDataTest, TheCommandFailsWithoutItemsAndPassesOverItemsWithoutTagData) {
    void* linked = MakeBlock({{kAQMp, "link"}});
    // Counted before the call so that the failed command can be shown to leave no undo step. The
    // global error code also stays clear: the failure is reported only through the returned code.
    const size_t steps = UndoManager::UndoNames(fDB).size();
    EXPECT_EQ(SetData(UIDList(fDB), kFrameTagMergeMode, {"Plexora", "", "", "", 0}, linked), kFailure);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);

    // A page carries no tag data: it is passed over and the frame beside it still changes.
    ASSERT_EQ(SetData(List({Page(0), fGraphic}), kFrameTagMergeMode, {"Plexora", "", "", "", 0}, linked), kSuccess);
    EXPECT_EQ(TagBlockHex(fGraphic, kFrameTagMergeMode), BlockHex(linked));
    EXPECT_FALSE(InterfacePtr<ITGPXFrameTagData>(Page(0), UseDefaultIID()));
    FreeMemoryBlock(linked);
}

TEST_F(FrameTagDataTest, PersistentSettersDirtyOnlyForRealChangesButTheCommandAlwaysDoes) {
    void* linked = MakeBlock({{kAQMp, "link"}});
    ASSERT_EQ(SetData(List({fGraphic}), kFrameTagMergeMode, {"Plexora", "k", "", "", 3}, linked), kSuccess);
    // Saving leaves the document unmodified, the starting point for watching which setters mark it
    // as changed.
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, (fRoot / "dirty.pmd").string()), kSuccess);
    ASSERT_FALSE(fDB->IsModified());

    InterfacePtr<ITGPXFrameTagData> tag = Tag(fGraphic, kFrameTagMergeMode);
    const int32 three = 3;
    // The setters are what a command's Do calls: they run in sequences here.
    ASSERT_EQ(InSequence([&] {
                  // Each value equals what the item already holds, including its own block handed
                  // back to it and the label, which was never set.
                  tag->SetAll(PMString("Plexora"), PMString("k"), PMString(), PMString(), three, tag->GetBlock());
                  tag->SetTable(PMString("Plexora"));
                  tag->SetNumber(three);
                  tag->SetLabel(PMString());
              }),
              kSuccess);
    EXPECT_FALSE(fDB->IsModified());
    ASSERT_EQ(InSequence([&] { tag->SetKey(PMString("other")); }), kSuccess);
    EXPECT_TRUE(fDB->IsModified());

    ASSERT_EQ(DocumentManager::SaveDocument(fDoc), kSuccess);
    // The values match what the item holds after SetKey, the key "other" included, so no setter
    // has a real change to make. The document is marked as modified all the same, and the save
    // just before keeps the earlier SetKey from accounting for it.
    ASSERT_EQ(SetData(List({fGraphic}), kFrameTagMergeMode, {"Plexora", "other", "", "", 3}, linked), kSuccess);
    EXPECT_TRUE(fDB->IsModified());
    FreeMemoryBlock(linked);
}

TEST_F(FrameTagDataTest, ObserversOfTheFirstItemHearTheChange) {
    // The observer lives on the stack, so AddRef and Release do nothing: its lifetime is the
    // test's scope and not a reference count. It must be detached before the test ends, or the
    // subject would keep a pointer to a dead object.
    struct Observer : IObserver {
        IPMUnknown* QueryInterface(InterfaceID) const override { return nullptr; }
        void AddRef() const override {}
        void Release() const override {}
        void Update(ClassID change, ISubject*, ProtocolID protocol, void* changedBy) override {
            heard.push_back({change.Get(), protocol.Get(), changedBy});
        }
        struct Heard {
            uint32 change, protocol;
            void* by;
        };
        std::vector<Heard> heard;
    } observer;
    InterfacePtr<ISubject> subject(fGraphic, UseDefaultIID());
    ASSERT_TRUE(subject);
    subject->AttachObserver(&observer, ProtocolID(0xC3800), IID_IOBSERVER);

    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kTGPXCatalogFrameTagSetDataCmdBoss));
    InterfacePtr<ITGPXFrameTagData>(cmd, UseDefaultIID())->SetTable(PMString("Tarrigo"));
    // Two items are changed, but the observer is attached to the first one alone and must hear
    // exactly one notification.
    cmd->SetItemList(List({fGraphic, fText}));
    ASSERT_EQ(CmdUtils::ProcessCommand(cmd), kSuccess);
    ASSERT_EQ(observer.heard.size(), 1u);
    EXPECT_EQ(observer.heard[0].change, 0xC3803u);
    EXPECT_EQ(observer.heard[0].protocol, 0xC3800u);
    // The notification passes the command as its source. The pointer is compared while cmd still
    // holds its reference.
    EXPECT_EQ(observer.heard[0].by, static_cast<void*>(cmd.get()));
    subject->DetachObserver(&observer, ProtocolID(0xC3800), IID_IOBSERVER);
}

TEST_F(FrameTagDataTest, TagDataSurvivesASavedDocumentReopenedInAFreshSession) {
    void* merge = MakeBlock({{kAQMp, "link of the frame"}, {kChartTagKey, std::string(268, '\x5A')}});
    void* catalog = MakeBlock({{kAQMp, "catalog"}, {kControlBoxTagKey, std::string("\0\0\0\3", 4)}});
    ASSERT_EQ(SetData(List({fGraphic, fText}), kFrameTagMergeMode, {"Plexora", "key", "field", "value", -5}, merge),
              kSuccess);
    ASSERT_EQ(SetData(List({fGraphic}), kFrameTagCatalogMode, {"Tarrigo", "", "", "", 0}, catalog), kSuccess);
    std::vector<std::string> states;
    std::vector<std::vector<uint8>> forms;
    // Records six entries, items in the outer loop and modes in the inner one. The loops after
    // reopening must run in the same order, because entries are matched by position. The group in
    // both modes and the text frame in catalog mode were never tagged, so untouched data is
    // covered as well.
    for (const UIDRef& item : {fGraphic, fText, fGroup}) {
        for (int16 mode : {kFrameTagMergeMode, kFrameTagCatalogMode}) {
            states.push_back(Describe(item, mode));
            forms.push_back(StoredFormOf(Tag(item, mode), mode == kFrameTagMergeMode ? kTGPXFrameTagDataPersistImpl
                                                                                   : kTGPXCatalogFrameTagDataPersistImpl));
        }
    }
    // Only the UIDs carry over to the next session. A UIDRef also names its database, which is
    // gone after the restart, so new references are made from the reopened document.
    const UID graphic = fGraphic.GetUID(), text = fText.GetUID(), group = fGroup.GetUID();
    const std::string path = (fRoot / "tags.pmd").string();
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
    // Freed before the restart, while the session whose plug-in supplies the memory blocks is
    // still running.
    FreeMemoryBlock(merge);
    FreeMemoryBlock(catalog);

    RestartSession();
    IDocument* doc = DocumentManager::OpenDocument(path);
    ASSERT_NE(doc, nullptr) << DocumentManager::GetLastErrorText();
    IDataBase* db = doc->GetDocDataBase();
    size_t i = 0;
    for (UID uid : {graphic, text, group}) {
        for (int16 mode : {kFrameTagMergeMode, kFrameTagCatalogMode}) {
            InterfacePtr<ITGPXFrameTagData> tag(UIDRef(db, uid), FrameTagDataIID(mode));
            ASSERT_TRUE(tag);
            EXPECT_EQ(StoredFormOf(tag, mode == kFrameTagMergeMode ? kTGPXFrameTagDataPersistImpl
                                                                 : kTGPXCatalogFrameTagDataPersistImpl),
                      forms[i]);
            ++i;
        }
    }
    // Ref takes a bare UID, so the fixture has to point at the reopened database before the items
    // are looked up again.
    fDB = db;
    i = 0;
    // Untagged data had a null block before saving and has a zero-byte one now. The lines still
    // match because Describe prints both alike.
    for (UID uid : {graphic, text, group})
        for (int16 mode : {kFrameTagMergeMode, kFrameTagCatalogMode}) EXPECT_EQ(Describe(Ref(uid), mode), states[i++]);
    // The adornments are saved with the document too; no command has run in this session to add
    // them.
    EXPECT_TRUE(Adorned(Ref(graphic), kFrameTagCatalogMode));
    EXPECT_TRUE(Adorned(Ref(text), kFrameTagMergeMode));
}

TEST_F(FrameTagDataTest, TheStoredFormIsNumberNamesLengthAndBlock) {
    // One data byte makes the smallest record with content. The 17 bytes are 8 ahead of the
    // record, 4 for its length, 4 for its key and 1 for AB.
    void* block = MakeBlock({{kAQMp, "\xAB"}});
    ASSERT_EQ(SetData(List({fGraphic}), kFrameTagMergeMode, {"Plexora", "K", "", "", 258}, block), kSuccess);
    FreeMemoryBlock(block);
    // number 258; "Plexora" (7 UTF-16 units); "K"; two empty names; block length 17; the block.
    const std::vector<uint8> form = StoredFormOf(Tag(fGraphic, kFrameTagMergeMode), kTGPXFrameTagDataPersistImpl);
    // Numbers are stored high byte first: 258 is 00 00 01 02. Each name is a 4-byte count of
    // UTF-16 units followed by the units, so "Plexora" takes 4 + 14 bytes and an empty name 4. The
    // whole form is 4 + 18 + 6 + 4 + 4 + 4 + 17 = 57 bytes.
    EXPECT_EQ(Hex(form.data(), form.size()),
              "00 00 01 02 "
              "00 00 00 07 00 50 00 6C 00 65 00 78 00 6F 00 72 00 61 "
              "00 00 00 01 00 4B 00 00 00 00 00 00 00 00 "
              "00 00 00 11 "
              "00 00 00 09 00 00 00 01 00 00 00 01 41 51 4D 70 AB");

    // An item never tagged stores zeros and no block, and reads back holding a zero-byte block.
    const std::vector<uint8> fresh = StoredFormOf(Tag(fText, kFrameTagMergeMode), kTGPXFrameTagDataPersistImpl);
    // 24 bytes: the number, four empty names and the block length, 4 bytes each.
    EXPECT_EQ(Hex(fresh.data(), fresh.size()),
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // An object outside any document is enough to read a stored form into, and leaves the
    // fixture's items untouched.
    InterfacePtr<ITGPXFrameTagData> memory(CreateObject2<ITGPXFrameTagData>(kSplineItemBoss));
    ASSERT_TRUE(memory);
    ASSERT_EQ(ReadStoredFormOf(memory, kTGPXFrameTagDataPersistImpl, fresh), kSuccess);
    EXPECT_NE(memory->GetBlock(), nullptr);
    EXPECT_EQ(GetMemoryBlockSize(memory->GetBlock()), 0);
    EXPECT_EQ(memory->GetBlockLength(), 0);
}

TEST_F(FrameTagDataTest, AStoredBlockLengthThatCannotBeTrueFailsTheRead) {
    InterfacePtr<ITGPXFrameTagData> memory(CreateObject2<ITGPXFrameTagData>(kSplineItemBoss));
    ASSERT_TRUE(memory);
    void* held = MakeBlock({{kAQMp, "held"}});
    // Gives the object a block to lose, so the checks in the loop show that a failed read drops
    // the old block instead of keeping it beside half-read data.
    memory->SetBlock(held);
    // number 0, four empty names, then the block length and 9 bytes that follow.
    const std::string head = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ";
    const std::string tail = " 00 00 00 01 00 00 00 01 41";
    // As signed 32-bit numbers these are -1, the lowest value, 10 (one more than the 9 bytes that
    // follow) and the highest value. Unlike the document data block, where -1 means no block, tag
    // data stores "no block" as 0 and treats -1 as damage.
    for (const char* length : {"FF FF FF FF", "80 00 00 00", "00 00 00 0A", "7F FF FF FF"}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(ReadStoredFormOf(memory, kTGPXFrameTagDataPersistImpl, testing_helpers::FromHex(head + length + tail)),
                  kDocumentDamagedError);
        EXPECT_EQ(memory->GetBlock(), nullptr);
        EXPECT_EQ(memory->GetBlockLength(), 0);
    }
    // The exact length reads.
    ASSERT_EQ(ReadStoredFormOf(memory, kTGPXFrameTagDataPersistImpl, testing_helpers::FromHex(head + "00 00 00 09" + tail)), kSuccess);
    EXPECT_EQ(BlockHex(memory->GetBlock()), "00 00 00 01 00 00 00 01 41");
}

TEST_F(FrameTagDataTest, AFailingAdornmentCommandLeavesTheTagDataSet) {
    // Stands for an adornment command that fails (here before its Do runs).
    struct FailAdornments : ICommandInterceptor {
        Result InterceptCommand(ICommand* cmd, Phase phase) override {
            // Steps in only before the Do of an add-adornment command. Every other command, the
            // set-data command included, is answered with kNotHandled and runs as usual.
            if (phase != kBeforeDo || GetClass(cmd) != kAddAdornmentCmdBoss) return kNotHandled;
            ++failed;
            // The error is set globally, as a failing command would leave it. The set-data command
            // has to clear it again, since the test expects both its result and the global code to
            // be kSuccess.
            ErrorUtils::PMSetGlobalErrorCode(kFailure);
            return kHandled;
        }
        int32 failed = 0;
    } interceptor;
    void* linked = MakeBlock({{kAQMp, "link"}});
    // The interceptor is a local object, so it is removed right after the call and before any
    // ASSERT, which could leave the test early with a dangling pointer still installed.
    CmdUtils::InstallInterceptor(&interceptor);
    const ErrorCode result = SetData(List({fGraphic}), kFrameTagMergeMode, {"Plexora", "", "", "", 0}, linked);
    CmdUtils::RemoveInterceptor(&interceptor);

    EXPECT_EQ(interceptor.failed, 1);
    EXPECT_EQ(result, kSuccess);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    EXPECT_EQ(TagBlockHex(fGraphic, kFrameTagMergeMode), BlockHex(linked));
    EXPECT_FALSE(Adorned(fGraphic, kFrameTagMergeMode));
    // One undo step, the set-data command's, takes the tag data back.
    ASSERT_EQ(UndoManager::UndoNames(fDB).front().GetUTF8String(), kTGPXFrameTagSetDataCmdNameKey);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Tag(fGraphic, kFrameTagMergeMode)->GetBlockLength(), 0);
    FreeMemoryBlock(linked);
}
