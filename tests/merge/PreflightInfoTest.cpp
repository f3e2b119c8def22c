// The pre-flight information of a document put to use, over documents as the host holds them with
// a record definition loaded and its data file open: the validation before a merge (the results'
// checks, the document and the assets checked again and written back, the question and its
// re-run, issue codes), the cloning of the objects' frames and assets (shared clone groups, a
// copy stacked above each further frame), and the clones put over their objects. The results text
// is stored with the document as a pre-flight run stores it.
#include "host/document/LayoutFixture.h"
#include "data/DataEngineFixture.h"
#include "tags/TagTestSupport.h"

#include "EngineState.h"
#include "FileLayer.h"
#include "FrameFitting.h"
#include "FrameLinkRecord.h"
#include "ItemDataBlocks.h"
#include "ItemMarks.h"
#include "MainPrefs.h"
#include "MemoryShims.h"
#include "MergeRunState.h"
#include "PageItemCommands.h"
#include "PreflightAssets.h"
#include "PreflightInfo.h"
#include "PreflightResults.h"
#include "Progress.h"
#include "TagBlocks.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char kDefinitions[] =
    "\"Acme\" recordDefinition;\r\n\tVELMORAJNT signature;\r\n"
    "\t1:\"Key\" 2:\"File\" fieldName;\r\n\t\"Key\" keyField;\r\n"
    "\t\"Photo\" extractionRecord;\r\n\t\t\"File\" field;\r\n\t\t2 type;\r\n";

constexpr int32 kYes = 1;
constexpr int32 kNo = 2;

// One use of an asset by an object, as the results store it.
struct Use {
    int32 asset;
    int32 count;
};

class PreflightInfoTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ Plexora Pro"), PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Ostrel")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        data_engine_testing::InitDataEngineState();
        data_engine_testing::ResetIndexPrefs();
        gEngineState.ProductMode = kProductModeMerge;
        gEngineState.RequestRunActive = 0;
        gEngineState.RequesterWantsAlerts = 0;
        ResetMergeRunState();
        // The records the requester is about to merge, which the stored results must cover.
        SetRunRange(1, 10);
        MainPrefs.Set(kPrefSharedCloneEntries, uint8(1));
        fDefinition = tag_testing::LoadDefinitionsText(fRoot, kDefinitions);
        ASSERT_NE(fDefinition, nullptr);
        OpenDataSource* source = nullptr;
        ASSERT_EQ(data_engine_testing::OpenCommaDataFile(fDefinition, fRoot / "Data" / "shop.csv", "k1,a.png\n", &source), 0);
        fAsset = Placeable("a.png");
        AlertLog::Clear();
    }
    void TearDown() override {
        ClearPreflightFrameAssets();
        ResetMergeRunState();
        gEngineState.RequestRunActive = 0;
        data_engine_testing::FreeDataEngineState();
        LayoutFixture::TearDown();
    }

    // A graphic frame on the page with a link to the picture record.
    UIDRef PictureFrame(PMReal left) {
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(left, 100, left + 100, 200), FrameContent::kGraphic);
        const dbLinkRec link = tag_testing::MakeLink("k1", "Photo");
        EXPECT_EQ(WriteFrameLinkRecord(frame, &link, 0), 0);
        return frame;
    }
    UIDRef DocumentRef() const { return UIDRef(fDB, fDoc->GetDocWorkSpace()); }

    // Stores results for records 1 to 10 with the assets (path, status) and objects given, written
    // from the tables as a pre-flight run writes them; the tables are emptied again.
    void StoreResults(const std::vector<std::pair<std::string, std::string>>& assets,
                      const std::vector<std::pair<UID, std::vector<Use>>>& objects) {
        ClearPreflightFrameAssets();
        for (const auto& [path, status] : assets) {
            PreflightAsset asset;
            asset.path = PMString(path.c_str());
            asset.data = PMString(path.c_str());
            asset.status = PMString(status.c_str());
            EditPreflightAssetTable().push_back(asset);
        }
        for (const auto& [uid, uses] : objects) {
            PreflightFrameAssets item;
            item.frame = uid;
            for (const Use& use : uses) item.uses.push_back(PreflightAssetUse{use.asset, use.count, 1, 0, 0});
            EditPreflightFrameAssets().push_back(item);
        }
        PMString text;
        const PMString range("1-10");
        ASSERT_EQ(WritePreflightResultsJson(&text, kPreflightAssetsFromLoadedTable, &range), 0);
        ASSERT_EQ(SetPreflightInfoData(DocumentRef(), text), 0);
        ClearPreflightFrameAssets();
    }
    void StoreText(const std::string& text) { ASSERT_EQ(SetPreflightInfoData(DocumentRef(), PMString(text.c_str())), 0); }
    std::string StoredText() const {
        PMString text;
        EXPECT_EQ(GetPreflightInfoData(DocumentRef(), &text), 0);
        return text.GetUTF8String();
    }

    std::vector<UID> LayerItems() const {
        return ChildrenOf(LayoutUtils::GetSpreadLayer(Spread(0), LayerNamed("Layer 1").GetUID()));
    }
    bool HasLink(UID item) const {
        return GetItemDataBlock(Ref(item), kItemDataPageItem, kFrameLinkTagKey, nullptr, nullptr, kProductModeMerge);
    }
    bool IsParked(UID item) const {
        const PMRect bounds = LayoutUtils::GetItemBoundsInSpread(Ref(item));
        return bounds.Top() == 0 && bounds.Right() == -144;
    }
    static bool HasIssueCode(int32 code) {
        const int32* codes = EditMergeRunState().preflightIssueCodes;
        return std::find(codes, codes + 10, code) != codes + 10;
    }

    struct Validation {
        int16 code;
        uint8 rerun;
        uint8 issue;
    };
    Validation Validate(int32 first = 1, int32 last = 10) {
        const int32 option = 0;
        Validation v{0, 7, 7};
        v.code = ValidatePreflightInfo(DocumentRef(), &first, &last, &option, &option, &v.rerun, &v.issue);
        return v;
    }

    RecordDefinition* fDefinition = nullptr;
    std::string fAsset;
    UIDRef fFirst;
};

// ---- Validation -------------------------------------------------------------------------------

TEST_F(PreflightInfoTest, ADocumentWithoutVariableLinksHoldsWithoutALook) {
    LayoutUtils::CreateFrame(Page(0), PMRect(0, 0, 50, 50), FrameContent::kGraphic);  // no link
    const Validation v = Validate();
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.issue, 1);
    EXPECT_EQ(v.rerun, 7);
    EXPECT_TRUE(AlertLog::Entries().empty());
}

// Each problem of the stored results gives its code; without alerts nobody is asked, the issue
// flag is set and issue code 4 added.
TEST_F(PreflightInfoTest, StoredResultsThatDoNotHoldGiveTheirCode) {
    const UIDRef frame = PictureFrame(100);
    StoreResults({{fAsset, "OK"}}, {{frame.GetUID(), {{0, 1}}}});
    const std::string good = StoredText();
    const std::string dataPath = (fRoot / "Data" / "shop.csv").string();
    uint32 stamp = 0;
    ASSERT_EQ(FileGetModDate(dataPath.c_str(), &stamp), 0);
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string text;  // empty: none stored
        int32 first, last;
        int16 code;
    };
    const std::string stampText = "\"lastModified\":" + std::to_string(stamp);
    const std::vector<Case> cases = {
        {"valid", good, 1, 10, 0},
        {"covered range", good, 3, 4, 0},
        {"no information", "", 1, 10, kPreflightInfoReadError},
        {"other version", replaced("\"version\":\"7\"", "\"version\":\"6\""), 1, 10, kPreflightInfoOtherVersion},
        {"no objects", replaced(",\"objects\"", ",\"objectz\""), 1, 10, kPreflightInfoMissing},
        {"other data file", replaced(dataPath, "/elsewhere/other.csv"), 1, 10, kPreflightInfoOtherDatabase},
        {"same name elsewhere, same size", replaced(dataPath, "/elsewhere/shop.csv"), 1, 10, 0},
        {"data file changed since", replaced(stampText, "\"lastModified\":" + std::to_string(stamp - 1)), 1, 10,
         kPreflightInfoDatabaseModified},
        {"not JSON", good.substr(0, good.size() - 1), 1, 10, kPreflightInfoParseError},
        {"records not pre-flighted", good, 5, 11, kPreflightInfoRecordsNotPreflighted},
    };
    gEngineState.RequestRunActive = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditMergeRunState().preflightIssueCodes[0] = 0;
        if (c.text.empty())
            ASSERT_EQ(SetPreflightInfoData(DocumentRef(), PMString()), 0);
        else
            StoreText(c.text);
        const Validation v = Validate(c.first, c.last);
        EXPECT_EQ(v.code, c.code);
        EXPECT_EQ(v.issue, c.code == 0 ? 7 : 1);
        EXPECT_EQ(v.rerun, c.code == 0 ? 7 : 0);
        EXPECT_EQ(HasIssueCode(kPreflightIssueInfoInvalid), c.code != 0);
    }
    EXPECT_TRUE(AlertLog::Entries().empty());
}

TEST_F(PreflightInfoTest, AMissingAssetWarnsAndIsWrittenBackAChangedDocumentWinsOverIt) {
    const UIDRef frame = PictureFrame(100);
    const std::string gone = (fRoot / "gone.png").string();
    StoreResults({{gone, "OK"}, {fAsset, "Missing"}}, {{frame.GetUID(), {{0, 1}, {1, 1}}}});
    gEngineState.RequestRunActive = 1;

    Validation v = Validate();
    EXPECT_EQ(v.code, kPreflightInfoAssetsMissing);
    EXPECT_EQ(v.issue, 0);
    EXPECT_FALSE(HasIssueCode(kPreflightIssueInfoInvalid));
    // The states found are stored: the missing file without a path, the other one found again.
    const std::string stored = StoredText();
    EXPECT_NE(stored.find("{\"path\":\"\",\"data\":\"" + gone + "\",\"status\":\"Missing\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("{\"path\":\"" + fAsset + "\",\"data\":\"" + fAsset + "\",\"status\":\"OK\""), std::string::npos)
        << stored;

    // A tagged picture frame the pre-flight never saw: the document changed, assets missing or not.
    PictureFrame(300);
    v = Validate();
    EXPECT_EQ(v.code, kPreflightInfoDocumentModified);
    EXPECT_EQ(v.issue, 1);
    EXPECT_TRUE(HasIssueCode(kPreflightIssueInfoInvalid));
}

// Checks that find everything as stored leave the document alone: no new undo step, no change.
TEST_F(PreflightInfoTest, AValidationThatChangesNothingStoresNothing) {
    const UIDRef frame = PictureFrame(100);
    StoreResults({{fAsset, "OK"}}, {{frame.GetUID(), {{0, 1}}}});
    const std::string stored = StoredText();
    const size_t steps = UndoManager::UndoNames(fDB).size();
    const Validation v = Validate();
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), steps);
    EXPECT_EQ(StoredText(), stored);
}

// Objects whose frames are gone are forgotten while they are fewer than seven; seven are a
// changed document. UIDs of things that are no frame count as gone.
TEST_F(PreflightInfoTest, UpToSixObjectsWithoutAFrameAreForgottenSevenAreAChange) {
    const UIDRef frame = PictureFrame(100);
    gEngineState.RequestRunActive = 1;
    for (int32 gone : {6, 7}) {
        SCOPED_TRACE(gone);
        std::vector<std::pair<UID, std::vector<Use>>> objects = {{frame.GetUID(), {{0, 1}}}};
        const UID others[] = {UID(999990), Page(0).GetUID(), Spread(0).GetUID(), UID(0), UID(999991), UID(999992), UID(999993)};
        for (int32 i = 0; i < gone; ++i) objects.push_back({others[i], {{0, 1}}});
        StoreResults({{fAsset, "OK"}}, objects);
        const Validation v = Validate();
        if (gone == 6) {
            EXPECT_EQ(v.code, 0);
            const std::string stored = StoredText();
            EXPECT_NE(stored.find("\"objects\":[{\"uid\":" + std::to_string(frame.GetUID().Get()) + ","), std::string::npos);
            EXPECT_EQ(stored.find("999990"), std::string::npos) << "the forgotten objects are written back without them";
        } else {
            EXPECT_EQ(v.code, kPreflightInfoDocumentModified);
        }
    }
}

TEST_F(PreflightInfoTest, TheUserMayRunThePreflightAgainOrLeaveTheIssueNoted) {
    const UIDRef frame = PictureFrame(100);
    StoreResults({{fAsset, "OK"}}, {{frame.GetUID(), {{0, 1}}}});
    StoreText("not JSON");

    // Whether a pre-flight ran: it opens its progress display with its own text.
    const auto preflightRan = [] {
        const PMString running("0x1B9B00kTGPXExecutingPreFlightMessageStringKey", PMString::kTranslateDuringCall);
        for (const ProgressStep& step : GetProgressSteps())
            if (step.text == running.GetUTF8String()) return true;
        return false;
    };
    InitProgressState();
    AlertLog::QueueAnswer(kYes);
    Validation v = Validate();
    EXPECT_EQ(v.code, kPreflightInfoParseError) << "the first code, also after the re-run";
    EXPECT_EQ(v.issue, 0);
    EXPECT_FALSE(HasIssueCode(kPreflightIssueInfoInvalid));
    ASSERT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_NE(AlertLog::Entries()[0].text.find("do not parse"), std::string::npos) << AlertLog::Entries()[0].text;
    EXPECT_TRUE(preflightRan()) << "Yes runs the pre-flight again";

    InitProgressState();
    AlertLog::QueueAnswer(kNo);
    v = Validate();
    EXPECT_FALSE(preflightRan());
    EXPECT_EQ(v.code, kPreflightInfoParseError);
    EXPECT_EQ(v.issue, 1);
    EXPECT_TRUE(HasIssueCode(kPreflightIssueInfoInvalid));
    EXPECT_EQ(AlertLog::Entries().size(), 2u);

    // A requester that wants alerts is asked too.
    gEngineState.RequestRunActive = 1;
    gEngineState.RequesterWantsAlerts = 1;
    AlertLog::QueueAnswer(kNo);
    (void)Validate();
    EXPECT_EQ(AlertLog::Entries().size(), 3u);
}

// ---- Cloning and placing the clones -------------------------------------------------------

// Two equivalent frames, each showing the asset once: one clone group of two uses; its clone is
// made when the second frame is reached and parked as pair 0, which the first frame uses; the
// second frame gets a copy as pair 1, stacked right above it. 617 then moves them over their
// frames.
TEST_F(PreflightInfoTest, EquivalentFramesShareOneCloneAndEachFurtherFrameGetsACopy) {
    fFirst = PictureFrame(100);
    const UIDRef second = PictureFrame(300);
    StoreResults({{fAsset, "OK"}}, {{fFirst.GetUID(), {{0, 1}}}, {second.GetUID(), {{0, 1}}}});
    int16 stop = 7;
    ASSERT_EQ(ClonePreflightInfoFrames(DocumentRef(), &stop), 0);
    EXPECT_EQ(stop, 7);
    EXPECT_TRUE(AlertLog::Entries().empty());

    const std::vector<PreflightAsset>& assets = EditPreflightAssetTable();
    ASSERT_EQ(assets.size(), 1u);
    ASSERT_EQ(assets[0].cloneGroups.size(), 1u);
    const PreflightCloneGroup& group = assets[0].cloneGroups[0];
    EXPECT_EQ(group.frame, fFirst.GetUID());
    EXPECT_EQ(group.useCount, 2);
    ASSERT_EQ(group.pairs.size(), 2u);
    const UID clone = group.pairs[0].clone;
    const UID copy = group.pairs[1].clone;
    ASSERT_TRUE(clone.IsValid() && copy.IsValid());
    EXPECT_FALSE(group.pairs[0].companion.IsValid());
    const std::vector<PreflightFrameAssets>& objects = GetPreflightFrameAssets();
    EXPECT_EQ(objects[0].uses[0].cloneGroup, 0);
    EXPECT_EQ(objects[0].uses[0].cloneEntry, 0);
    EXPECT_EQ(objects[1].uses[0].cloneGroup, 0);
    EXPECT_EQ(objects[1].uses[0].cloneEntry, 1);

    // The clone shows the asset, without a link, on the pasteboard; the copy lies right above the
    // second frame; each frame's own copy is parked, without its link.
    EXPECT_TRUE(FrameFittingUtils::GetFrameContent(Ref(clone)).IsValid());
    EXPECT_FALSE(HasLink(clone));
    EXPECT_TRUE(IsParked(clone));
    const std::vector<UID> items = LayerItems();
    const auto at = [&items](UID uid) { return std::find(items.begin(), items.end(), uid) - items.begin(); };
    EXPECT_EQ(at(copy), at(second.GetUID()) + 1);
    for (const PreflightFrameAssets& object : objects) {
        ASSERT_TRUE(object.duplicate.IsValid());
        EXPECT_FALSE(HasLink(object.duplicate));
        EXPECT_TRUE(IsParked(object.duplicate));
    }
    EXPECT_EQ(items.size(), 6u) << "two frames, their two copies, the clone and its copy";

    // 617 for another document moves nothing: the tables' UIDs are this document's.
    IDocument* other = DocumentManager::NewDocument(PMString("Other"));
    ASSERT_NE(other, nullptr);
    for (int32 i = 0; i < 8; ++i) LayoutUtils::CreateFrame(LayoutUtils::GetNthPage(other->GetDocDataBase(), 0), PMRect(i, 0, i + 9, 9));
    const std::string otherLayout = LayoutUtils::DescribeLayout(other->GetDocDataBase());
    const std::string layout = Describe();
    EXPECT_EQ(AlignPreflightClones(UIDRef(other->GetDocDataBase(), other->GetDocWorkSpace()), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(LayoutUtils::DescribeLayout(other->GetDocDataBase()), otherLayout);
    EXPECT_EQ(Describe(), layout);
    ASSERT_EQ(DocumentManager::CloseDocument(other), kSuccess);

    // 617 without mode 3 moves the clones onto their frames and writes neither output.
    int16 result = -5;
    int16 pageRules = -5;
    const int32 mode2 = 2;
    EXPECT_EQ(AlignPreflightClones(DocumentRef(), &result, &mode2, &pageRules), 0);
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(Ref(clone)).LeftTop(), LayoutUtils::GetItemBoundsInSpread(fFirst).LeftTop());
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(Ref(copy)).LeftTop(), LayoutUtils::GetItemBoundsInSpread(second).LeftTop());
    EXPECT_EQ(result, -5);
    EXPECT_EQ(pageRules, -5);
    // With mode 3 both: no rules plug-in, so no page has rules of either kind.
    const int32 mode3 = 3;
    EXPECT_EQ(AlignPreflightClones(DocumentRef(), &result, &mode3, &pageRules), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(pageRules, 1);
}

TEST_F(PreflightInfoTest, OneUseSharingOffAndMissingAssetsMakeNoClone) {
    fFirst = PictureFrame(100);
    const UIDRef second = PictureFrame(300);
    struct Case {
        const char* what;
        uint8 sharing;
        const char* status;
        int32 objects;
        size_t groups;
    };
    for (const Case& c : {Case{"one frame, one use", 1, "OK", 1, 1}, Case{"sharing off", 0, "OK", 2, 2},
                          Case{"missing asset", 1, "Missing", 2, 0}}) {
        SCOPED_TRACE(c.what);
        MainPrefs.Set(kPrefSharedCloneEntries, c.sharing);
        std::vector<std::pair<UID, std::vector<Use>>> objects = {{fFirst.GetUID(), {{0, 1}}}};
        if (c.objects == 2) objects.push_back({second.GetUID(), {{0, 1}}});
        // The results store a missing asset without a path.
        StoreResults({{std::string(c.status) == "OK" ? fAsset : std::string(), c.status}}, objects);
        const size_t before = LayerItems().size();
        ASSERT_EQ(ClonePreflightInfoFrames(DocumentRef(), nullptr), 0);
        // Each group holds one use and a pair of zeros: no clone is made.
        const std::vector<PreflightCloneGroup>& groups = EditPreflightAssetTable()[0].cloneGroups;
        ASSERT_EQ(groups.size(), c.groups);
        for (const PreflightCloneGroup& group : groups) {
            EXPECT_EQ(group.useCount, 1);
            ASSERT_EQ(group.pairs.size(), 1u);
            EXPECT_FALSE(group.pairs[0].clone.IsValid());
            EXPECT_FALSE(group.pairs[0].companion.IsValid());
        }
        EXPECT_EQ(LayerItems().size(), before + size_t(c.objects)) << "only the objects' own parked copies";
        EXPECT_TRUE(AlertLog::Entries().empty());
    }
}

// UIDs that name no page item of the document and indexes outside their tables come from the
// stored text: nothing is duplicated, moved or read for them.
TEST_F(PreflightInfoTest, ForeignUidsAndIndexesAreSkipped) {
    fFirst = PictureFrame(100);
    StoreResults({{fAsset, "OK"}},
                 {{UID(999999), {{0, 2}}}, {Page(0).GetUID(), {{0, 2}}}, {Spread(0).GetUID(), {{0, 2}}},
                  {fFirst.GetUID(), {{5, 2}, {-1, 2}}}});
    const size_t before = LayerItems().size();
    ASSERT_EQ(ClonePreflightInfoFrames(DocumentRef(), nullptr), 0);
    EXPECT_TRUE(EditPreflightAssetTable()[0].cloneGroups.empty());
    EXPECT_EQ(LayerItems().size(), before + 1) << "only the real frame's parked copy";

    // Clone indexes outside the tables move nothing.
    EditPreflightFrameAssets()[3].uses[0] = PreflightAssetUse{0, 2, 1, 0, 0, 3, 0};
    EditPreflightFrameAssets()[3].uses[1] = PreflightAssetUse{0, 2, 1, 0, 0, 0, 4};
    const std::string layout = Describe();
    const int32 mode = 0;
    EXPECT_EQ(AlignPreflightClones(DocumentRef(), nullptr, &mode, nullptr), 0);
    EXPECT_EQ(Describe(), layout);
}

TEST_F(PreflightInfoTest, ResultsOfAnotherVersionCloneNothing) {
    fFirst = PictureFrame(100);
    const UIDRef second = PictureFrame(300);
    StoreResults({{fAsset, "OK"}}, {{fFirst.GetUID(), {{0, 1}}}, {second.GetUID(), {{0, 1}}}});
    std::string text = StoredText();
    text.replace(text.find("\"version\":\"7\""), 13, "\"version\":\"8\"");
    StoreText(text);
    const std::string layout = Describe();
    EXPECT_EQ(ClonePreflightInfoFrames(DocumentRef(), nullptr), 0);
    EXPECT_EQ(Describe(), layout);
    EXPECT_EQ(ClonePreflightInfoFrames(UIDRef(), nullptr), 0) << "the front document, no information: 0";
}

// A clone that cannot be made (its file is gone) is put to the user: No stops the walk; either
// way issue code 5 is noted. A requester running without alerts is not asked.
TEST_F(PreflightInfoTest, AFailedCloneAsksWhetherToGoOnAndNotesIssueFive) {
    fFirst = PictureFrame(100);
    const UIDRef second = PictureFrame(300);
    const std::string gone = (fRoot / "gone.png").string();
    StoreResults({{gone, "OK"}}, {{fFirst.GetUID(), {{0, 2}}}, {second.GetUID(), {{0, 2}}}});

    AlertLog::QueueAnswer(kNo);
    int16 stop = 0;
    ASSERT_EQ(ClonePreflightInfoFrames(DocumentRef(), &stop), 0);
    EXPECT_EQ(stop, 1);
    ASSERT_EQ(AlertLog::Entries().size(), 1u) << "the walk stopped at the first failure";
    EXPECT_NE(AlertLog::Entries()[0].text.find(gone), std::string::npos) << AlertLog::Entries()[0].text;
    EXPECT_TRUE(HasIssueCode(kPreflightIssueCloneFailed));
    EXPECT_FALSE(GetPreflightFrameAssets()[1].duplicate.IsValid()) << "the second object was not reached";

    ResetMergeRunState();
    SetRunRange(1, 10);
    gEngineState.RequestRunActive = 1;
    stop = 0;
    ASSERT_EQ(ClonePreflightInfoFrames(DocumentRef(), &stop), 0);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(AlertLog::Entries().size(), 1u);
    EXPECT_TRUE(HasIssueCode(kPreflightIssueCloneFailed));
}

}  // namespace

namespace {

// ---- The stored text ------------------------------------------------------------------------

TEST_F(PreflightInfoTest, TheResultsTextIsCompactInItsMemberOrderAndLoadsBack) {
    PreflightAsset asset;
    asset.path = PMString("/p/a.png");
    asset.data = PMString("a \"b\".png");
    asset.fileType = 1;
    EditPreflightAssetTable().push_back(asset);
    EditPreflightAssetTable().push_back(PreflightAsset{});  // missing: no path
    EditPreflightFrameAssets().push_back(PreflightFrameAssets{UID(42), {PreflightAssetUse{1, 3, 2, 5, 1}}});
    PMString text;
    const PMString range("1-10");
    ASSERT_EQ(WritePreflightResultsJson(&text, kPreflightAssetsFromLoadedTable, &range), 0);
    const std::string dataPath = (fRoot / "Data" / "shop.csv").string();
    uint32 stamp = 0;
    ASSERT_EQ(FileGetModDate(dataPath.c_str(), &stamp), 0);
    EXPECT_EQ(text.GetUTF8String(),
              "{\"preflightResults\":{\"version\":\"7\",\"database\":{\"path\":\"" + dataPath +
                  "\",\"lastModified\":" + std::to_string(stamp) +
                  ",\"size\":9},\"recordRange\":\"1-10\",\"assets\":[{\"path\":\"/p/a.png\",\"data\":\"a "
                  "\\\"b\\\".png\",\"status\":\"OK\",\"fileType\":1},{\"path\":\"\",\"data\":\"\",\"status\":"
                  "\"Missing\",\"fileType\":0}],\"objects\":[{\"uid\":42,\"cloneList\":[{\"index\":1,\"page\":2,"
                  "\"cropTo\":5,\"transparentBackground\":true,\"useCount\":3}]}]}}");

    // Loaded back: the same tables, clone places unset; a transparency given as 1 is false.
    std::string stored = text.GetUTF8String();
    stored.replace(stored.find("true"), 4, "1");
    PMString loadedRange;
    ASSERT_EQ(LoadPreflightResults(PMString(stored.c_str()), 2, 9, &loadedRange), kPreflightResultsLoaded);
    EXPECT_EQ(loadedRange.GetUTF8String(), "1-10");
    ASSERT_EQ(EditPreflightAssetTable().size(), 2u);
    EXPECT_EQ(EditPreflightAssetTable()[0].data.GetUTF8String(), "a \"b\".png");
    EXPECT_EQ(EditPreflightAssetTable()[1].status.GetUTF8String(), "Missing");
    ASSERT_EQ(GetPreflightFrameAssets().size(), 1u);
    const PreflightAssetUse& use = GetPreflightFrameAssets()[0].uses.at(0);
    EXPECT_EQ(GetPreflightFrameAssets()[0].frame, UID(42));
    EXPECT_EQ((std::vector<int32>{use.assetIndex, use.useCount, use.pdfPage, use.pdfCrop, use.pdfTransparent,
                                  use.cloneGroup, use.cloneEntry}),
              (std::vector<int32>{1, 3, 2, 5, 0, -1, -1}));
}

// The record holds the text's UTF-8 bytes without a terminator; an empty text removes it.
TEST_F(PreflightInfoTest, TheDocumentKeepsTheInformationAsUtf8) {
    const std::string text = "{\"caf\xC3\xA9\":1}";
    ASSERT_EQ(SetPreflightInfoData(DocumentRef(), PMString(text.c_str())), 0);
    void* block = nullptr;
    int32 length = 0;
    ASSERT_TRUE(GetItemDataBlock(DocumentRef(), kItemDataDocument, kPreflightInfoTagKey, &block, &length, kProductModeMerge));
    EXPECT_EQ(std::string(static_cast<const char*>(block), size_t(length)), text);
    FreeMemoryBlock(block);
    EXPECT_EQ(StoredText(), text);
    EXPECT_EQ(UndoManager::UndoNames(fDB).size(), 1u) << "one undo step";

    ASSERT_EQ(SetPreflightInfoData(DocumentRef(), PMString()), 0);
    PMString left("kept");
    EXPECT_EQ(GetPreflightInfoData(DocumentRef(), &left), kPreflightInfoNotStored);
    EXPECT_EQ(left.GetUTF8String(), "kept");
}

}  // namespace
