// The document preparation command (class 0x527 with its data 0x53B) as a plug-in runs it: on an
// open document it runs as a command of that document and marks its stories for recomposition;
// naming none it fails and leaves nothing. Interface 595 of the document composes them again.
#include "DocumentCmds.h"
#include "ErrorUtils.h"
#include "HostFixture.h"
#include "ICommand.h"
#include "IDocument.h"
#include "IDocumentLayoutUpdate.h"
#include "ITextFrame.h"
#include "LayoutUtils.h"
#include "TextComposer.h"
#include "TextUtils.h"
#include "WideString.h"

namespace {

class DocumentCommandTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFolders() const override { return {}; }

    static ErrorCode Run(const UIDRef& document, int32 first, int32 second) {
        InterfacePtr<ICommand> cmd(CreateObject2<ICommand>(kDocumentCmdBoss));
        EXPECT_TRUE(cmd);
        if (!cmd) return kFailure;
        InterfacePtr<IDocumentCmdData> data(cmd, UseDefaultIID());
        EXPECT_TRUE(data);
        if (!data) return kFailure;
        data->Set(document, first, second);
        EXPECT_EQ(data->GetDocument(), document);
        EXPECT_EQ(data->GetFirst(), first);
        EXPECT_EQ(data->GetSecond(), second);
        return CmdUtils::ProcessCommand(cmd);
    }
};

// It changes nothing the stand-in keeps, so the step it makes records nothing: the document stays
// unmodified with nothing to undo.
TEST_F(DocumentCommandTest, OnAnOpenDocumentItRunsAndChangesNothing) {
    IDocument* document = DocumentManager::NewDocument();
    IDataBase* db = document->GetDocDataBase();

    EXPECT_EQ(Run(GetUIDRef(document), 0, 1), kSuccess);
    EXPECT_FALSE(UndoManager::CanUndo(db));
    EXPECT_FALSE(db->IsModified());
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

TEST_F(DocumentCommandTest, NamingNoDocumentItFailsAndLeavesNothing) {
    IDocument* document = DocumentManager::NewDocument();
    IDataBase* db = document->GetDocDataBase();
    EXPECT_EQ(Run(UIDRef(), 0, 1), kFailure);
    EXPECT_FALSE(UndoManager::CanUndo(db));
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess) << "a failed command leaves no error behind";
}

// The command leaves every story to be composed afresh; the document's layout update composes them
// all at once and refreshes its views.
TEST_F(DocumentCommandTest, ItMarksTheStoriesThatTheLayoutUpdateComposesAgain) {
    IDocument* document = DocumentManager::NewDocument();
    IDataBase* db = document->GetDocDataBase();
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(db, 0), PMRect(0, 0, 200, 100));
    ASSERT_TRUE(TextUtils::CreateTextFrame(frame, TextUtils::CreateStory(db, WideString("Text")), 1, kUnlimitedCapacity)
                    .IsValid());
    InterfacePtr<IDocumentLayoutUpdate> layout(db, db->GetRootUID(), UseDefaultIID());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->UpdateLayout(), 1);
    EXPECT_FALSE(TextComposer::NeedsRecompose(frame));

    EXPECT_EQ(Run(GetUIDRef(document), 0, 1), kSuccess);
    EXPECT_TRUE(TextComposer::NeedsRecompose(frame));
    EXPECT_EQ(layout->UpdateLayout(), 1);
    EXPECT_FALSE(TextComposer::NeedsRecompose(frame));
}

}  // namespace
