// Fitting a graphic frame and its content, and clipping paths of placed graphics: each an undoable
// command, refused without change for what it cannot take.
#include "LayoutFixture.h"

#include "DocumentFileForms.h"
#include "EmbeddedPathFiles.h"
#include "IPMStream.h"

#include "ClipboardUtils.h"
#include "CommandFile.h"
#include "FrameFitting.h"
#include "GraphicsPort.h"
#include "IGeometry.h"
#include "TextUtils.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
// libjpeg's header needs FILE declared first.
#include <jpeglib.h>
#include <functional>
#include <limits>
#include <sstream>

namespace {

// Writes a PNG of `width` by `height` pixels filled with red; answers its path.
std::string WritePng(const std::string& path, int width, int height) {
    // RGB24 makes a picture without an alpha channel, which the clip tests below count on when
    // they expect an alpha clip to be refused. Cairo hands back a valid pointer even when it
    // cannot create a surface, and writing such a surface answers its error, so checking the one
    // status at the end is enough.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    EXPECT_EQ(status, CAIRO_STATUS_SUCCESS);
    return path;
}

// Fixture with one graphic frame and one picture in it, the start of the tests below. The frame
// covers 10 to 110 on the page, so its inner coordinates run from 0 to 100 and a point in it lies
// 10 further right and down on the spread. The picture at (5 5 45 25) in the frame is therefore at
// (15 15 55 35) in the spread.
class Fitting : public LayoutFixture {
protected:
    // The base set-up runs first, because the page and the scratch folder are used straight after
    // it. The checks are ASSERTs: a fatal failure in SetUp makes the test framework skip the test
    // body, so no test runs on a frame without its picture.
    void SetUp() override {
        LayoutFixture::SetUp();
        fFrame = LayoutUtils::CreateFrame(Page(0), PMRect(10, 10, 110, 110), FrameContent::kGraphic);
        fImage = LayoutUtils::PlaceGraphic(fFrame, PMString(WritePng(Root() + "/wide.png", 40, 20)));
        ASSERT_TRUE(fImage.GetUID().IsValid());
        // A 2:1 picture of 40 by 20 points, 5 points in from the frame's corner, whatever size
        // placing gave it.
        ASSERT_EQ(LayoutUtils::ResizeItem(fImage, PMRect(5, 5, 45, 25)), kSuccess);
        // Reading the bounds back ties the size just set to the measurement the tests use. The
        // expected numbers further down are worked out from this exact rectangle.
        ASSERT_EQ(ContentInFrame(), PMRect(5, 5, 45, 25));
    }
    // Reads the content's rectangle through the frame, in the frame's inner coordinates and not
    // the page's. If there is no content to measure, the expectation fails, but the test goes on
    // with a default rectangle.
    PMRect ContentInFrame() const {
        PMRect bounds;
        EXPECT_TRUE(FrameFittingUtils::GetContentBoundsInFrame(fFrame, bounds));
        return bounds;
    }

    // Both references carry the database they were made for. A test that closes and reopens the
    // document has to build new ones from the same UIDs and the new fDB.
    UIDRef fFrame, fImage;
};

// Runs the modes one after another on the same frame. Each pass ends with an undo, so the next
// mode starts again from the 40 by 20 picture at (5 5) and not from the result of the mode before.
TEST_F(Fitting, EveryModePlacesTheContentExactlyAsOneUndoStep) {
    struct Case {
        FitMode mode;
        PMRect content;  // in the frame's inner coordinates (0 0 100 100)
    };
    // The scales come from 100/40 = 2.5 and 100/20 = 5. Fitting proportionally takes the smaller
    // one, giving 100 by 50, and filling takes the larger one, giving 200 by 100, which overhangs
    // the frame on the right. Both put the picture at the frame's top left, not in its middle.
    // Centring keeps the size and leaves (100 - 40) / 2 = 30 at the sides and (100 - 20) / 2 = 40
    // above and below.
    const Case cases[] = {
        {FitMode::kContentToFrame, PMRect(0, 0, 100, 100)},
        {FitMode::kFrameToContent, PMRect(5, 5, 45, 25)},
        {FitMode::kContentProportionally, PMRect(0, 0, 100, 50)},
        {FitMode::kFillProportionally, PMRect(0, 0, 200, 100)},
        {FitMode::kCenterContent, PMRect(30, 40, 70, 60)},
        {FitMode::kAlignTopLeft, PMRect(0, 0, 40, 20)},
        {FitMode::kAlignTopCenter, PMRect(30, 0, 70, 20)},
        {FitMode::kAlignTopRight, PMRect(60, 0, 100, 20)},
        {FitMode::kAlignCenterLeft, PMRect(0, 40, 40, 60)},
        {FitMode::kAlignCenter, PMRect(30, 40, 70, 60)},
        {FitMode::kAlignCenterRight, PMRect(60, 40, 100, 60)},
        {FitMode::kAlignBottomLeft, PMRect(0, 80, 40, 100)},
        {FitMode::kAlignBottomCenter, PMRect(30, 80, 70, 100)},
        {FitMode::kAlignBottomRight, PMRect(60, 80, 100, 100)},
    };
    const std::string before = Describe();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int32>(c.mode));
        ASSERT_EQ(FrameFittingUtils::Fit(List({fFrame}), c.mode), kSuccess);
        EXPECT_EQ(ContentInFrame(), c.content);
        // This mode changes the frame and leaves the picture alone. The frame shrinks to the
        // picture's place in the spread, while the picture's rectangle in the frame's inner
        // coordinates keeps its old numbers, (5 5 45 25), because the inner origin does not move
        // with the frame's edges.
        if (c.mode == FitMode::kFrameToContent) {
            EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(fFrame), PMRect(15, 15, 55, 35));
        } else {
            EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(fFrame), PMRect(10, 10, 110, 110));
        }
        // The description after the command is kept so that redo can be compared with it as well
        // as undo with the state before. The closing undo is what resets the frame for the next
        // case.
        const std::string after = Describe();
        ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
        EXPECT_EQ(Describe(), before);
        ASSERT_EQ(UndoManager::Redo(fDB), kSuccess);
        EXPECT_EQ(Describe(), after);
        ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    }
}

// The content item names its frame as well as the frame does; proportionally then centred gives
// the picture's exact place, step by step undoable, and the command file prints it.
TEST_F(Fitting, ProportionallyThenCentredThroughTheContentAndTheCommandFile) {
    // Collects the description before the first command and after each of the two, in order, so
    // the helper has a state to compare with at each undo and redo step.
    std::vector<std::string> states{Describe()};
    // The picture itself is in the list here, not the frame. The result in the spread is the
    // frame's corner at 10 plus the fitted 100 by 50, which gives (10 10 110 60).
    ASSERT_EQ(FrameFittingUtils::Fit(List({fImage}), FitMode::kContentProportionally), kSuccess);
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(fImage), PMRect(10, 10, 110, 60));
    states.push_back(Describe());
    ASSERT_EQ(FrameFittingUtils::Fit(List({fFrame}), FitMode::kCenterContent), kSuccess);
    // Centring starts from the enlarged picture: it fills the width, so only the height has room,
    // (100 - 50) / 2 = 25. The top goes to 10 + 25 = 35 and the bottom to 85.
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(fImage), PMRect(10, 35, 110, 85));
    states.push_back(Describe());
    ExpectUndoRedoRestores(states);

    // Any item pasted into a frame is its content: a 40 by 20 frame at the page's corner, pasted
    // into a 100 by 200 frame, fitted proportionally, then to the bottom right.
    std::ostringstream out;
    // Frame g is 100 wide and 200 high, so the scale is the smaller of 100/40 = 2.5 and 200/20 =
    // 10, and the content becomes 100 by 50 at g's top left. Moving it to the bottom right then
    // puts its top at 300 - 50 = 250. The last command names the content c, the one before it the
    // frame g.
    ASSERT_EQ(CommandFile::RunText("frame a unassigned 1 0 0 40 20\n"
                                   "frame g graphic 1 200 100 300 300\n"
                                   "copy a\n"
                                   "paste-into c g\n"
                                   "fit g proportionally\n"
                                   "fit c bottom-right\n",
                                   out),
              kSuccess)
        << out.str();
    const std::string printed = out.str();
    EXPECT_NE(printed.find("fit g content (200 100 300 150) frame (200 100 300 300)\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("fit c content (200 250 300 300) frame (200 100 300 300)\n"), std::string::npos) << printed;
    // An unknown mode word fails and prints the usage. The stream still holds the earlier output,
    // so the text is searched for and not compared whole.
    EXPECT_NE(CommandFile::RunLine("fit g sideways", out), kSuccess);
    EXPECT_NE(out.str().find("usage: fit ITEM content-to-frame|"), std::string::npos) << out.str();
}

// Gathers the refusals that depend on the item (no content, text, a page, a lock), on the mode
// (outside the enumeration, or scaling without a width) and on the list. The layout's description
// is compared afterwards to show that none left a trace.
TEST_F(Fitting, RefusesWhatItCannotFitAndChangesNothing) {
    const UIDRef empty = LayoutUtils::CreateFrame(Page(0), PMRect(200, 10, 300, 110), FrameContent::kGraphic);
    const UIDRef text = LayoutUtils::CreateFrame(Page(0), PMRect(200, 200, 300, 300), FrameContent::kUnassigned);
    ASSERT_TRUE(TextUtils::CreateTextFrame(text, TextUtils::CreateStory(fDB, WideString("words"))).GetUID().IsValid());
    const UIDRef flat = LayoutUtils::CreateFrame(Page(0), PMRect(10, 200, 110, 300), FrameContent::kGraphic);
    const UIDRef line = LayoutUtils::PlaceGraphic(flat, PMString(WritePng(Root() + "/line.png", 1, 50)));
    // A width of 0 gives the scaling modes no finite factor, as 100/0 has none. The aligning modes
    // need only the position, so the last lines of the test move this same picture successfully.
    ASSERT_EQ(LayoutUtils::ResizeItem(line, PMRect(0, 0, 0, 50)), kSuccess);  // no width
    // Taken after the three extra frames are made, so that it covers them too and any change by a
    // refused command would show.
    const std::string before = Describe();

    EXPECT_NE(FrameFittingUtils::Fit(List({empty}), FitMode::kCenterContent), kSuccess);
    EXPECT_NE(FrameFittingUtils::Fit(List({text}), FitMode::kCenterContent), kSuccess);
    EXPECT_NE(FrameFittingUtils::Fit(List({Page(0)}), FitMode::kCenterContent), kSuccess);
    // One past the last mode and -1 are the nearest values outside the enumeration, so both ends
    // of the range check are tried.
    EXPECT_NE(FrameFittingUtils::Fit(List({fFrame}), static_cast<FitMode>(kLastFitMode + 1)), kSuccess);
    EXPECT_NE(FrameFittingUtils::Fit(List({fFrame}), static_cast<FitMode>(-1)), kSuccess);
    // The three modes that work out a scale are refused for the picture without width. Fitting the
    // frame to its content is not among them.
    for (FitMode scaling : {FitMode::kContentToFrame, FitMode::kContentProportionally, FitMode::kFillProportionally}) {
        EXPECT_NE(FrameFittingUtils::Fit(List({flat}), scaling), kSuccess);
    }
    // One bad item refuses the whole list.
    EXPECT_NE(FrameFittingUtils::Fit(List({fFrame, empty}), FitMode::kCenterContent), kSuccess);
    // A locked frame keeps its content where it is.
    ASSERT_EQ(LayoutUtils::SetLocked(List({fFrame}), true), kSuccess);
    // Locking changes the description, so the locked state needs its own reference to compare
    // with.
    const std::string locked = Describe();
    EXPECT_NE(FrameFittingUtils::Fit(List({fFrame}), FitMode::kCenterContent), kSuccess);
    EXPECT_NE(FrameFittingUtils::Fit(List({fFrame}), FitMode::kFrameToContent), kSuccess);
    EXPECT_EQ(Describe(), locked);
    // A single undo takes back the lock and arrives at the state before. That also shows that the
    // refused commands left no undo steps of their own, since otherwise this undo would have met
    // one of them first.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(Describe(), before);
    // Puts the global error code back to success after the refusals, ahead of the command that is
    // expected to work.
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);

    // Content without area still moves.
    ASSERT_EQ(FrameFittingUtils::Fit(List({flat}), FitMode::kAlignBottomRight), kSuccess);
    // The frame ends at (110 300) in the spread. A picture 0 wide and 50 high, aligned to that
    // corner, has both its left and right edge at 110 and runs from 250 to 300.
    EXPECT_EQ(LayoutUtils::GetItemBoundsInSpread(line), PMRect(110, 250, 110, 300));
}

// --- Clipping paths -----------------------------------------------------------------------------

ClipSettings UserPath(PMReal inset, bool restrictToFrame = false, bool useFramePath = false) {
    // The threshold and the remaining switches keep their defaults, so two results with the same
    // arguments compare equal. Tests that need a threshold set it on the result.
    ClipSettings s;
    s.type = ClipPathType::kUserModified;
    s.inset = inset;
    s.restrictToFrame = restrictToFrame;
    s.useFramePath = useFramePath;
    return s;
}

// One closed outline of five points, the first repeated at the end. It starts at the top left and
// runs clockwise with y pointing down; the tests compare outlines point by point, so the start and
// the direction count as well as the shape.
std::vector<ClipOutline> Box(PMReal l, PMReal t, PMReal r, PMReal b) {
    return {{PMPoint(l, t), PMPoint(r, t), PMPoint(r, b), PMPoint(l, b), PMPoint(l, t)}};
}

// The auto-fit switch: the place command fits into a frame that has it on, proportionally at its
// top-left (a 40 x 20 picture in the 100-point frame becomes 100 x 50); it is copied with the frame,
// saved, undone, and refused for a locked frame and for anything but a frame.
TEST_F(Fitting, AnAutoFitFrameFitsWhatIsPlacedAndKeepsItsSwitch) {
    EXPECT_FALSE(FrameFittingUtils::IsAutoFitOn(fFrame));
    ASSERT_EQ(FrameFittingUtils::SetAutoFit(List({fFrame}), true), kSuccess);
    EXPECT_TRUE(FrameFittingUtils::IsAutoFitOn(fFrame));
    // Placing answers the new content, and it is this item that is measured, not the fixture's
    // fImage. The scale is the smaller of 100/40 and 100/20, so 2.5.
    const UIDRef placed = LayoutUtils::PlaceGraphic(fFrame, PMString(WritePng(Root() + "/again.png", 40, 20)));
    PMRect bounds;
    ASSERT_TRUE(FrameFittingUtils::GetContentBoundsInFrame(placed, bounds));
    EXPECT_EQ(bounds, PMRect(0, 0, 100, 50));

    const UIDList copies = LayoutUtils::Duplicate(List({fFrame}), PMPoint(0, 200));
    ASSERT_EQ(copies.Length(), 1);
    EXPECT_TRUE(FrameFittingUtils::IsAutoFitOn(copies.GetRef(0)));
    // The lock is put on the copy, so the original frame stays free for the steps that follow.
    ASSERT_EQ(LayoutUtils::SetLocked(List({copies.GetRef(0)}), true), kSuccess);
    EXPECT_EQ(FrameFittingUtils::SetAutoFit(List({copies.GetRef(0)}), false), kFailure);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    EXPECT_TRUE(FrameFittingUtils::IsAutoFitOn(copies.GetRef(0)));
    // The picture inside the frame is refused as an item for the switch. This differs from
    // fitting, where the content may stand for its frame.
    EXPECT_EQ(FrameFittingUtils::SetAutoFit(List({placed}), true), kFailure);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    EXPECT_FALSE(FrameFittingUtils::IsAutoFitOn(placed));

    const std::string path = Root() + "/autofit.pmh";
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    // Closing ends the life of the old document and its database, so fDoc and fDB are set again
    // before anything else is asked. The frame is then found by its UID, which stays the same
    // across saving and opening.
    fDoc = DocumentManager::OpenDocument(path);
    ASSERT_NE(fDoc, nullptr);
    fDB = fDoc->GetDocDataBase();
    const UIDRef reopened(fDB, fFrame.GetUID());
    EXPECT_TRUE(FrameFittingUtils::IsAutoFitOn(reopened));
    ASSERT_EQ(FrameFittingUtils::SetAutoFit(List({reopened}), false), kSuccess);
    EXPECT_FALSE(FrameFittingUtils::IsAutoFitOn(reopened));
    // The undo works on the reopened document, where switching off was the first command. It
    // brings back the value read from the file.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_TRUE(FrameFittingUtils::IsAutoFitOn(reopened));
}

// Follows one picture's clipping path through its settings, a copy of its frame, a saved file and
// an undo. The order matters: the settings and path kept as last and lastPath are what the later
// stages are compared with.
TEST_F(Fitting, ClippingPathsAreComputedSavedCopiedAndUndone) {
    InterfacePtr<IClippingPath> clip = Query<IClippingPath>(fImage);
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->HasSettings());
    const PMRect inner = Query<IGeometry>(fImage)->GetInnerBounds();
    // The picture's parent space is the frame's inner space, so the inverse of its inner-to-parent
    // matrix takes a point of the frame into the picture. Clipping paths are stored in the
    // picture's own space, and a frame's rectangle has to be carried there before it can be
    // compared.
    const auto inFrame = [&](PMReal l, PMReal t, PMReal r, PMReal b) {
        // A rectangle of the frame's inner space carried into the picture's inner space.
        const PMMatrix toInner = Query<IGeometry>(fImage)->GetInnerToParentMatrix().Inverse();
        std::vector<ClipOutline> path = Box(l, t, r, b);
        for (PMPoint& p : path[0]) p = toInner.TransformPoint(p);
        return path;
    };
    const PMRect in = Query<IGeometry>(fImage)->GetInnerToParentMatrix().Inverse().TransformRect(PMRect(5, 5, 45, 25));
    // The picture is 40 points wide in the frame, so its inner width over 40 is the scale between
    // the two spaces. It sizes the tolerance below, which would otherwise depend on the picture's
    // natural size.
    const PMReal sx = in.Width() / 40;  // picture points per frame point, whatever placing gave

    // The picture's outline moved in by the inset; the same settings again change nothing; a
    // user-modified path takes a new inset as a change against the current one.
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(fFrame, UserPath(2)), kSuccess);
    // The inset is measured in the picture's own units and not in points of the frame. It moves
    // each side by 2, so the width and the height both lose 4.
    EXPECT_EQ(clip->GetPath(), Box(inner.Left() + 2, inner.Top() + 2, inner.Right() - 2, inner.Bottom() - 2));
    const std::vector<ClipOutline> insetPath = clip->GetPath();
    // Reapplying the current settings is a change of 2 - 2 = 0 in the inset. If the inset were
    // applied afresh to the stored path, it would shrink to 4 here.
    ASSERT_EQ(FrameFittingUtils::ReapplyClippingPath(fFrame), kSuccess);
    EXPECT_EQ(clip->GetPath(), insetPath);
    // Only the difference, 3 - 2 = 1, is applied to the path that is there, so it ends 3 inside
    // the picture and not 5. This call names the picture, the first one named the frame.
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(fImage, UserPath(3)), kSuccess);
    EXPECT_EQ(clip->GetPath(), Box(inner.Left() + 3, inner.Top() + 3, inner.Right() - 3, inner.Bottom() - 3));
    EXPECT_EQ(clip->GetSettings(), UserPath(3));

    // The path step: the picture's bounds, or the frame's outline in the picture's space.
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(fImage, UserPath(3, true)), kSuccess);
    // The inset of 3 is still in the settings but does not move this path: the outline is the
    // picture's full bounds.
    EXPECT_EQ(clip->GetPath(), Box(inner.Left(), inner.Top(), inner.Right(), inner.Bottom()));
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(fImage, UserPath(3, true, true)), kSuccess);
    const std::vector<ClipOutline> framePath = inFrame(0, 0, 100, 100);
    ASSERT_EQ(clip->GetPath().size(), 1u);
    // The frame's corners went through an inverted matrix, so they are compared with a small
    // tolerance and not for equality. The five points include the repeated first one.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(clip->GetPath()[0][i].X(), framePath[0][i].X(), 1e-9 * sx);
        EXPECT_NEAR(clip->GetPath()[0][i].Y(), framePath[0][i].Y(), 1e-9 * sx);
    }
    const ClipSettings last = clip->GetSettings();
    const std::vector<ClipOutline> lastPath = clip->GetPath();

    // Copied with the frame, saved and read back.
    const UIDList copies = LayoutUtils::Duplicate(List({fFrame}), PMPoint(0, 200));
    ASSERT_EQ(copies.Length(), 1);
    // The copy's picture is a new item, reached through the copied frame. Its path is compared
    // without any shift, although the copy lies 200 points lower, because the path is in the
    // picture's own coordinates.
    InterfacePtr<IClippingPath> copied = Query<IClippingPath>(FrameFittingUtils::GetFrameContent(copies.GetRef(0)));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetPath(), lastPath);
    const std::string path = Root() + "/clipped.pmh";
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, path), kSuccess);
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    // Both pointers refer to items of the document just closed. They are let go before the file is
    // opened again, and clip is then queried anew from the new database.
    clip.reset();
    copied.reset();
    fDoc = DocumentManager::OpenDocument(path);
    ASSERT_NE(fDoc, nullptr);
    fDB = fDoc->GetDocDataBase();
    clip = InterfacePtr<IClippingPath>(UIDRef(fDB, fImage.GetUID()), UseDefaultIID());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetSettings(), last);
    EXPECT_EQ(clip->GetPath(), lastPath);

    // Each setting is one undo step; none clears the path.
    ClipSettings none;
    // Default settings mean no clipping. The undo afterwards has to bring back the settings and
    // the computed path together, as both are stored.
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(UIDRef(fDB, fImage.GetUID()), none), kSuccess);
    EXPECT_TRUE(clip->GetPath().empty());
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(clip->GetPath(), lastPath);
    EXPECT_EQ(clip->GetSettings(), last);
}

// Tries each limit with the last value allowed and the very next double beyond it, so a check that
// is off by the smallest step fails here.
TEST_F(Fitting, ClippingSettingsPastTheirBoundsAreRefused) {
    const PMRect inner = Query<IGeometry>(fImage)->GetInnerBounds();
    InterfacePtr<IClippingPath> clip = Query<IClippingPath>(fImage);
    struct Case {
        const char* what;
        ClipSettings settings;
        bool taken;
    };
    ClipSettings threshold = UserPath(0);
    threshold.threshold = 255;
    ClipSettings pastThreshold = threshold;
    // The next double above 255, which a comparison after rounding to float or to a whole number
    // would let through.
    pastThreshold.threshold = std::nextafter(255.0, 256.0);
    ClipSettings negativeThreshold = threshold;
    // The negative number closest to zero. A threshold of 0 is allowed, so this is the nearest
    // refused value on the lower side.
    negativeThreshold.threshold = -std::numeric_limits<double>::denorm_min();
    ClipSettings badType = UserPath(0);
    badType.type = static_cast<ClipPathType>(kLastClipPathType + 1);
    const Case cases[] = {
        {"threshold at 255", threshold, true},
        {"threshold past 255", pastThreshold, false},
        {"threshold below 0", negativeThreshold, false},
        {"inset at the coordinate bound", UserPath(1e6), true},
        {"inset past it", UserPath(std::nextafter(1e6, 2e6)), false},
        {"inset not a number", UserPath(std::nan("")), false},
        {"unknown type", badType, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused command has to leave both the settings and the path as they were, so both are
        // kept.
        const ClipSettings before = clip->GetSettings();
        const std::vector<ClipOutline> path = clip->GetPath();
        const ErrorCode err = FrameFittingUtils::SetClippingPath(fImage, c.settings);
        EXPECT_EQ(err == kSuccess, c.taken);
        if (!c.taken) {
            EXPECT_EQ(clip->GetSettings(), before);
            EXPECT_EQ(clip->GetPath(), path);
        }
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
        // Clears the path after each case. A user-modified path takes a new inset relative to the
        // old one, so without this the result of one case would carry into the next.
        ASSERT_EQ(FrameFittingUtils::SetClippingPath(fImage, ClipSettings()), kSuccess);
    }
    // An inset past half the picture leaves nothing to show.
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(fImage, UserPath(inner.Height())), kSuccess);
    EXPECT_TRUE(clip->GetPath().empty());
    // Not on a frame without a picture.
    const UIDRef empty = LayoutUtils::CreateFrame(Page(0), PMRect(200, 10, 300, 110), FrameContent::kGraphic);
    EXPECT_NE(FrameFittingUtils::SetClippingPath(empty, UserPath(1)), kSuccess);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
}

TEST_F(Fitting, TheCommandFileSetsAndPrintsClippingPaths) {
    // A 40 by 20 point picture in a frame of its size.
    const std::string png = WritePng(Root() + "/small.png", 40, 20);
    std::ostringstream out;
    // The first inset gives 2 to 38 across and 2 to 18 down. The second, 20, is past half the
    // height of 20, so no outline is left. The third shows that the picture's bounds are found
    // again from the picture and do not depend on the empty path before it.
    ASSERT_EQ(CommandFile::RunText("frame g graphic 1 0 0 40 20\n"
                                   "place-graphic g \"" + png + "\"\n"
                                   "clip g user inset=2 threshold=255\n"
                                   "clip g user inset=20\n"
                                   "clip g user bounds\n",
                                   out),
              kSuccess)
        << out.str();
    EXPECT_NE(out.str().find("clip g outlines 1 [2,2 38,2 38,18 2,18 2,2]\n"
                             "clip g outlines 0\n"
                             "clip g outlines 1 [0,0 40,0 40,20 0,20 0,0]\n"),
              std::string::npos)
        << out.str();
    // Empties the stream so that the messages looked for below cannot be found in the successful
    // output above.
    out.str("");
    EXPECT_NE(CommandFile::RunLine("clip g user threshold=255.5", out), kSuccess);
    EXPECT_NE(out.str().find("the clipping threshold 255.5 is not a finite number from 0 to 255"), std::string::npos)
        << out.str();
    EXPECT_NE(CommandFile::RunLine("clip g user sideways", out), kSuccess);
    EXPECT_NE(out.str().find("usage: clip ITEM"), std::string::npos) << out.str();
    // The PNG was written without paths and without an alpha channel, so the two kinds fail for
    // lack of a source and not because the command line is wrong. The messages tell the two apart
    // from a usage error.
    EXPECT_NE(CommandFile::RunLine("clip g embedded index=0", out), kSuccess);
    EXPECT_NE(out.str().find("clip: the picture has no embedded path 0"), std::string::npos) << out.str();
    EXPECT_NE(CommandFile::RunLine("clip g alpha", out), kSuccess);
    EXPECT_NE(out.str().find("clip: the picture has no alpha channel"), std::string::npos) << out.str();
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
}

// The stored form of a clipping path: what the command would refuse, a file may not hold either.
TEST_F(Fitting, DamagedClippingPathFormsAreRefusedWhole) {
    // Saves one sound document with a clipping path, then rewrites the path's stored bytes for
    // each case and opens the result. A path must be set first, since the cases replace the form
    // that this saves.
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(fImage, UserPath(1)), kSuccess);
    const std::string good = Root() + "/good.pmh";
    ASSERT_EQ(DocumentManager::SaveAsDocument(fDoc, good), kSuccess);
    ASSERT_EQ(DocumentManager::CloseDocument(fDoc), kSuccess);
    // The cases open and close documents of their own. The pointer is cleared so that it does not
    // refer to a closed document meanwhile, and it is set again after the loop.
    fDoc = nullptr;
    // The key under which the picture's clipping form is found in the file, together with the
    // picture's UID.
    constexpr uint32 kClippingPathForm = 0x7F0206C2;
    // Big-endian: has settings, type, index, threshold, inset, five switches, then the outlines.
    struct Form {
        // The defaults describe a form that opens: one outline of two points and no inset. The
        // counts are fields apart from the points written, so that a case can claim more than the
        // data holds.
        int32 type = 4;
        double threshold = 0, inset = 0;
        int32 outlines = 1;
        int32 points = 2;
        int32 secondPoints = 0;  // the point count of a second outline, when there are two
        double x = 0;
        std::vector<uint8> Bytes() const {
            MemoryWriteStream s;
            s.SetByteOrder(IPMStream::ByteOrder::kBigEndian);
            bool has = true, off = false;
            int32 t = type, n = outlines, p = points;
            int16 index = -1;
            double th = threshold, in = inset, px = x, py = 0;
            s.XferBool(has);
            s.XferInt32(t);
            s.XferInt16(index);
            s.XferReal(th);
            s.XferReal(in);
            for (int i = 0; i < 5; ++i) s.XferBool(off);
            s.XferInt32(n);
            // The points follow only for the counts 1 and 2. With a count of -1 the data ends at
            // the count itself, so the count has to be refused for its own value.
            if (n == 1 || n == 2) {
                s.XferInt32(p);
                // At most two points are written, whatever the count says. A count of 3 therefore
                // leaves the reader one point short.
                for (int i = 0; i < 2 && i < p; ++i) {
                    s.XferReal(px);
                    s.XferReal(py);
                }
            }
            // The second outline consists of its count alone, with no points after it. With the
            // largest 32-bit count, a size worked out as a 32-bit product would overflow, so this
            // case checks that the count is held against the data left without such a wrap.
            if (n == 2) {
                int32 second = secondPoints;
                s.XferInt32(second);
            }
            return s.GetData();
        }
    };
    struct Case {
        const char* what;
        Form form;
        bool opens;
    };
    // Starts from the sound form and applies a small change, so a refusal can be traced to the
    // field the case names.
    const auto with = [](auto change) {
        Form f;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"sound", Form(), true},
        {"type past the last", with([](Form& f) { f.type = kLastClipPathType + 1; }), false},
        {"threshold at 255", with([](Form& f) { f.threshold = 255; }), true},
        {"threshold past 255", with([](Form& f) { f.threshold = std::nextafter(255.0, 256.0); }), false},
        {"inset not a number", with([](Form& f) { f.inset = std::nan(""); }), false},
        {"outline count below 0", with([](Form& f) { f.outlines = -1; }), false},
        {"more points than the data holds", with([](Form& f) { f.points = 3; }), false},
        {"a second outline counting the most points a count holds",
         with([](Form& f) { f.outlines = 2; f.secondPoints = std::numeric_limits<int32>::max(); }), false},
        {"a point past the coordinate bound", with([](Form& f) { f.x = std::nextafter(1e6, 2e6); }), false},
        {"a point at it", with([](Form& f) { f.x = 1e6; }), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sound file is read again for each case, so the damage of one does not stay for the
        // next.
        testing_helpers::DocumentFile file(good);
        file.Form(fImage.GetUID(), kClippingPathForm) = c.form.Bytes();
        const std::string path = Root() + "/case.pmh";
        file.Write(path);
        ErrorCode err = kSuccess;
        IDocument* opened = DocumentManager::OpenDocument(path, &err);
        EXPECT_EQ(opened != nullptr, c.opens) << DocumentManager::GetLastErrorText();
        // A document that opened is closed at once, because the next case writes to the same path.
        if (opened) {
            ASSERT_EQ(DocumentManager::CloseDocument(opened), kSuccess);
        } else {
            // The refusal has to come from the clipping form: the error is the one for a damaged
            // document, and its text must mention clipping. Otherwise a file broken in some other
            // way would pass as well.
            EXPECT_EQ(err, kDocumentDamagedError);
            EXPECT_NE(DocumentManager::GetLastErrorText().find("clipping"), std::string::npos)
                << DocumentManager::GetLastErrorText();
        }
    }
    fDoc = DocumentManager::OpenDocument(good);
    ASSERT_NE(fDoc, nullptr);
    fDB = fDoc->GetDocDataBase();
}

// --- Outlines traced in a picture's pixels -------------------------------------------------------

// A picture of `rows`, one character a pixel: '#' black, '.' white, ' ' transparent, 'g' grey 100.
std::string WritePixels(const std::string& path, const std::vector<std::string>& rows) {
    // The first row sets the width, so there must be at least one row and the others must be as
    // long as the first.
    const int width = static_cast<int>(rows.at(0).size()), height = static_cast<int>(rows.size());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo must finish its pending drawing before the pixels are touched directly, and must be
    // told afterwards that they changed. The mark below is the second half of this pair; without
    // it the writer could use stale contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // The stride is in bytes and may be larger than four times the width, so a row's start is
        // found in bytes before the pointer is turned into one to whole pixels.
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            // ARGB32 holds colours already multiplied by alpha. With pixels either fully opaque or
            // all zero the two forms are the same, so no scaling is needed; 0x64 is the grey of
            // 100.
            row[x] = c == '#' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : c == 'g' ? 0xFF646464u : 0u;
        }
    }
    cairo_surface_mark_dirty(surface);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    EXPECT_EQ(status, CAIRO_STATUS_SUCCESS);
    return path;
}

// The same pixels as other formats: a JPEG (no alpha), an RGBA TIFF with its alpha samples, a PDF
// page of one point a pixel with the black pixels as marks on it.
bool IsBlack(char c) { return c == '#'; }
// A transparent pixel comes out as 255, white, which is what it looks like over white in a format
// without alpha.
uint8_t Grey(char c) { return c == '#' ? 0 : c == 'g' ? 100 : 255; }

std::string WriteJpegPixels(const std::string& path, const std::vector<std::string>& rows) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    // An EXPECT does not leave the function, and an ASSERT cannot be used in one that returns a
    // value. The null check is what keeps the library from being handed a missing file.
    if (!f) return path;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = static_cast<JDIMENSION>(rows[0].size());
    info.image_height = static_cast<JDIMENSION>(rows.size());
    // The components and the colour space have to be set before the defaults, which are chosen
    // from them. The quality comes after, because the defaults would overwrite it.
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (const std::string& row : rows) {
        std::vector<unsigned char> line;
        for (char c : row) line.insert(line.end(), 3, Grey(c));
        JSAMPROW lines[1] = {line.data()};
        jpeg_write_scanlines(&info, lines, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
    return path;
}

std::string WriteTiffPixels(const std::string& path, const std::vector<std::string>& rows) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tiff, nullptr);
    if (!tiff) return path;
    // Declares the fourth sample as plain alpha that the colours are not multiplied by. Without
    // this tag a reader would know of four samples but not what the last one means.
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(rows[0].size()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(rows.size()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    for (size_t y = 0; y < rows.size(); ++y) {
        std::vector<unsigned char> line;
        // A transparent pixel is stored as white with alpha 0, unlike the PNG, where its colour is
        // 0 too. Tracing the edges must still give the same outline for both.
        for (char c : rows[y]) line.insert(line.end(), {Grey(c), Grey(c), Grey(c), uint8_t(c == ' ' ? 0 : 255)});
        TIFFWriteScanline(tiff, line.data(), uint32_t(y), 0);
    }
    TIFFClose(tiff);
    return path;
}

std::string WritePdfPixels(const std::string& path, const std::vector<std::string>& rows) {
    // The page is measured in points, so a picture of 32 by 24 characters becomes a page of 32 by
    // 24 points. Grey and transparent pixels leave the page bare.
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), double(rows[0].size()), double(rows.size()));
    cairo_t* cr = cairo_create(surface);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (IsBlack(rows[y][x])) cairo_rectangle(cr, double(x), double(y), 1, 1);
    // The squares are gathered into one path and filled together, so neighbours form one area
    // without seams between them. The file is finished when the surface is destroyed.
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
}

// Twice the signed area by the shoelace sum, positive for an outline running clockwise with y
// pointing down. The square (0 0) (1 0) (1 1) (0 1) (0 0) gives 0 + 1 + 1 + 0 = 2, and the reverse
// order -2. The outline must repeat its first point, as the closing side is not added here.
PMReal SignedArea2Of(const ClipOutline& outline) {
    PMReal area = 0;
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
        area += outline[i].X() * outline[i + 1].Y() - outline[i + 1].X() * outline[i].Y();
    }
    return area;
}

// Adds pictures drawn as text to the fixture, so that the expected outlines can be read off the
// rows. Expected corners are given in whole pixels and scaled to whatever inner size placing gave
// the picture.
class TracedOutlines : public Fitting {
protected:
    // Places the picture into a new frame and answers the picture.
    UIDRef Place(const std::vector<std::string>& rows,
                 std::string (*write)(const std::string&, const std::vector<std::string>&) = &WritePixels) {
        // The name ends in .png whichever writer is used, so the kind of a JPEG, TIFF or PDF has
        // to be told from its contents. The counter keeps the files of one test apart and makes
        // the first one traced1.png, a name that a later test relies on.
        const std::string path = write(Root() + "/traced" + std::to_string(++fCount) + ".png", rows);
        const PMReal w = static_cast<PMReal>(rows[0].size()), h = static_cast<PMReal>(rows.size());
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(300, 300, 300 + w, 300 + h), FrameContent::kGraphic);
        return LayoutUtils::PlaceGraphic(frame, PMString(path));
    }
    // An outline of pixel corners, carried into the picture's inner coordinates.
    static ClipOutline Pixels(const UIDRef& picture, int32 columns, int32 rows,
                              std::initializer_list<std::pair<int32, int32>> corners) {
        // Corners count the lines between pixels, from 0 to the number of columns or rows
        // inclusive. In a picture of 10 columns, corner 7 lies at 7/10 of the inner width, the
        // right side of the pixel with index 6.
        const PMRect inner = InterfacePtr<IGeometry>(picture, UseDefaultIID())->GetInnerBounds();
        ClipOutline outline;
        for (const auto& c : corners) {
            outline.emplace_back(inner.Left() + c.first * inner.Width() / columns,
                                 inner.Top() + c.second * inner.Height() / rows);
        }
        outline.push_back(outline.front());
        return outline;
    }
    static ClipSettings Traced(ClipPathType type, PMReal threshold = 0) {
        ClipSettings s;
        s.type = type;
        s.threshold = threshold;
        return s;
    }
    // Queries the picture again at each call, so the answer is the path as it stands after the
    // latest command or undo.
    std::vector<ClipOutline> PathOf(const UIDRef& picture) {
        return InterfacePtr<IClippingPath>(picture, UseDefaultIID())->GetPath();
    }
    int32 fCount = 0;
};

TEST_F(TracedOutlines, DetectEdgesFollowsTheDarkPixelsWithHolesWhenAsked) {
    // The ring covers columns 1 to 6 and rows 1 to 3, so its corners run from (1 1) to (7 4). The
    // gap is columns 2 and 3 of row 2. The single pixel in the last row touches the picture's
    // bottom edge, which matters once the picture is inverted.
    const std::vector<std::string> ring = {
        "..........",
        ".######...",
        ".#..###...",
        ".######...",
        "..........",
        "........#.",
    };
    const UIDRef picture = Place(ring);
    ASSERT_TRUE(picture.GetUID().IsValid());
    const ClipOutline outer = Pixels(picture, 10, 6, {{1, 1}, {7, 1}, {7, 4}, {1, 4}});
    // The hole's corners are listed the other way round from the outer outline's. The direction
    // marks a hole, and comparing for equality checks it.
    const ClipOutline hole = Pixels(picture, 10, 6, {{2, 2}, {2, 3}, {4, 3}, {4, 2}});
    const ClipOutline dot = Pixels(picture, 10, 6, {{8, 5}, {9, 5}, {9, 6}, {8, 6}});

    ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, Traced(ClipPathType::kDetectEdges)), kSuccess);
    // Without the switch for inside edges the gap is dropped and only the two outer outlines
    // remain. They come in the order in which they are met from the top down; with the switch, the
    // hole takes its place between them.
    EXPECT_EQ(PathOf(picture), (std::vector<ClipOutline>{outer, dot}));
    ClipSettings inside = Traced(ClipPathType::kDetectEdges);
    inside.insideEdges = true;
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, inside), kSuccess);
    EXPECT_EQ(PathOf(picture), (std::vector<ClipOutline>{outer, hole, dot}));
    // Inverted, the white shows: the picture's edge (notched by the dot on it), the ring as a
    // hole, and the white inside the ring.
    ClipSettings inverted = Traced(ClipPathType::kDetectEdges);
    // The switch for inside edges stays off here, yet the ring still appears as a hole, with a
    // negative area. Leaving it out would show the black ring together with the white.
    inverted.invert = true;
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, inverted), kSuccess);
    const std::vector<ClipOutline> path = PathOf(picture);
    ASSERT_EQ(path.size(), 3u);
    // The black pixel at the bottom is open to the edge, so it cannot be a hole. The outline goes
    // around it instead, up at column 9 and down again at column 8.
    EXPECT_EQ(path[0], Pixels(picture, 10, 6, {{0, 0}, {10, 0}, {10, 6}, {9, 6}, {9, 5}, {8, 5}, {8, 6}, {0, 6}}));
    EXPECT_EQ(path[1], Pixels(picture, 10, 6, {{1, 1}, {1, 4}, {7, 4}, {7, 1}}));
    EXPECT_LT(SignedArea2Of(path[1]), 0);
    EXPECT_EQ(path[2], Pixels(picture, 10, 6, {{2, 2}, {4, 2}, {4, 3}, {2, 3}}));
    // Undone as one step.
    ASSERT_EQ(UndoManager::Undo(fDB), kSuccess);
    EXPECT_EQ(PathOf(picture), (std::vector<ClipOutline>{outer, hole, dot}));

    // Pixels touching at a corner only are two outlines.
    const UIDRef diagonal = Place({"#.", ".#"});
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(diagonal, Traced(ClipPathType::kDetectEdges)), kSuccess);
    EXPECT_EQ(PathOf(diagonal), (std::vector<ClipOutline>{Pixels(diagonal, 2, 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
                                                          Pixels(diagonal, 2, 2, {{1, 1}, {2, 1}, {2, 2}, {1, 2}})}));

    // An inset shrinks what shows: the outer edge moves in, the hole grows.
    const PMRect inner = InterfacePtr<IGeometry>(picture, UseDefaultIID())->GetInnerBounds();
    // The picture is 10 pixels wide, so a fortieth of its width is a quarter of a pixel. That is
    // small enough for the hole and the walls around it to survive the inset.
    const PMReal quarter = inner.Width() / 40;  // a quarter of a pixel
    inside.inset = quarter;
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, inside), kSuccess);
    const std::vector<ClipOutline> moved = PathOf(picture);
    ASSERT_EQ(moved.size(), 3u);
    // The first corner of both outlines is the top left. The outer one moves right into the black
    // and the hole's moves left into it, so the signs differ.
    EXPECT_NEAR(moved[0][0].X(), outer[0].X() + quarter, 1e-9);
    EXPECT_NEAR(moved[1][0].X(), hole[0].X() - quarter, 1e-9);
}

TEST_F(TracedOutlines, TheThresholdAndTheAlphaChannelDecideAtTheirExactEdge) {
    // Grey 100 is 155 dark: kept below a threshold of 155, dropped at it.
    const UIDRef grey = Place({"....", ".gg.", "...."});
    const ClipOutline square = Pixels(grey, 4, 3, {{1, 1}, {3, 1}, {3, 2}, {1, 2}});
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(grey, Traced(ClipPathType::kDetectEdges, std::nextafter(155.0, 0.0))),
              kSuccess);
    EXPECT_EQ(PathOf(grey), std::vector<ClipOutline>{square});
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(grey, Traced(ClipPathType::kDetectEdges, 155)), kSuccess);
    EXPECT_TRUE(PathOf(grey).empty());

    // Transparent pixels lie over white; the alpha channel keeps what is opaque.
    const UIDRef cutout = Place({"    ", " ## ", "    "});
    const ClipOutline shape = Pixels(cutout, 4, 3, {{1, 1}, {3, 1}, {3, 2}, {1, 2}});
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(cutout, Traced(ClipPathType::kDetectEdges)), kSuccess);
    EXPECT_EQ(PathOf(cutout), std::vector<ClipOutline>{shape});
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(cutout, Traced(ClipPathType::kAlphaChannel, 254)), kSuccess);
    EXPECT_EQ(PathOf(cutout), std::vector<ClipOutline>{shape});
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(cutout, Traced(ClipPathType::kAlphaChannel, 255)), kSuccess);
    EXPECT_TRUE(PathOf(cutout).empty());
    // The picture has a single alpha channel, so the index 1 names one that is not there. This
    // asks for the reason without running the command.
    ClipSettings second = Traced(ClipPathType::kAlphaChannel);
    second.index = 1;
    EXPECT_EQ(FrameFittingUtils::GetClippingPathProblem(cutout, second), "the picture has no channel 1");
}

// Every kind drawing reads traces alike: the edges of a JPEG, a TIFF and a PDF page are a PNG's
// of the same pixels, and the TIFF's alpha samples are its alpha channel. The black block lies on
// JPEG's 8-pixel blocks, so that its flat areas come back exactly.
TEST_F(TracedOutlines, EachKindOfPlacedFileTracesAsAPNGOfTheSamePixels) {
    std::vector<std::string> rows(24, std::string(32, '.'));
    // Fills columns 8 to 23 in rows 8 to 15, so the block's corners are (8 8) and (24 16), all
    // multiples of 8.
    for (size_t y = 8; y < 16; ++y) rows[y].replace(8, 16, 16, '#');
    for (size_t y = 0; y < 24; ++y) rows[y][31] = ' ';  // a transparent column, white in a JPEG
    const UIDRef png = Place(rows);
    // A threshold of 128 lies about halfway between white and black, so small errors from JPEG's
    // compression cannot move a pixel to the other side.
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(png, Traced(ClipPathType::kDetectEdges, 128)), kSuccess);
    const std::vector<ClipOutline> block = PathOf(png);
    ASSERT_EQ(block, std::vector<ClipOutline>{Pixels(png, 32, 24, {{8, 8}, {24, 8}, {24, 16}, {8, 16}})});
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(png, Traced(ClipPathType::kAlphaChannel, 128)), kSuccess);
    const std::vector<ClipOutline> opaque = PathOf(png);
    // The alpha outline ends at column 31, because the last column is transparent. The same column
    // is white to the edge tracing, so it does not show in the block's path.
    ASSERT_EQ(opaque, std::vector<ClipOutline>{Pixels(png, 32, 24, {{0, 0}, {31, 0}, {31, 24}, {0, 24}})});

    struct Case {
        const char* kind;
        std::string (*write)(const std::string&, const std::vector<std::string>&);
        const char* alphaProblem;  // empty: traces the alpha channel as the PNG does
    };
    const std::vector<Case> cases = {
        {"jpeg", &WriteJpegPixels, "the picture has no alpha channel"},
        {"tiff", &WriteTiffPixels, ""},
        {"pdf", &WritePdfPixels, "the picture has no alpha channel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const UIDRef picture = Place(rows, c.write);
        ASSERT_TRUE(picture.GetUID().IsValid());
        ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, Traced(ClipPathType::kDetectEdges, 128)), kSuccess);
        // The outline is compared with the PNG's own, in inner coordinates. That holds only if a
        // picture of the same pixels gets the same inner bounds in each kind, which is why the PDF
        // page is one point a pixel.
        EXPECT_EQ(PathOf(picture), block);
        const ClipSettings alpha = Traced(ClipPathType::kAlphaChannel, 128);
        EXPECT_EQ(FrameFittingUtils::GetClippingPathProblem(picture, alpha), c.alphaProblem);
        // Pictures that have a reason against an alpha clip are done here. For the TIFF the reason
        // is empty, so the settings must also work when they are applied.
        if (*c.alphaProblem) continue;
        ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, alpha), kSuccess);
        EXPECT_EQ(PathOf(picture), opaque);
    }
}

TEST_F(TracedOutlines, PicturesThatCannotBeTracedAreRefusedWithTheReason) {
    const UIDRef picture = Place({"#."});
    // The first picture a test places is written to this name, as the counter starts at 0 in each
    // new fixture object. The cases overwrite that file behind the placed picture.
    const std::string path = Root() + "/traced1.png";
    // The size limit of drawing holds for tracing, at its exact edge.
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* problem;  // empty: traced
    };
    // The cases change the file on disk and not the placed item, so tracing has to read the file
    // each time it is asked. The damaged file holds just the PNG signature: enough to be known as
    // a PNG, but with nothing after it. The two sizes are the last width accepted and one pixel
    // more, each one row high to keep them small.
    const std::vector<Case> cases = {
        {"text", [&] { std::FILE* f = std::fopen(path.c_str(), "w"); std::fputs("not a picture", f); std::fclose(f); },
         "is no PNG, JPEG, TIFF or PDF file"},
        {"damaged", [&] { std::FILE* f = std::fopen(path.c_str(), "wb"); std::fputs("\x89PNG\r\n\x1a\n", f); std::fclose(f); },
         "is a damaged PNG file"},
        {"widest", [&] { WritePixels(path, {std::string(kMaxPlacedPictureSide, '#')}); }, ""},
        {"too wide", [&] { WritePixels(path, {std::string(kMaxPlacedPictureSide + 1, '#')}); },
         "16385 by 1 pixels, more than 16384 a side"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        const std::string problem = FrameFittingUtils::GetClippingPathProblem(picture, Traced(ClipPathType::kDetectEdges));
        // Searching for an empty text would succeed in any message, so the case that should be
        // traced is compared with the empty string instead.
        if (*c.problem)
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        else
            EXPECT_EQ(problem, "");
    }
    // Removed (the layout's description shows the link's status as the file stands, so it is
    // taken once the file is gone).
    std::remove(path.c_str());
    const std::string before = Describe();
    EXPECT_NE(FrameFittingUtils::SetClippingPath(picture, Traced(ClipPathType::kDetectEdges)), kSuccess);
    // No clip was set on this picture before, since the cases above only asked for the reason.
    // Settings found here could come only from the refused command.
    EXPECT_FALSE(InterfacePtr<IClippingPath>(picture, UseDefaultIID())->HasSettings());
    EXPECT_EQ(Describe(), before);
    ErrorUtils::PMSetGlobalErrorCode(kSuccess);
}

// --- Paths embedded in picture files ------------------------------------------------------------

using namespace pathfiles;

// A fraction as the file holds it (8.24 fixed point).
double Fixed(double f) { return double(int32_t(f * 16777216.0)) / 16777216.0; }

// Three paths in resource order between resources that are no paths: a square; a triangle and an
// oval of two curves; a square drawn the other way round.
const Bytes kSquare = Path({Subpath({Corner(0.25, 0.25), Corner(0.75, 0.25), Corner(0.75, 0.75), Corner(0.25, 0.75)})});
// The left knot leaves upwards through y 0.55 and the right knot receives there, which makes the
// upper curve. The right one then leaves downwards through 0.95 and the closing side returns to
// the left knot, which makes the lower curve. The order is clockwise with y pointing down.
const Knot kOvalLeft{0.5, 0.95, 0.5, 0.75, 0.5, 0.55}, kOvalRight{0.9, 0.55, 0.9, 0.75, 0.9, 0.95};
const Bytes kTwoSubpaths = Path({Subpath({Corner(0.1, 0.1), Corner(0.4, 0.1), Corner(0.1, 0.4)}),
                                 Subpath({kOvalLeft, kOvalRight})});
// Runs from the top left down, then right and up, so anticlockwise. The last argument writes it as
// an open subpath, with different selectors for the length record and the knots.
const Bytes kBackwards = Path({Subpath({Corner(0.25, 0.25), Corner(0.25, 0.75), Corner(0.75, 0.75), Corner(0.75, 0.25)}, false)});
Bytes Block() {
    // The resources 2000, 2001 and 2997 are the paths, found by the indexes 0, 1 and 2; the others
    // must be stepped over without taking a number. Names and data of odd and even lengths are
    // mixed so that a reader that misses a padding byte loses its place: "Path 1" with its length
    // byte makes 7 and needs one, while "Path 2x" makes 8 and does not.
    return Join({Resource(1005, {0, 1, 2}, "odd"), Resource(2000, kSquare, "Path 1"), Resource(1039, Bytes(5, 7)),
                 Resource(2001, kTwoSubpaths, "Path 2x"), Resource(2999, {0}), Resource(2997, kBackwards)});
}

// Places files that carry paths and gives the expected outlines as fractions of the picture. The
// pictures are 4 by 2 pixels and are shown at 200 by 100 points, so an error that is small in the
// picture's own units is large on the page.
class EmbeddedPaths : public Fitting {
protected:
    // Places the file into a new frame of 200 by 100 points, the picture scaled to fill it (its
    // inner coordinates stay the picture's natural size).
    UIDRef Place(const std::string& path) {
        const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(300, 300, 500, 400), FrameContent::kGraphic);
        const UIDRef picture = LayoutUtils::PlaceGraphic(frame, PMString(path));
        EXPECT_EQ(FrameFittingUtils::Fit(UIDList(frame), FitMode::kContentToFrame), kSuccess);
        return picture;
    }
    std::string File(const std::string& name) { return Root() + "/" + name; }
    static ClipSettings Embedded(int16 index) {
        ClipSettings s;
        s.type = ClipPathType::kEmbeddedPath;
        s.index = index;
        return s;
    }
    static PMRect Inner(const UIDRef& picture) { return InterfacePtr<IGeometry>(picture, UseDefaultIID())->GetInnerBounds(); }
    // The picture's inner coordinates to its frame's parent: where a point lies at its placed size.
    static PMMatrix ToPage(const UIDRef& picture) {
        InterfacePtr<IGeometry> geo(picture, UseDefaultIID());
        InterfacePtr<IGeometry> frame(FrameOf(picture), UseDefaultIID());
        // The left matrix is applied first: from the picture to the frame's inner space, then from
        // there to the frame's parent.
        return geo->GetInnerToParentMatrix() * frame->GetInnerToParentMatrix();
    }
    static UIDRef FrameOf(const UIDRef& picture) {
        InterfacePtr<IHierarchy> h(picture, UseDefaultIID());
        return UIDRef(picture.GetDataBase(), h->GetParentUID());
    }
    // The fractions are first rounded as the file rounds them, so that the outlines can be
    // compared for equality. For 0.1 the file holds the whole number 1677721, which reads back as
    // slightly less than 0.1; 0.25 is held exactly.
    static ClipOutline Corners(const UIDRef& picture, std::initializer_list<std::pair<double, double>> fractions) {
        const PMRect inner = Inner(picture);
        ClipOutline outline;
        for (const auto& f : fractions) {
            outline.emplace_back(inner.Left() + Fixed(f.first) * inner.Width(), inner.Top() + Fixed(f.second) * inner.Height());
        }
        outline.push_back(outline.front());
        return outline;
    }
    std::vector<ClipOutline> PathOf(const UIDRef& picture) {
        return InterfacePtr<IClippingPath>(picture, UseDefaultIID())->GetPath();
    }
};

// The farthest a point of the cubic curve strays from the outline, measured after `m`.
PMReal Straying(const ClipOutline& outline, const std::array<PMPoint, 4>& c, const PMMatrix& m) {
    // Samples the curve at 2001 points and takes the distance of each to its nearest side of the
    // outline. Both are transformed first, so the answer is in the units that the matrix leads to.
    // It measures from the curve to the outline, not the other way.
    PMReal worst = 0;
    for (int i = 0; i <= 2000; ++i) {
        const PMReal t = i / 2000.0, u = 1 - t;
        const PMPoint p = m.TransformPoint(PMPoint(
            u * u * u * c[0].X() + 3 * u * u * t * c[1].X() + 3 * u * t * t * c[2].X() + t * t * t * c[3].X(),
            u * u * u * c[0].Y() + 3 * u * u * t * c[1].Y() + 3 * u * t * t * c[2].Y() + t * t * t * c[3].Y()));
        PMReal nearest = std::numeric_limits<PMReal>::max();
        for (size_t k = 0; k + 1 < outline.size(); ++k) {
            const PMPoint a = m.TransformPoint(outline[k]), b = m.TransformPoint(outline[k + 1]);
            const PMReal dx = b.X() - a.X(), dy = b.Y() - a.Y(), len2 = dx * dx + dy * dy;
            // The point is projected on the side and the position is held between 0 and 1, so the
            // distance is to the side itself and not to the endless line through it. A side of
            // length 0, from a repeated point, would divide by 0 and is taken as its start.
            PMReal s = len2 == 0 ? 0 : ((p.X() - a.X()) * dx + (p.Y() - a.Y()) * dy) / len2;
            s = std::max<PMReal>(0, std::min<PMReal>(1, s));
            nearest = std::min(nearest, std::hypot(p.X() - a.X() - s * dx, p.Y() - a.Y() - s * dy));
        }
        worst = std::max(worst, nearest);
    }
    return worst;
}

// TIFF and JPEG files give the same outlines: a square exactly, a triangle and an oval whose
// curves are flattened to within a quarter point at the picture's placed size (50 times its
// natural size), each picked by its index in resource order, each running clockwise.
TEST_F(EmbeddedPaths, TiffAndJpegPathsComeBackAsOutlinesPickedByIndex) {
    // Both files are written before the first pass. They carry the same block, so one set of
    // expected outlines serves for both.
    for (const std::string& file : {WriteTiffWithResources(File("paths.tif"), Block(), 4, 2),
                                    WriteJpegWithResources(File("paths.jpg"), Block(), 4, 2)}) {
        SCOPED_TRACE(file);
        const UIDRef picture = Place(file);
        ASSERT_TRUE(picture.GetUID().IsValid());
        const ClipOutline square = Corners(picture, {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}});
        ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, Embedded(0)), kSuccess);
        EXPECT_EQ(PathOf(picture), std::vector<ClipOutline>{square});

        ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, Embedded(1)), kSuccess);
        const std::vector<ClipOutline> two = PathOf(picture);
        ASSERT_EQ(two.size(), 2u);
        EXPECT_EQ(two[0], Corners(picture, {{0.1, 0.1}, {0.4, 0.1}, {0.1, 0.4}}));
        const ClipOutline& oval = two[1];
        EXPECT_GT(SignedArea2Of(oval), 0);
        auto at = [&](double x, double y) { return Corners(picture, {{x, y}})[0]; };
        // The curves are put together from the knots in cubic order: anchor, the control point
        // after it, the control point before the next anchor, and that anchor. The lower curve
        // goes from the last knot back to the first, so it is missing if the subpath is not
        // closed.
        const std::array<PMPoint, 4> upper{at(0.5, 0.75), at(0.5, 0.55), at(0.9, 0.55), at(0.9, 0.75)};
        const std::array<PMPoint, 4> lower{at(0.9, 0.75), at(0.9, 0.95), at(0.5, 0.95), at(0.5, 0.75)};
        // Flattening may add points along the curves, but the two anchors must stay as exact
        // points of the outline.
        for (const PMPoint& anchor : {upper[0], upper[3]}) {
            EXPECT_NE(std::find(oval.begin(), oval.end(), anchor), oval.end());
        }
        const PMMatrix toPage = ToPage(picture);
        EXPECT_LE(Straying(oval, upper, toPage), 0.25);
        EXPECT_LE(Straying(oval, lower, toPage), 0.25);
        // The distance checks alone would pass for an outline of any fineness. This bound sees to
        // it that the curves are not split far more than a quarter point needs.
        EXPECT_LT(oval.size(), 100u);

        // The last path, an open subpath drawn anticlockwise, closes and turns clockwise.
        ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, Embedded(2)), kSuccess);
        const std::vector<ClipOutline> backwards = PathOf(picture);
        ASSERT_EQ(backwards.size(), 1u);
        EXPECT_GT(SignedArea2Of(backwards[0]), 0);
        // The indexes count from 0, so with three paths 3 is the first one past the end. The
        // reason gives the number of paths found.
        EXPECT_EQ(FrameFittingUtils::GetClippingPathProblem(picture, Embedded(3)), "the picture has no embedded path 3 (it has 3)");
        EXPECT_EQ(FrameFittingUtils::GetClippingPathProblem(picture, Embedded(-1)), "the picture has no embedded path -1 (it has 3)");
    }
}

// The embedded path goes through the steps the other kinds do: inset, invert, the frame's bounds.
TEST_F(EmbeddedPaths, InsetInvertAndRestrictApplyAsToTracedPaths) {
    const UIDRef picture = Place(WriteTiffWithResources(File("paths.tif"), Block(), 4, 2));
    const PMMatrix toPage = ToPage(picture);
    // Five points on the page, in the picture's own units.
    const PMReal inset = 5 / std::sqrt(std::abs(toPage.Determinant()));
    ClipSettings s = Embedded(0);
    s.inset = inset;
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, s), kSuccess);
    const std::vector<ClipOutline> moved = PathOf(picture);
    ASSERT_EQ(moved.size(), 1u);
    // The points 0 and 2 are opposite corners of the square. On the page it was 100 by 50, half of
    // 200 by 100, and an inset of 5 on each side leaves 90 by 40.
    const PMRect square = toPage.TransformRect(PMRect(moved[0][0].X(), moved[0][0].Y(), moved[0][2].X(), moved[0][2].Y()));
    EXPECT_NEAR(square.Width(), 100 - 10, 1e-6);
    EXPECT_NEAR(square.Height(), 50 - 10, 1e-6);

    // Knots on a straight side and a repeated corner give the same square, and a subpath along
    // one line has no area and is left out; the inset needs corners that turn.
    const Bytes extra = Path({Subpath({Corner(0.25, 0.25), Corner(0.5, 0.25), Corner(0.75, 0.25), Corner(0.75, 0.25),
                                       Corner(0.75, 0.75), Corner(0.25, 0.75)}),
                              Subpath({Corner(0.1, 0.1), Corner(0.2, 0.2), Corner(0.3, 0.3)})});
    // This picture has the same size as the first one, so the same inset gives the same distance
    // on the page and the two results can be compared directly. A side of length 0 has no
    // direction to move in, so the repeated corner has to go before the inset is applied.
    const UIDRef straight = Place(WriteTiffWithResources(File("straight.tif"), Resource(2000, extra), 4, 2));
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(straight, s), kSuccess);
    EXPECT_EQ(PathOf(straight), moved);

    ClipSettings inverted = Embedded(0);
    inverted.invert = true;
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, inverted), kSuccess);
    const std::vector<ClipOutline> outside = PathOf(picture);
    ASSERT_EQ(outside.size(), 2u);
    // Inverting adds the picture's own bounds as the outer outline and turns the square around, so
    // that it cuts a hole.
    EXPECT_EQ(outside[0], Corners(picture, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_LT(SignedArea2Of(outside[1]), 0);  // the square as a hole

    ClipSettings bounds = Embedded(0);
    bounds.restrictToFrame = true;
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, bounds), kSuccess);
    // The bounds take the place of the embedded path and are not cut with it, so the square is
    // gone from the result.
    EXPECT_EQ(PathOf(picture), std::vector<ClipOutline>{Corners(picture, {{0, 0}, {1, 0}, {1, 1}, {0, 1}})});
}

// A picture pasted from the clipboard keeps its TIFF bytes in the document: its paths are read
// from them.
TEST_F(EmbeddedPaths, APastedPictureGivesThePathsOfItsBytes) {
    std::ifstream in(WriteTiffWithResources(File("paths.tif"), Block(), 4, 2), std::ios::binary);
    // The extra parentheses around the first argument keep the line from being read as the
    // declaration of a function.
    const Bytes tiff((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(ClipboardUtils::SetTIFF(tiff), kSuccess);
    const UIDRef frame = LayoutUtils::CreateFrame(Page(0), PMRect(300, 300, 500, 400), FrameContent::kGraphic);
    // The picture is not scaled to the frame here. The expected corners are taken from its inner
    // bounds, so its placed size does not matter.
    const UIDRef picture = ClipboardUtils::PasteInto(frame);
    ASSERT_TRUE(picture.GetUID().IsValid());
    ASSERT_EQ(FrameFittingUtils::SetClippingPath(picture, Embedded(0)), kSuccess);
    EXPECT_EQ(PathOf(picture), std::vector<ClipOutline>{Corners(picture, {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}})});
    EXPECT_EQ(FrameFittingUtils::GetClippingPathProblem(picture, Embedded(3)), "the picture has no embedded path 3 (it has 3)");
}

// Each bound of the records at its exact edge: one byte or one record past is refused with the
// reason and nothing changes; exactly at the edge reads.
TEST_F(EmbeddedPaths, DamagedResourcesAreRefusedAtTheirExactEdge) {
    const std::vector<Knot> corners = {Corner(0.25, 0.25), Corner(0.75, 0.25), Corner(0.75, 0.75), Corner(0.25, 0.75)};
    // The sound path has six records: the fill rule, the length record and four knots, 6 * 26 =
    // 156 bytes. Without the last byte it has 155, which 26 does not divide.
    Bytes cut = kSquare;
    cut.pop_back();
    // A fill rule followed directly by a knot record, 52 bytes in all. The length is right, so it
    // is the order of the records that is refused; they are counted from 0, so the knot is record
    // 1.
    Bytes stray = FillRule();
    Put16(stray, 2);
    stray.resize(52, 0);
    struct Case {
        const char* name;
        Bytes block;
        std::string problem;  // empty: read
    };
    // The place where a second resource would begin: 4 bytes of signature, 2 of id, 2 for the
    // empty padded name, 4 of size and 156 of data make 168. The messages name the damaged
    // resource by this offset.
    const std::string next = std::to_string(Resource(2000, kSquare).size());
    // The pairs differ by one unit: 4 knots counted against 5 with four records there, and a data
    // size of 156 against 157 with the block ending after 156. Damage after a sound path still
    // refuses the whole block, although the path asked for comes first. Zeros after the last
    // resource are taken as filling and do no harm.
    const std::vector<Case> cases = {
        {"no resources", {}, "the picture has no embedded path 0"},
        {"no path among them", Resource(1005, {1, 2}), "the picture has no embedded path 0"},
        {"knot count at the last record", Resource(2000, Path({Subpath(corners, true, 4)})), ""},
        {"knot count one record past", Resource(2000, Path({Subpath(corners, true, 5)})),
         "the picture's embedded path is damaged: subpath 1 counts 5 knots, but 4 records follow"},
        {"records one byte short", Resource(2000, cut),
         "the picture's embedded path is damaged: its " + std::to_string(kSquare.size() - 1) + " bytes are no whole number of 26-byte records"},
        {"a knot outside a subpath", Resource(2000, stray),
         "the picture's embedded path is damaged: record 1 (selector 2) is no subpath's start"},
        {"size at the block's end", Resource(2000, kSquare, "", kSquare.size()), ""},
        {"size one byte past the block", Resource(2000, kSquare, "", kSquare.size() + 1),
         "the picture's image resources are damaged: the data of the resource at byte 0 (" + std::to_string(kSquare.size() + 1) + " bytes) runs past the block"},
        {"header one byte short", Join({Resource(2000, kSquare), Bytes{'8', 'B', 'I', 'M', 0x07, 0xD0, 0, 0, 0, 0}}),
         "the picture's image resources are damaged: the header of the resource at byte " + next + " runs past the block"},
        {"no signature", Join({Resource(2000, kSquare), Bytes{'8', 'B', 'I', 'X', 0x07, 0xD0, 0, 0, 0, 0, 0, 0}}),
         "the picture's image resources are damaged: no resource signature at byte " + next},
        {"zeros after the last", Join({Resource(2000, kSquare), Bytes(4, 0)}), ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UIDRef picture = Place(WriteTiffWithResources(File("damaged" + std::to_string(++n) + ".tif"), c.block, 4, 2));
        ASSERT_TRUE(picture.GetUID().IsValid());
        // The reason is compared whole, so an empty one means that the path can be read. The
        // command must then agree with it, both in its result and in whether the picture has
        // settings afterwards.
        EXPECT_EQ(FrameFittingUtils::GetClippingPathProblem(picture, Embedded(0)), c.problem);
        const ErrorCode err = FrameFittingUtils::SetClippingPath(picture, Embedded(0));
        EXPECT_EQ(err == kSuccess, c.problem.empty());
        EXPECT_EQ(InterfacePtr<IClippingPath>(picture, UseDefaultIID())->HasSettings(), c.problem.empty());
        ErrorUtils::PMSetGlobalErrorCode(kSuccess);
    }
}

// A JPEG's segment is read to its length: a file that ends one byte inside the segment is
// refused, one that ends right after it still gives its paths.
TEST_F(EmbeddedPaths, AJpegSegmentRunningPastTheFileIsRefused) {
    const std::string path = WriteJpegWithResources(File("paths.jpg"), Resource(2000, kSquare), 4, 2);
    Bytes bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The first two bytes are the start-of-image marker, which has no length. From there each
    // segment is its two marker bytes and a big-endian length that counts its own two bytes, so a
    // step is 2 plus the length. The search stops at the marker 0xED, which is APP13.
    size_t at = 2;  // the segments after the start-of-image marker
    while (at + 4 <= bytes.size() && bytes[at + 1] != 0xED) at += 2 + size_t(bytes[at + 2] << 8 | bytes[at + 3]);
    ASSERT_LT(at + 4, bytes.size());
    // The first byte after the segment. The length that the message gives is this position less
    // the segment's start and its two marker bytes.
    const size_t end = at + 2 + size_t(bytes[at + 2] << 8 | bytes[at + 3]);
    // The picture is placed while the file is whole, and the file is shortened afterwards. A file
    // that ends right after the segment has no pixels left, so the paths must be read without
    // decoding the picture.
    const UIDRef picture = Place(path);
    ASSERT_TRUE(picture.GetUID().IsValid());
    for (const size_t size : {end, end - 1}) {
        SCOPED_TRACE(size);
        // The stream is a temporary and is closed at the end of this statement, so the shortened
        // file is on disk before the next line reads it. Each pass writes from the bytes kept in
        // memory, not from the file the pass before has cut.
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
        const std::string problem = FrameFittingUtils::GetClippingPathProblem(picture, Embedded(0));
        if (size == end)
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find("is a damaged JPEG file (a segment of " + std::to_string(end - at - 2) + " bytes runs past the file's end)"),
                      std::string::npos)
                << problem;
    }
}

}  // namespace
