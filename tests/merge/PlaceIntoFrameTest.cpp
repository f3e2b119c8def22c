// Placing picture files and PDF pages into frames as the merge does, over real PNG, JPEG, TIFF and
// PDF files: what the frame keeps when a file is refused or a step fails, the frame's auto-fit
// switch, the old picture's clipping path carried to the new one, group pictures through the
// group-picture module, and trial placements into the hidden scratch document.
#include "host/document/LayoutFixture.h"
#include "host/document/EmbeddedPathFiles.h"
#include "tags/TagTestSupport.h"

#include "CAlert.h"
#include "CatalogRunner.h"
#include "ClipboardUtils.h"
#include "ClippingPaths.h"
#include "EngineState.h"
#include "FrameAssetPlacement.h"
#include "FrameFitting.h"
#include "FrameLinkRecord.h"
#include "GraphicLinks.h"
#include "IDocument.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "IGeometry.h"
#include "IPDFPlacePrefs.h"
#include "LinkStepState.h"
#include "MainPrefs.h"
#include "MergeAssets.h"
#include "ModuleClients.h"
#include "PageItemGeometry.h"
#include "PageItemInfo.h"
#include "PlaceIntoFrame.h"
#include "TaggedText.h"
#include "TextUtils.h"
#include "WorkspaceUtils.h"
#include "../host/testplugin/TestOutsideModules.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace pathfiles;

// Two embedded paths: a square, and a triangle in the top-left corner.
Bytes TwoPaths() {
    return Join({Resource(2000, Path({Subpath({Corner(0.25, 0.25), Corner(0.75, 0.25), Corner(0.75, 0.75), Corner(0.25, 0.75)})})),
                 Resource(2001, Path({Subpath({Corner(0.1, 0.1), Corner(0.4, 0.1), Corner(0.1, 0.4)})}))});
}

class PlaceIntoFrameTest : public LayoutFixture {
protected:
    std::vector<std::string> PlugInFiles() const override {
        return {PlugIn("VRQ PX Tag Display"), PlugIn("VRQ Plexora Pro"), PlugIn("VRQ Ostrel"),
                TestPlugIn("outside/Test Outside Modules")};
    }
    void SetUp() override {
        LayoutFixture::SetUp();
        gEngineState.ProductMode = kProductModeMerge;
        AlertLog::Clear();
        fFrame = LayoutUtils::CreateFrame(Page(0), PMRect(36, 36, 136, 136), FrameContent::kGraphic);
    }

    UIDRef ContentOf(const UIDRef& frame) const {
        const std::vector<UID> children = ChildrenOf(frame);
        return children.empty() ? UIDRef() : Ref(children[0]);
    }
    std::string LinkPathOf(const UIDRef& frame) const {
        InterfacePtr<IPlacedGraphicData> data(ContentOf(frame), UseDefaultIID());
        return data ? data->GetLinkPath().GetUTF8String() : std::string();
    }
    PMRect BoundsOf(const UIDRef& item) const { return LayoutUtils::GetItemBoundsInSpread(item); }
    std::vector<ClipOutline> PathOf(const UIDRef& graphic) const {
        InterfacePtr<IClippingPath> clip(graphic, UseDefaultIID());
        return clip ? clip->GetPath() : std::vector<ClipOutline>();
    }
    // One import in a command sequence, as the merge runs it.
    int16 Import(const std::string& path, const PlaceIntoFrameOptions& options = {}) {
        int16 result = -1;
        EXPECT_EQ(InSequence([&] { result = ImportFileIntoFrame(fDB, path.c_str(), fFrame.GetUID(), options); }), kSuccess);
        return result;
    }
    std::string File(const std::string& name) const { return Root() + "/" + name; }
    InterfacePtr<ITestOutsideModules> Modules() const {
        return InterfacePtr<ITestOutsideModules>(Session(), UseDefaultIID());
    }

    UIDRef fFrame;
};

// ---- Clipping paths ----------------------------------------------------------------------------

ClipSettings Traced(ClipPathType type, int16 index = -1) {
    ClipSettings s;
    s.type = type;
    s.index = index;
    return s;
}

// A rebuild goes from the stored settings, index and switches included: a picture clipped by its
// second embedded path, restricted to its bounds, keeps that path and those switches.
TEST_F(PlaceIntoFrameTest, ReapplyingRebuildsFromTheStoredIndexAndSwitches) {
    const UIDRef picture = LayoutUtils::PlaceGraphic(fFrame, PMString(WriteTiffWithResources(File("paths.tif"), TwoPaths(), 4, 2)));
    ASSERT_TRUE(picture.GetUID().IsValid());
    ClipSettings second = Traced(ClipPathType::kEmbeddedPath, 1);
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, second), kSuccess);
    const std::vector<ClipOutline> triangle = PathOf(picture);
    ASSERT_EQ(triangle.size(), 1u);
    ASSERT_EQ(triangle[0].size(), 4u);

    EXPECT_EQ(ReapplyClippingPath(picture), kSuccess);
    EXPECT_EQ(PathOf(picture), triangle);
    ClipSettings stored;
    EXPECT_EQ(GetGraphicClipSettings(fFrame, &stored), ClipPathType::kEmbeddedPath);
    EXPECT_EQ(stored, second);

    ClipSettings framed = second;
    framed.restrictToFrame = true;
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, framed), kSuccess);
    EXPECT_EQ(ReapplyClippingPath(picture), kSuccess);
    EXPECT_EQ(GetGraphicClipSettings(fFrame, &stored), ClipPathType::kEmbeddedPath);
    EXPECT_EQ(stored, framed);
}

// What SetClippingPath writes, by the graphic's current settings: nothing for type none on a
// picture without a path, for unchanged traced settings and for an item without path geometry;
// the current invert switch kept by the kinds the builder does not trace.
TEST_F(PlaceIntoFrameTest, SetClippingPathWritesOnlyWhatChanges) {
    const UIDRef picture = LayoutUtils::PlaceGraphic(fFrame, PMString(Placeable("small.png")));
    ASSERT_TRUE(picture.GetUID().IsValid());
    auto undoSteps = [&] { return static_cast<int32>(UndoManager::UndoNames(fDB).size()); };

    // A picture without a path is left alone.
    const int32 before = undoSteps();
    EXPECT_EQ(ReapplyClippingPath(picture), kSuccess);
    EXPECT_EQ(InterfacePtr<IClippingPath>(picture, UseDefaultIID())->HasSettings(), false);

    ClipPathRequest edges;
    edges.type = ClipPathType::kDetectEdges;
    edges.threshold = 10;
    edges.invert = true;
    ASSERT_EQ(SetClippingPath(picture, edges), kSuccess);
    const int32 afterFirst = undoSteps();
    EXPECT_EQ(afterFirst, before + 1);
    // The same settings again: nothing is written.
    EXPECT_EQ(SetClippingPath(picture, edges), kSuccess);
    EXPECT_EQ(ReapplyClippingPath(picture), kSuccess);
    EXPECT_EQ(undoSteps(), afterFirst);
    // A changed threshold is written.
    edges.threshold = 11;
    EXPECT_EQ(SetClippingPath(picture, edges), kSuccess);
    EXPECT_EQ(undoSteps(), afterFirst + 1);

    // User-modified keeps the current invert switch whatever is asked.
    ClipPathRequest user;
    user.type = ClipPathType::kUserModified;
    user.inset = 2;
    user.invert = false;
    ASSERT_EQ(SetClippingPath(picture, user), kSuccess);
    ClipSettings now;
    ASSERT_EQ(GetGraphicClipSettings(picture, &now), ClipPathType::kUserModified);
    EXPECT_TRUE(now.invert);
    EXPECT_EQ(now.inset, 2);

    // An item without path geometry (a story) gets nothing, and no error.
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("x"));
    const int32 steps = undoSteps();
    EXPECT_EQ(SetClippingPath(story, edges), kSuccess);
    EXPECT_EQ(undoSteps(), steps);
}

// ---- Importing files into frames ---------------------------------------------------------------

// The old picture's clipping settings go onto the new picture, built from its own pixels or paths.
TEST_F(PlaceIntoFrameTest, TheOldClippingSettingsAreOnTheNewGraphic) {
    const std::string tiff = WriteTiffWithResources(File("paths.tif"), TwoPaths(), 4, 2);
    const std::string jpeg = WriteJpegWithResources(File("paths.jpg"), TwoPaths(), 4, 2);
    ASSERT_EQ(Import(tiff), 0);
    ClipSettings second = Traced(ClipPathType::kEmbeddedPath, 1);
    second.inset = 0.25;
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(ContentOf(fFrame), second), kSuccess);

    PlaceIntoFrameOptions options;
    options.picturePosition = kPictureAsImported;
    ASSERT_EQ(Import(jpeg, options), 0);
    EXPECT_EQ(LinkPathOf(fFrame), jpeg);
    ClipSettings carried;
    EXPECT_EQ(GetGraphicClipSettings(fFrame, &carried), ClipPathType::kEmbeddedPath);
    EXPECT_EQ(carried, second);
    const std::vector<ClipOutline> path = PathOf(ContentOf(fFrame));
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0].size(), 4u);  // the triangle, not the square
}

// Settings the new picture cannot take (its pixels cannot be traced, it lacks the embedded path)
// do not make a good file a failed one: the picture is placed, unclipped, and the import succeeds.
TEST_F(PlaceIntoFrameTest, OldClippingSettingsTheNewPictureCannotTakeLeaveItPlacedUnclipped) {
    ASSERT_EQ(Import(WriteTiffWithResources(File("paths.tif"), TwoPaths(), 4, 2)), 0);
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(ContentOf(fFrame), Traced(ClipPathType::kEmbeddedPath, 1)), kSuccess);
    const std::string jpeg = Placeable("plain.jpg");
    EXPECT_EQ(Import(jpeg), 0);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    EXPECT_EQ(LinkPathOf(fFrame), jpeg);
    EXPECT_EQ(GetGraphicClipSettings(fFrame, nullptr), ClipPathType::kNone);
    EXPECT_TRUE(PathOf(ContentOf(fFrame)).empty());
}

// A refused file, a failed fitting: the frame keeps what it showed (picture and path) when nothing
// was placed, every failure comes back with its code, and the PDF place preferences and the
// frame's auto-fit switch are as they were.
TEST_F(PlaceIntoFrameTest, FailuresKeepTheFrameAndComeBackWithTheirCodes) {
    ASSERT_EQ(Import(Placeable("small.png")), 0);
    const UIDRef old = ContentOf(fFrame);
    ClipPathRequest edges;
    edges.type = ClipPathType::kDetectEdges;
    edges.threshold = 10;
    ASSERT_EQ(SetClippingPath(old, edges), kSuccess);
    ASSERT_FALSE(PathOf(old).empty());
    ASSERT_EQ(FrameFittingUtils::SetAutoFit(UIDList(fFrame), true), kSuccess);
    InterfacePtr<IPDFPlacePrefs> prefs(GetSessionWorkspace(), UseDefaultIID());
    ASSERT_TRUE(prefs->SetPageNumber(3));

    // A file the host refuses: 1001, the global error cleared, the picture and its path kept.
    const std::string broken = placedfiles::Make(Root(), "broken.jpg", "no picture");
    PlaceIntoFrameOptions pdfPage;
    pdfPage.pdfPage = 2;
    EXPECT_EQ(Import(broken, pdfPage), kImportFileRefused);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    EXPECT_EQ(ContentOf(fFrame), old);
    EXPECT_EQ(GetGraphicClipSettings(fFrame, nullptr), ClipPathType::kDetectEdges);
    EXPECT_FALSE(PathOf(old).empty());
    EXPECT_TRUE(FrameFittingUtils::IsAutoFitOn(fFrame));
    EXPECT_EQ(prefs->GetPageNumber(), 3);

    // A fitting the host refuses (the filled picture would reach past the layout's bounds): the
    // picture stays placed, the failure is told.
    const UIDRef wide = LayoutUtils::CreateFrame(Page(0), PMRect(0, 0, 999000, 1), FrameContent::kGraphic);
    const std::string tall = placedfiles::Make(Root(), "tall.png", placedfiles::PNG(1, 2));
    PlaceIntoFrameOptions fill;
    fill.picturePosition = kPictureFillProportionally;
    int16 result = 0;
    ASSERT_EQ(InSequence([&] { result = ImportFileIntoFrame(fDB, tall.c_str(), wide.GetUID(), fill); }), kSuccess);
    EXPECT_NE(result, 0);
    EXPECT_NE(result, kImportFileRefused);
    EXPECT_EQ(LinkPathOf(wide), tall);
}

// The placed-content attributes an import filter or plug-in left on the old picture go onto the new
// one (written as SetPlacedContentAttributes writes them: the kind picks the int16 kept, the other
// is the new picture's own 0); a frame that showed nothing gives its new picture nothing, and a
// refused file leaves the old picture's.
TEST_F(PlaceIntoFrameTest, APicturesPlacedContentAttributesCarryOverToTheNextOne) {
    const struct {
        int32 kind;
        int16 a, b;  // the int16 values the new picture holds
    } cases[] = {{kPlacedKindWithValueA, 5, 0}, {kPlacedKindWithValueB, 0, 7}, {9, kPlacedKindNoValue, 0}};
    const std::string png = Placeable("small.png");
    const std::string jpg = Placeable("small.jpg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        fFrame = LayoutUtils::CreateFrame(Page(0), PMRect(36, 36, 136, 136), FrameContent::kGraphic);
        ASSERT_EQ(Import(png), 0);
        PlacedContentAttributes fresh;
        EXPECT_EQ(GetPlacedContentAttributes(fFrame, &fresh), 0);
        EXPECT_EQ(fresh, PlacedContentAttributes()) << "a frame that showed nothing carries nothing over";

        PlacedContentValues values;
        values.kind = c.kind;
        values.value8 = -1234567890123LL;
        values.pointerValue = 0xFEEDFACE12345678ULL;
        values.flags[0] = 1;
        values.flags[4] = 3;
        values.int16A = 5;
        values.int16B = 7;
        ASSERT_EQ(SetPlacedContentAttributes(fFrame, values), kSuccess);
        const UIDRef old = ContentOf(fFrame);

        ASSERT_EQ(Import(jpg), 0);
        ASSERT_NE(ContentOf(fFrame), old);
        PlacedContentAttributes carried;
        EXPECT_EQ(GetPlacedContentAttributes(fFrame, &carried), c.kind);
        EXPECT_EQ(carried.shorts[0], c.a);
        EXPECT_EQ(carried.shorts[1], c.b);
        EXPECT_EQ(carried.longValue, values.value8);
        EXPECT_EQ(carried.pointerValue, values.pointerValue);
        EXPECT_EQ(std::vector<int>(carried.flags, carried.flags + kPlacedContentFlagCount), (std::vector<int>{1, 0, 0, 0, 3}));

        // A refused file: the picture shown and its attributes as they were.
        const UIDRef shown = ContentOf(fFrame);
        EXPECT_EQ(Import(placedfiles::Make(Root(), "broken.jpg", "no picture")), kImportFileRefused);
        EXPECT_EQ(ContentOf(fFrame), shown);
        PlacedContentAttributes kept;
        EXPECT_EQ(GetPlacedContentAttributes(fFrame, &kept), c.kind);
        EXPECT_EQ(kept, carried);
    }
}

// The frame's auto-fit switch is off while the merge places and fits, and on again after: position
// 4 leaves the picture at its natural size.
TEST_F(PlaceIntoFrameTest, AnAutoFitFrameIsPlacedAsAskedAndFitsAgainAfter) {
    ASSERT_EQ(FrameFittingUtils::SetAutoFit(UIDList(fFrame), true), kSuccess);
    PlaceIntoFrameOptions options;
    options.picturePosition = kPictureAsImported;
    ASSERT_EQ(Import(Placeable("small.png"), options), 0);  // 30 x 20 points
    const PMRect placed = BoundsOf(ContentOf(fFrame));
    EXPECT_NEAR(placed.Width(), 30, 1e-6);
    EXPECT_NEAR(placed.Height(), 20, 1e-6);
    EXPECT_TRUE(FrameFittingUtils::IsAutoFitOn(fFrame));
    // The switch works as it did: the host's own place fits the picture into the frame.
    const UIDRef fitted = LayoutUtils::PlaceGraphic(fFrame, PMString(Placeable("small.jpg")));
    EXPECT_NEAR(BoundsOf(fitted).Width(), 100, 1e-6);
}

// Fitting by picture position, then alignment: 2/2 centres whatever the fitting left, position 4
// leaves the picture at its natural size and the items the frame held beside it (here an item
// pasted into it); the other positions remove those items.
TEST_F(PlaceIntoFrameTest, PositionsFitAndAlignmentsMoveThePicture) {
    const std::string png = Placeable("small.png");  // 30 x 20 points in a 100-point frame at 36, 36
    struct Case {
        int16 position, h, v;
        PMRect bounds;
        bool keepsPasted;
    };
    const Case cases[] = {
        {kPictureAsImported, 0, 0, PMRect(36, 36, 66, 56), true},
        {kPictureAsImported, 2, 2, PMRect(71, 76, 101, 96), true},
        {kPictureFitProportionally, 0, 0, PMRect(36, 36, 136, 36 + 200.0 / 3), false},
        {kPictureFitProportionally, 2, 2, PMRect(36, 36 + 50.0 / 3, 136, 136 - 50.0 / 3), false},
        {kPictureFillProportionally, 3, 3, PMRect(136 - 150, 36, 136, 136), false},
        {kPictureCentered, 1, 0, PMRect(36, 76, 66, 96), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.h << "/" << c.v);
        fFrame = LayoutUtils::CreateFrame(Page(0), PMRect(36, 36, 136, 136), FrameContent::kGraphic);
        const UIDRef small = LayoutUtils::CreateFrame(Page(0), PMRect(300, 300, 310, 310), FrameContent::kGraphic);
        ASSERT_EQ(ClipboardUtils::CopyItems(UIDList(small)), kSuccess);
        const UIDRef pasted = ClipboardUtils::PasteInto(fFrame);
        ASSERT_TRUE(pasted.GetUID().IsValid());
        PlaceIntoFrameOptions options;
        options.picturePosition = c.position;
        options.hAlign = c.h;
        options.vAlign = c.v;
        ASSERT_EQ(Import(png, options), 0);
        const std::vector<UID> children = ChildrenOf(fFrame);
        ASSERT_EQ(children.size(), c.keepsPasted ? 2u : 1u);
        EXPECT_EQ(children[0] == pasted.GetUID(), c.keepsPasted);
        const PMRect placed = BoundsOf(Ref(children.back()));
        EXPECT_NEAR(placed.Left(), c.bounds.Left(), 1e-6);
        EXPECT_NEAR(placed.Top(), c.bounds.Top(), 1e-6);
        EXPECT_NEAR(placed.Right(), c.bounds.Right(), 1e-6);
        EXPECT_NEAR(placed.Bottom(), c.bounds.Bottom(), 1e-6);
    }
}

// A place the host refuses (a locked frame) keeps the old picture and its clipping path and answers
// the host's code; an item beside the picture that cannot be removed (locked) is told after the
// new picture stands, and stays.
TEST_F(PlaceIntoFrameTest, AFailedPlaceOrRemovalIsToldAndLosesNothing) {
    ASSERT_EQ(Import(Placeable("small.png")), 0);
    const UIDRef old = ContentOf(fFrame);
    ClipPathRequest edges;
    edges.type = ClipPathType::kDetectEdges;
    edges.threshold = 10;
    ASSERT_EQ(SetClippingPath(old, edges), kSuccess);
    ASSERT_EQ(LayoutUtils::SetLocked(UIDList(fFrame), true), kSuccess);
    EXPECT_EQ(Import(Placeable("small.jpg")), kFailure);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    EXPECT_EQ(ChildrenOf(fFrame), std::vector<UID>{old.GetUID()});
    EXPECT_EQ(GetGraphicClipSettings(fFrame, nullptr), ClipPathType::kDetectEdges);
    EXPECT_FALSE(PathOf(old).empty());

    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(200, 36, 300, 136), FrameContent::kGraphic);
    const UIDRef small = LayoutUtils::CreateFrame(Page(0), PMRect(300, 300, 310, 310), FrameContent::kGraphic);
    ASSERT_EQ(ClipboardUtils::CopyItems(UIDList(small)), kSuccess);
    const UIDRef pasted = ClipboardUtils::PasteInto(frame);
    ASSERT_EQ(LayoutUtils::SetLocked(UIDList(pasted), true), kSuccess);
    const std::string jpg = Placeable("small.jpg");
    int16 result = 0;
    ASSERT_EQ(InSequence([&] { result = ImportFileIntoFrame(fDB, jpg.c_str(), frame.GetUID(), {}); }), kSuccess);
    EXPECT_EQ(result, kFailure);
    const std::vector<UID> children = ChildrenOf(frame);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], pasted.GetUID());
    InterfacePtr<IPlacedGraphicData> placed(Ref(children[1]), UseDefaultIID());
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->GetLinkPath().GetUTF8String(), jpg);
}

// A text frame takes a text file's text in place of its own: with the merge's options (formatting
// kept, quotes as they are), or with the story's own import settings when it carries them. A file
// the host refuses leaves the text and clears the global error code.
TEST_F(PlaceIntoFrameTest, ATextFrameTakesTheFilesTextWithItsStorysImportSettings) {
    const UIDRef text = LayoutUtils::CreateFrame(Page(0), PMRect(200, 36, 400, 136));
    const UIDRef story = TextUtils::CreateStory(fDB, WideString("old text"));
    ASSERT_TRUE(TextUtils::CreateTextFrame(text, story).IsValid());
    const std::string tagged = placedfiles::Make(Root(), "quote.txt", "<ASCII-WIN>\r\n\"Hi,\" it's <cs:20>me");
    auto importInto = [&](const std::string& path) {
        int16 result = -1;
        EXPECT_EQ(InSequence([&] { result = ImportFileIntoFrame(fDB, path.c_str(), text.GetUID(), {}); }), kSuccess);
        return result;
    };
    auto sizeAt = [&](int32 index) {
        PMReal size = 0;
        AttributeBossList overrides;
        (void)TextAttrUtils::GetRunAt(story, index, nullptr, nullptr, &overrides);
        return TextAttrUtils::GetReal(overrides, kTextAttrPointSizeBoss, &size) ? size : PMReal(0);
    };

    ASSERT_EQ(importInto(tagged), 0);
    EXPECT_EQ(TextUtils::GetMainText(story), "\"Hi,\" it's me");
    EXPECT_EQ(sizeAt(12), 20);

    TextImportOptions own;
    own.keepFormatting = false;
    own.typographicQuotes = true;
    ASSERT_EQ(TaggedTextUtils::SetImportSettings(story, own), kSuccess);
    ASSERT_EQ(importInto(tagged), 0);
    EXPECT_EQ(TextUtils::GetMainText(story), "\u201CHi,\u201D it\u2019s me");
    EXPECT_EQ(sizeAt(12), 0) << "the formatting left out";

    const std::string rich = placedfiles::Make(Root(), "rich.rtf", "{\\rtf1 no}");
    EXPECT_EQ(importInto(rich), kImportFileRefused);
    EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    EXPECT_EQ(TextUtils::GetMainText(story), "\u201CHi,\u201D it\u2019s me");
}

// ---- Trial placements and links ----------------------------------------------------------------

// Asset files are tried in a hidden scratch document: a missing file is 2, a refused one 1001, a
// picture or a PDF page 0; the user's front document stays in front, and closing the scratch
// document leaves only the user's documents open.
TEST_F(PlaceIntoFrameTest, AssetFilesAreTriedInAHiddenScratchDocument) {
    const int32 open = DocumentManager::GetDocumentList()->GetDocCount();
    EXPECT_EQ(TestPlaceAssetFile(File("none.png").c_str()), kTestPlaceNoFile);
    EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), open);
    struct Case {
        std::string file;
        int16 result;
    };
    const Case cases[] = {{Placeable("small.png"), 0},
                          {placedfiles::Make(Root(), "broken.png", "\x89PNG but no more"), kImportFileRefused},
                          {Placeable("four.pdf"), 0},
                          {Placeable("small.jpg"), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(TestPlaceAssetFile(c.file.c_str()), c.result);
        EXPECT_EQ(DocumentManager::GetFrontDocument(), fDoc);
        EXPECT_EQ(ErrorUtils::PMGetGlobalErrorCode(), kSuccess);
    }
    EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), open + 1);
    EXPECT_TRUE(LayoutUtils::DescribeLayout(fDB).find("small.jpg") == std::string::npos);
    CloseScratchDocument();
    EXPECT_EQ(DocumentManager::GetDocumentList()->GetDocCount(), open);
    CloseScratchDocument();  // nothing left to close
}

// A link whose file changed is brought up to date; one that is up to date, or a frame without a
// graphic, is left; an object without a hierarchy is 1.
TEST_F(PlaceIntoFrameTest, AnOutdatedLinkIsUpdated) {
    const std::string png = Placeable("small.png");
    ASSERT_EQ(Import(png), 0);
    EXPECT_EQ(UpdateGraphicLinkIfOutdated(fFrame), 0);
    placedfiles::WriteFile(png, placedfiles::PNG(40, 20));
    int16 status = -1;
    ASSERT_EQ(GetGraphicLinkStatus(fFrame, &status, nullptr), 0);
    ASSERT_EQ(status, kGraphicLinkModified);
    int32 updated = -1;
    ASSERT_EQ(InSequence([&] { updated = UpdateGraphicLinkIfOutdated(fFrame); }), kSuccess);
    EXPECT_EQ(updated, 0);
    ASSERT_EQ(GetGraphicLinkStatus(fFrame, &status, nullptr), 0);
    EXPECT_EQ(status, kGraphicLinkNormal);
    const UIDRef empty = LayoutUtils::CreateFrame(Page(0), PMRect(200, 36, 300, 136), FrameContent::kGraphic);
    EXPECT_EQ(UpdateGraphicLinkIfOutdated(empty), 0);
    EXPECT_EQ(UpdateGraphicLinkIfOutdated(TextUtils::CreateStory(fDB, WideString("x"))), 1);
}

// ---- Group pictures ----------------------------------------------------------------------------

// A master spread's name goes to the module whole: 255 characters are sent, 256 are refused with the
// group-picture message before the module is asked, never cut.
TEST_F(PlaceIntoFrameTest, AGroupPicturePathIsSentWholeOrRefused) {
    Modules()->SetAnswer(kGroupPicturePlaceFromPathOp, 0, 0);
    for (size_t length : {size_t(255), size_t(256)}) {
        SCOPED_TRACE(length);
        Modules()->Log().clear();
        AlertLog::Clear();
        ExtractionRecord record{};
        record.type = kLinkTypeGroupPicture;
        LinkStepState link;
        link.item = fFrame;
        link.extractionRecord = &record;
        FrameAsset asset;
        asset.value = PMString(std::string(length - 1, 'M').append("X").c_str());
        asset.assetKind = kAssetMasterSpread;
        int16 result = -1;
        ASSERT_EQ(InSequence([&] { result = PlaceAssetFile(asset, link, false); }), kSuccess);
        if (length == 255) {
            EXPECT_EQ(result, kFrameAssetPlaced);
            ASSERT_EQ(Modules()->Log().size(), 1u);
            EXPECT_EQ(Modules()->Log()[0].rfind("AQME 57", 0), 0u);
            EXPECT_TRUE(AlertLog::Entries().empty());
        } else {
            EXPECT_EQ(result, kGroupPictureImportFailed);
            EXPECT_TRUE(Modules()->Log().empty());
            ASSERT_EQ(AlertLog::Entries().size(), 1u);
            EXPECT_NE(AlertLog::Entries()[0].text.find("0x1B9B00kTGPXGroupPictureImportErrPart1Key"), std::string::npos);
        }
    }
}

// With the main preferences' group-picture option on, the links of the placed item take the key
// of the record that placed it; with it off they keep theirs.
TEST_F(PlaceIntoFrameTest, AGroupPicturesLinksTakeTheRecordsKeyWhenAsked) {
    Modules()->SetAnswer(kGroupPicturePlaceFromFileOp, 0, 0);
    const std::string layout = placedfiles::Make(Root(), "group.indd", "layout");
    auto key = [&] {
        dbLinkRec link;
        std::memset(&link, 0, sizeof link);
        EXPECT_EQ(ReadFrameLinkRecord(fFrame, &link, 0), 0);
        if (link.auxiliaryKeys) FreeMemoryHandle(link.auxiliaryKeys);
        return testing_helpers::Str(link.searchKey);
    };
    const dbLinkRec link = tag_testing::MakeLink("12", "Photo");
    ASSERT_EQ(WriteFrameLinkRecord(fFrame, &link, 0), 0);
    for (uint8 option : {uint8(0), uint8(1)}) {
        SCOPED_TRACE(int(option));
        MainPrefs.Set(kPrefGroupPictureOption, option);
        int32 count = 0;
        UIDRef placed;
        ASSERT_EQ(InSequence([&] {
                      EXPECT_EQ(PlaceGroupPictureInFrame(fFrame, kAssetOtherFile, layout, testing_helpers::P("77"), &count,
                                                         nullptr, &placed),
                                0);
                  }),
                  kSuccess);
        EXPECT_EQ(count, 0) << "no merge runs: there is no created-items list to add to";
        EXPECT_EQ(placed, fFrame);
        EXPECT_EQ(key(), option ? "77" : "12");
    }
}

// While a merge runs, the placed group picture joins its created items (published for the walks)
// and the count says how many were added.
TEST_F(PlaceIntoFrameTest, APlacedGroupPictureJoinsTheMergesCreatedItems) {
    Modules()->SetAnswer(kGroupPicturePlaceFromFileOp, 0, 0);
    const std::string layout = placedfiles::Make(Root(), "group.indd", "layout");
    PublishMergeItemLists(fDB);
    int32 count = 0;
    UIDRef placed;
    ASSERT_EQ(InSequence([&] {
                  EXPECT_EQ(PlaceGroupPictureInFrame(fFrame, kAssetOtherFile, layout, testing_helpers::P("77"), &count,
                                                     nullptr, &placed),
                            0);
              }),
              kSuccess);
    EXPECT_EQ(count, 1);
    ASSERT_NE(GetMergeCreatedItems(), nullptr);
    EXPECT_EQ(*GetMergeCreatedItems(), UIDList(placed));
    EXPECT_TRUE(IsItemInHostItemList(placed));
    UnpublishMergeItemLists(fDB);
    EXPECT_EQ(GetMergeCreatedItems(), nullptr);
    EXPECT_FALSE(IsItemInHostItemList(placed));
}

}  // namespace
