// The document data block on the document workspace, through the model plug-in as the host loads
// it: defaults of a new document, the setters, the block copy, undo, the stored form and
// documents saved and reopened in a fresh session.
#include "host/document/LayoutFixture.h"

#include "DocDataBlock.h"
#include "IPMStream.h"
#include "MemoryShims.h"
#include "TagBlocks.h"
#include "StoredForms.h"
#include "TestHelpers.h"
#include "WorkspaceIDs.h"
#include "WorkspaceUtils.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using testing_helpers::Hex;

std::string BlockHex(const void* block) {
    return block ? Hex(static_cast<const uint8*>(block), static_cast<size_t>(GetMemoryBlockSize(block))) : "none";
}

// The bytes the document data block writes (its stored form).
std::vector<uint8> StoredForm(const IPMUnknown* iface) { return StoredFormOf(iface, kTGPXDocPrefsImpl); }

std::string StoredHex(const IPMUnknown* iface) {
    const std::vector<uint8> bytes = StoredForm(iface);
    return Hex(bytes.data(), bytes.size());
}

// Reads `hex` as the stored form of the document data block of the boss.
ErrorCode ReadStoredForm(const IPMUnknown* iface, const std::string& hex) {
    return ReadStoredFormOf(iface, kTGPXDocPrefsImpl, testing_helpers::FromHex(hex));
}

class DocDataBlockTest : public LayoutFixture {
protected:
    // The model plug-in and the memory-block service its tag blocks live in.
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ Ostrel")}; }
    InterfacePtr<ITGPXDocPrefs> Prefs(IDataBase* db) const {
        return InterfacePtr<ITGPXDocPrefs>(static_cast<ITGPXDocPrefs*>(WorkspaceUtils::QueryDocWorkspace(db, IID_ITGPXDOCPREFS)));
    }
    std::string Settings(const ITGPXDocPrefs* prefs) const {
        return "displayed=" + std::to_string(prefs->GetTagDisplayValue()) +
               " highlighted=" + std::to_string(prefs->GetTagsHighlighted()) +
               " chart=" + std::to_string(prefs->GetChartTagsDisplayed());
    }
    // A copy of the stored block as hex, freeing the copy.
    std::string CopiedHex(const ITGPXDocPrefs* prefs) const {
        void* copy = prefs->CopyBlock();
        const std::string hex = BlockHex(copy);
        FreeMemoryBlock(copy);
        return hex;
    }
};

}  // namespace

TEST_F(DocDataBlockTest, ANewDocumentStartsWithTheDefaults) {
    InterfacePtr<ITGPXDocPrefs> prefs = Prefs(fDB);
    ASSERT_TRUE(prefs);
    EXPECT_EQ(Settings(prefs), "displayed=0 highlighted=1 chart=1");
    EXPECT_EQ(prefs->CopyBlock(), nullptr);
    EXPECT_EQ(prefs->GetBlockLength(), -1);
    // Displayed 0, flags 3, block length -1 and no block bytes.
    EXPECT_EQ(StoredHex(prefs), "00 00 00 03 FF FF FF FF");
}

TEST_F(DocDataBlockTest, SettersChangeOnlyTheirBitAndOnlyForANewValue) {
    InterfacePtr<ITGPXDocPrefs> prefs = Prefs(fDB);
    fDB->SetModified(false);
    // The setters are what a command's Do calls: each runs in a sequence here.
    ASSERT_EQ(InSequence([&] {
                  prefs->SetTagsHighlighted(1);
                  prefs->SetChartTagsDisplayed(1);
                  prefs->SetTagDisplayValue(0);
              }),
              kSuccess);
    EXPECT_FALSE(fDB->IsModified());

    ASSERT_EQ(InSequence([&] { prefs->SetTagsHighlighted(0); }), kSuccess);
    EXPECT_TRUE(fDB->IsModified());
    EXPECT_EQ(Settings(prefs), "displayed=0 highlighted=0 chart=1");
    ASSERT_EQ(InSequence([&] {
                  prefs->SetChartTagsDisplayed(0);
                  prefs->SetTagDisplayValue(1);
              }),
              kSuccess);
    EXPECT_EQ(Settings(prefs), "displayed=1 highlighted=0 chart=0");
    ASSERT_EQ(InSequence([&] { prefs->SetTagsHighlighted(1); }), kSuccess);
    EXPECT_EQ(Settings(prefs), "displayed=1 highlighted=1 chart=0");

    // Bits that carry no meaning are kept through every change and the stored form.
    ASSERT_EQ(ReadStoredForm(prefs, "00 01 40 01 FF FF FF FF"), kSuccess);
    ASSERT_EQ(InSequence([&] { prefs->SetChartTagsDisplayed(1); }), kSuccess);
    EXPECT_EQ(StoredHex(prefs), "00 01 40 03 FF FF FF FF");

    // An object in no database changes nothing.
    InterfacePtr<ITGPXDocPrefs> loose(CreateObject2<ITGPXDocPrefs>(kDocWorkspaceBoss));
    ASSERT_TRUE(loose);
    loose->SetTagsHighlighted(0);
    loose->SetTagDisplayValue(1);
    void* block = nullptr;
    ASSERT_TRUE(PutTagRecord(&block, kLabelSortTagKey, "12345678901234567890", 20));
    EXPECT_FALSE(loose->SetBlock(block));
    EXPECT_EQ(Settings(loose), "displayed=0 highlighted=1 chart=1");
    EXPECT_EQ(loose->CopyBlock(), nullptr);
    FreeMemoryBlock(block);
}

TEST_F(DocDataBlockTest, SetBlockKeepsItsOwnCopyAndUndoRestoresTheOldOne) {
    InterfacePtr<ITGPXDocPrefs> prefs = Prefs(fDB);
    void* block = nullptr;
    ASSERT_TRUE(PutTagRecord(&block, kCurrentSetupTagKey, std::string(620, 's').data(), 620));
    ASSERT_TRUE(PutTagRecord(&block, kRecordDefinitionTagKey, "Name=Catalog", 12));
    const std::string first = BlockHex(block);

    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    ASSERT_NE(sequence, nullptr);
    ASSERT_TRUE(prefs->SetBlock(block));
    ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
    // The caller's block stays the caller's: changing it changes nothing stored.
    std::memset(static_cast<uint8*>(block) + 8, 0xEE, 8);
    EXPECT_EQ(CopiedHex(prefs), first);
    EXPECT_EQ(prefs->GetBlockLength(), GetMemoryBlockSize(block));

    sequence = CmdUtils::BeginCommandSequence();
    ASSERT_TRUE(prefs->SetBlock(nullptr));
    ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
    // No block given: a zero-byte block is held, the length says none, and there is nothing to copy.
    EXPECT_EQ(prefs->GetBlockLength(), -1);
    EXPECT_EQ(prefs->CopyBlock(), nullptr);

    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(CopiedHex(prefs), first);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(prefs->CopyBlock(), nullptr);
    EXPECT_EQ(prefs->GetBlockLength(), -1);
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(CopiedHex(prefs), first);
    FreeMemoryBlock(block);
}

TEST_F(DocDataBlockTest, TheBlockAndSettingsSurviveASavedDocumentReopenedInAFreshSession) {
    InterfacePtr<ITGPXDocPrefs> prefs = Prefs(fDB);
    void* block = nullptr;
    ASSERT_TRUE(PutTagRecord(&block, kCurrentSetupTagKey, std::string(620, '\x01').data(), 620));
    ASSERT_TRUE(PutTagRecord(&block, kPreflightInfoTagKey, "pre-flight \xC3\xA9", 13));
    ASSERT_EQ(InSequence([&] {
                  ASSERT_TRUE(prefs->SetBlock(block));
                  prefs->SetTagDisplayValue(1);
                  prefs->SetChartTagsDisplayed(0);
              }),
              kSuccess);
    FreeMemoryBlock(block);
    const std::vector<uint8> stored = StoredForm(prefs);
    const std::string copied = CopiedHex(prefs);
    prefs.reset();
    const std::string path = (fRoot / "prefs.pmd").string();
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);

    RestartSession();
    IDocument* doc = DocumentManager::OpenDocument(path);
    ASSERT_NE(doc, nullptr) << DocumentManager::GetLastErrorText();
    InterfacePtr<ITGPXDocPrefs> reopened = Prefs(doc->GetDocDataBase());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(StoredForm(reopened), stored);
    EXPECT_EQ(CopiedHex(reopened), copied);
    EXPECT_EQ(Settings(reopened), "displayed=1 highlighted=1 chart=0");
    EXPECT_EQ(stored.size(), 8u + 8u + 8u + 620u + 8u + 13u);
}

TEST_F(DocDataBlockTest, ABlockLengthOfMinusOneReadsBackAsNoBlock) {
    InterfacePtr<ITGPXDocPrefs> prefs = Prefs(fDB);
    ASSERT_EQ(ReadStoredForm(prefs, "00 01 00 01 FF FF FF FF"), kSuccess);
    EXPECT_EQ(Settings(prefs), "displayed=1 highlighted=1 chart=0");
    EXPECT_EQ(prefs->GetBlockLength(), -1);
    EXPECT_EQ(prefs->CopyBlock(), nullptr);
    EXPECT_EQ(StoredHex(prefs), "00 01 00 01 FF FF FF FF");

    // A zero-length block is a block: it copies as an empty block.
    ASSERT_EQ(ReadStoredForm(prefs, "00 00 00 03 00 00 00 00"), kSuccess);
    EXPECT_EQ(prefs->GetBlockLength(), 0);
    EXPECT_EQ(CopiedHex(prefs), "");
}

TEST_F(DocDataBlockTest, AStoredBlockLengthThatCannotBeTrueFailsTheRead) {
    InterfacePtr<ITGPXDocPrefs> prefs = Prefs(fDB);
    // 8 block bytes follow the length in each case.
    for (const char* length : {"FF FF FF FE", "80 00 00 00", "00 00 00 09", "7F FF FF FF"}) {
        SCOPED_TRACE(length);
        ASSERT_EQ(ReadStoredForm(prefs, "00 00 00 03 00 00 00 08 00 00 00 00 00 00 00 01"), kSuccess);
        void* before = prefs->CopyBlock();
        ASSERT_NE(before, nullptr) << "a block is held before the damaged read";
        FreeMemoryBlock(before);
        EXPECT_EQ(ReadStoredForm(prefs, std::string("00 00 00 03 ") + length + " 00 00 00 00 00 00 00 01"),
                  kDocumentDamagedError);
        EXPECT_EQ(prefs->CopyBlock(), nullptr);
        EXPECT_EQ(prefs->GetBlockLength(), -1);
    }
}
