// What observers hear of commands, as a plug-in's observer on a page item meets it: notices when
// the outermost frame ends well (never from a frame rolled back), again on undo and redo; the
// selection's "attribute changed" notice on undo of a text attribute change; the modified flag
// across save, undo and redo; and the strict mode that tests run in.
#include "LayoutFixture.h"

#include "ISelectionManager.h"
#include "ISubject.h"
#include "TextUtils.h"
#include "host/testplugin/TestPlugInInterfaces.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr ProtocolID kTestDataProtocol{IID_ITESTDATA.Get()};

// An observer as a plain object: the subject only ever calls Update on it. Logs each set-number
// notice as "<number the command wrote>/<item's number when the notice came>".
class NumberWatcher : public IObserver {
public:
    IPMUnknown* QueryInterface(InterfaceID) const override { return nullptr; }
    void AddRef() const override {}
    void Release() const override {}
    void Update(ClassID change, ISubject*, ProtocolID protocol, void* changedBy) override {
        if (change != kTestSetNumberCmdBoss || protocol != kTestDataProtocol) return;
        InterfacePtr<ITestCmdData> data(static_cast<ICommand*>(changedBy), UseDefaultIID());
        InterfacePtr<ITestData> now(item, UseDefaultIID());
        heard.push_back(std::to_string(data->Number()) + "/" + std::to_string(now->Get().number));
    }
    std::vector<std::string> Take() { return std::exchange(heard, {}); }

    UIDRef item;
    std::vector<std::string> heard;
};

// Fails every command after its Do, as an interceptor may.
class FailAfterDo : public ICommandInterceptor {
public:
    Result InterceptCommand(ICommand*, Phase phase) override {
        if (phase == kAfterDo) ErrorUtils::PMSetGlobalErrorCode(kFailure);
        return kNotHandled;
    }
};

using Heard = std::vector<std::string>;

class CommandNoticeTest : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        fFrame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100));
        ASSERT_TRUE(fFrame.IsValid());
        UndoManager::Clear(fDB);  // set-up, not a step of the test
        fWatcher.item = fFrame;
        InterfacePtr<ISubject> subject(fFrame, UseDefaultIID());
        ASSERT_TRUE(subject);
        subject->AttachObserver(&fWatcher, kTestDataProtocol, IID_IOBSERVER);
    }
    void TearDown() override {
        DetachWatcher();
        LayoutFixture::TearDown();
    }
    // Before the session ends: the frame goes with it.
    void DetachWatcher() {
        if (!fFrame.IsValid()) return;
        if (InterfacePtr<ISubject> subject(fFrame, UseDefaultIID()); subject) {
            subject->DetachObserver(&fWatcher, kTestDataProtocol, IID_IOBSERVER);
        }
        fFrame = UIDRef();
    }

    struct Nested {
        int32 number;
        bool fail;
    };
    ErrorCode SetNumber(int32 number, bool fail = false, const Nested* nested = nullptr) {
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kTestSetNumberCmdBoss));
        cmd->SetItemList(List({fFrame}));
        InterfacePtr<ITestCmdData> data(cmd, UseDefaultIID());
        data->Set(number, fail);
        if (nested) data->SetNested(nested->number, nested->fail);
        return CmdUtils::ProcessCommand(cmd);
    }
    int32 Number() const { return InterfacePtr<ITestData>(fFrame, UseDefaultIID())->Get().number; }

    UIDRef fFrame;
    NumberWatcher fWatcher;
};

TEST_F(CommandNoticeTest, NoticesComeWhenTheOutermostFrameEndsWellAndNeverFromARolledBackOne) {
    // A command on its own tells at once; one that fails tells nothing.
    ASSERT_EQ(SetNumber(1), kSuccess);
    EXPECT_EQ(fWatcher.Take(), Heard{"1/1"});
    EXPECT_EQ(SetNumber(2, true), kFailure);
    EXPECT_EQ(fWatcher.Take(), Heard{});

    // In nested sequences nothing is told until the outermost ends; then every command in the
    // order it ran, each seeing the whole change.
    ICommandSequence* outer = CmdUtils::BeginCommandSequence();
    ASSERT_EQ(SetNumber(3), kSuccess);
    ICommandSequence* inner = CmdUtils::BeginCommandSequence();
    ASSERT_EQ(SetNumber(4), kSuccess);
    ASSERT_EQ(CmdUtils::EndCommandSequence(inner), kSuccess);
    EXPECT_EQ(fWatcher.Take(), Heard{});
    ASSERT_EQ(SetNumber(5), kSuccess);
    ASSERT_EQ(CmdUtils::EndCommandSequence(outer), kSuccess);
    EXPECT_EQ(fWatcher.Take(), (Heard{"3/5", "4/5", "5/5"}));

    // A sequence that fails tells nothing, not even of its commands that succeeded; a command
    // failing inside one fails it.
    outer = CmdUtils::BeginCommandSequence();
    ASSERT_EQ(SetNumber(6), kSuccess);
    EXPECT_EQ(SetNumber(7, true), kFailure);
    EXPECT_EQ(CmdUtils::EndCommandSequence(outer), kFailure);
    EXPECT_EQ(Number(), 5);
    EXPECT_EQ(fWatcher.Take(), Heard{});

    // A failed command whose error the caller clears drops out; the rest of the sequence tells.
    outer = CmdUtils::BeginCommandSequence();
    ASSERT_EQ(SetNumber(8), kSuccess);
    EXPECT_EQ(SetNumber(9, true), kFailure);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    ASSERT_EQ(CmdUtils::EndCommandSequence(outer), kSuccess);
    EXPECT_EQ(fWatcher.Take(), Heard{"8/8"});

    // A command run from inside another's Do belongs to its frame, told after the one that ran
    // it; when it fails, so does the outer command, and nobody hears of either.
    const Nested good{11, false}, bad{12, true};
    ASSERT_EQ(SetNumber(10, false, &good), kSuccess);
    EXPECT_EQ(fWatcher.Take(), (Heard{"10/11", "11/11"}));
    EXPECT_EQ(SetNumber(13, false, &bad), kFailure);
    EXPECT_EQ(Number(), 11);
    EXPECT_EQ(fWatcher.Take(), Heard{});

    // An interceptor after Do runs inside the frame: failing there fails the command.
    FailAfterDo interceptor;
    CmdUtils::InstallInterceptor(&interceptor);
    EXPECT_EQ(SetNumber(14), kFailure);
    CmdUtils::RemoveInterceptor(&interceptor);
    EXPECT_EQ(Number(), 11);
    EXPECT_EQ(fWatcher.Take(), Heard{});
}

TEST_F(CommandNoticeTest, UndoAndRedoTellTheStepsCommandsAgainAndTheHistoryKeepsThemUntilCleared) {
    ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
    ASSERT_EQ(SetNumber(1), kSuccess);
    ASSERT_EQ(SetNumber(2), kSuccess);
    ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
    ASSERT_EQ(SetNumber(3), kSuccess);
    fWatcher.Take();

    // Undo: newest command first, after the data is back; redo: in the order they ran.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(fWatcher.Take(), Heard{"3/2"});
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(fWatcher.Take(), (Heard{"2/0", "1/0"}));
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(fWatcher.Take(), (Heard{"1/2", "2/2"}));

    // The two steps keep three commands alive; clearing the history lets them go.
    const int32 live = HostSession::GetLiveBossCount();
    UndoManager::Clear(fDB);
    EXPECT_EQ(HostSession::GetLiveBossCount(), live - 3);
    // A new step after an undo drops the redo side and the commands it kept.
    ASSERT_EQ(SetNumber(4), kSuccess);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    const int32 withRedo = HostSession::GetLiveBossCount();
    ASSERT_EQ(SetNumber(5), kSuccess);
    EXPECT_EQ(HostSession::GetLiveBossCount(), withRedo);  // one kept, one dropped
    EXPECT_FALSE(UndoManager::CanRedo(fDB));
    // What the history still holds goes when the document closes (the fixture checks the end).
}

TEST_F(CommandNoticeTest, TheSelectionHearsOfAnAttributeChangeAgainOnUndoAndRedo) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("Hello world"));
    ISelectionManager* manager = GetSelectionManager();
    ASSERT_TRUE(manager->SelectText(story, 0, 5));
    // The test plug-in's extension on the text selection logs "attributes <kind> <items>".
    InterfacePtr<ITestSelectionSuite> listener(static_cast<ITestSelectionSuite*>(
        manager->QueryConcreteBoss(SelectionKind::kText, IID_ISELECTIONEXTENSION)));
    ASSERT_TRUE(listener);
    listener->Notices().clear();

    AttributeBossList attrs;
    ASSERT_TRUE(TextAttrUtils::AddReal(attrs, kTextAttrPointSizeBoss, 18));
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 2, 6, attrs), kSuccess);
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 8, 2, attrs), kSuccess);  // outside [0, 5)
    EXPECT_EQ(listener->Notices(), Heard{"attributes 1 0"});
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(listener->Notices(), Heard{"attributes 1 0"});
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(listener->Notices(), (Heard{"attributes 1 0", "attributes 1 0"}));
    ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
    EXPECT_EQ(listener->Notices(), (Heard{"attributes 1 0", "attributes 1 0", "attributes 1 0"}));
}

TEST_F(CommandNoticeTest, ModifiedFollowsThePositionOfTheLastSave) {
    ASSERT_EQ(SetNumber(100), kSuccess);  // a step before the save, to undo past it
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, (fRoot / "saved.pmd").string()), kSuccess);
    struct Step {
        const char* what;
        std::function<void()> run;
        bool modified;
    };
    auto set = [this](int32 n) { return [this, n] { ASSERT_EQ(SetNumber(n), kSuccess); }; };
    auto undo = [this] { ASSERT_EQ(UndoManager::Undo(fDB), kSuccess); };
    auto redo = [this] { ASSERT_EQ(UndoManager::Redo(fDB), kSuccess); };
    auto save = [this] { ASSERT_EQ(DocumentManager::SaveDocument(fDoc), kSuccess); };
    auto failedSequence = [this] {
        ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
        ASSERT_EQ(SetNumber(99), kSuccess);
        CmdUtils::AbortCommandSequence(sequence);
    };
    const std::vector<Step> steps = {
        {"saved", [] {}, false},
        {"a command", set(1), true},
        {"undo back to the save", undo, false},
        {"redo away from it", redo, true},
        {"another command", set(2), true},
        {"undo one", undo, true},
        {"undo back to the save", undo, false},
        {"undo past the save", undo, true},
        {"redo to the save", redo, false},
        {"a rolled-back sequence", failedSequence, false},
        {"redo", redo, true},
        {"save after redo", save, false},
        {"undo behind the save", undo, true},
        {"save there", save, false},
        {"redo: now the dirty side", redo, true},
        {"undo back", undo, false},
        {"a new step drops the redo side", set(3), true},
        {"undo", undo, false},
        {"undo again", undo, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(fDB->IsModified(), step.modified);
    }
    // Reverting reads the file: clean again, with no history.
    ASSERT_EQ(DocumentManager::RevertDocument(fDoc), kSuccess);
    EXPECT_FALSE(fDB->IsModified());
}

TEST_F(CommandNoticeTest, StrictModeRecordsChangesOutsideCommandsAndUnansweredQuestions) {
    ITestData::Values values = InterfacePtr<ITestData>(fFrame, UseDefaultIID())->Get();
    values.number = 42;
    InterfacePtr<ITestData>(fFrame, UseDefaultIID())->Set(values);  // no command: made, but recorded
    EXPECT_EQ(Number(), 42);
    EXPECT_TRUE(fDB->IsModified());
    EXPECT_EQ(fWatcher.Take(), Heard{});
    EXPECT_EQ(CAlert::ModalAlert(PMString("Keep going?"), PMString("Yes"), PMString("No")), 1);
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "document data changed outside a command: PreDirty of implementation 0x7E0201 of class 0x6201 "
                  "(UID %u)",
                  fFrame.GetUID().Get());
    EXPECT_EQ(HostSession::TakeStrictViolations(),
              (std::vector<std::string>{expected, "question alert with no queued answer: \"Keep going?\""}));
    EXPECT_TRUE(HostSession::TakeStrictViolations().empty());  // taken once

    // Inside a command, and in the host's own work (a new document, saving, reverting, undo),
    // nothing is recorded.
    ASSERT_EQ(SetNumber(1), kSuccess);
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, (fRoot / "strict.pmd").string()), kSuccess);
    ASSERT_EQ(SetNumber(2), kSuccess);
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    ASSERT_EQ(DocumentManager::RevertDocument(fDoc), kSuccess);
    ASSERT_NE(DocumentManager::NewDocument(PMString("Another")), nullptr);
    EXPECT_TRUE(HostSession::TakeStrictViolations().empty());

    // A session started lenient records nothing, and the change is still made.
    DetachWatcher();
    fOptions.strict = false;
    RestartSession();
    EXPECT_FALSE(HostSession::IsStrict());
    IDocument* doc = DocumentManager::NewDocument(PMString("Lenient"));
    IDataBase* db = doc->GetDocDataBase();
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(db, 0), PMRect(0, 0, 50, 50));
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, (fRoot / "lenient.pmd").string()), kSuccess);
    const size_t steps = UndoManager::UndoNames(db).size();
    InterfacePtr<ITestData> lenient(frame, UseDefaultIID());
    values = lenient->Get();
    values.number = 7;
    lenient->Set(values);
    EXPECT_EQ(lenient->Get().number, 7);
    EXPECT_TRUE(db->IsModified());
    EXPECT_EQ(UndoManager::UndoNames(db).size(), steps);  // not undoable, as before
    EXPECT_EQ(CAlert::ModalAlert(PMString("Keep going?"), PMString("Yes"), PMString("No")), 1);
    EXPECT_TRUE(HostSession::TakeStrictViolations().empty());
}

using CommandNoticeDeathTest = CommandNoticeTest;

TEST_F(CommandNoticeDeathTest, ASessionStoppedWithViolationsNobodyTookAborts) {
    EXPECT_DEATH(
        {
            CAlert::ModalAlert(PMString("Nobody answers"), PMString("Yes"), PMString("No"));
            HostSession::Stop();
        },
        "question alert with no queued answer: \"Nobody answers\"");
}

}  // namespace
