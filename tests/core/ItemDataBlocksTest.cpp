// Item data blocks through the model plug-in as the host loads it: document records in the
// document data block (and, from documents of older builds, in the older interfaces that a test
// plug-in provides), page-item records through the set-data commands with undo and redo, the
// current-setup record and definition text, the frame tag helper, and request 528 reading the
// front document's setup through the data-merge plug-in.
#include "host/document/LayoutFixture.h"

#include "DocDataBlock.h"
#include "ErrorUtils.h"
#include "FrameTagData.h"
#include "ItemDataBlocks.h"
#include "MemoryShims.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "RequestRecords.h"
#include "TagBlocks.h"
#include "TestHelpers.h"
#include "WorkspaceUtils.h"
#include "../host/testplugin/TestOlderDocData.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_helpers::Hex;

std::string BlockHex(const void* block) {
    return block ? Hex(static_cast<const uint8*>(block), static_cast<size_t>(GetMemoryBlockSize(block))) : "none";
}

// A memory block of the service holding `bytes`.
void* Block(const std::string& bytes) {
    void* block = AllocateMemoryBlock(static_cast<int32>(bytes.size()));
    if (block && !bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// The bytes of a tag block holding these records in order.
std::string TagBlockBytes(const std::vector<std::pair<uint32, std::string>>& records) {
    void* block = nullptr;
    EXPECT_TRUE(PutTagRecord(&block, kChartTagKey, nullptr, 0));
    for (const auto& [key, data] : records)
        EXPECT_TRUE(PutTagRecord(&block, key, data.data(), static_cast<int32>(data.size())));
    const std::string bytes(static_cast<const char*>(block), static_cast<size_t>(GetMemoryBlockSize(block)));
    FreeMemoryBlock(block);
    return bytes;
}

constexpr uint32 kAQMp = kFrameLinkTagKey;
constexpr uint32 kAQMs = kCurrentSetupTagKey;
constexpr uint32 kAQMg = kRecordDefinitionTagKey;
constexpr uint32 kZazN = kLabelSortTagKey;

class ItemDataBlocksTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFolders() const override {
        return {VRQ_PLUGINS_DIR, VRQ_TEST_PLUGINS_DIR, std::string(VRQ_TEST_PLUGINS_DIR) + "/olderdocdata"};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        fFrame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100), FrameContent::kGraphic);
        fOther = LayoutUtils::CreateFrame(Page(0), PMRect(120, 10, 200, 100), FrameContent::kGraphic);
        fWorkspace = UIDRef(fDB, fDoc->GetDocWorkSpace());
    }

    InterfacePtr<ITGPXDocPrefs> Prefs() const {
        return InterfacePtr<ITGPXDocPrefs>(
            static_cast<ITGPXDocPrefs*>(WorkspaceUtils::QueryDocWorkspace(fDB, IID_ITGPXDOCPREFS)));
    }
    std::string PrefsHex() const {
        void* copy = Prefs()->CopyBlock();
        const std::string hex = BlockHex(copy);
        FreeMemoryBlock(copy);
        return hex;
    }
    // Puts a block into the older interface of `mode`, as an older build left it.
    void PutOlder(int16 mode, const std::string& bytes) {
        InterfacePtr<IPMUnknown> older(WorkspaceUtils::QueryDocWorkspace(
            fDB, mode == kFrameTagMergeMode ? IID_ITGPXOLDERDOCDATA : IID_ITGOLDERDOCDATA));
        ASSERT_TRUE(older) << "the older document data plug-in is not loaded";
        ASSERT_EQ(InSequence([&] { static_cast<ITestOlderDocData*>(older.get())->PutBlockBytes(bytes); }), kSuccess);
    }

    // Removes the setup the data-merge plug-in's document watch stores with every new document,
    // for the tests that begin with a document without one.
    void ForgetStoredSetup() {
        for (uint32 key : {kAQMs, kAQMg}) (void)SetDoc(key, nullptr);  // removal; none may be there
    }
    // Kind 0 set of `block` (taken over; none: removal) in a sequence of its own.
    bool SetDocBlock(uint32 key, void* block, int32 length, int16 mode = kFrameTagMergeMode) {
        bool done = false;
        EXPECT_EQ(InSequence([&] { done = SetItemDataBlock(fWorkspace, kItemDataDocument, key, block, length, mode); }),
                  kSuccess);
        return done;
    }
    // Kind 0 set of a copy of the text `data` (none: removal); `length` defaults to the text's.
    static constexpr int32 kWholeText = INT32_MIN;
    bool SetDoc(uint32 key, const char* data, int32 length = kWholeText) {
        const std::string text = data ? data : "";
        return SetDocBlock(key, data ? Block(text) : nullptr,
                           length == kWholeText ? static_cast<int32>(text.size()) : length);
    }
    // The record as text, "absent" when not found.
    std::string Get(const UIDRef& item, int16 kind, uint32 key, int16 mode = kFrameTagMergeMode) const {
        void* block = nullptr;
        int32 length = -1;
        if (!GetItemDataBlock(item, kind, key, &block, &length, mode)) {
            EXPECT_EQ(block, nullptr);
            EXPECT_EQ(length, 0);
            return "absent";
        }
        EXPECT_EQ(GetMemoryBlockSize(block), length);
        const std::string text(static_cast<const char*>(block), static_cast<size_t>(length));
        FreeMemoryBlock(block);
        return text;
    }
    InterfacePtr<ITGPXFrameTagData> Tag(const UIDRef& item, int16 mode) const {
        return InterfacePtr<ITGPXFrameTagData>(item, FrameTagDataIID(mode));
    }
    std::string TagHex(const UIDRef& item, int16 mode) const { return BlockHex(Tag(item, mode)->GetBlock()); }

    UIDRef fFrame, fOther, fWorkspace;
};

}  // namespace

TEST_F(ItemDataBlocksTest, DocumentRecordsAreSetMovedToTheEndAndRemoved) {
    ASSERT_TRUE(SetDoc(kAQMs, "setup"));
    ASSERT_TRUE(SetDoc(kAQMg, "text"));
    ASSERT_TRUE(SetDoc(kZazN, "sort"));
    // Setting a key that exists moves its record to the end, with data of another length.
    ASSERT_TRUE(SetDoc(kAQMs, "new setup"));
    EXPECT_EQ(PrefsHex(), "00 00 00 29 00 00 00 01 "
                          "00 00 00 04 41 51 4D 67 74 65 78 74 "
                          "00 00 00 04 7A 61 7A 4E 73 6F 72 74 "
                          "00 00 00 09 41 51 4D 73 6E 65 77 20 73 65 74 75 70");
    // No data removes the record; the others keep their order.
    ASSERT_TRUE(SetDoc(kAQMg, nullptr));
    EXPECT_EQ(PrefsHex(), "00 00 00 1D 00 00 00 01 "
                          "00 00 00 04 7A 61 7A 4E 73 6F 72 74 "
                          "00 00 00 09 41 51 4D 73 6E 65 77 20 73 65 74 75 70");
    EXPECT_EQ(Get(fWorkspace, kItemDataDocument, kAQMs), "new setup");
    EXPECT_EQ(Get(fWorkspace, kItemDataDocument, kAQMg), "absent");
    // Any object of the document's database names the document; the product mode does not matter.
    EXPECT_EQ(Get(fFrame, kItemDataDocument, kZazN, kFrameTagCatalogMode), "sort");

    // Only the length is asked for: nothing is allocated.
    int32 length = 0;
    EXPECT_TRUE(GetItemDataBlock(fWorkspace, kItemDataDocument, kAQMs, nullptr, &length, 0));
    EXPECT_EQ(length, 9);

    // The length handed in is bounded by the block: its size is accepted, one byte more is not.
    ASSERT_TRUE(SetDoc(kAQMg, "abc", 3));
    EXPECT_FALSE(SetDoc(kAQMg, "xyz", 4));
    EXPECT_FALSE(SetDoc(kAQMg, "xyz", -2));
    EXPECT_EQ(Get(fWorkspace, kItemDataDocument, kAQMg), "abc");

    // Kinds other than 0 and 1, and a missing database, do nothing (the block is freed all the same).
    for (int16 kind : {int16(-1), int16(2)}) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(GetItemDataBlock(fWorkspace, kind, kAQMg, nullptr, nullptr, 0));
        EXPECT_FALSE(SetItemDataBlock(fWorkspace, kind, kAQMg, Block("x"), 1, 0));
    }
    EXPECT_FALSE(SetItemDataBlock(UIDRef(), kItemDataDocument, kAQMg, Block("x"), 1, 0));
    EXPECT_EQ(Get(UIDRef(), kItemDataDocument, kAQMg), "absent");
    EXPECT_EQ(Get(fWorkspace, kItemDataDocument, kAQMg), "abc");
}

// A stored block whose size disagrees with its header (one byte either way) is neither read nor
// rewritten with only the new record: the set is refused and every byte is kept.
TEST_F(ItemDataBlocksTest, ADamagedBlockIsRefusedAndKeptByteForByte) {
    const std::string sound = TagBlockBytes({{kAQMs, std::string(620, 's')}, {kZazN, "sort"}});
    for (int delta : {-1, 1}) {
        SCOPED_TRACE(delta);
        const std::string damaged = delta < 0 ? sound.substr(0, sound.size() - 1) : sound + "X";
        void* bytes = Block(damaged);
        ASSERT_EQ(InSequence([&] { ASSERT_TRUE(Prefs()->SetBlock(bytes)); }), kSuccess);
        FreeMemoryBlock(bytes);
        const std::string before = PrefsHex();

        EXPECT_FALSE(SetDoc(kAQMg, "text"));
        unsigned char record[kSetupRecordSize] = {};
        EXPECT_EQ(InSequence([&] { EXPECT_FALSE(AccessDocumentSetupRecord(fDoc, kItemDataWrite, record, 0)); }),
                  kSuccess);
        EXPECT_EQ(PrefsHex(), before);
        EXPECT_EQ(Get(fWorkspace, kItemDataDocument, kZazN), "absent");
        EXPECT_FALSE(AccessDocumentSetupRecord(fDoc, kItemDataRead, record, 0));
    }

    // The same on a page item: no command runs, no undo step is made.
    void* bytes = Block(sound + "X");
    ASSERT_EQ(InSequence([&] { Tag(fFrame, kFrameTagMergeMode)->SetBlock(bytes); }), kSuccess);
    const std::string before = TagHex(fFrame, kFrameTagMergeMode);
    const size_t steps = UndoManager::UndoNames(fDB).size();
    EXPECT_FALSE(SetItemDataBlock(fFrame, kItemDataPageItem, kAQMp, Block("link"), 4, kFrameTagMergeMode));
    EXPECT_EQ(TagHex(fFrame, kFrameTagMergeMode), before);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
}

TEST_F(ItemDataBlocksTest, SetupRecordIsBigEndianInTheDocumentAndWholeOrAbsent) {
    unsigned char record[kSetupRecordSize];
    for (int32 i = 0; i < kSetupRecordSize; ++i) record[i] = static_cast<unsigned char>(i * 7 + 3);
    const int16 shorts[4] = {0x0102, -2, 0x7FFF, 0};
    const int32 number = 0x0A0B0C0D;
    std::memcpy(record, shorts, sizeof shorts);
    std::memcpy(record + 8, &number, sizeof number);
    const char name[] = "\x07" "Catalog";
    std::memcpy(record + kSetupRecordDefinitionName, name, 8);

    ASSERT_EQ(InSequence([&] { EXPECT_TRUE(AccessDocumentSetupRecord(fDoc, kItemDataWrite, record, 0)); }), kSuccess);
    const std::string stored = Get(fWorkspace, kItemDataDocument, kAQMs);
    ASSERT_EQ(stored.size(), 620u);
    EXPECT_EQ(Hex(reinterpret_cast<const uint8*>(stored.data()), 12), "01 02 FF FE 7F FF 00 00 0A 0B 0C 0D");
    // Every byte field goes as it is: reserved bytes, the name, the reserved tail.
    EXPECT_EQ(stored.substr(12), std::string(reinterpret_cast<const char*>(record + 12), 608));

    unsigned char back[kSetupRecordSize] = {};
    ASSERT_TRUE(AccessDocumentSetupRecord(fDoc, kItemDataRead, back, 0));
    EXPECT_EQ(std::memcmp(back, record, kSetupRecordSize), 0);

    // A record shorter than 620 bytes is absent (the caller's record is left alone); a longer one
    // gives its first 620 bytes.
    for (const auto& [length, found] : {std::pair<size_t, bool>{619, false}, {620, true}, {621, true}}) {
        SCOPED_TRACE(length);
        std::string bytes = stored;
        bytes.resize(length, 'z');
        ASSERT_TRUE(SetDocBlock(kAQMs, Block(bytes), static_cast<int32>(length)));
        std::memset(back, 0xEE, sizeof back);
        EXPECT_EQ(AccessDocumentSetupRecord(fDoc, kItemDataRead, back, 0), found);
        if (found) {
            EXPECT_EQ(std::memcmp(back, record, kSetupRecordSize), 0);
        }
        else EXPECT_EQ(back[0], 0xEE);
    }

    // Operations other than read and write, and no document, answer 0.
    EXPECT_FALSE(AccessDocumentSetupRecord(fDoc, 3, back, 0));
    EXPECT_FALSE(AccessDocumentSetupRecord(nullptr, kItemDataRead, back, 0));
}

TEST_F(ItemDataBlocksTest, DefinitionTextTravelsAsAHandleAndNoTextRemovesIt) {
    const std::string text = "Name=Catalog\r\nFields=3\r\n";
    MemoryHandle handle = AllocateMemoryHandle(static_cast<int32>(text.size()));
    std::memcpy(*handle, text.data(), text.size());
    ASSERT_EQ(InSequence([&] { EXPECT_TRUE(AccessDocumentDefinitionText(fDoc, kItemDataWrite, &handle, 0)); }),
              kSuccess);
    FreeMemoryHandle(handle);

    MemoryHandle read = nullptr;
    ASSERT_TRUE(AccessDocumentDefinitionText(fDoc, kItemDataRead, &read, 0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(*read), static_cast<size_t>(GetMemoryHandleSize(read))), text);
    FreeMemoryHandle(read);

    // A handle without data removes the text; the read then gives no handle.
    MemoryHandle empty = AllocateMemoryHandle(0);
    ASSERT_EQ(InSequence([&] { EXPECT_TRUE(AccessDocumentDefinitionText(fDoc, kItemDataWrite, &empty, 0)); }),
              kSuccess);
    FreeMemoryHandle(empty);
    read = reinterpret_cast<MemoryHandle>(&empty);
    EXPECT_FALSE(AccessDocumentDefinitionText(fDoc, kItemDataRead, &read, 0));
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(Get(fWorkspace, kItemDataDocument, kAQMg), "absent");
}

// A document written by an older build keeps its records in the older interface of each mode:
// they are still read, in a document saved and reopened too, while writes go to the document
// data block only, which is read first.
TEST_F(ItemDataBlocksTest, RecordsOfOlderBuildsAreReadAndNeverWritten) {
    std::string setup(620, '\0');
    setup[1] = 5;
    setup[kSetupRecordDefinitionName] = 3;
    setup.replace(kSetupRecordDefinitionName + 1, 3, "Old");
    const std::string merge = TagBlockBytes({{kAQMs, setup}, {kAQMg, "Name=Old"}});
    const std::string catalog = TagBlockBytes({{kAQMg, "Name=Catalog"}});
    PutOlder(kFrameTagMergeMode, merge);
    PutOlder(kFrameTagCatalogMode, catalog);

    const std::string path = (fRoot / "older.pmd").string();
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    fDoc = DocumentManager::OpenDocument(path);
    ASSERT_NE(fDoc, nullptr);
    fDB = fDoc->GetDocDataBase();
    fWorkspace = UIDRef(fDB, fDoc->GetDocWorkSpace());
    // The setup the data-merge plug-in stored with the document as it was made and saved is not
    // one an older build left.
    ForgetStoredSetup();

    unsigned char record[kSetupRecordSize] = {};
    ASSERT_TRUE(AccessDocumentSetupRecord(fDoc, kItemDataRead, record, kFrameTagMergeMode));
    EXPECT_EQ(testing_helpers::Str(record + kSetupRecordDefinitionName), "Old");
    int16 first = 0;
    std::memcpy(&first, record, 2);
    EXPECT_EQ(first, 5);
    EXPECT_FALSE(AccessDocumentSetupRecord(fDoc, kItemDataRead, record, kFrameTagCatalogMode));
    EXPECT_EQ(Get(fWorkspace, kItemDataDocument, kAQMg, kFrameTagMergeMode), "Name=Old");
    EXPECT_EQ(Get(fWorkspace, kItemDataDocument, kAQMg, kFrameTagCatalogMode), "Name=Catalog");

    // A write lands in the document data block, which is read first from then on; a record of no
    // data there still leaves the older one to be read.
    ASSERT_TRUE(SetDoc(kAQMg, "Name=New"));
    EXPECT_EQ(Get(fWorkspace, kItemDataDocument, kAQMg, kFrameTagCatalogMode), "Name=New");
    ASSERT_TRUE(SetDoc(kAQMg, "", 0));
    EXPECT_EQ(Get(fWorkspace, kItemDataDocument, kAQMg, kFrameTagCatalogMode), "Name=Catalog");
    ASSERT_TRUE(SetDoc(kZazN, "", 0));
    EXPECT_EQ(Get(fWorkspace, kItemDataDocument, kZazN), "");
    for (const auto& [iid, bytes] : {std::pair<InterfaceID, std::string>{IID_ITGPXOLDERDOCDATA, merge},
                                     {IID_ITGOLDERDOCDATA, catalog}}) {
        InterfacePtr<ITGPXOlderDocData> older(
            static_cast<ITGPXOlderDocData*>(WorkspaceUtils::QueryDocWorkspace(fDB, iid)));
        void* copy = older->CopyBlock();
        EXPECT_EQ(BlockHex(copy), Hex(reinterpret_cast<const uint8*>(bytes.data()), bytes.size()));
        FreeMemoryBlock(copy);
    }
}

// A page-item record goes through the set-data command of its mode: one undo step that changes
// only that mode's tag data, and carries the mode's product word.
TEST_F(ItemDataBlocksTest, PageItemRecordsGoThroughTheModesCommandOneUndoStepEach) {
    struct Mode {
        int16 mode;
        int16 other;
        const char* word;
    };
    for (const Mode& m : {Mode{kFrameTagMergeMode, kFrameTagCatalogMode, "Plexora"},
                          Mode{kFrameTagCatalogMode, kFrameTagMergeMode, "Tarrigo"}}) {
        SCOPED_TRACE(m.word);
        ASSERT_TRUE(SetItemDataBlock(fFrame, kItemDataPageItem, kChartTagKey, Block("chart"), 5, m.other));
        const std::string otherHex = TagHex(fFrame, m.other);
        const size_t steps = UndoManager::UndoNames(fDB).size();

        ASSERT_TRUE(SetItemDataBlock(fFrame, kItemDataPageItem, kZazN, Block("sort"), 4, m.mode));
        ASSERT_TRUE(SetItemDataBlock(fFrame, kItemDataPageItem, kAQMp, Block("link!"), 5, m.mode));
        EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 2);
        EXPECT_EQ(Get(fFrame, kItemDataPageItem, kAQMp, m.mode), "link!");
        EXPECT_EQ(Get(fFrame, kItemDataPageItem, kZazN, m.mode), "sort");
        EXPECT_EQ(Tag(fFrame, m.mode)->GetTable().GetUTF8String(), m.word);
        EXPECT_EQ(TagHex(fFrame, m.other), otherHex);
        EXPECT_EQ(TagHex(fOther, m.mode), "none");
        const std::string after = TagHex(fFrame, m.mode);

        ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
        EXPECT_EQ(Get(fFrame, kItemDataPageItem, kAQMp, m.mode), "absent");
        EXPECT_EQ(Get(fFrame, kItemDataPageItem, kZazN, m.mode), "sort");
        ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
        EXPECT_EQ(Get(fFrame, kItemDataPageItem, kZazN, m.mode), "absent");
        ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
        ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
        EXPECT_EQ(TagHex(fFrame, m.mode), after);
        EXPECT_EQ(TagHex(fFrame, m.other), otherHex);

        // No data removes the record.
        ASSERT_TRUE(SetItemDataBlock(fFrame, kItemDataPageItem, kZazN, nullptr, 0, m.mode));
        EXPECT_EQ(Get(fFrame, kItemDataPageItem, kZazN, m.mode), "absent");
        EXPECT_EQ(Get(fFrame, kItemDataPageItem, kAQMp, m.mode), "link!");
    }
}

// A command that fails (here refused while an operation is failing) is reported: the set answers
// 0 and nothing changes. So does an object that carries no tag data.
TEST_F(ItemDataBlocksTest, AFailingSetDataCommandAnswersZero) {
    ASSERT_TRUE(SetItemDataBlock(fFrame, kItemDataPageItem, kAQMp, Block("link"), 4, kFrameTagMergeMode));
    const std::string before = TagHex(fFrame, kFrameTagMergeMode);
    const size_t steps = UndoManager::UndoNames(fDB).size();

    ErrorUtils::PMSetGlobalErrorCode(kFailure);
    const bool done = SetItemDataBlock(fFrame, kItemDataPageItem, kAQMp, Block("other"), 5, kFrameTagMergeMode);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    EXPECT_FALSE(done);
    EXPECT_EQ(TagHex(fFrame, kFrameTagMergeMode), before);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);

    EXPECT_FALSE(SetItemDataBlock(fWorkspace, kItemDataPageItem, kAQMp, Block("link"), 4, kFrameTagMergeMode));
    EXPECT_EQ(Get(fWorkspace, kItemDataPageItem, kAQMp), "absent");
    EXPECT_FALSE(SetItemDataBlock(UIDRef(fDB, kInvalidUID), kItemDataPageItem, kAQMp, Block("l"), 1, 0));
}

// The helper names items by the label of their merge-mode tag data. Applying a tag sets only the
// labels: the items' names and tag blocks, and so their links, stay as they were.
TEST_F(ItemDataBlocksTest, FrameTagHelperAppliesTheLabelAndLinksSurvive) {
    ASSERT_TRUE(SetItemDataBlock(fFrame, kItemDataPageItem, kAQMp, Block("link one"), 8, kFrameTagMergeMode));
    ASSERT_TRUE(SetItemDataBlock(fOther, kItemDataPageItem, kAQMp, Block("link two"), 8, kFrameTagMergeMode));
    const std::string frameHex = TagHex(fFrame, kFrameTagMergeMode);
    const std::string otherHex = TagHex(fOther, kFrameTagMergeMode);

    TGPXFrameTagHelper helper;
    UIDList items = List({fWorkspace, fFrame, fWorkspace, fOther});
    UIDList untagged = List({fWorkspace});
    EXPECT_TRUE(helper.HasTaggedItems(items));
    EXPECT_FALSE(helper.HasTaggedItems(untagged));
    EXPECT_FALSE(helper.HasTaggedItems(UIDList(fDB)));
    helper.RemoveUntaggedItems(items);
    EXPECT_EQ(items, List({fFrame, fOther}));

    const size_t steps = UndoManager::UndoNames(fDB).size();
    ASSERT_EQ(helper.ApplyTagToItems(items, PMString("Price")), kSuccess);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 1);
    EXPECT_EQ(TagHex(fFrame, kFrameTagMergeMode), frameHex);
    EXPECT_EQ(TagHex(fOther, kFrameTagMergeMode), otherHex);
    EXPECT_EQ(Get(fFrame, kItemDataPageItem, kAQMp), "link one");
    EXPECT_EQ(Tag(fOther, kFrameTagMergeMode)->GetTable().GetUTF8String(), "Plexora");
    EXPECT_TRUE(LayoutUtils::HasAdornment(fFrame, FrameTagAdornmentClass(kFrameTagMergeMode)));

    ASSERT_EQ(helper.ApplyTagToItems(List({fOther}), PMString("Name")), kSuccess);
    std::vector<PMString> names = {PMString("Name")};
    EXPECT_EQ(helper.CollectItemTagNames(List({fFrame, fWorkspace, fOther, fFrame}), names), 4);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].GetUTF8String(), "Price");

    // An empty list runs nothing.
    EXPECT_EQ(helper.ApplyTagToItems(UIDList(fDB), PMString("Price")), kFailure);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps + 2);
}

// Request 528 fills the sender's buffer at +320 with the definition name of the front document's
// setup record, through the data-merge plug-in as loaded.
TEST_F(ItemDataBlocksTest, DefinitionNamesRequestReadsTheFrontDocumentsSetup) {
    ForgetStoredSetup();
    const auto send = [](unsigned char* buffer) {
        alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
        RecordBytes::Set<void*>(status, SmallForm::kStoredNameBuffer, buffer);
        TGPXModuleRequest block(kModuleAbsentResult, kReqGetDefinitionNames, status, nullptr);
        InterfacePtr<IModuleInterface> module(GetExecutionContextSession(), IID_ITGPXPLEXORAMODULE);
        EXPECT_TRUE(module);
        if (module) module->HandleRequest(block.Bytes());
        EXPECT_EQ(RecordBytes::Get<int32>(status, ModuleStatusRecord::kStatus), 0);
        return testing_helpers::Str(status + SmallForm::kName);
    };
    unsigned char buffer[kSetupRecordDefinitionNameSize];
    std::memset(buffer, 0xCC, sizeof buffer);
    // No setup record: an empty name.
    EXPECT_EQ(send(buffer), "Default Definition");
    EXPECT_EQ(buffer[0], 0);

    // The name field holds at most 47 characters, whatever its length byte says.
    for (const auto& [lengthByte, expected] : {std::pair<int, std::string>{7, "Catalog"},
                                               {47, std::string(47, 'n')},
                                               {48, std::string(47, 'n')},
                                               {255, std::string(47, 'n')}}) {
        SCOPED_TRACE(lengthByte);
        unsigned char record[kSetupRecordSize] = {};
        record[kSetupRecordDefinitionName] = static_cast<unsigned char>(lengthByte);
        std::memset(record + kSetupRecordDefinitionName + 1, 'n', 47);
        if (lengthByte == 7) std::memcpy(record + kSetupRecordDefinitionName + 1, "Catalog", 7);
        ASSERT_EQ(InSequence([&] { EXPECT_TRUE(AccessDocumentSetupRecord(fDoc, kItemDataWrite, record, 0)); }),
                  kSuccess);
        std::memset(buffer, 0xCC, sizeof buffer);
        send(buffer);
        EXPECT_EQ(testing_helpers::Str(buffer), expected);
    }
    // Without a buffer only the current name is answered.
    EXPECT_EQ(send(nullptr), "Default Definition");
}

// A page item never tagged reads back from a saved document holding a zero-byte block: that holds
// no records, and the item takes its first record like a new one.
TEST_F(ItemDataBlocksTest, AnUntaggedItemOfAReopenedDocumentTakesItsFirstRecord) {
    const UID frame = fFrame.GetUID();
    const std::string path = (fRoot / "untagged.pmd").string();
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    fDoc = DocumentManager::OpenDocument(path);
    ASSERT_NE(fDoc, nullptr);
    fDB = fDoc->GetDocDataBase();
    fFrame = UIDRef(fDB, frame);
    ASSERT_EQ(TagHex(fFrame, kFrameTagCatalogMode), "");

    for (int16 mode : {kFrameTagMergeMode, kFrameTagCatalogMode}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(Get(fFrame, kItemDataPageItem, kAQMp, mode), "absent");
        ASSERT_TRUE(SetItemDataBlock(fFrame, kItemDataPageItem, kAQMp, Block("link"), 4, mode));
        EXPECT_EQ(Get(fFrame, kItemDataPageItem, kAQMp, mode), "link");
    }
}
