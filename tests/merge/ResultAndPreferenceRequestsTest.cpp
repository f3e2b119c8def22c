// The result, report and preference requests as another plug-in sends them to the data-merge
// plug-in's module interfaces: required slots, issue codes, report entries with their texts cut on
// a character boundary, the search paths with their bounds, output naming, the process options of
// each product mode, the preferences reset as the file shows it; the result journal and the paths
// a requester names for the pre-flight run's outputs.
#include "HostFixture.h"

#include "EngineState.h"
#include "IDocument.h"
#include "LayoutUtils.h"
#include "MemoryShims.h"
#include "MergeRun.h"
#include "ModuleRequest.h"
#include "ModuleRequestService.h"
#include "PathUtils.h"
#include "PreferenceRequests.h"
#include "RequestRecords.h"
#include "RequestSender.h"
#include "ResourceLists.h"
#include "ResultRequests.h"
#include "TextUtils.h"
#include "WideString.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace request_sender;


class ResultAndPreferenceRequestsTest : public HostFixture {
protected:
    std::vector<std::string> PlugInFiles() const override { return DataMergePlugIns(); }
    fs::path PrefsFile() const { return fRoot / "UserData" / "Velmora" / "Config" / "VRQ PX Tag Display.prf"; }
    std::vector<unsigned char> PrefsBytes() const {
        std::ifstream in(PrefsFile(), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<PMString> SearchPaths(uint8* firstOption = nullptr) {
        Request request(kReqGetSearchPaths);
        std::vector<PMString> paths;
        request.SetSlot(0, firstOption);
        request.SetSlot(4, &paths);
        Send(request);
        EXPECT_EQ(request.Status(), 0);
        return paths;
    }
    int32 AddSearchPath(const fs::path& folder, const uint8* option = nullptr) {
        Request request(kReqAddSearchPath);
        request.SetSlot(0, &folder);
        request.SetSlot(1, option);
        Send(request);
        return request.Status();
    }
    uint8 ProcessOption3129() {
        Request request(kReqGetProcessOptions);
        uint8 value = 9;
        request.SetSlot(1, &value);
        Send(request);
        EXPECT_EQ(request.Status(), 0);
        return value;
    }
};

}  // namespace

// The inputs an op has neither a default nor an answer for: without one of them, or without the
// argument record, the op answers -1, writes none of its outputs and switches no mode.
TEST_F(ResultAndPreferenceRequestsTest, AMissingRequiredSlotAnswersMinusOneTouchingNothing) {
    struct Case {
        int32 opcode;
        std::vector<int32> required;
        int32 output;  // an int32 output slot the op writes first when served
    };
    const std::vector<Case> cases = {
        {kReqGetMergeResults, {0}, 3},
        {kReqNextResultEntry, {0, 1}, 2},
        {kReqLabelSortSettings, {1}, 7},
        {kReqSetCopies, {0, 1}, 3},
    };
    Request catalog(kReqSelectCatalogMode);
    Send(catalog);
    ASSERT_EQ(ProductModeNow(), 1);
    const int32 zero = 0;
    for (const Case& c : cases)
        ForEachRequestMissingAnInput(c.opcode, c.required, [&](int32) { return &zero; }, [&](Request& request) {
            int32 output = 7;
            request.SetSlot(c.output, &output);
            Send(request, IID_ITGPXTARRIGOMODULE);
            EXPECT_EQ(request.Status(), -1);
            EXPECT_EQ(output, 7);
        });
    EXPECT_EQ(ProductModeNow(), 1) << "a refused request switches no mode";
}

// Updating the linked files of a document: without the update text nothing is done and no output
// is written; with it the outputs are the resource check's counts (a story without links running
// past its frame is one overset text) and S6 and S7, which no count fills, are 0 whatever the
// sender left there; a document the request does not name answers 1.
TEST_F(ResultAndPreferenceRequestsTest, UpdatingLinkedFilesHandsOutTheResourceChecksCounts) {
    IDocument* document = DocumentManager::NewDocument(PMString("Linked"));
    ASSERT_NE(document, nullptr);
    IDataBase* db = document->GetDocDataBase();
    const UIDRef frame = LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(db, 0), PMRect(10, 10, 100, 100));
    ASSERT_TRUE(
        TextUtils::CreateTextFrame(frame, TextUtils::CreateStory(db, WideString("too long for it")), 1, 3).IsValid());
    const UIDRef ref(db, db->GetRootUID());
    struct Case {
        const char* update;
        bool named;
        int32 status;
        int32 overset;  // S2, or 7 when the request writes nothing
        int32 zeroed;   // S6 and S7
    };
    const Case cases[] = {
        {"", true, 0, 7, 7},
        {"update", true, 0, 1, 0},
        {"update", false, 1, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "\"" << c.update << "\" named " << c.named);
        Request request(kReqUpdateLinkedFiles);
        request.SetSlot(0, c.named ? &ref : nullptr);
        request.SetSlot(1, c.update);
        int32 outputs[10] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
        for (int32 k = 2; k <= 9; ++k) request.SetSlot(k, &outputs[k]);
        Send(request, IID_ITGPXTARRIGOMODULE);
        EXPECT_EQ(request.Status(), c.status);
        EXPECT_EQ(outputs[2], c.overset);
        EXPECT_EQ(outputs[6], c.zeroed);
        EXPECT_EQ(outputs[7], c.zeroed);
    }
}

TEST_F(ResultAndPreferenceRequestsTest, TenDistinctIssueCodesAreKeptAndAnEleventhIsRefused) {
    for (int32 code = 101; code <= 110; ++code) {
        Request add(kReqAddIssueCode);
        add.SetSlot(0, &code);
        Send(add);
        EXPECT_EQ(add.Status(), 0) << code;
    }
    const int32 again = 105, eleventh = 111;
    Request repeated(kReqAddIssueCode);
    repeated.SetSlot(0, &again);
    Send(repeated);
    EXPECT_EQ(repeated.Status(), 0) << "a code already kept is kept once";
    Request refused(kReqAddIssueCode);
    refused.SetSlot(0, &eleventh);
    Send(refused);
    EXPECT_EQ(refused.Status(), 1);
    Request none(kReqAddIssueCode);
    Send(none);
    EXPECT_EQ(none.Status(), 0) << "no code given: nothing to add";

    Request counts(kReqGetResultCounts);
    int32 codes[10] = {};
    counts.SetSlot(3, codes);
    Send(counts);
    EXPECT_EQ(counts.Status(), 0);
    for (int32 i = 0; i < 10; ++i) EXPECT_EQ(codes[i], 101 + i);
}

TEST_F(ResultAndPreferenceRequestsTest, ReportEntriesComeBackInTheirSlotsWithTextsCutOnACharacterBoundary) {
    // 253 + 2 bytes fit the 255 of a text whole.
    const std::string fits = std::string(253, 'x') + "\xC3\xA9";
    const std::string a = "A text", b = "B text";
    Request add(kReqAddReportEntry);
    std::vector<unsigned char> first = PStr(fits);
    add.SetSlot(0, first.data());
    add.SetSlot(3, a.c_str());
    add.SetSlot(4, b.c_str());
    Send(add);
    EXPECT_EQ(add.Status(), 0);

    Request get(kReqGetReportEntry);
    const int32 index = 0;
    unsigned char s1[256], s2[256], s6[256];
    std::memset(s1, 0x55, sizeof s1);
    std::memset(s2, 0x55, sizeof s2);
    std::memset(s6, 0x55, sizeof s6);
    char* s4 = nullptr;
    char* s5 = nullptr;
    get.SetSlot(0, &index);
    get.SetSlot(1, s1);
    get.SetSlot(2, s2);
    get.SetSlot(4, &s4);
    get.SetSlot(5, &s5);
    get.SetSlot(6, s6);
    Send(get);
    EXPECT_EQ(get.Status(), 0);
    EXPECT_EQ(FromPStr(s1), fits);
    EXPECT_EQ(s2[0], 0) << "a slot left null is an empty string";
    EXPECT_EQ(s6[0], 0);
    ASSERT_NE(s4, nullptr);
    ASSERT_NE(s5, nullptr);
    EXPECT_STREQ(s4, "A text");
    EXPECT_STREQ(s5, "B text");
    FreeMemoryBlock(s4);
    FreeMemoryBlock(s5);

    // Past the last entry: -6070 and every output cleared; no index at all: 1.
    Request past(kReqGetReportEntry);
    const int32 beyond = 1;
    s1[0] = 9;
    past.SetSlot(0, &beyond);
    past.SetSlot(1, s1);
    Send(past);
    EXPECT_EQ(past.Status(), -6070);
    EXPECT_EQ(s1[0], 0);
    Request noIndex(kReqGetReportEntry);
    Send(noIndex);
    EXPECT_EQ(noIndex.Status(), 1);
}

TEST_F(ResultAndPreferenceRequestsTest, SearchPathsAreListedOnceAndTenAtMost) {
    fs::create_directories(fRoot / "pictures");
    const uint8 on = 1;
    EXPECT_EQ(AddSearchPath(fRoot / "pictures"), 0);
    EXPECT_EQ(AddSearchPath(fRoot / "pictures", &on), 0) << "a folder already listed";
    uint8 option = 0;
    std::vector<PMString> paths = SearchPaths(&option);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].GetUTF8String(), (fRoot / "pictures").string());
    EXPECT_EQ(option, 1) << "the options are stored all the same";

    for (int32 i = 1; i < 10; ++i) {
        fs::create_directories(fRoot / ("folder" + std::to_string(i)));
        EXPECT_EQ(AddSearchPath(fRoot / ("folder" + std::to_string(i))), 0);
    }
    fs::create_directories(fRoot / "eleventh");
    const uint8 off = 0;
    EXPECT_EQ(AddSearchPath(fRoot / "eleventh", &off), -6027);
    option = 9;
    EXPECT_EQ(SearchPaths(&option).size(), 10u);
    EXPECT_EQ(option, 1) << "a refused folder stores no option";

    EXPECT_EQ(AddSearchPath(fRoot / "no such folder"), -6025);
    Request clear(kReqClearSearchPaths);
    Send(clear);
    EXPECT_EQ(clear.Status(), 0);
    option = 9;
    EXPECT_TRUE(SearchPaths(&option).empty());
    EXPECT_EQ(option, 0);
}

// A search path holds 1,023 bytes: a folder whose path is one byte longer is refused, never cut
// into the path of the folder above it.
TEST_F(ResultAndPreferenceRequestsTest, AFolderPathPastTheStoredLengthIsRefusedNotCut) {
    fs::path deep = fRoot;
    while (deep.string().size() < 1023 - 201) deep /= std::string(200, 'd');
    const fs::path exact = deep / std::string(1023 - deep.string().size() - 1, 'e');
    const fs::path longer = deep / std::string(1024 - deep.string().size() - 1, 'e');
    ASSERT_EQ(exact.string().size(), 1023u);
    ASSERT_EQ(longer.string().size(), 1024u);
    fs::create_directories(exact);
    fs::create_directories(longer);
    EXPECT_EQ(AddSearchPath(longer), -6025);
    EXPECT_TRUE(SearchPaths().empty());
    EXPECT_EQ(AddSearchPath(exact), 0);
    const std::vector<PMString> paths = SearchPaths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].GetUTF8String(), exact.string());
}

TEST_F(ResultAndPreferenceRequestsTest, OutputNamingChecksTheExtensionAndTheSequenceNumber) {
    struct Case {
        int32 code;
        std::string extension;
        int32 status;
    };
    const std::vector<Case> cases = {
        {3, "abcde", 0}, {3, "abcdef", -6035}, {99, "pdf", -6036}, {3, "", -6034}, {0, "pdf", -6033},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        Request set(kReqSetOutputNaming);
        std::vector<unsigned char> extension = PStr(c.extension);
        set.SetSlot(0, &c.code);
        set.SetSlot(1, extension.data());
        Send(set);
        EXPECT_EQ(set.Status(), c.status);
    }
    Request get(kReqGetOutputNaming);
    const int32 code = 3;
    PMString extension;
    get.SetSlot(0, &code);
    get.SetSlot(1, &extension);
    Send(get);
    EXPECT_EQ(get.Status(), 0);
    EXPECT_EQ(extension.GetUTF8String(), "abcde");

    // No code, no extension and sequence number 0: the no-sequence-number flag is set and saved.
    Request none(kReqSetOutputNaming);
    const int32 zero = 0;
    none.SetSlot(4, &zero);
    Send(none);
    EXPECT_EQ(none.Status(), 0);
    EXPECT_EQ(PrefsBytes().at(8764), 1);
    const int32 tooHigh = 251;
    Request high(kReqSetOutputNaming);
    high.SetSlot(4, &tooHigh);
    Send(high);
    EXPECT_EQ(high.Status(), -6032);
}

// The process option 3129 is one of the fields each product mode keeps for itself: a request sent
// in catalog mode switches to merge mode first and sets merge mode's value.
TEST_F(ResultAndPreferenceRequestsTest, ProcessOptionsOfAMergeModeRequestAreMergeModes) {
    Request clearMerge(kReqSetProcessOptions);
    const uint8 off = 0, on = 1;
    clearMerge.SetSlot(1, &off);
    Send(clearMerge);
    ASSERT_EQ(clearMerge.Status(), 0);
    Request catalog(kReqSelectCatalogMode);
    Send(catalog);
    const uint8 catalogValue = ProcessOption3129();

    Request set(kReqSetProcessOptions);
    set.SetSlot(1, &on);
    Send(set, IID_ITGPXTARRIGOMODULE);
    EXPECT_EQ(set.Status(), 0);
    EXPECT_EQ(ProductModeNow(), 0);
    EXPECT_EQ(ProcessOption3129(), 1);
    Send(catalog);
    EXPECT_EQ(ProcessOption3129(), catalogValue);
    EXPECT_NE(catalogValue, 1);
}

TEST_F(ResultAndPreferenceRequestsTest, ResetMarksTheFileForARebuildOrSetsDefaultsKeepingTheModuleFlags) {
    // Defaults: a default text set by request comes back to its default; the module flags stay.
    Request defaults(kReqGetDefaultTexts);
    PMString before;
    defaults.SetSlot(0, &before);
    Send(defaults);
    Request setText(kReqSetDefaultTexts);
    std::vector<unsigned char> text = PStr("no data here");
    setText.SetSlot(0, text.data());
    Send(setText);
    EXPECT_EQ(setText.Status(), 0);
    const std::vector<unsigned char> saved = PrefsBytes();
    const std::vector<unsigned char> flagsBefore(saved.begin() + 19640, saved.begin() + 19645);

    Request reset(kReqResetFoldersAndPrefs);
    const int32 setDefaults = 1;
    reset.SetSlot(3, &setDefaults);
    Send(reset);
    EXPECT_EQ(reset.Status(), 0);
    PMString after;
    Request again(kReqGetDefaultTexts);
    again.SetSlot(0, &after);
    Send(again);
    EXPECT_EQ(after.GetUTF8String(), before.GetUTF8String());
    const std::vector<unsigned char> file = PrefsBytes();
    EXPECT_EQ(std::vector<unsigned char>(file.begin() + 19640, file.begin() + 19645), flagsBefore);

    Request bad(kReqResetFoldersAndPrefs);
    const int32 unknown = 3;
    bad.SetSlot(3, &unknown);
    Send(bad);
    EXPECT_EQ(bad.Status(), -6041);

    // Rebuild: the file holds -1 as its version; the next start rebuilds it without a warning.
    Request rebuild(kReqResetFoldersAndPrefs);
    const int32 rebuildKind = 2;
    rebuild.SetSlot(3, &rebuildKind);
    Send(rebuild);
    EXPECT_EQ(rebuild.Status(), 0);
    int32 version = 0;
    std::memcpy(&version, PrefsBytes().data() + 32, 4);
    EXPECT_EQ(version, -1);
    AlertLog::Clear();
    RestartSession();
    EXPECT_TRUE(AlertLog::Entries().empty());
    std::memcpy(&version, PrefsBytes().data() + 32, 4);
    EXPECT_EQ(version, 209);
}

// ---- In the engine's own copy: the journal and the pre-flight output paths ------------------------

// The journal walks the resource index: asked for n = 0, 1, 2 with one filter it goes on from
// where it stopped; asked for 0 again it starts afresh; past the end -6052.
TEST_F(ResultAndPreferenceRequestsTest, TheResultJournalIsWalkedOnceAndRestartedForAnEarlierEntry) {
    ClearResourceLists();
    AppendResourceCheckEntry(kDocumentFontList, PMString("Minion"), PMString("Regular"), 0, 0);
    AppendResourceIndex(kResourceDocumentFont, 0);
    AddResourceItem(kResourceFrameAsset, kInvalidUIDRef, 11, PMString("a.png"));
    AddResourceItem(kResourceFrameAsset, kInvalidUIDRef, 12, PMString("b.png"));
    AddResourceItem(kResourceTextAsset, kInvalidUIDRef, 13, PMString("c.txt"));
    const auto next = [](int32 n, int32 filter, int32* kind, int32* number, char** text) {
        Request request(kReqNextResultEntry);
        request.SetSlot(0, &n);
        request.SetSlot(1, &filter);
        request.SetSlot(2, kind);
        request.SetSlot(3, number);
        request.SetSlot(6, text);
        DispatchModuleRequest(request.block.Bytes());
        return request.Status();
    };
    int32 kind = 0, number = 0;
    char* text = nullptr;
    EXPECT_EQ(next(0, kResourceFrameAsset, &kind, &number, &text), 0);
    EXPECT_EQ(number, 11);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "a.png");
    FreeMemoryBlock(text);
    EXPECT_EQ(next(1, kResourceFrameAsset, &kind, &number, &text), 0);
    EXPECT_EQ(number, 12);
    FreeMemoryBlock(text);
    EXPECT_EQ(next(2, kResourceFrameAsset, &kind, &number, &text), -6052);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(next(0, kResourceFrameAsset, &kind, &number, &text), 0) << "an earlier entry restarts the walk";
    EXPECT_EQ(number, 11);
    FreeMemoryBlock(text);
    EXPECT_EQ(next(0, 0, &kind, &number, &text), 0);
    EXPECT_EQ(kind, kResourceDocumentFont);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Minion");
    FreeMemoryBlock(text);
    EXPECT_EQ(next(3, 0, &kind, &number, &text), 0);
    EXPECT_EQ(kind, kResourceTextAsset);
    EXPECT_EQ(number, 13);
    EXPECT_EQ(text, nullptr) << "a text asset hands back no text";
    ClearResourceLists();
}

// The pre-flight run writes its report file and copies its assets after the request that named
// them: each path is taken only when absolute and reached through no link, onto a regular file (a
// folder for the assets) or a name still free; nothing that is there is deleted.
TEST_F(ResultAndPreferenceRequestsTest, RequestedOutputPathsAreTakenOnlyWhenTheyLeadThroughNoLink) {
    const fs::path folder = fRoot / "out";
    fs::create_directories(folder / "assets");
    { std::ofstream(folder / "report.txt") << "kept"; }
    fs::create_symlink(folder / "report.txt", folder / "link.txt");
    fs::create_symlink(folder, fRoot / "linked");
    struct Case {
        std::string path;
        RequestedPathKind kind;
        bool taken;
    };
    const std::string base = folder.string();
    const std::vector<Case> cases = {
        {base + "/report.txt", RequestedPathKind::RegularFile, true},
        {base + "/new.txt", RequestedPathKind::RegularFile, true},
        {base + "/assets", RequestedPathKind::RegularFile, false},
        {base + "/link.txt", RequestedPathKind::RegularFile, false},
        {(fRoot / "linked").string() + "/new.txt", RequestedPathKind::RegularFile, false},
        {base + "/missing/new.txt", RequestedPathKind::RegularFile, false},
        {base + "/../out/new.txt", RequestedPathKind::RegularFile, false},
        {"out/new.txt", RequestedPathKind::RegularFile, false},
        {base + "/assets", RequestedPathKind::Folder, true},
        {base + "/new assets", RequestedPathKind::Folder, true},
        {base + "/report.txt", RequestedPathKind::Folder, false},
        {(fRoot / "linked").string(), RequestedPathKind::Folder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsTakeableOutputPath(c.path.c_str(), c.kind), c.taken);
    }

    ASSERT_EQ(TakePreflightOutputPaths((base + "/report.txt").c_str(), (base + "/assets").c_str()), 0);
    EXPECT_EQ(GetPreflightOutputRequests().reportPath.GetUTF8String(), base + "/report.txt");
    EXPECT_EQ(TakePreflightOutputPaths((base + "/new.txt").c_str(), (base + "/link.txt").c_str()), -1);
    EXPECT_EQ(GetPreflightOutputRequests().reportPath.GetUTF8String(), base + "/report.txt") << "nothing set";
    EXPECT_EQ(GetPreflightOutputRequests().assetFolder.GetUTF8String(), base + "/assets");
    std::ifstream kept(folder / "report.txt");
    std::string contents;
    kept >> contents;
    EXPECT_EQ(contents, "kept");
    SetPreflightOutputRequests(PreflightOutputRequests());
}

// A report entry's strings 1 to 3 and 6 go out as texts of 255 bytes of UTF-8: a longer string (as
// the merge's own writers may add) is cut before the character that does not fit whole.
TEST_F(ResultAndPreferenceRequestsTest, ReportTextsLongerThanTheirFieldAreCutOnACharacterBoundary) {
    ClearSixStringRecords();
    SixStringRecord record;
    const std::string over = std::string(254, 'y') + "\xC3\xA9";  // 256 bytes: the two-byte character goes
    const std::string fits = std::string(253, 'z') + "\xC3\xA9";  // 255 bytes: kept whole
    for (int32 i : {0, 1, 2, 5}) record.texts[i].SetUTF8String(i == 1 ? fits : over);
    AddSixStringRecord(record);
    Request get(kReqGetReportEntry);
    const int32 index = 0;
    unsigned char texts[4][256] = {};
    get.SetSlot(0, &index);
    const int32 slots[] = {1, 2, 3, 6};
    for (int32 i = 0; i < 4; ++i) get.SetSlot(slots[i], texts[i]);
    DispatchModuleRequest(get.block.Bytes());
    EXPECT_EQ(get.Status(), 0);
    EXPECT_EQ(FromPStr(texts[0]), std::string(254, 'y'));
    EXPECT_EQ(FromPStr(texts[1]), fits);
    EXPECT_EQ(FromPStr(texts[2]), std::string(254, 'y'));
    EXPECT_EQ(FromPStr(texts[3]), std::string(254, 'y'));
    ClearSixStringRecords();
}
