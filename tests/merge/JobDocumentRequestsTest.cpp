// The job document requests as another plug-in sends them to the data-merge plug-in's module
// interfaces, the test plug-in's module on the rules plug-in's route standing in for the sender
// and receiving its completion requests: the job copy of a saved document through its open and
// close and back, what a document without a file gets, exactly one completion for every
// document request on every path, the output file names and the inputs a request cannot be
// served without.
#include "HostFixture.h"

#include "CAlert.h"
#include "ICommand.h"
#include "IDocument.h"
#include "JobDocumentRequests.h"
#include "LayoutUtils.h"
#include "MemoryShims.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "RequestRecords.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a sender builds: a zeroed status record carrying its module code and a zeroed argument
// record, and a block pointing at them.
struct Request {
    alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
    std::vector<unsigned char> args = std::vector<unsigned char>(LargeRequestArgs::kSize, 0);
    TGPXModuleRequest block;

    explicit Request(int32 opcode, bool withArgs = true)
        : block(kModuleAbsentResult, opcode, status, withArgs ? args.data() : nullptr) {
        RecordBytes::Set<uint32>(status, ModuleStatusRecord::kRequesterCode, MakeModuleCode("AQMw"));
    }
    void SetSlot(int32 k, const void* p) { RecordBytes::Set<const void*>(args.data(), LargeRequestArgs::SlotOffset(k), p); }
    void SetFlag(int32 k, uint8 v) { args[LargeRequestArgs::FlagOffset(k)] = v; }
    void SetNumber(int32 k, int32 v) { RecordBytes::Set<int32>(args.data(), LargeRequestArgs::NumberOffset(k), v); }
    int32 Status() const { return RecordBytes::Get<int32>(status, ModuleStatusRecord::kStatus); }
};

std::vector<unsigned char> PStr(const std::string& text) {
    std::vector<unsigned char> bytes(256, 0);
    bytes[0] = static_cast<unsigned char>(text.size());
    std::memcpy(bytes.data() + 1, text.data(), text.size());
    return bytes;
}

UIDRef RefOf(IDocument* document) {
    IDataBase* db = document->GetDocDataBase();
    return UIDRef(db, db->GetRootUID());
}

bool IsZero(const UIDRef& ref) {
    unsigned char zero[sizeof(UIDRef)] = {};
    return std::memcmp(&ref, zero, sizeof zero) == 0;
}

// A completion request as the sender received it.
struct Completion {
    int32 status;
    int32 opcode;
    int32 flag;
    bool operator==(const Completion& o) const { return status == o.status && opcode == o.opcode && flag == o.flag; }
};
std::ostream& operator<<(std::ostream& out, const Completion& c) {
    return out << "{" << c.status << ", " << c.opcode << ", " << c.flag << "}";
}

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
    void Send(Request& request) {
        InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXPLEXORAMODULE);
        ASSERT_TRUE(module);
        module->HandleRequest(request.block.Bytes());
        EXPECT_EQ(request.block.GetResult(), 0);
    }
    std::vector<Completion> Completions() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        std::vector<Completion> found;
        for (const std::string& line : service->Log()) {
            Completion c{};
            if (std::sscanf(line.c_str(), "AQMw completion status %d opcode %d flag %d", &c.status, &c.opcode, &c.flag) == 3)
                found.push_back(c);
        }
        return found;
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
    for (const Case& c : cases) {
        std::vector<int32> missing = c.required;
        missing.push_back(-1);
        for (int32 left : missing) {
            SCOPED_TRACE(::testing::Message() << "op " << c.opcode << " without " << (left < 0 ? "arguments" : "S") << left);
            Request request(c.opcode, left >= 0);
            const int32 value = 0;
            for (int32 slot : c.required)
                if (slot != left) request.SetSlot(slot, c.opcode == kReqNoteSelfOpenedDocument ? static_cast<const void*>(&file) : &value);
            request.SetNumber(2, 1);
            int32 output = 7;
            if (c.output >= 0) request.SetSlot(c.output, &output);
            Send(request);
            EXPECT_EQ(request.Status(), -1);
            EXPECT_EQ(output, 7);
        }
    }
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
