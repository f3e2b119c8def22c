// Paths embedded in a picture's file: the image resources a TIFF (tag 34377) or a JPEG (APP13
// segments "Photoshop 3.0") may carry, whose path resources (IDs 2000 to 2997) hold path records.
//
// The resource block is a run of resources, each:
//   signature "8BIM" (4) | id, big-endian (2) | name, a Pascal string padded to an even length |
//   data size, big-endian (4) | data, padded to an even length (the pad may be missing at the end)
// A path resource's data is a run of 26-byte records, each starting with a big-endian selector:
//   0 closed subpath, 3 open subpath: bytes 2-3 the count of knot records following
//   1, 2 closed subpath knot; 4, 5 open subpath knot (linked or not, drawn alike): three points,
//      the control point before the anchor, the anchor, the control point after it, each as
//      vertical then horizontal, signed 8.24 fixed-point fractions of the picture's height and width
//   6 fill rule, 7 clipboard, 8 initial fill: carry nothing a clipping path needs
// Internal to the host library.
#pragma once

#include "ClipOutlines.h"

#include <string>
#include <vector>

namespace hostimpl {
namespace layout {

constexpr size_t kPathRecordBytes = 26;
// The selectors of path records.
enum PathRecordSelector : uint16 {
    kClosedSubpathLength = 0,
    kClosedLinkedKnot = 1,
    kClosedUnlinkedKnot = 2,
    kOpenSubpathLength = 3,
    kOpenLinkedKnot = 4,
    kOpenUnlinkedKnot = 5,
    kFillRuleRecord = 6,
    kClipboardRecord = 7,
    kInitialFillRecord = 8,
};
constexpr uint16 kFirstPathResource = 2000;
constexpr uint16 kLastPathResource = 2997;
// How far a flattened curve may stray from the true one, in points at the picture's placed size.
constexpr PMReal kEmbeddedPathTolerance = 0.25;

// The image resource block of a picture file, empty when it has none (a TIFF without the tag, a
// JPEG without the segments, a PNG). False with the reason when the file cannot be read, or a
// JPEG's segment runs past the file's end.
[[nodiscard]] bool ReadImageResources(const std::string& file, std::vector<uint8>& block, std::string& problem);
// The same of a TIFF held in memory (an embedded picture).
[[nodiscard]] bool ReadImageResources(const std::vector<uint8>& tiff, std::vector<uint8>& block, std::string& problem);

// The data of each path resource of the block, in resource order. False with the reason when a
// resource's header or data runs past the block's end.
[[nodiscard]] bool PathResources(const std::vector<uint8>& block, std::vector<std::vector<uint8>>& paths, std::string& problem);

// The outlines of one path resource: each subpath closed (an open one by a straight edge back to
// its first knot), the picture spread over `inner`, its curves flattened so that no point strays
// more than `tolerance` from the curve once carried by `toPage` (the graphic's inner coordinates
// to where the tolerance is measured), each running clockwise as an outer edge does. Subpaths
// without area are left out. False with the reason
// for records that are cut short, a knot count running past the records, a record out of place,
// or more outlines or points than a stored clipping path may hold.
[[nodiscard]] bool PathOutlines(const std::vector<uint8>& path, const PMRect& inner, const PMMatrix& toPage, PMReal tolerance,
                  std::vector<ClipOutline>& outlines, std::string& problem);

}  // namespace layout
}  // namespace hostimpl
