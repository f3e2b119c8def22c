// Clipping paths of placed graphics: the settings of the graphic a frame shows, read and written
// as a whole, and setting a graphic's clipping path from the values the merge keeps for it. When
// the merge replaces a frame's picture, the new picture gets the old one's settings
// (SetGraphicClipSettings) and its path is built again from them (ReapplyClippingPath).
#pragma once

#include "FrameFitting.h"
#include "PMTypes.h"
#include "UIDRef.h"

// The switch bits of SetClippingPath: the host's further clipping switches, as ClipSettings names
// them.
enum ClipSwitchBits : uint8 {
    kClipSwitchRestrictToFrame = 1,  // the path step: the path becomes the graphic's bounds
    kClipSwitchHighResolution = 2,   // the builder reads an image at full resolution
    kClipSwitchInsideEdges = 4,      // the builder keeps the edges inside the outline
    kClipSwitchUseFramePath = 8,     // with the path step: the frame's outline instead of the bounds
};

// What SetClippingPath is asked to give a graphic.
struct ClipPathRequest {
    ClipPathType type = ClipPathType::kNone;
    int16 index = -1;  // the embedded path (type kEmbeddedPath) or channel (kAlphaChannel), from 0
    PMReal threshold = 0;
    PMReal inset = 0;
    bool invert = false;
    uint8 switchBits = 0;  // ClipSwitchBits
};

// The clipping settings of the graphic `frame` shows (its content, or `frame` itself when it is the
// graphic) into *settings (when given): the graphic's type, or kNone when there is no graphic or it
// has none.
[[nodiscard]] ClipPathType GetGraphicClipSettings(const UIDRef& frame, ClipSettings* settings);
// Gives the graphic `frame` shows the clipping settings, its path built from them; the index is kept
// for the embedded-path and alpha-channel types only (-1 otherwise). kSuccess, doing nothing, when
// the frame shows no graphic; the host's error code when the graphic cannot take them.
[[nodiscard]] ErrorCode SetGraphicClipSettings(const UIDRef& frame, ClipSettings settings);

// Sets the clipping path of a placed graphic (one undo step, "Set Clipping Path"). The graphic's
// current settings decide what is redone: settings of the traced kinds (edges, embedded path) that
// would build the same path again write nothing; the alpha-channel and user-modified kinds keep the
// graphic's current invert switch. kSuccess, writing nothing, for an item without path geometry (no
// placed graphic) and when nothing would change; else the host's error code.
[[nodiscard]] ErrorCode SetClippingPath(const UIDRef& graphic, const ClipPathRequest& request);
// Builds the graphic's clipping path again from its stored settings, index and switches included
// (after a new picture received the old one's settings). kSuccess, doing nothing, for a graphic
// without a clipping path; else what SetClippingPath answers.
[[nodiscard]] ErrorCode ReapplyClippingPath(const UIDRef& graphic);
