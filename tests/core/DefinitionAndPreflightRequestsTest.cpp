// The definition and pre-flight information requests as another plug-in sends them to the
// data-merge plug-in's module interface: the records they read, a required slot or argument
// record missing (-1, nothing touched), the definitions dialog and the choose-definition dialog
// answered from the host's dialog queue, the saved definitions written only over a regular file,
// and the pre-flight requests reaching the merge engine.
#include "HostFixture.h"

#include "DataPreview.h"
#include "IDialog.h"
#include "IDocument.h"
#include "LayoutUtils.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "RequestRecords.h"
#include "RequestSender.h"
#include "SetupDialogs.h"
#include "TestHelpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr PluginID kDataMergeDialogs{0x1B9B00};

using namespace request_sender;

class DefinitionAndPreflightRequestsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        HostFixture::SetUp();
        fDoc = DocumentManager::NewDocument(PMString("Requests"));
        ASSERT_NE(fDoc, nullptr);
        fDB = fDoc->GetDocDataBase();
        fDocument = UIDRef(fDB, fDoc->GetDocWorkSpace());
        DialogManager::ForgetShown();
        AlertLog::Clear();
    }
    bool Shown(int32 rsrcID) const {
        for (const DialogRecord& record : DialogManager::Shown())
            if (record.rsrcID == rsrcID) return true;
        return false;
    }
    std::string Describe() const { return LayoutUtils::DescribeLayout(fDB); }

    IDocument* fDoc = nullptr;
    IDataBase* fDB = nullptr;
    UIDRef fDocument;
};

}  // namespace

// Every input a request has neither a default nor an answer for is required: without it, or
// without the argument record, the request answers -1 and touches nothing, outputs given included.
TEST_F(DefinitionAndPreflightRequestsTest, AMissingRequiredSlotOrArgumentRecordAnswersMinusOneTouchingNothing) {
    const int32 number = 1;
    const std::string path = (fRoot / "definitions.txt").string();
    struct Case {
        int32 opcode;
        std::vector<int32> required;  // the slots given when the case leaves one out
    };
    const std::vector<Case> cases = {
        {616, {0}}, {617, {0}}, {618, {0, 1, 2, 3, 4}}, {620, {0, 1}}, {1260, {0}}, {1404, {0}}, {1405, {0}},
    };
    const std::string layout = Describe();
    for (const Case& c : cases) {
        const auto given = [&](int32 slot) {
            return slot == 0 ? (c.opcode >= 1404 ? static_cast<const void*>(path.c_str()) : static_cast<const void*>(&fDocument))
                             : static_cast<const void*>(&number);
        };
        ForEachRequestMissingAnInput(c.opcode, c.required, given, [&](Request& request) {
            // The outputs the requests have, each holding what the sender put there.
            int16 out16[2] = {7, 7};
            uint8 out8[2] = {7, 7};
            if (c.opcode == 617) {
                request.SetSlot(1, &out16[0]);
                request.SetSlot(3, &out16[1]);
                request.SetSlot(2, &number);
            }
            if (c.opcode == 618) {
                request.SetSlot(5, &out8[0]);
                request.SetSlot(6, &out8[1]);
            }
            if (c.opcode == 616) request.SetSlot(1, &out16[0]);
            Send(request);
            EXPECT_EQ(request.Status(), -1);
            EXPECT_EQ(out16[0], 7);
            EXPECT_EQ(out16[1], 7);
            EXPECT_EQ(out8[0], 7);
            EXPECT_EQ(out8[1], 7);
        });
    }
    EXPECT_EQ(Describe(), layout);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(DialogManager::Shown().empty());
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(DefinitionAndPreflightRequestsTest, SavedDefinitionsGoOnlyOverARegularFile) {
    // An empty path: -1, no file.
    Request empty(kReqSaveDefinitionsToFile);
    empty.SetSlot(0, "");
    Send(empty);
    EXPECT_EQ(empty.Status(), -1);

    // A folder, a link and a fifo at the path are refused and left as they were.
    const fs::path folder = fRoot / "folder";
    fs::create_directories(folder / "inside");
    const fs::path target = fRoot / "target.txt";
    std::ofstream(target) << "kept";
    const fs::path link = fRoot / "link.txt";
    fs::create_symlink(target, link);
    const fs::path fifo = fRoot / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {folder, link, fifo}) {
        SCOPED_TRACE(path.string());
        Request request(kReqSaveDefinitionsToFile);
        request.SetSlot(0, path.c_str());
        Send(request);
        EXPECT_NE(request.Status(), 0);
        EXPECT_NE(request.Status(), -1018);
    }
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(testing_helpers::ReadFile(target), "kept");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A regular file is replaced by the definitions.
    Request save(kReqSaveDefinitionsToFile);
    save.SetSlot(0, target.c_str());
    Send(save);
    EXPECT_EQ(save.Status(), 0);
    EXPECT_NE(testing_helpers::ReadFile(target), "kept");
}

TEST_F(DefinitionAndPreflightRequestsTest, ChooseDefinitionCancelledKeepsTheNameConfirmedGivesTheChoice) {
    // No name to choose for: 0, no dialog.
    Request none(kReqChooseDefinition);
    Send(none);
    EXPECT_EQ(none.Status(), 0);
    EXPECT_FALSE(Shown(kChooseDefinitionDialogRsrcID));

    PMString name("Acme");
    const PMString prompt("Pick one");
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        DialogManager::QueueAnswer(kDataMergeDialogs, kChooseDefinitionDialogRsrcID, DialogAnswer{{}, ok});
        Request request(kReqChooseDefinition);
        request.SetSlot(0, &name);
        request.SetSlot(1, &prompt);
        Send(request);
        EXPECT_EQ(request.Status(), 0);
        EXPECT_EQ(name.GetUTF8String(), "Acme");
        EXPECT_TRUE(Shown(kChooseDefinitionDialogRsrcID));
    }
}

TEST_F(DefinitionAndPreflightRequestsTest, DefinitionsDialogOpensUnlessThePreviewShowsTheDefinition) {
    DialogManager::QueueAnswer(kDataMergeDialogs, kDefinitionsDialogRsrcID, DialogAnswer{{}, true});
    Request request(kReqShowDefinitionsDialog);
    Send(request);
    EXPECT_EQ(request.Status(), 0);
    EXPECT_TRUE(Shown(kDefinitionsDialogRsrcID));
    EXPECT_TRUE(AlertLog::Entries().empty());

    // The preview's state is this program's copy of the core: the request is served by it.
    DialogManager::ForgetShown();
    SetDataPreviewState(true, fDocument, false);
    Request previewing(kReqShowDefinitionsDialog);
    (void)DispatchModuleRequest(previewing.block.Bytes());  // the sender reads the status record
    SetDataPreviewState(false, UIDRef(), false);
    EXPECT_EQ(previewing.Status(), 0);
    EXPECT_FALSE(Shown(kDefinitionsDialogRsrcID));
    EXPECT_EQ(AlertLog::Entries().size(), 1u) << "the preview's warning";
}

// The pre-flight requests reach the merge engine of the plug-in: a document without variable
// links validates at once with the issue flag set; 617 writes its outputs only in mode 3; 616 on
// a document without pre-flight information clones nothing.
TEST_F(DefinitionAndPreflightRequestsTest, PreflightRequestsReachTheEngine) {
    const int32 first = 1, last = 5, option = 0;
    uint8 rerun = 7, issue = 7;
    Request validate(kReqValidatePreflightInfo);
    validate.SetSlot(0, &fDocument);
    validate.SetSlot(1, &first);
    validate.SetSlot(2, &last);
    validate.SetSlot(3, &option);
    validate.SetSlot(4, &option);
    validate.SetSlot(5, &rerun);
    validate.SetSlot(6, &issue);
    Send(validate);
    EXPECT_EQ(validate.Status(), 0);
    EXPECT_EQ(issue, 1);
    EXPECT_EQ(rerun, 7);

    for (int32 mode : {2, 3}) {
        SCOPED_TRACE(mode);
        int16 result = -5, pageRules = -5;
        Request align(kReqAlignPreflightClones);
        align.SetSlot(0, &fDocument);
        align.SetSlot(1, &result);
        align.SetSlot(2, &mode);
        align.SetSlot(3, &pageRules);
        Send(align);
        EXPECT_EQ(align.Status(), 0);
        EXPECT_EQ(result, mode == 3 ? 0 : -5);
        EXPECT_EQ(pageRules, mode == 3 ? 1 : -5);
    }

    const std::string layout = Describe();
    int16 stop = 7;
    Request clone(kReqClonePreflightInfo);
    clone.SetSlot(0, &fDocument);
    clone.SetSlot(1, &stop);
    Send(clone);
    EXPECT_EQ(clone.Status(), 0);
    EXPECT_EQ(stop, 7);
    EXPECT_EQ(Describe(), layout);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// 620 gives every page the master spread at S1 of the document's list, as one undo step.
TEST_F(DefinitionAndPreflightRequestsTest, ReapplyParentPagesGivesEveryPageTheMaster) {
    const UIDRef page = LayoutUtils::GetNthPage(fDB, 0);
    const UID master = LayoutUtils::GetAppliedMaster(page);
    ASSERT_TRUE(master.IsValid());
    ASSERT_EQ(LayoutUtils::ApplyMaster(page, kInvalidUID), kSuccess);
    const int32 index = 0;
    Request request(kReqReapplyParentPages);
    request.SetSlot(0, &fDocument);
    request.SetSlot(1, &index);
    Send(request);
    EXPECT_EQ(request.Status(), 0);
    EXPECT_EQ(LayoutUtils::GetAppliedMaster(page), master);

    // A master the list does not hold: 1, the page as it was.
    ASSERT_EQ(LayoutUtils::ApplyMaster(page, kInvalidUID), kSuccess);
    const int32 beyond = 5;
    Request none(kReqReapplyParentPages);
    none.SetSlot(0, &fDocument);
    none.SetSlot(1, &beyond);
    Send(none);
    EXPECT_EQ(none.Status(), 1);
    EXPECT_FALSE(LayoutUtils::GetAppliedMaster(page).IsValid());
}
