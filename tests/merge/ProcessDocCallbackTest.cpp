// The process-document batch callback as the batch processor calls it: documents opened from
// their files, merged with the current definition and saved as processed copies beside them; the
// link report over a batch; documents a preprocessing script refuses; merges that fail and saves
// that fail. The copy's path is checked on its own for the names a folder could confuse.
#include "HostFixture.h"

#include "CurrentDefinitionState.h"
#include "DefinitionSet.h"
#include "EngineState.h"
#include "IDataBase.h"
#include "IDocument.h"
#include "MainPrefsBlock.h"
#include "ProcessDocCallback.h"
#include "Reports.h"
#include "RunReport.h"
#include "TestHelpers.h"
#include "../tags/TagTestSupport.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"Name\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Name\" extractionRecord;\r\n\t\t\"Name\" field;\r\n";

TEST(ProcessedCopyPathTest, SuffixGoesBeforeTheFileNamesExtension) {
    struct Case {
        const char* path;
        const char* copy;
    } cases[] = {
        {"/cat/Price list.pmh", "/cat/Price list.P.pmh"},
        {"/cat/a.b.pmh", "/cat/a.b.P.pmh"},
        // A dot in a folder's name is not the file's extension.
        {"/cat.v2/Price list", "/cat.v2/Price list.P"},
        {"/cat.v2/.pmh", "/cat.v2/.pmh.P"},
        {"/cat/Price list.", "/cat/Price list.P."},
        {"plain", "plain.P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ProcessedCopyPath(c.path, ".P"), c.copy);
    }
}

class ProcessDocCallbackTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        std::vector<std::string> files = DataMergePlugIns();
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
        fFolder = fRoot / "Catalog.v1";
        fs::create_directories(fFolder);
    }
    void TearDown() override {
        for (IDocument* doc : fOpen) (void)DocumentManager::CloseDocument(doc);  // teardown: leak check tells
        ClearLinkReport();
        gEngineState.RunStatus = 0;
        (void)FreeRecordDefinitions(0);  // given 0 it answers 0
        ClearCurrentDefinition();
        HostFixture::TearDown();
    }

    // A document saved as `name` in the catalog folder, closed and opened again as the batch
    // processor opens it; its file's bytes go to `*bytes`.
    UIDRef OpenBatchDocument(const std::string& name, std::string* bytes = nullptr) {
        const fs::path path = fFolder / name;
        IDocument* made = DocumentManager::NewDocument(PMString("made"));
        EXPECT_EQ(DocumentManager::SaveAsDocument(made, path.string()), kSuccess);
        EXPECT_EQ(DocumentManager::CloseDocument(made), kSuccess);
        if (bytes) *bytes = Read(path);
        IDocument* doc = DocumentManager::OpenDocument(path.string());
        EXPECT_NE(doc, nullptr);
        if (!doc) return UIDRef();
        fOpen.push_back(doc);
        return UIDRef(doc->GetDocDataBase(), doc->GetDocDataBase()->GetRootUID());
    }
    int32 Process(const std::string& name, const UIDRef& doc, int16 last = 1) {
        return fCallback.ProcessItem((fFolder / name).string(), &doc, last, &fStop);
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> FolderFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(fFolder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path fFolder;
    TGPXProcessDocCallback fCallback;
    int16 fStop = 0;
    std::vector<IDocument*> fOpen;
};

// The merged document is saved as a copy beside its file, in the same folder even when the folder's
// name has a dot; the document's own file is not written.
TEST_F(ProcessDocCallbackTest, SavesTheProcessedCopyBesideTheFile) {
    std::string original;
    const UIDRef doc = OpenBatchDocument("Price list.pmh", &original);
    EXPECT_EQ(Process("Price list.pmh", doc), 0);
    EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"Price list.P.pmh", "Price list.pmh"}));
    EXPECT_EQ(Read(fFolder / "Price list.pmh"), original);
    EXPECT_EQ(fStop, 0);
    EXPECT_EQ(gEngineState.RunStatus, 0);

    const UIDRef plain = OpenBatchDocument("Index");
    EXPECT_EQ(Process("Index", plain), 0);
    EXPECT_TRUE(fs::exists(fFolder / "Index.P"));

    // With the option off nothing is saved.
    MainPrefs.Set(kPrefBatchOutputNameOption, uint8(0));
    const UIDRef other = OpenBatchDocument("a.b.pmh");
    EXPECT_EQ(Process("a.b.pmh", other), 0);
    EXPECT_FALSE(fs::exists(fFolder / "a.b.P.pmh"));
}

// With one link report for the batch, it stays over the first two documents and is cleared once,
// after the third; without it each document's report is cleared after its merge.
TEST_F(ProcessDocCallbackTest, LinkReportOfABatchIsClearedAfterItsLastDocument) {
    MainPrefs.Set(kPrefBatchOutputNameOption, uint8(0));
    for (int16 wholeBatch : {int16(1), int16(0)}) {
        SCOPED_TRACE(wholeBatch);
        MainPrefs.Set(kPrefCatalogMergeOption, wholeBatch);
        for (int i = 1; i <= 3; ++i) {
            const std::string name = "doc" + std::to_string(wholeBatch) + std::to_string(i) + ".pmh";
            const UIDRef doc = OpenBatchDocument(name);
            EXPECT_EQ(Process(name, doc, int16(i == 3)), 0);
            EXPECT_EQ(IsLinkReportActive(), wholeBatch == 1 && i < 3) << "after document " << i;
        }
    }
}

// A document that cannot be merged (no record definition) and one a preprocessing script refuses
// save no copy; the first is reported with message 109, the refused one does not stop the batch and
// reports nothing.
TEST_F(ProcessDocCallbackTest, NoCopyForAFailedMergeOrARefusedDocument) {
    const UIDRef doc = OpenBatchDocument("Price list.pmh");
    (void)FreeRecordDefinitions(0);  // given 0 it answers 0
    ClearCurrentDefinition();
    MainPrefs.Set(kPrefCatalogBatchRun, uint8(1));
    ClearRunReportCalls();
    EXPECT_EQ(Process("Price list.pmh", doc), 0);
    EXPECT_FALSE(fs::exists(fFolder / "Price list.P.pmh"));
    ASSERT_FALSE(GetRunReportCalls().empty());
    EXPECT_EQ(GetRunReportCalls()[0].message, 109);
    EXPECT_EQ(GetRunReportCalls()[0].outcomeClass, -1);
    EXPECT_EQ(GetRunReportCalls()[0].documentName, "Price list.pmh");
    ClearRunReportCalls();
    MainPrefs.Set(kPrefCatalogBatchRun, uint8(0));
    gEngineState.RunStatus = 0;

    ASSERT_NE(tag_testing::LoadDefinitionsText(fRoot, kDefinitions), nullptr);
    const fs::path script = fRoot / "App" / "Plug-Ins" / "Velmora" / "Options" / "Common" / "VRQ Preprocessing.jsx";
    fs::create_directories(script.parent_path());
    std::ofstream(script, std::ios::binary) << "'1';\n";
    EXPECT_EQ(Process("Price list.pmh", doc), 0);
    EXPECT_FALSE(fs::exists(fFolder / "Price list.P.pmh"));
    EXPECT_EQ(fStop, 0);
    EXPECT_EQ(gEngineState.RunStatus, 0);
}

// A copy that cannot be saved (a folder stands at its path) leaves 118 as the running status and
// stops the batch; so does a suffix that would name a folder, which writes nothing.
TEST_F(ProcessDocCallbackTest, AFailedSaveStopsTheBatch) {
    const UIDRef doc = OpenBatchDocument("Price list.pmh");
    fs::create_directories(fFolder / "Price list.P.pmh");
    EXPECT_NE(Process("Price list.pmh", doc), 0);
    EXPECT_EQ(gEngineState.RunStatus, 118);
    EXPECT_EQ(fStop, 1);

    fs::remove(fFolder / "Price list.P.pmh");
    gEngineState.RunStatus = 0;
    fStop = 0;
    MainPrefs.SetText(kPrefBatchOutputSuffix, "/x");
    fs::create_directories(fFolder / "Price list");
    EXPECT_NE(Process("Price list.pmh", doc), 0);
    EXPECT_EQ(gEngineState.RunStatus, 118);
    EXPECT_EQ(fStop, 1);
    EXPECT_TRUE(fs::is_empty(fFolder / "Price list"));
}

}  // namespace
