// The job document requests as another plug-in sends them to the data-merge plug-in's module
// interfaces, the test plug-in's module on the rules plug-in's route standing in for the sender
// and receiving its completion requests: the job copy of a saved document through its open and
// close and back, what a document without a file gets, exactly one completion for every
// document request on every path, the output file names and the inputs a request cannot be
// served without.
#include "JobRunFixture.h"

#include "BuildTableRows.h"
#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"

#include "CAlert.h"
#include "ICommand.h"
#include "IDocument.h"
#include "EngineState.h"
#include "ITextAttributes.h"
#include "JobDocumentRequests.h"
#include "JobDocuments.h"
#include "MainPrefs.h"
#include "MainPrefsBlock.h"
#include "MergeRunState.h"
#include "Messages.h"
#include "RequesterBookkeeping.h"
#include "ResourceLists.h"
#include "RunCounters.h"
#include "TextUtils.h"
#include "WideString.h"
#include "LayoutUtils.h"
#include "MemoryShims.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "RequestSender.h"
#include "../tags/TagTestSupport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The requests come from the test plug-in's module, which receives their completions.
using Request = request_sender::TestModuleRequest;
using request_sender::Completion;
using request_sender::Dispatch;
using request_sender::Completions;
using request_sender::IsZero;
using request_sender::PStr;
using request_sender::RefOf;
using request_sender::Send;
using request_sender::ForEachRequestMissingAnInput;

class JobDocumentRequestsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), TestPlugIn("Test PlugIn")};
    }
    void SetUp() override {
        HostFixture::SetUp();
        AlertLog::Clear();
        fs::create_directories(fRoot / "jobs");
    }
    // The error alerts shown so far, as their texts.
    static std::vector<std::string> Errors() {
        std::vector<std::string> texts;
        for (const AlertRecord& alert : AlertLog::Entries())
            if (alert.kind == CAlert::Kind::kError) texts.push_back(alert.text);
        return texts;
    }
    std::string TempFiles() {
        Request request(kReqGetTempFilesPath);
        char* path = nullptr;
        request.SetSlot(0, &path);
        Send(request);
        EXPECT_EQ(request.Status(), 0);
        EXPECT_NE(path, nullptr);
        const std::string folder = path ? path : "";
        FreeMemoryBlock(path);  // a block of the session's memory service
        return folder;
    }
    IDocument* SavedDocument(const std::string& name) {
        IDocument* document = DocumentManager::NewDocument(PMString(name.c_str()));
        EXPECT_EQ(DocumentManager::SaveAsDocument(document, (fRoot / "jobs" / (name + ".pmd")).string()), kSuccess);
        return document;
    }
};

}  // namespace

// A saved document's job copy goes into "TempFiles" under its name and the document becomes the
// job document (1296 and 1277 name it); closed, its reference comes back as 16 zero bytes; opened
// again into S0, a second open only answers; each request gets one completion, 0 and its opcode.
TEST_F(JobDocumentRequestsTest, ASavedDocumentGoesThroughItsJobCopyWithOneCompletionEach) {
    IDocument* document = SavedDocument("Flyer");
    const std::string tempFiles = TempFiles();
    const std::string jobFile = tempFiles + "/Flyer.pmd";

    Request save(kReqSaveJobCopy);
    const UIDRef ref = RefOf(document);
    save.SetSlot(0, &ref);
    Send(save);
    EXPECT_EQ(save.Status(), 0);
    EXPECT_TRUE(fs::exists(jobFile));
    EXPECT_EQ(Completions(), (std::vector<Completion>{{0, 530, 0}}));

    Request job(kReqGetJobDocument);
    PMString path;
    UIDRef jobRef;
    job.SetSlot(0, &path);
    job.SetSlot(1, &jobRef);
    Send(job);
    EXPECT_EQ(path.GetUTF8String(), jobFile);
    EXPECT_EQ(jobRef, ref);
    Request jobPath(kReqGetJobFilePath);
    PMString slashPath;
    jobPath.SetSlot(0, &slashPath);
    Send(jobPath);
    EXPECT_EQ(jobPath.Status(), 0);
    EXPECT_EQ(slashPath.GetUTF8String(), jobFile);

    Request close(kReqCloseJobDocument);
    UIDRef closed = ref;
    close.SetSlot(0, &closed);
    Send(close);
    EXPECT_EQ(close.Status(), 0);
    EXPECT_TRUE(IsZero(closed));
    EXPECT_EQ(DocumentManager::FindDocumentByFile(jobFile), nullptr);

    Request open(kReqOpenJobDocument);
    UIDRef opened;
    open.SetSlot(0, &opened);
    Send(open);
    EXPECT_EQ(open.Status(), 0);
    ASSERT_TRUE(opened.GetDataBase());
    IDocument* reopened = DocumentManager::FindDocument(opened.GetDataBase());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetFilePath(), jobFile);

    Request again(kReqOpenJobDocument);
    UIDRef second;
    again.SetSlot(0, &second);
    Send(again);
    EXPECT_FALSE(second.GetDataBase()) << "the open job document is not opened again";

    Request closeAgain(kReqCloseJobDocument);
    UIDRef last = opened;
    closeAgain.SetSlot(0, &last);
    Send(closeAgain);
    EXPECT_TRUE(IsZero(last));
    EXPECT_EQ(Completions(),
              (std::vector<Completion>{{0, 530, 0}, {0, 532, 0}, {0, 531, 0}, {0, 531, 0}, {0, 532, 0}}));
    EXPECT_TRUE(Errors().empty());
}

// A document that was never saved has no file to copy: the request is taken (0), the sender hears
// -1 at once, message 322 follows the request, and there is no job.
TEST_F(JobDocumentRequestsTest, ADocumentWithoutAFileGetsMinusOneAndMessage322) {
    IDocument* document = DocumentManager::NewDocument(PMString("Unsaved"));
    Request save(kReqSaveJobCopy);
    const UIDRef ref = RefOf(document);
    save.SetSlot(0, &ref);
    Send(save);
    EXPECT_EQ(save.Status(), 0);
    EXPECT_EQ(Completions(), (std::vector<Completion>{{-1, 530, 0}}));
    EXPECT_EQ(Errors(), std::vector<std::string>{"A copy of the job document could not be saved in the folder \"TempFiles\"."});

    Request job(kReqGetJobDocument);
    PMString path("left over");
    UIDRef jobRef = ref;
    job.SetSlot(0, &path);
    job.SetSlot(1, &jobRef);
    Send(job);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_TRUE(IsZero(jobRef));
    Request jobPath(kReqGetJobFilePath);
    PMString slashPath;
    jobPath.SetSlot(0, &slashPath);
    Send(jobPath);
    EXPECT_EQ(jobPath.Status(), kRequestNoJob);
}

// Every document request and both checks, on the paths that fail at once, that are answered at
// once and that wait for the host: one completion each, never none and never two, with the
// request's opcode and the status of that path.
TEST_F(JobDocumentRequestsTest, EveryDocumentRequestEarnsExactlyOneCompletion) {
    IDocument* saved = SavedDocument("Saved");
    const UIDRef savedRef = RefOf(saved);
    IDocument* unsaved = DocumentManager::NewDocument(PMString("Unsaved"));
    const UIDRef unsavedRef = RefOf(unsaved);
    UIDRef out;
    struct Case {
        const char* what;
        int32 opcode;
        std::function<void(Request&)> set;
        int32 status;
    };
    const std::vector<Case> cases = {
        {"open the saved document before any was saved", kReqOpenDocument, [&](Request& r) { r.SetSlot(0, &out); }, -1},
        {"open a job document before any copy", kReqOpenJobDocument, [&](Request& r) { r.SetSlot(0, &out); }, -1},
        {"copy without a document", kReqSaveJobCopy, [](Request&) {}, -1},
        {"copy without an argument record", kReqSaveJobCopy, nullptr, -1},
        {"close without a place for the reference", kReqCloseJobDocument, [](Request&) {}, -1},
        {"close without a job document", kReqCloseJobDocument, [&](Request& r) { r.SetSlot(0, &out); }, 0},
        {"save without a document", kReqSaveDocument, [](Request&) {}, -1},
        {"save a document without a file", kReqSaveDocument, [&](Request& r) { r.SetSlot(0, &unsavedRef); }, -1},
        {"save a document without changes", kReqSaveDocument, [&](Request& r) { r.SetSlot(0, &savedRef); }, 0},
        {"save a changed document", kReqSaveDocument,
         [&](Request& r) {
             ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
             (void)LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(saved->GetDocDataBase(), 0), PMRect(0, 0, 50, 50));
             ASSERT_EQ(CmdUtils::EndCommandSequence(sequence), kSuccess);
             r.SetSlot(0, &savedRef);
         },
         0},
        {"open the saved document while it is open", kReqOpenDocument, [&](Request& r) { r.SetSlot(0, &out); }, 0},
        {"open the saved document", kReqOpenDocument,
         [&](Request& r) {
             ASSERT_EQ(DocumentManager::CloseDocument(saved), kSuccess);
             r.SetSlot(0, &out);
         },
         0},
        {"check a document", kReqCheckDocumentResources, [&](Request& r) { r.SetSlot(0, &unsavedRef); }, 0},
        {"check without a document", kReqCheckDocumentResources, [](Request&) {}, 0},
        {"font inventory without a target", kReqBuildFontInventory, [&](Request& r) { r.SetSlot(0, &unsavedRef); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = Completions().size();
        Request request(c.opcode, c.set != nullptr);
        if (c.set) c.set(request);
        Send(request);
        EXPECT_EQ(request.Status(), 0);
        const std::vector<Completion> after = Completions();
        ASSERT_EQ(after.size(), before + 1);
        EXPECT_EQ(after.back(), (Completion{c.status, c.opcode, 0}));
    }
}

// Op 538: the format name (ASCII case ignored) picks the extension row; the suffix is the
// separator, the first part, "-" and the second part; a format the rows do not hold stops at the
// first empty row, with no extension and 0.
TEST_F(JobDocumentRequestsTest, OutputFileNamesTakeTheSuffixAndTheFormatsExtension) {
    struct Case {
        const char* format;  // null: no S0
        const char* first;
        const char* second;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"PDF", "A", "B", "Job_A-B.pdf"}, {"pdf", "A", "B", "Job_A-B.pdf"}, {"VIPP", "A", "B", "Job_A-B"},
        {"nOnE", "A", "B", "Job_A-B"},    {"Unknown", "A", "", "Job_A"},     {nullptr, "A", "B", "Job_A-B"},
        {"PDF", "", "B", "Job_B.pdf"},    {"EPS", "", "", "Job_.eps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format ? c.format : "<none>");
        Request request(kReqMakeOutputFileName);
        const auto format = PStr(c.format ? c.format : "");
        const auto first = PStr(c.first), second = PStr(c.second);
        auto name = PStr("Job");
        if (c.format) request.SetSlot(0, format.data());
        request.SetSlot(1, first.data());
        request.SetSlot(2, second.data());
        request.SetSlot(3, name.data());
        Send(request);
        EXPECT_EQ(request.Status(), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(name.data() + 1), name[0]), c.expected);
    }
    Request noName(kReqMakeOutputFileName);
    const auto format = PStr("PDF");
    noName.SetSlot(0, format.data());
    Send(noName);
    EXPECT_EQ(noName.Status(), -1);
}

// The inputs an op has neither a default nor an answer for: without one of them, or without the
// argument record, the op answers -1 and writes nothing; 504 also refuses a range laid out with
// fewer than one record a page, at the edge.
TEST_F(JobDocumentRequestsTest, AMissingRequiredInputAnswersMinusOneTouchingNothing) {
    struct Case {
        int32 opcode;
        std::vector<int32> required;
        int32 output;  // an int32 output slot the op writes when served, or -1
    };
    const std::vector<Case> cases = {
        {kReqProcessRecordRange, {2, 3, 4, 5, 6, 7, 9, 10}, 1},
        {kReqNoteSelfOpenedDocument, {0}, -1},
        {579, {1}, -1},
    };
    const fs::path file = fRoot / "jobs" / "x.pmd";
    const int32 value = 0;
    for (const Case& c : cases)
        ForEachRequestMissingAnInput<Request>(
            c.opcode, c.required,
            [&](int32) { return c.opcode == kReqNoteSelfOpenedDocument ? static_cast<const void*>(&file) : &value; },
            [&](Request& request) {
                request.SetNumber(2, 1);
                int32 output = 7;
                if (c.output >= 0) request.SetSlot(c.output, &output);
                Send(request);
                EXPECT_EQ(request.Status(), -1);
                EXPECT_EQ(output, 7);
            });
    const int32 zero = 0;
    for (const int32 recordsPerPage : {0, 1}) {
        SCOPED_TRACE(recordsPerPage);
        Request range(kReqProcessRecordRange);
        for (int32 slot : {2, 3, 4, 5, 6, 7, 9, 10}) range.SetSlot(slot, &zero);
        range.SetNumber(2, recordsPerPage);
        int32 processed = 7;
        range.SetSlot(1, &processed);
        Send(range);
        EXPECT_EQ(range.Status(), recordsPerPage < 1 ? -1 : 0);
        EXPECT_EQ(processed, recordsPerPage < 1 ? 7 : 0);
    }
}

// ---- Inside the engine ---------------------------------------------------------------------------
// The requests that work on the run's state are sent to this test program's own copy of the engine
// (its dispatcher, with the families registered as at start-up), whose run a test sets up; the
// completions still go to the test plug-in's module through the router.

namespace {

class JobDocumentRequestsEngineTest : public JobRunFixture {
protected:
    void SetUp() override {
        JobRunFixture::SetUp();
        AlertLog::Clear();
        ClearCurrentDefinition();
    }
    // A current definition, which the walkers of a build look their links up in.
    void LoadDefinition() {
        ASSERT_NE(tag_testing::LoadDefinitionsText(
                      fRoot, "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t1:\"Name\" fieldName;\r\n"),
                  nullptr);
    }
    void TearDown() override {
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        ClearMissingFontList();
        ClearLinkProblemList();
        ClearOversetTextList();
        JobRunFixture::TearDown();
    }
    static std::vector<AlertRecord> Questions() {
        std::vector<AlertRecord> found;
        for (const AlertRecord& alert : AlertLog::Entries())
            if (alert.kind == CAlert::Kind::kQuestion) found.push_back(alert);
        return found;
    }
};

std::string MessageText(int16 number) {
    unsigned char text[256] = {};
    GetMessagePStr(text, number);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

// Op 573: the build loop builds P record sets, P = (249 without sequence numbers, else the
// sequence number less 1) / the run's record sets + 1, held to N0 when that is smaller; 1 without
// B2 or with control boxes. A run of no record sets counts as one, and N0 below 1 is no limit.
TEST_F(JobDocumentRequestsEngineTest, TheBuildLoopGetsThePagesPerPassLimit) {
    struct Case {
        const char* what;
        int32 sets;
        uint8 noSequence;
        int32 sequence;
        uint8 limit;  // B2
        int32 n0;
        bool controlBoxes;
        int32 expected;
    };
    const std::vector<Case> cases = {
        {"3 sets, no sequence numbers", 3, 1, 0, 1, 100, false, 84},
        {"no limit asked for", 3, 1, 0, 0, 100, false, 1},
        {"N0 smaller", 3, 1, 0, 1, 2, false, 2},
        {"N0 0 is no limit", 3, 1, 0, 1, 0, false, 84},
        {"N0 below 0 is no limit", 3, 1, 0, 1, -5, false, 84},
        {"no record sets", 0, 0, 3, 1, 0, false, 3},
        {"sequence numbers", 3, 0, 11, 1, 100, false, 4},
        {"control boxes", 3, 1, 0, 1, 100, true, 1},
    };
    LoadDefinition();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedBuildTables tables;
        IDocument* document = DocumentManager::NewDocument(PMString("Build"));
        MainPrefs.Set(kPrefNoSequenceNumber, c.noSequence);
        MainPrefs.Set(kPrefOutputSequenceNumber, c.sequence);
        EditMergeRunState().recordSets = c.sets;
        SetControlBoxesFound(c.controlBoxes);
        Request build(kReqBuildDocument);
        const UIDRef ref = RefOf(document);
        build.SetSlot(0, &ref);
        build.SetFlag(2, c.limit);
        build.SetNumber(0, c.n0);
        Dispatch(build);
        EXPECT_EQ(build.Status(), 0);
        EXPECT_TRUE(AlertLog::Entries().empty()) << AlertLog::Entries().front().text;
        int32 sets = -1;
        GetRecordSetCount(&sets);
        EXPECT_EQ(sets, c.expected);
        EXPECT_EQ(GetRecordSetRowCount(), c.expected);
        EXPECT_EQ(LayoutUtils::GetPageCount(document->GetDocDataBase()), c.expected) << "one page a set";
        ASSERT_EQ(DocumentManager::CloseDocument(document), kSuccess);
    }
}

// Op 504 sets the run from the request (current record, count, layout, picture reuse and
// geometry, overhangs, job counts) and, with the merge flag clear, only advances the range: S1
// receives the records processed.
TEST_F(JobDocumentRequestsEngineTest, ARecordRangeRequestSetsTheRunAndAdvancesIt) {
    MergeRunRecord& run = EditMergeRunState();
    run.totalRecords = 10;
    run.recordSets = 1;
    Request range(kReqProcessRecordRange);
    const UIDRef ref = RefOf(fDoc);
    range.SetSlot(0, &ref);
    range.SetNumber(0, 2);
    range.SetNumber(1, 9);
    range.SetNumber(2, 3);
    range.SetNumber(3, kSequenceCopies);
    range.SetFlag(1, 1);
    range.SetFlag(2, 1);
    const int32 values[8] = {11, 12, 13, 14, 15, 16, 4, 7};
    for (int32 k = 0; k < 6; ++k) range.SetSlot(2 + k, &values[k]);
    range.SetSlot(9, &values[6]);
    range.SetSlot(10, &values[7]);
    int32 processed = -1;
    range.SetSlot(1, &processed);
    Dispatch(range);
    EXPECT_EQ(range.Status(), 0);
    EXPECT_EQ(processed, 3);
    int32 current = 0;
    GetCurrentRecordNumber(&current);
    EXPECT_EQ(current, 5) << "from record 2, three records on";
    EXPECT_EQ(run.runRecordCount, 7);
    EXPECT_EQ(run.recordsPerPage, 3);
    EXPECT_TRUE(IsPlacedPictureReuseOn());
    EXPECT_TRUE(IsGeometryMatchingOn());
    for (int32 k = 0; k < kOverhangParamCount; ++k) EXPECT_EQ(gEngineState.OverhangParams[k], values[k]);
    EXPECT_EQ(GetJobCount(), 4);
    EXPECT_EQ(GetJobsToProcess(), 7);
}

// Op 570: with B0 clear no question is asked and the flag is 0; with B0 set and a missing font the
// question of messages 212 to 216 is asked, "Yes" putting 1 into the completion's flag. The lists
// and counters are empty afterwards either way.
TEST_F(JobDocumentRequestsEngineTest, TheResourceCheckAsksOnlyWhenToldAndYesGoesOn) {
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("Short"));
    AttributeBossList attrs;
    ASSERT_TRUE(TextAttrUtils::AddFontFamily(attrs, fDB, PMString("No Such Family")));
    ASSERT_EQ(TextAttrUtils::ApplyAttributes(story, 0, TextUtils::GetTotalLength(story), attrs), kSuccess);
    ASSERT_TRUE(TextUtils::CreateTextFrame(LayoutUtils::CreateFrame(Page(0), PMRect(36, 36, 300, 100)), story).IsValid());
    const UIDRef ref = RefOf(fDoc);
    struct Case {
        uint8 ask;
        int32 answer;  // 0: none queued
        int32 flag;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{1, 2, 0}}) {
        SCOPED_TRACE(::testing::Message() << "ask " << int(c.ask) << " answer " << c.answer);
        AlertLog::Clear();
        if (c.answer) AlertLog::QueueAnswer(c.answer);
        const size_t before = Completions().size();
        Request check(kReqCheckDocumentResources);
        check.SetSlot(0, &ref);
        check.SetFlag(0, c.ask);
        uint8 special = 9;
        check.SetSlot(5, &special);
        Dispatch(check);
        EXPECT_EQ(check.Status(), 0);
        EXPECT_EQ(special, 0);
        const std::vector<Completion> after = Completions();
        ASSERT_EQ(after.size(), before + 1);
        EXPECT_EQ(after.back(), (Completion{0, kReqCheckDocumentResources, c.flag}));
        const std::vector<AlertRecord> questions = Questions();
        if (c.ask) {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0].buttons, (std::vector<std::string>{"Yes", "No"}));
            for (int16 number : {212, 215, 216}) EXPECT_NE(questions[0].text.find(MessageText(number)), std::string::npos) << number;
            EXPECT_EQ(questions[0].text.find(MessageText(213)), std::string::npos) << "no link problem";
        } else {
            EXPECT_TRUE(questions.empty());
        }
        int32 fonts = -1, links = -1, overset = -1, graphics = -1, problems = -1;
        GetMissingFontCount(&fonts);
        GetLinkProblemCount(&links);
        GetOversetTextCount(&overset);
        GetResourceCheckCounts(&graphics, &problems);
        EXPECT_EQ(fonts + links + overset + graphics + problems, 0);
        EXPECT_EQ(gEngineState.RunStatus, 0);
    }
}

// A document request that arrives while another sender still waits for its completion (the host
// has not told of that save yet) answers the waiting sender -1 at once and then its own sender
// once: no completion is lost and none is sent twice.
TEST_F(JobDocumentRequestsEngineTest, ADisplacedSenderHearsMinusOneAndTheNewOneItsOwn) {
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, (fRoot / "Flyer.pmd").string()), kSuccess);
    const UIDRef ref = RefOf(fDoc);
    Request copy(kReqSaveJobCopy);
    copy.SetSlot(0, &ref);
    Dispatch(copy);
    EXPECT_TRUE(Completions().empty()) << "this engine's copy hears of no host save";
    Request save(kReqSaveDocument);
    save.SetSlot(0, &ref);
    Dispatch(save);
    EXPECT_EQ(Completions(), (std::vector<Completion>{{-1, kReqSaveJobCopy, 0}, {0, kReqSaveDocument, 0}}));
    EXPECT_EQ(GetPendingRequesterCode(), 0);
}
