// The layout helper over the host's document services: a document opened with or without its
// layout window (one without stays behind the front document and is never made front by a close),
// a failed open told in an alert only with the user interface, save as, the save of a modified
// document, and close.
#include "host/document/LayoutFixture.h"

#include "CAlert.h"
#include "ILayoutView.h"
#include "LayoutHelper.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

UIDRef RefOf(IDocument* document) {
    IDataBase* db = document->GetDocDataBase();
    return UIDRef(db, db->GetRootUID());
}

class LayoutHelperTest : public LayoutFixture {
protected:
    std::string Saved(const char* name) {
        const std::string path = (fRoot / name).string();
        IDocument* document = DocumentManager::NewDocument(PMString(name));
        EXPECT_EQ(DocumentManager::SaveAsDocument(document, path), kSuccess);
        EXPECT_EQ(DocumentManager::CloseDocument(document), kSuccess);
        return path;
    }
    VLMLayoutHelper fHelper;
};

}  // namespace

TEST_F(LayoutHelperTest, ADocumentOpensWithOrWithoutItsWindow) {
    const std::string path = Saved("Hidden.pmd");
    IDocument* hidden = fHelper.OpenDocument(path, LayoutHelperUI::kSuppress, false);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(DocumentManager::GetFrontDocument(), fDoc);
    EXPECT_FALSE(fHelper.HasDocumentWindow(RefOf(hidden)));

    // Closing the front document brings no windowless document to front.
    const std::string second = Saved("Second.pmd");
    IDocument* shown = fHelper.OpenDocument(second, LayoutHelperUI::kSuppress, true);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DocumentManager::GetFrontDocument(), shown);
    EXPECT_TRUE(fHelper.HasDocumentWindow(RefOf(shown)));
    EXPECT_EQ(fHelper.CloseDocument(shown, LayoutHelperUI::kSuppress), kSuccess);
    EXPECT_EQ(DocumentManager::GetFrontDocument(), fDoc);
    EXPECT_FALSE(fHelper.HasDocumentWindow(RefOf(hidden)));

    // Opening it again without a window brings it no more to front than the first open did.
    EXPECT_EQ(fHelper.OpenDocument(path, LayoutHelperUI::kSuppress, false), hidden);
    EXPECT_EQ(DocumentManager::GetFrontDocument(), fDoc);

    EXPECT_EQ(fHelper.OpenDocumentWindow(RefOf(hidden)), 0);
    EXPECT_TRUE(fHelper.HasDocumentWindow(RefOf(hidden)));
    EXPECT_EQ(DocumentManager::GetFrontDocument(), hidden);
    EXPECT_EQ(fHelper.OpenDocumentWindow(UIDRef()), 1);
}

TEST_F(LayoutHelperTest, AFailedOpenIsToldOnlyWithTheUserInterface) {
    const std::string missing = (fRoot / "missing.pmd").string();
    AlertLog::Clear();
    ErrorCode error = kSuccess;
    EXPECT_EQ(fHelper.OpenDocument(missing, LayoutHelperUI::kSuppress, true, &error), nullptr);
    EXPECT_NE(error, kSuccess);
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_EQ(fHelper.OpenDocument(missing, LayoutHelperUI::kFull, true), nullptr);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
    EXPECT_EQ(AlertLog::Entries()[0].text, DocumentManager::GetLastErrorText());
    AlertLog::Clear();
}

// A document can be saved to its own file once it has one; it is saved only when it has changes.
TEST_F(LayoutHelperTest, AModifiedDocumentIsSavedToItsOwnFile) {
    int16 canSave = -1;
    EXPECT_EQ(fHelper.SaveModifiedDocument(RefOf(fDoc), LayoutHelperUI::kSuppress, &canSave), 1);
    EXPECT_EQ(canSave, 0) << "a document never saved has no file";

    const std::string path = (fRoot / "Layout.pmd").string();
    ASSERT_EQ(fHelper.SaveDocumentAs(fDoc, path, LayoutHelperUI::kSuppress), kSuccess);
    EXPECT_EQ(fDoc->GetFilePath(), path);
    EXPECT_EQ(fHelper.SaveModifiedDocument(RefOf(fDoc), LayoutHelperUI::kSuppress, &canSave), 1);
    EXPECT_EQ(canSave, 1) << "nothing to save";

    ASSERT_EQ(InSequence([&] { (void)LayoutUtils::CreateFrame(Page(0), PMRect(0, 0, 20, 20)); }), kSuccess);
    const auto before = fs::file_size(path);
    EXPECT_EQ(fHelper.SaveModifiedDocument(RefOf(fDoc), LayoutHelperUI::kSuppress, &canSave), 0);
    EXPECT_FALSE(fDB->IsModified());
    EXPECT_NE(fs::file_size(path), before);

    EXPECT_NE(fHelper.SaveDocumentAs(nullptr, path, LayoutHelperUI::kSuppress), kSuccess);
    EXPECT_NE(fHelper.CloseDocument(nullptr, LayoutHelperUI::kSuppress), kSuccess);
}
