// Fitting a graphic frame and its content to each other, and clipping paths of placed graphics.
//
// A graphic frame's content is its first page-item child that is not a text area: a placed image
// or PDF page, or an item pasted into the frame. Fitting changes the content's inner-to-parent
// matrix (or, for kFrameToContent, the frame's inner bounds); it works on the geometry the items
// expose (IGeometry), whatever the content's natural bounds are. All is done by undoable commands.
//
// kFitCmdBoss            items: graphic frames, or their content items; kind: FitMode. Refused
//                        (nothing changes) for an item that is no frame with content, a frame
//                        with text, a locked item, content without area for the scaling modes
// kSetClippingPathCmdBoss items: placed images or PDF pages, or the frames holding them; data:
//                        IClippingPathCmdData. Builds the path from the settings and keeps path
//                        and settings on the graphic (IClippingPath)
// kSetFrameAutoFitCmdBoss items: frames (kSplineItemBoss); data: ILayoutCmdData, flag: the frame's
//                        auto-fit switch (IFrameAutoFit). Refused for anything else and for a
//                        locked frame
#pragma once

#include "HostAPI.h"
#include "IPMUnknown.h"
#include "PMGeometry.h"
#include "UIDRef.h"

#include <string>
#include <vector>

enum class FitMode : int32 {
    kContentToFrame = 0,            // the content's bounds become the frame's (not proportionally)
    kFrameToContent = 1,            // the frame's bounds become the content's
    kContentProportionally = 2,     // the content scaled to lie inside the frame, at its top-left
    kFillProportionally = 3,        // the content scaled to cover the frame, at its top-left
    kCenterContent = 4,             // the content's centre on the frame's centre, size unchanged
    kAlignTopLeft = 5,              // the nine alignments move the content, size unchanged
    kAlignTopCenter = 6,
    kAlignTopRight = 7,
    kAlignCenterLeft = 8,
    kAlignCenter = 9,               // the same as kCenterContent
    kAlignCenterRight = 10,
    kAlignBottomLeft = 11,
    kAlignBottomCenter = 12,
    kAlignBottomRight = 13,
};
constexpr int32 kLastFitMode = static_cast<int32>(FitMode::kAlignBottomRight);

// The kinds of clipping path a graphic may have. The picture's own outlines (edges found in its
// pixels, paths embedded in its file, an alpha channel) are built by the picture's builder; a
// user-modified path keeps the current path and applies only the inset and the path step.
enum class ClipPathType : int32 {
    kNone = 0,
    kDetectEdges = 1,
    kEmbeddedPath = 2,
    kAlphaChannel = 3,
    kUserModified = 4,
};
constexpr int32 kLastClipPathType = static_cast<int32>(ClipPathType::kUserModified);
constexpr PMReal kMaxClipThreshold = 255;  // a threshold is a brightness, 0 to 255

// A graphic's clipping settings, in the order the host keeps them.
struct ClipSettings {
    ClipPathType type = ClipPathType::kNone;
    int16 index = -1;         // embedded path (kEmbeddedPath) or channel (kAlphaChannel), 0-based
    PMReal threshold = 0;     // 0 to 255, for the builder
    PMReal inset = 0;         // the path is moved inwards by it (outwards when negative)
    bool invert = false;      // handed to the builder
    bool restrictToFrame = false;  // the path step: the path is replaced by the graphic's bounds,
                                   // or by the frame's path with useFramePath
    bool highResolution = false;   // the builder reads the picture at full resolution
    bool insideEdges = false;      // the builder keeps the edges inside the outline
    bool useFramePath = false;

    friend bool operator==(const ClipSettings& a, const ClipSettings& b) {
        return a.type == b.type && a.index == b.index && a.threshold == b.threshold && a.inset == b.inset &&
               a.invert == b.invert && a.restrictToFrame == b.restrictToFrame &&
               a.highResolution == b.highResolution && a.insideEdges == b.insideEdges &&
               a.useFramePath == b.useFramePath;
    }
    friend bool operator!=(const ClipSettings& a, const ClipSettings& b) { return !(a == b); }
};

// A closed outline: its points in order, in the graphic's inner coordinates.
using ClipOutline = std::vector<PMPoint>;

// On placed images and PDF pages: the clipping settings and the path computed from them. Saved
// with the document, copied with the graphic, undone with the command that set them.
class IClippingPath : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID{0x7F020680};
    // False when no clipping path was ever set (the settings are then the defaults).
    virtual bool HasSettings() const = 0;
    virtual ClipSettings GetSettings() const = 0;
    // Empty for kNone: the graphic is clipped by its frame alone.
    virtual std::vector<ClipOutline> GetPath() const = 0;
    virtual void Set(const ClipSettings& settings, const std::vector<ClipOutline>& path) = 0;  // for commands
};

// The data of kSetClippingPathCmdBoss.
class IClippingPathCmdData : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID{0x7F020681};
    virtual ClipSettings& Settings() = 0;
};

// On frames (kSplineItemBoss): the frame's auto-fit switch. While it is on, the place command
// (kPlaceGraphicCmdBoss, LayoutCmds.h) fits what it places into the frame proportionally, at the
// frame's top-left corner, instead of placing it at its natural size. Off for a new frame; saved
// with the document, copied with the frame, undone with the command that set it.
class IFrameAutoFit : public IPMUnknown {
public:
    static constexpr InterfaceID kDefaultIID{0x2C19};
    virtual bool IsOn() const = 0;
    virtual void Set(bool on) = 0;  // for commands
};

constexpr ClassID kFitCmdBoss{0x7F020600};
constexpr ClassID kSetFrameAutoFitCmdBoss{0x2C21};
constexpr ClassID kSetClippingPathCmdBoss{0x7F020601};

class FrameFittingUtils {
public:
    // The content a fitting works on: the frame's first page-item child that is not a text area
    // (kInvalidUID when there is none). For a content item, the item itself.
    HOST_API static UIDRef GetFrameContent(const UIDRef& frameOrContent);
    // One undo step.
    HOST_API static ErrorCode Fit(const UIDList& frames, FitMode mode);
    // The frame-relative result of a fitting without doing it: the content's bounds in the frame's
    // inner coordinates. False when the fitting would be refused.
    HOST_API static bool GetContentBoundsInFrame(const UIDRef& frameOrContent, PMRect& bounds);

    // Sets a graphic's clipping path from settings (one undo step). Refused, nothing changed, for
    // what GetClippingPathProblem names.
    HOST_API static ErrorCode SetClippingPath(const UIDRef& graphicOrFrame, const ClipSettings& settings);
    // Empty when the settings can give the graphic a path; else why not, in words: a type out of
    // range, a threshold outside 0..255, an inset past the layout's coordinate bound, a locked
    // picture, a picture whose pixels cannot be traced (not a PNG file, none there, an alpha
    // channel it lacks, a PDF page), an embedded path it lacks or whose records are damaged.
    HOST_API static std::string GetClippingPathProblem(const UIDRef& graphicOrFrame, const ClipSettings& settings);
    // The frame's auto-fit switch (false for anything but a frame), and setting it (one undo step).
    HOST_API static bool IsAutoFitOn(const UIDRef& frame);
    HOST_API static ErrorCode SetAutoFit(const UIDList& frames, bool on);

    // Builds the path again from the graphic's stored settings (after a new picture was placed
    // with the old picture's settings). kSuccess, doing nothing, for a graphic without a path.
    HOST_API static ErrorCode ReapplyClippingPath(const UIDRef& graphicOrFrame);
};
