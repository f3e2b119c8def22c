// The host link of the graphic a frame shows: its status and name, and relinking it to another
// file. The graphic is the frame's first child (a placed image or PDF page).
#pragma once

#include "PMTypes.h"
#include "UIDRef.h"

// The status of a frame's graphic link, as the resource report and the update of linked files
// read it.
enum GraphicLinkStatus : int16 {
    kGraphicLinkNormal = 0,    // up to date, or no linked graphic
    kGraphicLinkModified = 1,  // the file changed since it was placed
    kGraphicLinkMissing = 2,   // no file at the link's path
    kGraphicLinkEmbedded = 3,  // the picture is kept in the document, no file
};

// Answers 1 when the frame has no hierarchy, or when a name is asked for and the graphic has none
// (no linked file: an empty frame, an embedded picture); 0 otherwise. The outputs are cleared
// first (status 0, empty name); `status` gets the GraphicLinkStatus, `name` (256 bytes) the
// linked file's name (after its last "/") as a length-prefixed UTF-8 string of at most 255 bytes,
// cut on a character boundary. Either output may be null.
[[nodiscard]] int16 GetGraphicLinkStatus(const UIDRef& frame, int16* status, unsigned char* name);
// Relinks the frame's graphic to the file at `path` (UTF-8) in one undo step: the host's relink
// result (0 done); 0 when the frame shows no linked graphic (none, or a picture embedded in the
// document, which is left as it is); 1 when the frame has no hierarchy or there is no path.
[[nodiscard]] int32 RelinkGraphicToFile(const UIDRef& frame, const char* path);
// Brings the link of the frame's graphic up to date when its file changed since it was placed
// (kGraphicLinkModified), in one undo step: the host's update result (0 done); 0 when there was
// nothing to do (no linked graphic, a link up to date, missing or embedded); 1 when the frame has
// no hierarchy.
[[nodiscard]] int32 UpdateGraphicLinkIfOutdated(const UIDRef& frame);
