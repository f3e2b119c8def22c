// Frame asset placement over documents as the host holds them: a link's value resolved to a file
// and placed into its frame, pictures the run placed before used again through the placed-picture
// table, missing and damaged files marked, asked about or deleted as the link says, no-data texts
// put into frames, group pictures through the group-picture module, and asset uses counted while
// assets are collected. Each test drives the steps as the frame merge walker does: the link's
// state as the link data steps leave it, then ResolveFrameAsset and PlaceFrameAsset.
#include "host/document/LayoutFixture.h"

#include "../../data/RecordDefinition.h"
#include "AssetCollection.h"
#include "BuildTableRows.h"
#include "CAlert.h"
#include "EngineState.h"
#include "FileChoosers.h"
#include "CatalogRunner.h"
#include "FrameAssetPlacement.h"
#include "IDialog.h"
#include "IPDFPlacePrefs.h"
#include "LabelPlaceholders.h"
#include "LinkDeletion.h"
#include "LinkSteps.h"
#include "MainPrefs.h"
#include "MemoryShims.h"
#include "MergeAssets.h"
#include "MergeLaunch.h"
#include "MergeRunState.h"
#include "ModuleClients.h"
#include "PageItemGeometry.h"
#include "PlaceIntoFrame.h"
#include "PlacedPictureRecords.h"
#include "PlacedPictureTable.h"
#include "PlacedPictures.h"
#include "PreflightAssets.h"
#include "PromptDialog.h"
#include "ResolvedAssets.h"
#include "RunCounters.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"
#include "../host/testplugin/TestOutsideModules.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The data-merge plug-in, whose dialog 306 is the missing-file question.
constexpr PluginID kPXTagDisplayDialogs{0x1B9B00};

// The shared stage for these tests: a document with one graphic frame, preferences set to known
// values, and a Link that stands for one merge step. A test changes the Link's record or state,
// calls Merge, then reads the result from the Link's asset and from the document through
// ContentOf, LinkPathOf, PictureOf and StoryText.
class FrameAssetPlacementTest : public LayoutFixture {
protected:
    // The last plug-in supplies the outside modules that Modules() reaches. Its answers can be set
    // and its requests are logged, which the group picture test depends on.
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Plexora Pro"), PlugIn("VRQ Ostrel"),
                TestPlugIn("outside/Test Outside Modules")};
    }
    // The base SetUp comes first because the preferences and the frame below need its session and
    // document. Run state, counters and the alert log are emptied so that indexes, counts and
    // alerts asserted later start from nothing.
    void SetUp() override {
        LayoutFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        ResetMergeRunState();
        ResetRunCounters();
        AlertLog::Clear();
        // Questions about missing files are off by default here, so a merge runs without a dialog;
        // the tests that want the question switch it on. The placement option starts at 1, which
        // lets missing files be marked.
        MainPrefs.Set(kPrefWarnMissingPlacedFiles, uint8(0));
        MainPrefs.Set(kPrefPicturePlacementOption, uint8(1));
        MainPrefs.Set(kPrefModuleFlagTwoDBarcode, uint8(0));
        for (int32 group : {kDefaultTextGroupText, kDefaultTextGroupPicture})
            for (int32 entry : {kDefaultTextNoMatch, kDefaultTextBadTag})
                MainPrefs.Set(DefaultTextUsedFlag(group, entry), uint8(0));
        // A square of 100 points with its top left corner at (36, 36). TextPicture and the
        // alignment figures rely on this size and position.
        fGraphic = Frame(PMRect(36, 36, 136, 136), FrameContent::kGraphic);
    }
    // The run state is reset while the document and session still exist; the base class takes them
    // down afterwards.
    void TearDown() override {
        ResetMergeRunState();
        LayoutFixture::TearDown();
    }

    UIDRef Frame(const PMRect& bounds, FrameContent content) {
        return LayoutUtils::CreateFrame(Page(0), bounds, content);
    }
    // The frame starts unassigned and becomes a text frame when the story is attached. It begins
    // at x = 200, clear of fGraphic, which ends at x = 136.
    UIDRef TextFrame(const char* text) {
        const UIDRef frame = Frame(PMRect(200, 36, 400, 136), FrameContent::kUnassigned);
        const UIDRef story = TextUtils::CreateStory(fDB, WideString(text));
        EXPECT_TRUE(TextUtils::CreateTextFrame(frame, story).IsValid());
        return frame;
    }
    static std::string StoryText(const UIDRef& frame) {
        return TextUtils::GetMainText(TextUtils::GetStoryOfFrame(frame));
    }

    // A link as the link data steps leave it: found with `value` as its data, or with the fetch
    // status given; catalog processing that updates content.
    struct Link {
        // The state points at this record, and the asset points at the two flags below, so a Link
        // must stay where it was built: a copy would still point into the first one. Changing the
        // record or a flag between merges takes effect through these pointers.
        ExtractionRecord record{};
        LinkStepState state;
        FrameAsset asset;
        int16 articleFlag = 1;
        int16 pictureFlag = 1;
        Link(const UIDRef& item, const std::string& value, int16 type = 1) {
            // The name is a counted string: its length, 5, in the first byte, then the five
            // letters without a terminator.
            record.name[0] = 5;
            std::memcpy(record.name + 1, "Photo", 5);
            record.type = type;
            state.item = item;
            state.extractionRecord = &record;
            state.updateContent = true;
            state.fetchedData = true;
            state.mergeKind = kMergeKindCatalog;
            state.sourceIsUTF8 = 1;
            state.linkKind = 1;
            SetData(value);
            asset.articlePromptFlag = &articleFlag;
            asset.picturePromptFlag = &pictureFlag;
        }
        ~Link() { FreeLinkStepData(state); }
        // Replaces the link's data. The old buffer is released first, so this can be called
        // repeatedly. One byte more than the text is allocated for the terminating zero, which
        // dataLength leaves out: "NO MATCH" takes 9 bytes and has length 8. An empty value still
        // gets a buffer, of one byte, with length 0.
        void SetData(const std::string& value) {
            FreeLinkStepData(state);
            state.data = static_cast<uint8*>(AllocateMemoryBlock(static_cast<int32>(value.size()) + 1));
            std::memcpy(state.data, value.c_str(), value.size() + 1);
            state.dataLength = static_cast<int32>(value.size());
        }
        // The two steps of one frame, in one command sequence as the merge runs them.
        void Merge() {
            // Resetting the asset first lets one Link be merged more than once. Both steps are
            // expected to return 0 even when the file is missing or damaged; the outcome is in
            // asset.resultCode. A failed ASSERT here leaves only Merge, not the test that called
            // it.
            ASSERT_EQ(InSequence([&] {
                          ResetFrameAsset(asset);
                          EXPECT_EQ(ResolveFrameAsset(asset, state, 0), 0);
                          EXPECT_EQ(PlaceFrameAsset(asset, state, 0), 0);
                      }),
                      kSuccess);
        }
    };

    // The frame's placed content, or an invalid reference.
    UIDRef ContentOf(const UIDRef& frame) const {
        // The placed content is taken to be the frame's first child. An invalid reference stands
        // for an empty frame, and the readers below turn it into an empty result through a null
        // interface.
        const std::vector<UID> children = ChildrenOf(frame);
        return children.empty() ? UIDRef() : Ref(children[0]);
    }
    std::string LinkPathOf(const UIDRef& frame) const {
        InterfacePtr<IPlacedGraphicData> data(ContentOf(frame), UseDefaultIID());
        return data ? data->GetLinkPath().GetUTF8String() : std::string();
    }
    // The embedded picture a frame shows (a text picture), empty when none.
    std::vector<uint8> PictureOf(const UIDRef& frame) const {
        // The embedded picture is dereferenced only after IsEmbedded says there is one; a linked
        // file or an empty frame gives an empty vector.
        InterfacePtr<IPlacedGraphicData> data(ContentOf(frame), UseDefaultIID());
        return data && data->IsEmbedded() ? *data->GetEmbeddedPicture() : std::vector<uint8>();
    }
    // What `text` looks like as a text picture in a frame the size of fGraphic.
    std::vector<uint8> TextPicture(const std::string& text) {
        // Pictures are compared byte by byte, so this frame has fGraphic's 100 by 100 points, only
        // lower on the page. Each call leaves one more frame in the document.
        const UIDRef frame = Frame(PMRect(36, 300, 136, 400), FrameContent::kGraphic);
        PMString value;
        value.SetUTF8String(text);
        EXPECT_EQ(InSequence([&] { EXPECT_EQ(PlaceTextInGraphicFrame(frame, value, true, 1), 0); }), kSuccess);
        return PictureOf(frame);
    }
    InterfacePtr<ITestOutsideModules> Modules() const {
        return InterfacePtr<ITestOutsideModules>(Session(), UseDefaultIID());
    }

    UIDRef fGraphic;
};

// ---- Placing and using placed pictures again ---------------------------------------------------

TEST_F(FrameAssetPlacementTest, AFoundPictureIsPlacedWithItsLinkAndTheFrameTakesItsPath) {
    const std::string png = Placeable("photo.png");
    Link link(fGraphic, png);
    link.Merge();
    EXPECT_EQ(link.asset.resultCode, kFrameAssetPlaced);
    EXPECT_EQ(LinkPathOf(fGraphic), png);
    EXPECT_EQ(link.asset.value.GetUTF8String(), png);

    // A locked link, or one without data, leaves the frame with what it shows.
    const std::string other = Placeable("other.png");
    Link locked(fGraphic, other);
    // The link's data names the other picture, so only the lock keeps it out of the frame. The
    // asset still ends up holding the first path, which must therefore come from the frame and not
    // from the data.
    locked.state.linkLocked = true;
    locked.Merge();
    EXPECT_EQ(LinkPathOf(fGraphic), png);
    EXPECT_EQ(locked.asset.value.GetUTF8String(), png);  // the frame keeps its asset
}

// A frame without PDF options of its own places page 1 by the box of the preferences, whichever
// box that is (the default crop box has no number among the engine's kinds), and the preferences
// are as they were afterwards.
TEST_F(FrameAssetPlacementTest, APdfPageIsPlacedByThePreferencesBoxWhenTheFrameNamesNone) {
    InterfacePtr<IPDFPlacePrefs> prefs(GetSessionWorkspace(), UseDefaultIID());
    ASSERT_EQ(prefs->GetCrop(), PDFCrop::kCrop);
    // Page 3 is set so that it differs from the page 1 expected in the frame. If the merge took
    // the preferences' page, or failed to put it back afterwards, the checks below would show it.
    ASSERT_TRUE(prefs->SetPageNumber(3));
    const std::string pdf = Placeable("pages.pdf");
    for (PDFCrop crop : {PDFCrop::kCrop, PDFCrop::kTrim}) {
        SCOPED_TRACE(static_cast<int32>(crop));
        ASSERT_TRUE(prefs->SetCrop(crop));
        // The second pass merges into the same frame, which already shows the first pass's page,
        // so the crop read below also proves that the new placement took the old one's place.
        Link link(fGraphic, pdf);
        link.Merge();
        EXPECT_EQ(link.asset.resultCode, kFrameAssetPlaced);
        InterfacePtr<IPlacedGraphicData> placed(ContentOf(fGraphic), UseDefaultIID());
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->GetLink().crop, static_cast<int32>(crop));
        EXPECT_EQ(placed->GetPageNumber(), 1);
        EXPECT_EQ(prefs->GetCrop(), crop);
        EXPECT_EQ(prefs->GetPageNumber(), 3);
    }
}

TEST_F(FrameAssetPlacementTest, TheSamePictureInAFrameOfEqualGeometryIsImportedOnceAndLinkedToTheEntry) {
    SetPlacedPictureReuse(true);
    const std::string png = Placeable("logo.png");
    // The twin has exactly fGraphic's bounds and so can share its entry. The wider frame is 200
    // points across at another height, so the same file needs an entry of its own.
    const UIDRef twin = Frame(PMRect(36, 36, 136, 136), FrameContent::kGraphic);  // the same place
    const UIDRef wider = Frame(PMRect(36, 200, 236, 300), FrameContent::kGraphic);

    Link first(fGraphic, png), second(twin, png), third(wider, png);
    first.Merge();
    second.Merge();
    third.Merge();

    // Both values start at -1 so that a call which left them untouched could not pass for index 0.
    // The three merges yield entries 0, 0 and 1: two imports for three frames.
    int32 index = -1;
    int16 flag = -1;
    ASSERT_TRUE(GetPlacedPictureIndex(fGraphic, &index, &flag));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(flag, kPlacedPictureRecorded);
    ASSERT_TRUE(GetPlacedPictureIndex(twin, &index, &flag));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(flag, kPlacedPictureReused);
    EXPECT_FALSE(ContentOf(twin).IsValid()) << "the second frame is only linked to the entry";
    ASSERT_TRUE(GetPlacedPictureIndex(wider, &index, &flag));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(flag, kPlacedPictureRecorded);
    ASSERT_EQ(GetPlacedPictureCount(), 2);

    // The entry holds the file, the frame's place and its content's geometry.
    const PlacedPictureEntry* entry = GetPlacedPictureEntry(0);
    EXPECT_EQ(entry->filePath.GetUTF8String(), png);
    EXPECT_EQ(entry->pageIndex, 0);
    EXPECT_EQ(entry->frameBounds, LayoutUtils::GetItemBoundsInSpread(fGraphic));
    EXPECT_EQ(entry->contentClass, static_cast<int32>(fDB->GetClass(ContentOf(fGraphic).GetUID()).Get()));
    const PMRect content = LayoutUtils::GetItemBoundsInSpread(ContentOf(fGraphic));
    // The left edge is kept as a distance from the left of the entry's reference bounds, while the
    // bottom is compared just as it lies in the spread. Code that reads contentBounds must not
    // treat all edges alike.
    EXPECT_EQ(entry->contentBounds.Left(), content.Left() - entry->frameReferenceBounds.Left());
    EXPECT_EQ(entry->contentBounds.Bottom(), content.Bottom());
}

TEST_F(FrameAssetPlacementTest, AMarkIsReadOnlyForAnIndexInsideTheTableAsItIsNow) {
    const std::string png = Placeable("a.png");
    // The picture is placed directly rather than through Merge, so the table gets only the entries
    // recorded by hand. Recording the same frame and file twice gives 0 and then 1:
    // RecordPlacedPicture appends and does not look for an equal entry.
    ASSERT_TRUE(LayoutUtils::PlaceGraphic(fGraphic, PMString(png)).IsValid());
    ASSERT_EQ(RecordPlacedPicture(fGraphic, PMString(png), 0, 1), 0);
    ASSERT_EQ(RecordPlacedPicture(fGraphic, PMString(png), 0, 1), 1);
    // A frame without a child (nothing placed) records nothing.
    const UIDRef empty = Frame(PMRect(300, 300, 400, 400), FrameContent::kGraphic);
    EXPECT_EQ(RecordPlacedPicture(empty, PMString(png), 0, 1), -1);
    ASSERT_EQ(GetPlacedPictureCount(), 2);

    struct Case {
        int32 index;
        bool read;
    };
    // With two entries, 0 and 1 are readable while -1 and 2 lie just outside. Setting a mark
    // accepts any of these indexes; the range is checked on reading, and a refused read leaves the
    // caller's flag at -1.
    for (const Case& c : {Case{-1, false}, Case{0, true}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(SetPlacedPictureIndex(fGraphic, c.index, kPlacedPictureReused));
        int16 flag = -1;
        const PlacedPictureEntry* entry = GetFramePlacedPictureEntry(fGraphic, &flag);
        EXPECT_EQ(entry != nullptr, c.read);
        EXPECT_EQ(flag, c.read ? kPlacedPictureReused : -1);
    }
    // The run ends: every index a frame kept now lies outside.
    ASSERT_TRUE(SetPlacedPictureIndex(fGraphic, 0, kPlacedPictureRecorded));
    EmptyPlacedPictureTable();
    EXPECT_EQ(GetFramePlacedPictureEntry(fGraphic, nullptr), nullptr);
}

// ---- Missing and damaged files -----------------------------------------------------------------

TEST_F(FrameAssetPlacementTest, MissingAssetsAreMarkedLeftOrDeletedAsTheLinkAndTheMarkingOptionSay) {
    struct Case {
        const char* name;
        int16 missingAsset;
        const char* replacement;
        uint8 marking;
        const char* text;  // the frame's text afterwards; null: the frame is deleted
    };
    const std::vector<Case> cases = {
        {"replacement text empty", 3, "", 1, "<MISSING!> ???"},
        {"replacement text names no file", 3, "/nowhere/else.txt", 1, "<MISSING!> /nowhere/else.txt"},
        {"marking off", 3, "", 0, "old"},
        {"left alone", 1, "", 1, "old"},
        {"deleted", 2, "", 1, nullptr},
        {"not deleted with marking off", 2, "", 0, "old"},
        {"plain marker", 0, "", 1, "<MISSING!> /nowhere/story.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainPrefs.Set(kPrefPicturePlacementOption, c.marking);
        // Each case gets a new frame, since an earlier one may have been deleted or had its text
        // replaced.
        const UIDRef frame = TextFrame("old");
        Link link(frame, "/nowhere/story.txt", kLinkTypeArticle);
        link.record.missingasset = c.missingAsset;
        std::strcpy(link.record.missingassetstring, c.replacement);
        link.Merge();
        EXPECT_EQ(link.asset.resultCode, kFrameAssetMissing);
        // The result code is the same whether the frame is marked, left or deleted, so only the
        // document tells the cases apart. A deleted frame has no story to read, hence the early
        // continue.
        if (!c.text) {
            EXPECT_FALSE(fDB->IsValidUID(frame.GetUID()));
            continue;
        }
        ASSERT_TRUE(fDB->IsValidUID(frame.GetUID()));
        EXPECT_EQ(StoryText(frame), c.text);
    }
}

TEST_F(FrameAssetPlacementTest, ADamagedFileIsMarkedWithItsNameWhateverTheOptions) {
    // Marking is switched off here, which would keep a missing file from being marked. The marker
    // below still appears, because damage does not depend on this option.
    MainPrefs.Set(kPrefPicturePlacementOption, uint8(0));
    const std::string broken = placedfiles::Make(Root(), "broken.png", "not a picture at all");
    Link link(fGraphic, broken);
    link.Merge();
    EXPECT_EQ(link.asset.resultCode, kFrameAssetDamaged);
    ASSERT_TRUE(fDB->IsValidUID(fGraphic.GetUID()));
    const std::vector<uint8> shown = PictureOf(fGraphic);
    ASSERT_FALSE(shown.empty()) << "the frame shows the marker as a picture of its text";
    // The marker is a picture, so its wording can only be checked by drawing the expected text at
    // the same size. The second comparison shows that the two markers do draw differently; without
    // it, a match could mean nothing.
    EXPECT_EQ(shown, TextPicture("<DAMAGED!> " + broken));
    EXPECT_NE(shown, TextPicture("<MISSING!> " + broken));
}

// A placement the host refuses after reading the file (here the fitting: the filled picture would
// reach past the layout's bounds) is a failed placement too, not a frame placed as asked.
TEST_F(FrameAssetPlacementTest, APictureTheHostCannotFitIsAFailedPlacement) {
    // Filling keeps the picture's proportions. One unit wide and two high, it must grow to 999,000
    // points across to cover the frame and would then be 1,998,000 points high, although the file
    // itself can be read.
    const UIDRef wide = Frame(PMRect(0, 0, 999000, 1), FrameContent::kGraphic);
    const std::string tall = placedfiles::Make(Root(), "tall.png", placedfiles::PNG(1, 2));
    Link link(wide, tall);
    link.record.picturePosition = kPictureFillProportionally;
    link.Merge();
    EXPECT_EQ(link.asset.resultCode, kFrameAssetDamaged);
}

TEST_F(FrameAssetPlacementTest, ADamagedPdfAsksWithThePdfMessageAndPlacesTheFileChosenInstead) {
    MainPrefs.Set(kPrefWarnMissingPlacedFiles, uint8(1));
    // The extension is in capitals, so getting the PDF message also shows that the file type is
    // recognised regardless of case.
    const std::string broken = placedfiles::Make(Root(), "Broken.PDF", "%PDF-1.4 cut short");
    const std::string good = Placeable("good.pdf");
    std::vector<std::string> messages;
    // The handler answers the dialog from inside Merge, so both it and the file choice queued
    // below must be in place before the merge starts. The messages are gathered in a vector to
    // show that the question came once and that the chosen file raised no second one.
    DialogManager::SetHandler(kPXTagDisplayDialogs, kPromptDialogRsrcID, [&](DialogDriver& prompt) {
        InterfacePtr<ITextControlData> message(prompt.FindWidget(kPromptMessageWidgetID), UseDefaultIID());
        messages.push_back(message->GetString().GetUTF8String());
        EXPECT_TRUE(prompt.Press(kPromptButtonWidgetIDs[3])) << prompt.LastProblem();  // Choose File
    });
    FileChoosers::QueueChoice(good);

    Link link(fGraphic, broken);
    link.Merge();
    ASSERT_EQ(messages.size(), 1u);
    // The message is searched for its string key, not for wording, so the key itself must appear
    // in the dialog's text.
    EXPECT_NE(messages[0].find("0x1B9B00kTGPXPDFPlaceErrorStringKey"), std::string::npos) << messages[0];
    EXPECT_EQ(link.asset.resultCode, kFrameAssetPlaced);
    EXPECT_EQ(LinkPathOf(fGraphic), good);
}

TEST_F(FrameAssetPlacementTest, AbortingTheMissingFileQuestionStopsTheRunAndChangesNothing) {
    MainPrefs.Set(kPrefWarnMissingPlacedFiles, uint8(1));
    int32 shown = 0;
    DialogManager::SetHandler(kPXTagDisplayDialogs, kPromptDialogRsrcID, [&](DialogDriver& prompt) {
        ++shown;
        EXPECT_TRUE(prompt.Press(kPromptButtonWidgetIDs[1])) << prompt.LastProblem();  // Abort
    });
    const UIDRef frame = TextFrame("old");
    Link link(frame, "/nowhere/story.txt", kLinkTypeArticle);
    link.Merge();
    EXPECT_EQ(shown, 1);
    // Only the lowest bit marks the stop, so it is masked out and the other bits may hold
    // anything.
    EXPECT_EQ(link.state.stopFlag & 1, 1);
    EXPECT_EQ(StoryText(frame), "old");

    // Without the class's question flag nobody is asked: the frame is marked.
    link.articleFlag = 0;
    link.Merge();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(StoryText(frame), "<MISSING!> /nowhere/story.txt");
}

// ---- Group pictures ----------------------------------------------------------------------------

TEST_F(FrameAssetPlacementTest, AFailedGroupPictureIsReportedAndStopsTheRun) {
    // The module's answer has to be set before the merge that asks for it. Because the module
    // answers by itself, the layout file only has to exist; its content is not a real layout.
    Modules()->SetAnswer(kGroupPicturePlaceFromFileOp, -5, 0);
    const std::string layout = placedfiles::Make(Root(), "group.indd", "layout");
    Link link(fGraphic, layout, kLinkTypeGroupPicture);
    link.Merge();
    EXPECT_EQ(link.asset.resultCode, kGroupPictureImportFailed);
    EXPECT_EQ(link.state.stopFlag & 1, 1);
    EXPECT_EQ(GetRunResult(), kGroupPictureRunResult);
    ASSERT_FALSE(AlertLog::Entries().empty());
    const std::string& text = AlertLog::Entries().back().text;
    // The alert joins the first key, the file's name and the second key without separators. The
    // folder is left out, unlike in the missing and damaged markers, which show the whole path.
    EXPECT_EQ(text, "0x1B9B00kTGPXGroupPictureImportErrPart1Keygroup.indd0x1B9B00kTGPXGroupPictureImportErrPart2Key");

    // While a merge runs, the placed item joins its created items, counted for the walker and, at
    // import position 1, for the run.
    Modules()->SetAnswer(kGroupPicturePlaceFromFileOp, 0, 0);
    // The asset keeps the address of this counter, so it must live until the merge is over. A new
    // Link is used because the failed one has its stop flag set.
    int32 total = 0;
    Link placed(fGraphic, layout, kLinkTypeGroupPicture);
    placed.asset.totalCount = &total;
    placed.record.importPosition = 1;
    // The lists must be published before the merge for the placed item to be counted, and
    // withdrawn afterwards so that the direct calls below run outside a merge.
    PublishMergeItemLists(fDB);
    placed.Merge();
    EXPECT_EQ(placed.asset.resultCode, kFrameAssetPlaced);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(GetRunPlacedItemCount(), 1);
    UnpublishMergeItemLists(fDB);

    // A file goes by request 56, a master spread's name by request 57; both with the frame, the
    // placed item's place, the source and the record's three placing options.
    Modules()->Log().clear();
    ASSERT_EQ(InSequence([&] {
                  EXPECT_EQ(PlaceGroupPictureInFrame(fGraphic, kAssetOtherFile, layout, nullptr, nullptr,
                                                     &placed.record, nullptr), 0);
                  EXPECT_EQ(PlaceGroupPictureInFrame(fGraphic, kAssetMasterSpread, "A-Parent", nullptr, nullptr,
                                                     &placed.record, nullptr), 0);
              }),
              kSuccess);
    // Apart from the request number the two lines are equal, so the kind of source decides only
    // which request is sent. The order of the numbers after "extra" is part of the check.
    EXPECT_EQ(Modules()->Log(), (std::vector<std::string>{"AQME 56 preset -1018 args null extra 584,592,616,624,632,640",
                                                          "AQME 57 preset -1018 args null extra 584,592,616,624,632,640"}));
}

// ---- Links without data ------------------------------------------------------------------------

TEST_F(FrameAssetPlacementTest, NoMatchAndBadTagTextsGoIntoFramesOnlyWithTheirDefaultOn) {
    struct Case {
        const char* name;
        int16 fetchStatus;
        PrefByte flag;
        bool textFrame;
    };
    // Each row pairs a fetch status with the one default that governs it for that kind of frame.
    // The other three defaults stay off, so a step that read the wrong flag would leave the frame
    // unchanged in the "on" pass.
    const std::vector<Case> cases = {
        {"no match, picture", kFetchNoMatch, DefaultTextUsedFlag(kDefaultTextGroupPicture, kDefaultTextNoMatch), false},
        {"no match, text", kFetchNoMatch, DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextNoMatch), true},
        {"bad tag, picture", kFetchBadTag, DefaultTextUsedFlag(kDefaultTextGroupPicture, kDefaultTextBadTag), false},
        {"bad tag, text", kFetchBadTag, DefaultTextUsedFlag(kDefaultTextGroupText, kDefaultTextBadTag), true},
    };
    for (const Case& c : cases) {
        for (uint8 on : {uint8(0), uint8(1)}) {
            SCOPED_TRACE(std::string(c.name) + (on ? " on" : " off"));
            MainPrefs.Set(c.flag, on);
            const UIDRef frame = c.textFrame ? TextFrame("old") : Frame(PMRect(36, 36, 136, 136), FrameContent::kGraphic);
            // The text that reaches the frame is the link's own data; the fetch status set next is
            // what makes it a message instead of a path.
            Link link(frame, "NO MATCH");
            link.state.fetchStatus = c.fetchStatus;
            link.Merge();
            if (c.textFrame)
                EXPECT_EQ(StoryText(frame), on ? "NO MATCH" : "old");
            else
                EXPECT_EQ(PictureOf(frame), on ? TextPicture("NO MATCH") : std::vector<uint8>());
            // The flag goes back to 0 so that the next row again starts with all four defaults
            // off.
            MainPrefs.Set(c.flag, uint8(0));
        }
    }
}

// A link without data whose record asks for deletion deletes its frame, or puts the box-deleted text
// into it when the deletion question is answered with replacement; keeping leaves it.
TEST_F(FrameAssetPlacementTest, ANoDataLinkThatAsksForDeletionDeletesReplacesOrKeepsItsFrame) {
    struct Case {
        const char* name;
        LinkDeletionSettings settings;
        const char* text;  // null: deleted
    };
    // In the first row the frame goes without a question. In the other two the question is on and
    // its answer decides between the replacement text and the old content.
    const std::vector<Case> cases = {
        {"not confirmed", {false, true, 0}, nullptr},
        {"replaced", {true, true, kLinkDeletionReplace}, "0x1B9B00kTGPXBoxDeletedStringKey"},
        {"kept", {true, true, kLinkDeletionKeep}, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLinkDeletionSettings(c.settings);
        const UIDRef frame = TextFrame("old");
        Link link(frame, "", kLinkTypeArticle);
        link.state.fetchStatus = kFetchNoData;
        link.record.nodata = 2;
        link.Merge();
        ASSERT_EQ(fDB->IsValidUID(frame.GetUID()), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(StoryText(frame), c.text);
        }
    }
    // These settings are not held by the Link or the frame, so they are put back to their defaults
    // here, or they would outlast the loop.
    SetLinkDeletionSettings({});
}

// ---- Collecting assets -------------------------------------------------------------------------

TEST_F(FrameAssetPlacementTest, WhileAssetsAreCollectedNothingIsPlacedAndEachUseIsCounted) {
    ASSERT_EQ(BeginAssetCollection(nullptr, 0), 0);
    const std::string png = Placeable("shot.png");
    const UIDRef other = Frame(PMRect(300, 36, 400, 136), FrameContent::kGraphic);
    // Every call builds and destroys its own Link, so the counts checked below can only come from
    // the collection. A rule page of -1 means that no rule names a page, and the frame's own
    // options supply it.
    auto merge = [&](const UIDRef& frame, const std::string& value, int32 rulePage, int16 fetchStatus) {
        Link link(frame, value);
        link.state.collectingAssets = true;
        link.state.fetchStatus = fetchStatus;
        link.asset.rulePdfPage = rulePage;
        link.Merge();
        return link.asset.resultCode;
    };
    // While collecting, "placed" means only that the asset was resolved and its use noted; the
    // frames are checked further down to be still empty.
    EXPECT_EQ(merge(fGraphic, png, -1, kFetchFound), kFrameAssetPlaced);
    EXPECT_EQ(merge(fGraphic, png, -1, kFetchFound), kFrameAssetPlaced);
    EXPECT_EQ(merge(fGraphic, png, 3, kFetchFound), kFrameAssetPlaced);  // a frame rule's page
    EXPECT_EQ(merge(other, "/nowhere/gone.png", -1, kFetchFound), kFrameAssetMissing);
    EXPECT_EQ(merge(other, "", -1, kFetchNoData), kFrameAssetPlaced);
    EXPECT_FALSE(ContentOf(fGraphic).IsValid());
    EXPECT_FALSE(ContentOf(other).IsValid());

    // The expected page and crop are read from the frame instead of being written as numbers, so
    // the check follows whatever a frame without options yields.
    int32 page = 0, crop = 0;
    int16 transparent = 0;
    ASSERT_EQ(GetPdfPlaceOptions(fGraphic, &page, &crop, &transparent), 0);
    const std::vector<PreflightFrameAssets>& frames = GetPreflightFrameAssets();
    // Five merges make two frames with two uses each. For fGraphic the page is part of what makes
    // a use distinct: two merges without a rule page share one use with count 2, and page 3 opens
    // another with count 1, while both point at the same asset.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frame, fGraphic.GetUID());
    ASSERT_EQ(frames[0].uses.size(), 2u);
    EXPECT_EQ(frames[0].uses[0].useCount, 2);
    EXPECT_EQ(frames[0].uses[0].pdfPage, page);
    EXPECT_EQ(frames[0].uses[0].pdfCrop, crop);
    EXPECT_EQ(frames[0].uses[1].useCount, 1);
    EXPECT_EQ(frames[0].uses[1].pdfPage, 3);
    EXPECT_EQ(frames[0].uses[0].assetIndex, frames[0].uses[1].assetIndex);
    // The missing picture's use, and the no-data frame's use of no asset (-1).
    ASSERT_EQ(frames[1].uses.size(), 2u);
    EXPECT_EQ(frames[1].uses[1].assetIndex, -1);
    ASSERT_EQ(EndAssetCollection(0), 0);
}

// ---- Placing services ---------------------------------------------------------------------------

TEST_F(FrameAssetPlacementTest, AnotherPdfPageThanAskedForIsToldAndThePreferencesComeBack) {
    const std::string pdf = Placeable("four.pdf");
    InterfacePtr<IPDFPlacePrefs> prefs(GetSessionWorkspace(), UseDefaultIID());
    ASSERT_TRUE(prefs->SetPageNumber(2));
    prefs->SetTransparentBackground(false);
    struct Case {
        int32 page;
        int16 result;
        int32 placedPage;
    };
    // Page 4 is placed as asked and gives 0. Page 5 falls back to page 1, and page 0 takes the
    // preferences' page 2; both report that another page was placed.
    for (const Case& c : {Case{4, 0, 4}, Case{5, kImportOtherPdfPage, 1}, Case{0, kImportOtherPdfPage, 2}}) {
        SCOPED_TRACE(c.page);
        PlaceIntoFrameOptions options;
        options.pdfPage = c.page;
        // Transparency is asked for while the preference is off, so the checks below can tell the
        // option used for this placement from the preference that must return.
        options.pdfTransparent = 1;
        int16 result = -1;
        ASSERT_EQ(InSequence([&] { result = ImportFileIntoFrame(fDB, pdf.c_str(), fGraphic.GetUID(), options); }),
                  kSuccess);
        EXPECT_EQ(result, c.result);
        InterfacePtr<IPlacedGraphicData> placed(ContentOf(fGraphic), UseDefaultIID());
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->GetPageNumber(), c.placedPage);
        EXPECT_TRUE(placed->GetLink().transparent);
        EXPECT_EQ(prefs->GetPageNumber(), 2);
        EXPECT_FALSE(prefs->GetTransparentBackground());
    }
    // A file the host refuses leaves the frame as it was.
    const UID before = ContentOf(fGraphic).GetUID();
    const std::string broken = placedfiles::Make(Root(), "broken.jpg", "no");
    int16 result = -1;
    ASSERT_EQ(InSequence([&] { result = ImportFileIntoFrame(fDB, broken.c_str(), fGraphic.GetUID(), {}); }), kSuccess);
    EXPECT_EQ(result, kImportFileRefused);
    EXPECT_EQ(ContentOf(fGraphic).GetUID(), before);
}

TEST_F(FrameAssetPlacementTest, AlignmentsPutTheContentAtTheFramesEdgesOrCentre) {
    const std::string png = Placeable("small.png");  // 30 x 20 points in a 100-point frame
    struct Case {
        int16 h, v;
        PMReal left, top;
    };
    // The picture keeps its size, so the figures follow from the frame's edges, 36 and 136.
    // Centred: 36 + (100 - 30) / 2 = 71 and 36 + (100 - 20) / 2 = 76. At the far edges: 136 - 30 =
    // 106 and 136 - 20 = 116.
    for (const Case& c : {Case{1, 1, 36, 36}, Case{2, 2, 71, 76}, Case{3, 3, 106, 116}}) {
        SCOPED_TRACE(c.h);
        PlaceIntoFrameOptions options;
        options.picturePosition = kPictureAsImported;
        options.hAlign = c.h;
        options.vAlign = c.v;
        ASSERT_EQ(InSequence([&] { EXPECT_EQ(ImportFileIntoFrame(fDB, png.c_str(), fGraphic.GetUID(), options), 0); }),
                  kSuccess);
        const PMRect content = LayoutUtils::GetItemBoundsInSpread(ContentOf(fGraphic));
        EXPECT_NEAR(content.Left(), c.left, 1e-6);
        EXPECT_NEAR(content.Top(), c.top, 1e-6);
    }
}

TEST_F(FrameAssetPlacementTest, MissingAndDamagedAssetsAreCountedForTheirPageAndListed) {
    // The tables cover page indexes 0 and 1 and last as long as this object, so index 2 below is
    // the first one outside them.
    ScopedBuildTables tables({0, 0}, 2);
    EXPECT_EQ(RecordPageMissingAsset(1, fGraphic, 7, "a.png", 5, 0), 0);
    EXPECT_EQ(RecordPageDamagedAsset(1, fGraphic, 7, "b.png", 5, 0), 0);
    EXPECT_EQ(RecordPageDamagedAsset(2, fGraphic, 8, "c.png", 5, 0), 0);  // past the table: listed only
    // The status 12 handed in comes straight back and nothing is recorded: page 0 keeps its count
    // of 0, and the list holds three problems after four calls.
    EXPECT_EQ(RecordPageMissingAsset(0, fGraphic, 9, "d.png", 5, 12), 12);  // a running status passes
    EXPECT_EQ(GetPageMissingAssetCount(1), 1);
    EXPECT_EQ(GetPageDamagedAssetCount(1), 1);
    EXPECT_EQ(GetPageMissingAssetCount(0), 0);
    const std::vector<RunAssetProblem>& list = GetRunAssetProblems();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].path, "b.png");
    EXPECT_TRUE(list[1].damaged);
    EXPECT_EQ(list[2].pageIndex, 2);
    EXPECT_EQ(list[2].recordNumber, 8);
}

}  // namespace
