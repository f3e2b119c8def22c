// Using placed pictures again: before the merge engine places a file into a frame it asks whether
// the run placed the same file into an equivalent frame before (the run's placed-picture table,
// PlacedPictureTable.h), so that the earlier result can serve again; and it marks each frame with
// the index of its table entry.
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <cstddef>
#include <filesystem>

// ---- The frame mark ------------------------------------------------------------------------------
// The page-item record "zazI" (kPlacedPictureTagKey) of the merge-mode tag data, 8 bytes in
// machine order:
//
// | offset | size | field                                                                  |
// |--------|------|------------------------------------------------------------------------|
// | 0      | 4    | int32 index of the entry in the run's placed-picture table             |
// | 4      | 2    | int16 flag: kPlacedPictureReused or kPlacedPictureRecorded             |
// | 6      | 2    | zero                                                                   |
//
// Only a record of exactly this size is read as a mark.
constexpr int32 kPlacedPictureMarkIndex = 0;
constexpr int32 kPlacedPictureMarkFlag = 4;
constexpr int32 kPlacedPictureMarkPadding = 6;
constexpr int32 kPlacedPictureMarkSize = 8;
static_assert(kPlacedPictureMarkFlag == kPlacedPictureMarkIndex + 4, "the flag follows the index");
static_assert(kPlacedPictureMarkPadding == kPlacedPictureMarkFlag + 2, "the padding follows the flag");
static_assert(kPlacedPictureMarkSize == kPlacedPictureMarkPadding + 2, "the mark ends after its padding");

constexpr int16 kPlacedPictureReused = 0;    // the frame uses entry i again
constexpr int16 kPlacedPictureRecorded = 1;  // the frame's own placement is entry i

// Marks the frame with its entry (in the merge-mode tag data, one undo step). True when stored,
// false when not (no such page item, no memory, the command failed).
[[nodiscard]] bool SetPlacedPictureIndex(const UIDRef& frame, int32 index, int16 flag);

// ---- The lookup -----------------------------------------------------------------------------------

// True when entry `index` of the table is equivalent to placing `path` into `frame` with placement
// kind `kind` and option `option` (false for an index outside the table).
//
// Equivalent means: the same file (paths compared byte for byte, as the case-sensitive file
// system names files) with the same option, and a frame with a transform that, with geometry matching off (IsGeometryMatchingOn), has the
// very bounds of the entry's frame on a page at the same position of the template; with it on,
// the same width, height, class and transform, overhangs (both measurements, each side) no smaller
// than the entry's, and the same kind; for kind kPlacementWithGraphic also a first child of the
// entry's graphic class and transform at the entry's offset in the frame.
[[nodiscard]] bool MatchesPlacedPicture(int32 index, const UIDRef& frame, PMString path, int32 kind, int32 option);

// The first equivalent entry for placing `file` into `frame`: true with `*index` its index, or
// false with `*index` -1 when none is. The group-picture placement uses it.
[[nodiscard]] bool FindPlacedPictureEntry(const UIDRef& frame, const std::filesystem::path& file, int32 kind,
                                          int32* index, int32 option);
// The same with the path as text (UTF-8); the graphic placement uses it with kPlacementGraphic.
[[nodiscard]] bool FindPlacedPictureEntryByPath(const UIDRef& frame, const char* path, int32 kind, int32* index,
                                                int32 option);

// ---- Reading a frame's mark ------------------------------------------------------------------------

struct PlacedPictureEntry;
// The entry the frame's mark names, for the readers of the marks (the output-format modules' frame
// request): null when the frame has no mark, or when its index lies outside the table as it is now
// (a mark written by an earlier run, whose table was emptied, or by no run at all). `*flag` (when
// given) receives the mark's flag when an entry is answered.
const PlacedPictureEntry* GetFramePlacedPictureEntry(const UIDRef& frame, int16* flag);
