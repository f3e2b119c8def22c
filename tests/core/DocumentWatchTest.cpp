// The document watch as the host drives it: the signals of documents made, opened, saved,
// reverted and closed, and the document list's front change. The data-merge plug-in itself shows
// what another plug-in sees (the signals it asks for, op 1297, the setup it stores with documents);
// the watch probe (TestWatchProbe.h), which compiles the same watch in, lets a test put the data
// preview into a state and read the run state the watch leaves.
#include "CAlert.h"
#include "DocumentWatch.h"
#include "EngineState.h"
#include "HostFixture.h"
#include "IDocument.h"
#include "ItemDataBlocks.h"
#include "MainPrefsBlock.h"
#include "ModuleRequest.h"
#include "ModuleRouter.h"
#include "RequesterBookkeeping.h"
#include "ModuleRequestService.h"
#include "PStrings.h"
#include "RequestRecords.h"
#include "RunStateHelpers.h"
#include "Services.h"
#include "BareDocument.h"
#include "TestHelpers.h"
#include "../host/testplugin/TestPlugInInterfaces.h"
#include "../host/testplugin/TestWatchProbe.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_helpers::GiveDocumentSetup;
using testing_helpers::P;
using testing_helpers::ReadFile;

// "Alpha" is current after start-up (the first by name); "Beta" is installed too.
const char kDefinitions[] =
    "\"Beta\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\"Code\" keyField;\r\n"
    "\"Alpha\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\"Name\" keyField;\r\n";

std::string Str(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

class WatchFixture : public HostFixture {
protected:
    fs::path VendorFolder() const { return fRoot / "UserData" / "Velmora"; }
    fs::path DefinitionsFile() const { return VendorFolder() / "PX Tag Display" / "Record Definitions"; }
    fs::path PrefsFile() const { return VendorFolder() / "Config" / "VRQ PX Tag Display.prf"; }
    std::string DocumentPath(const std::string& name) const { return (fRoot / (name + ".pmh")).string(); }

    void WriteDefinitions() const {
        fs::create_directories(DefinitionsFile().parent_path());
        std::ofstream(DefinitionsFile(), std::ios::binary | std::ios::trunc) << kDefinitions;
    }

    // The setup record a document carries: its definition name, "<none>" without one.
    static std::string StoredSetupName(IDocument* document) {
        unsigned char record[kSetupRecordSize] = {};
        if (!AccessDocumentSetupRecord(document, kItemDataRead, record, kProductModeMerge)) return "<none>";
        return Str(record + kSetupRecordDefinitionName);
    }
};

// ---- The data-merge plug-in ------------------------------------------------------------------

class DocumentWatchTest : public WatchFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return WithDataMerge(); }
    static std::vector<std::string> WithDataMerge() {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel"), PlugIn("VRQ Plexora Pro")};
    }
    static std::vector<std::string> WithoutDataMerge() { return {PlugIn("VRQ Ostrel"), PlugIn("VRQ Plexora Pro")}; }

    // Starts again on the user's definitions, start-up selecting the first by name, not the
    // built-in definition.
    void RestartWithDefinitions() {
        WriteDefinitions();
        std::string prefs = ReadFile(PrefsFile());
        ASSERT_EQ(prefs.size(), 30616u);
        prefs[3129] = 0;
        std::ofstream(PrefsFile(), std::ios::binary | std::ios::trunc) << prefs;
        const std::vector<std::string> files = WithDataMerge();
        RestartSession(nullptr, &files);
    }
    // A document file whose setup record names `name`, made by a session without the data-merge
    // plug-in (whose watch would store its own setup with it).
    std::string MakeDocumentFile(const std::string& file, const std::string& name) {
        const std::vector<std::string> files = WithoutDataMerge();
        RestartSession(nullptr, &files);
        IDocument* document = DocumentManager::NewDocument();
        GiveDocumentSetup(document, name);
        const std::string path = DocumentPath(file);
        EXPECT_EQ(DocumentManager::SaveAsDocument(document, path), kSuccess);
        EXPECT_EQ(DocumentManager::CloseDocument(document), kSuccess);
        return path;
    }
    // Op 1297 through the merge-mode face, as another plug-in sends it: the flag it takes.
    int16 TakeDocumentOpened() {
        alignas(8) unsigned char status[ModuleStatusRecord::kSize] = {};
        std::vector<unsigned char> args(LargeRequestArgs::kSize, 0);
        int16 flag = -7;
        RecordBytes::Set<const void*>(args.data(), LargeRequestArgs::SlotOffset(0), &flag);
        TGPXModuleRequest block(kModuleAbsentResult, kReqTakeDocumentOpened, status, args.data());
        InterfacePtr<IModuleInterface> module(Session(), IID_ITGPXPLEXORAMODULE);
        EXPECT_TRUE(module);
        if (module) module->HandleRequest(block.Bytes());
        return flag;
    }
};

TEST_F(DocumentWatchTest, TheWatchIsToldOfTheSeventeenDocumentSignals) {
    for (uint32 id = 3594; id <= 3610; ++id) {
        const std::vector<ClassID> providers = ServiceRegistry::GetProviders(ServiceID{id});
        EXPECT_NE(std::find(providers.begin(), providers.end(), kTGPXDocWatchBoss), providers.end()) << id;
    }
    EXPECT_TRUE(ServiceRegistry::GetProviders(ServiceID{3611}).empty());

    InterfacePtr<ITGPXDocWatchServiceProvider> provider(
        CreateObject2<ITGPXDocWatchServiceProvider>(kTGPXDocWatchBoss));
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->GetName().GetUTF8String(), "TGPX DocWatch Responder Service");
    EXPECT_EQ(provider->GetDefaultServiceID(), ServiceID{3594});
    std::vector<ServiceID> ids{ServiceID{1}};
    provider->GetServiceIDs(ids);
    ASSERT_EQ(ids.size(), 18u) << "appended to what the list held";
    for (uint32 i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ServiceID{3593 + i});
}

// The front change comes after the open's signals: the observer the open attached hears it, so
// the first document a user opens gets its definition selected, and a new document then takes the
// setup naming it. Op 1297 takes the opened flag once.
TEST_F(DocumentWatchTest, TheFirstDocumentAUserOpensGetsItsDefinitionSelected) {
    const std::string path = MakeDocumentFile("Beta job", "Beta");
    RestartWithDefinitions();
    EXPECT_EQ(TakeDocumentOpened(), 0);

    IDocument* opened = DocumentManager::OpenDocument(path);
    ASSERT_TRUE(opened);
    EXPECT_EQ(TakeDocumentOpened(), 1);
    EXPECT_EQ(TakeDocumentOpened(), 0);

    IDocument* fresh = DocumentManager::NewDocument();
    EXPECT_EQ(StoredSetupName(fresh), "Beta");
    EXPECT_EQ(StoredSetupName(opened), "Beta");
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// Without a document the watch left, a new document names the definition start-up selected.
TEST_F(DocumentWatchTest, ANewDocumentTakesTheSetupOfTheCurrentDefinition) {
    RestartWithDefinitions();
    IDocument* fresh = DocumentManager::NewDocument();
    EXPECT_EQ(StoredSetupName(fresh), "Alpha");
    // The setup belongs to the document's making: nothing to undo, nothing to save yet.
    EXPECT_FALSE(UndoManager::CanUndo(fresh->GetDocDataBase()));
    EXPECT_FALSE(fresh->GetDocDataBase()->IsModified());
    EXPECT_EQ(TakeDocumentOpened(), 0) << "a new document is not an opened one";
}

// ---- The watch probe -------------------------------------------------------------------------

class DocumentWatchProbeTest : public WatchFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {TestPlugIn("watchprobe/Test Watch Probe"), PlugIn("VRQ Ostrel"), PlugIn("VRQ Plexora Pro")};
    }
    void SetUp() override {
        WatchFixture::SetUp();
        WriteDefinitions();
        ASSERT_EQ(Probe()->Start(), 0);
        // The user's own definitions, not the built-in one.
        Probe()->SetPref(3129, 0);
        Probe()->SetPref(3128, 0);
        Probe()->SelectDefinition("Alpha");
        ASSERT_EQ(Probe()->CurrentName(), "Alpha");
        AlertLog::Clear();
    }
    ITestWatchProbe* Probe() const {
        InterfacePtr<ITestWatchProbe> probe(Session(), UseDefaultIID());
        return probe.get();  // the session keeps it
    }
    static UIDRef RefOf(IDocument* document) { return GetUIDRef(document); }
    // A document file whose setup record names `name`, made by a session without the watch (which
    // would store its own setup with it); the probe's session then starts again as SetUp left it.
    std::string MakeDocumentFile(const std::string& file, const std::string& name) {
        const std::vector<std::string> withoutWatch = {PlugIn("VRQ Ostrel"), PlugIn("VRQ Plexora Pro")};
        RestartSession(nullptr, &withoutWatch);
        IDocument* document = DocumentManager::NewDocument();
        GiveDocumentSetup(document, name);
        const std::string path = DocumentPath(file);
        EXPECT_EQ(DocumentManager::SaveAsDocument(document, path), kSuccess);
        EXPECT_EQ(DocumentManager::CloseDocument(document), kSuccess);
        RestartSession();
        EXPECT_EQ(Probe()->Start(), 0);
        Probe()->SetPref(3129, 0);
        Probe()->SelectDefinition("Alpha");
        return path;
    }
};

// While a preview run fills its document, a document coming to front changes nothing; one the
// plug-in opens itself still gets its setup, at its open, and only while it is marked.
TEST_F(DocumentWatchProbeTest, ADocumentThePlugInOpensItselfGetsItsSetupAtItsOpen) {
    const std::string path = MakeDocumentFile("Beta job", "Beta");
    Probe()->SetPreview(false, UIDRef(), true);

    Probe()->NoteSelfOpened(path);
    IDocument* job = DocumentManager::OpenDocument(path);
    ASSERT_TRUE(job);
    EXPECT_EQ(Probe()->CurrentName(), "Beta");
    EXPECT_EQ(Probe()->TakeDocumentOpenedFlag(), 1);
    ASSERT_EQ(DocumentManager::CloseDocument(job), kSuccess);

    Probe()->SelectDefinition("Alpha");
    job = DocumentManager::OpenDocument(path);
    ASSERT_TRUE(job);
    EXPECT_EQ(Probe()->CurrentName(), "Alpha") << "the mark is forgotten; the preview run holds the front change";
    Probe()->SetPreview(false, UIDRef(), false);
}

// The save (and save as, and revert) of the document the preview shows is refused only while the
// preview is open with print simulation on; every other save goes ahead.
TEST_F(DocumentWatchProbeTest, OnlyThePreviewDocumentIsRefusedItsSave) {
    const std::string saveText =
        "This document cannot be saved while the data preview shows it with print simulation. Close the data "
        "preview first.";
    struct Case {
        const char* name;
        bool printSimulation;
        bool previewOpen;
        bool previewShowsIt;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"preview open on it with print simulation", true, true, true, true},
        {"print simulation off", false, true, true, false},
        {"preview closed", true, false, true, false},
        {"preview shows another document", true, true, false, false},
    };
    IDocument* other = DocumentManager::NewDocument();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDocument* document = DocumentManager::NewDocument();
        const std::string path = DocumentPath(c.name);
        ASSERT_EQ(DocumentManager::SaveAsDocument(document, path), kSuccess);
        // What the file holds until a save replaces it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "before";
        Probe()->SetPref(19073, c.printSimulation ? 1 : 0);
        Probe()->SetPreview(c.previewOpen, RefOf(c.previewShowsIt ? document : other), false);
        AlertLog::Clear();

        const ErrorCode saved = DocumentManager::SaveDocument(document);
        const ErrorCode savedAs = DocumentManager::SaveAsDocument(document, path);
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess) << "the host reports the refusal itself";
        if (c.refused) {
            EXPECT_EQ(saved, kCancel);
            EXPECT_EQ(savedAs, kCancel);
            EXPECT_EQ(ReadFile(path), "before");
            ASSERT_EQ(AlertLog::Entries().size(), 2u);
            EXPECT_EQ(AlertLog::Entries()[0].kind, CAlert::Kind::kError);
            EXPECT_EQ(AlertLog::Entries()[0].text, saveText);
        } else {
            EXPECT_EQ(saved, kSuccess);
            EXPECT_EQ(savedAs, kSuccess);
            EXPECT_NE(ReadFile(path), "before");
            EXPECT_TRUE(AlertLog::Entries().empty());
        }
        EXPECT_EQ(Probe()->IsPreviewOpen(), c.previewOpen) << "a save leaves the preview as it is";
        Probe()->SetPreview(false, UIDRef(), false);
        ASSERT_EQ(DocumentManager::CloseDocument(document), kSuccess);
    }
}

TEST_F(DocumentWatchProbeTest, ThePreviewDocumentIsNotRevertedUnderThePreview) {
    IDocument* document = DocumentManager::NewDocument();
    ASSERT_EQ(DocumentManager::SaveAsDocument(document, DocumentPath("Preview")), kSuccess);
    Probe()->SetPref(19073, 1);
    Probe()->SetPreview(true, RefOf(document), false);
    AlertLog::Clear();
    EXPECT_EQ(DocumentManager::RevertDocument(document), kCancel);
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_EQ(AlertLog::Entries()[0].text,
              "This document cannot be reverted while the data preview shows it with print simulation. Close the "
              "data preview first.");

    Probe()->SetPreview(false, RefOf(document), false);
    EXPECT_EQ(DocumentManager::RevertDocument(document), kSuccess);
}

// The preview belongs to its document: a new document, another one in front or the close of its
// own closes it; a preview run or record set keeps nothing else from closing it.
TEST_F(DocumentWatchProbeTest, ThePreviewClosesWhenItsDocumentGivesWay) {
    IDocument* shown = DocumentManager::NewDocument();
    Probe()->SetPreview(true, RefOf(shown), false);
    IDocument* second = DocumentManager::NewDocument();
    EXPECT_FALSE(Probe()->IsPreviewOpen()) << "a new document";

    Probe()->SetPreview(true, RefOf(shown), false);
    DocumentManager::SetFrontDocument(shown);
    EXPECT_TRUE(Probe()->IsPreviewOpen()) << "its own document in front";
    DocumentManager::SetFrontDocument(second);
    EXPECT_FALSE(Probe()->IsPreviewOpen()) << "another document in front";

    Probe()->SetPreview(true, RefOf(shown), false);
    ASSERT_EQ(DocumentManager::CloseDocument(second), kSuccess);
    EXPECT_TRUE(Probe()->IsPreviewOpen()) << "another document closed, its own in front";
    ASSERT_EQ(DocumentManager::CloseDocument(shown), kSuccess);
    EXPECT_FALSE(Probe()->IsPreviewOpen()) << "its own document closed";
}

TEST_F(DocumentWatchProbeTest, ClosingTheLastDocumentClearsTheSetupAndKeepsTheDefinition) {
    Probe()->SelectDefinition("Beta");
    IDocument* document = DocumentManager::NewDocument();
    EXPECT_EQ(StoredSetupName(document), "Beta");
    EXPECT_EQ(Probe()->SetupRecordName(), "Beta");

    ASSERT_EQ(DocumentManager::CloseDocument(document), kSuccess);
    EXPECT_TRUE(Probe()->SetupRecordIsZero());
    EXPECT_EQ(Probe()->CurrentName(), "Beta");
    EXPECT_EQ(Probe()->GetRunStatus(), 0);
}

// A document in front selects the definition it names. One naming a definition that is not
// installed changes nothing: silently when it comes to front, with status 64 (option 3128) when it
// comes to front because the one before it closed.
TEST_F(DocumentWatchProbeTest, TheFrontDocumentsDefinitionIsSelected) {
    IDocument* first = DocumentManager::NewDocument();
    IDocument* second = DocumentManager::NewDocument();
    GiveDocumentSetup(first, "Beta");
    GiveDocumentSetup(second, "Gamma");

    DocumentManager::SetFrontDocument(first);
    EXPECT_EQ(Probe()->CurrentName(), "Beta");
    EXPECT_EQ(Probe()->SetupRecordName(), "Beta");

    Probe()->SetPref(3128, 1);
    DocumentManager::SetFrontDocument(second);
    EXPECT_EQ(Probe()->CurrentName(), "Beta");
    EXPECT_EQ(Probe()->SetupRecordName(), "Gamma");
    EXPECT_EQ(Probe()->GetRunStatus(), 0) << "coming to front reports nothing";

    IDocument* third = DocumentManager::NewDocument();
    ASSERT_EQ(DocumentManager::CloseDocument(third), kSuccess);
    EXPECT_EQ(DocumentManager::GetFrontDocument(), second);
    EXPECT_EQ(Probe()->CurrentName(), "Beta");
    EXPECT_EQ(Probe()->GetRunStatus(), 64) << "the close reports the missing definition";
}

// With option 3129 a document brought to front has the definition it carries installed under the
// built-in definition's name (informational message 18), which becomes current.
TEST_F(DocumentWatchProbeTest, WithTheBuiltInOptionTheCarriedDefinitionIsInstalledUnderTheBuiltInName) {
    IDocument* carrier = DocumentManager::NewDocument();
    IDocument* other = DocumentManager::NewDocument();
    GiveDocumentSetup(carrier, "Shipped",
                      "\"Shipped\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n\t\"Code\" keyField;\r\n");
    Probe()->SetPref(3129, 1);
    const std::string builtIn = Probe()->BuiltInName();
    ASSERT_FALSE(builtIn.empty());

    DocumentManager::SetFrontDocument(carrier);
    EXPECT_EQ(Probe()->CurrentName(), builtIn);
    EXPECT_EQ(Probe()->SetupRecordName(), builtIn);
    EXPECT_EQ(Probe()->GetRunStatus(), 0);
    (void)other;
}

// A reverted document gets its setup again, also while a preview run holds the front change.
TEST_F(DocumentWatchProbeTest, ARevertedDocumentGetsItsSetupAgain) {
    const std::string path = MakeDocumentFile("Beta job", "Beta");
    Probe()->SetPreview(false, UIDRef(), true);
    IDocument* job = DocumentManager::OpenDocument(path);
    ASSERT_TRUE(job);
    EXPECT_EQ(Probe()->CurrentName(), "Alpha");

    EXPECT_EQ(DocumentManager::RevertDocument(job), kSuccess);
    EXPECT_EQ(Probe()->CurrentName(), "Beta");
    EXPECT_EQ(Probe()->SetupRecordName(), "Beta");
    Probe()->SetPreview(false, UIDRef(), false);
}

// A module that asked for a document operation hears that it is done once the document is opened,
// saved (either kind) or closed; nobody hears of a save that was refused.
class DocumentWatchRequesterTest : public DocumentWatchProbeTest {
protected:
    std::vector<std::string> PlugInFiles() const override {
        std::vector<std::string> files = DocumentWatchProbeTest::PlugInFiles();
        files.push_back(TestPlugIn("Test PlugIn"));  // the rules route logs what it is sent
        return files;
    }
    size_t Completions() const {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        return size_t(std::count_if(service->Log().begin(), service->Log().end(), [](const std::string& line) {
            return line.rfind("AQMw request 402 ", 0) == 0;
        }));
    }
};

TEST_F(DocumentWatchRequesterTest, TheSenderHearsWhenItsDocumentOperationIsDone) {
    const int32 sender = static_cast<int32>(kCodexaModuleCode);
    IDocument* document = DocumentManager::NewDocument();
    const std::string path = DocumentPath("Job");

    Probe()->NoteRequester(sender, 532);
    ASSERT_EQ(DocumentManager::SaveAsDocument(document, path), kSuccess);
    EXPECT_EQ(Completions(), 1u);
    EXPECT_EQ(Probe()->PendingRequester(), 0);

    Probe()->NoteRequester(sender, 532);
    Probe()->SetPref(19073, 1);
    Probe()->SetPreview(true, RefOf(document), false);
    EXPECT_EQ(DocumentManager::SaveDocument(document), kCancel);
    EXPECT_EQ(Completions(), 1u) << "a refused save is not done";
    EXPECT_EQ(Probe()->PendingRequester(), sender);
    Probe()->SetPreview(false, UIDRef(), false);
    ASSERT_EQ(DocumentManager::SaveDocument(document), kSuccess);
    EXPECT_EQ(Completions(), 2u);

    Probe()->NoteRequester(sender, 534);
    ASSERT_EQ(DocumentManager::CloseDocument(document), kSuccess);
    EXPECT_EQ(Completions(), 3u);

    Probe()->NoteRequester(sender, 530);
    ASSERT_TRUE(DocumentManager::OpenDocument(path));
    EXPECT_EQ(Completions(), 4u);
}

// ---- Small run-state helpers -----------------------------------------------------------------

TEST(RunStateHelpersTest, ProductModeNamesAndTagAttributeClasses) {
    struct Case {
        int16 mode;
        const char* name;
        uint32 attributeClass;
    };
    const int16 kept = gEngineState.ProductMode;
    for (const Case& c : {Case{kProductModeMerge, "Plexora", 0xC3906}, Case{kProductModeCatalog, "Tarrigo", 0xACE06},
                          Case{int16(2), "Tarrigo", 0xACE06}}) {
        SCOPED_TRACE(c.mode);
        gEngineState.ProductMode = c.mode;
        EXPECT_STREQ(GetProductModeName(), c.name);
        ClassID out;
        EXPECT_EQ(GetTagAttributeClass(&out).Get(), c.attributeClass);
        EXPECT_EQ(out.Get(), c.attributeClass);
        EXPECT_EQ(GetTagAttributeClass(nullptr).Get(), c.attributeClass);
    }
    gEngineState.ProductMode = kept;
}

TEST(RunStateHelpersTest, FieldListsSortByFieldNumberWithMissingFieldsLast) {
    std::vector<FieldListEntry> entries = {{10, 3}, {11, kFieldNotInData}, {12, 1}};
    std::sort(entries.begin(), entries.end(), CompareFieldNumbers);
    std::vector<int32> numbers;
    for (const FieldListEntry& e : entries) numbers.push_back(e.fieldNumber);
    EXPECT_EQ(numbers, (std::vector<int32>{1, 3, kFieldNotInData}));
    EXPECT_FALSE(CompareFieldNumbers({0, 5}, {1, 5}));
}

// The output phase goes to whatever serves the application's interface 0x1B9D04 (here the test
// plug-in, which logs it); without one nothing happens.
class OutputPhaseTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return {TestPlugIn("Test PlugIn")}; }
};

TEST_F(OutputPhaseTest, BeginAndEndReachTheApplicationsInterface) {
    NotifyOutputPhase(true);
    NotifyOutputPhase(false);
    {
        InterfacePtr<ITestService> service(Session(), UseDefaultIID());
        ASSERT_TRUE(service);
        std::vector<std::string> phases;
        for (const std::string& line : service->Log())
            if (line.rfind("output ", 0) == 0) phases.push_back(line);
        EXPECT_EQ(phases, (std::vector<std::string>{"output begin", "output end"}));
    }

    const std::vector<std::string> none = {};
    const std::vector<std::string> noFolders = {};
    RestartSession(&noFolders, &none);
    InterfacePtr<ITGPXOutputPhase> phase(Session(), UseDefaultIID());
    EXPECT_FALSE(phase);
    NotifyOutputPhase(true);  // nobody serves it: nothing to call
}

}  // namespace
