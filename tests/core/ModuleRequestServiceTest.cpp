// The data-merge plug-in's module request service as other plug-ins reach it: requests go to the
// plug-in's two module interfaces on the session ("ZazM" merge-mode face, "ZazL" catalog-mode
// face) with the block and records a sender builds.
#include "EngineState.h"
#include "HostFixture.h"
#include "ModuleRequest.h"
#include "ModuleRouter.h"
#include "ModuleRequestService.h"
#include "RequestRecords.h"
#include "RequestSender.h"
#include "ScriptModuleClient.h"
#include "TestHelpers.h"
#include "../host/testplugin/TestPlugInInterfaces.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_helpers::ReadFile;

namespace {

// A request of the shared form; this suite also leaves the status record out.
struct Request : request_sender::Request {
    explicit Request(int32 opcode, bool withStatus = true, bool withArgs = true)
        : request_sender::Request(opcode, withArgs, withStatus ? StatusRecord::kGiven : StatusRecord::kLeftOut) {}
};

class ModuleRequestServiceTest : public HostFixture {
protected:
    // The test plug-in stands in for the rules plug-in.
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), TestPlugIn("Test PlugIn")};
    }
    // Sends through the face the sender's module code names, as the router of another plug-in would.
    void Send(Request& request, InterfaceID face = IID_ITGPXPLEXORAMODULE) { request_sender::Deliver(request, face); }
    // The product mode as op 1256 reports it.
    int16 ProductModeNow() {
        Request request(kReqGetProductMode);
        int16 mode = -1;
        request.SetSlot(1, &mode);
        Send(request);
        EXPECT_EQ(request.Status(), 0);
        return mode;
    }
};

}  // namespace

TEST_F(ModuleRequestServiceTest, BothFacesAnswerTheVersionQueryInTheExtraRecord) {
    for (InterfaceID face : {IID_ITGPXPLEXORAMODULE, IID_ITGPXTARRIGOMODULE}) {
        SCOPED_TRACE(face.Get());
        Request request(kReqModuleVersion, false, true);
        Send(request, face);
        EXPECT_EQ(request.block.GetResult(), 0);
        EXPECT_EQ(RecordBytes::Get<int32>(request.args.data(), LargeRequestArgs::kVersionMajor), 5);
        EXPECT_EQ(RecordBytes::Get<int32>(request.args.data(), LargeRequestArgs::kVersionMinor), 12);

        // Without an extra record the answer is only the result: the plug-in is present.
        Request bare(kReqModuleVersion, false, false);
        Send(bare, face);
        EXPECT_EQ(bare.block.GetResult(), 0);
    }
}

TEST_F(ModuleRequestServiceTest, VersionTextIsTheConstantOfThePlugIn) {
    Request request(kReqGetVersion);
    const char* text = nullptr;
    request.SetSlot(0, &text);
    Send(request, IID_ITGPXTARRIGOMODULE);
    EXPECT_EQ(request.block.GetResult(), 0);
    EXPECT_EQ(request.Status(), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "19.8.5.19");
}

TEST_F(ModuleRequestServiceTest, OpsNobodyServesLeaveTheirRecordsUntouched) {
    // 526 is in no list, nor are the others.
    for (int32 opcode : {526, 0, -4, 99999}) {
        SCOPED_TRACE(opcode);
        Request request(opcode);
        std::memset(request.status, 0xA5, sizeof request.status);
        std::memset(request.args.data(), 0x5A, request.args.size());
        const std::vector<unsigned char> statusBefore(request.status, request.status + sizeof request.status);
        const std::vector<unsigned char> argsBefore = request.args;
        Send(request);
        EXPECT_EQ(request.block.GetResult(), 0);
        EXPECT_EQ(request.block.GetOpcode(), opcode);
        EXPECT_EQ(std::vector<unsigned char>(request.status, request.status + sizeof request.status), statusBefore);
        EXPECT_EQ(request.args, argsBefore);
    }
    // An op that is not served does not switch the product mode either.
    EXPECT_EQ(ProductModeNow(), 0);
}

// Every family the engine serves registers its ops at start-up; a frame whose families are not
// registered (a core without its engine) answers their ops "not processed" (-1018) rather than
// leave a zeroed record that reads as success: nothing else is written and the mode stays.
TEST_F(ModuleRequestServiceTest, FamilyOpsWithoutTheirFamilyAnswerNotProcessed) {
    ClearRegisteredRequestOps();
    gEngineState.ProductMode = kProductModeMerge;
    for (int32 opcode : {503, 525, 530, 562, 1211}) {
        SCOPED_TRACE(opcode);
        Request request(opcode);
        std::memset(request.status + 4, 0xA5, sizeof request.status - 4);
        std::memset(request.args.data(), 0x5A, request.args.size());
        std::vector<unsigned char> statusExpected(request.status, request.status + sizeof request.status);
        RecordBytes::Set<int32>(statusExpected.data(), ModuleStatusRecord::kStatus, -1018);
        const std::vector<unsigned char> argsBefore = request.args;
        DispatchModuleRequest(request.block.Bytes());
        EXPECT_EQ(request.block.GetResult(), 0);
        EXPECT_EQ(std::vector<unsigned char>(request.status, request.status + sizeof request.status), statusExpected);
        EXPECT_EQ(request.args, argsBefore);
        EXPECT_EQ(gEngineState.ProductMode, kProductModeMerge);
    }
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(ModuleRequestServiceTest, LargeFormOpWithoutStatusRecordIsNotServed) {
    // The frame's own ops and a family's op (530) alike.
    for (int32 opcode : {kReqGetVersion, kReqSetShowAlerts, kReqSelectCatalogMode, kReqGetProductMode, 571, 530}) {
        SCOPED_TRACE(opcode);
        Request request(opcode, false, true);
        const char* text = nullptr;
        request.SetSlot(0, &text);
        Send(request);
        EXPECT_EQ(request.block.GetResult(), -1);
        EXPECT_EQ(text, nullptr);
    }
    // Nothing switched: the catalog-mode request above was not served.
    EXPECT_EQ(ProductModeNow(), 0);
}

TEST_F(ModuleRequestServiceTest, ModeBoundOpsSwitchThePlugInToTheirMode) {
    ASSERT_EQ(ProductModeNow(), 0);

    Request catalog(kReqSelectCatalogMode);
    Send(catalog);
    EXPECT_EQ(catalog.Status(), 0);
    EXPECT_EQ(ProductModeNow(), 1);
    // Asked again: already current, nothing to do.
    Send(catalog);
    EXPECT_EQ(catalog.Status(), 0);
    EXPECT_EQ(ProductModeNow(), 1);

    // 1213 is bound to merge mode: the plug-in switches first and stays there.
    Request alerts(kReqSetShowAlerts);
    const uint8 yes = 1;
    alerts.SetSlot(0, &yes);
    Send(alerts, IID_ITGPXTARRIGOMODULE);
    EXPECT_EQ(alerts.Status(), 0);
    EXPECT_EQ(ProductModeNow(), 0);

    Send(catalog);
    Request merge(kReqSelectMergeMode);
    Send(merge);
    EXPECT_EQ(merge.Status(), 0);
    EXPECT_EQ(ProductModeNow(), 0);
}

TEST_F(ModuleRequestServiceTest, ProductModeRequestAnswersTheRulesOptionOnlyInMergeMode) {
    Request request(kReqGetProductMode);
    int16 option = 77, mode = 77;
    request.SetSlot(0, &option);
    request.SetSlot(1, &mode);
    Send(request);
    EXPECT_EQ(mode, 0);
    EXPECT_NE(option, 77);  // the preference byte, whatever its default

    Request catalog(kReqSelectCatalogMode);
    Send(catalog);
    option = 77;
    Send(request);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(option, 0);
}

TEST_F(ModuleRequestServiceTest, ErrorFileRequestsAndTheirMissingArguments) {
    const fs::path file = fRoot / "requester-errors.txt";
    std::ofstream(file) << "old contents";
    const std::string path = file.string();

    Request set(kReqSetErrorFile);
    set.SetSlot(0, path.c_str());
    Send(set);
    EXPECT_EQ(set.Status(), 0);
    EXPECT_EQ(ReadFile(file), "");  // a new run starts an empty file

    // The text and its length are both required: without either nothing is written.
    const char text[] = "first line";
    const int32 length = 10;
    const int32 negative = -5;
    const int32 minusOne = -1;
    struct {
        const void* text;
        const int32* length;
        bool withArgs;
        const char* why;
    } missing[] = {
        {text, nullptr, true, "no length"},
        {nullptr, &length, true, "no text"},
        {text, &negative, true, "a negative length"},
        {text, &minusOne, true, "a length of -1"},
        {nullptr, nullptr, false, "no argument record"},
    };
    for (const auto& c : missing) {
        SCOPED_TRACE(c.why);
        Request append(kReqAppendToErrorFile, true, c.withArgs);
        if (c.withArgs) {
            append.SetSlot(0, c.text);
            append.SetSlot(1, c.length);
        }
        Send(append);
        EXPECT_EQ(append.block.GetResult(), 0);
        EXPECT_EQ(append.Status(), -1);
        EXPECT_EQ(ReadFile(file), "");
    }

    Request append(kReqAppendToErrorFile);
    append.SetSlot(0, text);
    append.SetSlot(1, &length);
    Send(append);
    EXPECT_EQ(append.Status(), 0);
    const char withLineFeed[] = "second\n";
    const int32 lineFeedLength = 7;
    append.SetSlot(0, withLineFeed);
    append.SetSlot(1, &lineFeedLength);
    Send(append);
    EXPECT_EQ(ReadFile(file), "first line\r\nsecond\n");
    // A length of 0 is a line of no text.
    const int32 zero = 0;
    append.SetSlot(1, &zero);
    Send(append);
    EXPECT_EQ(append.Status(), 0);
    EXPECT_EQ(ReadFile(file), "first line\r\nsecond\n\r\n");

    // An empty path forgets the file without deleting it; appending then writes nowhere.
    Request none(kReqSetErrorFile);
    none.SetSlot(0, "");
    Send(none);
    EXPECT_EQ(none.Status(), 0);
    append.SetSlot(0, text);
    append.SetSlot(1, &length);
    Send(append);
    EXPECT_EQ(append.Status(), 0);
    EXPECT_EQ(ReadFile(file), "first line\r\nsecond\n\r\n");
}

TEST_F(ModuleRequestServiceTest, ShowAlertsWithoutItsFlagAnswersMinusOne) {
    Request noSlot(kReqSetShowAlerts);
    Send(noSlot);
    EXPECT_EQ(noSlot.block.GetResult(), 0);
    EXPECT_EQ(noSlot.Status(), -1);

    Request noArgs(kReqSetShowAlerts, true, false);
    Send(noArgs);
    EXPECT_EQ(noArgs.Status(), -1);
}

TEST_F(ModuleRequestServiceTest, AcknowledgeAndDocumentOpenedAnswerZero) {
    for (int32 opcode : {571, 577, 1306, static_cast<int32>(kReqTakeDocumentOpened)}) {
        SCOPED_TRACE(opcode);
        Request request(opcode);
        RecordBytes::Set<int32>(request.status, ModuleStatusRecord::kStatus, 1234);
        int16 flag = 9;
        request.SetSlot(0, &flag);
        Send(request);
        EXPECT_EQ(request.block.GetResult(), 0);
        EXPECT_EQ(request.Status(), 0);
        if (opcode == kReqTakeDocumentOpened) {
            EXPECT_EQ(flag, 0);  // no document was opened
        }
    }
}

TEST_F(ModuleRequestServiceTest, DocumentOpenedFlagIsTakenAlsoWithoutAPlaceForIt) {
    // The document watch sets the flag in the engine that answers; this program's own copy of the
    // engine is driven here through its dispatcher.
    SetDocumentOpenedFlag(1);
    Request noPlace(kReqTakeDocumentOpened);
    DispatchModuleRequest(noPlace.block.Bytes());
    EXPECT_EQ(noPlace.block.GetResult(), 0);
    EXPECT_EQ(noPlace.Status(), 0);
    EXPECT_EQ(GetDocumentOpenedFlag(), 0);

    SetDocumentOpenedFlag(1);
    Request take(kReqTakeDocumentOpened);
    int16 flag = -7;
    take.SetSlot(0, &flag);
    DispatchModuleRequest(take.block.Bytes());
    EXPECT_EQ(take.Status(), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(GetDocumentOpenedFlag(), 0);
    InitModuleRequestService();
}

TEST_F(ModuleRequestServiceTest, PendingStatusIsShownAfterTheRequest) {
    // A definitions file that cannot be read leaves a status at start-up; the first request shows
    // it (before any idle tick could) and the request still gets its own answer.
    StopSession();
    const fs::path folder = fRoot / "UserData" / "Velmora" / "PX Tag Display";
    fs::create_directories(folder);
    std::ofstream(folder / "Record Definitions", std::ios::binary) << testing_helpers::DamagedDefinitionsText();
    RestartSession();
    ASSERT_TRUE(AlertLog::Entries().empty());

    Request request(kReqGetVersion);
    const char* text = nullptr;
    request.SetSlot(0, &text);
    Send(request);
    EXPECT_EQ(request.Status(), 0);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);

    // Shown once: the next request finds nothing pending.
    Send(request);
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
}

TEST_F(ModuleRequestServiceTest, SmallFormDefinitionRequestsAnswerInTheStatusRecord) {
    // 528: the current definition's name at +56 (start-up made the built-in one current).
    Request names(kReqGetDefinitionNames, true, false);
    RecordBytes::Set<int32>(names.status, ModuleStatusRecord::kStatus, 99);
    Send(names);
    EXPECT_EQ(names.block.GetResult(), 0);
    EXPECT_EQ(names.Status(), 0);
    const std::string current(reinterpret_cast<const char*>(names.status + 57), names.status[56]);
    EXPECT_FALSE(current.empty());

    // 512: an index that names no extraction record.
    for (int32 index : {-1, 1500, 1499}) {
        SCOPED_TRACE(index);
        Request request(512, true, false);
        RecordBytes::Set<int32>(request.status, 32, index);
        Send(request);
        EXPECT_EQ(request.block.GetResult(), 0);
        EXPECT_EQ(request.Status(), -6006);
        EXPECT_EQ(request.status[56], 0);
    }

    // Without the status record there is nothing to read or answer: -1, as for large requests.
    for (int32 opcode : {512, 528}) {
        Request bare(opcode, false, false);
        Send(bare);
        EXPECT_EQ(bare.block.GetResult(), -1);
    }
}

TEST_F(ModuleRequestServiceTest, ExtractionRecordOfTheCurrentDefinition) {
    // Start-up made the built-in definition current: one extraction record, whose field is not in
    // the definition's (empty) field table.
    Request names(kReqGetDefinitionNames, true, false);
    Send(names);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(names.status + 57), names.status[56]), "Default Definition");

    Request request(512, true, false);
    RecordBytes::Set<int32>(request.status, 32, 0);
    std::memset(request.status + 40, 0xCC, 8);
    Send(request);
    EXPECT_EQ(request.Status(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.status + 57), request.status[56]), "Default Extraction");
    EXPECT_EQ(RecordBytes::Get<int32>(request.status, 36), -1);
    EXPECT_EQ(RecordBytes::Get<uint64>(request.status, 40), 0u);
    EXPECT_EQ(request.status[49], 0);

    Request beyond(512, true, false);
    RecordBytes::Set<int32>(beyond.status, 32, 1);
    Send(beyond);
    EXPECT_EQ(beyond.Status(), -6006);
}

TEST_F(ModuleRequestServiceTest, ResendRuleSetHandsTheCurrentDefinitionToTheRulesPlugIn) {
    InterfacePtr<ITestService> service(Session(), UseDefaultIID());
    service->Log().clear();
    TGPXModuleRequest block(kModuleAbsentResult, kReqResendRuleSet);
    InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXPLEXORAMODULE);
    module->HandleRequest(block.Bytes());
    EXPECT_EQ(block.GetResult(), 0);
    int handOvers = 0;
    for (const std::string& line : service->Log())
        if (line.rfind("AQMw rule set ", 0) == 0) ++handOvers;
    EXPECT_EQ(handOvers, 1);
}

TEST_F(ModuleRequestServiceTest, StoreRulesAsksTheRulesPlugInForItsRuleSetAndAnswersItsFailure) {
    InterfacePtr<ITestService> service(Session(), UseDefaultIID());
    InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXPLEXORAMODULE);
    const auto count = [&service](const std::string& prefix) {
        int n = 0;
        for (const std::string& line : service->Log())
            if (line.rfind(prefix, 0) == 0) ++n;
        return n;
    };
    service->Log().clear();
    TGPXModuleRequest store(kModuleAbsentResult, kReqStoreRulesFromRulesPlugIn);
    module->HandleRequest(store.Bytes());
    // The stand-in hands out no rule set unless told to: it answers 5000 + the opcode, which the
    // store hands back.
    EXPECT_EQ(store.GetResult(), 5000 + 2014);
    EXPECT_EQ(count("AQMw request 2014 "), 1);

    // Storing without rules asks the rules plug-in for nothing.
    TGPXModuleRequest update(kModuleAbsentResult, kReqUpdateDefinitionWithoutRules);
    module->HandleRequest(update.Bytes());
    EXPECT_EQ(update.GetResult(), 0);
    EXPECT_EQ(count("AQMw request "), 1);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// ---- Requester bookkeeping ----------------------------------------------------------------------
// The seven document requests that earn a completion are served by a later request family; the
// bookkeeping itself is the frame's, driven here the way those handlers drive it (in this test
// program's own copy of the engine, with the test plug-in's module on AQMw as the sender).

namespace {
class RequesterBookkeepingTest : public HostFixture {
protected:
    // The test plug-in stands in for the rules plug-in.
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), TestPlugIn("Test PlugIn")};
    }
    void SetUp() override {
        HostFixture::SetUp();
        ResetRequesterBookkeeping();
    }
    void TearDown() override {
        ResetRequesterBookkeeping();
        HostFixture::TearDown();
    }
    std::vector<std::string> Completions() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        std::vector<std::string> lines;
        for (const std::string& line : service->Log())
            if (line.rfind("AQMw request 402 ", 0) == 0) lines.push_back(line);
        return lines;
    }
    static int32 NoticeInt(std::size_t offset) { return RecordBytes::Get<int32>(GetRequesterNotice(), offset); }
};
}  // namespace

TEST_F(RequesterBookkeepingTest, CompletionGoesToTheRememberedSenderOnce) {
    NoteRequester(static_cast<int32>(kCodexaModuleCode), 570);
    EXPECT_EQ(GetPendingRequesterCode(), static_cast<int32>(kCodexaModuleCode));
    EXPECT_TRUE(Completions().empty());

    NotifyRequesterDone(1, 0);
    ASSERT_EQ(Completions().size(), 1u);
    EXPECT_NE(Completions()[0].find(" extra (nil) preset -1"), std::string::npos) << Completions()[0];
    EXPECT_EQ(NoticeInt(RequesterNotice::kStatus), 0);
    EXPECT_EQ(NoticeInt(RequesterNotice::kOpcode), 570);
    EXPECT_EQ(GetRequesterNotice()[RequesterNotice::kFlag], 1);
    EXPECT_EQ(GetPendingRequesterCode(), 0);

    NotifyRequesterDone(0, 0);  // nobody waits any more
    EXPECT_EQ(Completions().size(), 1u);
}

TEST_F(RequesterBookkeepingTest, DisplacedRequesterIsAnsweredAtOnceWithMinusOne) {
    NoteRequester(static_cast<int32>(kCodexaModuleCode), 531);
    // A second document request before the first completed: the first sender hears at once.
    NoteRequester(static_cast<int32>(kKorvidModuleCode), 533);
    ASSERT_EQ(Completions().size(), 1u);
    EXPECT_EQ(GetPendingRequesterCode(), static_cast<int32>(kKorvidModuleCode));
    EXPECT_EQ(NoticeInt(RequesterNotice::kOpcode), 533);
    EXPECT_EQ(NoticeInt(RequesterNotice::kStatus), 0);

    // The same sender asking twice also gets an answer to its first request.
    NoteRequester(static_cast<int32>(kCodexaModuleCode), 532);
    NoteRequester(static_cast<int32>(kCodexaModuleCode), 534);
    EXPECT_EQ(Completions().size(), 2u);
    NotifyRequesterDone(0, -1);
    EXPECT_EQ(NoticeInt(RequesterNotice::kStatus), -1);
    EXPECT_EQ(NoticeInt(RequesterNotice::kOpcode), 534);
    EXPECT_EQ(Completions().size(), 3u);
}

TEST_F(RequesterBookkeepingTest, ScriptRequestWithoutTheScriptingModuleAnswersFFFF) {
    unsigned char name[16] = {5, 'h', 'e', 'l', 'l', 'o'};
    char* text = nullptr;
    int32 length = -3;
    EXPECT_EQ(ScriptModuleRunFile(name, nullptr, &text, &length), 0xFFFF);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, -3);
}

// 1292 answers the short name of the current definition's data source at +56: here the data file
// a user's definition names.
TEST_F(ModuleRequestServiceTest, DataSourceLocationNamesTheCurrentDefinitionsDataFile) {
    // The built-in definition has no source: an empty name, status 0, over whatever was there.
    Request none(kReqGetDataSourceLocation, true, false);
    std::memset(none.status + 56, 0xA5, 256);
    RecordBytes::Set<int32>(none.status, ModuleStatusRecord::kStatus, 99);
    Send(none);
    EXPECT_EQ(none.block.GetResult(), 0);
    EXPECT_EQ(none.Status(), 0);
    EXPECT_EQ(none.status[56], 0);

    StopSession();
    const fs::path data = fRoot / "Data" / "list.txt";
    fs::create_directories(data.parent_path());
    std::ofstream(data) << "a,b\n";
    const fs::path folder = fRoot / "UserData" / "Velmora" / "PX Tag Display";
    fs::create_directories(folder);
    std::ofstream(folder / "Record Definitions", std::ios::binary)
        << "\"Alpha\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\"" << data.string()
        << "\" databaseFullPath;\r\n";
    // Start-up selects the first definition of the set, not the built-in one.
    const fs::path prefsFile = fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf";
    std::string prefs = ReadFile(prefsFile);
    ASSERT_EQ(prefs.size(), 30616u);
    prefs[3129] = 0;
    std::ofstream(prefsFile, std::ios::binary | std::ios::trunc) << prefs;
    RestartSession();

    Request request(kReqGetDataSourceLocation, true, false);
    Send(request);
    EXPECT_EQ(request.block.GetResult(), 0);
    EXPECT_EQ(request.Status(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.status + 57), request.status[56]), "list.txt");
    EXPECT_TRUE(AlertLog::Entries().empty());

    // Without a status record there is no place for the answer.
    Request bare(kReqGetDataSourceLocation, false, false);
    Send(bare);
    EXPECT_EQ(bare.block.GetResult(), -1);
}

// A family served above the core registers its ops with the frame: the frame then switches the
// mode, serves the op and writes its status as for its own ops; an op of the frame's own cannot be
// taken over, an unsound table registers nothing, and a second registration replaces the first.
namespace registered_ops {
int32 gCalls = 0;
int16 ServeSeven(void*, void*) { ++gCalls; return 7; }
int16 ServeEight(void*, void*) { ++gCalls; return 8; }
void ServeSmall(void* block) { ++gCalls; TGPXModuleRequest::SetResult(block, 42); }
}  // namespace registered_ops

TEST_F(ModuleRequestServiceTest, RegisteredFamilyOpsAreServedByTheFrame) {
    using namespace registered_ops;
    ClearRegisteredRequestOps();
    gCalls = 0;
    const RegisteredRequestOp unsound[] = {{530, RequestForm::Large, ServeSeven, nullptr},
                                           {531, RequestForm::Large, nullptr, nullptr}};
    EXPECT_FALSE(RegisterRequestOps(unsound, 2));
    EXPECT_EQ(LookUpRequestOp(530).large, nullptr) << "nothing of an unsound table is registered";
    const RegisteredRequestOp own[] = {{kReqGetVersion, RequestForm::Large, ServeSeven, nullptr}};
    EXPECT_FALSE(RegisterRequestOps(own, 1));
    EXPECT_FALSE(RegisterRequestOps(nullptr, 1));

    const RegisteredRequestOp family[] = {{1211, RequestForm::Large, ServeSeven, nullptr},
                                          {503, RequestForm::Small, nullptr, ServeSmall}};
    ASSERT_TRUE(RegisterRequestOps(family, 2));
    // 1211 is bound to merge mode: sent while catalog mode is current, the frame switches first.
    gEngineState.ProductMode = kProductModeCatalog;
    Request large(1211);
    DispatchModuleRequest(large.block.Bytes());
    EXPECT_EQ(large.Status(), 7);
    EXPECT_EQ(large.block.GetResult(), 0);
    EXPECT_EQ(gEngineState.ProductMode, kProductModeMerge);
    Request small(503);
    DispatchModuleRequest(small.block.Bytes());
    EXPECT_EQ(small.block.GetResult(), 42);
    EXPECT_EQ(gCalls, 2);

    const RegisteredRequestOp again[] = {{1211, RequestForm::Large, ServeEight, nullptr}};
    ASSERT_TRUE(RegisterRequestOps(again, 1));
    Request replaced(1211);
    DispatchModuleRequest(replaced.block.Bytes());
    EXPECT_EQ(replaced.Status(), 8);

    // Required slots: a request missing S2 (or its whole argument record) answers -1 and is not
    // served, nor is the mode switched; with S0 and S2 given it is served.
    const RegisteredRequestOp needsSlots[] = {{1211, RequestForm::Large, ServeEight, nullptr, RequiredSlots({0, 2})}};
    ASSERT_TRUE(RegisterRequestOps(needsSlots, 1));
    const RegisteredRequestOp pastTheSlots[] = {{1212, RequestForm::Large, ServeEight, nullptr, RequiredSlots({26})}};
    EXPECT_FALSE(RegisterRequestOps(pastTheSlots, 1)) << "there is no slot S26";
    gCalls = 0;
    int32 value = 0;
    gEngineState.ProductMode = kProductModeCatalog;
    Request missing(1211);
    missing.SetSlot(0, &value);
    DispatchModuleRequest(missing.block.Bytes());
    EXPECT_EQ(missing.Status(), -1);
    Request noArgs(1211, true, false);
    DispatchModuleRequest(noArgs.block.Bytes());
    EXPECT_EQ(noArgs.Status(), -1);
    EXPECT_EQ(gCalls, 0);
    EXPECT_EQ(gEngineState.ProductMode, kProductModeCatalog) << "a refused request switches nothing";
    Request whole(1211);
    whole.SetSlot(0, &value);
    whole.SetSlot(2, &value);
    DispatchModuleRequest(whole.block.Bytes());
    EXPECT_EQ(whole.Status(), 8);
    EXPECT_EQ(gCalls, 1);

    ClearRegisteredRequestOps();
    EXPECT_EQ(LookUpRequestOp(1211).large, nullptr);
    EXPECT_EQ(LookUpRequestOp(1211).form, RequestForm::Large) << "back to a family op not served yet";
}

