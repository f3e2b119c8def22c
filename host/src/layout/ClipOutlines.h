// Outlines of clipping paths: rectangles, insets, and outlines traced in a picture's pixels.
#pragma once

#include "FrameFitting.h"

#include <string>

namespace hostimpl {
namespace layout {

// The most a clipping path holds: past these a stored path is a damaged file, and a path built
// from a picture is refused.
constexpr int32 kMaxClipOutlines = 10000;
constexpr int32 kMaxClipPoints = 1000000;

// A rectangle as a closed outline of five points: left-top, right-top, right-bottom, left-bottom,
// left-top (clockwise on the page).
ClipOutline RectOutline(const PMRect& r);

// Twice the signed area of a closed outline: positive when it runs clockwise on the page (y
// growing downwards), as a shape's outer edge does; negative for the edge of a hole in it.
PMReal SignedArea2(const ClipOutline& outline);

// The outline moved inwards by `inset` (outwards when negative): each edge moves along its normal
// and the corners are where neighbouring edges meet. Exact for convex outlines and for the square
// corners of traced ones while the inset is below the outline's narrowest part. An outline turned
// inside out comes back empty. False for an outline without area.
bool InsetOutline(const ClipOutline& in, PMReal inset, ClipOutline& out);

// What a picture's pixels give a clipping path: the edges of the pixels the settings keep, in
// the graphic's inner coordinates, the picture spread over `inner`. The file is read as drawing
// reads it: a PNG, JPEG or TIFF picture, or page `pdfPage` of a PDF rendered on white at one pixel
// a point of `inner`. Detect edges keeps the pixels
// darker than the threshold (laid over white, so transparent pixels are light); the alpha channel
// keeps those more opaque than it. `invert` swaps kept and dropped pixels; holes are kept with
// `insideEdges` or `invert`, outer edges always. False with `problem` set when the file cannot be
// read as a picture of pixels, or asks for what it lacks (an alpha channel or a second one).
// Embedded paths are read from the file's records instead (EmbeddedPaths.h).
bool TracePictureOutlines(const std::string& file, int32 pdfPage, const ClipSettings& settings, const PMRect& inner,
                          std::vector<ClipOutline>& outlines, std::string& problem);

}  // namespace layout
}  // namespace hostimpl
