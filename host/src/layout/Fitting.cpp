// Fitting a graphic frame and its content to each other, and the clipping paths of placed
// graphics (FrameFitting.h).
#include "FrameFitting.h"

#include "ClipOutlines.h"
#include "EmbeddedPaths.h"
#include "ErrorUtils.h"
#include "ICommand.h"
#include "IGeometry.h"
#include "IPMStream.h"
#include "IPageItemData.h"
#include "LayoutInternal.h"

#include <algorithm>
#include <cmath>

namespace hostimpl {
namespace layout {

namespace {

// Fits a frame's content to the frame or the frame to its content, keeps an auto-fit flag on
// frames, and works out and stores the clipping paths of placed images and PDF pages. The public
// FrameFittingUtils calls at the end fill a command's data and process it. The command checks its
// whole item list, then writes through interfaces of the page items, two of which RegisterFitting
// adds to their classes. Fitting is measured in the frame's inner coordinates, clipping paths in
// the graphic's own. RegisterFitting has to run before these commands can be created.
constexpr ImplementationID kFitCmdImpl{0x7F0206C0};
constexpr ImplementationID kSetClippingPathCmdImpl{0x7F0206C1};
constexpr ImplementationID kClippingPathImpl{0x7F0206C2};
constexpr ImplementationID kClippingPathCmdDataImpl{0x7F0206C3};
constexpr ImplementationID kFrameAutoFitImpl{0x7F0206C4};
constexpr ImplementationID kSetFrameAutoFitCmdImpl{0x7F0206C5};

// ContentOf skips children of these classes, so a text area inside a spline is not taken for
// content to fit.
bool IsTextArea(IDataBase* db, UID uid) { return IsA(db, uid, kMultiColumnItemBoss) || IsA(db, uid, kFrameItemBoss); }

// Narrower than what ContentOf accepts: fitting works on other page items inside a frame too, but
// a clipping path needs one of these two.
bool IsGraphic(IDataBase* db, UID uid) { return IsA(db, uid, kImageItemBoss) || IsA(db, uid, kPDFItemBoss); }

// A frame that can hold fitted content: a spline without text.
bool IsGraphicHolder(IDataBase* db, UID uid) {
    if (!IsA(db, uid, kSplineItemBoss)) return false;
    InterfacePtr<IGraphicFrameData> data = Get<IGraphicFrameData>(db, uid);
    // Both the content flag and the text's UID have to rule text out; an item without the
    // interface is no holder either.
    return data && !data->HasTextContent() && !data->GetTextContentUID().IsValid();
}

// The first child that is a page item and no text area counts, and later ones are ignored. An
// empty frame and an item that is no graphic holder both give kInvalidUID.
UID ContentOf(IDataBase* db, UID frame) {
    if (!IsGraphicHolder(db, frame)) return kInvalidUID;
    for (UID child : ChildrenOf(db, frame)) {
        if (IsPageItem(db, child) && !IsTextArea(db, child)) return child;
    }
    return kInvalidUID;
}

// The frame and content an item names: a frame and its content, or a content item and its frame.
bool FrameAndContent(IDataBase* db, UID item, UID& frame, UID& content) {
    // The item is tried as a frame first and as content second. A frame nested in another frame
    // therefore stands for itself while it holds something, and for its parent's content when it
    // is empty. On failure both outputs have still been written, so callers must go by the result.
    frame = item;
    content = ContentOf(db, item);
    if (!content.IsValid()) {
        const UID parent = ParentOf(db, item);
        // Being a child is not enough: the item must be the very child ContentOf picks for the
        // parent, so a second page item in the same frame is refused.
        if (!IsPageItem(db, item) || ContentOf(db, parent) != item) return false;
        frame = parent;
        content = item;
    }
    return true;
}

// The content's bounds in the frame's inner coordinates.
PMRect ContentBounds(IDataBase* db, UID content) { return InnerToParent(db, content).TransformRect(InnerBounds(db, content)); }

// These modes divide by the content's size, so FittedBounds refuses empty content for them; the
// others only move content or resize the frame.
bool IsScaling(FitMode mode) {
    return mode == FitMode::kContentToFrame || mode == FitMode::kContentProportionally ||
           mode == FitMode::kFillProportionally;
}

// Where a fitting puts content of bounds `c` in a frame of bounds `f` (both in the frame's inner
// coordinates). False when it cannot: scaling content without area.
bool FittedBounds(const PMRect& f, const PMRect& c, FitMode mode, PMRect& result) {
    if (IsScaling(mode) && (c.Width() <= 0 || c.Height() <= 0)) return false;
    PMReal width = c.Width(), height = c.Height();
    switch (mode) {
        case FitMode::kContentToFrame:
            result = f;
            return true;
        case FitMode::kFrameToContent:
            result = c;
            return true;
        case FitMode::kContentProportionally:
        case FitMode::kFillProportionally: {
            // For a frame of 200 by 100 and content of 100 by 100, sx is 2 and sy is 1.
            // Proportional fitting takes the smaller and gives 100 by 100, leaving part of the
            // frame empty; filling takes the larger and gives 200 by 200, which runs past the
            // frame's bottom. Both start at the frame's top-left corner.
            const PMReal sx = f.Width() / c.Width(), sy = f.Height() / c.Height();
            const PMReal s = mode == FitMode::kContentProportionally ? std::min(sx, sy) : std::max(sx, sy);
            result = PMRect(f.Left(), f.Top(), f.Left() + c.Width() * s, f.Top() + c.Height() * s);
            return true;
        }
        default:
            break;
    }
    // The moves: 0 left or top, 1 centre, 2 right or bottom.
    int32 column = 1, row = 1;
    // Relies on the alignment modes being numbered row by row from kAlignTopLeft: n = 5 gives row
    // 1 and column 2, the middle of the right edge. A mode numbered below kAlignTopLeft keeps 1
    // and 1 and is centred.
    if (mode >= FitMode::kAlignTopLeft) {
        const int32 n = static_cast<int32>(mode) - static_cast<int32>(FitMode::kAlignTopLeft);
        row = n / 3;
        column = n % 3;
    }
    // Content larger than the frame needs no special case. Centring content 140 wide in a frame
    // 100 wide puts its left edge 20 before the frame's, so it overhangs equally on both sides.
    const PMReal left = column == 0 ? f.Left() : column == 1 ? f.Left() + (f.Width() - width) / 2 : f.Right() - width;
    const PMReal top = row == 0 ? f.Top() : row == 1 ? f.Top() + (f.Height() - height) / 2 : f.Bottom() - height;
    result = PMRect(left, top, left + width, top + height);
    return true;
}

// The matrix that carries rectangle `from` onto rectangle `to` (both with area).
PMMatrix RectToRect(const PMRect& from, const PMRect& to) {
    // The steps apply in the order written: the corner of `from` goes to the origin, so that
    // scaling does not shift it, and then to the corner of `to`. A width or height of zero in
    // `from` would divide by zero; FitCmd calls this for scaling modes alone, after FittedBounds
    // has refused such content.
    PMMatrix m;
    m.Translate(-from.Left(), -from.Top());
    m.Scale(to.Width() / from.Width(), to.Height() / from.Height());
    m.Translate(to.Left(), to.Top());
    return m;
}

// The mode travels in Params().kind and the items in the command's item list, where an item may be
// a frame or the content of one.
class FitCmd : public Command {
public:
    explicit FitCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override {
        IDataBase* db = GetTargetDataBase();
        InterfacePtr<ILayoutCmdData> data(static_cast<const ICommand*>(this), UseDefaultIID());
        // The kind is a plain integer, so its range is checked before it is cast to FitMode.
        if (!db || !data || fItemList.IsEmpty() || data->Params().kind < 0 || data->Params().kind > kLastFitMode) {
            return Fail();
        }
        const FitMode mode = static_cast<FitMode>(data->Params().kind);
        struct Step {
            UID frame, content;
            PMRect to;
        };
        // Holds the resolved pair and the target rectangle of each item, so the second pass has
        // nothing left to refuse.
        std::vector<Step> steps;
        // Every item is checked before any changes.
        for (UID item : fItemList) {
            Step step;
            if (!db->IsValidUID(item) || !FrameAndContent(db, item, step.frame, step.content)) return Fail();
            // Just the side about to be written has to be editable: the frame when it takes the
            // content's bounds, otherwise the content.
            const UID changed = mode == FitMode::kFrameToContent ? step.frame : step.content;
            if (!IsEditable(db, changed) || !FittedBounds(InnerBounds(db, step.frame), ContentBounds(db, step.content), mode, step.to) ||
                !RectProblem(step.to).empty()) {
                return Fail();
            }
            steps.push_back(step);
        }
        for (const Step& step : steps) {
            if (mode == FitMode::kFrameToContent) {
                // The content's bounds are already in the frame's inner coordinates, so they can
                // become the frame's bounds as they are. Neither matrix changes, and the content
                // stays where it was on the spread.
                Get<IGeometry>(db, step.frame)->SetInnerBounds(step.to);
                // Other areas follow a changed frame size through these hooks, each of which may
                // be unset. The modes handled further down leave the frame's size alone and call
                // none.
                for (const LayoutItemHooks& hooks : GetLayoutItemHooks()) {
                    if (hooks.afterResize) hooks.afterResize(db, step.frame);
                }
                continue;
            }
            // Measured again here, because an earlier step may have moved the content. When the
            // list names both a frame and its content, two steps hold the same pair; the second
            // finds the content already at its target and carries it onto itself instead of
            // scaling it twice.
            const PMRect from = ContentBounds(db, step.content);
            InterfacePtr<IGeometry> geo = Get<IGeometry>(db, step.content);
            PMMatrix carry;
            if (IsScaling(mode)) {
                carry = RectToRect(from, step.to);
            } else {
                carry.Translate(step.to.Left() - from.Left(), step.to.Top() - from.Top());  // content without area too
            }
            // The carry is multiplied on the right so that it acts after the content's own matrix,
            // in the frame's coordinates where both rectangles were measured. Scaling thus lives
            // in the matrix, and the content's inner bounds stay as they are.
            geo->SetInnerToParentMatrix(geo->GetInnerToParentMatrix() * carry);
        }
    }
    PMString CreateName() const override { return PMString("Fit"); }

private:
    // Do returns nothing, so failure is reported through the global error code.
    void Fail() const { ErrorUtils::PMSetGlobalErrorCode(kFailure); }
};

// Holds the flag and nothing more: turning it on does not fit the content by itself.
class FrameAutoFit : public CPMUnknown<IFrameAutoFit> {
public:
    explicit FrameAutoFit(BossObject* boss) : CPMUnknown<IFrameAutoFit>(boss) {}
    bool IsOn() const override { return fOn; }
    void Set(bool on) override {
        // An unchanged value returns before PreDirty, so the object is not marked as changed for
        // nothing. A real change has to be announced before the field is written.
        if (on == fOn) return;
        PreDirty();
        fOn = on;
    }
    // One call serves both reading and writing, as the stream takes the flag by reference.
    void ReadWrite(IPMStream* s, ImplementationID) override { s->XferBool(fOn); }

private:
    bool fOn = false;
};

class SetFrameAutoFitCmd : public Command {
public:
    explicit SetFrameAutoFitCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override {
        IDataBase* db = GetTargetDataBase();
        InterfacePtr<ILayoutCmdData> data(static_cast<const ICommand*>(this), UseDefaultIID());
        if (!db || !data || fItemList.IsEmpty()) return Fail();
        for (UID item : fItemList) {
            // Unlike Fit, this does not look up the frame of a content item: naming a placed
            // picture fails the whole command.
            if (!db->IsValidUID(item) || !IsA(db, item, kSplineItemBoss) || !IsEditable(db, item)) return Fail();
        }
        // The interface is used without a null test because RegisterFitting adds it to the spline
        // class, which the loop above has required of each item.
        for (UID item : fItemList) Get<IFrameAutoFit>(db, item)->Set(data->Params().flag);
    }
    PMString CreateName() const override { return PMString("Auto-Fit"); }

private:
    void Fail() const { ErrorUtils::PMSetGlobalErrorCode(kFailure); }
};

// --- Clipping paths -----------------------------------------------------------------------------

class ClippingPath : public CPMUnknown<IClippingPath> {
public:
    explicit ClippingPath(BossObject* boss) : CPMUnknown<IClippingPath>(boss) {}
    // False until the first Set. It stays true when the type is set to kNone, which tells a path
    // that was switched off from one never given.
    bool HasSettings() const override { return fHas; }
    ClipSettings GetSettings() const override { return fSettings; }
    std::vector<ClipOutline> GetPath() const override { return fPath; }
    void Set(const ClipSettings& settings, const std::vector<ClipOutline>& path) override {
        // The test of fHas matters: a first Set with default settings and no path equals the
        // initial fields, yet must still be recorded.
        if (fHas && settings == fSettings && path == fPath) return;
        PreDirty();
        fHas = true;
        fSettings = settings;
        fPath = path;
    }
    // The order and width of these transfers are the stored format, the same for reading and
    // writing; a change to either would misread documents already saved.
    void ReadWrite(IPMStream* s, ImplementationID) override {
        s->XferBool(fHas);
        // The type is kept as an integer until its range is checked below, so a damaged file never
        // puts an unknown value into the enum.
        int32 type = static_cast<int32>(fSettings.type);
        s->XferInt32(type);
        s->XferInt16(fSettings.index);
        s->XferReal(fSettings.threshold);
        s->XferReal(fSettings.inset);
        bool* switches[] = {&fSettings.invert, &fSettings.restrictToFrame, &fSettings.highResolution,
                            &fSettings.insideEdges, &fSettings.useFramePath};
        for (bool* b : switches) s->XferBool(*b);
        // When writing, this is the real count; when reading, the stream replaces it, and it must
        // pass the limit before the vector is resized to it.
        int32 outlines = static_cast<int32>(fPath.size());
        s->XferInt32(outlines);
        if (s->IsReading()) {
            fPath.clear();
            if (outlines < 0 || outlines > kMaxClipOutlines) return s->MarkDamaged("the clipping path's outline count " + std::to_string(outlines) + " is out of range");
            fPath.resize(static_cast<size_t>(outlines));
        }
        // Counts the points of the outlines read so far, as kMaxClipPoints limits the whole path
        // and not each outline.
        int32 total = 0;
        for (ClipOutline& outline : fPath) {
            int32 points = static_cast<int32>(outline.size());
            s->XferInt32(points);
            if (s->IsReading()) {
                // Compared before adding: a count near the int32 limit would overflow the total.
                if (points < 0 || points > kMaxClipPoints - total || !s->ReadableCount(points, 16, "the clipping path")) {
                    fPath.clear();
                    // The stream may already hold an error from the count check, and that first
                    // reason is kept.
                    if (s->GetError() == kSuccess) s->MarkDamaged("the clipping path's point count is out of range");
                    return;
                }
                total += points;
                outline.resize(static_cast<size_t>(points));
            }
            for (PMPoint& p : outline) {
                // The coordinates go through locals and back into the point; when writing, this
                // puts the same values back.
                PMReal x = p.X(), y = p.Y();
                s->XferReal(x);
                s->XferReal(y);
                p = PMPoint(x, y);
            }
        }
        // The checks below concern values just read; after a stream error they would judge
        // incomplete data.
        if (!s->IsReading() || s->GetError() != kSuccess) return;
        // What the command takes, the file must hold: a known type, finite numbers in range.
        if (type < 0 || type > kLastClipPathType) return s->MarkDamaged("the clipping path type " + std::to_string(type) + " is none of 0..4");
        fSettings.type = static_cast<ClipPathType>(type);
        if (!NumberProblem(fSettings.threshold, 0, kMaxClipThreshold, "").empty() ||
            !CoordinateProblem(fSettings.inset, "").empty()) {
            return s->MarkDamaged("the clipping path's threshold or inset is out of range");
        }
        for (const ClipOutline& outline : fPath) {
            for (const PMPoint& p : outline) {
                if (!CoordinateProblem(p.X(), "").empty() || !CoordinateProblem(p.Y(), "").empty()) {
                    return s->MarkDamaged("a point of the clipping path is out of range");
                }
            }
        }
    }

private:
    bool fHas = false;
    ClipSettings fSettings;
    std::vector<ClipOutline> fPath;
};

// Carries the settings from the caller to SetClippingPathCmd. It is registered as a plain
// implementation, not a persistent one, and has no ReadWrite.
class ClippingPathCmdData : public CPMUnknown<IClippingPathCmdData> {
public:
    explicit ClippingPathCmdData(BossObject* boss) : CPMUnknown<IClippingPathCmdData>(boss) {}
    // Returned by reference so that the caller can fill the settings in before the command is
    // processed.
    ClipSettings& Settings() override { return fSettings; }

private:
    ClipSettings fSettings;
};

// The graphic an item names: a placed image or PDF page, or the one a frame holds.
UID GraphicOf(IDataBase* db, UID item) {
    if (IsGraphic(db, item)) return item;
    // A frame may hold a page item of another kind, such as a nested frame, so the content's class
    // is checked as well.
    const UID content = ContentOf(db, item);
    return IsGraphic(db, content) ? content : kInvalidUID;
}

// An empty string means the settings can be used. The limits match those ClippingPath::ReadWrite
// applies, so what passes here can be read back. The path index is not judged here, because its
// range depends on the picture; EmbeddedPathOf checks it.
std::string ClipSettingsProblem(const ClipSettings& s) {
    const int32 type = static_cast<int32>(s.type);
    if (type < 0 || type > kLastClipPathType) return "the clipping path type " + std::to_string(type) + " is none of 0..4";
    std::string problem = NumberProblem(s.threshold, 0, kMaxClipThreshold, "the clipping threshold");
    if (problem.empty()) problem = CoordinateProblem(s.inset, "the clipping inset");
    return problem;
}

// The outlines of the path embedded in the graphic's file (or its embedded picture's bytes) at
// `index`, in its inner coordinates, flattened for its size on the spread (inverted: the bounds
// with the outlines as holes); or why there are none.
std::string EmbeddedPathOf(IDataBase* db, UID graphic, int16 index, bool invert, const PMRect& bounds,
                           std::vector<ClipOutline>& path) {
    InterfacePtr<IPlacedGraphicData> link = Get<IPlacedGraphicData>(db, graphic);
    if (!link) return "the picture names no file";
    std::vector<uint8> block;
    std::string problem;
    // The two overloads differ in their source: the embedded picture's bytes in memory, or the
    // linked file named by its path.
    const bool read = link->IsEmbedded() ? ReadImageResources(*link->GetEmbeddedPicture(), block, problem)
                                         : ReadImageResources(link->GetLinkPath().GetUTF8String(), block, problem);
    std::vector<std::vector<uint8>> paths;
    if (!read || !PathResources(block, paths, problem)) return problem;
    // The index counts from 0 in resource order. With two paths, 0 and 1 are valid, and 2 answers
    // that there is no embedded path 2 (it has 2). A picture without image resources gives an
    // empty block, which reads as no paths and ends here too.
    if (index < 0 || static_cast<size_t>(index) >= paths.size()) {
        std::string has = paths.empty() ? std::string() : " (it has " + std::to_string(paths.size()) + ")";
        return "the picture has no embedded path " + std::to_string(index) + has;
    }
    // The matrix to the spread makes the tolerance hold at the placed size. For a picture placed
    // at half size, a curve may stray twice as far in inner coordinates, which saves points nobody
    // would see.
    if (!PathOutlines(paths[static_cast<size_t>(index)], bounds, InnerToSpread(db, graphic), kEmbeddedPathTolerance, path,
                      problem)) {
        return problem;
    }
    // A knot is a signed 8.24 fraction of the picture's size and can lie up to 128 times that size
    // away, so well-formed records can still leave the layout's range. ReadWrite would reject such
    // points when the document is read back.
    for (const ClipOutline& outline : path) {
        for (const PMPoint& p : outline) {
            if (!CoordinateProblem(p.X(), "").empty() || !CoordinateProblem(p.Y(), "").empty()) {
                return "the picture's embedded path " + std::to_string(index) + " reaches past the layout's bounds";
            }
        }
    }
    // PathOutlines returns outlines with a positive signed area. Reversing them makes it negative,
    // the sign by which ClipPathProblem recognises a hole when it applies the inset.
    if (invert) {
        // What lies outside the path shows: the graphic's bounds, with each outline as a hole.
        for (ClipOutline& outline : path) std::reverse(outline.begin(), outline.end());
        path.insert(path.begin(), RectOutline(bounds));
    }
    return std::string();
}

// The path the settings give the graphic, in its inner coordinates; or what keeps it from having
// one.
std::string ClipPathProblem(IDataBase* db, UID graphic, const ClipSettings& s, std::vector<ClipOutline>& path) {
    path.clear();
    std::string problem = ClipSettingsProblem(s);
    // Type kNone ends here with no problem and an empty path, which is how clipping is switched
    // off.
    if (!problem.empty() || s.type == ClipPathType::kNone) return problem;
    InterfacePtr<IClippingPath> current = Get<IClippingPath>(db, graphic);
    if (!current) return "the item is no placed picture";
    const PMRect bounds = InnerBounds(db, graphic);
    PMReal inset = s.inset;
    if (s.type == ClipPathType::kUserModified) {
        // The current path stays (the graphic's bounds when it has none); the inset applies as
        // the change against the current one.
        path = current->GetPath();
        if (!current->HasSettings() || current->GetSettings().type == ClipPathType::kNone) path = {RectOutline(bounds)};
        // The current path already contains its own inset, so just the difference is applied.
        // Going from 2 to 5 moves the edges in by 3 more, and going from 2 to 0 moves them back
        // out by 2. Applying the same settings again gives 0 and leaves the path as it is.
        if (current->HasSettings()) inset = s.inset - current->GetSettings().inset;
    } else if (s.type == ClipPathType::kEmbeddedPath) {
        problem = EmbeddedPathOf(db, graphic, s.index, s.invert, bounds, path);
        if (!problem.empty()) return problem;
    } else {
        InterfacePtr<IPlacedGraphicData> link = Get<IPlacedGraphicData>(db, graphic);
        if (!link) return "the picture names no file";
        // The remaining types are traced from the linked file by its path, which an embedded
        // picture does not have.
        if (link->IsEmbedded()) return "an embedded picture has no file to trace";
        if (!TracePictureOutlines(link->GetLinkPath().GetUTF8String(), link->GetPageNumber(), s, bounds, path, problem))
            return problem;
    }
    // An inset of zero skips this step and keeps the outlines exactly as they were built.
    if (inset != 0) {
        std::vector<ClipOutline> moved;
        for (const ClipOutline& outline : path) {
            // A hole's edge moves the other way, so that what shows shrinks all round.
            ClipOutline result;
            if (!InsetOutline(outline, SignedArea2(outline) < 0 ? -inset : inset, result)) {
                return "the clipping path has an outline without area";
            }
            // An inset can succeed and leave nothing of an outline, which is then dropped while
            // the others stay. If none is left, the path is empty and no problem is reported.
            if (!result.empty()) moved.push_back(std::move(result));
        }
        path = std::move(moved);
    }
    // Replaces the outlines built above, inset included, with a single rectangle. The steps above
    // must still have succeeded: a missing embedded path is a problem even when the frame option
    // is on.
    if (s.restrictToFrame) {
        path.clear();
        ClipOutline outline = RectOutline(bounds);
        if (s.useFramePath) {
            // The frame's outline carried into the graphic's inner coordinates, running clockwise
            // as an outer edge does even when the graphic is mirrored.
            bool invertible = false;
            // The frame's corners are in the coordinates the graphic's matrix leads to, so its
            // inverse brings them back. For a graphic scaled to 0.5, a frame 100 wide becomes an
            // outline 200 wide.
            const PMMatrix toInner = InnerToParent(db, graphic).Inverse(&invertible);
            if (!invertible) return "the picture is scaled to nothing";
            outline = RectOutline(InnerBounds(db, ParentOf(db, graphic)));
            // Each corner is carried on its own, because under a rotated graphic the frame is no
            // longer an upright rectangle in inner coordinates.
            for (PMPoint& p : outline) p = toInner.TransformPoint(p);
            if (SignedArea2(outline) < 0) std::reverse(outline.begin(), outline.end());
        }
        path.push_back(outline);
    }
    return std::string();
}

// Gives every listed graphic the same settings, but a path worked out for its own bounds and file.
class SetClippingPathCmd : public Command {
public:
    explicit SetClippingPathCmd(BossObject* boss) : Command(boss) {}

protected:
    void Do() override {
        IDataBase* db = GetTargetDataBase();
        InterfacePtr<IClippingPathCmdData> data(static_cast<const ICommand*>(this), UseDefaultIID());
        if (!db || !data || fItemList.IsEmpty()) return Fail();
        const ClipSettings settings = data->Settings();
        struct Step {
            UID graphic;
            std::vector<ClipOutline> path;
        };
        std::vector<Step> steps;
        for (UID item : fItemList) {
            // The path is worked out during the check and kept in the step, so files are read or
            // traced once, and a failure on a later item comes before any path has been stored.
            // The reason itself is dropped here; GetClippingPathProblem is the way to learn it.
            Step step{db->IsValidUID(item) ? GraphicOf(db, item) : kInvalidUID, {}};
            if (!step.graphic.IsValid() || !IsEditable(db, step.graphic) ||
                !ClipPathProblem(db, step.graphic, settings, step.path).empty()) {
                return Fail();
            }
            steps.push_back(std::move(step));
        }
        // GraphicOf returns image and PDF items alone, and RegisterFitting gives both classes this
        // interface, so the pointer is not tested.
        for (const Step& step : steps) Get<IClippingPath>(db, step.graphic)->Set(settings, step.path);
    }
    PMString CreateName() const override { return PMString("Set Clipping Path"); }

private:
    void Fail() const { ErrorUtils::PMSetGlobalErrorCode(kFailure); }
};

}  // namespace

void RegisterFitting(Registry& reg) {
    const PluginID host{};
    reg.RegisterImplementation(Impl<FitCmd>(kFitCmdImpl), host);
    reg.RegisterImplementation(Impl<SetClippingPathCmd>(kSetClippingPathCmdImpl), host);
    // ClippingPath and FrameAutoFit are registered as persistent because their ReadWrite stores
    // them with the page item; the commands and their data are not.
    reg.RegisterImplementation(PersistentImpl<ClippingPath>(kClippingPathImpl), host);
    reg.RegisterImplementation(Impl<ClippingPathCmdData>(kClippingPathCmdDataImpl), host);
    reg.RegisterClass({kFitCmdBoss, kInvalidClass, {{ICommand::kDefaultIID, kFitCmdImpl}, {IID_ILAYOUTCMDDATA, kLayoutCmdDataImpl}}, {}},
                      host);
    reg.RegisterClass({kSetClippingPathCmdBoss,
                       kInvalidClass,
                       {{ICommand::kDefaultIID, kSetClippingPathCmdImpl}, {IClippingPathCmdData::kDefaultIID, kClippingPathCmdDataImpl}},
                       {}},
                      host);
    reg.RegisterImplementation(PersistentImpl<FrameAutoFit>(kFrameAutoFitImpl), host);
    reg.RegisterImplementation(Impl<SetFrameAutoFitCmd>(kSetFrameAutoFitCmdImpl), host);
    reg.RegisterClass({kSetFrameAutoFitCmdBoss,
                       kInvalidClass,
                       {{ICommand::kDefaultIID, kSetFrameAutoFitCmdImpl}, {IID_ILAYOUTCMDDATA, kLayoutCmdDataImpl}},
                       {}},
                      host);
    // These add the interfaces to existing item classes. The writing passes of the commands rely
    // on them, since they use the interfaces without a null test.
    reg.RegisterAddIn({kSplineItemBoss, {{IFrameAutoFit::kDefaultIID, kFrameAutoFitImpl}}});
    reg.RegisterAddIn({kImageItemBoss, {{IClippingPath::kDefaultIID, kClippingPathImpl}}});
    reg.RegisterAddIn({kPDFItemBoss, {{IClippingPath::kDefaultIID, kClippingPathImpl}}});
}

}  // namespace layout
}  // namespace hostimpl

using namespace hostimpl::layout;

// Accepts either side of the pair: for a content item that its frame holds, the answer is the item
// itself. Failure gives an invalid UID that still carries the database.
UIDRef FrameFittingUtils::GetFrameContent(const UIDRef& item) {
    IDataBase* db = item.GetDataBase();
    UID frame, content;
    if (!db || !db->IsValidUID(item.GetUID()) || !FrameAndContent(db, item.GetUID(), frame, content)) {
        return UIDRef(db, kInvalidUID);
    }
    return UIDRef(db, content);
}

bool FrameFittingUtils::GetContentBoundsInFrame(const UIDRef& item, PMRect& bounds) {
    const UIDRef content = GetFrameContent(item);
    // A null database ends here too, since GetFrameContent answers it with an invalid UID.
    // `bounds` is left untouched on failure.
    if (!content.GetUID().IsValid()) return false;
    bounds = ContentBounds(content.GetDataBase(), content.GetUID());
    return true;
}

namespace {
// Creates the command of class `cls` and processes it on `items`. `fill` writes the parameters
// into the command's own Data interface, and it has to run before ProcessCommand, as Do reads them
// from there.
template <class Data, class Fill>
ErrorCode ProcessWith(ClassID cls, const UIDList& items, Fill fill) {
    IDataBase* db = items.GetDataBase();
    if (!db) return kFailure;
    InterfacePtr<ICommand> cmd(CmdUtils::CreateCommand(cls));
    InterfacePtr<Data> data(cmd, UseDefaultIID());
    if (!cmd || !data) return kFailure;
    cmd->SetItemList(items);
    cmd->SetTargetDataBase(db);
    fill(*data);
    return CmdUtils::ProcessCommand(cmd);
}
}  // namespace

ErrorCode FrameFittingUtils::Fit(const UIDList& frames, FitMode mode) {
    return ProcessWith<ILayoutCmdData>(kFitCmdBoss, frames,
                                       [mode](ILayoutCmdData& d) { d.Params().kind = static_cast<int32>(mode); });
}

bool FrameFittingUtils::IsAutoFitOn(const UIDRef& frame) {
    InterfacePtr<IFrameAutoFit> fit(frame, UseDefaultIID());
    // An item without the interface counts as off.
    return fit && fit->IsOn();
}

ErrorCode FrameFittingUtils::SetAutoFit(const UIDList& frames, bool on) {
    return ProcessWith<ILayoutCmdData>(kSetFrameAutoFitCmdBoss, frames, [on](ILayoutCmdData& d) { d.Params().flag = on; });
}

ErrorCode FrameFittingUtils::SetClippingPath(const UIDRef& item, const ClipSettings& settings) {
    return ProcessWith<IClippingPathCmdData>(kSetClippingPathCmdBoss, UIDList(item),
                                             [&](IClippingPathCmdData& d) { d.Settings() = settings; });
}

// Runs the checks SetClippingPathCmd makes for one item and throws the path away. An empty answer
// means the settings can be applied. It reads or traces the picture's file as the command does, so
// it can cost as much as setting the path.
std::string FrameFittingUtils::GetClippingPathProblem(const UIDRef& item, const ClipSettings& settings) {
    IDataBase* db = item.GetDataBase();
    const UID graphic = db && db->IsValidUID(item.GetUID()) ? GraphicOf(db, item.GetUID()) : kInvalidUID;
    if (!graphic.IsValid()) return "the item is no placed picture nor a frame holding one";
    if (!IsEditable(db, graphic)) return "the picture is locked";
    std::vector<ClipOutline> path;
    return ClipPathProblem(db, graphic, settings, path);
}

ErrorCode FrameFittingUtils::ReapplyClippingPath(const UIDRef& item) {
    IDataBase* db = item.GetDataBase();
    const UID graphic = db && db->IsValidUID(item.GetUID()) ? GraphicOf(db, item.GetUID()) : kInvalidUID;
    InterfacePtr<IClippingPath> clip = Get<IClippingPath>(db, graphic);
    if (!clip) return kFailure;
    // Nothing to reapply counts as success, whereas an item without a placed graphic has failed
    // above.
    if (!clip->HasSettings() || clip->GetSettings().type == ClipPathType::kNone) return kSuccess;
    // Works the path out anew from the stored settings, so an embedded or traced path follows what
    // the picture's file holds now. A user-modified path keeps its shape, because its inset
    // difference is zero.
    return SetClippingPath(UIDRef(db, graphic), clip->GetSettings());
}
