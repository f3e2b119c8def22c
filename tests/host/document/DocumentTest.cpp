// Documents through the host as plug-ins and scripts use them: the file round trip in a fresh
// session, document signals and refusals, damaged files, commands, sequences and undo.
#include "ErrorUtils.h"
#include "HostFixture.h"
#include "CommandFile.h"
#include "ICommand.h"
#include "IDocument.h"
#include "ISubject.h"
#include "host/testplugin/TestPlugInInterfaces.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Each helper asks Session() for its interface on every call, so the helpers go on working after
// RestartSession. Documents and databases fetched before a restart belong to the old session. The
// tests carry plain values such as UIDs and paths across it and fetch the rest again.
class DocumentTest : public HostFixture {
protected:
    // Adds the test plug-in to the fixture's sessions. It supplies the item, command, log service
    // and responder control that the helpers below rely on.
    std::vector<std::string> PlugInFolders() const override { return {VRQ_TEST_PLUGINS_DIR}; }

    // Returns a reference to the service's own list, so Log().clear() really empties it. The
    // reference outlives the local interface pointer and must not be kept across a session
    // restart.
    std::vector<std::string>& Log() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        return service->Log();
    }
    // Returns a copy of the log reduced to its signal entries, in the order they were logged. The
    // log also holds other kinds of entries, such as the "front " ones, which would upset exact
    // comparisons.
    std::vector<std::string> Signals() const {
        std::vector<std::string> result;
        for (const std::string& e : Log()) {
            // rfind with a start position of 0 can match at the beginning alone, which makes this
            // a test for the prefix.
            if (e.rfind("signal ", 0) == 0) result.push_back(e);
        }
        return result;
    }
    // Both answers are given on each call: Refuse(false, true) blocks the revert and lets saves
    // through, and Refuse(false, false) lifts the refusal again.
    void Refuse(bool save, bool revert) {
        InterfacePtr<ITestResponderControl> control(Session(), UseDefaultIID());
        control->SetRefuse(save, revert);
    }
    // Joins the name to the test's root folder without normalising it. Path("sub/../Report.pmh")
    // therefore keeps its detour, which the document identity tests need.
    std::string Path(const char* name) const { return (fRoot / name).string(); }

    // A new test item, made in a sequence of its own that is the test's set-up rather than a step
    // to undo: the history is cleared after it.
    UID NewItem(IDataBase* db, int32 number, const char* name) {
        // Declared outside the lambda and captured by reference, so the UID made inside the
        // sequence can be returned. A failed sequence is recorded by EXPECT_EQ but does not stop
        // the test.
        UID uid;
        EXPECT_EQ(InSequence([&] {
                      uid = db->NewUID(kTestItemBoss);
                      InterfacePtr<ITestData> data(db, uid, UseDefaultIID());
                      ITestData::Values v;
                      v.number = number;
                      v.name = PMString(name);
                      // The bounds follow from the number, so a test can predict them: number 7
                      // gives the rectangle 0, 0, 7, 14.
                      v.bounds = PMRect(0, 0, number, number * 2);
                      data->Set(v);
                  }),
                  kSuccess);
        // This drops the database's earlier steps as well as the set-up, so items are to be made
        // before the steps that a test means to undo.
        UndoManager::Clear(db);
        return uid;
    }
    // Gives -999 when the UID yields no ITestData. No test stores that number, so a vanished
    // object cannot be mistaken for one with an expected value.
    int32 NumberOf(IDataBase* db, UID uid) const {
        InterfacePtr<ITestData> data(db, uid, UseDefaultIID());
        return data ? data->Get().number : -999;
    }
    // Runs one command over all the given items. Inside an open sequence it becomes part of that
    // sequence, and on its own it is an undo step of its own. The error is returned rather than
    // checked here, because many tests expect the command to fail; with fail set, the command
    // reports failure and its change is taken back.
    ErrorCode SetNumber(IDataBase* db, std::vector<UID> uids, int32 number, bool fail = false) {
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kTestSetNumberCmdBoss));
        // The list is tied to one database, so all the UIDs passed in must come from db.
        UIDList list(db);
        for (UID uid : uids) list.Append(uid);
        cmd->SetItemList(list);
        InterfacePtr<ITestCmdData> data(cmd, UseDefaultIID());
        data->Set(number, fail);
        return CmdUtils::ProcessCommand(cmd);
    }
    // Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives
    // an empty string, not an error.
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(DocumentTest, SavedObjectsReopenEqualInAFreshSession) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Round Trip"));
    ASSERT_NE(doc, nullptr);
    IDataBase* db = doc->GetDocDataBase();
    const UID a = NewItem(db, 7, "first");
    // The name has characters outside ASCII, so the round trip also covers the text encoding.
    const UID b = NewItem(db, 9, "zweite Größe");
    const UID gap = NewItem(db, 1, "deleted");
    ASSERT_EQ(InSequence([&] { db->DeleteUID(gap); }), kSuccess);  // a gap in the UIDs must survive
    // Taken after the deletion, so the list lacks the UID of gap. The reopened database must give
    // the same list, with nothing renumbered to close the hole.
    const std::vector<UID> uids = db->GetAllUIDs();
    EXPECT_TRUE(db->IsModified());
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("trip.pmd")), kSuccess);
    EXPECT_FALSE(db->IsModified());

    // From here on doc and db are not used any more. The UIDs, held as plain values, identify the
    // objects in the new session.
    RestartSession();
    // Starts as a failure so that the check below passes only if OpenDocument really sets it.
    ErrorCode err = kFailure;
    IDocument* reopened = DocumentManager::OpenDocument(Path("trip.pmd"), &err);
    ASSERT_EQ(err, kSuccess);
    ASSERT_NE(reopened, nullptr);
    IDataBase* db2 = reopened->GetDocDataBase();
    EXPECT_EQ(reopened->GetName().GetUTF8String(), "trip");  // named by its file
    EXPECT_EQ(reopened->GetFilePath(), Path("trip.pmd"));
    EXPECT_EQ(db2->GetAllUIDs(), uids);
    EXPECT_EQ(db2->GetClass(a), kTestItemBoss);
    InterfacePtr<ITestData> first(db2, a, UseDefaultIID());
    InterfacePtr<ITestData> second(db2, b, UseDefaultIID());
    EXPECT_EQ(first->Get().number, 7);
    EXPECT_EQ(first->Get().bounds, PMRect(0, 0, 7, 14));
    EXPECT_EQ(second->Get().name.GetUTF8String(), "zweite Größe");
    // Checked before the next item is made, since making one changes the database. Opening and
    // reading alone must not count as an edit.
    EXPECT_FALSE(db2->IsModified());
    // A new object after reopening does not reuse a saved UID.
    EXPECT_GT(NewItem(db2, 0, "new").Get(), uids.back().Get());
}

TEST_F(DocumentTest, SignalsArriveInOrderDuringNewOpenSaveAndClose) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Sig"));
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("Signals.pmd")), kSuccess);
    ASSERT_EQ(DocumentManager::SaveDocument(doc), kSuccess);
    ASSERT_EQ(DocumentManager::CloseDocument(doc), kSuccess);
    // The error argument is optional; here the returned pointer alone tells whether the open
    // succeeded.
    ASSERT_NE(DocumentManager::OpenDocument(Path("Signals.pmd")), nullptr);
    // The whole log is compared, twelve signals in all, so an extra or missing signal fails too.
    // The first signal of a new or open carries no name. In the save as, the signal before the
    // write still says Sig and the one after it says Signals, which pins down when the rename
    // happens.
    EXPECT_EQ(Signals(), (std::vector<std::string>{
                             "signal 3594", "signal 3595 Sig", "signal 3596 Sig",              // new
                             "signal 3602 Sig", "signal 3603 Signals",                         // save as renames
                             "signal 3600 Signals", "signal 3601 Signals",                     // save
                             "signal 3609 Signals", "signal 3610 Signals",                     // close
                             "signal 3597", "signal 3598 Signals", "signal 3599 Signals",      // open
                         }));
}

TEST_F(DocumentTest, ClosingMovesTheFrontToTheNewestOtherDocument) {
    IDocument* first = DocumentManager::NewDocument(PMString("One"));
    IDocument* second = DocumentManager::NewDocument(PMString("Two"));
    // A new document comes to the front by itself; nothing here sets it.
    EXPECT_EQ(DocumentManager::GetFrontDocument(), second);
    EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), 2);
    DocumentManager::CloseDocument(second);
    EXPECT_EQ(DocumentManager::GetFrontDocument(), first);
    DocumentManager::CloseDocument(first);
    // With the last document gone the front is null, so callers have to be ready for a null result
    // from GetFrontDocument.
    EXPECT_EQ(DocumentManager::GetFrontDocument(), nullptr);
    EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), 0);
}

TEST_F(DocumentTest, RefusedSaveLeavesTheFileUntouchedAndReportsIt) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Refuse"));
    IDataBase* db = doc->GetDocDataBase();
    const UID item = NewItem(db, 1, "x");
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("refuse.pmd")), kSuccess);
    const std::string before = ReadBytes(Path("refuse.pmd"));

    // Changes the item after the first save, so that a save that did write would give other bytes
    // than those in before, and so that the document has something unsaved to keep.
    ASSERT_EQ(SetNumber(db, {item}, 2), kSuccess);
    Refuse(true, false);
    // A refusal is reported as kCancel, which sets it apart from a write that was tried and
    // failed.
    EXPECT_EQ(DocumentManager::SaveDocument(doc), kCancel);
    EXPECT_EQ(DocumentManager::SaveAsDocument(doc, Path("other.pmd")), kCancel);
    EXPECT_EQ(ReadBytes(Path("refuse.pmd")), before);
    EXPECT_FALSE(std::filesystem::exists(Path("other.pmd")));
    // The refused save must not mark the change as saved, or it could be lost at closing without
    // notice.
    EXPECT_TRUE(db->IsModified());
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);  // the refusal was handled
    EXPECT_NE(DocumentManager::GetLastErrorText().find("refused"), std::string::npos);
    // An ASSERT rather than an EXPECT, because calling back() on an empty list is undefined.
    ASSERT_FALSE(AlertLog::Entries().empty());
    EXPECT_EQ(AlertLog::Entries().back().text, "The test responder refuses.");
    // No after-save signal for a refused save.
    EXPECT_EQ(Signals().back(), "signal 3602 refuse");
}

TEST_F(DocumentTest, RevertReadsTheFileAgainUnlessRefused) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Rev"));
    IDataBase* db = doc->GetDocDataBase();
    const UID item = NewItem(db, 5, "r");
    // The document has never been saved, so there is no file to read again, and this has an error
    // code of its own.
    EXPECT_EQ(DocumentManager::RevertDocument(doc), kNoFileError);
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("rev.pmd")), kSuccess);
    ASSERT_EQ(SetNumber(db, {item}, 50), kSuccess);
    // Made after the save and so absent from the file. The revert must remove it as well as
    // restore the changed number.
    const UID extra = NewItem(db, 6, "added after saving");

    Refuse(false, true);
    EXPECT_EQ(DocumentManager::RevertDocument(doc), kCancel);
    // The refused revert leaves the unsaved 50 alone; the file still holds 5.
    EXPECT_EQ(NumberOf(db, item), 50);
    Refuse(false, false);
    ASSERT_EQ(DocumentManager::RevertDocument(doc), kSuccess);
    // The database object survives the revert, so db stays usable. The document is fetched again
    // through the front document or the database instead of through the old doc pointer.
    EXPECT_EQ(DocumentManager::GetFrontDocument()->GetDocDataBase(), db);  // the same database
    // The item was saved with 5 and then set to 50, so 5 can come only from the file.
    EXPECT_EQ(NumberOf(db, item), 5);
    EXPECT_FALSE(db->IsValidUID(extra));
    EXPECT_FALSE(db->IsModified());
    EXPECT_FALSE(UndoManager::CanUndo(db));
}

TEST_F(DocumentTest, RevertTakesTheFileAsItWasChecked) {
    // A responder that overwrites the file while the revert runs cannot leave the document
    // half-read: the revert reads the bytes it checked.
    IDocument* doc = DocumentManager::NewDocument(PMString("Rev"));
    IDataBase* db = doc->GetDocDataBase();
    const UID item = NewItem(db, 5, "r");
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("rev.pmd")), kSuccess);
    ASSERT_EQ(SetNumber(db, {item}, 50), kSuccess);
    InterfacePtr<ITestResponderControl> control(Session(), UseDefaultIID());
    // From now on the test responder overwrites the document's file while a revert is under way.
    control->SetDamageFileDuringRevert(true);
    ASSERT_EQ(DocumentManager::RevertDocument(doc), kSuccess);
    control->SetDamageFileDuringRevert(false);
    // Proves that the file really was overwritten. Without this check the test would also pass if
    // the responder had done nothing.
    EXPECT_EQ(ReadBytes(Path("rev.pmd")), "not a document");
    EXPECT_EQ(DocumentManager::GetFrontDocument(), db->GetDocument());
    // The value from the save is back although the file on disk no longer holds it, so the revert
    // used the bytes it had read before the responder ran.
    EXPECT_EQ(NumberOf(db, item), 5);
    EXPECT_EQ(db->GetDocument()->GetFilePath(), Path("rev.pmd"));
}

TEST_F(DocumentTest, DamagedForeignAndMissingFilesOpenNothing) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Good"));
    NewItem(doc->GetDocDataBase(), 3, "payload");
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("good.pmd")), kSuccess);
    DocumentManager::CloseDocument(doc);
    std::string bytes = ReadBytes(Path("good.pmd"));

    // One bad file: its content, the error code that opening it must give, and words that the
    // message must contain.
    struct Case {
        const char* file;
        std::string content;
        ErrorCode expected;
        const char* words;
    };
    std::string flipped = bytes;
    // Flips a single bit in the middle byte, for example 0x41 to 0x01. Length and beginning stay
    // as they were, so nothing but a check of the content can notice it.
    flipped[bytes.size() / 2] ^= 0x40;
    // The first two files still begin like a document and count as damaged; the one cut short has
    // lost its last 9 bytes, so 500 bytes would become 491. The last two lack that beginning and
    // count as no document at all.
    const std::vector<Case> cases = {
        {"flipped.pmd", flipped, kDocumentDamagedError, "damaged"},
        {"short.pmd", bytes.substr(0, bytes.size() - 9), kDocumentDamagedError, "damaged"},
        {"foreign.pmd", "%PDF-1.4 not a document of ours", kNotAHostDocumentError, "not a document"},
        {"empty.pmd", "", kNotAHostDocumentError, "not a document"},
    };
    for (const Case& c : cases) {
        // The stream is a temporary that is closed at the end of this statement, so the content is
        // on disk before OpenDocument reads it.
        std::ofstream(Path(c.file), std::ios::binary) << c.content;
        // Starts as success, so an open that failed without setting the code would be noticed.
        ErrorCode err = kSuccess;
        EXPECT_EQ(DocumentManager::OpenDocument(Path(c.file), &err), nullptr) << c.file;
        EXPECT_EQ(err, c.expected) << c.file;
        EXPECT_NE(DocumentManager::GetLastErrorText().find(c.words), std::string::npos)
            << c.file << ": " << DocumentManager::GetLastErrorText();
    }
    ErrorCode err = kSuccess;
    EXPECT_EQ(DocumentManager::OpenDocument(Path("missing.pmd"), &err), nullptr);
    EXPECT_EQ(err, kFileNotFoundError);
    // The good document was closed before the loop, so any document counted here would have been
    // left behind by a failed open.
    EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), 0);
}

// A folder where a document file is expected, or a read that fails, is a failed open or revert
// with a message; it used to throw out of the host.
TEST_F(DocumentTest, AFolderOpensOrRevertsAsAFailureWithAMessage) {
    std::filesystem::create_directories(Path("folder.pmd"));
    ErrorCode err = kSuccess;
    EXPECT_EQ(DocumentManager::OpenDocument(Path("folder.pmd"), &err), nullptr);
    EXPECT_EQ(err, kIOError);
    EXPECT_NE(DocumentManager::GetLastErrorText().find("folder.pmd cannot be read: it is a folder"), std::string::npos)
        << DocumentManager::GetLastErrorText();
    EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), 0);
    std::ostringstream out;
    // The script must stop at the failing open. The echo after it shows this, because its text
    // would appear in the output if the script went on.
    EXPECT_NE(CommandFile::RunText("open \"" + Path("folder.pmd") + "\"\necho not reached\n", out), kSuccess);
    EXPECT_NE(out.str().find("it is a folder"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("not reached"), std::string::npos) << out.str();

    // The file of an open document turned into a folder: the revert fails and the document stays.
    IDocument* doc = DocumentManager::NewDocument(PMString("Kept"));
    IDataBase* db = doc->GetDocDataBase();
    const UID item = NewItem(db, 5, "kept");
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("kept.pmd")), kSuccess);
    ASSERT_EQ(SetNumber(db, {item}, 50), kSuccess);
    // The file has to go first, because a folder cannot be made under a name that a file still
    // holds. The open document keeps its path, which now leads to the folder.
    std::filesystem::remove(Path("kept.pmd"));
    std::filesystem::create_directories(Path("kept.pmd"));
    EXPECT_EQ(DocumentManager::RevertDocument(doc), kIOError);
    EXPECT_NE(DocumentManager::GetLastErrorText().find("kept.pmd cannot be read: it is a folder"), std::string::npos)
        << DocumentManager::GetLastErrorText();
    // The revert must find the folder out before it discards anything, so the unsaved 50 and the
    // modified state are both still there.
    EXPECT_EQ(NumberOf(db, item), 50);
    EXPECT_TRUE(db->IsModified());
    EXPECT_EQ(DocumentManager::GetFrontDocument(), doc);
}

// What is no regular file, or is larger than a document file may be, is refused by what the path
// names, before anything is read: a pipe would block the host and a device never ends.
TEST_F(DocumentTest, PipesDevicesAndOversizedFilesOpenAsFailuresWithoutBeingRead) {
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. A host
    // that tried it would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(Path("pipe.pmd").c_str(), 0600), 0);
    // The link itself is neither device nor file, so the check has to follow it and judge what it
    // leads to.
    std::filesystem::create_symlink("/dev/zero", Path("zero.pmd"));
    // Six bytes of text, which the next line extends with zeros to one byte over the limit:
    // 1073741825 against the 1073741824 named in the message.
    std::ofstream(Path("huge.pmd")) << "PMHDOC";
    std::filesystem::resize_file(Path("huge.pmd"), DocumentManager::kMaxFileBytes + 1);  // sparse: no disk used
    const struct {
        // A std::string and not a char pointer, because Path returns a temporary whose characters
        // would be gone after the initialisation.
        std::string path;
        const char* why;
    } cases[] = {
        {Path("pipe.pmd"), "pipe.pmd cannot be read: it is a pipe"},
        {"/dev/zero", "/dev/zero cannot be read: it is a device"},
        {Path("zero.pmd"), "zero.pmd cannot be read: it is a device"},
        {Path("huge.pmd"), "huge.pmd cannot be read: it is larger than 1073741824 bytes"},
    };
    for (const auto& c : cases) {
        // Adds the path to each failure message in this pass, since the cases share the same
        // checks.
        SCOPED_TRACE(c.path);
        ErrorCode err = kSuccess;
        EXPECT_EQ(DocumentManager::OpenDocument(c.path, &err), nullptr);
        EXPECT_EQ(err, kIOError);
        EXPECT_NE(DocumentManager::GetLastErrorText().find(c.why), std::string::npos)
            << DocumentManager::GetLastErrorText();
        EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), 0);
    }

    // The file of an open document replaced by a pipe: the revert fails and the document stays.
    IDocument* doc = DocumentManager::NewDocument(PMString("Kept"));
    IDataBase* db = doc->GetDocDataBase();
    const UID item = NewItem(db, 5, "kept");
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("kept.pmd")), kSuccess);
    ASSERT_EQ(SetNumber(db, {item}, 50), kSuccess);
    // mkfifo fails if the name exists, so the saved file is removed first.
    std::filesystem::remove(Path("kept.pmd"));
    ASSERT_EQ(::mkfifo(Path("kept.pmd").c_str(), 0600), 0);
    EXPECT_EQ(DocumentManager::RevertDocument(doc), kIOError);
    EXPECT_NE(DocumentManager::GetLastErrorText().find("it is a pipe"), std::string::npos)
        << DocumentManager::GetLastErrorText();
    EXPECT_EQ(NumberOf(db, item), 50);
}

TEST_F(DocumentTest, DocumentOfAPlugInThatIsNotLoadedIsRefusedClearly) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Needs plug-in"));
    NewItem(doc->GetDocDataBase(), 1, "x");
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("needs.pmd")), kSuccess);
    // Only the regular plug-in folder, without the test folder that PlugInFolders gives, so the
    // class of the saved item is unknown in the new session.
    const std::vector<std::string> none = {VRQ_PLUGINS_DIR};
    // Helpers that need the test plug-in, such as NewItem, Log and Refuse, are not used after this
    // restart.
    RestartSession(&none);
    ErrorCode err = kSuccess;
    EXPECT_EQ(DocumentManager::OpenDocument(Path("needs.pmd"), &err), nullptr);
    EXPECT_EQ(err, kMissingPlugInError);
    // The message must give the id in hexadecimal, so that a reader can tell what the document
    // needs.
    EXPECT_NE(DocumentManager::GetLastErrorText().find("0x7E0001"), std::string::npos)
        << DocumentManager::GetLastErrorText();
}

TEST_F(DocumentTest, SequenceEndingWithTheGlobalErrorLeavesTheDocumentAsItWas) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Seq"));
    IDataBase* db = doc->GetDocDataBase();
    const UID a = NewItem(db, 1, "a"), b = NewItem(db, 2, "b");
    // The UIDs before the sequence, compared at the end to show that the deletion and the creation
    // are both undone exactly.
    const std::vector<UID> before = db->GetAllUIDs();

    ICommandSequence* seq = CmdUtils::BeginCommandSequence();
    ASSERT_NE(seq, nullptr);
    seq->SetName(PMString("Doomed"));
    // The sequence makes one change of each kind, an edit, a deletion and a creation, as each must
    // be taken back in its own way.
    ASSERT_EQ(SetNumber(db, {a}, 10), kSuccess);
    db->DeleteUID(b);
    const UID created = db->NewUID(kTestItemBoss);
    // Set by hand, with no command failing. The global code alone decides that the sequence fails
    // when it ends.
    ErrorUtils::PMSetGlobalErrorCode(kFailure);
    // While the code is set, further commands refuse to run and nested sequences do not begin.
    EXPECT_EQ(SetNumber(db, {a}, 11), kFailure);
    EXPECT_EQ(CmdUtils::BeginCommandSequence(), nullptr);
    // Ending returns the error, takes the changes back and resets the global code, as the next
    // check shows. A caller that ignores the result would otherwise not learn that its work is
    // gone.
    EXPECT_EQ(CmdUtils::EndCommandSequence(seq), kFailure);

    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    EXPECT_EQ(NumberOf(db, a), 1);
    EXPECT_EQ(NumberOf(db, b), 2);
    EXPECT_FALSE(db->IsValidUID(created));
    EXPECT_EQ(db->GetAllUIDs(), before);
    // A sequence that was taken back leaves no step to undo.
    EXPECT_FALSE(UndoManager::CanUndo(db));
}

TEST_F(DocumentTest, FailingCommandRollsBackOnlyItselfInsideASequence) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Partial"));
    IDataBase* db = doc->GetDocDataBase();
    const UID a = NewItem(db, 1, "a"), b = NewItem(db, 2, "b");
    ICommandSequence* seq = CmdUtils::BeginCommandSequence();
    ASSERT_EQ(SetNumber(db, {a}, 10), kSuccess);
    // The failure stays in the global error code because a sequence is open. That is what makes
    // the whole sequence fail when it ends below.
    EXPECT_EQ(SetNumber(db, {b}, 20, true), kFailure);
    EXPECT_EQ(NumberOf(db, b), 2);   // the failing command's own change is gone at once
    EXPECT_EQ(NumberOf(db, a), 10);  // the earlier one stays until the sequence ends
    // No AbortCommandSequence is needed: with the error still set, ending takes back the 10 given
    // to a as well.
    CmdUtils::EndCommandSequence(seq);
    EXPECT_EQ(NumberOf(db, a), 1);

    // On its own, a failing command leaves neither its change nor the error behind.
    EXPECT_EQ(SetNumber(db, {a}, 30, true), kFailure);
    EXPECT_EQ(NumberOf(db, a), 1);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
}

// A sequence keeps one record of an object changed by many of its commands, and each command that
// fails still goes back to where it began: after commands that ran to success, after a nested
// command that ran to success inside one that then fails, and after a nested one that fails. The
// undo step takes everything back to before the sequence, the redo to its end.
TEST_F(DocumentTest, EachFailingCommandOfALongSequenceGoesBackToItsOwnStart) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Long"));
    IDataBase* db = doc->GetDocDataBase();
    const UID a = NewItem(db, 1, "a"), b = NewItem(db, 2, "b");
    // Runs a command on a that sets number and runs a nested command which sets nested; either of
    // the two can be told to fail. Returns the outer command's result.
    auto setNested = [&](int32 number, bool fails, int32 nested, bool nestedFails) {
        InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(kTestSetNumberCmdBoss));
        cmd->SetItemList(UIDList(UIDRef(db, a)));
        InterfacePtr<ITestCmdData> data(cmd, UseDefaultIID());
        data->Set(number, fails);
        data->SetNested(nested, nestedFails);
        const ErrorCode err = CmdUtils::ProcessCommand(cmd);
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);  // the sequence goes on, as a caller that handled it
        return err;
    };
    ICommandSequence* seq = CmdUtils::BeginCommandSequence();
    ASSERT_NE(seq, nullptr);
    seq->SetName(PMString("Long"));
    // 39 commands on the same object, leaving a at 40. The failing commands below must return to
    // this running value and not to the 1 from before the sequence.
    for (int32 n = 2; n <= 40; ++n) ASSERT_EQ(SetNumber(db, {a}, n), kSuccess);
    ASSERT_EQ(SetNumber(db, {b}, 20), kSuccess);

    EXPECT_EQ(setNested(50, true, 51, false), kFailure);
    EXPECT_EQ(NumberOf(db, a), 40) << "the outer command and the nested one it ran are taken back";
    // The result is 61 and not 60, so the nested command sets its number after the outer one has
    // set its own.
    EXPECT_EQ(setNested(60, false, 61, false), kSuccess);
    EXPECT_EQ(NumberOf(db, a), 61);
    EXPECT_EQ(setNested(70, false, 71, true), kFailure);
    EXPECT_EQ(NumberOf(db, a), 61) << "a nested failure fails the command that ran it";
    // One failing command on two objects with different histories in the sequence: a must go back
    // to 61 and b to 20.
    EXPECT_EQ(SetNumber(db, {a, b}, 80, true), kFailure);
    // SetNumber does not reset the code as setNested does. Left set, it would make the next
    // command refuse to run and the sequence fail.
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    EXPECT_EQ(NumberOf(db, a), 61);
    EXPECT_EQ(NumberOf(db, b), 20);
    ASSERT_EQ(SetNumber(db, {a}, 90), kSuccess);
    ASSERT_EQ(CmdUtils::EndCommandSequence(seq), kSuccess);

    // All the successful commands form one step under the sequence's name, and the failed ones
    // leave no step.
    ASSERT_EQ(UndoManager::UndoNames(db), std::vector<PMString>{PMString("Long")});
    ASSERT_EQ(UndoManager::Undo(db), kSuccess);
    // Undo skips all the values in between: a goes from 90 to 1 and b from 20 to 2. The redo
    // brings 90 and 20 back in one go.
    EXPECT_EQ(NumberOf(db, a), 1);
    EXPECT_EQ(NumberOf(db, b), 2);
    ASSERT_EQ(UndoManager::Redo(db), kSuccess);
    EXPECT_EQ(NumberOf(db, a), 90);
    EXPECT_EQ(NumberOf(db, b), 20);
}

// A document closed while a sequence that changed it is open leaves the sequence's other changes
// to end as the sequence ends, kept or taken back, and nothing of the closed one behind.
TEST_F(DocumentTest, DocumentClosedInsideASequenceLeavesItsOwnChangesOut) {
    // The same steps run twice, once with the sequence ended and once with it aborted, because
    // each way handles the recorded changes differently.
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "sequence fails" : "sequence ends well");
        IDocument* kept = DocumentManager::NewDocument(PMString("Kept"));
        IDataBase* keptDB = kept->GetDocDataBase();
        const UID a = NewItem(keptDB, 1, "a");
        IDocument* closed = DocumentManager::NewDocument(PMString("Closed"));
        IDataBase* closedDB = closed->GetDocDataBase();
        const UID b = NewItem(closedDB, 2, "b");

        ICommandSequence* seq = CmdUtils::BeginCommandSequence();
        ASSERT_NE(seq, nullptr);
        seq->SetName(PMString("Change And Close"));
        // Both documents are changed in the one sequence, the one to be closed first, so the
        // sequence holds changes for each when the close comes.
        ASSERT_EQ(SetNumber(closedDB, {b}, 20), kSuccess);
        ASSERT_EQ(SetNumber(keptDB, {a}, 10), kSuccess);
        // After this closedDB and b must not be used. The sequence is still open and has to end
        // without touching that database either.
        ASSERT_EQ(DocumentManager::CloseDocument(closed), kSuccess);
        if (fail) {
            CmdUtils::AbortCommandSequence(seq);
        } else {
            EXPECT_EQ(CmdUtils::EndCommandSequence(seq), kSuccess);
        }
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
        // The change to the kept document goes by the sequence's outcome alone: 10 if it ended
        // well, 1 if it was aborted.
        EXPECT_EQ(NumberOf(keptDB, a), fail ? 1 : 10);
        EXPECT_EQ(UndoManager::CanUndo(keptDB), !fail);
        // Closed so that the next pass starts without documents from this one.
        ASSERT_EQ(DocumentManager::CloseDocument(kept), kSuccess);
    }
}

TEST_F(DocumentTest, UndoAndRedoOfSequencesAreExact) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Undo"));
    IDataBase* db = doc->GetDocDataBase();
    const UID a = NewItem(db, 1, "a");
    // Taken before the sequence creates another item, to show later that undoing also removes it.
    const std::vector<UID> start = db->GetAllUIDs();

    ICommandSequence* seq = CmdUtils::BeginCommandSequence();
    seq->SetName(PMString("Step One"));
    ASSERT_EQ(SetNumber(db, {a}, 2), kSuccess);
    ASSERT_EQ(SetNumber(db, {a}, 3), kSuccess);  // same object twice: one snapshot
    // Made inside the sequence, so undoing Step One must remove this object and redoing it must
    // bring it back under the same UID.
    const UID made = db->NewUID(kTestItemBoss);
    ASSERT_EQ(CmdUtils::EndCommandSequence(seq), kSuccess);
    ASSERT_EQ(SetNumber(db, {a, made}, 4), kSuccess);  // a standalone command is its own step

    // The names come newest first. The standalone command was given no name by this test and
    // appears under its own, Set Number.
    EXPECT_EQ(UndoManager::UndoNames(db), (std::vector<PMString>{PMString("Set Number"), PMString("Step One")}));
    ASSERT_EQ(UndoManager::Undo(db), kSuccess);
    EXPECT_EQ(NumberOf(db, a), 3);
    // Undoing the standalone command takes the new item from 4 back to 0, its number when made.
    // The item itself stays, since Step One created it.
    EXPECT_EQ(NumberOf(db, made), 0);
    ASSERT_EQ(UndoManager::Undo(db), kSuccess);
    EXPECT_EQ(NumberOf(db, a), 1);
    EXPECT_EQ(db->GetAllUIDs(), start);
    EXPECT_FALSE(UndoManager::CanUndo(db));

    ASSERT_EQ(UndoManager::Redo(db), kSuccess);
    EXPECT_EQ(NumberOf(db, a), 3);
    // The UID must be the same one as before, or the next redo could not find its object to set it
    // to 4.
    EXPECT_TRUE(db->IsValidUID(made));
    ASSERT_EQ(UndoManager::Redo(db), kSuccess);
    EXPECT_EQ(NumberOf(db, made), 4);
    EXPECT_FALSE(UndoManager::CanRedo(db));
    // A new step after an undo drops what could be redone.
    UndoManager::Undo(db);
    ASSERT_EQ(SetNumber(db, {a}, 8), kSuccess);
    EXPECT_FALSE(UndoManager::CanRedo(db));
}

TEST_F(DocumentTest, UndoToANameUndoesBackToItsNewestStep) {
    IDocument* doc = DocumentManager::NewDocument(PMString("UndoTo"));
    IDataBase* db = doc->GetDocDataBase();
    const UID a = NewItem(db, 0, "a");
    // After the steps a is 1, 2, 3, 4 and 5 in turn. The name Mark occurs twice so that the test
    // can tell which one is chosen.
    const char* names[] = {"Mark", "Other", "Mark", "Other", "Last"};
    int32 value = 0;
    for (const char* name : names) {
        ICommandSequence* seq = CmdUtils::BeginCommandSequence();
        seq->SetName(PMString(name));
        SetNumber(db, {a}, ++value);
        CmdUtils::EndCommandSequence(seq);
    }
    // An unknown name undoes nothing and returns 0, instead of undoing everything in search of it.
    EXPECT_EQ(UndoManager::UndoTo(db, PMString("Nothing")), 0);
    EXPECT_EQ(NumberOf(db, a), 5);
    EXPECT_EQ(UndoManager::UndoTo(db, PMString("Mark")), 3);  // Last, Other, and the newer Mark
    // The newer Mark set 3 and is undone too, which leaves the 2 of the first Other.
    EXPECT_EQ(NumberOf(db, a), 2);
    // The three undone steps are still there to redo; an undo to a name throws nothing away.
    EXPECT_EQ(UndoManager::RedoNames(db).size(), 3u);
}

// An observer as a plain object: the subject only ever calls Update on it.
class FrontWatcher : public IObserver {
public:
    // The watcher lives on the test's stack, so it hands out no interfaces and ignores reference
    // counts. It must be detached before it goes out of scope, or the subject would be left with a
    // dangling pointer.
    IPMUnknown* QueryInterface(InterfaceID) const override { return nullptr; }
    void AddRef() const override {}
    void Release() const override {}
    // The meaning of changedBy depends on the message, so change and protocol are checked before
    // the cast to IDataBase. The pointer is null when no document is in front.
    void Update(ClassID change, ISubject*, ProtocolID protocol, void* changedBy) override {
        if (change == kFrontDocumentChangedMessage && protocol == IID_IDOCUMENTLIST_PROTOCOL) {
            fronts.push_back(static_cast<IDataBase*>(changedBy));
        }
    }
    // The databases in the order they came to the front. They are compared by address and never
    // dereferenced, so entries for closed documents do no harm.
    std::vector<IDataBase*> fronts;
};

TEST_F(DocumentTest, DocumentListTellsObserversWhenTheFrontDocumentChanges) {
    FrontWatcher watcher;
    InterfacePtr<ISubject> subject(DocumentManager::GetDocumentList(), IID_IDOCUMENTLISTSUBJECT);
    ASSERT_TRUE(subject);
    // Attached before the first document exists, so that its coming to the front is recorded too.
    subject->AttachObserver(&watcher, IID_IDOCUMENTLIST_PROTOCOL, IID_IOBSERVER);
    IDocument* one = DocumentManager::NewDocument(PMString("One"));
    IDocument* two = DocumentManager::NewDocument(PMString("Two"));
    IDataBase* dbOne = one->GetDocDataBase();
    IDataBase* dbTwo = two->GetDocDataBase();
    DocumentManager::SetFrontDocument(one);
    DocumentManager::SetFrontDocument(one);  // no change, no notice
    DocumentManager::CloseDocument(one);     // the front moves to Two
    DocumentManager::CloseDocument(two);     // and then to nothing
    subject->DetachObserver(&watcher, IID_IDOCUMENTLIST_PROTOCOL, IID_IOBSERVER);
    // In order: One is made, Two is made, One is brought forward, One is closed and Two follows,
    // Two is closed and nothing is left. The repeated SetFrontDocument adds no entry.
    EXPECT_EQ(watcher.fronts, (std::vector<IDataBase*>{dbOne, dbTwo, dbOne, dbTwo, nullptr}));
}

// Counts commands and, when told to, does their work instead of them.
class TakeOver : public ICommandInterceptor {
public:
    // Called before and after a command's work. The answer before it decides: kHandled makes the
    // host skip the command's own Do, while kNotHandled lets it run. The call after it is just
    // counted.
    Result InterceptCommand(ICommand* cmd, Phase phase) override {
        if (phase == kAfterDo) {
            ++after;
            return kNotHandled;
        }
        ++before;
        if (!handle) return kNotHandled;
        cmd->SetName(PMString("Taken Over"));
        return kHandled;
    }
    int32 before = 0, after = 0;
    bool handle = false;
};

TEST_F(DocumentTest, InterceptorsSeeCommandsAndMayReplaceThem) {
    IDocument* doc = DocumentManager::NewDocument(PMString("Intercept"));
    IDataBase* db = doc->GetDocDataBase();
    const UID a = NewItem(db, 1, "a");
    TakeOver interceptor;
    // The interceptor is a local object, so it has to be removed again before the test ends.
    // Installing it after NewItem keeps the set-up out of the counts.
    CmdUtils::InstallInterceptor(&interceptor);
    ASSERT_EQ(SetNumber(db, {a}, 2), kSuccess);
    EXPECT_EQ(NumberOf(db, a), 2);
    interceptor.handle = true;
    ASSERT_EQ(SetNumber(db, {a}, 3), kSuccess);
    EXPECT_EQ(NumberOf(db, a), 2);  // the command's own Do did not run
    CmdUtils::RemoveInterceptor(&interceptor);
    ASSERT_EQ(SetNumber(db, {a}, 4), kSuccess);
    // Two of the three commands are counted, those with 2 and 3; the one with 4 ran after the
    // removal.
    EXPECT_EQ(interceptor.before, 2);
    // The after phase also comes for the command that was taken over, so both counts agree.
    EXPECT_EQ(interceptor.after, 2);
    EXPECT_EQ(NumberOf(db, a), 4);
}

TEST_F(DocumentTest, CommandFileBuildsSavesAndReopensDocuments) {
    std::ostringstream out;
    const std::string script = "new-document Scripted\n"
                               "save-as \"" + Path("scripted.pmd") + "\"\n"
                               "close\n"
                               "open \"" + Path("scripted.pmd") + "\"\n"
                               "print-documents\n"
                               "close all\n"
                               "open \"" + Path("nothing-here.pmd") + "\"\n";
    EXPECT_NE(CommandFile::RunText(script, out), kSuccess);
    EXPECT_NE(out.str().find("0: scripted (front)"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("cannot be opened"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("line 7"), std::string::npos) << out.str();
}

// --- Document identity: one document per file, named by its file ----------------------------

TEST_F(DocumentTest, OpeningAnOpenFileFrontsItsDocumentAndOpensNothing) {
    IDocument* report = DocumentManager::NewDocument();
    ASSERT_EQ(DocumentManager::SaveAsDocument(report, Path("Report.pmh")), kSuccess);
    // Comes to the front when made, so the first open below has to change the front document.
    IDocument* other = DocumentManager::NewDocument();
    std::filesystem::create_directories(fRoot / "sub");
    std::filesystem::create_symlink(fRoot / "Report.pmh", fRoot / "sub" / "link.pmh");
    FrontWatcher watcher;
    InterfacePtr<ISubject> subject(DocumentManager::GetDocumentList(), IID_IDOCUMENTLISTSUBJECT);
    subject->AttachObserver(&watcher, IID_IDOCUMENTLIST_PROTOCOL, IID_IOBSERVER);
    // Drops the signals from making and saving, so that any signal found later comes from the
    // opens.
    Log().clear();

    // The same file under other spellings: a detour through a folder, a symbolic link.
    for (const std::string& path : {Path("sub/../Report.pmh"), Path("sub/link.pmh"), Path("Report.pmh")}) {
        ErrorCode err = kFailure;
        EXPECT_EQ(DocumentManager::OpenDocument(path, &err), report) << path;
        EXPECT_EQ(err, kSuccess);
        EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), 2) << path;
        EXPECT_EQ(DocumentManager::GetFrontDocument(), report) << path;
    }
    subject->DetachObserver(&watcher, IID_IDOCUMENTLIST_PROTOCOL, IID_IOBSERVER);
    // One notice: the document was front after the first open already.
    EXPECT_EQ(watcher.fronts, std::vector<IDataBase*>{report->GetDocDataBase()});
    EXPECT_TRUE(Signals().empty());  // nothing was opened
    // Opening through the link does not change the stored path to that of the link.
    EXPECT_EQ(report->GetFilePath(), Path("Report.pmh"));
    EXPECT_NE(other, report);
}

TEST_F(DocumentTest, SavingOverTheFileOfAnotherOpenDocumentIsRefused) {
    IDocument* first = DocumentManager::NewDocument();
    ASSERT_EQ(DocumentManager::SaveAsDocument(first, Path("first.pmh")), kSuccess);
    const std::string before = ReadBytes(Path("first.pmh"));
    IDocument* second = DocumentManager::NewDocument();

    // Replacing the file would leave first tied to content that is not its own. The message names
    // the document that holds the file.
    EXPECT_EQ(DocumentManager::SaveAsDocument(second, Path("first.pmh")), kFailure);
    EXPECT_NE(DocumentManager::GetLastErrorText().find("belongs to the open document \"first\""), std::string::npos)
        << DocumentManager::GetLastErrorText();
    // A copy is refused in the same way, and the other spelling shows that the files are compared
    // and not the text of the paths.
    EXPECT_EQ(DocumentManager::SaveACopy(second, Path("./first.pmh")), kFailure);
    EXPECT_EQ(ReadBytes(Path("first.pmh")), before);
    // The refused save left second as it was: without a file and with the name it got as the
    // second unnamed document of the session.
    EXPECT_EQ(second->GetFilePath(), "");
    EXPECT_EQ(second->GetName().GetUTF8String(), "Doc2");
    EXPECT_TRUE(Signals().back().rfind("signal 3596", 0) == 0);  // no save signal was sent

    // A document may save over its own file, and once the other one is closed, over its file.
    EXPECT_EQ(DocumentManager::SaveAsDocument(first, Path("first.pmh")), kSuccess);
    ASSERT_EQ(DocumentManager::CloseDocument(first), kSuccess);
    EXPECT_EQ(DocumentManager::SaveAsDocument(second, Path("first.pmh")), kSuccess);
}

TEST_F(DocumentTest, ADocumentIsNamedByItsFile) {
    IDocument* doc = DocumentManager::NewDocument();
    EXPECT_EQ(doc->GetName().GetUTF8String(), "Doc1");
    EXPECT_EQ(DocumentManager::NewDocument()->GetName().GetUTF8String(), "Doc2");
    EXPECT_EQ(DocumentManager::NewDocument(PMString("Named"))->GetName().GetUTF8String(), "Named");

    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("Report.pmh")), kSuccess);
    EXPECT_EQ(doc->GetName().GetUTF8String(), "Report");
    EXPECT_FALSE(doc->GetDocDataBase()->IsModified());  // following the file is no edit
    ASSERT_EQ(DocumentManager::SaveACopy(doc, Path("Backup.pmh")), kSuccess);
    EXPECT_EQ(doc->GetName().GetUTF8String(), "Report");  // a copy does not rename
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("Report.v2.pmh")), kSuccess);
    EXPECT_EQ(doc->GetName().GetUTF8String(), "Report.v2");  // only the last extension goes
    // A save as that cannot write keeps the document's file and name.
    EXPECT_NE(DocumentManager::SaveAsDocument(doc, Path("no folder/Other.pmh")), kSuccess);
    EXPECT_EQ(doc->GetName().GetUTF8String(), "Report.v2");
    EXPECT_EQ(doc->GetFilePath(), Path("Report.v2.pmh"));
    // Fetched before the revert, because afterwards the document is reached through its database.
    IDataBase* db = doc->GetDocDataBase();
    ASSERT_EQ(DocumentManager::RevertDocument(doc), kSuccess);
    EXPECT_EQ(db->GetDocument()->GetName().GetUTF8String(), "Report.v2");  // not "Report", stored in the file

    ErrorCode err = kFailure;
    // The copy was written while the document was named Report, yet it opens as Backup, because
    // the file name decides.
    IDocument* backup = DocumentManager::OpenDocument(Path("Backup.pmh"), &err);
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(backup->GetName().GetUTF8String(), "Backup");

    // The numbering starts again with the next session.
    RestartSession();
    EXPECT_EQ(DocumentManager::NewDocument()->GetName().GetUTF8String(), "Doc1");
}

TEST_F(DocumentTest, AResponderWatchingFromTheAfterSignalHearsTheDocumentComeToFront) {
    InterfacePtr<ITestResponderControl> control(Session(), UseDefaultIID());
    // Makes the responder log the document that comes to the front as a "front " entry, from the
    // after signal on.
    control->SetWatchFront(true);
    IDocument* doc = DocumentManager::NewDocument();
    ASSERT_EQ(DocumentManager::SaveAsDocument(doc, Path("Watched.pmh")), kSuccess);
    ASSERT_EQ(DocumentManager::CloseDocument(doc), kSuccess);
    ASSERT_NE(DocumentManager::OpenDocument(Path("Watched.pmh")), nullptr);
    DocumentManager::NewDocument();
    std::vector<std::string> log;
    // Signals and front notices go into one list in logged order, because their order relative to
    // each other is what this test is about.
    for (const std::string& e : Log()) {
        if (e.rfind("signal ", 0) == 0 || e.rfind("front ", 0) == 0) log.push_back(e);
    }
    // For new and open, the front changes after the last signal, so a responder that starts
    // watching in that signal still hears it. On closing, the front changes between the two
    // signals, and a save as does not touch it.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "signal 3594", "signal 3595 Doc1", "signal 3596 Doc1", "front Doc1",            // new
                       "signal 3602 Doc1", "signal 3603 Watched",                                      // save as
                       "signal 3609 Watched", "front none", "signal 3610 Watched",                     // close
                       "signal 3597", "signal 3598 Watched", "signal 3599 Watched", "front Watched",  // open
                       "signal 3594", "signal 3595 Doc2", "signal 3596 Doc2", "front Doc2",            // new
                   }));
}

TEST_F(DocumentTest, CommandFileListsDocumentsByTheirFiles) {
    std::ostringstream out;
    const std::string report = Path("Report.pmh");
    const std::string script = "new-document\n"
                               "new-document\n"
                               "print-document-list\n"
                               "expect \"* Doc2\"\n"
                               "front 0\n"
                               "save-as \"" + report + "\"\n"
                               "print-document-list\n"
                               "expect \"* Report\"\n"
                               "expect \"  Doc2\"\n"
                               "open \"" + report + "\"\n"
                               "front 1\n"
                               "open \"" + report + "\"\n"
                               "print-document-list\n"
                               "expect \"* Report\"\n"
                               "front 1\n"
                               "save-as \"" + report + "\"\n";
    EXPECT_NE(CommandFile::RunText(script, out), kSuccess);
    // The front document is marked with a star and the others are indented by two spaces, so the
    // names line up.
    EXPECT_NE(out.str().find("* Report\n  Doc2\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("belongs to the open document \"Report\""), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("stopped at line 16"), std::string::npos) << out.str();
    // Still two documents: neither open added one, and the failed script closed none.
    EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), 2);
}

}  // namespace
