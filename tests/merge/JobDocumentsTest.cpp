// The job documents of module-requested runs over documents as the host holds them: the document
// saved for a requester, its job copy in "TempFiles", opened (without a window as the preferences
// ask) and closed again, the source document opened again, and each failure told to the requester
// with -1 and answered with its code. The requester's completion for a success comes from the
// document watch when the host has done the operation; the operations send it themselves only
// where no host signal will come.
#include "JobRunFixture.h"

#include "BuildTables.h"
#include "EngineState.h"
#include "ILayoutView.h"
#include "JobDocuments.h"
#include "MainPrefsBlock.h"
#include "MergeRunState.h"
#include "ModuleRouter.h"
#include "PluginFolders.h"
#include "RequestRecords.h"
#include "RequesterBookkeeping.h"
#include "RequestSender.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const int32 kSender = static_cast<int32>(kCodexaModuleCode);

using request_sender::RefOf;

class JobDocumentsTest : public JobRunFixture {
protected:
    void SetUp() override {
        JobRunFixture::SetUp();
        MainPrefs.Set(kPrefOpenJobDocuments, uint8(1));
        gEngineState.RequestRunActive = 0;
        fs::create_directories(fRoot / "jobs");
        fSource = (fRoot / "jobs" / "Flyer.pmd").string();
        ASSERT_EQ(GetPluginDataFolder(fTempFiles, kTempFilesFolderName), 0);
    }
    void TearDown() override {
        gEngineState.RequestRunActive = 0;
        JobRunFixture::TearDown();
    }
    // The completions the sender has been sent, as their status words.
    std::vector<int32> Completions() {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        const size_t count = size_t(std::count_if(service->Log().begin(), service->Log().end(), [](const std::string& line) {
            return line.rfind("AQMw request 402 ", 0) == 0;
        }));
        while (fStatuses.size() < count) fStatuses.push_back(RecordBytes::Get<int32>(GetRequesterNotice(), RequesterNotice::kStatus));
        return fStatuses;
    }
    void Ask(int32 opcode) {
        (void)Completions();  // statuses of earlier completions are read before the notice is reused
        NoteRequester(kSender, opcode);
    }
    std::string fSource;
    std::string fTempFiles;
    std::vector<int32> fStatuses;
};

}  // namespace

// A saved document through the whole round: saved for the requester (nothing to save: told at
// once), its job copy saved into "TempFiles" (the document now is the job document), closed, opened
// again without a window (a second open only tells the requester), closed, and the source document
// opened again with the window it had.
TEST_F(JobDocumentsTest, ASavedDocumentGoesThroughItsJobCopyAndBack) {
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, fSource), kSuccess);
    IDocument* other = DocumentManager::NewDocument(PMString("Other"));
    DocumentManager::SetFrontDocument(fDoc);

    Ask(533);
    EXPECT_EQ(SaveDocumentForRequest(fDoc, 0), 0);
    EXPECT_EQ(Completions(), std::vector<int32>{0}) << "nothing to save: no save signal will come";
    EXPECT_EQ(GetSourceDocumentFile(), fSource);

    Ask(530);
    EXPECT_EQ(SaveJobCopyForRequest(fDoc, 0, 0), 0);
    const std::string jobFile = fTempFiles + "/Flyer.pmd";
    EXPECT_EQ(GetJobDocumentFile(), jobFile);
    EXPECT_EQ(fDoc->GetFilePath(), jobFile);
    EXPECT_TRUE(fs::exists(jobFile));
    EXPECT_TRUE(HasJobCopy());
    EXPECT_EQ(GetJobDocument(), RefOf(fDoc));
    EXPECT_EQ(GetPendingRequesterCode(), kSender) << "the document watch tells of the save";
    ResetRequesterBookkeeping();

    UIDRef closed = RefOf(fDoc);
    EXPECT_EQ(CloseJobDocument(&closed, 0), 0);
    EXPECT_FALSE(closed.GetDataBase());
    EXPECT_FALSE(GetJobDocument().GetDataBase());
    EXPECT_EQ(DocumentManager::FindDocumentByFile(jobFile), nullptr);
    fDoc = nullptr;

    UIDRef job;
    EXPECT_EQ(OpenJobDocumentForRequest(&job, 0), 0);
    IDocument* opened = job.GetDataBase() ? DocumentManager::FindDocument(job.GetDataBase()) : nullptr;
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetFilePath(), jobFile);
    EXPECT_EQ(GetJobDocument(), job);
    EXPECT_EQ(LayoutViews::GetView(job.GetDataBase()), nullptr) << "the preferences open job documents without a window";
    EXPECT_EQ(DocumentManager::GetFrontDocument(), other);

    Ask(531);
    UIDRef again;
    EXPECT_EQ(OpenJobDocument(&again, 0), 0);
    EXPECT_EQ(Completions().back(), 0);
    EXPECT_FALSE(again.GetDataBase()) << "a second open opens nothing";
    EXPECT_EQ(GetJobDocument(), job);

    EXPECT_EQ(CloseJobDocument(nullptr, 0), 0);
    EXPECT_EQ(DocumentManager::FindDocumentByFile(jobFile), nullptr);
    Ask(532);
    UIDRef none = job;
    EXPECT_EQ(CloseJobDocument(&none, 0), 0);
    EXPECT_FALSE(none.GetDataBase());
    EXPECT_EQ(Completions().back(), 0) << "nothing to close is told at once";

    UIDRef source;
    EXPECT_EQ(OpenDocumentForRequest(&source, 0), 0);
    ASSERT_TRUE(source.GetDataBase());
    EXPECT_EQ(DocumentManager::FindDocument(source.GetDataBase())->GetFilePath(), fSource);
    EXPECT_NE(LayoutViews::GetView(source.GetDataBase()), nullptr) << "the saved document had a window";
}

// With the preference off the job document opens in a window and comes to front; in a
// module-requested run the document is saved to its own file even without changes.
TEST_F(JobDocumentsTest, AJobDocumentOpensInAWindowWhenThePreferencesSaySo) {
    MainPrefs.Set(kPrefOpenJobDocuments, uint8(0));
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, fSource), kSuccess);
    gEngineState.RequestRunActive = 1;
    const auto before = fs::last_write_time(fSource);
    fs::last_write_time(fSource, before - std::chrono::hours(1));
    EXPECT_EQ(SaveDocumentForRequest(fDoc, 0), 0);
    EXPECT_GT(fs::last_write_time(fSource), before - std::chrono::hours(1)) << "saved to its own file";
    ASSERT_EQ(SaveJobDocumentCopy(fDoc, 0), 0);
    ASSERT_EQ(CloseJobDocument(nullptr, 0), 0);
    UIDRef job;
    ASSERT_EQ(OpenJobDocument(&job, 0), 0);
    ASSERT_TRUE(job.GetDataBase());
    EXPECT_NE(LayoutViews::GetView(job.GetDataBase()), nullptr);
    EXPECT_EQ(DocumentManager::GetFrontDocument(), DocumentManager::FindDocument(job.GetDataBase()));
}

// Each failure tells the requester -1 before its code goes back; nothing is left half done. A
// document with changes that cannot be saved (it has no file) is no success: -1 and 320.
TEST_F(JobDocumentsTest, FailuresTellTheRequesterMinusOneAndAnswerTheirCode) {
    IDocument* unsaved = DocumentManager::NewDocument(PMString("Unsaved"));
    ASSERT_EQ(InSequence([&] { (void)LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(unsaved->GetDocDataBase(), 0),
                                                              PMRect(0, 0, 10, 10)); }),
              kSuccess);
    ASSERT_TRUE(unsaved->GetDocDataBase()->IsModified());
    UIDRef out;

    Ask(533);
    EXPECT_EQ(SaveDocumentForRequest(unsaved, 0), kSaveForRequestFailed);
    EXPECT_EQ(Completions().back(), -1);
    EXPECT_TRUE(GetSourceDocumentFile().empty());

    Ask(533);
    EXPECT_EQ(SaveDocumentForRequest(nullptr, 0), kSaveForRequestFailed);
    EXPECT_EQ(Completions().back(), -1);

    Ask(530);
    EXPECT_EQ(SaveJobCopyForRequest(unsaved, 0, 0), kJobCopyNotSaved);
    EXPECT_EQ(Completions().back(), -1);
    EXPECT_FALSE(HasJobCopy());
    EXPECT_TRUE(unsaved->GetFilePath().empty());

    Ask(531);
    EXPECT_EQ(OpenJobDocument(&out, 0), kJobDocumentNotOpened);
    EXPECT_EQ(Completions().back(), -1);
    EXPECT_FALSE(out.GetDataBase());

    Ask(534);
    EXPECT_EQ(OpenDocumentForRequest(&out, 0), kSourceDocumentNotOpened);
    EXPECT_EQ(Completions().back(), -1);

    // A running status passes through, and the requester hears that nothing was done.
    Ask(532);
    EXPECT_EQ(CloseJobDocument(&out, 7), 7);
    EXPECT_EQ(Completions().back(), -1);
    EXPECT_EQ(Completions().size(), 6u);
}

// The job copy cannot be saved when "TempFiles" cannot be made, and a job file that has gone
// cannot be opened: the document keeps its file, and no job document is set.
TEST_F(JobDocumentsTest, AJobCopyWithoutItsFolderOrFileFails) {
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, fSource), kSuccess);
    fs::remove_all(fTempFiles);
    std::ofstream(fTempFiles) << "a file where the folder would be";
    EXPECT_EQ(SaveJobDocumentCopy(fDoc, 0), kJobCopyNotSaved);
    EXPECT_EQ(fDoc->GetFilePath(), fSource);
    EXPECT_FALSE(GetJobDocument().GetDataBase());

    fs::remove(fTempFiles);
    ASSERT_EQ(SaveJobDocumentCopy(fDoc, 0), 0);
    ASSERT_EQ(CloseJobDocument(nullptr, 0), 0);
    fDoc = nullptr;
    fs::remove(GetJobDocumentFile());
    UIDRef job;
    EXPECT_EQ(OpenJobDocument(&job, 0), kJobDocumentNotOpened);
    EXPECT_FALSE(GetJobDocument().GetDataBase());
}

// The document of a pass: the run's target while it is open (the run does not own it); once the
// target has gone, the source document opened again, which the run then owns.
TEST_F(JobDocumentsTest, ThePassDocumentIsTheTargetOrTheSourceOpenedAgain) {
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, fSource), kSuccess);
    ASSERT_EQ(SaveDocumentForRequest(fDoc, 0), 0);
    MergeRunRecord& run = EditMergeRunState();
    run.runDocument = RefOf(fDoc);
    run.jobDocumentOwned = 1;
    EXPECT_EQ(OpenSetDocument(0), 0);
    EXPECT_EQ(run.jobDocumentOwned, 0);
    EXPECT_EQ(run.runDocument, RefOf(fDoc));

    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    fDoc = nullptr;
    SetBuildSnapshotTaken(0);  // no job copy was taken
    EXPECT_EQ(OpenSetDocument(0), 0);
    EXPECT_EQ(run.jobDocumentOwned, 1);
    ASSERT_TRUE(run.runDocument.GetDataBase());
    EXPECT_EQ(DocumentManager::FindDocument(run.runDocument.GetDataBase())->GetFilePath(), fSource);

    // A running status opens nothing.
    run.runDocument = UIDRef();
    EXPECT_EQ(OpenSetDocument(5), 5);
    EXPECT_FALSE(run.runDocument.GetDataBase());
}

// The job copy takes a snapshot of the build tables, and opening the job document again brings
// them back, whatever the tables held in between.
TEST_F(JobDocumentsTest, TheJobCopyKeepsTheBuildTablesForItsNextOpen) {
    ASSERT_EQ(EmptyBuildTables(0), 0);
    ASSERT_EQ(AppendPageRow(0, 0, 0), 0);
    ASSERT_EQ(AppendPageRow(0, 1, 0), 0);
    ASSERT_EQ(GetPageRowCount(), 2);
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, fSource), kSuccess);
    ASSERT_EQ(SaveJobCopyForRequest(fDoc, 0, 0), 0);
    ASSERT_EQ(CloseJobDocument(nullptr, 0), 0);
    fDoc = nullptr;
    ASSERT_EQ(EmptyBuildTables(0), 0);
    ASSERT_EQ(AppendPageRow(3, 0, 0), 0);

    UIDRef job;
    ASSERT_EQ(OpenJobDocumentForRequest(&job, 0), 0);
    ASSERT_EQ(GetPageRowCount(), 2);
    PageRow row;
    ASSERT_TRUE(GetPageRow(1, &row));
    EXPECT_EQ(row.setIndex, 0);
    EXPECT_EQ(row.templatePage, 1);
    EXPECT_EQ(EmptyBuildTables(0), 0);
}
