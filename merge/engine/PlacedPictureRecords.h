// Capturing an entry of the run's placed-picture table (merge/PlacedPictureTable.h): after the
// merge placed a file into a frame while reuse of repeated content is on, the frame's geometry and
// its placed content are recorded with the file, so that a later placement of the same file into
// an equivalent frame finds the entry (FindPlacedPictureEntry, core/PlacedPictures.h) and only
// marks its frame with the entry's index (SetPlacedPictureIndex).
#pragma once

#include "PMString.h"
#include "PMTypes.h"
#include "UIDRef.h"

#include <filesystem>

// Records `path` placed into `frame` with placement kind `kind` and the caller's `option`: the
// new entry's index, or -1 and no entry for a frame without a transform, without a child (the
// placed content), or whose first child has no transform. The caller then marks the frame with
// the index (-1 with the flag kPlacedPictureRecorded when nothing was recorded).
int32 RecordPlacedPicture(const UIDRef& frame, const PMString& path, int32 kind, int32 option);
// The same for a file reference: its path as UTF-8.
int32 RecordPlacedPictureFile(const UIDRef& frame, const std::filesystem::path& file, int32 kind, int32 option);
