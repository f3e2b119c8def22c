// Clipping paths of placed graphics; see ClippingPaths.h.
#include "ClippingPaths.h"

#include "IDataBase.h"
#include "IGeometry.h"
#include "LayoutIDs.h"

#include <cmath>

namespace {

// Differences below this count as no change, so rounding in stored values does not cause a new
// path.
constexpr PMReal kClipTolerance = 1e-8;

bool Differs(PMReal a, PMReal b) { return std::abs(a - b) >= kClipTolerance; }

// The kinds whose path the builder derives from the picture. For these a changed threshold, edge
// switch or resolution means a new path.
bool IsTraced(ClipPathType type) { return type == ClipPathType::kDetectEdges || type == ClipPathType::kEmbeddedPath; }

// The graphic an item names: the item itself when it carries clipping settings, else the frame's
// content when that does.
UIDRef GraphicOf(const UIDRef& item) {
    // The item itself is tried first, so callers may pass either a frame or its graphic. An
    // invalid reference comes back when neither carries clipping settings.
    if (InterfacePtr<IClippingPath>(item, UseDefaultIID())) return item;
    const UIDRef content = FrameFittingUtils::GetFrameContent(item);
    if (content.GetUID().IsValid() && InterfacePtr<IClippingPath>(content, UseDefaultIID())) return content;
    return UIDRef();
}

// Packs the stored switches into the bits that SetClippingPath unpacks. A switch added to one side
// must be added to the other, or ReapplyClippingPath loses it.
uint8 SwitchBitsOf(const ClipSettings& s) {
    return uint8((s.restrictToFrame ? kClipSwitchRestrictToFrame : 0) | (s.highResolution ? kClipSwitchHighResolution : 0) |
                 (s.insideEdges ? kClipSwitchInsideEdges : 0) | (s.useFramePath ? kClipSwitchUseFramePath : 0));
}

}  // namespace

// Resets `settings` to the defaults before looking, so a caller that ignores a kNone answer does
// not read stale values.
ClipPathType GetGraphicClipSettings(const UIDRef& frame, ClipSettings* settings) {
    if (settings) *settings = ClipSettings();
    InterfacePtr<IClippingPath> clip(GraphicOf(frame), UseDefaultIID());
    if (!clip || !clip->HasSettings()) return ClipPathType::kNone;
    if (settings) *settings = clip->GetSettings();
    return clip->GetSettings().type;
}

// `settings` comes by value because the index may be changed below without touching the caller's
// copy.
ErrorCode SetGraphicClipSettings(const UIDRef& frame, ClipSettings settings) {
    const UIDRef graphic = GraphicOf(frame);
    if (!graphic.GetDataBase()) return kSuccess;
    // The other kinds have no numbered path or channel, so an index left from an earlier kind is
    // dropped.
    if (settings.type != ClipPathType::kEmbeddedPath && settings.type != ClipPathType::kAlphaChannel) settings.index = -1;
    return FrameFittingUtils::SetClippingPath(graphic, settings);
}

// Works out from the stored settings whether anything needs redoing, then hands the host one
// complete set of settings. Unlike the functions above, it does not look inside a frame: `graphic`
// must be the graphic itself.
ErrorCode SetClippingPath(const UIDRef& graphic, const ClipPathRequest& r) {
    InterfacePtr<IClippingPath> clip(graphic, UseDefaultIID());
    InterfacePtr<IGeometry> geometry(graphic, UseDefaultIID());
    if (!clip || !geometry) return kSuccess;

    const bool traced = IsTraced(r.type);
    // Without a clipping path there is nothing to restrict, so the switch is ignored for kNone.
    const bool restrict = (r.switchBits & kClipSwitchRestrictToFrame) && r.type != ClipPathType::kNone;
    // Only an image is read at a resolution; a PDF page is drawn.
    const bool highResolution =
        (r.switchBits & kClipSwitchHighResolution) && graphic.GetDataBase()->GetClass(graphic.GetUID()) == kImageItemBoss;
    const bool insideEdges = (r.switchBits & kClipSwitchInsideEdges) != 0;
    // Used only to compare with the stored switch; the settings written below take the bit as
    // requested.
    const bool framePathForBuilder = (r.switchBits & kClipSwitchUseFramePath) && traced;

    const bool has = clip->HasSettings();
    // Meaningful only when `has` is true; each use below is guarded by it.
    const ClipSettings current = clip->GetSettings();
    // The kinds the builder does not trace keep the invert switch they have.
    const bool invert = has && !traced ? current.invert : r.invert;

    // Starting answers for the four steps. The two blocks below replace some of them when the
    // graphic already has settings.
    bool rebuild = traced;
    bool thresholdBuild = traced && std::abs(r.threshold) >= kClipTolerance;
    bool insetStep = r.inset != 0;
    bool pathStep = restrict;
    // A user-modified path is not traced again, so only a changed inset or restriction counts.
    // With stored and requested inset both 2 and the same restriction, nothing is written.
    if (r.type == ClipPathType::kUserModified && has) {
        insetStep = Differs(r.inset, current.inset);
        pathStep = restrict != current.restrictToFrame;
    }
    if (traced && has) {
        // The index matters for embedded paths alone; for detected edges a different index is no
        // change.
        const bool indexChanged = r.type == ClipPathType::kEmbeddedPath && r.index != current.index;
        // An inset going from 0 to 3 without restriction needs no rebuild, since the inset step
        // covers it; from 3 to 0 it does. Lifting the restriction also forces a rebuild.
        rebuild = current.invert != r.invert || Differs(r.threshold, current.threshold) ||
                  insideEdges != current.insideEdges || highResolution != current.highResolution ||
                  (Differs(r.inset, current.inset) && (current.inset != 0 || restrict)) ||
                  (!restrict && current.restrictToFrame) || r.type != current.type || indexChanged ||
                  framePathForBuilder != current.useFramePath;
        thresholdBuild = r.threshold != 0 && r.inset == 0 && (rebuild || Differs(r.threshold, current.threshold));
        // A rebuild undoes the restriction, so it is applied again. Without a rebuild, this
        // catches the restriction being switched on, as switching it off has already set
        // `rebuild`.
        pathStep = (restrict && rebuild) || (!rebuild && restrict != current.restrictToFrame);
    }
    // The flags decide only whether to write. Once one is set, the whole of the settings goes to
    // the host.
    if (!rebuild && !thresholdBuild && !insetStep && !pathStep) return kSuccess;

    // The host's clipping command builds, insets and replaces the path from the settings in one
    // undo step, and keeps the settings with it.
    ClipSettings settings;
    settings.type = r.type;
    settings.index = r.index;
    settings.threshold = r.threshold;
    settings.inset = r.inset;
    settings.invert = invert;
    settings.restrictToFrame = restrict;
    settings.highResolution = highResolution;
    settings.insideEdges = insideEdges;
    settings.useFramePath = (r.switchBits & kClipSwitchUseFramePath) != 0;
    return FrameFittingUtils::SetClippingPath(graphic, settings);
}

// Turns the stored settings back into a request and passes it on; the comparisons in
// SetClippingPath decide whether anything is written.
ErrorCode ReapplyClippingPath(const UIDRef& graphic) {
    ClipSettings stored;
    if (GetGraphicClipSettings(graphic, &stored) == ClipPathType::kNone) return kSuccess;
    ClipPathRequest request;
    request.type = stored.type;
    request.index = stored.index;
    request.threshold = stored.threshold;
    request.inset = stored.inset;
    request.invert = stored.invert;
    request.switchBits = SwitchBitsOf(stored);
    // The lookup is repeated because the caller may have passed the frame, while SetClippingPath
    // needs the graphic.
    return SetClippingPath(GraphicOf(graphic), request);
}
