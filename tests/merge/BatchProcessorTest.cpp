// The data-merge plug-in's batch processor as its owner drives it: a list of documents chosen in
// the open-file chooser, started with an item callback and stepped until it ends. Each document is
// opened, handed to the callback, closed unsaved and counted in the progress display; documents
// that cannot be opened are skipped; the batch stops at the owner's word, at the progress display's
// stop button or when the callback asks. With the catalog callback each document is merged and
// saved as a processed copy beside its file.
#include "HostFixture.h"

#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "FileChoosers.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "IVLMBatchProcessor.h"
#include "MainPrefsBlock.h"
#include "ProcessDocCallback.h"
#include "ProgressRun.h"
#include "Reports.h"
#include "TestHelpers.h"
#include "../tags/TagTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const PluginID kOwner{0x1B9B00};

const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n";

// Logs each call as "<file name> <doc|none> last <0|1>" and, after the inner callback (if any) ran,
// " report <1|0>" for whether the link report is still active. `stopAt` names a document whose
// call asks the batch to stop; the destructor notes that the callback is gone.
class RecordingCallback : public IVLMBatchItemCallback {
public:
    RecordingCallback(std::vector<std::string>& log, bool* destroyed = nullptr, bool merge = false)
        : fLog(log), fDestroyed(destroyed), fMerge(merge) {}
    ~RecordingCallback() override {
        if (fDestroyed) *fDestroyed = true;
    }
    int32 ProcessItem(std::string file, const UIDRef* document, int16 lastItem, int16* stopFlag) override {
        const std::string name = fs::path(file).filename().string();
        std::string line = name + (document && document->GetDataBase() ? " doc" : " none") + " last " +
                           std::to_string(lastItem);
        int32 result = 0;
        if (fMerge) {
            result = fInner.ProcessItem(file, document, lastItem, stopFlag);
            line += std::string(" report ") + (IsLinkReportActive() ? "1" : "0");
        }
        if (name == stopAt) *stopFlag = 1;
        fLog.push_back(line);
        return result;
    }
    std::string stopAt;

private:
    std::vector<std::string>& fLog;
    bool* fDestroyed;
    bool fMerge;
    TGPXProcessDocCallback fInner;
};

class BatchProcessorTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        // The model plug-in keeps the setup the data-merge plug-in stores with each saved document.
        std::vector<std::string> files = DataMergePlugIns();
        files.push_back(PlugIn("VRQ Plexora Pro"));
        files.push_back(Module("VRQ Scripting Support Module"));
        return files;
    }
    void SetUp() override {
        HostFixture::SetUp();
        gEngineState.RunStatus = 0;
        ClearLinkReport();
        MainPrefs.Clear();
        MainPrefs.Set(kPrefBatchOutputNameOption, uint8(1));
        MainPrefs.SetText(kPrefBatchOutputSuffix, ".P");
        ASSERT_NE(tag_testing::LoadDefinitionsText(fRoot, kDefinitions), nullptr);
        fFolder = fRoot / "Catalog";
        fs::create_directories(fFolder);
        fBatch = InterfacePtr<IVLMBatchProcessor>(Session(), UseDefaultIID());
        ASSERT_NE(fBatch, nullptr);
        (void)ProgressLog::Take();  // start-up's runs are not the batch's
    }
    void TearDown() override {
        ClearLinkReport();
        gEngineState.RunStatus = 0;
        fBatch = InterfacePtr<IVLMBatchProcessor>();
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        HostFixture::TearDown();
    }

    // A saved document of one page; its file's bytes.
    std::string MakeDocument(const std::string& name) {
        const fs::path path = fFolder / name;
        IDocument* made = DocumentManager::NewDocument(PMString("made"));
        EXPECT_EQ(DocumentManager::SaveAsDocument(made, path.string()), kSuccess);
        EXPECT_EQ(DocumentManager::CloseDocument(made), kSuccess);
        return Read(path);
    }
    // The batch list as the user makes it: one chooser per document, ended by a cancel.
    void ChooseList(const std::vector<std::string>& names) {
        for (const std::string& name : names) FileChoosers::QueueChoice((fFolder / name).string());
        FileChoosers::QueueCancel();
        EXPECT_EQ(fBatch->EditItemList(kOwner), 0);
        int32 count = -1;
        EXPECT_EQ(fBatch->GetItemCount(kOwner, count), 0);
        EXPECT_EQ(count, int32(names.size()));
    }
    // Steps until the batch ends (each step's result kept), then stops it as the owner does;
    // `*stopped` receives the stop flag.
    std::vector<int32> RunToEnd(int16* stopped = nullptr) {
        std::vector<int32> results;
        int16 running = 1;
        for (int i = 0; i < 100 && running; ++i) results.push_back(fBatch->Step(kOwner, running));
        EXPECT_EQ(running, 0) << "the batch did not end";
        int16 flag = -1;
        EXPECT_EQ(fBatch->Stop(kOwner, 1, flag), 0);
        if (stopped) *stopped = flag;
        return results;
    }
    int32 Start(std::unique_ptr<IVLMBatchItemCallback> callback, int16 openWindow = 1) {
        std::unique_ptr<IVLMBatchItemCallback> handed = std::move(callback);
        const int32 result = fBatch->Start(kOwner, openWindow, 1, handed);
        EXPECT_TRUE(handed == nullptr) << "the owner's callback passes to the processor";
        return result;
    }
    // The progress texts shown, and the percentages in the order shown (repeats left out).
    static void TakeProgress(std::vector<std::string>& texts, std::vector<int32>& percents) {
        for (const std::string& line : ProgressLog::Take()) {
            std::istringstream in(line);
            std::string kind;
            int32 run = 0;
            in >> kind >> run;
            if (kind == "text") {
                const std::string::size_type open = line.find('"');
                texts.push_back(line.substr(open + 1, line.rfind('"') - open - 1));
            } else if (kind == "value") {
                int32 value = 0;
                in >> value;
                if (percents.empty() || percents.back() != value) percents.push_back(value);
            }
        }
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static int32 OpenDocuments() { return DocumentManager::GetDocumentList()->GetDocCount(); }
    std::vector<int16> DoneFlags() const {
        std::vector<int16> flags;
        int16 done = -1;
        std::string file;
        for (int32 i = 0; fBatch->GetItem(kOwner, i, done, file) == 0; ++i) flags.push_back(done);
        return flags;
    }

    fs::path fFolder;
    InterfacePtr<IVLMBatchProcessor> fBatch;
    std::vector<std::string> fCalls;
};

// Three documents merged one after the other: each opened, handed over, closed, and its processed
// copy saved beside it while its own file stays as it was. The progress names each step of each
// document and counts 33, 66 and 100; only the last call is the last item, and with one link
// report for the batch the report stands until the third document is through.
TEST_F(BatchProcessorTest, ThreeDocumentsAreProcessedOneAfterTheOther) {
    MainPrefs.Set(kPrefCatalogMergeOption, int16(1));
    std::vector<std::string> originals;
    for (const char* name : {"A.pmh", "B.pmh", "C.pmh"}) originals.push_back(MakeDocument(name));
    ChooseList({"A.pmh", "B.pmh", "C.pmh"});

    EXPECT_EQ(Start(std::make_unique<RecordingCallback>(fCalls, nullptr, true)), 0);
    int16 running = 0;
    EXPECT_EQ(fBatch->Step(kOwner, running), 0);
    EXPECT_EQ(running, 1);
    EXPECT_TRUE(fBatch->IsRunning(kOwner));
    EXPECT_FALSE(fBatch->IsRunning(PluginID(0x13C700))) << "another plug-in owns no batch";
    int16 stopped = -1;
    const std::vector<int32> results = RunToEnd(&stopped);
    EXPECT_EQ(results, std::vector<int32>(results.size(), 0));
    EXPECT_EQ(stopped, 0);
    EXPECT_FALSE(fBatch->IsRunning(kOwner));

    EXPECT_EQ(fCalls, (std::vector<std::string>{"A.pmh doc last 0 report 1", "B.pmh doc last 0 report 1",
                                                "C.pmh doc last 1 report 0"}));
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(fs::exists(fFolder / (std::string(names[i]) + ".P.pmh"))) << names[i];
        EXPECT_EQ(Read(fFolder / (std::string(names[i]) + ".pmh")), originals[static_cast<size_t>(i)]) << names[i];
    }
    EXPECT_EQ(OpenDocuments(), 0);
    EXPECT_EQ(DoneFlags(), (std::vector<int16>{1, 1, 1}));
    int32 index = 0;
    EXPECT_EQ(fBatch->GetCurrentIndex(kOwner, index), 1);
    EXPECT_EQ(index, -1);

    std::vector<std::string> texts;
    std::vector<int32> percents;
    TakeProgress(texts, percents);
    std::vector<std::string> expected = {""};
    for (const char* name : names)
        for (const char* step : {"Opening ", "Processing ", "Closing ", "Completed "})
            expected.push_back(std::string(step) + name + ".pmh");
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(percents, (std::vector<int32>{0, 33, 66, 100}));
    EXPECT_EQ(ProgressLog::OpenRunCount(), 0) << "Stop closes the progress display";
}

// A document that cannot be opened is handed over without a document, reported as skipped and
// counted as done; the batch goes on with the next one.
TEST_F(BatchProcessorTest, ADocumentThatCannotBeOpenedIsSkipped) {
    MakeDocument("A.pmh");
    MakeDocument("B.pmh");
    MakeDocument("C.pmh");
    ChooseList({"A.pmh", "B.pmh", "C.pmh"});
    // The chosen file is damaged by the time the batch reaches it.
    std::ofstream(fFolder / "B.pmh", std::ios::binary | std::ios::trunc) << "not a document";

    EXPECT_EQ(Start(std::make_unique<RecordingCallback>(fCalls, nullptr, true)), 0);
    int16 stopped = -1;
    (void)RunToEnd(&stopped);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(fCalls, (std::vector<std::string>{"A.pmh doc last 0 report 0", "B.pmh none last 0 report 0",
                                                "C.pmh doc last 1 report 0"}));
    EXPECT_TRUE(fs::exists(fFolder / "A.P.pmh"));
    EXPECT_FALSE(fs::exists(fFolder / "B.P.pmh"));
    EXPECT_TRUE(fs::exists(fFolder / "C.P.pmh"));
    EXPECT_EQ(DoneFlags(), (std::vector<int16>{1, 1, 1}));
    EXPECT_EQ(OpenDocuments(), 0);
    // The merge of the missing document told the user there was no document.
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_NE(AlertLog::Entries()[0].text.find("could not be opened"), std::string::npos);
    AlertLog::Clear();

    std::vector<std::string> texts;
    std::vector<int32> percents;
    TakeProgress(texts, percents);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 5, texts.begin() + 9),
              (std::vector<std::string>{"Opening B.pmh", "Processing B.pmh", "Closing B.pmh", "Skipped B.pmh"}));
    EXPECT_EQ(percents, (std::vector<int32>{0, 33, 66, 100}));
}

// Stopping: the progress display's stop button pressed while the first document is processed,
// and a callback that asks to stop (a processed copy that cannot be saved, 118). The document in
// hand is finished and closed normally; the rest are not opened, each handed over without a
// document and reported as skipped; Stop reports that the batch was stopped.
TEST_F(BatchProcessorTest, AStoppedBatchOpensNoFurtherDocument) {
    for (const char* name : {"A.pmh", "B.pmh", "C.pmh"}) MakeDocument(name);
    ChooseList({"A.pmh", "B.pmh", "C.pmh"});

    // Updates of the display: Start's text and percent (1, 2), then "Opening A.pmh" (3, 4); the
    // press comes with "Processing A.pmh".
    ProgressLog::PressCancelAt(5);
    EXPECT_EQ(Start(std::make_unique<RecordingCallback>(fCalls, nullptr, true)), 0);
    int16 stopped = -1;
    (void)RunToEnd(&stopped);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(fCalls, (std::vector<std::string>{"A.pmh doc last 0 report 0", "B.pmh none last 0 report 0",
                                                "C.pmh none last 1 report 0"}));
    EXPECT_TRUE(fs::exists(fFolder / "A.P.pmh"));
    EXPECT_FALSE(fs::exists(fFolder / "B.P.pmh"));
    EXPECT_EQ(OpenDocuments(), 0);
    std::vector<std::string> texts;
    std::vector<int32> percents;
    TakeProgress(texts, percents);
    EXPECT_EQ(texts.back(), "Skipped C.pmh");
    EXPECT_EQ(texts[4], "Completed A.pmh");
    AlertLog::Clear();  // the merges without a document told the user

    // The second document's copy cannot be saved: a folder stands at its path.
    fCalls.clear();
    gEngineState.RunStatus = 0;
    fs::remove(fFolder / "A.P.pmh");
    fs::create_directories(fFolder / "B.P.pmh");
    EXPECT_EQ(Start(std::make_unique<RecordingCallback>(fCalls, nullptr, true)), 0);
    const std::vector<int32> results = RunToEnd(&stopped);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(gEngineState.RunStatus, 118);
    EXPECT_NE(std::count_if(results.begin(), results.end(), [](int32 r) { return r != 0; }), 0)
        << "the failed save is the step's result";
    EXPECT_EQ(fCalls, (std::vector<std::string>{"A.pmh doc last 0 report 0", "B.pmh doc last 0 report 0",
                                                "C.pmh none last 1 report 0"}));
    EXPECT_TRUE(fs::exists(fFolder / "A.P.pmh"));
    EXPECT_FALSE(fs::exists(fFolder / "C.P.pmh"));
    EXPECT_EQ(OpenDocuments(), 0);
    AlertLog::Clear();
}

// The owner stops the batch in the middle: Step reports it has ended, nothing further is opened or
// handed over, and the stopped batch stays still until the next Start.
TEST_F(BatchProcessorTest, TheOwnerStopsTheBatchInTheMiddle) {
    for (const char* name : {"A.pmh", "B.pmh", "C.pmh"}) MakeDocument(name);
    ChooseList({"A.pmh", "B.pmh", "C.pmh"});
    EXPECT_EQ(Start(std::make_unique<RecordingCallback>(fCalls)), 0);
    int16 running = 0;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fBatch->Step(kOwner, running), 0);  // begin, then A opened to closed
    EXPECT_EQ(fCalls, (std::vector<std::string>{"A.pmh doc last 0"}));
    EXPECT_EQ(OpenDocuments(), 0);
    int16 stopped = -1;
    EXPECT_EQ(fBatch->Stop(kOwner, 1, stopped), 0);
    EXPECT_EQ(stopped, 0);
    EXPECT_FALSE(fBatch->IsRunning(kOwner));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(fBatch->Step(kOwner, running), 0);
        EXPECT_EQ(running, 0);
    }
    EXPECT_EQ(fCalls.size(), 1u);
    EXPECT_EQ(OpenDocuments(), 0);
}

// A preprocessing script that refuses one document leaves that one alone; the others are merged
// and copied.
TEST_F(BatchProcessorTest, ARefusingPreprocessingScriptSkipsThatDocumentOnly) {
    for (const char* name : {"A.pmh", "B.pmh", "C.pmh"}) MakeDocument(name);
    ChooseList({"A.pmh", "B.pmh", "C.pmh"});
    const fs::path script = fRoot / "App" / "Plug-Ins" / "Velmora" / "Options" / "Common" / "VRQ Preprocessing.jsx";
    fs::create_directories(script.parent_path());
    std::ofstream(script, std::ios::binary) << "app.activeDocument.get('name').charAt(0) == 'B' ? '1' : '0';\n";

    EXPECT_EQ(Start(std::make_unique<RecordingCallback>(fCalls, nullptr, true)), 0);
    int16 stopped = -1;
    (void)RunToEnd(&stopped);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(fCalls.size(), 3u);
    EXPECT_TRUE(AlertLog::Entries().empty());
    EXPECT_TRUE(fs::exists(fFolder / "A.P.pmh"));
    EXPECT_FALSE(fs::exists(fFolder / "B.P.pmh"));
    EXPECT_TRUE(fs::exists(fFolder / "C.P.pmh"));
    EXPECT_EQ(gEngineState.RunStatus, 0);
    EXPECT_EQ(OpenDocuments(), 0);
}

// Who may start, and what happens to the callbacks: a plug-in that is not the owner starts nothing
// and keeps its callback; Stop without the destroy flag keeps the callback and the stopped state;
// the next Start destroys the old callback for the new one.
TEST_F(BatchProcessorTest, OnlyTheOwnerStartsAndTheProcessorOwnsTheCallback) {
    MakeDocument("A.pmh");
    ChooseList({"A.pmh"});
    bool firstGone = false, secondGone = false, strangerGone = false;

    std::unique_ptr<IVLMBatchItemCallback> stranger = std::make_unique<RecordingCallback>(fCalls, &strangerGone);
    EXPECT_EQ(fBatch->Start(PluginID(0x13C700), 1, 1, stranger), 0);
    EXPECT_TRUE(stranger != nullptr) << "a plug-in that does not own the processor keeps its callback";
    int16 running = 1;
    EXPECT_EQ(fBatch->Step(PluginID(0x13C700), running), 0);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(ProgressLog::OpenRunCount(), 0);

    EXPECT_EQ(Start(std::make_unique<RecordingCallback>(fCalls, &firstGone)), 0);
    EXPECT_EQ(fBatch->Step(kOwner, running), 0);
    int16 stopped = -1;
    EXPECT_EQ(fBatch->Stop(kOwner, 0, stopped), 0);
    EXPECT_FALSE(firstGone) << "kept without the destroy flag";
    EXPECT_FALSE(fBatch->IsRunning(kOwner));

    EXPECT_EQ(Start(std::make_unique<RecordingCallback>(fCalls, &secondGone)), 0);
    EXPECT_TRUE(firstGone) << "replaced by the next Start";
    (void)RunToEnd();
    EXPECT_TRUE(secondGone);
    EXPECT_EQ(fCalls, (std::vector<std::string>{"A.pmh doc last 1"}));
    EXPECT_FALSE(strangerGone);
}

// The list's queries answer 1 outside the list; the current item is there only while a batch runs.
TEST_F(BatchProcessorTest, ListQueries) {
    MakeDocument("Price list.pmh");
    ChooseList({"Price list.pmh"});
    int32 version = 0;
    EXPECT_EQ(fBatch->GetVersion(version), 0);
    EXPECT_EQ(version, 1);
    PMString name("unchanged");
    std::string file = "unchanged";
    EXPECT_EQ(fBatch->GetItemName(kOwner, 0, name), 0);
    EXPECT_EQ(name.GetUTF8String(), "Price list.pmh");
    EXPECT_EQ(fBatch->GetItemFile(kOwner, 0, file), 0);
    EXPECT_EQ(file, (fFolder / "Price list.pmh").string());
    for (int32 outside : {-1, 1}) {
        SCOPED_TRACE(outside);
        PMString other("unchanged");
        std::string otherFile = "unchanged";
        int16 done = 7;
        EXPECT_EQ(fBatch->GetItemName(kOwner, outside, other), 1);
        EXPECT_EQ(fBatch->GetItemFile(kOwner, outside, otherFile), 1);
        EXPECT_EQ(fBatch->GetItem(kOwner, outside, done, otherFile), 1);
        EXPECT_EQ(other.GetUTF8String(), "unchanged");
        EXPECT_EQ(otherFile, "unchanged");
        EXPECT_EQ(done, 7);
    }
    PMString current("none");
    EXPECT_EQ(fBatch->GetCurrentItemName(kOwner, current), 1);
    EXPECT_EQ(current.GetUTF8String(), "none");
    EXPECT_EQ(fBatch->GetCurrentItemFile(kOwner, file), 1);

    EXPECT_EQ(Start(std::make_unique<RecordingCallback>(fCalls)), 0);
    int16 running = 0;
    EXPECT_EQ(fBatch->Step(kOwner, running), 0);
    EXPECT_EQ(fBatch->GetCurrentItemName(kOwner, current), 1);
    EXPECT_EQ(current.GetUTF8String(), "Price list.pmh");
    (void)RunToEnd();

    EXPECT_EQ(fBatch->ClearItemList(kOwner), 0);
    int32 count = -1;
    EXPECT_EQ(fBatch->GetItemCount(kOwner, count), 0);
    EXPECT_EQ(count, 0);
    // A batch over an empty list ends at once.
    EXPECT_EQ(Start(std::make_unique<RecordingCallback>(fCalls)), 0);
    const std::vector<int32> steps = RunToEnd();
    EXPECT_LE(steps.size(), 3u);
    EXPECT_EQ(fCalls.size(), 1u);
}

// Documents the user works on while the batch runs: a file of the list that is already open is
// skipped and left open with its changes (the batch would close it unsaved), and a document the
// user opens between two steps does not move the batch on.
TEST_F(BatchProcessorTest, TheUsersOwnDocumentsAreLeftAlone) {
    for (const char* name : {"A.pmh", "B.pmh", "Mine.pmh"}) MakeDocument(name);
    ChooseList({"A.pmh", "B.pmh"});
    IDocument* users = DocumentManager::OpenDocument((fFolder / "B.pmh").string());
    ASSERT_NE(users, nullptr);

    EXPECT_EQ(Start(std::make_unique<RecordingCallback>(fCalls)), 0);
    int16 running = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fBatch->Step(kOwner, running), 0);  // begin, open A, process A
    // Between two steps the user opens a document of their own, then closes it.
    IDocument* mine = DocumentManager::OpenDocument((fFolder / "Mine.pmh").string());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(DocumentManager::CloseDocument(mine), kSuccess);
    (void)RunToEnd();

    EXPECT_EQ(fCalls, (std::vector<std::string>{"A.pmh doc last 0", "B.pmh none last 1"}));
    ASSERT_EQ(OpenDocuments(), 1);
    EXPECT_EQ(DocumentManager::GetDocumentList()->GetNthDoc(0), users);
    std::vector<std::string> texts;
    std::vector<int32> percents;
    TakeProgress(texts, percents);
    EXPECT_EQ(texts.back(), "Skipped B.pmh");
    EXPECT_EQ(DocumentManager::CloseDocument(users), kSuccess);
}

}  // namespace
