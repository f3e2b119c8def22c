// Merge asset resolution over documents as the host holds them: references from record data
// resolved against the document's folder, the search folders of the preferences and the master
// spreads; URL assets downloaded once into "HTTP-ASSETS" through the URL transfer module (a
// stand-in that logs request 1322 byte by byte, or the real one against a server on 127.0.0.1);
// the run's resolved-asset table, and what untrusted references never reach.
#include "host/document/LayoutFixture.h"

#include "../../data/RecordDefinition.h"
#include "CurrentDefinitionState.h"
#include "AssetHelpers.h"
#include "EngineState.h"
#include "IPDFPlacePrefs.h"
#include "JobDocuments.h"
#include "PluginFolders.h"
#include "MainPrefs.h"
#include "MemoryShims.h"
#include "MergeLaunch.h"
#include "MergeRunState.h"
#include "MergeAssets.h"
#include "ModuleClients.h"
#include "ResolvedAssets.h"
#include "TestHelpers.h"
#include "TestHttpServer.h"
#include "WorkspaceUtils.h"
#include "../host/testplugin/TestOutsideModules.h"
#include "../host/testplugin/TestUrlProbe.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_helpers::ReadFile;

void Touch(const fs::path& path, const std::string& bytes = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder below `start` whose path is exactly `length` bytes long (components of at most 200).
fs::path FolderOfLength(const fs::path& start, size_t length) {
    std::string path = start.string();
    while (path.size() < length) {
        const size_t room = length - path.size() - 1;  // after the '/'
        // Leave no remainder that a component could not hold.
        const size_t take = room > 200 ? (room - 200 < 2 ? 150 : 200) : room;
        path += "/" + std::string(take, 'd');
    }
    fs::create_directories(path);
    return path;
}

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(folder, error)) names.push_back(e.path().filename().string());
    return names;
}

class MergeAssetsTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Ostrel"), TestPlugIn("urlprobe/Test URL Probe")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        ClearResolvedAssets();
        ResetJobDocuments();
        MainPrefs.Set(kPrefResolveAssetPaths, uint8(0));
        MainPrefs.Set(kPrefAssetPathOption8793, uint8(1));
        MainPrefs.Set(kPrefAssetPathOption8795, uint8(1));
        for (int32 i = 0; i < kSearchPathCount; ++i) MainPrefs.SetCString(SearchPath(i), "");
        fJobs = fRoot / "jobs";
        fs::create_directories(fJobs);
        ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, (fJobs / "doc.indd").string()), kSuccess);
    }
    void TearDown() override {
        ClearResolvedAssets();
        ResetJobDocuments();
        gEngineState.ProductMode = kProductModeMerge;
        LayoutFixture::TearDown();
    }

    ResolvedMergeAsset Resolve(const std::string& reference, AssetResolveOptions options = {},
                               IDataBase* db = nullptr) {
        ResolvedMergeAsset answer;
        EXPECT_EQ(ResolveMergeAssetPath(db ? db : fDB, reference.c_str(), options, answer, 0), 0) << reference;
        return answer;
    }
    static AssetResolveOptions WithTable() {
        AssetResolveOptions options;
        options.useTable = true;
        return options;
    }
    InterfacePtr<ITestUrlProbe> Probe() const { return InterfacePtr<ITestUrlProbe>(Session(), UseDefaultIID()); }
    std::vector<std::string> TakeLog() const {
        std::vector<std::string> log;
        if (InterfacePtr<ITestUrlProbe> probe = Probe()) log.swap(probe->Log());
        return log;
    }
    std::string Assets() const { return (fJobs / kHttpAssetsFolderName).string(); }

    fs::path fJobs;
};

using Lines = std::vector<std::string>;

// Paths: "/" stands as it is, "./" joins the document's folder, drive-letter and volume forms are
// foreign; only an existing file (not a folder) is found, its kind read from its name.
TEST_F(MergeAssetsTest, PathsResolveAsPosixPathsAgainstTheDocumentFolder) {
    Touch(fJobs / "images" / "a.jpg");
    Touch(fRoot / "abs" / "b.INDD");
    Touch(fRoot / "abs" / "c.gp");
    struct Case {
        std::string reference;
        bool barcode;
        bool found;
        std::string path;
        int32 kind;
    };
    const std::string jobs = fJobs.string();
    const std::string abs = (fRoot / "abs").string();
    const Case cases[] = {
        {"./images/a.jpg", false, true, jobs + "/images/a.jpg", kAssetOtherFile},
        {"./images/a.jpg", true, true, jobs + "/images/a.jpg", kAssetForcedKind},
        {abs + "/b.INDD", false, true, abs + "/b.INDD", kAssetDocumentOrGroupPicture},
        {abs + "/c.gp", false, true, abs + "/c.gp", kAssetDocumentOrGroupPicture},
        {abs + "/none.jpg", false, false, abs + "/none.jpg", kAssetOtherFile},
        {"./images", false, false, jobs + "/images", kAssetOtherFile},  // a folder is no asset
        {"/Volumes/Disk/a.tif", false, false, "/Volumes/Disk/a.tif", kAssetOtherFile},
        {"C:\\jobs\\images\\a.jpg", false, false, "C:\\jobs\\images\\a.jpg", kAssetOtherFile},
        {"C:/jobs/images/a.jpg", false, false, "C:/jobs/images/a.jpg", kAssetOtherFile},
        {"Disk:images:a.jpg", false, false, "Disk:images:a.jpg", kAssetOtherFile},
    };
    MainPrefs.SetCString(SearchPath(0), (fJobs / "images").string().c_str());  // holds a.jpg
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        AssetResolveOptions options;
        options.barcodeImage = c.barcode;
        const ResolvedMergeAsset a = Resolve(c.reference, options);
        EXPECT_EQ(a.found, c.found);
        EXPECT_EQ(std::string(a.path), c.path);
        if (c.found) {
            EXPECT_EQ(a.kind, c.kind);
        }
    }
    // Arguments: a running status passes through untouched; no reference or search folder does nothing.
    ResolvedMergeAsset a;
    EXPECT_EQ(ResolveMergeAssetPath(fDB, "./images/a.jpg", {}, a, 7), 7);
    EXPECT_FALSE(a.found);
    AssetResolveOptions noFolder;
    noFolder.searchFolder = nullptr;
    EXPECT_EQ(ResolveMergeAssetPath(fDB, "./images/a.jpg", noFolder, a, 0), 0);
    EXPECT_FALSE(a.found);
    EXPECT_EQ(ResolveMergeAssetPath(fDB, nullptr, {}, a, 0), 0);
}

// A document never saved has no folder: "./" references and URLs name nothing, even when the
// working directory holds the file.
TEST_F(MergeAssetsTest, UnsavedDocumentFindsNothingInTheWorkingDirectory) {
    IDocument* unsaved = DocumentManager::NewDocument(PMString("Unsaved"));
    ASSERT_NE(unsaved, nullptr);
    const fs::path work = fRoot / "work";
    Touch(work / "a.jpg");
    const std::string before = fs::current_path().string();
    ASSERT_EQ(::chdir(work.c_str()), 0);
    char folder[kAssetPathSize] = "junk";
    EXPECT_FALSE(GetAssetBaseFolder(unsaved->GetDocDataBase(), folder, sizeof folder));
    EXPECT_STREQ(folder, "");
    const ResolvedMergeAsset a = Resolve("./a.jpg", {}, unsaved->GetDocDataBase());
    EXPECT_FALSE(a.found);
    EXPECT_STREQ(a.path, "./a.jpg");
    const ResolvedMergeAsset url = Resolve("http://ex.com/a.jpg", {}, unsaved->GetDocDataBase());
    EXPECT_FALSE(url.found);
    EXPECT_EQ(url.fetch.message.GetUTF8String().rfind("URL ERROR: ", 0), 0u) << url.fetch.message.GetUTF8String();
    EXPECT_EQ(TakeLog(), Lines{});
    EXPECT_FALSE(fs::exists(work / kHttpAssetsFolderName));
    ASSERT_EQ(::chdir(before.c_str()), 0);
    EXPECT_EQ(DocumentManager::CloseDocument(unsaved), kSuccess);
}

// While a job document is set, "./" resolves against the folder of the document the requester
// saved, not against the job copy's "TempFiles" folder; without one, against the document's own.
TEST_F(MergeAssetsTest, SourceDocumentFolderIsTheBaseWhileAJobDocumentIsSet) {
    std::string temp;
    ASSERT_EQ(GetPluginDataFolder(temp, kTempFilesFolderName), 0);
    Touch(fJobs / "p.jpg");
    Touch(fs::path(temp) / "q.jpg");
    ASSERT_EQ(SaveDocumentForRequest(fDoc, 0), 0);
    ASSERT_EQ(SaveJobDocumentCopy(fDoc, 0), 0);
    ASSERT_EQ(fDoc->GetFilePath(), temp + "/doc.indd");
    EXPECT_EQ(std::string(Resolve("./p.jpg").path), (fJobs / "p.jpg").string());
    EXPECT_FALSE(Resolve("./q.jpg").found);
    ResetJobDocuments();
    EXPECT_EQ(std::string(Resolve("./q.jpg").path), temp + "/q.jpg");
}

// A path must fit its 1,024-byte buffer with its terminating zero: 1,023 bytes are found, 1,024
// are not, and the reference itself is read no further than the buffer.
TEST_F(MergeAssetsTest, PathOfMoreThan1023BytesIsNotFound) {
    const size_t prefix = fJobs.string().size() + 1;  // the "./" reference joins after the folder
    for (size_t total : {size_t(1023), size_t(1024)}) {
        SCOPED_TRACE(total);
        // fJobs + "/" + sub... + "/" + "f.jpg" == total
        const fs::path folder = FolderOfLength(fJobs / "n", total - 6);
        Touch(folder / "f.jpg");
        const std::string reference = "./" + folder.string().substr(prefix) + "/f.jpg";
        ASSERT_EQ(fJobs.string().size() + reference.size() - 1, total);
        EXPECT_EQ(Resolve(reference).found, total == 1023);
        fs::remove_all(fJobs / "n");
    }
    // An absolute reference of 1,024 bytes without a zero in its buffer: not found, and nothing
    // past the buffer is read (the sanitizers would see it).
    std::vector<char> unterminated(kAssetPathSize, 'a');
    unterminated[0] = '/';
    ResolvedMergeAsset a;
    EXPECT_EQ(ResolveMergeAssetPath(fDB, unterminated.data(), {}, a, 0), 0);
    EXPECT_FALSE(a.found);
    EXPECT_STREQ(a.path, "");
}

// Bare names: the folders in their order (document, caller's, the ten of the preferences), the
// first listed winning; a network path searches only its last part; then the master spreads.
TEST_F(MergeAssetsTest, BareNamesSearchTheFoldersInOrderThenTheMasterSpreads) {
    const fs::path first = fRoot / "first", second = fRoot / "second", own = fRoot / "own";
    Touch(first / "deep" / "er" / "x.jpg");
    Touch(second / "x.jpg");
    Touch(second / "a.jpg");
    Touch(own / "y.jpg");
    Touch(fJobs / "z.jpg");
    MainPrefs.SetCString(SearchPath(0), "");  // an empty slot is skipped
    MainPrefs.SetCString(SearchPath(1), first.string().c_str());
    MainPrefs.SetCString(SearchPath(2), second.string().c_str());

    EXPECT_EQ(std::string(Resolve("x.jpg").path), (first / "deep" / "er" / "x.jpg").string());
    EXPECT_EQ(std::string(Resolve("\\\\server\\x\\a.jpg").path), (second / "a.jpg").string());
    EXPECT_EQ(std::string(Resolve("some/where/a.jpg").path), (second / "a.jpg").string());
    EXPECT_EQ(std::string(Resolve("z.jpg").path), (fJobs / "z.jpg").string());
    AssetResolveOptions caller;
    caller.searchFolder = own.c_str();
    EXPECT_EQ(std::string(Resolve("y.jpg", caller).path), (own / "y.jpg").string());
    EXPECT_FALSE(Resolve("y.jpg").found);

    // The current data file's folder, when its preference is on, comes before the caller's folder.
    auto definition = std::make_unique<RecordDefinition>();
    Touch(fRoot / "data" / "y.jpg");
    definition->SetCString(kDefDatabaseFullPath, (fRoot / "data" / "records.txt").string().c_str());
    SetCurrentDefinition(definition.get());
    EXPECT_EQ(std::string(Resolve("y.jpg", caller).path), (own / "y.jpg").string());
    MainPrefs.Set(kPrefResolveAssetPaths, uint8(1));
    EXPECT_EQ(std::string(Resolve("y.jpg", caller).path), (fRoot / "data" / "y.jpg").string());
    SetCurrentDefinition(nullptr);

    // Without subfolders the first folder's deep file is not seen; without the document folder
    // preference, neither is the document's.
    MainPrefs.Set(kPrefAssetPathOption8795, uint8(0));
    MainPrefs.Set(kPrefAssetPathOption8793, uint8(0));
    EXPECT_EQ(std::string(Resolve("x.jpg").path), (second / "x.jpg").string());
    EXPECT_FALSE(Resolve("z.jpg").found);

    // A master spread's name, only when asked for; a file of that name comes first.
    AssetResolveOptions masters;
    masters.masterSpreads = true;
    ResolvedMergeAsset a = Resolve("A-Parent", masters);
    EXPECT_TRUE(a.found);
    EXPECT_EQ(a.kind, kAssetMasterSpread);
    EXPECT_STREQ(a.path, "A-Parent");
    EXPECT_FALSE(Resolve("A-Parent").found);
    EXPECT_FALSE(Resolve("B-Parent", masters).found);
    Touch(second / "A-Parent");
    EXPECT_EQ(Resolve("A-Parent", masters).kind, kAssetOtherFile);
}

// The run's table: a found name and a miss are remembered, a remembered miss is not searched for
// again, and catalog mode never uses the table.
TEST_F(MergeAssetsTest, TableRemembersOutcomesInMergeModeOnly) {
    const fs::path folder = fRoot / "pics";
    fs::create_directories(folder);
    MainPrefs.SetCString(SearchPath(0), folder.string().c_str());
    Touch(folder / "here.jpg");

    ResolvedMergeAsset miss = Resolve("later.jpg", WithTable());
    EXPECT_FALSE(miss.found);
    EXPECT_EQ(miss.tableIndex, 0);
    Touch(folder / "later.jpg");
    ResolvedMergeAsset again = Resolve("later.jpg", WithTable());
    EXPECT_FALSE(again.found);
    EXPECT_EQ(again.tableIndex, 0);
    EXPECT_TRUE(Resolve("later.jpg").found);  // without the table it is searched

    AssetResolveOptions barcode = WithTable();
    barcode.barcodeImage = true;
    ResolvedMergeAsset hit = Resolve("here.jpg", barcode);
    EXPECT_EQ(hit.tableIndex, 1);
    fs::remove(folder / "here.jpg");
    hit = Resolve("here.jpg", WithTable());  // the remembered outcome, not the disk
    EXPECT_TRUE(hit.found);
    EXPECT_EQ(hit.kind, kAssetForcedKind);
    EXPECT_EQ(std::string(hit.path), (folder / "here.jpg").string());
    int32 found = -1, missing = -1;
    CountResolvedAssets(&found, &missing);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(missing, 1);

    // A reference in the platform encoding is the same entry as its UTF-8 form.
    Touch(folder / "caf\xC3\xA9.jpg");
    AssetResolveOptions platform = WithTable();
    platform.utf8 = false;
    ResolvedMergeAsset cafe = Resolve("caf\xE9.jpg", platform);
    EXPECT_EQ(std::string(cafe.path), (folder / "caf\xC3\xA9.jpg").string());
    EXPECT_EQ(Resolve("caf\xC3\xA9.jpg", WithTable()).tableIndex, cafe.tableIndex);

    ClearResolvedAssets();
    gEngineState.ProductMode = kProductModeCatalog;
    EXPECT_FALSE(Resolve("gone.jpg", WithTable()).found);
    Touch(folder / "gone.jpg");
    ResolvedMergeAsset catalog = Resolve("gone.jpg", WithTable());
    EXPECT_TRUE(catalog.found);
    EXPECT_EQ(catalog.tableIndex, -1);
    EXPECT_EQ(CountResolvedAssetEntries(), 0);
}

// The folder walk goes through every level but never into a link to a folder, so a loop ends;
// a folder that cannot be opened is told.
TEST_F(MergeAssetsTest, FolderWalkSkipsLinkedFoldersAndEndsOnLoops) {
    const fs::path top = fRoot / "tree";
    Touch(top / "a" / "b" / "c" / "d" / "deep.jpg");
    Touch(fRoot / "elsewhere" / "linked.jpg");
    fs::create_directory_symlink(top, top / "a" / "loop");
    fs::create_directory_symlink(fRoot / "elsewhere", top / "link");
    std::string file;
    bool found = false;
    EXPECT_EQ(FindFileInFolder("deep.jpg", top.c_str(), true, file, found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(file, (top / "a" / "b" / "c" / "d" / "deep.jpg").string());
    EXPECT_EQ(FindFileInFolder("deep.jpg", top.c_str(), false, file, found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(FindFileInFolder("nowhere.jpg", top.c_str(), true, file, found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(FindFileInFolder("linked.jpg", top.c_str(), true, file, found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(FindFileInFolder("x.jpg", (fRoot / "missing").c_str(), true, file, found), kFolderWalkFailed);
    EXPECT_FALSE(found);
    EXPECT_EQ(FindFileInFolder("..", top.c_str(), true, file, found), 0);
    EXPECT_FALSE(found);
}

// The request a URL asset sends, and where its file goes: the URL with its space encoded at 584,
// the target in "HTTP-ASSETS" at 592, mode 0 at 600, the three outputs after them; an existing
// file is not fetched again.
TEST_F(MergeAssetsTest, UrlIsDownloadedOnceIntoHttpAssets) {
    Probe()->SetAnswer(0, "", 200, "JPEG");
    const std::string target = Assets() + "/https---ex.com-img-a b.jpg";
    ResolvedMergeAsset a = Resolve("https://ex.com/img/a b.jpg", WithTable());
    EXPECT_EQ(TakeLog(), Lines{"1322 words 584,592,600,608,616,624 url https://ex.com/img/a%20b.jpg target " + target +
                               " mode 0"});
    EXPECT_TRUE(a.found);
    EXPECT_EQ(std::string(a.path), target);
    EXPECT_EQ(a.kind, kAssetOtherFile);
    EXPECT_EQ(a.fetch.code, 200);
    EXPECT_EQ(a.fetch.message.GetUTF8String(), "HTTP STATUS: OK");
    EXPECT_EQ(a.fetch.file, target);
    EXPECT_EQ(ReadFile(target), "JPEG");

    // Remembered in the table; and, without it, the file on disk is reused whatever the server holds.
    EXPECT_TRUE(Resolve("https://ex.com/img/a b.jpg", WithTable()).found);
    Probe()->SetAnswer(0, "", 404, "");
    EXPECT_EQ(std::string(Resolve("https://ex.com/img/a b.jpg").path), target);
    EXPECT_EQ(TakeLog(), Lines{});
    EXPECT_EQ(ReadFile(target), "JPEG");

    // Download mode -1: a URL is a name like any other.
    AssetResolveOptions ignored;
    ignored.downloadMode = kAssetUrlsIgnored;
    EXPECT_FALSE(Resolve("https://ex.com/img/other.jpg", ignored).found);
    EXPECT_EQ(TakeLog(), Lines{});
}

// The outcome in words; a failed download leaves no file, even one the transfer wrote half-way;
// a probe (download mode 0) asks for headers only, saves nothing and finds nothing.
TEST_F(MergeAssetsTest, TransferOutcomesAreToldAndFailuresLeaveNoFile) {
    struct Case {
        int32 error;
        std::string errorText;
        int32 response;
        int32 mode;
        bool found;
        int32 code;
        std::string message;
    };
    const Case cases[] = {
        {0, "", 200, kAssetUrlDownload, true, 200, "HTTP STATUS: OK"},
        {0, "", 404, kAssetUrlDownload, false, 404, "HTTP STATUS: Error 404"},
        {0, "", 304, kAssetUrlDownload, false, 304, "HTTP STATUS: Error 304"},
        {7, "Couldn't connect to server", 0, kAssetUrlDownload, false, 7, "cURL ERROR: 7 - Couldn't connect to server"},
        {0, "", 200, kAssetUrlProbe, false, 200, "HTTP STATUS: OK"},
    };
    int32 n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + " mode " + std::to_string(c.mode));
        const std::string url = "http://ex.com/f" + std::to_string(n++) + ".jpg";
        const std::string target = Assets() + "/" + HttpAssetFileName(url);
        Probe()->SetAnswer(c.error, c.errorText, c.response, c.mode == kAssetUrlProbe ? "" : "partial");
        AssetResolveOptions options = WithTable();
        options.downloadMode = c.mode;
        const ResolvedMergeAsset a = Resolve(url, options);
        const Lines log = TakeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find(c.mode == kAssetUrlProbe ? " mode -1" : " mode 0"), std::string::npos) << log[0];
        EXPECT_EQ(a.found, c.found);
        EXPECT_EQ(a.fetch.code, c.code);
        EXPECT_EQ(a.fetch.message.GetUTF8String(), c.message);
        EXPECT_EQ(fs::exists(target), c.found);
        EXPECT_EQ(a.tableIndex, n - 1);
    }
    // A probe does not make the folder.
    EXPECT_EQ(Entries(Assets()), Lines{"http---ex.com-f0.jpg"});

    // Without a fetch status record the failed download is deleted all the same.
    Probe()->SetAnswer(0, "", 500, "error page");
    const std::string target = Assets() + "/direct.jpg";
    std::string result = "untouched";
    EXPECT_EQ(FetchHttpAsset("http://ex.com/direct.jpg", target, false, kAssetUrlDownload, &result, nullptr, 0), 0);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(result, "untouched");
    EXPECT_EQ(TakeLog().size(), 1u);
    // A running status is passed on with nothing sent.
    EXPECT_EQ(FetchHttpAsset("http://ex.com/direct.jpg", target, false, kAssetUrlDownload, &result, nullptr, 5), 5);
    EXPECT_EQ(TakeLog(), Lines{});
}

// URLs come from record data: only http and https with a host and without control characters are
// sent; user information never reaches the file name; a name that is no safe file-name component
// is hashed; a target path that does not fit its buffer is not fetched (1,023 bytes are).
TEST_F(MergeAssetsTest, UntrustedUrlsAreRefusedOrMadeSafe) {
    Probe()->SetAnswer(0, "", 200, "data");
    for (const char* url : {"http://ex.com/a\x01.jpg", "https://ex.com/a\x7F.jpg", "http:/ex.com/a.jpg", "http://",
                            "https://user@/a.jpg", "http:a.jpg", "HTTP://ex.com/\n"}) {
        SCOPED_TRACE(url);
        const ResolvedMergeAsset a = Resolve(url, WithTable());
        EXPECT_FALSE(a.found);
        EXPECT_EQ(a.fetch.message.GetUTF8String().rfind("URL ERROR: ", 0), 0u) << a.fetch.message.GetUTF8String();
        EXPECT_EQ(TakeLog(), Lines{});
    }

    // Credentials go to the transfer, never into the name.
    ResolvedMergeAsset a = Resolve("http://user:secret@ex.com:8080/p/q.jpg?s=1");
    EXPECT_STREQ(a.path, (Assets() + "/http---ex.com-8080-p-q.jpg?s=1").c_str());
    Lines log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("url http://user:secret@ex.com:8080/p/q.jpg?s=1 "), std::string::npos) << log[0];

    // Bytes a URL may not carry are encoded; '%' already there stays.
    EXPECT_EQ(EncodeUrlForTransfer("http://ex.com/a b\"<>\\^`{|}\xC3\xA9%41.jpg"),
              "http://ex.com/a%20b%22%3C%3E%5C%5E%60%7B%7C%7D%C3%A9%41.jpg");

    // Names: too long for a folder entry, or not UTF-8, become a hash with the extension kept.
    const std::string longUrl = "http://ex.com/" + std::string(250, 'l') + ".png";
    const std::string hashed = HttpAssetFileName(longUrl);
    EXPECT_EQ(hashed.size(), 4u + 32u + 4u) << hashed;
    EXPECT_EQ(hashed.rfind("url-", 0), 0u);
    EXPECT_EQ(hashed.substr(hashed.size() - 4), ".png");
    EXPECT_NE(HttpAssetFileName(longUrl + "x"), hashed);
    EXPECT_EQ(HttpAssetFileName("http://ex.com/" + std::string(241, 'l')).size(), 255u);  // fits: kept
    EXPECT_EQ(HttpAssetFileName("http://ex.com/" + std::string(242, 'l')).rfind("url-", 0), 0u);
    EXPECT_EQ(HttpAssetFileName("http://ex.com/\xFF\xFE.gif").rfind("url-", 0), 0u);
    EXPECT_EQ(HttpAssetFileName("http://u:p@ex.com/x.jpg"), HttpAssetFileName("http://ex.com/x.jpg"));
    a = Resolve(longUrl);
    EXPECT_STREQ(a.path, (Assets() + "/" + hashed).c_str());
    TakeLog();

    // The target's path at its edge: a document folder deep enough that the target is 1,023 bytes,
    // then one byte more.
    for (size_t total : {size_t(1023), size_t(1024)}) {
        SCOPED_TRACE(total);
        const std::string name = "http---ex.com-e.jpg";  // of "http://ex.com/e.jpg"
        const fs::path folder = FolderOfLength(fRoot / "deep", total - name.size() - 1 - 12);  // "/HTTP-ASSETS"
        ResolvedMergeAsset edge;
        ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, (folder / "doc.indd").string()), kSuccess);
        ASSERT_EQ(folder.string().size() + 12 + 1 + name.size(), total);
        EXPECT_EQ(ResolveMergeAssetPath(fDB, "http://ex.com/e.jpg", {}, edge, 0), 0);
        EXPECT_EQ(edge.found, total == 1023);
        EXPECT_EQ(TakeLog().size(), total == 1023 ? 1u : 0u);
        fs::remove_all(fRoot / "deep");
    }
}

// With no URL transfer module loaded the outputs stay 0: response 0.
class MergeAssetsWithoutTransferTest : public MergeAssetsTest {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel")}; }
};

TEST_F(MergeAssetsWithoutTransferTest, AbsentModuleIsError0) {
    const ResolvedMergeAsset a = Resolve("http://ex.com/a.jpg");
    EXPECT_FALSE(a.found);
    EXPECT_EQ(a.fetch.code, 0);
    EXPECT_EQ(a.fetch.message.GetUTF8String(), "HTTP STATUS: Error 0");
    EXPECT_EQ(Entries(Assets()), Lines{});
}

// The real URL transfer against a server on 127.0.0.1: the body lands under the URL's name, a
// missing one leaves nothing, and nothing else is left in the folder.
class MergeAssetsTransferTest : public MergeAssetsTest {
protected:
    std::vector<std::string> PlugInFiles() const override { return {PlugIn("VRQ Ostrel"), PlugIn("VRQ Ostrel-UI")}; }
    void SetUp() override {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(name);
        MergeAssetsTest::SetUp();
        std::string problem;
        ASSERT_TRUE(fServer.Start(problem)) << problem;
    }
    void TearDown() override {
        fServer.Stop();
        MergeAssetsTest::TearDown();
    }
    testing_helpers::TestHttpServer fServer{VRQ_TEST_SERVER};
};

TEST_F(MergeAssetsTransferTest, DownloadsThroughTheUrlTransfer) {
    const std::string port = std::to_string(fServer.Port());
    ResolvedMergeAsset a = Resolve(fServer.Url("/file.txt"));
    const std::string name = "http---127.0.0.1-" + port + "-file.txt";
    EXPECT_TRUE(a.found);
    EXPECT_EQ(a.fetch.message.GetUTF8String(), "HTTP STATUS: OK");
    EXPECT_EQ(ReadFile(Assets() + "/" + name), "VRQ test file\n");
    a = Resolve(fServer.Url("/missing"));
    EXPECT_FALSE(a.found);
    EXPECT_EQ(a.fetch.message.GetUTF8String(), "HTTP STATUS: Error 404");
    AssetResolveOptions probe;
    probe.downloadMode = kAssetUrlProbe;
    a = Resolve(fServer.Url("/plain.txt"), probe);
    EXPECT_FALSE(a.found);
    EXPECT_EQ(a.fetch.message.GetUTF8String(), "HTTP STATUS: OK");
    EXPECT_EQ(Entries(Assets()), Lines{name});
}

// Crop kinds: the host's 0, 7, 2, 3, 4, 5, 6 are the engine's 1 to 7, both ways; each of them goes
// through the host's preferences, and a value they refuse is told.
TEST_F(MergeAssetsTest, PdfPlacePreferencesMapTheCropBothWays) {
    const int32 host[] = {0, 7, 2, 3, 4, 5, 6};
    for (int32 engine = 1; engine <= 7; ++engine) {
        SCOPED_TRACE(engine);
        EXPECT_EQ(MapHostPdfCropToEngine(host[engine - 1]), engine);
        EXPECT_EQ(MapPdfCropValue(static_cast<uint32>(engine)), host[engine - 1]);
    }
    EXPECT_EQ(MapHostPdfCropToEngine(1), 1);
    EXPECT_EQ(MapHostPdfCropToEngine(9), 9);

    InterfacePtr<IPDFPlacePrefs> prefs(GetSessionWorkspace(), UseDefaultIID());
    ASSERT_TRUE(prefs);
    for (int32 engine = 1; engine <= 7; ++engine) {
        SCOPED_TRACE(engine);
        EXPECT_EQ(SetPdfPlacePrefs(3, engine, 0), 0);
        EXPECT_EQ(static_cast<int32>(prefs->GetCrop()), host[engine - 1]);
        int32 page = 0, crop = 0;
        int16 transparent = 1;
        EXPECT_EQ(GetPdfPlacePrefs(&page, &crop, &transparent), 0);
        EXPECT_EQ(page, 3);
        EXPECT_EQ(crop, engine);
        EXPECT_EQ(transparent, 0);
    }
    // Outside 1 to 7 the crop stays; a page the host refuses is told.
    EXPECT_EQ(SetPdfPlacePrefs(2, 9, 1), 0);
    EXPECT_EQ(prefs->GetCrop(), PDFCrop::kAllContent);
    EXPECT_TRUE(prefs->GetTransparentBackground());
    EXPECT_EQ(SetPdfPlacePrefs(0, 1, 1), kPdfPlacePrefsUnavailable);
    EXPECT_EQ(prefs->GetPageNumber(), 2);
}

// The barcode image of a link and the joined parts of request 1320, with the stand-in modules.
class AssetHelpersTest : public MergeAssetsTest {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Ostrel"), TestPlugIn("outside/Test Outside Modules")};
    }
    InterfacePtr<ITestOutsideModules> Modules() const {
        return InterfacePtr<ITestOutsideModules>(Session(), UseDefaultIID());
    }
    void* Block(const std::string& text) {
        void* block = AllocateMemoryBlock(static_cast<int32>(text.size()));
        std::memcpy(block, text.data(), text.size());
        return block;
    }
};

TEST_F(AssetHelpersTest, BarcodeImageReplacesTheDataWithTheImagePath) {
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100), FrameContent::kGraphic);
    void* data = Block("4711");
    int32 length = 4;
    uint8 made = 9, second = 9;
    // Not one of the module's frames: nothing made, the data stays.
    EXPECT_EQ(RenderBarcodeImageForLink(frame, true, true, &data, &length, &made, 0, &second, 0), 0);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(length)), "4711");
    Modules()->MarkTwoDBarcodeFrame(frame.GetUID(), 1);
    // In pre-flight the image is made but the data stays.
    EXPECT_EQ(RenderBarcodeImageForLink(frame, false, true, &data, &length, &made, 0, nullptr, 0), 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(RenderBarcodeImageForLink(frame, true, true, &data, &length, &made, 0, nullptr, 0), 0);
    EXPECT_EQ(made, 1);
    EXPECT_STREQ(static_cast<char*>(data), "barcode-4711");
    EXPECT_EQ(length, 12);
    EXPECT_EQ(RenderBarcodeImageForLink(frame, true, true, &data, &length, &made, 0, nullptr, 3), 3);
    FreeMemoryBlock(data);
}

TEST_F(AssetHelpersTest, AqmpPartsReplaceTheDataJoined) {
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 100, 100), FrameContent::kGraphic);
    void* data = Block("old");
    int32 length = 3;
    int32 value = 1;
    EXPECT_EQ(FetchAqmpDataParts(&frame, &value, &data, &length), 0);
    EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(length)), "headbodytail");
    // A failing request leaves the data as it was.
    Modules()->SetAnswer(1320, 5, 0);
    EXPECT_EQ(FetchAqmpDataParts(&frame, &value, &data, &length), 5);
    EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(length)), "headbodytail");
    EXPECT_EQ(FetchAqmpDataParts(&frame, &value, nullptr, &length), kAqmpNoDataPointer);
    FreeMemoryBlock(data);
}

}  // namespace
